// CQVFGadgetSliderbar: sizing from the track and thumb, drawing, key steps and pen
// positioning, and the value's serialisation.
#include "qvf/qvf_gadget_sliderbar.h"

#include <algorithm>
#include <new>

#include "qvf/qvf_graphics.h"
#include "qvf/qvf_stream.h"

namespace {
// Maps a value from 0 to 100 onto a track image and back. The box is wider than the track by one
// thumb, and both drawing and pen input measure from the left edge of the track centred in it.
// Keys and pen store the value through setValue, which clamps it, and then post what was stored;
// restoring from a stream sets it without posting.
constexpr const char* kSource = ".\\qvf_gadget_sliderbar";

// The two alphas add up less 255: 200 and 155 give 100, 100 and 100 give 0, and 255 leaves the
// other unchanged.
uint8_t EffectiveAlpha(int32_t look, int32_t drawing) {
  return uint8_t(std::clamp(look + drawing - 255, 0, 255));
}
}  // namespace

CQVFObject* QVFCreateGadgetSliderbar() { return new (std::nothrow) CQVFGadgetSliderbar; }

CQVFGadgetSliderbar::CQVFGadgetSliderbar() {
  setName(kTypeName);
  m_focusable = 1;
}

QVStatus CQVFGadgetSliderbar::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (desc) {
    takeCommon(*desc);
    const QVFSliderDesc& s = desc->part.slider;
    m_track = s.track;
    m_focusedTrack = s.focusedTrack;
    m_thumb = s.thumb;
    m_alpha = s.alpha;
    m_focusedAlpha = s.focusedAlpha;
    m_step = s.step;
  }
  layout();
  return 0;
}

void CQVFGadgetSliderbar::layout() {
  CQVFGadget::layout();
  computeSize();
}

void CQVFGadgetSliderbar::computeSize() {
  const CQVFGraphics* g = m_graphics;
  const int32_t trackW = g ? g->blobWidth(m_track) : 0, trackH = g ? g->blobHeight(m_track) : 0;
  const int32_t thumbW = g ? g->blobWidth(m_thumb) : 0, thumbH = g ? g->blobHeight(m_thumb) : 0;
  // Half a thumb fits beyond each end of the track. A track of 100, a thumb of 20 and padding 2
  // make 124: the track starts at 12, and the thumb covers 2 to 22 at value 0 and 102 to 122 at
  // value 100.
  const int32_t w = trackW + thumbW + 2 * m_padding;
  const int32_t h = std::max(trackH, thumbH) + 2 * m_padding;
  int32_t x = m_xAnchor.position;
  if (m_alignment == 1) x -= w / 2;
  if (m_alignment == 2) x -= w;
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(w), int16_t(h)};
}

int32_t CQVFGadgetSliderbar::trackX(const QVRect& r) const {
  const int32_t trackW = m_graphics ? m_graphics->blobWidth(m_track) : 0;
  return r.x + (r.w - trackW) / 2;
}

void CQVFGadgetSliderbar::draw(const QVRect& screen, uint8_t alpha) {
  CQVFGraphics* g = m_graphics;
  if (!g || !g->isDirty(screen)) return;
  const bool focusedLook = m_focused && m_focusedTrack != 0xFFFF;
  const uint16_t track = focusedLook ? m_focusedTrack : m_track;
  const uint8_t a = EffectiveAlpha(focusedLook ? m_focusedAlpha : m_alpha, alpha);
  const int32_t trackW = g->blobWidth(track), trackH = g->blobHeight(track);
  const int32_t tx = screen.x + (screen.w - trackW) / 2;
  g->drawBlob(track, int16_t(tx), int16_t(screen.y + (screen.h - trackH) / 2), 0, a);
  const int32_t thumbW = g->blobWidth(m_thumb), thumbH = g->blobHeight(m_thumb);
  // Multiplied before dividing to keep the precision: value 25 on a track of 150 gives 37, and a
  // thumb 20 wide then starts at tx + 27.
  const int32_t thumbX = tx + int32_t(m_value) * trackW / 100 - thumbW / 2;
  g->drawBlob(m_thumb, int16_t(thumbX), int16_t(screen.y + (screen.h - thumbH) / 2), 0, a);
}

void CQVFGadgetSliderbar::drawFocus(const QVRect& screen, uint8_t alpha) {
  // With a focused track, draw shows the focus by swapping the track image, so no fill is added.
  if (m_focusedTrack == 0xFFFF) CQVFGadget::drawFocus(screen, alpha);
}

void CQVFGadgetSliderbar::setValue(uint32_t value) {
  // The signed view catches a step below zero: 10 - 25 arrives as a huge unsigned number, is read
  // as -15 and becomes 0.
  m_value = uint32_t(std::clamp(int32_t(value), 0, 100));
  markDirty();
}

void CQVFGadgetSliderbar::postChange() {
  CQVFControlEvent e;
  e.id = m_id;
  e.code = QVFCONTROL_SLIDER;
  e.sliderValue = uint8_t(m_value);
  (void)postEvent(&e);
}

QVStatus CQVFGadgetSliderbar::handleKey(uint16_t key, uint8_t flag) {
  if (!flag || (key != QVFKEY_LEFT && key != QVFKEY_RIGHT)) return QVSTATUS_NOTHANDLED;
  const int32_t delta = key == QVFKEY_LEFT ? -int32_t(m_step) : int32_t(m_step);
  setValue(uint32_t(int32_t(m_value) + delta));
  postChange();
  return QVSTATUS_HANDLED;
}

QVStatus CQVFGadgetSliderbar::handlePen(uint32_t type, int16_t x, int16_t y) {
  if (type != QVFPEN_UP && type != QVFPEN_DOWN && type != QVFPEN_MOVE) return QVSTATUS_NOTHANDLED;
  if (x < m_rect.x || x > m_rect.x + m_rect.w || y < m_rect.y || y > m_rect.y + m_rect.h)
    return QVSTATUS_NOTHANDLED;
  const int32_t trackW = m_graphics ? m_graphics->blobWidth(m_track) : 0;
  if (trackW <= 0) return QVSTATUS_HANDLED;  // no track to measure along: the value stays
  // The box reaches past the track, so the result can leave the range and setValue clamps it. On a
  // track of 200, 50 pixels in gives 25 and 10 pixels before its start gives -5, stored as 0.
  setValue(uint32_t((int32_t(x) - trackX(m_rect)) * 100 / trackW));
  postChange();
  return QVSTATUS_HANDLED;
}

QVStatus CQVFGadgetSliderbar::serialise(QVStream* stream) {
  // A local copy keeps m_value intact if a read fails. The limit of 100 is applied unsigned before
  // setValue: 0xFFFFFFFF becomes 100, where setValue alone would read -1 and store 0.
  uint32_t value = m_value;
  QVStatus r = QVStreamSerialiseU32(stream, &value, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  // Taken only once the whole state has read.
  if (QVStreamDirection(stream) == 1) setValue(value > 100 ? 100 : value);
  return 0;
}
