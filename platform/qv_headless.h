// The test driver of the headless backend: resets the platform between tests, moves the virtual
// clock, injects input, reads the window's pixels and the record of stand-in calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/qv_win.h"

// Forgets all platform state: windows (destroyed without messages), classes, queue, timers,
// quit state, clock (0), tick source, listeners, recorded calls, message-box answers, faked
// orientation and identity, executable strings and icon, the instance lock; selects the
// headless backend and the default client size 240x320 (or VZ_WINDOW).
void QVHeadlessReset();

// Virtual clock in ms. Set and Advance call the clock listeners.
uint64_t QVHeadlessNow();
void QVHeadlessSetClock(uint64_t ms);
void QVHeadlessAdvance(uint64_t ms);

// Client size for windows created from now on, and the size of the main window if it exists
// (that one gets WM_SIZE, posted, and is invalidated; its framebuffer is resized).
void QVHeadlessSetClientSize(int w, int h);

// Input for the main window (the first live top-level window), posted to the queue in order.
// Pen: left-button down / move / up in client coordinates; a move carries MK_LBUTTON while the
// pen is down. Right: a move with only the right button held.
void QVHeadlessPenDown(int x, int y);
void QVHeadlessPenMove(int x, int y);
void QVHeadlessPenUp(int x, int y);
void QVHeadlessRightMove(int x, int y);
void QVHeadlessKeyDown(WORD vk);
void QVHeadlessKeyUp(WORD vk);
// Key-down then key-up.
void QVHeadlessKey(WORD vk);
void QVHeadlessChar(WCHAR ch);
// Focus gained: WM_ACTIVATE(WA_ACTIVE) then WM_SETFOCUS; lost: WM_ACTIVATE(WA_INACTIVE) then
// WM_KILLFOCUS. Does nothing when the state is already so.
void QVHeadlessFocus(bool gained);
void QVHeadlessClose();

// Input script (the VZ_INPUT format, README.md). Lines run when the virtual clock reaches their
// time; GetMessageW jumps the clock to the next line when idle. Answers false with a message
// naming the line when the text is malformed (nothing is queued then).
bool QVHeadlessLoadScript(const std::string& text, std::string* error);
bool QVHeadlessLoadScriptFile(const std::string& path, std::string* error);
// Scripted lines not yet run.
size_t QVHeadlessPendingScriptLines();

// The main window's pixels (RGB565, row by row, stride = width). False when no window.
bool QVHeadlessFramebuffer(std::vector<uint16_t>* pixels, int* w, int* h);
uint16_t* QVHeadlessFramebufferPixels(HWND hwnd, int* w, int* h);
bool QVHeadlessWritePNG(const std::string& path);

// Message boxes: answers given in turn (IDOK, IDYES, ...), then the first button.
void QVHeadlessQueueMessageBoxAnswer(int answer);
struct QVMessageBoxRecord {
  std::u16string text, caption;
  UINT type;
  int answer;
};
const std::vector<QVMessageBoxRecord>& QVHeadlessMessageBoxes();

// Recorded stand-in calls: SHFullScreen (a = flags), SHCreateMenuBar (a = resource id),
// CommandBar_Show (a = show), InitCommonControlsEx (a = dwICC), GXOpenInput, GXCloseInput,
// ChangeDisplaySettingsEx (a = flags, b = orientation asked), SetForegroundWindow of another
// instance's window, and "idle-close" / "idle-quit" when a run had nothing left to wait for.
struct QVRecordedCall {
  std::string name;
  uintptr_t a, b;
};
const std::vector<QVRecordedCall>& QVHeadlessCalls();
void QVHeadlessClearCalls();
// Number of recorded calls with this name.
size_t QVHeadlessCallCount(const char* name);

// Fakes a rotatable display at the given DMDO_ value (0, 90, 180, 270 as DMDO_*), so the
// orientation calls succeed; negative restores "no rotation" (queries fail).
void QVHeadlessFakeOrientation(int dmdo);

// Fakes the device identity answered by GetVersionExW and SystemParametersInfoW. platformType
// null: the platform-type query fails with platformError; oem null keeps "Linux".
void QVHeadlessSetIdentity(DWORD major, DWORD minor, DWORD build, const char16_t* platformType,
                           DWORD platformError, const char16_t* oem);

// ---- launcher, wall clock --------------------------------------------------------------------
// The web addresses handed to the launcher (CreateProcessW of the browser, QVLaunchAddress),
// in order; nothing is started on the headless backend.
const std::vector<std::u16string>& QVHeadlessLaunches();
// Fixes the wall clock: GetLocalTime and GetSystemTime answer this time (local and universal
// time alike), moved on by the virtual clock from now. Null returns to the host's clock.
void QVHeadlessSetWallClock(const SYSTEMTIME* time);
