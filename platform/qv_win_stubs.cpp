// Stand-ins for the handheld's shell, common controls, game input, display orientation and
// input method. A desktop has none of them; each answers as the program needs (full screen
// succeeds, the soft-key menu bar cannot be made, the display never rotates unless a test
// fakes it) and the calls that matter are recorded for the tests.
#include "platform/qv_win_internal.h"

BOOL SHFullScreen(HWND hwnd, DWORD flags) {
  QVPlatRecord("SHFullScreen", flags, 0);
  return QVWinFromHandle(hwnd) ? TRUE : FALSE;
}

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
  QVPlatRecord("SHCreateMenuBar", info ? info->nToolBarId : 0, info ? info->dwFlags : 0);
  if (info) info->hwndMB = nullptr;
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

BOOL SHInitDialog(LPVOID) { return TRUE; }

BOOL CommandBar_Show(HWND bar, BOOL show) {
  QVPlatRecord("CommandBar_Show", (uintptr_t)show, 0);
  return bar ? TRUE : FALSE;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  QVPlatRecord("InitCommonControlsEx", init ? init->dwICC : 0, init ? init->dwSize : 0);
  return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

void InitCommonControls() {}

int GXOpenInput() {
  QVPlatRecord("GXOpenInput");
  return 1;
}

int GXCloseInput() {
  QVPlatRecord("GXCloseInput");
  return 1;
}

int16_t GetAsyncKeyState(int) { return 0; }

LONG ChangeDisplaySettingsEx(LPCWSTR, DEVMODEW* mode, HWND, DWORD flags, LPVOID) {
  QVPlatformState& st = QVPlat();
  if (!mode) return DISP_CHANGE_BADPARAM;
  if (flags & CDS_TEST) {
    // A query: the current orientation, or the supported ones.
    if (st.fakeOrientation < 0) return DISP_CHANGE_BADMODE;
    if (mode->dmFields & DM_DISPLAYQUERYORIENTATION) {
      mode->dmDisplayQuery = DMDO_90 | DMDO_180 | DMDO_270;
      return DISP_CHANGE_SUCCESSFUL;
    }
    if (mode->dmFields & DM_DISPLAYORIENTATION) {
      mode->dmDisplayOrientation = (DWORD)st.fakeOrientation;
      return DISP_CHANGE_SUCCESSFUL;
    }
    return DISP_CHANGE_BADMODE;
  }
  QVPlatRecord("ChangeDisplaySettingsEx", flags, mode->dmDisplayOrientation);
  if (st.fakeOrientation < 0 || !(mode->dmFields & DM_DISPLAYORIENTATION)) return DISP_CHANGE_BADMODE;
  DWORD o = mode->dmDisplayOrientation;
  if (o != DMDO_0 && o != DMDO_90 && o != DMDO_180 && o != DMDO_270) return DISP_CHANGE_BADPARAM;
  bool wasLandscape = st.fakeOrientation == DMDO_90 || st.fakeOrientation == DMDO_270;
  bool landscape = o == DMDO_90 || o == DMDO_270;
  st.fakeOrientation = (int)o;
  // A turned screen swaps its width and height, and the window hears of it.
  if (wasLandscape != landscape)
    if (QVWinWindow* main = QVWinFromHandle(QVWinMainWindow())) QVWinExternalResize(main, main->h, main->w);
  return DISP_CHANGE_SUCCESSFUL;
}

HIMC ImmGetContext(HWND) { return nullptr; }
BOOL ImmReleaseContext(HWND, HIMC) { return FALSE; }
BOOL ImmSetOpenStatus(HIMC, BOOL) { return FALSE; }
LRESULT ImmEscapeW(HANDLE, HIMC, UINT, LPVOID) { return 0; }
HANDLE GetKeyboardLayout(DWORD) { return nullptr; }

HACCEL LoadAcceleratorsW(HINSTANCE, LPCWSTR) { return nullptr; }
int TranslateAcceleratorW(HWND, HACCEL, LPMSG) { return 0; }
