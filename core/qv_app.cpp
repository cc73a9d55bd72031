// The replaceable table of application callbacks and the library's calls through it: a
// missing entry answers as an application that does not handle the call.
#include "core/qv_app.h"

#include "core/qv_core_context.h"

// Carries the library's calls to the application through one replaceable table of function
// pointers. Each wrapper in qvapp looks at its entry at the moment of the call and either forwards
// the arguments and the answer unchanged or gives a fixed default. The table and the start-up
// settings both live in g_core; the references here are bound before any dynamic initialisation
// runs, so they can be used from other static initialisers.
constinit QVStartupConfig& g_startupConfig = g_core.startupConfig;

namespace {
constinit QVAppCallbacks& s_callbacks = g_core.callbacks;
}

void QVSetAppCallbacks(const QVAppCallbacks* callbacks) {
  // The table is copied, so the caller's need not outlive the call. It is replaced whole: an entry
  // missing in the new table does not keep its old callback, and null clears them all.
  s_callbacks = callbacks ? *callbacks : QVAppCallbacks{};
}

// This is the live table, not a snapshot; to restore it later, copy it before calling
// QVSetAppCallbacks.
const QVAppCallbacks& QVGetAppCallbacks() { return s_callbacks; }

namespace qvapp {
QVStatus GetInfo(QVStartupConfig* config) {
  if (s_callbacks.AppGetInfo) return s_callbacks.AppGetInfo(config);
  return QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus Start() {
  if (s_callbacks.AppStart) return s_callbacks.AppStart();
  // Start, Stop and OnFirstRun default to success, since an application without these callbacks
  // has nothing that could fail.
  return QVStatus(QVSTATUS_OK);
}
QVStatus Stop() {
  if (s_callbacks.AppStop) return s_callbacks.AppStop();
  return QVStatus(QVSTATUS_OK);
}
QVStatus OnTick() {
  if (s_callbacks.AppOnTick) return s_callbacks.AppOnTick();
  return QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus OnPenEvent(uint16_t type, int16_t x, int16_t y) {
  if (s_callbacks.AppOnPenEvent) return s_callbacks.AppOnPenEvent(type, x, y);
  return QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus OnWindowMessage(QVWindowMessage* msg) {
  if (s_callbacks.AppOnWindowMessage) return s_callbacks.AppOnWindowMessage(msg);
  return QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus OnKeyEvent(uint16_t key, uint16_t a, uint16_t b) {
  if (s_callbacks.AppOnKeyEvent) return s_callbacks.AppOnKeyEvent(key, a, b);
  return QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus OnCommand(uint16_t command) {
  if (s_callbacks.AppOnCommand) return s_callbacks.AppOnCommand(command);
  return QVStatus(0);
}
QVStatus OnActivate(uint8_t active) {
  if (s_callbacks.AppOnActivate) return s_callbacks.AppOnActivate(active);
  return QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus OnRedraw() {
  if (s_callbacks.AppOnRedraw) return s_callbacks.AppOnRedraw();
  return QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus OnScreenChanged() {
  if (s_callbacks.AppOnScreenChanged) return s_callbacks.AppOnScreenChanged();
  return QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus OnFirstRun() {
  if (s_callbacks.AppOnFirstRun) return s_callbacks.AppOnFirstRun();
  return QVStatus(QVSTATUS_OK);
}
QVStatus OnError(QVStatus status) {
  if (s_callbacks.AppOnError) return s_callbacks.AppOnError(status);
  // QVOnError relies on this default: only QVSTATUS_NOTHANDLED makes it go on to its own alert,
  // and any other answer ends the matter there.
  return QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus OnMessageDone(QVWindowMessage* msg) {
  if (s_callbacks.AppOnMessageDone) return s_callbacks.AppOnMessageDone(msg);
  return QVStatus(QVSTATUS_NOTHANDLED);
}
}  // namespace qvapp
