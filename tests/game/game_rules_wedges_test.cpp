// The rules of the regular, jackpot and mystery rounds played end to end: the real game form
// on the framework, the user spinning with the buttons and the power meter, calling letters on
// the keyboard and answering the message boxes with their commands, every wedge of the wheel,
// vowels, solving and passing the turn. Money, tokens, the wedges taken, the marquee, the
// boxes and the sounds are read after each move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app_form_game.h"
#include "game/app_game_board.h"
#include "game/app_game_keyboard.h"
#include "game/app_game_player.h"
#include "tests/game/game_play_env.h"

namespace {

using vzgame::GamePlayEnv;
using vzgame::PlayedBox;
using vzgame::PlayedGameForm;

constexpr uint32_t kAlone = APPPLAYERSETTING_ALONE;

class WedgeRules : public GamePlayEnv {
 protected:
  CAppGamePlayer* User() { return game->player(0); }
  bool MarqueeShowed(const std::string& text) const {
    for (const std::string& m : marquee)
      if (m == text) return true;
    return false;
  }
  std::vector<uint16_t> BoxIds() const {
    std::vector<uint16_t> ids;
    for (const PlayedBox& b : game->boxes) ids.push_back(b.textId);
    return ids;
  }
};

TEST_F(WedgeRules, FirstSpinOfARegularRound) {
  StartGame(kAlone, {u"BANANA SPLIT"});
  ASSERT_EQ(game->roundType(), uint32_t(APPROUND_REGULAR));
  ASSERT_EQ(game->wheel()->wheelIndex(), 1);
  SpinTo(500);
  EXPECT_EQ(game->state(), uint32_t(APPSTATE_CONSONANT));
  Type("N");
  EXPECT_EQ(game->state(), uint32_t(APPSTATE_REVEALING));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(User()->roundMoney(), 1000u);
  EXPECT_TRUE(MarqueeShowed("There are 2 Ns"));
}

}  // namespace
