// A contestant's panel on the screen: its seat's picture and place, the turn highlight that
// blinks with the flash timer, the bankrupt flash over the money, the bonus winner's panel
// centred, and the tokens drawn only while held.
#include <gtest/gtest.h>

#include "game/app_form_game.h"
#include "game/app_game_player.h"
#include "tests/game/game_art_env.h"

namespace {

// A game form under the test application with its contestants, deleted before the form's own
// destructor runs.
class PanelForm : public CAppGameForm {
 public:
  explicit PanelForm(CQVFObject* app) {
    setParent(app);
    for (uint8_t seat = 0; seat < 3; ++seat) {
      m_players[seat] = new CAppGamePlayer(this);
      m_players[seat]->setup(seat, seat == 0, 3);
    }
    m_playerCount = 3;
  }
  ~PanelForm() override {
    for (CAppGamePlayer*& p : m_players) {
      delete p;
      p = nullptr;
    }
  }
};

constexpr uint16_t kPanel1 = 0x1001, kLit1 = 0x2002, kOverlay = 0x3003, kBankrupt = 0x4004;
constexpr uint16_t kWinner = 0x5005, kFreeSpin = 0x6006, kWildCard = 0x7007;

class PanelTest : public vzgame::GameArtEnv {
 protected:
  void SetUp() override {
    vzgame::GameArtEnv::SetUp();
    PutSet(30, {{544, 80, 46, 0x0101},
                {545, 80, 46, 0x0202},
                {546, 80, 46, kPanel1},
                {547, 80, 46, kLit1},
                {548, 80, 46, 0x0303},
                {549, 80, 46, 0x0404},
                {550, 4, 4, kOverlay},
                {606, 80, 46, kBankrupt},
                {597, 120, 40, kWinner},
                {600, 10, 10, kWildCard},
                {601, 10, 10, kFreeSpin}});
    ASSERT_EQ(gfx()->loadBlobSet(30, 0, 0), 0);
  }
  // Draws the contestant over a cleared screen as a full redraw does.
  void DrawOnce(CAppGamePlayer* p) {
    ClearScreen(0);
    gfx()->requestFullRedraw();
    p->draw();
    gfx()->flush();
    gfx()->resetUpdateRegion();
  }
};

}  // namespace

TEST_F(PanelTest, SeatPanelBlinksWithTheTurnAndFlashes) {
  PanelForm form(&app);
  CAppGamePlayer* p = form.player(1);
  // Seat 1: x = entry 160 + entry 163 = 80, y = entry 161 = 228.
  EXPECT_EQ(p->panelX(), 80);
  const int x = 80 + 20, y = 228 + 20;
  DrawOnce(p);
  EXPECT_EQ(Px(x, y), kPanel1);
  p->setTurn(1);
  DrawOnce(p);
  EXPECT_EQ(Px(x, y), kLit1);  // the highlight during the first 40 ticks of 80
  for (int i = 0; i < 4; ++i) (void)p->advanceTimers(10);
  DrawOnce(p);
  EXPECT_EQ(Px(x, y), kPanel1);
  EXPECT_EQ(Px(80, 228), kOverlay);  // the turn overlay stays all the time
  for (int i = 0; i < 4; ++i) (void)p->advanceTimers(10);
  DrawOnce(p);
  EXPECT_EQ(Px(x, y), kLit1);  // and the highlight comes back after 80
  p->bankrupt();
  DrawOnce(p);
  EXPECT_EQ(Px(x, y), kBankrupt);
}

TEST_F(PanelTest, TokensShowWhileHeld) {
  PanelForm form(&app);
  CAppGamePlayer* p = form.player(2);
  // Seat 2's token column is entry 16 (161); free spin at row entry 19, wild card at entry 20.
  DrawOnce(p);
  EXPECT_EQ(Px(161 + 2, 173 + 2), 0);
  p->setFreeSpin(1);
  p->setWildCard(1);
  DrawOnce(p);
  EXPECT_EQ(Px(161 + 2, 173 + 2), kFreeSpin);
  EXPECT_EQ(Px(161 + 2, 198 + 2), kWildCard);
  p->bankrupt();  // the wild card is lost
  DrawOnce(p);
  EXPECT_EQ(Px(161 + 2, 198 + 2), 0);
  EXPECT_EQ(Px(161 + 2, 173 + 2), kFreeSpin);
}

TEST_F(PanelTest, BonusWinnerPanelIsCentredAndAlone) {
  PanelForm form(&app);
  CAppGamePlayer* p = form.player(0);
  p->setFreeSpin(1);
  p->setWinner();
  EXPECT_EQ(p->panelX(), (240 - 120) / 2);
  DrawOnce(p);
  EXPECT_EQ(Px(60 + 5, 214 + 5), kWinner);  // entry 114
  EXPECT_EQ(Px(18 + 2, 173 + 2), 0);        // nothing else
}
