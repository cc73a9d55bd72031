// CQVFGadgetLabel: a text in a bitmap font wrapped at spaces into the lines its box needs,
// each line aligned left, centred or right, the block centred vertically in the box.
#pragma once

#include <cstdint>
#include <memory>

#include "qvf/qvf_gadget.h"

class CQVFGadgetLabel : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtLbl";

  CQVFGadgetLabel();
  explicit CQVFGadgetLabel(CQVFObject* parent);

  // The text (set again, so the size is recomputed), then the base state.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  void layout() override;
  // The widget itself.
  CQVFGadget* getGadget() override { return this; }
  // The text becomes the string resource of that id (none for an empty or missing one).
  void setValue(uint32_t stringId) override;
  void setText(const WCHAR* text) override;
  void replaceText(const WCHAR* token, const WCHAR* replacement) override;
  void setAttribute(uint32_t font) override;

  // The box from the requested size, the container and the wrapped text, and its position.
  void computeSize();

  uint16_t textHeight() const { return m_textHeight; }
  uint16_t font() const { return m_font; }

 protected:
  // Copies the fields of the description a label takes: id, anchors and own alignment.
  void takePlacement(const CQVFGadgetDesc& desc);

  uint16_t m_requestedWidth = 0;   // 0xFFFF: from the container
  uint16_t m_requestedHeight = 0;  // 0xFFFF: fit the text
  uint16_t m_textHeight = 0;
  uint16_t m_font = 0xFFFF;
  uint16_t m_lineCapacity = 0;
  std::unique_ptr<WCHAR[]> m_line;  // one line while drawing
};

CQVFObject* QVFCreateGadgetLabel();
