// The message queue: posted messages and input in one FIFO, then the quit message, then paint
// for invalid windows, then due timers (coalesced: one WM_TIMER however many periods passed).
// Also the tick source, timers and Sleep. The headless backend never waits: when the queue is
// idle it moves the virtual clock to the next timer or scripted input.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/qv_settings.h"
#include "platform/qv_win_internal.h"

// ---- backend choice --------------------------------------------------------------------------
static std::atomic<int> g_backend{-1};  // 0 sdl, 1 headless

// Decided on the first call and cached, so a later change of the setting has no effect; only the
// two setters below replace the stored choice. A negative value means not decided yet.
int QVPlatformIsHeadless() {
  int b = g_backend.load();
  if (b < 0) {
    std::string v = QVSettingGet("VZ_BACKEND", "sdl");
    b = (v == "headless") ? 1 : 0;
    if (v != "headless" && v != "sdl")
      std::fprintf(stderr, "vantaro-zelvo: unknown VZ_BACKEND '%s', using sdl\n", v.c_str());
    g_backend.store(b);
  }
  return b;
}

const char* QVPlatformBackendName() { return QVPlatformIsHeadless() ? "headless" : "sdl"; }

void QVPlatformForceHeadless() { g_backend.store(1); }

// Overrides any cached choice. Null or any name other than exactly "headless" selects sdl, here
// without a warning.
void QVPlatformSelectBackend(const char* name) {
  g_backend.store(name && std::string(name) == "headless" ? 1 : 0);
}

// ---- tick source -----------------------------------------------------------------------------
static std::mutex g_tickMutex;
static QVTickSourceFn g_tickFn = nullptr;
static void* g_tickUser = nullptr;

uint64_t QVPlatformTickMs() {
  QVTickSourceFn fn;
  void* user;
  {
    // The pair is copied under the lock so that fn and user belong together, and fn runs after the
    // lock is released, so a tick source may itself call QVPlatformSetTickSource without
    // deadlocking.
    std::lock_guard<std::mutex> lock(g_tickMutex);
    fn = g_tickFn;
    user = g_tickUser;
  }
  if (fn) return fn(user);
  if (QVPlatformIsHeadless()) return QVHeadlessClockNow();
  // Set when a call first gets this far, so real-time ticks count from about 0 at that call, not
  // from process start.
  static const auto start = std::chrono::steady_clock::now();
  return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                         start)
      .count();
}

void QVPlatformSetTickSource(QVTickSourceFn fn, void* user) {
  std::lock_guard<std::mutex> lock(g_tickMutex);
  g_tickFn = fn;
  g_tickUser = user;
}

void QVTickSourceReset() { QVPlatformSetTickSource(nullptr, nullptr); }

// Keeps the low 32 bits, which wrap after about 49.7 days. Timer due times use the 64-bit tick and
// do not wrap with it.
DWORD GetTickCount() { return (DWORD)QVPlatformTickMs(); }

void Sleep(DWORD ms) {
  if (QVPlatformIsHeadless()) {
    // Returns at once: only the virtual clock moves. Timers that fall due meanwhile are delivered
    // when the queue is next read.
    QVHeadlessClockSet(QVHeadlessClockNow() + ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- timers ----------------------------------------------------------------------------------
static const UINT kMinTimerMs = 10;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  if (hwnd && !QVWinFromHandle(hwnd)) return 0;
  QVPlatformState& st = QVPlat();
  UINT period = std::max(elapseMs, kMinTimerMs);
  if (!hwnd) {
    // A thread timer: a fresh id unless the caller re-arms one it was given.
    bool known = false;
    for (auto& t : st.timers)
      if (!t.hwnd && t.id == id) known = true;
    if (!known) {
      // The new id is one above the highest thread timer id, and at least 0x7F00: with 0x7F00 and
      // 0x7F05 armed the next is 0x7F06. The caller's unknown id is dropped, so it must keep the
      // returned one.
      UINT_PTR next = 0x7F00;
      for (auto& t : st.timers)
        if (!t.hwnd) next = std::max(next, t.id + 1);
      id = next;
    }
  }
  for (auto& t : st.timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.proc = proc;
      // Re-arming with the same period swaps the callback but keeps the due time; only a different
      // period restarts the count from now.
      if (t.period != period) {
        t.period = period;
        t.due = QVPlatformTickMs() + period;
      }
      return id ? id : 1;
    }
  }
  st.timers.push_back(QVWinTimer{hwnd, id, period, QVPlatformTickMs() + period, proc});
  // Zero is the failure result, so a window timer with id 0 reports 1.
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& ts = QVPlat().timers;
  for (size_t i = 0; i < ts.size(); ++i)
    if (ts[i].hwnd == hwnd && ts[i].id == id) {
      // Erasing invalidates the rest of the walk, hence the immediate return. One removal is
      // enough, because SetTimer updates an existing hwnd and id pair instead of adding a second.
      ts.erase(ts.begin() + (ptrdiff_t)i);
      return TRUE;
    }
  return FALSE;
}

// Returns false and leaves *due untouched when no timer is armed.
bool QVTimersNextDue(uint64_t* due) {
  bool any = false;
  for (auto& t : QVPlat().timers)
    if (!any || t.due < *due) {
      *due = t.due;
      any = true;
    }
  return any;
}

void QVTimersClear() { QVPlat().timers.clear(); }

void QVTimersRemoveWindow(HWND hwnd) {
  auto& ts = QVPlat().timers;
  ts.erase(std::remove_if(ts.begin(), ts.end(), [&](const QVWinTimer& t) { return t.hwnd == hwnd; }),
           ts.end());
}

// ---- the queue -------------------------------------------------------------------------------
static std::atomic<std::thread::id> g_windowThread{};

void QVNoteWindowThread() { g_windowThread.store(std::this_thread::get_id()); }

bool QVOnWindowThread() {
  // Until a thread has been noted the stored id is the default one, and every caller counts as the
  // window thread.
  std::thread::id t = g_windowThread.load();
  return t == std::thread::id() || t == std::this_thread::get_id();
}

void QVQueuePost(const MSG& msg) {
  QVPlatformState& st = QVPlat();
  std::lock_guard<std::mutex> lock(st.postMutex);
  st.posted.push_back(msg);
}

void QVQueueClear() {
  QVPlatformState& st = QVPlat();
  {
    std::lock_guard<std::mutex> lock(st.postMutex);
    st.posted.clear();
  }
  // The mutex guards only the posted list; these fields are outside it. Zeroing idleDeadEnds gives
  // the next headless run its one polite close again.
  st.quitPosted = false;
  st.quitCode = 0;
  st.idleDeadEnds = 0;
}

// A null filter accepts every window, and lo and hi both 0 mean no range. Otherwise both ends of
// the range are included.
static bool Matches(HWND msgHwnd, UINT message, HWND filter, UINT lo, UINT hi) {
  if (filter && msgHwnd != filter) return false;
  if (lo == 0 && hi == 0) return true;
  return message >= lo && message <= hi;
}

// Tries the sources in order and returns the first match, so a timer is seen only when no matching
// posted message, quit or paint is waiting. With remove false nothing changes, and the same
// message can be found again.
static bool TakeMessage(MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  QVPlatformState& st = QVPlat();
  uint64_t now = QVPlatformTickMs();
  {
    std::lock_guard<std::mutex> lock(st.postMutex);
    for (auto it = st.posted.begin(); it != st.posted.end(); ++it) {
      if (!Matches(it->hwnd, it->message, filter, lo, hi)) continue;
      *out = *it;
      if (remove) st.posted.erase(it);
      // The time is that of retrieval, not of posting.
      out->time = (DWORD)now;
      return true;
    }
  }
  // Reached only when no posted message matches, so matching messages already queued are delivered
  // before the quit. A call filtered to one window never sees it.
  if (st.quitPosted && !filter && Matches(nullptr, WM_QUIT, nullptr, lo, hi)) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = (WPARAM)(intptr_t)st.quitCode;
    out->time = (DWORD)now;
    if (remove) st.quitPosted = false;
    return true;
  }
  for (auto& w : st.windows) {
    if (!w->alive || w->foreign || !w->invalid || !w->visible) continue;
    if (!Matches(w.get(), WM_PAINT, filter, lo, hi)) continue;
    *out = MSG{};
    out->hwnd = w.get();
    out->message = WM_PAINT;
    out->time = (DWORD)now;
    return true;  // stays until the window is validated
  }
  // The earliest due timer wins; on a tie the one armed first does.
  QVWinTimer* best = nullptr;
  for (auto& t : st.timers)
    if (t.due <= now && Matches(t.hwnd, WM_TIMER, filter, lo, hi) && (!best || t.due < best->due)) best = &t;
  if (best) {
    *out = MSG{};
    out->hwnd = best->hwnd;
    out->message = WM_TIMER;
    out->wParam = best->id;
    // The callback travels in lParam, where DispatchMessageW finds it; null sends the message to
    // the window procedure.
    out->lParam = (LPARAM)best->proc;
    out->time = (DWORD)now;
    // Counted from now, not from the old due time: a 100 ms timer due at 1000 but taken at 1350
    // yields one message and is next due at 1450.
    if (remove) best->due = now + best->period;
    return true;
  }
  return false;
}

BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT removeFlags) {
  if (!msg) return FALSE;
  // This path does not advance the virtual clock, so a loop that only peeks needs Sleep or the
  // like to reach later timers and script lines.
  if (QVPlatformIsHeadless()) {
    QVHeadlessLoadEnvScript();
    QVHeadlessPresent();
    QVHeadlessRunDueScript();
  } else {
    QVSdlPump(false, 0);
  }
  return TakeMessage(msg, hwnd, lo, hi, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // The error result is nonzero, so a loop testing only for nonzero would carry on.
    return -1;
  }
  QVPlatformState& st = QVPlat();
  bool headless = QVPlatformIsHeadless() != 0;
  if (headless) QVHeadlessLoadEnvScript();
  for (;;) {
    if (headless) {
      QVHeadlessPresent();
      QVHeadlessRunDueScript();
    } else
      QVSdlPump(false, 0);
    if (TakeMessage(msg, hwnd, lo, hi, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    // Only timers this call may deliver count as something to wait for.
    uint64_t timerDue = 0, scriptAt = 0;
    bool haveTimer = false;
    for (auto& t : st.timers)
      if (Matches(t.hwnd, WM_TIMER, hwnd, lo, hi) && (!haveTimer || t.due < timerDue)) {
        timerDue = t.due;
        haveTimer = true;
      }
    if (headless) {
      bool haveScript = QVHeadlessNextScriptTime(&scriptAt);
      uint64_t now = QVHeadlessClockNow();
      if (haveTimer || haveScript) {
        uint64_t next = haveTimer ? timerDue : scriptAt;
        if (haveScript && haveTimer) next = std::min(timerDue, scriptAt);
        // Jumps to the nearer event: at 500, with a timer at 620 and a script line at 560, the
        // clock goes to 560 and the next pass queues the line. A time that is not ahead would spin
        // here, so it falls through to the idle exit.
        if (next > now) {
          QVHeadlessClockSet(std::max(next, now));
          continue;
        }
      }
      // Nothing can ever arrive: close the main window once, then end the loop, so a headless
      // run never hangs.
      HWND main = QVWinMainWindow();
      // The count outlives this call. The first dead end posts WM_CLOSE and loops to deliver it; a
      // later one, or having no main window, quits.
      if (st.idleDeadEnds++ == 0 && main) {
        QVPlatRecord("idle-close");
        std::fprintf(stderr, "vantaro-zelvo: headless queue idle with no timer or input left; closing\n");
        PostMessageW(main, WM_CLOSE, 0, 0);
        continue;
      }
      QVPlatRecord("idle-quit");
      std::fprintf(stderr, "vantaro-zelvo: headless queue idle with no timer or input left; quitting\n");
      *msg = MSG{};
      msg->message = WM_QUIT;
      return FALSE;
    }
    int64_t wait = -1;
    if (haveTimer) {
      uint64_t now = QVPlatformTickMs();
      // The comparison comes first because the times are unsigned: an overdue timer would
      // otherwise give a huge wait.
      wait = timerDue > now ? (int64_t)(timerDue - now) : 0;
    }
    // The wait may end with nothing to deliver, so the loop checks everything again.
    QVSdlPump(true, wait);
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  WCHAR ch = msg->qvChar;
  WORD vk = (WORD)msg->wParam;
  // 0xFFFF marks a key whose character arrives separately as text input; making a WM_CHAR here too
  // would type it twice. Zero means derive it from the key, and any other value is used as is.
  if (ch == 0xFFFF) return FALSE;
  if (!ch) {
    if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_SPACE)
      ch = vk;
    else if (vk >= 'A' && vk <= 'Z')
      ch = (WCHAR)(vk - 'A' + 'a');
    else if (vk >= '0' && vk <= '9')
      ch = vk;
  }
  if (!ch) return FALSE;
  MSG c{};
  c.hwnd = msg->hwnd;
  c.message = WM_CHAR;
  c.wParam = ch;
  c.lParam = msg->lParam;
  QVPlatformState& st = QVPlat();
  // Put at the front to keep typing in order: with key downs for A and B queued, the character for
  // A comes before the key down for B.
  std::lock_guard<std::mutex> lock(st.postMutex);
  st.posted.push_front(c);  // read by the very next GetMessageW
  return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    ((TIMERPROC)msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  QVWinWindow* win = QVWinFromHandle(msg->hwnd);
  // Messages whose window has died since they were posted, or that have no window, end here.
  if (!win) return 0;
  if (msg->message == WM_PAINT) {
    // A changed count shows that the handler called BeginPaint. The window is looked up again
    // afterwards because the handler may have destroyed it.
    unsigned before = win->beginPaints;
    LRESULT r = win->proc(msg->hwnd, WM_PAINT, msg->wParam, msg->lParam);
    // A handler that did not paint would otherwise get WM_PAINT for ever and starve the timers.
    if ((win = QVWinFromHandle(msg->hwnd)) != nullptr && win->beginPaints == before) win->invalid = false;
    return r;
  }
  return win->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Another thread may post too; it must not walk the window list the window thread changes,
  // so its message is checked when it is dispatched instead.
  if (hwnd && QVOnWindowThread() && !QVWinFromHandle(hwnd)) return FALSE;
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  QVQueuePost(m);
  return TRUE;
}

// Runs the window procedure directly on the calling thread, past the queue. WM_PAINT gets the same
// unpainted check as in DispatchMessageW.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return 0;
  if (message == WM_PAINT) {
    unsigned before = win->beginPaints;
    LRESULT r = win->proc(hwnd, message, wParam, lParam);
    if ((win = QVWinFromHandle(hwnd)) != nullptr && win->beginPaints == before) win->invalid = false;
    return r;
  }
  return win->proc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  QVPlatformState& st = QVPlat();
  // A flag, not a queue entry; a second call before it is taken just replaces the exit code.
  st.quitPosted = true;
  st.quitCode = exitCode;
}

// ---- injected input --------------------------------------------------------------------------
void QVInjectMouse(UINT message, WPARAM buttons, int x, int y) {
  HWND main = QVWinMainWindow();
  if (!main) return;
  MSG m{};
  m.hwnd = main;
  m.message = message;
  m.wParam = buttons;
  // Going through int16_t keeps negative positions: x = -5 becomes 0xFFFB in the low word, which
  // reads back as -5 when sign-extended.
  m.lParam = MAKELPARAM((WORD)(int16_t)x, (WORD)(int16_t)y);
  m.pt = POINT{x, y};
  QVQueuePost(m);
}

void QVInjectKey(UINT message, WORD vk, WCHAR ch) {
  HWND main = QVWinMainWindow();
  if (!main) return;
  MSG m{};
  m.hwnd = main;
  m.message = message;
  m.wParam = vk;
  m.lParam = (message == WM_KEYUP) ? (LPARAM)0xC0000001 : 1;
  // TranslateMessage reads this only on key down.
  m.qvChar = (message == WM_KEYDOWN) ? ch : 0;
  QVQueuePost(m);
}

// Already a character, so it needs no TranslateMessage and takes its turn at the back of the
// queue.
void QVInjectChar(WCHAR ch) {
  HWND main = QVWinMainWindow();
  if (!main) return;
  MSG m{};
  m.hwnd = main;
  m.message = WM_CHAR;
  m.wParam = ch;
  m.lParam = 1;
  QVQueuePost(m);
}
