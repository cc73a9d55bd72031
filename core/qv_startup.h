// The program's life cycle on the core library's side: the entry, the instance record, the
// ten start-up levels, the shut-down, the state mailbox and suspend/resume.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "core/qv_app.h"
#include "platform/qv_wintypes.h"

constexpr int QV_TITLE_UNITS = 128;
constexpr int QV_KEY_UNITS = 512;

// The library's instance record: cleared by WinMain (and by QVCoreReset) before anything runs.
struct QVInstanceData {
  HINSTANCE instance;
  HWND mainWindow;  // set when the window's create message matched the class name
  HWND menuBar;
  int32_t menuBarHeight;
  WCHAR title[QV_TITLE_UNITS];
  WCHAR className[QV_TITLE_UNITS];
  WCHAR installKey[QV_KEY_UNITS];
  WCHAR secondKey[QV_KEY_UNITS];
  uint8_t screenSuspended;
  uint8_t started;  // set at level 5 just before AppStart
  uint32_t lastFrameTick;
  uint8_t quit;                  // set by a quit request
  uint8_t stopped;               // set when the shut-down begins; it runs once and frames stop
  uint32_t restoreOrientation;   // 0 = nothing to restore
  uint32_t requiredOrientation;  // class: 1/3 portrait, 2/4 landscape, 5 any
};

extern QVInstanceData& g_instance;

// The state value that requests the end of the program; it is never stored.
constexpr uint32_t QVSTATE_QUIT = 256;
constexpr uint32_t QVSTATE_INITIAL = 512;

// Program entry after the C start-up: answers the quit message's parameter, 0 after a failed start.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
// Window creation and the start-up levels: 0, -16 (another instance runs), -1 (no window),
// or the first negative status of a level.
[[nodiscard]] QVStatus QVInitInstance(HINSTANCE instance, int showCommand);
// One start-up level, 0 to 9; any other level does nothing and answers 0.
[[nodiscard]] QVStatus QVStartApplication(int level);
// The shut-down; runs once, every step skipped when its part is absent. Answers 0.
[[nodiscard]] QVStatus QVStopApplication();
uint8_t QVIsStopped();
// 1 when another instance of the program runs (its window is brought to the front).
uint8_t QVFindPreviousInstance(const WCHAR* className, const WCHAR* title);
[[nodiscard]] QVStatus QVRegisterWindowClass(HINSTANCE instance, const WCHAR* className);

// State mailbox, kept in the unsaved core preference block.
void QVRequestState(uint32_t state);
void QVSetState(uint32_t state);
uint32_t QVGetState();
uint32_t QVTakeRequestedState();

// Suspend (0) or resume (1): the timer, the sound device and AppOnActivate; answers the
// application's answer.
[[nodiscard]] QVStatus QVActivate(uint8_t active);
void QVPowerOff();
void QVPowerOn();

// The pair {current, requested} that the mailbox is built from, as a value type.
struct QVStatePair {
  uint32_t current = 0, requested = 0;
  void init(uint32_t value) { current = requested = value; }
  void request(uint32_t value) { requested = value; }
  bool pending() const { return current != requested; }
  bool take() {
    if (current == requested) return false;
    current = requested;
    return true;
  }
  bool test(uint32_t mask) const { return (current & mask) != 0; }
};

// Frees everything the core library holds (the sound device, the song player and the samples,
// the fonts, the sprite sets, the planes and the back buffer, the preference store, the
// resource sources) in an order that leaves nothing pointing into freed memory, then puts every
// part of its state back to its start value (qv_core_context.h), so one test process can run
// many start-ups. Does not touch the platform (QVHeadlessReset does that): call it first, while
// the platform objects it frees are still there.
void QVCoreReset();
