// A set of soft-key menu bars that an application switches between by command.
#include "core/qv_app.h"
#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "core/qv_window.h"
#include "platform/qv_win.h"

// Builds up to QV_MENUBAR_WINDOWS soft-key bars for one window and later swaps which of them is
// visible. The handles pass from creation to switching through g_startupConfig.menuBarWindows, so
// the set has to be made before QVShowMenuBarOfSet can succeed. Both functions point
// g_instance.menuBar at the bar in use, while the bar height is measured once, from the first bar.
QVStatus QVCreateMenuBarSet(HWND window) {
  // This device's shell wants its bars made with the flag 4.
  const DWORD flags = QVIsOEMDevice(u"AXIA A108", 0) ? 4 : 0;
  int made = 0;
  for (; made < QV_MENUBAR_WINDOWS; ++made) {
    SHMENUBARINFO mbi{};
    mbi.cbSize = sizeof mbi;
    mbi.hwndParent = window;
    mbi.dwFlags = flags;
    mbi.nToolBarId = UINT(QV_MENUBAR_SET_FIRST_ID + made);
    mbi.hInstRes = g_instance.instance;
    // A failed creation ends the loop but keeps the bars already made; one bar is enough for
    // success.
    if (!SHCreateMenuBar(&mbi) || !mbi.hwndMB) break;
    g_startupConfig.menuBarWindows[made] = mbi.hwndMB;
  }
  if (made == 0) return QVSTATUS_FAILED;
  HWND first = g_startupConfig.menuBarWindows[0];
  g_instance.menuBar = first;
  RECT r{};
  GetWindowRect(first, &r);
  g_instance.menuBarHeight = r.bottom - r.top;
  if (g_startupConfig.menuBarCallback)
    (void)g_startupConfig.menuBarCallback(first);  // its answer changes nothing
  return QVSTATUS_OK;
}

namespace {
struct FirstOfThread {
  DWORD thread;
  HWND found;
};
// Returning FALSE stops EnumWindows at the first match, so found holds a single window.
BOOL findFirstOfThread(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<FirstOfThread*>(param);
  if (GetWindowThreadProcessId(window, nullptr) != search->thread) return TRUE;
  search->found = window;
  return FALSE;
}
}  // namespace

QVStatus QVShowMenuBarOfSet(uint16_t command) {
  // This range check keeps the array index below in bounds: QV_MENUBAR_SET_COMMAND + 2 selects
  // slot 2.
  if (command < QV_MENUBAR_SET_COMMAND || command >= QV_MENUBAR_SET_COMMAND + QV_MENUBAR_WINDOWS)
    return QVSTATUS_FAILED;
  HWND bar = g_startupConfig.menuBarWindows[command - QV_MENUBAR_SET_COMMAND];
  if (!bar) return QVSTATUS_FAILED;
  for (HWND other : g_startupConfig.menuBarWindows)
    if (other) ShowWindow(other, SW_HIDE);
  ShowWindow(bar, SW_SHOW);
  g_instance.menuBar = bar;
  FirstOfThread search{GetWindowThreadProcessId(g_instance.mainWindow, nullptr), nullptr};
  if (search.thread) EnumWindows(findFirstOfThread, reinterpret_cast<LPARAM>(&search));
  if (search.found) SetFocus(search.found);
  return QVSTATUS_OK;
}
