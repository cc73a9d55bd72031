// Fireworks: the saturating blend and the stamps' level colours, the stamps of each screen
// mode, the shells' launch, flight, trail and burst under scripted draws, the spark pool's
// wrap-around and dirty marks, the sparks' motion, fading and bounds, and the stamps blended
// into the drawing plane, clipped at every edge.
#include "game/app_object_fireworks.h"

#include <gtest/gtest.h>

#include "tests/game/widgets_env.h"

using namespace vzwidgets;

namespace {

// Units of pixel (x, y) in the 240x320 mode (x 86, y 64 units a pixel).
constexpr int32_t Ux(int32_t px) { return px * 86; }
constexpr int32_t Uy(int32_t py) { return py * 64; }

class Fireworks : public WidgetEnv {
 protected:
  void SetUp() override {
    WidgetEnv::SetUp();
    // The parent is set before init, because init picks the stamps by the application's screen
    // mode.
    fw.setParent(&app);
    ASSERT_EQ(fw.init(), 0);
  }
  void ClearPlane(uint16_t colour = 0) {
    QVPlane* p = g_drawPlane;
    ASSERT_NE(p, nullptr);
    // Rows are stride entries apart, which need not equal the width, so the fill goes row by row
    // and leaves anything between the rows alone.
    for (int y = 0; y < p->height; ++y)
      for (int x = 0; x < p->width; ++x) p->colour[y * p->stride + x] = colour;
  }
  // Does no bounds check: x and y must lie inside the plane, or the read lands in another row or
  // outside the memory.
  static uint16_t Pixel(int x, int y) { return g_drawPlane->colour[y * g_drawPlane->stride + x]; }
  CAppObjectSparks* sparks() { return fw.sparks(); }

  CAppObjectFireworks fw;
};

}  // namespace

// Colours hold 5 bits of red, 6 of green and 5 of blue, and a full component must not carry into
// its neighbour. Blue 16 + 16 is 32, which a plain addition would turn into green 1; here it stays
// at 31, 0x001F.
TEST(SparkBlend, EachComponentAddsAndSaturatesOnItsOwn) {
  struct Case {
    const char* what;
    uint16_t d, c, want;
  } cases[] = {
      {"onto black", 0x0000, 0x1234, 0x1234},
      {"white onto anything is white", 0x1234, 0xFFFF, 0xFFFF},
      {"anything onto white is white", 0xFFFF, 0x1234, 0xFFFF},
      {"white onto white", 0xFFFF, 0xFFFF, 0xFFFF},
      {"blue adds", 0x0001, 0x0001, 0x0002},
      {"blue saturates", 0x0010, 0x0010, 0x001F},
      {"blue saturates, green untouched", 0x001F, 0x0001, 0x001F},
      {"green saturates", 0x0400, 0x0400, 0x07E0},
      {"green saturates, red untouched", 0x07E0, 0x0020, 0x07E0},
      {"red adds", 0x8000, 0x0800, 0x8800},
      {"red saturates", 0x8000, 0x8000, 0xF800},
      {"red and blue at once", 0xF810, 0x0810, 0xF81F},
      {"all three below the top", 0x4208, 0x4208, 0x8410},
  };
  for (const Case& c : cases) EXPECT_EQ(CAppObjectSparks::addSaturated(c.d, c.c), c.want) << c.what;
}

// Level 0 is black and level 3 the full colour. Level 2 halves each component, dropping the
// remainder; level 1 also clears the lowest bit of the half. Red 31 thus becomes 15 (0x7800) at
// level 2 and 14 (0x7000) at level 1.
TEST(SparkStamps, LevelColoursHalveTheColourAtLevelsOneAndTwo) {
  struct Case {
    uint16_t colour;
    uint8_t level;
    uint16_t want;
  } cases[] = {{0xFFFF, 0, 0},      {0xFFFF, 1, 0x73CE}, {0xFFFF, 2, 0x7BEF},
               {0xFFFF, 3, 0xFFFF}, {0xF800, 1, 0x7000}, {0xF800, 2, 0x7800},
               {0x0821, 1, 0x0000}, {0x0821, 2, 0x0000}, {0x0821, 3, 0x0821}};
  for (const Case& c : cases)
    EXPECT_EQ(CAppObjectSparks::levelColour(c.colour, c.level), c.want)
        << c.colour << " level " << int(c.level);
}

TEST(SparkStamps, ByScreenMode) {
  const uint8_t* kS = CAppObjectSparks::kSmallGrid;
  const uint8_t* kM = CAppObjectSparks::kMediumGrid;
  const uint8_t* kL = CAppObjectSparks::kLargeGrid;
  struct Case {
    uint16_t mode;
    uint8_t on;
    const uint8_t *small, *big;
  } cases[] = {
      {0, 0, nullptr, nullptr}, {66, 0, nullptr, nullptr}, {67, 1, kS, kM}, {68, 1, kS, kM},
      {73, 1, kS, kM},          {74, 1, kM, kL},           {91, 1, kM, kL}, {65535, 0, nullptr, nullptr}};
  for (const Case& c : cases) {
    // Both pointers start out non-null, so the null results expected for modes without stamps have
    // to be written by the call itself.
    const uint8_t* small = kL;
    const uint8_t* big = kL;
    EXPECT_EQ(CAppObjectSparks::stampsForMode(c.mode, &small, &big), c.on) << c.mode;
    EXPECT_EQ(small, c.small) << c.mode;
    EXPECT_EQ(big, c.big) << c.mode;
  }
}

TEST_F(Fireworks, InitTakesTheStampsOfTheScreenModeAndEmptiesThePool) {
  EXPECT_EQ(sparks()->stampsOn(), 1);
  EXPECT_EQ(sparks()->smallStamp(), CAppObjectSparks::kSmallGrid);
  EXPECT_EQ(sparks()->bigStamp(), CAppObjectSparks::kMediumGrid);
  // Leaves a live spark and a moved slot index behind, so that the second init has something to
  // clear.
  sparks()->addSpark(Ux(50), Uy(50), 0, 0, 10, 0xFFFF, -1, 0);
  ASSERT_EQ(fw.init(), 0);
  EXPECT_EQ(sparks()->liveCount(), 0);
  EXPECT_EQ(sparks()->nextSlot(), 0);
}

// The four draws set vx, vy, colour and spark count, in that order. Off the middle vx is 150 plus
// its draw, negated on the left side; exactly at the middle it is the draw alone. vy is 456 plus
// its draw and the count 50 plus its draw, so {10, 20, 3, 7} on the right gives 160, 476, yellow
// and 57.
TEST_F(Fireworks, ShellsHeadForTheMiddleWithScriptedSpeedColourAndSparkCount) {
  const int32_t centre = Ux(120);
  struct Case {
    const char* what;
    int32_t x;
    std::initializer_list<uint32_t> draws;
    int32_t vx, vy;
    uint16_t colour;
    int16_t count;
  } cases[] = {
      {"right of the middle", centre + 1, {10, 20, 3, 7}, 160, 476, 0xFFE0, 57},
      {"left of the middle", 100, {249, 326, 5, 49}, -399, 782, 0x07FF, 99},
      {"at the middle, most", centre, {149, 0, 0, 0}, 149, 456, 0xF800, 50},
      {"at the middle, least", centre, {0, 0, 1, 0}, 0, 456, 0x07E0, 50},
      {"blue", centre - 1, {0, 0, 2, 0}, -150, 456, 0x001F, 50},
      {"magenta", centre, {0, 0, 4, 0}, 0, 456, 0xF81F, 50},
  };
  for (const Case& c : cases) {
    Script(c.draws);
    ASSERT_EQ(fw.launch(c.x, 30000), 0);
    // A new shell goes to the end of the list, and the shells of the earlier cases are still in
    // front of it.
    CAppObjectFireworkShell* s = fw.shell(fw.shellCount() - 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->x, c.x) << c.what;
    EXPECT_EQ(s->vx, c.vx) << c.what;
    EXPECT_EQ(s->vy, c.vy) << c.what;
    EXPECT_EQ(s->colour, c.colour) << c.what;
    EXPECT_EQ(s->sparkCount, c.count) << c.what;
    EXPECT_EQ(random.used, 4) << c.what;
  }
}

TEST_F(Fireworks, AShellAtTheMiddleDriftsLeftAtFirst) {
  Script({149, 0, 0, 0});
  ASSERT_EQ(fw.launch(Ux(120), Uy(300)), 0);
  CAppObjectFireworkShell* s = fw.shell(0);
  fw.update();
  // A shell's speed is subtracted from its position, so a positive vx moves it left. That is why
  // shells right of the middle get a positive one.
  EXPECT_EQ(s->x, Ux(120) - 149);
  EXPECT_EQ(s->vx, 147);
}

// The position moves by the old speed, and only then does the speed change: vx loses 2 when
// positive and gains 2 otherwise, vy loses 16. Sideways motion therefore never comes to rest but
// ends up swinging, 0 to 2 and back or 1 to -1 and back.
TEST_F(Fireworks, RocketMotionSlowsTowardOneAndFalls) {
  struct Case {
    int32_t vx, vy;
    int32_t x, y, nextVx, nextVy;
  } cases[] = {{5, 100, 995, 1900, 3, 84},
               {1, 16, 999, 1984, -1, 0},
               {0, 0, 1000, 2000, 2, -16},
               {-3, -4, 1003, 2004, -1, -20},
               {2, 50, 998, 1950, 0, 34}};
  for (const Case& c : cases) {
    CAppObjectFirework r(&fw);
    r.x = 1000;
    r.y = 2000;
    r.vx = c.vx;
    r.vy = c.vy;
    EXPECT_EQ(r.update(), 1);
    EXPECT_EQ(r.x, c.x) << c.vx;
    EXPECT_EQ(r.y, c.y) << c.vx;
    EXPECT_EQ(r.vx, c.nextVx) << c.vx;
    EXPECT_EQ(r.vy, c.nextVy) << c.vx;
  }
}

TEST_F(Fireworks, ARisingShellLeavesSixWhiteTrailSparksInThreePairs) {
  struct Case {
    int32_t vx, vy;
    // For vx 30 and vy 600 the frame leaves 28 and 584, whose thirds are 9 and 194.
    int32_t a, b;  // a third of the speed after the frame's motion, toward zero
  } cases[] = {{30, 600, 9, 194}, {-31, 500, -9, 161}, {0, 17, 0, 0}};
  for (const Case& c : cases) {
    // Empties the pool so that the trail starts at slot 0 and nextSlot equals the number of sparks
    // added.
    ASSERT_EQ(fw.init(), 0);
    Script({});
    ASSERT_EQ(fw.launch(Ux(60), Uy(300)), 0);
    CAppObjectFireworkShell* s = fw.shell(fw.shellCount() - 1);
    s->vx = c.vx;
    s->vy = c.vy;
    Script({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Only the shell is updated here, not the whole fireworks object, so the sparks can be checked
    // exactly as they were added.
    EXPECT_EQ(s->update(), 1);
    ASSERT_EQ(sparks()->nextSlot(), 6) << c.vx;
    for (uint16_t i = 0; i < 6; ++i) {
      const CAppSpark& p = sparks()->spark(i);
      // Whole-number division gives 0, 0, 1, 1, 2, 2. Each pair sits a further third of the speed
      // behind the shell, because adding the speed goes against the shell's flight.
      const int32_t k = i / 2;
      EXPECT_EQ(p.x, s->x + k * c.a) << c.vx << " spark " << i;
      EXPECT_EQ(p.y, s->y + k * c.b) << c.vx << " spark " << i;
      EXPECT_EQ(p.vx, c.a + int32_t(2 * i + 1)) << c.vx << " spark " << i;
      EXPECT_EQ(p.vy, c.b + int32_t(2 * i + 2)) << c.vx << " spark " << i;
      EXPECT_EQ(p.life, 150);
      EXPECT_EQ(p.fadeStep, -3);
      EXPECT_EQ(p.colour, 0xFFFF);
      EXPECT_EQ(p.bigStamp, 0);
    }
  }
}

TEST_F(Fireworks, AtTheTopAShellBurstsIntoItsSparksAndIsDeleted) {
  Script({});
  ASSERT_EQ(fw.launch(Ux(60), Uy(100)), 0);
  ASSERT_EQ(fw.launch(Ux(180), Uy(100)), 0);
  CAppObjectFireworkShell* first = fw.shell(0);
  CAppObjectFireworkShell* second = fw.shell(1);
  first->vx = 5;   // 3 after the frame's motion
  first->vy = 10;  // -6: falling, so it bursts
  first->colour = 0x07E0;
  first->sparkCount = 3;
  // Fast enough to be still rising after this frame, so the second shell leaves a trail while the
  // first one bursts.
  second->vy = 1000;
  // Per spark: vx's two draws, vy's two draws, life, fade step. The second shell's trail
  // takes the draws after them.
  Script({0, 6, 100, 1, 599, 1, 255, 0, 0, 255, 0, 0, 7, 7, 7, 7, 0, 1});
  fw.update();
  ASSERT_EQ(fw.shellCount(), 1u);
  // The burst shell has left the list and the second one has moved up to index 0. The pointer to
  // the first shell must not be used from here on.
  EXPECT_EQ(fw.shell(0), second);
  const CAppSpark& a = sparks()->spark(0);
  // The shell's speed enters with its sign turned, since shells subtract their speed and sparks
  // add theirs. vx is (first draw - 3 - second draw) / 2 and vy is (100 + 6 - 1) / 2 = 52.
  EXPECT_EQ(a.vx, (0 - 3 - 6) / 2);  // -4: halved toward zero
  EXPECT_EQ(a.vy, (100 + 6 - 1) / 2);
  // Life is 300 plus its draw, here 599, and the fade step is -1 minus its draw. Neither has been
  // counted down yet, so a burst's sparks pass through their first frame unaged.
  EXPECT_EQ(a.life, 899);
  EXPECT_EQ(a.fadeStep, -2);
  EXPECT_EQ(a.colour, 0x07E0);
  EXPECT_EQ(a.bigStamp, 1);
  const CAppSpark& b = sparks()->spark(1);
  EXPECT_EQ(b.vx, (255 - 3 - 0) / 2);
  EXPECT_EQ(b.vy, (0 + 6 - 255) / 2);
  EXPECT_EQ(b.life, 300);
  EXPECT_EQ(b.fadeStep, -1);
  const CAppSpark& c = sparks()->spark(2);
  EXPECT_EQ(c.x, a.x);
  EXPECT_EQ(c.y, a.y);
  // Three burst sparks, then the second shell's six trail sparks.
  EXPECT_EQ(sparks()->nextSlot(), 9);
  EXPECT_EQ(sparks()->spark(3).colour, 0xFFFF);
}

// The pool is a ring of 1000 slots, and a new spark overwrites whatever its slot holds. If the old
// spark was alive its area must be marked first, or its last picture would stay on the screen; a
// dead one needs no mark.
TEST_F(Fireworks, TheThousandAndFirstSparkTakesSlotZeroAndMarksTheOldSparksArea) {
  struct Case {
    const char* what;
    int16_t slot0Life;
    bool oldAreaMarked;
  } cases[] = {{"slot 0 alive", 100, true}, {"slot 0 dead", 0, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(fw.init(), 0);
    sparks()->addSpark(Ux(30), Uy(40), 0, 0, c.slot0Life, 0xFFFF, -1, 0);
    for (int i = 1; i < 1000; ++i) sparks()->addSpark(Ux(120), Uy(160), 0, 0, 100, 0xFFFF, -1, 0);
    EXPECT_EQ(sparks()->nextSlot(), 0) << c.what;
    // Clears the marks made while filling the pool, so that those checked below come from the one
    // spark added next.
    CleanRegion(gfx());
    ASSERT_FALSE(CellDirty(gfx(), 30, 40));
    sparks()->addSpark(Ux(200), Uy(300), 1, 2, 50, 0x001F, -1, 1);
    EXPECT_EQ(sparks()->nextSlot(), 1) << c.what;
    EXPECT_EQ(sparks()->spark(0).x, Ux(200)) << c.what;
    EXPECT_EQ(sparks()->spark(0).life, 50) << c.what;
    EXPECT_EQ(sparks()->spark(1).x, Ux(120)) << c.what;
    EXPECT_EQ(CellDirty(gfx(), 30, 40), c.oldAreaMarked) << c.what;
    EXPECT_TRUE(CellDirty(gfx(), 200, 300)) << c.what;
    EXPECT_FALSE(CellDirty(gfx(), 120, 160)) << c.what;
  }
}

// A spark's speed changes first and the new speed moves it: vx 5 becomes 3 and x grows by 3. The
// fade step counts double for green, which has twice the range, so 0xFFFF with step -1 becomes red
// 30, green 61, blue 30, or 0xF7BE. Elapsed ticks, held between 1 and 20, shorten only the life;
// motion and fading happen once per update.
TEST_F(Fireworks, SparksDriftFallFadeAndDie) {
  const int32_t x = Ux(120), y = Uy(160);
  struct Case {
    const char* what;
    CAppSpark in;
    uint32_t ticks;
    CAppSpark out;
  } cases[] = {
      {"drift slows by 2", {x, y, 5, 10, 50, -1, 0xFFFF, 0}, 1, {x + 3, y + 26, 3, 26, 49, -1, 0xF7BE, 0}},
      {"drift stops at 0 from 1", {x, y, 1, 0, 50, 0, 0xFFFF, 0}, 1, {x, y + 16, 0, 16, 49, 0, 0xFFFF, 0}},
      {"drift stops at 0 from -1", {x, y, -1, 0, 50, 0, 0xFFFF, 0}, 1, {x, y + 16, 0, 16, 49, 0, 0xFFFF, 0}},
      {"leftward drift slows", {x, y, -5, 0, 50, 0, 0xFFFF, 0}, 1, {x - 3, y + 16, -3, 16, 49, 0, 0xFFFF, 0}},
      {"no drift", {x, y, 0, -100, 50, 0, 0xFFFF, 0}, 1, {x, y - 84, 0, -84, 49, 0, 0xFFFF, 0}},
      {"a long frame counts 20", {x, y, 0, 0, 50, 0, 0xFFFF, 0}, 90, {x, y + 16, 0, 16, 30, 0, 0xFFFF, 0}},
      {"a zero frame counts 1", {x, y, 0, 0, 50, 0, 0xFFFF, 0}, 0, {x, y + 16, 0, 16, 49, 0, 0xFFFF, 0}},
      {"life runs out: not moved", {x, y, 4, 4, 1, 0, 0xFFFF, 0}, 1, {x, y, 4, 4, 0, 0, 0xFFFF, 0}},
      {"fades to black before its life ends",
       {x, y, 0, 0, 500, -1, 0x0821, 0},
       1,
       {x, y + 16, 0, 16, 0, -1, 0, 0}},
      {"a brightening step stops at white",
       {x, y, 0, 0, 50, 3, 0xF7DE, 1},
       1,
       {x, y + 16, 0, 16, 49, 3, 0xFFFF, 1}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(fw.init(), 0);
    const CAppSpark& s0 = c.in;
    // The arguments are not in the order of the struct's fields: addSpark takes the colour before
    // the fade step.
    sparks()->addSpark(s0.x, s0.y, s0.vx, s0.vy, s0.life, s0.colour, s0.fadeStep, s0.bigStamp);
    Step(c.ticks);
    sparks()->update();
    const CAppSpark& s = sparks()->spark(0);
    EXPECT_EQ(s.life, c.out.life) << c.what;
    // A spark whose life has run out is left where it was, so only its position is compared. One
    // that faded to black has already moved in that frame, so all its fields are checked.
    if (c.out.life > 0 || c.out.colour == 0) {
      EXPECT_EQ(s.x, c.out.x) << c.what;
      EXPECT_EQ(s.y, c.out.y) << c.what;
      EXPECT_EQ(s.vx, c.out.vx) << c.what;
      EXPECT_EQ(s.vy, c.out.vy) << c.what;
      EXPECT_EQ(s.colour, c.out.colour) << c.what;
    } else {
      EXPECT_EQ(s.x, c.out.x) << c.what;
      EXPECT_EQ(s.y, c.out.y) << c.what;
    }
  }
}

TEST_F(Fireworks, SparksDieFourPixelsInsideEachEdge) {
  // Bounds in units: x from 4 x 86 up to (not including) 236 x 86, y from 4 x 64 to 316 x 64.
  // Each spark falls 16 units in the frame (vy 0 -> 16).
  struct Case {
    const char* what;
    // Position before the frame; the bounds apply to the position after it. The top bound is 4 x
    // 64 = 256, so a start at 240 falls to 256 and lives, while 239 only reaches 255 and dies.
    int32_t x, y;
    bool lives;
  } cases[] = {
      {"left bound", Ux(4), Uy(100), true},           {"left of it", Ux(4) - 1, Uy(100), false},
      {"right of the last", Ux(236), Uy(100), false}, {"the last", Ux(236) - 1, Uy(100), true},
      {"top bound", Ux(100), Uy(4) - 16, true},       {"above it", Ux(100), Uy(4) - 17, false},
      {"bottom", Ux(100), Uy(316) - 16, false},       {"above the bottom", Ux(100), Uy(316) - 17, true},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(fw.init(), 0);
    sparks()->addSpark(c.x, c.y, 0, 0, 100, 0xFFFF, 0, 0);
    Step(1);
    sparks()->update();
    EXPECT_EQ(sparks()->spark(0).life > 0, c.lives) << c.what;
  }
}

TEST_F(Fireworks, UpdateMarksEachSparksOldAndNewAreas) {
  // The fall of 16 is added before the spark moves, so it jumps exactly 100 pixels, from y 40 to y
  // 140. Only the two ends may be marked, not the stretch between them.
  sparks()->addSpark(Ux(30), Uy(40), 0, Uy(100) - 16, 100, 0xFFFF, 0, 0);
  CleanRegion(gfx());
  Step(1);
  sparks()->update();
  EXPECT_TRUE(CellDirty(gfx(), 30, 40));
  EXPECT_TRUE(CellDirty(gfx(), 30, 140));
  EXPECT_FALSE(CellDirty(gfx(), 30, 90));
}

TEST_F(Fireworks, StampsAddTheirLevelsIntoTheDrawingPlane) {
  ClearPlane();
  sparks()->addSpark(Ux(100), Uy(100), 0, 0, 100, 0xF800, -1, 1);  // big: the medium grid here
  sparks()->addSpark(Ux(50), Uy(50), 0, 0, 100, 0xF800, -1, 0);    // small: the small grid
  fw.draw();
  EXPECT_EQ(sparks()->queueCount(), 0);
  struct Case {
    int x, y;
    // Colours after one and after two draws. The half levels add up, red 14 to 28 (0xE000) and 15
    // to 30 (0xF000), while the centre is already full.
    uint16_t once, twice;
  } cases[] = {
      {100, 100, 0xF800, 0xF800},
      {100, 98, 0x7000, 0xE000},
      {99, 99, 0x7800, 0xF000},
      {98, 100, 0x7000, 0xE000},
      {97, 100, 0, 0},
      {100, 97, 0, 0},
      {50, 50, 0xF800, 0xF800},
      {50, 49, 0x7800, 0xF000},
      {50, 48, 0, 0},
      {48, 50, 0, 0},
      {49, 49, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.once) << c.x << "," << c.y;
  // Drawing neither moves nor ages a spark, so the second call lands on the same pixels and the
  // levels are added again.
  fw.draw();
  for (const Case& c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.twice) << c.x << "," << c.y;
}

TEST_F(Fireworks, AdditiveStampsLeaveWhiteWhite) {
  ClearPlane(0xFFFF);
  sparks()->addSpark(Ux(100), Uy(100), 0, 0, 100, 0x1234, -1, 1);
  fw.draw();
  // The medium grid reaches two pixels from its centre, so this square covers the whole stamp and
  // a border around it.
  for (int y = 96; y <= 104; ++y)
    for (int x = 96; x <= 104; ++x) EXPECT_EQ(Pixel(x, y), 0xFFFF) << x << "," << y;
}

TEST_F(Fireworks, StampsAreClippedToThePlaneAtEveryEdge) {
  // New sparks are drawn before any bounds test, so a stamp may hang over an edge: nothing of
  // it may wrap onto the other side of the plane or leave it.
  ClearPlane();
  const int w = g_drawPlane->width, h = g_drawPlane->height;
  const uint16_t c = 0x001F;
  sparks()->addSpark(Ux(w - 1), Uy(100), 0, 0, 100, c, -1, 1);  // right edge
  sparks()->addSpark(Ux(0), Uy(200), 0, 0, 100, c, -1, 1);      // left edge
  sparks()->addSpark(Ux(120), Uy(0), 0, 0, 100, c, -1, 1);      // top edge
  sparks()->addSpark(Ux(60), Uy(h - 1), 0, 0, 100, c, -1, 1);   // bottom edge
  // The centre is at (-2, -2), so none of the stamp's 13 pixels falls inside the plane. The check
  // of pixel (0, 0) below covers this.
  sparks()->addSpark(-Ux(2), -Uy(2), 0, 0, 100, c, -1, 1);      // past the corner
  sparks()->addSpark(Ux(w + 1), Uy(h + 1), 0, 0, 100, c, -1, 1);
  fw.draw();
  // The part of a stamp that lies inside must still be drawn; clipping may not drop the whole
  // stamp.
  EXPECT_EQ(Pixel(w - 1, 100), c);
  EXPECT_EQ(Pixel(0, 101), 0);      // the right stamp's x = w would be the next row's first
  EXPECT_EQ(Pixel(w - 1, 199), 0);  // the left stamp's x = -1 would be the row before's last
  EXPECT_EQ(Pixel(w - 2, 200), 0);
  EXPECT_EQ(Pixel(0, 200), c);
  EXPECT_EQ(Pixel(120, 0), c);
  // Rows above the top must not appear at the bottom, nor, in the check two lines on, rows below
  // the bottom at the top.
  EXPECT_EQ(Pixel(120, h - 1), 0);
  EXPECT_EQ(Pixel(60, h - 1), c);
  EXPECT_EQ(Pixel(60, 0), 0);
  EXPECT_EQ(Pixel(0, 0), 0);
}

TEST_F(Fireworks, AFullQueueIsFlushedOnTheWayAndEverySparkLands) {
  // 1000 big sparks of 13 pixels each: more than the queue holds.
  ClearPlane();
  // Fills each slot once, in 25 rows of 40. Neighbours are 5 pixels apart and a stamp reaches 2 to
  // each side, so no stamps overlap and each centre keeps just its own colour.
  for (int i = 0; i < 1000; ++i)
    sparks()->addSpark(Ux(10 + (i % 40) * 5), Uy(10 + (i / 40) * 10), 0, 0, 100, 0x0821, -1, 1);
  fw.draw();
  EXPECT_EQ(sparks()->queueCount(), 0);
  int landed = 0;
  // Looks at the centres only: at the half levels 0x0821 comes out black, so the rest of each
  // stamp leaves no colour to find.
  for (int i = 0; i < 1000; ++i) landed += Pixel(10 + (i % 40) * 5, 10 + (i / 40) * 10) == 0x0821;
  EXPECT_EQ(landed, 1000);
}
