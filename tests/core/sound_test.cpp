// The core's sound: sample slots filled from resource databases ('WAVE' before 'aPCM', the
// remapped ids after a mode change), first-run volumes, play by id, and the shut-down paths
// that must stop voices before sample data goes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/au_device_waveout.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_sample.h"
#include "content/tool/vz_text.h"
#include "core/qv_prefs.h"
#include "core/qv_resource.h"
#include "core/qv_sound.h"
#include "tests/support/vz_test_dirs.h"

namespace {

constexpr uint32_t kCreator = QV_CODE("xMqJ");

// An encoding failure is only recorded with EXPECT, since gtest's ASSERT macros cannot be used in
// a function that returns a value; the caller then goes on with whatever `out` holds.
std::vector<uint8_t> Wave(uint32_t rate, size_t n, uint8_t value) {
  std::vector<uint8_t> out;
  std::string err;
  EXPECT_TRUE(VZEncodeWave(rate, 8, std::vector<uint8_t>(n, value), &out, &err)) << err;
  return out;
}

// Each test starts from a freshly written database and no sound device. SetUp only registers the
// database; slots stay unfilled until a test calls QVStartSound, so a test can still change the
// preferences or the output mode first.
class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    QVWaveOutSetMode(QVWAVEOUT_MANUAL);
    QVGetResourceManager()->reset();
    // Zeroed preferences leave volumesInitialised at 0, which makes the next QVStartSound a first
    // run.
    g_coreSavedPrefs = QVCoreSavedPrefs{};
    std::vector<int16_t> ramp;
    for (int i = 0; i < 300; ++i) ramp.push_back(int16_t(i * 100));
    QVPdbImage img = VZNewResourceImage("Sounds", QVRES_QRES, kCreator);
    std::string err;
    // Id 4001 is stored under both types, and the rate tells which one was loaded: 11025 from the
    // 'WAVE', 8000 from a decoded 'aPCM'.
    ASSERT_TRUE(VZAddResource(&img, QVRES_WAVE, 4001, Wave(11025, 4000, 200), &err)) << err;
    ASSERT_TRUE(VZAddResource(&img, QVRES_APCM, 4001, VZEncodeAdpcm(ramp), &err)) << err;
    ASSERT_TRUE(VZAddResource(&img, QVRES_APCM, 4002, VZEncodeAdpcm(ramp), &err)) << err;
    // Six bytes end inside the RIFF header, so this sample cannot load, yet start-up must still
    // succeed.
    ASSERT_TRUE(VZAddResource(&img, QVRES_WAVE, 4003, {'R', 'I', 'F', 'F', 0, 0}, &err)) << err;
    ASSERT_TRUE(VZAddResource(&img, QVRES_WAVE, 4010, Wave(16000, 100, 90), &err)) << err;
    std::ifstream ogg(std::string(VZ_SOURCE_DIR) + "/tests/core/fixtures/sample_tone_11025_mono.ogg",
                      std::ios::binary);
    std::vector<uint8_t> oggBytes((std::istreambuf_iterator<char>(ogg)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(VZAddResource(&img, QVRES_OGGV, 4020, oggBytes, &err)) << err;
    ASSERT_TRUE(VZAddResource(&img, QVRES_OGGV, 4021, {'O', 'g', 'g', 'S', 1, 2, 3}, &err)) << err;
    // In mode 68 a request for 'WAVE' 4001 is answered with 4010, whose 16000 Hz sets it apart
    // from the original's 11025 Hz.
    ASSERT_TRUE(VZAddResource(&img, QVRES_ARIL, 1, VZEncodeARIL({{68, QVRES_WAVE, 0, 4001, 4010}}), &err))
        << err;
    // The file must be on disk before addSourceDatabases searches by creator and type, and both
    // must match those given to the image.
    ASSERT_TRUE(VZWriteDatabase(dirs.installDir() + "/Sounds.pdb", img, &err)) << err;
    ASSERT_EQ(QVGetResourceManager()->addSourceDatabases(kCreator, QVRES_QRES), QVSTATUS_OK);
  }
  // Unloading also removes g_soundDevice, so the next test creates its own. It runs even after a
  // test that has already unloaded, which a second call allows.
  void TearDown() override {
    _UnloadSampleResources();
    QVGetResourceManager()->reset();
    QVWaveOutSetMode(QVWAVEOUT_AUTO);
  }
  // The index is the sample id minus 4000. Null can mean no table, an empty slot or a sample
  // without data, so the shut-down test checks g_sampleTable itself.
  static QVSampleData* Slot(int i) {
    return g_sampleTable && g_sampleTable[i] ? g_sampleTable[i]->data() : nullptr;
  }

  vztest::ScopedTestDirs dirs{"snd"};
};

}  // namespace

TEST_F(Sound, StartFillsSlotsFromWaveThenAdpcmAndSetsFirstRunVolumes) {
  ASSERT_EQ(QVStartSound(), QVSTATUS_OK);
  ASSERT_NE(g_soundDevice, nullptr);
  EXPECT_EQ(Slot(0), nullptr);
  ASSERT_NE(Slot(1), nullptr);
  EXPECT_EQ(Slot(1)->rate, 11025) << "'WAVE' is looked for before 'aPCM'";
  ASSERT_NE(Slot(2), nullptr);
  EXPECT_EQ(Slot(2)->format, QVSAMPLE_FORMAT_ADPCM) << "decoded at its first play";
  EXPECT_EQ(Slot(3), nullptr) << "a damaged sample leaves its slot empty";
  EXPECT_EQ(g_coreSavedPrefs.volumesInitialised, 1);
  EXPECT_EQ(g_coreSavedPrefs.effectVolume, 256);
  EXPECT_EQ(g_coreSavedPrefs.musicVolume, 256);
  EXPECT_EQ(g_soundDevice->getVolume(), 64);
  EXPECT_EQ(QVGetSoundDeviceType(), AU_DEVICE_WAVEOUT);

  // No sample is stored under any of these three ids, and 3999 would even give index -1. Starting
  // at 5 shows that a refused play writes -1 to the channel.
  int32_t ch = 5;
  EXPECT_EQ(QVPlaySound(3999, 1, &ch, 0), QVSTATUS_FAILED);
  EXPECT_EQ(QVPlaySound(4064, 1, &ch, 0), QVSTATUS_FAILED);
  EXPECT_EQ(QVPlaySound(4000, 1, &ch, 0), QVSTATUS_FAILED) << "not loaded";
  EXPECT_EQ(ch, -1);
  // The first play decodes the slot in place: the ramp's 300 values become PCM at 8000 Hz. Getting
  // channel 0 shows that the refused plays took no voice.
  EXPECT_EQ(QVPlaySound(4002, 1, &ch, 0), QVSTATUS_OK);
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(Slot(2)->format, QVSAMPLE_FORMAT_PCM);
  EXPECT_EQ(Slot(2)->rate, 8000);
  EXPECT_EQ(Slot(2)->pcmSize, 300u);
  EXPECT_TRUE(QVIsSoundReady(4002));
}

TEST_F(Sound, LaterRunKeepsSavedVolumes) {
  g_coreSavedPrefs.volumesInitialised = 1;
  g_coreSavedPrefs.effectVolume = 100;
  g_coreSavedPrefs.musicVolume = 30;
  ASSERT_EQ(QVStartSound(), QVSTATUS_OK);
  EXPECT_EQ(g_coreSavedPrefs.effectVolume, 100);
  EXPECT_EQ(g_coreSavedPrefs.musicVolume, 30);
  // 64 * 100 = 6400, and 6400 >> 8 = 25; the music volume of 30 plays no part.
  EXPECT_EQ(g_soundDevice->getVolume(), (64 * 100) >> 8);
}

TEST_F(Sound, ModeChangeReloadsRemappedSamplesWithVoicesStoppedFirst) {
  ASSERT_EQ(QVStartSound(), QVSTATUS_OK);
  QVWaveOutTapCapture(true);
  ASSERT_EQ(QVPlaySound(4001, 1, nullptr, 0), QVSTATUS_OK);
  AuMixerVoice* v = QVGetMixerVoice(0);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->isPlaying());
  QVWaveOutPump(3000);
  // The reload frees the sample the voice plays: the voice must be idle before that.
  ASSERT_EQ(QVGetResourceManager()->setGraphicsModeAndLanguage(68, 0), QVSTATUS_OK);
  EXPECT_FALSE(v->isPlaying());
  // Mixing goes on after the old data is freed, so a voice still holding it would read freed
  // memory here.
  QVWaveOutPump(8000);
  // The slot is looked up again because the reload replaced its sample. The index stays 1 although
  // the data comes from 4010, so callers keep playing 4001.
  ASSERT_NE(Slot(1), nullptr);
  EXPECT_EQ(Slot(1)->rate, 16000) << "the remapped id";
  QVWaveOutTapCapture(false);
}

TEST_F(Sound, ShutDownIsSafeTwiceAndCallsWithoutDeviceDoNothing) {
  ASSERT_EQ(QVStartSound(), QVSTATUS_OK);
  ASSERT_EQ(QVPlaySound(4001, 1, nullptr, 0), QVSTATUS_OK);
  QVWaveOutPump(100);
  // A voice is still in play here, so the device has to stop before the table and its samples go.
  _UnloadSampleResources();
  EXPECT_EQ(g_soundDevice, nullptr);
  EXPECT_EQ(g_sampleTable, nullptr);
  _UnloadSampleResources();
  _DeleteSampleResources();
  QVUpdateSound();
  EXPECT_EQ(QVActivateSound(true), QVSTATUS_FAILED);
  EXPECT_EQ(QVPlaySound(4001, 1, nullptr, 0), QVSTATUS_FAILED);
  EXPECT_EQ(QVGetSoundDeviceType(), 0);
  EXPECT_EQ(QVGetMixerVoice(0), nullptr);
  EXPECT_EQ(QVWaveOutPump(100), 0u) << "the output is closed";
}

TEST_F(Sound, WithoutAnyOutputDeviceStartUpGoesOnAndSamplesStart) {
  QVWaveOutSetMode(QVWAVEOUT_NONE);
  ASSERT_EQ(QVStartSound(), QVSTATUS_OK);
  EXPECT_TRUE(QVIsSoundAvailable());
  // static_cast checks nothing: this holds only because QVStartSound created the device itself,
  // with none put in g_soundDevice beforehand.
  EXPECT_TRUE(static_cast<AuWin32AudioDevice*>(g_soundDevice)->isNullOutput());
  EXPECT_EQ(QVPlaySound(4002, 1, nullptr, 0), QVSTATUS_OK);
  EXPECT_EQ(QVActivateSound(false), QVSTATUS_OK);
  EXPECT_EQ(QVActivateSound(true), QVSTATUS_OK);
}

// loadOgg needs only the resource manager, so sound is never started here. Unlike 'aPCM', the data
// is already decoded when the load returns.
TEST_F(Sound, OggSampleLoadsDecodedAndADamagedOneAnswersAStatus) {
  QVSample good, bad, missing;
  ASSERT_EQ(QVSample::loadOgg(&good, 4020), QVSTATUS_OK);
  ASSERT_NE(good.data(), nullptr);
  EXPECT_EQ(good.data()->decoded, 1);
  EXPECT_EQ(good.data()->rate, 11025);
  EXPECT_EQ(good.data()->pcmSize, 2205u * 2);
  // The damaged stream has a valid "OggS" signature but ends after seven bytes. Any negative
  // status will do for it, while an absent id must give exactly QVSTATUS_NOTFOUND.
  EXPECT_LT(QVSample::loadOgg(&bad, 4021), 0);
  EXPECT_EQ(bad.data(), nullptr);
  EXPECT_EQ(QVSample::loadOgg(&missing, 4022), QVSTATUS_NOTFOUND);
}
