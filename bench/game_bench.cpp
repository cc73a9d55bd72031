// The game's frames and whole games on the headless backend.
//
// The program starts as its own entry starts it (the start-up record, the string table, the
// built content of this build's share folder, a fresh save folder) in one screen mode, offered
// that mode alone, in a window of the mode's size (1x) or twice it (2x, the presentation
// scales the picture up). Over its title a game opens in the same game form with its fields
// open to the benchmark, so each situation can be set up and kept going.
//
// (a) A whole game frame, as the core's frame timer runs it: the form tick, the dirty redraw
// and the present, on a stepped clock of 5 ticks a frame, in each of the eight modes at 1x
// and 2x. The situations that cost most: the big wheel spinning (a new spin whenever it
// stops), the round banner flying in (restarted when it lands), the best-round fireworks
// under the round's message box, and an idle board waiting for the user. Aim: under 0.5 ms a
// frame on one core.
// The big wheel's painting is also timed alone on each of its paint paths.
// (b) A full seeded game of three computer contestants (a computer seated in seat 0) with the
// real wheel, from the first round to the game-over form, with the form ticks alone and no
// frame drawn: games per second. The game form's opening (its pictures load) is not timed.
//
// At its end the program prints the benchmarks' table (bench_table.h): job, ours, aim.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "core/qv_app.h"
#include "core/qv_screen.h"
#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "core/qv_window.h"
#include "core/qv_window_internal.h"
#include "game/app_application.h"
#include "game/app_form_dinkydialog.h"
#include "game/app_form_game.h"
#include "game/app_form_user.h"
#include "game/app_gadget_wheel.h"
#include "game/app_game_board.h"
#include "game/app_game_player.h"
#include "game/app_layout.h"
#include "game/app_object_fireworks.h"
#include "game/app_questions.h"
#include "game/app_startup_config.h"
#include "game/app_strings.h"
#include "game/app_wheel_renderer.h"
#include "platform/qv_headless.h"
#include "platform/qv_platform.h"
#include "platform/qv_win.h"
#include "qvf/qvf_callbacks.h"
#include "qvf/qvf_form_handler.h"

namespace {

constexpr uint64_t kFrameMs = 50;  // 5 ticks a frame

uint64_t g_ms = 100000;
uint64_t SteppedClock(void*) { return g_ms; }

uint32_t g_seed = 1;
uint32_t SeededDraw(void*) {
  g_seed = g_seed * 1103515245u + 12345u;
  return (g_seed >> 16) & 0x7FFF;
}

// The mode the application is offered (the only one, so that a window of twice its size
// shows it at 2x rather than picking a larger mode).
QVScreenMode g_benchMode = {};

class BenchApplication : public CAppApplication {
 public:
  uint16_t getScreenModes(const QVScreenMode** table) override {
    if (table) *table = &g_benchMode;
    return 1;
  }
};
CQVFApplication* CreateBenchApplication() { return new BenchApplication; }

// The entry of the mode table with the code, or null.
const QVScreenMode* FindMode(int code) {
  for (const QVScreenMode& m : g_appScreenModes)
    if (m.modeCode == code) return &m;
  return nullptr;
}

// The game form with the fields a situation sets up.
class BenchGameForm : public CAppGameForm {
 public:
  using CAppGameForm::m_bannerActive;
  using CAppGameForm::m_bestRoundCelebration;
  using CAppGameForm::m_fireworkDelay;
  using CAppGameForm::m_state;
};

class Program {
 public:
  // The program in the mode of the code, its window `scale` times the mode's size.
  bool start(std::string* err, int modeCode = 68, int scale = 1) {
    const QVScreenMode* mode = FindMode(modeCode);
    if (!mode) return fail(err, "no such screen mode");
    g_benchMode = *mode;
    char dir[] = "/tmp/vz-game-bench-XXXXXX";
    if (!mkdtemp(dir)) return fail(err, "no save folder");
    m_saveDir = dir;
    setenv("VZ_SAVE_DIR", dir, 1);
    setenv("VZ_INSTALL_DIR", VZ_SHARE_DIR, 1);
    QVPlatformSelectBackend("headless");
    QVHeadlessReset();
    QVCoreReset();
    QVHeadlessSetClientSize(mode->width * scale, mode->height * scale);
    g_ms = 100000;
    QVPlatformSetTickSource(SteppedClock, nullptr);
    AppRegisterExecutableResources();
    static const QVAppCallbacks callbacks = QVFAppCallbacks(AppFillStartupConfig, CreateBenchApplication);
    QVSetAppCallbacks(&callbacks);
    // What the program's entry does before its message loop.
    QVClearLifeCycleState();
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    g_instance.instance = instance;
    (void)qvapp::GetInfo(&g_startupConfig);
    if (QVInitInstance(instance, SW_SHOWNORMAL) < 0) return fail(err, "the program did not start");
    if (g_presentScale != 2048 * scale) return fail(err, "the window does not show the mode at its scale");
    m_app = dynamic_cast<CAppApplication*>(g_app);
    if (!m_app || !m_app->formHandler()) return fail(err, "no game application");
    if (m_app->screenModeCode() != modeCode) return fail(err, "the program chose another screen mode");
    // The start-up's user switch shows the title within a few frames; the game opens over
    // the user form from there.
    const auto titleShown = [this] {
      return forms()->topFormId() == APP_FORM_TITLE && m_app->pendingAction() == APP_ACTION_NONE &&
             forms()->findForm(APP_FORM_USER);
    };
    for (int i = 0; i < 200 && !titleShown(); ++i) frame();
    if (!titleShown()) return fail(err, "no title shown");
    return true;
  }

  void stop() {
    if (g_instance.started) (void)QVStopApplication();
    if (g_instance.mainWindow && IsWindow(g_instance.mainWindow)) DestroyWindow(g_instance.mainWindow);
    QVSetRandomSource(nullptr, nullptr);
    QVPlatformSetTickSource(nullptr, nullptr);
    QVSetAppCallbacks(nullptr);
    QVCoreReset();
    QVHeadlessReset();
    std::error_code ec;
    if (!m_saveDir.empty()) std::filesystem::remove_all(m_saveDir, ec);
  }

  CQVFFormHandler* forms() const { return m_app->formHandler(); }
  CAppApplication* application() const { return m_app; }

  // A new game in a bench game form, as the title's choice of a new game starts one: the user
  // form's player setting gives the contestants (0: two computer opponents of level 0; 3:
  // alone). The choice clears the user's resume flag (set until a new game is chosen): with
  // it set, the opened form waits for a saved game to be read into it and starts no round.
  BenchGameForm* newGame(uint32_t playerSetting) {
    auto* user = dynamic_cast<CAppUserForm*>(forms()->findForm(APP_FORM_USER));
    if (!user) return nullptr;
    forms()->closeFormsAbove(APP_FORM_USER, false);
    frame();  // the closing forms go
    user->setResumeFlag(0);
    // The shipped pack holds fewer games than a run plays: once all are played the pack
    // starts again at its first game, as when the user chooses to play its puzzles again
    // (otherwise the game's "no puzzle left" alert stands over the game and it waits).
    if (CQuestionDB* questions = user->questions(); questions && !questions->hasUnplayedGame())
      questions->rewind();
    user->setPlayerSetting(playerSetting);
    user->setGameMode(APPGAMEMODE_NORMAL);
    user->setNewGameFlag(1);
    auto* game = new BenchGameForm();
    if (forms()->openForm(APP_FORM_GAME, game, 0) < 0) return nullptr;
    return dynamic_cast<BenchGameForm*>(forms()->findForm(APP_FORM_GAME));
  }

  // The frame the core's timer runs: the form tick, the draw and the present.
  void frame() {
    g_ms += kFrameMs;
    (void)qvapp::OnTick();
  }
  // The message box open over the game answered as the user would, with its left key: the
  // boxes a game of computer contestants shows are announcements (OK).
  void answerBox(BenchGameForm* game) {
    CAppDinkyForm* box = game->openMessageBox();
    if (!box) return;
    CQVFMenuEvent e;
    e.menuId = game->boxMenuId();
    e.code = QVFMENU_CHOSEN;
    e.itemId = e.menuId == 5 ? 1005 : e.menuId == 9 ? 1009 : 1007;
    (void)box->onMenu(e);
  }
  // The form tick alone.
  void tick() {
    g_ms += kFrameMs;
    (void)m_app->runFrame();
  }
  // The round of the number started afresh (3: the first regular round), then frames until
  // its banner has landed and the board is at rest (at most limit).
  bool startRound(BenchGameForm* game, uint16_t round, int limit) {
    game->setRoundNumber(round);
    game->startRound();
    return settle(game, limit);
  }
  // Frames until the round's banner has landed (at most limit): the first round, a toss-up,
  // reveals its letters from then on.
  bool bannerLanded(BenchGameForm* game, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (game->m_state != APPSTATE_BANNER && !game->m_bannerActive) return true;
      frame();
    }
    return false;
  }
  // Frames until the round's banner has landed and the board is at rest (at most limit).
  bool settle(BenchGameForm* game, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (game->m_state == APPSTATE_ACTION && game->boardIdle() && !game->m_bannerActive) return true;
      frame();
    }
    return false;
  }

 private:
  static bool fail(std::string* err, const char* why) {
    *err = why;
    return false;
  }
  CAppApplication* m_app = nullptr;
  std::string m_saveDir;
};

// The figures the table at the end shows.
struct Row {
  std::string job;
  double ours = 0;  // ms a frame, or games a second
  std::string unit, aim;
  bool met = true;
};
std::vector<Row> g_rows;

void Report(const std::string& job, double ours, const std::string& unit, const std::string& aim, bool met) {
  for (Row& r : g_rows)
    if (r.job == job) {
      r = {job, ours, unit, aim, met};
      return;
    }
  g_rows.push_back({job, ours, unit, aim, met});
}

// Frames of a situation: setUp puts the game into it, and whenever inside answers false
// before a frame, restart puts it back; neither is timed. Each frame is timed alone.
template <typename SetUp, typename Inside, typename Restart>
void RunSituation(benchmark::State& state, SetUp setUp, Inside inside, Restart restart) {
  Program program;
  std::string err;
  BenchGameForm* game = nullptr;
  if (!program.start(&err, int(state.range(0)), int(state.range(1)))) {
  } else if (!(game = program.newGame(0))) {
    err = "no game form";
  } else if (!program.bannerLanded(game, 2000)) {
    err = "the first round's banner did not land";
  } else if (!program.startRound(game, 3, 2000)) {
    err = "the regular round did not settle";
  } else if (!setUp(program, game) || !inside(game)) {
    err = "the situation could not be set up";
  }
  if (!err.empty()) {
    state.SkipWithError(err.c_str());
    program.stop();
    return;
  }
  uint64_t restarts = 0;
  double seconds = 0;
  for (auto _ : state) {
    if (!inside(game)) {
      restart(game);
      ++restarts;
    }
    const auto t0 = std::chrono::steady_clock::now();
    program.frame();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    seconds += s;
  }
  const double ms = 1000.0 * seconds / double(state.iterations());
  state.counters["ms/frame"] = ms;
  state.counters["restarts"] = double(restarts);
  program.stop();
}

// The big wheel spinning: a spin at full power, again whenever the wheel has stopped (before
// the settling pause ends, so the rules never see it stop).
void BM_FrameWheelSpinning(benchmark::State& state) {
  auto spin = [](BenchGameForm* g) {
    g->startTurn();
    g->setState(APPSTATE_ACTION);
    g->setPower(99);
    g->startSpin();
  };
  RunSituation(
      state,
      [spin](Program&, BenchGameForm* g) {
        spin(g);
        return g->wheel() != nullptr;
      },
      [](BenchGameForm* g) { return g->wheel()->isSpinning() != 0; }, spin);
}

// The round banner flying in, again whenever it has landed.
void BM_FrameBannerFlyingIn(benchmark::State& state) {
  auto begin = [](BenchGameForm* g) {
    g->m_state = APPSTATE_BANNER;
    g->m_bannerActive = 1;
    g->startRoundBanner();
    g->invalidate();
  };
  RunSituation(
      state,
      [begin](Program&, BenchGameForm* g) {
        begin(g);
        return true;
      },
      [](BenchGameForm* g) { return g->m_bannerActive != 0; }, begin);
}

// The best-round celebration: fireworks over the board while the round's message box waits
// for the user (the game form is not the active form, so the round does not move on).
void BM_FrameFireworks(benchmark::State& state) {
  RunSituation(
      state,
      [](Program& p, BenchGameForm* g) {
        g->showMessageBox(0, 11, u"You solved the puzzle!");
        g->m_state = APPSTATE_ROUNDOVER;
        g->m_bestRoundCelebration = 1;
        g->m_fireworkDelay = 0;
        for (int i = 0; i < 100; ++i) p.frame();  // the first shells burst
        return true;
      },
      [](BenchGameForm* g) {
        return g->m_state == APPSTATE_ROUNDOVER && g->m_bestRoundCelebration && !g->isActive() &&
               g->fireworks() && g->fireworks()->sparks() && g->fireworks()->sparks()->liveCount() > 0;
      },
      [](BenchGameForm*) {});
}

// The board at rest, the user's turn, nothing pressed.
void BM_FrameIdleBoard(benchmark::State& state) {
  RunSituation(
      state, [](Program&, BenchGameForm*) { return true; },
      [](BenchGameForm* g) { return g->m_state == APPSTATE_ACTION && g->currentSeat() == 0; },
      [](BenchGameForm*) {});
}

// The big wheel's painting alone, the band of a regular round's wheel turned one step a
// paint, on each paint path (0 plain, 1 compact, 2 best): how much each path saves of a
// spinning frame.
void BM_WheelPaint(benchmark::State& state) {
  Program program;
  std::string err;
  BenchGameForm* game = nullptr;
  CAppBigWheel* wheel = nullptr;
  if (!program.start(&err, int(state.range(0)))) {
  } else if (!(game = program.newGame(0))) {
    err = "no game form";
  } else if (!program.bannerLanded(game, 2000) || !program.startRound(game, 3, 2000)) {
    err = "the regular round did not settle";
  } else if (!(wheel = AppFindBigWheel(program.application()))) {
    err = "no big wheel";
  } else {
    wheel->buildLookupRows(1);  // the rest of the table the idle frames would build
  }
  if (!err.empty()) {
    state.SkipWithError(err.c_str());
    program.stop();
    return;
  }
  const AppWheelPaintPath before = AppWheelSetPaintPath(AppWheelPaintPath(state.range(1)));
  const QVRect band{0, wheel->bandY(), wheel->width(), wheel->height()};
  uint8_t rotation = 0;
  for (auto _ : state) {
    if (wheel->render(APP_BIG_WHEEL_PLANE, band, rotation++) < 0) {
      state.SkipWithError("the wheel did not paint");
      break;
    }
    benchmark::ClobberMemory();
  }
  AppWheelSetPaintPath(before);
  program.stop();
}

// Whole seeded games of three computer contestants, form ticks only.
// The ticks a whole computer game may take: the longest seeded games take a small part.
constexpr int kGameTickBound = 200000;

void BM_ComputerOnlyGame(benchmark::State& state) {
  Program program;
  std::string err;
  if (!program.start(&err)) {
    state.SkipWithError(err.c_str());
    program.stop();
    return;
  }
  QVSetRandomSource(SeededDraw, nullptr);
  uint32_t seed = 1;
  uint64_t frames = 0, ended = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g_seed = seed++;
    BenchGameForm* game = program.newGame(0);
    if (!game) {
      state.ResumeTiming();
      state.SkipWithError("no game form");
      break;
    }
    game->player(0)->setHuman(0);
    state.ResumeTiming();
    for (int i = 0; i < kGameTickBound && !game->gameOverDone(); ++i) {
      program.answerBox(game);
      program.tick();
      ++frames;
    }
    if (!game->gameOverDone()) {
      // A game that does not end measures nothing: say where it stands and stop.
      char why[200];
      std::snprintf(why, sizeof why,
                    "game of seed %u did not end within %d ticks: round %u (type %u), state %u, seat %u, "
                    "top form %u",
                    unsigned(seed - 1), kGameTickBound, unsigned(game->roundNumber()),
                    unsigned(game->roundType()), unsigned(game->m_state), unsigned(game->currentSeat()),
                    unsigned(program.forms()->topFormId()));
      state.SkipWithError(why);
      break;
    }
    ++ended;
  }
  const double n = double(state.iterations());
  state.counters["games/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
  state.counters["frames/game"] = double(frames) / n;
  state.counters["ended"] = double(ended) / n;
  program.stop();
}

}  // namespace

// Each situation in every screen mode (its code), at 1x and at 2x.
void EveryMode(benchmark::internal::Benchmark* b) {
  for (const QVScreenMode& m : g_appScreenModes)
    for (int scale : {1, 2}) b->Args({m.modeCode, scale});
  b->ArgNames({"mode", "scale"})->UseManualTime()->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_FrameWheelSpinning)->Apply(EveryMode);
BENCHMARK(BM_FrameBannerFlyingIn)->Apply(EveryMode);
BENCHMARK(BM_FrameFireworks)->Apply(EveryMode);
BENCHMARK(BM_FrameIdleBoard)->Apply(EveryMode);
BENCHMARK(BM_WheelPaint)
    ->ArgsProduct({{70, 74, 91}, {0, 1, 2}})
    ->ArgNames({"mode", "path"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputerOnlyGame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The jobs of the table: the benchmark, its figure (a counter) and the aim (0: none set).
struct Job {
  const char* function;
  const char* job;
  const char* counter;
  const char* unit;
  double below;
};
const Job kJobs[] = {
    {"BM_FrameWheelSpinning", "frame: wheel spinning", "ms/frame", "ms", 0.5},
    {"BM_FrameBannerFlyingIn", "frame: banner flying in", "ms/frame", "ms", 0.5},
    {"BM_FrameFireworks", "frame: fireworks", "ms/frame", "ms", 0.5},
    {"BM_FrameIdleBoard", "frame: idle board", "ms/frame", "ms", 0.5},
    {"BM_ComputerOnlyGame", "computer-only game, no drawing", "games/s", "games/s", 0},
};

// A run's arguments ("mode:91/scale:2") as the table names them (", mode 91 2x").
std::string Situation(const std::string& args) {
  const size_t m = args.find("mode:"), x = args.find("/scale:");
  if (m == std::string::npos || x == std::string::npos) return "";
  return ", mode " + args.substr(m + 5, x - m - 5) + " " + args.substr(x + 7) + "x";
}

// The console's report, and each job's figure kept for the table: a run's own, or with
// repetitions their median.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      for (const Job& j : kJobs) {
        const auto it = r.counters.find(j.counter);
        if (r.run_name.function_name != j.function || it == r.counters.end()) continue;
        char aim[32] = "none set";
        if (j.below > 0) std::snprintf(aim, sizeof aim, "< %.1f %s", j.below, j.unit);
        Report(j.job + Situation(r.run_name.args), it->second.value, j.unit, aim,
               j.below <= 0 || it->second.value < j.below);
      }
    }
  }
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // No library draws this game's frames: the library column stays empty.
  for (const Row& r : g_rows)
    VZBenchTableRow(r.job.c_str(), r.ours, 0, r.unit.c_str(), (r.aim + (r.met ? "" : "  (missed)")).c_str());
  VZBenchTablePrint();
  return 0;
}
