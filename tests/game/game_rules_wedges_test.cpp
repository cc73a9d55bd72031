// The rules of the regular, jackpot and mystery rounds played end to end: the real game form
// on the framework, the user spinning with the buttons and the power meter, calling letters on
// the keyboard and answering the message boxes with their commands, every wedge of the wheel,
// vowels, solving and passing the turn. Money, tokens, the wedges taken, the marquee, the
// boxes and the sounds are read after each move.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/app_form_game.h"
#include "game/app_form_gameover.h"
#include "game/app_game_board.h"
#include "game/app_game_keyboard.h"
#include "game/app_game_player.h"
#include "tests/game/game_wedges_env.h"

namespace {

using vzgame::wedges::GamePlayEnv;
using vzgame::wedges::PlayedBox;
using vzgame::wedges::PlayedGameForm;

constexpr uint32_t kAlone = APPPLAYERSETTING_ALONE;
constexpr uint32_t kOpponents = 0;  // two computer contestants of the lowest skill
constexpr uint16_t kYes = 1005, kNo = 1006, kOk = 1007;

// A box as a test expects it: the text id, or 0 and the composed text.
struct Expected {
  uint16_t textId;
  const char* text;
};

class WedgeRules : public GamePlayEnv {
 protected:
  CAppGamePlayer* User() { return game->player(0); }
  bool MarqueeShowed(const std::string& text) const {
    for (const std::string& m : marquee)
      if (m == text) return true;
    return false;
  }
  // The boxes put up since the last call, checked against the expected ones.
  void ExpectBoxes(const std::vector<Expected>& expected) {
    std::vector<std::pair<uint16_t, std::string>> got, want;
    for (size_t i = seenBoxes; i < game->boxes.size(); ++i)
      got.emplace_back(game->boxes[i].textId, game->boxes[i].text);
    for (const Expected& e : expected) want.emplace_back(e.textId, e.text);
    EXPECT_EQ(got, want);
    seenBoxes = game->boxes.size();
  }
  // The sounds started since the last call.
  std::vector<uint16_t> NewSounds() {
    std::vector<uint16_t> s(game->sounds.begin() + long(seenSounds), game->sounds.end());
    seenSounds = game->sounds.size();
    return s;
  }
  void ForgetLogs() {
    seenBoxes = game->boxes.size();
    seenSounds = game->sounds.size();
    marquee.clear();
  }
  // The user solves the round at once (the solve button, the whole solution typed, the box
  // closed) and the next round starts: the way to the later rounds, whose wheels take over
  // the specials the regular wheel put on.
  void SolveRound(const char* solution) {
    Tap(APPGADGET_SOLVE);
    ASSERT_EQ(game->state(), uint32_t(APPSTATE_SOLVING));
    Type(solution);
    ASSERT_EQ(game->state(), uint32_t(APPSTATE_ROUNDOVER));
    ASSERT_TRUE(PlayOn({kOk}));
  }
  // What the wheel shows at the wedge where the last spin stopped.
  uint32_t WedgeNow() { return bigWheel->valueAt(uint8_t(game->wheel()->position()), 0); }

  size_t seenBoxes = 0, seenSounds = 0;
};

// ---------------------------------------------------------------------------------------------
// The wedges of the regular wheel: one spin and one consonant each

TEST_F(WedgeRules, EveryWedgeOfTheRegularWheelPaysByTheTiles) {
  struct Case {
    const char* what;
    uint32_t wedge;
    const char16_t* puzzle;
    const char* letter;  // "" for a wedge that takes none
    uint32_t moneyBefore;
    uint8_t wildCardBefore;
    std::vector<uint16_t> answers;  // the boxes that come up, answered in order
    uint32_t money;
    uint8_t freeSpin, wildCard, turns;
    std::vector<uint16_t> sounds;
    const char* message;
    std::vector<Expected> boxes;
    uint32_t wedgeAfter;  // what the same wedge reads afterwards
  } cases[] = {
      {"5000 x 7, the last consonant",
       5000,
       u"BBBBBBB A",
       "B",
       0,
       0,
       {kOk},
       35000,
       0,
       0,
       5,
       {},
       "There are 7 Bs",
       {{2311, ""}},
       5000},
      {"one tile", 900, u"BANANA SPLIT", "P", 0, 0, {}, 900, 0, 0, 5, {}, "There is 1 P", {}, 900},
      {"wild card: 700 a tile, the token, then the question",
       APPWEDGE_WILDCARD,
       u"BANANA",
       "N",
       0,
       0,
       {kOk, kNo},
       1400,
       0,
       1,
       5,
       {},
       "There are 2 Ns",
       {{0, "You won the wild card"}, {2297, ""}},
       700},
      {"free spin: 300 a tile and the token",
       APPWEDGE_FREESPIN,
       u"BANANA",
       "N",
       0,
       0,
       {kOk},
       600,
       1,
       0,
       5,
       {},
       "There are 2 Ns",
       {{0, "You won a free spin"}},
       300},
      {"missing consonant", 500, u"BANANA", "T", 300, 0, {}, 300, 0, 0, 4, {4006}, "There is no T", {}, 500},
      {"lose a turn",
       APPWEDGE_LOSETURN,
       u"BANANA",
       "",
       1200,
       1,
       {},
       1200,
       0,
       1,
       4,
       {},
       "You lost a turn",
       {},
       0},
      {"bankrupt takes the money and the wild card",
       APPWEDGE_BANKRUPT,
       u"BANANA",
       "",
       800,
       1,
       {},
       0,
       0,
       0,
       4,
       {4000},
       "You went bankrupt",
       {},
       APPWEDGE_BANKRUPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartGame(kAlone, {c.puzzle}, 0, APPGAMEMODE_NORMAL, [&](PlayedGameForm* g) {
      g->player(0)->setRoundMoney(c.moneyBefore);
      g->player(0)->setWildCard(c.wildCardBefore);
    });
    ASSERT_EQ(game->roundType(), uint32_t(APPROUND_REGULAR));
    ASSERT_EQ(game->wheel()->wheelIndex(), 1);
    ForgetLogs();
    SpinTo(c.wedge);
    if (c.letter[0]) {
      ASSERT_EQ(game->state(), uint32_t(APPSTATE_CONSONANT));
      ASSERT_TRUE(game->keyboard()->shown());
      Type(c.letter);
    }
    ASSERT_TRUE(PlayOn(c.answers));
    EXPECT_EQ(User()->roundMoney(), c.money);
    EXPECT_EQ(User()->freeSpin(), c.freeSpin);
    EXPECT_EQ(User()->wildCard(), c.wildCard);
    EXPECT_EQ(User()->turnsLeft(), c.turns);
    EXPECT_EQ(game->currentSeat(), 0);
    EXPECT_EQ(NewSounds(), c.sounds);
    EXPECT_TRUE(MarqueeShowed(c.message)) << c.message;
    ExpectBoxes(c.boxes);
    EXPECT_EQ(WedgeNow(), c.wedgeAfter);
    forms()->closeAll();
    forms()->tick();
    game = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Vowels

TEST_F(WedgeRules, TheUserBuysAVowelWithAtLeast250AndAMissingOnePassesSilently) {
  struct Case {
    uint32_t moneyBefore;
    const char* vowel;
    bool bought;
    uint32_t money;
    uint8_t turns;
    const char* message;
  } cases[] = {
      {249, "A", false, 249, 5, ""},
      {250, "A", true, 0, 5, "There are 3 As"},
      {1000, "E", true, 750, 4, "There is no E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moneyBefore);
    StartGame(kAlone, {u"BANANA SPLIT"}, 0, APPGAMEMODE_NORMAL,
              [&](PlayedGameForm* g) { g->player(0)->setRoundMoney(c.moneyBefore); });
    ForgetLogs();
    Tap(APPGADGET_BUYVOWEL);
    if (!c.bought) {
      EXPECT_EQ(game->state(), uint32_t(APPSTATE_ACTION));
      EXPECT_FALSE(game->keyboard()->shown());
      EXPECT_EQ(User()->roundMoney(), c.money);
    } else {
      ASSERT_EQ(game->state(), uint32_t(APPSTATE_VOWEL));
      EXPECT_EQ(User()->roundMoney(), c.moneyBefore - 250);
      ASSERT_TRUE(game->keyboard()->shown());
      Type("N");  // the consonants are off the keyboard
      EXPECT_EQ(game->state(), uint32_t(APPSTATE_VOWEL));
      Type(c.vowel);
      ASSERT_TRUE(PlayOn());
      EXPECT_EQ(User()->roundMoney(), c.money);  // vowels earn nothing
      EXPECT_EQ(User()->turnsLeft(), c.turns);
      EXPECT_TRUE(MarqueeShowed(c.message)) << c.message;
    }
    EXPECT_EQ(NewSounds(), std::vector<uint16_t>{});
    ExpectBoxes({});
    forms()->closeAll();
    forms()->tick();
    game = nullptr;
  }
}

TEST_F(WedgeRules, TheLastVowelIsAnnouncedWithItsSound) {
  StartGame(kAlone, {u"BANANA"}, 0, APPGAMEMODE_NORMAL,
            [](PlayedGameForm* g) { g->player(0)->setRoundMoney(500); });
  ForgetLogs();
  Tap(APPGADGET_BUYVOWEL);
  Type("A");
  ASSERT_TRUE(PlayOn({kOk}));
  ExpectBoxes({{2312, ""}});
  EXPECT_EQ(NewSounds(), std::vector<uint16_t>{4005});
  EXPECT_EQ(game->vowelsLeft(), 0);
  // No vowel is left to buy, whatever the money.
  Tap(APPGADGET_BUYVOWEL);
  EXPECT_EQ(game->state(), uint32_t(APPSTATE_ACTION));
}

// ---------------------------------------------------------------------------------------------
// Tokens: the free spin and the wild card

TEST_F(WedgeRules, AFreeSpinIsOfferedWhenTheTurnWouldPassAndKeptWhenDeclined) {
  struct Case {
    const char* what;
    uint32_t setting;
    uint32_t wedge;
    const char* letter;
    uint16_t answer;
    uint8_t freeSpin, turns, current;
    std::vector<uint16_t> sounds;
  } cases[] = {
      {"missing consonant, used", kAlone, 500, "T", kYes, 0, 5, 0, {4006}},
      {"missing consonant, declined", kAlone, 500, "T", kNo, 1, 4, 0, {4006}},
      {"lose a turn, used", kAlone, APPWEDGE_LOSETURN, "", kYes, 0, 5, 0, {}},
      {"bankrupt, declined", kAlone, APPWEDGE_BANKRUPT, "", kNo, 1, 4, 0, {4000}},
      {"declined with opponents: the next seat", kOpponents, 500, "T", kNo, 1, 99, 1, {4006}},
      {"used with opponents: the user goes on", kOpponents, 500, "T", kYes, 0, 99, 0, {4006}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartGame(c.setting, {u"BANANA"}, 3);
    // The free spin won on its wedge.
    SpinTo(APPWEDGE_FREESPIN);
    Type("N");
    ASSERT_TRUE(PlayOn({kOk}));
    ASSERT_EQ(User()->freeSpin(), 1);
    ForgetLogs();
    SpinTo(c.wedge);
    if (c.letter[0]) Type(c.letter);
    // The question stops the machine in state 10 until it is answered.
    ASSERT_TRUE(FramesUntil([&] { return Box() != nullptr; }, 100));
    EXPECT_EQ(game->state(), uint32_t(APPSTATE_PASSING));
    EXPECT_EQ(Box()->textId(), 2295);
    for (int f = 0; f < 50; ++f) Frame();
    EXPECT_EQ(game->currentSeat(), 0);
    Answer(c.answer);
    EXPECT_EQ(User()->freeSpin(), c.freeSpin);
    EXPECT_EQ(User()->turnsLeft(), c.turns);
    EXPECT_EQ(game->currentSeat(), c.current);
    EXPECT_EQ(NewSounds(), c.sounds);
    ExpectBoxes({{2295, ""}});
    if (c.current == 0) {
      ASSERT_TRUE(PlayOn());
      EXPECT_TRUE(game->getGadget(APPGADGET_SPIN) != nullptr);
    }
    forms()->closeAll();
    forms()->tick();
    game = nullptr;
  }
}

TEST_F(WedgeRules, TheWildCardCallsOneMoreConsonantAtTheSameWedge) {
  StartGame(kAlone, {u"BANANA SPLIT"});
  SpinTo(APPWEDGE_WILDCARD);
  Type("N");
  // Won: its box first; then, the board at rest, the question (declined: the card is kept).
  ASSERT_TRUE(PlayOn({kOk, kNo}));
  ASSERT_EQ(User()->wildCard(), 1);
  EXPECT_EQ(User()->roundMoney(), 1400u);
  ForgetLogs();

  // The next turn on 550: the question comes once, and yes calls a consonant at 550 again.
  SpinTo(550);
  Type("S");
  ASSERT_TRUE(FramesUntil([&] { return Box() != nullptr; }, 500));
  EXPECT_EQ(Box()->textId(), 2297);
  Answer(kYes);
  EXPECT_EQ(User()->wildCard(), 0);
  ASSERT_EQ(game->state(), uint32_t(APPSTATE_CONSONANT));
  ASSERT_TRUE(game->keyboard()->shown());
  Type("NA");  // called already, and a vowel: neither is taken
  EXPECT_EQ(game->state(), uint32_t(APPSTATE_CONSONANT));
  Type("P");
  ASSERT_TRUE(PlayOn());
  EXPECT_EQ(User()->roundMoney(), 1400u + 550 + 550);
  ExpectBoxes({{2297, ""}});
  EXPECT_EQ(User()->turnsLeft(), 5);
  EXPECT_EQ(std::string(vzgame::wedges::NarrowText(game->lettersCalled())), "NSP");

  // The card gone, a found consonant asks nothing more.
  SpinTo(300);
  Type("L");
  ASSERT_TRUE(PlayOn());
  ExpectBoxes({});
  EXPECT_EQ(User()->roundMoney(), 1400u + 550 + 550 + 300);
}

TEST_F(WedgeRules, TheWildCardsExtraConsonantThatMissesPassesTheTurn) {
  StartGame(kAlone, {u"BANANA SPLIT"}, 0, APPGAMEMODE_NORMAL,
            [](PlayedGameForm* g) { g->player(0)->setWildCard(1); });
  SpinTo(400);
  Type("N");
  ASSERT_TRUE(FramesUntil([&] { return Box() != nullptr; }, 500));
  ASSERT_EQ(Box()->textId(), 2297);
  ForgetLogs();
  Answer(kYes);
  Type("Z");
  ASSERT_TRUE(PlayOn());
  EXPECT_EQ(NewSounds(), std::vector<uint16_t>{4006});
  EXPECT_EQ(User()->turnsLeft(), 4);
  EXPECT_EQ(User()->wildCard(), 0);
  EXPECT_EQ(User()->roundMoney(), 800u);
  EXPECT_TRUE(MarqueeShowed("There is no Z"));
}

// ---------------------------------------------------------------------------------------------
// The jackpot round

TEST_F(WedgeRules, TheJackpotPotGrowsByEverySpinThatLandsOnAValue) {
  StartGame(kAlone, {u"CAT", u"BANANA SPLIT"});
  SolveRound("CAT");
  ASSERT_EQ(game->roundType(), uint32_t(APPROUND_JACKPOT));
  ForgetLogs();
  ASSERT_EQ(game->wheel()->wheelIndex(), 2);
  EXPECT_EQ(game->prize(), 5000);
  struct Step {
    uint32_t wedge;
    const char* letter;
    std::vector<uint16_t> answers;
    int16_t pot;
    uint32_t money;
  } steps[] = {
      {800, "N", {}, 5800, 1600},
      {APPWEDGE_WILDCARD, "S", {kOk, kNo}, 6100, 2300},  // +300
      {APPWEDGE_FREESPIN, "P", {kOk, kNo}, 6400, 2600},  // +300; the wild card asked again
      {APPWEDGE_JACKPOT, "L", {kNo}, 6900, 3100},        // +500; the claim declined
      {APPWEDGE_LOSETURN, "", {kNo}, 6900, 3100},        // the free spin declined
      {APPWEDGE_BANKRUPT, "", {kYes}, 6900, 0},          // the free spin used
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.wedge);
    SpinTo(s.wedge);
    if (s.letter[0]) Type(s.letter);
    ASSERT_TRUE(PlayOn(s.answers));
    EXPECT_EQ(game->prize(), s.pot);
    EXPECT_EQ(User()->roundMoney(), s.money);
  }
  EXPECT_EQ(User()->turnsLeft(), 4);  // the lost turn; bankrupt was saved by the free spin
  EXPECT_EQ(User()->freeSpin(), 0);
  EXPECT_EQ(User()->wildCard(), 0);
  EXPECT_EQ(game->jackpotClaimed(), 0);
  ExpectBoxes({{0, "You won the wild card"},
               {2297, ""},
               {0, "You won a free spin"},
               {2297, ""},
               {2293, ""},
               {2295, ""},
               {2295, ""}});
}

TEST_F(WedgeRules, TheJackpotClaimedPaysThePotToASolveAndStaysClaimedAfterAFailedOne) {
  for (bool solved : {true, false}) {
    SCOPED_TRACE(solved);
    StartGame(kAlone, {u"CAT", u"BANANA SPLIT", u"NEXT ROUND"});
    SolveRound("CAT");
    SpinTo(APPWEDGE_JACKPOT);
    Type("N");
    ASSERT_TRUE(FramesUntil([&] { return Box() != nullptr; }, 500));
    ASSERT_EQ(Box()->textId(), 2293);
    EXPECT_EQ(game->prize(), 5500);
    EXPECT_EQ(User()->roundMoney(), 1000u);  // 500 a tile
    ForgetLogs();
    Answer(kYes);
    EXPECT_EQ(game->jackpotClaimed(), 1);
    ASSERT_EQ(game->state(), uint32_t(APPSTATE_SOLVING));
    ASSERT_TRUE(game->keyboard()->shown());
    // The jackpot wedge is off the wheel: it reads as the plain 500 beneath.
    EXPECT_EQ(WedgeNow(), 500u);
    if (solved) {
      Type("BAAASPLIT");
      ASSERT_EQ(game->state(), uint32_t(APPSTATE_ROUNDOVER));
      EXPECT_EQ(User()->gameTotal(), 1000u + 5500);
      EXPECT_EQ(User()->roundMoney(), 0u);
      ExpectBoxes({{0, "You solved it"}});
      EXPECT_EQ(Box()->menuId(), 11);
      Answer(kOk);
      ASSERT_TRUE(PlayOn());
      EXPECT_EQ(game->roundNumber(), 5);
      EXPECT_EQ(game->jackpotClaimed(), 0);
      EXPECT_EQ(game->prize(), 0);
    } else {
      Type("BAAASPLIP");
      ASSERT_TRUE(PlayOn());
      EXPECT_EQ(NewSounds(), std::vector<uint16_t>{4006});
      EXPECT_EQ(User()->turnsLeft(), 4);
      EXPECT_EQ(User()->gameTotal(), 0u);
      EXPECT_EQ(User()->roundMoney(), 1000u);
      EXPECT_EQ(game->prize(), 5500);
      EXPECT_EQ(game->jackpotClaimed(), 1);
      EXPECT_FALSE(game->board()->isSolved());
      // The board shows what it showed before the solve: the Ns only.
      EXPECT_EQ(game->board()->lettersLeft(), 9);
      // Spun again, the taken wedge pays 500 and asks nothing.
      SpinTo(500);
      Type("S");
      ASSERT_TRUE(PlayOn());
      ExpectBoxes({});
      EXPECT_EQ(game->prize(), 6000);
    }
    forms()->closeAll();
    forms()->tick();
    game = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// The mystery round

TEST_F(WedgeRules, TheMysteryWedgeRisksTheRoundForTenThousandOrPaysAThousandATile) {
  struct Case {
    const char* what;
    uint16_t answer;
    uint32_t draw;
    std::vector<uint16_t> after;  // answers to the boxes that follow
    uint32_t money, total;
    uint8_t turns;
    std::vector<uint16_t> sounds;
    std::vector<Expected> boxes;
    const char* message;
    uint32_t wedgeAfter;
  } cases[] = {
      {"accepted and won", kYes, 0, {kOk}, 700, 10000, 5, {}, {{2299, ""}, {0, "You won 10000"}}, "", 1000},
      {"accepted and lost", kYes, 1, {kOk}, 0, 0, 4, {4000}, {{2299, ""}, {0, "You lost it all"}}, "", 1000},
      {"declined", kNo, 0, {}, 2700, 0, 5, {}, {{2299, ""}}, "There are 2 Ns", APPWEDGE_MYSTERY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartGame(kAlone, {u"CAT", u"DOG", u"BANANA SPLIT"});
    SolveRound("CAT");
    SolveRound("DOG");
    ASSERT_EQ(game->roundType(), uint32_t(APPROUND_MYSTERY));
    User()->setRoundMoney(700);
    ForgetLogs();
    SpinTo(APPWEDGE_MYSTERY);
    Type("N");
    // No money and no letter message for now: the question follows the reveal.
    EXPECT_EQ(User()->roundMoney(), 700u);
    EXPECT_EQ(game->mysteryLetter(), 'N');
    ASSERT_TRUE(FramesUntil([&] { return Box() != nullptr; }, 500));
    ASSERT_EQ(Box()->textId(), 2299);
    EXPECT_FALSE(MarqueeShowed("There are 2 Ns"));
    vzgame::wedges::g_playDraws.push_back(c.draw);
    Answer(c.answer);
    ASSERT_TRUE(PlayOn(c.after));
    EXPECT_EQ(User()->roundMoney(), c.money);
    EXPECT_EQ(User()->gameTotal(), c.total);
    EXPECT_EQ(User()->turnsLeft(), c.turns);
    EXPECT_EQ(game->mysteryLetter(), 0);
    EXPECT_EQ(NewSounds(), c.sounds);
    ExpectBoxes(c.boxes);
    if (c.message[0]) { EXPECT_TRUE(MarqueeShowed(c.message)) << c.message; }
    EXPECT_EQ(WedgeNow(), c.wedgeAfter);
    // Both mystery wedges go together.
    EXPECT_EQ(bigWheel->valueAt(uint8_t(WedgeMiddle(17)), 0), c.wedgeAfter);
    forms()->closeAll();
    forms()->tick();
    game = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// Solving

TEST_F(WedgeRules, ARightSolveBanksTheRoundAndAWrongOneUsesTheTurn) {
  StartGame(kAlone, {u"BANANA SPLIT", u"NEXT ROUND"});
  SpinTo(500);
  Type("N");
  ASSERT_TRUE(PlayOn());
  ForgetLogs();

  // Wrong: the letter that does not fit ends the attempt with the buzzer.
  Tap(APPGADGET_SOLVE);
  ASSERT_EQ(game->state(), uint32_t(APPSTATE_SOLVING));
  EXPECT_EQ(game->menuId(), APPMENU_SOLVE);
  Type("BAAAS");
  EXPECT_EQ(game->menuId(), APPMENU_SOLVETYPED);
  EXPECT_EQ(game->state(), uint32_t(APPSTATE_SOLVING));  // judged when the last tile is typed
  Type("PLIP");
  ASSERT_TRUE(PlayOn());
  EXPECT_EQ(NewSounds(), std::vector<uint16_t>{4006});
  EXPECT_EQ(User()->turnsLeft(), 4);
  EXPECT_EQ(User()->roundMoney(), 1000u);
  EXPECT_EQ(game->board()->lettersLeft(), 9);

  // Given up through the menu: the same.
  Tap(APPGADGET_SOLVE);
  ASSERT_EQ(game->state(), uint32_t(APPSTATE_SOLVING));
  ASSERT_EQ(game->onMenu(CQVFMenuEvent{APPMENU_SOLVE, QVFMENU_CHOSEN, 1011}), QVSTATUS_HANDLED);
  ASSERT_TRUE(PlayOn());
  EXPECT_EQ(NewSounds(), std::vector<uint16_t>{4006});
  EXPECT_EQ(User()->turnsLeft(), 3);

  // Right: the round money is banked, no pot outside the claimed jackpot.
  Tap(APPGADGET_SOLVE);
  Type("BAAASPLIT");
  ASSERT_EQ(game->state(), uint32_t(APPSTATE_ROUNDOVER));
  EXPECT_EQ(User()->gameTotal(), 1000u);
  EXPECT_EQ(User()->roundMoney(), 0u);
  EXPECT_TRUE(game->board()->isSolved());
  ExpectBoxes({{0, "You solved it"}});
  EXPECT_EQ(NewSounds(), std::vector<uint16_t>{});
  Answer(kOk);
  ASSERT_TRUE(PlayOn());
  EXPECT_EQ(game->roundNumber(), 4);
  EXPECT_EQ(game->roundType(), uint32_t(APPROUND_JACKPOT));
  EXPECT_EQ(User()->turnsLeft(), 5);
}

// ---------------------------------------------------------------------------------------------
// Passing the turn

TEST_F(WedgeRules, PassingTheTurnByTheTable) {
  struct Case {
    const char* what;
    uint32_t setting;
    uint8_t turnsBefore;
    uint8_t freeSpin;
    uint16_t answer;  // to the free-spin question
    uint32_t state;
    uint8_t current;
    uint8_t turns;
    uint32_t result;
  } cases[] = {
      {"opponents: the next seat", kOpponents, 99, 0, 0, APPSTATE_PASSING, 1, 99, 0},
      {"opponents, free spin used", kOpponents, 99, 1, kYes, APPSTATE_ACTION, 0, 99, 0},
      {"opponents, free spin declined", kOpponents, 99, 1, kNo, APPSTATE_PASSING, 1, 99, 0},
      {"alone: a turn used", kAlone, 5, 0, 0, APPSTATE_PASSING, 0, 4, 0},
      {"alone, free spin declined", kAlone, 5, 1, kNo, APPSTATE_PASSING, 0, 4, 0},
      {"alone, the last turn: the game is lost", kAlone, 1, 0, 0, APPSTATE_ROUNDOVER, 0, 0, APPRESULT_LOST},
      {"alone, the last turn saved by the free spin", kAlone, 1, 1, kYes, APPSTATE_ACTION, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartGame(c.setting, {u"BANANA"}, 3, APPGAMEMODE_NORMAL,
              [&](PlayedGameForm* g) { g->player(0)->setFreeSpin(c.freeSpin); });
    User()->setTurnsLeft(c.turnsBefore);
    ForgetLogs();
    SpinTo(500);
    Type("T");
    if (c.freeSpin) {
      ASSERT_NE(Box(), nullptr);
      EXPECT_EQ(Box()->textId(), 2295);
      Answer(c.answer);
    }
    EXPECT_EQ(game->state(), c.state);
    EXPECT_EQ(game->currentSeat(), c.current);
    EXPECT_EQ(User()->turnsLeft(), c.turns);
    EXPECT_EQ(game->result(), c.result);
    // The turn flag moves on with the turn; a lost game leaves it off.
    EXPECT_EQ(User()->turnFlag(), c.current == 0 && !c.result ? 1 : 0);
    if (c.current != 0) { EXPECT_EQ(game->player(c.current)->turnFlag(), 1); }
    EXPECT_EQ(NewSounds(), std::vector<uint16_t>{4006});
    if (c.result) {
      // The round ends and the game with it: the game-over form with the result's text.
      // The keyboard is gone and the letter's bubble closes: a hidden contestant's would not.
      EXPECT_FALSE(game->keyboard()->shown());
      EXPECT_EQ(User()->shown(), 1);
      ASSERT_TRUE(FramesUntil([&] { return game->gameOverDone() != 0; }, 500));
      auto* over = dynamic_cast<CAppGameOverForm*>(forms()->findForm(APPFORM_GAMEOVER));
      ASSERT_NE(over, nullptr);
      EXPECT_EQ(vzgame::wedges::NarrowText(over->getGadgetText(CAppGameOverForm::kLabelId)), "Game over.");
    }
    forms()->closeAll();
    forms()->tick();
    game = nullptr;
  }
}

// ---------------------------------------------------------------------------------------------
// The computer contestants' answers

// A computer contestant spins where the test wants it (its strength is a draw, scripted here)
// and calls a consonant of the puzzle; it answers the question of its wedge itself: it
// declines the jackpot, takes the mystery risk and is never asked about its wild card.
TEST_F(WedgeRules, ComputerContestantsAnswerTheirQuestionsThemselvesOncePerTurn) {
  struct Case {
    const char* what;
    uint16_t round;
    uint32_t wedge;
    uint8_t wildCard;
    uint32_t money, total;
    std::vector<Expected> boxes;
    int16_t pot;
  } cases[] = {
      {"declines the jackpot", 4, APPWEDGE_JACKPOT, 0, 500, 0, {}, 5000 + 300 + 500},
      {"takes the mystery risk", 5, APPWEDGE_MYSTERY, 0, 0, 10000, {{0, "Player 2 won 10000"}}, 0},
      {"keeps its wild card unasked", 3, 600, 1, 600, 0, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartGame(kOpponents, {u"BANANA"}, c.round, APPGAMEMODE_NORMAL,
              [&](PlayedGameForm* g) { g->player(1)->setWildCard(c.wildCard); });
    SpinTo(300);
    ForgetLogs();
    // Where the computer's spin must land, and the strength that takes it there.
    const int target = TargetRotation(c.wedge);
    ASSERT_GE(target, 0);
    int power = -1, best = 4;
    for (int p = 0; p < 100; ++p) {
      const int off =
          std::abs(((game->wheel()->position() - Turned(uint32_t(p))) % 256 + 256) % 256 - target);
      if (off < best) {
        best = off;
        power = p;
      }
    }
    if (power < 0) {
      power = 60;
      game->wheel()->setPosition(uint16_t((target + Turned(60)) % 256));
    }
    vzgame::wedges::g_playDraws.push_back(uint32_t(power));
    Type("T");  // not in the puzzle: the turn goes to seat 1
    ASSERT_EQ(game->currentSeat(), 1);
    CAppGamePlayer* computer = game->player(1);
    ASSERT_TRUE(FramesUntil([&] { return game->state() == APPSTATE_REVEALING; }, 2000));
    EXPECT_EQ(game->wheelValue(), c.wedge);
    // With the draws at 0 it calls the first consonant of the alphabet on the board.
    EXPECT_EQ(std::string(vzgame::wedges::NarrowText(game->lettersCalled())), "TB");
    // The reveal over, the question's answer puts the computer back in state 1 at once.
    ASSERT_TRUE(FramesUntil([&] { return game->state() != APPSTATE_REVEALING; }, 2000));
    EXPECT_EQ(game->state(), uint32_t(APPSTATE_ACTION));
    EXPECT_EQ(game->currentSeat(), 1);
    EXPECT_EQ(computer->roundMoney(), c.money);
    EXPECT_EQ(computer->gameTotal(), c.total);
    EXPECT_EQ(computer->wildCard(), c.wildCard);
    EXPECT_EQ(game->jackpotClaimed(), 0);
    EXPECT_EQ(game->mysteryLetter(), 0);
    if (c.round == 4) { EXPECT_EQ(game->prize(), c.pot); }
    ExpectBoxes(c.boxes);
    forms()->closeAll();
    forms()->tick();
    game = nullptr;
  }
}

}  // namespace
