// CAppAboutForm (see app_form_about.h).
#include "game/app_form_about.h"

#include <new>

#include "qvf/qvf_application.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_string.h"
#include "qvf/qvf_system.h"

namespace {
// Runs the about box. open lets the base form open and then shifts the box vertically; the opened
// event fills in the version label and loads plane 0, which the closing event unloads again.
// Buttons and the back command both end in invalidate and close.
constexpr const char* kSource = "app_form_about";
constexpr size_t kVersionUnits = 100, kSuffixUnits = 10;
constexpr uint16_t kCommandBack = 1002;

// This program's build date and time as wide text.
void Widen(const char* in, WCHAR* out, size_t capacity) {
  size_t i = 0;
  // The cast through uint8_t keeps characters above 127 from being sign-extended.
  for (; in[i] && i + 1 < capacity; ++i) out[i] = WCHAR(uint8_t(in[i]));
  out[i] = 0;
}
}  // namespace

CAppAboutForm::CAppAboutForm() { setName("frmabout"); }

QVStatus CAppAboutForm::open(uint16_t formId, uint32_t parameter) {
  m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  if (!m_app) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  const QVRect& rect = formRect();
  // Puts the box's bottom edge entry 181 above entry 239. With entries 300 and 20, height 100 and
  // y 50, dy is 130: the top moves to 180 and the bottom to 280.
  const int32_t dy = int32_t(QVFLayout(239)) - QVFLayout(181) - rect.h - rect.y;
  moveBy(0, int16_t(dy), true);
  return QVSTATUS_OK;
}

QVStatus CAppAboutForm::handleKey(uint16_t key, uint16_t parameter, uint8_t flag) {
  return CQVFForm::handleKey(key, parameter, flag);
}

QVStatus CAppAboutForm::onFormEvent(const CQVFFormEvent& event) {
  CQVFGraphics* g = graphics();
  if (event.type == QVFFORM_OPENED) {
    WCHAR version[kVersionUnits + kSuffixUnits + 1] = {};
    WCHAR suffix[kSuffixUnits + 1] = {};
    if (CQVFResourceManager* res = resources()) {
      res->getString(kVersionString, version, kVersionUnits + 1);
      res->getString(kVersionSuffixString, suffix, kSuffixUnits + 1);
    }
    // The suffix goes right behind the version. The zeroed array holds 100 units, 10 more and a
    // terminator; without a resource manager both texts stay empty.
    const uint16_t n = QVFStrLenW(version);
    QVFStrNCopyW(version + n, suffix, kSuffixUnits);
    replaceGadgetText(kVersionLabel, u"#v", version);
    if (g) (void)g->loadPlane(0, 0);  // without the picture the box still shows
  } else if (event.type == QVFFORM_CLOSING) {
    if (g) g->unloadPlane(0);
  }
  return QVSTATUS_HANDLED;
}

QVStatus CAppAboutForm::onControl(const CQVFControlEvent& event) {
  if (event.code != QVFCONTROL_BUTTON) return QVSTATUS_NOTHANDLED;
  if (event.id == kBuildButton) {
    WCHAR date[16], time[16];
    Widen(__DATE__, date, 16);
    Widen(__TIME__, time, 16);
    QVFShowBuildDetails(date, time);
  } else if (event.id != 1) {
    // Button 1 and the build button both go on to close the form; other ids are left to the
    // caller.
    return QVSTATUS_NOTHANDLED;
  }
  invalidate();
  close();
  return QVSTATUS_HANDLED;
}

QVStatus CAppAboutForm::onMenu(const CQVFMenuEvent& event) {
  if (event.code != QVFMENU_CHOSEN || event.itemId != kCommandBack) return QVSTATUS_NOTHANDLED;
  invalidate();
  close();
  return QVSTATUS_HANDLED;
}

CQVFObject* AppCreateAboutForm() { return new (std::nothrow) CAppAboutForm; }
