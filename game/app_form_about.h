// CAppAboutForm (form 1100): the version box. Its label 1105 holds "#v", which becomes the
// version (string 1000, then string 1001); button 1106 shows the build details first; button
// 1 and command 1002 close it. The background picture (plane 0) is loaded while it is open.
#pragma once

#include <cstdint>

#include "qvf/qvf_form.h"

class CQVFApplication;

class CAppAboutForm : public CQVFForm {
 public:
  static constexpr uint16_t kFormId = 1100;
  static constexpr uint16_t kVersionLabel = 1105, kBuildButton = 1106;
  static constexpr uint16_t kVersionString = 1000, kVersionSuffixString = 1001;

  CAppAboutForm();
  ~CAppAboutForm() override = default;

  // The application (none: -50), the form's own open, then moved so that its bottom stands
  // layout entry 181 above entry 239.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint16_t parameter, uint8_t flag) override;
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  // Opened: the version into label 1105 and plane 0 loaded; closing: plane 0 released. 1.
  [[nodiscard]] QVStatus onFormEvent(const CQVFFormEvent& event) override;
  [[nodiscard]] QVStatus onMenu(const CQVFMenuEvent& event) override;

 private:
  CQVFApplication* m_app = nullptr;
};

// Creates an about form with no parent.
CQVFObject* AppCreateAboutForm();
