// The program's start-up on the headless backend with the game's start-up record and string
// table: the window's title and class, the preferences database it names, the alerts, a
// second copy started while one runs, and the game program going from its title into a game
// that the next run restores.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "content/tool/vz_pdb_read.h"
#include "core/qv_alert.h"
#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "core/qv_window.h"
#include "game/app_startup_config.h"
#include "game/app_strings.h"
#include "platform/qv_headless.h"
#include "platform/qv_platform.h"
#include "tests/game/program_script.h"
#include "tests/game/puzzle_db_fixture.h"
#include "tests/support/vz_test_dirs.h"

namespace {
int s_frames = 0;
std::u16string s_title;

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    AppRegisterExecutableResources();
    s_frames = 0;
    QVAppCallbacks t{};
    t.AppGetInfo = AppFillStartupConfig;
    t.AppStart = []() -> QVStatus {
      QVStartTimer(5);
      WCHAR title[64] = {};
      GetWindowTextW(QVGetMainWindow(), title, 64);
      s_title = title;
      return 0;
    };
    t.AppOnTick = []() -> QVStatus {
      ++s_frames;
      return 0;
    };
    QVSetAppCallbacks(&t);
  }
  void TearDown() override {
    QVCoreReset();
    QVHeadlessReset();
  }
  vztest::ScopedTestDirs dirs{"program"};
};
}  // namespace

TEST_F(Program, GameStartupRecordNamesTheWindowAndThePreferencesDatabase) {
  setenv("VZ_FRAMES", "3", 1);
  const int rc = WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
  unsetenv("VZ_FRAMES");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(s_frames, 3);
  EXPECT_EQ(s_title, u"Vantaro Zelvo");
  EXPECT_EQ(QVGetCreatorCode(), QV_FOURCC('x', 'M', 'q', 'J'));
  std::string prefs;
  EXPECT_TRUE(vztest::ReadFile(dirs.saveDir() + "/Vantaro Zelvo-Settings.pdb", &prefs));
  EXPECT_TRUE(QVHeadlessMessageBoxes().empty());
}

TEST_F(Program, EveryAlertOfTheStringTableShowsAMessageBox) {
  struct Case {
    uint16_t id;
    const char16_t* caption;
    UINT buttons;
  };
  const Case cases[] = {{4003, u"More memory required", MB_OK}, {4005, u"More memory required", MB_OK},
                        {4006, u"Application Error", MB_OK},    {4007, u"More memory required", MB_OK},
                        {4008, u"More memory required", MB_OK}, {4009, u"Graphics database failed", MB_OK},
                        {4021, u"Button assigned", MB_YESNO},   {4022, u"Pocket PC Version", MB_OK},
                        {51, u"Screen not supported", MB_OK}};
  for (const Case& c : cases) {
    const size_t before = QVHeadlessMessageBoxes().size();
    EXPECT_EQ(QVAlert(c.id), 0u) << c.id;
    ASSERT_EQ(QVHeadlessMessageBoxes().size(), before + 1) << c.id;
    EXPECT_EQ(QVHeadlessMessageBoxes().back().caption, c.caption) << c.id;
    EXPECT_EQ(QVHeadlessMessageBoxes().back().type & 0xF, c.buttons) << c.id;
  }
  EXPECT_EQ(QVAlert(4010), 0xFFFFu) << "there is no text 4010";
}

TEST_F(Program, SecondCopyEndsSilentlyAndLeavesThePreferencesFileAlone) {
  // This process plays the running copy: it holds the instance lock of the window class.
  ASSERT_EQ(QVPlatformAcquireInstanceLock(u"Vantaro Zelvo"), 1);
  const std::string prefs = dirs.saveDir() + "/Vantaro Zelvo-Settings.pdb";
  const std::string original = "not even a database, but the first copy's file";
  ASSERT_TRUE(vztest::WriteFile(prefs, original));
  const std::string log = dirs.root() + "/second.log";
  const std::string cmd = "VZ_BACKEND=headless VZ_FRAMES=5 VZ_SAVE_DIR='" + dirs.saveDir() +
                          "' '" VZ_BINARY_DIR "/bin/vantaro-zelvo' >'" + log + "' 2>&1";
  const int rc = std::system(cmd.c_str());
  QVPlatformReleaseInstanceLock();
  EXPECT_EQ(rc, 0);
  std::string output, after;
  vztest::ReadFile(log, &output);
  EXPECT_EQ(output.find("[message box]"), std::string::npos) << output;
  ASSERT_TRUE(vztest::ReadFile(prefs, &after));
  EXPECT_EQ(after, original);
}

TEST_F(Program, ASaveFolderThatCannotHoldTheInstanceLockEndsTheStartWithItsAlert) {
  // A regular file where the save folder should be: no lock, no preferences, no saves.
  const std::string notAFolder = dirs.root() + "/save-file";
  ASSERT_TRUE(vztest::WriteFile(notAFolder, "x"));
  const std::string log = dirs.root() + "/nolock.log";
  const std::string cmd = "VZ_BACKEND=headless VZ_FRAMES=5 VZ_SAVE_DIR='" + notAFolder +
                          "' '" VZ_BINARY_DIR "/bin/vantaro-zelvo' >'" + log + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::string output;
  vztest::ReadFile(log, &output);
  EXPECT_NE(output.find("cannot open the instance lock"), std::string::npos) << output;
  EXPECT_NE(output.find("[message box] Application Error"), std::string::npos) << output;
}

TEST_F(Program, GoesFromTheTitleIntoAGameAndSavesItForTheNextRun) {
  // The built content in the install folder, the program run headless twice.
  ASSERT_TRUE(vzpuzzles::InstallBuiltContent(dirs.installDir()));
  // The starter puzzles the first game plays.
  ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
  // The type names of the saved forms in the default user's save database, bottom first.
  const auto savedForms = [this]() {
    QVPdbImage img;
    std::string err;
    std::vector<std::string> names;
    if (!VZReadDatabase(dirs.saveDir() + "/VantaroVantaro-Save.pdb", &img, &err)) return names;
    for (uint16_t id = 0; id < 8; ++id)
      for (const QVPdbImageEntry& e : img.entries)
        if (e.type == QV_FOURCC('A', 'f', 'r', 'm') && e.id == id && e.data.size() >= 18)
          names.push_back(std::string(reinterpret_cast<const char*>(e.data.data() + 8), 9).c_str());
    return names;
  };
  // The first run goes from the title's menu into a game; the second has no input.
  const std::string input = dirs.root() + "/into-a-game.txt";
  ASSERT_TRUE(vztest::WriteFile(input, vzgame::IntoAGame()));
  for (int run = 0; run < 2; ++run) {
    const std::string log = dirs.root() + "/run" + std::to_string(run) + ".log";
    const std::string script = run == 0 ? " VZ_INPUT='" + input + "'" : std::string();
    const std::string cmd = "VZ_BACKEND=headless VZ_FRAMES=" + std::to_string(12 + vzgame::kFramesIntoAGame) +
                            script + " VZ_SAVE_DIR='" + dirs.saveDir() + "' VZ_INSTALL_DIR='" +
                            dirs.installDir() + "' '" VZ_BINARY_DIR "/bin/vantaro-zelvo' >'" + log + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << run;
    std::string output;
    vztest::ReadFile(log, &output);
    EXPECT_EQ(output.find("[message box]"), std::string::npos) << output;
    // The first run made the default user and went from the title into a game; the second
    // restored that game and saved it again.
    EXPECT_EQ(savedForms(), (std::vector<std::string>{"frmuser", "frmgame"})) << run;
  }
  // The game came from the starter pack, copied into the save folder: one game taken (the
  // second run resumed it), and the shipped file left as it was.
  QVPdbImage puzzles;
  std::string err;
  ASSERT_TRUE(VZReadDatabase(dirs.saveDir() + "/xMqJ-Puzzles.pdb", &puzzles, &err)) << err;
  const QVPdbImageEntry* next = nullptr;
  for (const QVPdbImageEntry& e : puzzles.entries)
    if (e.type == QV_FOURCC('a', 'N', 'X', 'T') && e.id == 0) next = &e;
  ASSERT_NE(next, nullptr);
  ASSERT_EQ(next->data.size(), 4u);
  EXPECT_GT(QVUncheckedU16BE(next->data.data()), 1);
  EXPECT_EQ(QVUncheckedU16BE(next->data.data() + 2), 1);
  std::string shipped, installed;
  ASSERT_TRUE(vztest::ReadFile(vzpuzzles::StarterPath(), &shipped));
  ASSERT_TRUE(vztest::ReadFile(dirs.installDir() + "/puzzles/xMqJ-Puzzles.pdb", &installed));
  EXPECT_EQ(installed, shipped);
}
