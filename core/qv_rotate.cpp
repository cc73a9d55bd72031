// Rotated, scaled and rotated-scaled plane drawing. Every destination pixel of the turned
// picture's bounding box maps back to one source pixel by fixed-point stepping; pixels that
// map outside the source are left alone, so nothing outside the plane is ever read.
#include "core/qv_rotate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "core/qv_blit.h"
#include "core/qv_rows565.h"
#include "core/qv_screen.h"

namespace {

struct RotationTable {
  QVRotationEntry e[256];
  RotationTable() {
    const double step = 2.0 * 3.14159265358979323846 / 256.0;
    for (int i = 0; i < 256; ++i) {
      e[i].sine = int16_t(std::trunc(std::sin(i * step) * 256.0));
      e[i].minusCosine = int16_t(std::trunc(-std::cos(i * step) * 256.0));
      e[i].ratio = e[i].minusCosine ? int16_t(e[i].sine * 32 / e[i].minusCosine) : int16_t(0);
    }
  }
};
const RotationTable kRotation;

enum class Mode { Copy, Blend, Add };

struct Box {
  int x0, y0, x1, y1;  // x1, y1 exclusive
};

// Cuts a box to the drawing plane and the sprite clip; false when nothing remains.
bool CutBox(Box& b) {
  b.x0 = std::max(b.x0, 0), b.y0 = std::max(b.y0, 0);
  b.x1 = std::min<int>(b.x1, g_drawPlane->width), b.y1 = std::min<int>(b.y1, g_drawPlane->height);
  if (g_spriteClip.enabled) {
    const QVRect& c = g_spriteClip.rect;
    if (b.x1 <= c.x || b.y1 <= c.y || b.x0 >= c.x + c.w || b.y0 >= c.y + c.h) return false;
    b.x0 = std::max<int>(b.x0, c.x), b.y0 = std::max<int>(b.y0, c.y);
    b.x1 = std::min<int>(b.x1, c.x + c.w), b.y1 = std::min<int>(b.y1, c.y + c.h);
  }
  return b.x0 < b.x1 && b.y0 < b.y1;
}

// Bounding box of the plane's corners (+-hw, +-hh) turned and scaled (scale 256 = 1:1), with
// two pixels of margin on every side, around x, y.
Box TurnedBox(int x, int y, int hw, int hh, int sine, int cosine, int scale) {
  int minX = 32760, maxX = -32760, minY = 32760, maxY = -32760;
  for (int cx : {-hw, hw})
    for (int cy : {-hh, hh}) {
      int64_t px = int64_t((cx * cosine - cy * sine) / 256) * scale / 256;
      int64_t py = int64_t((cx * sine + cy * cosine) / 256) * scale / 256;
      int ix = int(std::clamp<int64_t>(px, -32760, 32760)), iy = int(std::clamp<int64_t>(py, -32760, 32760));
      minX = std::min(minX, ix), maxX = std::max(maxX, ix), minY = std::min(minY, iy),
      maxY = std::max(maxY, iy);
    }
  return {x + minX - 2, y + minY - 2, x + maxX + 2, y + maxY + 2};
}

// The rotated draw's sums truncate towards zero (a source position just below 0 still maps to
// column 0); the scaled forms round down instead, so every source pixel covers the same number
// of destination pixels.
// Division rounding down, for either sign of divisor.
inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Columns i of [0, n) for which a + d x i lies in lo..hi (inclusive), as first and last; empty
// when first > last.
void SolveSpan(int64_t a, int64_t d, int64_t lo, int64_t hi, int n, int* first, int* last) {
  int64_t i0 = 0, i1 = n - 1;
  if (d == 0) {
    if (a < lo || a > hi) i1 = -1;
  } else if (d > 0) {
    i0 = std::max(i0, -FloorDiv(-(lo - a), d));
    i1 = std::min(i1, FloorDiv(hi - a, d));
  } else {
    i0 = std::max(i0, -FloorDiv(-(hi - a), d));
    i1 = std::min(i1, FloorDiv(lo - a, d));
  }
  *first = int(std::max<int64_t>(i0, 0));
  *last = int(std::min<int64_t>(i1, n - 1));
}

// Source pixels (and mask words) of one span, count of them from (u, v) by (du, dv): a straight
// run of a source row is read where it lies; any other walk (a reversed row, a column, a
// slanted line) is gathered into the buffers. Answers the pixels and the mask words to use.
// u and v lie above -2^shift: rounding down from 0 and truncating agree after the clamp.
struct Fetched {
  const uint16_t* pixels;
  const uint16_t* mask;
};
template <bool Masked, bool Padded = false>
Fetched FetchSpan(int count, int64_t u, int64_t v, int64_t du, int64_t dv, int shift,
                  const uint16_t* __restrict src, const uint16_t* __restrict mask, int stride,
                  uint16_t* __restrict pixels, uint16_t* __restrict maskWords) {
  if (dv == 0 && du == (int64_t(1) << shift) && u >= 0) {
    const size_t si = size_t(std::max<int64_t>(v, 0) >> shift) * size_t(stride) + size_t(u >> shift);
    return {src + si, Masked ? mask + si : nullptr};
  }
  // Inside the span every position lies within the plane's 2^28 units and every step within
  // 2^21, so the walk fits 32-bit lanes.
  if (Padded && !Masked)
    g_rows565->fetchPadded(pixels, src, stride, count, int32_t(u), int32_t(v), int32_t(du), int32_t(dv),
                           shift);
  else
    g_rows565->fetch(pixels, Masked ? maskWords : nullptr, src, mask, stride, count, int32_t(u), int32_t(v),
                     int32_t(du), int32_t(dv), shift);
  return {pixels, Masked ? maskWords : nullptr};
}

// A plane drawn onto itself: pixel after pixel, each read before the next is written, as the
// draw has always done it.
template <Mode M, bool Masked>
void DrawSpanInPlace(uint16_t* row, int count, int64_t u, int64_t v, int64_t du, int64_t dv, int shift,
                     const uint16_t* src, const uint16_t* mask, int stride, uint32_t blendA, uint32_t addB) {
  for (int i = 0; i < count; ++i, u += du, v += dv) {
    const int64_t sx = std::max<int64_t>(u, 0) >> shift, sy = std::max<int64_t>(v, 0) >> shift;
    const int64_t si = sy * stride + sx;
    if (Masked && mask[si] != 0) continue;
    const uint16_t s = src[si];
    if constexpr (M == Mode::Copy)
      row[i] = s;
    else if constexpr (M == Mode::Blend)
      row[i] = QVBlend565(row[i], QVSpread565(s), blendA);
    else
      row[i] = QVAddSat565(row[i], ((QVSpread565(s) * addB) >> 4) & QV_SPREAD_MASK);
  }
}

// One row of destination pixels whose source lies inside the plane: no bounds test is left
// (the span was solved for it); pieces of the span are fetched and written by the row kernels.
template <Mode M, bool Masked, bool Padded = false>
void DrawSpan(uint16_t* __restrict row, int count, int64_t u, int64_t v, int64_t du, int64_t dv, int shift,
              const uint16_t* __restrict src, const uint16_t* __restrict mask, int stride, uint32_t blendA,
              uint32_t addB) {
  constexpr int kPiece = 512;
  uint16_t pixels[kPiece], maskWords[Masked ? kPiece : 1];
  // An additive factor past 16 overflows the channels' fields, as the plain kernel keeps.
  const QVRows565* k = (M == Mode::Add && addB > 16) ? QVRows565Form(0) : g_rows565;
  for (int done = 0; done < count; done += kPiece) {
    const int n = std::min(kPiece, count - done);
    const int64_t pu = u + du * done, pv = v + dv * done;
    uint16_t* d = row + done;
    if (M == Mode::Copy && !Masked) {
      // Straight into the row: a source row run is one copy.
      const Fetched f = FetchSpan<false>(n, pu, pv, du, dv, shift, src, mask, stride, d, nullptr);
      if (f.pixels != d) std::memcpy(d, f.pixels, size_t(n) * 2);
      continue;
    }
    if (M == Mode::Add && Masked && !(dv == 0 && du == (int64_t(1) << shift) && pu >= 0)) {
      // A masked-out pixel fetched as 0 adds nothing: one buffer, and the add needs no mask.
      g_rows565->fetch(pixels, nullptr, src, mask, stride, n, int32_t(pu), int32_t(pv), int32_t(du),
                       int32_t(dv), shift);
      k->add(d, pixels, nullptr, n, addB);
      continue;
    }
    const Fetched f =
        FetchSpan<Masked, Padded>(n, pu, pv, du, dv, shift, src, mask, stride, pixels, maskWords);
    if constexpr (M == Mode::Copy)
      k->copyMasked(d, f.pixels, f.mask, n);
    else if constexpr (M == Mode::Blend)
      k->blend(d, f.pixels, f.mask, n, blendA);
    else
      k->add(d, f.pixels, f.mask, n, addB);
  }
}

// Rows of a quarter turn: each destination row walks a source column, the next row the next
// column. kBlock rows at a time read each source row's run of kBlock columns once (whole cache
// lines) and turn it into kBlock row pieces, which the row kernels then draw. The rows' spans
// and first source column come from the caller, who has checked that every point of the block
// lies in the plane at whole-pixel steps.
constexpr int kBlock = 16, kBlockPiece = 256;
template <Mode M, bool Masked>
void DrawQuarterBlock(uint16_t* row, int ds, int rows, int count, int col, int colStep, int srow, int rowStep,
                      const uint16_t* src, const uint16_t* mask, int stride, uint32_t blendA, uint32_t addB) {
  alignas(32) uint16_t pixels[kBlock * kBlockPiece];
  alignas(32) uint16_t maskWords[Masked ? kBlock * kBlockPiece : 1];
  const QVRows565* k = (M == Mode::Add && addB > 16) ? QVRows565Form(0) : g_rows565;
  // A masked-out pixel fetched as 0 adds nothing: the add needs no mask words.
  constexpr bool kWords = Masked && M != Mode::Add;
  // The source columns of the block's rows, lowest first; run t holds column lo + t.
  const int lo = colStep > 0 ? col : col - (rows - 1);
  for (int done = 0; done < count; done += kBlockPiece) {
    const int n = std::min(kBlockPiece, count - done);
    g_rows565->fetchBlock(pixels, kWords ? maskWords : nullptr, kBlockPiece, src, Masked ? mask : nullptr,
                          stride, n, rows, lo, srow + done * rowStep, rowStep);
    for (int j = 0; j < rows; ++j) {
      const int t = colStep > 0 ? j : rows - 1 - j;
      uint16_t* d = row + ptrdiff_t(j) * ds + done;
      const uint16_t* p = pixels + t * kBlockPiece;
      const uint16_t* m = kWords ? maskWords + t * kBlockPiece : nullptr;
      if constexpr (M == Mode::Copy && Masked)
        k->copyMasked(d, p, m, n);
      else if constexpr (M == Mode::Copy)
        std::memcpy(d, p, size_t(n) * 2);
      else if constexpr (M == Mode::Blend)
        k->blend(d, p, m, n, blendA);
      else
        k->add(d, p, nullptr, n, addB);
    }
  }
}

template <Mode M, bool Masked, bool Padded = false>
void MapBoxAs(const QVPlane* plane, const Box& b, int64_t u0, int64_t v0, int64_t du, int64_t dv,
              int64_t duRow, int64_t dvRow, int shift, bool floor, uint32_t alpha) {
  const int ds = g_drawPlane->stride, n = b.x1 - b.x0;
  const int64_t one = int64_t(1) << shift;
  // Source positions that map inside: [0, w) after rounding; truncation also takes (-1, 0).
  const int64_t uLo = floor ? 0 : -one + 1, vLo = uLo;
  const int64_t uHi = int64_t(plane->width) * one - 1, vHi = int64_t(plane->height) * one - 1;
  const bool inPlace = plane->colour == g_drawPlane->colour;
  auto draw = [&](int y, int first, int last, int64_t u, int64_t v) {
    (inPlace ? DrawSpanInPlace<M, Masked>
             : DrawSpan<M, Masked, Padded>)(g_drawPlane->colour + y * ds + b.x0 + first, last - first + 1,
                                            u + du * first, v + dv * first, du, dv, shift, plane->colour,
                                            plane->mask, plane->stride, alpha >> 3, alpha >> 4);
  };
  auto span = [&](int64_t u, int64_t v, int* first, int* last) {
    int a0, a1, c0, c1;
    SolveSpan(u, du, uLo, uHi, n, &a0, &a1);
    SolveSpan(v, dv, vLo, vHi, n, &c0, &c1);
    *first = std::max(a0, c0), *last = std::min(a1, c1);
  };
  // A quarter turn (a row walks a source column by whole pixels, the next row the next column):
  // blocks of rows with the same span at once, where every point of the block lies at or past
  // the plane's first row and column (so no clamping enters the walk).
  const bool quarter =
      !inPlace && du == 0 && (dv == one || dv == -one) && (duRow == one || duRow == -one) && dvRow == 0;
  int y = b.y0;
  if (quarter) {
    while (y < b.y1) {
      int first, last;
      span(u0, v0, &first, &last);
      int rows = 1;
      if (first <= last) {
        const int64_t vA = v0 + dv * first, vB = v0 + dv * last;
        int f2, l2;
        while (rows < kBlock && y + rows < b.y1 && u0 + duRow * rows >= 0 &&
               (span(u0 + duRow * rows, v0, &f2, &l2), f2 == first && l2 == last))
          ++rows;
        if (u0 >= 0 && vA >= 0 && vB >= 0) {
          DrawQuarterBlock<M, Masked>(g_drawPlane->colour + y * ds + b.x0 + first, ds, rows, last - first + 1,
                                      int(u0 >> shift), duRow > 0 ? 1 : -1, int(vA >> shift), dv > 0 ? 1 : -1,
                                      plane->colour, plane->mask, plane->stride, alpha >> 3, alpha >> 4);
        } else {
          for (int j = 0; j < rows; ++j) draw(y + j, first, last, u0 + duRow * j, v0);
        }
      }
      y += rows, u0 += duRow * rows;
    }
    return;
  }
  for (; y < b.y1; ++y, u0 += duRow, v0 += dvRow) {
    int a0, a1, c0, c1;
    SolveSpan(u0, du, uLo, uHi, n, &a0, &a1);
    SolveSpan(v0, dv, vLo, vHi, n, &c0, &c1);
    const int first = std::max(a0, c0), last = std::min(a1, c1);
    if (first <= last) draw(y, first, last, u0, v0);
  }
}

// The plane's pixels with every masked one made 0, in a buffer kept for the next draw; null
// when the buffer cannot be had.
uint16_t* ZeroedMaskedCopy(const QVPlane* plane) {
  static thread_local std::unique_ptr<uint16_t[]> buffer;
  static thread_local size_t capacity = 0;
  // Two words of slack: the vector walk may load the word after its last point.
  const size_t need = size_t(plane->stride) * size_t(plane->height) + 2;
  if (capacity < need) {
    buffer.reset(new (std::nothrow) uint16_t[need]);
    capacity = buffer ? need : 0;
    if (!buffer) return nullptr;
  }
  uint16_t* out = buffer.get();
  for (int y = 0; y < plane->height; ++y) {
    const size_t at = size_t(y) * size_t(plane->stride);
    std::memset(out + at, 0, size_t(plane->width) * 2);
    g_rows565->copyMasked(out + at, plane->colour + at, plane->mask + at, plane->width);
  }
  return out;
}

// Maps each destination pixel of the box to source (u, v) in 1/2^shift units: u starts at u0
// for the box's top-left and moves by du per column and by duRow per row (v likewise).
void MapBox(const QVPlane* plane, const Box& b, int64_t u0, int64_t v0, int64_t du, int64_t dv, int64_t duRow,
            int64_t dvRow, int shift, bool floor, bool useMask, Mode mode, uint32_t alpha) {
  auto run = [&](auto modeTag, auto maskedTag) {
    MapBoxAs<decltype(modeTag)::value, decltype(maskedTag)::value>(plane, b, u0, v0, du, dv, duRow, dvRow,
                                                                   shift, floor, alpha);
  };
  using Masked = std::true_type;
  using Plain = std::false_type;
  using CopyTag = std::integral_constant<Mode, Mode::Copy>;
  using BlendTag = std::integral_constant<Mode, Mode::Blend>;
  using AddTag = std::integral_constant<Mode, Mode::Add>;
  const bool masked = useMask && plane->mask;
  if (mode == Mode::Add && masked && du != 0 && dv != 0 && plane->colour != g_drawPlane->colour) {
    // A slanted additive walk through the mask: a masked-out pixel adds nothing, so the walk
    // reads a copy of the plane with those pixels made 0 and loads one word per point instead
    // of two. Worth it where the box covers at least the plane's area.
    QVPlane zeroed = *plane;
    if (int64_t(b.x1 - b.x0) * (b.y1 - b.y0) >= int64_t(plane->width) * plane->height &&
        (zeroed.colour = ZeroedMaskedCopy(plane)) != nullptr) {
      zeroed.mask = nullptr;
      MapBoxAs<Mode::Add, false, true>(&zeroed, b, u0, v0, du, dv, duRow, dvRow, shift, floor, alpha);
      return;
    }
  }
  if (mode == Mode::Copy)
    masked ? run(CopyTag{}, Masked{}) : run(CopyTag{}, Plain{});
  else if (mode == Mode::Blend)
    masked ? run(BlendTag{}, Masked{}) : run(BlendTag{}, Plain{});
  else
    masked ? run(AddTag{}, Masked{}) : run(AddTag{}, Plain{});
}

// Checks shared by every form: -3 without a plane or a drawing plane, -1 without addressable
// pixels; false (answer 0) when the depth is not 16.
[[nodiscard]] QVStatus CheckTargets(const QVPlane* plane, bool* draw) {
  *draw = false;
  if (!plane || !g_drawPlane) return QVSTATUS_BADPLANE;
  if (!g_directPixels || !g_drawPlane->colour) return QVSTATUS_FAILED;
  *draw = g_screenDepth == 16 && plane->colour && plane->width > 0 && plane->height > 0;
  return QVSTATUS_OK;
}

// The turned draw; scale 0 is the plain rotated draw (1/256 units, truncated), any other
// scale (256 = 1:1) steps by 8192 / scale in 1/8192 units, rounded down.
[[nodiscard]] QVStatus DrawTurned(const QVPlane* plane, int x, int y, int sine, int cosine, int scale,
                                  bool useMask, Mode mode, uint32_t alpha) {
  bool draw;
  QVStatus st = CheckTargets(plane, &draw);
  if (st < 0 || !draw) return st;
  const int hw = plane->width / 2, hh = plane->height / 2;
  const bool scaled = scale != 0;
  Box b = TurnedBox(x, y, hw, hh, sine, cosine, scaled ? scale : 256);
  if (!CutBox(b)) return QVSTATUS_OK;
  int shift = 8;
  int64_t k = 1;
  if (scaled) shift = 13, k = 8192 / scale;
  const int64_t ox = b.x0 - x, oy = b.y0 - y;
  const int64_t c = int64_t(cosine) * k, s = int64_t(sine) * k;
  const int64_t u0 = ox * c + oy * s + (int64_t(hw) << shift), v0 = oy * c - ox * s + (int64_t(hh) << shift);
  MapBox(plane, b, u0, v0, c, -s, s, c, shift, scaled, useMask, mode, alpha);
  return QVSTATUS_OK;
}

}  // namespace

const QVRotationEntry* const g_rotationTable = kRotation.e;

QVStatus QVDrawPlaneRotated(const QVPlane* plane, int16_t x, int16_t y, uint16_t, int16_t sine,
                            int16_t cosine, uint16_t alpha, uint16_t flags) {
  const bool useMask = plane && plane->mask && !(flags & QV_ROTATE_NOMASK);
  Mode mode = Mode::Blend;
  if (alpha >= QV_ALPHA_OPAQUE) mode = Mode::Copy;
  if (useMask && (flags & QV_ROTATE_ADDITIVE)) mode = Mode::Add;
  return DrawTurned(plane, x, y, sine, cosine, 0, useMask, mode, alpha);
}

QVStatus QVDrawPlaneRotatedById(uint16_t id, int16_t x, int16_t y, int16_t angle, uint16_t alpha,
                                uint8_t additive) {
  if (angle < 0 || angle > 255) return QVSTATUS_OK;
  uint16_t flags =
      uint16_t(((id & QV_PLANE_NOMASK) ? QV_ROTATE_NOMASK : 0) | (additive ? QV_ROTATE_ADDITIVE : 0));
  const QVRotationEntry& e = g_rotationTable[angle];
  return QVDrawPlaneRotated(QVGetPlane(id, 0), x, y, uint16_t(angle), e.sine, int16_t(-e.minusCosine), alpha,
                            flags);
}

QVStatus QVDrawPlaneRotatedScaled(uint16_t id, int16_t x, int16_t y, int16_t angle, int32_t scale) {
  const QVPlane* plane = QVGetPlane(id, 0);
  if (angle < 0 || angle > 255 || scale <= 0) {
    bool draw;
    return CheckTargets(plane, &draw);
  }
  const QVRotationEntry& e = g_rotationTable[angle];
  const bool useMask = plane && plane->mask && !(id & QV_PLANE_NOMASK);
  return DrawTurned(plane, x, y, e.sine, -e.minusCosine, scale, useMask, Mode::Copy, QV_ALPHA_OPAQUE);
}

QVStatus QVDrawPlaneScaled(uint16_t id, int16_t x, int16_t y, int32_t scale) {
  const QVPlane* plane = QVGetPlane(id, 0);
  bool draw;
  QVStatus st = CheckTargets(plane, &draw);
  if (st < 0 || !draw || scale <= 0) return st;
  const int hw = plane->width / 2, hh = plane->height / 2;
  // Destination offsets whose source lies inside: source = centre + offset x 2048 / scale.
  Box b = {x - int(int64_t(hw + 1) * scale / 2048) - 1, y - int(int64_t(hh + 1) * scale / 2048) - 1,
           x + int(int64_t(plane->width - hw + 1) * scale / 2048) + 1,
           y + int(int64_t(plane->height - hh + 1) * scale / 2048) + 1};
  if (!CutBox(b)) return QVSTATUS_OK;
  const bool useMask = plane->mask && !(id & QV_PLANE_NOMASK);
  const int ss = plane->stride, ds = g_drawPlane->stride;
  auto columnOf = [&](int dx) { return int64_t(hw) + FloorDiv(int64_t(dx - x) * 2048, scale); };
  auto rowOf = [&](int dy) { return int64_t(hh) + FloorDiv(int64_t(dy - y) * 2048, scale); };
  if (plane->colour == g_drawPlane->colour) {
    // Onto itself: pixel after pixel in the order the draw has always taken.
    for (int dy = b.y0; dy < b.y1; ++dy) {
      const int64_t sy = rowOf(dy);
      if (sy < 0 || sy >= plane->height) continue;
      uint16_t* row = g_drawPlane->colour + dy * ds;
      for (int dx = b.x0; dx < b.x1; ++dx) {
        const int64_t sx = columnOf(dx);
        if (sx < 0 || sx >= plane->width) continue;
        const int64_t si = sy * ss + sx;
        if (useMask && plane->mask[si] != 0) continue;
        row[dx] = plane->colour[si];
      }
    }
    return QVSTATUS_OK;
  }
  // The source column of each destination column is worked out once for a piece of columns,
  // then every row reads through it.
  constexpr int kPiece = 512;
  int32_t column[kPiece];
  for (int px0 = b.x0; px0 < b.x1; px0 += kPiece) {
    const int n = std::min(kPiece, b.x1 - px0);
    int first = n, last = -1;
    for (int i = 0; i < n; ++i) {
      const int64_t sx = columnOf(px0 + i);
      const bool inside = sx >= 0 && sx < plane->width;
      column[i] = inside ? int32_t(sx) : -1;
      if (inside) first = std::min(first, i), last = i;
    }
    if (first > last) continue;
    for (int dy = b.y0; dy < b.y1; ++dy) {
      const int64_t sy = rowOf(dy);
      if (sy < 0 || sy >= plane->height) continue;
      uint16_t* row = g_drawPlane->colour + dy * ds + px0;
      const uint16_t* srow = plane->colour + sy * ss;
      if (useMask) {
        const uint16_t* mrow = plane->mask + sy * ss;
        for (int i = first; i <= last; ++i)
          if (!mrow[column[i]]) row[i] = srow[column[i]];
      } else {
        for (int i = first; i <= last; ++i) row[i] = srow[column[i]];
      }
    }
  }
  return QVSTATUS_OK;
}

QVStatus QVDrawRotatedPlanes(int count, const QVRotatedPlaneEntry* list) {
  if (!list) return QVSTATUS_OK;
  for (int i = 0; i < count; ++i) {
    const QVRotatedPlaneEntry& e = list[i];
    if (!QVGetPlane(e.planeId, 0) || e.angle < 0 || e.angle > 255) continue;
    QVStatus st = QVDrawPlaneRotatedScaled(e.planeId, e.x, e.y, e.angle, e.scale);
    if (st < 0) return st;
  }
  return QVSTATUS_OK;
}
