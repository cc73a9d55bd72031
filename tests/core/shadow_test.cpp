// Glow planes: size, the transparent inside, a hand-computed halo pixel, radius 0 and
// sources without a mask or partly outside their plane.
#include <gtest/gtest.h>

#include "core/qv_shadow.h"

namespace {

struct Owned {
  QVPlane* p;
  explicit Owned(QVPlane* plane) : p(plane) {}
  ~Owned() {
    if (p) (void)QVDeletePlanePtr(p);
    delete p;
  }
};

struct Square {
  QVPlane p{};
  Square(int w, int h, int left, int top, int side) {
    EXPECT_EQ(QVCreatePlanePtr(&p, int16_t(w), int16_t(h), 1), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        p.mask[y * p.stride + x] = (x >= left && x < left + side && y >= top && y < top + side) ? 0 : 0xFFFF;
  }
  ~Square() { (void)QVDeletePlanePtr(&p); }
};

constexpr uint32_t kWhite = 0xFFFFFF00;

TEST(GlowPlane, SolidSquareGetsHaloAndTransparentInside) {
  Square sq(10, 10, 0, 0, 10);
  Owned g(QVMakeGlowPlane(&sq.p, 0, 0, 10, 10, 4, kWhite, 0, 100));
  ASSERT_NE(g.p, nullptr);
  ASSERT_EQ(g.p->width, 18);
  ASSERT_EQ(g.p->height, 18);
  auto maskAt = [&](int x, int y) { return g.p->mask[y * g.p->stride + x]; };
  for (int y = 5; y < 13; ++y)
    for (int x = 5; x < 13; ++x) EXPECT_EQ(maskAt(x, y), 0xFFFF) << "inside " << x << "," << y;
  EXPECT_EQ(maskAt(0, 0), 0xFFFF) << "no shape within reach of the corner";
  // Result (3, 8) is source (-1, 4): 3 x 8 pixels in the radius-4 box, 1 x 4 at weight 2 in
  // the radius-2 box, none in the radius-1 box: 32 x 256 / 112 = 73, so 255 x 73 / 256 = 72.
  EXPECT_EQ(maskAt(3, 8), 0);
  EXPECT_EQ(g.p->colour[8 * g.p->stride + 3], uint16_t((9 << 11) | (18 << 5) | 9));
  // The boxes are the same along both axes, so the halo is symmetric about the diagonal.
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 18; ++x) ASSERT_EQ(g.p->colour[y * 18 + x], g.p->colour[x * 18 + y]) << x << "," << y;
}

TEST(GlowPlane, RadiusZeroIsWhollyTransparent) {
  Square sq(6, 6, 1, 1, 4);
  Owned g(QVMakeGlowPlane(&sq.p, 0, 0, 6, 6, 0, kWhite, 0, 100));
  ASSERT_NE(g.p, nullptr);
  EXPECT_EQ(g.p->width, 6);
  for (int i = 0; i < 36; ++i) {
    EXPECT_EQ(g.p->mask[i], 0xFFFF) << i;
    EXPECT_EQ(g.p->colour[i], 0) << i;
  }
}

TEST(GlowPlane, RectangleIsCutToTheSourceAndNoMaskMeansNoShape) {
  Square sq(8, 8, 0, 0, 8);
  Owned cut(QVMakeGlowPlane(&sq.p, -4, 4, 20, 20, 2, kWhite, 0, 100));
  ASSERT_NE(cut.p, nullptr);
  EXPECT_EQ(cut.p->width, 8 + 4);
  EXPECT_EQ(cut.p->height, 4 + 4);

  QVPlane bare{};
  ASSERT_EQ(QVCreatePlanePtr(&bare, 5, 5, 0), 0);
  Owned none(QVMakeGlowPlane(&bare, 0, 0, 5, 5, 3, kWhite, 0, 100));
  ASSERT_NE(none.p, nullptr);
  for (int i = 0; i < 11 * 11; ++i) EXPECT_EQ(none.p->mask[i], 0xFFFF) << i;
  (void)QVDeletePlanePtr(&bare);
  EXPECT_EQ(QVMakeGlowPlane(nullptr, 0, 0, 5, 5, 3, kWhite, 0, 100), nullptr);
}

TEST(GlowPlane, EqualThresholdsGiveAHardEdge) {
  // Low = high = 50: every halo pixel at or above the threshold takes the full colour, every
  // other one stays transparent; no pixel takes an in-between shade.
  Square sq(10, 10, 0, 0, 10);
  Owned g(QVMakeGlowPlane(&sq.p, 0, 0, 10, 10, 4, kWhite, 50, 50));
  ASSERT_NE(g.p, nullptr);
  int full = 0;
  for (int i = 0; i < 18 * 18; ++i) {
    if (g.p->mask[i] == 0) {
      EXPECT_EQ(g.p->colour[i], 0xFFFF) << i;
      ++full;
    }
  }
  EXPECT_GT(full, 0);
}

}  // namespace

TEST(GlowPlane, RadiusZeroWithTheShapeOnTheSourcesEdges) {
  // The whole 6 x 6 source is opaque, so its edge pixels lie on the result's edges: their
  // neighbour counts would reach outside the result (the row above the first, or round into
  // the next row). A ramp that starts above 0 (a negative low percent) colours every pixel
  // that is not inside, so a count spilled into another row shows as a missing edge pixel.
  Square sq(6, 6, 0, 0, 6);
  Owned g(QVMakeGlowPlane(&sq.p, 0, 0, 6, 6, 0, kWhite, -100, 100));
  ASSERT_NE(g.p, nullptr);
  ASSERT_EQ(g.p->width, 6);
  // Ramp entry 0 with the ramp over -256..256: half the colour, 127 per channel.
  const uint16_t half = uint16_t((15 << 11) | (31 << 5) | 15);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x > 0 && x < 5 && y > 0 && y < 5;
      EXPECT_EQ(g.p->mask[y * g.p->stride + x], inside ? 0xFFFF : 0) << x << "," << y;
      EXPECT_EQ(g.p->colour[y * g.p->stride + x], inside ? 0 : half) << x << "," << y;
    }
}
