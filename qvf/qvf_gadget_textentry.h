// CQVFGadgetTextEntry: a one-line text field. A three-piece background in a normal and a
// focused look, the text in a bitmap font from its first visible character on, and a blinking
// caret. It holds at most a fixed number of characters and takes only those its filter allows
// (letters and space, digits, any glyph of its font; letters upper-cased unless told
// otherwise), scrolls to keep the caret in view, places the caret under a tap, and takes
// composition text from the input method. It posts no control events: forms read its text.
#pragma once

#include <cstdint>

#include "qvf/qvf_gadget.h"

class CQVFMetrics;

// Filter flags.
enum : uint8_t {
  QVFENTRY_LETTERS = 0x01,  // a-z, A-Z and space
  QVFENTRY_DIGITS = 0x02,   // 0-9
  QVFENTRY_GLYPHS = 0x04,   // any character the font has a glyph for
  QVFENTRY_KEEPCASE = 0x08  // letters are stored as typed (else a-z upper-cased)
};

class CQVFGadgetTextEntry : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtTxtEnt";

  CQVFGadgetTextEntry();

  // u16 length (units with the terminator; 0 without buffer) and the units, then the base
  // state. A text read back is set through setText (filtered, cut to the maximum) only once
  // the whole state has read; the caret goes to its end.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  void drawFocus(const QVRect& screen, uint8_t alpha) override;
  // -50 without the application's metrics.
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  // Virtual Left and Right move the caret (1); characters the filter takes and Backspace
  // (1); anything else 2. A character over the maximum is dropped and still answers 1.
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint8_t flag) override;
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  // Composition text: null empties the field; one unit replaces the character it put in for
  // the previous composition step (filtered as a typed key); longer texts replace the whole
  // text. Always 1.
  [[nodiscard]] QVStatus handleText(const WCHAR* text) override;
  void update() override;
  void layout() override;
  // The text becomes the resource string of that id.
  void setValue(uint32_t stringId) override;
  // A filtered copy of the first maximum-length units; the caret to the end.
  void setText(const WCHAR* text) override;
  // Unfiltered, cut to the maximum; the caret to the end.
  void replaceText(const WCHAR* token, const WCHAR* replacement) override;
  CQVFGadget* getGadget() override { return this; }

  uint16_t length() const { return m_length; }
  uint16_t maxLength() const { return m_maxLength; }
  int16_t caret() const { return m_caret; }
  uint16_t firstVisible() const { return m_firstVisible; }
  int16_t blink() const { return m_blink; }
  uint16_t textX() const { return m_textX; }
  int16_t textAreaWidth() const { return m_textAreaWidth; }

 private:
  void computeSize();
  void scrollToCaret();
  void editChar(WCHAR c);
  // The unit as the filter stores it, or 0 when the filter refuses it.
  WCHAR filtered(WCHAR c) const;

  uint8_t m_filter = 0;
  int16_t m_requestedWidth = 0;
  uint16_t m_normal[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  uint16_t m_focusedPieces[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t m_normalAlpha = 255;
  uint8_t m_focusedAlpha = 255;
  uint16_t m_font = 0xFFFF;
  uint16_t m_caretBlob = 0xFFFF;
  uint16_t m_textX = 0;
  int16_t m_textAreaWidth = 0;
  int16_t m_caret = 0;
  int16_t m_blink = 0;
  uint16_t m_firstVisible = 0;
  uint16_t m_length = 0;
  uint16_t m_maxLength = 0;
  CQVFMetrics* m_metrics = nullptr;
  // The last composition step put a character in before the caret, and nothing has edited or
  // moved since: the next step replaces it.
  bool m_composing = false;
};

CQVFObject* QVFCreateGadgetTextEntry();
