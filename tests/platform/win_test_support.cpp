// The recording window of the platform tests.
#include "tests/platform/win_test_support.h"

namespace vzplat {

// Gives the platform tests a window that logs each message before anything handles it. The
// procedure, the tests and their hooks share one Recorder, which MakeRecordedWindow empties before
// it creates the window, so creation messages are kept and an earlier test's hook is gone.
Recorder& Rec() {
  static Recorder r;
  return r;
}

static LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Rec().seen.push_back(Seen{msg, wp, lp});
  if (Rec().hook) {
    LRESULT r = Rec().hook(hwnd, msg, wp, lp);
    if (r != -2) return r;
  }
  if (msg == WM_PAINT) {
    // BeginPaint validates the window; without it WM_PAINT would keep coming back.
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND MakeRecordedWindow(int w, int h) {
  QVHeadlessReset();
  Rec() = Recorder();
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = RecordingProc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = u"VZTestWindow";
  RegisterClassW(&wc);
  return CreateWindowW(u"VZTestWindow", u"Test", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, w, h, nullptr,
                       nullptr, nullptr, nullptr);
}

int Pump(int n) {
  MSG m;
  int done = 0;
  while (done < n) {
    BOOL r = GetMessageW(&m, nullptr, 0, 0);
    // 0 means WM_QUIT and -1 an error; neither counts towards done.
    if (r <= 0) break;
    TranslateMessage(&m);
    DispatchMessageW(&m);
    ++done;
  }
  return done;
}

}  // namespace vzplat
