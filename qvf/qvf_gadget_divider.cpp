// CQVFGadgetDivider: the span of the enclosing handler and the drawing of the rule, its middle
// pieces clipped to the strip between the caps.
#include "qvf/qvf_gadget_divider.h"

#include <new>

#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_graphics.h"

namespace {
constexpr const char* kSource = ".\\qvf_gadget_divider";
}  // namespace

CQVFGadgetDivider::CQVFGadgetDivider() { setName(kTypeName); }
CQVFGadgetDivider::CQVFGadgetDivider(CQVFObject* parent) : CQVFGadget(parent) { setName(kTypeName); }

QVStatus CQVFGadgetDivider::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (desc) {
    takeCommon(*desc);
    m_left = desc->part.divider.left;
    m_middle = desc->part.divider.middle;
    m_right = desc->part.divider.right;
    m_alpha = desc->part.divider.alpha;
  }
  layout();
  return 0;
}

void CQVFGadgetDivider::layout() {
  markDirty();
  CQVFGadget::layout();
  // The handler's outer rectangle in the coordinates of its own content: both rectangles
  // are taken in the handler's parent coordinates, so this holds for nested groups too.
  int32_t x = 0, w = 0;
  if (const CQVFGadgetHandler* h = m_enclosing) {
    x = h->getRect().x - h->contentRect().x;
    w = h->getRect().w;
  }
  const int32_t height = m_graphics ? m_graphics->blobHeight(m_left) : 0;
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(w), int16_t(height)};
  markDirty();
}

void CQVFGadgetDivider::draw(const QVRect& screen, uint8_t alpha) {
  const int32_t a = int32_t(m_alpha) * int32_t(alpha) / 255;
  if (!m_graphics || a < 1 || !m_graphics->isDirty(screen)) return;
  const int32_t rightX = screen.x + screen.w - int32_t(m_graphics->blobWidth(m_right));
  m_graphics->drawBlob(m_left, screen.x, screen.y, 0, uint8_t(a));
  m_graphics->drawBlob(m_right, int16_t(rightX), screen.y, 0, uint8_t(a));
  const int32_t middleX = screen.x + int32_t(m_graphics->blobWidth(m_left));
  const QVRect strip{int16_t(middleX), screen.y, int16_t(rightX - middleX), screen.h};
  const int32_t mw = m_graphics->blobWidth(m_middle);
  if (mw <= 0 || strip.w <= 0 || !m_graphics->isDirty(strip)) return;
  m_graphics->flush();
  m_graphics->setClip(strip);
  for (int32_t x = middleX; x < rightX; x += mw)
    m_graphics->drawBlob(m_middle, int16_t(x), screen.y, 0, uint8_t(a));
  m_graphics->flush();
  m_graphics->resetClip();
}

QVStatus CQVFGadgetDivider::serialise(QVStream* stream) {
  const QVStatus r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  return 0;
}

CQVFObject* QVFCreateGadgetDivider() { return new (std::nothrow) CQVFGadgetDivider; }
