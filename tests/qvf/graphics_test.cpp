// The graphics service: start-up and mode choice, colour and alpha conversion, queued drawing
// that lands in the target current at flush, blob lookups by full id, the glow plane, and the
// shut-down's counted unloads.
#include <gtest/gtest.h>

#include <memory>

#include "core/qv_blit.h"
#include "core/qv_font.h"
#include "core/qv_image.h"
#include "core/qv_modes.h"
#include "core/qv_plane.h"
#include "platform/qv_platform.h"
#include "qvf/qvf_application.h"
#include "tests/qvf/gfx_test_env.h"

namespace {

using vzgfx::GraphicsEnv;

// Exercises the graphics service against a headless window and resources held in memory. A typical
// test calls StartCore, puts its sets and images into m_source, then calls StartServices and loads
// what it needs by id. Results are read in two places: Px looks at the back buffer, which queued
// drawing reaches at flush, and the headless framebuffer shows what a present copied to the
// window. The screen plane, the plane table and the resource manager are globals, so the fixture's
// TearDown stops and resets them before the next test.
class Graphics : public GraphicsEnv {};

TEST_F(Graphics, InitChoosesTheModeAndMakesTheBackBuffer) {
  // The 480 x 640 window would hold mode 74, but the mode list names art for 67 and 68 alone, so
  // the choice is between 240 x 240 and 240 x 320, and the larger is expected.
  StartCore(480, 640, {67, 68});
  ASSERT_EQ(StartServices(), 0);
  EXPECT_EQ(m_graphics->screenMode(), 68);
  EXPECT_EQ(g_graphicsMode, 68);
  EXPECT_EQ(m_graphics->screenWidth(), 240);
  EXPECT_EQ(m_graphics->screenHeight(), 320);
  EXPECT_EQ(g_screenPlane.width, 240);
  ASSERT_NE(m_graphics->pipe(), nullptr);
  EXPECT_EQ(m_graphics->pipe()->capacity(), CQVFGraphics::kPipeSize);
  EXPECT_TRUE(m_graphics->isFullRedraw()) << "the first frame draws everything";
  EXPECT_EQ(m_graphics->resources(), m_resources.get());
}

TEST_F(Graphics, NoFittingModeShowsAlert51AndQuits) {
  // An empty art list makes StartCore store no mode list at all, so none of the eight modes
  // offered can be picked.
  StartCore(240, 320, {});
  const QVExeStringEntry alert[] = {{51, u"ERROR|Vantaro Zelvo|No screen mode fits.|Exit"}};
  QVPlatformSetExecutableStrings(alert, 1);
  // The alert text is read as a resource, so the executable's string source has to be registered
  // before StartServices runs init. The message box receives just the third of the fields
  // separated by bars.
  ASSERT_EQ(QVGetResourceManager()->addSource(std::make_unique<CQVResourceSourceEXE>()), 0);
  EXPECT_EQ(StartServices(), QVSTATUS_QUIT);
  ASSERT_EQ(QVHeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(QVHeadlessMessageBoxes()[0].text, u"No screen mode fits.");
}

TEST_F(Graphics, InitWithoutResourceServiceAnswersBadState) {
  StartCore();
  // Built by hand in place of StartServices, which would create the resource service first.
  // TearDown still calls shutdown on this service although its init failed.
  m_graphics = std::make_unique<CQVFGraphics>(&m_app);
  EXPECT_EQ(m_graphics->init(8, vzgfx::kGameModes), QVSTATUS_BADSTATE);
  // Without it, plane loads load nothing and sprite-set loads fail.
  EXPECT_EQ(m_graphics->loadPlane(3, 0), 0);
  EXPECT_EQ(m_graphics->loadBlobSet(1, 0, 0), QVSTATUS_BADSTATE);
}

TEST_F(Graphics, ColoursAndAlphasConvert) {
  struct Case {
    uint8_t r, g, b;
    uint16_t want;
  } cases[] = {{255, 255, 255, 0xFFFF}, {8, 4, 8, 0x0821}, {0, 0, 0, 0}, {255, 0, 0, 0xF800}, {7, 3, 7, 0}};
  // Channels are cut to 5, 6 and 5 bits by dropping low bits, not by rounding. 8, 4, 8 gives 1, 1,
  // 1, which packs to 0x0821, while 7, 3, 7 falls just short in each channel and gives 0.
  for (const Case& c : cases)
    EXPECT_EQ(CQVFGraphics::makeColour(c.r, c.g, c.b), c.want)
        << int(c.r) << "," << int(c.g) << "," << int(c.b);
  // The core counts full opacity as 256, so 255 is the one value here that is moved up; 254 and 0
  // pass through unchanged.
  EXPECT_EQ(CQVFGraphics::coreAlpha(255), 256);
  EXPECT_EQ(CQVFGraphics::coreAlpha(254), 254);
  EXPECT_EQ(CQVFGraphics::coreAlpha(0), 0);
}

TEST_F(Graphics, QueuedDrawingHonoursAlphaAndSkipsWhatIsNotLoaded) {
  StartCore();
  m_source->put(CQVFResourceManager::kBlobSetType, 1, vzgfx::SetOf({{5, vzgfx::Solid(2, 2, 0xF800)}}));
  ASSERT_EQ(StartServices(), 0);
  ASSERT_EQ(m_graphics->loadBlobSet(1, 0, 0), 0);
  QVGraphicsPipe* pipe = m_graphics->pipe();
  ClearScreen(0);

  // An unchanged write position shows that the three calls below were dropped when made, rather
  // than queued and ignored at flush.
  uint8_t* before = pipe->writePosition();
  m_graphics->drawBlob(5, 0, 0, 0, 0);             // alpha 0: nothing
  m_graphics->drawBlob(6, 0, 0, 0, 255);           // not loaded
  m_graphics->drawPlanePart(9, 0, 0, 4, 4, 0, 0);  // plane not loaded
  EXPECT_EQ(pipe->writePosition(), before);

  m_graphics->drawBlob(5, 10, 10, 0, 255);
  m_graphics->drawBlob(5, 20, 10, 0, 128);
  EXPECT_EQ(Px(10, 10), 0) << "queued, not drawn yet";
  m_graphics->flush();
  EXPECT_EQ(Px(10, 10), 0xF800) << "255 must reach the core as full opacity";
  EXPECT_EQ(Px(11, 11), 0xF800);
  // Alpha 128 over black must give a red between none and full. Just the bounds are checked, so
  // the blend's exact rounding is left free.
  EXPECT_NE(Px(20, 10), 0);
  EXPECT_NE(Px(20, 10), 0xF800);
}

TEST_F(Graphics, FrameRectDrawsFourEdgesOfTheThickness) {
  StartCore();
  ASSERT_EQ(StartServices(), 0);
  ClearScreen(0);
  // The rectangle covers x 10 to 59 and y 10 to 29, with its thickness drawn inwards: the left
  // edge is x 10 to 12 and the right one x 57 to 59. The scan runs past it to 70 x 40, so paint
  // outside the frame fails too.
  m_graphics->frameRect(10, 10, 50, 20, 3, 255, 0xFFFF);
  m_graphics->flush();
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 70; ++x) {
      const bool inside = x >= 10 && x < 60 && y >= 10 && y < 30;
      const bool edge = inside && (x < 13 || x >= 57 || y < 13 || y >= 27);
      ASSERT_EQ(Px(x, y), edge ? 0xFFFF : 0) << x << "," << y;
    }
}

TEST_F(Graphics, DrawingLandsInTheTargetCurrentAtFlush) {
  StartCore();
  ASSERT_EQ(StartServices(), 0);
  ASSERT_EQ(QVCreatePlane(12, 8, 8, 0), 0);
  ClearScreen(0);
  ASSERT_EQ(m_graphics->setDrawTarget(12), 0);
  // The fill is queued while plane 12 is the target, but the target changes before the flush, so
  // it lands on the screen. Code that wants it in plane 12 must flush before switching.
  m_graphics->fillRect(0, 0, 4, 4, 0, 255, 0x07E0);
  m_graphics->drawToScreen();
  m_graphics->flush();
  EXPECT_EQ(Px(0, 0), 0x07E0);
  EXPECT_EQ(QVGetPlane(12, 0)->colour[0], 0);
}

TEST_F(Graphics, BlobLookupsUseTheFullId) {
  StartCore();
  m_source->put(CQVFResourceManager::kBlobSetType, 2, vzgfx::SetOf({{3310, vzgfx::Solid(3, 4, 1)}}));
  ASSERT_EQ(StartServices(), 0);
  ASSERT_EQ(m_graphics->loadBlobSet(2, 0, 0), 0);
  ASSERT_NE(m_graphics->getBlob(3310), nullptr);
  EXPECT_EQ(m_graphics->getBlob(3310)->id, 3310);
  EXPECT_EQ(m_graphics->blobWidth(3310), 3);
  EXPECT_EQ(m_graphics->blobHeight(3310), 4);
  // 3310 & 0x7FF is 1262, an id that no loaded set holds, so a lookup that masked ids would
  // confuse the two.
  EXPECT_EQ(m_graphics->getBlob(3310 & 0x7FF), nullptr) << "no masking of the id";
  EXPECT_EQ(m_graphics->blobWidth(3311), 0);
  // 65535 lies beyond the 7000 entries StartCore gives the blob map, so the lookup must check the
  // range, whereas 3311 above is in range but empty.
  EXPECT_EQ(m_graphics->getBlob(65535), nullptr);
}

TEST_F(Graphics, GlowPlaneChecksItsPlanesAndReplacesTheTarget) {
  StartCore();
  ASSERT_EQ(StartServices(), 0);
  EXPECT_EQ(m_graphics->makeGlowPlane(30, 31, 0, 0, 10, 10, 4, 0xFFFF, 0, 100), QVSTATUS_BADSTATE)
      << "no source";
  // The source has to exist before the next call, so that its failure can come from the target
  // alone: 500 is past the 64 entries of the plane table.
  ASSERT_EQ(QVCreatePlane(31, 10, 10, 1), 0);
  QVPlane* src = QVGetPlane(31, 0);
  for (int i = 0; i < 100; ++i) src->mask[i] = 0;  // all opaque
  EXPECT_EQ(m_graphics->makeGlowPlane(500, 31, 0, 0, 10, 10, 4, 0xFFFF, 0, 100), QVSTATUS_BADPLANE)
      << "target outside the plane table";
  // A 2 x 2 plane already sits at the target id, so finding 18 x 18 afterwards proves it was
  // replaced.
  ASSERT_EQ(QVCreatePlane(30, 2, 2, 0), 0);
  ASSERT_EQ(m_graphics->makeGlowPlane(30, 31, 0, 0, 10, 10, 4, 0xF800, 0, 100), 0);
  const QVPlane* glow = QVGetPlane(30, 0);
  ASSERT_NE(glow, nullptr);
  // The glow reaches 4 pixels beyond the source on both sides: 10 + 2 x 4 = 18.
  EXPECT_EQ(glow->width, 18);
  EXPECT_EQ(glow->height, 18);
}

TEST_F(Graphics, ShutdownUnloadsTheSetsAndPlanes) {
  StartCore();
  m_source->put(CQVFResourceManager::kBlobSetType, 1, vzgfx::SetOf({{5, vzgfx::Solid(1, 1, 1)}}));
  m_source->put(CQVFResourceManager::kBlobSetType, 2, vzgfx::SetOf({{6, vzgfx::Solid(1, 1, 1)}}));
  m_source->put(CQVFResourceManager::kPlaneType, 3, vzgfx::ImageOf(vzgfx::Solid(2, 2, 7), QV_PLN_RAW));
  ASSERT_EQ(StartServices(), 0);
  ASSERT_EQ(m_graphics->loadBlobSet(1, 0, 0), 0);
  ASSERT_EQ(m_graphics->loadBlobSet(2, 0, 0), 0);
  ASSERT_EQ(m_graphics->loadPlane(3, 0), 0);
  EXPECT_EQ(m_graphics->planeWidth(3), 2);
  // TearDown calls shutdown again on the same service, so a second call after this one has to be
  // harmless.
  ASSERT_EQ(m_graphics->shutdown(), 0);
  EXPECT_EQ(QVFindBlobSet(1), nullptr);
  EXPECT_EQ(QVFindBlobSet(2), nullptr);
  EXPECT_EQ(QVGetPlane(3, 0), nullptr);
  EXPECT_EQ(g_screenPlane.colour, nullptr);
  EXPECT_EQ(m_graphics->pipe(), nullptr);
}

TEST_F(Graphics, SystemTextMeasuresAndDrawsInTheSelectedFont) {
  StartCore();
  ASSERT_EQ(StartServices(), 0);
  ASSERT_EQ(QVStartFont(), 0);
  ASSERT_EQ(m_graphics->setSystemFont(0), 0);
  const int32_t wide = m_graphics->systemTextWidth(u"WWW"), narrow = m_graphics->systemTextWidth(u"i");
  EXPECT_GT(narrow, 0);
  EXPECT_GT(wide, narrow);
  EXPECT_EQ(m_graphics->systemTextWidth(u""), 0);
  EXPECT_GT(m_graphics->systemCharHeight(), 0);
  ClearScreen(0x1234);
  // System text is not queued like blobs and fills: the pixels are read below with no flush in
  // between.
  ASSERT_EQ(m_graphics->drawSystemText(u"WWW", 10, 10, 0, 255), 0);
  int ink = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) ink += Px(x, y) != 0x1234;
  EXPECT_GT(ink, 10);
  m_graphics->restoreSystemFont();
  QVDeleteAllFonts();
}

TEST_F(Graphics, PresentsOnlyTheDirtyRectanglesAndNothingWhenClean) {
  StartCore(240, 320);
  ASSERT_EQ(StartServices(), 0);
  auto shown = [&](int x, int y) {
    int w = 0, h = 0;
    const uint16_t* fb = QVHeadlessFramebufferPixels(m_window, &w, &h);
    // 0xDEAD matches none of the colours used here, so a missing framebuffer fails the checks.
    return fb ? fb[y * w + x] : uint16_t(0xDEAD);
  };
  ClearScreen(0x1111);
  m_graphics->buildPresentRects();
  m_graphics->presentDirty();  // full redraw: all of it
  m_graphics->resetUpdateRegion();
  EXPECT_EQ(shown(0, 0), 0x1111);
  EXPECT_EQ(shown(239, 319), 0x1111);

  // The back buffer changes without being marked dirty, so the window must keep the old 0x1111.
  // This also depends on the reset above having ended the full redraw.
  ClearScreen(0x2222);
  m_graphics->buildPresentRects();
  m_graphics->presentDirty();  // nothing dirty: nothing presented
  m_graphics->resetUpdateRegion();
  EXPECT_EQ(shown(0, 0), 0x1111);
  EXPECT_EQ(shown(120, 160), 0x1111);

  m_graphics->markDirty(0, 0, 5, 5);  // cell (0, 0): 12 x 16 pixels, presented one pixel wider
  m_graphics->buildPresentRects();
  m_graphics->presentDirty();
  m_graphics->resetUpdateRegion();
  EXPECT_EQ(shown(0, 0), 0x2222);
  // With the extra pixel the copied area is x 0 to 12 and y 0 to 16, so (12, 16) is its last
  // corner and x 13 and y 17 are the first left alone.
  EXPECT_EQ(shown(12, 16), 0x2222);
  EXPECT_EQ(shown(13, 0), 0x1111);
  EXPECT_EQ(shown(0, 17), 0x1111);
  EXPECT_EQ(shown(120, 160), 0x1111);
}

// An application offering the 240x320 mode and a layout table, with no forms.
class PatternApp : public CQVFApplication {
 public:
  // Points at the second entry of the shared table, mode 68, and a count of 1 keeps the entries
  // after it out of the choice. It matches the art StartCore lists by default.
  uint16_t getScreenModes(const QVScreenMode** table) override {
    *table = &vzgfx::kGameModes[1];
    return 1;
  }
  // The table belongs to the application, so the pointer handed out is good only while the
  // application lives.
  const QVFLayoutTable* selectLayoutTable(uint16_t) override { return &m_table; }
  QVFLayoutTable m_table{};
};

TEST_F(Graphics, AFrameWithoutFormsPresentsTheTestPatternOnce) {
  StartCore(240, 320);
  // This application brings its own graphics service, so the fixture's m_graphics stays null and
  // the test must call shutDown itself before TearDown stops the core.
  PatternApp app;
  ASSERT_EQ(app.startUp(), 0);
  ASSERT_NE(app.graphics(), nullptr);
  app.drawFrame();
  int w = 0, h = 0;
  const uint16_t* fb = QVHeadlessFramebufferPixels(m_window, &w, &h);
  ASSERT_NE(fb, nullptr);
  // The first and last of the eight bars (white, black), a quarter of the way down.
  EXPECT_EQ(fb[80 * w + 15], 0xFFFF);
  // Eight bars across 240 pixels are 30 wide each, so x 15 is the middle of the first and x 225
  // the middle of the last; row 80 is a quarter of 320.
  EXPECT_EQ(fb[80 * w + 225], 0x0000);
  EXPECT_EQ(fb[0], 0xFFFF) << "the frame";
  // Nothing dirty: the next frame presents nothing.
  ClearScreen(0x1234);
  // The back buffer now holds 0x1234, so white still showing in the window means this frame copied
  // nothing there.
  app.drawFrame();
  EXPECT_EQ(fb[80 * w + 15], 0xFFFF);
  // A redraw draws and presents everything again.
  app.redraw();
  EXPECT_EQ(fb[80 * w + 225], 0x0000);
  EXPECT_EQ(app.shutDown(), 0);
}

}  // namespace
