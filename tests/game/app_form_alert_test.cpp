// The alert and about forms: a table of (alert, button or command) -> what happens to the form
// stack, the user form and the game form, on stand-ins of both forms.
#include "game/app_form_alert.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/tool/form_kinds.h"
#include "game/app_application.h"
#include "game/app_form_about.h"
#include "game/app_form_soundsettings.h"
#include "platform/qv_headless.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_system.h"
#include "tests/game/game_forms_env.h"

namespace {

class Alerts : public vzgame::GameFormsEnv {
 protected:
  void SetUp() override {
    vzgame::GameFormsEnv::SetUp();
    vzform::FormSpec box;
    for (int i = 0; i < 8; ++i) box.frame[i] = uint16_t(100 + i);
    box.widthIndex = 93;
    box.heightIndex = 0xFFFF;
    box.count = 1;
    box.gadgets = vzform::Label(20, vzform::At(0), vzform::At(0), 93, 0xFFFF);
    for (uint16_t id : {1296, 1330, 1334, 1335, 1336, 1337, 1040}) PutForm(id, box);
    // The order matters: closing everything above the user form must take the game form with it,
    // while closing above the game form leaves both.
    user = OpenUser();
    game = OpenGame();
  }
  CAppAlertForm* OpenAlert(uint16_t id, uint32_t parameter = 0) {
    EXPECT_EQ(AppOpenAlert(&app, id, parameter), 0);
    // The cast gives null if the form on top is of another class, so a wrong form shows up as a
    // null pointer in the test.
    return dynamic_cast<CAppAlertForm*>(forms()->topForm());
  }
  static CQVFControlEvent Button(uint16_t id) {
    CQVFControlEvent e;
    e.id = id;
    e.code = QVFCONTROL_BUTTON;
    return e;
  }

  // The fixture does not delete these forms. Once a test has closed the game form, the pointer
  // must be set again from OpenGame() before it is used.
  vzgame::TestUserForm* user = nullptr;
  vzgame::TestGameForm* game = nullptr;
};

TEST_F(Alerts, ButtonsOpenTheirFormsOverTheAlert) {
  const struct {
    uint16_t control, opens;
  } cases[] = {{1221, 1334}, {1251, CAppSoundSettingsForm::kFormId}, {1297, APP_FORM_EXIT_ALERT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    CAppAlertForm* pause = OpenAlert(APP_FORM_PAUSE_ALERT);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->onControl(Button(c.control)), 1);
    EXPECT_EQ(forms()->topFormId(), c.opens);
    EXPECT_FALSE(pause->isClosing()) << "the pause stays under the new form";
    if (c.opens == CAppSoundSettingsForm::kFormId)
      EXPECT_NE(dynamic_cast<CAppSoundSettingsForm*>(forms()->topForm()), nullptr);
    // Takes down the new form and the pause under it, so the next case starts from the game form
    // again.
    forms()->closeFormsAbove(APPFORM_GAME, false);
    forms()->tick();
  }
}

TEST_F(Alerts, TheGameFormsQuestionsAreAnsweredAndTheAlertCloses) {
  // A yes to the free spin takes it and goes on to the choice of action; a no passes.
  game->m_state = 0;
  // The current player is set to 0 so that the question concerns the player who is given the free
  // spin below.
  game->m_current = 0;
  game->m_pictureFreeSpin = 1;
  game->player(0)->setFreeSpin(1);
  CAppAlertForm* alert = OpenAlert(1335);
  EXPECT_EQ(alert->onControl(Button(1310)), 1);
  EXPECT_TRUE(alert->isClosing());
  EXPECT_EQ(game->m_pictureFreeSpin, 0);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ACTION));
  EXPECT_EQ(game->player(0)->freeSpin(), 0);
  forms()->tick();
  // Other codes than a button press are not the alert's.
  alert = OpenAlert(1335);
  // The control id is the same as in the accepted press and only the code differs, so the answer
  // of 2 instead of 1 is due to the code alone.
  CQVFControlEvent slider = Button(1310);
  slider.code = QVFCONTROL_SLIDER;
  EXPECT_EQ(alert->onControl(slider), 2);
  EXPECT_FALSE(alert->isClosing());
}

TEST_F(Alerts, RestartLanguageAndGivingUpTheSavedGame) {
  // The alert's parameter is the language that button 1092 switches to.
  CAppAlertForm* alert = OpenAlert(1296, 1036);
  EXPECT_EQ(alert->onControl(Button(1092)), 1);
  EXPECT_TRUE(alert->isClosing());
  EXPECT_EQ(QVFGetLanguage(), 1036);
  // The language is global, so it is set back before the rest of the test goes on.
  QVFSetLanguage(1033);
  forms()->tick();

  // A game must really be saved first, or the zero length after the button would prove nothing.
  ASSERT_EQ(user->captureFormState(0, game), 0);
  ASSERT_GT(user->savedGameLength(), 0);
  alert = OpenAlert(1296);
  EXPECT_EQ(alert->onControl(Button(1051)), 1);
  forms()->tick();
  EXPECT_EQ(user->savedGameLength(), 0);
  EXPECT_EQ(forms()->findForm(APPFORM_GAME), nullptr);
  EXPECT_NE(forms()->findForm(APP_USER_FORM_ID), nullptr);

  // The previous button closed the game form, so the restart needs a new one to close.
  game = OpenGame();
  alert = OpenAlert(1296);
  EXPECT_EQ(app.restartPending(), 0);
  EXPECT_EQ(alert->onControl(Button(1091)), 1);
  forms()->tick();
  EXPECT_EQ(app.restartPending(), 1);
  EXPECT_EQ(forms()->topFormId(), APP_USER_FORM_ID);
}

TEST_F(Alerts, CommandsByFormId) {
  const struct {
    uint16_t form, command;
    bool gameStays, alertCloses, savedGame;
  } cases[] = {
      // Save and leave: the game into the user form, back to the title.
      {1334, 1005, false, true, true},
      {1334, 1006, true, true, false},
      // Play the puzzles again or leave; the failed download's no leaves too.
      {1336, 1006, false, true, false},
      {1337, 1006, false, true, false},
      // Elsewhere 1005 does nothing and 1006 and 1007 close.
      {1296, 1005, true, false, false},
      {1296, 1007, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.form << " " << c.command);
    // The clean-up at the end of each row closes the game form as well, so every row after the
    // first opens a fresh one.
    if (!forms()->findForm(APPFORM_GAME)) game = OpenGame();
    // A game saved by an earlier row would otherwise still be there and make savedGame true for a
    // row that saves nothing.
    user->freeChunk(0);
    CAppAlertForm* alert = OpenAlert(c.form);
    // The answer is 1 in every row, even for 1005 on form 1296, which changes nothing; the effects
    // must be read from the forms.
    EXPECT_EQ(alert->onMenu(CQVFMenuEvent{0, QVFMENU_CHOSEN, c.command}), 1);
    EXPECT_EQ(alert->isClosing() != 0, c.alertCloses);
    forms()->tick();
    EXPECT_EQ(forms()->findForm(APPFORM_GAME) != nullptr, c.gameStays);
    EXPECT_EQ(user->savedGameLength() > 0, c.savedGame);
    forms()->closeFormsAbove(APP_USER_FORM_ID, false);
    forms()->tick();
  }
}

TEST_F(Alerts, APauseNeverMovesATallAlertStandsAboveTheBottomAndTitlesAreCapitals) {
  vzform::FormSpec tall;
  for (int i = 0; i < 8; ++i) tall.frame[i] = uint16_t(100 + i);
  tall.widthIndex = 93;
  tall.heightIndex = 212;  // taller than a quarter of the screen in this table
  tall.titleId = 7300;
  tall.titleFont = 121;
  PutString(7300, "Paused now");
  PutForm(APP_FORM_PAUSE_ALERT, tall);
  PutForm(APP_FORM_EXIT_ALERT, tall);
  CAppAlertForm* exit = OpenAlert(APP_FORM_EXIT_ALERT);
  // The move to the bottom applies to alerts taller than a quarter of the screen, so this makes
  // sure the record really gets there.
  ASSERT_GT(exit->formRect().h, QVFLayout(QVF_LAYOUT_DESIGN_HEIGHT) / 4);
  EXPECT_EQ(exit->formRect().y + exit->formRect().h, QVFLayout(239) - QVFLayout(181));
  EXPECT_EQ(Narrow(exit->getTitle()), "PAUSED NOW");
  const int16_t placedY = exit->formRect().y;
  exit->close();
  forms()->tick();
  // Both alerts use the same record, so a different position can only come from the form's id.
  CAppAlertForm* pause = OpenAlert(APP_FORM_PAUSE_ALERT);
  EXPECT_NE(pause->formRect().y, placedY) << "the pause stays where its record puts it";
  EXPECT_EQ(Narrow(pause->getTitle()), "PAUSED NOW");
}

TEST_F(Alerts, AboutShowsTheVersionAndTheBuildDetails) {
  std::vector<uint8_t> bytes;
  std::string err;
  uint16_t id = 0;
  ASSERT_TRUE(
      VZFormFromJson(nlohmann::json::parse(R"({"kind": "form", "id": 1100, "clientWidth": "dialogWidth",
      "clientHeight": "auto", "draggable": false, "gadgets": [
      {"id": 1105, "type": "label", "text": 7200, "width": "dialogTextWidth", "height": "auto", "font": 0}]})"),
                     &id, &bytes, &err))
      << err;
  source->put(QVF_FORM_RECORD_TYPE, id, bytes);
  // The label's #v is replaced by strings 1000 and 1001 joined together, here 2.5 and -beta.
  PutString(7200, "Version #v here");
  PutString(1000, "2.5");
  PutString(1001, "-beta");
  const struct {
    bool menu;
    uint16_t id;
    QVStatus answer;
    // Only button 1106 shows the details box, and it closes the form as well. Command 1007, which
    // closes an alert, is not taken by the about form.
    size_t boxes;
  } cases[] = {
      {false, 1, 1, 0}, {false, 1106, 1, 1}, {false, 3, 2, 0}, {true, 1002, 1, 0}, {true, 1007, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The list of message boxes grows over the whole loop, so each case compares with the count
    // before it.
    const size_t before = QVHeadlessMessageBoxes().size();
    auto* about = new CAppAboutForm;
    ASSERT_EQ(forms()->openForm(CAppAboutForm::kFormId, about, 0), 0);
    EXPECT_EQ(Narrow(about->getGadgetText(CAppAboutForm::kVersionLabel)), "Version 2.5-beta here");
    EXPECT_EQ(about->formRect().y + about->formRect().h, QVFLayout(239) - QVFLayout(181));
    EXPECT_EQ(c.menu ? about->onMenu(CQVFMenuEvent{0, QVFMENU_CHOSEN, c.id}) : about->onControl(Button(c.id)),
              c.answer);
    EXPECT_EQ(about->isClosing() != 0, c.answer == 1);
    EXPECT_EQ(QVHeadlessMessageBoxes().size() - before, c.boxes);
    if (c.boxes) EXPECT_EQ(QVHeadlessMessageBoxes().back().caption, u"Build Details");
    forms()->closeFormsAbove(APP_USER_FORM_ID, false);
    forms()->tick();
  }
}

}  // namespace
