// The whole program's sound on the headless backend: the null sink pulls audio on the virtual
// clock while frames run, and with no output device at all the program starts and runs on.
#include <cstdlib>

#include "audio/au_device_waveout.h"
#include "core/qv_sound.h"
#include "tests/core/fake_app.h"

namespace {

class SoundProgram : public vzfake::CoreFixture {
 protected:
  void SetUp() override {
    vzfake::CoreFixture::SetUp();
    setenv("VZ_FRAMES", "40", 1);
  }
  void TearDown() override {
    unsetenv("VZ_FRAMES");
    QVWaveOutTapCapture(false);
    QVWaveOutSetMode(QVWAVEOUT_AUTO);
    vzfake::CoreFixture::TearDown();
  }
};

}  // namespace

TEST_F(SoundProgram, HeadlessClockPullsTheMixWhileFramesRun) {
  QVWaveOutSetMode(QVWAVEOUT_AUTO);
  QVWaveOutTapCapture(true);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(QVHeadlessMessageBoxes().empty());
  EXPECT_EQ(g_soundDevice, nullptr) << "shut down with the program";
  // 40 frames of 5 ticks of 10 ms: 2 s of stereo audio at 22050 Hz went through the sink.
  const uint32_t elapsedMs = uint32_t(QVHeadlessNow());
  std::vector<int16_t> heard(size_t(elapsedMs + 100) * 23 * 2);
  const uint32_t samples = QVWaveOutTakeCapture(heard.data(), uint32_t(heard.size()));
  EXPECT_GT(elapsedMs, 0u);
  EXPECT_NEAR(double(samples), double(elapsedMs) * 22.05 * 2, 2 * 22.05 * 2 + 4);
}

TEST_F(SoundProgram, WithoutAnyOutputDeviceTheProgramStartsAndRuns) {
  QVWaveOutSetMode(QVWAVEOUT_NONE);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(app.count("Tick"), 40);
  EXPECT_TRUE(QVHeadlessMessageBoxes().empty());
}
