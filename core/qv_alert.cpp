// Alerts from the executable's string table, and the alert chosen for a failed start. An
// alert is a dialog of the executable when it holds one with the alert's id (this program's
// executable holds none, so its alerts are message boxes).
#include "core/qv_alert.h"

#include <algorithm>

#include "core/qv_app.h"
#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "platform/qv_win.h"

namespace {
bool equalsNoCase(const WCHAR* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    WCHAR x = *a, y = WCHAR(uint8_t(*b));
    if (x >= 'a' && x <= 'z') x = WCHAR(x - 32);
    if (y >= 'a' && y <= 'z') y = WCHAR(y - 32);
    if (x != y) return false;
  }
  return *a == 0 && *b == 0;
}
}  // namespace

int QVTrace(const char*, ...) { return 0; }

namespace {
// Runs the executable's dialog template with this id modally over the main window; -1 when
// there is no such template or the dialog could not be shown.
INT_PTR runDialog(uint16_t id) {
  HRSRC res = FindResourceW(g_instance.instance, MAKEINTRESOURCEW(id), RT_DIALOG);
  if (!res) return -1;
  HGLOBAL data = LoadResource(g_instance.instance, res);
  const void* dialogTemplate = data ? LockResource(data) : nullptr;
  if (!dialogTemplate) return -1;
  return DialogBoxIndirectParamW(g_instance.instance, dialogTemplate, g_instance.mainWindow,
                                 QVGenericDialogProc, 0);
}
}  // namespace

INT_PTR QVGenericDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND parent = GetParent(dialog);
      if (!parent) parent = g_instance.mainWindow;
      RECT client{}, box{};
      GetClientRect(parent, &client);
      GetWindowRect(dialog, &box);
      // Centred in the parent's client area; a dialog larger than it sits at the top left.
      const LONG left = std::max<LONG>(0, ((client.right - client.left) - (box.right - box.left)) / 2);
      const LONG top = std::max<LONG>(0, ((client.bottom - client.top) - (box.bottom - box.top)) / 2);
      SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      SHFullScreen(dialog, SHFS_SHOWTASKBAR);
      SHMENUBARINFO mbi{};
      mbi.cbSize = sizeof mbi;
      mbi.hwndParent = dialog;
      mbi.nToolBarId = QVALERT_DIALOG_MENUBAR;
      mbi.hInstRes = g_instance.instance;
      // A dialog without its soft keys still works through its buttons.
      (void)SHCreateMenuBar(&mbi);
      return 1;
    }
    case WM_COMMAND: {
      const WORD command = LOWORD(wParam);
      if (command != IDOK && command != IDCANCEL) return 0;
      EndDialog(dialog, command);
      return 1;
    }
    default: return 0;
  }
}

uint16_t QVShowDialog(uint16_t id) { return uint16_t(runDialog(id)); }

uint32_t QVAlert(uint16_t id) {
  const INT_PTR shown = runDialog(id);
  if (shown != -1) return uint16_t(shown);

  WCHAR text[QVALERT_TEXT_UNITS + 1] = {};
  if (LoadStringW(g_instance.instance, id, text, QVALERT_TEXT_UNITS + 1) <= 0) return QVALERT_NONE;

  // Split at the bars in place; a run of bars counts as one.
  WCHAR* fields[4] = {};
  int count = 0;
  WCHAR* p = text;
  while (*p && count < 4) {
    while (*p == '|') ++p;
    if (!*p) break;
    fields[count++] = p;
    while (*p && *p != '|') ++p;
    if (*p && count < 4) *p++ = 0;
  }
  if (count < 4) return QVALERT_NONE;

  UINT style = MB_SETFOREGROUND;
  if (equalsNoCase(fields[0], "CONFIRMATION"))
    style |= MB_ICONQUESTION;
  else if (equalsNoCase(fields[0], "WARNING"))
    style |= MB_ICONEXCLAMATION;
  else if (equalsNoCase(fields[0], "ERROR"))
    style |= MB_ICONSTOP;
  else if (equalsNoCase(fields[0], "INFORMATION"))
    style |= MB_ICONINFORMATION;
  if (equalsNoCase(fields[3], "OKCancel"))
    style |= MB_OKCANCEL;
  else if (equalsNoCase(fields[3], "YesNo"))
    style |= MB_YESNO;

  switch (MessageBoxW(g_instance.mainWindow, fields[2], fields[1], style)) {
    case IDOK:
    case IDYES: return 0;
    case IDCANCEL:
    case IDNO: return 1;
    default: return QVALERT_NONE;
  }
}

uint16_t QVShowAlert(uint16_t id) { return uint16_t(QVAlert(id)); }

QVStatus QVOnError(QVStatus status) {
  QVTrace("QVOnError %hd", status);
  if (uint16_t(qvapp::OnError(status)) != QVSTATUS_NOTHANDLED) return QVSTATUS_HANDLED;
  QVTrace("QVOnError %hd: default handler", status);
  switch (status) {
    case QVSTATUS_NOMODE: QVAlert(4010); return QVSTATUS_HANDLED;  // no such text: nothing shown
    case QVSTATUS_ALREADYRUNNING:
    case QVSTATUS_QUIT: return QVSTATUS_HANDLED;
    case QVSTATUS_NODATA: QVAlert(4008); return QVSTATUS_HANDLED;
    case QVSTATUS_NOMEMORY: QVAlert(4007); return QVSTATUS_HANDLED;
    case QVSTATUS_GRAPHICSDBFAILED: QVAlert(4009); return QVSTATUS_HANDLED;
    case QVSTATUS_NOROOM: QVAlert(4005); return QVSTATUS_HANDLED;
    default: QVAlert(4006); return QVSTATUS_NOTHANDLED;
  }
}

void QVMessageBox(const WCHAR* text) {
  MessageBoxW(g_instance.mainWindow, text ? text : u"", u"Application Message",
              MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
}

QVStatus QVCheckPocketPCVersion() {
  const uint32_t type = QVGetDeviceType();
  if ((type & 0xFF00) == 0x300 && type != 0x300) return QVSTATUS_OK;
  QVAlert(4022);
  return QVSTATUS_FAILED;
}
