// CQVFGadgetCheckbox: a two-state control with a wrapped label right of its box, as a check
// box (a tap toggles it), a radio button (choosing it clears the rest of its radio group) or
// a slide switch (a strip that slides inside a frame, tapped or dragged). Every change posts
// control event 4 with the group and the new state.
#pragma once

#include <cstdint>
#include <memory>

#include "qvf/qvf_gadget.h"

class CQVFGadgetCheckbox : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtChkBox";
  static constexpr uint8_t kStyleSwitch = 1;
  // Ticks a slide takes from a full offset to rest.
  static constexpr int16_t kSlideTicks = 20;
  // A pen that moves further than this from where it went down makes a drag of a switch.
  static constexpr int32_t kTapSlop = 5;

  CQVFGadgetCheckbox();
  explicit CQVFGadgetCheckbox(CQVFObject* parent);

  // The value (0 or 1 when read back), the label, the base state.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  void drawFocus(const QVRect& screen, uint8_t alpha) override;
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  // Virtual Enter toggles.
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint8_t flag) override;
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  // One step of a switch's slide.
  void update() override;
  void layout() override;
  // The widget itself.
  CQVFGadget* getGadget() override { return this; }
  // Stores the value without event or animation (radio choices arrive here too).
  void setValue(uint32_t value) override;
  void setText(const WCHAR* text) override;
  void replaceText(const WCHAR* token, const WCHAR* replacement) override;
  // The label's font; the size is not recomputed.
  void setAttribute(uint32_t font) override;

  void computeSize();
  void toggle();

  bool isSwitch() const { return (m_style & kStyleSwitch) != 0; }
  bool pressed() const { return m_pressed != 0; }
  bool dragging() const { return m_dragging != 0; }
  int16_t slideOffset() const { return m_slideOffset; }
  int16_t slideRemaining() const { return m_slideRemaining; }
  int16_t slideDistance() const { return m_slideDistance; }
  QVRect boxRect() const;  // relative, the size of the normal off image
  QVRect labelRect() const;

 private:
  int32_t travel() const;  // off image width - on image width
  // The strip returns from its dragged offset to its rest position.
  void slideBack();

  uint8_t m_pressed = 0;
  uint8_t m_dragging = 0;
  int16_t m_slideDistance = 0;
  int16_t m_slideRemaining = 0;
  int16_t m_slideOffset = 0;
  uint16_t m_penX = 0xFFFF, m_penY = 0xFFFF;
  uint16_t m_requestedWidth = 0xFFFF;
  uint16_t m_requestedHeight = 0xFFFF;
  uint16_t m_normal[2] = {0xFFFF, 0xFFFF};  // off, on (switch: frame, strip)
  uint16_t m_focusedImages[2] = {0xFFFF, 0xFFFF};
  uint8_t m_normalAlpha = 255;
  uint8_t m_focusedAlpha = 255;
  uint16_t m_font = 0xFFFF;
  int16_t m_gap = 0;
  int16_t m_labelX = 0, m_labelY = 0;
  uint16_t m_labelW = 0, m_labelH = 0;
  int16_t m_boxX = 0, m_boxY = 0;
  uint8_t m_style = 0;
  uint16_t m_lineCapacity = 0;
  std::unique_ptr<WCHAR[]> m_line;
};

CQVFObject* QVFCreateGadgetCheckbox();
