// The game form's screen: the solve countdown's line, the round banner's flight and texts, the
// light chase's steps, and what the background and the overlay draw (the prize box only while
// there is a prize, the ends of the panel row outside the bonus round).
#include <gtest/gtest.h>

#include <deque>

#include "core/qv_system.h"
#include "platform/qv_platform.h"
#include "qvf/qvf_metrics.h"
#include "tests/game/game_forms_env.h"

namespace {

using vzgame::TestGameForm;

std::deque<uint32_t> g_draws;
uint32_t ScriptedDraw(void*) {
  if (g_draws.empty()) return 0;
  const uint32_t v = g_draws.front();
  g_draws.pop_front();
  return v;
}
uint64_t g_ms = 100000;
uint64_t SteppedClock(void*) { return g_ms; }

constexpr uint16_t kPrizeColour = 0x07E0, kLeftEnd = 0xF81F, kRightEnd = 0xFFE0;

class GameScreen : public vzgame::GameFormsEnv {
 protected:
  void SetUp() override {
    vzgame::GameFormsEnv::SetUp();
    g_draws.clear();
    QVSetRandomSource(ScriptedDraw, nullptr);
    QVPlatformSetTickSource(SteppedClock, nullptr);
    app.metrics()->resetTicks();
    std::vector<vzpack::BlobInput> blobs = {{593, vzgfx::Solid(40, 12, kPrizeColour)},
                                            {551, vzgfx::Solid(4, 10, kLeftEnd)},
                                            {552, vzgfx::Solid(4, 10, kRightEnd)}};
    source->put(CQVFResourceManager::kBlobSetType, 3, vzgfx::SetOf(blobs));
    ASSERT_EQ(gfx()->loadBlobSet(3, 0, 0), 0);
    OpenUser();
  }
  void TearDown() override {
    QVSetRandomSource(nullptr, nullptr);
    QVPlatformSetTickSource(nullptr, nullptr);
    vzgame::GameFormsEnv::TearDown();
  }
  // The clock moves by dt ticks and the metrics take the frame.
  void Step(uint32_t dt) {
    g_ms += uint64_t(dt) * 10;
    app.metrics()->update();
  }
  void Redraw() {
    gfx()->requestFullRedraw();
    Frame();
  }
};

TEST_F(GameScreen, TheCountdownLineShowsWholeSecondsInTwoDigits) {
  const struct {
    int32_t countdown;
    const char* line;
  } cases[] = {{6000, "0:60"}, {5999, "0:59"}, {1000, "0:10"}, {999, "0:09"}, {900, "0:09"},
               {100, "0:01"},  {99, "0:00"},   {0, "0:00"},    {-30, "0:00"}};
  for (const auto& c : cases) {
    WCHAR text[16];
    CAppGameForm::countdownText(c.countdown, text, 16);
    EXPECT_EQ(Narrow(text), c.line) << c.countdown;
  }
}

TEST_F(GameScreen, BannerTilesFlyInAfterTheirDelaysAndTheTextShowsFromTheSeventhStep) {
  TestGameForm* g = OpenGame();
  g->m_roundNumber = 4;
  for (int i = 0; i < 24; ++i) g_draws.push_back(uint32_t(i * 4));  // start delays 0, 4, ... 92
  g->startRoundBanner();
  g->m_bannerActive = 1;
  EXPECT_EQ(Narrow(g->m_bannerLine1), "JACKPOT");
  EXPECT_EQ(Narrow(g->m_bannerLine2), "ROUND");
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(g->m_bannerTiles[i].baseImage, 669 + 3 * i);
    EXPECT_EQ(g->m_bannerTiles[i].targetX, QVFLayout(81) + QVFLayout(76 - 2 * i)) << i;
    EXPECT_EQ(g->m_bannerTiles[i].targetY, QVFLayout(80) + QVFLayout(75 - 2 * i)) << i;
    EXPECT_EQ(g->m_bannerTiles[i].startDelay, 4 * i);
  }
  // Two ticks a frame: tile 0 flies from the first frame and arrives after 70 ticks; tile 23
  // waits out its 92 ticks first.
  uint32_t ticks = 0;
  int arrived0 = -1, arrived23 = -1, textAt = -1;
  while (g->m_bannerActive && ticks < 1000) {
    Step(2);
    ticks += 2;
    g->animateBanner();
    if (arrived0 < 0 && g->m_bannerTiles[0].arrived) arrived0 = int(ticks);
    if (arrived23 < 0 && g->m_bannerTiles[23].arrived) arrived23 = int(ticks);
    if (textAt < 0 && g->m_bannerTextShown) textAt = int(ticks);
    if (!g->m_bannerTiles[5].arrived && g->m_bannerTiles[5].startDelay <= 0) {
      // Moving in a straight line from the origin: the same fraction of both coordinates.
      const CAppBannerTile& t = g->m_bannerTiles[5];
      EXPECT_EQ(t.currentX, int16_t(int32_t(t.targetX) * int32_t(t.elapsed) / 70));
      EXPECT_EQ(t.currentY, int16_t(int32_t(t.targetY) * int32_t(t.elapsed) / 70));
    }
  }
  EXPECT_EQ(arrived0, 70);
  EXPECT_EQ(arrived23, 92 + 70);
  EXPECT_EQ(textAt, 7 * 16);  // a step every 16 ticks (the timer above 14)
  EXPECT_FALSE(g->m_bannerActive);
  EXPECT_EQ(ticks, 25u * 16);
}

TEST_F(GameScreen, ATossUpOnlyGameNamesTheRoundByItsNumber) {
  dynamic_cast<CAppUserForm*>(forms()->findForm(APP_USER_FORM_ID))->setGameMode(APPGAMEMODE_TOSSUPS);
  TestGameForm* g = OpenGame();
  g->m_roundNumber = 5;
  g->startRoundBanner();
  EXPECT_EQ(Narrow(g->m_bannerLine1), "TOSS-UP");
  EXPECT_EQ(Narrow(g->m_bannerLine2), "5");
}

TEST_F(GameScreen, TheLightChaseRunsAfterAnIdleSpellAndRestsLongerAfterARound) {
  TestGameForm* g = OpenGame();
  g->m_state = APPSTATE_ROUNDOVER;
  int frames = 0;
  while (!g->m_chaseRunning && frames < 200) {
    Step(10);
    g->runLightChase();
    ++frames;
  }
  EXPECT_EQ(frames, 100);  // 1000 idle ticks
  EXPECT_EQ(g->m_chaseImage, 654);
  // A new picture every 12 ticks: every second frame of 10 ticks.
  std::vector<uint16_t> images;
  uint16_t shown = g->m_chaseImage;
  const int started = frames;
  while (g->m_chaseRunning && frames < 400) {
    Step(10);
    g->runLightChase();
    ++frames;
    if (g->m_chaseImage != shown) images.push_back(shown = g->m_chaseImage);
  }
  ASSERT_EQ(images.size(), 15u);  // 655 ... 668, then back at 654
  for (int i = 0; i < 14; ++i) EXPECT_EQ(images[i], 655 + i);
  EXPECT_EQ(images.back(), 654);
  EXPECT_EQ(frames - started, 30);
  EXPECT_EQ(g->m_chaseIdleTimer, 400u);
}

TEST_F(GameScreen, ThePrizeBoxShowsOnlyWhileThereIsAPrize) {
  TestGameForm* g = OpenGame();
  g->realDrawing = true;
  const int x = QVFLayout(87) + 1, y = QVFLayout(86) + 1;
  g->m_prize = 0;
  Redraw();
  EXPECT_NE(Px(x, y), kPrizeColour);
  g->m_prize = 5000;
  Redraw();
  EXPECT_EQ(Px(x, y), kPrizeColour);
}

TEST_F(GameScreen, ThePanelRowEndsStandBesideALonePanelOutsideTheBonusRound) {
  // Entry 160 is 0 in this table: a row of three panels fills the width and has no ends.
  const struct {
    uint8_t contestants;
    uint32_t roundType, result;
    bool ends;
  } cases[] = {{1, APPROUND_REGULAR, 0, true},
               {1, APPROUND_BONUS, 0, false},
               {1, APPROUND_BONUS, APPRESULT_COMPUTERLEADS, true},
               {3, APPROUND_REGULAR, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.contestants) << " " << c.roundType << " " << c.result);
    TestGameForm* g = OpenGame(c.contestants);
    g->realDrawing = true;
    g->m_roundType = c.roundType;
    g->m_result = c.result;
    Redraw();
    const int x = QVFLayout(160) + c.contestants * QVFLayout(163) + 1, y = QVFLayout(161) + 5;
    EXPECT_EQ(Px(x, y) == kRightEnd, c.ends);
    g->close();
    forms()->tick();
    // The next case starts from a clean screen.
    gfx()->fillRect(0, 0, 240, 320, 0, 255, 0);
    gfx()->flush();
  }
}

}  // namespace
