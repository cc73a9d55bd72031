// CAppApplication's users: the user list rebuilt from the save databases at start-up, the
// pending actions (switch, rename, create or import) carried out at the start of the next
// frame, and the user errors. Each action closes and re-creates every open form, which a
// form cannot do while it handles its own event; hence the delay of a frame.
#include <cstring>
#include <new>

#include "core/qv_startup.h"
#include "core/qv_text.h"
#include "game/app_application.h"
#include "game/app_form_alert.h"
#include "game/app_form_title.h"
#include "game/app_form_user.h"
#include "game/app_forms_user_setup.h"
#include "qvf/qvf_database_rsrc.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_string.h"
#include "qvf/qvf_ui.h"

namespace {
// Keeps the list of users and the open form stack in step with the save databases. Requests only
// fill one set of pending fields; runPendingAction later carries the request out by closing the
// stack, restoring the forms from the user's database and putting the title over the user form. An
// action that cannot finish the job queues another, usually a switch, or posts an error code for
// handleUserError. That one drops the current user and rebuilds the stack from the user form up.
constexpr const char* kSource = ".\\app_users";
constexpr uint32_t kSaveType = QV_FOURCC('U', 'S', 'E', 'R');
constexpr WCHAR kDefaultUser[] = u"Vantaro";
constexpr uint16_t kNoForm = 0xFFFF;
// Every user error shares this title and button; only the message changes with the code.
constexpr uint16_t kErrorTitle = 2235, kErrorButton = 1012;
constexpr uint16_t kAlertMessageGadget = 20, kAlertButtonGadget = 1;
constexpr uint16_t kStringUnits = 256;
// The message of each user error 1..8.
constexpr uint16_t kErrorMessages[9] = {0, 2238, 2237, 2236, 2239, 2240, 800, 802, 801};

// The save database name as the form handler takes it (8-bit).
void Narrow(const WCHAR* name, char* out, size_t capacity) { QVNarrowText(out, capacity, name); }

// Null when there is no handler, no open user form, or a form of another type under that id, so
// callers test the result.
CAppUserForm* UserForm(CQVFFormHandler* forms) {
  return forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_FORM_USER)) : nullptr;
}

QVStatus OpenSelectUserForm(CQVFFormHandler* forms) {
  if (!forms) return QVSTATUS_BADSTATE;
  return forms->openForm(APP_FORM_SELECT_USER, new (std::nothrow) CAppSelectUserForm(), 0);
}
}  // namespace

// ---- requests --------------------------------------------------------------------------------

void CAppApplication::requestSwitchUser(int16_t index, uint16_t returnForm) {
  // There is a single pending slot: a second request made before the first has run replaces it.
  m_pendingAction = APP_ACTION_SWITCH;
  m_pendingIndex = index;
  m_pendingReturnForm = returnForm;
}

void CAppApplication::requestRenameUser(const WCHAR* name, int16_t index) {
  m_pendingAction = APP_ACTION_RENAME;
  m_pendingIndex = index;
  // Clearing the whole buffer first supplies the terminator, as the copy stops one unit short of
  // the end. A null name leaves the buffer empty.
  for (WCHAR& u : m_pendingName) u = 0;
  for (int k = 0; name && k < APP_USER_NAME_UNITS - 1 && name[k]; ++k) m_pendingName[k] = name[k];
}

void CAppApplication::requestImportUser(const WCHAR* name, int16_t index, uint16_t returnForm,
                                        int16_t previousCurrent, uint8_t gender) {
  m_pendingAction = APP_ACTION_IMPORT;
  m_pendingIndex = index;
  for (WCHAR& u : m_pendingName) u = 0;
  for (int k = 0; name && k < APP_USER_NAME_UNITS - 1 && name[k]; ++k) m_pendingName[k] = name[k];
  m_pendingReturnForm = returnForm;
  m_pendingPrevious = previousCurrent;
  // Used only if the import finds no usable database and has to set up a fresh profile.
  m_pendingGender = gender;
}

void CAppApplication::postUserError(uint32_t code) { m_pendingError = code; }

// ---- helpers ---------------------------------------------------------------------------------

void CAppApplication::closeEveryForm() {
  // The handler is ticked straight after closeAll, before the caller opens or restores anything.
  // This must not be reached from a form's own event handling.
  if (CQVFFormHandler* forms = formHandler()) {
    forms->closeAll();
    forms->tick();
  }
}

// The user form belongs at the bottom of the stack, so callers clear the stack first and open the
// title afterwards.
QVStatus CAppApplication::openUserForm() {
  CQVFFormHandler* forms = formHandler();
  if (!forms) return QVSTATUS_BADSTATE;
  return forms->openForm(APP_FORM_USER, new (std::nothrow) CAppUserForm(), 0);
}

QVStatus CAppApplication::openTitleForm() {
  CQVFFormHandler* forms = formHandler();
  if (!forms) return QVSTATUS_BADSTATE;
  return forms->openForm(APP_FORM_TITLE, new (std::nothrow) CAppTitleForm(), 0);
}

QVStatus CAppApplication::saveCurrentUser() {
  CAppUserForm* user = UserForm(formHandler());
  // With no user form or no preferences there is nothing to save, which counts as success.
  if (!user || !m_preferences) return QVSTATUS_OK;
  return user->saveUser(m_preferences->currentUser());
}

QVStatus CAppApplication::showErrorAlert(uint16_t titleId, uint16_t messageId, uint16_t buttonId) {
  CQVFFormHandler* forms = formHandler();
  QVStatus r = AppOpenAlert(this, APP_FORM_ERROR_ALERT, 0);
  if (r < 0) return QVF_REPORT(kSource, r);
  CQVFForm* alert = forms ? forms->topForm() : nullptr;
  // If something other than the alert is on top, its title and gadgets must not be overwritten, so
  // the texts are left out and the call still succeeds.
  if (!alert || alert->formId() != APP_FORM_ERROR_ALERT) return QVSTATUS_OK;
  WCHAR text[kStringUnits] = {};
  if (m_resources) m_resources->getString(titleId, text, kStringUnits);
  QVFUpperCaseW(text);
  alert->setTitle(text);
  // The one buffer serves all three texts. Emptying it between them keeps a failed lookup from
  // showing the previous text again.
  text[0] = 0;
  if (m_resources) m_resources->getString(messageId, text, kStringUnits);
  alert->setGadgetText(kAlertMessageGadget, text);
  text[0] = 0;
  if (m_resources) m_resources->getString(buttonId, text, kStringUnits);
  alert->setGadgetText(kAlertButtonGadget, text);
  return QVSTATUS_OK;
}

QVStatus CAppApplication::showFatalAlert() {
  const QVStatus r = AppOpenAlert(this, APP_FORM_FATAL_ALERT, 0);
  CQVFFormHandler* forms = formHandler();
  // Without the alert on screen the user would have nothing to act on, so the program is asked to
  // quit instead.
  if (r < 0 || !forms || !forms->findForm(APP_FORM_FATAL_ALERT)) requestQuit();
  return r < 0 ? r : QVStatus(QVSTATUS_OK);
}

// ---- start-up --------------------------------------------------------------------------------

QVStatus CAppApplication::restoreUsers(bool preferencesLoaded) {
  CQVFFormHandler* forms = formHandler();
  if (!m_preferences || !forms) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  CAppPreferences& prefs = *m_preferences;

  // The name is kept rather than the index, because the list is rebuilt below in database order: a
  // user at index 2 before may come back at index 0.
  WCHAR remembered[APP_USER_NAME_UNITS] = {};
  const bool haveRemembered =
      preferencesLoaded && prefs.userName(prefs.currentUser(), remembered) && remembered[0] != 0;

  // The list is what the save databases say, in the order they are found.
  prefs.clearUsers();
  CQVFRsrcDatabase finder;
  WCHAR found[32] = {};
  // The restart flag is 1 for the first search only; the zeros after it continue the same search
  // until no database is left.
  for (uint8_t restart = 1; finder.findDatabase(g_startupConfig.creatorCode, kSaveType, restart, found) >= 0;
       restart = 0) {
    found[31] = 0;
    // The user's name is whatever stands before the save suffix; a database without the suffix is
    // not a user's save and is passed over.
    const WCHAR* at = QVFStrFindW(found, g_appSaveSuffix);
    if (!at) continue;
    WCHAR name[32] = {};
    for (const WCHAR* p = found; p < at; ++p) name[p - found] = *p;
    (void)prefs.addUser(name, nullptr);  // an empty or too long name adds no user
  }

  bool restored = false;
  // No user is current until the remembered name has been found again in the new list.
  prefs.setCurrentUser(-1);
  if (haveRemembered) {
    prefs.setCurrentUser(prefs.findUser(remembered));
    WCHAR database[32] = {};
    if (prefs.saveDatabaseName(prefs.currentUser(), database)) {
      char narrow[32] = {};
      Narrow(database, narrow, sizeof narrow);
      restored = forms->restoreAll(g_startupConfig.creatorCode, narrow, false, kNoForm) >= 0;
    }
  }

  // Start over with a bare user form when nothing was restored, when the restored stack is empty
  // or lacks the user form, or when the preferences did not load.
  if (!restored || forms->formCount() == 0 || !forms->findForm(APP_FORM_USER) || !preferencesLoaded) {
    closeEveryForm();
    const QVStatus r = openUserForm();
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  // Both a fresh stack and a restored one holding just the user form get the title here; a
  // restored stack with another form on top stays as it was.
  if (forms->topFormId() == APP_FORM_USER) {
    const QVStatus r = openTitleForm();
    if (r < 0) return QVF_REPORT(kSource, r);
  }

  // With no profile restored, the default user is added and its import queued for runImport. If
  // the list refuses the name, error 3 takes the player to the select-user form under message
  // 2236.
  if (!restored) {
    if (CAppUserForm* user = UserForm(forms)) {
      const int16_t previous = prefs.currentUser();
      int16_t index = -1;
      if (prefs.addUser(kDefaultUser, &index))
        requestImportUser(kDefaultUser, index, APP_FORM_TITLE, previous, user->gender());
      else
        postUserError(3);
    }
  }
  return QVSTATUS_OK;
}

// ---- the pending actions ---------------------------------------------------------------------

QVStatus CAppApplication::runPendingAction() {
  const uint32_t action = m_pendingAction;
  // Cleared before the action runs, since the action may queue a follow-up of its own; clearing
  // afterwards would lose it.
  m_pendingAction = APP_ACTION_NONE;
  switch (action) {
    case APP_ACTION_SWITCH: return runSwitch();
    case APP_ACTION_RENAME: return runRename();
    case APP_ACTION_IMPORT: return runImport();
    default: return QVSTATUS_OK;
  }
}

QVStatus CAppApplication::runSwitch() {
  CQVFFormHandler* forms = formHandler();
  if (!forms || !m_preferences) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  CAppPreferences& prefs = *m_preferences;
  const int16_t index = m_pendingIndex;
  const uint16_t returnForm = m_pendingReturnForm;

  // Starting from failure sends an index without a database name down the same path as a failed
  // restore, but with the open forms still in place.
  QVStatus r = QVSTATUS_FAILED;
  WCHAR database[32] = {};
  if (prefs.saveDatabaseName(index, database)) {
    closeEveryForm();
    char narrow[32] = {};
    Narrow(database, narrow, sizeof narrow);
    r = forms->restoreAll(g_startupConfig.creatorCode, narrow, false, kNoForm);
  }
  if (r < 0) {
    // Say user 0 is current and the switch to user 2 fails: a switch back to 0 is queued. If that
    // fails too, the index equals the current user and the fatal alert ends the attempts. With no
    // valid current user, error 4 is posted instead.
    const int16_t current = prefs.currentUser();
    if (index == current)
      (void)showFatalAlert();
    else if (!prefs.isValidIndex(current))
      postUserError(4);
    else
      requestSwitchUser(current, APP_FORM_SELECT_USER);
    return r;
  }

  // A game the user had in progress stays in the profile: the switch always lands on the title.
  prefs.setCurrentUser(index);
  // Whatever was restored above the user form is closed, so the title opens directly over it.
  forms->closeFormsAbove(APP_FORM_USER, false);
  r = openTitleForm();
  if (r >= 0 && returnForm == APP_FORM_SELECT_USER) r = OpenSelectUserForm(forms);
  if (r < 0) return QVF_REPORT(kSource, r);
  // Brings the return form to the top if it is in the stack; otherwise the title stays on top.
  if (forms->findForm(returnForm)) forms->closeFormsAbove(returnForm, false);
  return QVSTATUS_OK;
}

QVStatus CAppApplication::runRename() {
  CQVFFormHandler* forms = formHandler();
  if (!forms || !m_preferences) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  CAppPreferences& prefs = *m_preferences;
  const int16_t index = m_pendingIndex;

  WCHAR database[32] = {};
  // Nothing has been closed yet at this point, but the current user is still reloaded through a
  // switch.
  if (!prefs.saveDatabaseName(index, database)) {
    requestSwitchUser(prefs.currentUser(), APP_FORM_SELECT_USER);
    return QVSTATUS_FAILED;
  }
  closeEveryForm();
  char narrow[32] = {};
  Narrow(database, narrow, sizeof narrow);
  const QVStatus r = forms->restoreAll(g_startupConfig.creatorCode, narrow, true, kNoForm);
  CAppUserForm* user = UserForm(forms);
  if (r >= 0 && user) {
    // The rename is done by the restored user form, so that user's profile has to be loaded first.
    const QVStatus renamed = user->renameUser(index, m_pendingName);
    prefs.setCurrentUser(index);
    // Queued whether or not the rename worked: the next action reloads the profile by index and
    // ends at the select-user form. The caller still gets the result of the rename.
    requestSwitchUser(index, APP_FORM_SELECT_USER);
    return renamed;
  }
  // The error and the switch are both left pending. handleUserError clears the pending action, so
  // a switch that has not run by then is dropped.
  postUserError(1);
  requestSwitchUser(prefs.currentUser(), APP_FORM_SELECT_USER);
  return r < 0 ? r : QVStatus(QVSTATUS_FAILED);
}

QVStatus CAppApplication::runImport() {
  CQVFFormHandler* forms = formHandler();
  if (!forms || !m_preferences) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  CAppPreferences& prefs = *m_preferences;
  const int16_t index = m_pendingIndex;
  const uint16_t returnForm = m_pendingReturnForm;

  WCHAR database[32] = {};
  // The database name is built from the requested name, not looked up by index as the other two
  // actions do.
  QVFStrCopyW(database, m_pendingName);
  QVFStrCatW(database, 32, g_appSaveSuffix);
  char narrow[32] = {};
  Narrow(database, narrow, sizeof narrow);
  // The restore replaces the whole stack: the forms of whoever was current go first, so no
  // form of another user is left over the restored ones.
  closeEveryForm();
  QVStatus r = forms->restoreAll(g_startupConfig.creatorCode, narrow, false, kNoForm);

  if (r < 0) {
    // No database (or a damaged one): a fresh profile for the user.
    forms->closeFormsAbove(APP_FORM_USER, false);
    forms->tick();
    // A user form that survived the failed restore is reused; a new one is opened only when there
    // is none.
    if (!UserForm(forms)) (void)openUserForm();
    CAppUserForm* user = UserForm(forms);
    if (!user) {
      (void)showFatalAlert();
      return QVSTATUS_OK;
    }
    // The current user is not changed on this path. The gender is set, importUser runs for the
    // index, and the queued switch then loads the profile and makes its user current. Should that
    // switch fail at first start, where the current user is -1, runSwitch posts error 4.
    user->setGender(m_pendingGender);
    r = user->importUser(index);
    requestSwitchUser(index, returnForm);
    return r;
  }

  // An existing database was imported: its forms are the stack, so its user is current.
  prefs.setCurrentUser(index);
  // From here the steps match the end of runSwitch: title over the user form, then the return form
  // brought to the top.
  forms->closeFormsAbove(APP_FORM_USER, false);
  r = openTitleForm();
  // The select-user form goes over the title only when it is where the import returns to:
  // any other return form would close it again at once.
  if (r >= 0 && returnForm == APP_FORM_SELECT_USER) r = OpenSelectUserForm(forms);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (forms->findForm(returnForm)) forms->closeFormsAbove(returnForm, false);
  return QVSTATUS_OK;
}

QVStatus CAppApplication::handleUserError() {
  const uint32_t code = m_pendingError;
  // No user is current while the error is shown; the player picks one in the select-user form.
  if (m_preferences) m_preferences->setCurrentUser(-1);
  closeEveryForm();
  QVStatus r = openUserForm();
  // Each step runs only if the one before it succeeded, which builds the stack in order: user
  // form, title, select-user form, alert.
  if (r >= 0) r = openTitleForm();
  if (r >= 0) r = OpenSelectUserForm(formHandler());
  // The bound matches the nine entries of the message table: code 5 shows message 2240, while code
  // 9 or above opens the forms without an alert.
  if (r >= 0 && code < 9) r = showErrorAlert(kErrorTitle, kErrorMessages[code], kErrorButton);
  // Cleared even when a step failed, so the same error is not handled again. The pending action
  // goes too, as it was meant for the stack that has just been closed.
  m_pendingError = 0;
  m_pendingAction = APP_ACTION_NONE;
  return r < 0 ? r : QVStatus(QVSTATUS_OK);
}
