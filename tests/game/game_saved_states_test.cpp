// Games saved in every turn state and restored into a fresh game form through both carriers
// (the saved form stack and the user form's captured chunk), then played on to their end: the
// restored form holds exactly the saved state, a box that was open comes back with its text id
// and menu, no new round starts in its place, and the game's statistics are written once. And
// the whole program: its shut-down saves the game, and the next start-up resumes that game.
//
// The game runs on the framework's start-up over synthetic records (no pictures, no menus, no
// wheel renderers) with a stepped clock and seeded draws. The wheel's value is drawn per spin
// by the test (a forced value first, for the special wedges); the user in seat 0 is played by
// a small driver that answers every box and plays its turns through the form's own input hooks
// (buttons, letters, the box's commands), and the computer contestants play themselves.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "game/app_application.h"
#include "game/app_form_dinkydialog.h"
#include "game/app_form_game.h"
#include "game/app_form_user.h"
#include "game/app_game_board.h"
#include "game/app_game_board_tile.h"
#include "game/app_game_player.h"
#include "game/app_startup_config.h"
#include "game/app_strings.h"
#include "platform/qv_headless.h"
#include "platform/qv_platform.h"
#include "qvf/qvf_callbacks.h"
#include "tests/game/program_script.h"
#include "tests/game/puzzle_db_fixture.h"
#include "tests/qvf/form_test_env.h"
#include "tests/support/vz_test_dirs.h"

namespace {

constexpr uint32_t kCreator = QV_FOURCC('x', 'M', 'q', 'J');
constexpr const char* kDb = "AnnVantaro-Save";
constexpr int kFrameBound = 40000;

uint64_t g_ms = 1000;
uint64_t Clock(void*) { return g_ms; }
uint32_t g_seed = 1;
uint32_t Draw(void*) {
  g_seed = g_seed * 1103515245u + 12345u;
  return (g_seed >> 16) & 0x7FFF;
}

// The puzzles of the game, handed out in order across every form that plays it.
const char16_t* const kPuzzles[] = {
    u"             TOSS UP ONE",   u"             SECOND TOSS",   u"             REGULAR ROUND",
    u"             JACKPOT WORDS", u"             MYSTERY PRIZE", u"             BONUS CAKE",
};
size_t g_puzzlesTaken = 0;

// The strings of the names and the composed announcements.
const std::pair<uint16_t, const char*> kStrings[] = {
    {2302, "Player #n"},         {2303, "You"},
    {2304, " solve the puzzle"}, {2305, " solved the puzzle!"},
    {2306, " went bankrupt"},    {2307, " lost a turn"},
    {2308, " won a wild card"},  {2314, " won a free spin"},
    {2309, "There is one #a"},   {2310, "There are #n #as"},
    {2313, "There is no #a"},    {2370, " won $10,000"},
    {2371, " went bankrupt"},
};

// The value under the wheel's pointer after the last spin (the test draws it per spin).
uint32_t g_wheel = 500;

// Where two state records part: "" when they are the same, else the first differing offset
// with the bytes around it (saved/restored).
std::string FirstDifference(const std::vector<uint8_t>& saved, const std::vector<uint8_t>& restored) {
  for (size_t i = 0; i < saved.size() || i < restored.size(); ++i) {
    if (i < saved.size() && i < restored.size() && saved[i] == restored[i]) continue;
    std::string around = "sizes " + std::to_string(saved.size()) + "/" + std::to_string(restored.size()) +
                         ", from byte " + std::to_string(i) + ":";
    for (size_t k = i >= 12 ? i - 12 : 0; k < i + 12 && k < saved.size() && k < restored.size(); ++k)
      around += " " + std::to_string(saved[k]) + (k == i ? "*/" : "/") + std::to_string(restored[k]);
    return around;
  }
  return "";
}

// The game form with the test's puzzles and wheel.
class ScriptedGameForm : public CAppGameForm {
 public:
  // Which form this is: a freed form's address may come back for the next one, its number not.
  inline static int s_made = 0;
  const int serial = ++s_made;

  using CAppGameForm::m_bonusConsonants;
  using CAppGameForm::m_pictureFreeSpin;
  using CAppGameForm::m_pictureWildCard;
  bool takeNextPuzzle(WCHAR* layout, uint32_t layoutCapacity, WCHAR* category,
                      uint32_t categoryCapacity) override {
    const char16_t* p = kPuzzles[g_puzzlesTaken++ % (sizeof kPuzzles / sizeof kPuzzles[0])];
    uint32_t i = 0;
    for (; i + 1 < layoutCapacity && p[i]; ++i) layout[i] = WCHAR(p[i]);
    layout[i] = 0;
    const char16_t kCategory[] = u"PHRASE";
    for (i = 0; i + 1 < categoryCapacity && kCategory[i]; ++i) category[i] = WCHAR(kCategory[i]);
    if (categoryCapacity) category[i] = 0;
    return true;
  }
  uint32_t wheelValue() const override { return g_wheel; }
};

// The game's application with the framework's start-up and shut-down only; the saved stack
// re-creates the test's game form by its type name.
class App : public CAppApplication {
 public:
  QVStatus startUp() override { return CQVFApplication::startUp(); }
  QVStatus shutDown() override { return CQVFApplication::shutDown(); }
  QVStatus registerFactories() override {
    // The first factory of a name is the one the stack uses.
    QVStatus r = addTypeFactory("frmgame", [] { return static_cast<CQVFObject*>(new ScriptedGameForm); });
    if (r >= 0) r = CAppApplication::registerFactories();
    if (r >= 0 && !findTypeFactory("frmuser")) r = addTypeFactory("frmuser", AppCreateUserForm);
    return r;
  }
};

enum class Carrier { Stack, Chunk };
const char* Name(Carrier c) { return c == Carrier::Stack ? "saved form stack" : "captured chunk"; }

// What a case sets up before the game's first frame.
struct Start {
  uint16_t round = 1;           // the first round played
  uint32_t userTotal = 0;       // seat 0's game total at the start (the bonus needs a leader)
  std::deque<uint32_t> forced;  // the wheel's values of the user's first spins
  bool alone = false;           // the user plays alone (one seat)
};

// The box open over the game form, or the one read back and not yet reopened.
struct BoxSeen {
  uint16_t textId = 0, menuId = 0;
  bool any = false;
};

class SavedStates : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    window = vztest::OpenGfxWindow(240, 320);
    ASSERT_NE(window, nullptr);
    g_instance.mainWindow = window;
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    ASSERT_EQ(QVStartGraphics(), QVSTATUS_OK);
    QVGetResourceManager()->reset();
    source = new vzgfx::MemorySource;
    source->put(QVRES_AGML, 0, vzgfx::ModeList({68}));
    vzform::FormSpec full;
    full.flags = QVF_FORM_FLAGS_FULLSCREEN;
    QVByteWriter block;
    block.u16be(0xFFFF);
    block.u8(255);
    block.u16be(0xFFFF);
    block.zeros(40);
    full.block = block.buffer();
    full.widthIndex = 255;
    full.heightIndex = 254;
    for (uint16_t id : {APPFORM_GAME, APPFORM_USER, APPFORM_LOADING, APPFORM_TITLE})
      source->put(QVF_FORM_RECORD_TYPE, id, vzform::FormRecord(full));
    vzform::FormSpec box;
    box.widthIndex = 93;
    box.heightIndex = 0xFFFF;
    box.count = 1;
    box.gadgets = vzform::Label(20, vzform::At(0), vzform::At(0), 93, 0xFFFF);
    for (uint16_t id : {APPFORM_MESSAGEBOX, APPFORM_GAMEOVER, APPFORM_PAUSEALERT, APPFORM_NOPUZZLE})
      source->put(QVF_FORM_RECORD_TYPE, id, vzform::FormRecord(box));
    // The texts the game composes its boxes from.
    for (const auto& [id, text] : kStrings) {
      const std::string t(text);
      source->put(QVRES_ASTR, id, std::vector<uint8_t>(t.begin(), t.end() + 1));
    }
    ASSERT_EQ(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)), QVSTATUS_OK);
    g_ms = 1000;
    QVPlatformSetTickSource(Clock, nullptr);
    QVSetRandomSource(Draw, nullptr);
    ASSERT_EQ(app.startUp(), 0);
    fonts = std::make_unique<vzform::TestFonts>(&app);
    ASSERT_EQ(fonts->setCharacterSet(u"A"), 0);
    app.setFontManager(fonts.get());
  }
  void TearDown() override {
    forms()->closeAll();
    forms()->tick();
    (void)app.shutDown();
    app.setFontManager(nullptr);
    fonts.reset();
    (void)QVStopGraphics();
    QVGetResourceManager()->reset();
    g_startupConfig.blobMapSize = 0;
    g_startupConfig.planeTableSize = 0;
    QVSetRandomSource(nullptr, nullptr);
    QVPlatformSetTickSource(nullptr, nullptr);
    vztest::CloseGfxWindow();
    g_instance.mainWindow = nullptr;
    QVCoreReset();
    QVHeadlessReset();
  }
  CQVFFormHandler* forms() { return app.ui()->forms(); }
  CAppUserForm* user() { return dynamic_cast<CAppUserForm*>(forms()->findForm(APPFORM_USER)); }
  ScriptedGameForm* game() { return dynamic_cast<ScriptedGameForm*>(forms()->findForm(APPFORM_GAME)); }
  bool gameOverShown() { return forms()->findForm(APPFORM_GAMEOVER) != nullptr; }

  // One frame of 100 ms: the metrics, the application's frame work and every form's tick; a
  // frame in fifty is drawn too.
  void Frame() {
    g_ms += 100;
    (void)app.runFrame();
    if (++frames % 50 == 0) app.drawFrame();
  }

  // A new game of three seats from the case's round, set up before its first frame.
  ScriptedGameForm* StartGame(const Start& start) {
    // A seed from which every trigger the cases name is reached.
    g_seed = 2;
    g_puzzlesTaken = 0;
    g_wheel = 500;
    forced = start.forced;
    spinSeen = false;
    // Opened as for a resume, so the first activation starts nothing: the round starts here.
    auto* u = new CAppUserForm;
    EXPECT_EQ(forms()->openForm(APPFORM_USER, u, 0), 0);
    u->setResumeFlag(1);
    if (start.alone) u->setPlayerSetting(APPPLAYERSETTING_ALONE);
    EXPECT_EQ(forms()->openForm(APPFORM_GAME, new ScriptedGameForm, 0), 0);
    ScriptedGameForm* g = game();
    if (!g) return nullptr;
    g->setRoundNumber(start.round);
    g->player(0)->setGameTotal(start.userTotal);
    g->startRound();
    return g;
  }

  // The wheel's value of a new spin: the next forced value of a user's spin, else a draw.
  void WatchWheel(ScriptedGameForm* g) {
    if (g->state() != APPSTATE_SPINNING) {
      spinSeen = false;
      return;
    }
    if (spinSeen) return;
    spinSeen = true;
    static const uint32_t kWedges[] = {500, 900, 650, 2500, APPWEDGE_LOSETURN, 700, APPWEDGE_BANKRUPT, 300};
    if (g->currentSeat() == 0 && !forced.empty()) {
      g_wheel = forced.front();
      forced.pop_front();
    } else {
      g_wheel = kWedges[QVRandom(8)];
    }
  }

  static BoxSeen Box(ScriptedGameForm* g) {
    BoxSeen b;
    if (const CAppDinkyForm* box = g->openMessageBox()) {
      b.textId = box->textId();
      b.menuId = box->menuId();
      b.any = true;
    } else if (g->boxPending()) {
      b.textId = g->boxTextId();
      b.menuId = g->boxMenuId();
      b.any = true;
    }
    return b;
  }

  static void Command(CAppDinkyForm* box, uint16_t item) {
    CQVFMenuEvent e;
    e.code = QVFMENU_CHOSEN;
    e.itemId = item;
    (void)box->onMenu(e);
  }
  static void Press(ScriptedGameForm* g, uint16_t button) {
    CQVFControlEvent e;
    e.id = button;
    e.code = QVFCONTROL_BUTTON;
    (void)g->onControl(e);
  }
  static bool Called(const ScriptedGameForm* g, WCHAR c) {
    for (uint8_t i = 0; i < g->lettersCalledCount(); ++i)
      if (g->lettersCalled()[i] == c) return true;
    return false;
  }
  // An uncalled letter of the class that the puzzle holds (inPuzzle), else any uncalled one.
  static WCHAR Pick(const ScriptedGameForm* g, bool vowel, bool inPuzzle) {
    for (uint8_t i = 0; inPuzzle && i < g->board()->tileCount(); ++i) {
      const WCHAR c = WCHAR(g->board()->tile(i)->m_letter);
      if (c >= 'A' && c <= 'Z' && CAppGameForm::isVowel(c) == vowel && !Called(g, c)) return c;
    }
    for (WCHAR c = 'A'; c <= 'Z'; ++c)
      if (CAppGameForm::isVowel(c) == vowel && !Called(g, c)) return c;
    return 0;
  }

  // The user's part of one frame: every box is answered (yes to each question), and on the
  // user's turn the driver solves a board shown to solveAt percent, else buys a vowel the
  // puzzle holds (when it buys vowels),
  // else spins, else solves, calls
  // letters of the puzzle and types the solution. In the bonus round it picks letters the
  // puzzle lacks and types the solution unless told to let the countdown run out.
  void Drive(ScriptedGameForm* g) {
    if (CAppDinkyForm* box = g->openMessageBox()) {
      switch (box->textId()) {
        case 2293:
        case 2295:
        case 2297:
        case 2299: Command(box, 1005); return;
        case 2375: Command(box, 1004); return;
        case 2376: Command(box, 1009); return;
        default: break;
      }
      // A computer contestant solving: the box stays while it types.
      if (box->textId() == 0 && box->menuId() == APPMENU_SPIN) return;
      Command(box, 1007);
      return;
    }
    if (!g->isActive() || g->gameOverDone()) return;
    CAppGamePlayer* cur = g->currentPlayer();
    if (g->currentSeat() != 0 || !cur->human()) return;
    const bool bonus = g->roundType() == APPROUND_BONUS;
    switch (g->state()) {
      case APPSTATE_ACTION:
        if (g->roundType() == APPROUND_TOSSUP) return;
        if (g->board()->percentRevealed() >= solveAt) Press(g, APPGADGET_SOLVE);
        if (g->state() == APPSTATE_ACTION && buyVowels && cur->roundMoney() >= 250 && g->vowelsLeft() &&
            Pick(g, true, true) && g->board()->containsLetter(Pick(g, true, true)))
          Press(g, APPGADGET_BUYVOWEL);
        if (g->state() == APPSTATE_ACTION) Press(g, APPGADGET_SPIN);
        if (g->state() == APPSTATE_ACTION) Press(g, APPGADGET_SOLVE);
        return;
      case APPSTATE_POWER:
        if (!bonus) Press(g, APPGADGET_SPIN);
        return;
      case APPSTATE_VOWEL: g->onLetterChosen(Pick(g, true, true)); return;
      case APPSTATE_CONSONANT: g->onLetterChosen(Pick(g, false, true)); return;
      case APPSTATE_BONUSLETTERS: {
        const uint8_t limit = cur->wildCard() ? 3 : 2;
        g->onLetterChosen(Pick(g, g->m_bonusConsonants > limit, false));
        return;
      }
      case APPSTATE_SOLVING:
        if (bonus && !solveBonus) return;
        if (const CAppGameBoardTile* t = g->board()->tile(g->board()->cursor()))
          g->onLetterChosen(uint16_t(t->m_letter));
        return;
      default: return;
    }
  }

  // Plays frames until the trigger holds (looked at after each frame and after the user's
  // input): true when it did.
  bool PlayUntil(ScriptedGameForm* g, const std::function<bool(ScriptedGameForm*)>& trigger) {
    seen.clear();
    for (int i = 0; i < kFrameBound; ++i) {
      Frame();
      if (game() != g) return false;
      WatchWheel(g);
      Note(g);
      if (trigger(g)) return true;
      if (gameOverShown()) return false;
      Drive(g);
      Note(g);
      if (trigger(g)) return true;
    }
    return false;
  }
  // The states the game went through (round type, state), for the message of a failure.
  void Note(const ScriptedGameForm* g) {
    const std::string step = std::to_string(g->roundType()) + "/" + std::to_string(g->state());
    if (seen.empty() || seen.substr(seen.rfind(' ') + 1) != step) seen += " " + step;
  }
  // Plays the game to its end: true when the game-over form is open over a finished game.
  bool PlayToEnd() {
    for (int i = 0; i < kFrameBound; ++i) {
      ScriptedGameForm* g = game();
      if (!g) return false;
      if (g->gameOverDone() && gameOverShown()) return true;
      Drive(g);
      Frame();
      if (ScriptedGameForm* now = game()) WatchWheel(now);
    }
    return false;
  }

  // The game form's whole state record, as both carriers hold it.
  static std::vector<uint8_t> State(CQVFForm* form) {
    const uint32_t size = form->serialisedSize(QVSTREAM_VERSION);
    std::vector<uint8_t> bytes(size);
    QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, bytes.data(), uint16_t(size));
    EXPECT_EQ(form->saveState(&s, nullptr), 0);
    EXPECT_EQ(s.position, size);
    return bytes;
  }

  // The game leaves through the carrier and comes back in a fresh game form.
  ScriptedGameForm* Carry(ScriptedGameForm* g, Carrier carrier) {
    const int before = g->serial;
    if (carrier == Carrier::Stack) {
      EXPECT_EQ(forms()->saveAll(kCreator, kDb), 0);
      forms()->closeAll();
      forms()->tick();
      EXPECT_EQ(forms()->restoreAll(kCreator, kDb, false, 0xFFFF), 0);
    } else {
      EXPECT_EQ(user()->captureFormState(0, g), 0);
      forms()->closeFormsAbove(APPFORM_USER, false);
      forms()->tick();
      user()->setResumeFlag(1);
      auto* fresh = new ScriptedGameForm;
      EXPECT_EQ(forms()->openForm(APPFORM_GAME, fresh, 0), 0);
      EXPECT_EQ(user()->restoreFormState(0, fresh, 1), 0);
    }
    ScriptedGameForm* back = game();
    EXPECT_TRUE(back && back->serial != before) << "the game came back in the same form";
    return back;
  }

  // The case's game played to the trigger, carried, restored and played to its end.
  void SaveAndFinish(const Start& start, const std::function<bool(ScriptedGameForm*)>& trigger,
                     Carrier carrier) {
    SCOPED_TRACE(Name(carrier));
    ScriptedGameForm* g = StartGame(start);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(PlayUntil(g, trigger)) << "never reached; the game went through (round type/state):" << seen;
    const uint32_t state = g->state(), host = g->hostSubState();
    const uint16_t round = g->roundNumber();
    const bool wasOver = g->gameOverDone() != 0;
    const BoxSeen box = Box(g);
    const std::vector<uint8_t> saved = State(g);
    const size_t puzzles = g_puzzlesTaken;

    ScriptedGameForm* back = Carry(g, carrier);
    ASSERT_NE(back, nullptr);
    const CAppUserStats before = user()->stats();
    EXPECT_EQ(FirstDifference(saved, State(back)), "");
    EXPECT_EQ(back->state(), state);
    EXPECT_EQ(back->hostSubState(), host);
    // The first frame continues the saved round (no new puzzle) and reopens the box.
    Frame();
    ASSERT_EQ(game(), back);
    EXPECT_EQ(g_puzzlesTaken, puzzles);
    EXPECT_EQ(back->roundNumber(), round);
    if (box.any) {
      const BoxSeen again = Box(back);
      EXPECT_TRUE(again.any) << "box " << box.textId << " did not come back";
      EXPECT_EQ(again.textId, box.textId);
      EXPECT_EQ(again.menuId, box.menuId);
      EXPECT_EQ(back->boxPending(), 0);
    }
    WatchWheel(back);

    ASSERT_TRUE(PlayToEnd()) << "never ended: state " << back->state() << " round " << back->roundNumber()
                             << " host " << back->hostSubState();
    ScriptedGameForm* end = game();
    ASSERT_EQ(end, back);
    // Counted once, by the game that ended: after the restore a game saved after its end adds
    // nothing, any other adds itself once.
    const CAppUserStats& st = user()->stats();
    const bool alone = start.alone;
    const uint16_t played = alone ? st.alonePlayed : st.computerPlayed;
    const uint16_t playedBefore = alone ? before.alonePlayed : before.computerPlayed;
    EXPECT_EQ(alone ? st.computerPlayed : st.alonePlayed, 0);
    if (wasOver) {
      EXPECT_EQ(played, playedBefore);
      EXPECT_EQ(st.totalWinnings, before.totalWinnings);
    } else {
      EXPECT_EQ(played, playedBefore + 1);
      EXPECT_EQ(st.totalWinnings, before.totalWinnings + end->player(0)->gameTotal());
      EXPECT_EQ(st.lastUserTotal, end->player(0)->gameTotal());
    }
    const uint32_t early = alone ? APPRESULT_LOST : APPRESULT_COMPUTERLEADS;
    EXPECT_TRUE(end->result() == early || end->result() == APPRESULT_COMPLETE ||
                end->result() == APPRESULT_BONUSTIMEOUT)
        << end->result();
  }

  struct Case {
    const char* what;
    Start start;
    std::function<bool(ScriptedGameForm*)> trigger;
    bool solveBonus = true;
    uint32_t solveAt = 60;
    bool buyVowels = true;
    // The saved stack cannot carry a game alone yet: the user form's own fields (the player
    // setting among them) are not saved, so the stack's fresh user form opens three seats.
    std::vector<Carrier> carriers = {Carrier::Stack, Carrier::Chunk};
    uint32_t result = APPRESULT_NONE;  // the game's end, when the case decides it
  };
  void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      for (Carrier carrier : c.carriers) {
        SCOPED_TRACE(c.what);
        solveBonus = c.solveBonus;
        solveAt = c.solveAt;
        buyVowels = c.buyVowels;
        SaveAndFinish(c.start, c.trigger, carrier);
        if (c.result != APPRESULT_NONE && game()) { EXPECT_EQ(game()->result(), c.result); }
        forms()->closeAll();
        forms()->tick();
        if (HasFatalFailure()) return;
      }
    }
  }

  vztest::ScopedTestDirs dirs{"savedstates"};
  HWND window = nullptr;
  vzgfx::MemorySource* source = nullptr;  // owned by the core's resource manager
  App app;
  std::unique_ptr<vzform::TestFonts> fonts;
  int frames = 0;
  std::deque<uint32_t> forced;
  bool spinSeen = false;
  bool solveBonus = true;
  uint32_t solveAt = 60;
  bool buyVowels = true;
  std::string seen;
};

using Trigger = std::function<bool(ScriptedGameForm*)>;
Trigger InState(uint32_t state, uint32_t roundType) {
  return [=](ScriptedGameForm* g) { return g->state() == state && g->roundType() == roundType; };
}
// A state of the regular, jackpot or mystery round.
Trigger InPlay(uint32_t state) {
  return [=](ScriptedGameForm* g) {
    return g->state() == state && g->roundType() != APPROUND_TOSSUP && g->roundType() != APPROUND_BONUS;
  };
}
// A box open over the game with the text id and menu the game gave it.
Trigger WithBox(uint16_t textId, uint16_t menuId) {
  return [=](ScriptedGameForm* g) {
    return g->openMessageBox() && g->boxTextId() == textId && g->boxMenuId() == menuId;
  };
}
// The user pauses the game in the state (the pause alert opens over it). Neither the paused
// flag nor the alert is saved: the restored game plays on.
Trigger PausedIn(uint32_t state) {
  return [=](ScriptedGameForm* g) {
    if (!InPlay(state)(g) || g->openMessageBox()) return false;
    CQVFMenuEvent pause;
    pause.code = QVFMENU_CHOSEN;
    pause.itemId = 1003;
    (void)g->onMenu(pause);
    return g->isPaused() != 0;
  };
}
// The user pauses the game from the box of that text (the box stays open under the alert).
Trigger PausedUnderBox(uint16_t textId) {
  return [=](ScriptedGameForm* g) {
    CAppDinkyForm* box = g->openMessageBox();
    if (!box || g->boxTextId() != textId) return false;
    CQVFMenuEvent pause;
    pause.code = QVFMENU_CHOSEN;
    pause.itemId = 1003;
    (void)box->onMenu(pause);
    return g->isPaused() != 0;
  };
}
// A box of a composed text announcing a won token (the picture of the token is up).
Trigger WonToken(bool wildCard) {
  return [=](ScriptedGameForm* g) {
    return g->openMessageBox() && g->boxTextId() == 0 &&
           (wildCard ? g->m_pictureWildCard : g->m_pictureFreeSpin) == 1;
  };
}
Trigger InBonusWithHost(uint32_t state, uint32_t host) {
  return [=](ScriptedGameForm* g) {
    return g->roundType() == APPROUND_BONUS && g->state() == state && g->hostSubState() == host;
  };
}

TEST_F(SavedStates, EveryStateOfTheTossUpsAndTheRegularRoundsResumesAndFinishes) {
  const Start first;  // round 1, three seats
  Start third;
  third.round = 3;
  Start loseTurn = third;
  loseTurn.forced = {APPWEDGE_LOSETURN};
  RunCases({
      {"toss-up banner", first, InState(APPSTATE_BANNER, APPROUND_TOSSUP)},
      {"toss-up action", first, InState(APPSTATE_ACTION, APPROUND_TOSSUP)},
      {"toss-up solving", first, InState(APPSTATE_SOLVING, APPROUND_TOSSUP)},
      {"toss-up round over", first, InState(APPSTATE_ROUNDOVER, APPROUND_TOSSUP)},
      {"banner", third, InPlay(APPSTATE_BANNER)},
      {"action", third, InPlay(APPSTATE_ACTION)},
      {"vowel", third, InPlay(APPSTATE_VOWEL)},
      {"power", third, InPlay(APPSTATE_POWER)},
      {"wind-up", third, InPlay(APPSTATE_WINDUP)},
      {"spinning", third, InPlay(APPSTATE_SPINNING)},
      {"consonant", third, InPlay(APPSTATE_CONSONANT)},
      {"revealing", third, InPlay(APPSTATE_REVEALING)},
      {"solving", third, InPlay(APPSTATE_SOLVING)},
      {"passing", loseTurn, InPlay(APPSTATE_PASSING)},
      {"round over", third, InPlay(APPSTATE_ROUNDOVER)},
      {"jackpot round", third, InState(APPSTATE_CONSONANT, APPROUND_JACKPOT)},
      {"mystery round", third, InState(APPSTATE_REVEALING, APPROUND_MYSTERY)},
  });
}

TEST_F(SavedStates, EveryStateOfTheBonusRoundResumesAndFinishes) {
  Start bonus;
  bonus.round = 6;
  bonus.userTotal = 5000;  // the user leads
  std::vector<Case> cases = {
      {"banner with the intro box", bonus, InState(APPSTATE_BANNER, APPROUND_BONUS)},
      {"power with the spin box", bonus, InState(APPSTATE_POWER, APPROUND_BONUS)},
      {"spinning", bonus, InState(APPSTATE_SPINNING, APPROUND_BONUS)},
      {"host walking on", bonus, InBonusWithHost(APPSTATE_HOSTWALKON, 0)},
      {"host pausing", bonus, InBonusWithHost(APPSTATE_HOSTWALKON, 1)},
      {"host walking to the board", bonus, InBonusWithHost(APPSTATE_HOSTWALKON, 2)},
      {"letters given", bonus, WithBox(2377, 6)},
      {"hand-over to the letters", bonus, InState(APPSTATE_HANDOVER, APPROUND_BONUS)},
      {"letters chosen", bonus, InState(APPSTATE_BONUSLETTERS, APPROUND_BONUS)},
      {"letters revealed", bonus, WithBox(2378, 6)},
      {"solving", bonus, InState(APPSTATE_SOLVING, APPROUND_BONUS)},
      {.what = "countdown running out",
       .start = bonus,
       .trigger = InState(APPSTATE_SOLVING, APPROUND_BONUS),
       .solveBonus = false,
       .result = APPRESULT_BONUSTIMEOUT},
      {"host walking back", bonus, InBonusWithHost(APPSTATE_ROUNDOVER, 4)},
      {"host pausing before the card", bonus, InBonusWithHost(APPSTATE_ROUNDOVER, 5)},
      {"card growing", bonus, InBonusWithHost(APPSTATE_ROUNDOVER, 6)},
      {"card shown", bonus, InBonusWithHost(APPSTATE_ROUNDOVER, 7)},
      {"card at rest", bonus, InBonusWithHost(APPSTATE_ROUNDOVER, 8)},
  };
  // The user solves the bonus puzzle, so the schedule completes.
  for (Case& c : cases)
    if (c.result == APPRESULT_NONE) c.result = APPRESULT_COMPLETE;
  RunCases(cases);
}

TEST_F(SavedStates, EveryQuestionAndEveryKindOfBoxComesBackAndIsAnswered) {
  Start jackpot;
  jackpot.round = 4;
  jackpot.forced = {APPWEDGE_JACKPOT};
  Start mystery;
  mystery.round = 5;
  mystery.forced = {APPWEDGE_MYSTERY};
  Start wildCard;
  wildCard.round = 3;
  wildCard.forced = {APPWEDGE_WILDCARD};
  Start freeSpin;
  freeSpin.round = 3;
  freeSpin.forced = {APPWEDGE_FREESPIN, APPWEDGE_LOSETURN};
  Start third;
  third.round = 3;
  Start first;
  RunCases({
      {"jackpot question", jackpot, WithBox(2293, 5)},
      {"mystery question", mystery, WithBox(2299, 5)},
      {"wild card won (a composed text)", wildCard, WonToken(true)},
      {"wild card question", wildCard, WithBox(2297, 5)},
      {"free spin won (a composed text)", freeSpin, WonToken(false)},
      {"free spin question", freeSpin, WithBox(2295, 5)},
      {.what = "no consonants left",
       .start = third,
       .trigger = WithBox(2311, 0),
       .solveAt = 101,
       .buyVowels = false},
      {.what = "no vowels left", .start = third, .trigger = WithBox(2312, 0), .solveAt = 101},
      {"puzzle solved", third, WithBox(0, 11)},
      {"a computer contestant solving", first, WithBox(0, APPMENU_SPIN)},
      {"paused while solving", third, PausedIn(APPSTATE_SOLVING)},
      {.what = "paused with a box open",
       .start = third,
       .trigger = PausedUnderBox(2311),
       .solveAt = 101,
       .buyVowels = false},
  });
}

TEST_F(SavedStates, AMysteryDeclinedAfterTheRestorePaysForTheSavedLetter) {
  Start mystery;
  mystery.round = 5;
  mystery.forced = {APPWEDGE_MYSTERY};
  for (Carrier carrier : {Carrier::Stack, Carrier::Chunk}) {
    SCOPED_TRACE(Name(carrier));
    ScriptedGameForm* g = StartGame(mystery);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(PlayUntil(g, WithBox(2299, 5))) << seen;
    const uint16_t letter = g->mysteryLetter();
    ASSERT_NE(letter, 0);
    uint32_t count = 0;
    for (uint8_t i = 0; i < g->board()->tileCount(); ++i) count += g->board()->tile(i)->m_letter == letter;
    ASSERT_GT(count, 0u);
    const uint32_t money = g->player(0)->roundMoney();

    ScriptedGameForm* back = Carry(g, carrier);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mysteryLetter(), letter);
    Frame();
    CAppDinkyForm* box = back->openMessageBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->textId(), 2299);
    Command(box, 1006);  // no: the letter is paid at 1000 a tile
    EXPECT_EQ(back->player(0)->roundMoney(), money + 1000 * count);
    EXPECT_EQ(back->mysteryLetter(), 0);
    EXPECT_EQ(back->state(), uint32_t(APPSTATE_ACTION));
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(user()->stats().computerPlayed, 1);
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(SavedStates, AGameAloneResumesAndFinishesFromItsChunk) {
  Start alone;
  alone.round = 3;  // a game alone starts at the regular round
  alone.alone = true;
  Start aloneBonus = alone;
  aloneBonus.round = 6;
  const std::vector<Carrier> chunk = {Carrier::Chunk};
  RunCases({
      {.what = "action", .start = alone, .trigger = InPlay(APPSTATE_ACTION), .carriers = chunk},
      {.what = "consonant", .start = alone, .trigger = InPlay(APPSTATE_CONSONANT), .carriers = chunk},
      {.what = "solving", .start = alone, .trigger = InPlay(APPSTATE_SOLVING), .carriers = chunk},
      {.what = "round over", .start = alone, .trigger = InPlay(APPSTATE_ROUNDOVER), .carriers = chunk},
      {.what = "bonus letters",
       .start = aloneBonus,
       .trigger = InState(APPSTATE_BONUSLETTERS, APPROUND_BONUS),
       .carriers = chunk},
      {.what = "bonus card shown",
       .start = aloneBonus,
       .trigger = InBonusWithHost(APPSTATE_ROUNDOVER, 7),
       .carriers = chunk},
  });
}

TEST_F(SavedStates, AGameSavedAfterItsEndIsNotCountedAgain) {
  Start bonus;
  bonus.round = 6;
  bonus.userTotal = 5000;
  RunCases({{"after the game-over", bonus, [](ScriptedGameForm* g) { return g->gameOverDone() != 0; }}});
}

// ---------------------------------------------------------------------------------------------
// The whole program: its shut-down saves the stack, and the next start-up resumes that game.

// What the program's runs showed of the game form: its saved block as the shut-down found it
// (before the save) and as the first frame of the next run found it (before any form ticked).
struct ProgramSeen {
  std::vector<uint8_t> atShutDown, atFirstFrame;
  uint16_t roundAtShutDown = 0, roundAtFirstFrame = 0;
  int frames = 0;
};
ProgramSeen g_seen;

// The game form's own saved block (the game, its board, keyboard, contestants and tail). The
// whole state record is not compared here: the framework opens a restored form's root menu
// at its first tick, so before that tick the record names no menu.
std::vector<uint8_t> GameState(CQVFApplication* app, uint16_t* round) {
  CQVFFormHandler* forms = app->ui() ? app->ui()->forms() : nullptr;
  auto* game = forms ? dynamic_cast<CAppGameForm*>(forms->findForm(APPFORM_GAME)) : nullptr;
  if (!game) return {};
  *round = game->roundNumber();
  QVStream count = QVStream::Counting();
  if (game->serialise(&count) < 0) return {};
  std::vector<uint8_t> bytes(count.position);
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, bytes.data(), uint16_t(bytes.size()));
  if (game->serialise(&s) < 0) return {};
  return bytes;
}

// The game's application, watched.
class WatchedApp : public CAppApplication {
 public:
  QVStatus frameUpdate() override {
    if (g_seen.frames++ == 0) g_seen.atFirstFrame = GameState(this, &g_seen.roundAtFirstFrame);
    return CAppApplication::frameUpdate();
  }
  QVStatus shutDown() override {
    g_seen.atShutDown = GameState(this, &g_seen.roundAtShutDown);
    return CAppApplication::shutDown();
  }
};
CQVFApplication* MakeWatchedApp() { return new WatchedApp; }

class SavedProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
  }
  void TearDown() override {
    QVCoreReset();
    QVHeadlessReset();
  }
  // One run of the program for that many frames; what it showed.
  ProgramSeen Run(int frames) {
    g_seen = ProgramSeen{};
    AppRegisterExecutableResources();
    const QVAppCallbacks t = QVFAppCallbacks(AppFillStartupConfig, MakeWatchedApp);
    QVSetAppCallbacks(&t);
    setenv("VZ_FRAMES", std::to_string(frames).c_str(), 1);
    EXPECT_EQ(WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL), 0);
    unsetenv("VZ_FRAMES");
    EXPECT_TRUE(QVHeadlessMessageBoxes().empty());
    EXPECT_EQ(g_app, nullptr);
    return g_seen;
  }
  vztest::ScopedTestDirs dirs{"savedprogram"};
};

TEST_F(SavedProgram, TheShutDownSavesTheGameAndTheNextStartResumesIt) {
  // The built content (the forms, strings, menus and the art) in the install folder.
  ASSERT_TRUE(vzpuzzles::InstallBuiltContent(dirs.installDir()));
  ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
  // The first run goes from the title into a new game and plays it for a while.
  ASSERT_TRUE(vzgame::QueueIntoAGame());
  const ProgramSeen first = Run(60 + vzgame::kFramesIntoAGame);
  ASSERT_FALSE(first.atShutDown.empty()) << "no game at the shut-down";
  EXPECT_TRUE(first.atFirstFrame.empty()) << "a new user has no game to resume";
  // The second starts with that game, exactly as it was saved, before anything moves.
  const ProgramSeen second = Run(30);
  ASSERT_FALSE(second.atFirstFrame.empty()) << "the game was not restored";
  EXPECT_EQ(FirstDifference(first.atShutDown, second.atFirstFrame), "");
  EXPECT_EQ(second.roundAtFirstFrame, first.roundAtShutDown);
  // It plays on from there (no new game in its place) and is saved again at the end.
  ASSERT_FALSE(second.atShutDown.empty());
  EXPECT_GE(second.roundAtShutDown, first.roundAtShutDown);
  // A third start finds the second run's game.
  const ProgramSeen third = Run(1);
  EXPECT_EQ(FirstDifference(second.atShutDown, third.atFirstFrame), "");
}

}  // namespace
