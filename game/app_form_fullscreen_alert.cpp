// CAppFullScreenAlertForm (see app_form_fullscreen_alert.h).
#include "game/app_form_fullscreen_alert.h"

#include <new>

#include "game/app_application.h"
#include "game/app_form_alert.h"
#include "game/app_form_game.h"
#include "game/app_form_soundsettings.h"
#include "game/app_form_title.h"
#include "game/app_form_user.h"
#include "game/app_questions.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_ui.h"

namespace {
// Builds five full-screen button menus from one table and carries out what their buttons ask for.
// AppOpenFullScreenAlert() makes the form and opens it under a form id; open() finds that id in
// kMenus and adds its buttons as a ring for the focus. A press reaches onControl() directly or
// through the select command in onMenu(), and the switch there acts on the button id. Choices for
// a game are written to the user form before AppStartGame() runs, because the game form reads its
// settings from there when it opens.
constexpr const char* kSource = ".\\app_form_fullscreen_alert";
constexpr char kTypeName[] = "frmfull";
constexpr uint16_t kTitleSet = 125;
constexpr uint16_t kCommandSelect = 1001, kCommandBack = 1002;
constexpr uint16_t kNone = 0xFFFF;
// These are entries of the layout table, looked up with QVFLayout(), and not pixel values.
constexpr uint8_t kButtonStep = 195, kFirstButtonY = 196;

// The alerts the buttons open.
constexpr uint16_t kNewGameAlert = 1333, kResetAlert = 2186, kGotdOfferAlert = 1280, kGotdPlayedAlert = 1340;
constexpr uint16_t kHelpPages[] = {1324, 1325, 1326};

// Player settings: two computer opponents of skill 0-2, or alone; game modes.
constexpr uint32_t kAlone = 3;
constexpr uint32_t kModeNormal = 0, kModeTossUps = 1, kModeDaily = 2;

struct BigButton {
  uint16_t id, caption;
};
struct Menu {
  uint16_t formId;
  BigButton buttons[4];
  uint8_t count;
};
// The order inside a menu is the order on screen from top to bottom and that of the focus. It need
// not follow the ids: 1253 stands between 1251 and 1252.
constexpr Menu kMenus[] = {
    {CAppFullScreenAlertForm::kOptionsForm, {{1251, 2010}, {1253, 2252}, {1252, 2009}}, 3},
    {CAppFullScreenAlertForm::kGameChoiceForm, {{1261, 2255}, {1262, 2256}, {1263, 2257}}, 3},
    {CAppFullScreenAlertForm::kOpponentsForm, {{1271, 2258}, {1272, 2259}, {1273, 2260}, {1274, 2261}}, 4},
    {CAppFullScreenAlertForm::kHelpForm, {{1321, 2315}, {1322, 2316}, {1323, 2317}}, 3},
    {CAppFullScreenAlertForm::kContinueForm, {{1331, 2003}, {1232, 2000}}, 2},
};
}  // namespace

// Accepts the application itself, taken through its interface, or another object that can find it.
// A null object, or an application without ui or form handler, gives QVSTATUS_BADSTATE before
// anything is allocated.
QVStatus AppOpenFullScreenAlert(CQVFObject* anyObject, uint16_t formId) {
  CQVFApplication* app = nullptr;
  if (anyObject)
    app = anyObject->kind() == QVFKIND_APPLICATION
              ? static_cast<CQVFApplication*>(anyObject->interface())
              : anyObject->findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  CQVFFormHandler* forms = app && app->ui() ? app->ui()->forms() : nullptr;
  if (!forms) return QVSTATUS_BADSTATE;
  auto* form = new (std::nothrow) CAppFullScreenAlertForm;
  if (!form) return QVSTATUS_NOMEMORY;
  // The parent comes before openForm(), because open() begins by searching for the application
  // from this form.
  form->setParent(forms);
  return forms->openForm(formId, form, 0);
}

CAppFullScreenAlertForm::CAppFullScreenAlertForm() { setName(kTypeName); }

QVStatus CAppFullScreenAlertForm::open(uint16_t formId, uint32_t parameter) {
  m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  if (!m_app) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  for (const Menu& m : kMenus) {
    if (m.formId != formId) continue;
    for (uint8_t k = 0; k < m.count; ++k) {
      // Neighbours wrap around. Adding count before subtracting one keeps the dividend from going
      // negative: with three buttons, k = 0 gives up = 2 % 3 = 2 and down = 1, while k = 2 gives
      // up = 1 and down = 0.
      const uint16_t up = m.buttons[(k + m.count - 1) % m.count].id, down = m.buttons[(k + 1) % m.count].id;
      const int16_t y = int16_t(QVFLayout(kFirstButtonY) + (k + 1) * QVFLayout(kButtonStep));
      r = addBigButton(m.buttons[k].id, m.buttons[k].caption, y, up, down);
      if (r < 0) return QVF_REPORT(kSource, r);
    }
    if (CQVFGadgetHandler* g = gadgets()) g->setFocus(m.buttons[0].id);
  }
  return QVSTATUS_OK;
}

QVStatus CAppFullScreenAlertForm::addBigButton(uint16_t id, uint16_t textId, int16_t y, uint16_t up,
                                               uint16_t down) {
  return AppAddBoardMenuButton(this, id, textId, kCaptionUnits, y, up, down);
}

QVStatus CAppFullScreenAlertForm::handleKey(uint16_t key, uint16_t parameter, uint8_t flag) {
  return CQVFForm::handleKey(key, parameter, flag);
}

// Looked up on each call and not stored; the buttons that choose or continue a game do nothing
// while this returns null.
CAppUserForm* CAppFullScreenAlertForm::userForm() const {
  CQVFFormHandler* forms = m_app && m_app->ui() ? m_app->ui()->forms() : nullptr;
  return forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_FORM_USER)) : nullptr;
}

void CAppFullScreenAlertForm::openAlert(uint16_t formId) {
  const QVStatus r = AppOpenAlert(this, formId, 0);
  if (r < 0) (void)QVF_REPORT(kSource, r);
}

// A failure to open something is reported, but the press still counts as handled. Unknown ids and
// codes other than a button press return QVSTATUS_NOTHANDLED.
QVStatus CAppFullScreenAlertForm::onControl(const CQVFControlEvent& event) {
  if (event.code != QVFCONTROL_BUTTON) return QVSTATUS_NOTHANDLED;
  CAppUserForm* user = userForm();
  switch (event.id) {
    case 1:
    case 2:
      invalidate();
      close();
      return QVSTATUS_HANDLED;
    case 1232: openAlert(kNewGameAlert); return QVSTATUS_HANDLED;
    case 1251: {
      CQVFFormHandler* forms = m_app && m_app->ui() ? m_app->ui()->forms() : nullptr;
      auto* sound = forms ? new (std::nothrow) CAppSoundSettingsForm : nullptr;
      if (!sound) return QVSTATUS_HANDLED;
      sound->setParent(forms);
      const QVStatus r = forms->openForm(CAppSoundSettingsForm::kFormId, sound, 0);
      if (r < 0) (void)QVF_REPORT(kSource, r);
      return QVSTATUS_HANDLED;
    }
    case 1252: openAlert(kResetAlert); return QVSTATUS_HANDLED;
    case 1253: {
      // The editor edits the user form's own avatar (it finds it there).
      const QVStatus r = AppOpenFormOfType(this, kAvatarEditorType, kAvatarEditorForm, 0);
      if (r < 0) (void)QVF_REPORT(kSource, r);
      return QVSTATUS_HANDLED;
    }
    case 1321:
    case 1322:
    // The id picks the page by its offset: 1322 - 1321 = 1 opens alert 1325.
    case 1323: openAlert(kHelpPages[event.id - 1321]); return QVSTATUS_HANDLED;
    case 1261: {
      if (!user) return QVSTATUS_HANDLED;
      // Cleared so that the game form starts a fresh round when it is activated; the player
      // setting follows from the opponents menu opened below.
      user->setResumeFlag(0);
      user->setGameMode(kModeNormal);
      const QVStatus r = AppOpenFullScreenAlert(this, kOpponentsForm);
      if (r < 0) (void)QVF_REPORT(kSource, r);
      return QVSTATUS_HANDLED;
    }
    case 1262:
    case 1263: {
      if (!user) return QVSTATUS_HANDLED;
      user->setResumeFlag(0);
      user->setGameMode(event.id == 1262 ? kModeTossUps : kModeDaily);
      user->setPlayerSetting(kAlone);
      if (event.id == 1262) {
        const QVStatus r = AppStartGame(m_app);
        if (r < 0) (void)QVF_REPORT(kSource, r);
      } else {
        // The game of the day is not started here: one of two alerts opens, and without a question
        // database it is the offer.
        CQuestionDB* questions = user->questions();
        openAlert(questions && questions->gotdValid() ? kGotdPlayedAlert : kGotdOfferAlert);
      }
      return QVSTATUS_HANDLED;
    }
    case 1271:
    case 1272:
    case 1273:
    case 1274: {
      if (!user) return QVSTATUS_HANDLED;
      // 1271 to 1273 give skills 0 to 2, and 1274 - 1271 = 3 is kAlone.
      user->setPlayerSetting(uint32_t(event.id - 1271));
      const QVStatus r = AppStartGame(m_app);
      if (r < 0) (void)QVF_REPORT(kSource, r);
      return QVSTATUS_HANDLED;
    }
    case 1331: {
      if (!user) return QVSTATUS_HANDLED;
      // Set before the start, since the game form's open() keeps the saved opponents and its
      // activation starts no round when this flag is 1.
      user->setResumeFlag(1);
      QVStatus r = AppStartGame(m_app);
      if (r < 0) (void)QVF_REPORT(kSource, r);
      CQVFFormHandler* forms = m_app && m_app->ui() ? m_app->ui()->forms() : nullptr;
      CQVFForm* game = forms ? forms->findForm(APP_FORM_GAME) : nullptr;
      if (!game) return QVSTATUS_HANDLED;
      // The saved game into the new game form. A chunk that is gone or damaged leaves a new
      // game instead: the form starts its first round as for any new game, never a game
      // form without a round.
      r = user->restoreFormState(0, game, 1);
      if (r < 0) {
        user->freeChunk(0);
        user->setResumeFlag(0);
        user->setNewGameFlag(1);
        // The form opened as a continued game starts no round of its own: the new game's
        // first round starts here (else the board stays empty and no turn can end it).
        if (auto* g = dynamic_cast<CAppGameForm*>(game)) g->startNewGame();
      }
      return QVSTATUS_HANDLED;
    }
    default: return QVSTATUS_NOTHANDLED;
  }
}

QVStatus CAppFullScreenAlertForm::onFormEvent(const CQVFFormEvent& event) {
  CQVFGraphics* g = graphics();
  if (g && event.type == QVFFORM_OPENED) (void)g->loadBlobSet(kTitleSet, 0, 0);  // the menu shows without it
  if (g && event.type == QVFFORM_CLOSING) g->unloadBlobSet(kTitleSet);
  return QVSTATUS_NOTHANDLED;
}

QVStatus CAppFullScreenAlertForm::onMenu(const CQVFMenuEvent& event) {
  if (event.code == QVFMENU_CHOSEN && event.itemId == kCommandSelect) {
    CQVFGadgetHandler* g = gadgets();
    CQVFControlEvent press;
    // Without a gadget handler the id is kNone, which no case matches, so the press has no effect.
    press.id = g ? g->focusedId() : kNone;
    press.code = QVFCONTROL_BUTTON;
    (void)onControl(press);
    return QVSTATUS_HANDLED;
  }
  if (event.code == QVFMENU_CHOSEN && event.itemId == kCommandBack) {
    invalidate();
    close();
    return QVSTATUS_HANDLED;
  }
  if (!m_app) return QVSTATUS_NOTHANDLED;
  // Other menu items go to the application as a control event, with the item id as the control id.
  CQVFControlEvent fallback;
  fallback.id = event.itemId;
  fallback.code = event.code;
  return m_app->controlFallback(&fallback);
}

QVStatus CAppFullScreenAlertForm::onDrawBackground() {
  AppDrawTitleBackground(m_app, graphics());
  return QVSTATUS_HANDLED;
}

CQVFObject* AppCreateFullScreenAlertForm() { return new (std::nothrow) CAppFullScreenAlertForm; }
