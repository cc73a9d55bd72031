// Whole games played by computer contestants alone (a computer seated in seat 0), on the game
// form's rules and turn state machine over a started headless framework: seeded draws, a
// stepped clock, the fixture games' puzzles, and a wheel that shows a seeded wedge after each spin.
// Every game must end within a bound of frames, at every skill level, in the normal and the
// toss-up-only modes, with three contestants and alone; and the more skilful contestants must
// win more often.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "game/app_form_game.h"
#include "game/app_game_board.h"
#include "game/app_game_player.h"
#include "game/app_layout.h"
#include "game/app_questions.h"
#include "platform/qv_platform.h"
#include "qvf/qvf_metrics.h"
#include "tests/game/puzzle_db_fixture.h"
#include "tests/qvf/form_test_env.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// The game's draws and the wheel's wedges come from one seeded generator.
uint32_t g_seed = 1;
uint32_t SeededDraw(void*) {
  g_seed = g_seed * 1103515245u + 12345u;
  return (g_seed >> 16) & 0x7FFF;
}

uint64_t g_ms = 100000;
uint64_t SteppedClock(void*) { return g_ms; }

// The wedges a spin can stop on, as often as the regular wheels carry them.
const uint32_t kWedges[] = {500,
                            550,
                            600,
                            650,
                            700,
                            800,
                            900,
                            2500,
                            500,
                            600,
                            300,
                            400,
                            APPWEDGE_LOSETURN,
                            APPWEDGE_BANKRUPT,
                            APPWEDGE_BANKRUPT,
                            APPWEDGE_FREESPIN,
                            APPWEDGE_WILDCARD,
                            APPWEDGE_JACKPOT,
                            APPWEDGE_MYSTERY,
                            5000};

// A game form without gadgets: the wheel's value, the game mode and the puzzles are its own
// (one fixture game's six puzzles in order), and the message boxes are counted, not opened.
class SimGameForm : public CAppGameForm {
 public:
  using CAppGameForm::m_roundNumber;
  using CAppGameForm::m_state;

  uint32_t wheel = 500;
  uint32_t mode = APPGAMEMODE_NORMAL;
  uint32_t fixtureGame = 0;
  int puzzlesTaken = 0;
  CQuestionDB* puzzles = nullptr;
  int boxes = 0;

  uint32_t wheelValue() const override { return wheel; }
  uint32_t gameMode() const override { return mode; }
  void playSound(uint16_t) override {}
  void showMessageBox(uint16_t, uint16_t, const WCHAR*) override { ++boxes; }
  bool takeNextPuzzle(WCHAR* layout, uint32_t layoutCapacity, WCHAR* category,
                      uint32_t categoryCapacity) override {
    // The references of the fixture games are 1 up, six to a game; a game's seventh round
    // (none in either schedule) would take the next game's first.
    const uint32_t ref = fixtureGame * vzpuzzles::kGameSize + uint32_t(puzzlesTaken++) + 1;
    return puzzles && puzzles->getPuzzle(ref, layout, layoutCapacity, category, categoryCapacity) >= 0;
  }
  // The board, and computer contestants in every seat, of the given skill levels.
  void seat(uint8_t count, const uint32_t* levels) {
    m_board = new CAppGameBoard(this);
    m_playerCount = count;
    for (uint8_t s = 0; s < count; ++s) {
      m_players[s] = new CAppGamePlayer(this);
      m_players[s]->setup(s, 0, levels[s]);
    }
    m_current = 0;
    m_players[0]->setTurn(1);
  }
};

struct Outcome {
  bool ended = false;
  int frames = 0;
  uint32_t result = APPRESULT_NONE;
  uint32_t totals[3] = {};
  uint16_t round = 0;
  uint32_t state = 0;
};

class ComputerGames : public vzform::FormEnv {
 protected:
  // Frames of 10 ticks a game may take: the longest seeded game here takes about a sixth.
  static constexpr int kFrameBound = 20000;
  // The fixture games in a puzzle database of a temporary save folder.
  vztest::ScopedTestDirs dirs{"computergames"};
  CQuestionDB puzzles;

  void SetUp() override {
    vzform::g_testLayout = AppLayoutTable(68);
    vzform::FormEnv::SetUp();
    QVSetRandomSource(SeededDraw, nullptr);
    QVPlatformSetTickSource(SteppedClock, nullptr);
    g_startupConfig.creatorCode = vzpuzzles::kCreator;
    ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase("xMqJ-Puzzles", vzpuzzles::FixtureRecords()));
    ASSERT_EQ(puzzles.open(), 0);
  }
  void TearDown() override {
    puzzles.close();
    QVSetRandomSource(nullptr, nullptr);
    QVPlatformSetTickSource(nullptr, nullptr);
    vzform::FormEnv::TearDown();
    vzform::g_testLayout = nullptr;
  }

  // One seeded game of computer contestants of the levels, from its first round to its end.
  Outcome Play(uint32_t mode, uint8_t count, const uint32_t* levels, uint32_t seed, uint32_t fixtureGame) {
    g_seed = seed;
    g_ms = 100000;
    app.metrics()->resetTicks();
    SimGameForm game;
    game.setParent(&app);
    game.resume();  // counts as the active form
    game.mode = mode;
    game.puzzles = &puzzles;
    game.fixtureGame = fixtureGame % uint32_t(vzpuzzles::kFixtureGames);
    game.seat(count, levels);
    game.m_roundNumber = (count == 1 && mode != APPGAMEMODE_TOSSUPS) ? 3 : 1;  // as opening does
    game.startRound();
    Outcome o;
    while (!game.gameOverDone() && o.frames < kFrameBound) {
      // The wheel shows another wedge after each spin.
      if (game.m_state == APPSTATE_WINDUP) game.wheel = kWedges[QVRandom(sizeof kWedges / sizeof kWedges[0])];
      g_ms += 100;  // a frame of 10 ticks
      app.metrics()->update();
      (void)game.onTick();
      ++o.frames;
    }
    o.ended = game.gameOverDone();
    o.result = game.result();
    o.round = game.m_roundNumber;
    o.state = game.m_state;
    for (uint8_t s = 0; s < count; ++s) o.totals[s] = game.player(s)->gameTotal();
    return o;
  }
  static std::string Describe(uint32_t mode, uint8_t count, uint32_t level, uint32_t seed, uint32_t g) {
    return "mode " + std::to_string(mode) + ", " + std::to_string(count) + " contestant(s), level " +
           std::to_string(level) + ", seed " + std::to_string(seed) + ", fixture game " + std::to_string(g);
  }
};

// The results a finished game may have by mode and contestants (every contestant a computer,
// so a game that reaches the bonus round ends with a computer leading it).
bool ResultFits(uint32_t mode, uint8_t count, uint32_t result) {
  if (mode == APPGAMEMODE_TOSSUPS) return result == APPRESULT_TOSSUPSDONE || result == APPRESULT_LOST;
  if (count == 3) return result == APPRESULT_COMPUTERLEADS;
  return result == APPRESULT_COMPUTERLEADS || result == APPRESULT_LOST;
}

// Every fixture game (so every fixture puzzle, each in its own round), at every level, in both
// modes, with three contestants and alone: the game ends within the bound with a fitting result.
TEST_F(ComputerGames, EveryGameEndsWithinTheFrameBound) {
  int longest = 0;
  for (uint32_t mode : {uint32_t(APPGAMEMODE_NORMAL), uint32_t(APPGAMEMODE_TOSSUPS)}) {
    for (uint8_t count : {uint8_t(3), uint8_t(1)}) {
      for (uint32_t level = 0; level < 3; ++level) {
        for (uint32_t g = 0; g < uint32_t(vzpuzzles::kFixtureGames); ++g) {
          const uint32_t seed = 1000 * level + 17 * g + mode * 7 + count;
          const uint32_t levels[3] = {level, level, level};
          const Outcome o = Play(mode, count, levels, seed, g);
          SCOPED_TRACE(Describe(mode, count, level, seed, g));
          ASSERT_TRUE(o.ended) << "still in state " << o.state << " of round " << o.round << " after "
                               << o.frames << " frames";
          EXPECT_TRUE(ResultFits(mode, count, o.result)) << "result " << o.result;
          if (mode == APPGAMEMODE_NORMAL && count == 3) {
            EXPECT_EQ(o.round, 6);  // reached the bonus
          }
          longest = o.frames > longest ? o.frames : longest;
        }
      }
    }
  }
  RecordProperty("longestGameFrames", longest);
}

// Three contestants, one of a higher level than the other two, seated in each seat in turn
// over many seeds: the game's leader at its end (the contestant who would play the bonus
// round, or the toss-up winner) is the more skilful one more often than either of the others.
TEST_F(ComputerGames, HigherSkillWinsMoreOftenWithThreeContestants) {
  constexpr uint32_t kSeeds = 12;
  const struct { uint32_t low, high; } pairs[] = {{0, 1}, {1, 2}, {0, 2}};
  for (uint32_t mode : {uint32_t(APPGAMEMODE_NORMAL), uint32_t(APPGAMEMODE_TOSSUPS)}) {
    for (const auto& pair : pairs) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", level " + std::to_string(pair.high) + " against " +
                   std::to_string(pair.low));
      int wins[3] = {};  // by seat relative to the skilful one: itself, the next, the one after
      for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        for (uint8_t highSeat = 0; highSeat < 3; ++highSeat) {
          uint32_t levels[3] = {pair.low, pair.low, pair.low};
          levels[highSeat] = pair.high;
          const Outcome o = Play(mode, 3, levels, 7919 * seed + highSeat, seed + highSeat);
          ASSERT_TRUE(o.ended);
          // The leader as the bonus round picks it: a tie goes to the lower seat.
          uint8_t leader = 0;
          for (uint8_t s = 1; s < 3; ++s)
            if (o.totals[s] > o.totals[leader]) leader = s;
          ++wins[(leader + 3 - highSeat) % 3];
        }
      }
      EXPECT_GT(wins[0], wins[1]) << wins[0] << " / " << wins[1] << " / " << wins[2];
      EXPECT_GT(wins[0], wins[2]) << wins[0] << " / " << wins[1] << " / " << wins[2];
    }
  }
}

// Alone, over many seeds: a more skilful contestant takes more money over the games and loses
// no more games (out of turns, or a toss-up's prize run out) than a less skilful one.
TEST_F(ComputerGames, HigherSkillWinsMoreOftenAlone) {
  constexpr uint32_t kSeeds = 30;
  for (uint32_t mode : {uint32_t(APPGAMEMODE_NORMAL), uint32_t(APPGAMEMODE_TOSSUPS)}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    uint64_t money[3] = {};
    int lost[3] = {};
    for (uint32_t level = 0; level < 3; ++level) {
      for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        const uint32_t levels[3] = {level, 0, 0};
        const Outcome o = Play(mode, 1, levels, 104729 * seed, seed);
        ASSERT_TRUE(o.ended);
        money[level] += o.totals[0];
        lost[level] += o.result == APPRESULT_LOST ? 1 : 0;
      }
    }
    EXPECT_GT(money[1], money[0]) << money[0] << " / " << money[1] << " / " << money[2];
    EXPECT_GT(money[2], money[1]) << money[0] << " / " << money[1] << " / " << money[2];
    EXPECT_LE(lost[1], lost[0]) << lost[0] << " / " << lost[1] << " / " << lost[2];
    EXPECT_LE(lost[2], lost[1]) << lost[0] << " / " << lost[1] << " / " << lost[2];
  }
}

}  // namespace
