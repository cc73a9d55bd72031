// The update region: marking and testing are bit operations on one mask per row of cells;
// rectangles are built from the masks once per frame (present) and once per form (draw).
#include "qvf/qvf_update_region.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/qv_blit.h"
#include "core/qv_pipe.h"
#include "core/qv_screen.h"

namespace {

// Bits lo..hi (inclusive) of a row mask; none when hi < lo.
constexpr uint32_t Span(int lo, int hi) {
  if (hi < lo) return 0;
  // Bit 31 is a case of its own because shifting a 32-bit value by 32 is undefined. Span(2, 4)
  // gives 31 here, and clearing the low two bits leaves 28, which is bits 2 to 4.
  const uint32_t upTo = hi >= 31 ? 0xFFFFFFFFu : (1u << (hi + 1)) - 1;
  return upTo & ~((1u << lo) - 1);
}

// Both helpers need a non-zero mask, as the builtins are undefined for 0; callers test the row
// first.
int Lowest(uint32_t m) { return __builtin_ctz(m); }
int Highest(uint32_t m) { return 31 - __builtin_clz(m); }

}  // namespace

QVStatus CQVFUpdateRegion::initUpdateRegion() {
  return initUpdateRegion(uint16_t(QVGetGraphicsWidth()), uint16_t(QVGetGraphicsHeight()));
}

QVStatus CQVFUpdateRegion::initUpdateRegion(uint16_t screenWidth, uint16_t screenHeight) {
  m_screenW = screenWidth;
  m_screenH = screenHeight;
  // Rounded up, so 20 cells reach the far edge: a width of 250 gives cells of 13, covering 260.
  m_cellW = uint16_t((screenWidth + kCells - 1) / kCells);
  m_cellH = uint16_t((screenHeight + kCells - 1) / kCells);
  // A zero size would otherwise make column() and row() divide by zero.
  if (!m_cellW) m_cellW = 1;
  if (!m_cellH) m_cellH = 1;
  std::memset(m_overlay, 0, sizeof m_overlay);
  std::memset(m_dirty, 0, sizeof m_dirty);
  std::memset(m_late, 0, sizeof m_late);
  std::memset(m_uncovered, 0, sizeof m_uncovered);
  m_present.clear();
  m_draw.clear();
  // At most one present rectangle is made per row, so this is enough for every frame.
  m_present.reserve(kCells);
  m_presentBuilt = 0;
  m_fullRedraw = 1;
  return QVSTATUS_OK;
}

QVStatus CQVFUpdateRegion::releaseUpdateRegion() {
  m_present.clear();
  m_draw.clear();
  return QVSTATUS_OK;
}

// Positions off the screen fall into the edge cells, so the result can index the grid without a
// further check.
int CQVFUpdateRegion::column(int x) const {
  if (x < 0) return 0;
  if (x >= m_screenW) return kCells - 1;
  return x / m_cellW;
}

int CQVFUpdateRegion::row(int y) const {
  if (y < 0) return 0;
  if (y >= m_screenH) return kCells - 1;
  return y / m_cellH;
}

void CQVFUpdateRegion::markDirty(int16_t x, int16_t y, int16_t w, int16_t h) {
  // Everything is redrawn and presented in this mode, so single marks add nothing.
  if (m_fullRedraw) return;
  // The far edge is inclusive: with cells 12 wide, x 0 and w 12 mark columns 0 and 1.
  const int c0 = column(x), r0 = row(y), c1 = column(x + w), r1 = row(y + h);
  const uint32_t bits = Span(c0, c1);
  for (int r = r0; r <= r1; ++r) {
    m_dirty[r] |= bits;
    // The present list is already fixed, so the mark is also kept aside for resetUpdateRegion() to
    // carry into the next frame.
    if (m_presentBuilt) m_late[r] |= bits;
  }
}

bool CQVFUpdateRegion::isDirty(int16_t x, int16_t y, int16_t w, int16_t h) const {
  if (m_fullRedraw) return true;
  // The uncovered masks are zero after a reset, so outside full redraw this answers false until
  // computeUncoveredMasks() has run.
  const int c0 = column(x - 1), r0 = row(y - 1), c1 = column(x + w + 2), r1 = row(y + h + 2);
  const uint32_t bits = Span(c0, c1);
  for (int r = r0; r <= r1; ++r)
    if (m_dirty[r] & m_uncovered[r] & bits) return true;
  return false;
}

void CQVFUpdateRegion::pushOverlay(const QVRect& a) {
  // Branch-free over the whole grid, so the compiler can do many cells at once: every form
  // pushes and pops once a frame, also when nothing is dirty.
  uint8_t* cells = &m_overlay[0][0];
  // Existing depths grow by one and new cells start at 1, so the area pushed last is the first
  // that popOverlay() brings back to 0. The count stops at 255 instead of wrapping.
  for (int i = 0; i < kCells * kCells; ++i) cells[i] = uint8_t(cells[i] + (cells[i] != 0 && cells[i] != 255));
  // An empty area has still deepened the others, so each push, empty or not, needs its own pop.
  if (a.w < 1 || a.h < 1) return;
  // Only cells wholly inside the area: from the first cell that starts inside it up to, not
  // including, the cell that holds its last pixel.
  const int c0 = column(a.x + m_cellW - 1), c1 = column(a.x + a.w - 1);
  // With cells 12 wide, x 5 and w 40 give c0 = 1 and c1 = 3, so columns 1 and 2 (pixels 12 to 35)
  // are covered. Leaving a cell out costs only extra drawing; covering one too many would leave a
  // hole.
  const int r0 = row(a.y + m_cellH - 1), r1 = row(a.y + a.h - 1);
  for (int c = c0; c < c1; ++c)
    for (int r = r0; r < r1; ++r)
      if (m_overlay[c][r] == 0) m_overlay[c][r] = 1;
}

void CQVFUpdateRegion::popOverlay() {
  uint8_t* cells = &m_overlay[0][0];
  for (int i = 0; i < kCells * kCells; ++i) cells[i] = uint8_t(cells[i] - (cells[i] != 0));
}

bool CQVFUpdateRegion::computeUncoveredMasks() {
  bool any = false;
  uint32_t masks[kCells] = {};
  // Column by column, so the inner loop runs along a column's contiguous depths.
  for (int c = 0; c < kCells; ++c)
    for (int r = 0; r < kCells; ++r) masks[r] |= uint32_t(m_overlay[c][r] == 0) << c;
  for (int r = 0; r < kCells; ++r) {
    m_uncovered[r] = masks[r];
    any = any || masks[r] != 0;
  }
  return any;
}

QVRect CQVFUpdateRegion::cellRect(int lo, int hi, int r, int rows) const {
  int x = lo * m_cellW, y = r * m_cellH;
  // One pixel more than the cells on the right and bottom, then cut to the screen: columns 1 to 2
  // of 12-pixel cells give x 12, w 25.
  int w = (hi - lo + 1) * m_cellW + 1, h = rows * m_cellH + 1;
  if (x + w > m_screenW) w = m_screenW - x;
  if (y + h > m_screenH) h = m_screenH - y;
  // Rounded-up cells can start beyond the screen: a width of 21 gives cells of 2, and column 15
  // starts at 30, so its width of -9 becomes 0.
  return {int16_t(x), int16_t(y), int16_t(w < 0 ? 0 : w), int16_t(h < 0 ? 0 : h)};
}

void CQVFUpdateRegion::buildPresentRects() {
  if (m_fullRedraw) return;
  m_present.clear();
  // Not -1, which would make row 0 look like the neighbour of an earlier row.
  int lastRow = -2;
  for (int r = 0; r < kCells; ++r) {
    if (!m_dirty[r]) continue;
    const int lo = Lowest(m_dirty[r]), hi = Highest(m_dirty[r]);
    // The row's dirty span becomes contiguous for the rest of the frame.
    m_dirty[r] |= Span(lo, hi);
    QVRect rect = cellRect(lo, hi, r, 1);
    // Rows join only when they are adjacent and have the same span.
    if (lastRow == r - 1 && !m_present.empty() && m_present.back().x == rect.x &&
        m_present.back().w == rect.w) {
      QVRect& grown = m_present.back();
      // The extra pixel is already in the height, so only a cell is added: 17 + 16 = 33, which is
      // two rows of 16 plus one.
      int h = grown.h + m_cellH;
      if (grown.y + h > m_screenH) h = m_screenH - grown.y;
      grown.h = int16_t(h);
    } else {
      m_present.push_back(rect);
    }
    lastRow = r;
  }
  // From here on, markDirty() also records its cells as late.
  m_presentBuilt = 1;
}

// Uses this form's uncovered masks and the frame's present list, so computeUncoveredMasks() and
// buildPresentRects() must run first.
void CQVFUpdateRegion::buildDrawRects() {
  m_draw.clear();
  if (m_fullRedraw) return;
  uint32_t work[kCells];
  bool hidden = false;
  for (int r = 0; r < kCells; ++r) {
    work[r] = m_dirty[r] & m_uncovered[r];
    hidden = hidden || work[r] != m_dirty[r];
  }
  // With no dirty cell hidden, the present list already describes the area.
  if (!hidden) {
    m_draw = m_present;
    return;
  }
  for (int r = 0; r < kCells; ++r) {
    while (work[r]) {
      const int lo = Lowest(work[r]);
      int hi = lo;
      while (hi + 1 < kCells && (work[r] >> (hi + 1) & 1)) ++hi;
      const uint32_t run = Span(lo, hi);
      int rows = 1;
      work[r] &= ~run;
      // The run grows downwards while the next row holds all of it, and taken bits are cleared so
      // no cell is used twice. With columns 1 to 3 in row 0 and 0 to 3 in row 1, the first
      // rectangle is 1 to 3 over two rows and column 0 of row 1 is left for a second.
      while (r + rows < kCells && (work[r + rows] & run) == run) {
        work[r + rows] &= ~run;
        ++rows;
      }
      m_draw.push_back(cellRect(lo, hi, r, rows));
    }
  }
}

void CQVFUpdateRegion::present(const QVRect* rect) { (void)QVFlipScreen(rect); }

void CQVFUpdateRegion::presentDirty() {
  if (m_fullRedraw) {
    present(nullptr);
    return;
  }
  // The present list, not m_draw, which holds only the area of the form built last.
  for (const QVRect& r : m_present) present(&r);
}

void CQVFUpdateRegion::restoreDirty(uint16_t planeId) {
  if (!m_pipe) return;
  if (m_fullRedraw) {
    const QVPlane* p = QVGetPlane(planeId, 0);
    if (p) (void)m_pipe->addPlane(planeId, 0, 0, 0, 0, p->width, p->height, 0);
    return;
  }
  for (const QVRect& r : m_draw) (void)m_pipe->addPlaneRect(planeId, &r, r.x, r.y, 0);
}

void CQVFUpdateRegion::fillDirty(uint16_t colour) {
  if (!m_pipe) return;
  if (m_fullRedraw) {
    (void)m_pipe->addFillRectangle(colour, 0, 0, int16_t(m_screenW), int16_t(m_screenH), 0, QV_ALPHA_OPAQUE);
    return;
  }
  for (const QVRect& r : m_draw) (void)m_pipe->addFillRectangleRect(colour, &r, 0, QV_ALPHA_OPAQUE);
}

void CQVFUpdateRegion::drawSpriteDirty(const QVPlane* plane) {
  if (!plane) return;
  if (m_fullRedraw) {
    (void)QVSpriteDraw(plane, 0, 0, 0, 0, plane->width, plane->height);
    return;
  }
  for (const QVRect& r : m_draw) (void)QVSpriteDraw(plane, r.x, r.y, r.x, r.y, r.w, r.h);
}

QVRect CQVFUpdateRegion::dirtyPart(const QVRect& r) const {
  if (m_fullRedraw || m_draw.empty()) return r;
  // Edges are summed in 32 bits, since x + w can pass the 16-bit range.
  const int32_t rx1 = r.x + r.w, ry1 = r.y + r.h;
  int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (const QVRect& d : m_draw) {
    const int32_t ax = std::max<int32_t>(d.x, r.x), ay = std::max<int32_t>(d.y, r.y);
    const int32_t bx = std::min<int32_t>(d.x + d.w, rx1), by = std::min<int32_t>(d.y + d.h, ry1);
    // Rectangles that only touch r share no pixel and are skipped.
    if (ax >= bx || ay >= by) continue;
    x0 = std::min(x0, ax);
    y0 = std::min(y0, ay);
    x1 = std::max(x1, bx);
    y1 = std::max(y1, by);
  }
  // Still at the starting extremes, so no draw rectangle met r.
  if (x0 > x1) return QVRect{r.x, r.y, 0, 0};
  return QVRect{int16_t(x0), int16_t(y0), int16_t(x1 - x0), int16_t(y1 - y0)};
}

void CQVFUpdateRegion::resetUpdateRegion() {
  m_fullRedraw = 0;
  // The late marks must be copied before they are cleared, or those cells would be drawn but not
  // presented.
  std::memcpy(m_dirty, m_late, sizeof m_dirty);
  std::memset(m_late, 0, sizeof m_late);
  std::memset(m_overlay, 0, sizeof m_overlay);
  std::memset(m_uncovered, 0, sizeof m_uncovered);
  m_presentBuilt = 0;
}
