// Screen layout and presentation on the headless window: for a table of design and window
// sizes the picture is 1:1 and centred or scaled, every window pixel is written, the margins
// carry the border colour, and the pen conversion lands on the pixel that is shown.
#include <gtest/gtest.h>

#include <vector>

#include "core/qv_app.h"
#include "core/qv_blit.h"
#include "core/qv_screen.h"
#include "core/qv_startup.h"
#include "core/qv_window.h"
#include "platform/qv_headless.h"
#include "platform/qv_win.h"
#include "tests/support/vz_gfx_window.h"

namespace {

constexpr uint16_t kSentinel = 0x1234;
constexpr uint8_t kBorderIndex = 227;  // red 0x80

class Screen : public ::testing::Test {
 protected:
  HWND window = nullptr;
  void Open(int clientW, int clientH) {
    window = vztest::OpenGfxWindow(clientW, clientH);
    ASSERT_NE(window, nullptr);
    g_startupConfig.borderColour = kBorderIndex;
    ASSERT_EQ(QVStartGraphics(), QVSTATUS_OK);
  }
  void TearDown() override {
    (void)QVStopGraphics();
    vztest::CloseGfxWindow();
  }
  // Sets the design size, makes the back buffer and fills it with a pattern free of the
  // sentinel and the border colour.
  void Design(int w, int h) {
    ASSERT_EQ(QVSetScreenMode(16, int16_t(w), int16_t(h)), QVSTATUS_OK);
    ASSERT_EQ(QVCreateScreenPlane(int16_t(w), int16_t(h)), QVSTATUS_OK);
    ASSERT_EQ(g_directPixels, 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        g_screenPlane.colour[y * g_screenPlane.stride + x] = uint16_t(0x2000 + ((x * 7 + y * 131) & 0x3FFF));
  }
  uint16_t* Framebuffer(int* w, int* h) { return QVHeadlessFramebufferPixels(window, w, h); }
};

struct Layout {
  int designW, designH, windowW, windowH;
  int scale;  // 2048 = 1:1
  int presentW, presentH, originX, originY;
};

class ScreenTable : public Screen, public ::testing::WithParamInterface<Layout> {};

TEST_P(ScreenTable, PlacesThePictureWritesEveryPixelAndPenAgrees) {
  const Layout c = GetParam();
  Open(c.windowW, c.windowH);
  Design(c.designW, c.designH);
  EXPECT_EQ(g_presentScale, c.scale);
  EXPECT_EQ(g_scalingOn, c.scale != 2048);
  EXPECT_EQ(g_screenRect.w, c.presentW);
  EXPECT_EQ(g_screenRect.h, c.presentH);
  EXPECT_EQ(g_windowOrigin.x, c.originX);
  EXPECT_EQ(g_windowOrigin.y, c.originY);
  if (c.scale != 2048) { EXPECT_EQ(g_scaledPlane.width, (c.presentW + 3) & ~3); }

  int fw = 0, fh = 0;
  uint16_t* fb = Framebuffer(&fw, &fh);
  ASSERT_NE(fb, nullptr);
  ASSERT_EQ(fw, c.windowW);
  std::fill_n(fb, fw * fh, kSentinel);
  ASSERT_EQ(QVDrawBorders(), QVSTATUS_OK);
  ASSERT_EQ(QVFlipScreen(nullptr), QVSTATUS_OK);

  const uint16_t border = QVColourRefTo565(g_colourTable[kBorderIndex]);
  const int left = -c.originX, top = -c.originY;
  for (int y = 0; y < fh; ++y)
    for (int x = 0; x < fw; ++x) {
      const uint16_t v = fb[y * fw + x];
      ASSERT_NE(v, kSentinel) << "window pixel " << x << "," << y << " never written";
      const bool inPicture = x >= left && x < left + c.presentW && y >= top && y < top + c.presentH;
      if (!inPicture) {
        ASSERT_EQ(v, border) << "margin pixel " << x << "," << y;
        continue;
      }
      int16_t dx, dy;
      QVConvertPen(LPARAM(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16), &dx, &dy);
      ASSERT_TRUE(dx >= 0 && dy >= 0 && dx < c.designW && dy < c.designH) << x << "," << y;
      ASSERT_EQ(v, g_screenPlane.colour[dy * g_screenPlane.stride + dx])
          << "window " << x << "," << y << " shows another pixel than the pen reaches (" << dx << "," << dy
          << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(
    WindowSizes, ScreenTable,
    ::testing::Values(Layout{240, 320, 240, 294, 1881, 220, 293, -10, 0},   // scaled down, centred across
                      Layout{240, 268, 240, 294, 2048, 240, 268, 0, -13},   // within the 1:1 band
                      Layout{480, 640, 480, 588, 1881, 440, 587, -20, 0},   // large mode
                      Layout{240, 320, 480, 640, 4096, 480, 640, 0, 0},     // doubled, no margins
                      Layout{240, 320, 240, 320, 2048, 240, 320, 0, 0},     // exact
                      Layout{240, 320, 260, 330, 2048, 240, 320, -10, -5},  // 1:1 band, both margins
                      Layout{240, 320, 241, 321, 2048, 240, 320, 0, 0},     // odd one-pixel margins
                      Layout{240, 320, 200, 200, 1280, 150, 200, -25, 0},   // scaled below 1:1
                      Layout{320, 240, 700, 500, 4266, 666, 499, -17, 0},   // landscape, scaled up
                      Layout{256, 320, 255, 384, 2048, 256, 320, 0, -32},   // 2040 and 2457: both in the band
                      Layout{256, 320, 254, 384, 2032, 254, 317, 0, -33}),  // 2032: just below it
    [](const ::testing::TestParamInfo<Layout>& i) {
      const Layout& c = i.param;
      return std::to_string(c.designW) + "x" + std::to_string(c.designH) + "_in_" +
             std::to_string(c.windowW) + "x" + std::to_string(c.windowH);
    });

TEST_F(Screen, BordersAreFifteenRowsInTheOneToOneBand) {
  Open(240, 294);
  Design(240, 268);
  EXPECT_EQ(g_borderRects[2].h, 15);
  EXPECT_EQ(g_borderRects[3].h, 15);
  EXPECT_EQ(g_borderRects[3].y, 15 + 268 - 2);
  EXPECT_EQ(g_borderRects[0].w, 0) << "no side borders";
}

TEST_F(Screen, ScaledRectanglesLeaveNoColumnBetweenThem) {
  Open(240, 294);
  Design(240, 320);
  int fw, fh;
  uint16_t* fb = Framebuffer(&fw, &fh);
  std::fill_n(fb, fw * fh, kSentinel);
  // Neighbouring dirty cells 0-19 and 20-39 become 0-18 and 19-36 at scale 1881.
  ASSERT_EQ(QVFlipScreenRect(0, 0, 20, 20), 0);
  ASSERT_EQ(QVFlipScreenRect(20, 0, 20, 20), 0);
  const int left = -g_windowOrigin.x;
  for (int x = 0; x < fw; ++x) {
    const bool written = fb[5 * fw + x] != kSentinel;
    EXPECT_EQ(written, x >= left && x <= left + 36) << "column " << x;
  }
}

TEST_F(Screen, HalfScaleRectangleCopiesItsTarget) {
  Open(120, 160);
  Design(240, 320);
  ASSERT_EQ(g_presentScale, 1024);
  int fw, fh;
  uint16_t* fb = Framebuffer(&fw, &fh);
  std::fill_n(fb, fw * fh, kSentinel);
  ASSERT_EQ(QVFlipScreenRect(10, 10, 20, 20), 0);
  for (int y = 0; y < fh; ++y)
    for (int x = 0; x < fw; ++x)
      ASSERT_EQ(fb[y * fw + x] != kSentinel, x >= 5 && x < 15 && y >= 5 && y < 15) << x << "," << y;
  EXPECT_EQ(fb[5 * fw + 5], g_screenPlane.colour[10 * g_screenPlane.stride + 10]);
}

TEST_F(Screen, UnscaledRectangleLandsAtTheOrigin) {
  Open(260, 330);
  Design(240, 320);
  int fw, fh;
  uint16_t* fb = Framebuffer(&fw, &fh);
  std::fill_n(fb, fw * fh, kSentinel);
  ASSERT_EQ(QVFlipScreenRect(3, 4, 2, 1), 0);
  int written = 0;
  for (int i = 0; i < fw * fh; ++i) written += fb[i] != kSentinel;
  EXPECT_EQ(written, 2);
  EXPECT_EQ(fb[(4 + 5) * fw + 3 + 10], g_screenPlane.colour[4 * g_screenPlane.stride + 3]);
}

TEST_F(Screen, EmptyClientNeitherDividesByZeroNorScales) {
  Open(0, 0);
  ASSERT_EQ(QVSetScreenMode(16, 240, 320), QVSTATUS_OK);
  EXPECT_EQ(g_scalingOn, 0) << "a scale of 0 makes no scaled plane";
  EXPECT_EQ(g_presentScale, 2048);
  EXPECT_EQ(QVCreateScreenPlane(240, 320), QVSTATUS_OK);
  EXPECT_EQ(QVFlipScreen(nullptr), QVSTATUS_OK);
  EXPECT_EQ(QVFlipScreenRect(0, 0, 10, 10), QVSTATUS_OK);
}

TEST_F(Screen, ModeOfAnotherDepthChangesNothing) {
  Open(240, 320);
  ASSERT_EQ(QVSetScreenMode(16, 240, 268), QVSTATUS_OK);
  EXPECT_EQ(QVSetScreenMode(32, 480, 640), QVSTATUS_NOMODE);
  EXPECT_EQ(QVGetGraphicsWidth(), 240);
  EXPECT_EQ(QVGetGraphicsHeight(), 268);
  EXPECT_EQ(QVScreenSupportsMode(16, 1, 1), 1);
  EXPECT_EQ(QVGetScreenWidth(), 240);
  EXPECT_EQ(QVIsLandscapeScreen(), 0);
}

TEST_F(Screen, BorderPlanesAreDrawnOverTheirBorders) {
  Open(240, 294);
  Design(240, 268);
  ASSERT_EQ(QVCreatePlane(1, 4, 3, 0), 0);
  std::fill_n(QVGetPlane(1, 0)->colour, 12, uint16_t(0x07E0));
  int fw, fh;
  uint16_t* fb = Framebuffer(&fw, &fh);
  std::fill_n(fb, fw * fh, kSentinel);
  QVSetBorderPlanes(1, 65535);
  EXPECT_EQ(fb[2 * fw + 3], 0x07E0) << "the first plane at 0, 0 over the top border";
  EXPECT_EQ(fb[2 * fw + 4], QVColourRefTo565(g_colourTable[kBorderIndex]));
  EXPECT_EQ(fb[290 * fw + 0], QVColourRefTo565(g_colourTable[kBorderIndex]))
      << "the bottom border is only filled";
}

TEST_F(Screen, StopFreesEverythingAndStartsAgain) {
  Open(240, 320);
  Design(240, 320);
  ASSERT_EQ(QVCreatePlane(2, 8, 8, 1), 0);
  EXPECT_EQ(QVStopGraphics(), QVSTATUS_OK);
  EXPECT_EQ(g_planeTable, nullptr);
  EXPECT_EQ(g_screenPlane.colour, nullptr);
  EXPECT_EQ(g_directPixels, 0);
  EXPECT_EQ(QVStartGraphics(), QVSTATUS_OK);
  EXPECT_NE(g_planeTable, nullptr);
}

}  // namespace

// At exactly twice the size every source pixel fills a 2x2 block: destination rectangles at
// odd and even places and of odd and even widths and heights, past the source's right edge
// among them, get the source pixel under each of their pixels and nothing is written outside
// them.
TEST(ScaleCopy, DoubledRectanglesTakeTheSourcePixelUnderEachPixel) {
  constexpr int kSw = 40, kSh = 12, kDw = 2 * kSw + 8, kDh = 2 * kSh;
  std::vector<uint16_t> source(size_t(kSw) * kSh);
  for (int i = 0; i < kSw * kSh; ++i) source[size_t(i)] = uint16_t(0x2000 + i * 7);
  // The last four are wide enough for whole blocks of columns, from odd and even rows and
  // columns, one ending on a row whose twin lies outside.
  const QVRect cases[] = {{0, 0, 1, 1},    {1, 0, 1, 2},         {3, 5, 4, 3},           {2, 7, 7, 2},
                          {5, 1, 2, 1},    {0, 0, kDw, 1},       {2 * kSw - 1, 3, 1, 2}, {71, 9, 17, 5},
                          {1, 0, 79, kDh}, {0, 1, kDw, kDh - 2}, {3, 2, 70, 9},          {16, 4, 33, 1},
                          {2, 0, 64, kDh}};
  for (const QVRect& r : cases) {
    SCOPED_TRACE(::testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h);
    std::vector<uint16_t> dest(size_t(kDw) * kDh, kSentinel);
    QVScaleCopy(source.data(), dest.data(), kSw, kSh, kDw, 4096, &r);
    int wrong = 0;
    for (int y = 0; y < kDh; ++y)
      for (int x = 0; x < kDw; ++x) {
        const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h && x / 2 < kSw;
        const uint16_t want = inside ? source[size_t(y / 2) * kSw + size_t(x / 2)] : kSentinel;
        wrong += dest[size_t(y) * kDw + size_t(x)] != want;
      }
    EXPECT_EQ(wrong, 0);
  }
}
