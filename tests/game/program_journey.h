// The harness of the whole-program journeys: the program runs in this process on the headless
// backend with the built content and our puzzle server on loopback, in a chosen screen mode.
// A run is a journey of steps: a step waits for its moment (a form on top, a state of the
// game), then acts as a player does (taps on a gadget's place, keys, typed text) and checks
// the forms and the save folder. An alert that the current step does not name fails the run.
// Taps are taken from the rectangles of the top form's gadgets and soft keys, so the same
// steps play in every screen mode.
//
// The game itself is played by a driver through the game form's own input (its buttons, its
// letters, its boxes' commands); the wheel can be steered onto the jackpot and the mystery
// wedge for the user's first spin of those rounds, and the user is given the lead before the
// bonus round when the easy contestants took it, so that every kind of round is reached.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/tool/vz_pdb_read.h"
#include "core/qv_startup.h"
#include "game/app_application.h"
#include "game/app_form_alert.h"
#include "game/app_form_dinkydialog.h"
#include "game/app_form_downloading.h"
#include "game/app_form_fullscreen_alert.h"
#include "game/app_form_game.h"
#include "game/app_form_gameover.h"
#include "game/app_form_soundsettings.h"
#include "game/app_form_stats.h"
#include "game/app_form_title.h"
#include "game/app_form_user.h"
#include "game/app_forms_user_setup.h"
#include "game/app_game_board.h"
#include "game/app_game_board_tile.h"
#include "game/app_game_player.h"
#include "game/app_layout.h"
#include "game/app_preferences.h"
#include "game/app_startup_config.h"
#include "game/app_strings.h"
#include "platform/qv_headless.h"
#include "qvf/qvf_audio_manager.h"
#include "qvf/qvf_callbacks.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget.h"
#include "qvf/qvf_menu_handler.h"
#include "qvf/qvf_menu_quick.h"
#include "server/vz_server.h"
#include "tests/game/puzzle_db_fixture.h"
#include "tests/support/vz_test_dirs.h"

namespace vzjourney {

using Ids = std::vector<uint16_t>;

// ---- the game form, steered -------------------------------------------------------------------

// The wedge the next spin lands on when the driver forces one, else none.
constexpr uint32_t kNoForce = 0xFFFFFFFFu;
inline uint32_t g_forcedWedge = kNoForce;

class SteeredGameForm : public CAppGameForm {
 public:
  using CAppGameForm::m_bonusConsonants;
  uint32_t wheelValue() const override {
    return g_forcedWedge != kNoForce ? g_forcedWedge : CAppGameForm::wheelValue();
  }
};

// What the driver saw of the game.
struct GameSeen {
  std::set<uint32_t> rounds;  // the round types played
  std::string trail;          // the round types and states in turn, for a failure's message
  bool jackpotWedge = false, mysteryWedge = false;
  bool wrongSolve = false, rightSolve = false;
  bool leadGiven = false;
};

// Plays the user's seat: answers every box (yes to each question), and on the user's turn
// solves wrong once in the regular round, solves right once the board shows solveAt percent,
// else spins and calls letters of the puzzle; in the bonus round picks letters and solves.
class Driver {
 public:
  GameSeen seen;
  int solveAt = 55;

  void frame(SteeredGameForm* g) {
    seen.rounds.insert(g->roundType());
    const std::string step = std::to_string(g->roundType()) + "/" + std::to_string(g->state());
    if (seen.trail.empty() || seen.trail.substr(seen.trail.rfind(' ') + 1) != step) seen.trail += " " + step;
    steerWheel(g);
    giveLead(g);
    if (CAppDinkyForm* box = g->openMessageBox()) {
      answer(box);
      return;
    }
    if (!g->isActive() || g->gameOverDone()) return;
    CAppGamePlayer* cur = g->currentPlayer();
    if (g->state() != APPSTATE_SOLVING && m_wrongAttempt) {
      m_wrongAttempt = false;
      seen.wrongSolve = true;
    }
    if (g->currentSeat() != 0 || !cur || !cur->human()) return;
    const bool bonus = g->roundType() == APPROUND_BONUS;
    switch (g->state()) {
      case APPSTATE_ACTION:
        if (g->roundType() == APPROUND_TOSSUP) return;
        if (g->roundType() == APPROUND_REGULAR && !seen.wrongSolve && !m_wrongAttempt) {
          press(g, APPGADGET_SOLVE);
          if (g->state() == APPSTATE_SOLVING) m_wrongAttempt = true;
          return;
        }
        if (g->board()->percentRevealed() >= solveAt) press(g, APPGADGET_SOLVE);
        if (g->state() == APPSTATE_ACTION) press(g, APPGADGET_SPIN);
        if (g->state() == APPSTATE_ACTION) press(g, APPGADGET_SOLVE);
        return;
      case APPSTATE_POWER:
        if (!bonus) press(g, APPGADGET_SPIN);
        return;
      case APPSTATE_VOWEL: g->onLetterChosen(pick(g, true, true)); return;
      case APPSTATE_CONSONANT: g->onLetterChosen(pick(g, false, true)); return;
      case APPSTATE_BONUSLETTERS: {
        const uint8_t limit = cur->wildCard() ? 3 : 2;
        g->onLetterChosen(pick(g, g->m_bonusConsonants > limit, false));
        return;
      }
      case APPSTATE_SOLVING:
        if (const CAppGameBoardTile* t = g->board()->tile(g->board()->cursor())) {
          const WCHAR right = WCHAR(t->m_letter);
          g->onLetterChosen(m_wrongAttempt ? uint16_t(right == 'Q' ? 'Z' : 'Q') : uint16_t(right));
          if (!m_wrongAttempt && g->board()->isSolved()) seen.rightSolve = true;
        }
        return;
      default: return;
    }
  }

 private:
  // The user's first spin in the jackpot and in the mystery round lands on that round's
  // special wedge; every other spin is the wheel's own.
  void steerWheel(SteeredGameForm* g) {
    if (g->state() != APPSTATE_SPINNING) {
      g_forcedWedge = kNoForce;
      return;
    }
    if (g->currentSeat() != 0 || g_forcedWedge != kNoForce) return;
    if (g->roundType() == APPROUND_JACKPOT && !seen.jackpotWedge) {
      g_forcedWedge = APPWEDGE_JACKPOT;
      seen.jackpotWedge = true;
    } else if (g->roundType() == APPROUND_MYSTERY && !seen.mysteryWedge) {
      g_forcedWedge = APPWEDGE_MYSTERY;
      seen.mysteryWedge = true;
    }
  }
  // The bonus round is the leader's: in the mystery round the user is given the lead when the
  // contestants hold it.
  void giveLead(SteeredGameForm* g) {
    if (g->roundType() != APPROUND_MYSTERY || seen.leadGiven) return;
    uint32_t best = 0;
    for (uint8_t s = 1; s < 3; ++s)
      if (const CAppGamePlayer* p = g->player(s)) best = std::max(best, p->gameTotal());
    if (CAppGamePlayer* user = g->player(0); user && user->gameTotal() <= best)
      user->setGameTotal(best + 1000);
    seen.leadGiven = true;
  }
  static void answer(CAppDinkyForm* box) {
    CQVFMenuEvent e;
    e.code = QVFMENU_CHOSEN;
    switch (box->textId()) {
      case 2293:
      case 2295:
      case 2297:
      case 2299: e.itemId = 1005; break;
      case 2375: e.itemId = 1004; break;
      case 2376: e.itemId = 1009; break;
      default:
        // A computer contestant solving: the box stays while it types.
        if (box->textId() == 0 && box->menuId() == APPMENU_SPIN) return;
        e.itemId = 1007;
    }
    (void)box->onMenu(e);
  }
  static void press(SteeredGameForm* g, uint16_t button) {
    CQVFControlEvent e;
    e.id = button;
    e.code = QVFCONTROL_BUTTON;
    (void)g->onControl(e);
  }
  static bool called(const SteeredGameForm* g, WCHAR c) {
    for (uint8_t i = 0; i < g->lettersCalledCount(); ++i)
      if (g->lettersCalled()[i] == c) return true;
    return false;
  }
  static WCHAR pick(const SteeredGameForm* g, bool vowel, bool inPuzzle) {
    for (uint8_t i = 0; inPuzzle && i < g->board()->tileCount(); ++i) {
      const WCHAR c = WCHAR(g->board()->tile(i)->m_letter);
      if (c >= 'A' && c <= 'Z' && CAppGameForm::isVowel(c) == vowel && !called(g, c)) return c;
    }
    for (WCHAR c = 'A'; c <= 'Z'; ++c)
      if (CAppGameForm::isVowel(c) == vowel && !called(g, c)) return c;
    return 0;
  }
  bool m_wrongAttempt = false;
};

// ---- the journey ------------------------------------------------------------------------------

using Ready = std::function<bool(CAppApplication&)>;
using Act = std::function<void(CAppApplication&)>;

// One step: when ready holds (looked at before each frame's update), act runs; the alerts it
// names may be on top while it waits and while the next step waits for them to close.
struct Step {
  std::string what;
  Ready ready;
  Act act;
  Ids alerts = {};
};

struct Journey {
  std::vector<Step> steps;
  size_t next = 0;
  int frames = 0;
  bool failed = false;
  std::string lastStack;  // the forms at the last frame, for a failure's message
  uint16_t mode = 0;      // the screen mode the run played in
};
inline Journey* g_journey = nullptr;

// The open forms, bottom first, without those already closing.
inline Ids Stack(const CAppApplication& app) {
  Ids ids;
  CQVFFormHandler* forms = app.formHandler();
  for (CQVFForm* f = forms ? forms->bottomForm() : nullptr; f; f = forms->formAbove(f->formId()))
    if (!f->isClosing()) ids.push_back(f->formId());
  return ids;
}
inline std::string Show(const Ids& ids) {
  std::string s;
  for (uint16_t id : ids) s += " " + std::to_string(id);
  return s;
}
inline CQVFForm* Top(const CAppApplication& app) {
  return app.formHandler() ? app.formHandler()->topForm() : nullptr;
}
inline uint16_t TopId(const CAppApplication& app) {
  const CQVFForm* top = Top(app);
  return top && !top->isClosing() ? top->formId() : 0;
}
inline SteeredGameForm* Game(const CAppApplication& app) {
  return app.formHandler() ? dynamic_cast<SteeredGameForm*>(app.formHandler()->findForm(APPFORM_GAME))
                           : nullptr;
}

class JourneyApp : public CAppApplication {
 public:
  QVStatus registerFactories() override {
    // The first factory of a name is the one the forms and the saved stack use.
    QVStatus r = addTypeFactory("frmgame", [] { return static_cast<CQVFObject*>(new SteeredGameForm); });
    if (r >= 0) r = CAppApplication::registerFactories();
    return r;
  }
  QVStatus frameUpdate() override {
    Journey& j = *g_journey;
    ++j.frames;
    if (!j.mode) j.mode = screenModeCode();
    j.lastStack = Show(Stack(*this));
    if (!j.failed && j.next < j.steps.size()) {
      const Step& step = j.steps[j.next];
      // An alert on top that this step does not expect (nor the step before, which answered
      // it) ends the run.
      const CQVFForm* top = Top(*this);
      const Ids& before = j.next ? j.steps[j.next - 1].alerts : step.alerts;
      const auto expected = [&](uint16_t id) {
        return std::count(step.alerts.begin(), step.alerts.end(), id) +
               std::count(before.begin(), before.end(), id);
      };
      if (top && !top->isClosing() && dynamic_cast<const CAppAlertForm*>(top) && !expected(top->formId())) {
        ADD_FAILURE() << "alert " << top->formId() << " while waiting for: " << step.what << "; stack"
                      << Show(Stack(*this));
        j.failed = true;
        QVHeadlessClose();
      } else if (step.ready(*this)) {
        if (step.act) step.act(*this);
        ++j.next;
      }
    }
    return CAppApplication::frameUpdate();
  }
};
inline CQVFApplication* MakeJourneyApp() { return new JourneyApp; }

// Input queued a little after now on the virtual clock.
inline void Queue(const std::string& command) {
  std::string err;
  EXPECT_TRUE(QVHeadlessLoadScript("at " + std::to_string(QVHeadlessNow() + 50) + " " + command + "\n", &err))
      << err;
}
// A tap on the middle of a gadget of the top form.
inline void TapGadget(CAppApplication& app, uint16_t id) {
  CQVFForm* top = Top(app);
  CQVFGadget* g = top ? top->getGadget(id) : nullptr;
  ASSERT_NE(g, nullptr) << "no gadget " << id << " on form " << TopId(app);
  const QVRect r = g->screenRect();
  Queue("tap " + std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2));
}
// A tap on the middle of a soft key (0 the left, 1 the right) of the top form, where that
// form's soft-key menu placed it for this screen.
inline void TapSoftKey(CAppApplication& app, int k) {
  CQVFForm* top = Top(app);
  CQVFMenuHandler* menus = top ? top->menus() : nullptr;
  const auto* quick = menus ? dynamic_cast<const CQVFMenuQuick*>(menus->rootMenu()) : nullptr;
  ASSERT_NE(quick, nullptr) << "no soft keys on form " << TopId(app);
  const CQVFMenuQuickKey& key = quick->key(k);
  ASSERT_TRUE(key.present) << "no soft key " << k << " on form " << TopId(app);
  Queue("tap " + std::to_string(key.x + key.w / 2) + " " + std::to_string(key.y + key.h / 2));
}
inline void TapLeftSoftKey(CAppApplication& app) { TapSoftKey(app, 0); }
inline void TapRightSoftKey(CAppApplication& app) { TapSoftKey(app, 1); }

// The current user's name, "" without one.
inline std::u16string CurrentUserName(const CAppApplication& app) {
  WCHAR n[APP_USER_NAME_UNITS] = {};
  const CAppPreferences* p = app.preferences();
  if (!p || p->currentUser() < 0 || !p->userName(p->currentUser(), n)) return u"";
  return n;
}

// The form on top, with no user action waiting for the next frame.
inline Ready TopIs(uint16_t id) {
  return [id](CAppApplication& app) { return TopId(app) == id && app.pendingAction() == APP_ACTION_NONE; };
}

// The first play from the title as the user's first: its alert, the avatar editor (an avatar
// drawn at random there), the choice of game.
inline std::vector<Step> FirstPlay() {
  return {
      {"the title", TopIs(APP_FORM_TITLE),
       [](CAppApplication& app) { TapGadget(app, CAppTitleForm::kButtonPlay); }},
      {"the first play's alert", TopIs(2185), [](CAppApplication& app) { TapLeftSoftKey(app); }, {2185}},
      {"the avatar editor", TopIs(2001), [](CAppApplication& app) { TapGadget(app, 2161); }},
      {"the avatar drawn", TopIs(2001), [](CAppApplication& app) { TapRightSoftKey(app); }},
  };
}
inline std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What a database of the save folder holds of one record ("" when it is absent).
inline std::string Record(const std::string& path, uint32_t type, uint16_t id) {
  QVPdbImage img;
  std::string err;
  if (!VZReadDatabase(path, &img, &err)) return "(" + err + ")";
  for (const QVPdbImageEntry& e : img.entries)
    if (e.type == type && e.id == id) return std::string(e.data.begin(), e.data.end());
  return "";
}

// What a game shows of itself at a quiet moment: the round, the turn, the contestants' money,
// the letters called and the board's tiles, to compare a game before a save and after its
// restore.
struct TileSeen {
  int16_t x = 0, y = 0;
  uint16_t letter = 0;
  bool shown = false;
  bool operator==(const TileSeen& o) const {
    return x == o.x && y == o.y && letter == o.letter && shown == o.shown;
  }
};
struct GameSnapshot {
  uint16_t roundNumber = 0;
  uint32_t roundType = 0, state = 0;
  uint8_t seat = 0;
  std::vector<uint32_t> totals, roundMoney;
  std::u16string called;
  std::vector<TileSeen> tiles;
};
inline GameSnapshot Snapshot(const CAppGameForm& g) {
  GameSnapshot s;
  s.roundNumber = g.roundNumber();
  s.roundType = g.roundType();
  s.state = g.state();
  s.seat = g.currentSeat();
  for (uint8_t seat = 0; seat < g.playerCount(); ++seat)
    if (const CAppGamePlayer* p = g.player(seat)) {
      s.totals.push_back(p->gameTotal());
      s.roundMoney.push_back(p->roundMoney());
    }
  for (uint8_t i = 0; i < g.lettersCalledCount(); ++i) s.called += char16_t(g.lettersCalled()[i]);
  for (uint8_t i = 0; g.board() && i < g.board()->tileCount(); ++i)
    if (const CAppGameBoardTile* t = g.board()->tile(i))
      s.tiles.push_back({t->m_x, t->m_y, t->m_letter, t->isShown()});
  return s;
}
// The parts of two snapshots that a save and a restore keep, compared; the tiles' places are
// left to the caller (they follow the screen mode).
inline void ExpectSameGame(const GameSnapshot& saved, const GameSnapshot& restored) {
  EXPECT_EQ(restored.roundNumber, saved.roundNumber);
  EXPECT_EQ(restored.roundType, saved.roundType);
  EXPECT_EQ(restored.state, saved.state);
  EXPECT_EQ(restored.seat, saved.seat) << "whose turn it is";
  EXPECT_EQ(restored.totals, saved.totals);
  EXPECT_EQ(restored.roundMoney, saved.roundMoney);
  EXPECT_TRUE(restored.called == saved.called) << "the letters called";
  ASSERT_EQ(restored.tiles.size(), saved.tiles.size());
  for (size_t i = 0; i < saved.tiles.size(); ++i) {
    EXPECT_EQ(restored.tiles[i].letter, saved.tiles[i].letter) << "tile " << i;
    EXPECT_EQ(restored.tiles[i].shown, saved.tiles[i].shown) << "tile " << i;
  }
}

// The moment a game waits for the user: the user's turn to act in a regular round (past the
// first toss-up), no box open, the game form on top. Nothing moves until the user acts.
inline bool UsersQuietTurn(const CAppApplication& app, const SteeredGameForm& g) {
  return g.roundType() == APPROUND_REGULAR && g.currentSeat() == 0 && g.state() == APPSTATE_ACTION &&
         !g.openMessageBox() && TopId(app) == APPFORM_GAME && app.pendingAction() == APP_ACTION_NONE;
}

// ---- the fixture ------------------------------------------------------------------------------

// The window size of a screen mode, "" for a code outside the mode table.
inline std::string WindowOf(int mode) {
  for (const QVScreenMode& m : g_appScreenModes)
    if (m.modeCode == mode) return std::to_string(m.width) + "x" + std::to_string(m.height);
  return "";
}

// Folders with the built content, the puzzle pool and our server on loopback; Run plays a
// journey in a screen mode.
class JourneyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    g_forcedWedge = kNoForce;
    ASSERT_TRUE(vzpuzzles::InstallBuiltContent(dirs.installDir()));
    std::string err;
    ASSERT_EQ(VZPuzzlePool::load(std::string(VZ_SOURCE_DIR) + "/content/src/puzzles", &pool, &err),
              QVSTATUS_OK)
        << err;
    VZServerConfig config;
    config.port = 0;
    server = std::make_unique<VZPuzzleServer>(pool, config);
    ASSERT_EQ(server->start(&err), QVSTATUS_OK) << err;
    setenv("VZ_PUZZLE_SERVER", ("127.0.0.1:" + std::to_string(server->port())).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("VZ_PUZZLE_SERVER");
    unsetenv("VZ_WINDOW");
    if (server) server->stop();
    g_journey = nullptr;
    QVCoreReset();
    QVHeadlessReset();
  }

  // One run of the program through the journey in a window of the mode's size; the program
  // must pick that mode, every step must be taken, no message box shown, and the program must
  // end with status 0.
  void Run(Journey& j, const std::string& name, int mode) {
    const std::string window = WindowOf(mode);
    ASSERT_FALSE(window.empty()) << "mode " << mode;
    setenv("VZ_WINDOW", window.c_str(), 1);
    g_journey = &j;
    AppRegisterExecutableResources();
    const QVAppCallbacks t = QVFAppCallbacks(AppFillStartupConfig, MakeJourneyApp);
    QVSetAppCallbacks(&t);
    setenv("VZ_FRAMES", "40000", 1);
    EXPECT_EQ(WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL), 0) << name;
    unsetenv("VZ_FRAMES");
    unsetenv("VZ_WINDOW");
    g_journey = nullptr;
    EXPECT_EQ(j.mode, mode) << name << ": the program chose another mode for " << window;
    EXPECT_FALSE(j.failed) << name;
    EXPECT_EQ(j.next, j.steps.size())
        << name << ": stopped before: " << (j.next < j.steps.size() ? j.steps[j.next].what : "") << " after "
        << j.frames << " frames, the forms" << j.lastStack;
    for (const QVMessageBoxRecord& m : QVHeadlessMessageBoxes())
      ADD_FAILURE() << name << ": message box " << std::string(m.text.begin(), m.text.end());
    QVHeadlessReset();
    QVCoreReset();
  }

  // The type names of a save database's saved forms, record 0 first.
  std::vector<std::string> SavedTypes(const std::string& name) const {
    return vzpuzzles::SavedFormTypes(dirs.saveDir() + "/" + name + ".pdb");
  }
  // The files of the save folder.
  std::set<std::string> SaveFolder() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dirs.saveDir()))
      names.insert(e.path().filename().string());
    return names;
  }

  vztest::ScopedTestDirs dirs{"journey"};
  VZPuzzlePool pool;
  std::unique_ptr<VZPuzzleServer> server;
};

}  // namespace vzjourney
