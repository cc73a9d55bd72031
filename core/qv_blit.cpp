// Fills, gradients, sprite copies, pixel blends and the colour table. The loops run over raw
// row pointers after one check of the arguments at entry; inner loops are branch-free so the
// compiler can widen them.
#include "core/qv_blit.h"

#include <algorithm>
#include <cstring>

#include "core/qv_core_context.h"
#include "core/qv_rows565.h"

// Pixel data is written into planes made of 16-bit units, which a routine treats as RGB565 pixels,
// as byte pairs or as halves of an ARGB pixel. The RGB565 fills check their rectangle against
// g_drawPlane, then hand rows to _FillRow16, which chooses between storing, blending and adding;
// the colour-value and indexed fills clip first and then use the same path. The plane-to-plane
// copies cut their rectangles with QVClipCopy before touching pixels. QVSpriteDraw comes before
// them: it applies the shared g_spriteClip, which stays in force between draws until it is
// replaced or disabled, and picks the copy by screen depth.
constinit QVSpriteClip& g_spriteClip = g_core.spriteClip;

// The first 216 entries form a 6 x 6 x 6 cube in steps of 0x33, cut in two by blue: 0-107 hold
// blue 0xFF, 0xCC and 0x99, and 108-215 hold 0x66, 0x33 and 0. Red changes slowest and green
// fastest. For i = 20, red is 0xFF - 0x33 = 0xCC, green is 0xFF - 2 x 0x33 = 0x99 and blue stays
// 0xFF, which gives 0x00FF99CC.
static constexpr uint32_t _MakeColourEntry(int i) {
  auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return (b << 16) | (g << 8) | r; };
  if (i < 108) return rgb(0xFF - 0x33 * (i / 18), 0xFF - 0x33 * (i % 6), 0xFF - 0x33 * ((i % 18) / 6));
  if (i < 216) {
    int j = i - 108;
    return rgb(0xFF - 0x33 * (j / 18), 0xFF - 0x33 * (j % 6), 0x66 - 0x33 * ((j % 18) / 6));
  }
  // The cube already holds the greys that are multiples of 0x33, so these entries, with 0xEE at
  // 225, supply the multiples of 0x11 between them.
  constexpr uint8_t greys[9] = {0x11, 0x22, 0x44, 0x55, 0x77, 0x88, 0xAA, 0xBB, 0xDD};
  if (i < 225) return rgb(greys[i - 216], greys[i - 216], greys[i - 216]);
  switch (i) {
    case 225: return 0xEEEEEE;
    case 226: return 0xC0C0C0;
    case 227: return rgb(0x80, 0, 0);
    case 228: return rgb(0x80, 0, 0x80);
    case 229: return rgb(0, 0x80, 0);
    case 230: return rgb(0, 0x80, 0x80);
    case 255: return 0;
    default: return rgb(0, 0, 0x01);  // 231-254
  }
}

// The array is wrapped in a struct because a function cannot return a plain array; being
// constexpr, it lets the table be computed at compile time.
static constexpr auto _MakeColourTable() {
  struct Table {
    uint32_t v[256];
  } t{};
  for (int i = 0; i < 256; ++i) t.v[i] = _MakeColourEntry(i);
  return t;
}
static constexpr auto kColourTable = _MakeColourTable();
// The macros spell out the 256 elements, four runs of 64, because a plain array cannot be
// initialised from another array. Each element is a constant expression, so the table is ready
// before any dynamic initialiser runs.
const uint32_t g_colourTable[256] = {
#define QV_E(n) kColourTable.v[n]
#define QV_R8(n) \
  QV_E(n), QV_E(n + 1), QV_E(n + 2), QV_E(n + 3), QV_E(n + 4), QV_E(n + 5), QV_E(n + 6), QV_E(n + 7)
#define QV_R64(n)                                                                                    \
  QV_R8(n), QV_R8(n + 8), QV_R8(n + 16), QV_R8(n + 24), QV_R8(n + 32), QV_R8(n + 40), QV_R8(n + 48), \
      QV_R8(n + 56)
    QV_R64(0), QV_R64(64), QV_R64(128), QV_R64(192)
#undef QV_R64
#undef QV_R8
#undef QV_E
};

// ---- Row kernels shared by the fills and the gradient ----

// The row kernels are built twice, for the baseline processor and for AVX2, and the loader
// picks the one the machine runs; the results are identical. ThreadSanitizer builds keep one
// version: the loader's choice runs through an ifunc resolver before the TSan runtime is up,
// and that crashes every program at load.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(VZ_TSAN) && \
    !defined(__SANITIZE_THREAD__)
#define QV_HOT_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define QV_HOT_LOOP
#endif

// __restrict promises that nothing else reaches the row through another pointer during the loop,
// which helps the compiler widen it.
QV_HOT_LOOP static void _RowCopy(uint16_t* __restrict d, int n, uint16_t colour) {
  for (int i = 0; i < n; ++i) d[i] = colour;
}

// Blends and adds go through the row kernels; a factor past 16 (an additive alpha above 271)
// overflows the channels' fields, which only the plain kernel reproduces.
static void _FillRow16(uint16_t* d, int n, uint16_t colour, uint16_t flags, uint16_t alpha) {
  // The additive flag is tested before opacity, so an additive fill at alpha 256 still adds, with
  // k = 16, instead of overwriting.
  if (flags & QV_DRAW_ADDITIVE) {
    const uint32_t k = alpha >> 4;
    (k <= 16 ? g_rows565 : QVRows565Form(0))->fillAdd(d, n, colour, k);
  } else if (alpha >= QV_ALPHA_OPAQUE) {
    _RowCopy(d, n, colour);
  } else {
    // Alpha is below 256 here, so the shift gives a weight of 0 to 31 in 32nds: alpha 128 becomes
    // 16, an even mix, and an alpha below 8 becomes 0.
    g_rows565->fillBlend(d, n, colour, alpha >> 3);
  }
}

// The drawing plane's pixels when a rectangle lies inside it; null otherwise.
static uint16_t* _DrawRows(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  // The result is the start of the plane, not of the rectangle, so callers add y * stride + x0
  // themselves. A rectangle that sticks out by even one pixel gives null and is dropped whole, not
  // clipped. Empty or reversed rectangles are not detected here; callers test for those first.
  QVPlane* p = g_drawPlane;
  if (!p || !p->colour || x0 < 0 || y0 < 0 || x1 > p->width || y1 > p->height) return nullptr;
  return p->colour;
}

void QVLLFill16BPP(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour, uint16_t flags,
                   uint16_t alpha) {
  if (x0 >= x1 || y0 >= y1) return;
  uint16_t* bits = _DrawRows(x0, y0, x1, y1);
  if (!bits) return;
  const int stride = g_drawPlane->stride;
  // Rows are contiguous only when the rectangle spans the full stride. With any gap at the row
  // end, a single run would write into pixels outside the rectangle.
  if (x0 == 0 && x1 == stride) {
    // Whole rows lie end to end: one run for the whole rectangle.
    _FillRow16(bits + y0 * stride, (y1 - y0) * stride, colour, flags, alpha);
    return;
  }
  for (int y = y0; y < y1; ++y) _FillRow16(bits + y * stride + x0, x1 - x0, colour, flags, alpha);
}

// A 32-bit pixel lives in two neighbouring uint16_t units. Going through memcpy avoids the
// alignment and aliasing trouble of casting the pointer to uint32_t*.
static inline uint32_t _Load32(const uint16_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
static inline void _Store32(uint16_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Coordinates count 32-bit pixels while the stride counts 16-bit units, so pixel x occupies units
// 2x and 2x + 1. That is why the right edge is tested as 2 * x1 against the stride: a stride of
// 320 admits x1 up to 160.
void QVLLFill32BPP(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint32_t argb, uint16_t flags,
                   uint16_t alpha) {
  QVPlane* p = g_drawPlane;
  if (x0 >= x1 || y0 >= y1 || !p || !p->colour || x0 < 0 || y0 < 0 || y1 > p->height || 2 * x1 > p->stride)
    return;
  uint16_t f = uint16_t(uint32_t(alpha) * (argb >> 24) / 256);
  for (int y = y0; y < y1; ++y) {
    uint16_t* row = p->colour + y * p->stride;
    for (int x = x0; x < x1; ++x) {
      // The direct store writes argb unchanged, top byte included, and does not consult the
      // colour's own alpha.
      if (alpha >= QV_ALPHA_OPAQUE && !(flags & QV_DRAW_ADDITIVE)) {
        _Store32(row + 2 * x, argb);
      } else {
        uint32_t v = _Load32(row + 2 * x);
        QVBlendARGBPixel(&v, argb, f);
        _Store32(row + 2 * x, v);
      }
    }
  }
}

// Here x counts bytes, two to each stride unit, so a row is 2 * stride bytes long and x1 may reach
// that figure.
void QVLLFill8BPP(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t value) {
  QVPlane* p = g_drawPlane;
  if (x0 >= x1 || y0 >= y1 || !p || !p->colour || x0 < 0 || y0 < 0 || y1 > p->height || x1 > 2 * p->stride)
    return;
  auto* bytes = reinterpret_cast<uint8_t*>(p->colour);
  for (int y = y0; y < y1; ++y) std::memset(bytes + y * 2 * p->stride + x0, value, size_t(x1 - x0));
}

// A non-zero which selects the mask, and a plane without one is left alone. The run covers stride
// x height units, so any padding to the right of the visible width is overwritten too.
void QVLLClear16BPP(uint16_t value, int which) {
  QVPlane* p = g_drawPlane;
  if (!p) return;
  uint16_t* bits = which ? p->mask : p->colour;
  if (!bits || p->stride <= 0 || p->height <= 0) return;
  std::fill_n(bits, size_t(p->stride) * size_t(p->height), value);
}

void QVClearDrawPlane(uint16_t value) { QVLLClear16BPP(value, 0); }

// The factor of 2 turns 16-bit units into bytes; both bytes of each unit receive the value.
void QVLLClear8BPP(uint8_t value) {
  QVPlane* p = g_drawPlane;
  if (!p || !p->colour || p->stride <= 0 || p->height <= 0) return;
  std::memset(p->colour, value, size_t(p->stride) * size_t(p->height) * 2);
}

void QVLLGradientFill16BPP(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t topColour,
                           uint16_t bottomColour, uint16_t flags, uint16_t alpha) {
  if (x0 >= x1 || y0 >= y1) return;
  uint16_t* bits = _DrawRows(x0, y0, x1, y1);
  if (!bits) return;
  // Channels are widened to 8-bit scale with their low bits zero, so the interpolation has finer
  // steps than RGB565 can hold before the result is cut back.
  const int tr = (topColour >> 8) & 0xF8, tg = (topColour & 0x7E0) >> 3, tb = (topColour & 0x1F) << 3;
  const int br = (bottomColour >> 8) & 0xF8, bg = (bottomColour & 0x7E0) >> 3,
            bb = (bottomColour & 0x1F) << 3;
  const int divisor = y1 - y0 ? y1 - y0 : 1;
  const int stride = g_drawPlane->stride;
  for (int y = y0; y < y1; ++y) {
    int k = y - y0;
    // Each row is computed from the end colours rather than from the row before, so rounding does
    // not accumulate. The first row is exactly the top colour, and the last stops one step short
    // of the bottom colour because k ends at divisor - 1. Red from 0 to 0xF8 over four rows gives
    // 0, 62, 124, 186, stored as 0, 56, 120, 184.
    int r = tr + (br - tr) * k / divisor, g = tg + (bg - tg) * k / divisor, b = tb + (bb - tb) * k / divisor;
    uint16_t c = uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
    _FillRow16(bits + y * stride + x0, x1 - x0, c, flags, alpha);
  }
}

// Red sits in the lowest byte of the input but in the highest field of the result, and the low
// bits are dropped without rounding: 0x000080FF (red 0xFF, green 0x80) becomes 0xF800 | 0x0400 =
// 0xFC00.
uint16_t QVColourRefTo565(uint32_t c) {
  uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void QVFillRectRGB(uint32_t colourRef, const QVRect* rect) {
  QVPlane* p = g_drawPlane;
  if (!p || !rect) return;
  // Clipping has to happen here because QVLLFill16BPP discards a rectangle that leaves the plane.
  // The right and bottom edges are summed as int, so x + w cannot wrap at 16 bits before it is cut
  // to the plane.
  int x0 = std::max<int>(rect->x, 0), y0 = std::max<int>(rect->y, 0);
  int x1 = std::min<int>(rect->x + rect->w, p->width), y1 = std::min<int>(rect->y + rect->h, p->height);
  QVLLFill16BPP(int16_t(x0), int16_t(y0), int16_t(x1), int16_t(y1), QVColourRefTo565(colourRef), 0,
                QV_ALPHA_OPAQUE);
}

void QVFillDrawPlaneRGB(uint32_t colourRef) {
  if (!g_drawPlane) return;
  QVRect all = {0, 0, g_drawPlane->width, g_drawPlane->height};
  QVFillRectRGB(colourRef, &all);
}

void QVFillDrawPlaneIndexed(uint8_t index) { QVFillDrawPlaneRGB(g_colourTable[index]); }
void QVFillRectIndexed(uint8_t index, const QVRect* rect) { QVFillRectRGB(g_colourTable[index], rect); }

// ---- Copies ----

int QVClipCopy(const QVPlane* source, const QVPlane* destination, int16_t* srcX, int16_t* srcY, int16_t* dstX,
               int16_t* dstY, int16_t* width, int16_t* height) {
  int sx = *srcX, sy = *srcY, dx = *dstX, dy = *dstY, w = *width, h = *height;
  const int dw = destination->width, dh = destination->height, sw = source->width, sh = source->height;
  if (w <= 0 || h <= 0) return 0;
  if (dx + w < 0 || dy + h < 0 || dx >= dw || dy >= dh) return 0;
  if (sx + w < 0 || sy + h < 0 || sx >= sw || sy >= sh) return 0;
  bool clipped = false;
  // Cutting the left or top edge moves both origins together, so each source pixel still lands
  // where it would have: dx = -3, sx = 0, w = 10 becomes dx = 0, sx = 3, w = 7. The zeroing must
  // come last, since the other two updates use the old dx.
  if (dx < 0) sx -= dx, w += dx, dx = 0, clipped = true;
  // The comparison includes equality, so a copy that ends exactly on a plane's right or bottom
  // edge reports 1 even though its size is unchanged.
  if (dx + w >= dw) w = dw - dx, clipped = true;
  if (dy < 0) sy -= dy, h += dy, dy = 0, clipped = true;
  if (dy + h >= dh) h = dh - dy, clipped = true;
  // The source cuts can follow the destination cuts without undoing them: raising dx and lowering
  // w by the same amount leaves the right edge where it was, and the other steps only shrink the
  // size.
  if (sx < 0) dx -= sx, w += sx, sx = 0, clipped = true;
  if (sx + w >= sw) w = sw - sx, clipped = true;
  if (sy < 0) dy -= sy, h += sy, sy = 0, clipped = true;
  if (sy + h >= sh) h = sh - sy, clipped = true;
  *srcX = int16_t(sx), *srcY = int16_t(sy), *dstX = int16_t(dx), *dstY = int16_t(dy);
  *width = int16_t(std::max(w, 0)), *height = int16_t(std::max(h, 0));
  if (w <= 0 || h <= 0) return 0;
  return clipped ? 1 : 2;
}

// d = (s AND NOT m) OR (d AND m): mask 0xFFFF keeps the destination, 0 takes the source.
QV_HOT_LOOP static void _RowMasked(uint16_t* __restrict d, const uint16_t* __restrict s,
                                   const uint16_t* __restrict m, int n) {
  for (int x = 0; x < n; ++x) d[x] = uint16_t((s[x] & ~m[x]) | (d[x] & m[x]));
}

void QVLLSpriteCopy16BPP(const QVPlane* source, QVPlane* destination, int16_t srcX, int16_t srcY,
                         int16_t width, int16_t height, int16_t dstX, int16_t dstY) {
  if (!source || !destination || !source->colour || !destination->colour) return;
  if (!QVClipCopy(source, destination, &srcX, &srcY, &dstX, &dstY, &width, &height)) return;
  const int ss = source->stride, ds = destination->stride;
  const uint16_t* s = source->colour + srcY * ss + srcX;
  uint16_t* d = destination->colour + dstY * ds + dstX;
  if (!source->mask) {
    // Whole rows end to end on both sides make one block; row by row otherwise, and whenever
    // the two blocks overlap (a copy within one plane moves row after row).
    const size_t block = size_t(height) * size_t(width);
    // The addresses are compared as integers because ordering pointers into different arrays is
    // unspecified in C++. memcpy requires separate blocks, and block counts 16-bit pixels, hence
    // the factor of 2.
    const auto sa = reinterpret_cast<uintptr_t>(s), da = reinterpret_cast<uintptr_t>(d);
    if (width == ss && width == ds && (sa + 2 * block <= da || da + 2 * block <= sa)) {
      std::memcpy(d, s, block * 2);
      return;
    }
    // memmove copes with source and destination overlapping inside a single row.
    for (int y = 0; y < height; ++y, s += ss, d += ds) std::memmove(d, s, size_t(width) * 2);
    return;
  }
  // The mask has one 16-bit unit per pixel and shares the colour's stride, so the same offset and
  // row step serve both. _RowMasked declares its pointers __restrict, so the destination row must
  // not overlap the source or mask row.
  const uint16_t* m = source->mask + srcY * ss + srcX;
  for (int y = 0; y < height; ++y, s += ss, d += ds, m += ss) _RowMasked(d, s, m, width);
}

void QVLLSpriteCopy32BPP(const QVPlane* source, QVPlane* destination, int16_t srcX, int16_t srcY,
                         int16_t width, int16_t height, int16_t dstX, int16_t dstY) {
  if (!source || !destination || !source->colour || !destination->colour) return;
  if (!QVClipCopy(source, destination, &srcX, &srcY, &dstX, &dstY, &width, &height)) return;
  const int ss = source->stride, ds = destination->stride;
  for (int y = 0; y < height; ++y) {
    const uint16_t* s = source->colour + (srcY + y) * ss + 2 * srcX;
    uint16_t* d = destination->colour + (dstY + y) * ds + 2 * dstX;
    // Only the presence of a mask matters here; its contents are not read. Without one, pixels are
    // copied raw with their top byte; with one, each source pixel's own alpha decides how it
    // blends.
    if (!source->mask) {
      std::memmove(d, s, size_t(width) * 4);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      uint32_t sv = _Load32(s + 2 * x);
      // Fully transparent source pixels leave the destination as it is, which also saves a load
      // and a store.
      if (!(sv >> 24)) continue;
      uint32_t dv = _Load32(d + 2 * x);
      QVBlendARGBPixel(&dv, sv, QV_ALPHA_OPAQUE);
      _Store32(d + 2 * x, dv);
    }
  }
}

void QVLLSpriteCopy8BPP(const QVPlane* source, QVPlane* destination, int16_t srcX, int16_t srcY,
                        int16_t width, int16_t height, int16_t dstX, int16_t dstY, const uint8_t* table) {
  if (!source || !destination || !source->colour || !destination->colour || !table) return;
  // Byte planes: the planes' widths count bytes here.
  if (!QVClipCopy(source, destination, &srcX, &srcY, &dstX, &dstY, &width, &height)) return;
  // Strides are doubled to count bytes, matching the byte coordinates. The colour and mask bytes
  // share one index, si.
  const int ss = 2 * source->stride, ds = 2 * destination->stride;
  const auto* sb = reinterpret_cast<const uint8_t*>(source->colour);
  const auto* mb = reinterpret_cast<const uint8_t*>(source->mask);
  auto* db = reinterpret_cast<uint8_t*>(destination->colour);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int si = (srcY + y) * ss + srcX + x;
      // A zero mask byte keeps the destination, the reverse of the 16-bit sprite copy, where set
      // mask bits keep it.
      if (mb && !mb[si]) continue;
      // Source bytes are looked up, not copied, so the table must cover each byte value that
      // occurs in the source, up to 256 entries.
      db[(dstY + y) * ds + dstX + x] = table[sb[si]];
    }
  }
}

void QVLLOffsetCopy16BPP(const QVPlane* source, QVPlane* destination, int16_t srcX, int16_t srcY,
                         int16_t width, int16_t height, int16_t dstX, int16_t dstY, int16_t dRed,
                         int16_t dGreen, int16_t dBlue) {
  if (!source || !destination || !source->colour || !destination->colour) return;
  if (!QVClipCopy(source, destination, &srcX, &srcY, &dstX, &dstY, &width, &height)) return;
  const int ss = source->stride, ds = destination->stride;
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int si = (srcY + y) * ss + srcX + x;
      if (source->mask && !source->mask[si]) continue;
      uint8_t r, g, b;
      QVRGB565ToRGB(source->colour[si], &r, &g, &b);
      // Without the clamp, a sum outside 0-255 would spill into a neighbouring field when packed.
      // Packing rounds down, so small offsets act unevenly: red 8 plus 7 is 15 and packs as 8
      // again, while red 8 minus 1 is 7 and packs as 0.
      int nr = clamp(r + dRed), ng = clamp(g + dGreen), nb = clamp(b + dBlue);
      destination->colour[(dstY + y) * ds + dstX + x] =
          uint16_t(((nr & 0xF8) << 8) | ((ng & 0xFC) << 3) | (nb >> 3));
    }
  }
}

// Only a null plane is an error; a sprite clipped away entirely, or a missing drawing plane, still
// answers QVSTATUS_OK. The sprite clip is applied here, and the limits of the two planes are left
// to the copy routine.
QVStatus QVSpriteDraw(const QVPlane* plane, int16_t srcX, int16_t srcY, int16_t dstX, int16_t dstY,
                      int16_t width, int16_t height) {
  if (!plane) return QVSTATUS_BADPLANE;
  int sx = srcX, sy = srcY, dx = dstX, dy = dstY, w = width, h = height;
  if (g_spriteClip.enabled) {
    const QVRect& c = g_spriteClip.rect;
    if (dx > c.x + c.w || dy > c.y + c.h || dx + w < c.x || dy + h < c.y) return QVSTATUS_OK;
    // The source origin advances with the destination so the visible part does not shift. With a
    // clip at x = 10 of width 20, a sprite at dx = 4 with w = 30 loses 6 on the left (dx = 10, sx
    // = 6, w = 24), and then w is cut to 20.
    if (dx < c.x) {
      int d = c.x - dx;
      w -= d, dx += d, sx += d;
    }
    if (dx + w > c.x + c.w) w = c.x + c.w - dx;
    if (dy < c.y) {
      int d = c.y - dy;
      h -= d, dy += d, sy += d;
    }
    if (dy + h > c.y + c.h) h = c.y + c.h - dy;
  }
  // A sprite that merely touches the clip's edge passes the first rejection test and arrives here
  // with zero width or height.
  if (w <= 0 || h <= 0 || !g_drawPlane) return QVSTATUS_OK;
  if (g_screenDepth == 32)
    QVLLSpriteCopy32BPP(plane, g_drawPlane, int16_t(sx), int16_t(sy), int16_t(w), int16_t(h), int16_t(dx),
                        int16_t(dy));
  else
    QVLLSpriteCopy16BPP(plane, g_drawPlane, int16_t(sx), int16_t(sy), int16_t(w), int16_t(h), int16_t(dx),
                        int16_t(dy));
  return QVSTATUS_OK;
}

// The rectangle is copied, so the caller's need not outlive the call. Null changes nothing; it
// does not switch clipping off, which takes QVDisableClipRect.
void QVSetClipRect(const QVRect* rect) {
  if (!rect) return;
  g_spriteClip.rect = *rect;
  g_spriteClip.enabled = 1;
}
void QVSetClipRectXYWH(int16_t x, int16_t y, int16_t w, int16_t h) {
  QVRect r = {x, y, w, h};
  QVSetClipRect(&r);
}
void QVDisableClipRect() { g_spriteClip.enabled = 0; }

// ---- Pixels ----

void QVBlendAddPixel565(uint16_t* pixel, uint16_t colour, uint16_t alpha) {
  // Alpha must stay at or below 271 so that the addend's channels fit their fields. At alpha 128 a
  // full red of 31 adds 31 x 8 / 16 = 15, so a red of 20 reaches 35 and saturates at 31.
  if (pixel) *pixel = QVAddSat565(*pixel, QVAddend565(colour, alpha));
}

void QVBlendARGBPixel(uint32_t* pixel, uint32_t argb, uint16_t alpha) {
  if (!pixel) return;
  uint32_t a = argb >> 24;
  if (a == 0) return;
  // An alpha of 255 already counts as full here, and the whole value is stored, top byte included.
  if (a == 255 && alpha >= 255) {
    *pixel = argb;
    return;
  }
  // The two alphas combine into one weight out of 256: alpha 256 with a = 128 gives 128, which
  // takes a channel from 0 towards 200 to 100. The arithmetic is signed because the source channel
  // may be darker than the destination.
  int32_t f = int32_t(alpha) * int32_t(a) / 256;
  uint32_t d = *pixel, out = 0;
  // The loop covers only the three colour bytes, so a blended pixel ends with a top byte of 0.
  for (int shift = 0; shift <= 16; shift += 8) {
    int32_t dc = (d >> shift) & 0xFF, sc = (argb >> shift) & 0xFF;
    out |= uint32_t((dc + (sc - dc) * f / 256) & 0xFF) << shift;
  }
  *pixel = out;
}

// The caller must guarantee a drawing plane with colour pixels and a position inside it, because
// this is a direct store. The other plot functions pass straight through to it and carry the same
// precondition.
void QVLLPlot(int16_t x, int16_t y, uint16_t colour) {
  g_drawPlane->colour[y * g_drawPlane->stride + x] = colour;
}
void QVLLPlotMany(const QVPlotPoint* list, int count) {
  for (int i = 0; i < count; ++i) QVLLPlot(list[i].x, list[i].y, list[i].colour);
}
void QVPlot(int16_t x, int16_t y, uint16_t colour) { QVLLPlot(x, y, colour); }
void QVPlotMany(const QVPlotPoint* list, int count) { QVLLPlotMany(list, count); }

void QVDrawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour) {
  QVPlane* p = g_drawPlane;
  if (!p || !p->colour) return;
  int x = x0, y = y0;
  // This is Bresenham's algorithm with dy held negative, so one error term serves every slope.
  // From (0, 0) to (3, 1), dx = 3, dy = -1 and err = 2, and the pixels drawn are (0, 0), (1, 0)
  // and (2, 1).
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (x != x1 || y != y1) {
    // Clipping is done per pixel while the stepping continues outside the plane, so the visible
    // part keeps the exact path of the full line.
    if (x >= 0 && y >= 0 && x < p->width && y < p->height) p->colour[y * p->stride + x] = colour;
    // Both tests must use the value taken before either update; when both pass, the step is
    // diagonal.
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x += stepX;
    if (e2 <= dx) err += dx, y += stepY;
  }
}

// ---- Utilities ----

void QVRGB565ToRGB(uint16_t c, uint8_t* r, uint8_t* g, uint8_t* b) {
  *r = uint8_t((c >> 8) & 0xF8);
  *g = uint8_t((c >> 3) & 0xFC);
  *b = uint8_t((c << 3) & 0xF8);
}

// Distance is the sum of squared channel differences, at most 3 x 255 x 255 = 195075. The strict
// comparison keeps the lowest index on a tie, so pure black answers 215, the last cube entry, and
// not 255.
uint8_t QVClosestColour(const QVRGBRecord* rgb) {
  uint8_t best = 0;
  int32_t bestDistance = INT32_MAX;
  for (int i = 0; i < 256; ++i) {
    uint32_t e = g_colourTable[i];
    int dr = int(e & 0xFF) - rgb->red, dg = int((e >> 8) & 0xFF) - rgb->green,
        db = int((e >> 16) & 0xFF) - rgb->blue;
    int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) bestDistance = distance, best = uint8_t(i);
  }
  return best;
}

uint8_t QVGetColourIndex(uint8_t r, uint8_t g, uint8_t b) {
  QVRGBRecord rec = {0, r, g, b};
  return QVClosestColour(&rec);
}

// The right and bottom edges are exclusive, so adjoining rectangles share no point and one with
// zero width or height contains none.
uint8_t QVPointInRect(int16_t x, int16_t y, const QVRect* rect) {
  return rect->x <= x && x < rect->x + rect->w && rect->y <= y && y < rect->y + rect->h;
}

// Rectangles that do not meet give zero width or height, never a negative size. For x = 0, w = 10
// and x = 6, w = 10 the result is x = 6, w = 4. Both inputs are read in full before out is
// written, so out may be one of them.
void QVIntersectRect(const QVRect* a, const QVRect* b, QVRect* out) {
  int x0 = std::max(a->x, b->x), y0 = std::max(a->y, b->y);
  int x1 = std::min(a->x + a->w, b->x + b->w), y1 = std::min(a->y + a->h, b->y + b->h);
  out->x = int16_t(x0), out->y = int16_t(y0);
  out->w = int16_t(std::max(0, x1 - x0)), out->h = int16_t(std::max(0, y1 - y0));
}

void QVSetRect(QVRect* rect, int16_t x, int16_t y, int16_t w, int16_t h) { *rect = {x, y, w, h}; }
void QVCopyRect(const QVRect* from, QVRect* to) { *to = *from; }
