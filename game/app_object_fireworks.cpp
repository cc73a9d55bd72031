// Fireworks: the shells' flight and burst, the spark pool's motion and fading, and the sparks'
// additive stamps blended straight into the drawing plane.
#include "game/app_object_fireworks.h"

#include <new>

#include "core/qv_plane.h"
#include "core/qv_system.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_metrics.h"

namespace {
// Flies shells and sparks in layout units and blends the sparks into an RGB565 plane. An update
// steps the sparks first and the shells after, so a spark a shell emits is first moved one update
// later. Shells reach the spark pool through the fireworks object they find by kind. Drawing turns
// living sparks into queued pixels, and flush adds those to the plane and empties the queue. The
// spark pool's init picks the stamps and resets slot and queue, so it comes before the first
// update.
constexpr uint16_t kWhite = 0xFFFF;

// Without a scaler the value passes unchanged, so units and pixels coincide.
int32_t Scale(QVFScaleFunc f, int32_t v) { return f ? f(v) : v; }
// Signed, because callers subtract and negate the result, which would wrap in unsigned arithmetic.
int32_t Random(uint32_t n) { return int32_t(QVRandom(n)); }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

// clang-format off
const CAppObjectSparks::Grid CAppObjectSparks::kSmallGrid = {
    0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 2, 0, 0, 0,
    0, 0, 2, 3, 2, 0, 0,
    0, 0, 0, 2, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0,
};
const CAppObjectSparks::Grid CAppObjectSparks::kMediumGrid = {
    0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 1, 0, 0, 0,
    0, 0, 2, 3, 2, 0, 0,
    0, 1, 3, 3, 3, 1, 0,
    0, 0, 2, 3, 2, 0, 0,
    0, 0, 0, 1, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0,
};
const CAppObjectSparks::Grid CAppObjectSparks::kLargeGrid = {
    0, 0, 1, 1, 1, 0, 0,
    0, 1, 2, 3, 2, 1, 0,
    1, 2, 3, 3, 3, 2, 1,
    1, 3, 3, 3, 3, 3, 1,
    1, 2, 3, 3, 3, 2, 1,
    0, 1, 2, 3, 2, 1, 0,
    0, 0, 1, 1, 1, 0, 0,
};
// clang-format on

// ---------------------------------------------------------------------------------------------
// Rockets.

CAppObjectFirework::CAppObjectFirework(CQVFObject* parent) : CQVFObject(parent) {
  registerKind(APP_KIND_FIREWORK, this);
  m_application = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  m_fireworks = findByKind<CAppObjectFireworks>(APP_KIND_FIREWORKS);
}

int CAppObjectFirework::update() {
  // The position moves by the old speed, before drag and gravity change it.
  x -= vx;
  y -= vy;
  // The sideways speed does not settle: an even vx ends up swinging between 0 and 2, an odd one
  // between 1 and -1.
  vx = vx < 1 ? vx + 2 : vx - 2;
  vy -= 16;
  return 1;
}

CAppObjectFireworkShell::CAppObjectFireworkShell(CQVFObject* parent, int32_t startX, int32_t startY)
    : CAppObjectFirework(parent) {
  x = startX;
  y = startY;
  // The middle is halved in pixels and then converted, so it compares with x in units.
  const int32_t centre =
      Scale(m_application ? m_application->xToUnits() : nullptr, QVFLayout(QVF_LAYOUT_DESIGN_WIDTH) / 2);
  // vx is subtracted each frame, so a positive vx moves left: toward the middle either way.
  if (x > centre)
    vx = 150 + Random(250);
  else if (x < centre)
    vx = -150 - Random(250);
  else
    vx = Random(150);
  // At 16 less per update the climb lasts 29 to 49 updates: 456 is down to 8 after 28 and to -8
  // after 29, which sets off the burst.
  vy = 456 + Random(327);
  static const uint8_t kColours[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                         {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
  const uint8_t* c = kColours[Random(6)];
  colour = CQVFGraphics::makeColour(c[0], c[1], c[2]);
  sparkCount = int16_t(50 + Random(50));
}

int CAppObjectFireworkShell::update() {
  (void)CAppObjectFirework::update();
  // Without a pool the shell still flies and ends; it just leaves no sparks.
  CAppObjectSparks* sparks = m_fireworks ? m_fireworks->sparks() : nullptr;
  if (vy > 0) {
    if (sparks) {
      // Shells subtract their speed and sparks add theirs, so adding a and b goes back along the
      // path. k runs 0, 0, 1, 1, 2, 2: with vx at 300, pairs start at x, x + 100 and x + 200,
      // filling the gap behind the shell.
      const int32_t a = vx / 3, b = vy / 3;
      for (int i = 0; i < 6; ++i) {
        const int32_t k = i / 2;
        const int32_t svx = a + Random(64);
        const int32_t svy = b + Random(64);
        sparks->addSpark(x + k * a, y + k * b, svx, svy, 150, kWhite, -3, 0);
      }
    }
    return 1;
  }
  if (sparks)
    for (int16_t i = 0; i < sparkCount; ++i) {
      // Drawn in its own statement, since the order of two calls within one expression is not
      // fixed and the spread would depend on it.
      const int32_t r1 = Random(256);
      // The difference of two draws spreads evenly around zero, and -vx carries the shell's motion
      // over in the sparks' sign: a vx of 100 centres the burst on -50.
      const int32_t svx = (r1 - vx - Random(256)) / 2;
      const int32_t r2 = Random(256);
      const int32_t svy = (r2 - vy - Random(256)) / 2;
      const int16_t life = int16_t(300 + Random(600));
      const int16_t fade = int16_t(-1 - Random(2));
      sparks->addSpark(x, y, svx, svy, life, colour, fade, 1);
    }
  // The 0 makes the owner erase the shell, so the burst happens once.
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The spark pool.

CAppObjectSparks::CAppObjectSparks(CQVFObject* parent) : CQVFObject(parent) {
  registerKind(APP_KIND_SPARKS, this);
}

QVStatus CAppObjectSparks::init() {
  m_application = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  m_nextSlot = 0;
  m_queueCount = 0;
  for (CAppSpark& s : m_sparks) s = CAppSpark{};
  for (CAppSparkPixel& p : m_queue) p = CAppSparkPixel{};
  const uint16_t mode = m_application ? m_application->screenModeCode() : QV_GRAPHICS_MODE_NONE;
  // Chosen once here, so a change of screen mode needs another init.
  m_stampsOn = stampsForMode(mode, &m_smallStamp, &m_bigStamp);
  return 0;
}

uint8_t CAppObjectSparks::stampsForMode(uint16_t mode, const uint8_t** smallGrid, const uint8_t** bigGrid) {
  // Without graphics (no mode) a spark is one pixel, as in the smallest modes.
  if (mode != QV_GRAPHICS_MODE_NONE && mode >= 74) {
    *smallGrid = kMediumGrid;
    *bigGrid = kLargeGrid;
    return 1;
  }
  if (mode >= 67 && mode <= 73) {
    *smallGrid = kSmallGrid;
    *bigGrid = kMediumGrid;
    return 1;
  }
  *smallGrid = *bigGrid = nullptr;
  return 0;
}

void CAppObjectSparks::markSpark(const CAppSpark& s) const {
  CQVFGraphics* g = m_application ? m_application->graphics() : nullptr;
  if (!g) return;
  const int32_t px = Scale(m_application->xToPixels(), s.x), py = Scale(m_application->yToPixels(), s.y);
  // The 8 x 8 area from px - 4 to px + 3 covers the 7 x 7 stamp, which reaches 3 pixels to either
  // side.
  g->markDirty(int16_t(px - 4), int16_t(py - 4), 8, 8);
}

void CAppObjectSparks::addSpark(int32_t x, int32_t y, int32_t vx, int32_t vy, int16_t life, uint16_t colour,
                                int16_t fadeStep, uint8_t bigStamp) {
  CAppSpark& s = m_sparks[m_nextSlot];
  m_nextSlot = uint16_t(m_nextSlot + 1 >= kPoolSize ? 0 : m_nextSlot + 1);
  // Marked before the slot is overwritten; afterwards the old position is lost and its last stamp
  // could stay on the screen.
  if (s.life > 0) markSpark(s);  // the full pool overwrites its oldest spark
  s = CAppSpark{x, y, vx, vy, life, fadeStep, colour, bigStamp};
  markSpark(s);
}

uint16_t CAppObjectSparks::liveCount() const {
  uint16_t n = 0;
  for (const CAppSpark& s : m_sparks)
    if (s.life > 0) ++n;
  return n;
}

void CAppObjectSparks::update() {
  QVFScaleFunc xu = m_application ? m_application->xToUnits() : nullptr;
  QVFScaleFunc yu = m_application ? m_application->yToUnits() : nullptr;
  CQVFGraphics* g = m_application ? m_application->graphics() : nullptr;
  const int32_t w = g ? g->screenWidth() : 0, h = g ? g->screenHeight() : 0;
  // The margin of 4 pixels keeps a moved spark's stamp inside the screen. Without an application
  // the bounds are 4 and -4, which no position meets, so the sparks end at their first update.
  const int32_t minX = Scale(xu, 4), maxX = Scale(xu, w - 4);
  const int32_t minY = Scale(yu, 4), maxY = Scale(yu, h - 4);
  CQVFMetrics* metrics = m_application ? m_application->metrics() : nullptr;
  // The delta shortens life only; motion, drag and fading take one step per update however long
  // the frame was.
  const int32_t dt = int32_t(metrics ? metrics->frameDelta(1, 20) : 1);
  for (CAppSpark& s : m_sparks) {
    if (s.life <= 0) continue;
    markSpark(s);
    s.life = int16_t(s.life - dt);
    if (s.life <= 0) continue;
    // Unlike a shell's, this drag stops at zero: a vx of 1 becomes 0, not -1.
    if (s.vx >= 1)
      s.vx = s.vx - 2 < 0 ? 0 : s.vx - 2;
    else if (s.vx < 0)
      s.vx = s.vx + 2 > 0 ? 0 : s.vx + 2;
    s.vy += 16;
    s.y += s.vy;
    s.x += s.vx;
    const int32_t r = Clamp((s.colour >> 11) + s.fadeStep, 0, 31);
    // Green has 6 bits to the others' 5, so it fades by twice the step to keep the hue. A white
    // trail spark with step -3 is black by its eleventh update, if its life lasts that long.
    const int32_t gr = Clamp(((s.colour >> 5) & 63) + 2 * s.fadeStep, 0, 63);
    const int32_t b = Clamp((s.colour & 31) + s.fadeStep, 0, 31);
    s.colour = uint16_t(r << 11 | gr << 5 | b);
    if (s.x < minX || s.x >= maxX || s.y < minY || s.y >= maxY || s.colour == 0) {
      s.life = 0;
      continue;
    }
    markSpark(s);
  }
}

void CAppObjectSparks::draw() {
  m_queueCount = 0;
  if (!m_application) return;
  QVFScaleFunc xp = m_application->xToPixels(), yp = m_application->yToPixels();
  for (const CAppSpark& s : m_sparks)
    if (s.life > 0) stamp(Scale(xp, s.x), Scale(yp, s.y), s.colour, s.bigStamp);
  flush();
}

uint16_t CAppObjectSparks::levelColour(uint16_t c, uint8_t level) {
  switch (level) {
    case 1: return uint16_t((c & 0xE79D) >> 1);
    // Dropping the lowest bit of red and green keeps it from sliding into the next channel: 0xF800
    // becomes 0x7800, a red of 15.
    case 2: return uint16_t((c & 0xF7DF) >> 1);
    case 3: return c;
    default: return 0;
  }
}

void CAppObjectSparks::stamp(int32_t px, int32_t py, uint16_t colour, uint8_t big) {
  auto put = [this](int32_t x, int32_t y, uint16_t c) {
    if (m_queueCount >= kQueueSize) flush();
    // A negative coordinate wraps to a large value, -1 to 65535, so flush needs only its upper
    // bound test.
    m_queue[m_queueCount++] = CAppSparkPixel{uint16_t(x), uint16_t(y), c};
  };
  const uint8_t* grid = big ? m_bigStamp : m_smallStamp;
  if (!m_stampsOn || !grid) {
    put(px, py, colour);
    return;
  }
  for (int r = 0; r < 7; ++r)
    for (int k = 0; k < 7; ++k) {
      const uint8_t level = grid[r * 7 + k];
      if (level == 0) continue;
      const uint16_t c = levelColour(colour, level);
      // The offset of 3 puts the grid's middle cell on the spark's own pixel.
      if (c != 0) put(px - 3 + k, py - 3 + r, c);
    }
}

uint16_t CAppObjectSparks::addSaturated(uint16_t d, uint16_t colour) {
  // Moving green to the upper half leaves a free bit above each channel to catch its carry. Red
  // 0xF800 plus 0xF800 gives 0x1F000; bit 16 is set, so red is filled and 0xF800 comes out.
  auto spread = [](uint32_t x) { return (x | x << 16) & 0x07E0F81Fu; };
  uint32_t s = spread(d) + spread(colour);
  if (s & 0x20u) s |= 31;         // blue carried out
  if (s & 0x10000u) s |= 0xF800;  // red carried out
  if (s >> 27) s |= 0x07E00000u;  // green carried out
  s &= 0x07E0F81Fu;
  return uint16_t((s & 0xFFFF) | (s >> 16));
}

// A spark is stamped where it is, and a new one has not yet met the bounds test of update
// (a trail spark may start past an edge), so each pixel is clipped to the plane here.
void CAppObjectSparks::flush() {
  QVPlane* plane = g_drawPlane;
  if (plane && plane->colour) {
    const uint32_t w = uint32_t(plane->width < 0 ? 0 : plane->width);
    const uint32_t h = uint32_t(plane->height < 0 ? 0 : plane->height);
    const uint32_t stride = uint32_t(plane->stride < 0 ? 0 : plane->stride);
    for (uint16_t i = 0; i < m_queueCount; ++i) {
      const CAppSparkPixel& p = m_queue[i];
      if (p.x >= w || p.y >= h) continue;
      // The stride counts pixels, not bytes, because colour points to 16-bit values.
      uint16_t* d = plane->colour + size_t(p.y) * stride + p.x;
      *d = addSaturated(*d, p.colour);
    }
  }
  // Emptied even without a plane, or stale pixels would appear in a later frame.
  m_queueCount = 0;
}

// ---------------------------------------------------------------------------------------------
// The fireworks.

CAppObjectFireworks::CAppObjectFireworks() {
  registerKind(APP_KIND_FIREWORKS, this);
  m_sparks.reset(new (std::nothrow) CAppObjectSparks(this));
}

CAppObjectFireworks::~CAppObjectFireworks() {
  // Left to member destruction the pool would go first, being declared last; here the shells go
  // before it.
  m_shells.clear();
  m_sparks.reset();
}

QVStatus CAppObjectFireworks::init() {
  if (!m_sparks) return QVF_REPORT("app_object_fireworks", QVSTATUS_NOMEMORY);
  return m_sparks->init();
}

QVStatus CAppObjectFireworks::launch(int32_t x, int32_t y) {
  std::unique_ptr<CAppObjectFireworkShell> shell(new (std::nothrow) CAppObjectFireworkShell(this, x, y));
  if (!shell) return QVF_REPORT("app_object_fireworks", QVSTATUS_NOMEMORY);
  m_shells.push_back(std::move(shell));
  return 0;
}

void CAppObjectFireworks::update() {
  if (m_sparks) m_sparks->update();
  for (size_t i = 0; i < m_shells.size();) {
    if (m_shells[i]->update() == 0)
      m_shells.erase(m_shells.begin() + std::ptrdiff_t(i));
    else
      ++i;
  }
}

void CAppObjectFireworks::draw() {
  if (m_sparks) m_sparks->draw();
}
