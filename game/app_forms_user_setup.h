// The user-management forms: the select-user form (1191) lists the users and leads to the
// others; the create-user form (1195) makes a new user; the rename-user form (1192) renames
// one; the delete-user form (1193) asks before deleting one; the import-user form imports a
// profile for a listed name (nothing opens it). They check their input, then post a request
// that the application carries out on its next frame (switch, rename, create) or a user error
// that it reports; only deleting changes the user list directly.
//
// A name becomes a file name, and the save database compares names as 8-bit text ignoring
// case, so a name is refused (user error 6) when it is empty or longer than 10 characters,
// holds a control character, '/', '\\' or a unit above 0xFF, begins with '.' or a blank, or
// is blanks only; a name equal to a listed one ignoring case is taken (user error 7).
#pragma once

#include <cstdint>

#include "platform/qv_wintypes.h"
#include "qvf/qvf_form.h"

class CAppApplication;
class CAppPreferences;
class CQVFFormHandler;

constexpr uint16_t APP_FORM_RENAME_USER = 1192;
constexpr uint16_t APP_FORM_DELETE_USER = 1193;
constexpr uint16_t APP_FORM_CREATE_USER = 1195;
constexpr uint32_t APP_USER_ERROR_NOT_DELETED = 2;
constexpr uint32_t APP_USER_ERROR_NOT_ADDED = 3;
constexpr uint32_t APP_USER_ERROR_BAD_NAME = 6;
constexpr uint32_t APP_USER_ERROR_NAME_TAKEN = 7;
constexpr uint32_t APP_USER_ERROR_TOO_MANY = 8;

// 0 for a name a new user may take, else the user error (6 or 7).
uint32_t AppCheckUserName(const CAppPreferences* prefs, const WCHAR* name);

// What every one of these forms takes at open: the application and the form handler.
class CAppUserSetupForm : public CQVFForm {
 public:
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;

 protected:
  // The user index the open parameter points to (a u16), or -1.
  static int32_t IndexFrom(uint32_t parameter);
  CAppApplication* m_app = nullptr;
  CQVFFormHandler* m_forms = nullptr;
};

class CAppSelectUserForm : public CAppUserSetupForm {
 public:
  CAppSelectUserForm();
  // Fills the list (saving the current user first) and names the selected user in label 20.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  // Event 2 (active again): the list refilled, the current user selected; 1. Others: 2.
  [[nodiscard]] QVStatus onFormEvent(const CQVFFormEvent& event) override;
  // Saves the current user and asks for a switch to the selected one, back at the title.
  [[nodiscard]] QVStatus selectUser();
  uint16_t selectedIndex() const { return m_selected; }

 private:
  [[nodiscard]] QVStatus fillList();
  void select(uint16_t row);
  uint16_t m_selected = 0xFFFF;  // the selected row (the user index), 65535 none
  uint16_t m_pointedIndex = 0;   // what the rename and delete forms are opened with
  WCHAR m_labelTemplate[128] = {};
};

class CAppCreateUserForm : public CAppUserSetupForm {
 public:
  CAppCreateUserForm();
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  // Checks the name of entry 1210, adds the user and asks for its import: 0, or -1 with a
  // user error posted (0 with error 3 when the list refused the name).
  [[nodiscard]] QVStatus createUser();
};

class CAppRenameUserForm : public CAppUserSetupForm {
 public:
  CAppRenameUserForm();
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  // Checks the name of entry 1209 and asks for the rename: 0, or -1 with a user error posted.
  [[nodiscard]] QVStatus renameUser();

 private:
  int32_t m_index = -1;
};

class CAppDeleteUserForm : public CAppUserSetupForm {
 public:
  CAppDeleteUserForm();
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  // Removes the user and its save database, then: the last user gone, the create-user form
  // without its cancel button; else a switch back to the select-user form.
  [[nodiscard]] QVStatus confirmDelete();
  // Deletes the save database of that name: the open's status (-9 without memory).
  [[nodiscard]] static QVStatus deleteUserDatabase(const WCHAR* name);

 private:
  int32_t m_index = -1;
};

class CAppImportUserForm : public CAppUserSetupForm {
 public:
  CAppImportUserForm();
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;

 private:
  int32_t m_index = -1;
};

// The factories of the registry (each form with no parent).
CQVFObject* AppCreateSelectUserForm();
CQVFObject* AppCreateCreateUserForm();
CQVFObject* AppCreateRenameUserForm();
CQVFObject* AppCreateDeleteUserForm();
CQVFObject* AppCreateImportUserForm();
