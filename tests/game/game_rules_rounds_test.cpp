// The game's rounds played end to end on the headless framework: the toss-ups (the board's
// automatic reveal, a computer contestant's buzz, the user's solve), the toss-up-only game's
// falling prize, the bonus round from its introduction to the host's card, who plays it, how
// each game ends and what the user form records of it, and the schedule of rounds per game
// mode and player setting. The player acts only through commands, keys and the message
// boxes; the draws are scripted and the clock is stepped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/app_gadget_wheel.h"
#include "tests/game/game_play_env.h"

namespace {

using vzgame::PlayedGameForm;

class GameRounds : public vzgame::GamePlayEnv {
 protected:
  // The letters of the puzzle's hidden tiles in board order.
  std::string HiddenLetters() const {
    std::string s;
    const CAppGameBoard* b = game->board();
    for (uint32_t i = 0; i < b->tileCount(); ++i)
      if (!b->tile(i)->isShown()) s += char(b->tile(i)->m_letter);
    return s;
  }
  size_t ShownCount() const {
    const std::string s = BoardShows();
    return s.size() - size_t(std::count(s.begin(), s.end(), '_'));
  }
  // No tile is on its way from hidden to shown (lit, waiting or turning).
  bool NoRevealRunning() const {
    const CAppGameBoard* b = game->board();
    for (uint32_t i = 0; i < b->tileCount(); ++i) {
      const uint32_t st = b->tile(i)->m_state;
      if (st >= APP_TILE_WAITING && st <= APP_TILE_TURNING) return false;
    }
    return true;
  }
  // A game whose round `round` has just ended (as a game read back at the end of that round
  // stands): the next frame starts round + 1.
  PlayedGameForm* BeginAfterRound(uint32_t setting, uint32_t mode, uint16_t round,
                                  std::vector<std::u16string> puzzles) {
    PlayedGameForm* g = Begin(setting, mode, std::move(puzzles), 1);
    g->setRoundNumber(round);
    g->setState(APPSTATE_ROUNDOVER);
    return g;
  }
  // The first activation (or, for a game that stood at a round's end, the next frame) starts
  // the round: frames until it has.
  void StartPlaying() {
    ASSERT_TRUE(FramesUntil(
        [&] { return game->puzzlesTaken > 0 || forms()->findForm(APPFORM_NOPUZZLE) || game->gameOverDone(); },
        20));
  }
  // Frames until the banner has flown in and the round waits for an action.
  void UntilAction() {
    ASSERT_TRUE(FramesUntil([&] { return game->state() == APPSTATE_ACTION; }));
  }
  // The bonus round from its introduction to the keyboard of the user's letters: the user
  // continues past the introduction, spins from the prompt and takes the given letters.
  void UntilBonusLetters(bool spinByEnter = false) {
    ASSERT_TRUE(FramesUntil([&] { return Box() && Box()->textId() == 2375; }, 20));
    EXPECT_EQ(Command(1004), QVSTATUS_HANDLED);  // continue: the banner is skipped
    ASSERT_TRUE(FramesUntil([&] { return Box() && Box()->textId() == 2376 && !Box()->isClosing(); }));
    EXPECT_EQ(game->state(), uint32_t(APPSTATE_POWER));
    if (spinByEnter)
      EXPECT_EQ(Key(QVFKEY_ENTER), QVSTATUS_HANDLED);
    else
      EXPECT_EQ(Command(1009), QVSTATUS_HANDLED);  // spin
    EXPECT_EQ(game->state(), uint32_t(APPSTATE_SPINNING));
    ASSERT_TRUE(FramesUntil([&] { return Box() && Box()->textId() == 2377 && !Box()->isClosing(); }));
    EXPECT_EQ(Narrow(game->lettersCalled()), "RSTLNE");
    EXPECT_EQ(game->lettersCalledCount(), 6);
    EXPECT_EQ(Command(1007), QVSTATUS_HANDLED);
    ASSERT_TRUE(FramesUntil([&] { return game->state() == APPSTATE_BONUSLETTERS; }));
  }
  // Frames until the bonus solve's countdown runs with the user's keyboard.
  void UntilBonusSolve() {
    ASSERT_TRUE(FramesUntil([&] { return Box() && Box()->textId() == 2378 && !Box()->isClosing(); }));
    EXPECT_EQ(Command(1007), QVSTATUS_HANDLED);
    ASSERT_TRUE(FramesUntil([&] { return game->state() == APPSTATE_SOLVING; }));
  }
  std::string Countdown() const {
    WCHAR text[8] = {};
    CAppGameForm::countdownText(game->solveCountdown(), text, 8);
    return Narrow(text);
  }
};

// ---------------------------------------------------------------------------------------------
// Toss-ups

TEST_F(GameRounds, NobodyBuzzesAndTheBoardRevealsTheWholeTossUp) {
  Begin(0, APPGAMEMODE_NORMAL, {u"CAT", u"DOG", u"PIG"});
  StartPlaying();
  EXPECT_EQ(game->roundType(), uint32_t(APPROUND_TOSSUP));
  EXPECT_EQ(game->menuId(), APPMENU_SPIN);  // the banner's menu
  UntilAction();
  EXPECT_EQ(game->menuId(), APPMENU_TOSSUP);
  // The letters light one at a time by themselves; the computers' skill (15) never buzzes.
  size_t shown = ShownCount(), mostAtOnce = 0;
  ASSERT_TRUE(FramesUntil([&] {
    const size_t now = ShownCount();
    if (now > shown) mostAtOnce = std::max(mostAtOnce, now - shown);
    shown = now;
    return game->roundNumber() == 2;
  }));
  EXPECT_EQ(mostAtOnce, 1u);  // one letter at a time
  EXPECT_EQ(game->puzzlesTaken, 2u);
  EXPECT_EQ(BoardShows(), "___");
  for (uint8_t s = 0; s < 3; ++s) EXPECT_EQ(game->player(s)->gameTotal(), 0u) << int(s);
  EXPECT_EQ(Box(), nullptr);  // nobody solved: nothing announced
}

TEST_F(GameRounds, AComputerBuzzesInTypesTheSolutionAndBanksTheTossUp) {
  // Setting 2 with draws of 0 seats skills of 65: a computer buzzes once more than 35% shows
  // (8 of 20 letters, not 7) and its draw of ten is 6 or more.
  const std::u16string kTwenty = u"ABCDEFGHIJKLMNOPQRST";
  struct Case {
    uint32_t draw;
    size_t shownAtBuzz;  // 0: nobody buzzes
    bool skipTyping;     // the user continues past the computer's typing
  } cases[] = {{6, 8, false}, {6, 8, true}, {5, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw * 10 + c.skipTyping);
    Begin(2, APPGAMEMODE_NORMAL, {kTwenty, u"DOGS"});
    StartPlaying();
    ASSERT_EQ(game->player(1)->skill(), 65);
    UntilAction();
    draws.fallback = c.draw;
    if (c.shownAtBuzz == 0) {
      bool buzzed = false;
      ASSERT_TRUE(FramesUntil([&] {
        buzzed = buzzed || game->state() == APPSTATE_SOLVING;
        return buzzed || game->roundNumber() == 2;
      }));
      EXPECT_FALSE(buzzed);
      for (uint8_t s = 0; s < 3; ++s) EXPECT_EQ(game->player(s)->gameTotal(), 0u) << int(s);
      forms()->closeAll();
      forms()->tick();
      continue;
    }
    ASSERT_TRUE(FramesUntil([&] { return game->state() == APPSTATE_SOLVING; }));
    EXPECT_EQ(game->currentSeat(), 1);
    EXPECT_EQ(ShownCount(), c.shownAtBuzz);
    EXPECT_TRUE(NoRevealRunning());  // the buzz finished the reveals
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Narrow(Box()->text()), "Player 2 will solve");
    draws.fallback = 0;
    // The computer types the rest (or the user continues and it has solved at once); its
    // solution is announced and the round waits for the user.
    if (c.skipTyping) {
      EXPECT_EQ(Command(1004), QVSTATUS_HANDLED);
      EXPECT_EQ(game->state(), uint32_t(APPSTATE_ROUNDOVER));
    }
    ASSERT_TRUE(FramesUntil([&] { return game->state() == APPSTATE_ROUNDOVER; }));
    EXPECT_EQ(BoardShows(), "ABCDEFGHIJKLMNOPQRST");
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Narrow(Box()->text()), "Player 2 solved it");
    EXPECT_EQ(game->player(1)->gameTotal(), 1000u);  // 1000 x round 1
    EXPECT_EQ(game->player(0)->gameTotal(), 0u);
    EXPECT_EQ(game->player(2)->gameTotal(), 0u);
    EXPECT_EQ(user->stats().lastRound1, 0);  // the user did not solve it
    Frames(50);
    EXPECT_EQ(game->roundNumber(), 1);  // the box holds the round
    EXPECT_EQ(Command(1007), QVSTATUS_HANDLED);
    ASSERT_TRUE(FramesUntil([&] { return game->roundNumber() == 2; }, 10));
    EXPECT_EQ(game->roundType(), uint32_t(APPROUND_TOSSUP));
    EXPECT_EQ(game->player(1)->gameTotal(), 1000u);
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(GameRounds, TheUserStopsTheBoardAndSolvesBothTossUps) {
  Begin(0, APPGAMEMODE_NORMAL, {u"BANANA", u"CAT IN A HAT", u"CAT"});
  StartPlaying();
  for (uint16_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    UntilAction();
    ASSERT_EQ(game->roundNumber(), round);
    EXPECT_EQ(game->menuId(), APPMENU_TOSSUP);
    // The user stops the board while a letter is on its way.
    ASSERT_TRUE(FramesUntil([&] { return !NoRevealRunning(); }));
    EXPECT_EQ(Command(1001), QVSTATUS_HANDLED);  // the focused button: solve
    ASSERT_EQ(game->state(), uint32_t(APPSTATE_SOLVING));
    EXPECT_EQ(game->currentSeat(), 0);
    EXPECT_EQ(game->menuId(), APPMENU_SOLVE);
    EXPECT_TRUE(NoRevealRunning());  // whatever was lighting is shown before the typing
    const std::string hidden = HiddenLetters();
    ASSERT_FALSE(hidden.empty());
    // A letter typed and taken back leaves the solution as it was.
    ASSERT_GE(hidden.size(), 2u);
    Type(hidden.substr(0, 1).c_str());
    EXPECT_EQ(game->menuId(), APPMENU_SOLVETYPED);
    EXPECT_EQ(Command(1012), QVSTATUS_HANDLED);
    EXPECT_EQ(game->menuId(), APPMENU_SOLVE);
    Type(hidden.c_str());
    EXPECT_EQ(game->state(), uint32_t(APPSTATE_ROUNDOVER));
    ASSERT_NE(Box(), nullptr);
    EXPECT_EQ(Narrow(Box()->text()), "You solved it");
    EXPECT_EQ(Command(1007), QVSTATUS_HANDLED);
    ASSERT_TRUE(FramesUntil([&] { return game->roundNumber() == round + 1; }, 10));
  }
  EXPECT_EQ(game->player(0)->gameTotal(), 3000u);  // 1000 x 1 + 1000 x 2
  EXPECT_EQ(user->stats().lastRound1, 1000);
  EXPECT_EQ(user->stats().lastRound2, 2000);
  EXPECT_EQ(game->roundType(), uint32_t(APPROUND_REGULAR));
}

TEST_F(GameRounds, TheTossUpOnlyPrizeRunsDownToNothingAndTheGameIsLost) {
  // 19 letters: the share hidden falls 100, 94, 89 ... 26, 21; at 21 (one above k = 20 in round
  // 1) the prize is already 0, the game's end.
  Begin(3, APPGAMEMODE_TOSSUPS, {u"ABCDEFGHIJKLMNOPQRS", u"SPARE"});
  StartPlaying();
  ASSERT_EQ(game->playerCount(), 1);
  ASSERT_EQ(game->roundNumber(), 1);
  std::vector<int16_t> prizes = {game->prize()};
  ASSERT_TRUE(FramesUntil([&] {
    if (game->prize() != prizes.back()) prizes.push_back(game->prize());
    return game->gameOverDone();
  }));
  EXPECT_EQ(prizes, (std::vector<int16_t>{5000, 4600, 4300, 4000, 3600, 3300, 3000, 2600, 2300, 2000, 1600,
                                          1300, 1000, 600, 300, 0}));
  EXPECT_EQ(game->board()->lettersLeft(), 4);
  EXPECT_EQ(game->result(), uint32_t(APPRESULT_LOST));
  EXPECT_EQ(OverText(), "Game over.");
  EXPECT_EQ(game->player(0)->gameTotal(), 0u);
  Frames(200);
  EXPECT_EQ(user->stats().tossUpGamesPlayed, 1);
  EXPECT_EQ(user->stats().lastTossUpRoundsReached, 1);
  EXPECT_EQ(game->puzzlesTaken, 1u);
}

// ---------------------------------------------------------------------------------------------
// The bonus round

TEST_F(GameRounds, BonusLettersThenAWrongSolutionRetypedThenTheHostsCard) {
  struct Case {
    uint8_t wildCard;
    const char* consonants;  // the user's picks: three, four with the wild card
    const char* shows;       // after the vowel
  } cases[] = {
      {0, "PHM", "PL_NETE_RTH"},
      {1, "PHMD", "PL_NETE_RTH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.consonants);
    BeginAfterRound(3, APPGAMEMODE_NORMAL, 5, {u"PLANET EARTH"});
    game->player(0)->setWildCard(c.wildCard);
    game->player(0)->setGameTotal(4000);
    StartPlaying();
    ASSERT_EQ(game->roundType(), uint32_t(APPROUND_BONUS));
    UntilBonusLetters(c.wildCard != 0);
    EXPECT_EQ(BoardShows(), "_L_NETE_RT_");
    // Consonants first: a vowel's key does nothing yet, nor does a letter given.
    Type("AR");
    EXPECT_EQ(game->lettersCalledCount(), 6);
    const size_t n = std::strlen(c.consonants);
    for (size_t i = 0; i < n; ++i) {
      const char letter[2] = {c.consonants[i], 0};
      Type(letter);
      EXPECT_EQ(game->lettersCalledCount(), 7 + i);
    }
    EXPECT_EQ(game->m_bonusConsonants, n);
    Type("K");  // one consonant more is refused: the keyboard offers the vowels now
    EXPECT_EQ(game->lettersCalledCount(), 6 + n);
    Type("O");
    EXPECT_EQ(game->m_bonusVowels, 1);
    EXPECT_EQ(game->state(), uint32_t(APPSTATE_REVEALING));
    UntilBonusSolve();
    EXPECT_EQ(BoardShows(), c.shows);
    EXPECT_EQ(Countdown(), "0:60");
    Frame(1);
    EXPECT_EQ(Countdown(), "0:59");
    // A wrong solution is taken back and typed again, the clock running on.
    Type("OO");
    EXPECT_EQ(game->state(), uint32_t(APPSTATE_SOLVING));
    EXPECT_EQ(BoardShows(), c.shows);
    EXPECT_EQ(game->menuId(), APPMENU_SOLVE);
    Frame(10);
    EXPECT_EQ(game->solveCountdown(), 5989);
    Type("AA");
    EXPECT_EQ(BoardShows(), "PLANETEARTH");
    EXPECT_EQ(game->state(), uint32_t(APPSTATE_ROUNDOVER));
    const uint32_t prize = game->wheelValue();
    EXPECT_GT(prize, 0u);
    EXPECT_EQ(game->player(0)->gameTotal(), 4000u + prize);
    // The host walks off and shows the card; the game ends only once the card is shown.
    bool cardGrew = false;
    ASSERT_TRUE(FramesUntil([&] {
      if (game->hostSubState() < 8) {
        EXPECT_EQ(Over(), nullptr);
        EXPECT_EQ(game->roundNumber(), 6);
      }
      cardGrew = cardGrew || game->m_hostImage > 805;
      return game->gameOverDone();
    }));
    EXPECT_TRUE(cardGrew);
    EXPECT_EQ(game->result(), uint32_t(APPRESULT_COMPLETE));
    EXPECT_EQ(OverText(), "You won $" + std::to_string(prize) + " in the bonus round and $" +
                              std::to_string(4000 + prize) + " in all.");
    Frames(100);
    EXPECT_EQ(user->stats().lastRounds3to6[3], prize);
    EXPECT_EQ(user->stats().alonePlayed, 1);
    EXPECT_EQ(user->stats().aloneWon, 1);
    EXPECT_EQ(user->stats().totalWinnings, 4000u + prize);
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(GameRounds, TheBonusCountdownRunsOutOnce) {
  BeginAfterRound(3, APPGAMEMODE_NORMAL, 5, {u"PLANET EARTH"});
  game->player(0)->setGameTotal(12345);
  StartPlaying();
  UntilBonusLetters();
  Type("PHMO");
  UntilBonusSolve();
  EXPECT_EQ(game->solveCountdown(), 6000);
  EXPECT_EQ(Countdown(), "0:60");
  Frame(1);
  EXPECT_EQ(Countdown(), "0:59");
  for (int f = 0; f < 254; ++f) Frame(20);
  Frame(19);
  EXPECT_EQ(game->solveCountdown(), 900);
  EXPECT_EQ(Countdown(), "0:09");
  EXPECT_EQ(Over(), nullptr);
  ASSERT_TRUE(FramesUntil([&] { return game->gameOverDone(); }, 100, 20));
  EXPECT_EQ(game->result(), uint32_t(APPRESULT_BONUSTIMEOUT));
  EXPECT_EQ(BoardShows(), "PLANETEARTH");  // the solution is shown
  EXPECT_EQ(OverText(), "Time is up. You won $12345 in this game.");
  Frames(300);
  EXPECT_EQ(user->stats().alonePlayed, 1);
  EXPECT_EQ(user->stats().aloneWon, 1);
  EXPECT_EQ(user->stats().totalWinnings, 12345u);
}

TEST_F(GameRounds, GivingUpTheBonusSolveEndsTheGame) {
  BeginAfterRound(3, APPGAMEMODE_NORMAL, 5, {u"PLANET EARTH"});
  StartPlaying();
  UntilBonusLetters();
  Type("PHMO");
  UntilBonusSolve();
  EXPECT_EQ(Command(1011), QVSTATUS_HANDLED);
  Frames(5);
  EXPECT_TRUE(game->gameOverDone());
  EXPECT_EQ(game->result(), uint32_t(APPRESULT_BONUSTIMEOUT));
  EXPECT_EQ(OverText(), "Time is up. You won $0 in this game.");
}

TEST_F(GameRounds, TheBonusLeaderTakesTheRoundAndAComputerLeaderEndsTheGame) {
  struct Case {
    uint32_t totals[3];
    uint8_t leader;
  } cases[] = {
      {{5000, 5000, 3000}, 0},  // a tie goes to the lower seat
      {{0, 0, 0}, 0},
      {{3000, 5000, 5000}, 1},
      {{4000, 0, 4001}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.leader) * 10000 + int(c.totals[0]));
    BeginAfterRound(0, APPGAMEMODE_NORMAL, 5, {u"PLANET EARTH"});
    for (uint8_t s = 0; s < 3; ++s) game->player(s)->setGameTotal(c.totals[s]);
    StartPlaying();
    EXPECT_EQ(game->currentSeat(), c.leader);
    EXPECT_EQ(game->player(c.leader)->turnFlag(), 1);
    if (c.leader == 0) {
      EXPECT_FALSE(game->gameOverDone());
      EXPECT_EQ(game->player(0)->winner(), 1);
      EXPECT_EQ(game->m_bannerActive, 1);
      ASSERT_NE(Box(), nullptr);
      EXPECT_EQ(Box()->textId(), 2375);
      EXPECT_EQ(Over(), nullptr);
    } else {
      EXPECT_TRUE(game->gameOverDone());
      EXPECT_EQ(game->result(), uint32_t(APPRESULT_COMPUTERLEADS));
      EXPECT_EQ(game->m_bannerActive, 0);
      EXPECT_EQ(Box(), nullptr);
      EXPECT_EQ(OverText(), "A computer contestant leads.");
      Frames(300);
      EXPECT_EQ(user->stats().computerPlayed, 1);
      EXPECT_EQ(user->stats().computerWon, 0);
      EXPECT_EQ(user->stats().lastUserTotal, c.totals[0]);
      EXPECT_EQ(user->stats().totalWinnings, c.totals[0]);
    }
    forms()->closeAll();
    forms()->tick();
  }
}

// ---------------------------------------------------------------------------------------------
// The end of a game and the schedule

TEST_F(GameRounds, TheGameEndsOnceWhenTheGameOverFormCannotOpen) {
  // A damaged game-over record: the form does not open, the game form stays the top form and
  // its round's end finds the result again at every frame.
  source->put(QVF_FORM_RECORD_TYPE, APPFORM_GAMEOVER, std::vector<uint8_t>{1, 2, 3});
  Begin(3, APPGAMEMODE_TOSSUPS, {u"ABCDE", u"SPARE"});
  game->player(0)->setGameTotal(700);
  StartPlaying();
  ASSERT_TRUE(FramesUntil([&] { return game->gameOverDone(); }));
  EXPECT_EQ(game->result(), uint32_t(APPRESULT_LOST));
  Frames(300);
  EXPECT_EQ(Over(), nullptr);
  EXPECT_EQ(game->state(), uint32_t(APPSTATE_ROUNDOVER));
  EXPECT_EQ(user->stats().tossUpGamesPlayed, 1);
  EXPECT_EQ(user->stats().totalWinnings, 700u);
  EXPECT_EQ(game->puzzlesTaken, 1u);
}

TEST_F(GameRounds, TheScheduleFollowsTheModeAndTheSetting) {
  struct Case {
    uint32_t setting, mode;
    uint16_t setRound;  // 0: the round opening chose
    uint16_t round;
    uint32_t type;
    uint16_t wheel;  // 0xFFFF: not set by the round
    int16_t prize;
    uint8_t turns;
    uint16_t menu;  // once the banner has flown in
  } cases[] = {
      {3, APPGAMEMODE_NORMAL, 0, 3, APPROUND_REGULAR, 1, 0, 5, APPMENU_PLAY},
      {3, APPGAMEMODE_DAILY, 0, 3, APPROUND_REGULAR, 1, 0, 5, APPMENU_PLAY},
      {3, APPGAMEMODE_TOSSUPS, 0, 1, APPROUND_TOSSUP, 0xFFFF, 5000, 1, APPMENU_TOSSUP},
      {0, APPGAMEMODE_NORMAL, 0, 1, APPROUND_TOSSUP, 0xFFFF, 0, 1, APPMENU_TOSSUP},
      {2, APPGAMEMODE_DAILY, 0, 1, APPROUND_TOSSUP, 0xFFFF, 0, 1, APPMENU_TOSSUP},
      {1, APPGAMEMODE_NORMAL, 2, 2, APPROUND_TOSSUP, 0xFFFF, 0, 1, APPMENU_TOSSUP},
      {1, APPGAMEMODE_NORMAL, 4, 4, APPROUND_JACKPOT, 2, 5000, 99, APPMENU_PLAY},
      {0, APPGAMEMODE_NORMAL, 5, 5, APPROUND_MYSTERY, 3, 0, 99, APPMENU_PLAY},
      {3, APPGAMEMODE_TOSSUPS, 6, 6, APPROUND_TOSSUP, 0xFFFF, 5000, 1, APPMENU_TOSSUP},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    if (c.setRound)
      BeginAfterRound(c.setting, c.mode, uint16_t(c.setRound - 1), {u"CAT IN A HAT", u"SPARE"});
    else
      Begin(c.setting, c.mode, {u"CAT IN A HAT", u"SPARE"});
    const uint16_t wheelBefore = game->wheel()->wheelIndex();
    StartPlaying();
    EXPECT_EQ(game->roundNumber(), c.round);
    EXPECT_EQ(game->roundType(), c.type);
    EXPECT_EQ(game->wheel()->wheelIndex(), c.wheel == 0xFFFF ? wheelBefore : c.wheel);
    EXPECT_EQ(game->prize(), c.prize);
    for (uint8_t s = 0; s < game->playerCount(); ++s)
      EXPECT_EQ(game->player(s)->turnsLeft(), c.turns) << int(s);
    EXPECT_EQ(game->menuId(), APPMENU_SPIN);
    UntilAction();
    EXPECT_EQ(game->menuId(), c.menu);
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(GameRounds, RoundSevenEndsTheGameWithoutAPuzzle) {
  struct Case {
    uint32_t setting, mode, result;
    const char* text;
  } cases[] = {
      {3, APPGAMEMODE_NORMAL, APPRESULT_COMPLETE, "You won $0 in the bonus round and $2500 in all."},
      {0, APPGAMEMODE_DAILY, APPRESULT_COMPLETE, "You won $0 in the bonus round and $2500 in all."},
      {3, APPGAMEMODE_TOSSUPS, APPRESULT_TOSSUPSDONE, "All toss-ups played."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result * 10 + c.mode);
    BeginAfterRound(c.setting, c.mode, 6, {u"CAT"});
    game->player(0)->setGameTotal(2500);
    StartPlaying();
    EXPECT_TRUE(game->gameOverDone());
    EXPECT_EQ(game->result(), c.result);
    EXPECT_EQ(game->puzzlesTaken, 0u);
    EXPECT_EQ(OverText(), c.text);
    Frames(100);
    const CAppUserStats& st = user->stats();
    EXPECT_EQ(st.totalWinnings, 2500u);
    if (c.mode == APPGAMEMODE_TOSSUPS) {
      EXPECT_EQ(st.tossUpGamesPlayed, 1);
      EXPECT_EQ(st.tossUpBestGame, 2500u);
      EXPECT_EQ(st.lastTossUpRoundsReached, 7);
    } else if (c.setting == 3) {
      EXPECT_EQ(st.alonePlayed, 1);
      EXPECT_EQ(st.aloneWon, 1);
    } else {
      EXPECT_EQ(st.computerPlayed, 1);
      EXPECT_EQ(st.computerWon, 1);
    }
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(GameRounds, NoPuzzleOpensTheAlertAndStartsNoRound) {
  Begin(0, APPGAMEMODE_NORMAL, {});
  StartPlaying();
  EXPECT_NE(forms()->findForm(APPFORM_NOPUZZLE), nullptr);
  EXPECT_EQ(game->board()->tileCount(), 0);
  EXPECT_EQ(game->m_bannerActive, 0);
  Frames(100);
  EXPECT_FALSE(game->gameOverDone());
  EXPECT_EQ(game->roundNumber(), 1);
  EXPECT_EQ(game->board()->tileCount(), 0);
}

}  // namespace
