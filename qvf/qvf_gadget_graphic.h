// CQVFGadgetGraphic: one blob centred in its box; its value is the blob id, so a form changes
// the picture through setValue. It takes no focus and no input.
#pragma once

#include <cstdint>

#include "qvf/qvf_gadget.h"

class CQVFGadgetGraphic : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtGrphc";

  CQVFGadgetGraphic();
  explicit CQVFGadgetGraphic(CQVFObject* parent);

  // The blob id, then the base state.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  void layout() override;
  // The widget itself.
  CQVFGadget* getGadget() override { return this; }
  // The blob id (0xFFFF: none; the box keeps its last size).
  void setValue(uint32_t blob) override;
  void setText(const WCHAR*) override {}
  void replaceText(const WCHAR*, const WCHAR*) override {}

 private:
  uint16_t m_requestedWidth = 0xFFFF;   // 0xFFFF: the blob's
  uint16_t m_requestedHeight = 0xFFFF;  // 0xFFFF: the blob's
  uint8_t m_alpha = 255;
};

CQVFObject* QVFCreateGadgetGraphic();
