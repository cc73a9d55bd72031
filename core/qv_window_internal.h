// Seams between the life cycle and the window procedure inside the core library.
#pragma once

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

// Clears the window module's state: frame counter, full screen, device-type cache, ...
void QVResetWindowState();
// Clears the instance record, start-up record, core blocks and window state (WinMain's first step).
void QVClearLifeCycleState();
// Headless runs of the whole program: post WM_CLOSE once this many frames have run (0: never).
void QVSetFramesBeforeClose(long frames);
long QVFramesRun();
// Lays the screen out again / draws the letterbox borders, through the presentation.
void QVWindowLayoutScreen();
void QVWindowDrawBorders(HDC dc);
