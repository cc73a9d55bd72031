// Program entry of vantaro-zelvo: registers the executable's resources and the application's
// callbacks with the core library (the framework's table over the game's two entry points),
// then runs it.
#include "core/qv_app.h"
#include "core/qv_startup.h"
#include "game/app_application.h"
#include "game/app_startup_config.h"
#include "game/app_strings.h"
#include "platform/qv_win.h"
#include "qvf/qvf_callbacks.h"

int main() {
  AppRegisterExecutableResources();
  const QVAppCallbacks callbacks = QVFAppCallbacks(AppFillStartupConfig, AppCreateApplication);
  QVSetAppCallbacks(&callbacks);
  return WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
}
