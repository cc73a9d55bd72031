// The game's application around the framework, run as the whole program on the headless
// backend with the built content: the start-up at the title and its way into a game, the
// start-up's failures, the users rebuilt from the save databases, each pending action and user
// error with the stack it leaves, the fallback's exit question, the shut-down's saves, and the
// frame pacing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/tool/vz_pdb.h"
#include "content/tool/vz_pdb_read.h"
#include "core/qv_prefs.h"
#include "core/qv_startup.h"
#include "core/qv_window.h"
#include "game/app_application.h"
#include "game/app_form_alert.h"
#include "game/app_form_user.h"
#include "game/app_forms_user_setup.h"
#include "game/app_startup_config.h"
#include "game/app_strings.h"
#include "platform/qv_headless.h"
#include "platform/qv_platform.h"
#include "qvf/qvf_callbacks.h"
#include "qvf/qvf_controls.h"
#include "qvf/qvf_database_rsrc.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_highscores.h"
#include "qvf/qvf_resource_manager.h"
#include "tests/game/program_script.h"
#include "tests/game/puzzle_db_fixture.h"
#include "tests/support/vz_test_app.h"
#include "tests/support/vz_test_dirs.h"

namespace {

using Hook = std::function<void(CAppApplication&)>;
using UpdateHook = std::function<void(CAppApplication&, QVStatus)>;

// What a run does around the application's own steps.
struct Script {
  Hook afterStart;                        // after a start-up, whatever it answered
  std::map<int, Hook> beforeUpdate;       // before frame n's update (n from 0)
  std::map<int, UpdateHook> afterUpdate;  // after it, with its answer, before the form tick
  QVStatus startStatus = 1;
  int updates = 0;
};
Script* g_script = nullptr;

class ProbeApp : public CAppApplication {
 public:
  QVStatus startUp() override {
    const QVStatus r = CAppApplication::startUp();
    g_script->startStatus = r;
    if (g_script->afterStart) g_script->afterStart(*this);
    return r;
  }
  QVStatus frameUpdate() override {
    const int n = g_script->updates++;
    if (auto it = g_script->beforeUpdate.find(n); it != g_script->beforeUpdate.end()) it->second(*this);
    const QVStatus r = CAppApplication::frameUpdate();
    if (auto it = g_script->afterUpdate.find(n); it != g_script->afterUpdate.end()) it->second(*this, r);
    return r;
  }
};
CQVFApplication* CreateProbe() { return new ProbeApp(); }

// The open forms, bottom first, without those already closing.
std::vector<uint16_t> Stack(const CAppApplication& app) {
  std::vector<uint16_t> ids;
  CQVFFormHandler* forms = app.formHandler();
  for (CQVFForm* f = forms ? forms->bottomForm() : nullptr; f; f = forms->formAbove(f->formId()))
    if (!f->isClosing()) ids.push_back(f->formId());
  return ids;
}
using Ids = std::vector<uint16_t>;

std::vector<std::u16string> Users(const CAppApplication& app) {
  std::vector<std::u16string> out;
  const CAppPreferences* p = app.preferences();
  for (int i = 0; p && i < p->userCount(); ++i) {
    WCHAR n[APP_USER_NAME_UNITS] = {};
    (void)p->userName(i, n);
    out.push_back(n);
  }
  return out;
}

std::u16string Text(CAppApplication& app, uint16_t id) {
  WCHAR buf[256] = {};
  app.resources()->getString(id, buf, 256);
  return buf;
}

CQVFForm* Top(const CAppApplication& app) {
  return app.formHandler() ? app.formHandler()->topForm() : nullptr;
}

class GameUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    ASSERT_TRUE(vzpuzzles::InstallBuiltContent(dirs.installDir()));
    ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
  }
  void TearDown() override {
    g_script = nullptr;
    QVCoreReset();
    QVHeadlessReset();
  }
  // The whole program for a number of frames; answers its exit code.
  int Run(Script& script, int frames) {
    g_script = &script;
    AppRegisterExecutableResources();
    const QVAppCallbacks t = QVFAppCallbacks(AppFillStartupConfig, CreateProbe);
    QVSetAppCallbacks(&t);
    setenv("VZ_FRAMES", std::to_string(frames).c_str(), 1);
    const int rc = WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
    unsetenv("VZ_FRAMES");
    g_script = nullptr;
    return rc;
  }
  std::string SavePath(const std::string& name) const { return dirs.saveDir() + "/" + name + ".pdb"; }
  bool Exists(const std::string& name) const {
    std::string bytes;
    return vztest::ReadFile(SavePath(name), &bytes);
  }
  // A tiny save database: a 'USER' resource database of the game with the entries given.
  void WriteSave(const std::string& name, const std::vector<uint8_t>& afrm0 = {},
                 uint32_t type = QV_FOURCC('U', 'S', 'E', 'R'),
                 uint32_t creator = QV_FOURCC('x', 'M', 'q', 'J')) {
    QVPdbImage img = VZNewResourceImage(name, type, creator);
    std::string err;
    if (!afrm0.empty())
      ASSERT_TRUE(VZAddResource(&img, QV_FOURCC('A', 'f', 'r', 'm'), 0, afrm0, &err)) << err;
    ASSERT_TRUE(VZWriteDatabase(SavePath(name), img, &err)) << err;
  }
  // The preference block as the game stores it.
  void WritePreferences(std::initializer_list<const char16_t*> users, int16_t current) {
    vztest::ResetTestApp();
    ASSERT_EQ(QVOpenPreferences(), QVSTATUS_OK);
    CAppPreferences p;
    for (const char16_t* u : users) ASSERT_EQ(p.addUser(u, nullptr), 1);
    p.setCurrentUser(current);
    ASSERT_EQ(p.save(), QVSTATUS_OK);
    ASSERT_EQ(QVClosePreferences(), QVSTATUS_OK);
    QVCoreReset();
  }
  // The type names of a save database's saved forms, record 0 first.
  std::vector<std::string> SavedTypes(const std::string& name) const {
    return vzpuzzles::SavedFormTypes(SavePath(name));
  }
  vztest::ScopedTestDirs dirs{"gameusers"};
};

// The first two frames of a first start: the default user is made, then switched to.
void FirstStart(Script& s) {
  s.afterUpdate[0] = [](CAppApplication& app, QVStatus r) {
    EXPECT_EQ(r, QVSTATUS_OK) << "a successful action answers 0";
    EXPECT_EQ(app.pendingAction(), APP_ACTION_SWITCH);
    EXPECT_EQ(app.pendingIndex(), 0);
    EXPECT_EQ(app.pendingReturnForm(), APP_FORM_TITLE);
    EXPECT_EQ(Stack(app), Ids{1190}) << "the import closes everything above the user form";
  };
  s.afterUpdate[1] = [](CAppApplication& app, QVStatus r) {
    EXPECT_EQ(r, QVSTATUS_OK);
    EXPECT_EQ(app.pendingAction(), APP_ACTION_NONE);
    EXPECT_EQ(Stack(app), (Ids{1190, 1000}));
    EXPECT_EQ(app.preferences()->currentUser(), 0);
  };
}

}  // namespace

TEST_F(GameUsers, AFirstStartMakesTheDefaultUserShowsTheTitleAndItsMenuLeadsIntoAGame) {
  Script s;
  s.afterStart = [](CAppApplication& app) {
    EXPECT_EQ(Stack(app), (Ids{1190, 1000}));
    EXPECT_EQ(Users(app), std::vector<std::u16string>{u"Vantaro"});
    EXPECT_EQ(app.pendingAction(), APP_ACTION_IMPORT);
    EXPECT_EQ(app.pendingIndex(), 0);
    // The game's services are up; the load screen is gone.
    EXPECT_NE(app.controls(), nullptr);
    EXPECT_NE(app.fontManager(), nullptr);
    EXPECT_NE(app.minimise(), nullptr);
    EXPECT_NE(app.highscores(), nullptr);
    EXPECT_NE(app.bigWheel(), nullptr);
    EXPECT_NE(app.smallWheel(), nullptr);
    EXPECT_EQ(app.loadScreen(), nullptr);
  };
  FirstStart(s);
  // The title stays until its menu is used: then the taps of a first play lead into a
  // normal game against two computer contestants of the lowest skill.
  s.beforeUpdate[3] = [](CAppApplication& app) {
    EXPECT_EQ(Stack(app), (Ids{1190, 1000}));
    ASSERT_TRUE(vzgame::QueueIntoAGame());
  };
  s.beforeUpdate[3 + vzgame::kFramesIntoAGame] = [](CAppApplication& app) {
    const Ids stack = Stack(app);
    ASSERT_FALSE(stack.empty());
    EXPECT_EQ(stack.front(), 1190);
    EXPECT_EQ(stack.back(), APP_FORM_GAME);
    auto* user = dynamic_cast<CAppUserForm*>(app.formHandler()->findForm(APP_FORM_USER));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->resumeFlag(), 0);
    EXPECT_EQ(user->playerSetting(), 0u);
    EXPECT_EQ(user->gameMode(), 0u);
  };
  EXPECT_EQ(Run(s, 6 + vzgame::kFramesIntoAGame), 0);
  EXPECT_EQ(s.startStatus, QVSTATUS_OK);
  EXPECT_TRUE(QVHeadlessMessageBoxes().empty());

  // The shut-down saved the user's forms (the user form first) and the preferences.
  EXPECT_EQ(SavedTypes("VantaroVantaro-Save"), (std::vector<std::string>{"frmuser", "frmgame"}));
  vztest::ResetTestApp();
  ASSERT_EQ(QVOpenPreferences(), QVSTATUS_OK);
  CAppPreferences p;
  ASSERT_EQ(p.load(), QVSTATUS_OK);
  EXPECT_EQ(p.userCount(), 1);
  EXPECT_EQ(p.currentUser(), 0);
  WCHAR name[APP_USER_NAME_UNITS] = {};
  ASSERT_EQ(p.userName(0, name), 1);
  EXPECT_EQ(std::u16string(name), u"Vantaro");
  (void)QVClosePreferences();

  // A second start restores the same stack: the game goes on, no title, nothing pending.
  QVCoreReset();
  Script again;
  again.afterStart = [](CAppApplication& app) {
    const Ids stack = Stack(app);
    ASSERT_FALSE(stack.empty());
    EXPECT_EQ(stack.front(), 1190);
    EXPECT_EQ(stack.back(), APP_FORM_GAME);
    EXPECT_EQ(app.pendingAction(), APP_ACTION_NONE);
    EXPECT_EQ(app.pendingError(), 0u);
    EXPECT_EQ(app.preferences()->currentUser(), 0);
  };
  EXPECT_EQ(Run(again, 2), 0);
  EXPECT_EQ(again.startStatus, QVSTATUS_OK);
}

TEST_F(GameUsers, UsersComeFromTheSaveDatabasesFirstEightOnly) {
  for (const char* n : {"U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "U9"})
    WriteSave(std::string(n) + "Vantaro-Save");
  WriteSave("Vantaro-Save");             // nothing before the suffix
  WriteSave("ElevenCharsVantaro-Save");  // a name that does not fit
  WriteSave("OtherVantaro-Save", {}, QV_FOURCC('Q', 'R', 'E', 'S'));
  WriteSave("AlienVantaro-Save", {}, QV_FOURCC('U', 'S', 'E', 'R'), QV_FOURCC('a', 'B', 'c', 'D'));
  Script s;
  s.afterStart = [](CAppApplication& app) {
    // The order the databases are listed in.
    std::vector<std::u16string> listed;
    CQVFRsrcDatabase finder;
    WCHAR found[32] = {};
    for (uint8_t restart = 1; finder.findDatabase(QV_FOURCC('x', 'M', 'q', 'J'),
                                                  QV_FOURCC('U', 'S', 'E', 'R'), restart, found) >= 0;
         restart = 0) {
      const std::u16string f(found);
      const std::u16string name = f.substr(0, f.find(u"Vantaro-Save"));
      if (!name.empty() && name.size() <= 10) listed.push_back(name);
    }
    ASSERT_EQ(listed.size(), 9u);
    listed.resize(8);
    EXPECT_EQ(Users(app), listed);
    EXPECT_EQ(app.preferences()->currentUser(), -1);
    EXPECT_EQ(Stack(app), (Ids{1190, 1000}));
    // No room for the default user: error 3 waits for the first frame.
    EXPECT_EQ(app.pendingError(), 3u);
  };
  s.afterUpdate[0] = [](CAppApplication& app, QVStatus r) {
    EXPECT_EQ(r, QVSTATUS_OK);
    EXPECT_EQ(Stack(app), (Ids{1190, 1000, 1191, 1194}));
    EXPECT_EQ(app.pendingError(), 0u);
    ASSERT_NE(Top(app), nullptr);
    EXPECT_EQ(std::u16string(Top(app)->getGadgetText(20)), Text(app, 2236));
  };
  EXPECT_EQ(Run(s, 2), 0);
  EXPECT_EQ(s.startStatus, QVSTATUS_OK);
}

TEST_F(GameUsers, ADamagedSaveDatabaseRestoresNothingAndTheUserGoesOnFresh) {
  WritePreferences({u"Ann"}, 0);
  const std::vector<uint8_t> damaged = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x04, 0x04, 0xa6, 'f',  'r', 'm',
                                        'u',  's',  'e',  'r',  0,    0,    0,    0x04, 0x09, 0x01};
  WriteSave("AnnVantaro-Save", damaged);
  std::string before;
  ASSERT_TRUE(vztest::ReadFile(SavePath("AnnVantaro-Save"), &before));
  Script s;
  s.afterStart = [](CAppApplication& app) {
    EXPECT_EQ(Stack(app), (Ids{1190, 1000}));
    auto* user = dynamic_cast<CAppUserForm*>(app.formHandler()->findForm(APP_FORM_USER));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->savedGameLength(), 0);
    EXPECT_EQ(user->firstPlayFlag(), 1);
    // Nothing was restored, so the default user is made and becomes the one to switch to.
    EXPECT_EQ(Users(app), (std::vector<std::u16string>{u"Ann", u"Vantaro"}));
    EXPECT_EQ(app.pendingAction(), APP_ACTION_IMPORT);
    EXPECT_EQ(app.pendingIndex(), 1);
  };
  EXPECT_EQ(Run(s, 3), 0);
  EXPECT_EQ(s.startStatus, QVSTATUS_OK);
  std::string after;
  ASSERT_TRUE(vztest::ReadFile(SavePath("AnnVantaro-Save"), &after));
  EXPECT_EQ(after, before) << "the damaged save is not written over";
}

TEST_F(GameUsers, CreateSwitchAndImportLeaveTheirStacks) {
  Script s;
  FirstStart(s);
  // A new user: a fresh profile saved in its own database, then switched to.
  s.beforeUpdate[4] = [](CAppApplication& app) {
    int16_t index = -1;
    ASSERT_EQ(app.preferences()->addUser(u"Bea", &index), 1);
    app.requestImportUser(u"Bea", index, APP_FORM_TITLE, 0, 1);
  };
  s.afterUpdate[4] = [this](CAppApplication& app, QVStatus r) {
    EXPECT_EQ(r, QVSTATUS_OK);
    EXPECT_EQ(Stack(app), Ids{1190});
    EXPECT_EQ(app.pendingAction(), APP_ACTION_SWITCH);
    EXPECT_EQ(app.pendingIndex(), 1);
    EXPECT_TRUE(Exists("BeaVantaro-Save"));
    auto* user = dynamic_cast<CAppUserForm*>(app.formHandler()->findForm(APP_FORM_USER));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(std::u16string(user->userName()), u"Bea");
    EXPECT_EQ(user->gender(), 1);
  };
  s.afterUpdate[5] = [](CAppApplication& app, QVStatus r) {
    EXPECT_EQ(r, QVSTATUS_OK);
    EXPECT_EQ(Stack(app), (Ids{1190, 1000}));
    EXPECT_EQ(app.preferences()->currentUser(), 1);
    // Bea plays: from her title into a game.
    ASSERT_TRUE(vzgame::QueueIntoAGame());
  };
  // The steps after Bea's game has started.
  constexpr int k = vzgame::kFramesIntoAGame;
  // Importing an existing database (named in another case) over Bea's running game: the
  // restored user is current and its stack, with the title, is all that is open.
  s.beforeUpdate[k + 8] = [](CAppApplication& app) {
    ASSERT_EQ(Stack(app).back(), APP_FORM_GAME);
    app.requestImportUser(u"VANTARO", 0, APP_FORM_TITLE, 1, 0);
  };
  s.afterUpdate[k + 8] = [](CAppApplication& app, QVStatus r) {
    EXPECT_EQ(r, QVSTATUS_OK);
    EXPECT_EQ(Stack(app), (Ids{1190, 1000}));
    EXPECT_EQ(app.preferences()->currentUser(), 0);
    EXPECT_EQ(app.pendingAction(), APP_ACTION_NONE);
  };
  // A switch to a user whose database is gone: everything closed, a switch back asked for.
  s.beforeUpdate[k + 11] = [this](CAppApplication& app) {
    ASSERT_EQ(std::remove(SavePath("BeaVantaro-Save").c_str()), 0);
    app.requestSwitchUser(1, APP_FORM_SELECT_USER);
  };
  s.afterUpdate[k + 11] = [](CAppApplication& app, QVStatus r) {
    EXPECT_LT(r, 0);
    EXPECT_EQ(Stack(app), Ids{});
    EXPECT_EQ(app.pendingAction(), APP_ACTION_SWITCH);
    EXPECT_EQ(app.pendingIndex(), 0);
    EXPECT_EQ(app.pendingReturnForm(), APP_FORM_SELECT_USER);
  };
  s.afterUpdate[k + 12] = [](CAppApplication& app, QVStatus r) {
    EXPECT_EQ(r, QVSTATUS_OK);
    EXPECT_EQ(Stack(app), (Ids{1190, 1000, 1191})) << "a return to the select-user form opens it";
    EXPECT_EQ(app.preferences()->currentUser(), 0);
  };
  // The same with no valid current user: error 4 on the next frame.
  s.beforeUpdate[k + 14] = [](CAppApplication& app) {
    app.preferences()->setCurrentUser(-1);
    app.requestSwitchUser(1, APP_FORM_SELECT_USER);
  };
  s.afterUpdate[k + 14] = [](CAppApplication& app, QVStatus r) {
    EXPECT_LT(r, 0);
    EXPECT_EQ(app.pendingError(), 4u);
  };
  s.afterUpdate[k + 15] = [](CAppApplication& app, QVStatus) {
    EXPECT_EQ(Stack(app), (Ids{1190, 1000, 1191, 1194}));
    EXPECT_EQ(std::u16string(Top(app)->getGadgetText(20)), Text(app, 2239));
  };
  // A failing switch to the current user itself: the fatal alert alone.
  s.beforeUpdate[k + 17] = [this](CAppApplication& app) {
    app.preferences()->setCurrentUser(0);
    ASSERT_EQ(std::remove(SavePath("VantaroVantaro-Save").c_str()), 0);
    app.requestSwitchUser(0, APP_FORM_SELECT_USER);
  };
  s.afterUpdate[k + 17] = [](CAppApplication& app, QVStatus r) {
    EXPECT_LT(r, 0);
    EXPECT_EQ(Stack(app), Ids{1196});
    EXPECT_FALSE(app.quitRequested());
  };
  EXPECT_EQ(Run(s, k + 19), 0);
  EXPECT_EQ(s.startStatus, QVSTATUS_OK);
  EXPECT_GE(s.updates, k + 18);
}

TEST_F(GameUsers, ARenameKeepsTheIndexAndMovesTheSave) {
  Script s;
  FirstStart(s);
  s.beforeUpdate[4] = [](CAppApplication& app) { app.requestRenameUser(u"Vera", 0); };
  s.afterUpdate[4] = [this](CAppApplication& app, QVStatus r) {
    EXPECT_EQ(r, QVSTATUS_OK);
    EXPECT_EQ(Users(app), std::vector<std::u16string>{u"Vera"});
    EXPECT_EQ(app.preferences()->currentUser(), 0);
    EXPECT_EQ(app.pendingAction(), APP_ACTION_SWITCH);
    EXPECT_EQ(app.pendingIndex(), 0);
    EXPECT_FALSE(Exists("VantaroVantaro-Save")) << "the old save is deleted once read";
    EXPECT_TRUE(Exists("VeraVantaro-Save"));
  };
  s.afterUpdate[5] = [](CAppApplication& app, QVStatus) { EXPECT_EQ(Stack(app), (Ids{1190, 1000, 1191})); };
  // A rename of a user that does not exist: a switch back to the current user, nothing else.
  s.beforeUpdate[7] = [](CAppApplication& app) { app.requestRenameUser(u"Nobody", 5); };
  s.afterUpdate[7] = [](CAppApplication& app, QVStatus r) {
    EXPECT_EQ(r, QVSTATUS_FAILED);
    EXPECT_EQ(app.pendingAction(), APP_ACTION_SWITCH);
    EXPECT_EQ(app.pendingIndex(), 0);
    EXPECT_EQ(Users(app), std::vector<std::u16string>{u"Vera"});
  };
  EXPECT_EQ(Run(s, 9), 0);
}

TEST_F(GameUsers, EachUserErrorOpensItsMessageOverAFreshStack) {
  const uint16_t messages[9] = {0, 2238, 2237, 2236, 2239, 2240, 800, 802, 801};
  Script s;
  FirstStart(s);
  for (uint32_t code = 1; code <= 8; ++code) {
    const int frame = 2 + 2 * int(code);
    s.beforeUpdate[frame] = [code](CAppApplication& app) {
      app.preferences()->setCurrentUser(0);
      app.requestSwitchUser(0, APP_FORM_TITLE);  // an error comes first and drops the action
      app.postUserError(code);
    };
    s.afterUpdate[frame] = [code, &messages](CAppApplication& app, QVStatus r) {
      EXPECT_EQ(r, QVSTATUS_OK) << code;
      EXPECT_EQ(Stack(app), (Ids{1190, 1000, 1191, 1194})) << code;
      EXPECT_EQ(app.preferences()->currentUser(), -1) << code;
      EXPECT_EQ(app.pendingError(), 0u) << code;
      EXPECT_EQ(app.pendingAction(), APP_ACTION_NONE) << code;
      CQVFForm* alert = Top(app);
      ASSERT_NE(alert, nullptr);
      EXPECT_EQ(std::u16string(alert->getGadgetText(20)), Text(app, messages[code])) << code;
      EXPECT_EQ(std::u16string(alert->getTitle()), u"ERROR") << "the title in upper case";
      EXPECT_FALSE(Text(app, messages[code]).empty()) << code;
    };
  }
  EXPECT_EQ(Run(s, 20), 0);
  EXPECT_GE(s.updates, 19);
}

TEST_F(GameUsers, TheExitCommandAsksAndYesQuits) {
  Script s;
  FirstStart(s);
  s.beforeUpdate[4] = [](CAppApplication& app) {
    CQVFControlEvent exit;
    exit.id = 1000;
    exit.code = 1;
    EXPECT_EQ(app.controlFallback(&exit), QVSTATUS_HANDLED);
    EXPECT_EQ(Top(app)->formId(), APP_FORM_EXIT_ALERT);
    CQVFControlEvent other;
    other.id = 1001;
    other.code = 1;
    EXPECT_EQ(app.controlFallback(&other), QVSTATUS_NOTHANDLED);
    CQVFMenuEvent no;
    no.code = QVFMENU_CHOSEN;
    no.itemId = 1006;
    EXPECT_EQ(Top(app)->onMenu(no), QVSTATUS_HANDLED);
    EXPECT_TRUE(Top(app)->isClosing());
    EXPECT_FALSE(app.quitRequested());
    // The pause alert's exit button asks the same question; its yes ends the program.
    ASSERT_EQ(AppOpenAlert(&app, APP_FORM_PAUSE_ALERT, 0), QVSTATUS_OK);
    CQVFControlEvent button;
    button.id = 1297;
    button.code = 1;
    EXPECT_EQ(Top(app)->onControl(button), QVSTATUS_HANDLED);
    EXPECT_EQ(Top(app)->formId(), APP_FORM_EXIT_ALERT);
    CQVFMenuEvent yes;
    yes.code = QVFMENU_CHOSEN;
    yes.itemId = 1005;
    EXPECT_EQ(Top(app)->onMenu(yes), QVSTATUS_HANDLED);
    EXPECT_TRUE(app.quitRequested());
  };
  EXPECT_EQ(Run(s, 50), 0);
  EXPECT_EQ(s.updates, 5) << "the quit ends the program at the next frame";
}

TEST_F(GameUsers, EachStartUpStepsFailureEndsTheStartWithItsStatus) {
  const struct {
    const char* what;
    const char* database;
    uint32_t type;
    uint16_t id;
    bool highscores;  // made before the failing step
  } cases[] = {
      {"first blob set", "Vantaro Zelvo-Art.pdb", QV_FOURCC('a', 'B', 'S', 'T'), 0, false},
      {"an empty set of the next issue", "Vantaro Zelvo-Art.pdb", QV_FOURCC('a', 'B', 'S', 'T'), 131, false},
      {"the background plane", "Vantaro Zelvo-Art.pdb", QV_FOURCC('a', 'P', 'L', 'N'), 0, false},
      {"the last blob set", "Vantaro Zelvo-Art.pdb", QV_FOURCC('a', 'B', 'S', 'T'), 8, false},
      {"the user form's record", "Vantaro Zelvo-Resources.pdb", QV_FOURCC('a', 'F', 'R', 'M'), 1190, true},
      {"the title's record", "Vantaro Zelvo-Resources.pdb", QV_FOURCC('a', 'F', 'R', 'M'), 1000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    QVPdbImage img;
    std::string err;
    const std::string path = dirs.installDir() + "/" + c.database;
    ASSERT_TRUE(VZReadDatabase(path, &img, &err)) << err;
    size_t before = img.entries.size();
    std::erase_if(img.entries, [&](const QVPdbImageEntry& e) { return e.type == c.type && e.id == c.id; });
    ASSERT_EQ(img.entries.size() + 1, before);
    ASSERT_TRUE(VZWriteDatabase(path, img, &err)) << err;
    Script s;
    bool highscores = false, preferences = false;
    s.afterStart = [&](CAppApplication& app) {
      highscores = app.highscores() != nullptr;
      preferences = app.preferences() != nullptr;
    };
    EXPECT_EQ(Run(s, 3), 0);
    EXPECT_LT(s.startStatus, 0);
    EXPECT_EQ(s.updates, 0) << "no frame runs";
    EXPECT_EQ(highscores, c.highscores);
    EXPECT_EQ(preferences, c.highscores);
    EXPECT_FALSE(QVHeadlessMessageBoxes().empty()) << "the core's alert for the status";
    EXPECT_FALSE(Exists("VantaroVantaro-Save"));
    TearDown();
  }
}

TEST_F(GameUsers, FramesSlowDownAfter25IdleFramesAndSpeedUpAtOnce) {
  CAppApplication app;
  for (int i = 1; i <= 24; ++i) {
    app.preFrame();
    ASSERT_EQ(QVGetFrameInterval(), 2) << i;
    ASSERT_EQ(QVGetFrameTimingHint(), 2) << i;
  }
  app.preFrame();
  EXPECT_EQ(QVGetFrameInterval(), 10);
  EXPECT_EQ(QVGetFrameTimingHint(), 10);
  for (int i = 0; i < 100; ++i) app.preFrame();
  EXPECT_EQ(app.idleFrames(), 25u) << "the counter stays at 25";
  EXPECT_EQ(QVGetFrameInterval(), 10);
  app.resetIdleFrames();  // something animated
  app.preFrame();
  EXPECT_EQ(QVGetFrameInterval(), 2);
  EXPECT_EQ(QVGetFrameTimingHint(), 2);
}

// ---- the user-management forms ---------------------------------------------------------------

namespace {

// A button pressed on the top form.
QVStatus Press(CAppApplication& app, uint16_t id) {
  CQVFControlEvent e;
  e.code = QVFCONTROL_BUTTON;
  e.id = id;
  CQVFForm* top = Top(app);
  return top ? top->postControl(e) : QVStatus(-99);
}

QVStatus OpenSelect(CAppApplication& app) {
  return app.formHandler()->openForm(APP_FORM_SELECT_USER, new CAppSelectUserForm(), 0);
}

}  // namespace

TEST(UserNames, EachNameGetsItsError) {
  CAppPreferences prefs;
  ASSERT_EQ(prefs.addUser(u"Bob", nullptr), 1);
  const struct {
    const char16_t* name;
    uint32_t error;
  } cases[] = {
      {u"TenCharsOk", 0}, {u"O'Neil", 0},    {u"J.R.", 0},        {u"caf\u00e9", 0}, {u"Ann Lee", 0},
      {u"Bobby", 0},      {u"", 6},          {u"ElevenChars", 6}, {u"bob", 7},       {u"BOB", 7},
      {u"a/b", 6},        {u"a\\b", 6},      {u".hidden", 6},     {u" Ann", 6},      {u"   ", 6},
      {u"tab\there", 6},  {u"new\nline", 6}, {u"del\u007f", 6},   {u"\u0100bc", 6},  {u"x\u20ac", 6},
  };
  for (const auto& c : cases) {
    const std::u16string n(c.name);
    EXPECT_EQ(AppCheckUserName(&prefs, c.name), c.error) << std::string(n.begin(), n.end());
  }
}

TEST_F(GameUsers, TheSelectFormListsTheUsersAndRefusesANinthOne) {
  Script s;
  FirstStart(s);
  s.beforeUpdate[3] = [this](CAppApplication& app) {
    // Opening the select-user form saves the current user first.
    ASSERT_EQ(std::remove(SavePath("VantaroVantaro-Save").c_str()), 0);
    ASSERT_EQ(OpenSelect(app), 0);
    EXPECT_TRUE(Exists("VantaroVantaro-Save"));
    auto* select = dynamic_cast<CAppSelectUserForm*>(Top(app));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->selectedIndex(), 0);
    // Seven more users: the new-user button still opens the create form for the eighth.
    for (const char16_t* n : {u"B", u"C", u"D", u"E", u"F", u"G"})
      ASSERT_EQ(app.preferences()->addUser(n, nullptr), 1);
    app.preferences()->setCurrentUser(0);
    EXPECT_EQ(Press(app, 1207), QVSTATUS_HANDLED);
    EXPECT_EQ(Top(app)->formId(), APP_FORM_CREATE_USER);
    Top(app)->close();
    app.formHandler()->tick();
    ASSERT_EQ(app.preferences()->addUser(u"H", nullptr), 1);
    app.preferences()->setCurrentUser(0);
    ASSERT_EQ(app.preferences()->userCount(), 8);
    EXPECT_EQ(Press(app, 1207), QVSTATUS_HANDLED);
    EXPECT_EQ(app.pendingError(), 8u);
    EXPECT_EQ(Top(app)->formId(), APP_FORM_SELECT_USER) << "no create form opens";
  };
  s.afterUpdate[3] = [](CAppApplication& app, QVStatus) {
    EXPECT_EQ(Stack(app), (Ids{1190, 1000, 1191, 1194}));
    EXPECT_EQ(std::u16string(Top(app)->getGadgetText(20)), Text(app, 801));
  };
  EXPECT_EQ(Run(s, 5), 0);
}

TEST_F(GameUsers, TheCreateFormChecksTheNameAndAsksForTheImport) {
  Script s;
  FirstStart(s);
  s.beforeUpdate[3] = [](CAppApplication& app) {
    ASSERT_EQ(OpenSelect(app), 0);
    ASSERT_EQ(Press(app, 1207), QVSTATUS_HANDLED);
    auto* create = dynamic_cast<CAppCreateUserForm*>(Top(app));
    ASSERT_NE(create, nullptr);
    // A name already used, in another case: error 7 and no user added.
    create->setGadgetText(1210, u"VANTARO");
    EXPECT_EQ(create->createUser(), QVSTATUS_FAILED);
    EXPECT_EQ(app.pendingError(), 7u);
    app.postUserError(0);
    create->setGadgetText(1210, u"a/b");
    EXPECT_EQ(create->createUser(), QVSTATUS_FAILED);
    EXPECT_EQ(app.pendingError(), 6u);
    app.postUserError(0);
    EXPECT_EQ(Users(app).size(), 1u);
    create->setGadgetText(1210, u"O'Neil");
    EXPECT_EQ(Press(app, 1206), QVSTATUS_HANDLED);
    EXPECT_EQ(app.pendingError(), 0u);
    EXPECT_EQ(app.pendingAction(), APP_ACTION_IMPORT);
    EXPECT_EQ(app.pendingIndex(), 1);
    EXPECT_EQ(app.pendingReturnForm(), APP_FORM_SELECT_USER);
    EXPECT_EQ(Users(app), (std::vector<std::u16string>{u"Vantaro", u"O'Neil"}));
  };
  s.afterUpdate[3] = [this](CAppApplication& app, QVStatus) {
    EXPECT_TRUE(Exists("O'NeilVantaro-Save"));
    EXPECT_EQ(app.pendingAction(), APP_ACTION_SWITCH);
  };
  s.afterUpdate[4] = [](CAppApplication& app, QVStatus) {
    EXPECT_EQ(Stack(app), (Ids{1190, 1000, 1191}));
    EXPECT_EQ(app.preferences()->currentUser(), 1);
  };
  EXPECT_EQ(Run(s, 7), 0);
}

TEST_F(GameUsers, DeletingTheCurrentUserSwitchesToTheFirstAndTheLastLeavesOnlyCreate) {
  Script s;
  FirstStart(s);
  // A second user, then the current one (Vantaro, index 0) deleted from the select form.
  s.beforeUpdate[3] = [](CAppApplication& app) {
    int16_t index = -1;
    ASSERT_EQ(app.preferences()->addUser(u"Bea", &index), 1);
    app.requestImportUser(u"Bea", index, APP_FORM_TITLE, 0, 0);
  };
  s.beforeUpdate[6] = [this](CAppApplication& app) {
    app.preferences()->setCurrentUser(0);
    ASSERT_EQ(OpenSelect(app), 0);
    ASSERT_EQ(Press(app, 1201), QVSTATUS_HANDLED);
    ASSERT_EQ(Top(app)->formId(), APP_FORM_DELETE_USER);
    EXPECT_EQ(Press(app, 1205), QVSTATUS_HANDLED);
    EXPECT_FALSE(Exists("VantaroVantaro-Save"));
    EXPECT_EQ(Users(app), std::vector<std::u16string>{u"Bea"});
    EXPECT_EQ(app.pendingAction(), APP_ACTION_SWITCH);
    EXPECT_EQ(app.pendingIndex(), 0);
    EXPECT_EQ(app.pendingReturnForm(), APP_FORM_SELECT_USER);
  };
  s.afterUpdate[6] = [](CAppApplication& app, QVStatus r) {
    EXPECT_EQ(r, QVSTATUS_OK);
    EXPECT_EQ(Stack(app), (Ids{1190, 1000, 1191}));
    EXPECT_EQ(app.preferences()->currentUser(), 0);
  };
  // Bea, the last user, deleted: no current user, the create form without its cancel button.
  s.beforeUpdate[8] = [this](CAppApplication& app) {
    ASSERT_EQ(Top(app)->formId(), APP_FORM_SELECT_USER);
    ASSERT_EQ(Press(app, 1201), QVSTATUS_HANDLED);
    EXPECT_EQ(Press(app, 1205), QVSTATUS_HANDLED);
    app.formHandler()->tick();
    EXPECT_FALSE(Exists("BeaVantaro-Save"));
    EXPECT_TRUE(Users(app).empty());
    EXPECT_EQ(app.preferences()->currentUser(), -1);
    ASSERT_EQ(Top(app)->formId(), APP_FORM_CREATE_USER);
    EXPECT_EQ(Top(app)->getGadget(2), nullptr);
    EXPECT_NE(Top(app)->getGadget(1206), nullptr);
  };
  EXPECT_EQ(Run(s, 10), 0);
}

TEST_F(GameUsers, APlaceTakesAnotherUsersAvatarOnlyWhenTheListHoldsThatUser) {
  Script s;
  FirstStart(s);
  // Bea: a second user whose save database holds her avatar.
  s.beforeUpdate[3] = [](CAppApplication& app) {
    int16_t index = -1;
    ASSERT_EQ(app.preferences()->addUser(u"Bea", &index), 1);
    app.requestImportUser(u"Bea", index, APP_FORM_TITLE, 0, 1);
  };
  // Back as Vantaro: place 1 names Bea, place 2 a user the list does not hold.
  s.beforeUpdate[5] = [](CAppApplication& app) { app.requestSwitchUser(0, APP_FORM_TITLE); };
  s.beforeUpdate[7] = [](CAppApplication& app) {
    auto* user = dynamic_cast<CAppUserForm*>(app.formHandler()->findForm(APP_FORM_USER));
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(app.preferences()->currentUser(), 0);
    user->place(1).kind = 1;
    user->setUserName(u"Vantaro");
    std::u16string bea = u"Bea", gone = u"Gone";
    for (size_t k = 0; k < bea.size(); ++k) user->place(1).userName[k] = bea[k];
    // A kind-1 place holds that user's avatar, and a save writes it back to her database.
    ASSERT_EQ(user->place(1).avatar.loadForUser(u"Bea"), 0);
    user->place(2).kind = 1;
    for (size_t k = 0; k < gone.size(); ++k) user->place(2).userName[k] = gone[k];
    EXPECT_EQ(app.saveCurrentUser(), 0);
    app.requestSwitchUser(0, APP_FORM_TITLE);
  };
  s.afterUpdate[7] = [](CAppApplication& app, QVStatus r) {
    EXPECT_EQ(r, QVSTATUS_OK);
    auto* user = dynamic_cast<CAppUserForm*>(app.formHandler()->findForm(APP_FORM_USER));
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->place(1).kind, 1u);
    EXPECT_EQ(std::u16string(user->place(1).avatar.name), u"Bea") << "Bea's own avatar";
    EXPECT_EQ(user->place(1).avatar.gender, 1);
    EXPECT_EQ(user->place(2).kind, 4u);
    EXPECT_EQ(std::u16string(user->place(2).avatar.name), Text(app, APP_STRING_LOST_NAME));
  };
  EXPECT_EQ(Run(s, 9), 0);
}
