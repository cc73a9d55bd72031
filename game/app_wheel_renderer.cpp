// The wheel renderers: the polar lookup table, the textures of both wheels, the per-pixel
// painting with 4-bit sub-pixel filtering, and the value under the pointer.
#include "game/app_wheel_renderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

AppWheelPaintPath g_paintPath = AppWheelPaintPath::Best;

// What one paint reads: the texture, its size, the wheel's width in 1/16 pixel and the
// rotation's shift of the columns.
struct PaintView {
  const uint16_t* tex;
  size_t stride;
  int32_t texW, texH;
  int32_t W, offset;
  int32_t rimRow;

  uint16_t texel(int32_t row, int32_t col) const {
    if (row < 0 || row >= texH) return 0;
    if (col >= texW) col -= texW;
    if (col < 0 || col >= texW) return 0;
    return tex[size_t(row) * stride + size_t(col)];
  }
};

// One pixel of the lookup table painted with every check: the rim's ring, the texture's edges
// and any u outside the wheel's width.
inline void PaintPlainPixel(const PaintView& t, AppWheelLookup e, uint16_t& D) {
  if (e.v <= -16) return;
  // The table's angles and the offset both lie in [0, W): one subtraction wraps their sum;
  // anything else takes the full remainder.
  int32_t u2 = e.u + t.offset;
  if (u2 >= t.W) u2 -= t.W;
  if (u2 < 0 || u2 >= t.W) {
    int64_t m = (int64_t(e.u) + t.offset) % t.W;
    if (m < 0) m += t.W;
    u2 = int32_t(m);
  }
  const int32_t c = u2 >> 4, fu = u2 & 15;
  const int32_t tr = e.v >> 4, fv = e.v & 15;
  int32_t cn = c + 1;
  if (cn == t.texW) cn = 0;
  if (tr < 0) {
    // The rim's anti-aliasing ring.
    const uint16_t a = t.texel(t.rimRow, c), b = t.texel(t.rimRow, cn);
    const uint16_t s = a == b ? a : Blend(b, a, uint32_t(fu));
    D = Blend(D, s, uint32_t(fv));
    return;
  }
  uint16_t p00, p01, p10, p11;
  if (tr + 1 < t.texH && c < t.texW && cn < t.texW) {
    // Inside the texture: the four texels read directly.
    const uint16_t* t0 = t.tex + size_t(tr) * t.stride;
    const uint16_t* t1 = t0 + t.stride;
    p00 = t0[c];
    p01 = t0[cn];
    p10 = t1[c];
    p11 = t1[cn];
  } else {
    p00 = t.texel(tr, c);
    p01 = t.texel(tr, cn);
    const bool last = tr >= t.texH - 1;
    p10 = last ? 0 : t.texel(tr + 1, c);
    p11 = last ? 0 : t.texel(tr + 1, cn);
  }
  if (p00 == p01 && p00 == p10 && p00 == p11) {
    D = p00;
    return;
  }
  const uint32_t top = Mix(Spread(p00), Spread(p01), uint32_t(fu));
  const uint32_t bottom = Mix(Spread(p10), Spread(p11), uint32_t(fu));
  D = Fold(Mix(top, bottom, uint32_t(fv)));
}

// A pixel inside the rim from the compact table: u below W, v at least 0 and its texture row
// not the last, W sixteen times the texture's width, so only the column's wrap is checked.
// Where the four texels agree the blend gives the texel itself, so it is always done: a test
// for agreement costs more in mispredicted branches at the pictures' edges than it saves.
inline uint16_t InsidePixel(const PaintView& t, uint32_t e) {
  int32_t u2 = int32_t(e & 0xFFFF) + t.offset;
  if (u2 >= t.W) u2 -= t.W;
  const int32_t c = u2 >> 4, fu = u2 & 15;
  const uint32_t v = e >> 16, fv = v & 15;
  const int32_t cn = c + 1 == t.texW ? 0 : c + 1;
  const uint16_t* t0 = t.tex + size_t(v >> 4) * t.stride;
  const uint16_t* t1 = t0 + t.stride;
  const uint16_t p00 = t0[c], p01 = t0[cn], p10 = t1[c], p11 = t1[cn];
  const uint32_t top = Mix(Spread(p00), Spread(p01), uint32_t(fu));
  const uint32_t bottom = Mix(Spread(p10), Spread(p11), uint32_t(fu));
  return Fold(Mix(top, bottom, fv));
}

void InsideRun(const PaintView& t, const uint32_t* e, uint16_t* d, int32_t n) {
  for (int32_t i = 0; i < n; ++i) d[i] = InsidePixel(t, e[i]);
}

#if defined(__x86_64__)
// The same eight pixels at a time: the column pairs of both texture rows gathered as one
// 32-bit load each (texel c in the low half, c + 1 in the high), the blends done exactly as
// Mix does them in 32-bit lanes. Where all four texels agree the blend gives the texel itself,
// so no lane needs the shortcut. A group with a pixel at the texture's last column (its right
// neighbour wraps to column 0) is painted one pixel at a time.
__attribute__((target("avx2"))) inline __m256i MixLanes(__m256i a, __m256i b, __m256i f2, __m256i mask) {
  const __m256i step = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(b, a), f2), 5);
  return _mm256_and_si256(_mm256_add_epi32(a, step), mask);
}
__attribute__((target("avx2"))) inline __m256i SpreadLanes(__m256i c16, __m256i mask) {
  return _mm256_and_si256(_mm256_or_si256(c16, _mm256_slli_epi32(c16, 16)), mask);
}

__attribute__((target("avx2"))) void InsideRunAvx2(const PaintView& t, const uint32_t* e, uint16_t* d,
                                                   int32_t n) {
  const __m256i mask = _mm256_set1_epi32(0x07E0F81F);
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  const __m256i fifteen = _mm256_set1_epi32(15);
  const __m256i offset = _mm256_set1_epi32(t.offset);
  const __m256i wLess1 = _mm256_set1_epi32(t.W - 1);
  const __m256i W = _mm256_set1_epi32(t.W);
  const __m256i lastCol = _mm256_set1_epi32(t.texW - 1);
  const __m256i stride = _mm256_set1_epi32(int32_t(t.stride));
  const int* base = reinterpret_cast<const int*>(t.tex);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e + i));
    __m256i u2 = _mm256_add_epi32(_mm256_and_si256(p, low16), offset);
    u2 = _mm256_sub_epi32(u2, _mm256_and_si256(_mm256_cmpgt_epi32(u2, wLess1), W));
    const __m256i c = _mm256_srli_epi32(u2, 4);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(c, lastCol))) {
      for (int k = 0; k < 8; ++k) d[i + k] = InsidePixel(t, e[i + k]);
      continue;
    }
    const __m256i fu2 = _mm256_slli_epi32(_mm256_and_si256(u2, fifteen), 1);
    const __m256i v = _mm256_srli_epi32(p, 16);
    const __m256i fv2 = _mm256_slli_epi32(_mm256_and_si256(v, fifteen), 1);
    const __m256i at0 = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(v, 4), stride), c);
    const __m256i g0 = _mm256_i32gather_epi32(base, at0, 2);
    const __m256i g1 = _mm256_i32gather_epi32(base, _mm256_add_epi32(at0, stride), 2);
    const __m256i s00 = SpreadLanes(_mm256_and_si256(g0, low16), mask);
    const __m256i s01 = SpreadLanes(_mm256_srli_epi32(g0, 16), mask);
    const __m256i s10 = SpreadLanes(_mm256_and_si256(g1, low16), mask);
    const __m256i s11 = SpreadLanes(_mm256_srli_epi32(g1, 16), mask);
    const __m256i top = MixLanes(s00, s01, fu2, mask);
    const __m256i bottom = MixLanes(s10, s11, fu2, mask);
    const __m256i m = MixLanes(top, bottom, fv2, mask);
    const __m256i folded = _mm256_or_si256(_mm256_and_si256(m, low16), _mm256_srli_epi32(m, 16));
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(folded, folded), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm256_castsi256_si128(packed));
  }
  for (; i < n; ++i) d[i] = InsidePixel(t, e[i]);
}

bool HasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#else
void InsideRunAvx2(const PaintView& t, const uint32_t* e, uint16_t* d, int32_t n) { InsideRun(t, e, d, n); }
bool HasAvx2() { return false; }
#endif

}  // namespace

AppWheelPaintPath AppWheelSetPaintPath(AppWheelPaintPath path) {
  const AppWheelPaintPath before = g_paintPath;
  g_paintPath = path;
  return before;
}

CAppWheel::CAppWheel(CQVFObject* parent, const QVRect& band, int16_t centreY) : CQVFObject(parent) {
  m_bandY = band.y;
  m_width = int16_t(std::max<int>(band.w, 0) & ~1);
  m_height = int16_t(std::max<int>(band.h, 0));
  m_centreY = centreY;
  const size_t entries = size_t(m_width) * size_t(m_height);
  if (entries) m_table.reset(new (std::nothrow) AppWheelLookup[entries]());
  if (m_height > 0) m_spans.reset(new (std::nothrow) int16_t[size_t(m_height) * 2]());
  if (entries && m_height > 0) {
    m_compact.reset(new (std::nothrow) uint32_t[entries]());
    m_runs.reset(new (std::nothrow) int16_t[size_t(m_height) * 3]());
    if (!m_compact || !m_runs) {
      m_compact.reset();
      m_runs.reset();
    }
  }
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
  buildCompactRow(r);
  ++m_nextRow;
}

void CAppWheel::buildCompactRow(int32_t r) {
  if (!m_compact || !m_runs || !m_spans) return;
  const AppWheelLookup* row = m_table.get() + size_t(r) * size_t(m_width);
  uint32_t* out = m_compact.get() + size_t(r) * size_t(m_width);
  int16_t* run = m_runs.get() + size_t(r) * 3;
  run[0] = run[1] = -1;
  run[2] = -1;
  const int32_t first = m_spans[size_t(r) * 2], end = m_spans[size_t(r) * 2 + 1];
  // The inside run: from the first pixel with v >= 0 to one past the last.
  int32_t a = first;
  while (a < end && row[a].v < 0) ++a;
  int32_t b = end;
  while (b > a && row[b - 1].v < 0) --b;
  int32_t deepest = -1;
  for (int32_t col = first; col < end; ++col) {
    const AppWheelLookup e = row[col];
    const bool inside = col >= a && col < b;
    // Every u within the wheel's width and 16 bits; v on the ring before and after the run,
    // inside it within 15 bits.
    if (e.u < 0 || e.u >= m_stripWidth16 || e.u > 0xFFFF) return;
    if (inside ? e.v < 0 || e.v > 0x7FFF : e.v <= -16 || e.v >= 0) return;
    out[col] = uint32_t(e.u) | uint32_t(uint16_t(int16_t(e.v))) << 16;
    if (inside) deepest = std::max(deepest, e.v >> 4);
  }
  run[0] = int16_t(a);
  run[1] = int16_t(b);
  run[2] = int16_t(deepest);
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

  PaintView t;
  t.tex = texPx;
  t.stride = size_t(tex->stride);
  t.texW = tex->width;
  t.texH = tex->height;
  t.W = m_stripWidth16;
  t.offset = int32_t(int64_t(rotation) * t.W / 256);
  t.rimRow = std::min<int32_t>(1, t.texH - 1);
  // The compact table serves a wheel exactly as wide as its texture: every column then lies on
  // the texture and only the last one's neighbour wraps.
  const bool compact = g_paintPath != AppWheelPaintPath::Plain && m_compact && m_runs && m_spans &&
                       int64_t(t.texW) * 16 == t.W;
  const bool vectors = compact && g_paintPath == AppWheelPaintPath::Best && HasAvx2();

  // Only the columns and rows that lie on the drawing plane.
  const int32_t cols = std::min<int32_t>(rect.w, m_width);
  const int32_t c0 = std::max<int32_t>(0, -int32_t(rect.x));
  const int32_t c1 = std::min<int32_t>(cols, int32_t(dst->width) - rect.x);
  const int32_t r0 = std::max<int32_t>(0, -int32_t(rect.y));
  // Rows the table does not hold yet are left alone.
  const int32_t r1 = std::min<int32_t>(m_nextRow, int32_t(dst->height) - rect.y);
  for (int32_t r = r0; r < r1; ++r) {
    const AppWheelLookup* row = m_table.get() + size_t(r) * size_t(m_width);
    uint16_t* d = dstPx + size_t(rect.y + r) * size_t(dst->stride) + rect.x;
    const int32_t from = m_spans ? std::max<int32_t>(c0, m_spans[size_t(r) * 2]) : c0;
    const int32_t to = m_spans ? std::min<int32_t>(c1, m_spans[size_t(r) * 2 + 1]) : c1;
    const int16_t* run = compact ? m_runs.get() + size_t(r) * 3 : nullptr;
    if (run && run[0] >= 0 && run[2] + 1 < t.texH) {
      // The ring's pixels before and after the inside run with every check, the run itself
      // from the compact table.
      const int32_t a = std::clamp<int32_t>(run[0], from, std::max(from, to));
      const int32_t b = std::clamp<int32_t>(run[1], a, std::max(a, to));
      for (int32_t col = from; col < a; ++col) PaintPlainPixel(t, row[col], d[col]);
      const uint32_t* e = m_compact.get() + size_t(r) * size_t(m_width);
      if (vectors)
        InsideRunAvx2(t, e + a, d + a, b - a);
      else
        InsideRun(t, e + a, d + a, b - a);
      for (int32_t col = b; col < to; ++col) PaintPlainPixel(t, row[col], d[col]);
      continue;
    }
    for (int32_t col = from; col < to; ++col) PaintPlainPixel(t, row[col], d[col]);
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
