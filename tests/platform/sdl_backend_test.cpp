// The sdl backend without a screen: SDL's dummy video driver gives a real SDL window that
// nothing shows, so creation, presenting, waiting for a timer and the message-box fallback run
// the same code as on a desktop. Skipped where SDL cannot start at all.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/qv_platform.h"
#include "tests/platform/win_test_support.h"

namespace {
LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r{0, 0, 8, 8};
    FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EndPaint(h, &ps);  // presents
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}
}  // namespace

TEST(SdlBackend, DummyDisplayRunsWindowTimerAndMessageBox) {
  QVHeadlessReset();
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  QVPlatformSelectBackend("sdl");
  ASSERT_FALSE(QVPlatformIsHeadless());
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = u"VZSdlTest";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND w = CreateWindowW(u"VZSdlTest", u"Vantaro Zelvo", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  if (!w) {
    QVHeadlessReset();
    GTEST_SKIP() << "SDL cannot open even a dummy window here";
  }
  RECT r;
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 480);
  EXPECT_EQ(r.bottom, 640);
  UpdateWindow(w);

  SetTimer(w, 1, 10, nullptr);
  MSG m{};
  int timers = 0;
  for (int i = 0; i < 50 && timers == 0; ++i) {
    ASSERT_GT(GetMessageW(&m, nullptr, 0, 0), 0);  // blocks until the timer is due
    if (m.message == WM_TIMER) ++timers;
    DispatchMessageW(&m);
  }
  EXPECT_EQ(timers, 1);
  // No screen to ask on: the first button, recorded like a headless one.
  EXPECT_EQ(MessageBoxW(w, u"Quit?", u"Vantaro Zelvo", MB_YESNO), IDYES);
  EXPECT_EQ(QVHeadlessMessageBoxes().size(), 1u);
  EXPECT_TRUE(DestroyWindow(w));
  QVHeadlessReset();
}
