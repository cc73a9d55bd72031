// Application callbacks: each forwards to the application object, or answers as "no
// application" while there is none (before AppStart, after AppStop).
#include "qvf/qvf_callbacks.h"

#include "core/qv_window.h"
#include "qvf/qvf_application.h"

CQVFApplication* g_app = nullptr;

namespace {
// The game's entry points as the program handed them to QVFAppCallbacks.
QVFFillStartupConfigFn g_fillStartupConfig = nullptr;
QVFCreateApplicationFn g_createApplication = nullptr;
}  // namespace

QVStatus AppGetInfo(QVStartupConfig* config) {
  return g_fillStartupConfig ? g_fillStartupConfig(config) : QVStatus(QVSTATUS_FAILED);
}

QVStatus AppStart() {
  if (g_app) return QVSTATUS_OK;  // started once; a second call changes nothing
  if (!g_createApplication) return QVSTATUS_FAILED;
  g_app = g_createApplication();
  if (!g_app) return QVSTATUS_NOMEMORY;
  QVSetFullScreen(1);
  return g_app->startUp();
}

QVStatus AppStop() {
  if (!g_app) return 0;
  const QVStatus r = g_app->shutDown();
  QVSetFullScreen(0);
  CQVFApplication* app = g_app;
  g_app = nullptr;
  delete app;
  return r;
}

QVStatus AppOnWindowMessage(QVWindowMessage* msg) {
  return g_app ? g_app->handleWindowMessage(msg) : QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus AppOnMessageDone(QVWindowMessage*) { return QVSTATUS_NOTHANDLED; }

QVStatus AppOnTick() {
  if (!g_app) return QVSTATUS_HANDLED;
  const QVStatus r = g_app->runFrame();
  // The frame may have ended the application (a restart that deleted nothing, or a close
  // handled inside the frame), so the object is read again before drawing.
  if (r >= 0 && g_app) g_app->drawFrame();
  return r;
}

QVStatus AppOnPenEvent(uint16_t type, int16_t x, int16_t y) {
  return g_app ? g_app->handlePen(type, x, y) : QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus AppOnKeyEvent(uint16_t, uint16_t, uint16_t) { return QVSTATUS_NOTHANDLED; }
QVStatus AppOnCommand(uint16_t) { return QVSTATUS_NOTHANDLED; }
QVStatus AppOnActivate(uint8_t on) { return g_app ? g_app->setActive(on) : QVStatus(QVSTATUS_NOTHANDLED); }

QVStatus AppOnRedraw() {
  if (g_app) g_app->redraw();
  return QVSTATUS_HANDLED;
}

QVStatus AppOnScreenChanged() {
  if (g_app) g_app->requestRestart();
  return 0;
}

QVStatus AppOnError(QVStatus) { return QVSTATUS_NOTHANDLED; }
QVStatus AppOnFirstRun() { return QVSTATUS_NOTHANDLED; }

QVAppCallbacks QVFAppCallbacks(QVFFillStartupConfigFn fillStartupConfig,
                               QVFCreateApplicationFn createApplication) {
  g_fillStartupConfig = fillStartupConfig;
  g_createApplication = createApplication;
  QVAppCallbacks t{};
  t.AppGetInfo = AppGetInfo;
  t.AppStart = AppStart;
  t.AppStop = AppStop;
  t.AppOnTick = AppOnTick;
  t.AppOnPenEvent = AppOnPenEvent;
  t.AppOnWindowMessage = AppOnWindowMessage;
  t.AppOnKeyEvent = AppOnKeyEvent;
  t.AppOnCommand = AppOnCommand;
  t.AppOnActivate = AppOnActivate;
  t.AppOnRedraw = AppOnRedraw;
  t.AppOnScreenChanged = AppOnScreenChanged;
  t.AppOnFirstRun = AppOnFirstRun;
  t.AppOnError = AppOnError;
  t.AppOnMessageDone = AppOnMessageDone;
  return t;
}
