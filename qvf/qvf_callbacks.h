// The framework's answers to the core library's application callbacks: plain functions over
// the one application object g_app, plugged into the core's replaceable callback table.
#pragma once

#include "core/qv_app.h"

class CQVFApplication;

// The application object: null before AppStart and after AppStop.
extern CQVFApplication* g_app;

// The game's two fixed entry points, called by AppGetInfo and AppStart.
QVStatus AppFillStartupConfig(QVStartupConfig* config);
CQVFApplication* AppCreateApplication();

// The callback table built from the framework's App* functions.
QVAppCallbacks QVFAppCallbacks();
