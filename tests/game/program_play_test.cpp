// The game program played from an input script on the headless backend: taps and typed letters
// play a move, Escape ends the run and saves the game, and the next run with the same save
// folder shows the same game again. Each run is a separate process; the virtual clock makes
// every run the same, so the screenshots of two runs compare pixel for pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/qv_types.h"
#include "content/tool/vz_pdb_read.h"
#include "platform/qv_png.h"
#include "tests/game/program_script.h"
#include "tests/game/puzzle_db_fixture.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// Design pixels of the 240x320 mode (the headless window shows it 1:1).
constexpr int kWidth = 240, kHeight = 320;
// The board's rows, above the marquee.
constexpr int kBoardTop = 36, kBoardBottom = 120;
// The letter keyboard's rows, below the solve countdown.
constexpr int kKeyboardTop = 180, kKeyboardBottom = 268;

// From the title into a game; then a tap on the board ends the round banner, the solve button
// (the middle one of the three under the panels) buzzes in, the keyboard comes up and the
// typed letter goes to the board.
const std::string kBuzzIn = vzgame::IntoAGame() + "at +2000 tap 120 100\nat +2000 tap 180 290\n";

struct Shot {
  std::vector<uint16_t> pixels;
  int w = 0, h = 0;
  // Whether rows [top, bottom) are the same in both pictures.
  bool sameRows(const Shot& o, int top, int bottom) const {
    if (w != o.w || h != o.h || bottom > h) return false;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < w; ++x)
        if (pixels[size_t(y) * size_t(w) + size_t(x)] != o.pixels[size_t(y) * size_t(w) + size_t(x)])
          return false;
    return true;
  }
};

class ProgramPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vzpuzzles::InstallBuiltContent(dirs.installDir()));
    // The starter puzzles the first game plays.
    ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
  }

  // One run of the program with the save folder `save`, the script and a screenshot of the
  // last frame (Escape writes it before the shut-down draws). Answers the run's stderr.
  std::string run(const std::string& name, const std::string& save, const std::string& script, Shot* shot) {
    const std::string input = dirs.root() + "/" + name + ".txt", png = dirs.root() + "/" + name + ".png",
                      log = dirs.root() + "/" + name + ".log";
    EXPECT_TRUE(vztest::WriteFile(input, script));
    // A frame limit far beyond the script's end, so that a script that never ends the run fails.
    const std::string cmd = "VZ_BACKEND=headless VZ_FRAMES=5000 VZ_SAVE_DIR='" + save + "' VZ_INSTALL_DIR='" +
                            dirs.installDir() + "' VZ_INPUT='" + input + "' VZ_SCREENSHOT='" + png +
                            "' '" VZ_BINARY_DIR "/bin/vantaro-zelvo' >'" + log + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << name;
    std::string output;
    vztest::ReadFile(log, &output);
    EXPECT_EQ(output.find("[message box]"), std::string::npos) << name << ": " << output;
    EXPECT_EQ(output.find("input script line"), std::string::npos) << name << ": " << output;
    EXPECT_TRUE(QVPngRead565(png, &shot->pixels, &shot->w, &shot->h)) << name;
    EXPECT_EQ(shot->w, kWidth) << name;
    EXPECT_EQ(shot->h, kHeight) << name;
    return output;
  }

  // The game form's record in the default user's save database, empty without one.
  std::string savedGame(const std::string& save) {
    QVPdbImage img;
    std::string err;
    if (!VZReadDatabase(save + "/VantaroVantaro-Save.pdb", &img, &err)) return {};
    for (const QVPdbImageEntry& e : img.entries)
      if (e.type == QV_FOURCC('A', 'f', 'r', 'm') && e.data.size() >= 18 &&
          std::string(reinterpret_cast<const char*>(e.data.data() + 8), 9).c_str() == std::string("frmgame"))
        return std::string(e.data.begin(), e.data.end());
    return {};
  }

  std::string folder(const std::string& name) {
    const std::string path = dirs.root() + "/" + name;
    EXPECT_EQ(std::system(("mkdir -p '" + path + "'").c_str()), 0);
    return path;
  }

  vztest::ScopedTestDirs dirs{"program-play"};
};

}  // namespace

TEST_F(ProgramPlay, ALetterTypedWhileSolvingIsSavedByEscapeAndShownByTheNextRun) {
  const std::string played = folder("played"), idle = folder("idle");
  Shot typed, untyped, resumed, resumedAgain;
  // The same taps with and without the typed letter, each ended by Escape at the same moment.
  run("typed", played, kBuzzIn + "at +1000 char O\nat +500 key 27\n", &typed);
  run("untyped", idle, kBuzzIn + "at +1500 key 27\n", &untyped);
  // The letter went onto the board (the script played a move) and the keyboard is up in both.
  EXPECT_FALSE(typed.sameRows(untyped, kBoardTop, kBoardBottom)) << "the typed letter changed nothing";
  EXPECT_TRUE(typed.sameRows(untyped, kKeyboardTop, kKeyboardBottom));
  const std::string saved = savedGame(played);
  ASSERT_FALSE(saved.empty()) << "Escape saved no game";
  EXPECT_NE(saved, savedGame(idle));

  // The next run with the same folder comes back to the solve: the board with the letter and
  // the keyboard as they were left; no input but its own Escape.
  run("resumed", played, "at 300 key 27\n", &resumed);
  EXPECT_TRUE(resumed.sameRows(typed, kBoardTop, kBoardBottom)) << "the board was not restored";
  EXPECT_TRUE(resumed.sameRows(typed, kKeyboardTop, kKeyboardBottom)) << "the keyboard was not restored";
  EXPECT_FALSE(resumed.sameRows(untyped, kBoardTop, kBoardBottom));
  // Saved again at its end: a third run still finds the same game.
  ASSERT_FALSE(savedGame(played).empty());
  run("resumed-again", played, "at 300 key 27\n", &resumedAgain);
  EXPECT_TRUE(resumedAgain.sameRows(typed, kBoardTop, kBoardBottom));
}
