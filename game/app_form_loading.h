// CAppLoadingForm: the progress bar that stands over the screen while the game form loads its
// pictures (form 1341, full screen). The loading blocks the frame loop, so the game form steps
// this form itself: each tick counts one step and draws a whole frame at once. The form has no
// type name and is never saved; once the loading is done the game form marks it closing and the
// form handler removes it at its next tick.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "qvf/qvf_form.h"

class CQVFApplication;

class CAppLoadingForm : public CQVFForm {
 public:
  static constexpr uint16_t kFormId = 1341;

  CAppLoadingForm();
  ~CAppLoadingForm() override;

  // The base open, then the application (none: -50).
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  // One step done (at most the total); the form is invalidated and the frame drawn at once.
  [[nodiscard]] QVStatus tick() override;
  [[nodiscard]] QVStatus onDrawBackground() override;
  [[nodiscard]] QVStatus onDrawOverlay() override;

  // The game form adds the steps it is about to take before it starts loading.
  void addToTotal(uint16_t steps) { m_total = uint16_t(m_total + steps); }
  uint16_t total() const { return m_total; }
  uint16_t stepsDone() const { return m_stepsDone; }
  // Percent of the bar shown: steps done x 100 / total, 100 for a total of 0.
  uint16_t percent() const;

 private:
  CQVFApplication* m_app = nullptr;
  uint16_t m_total = 0;
  uint16_t m_stepsDone = 0;
};
