// The game form's rules and turn state machine, driven through their operations on a started
// headless framework: a real board and real contestants, scripted draws, a stepped clock, and
// a test form that answers the wheel's value, the game mode and the puzzles itself and logs
// the sounds and message boxes it would give.
#include "game/app_form_game.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/qv_system.h"
#include "game/app_form_user.h"
#include "game/app_gadget_mybutton.h"
#include "game/app_game_board.h"
#include "game/app_game_player.h"
#include "game/app_layout.h"
#include "platform/qv_platform.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_resource_manager.h"
#include "tests/qvf/form_test_env.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// Scripted draws: each draw answers the next value (QVRandom takes it modulo its range);
// an empty script answers 0.
std::deque<uint32_t> g_draws;
// Values leave the queue from the front, so the order in which the form draws decides which value
// it gets. Draws that a test does not use stay queued for its later steps until SetUp clears them.
uint32_t ScriptedDraw(void*) {
  if (g_draws.empty()) return 0;
  const uint32_t v = g_draws.front();
  g_draws.pop_front();
  return v;
}

// A seeded generator for whole games.
uint32_t g_seed = 1;
// A linear congruential step on a 32-bit state that wraps by unsigned arithmetic. The result is
// bits 16 to 30, so it lies in 0 to 32767: seed 1 gives the state 1103527590 and the draw 16838.
// The same seed and the same order of draws replay the same game.
uint32_t SeededDraw(void*) {
  g_seed = g_seed * 1103515245u + 12345u;
  return (g_seed >> 16) & 0x7FFF;
}

// The clock is in milliseconds and moves only when a test steps it, so real time has no effect on
// a countdown or an animation.
uint64_t g_ms = 100000;
uint64_t SteppedClock(void*) { return g_ms; }

// A null text becomes an empty string, so a box opened by text id can be logged like one with a
// composed text. The cast relies on WCHAR being a 16-bit unit, and the string is read up to its
// terminator.
std::u16string Text(const WCHAR* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u""; }

// One logged message box. The text is held as a copy because the form may compose it in a local
// buffer that is gone by the time the test looks at it.
struct Box {
  uint16_t textId, menuId;
  std::u16string text;
};

// Opens the form's protected state to the tests and replaces its links to the outside: wheel,
// mode, puzzles, sounds and boxes. The rules that run are still those of the base class. A test
// can therefore put the machine into one state, call one operation and read the result from the
// members and the logs.
class TestGameForm : public CAppGameForm {
 public:
  using CAppGameForm::m_bannerActive;
  using CAppGameForm::m_bestRoundAmount;
  using CAppGameForm::m_bestRoundCelebration;
  using CAppGameForm::m_bonusConsonants;
  using CAppGameForm::m_bonusVowels;
  using CAppGameForm::m_consonantsLeft;
  using CAppGameForm::m_current;
  using CAppGameForm::m_jackpotClaimed;
  using CAppGameForm::m_lettersCalled;
  using CAppGameForm::m_lettersCalledCount;
  using CAppGameForm::m_mysteryLetter;
  using CAppGameForm::m_playerCount;
  using CAppGameForm::m_players;
  using CAppGameForm::m_power;
  using CAppGameForm::m_powerRising;
  using CAppGameForm::m_prize;
  using CAppGameForm::m_questionAsked;
  using CAppGameForm::m_result;
  using CAppGameForm::m_roundNumber;
  using CAppGameForm::m_roundType;
  using CAppGameForm::m_settleArmed;
  using CAppGameForm::m_settlePause;
  using CAppGameForm::m_solveCountdown;
  using CAppGameForm::m_state;
  using CAppGameForm::m_vowelsLeft;

  // The buttons are deleted here only when addButtons made them, because then no gadget handler
  // holds them. A form opened through the form handler keeps ownButtons false and leaves its
  // buttons alone. This body runs before the base class destructor.
  ~TestGameForm() override {
    if (!ownButtons) return;
    delete m_spinButton;
    delete m_solveButton;
    delete m_vowelButton;
  }
  // Set by addButtons, and read by the destructor to decide who deletes the three buttons.
  bool ownButtons = false;

  // The wedge under the pointer, which wheelValue answers at each call. A test must set it before
  // onWheelStopped or onLetterChosen, since nothing here turns a wheel.
  uint32_t wheel = 500;
  uint32_t mode = APPGAMEMODE_NORMAL;
  std::vector<std::u16string> puzzles;  // handed out in order; none left: no puzzle
  size_t puzzlesTaken = 0;
  std::vector<uint16_t> sounds;
  std::vector<Box> boxes;

  uint32_t wheelValue() const override { return wheel; }
  uint32_t gameMode() const override { return mode; }
  void playSound(uint16_t id) override { sounds.push_back(id); }
  // The box is logged and no form is opened, so the game form stays active and the machine keeps
  // running. Tests give the player's reply by calling the answer operation themselves, such as
  // answerMystery or answerWildCard.
  void showMessageBox(uint16_t textId, uint16_t menuId, const WCHAR* text) override {
    boxes.push_back({textId, menuId, Text(text)});
  }
  bool takeNextPuzzle(WCHAR* layout, uint32_t layoutCapacity, WCHAR* category,
                      uint32_t categoryCapacity) override {
    // With no puzzle left the call fails before it touches either buffer or the counter.
    // puzzlesTaken is thus the number of puzzles really handed out, which lets a test show that a
    // round took none.
    if (puzzlesTaken >= puzzles.size()) return false;
    const std::u16string& p = puzzles[puzzlesTaken++];
    uint32_t i = 0;
    // The loop stops at i + 1 < layoutCapacity to keep one unit for the terminator: a capacity of
    // 4 holds "CAT" and its zero, and a longer puzzle is cut.
    for (; i + 1 < layoutCapacity && i < p.size(); ++i) layout[i] = WCHAR(p[i]);
    layout[i] = 0;
    if (categoryCapacity) category[0] = 0;
    return true;
  }

  // Seats the contestants: seat 0 human unless computerSeat0, the others computer contestants.
  void seat(uint8_t count, bool computerSeat0 = false) {
    // Stands in for the seating that opening the form would do. Call it once per form, since new
    // contestants are stored over the pointers. Seat 0 gets the turn, so a test that wants another
    // contestant to act must move the turn first.
    m_playerCount = count;
    for (uint8_t s = 0; s < count; ++s) {
      m_players[s] = new CAppGamePlayer(this);
      m_players[s]->setup(s, (s == 0 && !computerSeat0) ? 1 : 0, 1);
    }
    m_current = 0;
    m_players[0]->setTurn(1);
  }
  // A board at rest with the puzzle; the letter flags follow it.
  void puzzle(const char16_t* layout) {
    // An existing board is reused, so a test can change the puzzle on the same form. finishReveals
    // brings the tiles to rest before the flags are read. The flags come from the board, so they
    // must follow setPuzzle: "TV" gives no vowels left and consonants left.
    if (!m_board) m_board = new CAppGameBoard(this);
    m_board->setPuzzle(reinterpret_cast<const WCHAR*>(layout));
    m_board->finishReveals();
    m_vowelsLeft = m_board->hasHiddenVowels() ? 1 : 0;
    m_consonantsLeft = m_board->hasHiddenConsonants() ? 1 : 0;
  }
  // Completes running tile reveals at once, in place of the frames they would need, so that the
  // next step meets a board at rest.
  void settleBoard() { m_board->finishReveals(); }
  // The three action buttons, outside any gadget handler.
  void addButtons() {
    // Needed by tests that press a button on a form that was not opened and so has no gadgets. The
    // flag goes with it, because the destructor must then delete these three objects.
    ownButtons = true;
    m_spinButton = new CAppGadgetMyButton();
    m_solveButton = new CAppGadgetMyButton();
    m_vowelButton = new CAppGadgetMyButton();
  }
  // A form that is not opened gets its resource manager here. Tests that load pictures or compose
  // texts from string resources must call it first.
  void useResources(CQVFResourceManager* res) { m_resources = res; }
  CAppGamePlayer* p(uint8_t s) { return m_players[s]; }
};

// The user form without the game's own application object (the test framework has its own).
class TestUserForm : public CAppUserForm {
 public:
  // The qualified call goes straight to the basic form's open and skips the one of CAppUserForm.
  // The player setting, game mode, resume flag and statistics still work as in the real user form.
  QVStatus open(uint16_t formId, uint32_t parameter) override { return CQVFForm::open(formId, parameter); }
};

class GameRules : public vzform::FormEnv {
 protected:
  // The user forms open their puzzle databases: in a save folder of the test's own.
  vztest::ScopedTestDirs m_dirs{"gamerules"};
  // The layout table is put in place before the base fixture starts. The tick source is exchanged
  // before resetTicks, so the first frame is measured from the scripted clock; otherwise the exact
  // values that tests expect after one Tick, such as 6000 falling to 5980, would not hold.
  void SetUp() override {
    vzform::g_testLayout = AppLayoutTable(68);
    vzform::FormEnv::SetUp();
    g_draws.clear();
    QVSetRandomSource(ScriptedDraw, nullptr);
    g_ms = 100000;
    QVPlatformSetTickSource(SteppedClock, nullptr);
    app.metrics()->resetTicks();
    game = new TestGameForm();
    // The form gets a parent and is resumed but not opened. Its opening code does not run, so
    // there are no contestants, board or gadgets until a test adds them with seat, puzzle or
    // addButtons.
    game->setParent(&app);
    game->resume();  // counts as the active form
  }
  void TearDown() override {
    // The form goes first, while the application it has as parent still exists. Then the random
    // and tick sources are given back, because both are global and would otherwise carry this
    // file's functions into later tests.
    delete game;
    QVSetRandomSource(nullptr, nullptr);
    QVPlatformSetTickSource(nullptr, nullptr);
    vzform::FormEnv::TearDown();
    vzform::g_testLayout = nullptr;
  }
  // One frame of dt ticks: the clock moves, the metrics take the frame, the form ticks.
  void Tick(uint32_t dt) {
    // The order matters: the metrics measure the time since their last update, so the clock moves
    // first and the form ticks last. One tick is 10 ms, so Tick(20) moves the clock by 200 ms and
    // the form sees a frame of 20 ticks.
    g_ms += uint64_t(dt) * 10;
    app.metrics()->update();
    (void)game->onTick();
  }
  // Full-screen records for the user form and the game form.
  void PutGameForms() {
    // Tests that open forms through the form handler need these records in the resource source.
    // Both forms share one full-screen record, whose block is 2 + 1 + 2 + 40 = 45 bytes long.
    vzform::FormSpec fullScreen;
    fullScreen.flags = QVF_FORM_FLAGS_FULLSCREEN;
    QVByteWriter block;
    block.u16be(0xFFFF);
    block.u8(255);
    block.u16be(0xFFFF);
    block.zeros(40);
    fullScreen.block = block.buffer();
    fullScreen.widthIndex = QVF_LAYOUT_DESIGN_WIDTH;
    fullScreen.heightIndex = QVF_LAYOUT_DESIGN_HEIGHT;
    PutForm(APPFORM_USER, fullScreen);
    PutForm(APPFORM_GAME, fullScreen);
  }
  // Appends to the script and does not replace it, so values left over from an earlier step are
  // drawn before these.
  void Draws(std::initializer_list<uint32_t> d) { g_draws.insert(g_draws.end(), d.begin(), d.end()); }

  TestGameForm* game = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Consonants on the wheel's wedges

TEST_F(GameRules, ConsonantPaysByTheWedge) {
  // BANANA has two N, so the money column is twice the worth of the wedge: wild card 700, jackpot
  // 500, free spin 300. The mystery wedge pays nothing yet and keeps the letter until the player
  // answers. The first row reaches 35000, above the 32767 that 16 signed bits can hold.
  struct Case {
    uint32_t wedge;
    const char16_t* puzzle;
    uint16_t letter;
    uint32_t money;
    uint8_t freeSpin, wildCard;
    uint16_t mystery;
  } cases[] = {
      {5000, u"BBBBBBB A", 'B', 35000, 0, 0, 0},  // 7 x 5000, no wrap
      {500, u"BANANA", 'N', 1000, 0, 0, 0},
      {APPWEDGE_WILDCARD, u"BANANA", 'N', 1400, 0, 1, 0},
      {APPWEDGE_JACKPOT, u"BANANA", 'N', 1000, 0, 0, 0},
      {APPWEDGE_FREESPIN, u"BANANA", 'N', 600, 1, 0, 0},
      {APPWEDGE_MYSTERY, u"BANANA", 'N', 0, 0, 0, 'N'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wedge);
    // Each case gets a new form, so no money, called letters or logged boxes pass from one row to
    // the next. The new form needs the same parent and resume that SetUp gave the first one.
    delete game;
    game = new TestGameForm();
    game->setParent(&app);
    game->resume();
    game->seat(3);
    game->puzzle(c.puzzle);
    game->m_roundType = APPROUND_REGULAR;
    game->wheel = c.wedge;
    // The state is set by hand in place of a spin. onLetterChosen works by the state, so the same
    // call can mean a consonant, a bought vowel, a bonus pick or a typed letter of the solution.
    game->m_state = APPSTATE_CONSONANT;
    game->onLetterChosen(c.letter);
    EXPECT_EQ(game->m_state, uint32_t(APPSTATE_REVEALING));
    EXPECT_EQ(game->p(0)->roundMoney(), c.money);
    EXPECT_EQ(game->p(0)->freeSpin(), c.freeSpin);
    EXPECT_EQ(game->p(0)->wildCard(), c.wildCard);
    EXPECT_EQ(game->m_mysteryLetter, c.mystery);
    EXPECT_EQ(Text(game->m_lettersCalled), std::u16string(1, char16_t(c.letter)));
    EXPECT_TRUE(game->sounds.empty());
  }
}

TEST_F(GameRules, MissingLetterPassesTheTurnBuzzingOnlyForAConsonant) {
  game->seat(3);
  game->puzzle(u"BANANA");
  game->m_roundType = APPROUND_REGULAR;
  game->m_state = APPSTATE_CONSONANT;
  game->onLetterChosen('T');
  EXPECT_EQ(game->sounds, std::vector<uint16_t>{4006});
  EXPECT_EQ(game->m_current, 1);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_PASSING));

  // The turn is now with seat 1, and the state is moved from passing to vowel for it. The missing
  // E passes the turn on to seat 2 without a sound. The called letters read "TE" at the end, so a
  // letter is recorded even when the puzzle does not have it.
  game->sounds.clear();
  game->m_state = APPSTATE_VOWEL;
  game->onLetterChosen('E');
  EXPECT_TRUE(game->sounds.empty());
  EXPECT_EQ(game->m_current, 2);
  EXPECT_EQ(Text(game->m_lettersCalled), u"TE");
}

TEST_F(GameRules, JackpotPotGrowsByTheSpinAndSaturates) {
  // The pot takes 300 for a wild card wedge, although that wedge pays 700 for a letter; free spin
  // also adds 300 and jackpot 500. The sum is held at the 16-bit limit: 32000 + 5000 would be
  // 37000 and becomes 32767.
  struct Case {
    int16_t pot;
    uint32_t wedge;
    int16_t after;
  } cases[] = {
      {5000, APPWEDGE_WILDCARD, 5300},
      {5000, APPWEDGE_FREESPIN, 5300},
      {5000, APPWEDGE_JACKPOT, 5500},
      {5000, 900, 5900},
      {32000, 5000, 32767},
      {32767, APPWEDGE_JACKPOT, 32767},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CAppGameForm::addToPot(c.pot, c.wedge), c.after) << c.pot << " " << c.wedge;

  game->seat(3);
  game->puzzle(u"BANANA");
  // In the jackpot round the pot grows as soon as the wheel stops, before a letter is chosen: 5000
  // + 2500 = 7500. The spin counts even if the consonant that follows is missing.
  game->m_roundType = APPROUND_JACKPOT;
  game->m_prize = 5000;
  game->wheel = 2500;
  game->onWheelStopped();
  EXPECT_EQ(game->m_prize, 7500);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_CONSONANT));
}

TEST_F(GameRules, LoseATurnAndBankruptPassTheTurn) {
  game->seat(3);
  game->puzzle(u"BANANA");
  game->m_roundType = APPROUND_REGULAR;
  // Losing a turn leaves the 1200 of round money in place and gives no sound. The bankrupt case
  // below uses seat 1, which has the turn because of this first pass, and it loses both its money
  // and its wild card.
  game->p(0)->setRoundMoney(1200);
  game->p(0)->setWildCard(1);
  game->wheel = APPWEDGE_LOSETURN;
  game->onWheelStopped();
  EXPECT_EQ(game->m_current, 1);
  EXPECT_EQ(game->p(0)->roundMoney(), 1200u);
  EXPECT_TRUE(game->sounds.empty());

  game->p(1)->setRoundMoney(800);
  game->p(1)->setWildCard(1);
  game->wheel = APPWEDGE_BANKRUPT;
  game->onWheelStopped();
  EXPECT_EQ(game->m_current, 2);
  EXPECT_EQ(game->p(1)->roundMoney(), 0u);
  EXPECT_EQ(game->p(1)->wildCard(), 0);
  EXPECT_EQ(game->sounds, std::vector<uint16_t>{4000});
}

// ---------------------------------------------------------------------------------------------
// Vowels

TEST_F(GameRules, UserBuysAVowelWithAtLeast250) {
  // The values stand on both sides of the price: 249 is refused and 250 is just enough. After the
  // press and the purchase one price is gone, so 1000 leaves 750 and 250 leaves 0.
  for (uint32_t money : {249u, 250u, 1000u}) {
    SCOPED_TRACE(money);
    delete game;
    game = new TestGameForm();
    game->setParent(&app);
    game->resume();
    game->seat(3);
    game->puzzle(u"BANANA");
    game->m_roundType = APPROUND_REGULAR;
    game->p(0)->setRoundMoney(money);
    game->m_state = APPSTATE_ACTION;
    game->startTurn();
    CQVFControlEvent press;
    press.id = APPGADGET_BUYVOWEL;
    press.code = QVFCONTROL_BUTTON;
    // Without the form's gadgets the button test reads the money rule alone.
    EXPECT_EQ(game->onControl(press), QVSTATUS_HANDLED);
    if (money >= 250) {
      game->buyVowel();
      EXPECT_EQ(game->m_state, uint32_t(APPSTATE_VOWEL));
      EXPECT_EQ(game->p(0)->roundMoney(), money - 250);
      game->onLetterChosen('A');
      EXPECT_EQ(game->m_state, uint32_t(APPSTATE_REVEALING));
      EXPECT_EQ(game->p(0)->roundMoney(), money - 250);  // vowels earn nothing
    } else {
      EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ACTION));
    }
  }
}

TEST_F(GameRules, LettersLeftAreAnnouncedOncePerRound) {
  game->seat(3);
  game->puzzle(u"TV");
  game->m_roundType = APPROUND_REGULAR;
  EXPECT_EQ(game->m_vowelsLeft, 0);  // taken from the puzzle, not assumed
  EXPECT_EQ(game->m_consonantsLeft, 1);
  game->wheel = 300;
  game->m_state = APPSTATE_CONSONANT;
  game->onLetterChosen('T');
  // The T's tile has to come to rest before the next letter is played. One consonant, the V, is
  // still hidden at this point, so the flag must still be 1.
  game->settleBoard();
  ASSERT_EQ(game->m_consonantsLeft, 1);
  game->m_state = APPSTATE_CONSONANT;
  game->onLetterChosen('V');
  // "TV" is solved by the V: the round ends, no "no consonants" box after a solved board.
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ROUNDOVER));

  delete game;
  game = new TestGameForm();
  game->setParent(&app);
  game->resume();
  game->seat(3);
  game->puzzle(u"CAT DOG");
  game->m_roundType = APPROUND_REGULAR;
  game->wheel = 300;
  // The state is set again before each letter because a hit moves the machine on to revealing. C,
  // T, D and G are the four consonants; A and O stay hidden, so the last G empties the consonants
  // without solving the puzzle.
  for (uint16_t l : {'C', 'T', 'D'}) {
    game->m_state = APPSTATE_CONSONANT;
    game->onLetterChosen(l);
  }
  game->m_state = APPSTATE_CONSONANT;
  game->onLetterChosen('G');
  EXPECT_EQ(game->m_consonantsLeft, 0);
  int announced = 0;
  // Boxes are counted by their text id, so other boxes in the log do not matter. The repeated
  // updateLettersLeft must leave the count at one, since the consonants are already marked as used
  // up.
  for (const Box& b : game->boxes) announced += b.textId == 2311;
  EXPECT_EQ(announced, 1);
  game->updateLettersLeft();
  announced = 0;
  for (const Box& b : game->boxes) announced += b.textId == 2311;
  EXPECT_EQ(announced, 1);
}

// ---------------------------------------------------------------------------------------------
// Passing the turn

TEST_F(GameRules, PassTurnTable) {
  // Each row is one call of passTurn made from the solving state, with seat 0 to move. A free spin
  // that is declined is kept, as the 1 in the last column shows. In a toss-up the current seat
  // stays 0 even when the round goes on, because there the turn is not handed to the next seat.
  struct Case {
    uint8_t count;
    uint32_t roundType;
    uint8_t freeSpin;
    uint8_t forced;
    uint8_t turns;  // of the current contestant (seat 0)
    uint8_t othersTurns;
    uint32_t state;
    uint8_t current;
    uint32_t result;
    uint8_t freeSpinAfter;
  } cases[] = {
      // Three contestants: the next seat.
      {3, APPROUND_REGULAR, 0, 0, 99, 99, APPSTATE_PASSING, 1, 0, 0},
      // A free spin is offered (the user is asked) before anything passes.
      {3, APPROUND_REGULAR, 1, 0, 99, 99, APPSTATE_PASSING, 0, 0, 1},
      // Declined (forced): the turn passes without asking again.
      {3, APPROUND_REGULAR, 1, 1, 99, 99, APPSTATE_PASSING, 1, 0, 1},
      // Alone: a turn is used; the last one ends the game.
      {1, APPROUND_REGULAR, 0, 0, 5, 0, APPSTATE_PASSING, 0, 0, 0},
      {1, APPROUND_REGULAR, 0, 0, 1, 0, APPSTATE_ROUNDOVER, 0, APPRESULT_LOST, 0},
      // Toss-up: the round ends when nobody has a turn left.
      {3, APPROUND_TOSSUP, 0, 0, 1, 1, APPSTATE_PASSING, 0, 0, 0},
      {3, APPROUND_TOSSUP, 0, 0, 1, 0, APPSTATE_ROUNDOVER, 0, 0, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    delete game;
    game = new TestGameForm();
    game->setParent(&app);
    game->resume();
    game->seat(c.count);
    game->puzzle(u"BANANA");
    game->m_roundType = c.roundType;
    game->m_state = APPSTATE_SOLVING;
    game->p(0)->setTurnsLeft(c.turns);
    // The other seats' turns decide the toss-up rows: with one turn left elsewhere the round goes
    // on, with none it is over. For a lone contestant the loop does nothing.
    for (uint8_t s = 1; s < c.count; ++s) game->p(s)->setTurnsLeft(c.othersTurns);
    game->p(0)->setFreeSpin(c.freeSpin);
    game->passTurn(c.forced);
    EXPECT_EQ(game->m_state, c.state);
    EXPECT_EQ(game->m_current, c.current);
    EXPECT_EQ(game->m_result, c.result);
    EXPECT_EQ(game->p(0)->freeSpin(), c.freeSpinAfter);
    // Looks at the last box only, and tests for an empty log first because back() needs an
    // element. The question must appear exactly when there is a free spin and the pass is not
    // forced.
    const bool asked = !game->boxes.empty() && game->boxes.back().textId == 2295;
    EXPECT_EQ(asked, c.freeSpin && !c.forced);
  }
}

TEST_F(GameRules, ComputerUsesItsFreeSpinAtOnceAndKeepsTheTurn) {
  game->seat(3, true);
  game->puzzle(u"BANANA");
  game->m_roundType = APPROUND_REGULAR;
  // A computer contestant has nobody to ask, so the same passTurn(0) that shows a human the
  // question spends the spin at once and returns to the action state with seat 0 still to move.
  game->p(0)->setFreeSpin(1);
  game->m_state = APPSTATE_CONSONANT;
  game->passTurn(0);
  EXPECT_EQ(game->m_current, 0);
  EXPECT_EQ(game->p(0)->freeSpin(), 0);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ACTION));
  EXPECT_TRUE(game->boxes.empty());
}

TEST_F(GameRules, FreeSpinQuestionStopsTheCountdownFromPassingAgain) {
  game->seat(3);
  game->puzzle(u"BANANA");
  game->m_roundType = APPROUND_REGULAR;
  game->p(0)->setFreeSpin(1);
  game->startSolve();
  ASSERT_EQ(game->m_state, uint32_t(APPSTATE_SOLVING));
  // The countdown of 6000 is used up after 300 frames of 20 ticks. The other 100 frames run with
  // the question unanswered and the spin still held, so a machine left in the solving state would
  // ask again in each of them.
  for (int f = 0; f < 400; ++f) Tick(20);  // the countdown runs out once
  int asked = 0;
  for (const Box& b : game->boxes) asked += b.textId == 2295;
  EXPECT_EQ(asked, 1);
  EXPECT_NE(game->m_state, uint32_t(APPSTATE_SOLVING));
}

// ---------------------------------------------------------------------------------------------
// The special wedges' answers

TEST_F(GameRules, MysteryRiskAndDecline) {
  // Accepted, a draw of 2 giving 0: 10000 to the game total, the turn stays.
  game->seat(3);
  game->puzzle(u"BANANA");
  // The wheel stays on the mystery wedge for the whole test, so each letter that hits becomes the
  // mystery letter. The three parts build on each other: seat 0 wins, then loses everything, and
  // seat 1 declines.
  game->m_roundType = APPROUND_MYSTERY;
  game->wheel = APPWEDGE_MYSTERY;
  game->m_state = APPSTATE_CONSONANT;
  game->onLetterChosen('N');
  ASSERT_EQ(game->m_mysteryLetter, 'N');
  Draws({0});
  game->answerMystery(1);
  EXPECT_EQ(game->p(0)->gameTotal(), 10000u);
  EXPECT_EQ(game->p(0)->roundMoney(), 0u);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ACTION));
  EXPECT_EQ(game->m_mysteryLetter, 0);

  // Accepted, a draw giving 1: bankrupt, the turn passes, sound 4000.
  game->p(0)->setRoundMoney(700);
  game->m_state = APPSTATE_CONSONANT;
  game->onLetterChosen('B');
  Draws({1});
  game->answerMystery(1);
  EXPECT_EQ(game->p(0)->roundMoney(), 0u);
  EXPECT_EQ(game->m_current, 1);
  EXPECT_EQ(game->sounds.back(), 4000);

  // Declined: the letter's tiles counted again, 1000 each.
  game->m_state = APPSTATE_CONSONANT;
  game->onLetterChosen('N');
  // Declining pays 1000 for each tile of the kept letter: two N give 2000. The letter is cleared
  // by the answer, so a second answer finds none and the money stays at 2000.
  game->answerMystery(0);
  EXPECT_EQ(game->p(1)->roundMoney(), 2000u);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ACTION));

  // Declined with no mystery letter: nothing is paid.
  game->answerMystery(0);
  EXPECT_EQ(game->p(1)->roundMoney(), 2000u);
}

TEST_F(GameRules, JackpotClaimPaysThePotToTheSolver) {
  game->seat(3);
  game->puzzle(u"CAT");
  game->m_roundType = APPROUND_JACKPOT;
  game->m_roundNumber = 4;
  game->m_prize = 6000;
  // Declining returns to the action state with the pot unclaimed, so the offer can be answered
  // again here. Accepting marks the claim and starts the solve at once. The solver has no round
  // money, so the total of 6000 is the pot alone.
  game->answerSolveNow(0);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ACTION));
  EXPECT_EQ(game->m_jackpotClaimed, 0);
  game->answerSolveNow(1);
  EXPECT_EQ(game->m_jackpotClaimed, 1);
  ASSERT_EQ(game->m_state, uint32_t(APPSTATE_SOLVING));
  for (uint16_t l : {'C', 'A', 'T'}) game->onLetterChosen(l);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ROUNDOVER));
  EXPECT_EQ(game->p(0)->gameTotal(), 6000u);
}

TEST_F(GameRules, WildCardGivesOneMoreConsonant) {
  game->seat(3);
  game->puzzle(u"BANANA");
  game->m_roundType = APPROUND_REGULAR;
  game->p(0)->setWildCard(1);
  game->m_state = APPSTATE_ACTION;
  // Declining keeps the card and the state. Accepting spends the card and moves straight to the
  // consonant state, without a spin.
  game->answerWildCard(0);
  EXPECT_EQ(game->p(0)->wildCard(), 1);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ACTION));
  game->answerWildCard(1);
  EXPECT_EQ(game->p(0)->wildCard(), 0);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_CONSONANT));
}

// ---------------------------------------------------------------------------------------------
// Questions of state 7

TEST_F(GameRules, QuestionsArePutOncePerTurnAndComputersAnswerAtOnce) {
  // The jackpot and mystery questions hold the machine in the revealing state until they are
  // answered. The wild card question is put once the machine is back in the action state, which is
  // why its row expects a box and that state together.
  struct Case {
    uint32_t wedge;
    bool human;
    uint8_t wildCard;
    uint16_t box;    // 0: none
    uint32_t state;  // after the first reveal
  } cases[] = {
      {APPWEDGE_JACKPOT, true, 0, 2293, APPSTATE_REVEALING},
      {APPWEDGE_JACKPOT, false, 0, 0, APPSTATE_ACTION},  // declines
      {APPWEDGE_MYSTERY, true, 0, 2299, APPSTATE_REVEALING},
      {APPWEDGE_MYSTERY, false, 0, 0, APPSTATE_ACTION},  // takes the risk, wins (draw 0)
      {700, true, 1, 2297, APPSTATE_ACTION},
      {700, false, 1, 0, APPSTATE_ACTION},  // never asked
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    delete game;
    game = new TestGameForm();
    game->setParent(&app);
    game->resume();
    game->seat(3, !c.human);
    game->puzzle(u"BANANA SPLIT");
    game->m_roundType = c.wedge == APPWEDGE_MYSTERY ? APPROUND_MYSTERY : APPROUND_JACKPOT;
    game->wheel = c.wedge;
    game->p(0)->setWildCard(c.wildCard);
    // Run through the real operation and not by setting the state, because it also clears the flag
    // that limits the questions to one per turn.
    game->onWheelStopped();  // clears the question-asked flag
    game->onLetterChosen('N');
    game->settleBoard();
    // Drops boxes logged by the spin and the letter, so that the first entry is the question
    // itself. The queued 0 is for the computer that takes the mystery risk, where 0 means that it
    // wins.
    game->boxes.clear();
    Draws({0});
    // The bubble closes after 200 ticks and three 10-tick frames.
    for (int f = 0; f < 40 && game->m_state == APPSTATE_REVEALING && game->boxes.empty(); ++f) Tick(10);
    if (c.box) {
      ASSERT_EQ(game->boxes.size(), 1u);
      EXPECT_EQ(game->boxes[0].textId, c.box);
    } else {
      EXPECT_TRUE(game->boxes.empty() || game->boxes[0].textId != 2297);
    }
    EXPECT_EQ(game->m_state, c.state);
    // A second reveal in the same turn asks nothing more.
    const size_t asked = game->boxes.size();
    // The machine is put back into revealing without a new spin. Boxes are counted from the index
    // held in asked, so the first question is not counted and a repeated one would show.
    game->m_state = APPSTATE_REVEALING;
    for (int f = 0; f < 5; ++f) Tick(10);
    size_t questions = 0;
    for (size_t b = asked; b < game->boxes.size(); ++b)
      questions +=
          game->boxes[b].textId == 2293 || game->boxes[b].textId == 2299 || game->boxes[b].textId == 2297;
    EXPECT_EQ(questions, 0u);
  }
}

// ---------------------------------------------------------------------------------------------
// Solving

TEST_F(GameRules, WrongSolutionEndsByMode) {
  // The typed C, O, T is wrong for CAT. A normal game passes the turn to seat 1, while a toss-up
  // only game is lost and ends at once. The state column is compared for the normal mode alone.
  struct Case {
    uint32_t mode, roundType;
    uint32_t state, result;
    uint8_t current;
  } cases[] = {
      {APPGAMEMODE_NORMAL, APPROUND_REGULAR, APPSTATE_PASSING, 0, 1},
      {APPGAMEMODE_TOSSUPS, APPROUND_TOSSUP, APPSTATE_SOLVING, APPRESULT_LOST, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    delete game;
    game = new TestGameForm();
    game->setParent(&app);
    game->resume();
    game->mode = c.mode;
    game->seat(3);
    game->puzzle(u"CAT");
    game->m_roundType = c.roundType;
    game->startSolve();
    for (uint16_t l : {'C', 'O', 'T'}) game->onLetterChosen(l);
    EXPECT_EQ(game->m_result, c.result);
    EXPECT_EQ(game->m_current, c.current);
    if (c.mode == APPGAMEMODE_NORMAL) { EXPECT_EQ(game->m_state, c.state); }
    EXPECT_EQ(game->sounds.back(), 4006);
    EXPECT_TRUE(game->gameOverDone() == (c.mode == APPGAMEMODE_TOSSUPS));
  }
}

TEST_F(GameRules, SolvedPuzzlePaysByRound) {
  // A toss-up pays 1000 times the round number in a normal game and the running prize in a toss-up
  // only game. Other rounds pay the round money, and the pot is added only when it was claimed:
  // 1500 + 9000 = 10500, against 1500 without the claim.
  struct Case {
    uint32_t mode, roundType;
    uint16_t round;
    int16_t prize;
    uint8_t jackpotClaimed;
    uint32_t roundMoney;
    uint32_t total;  // of the solver, seat 1
  } cases[] = {
      {APPGAMEMODE_NORMAL, APPROUND_TOSSUP, 1, 0, 0, 0, 1000},
      {APPGAMEMODE_NORMAL, APPROUND_TOSSUP, 2, 0, 0, 0, 2000},
      {APPGAMEMODE_TOSSUPS, APPROUND_TOSSUP, 3, 2500, 0, 0, 2500},
      {APPGAMEMODE_NORMAL, APPROUND_REGULAR, 3, 0, 0, 1500, 1500},
      {APPGAMEMODE_NORMAL, APPROUND_JACKPOT, 4, 9000, 0, 1500, 1500},
      {APPGAMEMODE_NORMAL, APPROUND_JACKPOT, 4, 9000, 1, 1500, 10500},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    delete game;
    game = new TestGameForm();
    game->setParent(&app);
    game->resume();
    game->mode = c.mode;
    game->seat(3);
    game->puzzle(u"CAT");
    game->m_roundType = c.roundType;
    game->m_roundNumber = c.round;
    game->m_prize = c.prize;
    game->m_jackpotClaimed = c.jackpotClaimed;
    // Seat 0 gets money although it does not solve. Its 700 must vanish without reaching its game
    // total, which shows that only the solver's round money is kept.
    game->p(0)->setRoundMoney(700);
    game->p(1)->setRoundMoney(c.roundMoney);
    // The solver is whoever has the turn when puzzleSolved runs, so the turn is moved to seat 1
    // first.
    CAppGamePlayer::setCurrentPlayer(game, game->p(1));
    game->puzzleSolved();
    EXPECT_EQ(game->p(1)->gameTotal(), c.total);
    EXPECT_EQ(game->p(1)->roundMoney(), 0u);
    EXPECT_EQ(game->p(0)->roundMoney(), 0u);  // the others' round money is cleared
    EXPECT_EQ(game->p(0)->gameTotal(), 0u);
    EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ROUNDOVER));
    ASSERT_FALSE(game->boxes.empty());
    EXPECT_EQ(game->boxes.back().menuId, 11);
  }
}

TEST_F(GameRules, BestRoundCelebrationOnlyInRoundsThreeToFive) {
  for (uint16_t round : {2, 3, 5, 6}) {
    SCOPED_TRACE(round);
    delete game;
    game = new TestGameForm();
    game->setParent(&app);
    game->resume();
    game->seat(3);
    game->puzzle(u"CAT");
    game->m_roundNumber = round;
    game->m_roundType = round <= 2 ? APPROUND_TOSSUP : APPROUND_REGULAR;
    // Round 6 gets the same 900 as rounds 3 and 5 and still has no celebration, so the round
    // number limits it and not the amount.
    game->p(0)->setRoundMoney(round <= 2 ? 0 : 900);
    game->puzzleSolved();
    EXPECT_EQ(game->m_bestRoundCelebration, round >= 3 && round <= 5 ? 1 : 0);
  }
}

TEST_F(GameRules, TossUpOnlyPrizeRunsDownWithTheHiddenShare) {
  // The prize falls in a straight line from 5000 with everything hidden to 0 at a limit of 20 % in
  // round 1 and 45 % in round 6. In round 1, 60 % gives 5000 x 40 / 80 = 2500. The amount is cut
  // to whole hundreds towards zero: 62.5 becomes 0 and -625 becomes -600.
  struct Case {
    uint16_t round;
    uint32_t hidden;
    int16_t prize;
  } cases[] = {
      {1, 100, 5000}, {1, 60, 2500},  {1, 21, 0}, {1, 20, 0},
      {1, 10, -600},  {6, 100, 5000}, {6, 46, 0}, {6, 45, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CAppGameForm::tossUpPrize(c.round, c.hidden), c.prize) << c.round << " " << c.hidden;
}

TEST_F(GameRules, TossUpOnlyRoundIsLostWhenThePrizeRunsOut) {
  game->mode = APPGAMEMODE_TOSSUPS;
  game->seat(1);
  game->puzzle(u"ABCDE");
  game->m_roundType = APPROUND_TOSSUP;
  game->m_roundNumber = 1;
  // Starts at the full prize so that the loss must come from the frame below, which works the
  // prize out again from the board. One hidden letter of five is 20 %, the limit for round 1.
  game->m_prize = 5000;
  game->m_state = APPSTATE_ACTION;
  // Four of five letters shown: 20 % hidden is at k = 20, the prize is 0.
  for (uint16_t l : {'A', 'B', 'C', 'D'}) (void)game->board()->revealLetter(l, 0);
  game->settleBoard();
  game->board()->m_autoReveal = 0;
  Tick(1);
  EXPECT_EQ(game->m_result, uint32_t(APPRESULT_LOST));
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ROUNDOVER));
  EXPECT_EQ(game->sounds, std::vector<uint16_t>{4006});
}

// ---------------------------------------------------------------------------------------------
// The bonus round

TEST_F(GameRules, BonusLettersThenSolveOrTimeOut) {
  for (uint8_t wildCard : {0, 1}) {
    SCOPED_TRACE(wildCard);
    delete game;
    game = new TestGameForm();
    game->setParent(&app);
    game->resume();
    game->seat(1);
    game->puzzle(u"GOLDEN KEY BOX");
    game->m_roundType = APPROUND_BONUS;
    game->m_roundNumber = 6;
    game->wheel = 25000;
    // The wild card is worth one more consonant in the bonus round, so four picks are taken in
    // place of three before the vowel. It is set before the wheel stops.
    game->p(0)->setWildCard(wildCard);
    game->onWheelStopped();
    EXPECT_EQ(Text(game->m_lettersCalled), u"RSTLNE");
    EXPECT_EQ(game->m_lettersCalledCount, 6);
    EXPECT_EQ(game->m_state, uint32_t(APPSTATE_REVEALING));
    game->m_state = APPSTATE_BONUSLETTERS;
    // None of these letters is among the six given ones, and each is in the puzzle. The state must
    // not change after the consonants because a vowel is still owed. B and X stay hidden, so the
    // picks do not solve the puzzle.
    const std::u16string picks = wildCard ? u"GKDY" : u"GKD";
    for (char16_t c : picks) {
      game->onLetterChosen(c);
      EXPECT_EQ(game->m_state, uint32_t(APPSTATE_BONUSLETTERS));
    }
    game->onLetterChosen('O');
    EXPECT_EQ(game->m_bonusVowels, 1);
    EXPECT_EQ(game->m_state, uint32_t(APPSTATE_REVEALING));
    EXPECT_EQ(game->boxes.back().textId, 2378);
    game->settleBoard();
    // The countdown ends the game with result 3, once.
    game->startSolve();
    // 301 frames of 20 ticks are 6020, just over the countdown of 6000. The state afterwards shows
    // that the game ended and did not pass a turn.
    for (int f = 0; f < 301; ++f) Tick(20);
    EXPECT_EQ(game->m_result, uint32_t(APPRESULT_BONUSTIMEOUT));
    EXPECT_TRUE(game->gameOverDone());
    EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ROUNDOVER));
  }
}

TEST_F(GameRules, BonusWrongSolutionRetypesAndGivingUpEndsTheGame) {
  game->seat(1);
  game->puzzle(u"CAT");
  game->m_roundType = APPROUND_BONUS;
  game->startSolve();
  // A wrong solution in the bonus round buzzes but leaves the solve running, with no result set,
  // so the player can type again until the time is up. Giving up ends the game with the same
  // result as running out of time.
  for (uint16_t l : {'C', 'O', 'T'}) game->onLetterChosen(l);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_SOLVING));
  EXPECT_EQ(game->m_result, 0u);
  EXPECT_EQ(game->sounds, std::vector<uint16_t>{4006});
  game->failSolve();  // command 1011
  EXPECT_EQ(game->m_result, uint32_t(APPRESULT_BONUSTIMEOUT));
  EXPECT_TRUE(game->gameOverDone());
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ROUNDOVER));
}

// ---------------------------------------------------------------------------------------------
// The schedule

TEST_F(GameRules, RoundScheduleByModeAndRound) {
  // Rows with a result describe a game that ends in place of a round, so their type, prize, turns
  // and menu are not compared. In a regular round a lone contestant has 5 turns and each of three
  // has 99.
  struct Case {
    uint32_t mode;
    uint8_t count;
    uint16_t round;
    uint32_t type;
    int16_t prize;
    uint8_t turns;
    uint16_t menu;
    uint32_t result;  // the game ended instead
  } cases[] = {
      {APPGAMEMODE_NORMAL, 3, 1, APPROUND_TOSSUP, 0, 1, APPMENU_TOSSUP, 0},
      {APPGAMEMODE_NORMAL, 3, 2, APPROUND_TOSSUP, 0, 1, APPMENU_TOSSUP, 0},
      {APPGAMEMODE_NORMAL, 3, 3, APPROUND_REGULAR, 0, 99, APPMENU_PLAY, 0},
      {APPGAMEMODE_NORMAL, 1, 3, APPROUND_REGULAR, 0, 5, APPMENU_PLAY, 0},
      {APPGAMEMODE_DAILY, 3, 4, APPROUND_JACKPOT, 5000, 99, APPMENU_PLAY, 0},
      {APPGAMEMODE_NORMAL, 3, 5, APPROUND_MYSTERY, 0, 99, APPMENU_PLAY, 0},
      {APPGAMEMODE_NORMAL, 1, 6, APPROUND_BONUS, 0, 1, APPMENU_PLAY, 0},
      {APPGAMEMODE_NORMAL, 3, 7, APPROUND_REGULAR, 0, 99, 0, APPRESULT_COMPLETE},
      {APPGAMEMODE_TOSSUPS, 1, 1, APPROUND_TOSSUP, 5000, 1, APPMENU_TOSSUP, 0},
      {APPGAMEMODE_TOSSUPS, 1, 6, APPROUND_TOSSUP, 5000, 1, APPMENU_TOSSUP, 0},
      {APPGAMEMODE_TOSSUPS, 1, 7, APPROUND_REGULAR, 0, 99, 0, APPRESULT_TOSSUPSDONE},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    delete game;
    game = new TestGameForm();
    game->setParent(&app);
    game->resume();
    game->mode = c.mode;
    game->seat(c.count);
    // The form was not opened, so it needs a board before startRound can lay a puzzle on it. "X"
    // is just a filler that the CAT handed out below replaces.
    game->puzzle(u"X");
    game->puzzles = {u"CAT"};
    game->m_roundNumber = c.round;
    // Starts as claimed so that the check below sees the reset; a claim carried over would pay the
    // pot in a later jackpot round.
    game->m_jackpotClaimed = 1;
    game->startRound();
    EXPECT_EQ(game->result(), c.result);
    EXPECT_EQ(game->m_jackpotClaimed, 0);
    if (c.result) {
      EXPECT_EQ(game->puzzlesTaken, 0u);  // round 7 never takes a puzzle
      EXPECT_TRUE(game->gameOverDone());
      continue;
    }
    EXPECT_EQ(game->m_roundType, c.type);
    EXPECT_EQ(game->m_prize, c.prize);
    EXPECT_EQ(game->p(0)->turnsLeft(), c.turns);
    EXPECT_EQ(game->m_state, uint32_t(APPSTATE_BANNER));
    EXPECT_EQ(game->m_bannerActive, 1);
    // The menu is checked after the banner is cut short, since the round's menu belongs to play
    // and not to the flight of the banner.
    game->skipBanner();
    EXPECT_EQ(game->m_bannerActive, 0);
    EXPECT_EQ(game->menuId(), c.menu);
    EXPECT_EQ(game->m_lettersCalledCount, 0);
  }
}

TEST_F(GameRules, NoPuzzleLeavesTheRoundUnstarted) {
  game->seat(3);
  game->puzzle(u"X");
  game->m_roundNumber = 3;
  // No puzzles are queued, so taking one fails. The state is set to a value that a started round
  // would replace, so finding it unchanged shows that startRound gave up before it altered the
  // machine or began a banner.
  game->m_state = APPSTATE_ROUNDOVER;
  game->startRound();
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ROUNDOVER));
  EXPECT_EQ(game->m_bannerActive, 0);
}

TEST_F(GameRules, BonusLeaderTieGoesToTheLowerSeatAndAComputerLeaderEndsTheGameOnce) {
  // The highest game total plays the bonus round, and a later seat must be strictly higher to take
  // the lead: 4000, 5000, 5000 gives seat 1. Only seat 0 is human, so the other two leaders end
  // the game.
  struct Case {
    uint32_t totals[3];
    uint8_t leader;
    uint32_t result;
  } cases[] = {
      {{5000, 5000, 100}, 0, 0},
      {{4000, 5000, 5000}, 1, APPRESULT_COMPUTERLEADS},
      {{0, 0, 1}, 2, APPRESULT_COMPUTERLEADS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leader);
    delete game;
    game = new TestGameForm();
    game->setParent(&app);
    game->resume();
    game->seat(3);
    game->puzzle(u"X");
    game->puzzles = {u"CAT"};
    for (uint8_t s = 0; s < 3; ++s) game->p(s)->setGameTotal(c.totals[s]);
    game->m_roundNumber = 6;
    game->startRound();
    EXPECT_EQ(game->m_current, c.leader);
    EXPECT_EQ(game->result(), c.result);
    EXPECT_EQ(game->gameOverDone(), c.result != 0);
    // No banner after the game ended.
    EXPECT_EQ(game->m_bannerActive, c.result ? 0 : 1);
    if (c.result) {
      // The first result is kept. A later end with another result must not replace it, or a
      // finished game could be counted differently afterwards.
      game->gameOver(APPRESULT_COMPLETE);  // a second end changes nothing
      EXPECT_EQ(game->result(), c.result);
    } else {
      ASSERT_FALSE(game->boxes.empty());
      EXPECT_EQ(game->boxes.back().textId, 2375);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Timers of the state machine

TEST_F(GameRules, PowerMeterRisesTurnsAndFalls) {
  game->seat(1);
  game->puzzle(u"CAT");
  game->m_roundType = APPROUND_REGULAR;
  game->startPowerMeter();
  std::vector<int> seen;
  for (int f = 0; f < 22; ++f) {
    Tick(10);
    seen.push_back(game->m_power);
  }
  // Below 5 at the start of a frame it turns and rises in the same frame.
  const std::vector<int> expect = {20, 40, 60, 80,  100, 80, 60, 40, 20, 0,  20,
                                   40, 60, 80, 100, 80,  60, 40, 20, 0,  20, 40};
  EXPECT_EQ(seen, expect);
}

TEST_F(GameRules, SettlePauseIsArmedOnTheFirstQuietFrame) {
  game->seat(3);
  game->puzzle(u"BANANA");
  game->m_roundType = APPROUND_REGULAR;
  game->wheel = 400;
  game->startSpin();
  ASSERT_EQ(game->m_state, uint32_t(APPSTATE_SPINNING));
  Tick(10);
  // The first quiet frame only arms the pause with 100 ticks. Ten more frames of 10 ticks use it
  // up, so the spin ends in frame 11. Taking time off in the arming frame would end it one frame
  // early.
  EXPECT_EQ(game->m_settleArmed, 1);
  EXPECT_EQ(game->m_settlePause, 100);  // the arming frame takes nothing off
  int frames = 1;
  while (game->m_state == APPSTATE_SPINNING && frames < 50) {
    Tick(10);
    ++frames;
  }
  EXPECT_EQ(frames, 11);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_CONSONANT));
  EXPECT_EQ(game->m_settleArmed, 0);
}

TEST_F(GameRules, BonusHostWalksOnReleasesTheLettersAndWalksOffToTheEnd) {
  game->seat(1);
  game->puzzle(u"GOLDEN KEY BOX");
  game->m_roundType = APPROUND_BONUS;
  game->m_roundNumber = 6;
  // Larger than a signed 16-bit value can hold, so the total checked after the solve also shows
  // that the bonus prize is paid in full.
  game->wheel = 40000;
  game->startSpin();
  // A pair is stored only when it differs from the last one, so the list holds the order of the
  // changes and not the number of frames between them.
  std::vector<std::pair<uint32_t, uint32_t>> seen;  // (state, host sub-state) as they change
  for (int f = 0; f < 200 && game->m_state != APPSTATE_REVEALING; ++f) {
    Tick(10);
    const std::pair<uint32_t, uint32_t> now{game->m_state, game->hostSubState()};
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  }
  const std::vector<std::pair<uint32_t, uint32_t>> expect = {
      {APPSTATE_SPINNING, APPHOST_NONE},
      {APPSTATE_HOSTWALKON, 0},
      {APPSTATE_HOSTWALKON, 1},
      // Sub-state 3 releases the letters in the frame it is reached.
      {APPSTATE_HOSTWALKON, 2},
      {APPSTATE_REVEALING, 3}};
  EXPECT_EQ(seen, expect);
  EXPECT_EQ(Text(game->m_lettersCalled), u"RSTLNE");

  // Solved: the prize is the wheel's value, the host walks back and shows the card, then the
  // schedule is complete.
  game->puzzleSolved();
  EXPECT_EQ(game->p(0)->gameTotal(), 40000u);
  EXPECT_EQ(game->hostSubState(), 4u);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ROUNDOVER));
  int frames = 0;
  // The round may not finish while the card is still on its way, so the result is checked to be 0
  // before each frame. The walk from sub-state 4 to 8 takes 29 frames of 10 ticks, and the game is
  // complete in the frame that reaches 8.
  while (game->hostSubState() != 8 && frames < 200) {
    EXPECT_EQ(game->result(), 0u);  // the round waits for the card
    Tick(10);
    ++frames;
  }
  EXPECT_EQ(frames, 3 + 8 + 3 + 15);
  EXPECT_EQ(game->result(), uint32_t(APPRESULT_COMPLETE));
  EXPECT_TRUE(game->gameOverDone());
}

TEST_F(GameRules, CountdownRunsOutAndPassesTheTurn) {
  game->seat(3);
  game->puzzle(u"CAT");
  game->m_roundType = APPROUND_REGULAR;
  game->startSolve();
  EXPECT_EQ(game->m_solveCountdown, 6000);
  Tick(20);
  EXPECT_EQ(game->m_solveCountdown, 5980);
  game->setPaused(1);
  Tick(20);
  EXPECT_EQ(game->m_solveCountdown, 5980);  // paused: nothing runs
  game->setPaused(0);
  // One frame has already taken 20 from the 6000 and the paused frame took nothing. The remaining
  // 5980 are exactly 299 frames of 20 ticks.
  for (int f = 0; f < 299; ++f) Tick(20);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_PASSING));
  EXPECT_EQ(game->m_current, 1);
}

// ---------------------------------------------------------------------------------------------
// Opening

TEST_F(GameRules, OpeningSeatsTheContestantsAddsTheGadgetsAndStartsOnActivation) {
  PutGameForms();
  // Player setting 3 seats one contestant, and the lower settings seat three. A lone normal game
  // begins at round 3, so it has no toss-ups, while a lone toss-up only game begins at round 1.
  struct Case {
    uint32_t setting, mode;
    uint8_t resume;
    uint8_t count;
    uint16_t round;
    uint32_t roundType;
  } cases[] = {
      {0, APPGAMEMODE_NORMAL, 0, 3, 1, APPROUND_TOSSUP},  {2, APPGAMEMODE_DAILY, 0, 3, 1, APPROUND_TOSSUP},
      {3, APPGAMEMODE_NORMAL, 0, 1, 3, APPROUND_REGULAR}, {3, APPGAMEMODE_TOSSUPS, 0, 1, 1, APPROUND_TOSSUP},
      {0, APPGAMEMODE_NORMAL, 1, 3, 1, APPROUND_REGULAR},  // resuming: no round starts
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    auto* user = new TestUserForm();
    user->setParent(forms());
    ASSERT_EQ(forms()->openForm(APPFORM_USER, user, 0), 0);
    // The user form must be open and hold these choices before the game form opens, because
    // opening reads them: the seats, skills and first round are checked straight after openForm,
    // before a tick has run.
    user->setPlayerSetting(c.setting);
    user->setGameMode(c.mode);
    user->setResumeFlag(c.resume);
    auto* g = new TestGameForm();
    g->mode = c.mode;
    g->puzzles = {u"CAT"};
    g->setParent(forms());
    ASSERT_EQ(forms()->openForm(APPFORM_GAME, g, 0), 0);
    EXPECT_EQ(g->userForm(), user);
    ASSERT_EQ(g->playerCount(), c.count);
    for (uint8_t s = 0; s < c.count; ++s) {
      EXPECT_EQ(g->player(s)->human(), s == 0 ? 1 : 0);
      EXPECT_EQ(g->player(s)->seat(), s);
    }
    if (c.count == 3) {
      // The setting shifts the skill range by 25 for each step: 6 to 24 for setting 0 and 56 to 74
      // for setting 2. Bounds are checked and not an exact value, as the skill differs within the
      // range.
      const uint8_t low = uint8_t(6 + 25 * c.setting), high = uint8_t(24 + 25 * c.setting);
      EXPECT_GE(g->player(1)->skill(), low);
      EXPECT_LE(g->player(1)->skill(), high);
    }
    EXPECT_EQ(g->player(0)->turnFlag(), 1);
    EXPECT_EQ(g->roundNumber(), c.round);
    for (uint16_t id : {APPGADGET_MARQUEE, APPGADGET_BUYVOWEL, APPGADGET_SPIN, APPGADGET_SOLVE})
      EXPECT_NE(g->getGadget(id), nullptr) << id;
    ASSERT_NE(g->board(), nullptr);
    ASSERT_NE(g->keyboard(), nullptr);
    // Opening alone takes no puzzle; the round starts when the form becomes active in this tick.
    // The second tick below must not start another one. With the resume flag set, neither tick
    // takes a puzzle.
    forms()->tick();
    EXPECT_EQ(g->puzzlesTaken, c.resume ? 0u : 1u);
    if (!c.resume) {
      EXPECT_EQ(g->state(), uint32_t(APPSTATE_BANNER));
      EXPECT_EQ(g->roundType(), c.roundType);
    }
    forms()->tick();
    EXPECT_EQ(g->puzzlesTaken, c.resume ? 0u : 1u);  // the first activation only
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(GameRules, GameOverWritesTheStatisticsOnceAndCountsOnlyResultsThreeAndFourAsWon) {
  PutGameForms();
  // A game counts as won when it is complete or when the bonus round ran out of time, since the
  // contestant had already got through to the bonus. The mode and setting choose the table:
  // toss-ups, alone or against computers.
  struct Case {
    uint32_t setting, mode, result;
    uint16_t won, played;  // of the table the game counts in
  } cases[] = {
      {3, APPGAMEMODE_NORMAL, APPRESULT_COMPLETE, 1, 1},
      {3, APPGAMEMODE_NORMAL, APPRESULT_LOST, 0, 1},
      {0, APPGAMEMODE_NORMAL, APPRESULT_BONUSTIMEOUT, 1, 1},
      {1, APPGAMEMODE_DAILY, APPRESULT_COMPUTERLEADS, 0, 1},
      {3, APPGAMEMODE_TOSSUPS, APPRESULT_TOSSUPSDONE, 0, 1},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    auto* user = new TestUserForm();
    ASSERT_EQ(forms()->openForm(APPFORM_USER, user, 0), 0);
    user->setPlayerSetting(c.setting);
    user->setGameMode(c.mode);
    // With the resume flag no round starts on its own, so the numbers set below are the ones that
    // gameOver finds.
    user->setResumeFlag(1);
    auto* g = new TestGameForm();
    g->mode = c.mode;
    ASSERT_EQ(forms()->openForm(APPFORM_GAME, g, 0), 0);
    g->player(0)->setGameTotal(12000);
    if (g->playerCount() == 3) g->player(2)->setGameTotal(3000);
    CAppUserStats& st = user->stats();
    // Index 1 is round 4, as the array begins at round 3. The larger 9000 of round 1 tells the two
    // tables apart: a lone game must report 7000 as its best round, a game with opponents 9000.
    st.lastRounds3to6[1] = 7000;  // this game's jackpot round
    st.lastRound1 = 9000;         // counts only with opponents
    g->setRoundNumber(7);
    g->gameOver(c.result);
    // The second call must add nothing: the winnings stay at 12000 and not 24000, and the games
    // played stay at 1.
    g->gameOver(c.result);  // once per game
    EXPECT_EQ(st.totalWinnings, 12000u);
    if (c.mode == APPGAMEMODE_TOSSUPS) {
      EXPECT_EQ(st.tossUpGamesPlayed, c.played);
      EXPECT_EQ(st.tossUpBestGame, 12000u);
      EXPECT_EQ(st.lastTossUpRoundsReached, 7);
    } else if (c.setting == 3) {
      EXPECT_EQ(st.alonePlayed, c.played);
      EXPECT_EQ(st.aloneWon, c.won);
      EXPECT_EQ(st.aloneBestRound, 7000u);
      EXPECT_EQ(st.aloneBestGame, 12000u);
      EXPECT_EQ(st.computerPlayed, 0);
    } else {
      EXPECT_EQ(st.computerPlayed, c.played);
      EXPECT_EQ(st.computerWon, c.won);
      EXPECT_EQ(st.computerBestRound, 9000u);
      EXPECT_EQ(st.lastThirdTotal, 3000u);
      EXPECT_EQ(st.alonePlayed, 0);
    }
    if (c.mode != APPGAMEMODE_TOSSUPS) EXPECT_EQ(st.lastUserTotal, 12000u);
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(GameRules, PauseFreezesTheMachineAndGivingUpFailsTheSolve) {
  game->seat(3);
  game->puzzle(u"CAT");
  game->m_roundType = APPROUND_REGULAR;
  game->startSolve();
  // Pausing and giving up arrive as menu events with the item ids 1003 and 1011. Ten paused frames
  // take nothing off the countdown, and the first frame after the resume takes its own 20 and none
  // of the time spent paused.
  CQVFMenuEvent pause;
  pause.code = QVFMENU_CHOSEN;
  pause.itemId = 1003;
  EXPECT_EQ(game->onMenu(pause), QVSTATUS_HANDLED);
  EXPECT_EQ(game->isPaused(), 1);
  for (int f = 0; f < 10; ++f) Tick(20);
  EXPECT_EQ(game->m_solveCountdown, 6000);
  game->resumeFromPause();
  Tick(20);
  EXPECT_EQ(game->m_solveCountdown, 5980);
  CQVFMenuEvent giveUp = pause;
  giveUp.itemId = 1011;
  EXPECT_EQ(game->onMenu(giveUp), QVSTATUS_HANDLED);
  EXPECT_EQ(game->m_current, 1);
  EXPECT_EQ(game->sounds, std::vector<uint16_t>{4006});
}

// ---------------------------------------------------------------------------------------------
// Resources, texts, flags and the toss-up buzz

TEST_F(GameRules, ClosingReleasesEveryPictureThatOpeningLoaded) {
  for (uint16_t plane : {1, 4})
    source->put(CQVFResourceManager::kPlaneType, plane, vzgfx::ImageOf(vzgfx::Solid(2, 2, 7), QV_PLN_RAW));
  // Each set must be present in the source for its load to succeed. The picture ids are 5000 plus
  // the set id, so no two sets share a picture.
  const uint16_t sets[] = {2, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 123};
  for (uint16_t id : sets)
    source->put(CQVFResourceManager::kBlobSetType, id,
                vzgfx::SetOf({{uint16_t(5000 + id), vzgfx::Solid(2, 2, 9)}}));
  CQVFResourceManager* res = app.resources();
  game->useResources(res);
  game->seat(1);
  game->loadResources();
  for (uint16_t id : sets) {
    const QVFResourceLoad* l = res->findLoad(CQVFResourceManager::kBlobSetType, id);
    ASSERT_NE(l, nullptr) << id;
    EXPECT_EQ(l->loaded, 1) << id;
  }
  // The event is sent by hand because this form was not opened through the form handler. It must
  // undo loadResources completely: every set is unloaded and the use count of both planes is back
  // at 0.
  CQVFFormEvent closing;
  closing.type = QVFFORM_CLOSING;
  EXPECT_EQ(game->onFormEvent(closing), QVSTATUS_HANDLED);
  for (uint16_t id : sets) EXPECT_EQ(res->findLoad(CQVFResourceManager::kBlobSetType, id)->loaded, 0) << id;
  for (uint16_t plane : {1, 4})
    EXPECT_EQ(res->findLoad(CQVFResourceManager::kPlaneType, plane)->count, 0u) << plane;
}

TEST_F(GameRules, LongTextsAreCutToTheirBuffers) {
  const std::string longName(120, 'N'), longSuffix(120, 'S');
  PutString(2303, longName.c_str());
  PutString(2305, longSuffix.c_str());
  PutString(2302, "Player #n");
  PutString(2370, " won");
  game->useResources(app.resources());
  game->seat(3);
  WCHAR out[100];
  // The last three arguments are the size of the buffer and the limits for the name and the
  // suffix. The name limit of 100 is above what fits, so 99 units of the name and the terminator
  // fill the buffer and nothing of the suffix is left.
  game->composeNameMessage(0, 2305, out, 100, 100, 70);
  const std::u16string text = Text(out);
  EXPECT_EQ(text.size(), 99u);
  EXPECT_EQ(text.substr(0, 99), std::u16string(99, u'N'));  // the name alone fills it
  WCHAR small[50];
  // Seats other than the user's take their name from the pattern, with #n replaced by the seat
  // plus one, so seat 2 reads "Player 3". The call after it has room to spare, and there the
  // limits cut the texts: 50 + 30 = 80 units.
  game->composeNameMessage(2, 2370, small, 50, 100, 70);
  EXPECT_EQ(Text(small), u"Player 3 won");
  // Lose-a-turn limits: a name of 50 and a suffix of 30.
  game->composeNameMessage(0, 2305, out, 100, 50, 30);
  EXPECT_EQ(Text(out), std::u16string(50, u'N') + std::u16string(30, u'S'));
}

TEST_F(GameRules, LetterFlagsFollowThePuzzleWhenTheRoundStarts) {
  struct Case {
    const char16_t* puzzle;
    uint8_t vowels, consonants;
  } cases[] = {{u"I O U", 1, 0}, {u"TV", 0, 1}, {u"C-3PO!", 1, 1}};
  for (const Case& c : cases) {
    delete game;
    game = new TestGameForm();
    game->setParent(&app);
    game->resume();
    game->seat(3);
    // The filler "X" sets the flags to no vowels and consonants left. "I O U" must turn both
    // around, so flags kept from the board before would fail.
    game->puzzle(u"X");
    game->puzzles = {c.puzzle};
    game->m_roundNumber = 3;
    game->startRound();
    EXPECT_EQ(game->m_vowelsLeft, c.vowels) << Text(reinterpret_cast<const WCHAR*>(c.puzzle)).size();
    EXPECT_EQ(game->m_consonantsLeft, c.consonants);
  }
}

TEST_F(GameRules, UserTossUpSolveFinishesTheRevealsFirst) {
  game->seat(3);
  game->addButtons();
  game->puzzle(u"CAT");
  game->m_roundType = APPROUND_TOSSUP;
  for (uint8_t s = 0; s < 3; ++s) game->p(s)->setTurnsLeft(1);
  // A computer has the turn when the user presses Solve. In a toss-up the press takes the turn for
  // seat 0, whose turn count was set to 1 above.
  CAppGamePlayer::setCurrentPlayer(game, game->p(2));
  game->m_state = APPSTATE_ACTION;
  game->startTurn();
  ASSERT_EQ(game->board()->revealLetter('C', 0), 1);  // the automatic reveal is lighting C
  ASSERT_FALSE(game->boardIdle());
  CQVFControlEvent press;
  press.id = APPGADGET_SOLVE;
  press.code = QVFCONTROL_BUTTON;
  // The press arrives while the C is still lighting. The reveal has to be finished before solving
  // starts, or the C would count as hidden and the cursor would wait on it, so that the A and T
  // typed below would go to the wrong tiles.
  EXPECT_EQ(game->onControl(press), QVSTATUS_HANDLED);
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_SOLVING));
  EXPECT_EQ(game->m_current, 0);
  EXPECT_EQ(game->board()->tile(0)->m_state, uint32_t(APP_TILE_SHOWN));
  // The cursor waits on the first hidden tile: A then T complete the solution.
  game->onLetterChosen('A');
  game->onLetterChosen('T');
  EXPECT_EQ(game->m_state, uint32_t(APPSTATE_ROUNDOVER));
  EXPECT_EQ(game->p(0)->gameTotal(), 0u);  // round 0 of this bare form pays 0 x 1000
}

// ---------------------------------------------------------------------------------------------
// Whole games of computer contestants (a computer in seat 0), seeded, checked by outcome

TEST_F(GameRules, ComputerOnlyGamesReachTheirEnd) {
  struct Case {
    uint32_t mode;
    uint8_t count;
    uint16_t firstRound;
  } cases[] = {{APPGAMEMODE_NORMAL, 3, 1}, {APPGAMEMODE_TOSSUPS, 1, 1}, {APPGAMEMODE_NORMAL, 1, 3}};
  for (const Case& c : cases) {
    for (uint32_t seed : {1u, 7u, 12345u}) {
      SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.count) + " seed " + std::to_string(seed));
      // The seed is set before the form is built, so each draw of the game depends on it and a
      // failing run can be repeated from the trace.
      g_seed = seed;
      QVSetRandomSource(SeededDraw, nullptr);
      delete game;
      game = new TestGameForm();
      game->setParent(&app);
      game->resume();
      game->mode = c.mode;
      game->seat(c.count, true);
      game->puzzle(u"X");
      // One puzzle more than the six rounds need, so a game does not stop for want of a puzzle.
      // They are handed out in order, so a game that begins at round 3 still starts with the first
      // one.
      game->puzzles = {u"TOSS UP ONE",   u"SECOND TOSS", u"REGULAR ROUND", u"JACKPOT PUZZLE",
                       u"MYSTERY WORDS", u"BONUS ROUND", u"SPARE PUZZLE"};
      const uint32_t wedges[] = {500, 900, 0, 650, APPWEDGE_FREESPIN, 65535, 2500, APPWEDGE_WILDCARD};
      game->m_roundNumber = c.firstRound;
      game->startRound();
      int frames = 0;
      // The frame limit turns a machine that is stuck in some state into a failed test that names
      // the state and the round, in place of an endless loop.
      while (!game->gameOverDone() && frames < 200000) {
        // The wheel shows another wedge after each spin.
        if (game->m_state == APPSTATE_WINDUP) game->wheel = wedges[QVRandom(8)];
        // Cuts the banner short so that the frames go to play.
        if (game->m_state == APPSTATE_BANNER) game->skipBanner();
        Tick(10);
        ++frames;
      }
      ASSERT_TRUE(game->gameOverDone()) << "state " << game->m_state << " round " << game->m_roundNumber;
      if (c.mode == APPGAMEMODE_TOSSUPS) {
        EXPECT_TRUE(game->result() == APPRESULT_TOSSUPSDONE || game->result() == APPRESULT_LOST)
            << game->result();
      } else if (c.count == 3) {
        // Seat 0 is a computer here too, so whoever leads after round 5 is not human and the game
        // ends as the bonus round is set up.
        EXPECT_EQ(game->result(), uint32_t(APPRESULT_COMPUTERLEADS));  // nobody human leads the bonus
        EXPECT_EQ(game->m_roundNumber, 6);
      } else {
        // A lone contestant either runs out of turns in rounds 3 to 5 and loses, or reaches round
        // 6, where a computer leader ends the game.
        EXPECT_TRUE(game->result() == APPRESULT_LOST || game->result() == APPRESULT_COMPUTERLEADS)
            << game->result();
      }
    }
  }
}

}  // namespace
