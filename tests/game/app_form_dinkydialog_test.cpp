// The message box: its text and its place, which answers it takes by the text it shows, which
// close it, and that it is never saved by name.
#include "game/app_form_dinkydialog.h"

#include <gtest/gtest.h>

#include "game/app_game_board.h"
#include "tests/game/game_forms_env.h"

namespace {

using vzgame::TestGameForm;

class MessageBox : public vzgame::GameFormsEnv {
 protected:
  void SetUp() override {
    vzgame::GameFormsEnv::SetUp();
    OpenUser();
    game = OpenGame();
  }
  CAppDinkyForm* OpenBox(uint16_t textId, uint16_t menuId = 0xFFFF) {
    auto* box = new CAppDinkyForm;
    EXPECT_EQ(forms()->openForm(CAppDinkyForm::kFormId, box, 0), 0);
    if (textId) box->setTextId(textId);
    if (menuId != 0xFFFF) box->setMenuBar(menuId);
    return box;
  }
  static QVStatus Choose(CAppDinkyForm* box, uint16_t command) {
    return box->onMenu(CQVFMenuEvent{box->menuId(), QVFMENU_CHOSEN, command});
  }
  TestGameForm* game = nullptr;
};

TEST_F(MessageBox, ShowsItsTextAtItsPlaceAndHasNoTypeName) {
  CAppDinkyForm* box = OpenBox(2295, 5);
  EXPECT_EQ(box->formRect().y, QVFLayout(88));
  EXPECT_EQ(box->textId(), 2295);
  EXPECT_EQ(Narrow(box->text()), "Use your free spin?");
  EXPECT_EQ(box->menuId(), 5);
  // A text set directly keeps the id it had.
  box->setText(u"Ann solved the puzzle, and the text is long enough to take three lines or more");
  EXPECT_EQ(box->formRect().y, QVFLayout(88));
  EXPECT_EQ(box->textId(), 2295);
  EXPECT_EQ(Narrow(box->text()),
            "Ann solved the puzzle, and the text is long enough to take three lines or more");
  // The saved form stack skips a form without a type name.
  EXPECT_EQ(box->name()[0], 0);
}

TEST_F(MessageBox, AnswersByTheTextItShows) {
  const struct {
    uint16_t textId;
    uint16_t command;
    QVStatus answer;
    bool closes;
  } cases[] = {
      {2293, 1005, 1, true},  {2295, 1006, 1, true},  {2297, 1005, 1, true},  {2299, 1006, 1, true},
      {0, 1005, 2, false},    {0, 1006, 2, false},    {2376, 1005, 2, false},  // nothing to answer
      {2375, 1004, 1, true},  {0, 1004, 1, true},     {2377, 1007, 1, true},  {0, 1007, 1, true},
      {2376, 1009, 1, true},  {2293, 1003, 1, false},  // the pause keeps the box
      {2293, 1002, 2, false}, {2293, 1008, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.textId << " " << c.command);
    CAppDinkyForm* box = OpenBox(c.textId);
    EXPECT_EQ(Choose(box, c.command), c.answer);
    EXPECT_EQ(box->isClosing() != 0, c.closes);
    // An answer may put the next box up: every form above the game goes before the next case.
    forms()->closeFormsAbove(APPFORM_GAME, false);
    forms()->tick();
    ASSERT_EQ(forms()->topFormId(), APPFORM_GAME);
  }
}

TEST_F(MessageBox, OnlyChosenCommandsCount) {
  CAppDinkyForm* box = OpenBox(2295);
  EXPECT_EQ(box->onMenu(CQVFMenuEvent{5, QVFMENU_SHOWN, 1005}), 2);
  EXPECT_FALSE(box->isClosing());
}

TEST_F(MessageBox, ThePauseGoesToTheGameFormAndTheBoxStays) {
  CAppDinkyForm* box = OpenBox(2299, 5);
  EXPECT_EQ(Choose(box, 1003), 1);
  EXPECT_EQ(game->menus, (std::vector<uint16_t>{1003}));
  EXPECT_FALSE(box->isClosing());
}

TEST_F(MessageBox, EnterStartsTheSpinOnlyOnTheSpinPrompt) {
  CAppDinkyForm* other = OpenBox(2377, 6);
  EXPECT_EQ(other->onKey(CQVFKeyEvent{QVFKEY_ENTER, 0, 1}), 2);
  EXPECT_FALSE(other->isClosing());
  other->close();
  forms()->tick();
  // The prompt's menu has no command for the Enter key; the box takes it itself.
  CAppDinkyForm* prompt = OpenBox(2376, 9);
  EXPECT_EQ(prompt->onKey(CQVFKeyEvent{QVFKEY_ENTER, 0, 1}), 1);
  EXPECT_TRUE(prompt->isClosing());
}

TEST_F(MessageBox, OkClearsThePicturesKeepsTheCelebrationAndFinishesTheLettersRevealed) {
  game->m_pictureFreeSpin = 1;
  game->m_pictureWildCard = 1;
  game->m_pictureMystery = 1;
  game->m_bestRoundCelebration = 1;
  game->board()->setPuzzle(u"            CAT");
  game->board()->finishReveals();
  ASSERT_EQ(game->board()->revealLetter('A', 1), 1);
  ASSERT_EQ(game->board()->state(), uint32_t(APP_BOARD_LIGHTING));
  CAppDinkyForm* box = OpenBox(2378, 6);
  EXPECT_EQ(Choose(box, 1007), 1);
  EXPECT_TRUE(box->isClosing());
  EXPECT_EQ(game->m_pictureFreeSpin + game->m_pictureWildCard + game->m_pictureMystery, 0);
  // The best-round celebration runs on in state 11 until the next round starts.
  EXPECT_EQ(game->m_bestRoundCelebration, 1);
  EXPECT_NE(game->board()->state(), uint32_t(APP_BOARD_LIGHTING));
  // The mystery question's answer clears them too.
  game->m_pictureMystery = 1;
  forms()->tick();
  CAppDinkyForm* question = OpenBox(2299, 5);
  EXPECT_EQ(Choose(question, 1006), 1);
  EXPECT_EQ(game->m_pictureMystery, 0);
}

TEST_F(MessageBox, WithoutAGameFormTheClosingCommandsStillClose) {
  game->close();
  forms()->tick();
  ASSERT_EQ(forms()->findForm(APPFORM_GAME), nullptr);
  CAppDinkyForm* box = OpenBox(2295, 5);
  EXPECT_EQ(Choose(box, 1005), 1);
  EXPECT_TRUE(box->isClosing());
}

}  // namespace
