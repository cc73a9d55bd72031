// CQVFGadgetGraphic: the box from the requested size or the blob's, the centred blob, and the
// blob id as its saved state.
#include "qvf/qvf_gadget_graphic.h"

#include <new>

#include "qvf/qvf_gadget_button.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_stream.h"

namespace {
// Shows one blob in a rectangle whose size comes from the description or from the blob itself. The
// inherited value holds the blob id, so changing the value changes the picture and, where no size
// was requested, the rectangle. initialise and setValue both go through layout, and draw centres
// the blob in the rectangle it is given.
constexpr const char* kSource = ".\\qvf_gadget_graphic";
constexpr uint16_t kNone = 0xFFFF;
}  // namespace

CQVFGadgetGraphic::CQVFGadgetGraphic() {
  setName(kTypeName);
  // 0 could be taken for a blob id, so the empty state has to be set explicitly.
  m_value = kNone;
}
CQVFGadgetGraphic::CQVFGadgetGraphic(CQVFObject* parent) : CQVFGadget(parent) {
  setName(kTypeName);
  m_value = kNone;
}

QVStatus CQVFGadgetGraphic::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (desc) {
    takeCommon(*desc);
    m_value = desc->part.graphic.blob;
    m_alpha = desc->part.graphic.alpha;
    m_requestedWidth = desc->part.graphic.width;
    m_requestedHeight = desc->part.graphic.height;
  }
  layout();
  return 0;
}

void CQVFGadgetGraphic::layout() {
  CQVFGadget::layout();
  // Without a blob the last size is kept, and only the position follows the anchors.
  int32_t w = m_rect.w, h = m_rect.h;
  if (m_value != kNone && m_graphics) {
    const uint16_t blob = uint16_t(m_value);
    w = m_requestedWidth != kNone ? m_requestedWidth : m_graphics->blobWidth(blob);
    h = m_requestedHeight != kNone ? m_requestedHeight : m_graphics->blobHeight(blob);
  }
  int32_t x = m_xAnchor.position;
  if (m_alignment == 1) x -= w / 2;
  if (m_alignment == 2) x -= w;
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(w), int16_t(h)};
}

void CQVFGadgetGraphic::draw(const QVRect& screen, uint8_t alpha) {
  if (!m_graphics || m_value == kNone || !m_graphics->isDirty(screen)) return;
  const uint8_t a = QVFWidgetAlpha(m_alpha, alpha);
  if (a == 0) return;
  const uint16_t blob = uint16_t(m_value);
  // A blob larger than the box sticks out equally on both sides: box 40 and blob 60 start at -10.
  const int32_t x = screen.x + (screen.w - int32_t(m_graphics->blobWidth(blob))) / 2;
  const int32_t y = screen.y + (screen.h - int32_t(m_graphics->blobHeight(blob))) / 2;
  m_graphics->drawBlob(blob, int16_t(x), int16_t(y), 0, a);
}

void CQVFGadgetGraphic::setValue(uint32_t blob) {
  // Dirty before and after layout, to cover both the old and the new rectangle.
  markDirty();
  m_value = blob;
  layout();
  markDirty();
}

QVStatus CQVFGadgetGraphic::serialise(QVStream* stream) {
  // The box is not resized here. The gadget handler calls layout after reading a child.
  QVStatus r = QVStreamSerialiseU32(stream, &m_value, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  return 0;
}

CQVFObject* QVFCreateGadgetGraphic() { return new (std::nothrow) CQVFGadgetGraphic; }
