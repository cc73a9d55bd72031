// CAppAlertForm (see app_form_alert.h).
#include "game/app_form_alert.h"

#include <new>

#include "game/app_application.h"
#include "game/app_form_game.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_string.h"
#include "qvf/qvf_ui.h"

namespace {
constexpr const char* kSource = ".\\app_form_alert";
constexpr uint16_t kTitleUnits = 100;

CAppApplication* AppOf(const CQVFObject* object) {
  return dynamic_cast<CAppApplication*>(object->findByKind<CQVFApplication>(QVFKIND_APPLICATION));
}
}  // namespace

QVStatus AppOpenAlert(CQVFObject* anyObject, uint16_t formId, uint32_t parameter) {
  // The application itself, or the one above the object.
  CQVFApplication* app = nullptr;
  if (anyObject)
    app = anyObject->kind() == QVFKIND_APPLICATION
              ? static_cast<CQVFApplication*>(anyObject->interface())
              : anyObject->findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  CQVFFormHandler* forms = app && app->ui() ? app->ui()->forms() : nullptr;
  if (!forms) return QVSTATUS_BADSTATE;
  auto* alert = new (std::nothrow) CAppAlertForm();
  if (!alert) return QVSTATUS_NOMEMORY;
  alert->setParent(forms);
  return forms->openForm(formId, alert, parameter);
}

QVStatus CAppAlertForm::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (const WCHAR* title = getTitle()) {
    WCHAR upper[kTitleUnits] = {};
    QVFStrNCopyW(upper, title, kTitleUnits - 1);
    QVFUpperCaseW(upper);
    setTitle(upper);
  }
  const QVRect& rect = formRect();
  if (formId != APP_FORM_PAUSE_ALERT && rect.h > QVFLayout(QVF_LAYOUT_DESIGN_HEIGHT) / 4) {
    const int32_t d = int32_t(QVFLayout(239)) - rect.h - QVFLayout(181) - rect.y;
    moveBy(0, int16_t(d), true);
  }
  return QVSTATUS_OK;
}

QVStatus CAppAlertForm::handleKey(uint16_t key, uint16_t parameter, uint8_t flag) {
  return CQVFForm::handleKey(key, parameter, flag);
}

void CAppAlertForm::closeAndResume() {
  close();
  CAppApplication* app = AppOf(this);
  CQVFFormHandler* forms = app ? app->formHandler() : nullptr;
  auto* game = forms ? dynamic_cast<CAppGameForm*>(forms->findForm(APP_FORM_GAME)) : nullptr;
  // The paused game goes on, its wheel too, and its whole screen is drawn again.
  if (game && game->isPaused()) game->resumeFromPause();
}

QVStatus CAppAlertForm::onControl(const CQVFControlEvent& event) {
  if (event.code != QVFCONTROL_BUTTON) return QVSTATUS_NOTHANDLED;
  CAppApplication* app = AppOf(this);
  switch (event.id) {
    case 1:
    case 2:
      // Nothing is left under the fatal alert: closing it ends the program.
      if (formId() == APP_FORM_FATAL_ALERT && app) app->requestQuit();
      closeAndResume();
      return QVSTATUS_HANDLED;
    case 1208:
      if (app) app->requestQuit();
      return QVSTATUS_HANDLED;
    case 1297: {
      const QVStatus r = AppOpenAlert(this, APP_FORM_EXIT_ALERT, 0);
      if (r < 0) return r;
      return QVSTATUS_HANDLED;
    }
    default: return QVSTATUS_NOTHANDLED;
  }
}

QVStatus CAppAlertForm::onMenu(const CQVFMenuEvent& event) {
  CAppApplication* app = AppOf(this);
  if (event.code == QVFMENU_CHOSEN) {
    switch (event.itemId) {
      case 1002: closeAndResume(); return QVSTATUS_HANDLED;
      case 1005:
        if (formId() == APP_FORM_EXIT_ALERT && app) app->requestQuit();
        return QVSTATUS_HANDLED;
      case 1006:
      case 1007: close(); return QVSTATUS_HANDLED;
      default: break;
    }
  }
  if (!app) return QVSTATUS_NOTHANDLED;
  CQVFControlEvent fallback;
  fallback.id = event.itemId;
  fallback.code = event.code;
  return app->controlFallback(&fallback);
}
