// CQVFGadgetKeyboard: an on-screen keyboard on a grid of equal cells. Each key has its top-left
// cell, a character and a shifted character, and a normal, focused and pressed image; a key
// whose image is larger than a cell covers several cells. The arrow keys move a key cursor;
// Enter or a tap types the key under it: its character (the shifted one when exactly one of
// shift and caps lock is on) goes to the top form as a character key. Key codes 16 and 20
// switch shift (one-shot) and caps lock, so a key whose character is 16 or 20 is the
// keyboard's own Shift or Caps Lock.
#pragma once

#include <cstdint>

#include "qvf/qvf_gadget.h"

class CQVFGadgetKeyboard : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtKybd";
  static constexpr uint16_t kShiftKey = 16;
  static constexpr uint16_t kCapsLockKey = 20;

  CQVFGadgetKeyboard();
  ~CQVFGadgetKeyboard() override;

  // The base state only.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  // Fills the cursor cell, only when the cursor key has no focused image.
  void drawFocus(const QVRect& screen, uint8_t alpha) override;
  // Copies the keys and builds the cell grid. A keyboard of no columns or rows, or with a cell
  // 0 pixels wide or high, is refused (-10); -9 without memory.
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  // Arrows move the cursor to the next other key in their direction (1; 2 when there is
  // none); Enter types the cursor key and answers 2; 16 and 20 toggle shift and caps lock (2).
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint8_t flag) override;
  // Down and move press the key under the pen, up types it; always 2, so the event goes on.
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void layout() override;
  void setValue(uint32_t) override {}
  void setText(const WCHAR*) override {}
  void replaceText(const WCHAR*, const WCHAR*) override {}
  CQVFGadget* getGadget() override { return this; }
  // Hardware keys while shift or caps lock is on: a-z upper-cased. The keyboard's own typed
  // characters come back unchanged (they already are what it means to type).
  uint16_t translateKey(uint16_t key, uint8_t flag) override;

  // Sends the character of the key covering the cell (if any) to the top form.
  void typeKey(uint8_t column, uint8_t row);
  bool shift() const { return m_shift != 0; }
  bool capsLock() const { return m_capsLock != 0; }
  bool pressed() const { return m_pressed != 0; }
  uint8_t cursorColumn() const { return m_cursorColumn; }
  uint8_t cursorRow() const { return m_cursorRow; }
  // The key covering the cell, or null (also outside the grid).
  const QVFKeyboardKey* keyAt(int32_t column, int32_t row) const;

 private:
  const QVFKeyboardKey* cursorKey() const { return keyAt(m_cursorColumn, m_cursorRow); }
  // Moves the cursor along a row (dc) or column (dr) to the first other key; false for none.
  bool step(int32_t dc, int32_t dr);
  WCHAR labelOf(const QVFKeyboardKey& key) const;

  uint8_t m_keyCount = 0;
  uint8_t m_columns = 0;
  uint8_t m_rows = 0;
  int16_t m_cellWidth = 0;
  int16_t m_cellHeight = 0;
  uint16_t m_font = 0xFFFF;
  uint8_t m_shift = 0;
  uint8_t m_capsLock = 0;
  uint8_t m_pressed = 0;
  uint8_t m_cursorColumn = 0;
  uint8_t m_cursorRow = 0;
  uint8_t m_typing = 0;                     // a typed key is on its way to the form
  const QVFKeyboardKey** m_grid = nullptr;  // owned: columns x rows, index column + columns x row
  QVFKeyboardKey* m_keys = nullptr;         // owned
};

CQVFObject* QVFCreateGadgetKeyboard();
