// CAppGadgetKeyboardButton: one key of the on-screen letter keyboard (CAppGameKeyboard), which
// makes 27 of them (A to Z and the delete key, letter 91), places them relative to its panel,
// routes the stylus and keys to them and sets their disabled, highlighted and pressed looks.
// It is an object of the keyboard, not a gadget of a form.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "qvf/qvf_object.h"

class CAppGameKeyboard;
class CQVFApplication;
class CQVFGraphics;

class CAppGadgetKeyboardButton : public CQVFObject {
 public:
  static constexpr uint16_t kDeleteLetter = 91;
  // Key, pressed and highlighted pictures of a letter key and of the delete key.
  static constexpr uint16_t kKeyImage = 475, kKeyPressedImage = 476, kKeyHighlightImage = 477;
  static constexpr uint16_t kDeleteImage = 481, kDeletePressedImage = 482, kDeleteHighlightImage = 483;
  // A letter's glyph is letter + 3097 (3162 'A' to 3187 'Z').
  static constexpr uint16_t kGlyphOffset = 3097;
  static constexpr uint8_t kDisabledAlpha = 120;

  // The parent is the keyboard object (may be null); the application and its graphics
  // service are found through it.
  explicit CAppGadgetKeyboardButton(CQVFObject* parent = nullptr);

  // u8 disabled, u16 x, u16 y, u16 letter, u8 highlighted, u8 pressed (minimum version 1). A
  // read takes the values only once all of them have read; a failure is reported and answered.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;

  // Enabled and not highlighted, at (x, y) relative to the panel, with its letter.
  void setup(uint16_t letter, int16_t x, int16_t y);
  // The keyboard that owns the key and the panel origin its position is relative to (the
  // keyboard calls it after setup, and again after a read).
  void setKeyboard(CAppGameKeyboard* keyboard, int16_t panelX, int16_t panelY);

  // The key's screen rectangle: panel origin + position, the size of its picture (475, or
  // 481 for the delete key).
  QVRect rect() const;
  // Edges excluded: left < px < left + width, top < py < top + height.
  bool hitTest(int16_t px, int16_t py) const;
  // Its picture (pressed, else highlighted, else plain; alpha 120 while disabled) and, for a
  // letter, the glyph centred on it; only when its rectangle is dirty.
  void draw();
  void markDirty() const;
  bool isDirty() const;

  // Set directly by the keyboard.
  void setDisabled(bool on) { m_disabled = on ? 1 : 0; }
  void setHighlighted(bool on) { m_highlighted = on ? 1 : 0; }
  void setPressed(bool on) { m_pressed = on ? 1 : 0; }
  bool disabled() const { return m_disabled != 0; }
  bool highlighted() const { return m_highlighted != 0; }
  bool pressed() const { return m_pressed != 0; }
  uint16_t letter() const { return m_letter; }
  int16_t x() const { return m_x; }
  int16_t y() const { return m_y; }
  CAppGameKeyboard* keyboard() const { return m_keyboard; }

 private:
  CQVFGraphics* gfx() const;

  CQVFApplication* m_application = nullptr;
  CQVFGraphics* m_graphics = nullptr;
  CAppGameKeyboard* m_keyboard = nullptr;  // borrowed: the owner
  uint8_t m_disabled = 0;
  int16_t m_x = 0, m_y = 0;
  uint16_t m_letter = ' ';
  uint8_t m_highlighted = 0;
  uint8_t m_pressed = 0;
  int16_t m_panelX = 0, m_panelY = 0;
};
