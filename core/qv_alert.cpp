// Alerts from the executable's string table, and the alert chosen for a failed start. There
// are no dialog resources, so every alert is a message box.
#include "core/qv_alert.h"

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

uint32_t QVAlert(uint16_t id) {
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
