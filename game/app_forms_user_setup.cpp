// The user-management forms (see app_forms_user_setup.h). A form that needs the user index it
// works on is opened with that index as its open parameter.
#include "game/app_forms_user_setup.h"

#include <new>

#include "core/qv_startup.h"
#include "game/app_application.h"
#include "game/app_form_user.h"
#include "game/app_preferences.h"
#include "qvf/qvf_database_rsrc.h"
#include "qvf/qvf_events.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget_list.h"
#include "qvf/qvf_gadget_spinner.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_string.h"

namespace {
// Runs the dialogs that pick, create, rename, delete and import users. The select form lists the
// users by index and opens the rename or delete form with the chosen index as its parameter; those
// forms show the name and act when their button is pressed. Creating, renaming and switching end
// in a request to the application, while deletion edits the preferences and removes the save
// database here. Every open goes through CAppUserSetupForm::open first, which makes sure that the
// application, its preferences and the form handler exist.
constexpr const char* kSource = ".\\app_forms_user_setup";
constexpr uint32_t kSaveType = QV_FOURCC('U', 'S', 'E', 'R');
constexpr uint16_t kNone = 0xFFFF;
constexpr uint16_t kUserList = 1211, kNameLabel = 20;
constexpr uint16_t kCreateEntry = 1210, kRenameEntry = 1209, kGenderSpinner = 2100;
constexpr uint16_t kListFont = 3162;
constexpr uint32_t kCentred = 1;
constexpr uint16_t kShiftKey = 16;  // the on-screen keyboard's one-shot shift
constexpr uint16_t kNoUserString = 2226;
constexpr uint16_t kLookStrings[2] = {3577, 3578};  // the spinner's two avatar looks
// The placeholder in the label texts that replaceGadgetText exchanges for a user's name.
constexpr WCHAR kToken[] = u"#a";

// The cast gives null both when the form is not open and when the id belongs to a form of another
// type, so callers need a single null test.
CAppUserForm* UserFormOf(CQVFFormHandler* forms) {
  return forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_FORM_USER)) : nullptr;
}

// Null counts as length 0. The bound keeps the 16-bit counter from wrapping on a very long text.
uint16_t Length(const WCHAR* s) {
  uint16_t n = 0;
  while (s && s[n] && n < 0xFFFF) ++n;
  return n;
}
}  // namespace

// Answers 0 for a usable name, else the error code to post. The shape is tested before the list,
// so a malformed name is reported as bad and not as taken. Null prefs skips the list test alone.
uint32_t AppCheckUserName(const CAppPreferences* prefs, const WCHAR* name) {
  const uint16_t n = Length(name);
  // One unit is kept for the terminator: with room for 11 units a name of 10 passes and one of 11
  // is refused.
  if (n == 0 || n >= APP_USER_NAME_UNITS) return APP_USER_ERROR_BAD_NAME;
  if (name[0] == u'.' || name[0] == u' ') return APP_USER_ERROR_BAD_NAME;
  for (uint16_t k = 0; k < n; ++k) {
    const WCHAR u = name[k];
    // Refuses control characters, both path separators and units that do not fit in one byte.
    // "Ann" passes; "A/b" is refused at its second unit.
    if (u < 0x20 || u == 0x7F || u > 0xFF || u == u'/' || u == u'\\') return APP_USER_ERROR_BAD_NAME;
  }
  // A leading blank is refused above, so a name of blanks only is too.
  if (prefs && prefs->findUser(name) >= 0) return APP_USER_ERROR_NAME_TAKEN;
  return 0;
}

// ---- common ----------------------------------------------------------------------------------

QVStatus CAppUserSetupForm::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  m_app = dynamic_cast<CAppApplication*>(findByKind<CQVFApplication>(QVFKIND_APPLICATION));
  m_forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  // Since a missing preferences object fails the open here, the derived forms can use
  // m_app->preferences() without testing it once this call has succeeded.
  if (!m_app || !m_forms || !m_app->preferences()) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  return QVSTATUS_OK;
}

// The parameter is unsigned, so a negative index converted to it becomes a huge value and fails
// the bound: -1 arrives as 4294967295 and comes out as -1 again. The bound is the list's capacity,
// not the number of users present.
int32_t CAppUserSetupForm::IndexFrom(uint32_t parameter) {
  return parameter < APP_MAX_USERS ? int32_t(parameter) : -1;
}

// ---- select user -----------------------------------------------------------------------------

CAppSelectUserForm::CAppSelectUserForm() { setName("frmselu"); }

QVStatus CAppSelectUserForm::open(uint16_t formId, uint32_t parameter) {
  QVStatus r = CAppUserSetupForm::open(formId, parameter);
  if (r < 0) return r;
  // The label is copied while it still holds the token. fillList below calls select, which
  // overwrites the label with a name, so a later copy would have nothing left to replace.
  const WCHAR* label = getGadgetText(kNameLabel);
  for (int k = 0; label && k < 127 && label[k]; ++k) m_labelTemplate[k] = label[k];
  // Opening saves the current user, so what the list leads to starts from a saved profile.
  CAppPreferences* prefs = m_app->preferences();
  if (prefs->isValidIndex(prefs->currentUser()))
    if (CAppUserForm* user = UserFormOf(m_forms)) (void)user->saveUser(prefs->currentUser());
  r = fillList();
  if (r < 0) return QVF_REPORT(kSource, r);
  return QVSTATUS_OK;
}

QVStatus CAppSelectUserForm::fillList() {
  auto* list = dynamic_cast<CQVFGadgetList*>(getGadget(kUserList));
  if (!list || !m_app) return QVSTATUS_BADSTATE;
  CAppPreferences* prefs = m_app->preferences();
  list->clearRows();
  for (int16_t i = 0; i < prefs->userCount(); ++i) {
    WCHAR name[APP_USER_NAME_UNITS] = {};
    (void)prefs->userName(i, name);
    // The row id is the user's index. onControl relies on this when it passes event.rowId straight
    // to select.
    const QVStatus r = list->addLabelRow(uint16_t(i), kCentred, kListFont, name);
    if (r < 0) return r;
  }
  const int16_t current = prefs->currentUser();
  // Without a valid current user the first row is tried. In an empty list index 0 is not valid
  // either, and select then settles on kNone.
  select(prefs->isValidIndex(current) ? uint16_t(current) : 0);
  return QVSTATUS_OK;
}

void CAppSelectUserForm::select(uint16_t row) {
  CAppPreferences* prefs = m_app ? m_app->preferences() : nullptr;
  if (!prefs) return;
  // An index that is not in the list becomes kNone, which the buttons for selecting, renaming and
  // deleting test before they act.
  m_selected = prefs->isValidIndex(row) ? row : kNone;
  if (auto* list = dynamic_cast<CQVFGadgetList*>(getGadget(kUserList)); list && m_selected != kNone)
    list->selectRow(m_selected);
  WCHAR name[APP_USER_NAME_UNITS] = {};
  if (m_selected == kNone || !prefs->userName(m_selected, name)) {
    if (CQVFResourceManager* res = resources()) res->getString(kNoUserString, name, APP_USER_NAME_UNITS);
  }
  name[APP_USER_NAME_UNITS - 1] = 0;
  // The full template goes back in before each replacement, because the previous one used up the
  // token. With a template "User: #a", choosing Ann and then Bob gives "User: Ann" and then "User:
  // Bob"; without this step the label would stay at Ann.
  setGadgetText(kNameLabel, m_labelTemplate);
  replaceGadgetText(kNameLabel, kToken, name);
}

// The list is built anew on activation, so names and indices changed while another form was in
// front show up when this one returns.
QVStatus CAppSelectUserForm::onFormEvent(const CQVFFormEvent& event) {
  if (event.type != QVFFORM_ACTIVATED) return QVSTATUS_NOTHANDLED;
  (void)fillList();
  return QVSTATUS_HANDLED;
}

QVStatus CAppSelectUserForm::onControl(const CQVFControlEvent& event) {
  if (event.code == QVFCONTROL_LISTROW) {
    select(event.rowId);
    return QVSTATUS_HANDLED;
  }
  if (event.code != QVFCONTROL_BUTTON || !m_app || !m_forms) return QVSTATUS_NOTHANDLED;
  switch (event.id) {
    case 1:
    case 1202:
      // Not handled, so without a user to act on the press stays open to others.
      if (m_selected == kNone) return QVSTATUS_NOTHANDLED;
      return selectUser();
    case 1200:
    case 1201: {
      if (m_selected == kNone) return QVSTATUS_NOTHANDLED;
      m_pointedIndex = m_selected;
      // The casts give both branches the common type CQVFForm*, which the conditional operator
      // needs. The same event id picks the form object here and its form id below, so the two must
      // stay paired.
      CQVFForm* form = event.id == 1200 ? static_cast<CQVFForm*>(new (std::nothrow) CAppRenameUserForm())
                                        : static_cast<CQVFForm*>(new (std::nothrow) CAppDeleteUserForm());
      const QVStatus r = m_forms->openForm(event.id == 1200 ? APP_FORM_RENAME_USER : APP_FORM_DELETE_USER,
                                           form, m_pointedIndex);
      if (r < 0) return QVF_REPORT(kSource, r);
      return QVSTATUS_HANDLED;
    }
    case 1207: {
      // A full list is reported before the create form opens, which spares the user from typing a
      // name that could not be added.
      if (m_app->preferences()->userCount() >= APP_MAX_USERS) {
        m_app->postUserError(APP_USER_ERROR_TOO_MANY);
        return QVSTATUS_HANDLED;
      }
      const QVStatus r = m_forms->openForm(APP_FORM_CREATE_USER, new (std::nothrow) CAppCreateUserForm(), 0);
      if (r < 0) return QVF_REPORT(kSource, r);
      return QVSTATUS_HANDLED;
    }
    default: return QVSTATUS_NOTHANDLED;
  }
}

QVStatus CAppSelectUserForm::selectUser() {
  CAppUserForm* user = UserFormOf(m_forms);
  if (!m_forms || !user || !getGadget(kUserList) || !m_app) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  m_forms->closeFormsAbove(APP_FORM_USER, false);
  (void)m_app->saveCurrentUser();
  // The request comes after saveCurrentUser, so the save concerns the user who is leaving and not
  // the one chosen here.
  m_app->requestSwitchUser(int16_t(m_selected), APP_FORM_TITLE);
  return QVSTATUS_HANDLED;
}

// ---- create user -----------------------------------------------------------------------------

CAppCreateUserForm::CAppCreateUserForm() {
  setName("frmcrtu");
  m_restoreAnyLanguage = 1;
}

QVStatus CAppCreateUserForm::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CAppUserSetupForm::open(formId, parameter);
  if (r < 0) return r;
  if (auto* spinner = dynamic_cast<CQVFGadgetSpinner*>(getGadget(kGenderSpinner))) {
    // The items are rebuilt in a fixed order because their position is the value: setValue takes
    // the gender as an index, and onControl stores spinnerIndex as the gender.
    spinner->clearItems();
    spinner->addItem(kLookStrings[0]);
    spinner->addItem(kLookStrings[1]);
    if (CAppUserForm* user = UserFormOf(m_forms)) spinner->setValue(user->gender());
  }
  (void)handleKey(kShiftKey, 0, 0);  // the first letter typed is a capital
  return QVSTATUS_OK;
}

QVStatus CAppCreateUserForm::onControl(const CQVFControlEvent& event) {
  if (event.code == QVFCONTROL_SPINNER && event.id == kGenderSpinner) {
    // The choice is kept in the user form, from where createUser reads it for the import request.
    // The event is still answered as not handled.
    if (CAppUserForm* user = UserFormOf(m_forms)) user->setGender(event.spinnerIndex);
    return QVSTATUS_NOTHANDLED;
  }
  if (event.code != QVFCONTROL_BUTTON) return QVSTATUS_NOTHANDLED;
  if (event.id == 1206) {
    // A refused name gives a negative status and keeps the form open, so the text can be
    // corrected.
    if (createUser() >= 0) close();
  } else if (event.id == 2) {
    close();
  }
  return QVSTATUS_HANDLED;
}

QVStatus CAppCreateUserForm::createUser() {
  const WCHAR* name = getGadget(kCreateEntry) ? getGadgetText(kCreateEntry) : nullptr;
  CAppUserForm* user = UserFormOf(m_forms);
  if (!name || !user || !m_app) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  CAppPreferences* prefs = m_app->preferences();
  if (const uint32_t error = AppCheckUserName(prefs, name)) {
    m_app->postUserError(error);
    return QVSTATUS_FAILED;
  }
  // Read before the list changes. The request carries it together with the new user's index.
  const int16_t previous = prefs->currentUser();
  int16_t index = -1;
  if (!prefs->addUser(name, &index)) {
    m_app->postUserError(APP_USER_ERROR_NOT_ADDED);
    // The error has been posted, and the status that is not negative lets onControl close the
    // form, unlike after a refused name.
    return QVSTATUS_OK;
  }
  // The way back depends on where the form was opened: to the select form if that is still open,
  // else to the title.
  const uint16_t back = m_forms->findForm(APP_FORM_SELECT_USER) ? APP_FORM_SELECT_USER : APP_FORM_TITLE;
  m_app->requestImportUser(name, index, back, previous, user->gender());
  return QVSTATUS_OK;
}

// ---- rename user -----------------------------------------------------------------------------

CAppRenameUserForm::CAppRenameUserForm() { setName("frmrenu"); }

QVStatus CAppRenameUserForm::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CAppUserSetupForm::open(formId, parameter);
  if (r < 0) return r;
  m_index = IndexFrom(parameter);
  // The name starts empty and the lookup's status is ignored, so an index without a user shows an
  // empty name in the label.
  WCHAR name[APP_USER_NAME_UNITS] = {};
  (void)m_app->preferences()->userName(m_index, name);
  replaceGadgetText(kNameLabel, kToken, name);
  (void)handleKey(kShiftKey, 0, 0);
  return QVSTATUS_OK;
}

QVStatus CAppRenameUserForm::onControl(const CQVFControlEvent& event) {
  if (event.code != QVFCONTROL_BUTTON) return QVSTATUS_NOTHANDLED;
  if (event.id == 1204) {
    (void)renameUser();
    // The form closes whatever renameUser answers; a refused name has already been posted as an
    // error by then.
    close();
  } else if (event.id == 2) {
    close();
  }
  return QVSTATUS_HANDLED;
}

QVStatus CAppRenameUserForm::renameUser() {
  if (!UserFormOf(m_forms) || !m_app) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  const WCHAR* name = getGadget(kRenameEntry) ? getGadgetText(kRenameEntry) : nullptr;
  if (!name) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  if (const uint32_t error = AppCheckUserName(m_app->preferences(), name)) {
    m_app->postUserError(error);
    return QVSTATUS_FAILED;
  }
  // Neither the preferences nor the save database are touched here; the application gets the name
  // and the index and carries out the rename.
  m_app->requestRenameUser(name, int16_t(m_index));
  return QVSTATUS_OK;
}

// ---- delete user -----------------------------------------------------------------------------

CAppDeleteUserForm::CAppDeleteUserForm() { setName("frmdelu"); }

QVStatus CAppDeleteUserForm::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CAppUserSetupForm::open(formId, parameter);
  if (r < 0) return r;
  m_index = IndexFrom(parameter);
  WCHAR name[APP_USER_NAME_UNITS] = {};
  (void)m_app->preferences()->userName(m_index, name);
  replaceGadgetText(kNameLabel, kToken, name);
  return QVSTATUS_OK;
}

QVStatus CAppDeleteUserForm::onControl(const CQVFControlEvent& event) {
  if (event.code != QVFCONTROL_BUTTON) return QVSTATUS_NOTHANDLED;
  if (event.id == 1205) {
    (void)confirmDelete();
    close();
  } else if (event.id == 2) {
    close();
  }
  return QVSTATUS_HANDLED;
}

QVStatus CAppDeleteUserForm::confirmDelete() {
  if (!m_app || !UserFormOf(m_forms)) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  CAppPreferences* prefs = m_app->preferences();
  // The count, the current-user test and the database name are all taken before the removal.
  // Afterwards the count would be one lower and the index would no longer stand for this user.
  const int16_t count = prefs->userCount();
  const bool wasCurrent = m_index == prefs->currentUser();
  WCHAR database[32] = {};
  if (!prefs->saveDatabaseName(m_index, database)) return QVSTATUS_FAILED;
  QVStatus st = QVSTATUS_OK;
  WCHAR name[APP_USER_NAME_UNITS] = {};
  (void)prefs->userName(m_index, name);
  if (name[0] == 0)
    st = QVSTATUS_FAILED;
  else
    (void)prefs->removeUser(m_index);
  (void)deleteUserDatabase(database);
  if (st < 0) m_app->postUserError(APP_USER_ERROR_NOT_DELETED);

  // The count dates from before the removal, so a value of 1 means that the user just handled was
  // the last one.
  if (count < 2) {
    // The last user is gone: a new one must be made, so the create form cannot be cancelled.
    prefs->setCurrentUser(-1);
    QVStatus r = m_forms->openForm(APP_FORM_CREATE_USER, new (std::nothrow) CAppCreateUserForm(), 0);
    // openForm returns only a status, so the new form is looked up by its id. Gadget 2 is the
    // button on which CAppCreateUserForm closes without creating a user.
    CQVFForm* create = m_forms->findForm(APP_FORM_CREATE_USER);
    if (r < 0 || !create) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
    (void)create->removeGadget(2);
    return st;
  }
  // Index 0 is requested when the deleted user was the current one, as that user can no longer be
  // returned to.
  m_app->requestSwitchUser(wasCurrent ? int16_t(0) : prefs->currentUser(), APP_FORM_SELECT_USER);
  return st;
}

QVStatus CAppDeleteUserForm::deleteUserDatabase(const WCHAR* name) {
  CQVFRsrcDatabase* db = new (std::nothrow) CQVFRsrcDatabase();
  // One branch covers a failed allocation and an object without its inner database; delete accepts
  // the null of the first case.
  if (!db || !db->database()) {
    delete db;
    return QVSTATUS_NOMEMORY;
  }
  // The database has to be open before it can be deleted, and one that does not open under this
  // creator and type is left alone. The status returned is that of the opening; the deletion's own
  // result is dropped.
  const QVStatus r = db->open(name, g_startupConfig.creatorCode, kSaveType, 0);
  if (r >= 0) (void)db->deleteDatabase();
  delete db;
  return r;
}

// ---- import user -----------------------------------------------------------------------------

CAppImportUserForm::CAppImportUserForm() { setName("frmimpu"); }

QVStatus CAppImportUserForm::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CAppUserSetupForm::open(formId, parameter);
  if (r < 0) return r;
  // The index is kept for onControl, which hands it to the user form's importUser.
  m_index = IndexFrom(parameter);
  return QVSTATUS_OK;
}

QVStatus CAppImportUserForm::onControl(const CQVFControlEvent& event) {
  if (event.code != QVFCONTROL_BUTTON) return QVSTATUS_NOTHANDLED;
  if (event.id == 2) {
    if (CAppUserForm* user = UserFormOf(m_forms))
      (void)user->importUser(int16_t(m_index));
    else if (m_app)
      m_app->postUserError(APP_USER_ERROR_NOT_ADDED);
  } else if (event.id == 1203) {
    close();
  }
  return QVSTATUS_HANDLED;
}

// These five factories answer null when memory runs out, as the allocation does not throw.
CQVFObject* AppCreateSelectUserForm() { return new (std::nothrow) CAppSelectUserForm(); }
CQVFObject* AppCreateCreateUserForm() { return new (std::nothrow) CAppCreateUserForm(); }
CQVFObject* AppCreateRenameUserForm() { return new (std::nothrow) CAppRenameUserForm(); }
CQVFObject* AppCreateDeleteUserForm() { return new (std::nothrow) CAppDeleteUserForm(); }
CQVFObject* AppCreateImportUserForm() { return new (std::nothrow) CAppImportUserForm(); }
