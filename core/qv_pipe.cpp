// The graphics pipe. Records are written in place with memcpy at fixed offsets (no alignment
// assumed) and read back the same way when the pipe runs.
#include "core/qv_pipe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/qv_blit.h"
#include "core/qv_blob.h"
#include "core/qv_rotate.h"

namespace {

// Field writer and reader over one record.
struct Put {
  uint8_t* p;
  // The argument's type sets how many bytes are written, so callers cast wherever an expression
  // would otherwise widen to int. There is no bounds check; the record size passed to _Begin must
  // cover all the fields.
  template <class T>
  Put& operator()(T v) {
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
    return *this;
  }
};
struct Get {
  const uint8_t* p;
  // Fields must be taken in the order and with the types they were put, because a record carries
  // no field layout.
  template <class T>
  T take() {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
  }
};

// The rectangle x, y, w, h cut to the drawing plane, as fill corners.
bool ClipToDrawPlane(int x, int y, int w, int h, int16_t c[4]) {
  // Without a drawing plane nothing can be filled. The right and bottom corners are exclusive: x =
  // -5 with w = 20 becomes 0 to 15. A rectangle wholly outside, or of zero or negative size, ends
  // with x0 >= x1 or y0 >= y1 and answers false.
  if (!g_drawPlane) return false;
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min<int>(g_drawPlane->width, x + w), y1 = std::min<int>(g_drawPlane->height, y + h);
  c[0] = int16_t(x0), c[1] = int16_t(y0), c[2] = int16_t(x1), c[3] = int16_t(y1);
  return x0 < x1 && y0 < y1;
}

uint32_t Widen565(uint16_t c) {
  // Repeating the top bits in the low ones stretches each channel to the full 0..255: red 31
  // becomes 255, and red 16 becomes 128 + 4 = 132. A shift alone would stop at 248.
  uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

void RunRecord(uint16_t type, const uint8_t* body) {
  Get g{body};
  switch (type) {
    case QVPIPE_BLOB: {
      auto ref = g.take<uintptr_t>();
      auto flags = g.take<uint16_t>();
      auto x = g.take<int16_t>(), y = g.take<int16_t>();
      auto alpha = g.take<uint16_t>();
      // Bit 0 of the flags tells what the reference slot holds: a blob pointer when set, a 16-bit
      // blob number when clear. addBlobPtr and addBlob force the bit accordingly, whatever the
      // caller passed.
      if (flags & 1)
        (void)_DrawBlob(reinterpret_cast<const QVBlob*>(ref), x, y, flags, alpha);
      else
        (void)QVDrawBlob(uint16_t(ref), x, y, flags, alpha);
      break;
    }
    case QVPIPE_FILL: {
      auto colour = g.take<uint32_t>();
      auto x = g.take<int16_t>(), y = g.take<int16_t>(), w = g.take<int16_t>(), h = g.take<int16_t>();
      auto flags = g.take<uint16_t>(), alpha = g.take<uint16_t>();
      int16_t c[4];
      // Clipping happens when the pipe runs, so it follows the drawing plane set at that moment,
      // not the one at queueing.
      if (!ClipToDrawPlane(x, y, w, h, c)) break;
      if (g_screenDepth == 32)
        QVLLFill32BPP(c[0], c[1], c[2], c[3], Widen565(uint16_t(colour)), flags, alpha);
      else
        QVLLFill16BPP(c[0], c[1], c[2], c[3], uint16_t(colour), flags, alpha);
      break;
    }
    case QVPIPE_ROTATED: {
      auto* plane = reinterpret_cast<const QVPlane*>(g.take<uintptr_t>());
      auto x = g.take<int16_t>(), y = g.take<int16_t>();
      auto flags = g.take<uint16_t>(), alpha = g.take<uint16_t>();
      auto sine = g.take<int16_t>(), cosine = g.take<int16_t>();
      auto angle = g.take<uint16_t>();
      // No turn, full opacity and no flags allow a plain copy. Alpha counts as full from 255 up.
      // The record holds the plane's centre and QVSpriteDraw takes a corner, so half the size is
      // subtracted: a plane 32 wide at x = 100 starts at 84.
      if (sine == 0 && cosine == 256 && (alpha >= 255 || int16_t(alpha) < 0) && flags == 0)
        (void)QVSpriteDraw(plane, 0, 0, int16_t(x - plane->width / 2), int16_t(y - plane->height / 2),
                           plane->width, plane->height);
      else
        (void)QVDrawPlaneRotated(plane, x, y, angle, sine, cosine, alpha, flags);
      break;
    }
    case QVPIPE_PLANE: {
      auto* plane = reinterpret_cast<const QVPlane*>(g.take<uintptr_t>());
      auto sx = g.take<int16_t>(), sy = g.take<int16_t>(), dx = g.take<int16_t>(), dy = g.take<int16_t>();
      auto w = g.take<int16_t>(), h = g.take<int16_t>();
      (void)QVSpriteDraw(plane, sx, sy, dx, dy, w, h);
      break;
    }
    case QVPIPE_GRADIENT: {
      auto top = g.take<uint32_t>(), bottom = g.take<uint32_t>();
      auto x = g.take<int16_t>(), y = g.take<int16_t>(), w = g.take<int16_t>(), h = g.take<int16_t>();
      auto flags = g.take<uint16_t>(), alpha = g.take<uint16_t>();
      int16_t c[4];
      if (ClipToDrawPlane(x, y, w, h, c))
        QVLLGradientFill16BPP(c[0], c[1], c[2], c[3], uint16_t(top), uint16_t(bottom), flags, alpha);
      break;
    }
    default: break;
  }
}

}  // namespace

// A size of 0 still allocates one byte, so a null buffer means failure, and the capacity then
// stays 0. The capacity reads m_start and m_left reads m_capacity, so the class has to declare the
// members in this order.
QVGraphicsPipe::QVGraphicsPipe(uint32_t size)
    : m_start(static_cast<uint8_t*>(std::malloc(size ? size : 1))),
      m_write(m_start),
      m_capacity(m_start ? size : 0),
      m_left(m_capacity),
      m_autoRun(1) {}

QVGraphicsPipe::~QVGraphicsPipe() { std::free(m_start); }

void QVGraphicsPipe::reset() {
  m_write = m_start;
  m_left = m_capacity;
}

// With auto-run on, a full pipe is drawn and emptied to make room: with 100 bytes of capacity and
// 80 used, a 32-byte record runs the queue, lands at the start and leaves 68. A record larger than
// the whole capacity still fails, after the queue has been drawn.
uint8_t* QVGraphicsPipe::reserve(uint32_t n) {
  if (m_left < n) {
    if (!m_autoRun) return nullptr;
    execute();
    if (m_left < n) return nullptr;
  }
  uint8_t* p = m_write;
  m_write += n;
  m_left -= n;
  return p;
}

// Draws the records in the order they were queued, then empties the pipe. Planes and blobs are
// queued as bare pointers, so they must stay alive until this has run.
void QVGraphicsPipe::execute() {
  const uint8_t* p = m_start;
  while (p + sizeof(QVPipeOperation) <= m_write) {
    QVPipeOperation op;
    // The header is copied out because a record may start at an unaligned address.
    std::memcpy(&op, p, sizeof op);
    // A record that claims to run past the queued bytes ends the run.
    if (op.size < sizeof op || op.size > size_t(m_write - p)) break;
    RunRecord(op.type, p + sizeof op);
    p += op.size;
  }
  reset();
}

static uint8_t* _Begin(QVGraphicsPipe* pipe, uint16_t type, uint32_t size) {
  uint8_t* p = pipe->reserve(size);
  if (!p) return nullptr;
  // Zeroing first gives a defined value to bytes the caller's fields do not cover. The stored size
  // includes the header, which lets execute() step from record to record.
  std::memset(p, 0, size);
  QVPipeOperation op = {type, 0, size};
  std::memcpy(p, &op, sizeof op);
  return p + sizeof op;
}

QVStatus QVGraphicsPipe::addBlob(uint16_t blobRef, int16_t x, int16_t y, uint16_t flags, uint16_t alpha) {
  // Zero alpha would draw nothing, so no space is used and the call counts as a success.
  if (alpha == 0) return QVSTATUS_OK;
  uint8_t* p = _Begin(this, QVPIPE_BLOB, QVPIPE_BLOB_SIZE);
  if (!p) return QVSTATUS_NOROOM;
  // The number is widened to pointer size because both kinds of blob record share one layout.
  Put{p}(uintptr_t(blobRef))(uint16_t(flags & ~1u))(x)(y)(alpha);
  return QVSTATUS_OK;
}

QVStatus QVGraphicsPipe::addBlobPtr(const QVBlob* blob, int16_t x, int16_t y, uint16_t flags,
                                    uint16_t alpha) {
  if (alpha == 0) return QVSTATUS_OK;
  uint8_t* p = _Begin(this, QVPIPE_BLOB, QVPIPE_BLOB_SIZE);
  if (!p) return QVSTATUS_NOROOM;
  Put{p}(reinterpret_cast<uintptr_t>(blob))(uint16_t(flags | 1))(x)(y)(alpha);
  return QVSTATUS_OK;
}

QVStatus QVGraphicsPipe::addFillRectangle(uint16_t colour, int16_t x, int16_t y, int16_t width,
                                          int16_t height, uint16_t flags, uint16_t alpha) {
  if (alpha == 0) return QVSTATUS_OK;
  uint8_t* p = _Begin(this, QVPIPE_FILL, QVPIPE_FILL_SIZE);
  if (!p) return QVSTATUS_NOROOM;
  Put{p}(uint32_t(colour))(x)(y)(width)(height)(flags)(alpha);
  return QVSTATUS_OK;
}

QVStatus QVGraphicsPipe::addFillRectangleRect(uint16_t colour, const QVRect* rect, uint16_t flags,
                                              uint16_t alpha) {
  if (!rect) return QVSTATUS_OK;
  return addFillRectangle(colour, rect->x, rect->y, rect->w, rect->h, flags, alpha);
}

QVStatus QVGraphicsPipe::addGradientFill(uint16_t topColour, uint16_t bottomColour, int16_t x, int16_t y,
                                         int16_t width, int16_t height, uint16_t flags, uint16_t alpha) {
  if (alpha == 0) return QVSTATUS_OK;
  uint8_t* p = _Begin(this, QVPIPE_GRADIENT, QVPIPE_GRADIENT_SIZE);
  if (!p) return QVSTATUS_NOROOM;
  Put{p}(uint32_t(topColour))(uint32_t(bottomColour))(x)(y)(width)(height)(flags)(alpha);
  return QVSTATUS_OK;
}

QVStatus QVGraphicsPipe::addGradientFillRect(uint16_t topColour, uint16_t bottomColour, const QVRect* rect,
                                             uint16_t flags, uint16_t alpha) {
  if (!rect) return QVSTATUS_OK;
  return addGradientFill(topColour, bottomColour, rect->x, rect->y, rect->w, rect->h, flags, alpha);
}

QVStatus QVGraphicsPipe::addRotatedPlane(uint16_t planeId, int16_t x, int16_t y, uint16_t flags,
                                         uint16_t alpha, int16_t angle) {
  const QVPlane* plane = QVGetPlane(planeId, 0);
  // The angle indexes the rotation table, so values outside 0..255 are dropped here, before the
  // look-up. That and a missing plane still answer OK.
  if (!plane || alpha == 0 || angle < 0 || angle > 255) return QVSTATUS_OK;
  uint8_t* p = _Begin(this, QVPIPE_ROTATED, QVPIPE_ROTATED_SIZE);
  if (!p) return QVSTATUS_NOROOM;
  const QVRotationEntry& e = g_rotationTable[angle];
  // Sine and cosine are resolved at queueing. The table stores the cosine negated; the minus turns
  // it back into the sign RunRecord compares with 256.
  Put{p}(reinterpret_cast<uintptr_t>(plane))(x)(y)(flags)(alpha)(e.sine)(int16_t(-e.minusCosine))(
      uint16_t(angle));
  return QVSTATUS_OK;
}

QVStatus QVGraphicsPipe::addPlane(uint16_t planeId, int16_t srcX, int16_t srcY, int16_t dstX, int16_t dstY,
                                  int16_t width, int16_t height, uint32_t extra) {
  // The id is resolved now and the pointer queued, so the record keeps this plane whatever the id
  // means later.
  const QVPlane* plane = QVGetPlane(planeId, 0);
  if (!plane) return QVSTATUS_OK;
  uint8_t* p = _Begin(this, QVPIPE_PLANE, QVPIPE_PLANE_SIZE);
  if (!p) return QVSTATUS_NOROOM;
  Put{p}(reinterpret_cast<uintptr_t>(plane))(srcX)(srcY)(dstX)(dstY)(width)(height)(extra);
  return QVSTATUS_OK;
}

QVStatus QVGraphicsPipe::addPlaneRect(uint16_t planeId, const QVRect* srcRect, int16_t dstX, int16_t dstY,
                                      uint32_t extra) {
  if (!srcRect) return QVSTATUS_OK;
  // The rectangle gives the source corner and also the size, so the copy is not scaled.
  return addPlane(planeId, srcRect->x, srcRect->y, dstX, dstY, srcRect->w, srcRect->h, extra);
}
