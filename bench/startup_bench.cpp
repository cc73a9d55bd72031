// The program's start: from starting the built program to its first presented picture, and
// the peak resident size of the whole run, headless and in a real window on an X display.
//
// Each run starts the program as a child process with a frame limit (VZ_FRAMES), this build's
// content as its install folder and a save folder of the job's own (one unmeasured run first
// makes its databases, so the measured starts are a returning player's). VZ_FIRST_PICTURE=1
// makes the program print the monotonic time of its first present; the start is the parent's
// monotonic time just before it starts the child. The peak resident size is the child's own
// (wait4). Whatever the program shows first (a title, a menu or a game) is its first picture.
// Besides the default sizes (headless 240 x 320, mode 68; the window 480 x 640, mode 74), the
// start is measured in the two largest modes in a window of their own size: mode 74 headless,
// mode 91 (800 x 480) headless and in a window; their aims are those of the window start.
//
// The window rows run on the display in DISPLAY, or on an Xvfb the benchmark starts itself
// when DISPLAY is unset (skipped when there is neither); they compare the default window-
// surface present with SDL's accelerated renderer (VZ_RENDERER=accelerated), which on a
// desktop without a GPU (Xvfb here) is the software GL driver's.
//
// Then, in this process on the same display, one present as the message loop makes it: the
// whole 480 x 640 picture, and the band a spinning wheel's frame draws (480 x 258), with each
// presenter; the accelerated renderer uploads the same area but draws its whole texture.
//
// Each job's figure is the median of its runs; the table at the end gives job, ours, the
// accelerated renderer's figure, ratio and aim.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "platform/qv_headless.h"
#include "platform/qv_platform.h"
#include "platform/qv_win.h"

extern char** environ;

namespace {

constexpr int kRuns = 9;
constexpr const char* kFrames = "3";

int64_t MonotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// The built program beside this benchmark.
std::string ProgramPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "vantaro-zelvo";
  buf[n] = '\0';
  return (std::filesystem::path(buf).parent_path() / "vantaro-zelvo").string();
}

// This process's environment with the given variables set (replaced) and the listed ones removed.
std::vector<std::string> Environment(const std::map<std::string, std::string>& set,
                                     const std::vector<std::string>& drop) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    const std::string key = kv.substr(0, kv.find('='));
    if (set.count(key) || std::find(drop.begin(), drop.end(), key) != drop.end()) continue;
    env.push_back(kv);
  }
  for (const auto& [k, v] : set) env.push_back(k + "=" + v);
  return env;
}

struct RunResult {
  bool ok = false;
  std::string error;
  double firstPictureMs = 0;
  double peakMB = 0;
};

// Starts the program once and waits for it to end (killed after 30 s).
RunResult RunOnce(const std::vector<std::string>& env) {
  RunResult res;
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) {
    res.error = "no pipe";
    return res;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  const std::string program = ProgramPath();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int64_t start = MonotonicUs();
  const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(err[1]);
  if (rc != 0) {
    close(err[0]);
    res.error = "cannot start " + program;
    return res;
  }
  std::string text;
  char buf[4096];
  const int64_t deadline = start + 30 * 1000000;
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  int status = 0;
  rusage ru{};
  for (;;) {
    ssize_t n;
    while ((n = read(err[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    const pid_t done = wait4(pid, &status, WNOHANG, &ru);
    if (done == pid) break;
    if (MonotonicUs() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &ru);
      res.error = "the program did not end within 30 s";
      close(err[0]);
      return res;
    }
    usleep(1000);
  }
  ssize_t n;
  while ((n = read(err[0], buf, sizeof buf)) > 0) text.append(buf, size_t(n));
  close(err[0]);
  const char* key = "first picture presented at ";
  const size_t at = text.find(key);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    res.error = "the program ended with status " + std::to_string(status) + ": " + text.substr(0, 300);
    return res;
  }
  if (at == std::string::npos) {
    res.error = "no picture presented: " + text.substr(0, 300);
    return res;
  }
  const long long shown = std::atoll(text.c_str() + at + std::strlen(key));
  res.firstPictureMs = double(shown - start) / 1000.0;
  res.peakMB = double(ru.ru_maxrss) / 1024.0;  // kilobytes
  res.ok = true;
  return res;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The X display of the window rows: DISPLAY, or an Xvfb started here ("" when none).
struct Display {
  std::string name;
  pid_t xvfb = -1;
  bool tried = false;
};
Display g_display;

const std::string& WindowDisplay() {
  if (g_display.tried) return g_display.name;
  g_display.tried = true;
  if (const char* d = getenv("DISPLAY"); d && *d) return g_display.name = d;
  int fd[2];
  if (pipe2(fd, O_CLOEXEC) != 0) return g_display.name;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fd[1], 3);  // -displayfd 3 (dup2 clears close-on-exec)
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"Xvfb",        "-displayfd", "3",   "-screen", "0",
                        "1024x768x24", "-nolisten",  "tcp", nullptr};
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "Xvfb", &fa, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fd[1]);
  if (rc != 0) {
    close(fd[0]);
    return g_display.name;
  }
  std::string number;
  char c;
  while (read(fd[0], &c, 1) == 1 && c != '\n') number += c;
  close(fd[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return g_display.name;
  }
  g_display.xvfb = pid;
  return g_display.name = ":" + number;
}

void StopDisplay() {
  if (g_display.xvfb > 0) {
    kill(g_display.xvfb, SIGTERM);
    waitpid(g_display.xvfb, nullptr, 0);
    g_display.xvfb = -1;
  }
}

// The medians of each job over all its runs (every repetition's), for the table.
struct Figures {
  double firstPictureMs = 0, peakMB = 0;
};
std::map<std::string, Figures> g_figures;
std::map<std::string, std::vector<double>> g_allMs, g_allMB;

// One job: the program on a backend (and renderer), kRuns measured starts; a window size
// ("WxH", null: the backend's default) picks the screen mode of that size.
void RunJob(benchmark::State& state, const char* job, bool window, const char* renderer,
            const char* windowSize = nullptr) {
  std::map<std::string, std::string> set = {{"VZ_FRAMES", kFrames}, {"VZ_FIRST_PICTURE", "1"}};
  std::vector<std::string> drop = {"VZ_INPUT", "VZ_SCREENSHOT", "VZ_WINDOW", "VZ_RENDERER",
                                   "SDL_VIDEODRIVER"};
  if (windowSize) set["VZ_WINDOW"] = windowSize;
  if (window) {
    const std::string& display = WindowDisplay();
    if (display.empty()) {
      state.SkipWithError("no X display (DISPLAY unset and Xvfb cannot start)");
      return;
    }
    set["DISPLAY"] = display;
    set["VZ_BACKEND"] = "sdl";
    if (renderer) set["VZ_RENDERER"] = renderer;
  } else {
    set["VZ_BACKEND"] = "headless";
  }
  char dir[] = "/tmp/vz-startup-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no save folder");
    return;
  }
  set["VZ_SAVE_DIR"] = dir;
  set["VZ_INSTALL_DIR"] = VZ_SHARE_DIR;
  const std::vector<std::string> env = Environment(set, drop);
  std::vector<double> ms, mb;
  RunResult first = RunOnce(env);  // makes the save folder's databases; not counted
  if (!first.ok) {
    state.SkipWithError(first.error.c_str());
    std::filesystem::remove_all(dir);
    return;
  }
  for (auto _ : state) {
    RunResult r = RunOnce(env);
    if (!r.ok) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    ms.push_back(r.firstPictureMs);
    mb.push_back(r.peakMB);
    state.SetIterationTime(r.firstPictureMs / 1000.0);
  }
  std::filesystem::remove_all(dir);
  if (ms.empty()) return;
  g_allMs[job].insert(g_allMs[job].end(), ms.begin(), ms.end());
  g_allMB[job].insert(g_allMB[job].end(), mb.begin(), mb.end());
  const Figures f{Median(g_allMs[job]), Median(g_allMB[job])};
  g_figures[job] = f;
  state.counters["first_picture_ms"] = f.firstPictureMs;
  state.counters["peak_MB"] = f.peakMB;
}

void BM_StartHeadless(benchmark::State& state) { RunJob(state, "headless", false, nullptr); }
void BM_StartWindow(benchmark::State& state) { RunJob(state, "window", true, nullptr); }
void BM_StartWindowAccelerated(benchmark::State& state) {
  RunJob(state, "window accelerated", true, "accelerated");
}
// The two largest screen modes, each in a window of its own size (1:1): mode 74 (480x640,
// the window backend's default size) and mode 91 (800x480).
void BM_StartHeadlessMode74(benchmark::State& state) {
  RunJob(state, "headless 74", false, nullptr, "480x640");
}
void BM_StartHeadlessMode91(benchmark::State& state) {
  RunJob(state, "headless 91", false, nullptr, "800x480");
}
void BM_StartWindowMode91(benchmark::State& state) { RunJob(state, "window 91", true, nullptr, "800x480"); }

// ---- one present in a window ---------------------------------------------------------------

LRESULT QuietProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return 0;
  }
  if (m == WM_ERASEBKGND) return 1;
  return DefWindowProcW(h, m, w, l);
}

std::map<std::string, double> g_presentMs;
std::map<std::string, std::vector<double>> g_allPresentMs;

// state.range(0): 0 the window surface, 1 the accelerated renderer; range(1): 0 the whole
// picture, 1 a wheel frame's areas.
void BM_Present(benchmark::State& state) {
  const bool accelerated = state.range(0) == 1, whole = state.range(1) == 0;
  const std::string& display = WindowDisplay();
  if (display.empty()) {
    state.SkipWithError("no X display (DISPLAY unset and Xvfb cannot start)");
    return;
  }
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
  if (accelerated)
    setenv("VZ_RENDERER", "accelerated", 1);
  else
    unsetenv("VZ_RENDERER");
  QVHeadlessReset();
  QVPlatformSelectBackend("sdl");
  WNDCLASSW wc{};
  wc.lpfnWndProc = QuietProc;
  wc.lpszClassName = u"VZPresentBench";
  RegisterClassW(&wc);
  HWND w = CreateWindowW(u"VZPresentBench", u"VZ present bench", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                         480, 640, nullptr, nullptr, nullptr, nullptr);
  unsetenv("VZ_RENDERER");
  if (!w) {
    state.SkipWithError("no window");
    return;
  }
  const std::vector<RECT> areas =
      whole ? std::vector<RECT>{RECT{0, 0, 480, 640}} : std::vector<RECT>{RECT{0, 288, 480, 546}};
  HBRUSH brushes[2] = {CreateSolidBrush(RGB(200, 40, 90)), CreateSolidBrush(RGB(30, 160, 220))};
  MSG m;
  std::vector<double> ms;
  int frame = 0;
  auto present = [&]() {
    HDC dc = GetDC(w);
    for (const RECT& r : areas) FillRect(dc, &r, brushes[frame & 1]);
    ReleaseDC(w, dc);
    ++frame;
    const int64_t t0 = MonotonicUs();
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    return double(MonotonicUs() - t0) / 1000.0;
  };
  for (int i = 0; i < 20; ++i) present();  // the window mapped, the buffers made
  for (auto _ : state) {
    const double t = present();
    ms.push_back(t);
    state.SetIterationTime(t / 1000.0);
  }
  DeleteObject(brushes[0]);
  DeleteObject(brushes[1]);
  DestroyWindow(w);
  QVHeadlessReset();
  const std::string job = std::string(whole ? "whole" : "wheel") + (accelerated ? " accelerated" : "");
  std::vector<double>& all = g_allPresentMs[job];
  all.insert(all.end(), ms.begin(), ms.end());
  state.counters["present_ms"] = Median(ms);
  g_presentMs[job] = Median(all);
}

}  // namespace

BENCHMARK(BM_StartHeadless)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWindow)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWindowAccelerated)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartHeadlessMode74)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartHeadlessMode91)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartWindowMode91)->UseManualTime()->Iterations(kRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Present)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"accelerated", "areas"})
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StopDisplay();
  auto fig = [](const char* job) {
    auto it = g_figures.find(job);
    return it == g_figures.end() ? Figures{} : it->second;
  };
  const Figures headless = fig("headless"), window = fig("window"), accel = fig("window accelerated");
  if (headless.firstPictureMs > 0) {
    VZBenchTableRow("start to first picture, headless", headless.firstPictureMs, 0, "ms", "none set");
    VZBenchTableRow("peak resident size, headless", headless.peakMB, 0, "MB", "none set");
  }
  if (window.firstPictureMs > 0) {
    VZBenchTableRow("start to first picture, window (Xvfb)", window.firstPictureMs, accel.firstPictureMs,
                    "ms", window.firstPictureMs < 300 ? "< 300 ms" : "< 300 ms  (missed)");
    VZBenchTableRow("peak resident size, window (Xvfb)", window.peakMB, accel.peakMB, "MB",
                    window.peakMB < 64 ? "< 64 MB" : "< 64 MB  (missed)");
  }
  // The start in the largest modes, against the same aims.
  const struct {
    const char* job;
    const char* label;
  } kModeJobs[] = {{"headless 74", "headless, mode 74"},
                   {"headless 91", "headless, mode 91"},
                   {"window 91", "window (Xvfb), mode 91"}};
  for (const auto& m : kModeJobs) {
    const Figures f = fig(m.job);
    if (f.firstPictureMs <= 0) continue;
    VZBenchTableRow((std::string("start to first picture, ") + m.label).c_str(), f.firstPictureMs, 0, "ms",
                    f.firstPictureMs < 300 ? "< 300 ms" : "< 300 ms  (missed)");
    VZBenchTableRow((std::string("peak resident size, ") + m.label).c_str(), f.peakMB, 0, "MB",
                    f.peakMB < 64 ? "< 64 MB" : "< 64 MB  (missed)");
  }
  auto present = [](const char* job) {
    auto it = g_presentMs.find(job);
    return it == g_presentMs.end() ? 0.0 : it->second;
  };
  if (present("whole") > 0)
    VZBenchTableRow("present, whole 480x640 picture (Xvfb)", present("whole"), present("whole accelerated"),
                    "ms", "none set");
  if (present("wheel") > 0)
    VZBenchTableRow("present, a wheel frame's areas (Xvfb)", present("wheel"), present("wheel accelerated"),
                    "ms", "the drawn areas only");
  VZBenchTablePrint();
  return 0;
}
