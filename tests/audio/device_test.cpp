// The wave-out device: effect channels by priority, volumes, opening and closing on the
// stand-in's manual sink, the null output without any device, and the threaded output under
// concurrent main-thread changes (run it under ASan, and TSan with -DVZ_TSAN=ON).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "audio/au_device_waveout.h"
#include "audio/au_it.h"
#include "audio/au_player.h"
#include "tests/support/vz_test_module.h"

namespace {

// The engine sees samples only through the prepare hook; tests hand it records of their own.
struct FakeSample {
  std::vector<uint8_t> pcm;
  uint32_t rate = 22050;
  uint16_t bits = 8;
  bool broken = false;
};

QVStatus PrepareFake(QVSampleData* s, AuSamplePcm* out) {
  FakeSample* f = reinterpret_cast<FakeSample*>(s);
  if (f->broken) return QVSTATUS_FAILED;
  out->data = f->pcm.data();
  out->size = uint32_t(f->pcm.size());
  out->rate = f->rate;
  out->bits = f->bits;
  return QVSTATUS_OK;
}

QVSampleData* AsSample(FakeSample* f) { return reinterpret_cast<QVSampleData*>(f); }

class ScopedWaveOutMode {
 public:
  explicit ScopedWaveOutMode(QVWaveOutMode m) : m_old(QVWaveOutGetMode()) { QVWaveOutSetMode(m); }
  ~ScopedWaveOutMode() { QVWaveOutSetMode(m_old); }

 private:
  QVWaveOutMode m_old;
};

std::unique_ptr<AuWin32AudioDevice> MakeDevice() {
  std::unique_ptr<AuWin32AudioDevice> d(new AuWin32AudioDevice(PrepareFake));
  EXPECT_EQ(d->initialise(), QVSTATUS_OK);
  return d;
}

}  // namespace

TEST(AuEffectChannels, PriorityStealingAndRelease) {
  ScopedWaveOutMode mode(QVWAVEOUT_MANUAL);
  auto dev = MakeDevice();
  FakeSample longSound;
  longSound.pcm.assign(100000, 200);
  int32_t ch = 99;

  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(dev->playSample(AsSample(&longSound), AU_PERIOD_OWN_RATE, 5, &ch, 0), QVSTATUS_OK);
    EXPECT_EQ(ch, i) << "idle channels are taken from 0 up";
  }
  EXPECT_EQ(dev->playSample(AsSample(&longSound), AU_PERIOD_OWN_RATE, 4, &ch, 0), QVSTATUS_OK);
  EXPECT_EQ(ch, -1) << "a lower priority is dropped";
  EXPECT_EQ(dev->playSample(AsSample(&longSound), AU_PERIOD_OWN_RATE, 5, &ch, 0), QVSTATUS_OK);
  EXPECT_EQ(ch, 0) << "an equal priority cuts the first channel";

  // A sound that ends frees its channel for any priority.
  dev->getMixer()->voice(2)->stop();
  EXPECT_EQ(dev->playSample(AsSample(&longSound), AU_PERIOD_OWN_RATE, 0, &ch, 0), QVSTATUS_OK);
  EXPECT_EQ(ch, 2);
  // Priority 0 wraps to 65535 when stored: that channel is never cut, the others still are.
  EXPECT_EQ(dev->playSample(AsSample(&longSound), AU_PERIOD_OWN_RATE, 60000, &ch, 0), QVSTATUS_OK);
  EXPECT_EQ(ch, 0);
  for (int i = 0; i < 6; ++i) {
    EXPECT_GE(dev->playSample(AsSample(&longSound), AU_PERIOD_OWN_RATE, 65535, &ch, 0), 0);
    EXPECT_NE(ch, 2) << "try " << i;
  }
  EXPECT_EQ(dev->channel(2).priority, 65535);

  EXPECT_EQ(dev->playSample(nullptr, AU_PERIOD_OWN_RATE, 5, &ch, 0), QVSTATUS_NOTFOUND);
  EXPECT_EQ(ch, -1);
  FakeSample broken;
  broken.broken = true;
  EXPECT_EQ(dev->playSample(AsSample(&broken), AU_PERIOD_OWN_RATE, 9, &ch, 0), QVSTATUS_UNSUPPORTED);
  EXPECT_EQ(ch, -1);
  FakeSample rateZero;
  rateZero.pcm.assign(16, 0);
  rateZero.rate = 0;
  (void)dev->stopAll();
  EXPECT_LT(dev->playSample(AsSample(&rateZero), AU_PERIOD_OWN_RATE, 9, &ch, 0), 0);
  EXPECT_FALSE(dev->getMixer()->voice(0)->isPlaying());
}

TEST(AuEffectChannels, StartSetsVoiceFromTheSample) {
  ScopedWaveOutMode mode(QVWAVEOUT_MANUAL);
  auto dev = MakeDevice();
  struct Case {
    uint32_t rate;
    uint16_t bits;
    uint32_t factor;
    int8_t format;
  } cases[] = {
      {8000, 8, 4281, AU_FORMAT_U8}, {11025, 16, 3107, AU_FORMAT_S16}, {22050, 8, 1553, AU_FORMAT_U8}};
  for (const Case& c : cases) {
    FakeSample s;
    s.pcm.assign(64, 0);
    s.rate = c.rate;
    s.bits = c.bits;
    int32_t ch = -1;
    (void)dev->stopAll();
    ASSERT_EQ(dev->playSample(AsSample(&s), 1712, 1, &ch, 0), QVSTATUS_OK);
    AuMixerVoice* v = dev->getMixer()->voice(ch);
    EXPECT_EQ(v->periodFactor, c.factor) << c.rate;
    EXPECT_EQ(v->format, c.format) << c.rate;
    EXPECT_EQ(v->pan, 8);
    EXPECT_EQ(v->volume, 256);
  }
}

TEST(AuEffectChannels, VolumeScalesWithTheVoicesInUse) {
  ScopedWaveOutMode mode(QVWAVEOUT_MANUAL);
  auto dev = MakeDevice();
  EXPECT_GE(dev->setVolume(64), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dev->getMixer()->voice(i)->volume, 64);
  // A song attached: 12 voices, effects at (12 / 2) x v / 4.
  dev->getMixer()->setVoiceCount(12);
  EXPECT_GE(dev->setVolume(64), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dev->getMixer()->voice(i)->volume, 96);
  EXPECT_EQ(dev->getMixer()->voice(4)->volume, 0) << "song voices are left alone";
  EXPECT_EQ(dev->getVolume(), 64);
}

TEST(AuWaveOutDevice, OutputCarriesTheMixAndReopensCleanly) {
  ScopedWaveOutMode mode(QVWAVEOUT_MANUAL);
  QVWaveOutTapCapture(true);
  auto dev = MakeDevice();
  FakeSample s;
  s.pcm = {228, 28};
  s.pcm.resize(3000, 128);
  EXPECT_EQ(dev->setActive(true), QVSTATUS_OK);
  EXPECT_EQ(dev->setActive(true), QVSTATUS_OK) << "opening twice is harmless";
  ASSERT_TRUE(dev->isPlaying());
  ASSERT_FALSE(dev->isNullOutput());
  // Both buffers were mixed before the sample started; the sound is heard after them.
  EXPECT_EQ(QVWaveOutPump(2 * AuWin32AudioDevice::kBufferFrames), 2u * AuWin32AudioDevice::kBufferFrames);
  std::vector<int16_t> cap(2 * AuWin32AudioDevice::kBufferFrames);
  EXPECT_EQ(QVWaveOutTakeCapture(cap.data(), uint32_t(cap.size())), cap.size());
  for (int16_t v : cap) ASSERT_EQ(v, 0);
  int32_t ch = -1;
  ASSERT_EQ(dev->playSample(AsSample(&s), AU_PERIOD_OWN_RATE, 1, &ch, 0), QVSTATUS_OK);
  dev->getMixer()->voice(ch)->setVolume(16);
  QVWaveOutPump(4 * AuWin32AudioDevice::kBufferFrames);
  std::vector<int16_t> heard(3 * AuWin32AudioDevice::kBufferFrames);
  QVWaveOutTakeCapture(heard.data(), uint32_t(heard.size()));
  // Mono, 4 voices: value x 3; the first two buffers were queued before the start.
  EXPECT_EQ(heard[2 * AuWin32AudioDevice::kBufferFrames], 100 * 16 * 3);
  EXPECT_EQ(heard[2 * AuWin32AudioDevice::kBufferFrames + 1], -100 * 16 * 3);
  EXPECT_GT(dev->refillCount(), 4u);

  EXPECT_EQ(dev->setActive(false), QVSTATUS_OK);
  EXPECT_EQ(dev->setActive(false), QVSTATUS_OK) << "closing while closed is harmless";
  EXPECT_EQ(QVWaveOutPump(100), 0u) << "a closed device queues nothing";
  dev->setStereo(true);
  EXPECT_EQ(dev->setActive(true), QVSTATUS_OK);
  QVWaveOutTakeCapture(nullptr, 0);
  QVWaveOutTapCapture(true);
  EXPECT_EQ(QVWaveOutPump(100), 100u);
  EXPECT_EQ(QVWaveOutTakeCapture(heard.data(), 1000), 200u) << "reopened in stereo";
  QVWaveOutTapCapture(false);
}

namespace {
int32_t CountTicks(AuMixer*, void* ctx, int32_t) {
  ++*static_cast<int*>(ctx);
  return 64;
}
}  // namespace

// A refill that tested the playing flag before the device began to close (on the output
// thread, before the flag cleared) and then waited for the audio mutex must test the flag
// again: the device is stopping, so it mixes nothing and queues nothing. The test holds the
// audio mutex itself, so the close clears the flag and waits; the first buffer then plays out
// (its report finds the flag cleared), and the test makes the late refill of it.
TEST(AuWaveOutDevice, ARefillThatFindsTheDeviceStoppingQueuesNothing) {
  ScopedWaveOutMode mode(QVWAVEOUT_MANUAL);
  auto dev = MakeDevice();
  ASSERT_EQ(dev->setActive(true), QVSTATUS_OK);
  ASSERT_FALSE(dev->isNullOutput());
  int ticks = 0;
  dev->lock();
  dev->getMixer()->setTickCallback(&CountTicks, &ticks);
  std::thread closer([&dev] { (void)dev->setActive(false); });
  while (dev->isPlaying()) std::this_thread::yield();
  EXPECT_EQ(QVWaveOutPump(AuWin32AudioDevice::kBufferFrames), uint32_t(AuWin32AudioDevice::kBufferFrames));
  EXPECT_EQ(ticks, 0) << "the played buffer's report refilled nothing";
  EXPECT_EQ(dev->fillBuffer(0), 0) << "the late refill queued its buffer";
  EXPECT_EQ(ticks, 0) << "the late refill mixed";
  dev->unlock();
  closer.join();
  EXPECT_FALSE(dev->isPlaying());
  EXPECT_EQ(QVWaveOutPump(100), 0u) << "nothing is left queued on the closed output";
}

TEST(AuWaveOutDevice, RunsOnANullOutputWithoutAnyDevice) {
  ScopedWaveOutMode mode(QVWAVEOUT_NONE);
  auto dev = MakeDevice();
  EXPECT_EQ(dev->setActive(true), QVSTATUS_OK);
  EXPECT_TRUE(dev->isNullOutput());
  EXPECT_TRUE(dev->isAvailable());
  EXPECT_EQ(dev->getDeviceType(), AU_DEVICE_WAVEOUT);
  FakeSample s;
  s.pcm.assign(100, 1);
  int32_t ch = -1;
  EXPECT_EQ(dev->playSample(AsSample(&s), AU_PERIOD_OWN_RATE, 1, &ch, 0), QVSTATUS_OK);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(dev->setActive(false), QVSTATUS_OK);
  EXPECT_FALSE(dev->isNullOutput());
}

namespace {

// A stand-in song: voices 4.. play its own heap sample, and its tick changes them.
struct FakeSong {
  std::vector<uint8_t> data = std::vector<uint8_t>(5000, 60);
  int ticks = 0;
};

int32_t FakeSongTick(AuMixer* m, void* ctx, int32_t) {
  FakeSong* song = static_cast<FakeSong*>(ctx);
  ++song->ticks;
  for (int i = 4; i < m->voiceCount(); ++i) {
    AuMixerVoice* v = m->voice(i);
    if (!v->isPlaying()) {
      v->setSample(song->data.data(), song->data.data() + song->data.size(), song->data.data(), 4096,
                   AU_FORMAT_S8);
      v->playAtRate(11025 + 100 * i);
    }
    v->setVolume(int16_t(song->ticks % 64));
  }
  return 441;
}

}  // namespace

TEST(AuWaveOutDevice, MainThreadChangesNeverRaceTheOutputThread) {
  // SDL audio on its callback thread; the dummy driver when no sound card answers.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ScopedWaveOutMode mode(QVWAVEOUT_SDL);
  std::vector<FakeSample> sounds(3);
  for (size_t i = 0; i < sounds.size(); ++i) sounds[i].pcm.assign(300 + 500 * i, uint8_t(40 * i));
  sounds[1].bits = 16;
  sounds[2].rate = 8000;

  const std::vector<uint8_t> module = vztest::SmallItModule();
  for (int round = 0; round < 4; ++round) {
    auto dev = MakeDevice();
    dev->setStereo(round % 2 == 1);
    ASSERT_EQ(dev->setActive(true), QVSTATUS_OK);
    if (dev->isNullOutput()) GTEST_SKIP() << "no SDL audio driver opened";
    for (int i = 0; i < 400; ++i) {
      int32_t ch;
      EXPECT_GE(dev->playSample(AsSample(&sounds[i % 3]), i % 2 ? AU_PERIOD_OWN_RATE : uint16_t(1712 - i),
                                i % 7, &ch, 0),
                0);
      EXPECT_GE(dev->setVolume(i % 257), 0);
      if (i % 50 == 30) {
        // Switch songs through a real player: attach, play from an order, detach, delete.
        std::unique_ptr<AuImpulseTrackerSong> song(new AuImpulseTrackerSong);
        ASSERT_EQ(song->loadFromMemory(module.data(), module.size()), QVSTATUS_OK);
        std::unique_ptr<AuSongPlayer> player(song->createPlayer());
        player->setEffectVoices(4);
        player->setSong(song.get());
        ASSERT_EQ(player->attachDevice(dev.get()), QVSTATUS_OK);
        player->resetToOrder(i % 3);
        player->setMusicVolume(i % 200);
        std::this_thread::yield();
        player->setSong(nullptr);
        player.reset();
        song.reset();
      }
      if (i % 50 == 10) {
        // Switch songs: attach a new one, then detach it and free its data under the mutex.
        std::unique_ptr<FakeSong> song(new FakeSong);
        {
          std::lock_guard<AuAudioMutex> hold(dev->audioMutex());
          dev->getMixer()->setVoiceCount(4 + 8);
          dev->getMixer()->setTickCallback(FakeSongTick, song.get());
        }
        std::this_thread::yield();
        {
          std::lock_guard<AuAudioMutex> hold(dev->audioMutex());
          dev->getMixer()->setTickCallback(nullptr, nullptr);
          dev->getMixer()->setVoiceCount(4);
        }
        song.reset();
      }
      if (i % 97 == 96) {
        EXPECT_GE(dev->setActive(false), 0);
        EXPECT_GE(dev->setActive(true), 0);
      }
      if (i % 50 == 0) {
        // Let the callback thread in between changes.
        uint32_t before = dev->refillCount();
        for (int spin = 0; spin < 2000 && dev->refillCount() == before; ++spin)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    EXPECT_GT(dev->refillCount(), 4u);
    // Deleted while the callback may be running: the destructor closes and waits.
  }
}
