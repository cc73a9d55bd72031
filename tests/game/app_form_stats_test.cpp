// The statistics and sound settings forms: the rows of each statistics content with their
// money texts, the last-game figures cleared once shown, the titles and menus, the commands;
// the sound form's gadgets in its three availability cases, the slider scale both ways, and
// mutes that keep the volumes.
#include "game/app_form_stats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/tool/form_kinds.h"
#include "core/qv_prefs.h"
#include "game/app_form_gameover.h"
#include "game/app_form_soundsettings.h"
#include "qvf/qvf_audio_manager.h"
#include "qvf/qvf_gadget_table.h"
#include "tests/game/game_forms_env.h"

namespace {

// The forms' records as the shipped content writes them, cut to what the tests look at.
constexpr const char* kStatsRecord =
    R"({"kind": "form", "id": 1257, "title": 7101, "clientWidth": "dialogWidth",
  "clientHeight": "auto", "draggable": false, "menu": 7, "gadgets": [
  {"id": 1259, "type": "table", "width": "dialogTextWidth", "visibleRows": 9, "font": 150,
   "columns": [{"width": 60, "align": "left"}, {"width": 40, "align": "right"}]}]})";
// Each gadget hangs on the bottom of the one before it, and both check boxes share the label 7104.
// The ids run from 1041 to 1046 without a gap, which GadgetsByAvailability relies on when it walks
// them.
constexpr const char* kSoundRecord =
    R"({"kind": "form", "id": 1040, "title": 7102, "clientWidth": "dialogWidth",
  "clientHeight": "auto", "draggable": false, "gadgets": [
  {"id": 1041, "type": "label", "text": 7103, "width": "dialogTextWidth", "height": "auto", "font": 0},
  {"id": 1042, "type": "slider", "y": {"anchor": 1041, "at": "bottom"}, "track": 140, "thumb": 130, "step": 10},
  {"id": 1043, "type": "checkBox", "y": {"anchor": 1042, "at": "bottom"}, "label": 7104, "normalOff": 130,
   "normalOn": 131, "focusedOff": 132, "focusedOn": 131, "width": "auto", "height": "auto", "font": 0},
  {"id": 1044, "type": "label", "y": {"anchor": 1043, "at": "bottom"}, "text": 7105, "width": "dialogTextWidth",
   "height": "auto", "font": 0},
  {"id": 1045, "type": "slider", "y": {"anchor": 1044, "at": "bottom"}, "track": 140, "thumb": 130, "step": 10},
  {"id": 1046, "type": "checkBox", "y": {"anchor": 1045, "at": "bottom"}, "label": 7104, "normalOff": 130,
   "normalOn": 131, "focusedOff": 132, "focusedOn": 131, "width": "auto", "height": "auto", "font": 0}]})";

// Opens the forms from the cut records above. A test opens the user form itself, so that it can
// also look at the forms without one.
class Stats : public vzgame::GameFormsEnv {
 protected:
  void SetUp() override {
    vzgame::GameFormsEnv::SetUp();
    PutJsonForm(kStatsRecord);
    PutJsonForm(kSoundRecord);
    PutString(7101, "Statistics");
    PutString(7102, "Sound");
    PutString(7103, "Effects");
    PutString(7104, "Off");
    PutString(7105, "Music");
    PutString(2365, "Last game");
    // Each row label is its own string id, so a row such as "L2354=$1,234,567" also proves which
    // string the form asked for.
    for (uint16_t id = 2345; id <= 2364; ++id) PutString(id, ("L" + std::to_string(id)).c_str());
  }
  // Packs the JSON with the content tool's own converter, so the forms read the same binary layout
  // as real content. A failed ASSERT here leaves only this helper, not the test that called it.
  void PutJsonForm(const char* text) {
    uint16_t id = 0;
    std::vector<uint8_t> bytes;
    std::string err;
    ASSERT_TRUE(VZFormFromJson(nlohmann::json::parse(text), &id, &bytes, &err)) << err;
    source->put(QVF_FORM_RECORD_TYPE, id, bytes);
  }
  // Opens the form without choosing a content; the rows come only with a later fillTable call.
  CAppFormStats* OpenStats() {
    auto* f = new CAppFormStats;
    EXPECT_EQ(forms()->openForm(CAppFormStats::kFormId, f, 0), 0);
    return f;
  }
  // Null when the gadget is missing or is no table; Rows then gives an empty list instead of
  // failing.
  CQVFGadgetTable* TableOf(CAppFormStats* f) {
    return dynamic_cast<CQVFGadgetTable*>(f->getGadget(CAppFormStats::kTableId));
  }
  // Each row as "label=figure".
  std::vector<std::string> Rows(CAppFormStats* f) {
    std::vector<std::string> rows;
    CQVFGadgetTable* t = TableOf(f);
    for (uint16_t r = 0; t && r < t->rowCount(); ++r)
      rows.push_back(Narrow(t->cellText(0, r)) + "=" + Narrow(t->cellText(1, r)));
    return rows;
  }
};

// formatMoney works in place, on text that already holds the digits, and takes the size of the
// buffer so that it can tell whether the longer text fits.
TEST_F(Stats, FormatMoneyPutsASeparatorBeforeEveryThirdDigitFromTheRight) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},
               {"7", "7"},
               {"999", "999"},
               {"1000", "1,000"},
               {"123456", "123,456"},
               {"1234567", "1,234,567"},
               {"4294967295", "4,294,967,295"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Zero-filled, because the loop below copies the digits without their terminator. The longest
    // result, "4,294,967,295", takes 13 units and the terminator.
    WCHAR text[CAppFormStats::kMoneyUnits] = {};
    for (int i = 0; c.in[i]; ++i) text[i] = WCHAR(c.in[i]);
    CAppFormStats::formatMoney(text, CAppFormStats::kMoneyUnits);
    EXPECT_EQ(Narrow(text), c.out);
  }
  // No room for the separators: the text stays as it is rather than being cut.
  WCHAR tight[5] = {u'1', u'2', u'3', u'4', 0};
  // "1,234" with its terminator needs 6 units and the buffer has 5.
  CAppFormStats::formatMoney(tight, 5);
  EXPECT_EQ(Narrow(tight), "1234");
}

TEST_F(Stats, OverallStatisticsShowEveryFigureAndKeepThem) {
  vzgame::TestUserForm* user = OpenUser();
  CAppUserStats& s = user->stats();
  s.totalWinnings = 1234567;
  s.aloneWon = 3;
  s.alonePlayed = 10;
  s.aloneBestRound = 999;
  s.aloneBestGame = 1000;
  s.computerWon = 0;
  s.computerPlayed = 65535;
  s.computerBestRound = 25000;
  s.computerBestGame = 4294967295u;
  s.tossUpGamesPlayed = 1234;
  s.tossUpBestGame = 12000;
  s.lastUserTotal = 55;  // a last-game figure: untouched by the overall content
  CAppFormStats* f = OpenStats();
  // The rows in their fixed order: amounts carry a dollar sign and separators, won and played
  // games share one row as "3/10", and the count of toss-up games in L2361 is a bare number, 1234
  // without a separator.
  const std::vector<std::string> want = {"L2354=$1,234,567",     "L2355=3/10",    "L2356=$999",
                                         "L2357=$1,000",         "L2358=0/65535", "L2359=$25,000",
                                         "L2360=$4,294,967,295", "L2361=1234",    "L2362=$12,000"};
  // The second pass shows that filling again replaces the rows instead of adding nine more, and
  // that showing the overall figures does not clear them.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(f->fillTable(0), 0);
    EXPECT_EQ(Rows(f), want) << "pass " << pass;
  }
  ASSERT_EQ(f->fillTable(9), 0) << "any other content is the overall one";
  EXPECT_EQ(Rows(f), want);
  EXPECT_EQ(Narrow(f->getTitle()), "STATISTICS");
  EXPECT_EQ(f->menuId(), 7);
  EXPECT_EQ(s.lastUserTotal, 55u);
}

TEST_F(Stats, LastGameRowsDependOnTheContestantsAndAreClearedOnceShown) {
  // Player setting 3 leaves out the four rows L2346 to L2349, which gives 5 rows instead of 9.
  // Game mode 2 changes the menu from 7 to 15. The two choices are independent, so the cases cover
  // all four combinations.
  const struct {
    uint32_t playerSetting, gameMode;
    size_t rows;
    uint16_t menu;
  } cases[] = {{3, 0, 5, 7}, {0, 0, 9, 7}, {1, 2, 9, 15}, {3, 2, 5, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "player " << c.playerSetting << " mode " << c.gameMode);
    vzgame::TestUserForm* user = OpenUser();
    user->setPlayerSetting(c.playerSetting);
    user->setGameMode(c.gameMode);
    CAppUserStats& s = user->stats();
    // Every figure differs from the others, so a row that reads the wrong field shows up in the
    // comparison.
    s.lastUserTotal = 12345;
    s.lastSecondTotal = 2;
    s.lastThirdTotal = 3;
    s.lastRound1 = 4000;
    s.lastRound2 = 5;
    s.lastRounds3to6[0] = 6;
    s.lastRounds3to6[1] = 7;
    s.lastRounds3to6[2] = 8;
    s.lastRounds3to6[3] = 1000000;
    s.totalWinnings = 77;
    CAppFormStats* f = OpenStats();
    ASSERT_EQ(f->fillTable(1), 0);
    std::vector<std::string> want = {"L2345=$12,345"};
    // The four extra rows belong between the user's total and the later rounds, so they are
    // inserted before the last four are added.
    if (c.rows == 9) want.insert(want.end(), {"L2346=$2", "L2347=$3", "L2348=$4,000", "L2349=$5"});
    want.insert(want.end(), {"L2350=$6", "L2351=$7", "L2352=$8", "L2353=$1,000,000"});
    EXPECT_EQ(Rows(f), want);
    EXPECT_EQ(Narrow(f->getTitle()), "LAST GAME");
    EXPECT_EQ(f->menuId(), c.menu);
    // Shown once: the figures are gone, shown again they are zeros; the overall stay.
    EXPECT_EQ(s.lastUserTotal, 0u);
    EXPECT_EQ(s.lastRounds3to6[3], 0u);
    // Checked only when its row was on show; the test makes no claim about a figure that was left
    // out.
    if (c.rows == 9) { EXPECT_EQ(s.lastRound1, 0u); }
    ASSERT_EQ(f->fillTable(1), 0);
    // Only the part from the equals sign on is compared, as the labels stay the same whatever the
    // figures are.
    for (const std::string& row : Rows(f)) EXPECT_EQ(row.substr(row.find('=')), "=$0");
    EXPECT_EQ(s.totalWinnings, 77u);
    // This removes the user form too, so each case starts with a new one and no figure or setting
    // carries over.
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(Stats, TossUpsGameShowsItsThreeFiguresOnce) {
  vzgame::TestUserForm* user = OpenUser();
  user->setGameMode(2);  // the menu of a toss-ups game is always 7
  CAppUserStats& s = user->stats();
  s.lastTossUpTotal = 45000;
  s.lastTossUpRoundsReached = 6;
  s.lastTossUpBest = 12000;
  CAppFormStats* f = OpenStats();
  ASSERT_EQ(f->fillTable(2), 0);
  EXPECT_EQ(Rows(f), (std::vector<std::string>{"L2345=$45,000", "L2363=6", "L2364=$12000"}));
  EXPECT_EQ(f->menuId(), 7);
  EXPECT_EQ(s.lastTossUpTotal, 0u);
  EXPECT_EQ(s.lastTossUpRoundsReached, 0u);
  EXPECT_EQ(s.lastTossUpBest, 0u);
}

TEST_F(Stats, NeedsTheUserFormAndStandsAboveTheBottomBand) {
  // There is no OpenUser here: unlike the game-over form, this one opens without the user form,
  // and only filling the table fails.
  CAppFormStats* f = OpenStats();
  EXPECT_EQ(f->fillTable(0), QVSTATUS_BADSTATE);
  const QVRect& r = f->formRect();
  // y + h is the first line below the form. The bottom edge is compared because the height is
  // automatic and the top moves with the content.
  EXPECT_EQ(r.y + r.h, QVFLayout(239) - QVFLayout(181));
}

TEST_F(Stats, CommandsCloseOrPlayAgain) {
  // The menu flag tells whether the id goes to onMenu or to onControl, as command and button ids
  // are separate sets. Answer 1 means taken and 2 not taken; 1008 is taken yet does not close the
  // form itself.
  const struct {
    bool menu;
    uint16_t id;
    QVStatus answer;
    bool closes;
  } cases[] = {{true, 1002, 1, true},  {true, 1003, 1, true}, {true, 1010, 1, true}, {true, 1008, 1, false},
               {true, 1007, 2, false}, {false, 1, 1, true},   {false, 2, 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    vzgame::TestUserForm* user = OpenUser();
    // Starts at 1 so that the clearing by command 1008 can be seen, and so that any other command
    // that touched it would be noticed.
    user->setResumeFlag(1);
    CAppFormStats* f = OpenStats();
    CQVFControlEvent control;
    control.id = c.id;
    control.code = QVFCONTROL_BUTTON;
    EXPECT_EQ(c.menu ? f->onMenu(CQVFMenuEvent{0, QVFMENU_CHOSEN, c.id}) : f->onControl(control), c.answer);
    // Read before any tick: closing is a mark at this point and the form still exists. After the
    // tick the pointer must not be used.
    EXPECT_EQ(f->isClosing() != 0, c.closes);
    // Playing again starts a new game, never the saved one.
    EXPECT_EQ(user->resumeFlag(), c.id == 1008 ? 0 : 1);
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(Stats, GameOverOpensTheLastGameStatisticsOverTheTitle) {
  for (uint32_t mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    vzgame::TestUserForm* user = OpenUser();
    user->setGameMode(mode);
    // Both totals are set to different amounts, so the first figure tells which content was
    // chosen: $100 for the last game in mode 0, $200 for the toss-ups game in mode 1.
    user->stats().lastUserTotal = 100;
    user->stats().lastTossUpTotal = 200;
    auto* over = new CAppGameOverForm;
    ASSERT_EQ(forms()->openForm(CAppGameOverForm::kFormId, over, 0), 0);
    EXPECT_EQ(over->onMenu(CQVFMenuEvent{0, QVFMENU_CHOSEN, 1007}), 1);
    forms()->tick();
    // The command opens the statistics form itself, so the test has to look for it on top once the
    // tick has removed the closing game-over form.
    auto* stats = dynamic_cast<CAppFormStats*>(forms()->topForm());
    ASSERT_NE(stats, nullptr);
    CQVFGadgetTable* t = TableOf(stats);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowCount(), mode == 1 ? 3 : 9);
    EXPECT_EQ(Narrow(t->cellText(1, 0)), mode == 1 ? "$200" : "$100");
    forms()->closeAll();
    forms()->tick();
  }
}

// The sound form with the availability a test chooses.
class TestSoundForm : public CAppSoundSettingsForm {
 public:
  TestSoundForm(bool output, bool song) : m_output(output), m_song(song) {}

 protected:
  // The form asks these two hooks which gadgets to keep; overriding them makes the result
  // independent of the machine's sound output and of any loaded song.
  bool outputAvailable() override { return m_output; }
  bool songLoaded() override { return m_song; }

 private:
  bool m_output, m_song;
};

// Builds on Stats because its SetUp already puts the record and the strings of the sound form.
class Sound : public Stats {
 protected:
  CAppSoundSettingsForm* OpenSound(bool output, bool song) {
    auto* f = new TestSoundForm(output, song);
    EXPECT_EQ(forms()->openForm(CAppSoundSettingsForm::kFormId, f, 0), 0);
    return f;
  }
  CQVFAudioManager* audio() { return app.audioManager(); }
  // Slider and Check build the event a gadget would send, so a test can pass any id and value
  // straight to onControl without going through keys.
  static CQVFControlEvent Slider(uint16_t id, uint8_t value) {
    CQVFControlEvent e;
    e.id = id;
    e.code = QVFCONTROL_SLIDER;
    e.sliderValue = value;
    return e;
  }
  static CQVFControlEvent Check(uint16_t id, uint8_t state) {
    CQVFControlEvent e;
    e.id = id;
    e.code = QVFCONTROL_CHECKBOX;
    e.checkState = state;
    return e;
  }
};

// The shipped records of both forms, packed from content/src/resources.json, carry the gadgets
// and menus the code routes.
TEST_F(Sound, ShippedRecordsCarryWhatTheFormsUse) {
  std::ifstream in(std::string(VZ_SOURCE_DIR) + "/content/src/resources.json");
  const nlohmann::json doc = nlohmann::json::parse(in);
  for (const nlohmann::json& item : doc["resources"]) {
    const uint16_t id = item.value("id", 0);
    // The two shipped records take the place of the cut ones that SetUp put under the same ids;
    // everything else in the document is skipped.
    if (item.value("kind", std::string()) != "form" || (id != 1040 && id != 1257)) continue;
    std::vector<uint8_t> bytes;
    std::string err;
    uint16_t packed = 0;
    ASSERT_TRUE(VZFormFromJson(item, &packed, &bytes, &err)) << err;
    source->put(QVF_FORM_RECORD_TYPE, packed, bytes);
  }
  OpenUser();
  CAppFormStats* stats = OpenStats();
  ASSERT_NE(stats, nullptr);
  EXPECT_NE(TableOf(stats), nullptr);
  // Gadget 1 is not in the cut record, so this looks at the shipped one. The same goes for gadget
  // 1 and menu 24 of the sound form below.
  EXPECT_NE(stats->getGadget(1), nullptr);
  EXPECT_EQ(stats->menuId(), 7);
  ASSERT_EQ(stats->fillTable(0), 0);
  EXPECT_EQ(TableOf(stats)->rowCount(), 9);
  CAppSoundSettingsForm* sound = OpenSound(true, true);
  for (uint16_t gadget : {1, 1041, 1042, 1043, 1044, 1045, 1046})
    EXPECT_NE(sound->getGadget(gadget), nullptr) << gadget;
  EXPECT_EQ(sound->menuId(), 24);
}

TEST_F(Sound, TheSliderScaleRoundTripsEveryValue) {
  // One slider step is 2.56 volume units, so most values cannot be stored exactly and the rounding
  // of the two directions has to match. If both cut the fraction, 1 would become volume 2 and come
  // back as 200 / 256 = 0.
  for (uint32_t v = 0; v <= 100; ++v)
    EXPECT_EQ(CAppSoundSettingsForm::sliderForVolume(CAppSoundSettingsForm::volumeForSlider(v)), v);
  EXPECT_EQ(CAppSoundSettingsForm::volumeForSlider(50), 128);
  EXPECT_EQ(CAppSoundSettingsForm::volumeForSlider(100), 256);
  EXPECT_EQ(CAppSoundSettingsForm::volumeForSlider(255), 256) << "past the end: the whole volume";
  EXPECT_EQ(CAppSoundSettingsForm::sliderForVolume(256), 100u);
  // The way back is limited too, so a stored volume above 256 still gives a valid slider position.
  EXPECT_EQ(CAppSoundSettingsForm::sliderForVolume(65535), 100u);
}

TEST_F(Sound, GadgetsByAvailability) {
  ASSERT_NE(audio(), nullptr);
  // Volumes 128 and 64 of 256 are the slider positions 50 and 25 expected below, and both mutes
  // are on, so the check boxes must start ticked.
  audio()->setMasterVolume(128);
  audio()->setMusicVolume(64);
  audio()->setMasterMuted(1);
  audio()->setMusicMuted(1);
  const struct {
    bool output, song;
    std::vector<uint16_t> kept;
  } cases[] = {
      {false, false, {1043}},
      {false, true, {1043}},
      {true, false, {1041, 1042, 1043}},
      {true, true, {1041, 1042, 1043, 1044, 1045, 1046}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "output " << c.output << " song " << c.song);
    CAppSoundSettingsForm* f = OpenSound(c.output, c.song);
    EXPECT_EQ(Narrow(f->getTitle()), "SOUND");
    std::vector<uint16_t> kept;
    for (uint16_t id = 1041; id <= 1046; ++id)
      if (f->getGadget(id)) kept.push_back(id);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(f->getGadgetValue(1043), 1u);
    // The gadget may have been removed in this case, so its value is read only where it exists.
    if (f->getGadget(1042)) { EXPECT_EQ(f->getGadgetValue(1042), 50u); }
    if (f->getGadget(1045)) { EXPECT_EQ(f->getGadgetValue(1045), 25u); }
    if (f->getGadget(1046)) { EXPECT_EQ(f->getGadgetValue(1046), 1u); }
    // The effects mute is stored even with no output.
    EXPECT_EQ(f->onControl(Check(1043, 0)), 1);
    EXPECT_EQ(audio()->isMasterMuted(), 0);
    // Muting again also restores the state the next case expects, since the audio manager outlives
    // the form and the check box must start at 1 there.
    EXPECT_EQ(f->onControl(Check(1043, 1)), 1);
    EXPECT_EQ(audio()->isMasterMuted(), 1);
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(Sound, ControlsSetTheVolumesAndMutesKeepThem) {
  ASSERT_NE(audio(), nullptr);
  audio()->setMasterMuted(0);
  audio()->setMusicMuted(0);
  CAppSoundSettingsForm* f = OpenSound(true, true);
  // Slider 25 gives 25 * 256 / 100 = 64, and 50 further down gives 128.
  EXPECT_EQ(f->onControl(Slider(1042, 25)), 1);
  EXPECT_EQ(audio()->masterVolume(), 64);
  EXPECT_EQ(g_coreSavedPrefs.effectVolume, 64) << "stored in the core's saved preferences";
  EXPECT_EQ(f->onControl(Slider(1045, 50)), 1);
  EXPECT_EQ(audio()->musicVolume(), 128);
  // Muting keeps the volume, and the slider shows it still.
  EXPECT_EQ(f->onControl(Check(1046, 1)), 1);
  EXPECT_EQ(audio()->isMusicMuted(), 1);
  EXPECT_EQ(audio()->musicVolume(), 128);
  EXPECT_EQ(f->getGadgetValue(1045), 50u);
  EXPECT_EQ(f->onControl(Check(1046, 0)), 1);
  EXPECT_EQ(audio()->isMusicMuted(), 0);
  EXPECT_EQ(audio()->musicVolume(), 128);
  // The effects side follows the same rule: the mute is kept apart from the volume, so both the
  // stored 64 and the slider's 25 survive it.
  EXPECT_EQ(f->onControl(Check(1043, 1)), 1);
  EXPECT_EQ(audio()->masterVolume(), 64);
  EXPECT_EQ(f->getGadgetValue(1042), 25u);
  // Other ids are not the form's; button 1 and command 1010 close it.
  EXPECT_EQ(f->onControl(Slider(1047, 10)), 2);
  EXPECT_EQ(f->onMenu(CQVFMenuEvent{0, QVFMENU_CHOSEN, 1007}), 2);
  EXPECT_EQ(f->isClosing(), 0);
  EXPECT_EQ(f->onMenu(CQVFMenuEvent{0, QVFMENU_CHOSEN, 1010}), 1);
  EXPECT_NE(f->isClosing(), 0);
  forms()->tick();
  // The tick has removed the closed form, so the same id can be opened again, and f has to be
  // replaced before it is used.
  f = OpenSound(true, true);
  CQVFControlEvent button;
  button.id = 1;
  button.code = QVFCONTROL_BUTTON;
  EXPECT_EQ(f->onControl(button), 1);
  EXPECT_NE(f->isClosing(), 0);
}

}  // namespace
