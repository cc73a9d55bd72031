// Frame time: deltas measured on the virtual clock, clamped as animations ask; and the load
// screen's step that never runs past its count.
#include <gtest/gtest.h>

#include "core/qv_system.h"
#include "platform/qv_headless.h"
#include "qvf/qvf_load_screen.h"
#include "qvf/qvf_metrics.h"

TEST(Metrics, DeltasFollowTheClockAndClamp) {
  QVHeadlessReset();
  QVHeadlessSetClock(123450);  // 12345 ticks
  CQVFMetrics m(nullptr);
  EXPECT_EQ(m.kind(), QVFKIND_METRICS);
  QVHeadlessAdvance(370);
  m.update();
  EXPECT_EQ(m.frameDelta(0, 1000), 37u);  // the first update: time since construction
  EXPECT_EQ(m.frameDelta(0, 10), 10u);
  EXPECT_EQ(m.frameDelta(50, 100), 50u);
  EXPECT_EQ(m.secondsDelta(0, 10), 0u);  // 123.45 s -> 123.82 s
  QVHeadlessAdvance(5);
  m.update();
  EXPECT_EQ(m.frameDelta(0, 10), 0u);  // within the same 1/100 s
  QVHeadlessAdvance(2500);
  m.update();
  EXPECT_EQ(m.frameDelta(0, 1000), 250u);
  EXPECT_EQ(m.secondsDelta(0, 10), 3u);  // 123 s -> 126 s
  m.reset();
  EXPECT_EQ(m.frameDelta(1, 20), 1u);
  EXPECT_EQ(m.seconds(), 126u);
  QVHeadlessReset();
}

TEST(LoadScreen, StepStaysAtTheCountAndStillRedraws) {
  struct Bar : CQVFLoadScreen {
    Bar() : CQVFLoadScreen(nullptr) {}
    int draws = 0;
    void draw() override { ++draws; }
    QVStatus load() override { return 0; }
    QVStatus unload() override { return 0; }
  } bar;
  bar.step();  // a count of 0: nothing to advance, drawn all the same
  EXPECT_EQ(bar.currentStep(), 0);
  bar.addSteps(2);
  for (int i = 0; i < 4; ++i) bar.step();
  EXPECT_EQ(bar.currentStep(), 2);
  EXPECT_EQ(bar.draws, 5);
}
