// The main window's procedure and what it drives: frame pacing on the 10 ms window timer,
// pen input in design units, paint and redraw, full screen, menu bar, input method and
// display orientation.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "core/qv_app.h"
#include "platform/qv_wintypes.h"

// The frame timer's window-timer id and period.
constexpr uint32_t QV_FRAME_TIMER_ID = 1;
constexpr uint32_t QV_FRAME_TIMER_MS = 10;

LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The timer message's work: AppOnTick when the frame interval has passed since the last frame.
[[nodiscard]] QVStatus QVTimerTick();
// Frame interval in ticks (1/100 s) and the window timer; <= 0 means no frames.
void QVStartTimer(int16_t interval);
void QVStopTimer();
void QVSetFrameTimingHint(uint16_t hint);
int16_t QVGetFrameInterval();
uint16_t QVGetFrameTimingHint();

[[nodiscard]] QVStatus QVRedraw();
uint8_t QVPaint(HWND window);
void QVSuspendScreen(uint8_t on);
uint8_t QVIsScreenSuspended();
void QVSendCloseMessage();
HINSTANCE QVGetInstance();
HWND QVGetMainWindow();

// Pen position: window coordinates (the low and high halves of a mouse message's long
// parameter, each read as a signed 16-bit number so a drag off the top or left stays
// negative) into design units through the presentation's origin and scale.
void QVConvertPen(LPARAM lParam, int16_t* x, int16_t* y);

// Full screen.
uint8_t QVSetFullScreen(uint8_t on);
void QVApplyFullScreen(uint8_t on);
void QVReapplyFullScreen();
void QVLeaveFullScreen();
uint8_t QVIsFullScreen();         // the requested flag
uint8_t QVIsFullScreenApplied();  // full screen is in force (the screen layout reads it)
[[nodiscard]] QVStatus QVPushPopFullScreen(HWND window, int32_t code);
[[nodiscard]] QVStatus QVGetWorkArea();

[[nodiscard]] QVStatus QVCreateMenuBar(HWND window, int16_t resourceId);
// A set of soft-key menu bars, made from the menu resources 7800, 7801, ... until one cannot be
// made (at most ten), kept in the start-up record's menu-bar windows; the first becomes the
// current menu bar and is handed to the record's menu-bar callback. 0, or -1 when no bar could
// be made (a desktop has no soft keys).
constexpr uint16_t QV_MENUBAR_SET_FIRST_ID = 7800;
constexpr uint16_t QV_MENUBAR_SET_COMMAND = 120;
[[nodiscard]] QVStatus QVCreateMenuBarSet(HWND window);
// Command 120 + n shows bar n of the set: hides the others, makes it current and gives the
// focus to the first window of the main window's thread. -1 for a command outside the set or a
// bar that was not made.
[[nodiscard]] QVStatus QVShowMenuBarOfSet(uint16_t command);

// Input method: 1 done, 2 when the platform has no such mode.
[[nodiscard]] QVStatus QVSetInputMode(uint32_t mode);
[[nodiscard]] QVStatus QVResumeInputMode();
[[nodiscard]] QVStatus QVSuspendInputMode();

// Display orientation: codes 1..4 = 0, 90, 180, 270 degrees; 0 unknown.
uint32_t QVGetOrientation();
[[nodiscard]] QVStatus QVSetOrientation(uint32_t orientation, uint8_t keep);
uint8_t QVCanRotateDisplay();
uint8_t QVCheckOrientation();
void QVRememberOrientation();
[[nodiscard]] QVStatus QVRestoreOrientation();
[[nodiscard]] QVStatus QVChooseOrientation(int32_t width, int32_t height);

void QVNotifyScreenChanged();

// Presentation state the pen conversion reads (window origin; the picture is shown at its
// negation; scale 2048 = 1.0) and the usable window area. The presentation sets them when it
// lays the screen out.
struct QVPoint16 {
  int16_t x, y;
};
extern QVPoint16& g_windowOrigin;
extern uint8_t& g_scalingOn;
extern int32_t& g_presentScale;
