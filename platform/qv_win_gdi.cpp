// The GDI subset for presenting: window and memory device contexts, 16-bit DIB sections and
// compatible bitmaps, stock and solid brushes, pens, block copies, fills and lines. Every
// surface is RGB565; a window's surface is its framebuffer, which the sdl backend uploads the
// next time the program looks at its message queue.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "platform/qv_win_internal.h"

namespace {

// The registry that decides whether an object handle is valid. The set is allocated once and not
// destroyed at exit, so handles can still be looked up while other statics are being torn down.
std::unordered_set<const void*>& LiveObjects() {
  static auto* s = new std::unordered_set<const void*>();
  return *s;
}
std::unordered_set<const void*>& LiveDCs() {
  static auto* s = new std::unordered_set<const void*>();
  return *s;
}

// Builds the shared objects on the first call and registers them, so they pass the same handle
// check as created ones. The index -1 selects the 1 x 1 bitmap that a new memory DC starts with.
QVWinGdiObject* StockObject(int which) {
  static QVWinGdiObject stock[9];
  static QVWinGdiObject defaultBitmap;
  static bool made = false;
  if (!made) {
    made = true;
    const COLORREF greys[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                               RGB(0, 0, 0)};
    for (int i = 0; i < 9; ++i) {
      stock[i].stock = true;
      // Relies on the stock numbering: brushes come first, up to NULL_BRUSH, and pens follow up to
      // NULL_PEN. The five greys below fill the first five brush slots in order.
      stock[i].kind = i <= NULL_BRUSH ? QVGdiKind::Brush : QVGdiKind::Pen;
    }
    for (int i = 0; i < 5; ++i) stock[i].colour = greys[i];
    stock[NULL_BRUSH].isNull = true;
    stock[WHITE_PEN].colour = RGB(255, 255, 255);
    stock[BLACK_PEN].colour = RGB(0, 0, 0);
    stock[NULL_PEN].isNull = true;
    defaultBitmap.stock = true;
    defaultBitmap.kind = QVGdiKind::Bitmap;
    defaultBitmap.w = defaultBitmap.h = defaultBitmap.stride = 1;
    defaultBitmap.storage.assign(1, 0);
    defaultBitmap.px = defaultBitmap.storage.data();
    for (auto& o : stock) LiveObjects().insert(&o);
    LiveObjects().insert(&defaultBitmap);
  }
  if (which == -1) return &defaultBitmap;
  if (which < 0 || which > NULL_PEN) return nullptr;
  return &stock[which];
}

QVWinGdiObject* NewObject(QVGdiKind kind) {
  auto* o = new QVWinGdiObject();
  o->kind = kind;
  LiveObjects().insert(o);
  return o;
}

// The extension goes first, while the object still holds its pointer. Callers must have dealt with
// selectCount already, since it is not looked at here.
void FreeObject(QVWinGdiObject* o) {
  if (o->extFree) o->extFree(o->ext);
  LiveObjects().erase(o);
  delete o;
}

// Drops one DC's hold on an object. When the last hold goes and DeleteObject has been called
// meanwhile, the object is freed here, so obj must not be used afterwards.
void Deselect(HGDIOBJ obj) {
  QVWinGdiObject* o = QVGdiFromHandle(obj);
  if (!o || o->stock) return;
  if (o->selectCount > 0) --o->selectCount;
  if (o->selectCount == 0 && o->deletePending) FreeObject(o);
}

// The starting brush, pen and bitmap are stock objects, which Deselect leaves alone, so they need
// no selectCount. A window DC keeps its window's handle and looks it up again at each use.
QVWinDC* NewDC(QVWinDC::Kind kind, HWND hwnd) {
  StockObject(0);
  auto* dc = new QVWinDC();
  dc->kind = kind;
  dc->hwnd = hwnd;
  dc->brush = StockObject(WHITE_BRUSH);
  dc->pen = StockObject(BLACK_PEN);
  if (kind == QVWinDC::Memory) dc->bitmap = StockObject(-1);
  LiveDCs().insert(dc);
  return dc;
}

// Objects are released before the DC goes, because this may be the last hold on one whose deletion
// is pending.
void FreeDC(QVWinDC* dc) {
  Deselect(dc->bitmap);
  Deselect(dc->brush);
  Deselect(dc->pen);
  Deselect(dc->font);
  LiveDCs().erase(dc);
  delete dc;
}

// Clips a w x h block at (x, y) in dst and (sx, sy) in src to both surfaces.
bool ClipBlock(const QVSurface& d, const QVSurface* s, int& x, int& y, int& w, int& h, int& sx, int& sy) {
  // Cutting pixels off one side must move the other side along by the same amount. With x = -3, w
  // = 10 and sx = 0, the block becomes x = 0, w = 7 and sx = 3.
  if (x < 0) {
    w += x;
    sx -= x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    sy -= y;
    y = 0;
  }
  if (s) {
    // The same correction in the other direction: a negative source start moves the destination
    // right or down. The right and bottom limits come last because they depend on the final
    // starts.
    if (sx < 0) {
      w += sx;
      x -= sx;
      sx = 0;
    }
    if (sy < 0) {
      h += sy;
      y -= sy;
      sy = 0;
    }
    w = std::min(w, s->w - sx);
    h = std::min(h, s->h - sy);
  }
  w = std::min(w, d.w - x);
  h = std::min(h, d.h - y);
  return w > 0 && h > 0;
}

// The right and bottom edges are exclusive. A rectangle that is empty or inverted after clipping
// must not reach std::fill, and on the vertical axis the loop condition sees to that.
void FillSurface(const QVSurface& s, int l, int t, int r, int b, uint16_t c) {
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::min(r, s.w);
  b = std::min(b, s.h);
  for (int y = t; y < b; ++y) std::fill(s.row(y) + l, s.row(y) + r, c);
}

// Stamps a square around the point. A width of 3 covers x - 1 to x + 1, and a width of 2 covers x
// - 1 and x.
void PlotPen(const QVSurface& s, QVWinGdiObject* pen, int x, int y) {
  int wd = std::max(pen->penWidth, 1);
  int o = wd / 2;
  FillSurface(s, x - o, y - o, x - o + wd, y - o + wd, QVColourTo565(pen->colour));
}

// A line from (x0, y0) to (x1, y1), the last point excluded, as the device draws.
void DrawLine(HDC hdc, int x0, int y0, int x1, int y1) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  QVSurface s;
  if (!dc || !QVDCSurface(hdc, &s)) return;
  QVWinGdiObject* pen = QVGdiFromHandle(dc->pen);
  if (!pen || pen->isNull || pen->penStyle == PS_NULL) return;
  // Bresenham's line with dy kept negative, so one error term serves every slope. From (0, 0) to
  // (3, 1), dx is 3 and dy is -1, and the points (0, 0), (1, 0) and (2, 1) are plotted.
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  // The end point is tested before plotting, so a line of no length draws nothing and joined
  // segments do not plot their shared point twice.
  while (x0 != x1 || y0 != y1) {
    PlotPen(s, pen, x0, y0);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += stepX;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += stepY;
    }
  }
}

}  // namespace

// The pointer is looked up before it is followed, so a stale or foreign handle gives null instead
// of being read.
QVWinGdiObject* QVGdiFromHandle(HGDIOBJ obj) { return obj && LiveObjects().count(obj) ? obj : nullptr; }

QVWinDC* QVDCFromHandle(HDC hdc) { return hdc && LiveDCs().count(hdc) ? hdc : nullptr; }

// For callers that are going to write: it also marks the window dirty so the new pixels get shown.
// Callers that just read use QVDCSurfaceToRead and cause no upload.
bool QVDCSurface(HDC hdc, QVSurface* s, const RECT* area) {
  if (!QVDCSurfaceToRead(hdc, s)) return false;
  QVWinDC* dc = QVDCFromHandle(hdc);
  if (dc->kind == QVWinDC::Window) QVWinMarkDirty(QVWinFromHandle(dc->hwnd), area);
  return true;
}

// Lends a view of the pixels that belong to the window or the selected bitmap. It must not be kept
// after either goes away. Display DCs have no pixels and fail here.
bool QVDCSurfaceToRead(HDC hdc, QVSurface* s) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  if (!dc) return false;
  if (dc->kind == QVWinDC::Window) {
    QVWinWindow* win = QVWinFromHandle(dc->hwnd);
    if (!win || win->fb.empty()) return false;
    s->px = win->fb.data();
    s->w = win->w;
    s->h = win->h;
    s->stride = win->w;
    s->bottomUp = false;
    return true;
  }
  if (dc->kind == QVWinDC::Memory) {
    QVWinGdiObject* b = QVGdiFromHandle(dc->bitmap);
    if (!b || !b->px) return false;
    s->px = b->px;
    s->w = b->w;
    s->h = b->h;
    s->stride = b->stride;
    s->bottomUp = b->bottomUp;
    return true;
  }
  return false;
}

QVWinGdiObject* QVGdiNewObject(QVGdiKind kind) { return NewObject(kind); }

// DCs are deleted directly, without Deselect, because the objects they hold are freed in the
// second loop whatever their selectCount. Both loops walk a copy, since erasing from the set would
// upset its iteration. Stock objects survive.
void QVGdiResetAll() {
  std::vector<const void*> dcs(LiveDCs().begin(), LiveDCs().end());
  for (const void* d : dcs) {
    LiveDCs().erase(d);
    delete (QVWinDC*)d;
  }
  std::vector<const void*> objs(LiveObjects().begin(), LiveObjects().end());
  for (const void* o : objs) {
    auto* g = (QVWinGdiObject*)o;
    if (g->stock) continue;
    FreeObject(g);
  }
}

HDC GetDC(HWND hwnd) {
  if (!hwnd) return NewDC(QVWinDC::Display, nullptr);
  if (!QVWinFromHandle(hwnd)) return nullptr;
  return NewDC(QVWinDC::Window, hwnd);
}

// Memory DCs are refused and must go through DeleteDC, which takes every kind.
int ReleaseDC(HWND, HDC hdc) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  if (!dc || dc->kind == QVWinDC::Memory) return 0;
  FreeDC(dc);  // the sdl backend shows the window's new pixels at the next queue look
  return 1;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  QVWinWindow* win = QVWinFromHandle(hwnd);
  if (!win) return nullptr;
  ++win->beginPaints;
  HDC dc = NewDC(QVWinDC::Window, hwnd);
  if (ps) {
    std::memset(ps, 0, sizeof(*ps));
    ps->hdc = dc;
    ps->fErase = win->erase ? TRUE : FALSE;
    // Must be filled in before the flags are cleared below. A window with nothing invalid reports
    // an empty rectangle here, although a pending erase still paints its whole area.
    ps->rcPaint = win->invalid ? win->invalidRect : RECT{0, 0, 0, 0};
  }
  if (win->erase && win->background) {
    RECT r = win->invalid ? win->invalidRect : RECT{0, 0, win->w, win->h};
    FillRect(dc, &r, win->background);
  }
  win->invalid = false;
  win->erase = false;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  return ReleaseDC(hwnd, ps->hdc) ? TRUE : FALSE;
}

HDC CreateCompatibleDC(HDC) { return NewDC(QVWinDC::Memory, nullptr); }

BOOL DeleteDC(HDC hdc) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  if (!dc) return FALSE;
  FreeDC(dc);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  int w = 0, h = 0;
  if (dc && dc->kind == QVWinDC::Window) {
    QVWinWindow* win = QVWinFromHandle(dc->hwnd);
    if (win) {
      w = win->w;
      h = win->h;
    }
  } else {
    w = GetSystemMetrics(SM_CXSCREEN);
    h = GetSystemMetrics(SM_CYSCREEN);
  }
  switch (index) {
    case BITSPIXEL: return 16;
    case PLANES: return 1;
    case HORZRES: return w;
    case VERTRES: return h;
    default: return 0;
  }
}

// Both bitmap calls end here. Each side is limited to 16384, which also keeps the byte count
// within an int. Pixels start at zero, which is black.
static QVWinGdiObject* NewBitmap(int w, int h, bool bottomUp) {
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return nullptr;
  QVWinGdiObject* b = NewObject(QVGdiKind::Bitmap);
  b->w = w;
  b->h = h;
  // An odd width gets one padding pixel per row: 5 becomes 6, while 4 stays 4. Code that walks the
  // bits must step by stride, not by width.
  b->stride = (w + 1) & ~1;  // rows of whole 32-bit words
  b->bottomUp = bottomUp;
  b->storage.assign((size_t)b->stride * (size_t)h, 0);
  b->px = b->storage.data();
  return b;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount != 16 || h.biPlanes > 1 || h.biWidth <= 0 || h.biHeight == 0) return nullptr;
  if (h.biCompression == BI_BITFIELDS) {
    // With BI_BITFIELDS the three channel masks are expected where the colour table would start,
    // so the caller's structure must have room for them.
    DWORD m[3];
    std::memcpy(m, info->bmiColors, sizeof m);
    if (m[0] != 0xF800 || m[1] != 0x07E0 || m[2] != 0x001F) return nullptr;  // only RGB565
  } else if (h.biCompression != BI_RGB) {
    return nullptr;
  }
  // Widened before the sign is changed, because the most negative 32-bit height has no positive
  // counterpart. A positive height means the rows are stored bottom-up.
  int64_t height = h.biHeight < 0 ? -(int64_t)h.biHeight : (int64_t)h.biHeight;
  if (height > 16384) return nullptr;
  QVWinGdiObject* b = NewBitmap(h.biWidth, (int)height, h.biHeight > 0);
  if (!b) return nullptr;
  b->dib = true;
  // The caller writes straight into the bitmap's own storage, so this pointer is valid until the
  // object is freed.
  if (bits) *bits = b->px;
  return b;
}

HBITMAP CreateCompatibleBitmap(HDC, int w, int h) { return NewBitmap(w, h, false); }

// The object's kind picks the slot. Bitmaps are accepted by memory DCs alone, and an object
// already waiting for deletion is refused.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  QVWinGdiObject* o = QVGdiFromHandle(obj);
  if (!dc || !o || o->deletePending) return nullptr;
  HGDIOBJ* slot = nullptr;
  switch (o->kind) {
    case QVGdiKind::Bitmap:
      if (dc->kind != QVWinDC::Memory) return nullptr;
      slot = &dc->bitmap;
      break;
    case QVGdiKind::Brush: slot = &dc->brush; break;
    case QVGdiKind::Pen: slot = &dc->pen; break;
    case QVGdiKind::Font: slot = &dc->font; break;
  }
  HGDIOBJ old = *slot;
  // Selecting the current object again must leave selectCount as it is, since the DC still holds
  // it just once.
  if (old == obj) return old;
  ++o->selectCount;
  *slot = obj;
  // The previous object is handed back to the caller; when it was deleted meanwhile, it is
  // freed now and the answer is still a non-null token.
  QVWinGdiObject* prev = QVGdiFromHandle(old);
  // Worked out before Deselect, which may free the object and leave old dangling. A count of 1
  // means this DC is the last holder.
  bool freed = prev && !prev->stock && prev->deletePending && prev->selectCount == 1;
  Deselect(old);
  return freed ? StockObject(-1) : old;
}

BOOL DeleteObject(HGDIOBJ obj) {
  QVWinGdiObject* o = QVGdiFromHandle(obj);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  // A selected object stays alive for the DCs using it and is freed by the last Deselect. The
  // caller is told of success either way.
  if (o->selectCount > 0) {
    o->deletePending = true;
    return TRUE;
  }
  FreeObject(o);
  return TRUE;
}

int GetObjectW(HGDIOBJ obj, int size, LPVOID out) {
  QVWinGdiObject* o = QVGdiFromHandle(obj);
  if (!o || o->kind != QVGdiKind::Bitmap) return 0;
  BITMAP bm{};
  bm.bmWidth = o->w;
  bm.bmHeight = o->h;
  bm.bmWidthBytes = o->stride * 2;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = 16;
  bm.bmBits = o->dib ? o->px : nullptr;
  // A null buffer asks for the size needed, which is larger for a DIB section than for a plain
  // bitmap.
  if (!out) return o->dib ? (int)sizeof(DIBSECTION) : (int)sizeof(BITMAP);
  if (size >= (int)sizeof(DIBSECTION) && o->dib) {
    DIBSECTION ds{};
    ds.dsBm = bm;
    ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    ds.dsBmih.biWidth = o->w;
    // The sign is turned back to the header's convention, so a top-down section reports a negative
    // height, as CreateDIBSection was given.
    ds.dsBmih.biHeight = o->bottomUp ? o->h : -o->h;
    ds.dsBmih.biPlanes = 1;
    ds.dsBmih.biBitCount = 16;
    ds.dsBmih.biCompression = BI_BITFIELDS;
    ds.dsBmih.biSizeImage = (DWORD)(o->stride * 2 * o->h);
    std::memcpy(ds.dsBitfields, o->masks, sizeof ds.dsBitfields);
    std::memcpy(out, &ds, sizeof ds);
    return (int)sizeof ds;
  }
  // Also reached by a DIB section whose buffer is too small for the full DIBSECTION. It then gets
  // the plain BITMAP part.
  if (size >= (int)sizeof(BITMAP)) {
    std::memcpy(out, &bm, sizeof bm);
    return (int)sizeof bm;
  }
  return 0;
}

HGDIOBJ GetStockObject(int which) { return StockObject(which); }

HBRUSH CreateSolidBrush(COLORREF colour) {
  QVWinGdiObject* b = NewObject(QVGdiKind::Brush);
  b->colour = colour & 0xFFFFFF;
  return b;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  QVWinGdiObject* p = NewObject(QVGdiKind::Pen);
  p->penStyle = style;
  p->penWidth = std::max(width, 1);
  p->colour = colour & 0xFFFFFF;
  p->isNull = style == PS_NULL;
  return p;
}

// Pattern and constant fills are handled before src is looked at, so src may be null for them. A
// copy clipped away entirely still counts as success.
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  QVSurface d;
  const RECT area{x, y, x + w, y + h};
  if (!QVDCSurface(dst, &d, &area)) return FALSE;
  if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY) {
    uint16_t c = rop == WHITENESS ? 0xFFFF : 0;
    if (rop == PATCOPY) {
      QVWinGdiObject* br = QVGdiFromHandle(QVDCFromHandle(dst)->brush);
      if (!br || br->isNull) return TRUE;
      c = QVColourTo565(br->colour);
    }
    FillSurface(d, x, y, x + w, y + h, c);
    return TRUE;
  }
  if (rop != SRCCOPY) return FALSE;
  QVSurface s;
  if (!QVDCSurfaceToRead(src, &s)) return FALSE;
  if (!ClipBlock(d, &s, x, y, w, h, sx, sy)) return TRUE;
  if (s.px == d.px) {
    // Overlapping copy inside one surface: go in the direction that reads before writing.
    if (y > sy)
      for (int r = h - 1; r >= 0; --r) std::memmove(d.row(y + r) + x, s.row(sy + r) + sx, (size_t)w * 2);
    else
      for (int r = 0; r < h; ++r) std::memmove(d.row(y + r) + x, s.row(sy + r) + sx, (size_t)w * 2);
    return TRUE;
  }
  for (int r = 0; r < h; ++r) std::memcpy(d.row(y + r) + x, s.row(sy + r) + sx, (size_t)w * 2);
  return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  // Equal sizes take the plain copy, which accepts more raster operations and handles overlap.
  if (w == sw && h == sh) return BitBlt(dst, x, y, w, h, src, sx, sy, rop);
  if (rop != SRCCOPY || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE;
  QVSurface d, s;
  const RECT area{x, y, x + w, y + h};
  if (!QVDCSurface(dst, &d, &area) || !QVDCSurfaceToRead(src, &s)) return FALSE;
  for (int r = 0; r < h; ++r) {
    int dy = y + r;
    // Takes the nearest source row at or before the scaled position: stretching 2 rows to 4 reads
    // 0, 0, 1, 1. The 64-bit product keeps large sizes from overflowing, and columns work the same
    // way.
    int syy = sy + (int)((int64_t)r * sh / h);
    if (dy < 0 || dy >= d.h || syy < 0 || syy >= s.h) continue;
    uint16_t* out = d.row(dy);
    const uint16_t* in = s.row(syy);
    for (int c = 0; c < w; ++c) {
      int dx = x + c;
      int sxx = sx + (int)((int64_t)c * sw / w);
      if (dx < 0 || dx >= d.w || sxx < 0 || sxx >= s.w) continue;
      out[dx] = in[sxx];
    }
  }
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  QVWinGdiObject* b = QVGdiFromHandle(brush);
  QVSurface s;
  if (!rect || !b || b->kind != QVGdiKind::Brush || !QVDCSurface(hdc, &s, rect)) return 0;
  // A null brush paints nothing, yet the call still answers success.
  if (!b->isNull) FillSurface(s, rect->left, rect->top, rect->right, rect->bottom, QVColourTo565(b->colour));
  return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  QVSurface s;
  const RECT area{left, top, right, bottom};
  if (!dc || !QVDCSurface(hdc, &s, &area)) return FALSE;
  QVWinGdiObject* br = QVGdiFromHandle(dc->brush);
  QVWinGdiObject* pen = QVGdiFromHandle(dc->pen);
  // The fill goes first so that the outline, one pixel wide inside the exclusive right and bottom
  // edges, stays on top. The pen's width plays no part here.
  if (br && !br->isNull) FillSurface(s, left, top, right, bottom, QVColourTo565(br->colour));
  if (pen && !pen->isNull && right > left && bottom > top) {
    uint16_t c = QVColourTo565(pen->colour);
    FillSurface(s, left, top, right, top + 1, c);
    FillSurface(s, left, bottom - 1, right, bottom, c);
    FillSurface(s, left, top, left + 1, bottom, c);
    FillSurface(s, right - 1, top, right, bottom, c);
  }
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  if (!QVDCFromHandle(hdc) || !points || count < 2) return FALSE;
  // Each segment leaves out its end point and the next one plots it as its start, so just the last
  // point of the whole line stays unpainted.
  for (int i = 1; i < count; ++i) DrawLine(hdc, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->pos;
  dc->pos = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  if (!dc) return FALSE;
  DrawLine(hdc, dc->pos.x, dc->pos.y, x, y);
  // The position moves even when nothing was drawn, for instance with a null pen, so a chain of
  // calls keeps its shape.
  dc->pos = POINT{x, y};
  return TRUE;
}

static COLORREF From565(uint16_t p) {
  int r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  // The top bits are repeated in the low ones so that the full range is reached: 31 gives 248 | 7
  // = 255, and 0 stays 0.
  return RGB((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
  QVSurface s;
  const RECT area{x, y, x + 1, y + 1};
  if (!QVDCSurface(hdc, &s, &area) || x < 0 || y < 0 || x >= s.w || y >= s.h) return (COLORREF)-1;
  s.row(y)[x] = QVColourTo565(colour);
  // Answers the colour as stored, which can differ from the one asked for because RGB565 keeps
  // fewer bits.
  return From565(s.row(y)[x]);
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  QVSurface s;
  if (!QVDCSurfaceToRead(hdc, &s) || x < 0 || y < 0 || x >= s.w || y >= s.h) return (COLORREF)0xFFFFFFFF;
  return From565(s.row(y)[x]);
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  if (!dc) return (COLORREF)0xFFFFFFFF;
  COLORREF old = dc->textColour;
  // Kept in full and converted to RGB565 when DrawTextW uses it.
  dc->textColour = colour;
  return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF colour) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  if (!dc) return (COLORREF)0xFFFFFFFF;
  COLORREF old = dc->bkColour;
  dc->bkColour = colour;
  return old;
}

// Answers the previous mode so the caller can restore it, or 0 for a dead DC. DrawTextW fills
// behind the text when the mode is OPAQUE.
int SetBkMode(HDC hdc, int mode) {
  QVWinDC* dc = QVDCFromHandle(hdc);
  if (!dc) return 0;
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}
