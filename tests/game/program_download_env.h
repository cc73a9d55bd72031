// Shared set-up of the whole-program download tests: an installation folder with the built
// resources and art but no starter puzzles, our puzzle server in this process on a free port,
// one program run as a process with a script, and the records the save folder then holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/qv_types.h"
#include "content/tool/vz_pdb_read.h"
#include "platform/qv_png.h"
#include "server/vz_server.h"
#include "tests/game/puzzle_db_fixture.h"
#include "tests/support/vz_test_dirs.h"

namespace vzgame {

class ProgramDownloadEnv : public ::testing::Test {
 protected:
  explicit ProgramDownloadEnv(const char* folder) : dirs(folder) {}

  void SetUp() override {
    ASSERT_TRUE(vzpuzzles::InstallBuiltContent(dirs.installDir()));
    std::string err;
    ASSERT_EQ(VZPuzzlePool::load(std::string(VZ_SOURCE_DIR) + "/content/src/puzzles", &pool, &err),
              QVSTATUS_OK)
        << err;
  }
  void TearDown() override {
    if (server) server->stop();
  }

  void startServer(VZFault fault = VZFault::None) {
    VZServerConfig config;
    config.port = 0;
    config.reply.fault = fault;
    server = std::make_unique<VZPuzzleServer>(pool, config);
    std::string err;
    ASSERT_EQ(server->start(&err), QVSTATUS_OK) << err;
  }
  // The server setting that names the running server.
  std::string serverSetting() const { return "127.0.0.1:" + std::to_string(server->port()); }

  // One run with the script; answers its output. The frame limit lies far beyond the script's
  // end, so a script that never ends the run fails. The screenshot of the last frame is
  // <name>.png in the test's folder.
  std::string run(const std::string& name, const std::string& script, const std::string& setting) {
    const std::string input = dirs.root() + "/" + name + ".txt", png = dirs.root() + "/" + name + ".png",
                      log = dirs.root() + "/" + name + ".log";
    EXPECT_TRUE(vztest::WriteFile(input, script));
    const std::string cmd =
        "VZ_BACKEND=headless VZ_FRAMES=20000 VZ_HTTP_RECEIVE_TIMEOUT_MS=2000 VZ_SAVE_DIR='" + dirs.saveDir() +
        "' VZ_INSTALL_DIR='" + dirs.installDir() + "' VZ_PUZZLE_SERVER='" + setting + "' VZ_INPUT='" + input +
        "' VZ_SCREENSHOT='" + png + "' '" VZ_BINARY_DIR "/bin/vantaro-zelvo' >'" + log + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << name;
    std::string output;
    vztest::ReadFile(log, &output);
    EXPECT_EQ(output.find("[message box]"), std::string::npos) << name << ": " << output;
    EXPECT_EQ(output.find("input script line"), std::string::npos) << name << ": " << output;
    std::vector<uint16_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(QVPngRead565(png, &pixels, &w, &h)) << name;
    return output;
  }
  std::string run(const std::string& name, const std::string& script) {
    return run(name, script, serverSetting());
  }

  // A record of a database in the save folder (empty when absent).
  std::vector<uint8_t> record(const std::string& file, uint32_t type, uint16_t id) {
    QVPdbImage img;
    std::string err;
    if (!VZReadDatabase(dirs.saveDir() + "/" + file, &img, &err)) return {};
    for (const QVPdbImageEntry& e : img.entries)
      if (e.type == type && e.id == id) return e.data;
    return {};
  }

  vztest::ScopedTestDirs dirs;
  VZPuzzlePool pool;
  std::unique_ptr<VZPuzzleServer> server;
};

}  // namespace vzgame
