// CAppAvatarPreviewForm: shows the user's own avatar (gadget 2170, added by the form) with its
// display name as the title; button 1 opens the avatar editor on it and closes the preview,
// button 2 closes. It has no form id of its own: whoever opens it gives one.
#pragma once

#include <cstdint>

#include "qvf/qvf_form.h"

class CAppAvatarPreviewForm : public CQVFForm {
 public:
  static constexpr uint16_t kAvatarGadget = 2170;

  CAppAvatarPreviewForm();
  ~CAppAvatarPreviewForm() override;

  // The form's own open; the avatar gadget on the user form's own avatar (no user form: -50);
  // the title the avatar's name.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  // Activated (2): the title again; 1.
  [[nodiscard]] QVStatus onFormEvent(const CQVFFormEvent& event) override;
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;

 private:
  void showName();
};

// Creates an avatar preview form with no parent.
CQVFObject* AppCreateAvatarPreviewForm();
