// CAppTitleForm and the start of a game (see app_form_title.h).
#include "game/app_form_title.h"

#include <new>

#include "game/app_application.h"
#include "game/app_form_user.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_ui.h"

namespace {
constexpr const char* kSource = ".\\app_form_title";
constexpr char kTypeName[] = "frmtitle";
// The game form's type name: the game form is made through the type registry, so the title
// needs nothing of the game form's class.
constexpr char kGameTypeName[] = "frmgame";
constexpr uint16_t kTitleLeft = 607, kTitleRight = 608;
}  // namespace

QVStatus AppStartGame(CAppApplication* app) {
  CQVFFormHandler* forms = app ? app->formHandler() : nullptr;
  if (!forms) return QVSTATUS_BADSTATE;
  auto* user = dynamic_cast<CAppUserForm*>(forms->findForm(APP_FORM_USER));
  if (!user) return QVSTATUS_BADSTATE;
  forms->closeFormsAbove(APP_FORM_USER, false);
  user->setNewGameFlag(1);
  CQVFObject* object = CQVFFormHandler::createByTypeName(app, kGameTypeName);
  if (!object) return QVSTATUS_NOTFOUND;
  if (object->kind() != QVFKIND_FORM) {
    delete object;
    return QVSTATUS_NOTFOUND;
  }
  return forms->openForm(APP_FORM_GAME, static_cast<CQVFForm*>(object->interface()), 0);
}

CAppTitleForm::CAppTitleForm() { setName(kTypeName); }

QVStatus CAppTitleForm::open(uint16_t formId, uint32_t parameter) {
  m_app = dynamic_cast<CAppApplication*>(findByKind<CQVFApplication>(QVFKIND_APPLICATION));
  if (!m_app) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  return QVSTATUS_OK;
}

QVStatus CAppTitleForm::setActive(bool) { return QVSTATUS_OK; }

QVStatus CAppTitleForm::onTick() {
  // Until the title menu exists the title leads straight into a game, once nothing else is
  // waiting: a user action or error would close the stack the game opens on.
  if (!m_app || isClosing() || m_app->pendingAction() != APP_ACTION_NONE || m_app->pendingError() != 0)
    return QVSTATUS_NOTHANDLED;
  CQVFFormHandler* forms = m_app->formHandler();
  if (!forms || forms->topForm() != this) return QVSTATUS_NOTHANDLED;
  auto* user = dynamic_cast<CAppUserForm*>(forms->findForm(APP_FORM_USER));
  if (!user) return QVSTATUS_NOTHANDLED;
  // A new game with the user's settings (a new profile: two computer opponents, level 0).
  user->setResumeFlag(0);
  const QVStatus r = AppStartGame(m_app);
  if (r < 0 && r != QVSTATUS_NOTFOUND) return QVF_REPORT(kSource, r);
  return QVSTATUS_NOTHANDLED;
}

QVStatus CAppTitleForm::onMenu(const CQVFMenuEvent& event) {
  if (!m_app) return QVSTATUS_NOTHANDLED;
  CQVFControlEvent fallback;
  fallback.id = event.itemId;
  fallback.code = event.code;
  return m_app->controlFallback(&fallback);
}

QVStatus CAppTitleForm::onFormEvent(const CQVFFormEvent&) { return QVSTATUS_HANDLED; }

QVStatus CAppTitleForm::onDrawBackground() {
  CQVFGraphics* g = graphics();
  if (!g || !m_app) return QVSTATUS_HANDLED;
  g->restoreDirty(0);
  const int16_t half = int16_t(QVFLayout(QVF_LAYOUT_DESIGN_WIDTH) / 2);
  const int16_t logoX = int16_t(half - QVFLayout(217)), logoY = QVFLayout(219);
  if (g->isDirty(logoX, logoY, int16_t(2 * QVFLayout(217)), QVFLayout(218))) {
    g->drawBlob(kTitleLeft, logoX, logoY, 0, 255);
    g->drawBlob(kTitleRight, half, logoY, 0, 255);
  }
  if (g->isDirty(QVFLayout(200), QVFLayout(199), int16_t(4 * QVFLayout(198)), QVFLayout(197)))
    m_app->drawLogoStrip(QVFLayout(200), QVFLayout(199));
  return QVSTATUS_HANDLED;
}

CQVFObject* AppCreateTitleForm() { return new (std::nothrow) CAppTitleForm(); }
