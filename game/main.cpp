// Program entry of vantaro-zelvo: registers the executable's resources and the application's
// callbacks with the core library, then runs it.
#include "core/qv_app.h"
#include "core/qv_startup.h"
#include "core/qv_window.h"
#include "game/app_startup_config.h"
#include "game/app_strings.h"
#include "platform/qv_win.h"

namespace {
// [framework] Until the framework's callbacks exist, the program answers AppGetInfo itself and
// starts frames at the application's initial pace; the framework's table replaces this.
QVStatus startupInfo(QVStartupConfig* config) { return AppFillStartupConfig(config); }
QVStatus start() {
  QVStartTimer(5);
  QVSetFrameTimingHint(10);
  return QVSTATUS_OK;
}
}  // namespace

int main() {
  AppRegisterExecutableResources();
  QVAppCallbacks callbacks{};
  callbacks.AppGetInfo = startupInfo;
  callbacks.AppStart = start;
  QVSetAppCallbacks(&callbacks);
  return WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
}
