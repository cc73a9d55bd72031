// Rotated and scaled plane drawing: the angle table, the quarter and half turns mapped pixel
// by pixel, alpha and additive rules through the mask, clipping, and the by-id variants.
#include <gtest/gtest.h>

#include <vector>

#include "core/qv_app.h"
#include "core/qv_blit.h"
#include "core/qv_rotate.h"
#include "core/qv_rows565.h"
#include "core/qv_screen.h"

namespace {

// Every step-th angle, and the quarter and half turns (the row and column walks).
std::vector<int> AnglesEvery(int step) {
  // Angles run 0 to 255 for a full turn. A quarter turn that the step already hits is not added
  // twice: step 7 gives 37 angles, misses 64, 128 and 192, and so ends with 40.
  std::vector<int> angles;
  for (int angle = 0; angle < 256; angle += step) angles.push_back(angle);
  for (int angle : {64, 128, 192})
    if (angle % step) angles.push_back(angle);
  return angles;
}

// The target is a 64 x 64 plane owned by the fixture, outside the plane table, while the sources
// are table planes. Tests that count pixels without filling first rely on a new plane being all
// zero.
class Rotate : public ::testing::Test {
 protected:
  QVPlane dst{};
  void SetUp() override {
    g_startupConfig.planeTableSize = 0;
    ASSERT_EQ(QVCreatePlaneTable(), 0);
    ASSERT_EQ(QVCreatePlanePtr(&dst, 64, 64, 0), 0);
    EXPECT_GE(QVDrawToPlanePtr(&dst), 0);
    // The draws answer QVSTATUS_FAILED while this is 0, even with a target plane set.
    g_directPixels = 1;
    // The clip is global, and one left over from another test would cut the pictures and spoil the
    // pixel counts.
    QVDisableClipRect();
  }
  void TearDown() override {
    (void)QVDeleteAllPlanes();
    // The planes go first, while the table that lists them still exists.
    QVFreePlaneTable();
    (void)QVDeletePlanePtr(&dst);
    g_directPixels = 0;
    QVDisableClipRect();
  }
  // Table plane `id` of w x h whose pixel (x, y) is 1 + y * w + x; mask optional.
  QVPlane* MakeSource(uint16_t id, int w, int h, bool mask) {
    // Tests that set just some mask entries rely on the new mask being zero, which means drawn; a
    // non-zero entry hides its pixel.
    EXPECT_EQ(QVCreatePlane(id, int16_t(w), int16_t(h), mask), 0);
    QVPlane* p = QVGetPlane(id, 0);
    // Values start at 1 because CountWritten takes 0 for untouched. The running index treats rows
    // as lying w pixels apart, as the expected values in the tests do.
    for (int i = 0; i < w * h; ++i) p->colour[i] = uint16_t(1 + i);
    return p;
  }
  // Unchecked: x and y must lie in 0 to 63.
  uint16_t& at(int x, int y) { return dst.colour[y * dst.stride + x]; }
  // Counts non-zero pixels, so it is meaningful only over a zero background and with source
  // colours other than 0.
  int CountWritten() {
    int n = 0;
    for (int i = 0; i < 64 * 64; ++i) n += dst.colour[i] != 0;
    return n;
  }
};

TEST(RotationTable, SinesCosinesAndRatios) {
  EXPECT_EQ(g_rotationTable[0].sine, 0);
  // The table holds the cosine negated, so callers of QVDrawPlaneRotated must flip its sign. Both
  // values are scaled by 256.
  EXPECT_EQ(g_rotationTable[0].minusCosine, -256);
  // The values are cut, not rounded: 256 times the sine at angle 2 is 12.56 and gives 12, at angle
  // 7 it is 43.76 and gives 43.
  const int16_t firstSines[] = {0, 6, 12, 18, 25, 31, 37, 43};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_rotationTable[i].sine, firstSines[i]) << i;
  EXPECT_EQ(g_rotationTable[64].sine, 256);
  EXPECT_EQ(g_rotationTable[64].minusCosine, 0);
  EXPECT_EQ(g_rotationTable[64].ratio, 0) << "no division by zero";
  EXPECT_EQ(g_rotationTable[128].minusCosine, 256);
  EXPECT_EQ(g_rotationTable[128].sine, 0);
  EXPECT_EQ(g_rotationTable[192].sine, -256);
  EXPECT_EQ(g_rotationTable[32].sine, 181);
  EXPECT_EQ(g_rotationTable[32].minusCosine, -181);
  EXPECT_EQ(g_rotationTable[32].ratio, -32);
  // The ratio is sine * 32 / minusCosine in whole numbers. Here 192 / -255 gives 0, while at angle
  // 32 the result is 181 * 32 / -181 = -32. Only angle 64 and its opposite have a zero divisor.
  EXPECT_EQ(g_rotationTable[1].ratio, 6 * 32 / -255);
}

TEST_F(Rotate, QuarterAndHalfTurnsMapEveryPixel) {
  QVPlane* src = MakeSource(1, 4, 3, false);
  // The centre is source pixel (2, 1), from w / 2 and h / 2. At angle 64 source (0, 0) lands at
  // (+1, -2) from the centre and source (3, 2) at (-1, +1).
  struct Case {
    const char* name;
    int16_t sine, cosine;
    // Destination (x, y) relative to the centre for source (sx, sy), hw = 2, hh = 1.
    int (*dx)(int, int);
    int (*dy)(int, int);
  } cases[] = {
      {"angle 0", 0, 256, [](int sx, int) { return sx - 2; }, [](int, int sy) { return sy - 1; }},
      {"angle 128", 0, -256, [](int sx, int) { return 2 - sx; }, [](int, int sy) { return 1 - sy; }},
      {"angle 64", 256, 0, [](int, int sy) { return 1 - sy; }, [](int sx, int) { return sx - 2; }},
  };
  for (const Case& c : cases) {
    std::fill_n(dst.colour, 64 * 64, 0);
    // The angle argument stays 0 in all three cases while sine and cosine change, so the turn has
    // to come from those two.
    ASSERT_EQ(QVDrawPlaneRotated(src, 30, 20, 0, c.sine, c.cosine, 256, 0), 0) << c.name;
    for (int sy = 0; sy < 3; ++sy)
      for (int sx = 0; sx < 4; ++sx)
        EXPECT_EQ(at(30 + c.dx(sx, sy), 20 + c.dy(sx, sy)), 1 + sy * 4 + sx)
            << c.name << " source " << sx << "," << sy;
    // All 12 source pixels were found at their places above, so a count of 12 means nothing else
    // was drawn.
    EXPECT_EQ(CountWritten(), 12) << c.name;
  }
}

TEST_F(Rotate, QuarterTurnOfWidePlaneStaysInItsBox) {
  // 40 x 20 at angle 64: box of 24 x 44 around the centre; the picture is 20 wide, 40 high.
  QVPlane* src = MakeSource(2, 40, 20, false);
  ASSERT_EQ(QVDrawPlaneRotated(src, 30, 30, 64, 256, 0, 256, 0), 0);
  // The starting values lie outside the plane, so a draw that writes nothing fails the four checks
  // instead of passing by chance.
  int minX = 99, maxX = -1, minY = 99, maxY = -1;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      if (at(x, y))
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
        maxY = std::max(maxY, y);
  // The picture is not symmetric about the centre, because the source centre is pixel (20, 10) of
  // an even size. Source rows 0 to 19 land at x = 10 - row, which is +10 down to -9, and columns 0
  // to 39 at y = column - 20, which is -20 to +19.
  EXPECT_EQ(minX, 30 - 9);
  EXPECT_EQ(maxX, 30 + 10);
  EXPECT_EQ(minY, 30 - 20);
  EXPECT_EQ(maxY, 30 + 19);
  EXPECT_EQ(CountWritten(), 800);
}

TEST_F(Rotate, AlphaAndAdditiveFollowTheFillRules) {
  QVPlane* src = MakeSource(3, 2, 2, true);
  for (int i = 0; i < 4; ++i) src->colour[i] = 0xFFFF;
  src->mask[3] = 0xFFFF;  // bottom-right transparent
  // "drawn" is expected where the opaque source pixel (0, 0) lands and "hidden" where the masked
  // (1, 1) lands. Half of white is 15, 31, 15 per channel, which packs to 0x7BEF. Added to 0x8000,
  // red would be 16 + 31 and stops at 31.
  struct Case {
    const char* name;
    uint16_t alpha, flags, before, drawn, hidden;
  } cases[] = {
      {"copy through mask", 256, 0, 0x0000, 0xFFFF, 0x0000},
      {"blend through mask", 128, 0, 0x0000, 0x7BEF, 0x0000},
      {"additive through mask", 256, QV_ROTATE_ADDITIVE, 0x8000, 0xFFFF, 0x8000},
      {"additive at 128 adds half", 128, QV_ROTATE_ADDITIVE, 0x0000, 0x7BEF, 0x0000},
      {"mask ignored", 256, QV_ROTATE_NOMASK, 0x0000, 0xFFFF, 0xFFFF},
      {"no mask: additive has no effect", 128, QV_ROTATE_NOMASK | QV_ROTATE_ADDITIVE, 0x0000, 0x7BEF, 0x7BEF},
  };
  for (const Case& c : cases) {
    std::fill_n(dst.colour, 64 * 64, c.before);
    ASSERT_EQ(QVDrawPlaneRotated(src, 10, 10, 0, 0, 256, c.alpha, c.flags), 0) << c.name;
    // With the centre at source pixel (1, 1), source (0, 0) falls on (9, 9) and the masked (1, 1)
    // on (10, 10); (12, 12) lies outside the picture.
    EXPECT_EQ(at(9, 9), c.drawn) << c.name;
    EXPECT_EQ(at(10, 10), c.hidden) << c.name;
    EXPECT_EQ(at(12, 12), c.before) << c.name << ": outside untouched";
  }
}

TEST_F(Rotate, ClipsAtPlaneEdgesAndTheSpriteClip) {
  QVPlane* src = MakeSource(4, 10, 10, false);
  // Centred on every corner and beyond: only the plane's own pixels change (the sanitizers
  // watch the rest).
  for (int cx : {-5, 0, 63, 68})
    for (int cy : {-5, 0, 63, 68})
      for (int angle : {0, 37, 64, 150}) {
        const QVRotationEntry& e = g_rotationTable[angle];
        // The sign flip turns the table's minusCosine into the cosine the draw takes.
        ASSERT_EQ(QVDrawPlaneRotated(src, int16_t(cx), int16_t(cy), uint16_t(angle), e.sine,
                                     int16_t(-e.minusCosine), 256, 0),
                  0);
      }
  std::fill_n(dst.colour, 64 * 64, 0);
  // The clip leaves columns 20 to 22 and rows 20 and 21, which is 6 pixels. The centre pixel shows
  // source (5, 5), value 56.
  QVSetClipRectXYWH(20, 20, 3, 2);
  ASSERT_EQ(QVDrawPlaneRotated(src, 20, 20, 0, 0, 256, 256, 0), 0);
  EXPECT_EQ(CountWritten(), 6);
  EXPECT_EQ(at(20, 20), 1 + 5 * 10 + 5);
  QVSetClipRectXYWH(40, 40, 5, 5);
  // The plane is not cleared before this draw, so the count of 6 below is the earlier picture
  // still standing. This one covers 5 to 14 and never meets the clip at 40.
  ASSERT_EQ(QVDrawPlaneRotated(src, 10, 10, 0, 0, 256, 256, 0), 0);
  EXPECT_EQ(CountWritten(), 6) << "box wholly outside the clip";
}

// Every destination pixel of the turned corners' box (two pixels of margin) worked out on its
// own: source = ((ox c + oy s) / 256 + hw, (oy c - ox s) / 256 + hh) with C division.
TEST_F(Rotate, MatchesPerPixelMappingForManyAnglesSizesAndPlaces) {
  for (auto [w, h] : {std::pair{7, 5}, {10, 10}, {33, 4}, {1, 1}, {40, 20}, {18, 41}}) {
    QVPlane* src = MakeSource(9, w, h, true);
    // Every fifth pixel is hidden, starting with the first. For the 1 x 1 source that is its only
    // pixel, so the plane must stay empty.
    for (int i = 0; i < w * h; ++i) src->mask[i] = (i % 5 == 0) ? 0xFFFF : 0;
    for (int angle : AnglesEvery(7))
      for (auto [cx, cy] : {std::pair{32, 32}, {1, 62}, {63, 0}, {-3, 30}, {70, 70}}) {
        const int sine = g_rotationTable[angle].sine, cosine = -g_rotationTable[angle].minusCosine;
        std::fill_n(dst.colour, 64 * 64, 0);
        ASSERT_EQ(QVDrawPlaneRotated(src, int16_t(cx), int16_t(cy), uint16_t(angle), int16_t(sine),
                                     int16_t(cosine), 256, 0),
                  0);
        int minX = 99999, maxX = -99999, minY = 99999, maxY = -99999;
        // The corners are turned forwards, source to destination, while the pixel loop below maps
        // backwards. For 7 x 5 at angle 64 the corners (+-3, +-2) become (+-2, +-3).
        for (int px : {-(w / 2), w / 2})
          for (int py : {-(h / 2), h / 2}) {
            const int tx = (px * cosine - py * sine) / 256, ty = (px * sine + py * cosine) / 256;
            minX = std::min(minX, tx), maxX = std::max(maxX, tx), minY = std::min(minY, ty),
            maxY = std::max(maxY, ty);
          }
        for (int dy = 0; dy < 64; ++dy)
          for (int dx = 0; dx < 64; ++dx) {
            // The upper limits are exclusive: the box reaches two pixels below the smallest corner
            // but only one past the largest. With corners at +-2 that is -4 to +3.
            if (dx < cx + minX - 2 || dx >= cx + maxX + 2 || dy < cy + minY - 2 || dy >= cy + maxY + 2) {
              ASSERT_EQ(at(dx, dy), 0) << "outside the box " << dx << "," << dy;
              continue;
            }
            const int ox = dx - cx, oy = dy - cy;
            // The half size is added before the division, and C division cuts towards zero. A sum
            // from -255 to -1 therefore still gives source column 0, where rounding down would
            // give -1, so the first row and column reach slightly further out.
            const int sx = (ox * cosine + oy * sine + (w / 2) * 256) / 256;
            const int sy = (oy * cosine - ox * sine + (h / 2) * 256) / 256;
            uint16_t expect = 0;
            if (sx >= 0 && sx < w && sy >= 0 && sy < h && src->mask[sy * w + sx] == 0)
              expect = src->colour[sy * w + sx];
            ASSERT_EQ(at(dx, dy), expect) << w << "x" << h << " angle " << angle << " centre " << cx << ","
                                          << cy << " pixel " << dx << "," << dy;
          }
      }
    (void)QVDeletePlane(9);
  }
}

// The blend and the additive draw through the mask, on every form of the row kernels: the
// quarter and half turns (row and column walks), slants, and widths either side of the vector
// steps, each pixel against the per-pixel mapping and per-channel arithmetic.
TEST_F(Rotate, BlendAndAddMatchPerPixelMappingOnEveryForm) {
  // The draws take their row kernels from this global; the test swaps in each form in turn and
  // puts the first one back at the end.
  const QVRows565* const saved = g_rows565;
  auto r = [](int c) { return c >> 11; };
  auto g = [](int c) { return (c >> 5) & 63; };
  auto b = [](int c) { return c & 31; };
  auto pack = [](int rr, int gg, int bb) { return uint16_t(rr << 11 | gg << 5 | bb); };
  // Division rounded down for a positive d, where C cuts towards zero: -1 by 32 gives -1 here and
  // 0 in C. The blend needs this whenever the source channel is darker than the destination.
  auto down = [](int x, int d) { return x >= 0 ? x / d : -((-x + d - 1) / d); };
  for (int f = 0; f < 3; ++f) {
    // A form that is answered with null is passed over, so fewer than three may run.
    if (!QVRows565Form(f)) continue;
    g_rows565 = QVRows565Form(f);
    for (auto [w, h] : {std::pair{33, 9}, {17, 16}, {7, 5}, {1, 1}, {40, 3}, {40, 25}}) {
      QVPlane* src = MakeSource(9, w, h, true);
      for (int i = 0; i < w * h; ++i) {
        // The multiplier is odd, so no two pixels of a plane share a colour, and a pixel taken
        // from the wrong place shows up.
        src->colour[i] = uint16_t(i * 40503u);
        // Two different non-zero values, because 1 must hide a pixel just as fully as 0xFFFF.
        src->mask[i] = (i % 7 == 3) ? 0xFFFF : (i % 11 == 5) ? 1 : 0;
      }
      for (int angle : {0, 64, 128, 192, 5, 37, 100, 201})
        for (auto [alpha, flags] : {std::pair<uint16_t, uint16_t>{128, 0},
                                    {1, 0},
                                    {255, 0},
                                    {256, QV_ROTATE_ADDITIVE},
                                    {128, QV_ROTATE_ADDITIVE},
                                    {17, QV_ROTATE_ADDITIVE},
                                    {300, QV_ROTATE_ADDITIVE}})
          for (auto [cx, cy] : {std::pair{32, 32}, {2, 60}, {61, 3}}) {
            const int sine = g_rotationTable[angle].sine, cosine = -g_rotationTable[angle].minusCosine;
            for (int i = 0; i < 64 * 64; ++i) dst.colour[i] = uint16_t(i * 2654435761u >> 16);
            // The draw overwrites its own input, so the expected values must come from a copy made
            // before it.
            const std::vector<uint16_t> before(dst.colour, dst.colour + 64 * 64);
            ASSERT_EQ(QVDrawPlaneRotated(src, int16_t(cx), int16_t(cy), uint16_t(angle), int16_t(sine),
                                         int16_t(cosine), alpha, flags),
                      0);
            int minX = 99999, maxX = -99999, minY = 99999, maxY = -99999;
            for (int px : {-(w / 2), w / 2})
              for (int py : {-(h / 2), h / 2}) {
                const int tx = (px * cosine - py * sine) / 256, ty = (px * sine + py * cosine) / 256;
                minX = std::min(minX, tx), maxX = std::max(maxX, tx), minY = std::min(minY, ty),
                maxY = std::max(maxY, ty);
              }
            for (int dy = 0; dy < 64; ++dy)
              for (int dx = 0; dx < 64; ++dx) {
                const uint16_t d = before[size_t(dy * 64 + dx)];
                // Pixels outside the box, outside the source or behind the mask must keep their
                // old colour.
                uint16_t expect = d;
                const int ox = dx - cx, oy = dy - cy;
                const int sx = (ox * cosine + oy * sine + (w / 2) * 256) / 256;
                const int sy = (oy * cosine - ox * sine + (h / 2) * 256) / 256;
                const bool inBox =
                    dx >= cx + minX - 2 && dx < cx + maxX + 2 && dy >= cy + minY - 2 && dy < cy + maxY + 2;
                if (inBox && sx >= 0 && sx < w && sy >= 0 && sy < h && src->mask[sy * w + sx] == 0) {
                  const int s = src->colour[sy * w + sx];
                  if (flags) {
                    // Past 16 the factor overflows the spread form's fields, which the draw keeps.
                    const uint32_t k = alpha >> 4;
                    // The additive factor moves in steps of 1/16: alpha 256 gives 16, 128 gives 8,
                    // 17 gives 1. Alpha 300 gives 18 and takes the other branch, whose result
                    // per-channel arithmetic does not describe.
                    if (k <= 16)
                      expect = pack(std::min(31, r(d) + r(s) * int(k) / 16),
                                    std::min(63, g(d) + g(s) * int(k) / 16),
                                    std::min(31, b(d) + b(s) * int(k) / 16));
                    else
                      expect = QVAddSat565(d, ((QVSpread565(uint32_t(s)) * k) >> 4) & QV_SPREAD_MASK);
                  } else {
                    // The blend has 32 steps: alpha 1 gives 0 and leaves the destination as it
                    // was, 255 gives 31. Going from 31 to 0 at 31 steps is -961 / 32, rounded down
                    // to -31, so the channel ends at 0; cut towards zero it would end at 1.
                    const int a = alpha >> 3;
                    expect = pack(r(d) + down((r(s) - r(d)) * a, 32), g(d) + down((g(s) - g(d)) * a, 32),
                                  b(d) + down((b(s) - b(d)) * a, 32));
                  }
                }
                ASSERT_EQ(at(dx, dy), expect)
                    << "form " << f << " " << w << "x" << h << " angle " << angle << " alpha " << alpha
                    << " flags " << flags << " centre " << cx << "," << cy << " pixel " << dx << "," << dy;
              }
          }
      (void)QVDeletePlane(9);
    }
  }
  g_rows565 = saved;
}

// The rotated-scaled form the same way: source = floor(((ox c + oy s) k + hw 8192) / 8192) with
// k = 8192 / scale, inside the box of the scaled turned corners.
TEST_F(Rotate, ScaledTurnMatchesPerPixelMapping) {
  for (auto [w, h] : {std::pair{7, 5}, {12, 9}, {20, 18}}) {
    QVPlane* src = MakeSource(9, w, h, false);
    for (int scale : {64, 200, 256, 300, 512, 1000})
      for (int angle : AnglesEvery(11))
        for (auto [cx, cy] : {std::pair{32, 32}, {2, 60}, {66, -2}}) {
          const int sine = g_rotationTable[angle].sine, cosine = -g_rotationTable[angle].minusCosine;
          std::fill_n(dst.colour, 64 * 64, 0);
          ASSERT_EQ(QVDrawPlaneRotatedScaled(9, int16_t(cx), int16_t(cy), int16_t(angle), scale), 0);
          int minX = 99999, maxX = -99999, minY = 99999, maxY = -99999;
          for (int px : {-(w / 2), w / 2})
            for (int py : {-(h / 2), h / 2}) {
              // Turned to whole pixels first and scaled second, each step cut towards zero; doing
              // both at once could move the box by a pixel. At angle 0 and scale 300, a corner at
              // 10 goes to 11.
              const int tx = int(int64_t((px * cosine - py * sine) / 256) * scale / 256);
              const int ty = int(int64_t((px * sine + py * cosine) / 256) * scale / 256);
              minX = std::min(minX, tx), maxX = std::max(maxX, tx), minY = std::min(minY, ty),
              maxY = std::max(maxY, ty);
            }
          // A whole number, so the real scale can differ from the one asked for: 300 gives 27
          // where 27.3 would be exact, which makes the picture slightly larger. The box is worked
          // out from the scale itself and still limits what is drawn.
          const int64_t k = 8192 / scale;
          for (int dy = 0; dy < 64; ++dy)
            for (int dx = 0; dx < 64; ++dx) {
              uint16_t expect = 0;
              const bool inBox =
                  dx >= cx + minX - 2 && dx < cx + maxX + 2 && dy >= cy + minY - 2 && dy < cy + maxY + 2;
              if (inBox) {
                const int64_t ox = dx - cx, oy = dy - cy;
                const int64_t u = (ox * cosine + oy * sine) * k + (w / 2) * 8192,
                              v = (oy * cosine - ox * sine) * k + (h / 2) * 8192;
                // Any negative sum is outside, and -1 merely stands for that. The unscaled draw
                // differs: its division lets sums just below zero count as column or row 0.
                const int64_t sx = u >= 0 ? u / 8192 : -1, sy = v >= 0 ? v / 8192 : -1;
                if (sx >= 0 && sx < w && sy >= 0 && sy < h) expect = src->colour[sy * w + sx];
              }
              ASSERT_EQ(at(dx, dy), expect) << w << "x" << h << " scale " << scale << " angle " << angle
                                            << " centre " << cx << "," << cy << " pixel " << dx << "," << dy;
            }
        }
    (void)QVDeletePlane(9);
  }
}

TEST_F(Rotate, ScaledDrawMatchesPerPixelMapping) {
  QVPlane* src = MakeSource(9, 9, 6, true);
  for (int i = 0; i < 54; ++i) src->mask[i] = (i % 4 == 1) ? 0xFFFF : 0;
  // Here 2048 is full size, unlike the rotated-scaled draw where 256 is: 512 is a quarter and 4096
  // double.
  for (int scale : {512, 1000, 2048, 3000, 4096, 9000})
    for (auto [cx, cy] : {std::pair{32, 32}, {0, 63}, {65, 10}}) {
      std::fill_n(dst.colour, 64 * 64, 0);
      ASSERT_EQ(QVDrawPlaneScaled(9, int16_t(cx), int16_t(cy), scale), 0);
      auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
      for (int dy = 0; dy < 64; ++dy)
        for (int dx = 0; dx < 64; ++dx) {
          // The 4 and 3 are the centre of the 9 x 6 source. At scale 4096 the pixel just left of
          // the centre is -2048 / 4096, rounded down to -1, and shows column 3; cut towards zero
          // it would repeat column 4.
          const int64_t sx = 4 + floorDiv(int64_t(dx - cx) * 2048, scale),
                        sy = 3 + floorDiv(int64_t(dy - cy) * 2048, scale);
          uint16_t expect = 0;
          if (sx >= 0 && sx < 9 && sy >= 0 && sy < 6 && src->mask[sy * 9 + sx] == 0)
            expect = src->colour[sy * 9 + sx];
          ASSERT_EQ(at(dx, dy), expect)
              << "scale " << scale << " centre " << cx << "," << cy << " pixel " << dx << "," << dy;
        }
    }
}

TEST_F(Rotate, StatusesForMissingTargets) {
  QVPlane* src = MakeSource(5, 4, 4, false);
  // Each status is provoked with everything else in order, and the state is put back before the
  // next, so the answer can come from one cause only.
  EXPECT_EQ(QVDrawPlaneRotated(nullptr, 0, 0, 0, 0, 256, 256, 0), QVSTATUS_BADPLANE);
  g_directPixels = 0;
  EXPECT_EQ(QVDrawPlaneRotated(src, 0, 0, 0, 0, 256, 256, 0), QVSTATUS_FAILED);
  g_directPixels = 1;
  g_drawPlane = nullptr;
  EXPECT_EQ(QVDrawPlaneRotated(src, 0, 0, 0, 0, 256, 256, 0), QVSTATUS_BADPLANE);
  // The target is restored first, so the last failure comes from plane 9, which this test never
  // creates.
  EXPECT_GE(QVDrawToPlanePtr(&dst), 0);
  EXPECT_EQ(QVDrawPlaneRotatedById(9, 0, 0, 0, 256, 0), QVSTATUS_BADPLANE);
}

TEST_F(Rotate, ByIdTakesTheTableAndTheNoMaskFlag) {
  QVPlane* src = MakeSource(6, 2, 2, true);
  src->mask[0] = 0xFFFF;
  // An angle past 255 is not wrapped round: the call still answers 0 and draws nothing.
  ASSERT_EQ(QVDrawPlaneRotatedById(6, 10, 10, 256, 256, 0), 0);
  EXPECT_EQ(CountWritten(), 0) << "angle outside 0-255";
  ASSERT_EQ(QVDrawPlaneRotatedById(6, 10, 10, 128, 256, 0), 0);
  // The centre pixel shows source (1, 1), value 4. One to the right steps back to source (0, 1),
  // value 3.
  EXPECT_EQ(at(10, 10), 4) << "half turn: source = centre - offset";
  EXPECT_EQ(at(11, 10), 3);
  EXPECT_EQ(at(11, 11), 0) << "source 0,0 is masked";
  EXPECT_EQ(CountWritten(), 3);
  std::fill_n(dst.colour, 64 * 64, 0);
  // The bit travels inside the id; the plane looked up is still 6.
  ASSERT_EQ(QVDrawPlaneRotatedById(0x4000 | 6, 10, 10, 0, 256, 0), 0);
  EXPECT_EQ(CountWritten(), 4) << "0x4000 ignores the mask";
}

TEST_F(Rotate, ScaledDrawsClosestPixelThroughTheMask) {
  QVPlane* src = MakeSource(7, 2, 2, true);
  src->mask[3] = 0xFFFF;
  ASSERT_EQ(QVDrawPlaneScaled(7, 20, 20, 4096), 0);
  // Doubled about the centre (1, 1): source = 1 + offset / 2, rounded down, so every
  // source pixel becomes a 2 x 2 block.
  EXPECT_EQ(at(18, 18), 1);
  EXPECT_EQ(at(19, 19), 1);
  EXPECT_EQ(at(21, 18), 2);
  EXPECT_EQ(at(18, 21), 3);
  EXPECT_EQ(at(20, 20), 0) << "source 1,1 is masked";
  // Column 17 is 1 + (-3 / 2 rounded down) = -1, just off the source, so the picture covers 18 to
  // 21 both ways: 16 pixels, less the 4 of the masked block.
  EXPECT_EQ(at(17, 18), 0);
  EXPECT_EQ(at(22, 18), 0);
  EXPECT_EQ(CountWritten(), 12);
  std::fill_n(dst.colour, 64 * 64, 0);
  // A scale of 0, which would be a zero divisor in the mapping, counts as success and draws
  // nothing.
  ASSERT_EQ(QVDrawPlaneScaled(7, 20, 20, 0), 0);
  EXPECT_EQ(CountWritten(), 0);
  ASSERT_EQ(QVDrawPlaneScaled(0x4000 | 7, 20, 20, 2048), 0);
  EXPECT_EQ(CountWritten(), 4);
  EXPECT_EQ(at(20, 20), 4);
  EXPECT_EQ(at(19, 19), 1);
}

TEST_F(Rotate, RotatedScaledAndListDrawEveryEntryThatExists) {
  QVPlane* src = MakeSource(8, 4, 3, false);
  ASSERT_EQ(QVDrawPlaneRotatedScaled(8, 30, 20, 0, 256), 0);
  std::vector<uint16_t> one(dst.colour, dst.colour + 64 * 64);
  std::fill_n(dst.colour, 64 * 64, 0);
  ASSERT_EQ(QVDrawPlaneRotated(src, 30, 20, 0, 0, 256, 256, 0), 0);
  EXPECT_TRUE(std::equal(one.begin(), one.end(), dst.colour)) << "scale 256 is the plain rotated draw";

  std::fill_n(dst.colour, 64 * 64, 0);
  ASSERT_EQ(QVDrawPlaneRotatedScaled(8, 30, 20, 0, 512), 0);
  // 4 x 3 doubled is 8 x 6. Columns run from -4 to +3 and rows from -2 to +3 around the centre,
  // because the source centre is (2, 1).
  EXPECT_EQ(CountWritten(), 48) << "twice the size in both directions";
  EXPECT_EQ(at(30 - 4, 20 - 2), 1);
  EXPECT_EQ(at(30 + 3, 20 + 3), 12);

  std::fill_n(dst.colour, 64 * 64, 0);
  // An entry starts with plane id, angle, x and y. The second names a plane that does not exist
  // and the third an angle past 255; the fourth must still be drawn after both.
  const QVRotatedPlaneEntry list[] = {
      {8, 0, 10, 10, 256}, {9, 0, 40, 40, 256}, {8, 300, 40, 10, 256}, {8, 128, 40, 40, 256}};
  ASSERT_EQ(QVDrawRotatedPlanes(4, list), 0);
  // The two good entries draw 12 pixels each, and the call answers 0 in spite of the skipped ones.
  EXPECT_EQ(CountWritten(), 24) << "the missing plane and the bad angle are skipped";
  EXPECT_EQ(at(10 - 2, 10 - 1), 1);
  EXPECT_EQ(at(40 + 2, 40 + 1), 1) << "half turn";
}

}  // namespace
