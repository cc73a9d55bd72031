// CQVFGadgetDivider: a horizontal rule across the whole width of its enclosing gadget handler,
// a left piece, a middle piece repeated across and a right piece. It takes no focus and no
// input, and keeps no state of its own.
#pragma once

#include <cstdint>

#include "qvf/qvf_gadget.h"

class CQVFGadgetDivider : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtDvdr";

  CQVFGadgetDivider();
  explicit CQVFGadgetDivider(CQVFObject* parent);

  // The base state only.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  // Spans the enclosing handler; the own alignment has no effect.
  void layout() override;
  // The widget itself.
  CQVFGadget* getGadget() override { return this; }
  void setValue(uint32_t) override {}
  void setText(const WCHAR*) override {}
  void replaceText(const WCHAR*, const WCHAR*) override {}

 private:
  uint16_t m_left = 0xFFFF, m_middle = 0xFFFF, m_right = 0xFFFF;
  uint8_t m_alpha = 255;
};

CQVFObject* QVFCreateGadgetDivider();
