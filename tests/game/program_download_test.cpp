// The whole program, headless, on an installation without the starter puzzles and with
// VZ_PUZZLE_SERVER naming our puzzle server (in this process): the first game finds no puzzle
// and offers a download (1335); its yes runs the download over the frames, and the game then
// plays the downloaded pack's first game. With the server setting pointing nowhere the same
// yes ends at the failed-download alert and the database stays empty.
#include <gtest/gtest.h>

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

constexpr uint32_t kNXT = QV_FOURCC('a', 'N', 'X', 'T'), kPCT = QV_FOURCC('a', 'P', 'C', 'T');

using vzgame::IntoAGame;

// The left soft key: the alerts' yes.
constexpr const char* kYes = "key 112";

class ProgramDownload : public vzgame::ProgramDownloadEnv {
 protected:
  ProgramDownload() : ProgramDownloadEnv("program-download") {}
  void SetUp() override {
    ProgramDownloadEnv::SetUp();
    startServer();
  }
  bool gameSaved() {
    QVPdbImage img;
    std::string err;
    if (!VZReadDatabase(dirs.saveDir() + "/VantaroVantaro-Save.pdb", &img, &err)) return false;
    for (const QVPdbImageEntry& e : img.entries)
      if (e.type == QV_FOURCC('A', 'f', 'r', 'm') && e.data.size() >= 18 &&
          std::string(reinterpret_cast<const char*>(e.data.data() + 8), 9).c_str() == std::string("frmgame"))
        return true;
    return false;
  }
};

}  // namespace

TEST_F(ProgramDownload, TheFirstGameOffersADownloadAndPlaysTheDownloadedPuzzles) {
  const std::string setting = "127.0.0.1:" + std::to_string(server->port());
  // The yes once 1335 is up, then Escape well after the first round began (it saves the game);
  // the download runs in real time while the virtual clock races on, so the wait is generous.
  run("download", IntoAGame() + "at +3000 " + kYes + "\nat +30000 key 27\n", setting);
  EXPECT_EQ(server->builder().idCount(), 1u) << "one request reached the server";
  // The pack of ten games landed, and the game took the first of them.
  const std::vector<uint8_t> next = record("xMqJ-Puzzles.pdb", kNXT, 0);
  ASSERT_EQ(next.size(), 4u);
  EXPECT_EQ(next, (std::vector<uint8_t>{0, 10, 0, 1}));
  EXPECT_EQ(record("xMqJ-Puzzles.pdb", kPCT, 0), (std::vector<uint8_t>{0, 60}));
  EXPECT_TRUE(gameSaved()) << "no game was running at the end";
}

TEST_F(ProgramDownload, WithTheServerSettingPointingNowhereTheDownloadFails) {
  // A port nothing listens on: the yes ends at the failed-download alert, and nothing is stored.
  int port = server->port();
  server->stop();
  run("nowhere", IntoAGame() + "at +3000 " + kYes + "\nat +3000 key 27\n",
      "127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(record("xMqJ-Puzzles.pdb", kNXT, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(record("xMqJ-Puzzles.pdb", kPCT, 0), (std::vector<uint8_t>{0, 0}));
}
