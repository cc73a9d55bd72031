// The wheel gadgets: the eased spin, the pointer flappers and the blinking pointer, special
// wedges taken off the wheel, the value under the pointer, and the wheel's saved record.
#include "game/app_gadget_wheel.h"

#include <algorithm>
#include <new>

#include "base/qv_bytes.h"
#include "core/qv_rotate.h"
#include "core/qv_system.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_stream.h"

namespace {

constexpr const char* kSource = ".\\app_gadget_wheel";
constexpr const char* kSmallSource = ".\\app_gadget_wheel2";

constexpr uint16_t kBackgroundPlane = 4;
constexpr uint32_t kBlurTicks = 120;  // the flappers blur until this close to the end
constexpr uint32_t kBlinkPeriod = 80;
constexpr uint32_t kBlinkOn = 40;
constexpr uint16_t kSmallPointer = 3310;

// Flapper frames, in the order of the states: A, C, B, A2, A3.
enum { kFlapA = 0, kFlapC = 1, kFlapB = 2, kFlapA2 = 3, kFlapA3 = 4 };

// A picture placed at two layout entries (x, y), in screen pixels.
struct Placed {
  uint16_t blob;
  uint8_t xEntry, yEntry;
};
struct PlacedFlapper {
  uint16_t blob;  // plus the flapper's frame
  uint8_t flapper;
  uint8_t xEntry, yEntry;
};

// The pointer bases of three contestants, by the current contestant.
constexpr Placed kBases3[3][3] = {
    {{556, 134, 133}, {562, 132, 131}, {564, 130, 129}},
    {{554, 136, 135}, {558, 134, 133}, {563, 132, 131}},
    {{553, 138, 137}, {555, 136, 135}, {560, 134, 133}},
};
constexpr Placed kBase1 = {556, 134, 133};
constexpr Placed kBaseBonus = {599, 113, 112};
constexpr Placed kBonusCover = {598, 113, 112};
// Row c serves current contestant c, and each row has flapper A at entries 124 and 123: getValue
// asks for A's state alone. The blobs stand 4 apart, room for the frames 0 to 3.
constexpr PlacedFlapper kFlappers3[3][3] = {
    {{581, kFlapA, 124, 123}, {585, kFlapB, 122, 121}, {589, kFlapA3, 120, 119}},
    {{577, kFlapC, 126, 125}, {581, kFlapA, 124, 123}, {585, kFlapB, 122, 121}},
    {{573, kFlapA2, 128, 127}, {577, kFlapC, 126, 125}, {581, kFlapA, 124, 123}},
};
constexpr PlacedFlapper kFlapper1 = {581, kFlapA, 124, 123};
// The blink picture goes with the base at the same two entries: 557, 559 and 561 for the bases
// 556, 558 and 560 of contestants 0 to 2.
constexpr uint16_t kBlinkBase = 557;
constexpr uint8_t kBlinkX = 134, kBlinkY = 133;
constexpr uint8_t kSmallPointerX = 140, kSmallPointerY = 139;
// Flapper thresholds (entry 116 is also the renderer's near-edge width).
constexpr uint8_t kFlapLow = 115, kFlapMid = 116, kFlapHigh = 117, kFlapTop = 118;

// The wedges a special value stands on in the wedge table.
struct SpecialWedges {
  uint8_t count;
  uint8_t wedge[2];
};
// Indexed by value - 1. Wedge 11 is listed for the values 2 and 3, so removeSpecialWedge asks the
// wedge table which value the shown wheel holds there.
constexpr SpecialWedges kSpecialWedges[APP_WHEEL_SPECIALS] = {
    {1, {4, 0}}, {1, {11, 0}}, {2, {11, 17}}, {1, {18, 0}}, {1, {12, 0}},
};

void DrawAt(CQVFGraphics* g, uint16_t blob, uint8_t xEntry, uint8_t yEntry) {
  g->drawBlob(blob, QVFLayout(xEntry), QVFLayout(yEntry), 0, 255);
}

// Turns the distance since a peg into a frame. If entries 115 to 118 were 2, 5, 8 and 11, q = 1
// would give frame 1, 3 frame 0, 6 frame 3, 9 frame 2 and 12 frame 1 again.
uint8_t FlapperFrame(int32_t q) {
  if (q > QVFLayout(kFlapTop) || q < QVFLayout(kFlapLow)) return 1;
  if (q > QVFLayout(kFlapHigh)) return 2;
  if (q > QVFLayout(kFlapMid)) return 3;
  return 0;
}

bool IsSpecial(uint32_t value) { return value >= 1 && value <= APP_WHEEL_SPECIALS; }

}  // namespace

CAppGadgetWheel::CAppGadgetWheel() { setName(kTypeName); }
CAppGadgetWheel::CAppGadgetWheel(CQVFObject* parent) : CQVFGadget(parent) { setName(kTypeName); }
CAppGadgetWheel::~CAppGadgetWheel() = default;

// The renderer is looked up here and may be null; the other methods test for it. The size from the
// type part has to be set before layout, which aligns by m_rect.w.
QVStatus CAppGadgetWheel::initialise(const CQVFGadgetDesc* desc) {
  if (!findByKind(QVFKIND_APPLICATION)) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  m_renderer = AppFindBigWheel(m_application);
  if (desc) {
    m_id = desc->id;
    m_xAnchor = desc->x;
    m_yAnchor = desc->y;
    m_alignment = desc->alignment;
    if (const auto* part = static_cast<const AppWheelGadgetDesc*>(desc->part.custom)) {
      m_rect.w = int16_t(part->width);
      m_rect.h = int16_t(part->height);
    }
  }
  layout();
  // Positions count 256ths of a turn, 0 to 255.
  m_startPosition = m_position = uint16_t(QVRandom(256) & 0xFF);
  for (uint32_t v = 1; v <= APP_WHEEL_SPECIALS; ++v) {
    m_specialFlags[v - 1] = 0;
    if (m_renderer) m_renderer->setSpecialPresent(v, 0);
  }
  m_paused = 0;
  return 0;
}

void CAppGadgetWheel::layout() {
  CQVFGadget::layout();
  int32_t x = m_xAnchor.position;
  if (m_alignment == 1) x -= m_rect.w / 2;
  if (m_alignment == 2) x -= m_rect.w;
  m_rect.x = int16_t(x);
  m_rect.y = m_yAnchor.position;
}

// The wedges are restored only after the texture is built, as a later build would paint over them.
// The renderer's flags are then copied, so that serialise saves the same set. An index out of
// range changes nothing.
void CAppGadgetWheel::setWheel(uint16_t wheel) {
  if (wheel >= APP_WHEEL_COUNT) return;
  m_wheelIndex = wheel;
  if (m_renderer) {
    (void)m_renderer->buildWheelTexture(APP_BIG_WHEEL_PLANE, wheel);
    // The wild card and the free spin stay off once taken, until a new game.
    if (!m_renderer->specialPresent(APP_WEDGE_WILD_CARD)) removeSpecialWedge(APP_WEDGE_WILD_CARD);
    if (!m_renderer->specialPresent(APP_WEDGE_FREE_SPIN)) removeSpecialWedge(APP_WEDGE_FREE_SPIN);
    applyRendererFlags();
  }
  markDirty();
}

void CAppGadgetWheel::applyRendererFlags() {
  if (!m_renderer) return;
  for (uint32_t v = 1; v <= APP_WHEEL_SPECIALS; ++v) m_specialFlags[v - 1] = m_renderer->specialPresent(v);
}

void CAppGadgetWheel::setActive(uint8_t active) {
  markDirty();
  m_active = active ? 1 : 0;
}

// Sets the spin up; advance moves it. The distance is in 256ths of a turn: strength 0 gives 192
// (three quarters of a turn), 50 gives 288, and 100 or more gives 384 (one and a half turns).
void CAppGadgetWheel::spin(uint32_t strength) {
  if (m_renderer) m_renderer->buildLookupRows(1);
  strength = std::min<uint32_t>(strength, 100);
  m_spinning = 1;
  m_spinDuration = 400 + QVRandom(200);
  m_spinDistance = 192 + strength * 192 / 100;
  m_spinElapsed = 0;
  // advance reckons each position from this start and the elapsed time, not from the frame before,
  // so rounding does not add up.
  m_startPosition = m_position;
}

// Only puts the clock at the end: the next advance that is not paused moves the wheel to its final
// position, sets the flappers and clears m_spinning. The value under the pointer is not final
// before that.
void CAppGadgetWheel::finishSpin() { m_spinElapsed = m_spinDuration; }

uint32_t CAppGadgetWheel::getValue() {
  if (!m_renderer) return 0;
  return m_renderer->valueAt(uint8_t(m_position), m_flapperStates[kFlapA] != 0 ? 1 : 0);
}

void CAppGadgetWheel::removeSpecialWedge(uint32_t value) {
  if (!IsSpecial(value)) return;
  m_specialFlags[value - 1] = 0;
  if (m_renderer) {
    m_renderer->setSpecialPresent(value, 0);
    const int16_t wheel = m_renderer->wheelIndex();
    const SpecialWedges& s = kSpecialWedges[value - 1];
    // Only a wedge that holds this special on the shown wheel has a plain picture beneath.
    for (int i = 0; i < s.count; ++i)
      if (wheel >= 0 && wheel < APP_WHEEL_COUNT && AppWheelWedgeAt(wheel, s.wedge[i]).value == value)
        m_renderer->restoreWedge(s.wedge[i]);
  }
  markDirty();
}

void CAppGadgetWheel::update() { advance(); }

void CAppGadgetWheel::advance() {
  const CQVFMetrics* metrics = m_application ? m_application->metrics() : nullptr;
  if (m_spinning && !m_paused) {
    // At least one tick a frame, so a spin that is not paused comes to its end; the cap of 50
    // limits the jump after a slow frame.
    const uint32_t dt = metrics ? metrics->frameDelta(1, 50) : 1;
    m_spinElapsed = m_spinElapsed + dt >= m_spinDuration ? m_spinDuration : m_spinElapsed + dt;
    // A restored record may hold a spin of duration 0: the position stays, the division is
    // skipped, and the test below ends the spin at once.
    if (m_spinDuration == 0) {
      m_spinElapsed = 0;
    } else {
      // A quarter sine from the rotation table, fast at first and slowing to a stop.
      const uint32_t x = uint32_t(uint64_t(m_spinElapsed) * 1008 / m_spinDuration);
      // x runs from 0 to 1008, which is 63 table steps of 16 parts: halfway, x = 504 gives step
      // 31, part 8. The end is step 63, part 0, so i + 1 never passes 64.
      const uint32_t i = std::min<uint32_t>(x >> 4, 63), f = x & 15;
      const int32_t s0 = g_rotationTable[i].sine, s1 = g_rotationTable[i + 1].sine;
      // Sixteen times the sine interpolated between two entries: for s0 = 100, s1 = 104 and f = 8
      // it is 1600 + 32 = 1632, or 16 * 102. The shift by 12 below takes out this 16 and a further
      // 256.
      const int64_t e = 16 * s0 + (16 * (s1 - s0) * int32_t(f)) / 16;
      const int64_t turned = (e * int64_t(m_spinDistance)) >> 12;
      // The wheel turns towards lower positions. In C++ the remainder keeps the sign, so 256 is
      // added: from 10, a turn of 288 gives -278, then -22, then 234.
      m_position = uint16_t(((int64_t(m_startPosition) - turned) % 256 + 256) % 256);
    }
    // The flappers: a blur while the wheel is fast, then a flick as each peg passes.
    const int32_t texW = m_renderer ? m_renderer->stripWidth16() / 16 : 0;
    // Pegs are taken to stand a third of a wedge apart on the strip. The value is 0 without a
    // renderer, so it is tested before it divides.
    const int32_t third = texW / APP_WHEEL_WEDGES / 3;
    // Signed, so that a spin shorter than kBlurTicks gives a negative limit and skips the blur
    // instead of wrapping round.
    if (int64_t(m_spinElapsed) < int64_t(m_spinDuration) - int64_t(kBlurTicks)) {
      const uint8_t frame = (m_spinElapsed & 15) < 8 ? 2 : 3;
      std::fill(std::begin(m_flapperStates), std::end(m_flapperStates), frame);
    } else if (third > 0) {
      const int32_t stripX = int32_t(m_position) * texW / 256;
      // With a strip of 1536 and third = 21, position 128 lies at 768, so m = 12; B then uses 15
      // and C uses 25 % 21 = 4. The offsets let the flappers flick at different moments.
      const int32_t m = stripX % third;
      const uint8_t a = FlapperFrame(m);
      m_flapperStates[kFlapA] = m_flapperStates[kFlapA2] = m_flapperStates[kFlapA3] = a;
      m_flapperStates[kFlapB] = FlapperFrame((m + 3) % third);
      m_flapperStates[kFlapC] = FlapperFrame((m + 13) % third);
    } else {
      std::fill(std::begin(m_flapperStates), std::end(m_flapperStates), uint8_t(0));
    }
    // Tested after the position and the flappers are set, so both belong to the resting wheel when
    // m_spinning clears.
    if (m_spinElapsed >= m_spinDuration) {
      m_spinning = 0;
      m_startPosition = m_position;
    }
    markDirty();
    if (m_application) m_application->resetIdleFrames();
  }
  if (m_active && !m_paused) {
    m_blinkTimer += metrics ? metrics->frameDelta(0, 10) : 0;
    if (m_blinkTimer >= kBlinkPeriod) m_blinkTimer = 0;
    markDirty();
    if (m_application) m_application->resetIdleFrames();
  }
}

void CAppGadgetWheel::drawPointers(const QVRect&) {
  CQVFGraphics* g = m_graphics;
  const uint8_t c = m_currentContestant <= 2 ? m_currentContestant : 0;
  if (m_pointerLayout == 1) {
    DrawAt(g, kBase1.blob, kBase1.xEntry, kBase1.yEntry);
  } else if (m_pointerLayout == 4) {
    DrawAt(g, kBaseBonus.blob, kBaseBonus.xEntry, kBaseBonus.yEntry);
  } else {
    for (const Placed& p : kBases3[c]) DrawAt(g, p.blob, p.xEntry, p.yEntry);
  }
  if (m_blinkTimer < kBlinkOn && m_pointerLayout < 4)
    DrawAt(g, uint16_t(kBlinkBase + 2 * c), kBlinkX, kBlinkY);
}

void CAppGadgetWheel::drawFlappers(const QVRect&) {
  CQVFGraphics* g = m_graphics;
  const uint8_t c = m_currentContestant <= 2 ? m_currentContestant : 0;
  auto one = [&](const PlacedFlapper& f) {
    DrawAt(g, uint16_t(f.blob + m_flapperStates[f.flapper]), f.xEntry, f.yEntry);
  };
  if (m_pointerLayout == 1 || m_pointerLayout == 4) {
    one(kFlapper1);
    if (m_pointerLayout == 4) DrawAt(g, kBonusCover.blob, kBonusCover.xEntry, kBonusCover.yEntry);
  } else {
    for (const PlacedFlapper& f : kFlappers3[c]) one(f);
  }
}

void CAppGadgetWheel::draw(const QVRect& screen, uint8_t) {
  if (!m_active || !m_graphics || !isDirty()) return;
  // Painted from back to front: the background, the pointer bases, the wheel over them, then the
  // flappers over the wheel.
  m_graphics->drawPlanePart(kBackgroundPlane, 0, 0, screen.w, screen.h, screen.x, screen.y);
  drawPointers(screen);
  if (m_renderer) (void)m_renderer->render(APP_BIG_WHEEL_PLANE, screen, uint8_t(m_position));
  drawFlappers(screen);
}

uint32_t CAppGadgetWheel::serialisedSize(uint16_t version) {
  return version >= 1 ? APP_WHEEL_RECORD_SIZE : 0;
}

QVStatus CAppGadgetWheel::serialise(QVStream* stream) {
  // A fixed record with big-endian numbers: 22 bytes of state, then one byte per special. The
  // spin's start, distance and clock are in it, so a spin saved halfway goes on from there after a
  // read.
  uint8_t rec[APP_WHEEL_RECORD_SIZE] = {};
  if (QVStreamDirection(stream) != 1) {
    rec[0] = m_active;
    rec[1] = m_spinning;
    QVPutU32BE(rec + 2, m_spinDuration);
    QVPutU32BE(rec + 6, m_spinDistance);
    QVPutU32BE(rec + 10, m_spinElapsed);
    QVPutU16BE(rec + 14, m_startPosition);
    QVPutU16BE(rec + 16, m_position);
    QVPutU16BE(rec + 18, m_wheelIndex);
    rec[20] = m_currentContestant;
    rec[21] = m_pointerLayout;
    for (int i = 0; i < APP_WHEEL_SPECIALS; ++i) rec[22 + i] = m_specialFlags[i];
    const QVStatus r = QVStreamSerialiseBytes(stream, APP_WHEEL_RECORD_SIZE, rec, 1);
    if (r < 0) return QVF_REPORT(kSource, r);
    return 0;
  }

  QVStatus r = QVStreamSerialiseBytes(stream, APP_WHEEL_RECORD_SIZE, rec, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  // The whole record is checked before anything changes.
  QVByteReader in(rec, sizeof rec);
  const uint8_t active = in.u8(), spinning = in.u8();
  const uint32_t duration = in.u32be(), distance = in.u32be(), elapsed = in.u32be();
  const uint16_t start = in.u16be(), position = in.u16be(), wheel = in.u16be();
  const uint8_t contestant = in.u8(), pointerLayout = in.u8();
  uint8_t flags[APP_WHEEL_SPECIALS];
  bool flagsOk = true;
  for (uint8_t& f : flags) {
    f = in.u8();
    flagsOk = flagsOk && f <= 1;
  }
  // These limits guard later use: elapsed must not pass the duration, positions must fit the 256
  // steps, and the contestant picks a row in tables of three. Pointer layout 2 is refused.
  const bool ok = in.ok() && active <= 1 && spinning <= 1 && elapsed <= duration && start <= 255 &&
                  position <= 255 && wheel < APP_WHEEL_COUNT && contestant <= 2 &&
                  (pointerLayout == 1 || pointerLayout == 3 || pointerLayout == 4) && flagsOk;
  if (!ok) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  markDirty();
  m_active = active;
  m_spinning = spinning;
  m_spinDuration = duration;
  m_spinDistance = distance;
  m_spinElapsed = elapsed;
  m_startPosition = start;
  m_position = position;
  m_wheelIndex = wheel;
  m_currentContestant = contestant;
  m_pointerLayout = pointerLayout;
  std::copy(std::begin(flags), std::end(flags), std::begin(m_specialFlags));
  if (m_renderer) {
    // The stored wheel, with the specials that were already gone taken off again.
    m_renderer->buildLookupRows(1);
    (void)m_renderer->buildWheelTexture(APP_BIG_WHEEL_PLANE, wheel);
    // The flag of each special goes to the renderer, but only the wild card and the free spin are
    // also taken off the new texture.
    for (uint32_t v = 1; v <= APP_WHEEL_SPECIALS; ++v) m_renderer->setSpecialPresent(v, flags[v - 1]);
    for (uint32_t v = APP_WEDGE_WILD_CARD; v <= APP_WEDGE_FREE_SPIN; ++v)
      if (!flags[v - 1]) removeSpecialWedge(v);
  }
  markDirty();
  return 0;
}

// The small wheel.

CAppGadgetSmallWheel::CAppGadgetSmallWheel() { setName(kTypeName); }
CAppGadgetSmallWheel::CAppGadgetSmallWheel(CQVFObject* parent) : CAppGadgetWheel(parent) {
  setName(kTypeName);
}
CAppGadgetSmallWheel::~CAppGadgetSmallWheel() = default;

QVStatus CAppGadgetSmallWheel::initialise(const CQVFGadgetDesc* desc) {
  if (!findByKind(QVFKIND_APPLICATION)) return QVF_REPORT(kSmallSource, QVSTATUS_BADSTATE);
  // Calls the gadget base directly, not the big wheel's initialise, which would look up the other
  // renderer and clear the special flags.
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSmallSource, r);
  m_renderer = AppFindSmallWheel(m_application);
  if (m_renderer) {
    (void)m_renderer->buildWheelTexture(APP_SMALL_WHEEL_PLANE, 0);
    m_renderer->buildLookupRows(1);
  }
  if (desc) {
    m_id = desc->id;
    m_xAnchor = desc->x;
    m_yAnchor = desc->y;
    m_alignment = desc->alignment;
    if (const auto* part = static_cast<const AppWheelGadgetDesc*>(desc->part.custom)) {
      m_rect.w = int16_t(part->width);
      m_rect.h = int16_t(part->height);
    }
  }
  layout();
  m_startPosition = m_position = uint16_t(QVRandom(256) & 0xFF);
  m_pointerFrame = 0;
  return 0;
}

void CAppGadgetSmallWheel::update() {
  if (m_spinning && !m_paused) {
    // One step per update while spinning, whatever the frame time: 0, 1, 2, 0. It comes before the
    // base update, which may clear m_spinning.
    m_pointerFrame = uint8_t((m_pointerFrame + 1) % 3);
    markDirty();
  }
  CAppGadgetWheel::update();
}

void CAppGadgetSmallWheel::draw(const QVRect& screen, uint8_t) {
  if (!m_active || !m_graphics || !isDirty()) return;
  if (m_renderer) (void)m_renderer->render(APP_SMALL_WHEEL_PLANE, screen, uint8_t(m_position));
  // Drawn after the wheel so that the pointer lies on top.
  m_graphics->drawBlob(uint16_t(kSmallPointer + m_pointerFrame), QVFLayout(kSmallPointerX),
                       QVFLayout(kSmallPointerY), 0, 255);
}

CQVFObject* AppCreateGadgetWheel() { return new (std::nothrow) CAppGadgetWheel; }
CQVFObject* AppCreateGadgetSmallWheel() { return new (std::nothrow) CAppGadgetSmallWheel; }
