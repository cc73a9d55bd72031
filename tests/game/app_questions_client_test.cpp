// Downloads over the real HTTP client and socket stand-in against our own puzzle server on
// 127.0.0.1: a pack and a game of the day land in their databases and play, the identifier the
// server gave goes with the next request, and every fault mode of the server ends as a failure
// (databases untouched) or as a sound parse, within short timeouts and with no poll doing more
// than one receive step. Error statuses with a valid-looking body store nothing; a game of the
// day that stays bad is asked for three more times, then dropped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/app_questions.h"
#include "platform/qv_headless.h"
#include "platform/qv_inet.h"
#include "platform/qv_win.h"
#include "server/vz_server.h"
#include "tests/game/puzzle_download_env.h"
#include "tests/support/vz_http_server.h"

namespace {

using vzdownload::Contents;
using vzdownload::GotdBefore;
using vzdownload::Lines;
using vzdownload::PackBefore;
using vzdownload::Read;

// 2026-12-19 10:00:00 UTC, on both sides.
constexpr int64_t kNow = 1797674400;
constexpr int64_t kDay = kNow / 86400;

class Client : public vzdownload::DownloadEnv {
 protected:
  void SetUp() override {
    setenv("VZ_HTTP_CONNECT_TIMEOUT_MS", "1000", 1);
    setenv("VZ_HTTP_SEND_TIMEOUT_MS", "1000", 1);
    setenv("VZ_HTTP_RECEIVE_TIMEOUT_MS", "300", 1);
    setenv("VZ_HTTP_TOTAL_TIMEOUT_MS", "1500", 1);
    SYSTEMTIME now = {};
    now.wYear = 2026;
    now.wMonth = 12;
    now.wDay = 19;
    now.wHour = 10;
    QVHeadlessSetWallClock(&now);
    vzdownload::DownloadEnv::SetUp();
    ASSERT_EQ(CQuestionDB::secondsSince1970(), uint32_t(kNow));
    std::string err;
    ASSERT_EQ(VZPuzzlePool::load(std::string(VZ_SOURCE_DIR) + "/content/src/puzzles", &pool, &err),
              QVSTATUS_OK)
        << err;
  }
  void TearDown() override {
    vzdownload::DownloadEnv::TearDown();
    if (server) server->stop();
    QVHeadlessSetWallClock(nullptr);
    for (const char* v : {"VZ_HTTP_CONNECT_TIMEOUT_MS", "VZ_HTTP_SEND_TIMEOUT_MS",
                          "VZ_HTTP_RECEIVE_TIMEOUT_MS", "VZ_HTTP_TOTAL_TIMEOUT_MS"})
      unsetenv(v);
  }
  void Serve(VZFault fault) {
    if (server) server->stop();
    VZServerConfig config;
    config.port = 0;
    config.reply.seed = 7;
    config.reply.fault = fault;
    config.reply.clock = [] { return kNow; };
    config.timeoutSeconds = 2;
    config.dripPauseMs = 20;
    config.stallLimitSeconds = 10;
    server = std::make_unique<VZPuzzleServer>(pool, config);
    std::string err;
    ASSERT_EQ(server->start(&err), QVSTATUS_OK) << err;
    setenv("VZ_PUZZLE_SERVER", ("127.0.0.1:" + std::to_string(server->port())).c_str(), 1);
  }
  // Polls as the downloading form does, once per frame, until the download ends; answers the
  // last poll. Each poll takes at most one receive step of the socket stand-in.
  uint32_t Run(int* running = nullptr) {
    uint32_t answer = CQuestionDB::kRunning;
    int polls = 0;
    for (; answer == CQuestionDB::kRunning && polls < 20000; ++polls) {
      const uint64_t before = QVInetReceiveCount();
      answer = db.pollDownload();
      EXPECT_LE(QVInetReceiveCount() - before, 1u) << "poll " << polls;
    }
    if (running) *running = polls;
    EXPECT_NE(answer, CQuestionDB::kRunning) << "the download never ended";
    return answer;
  }

  VZPuzzlePool pool;
  std::unique_ptr<VZPuzzleServer> server;
};

TEST_F(Client, APackLandsThePlaysAndTheNextRequestCarriesTheServersId) {
  Serve(VZFault::None);
  ASSERT_TRUE(db.startPackDownload());
  EXPECT_NE(db.lastUrl().find("/PuzzleServer/Vantaro2008.php?SN=NULL&BKT=20"), std::string::npos)
      << db.lastUrl();
  EXPECT_EQ(Run(), CQuestionDB::kDone);
  EXPECT_EQ(Read(db, 0), (Contents{60, std::vector<int>(10, 6), "-", -1}));
  EXPECT_EQ(Read(db, 1), GotdBefore());
  EXPECT_TRUE(db.hasUnplayedGame());
  ASSERT_FALSE(db.serial().empty());
  EXPECT_TRUE(server->builder().knows(db.serial()));
  // Every stored puzzle plays: a category and a board with letters.
  uint8_t flag = 1;
  WCHAR layout[CQuestionDB::kLayoutSize], category[CQuestionDB::kCategorySize];
  for (int i = 0; i < 6; ++i) {
    const int32_t ref = db.nextPuzzle(0, &flag);
    ASSERT_EQ(ref, i + 1);
    ASSERT_EQ(
        db.getPuzzle(uint32_t(ref), layout, CQuestionDB::kLayoutSize, category, CQuestionDB::kCategorySize),
        0);
    EXPECT_GT(std::u16string(category).size(), 0u);
    EXPECT_GT(std::u16string(layout).size(), 1u);
  }
  EXPECT_EQ(db.nextPuzzle(0, &flag), -1);

  // The second request goes on the same connection with the id, and the server keeps it.
  const std::string id = db.serial();
  ASSERT_TRUE(db.startPackDownload());
  EXPECT_NE(db.lastUrl().find("?SN=" + id + "&BKT=20"), std::string::npos) << db.lastUrl();
  EXPECT_EQ(Run(), CQuestionDB::kDone);
  EXPECT_EQ(db.serial(), id);
  EXPECT_EQ(Read(db, 0).games.size(), 10u);
}

TEST_F(Client, TheGameOfTheDayLandsWithItsMessageAndExpiry) {
  Serve(VZFault::None);
  ASSERT_EQ(db.startGotdDownload(), 0);
  EXPECT_NE(db.lastUrl().find("?SN=NULL&BKT=0&GOTD=1"), std::string::npos) << db.lastUrl();
  EXPECT_EQ(Run(), CQuestionDB::kDone);
  const long long expiry = (kDay + 1) * 86400 - 1;
  EXPECT_EQ(Read(db, 1), (Contents{4, {4}, VZReplyBuilder::gotdAlert(kDay), expiry}));
  EXPECT_EQ(Read(db, 0), PackBefore());
  EXPECT_TRUE(db.gotdValid());
  EXPECT_TRUE(db.gotdPlayable());
  std::unique_ptr<WCHAR[]> alert(db.alertText());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(std::u16string(alert.get()).size(), VZReplyBuilder::gotdAlert(kDay).size());
  uint8_t flag = 1;
  EXPECT_EQ(db.nextPuzzle(1, &flag), int32_t(0x80000001u));
}

TEST_F(Client, FaultModesEndAsFailuresOrSoundParses) {
  const struct {
    const char* name;
    VZFault fault;
    bool gotd;
    uint32_t answer;
    Contents pack, daily;
  } cases[] = {
      {"stall", VZFault::Stall, false, CQuestionDB::kFailed, PackBefore(), GotdBefore()},
      {"cut", VZFault::Cut, false, CQuestionDB::kFailed, PackBefore(), GotdBefore()},
      {"drip", VZFault::Drip, false, CQuestionDB::kFailed, PackBefore(), GotdBefore()},
      {"drip, game of the day", VZFault::Drip, true, CQuestionDB::kFailed, PackBefore(), GotdBefore()},
      {"huge", VZFault::Huge, false, CQuestionDB::kFailed, PackBefore(), GotdBefore()},
      {"status", VZFault::Status, false, CQuestionDB::kFailed, PackBefore(), GotdBefore()},
      {"status, game of the day", VZFault::Status, true, CQuestionDB::kFailed, PackBefore(), GotdBefore()},
      {"garbage", VZFault::Garbage, false, CQuestionDB::kDone, PackBefore(), GotdBefore()},
      // A game of the day that stays bad: asked again three times, then dropped.
      {"retry", VZFault::Retry, true, CQuestionDB::kFailed, PackBefore(), Contents{0, {}, "-", -1}},
      // The broken lines cost only their own games: the sound games after them are stored.
      {"abuse", VZFault::Abuse, false, CQuestionDB::kDone, Contents{69, std::vector<int>(10, 6), "-", -1},
       GotdBefore()},
      {"abuse, game of the day", VZFault::Abuse, true, CQuestionDB::kDone, PackBefore(),
       Contents{13, {4}, VZReplyBuilder::gotdAlert(kDay), (kDay + 1) * 86400 - 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db.close();
    vzdownload::DownloadEnv::SetUp();
    Serve(c.fault);
    if (c.gotd)
      ASSERT_EQ(db.startGotdDownload(), 0);
    else
      ASSERT_TRUE(db.startPackDownload());
    EXPECT_EQ(Run(), c.answer);
    EXPECT_EQ(Read(db, 0), c.pack);
    EXPECT_EQ(Read(db, 1), c.daily);
    EXPECT_EQ(db.target(), CQuestionDB::kNoTarget);
  }
  // The abuse's identifier holds quotes and blanks: the next request carries it encoded.
  EXPECT_EQ(db.serial(), "ab\"c d\" e");
  ASSERT_TRUE(db.startPackDownload());
  EXPECT_NE(db.lastUrl().find("?SN=ab%22c%20d%22%20e&BKT=20"), std::string::npos) << db.lastUrl();
}

TEST_F(Client, AnErrorStatusWithAValidBodyStoresNothing) {
  const std::string body = "TYPE=9\nSN=fromerror\nTYPE=8\n" + Lines(6) + "TYPE=7\n" + Lines(4) + "EXP=1\n";
  for (int status : {404, 503}) {
    for (bool gotd : {false, true}) {
      SCOPED_TRACE(testing::Message() << status << (gotd ? " game of the day" : " pack"));
      vztest::LoopbackHttpServer http(vztest::HttpReplyScript::Make(status, body));
      setenv("VZ_PUZZLE_SERVER", http.hostPort().c_str(), 1);
      if (gotd)
        ASSERT_EQ(db.startGotdDownload(), 0);
      else
        ASSERT_TRUE(db.startPackDownload());
      EXPECT_EQ(Run(), CQuestionDB::kFailed);
      EXPECT_EQ(Read(db, 0), PackBefore());
      EXPECT_EQ(Read(db, 1), GotdBefore());
      EXPECT_EQ(db.serial(), "");
    }
  }
}

TEST_F(Client, ABadGameOfTheDayIsAskedForThreeMoreTimesThenDropped) {
  const std::string bad = "TYPE=9\nSN=k\nTYPE=7\n" + Lines(3) + "CATEGORY NAME;1WORD\nALERT=x\n";
  vztest::LoopbackHttpServer http(vztest::HttpReplyScript::Make(200, bad));
  setenv("VZ_PUZZLE_SERVER", http.hostPort().c_str(), 1);
  ASSERT_EQ(db.startGotdDownload(), 0);
  EXPECT_EQ(Run(), CQuestionDB::kFailed);
  const std::vector<std::string> requests = http.requests();
  ASSERT_EQ(requests.size(), 4u);
  // The first asks without an id, the retries with the one the bad reply gave.
  EXPECT_EQ(requests[0].rfind("GET /PuzzleServer/Vantaro2008.php?SN=NULL&BKT=0&GOTD=1 ", 0), 0u);
  for (size_t i = 1; i < 4; ++i)
    EXPECT_EQ(requests[i].rfind("GET /PuzzleServer/Vantaro2008.php?SN=k&BKT=0&GOTD=1 ", 0), 0u) << i;
  EXPECT_EQ(Read(db, 1), (Contents{0, {}, "-", -1}));
  EXPECT_FALSE(db.gotdValid());
  EXPECT_EQ(Read(db, 0), PackBefore());
}

TEST_F(Client, ARetryWhoseTransferFailsLeavesNoHalfStoredGameOfTheDay) {
  const std::string bad = "TYPE=9\nSN=k\nTYPE=7\n" + Lines(3) + "CATEGORY NAME;1WORD\n";
  auto http = std::make_unique<vztest::LoopbackHttpServer>(vztest::HttpReplyScript::Make(200, bad));
  setenv("VZ_PUZZLE_SERVER", http->hostPort().c_str(), 1);
  ASSERT_EQ(db.startGotdDownload(), 0);
  // Until the first reply was parsed (its identifier is taken): then it asks again.
  for (int polls = 0; db.serial().empty() && polls < 20000; ++polls)
    ASSERT_EQ(db.pollDownload(), CQuestionDB::kRunning);
  ASSERT_EQ(db.serial(), "k");
  EXPECT_EQ(Read(db, 1), (Contents{3, {}, "-", -1})) << "the first reply's good lines";
  // The server goes away before the new request connects.
  http.reset();
  EXPECT_EQ(Run(), CQuestionDB::kFailed);
  EXPECT_EQ(Read(db, 1), (Contents{0, {}, "-", -1}));
  EXPECT_EQ(Read(db, 0), PackBefore());
}

TEST_F(Client, ARefusedConnectionFailsAndAStartDuringARequestKeepsIt) {
  int port;
  {
    vztest::LoopbackHttpServer gone(vztest::HttpReplyScript::Make(200, ""));
    port = gone.port();
  }
  setenv("VZ_PUZZLE_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
  ASSERT_TRUE(db.startPackDownload());
  EXPECT_EQ(Run(), CQuestionDB::kFailed);
  EXPECT_EQ(Read(db, 0), PackBefore());
  // Connected once, the client stays for the next download.
  EXPECT_TRUE(db.connected());

  Serve(VZFault::None);
  ASSERT_TRUE(db.startPackDownload());
  const std::string url = db.lastUrl();
  EXPECT_EQ(db.pollDownload(), CQuestionDB::kRunning);
  // A start while the request runs counts as started and changes nothing.
  EXPECT_EQ(db.startGotdDownload(), 0);
  EXPECT_EQ(db.lastUrl(), url);
  EXPECT_EQ(Run(), CQuestionDB::kDone);
  EXPECT_EQ(Read(db, 0).games.size(), 10u);
  EXPECT_EQ(Read(db, 1), GotdBefore());
}

}  // namespace
