// The whole program, headless, with VZ_PUZZLE_SERVER naming our puzzle server (in this process):
// TODAY'S GAME on a day without a game of the day offers it (1280); the yes downloads it
// (1338), the arrival alert (1281) shows the server's message and its PLAY starts the game on
// the first of the four downloaded puzzles. The next run, the same day, finds the stored game
// of the day still valid and offers no download. A server whose every game of the day is bad
// ends at the failed-download alert with nothing stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/qv_types.h"
#include "content/tool/vz_pdb_read.h"
#include "platform/qv_png.h"
#include "server/vz_server.h"
#include "tests/game/program_download_env.h"
#include "tests/game/program_script.h"
#include "tests/support/vz_test_dirs.h"

namespace {

constexpr uint32_t kNXT = QV_FOURCC('a', 'N', 'X', 'T'), kGAM = QV_FOURCC('a', 'G', 'A', 'M'),
                   kALT = QV_FOURCC('a', 'A', 'L', 'T'), kEXP = QV_FOURCC('a', 'E', 'X', 'P'),
                   kPCT = QV_FOURCC('a', 'P', 'C', 'T'), kFRM = QV_FOURCC('A', 'f', 'r', 'm');
constexpr const char* kGotdFile = "xMqJ-GOTD.pdb";

// The soft keys: the alerts' yes (and PLAY) on the left, no on the right.
constexpr const char* kYes = "key 112";
constexpr const char* kNo = "key 113";
// The virtual time a download is given: the program runs it over real network time while the
// virtual clock runs on, many virtual seconds to a real one.
constexpr const char* kDownloadWait = "+20000";

// A first run that takes a new profile through its first play and back to the title without a
// game in progress: the first game finds no puzzle (no starter is installed), no to the
// download, no to playing the puzzles again, then Escape ends the run and saves the profile.
std::string PastTheFirstPlay() {
  return vzgame::IntoAGame() + "at +3000 " + kNo + "\nat +500 " + kNo + "\nat +500 key 27\n";
}

std::vector<uint8_t> U16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(uint8_t(v >> s));
}

class ProgramGotd : public vzgame::ProgramDownloadEnv {
 protected:
  ProgramGotd() : ProgramDownloadEnv("program-gotd") {}

  // Whether the last frames of two runs are the same picture.
  bool samePicture(const std::string& a, const std::string& b) {
    std::vector<uint16_t> pa, pb;
    int wa = 0, ha = 0, wb = 0, hb = 0;
    return QVPngRead565(dirs.root() + "/" + a + ".png", &pa, &wa, &ha) &&
           QVPngRead565(dirs.root() + "/" + b + ".png", &pb, &wb, &hb) && wa == wb && ha == hb && pa == pb;
  }
  // Whether some saved form's state holds these bytes.
  bool savedStateHolds(const std::vector<uint8_t>& bytes) {
    QVPdbImage img;
    std::string err;
    if (!VZReadDatabase(dirs.saveDir() + "/VantaroVantaro-Save.pdb", &img, &err)) return false;
    for (const QVPdbImageEntry& e : img.entries)
      if (e.type == kFRM &&
          std::search(e.data.begin(), e.data.end(), bytes.begin(), bytes.end()) != e.data.end())
        return true;
    return false;
  }
};

}  // namespace

TEST_F(ProgramGotd, TodaysGameDownloadsTheGameOfTheDayAndPlaysItsFirstPuzzle) {
  startServer(VZFault::None);
  run("first-play", PastTheFirstPlay());
  EXPECT_EQ(server->builder().idCount(), 0u) << "the first play asked for nothing";
  // The offer, left with Escape: nothing is asked for, nothing stored.
  run("offer", vzgame::IntoTodaysGame() + "at +500 key 27\n");
  EXPECT_EQ(server->builder().idCount(), 0u);
  EXPECT_TRUE(record(kGotdFile, kGAM, 0).empty());

  // Its yes, the download, PLAY on the arrival alert, and Escape well after the first round
  // began (it saves the game).
  run("gotd", vzgame::IntoTodaysGame() + "at +500 " + kYes + "\nat " + kDownloadWait + " " + kYes +
                  "\nat +9000 key 27\n");
  EXPECT_EQ(server->builder().idCount(), 1u) << "one request reached the server";
  const int64_t day = server->builder().now() / VZ_SECONDS_PER_DAY;
  // One game of four puzzles (references with the game-of-the-day bit), taken by a game.
  std::vector<uint8_t> game = U16(4);
  for (uint32_t id = 1; id <= 4; ++id) PutU32(&game, 0x80000000u | id);
  EXPECT_EQ(record(kGotdFile, kGAM, 0), game);
  EXPECT_EQ(record(kGotdFile, kNXT, 0), (std::vector<uint8_t>{0, 1, 0, 1}));
  // The arrival alert's message is the server's, and the game lasts to the day's last second.
  const std::string alert = VZReplyBuilder::gotdAlert(day);
  std::vector<uint8_t> alertRecord = U16(uint16_t(alert.size()));
  alertRecord.insert(alertRecord.end(), alert.begin(), alert.end());
  EXPECT_EQ(record(kGotdFile, kALT, 0), alertRecord);
  std::vector<uint8_t> expiry;
  PutU32(&expiry, uint32_t((day + 1) * VZ_SECONDS_PER_DAY - 1));
  EXPECT_EQ(record(kGotdFile, kEXP, 0), expiry);
  // The saved game is on the first puzzle of the game of the day: the puzzle cursor past the
  // first of its references.
  std::vector<uint8_t> state = U16(1);
  state.insert(state.end(), game.begin() + 2, game.end());
  PutU32(&state, 0xFFFFFFFFu);
  PutU32(&state, 0xFFFFFFFFu);
  EXPECT_TRUE(savedStateHolds(state)) << "the saved game is not on the game of the day's first puzzle";

  // The same day, after a restart (which shows the saved game again): PAUSE, SAVE AND LEAVE
  // and its yes go to the title; there PLAY, NEW GAME and its yes, and TODAY'S GAME find the
  // stored game of the day valid (1340), whose answer asks for nothing.
  run("again", std::string("at 300 ") + kNo + "\nat +300 tap 120 189\nat +300 " + kYes +
                   "\nat +300 tap 80 164\nat +100 tap 80 205\nat +100 " + kYes +
                   "\nat +100 tap 80 222\nat +500 " + kYes + "\nat " + kDownloadWait + " key 27\n");
  EXPECT_EQ(server->builder().idCount(), 1u) << "the valid game of the day was downloaded again";
  EXPECT_EQ(record(kGotdFile, kGAM, 0), game);
}

TEST_F(ProgramGotd, ABadGameOfTheDayEndsAtTheFailedDownloadWithNothingStored) {
  // Every game of the day holds "CATEGORY NAME": asked for again and again, then given up.
  startServer(VZFault::Retry);
  run("first-play", PastTheFirstPlay());
  // The failed-download alert's no goes back to the title: the last picture is the title the
  // first run ended on (a download still running would keep its own form on screen).
  run("bad", vzgame::IntoTodaysGame() + "at +500 " + kYes + "\nat " + kDownloadWait + " " + kNo +
                 "\nat +500 key 27\n");
  EXPECT_TRUE(samePicture("bad", "first-play"))
      << "the bad game of the day did not end at the failed download";
  EXPECT_EQ(server->builder().idCount(), 1u);
  EXPECT_TRUE(record(kGotdFile, kGAM, 0).empty());
  EXPECT_TRUE(record(kGotdFile, kALT, 0).empty());
  EXPECT_TRUE(record(kGotdFile, kEXP, 0).empty());
  EXPECT_EQ(record(kGotdFile, kNXT, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(record(kGotdFile, kPCT, 0), (std::vector<uint8_t>{0, 0})) << "puzzles of a bad game stayed";
}
