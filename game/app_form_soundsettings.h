// CAppSoundSettingsForm (form 1040): the sound settings dialog. A slider and an "off" check box
// for the effects (1042, 1043) and another pair for the music (1045, 1046), with their
// captions (1041, 1044), wired straight to the application's audio manager, so every change
// is heard at once and lands in the core's saved preferences. Without sound output only the
// effects check box stays; without a loaded song the music's gadgets go.
//
// A slider runs 0..100 and a volume 0..256: a slider value v sets the volume v * 256 / 100,
// and a volume u shows as (u * 100 + 128) / 256, so a value set and read back is the same.
#pragma once

#include <cstdint>

#include "qvf/qvf_form.h"

class CQVFAudioManager;

class CAppSoundSettingsForm : public CQVFForm {
 public:
  static constexpr uint16_t kFormId = 1040;
  static constexpr uint16_t kEffectsCaption = 1041, kEffectsSlider = 1042, kEffectsOff = 1043;
  static constexpr uint16_t kMusicCaption = 1044, kMusicSlider = 1045, kMusicOff = 1046;

  CAppSoundSettingsForm();
  ~CAppSoundSettingsForm() override = default;

  // The application's audio manager (none: -50), the form's own open, the title in upper
  // case, and the form moved so that its bottom stands layout entry 181 above entry 239.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint16_t parameter, uint8_t flag) override;
  // The opened event (type 0) sets the gadgets from the audio manager; 1. Others 2.
  [[nodiscard]] QVStatus onFormEvent(const CQVFFormEvent& event) override;
  // The sliders set the volumes, the check boxes the mutes (the slider showing the kept
  // volume again); button 1 closes. 1 for those ids, else 2.
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  // Chosen 1010 closes; 1. Others 2.
  [[nodiscard]] QVStatus onMenu(const CQVFMenuEvent& event) override;

  static uint16_t volumeForSlider(uint32_t value);
  static uint32_t sliderForVolume(uint16_t volume);

 protected:
  // Whether there is sound output, and a song loaded; the audio manager's answers (a test's
  // stand-in answers its own, as no test has a sound device).
  virtual bool outputAvailable();
  virtual bool songLoaded();

 private:
  void initGadgets();

  CQVFAudioManager* m_audio = nullptr;  // the application's
};

// Creates a sound settings form with no parent.
CQVFObject* AppCreateSoundSettingsForm();
