// CAppGameOverForm: opens over the game when a game ends (form 1295, type name "frmgo") and
// shows the result's text with the amounts won; its command 1007 leads back to the title.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "qvf/qvf_form.h"

class CQVFApplication;
class CAppUserForm;

class CAppGameOverForm : public CQVFForm {
 public:
  static constexpr uint16_t kFormId = 1295;
  static constexpr uint16_t kLabelId = 20;
  // A result text with its placeholders replaced: a text of at most 100 units grows by at most
  // two ten-digit amounts in place of "#t" and "#n" (16 units), and a terminator.
  static constexpr uint16_t kTextCapacity = 117;

  CAppGameOverForm();
  ~CAppGameOverForm() override;

  // The base open, then the application and the user form (either missing: -50); a title is
  // turned to upper case.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  // The label shows the result's text: 2341 with "#t" = this game's total, 2343 with "#n" = the
  // bonus round's amount and "#t" = the total (from the user form's record of this game); any
  // other id as the string itself.
  void setResultText(uint16_t textId);
  // 1007: every form above the user form closes and the title opens: 1. Else 2.
  [[nodiscard]] QVStatus onMenu(const CQVFMenuEvent& event) override;

 private:
  // Seat 0's total and the bonus round's amount of the game just ended, as the game form wrote
  // them into the user form's record of the last game.
  void lastGameAmounts(uint32_t* total, uint32_t* bonus) const;

  CQVFApplication* m_app = nullptr;
  CAppUserForm* m_userForm = nullptr;
};

// The factory of the type registry: a new game-over form.
CQVFObject* AppCreateGameOverForm();
