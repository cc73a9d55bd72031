// CAppTitleForm ("frmtitle", form 1000): the title that stands over the user form whenever
// no game is on screen. For now it is full screen without gadgets and leads straight into a
// game: when it is the top form and no user action or error is pending, its tick starts the
// game with the user form's game mode and player setting.
#pragma once

#include <cstdint>

#include "qvf/qvf_form.h"

class CAppApplication;

class CAppTitleForm : public CQVFForm {
 public:
  CAppTitleForm();
  ~CAppTitleForm() override = default;

  // The application (missing: -50), then the form's own open.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus setActive(bool on) override;
  [[nodiscard]] QVStatus onTick() override;
  [[nodiscard]] QVStatus onMenu(const CQVFMenuEvent& event) override;
  [[nodiscard]] QVStatus onFormEvent(const CQVFFormEvent& event) override;
  [[nodiscard]] QVStatus onDrawBackground() override;

  CAppApplication* app() const { return m_app; }

 private:
  CAppApplication* m_app = nullptr;
};

// Starts the game: every form above the user form closes, the user form's new-game flag is
// set, and a new game form opens as 1010 (a new game, or with the resume flag the saved
// one). -50 without a UI or a user form; otherwise the game form's open status.
[[nodiscard]] QVStatus AppStartGame(CAppApplication* app);

// Creates a title form with no parent (the type registry's factory).
CQVFObject* AppCreateTitleForm();
