// Fills, blends, gradients and masked copies, checked pixel by pixel on small planes against
// per-channel arithmetic, at the alpha edges and at every plane edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/qv_blit.h"
#include "core/qv_plane.h"
#include "core/qv_rows565.h"

namespace {

// Owns a plane for one scope. Pass it by reference: a copy would delete the same buffers a second
// time. Pixels are reached through the stride, counted in 16-bit words, so the accessors suit
// 16-bit planes; maskAt needs a plane made with a mask.
struct OwnedPlane {
  QVPlane p{};
  OwnedPlane(int w, int h, bool mask) { EXPECT_EQ(QVCreatePlanePtr(&p, int16_t(w), int16_t(h), mask), 0); }
  ~OwnedPlane() { (void)QVDeletePlanePtr(&p); }
  uint16_t& at(int x, int y) { return p.colour[y * p.stride + x]; }
  uint16_t& maskAt(int x, int y) { return p.mask[y * p.stride + x]; }
  void fillWith(uint16_t v) { std::fill_n(p.colour, p.stride * p.height, v); }
};

constexpr int R(uint16_t c) { return c >> 11; }
constexpr int G(uint16_t c) { return (c >> 5) & 63; }
constexpr int B(uint16_t c) { return c & 31; }
// Nothing is masked here, so a channel out of range would spill into its neighbour. The callers
// clamp or stay within 31, 63, 31.
constexpr uint16_t Pack(int r, int g, int b) { return uint16_t(r << 11 | g << 5 | b); }
// Rounds down for negative values too, where C++ division rounds towards zero. For red from 31 to
// 0 at half strength, -31 x 16 / 32 is -15.5 and must become -16, giving 15; truncation would give
// 16. The divisor has to be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Per-channel model of the blend: d + floor((s - d) x a / 32), a = alpha >> 3.
uint16_t ModelBlend(uint16_t d, uint16_t s, int alpha) {
  // Alpha shrinks to steps of 8: 0 to 7 give 0, 128 gives 16, 255 gives 31, and 256 gives 32, the
  // full way.
  int a = alpha >> 3;
  return Pack(R(d) + FloorDiv((R(s) - R(d)) * a, 32), G(d) + FloorDiv((G(s) - G(d)) * a, 32),
              B(d) + FloorDiv((B(s) - B(d)) * a, 32));
}
// Per-channel model of the additive rule: d + s x (alpha >> 4) / 16, saturated.
uint16_t ModelAdd(uint16_t d, uint16_t s, int alpha) {
  // Additive alpha has coarser steps of 16: 255 gives 15, so white adds 31 x 15 / 16 = 29 in red
  // and 59 in green, and anything below 16 adds nothing.
  int b = alpha >> 4;
  return Pack(std::min(31, R(d) + R(s) * b / 16), std::min(63, G(d) + G(s) * b / 16),
              std::min(31, B(d) + B(s) * b / 16));
}

// Fills a single pixel and returns it. The destination plane is global drawing state, so it is set
// just before the fill, and the pixel is read before the plane is deleted on return.
uint16_t FillOne(uint16_t dest, uint16_t colour, uint16_t flags, uint16_t alpha) {
  OwnedPlane pl(1, 1, false);
  pl.at(0, 0) = dest;
  EXPECT_GE(QVDrawToPlanePtr(&pl.p), 0);
  QVLLFill16BPP(0, 0, 1, 1, colour, flags, alpha);
  return pl.at(0, 0);
}

// White and black at half strength both end at 0x7BEF, which is 15, 31, 15. The saturation cases
// start at half of one channel and add the full channel: an overflow must stop at the maximum and
// not carry into the next channel.
TEST(Fill16, KnownPixelsAtTheAlphaEdges) {
  struct Case {
    const char* name;
    uint16_t dest, colour, flags, alpha, expected;
  } cases[] = {
      {"white half over black", 0x0000, 0xFFFF, 0, 128, 0x7BEF},
      {"black half over white rounds down too", 0xFFFF, 0x0000, 0, 128, 0x7BEF},
      {"opaque copies", 0x1234, 0xBEEF, 0, 256, 0xBEEF},
      {"above opaque copies", 0x1234, 0xBEEF, 0, 300, 0xBEEF},
      {"255 is 31/32 of the way", 0x0000, 0xFFFF, 0, 255, Pack(30, 61, 30)},
      {"below 8 moves nothing", 0x0000, 0xFFFF, 0, 7, 0x0000},
      {"alpha 0 moves nothing", 0x4321, 0xFFFF, 0, 0, 0x4321},
      {"additive stays white", 0xFFFF, 0x0841, QV_DRAW_ADDITIVE, 256, 0xFFFF},
      {"additive red saturates alone", 0x8000, 0xF800, QV_DRAW_ADDITIVE, 256, 0xF800},
      {"additive green saturates alone", 0x0400, 0x07E0, QV_DRAW_ADDITIVE, 256, 0x07E0},
      {"additive blue saturates alone", 0x0010, 0x001F, QV_DRAW_ADDITIVE, 256, 0x001F},
      {"additive at 255 takes 15/16", 0x0000, 0xFFFF, QV_DRAW_ADDITIVE, 255, Pack(29, 59, 29)},
      {"additive below 16 adds nothing", 0x0000, 0xFFFF, QV_DRAW_ADDITIVE, 15, 0x0000},
  };
  for (const Case& c : cases) EXPECT_EQ(FillOne(c.dest, c.colour, c.flags, c.alpha), c.expected) << c.name;
}

TEST(Fill16, BlendAndAddMatchPerChannelArithmeticForEveryAlpha) {
  const uint16_t colours[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410, 0x7BEF, 0x1234, 0xA5C3, 0x0821};
  for (int alpha = 0; alpha <= 256; ++alpha)
    for (uint16_t d : colours)
      for (uint16_t s : colours) {
        // At 256 the fill is a plain copy. The model would agree, since its factor is then 32 of
        // 32; the branch states the rule outright.
        ASSERT_EQ(FillOne(d, s, 0, uint16_t(alpha)), alpha >= 256 ? s : ModelBlend(d, s, alpha))
            << "blend d=" << d << " s=" << s << " alpha=" << alpha;
        ASSERT_EQ(FillOne(d, s, QV_DRAW_ADDITIVE, uint16_t(alpha)), ModelAdd(d, s, alpha))
            << "add d=" << d << " s=" << s << " alpha=" << alpha;
      }
}

TEST(Fill16, WritesExactlyTheRectangleForEveryStartAndLength) {
  // Covers the widened inner loops' heads and tails: every x0 and length on one row.
  for (uint16_t alpha : {uint16_t(256), uint16_t(128)})
    for (int x0 = 0; x0 < 5; ++x0)
      for (int n = 0; n <= 19; ++n) {
        // The longest run ends at column 4 + 19 = 23, so a free column stays to its right, and
        // there is a free row above and below to catch stray writes.
        OwnedPlane pl(24, 3, false);
        pl.fillWith(0x0000);
        EXPECT_GE(QVDrawToPlanePtr(&pl.p), 0);
        // Right and bottom are exclusive: x0 to x0 + n covers n pixels of row 1, and n = 0 must
        // write nothing.
        QVLLFill16BPP(int16_t(x0), 1, int16_t(x0 + n), 2, 0xFFFF, 0, alpha);
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < 24; ++x) {
            bool inside = y == 1 && x >= x0 && x < x0 + n;
            ASSERT_EQ(pl.at(x, y), inside ? (alpha == 256 ? 0xFFFF : 0x7BEF) : 0)
                << "x0=" << x0 << " n=" << n << " alpha=" << alpha << " at " << x << "," << y;
          }
      }
}

// This level does not clip: a rectangle that leaves the plane on any side, or has its right edge
// before its left, is dropped whole, including the part that would have fitted. Clipping must
// happen before the call.
TEST(Fill16, RefusesRectanglesOutsideThePlane) {
  OwnedPlane pl(4, 4, false);
  EXPECT_GE(QVDrawToPlanePtr(&pl.p), 0);
  QVLLFill16BPP(-1, 0, 2, 2, 0xFFFF, 0, 256);
  QVLLFill16BPP(0, 0, 5, 2, 0xFFFF, 0, 256);
  QVLLFill16BPP(0, 3, 4, 5, 0xFFFF, 0, 256);
  QVLLFill16BPP(3, 0, 2, 4, 0xFFFF, 0, 256);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(pl.p.colour[i], 0) << i;
}

TEST(Gradient16, RowsStepFromTopTowardsBottom) {
  OwnedPlane pl(3, 4, false);
  EXPECT_GE(QVDrawToPlanePtr(&pl.p), 0);
  QVLLGradientFill16BPP(0, 0, 3, 4, 0x0000, 0xF800, 0, 256);
  // Red 31 counts as 248 in 8 bits, so four rows step by 62: 0, 62, 124, 186, which shift back to
  // 0, 7, 15, 23. The bottom colour itself is never reached.
  const uint16_t rows[] = {0x0000, 0x3800, 0x7800, 0xB800};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(pl.at(x, y), rows[y]) << x << "," << y;

  // Falling channels truncate towards zero; blend and additive take each row's colour.
  pl.fillWith(0x0000);
  QVLLGradientFill16BPP(0, 0, 1, 4, 0xFFFF, 0x0000, 0, 256);
  EXPECT_EQ(pl.at(0, 1), Pack(23, 47, 23)) << "248 - 62 = 186 red, 252 - 63 = 189 green";
  pl.fillWith(0x0000);
  // With the same colour at top and bottom the gradient is flat, so the last row must equal an
  // ordinary half-strength fill.
  QVLLGradientFill16BPP(1, 0, 2, 4, 0xFFFF, 0xFFFF, 0, 128);
  EXPECT_EQ(pl.at(1, 3), 0x7BEF);
  pl.fillWith(0x8000);
  QVLLGradientFill16BPP(2, 0, 3, 4, 0xF800, 0xF800, QV_DRAW_ADDITIVE, 256);
  EXPECT_EQ(pl.at(2, 0), 0xF800);
}

// Reference of a masked copy into an unclipped-by-arithmetic destination: every source pixel
// of the rectangle that lands on the destination and lies inside the source is combined.
void ModelCopy(OwnedPlane& src, std::vector<uint16_t>& dst, int dw, int dh, int sx, int sy, int dx, int dy,
               int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int X = dx + x, Y = dy + y, SX = sx + x, SY = sy + y;
      if (X < 0 || Y < 0 || X >= dw || Y >= dh || SX < 0 || SY < 0 || SX >= src.p.width || SY >= src.p.height)
        continue;
      // Set mask bits keep the destination and clear bits take the source, bit by bit. A source
      // without a mask counts as all clear, so everything is copied.
      uint16_t s = src.at(SX, SY), m = src.p.mask ? src.maskAt(SX, SY) : 0;
      dst[Y * dw + X] = uint16_t((s & ~m) | (dst[Y * dw + X] & m));
    }
}

TEST(SpriteCopy16, MaskedCopyClipsAtEveryPlaneEdge) {
  OwnedPlane src(5, 4, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      // The source pixels all differ, so a copy that is off by one row or column cannot pass
      // unnoticed.
      src.at(x, y) = uint16_t(0x1000 + y * 16 + x);
      src.maskAt(x, y) = (x + y) % 3 == 0 ? 0xFFFF : 0x0000;
    }
  // The offsets run from wholly off the left or top, through partial overlaps, to wholly off the
  // right or bottom of the 6 x 5 destination.
  const int offsets[] = {-6, -5, -4, -1, 0, 1, 3, 4, 5, 6, 7};
  for (int dx : offsets)
    for (int dy : offsets)
      for (int sx : {-2, 0, 1})
        for (int sy : {-1, 0, 2}) {
          // A fresh destination for each combination, compared in full: pixels outside the copy
          // must still hold 0xAAAA. The size asked for stays 5 x 4 even when the source start is
          // shifted, so the source side needs clipping too.
          OwnedPlane dst(6, 5, false);
          dst.fillWith(0xAAAA);
          std::vector<uint16_t> expect(30, 0xAAAA);
          ModelCopy(src, expect, 6, 5, sx, sy, dx, dy, 5, 4);
          QVLLSpriteCopy16BPP(&src.p, &dst.p, int16_t(sx), int16_t(sy), 5, 4, int16_t(dx), int16_t(dy));
          for (int i = 0; i < 30; ++i)
            ASSERT_EQ(dst.p.colour[i], expect[i])
                << "src " << sx << "," << sy << " dst " << dx << "," << dy << " pixel " << i;
        }
}

TEST(SpriteCopy16, ClipCopyAnswersNothingClippedOrWhole) {
  OwnedPlane src(20, 20, false), dst(240, 268, false);
  // The result is 0 for nothing to draw, 1 for a rectangle that was or may have been cut, 2 for
  // one well inside both planes. A cut moves both sides together: from column -5 the copy starts
  // at 0 with width 20 - 5 = 15.
  struct Case {
    int sx, sy, dx, dy, w, h, result, ox, ow;
  } cases[] = {
      {0, 0, 10, 10, 10, 10, 2, 10, 10},   // wholly inside both
      {0, 0, 10, 10, 20, 20, 1, 10, 20},   // reaching the source's edge counts as clipped
      {0, 0, -20, 0, 20, 20, 0, -20, 20},  // ends exactly at column 0
      {0, 0, 240, 0, 20, 20, 0, 240, 20},  // starts at the right edge
      {0, 0, -5, 0, 20, 20, 1, 0, 15},     // cut at the left
      {0, 0, 230, 0, 20, 20, 1, 230, 10},  // cut at the right
      {-3, 0, 0, 0, 20, 20, 1, 3, 17},     // source starts before its plane
      {15, 0, 0, 0, 20, 20, 1, 0, 5},      // source runs past its plane
      {0, 0, 0, 0, 0, 20, 0, 0, 0},        // empty
  };
  for (const Case& c : cases) {
    int16_t sx = int16_t(c.sx), sy = int16_t(c.sy), dx = int16_t(c.dx), dy = int16_t(c.dy), w = int16_t(c.w),
            h = int16_t(c.h);
    // All six values are changed in place, so they are copied into locals and the case stays
    // intact for the messages.
    int r = QVClipCopy(&src.p, &dst.p, &sx, &sy, &dx, &dy, &w, &h);
    EXPECT_EQ(r, c.result) << c.sx << "," << c.dx;
    // After a result of 0 the rectangle has no meaning to a caller, so its values are not
    // compared.
    if (r) {
      EXPECT_EQ(dx, c.ox) << c.sx << "," << c.dx;
      EXPECT_EQ(w, c.ow) << c.sx << "," << c.dx;
    }
  }
}

TEST(SpriteDraw, ClipRectangleCutsTheSourceWithTheDestination) {
  OwnedPlane src(20, 20, false), dst(240, 268, false);
  // Column values start at 1, so a zero in the destination can only mean that nothing was written
  // there.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) src.at(x, y) = uint16_t(x + 1);
  EXPECT_GE(QVDrawToPlanePtr(&dst.p), 0);
  QVSetClipRectXYWH(0, 0, 240, 268);
  EXPECT_EQ(QVSpriteDraw(&src.p, 0, 0, -5, 0, 20, 20), QVSTATUS_OK);
  // Drawn at -5, the sprite loses its first five columns: destination column 0 shows source column
  // 5, whose value is 6. Column 15 is the first one past the sprite.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(dst.at(x, 3), x < 15 ? x + 6 : 0) << x;

  // A narrower clip: only columns 100-103 and rows 50-51 are written.
  dst.fillWith(0);
  QVSetClipRectXYWH(100, 50, 4, 2);
  EXPECT_EQ(QVSpriteDraw(&src.p, 0, 0, 95, 45, 20, 20), QVSTATUS_OK);
  int written = 0;
  for (int y = 0; y < 268; ++y)
    for (int x = 0; x < 240; ++x)
      if (dst.at(x, y)) {
        ++written;
        EXPECT_TRUE(x >= 100 && x < 104 && y >= 50 && y < 52) << x << "," << y;
        // The sprite starts at 95, so clip column 100 must show source column 5. Cutting the
        // destination without moving the source start would show column 0 instead.
        EXPECT_EQ(dst.at(x, y), x - 95 + 1);
      }
  EXPECT_EQ(written, 8);
  // Touching the clip's right edge draws nothing.
  dst.fillWith(0);
  // The clip covers columns 100 to 103. One sprite starts at 104, the other covers 80 to 99, so
  // both miss it by exactly nothing.
  EXPECT_EQ(QVSpriteDraw(&src.p, 0, 0, 104, 50, 20, 20), QVSTATUS_OK);
  EXPECT_EQ(QVSpriteDraw(&src.p, 0, 0, 80, 50, 20, 20), QVSTATUS_OK);
  for (int i = 0; i < 240 * 268; ++i) ASSERT_EQ(dst.p.colour[i], 0) << i;
  // The clip rectangle is global, so it is switched off again for the tests that follow.
  QVDisableClipRect();
  EXPECT_EQ(QVSpriteDraw(nullptr, 0, 0, 0, 0, 1, 1), QVSTATUS_BADPLANE);
}

// Entries read as 0xBBGGRR. Within the first 108, the index is red step x 18 + blue step x 6 +
// green step, with blue going from 0xFF to 0x99: 5 x 18 + 2 x 6 + 5 = 107 is 0x990000. The second
// 108 repeat this from blue 0x66 down to 0.
TEST(ColourTable, EntriesAndClosestColour) {
  EXPECT_EQ(g_colourTable[0], 0xFFFFFFu);
  EXPECT_EQ(g_colourTable[1], 0xFFCCFFu) << "green steps first";
  EXPECT_EQ(g_colourTable[6], 0xCCFFFFu) << "then blue";
  EXPECT_EQ(g_colourTable[18], 0xFFFFCCu) << "then red";
  EXPECT_EQ(g_colourTable[107], 0x990000u);
  EXPECT_EQ(g_colourTable[215], 0x000000u);
  EXPECT_EQ(g_colourTable[108], 0x66FFFFu);
  EXPECT_EQ(g_colourTable[216], 0x111111u);
  EXPECT_EQ(g_colourTable[225], 0xEEEEEEu);
  EXPECT_EQ(g_colourTable[228], 0x800080u);
  EXPECT_EQ(g_colourTable[229], 0x008000u);
  EXPECT_EQ(g_colourTable[231], 0x010000u);
  EXPECT_EQ(g_colourTable[255], 0u);
  EXPECT_EQ(QVGetColourIndex(255, 255, 255), 0);
  EXPECT_EQ(QVGetColourIndex(0, 0, 0), 215) << "ties with 255 keep the lower index";
  EXPECT_EQ(QVGetColourIndex(0x80, 0, 0), 227);
}

TEST(Pixels, ArgbBlendAndRectHelpers) {
  uint32_t p = 0x00102030;
  QVBlendARGBPixel(&p, 0x00FFFFFF, 256);
  EXPECT_EQ(p, 0x00102030u) << "alpha byte 0 leaves the pixel";
  // An opaque source is copied whole, including its alpha byte. A mixed pixel instead ends with an
  // alpha byte of 0, as the next step shows.
  QVBlendARGBPixel(&p, 0xFF405060, 256);
  EXPECT_EQ(p, 0xFF405060u);
  p = 0;
  QVBlendARGBPixel(&p, 0x80FF00FF, 256);
  EXPECT_EQ(p, 0x007F007Fu) << "f = 128: half way, alpha byte cleared";

  QVRect a = {0, 0, 10, 10}, b = {5, 8, 10, 10}, out;
  QVIntersectRect(&a, &b, &out);
  // Packs the four values into one number so that a single check covers them: x 5, y 8, w 5, h 2
  // make 5852.
  EXPECT_EQ(out.x * 1000 + out.y * 100 + out.w * 10 + out.h, 5 * 1000 + 8 * 100 + 5 * 10 + 2);
  QVRect c = {20, 20, 5, 5};
  QVIntersectRect(&a, &c, &out);
  EXPECT_EQ(out.w, 0);
  EXPECT_EQ(out.h, 0);
  // Left and top edges belong to a rectangle, right and bottom do not: row 9 is the last one
  // inside a height of 10, column 10 is already outside.
  EXPECT_TRUE(QVPointInRect(0, 9, &a));
  EXPECT_FALSE(QVPointInRect(10, 0, &a));
}

TEST(Depth32, FillAndCopyTakeTwoWordsPerPixel) {
  // The depth is global and decides the layout of the planes created next, so it is set before
  // them. A row of three pixels then takes six 16-bit words.
  g_screenDepth = 32;
  QVPlane dst{}, src{};
  ASSERT_EQ(QVCreatePlanePtr(&dst, 3, 2, 0), 0);
  ASSERT_EQ(QVCreatePlanePtr(&src, 2, 1, 1), 0);
  EXPECT_EQ(dst.stride, 6);
  EXPECT_GE(QVDrawToPlanePtr(&dst), 0);
  QVLLFill32BPP(0, 0, 3, 2, 0xFF102030, 0, 256);
  // Joins the two words of a pixel with memcpy, as reading them through a uint32_t pointer would
  // break the aliasing rules.
  auto px = [&](const QVPlane& p, int x, int y) {
    uint32_t v;
    std::memcpy(&v, p.colour + y * p.stride + 2 * x, 4);
    return v;
  };
  EXPECT_EQ(px(dst, 2, 1), 0xFF102030u);
  const uint32_t pixels[2] = {0xFFFFFFFF, 0x00ABCDEF};  // opaque, then alpha byte 0
  std::memcpy(src.colour, pixels, 8);
  // The arguments are source position, size, then destination position, so the two pixels land on
  // columns 1 and 2 of row 1. Column 0 is left out and must keep the fill.
  QVLLSpriteCopy32BPP(&src, &dst, 0, 0, 2, 1, 1, 1);
  EXPECT_EQ(px(dst, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(px(dst, 2, 1), 0xFF102030u) << "a source pixel with alpha 0 leaves the destination";
  EXPECT_EQ(px(dst, 0, 1), 0xFF102030u);
  (void)QVDeletePlanePtr(&dst);
  (void)QVDeletePlanePtr(&src);
  // The other tests build 16-bit planes, so the depth goes back once both planes are deleted.
  g_screenDepth = 16;
}

TEST(DrawLine, StopsBeforeTheEndPointAndClips) {
  OwnedPlane pl(8, 3, false);
  EXPECT_GE(QVDrawToPlanePtr(&pl.p), 0);
  QVDrawLine(-2, 1, 5, 1, 0xFFFF);
  // The line runs from -2 up to but not including 5, so columns 0 to 4 are set. Its start lies
  // outside the plane, which must not shift the visible part.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(pl.at(x, 1), x < 5 ? 0xFFFF : 0) << x;
  QVDrawLine(7, 0, 7, 10, 0x1111);
  EXPECT_EQ(pl.at(7, 2), 0x1111);
}

// The mask has the opposite sense to the sprite copy: non-zero draws. Offsets work on 8-bit
// channels: 128 + 200 is held at 255, giving 31; 128 - 200 is held at 0; 128 + 8 = 136 shifts down
// to 17.
TEST(OffsetCopy16, ChannelsMoveAndClampThroughTheMask) {
  OwnedPlane src(2, 1, true), dst(2, 1, false);
  src.at(0, 0) = 0x8410;  // 128, 128, 128
  src.at(1, 0) = 0xFFFF;
  src.maskAt(0, 0) = 0xFFFF;  // non-zero: drawn
  src.maskAt(1, 0) = 0;       // zero: skipped
  QVLLOffsetCopy16BPP(&src.p, &dst.p, 0, 0, 2, 1, 0, 0, 200, -200, 8);
  EXPECT_EQ(dst.at(0, 0), Pack(31, 0, 17));
  EXPECT_EQ(dst.at(1, 0), 0);
}

// Whole rows end to end copy as one block between planes; within one plane, where source and
// destination overlap, the copy still goes row after row from the top (a downward copy repeats
// the first row).
TEST(SpriteCopy16, UnmaskedWholeRowsCopyAsOneBlockUnlessTheyOverlap) {
  OwnedPlane a(5, 4, false), b(5, 4, false);
  for (int i = 0; i < 20; ++i) a.p.colour[i] = uint16_t(100 + i);
  b.fillWith(0);
  QVLLSpriteCopy16BPP(&a.p, &b.p, 0, 0, 5, 4, 0, 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(b.p.colour[i], 100 + i) << i;
  // Row 0 goes onto row 1 before row 1 is read, and so on down, so row 0 ends up everywhere. A
  // single block move that respects the overlap would give shifted rows instead.
  QVLLSpriteCopy16BPP(&a.p, &a.p, 0, 0, 5, 3, 0, 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(a.at(x, y), 100 + x) << x << "," << y;
  QVLLSpriteCopy16BPP(&b.p, &b.p, 0, 2, 5, 2, 0, 0);  // upward: rows 2, 3 onto 0, 1
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b.at(x, y), 100 + (y < 2 ? y + 2 : y) * 5 + x) << x << "," << y;
}

// ---- Row kernels: every vector form against the plain form ----

// Pseudo-random words with the channel edges mixed in (black, white, one channel full).
std::vector<uint16_t> Words(size_t n, uint32_t seed) {
  const uint16_t edges[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x0821, 0x7BEF, 0x8410};
  std::vector<uint16_t> v(n);
  for (size_t i = 0; i < n; ++i) {
    // A fixed linear generator, wrapping at 32 bits, so a seed gives the same words on every run
    // and a failure can be repeated. When the top three bits are zero, about one word in eight, an
    // edge value is taken instead.
    seed = seed * 1664525u + 1013904223u;
    v[i] = (seed >> 29) == 0 ? edges[(seed >> 16) & 7] : uint16_t(seed >> 8);
  }
  return v;
}
// Mask words: 0 draws; 0xFFFF and any other non-zero word keep the destination.
std::vector<uint16_t> MaskWords(size_t n, uint32_t seed) {
  std::vector<uint16_t> m = Words(n, seed);
  // The two low bits choose the sort of word: 0 gives a clear mask, 1 a full one, and 2 or 3 keep
  // a partly set word, which a kernel testing for 0xFFFF alone would treat wrongly.
  for (uint16_t& w : m) w = (w & 3) == 0 ? uint16_t(0) : (w & 3) == 1 ? uint16_t(0xFFFF) : uint16_t(w | 1);
  return m;
}

// Form 0 is the plain one and the reference. Forms 1 and 2 are null where they are not available,
// so the list may hold none, one or both.
std::vector<const QVRows565*> VectorForms() {
  std::vector<const QVRows565*> forms;
  for (int f = 1; f < 3; ++f)
    if (QVRows565Form(f)) forms.push_back(QVRows565Form(f));
  return forms;
}

// Widths 1 to 33 (either side of the 8- and 16-pixel steps) at four alignments, with guard
// words either side that no kernel may touch.
TEST(Rows565, VectorFormsEqualThePlainFormForEveryWidthAlphaAndMask) {
  const QVRows565& plain = *QVRows565Form(0);
  if (VectorForms().empty())
    GTEST_SKIP() << "this build keeps to the plain form (not x86-64, or ThreadSanitizer)";
  const uint16_t alphas[] = {0, 1, 127, 128, 255, 256};
  constexpr int kGuard = 20;
  int checked = 0;
  for (const QVRows565* form : VectorForms())
    for (int n = 1; n <= 33; ++n)
      for (int start = 0; start < 4; ++start)
        for (uint16_t alpha : alphas)
          for (int job = 0; job < 7; ++job) {
            const uint32_t seed = uint32_t(n * 977 + start * 131 + alpha * 7 + job);
            // The destination has 20 guard words before the run and, after the largest start shift
            // of 3, at least 17 behind it.
            const std::vector<uint16_t> d0 = Words(size_t(n + 2 * kGuard), seed),
                                        s = Words(size_t(n + 8), seed + 1),
                                        m = MaskWords(size_t(n + 8), seed + 2);
            std::vector<uint16_t> a = d0, b = d0;
            uint16_t* da = a.data() + kGuard + start;
            uint16_t* db = b.data() + kGuard + start;
            // Blend strength is capped at 31, so 256, whose shift gives 32, is tried as 31; the
            // fill tests show that full strength is a copy. The additive strength does go up to
            // 16.
            const uint32_t blendA = alpha >> 3 > 31 ? 31 : alpha >> 3, k = alpha >> 4;
            // Both forms get the same input and equal copies of the destination. Blend and add run
            // with and without a mask; the two fill jobs take the first source word as their
            // colour.
            switch (job) {
              case 0:
                plain.blend(da, s.data(), nullptr, n, blendA), form->blend(db, s.data(), nullptr, n, blendA);
                break;
              case 1:
                plain.blend(da, s.data(), m.data(), n, blendA),
                    form->blend(db, s.data(), m.data(), n, blendA);
                break;
              case 2: plain.add(da, s.data(), nullptr, n, k), form->add(db, s.data(), nullptr, n, k); break;
              case 3: plain.add(da, s.data(), m.data(), n, k), form->add(db, s.data(), m.data(), n, k); break;
              case 4:
                plain.copyMasked(da, s.data(), m.data(), n), form->copyMasked(db, s.data(), m.data(), n);
                break;
              case 5: plain.fillBlend(da, n, s[0], blendA), form->fillBlend(db, n, s[0], blendA); break;
              case 6: plain.fillAdd(da, n, s[0], k), form->fillAdd(db, n, s[0], k); break;
            }
            // Compares the whole buffers, guards included. The position in the message counts from
            // the first pixel, so a negative one means a write before the run.
            for (size_t i = 0; i < a.size(); ++i)
              ASSERT_EQ(b[i], a[i]) << "job " << job << " n=" << n << " start=" << start << " alpha=" << alpha
                                    << " at " << int(i) - kGuard - start;
            ++checked;
          }
  EXPECT_GT(checked, 0);
}

// Walks through a plane as the rotated and scaled draws make them: both shifts, every sign of
// step, steps of exactly one pixel, and starts in the band just below 0 that truncates to 0.
TEST(Rows565, VectorFetchEqualsThePlainFetchOnEveryWalk) {
  const QVRows565& plain = *QVRows565Form(0);
  // The stride is one more than the width, so code that mixes them up reads from the wrong row.
  constexpr int kW = 40, kH = 30, kStride = 41;
  const std::vector<uint16_t> src = Words(size_t(kStride) * kH, 5), mask = MaskWords(size_t(kStride) * kH, 6);
  struct Walk {
    int shift;
    int32_t u, v, du, dv;
  };
  // Positions are fixed-point numbers with 8 or 13 fraction bits, so 256 or 8192 is one pixel. A
  // start of -255 or -8191 is the lowest that still truncates to pixel 0.
  const Walk walks[] = {
      {8, 0, 0, 256, 0},
      {8, 39 * 256 + 255, 5 * 256, -256, 0},
      {8, 3 * 256, 0, 0, 256},
      {8, 7 * 256, 29 * 256, 0, -256},
      {8, -255, -100, 181, 181},
      {8, 39 * 256, 0, -181, 181},
      {8, 100, 29 * 256 + 200, 223, -126},
      {13, -8191, 0, 5461, 2000},
      {13, 0, 29 * 8192, 8192 * 2 / 3, -4096},
  };
  for (const QVRows565* form : VectorForms())
    for (const Walk& w : walks) {
      // The longest run that stays inside the plane.
      int n = 0;
      // Counts points until one falls outside. For the second walk, leftwards from 39 x 256 + 255,
      // that is 41 points: after column 0 at position 255 comes -1, which still reads column 0,
      // and -257 ends it. 64-bit sums keep the probing from overflowing.
      for (int64_t u = w.u, v = w.v; n < 200; ++n, u += w.du, v += w.dv)
        if (u <= -(1 << w.shift) || v <= -(1 << w.shift) || (std::max<int64_t>(u, 0) >> w.shift) >= kW ||
            (std::max<int64_t>(v, 0) >> w.shift) >= kH)
          break;
      ASSERT_GT(n, 0);
      for (int len = 1; len <= n; ++len)
        for (int kind = 0; kind < 3; ++kind) {
          // Four extra words hold 7 or 9 behind the run, so a write past its length shows up in
          // the comparison.
          std::vector<uint16_t> pa(size_t(len) + 4, 7), pb = pa, ma(pa.size(), 9), mb = ma;
          const uint16_t* m = kind ? mask.data() : nullptr;
          plain.fetch(pa.data(), kind == 1 ? ma.data() : nullptr, src.data(), m, kStride, len, w.u, w.v, w.du,
                      w.dv, w.shift);
          form->fetch(pb.data(), kind == 1 ? mb.data() : nullptr, src.data(), m, kStride, len, w.u, w.v, w.du,
                      w.dv, w.shift);
          ASSERT_EQ(pa, pb) << "walk from " << w.u << "," << w.v << " len " << len << " kind " << kind;
          ASSERT_EQ(ma, mb) << "walk from " << w.u << "," << w.v << " len " << len << " kind " << kind;
        }
      // The walk from pixels with slack after them (the wider loads) gives the same pixels.
      std::vector<uint16_t> padded = src;
      // The plain form still reads the unpadded source, so a 0xBEEF from the slack that reached
      // the output would differ.
      padded.resize(src.size() + 2, 0xBEEF);
      for (int len = 1; len <= n; ++len) {
        std::vector<uint16_t> pa(size_t(len) + 4, 7), pb = pa;
        plain.fetch(pa.data(), nullptr, src.data(), nullptr, kStride, len, w.u, w.v, w.du, w.dv, w.shift);
        form->fetchPadded(pb.data(), padded.data(), kStride, len, w.u, w.v, w.du, w.dv, w.shift);
        ASSERT_EQ(pa, pb) << "padded walk from " << w.u << "," << w.v << " len " << len;
      }
    }
}

// Blocks of the quarter-turned walk: every count of points and of runs either side of the
// transpose's eight, both directions of the walk, without a mask, with the mask words, and with
// masked points answering 0; nothing outside the runs is written.
TEST(Rows565, VectorFetchBlockEqualsThePlainFetchBlock) {
  const QVRows565& plain = *QVRows565Form(0);
  // Runs are 37 words apart in the output but at most 30 long, so the gaps between them keep their
  // filler and reveal stray writes.
  constexpr int kW = 40, kH = 30, kStride = 41, kOut = 37;
  const std::vector<uint16_t> src = Words(size_t(kStride) * kH, 7), mask = MaskWords(size_t(kStride) * kH, 8);
  for (const QVRows565* form : VectorForms())
    for (int rowStep : {1, -1})
      for (int rows = 1; rows <= 17; ++rows)
        for (int n = 1; n <= 30; ++n)
          for (int kind = 0; kind < 3; ++kind) {
            // Places the block against the plane's edges: going down, the last point lies on row
            // 29; going up, on row 0. The right edge is touched or missed by up to two columns,
            // depending on n.
            const int col = kW - rows - (n % 3), row = rowStep > 0 ? kH - n : n - 1;
            std::vector<uint16_t> pa(size_t(kOut) * rows, 7), pb = pa, ma(pa.size(), 9), mb = ma;
            const uint16_t* m = kind ? mask.data() : nullptr;
            plain.fetchBlock(pa.data(), kind == 1 ? ma.data() : nullptr, kOut, src.data(), m, kStride, n,
                             rows, col, row, rowStep);
            form->fetchBlock(pb.data(), kind == 1 ? mb.data() : nullptr, kOut, src.data(), m, kStride, n,
                             rows, col, row, rowStep);
            ASSERT_EQ(pa, pb) << "rows " << rows << " n " << n << " step " << rowStep << " kind " << kind;
            ASSERT_EQ(ma, mb) << "rows " << rows << " n " << n << " step " << rowStep << " kind " << kind;
          }
  // The plain block is the walk itself: point i of run t is column col + t of row row + i x step.
  std::vector<uint16_t> out(size_t(kOut) * 3), words(out.size());
  // Five points a run, three runs, from column 10 and row 20 upwards. The mask words come back
  // beside the pixels, and the pixels are then given as they are, masked or not.
  plain.fetchBlock(out.data(), words.data(), kOut, src.data(), mask.data(), kStride, 5, 3, 10, 20, -1);
  for (int t = 0; t < 3; ++t)
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(out[size_t(t * kOut + i)], src[size_t((20 - i) * kStride + 10 + t)]) << t << "," << i;
      EXPECT_EQ(words[size_t(t * kOut + i)], mask[size_t((20 - i) * kStride + 10 + t)]) << t << "," << i;
    }
}

}  // namespace
