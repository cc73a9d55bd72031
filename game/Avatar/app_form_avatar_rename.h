// CAppAvatarRenameForm: edits an avatar's display name (text entry 1210) and its gender
// (spinner 2100, a drop-down of strings 3001 and 3002, taken at once). Buttons 1 and 1206
// keep the name typed, 2 cancels it (a gender chosen stays). The avatar is the one handed to
// setAvatar before the open, else the one the open parameter names (0 the user's own, 1 to 4
// contestant place 0 to 3). It has no form id of its own: whoever opens it gives one.
#pragma once

#include <cstdint>

#include "qvf/qvf_form.h"

class CAppAvatar;
class CAppUserForm;
class CQVFApplication;
class CQVFFormHandler;

class CAppAvatarRenameForm : public CQVFForm {
 public:
  static constexpr uint16_t kNameEntry = 1210;
  static constexpr uint16_t kGenderSpinner = 2100;
  static constexpr uint16_t kKeep = 1206;
  static constexpr uint16_t kGenderStrings[2] = {3001, 3002};

  CAppAvatarRenameForm();
  ~CAppAvatarRenameForm() override;

  // The application, the form handler and the user form (any missing: -50), the avatar (a
  // parameter past 4: -50), then the form's own open.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  // Opened (0): the entry shows the name, the spinner the gender among its two items; 1.
  [[nodiscard]] QVStatus onFormEvent(const CQVFFormEvent& event) override;
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;

  void setAvatar(CAppAvatar* avatar) { m_avatar = avatar; }
  CAppAvatar* avatar() const { return m_avatar; }

 private:
  CAppUserForm* m_userForm = nullptr;
  CQVFApplication* m_app = nullptr;
  CAppAvatar* m_avatar = nullptr;
};

// Creates an avatar name form with no parent.
CQVFObject* AppCreateAvatarRenameForm();
