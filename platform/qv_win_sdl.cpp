// The sdl backend: one real, resizable desktop window per top-level window, its framebuffer
// uploaded when the program next looks at its queue, and the desktop's mouse, keyboard, focus,
// size and close events turned into the device's messages. The desktop's Home and Super keys
// are not the device's Home button and produce nothing.
#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/qv_win_internal.h"

namespace {

struct SdlWin {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texW = 0, texH = 0;
};

bool g_videoUp = false;
bool g_videoFailed = false;

bool VideoUp() {
  if (g_videoUp) return true;
  if (g_videoFailed) return false;
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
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
          win->fbDirty = true;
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
  r->renderer = SDL_CreateRenderer(r->window, -1, 0);
  if (!r->renderer) r->renderer = SDL_CreateRenderer(r->window, -1, SDL_RENDERER_SOFTWARE);
  if (!r->renderer) {
    std::fprintf(stderr, "vantaro-zelvo: cannot draw into the window: %s\n", SDL_GetError());
    SDL_DestroyWindow(r->window);
    delete r;
    return false;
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

void QVSdlPresent(QVWinWindow* win) {
  SdlWin* r = Rec(win);
  if (!r || win->fb.empty()) return;
  if (!r->texture || r->texW != win->w || r->texH != win->h) {
    if (r->texture) SDL_DestroyTexture(r->texture);
    r->texture =
        SDL_CreateTexture(r->renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, win->w, win->h);
    r->texW = win->w;
    r->texH = win->h;
    if (!r->texture) return;
  }
  SDL_UpdateTexture(r->texture, nullptr, win->fb.data(), win->w * 2);
  SDL_RenderClear(r->renderer);
  SDL_RenderCopy(r->renderer, r->texture, nullptr, nullptr);
  SDL_RenderPresent(r->renderer);
  win->fbDirty = false;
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
