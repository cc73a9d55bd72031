// The wheel renderers: the polar lookup table, the textures of both wheels, the per-pixel
// painting with 4-bit sub-pixel filtering, and the value under the pointer.
#include "game/app_wheel_renderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/qv_plane.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"

const AppWheelWedge g_wheelWedges[APP_WHEEL_COUNT * APP_WHEEL_WEDGES] = {
    // Wheel 0, the plain wheel.
    {0, 255, 255, 255, 637},
    {800, 255, 16, 33, 631},
    {350, 156, 138, 206, 620},
    {450, 255, 193, 194, 623},
    {700, 0, 186, 140, 630},
    {300, 255, 138, 16, 616},
    {600, 192, 176, 239, 627},
    {5000, 196, 203, 206, 635},
    {300, 255, 255, 16, 617},
    {600, 16, 186, 239, 629},
    {300, 255, 16, 33, 618},
    {500, 47, 216, 255, 624},
    {800, 255, 138, 16, 632},
    {550, 156, 138, 206, 626},
    {400, 255, 255, 8, 621},
    {300, 255, 193, 194, 619},
    {900, 255, 16, 33, 634},
    {500, 16, 186, 239, 625},
    {300, 0, 186, 140, 614},
    {900, 255, 193, 194, 633},
    {65535, 0, 0, 0, 636},
    {600, 192, 176, 239, 627},
    {400, 255, 255, 16, 621},
    {300, 16, 169, 239, 615},
    // Wheel 1, the regular wheel.
    {0, 255, 255, 255, 637},
    {800, 255, 16, 33, 631},
    {350, 156, 138, 206, 620},
    {450, 255, 193, 194, 623},
    {1, 48, 195, 630, 639},
    {300, 255, 138, 16, 616},
    {600, 192, 176, 239, 627},
    {5000, 196, 203, 206, 635},
    {300, 255, 255, 16, 617},
    {600, 16, 186, 239, 629},
    {300, 255, 16, 33, 618},
    {500, 47, 216, 255, 624},
    {65535, 0, 0, 0, 636},
    {550, 156, 138, 206, 626},
    {400, 255, 255, 8, 621},
    {300, 255, 193, 194, 619},
    {900, 255, 16, 33, 634},
    {500, 16, 186, 239, 625},
    {4, 48, 195, 614, 638},
    {900, 255, 193, 194, 633},
    {65535, 0, 0, 0, 636},
    {600, 192, 176, 239, 627},
    {400, 255, 255, 16, 621},
    {300, 16, 169, 239, 615},
    // Wheel 2, the jackpot wheel.
    {0, 255, 255, 255, 637},
    {800, 255, 16, 33, 631},
    {350, 156, 138, 206, 620},
    {450, 255, 193, 194, 623},
    {1, 48, 195, 630, 639},
    {300, 255, 138, 16, 616},
    {600, 192, 176, 239, 627},
    {5000, 196, 203, 206, 635},
    {65535, 0, 0, 0, 636},
    {600, 16, 186, 239, 629},
    {300, 255, 16, 33, 618},
    {2, 48, 195, 624, 641},
    {800, 255, 138, 16, 632},
    {550, 156, 138, 206, 626},
    {400, 255, 255, 8, 621},
    {300, 255, 193, 194, 619},
    {900, 255, 16, 33, 634},
    {500, 16, 186, 239, 625},
    {4, 48, 195, 614, 638},
    {900, 255, 193, 194, 633},
    {65535, 0, 0, 0, 636},
    {600, 192, 176, 239, 627},
    {400, 255, 255, 16, 621},
    {300, 16, 169, 239, 615},
    // Wheel 3, the mystery wheel.
    {0, 255, 255, 255, 637},
    {800, 255, 16, 33, 631},
    {350, 156, 138, 206, 620},
    {450, 255, 193, 194, 623},
    {1, 48, 195, 630, 639},
    {300, 255, 138, 16, 616},
    {600, 192, 176, 239, 627},
    {5000, 196, 203, 206, 635},
    {65535, 0, 0, 0, 636},
    {600, 16, 186, 239, 629},
    {300, 255, 16, 33, 618},
    {3, 48, 195, 624, 642},
    {800, 255, 138, 16, 632},
    {550, 156, 138, 206, 626},
    {400, 255, 255, 8, 621},
    {300, 255, 193, 194, 619},
    {900, 255, 16, 33, 634},
    {3, 2, 186, 625, 642},
    {4, 48, 195, 614, 638},
    {900, 255, 193, 194, 633},
    {65535, 0, 0, 0, 636},
    {600, 192, 176, 239, 627},
    {400, 255, 255, 16, 621},
    {300, 16, 169, 239, 615},
    // Wheel 4, the bonus wheel.
    {25000, 66, 207, 224, 643},
    {30000, 168, 189, 255, 643},
    {35000, 255, 138, 252, 643},
    {40000, 255, 154, 114, 643},
    {45000, 173, 208, 82, 643},
    {50000, 69, 254, 64, 643},
    {55000, 66, 207, 224, 643},
    {60000, 168, 189, 255, 643},
    {65000, 255, 138, 252, 643},
    {70000, 255, 154, 114, 643},
    {75000, 173, 208, 82, 643},
    {80000, 69, 254, 64, 643},
    {85000, 66, 207, 224, 643},
    {90000, 168, 189, 255, 643},
    {95000, 255, 138, 252, 643},
    {100000, 255, 154, 114, 643},
    {25000, 173, 208, 82, 643},
    {30000, 69, 254, 64, 643},
    {35000, 66, 207, 224, 643},
    {40000, 168, 189, 255, 643},
    {45000, 255, 138, 252, 643},
    {50000, 255, 154, 114, 643},
    {55000, 173, 208, 82, 643},
    {60000, 69, 254, 64, 643},
};

namespace {

constexpr int kNearEdgeEntry = 116;  // the flapper's reach into the next wedge, in pixels
constexpr int kHubTopEntry = 110;    // the small wheel's hub starts at this texture row
constexpr uint32_t kMysteryTaken = 1000;

CAppWheel* g_liveWheels = nullptr;

// RGB565 spread over 32 bits so that one multiply blends all three channels.
inline uint32_t Spread(uint16_t c) { return (uint32_t(c) | uint32_t(c) << 16) & 0x07E0F81Fu; }
inline uint16_t Fold(uint32_t s) { return uint16_t((s & 0xFFFF) | (s >> 16)); }
// a + (b - a) x f / 16 per channel, f 0 to 15.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t f) {
  return (a + (((b - a) * (2 * f)) >> 5)) & 0x07E0F81Fu;
}
inline uint16_t Blend(uint16_t a, uint16_t b, uint32_t f) { return Fold(Mix(Spread(a), Spread(b), f)); }

bool IsSpecial(uint32_t value) { return value >= 1 && value <= APP_WHEEL_SPECIALS; }

}  // namespace

CAppWheel::CAppWheel(CQVFObject* parent, const QVRect& band, int16_t centreY) : CQVFObject(parent) {
  m_bandY = band.y;
  m_width = int16_t(std::max<int>(band.w, 0) & ~1);
  m_height = int16_t(std::max<int>(band.h, 0));
  m_centreY = centreY;
  const size_t entries = size_t(m_width) * size_t(m_height);
  if (entries) m_table.reset(new (std::nothrow) AppWheelLookup[entries]());
  if (m_height > 0) m_spans.reset(new (std::nothrow) int16_t[size_t(m_height) * 2]());
  m_nextLive = g_liveWheels;
  g_liveWheels = this;
}

CAppWheel::~CAppWheel() {
  for (CAppWheel** p = &g_liveWheels; *p; p = &(*p)->m_nextLive)
    if (*p == this) {
      *p = m_nextLive;
      break;
    }
}

QVStatus CAppWheel::buildWheelTexture(uint16_t, uint16_t) { return 0; }
void CAppWheel::restoreWedge(uint16_t) {}
uint32_t CAppWheel::valueAt(uint8_t, uint8_t) { return 0; }

uint8_t CAppWheel::specialPresent(uint32_t value) const {
  return IsSpecial(value) ? m_specialPresent[value - 1] : 0;
}
void CAppWheel::setSpecialPresent(uint32_t value, uint8_t present) {
  if (IsSpecial(value)) m_specialPresent[value - 1] = present ? 1 : 0;
}

CQVFGraphics* CAppWheel::graphicsService() const { return CQVFGraphics::of(parent()); }

int16_t CAppWheel::textureHeight() const {
  int32_t h = m_stripHeight16 / 16;
  const int32_t reach = m_stripHeight16 / 16 - m_centreY + m_height + m_bandY;
  if (reach < h) h = reach + 1;
  return int16_t(std::clamp<int32_t>(h, 1, 0x7FFF));
}

void CAppWheel::buildRow(int32_t radius16) {
  if (!m_table || m_nextRow >= m_height) return;
  const int32_t r = m_nextRow;
  const int32_t dy = (int32_t(m_bandY) - m_centreY + r) * 16;
  AppWheelLookup* row = m_table.get() + size_t(r) * size_t(m_width);
  const int32_t half = m_width / 2;
  const int64_t w = m_stripWidth16;
  for (int32_t k = 0; k <= half; ++k) {
    const int32_t dx = k * 16;
    AppWheelLookup left, right;
    if (dx == 0 && dy == 0) {
      left = right = {0, radius16};
    } else {
      const int32_t dist = int32_t(std::sqrt(double(dx) * dx + double(dy) * dy));
      const int32_t a =
          int32_t((std::atan2(double(dx), double(dy)) + 3.14159265) * 2048.0 * 0.15915494327375637);
      const int32_t a1 = a % 2048;
      left = {int32_t(w * a1 / 2048), radius16 - dist};
      right = {int32_t(w * ((2048 - a1) % 2048) / 2048), radius16 - dist};
    }
    const int32_t lc = half - k, rc = half - 1 + k;
    if (lc >= 0 && lc < m_width) row[lc] = left;
    if (rc >= 0 && rc < m_width) row[rc] = right;
  }
  if (m_spans) {
    int32_t first = 0, end = m_width;
    while (first < end && row[first].v <= -16) ++first;
    while (end > first && row[end - 1].v <= -16) --end;
    m_spans[size_t(r) * 2] = int16_t(first);
    m_spans[size_t(r) * 2 + 1] = int16_t(end);
  }
  ++m_nextRow;
}

void CAppWheel::buildRows(uint8_t all, int32_t radius16) {
  do {
    if (m_nextRow >= m_height) return;
    buildRow(radius16);
  } while (all);
}

QVStatus CAppWheel::beginTexture(CQVFGraphics* g, uint16_t planeId) {
  const int16_t w = int16_t(std::clamp<int32_t>(m_stripWidth16 / 16, 1, 0x7FFF));
  const int16_t h = textureHeight();
  g->flush();
  if (QVGetPlane(planeId, 0)) (void)QVDeletePlane(planeId);
  QVStatus r = QVCreatePlane(planeId, w, h, 0);
  if (r < 0) return r;
  r = g->setDrawTarget(planeId);
  if (r < 0) return r;
  g->resetClip();  // blobs clip to the texture's bounds
  return 0;
}

void CAppWheel::endTexture(CQVFGraphics* g) {
  g->flush();
  g->drawToScreen();
  g->resetClip();
}

QVStatus CAppWheel::paint(uint16_t planeId, const QVRect& rect, uint8_t rotation) const {
  const QVPlane* tex = QVGetPlane(planeId, 0);
  QVPlane* dst = g_drawPlane;
  const uint16_t* texPx = tex ? QVGetPlaneBits(tex, 0) : nullptr;
  uint16_t* dstPx = dst ? QVGetPlaneBits(dst, 0) : nullptr;
  if (!texPx || !dstPx || tex->width <= 0 || tex->height <= 0 || m_stripWidth16 <= 0) return QVSTATUS_FAILED;
  if (CQVFGraphics* g = graphicsService()) g->flush();
  if (!m_table) return 0;

  const int32_t W = m_stripWidth16;
  const int32_t texW = tex->width, texH = tex->height;
  const int32_t offset = int32_t(int64_t(rotation) * W / 256);
  auto texel = [&](int32_t row, int32_t col) -> uint16_t {
    if (row < 0 || row >= texH) return 0;
    if (col >= texW) col -= texW;
    if (col < 0 || col >= texW) return 0;
    return texPx[size_t(row) * size_t(tex->stride) + size_t(col)];
  };
  const int32_t rimRow = std::min<int32_t>(1, texH - 1);

  // Only the columns and rows that lie on the drawing plane.
  const int32_t cols = std::min<int32_t>(rect.w, m_width);
  const int32_t c0 = std::max<int32_t>(0, -int32_t(rect.x));
  const int32_t c1 = std::min<int32_t>(cols, int32_t(dst->width) - rect.x);
  const int32_t r0 = std::max<int32_t>(0, -int32_t(rect.y));
  // Rows the table does not hold yet are left alone.
  const int32_t r1 = std::min<int32_t>(m_nextRow, int32_t(dst->height) - rect.y);
  const size_t texStride = size_t(tex->stride);
  for (int32_t r = r0; r < r1; ++r) {
    const AppWheelLookup* row = m_table.get() + size_t(r) * size_t(m_width);
    uint16_t* d = dstPx + size_t(rect.y + r) * size_t(dst->stride);
    const int32_t from = m_spans ? std::max<int32_t>(c0, m_spans[size_t(r) * 2]) : c0;
    const int32_t to = m_spans ? std::min<int32_t>(c1, m_spans[size_t(r) * 2 + 1]) : c1;
    for (int32_t col = from; col < to; ++col) {
      const AppWheelLookup e = row[col];
      if (e.v <= -16) continue;
      // The table's angles and the offset both lie in [0, W): one subtraction wraps their sum;
      // anything else takes the full remainder.
      int32_t u2 = e.u + offset;
      if (u2 >= W) u2 -= W;
      if (u2 < 0 || u2 >= W) {
        int64_t t = (int64_t(e.u) + offset) % W;
        if (t < 0) t += W;
        u2 = int32_t(t);
      }
      const int32_t c = u2 >> 4, fu = u2 & 15;
      const int32_t tr = e.v >> 4, fv = e.v & 15;
      int32_t cn = c + 1;
      if (cn == texW) cn = 0;
      uint16_t& D = d[rect.x + col];
      if (tr < 0) {
        // The rim's anti-aliasing ring.
        const uint16_t a = texel(rimRow, c), b = texel(rimRow, cn);
        const uint16_t s = a == b ? a : Blend(b, a, uint32_t(fu));
        D = Blend(D, s, uint32_t(fv));
        continue;
      }
      uint16_t p00, p01, p10, p11;
      if (tr + 1 < texH && c < texW && cn < texW) {
        // Inside the texture: the four texels read directly.
        const uint16_t* t0 = texPx + size_t(tr) * texStride;
        const uint16_t* t1 = t0 + texStride;
        p00 = t0[c];
        p01 = t0[cn];
        p10 = t1[c];
        p11 = t1[cn];
      } else {
        p00 = texel(tr, c);
        p01 = texel(tr, cn);
        const bool last = tr >= texH - 1;
        p10 = last ? 0 : texel(tr + 1, c);
        p11 = last ? 0 : texel(tr + 1, cn);
      }
      if (p00 == p01 && p00 == p10 && p00 == p11) {
        D = p00;
        continue;
      }
      const uint32_t top = Mix(Spread(p00), Spread(p01), uint32_t(fu));
      const uint32_t bottom = Mix(Spread(p10), Spread(p11), uint32_t(fu));
      D = Fold(Mix(top, bottom, uint32_t(fv)));
    }
  }
  return 0;
}

// The big wheel.

CAppBigWheel::CAppBigWheel(CQVFObject* parent, const QVRect& band, int16_t stripHeight, int16_t stripWidth,
                           int16_t centreY)
    : CAppWheel(parent, band, centreY) {
  m_stripWidth16 = int32_t(stripWidth) * 16;
  m_stripHeight16 = int32_t(stripHeight) * 16;
  setBig(true);
}

void CAppBigWheel::buildLookupRows(uint8_t all) { buildRows(all, m_stripHeight16); }

QVStatus CAppBigWheel::buildWheelTexture(uint16_t, uint16_t wheel) {
  if (wheel >= APP_WHEEL_COUNT) return QVSTATUS_BADSTATE;
  CQVFGraphics* g = graphicsService();
  if (!g) return QVSTATUS_BADSTATE;
  m_wheelIndex = int16_t(wheel);
  const QVStatus r = beginTexture(g, APP_BIG_WHEEL_PLANE);
  if (r < 0) {
    g->drawToScreen();
    return r;
  }
  const int32_t ww = m_stripWidth16 / 16 / APP_WHEEL_WEDGES;
  const int16_t h = textureHeight();
  for (int i = 0; i < APP_WHEEL_WEDGES; ++i) {
    const AppWheelWedge& e = AppWheelWedgeAt(wheel, i);
    const int16_t x = int16_t(i * ww);
    if (wheel == 4)
      g->fillRect(x, 0, int16_t(ww), h, 0, 255,
                  CQVFGraphics::makeColour(uint8_t(e.red), uint8_t(e.green), uint8_t(e.third)));
    g->drawBlob(e.label, x, 0, 0, 255);
  }
  // The specials of the new wheel come on; those taken on an earlier wheel stay off.
  switch (wheel) {
    case 1:
      setSpecialPresent(APP_WEDGE_WILD_CARD, 1);
      setSpecialPresent(APP_WEDGE_FREE_SPIN, 1);
      break;
    case 2: setSpecialPresent(APP_WEDGE_JACKPOT, 1); break;
    case 3:
      setSpecialPresent(APP_WEDGE_MYSTERY, 1);
      setSpecialPresent(APP_WEDGE_JACKPOT, 0);
      break;
    default: break;
  }
  endTexture(g);
  return 0;
}

QVStatus CAppBigWheel::render(uint16_t planeId, const QVRect& rect, uint8_t rotation) {
  return paint(planeId, rect, rotation);
}

void CAppBigWheel::restoreWedge(uint16_t wedge) {
  if (wedge >= APP_WHEEL_WEDGES || m_wheelIndex < 0 || m_wheelIndex >= APP_WHEEL_COUNT) return;
  const AppWheelWedge& e = AppWheelWedgeAt(m_wheelIndex, wedge);
  // Only a special's third field names a picture.
  if (e.value < APP_WEDGE_WILD_CARD || e.value > APP_WEDGE_FREE_SPIN) return;
  CQVFGraphics* g = graphicsService();
  if (!g || !QVGetPlane(APP_BIG_WHEEL_PLANE, 0)) return;
  g->flush();
  if (g->setDrawTarget(APP_BIG_WHEEL_PLANE) < 0) {
    g->drawToScreen();
    return;
  }
  g->resetClip();
  const int32_t ww = m_stripWidth16 / 16 / APP_WHEEL_WEDGES;
  g->drawBlob(e.third, int16_t(wedge * ww), 0, 0, 255);
  endTexture(g);
}

uint32_t CAppBigWheel::valueAt(uint8_t rotation, uint8_t deflected) {
  const int32_t texW = m_stripWidth16 / 16;
  const int32_t ww = texW / APP_WHEEL_WEDGES;
  if (ww <= 0 || m_wheelIndex < 0 || m_wheelIndex >= APP_WHEEL_COUNT) return 0;
  const int32_t x = texW * rotation / 256;
  int32_t i = x / ww;
  const int32_t rem = x % ww;
  if (deflected && rem > ww - QVFLayout(kNearEdgeEntry)) ++i;
  if (i >= APP_WHEEL_WEDGES) i = 0;
  const uint32_t value = AppWheelWedgeAt(m_wheelIndex, i).value;
  if (IsSpecial(value) && !specialPresent(value))
    return value == APP_WEDGE_MYSTERY ? kMysteryTaken : AppWheelWedgeAt(0, i).value;
  return value;
}

// The small wheel.

CAppSmallWheel::CAppSmallWheel(CQVFObject* parent, const QVRect& band, int16_t stripHeight, int16_t radius,
                               int16_t, int16_t centreY)
    : CAppWheel(parent, band, centreY) {
  m_radius16 = int32_t(radius) * 16;
  m_stripHeight16 = int32_t(stripHeight) * 16;
  m_stripWidth16 = int32_t(double(radius) * 100.5309648);
}

void CAppSmallWheel::buildLookupRows(uint8_t all) { buildRows(all, m_radius16); }

QVStatus CAppSmallWheel::buildWheelTexture(uint16_t, uint16_t wheel) {
  if (wheel >= APP_WHEEL_COUNT) return QVSTATUS_BADSTATE;
  CQVFGraphics* g = graphicsService();
  if (!g) return QVSTATUS_BADSTATE;
  m_wheelIndex = int16_t(wheel);
  const QVStatus r = beginTexture(g, APP_SMALL_WHEEL_PLANE);
  if (r < 0) {
    g->drawToScreen();
    return r;
  }
  const int32_t w = m_stripWidth16 / 16;
  const int16_t h = textureHeight();
  for (int i = 0; i < APP_WHEEL_WEDGES; ++i) {
    const AppWheelWedge& e = AppWheelWedgeAt(0, i);
    const int32_t x0 = i * w / APP_WHEEL_WEDGES, x1 = (i + 1) * w / APP_WHEEL_WEDGES;
    g->fillRect(int16_t(x0), 0, int16_t(x1 - x0), h, 0, 255,
                CQVFGraphics::makeColour(uint8_t(e.red), uint8_t(e.green), uint8_t(e.third)));
  }
  const int16_t hub = std::max<int16_t>(QVFLayout(kHubTopEntry), 0);
  if (hub < h) g->fillRect(0, hub, int16_t(w), int16_t(h - hub), 0, 255, CQVFGraphics::makeColour(0, 180, 0));
  endTexture(g);
  return 0;
}

QVStatus CAppSmallWheel::render(uint16_t planeId, const QVRect& rect, uint8_t rotation) {
  return paint(planeId, rect, rotation);
}

CAppWheel* AppFindWheel(const CQVFObject* application, bool big) {
  if (!application) return nullptr;
  for (CAppWheel* w = g_liveWheels; w; w = w->m_nextLive)
    if (w->parent() == application && w->m_big == big) return w;
  return nullptr;
}

CAppBigWheel* AppFindBigWheel(const CQVFObject* application) {
  return static_cast<CAppBigWheel*>(AppFindWheel(application, true));
}
CAppSmallWheel* AppFindSmallWheel(const CQVFObject* application) {
  return static_cast<CAppSmallWheel*>(AppFindWheel(application, false));
}
