// The whole game played through its forms, in this process on the headless backend with the
// built content and our puzzle server on loopback: from an empty save folder the title, a new
// user with a typed name and an avatar drawn in the editor, a game against two computer
// contestants through every kind of round, the results and the statistics, the sound
// settings kept over a restart, Escape in mid-game and the next run resuming and finishing
// that game, a pack's download and the game of the day's.
//
// Each run is a journey of steps: a step waits for its moment (a form on top, a state of the
// game), then acts as a player does (taps on a gadget's place, keys, typed text) and checks
// the forms and the save folder. An alert that the current step does not name fails the test.
// The game itself is played by a driver through the game form's own input (its buttons, its
// letters, its boxes' commands); the wheel is steered onto the jackpot and the mystery wedge
// for the user's first spin of those rounds, and the user is given the lead before the bonus
// round when the easy contestants took it, so that every kind of round is reached.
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
#include "game/app_preferences.h"
#include "game/app_startup_config.h"
#include "game/app_strings.h"
#include "platform/qv_headless.h"
#include "qvf/qvf_audio_manager.h"
#include "qvf/qvf_callbacks.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget.h"
#include "server/vz_server.h"
#include "tests/game/puzzle_db_fixture.h"
#include "tests/support/vz_test_dirs.h"

namespace {

using Ids = std::vector<uint16_t>;

// ---- the game form, steered -------------------------------------------------------------------

// The wedge the next spin lands on when the driver forces one, else none.
constexpr uint32_t kNoForce = 0xFFFFFFFFu;
uint32_t g_forcedWedge = kNoForce;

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
};
Journey* g_journey = nullptr;

// The open forms, bottom first, without those already closing.
Ids Stack(const CAppApplication& app) {
  Ids ids;
  CQVFFormHandler* forms = app.formHandler();
  for (CQVFForm* f = forms ? forms->bottomForm() : nullptr; f; f = forms->formAbove(f->formId()))
    if (!f->isClosing()) ids.push_back(f->formId());
  return ids;
}
std::string Show(const Ids& ids) {
  std::string s;
  for (uint16_t id : ids) s += " " + std::to_string(id);
  return s;
}
CQVFForm* Top(const CAppApplication& app) {
  return app.formHandler() ? app.formHandler()->topForm() : nullptr;
}
uint16_t TopId(const CAppApplication& app) {
  const CQVFForm* top = Top(app);
  return top && !top->isClosing() ? top->formId() : 0;
}
SteeredGameForm* Game(const CAppApplication& app) {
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
CQVFApplication* MakeJourneyApp() { return new JourneyApp; }

// Input queued a little after now on the virtual clock.
void Queue(const std::string& command) {
  std::string err;
  EXPECT_TRUE(QVHeadlessLoadScript("at " + std::to_string(QVHeadlessNow() + 50) + " " + command + "\n", &err))
      << err;
}
// A tap on the middle of a gadget of the top form.
void TapGadget(CAppApplication& app, uint16_t id) {
  CQVFForm* top = Top(app);
  CQVFGadget* g = top ? top->getGadget(id) : nullptr;
  ASSERT_NE(g, nullptr) << "no gadget " << id << " on form " << TopId(app);
  const QVRect r = g->screenRect();
  Queue("tap " + std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2));
}
// The soft keys' places at the bottom of the screen.
void TapLeftSoftKey() { Queue("tap 40 310"); }
void TapRightSoftKey() { Queue("tap 200 310"); }

// The form on top, with no user action waiting for the next frame.
std::u16string CurrentUserName(const CAppApplication& app) {
  WCHAR n[APP_USER_NAME_UNITS] = {};
  const CAppPreferences* p = app.preferences();
  if (!p || p->currentUser() < 0 || !p->userName(p->currentUser(), n)) return u"";
  return n;
}

Ready TopIs(uint16_t id) {
  return [id](CAppApplication& app) { return TopId(app) == id && app.pendingAction() == APP_ACTION_NONE; };
}

// The first play from the title as the user's first: its alert, the avatar editor (an avatar
// drawn at random there), the choice of game.
std::vector<Step> FirstPlay() {
  return {
      {"the title", TopIs(APP_FORM_TITLE),
       [](CAppApplication& app) { TapGadget(app, CAppTitleForm::kButtonPlay); }},
      {"the first play's alert", TopIs(2185), [](CAppApplication&) { TapLeftSoftKey(); }, {2185}},
      {"the avatar editor", TopIs(2001), [](CAppApplication& app) { TapGadget(app, 2161); }},
      {"the avatar drawn", TopIs(2001), [](CAppApplication&) { TapRightSoftKey(); }},
  };
}
std::vector<Step> Then(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What a database of the save folder holds of one record ("" when it is absent).
std::string Record(const std::string& path, uint32_t type, uint16_t id) {
  QVPdbImage img;
  std::string err;
  if (!VZReadDatabase(path, &img, &err)) return "(" + err + ")";
  for (const QVPdbImageEntry& e : img.entries)
    if (e.type == type && e.id == id) return std::string(e.data.begin(), e.data.end());
  return "";
}

// ---- the fixture ------------------------------------------------------------------------------

class Playthrough : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    g_forcedWedge = kNoForce;
    // This build has the art of one screen mode; the parameter names the mode it plays in.
    ASSERT_EQ(GetParam(), 68);
    for (const char* name : {"Vantaro Zelvo-Resources.pdb", "Vantaro Zelvo-Art.pdb"}) {
      std::string pdb;
      ASSERT_TRUE(vztest::ReadFile(std::string(VZ_BINARY_DIR) + "/share/vantaro-zelvo/" + name, &pdb));
      ASSERT_TRUE(vztest::WriteFile(dirs.installDir() + "/" + name, pdb));
    }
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
    if (server) server->stop();
    g_journey = nullptr;
    QVCoreReset();
    QVHeadlessReset();
  }

  // One run of the program through the journey; every step must be taken, no message box
  // shown, and the program must end with status 0.
  void Run(Journey& j, const char* name) {
    g_journey = &j;
    AppRegisterExecutableResources();
    const QVAppCallbacks t = QVFAppCallbacks(AppFillStartupConfig, MakeJourneyApp);
    QVSetAppCallbacks(&t);
    setenv("VZ_FRAMES", "40000", 1);
    EXPECT_EQ(WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL), 0) << name;
    unsetenv("VZ_FRAMES");
    g_journey = nullptr;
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
    QVPdbImage img;
    std::string err;
    std::vector<std::string> out;
    if (!VZReadDatabase(dirs.saveDir() + "/" + name + ".pdb", &img, &err)) return {"(" + err + ")"};
    for (uint16_t id = 0;; ++id) {
      bool found = false;
      for (const QVPdbImageEntry& e : img.entries)
        if (e.type == QV_FOURCC('A', 'f', 'r', 'm') && e.id == id && e.data.size() >= 18) {
          out.push_back(std::string(reinterpret_cast<const char*>(e.data.data() + 8)));
          found = true;
        }
      if (!found) return out;
    }
  }
  // The files of the save folder.
  std::set<std::string> SaveFolder() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dirs.saveDir()))
      names.insert(e.path().filename().string());
    return names;
  }

  vztest::ScopedTestDirs dirs{"playthrough"};
  VZPuzzlePool pool;
  std::unique_ptr<VZPuzzleServer> server;
};

}  // namespace

TEST_P(Playthrough, ANewUserPlaysAWholeGameAcrossARestart) {
  ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
  EXPECT_TRUE(SaveFolder().empty());
  Driver driver;
  Journey first;
  first.steps = {
      {"the title", TopIs(APP_FORM_TITLE),
       [](CAppApplication& app) {
         EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APP_FORM_TITLE}));
         // The title has no way to the user list; it opens as after a user error.
         ASSERT_EQ(app.formHandler()->openForm(APP_FORM_SELECT_USER, new CAppSelectUserForm(), 0), 0);
       }},
      {"the user list", TopIs(APP_FORM_SELECT_USER), [](CAppApplication& app) { TapGadget(app, 1207); }},
      {"the new user's name", TopIs(APP_FORM_CREATE_USER), [](CAppApplication&) { Queue("text Ann"); }},
      {"the name typed",
       [](CAppApplication& app) {
         return TopId(app) == APP_FORM_CREATE_USER && std::u16string(Top(app)->getGadgetText(1210)) == u"Ann";
       },
       [](CAppApplication& app) { TapGadget(app, 1206); }},
      {"back at the user list with the new user",
       [](CAppApplication& app) {
         return TopId(app) == APP_FORM_SELECT_USER && CurrentUserName(app) == u"Ann";
       },
       [this](CAppApplication& app) {
         EXPECT_TRUE(SaveFolder().count("AnnVantaro-Save.pdb"));
         TapGadget(app, 1202);
       }},
  };
  first.steps = Then(first.steps, FirstPlay());
  first.steps = Then(first.steps, {
                                      {"the choice of game", TopIs(CAppFullScreenAlertForm::kGameChoiceForm),
                                       [](CAppApplication& app) { TapGadget(app, 1261); }},
                                      {"the opponents", TopIs(CAppFullScreenAlertForm::kOpponentsForm),
                                       [](CAppApplication& app) { TapGadget(app, 1271); }},
                                      {"the game", TopIs(APPFORM_GAME),
                                       [](CAppApplication& app) {
                                         EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APPFORM_GAME}));
                                       }},
                                      {"the game played into the mystery round",
                                       [&driver](CAppApplication& app) {
                                         SteeredGameForm* g = Game(app);
                                         if (!g) return false;
                                         if (g->roundType() == APPROUND_MYSTERY && g->currentSeat() == 0 &&
                                             g->state() == APPSTATE_ACTION && !g->openMessageBox() &&
                                             TopId(app) == APPFORM_GAME)
                                           return true;
                                         driver.frame(g);
                                         return false;
                                       },
                                       [](CAppApplication&) { Queue("key 27"); }},
                                  });
  Run(first, "first run");
  SCOPED_TRACE("the game went through" + driver.seen.trail);
  EXPECT_TRUE(driver.seen.rounds.count(APPROUND_TOSSUP));
  EXPECT_TRUE(driver.seen.rounds.count(APPROUND_REGULAR));
  EXPECT_TRUE(driver.seen.jackpotWedge);
  EXPECT_TRUE(driver.seen.wrongSolve);
  // Escape saved the user with the game, and the preferences.
  // (The lock file stays; the puzzle databases were seeded from the starter at the first game.)
  const std::set<std::string> kept = {
      "AnnVantaro-Save.pdb", "VantaroVantaro-Save.pdb", "Vantaro Zelvo-Settings.pdb",
      "Vantaro_Zelvo.lock",  "xMqJ-GOTD.pdb",           "xMqJ-Puzzles.pdb"};
  EXPECT_EQ(SaveFolder(), kept);
  EXPECT_EQ(SavedTypes("AnnVantaro-Save"), (std::vector<std::string>{"frmuser", "frmgame"}));

  // The next run starts in that game and plays it to its end; the results lead to the title,
  // and the title to the statistics.
  Journey second;
  second.steps = {
      {"the game resumed", TopIs(APPFORM_GAME),
       [](CAppApplication& app) {
         EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APPFORM_GAME}));
         EXPECT_EQ(CurrentUserName(app), u"Ann");
         ASSERT_NE(Game(app), nullptr);
         EXPECT_EQ(Game(app)->roundType(), uint32_t(APPROUND_MYSTERY)) << "the game as it was left";
       }},
      {"the game played to its end",
       [&driver](CAppApplication& app) {
         SteeredGameForm* g = Game(app);
         if (!g) return false;
         if (g->gameOverDone() && TopId(app) == CAppGameOverForm::kFormId) return true;
         driver.frame(g);
         return false;
       },
       [](CAppApplication&) { TapLeftSoftKey(); }},
      {"the last game's statistics", TopIs(CAppFormStats::kFormId),
       [](CAppApplication& app) {
         EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APP_FORM_TITLE, CAppFormStats::kFormId}));
         EXPECT_EQ(Top(app)->menuId(), CAppFormStats::kMenuLastGame);
         TapRightSoftKey();
       }},
      {"the title after the results", TopIs(APP_FORM_TITLE),
       [](CAppApplication& app) {
         EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APP_FORM_TITLE}));
         TapGadget(app, CAppTitleForm::kButtonStatistics);
       }},
      {"the overall statistics", TopIs(CAppFormStats::kFormId), [](CAppApplication&) { Queue("key 27"); }},
  };
  Run(second, "second run");
  EXPECT_EQ(SaveFolder(), kept);
  EXPECT_EQ(SavedTypes("AnnVantaro-Save"), (std::vector<std::string>{"frmuser", "frmtitle", "frmstats"}))
      << "the forms as they were left, and no game to resume";
  EXPECT_TRUE(driver.seen.mysteryWedge);
  EXPECT_TRUE(driver.seen.rounds.count(APPROUND_BONUS));
  EXPECT_TRUE(driver.seen.rightSolve);
}

TEST_P(Playthrough, TheSoundSettingsAreKeptAndTheGameOfTheDayDownloads) {
  ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
  Journey first;
  first.steps = {
      {"the title", TopIs(APP_FORM_TITLE),
       [](CAppApplication& app) {
         EXPECT_FALSE(app.audioManager()->isMasterMuted());
         TapGadget(app, CAppTitleForm::kButtonOptions);
       }},
      {"the options", TopIs(CAppFullScreenAlertForm::kOptionsForm),
       [](CAppApplication& app) { TapGadget(app, 1251); }},
      {"the sound settings", TopIs(CAppSoundSettingsForm::kFormId),
       [](CAppApplication& app) { TapGadget(app, CAppSoundSettingsForm::kEffectsOff); }},
      {"the effects turned off",
       [](CAppApplication& app) {
         return TopId(app) == CAppSoundSettingsForm::kFormId && app.audioManager()->isMasterMuted();
       },
       [](CAppApplication& app) { TapGadget(app, 1); }},
      {"back at the options", TopIs(CAppFullScreenAlertForm::kOptionsForm),
       [](CAppApplication&) { Queue("key 27"); }},
  };
  Run(first, "first run");
  const std::string settings = dirs.saveDir() + "/Vantaro Zelvo-Settings.pdb";
  EXPECT_TRUE(SaveFolder().count("Vantaro Zelvo-Settings.pdb"));

  // The next run starts with the effects off, and the game of the day downloads and is played.
  Journey second;
  second.steps = Then(
      {{"the options as they were left, the effects off", TopIs(CAppFullScreenAlertForm::kOptionsForm),
        [](CAppApplication& app) {
          EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APP_FORM_TITLE, CAppFullScreenAlertForm::kOptionsForm}));
          EXPECT_TRUE(app.audioManager()->isMasterMuted());
          TapRightSoftKey();
        }}},
      Then(FirstPlay(), {
                            {"the choice of game", TopIs(CAppFullScreenAlertForm::kGameChoiceForm),
                             [](CAppApplication& app) { TapGadget(app, 1263); }},
                            {"the game of the day's offer",
                             TopIs(1280),
                             [](CAppApplication&) { TapLeftSoftKey(); },
                             {1280}},
                            {"the game of the day's message",
                             TopIs(APP_FORM_GOTD_READY),
                             [this](CAppApplication&) {
                               EXPECT_EQ(server->builder().idCount(), 1u) << "one request reached the server";
                               const std::string count = Record(dirs.saveDir() + "/xMqJ-GOTD.pdb",
                                                                QV_FOURCC('a', 'P', 'C', 'T'), 0);
                               ASSERT_EQ(count.size(), 2u);
                               EXPECT_GT(uint8_t(count[1]), 0) << "the game of the day's puzzles stored";
                               TapLeftSoftKey();
                             },
                             {APP_FORM_GOTD_READY}},
                            {"the game of the day", TopIs(APPFORM_GAME),
                             [](CAppApplication& app) {
                               EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APPFORM_GAME}));
                               auto* user =
                                   dynamic_cast<CAppUserForm*>(app.formHandler()->findForm(APP_FORM_USER));
                               ASSERT_NE(user, nullptr);
                               EXPECT_EQ(user->gameMode(), 2u);
                               Queue("key 27");
                             }},
                        }));
  Run(second, "second run");
}

TEST_P(Playthrough, AnInstallWithoutTheStarterDownloadsAPackForTheFirstGame) {
  Journey run;
  run.steps =
      Then(FirstPlay(), {
                            {"the choice of game", TopIs(CAppFullScreenAlertForm::kGameChoiceForm),
                             [](CAppApplication& app) { TapGadget(app, 1261); }},
                            {"the opponents", TopIs(CAppFullScreenAlertForm::kOpponentsForm),
                             [](CAppApplication& app) { TapGadget(app, 1271); }},
                            {"the download's offer",
                             TopIs(APPFORM_NOPUZZLE),
                             [](CAppApplication&) { TapLeftSoftKey(); },
                             {APPFORM_NOPUZZLE}},
                            {"the first round of the pack",
                             [](CAppApplication& app) {
                               const SteeredGameForm* g = Game(app);
                               return TopId(app) == APPFORM_GAME && g && g->state() != APPSTATE_BANNER;
                             },
                             [](CAppApplication& app) {
                               EXPECT_EQ(Stack(app), (Ids{APP_FORM_USER, APPFORM_GAME}));
                               Queue("key 27");
                             }},
                        });
  Run(run, "the run");
  EXPECT_EQ(server->builder().idCount(), 1u) << "one request reached the server";
  const std::string puzzles = dirs.saveDir() + "/xMqJ-Puzzles.pdb";
  EXPECT_EQ(Record(puzzles, QV_FOURCC('a', 'N', 'X', 'T'), 0), std::string("\0\x0a\0\x01", 4))
      << "ten games, the first taken";
  EXPECT_EQ(Record(puzzles, QV_FOURCC('a', 'P', 'C', 'T'), 0), std::string("\0\x3c", 2));
}

// The playthrough in each screen mode that has art.
INSTANTIATE_TEST_SUITE_P(Modes, Playthrough, ::testing::Values(68),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Mode" + std::to_string(info.param);
                         });
