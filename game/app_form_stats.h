// CAppFormStats (form 1257): the user's statistics as a two-column table (gadget 1259), labels
// from the string resources on the left, figures on the right. Three contents: the overall
// statistics (0, and any other number), the game just finished (1) and the toss-ups-only game
// just finished (2). Showing a last-game figure sets it to 0 in the user form, so the same
// game is never counted twice; the overall statistics are only read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/qv_wintypes.h"
#include "qvf/qvf_form.h"

class CAppUserForm;

class CAppFormStats : public CQVFForm {
 public:
  static constexpr uint16_t kFormId = 1257;
  static constexpr uint16_t kTableId = 1259;
  static constexpr uint16_t kTitleString = 2365;  // the title of both last-game contents
  static constexpr uint16_t kMenuLastGame = 7;    // play again (1008) and back (1010)
  static constexpr uint16_t kMenuDailyGame = 15;  // after a game of the day: back only
  static constexpr size_t kMoneyUnits = 50;       // a money text and its terminator

  CAppFormStats();
  ~CAppFormStats() override = default;

  // The form's own open, then moved up or down so that its bottom stands layout entry 181
  // above entry 239.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint16_t parameter, uint8_t flag) override;
  // Button 1 closes the form; others 2.
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  [[nodiscard]] QVStatus onFormEvent(const CQVFFormEvent& event) override;
  // Chosen 1002, 1003 and 1010 close the form; 1008 clears the resume flag and starts a new
  // game with the user's settings; others 2.
  [[nodiscard]] QVStatus onMenu(const CQVFMenuEvent& event) override;

  // Fills the table with a content's rows (see the class comment); the title in upper case.
  // -50 without the user form or the table.
  [[nodiscard]] QVStatus fillTable(uint32_t content);

  // Inserts thousands separators into a decimal text in place: "1234567" -> "1,234,567". A
  // text that would pass capacity - 1 units is left as it is.
  static void formatMoney(WCHAR* text, size_t capacity);

 private:
  CAppUserForm* userForm() const;
  void upperCaseTitle();
};

// Creates a statistics form with no parent.
CQVFObject* AppCreateStatsForm();
