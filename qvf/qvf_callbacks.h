// The framework's answers to the core library's application callbacks: plain functions over
// the one application object g_app, plugged into the core's replaceable callback table.
#pragma once

#include "core/qv_app.h"

class CQVFApplication;

// The application object: null before AppStart and after AppStop.
extern CQVFApplication* g_app;

// The game's two entry points: its start-up configuration (called by AppGetInfo) and the
// maker of its application object (called by AppStart). The program hands them in, so the
// framework never names the game.
using QVFFillStartupConfigFn = QVStatus (*)(QVStartupConfig* config);
using QVFCreateApplicationFn = CQVFApplication* (*)();

// The callback table built from the framework's App* functions, with the game's two entry
// points remembered for AppGetInfo and AppStart (a null one answers QVSTATUS_FAILED there).
QVAppCallbacks QVFAppCallbacks(QVFFillStartupConfigFn fillStartupConfig,
                               QVFCreateApplicationFn createApplication);
