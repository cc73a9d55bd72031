// The title and the full-screen menus and the alerts they lead to: the buttons, their order,
// captions and focus wrap; a table of (form, button or command) -> the form opened and what
// changes on the user form; the way into a game by (first-play flag, saved game); forms of
// other classes asked for by type name, and their failure when nobody registered them.
#include "game/app_form_title.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/qv_app.h"
#include "game/app_application.h"
#include "game/app_form_about.h"
#include "game/app_form_alert.h"
#include "game/app_form_fullscreen_alert.h"
#include "game/app_form_stats.h"
#include "game/app_questions.h"
#include "qvf/qvf_events.h"
#include "qvf/qvf_gadget_handler.h"
#include "tests/game/game_forms_env.h"
#include "tests/game/puzzle_db_fixture.h"

namespace {

// The form ids that forms of other classes were asked to open as, by type name.
std::vector<std::pair<std::string, uint16_t>> g_asked;

template <const char* kName>
class AskedForm : public CQVFForm {
 public:
  QVStatus open(uint16_t formId, uint32_t parameter) override {
    g_asked.emplace_back(kName, formId);
    return CQVFForm::open(formId, parameter);
  }
};
constexpr char kEditorType[] = "frmavedit";
constexpr char kDownloadType[] = "frmdownl";

constexpr uint16_t kUp = 0, kDown = 2;

class TitleForms : public vzgame::GameFormsEnv {
 protected:
  void SetUp() override {
    vzgame::GameFormsEnv::SetUp();
    g_asked.clear();
    ASSERT_EQ(
        app.addTypeFactory("frmgame", [] { return static_cast<CQVFObject*>(new vzgame::TestGameForm); }), 0);
    vzform::FormSpec full;
    full.flags = QVF_FORM_FLAGS_FULLSCREEN;
    QVByteWriter block;
    block.u16be(0xFFFF);
    block.u8(255);
    block.u16be(0xFFFF);
    block.zeros(40);
    full.block = block.buffer();
    for (uint16_t id : {1000, 1250, 1260, 1270, 1320, 1332}) PutForm(id, full);
    vzform::FormSpec box;
    for (int i = 0; i < 8; ++i) box.frame[i] = uint16_t(100 + i);
    box.widthIndex = 93;
    box.heightIndex = 0xFFFF;
    box.count = 1;
    box.titleId = 7200;
    box.titleFont = 121;
    box.gadgets = vzform::Label(20, vzform::At(0), vzform::At(0), 93, 0xFFFF);
    for (uint16_t id : {1280, 1281, 1330, 1333, 1340, 1324, 1325, 1326, 2185, 2186, 1100, 1257, 1040})
      PutForm(id, box);
    PutString(7200, "Today's game");
    // Captions longer than a button holds: the title's keep 13 units, the full-screen's 14.
    PutString(2008, "PLAY THE WHOLE GAME");
    PutString(2255, "NORMAL GAME OF SIX ROUNDS");
    // The game of the day with its message, valid to the end of time, in the game's own
    // databases.
    m_creator = g_startupConfig.creatorCode;
    g_startupConfig.creatorCode = vzpuzzles::kCreator;
    ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase(
        "xMqJ-GOTD", {{APP_PUZZ_GAM, 0, vzpuzzles::GameRecord({0x80000001u, 0x80000002u})},
                      {APP_PUZZ_EXP, 0, vzpuzzles::U32(0xFFFFFFFFu)},
                      {APP_PUZZ_ALT, 0, vzpuzzles::Text("Have a Lovely day")}}));
    user = OpenUser();
  }
  void TearDown() override {
    g_asked.clear();
    vzgame::GameFormsEnv::TearDown();
    g_startupConfig.creatorCode = m_creator;
  }
  CAppTitleForm* OpenTitle() {
    auto* title = new CAppTitleForm;
    EXPECT_EQ(forms()->openForm(1000, title, 0), 0);
    return title;
  }
  CAppFullScreenAlertForm* OpenFull(uint16_t id) {
    EXPECT_EQ(AppOpenFullScreenAlert(&app, id), 0);
    return dynamic_cast<CAppFullScreenAlertForm*>(forms()->topForm());
  }
  CAppAlertForm* OpenAlert(uint16_t id) {
    EXPECT_EQ(AppOpenAlert(&app, id, 0), 0);
    return dynamic_cast<CAppAlertForm*>(forms()->topForm());
  }
  static CQVFControlEvent Button(uint16_t id) {
    CQVFControlEvent e;
    e.id = id;
    e.code = QVFCONTROL_BUTTON;
    return e;
  }
  static CQVFMenuEvent Chosen(uint16_t command) { return CQVFMenuEvent{0, QVFMENU_CHOSEN, command}; }
  // The open forms, bottom first, without those closing.
  std::vector<uint16_t> Stack() {
    std::vector<uint16_t> ids;
    for (CQVFForm* f = forms()->bottomForm(); f; f = forms()->formAbove(f->formId()))
      if (!f->isClosing()) ids.push_back(f->formId());
    return ids;
  }
  // Back to the user form alone.
  void Clear() {
    forms()->closeFormsAbove(APP_USER_FORM_ID, false);
    forms()->tick();
  }
  // The buttons of a form from top to bottom with their up and down neighbours.
  struct Row {
    uint16_t id, up, down;
    bool operator==(const Row& o) const { return id == o.id && up == o.up && down == o.down; }
  };
  static std::vector<Row> Column(CQVFForm* form) {
    std::vector<std::pair<int16_t, uint16_t>> byY;
    for (uint16_t id = 1000; id < 1400; ++id)
      if (CQVFGadget* g = form->getGadget(id)) byY.emplace_back(g->screenRect().y, id);
    std::sort(byY.begin(), byY.end());
    std::vector<Row> rows;
    for (const auto& [y, id] : byY)
      rows.push_back(Row{id, form->gadgets()->neighbour(id, kUp), form->gadgets()->neighbour(id, kDown)});
    return rows;
  }

  vzgame::TestUserForm* user = nullptr;
  uint32_t m_creator = 0;
};

}  // namespace

TEST_F(TitleForms, TheTitlesSixButtonsStackWithWrapAroundAndTheSoftKeyPressesTheFocusedOne) {
  CAppTitleForm* title = OpenTitle();
  ASSERT_NE(title, nullptr);
  using R = Row;
  EXPECT_EQ(Column(title), (std::vector<Row>{R{1001, 1005, 1006}, R{1006, 1001, 1002}, R{1002, 1006, 1003},
                                             R{1003, 1002, 1004}, R{1004, 1003, 1005}, R{1005, 1004, 1001}}));
  // Each button stands layout entry 195 below the one above it, the first at entry 196.
  EXPECT_EQ(title->getGadget(1001)->screenRect().y, QVFLayout(196));
  EXPECT_EQ(title->getGadget(1006)->screenRect().y, QVFLayout(196) + QVFLayout(195));
  EXPECT_EQ(title->getGadget(1001)->screenRect().x, QVFLayout(194));
  EXPECT_EQ(Narrow(title->getGadgetText(1001)), "PLAY THE WHOL");
  EXPECT_EQ(title->gadgets()->focusedId(), 1001);
  // Up from the first wraps to the last, Down from the last to the first.
  EXPECT_EQ(title->handleKey(QVFKEY_UP, 0, 1), 1);
  EXPECT_EQ(title->gadgets()->focusedId(), 1005);
  EXPECT_EQ(title->handleKey(QVFKEY_DOWN, 0, 1), 1);
  EXPECT_EQ(title->gadgets()->focusedId(), 1001);
  // The soft key fires the focused button: the exit question from 1005.
  (void)title->handleKey(QVFKEY_UP, 0, 1);
  (void)title->onMenu(Chosen(1001));
  EXPECT_EQ(forms()->topFormId(), APP_FORM_EXIT_ALERT);
  // Other events are not the title's: a slider code, an id outside the six.
  CQVFControlEvent slider = Button(1002);
  slider.code = QVFCONTROL_SLIDER;
  EXPECT_EQ(title->onControl(slider), 2);
  EXPECT_EQ(title->onControl(Button(1007)), 2);
  // Enter presses the focused button too: Up from the exit button to about.
  forms()->closeFormsAbove(1000, false);
  forms()->tick();
  (void)title->handleKey(QVFKEY_UP, 0, 1);
  EXPECT_EQ(title->gadgets()->focusedId(), 1004);
  (void)title->handleKey(QVFKEY_ENTER, 0, 1);
  EXPECT_EQ(forms()->topFormId(), CAppAboutForm::kFormId);
}

TEST_F(TitleForms, EachTitleButtonOpensItsFormOverTheTitle) {
  const struct {
    uint16_t button, opens;
  } cases[] = {{1006, CAppFormStats::kFormId},
               {1002, 1250},
               {1003, 1320},
               {1004, CAppAboutForm::kFormId},
               {1005, APP_FORM_EXIT_ALERT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    CAppTitleForm* title = OpenTitle();
    EXPECT_EQ(title->onControl(Button(c.button)), 1);
    EXPECT_EQ(Stack(), (std::vector<uint16_t>{APP_USER_FORM_ID, 1000, c.opens}));
    Clear();
  }
  // The statistics are the overall ones, with only the way back.
  CAppTitleForm* title = OpenTitle();
  (void)title->onControl(Button(1006));
  ASSERT_NE(dynamic_cast<CAppFormStats*>(forms()->topForm()), nullptr);
  EXPECT_EQ(forms()->topForm()->menuId(), CAppFormStats::kMenuDailyGame);
}

TEST_F(TitleForms, PlayLeadsByTheFirstPlayFlagAndTheSavedGame) {
  vzgame::TestGameForm* game = OpenGame();
  ASSERT_EQ(user->captureFormState(0, game), 0);
  Clear();
  const struct {
    uint8_t firstPlay;
    bool savedGame;
    uint16_t opens;
  } cases[] = {{1, true, 2185}, {0, true, 1332}, {1, false, 2185}, {0, false, 1260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.firstPlay) << " " << c.savedGame);
    user->setFirstPlayFlag(c.firstPlay);
    if (!c.savedGame) user->freeChunk(0);
    CAppTitleForm* title = OpenTitle();
    EXPECT_EQ(title->onControl(Button(1001)), 1);
    EXPECT_EQ(forms()->topFormId(), c.opens);
    Clear();
  }
  // A reset profile plays first again; its flag stays through resetUser.
  user->setFirstPlayFlag(0);
  OpenFull(1250);
  (void)OpenAlert(2186)->onMenu(Chosen(1005));
  EXPECT_EQ(user->firstPlayFlag(), 1);
  user->resetUser();
  EXPECT_EQ(user->firstPlayFlag(), 1);
}

TEST_F(TitleForms, FullScreenMenusHoldTheirButtonsInAColumnThatWraps) {
  using R = Row;
  const struct {
    uint16_t form;
    std::vector<Row> column;
  } cases[] = {
      {1250, {R{1251, 1252, 1253}, R{1253, 1251, 1252}, R{1252, 1253, 1251}}},
      {1260, {R{1261, 1263, 1262}, R{1262, 1261, 1263}, R{1263, 1262, 1261}}},
      {1270, {R{1271, 1274, 1272}, R{1272, 1271, 1273}, R{1273, 1272, 1274}, R{1274, 1273, 1271}}},
      {1320, {R{1321, 1323, 1322}, R{1322, 1321, 1323}, R{1323, 1322, 1321}}},
      {1332, {R{1331, 1232, 1232}, R{1232, 1331, 1331}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    CAppFullScreenAlertForm* f = OpenFull(c.form);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Column(f), c.column);
    EXPECT_EQ(f->gadgets()->focusedId(), c.column[0].id);
    EXPECT_EQ(f->getGadget(c.column[0].id)->screenRect().y, QVFLayout(196) + QVFLayout(195));
    Clear();
  }
  // 1270: Down on the last goes to the first, Up on the first to the last.
  CAppFullScreenAlertForm* f = OpenFull(1270);
  f->gadgets()->setFocus(1274);
  (void)f->handleKey(QVFKEY_DOWN, 0, 1);
  EXPECT_EQ(f->gadgets()->focusedId(), 1271);
  (void)f->handleKey(QVFKEY_UP, 0, 1);
  EXPECT_EQ(f->gadgets()->focusedId(), 1274);
  Clear();
  // Captions keep 14 units; another form id has no buttons.
  EXPECT_EQ(Narrow(OpenFull(1260)->getGadgetText(1261)), "NORMAL GAME OF");
  Clear();
  PutForm(1299, vzform::FormSpec{});
  EXPECT_TRUE(Column(OpenFull(1299)).empty());
}

TEST_F(TitleForms, FullScreenButtonsSetTheNextGameAndOpenTheirForms) {
  const struct {
    uint16_t form, control;
    std::vector<uint16_t> stack;  // above the user form and the title
    uint32_t mode, setting;
    uint8_t resume;
  } cases[] = {
      // The choice of game: a normal game asks for the opponents; toss-ups are played alone.
      {1260, 1261, {1260, 1270}, 0, 9, 0},
      {1260, 1262, {APPFORM_GAME}, 1, 3, 0},
      // The game of the day, valid here: the alert that it is already there.
      {1260, 1263, {1260, 1340}, 2, 3, 0},
      // Opponents: two computer players of skill 0 to 2, or alone; then the game.
      {1270, 1271, {APPFORM_GAME}, 9, 0, 9},
      {1270, 1272, {APPFORM_GAME}, 9, 1, 9},
      {1270, 1273, {APPFORM_GAME}, 9, 2, 9},
      {1270, 1274, {APPFORM_GAME}, 9, 3, 9},
      // Options and help.
      {1250, 1251, {1250, 1040}, 9, 9, 9},
      {1250, 1252, {1250, 2186}, 9, 9, 9},
      {1320, 1321, {1320, 1324}, 9, 9, 9},
      {1320, 1322, {1320, 1325}, 9, 9, 9},
      {1320, 1323, {1320, 1326}, 9, 9, 9},
      // A game in progress: a new one asks first; continuing restores it.
      {1332, 1232, {1332, 1333}, 9, 9, 9},
      {1332, 1331, {APPFORM_GAME}, 9, 9, 1},
  };
  // A game in progress for 1331 to continue.
  ASSERT_EQ(user->captureFormState(0, OpenGame()), 0);
  Clear();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.form << " " << c.control);
    user->setGameMode(9);
    user->setPlayerSetting(9);
    // The opposite of the flag the button is to leave.
    user->setResumeFlag(c.resume == 0 ? 1 : 0);
    OpenTitle();
    CAppFullScreenAlertForm* f = OpenFull(c.form);
    EXPECT_EQ(f->onControl(Button(c.control)), 1);
    forms()->tick();
    std::vector<uint16_t> expected{APP_USER_FORM_ID};
    if (c.stack[0] != APPFORM_GAME) expected.push_back(1000);
    expected.insert(expected.end(), c.stack.begin(), c.stack.end());
    EXPECT_EQ(Stack(), expected);
    if (c.mode != 9) EXPECT_EQ(user->gameMode(), c.mode);
    if (c.setting != 9) EXPECT_EQ(user->playerSetting(), c.setting);
    if (c.resume != 9) EXPECT_EQ(user->resumeFlag(), c.resume);
    if (c.stack[0] == APPFORM_GAME) EXPECT_EQ(user->newGameFlag(), c.control == 1331 ? 0 : 1);
    Clear();
  }
  // The soft keys: 1001 presses the focused button, 1002 closes the menu.
  OpenTitle();
  CAppFullScreenAlertForm* f = OpenFull(1320);
  EXPECT_EQ(f->onMenu(Chosen(1001)), 1);
  EXPECT_EQ(forms()->topFormId(), 1324);
  forms()->closeFormsAbove(1320, false);
  forms()->tick();
  EXPECT_EQ(f->onMenu(Chosen(1002)), 1);
  EXPECT_TRUE(f->isClosing());
  EXPECT_EQ(f->onControl(Button(1999)), 2);
}

TEST_F(TitleForms, ContinuingAGameThatCannotBeRestoredStartsANewOne) {
  // No chunk at all: the game form opens all the same, as a new game, and its first round
  // starts (the form took its activation as a continued game's, so it starts none itself: a
  // game form left without a round shows an empty board that no turn can ever solve).
  const struct {
    uint32_t setting, mode;
    uint16_t round;
    uint32_t type;
  } cases[] = {
      {0, APPGAMEMODE_NORMAL, 1, APPROUND_TOSSUP},
      {APPPLAYERSETTING_ALONE, APPGAMEMODE_NORMAL, 3, APPROUND_REGULAR},
      {APPPLAYERSETTING_ALONE, APPGAMEMODE_TOSSUPS, 1, APPROUND_TOSSUP},
  };
  // The fixture games in the pack database (closed while it is written), for the first
  // round's puzzle.
  CQuestionDB* questions = user->questions();
  ASSERT_NE(questions, nullptr);
  questions->close();
  ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase("xMqJ-Puzzles", vzpuzzles::FixtureRecords()));
  ASSERT_EQ(questions->open(), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << ", mode " << c.mode);
    questions->rewind();
    user->freeChunk(0);
    user->setPlayerSetting(c.setting);
    user->setGameMode(c.mode);
    OpenTitle();
    (void)OpenFull(1332)->onControl(Button(1331));
    forms()->tick();
    auto* game = dynamic_cast<CAppGameForm*>(forms()->findForm(APPFORM_GAME));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(user->resumeFlag(), 0);
    EXPECT_EQ(user->savedGameLength(), 0);
    EXPECT_EQ(game->roundNumber(), c.round);
    EXPECT_EQ(game->roundType(), c.type);
    EXPECT_GT(game->board()->tileCount(), 0) << "the first round has no puzzle";
    EXPECT_EQ(game->state(), uint32_t(APPSTATE_BANNER));
    Clear();
  }
}

TEST_F(TitleForms, AlertAnswersByFormId) {
  vzgame::TestGameForm* game = OpenGame();
  ASSERT_EQ(user->captureFormState(0, game), 0);
  Clear();
  // 1333: the saved game goes, back to the title with the choice of game over it.
  OpenTitle();
  OpenFull(1332);
  EXPECT_EQ(OpenAlert(1333)->onMenu(Chosen(1005)), 1);
  forms()->tick();
  EXPECT_EQ(Stack(), (std::vector<uint16_t>{APP_USER_FORM_ID, 1000, 1260}));
  EXPECT_EQ(user->savedGameLength(), 0);
  Clear();

  // 1281 shows the server's message in its own case and its title in capitals; 1007 starts
  // the game, 1002 goes back to the title.
  OpenTitle();
  CAppAlertForm* arrived = OpenAlert(1281);
  EXPECT_EQ(Narrow(arrived->getGadgetText(20)), "Have a Lovely day");
  EXPECT_EQ(Narrow(arrived->getTitle()), "TODAY'S GAME");
  EXPECT_EQ(arrived->onMenu(Chosen(1002)), 1);
  forms()->tick();
  EXPECT_EQ(Stack(), (std::vector<uint16_t>{APP_USER_FORM_ID, 1000}));
  EXPECT_EQ(OpenAlert(1281)->onMenu(Chosen(1007)), 1);
  forms()->tick();
  EXPECT_EQ(Stack(), (std::vector<uint16_t>{APP_USER_FORM_ID, APPFORM_GAME}));
  Clear();

  // 2186: statistics, puzzles, the game of the day and the saved game reset; then 1263 offers
  // the game of the day again (1280), whose yes asks for the download form.
  ASSERT_EQ(user->captureFormState(0, OpenGame()), 0);
  Clear();
  user->stats().totalWinnings = 5000;
  user->setFirstPlayFlag(0);
  OpenTitle();
  OpenFull(1250);
  CAppAlertForm* reset = OpenAlert(2186);
  EXPECT_EQ(reset->onMenu(Chosen(1005)), 1);
  EXPECT_TRUE(reset->isClosing());
  EXPECT_EQ(user->stats().totalWinnings, 0u);
  EXPECT_EQ(user->savedGameLength(), 0);
  EXPECT_EQ(user->firstPlayFlag(), 1);
  ASSERT_NE(user->questions(), nullptr);
  EXPECT_FALSE(user->questions()->gotdValid());
  forms()->tick();
  Clear();
  OpenTitle();
  (void)OpenFull(1260)->onControl(Button(1263));
  EXPECT_EQ(forms()->topFormId(), 1280);
  EXPECT_EQ(OpenAlert(1280)->onMenu(Chosen(1005)), 1);
  EXPECT_EQ(g_asked, (std::vector<std::pair<std::string, uint16_t>>{}))
      << "nobody registered the download form: nothing opens";
  forms()->tick();
  EXPECT_EQ(forms()->topFormId(), 1280) << "the offer under the closed one stays";
  Clear();
}

TEST_F(TitleForms, FormsOfOtherClassesAreAskedForByTypeAndFailCleanlyWithoutTheirRecords) {
  ASSERT_EQ(
      app.addTypeFactory(kEditorType, [] { return static_cast<CQVFObject*>(new AskedForm<kEditorType>); }),
      0);
  ASSERT_EQ(app.addTypeFactory(kDownloadType,
                               [] { return static_cast<CQVFObject*>(new AskedForm<kDownloadType>); }),
            0);
  OpenTitle();
  // The game of the day's offer: its yes closes it and asks for the download form 1338.
  CAppAlertForm* offer = OpenAlert(1280);
  EXPECT_EQ(offer->onMenu(Chosen(1005)), 1);
  EXPECT_TRUE(offer->isClosing());
  // The avatar editor from the options and from the first play.
  (void)OpenFull(1250)->onControl(Button(1253));
  CAppAlertForm* first = OpenAlert(2185);
  EXPECT_EQ(first->onMenu(Chosen(1007)), 1);
  EXPECT_TRUE(first->isClosing());
  EXPECT_EQ(g_asked, (std::vector<std::pair<std::string, uint16_t>>{
                         {kDownloadType, 1338}, {kEditorType, 2001}, {kEditorType, 2001}}));
  // Neither record exists here: the opens failed and left no form behind, and the first play
  // went on to the choice of game without the editor, the flag cleared.
  forms()->tick();
  EXPECT_EQ(forms()->findForm(1338), nullptr);
  EXPECT_EQ(forms()->findForm(2001), nullptr);
  EXPECT_EQ(forms()->topFormId(), 1260);
  EXPECT_EQ(user->firstPlayFlag(), 0);
  // With the editor's record the editor opens, and the first play is left to it.
  Clear();
  PutForm(2001, vzform::FormSpec{});
  user->setFirstPlayFlag(1);
  OpenTitle();
  (void)OpenAlert(2185)->onMenu(Chosen(1007));
  forms()->tick();
  EXPECT_EQ(forms()->topFormId(), 2001);
  EXPECT_EQ(user->firstPlayFlag(), 1);
}

// The shipped records and texts carry what the routes use: the soft keys of the menus, the
// commands each alert answers, the pause's buttons, and captions that fit their buttons and
// are spelt with the board's tiles.
TEST(TitleContent, ShippedRecordsCarryTheCommandsAndCaptionsTheFormsUse) {
  std::ifstream in(std::string(VZ_SOURCE_DIR) + "/content/src/resources.json");
  const nlohmann::json doc = nlohmann::json::parse(in);
  std::map<int, nlohmann::json> forms, menus;
  for (const nlohmann::json& item : doc["resources"]) {
    if (item.value("kind", std::string()) == "form") forms[item.value("id", 0)] = item;
    if (item.value("kind", std::string()) == "menu") menus[item.value("id", 0)] = item;
  }
  const auto commands = [&](int formId) {
    std::set<int> out;
    if (!forms.count(formId) || !forms[formId].contains("menu")) return out;
    const nlohmann::json& menu = menus[forms[formId]["menu"].get<int>()];
    for (const char* key : {"leftKey", "rightKey"})
      if (menu.contains(key)) out.insert(menu[key].value("command", 0));
    return out;
  };
  const auto gadgets = [&](int formId) {
    std::set<int> out;
    if (forms.count(formId) && forms[formId].contains("gadgets"))
      for (const nlohmann::json& g : forms[formId]["gadgets"]) out.insert(g.value("id", 0));
    return out;
  };
  EXPECT_EQ(commands(1000), (std::set<int>{1001, 1000}));
  for (int id : {1250, 1260, 1270, 1320, 1332}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(forms.count(id));
    EXPECT_EQ(forms[id].value("clientWidth", std::string()), "screenWidth");
    EXPECT_EQ(commands(id), (std::set<int>{1001, 1002}));
  }
  const struct {
    int form;
    std::set<int> commands;
  } alerts[] = {{1280, {1005, 1006}}, {1281, {1007, 1002}}, {1333, {1005, 1006}}, {1334, {1005, 1006}},
                {1336, {1005, 1006}}, {1340, {1007}},       {1324, {1007}},       {1325, {1007}},
                {1326, {1007}},       {2185, {1007}},       {2186, {1005, 1006}}};
  for (const auto& a : alerts) {
    SCOPED_TRACE(a.form);
    ASSERT_TRUE(forms.count(a.form));
    EXPECT_TRUE(forms[a.form].contains("title"));
    EXPECT_EQ(commands(a.form), a.commands);
    EXPECT_TRUE(gadgets(a.form).count(20)) << "the message";
  }
  for (int button : {1, 1221, 1251, 1297}) EXPECT_TRUE(gadgets(1296).count(button)) << button;

  std::ifstream textIn(std::string(VZ_SOURCE_DIR) + "/content/src/strings-1033.json");
  const nlohmann::json strings = nlohmann::json::parse(textIn)["strings"];
  const struct {
    std::vector<int> ids;
    size_t units;
  } captions[] = {
      {{2008, 2005, 1103, 2007, 2150, 1011}, CAppTitleForm::kCaptionUnits},
      {{2010, 2252, 2009, 2255, 2256, 2257, 2258, 2259, 2260, 2261, 2315, 2316, 2317, 2003, 2000},
       CAppFullScreenAlertForm::kCaptionUnits},
  };
  for (const auto& c : captions)
    for (int id : c.ids) {
      SCOPED_TRACE(id);
      ASSERT_TRUE(strings.contains(std::to_string(id)));
      const std::string text = strings[std::to_string(id)];
      EXPECT_GE(text.size(), 1u);
      EXPECT_LE(text.size(), c.units);
      EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ '-"), std::string::npos) << text;
    }
}
