// CQVFGadgetSliderbar: a horizontal slider for a value 0..100. A track image with a thumb
// image centred on the point of the track the value marks; Left and Right move it by a step,
// a pen on it puts the value under the pen, and every such change posts control event 2 with
// the value.
#pragma once

#include <cstdint>

#include "qvf/qvf_gadget.h"

class CQVFGadgetSliderbar : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtSdrbr";

  CQVFGadgetSliderbar();

  // The value (u32), then the base state. A value read back is clamped to 0..100
  // and taken only once the whole state has read.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  // The base focus fill only when there is no focused track.
  void drawFocus(const QVRect& screen, uint8_t alpha) override;
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  // Virtual Left and Right step the value (posting event 2 even at a bound); else 2.
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint8_t flag) override;
  // Up, down and move inside the rectangle (edges included) set the value under the pen and
  // post event 2; outside, 2. A track 0 pixels wide leaves the value, answers 1 and posts
  // nothing.
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void layout() override;
  // Taken as signed: clamped to 0..100, stored and marked dirty; posts nothing.
  void setValue(uint32_t value) override;
  void setText(const WCHAR*) override {}
  void replaceText(const WCHAR*, const WCHAR*) override {}
  CQVFGadget* getGadget() override { return this; }

  uint8_t step() const { return m_step; }

 private:
  void computeSize();
  void postChange();
  // Left edge of the track inside a rectangle (drawing and pen tests alike).
  int32_t trackX(const QVRect& r) const;

  uint16_t m_track = 0xFFFF;
  uint16_t m_focusedTrack = 0xFFFF;
  uint16_t m_thumb = 0xFFFF;
  uint8_t m_alpha = 255;
  uint8_t m_focusedAlpha = 255;
  uint8_t m_step = 25;
};

CQVFObject* QVFCreateGadgetSliderbar();
