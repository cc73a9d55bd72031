// System fonts: the slot table, the selection stack with its large-screen shift, and
// anchored text on the back buffer.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/qv_app.h"
#include "core/qv_blit.h"
#include "core/qv_font.h"
#include "core/qv_screen.h"
#include "core/qv_startup.h"
#include "platform/qv_headless.h"
#include "platform/qv_win.h"
#include "tests/support/vz_gfx_window.h"

namespace {

// Runs the font code against a real back buffer and checks both which font is selected and which
// pixels are drawn. Start builds the window, graphics, screen plane and fonts for a given size,
// and TearDown takes them down in the opposite direction. Selected reads the font description
// through the drawing context, and Ink measures drawn text by its outermost columns. Font slots
// and the selection stack are shared library state, so each test begins with its own Start.
class SystemFonts : public ::testing::Test {
 protected:
  HWND window = nullptr;
  // Each step builds on the one before, with the fonts last because they need a drawing context. A
  // failed ASSERT leaves only this helper, not the test that called it.
  void Start(int designW, int designH) {
    window = vztest::OpenGfxWindow(designW, designH);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(QVStartGraphics(), QVSTATUS_OK);
    ASSERT_EQ(QVSetScreenMode(16, int16_t(designW), int16_t(designH)), QVSTATUS_OK);
    ASSERT_EQ(QVCreateScreenPlane(int16_t(designW), int16_t(designH)), QVSTATUS_OK);
    ASSERT_EQ(QVDrawToScreen(), QVSTATUS_OK);
    ASSERT_EQ(QVStartFont(), QVSTATUS_OK);
  }
  void TearDown() override {
    QVDeleteAllFonts();
    (void)QVStopGraphics();
    vztest::CloseGfxWindow();
  }
  LOGFONTW Selected() {
    LOGFONTW lf{};
    EXPECT_TRUE(QVGetCurrentFontDescription(QVGetDrawDC(), &lf));
    return lf;
  }
  // First and last columns of the back buffer that differ from black.
  std::pair<int, int> Ink() {
    // A blank buffer returns the width and -1, so its extent is negative and fails the check for a
    // minimum width.
    int lo = g_screenPlane.width, hi = -1;
    for (int y = 0; y < g_screenPlane.height; ++y)
      for (int x = 0; x < g_screenPlane.width; ++x)
        if (g_screenPlane.colour[y * g_screenPlane.stride + x] != 0) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
    return {lo, hi};
  }
};

TEST_F(SystemFonts, DefaultSlotsAndTheLargeScreenShift) {
  Start(240, 320);
  // Slots 0 to 7 are filled at the start, 8 to 15 exist but are empty.
  for (int16_t s = 0; s < 16; ++s) EXPECT_EQ(QVGetFontSlot(s) != nullptr, s < 8) << "slot " << s;
  ASSERT_EQ(QVSetFont(1), QVSTATUS_OK);
  EXPECT_EQ(Selected().lfHeight, 14);
  EXPECT_EQ(Selected().lfWeight, FW_BOLD);
  EXPECT_EQ(QVGetCharHeight(), 14);
  for (int16_t bad : {int16_t(-1), int16_t(16), int16_t(12)}) {
    // 12-15 are valid slots but empty; only out-of-range slots fail.
    QVStatus st = QVSetFont(bad);
    EXPECT_EQ(st, bad == 12 ? QVSTATUS_OK : QVSTATUS_FAILED) << "slot " << bad;
  }
  // Called by hand so that a second screen size can be started within one test; the framework's
  // own call then cleans up the second one.
  TearDown();

  Start(480, 640);
  ASSERT_EQ(QVSetFont(1), QVSTATUS_OK);
  // The same slot 1 now gives twice the height, 28 for 14, with the weight unchanged.
  EXPECT_EQ(Selected().lfHeight, 28);
  EXPECT_EQ(Selected().lfWeight, FW_BOLD);
  ASSERT_EQ(QVSetFont(12), QVSTATUS_OK);  // slots past 3 are not shifted
  EXPECT_EQ(Selected().lfHeight, 28);     // empty slot: the font stays
}

TEST_F(SystemFonts, RestoreUnwindsTheStackAndAFullStackRefuses) {
  Start(240, 320);
  ASSERT_EQ(QVSwitchFont(2), QVSTATUS_OK);
  EXPECT_GE(QVSetFont(0), 0);
  EXPECT_GE(QVSetFont(1), 0);
  EXPECT_GE(QVSetFont(3), 0);
  // Four selections leave a depth of three: QVSwitchFont replaces the font without pushing the old
  // one.
  EXPECT_EQ(QVGetFontStackDepth(), 3);
  // One restore more than there are entries. The extra one must do nothing, leaving the font of
  // slot 2, 18 high with weight 0.
  for (int i = 0; i < 4; ++i) QVRestoreFont();
  EXPECT_EQ(QVGetFontStackDepth(), 0);
  EXPECT_EQ(Selected().lfHeight, 18);
  EXPECT_EQ(Selected().lfWeight, 0);

  for (int i = 0; i < QV_FONT_STACK_DEPTH; ++i) ASSERT_EQ(QVSetFont(int16_t(i % 2)), QVSTATUS_OK);
  // A full stack cannot save the old font, so the call reports failure, yet slot 3 is selected.
  // Its bold weight tells it from slot 2, which has the same height.
  EXPECT_EQ(QVSetFont(3), QVSTATUS_FAILED);
  EXPECT_EQ(Selected().lfHeight, 18);  // the new font is still selected
  EXPECT_EQ(Selected().lfWeight, FW_BOLD);
  EXPECT_EQ(QVGetFontStackDepth(), QV_FONT_STACK_DEPTH);
}

TEST_F(SystemFonts, TextIsAnchoredLeftCentreOrRight) {
  Start(240, 320);
  EXPECT_GE(QVSetFont(2), 0);
  uint8_t white = QVGetColourIndex(255, 255, 255);
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(QVGetDrawDC(), u"MMM", -1, &size));
  // The limits follow from the measured width. If it were 40, right-aligned text would span 60 to
  // 100, centred text 80 to 120 and left-aligned text 100 to 140.
  struct Case {
    uint16_t align;
    int left, right;
  } cases[] = {{QVALIGN_RIGHT, 100 - size.cx, 100},
               {QVALIGN_CENTRE, 100 - size.cx / 2, 100 + size.cx / 2},
               {QVALIGN_LEFT, 100, 100 + size.cx}};
  for (const Case& c : cases) {
    // Clears the previous case's text, which Ink would otherwise measure as well. The rows are
    // stride long, so the fill uses stride and not width.
    std::fill(g_screenPlane.colour, g_screenPlane.colour + g_screenPlane.stride * g_screenPlane.height, 0);
    ASSERT_EQ(QVDrawText(u"MMM", 100, 20, c.align, white), QVSTATUS_OK);
    auto ink = Ink();
    EXPECT_GE(ink.first, c.left - 1) << "align " << c.align;
    EXPECT_LE(ink.second, c.right + 1) << "align " << c.align;
    EXPECT_GT(ink.second - ink.first, size.cx / 2) << "align " << c.align;
  }
  EXPECT_EQ(QVDrawTextResource(54321, 10, 10, 0, 255), QVSTATUS_NOTFOUND);
  // Text hanging off the back buffer is clipped, not written past it.
  EXPECT_EQ(QVDrawText(u"Far off to the left", -200, -5, QVALIGN_LEFT, 255), QVSTATUS_OK);
  EXPECT_EQ(QVDrawText(u"And the right", 235, 315, QVALIGN_LEFT, 255), QVSTATUS_OK);
}

TEST_F(SystemFonts, ShutDownTwiceIsSafeAndLeavesNoTable) {
  Start(240, 320);
  EXPECT_GE(QVSetFont(0), 0);
  QVDeleteAllFonts();
  QVDeleteAllFonts();
  EXPECT_EQ(QVGetFontSlot(0), nullptr);
  // Once the table is gone, selecting and creating fonts must both fail, even for slot numbers
  // that are in range.
  EXPECT_EQ(QVSetFont(0), QVSTATUS_FAILED);
  EXPECT_EQ(QVCreateFont(0, u"Tahoma", 14, 0, 0), QVSTATUS_FAILED);
}

}  // namespace
