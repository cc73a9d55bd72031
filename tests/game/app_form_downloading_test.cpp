// The downloading form 1338 and the alerts that lead to it, on stand-ins of the user and game
// forms: 1335's and 1337's yes open it, 1335's no asks whether to replay; with no server it
// hands over to 1337 in the frame it opened; a pack that lands goes on with the game's next
// round, a game of the day opens 1281 with the server's message; a failure or a reply with
// nothing to play opens 1337; no input reaches anything while it runs.
#include "game/app_form_downloading.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "game/app_form_alert.h"
#include "game/app_questions.h"
#include "platform/qv_settings.h"
#include "server/vz_server.h"
#include "tests/game/game_forms_env.h"
#include "tests/support/vz_http_server.h"

namespace {

// Exercises the downloading form and its alerts against a puzzle server inside the test process,
// or against a scripted HTTP reply. VZ_PUZZLE_SERVER tells the form where to connect, so a test
// sets it before the form opens. The user and game forms stay open underneath; a test ticks frames
// until the download has gone and then looks at which form is on top. Closing the forms above the
// game makes room for the next case.
class Downloading : public vzgame::GameFormsEnv {
 protected:
  void SetUp() override {
    vzgame::GameFormsEnv::SetUp();
    // Drops a value inherited from the shell, which would otherwise send the test without a server
    // to a real one.
    unsetenv("VZ_PUZZLE_SERVER");
    // Short limits, 300 ms for a receive and 1500 ms in total, keep a stalled exchange from
    // holding up the tests. The last argument makes setenv replace an existing value.
    setenv("VZ_HTTP_RECEIVE_TIMEOUT_MS", "300", 1);
    setenv("VZ_HTTP_TOTAL_TIMEOUT_MS", "1500", 1);
    // One record serves all five forms, since the tests look at ids and behaviour, not layout. Its
    // label 20 is the gadget in which the game of the day's message is read.
    vzform::FormSpec box;
    for (int i = 0; i < 8; ++i) box.frame[i] = uint16_t(100 + i);
    box.widthIndex = 93;
    box.heightIndex = 0xFFFF;
    box.count = 1;
    box.gadgets = vzform::Label(20, vzform::At(0), vzform::At(0), 93, 0xFFFF);
    for (uint16_t id : {1281, 1335, 1336, 1337, 1338}) PutForm(id, box);
    user = OpenUser();
    game = OpenGame();
  }
  void TearDown() override {
    // The forms close before the server stops, so a download still running is not left facing a
    // vanished server. `server` is null in tests that never called Serve.
    forms()->closeFormsAbove(APP_USER_FORM_ID, true);
    forms()->tick();
    if (server) server->stop();
    unsetenv("VZ_PUZZLE_SERVER");
    unsetenv("VZ_HTTP_RECEIVE_TIMEOUT_MS");
    unsetenv("VZ_HTTP_TOTAL_TIMEOUT_MS");
    vzgame::GameFormsEnv::TearDown();
  }
  // Port 0 lets the system pick a free port, which is known only once the server has started, so
  // the variable is set last. A failed ASSERT_EQ leaves Serve only, not the calling test.
  void Serve(VZFault fault) {
    std::string err;
    ASSERT_EQ(VZPuzzlePool::load(std::string(VZ_SOURCE_DIR) + "/content/src/puzzles", &pool, &err),
              QVSTATUS_OK);
    VZServerConfig config;
    config.port = 0;
    config.reply.fault = fault;
    server = std::make_unique<VZPuzzleServer>(pool, config);
    ASSERT_EQ(server->start(&err), QVSTATUS_OK) << err;
    setenv("VZ_PUZZLE_SERVER", ("127.0.0.1:" + std::to_string(server->port())).c_str(), 1);
  }
  CAppDownloadingForm* OpenDownloading() {
    auto* f = new CAppDownloadingForm;
    EXPECT_EQ(forms()->openForm(APP_FORM_DOWNLOADING, f, 0), 0);
    return f;
  }
  // Frames until the downloading form is gone; the number of frames.
  int RunDownload() {
    int frames = 0;
    // Looks the form up by id in each frame, because a pointer to it would not outlive the tick
    // that removes it. The limit of 20000 frames turns a download that never ends into a failure
    // instead of a hang.
    while (forms()->findForm(APP_FORM_DOWNLOADING) && frames < 20000) {
      forms()->tick();
      ++frames;
    }
    EXPECT_EQ(forms()->findForm(APP_FORM_DOWNLOADING), nullptr) << "the download never ended";
    return frames;
  }
  CAppAlertForm* OpenAlert(uint16_t id) {
    EXPECT_EQ(AppOpenAlert(&app, id, 0), 0);
    // Gives null if the form on top is not an alert.
    return dynamic_cast<CAppAlertForm*>(forms()->topForm());
  }
  static CQVFMenuEvent Command(uint16_t id) { return CQVFMenuEvent{0, QVFMENU_CHOSEN, id}; }

  vzgame::TestUserForm* user = nullptr;
  vzgame::TestGameForm* game = nullptr;
  // Members are destroyed in reverse order, so the pool outlives the server built from it as long
  // as it is declared first.
  VZPuzzlePool pool;
  std::unique_ptr<VZPuzzleServer> server;
};

TEST_F(Downloading, TheAlertsOpenTheDownloadOrTheReplayQuestion) {
  const struct {
    uint16_t alert, command, opens;
  } cases[] = {{1335, 1005, APP_FORM_DOWNLOADING}, {1337, 1005, APP_FORM_DOWNLOADING}, {1335, 1006, 1336}};
  // A stalling server keeps the download in progress, so running() can still be checked after the
  // tick; a quick reply might already have ended it.
  Serve(VZFault::Stall);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alert << " " << c.command);
    CAppAlertForm* alert = OpenAlert(c.alert);
    EXPECT_EQ(alert->onMenu(Command(c.command)), 1);
    EXPECT_TRUE(alert->isClosing());
    forms()->tick();
    EXPECT_EQ(forms()->topFormId(), c.opens);
    if (c.opens == APP_FORM_DOWNLOADING) {
      auto* dl = dynamic_cast<CAppDownloadingForm*>(forms()->topForm());
      ASSERT_NE(dl, nullptr);
      EXPECT_TRUE(dl->running());
    }
    // Also cuts off the stalled download, so the next alert opens directly above the game.
    forms()->closeFormsAbove(APPFORM_GAME, false);
    forms()->tick();
  }
}

TEST_F(Downloading, WithoutAServerTheFailureShowsInTheFrameItOpened) {
  // The first round leaves the variable unset, as SetUp did; the second gives it a value that
  // cannot serve as an address. Both must fail in the same way.
  for (const char* setting : {"", "no/such host"}) {
    SCOPED_TRACE(setting);
    if (*setting) setenv("VZ_PUZZLE_SERVER", setting, 1);
    CAppDownloadingForm* dl = OpenDownloading();
    // No tick has run yet: the form is already closing and the failure alert already open when
    // openForm returns.
    EXPECT_TRUE(dl->isClosing());
    EXPECT_FALSE(dl->running());
    EXPECT_NE(forms()->findForm(APP_FORM_DOWNLOAD_FAILED), nullptr);
    EXPECT_FALSE(user->questions()->connected()) << "no request was made";
    forms()->tick();
    EXPECT_EQ(forms()->topFormId(), APP_FORM_DOWNLOAD_FAILED);
    forms()->closeFormsAbove(APPFORM_GAME, false);
    forms()->tick();
  }
}

TEST_F(Downloading, ALandedPackGoesOnWithTheGamesNextRound) {
  Serve(VZFault::None);
  // The empty puzzle database has nothing: the round asks for a download.
  game->startRound();
  EXPECT_EQ(forms()->topFormId(), 1335);
  CAppAlertForm* alert = dynamic_cast<CAppAlertForm*>(forms()->topForm());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->onMenu(Command(1005)), 1);
  forms()->tick();
  auto* dl = dynamic_cast<CAppDownloadingForm*>(forms()->topForm());
  ASSERT_NE(dl, nullptr);
  // No input goes anywhere while it runs.
  EXPECT_EQ(dl->handleKey(27, 0, 0), 1);
  EXPECT_EQ(dl->handleKey(13, 0, 0), 1);
  EXPECT_EQ(dl->handlePen(513, 10, 10), 1);
  EXPECT_TRUE(dl->running());
  EXPECT_FALSE(dl->isClosing());
  EXPECT_GT(RunDownload(), 1) << "a download takes several frames";
  // One more frame after the form has gone lets whatever it started settle before the top form is
  // checked.
  forms()->tick();
  EXPECT_EQ(forms()->topFormId(), APPFORM_GAME);
  // The round took the first puzzle of the new pack's first game.
  EXPECT_EQ(user->newGameFlag(), 0);
  // A category that is not empty shows that the puzzle reached the game form, and a cursor of 1
  // that exactly one was taken.
  EXPECT_GT(Narrow(game->m_category).size(), 0u);
  EXPECT_EQ(user->questions()->cursor(), 1);
}

TEST_F(Downloading, TheGameOfTheDayOpensItsMessage) {
  Serve(VZFault::None);
  // The mode is set before the form opens, because it decides where a finished download leads: to
  // the message here, to the next round in normal play.
  user->setGameMode(APPGAMEMODE_DAILY);
  OpenDownloading();
  RunDownload();
  forms()->tick();
  EXPECT_EQ(forms()->topFormId(), APP_FORM_GOTD_READY);
  const std::string message = Narrow(forms()->topForm()->getGadgetText(20));
  // rfind with position 0 can match only at the start, so this checks the beginning of the message
  // and leaves the rest free.
  EXPECT_EQ(message.rfind("Game of the day", 0), 0u) << message;
  EXPECT_TRUE(user->questions()->gotdValid());
  EXPECT_TRUE(user->questions()->gotdPlayable());
}

TEST_F(Downloading, AFailureOrAReplyWithNothingToPlayOpens1337) {
  // The first two rows share one body and differ only in status, 503 against 200, so both a
  // refused request and a successful but useless reply are covered. The daily rows carry data too,
  // but no game that can be played.
  const struct {
    const char* name;
    int status;
    std::string body;
    uint32_t mode;
  } cases[] = {
      {"an error status", 503, "TYPE=9\nSN=a\n", APPGAMEMODE_NORMAL},
      {"an identifier only", 200, "TYPE=9\nSN=a\n", APPGAMEMODE_NORMAL},
      {"an empty reply", 200, "", APPGAMEMODE_NORMAL},
      {"a game of the day with no game", 200, "TYPE=9\nSN=a\nALERT=hi\nEXP=4000000000\n", APPGAMEMODE_DAILY},
      {"a game of the day with only a short game", 200, "TYPE=8\nA;1ABC\n", APPGAMEMODE_DAILY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own server, which lives until the end of the round and so outlasts the
    // forms closed below.
    vztest::LoopbackHttpServer http(vztest::HttpReplyScript::Make(c.status, c.body));
    setenv("VZ_PUZZLE_SERVER", http.hostPort().c_str(), 1);
    user->setGameMode(c.mode);
    OpenDownloading();
    RunDownload();
    forms()->tick();
    // Every cause ends at the same alert, whatever the mode.
    EXPECT_EQ(forms()->topFormId(), APP_FORM_DOWNLOAD_FAILED);
    forms()->closeFormsAbove(APPFORM_GAME, false);
    forms()->tick();
  }
}

}  // namespace
