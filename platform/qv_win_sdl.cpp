// The sdl backend: one real, resizable desktop window per top-level window, the areas drawn
// into its framebuffer shown when the program next looks at its queue, and the desktop's mouse,
// keyboard, focus, size and close events turned into the device's messages. The desktop's Home
// and Super keys are not the device's Home button and produce nothing.
#include "platform/qv_win_sdl.h"

#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/qv_settings.h"
#include "platform/qv_win_internal.h"

namespace {

struct SdlWin {
  SDL_Window* window = nullptr;
  // The accelerated presenter only: a streaming texture of the framebuffer's size.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texW = 0, texH = 0;
  // The window surface the last present drew into; another one (a resize gives a new one)
  // holds nothing of the picture yet, so it is drawn whole.
  SDL_Surface* shown = nullptr;
  int shownW = 0, shownH = 0;
  bool failedOnce = false;
  QVSdlPresentRecord last;
};

bool g_videoUp = false;
bool g_videoFailed = false;

bool VideoUp() {
  if (g_videoUp) return true;
  if (g_videoFailed) return false;
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  // The window surface of a desktop with OpenGL may otherwise be a texture of a renderer SDL
  // makes for it, which loads the GL driver: the very cost the surface presenter avoids. (The
  // accelerated presenter never asks for the window surface.)
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "vantaro-zelvo: no display: %s\n", SDL_GetError());
    g_videoFailed = true;
    return false;
  }
  g_videoUp = true;
  return true;
}

SdlWin* Rec(QVWinWindow* win) { return win ? (SdlWin*)win->backend : nullptr; }

QVWinWindow* FromSdlId(Uint32 id) {
  for (auto& w : QVPlat().windows) {
    SdlWin* r = Rec(w.get());
    if (w->alive && r && r->window && SDL_GetWindowID(r->window) == id) return w.get();
  }
  return nullptr;
}

void SetIcon(QVWinWindow* win, SdlWin* r) {
  const QVExeIcon* ic = QVExeIconFromHandle(win->icon);
  if (!ic) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom((void*)ic->argb.data(), ic->w, ic->h, 32, ic->w * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_SetWindowIcon(r->window, s);
  SDL_FreeSurface(s);
}

// Virtual key of a desktop key; 0 for keys the device does not have.
WORD VirtualKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return (WORD)('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return (WORD)('0' + (k - SDLK_0));
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return (WORD)('1' + (k - SDLK_KP_1));
  switch (k) {
    case SDLK_KP_0: return '0';
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_F1: return VK_F1;
    case SDLK_F2: return VK_F2;
    case SDLK_F4: return VK_F4;
    case SDLK_F6: return VK_F6;
    case SDLK_F7: return VK_F7;
    default: return 0;  // Home, Super and the rest: not the device's keys
  }
}

// Keys whose character arrives as text input (layout and shift applied by the desktop).
bool TypesText(SDL_Keycode k) { return k >= SDLK_SPACE && k < 127; }

void HandleEvent(const SDL_Event& ev) {
  HWND main = QVWinMainWindow();
  switch (ev.type) {
    case SDL_QUIT:
      if (main) PostMessageW(main, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT: {
      QVWinWindow* win = FromSdlId(ev.window.windowID);
      if (!win) break;
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_CLOSE: PostMessageW(win, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: QVWinExternalResize(win, ev.window.data1, ev.window.data2); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          if (win == main) QVWinSetFocusState(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          if (win == main) QVWinSetFocusState(false);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          QVWinMarkDirty(win, nullptr);
          QVSdlPresent(win);
          break;
        default: break;
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // The buttons held after this event: SDL's state, corrected by the event itself.
      Uint32 state = SDL_GetMouseState(nullptr, nullptr);
      bool down = ev.type == SDL_MOUSEBUTTONDOWN;
      Uint32 bit = SDL_BUTTON(ev.button.button);
      state = down ? (state | bit) : (state & ~bit);
      WPARAM held =
          ((state & SDL_BUTTON_LMASK) ? MK_LBUTTON : 0) | ((state & SDL_BUTTON_RMASK) ? MK_RBUTTON : 0);
      if (ev.button.button == SDL_BUTTON_LEFT)
        QVInjectMouse(down ? WM_LBUTTONDOWN : WM_LBUTTONUP, held, ev.button.x, ev.button.y);
      else if (ev.button.button == SDL_BUTTON_RIGHT)
        QVInjectMouse(down ? WM_RBUTTONDOWN : WM_RBUTTONUP, held, ev.button.x, ev.button.y);
      break;
    }
    case SDL_MOUSEMOTION: {
      WPARAM held = ((ev.motion.state & SDL_BUTTON_LMASK) ? MK_LBUTTON : 0) |
                    ((ev.motion.state & SDL_BUTTON_RMASK) ? MK_RBUTTON : 0);
      QVInjectMouse(WM_MOUSEMOVE, held, ev.motion.x, ev.motion.y);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      WORD vk = VirtualKey(ev.key.keysym.sym);
      if (!vk) break;
      bool down = ev.type == SDL_KEYDOWN;
      WCHAR ch = (down && TypesText(ev.key.keysym.sym) && SDL_IsTextInputActive()) ? 0xFFFF : 0;
      QVInjectKey(down ? WM_KEYDOWN : WM_KEYUP, vk, ch);
      break;
    }
    case SDL_TEXTINPUT: {
      WCHAR buf[64];
      int n = MultiByteToWideChar(CP_UTF8, 0, ev.text.text, (int)SDL_strlen(ev.text.text), buf, 64);
      for (int i = 0; i < n; ++i) QVInjectChar(buf[i]);
      break;
    }
    default: break;
  }
}

}  // namespace

bool QVSdlWindowCreated(QVWinWindow* win) {
  if (QVPlatformIsHeadless()) return true;
  if (!VideoUp()) return false;
  auto* r = new SdlWin();
  std::string title = QVUtf8(win->title);
  Uint32 flags = SDL_WINDOW_RESIZABLE | (win->visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  r->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, win->w,
                               win->h, flags);
  if (!r->window) {
    std::fprintf(stderr, "vantaro-zelvo: cannot open a window: %s\n", SDL_GetError());
    delete r;
    return false;
  }
  r->last.presenter = QVSdlPresenterSetting();
  if (r->last.presenter == QVSdlPresenter::Accelerated) {
    r->renderer = SDL_CreateRenderer(r->window, -1, 0);
    if (!r->renderer) r->renderer = SDL_CreateRenderer(r->window, -1, SDL_RENDERER_SOFTWARE);
    if (!r->renderer) {
      std::fprintf(stderr, "vantaro-zelvo: cannot draw into the window: %s\n", SDL_GetError());
      SDL_DestroyWindow(r->window);
      delete r;
      return false;
    }
  }
  win->backend = r;
  SetIcon(win, r);
  return true;
}

void QVSdlWindowDestroyed(QVWinWindow* win) {
  SdlWin* r = Rec(win);
  if (!r) return;
  if (r->texture) SDL_DestroyTexture(r->texture);
  if (r->renderer) SDL_DestroyRenderer(r->renderer);
  if (r->window) SDL_DestroyWindow(r->window);
  delete r;
  win->backend = nullptr;
}

void QVSdlWindowResized(QVWinWindow* win) {
  SdlWin* r = Rec(win);
  if (!r) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(r->window, &w, &h);
  if (w != win->w || h != win->h) SDL_SetWindowSize(r->window, win->w, win->h);
}

void QVSdlWindowTitle(QVWinWindow* win) {
  SdlWin* r = Rec(win);
  if (r) SDL_SetWindowTitle(r->window, QVUtf8(win->title).c_str());
}

void QVSdlWindowShown(QVWinWindow* win, bool shown) {
  SdlWin* r = Rec(win);
  if (!r) return;
  if (shown)
    SDL_ShowWindow(r->window);
  else
    SDL_HideWindow(r->window);
}

namespace {

// RGB565 to 32-bit pixels, each channel widened by repeating its top bits (31 -> 255, so white
// stays white); the alpha byte, where the format has one, opaque.
void Widen565(const uint16_t* src, uint32_t* dst, int w, bool redLow, uint32_t alpha) {
  for (int x = 0; x < w; ++x) {
    const uint32_t p = src[x];
    const uint32_t r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
    const uint32_t r = (r5 << 3) | (r5 >> 2), g = (g6 << 2) | (g6 >> 4), b = (b5 << 3) | (b5 >> 2);
    dst[x] = alpha | (redLow ? (b << 16) | (g << 8) | r : (r << 16) | (g << 8) | b);
  }
}

// Copies one area of the framebuffer into the surface (locked when it must be), converting.
bool CopyArea(const QVWinWindow* win, SDL_Surface* surf, const RECT& a) {
  const int w = a.right - a.left, h = a.bottom - a.top;
  const uint16_t* src = win->fb.data() + (size_t)a.top * (size_t)win->w + (size_t)a.left;
  const Uint32 format = surf->format->format;
  uint8_t* dst = (uint8_t*)surf->pixels + (size_t)a.top * (size_t)surf->pitch +
                 (size_t)a.left * (size_t)surf->format->BytesPerPixel;
  const bool wide = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  const bool wideSwapped = format == SDL_PIXELFORMAT_BGR888 || format == SDL_PIXELFORMAT_ABGR8888;
  if (format != SDL_PIXELFORMAT_RGB565 && !wide && !wideSwapped)
    return SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB565, src, win->w * 2, format, dst, surf->pitch) == 0;
  for (int y = 0; y < h; ++y, src += win->w, dst += surf->pitch) {
    if (format == SDL_PIXELFORMAT_RGB565)
      std::memcpy(dst, src, (size_t)w * 2);
    else
      Widen565(src, (uint32_t*)dst, w, wideSwapped, surf->format->Amask);
  }
  return true;
}

// The window-surface presenter: the areas copied into the surface, then those areas updated.
bool PresentSurface(QVWinWindow* win, SdlWin* r, std::vector<RECT>* rects) {
  SDL_Surface* surf = SDL_GetWindowSurface(r->window);
  if (!surf) return false;
  const int cw = std::min(win->w, surf->w), ch = std::min(win->h, surf->h);
  if (surf != r->shown || surf->w != r->shownW || surf->h != r->shownH) {
    // A new surface: all of it, black where the framebuffer does not reach.
    const SDL_Rect right{cw, 0, surf->w - cw, surf->h}, below{0, ch, cw, surf->h - ch};
    if (right.w > 0) SDL_FillRect(surf, &right, 0);
    if (below.h > 0) SDL_FillRect(surf, &below, 0);
    rects->assign(1, RECT{0, 0, surf->w, surf->h});
    r->shown = surf;
    r->shownW = surf->w;
    r->shownH = surf->h;
  }
  std::vector<SDL_Rect> update;
  update.reserve(rects->size());
  if (SDL_MUSTLOCK(surf) && SDL_LockSurface(surf) != 0) return false;
  bool ok = true;
  for (const RECT& a : *rects) {
    // Updated inside the surface; copied where the framebuffer reaches too.
    const int right = std::min<int>(a.right, surf->w), bottom = std::min<int>(a.bottom, surf->h);
    if (a.left >= right || a.top >= bottom) continue;
    update.push_back(SDL_Rect{a.left, a.top, right - a.left, bottom - a.top});
    const RECT c{a.left, a.top, std::min<LONG>(a.right, cw), std::min<LONG>(a.bottom, ch)};
    if (c.left < c.right && c.top < c.bottom) ok = CopyArea(win, surf, c) && ok;
  }
  if (SDL_MUSTLOCK(surf)) SDL_UnlockSurface(surf);
  if (!ok) {
    r->shown = nullptr;  // drawn whole once a copy works again
    return false;
  }
  return update.empty() || SDL_UpdateWindowSurfaceRects(r->window, update.data(), (int)update.size()) == 0;
}

// The accelerated presenter: the areas uploaded into the texture, then the texture drawn.
bool PresentAccelerated(QVWinWindow* win, SdlWin* r, std::vector<RECT>* rects) {
  if (!r->texture || r->texW != win->w || r->texH != win->h) {
    if (r->texture) SDL_DestroyTexture(r->texture);
    r->texture =
        SDL_CreateTexture(r->renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, win->w, win->h);
    r->texW = win->w;
    r->texH = win->h;
    if (!r->texture) return false;
    rects->assign(1, RECT{0, 0, win->w, win->h});
  }
  for (const RECT& a : *rects) {
    const SDL_Rect area{a.left, a.top, a.right - a.left, a.bottom - a.top};
    const uint16_t* src = win->fb.data() + (size_t)a.top * (size_t)win->w + (size_t)a.left;
    if (SDL_UpdateTexture(r->texture, &area, src, win->w * 2) != 0) return false;
  }
  SDL_RenderClear(r->renderer);
  SDL_RenderCopy(r->renderer, r->texture, nullptr, nullptr);
  SDL_RenderPresent(r->renderer);
  return true;
}

}  // namespace

void QVSdlPresent(QVWinWindow* win) {
  SdlWin* r = Rec(win);
  if (!r) return;
  std::vector<RECT> rects;
  rects.swap(win->dirty);
  win->fbDirty = false;
  if (win->fb.empty()) return;
  if (rects.empty()) rects.push_back(RECT{0, 0, win->w, win->h});
  const bool ok = r->renderer ? PresentAccelerated(win, r, &rects) : PresentSurface(win, r, &rects);
  if (!ok) {
    if (!r->failedOnce)
      std::fprintf(stderr, "vantaro-zelvo: cannot show the window's picture: %s\n", SDL_GetError());
    r->failedOnce = true;
    return;
  }
  r->last.rects = std::move(rects);
  ++r->last.presents;
  QVReportFirstPicture();
}

// Everything drawn into windows since the last look goes to the screen at once: one upload per
// window per trip through the message loop, however many DCs the frame used.
static void PresentDirty() {
  for (auto& w : QVPlat().windows)
    if (w->alive && w->backend && w->fbDirty) QVSdlPresent(w.get());
}

void QVSdlPump(bool wait, int64_t timeoutMs) {
  if (g_videoUp) PresentDirty();
  if (QVPlatformIsHeadless() || !g_videoUp) {
    // No display: nothing can arrive; waiting only passes the time to the next timer.
    if (wait && timeoutMs > 0) SDL_Delay((Uint32)std::min<int64_t>(timeoutMs, 1000));
    if (wait && timeoutMs < 0) SDL_Delay(100);
    return;
  }
  SDL_Event ev;
  if (wait) {
    int got = timeoutMs < 0 ? SDL_WaitEvent(&ev)
                            : SDL_WaitEventTimeout(&ev, (int)std::min<int64_t>(timeoutMs, 1 << 30));
    if (got) HandleEvent(ev);
  }
  while (SDL_PollEvent(&ev)) HandleEvent(ev);
}

bool QVSdlMessageBox(LPCWSTR text, LPCWSTR caption, UINT type, int* answer) {
  if (!VideoUp()) return false;
  PresentDirty();
  std::string t = QVUtf8(text), c = QVUtf8(caption);
  SDL_MessageBoxButtonData buttons[2];
  int count = 1;
  UINT kind = type & 0xF;
  if (kind == MB_OKCANCEL || kind == MB_YESNO) {
    bool yes = kind == MB_YESNO;
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, yes ? IDYES : IDOK, yes ? "Yes" : "OK"};
    buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, yes ? IDNO : IDCANCEL, yes ? "No" : "Cancel"};
    count = 2;
  } else {
    buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK,
                  "OK"};
  }
  Uint32 icon = type & 0xF0;
  Uint32 flags = icon == MB_ICONERROR         ? SDL_MESSAGEBOX_ERROR
                 : icon == MB_ICONEXCLAMATION ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
  SdlWin* parent = Rec(QVWinFromHandle(QVWinMainWindow()));
  SDL_MessageBoxData data{flags,  parent ? parent->window : nullptr, c.c_str(), t.c_str(), count, buttons,
                          nullptr};
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
  if (pressed < 0) pressed = count == 2 ? buttons[1].buttonid : IDOK;  // closed: the escape button
  *answer = pressed;
  return true;
}

void QVSdlShutdownAll() {
  if (g_videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_videoUp = false;
}

// ---- presenter setting, first picture ---------------------------------------------------------

QVSdlPresenter QVSdlPresenterFromSetting(const std::string& value, std::string* warning) {
  if (warning) warning->clear();
  if (value == "accelerated") return QVSdlPresenter::Accelerated;
  if (!value.empty() && value != "surface" && warning)
    *warning = "vantaro-zelvo: unknown VZ_RENDERER '" + value + "', using the window surface";
  return QVSdlPresenter::Surface;
}

QVSdlPresenter QVSdlPresenterSetting() {
  static std::string warnedFor;
  const std::string value = QVSettingGet("VZ_RENDERER");
  std::string warning;
  const QVSdlPresenter p = QVSdlPresenterFromSetting(value, &warning);
  if (!warning.empty() && value != warnedFor) {
    std::fprintf(stderr, "%s\n", warning.c_str());
    warnedFor = value;
  }
  return p;
}

bool QVSdlLastPresent(HWND hwnd, QVSdlPresentRecord* out) {
  SdlWin* r = Rec(QVWinFromHandle(hwnd));
  if (!r || !out) return false;
  *out = r->last;
  return true;
}

void QVReportFirstPicture() {
  static bool reported = false;
  if (reported) return;
  reported = true;
  const std::string v = QVSettingGet("VZ_FIRST_PICTURE");
  if (v.empty() || v == "0") return;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::fprintf(stderr, "vantaro-zelvo: first picture presented at %lld us\n",
               (long long)ts.tv_sec * 1000000LL + ts.tv_nsec / 1000);
  std::fflush(stderr);
}

void QVHeadlessPresent() {
  bool shown = false;
  for (auto& w : QVPlat().windows)
    if (w->alive && w->fbDirty) {
      w->dirty.clear();
      w->fbDirty = false;
      shown = shown || !w->fb.empty();
    }
  if (shown) QVReportFirstPicture();
}
