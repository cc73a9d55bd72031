// The sdl backend's presentation into the window surface: only the areas drawn since the last
// present are copied and updated, the copy equals the framebuffer converted to the surface's
// format, a resize (a new surface) shows the whole picture again, and VZ_RENDERER chooses the
// accelerated renderer. Runs on SDL's dummy video driver, and under xvfb on a real X display
// (tests/platform_sdl.cmake) at 24 and 16 bits; skipped where SDL cannot open a window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/qv_headless.h"
#include "platform/qv_platform.h"
#include "platform/qv_win.h"
#include "platform/qv_win_sdl.h"

namespace {

LRESULT QuietProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_PAINT) {  // validated, nothing drawn: the test alone draws
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return 0;
  }
  if (m == WM_ERASEBKGND) return 1;
  return DefWindowProcW(h, m, w, l);
}

bool Same(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].left != b[i].left || a[i].top != b[i].top || a[i].right != b[i].right ||
        a[i].bottom != b[i].bottom)
      return false;
  return true;
}

std::string Str(const std::vector<RECT>& rs) {
  std::string s;
  for (const RECT& r : rs)
    s += "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + "} ";
  return s;
}

// A 565 pixel as the surface holds it: itself on a 565 surface, else each channel widened by
// repeating its top bits.
Uint32 Shown(SDL_Surface* s, uint16_t p) {
  if (s->format->format == SDL_PIXELFORMAT_RGB565) return p;
  const uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
  return SDL_MapRGB(s->format, Uint8((r << 3) | (r >> 2)), Uint8((g << 2) | (g >> 4)),
                    Uint8((b << 3) | (b >> 2)));
}

Uint32 SurfacePixel(SDL_Surface* s, int x, int y) {
  const uint8_t* p = (const uint8_t*)s->pixels + (size_t)y * s->pitch + (size_t)x * s->format->BytesPerPixel;
  switch (s->format->BytesPerPixel) {
    case 2: return *(const Uint16*)p;
    case 4: return *(const Uint32*)p;
    default: return 0xFFFFFFFF;
  }
}

class SdlPresent : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    unsetenv("VZ_RENDERER");
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    QVPlatformSelectBackend("sdl");
    hwnd = Open(u"VZ present");
    if (!hwnd) GTEST_SKIP() << "SDL cannot open a window here";
    sdl = SdlWindow("VZ present");
    ASSERT_NE(sdl, nullptr);
    Settle();
  }
  void TearDown() override {
    if (hwnd) DestroyWindow(hwnd);
    QVHeadlessReset();
  }

  static HWND Open(const char16_t* title) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = QuietProc;
    wc.lpszClassName = u"VZSdlPresent";
    RegisterClassW(&wc);
    return CreateWindowW(u"VZSdlPresent", title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  }
  static SDL_Window* SdlWindow(const char* title) {
    for (Uint32 id = 1; id < 4096; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id))
        if (std::string(SDL_GetWindowTitle(w)) == title) return w;
    return nullptr;
  }
  // Every queued message handled; each look at the queue presents what was drawn.
  void Settle() {
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&m);
  }
  QVSdlPresentRecord Last() {
    QVSdlPresentRecord r;
    EXPECT_TRUE(QVSdlLastPresent(hwnd, &r));
    return r;
  }
  // Every surface pixel: inside one of the areas the framebuffer's colour, elsewhere `outside`
  // (or the framebuffer's colour too when outside is negative). Answers the first mismatch.
  std::string Compare(const std::vector<RECT>& areas, int64_t outside) {
    SDL_Surface* s = SDL_GetWindowSurface(sdl);
    if (!s) return "no surface";
    int w = 0, h = 0;
    const uint16_t* fb = QVHeadlessFramebufferPixels(hwnd, &w, &h);
    if (!fb || s->w != w || s->h != h) return "surface and framebuffer sizes differ";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool in = outside < 0;
        for (const RECT& r : areas) in = in || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        const uint32_t want = in ? Shown(s, fb[(size_t)y * w + x]) : uint32_t(outside);
        const uint32_t got = SurfacePixel(s, x, y);
        if (got != want) {
          char buf[96];
          std::snprintf(buf, sizeof buf, "pixel (%d, %d): 0x%X, wanted 0x%X", x, y, got, want);
          return buf;
        }
      }
    return "";
  }
  // The surface painted a value the copy of this test's pictures never writes.
  uint32_t Sentinel() {
    SDL_Surface* s = SDL_GetWindowSurface(sdl);
    const Uint32 v = s->format->BytesPerPixel == 2 ? 0x0821 : SDL_MapRGB(s->format, 1, 1, 1);
    SDL_FillRect(s, nullptr, v);
    return v;
  }
  // Fills the framebuffer with a pattern of every 565 value and shows it whole (an expose).
  void PatternExposed() {
    int w = 0, h = 0;
    uint16_t* fb = QVHeadlessFramebufferPixels(hwnd, &w, &h);
    ASSERT_NE(fb, nullptr);
    for (size_t i = 0; i < (size_t)w * h; ++i) fb[i] = uint16_t(i * 40503u);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(sdl);
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Settle();
  }

  HWND hwnd = nullptr;
  SDL_Window* sdl = nullptr;
};

TEST_F(SdlPresent, OnlyTheDrawnAreasAreCopied) {
  EXPECT_EQ(Last().presenter, QVSdlPresenter::Surface);
  const uint32_t sentinel = Sentinel();
  const unsigned before = Last().presents;
  HDC dc = GetDC(hwnd);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), grey = CreateSolidBrush(RGB(99, 150, 201));
  const RECT a{10, 20, 50, 60}, inA{12, 22, 30, 40}, odd{100, 200, 133, 217}, edge{470, 630, 500, 700};
  FillRect(dc, &a, red);
  FillRect(dc, &inA, grey);  // inside a: adds no area
  FillRect(dc, &odd, grey);
  FillRect(dc, &edge, red);  // past the corner: clipped
  SetPixel(dc, 300, 5, RGB(0, 255, 0));
  // A copy from a picture of its own, every pixel different.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = CreateCompatibleBitmap(dc, 40, 9);
  HGDIOBJ old = SelectObject(mem, bm);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 40; ++x) SetPixel(mem, x, y, RGB(x * 6, y * 28, 255 - x * 6));
  BitBlt(dc, 200, 400, 40, 9, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  (void)GetPixel(dc, 5, 5);  // reading marks nothing
  DeleteObject(red);
  DeleteObject(grey);
  ReleaseDC(hwnd, dc);
  Settle();

  const std::vector<RECT> want = {a, odd, RECT{470, 630, 480, 640}, RECT{300, 5, 301, 6},
                                  RECT{200, 400, 240, 409}};
  QVSdlPresentRecord r = Last();
  EXPECT_EQ(r.presents, before + 1);
  EXPECT_TRUE(Same(r.rects, want)) << Str(r.rects);
  EXPECT_EQ(Compare(want, sentinel), "");

  // Nothing drawn since: nothing presented.
  Settle();
  EXPECT_EQ(Last().presents, before + 1);
}

TEST_F(SdlPresent, ManyAreasMergeIntoTheirBounds) {
  const uint32_t sentinel = Sentinel();
  HDC dc = GetDC(hwnd);
  for (int i = 0; i < 40; ++i) SetPixel(dc, 10 + i * 3, 50 + i, RGB(255, 255, 255));
  ReleaseDC(hwnd, dc);
  Settle();
  const QVSdlPresentRecord r = Last();
  ASSERT_LE(r.rects.size(), 16u);
  // Every pixel drawn lies in a presented area, and the areas reach no further than the bounds.
  const RECT bounds{10, 50, 10 + 39 * 3 + 1, 50 + 40};
  for (const RECT& a : r.rects)
    EXPECT_TRUE(a.left >= bounds.left && a.top >= bounds.top && a.right <= bounds.right &&
                a.bottom <= bounds.bottom)
        << Str(r.rects);
  for (int i = 0; i < 40; ++i) {
    bool covered = false;
    for (const RECT& a : r.rects)
      covered =
          covered || (10 + i * 3 >= a.left && 10 + i * 3 < a.right && 50 + i >= a.top && 50 + i < a.bottom);
    EXPECT_TRUE(covered) << i;
  }
  EXPECT_EQ(Compare(r.rects, sentinel), "");
}

TEST_F(SdlPresent, ExposedWindowShowsEveryPixelConverted) {
  PatternExposed();
  int w = 0, h = 0;
  QVHeadlessFramebufferPixels(hwnd, &w, &h);
  const QVSdlPresentRecord r = Last();
  EXPECT_TRUE(Same(r.rects, {RECT{0, 0, w, h}})) << Str(r.rects);
  EXPECT_EQ(Compare({}, -1), "");
}

TEST_F(SdlPresent, ResizeShowsTheWholePictureOnTheNewSurface) {
  struct Size {
    int w, h;
  };
  for (const Size sz : {Size{300, 500}, Size{640, 480}, Size{480, 640}}) {
    SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
    PatternExposed();
    SDL_SetWindowSize(sdl, sz.w, sz.h);
    RECT c{};
    for (int i = 0; i < 200; ++i) {
      Settle();
      GetClientRect(hwnd, &c);
      if (c.right == sz.w && c.bottom == sz.h) break;
      SDL_Delay(5);  // a real display answers the resize in its own time
    }
    ASSERT_EQ(c.right, sz.w);
    ASSERT_EQ(c.bottom, sz.h);
    Settle();
    // The framebuffer kept what fitted of the old picture; the new surface shows all of it.
    EXPECT_EQ(Compare({}, -1), "");
    // A later small drawing is copied alone, and the picture stays right everywhere.
    HDC dc = GetDC(hwnd);
    const RECT small{5, 5, 9, 7};
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &small, b);
    DeleteObject(b);
    ReleaseDC(hwnd, dc);
    Settle();
    EXPECT_TRUE(Same(Last().rects, {small})) << Str(Last().rects);
    EXPECT_EQ(Compare({}, -1), "");
  }
}

TEST(SdlPresenterSetting, ValuesAndWarnings) {
  struct Case {
    const char* value;
    QVSdlPresenter want;
    bool warned;
  };
  const Case cases[] = {
      {"", QVSdlPresenter::Surface, false},
      {"surface", QVSdlPresenter::Surface, false},
      {"accelerated", QVSdlPresenter::Accelerated, false},
      {"Accelerated", QVSdlPresenter::Surface, true},
      {"opengl", QVSdlPresenter::Surface, true},
      {"accelerated ", QVSdlPresenter::Surface, true},
  };
  for (const Case& c : cases) {
    std::string warning = "stale";
    EXPECT_EQ(QVSdlPresenterFromSetting(c.value, &warning), c.want) << c.value;
    EXPECT_EQ(!warning.empty(), c.warned) << c.value;
    if (c.warned) { EXPECT_NE(warning.find(std::string("'") + c.value + "'"), std::string::npos) << warning; }
  }
}

TEST(SdlPresenterSetting, AcceleratedRendererWhenAsked) {
  struct Case {
    const char* value;
    QVSdlPresenter want;
  };
  for (const Case c :
       {Case{"accelerated", QVSdlPresenter::Accelerated}, Case{"bogus", QVSdlPresenter::Surface}}) {
    QVHeadlessReset();
    setenv("VZ_RENDERER", c.value, 1);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    QVPlatformSelectBackend("sdl");
    WNDCLASSW wc{};
    wc.lpfnWndProc = QuietProc;
    wc.lpszClassName = u"VZSdlPresenter";
    RegisterClassW(&wc);
    HWND w = CreateWindowW(u"VZSdlPresenter", u"VZ presenter", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    unsetenv("VZ_RENDERER");
    if (!w) {
      QVHeadlessReset();
      GTEST_SKIP() << "SDL cannot open a window here";
    }
    HDC dc = GetDC(w);
    const RECT area{1, 2, 3, 4};
    FillRect(dc, &area, (HBRUSH)GetStockObject(WHITE_BRUSH));
    ReleaseDC(w, dc);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    QVSdlPresentRecord r;
    ASSERT_TRUE(QVSdlLastPresent(w, &r));
    EXPECT_EQ(r.presenter, c.want) << c.value;
    EXPECT_GE(r.presents, 1u) << c.value;
    DestroyWindow(w);
    QVHeadlessReset();
  }
}

}  // namespace
