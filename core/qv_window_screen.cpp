// Full screen, the soft-key menu bar, the input method and the display orientation of the
// main window.
#include "core/qv_core_context.h"
#include "core/qv_prefs.h"
#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "core/qv_window.h"
#include "core/qv_window_internal.h"
#include "platform/qv_win.h"

namespace {
// Keeps the main window's place on the display: its full-screen size, menu bar, input method and
// orientation. Full-screen calls meet in QVApplyFullScreen, which moves the window, shows or hides
// the shell's bars and lays the screen out again, working from the flags and rectangles in s_fs.
// Orientation calls read the display through QVGetOrientation and leave their plans in g_instance,
// where the setting-change handler and QVRestoreOrientation find them. The window procedure has to
// store the main window before the full-screen and input-method calls can reach it.
constinit QVFullScreenState& s_fs = g_core.fullScreen;
constinit uint32_t& s_inputModeKept = g_core.inputModeKept;

// Both parts of the device type must fit: 0x405 passes, 0x404 and 0x505 do not.
bool inputMethodPlatform() {
  const uint32_t t = QVGetDeviceType();
  return (t >> 8) == 4 && (t & 0xFF) >= 5;
}

// Indexed by orientation code. Entry 0 only fills the place of the unknown code, so searches start
// at 1.
const DWORD kDmdo[5] = {0, DMDO_0, DMDO_90, DMDO_180, DMDO_270};

void applyInputMode(uint32_t mode) {
  HIMC imc = ImmGetContext(g_instance.mainWindow);
  // A window without an input context is left alone; a context that was obtained must be released
  // again.
  if (!imc) return;
  ImmSetOpenStatus(imc, TRUE);
  ImmEscapeW(GetKeyboardLayout(0), imc, 0x800, &mode);
  ImmReleaseContext(g_instance.mainWindow, imc);
}
}  // namespace

void QVResetWindowState() {
  s_fs = QVFullScreenState{};
  s_inputModeKept = 0;
  g_windowOrigin = QVPoint16{0, 0};
  g_scalingOn = 0;
  g_presentScale = 2048;
  // This also sets the count of frames run back to 0.
  QVSetFramesBeforeClose(0);
  QVResetDeviceTypeCache();
}

// ---- full screen ---------------------------------------------------------------------------

QVStatus QVGetWorkArea() {
  RECT r{};
  // On failure both rectangles keep their last values, which QVApplyFullScreen goes on using.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return QVSTATUS_FAILED;
  s_fs.workArea = r;
  s_fs.fullRect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return QVSTATUS_OK;
}

uint8_t QVSetFullScreen(uint8_t on) {
  const uint8_t previous = s_fs.requested;
  // Only the value 1 takes up management of the window. Without it QVApplyFullScreen returns at
  // once, so switching off a full screen that was never on just records the request.
  if (on == 1) s_fs.managed = 1;
  QVApplyFullScreen(on);
  s_fs.requested = on;
  return previous;
}

void QVApplyFullScreen(uint8_t on) {
  if (!s_fs.managed) return;
  HWND w = g_instance.mainWindow;
  // A reference, not a copy: the QVGetWorkArea call below may change the screen size, and the move
  // must use the new one.
  const RECT& f = s_fs.fullRect;
  if (on) {
    (void)QVGetWorkArea();  // without an answer the last work area known is used
    if (w) MoveWindow(w, f.left, f.top, f.right - f.left, f.bottom - f.top, FALSE);
    SHFullScreen(w, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
    s_fs.applied = 1;
    if (g_instance.menuBar)
      SetWindowPos(g_instance.menuBar, nullptr, -1, -1, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
  } else {
    // Once management is given up, QVReapplyFullScreen does nothing on focus or activation until
    // QVSetFullScreen(1) is called again.
    s_fs.managed = 0;
    if (w) MoveWindow(w, f.left, f.top, f.right - f.left, f.bottom - f.top, FALSE);
    SHFullScreen(w, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON);
    s_fs.applied = 0;
    if (g_instance.menuBar)
      SetWindowPos(g_instance.menuBar, nullptr, 0, f.bottom - g_instance.menuBarHeight, f.right,
                   g_instance.menuBarHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Runs last because the layout reads the applied flag, which both branches have set by now.
  QVWindowLayoutScreen();
}

void QVReapplyFullScreen() {
  if (s_fs.managed && g_instance.mainWindow && GetActiveWindow() == g_instance.mainWindow)
    QVApplyFullScreen(s_fs.requested);
}

void QVLeaveFullScreen() {
  if (s_fs.applied) QVSetFullScreen(0);
}

uint8_t QVIsFullScreen() { return s_fs.requested; }
uint8_t QVIsFullScreenApplied() { return s_fs.applied; }

QVStatus QVPushPopFullScreen(HWND, int32_t code) {
  if (code == 0) {
    // Only the outermost push saves the request and only its matching pop restores it. With full
    // screen on, codes 0, 0, 2, 2 take nesting through 1, 2, 1, 0: the first saves 1 and leaves
    // full screen, the last enters it again. A pop at nesting 0 is ignored.
    if (s_fs.nesting == 0) s_fs.nestedRequest = QVSetFullScreen(0);
    ++s_fs.nesting;
  } else if (code == 2 && s_fs.nesting > 0) {
    if (--s_fs.nesting == 0) QVSetFullScreen(s_fs.nestedRequest);
  }
  return QVSTATUS_OK;
}

QVStatus QVCreateMenuBar(HWND window, int16_t resourceId) {
  SHMENUBARINFO mbi{};
  mbi.cbSize = sizeof mbi;
  mbi.hwndParent = window;
  mbi.nToolBarId = UINT(resourceId);
  mbi.hInstRes = g_instance.instance;
  if (!SHCreateMenuBar(&mbi) || !mbi.hwndMB) return QVSTATUS_FAILED;
  g_instance.menuBar = mbi.hwndMB;
  RECT r{};
  GetWindowRect(mbi.hwndMB, &r);
  // QVApplyFullScreen puts the bar back by this height: 26 on a screen 320 high gives a top edge
  // of 294.
  g_instance.menuBarHeight = r.bottom - r.top;
  return QVSTATUS_OK;
}

// ---- input method --------------------------------------------------------------------------

QVStatus QVSetInputMode(uint32_t mode) {
  if (!inputMethodPlatform()) return QVSTATUS_NOTHANDLED;
  // Kept even if no context takes it now, so that QVResumeInputMode can apply it when the focus
  // returns.
  s_inputModeKept = mode;
  applyInputMode(mode);
  return QVSTATUS_HANDLED;
}

QVStatus QVResumeInputMode() {
  if (!inputMethodPlatform()) return QVSTATUS_NOTHANDLED;
  applyInputMode(s_inputModeKept);
  return QVSTATUS_HANDLED;
}

QVStatus QVSuspendInputMode() {
  if (!inputMethodPlatform()) return QVSTATUS_NOTHANDLED;
  HIMC imc = ImmGetContext(g_instance.mainWindow);
  if (imc) {
    ImmSetOpenStatus(imc, FALSE);
    ImmReleaseContext(g_instance.mainWindow, imc);
  }
  return QVSTATUS_HANDLED;
}

// ---- orientation ---------------------------------------------------------------------------

uint32_t QVGetOrientation() {
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_DISPLAYORIENTATION;
  // CDS_TEST changes nothing on the display; the call is made for the orientation it writes into
  // dm.
  if (ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_TEST, nullptr) != DISP_CHANGE_SUCCESSFUL) return 0;
  for (uint32_t o = 1; o <= 4; ++o)
    if (dm.dmDisplayOrientation == kDmdo[o]) return o;
  return 0;
}

uint8_t QVCanRotateDisplay() {
  const uint32_t t = QVGetDeviceType();
  if (t == 0x302 || t == 0x402) return 0;
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_DISPLAYQUERYORIENTATION;
  if (ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_TEST, nullptr) != DISP_CHANGE_SUCCESSFUL) return 0;
  return (dm.dmDisplayQuery & (DMDO_90 | DMDO_180 | DMDO_270)) != 0;
}

QVStatus QVSetOrientation(uint32_t orientation, uint8_t keep) {
  const uint32_t current = QVGetOrientation();
  // Tested before the range, so asking for the present orientation succeeds without a mode change.
  if (current == orientation) return QVSTATUS_OK;
  if (orientation < 1 || orientation > 4) return QVSTATUS_NOTHANDLED;
  if (!keep && GetActiveWindow() != g_instance.mainWindow) return QVSTATUS_FAILED;
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_DISPLAYORIENTATION;
  dm.dmDisplayOrientation = kDmdo[orientation];
  if (ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_RESET, nullptr) != DISP_CHANGE_SUCCESSFUL)
    return QVSTATUS_FAILED;
  // Stored only after a successful turn. QVRestoreOrientation passes keep as 1, which leaves this
  // value alone and also lets the turn happen while another window is active.
  if (!keep) g_instance.restoreOrientation = current;
  return QVSTATUS_OK;
}

uint8_t QVCheckOrientation() {
  const uint32_t current = QVGetOrientation(), required = g_instance.requiredOrientation;
  // Only the axis counts: a display at code 3 satisfies a required 1, and 5 accepts either axis.
  // An unknown orientation satisfies nothing.
  if (current == 1 || current == 3) return required == 1 || required == 3 || required == 5;
  if (current == 2 || current == 4) return required == 2 || required == 4 || required == 5;
  return 0;
}

void QVRememberOrientation() {
  const uint32_t current = QVGetOrientation();
  g_instance.restoreOrientation = current;
  if (current == 2 || current == 4) QVSetLandscapeOrientation(current);
}

QVStatus QVRestoreOrientation() {
  if (!g_instance.restoreOrientation) return QVSTATUS_NOTHANDLED;
  // A display that will not turn back stays as it is; the shut-down that asks goes on.
  (void)QVSetOrientation(g_instance.restoreOrientation, 1);
  return QVSTATUS_OK;
}

QVStatus QVChooseOrientation(int32_t width, int32_t height) {
  // 240 by 320 wants portrait (1), 320 by 240 the stored landscape code, and a square picture (5)
  // never turns the display.
  uint32_t wanted = width == height ? 5 : height > width ? 1 : QVGetLandscapeOrientation();
  const uint32_t current = QVGetOrientation();
  const bool portrait = current == 1 || current == 3, landscape = current == 2 || current == 4;
  if (wanted == 5 || (wanted == 1 && portrait) || (wanted != 1 && landscape)) return QVSTATUS_NOTHANDLED;
  uint32_t target = 1;
  if (portrait) {
    g_instance.restoreOrientation = current;
    g_instance.requiredOrientation = 4;
    target = QVGetLandscapeOrientation();
  } else if (landscape) {
    g_instance.restoreOrientation = current;
    g_instance.requiredOrientation = 1;
    target = 1;
  }
  // The turn also fails while another window is active. The target then stays as the requirement,
  // and a later settings reset can try it again.
  if (QVSetOrientation(target, 0) == QVSTATUS_FAILED) g_instance.requiredOrientation = target;
  return QVSTATUS_HANDLED;
}
