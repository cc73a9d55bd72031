// Screen layout and presentation: the usable window area, 1:1 or scaled placement of the back
// buffer with its centring origin and border rectangles, presenting whole or by rectangles
// (through the scaled plane when scaling), the borders, and graphics start and stop.
#include "core/qv_screen.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/qv_app.h"
#include "core/qv_blit.h"
#include "core/qv_blob.h"
#include "core/qv_core_context.h"
#include "core/qv_modes.h"
#include "core/qv_startup.h"
#include "platform/qv_win.h"

constinit QVSize16& g_windowSize = g_core.windowSize;
constinit QVRect& g_graphicsRect = g_core.graphicsRect;
constinit QVRect& g_screenRect = g_core.screenRect;
constinit QVRect (&g_borderRects)[4] = g_core.borderRects;
constinit uint32_t& g_borderColour = g_core.borderColour;
constinit uint16_t (&g_borderPlanes)[2] = g_core.borderPlanes;
constinit uint8_t& g_directPixels = g_core.directPixels;
constinit QVPlane& g_screenPlane = g_core.screenPlane;
constinit QVPlane& g_windowPlane = g_core.windowPlane;
constinit QVPlane& g_scaledPlane = g_core.scaledPlane;

namespace {

// The platform objects behind the planes outside the table, and the memory contexts.
constinit QVScreenObjects& s_obj = g_core.screenObjects;

constexpr int kBarHeight = 26;

// A 16-bit top-down section with the RGB565 masks, else a compatible bitmap. Fills the plane's
// colour field with its pixels and the stride with its row length.
HBITMAP MakeBitmap(int16_t width, int16_t height, QVPlane* plane) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 16;
  info.bmiHeader.biCompression = BI_BITFIELDS;
  const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(info.bmiColors, masks, sizeof masks);
  void* bits = nullptr;
  HDC ref = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(ref, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) bitmap = CreateCompatibleBitmap(ref, width, height);
  ReleaseDC(nullptr, ref);
  if (!bitmap) return nullptr;
  BITMAP bm{};
  GetObjectW(bitmap, sizeof bm, &bm);
  std::memset(plane, 0, sizeof *plane);
  plane->inUse = 1;
  plane->width = width;
  plane->height = height;
  plane->stride = int16_t(bm.bmWidthBytes ? bm.bmWidthBytes / 2 : width);
  plane->colour = static_cast<uint16_t*>(bm.bmBits);
  return bitmap;
}

void DropBitmap(HBITMAP* bitmap, QVPlane* plane) {
  if (*bitmap) {
    if (s_obj.drawDC && plane == &g_screenPlane) SelectObject(s_obj.drawDC, GetStockObject(NULL_BRUSH));
    DeleteObject(*bitmap);
  }
  *bitmap = nullptr;
  if (g_drawPlane == plane) g_drawPlane = nullptr;
  std::memset(plane, 0, sizeof *plane);
}

// The context presentation draws into: the paint message's, else the window's (released by
// the caller through ReleaseTarget).
HDC TargetDC() {
  if (s_obj.paintDC) return s_obj.paintDC;
  HWND w = g_instance.mainWindow;
  return w ? GetDC(w) : nullptr;
}
void ReleaseTarget(HDC dc) {
  if (dc && dc != s_obj.paintDC) ReleaseDC(g_instance.mainWindow, dc);
}

// Copies a table plane to the target at x, y through a temporary section (table planes are
// plain pixel buffers, not platform bitmaps).
void BlitPlane(HDC target, HDC scratch, const QVPlane* plane, int x, int y) {
  if (!plane || !plane->colour || !scratch) return;
  QVPlane view{};
  HBITMAP bitmap = MakeBitmap(plane->width, plane->height, &view);
  if (!bitmap) return;
  if (view.colour)
    for (int row = 0; row < plane->height; ++row)
      std::memcpy(view.colour + row * view.stride, plane->colour + row * plane->stride,
                  size_t(plane->width) * 2);
  HGDIOBJ old = SelectObject(scratch, bitmap);
  BitBlt(target, x, y, plane->width, plane->height, scratch, 0, 0, SRCCOPY);
  SelectObject(scratch, old);
  DeleteObject(bitmap);
}

void ScaleCopy(const uint16_t* source, int sourceStride, uint16_t* destination, int sourceWidth,
               int sourceHeight, int destinationStride, int32_t scale, const QVRect& r) {
  if (!source || !destination || scale <= 0 || r.w <= 0 || r.h <= 0) return;
  // Source column of each destination column, worked out once per band of columns.
  constexpr int kBand = 1024;
  int32_t columns[kBand];
  // At exactly 2x the source column of destination column x is x / 2.
  const bool doubling = scale == 4096;
  for (int c0 = 0; c0 < r.w; c0 += kBand) {
    const int n = r.w - c0 < kBand ? r.w - c0 : kBand;
    for (int i = 0; i < n; ++i) {
      const int64_t sx = (int64_t(r.x) + c0 + i) * 2048 / scale;
      columns[i] = sx >= 0 && sx < sourceWidth ? int32_t(sx) : -1;
    }
    int64_t previous = -1;
    for (int y = r.y; y < r.y + r.h; ++y) {
      const int64_t sy = int64_t(y) * 2048 / scale;
      if (sy < 0 || sy >= sourceHeight) continue;
      uint16_t* dst = destination + int64_t(y) * destinationStride + r.x + c0;
      if (sy == previous) {
        // Enlarging: this row shows the same source row as the one above it.
        std::memcpy(dst, dst - destinationStride, size_t(n) * 2);
        continue;
      }
      const uint16_t* src = source + sy * sourceStride;
      if (doubling) {
        // Twice the size: each source pixel fills two neighbouring columns, in the columns
        // that lie on the source, and the row below shows the same source row when it lies
        // in the rectangle: both rows are written in one pass.
        uint16_t* const below =
            y + 1 < r.y + r.h && int64_t(y + 1) * 2048 / scale == sy ? dst + destinationStride : nullptr;
        const int x0 = r.x + c0;
        int i = 0;
        for (; i < n && columns[i] < 0; ++i) {}
        int end = n;
        while (end > i && columns[end - 1] < 0) --end;
        if (i < end && ((x0 + i) & 1)) {
          dst[i] = src[columns[i]];
          if (below) below[i] = dst[i];
          ++i;
        }
        const int pairs = (end - i) / 2;
        const uint16_t* from = src + ((x0 + i) >> 1);
        uint16_t* to = dst + i;
        uint16_t* toBelow = below ? below + i : nullptr;
        int k = 0;
#if defined(__SSE2__)
        // Eight source pixels become sixteen: each interleaved with itself.
        for (; k + 8 <= pairs; k += 8) {
          const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
          const __m128i lo = _mm_unpacklo_epi16(p, p), hi = _mm_unpackhi_epi16(p, p);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * k), lo);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 2 * k + 8), hi);
          if (toBelow) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(toBelow + 2 * k), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(toBelow + 2 * k + 8), hi);
          }
        }
#endif
        for (; k < pairs; ++k) {
          const uint32_t both = uint32_t(from[k]) * 0x10001u;
          std::memcpy(to + 2 * k, &both, 4);
          if (toBelow) std::memcpy(toBelow + 2 * k, &both, 4);
        }
        i += 2 * pairs;
        if (i < end) {
          dst[i] = src[columns[i]];
          if (below) below[i] = dst[i];
        }
        if (below) ++y;  // already written
      } else {
        for (int i = 0; i < n; ++i)
          if (columns[i] >= 0) dst[i] = src[columns[i]];
      }
      previous = sy;
    }
  }
}

}  // namespace

// ---- start and stop ----

QVStatus QVStartGraphics() {
  (void)QVCreatePlaneTable();
  QVSetCurrentGraphicsMode(QV_GRAPHICS_MODE_NONE);
  g_instance.restoreOrientation = 0;
  g_instance.requiredOrientation = 0;
  DropBitmap(&s_obj.screenBitmap, &g_screenPlane);
  DropBitmap(&s_obj.scaledBitmap, &g_scaledPlane);
  std::memset(&g_windowPlane, 0, sizeof g_windowPlane);
  g_windowSize = {0, 0};
  g_directPixels = 0;
  HDC ref = GetDC(g_instance.mainWindow);
  for (HDC* dc : {&s_obj.drawDC, &s_obj.scaledDC, &s_obj.borderDC[0], &s_obj.borderDC[1], &s_obj.spareDC}) {
    if (*dc) DeleteDC(*dc);
    *dc = CreateCompatibleDC(ref);
  }
  if (ref) ReleaseDC(g_instance.mainWindow, ref);
  QVStatus st = QVStartGraphicsBlob();
  if (st < 0) return st;
  QVLayoutScreen(0);
  return QVSTATUS_OK;
}

QVStatus QVStopGraphics() {
  QVStopGraphicsBlob();
  // Planes the application left behind are freed with the table rather than lost.
  (void)QVDeleteAllPlanes();  // always 0
  QVFreePlaneTable();
  QVDeleteScreenPlane();
  QVDeleteScaledPlane();
  for (HDC* dc : {&s_obj.drawDC, &s_obj.scaledDC, &s_obj.borderDC[0], &s_obj.borderDC[1], &s_obj.spareDC}) {
    if (*dc) DeleteDC(*dc);
    *dc = nullptr;
  }
  g_windowSize = {0, 0};
  g_graphicsRect = {0, 0, 240, 268};
  g_screenRect = g_graphicsRect;
  g_scalingOn = 0;
  g_presentScale = 2048;
  g_windowOrigin = {0, 0};
  g_borderPlanes[0] = g_borderPlanes[1] = 65535;
  std::memset(g_borderRects, 0, sizeof g_borderRects);
  (void)QVRestoreOrientation();  // 2 when there is nothing to restore; the stop goes on either way
  return QVSTATUS_OK;
}

// ---- modes and planes outside the table ----

int16_t QVGetDisplayDepth() {
  HDC ref = GetDC(nullptr);
  int bpp = GetDeviceCaps(ref, BITSPIXEL);
  ReleaseDC(nullptr, ref);
  return int16_t(bpp);
}

uint8_t QVScreenSupportsMode(int16_t bitsPerPixel, int16_t, int16_t) {
  return QVGetDisplayDepth() == bitsPerPixel;
}

QVStatus QVSetScreenMode(int16_t bitsPerPixel, int16_t width, int16_t height) {
  g_borderColour = g_colourTable[g_startupConfig.borderColour & 0xFF];
  if (QVGetDisplayDepth() != bitsPerPixel) return QVSTATUS_NOMODE;
  g_graphicsRect = {0, 0, width, height};
  QVLayoutScreen(0);
  return QVSTATUS_OK;
}

QVStatus QVSetScreenMode160(int16_t bitsPerPixel) { return QVSetScreenMode(bitsPerPixel, 160, 160); }

QVStatus QVCreateScreenPlane(int16_t width, int16_t height) {
  QVDeleteScreenPlane();
  s_obj.screenBitmap = MakeBitmap(width, height, &g_screenPlane);
  if (!s_obj.screenBitmap) return QVSTATUS_NOROOM;
  g_directPixels = g_screenPlane.colour && g_screenDepth == 16 ? 1 : 0;
  return QVDrawToScreen();
}

void QVDeleteScreenPlane() {
  DropBitmap(&s_obj.screenBitmap, &g_screenPlane);
  g_directPixels = 0;
}

QVStatus QVDrawToScreen() {
  g_drawPlane = &g_screenPlane;
  if (s_obj.drawDC && s_obj.screenBitmap) SelectObject(s_obj.drawDC, s_obj.screenBitmap);
  return QVSTATUS_OK;
}

QVStatus QVCreateScaledPlane(int16_t width, int16_t height) {
  QVDeleteScaledPlane();
  if (width <= 0 || height <= 0) return QVSTATUS_NOROOM;
  s_obj.scaledBitmap = MakeBitmap(width, height, &g_scaledPlane);
  if (!s_obj.scaledBitmap) return QVSTATUS_NOROOM;
  if (s_obj.scaledDC) SelectObject(s_obj.scaledDC, s_obj.scaledBitmap);
  return QVSTATUS_OK;
}

void QVDeleteScaledPlane() {
  if (s_obj.scaledDC && s_obj.scaledBitmap) SelectObject(s_obj.scaledDC, GetStockObject(NULL_BRUSH));
  DropBitmap(&s_obj.scaledBitmap, &g_scaledPlane);
}

// ---- layout ----

const QVRect* QVLayoutScreen(uint8_t onlyIfNotLaidOut) {
  if (onlyIfNotLaidOut && g_windowSize.w != 0) return &g_graphicsRect;
  const bool fullScreen = QVIsFullScreenApplied() != 0;
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  int bar = fullScreen ? 0 : kBarHeight;
  if (!fullScreen && screenH > 320) bar = 2 * kBarHeight;
  // The side borders run from the top of the window: the window's client area begins below
  // any bar of the desktop, so no bar covers the margins' first rows.
  const int sideTop = 0;

  int usableH = screenH;
  if (!fullScreen) {
    SIPINFO si{};
    si.cbSize = 48;
    if (SHSipInfo(SPI_GETSIPINFO, 0, &si, 0)) {
      usableH = si.rcVisibleDesktop.bottom - si.rcVisibleDesktop.top;
      if (si.rcVisibleDesktop.bottom != si.rcSipRect.top) usableH -= bar;
    } else {
      usableH = screenH - 2 * bar;
    }
  }
  usableH = std::max(usableH, 0);

  std::memset(g_borderRects, 0, sizeof g_borderRects);
  g_windowOrigin = {0, 0};
  g_windowSize = {int16_t(std::max(screenW, 0)), int16_t(usableH)};
  g_windowPlane.width = g_windowSize.w;
  g_windowPlane.height = g_windowSize.h;
  if (g_graphicsRect.w == 0) g_graphicsRect = {0, 0, g_windowSize.w, g_windowSize.h};

  g_screenRect = g_graphicsRect;
  g_scalingOn = 0;
  g_presentScale = 2048;
  const int gw = g_graphicsRect.w, gh = g_graphicsRect.h, W = g_windowSize.w, H = g_windowSize.h;
  if ((gw != W || gh != H) && gw > 0 && gh > 0) {
    const int32_t sx = int32_t(int64_t(W) * 2048 / gw), sy = int32_t(int64_t(H) * 2048 / gh);
    const bool nearOne = sx >= 2040 && sx <= 2457 && sy >= 2040 && sy <= 2457;
    if (!nearOne) {
      const int32_t scale = std::min(sx, sy);
      const int pw = int(int64_t(gw) * scale / 2048), ph = int(int64_t(gh) * scale / 2048);
      if (QVCreateScaledPlane(int16_t((pw + 3) & ~3), int16_t(ph)) == QVSTATUS_OK) {
        g_scalingOn = 1;
        g_presentScale = scale;
        g_screenRect = {0, 0, int16_t(pw), int16_t(ph)};
      }
    }
  }
  if (!g_scalingOn) QVDeleteScaledPlane();

  const int w = g_screenRect.w, h = g_screenRect.h;
  if (w < W) {
    const int half = (w - W) / 2;
    g_windowOrigin.x = int16_t(half);
    g_borderRects[0] = {0, int16_t(sideTop), int16_t(1 - half), int16_t(H + 1)};
    g_borderRects[1] = {int16_t((1 - half) + w - 2), int16_t(sideTop), int16_t(2 - half), int16_t(H + 1)};
  }
  if (h < H) {
    const int half = (h - H) / 2;
    g_windowOrigin.y = int16_t(half);
    g_borderRects[2] = {0, 0, int16_t(W), int16_t(2 - half)};
    g_borderRects[3] = {0, int16_t((2 - half) + h - 2), int16_t(W), int16_t(2 - half)};
  }
  return &g_graphicsRect;
}

// ---- presentation ----

void QVScaleCopy(const uint16_t* source, uint16_t* destination, int16_t sourceWidth, int16_t sourceHeight,
                 int16_t destinationStride, int32_t scale, const QVRect* rect) {
  if (rect)
    ScaleCopy(source, sourceWidth, destination, sourceWidth, sourceHeight, destinationStride, scale, *rect);
}

QVStatus QVFlipScreen(const QVRect* rect) {
  (void)QVDrawToScreen();  // always 0
  if (!s_obj.screenBitmap || !s_obj.drawDC) return QVSTATUS_OK;
  HDC dc = TargetDC();
  if (!dc) return QVSTATUS_OK;
  const int ox = g_windowOrigin.x, oy = g_windowOrigin.y;
  const int gw = g_graphicsRect.w, gh = g_graphicsRect.h;
  if (!g_scalingOn || !s_obj.scaledBitmap) {
    if (!rect)
      BitBlt(dc, -ox, -oy, gw, gh, s_obj.drawDC, 0, 0, SRCCOPY);
    else
      BitBlt(dc, rect->x - ox, rect->y - oy, rect->w, rect->h, s_obj.drawDC, rect->x, rect->y, SRCCOPY);
    ReleaseTarget(dc);
    return QVSTATUS_OK;
  }
  const int32_t s = g_presentScale;
  QVRect target = g_screenRect;
  if (rect) {
    // First and last destination pixel whose source lies in the rectangle, rounded outwards
    // so that neighbouring rectangles leave no column or row between them.
    const int x0 = int((int64_t(rect->x) * s + 2047) / 2048), y0 = int((int64_t(rect->y) * s + 2047) / 2048);
    const int lastX = std::min<int>(g_screenRect.x + g_screenRect.w - 1,
                                    int((int64_t(rect->x + rect->w) * s + 2047) / 2048) - 1);
    const int lastY = std::min<int>(g_screenRect.y + g_screenRect.h - 1,
                                    int((int64_t(rect->y + rect->h) * s + 2047) / 2048) - 1);
    const int tx = std::max<int>(x0, g_screenRect.x), ty = std::max<int>(y0, g_screenRect.y);
    if (lastX - tx + 1 <= 0 || lastY - ty + 1 <= 0) {
      ReleaseTarget(dc);
      return QVSTATUS_OK;
    }
    target = {int16_t(tx), int16_t(ty), int16_t(lastX - tx + 1), int16_t(lastY - ty + 1)};
  }
  // Keep the copy inside the scaled plane whatever the rectangle.
  QVRect inside = {0, 0, g_scaledPlane.width, g_scaledPlane.height}, cut;
  QVIntersectRect(&target, &inside, &cut);
  if (cut.w > 0 && cut.h > 0) {
    ScaleCopy(g_screenPlane.colour, g_screenPlane.stride, g_scaledPlane.colour, gw, gh, g_scaledPlane.stride,
              s, cut);
    BitBlt(dc, cut.x - ox, cut.y - oy, cut.w, cut.h, s_obj.scaledDC, cut.x, cut.y, SRCCOPY);
  }
  ReleaseTarget(dc);
  return QVSTATUS_OK;
}

QVStatus QVFlipScreenRect(int16_t x, int16_t y, int16_t w, int16_t h) {
  QVRect r = {x, y, w, h};
  return QVFlipScreen(&r);
}

QVStatus QVDrawBorders() {
  HDC dc = TargetDC();
  if (!dc) return QVSTATUS_OK;
  HBRUSH brush = CreateSolidBrush(g_borderColour);
  for (const QVRect& r : g_borderRects) {
    if (r.w <= 0 || r.h <= 0) continue;
    RECT box = {r.x, r.y, r.x + r.w, r.y + r.h};
    FillRect(dc, &box, brush);
    const QVPlane* first = g_borderPlanes[0] != 65535 ? QVGetPlane(g_borderPlanes[0], 0) : nullptr;
    const QVPlane* second = g_borderPlanes[1] != 65535 ? QVGetPlane(g_borderPlanes[1], 0) : nullptr;
    if (first && r.x == 0 && r.y == 0)
      BlitPlane(dc, s_obj.borderDC[0], first, 0, 0);
    else if (second && r.x != 0 && r.y == 0)
      BlitPlane(dc, s_obj.borderDC[1], second, r.x, r.y);
  }
  DeleteObject(brush);
  ReleaseTarget(dc);
  return QVSTATUS_OK;
}

void QVSetBorderPlanes(uint16_t firstPlaneId, uint16_t secondPlaneId) {
  g_borderPlanes[0] = firstPlaneId;
  g_borderPlanes[1] = secondPlaneId;
  (void)QVDrawBorders();  // no screen yet: the borders are drawn with the first layout
}

void QVSetBorderColour(uint32_t colour) { g_borderColour = colour; }
void QVSetPaintDC(HDC dc) { s_obj.paintDC = dc; }
HDC QVGetDrawDC() { return s_obj.drawDC; }

int16_t QVGetGraphicsWidth() { return g_graphicsRect.w; }
int16_t QVGetGraphicsHeight() { return g_graphicsRect.h; }
int16_t QVGetScreenWidth() { return g_windowSize.w; }
int16_t QVGetScreenHeight() { return g_windowSize.h; }
uint8_t QVIsLandscapeScreen() { return g_windowSize.w >= g_windowSize.h; }
