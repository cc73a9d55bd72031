// CAppAlertForm (see app_form_alert.h).
#include "game/app_form_alert.h"

#include <new>

#include "game/app_application.h"
#include "game/app_form_downloading.h"
#include "game/app_form_fullscreen_alert.h"
#include "game/app_form_game.h"
#include "game/app_form_soundsettings.h"
#include "game/app_form_title.h"
#include "game/app_form_user.h"
#include "game/app_questions.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_string.h"
#include "qvf/qvf_system.h"
#include "qvf/qvf_ui.h"

namespace {
// Runs the alert boxes: AppOpenAlert creates one under the UI's form handler, open prepares its
// title and place, and onControl and onMenu turn an answer into an action chosen by control id, or
// by command and form id. The actions look up the user form and the game form in the form handler
// when they run, so either may be absent and is checked for. A failure inside an action is mostly
// reported rather than returned, since the answer itself counts as handled. Several actions close
// this alert before opening the next form and go on using the object, so it has to outlive its own
// close().
constexpr const char* kSource = ".\\app_form_alert";
// Size of the title buffer with its terminator: at most 99 units of a title are shown.
constexpr uint16_t kTitleUnits = 100;

constexpr uint16_t kFormSaveAndQuitAlert = 1334, kFormRewindAlert = 1336, kFormDownloadFailedAlert = 1337;
// The game of the day's offer and arrival, the new game over a saved one, the first play and
// the reset of the player.
constexpr uint16_t kFormGotdOfferAlert = 1280, kFormGotdArrivedAlert = 1281, kFormNewGameAlert = 1333,
                   kFormFirstPlayAlert = 2185, kFormResetAlert = 2186;
constexpr uint16_t kMessageGadget = 20;

// Null when there is no application above the object, and also when the one found is not a
// CAppApplication, so callers test the result.
CAppApplication* AppOf(const CQVFObject* object) {
  return dynamic_cast<CAppApplication*>(object->findByKind<CQVFApplication>(QVFKIND_APPLICATION));
}

CQVFFormHandler* FormsOf(const CQVFObject* object) {
  return object->findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
}

// Every form above the user form closes and the title opens over it; the title's status.
QVStatus BackToTitle(CQVFFormHandler* forms) {
  // The closing comes first, so the title opens directly over the user form. If the allocation
  // then fails, the other forms are closed all the same.
  forms->closeFormsAbove(APP_USER_FORM_ID, false);
  auto* title = new (std::nothrow) CAppTitleForm;
  if (!title) return QVSTATUS_NOMEMORY;
  return forms->openForm(APP_FORM_TITLE, title, 0);
}
}  // namespace

QVStatus AppOpenAlert(CQVFObject* anyObject, uint16_t formId, uint32_t parameter) {
  // The application itself, or the one above the object.
  CQVFApplication* app = nullptr;
  if (anyObject)
    app = anyObject->kind() == QVFKIND_APPLICATION
              ? static_cast<CQVFApplication*>(anyObject->interface())
              : anyObject->findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  // A null object, no application, an application without a UI and a UI without a form handler all
  // end in QVSTATUS_BADSTATE, before anything is allocated.
  CQVFFormHandler* forms = app && app->ui() ? app->ui()->forms() : nullptr;
  if (!forms) return QVSTATUS_BADSTATE;
  auto* alert = new (std::nothrow) CAppAlertForm();
  if (!alert) return QVSTATUS_NOMEMORY;
  // Set before the form opens, because opening already searches upwards from the alert:
  // showGotdMessage needs the form handler.
  alert->setParent(forms);
  return forms->openForm(formId, alert, parameter);
}

// The base open has to succeed first, since the title and the rectangle used below belong to the
// opened form.
QVStatus CAppAlertForm::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (const WCHAR* title = getTitle()) {
    WCHAR upper[kTitleUnits] = {};
    // The buffer starts zeroed and its last unit is left alone, so the text stays terminated
    // however long the title is.
    QVFStrNCopyW(upper, title, kTitleUnits - 1);
    QVFUpperCaseW(upper);
    setTitle(upper);
  }
  // Done before the rectangle is used, so a height changed by the message counts in the move
  // below.
  if (formId == kFormGotdArrivedAlert) showGotdMessage();
  const QVRect& rect = formRect();
  // The division is whole: with a design height of 320 the limit is 80, so a form 80 high stays
  // where it is and one of 81 moves.
  if (formId != APP_FORM_PAUSE_ALERT && rect.h > QVFLayout(QVF_LAYOUT_DESIGN_HEIGHT) / 4) {
    // The wanted top (entry 239 less the height less entry 181) minus the present top. With
    // entries of 300 and 20, a height of 100 and a top at 90, d is 300 - 100 - 20 - 90 = 90: the
    // top goes to 180 and the bottom to 280.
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
  // Null when the game form is not open, as when the alert stands over the title; then closing is
  // all that happens.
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
      // This alert stays open under the exit question. A failed open is returned to the caller
      // here, where other cases report it and answer handled.
      const QVStatus r = AppOpenAlert(this, APP_FORM_EXIT_ALERT, 0);
      if (r < 0) return r;
      return QVSTATUS_HANDLED;
    }
    case 1221: {
      const QVStatus r = AppOpenAlert(this, kFormSaveAndQuitAlert, 0);
      if (r < 0) return r;
      return QVSTATUS_HANDLED;
    }
    case 1251: {
      CQVFFormHandler* forms = FormsOf(this);
      if (!forms) return QVSTATUS_HANDLED;
      auto* sound = new (std::nothrow) CAppSoundSettingsForm;
      if (!sound) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
      const QVStatus r = forms->openForm(CAppSoundSettingsForm::kFormId, sound, 0);
      if (r < 0) (void)QVF_REPORT(kSource, r);
      return QVSTATUS_HANDLED;
    }
    case 1051: {
      // Give up the saved game and go back to the title.
      CQVFFormHandler* forms = FormsOf(this);
      auto* user = forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_USER_FORM_ID)) : nullptr;
      if (!user) return QVSTATUS_HANDLED;
      // Chunk 0 is the one saveGameAndLeave fills. It is freed before the user is saved below, and
      // that save runs even if the title could not open.
      user->freeChunk(0);
      const QVStatus r = BackToTitle(forms);
      if (r < 0) (void)QVF_REPORT(kSource, r);
      if (app) (void)app->saveCurrentUser();
      return QVSTATUS_HANDLED;
    }
    case 1091:
      if (CQVFFormHandler* forms = FormsOf(this)) forms->closeFormsAbove(APP_USER_FORM_ID, false);
      if (CQVFApplication* any = application()) any->requestRestart();
      return QVSTATUS_HANDLED;
    case 1092:
      // Whoever opens the alert passes the language as the open parameter; only its low 16 bits
      // are used.
      QVFSetLanguage(uint16_t(openParameter()));
      close();
      return QVSTATUS_HANDLED;
    case 1307:
    case 1308:
    case 1310:
    case 1311:
    case 1313:
    case 1314:
    case 1316:
    case 1317: {
      // A yes (the first id of each pair) or no to the game form's question.
      CQVFFormHandler* forms = FormsOf(this);
      auto* game = forms ? dynamic_cast<CAppGameForm*>(forms->findForm(APP_FORM_GAME)) : nullptr;
      if (game) {
        const uint8_t yes =
            (event.id == 1307 || event.id == 1310 || event.id == 1313 || event.id == 1316) ? 1 : 0;
        // The chain relies on the case labels letting only the four pairs in. Id 1311, for
        // example, gives yes = 0, fails the first test and passes the second, so it becomes
        // answerFreeSpin(0).
        if (event.id <= 1308)
          game->answerSolveNow(yes);
        else if (event.id <= 1311)
          game->answerFreeSpin(yes);
        else if (event.id <= 1314)
          game->answerWildCard(yes);
        else
          game->answerMystery(yes);
      }
      // Reached without a game form too: the box then closes and the answer goes nowhere.
      close();
      return QVSTATUS_HANDLED;
    }
    default: return QVSTATUS_NOTHANDLED;
  }
}

QVStatus CAppAlertForm::onMenu(const CQVFMenuEvent& event) {
  // A chosen command with a case below returns from inside the switch. Other commands, and events
  // with another code, reach the application's fallback at the end.
  CAppApplication* app = AppOf(this);
  if (event.code == QVFMENU_CHOSEN) {
    switch (event.itemId) {
      case 1002:
        if (formId() == kFormGotdArrivedAlert) {
          if (CQVFFormHandler* forms = FormsOf(this)) forms->closeFormsAbove(APP_FORM_TITLE, false);
          return QVSTATUS_HANDLED;
        }
        closeAndResume();
        return QVSTATUS_HANDLED;
      case 1005:
        // These tests compare one form id with different constants, so at most one action runs; on
        // an alert with no entry here the command is handled without effect.
        if (formId() == APP_FORM_EXIT_ALERT && app) app->requestQuit();
        if (formId() == kFormSaveAndQuitAlert) saveGameAndLeave();
        if (formId() == kFormRewindAlert) replayPuzzles();
        if (formId() == kFormGotdOfferAlert) {
          close();
          openOther(CAppFullScreenAlertForm::kDownloadingType, CAppFullScreenAlertForm::kDownloadingForm);
        }
        if (formId() == kFormNewGameAlert) giveUpSavedGame();
        if (formId() == kFormResetAlert) resetPlayer();
        if (formId() == APP_FORM_NO_PUZZLE_ALERT || formId() == kFormDownloadFailedAlert) openDownloading();
        return QVSTATUS_HANDLED;
      case 1006:
        // Declining a replay or a download leaves the game: BackToTitle closes the game form and
        // this alert along with everything else above the user form.
        if (formId() == kFormRewindAlert || formId() == kFormDownloadFailedAlert) {
          if (CQVFFormHandler* forms = FormsOf(this)) {
            const QVStatus r = BackToTitle(forms);
            if (r < 0) (void)QVF_REPORT(kSource, r);
          }
          return QVSTATUS_HANDLED;
        }
        if (formId() == APP_FORM_NO_PUZZLE_ALERT) {
          // No download: the question whether to play the puzzles again.
          close();
          const QVStatus r = AppOpenAlert(this, kFormRewindAlert, 0);
          if (r < 0) (void)QVF_REPORT(kSource, r);
          return QVSTATUS_HANDLED;
        }
        close();
        return QVSTATUS_HANDLED;
      case 1007:
        // Closed before the follow-up, so that the new game or the first play does not start under
        // an open alert. The form id is still read afterwards.
        close();
        if (formId() == kFormGotdArrivedAlert) {
          const QVStatus r = AppStartGame(application());
          if (r < 0) (void)QVF_REPORT(kSource, r);
        }
        if (formId() == kFormFirstPlayAlert) firstPlay();
        return QVSTATUS_HANDLED;
      default: break;
    }
  }
  if (!app) return QVSTATUS_NOTHANDLED;
  // The menu event is repacked as a control event, the item id standing as the control id, and the
  // fallback's status becomes the answer.
  CQVFControlEvent fallback;
  fallback.id = event.itemId;
  fallback.code = event.code;
  return app->controlFallback(&fallback);
}

void CAppAlertForm::saveGameAndLeave() {
  CQVFFormHandler* forms = FormsOf(this);
  auto* user = forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_USER_FORM_ID)) : nullptr;
  if (!user) return;
  // The state must be captured before BackToTitle, which closes the game form. A failed capture is
  // reported and the player still leaves.
  if (CQVFForm* game = forms->findForm(APP_FORM_GAME)) {
    const QVStatus r = user->captureFormState(0, game);
    if (r < 0) (void)QVF_REPORT(kSource, r);
  }
  const QVStatus r = BackToTitle(forms);
  if (r < 0) (void)QVF_REPORT(kSource, r);
  if (CAppApplication* app = AppOf(this)) (void)app->saveCurrentUser();
}

void CAppAlertForm::openDownloading() {
  close();
  CQVFFormHandler* forms = FormsOf(this);
  if (!forms) return;
  auto* downloading = new (std::nothrow) CAppDownloadingForm;
  if (!downloading) return;
  const QVStatus r = forms->openForm(APP_FORM_DOWNLOADING, downloading, 0);
  if (r < 0) (void)QVF_REPORT(kSource, r);
}

void CAppAlertForm::replayPuzzles() {
  CQVFFormHandler* forms = FormsOf(this);
  auto* user = forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_USER_FORM_ID)) : nullptr;
  auto* game = forms ? dynamic_cast<CAppGameForm*>(forms->findForm(APP_FORM_GAME)) : nullptr;
  // Both forms are required before anything changes, so the puzzles are not rewound when no round
  // could follow.
  if (!user || !game) return;
  if (CQuestionDB* questions = user->questions()) questions->rewind();
  // This alert stands above the game form and closes here too. The flag and startRound then follow
  // in the same order as when a downloaded pack is ready.
  forms->closeFormsAbove(APP_FORM_GAME, false);
  user->setNewGameFlag(1);
  game->startRound();
}

void CAppAlertForm::showGotdMessage() {
  CQVFFormHandler* forms = FormsOf(this);
  auto* user = forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_USER_FORM_ID)) : nullptr;
  CQuestionDB* questions = user ? user->questions() : nullptr;
  // The caller owns the returned array and frees it with delete[]. With no user form, database or
  // message, the gadget keeps the text it has.
  WCHAR* text = questions ? questions->alertText() : nullptr;
  if (!text) return;
  // The server's message keeps its case: only the title is turned to capitals.
  setGadgetText(kMessageGadget, text);
  delete[] text;
}

void CAppAlertForm::openOther(const char* typeName, uint16_t formId) {
  // The form's class registers under its type name; until it does (or without its record)
  // the open fails and this alert has closed all the same.
  const QVStatus r = AppOpenFormOfType(this, typeName, formId, 0);
  if (r < 0) (void)QVF_REPORT(kSource, r);
}

void CAppAlertForm::giveUpSavedGame() {
  CQVFFormHandler* forms = FormsOf(this);
  auto* user = forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_USER_FORM_ID)) : nullptr;
  if (!user) return;
  user->freeChunk(0);
  // Closes this alert as well, so the choice of game opens over the title.
  forms->closeFormsAbove(APP_FORM_TITLE, false);
  const QVStatus r = AppOpenFullScreenAlert(this, CAppFullScreenAlertForm::kGameChoiceForm);
  if (r < 0) (void)QVF_REPORT(kSource, r);
}

void CAppAlertForm::resetPlayer() {
  close();
  CQVFFormHandler* forms = FormsOf(this);
  auto* user = forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_USER_FORM_ID)) : nullptr;
  if (!user) return;
  user->resetStats();
  // Only the puzzles and the game of the day depend on the database. Statistics, saved game and
  // first-play flag are reset without one, and a failed resetGotd is reported without stopping the
  // rest.
  if (CQuestionDB* questions = user->questions()) {
    questions->rewind();
    const QVStatus r = questions->resetGotd();
    if (r < 0) (void)QVF_REPORT(kSource, r);
  }
  user->freeChunk(0);
  user->setFirstPlayFlag(1);
}

void CAppAlertForm::firstPlay() {
  // The editor ends the first play itself (it clears the flag and offers the choice of game
  // when it closes). Without it, the first play goes on as that close would.
  if (AppOpenFormOfType(this, CAppFullScreenAlertForm::kAvatarEditorType,
                        CAppFullScreenAlertForm::kAvatarEditorForm, 0) >= 0)
    return;
  CQVFFormHandler* forms = FormsOf(this);
  auto* user = forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_USER_FORM_ID)) : nullptr;
  if (!user) return;
  // The editor did not open and so cannot clear the flag; it is cleared here before the choice of
  // game appears.
  user->setFirstPlayFlag(0);
  const QVStatus r = AppOpenFullScreenAlert(this, CAppFullScreenAlertForm::kGameChoiceForm);
  if (r < 0) (void)QVF_REPORT(kSource, r);
}
