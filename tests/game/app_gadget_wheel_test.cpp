// The wheel gadgets: binding to the application's renderers, the eased spin by strength with
// its clamped frame time, pausing, the flappers' blur and flicks, the value under the pointer,
// special wedges taken off (and kept off on later wheels), the pointers drawn by layout, the
// small wheel's pointer frames, and the 27-byte saved record: a hand-written fixture, every
// kind of damage refused with nothing changed, and the stored wheel rebuilt on a read.
#include "game/app_gadget_wheel.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "core/qv_system.h"
#include "platform/qv_headless.h"
#include "qvf/qvf_stream.h"
#include "tests/game/wheel_test_env.h"

namespace {

using vzwheel::L;
using vzwheel::PieceColour;
using vzwheel::StripColour;

std::deque<uint32_t> g_draws;
uint32_t Scripted(void*) {
  if (g_draws.empty()) return 0;
  const uint32_t v = g_draws.front();
  g_draws.pop_front();
  return v;
}

std::vector<uint8_t> Write(CAppGadgetWheel* g) {
  QVStream count = QVStream::Counting();
  EXPECT_EQ(g->serialise(&count), 0);
  std::vector<uint8_t> out(count.position);
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, out.data(), uint16_t(out.size()));
  EXPECT_EQ(g->serialise(&s), 0);
  EXPECT_EQ(s.position, count.position);
  return out;
}
QVStatus Read(CAppGadgetWheel* g, std::vector<uint8_t> bytes) {
  QVStream s = QVStream::Memory(QVSTREAM_READMEM, bytes.data(), uint16_t(bytes.size()));
  return g->serialise(&s);
}

// Active, spinning 500 ticks over 288 steps with 100 gone, from 200 now at 16, wheel 3,
// contestant 2 of three, the wild card, mystery and free spin on the wheel.
const std::vector<uint8_t> kRecord = {
    0x01, 0x01, 0x00, 0x00, 0x01, 0xF4, 0x00, 0x00, 0x01, 0x20, 0x00, 0x00, 0x00, 0x64,
    0x00, 0xC8, 0x00, 0x10, 0x00, 0x03, 0x02, 0x03, 0x01, 0x00, 0x01, 0x01, 0x00,
};

// A seed of the wheel record's fuzz target (fuzz/seeds/wheel_record.hex), by name.
std::vector<uint8_t> Seed(const std::string& name) {
  std::ifstream in(std::string(VZ_SOURCE_DIR) + "/fuzz/seeds/wheel_record.hex");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + " ", 0) != 0) continue;
    std::vector<uint8_t> bytes;
    for (size_t i = name.size() + 1; i + 1 < line.size(); i += 2)
      bytes.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
    return bytes;
  }
  return {};
}

// Rotations that put the pointer on a wedge of the big wheel.
constexpr uint8_t kAtWedge4 = 43, kAtWedge11 = 118, kAtWedge18 = 192;

class WheelGadget : public vzwheel::WheelEnv {
 protected:
  void SetUp() override {
    WheelEnv::SetUp();
    if (HasFatalFailure()) return;
    g_draws.clear();
    QVSetRandomSource(Scripted, nullptr);
    form = Open(2);
  }
  void TearDown() override {
    QVSetRandomSource(nullptr, nullptr);
    WheelEnv::TearDown();
  }
  template <class G>
  G* AddWheel(uint16_t id, uint32_t firstDraw) {
    g_draws.push_back(firstDraw);
    CQVFGadgetDesc d = vzgadget::Desc(id, QVFGADGET_CUSTOM, 120, L(169), 1);
    d.part.custom = &size;
    auto* g = new G;
    EXPECT_EQ(form->gadgets()->addGadget(&d, g), 0);
    return g;
  }
  // One frame of dt ticks for the gadget.
  void Frame(CAppGadgetWheel* g, uint32_t dt) {
    QVHeadlessAdvance(uint64_t(dt) * 10);
    app.metrics()->update();
    g->update();
  }
  // Spins from `from` with a scripted duration draw and runs it to its end.
  void SpinFrom(CAppGadgetWheel* g, uint16_t from, uint32_t strength, uint32_t durationDraw = 0) {
    g->setPosition(from);
    g_draws.push_back(durationDraw);
    g->spin(strength);
    g->finishSpin();
    Frame(g, 2);
  }

  bool AnyMarked() const {
    for (int r = 0; r < CQVFUpdateRegion::kCells; ++r)
      if (app.graphics()->updateRegion().dirtyMask(r)) return true;
    return false;
  }

  AppWheelGadgetDesc size{240, 104};
  vzgadget::LogForm* form = nullptr;
};

TEST_F(WheelGadget, InitialiseNeedsTheApplication) {
  CAppGadgetWheel alone;
  CQVFGadgetDesc d = vzgadget::Desc(1305, QVFGADGET_CUSTOM, 0, 0);
  EXPECT_EQ(alone.initialise(&d), QVSTATUS_BADSTATE);
  EXPECT_EQ(alone.renderer(), nullptr);
  CAppGadgetSmallWheel small2;
  EXPECT_EQ(small2.initialise(&d), QVSTATUS_BADSTATE);
}

TEST_F(WheelGadget, InitialiseBindsTheRendererAndPlacesTheGadget) {
  big->setSpecialPresent(2, 1);
  auto* g = AddWheel<CAppGadgetWheel>(1305, 3 * 256 + 77);
  EXPECT_STREQ(g->name(), "gdtWhl");
  EXPECT_EQ(g->renderer(), big.get());
  EXPECT_EQ(g->position(), 77);
  EXPECT_EQ(g->startPosition(), 77);
  EXPECT_EQ(g->pointerLayout(), 1);
  const QVRect r = g->getRect();
  EXPECT_EQ(r.x, 0);  // centred on 120
  EXPECT_EQ(r.y, 165);
  EXPECT_EQ(r.w, 240);
  EXPECT_EQ(r.h, 104);
  for (uint32_t v = 1; v <= 5; ++v) {
    EXPECT_EQ(g->specialFlag(v), 0) << v;
    EXPECT_EQ(big->specialPresent(v), 0) << v;
  }
  EXPECT_TRUE(g->acceptsFocus());
  EXPECT_EQ(g->getGadget(), g);
}

TEST_F(WheelGadget, StrengthSetsTheTurn) {
  auto* g = AddWheel<CAppGadgetWheel>(1305, 0);
  const struct {
    uint32_t strength, durationDraw;
    uint32_t distance, duration, steps;
  } cases[] = {
      {0, 0, 192, 400, 191},  {50, 199, 288, 599, 286}, {100, 350, 384, 550, 382},
      {33, 1, 255, 401, 254}, {250, 2, 384, 402, 382},
  };
  for (const auto& c : cases) {
    g->setPosition(200);
    g_draws.push_back(c.durationDraw);
    g->spin(c.strength);
    EXPECT_EQ(g->isSpinning(), 1) << c.strength;
    EXPECT_EQ(g->spinDistance(), c.distance) << c.strength;
    EXPECT_EQ(g->spinDuration(), c.duration) << c.strength;
    EXPECT_EQ(g->spinElapsed(), 0u) << c.strength;
    g->finishSpin();
    Frame(g, 2);
    EXPECT_EQ(g->isSpinning(), 0) << c.strength;
    EXPECT_EQ(g->position(), (200 + 256 * 2 - c.steps) % 256) << c.strength;
    EXPECT_EQ(g->startPosition(), g->position()) << c.strength;
  }
  EXPECT_TRUE(big->lookupComplete());  // a spin completes the table
}

TEST_F(WheelGadget, FrameTimeIsClampedAndTheSpinEndsOnTime) {
  auto* g = AddWheel<CAppGadgetWheel>(1305, 0);
  g->setPosition(100);
  g_draws.push_back(0);
  g->spin(0);  // 400 ticks, 191 steps
  const struct { uint32_t dt, elapsed; } frames[] = {{0, 1}, {7, 8}, {200, 58}, {50, 108}, {51, 158}};
  for (const auto& f : frames) {
    Frame(g, f.dt);
    EXPECT_EQ(g->spinElapsed(), f.elapsed) << f.dt;
  }
  // Slow frames: 5 more of at most 50 reach 400 on the last, and not beyond.
  int turned = 0;
  int frameCount = 0;
  while (g->isSpinning() && frameCount < 100) {
    Frame(g, 1000);
    ++frameCount;
    const int now = (100 - g->position() + 256) % 256;
    EXPECT_GE(now + (now < turned ? 256 : 0), turned);  // never turns back
    turned = now;
    EXPECT_LE(g->spinElapsed(), 400u);
  }
  EXPECT_EQ(frameCount, 5);
  EXPECT_EQ(g->spinElapsed(), 400u);
  EXPECT_EQ(g->position(), (100 + 256 - 191) % 256);
}

TEST_F(WheelGadget, TheEaseSlowsToAStop) {
  auto* g = AddWheel<CAppGadgetWheel>(1305, 0);
  g->setPosition(0);
  g_draws.push_back(0);
  g->spin(100);  // 400 ticks, 382 steps
  std::vector<int> steps;
  int total = 0, last = 0;
  while (g->isSpinning()) {
    Frame(g, 40);
    const int pos = g->position();
    int d = (last - pos + 256) % 256;
    steps.push_back(d);
    total += d;
    last = pos;
  }
  ASSERT_EQ(steps.size(), 10u);
  EXPECT_EQ(total, 382);
  EXPECT_GT(steps.front(), 50);                // fast at first
  EXPECT_LT(steps.back() * 8, steps.front());  // nearly still at the end
  for (size_t i = 2; i < steps.size(); ++i) EXPECT_LT(steps[i], steps[i - 1]) << i;
}

TEST_F(WheelGadget, PausedFreezesSpinAndBlinkAndMarksNothing) {
  auto* g = AddWheel<CAppGadgetWheel>(1305, 0);
  g->setActive(1);
  g_draws.push_back(0);
  g->spin(50);
  Frame(g, 10);
  Frame(g, 10);
  const uint32_t elapsed = g->spinElapsed(), blink = g->blinkTimer();
  const uint16_t pos = g->position();
  EXPECT_EQ(blink, 20u);
  g->setPaused(1);
  gfx()->resetUpdateRegion();
  const uint32_t idleBefore = app.idleFrames();
  for (int i = 0; i < 5; ++i) Frame(g, 10);
  EXPECT_EQ(g->spinElapsed(), elapsed);
  EXPECT_EQ(g->blinkTimer(), blink);
  EXPECT_EQ(g->position(), pos);
  EXPECT_FALSE(AnyMarked());
  EXPECT_EQ(app.idleFrames(), idleBefore);
  g->setPaused(0);
  Frame(g, 10);
  EXPECT_EQ(g->spinElapsed(), elapsed + 10);
  EXPECT_TRUE(AnyMarked());
  EXPECT_EQ(app.idleFrames(), 0u);
}

TEST_F(WheelGadget, BlinkRunsEightyTicksWhileShown) {
  auto* g = AddWheel<CAppGadgetWheel>(1305, 0);
  Frame(g, 10);
  EXPECT_EQ(g->blinkTimer(), 0u);  // hidden: no blink
  g->setActive(1);
  const uint32_t expect[] = {10, 20, 30, 40, 50, 60, 70, 0, 10};
  for (uint32_t e : expect) {
    Frame(g, 30);  // at most 10 a frame
    EXPECT_EQ(g->blinkTimer(), e);
  }
}

TEST_F(WheelGadget, FlappersBlurThenFlickAsThePegsPass) {
  auto* g = AddWheel<CAppGadgetWheel>(1305, 0);
  g->setPosition(0);
  g_draws.push_back(0);
  g->spin(0);  // 400 ticks
  const struct {
    uint32_t dt;
    uint8_t frame;
  } blur[] = {{5, 2}, {2, 2}, {1, 3}, {7, 3}, {1, 2}};  // elapsed 5, 7, 8, 15, 16
  for (const auto& b : blur) {
    Frame(g, b.dt);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g->flapperFrame(i), b.frame) << g->spinElapsed() << " " << i;
  }
  // At rest: each third of a wedge (12 texture columns) flicks 1, 1, 0 ... 0, 3, 2, 1, by
  // the column under the pointer; B reads 3 columns on and C 13.
  const uint8_t byColumn[12] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 3, 2, 1};
  for (int p = 0; p < 256; p += 5) {
    SpinFrom(g, uint16_t((p + 191) % 256), 0);
    ASSERT_EQ(g->position(), p);
    const int m = p * 864 / 256 % 12;
    EXPECT_EQ(g->flapperFrame(0), byColumn[m]) << p;              // A
    EXPECT_EQ(g->flapperFrame(3), byColumn[m]) << p;              // A2
    EXPECT_EQ(g->flapperFrame(4), byColumn[m]) << p;              // A3
    EXPECT_EQ(g->flapperFrame(2), byColumn[(m + 3) % 12]) << p;   // B
    EXPECT_EQ(g->flapperFrame(1), byColumn[(m + 13) % 12]) << p;  // C
  }
}

TEST_F(WheelGadget, ADeflectedFlapperReadsTheNextWedge) {
  auto* g = AddWheel<CAppGadgetWheel>(1305, 0);
  ASSERT_EQ(big->buildWheelTexture(0, 0), 0);
  SpinFrom(g, (10 + 191) % 256, 0);  // rests at 10: column 33, flapper A on frame 3
  EXPECT_EQ(g->flapperFrame(0), 3);
  EXPECT_EQ(g->getValue(), AppWheelWedgeAt(0, 1).value);
  SpinFrom(g, (255 + 191) % 256, 0);  // rests at 255, flapper A at rest
  EXPECT_EQ(g->flapperFrame(0), 0);
  EXPECT_EQ(g->getValue(), AppWheelWedgeAt(0, 23).value);
  // Mid-spin the blurred flapper is deflected: past wedge 23 reads wedge 0.
  g->setPosition(255);
  g_draws.push_back(0);
  g->spin(0);
  Frame(g, 1);
  ASSERT_EQ(g->position(), 255);
  EXPECT_NE(g->flapperFrame(0), 0);
  EXPECT_EQ(g->getValue(), AppWheelWedgeAt(0, 0).value);
}

TEST_F(WheelGadget, TakenSpecialsLeaveThePlainWedge) {
  auto* g = AddWheel<CAppGadgetWheel>(1305, 0);
  g->setWheel(1);
  EXPECT_EQ(g->wheelIndex(), 1);
  EXPECT_EQ(big->wheelIndex(), 1);
  EXPECT_EQ(g->specialFlag(1), 1);
  EXPECT_EQ(g->specialFlag(4), 1);
  EXPECT_EQ(Tex(2, 4 * 36, 0), StripColour(639, true));
  EXPECT_EQ(big->valueAt(kAtWedge4, 0), APP_WEDGE_WILD_CARD);

  g->removeSpecialWedge(APP_WEDGE_WILD_CARD);
  EXPECT_EQ(g->specialFlag(1), 0);
  EXPECT_EQ(big->specialPresent(1), 0);
  EXPECT_EQ(Tex(2, 4 * 36, 0), StripColour(630, true));
  EXPECT_EQ(big->valueAt(kAtWedge4, 0), 700u);

  // On wheel 2 the wild card stays plain, the free spin and the jackpot are there.
  g->setWheel(2);
  EXPECT_EQ(Tex(2, 4 * 36, 0), StripColour(630, true));
  EXPECT_EQ(Tex(2, 18 * 36, 0), StripColour(638, true));
  EXPECT_EQ(Tex(2, 11 * 36, 0), StripColour(641, true));
  EXPECT_EQ(g->specialFlag(1), 0);
  EXPECT_EQ(g->specialFlag(2), 1);
  EXPECT_EQ(g->specialFlag(4), 1);
  EXPECT_EQ(big->valueAt(kAtWedge4, 0), 700u);
  g->removeSpecialWedge(APP_WEDGE_FREE_SPIN);
  EXPECT_EQ(Tex(2, 18 * 36, 0), StripColour(614, true));
  EXPECT_EQ(big->valueAt(kAtWedge18, 0), 300u);

  // On wheel 3 wedge 11 holds the mystery: taking the jackpot paints nothing there; the
  // mystery goes from both its wedges.
  g->setWheel(3);
  EXPECT_EQ(Tex(2, 18 * 36, 0), StripColour(614, true));
  g->removeSpecialWedge(APP_WEDGE_JACKPOT);
  EXPECT_EQ(Tex(2, 11 * 36, 0), StripColour(642, true));
  g->removeSpecialWedge(APP_WEDGE_MYSTERY);
  EXPECT_EQ(Tex(2, 11 * 36, 0), StripColour(624, true));
  EXPECT_EQ(Tex(2, 17 * 36, 0), StripColour(625, true));
  EXPECT_EQ(big->valueAt(kAtWedge11, 0), 1000u);

  // The bonus wheel has no specials: nothing is painted over its wedges 4, 12 and 18.
  g->setWheel(4);
  g->removeSpecialWedge(5);
  // (4 has the colour of 10, 12 and 18 that of 0.)
  EXPECT_EQ(Tex(2, 4 * 36 + 5, 60), Tex(2, 10 * 36 + 5, 60));
  EXPECT_EQ(Tex(2, 12 * 36 + 5, 60), Tex(2, 0 * 36 + 5, 60));
  EXPECT_EQ(Tex(2, 18 * 36 + 5, 60), Tex(2, 0 * 36 + 5, 60));
  g->removeSpecialWedge(0);
  g->removeSpecialWedge(6);
  g->setWheel(5);
  EXPECT_EQ(g->wheelIndex(), 4);
}

TEST_F(WheelGadget, DrawsPointersByLayoutOverTheBackground) {
  auto* g = AddWheel<CAppGadgetWheel>(1305, 0);
  ASSERT_EQ(big->buildWheelTexture(0, 1), 0);
  big->buildLookupRows(1);
  const int bx = L(134) + 1, by = L(133) + 1;  // inside the pointer base
  const int fx = L(124) + 1, fy = L(123) + 1;  // inside flapper A
  Redraw();
  EXPECT_NE(Px(bx, by), PieceColour(556));  // hidden: nothing drawn
  g->setActive(1);
  Redraw();
  EXPECT_EQ(Px(5, 170), vzwheel::kBackgroundColour);
  EXPECT_EQ(Px(bx, by), PieceColour(557));  // the blink highlight over the base
  EXPECT_EQ(Px(fx, fy), PieceColour(581));  // flapper A at rest, over the wheel
  EXPECT_EQ(Px(120, 165 + 50),
            StripColour(AppWheelWedgeAt(1, (g->position() * 864 / 256 + 1) / 36 % 24).label, true))
      << "the wheel under the pointer";
  for (int i = 0; i < 4; ++i) Frame(g, 10);  // blink 40: off
  Redraw();
  EXPECT_EQ(Px(bx, by), PieceColour(556));

  // Three contestants, the second in front.
  g->setPointerLayout(3);
  g->setCurrentContestant(1);
  for (int i = 0; i < 4; ++i) Frame(g, 10);  // blink back to 0 after 80
  Redraw();
  EXPECT_EQ(Px(bx, by), PieceColour(559));
  EXPECT_EQ(Px(L(132) + 1, L(131) + 1), PieceColour(563));
  EXPECT_EQ(Px(L(126) + 1, L(125) + 1), PieceColour(577));
  EXPECT_EQ(Px(L(122) + 1, L(121) + 1), PieceColour(585));

  // The bonus round: its own base, the cover over the flapper, no blink.
  g->setPointerLayout(4);
  Redraw();
  EXPECT_EQ(Px(L(113) + 1, L(112) + 1), PieceColour(598));
  EXPECT_NE(Px(bx, by), PieceColour(559));
}

TEST_F(WheelGadget, SmallWheelTurnsItsPointerFrames) {
  auto* s = AddWheel<CAppGadgetSmallWheel>(1318, 2 * 256 + 33);
  EXPECT_STREQ(s->name(), "gdtWhlS");
  EXPECT_EQ(s->renderer(), small.get());
  EXPECT_EQ(s->position(), 33);
  EXPECT_TRUE(small->lookupComplete());
  ASSERT_EQ(gfx()->planeWidth(APP_SMALL_WHEEL_PLANE), 138);
  EXPECT_EQ(s->getValue(), 0u);
  Frame(s, 5);
  EXPECT_EQ(s->pointerFrame(), 0);  // still
  g_draws.push_back(0);
  s->spin(20);
  const uint8_t frames[] = {1, 2, 0, 1};
  for (uint8_t f : frames) {
    Frame(s, 5);
    EXPECT_EQ(s->pointerFrame(), f);
  }
  s->setActive(1);
  Redraw();
  EXPECT_EQ(Px(L(140) + 1, L(139) + 1), PieceColour(3311));
}

TEST_F(WheelGadget, RecordIsTheFixtureByteForByte) {
  auto* g = AddWheel<CAppGadgetWheel>(1305, 0);
  EXPECT_EQ(g->serialisedSize(QVSTREAM_VERSION), APP_WHEEL_RECORD_SIZE);
  ASSERT_EQ(Read(g, kRecord), 0);
  EXPECT_EQ(g->isActive(), 1);
  EXPECT_EQ(g->isSpinning(), 1);
  EXPECT_EQ(g->spinDuration(), 500u);
  EXPECT_EQ(g->spinDistance(), 288u);
  EXPECT_EQ(g->spinElapsed(), 100u);
  EXPECT_EQ(g->startPosition(), 200);
  EXPECT_EQ(g->position(), 16);
  EXPECT_EQ(g->wheelIndex(), 3);
  EXPECT_EQ(g->currentContestant(), 2);
  EXPECT_EQ(g->pointerLayout(), 3);
  const uint8_t flags[5] = {1, 0, 1, 1, 0};
  for (uint32_t v = 1; v <= 5; ++v) {
    EXPECT_EQ(g->specialFlag(v), flags[v - 1]) << v;
    EXPECT_EQ(big->specialPresent(v), flags[v - 1]) << v;
  }
  EXPECT_EQ(Write(g), kRecord);
  EXPECT_EQ(Seed("spinning"), kRecord) << "the fuzz target's seed";
  // The stored wheel is built with its specials on.
  EXPECT_EQ(big->wheelIndex(), 3);
  EXPECT_TRUE(big->lookupComplete());
  EXPECT_EQ(Tex(2, 4 * 36, 0), StripColour(639, true));
  EXPECT_EQ(Tex(2, 11 * 36, 0), StripColour(642, true));
  EXPECT_EQ(big->valueAt(kAtWedge11, 0), APP_WEDGE_MYSTERY);
}

TEST_F(WheelGadget, ReadBuildsTheStoredWheelWhileHidden) {
  auto* g = AddWheel<CAppGadgetWheel>(1305, 0);
  ASSERT_EQ(big->buildWheelTexture(0, 4), 0);
  // Hidden, at rest on wheel 1 with the wild card and free spin taken.
  std::vector<uint8_t> rec = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 5, 0, 5, 0, 1, 0, 1, 0, 1, 1, 0, 0};
  ASSERT_EQ(Read(g, rec), 0);
  EXPECT_EQ(big->wheelIndex(), 1);
  EXPECT_EQ(Tex(2, 4 * 36, 0), StripColour(630, true));
  EXPECT_EQ(Tex(2, 18 * 36, 0), StripColour(614, true));
  EXPECT_EQ(big->valueAt(kAtWedge4, 0), 700u);
  EXPECT_EQ(big->valueAt(kAtWedge18, 0), 300u);
  EXPECT_EQ(g->specialFlag(1), 0);
  EXPECT_EQ(g->specialFlag(2), 1);
  EXPECT_EQ(Write(g), rec);
  EXPECT_EQ(Seed("hidden"), rec) << "the fuzz target's seed";
}

TEST_F(WheelGadget, DamagedRecordsChangeNothing) {
  auto* g = AddWheel<CAppGadgetWheel>(1305, 0);
  ASSERT_EQ(Read(g, kRecord), 0);
  const std::vector<uint8_t> before = Write(g);
  ASSERT_EQ(big->buildWheelTexture(0, 0), 0);
  const struct {
    int at;
    uint8_t value;
    const char* what;
  } damage[] = {
      {0, 2, "active"},       {1, 2, "spinning"},      {12, 2, "elapsed past the duration"},
      {14, 1, "start 456"},   {16, 1, "position 272"}, {19, 5, "wheel 5"},
      {18, 1, "wheel 259"},   {20, 3, "contestant 3"}, {21, 0, "layout 0"},
      {21, 2, "layout 2"},    {21, 5, "layout 5"},     {22, 2, "flag 2"},
      {26, 0xFF, "flag 255"},
  };
  for (const auto& d : damage) {
    std::vector<uint8_t> bad = kRecord;
    bad[size_t(d.at)] = d.value;
    EXPECT_LT(Read(g, bad), 0) << d.what;
    EXPECT_EQ(Write(g), before) << d.what;
    EXPECT_EQ(big->wheelIndex(), 0) << d.what;
  }
  for (size_t n : {0u, 1u, 14u, 26u}) {
    std::vector<uint8_t> cut(kRecord.begin(), kRecord.begin() + long(n));
    EXPECT_LT(Read(g, cut), 0) << n << " bytes";
    EXPECT_EQ(Write(g), before) << n << " bytes";
  }
  EXPECT_EQ(big->wheelIndex(), 0);
}

}  // namespace
