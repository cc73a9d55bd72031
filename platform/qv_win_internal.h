// Shared state of the window, queue and GDI stand-ins, and the seams between them and the two
// backends. Only platform/*.cpp include this (the font code adds itself through the GDI
// object's extension fields).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/qv_headless.h"
#include "platform/qv_platform.h"
#include "platform/qv_win.h"

// One window. Handles stay valid (and answer "not a window") after destruction until the next
// platform reset, so a stale handle never reaches freed memory.
struct QVWinWindow {
  bool alive = true;
  bool destroying = false;  // inside DestroyWindow: a nested call does nothing
  bool foreign = false;     // stands for another instance's window (FindWindowW)
  std::u16string className, title;
  WNDPROC proc = nullptr;
  DWORD style = 0, exStyle = 0;
  HWND parent = nullptr;
  HINSTANCE inst = nullptr;
  HMENU menu = nullptr;
  HICON icon = nullptr;
  HBRUSH background = nullptr;
  int x = 0, y = 0, w = 0, h = 0;  // window = client area (no frame)
  bool visible = false, enabled = true;
  bool invalid = false, erase = false;
  RECT invalidRect{};
  LONG userData = 0;
  std::vector<uint16_t> fb;  // RGB565 client pixels, w x h, stride w
  bool fbDirty = false;      // drawn into since the sdl backend last showed it
  std::vector<RECT> dirty;   // the areas drawn since then (client coordinates, clipped, not empty)
  unsigned beginPaints = 0;  // BeginPaint calls, to see whether a WM_PAINT handler painted
  void* backend = nullptr;   // the sdl backend's window record
};

struct QVWinClassRec {
  std::u16string name;
  WNDCLASSW wc;
};

struct QVWinTimer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  uint64_t due;
  TIMERPROC proc;
};

struct QVScriptEvent {
  uint64_t at;
  int line;
  enum Kind { Down, Move, Up, RightMove, KeyDown, KeyUp, Char, Focus, Close, Size } kind;
  int a, b;
};

struct QVPlatformState {
  // windows and classes (window thread only)
  std::vector<std::unique_ptr<QVWinWindow>> windows;
  std::vector<QVWinClassRec> classes;
  HWND foreground = nullptr, active = nullptr, focus = nullptr;
  int defaultW = 0, defaultH = 0;  // 0: from VZ_WINDOW / the backend
  // queue: posted messages and input in one FIFO; may be posted to from other threads
  std::mutex postMutex;
  std::deque<MSG> posted;
  bool quitPosted = false;
  int quitCode = 0;
  int idleDeadEnds = 0;
  // timers
  std::vector<QVWinTimer> timers;
  // pen state of injected input
  bool penDown = false;
  // headless script
  std::vector<QVScriptEvent> script;  // sorted by time, run from the front
  size_t scriptNext = 0;
  // recorded stand-in calls and message boxes
  std::vector<QVRecordedCall> calls;
  std::vector<QVMessageBoxRecord> boxes;
  std::deque<int> boxAnswers;
  // faked display orientation (-1: none)
  int fakeOrientation = -1;
  // identity
  DWORD osMajor = 5, osMinor = 1, osBuild = 14847;
  std::u16string platformType = u"PocketPC";
  bool platformTypeFails = false;
  DWORD platformTypeError = 0;
  std::u16string oem = u"Linux";
  bool screenshotWritten = false;
  std::string screenshotPath;  // VZ_SCREENSHOT, read when the main window is made
};

QVPlatformState& QVPlat();
void QVPlatRecord(const char* name, uintptr_t a = 0, uintptr_t b = 0);

// Window helpers.
QVWinWindow* QVWinFromHandle(HWND hwnd);  // live windows only
HWND QVWinMainWindow();                   // first live top-level window, or null
void QVWinDefaultClientSize(int* w, int* h);
void QVWinResizeFramebuffer(QVWinWindow* win, int w, int h);
// Applies a size change from outside the program (the user resized the desktop window or a
// test did): framebuffer, WM_SIZE posted, whole window invalid.
void QVWinExternalResize(QVWinWindow* win, int w, int h);
void QVWinSetFocusState(bool gained);
void QVWinDestroyAllSilently();

// Queue helpers.
void QVNoteWindowThread();  // the thread that creates windows owns the queue
bool QVOnWindowThread();
void QVQueuePost(const MSG& msg);
void QVQueueClear();
bool QVTimersNextDue(uint64_t* due);
void QVTimersClear();
void QVTimersRemoveWindow(HWND hwnd);
void QVTickSourceReset();

// Headless clock and script.
void QVHeadlessClockSet(uint64_t ms);  // moves the clock (never back) and calls listeners
uint64_t QVHeadlessClockNow();
void QVHeadlessRunDueScript();  // queues script lines whose time has come
bool QVHeadlessNextScriptTime(uint64_t* at);
void QVHeadlessLoadEnvScript();  // VZ_INPUT, once per process
void QVClockListenersClear();

// Injection shared by the script, the test driver and the sdl backend.
void QVInjectMouse(UINT message, WPARAM buttons, int x, int y);
void QVInjectKey(UINT message, WORD vk, WCHAR ch);
void QVInjectChar(WCHAR ch);

// Backend seams (qv_win_sdl.cpp); each does nothing on the headless backend.
bool QVSdlWindowCreated(QVWinWindow* win);
void QVSdlWindowDestroyed(QVWinWindow* win);
void QVSdlWindowResized(QVWinWindow* win);
void QVSdlWindowTitle(QVWinWindow* win);
void QVSdlWindowShown(QVWinWindow* win, bool shown);
void QVSdlPresent(QVWinWindow* win);
// Marks an area of a window as drawn (null: all of it), for the next present. The list stays
// short: an area inside one already listed adds nothing, and past a few areas they merge into
// their bounding box.
void QVWinMarkDirty(QVWinWindow* win, const RECT* area);
// Headless: what was drawn counts as shown (the first picture is reported as on a desktop).
void QVHeadlessPresent();
// Moves pending SDL events into the queue; waits up to timeoutMs (-1: no limit) for one first
// when wait is set.
void QVSdlPump(bool wait, int64_t timeoutMs);
bool QVSdlMessageBox(LPCWSTR text, LPCWSTR caption, UINT type, int* answer);
void QVSdlShutdownAll();

// Executable resources.
void QVExeResourcesClear();
struct QVExeIcon {
  uint16_t id;
  int w, h;
  std::vector<uint32_t> argb;
};
const QVExeIcon* QVExeIconFromHandle(HICON icon);

// GDI internals.
enum class QVGdiKind { Bitmap, Brush, Pen, Font };
struct QVWinGdiObject {
  QVGdiKind kind = QVGdiKind::Brush;
  bool stock = false;
  bool deletePending = false;
  int selectCount = 0;
  // bitmap
  int w = 0, h = 0, stride = 0;  // stride in pixels
  bool bottomUp = false;
  bool dib = false;
  uint16_t* px = nullptr;
  std::vector<uint16_t> storage;
  DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
  // brush and pen
  COLORREF colour = 0;
  bool isNull = false;
  int penStyle = PS_SOLID, penWidth = 1;
  // fonts (qv_win_font.cpp) keep their own data here
  void* ext = nullptr;
  void (*extFree)(void*) = nullptr;
};
struct QVWinDC {
  enum Kind { Window, Memory, Display } kind = Display;
  HWND hwnd = nullptr;
  HBITMAP bitmap = nullptr;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  HFONT font = nullptr;
  COLORREF textColour = 0, bkColour = 0xFFFFFF;
  int bkMode = OPAQUE;
  POINT pos{0, 0};
};
// A drawable view of a DC's pixels.
struct QVSurface {
  uint16_t* px = nullptr;
  int w = 0, h = 0, stride = 0;
  bool bottomUp = false;
  uint16_t* row(int y) const { return px + (size_t)(bottomUp ? (h - 1 - y) : y) * (size_t)stride; }
};
// A window DC's surface marks the area about to be drawn as dirty: `area` (surface
// coordinates), or the whole window when null.
bool QVDCSurface(HDC hdc, QVSurface* s, const RECT* area = nullptr);
// The same view for reading only: marks nothing.
bool QVDCSurfaceToRead(HDC hdc, QVSurface* s);
QVWinDC* QVDCFromHandle(HDC hdc);
QVWinGdiObject* QVGdiFromHandle(HGDIOBJ obj);
inline uint16_t QVColourTo565(COLORREF c) {
  return (uint16_t)(((GetRValue(c) >> 3) << 11) | ((GetGValue(c) >> 2) << 5) | (GetBValue(c) >> 3));
}
void QVGdiResetAll();
// A new, registered GDI object of a kind (fonts are made this way by qv_win_font.cpp).
QVWinGdiObject* QVGdiNewObject(QVGdiKind kind);

// UTF-16 helpers.
std::u16string QVU16(LPCWSTR s);
std::string QVUtf8(LPCWSTR s);
std::string QVUtf8(const std::u16string& s);
