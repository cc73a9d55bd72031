// The headless main window that graphics tests draw into: a fresh core and headless
// display, one visible window of the client size, set as the instance's main window.
#pragma once

#include "platform/qv_win.h"

namespace vztest {

// Resets the core and the headless display, sets the client size and opens a plain
// window as the main window. Answers the window, or null when it could not be made.
HWND OpenGfxWindow(int clientW, int clientH);
// Forgets the main window and resets the headless display (after the test has stopped
// the graphics it started).
void CloseGfxWindow();

}  // namespace vztest
