// The game-over form: the result texts with the amounts of the game just ended, the title in
// upper case, what it needs to open, and the way back over the user form.
#include "game/app_form_gameover.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/game_forms_env.h"

namespace {

class GameOver : public vzgame::GameFormsEnv {
 protected:
  // Returns the form only when the open is expected to succeed; a test that expects a failure gets
  // null, so it cannot go on with a form that never opened.
  CAppGameOverForm* OpenGameOver(QVStatus expect = 0) {
    auto* f = new CAppGameOverForm;
    EXPECT_EQ(forms()->openForm(CAppGameOverForm::kFormId, f, 0), expect);
    return expect == 0 ? f : nullptr;
  }
};

TEST_F(GameOver, NeedsTheUserFormAndShowsItsTitleInUpperCase) {
  // No user form is open yet, so the open is refused and must leave no form under the id; the same
  // open succeeds once OpenUser has run.
  OpenGameOver(QVSTATUS_BADSTATE);
  EXPECT_EQ(forms()->findForm(CAppGameOverForm::kFormId), nullptr);
  OpenUser();
  CAppGameOverForm* f = OpenGameOver();
  EXPECT_EQ(Narrow(f->getTitle()), "GAME OVER");
  EXPECT_STREQ(f->name(), "frmgo");
}

TEST_F(GameOver, ResultTextsCarryTheGamesAmounts) {
  vzgame::TestUserForm* user = OpenUser();
  const struct {
    uint16_t textId;
    uint32_t total, bonus;
    const char* shown;
  } cases[] = {
      {2340, 5000, 0, "Game over."},
      {2341, 12345, 0, "Time is up. You won $12345 in this game."},
      {2343, 4000000000u, 25000, "You won $25000 in the bonus round and $4000000000 in all."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.textId);
    // setResultText fills the text from these figures of the user form, so both are set before it
    // runs; index 3 holds the bonus amount.
    user->stats().lastUserTotal = c.total;
    user->stats().lastRounds3to6[3] = c.bonus;
    CAppGameOverForm* f = OpenGameOver();
    f->setResultText(c.textId);
    EXPECT_EQ(Narrow(f->getGadgetText(CAppGameOverForm::kLabelId)), c.shown);
    f->close();
    // close only marks the form. The tick removes it, so the next case can open the same id.
    forms()->tick();
  }
}

TEST_F(GameOver, AHundredUnitTextGrowsByBothAmountsUncut) {
  // 100 units with both placeholders: the amounts add up to 16 units beyond them.
  std::string text = "#n #t ";
  while (text.size() < 100) text += 'x';
  PutString(2343, text.c_str());
  vzgame::TestUserForm* user = OpenUser();
  // The largest uint32 has ten digits and a placeholder two units, so 100 units become 100 + 2 * 8
  // = 116, of which the first 22 are the two amounts with a space after each.
  user->stats().lastUserTotal = 4294967295u;
  user->stats().lastRounds3to6[3] = 4294967295u;
  CAppGameOverForm* f = OpenGameOver();
  f->setResultText(2343);
  const std::string shown = Narrow(f->getGadgetText(CAppGameOverForm::kLabelId));
  EXPECT_EQ(shown.size(), 116u);
  EXPECT_EQ(shown.substr(0, 22), "4294967295 4294967295 ");
}

TEST_F(GameOver, OkClosesEverythingAboveTheUserForm) {
  OpenUser();
  OpenGame();
  CAppGameOverForm* f = OpenGameOver();
  // Answer 2 means the form does not take the command, 1 that it does.
  EXPECT_EQ(f->onMenu(CQVFMenuEvent{0, QVFMENU_CHOSEN, 1006}), 2);
  EXPECT_EQ(f->onMenu(CQVFMenuEvent{0, QVFMENU_CHOSEN, 1007}), 1);
  forms()->tick();
  EXPECT_EQ(forms()->findForm(APPFORM_GAME), nullptr);
  EXPECT_EQ(forms()->findForm(CAppGameOverForm::kFormId), nullptr);
  EXPECT_NE(forms()->findForm(APP_USER_FORM_ID), nullptr);
}

}  // namespace
