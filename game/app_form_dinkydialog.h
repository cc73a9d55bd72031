// CAppDinkyForm: the small message box the game form opens over the game (form 1339) for every
// announcement and every yes/no question of a round. It shows one text in its label gadget 20,
// offers the commands of the menu the game form gives it, and hands the answer back to the game
// form (form 1010), chosen by the text it shows.
//
// The box has no type name: the saved form stack skips it, and the game form carries an open box
// in its own saved block instead (text id, menu id and text) and opens it again after a restore.
// A box restored by name would lose its text id, and with it the meaning of its answers.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_form.h"

class CQVFApplication;
class CAppGameForm;

class CAppDinkyForm : public CQVFForm {
 public:
  static constexpr uint16_t kFormId = 1339;
  // The box stands over its own soft keys on purpose: its top is the table's (entry 88) whatever
  // its height, so a text of two lines or more runs behind the keys and the frame below the
  // screen's bottom edge where the table puts the top low (as in 240x320).
  static constexpr bool kStandsOverSoftKeys = true;
  static constexpr uint16_t kLabelId = 20;

  CAppDinkyForm();
  ~CAppDinkyForm() override;

  // The label shows string textId (relaid out, an automatic-height box fits it) and the id is
  // remembered: the answers depend on it.
  void setTextId(uint16_t textId);
  // The label shows the text; the remembered id stays as it was (0 for a box set only this way).
  void setText(const WCHAR* text);
  // The menu the box offers from its next tick on.
  void setMenuBar(uint16_t menuId);
  uint16_t textId() const { return m_textId; }
  // The label's text, or null.
  const WCHAR* text() const;

  // The base open, then the application (none: -50); the box's top moves to layout entry 88.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint16_t parameter, uint8_t flag) override;
  // Enter on the bonus spin prompt (2376) starts the spin: 1. Else 2.
  [[nodiscard]] QVStatus onKey(const CQVFKeyEvent& event) override;
  [[nodiscard]] QVStatus onMenu(const CQVFMenuEvent& event) override;

 private:
  CAppGameForm* gameForm() const;
  // The box's top at layout entry 88.
  void placeTop();

  CQVFApplication* m_app = nullptr;
  uint16_t m_textId = 0;
};
