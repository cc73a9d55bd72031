// CQVFGadgetScrollText: a long text wrapped into lines inside a filled, framed box, shown from
// a first line on. When the wrapped text is taller than the box, a scroll bar on the right
// (up arrow, track with thumb, down arrow) scrolls it by lines, or jumps and drags on the
// track; Up and Down scroll too. A text that fits takes the full width and shows no bar.
#pragma once

#include <cstdint>

#include "qvf/qvf_gadget.h"
#include "qvf/qvf_gadget_scroll.h"

class CQVFGadgetScrollText : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtSclTxt";

  CQVFGadgetScrollText();
  ~CQVFGadgetScrollText() override;

  // The base state only: the text comes from the form record.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint8_t flag) override;
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void layout() override;
  // The text becomes the string resource of that id (none when it is empty).
  void setValue(uint32_t stringId) override;
  void setText(const WCHAR* text) override;
  void replaceText(const WCHAR* token, const WCHAR* replacement) override;
  CQVFGadget* getGadget() override { return this; }

  void computeSize();

  uint16_t firstLine() const { return m_firstLine; }
  uint16_t visibleLines() const { return m_visibleLines; }
  uint16_t lineCount() const { return m_lineCount; }
  uint16_t wrapWidth() const { return m_wrapWidth; }
  bool scrollBarShown() const { return m_scrollBar != 0; }
  bool upHeld() const { return m_upHeld != 0; }
  bool downHeld() const { return m_downHeld != 0; }
  const QVFScrollBarGeometry& scrollBar() const { return m_bar; }

 private:
  void releaseArrows();

  uint16_t m_requestedWidth = 0, m_requestedHeight = 0;
  uint16_t m_wrapWidth = 0;
  uint16_t m_textHeight = 0;
  uint16_t m_font = 0xFFFF;
  uint16_t m_firstLine = 0;
  uint16_t m_visibleLines = 0;
  uint16_t m_lineCount = 0;
  uint16_t m_lineCapacity = 0;
  WCHAR* m_line = nullptr;  // owned: one line while drawing
  uint16_t m_frameColour = 0;
  uint8_t m_frameAlpha = 0;
  uint16_t m_backgroundColour = 0;
  uint8_t m_backgroundAlpha = 0;
  uint8_t m_scrollBar = 1;
  QVFScrollLook m_look{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0};
  uint8_t m_upHeld = 0, m_downHeld = 0;
  QVFScrollBarGeometry m_bar;
};

// The factory of the application's list ("gdtSclTxt").
CQVFObject* QVFCreateGadgetScrollText();
