// The headless backend: a virtual clock that moves only when told (or when the queue is idle
// and the next timer or scripted input is due), the input script of VZ_INPUT, and the test
// driver that resets the platform, injects input and reads the window's pixels.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/qv_png.h"
#include "platform/qv_settings.h"
#include "platform/qv_shell_internal.h"
#include "platform/qv_win_internal.h"

// Stands in for a real display, clock and input device. Script text is parsed into timed events,
// which run once the virtual clock has reached them and pass through the same injection functions
// that a test can call directly. The script position, pen state, records and faked identity live
// in the shared state of QVPlat(), while the clock, its listeners and the flag for the environment
// script are kept here. QVHeadlessReset returns both to their starting values between runs.
void QVPlatformForceHeadless();

namespace {
std::atomic<uint64_t> g_clock{0};

// The function and user pointer together identify a registration, so one function can serve
// several objects.
struct Listener {
  QVClockListenerFn fn;
  void* user;
};
std::mutex g_listenerMutex;
std::vector<Listener>& Listeners() {
  // The list is allocated once and never freed, so it can still be used while static destructors
  // run.
  static auto* v = new std::vector<Listener>();
  return *v;
}
bool g_envScriptLoaded = false;
}  // namespace

// ---- clock -----------------------------------------------------------------------------------
uint64_t QVHeadlessClockNow() { return g_clock.load(); }

// Time moves only forward here, and a call with the current or an earlier time notifies nobody.
// The listeners run on a copy, outside the lock and after the new time is stored, so they read the
// new time and may add or remove listeners without deadlock; such changes count from the next
// move.
void QVHeadlessClockSet(uint64_t ms) {
  if (ms <= g_clock.load()) return;
  g_clock.store(ms);
  std::vector<Listener> copy;
  {
    std::lock_guard<std::mutex> lock(g_listenerMutex);
    copy = Listeners();
  }
  for (auto& l : copy) l.fn(l.user, ms);
}

void QVPlatformAddClockListener(QVClockListenerFn fn, void* user) {
  if (!fn) return;
  std::lock_guard<std::mutex> lock(g_listenerMutex);
  // Duplicates are kept: a pair added twice is called twice per move, and one removal takes out
  // both.
  Listeners().push_back(Listener{fn, user});
}

void QVPlatformRemoveClockListener(QVClockListenerFn fn, void* user) {
  std::lock_guard<std::mutex> lock(g_listenerMutex);
  auto& v = Listeners();
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Listener& l) { return l.fn == fn && l.user == user; }),
          v.end());
}

void QVClockListenersClear() {
  std::lock_guard<std::mutex> lock(g_listenerMutex);
  Listeners().clear();
}

uint64_t QVHeadlessNow() { return QVPlatformTickMs(); }

void QVHeadlessSetClock(uint64_t ms) {
  if (ms < g_clock.load()) g_clock.store(ms);  // a test may wind the clock back; listeners hear only moves on
  // After a wind-back the clock already equals ms, so this call returns without telling the
  // listeners.
  QVHeadlessClockSet(ms);
}

void QVHeadlessAdvance(uint64_t ms) { QVHeadlessClockSet(g_clock.load() + ms); }

// ---- reset -----------------------------------------------------------------------------------
void QVHeadlessReset() {
  QVPlatformForceHeadless();
  QVPlatformState& st = QVPlat();
  // Windows go first, while their classes, the queue and the timers still exist.
  QVWinDestroyAllSilently();
  QVGdiResetAll();
  st.classes.clear();
  QVQueueClear();
  QVTimersClear();
  st.defaultW = st.defaultH = 0;
  st.penDown = false;
  st.script.clear();
  st.scriptNext = 0;
  st.calls.clear();
  st.boxes.clear();
  st.boxAnswers.clear();
  // -1 stands for no faked orientation, as in QVHeadlessFakeOrientation.
  st.fakeOrientation = -1;
  st.osMajor = 5;
  st.osMinor = 1;
  st.osBuild = 14847;
  st.platformType = u"PocketPC";
  st.platformTypeFails = false;
  st.platformTypeError = 0;
  st.oem = u"Linux";
  st.screenshotWritten = false;
  st.screenshotPath.clear();
  QVTickSourceReset();
  QVClockListenersClear();
  // Stored directly, because QVHeadlessClockSet ignores a time that is not later than the current
  // one.
  g_clock.store(0);
  QVExeResourcesClear();
  QVPlatformReleaseInstanceLock();
  g_envScriptLoaded = false;  // VZ_INPUT, if set, is read again by the next run
  SetLastError(0);
  QVShellReset();
  QVHeadlessSetWallClock(nullptr);
}

// ---- injected input --------------------------------------------------------------------------
void QVHeadlessSetClientSize(int w, int h) {
  if (w <= 0 || h <= 0) return;
  QVPlatformState& st = QVPlat();
  // The defaults are kept even when there is no main window; an open one is resized as well.
  st.defaultW = w;
  st.defaultH = h;
  if (QVWinWindow* main = QVWinFromHandle(QVWinMainWindow())) QVWinExternalResize(main, w, h);
}

void QVHeadlessPenDown(int x, int y) {
  // Set before the message goes out, so that moves from now until the pen is lifted carry
  // MK_LBUTTON.
  QVPlat().penDown = true;
  QVInjectMouse(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
}
void QVHeadlessPenMove(int x, int y) { QVInjectMouse(WM_MOUSEMOVE, QVPlat().penDown ? MK_LBUTTON : 0, x, y); }
void QVHeadlessPenUp(int x, int y) {
  QVPlat().penDown = false;
  QVInjectMouse(WM_LBUTTONUP, 0, x, y);
}
// Sends only a move with the right-button flag. No button-down message precedes it, and the pen
// state is neither read nor changed.
void QVHeadlessRightMove(int x, int y) { QVInjectMouse(WM_MOUSEMOVE, MK_RBUTTON, x, y); }
void QVHeadlessKeyDown(WORD vk) { QVInjectKey(WM_KEYDOWN, vk, 0); }
void QVHeadlessKeyUp(WORD vk) { QVInjectKey(WM_KEYUP, vk, 0); }
void QVHeadlessKey(WORD vk) {
  QVHeadlessKeyDown(vk);
  QVHeadlessKeyUp(vk);
}
void QVHeadlessChar(WCHAR ch) { QVInjectChar(ch); }
void QVHeadlessFocus(bool gained) { QVWinSetFocusState(gained); }
void QVHeadlessClose() {
  // The message is posted, not sent, so the window sees it when the queue is next processed and
  // not inside this call. Without a main window nothing happens.
  if (HWND main = QVWinMainWindow()) PostMessageW(main, WM_CLOSE, 0, 0);
}

// ---- the input script ------------------------------------------------------------------------
// One command a line, '#' starts a comment:
//   at <ms> <command>      absolute time on the virtual clock
//   at +<ms> <command>     that many ms after the previous line
// commands: tap X Y | down X Y | move X Y | up X Y | rmove X Y | key VK | keydown VK |
//           keyup VK | char C (one character, or U+XXXX) | text WORDS... | focus 0|1 |
//           close | size W H
namespace {

// Decimal (so "010" is ten), or hexadecimal with base 16.
bool ParseInt(const std::string& s, long lo, long hi, long* out, int base = 10) {
  // strtol accepts an empty string as 0, so that case is refused here; it is what rejects "at +
  // close".
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, base);
  // The whole word must be a number, so "12x" fails. An overflowing number is clamped by strtol
  // and then falls outside the ranges used here. *out stays untouched on failure.
  if (*end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Decodes a UTF-8 word into UTF-16 units.
std::u16string FromUtf8(const std::string& s) {
  // UTF-8 text never needs more UTF-16 units than it has bytes, so this buffer is large enough. A
  // failed conversion ends up as an empty string, which the callers report as an error.
  std::u16string w(s.size() + 1, 0);
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), w.data(), (int)w.size());
  w.resize(n > 0 ? (size_t)n : 0);
  return w;
}

}  // namespace

bool QVHeadlessLoadScript(const std::string& text, std::string* error) {
  // Events gather in this local list and reach the platform state only after the last line has
  // parsed, so a script with an error adds nothing.
  std::vector<QVScriptEvent> events;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  uint64_t prev = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "input script line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    // The cut happens before the words are split, so a literal '#' cannot be typed as such; "char
    // U+0023" does it.
    size_t hash = line.find('#');
    std::string body = hash == std::string::npos ? line : line.substr(0, hash);
    std::istringstream ws(body);
    std::vector<std::string> w;
    std::string tok;
    while (ws >> tok) w.push_back(tok);
    if (w.empty()) continue;
    if (w[0] != "at" || w.size() < 3) return fail("expected 'at <ms> <command>'");
    long t;
    bool rel = w[1][0] == '+';
    if (!ParseInt(rel ? w[1].substr(1) : w[1], 0, 1L << 40, &t)) return fail("bad time '" + w[1] + "'");
    // After "at 100 close", a line with "at +50" gets time 150. On the first line the offset
    // counts from 0, not from the current clock.
    uint64_t at = rel ? prev + (uint64_t)t : (uint64_t)t;
    // Equal times are allowed, and such events keep their order in the script.
    if (at < prev) return fail("time goes back");
    prev = at;
    const std::string& cmd = w[2];
    size_t args = w.size() - 3;
    auto ev = [&](QVScriptEvent::Kind k, int a = 0, int b = 0) {
      events.push_back(QVScriptEvent{at, lineNo, k, a, b});
    };
    long a = 0, b = 0;
    if (cmd == "tap" || cmd == "down" || cmd == "move" || cmd == "up" || cmd == "rmove") {
      if (args != 2 || !ParseInt(w[3], -32768, 32767, &a) || !ParseInt(w[4], -32768, 32767, &b))
        return fail(cmd + " needs two coordinates");
      if (cmd == "tap") {
        // Both halves of a tap carry the same time; the stable sort below keeps the press ahead of
        // the release.
        ev(QVScriptEvent::Down, (int)a, (int)b);
        ev(QVScriptEvent::Up, (int)a, (int)b);
      } else {
        ev(cmd == "down"   ? QVScriptEvent::Down
           : cmd == "move" ? QVScriptEvent::Move
           : cmd == "up"   ? QVScriptEvent::Up
                           : QVScriptEvent::RightMove,
           (int)a, (int)b);
      }
    } else if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
      if (args != 1 || !ParseInt(w[3], 1, 255, &a)) return fail(cmd + " needs a virtual-key code 1-255");
      // "key" passes this test and the next one, giving a press followed by a release, while
      // "keydown" and "keyup" each pass only one.
      if (cmd != "keyup") ev(QVScriptEvent::KeyDown, (int)a);
      if (cmd != "keydown") ev(QVScriptEvent::KeyUp, (int)a);
    } else if (cmd == "char") {
      if (args != 1) return fail("char needs one character");
      std::u16string u;
      // A lone "U" is too short for the code form and is typed as that letter.
      if (w[3].size() > 2 && (w[3][0] == 'U' || w[3][0] == 'u') && w[3][1] == '+') {
        if (!ParseInt(w[3].substr(2), 1, 0xFFFF, &a, 16)) return fail("bad code '" + w[3] + "'");
        u = std::u16string(1, (char16_t)a);
      } else {
        u = FromUtf8(w[3]);
      }
      // A character beyond U+FFFF takes two UTF-16 units and is refused here; "text" accepts it
      // and sends the two units as separate events.
      if (u.size() != 1) return fail("char needs one character");
      ev(QVScriptEvent::Char, u[0]);
    } else if (cmd == "text") {
      std::string rest;
      // The words are rejoined with single spaces, so a run of blanks between two words shrinks to
      // one.
      for (size_t i = 3; i < w.size(); ++i) rest += (i > 3 ? " " : "") + w[i];
      std::u16string u = FromUtf8(rest);
      if (u.empty()) return fail("text needs characters");
      for (char16_t c : u) ev(QVScriptEvent::Char, c);
    } else if (cmd == "focus") {
      if (args != 1 || !ParseInt(w[3], 0, 1, &a)) return fail("focus needs 0 or 1");
      ev(QVScriptEvent::Focus, (int)a);
    } else if (cmd == "close") {
      if (args != 0) return fail("close takes nothing");
      ev(QVScriptEvent::Close);
    } else if (cmd == "size") {
      if (args != 2 || !ParseInt(w[3], 1, 8192, &a) || !ParseInt(w[4], 1, 8192, &b))
        return fail("size needs a width and a height");
      ev(QVScriptEvent::Size, (int)a, (int)b);
    } else {
      return fail("unknown command '" + cmd + "'");
    }
  }
  QVPlatformState& st = QVPlat();
  // Appended after what is still pending, kept in time order (stable for equal times).
  st.script.erase(st.script.begin(), st.script.begin() + (ptrdiff_t)st.scriptNext);
  // The events already played were erased above, so the index restarts at the first pending one.
  // New times are absolute: an event whose time has already passed runs at the next
  // QVHeadlessRunDueScript.
  st.scriptNext = 0;
  st.script.insert(st.script.end(), events.begin(), events.end());
  std::stable_sort(st.script.begin(), st.script.end(),
                   [](const QVScriptEvent& x, const QVScriptEvent& y) { return x.at < y.at; });
  return true;
}

bool QVHeadlessLoadScriptFile(const std::string& path, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot read the input script " + path;
    return false;
  }
  std::stringstream ss;
  // Carriage returns in the file do no harm, because the parser splits words at whitespace and
  // they count as such.
  ss << f.rdbuf();
  return QVHeadlessLoadScript(ss.str(), error);
}

// The count is of events, not of lines: a pending tap counts as two and a text as one for each
// UTF-16 unit.
size_t QVHeadlessPendingScriptLines() {
  QVPlatformState& st = QVPlat();
  return st.script.size() - st.scriptNext;
}

void QVHeadlessLoadEnvScript() {
  if (g_envScriptLoaded) return;
  // Set before the attempt, so an unreadable or faulty script is reported once and not tried again
  // until QVHeadlessReset.
  g_envScriptLoaded = true;
  std::string path = QVSettingGet("VZ_INPUT");
  if (path.empty()) return;
  std::string err;
  if (!QVHeadlessLoadScriptFile(path, &err)) std::fprintf(stderr, "vantaro-zelvo: %s\n", err.c_str());
}

// The time may already lie in the past if due events have not been run yet. Without a pending
// event *at is left alone.
bool QVHeadlessNextScriptTime(uint64_t* at) {
  QVPlatformState& st = QVPlat();
  if (st.scriptNext >= st.script.size()) return false;
  *at = st.script[st.scriptNext].at;
  return true;
}

void QVHeadlessRunDueScript() {
  QVPlatformState& st = QVPlat();
  // Read once, so if handling an event moves the clock, the events that thereby fall due wait for
  // the next call.
  uint64_t now = QVHeadlessClockNow();
  while (st.scriptNext < st.script.size() && st.script[st.scriptNext].at <= now) {
    // The event is copied and the index advanced before dispatch, because an injected call may
    // lead to code that loads another script or resets the platform, which changes the vector. The
    // loop condition checks the bounds afresh each time.
    QVScriptEvent e = st.script[st.scriptNext++];
    switch (e.kind) {
      case QVScriptEvent::Down: QVHeadlessPenDown(e.a, e.b); break;
      case QVScriptEvent::Move: QVHeadlessPenMove(e.a, e.b); break;
      case QVScriptEvent::Up: QVHeadlessPenUp(e.a, e.b); break;
      case QVScriptEvent::RightMove: QVHeadlessRightMove(e.a, e.b); break;
      case QVScriptEvent::KeyDown: QVHeadlessKeyDown((WORD)e.a); break;
      case QVScriptEvent::KeyUp: QVHeadlessKeyUp((WORD)e.a); break;
      case QVScriptEvent::Char: QVHeadlessChar((WCHAR)e.a); break;
      case QVScriptEvent::Focus: QVHeadlessFocus(e.a != 0); break;
      case QVScriptEvent::Close: QVHeadlessClose(); break;
      case QVScriptEvent::Size: QVHeadlessSetClientSize(e.a, e.b); break;
    }
  }
}

// ---- pixels, message boxes, records ----------------------------------------------------------
uint16_t* QVHeadlessFramebufferPixels(HWND hwnd, int* w, int* h) {
  // A null handle means the main window. The returned pointer leads into the window's own buffer,
  // so writes through it change the window; QVHeadlessFramebuffer makes a copy instead.
  QVWinWindow* win = QVWinFromHandle(hwnd ? hwnd : QVWinMainWindow());
  if (!win || win->fb.empty()) return nullptr;
  if (w) *w = win->w;
  if (h) *h = win->h;
  return win->fb.data();
}

bool QVHeadlessFramebuffer(std::vector<uint16_t>* pixels, int* w, int* h) {
  int fw = 0, fh = 0;
  uint16_t* px = QVHeadlessFramebufferPixels(nullptr, &fw, &fh);
  if (!px) return false;
  if (pixels) pixels->assign(px, px + (size_t)fw * (size_t)fh);
  if (w) *w = fw;
  if (h) *h = fh;
  return true;
}

bool QVHeadlessWritePNG(const std::string& path) {
  int w = 0, h = 0;
  uint16_t* px = QVHeadlessFramebufferPixels(nullptr, &w, &h);
  return px && QVPngWrite565(path, px, w, h, w);
}

void QVPlatformWriteScreenshot() {
  QVPlatformState& st = QVPlat();
  if (st.screenshotWritten) return;
  const std::string& path = st.screenshotPath;
  if (path.empty()) return;
  int w = 0, h = 0;
  uint16_t* px = QVHeadlessFramebufferPixels(nullptr, &w, &h);
  if (!px) return;
  // Set before writing, so a failed write is reported once and the call at process exit does not
  // repeat it. The returns above leave the flag clear, so a call made before there are pixels does
  // not use up the one attempt.
  st.screenshotWritten = true;
  if (!QVPngWrite565(path, px, w, h, w))
    std::fprintf(stderr, "vantaro-zelvo: cannot write the screenshot %s\n", path.c_str());
}

namespace {
// The window at process exit, when it was never destroyed. Reads only the platform state,
// which outlives every static destructor.
struct ScreenshotAtExit {
  ~ScreenshotAtExit() { QVPlatformWriteScreenshot(); }
} g_screenshotAtExit;
}  // namespace

void QVHeadlessQueueMessageBoxAnswer(int answer) { QVPlat().boxAnswers.push_back(answer); }
const std::vector<QVMessageBoxRecord>& QVHeadlessMessageBoxes() { return QVPlat().boxes; }
const std::vector<QVRecordedCall>& QVHeadlessCalls() { return QVPlat().calls; }
void QVHeadlessClearCalls() { QVPlat().calls.clear(); }

// Counts what was recorded since the last QVHeadlessClearCalls or QVHeadlessReset.
size_t QVHeadlessCallCount(const char* name) {
  size_t n = 0;
  for (auto& c : QVPlat().calls)
    if (c.name == name) ++n;
  return n;
}

void QVHeadlessFakeOrientation(int dmdo) { QVPlat().fakeOrientation = dmdo < 0 ? -1 : dmdo; }

void QVHeadlessSetIdentity(DWORD major, DWORD minor, DWORD build, const char16_t* platformType,
                           DWORD platformError, const char16_t* oem) {
  QVPlatformState& st = QVPlat();
  st.osMajor = major;
  st.osMinor = minor;
  st.osBuild = build;
  // A null platformType makes the platform-type query count as failing, with platformError stored
  // as its error. A null oem, in contrast, keeps the name already set.
  st.platformTypeFails = platformType == nullptr;
  st.platformTypeError = platformError;
  st.platformType = platformType ? platformType : u"";
  if (oem) st.oem = oem;
}
