// The headless main window shared by the graphics tests of the core and the framework.
#include "tests/support/vz_gfx_window.h"

#include "core/qv_app.h"
#include "core/qv_startup.h"
#include "platform/qv_headless.h"

namespace vztest {
namespace {
LRESULT PlainWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(hwnd, msg, wp, lp);
}
}  // namespace

HWND OpenGfxWindow(int clientW, int clientH) {
  QVCoreReset();
  QVHeadlessReset();
  QVHeadlessSetClientSize(clientW, clientH);
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainWindowProc;
  wc.lpszClassName = u"VZGfxTestWindow";
  RegisterClassW(&wc);
  HWND window = CreateWindowW(u"VZGfxTestWindow", u"Test", WS_VISIBLE, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                              nullptr, nullptr, nullptr, nullptr);
  g_instance.mainWindow = window;
  return window;
}

void CloseGfxWindow() {
  g_instance.mainWindow = nullptr;
  QVHeadlessReset();
}

}  // namespace vztest
