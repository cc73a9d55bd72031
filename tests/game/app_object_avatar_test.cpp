// The avatar object: its 43 stored bytes, damaged records made safe, and the animation machine
// stepped on a settable clock with scripted draws, with and without the game form open.
#include "game/Avatar/app_object_avatar.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/qv_system.h"
#include "platform/qv_platform.h"
#include "qvf/qvf_stream.h"
#include "tests/game/game_forms_env.h"

namespace vzgame {
namespace {

// A game form that counts what the avatars ask of it.
class CountingGameForm : public TestGameForm {
 public:
  void spinSmallWheel() override { ++smallWheelSpins; }
  void redrawAvatars() override { ++redraws; }
  int smallWheelSpins = 0;
  int redraws = 0;
};

// The fixture is both the random source and the clock: each callback gets the fixture back as its
// self pointer, so a test controls an avatar completely through draws and ticks.
class AvatarObject : public GameFormsEnv {
 protected:
  void SetUp() override {
    GameFormsEnv::SetUp();
    QVSetRandomSource(Next, this);
    QVPlatformSetTickSource(Clock, this);
  }
  // The forms are closed while the scripted sources are still installed. Both sources hold a
  // pointer to this fixture, so they must be taken out before it is destroyed.
  void TearDown() override {
    forms()->closeAll();
    forms()->tick();
    QVSetRandomSource(nullptr, nullptr);
    QVPlatformSetTickSource(nullptr, nullptr);
    GameFormsEnv::TearDown();
  }
  // Hands out the script front first and counts the call even when the script is empty, in which
  // case the draw is 0. The value goes out raw; bringing it into range is left to the caller.
  static uint32_t Next(void* self) {
    auto* t = static_cast<AvatarObject*>(self);
    ++t->drawsTaken;
    if (t->draws.empty()) return 0;
    const uint32_t v = t->draws.front();
    t->draws.pop_front();
    return v;
  }
  // The platform source counts ten units for each tick of the tests. The avatar's own times are in
  // ticks, as the check of idleSince against ticks in the blink test shows.
  static uint64_t Clock(void* self) { return static_cast<AvatarObject*>(self)->ticks * 10; }
  CountingGameForm* OpenGameForm() {
    auto* g = new CountingGameForm;
    EXPECT_EQ(forms()->openForm(APPFORM_GAME, g, 0), 0);
    return g;
  }
  // One step: the clock passes the frame time, then the avatar's frame.
  void Step(CAppAvatar& a, int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      // The wait is strict, so one tick is added to the frame time. The frame time is read again
      // on each pass because a step can move the avatar into an animation with another one.
      ticks += a.frameTime + 1;
      EXPECT_EQ(a.update(), QVSTATUS_OK);
    }
  }
  static std::vector<uint8_t> Bytes(CAppAvatar& a) {
    std::vector<uint8_t> out(APP_AVATAR_STATE_SIZE);
    QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, out.data(), uint16_t(out.size()));
    // For a complete write serialise answers QVSTATUS_NOTHANDLED, not QVSTATUS_OK; read, used
    // further down, does answer QVSTATUS_OK.
    EXPECT_EQ(a.serialise(&s), QVSTATUS_NOTHANDLED);
    EXPECT_EQ(s.position, APP_AVATAR_STATE_SIZE);
    return out;
  }

  std::deque<uint32_t> draws;
  int drawsTaken = 0;
  uint64_t ticks = 1000;
};

// Offsets in the record, numbers high byte first: name 0 to 21 (11 units of 2 bytes), gender 22,
// features 23 to 28, edited 29, pose 30 to 33, frame time 34 to 37, animation 38 to 41, frame 42.
TEST_F(AvatarObject, TheRecordIs43BytesInItsOrder) {
  CAppAvatar a(&app);
  a.setName(u"Ann");
  a.gender = 1;
  const uint8_t f[6] = {2, 9, 4, 3, 11, 1};
  for (int i = 0; i < 6; ++i) a.features[i] = f[i];
  a.edited = 1;
  a.pose = 3;
  a.frameTime = 20;
  a.animation = 13;
  a.frame = 4;
  std::vector<uint8_t> want = {0, 'A', 0, 'n', 0, 'n'};
  want.resize(22, 0);
  for (uint8_t v : {1, 2, 9, 4, 3, 11, 1, 1, 0, 0, 0, 3, 0, 0, 0, 20, 0, 0, 0, 13, 4}) want.push_back(v);
  ASSERT_EQ(want.size(), 43u);
  EXPECT_EQ(Bytes(a), want);

  QVStream counting = QVStream::Counting();
  EXPECT_EQ(a.serialise(&counting), QVSTATUS_NOTHANDLED);
  EXPECT_EQ(counting.position, 43u);

  // Both ways of reading must restore the same state: serialise on a reading stream, and read on a
  // byte reader. A new avatar has already reset itself, so matching bytes can only come from the
  // record.
  CAppAvatar back(&app);
  QVStream r = QVStream::Memory(QVSTREAM_READMEM, want.data(), uint16_t(want.size()));
  EXPECT_EQ(back.serialise(&r), QVSTATUS_NOTHANDLED);
  EXPECT_EQ(Bytes(back), want);
  QVByteReader in(want.data(), want.size());
  CAppAvatar viaReader(&app);
  EXPECT_EQ(viaReader.read(in), QVSTATUS_OK);
  EXPECT_EQ(Bytes(viaReader), want);
}

// A bad gender, feature or pose falls back to 0 on its own, and a frame time that is too long is
// cut to 50. A bad animation, or a frame its animation does not have, returns animation, frame and
// pose to 0 together, since they only make sense as a set.
TEST_F(AvatarObject, DamagedRecordsLoadSafely) {
  struct Case {
    const char* what;
    // Offset of the first byte replaced. For a four-byte number the cases at 33 and 41 hit the
    // last, lowest byte, so putting 9 at 33 makes the pose 9.
    size_t at;
    std::vector<uint8_t> put;
    // expected after the read
    uint8_t gender, f1, f5;
    uint32_t pose, animation, frameTime;
    uint8_t frame;
  } cases[] = {
      {"gender 3", 22, {3}, 0, 1, 5, 2, 3, 10, 1},
      {"f1 7", 23, {7}, 1, 0, 5, 2, 3, 10, 1},
      {"f5 12", 27, {12}, 1, 1, 0, 2, 3, 10, 1},
      {"pose 9", 33, {9}, 1, 1, 5, 0, 3, 10, 1},
      {"animation 20", 41, {20}, 1, 1, 5, 0, 0, 10, 0},
      {"animation 2", 41, {2}, 1, 1, 5, 0, 0, 10, 0},
      {"frame 200", 42, {200}, 1, 1, 5, 0, 0, 10, 0},
      {"frame 3 past animation 3", 42, {3}, 1, 1, 5, 0, 0, 10, 0},
      {"huge frame time", 34, {0x7F, 0xFF, 0xFF, 0xFF}, 1, 1, 5, 2, 3, 50, 1},
  };
  CAppAvatar good(&app);
  good.gender = 1;
  good.features[0] = 1;
  good.features[4] = 5;
  good.pose = 2;
  good.frameTime = 10;
  good.animation = 3;
  good.frame = 1;
  const std::vector<uint8_t> base = Bytes(good);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = base;
    for (size_t i = 0; i < c.put.size(); ++i) bytes[c.at + i] = c.put[i];
    CAppAvatar a(&app);
    QVByteReader in(bytes.data(), bytes.size());
    ASSERT_EQ(a.read(in), QVSTATUS_OK);
    EXPECT_EQ(a.gender, c.gender);
    EXPECT_EQ(a.features[0], c.f1);
    EXPECT_EQ(a.features[4], c.f5);
    EXPECT_EQ(a.pose, c.pose);
    EXPECT_EQ(a.animation, c.animation);
    EXPECT_EQ(a.frameTime, c.frameTime);
    EXPECT_EQ(a.frame, c.frame);
  }
  // An 11-unit name keeps 10; a record one byte short changes nothing.
  std::vector<uint8_t> named = base;
  // Fills the low byte of all 11 units, which leaves no terminating zero in the stored name; the
  // reader has to supply one, at the cost of the last letter.
  for (int k = 0; k < 11; ++k) named[2 * k + 1] = 'Z';
  CAppAvatar a(&app);
  QVByteReader in(named.data(), named.size());
  ASSERT_EQ(a.read(in), QVSTATUS_OK);
  EXPECT_EQ(std::u16string(a.name), u"ZZZZZZZZZZ");
  const std::vector<uint8_t> before = Bytes(a);
  QVByteReader shortIn(base.data(), base.size() - 1);
  EXPECT_EQ(a.read(shortIn), QVSTATUS_NODATA);
  EXPECT_EQ(Bytes(a), before);
}

TEST_F(AvatarObject, AStoredWindUpWithAHugeFrameTimeStillStartsTheWheel) {
  CountingGameForm* game = OpenGameForm();
  CAppAvatar good(&app);
  good.startWindUp();
  // The wheel is asked for on the step into frame 2, so an avatar stored at frame 1 is one step
  // away from it. Without the limit on the frame time that step would hardly ever come.
  good.frame = 1;
  std::vector<uint8_t> bytes = Bytes(good);
  for (int i = 34; i < 38; ++i) bytes[i] = 0xFF;
  CAppAvatar a(&app);
  QVByteReader in(bytes.data(), bytes.size());
  ASSERT_EQ(a.read(in), QVSTATUS_OK);
  EXPECT_EQ(a.frameTime, APP_AVATAR_LONGEST_FRAME_TIME);
  Step(a);
  EXPECT_EQ(a.frame, 2);
  EXPECT_EQ(game->smallWheelSpins, 1);
}

TEST_F(AvatarObject, AResetDrawsTheIdleWaitTheGenderAndTheFeatures) {
  // The draws are taken in this order: idle wait, gender, then the six features. The wait is 1500
  // plus its draw, so 999 gives the longest one, 2499.
  draws = {999, 1, 2, 9, 4, 4, 11, 4};
  CAppAvatar a(&app);
  EXPECT_EQ(a.idleWait, 2499);
  EXPECT_EQ(a.gender, 1);
  const uint8_t want[6] = {2, 9, 4, 4, 11, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.features[i], want[i]) << i;
  draws = {0};
  a.reset();
  EXPECT_EQ(a.idleWait, 1500);
  // Unscripted draws of any value stay in range.
  draws = {12345, 777, 31, 64, 99, 1000, 7, 32767};
  a.reset();
  EXPECT_GE(a.idleWait, 1500);
  EXPECT_LE(a.idleWait, 2499);
  for (int i = 0; i < 6; ++i) EXPECT_LT(a.features[i], kAppAvatarFeatureRange[i]) << i;

  // Gender is set to a known 0 first, so the refused 2 must leave exactly that value behind.
  a.setGender(0);
  a.setGender(2);
  EXPECT_EQ(a.gender, 0) << "2 is no gender";
  a.setName(u"ABCDEFGHIJKL");
  EXPECT_EQ(std::u16string(a.name), u"ABCDEFGHIJ");
}

// (starter, draw, steps) -> (animation, frame, body, face, pose).
TEST_F(AvatarObject, AnimationsStepThroughTheirTables) {
  enum Starter { kWindUp, kCheer, kRestAfterCheer3, kRest, kDismay };
  struct Case {
    const char* what;
    Starter starter;
    // Picks between two variants: for a cheer 0 gives animation 3 and 1 gives 6, for a dismay 0
    // gives 14 and 1 gives 15.
    uint32_t draw;
    int steps;
    uint32_t animation;
    uint8_t frame, body, face;
    uint32_t pose;
  } cases[] = {
      {"wind-up started", kWindUp, 0, 0, 13, 0, 0, 0, 0},
      {"wind-up step 4", kWindUp, 0, 4, 13, 4, 0, 0, 0},
      {"wind-up ends after 5", kWindUp, 0, 5, 0, 0, 0, 0, 0},
      {"cheer 3", kCheer, 0, 0, 3, 0, 1, 0, 2},
      {"cheer 3 step 2", kCheer, 0, 2, 3, 2, 3, 2, 2},
      {"3 into 4", kCheer, 0, 3, 4, 0, 4, 3, 2},
      {"4 repeats", kCheer, 0, 6, 4, 0, 4, 3, 2},
      {"4 repeats again", kCheer, 0, 8, 4, 2, 6, 5, 2},
      {"cheer 6", kCheer, 1, 0, 6, 0, 1, 0, 2},
      {"6 into 7", kCheer, 1, 3, 7, 0, 7, 6, 2},
      {"7 step 2", kCheer, 1, 5, 7, 2, 9, 8, 2},
      {"7 into 4", kCheer, 1, 6, 4, 0, 4, 3, 2},
      {"rest after 3 is 5", kRestAfterCheer3, 0, 0, 5, 0, 4, 3, 2},
      {"5 ends into idle", kRestAfterCheer3, 0, 4, 0, 0, 0, 0, 0},
      {"rest otherwise is 8", kRest, 0, 2, 8, 2, 2, 1, 2},
      {"dismay 14", kDismay, 0, 2, 14, 2, 3, 3, 4},
      {"14 ends into idle", kDismay, 0, 8, 0, 0, 0, 0, 0},
      {"dismay 15", kDismay, 1, 4, 15, 4, 8, 8, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAppAvatar a(&app);
    a.idleWait = 60000;  // no idle animation interferes
    // Scripted only after the avatar exists, because its constructor takes draws for the reset and
    // would use this one up.
    draws = {c.draw};
    switch (c.starter) {
      case kWindUp: a.startWindUp(); break;
      case kCheer: a.startCheer(); break;
      case kRestAfterCheer3:
        a.startCheer();  // draw 0: animation 3
        a.startRest();
        break;
      case kRest: a.startRest(); break;
      case kDismay: a.startDismay(); break;
    }
    draws = {5, 5};  // the repeat's frame time: 5 - 5 + 10
    // Animations 3, 4, 6 and 7 last three steps each. From cheer 3, step 3 enters animation 4,
    // step 6 starts 4 over at frame 0, and step 8 shows its frame 2.
    Step(a, c.steps);
    EXPECT_EQ(a.animation, c.animation);
    EXPECT_EQ(a.frame, c.frame);
    EXPECT_EQ(a.bodyFrame(), c.body);
    EXPECT_EQ(a.faceFrame(), c.face);
    EXPECT_EQ(a.pose, c.pose);
  }
}

TEST_F(AvatarObject, AFrameStepsOnlyOnceItsTimeHasPassed) {
  CAppAvatar a(&app);
  a.startCheer();
  ticks += a.frameTime;  // exactly the frame time: not yet
  (void)a.update();
  EXPECT_EQ(a.frame, 0);
  ticks += 1;
  (void)a.update();
  EXPECT_EQ(a.frame, 1);
}

TEST_F(AvatarObject, AWindUpStartsTheSmallWheelOnceOnItsSecondStepAndKeepsThePose) {
  CountingGameForm* game = OpenGameForm();
  CAppAvatar a(&app);
  a.startWindUp();
  a.pose = 3;
  // Indexed by the step number, so entry 0 is not used.
  const int spinsAt[6] = {0, 0, 1, 1, 1, 1};
  for (int step = 1; step <= 5; ++step) {
    Step(a);
    EXPECT_EQ(game->smallWheelSpins, spinsAt[step]) << "step " << step;
    EXPECT_EQ(game->redraws, step);
  }
  EXPECT_FALSE(a.isWindingUp());
  EXPECT_EQ(a.pose, 3u) << "the wind-up ends with the pose kept";
  // The avatar is idle by now and the empty script draws 0, which starts no idle animation, so
  // these steps show that the wheel is not asked for again.
  Step(a, 3);
  EXPECT_EQ(game->smallWheelSpins, 1);
}

// After the idle wait, 8 chances in 100 per frame; then one of five idle animations.
TEST_F(AvatarObject, IdleAnimationsStartByTheirDraws) {
  struct Case {
    const char* what;
    bool gameOpen;
    // The first draw decides whether an animation starts, with 92 to 99 as the eight chances; the
    // second picks it, from 0 for the blink to 4 for the grin.
    std::vector<uint32_t> draws;
    uint32_t animation, pose, frameTime;
  } cases[] = {
      {"91 starts nothing", true, {91}, 0, 0, 0},
      {"blink", true, {92, 0}, 1, 1, 50},
      {"looking around", true, {99, 1}, 9, 0, 10},
      {"talking over the game", true, {92, 2}, 10, 0, 10},
      {"no talking without the game form", false, {92, 2}, 0, 0, 0},
      {"smile", false, {92, 3}, 11, 0, 10},
      {"grin", false, {92, 4}, 12, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.gameOpen) OpenGameForm();
    CAppAvatar a(&app);
    a.idleWait = 1500;
    a.idleSince = uint32_t(ticks);
    ticks += 1500;  // not past the wait yet: no draw at all
    drawsTaken = 0;
    (void)a.update();
    EXPECT_EQ(drawsTaken, 0);
    ticks += 1;
    draws.assign(c.draws.begin(), c.draws.end());
    (void)a.update();
    EXPECT_EQ(a.animation, c.animation);
    EXPECT_EQ(a.pose, c.pose);
    // While nothing plays, the table's 0 is only a filler, so the frame time is compared only for
    // a started animation.
    if (c.animation) { EXPECT_EQ(a.frameTime, c.frameTime); }
    // The form must be gone before the next case, or the talking case without a game form would
    // find the one left by the case before it.
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(AvatarObject, TheBlinkEndsAfterOneFrameTime) {
  CAppAvatar a(&app);
  // With no wait at all, a single tick is enough to pass it and reach the draws.
  a.idleWait = 0;
  draws = {92, 0};
  ticks += 1;
  (void)a.update();
  ASSERT_EQ(a.animation, 1u);
  Step(a);
  EXPECT_EQ(a.animation, 0u);
  EXPECT_EQ(a.pose, 0u);
  // The idle wait starts again from the end of the blink, not from its beginning.
  EXPECT_EQ(a.idleSince, uint32_t(ticks));
}

}  // namespace
}  // namespace vzgame
