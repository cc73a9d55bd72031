// The wheel renderers and the wedge table: the five wheels' cells, the mode-68 geometry, the
// polar lookup, both textures, the special wedges' flags and plain pictures, the value under
// the pointer, the per-pixel painting with its clipping, and a golden picture of both
// renderers drawn from synthetic strips.
#include "game/app_wheel_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/tool/png_io.h"
#include "game/app_layout.h"
#include "tests/game/wheel_test_env.h"

namespace {

using vzwheel::L;
using vzwheel::StripColour;
using vzwheel::WheelEnv;

TEST(WheelWedges, HoldTheFiveWheels) {
  const struct {
    int wheel, wedge;
    uint32_t value;
    uint16_t red, green, third, label;
  } cells[] = {
      {0, 0, 0, 255, 255, 255, 637},    {0, 7, 5000, 196, 203, 206, 635},    {0, 11, 500, 47, 216, 255, 624},
      {0, 20, 65535, 0, 0, 0, 636},     {0, 23, 300, 16, 169, 239, 615},     {1, 4, 1, 48, 195, 630, 639},
      {1, 12, 65535, 0, 0, 0, 636},     {1, 18, 4, 48, 195, 614, 638},       {2, 8, 65535, 0, 0, 0, 636},
      {2, 11, 2, 48, 195, 624, 641},    {3, 11, 3, 48, 195, 624, 642},       {3, 17, 3, 2, 186, 625, 642},
      {4, 0, 25000, 66, 207, 224, 643}, {4, 15, 100000, 255, 154, 114, 643}, {4, 23, 60000, 69, 254, 64, 643},
  };
  for (const auto& c : cells) {
    const AppWheelWedge& e = AppWheelWedgeAt(c.wheel, c.wedge);
    EXPECT_EQ(e.value, c.value) << c.wheel << "/" << c.wedge;
    EXPECT_EQ(e.red, c.red) << c.wheel << "/" << c.wedge;
    EXPECT_EQ(e.green, c.green) << c.wheel << "/" << c.wedge;
    EXPECT_EQ(e.third, c.third) << c.wheel << "/" << c.wedge;
    EXPECT_EQ(e.label, c.label) << c.wheel << "/" << c.wedge;
  }
  // Wheels 1 to 3 are wheel 0 but for their own cells.
  const int ownCells[4] = {0, 3, 4, 5};
  for (int wheel = 1; wheel <= 3; ++wheel) {
    int differ = 0;
    for (int i = 0; i < APP_WHEEL_WEDGES; ++i)
      differ += AppWheelWedgeAt(wheel, i).value != AppWheelWedgeAt(0, i).value ||
                AppWheelWedgeAt(wheel, i).label != AppWheelWedgeAt(0, i).label;
    EXPECT_EQ(differ, ownCells[wheel]) << "wheel " << wheel;
  }
  for (int i = 0; i < APP_WHEEL_WEDGES; ++i) EXPECT_EQ(AppWheelWedgeAt(4, i).label, 643) << i;
}

class WheelRenderer : public WheelEnv {};

TEST_F(WheelRenderer, TakeTheGeometryOfTheLayoutTable) {
  EXPECT_EQ(big->stripWidth16(), 864 * 16);
  EXPECT_EQ(big->stripHeight16(), 138 * 16);
  EXPECT_EQ(big->width(), 240);
  EXPECT_EQ(big->height(), 104);
  EXPECT_EQ(big->centreY(), 16 + 165 + 138);
  EXPECT_EQ(big->textureHeight(), 89);
  EXPECT_EQ(small->radius16(), 22 * 16);
  EXPECT_EQ(small->stripWidth16(), 2211);  // 22 x 16 x 2 pi
  EXPECT_EQ(small->stripHeight16(), 112 * 16);
  EXPECT_EQ(small->textureHeight(), 101);
  for (uint32_t v = 1; v <= 5; ++v) EXPECT_EQ(big->specialPresent(v), 1) << v;
  EXPECT_EQ(big->specialPresent(0), 0);
  EXPECT_EQ(big->wheelIndex(), 0);
  EXPECT_EQ(AppFindBigWheel(&app), big.get());
  EXPECT_EQ(AppFindSmallWheel(&app), small.get());
  small.reset();
  EXPECT_EQ(AppFindSmallWheel(&app), nullptr);
  EXPECT_EQ(AppFindBigWheel(nullptr), nullptr);
}

TEST_F(WheelRenderer, LookupRowsComeOneAtATimeOrAllAtOnce) {
  EXPECT_EQ(big->lookupRows(), 0);
  big->buildLookupRows(0);
  big->buildLookupRows(0);
  EXPECT_EQ(big->lookupRows(), 2);
  big->buildLookupRows(1);
  EXPECT_TRUE(big->lookupComplete());
  EXPECT_EQ(big->lookupRows(), 104);
  big->buildLookupRows(1);  // nothing more to do
  EXPECT_EQ(big->lookupRows(), 104);

  const AppWheelLookup* t = big->lookup();
  const int32_t W = big->stripWidth16(), H = big->stripHeight16();
  // The band's top row lies above the rim (16 pixels up), the rim crosses row 16 at the
  // middle, and v grows toward the centre.
  EXPECT_LT(t[120].v, -16 * 15);
  EXPECT_GE(t[16 * 240 + 120].v, -16);
  EXPECT_LT(t[16 * 240 + 120].v, 16);
  EXPECT_GT(t[60 * 240 + 120].v, t[50 * 240 + 120].v);
  // Straight above the centre u starts at 0 to the right and falls from W to the left; the two
  // halves mirror each other.
  for (int row : {20, 60, 103}) {
    const AppWheelLookup* r = t + row * 240;
    EXPECT_GT(r[119].u, W - W / 100) << row;
    EXPECT_LT(r[120].u, W / 100) << row;
    for (int k = 0; k < 120; ++k) {
      EXPECT_EQ(r[119 - k].v, r[120 + k].v) << row << " " << k;
      EXPECT_LE(std::abs(r[119 - k].u + r[120 + k].u - W), 1) << row << " " << k;
    }
    EXPECT_LT(r[60].u, r[100].u);   // falling to the left
    EXPECT_LT(r[140].u, r[180].u);  // growing to the right
  }
  // A pixel's v is the radius less its distance from the centre.
  const int32_t dy = (165 - 319 + 60) * 16, dx = 16;
  EXPECT_EQ(t[60 * 240 + 119].v, H - int32_t(std::sqrt(double(dx * dx + dy * dy))));
}

TEST_F(WheelRenderer, BigTextureStandsTheStripsSideBySide) {
  ASSERT_EQ(big->buildWheelTexture(0, 1), 0);
  EXPECT_EQ(big->wheelIndex(), 1);
  ASSERT_EQ(gfx()->planeWidth(APP_BIG_WHEEL_PLANE), 864);
  ASSERT_EQ(gfx()->planeHeight(APP_BIG_WHEEL_PLANE), 89);
  for (int i = 0; i < APP_WHEEL_WEDGES; ++i) {
    const uint16_t label = AppWheelWedgeAt(1, i).label;
    EXPECT_EQ(Tex(2, i * 36, 0), StripColour(label, true)) << i;
    EXPECT_EQ(Tex(2, i * 36 + 35, 88), StripColour(label, false)) << i;
  }
  EXPECT_EQ(g_drawPlane, &g_screenPlane);  // drawing goes back to the screen

  // The bonus wheel: the colours first, the see-through pictures over them.
  ASSERT_EQ(big->buildWheelTexture(0, 4), 0);
  for (int i = 0; i < APP_WHEEL_WEDGES; ++i) {
    const AppWheelWedge& e = AppWheelWedgeAt(4, i);
    EXPECT_EQ(Tex(2, i * 36 + 5, 0), vzwheel::kBonusTop) << i;
    EXPECT_EQ(Tex(2, i * 36 + 5, 60),
              CQVFGraphics::makeColour(uint8_t(e.red), uint8_t(e.green), uint8_t(e.third)))
        << i;
  }
  EXPECT_EQ(big->buildWheelTexture(0, 5), QVSTATUS_BADSTATE);
  EXPECT_EQ(big->wheelIndex(), 4);
}

TEST_F(WheelRenderer, EachWheelPutsItsOwnSpecialsBack) {
  for (uint32_t v = 1; v <= 5; ++v) big->setSpecialPresent(v, 0);
  const struct {
    uint16_t wheel;
    uint8_t present[5];  // after building this wheel, from the one before
  } steps[] = {
      {0, {0, 0, 0, 0, 0}}, {1, {1, 0, 0, 1, 0}}, {2, {1, 1, 0, 1, 0}},
      {3, {1, 0, 1, 1, 0}}, {4, {1, 0, 1, 1, 0}},
  };
  for (const auto& s : steps) {
    ASSERT_EQ(big->buildWheelTexture(0, s.wheel), 0);
    for (uint32_t v = 1; v <= 5; ++v)
      EXPECT_EQ(big->specialPresent(v), s.present[v - 1]) << s.wheel << " " << v;
  }
  // A wild card taken on wheel 1 stays taken on wheel 2.
  ASSERT_EQ(big->buildWheelTexture(0, 1), 0);
  big->setSpecialPresent(1, 0);
  ASSERT_EQ(big->buildWheelTexture(0, 2), 0);
  EXPECT_EQ(big->specialPresent(1), 0);
  EXPECT_EQ(big->specialPresent(2), 1);
}

TEST_F(WheelRenderer, RestoreWedgePaintsThePlainPictureOnlyUnderASpecial) {
  ASSERT_EQ(big->buildWheelTexture(0, 1), 0);
  EXPECT_EQ(Tex(2, 4 * 36, 0), StripColour(639, true));
  big->restoreWedge(4);
  EXPECT_EQ(Tex(2, 4 * 36, 0), StripColour(630, true));
  EXPECT_EQ(Tex(2, 4 * 36 + 35, 88), StripColour(630, false));
  EXPECT_EQ(Tex(2, 3 * 36 + 35, 0), StripColour(623, true));  // the neighbours stay
  EXPECT_EQ(Tex(2, 5 * 36, 0), StripColour(616, true));
  big->restoreWedge(5);  // an amount: nothing beneath it
  EXPECT_EQ(Tex(2, 5 * 36, 0), StripColour(616, true));
  big->restoreWedge(24);
  EXPECT_EQ(g_drawPlane, &g_screenPlane);

  // On the bonus wheel the third field is a colour, never a picture.
  ASSERT_EQ(big->buildWheelTexture(0, 4), 0);
  const uint16_t before = Tex(2, 4 * 36 + 5, 60);
  big->restoreWedge(4);
  big->restoreWedge(18);
  EXPECT_EQ(Tex(2, 4 * 36 + 5, 60), before);
  EXPECT_EQ(Tex(2, 18 * 36 + 5, 60), Tex(2, 0 * 36 + 5, 60));  // both 66 207 224
}

TEST_F(WheelRenderer, ValueAtReadsTheWedgeUnderThePointer) {
  ASSERT_EQ(big->buildWheelTexture(0, 0), 0);
  // Wedge k starts at the rotation ceil(32k / 3).
  for (int k = 0; k < 24; ++k) {
    const int p = (32 * k + 2) / 3;
    EXPECT_EQ(big->valueAt(uint8_t(p), 0), AppWheelWedgeAt(0, k).value) << k;
    if (p > 0) { EXPECT_EQ(big->valueAt(uint8_t(p - 1), 0), AppWheelWedgeAt(0, (k + 23) % 24).value) << k; }
  }
  const struct {
    uint8_t p, deflected;
    int wedge;
  } cases[] = {
      {10, 0, 0}, {10, 1, 1}, {9, 1, 1}, {8, 1, 0}, {255, 0, 23}, {255, 1, 0}, {0, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(big->valueAt(c.p, c.deflected), AppWheelWedgeAt(0, c.wedge).value)
        << int(c.p) << " " << int(c.deflected);
}

TEST_F(WheelRenderer, ValueAtReadsTakenSpecialsAsThePlainWedge) {
  const uint8_t atWedge4 = 43, atWedge11 = 118, atWedge17 = 182, atWedge18 = 192;
  ASSERT_EQ(big->buildWheelTexture(0, 2), 0);
  big->setSpecialPresent(1, 1);
  EXPECT_EQ(big->valueAt(atWedge11, 0), APP_WEDGE_JACKPOT);
  EXPECT_EQ(big->valueAt(atWedge4, 0), APP_WEDGE_WILD_CARD);
  big->setSpecialPresent(APP_WEDGE_JACKPOT, 0);
  EXPECT_EQ(big->valueAt(atWedge11, 0), 500u);
  big->setSpecialPresent(APP_WEDGE_WILD_CARD, 0);
  EXPECT_EQ(big->valueAt(atWedge4, 0), 700u);

  ASSERT_EQ(big->buildWheelTexture(0, 3), 0);
  EXPECT_EQ(big->valueAt(atWedge17, 0), APP_WEDGE_MYSTERY);
  big->setSpecialPresent(APP_WEDGE_MYSTERY, 0);
  EXPECT_EQ(big->valueAt(atWedge11, 0), 1000u);
  EXPECT_EQ(big->valueAt(atWedge17, 0), 1000u);
  EXPECT_EQ(big->valueAt(atWedge18, 0), APP_WEDGE_FREE_SPIN);
  big->setSpecialPresent(APP_WEDGE_FREE_SPIN, 0);
  EXPECT_EQ(big->valueAt(atWedge18, 0), 300u);
  // Lose a turn and bankrupt are no specials, whatever the flags say.
  for (uint32_t v = 1; v <= 5; ++v) big->setSpecialPresent(v, 0);
  EXPECT_EQ(big->valueAt(0, 0), APP_WEDGE_LOSE_TURN);
  EXPECT_EQ(big->valueAt(86, 0), APP_WEDGE_BANKRUPT);  // wedge 8
  // The small renderer carries no values.
  EXPECT_EQ(small->valueAt(43, 0), 0u);
}

TEST_F(WheelRenderer, RenderNeedsBothPlanes) {
  big->buildLookupRows(1);
  const QVRect band{0, 165, 240, 104};
  EXPECT_EQ(big->render(APP_BIG_WHEEL_PLANE, band, 0), QVSTATUS_FAILED);  // no texture yet
  ASSERT_EQ(big->buildWheelTexture(0, 1), 0);
  QVPlane* saved = g_drawPlane;
  g_drawPlane = nullptr;
  EXPECT_EQ(big->render(APP_BIG_WHEEL_PLANE, band, 0), QVSTATUS_FAILED);
  g_drawPlane = saved;
  EXPECT_EQ(big->render(APP_BIG_WHEEL_PLANE, band, 0), 0);
}

TEST_F(WheelRenderer, RenderCopiesUniformTexelsAndLeavesTheSkyAlone) {
  big->buildLookupRows(1);
  ASSERT_EQ(big->buildWheelTexture(0, 1), 0);
  const uint16_t sky = 0x1234;
  FillScreen(sky);
  ASSERT_EQ(big->render(APP_BIG_WHEEL_PLANE, QVRect{0, 165, 240, 104}, 0), 0);
  // Above the rim nothing is painted; inside, where the four texels agree, the texel itself.
  // Row 50 reads texture row 34, just left of the top in wedge 23 and just right of it in
  // wedge 0; row 100 reads row 84, below the strips' split.
  const uint16_t wedge0 = StripColour(AppWheelWedgeAt(1, 0).label, true);
  EXPECT_EQ(Px(119, 165), sky);
  EXPECT_EQ(Px(0, 165 + 5), sky);
  EXPECT_EQ(Px(119, 165 + 50), StripColour(AppWheelWedgeAt(1, 23).label, true));
  EXPECT_EQ(Px(120, 165 + 50), wedge0);
  EXPECT_EQ(Px(120, 165 + 100), StripColour(AppWheelWedgeAt(1, 0).label, false));
  for (int x = 0; x < 240; ++x) EXPECT_EQ(Px(x, 164), sky) << x;  // nothing above the band
  EXPECT_EQ(Px(119, 269), sky);
  // The rim's ring blends the sky toward the texel by the pixel's depth into it.
  const AppWheelLookup* t = big->lookup();
  int rims = 0;
  for (int r = 0; r < 104; ++r)
    for (int c = 121; c < 150; ++c) {
      const AppWheelLookup e = t[r * 240 + c];
      if (e.v <= -16 || e.v >= 0 || (e.v & 15) < 4 || e.u < 48 || e.u >= 30 * 16) continue;
      const uint16_t d = Px(c, 165 + r);
      ++rims;
      EXPECT_NE(d, sky) << r << " " << c;
      EXPECT_NE(d, wedge0) << r << " " << c;
      for (int shift : {11, 5, 0}) {
        const int mask = shift == 5 ? 63 : 31;
        const int lo = std::min((sky >> shift) & mask, (wedge0 >> shift) & mask);
        const int hi = std::max((sky >> shift) & mask, (wedge0 >> shift) & mask);
        EXPECT_GE((d >> shift) & mask, lo) << r << " " << c;
        EXPECT_LE((d >> shift) & mask, hi) << r << " " << c;
      }
    }
  EXPECT_GT(rims, 3);

  // Half a turn brings wedge 12 to the top.
  ASSERT_EQ(big->render(APP_BIG_WHEEL_PLANE, QVRect{0, 165, 240, 104}, 128), 0);
  EXPECT_EQ(Px(120, 165 + 50), StripColour(AppWheelWedgeAt(1, 12).label, true));
}

TEST_F(WheelRenderer, RenderIsClippedToTheRectangleAndThePlane) {
  big->buildLookupRows(1);
  ASSERT_EQ(big->buildWheelTexture(0, 1), 0);
  const uint16_t sky = 0x0841;
  FillScreen(sky);
  // Narrower than the renderer: only the rectangle's columns.
  ASSERT_EQ(big->render(APP_BIG_WHEEL_PLANE, QVRect{0, 165, 100, 104}, 0), 0);
  EXPECT_NE(Px(99, 165 + 100), sky);
  for (int x = 100; x < 240; ++x) EXPECT_EQ(Px(x, 165 + 100), sky) << x;
  // Hanging over every edge of the drawing plane: the sanitizers see any stray write.
  FillScreen(sky);
  ASSERT_EQ(big->render(APP_BIG_WHEEL_PLANE, QVRect{150, 280, 240, 104}, 0), 0);
  EXPECT_EQ(Px(149, 319), sky);
  EXPECT_NE(Px(239, 319), sky);
  ASSERT_EQ(big->render(APP_BIG_WHEEL_PLANE, QVRect{-200, -90, 240, 104}, 0), 0);
  EXPECT_EQ(Px(40, 14), sky);
}

TEST_F(WheelRenderer, SmallTextureSpreadsWheelZerosColoursEvenly) {
  ASSERT_EQ(small->buildWheelTexture(0, 3), 0);  // the wheel does not matter
  ASSERT_EQ(gfx()->planeWidth(APP_SMALL_WHEEL_PLANE), 138);
  ASSERT_EQ(gfx()->planeHeight(APP_SMALL_WHEEL_PLANE), 101);
  const uint16_t green = CQVFGraphics::makeColour(0, 180, 0);
  for (int i = 0; i < APP_WHEEL_WEDGES; ++i) {
    const AppWheelWedge& e = AppWheelWedgeAt(0, i);
    const uint16_t c = CQVFGraphics::makeColour(uint8_t(e.red), uint8_t(e.green), uint8_t(e.third));
    const int x0 = i * 138 / 24, x1 = (i + 1) * 138 / 24;
    EXPECT_TRUE(x1 - x0 == 5 || x1 - x0 == 6) << i;
    EXPECT_EQ(Tex(3, x0, 0), c) << i;
    EXPECT_EQ(Tex(3, x1 - 1, L(110) - 1), c) << i;
    EXPECT_EQ(Tex(3, x0, L(110)), green) << i;
  }
  EXPECT_EQ(Tex(3, 137, 100), green);
  small->buildLookupRows(1);
  FillScreen(0);
  ASSERT_EQ(small->render(APP_SMALL_WHEEL_PLANE, QVRect{0, 165, 240, 104}, 0), 0);
  // The small wheel's centre is at (120, 281), below the band, its radius 22: its top shows,
  // wedge 0 (white) just right of the top.
  EXPECT_EQ(Px(120, 262), 0xFFFF);
  EXPECT_EQ(Px(119, 281 - 30), 0);
  EXPECT_EQ(Px(60, 268), 0);
}

// The compact paths against the plain one: every mode's wheel geometry, the real strips and a
// noisy texture (so that nearly every pixel blends), turned to many positions, drawn whole and
// hanging over each edge of the drawing plane, from a half-built table, and with textures that
// are not the renderer's own size (narrower: no compact painting; shorter: the deep rows go
// the plain way). Every pixel of the drawing plane must match.
TEST_F(WheelRenderer, CompactPathsPaintAsThePlainOne) {
  constexpr uint16_t kDrawPlane = 6;
  const AppWheelPaintPath before = AppWheelSetPaintPath(AppWheelPaintPath::Best);
  const uint8_t rotations[] = {0, 1, 15, 37, 64, 101, 128, 171, 200, 254, 255};
  enum Texture { kStrips, kNoise, kNarrow, kShort };
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int m = 0; m < APP_SCREEN_MODE_COUNT; ++m) {
    const int16_t* E = g_appLayoutTables[m].entries;
    const int mode = g_appScreenModes[m].modeCode;
    const QVRect band{0, E[169], E[255], E[168]};
    CAppBigWheel wheel(&app, band, E[145], E[144], int16_t(E[143] + E[169] + E[145]));
    const int16_t w = wheel.width(), h = wheel.height();
    ASSERT_EQ(QVCreatePlane(kDrawPlane, int16_t(w + 9), int16_t(h + 5), 0), 0);
    QVPlane* dst = QVGetPlane(kDrawPlane, 0);
    const size_t dstPixels = size_t(dst->stride) * size_t(dst->height);
    // The sky varies so that the rim's ring blends something different at every pixel.
    const auto fillSky = [&] {
      for (size_t i = 0; i < dstPixels; ++i) dst->colour[i] = uint16_t(i * 2654435761u >> 7);
    };
    QVPlane* const screen = g_drawPlane;
    const auto paint = [&](AppWheelPaintPath path, const QVRect& rect, uint8_t rotation) {
      fillSky();
      AppWheelSetPaintPath(path);
      g_drawPlane = dst;
      const QVStatus st = wheel.render(APP_BIG_WHEEL_PLANE, rect, rotation);
      g_drawPlane = screen;
      EXPECT_EQ(st, 0);
      return std::vector<uint16_t>(dst->colour, dst->colour + dstPixels);
    };
    const auto compare = [&](const char* what, const QVRect& rect, uint8_t rotation) {
      const std::vector<uint16_t> plain = paint(AppWheelPaintPath::Plain, rect, rotation);
      for (AppWheelPaintPath path : {AppWheelPaintPath::Compact, AppWheelPaintPath::Best}) {
        const std::vector<uint16_t> got = paint(path, rect, rotation);
        size_t differ = 0, firstAt = 0;
        for (size_t i = 0; i < dstPixels; ++i)
          if (got[i] != plain[i] && !differ++) firstAt = i;
        EXPECT_EQ(differ, 0u) << "mode " << mode << " " << what << " rotation " << int(rotation) << " rect "
                              << rect.x << "," << rect.y << " path " << int(path) << " first at "
                              << firstAt % size_t(dst->stride) << "," << firstAt / size_t(dst->stride);
      }
    };

    // A half-built table paints its rows alone, the same way on every path.
    for (int i = 0; i < h / 2; ++i) wheel.buildLookupRows(0);
    ASSERT_EQ(wheel.buildWheelTexture(0, 1), 0);
    compare("half-built", QVRect{0, 0, w, h}, 77);
    wheel.buildLookupRows(1);

    for (Texture texture : {kStrips, kNoise, kNarrow, kShort}) {
      const uint16_t wheelNo = uint16_t(texture == kStrips ? m % APP_WHEEL_COUNT : 2);
      ASSERT_EQ(wheel.buildWheelTexture(0, wheelNo), 0);
      if (texture != kStrips) {
        const int16_t texW = int16_t(wheel.stripWidth16() / 16 - (texture == kNarrow ? 3 : 0));
        const int16_t texH = int16_t(texture == kShort ? wheel.textureHeight() / 2 : wheel.textureHeight());
        (void)QVDeletePlane(APP_BIG_WHEEL_PLANE);
        ASSERT_EQ(QVCreatePlane(APP_BIG_WHEEL_PLANE, texW, texH, 0), 0);
        QVPlane* tex = QVGetPlane(APP_BIG_WHEEL_PLANE, 0);
        // Runs of one colour of random lengths, so both flat stretches and edges occur.
        uint16_t colour = 0;
        for (int i = 0, left = 0; i < tex->stride * tex->height; ++i, --left) {
          if (left <= 0) {
            colour = uint16_t(next());
            left = int(next() % 7);
          }
          tex->colour[i] = colour;
        }
      }
      const char* what = texture == kStrips   ? "strips"
                         : texture == kNoise  ? "noise"
                         : texture == kNarrow ? "narrow"
                                              : "short";
      for (uint8_t r : rotations) compare(what, QVRect{0, 0, w, h}, r);
      const QVRect hanging[] = {
          {int16_t(-w / 3), -7, w, h},                 // off the left and the top
          {int16_t(w / 2 + 5), int16_t(h / 2), w, h},  // off the right and the bottom
          {3, 2, int16_t(w / 2 + 3), h},               // narrower than the renderer
      };
      for (const QVRect& rect : hanging)
        for (uint8_t r : {uint8_t(0), uint8_t(93), uint8_t(255)}) compare(what, rect, r);
    }
    (void)QVDeletePlane(kDrawPlane);
  }
  AppWheelSetPaintPath(before);
}

// Both renderers drawn from the synthetic strips; compared with the committed picture, every
// pixel exact but for a few that a different libm's atan2 or sqrt may move by one texel.
TEST_F(WheelRenderer, PictureMatchesTheGolden) {
  big->buildLookupRows(1);
  small->buildLookupRows(1);
  FillScreen(0x18E3);
  ASSERT_EQ(big->buildWheelTexture(0, 1), 0);
  ASSERT_EQ(big->render(APP_BIG_WHEEL_PLANE, QVRect{0, 0, 240, 104}, 37), 0);
  ASSERT_EQ(big->buildWheelTexture(0, 4), 0);
  ASSERT_EQ(big->render(APP_BIG_WHEEL_PLANE, QVRect{0, 108, 240, 104}, 201), 0);
  ASSERT_EQ(small->buildWheelTexture(0, 0), 0);
  ASSERT_EQ(small->render(APP_SMALL_WHEEL_PLANE, QVRect{0, 216, 240, 104}, 100), 0);

  vzpack::RgbaImage actual(240, 320);
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x) vzpack::FromRgb565(Px(x, y), actual.at(x, y));
  const std::string goldenPath = std::string(VZ_SOURCE_DIR) + "/tests/game/golden/wheel_renderers.png";
  const std::string outPath = std::string(VZ_BINARY_DIR) + "/tests/wheel_renderers.actual.png";
  std::string err;
  if (std::getenv("VZ_UPDATE_GOLDEN")) { ASSERT_TRUE(vzpack::WritePng(goldenPath, actual, &err)) << err; }
  vzpack::RgbaImage golden;
  if (!vzpack::ReadPng(goldenPath, &golden, &err)) {
    (void)vzpack::WritePng(outPath, actual, &err);
    FAIL() << "no golden picture at " << goldenPath << " (VZ_UPDATE_GOLDEN=1 writes it)";
  }
  ASSERT_EQ(golden.width, 240);
  ASSERT_EQ(golden.height, 320);
  int differ = 0;
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 240; ++x)
      for (int c = 0; c < 3; ++c)
        if (golden.at(x, y)[c] != actual.at(x, y)[c]) {
          ++differ;
          break;
        }
  if (differ) (void)vzpack::WritePng(outPath, actual, &err);
  EXPECT_LE(differ, 40) << "see " << outPath;
  // Pinned by hand: the sky of the top band; the small wheel turned by 100 shows at its top
  // texture column (27 + 100 x 2211 / 256) / 16 = 55, wedge 9 of 5 or 6 columns each.
  EXPECT_EQ(Px(5, 2), 0x18E3);
  EXPECT_EQ(Px(120, 216 + 262 - 165), CQVFGraphics::makeColour(16, 186, 239));
}

}  // namespace
