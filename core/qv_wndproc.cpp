// The main window procedure: close keys, the application's first look at every message, then
// the library's own handling (frames on the 10 ms timer, pen input in design units, paint,
// focus and activation, setting changes, the power message).
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "core/qv_alert.h"
#include "core/qv_core_context.h"
#include "core/qv_prefs.h"
#include "core/qv_screen.h"
#include "core/qv_sound.h"
#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "core/qv_text.h"
#include "core/qv_window.h"
#include "core/qv_window_internal.h"
#include "platform/qv_platform.h"
#include "platform/qv_win.h"

constinit QVPoint16& g_windowOrigin = g_core.windowOrigin;
constinit uint8_t& g_scalingOn = g_core.scalingOn;
constinit int32_t& g_presentScale = g_core.presentScale;

namespace {
constinit long& s_framesBeforeClose = g_core.framesBeforeClose;
constinit long& s_framesRun = g_core.framesRun;
constinit HDC& s_paintDC = g_core.paintDC;
constinit uint32_t& s_inputMode = g_core.inputMode;
constinit uint32_t& s_powerStop = g_core.powerStop;

void debugLine(const char* format, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  WCHAR wide[256];
  QVWidenText(wide, 256, buf);
  OutputDebugStringW(wide);
}

bool isSmartphone() { return (QVGetDeviceType() >> 8) == 4; }

// The focus goes to the first window of ours that is visible, enabled and may be activated.
BOOL focusFirst(HWND w, LPARAM) {
  if (!IsWindowVisible(w) || !IsWindowEnabled(w)) return TRUE;
  if (GetWindowLongW(w, GWL_EXSTYLE) & LONG(WS_EX_NOACTIVATE)) return TRUE;
  SetFocus(w);
  return FALSE;
}

bool isCloseKey(UINT message, WPARAM wParam) {
  if (message == WM_KEYDOWN || message == WM_KEYUP)
    return wParam == VK_ESCAPE || wParam == VK_HOME || wParam == VK_LWIN;
  return message == WM_CHAR && wParam == VK_ESCAPE;
}

void penEvent(uint16_t type, LPARAM lParam) {
  int16_t x, y;
  QVConvertPen(lParam, &x, &y);
  (void)qvapp::OnPenEvent(type, x, y);  // the window procedure answers 0 whatever the game did
}
}  // namespace

void QVSetFramesBeforeClose(long frames) {
  s_framesBeforeClose = frames > 0 ? frames : 0;
  s_framesRun = 0;
}
long QVFramesRun() { return s_framesRun; }

void QVWindowLayoutScreen() { QVLayoutScreen(0); }

// The presentation fills the margins with the border colour (into the paint DC while a paint
// message is handled, which QVPaint hands it).
void QVWindowDrawBorders(HDC) { (void)QVDrawBorders(); }  // no screen yet: no margins to fill

void QVConvertPen(LPARAM lParam, int16_t* x, int16_t* y) {
  // Each half is a signed 16-bit number: a drag off the top or left edge gives negative
  // window coordinates, which must stay negative in design units.
  const int32_t wx = int16_t(LOWORD(lParam)), wy = int16_t(HIWORD(lParam));
  int32_t px = g_windowOrigin.x + wx, py = g_windowOrigin.y + wy;
  if (g_scalingOn && g_presentScale > 0) {
    px = px * 2048 / g_presentScale;
    py = py * 2048 / g_presentScale;
  }
  *x = int16_t(uint16_t(px));
  *y = int16_t(uint16_t(py));
}

// ---- frames --------------------------------------------------------------------------------

QVStatus QVTimerTick() {
  const int16_t interval = g_coreUnsavedPrefs.frameInterval;
  if (interval < 1) return QVSTATUS_OK;
  const uint32_t now = QVGetTicks();
  if (now - g_instance.lastFrameTick < uint32_t(interval)) return QVSTATUS_OK;
  QVStatus st = qvapp::OnTick();
  if (st < 0) return st;
  g_instance.lastFrameTick = now;
  ++s_framesRun;
  if (s_framesBeforeClose && s_framesRun == s_framesBeforeClose && g_instance.mainWindow) {
    // The picture of the last frame, before the shut-down draws its progress bar over it.
    QVPlatformWriteScreenshot();
    PostMessageW(g_instance.mainWindow, WM_CLOSE, 0, 0);
  }
  return QVSTATUS_OK;
}

void QVStartTimer(int16_t interval) {
  g_coreUnsavedPrefs.frameInterval = interval;
  if (g_instance.mainWindow) SetTimer(g_instance.mainWindow, QV_FRAME_TIMER_ID, QV_FRAME_TIMER_MS, nullptr);
}

void QVStopTimer() {
  g_coreUnsavedPrefs.frameInterval = -1;
  if (g_instance.mainWindow) KillTimer(g_instance.mainWindow, QV_FRAME_TIMER_ID);
}

void QVSetFrameTimingHint(uint16_t hint) { g_coreUnsavedPrefs.frameTimingHint = hint; }
int16_t QVGetFrameInterval() { return g_coreUnsavedPrefs.frameInterval; }
uint16_t QVGetFrameTimingHint() { return g_coreUnsavedPrefs.frameTimingHint; }

// ---- paint ---------------------------------------------------------------------------------

QVStatus QVRedraw() {
  if (g_instance.screenSuspended) return QVSTATUS_OK;
  QVWindowLayoutScreen();
  QVWindowDrawBorders(s_paintDC);
  return qvapp::OnRedraw();
}

uint8_t QVPaint(HWND window) {
  if (!window || window != g_instance.mainWindow) {
    if (window) ValidateRect(window, nullptr);  // nothing of ours to paint; do not ask again
    return 0;
  }
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  s_paintDC = dc;
  QVSetPaintDC(dc);
  (void)QVRedraw();  // the window is validated either way; a failed draw is the game's to report
  s_paintDC = nullptr;
  QVSetPaintDC(nullptr);
  EndPaint(window, &ps);
  return 1;
}

void QVSuspendScreen(uint8_t on) { g_instance.screenSuspended = on ? 1 : 0; }
uint8_t QVIsScreenSuspended() { return g_instance.screenSuspended; }

void QVSendCloseMessage() {
  if (g_instance.mainWindow) SendMessageW(g_instance.mainWindow, WM_CLOSE, 0, 0);
}

HINSTANCE QVGetInstance() { return g_instance.instance; }
HWND QVGetMainWindow() { return g_instance.mainWindow; }
void QVNotifyScreenChanged() { (void)qvapp::OnScreenChanged(); }  // a notification: nothing to answer

// ---- the window procedure ------------------------------------------------------------------

LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!isSmartphone() && isCloseKey(message, wParam)) {
    QVSendCloseMessage();
    return 0;
  }
  QVWindowMessage msg{window, message, uint32_t(wParam), int32_t(lParam)};
  if (uint16_t(qvapp::OnWindowMessage(&msg)) == QVSTATUS_HANDLED) return 0;

  switch (message) {
    case WM_CREATE: {
      WCHAR cls[QV_TITLE_UNITS] = {};
      GetClassNameW(window, cls, QV_TITLE_UNITS);
      std::u16string a(cls), b(g_instance.className);
      if (a == b) g_instance.mainWindow = window;
      if (g_startupConfig.menuBarId > 0 &&
          QVCreateMenuBar(window, g_startupConfig.menuBarId) == QVSTATUS_OK &&
          g_startupConfig.menuBarCallback)
        g_startupConfig.menuBarCallback(g_instance.menuBar);
      (void)QVGetWorkArea();  // without a work area the whole screen is used
      if (isSmartphone() && g_instance.menuBar) {
        for (WPARAM key : {WPARAM(VK_F1), WPARAM(VK_F2), WPARAM(VK_ESCAPE)})
          SendMessageW(g_instance.menuBar, SHCMBM_OVERRIDEKEY, key, 0x30003);
      }
      s_powerStop = 0;
      s_inputMode = 0;
      // No power notifications exist here, so no power thread is started.
      QVRememberOrientation();
      break;
    }
    case WM_DESTROY:
      s_powerStop = 1;
      if (g_instance.menuBar) {
        DestroyWindow(g_instance.menuBar);
        g_instance.menuBar = nullptr;
      }
      QVLeaveFullScreen();
      if (window == g_instance.mainWindow) g_instance.mainWindow = nullptr;
      PostQuitMessage(0);
      break;
    case WM_SIZE:
      if (GetForegroundWindow() == g_instance.mainWindow) {
        if (int16_t(LOWORD(lParam)) != g_windowSize.w || int16_t(HIWORD(lParam)) != g_windowSize.h) {
          QVLayoutScreen(0);
          (void)QVDrawBorders();  // no screen yet: no margins to fill
        }
        const uint32_t o = QVGetOrientation();
        if (o == 2 || o == 4) QVSetLandscapeOrientation(o);
      }
      break;
    case WM_ACTIVATE:
      debugLine("WndProc: WM_ACTIVATE: active=%d, hwnd=%lx, previous=%lx [qvwin=%lx]\r\n",
                int(LOWORD(wParam)), (unsigned long)(uintptr_t)window, (unsigned long)lParam,
                (unsigned long)(uintptr_t)g_instance.mainWindow);
      if (window == g_instance.mainWindow) {
        if (LOWORD(wParam) == WA_ACTIVE || LOWORD(wParam) == WA_CLICKACTIVE) {
          // The activation is a notification; the game's answer changes nothing here.
          (void)QVActivate(1);
          EnumWindows(focusFirst, 0);
          QVReapplyFullScreen();
          QVWindowLayoutScreen();
        } else {
          (void)QVActivate(0);
        }
      }
      break;
    case WM_SETFOCUS:
      QVReapplyFullScreen();
      QVWindowLayoutScreen();
      (void)QVResumeInputMode();  // 2 where the platform has no input modes: nothing to restore
      break;
    case WM_KILLFOCUS: (void)QVSuspendInputMode(); break;  // as above
    case WM_ENABLE:
      debugLine("WndProc: WM_ENABLE: enable=%d, hwnd=%p [qvwin=%p]\r\n", int(wParam), (void*)window,
                (void*)g_instance.mainWindow);
      if (wParam) {
        if (g_coreUnsavedPrefs.frameInterval >= 1 && g_instance.mainWindow)
          SetTimer(g_instance.mainWindow, QV_FRAME_TIMER_ID, QV_FRAME_TIMER_MS, nullptr);
        (void)QVActivateSound(true);
      }
      break;
    case WM_PAINT:
      g_instance.screenSuspended = 0;
      QVPaint(window);
      break;
    case WM_CLOSE:
      // Escape, the close box or the end of a headless run: the picture of the game as it was
      // left, before the shut-down draws its progress bar over it.
      QVPlatformWriteScreenshot();
      QVRequestState(QVSTATE_QUIT);
      break;
    case WM_SETTINGCHANGE:
      if (wParam == SETTINGCHANGE_RESET) {
        if (!QVCheckOrientation() && QVCanRotateDisplay())
          (void)QVSetOrientation(g_instance.requiredOrientation, 0);  // a refused turn keeps the layout
      } else if (wParam == SPI_SETSIPINFO) {
        SIPINFO si{};
        si.cbSize = 48;
        if (SHSipInfo(SPI_GETSIPINFO, 0, &si, 0)) {
          // The scaled plane is remade by the layout itself, so nothing is dropped here.
          if (si.rcVisibleDesktop.bottom != g_graphicsRect.h) {
            QVLayoutScreen(0);
            (void)QVDrawBorders();  // no screen yet: no margins to fill
          }
        }
        (void)QVRedraw();  // a failed draw is the game's to report; the message is handled
      }
      break;
    case WM_COMMAND:
      if (uint16_t(qvapp::OnCommand(LOWORD(wParam))) == 0)
        return DefWindowProcW(window, message, wParam, lParam);
      break;
    case WM_TIMER:
      if (!g_instance.screenSuspended && !g_instance.stopped) {
        QVStatus st = QVTimerTick();
        if (st < 0) return st;
      }
      break;
    case WM_CHAR:
    case WM_HOTKEY: (void)qvapp::OnKeyEvent(LOWORD(wParam), 0, 0); break;  // keys answer 0 to the queue
    case WM_INITMENUPOPUP: g_instance.screenSuspended = 1; break;
    case WM_MOUSEMOVE:
      switch (wParam & (MK_LBUTTON | MK_RBUTTON)) {
        case MK_LBUTTON:
        case MK_LBUTTON | MK_RBUTTON: penEvent(QVPEN_MOVE, lParam); break;
        case MK_RBUTTON: penEvent(QVPEN_RIGHTMOVE, lParam); break;
        default: break;
      }
      break;
    case WM_LBUTTONDOWN: penEvent(QVPEN_DOWN, lParam); break;
    case WM_LBUTTONUP: penEvent(QVPEN_UP, lParam); break;
    case WM_IME_REQUEST:
      if (isSmartphone() && (QVGetDeviceType() & 0xFF) >= 5 && wParam == 0x1000) return 1;
      break;
    case WM_QVPOWER:
      if (wParam == 0)
        QVPowerOff();
      else if (wParam == 1)
        QVPowerOn();
      break;
    default: return DefWindowProcW(window, message, wParam, lParam);
  }
  QVUpdateSound();
  (void)qvapp::OnMessageDone(&msg);  // a notification after the message: its answer is not used
  return 0;
}
