// The contestants' avatars in the game form: one gadget per seat showing that seat's avatar,
// the nine sprite sets of each look, features told apart, and the wind-up that turns the small
// wheel once, on its second step, before the big wheel spins.
#include <gtest/gtest.h>

#include <vector>

#include "game/Avatar/app_avatar_layers.h"
#include "game/Avatar/app_gadget_avatar.h"
#include "game/Avatar/app_object_avatar.h"
#include "tests/game/game_play_env.h"

namespace vzgame {
namespace {

class AvatarGameForm : public PlayedGameForm {
 public:
  void spinSmallWheel() override {
    ++smallWheelSpins;
    PlayedGameForm::spinSmallWheel();
  }
  int smallWheelSpins = 0;
  using CAppGameForm::m_avatarSets;
  using CAppGameForm::m_state;
};

class GameAvatars : public GamePlayEnv {
 protected:
  AvatarGameForm* Start(uint32_t setting) {
    user = OpenUser();
    user->setPlayerSetting(setting);
    user->setGameMode(APPGAMEMODE_NORMAL);
    user->setResumeFlag(0);
    auto* g = new AvatarGameForm;
    g->puzzles = {u"             TOSS UP ONE", u"             SECOND TOSS", u"             REGULAR ROUND"};
    EXPECT_EQ(forms()->openForm(APPFORM_GAME, g, 0), 0);
    game = g;
    Frame();
    return g;
  }
};

TEST_F(GameAvatars, EachSeatShowsItsPlacesAvatarWithItsNineSets) {
  for (uint32_t setting : {0u, 3u}) {
    SCOPED_TRACE(setting);
    AvatarGameForm* g = Start(setting);
    const uint8_t seats = setting == 3 ? 1 : 3;
    for (uint8_t s = 0; s < 3; ++s) {
      auto* gadget = dynamic_cast<CAppGadgetAvatar*>(g->getGadget(uint16_t(APPGADGET_AVATAR0 + s)));
      ASSERT_EQ(gadget != nullptr, s < seats) << int(s);
      if (!gadget) continue;
      EXPECT_EQ(gadget->avatar(), &user->placeAvatar(s));
      EXPECT_EQ(gadget->getRect().x, QVFLayout(160) + s * QVFLayout(163) + QVFLayout(4));
      EXPECT_EQ(gadget->getRect().w, QVFLayout(15));
      // None of the chosen sets is in this test's content: each is forgotten, so closing
      // unloads nothing it did not load.
      EXPECT_EQ(std::vector<uint16_t>(g->m_avatarSets[s], g->m_avatarSets[s] + 9),
                std::vector<uint16_t>(9, 0));
      uint16_t sets[9];
      AppAvatarSets(user->placeAvatar(s).look(), sets);
      g->chooseAvatarSets(s);
      EXPECT_EQ(std::vector<uint16_t>(g->m_avatarSets[s], g->m_avatarSets[s] + 9),
                std::vector<uint16_t>(sets, sets + 9));
    }
    // Brows, face and hair colour tell the three apart.
    for (uint8_t a = 0; a < seats; ++a)
      for (uint8_t b = uint8_t(a + 1); b < seats; ++b)
        for (int f : {3, 4, 1})
          EXPECT_NE(user->placeAvatar(a).features[f], user->placeAvatar(b).features[f])
              << int(a) << int(b) << f;
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(GameAvatars, TheWindUpTurnsTheSmallWheelOnceOnItsSecondStepThenTheWheelSpins) {
  AvatarGameForm* g = Start(0);
  g->setCurrentSeat(0);
  g->startWindUp();
  EXPECT_EQ(g->m_state, APPSTATE_WINDUP);
  EXPECT_EQ(g->smallWheelSpins, 0) << "the form itself no longer turns it";
  EXPECT_TRUE(user->placeAvatar(0).isWindingUp());
  for (uint8_t s = 1; s < 3; ++s) {
    const uint32_t a = user->placeAvatar(s).animation;
    EXPECT_TRUE(a == 3 || a == 6) << int(s) << " cheers";
  }
  Frame(21);
  EXPECT_EQ(g->smallWheelSpins, 0);
  EXPECT_EQ(g->m_state, APPSTATE_WINDUP) << "the wheel waits for the wind-up";
  Frame(21);
  EXPECT_EQ(g->smallWheelSpins, 1);
  for (int i = 0; i < 3; ++i) Frame(21);
  EXPECT_FALSE(user->placeAvatar(0).isWindingUp());
  Frame(1);
  EXPECT_EQ(g->m_state, APPSTATE_SPINNING);
  EXPECT_EQ(g->smallWheelSpins, 1);
  for (uint8_t s = 0; s < 3; ++s) {
    const uint32_t a = user->placeAvatar(s).animation;
    EXPECT_TRUE(a == 5 || a == 8) << int(s) << " rests";
  }
}

}  // namespace
}  // namespace vzgame
