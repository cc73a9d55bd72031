// The start-up pieces of the game: the load screen's bar for a share of the steps (and
// nothing drawn once unloaded, everything released when a load fails part-way), the close
// button's corner in the 240x320 mode with its two looks, and the font metrics of the layout
// table.
#include "game/app_load_screen.h"

#include <gtest/gtest.h>

#include "game/app_font_manager.h"
#include "game/app_layout.h"
#include "game/app_minimise.h"
#include "qvf/qvf_layout.h"
#include "tests/game/game_art_env.h"

namespace {

constexpr uint16_t kBackground = 0x0841, kEmpty = 0xF800, kFull = 0x07E0, kLeftHalf = 0x001F;
constexpr int kBarW = 100, kBarH = 10;

class LoadScreenTest : public vzgame::GameArtEnv {
 protected:
  void PutArt(bool withSet9 = true) {
    PutPlane(0, 240, 320, kBackground);
    PutSet(8, {{607, 20, 20, kLeftHalf}, {608, 20, 20, 0x1234}, {612, 4, 4, 0x2345}, {613, 4, 4, 0x3456}});
    if (withSet9) PutSet(9, {{610, kBarW, kBarH, kEmpty}, {611, kBarW, kBarH, kFull}});
  }
  // The bar's left edge: half the design width less half the empty bar; entry 220 its top.
  static constexpr int kBarX = 120 - kBarW / 2, kBarY = 175;
  // Columns of the bar row that show the full bar.
  int FullColumns() const {
    int n = 0;
    for (int x = kBarX; x < kBarX + kBarW; ++x) n += Px(x, kBarY + 2) == kFull;
    return n;
  }
};

}  // namespace

TEST_F(LoadScreenTest, BarShowsTheShareOfStepsDone) {
  PutArt();
  CAppLoadScreen screen(&app);
  ASSERT_EQ(screen.load(), 0);
  ASSERT_TRUE(screen.loaded());
  struct Case {
    uint16_t steps, done;
    int columns;
  };
  const Case cases[] = {{24, 0, 0}, {24, 12, 50}, {24, 24, 100}, {3, 1, 33}, {0, 0, 100}};
  for (const Case& c : cases) {
    CAppLoadScreen s(&app);
    ASSERT_EQ(s.load(), 0);
    s.addSteps(c.steps);
    for (uint16_t i = 0; i < c.done; ++i) s.step();
    s.draw();
    EXPECT_EQ(FullColumns(), c.columns) << c.done << " of " << c.steps;
    EXPECT_EQ(Px(kBarX + kBarW - 1, kBarY + 2), c.columns == 100 ? kFull : kEmpty);
    EXPECT_EQ(Px(120 - 65 + 1, 2 + 1), kLeftHalf);  // the frame's left half at entries 217, 219
    EXPECT_EQ(Px(239, 319), kBackground);
    ASSERT_EQ(s.unload(), 0);
  }
  ASSERT_EQ(screen.unload(), 0);
}

TEST_F(LoadScreenTest, DrawsNothingOnceUnloaded) {
  PutArt();
  CAppLoadScreen screen(&app);
  screen.draw();  // never loaded
  ASSERT_EQ(screen.load(), 0);
  ASSERT_EQ(screen.unload(), 0);
  EXPECT_FALSE(screen.loaded());
  ClearScreen(0x5555);
  screen.addSteps(2);
  screen.step();
  EXPECT_EQ(Px(kBarX, kBarY + 2), 0x5555);
  EXPECT_EQ(Px(0, 0), 0x5555);
  EXPECT_EQ(screen.unload(), 0);  // a second unload does nothing
}

TEST_F(LoadScreenTest, FailedLoadReleasesWhatItTook) {
  PutArt(false);
  CAppLoadScreen screen(&app);
  EXPECT_LT(screen.load(), 0);
  EXPECT_FALSE(screen.loaded());
  EXPECT_EQ(gfx()->findBlobSet(8), nullptr);
  EXPECT_FALSE(gfx()->hasPlane(0));
  // Without an application there is no graphics service to take.
  CAppLoadScreen orphan(nullptr);
  EXPECT_EQ(orphan.load(), QVSTATUS_BADSTATE);
}

TEST_F(LoadScreenTest, CloseButtonSitsFourPixelsFromTheTopRightCorner) {
  PutSet(10, {{508, 20, 12, 0x1357}, {509, 20, 12, 0x2468}});
  ASSERT_EQ(gfx()->loadBlobSet(10, 0, 0), 0);
  CAppMinimise button(&app);
  const QVRect r = button.rect();
  EXPECT_EQ(r.x, 240 - 4 - 20);
  EXPECT_EQ(r.y, 4);
  EXPECT_EQ(r.w, 20);
  EXPECT_EQ(r.h, 12);
  button.draw();
  gfx()->flush();
  EXPECT_EQ(Px(r.x + 1, r.y + 1), 0x1357);
  ASSERT_EQ(button.handlePen(1, int16_t(r.x + 2), int16_t(r.y + 2)), QVSTATUS_HANDLED);
  button.draw();
  gfx()->flush();
  EXPECT_EQ(Px(r.x + 1, r.y + 1), 0x2468);
}

TEST(AppFontManager, MetricsComeFromTheLayoutTable) {
  const QVFLayoutTable* saved = g_layoutTable;
  g_layoutTable = AppLayoutTable(68);
  CAppFontManager fonts;
  EXPECT_EQ(fonts.fontHeight(150), 11);
  EXPECT_EQ(fonts.charSpacing(0), 1);
  EXPECT_EQ(fonts.spaceWidth(300), 4);
  EXPECT_EQ(fonts.fontMetric7(0), 4);
  EXPECT_EQ(fonts.fontMetric8(0), 4);
  g_layoutTable = saved;
}
