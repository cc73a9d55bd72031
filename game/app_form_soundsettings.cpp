// CAppSoundSettingsForm (see app_form_soundsettings.h).
#include "game/app_form_soundsettings.h"

#include <new>

#include "qvf/qvf_application.h"
#include "qvf/qvf_audio_manager.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_string.h"

namespace {
constexpr const char* kSource = "app_form_soundsettings";
constexpr uint16_t kTitleUnits = 100;
constexpr uint16_t kCommandDone = 1010;
constexpr uint32_t kSliderMax = 100;
constexpr uint32_t kVolumeMax = 256;
}  // namespace

CAppSoundSettingsForm::CAppSoundSettingsForm() { setName("frmsound"); }

uint16_t CAppSoundSettingsForm::volumeForSlider(uint32_t value) {
  // Values past the end count as 100, so the result stays within 0..256. The division rounds down:
  // 50 gives 128, 99 gives 253 and 1 gives 2.
  if (value > kSliderMax) value = kSliderMax;
  return uint16_t(value * kVolumeMax / kSliderMax);
}

uint32_t CAppSoundSettingsForm::sliderForVolume(uint16_t volume) {
  const uint32_t u = volume > kVolumeMax ? kVolumeMax : volume;
  // Adding half the divisor rounds to the nearest step, which makes up for the rounding down in
  // volumeForSlider(). Slider 33 sets volume 84; back again, 8400 + 128 = 8528 gives 33, while
  // 8400 alone would give 32 and the slider would slip.
  return (u * kSliderMax + kVolumeMax / 2) / kVolumeMax;
}

QVStatus CAppSoundSettingsForm::open(uint16_t formId, uint32_t parameter) {
  // The audio manager is looked up before the base open, so that initGadgets() finds it even if
  // the opened event arrives during that call. Without one the form does not open.
  CQVFApplication* app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  m_audio = app ? app->audioManager() : nullptr;
  if (!m_audio) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (const WCHAR* title = getTitle()) {
    WCHAR upper[kTitleUnits] = {};
    // The copy stops at 99 units of a zeroed buffer of 100, which leaves room for the terminator;
    // a longer title is cut.
    QVFStrNCopyW(upper, title, kTitleUnits - 1);
    QVFUpperCaseW(upper);
    setTitle(upper);
  }
  const QVRect& rect = formRect();
  // The distance is the wanted bottom less the present one. If the entries give 600 and 40 and the
  // form covers 100 to 400, it moves down by 160; a negative result moves it up.
  const int32_t dy = int32_t(QVFLayout(239)) - QVFLayout(181) - rect.y - rect.h;
  moveBy(0, int16_t(dy), true);
  return QVSTATUS_OK;
}

QVStatus CAppSoundSettingsForm::handleKey(uint16_t key, uint16_t parameter, uint8_t flag) {
  return CQVFForm::handleKey(key, parameter, flag);
}

bool CAppSoundSettingsForm::outputAvailable() { return m_audio && m_audio->isAvailable(); }
bool CAppSoundSettingsForm::songLoaded() { return m_audio && m_audio->song(); }

void CAppSoundSettingsForm::initGadgets() {
  if (!m_audio) return;
  // Each branch sets just the gadgets it leaves in place. Later code therefore can't take a slider
  // for granted and asks getGadget() first.
  if (!outputAvailable()) {
    for (uint16_t id : {kEffectsCaption, kEffectsSlider, kMusicCaption, kMusicSlider, kMusicOff})
      (void)removeGadget(id);  // a gadget the record lacks is no loss
  } else if (!songLoaded()) {
    for (uint16_t id : {kMusicCaption, kMusicSlider, kMusicOff}) (void)removeGadget(id);
    setGadgetValue(kEffectsSlider, sliderForVolume(m_audio->masterVolume()));
  } else {
    setGadgetValue(kMusicSlider, sliderForVolume(m_audio->musicVolume()));
    setGadgetValue(kMusicOff, m_audio->isMusicMuted() ? 1 : 0);
    setGadgetValue(kEffectsSlider, sliderForVolume(m_audio->masterVolume()));
  }
  // No branch removes this check box, so its state is set in all three cases.
  setGadgetValue(kEffectsOff, m_audio->isMasterMuted() ? 1 : 0);
}

QVStatus CAppSoundSettingsForm::onFormEvent(const CQVFFormEvent& event) {
  if (event.type != 0) return QVSTATUS_NOTHANDLED;
  initGadgets();
  return QVSTATUS_HANDLED;
}

QVStatus CAppSoundSettingsForm::onControl(const CQVFControlEvent& event) {
  switch (event.id) {
    // Closing has nothing to store or undo, as each change went to the audio manager when it was
    // made.
    case 1:
      invalidate();
      close();
      return QVSTATUS_HANDLED;
    case kEffectsSlider:
      if (m_audio) m_audio->setMasterVolume(volumeForSlider(event.sliderValue));
      return QVSTATUS_HANDLED;
    case kEffectsOff:
      if (m_audio) {
        // Check state 1 mutes and any other state lifts the mute.
        m_audio->setMasterMuted(event.checkState == 1 ? 1 : 0);
        // Without sound output this check box outlives its slider, so the slider is looked up
        // before it is set.
        if (getGadget(kEffectsSlider))
          setGadgetValue(kEffectsSlider, sliderForVolume(m_audio->masterVolume()));
      }
      return QVSTATUS_HANDLED;
    case kMusicSlider:
      if (m_audio) m_audio->setMusicVolume(volumeForSlider(event.sliderValue));
      return QVSTATUS_HANDLED;
    case kMusicOff:
      if (m_audio) {
        m_audio->setMusicMuted(event.checkState == 1 ? 1 : 0);
        if (getGadget(kMusicSlider)) setGadgetValue(kMusicSlider, sliderForVolume(m_audio->musicVolume()));
      }
      return QVSTATUS_HANDLED;
    default: return QVSTATUS_NOTHANDLED;
  }
}

QVStatus CAppSoundSettingsForm::onMenu(const CQVFMenuEvent& event) {
  if (event.code != QVFMENU_CHOSEN || event.itemId != kCommandDone) return QVSTATUS_NOTHANDLED;
  invalidate();
  close();
  return QVSTATUS_HANDLED;
}

// Returns null when memory runs out instead of throwing, so the caller must test the result.
CQVFObject* AppCreateSoundSettingsForm() { return new (std::nothrow) CAppSoundSettingsForm; }
