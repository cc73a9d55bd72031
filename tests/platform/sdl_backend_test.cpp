// The sdl backend without a screen: SDL's dummy video driver gives a real SDL window that
// nothing shows, so creation, presenting, waiting for a timer and the message-box fallback run
// the same code as on a desktop. Skipped where SDL cannot start at all.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/qv_platform.h"
#include "tests/platform/win_test_support.h"

namespace {
// Both tests drive the sdl backend through the window calls an application would use, with Proc
// painting a small square and leaving the rest to the default handling. The first follows a window
// from creation through a timer to a message box; the second pushes raw SDL events and compares
// the messages that come out of the queue. The order at the start matters: reset, choose the video
// driver, select the backend, register the class, then create the window. Each test resets again
// on its way out.
LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint validates the window's update area. Without it WM_PAINT would keep coming back,
    // and the loop in Drain would not end.
    HDC dc = BeginPaint(h, &ps);
    RECT r{0, 0, 8, 8};
    FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    EndPaint(h, &ps);  // shown at the next look at the queue
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}
}  // namespace

TEST(SdlBackend, DummyDisplayRunsWindowTimerAndMessageBox) {
  QVHeadlessReset();
  // The last argument 0 keeps a driver that the environment has already chosen, so the same test
  // can run on a real display.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  QVPlatformSelectBackend("sdl");
  ASSERT_FALSE(QVPlatformIsHeadless());
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = u"VZSdlTest";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND w = CreateWindowW(u"VZSdlTest", u"Vantaro Zelvo", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  // A failed creation is taken as a missing display and skips the test. The reset comes first
  // because GTEST_SKIP returns from the function.
  if (!w) {
    QVHeadlessReset();
    GTEST_SKIP() << "SDL cannot open even a dummy window here";
  }
  RECT r;
  GetClientRect(w, &r);
  // CW_USEDEFAULT for the size gives a client area of 480 by 640.
  EXPECT_EQ(r.right, 480);
  EXPECT_EQ(r.bottom, 640);
  UpdateWindow(w);

  SetTimer(w, 1, 10, nullptr);
  MSG m{};
  int timers = 0;
  // Other messages may come before the timer's, so up to 50 are handled; the loop stops at the
  // first WM_TIMER.
  for (int i = 0; i < 50 && timers == 0; ++i) {
    // GetMessageW answers 0 for WM_QUIT and -1 for an error, and both must fail here.
    ASSERT_GT(GetMessageW(&m, nullptr, 0, 0), 0);  // blocks until the timer is due
    if (m.message == WM_TIMER) ++timers;
    DispatchMessageW(&m);
  }
  EXPECT_EQ(timers, 1);
  // No screen to ask on: the first button, recorded like a headless one. (On a real display,
  // as under xvfb, the box would wait for a person.)
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::string(driver) == "dummy") {
    EXPECT_EQ(MessageBoxW(w, u"Quit?", u"Vantaro Zelvo", MB_YESNO), IDYES);
    EXPECT_EQ(QVHeadlessMessageBoxes().size(), 1u);
  }
  EXPECT_TRUE(DestroyWindow(w));
  QVHeadlessReset();
}

// ---- desktop events become the device's messages ---------------------------------------------

namespace {

// Finds the SDL window behind an HWND by trying ids 1 to 4095 and comparing titles, so the title
// must be unique among open windows. SDL uses no window id 0, which leaves it free to mean not
// found.
Uint32 SdlIdOf(const char* title) {
  for (Uint32 id = 1; id < 4096; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id))
      if (std::string(SDL_GetWindowTitle(w)) == title) return id;
  return 0;
}

// Empties the queue without waiting and returns the messages in order. Paints are dispatched and
// left out, since they do not stem from the event under test.
std::vector<MSG> Drain() {
  std::vector<MSG> out;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_PAINT) {
      DispatchMessageW(&m);
      continue;
    }
    // The WM_CHAR made from a key press is queued and collected by a later pass, so it follows its
    // WM_KEYDOWN in the result. Nothing but paints is dispatched, which is why the WM_CLOSE of one
    // case does not destroy the window the next cases need.
    TranslateMessage(&m);
    out.push_back(m);
  }
  return out;
}

}  // namespace

TEST(SdlBackend, DesktopEventsBecomeDeviceMessages) {
  QVHeadlessReset();
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  QVPlatformSelectBackend("sdl");
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = u"VZSdlTest";
  RegisterClassW(&wc);
  HWND w = CreateWindowW(u"VZSdlTest", u"VZ events", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  if (!w) {
    QVHeadlessReset();
    GTEST_SKIP() << "SDL cannot open even a dummy window here";
  }
  Uint32 id = SdlIdOf("VZ events");
  ASSERT_NE(id, 0u);
  // Messages left from creation go first, then events still waiting inside SDL, so that the first
  // case sees just its own.
  Drain();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  struct Case {
    const char* name;
    SDL_Event ev;
    std::vector<std::pair<UINT, WPARAM>> want;
  };
  // These helpers fill in windowID because it ties an event to the window under test.
  auto key = [&](Uint32 type, SDL_Keycode k) {
    SDL_Event e{};
    e.type = type;
    e.key.windowID = id;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = k;
    return e;
  };
  auto button = [&](Uint32 type, Uint8 b, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = id;
    e.button.button = b;
    e.button.x = x;
    e.button.y = y;
    return e;
  };
  auto window = [&](Uint8 what, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id;
    e.window.event = what;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
  };
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = id;
  // The two UTF-8 bytes decode to (0x03 << 6) | 0x29 = 0xE9, the single character expected below.
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "\xC3\xA9");  // é
  // An empty list means that the event is dropped. Escape and enter bring their own WM_CHAR, but a
  // letter key gives just WM_KEYDOWN: its character arrives as SDL_TEXTINPUT, and making one from
  // the key as well would type it twice.
  const Case cases[] = {
      {"escape", key(SDL_KEYDOWN, SDLK_ESCAPE), {{WM_KEYDOWN, 27}, {WM_CHAR, 27}}},
      {"enter", key(SDL_KEYDOWN, SDLK_RETURN), {{WM_KEYDOWN, 13}, {WM_CHAR, 13}}},
      {"backspace up", key(SDL_KEYUP, SDLK_BACKSPACE), {{WM_KEYUP, 8}}},
      {"left", key(SDL_KEYDOWN, SDLK_LEFT), {{WM_KEYDOWN, 37}}},
      {"f7", key(SDL_KEYDOWN, SDLK_F7), {{WM_KEYDOWN, 118}}},
      {"home is not the device's", key(SDL_KEYDOWN, SDLK_HOME), {}},
      {"super is not the device's", key(SDL_KEYDOWN, SDLK_LGUI), {}},
      {"letter types through text input only", key(SDL_KEYDOWN, SDLK_q), {{WM_KEYDOWN, 'Q'}}},
      {"typed text", text, {{WM_CHAR, 0xE9}}},
      {"pen down", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 7), {{WM_LBUTTONDOWN, MK_LBUTTON}}},
      {"pen up", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 7), {{WM_LBUTTONUP, 0}}},
      {"close", window(SDL_WINDOWEVENT_CLOSE), {{WM_CLOSE, 0}}},
      {"focus lost", window(SDL_WINDOWEVENT_FOCUS_LOST), {{WM_ACTIVATE, WA_INACTIVE}, {WM_KILLFOCUS, 0}}},
      {"focus gained", window(SDL_WINDOWEVENT_FOCUS_GAINED), {{WM_ACTIVATE, WA_ACTIVE}, {WM_SETFOCUS, 0}}},
      {"resize", window(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 500), {{WM_SIZE, SIZE_RESTORED}}},
  };
  for (const Case& c : cases) {
    SDL_Event e = c.ev;
    // SDL_PushEvent answers 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on an error.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << c.name;
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const MSG& m : Drain()) got.push_back({m.message, m.wParam});
    EXPECT_EQ(got, c.want) << c.name;
  }
  RECT r;
  GetClientRect(w, &r);
  // The resize case ran last, and its WM_SIZE was collected but not dispatched, so the client area
  // changes when the event is translated and not in the window procedure.
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 500);
  QVHeadlessReset();
}
