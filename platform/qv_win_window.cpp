// Windows of the stand-in: class registration, creation and destruction, show, size and
// position, invalidation, focus and the foreground, and the default window procedure.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/qv_settings.h"
#include "platform/qv_win_internal.h"

// Keeps windows as heap-allocated records in one process-wide state object, where a handle is
// simply the address of its record. Calls resolve a handle by searching the list, so a destroyed
// window, which stays listed with its alive flag cleared, no longer resolves. A class must be
// registered before a window of it is created; creation copies the class's procedure into the
// record and later messages go there. Size changes replace the 16-bit framebuffer and mark dirty
// areas for presenting, while a separate invalid rectangle drives WM_PAINT. Top-level windows are
// also reported to the QVSdl functions; child windows are not.
QVPlatformState& QVPlat() {
  static QVPlatformState* state = new QVPlatformState();  // lives to process exit
  return *state;
}

void QVPlatRecord(const char* name, uintptr_t a, uintptr_t b) {
  QVPlat().calls.push_back(QVRecordedCall{name, a, b});
}

std::u16string QVU16(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Joins a surrogate pair into one code point before encoding it. For example D83D DE00 gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which becomes the four bytes F0 9F 98 80.
std::string QVUtf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | (c >> 12));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    } else {
      out += (char)(0xF0 | (c >> 18));
      out += (char)(0x80 | ((c >> 12) & 0x3F));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}
std::string QVUtf8(LPCWSTR s) { return QVUtf8(QVU16(s)); }

static bool SameText(LPCWSTR a, const std::u16string& b) { return a && b == a; }

// Text argument that may be an integer id (below 0x10000) rather than a pointer.
static std::u16string NameArg(LPCWSTR s) {
  if (!s) return std::u16string();
  // An integer id becomes '#' followed by one code unit holding the id itself, not its digits: id
  // 5 gives '#' and U+0005. Registration and lookup both go through here, so the two spellings
  // match.
  if (IS_INTRESOURCE(s)) return u"#" + std::u16string(1, (char16_t)(uintptr_t)s);
  return std::u16string(s);
}

// The handle is compared with the listed addresses and not dereferenced until it is found, so a
// stale or made-up handle yields null. Destroyed windows and the placeholders for another
// instance's window also yield null.
QVWinWindow* QVWinFromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  for (auto& w : QVPlat().windows)
    if (w.get() == hwnd) return w->alive && !w->foreign ? w.get() : nullptr;
  return nullptr;
}

// The main window is the first live one without a parent, in creation order. When it is destroyed,
// the next live top-level window takes over the role.
HWND QVWinMainWindow() {
  for (auto& w : QVPlat().windows)
    if (w->alive && !w->foreign && !w->parent) return w.get();
  return nullptr;
}

void QVWinDefaultClientSize(int* w, int* h) {
  QVPlatformState& st = QVPlat();
  // A size set in the shared state wins over both the setting and the built-in defaults, but only
  // if both dimensions are positive.
  if (st.defaultW > 0 && st.defaultH > 0) {
    *w = st.defaultW;
    *h = st.defaultH;
    return;
  }
  bool headless = QVPlatformIsHeadless() != 0;
  *w = headless ? 240 : 480;
  *h = headless ? 320 : 640;
  std::string s = QVSettingGet("VZ_WINDOW");
  int sw = 0, sh = 0;
  // Both numbers must parse and lie between 1 and 8192, or the default chosen above stays whole.
  // "800x600" is taken; "800" converts one value and is ignored.
  if (!s.empty() && std::sscanf(s.c_str(), "%dx%d", &sw, &sh) == 2 && sw > 0 && sh > 0 && sw <= 8192 &&
      sh <= 8192) {
    *w = sw;
    *h = sh;
  }
}

// Keeps the top-left part that the old and new sizes share and fills the rest with zero. Going
// from 240x320 to 320x240 copies 240 pixels in each of 240 rows.
void QVWinResizeFramebuffer(QVWinWindow* win, int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  std::vector<uint16_t> fb((size_t)w * (size_t)h, 0);
  int cw = std::min(w, win->w), ch = std::min(h, win->h);
  if (!win->fb.empty())
    for (int y = 0; y < ch; ++y)
      std::memcpy(&fb[(size_t)y * w], &win->fb[(size_t)y * win->w], (size_t)cw * 2);
  win->fb.swap(fb);
  win->w = w;
  win->h = h;
  win->dirty.clear();  // areas of the old size
  QVWinMarkDirty(win, nullptr);
}

// Adds an area to be presented; null means the whole window. Right and bottom edges are exclusive,
// and an area that is empty after clipping changes nothing.
void QVWinMarkDirty(QVWinWindow* win, const RECT* area) {
  constexpr size_t kMaxAreas = 16;
  RECT r{0, 0, win->w, win->h};
  if (area) {
    // Taking the minimum and maximum of opposite edges accepts rectangles given with their corners
    // swapped, before clipping to the window.
    r.left = std::max<LONG>(std::min(area->left, area->right), 0);
    r.top = std::max<LONG>(std::min(area->top, area->bottom), 0);
    r.right = std::min<LONG>(std::max(area->left, area->right), win->w);
    r.bottom = std::min<LONG>(std::max(area->top, area->bottom), win->h);
  }
  if (r.left >= r.right || r.top >= r.bottom) return;
  win->fbDirty = true;
  auto inside = [](const RECT& a, const RECT& b) {
    return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
  };
  for (const RECT& d : win->dirty)
    if (inside(r, d)) return;
  // Areas that the new one covers are dropped, and a new one already covered was turned away
  // above, so no listed area contains another.
  std::erase_if(win->dirty, [&](const RECT& d) { return inside(d, r); });
  if (win->dirty.size() < kMaxAreas) {
    win->dirty.push_back(r);
    return;
  }
  // With 16 areas listed, the new one grows to the bounding box of them all and replaces the list.
  // This may present unchanged pixels but loses no changed ones.
  for (const RECT& d : win->dirty) {
    r.left = std::min(r.left, d.left);
    r.top = std::min(r.top, d.top);
    r.right = std::max(r.right, d.right);
    r.bottom = std::max(r.bottom, d.bottom);
  }
  win->dirty.assign(1, r);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string name = NameArg(wc->lpszClassName);
  QVPlatformState& st = QVPlat();
  for (auto& c : st.classes)
    if (c.name == name) return 0;  // already registered
  QVWinClassRec rec;
  rec.name = name;
  rec.wc = *wc;
  // The caller's string pointers are not kept, since they may not outlive this call. The class is
  // found later through the copied name.
  rec.wc.lpszClassName = nullptr;
  rec.wc.lpszMenuName = nullptr;
  st.classes.push_back(rec);
  // The atom is built from the class count after the insertion, so the first class registered gets
  // 0xC001. Zero remains the failure answer.
  return (ATOM)(0xC000 + st.classes.size());
}

// Existing windows of the class carry on, because each copied the procedure, icon and background
// when it was created.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  auto& cls = QVPlat().classes;
  std::u16string name = NameArg(className);
  for (size_t i = 0; i < cls.size(); ++i)
    if (cls[i].name == name) {
      cls.erase(cls.begin() + (ptrdiff_t)i);
      return TRUE;
    }
  return FALSE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int w, int h,
                     HWND parent, HMENU menu, HINSTANCE inst, LPVOID param) {
  QVPlatformState& st = QVPlat();
  QVNoteWindowThread();
  std::u16string name = NameArg(className);
  const QVWinClassRec* cls = nullptr;
  for (auto& c : st.classes)
    if (c.name == name) cls = &c;
  if (!cls) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // A parent handle that does not resolve is dropped, and the window is then created as a
  // top-level one.
  if (parent && !QVWinFromHandle(parent)) parent = nullptr;
  auto win = std::make_unique<QVWinWindow>();
  win->className = name;
  win->title = QVU16(title);
  win->proc = cls->wc.lpfnWndProc;
  win->style = style;
  win->exStyle = exStyle;
  win->parent = parent;
  win->inst = inst;
  win->menu = menu;
  win->icon = cls->wc.hIcon;
  win->background = cls->wc.hbrBackground;
  int dw, dh;
  QVWinDefaultClientSize(&dw, &dh);
  win->x = (x == CW_USEDEFAULT) ? 0 : x;
  // A default x makes y default as well, whatever y holds. The width does the same for the height
  // two lines below.
  win->y = (y == CW_USEDEFAULT || x == CW_USEDEFAULT) ? 0 : y;
  int cw = (w == CW_USEDEFAULT || w <= 0) ? dw : w;
  int ch = (w == CW_USEDEFAULT || h <= 0) ? dh : h;
  // The size starts at zero so that the resize finds no old pixels to keep and just allocates a
  // cleared framebuffer.
  win->w = 0;
  win->h = 0;
  QVWinResizeFramebuffer(win.get(), cw, ch);
  win->visible = (style & WS_VISIBLE) != 0;
  win->enabled = (style & WS_DISABLED) == 0;
  win->invalid = win->visible;
  win->invalidRect = RECT{0, 0, cw, ch};
  win->erase = true;
  // The record lives on the heap, so this pointer stays good when ownership moves into the list
  // and when the list later grows.
  QVWinWindow* raw = win.get();
  // Must be worked out before the window joins the list; afterwards a new top-level window would
  // find itself or another as the main window and never count as first.
  bool first = !parent && !QVWinMainWindow();
  st.windows.push_back(std::move(win));
  if (first && !st.screenshotWritten) st.screenshotPath = QVSettingGet("VZ_SCREENSHOT");

  if (!parent && !QVSdlWindowCreated(raw)) {
    // The record stays in the list, but with alive cleared its address no longer resolves as a
    // window.
    raw->alive = false;
    return nullptr;
  }
  // A visible top-level window becomes the active one without any message, as the program
  // expects none during creation.
  if (!parent && raw->visible && !st.active) { st.active = st.foreground = st.focus = raw; }
  CREATESTRUCTW cs{};
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = cw;
  cs.cy = ch;
  cs.x = raw->x;
  cs.y = raw->y;
  cs.style = (LONG)style;
  // These point at the window's own copies of the title and class name, not at the caller's
  // strings.
  cs.lpszName = raw->title.c_str();
  cs.lpszClass = raw->className.c_str();
  cs.dwExStyle = exStyle;
  // WM_CREATE goes straight to the procedure, bypassing the queue. The window is already listed,
  // so the handler can use its handle in other calls.
  LRESULT r = raw->proc(raw, WM_CREATE, 0, (LPARAM)&cs);
  // Creation fails if the handler answers -1 or has destroyed the window itself. Reading alive
  // still works in the second case because DestroyWindow leaves the record in the list.
  if (r == -1 || !raw->alive) {
    if (raw->alive) DestroyWindow(raw);
    return nullptr;
  }
  return raw;
}

HWND CreateWindowW(LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int w, int h, HWND parent,
                   HMENU menu, HINSTANCE inst, LPVOID param) {
  return CreateWindowExW(0, className, title, style, x, y, w, h, parent, menu, inst, param);
}

// Destroys the children, sends WM_DESTROY while the handle still resolves, and then clears what
// refers to the window. The record itself is not freed here.
BOOL DestroyWindow(HWND hwnd) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return FALSE;
  // A WM_DESTROY handler that calls DestroyWindow on its own window ends here, so the message is
  // not sent twice.
  if (win->destroying) return TRUE;
  win->destroying = true;
  QVPlatformState& st = QVPlat();
  // children first
  for (size_t i = 0; i < st.windows.size(); ++i) {
    QVWinWindow* c = st.windows[i].get();
    if (c->alive && c->parent == hwnd) DestroyWindow(c);
  }
  // Settled before the handler runs and before alive is cleared, as a dead window can no longer be
  // the main one. The screenshot is then written while the framebuffer still exists.
  bool isMain = (hwnd == QVWinMainWindow());
  win->proc(hwnd, WM_DESTROY, 0, 0);
  if (isMain) QVPlatformWriteScreenshot();
  win->alive = false;
  QVTimersRemoveWindow(hwnd);
  if (st.active == hwnd) st.active = nullptr;
  if (st.foreground == hwnd) st.foreground = nullptr;
  if (st.focus == hwnd) st.focus = nullptr;
  if (!win->parent) QVSdlWindowDestroyed(win);
  // Swapping with an empty vector gives the pixel memory back, where clear() would keep the
  // capacity for as long as the record stays listed.
  std::vector<uint16_t>().swap(win->fb);
  return TRUE;
}

// Sends no WM_DESTROY and runs no window procedure. Unlike DestroyWindow it frees the records, so
// pointers to them must not be used afterwards.
void QVWinDestroyAllSilently() {
  QVPlatformState& st = QVPlat();
  for (auto& w : st.windows)
    if (w->alive && !w->parent && !w->foreign) QVSdlWindowDestroyed(w.get());
  st.windows.clear();
  st.active = st.foreground = st.focus = nullptr;
}

BOOL IsWindow(HWND hwnd) { return QVWinFromHandle(hwnd) ? TRUE : FALSE; }

// Minimising is treated as hiding. The answer is the visibility before the call, not success, so
// showing a hidden window returns FALSE.
BOOL ShowWindow(HWND hwnd, int cmd) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return FALSE;
  BOOL was = win->visible ? TRUE : FALSE;
  bool show = cmd != SW_HIDE && cmd != SW_MINIMIZE;
  if (show && !win->visible) {
    win->visible = true;
    InvalidateRect(hwnd, nullptr, TRUE);
  } else if (!show) {
    win->visible = false;
  }
  QVPlatformState& st = QVPlat();
  // Showing takes over activation only when no window is active. The fields are set directly,
  // without posting activation or focus messages.
  if (show && !win->parent && !st.active && cmd != SW_SHOWNOACTIVATE)
    st.active = st.foreground = st.focus = win;
  if (!win->parent) QVSdlWindowShown(win, win->visible);
  return was;
}

BOOL IsWindowVisible(HWND hwnd) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  return win && win->visible ? TRUE : FALSE;
}

// Answers whether the window was disabled before the call. WM_ENABLE is sent only when the state
// really changes.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return FALSE;
  BOOL wasDisabled = win->enabled ? FALSE : TRUE;
  bool now = enable != 0;
  if (now != win->enabled) {
    win->enabled = now;
    SendMessageW(hwnd, WM_ENABLE, now ? 1 : 0, 0);
  }
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  return win && win->enabled ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return FALSE;
  if (win->invalid && win->visible) {
    SendMessageW(hwnd, WM_PAINT, 0, 0);
    // The paint handler may have destroyed the window, so the handle is resolved again. A survivor
    // is marked valid even if its handler did not validate it.
    if ((win = QVWinFromHandle(hwnd)) != nullptr) win->invalid = false;
  }
  return TRUE;
}

static void InvalidateOne(QVWinWindow* win, const RECT* rect, BOOL erase) {
  RECT r = rect ? *rect : RECT{0, 0, win->w, win->h};
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, win->w);
  r.bottom = std::min<LONG>(r.bottom, win->h);
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (win->invalid) {
    // An already invalid window keeps one bounding rectangle: (0,0,10,10) joined with
    // (20,20,30,30) becomes (0,0,30,30), including the gap between them.
    RECT& u = win->invalidRect;
    u.left = std::min(u.left, r.left);
    u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right);
    u.bottom = std::max(u.bottom, r.bottom);
  } else {
    win->invalid = true;
    win->invalidRect = r;
  }
  // An erase request sticks: a later call without erase does not withdraw it.
  if (erase) win->erase = true;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  // A null handle invalidates all live windows of this process in full, and the rectangle is
  // ignored.
  if (!hwnd) {
    for (auto& w : QVPlat().windows)
      if (w->alive && !w->foreign) InvalidateOne(w.get(), nullptr, erase);
    return TRUE;
  }
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return FALSE;
  InvalidateOne(win, rect, erase);
  return TRUE;
}

// The rectangle is ignored, so validating any part validates the whole window and drops a pending
// erase.
BOOL ValidateRect(HWND hwnd, const RECT*) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return FALSE;
  win->invalid = false;
  win->erase = false;
  return TRUE;
}

// A move just stores the position and sends no message. A size change counts only if the clamped
// size differs, so repeating the same size neither reallocates nor sends WM_SIZE.
static BOOL PlaceWindow(QVWinWindow* win, int x, int y, int w, int h, bool move, bool size, bool repaint) {
  HWND hwnd = win;
  if (move) {
    win->x = x;
    win->y = y;
  }
  if (size) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (w != win->w || h != win->h) {
      QVWinResizeFramebuffer(win, w, h);
      if (!win->parent) QVSdlWindowResized(win);
      if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
      // Sent after the framebuffer and stored size are updated, so the handler sees the new size.
      // The handler may destroy the window, hence nothing touches win after this.
      SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w, h));
    }
  }
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int w, int h, BOOL repaint) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return FALSE;
  return PlaceWindow(win, x, y, w, h, true, true, repaint != 0);
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return FALSE;
  PlaceWindow(win, x, y, cx, cy, !(flags & SWP_NOMOVE), !(flags & SWP_NOSIZE), !(flags & SWP_NOREDRAW));
  // A WM_SIZE handler may have destroyed the window during placement; the call still counts as
  // successful, but there is nothing left to show or hide.
  if ((win = QVWinFromHandle(hwnd)) == nullptr) return TRUE;
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

// For size changes that come from outside the program. Unlike PlaceWindow it does not call
// QVSdlWindowResized, and it queues WM_SIZE instead of sending it, so the framebuffer already has
// its new size before the handler runs.
void QVWinExternalResize(QVWinWindow* win, int w, int h) {
  if (w == win->w && h == win->h) return;
  QVWinResizeFramebuffer(win, w, h);
  InvalidateRect(win, nullptr, TRUE);
  MSG m{};
  m.hwnd = win;
  m.message = WM_SIZE;
  m.wParam = SIZE_RESTORED;
  m.lParam = MAKELPARAM(w, h);
  QVQueuePost(m);
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win || !rect) return FALSE;
  *rect = RECT{0, 0, win->w, win->h};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win || !rect) return FALSE;
  *rect = RECT{win->x, win->y, win->x + win->w, win->y + win->h};
  return TRUE;
}

// Windows have no frame here, so the client origin is the window position: at (10,20), client
// point (5,5) becomes screen point (15,25).
BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win || !pt) return FALSE;
  pt->x += win->x;
  pt->y += win->y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win || !pt) return FALSE;
  pt->x -= win->x;
  pt->y -= win->y;
  return TRUE;
}

// Looks among this process's live top-level windows first, with a null class or title matching
// anything. The search for another instance needs a class name, since the lock goes by it.
HWND FindWindowW(LPCWSTR className, LPCWSTR title) {
  QVPlatformState& st = QVPlat();
  std::u16string cls = NameArg(className);
  for (auto& w : st.windows) {
    if (!w->alive || w->foreign || w->parent) continue;
    if (className && w->className != cls) continue;
    if (title && !SameText(title, w->title)) continue;
    return w.get();
  }
  if (!className) return nullptr;
  // Not in this process: another instance holds the class's lock. A lock that cannot be had
  // at all finds no window either, but says why through the last error.
  const int lock = QVPlatformAcquireInstanceLock(className);
  if (lock < 0) SetLastError(ERROR_ACCESS_DENIED);
  // A positive answer means the lock was free and is now ours, so no other instance exists. Zero
  // means another instance holds it, and a placeholder stands for its window.
  if (lock != 0) return nullptr;
  // An earlier placeholder for the class is reused, so repeated searches return the same handle
  // and do not grow the list.
  for (auto& w : st.windows)
    if (w->foreign && w->className == cls) return w.get();
  auto f = std::make_unique<QVWinWindow>();
  f->foreign = true;
  // Not being alive keeps the placeholder out of QVWinFromHandle and thus out of ordinary window
  // calls; SetForegroundWindow recognises it through IsForeign.
  f->alive = false;
  f->className = cls;
  f->title = QVU16(title);
  HWND h = f.get();
  st.windows.push_back(std::move(f));
  return h;
}

static bool IsForeign(HWND hwnd) {
  for (auto& w : QVPlat().windows)
    if (w.get() == hwnd) return w->foreign;
  return false;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (IsForeign(hwnd)) {
    // Raising another process's desktop window is the window manager's business; the other
    // instance keeps running as it was.
    QVPlatRecord("SetForegroundWindow(other instance)");
    return TRUE;
  }
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return FALSE;
  QVPlatformState& st = QVPlat();
  st.foreground = st.active = win;
  // Focus moves only if no window holds it, so a child that has the focus keeps it when its
  // top-level window is raised.
  if (!st.focus) st.focus = win;
  return TRUE;
}

HWND GetForegroundWindow() { return QVWinFromHandle(QVPlat().foreground); }
HWND GetActiveWindow() { return QVWinFromHandle(QVPlat().active); }

// An unknown handle changes nothing, and the previously active window is returned either way.
HWND SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  if (QVWinFromHandle(hwnd)) QVPlat().active = hwnd;
  return old;
}

// Null takes the focus away and returns its old holder. An unknown handle returns null and leaves
// the focus where it was. No focus messages are sent.
HWND SetFocus(HWND hwnd) {
  QVPlatformState& st = QVPlat();
  HWND old = QVWinFromHandle(st.focus);
  if (!hwnd) {
    st.focus = nullptr;
    return old;
  }
  if (!QVWinFromHandle(hwnd)) return nullptr;
  st.focus = hwnd;
  return old;
}

HWND GetFocus() { return QVWinFromHandle(QVPlat().focus); }

HWND GetParent(HWND hwnd) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  return win ? QVWinFromHandle(win->parent) : nullptr;
}

HWND GetDesktopWindow() { return nullptr; }

BOOL EnumWindows(WNDENUMPROC fn, LPARAM param) {
  if (!fn) return FALSE;
  // The handles are gathered first because the callback may create or destroy windows. Each is
  // resolved again before its turn, so one destroyed meanwhile is skipped.
  std::vector<HWND> list;
  for (auto& w : QVPlat().windows)
    if (w->alive && !w->foreign && !w->parent) list.push_back(w.get());
  for (HWND h : list)
    if (QVWinFromHandle(h) && !fn(h, param)) break;
  return TRUE;
}

// Process and thread are both reported as 1 for a live window and 0 for any other handle.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  if (processId) *processId = QVWinFromHandle(hwnd) ? 1 : 0;
  return QVWinFromHandle(hwnd) ? 1 : 0;
}

LONG GetWindowLongW(HWND hwnd, int index) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return 0;
  switch (index) {
    case GWL_STYLE:
      return (LONG)(win->style | (win->visible ? WS_VISIBLE : 0) | (win->enabled ? 0 : WS_DISABLED));
    case GWL_EXSTYLE: return (LONG)win->exStyle;
    case GWL_USERDATA: return win->userData;
    default: return 0;
  }
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return 0;
  LONG old = GetWindowLongW(hwnd, index);
  switch (index) {
    case GWL_STYLE: win->style = (DWORD)value; break;
    case GWL_EXSTYLE: win->exStyle = (DWORD)value; break;
    case GWL_USERDATA: win->userData = value; break;
    default: return 0;
  }
  return old;
}

// Copies at most maxCount - 1 characters and always ends them with a zero once the buffer is
// usable. "Window" with maxCount 4 gives "Win" and the answer 3, which leaves out the terminator.
static int CopyOut(const std::u16string& s, LPWSTR buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  int n = std::min<int>((int)s.size(), maxCount - 1);
  std::memcpy(buffer, s.data(), (size_t)n * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int maxCount) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  return win ? CopyOut(win->className, buffer, maxCount) : 0;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return FALSE;
  win->title = QVU16(text);
  if (!win->parent) QVSdlWindowTitle(win);
  return TRUE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int maxCount) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  return win ? CopyOut(win->title, buffer, maxCount) : 0;
}

void QVWinSetFocusState(bool gained) {
  HWND main = QVWinMainWindow();
  if (!main) return;
  QVPlatformState& st = QVPlat();
  bool isActive = (st.active == main);
  // Repeated notices of the same state are dropped here, so a second gain or loss in a row queues
  // no messages.
  if (gained == isActive) return;
  MSG a{};
  a.hwnd = main;
  a.message = WM_ACTIVATE;
  MSG f = a;
  if (gained) {
    // The state changes at once, while the messages wait in the queue; a handler that asks for the
    // active window already sees the new state.
    st.active = st.foreground = st.focus = main;
    a.wParam = WA_ACTIVE;
    f.message = WM_SETFOCUS;
  } else {
    st.active = st.foreground = st.focus = nullptr;
    a.wParam = WA_INACTIVE;
    f.message = WM_KILLFOCUS;
  }
  // Activation is queued before the focus message, for a loss as well as for a gain.
  QVQueuePost(a);
  QVQueuePost(f);
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    // Validating answers a paint request that the program leaves to the default, so the window
    // does not stay invalid.
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    case WM_ERASEBKGND: return 1;
    default: return 0;
  }
}
