// The core's music interface: the player made on the first load, the music folder tried
// before the installation folder, the stored volume and mute, and a restart on the device.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/au_device_waveout.h"
#include "audio/au_it.h"
#include "audio/au_player.h"
#include "core/qv_app.h"
#include "core/qv_music.h"
#include "core/qv_prefs.h"
#include "core/qv_sound.h"
#include "platform/qv_file.h"
#include "platform/qv_headless.h"
#include "tests/support/vz_test_dirs.h"
#include "tests/support/vz_test_module.h"

namespace {

class Music : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();  // the pause of a restart passes on the virtual clock
    QVWaveOutSetMode(QVWAVEOUT_MANUAL);
    g_coreSavedPrefs = QVCoreSavedPrefs{};
    g_startupConfig.musicFolder[0] = 0;
    std::vector<uint8_t> mod = vztest::SmallItModule();
    ASSERT_TRUE(vztest::WriteFile(dirs.installDir() + "/Song.it", std::string(mod.begin(), mod.end())));
  }
  void TearDown() override {
    _UnloadSampleResources();
    g_startupConfig.musicFolder[0] = 0;
    QVWaveOutSetMode(QVWAVEOUT_AUTO);
  }
  void setMusicFolder(const std::string& folder) {
    std::u16string w = QVUtf8ToUtf16(folder);
    ASSERT_LT(w.size(), sizeof g_startupConfig.musicFolder / sizeof(WCHAR));
    std::copy(w.begin(), w.end(), g_startupConfig.musicFolder);
    g_startupConfig.musicFolder[w.size()] = 0;
  }
  vztest::ScopedTestDirs dirs{"music"};
};

}  // namespace

TEST_F(Music, VolumeBeforeAnyPlayerIsOnlyStoredAndMuteKeepsIt) {
  QVSetMusicVolume(200);
  EXPECT_EQ(QVGetSongPlayer(), nullptr);
  EXPECT_EQ(g_coreSavedPrefs.musicVolume, 200);
  QVSetMusicMute(1);
  EXPECT_EQ(QVGetAudibleMusicVolume(), 0);
  EXPECT_EQ(QVGetMusicVolume(), 200);
  QVSetMusicMute(0);
  EXPECT_EQ(QVGetAudibleMusicVolume(), 200);
}

TEST_F(Music, LoadTriesTheMusicFolderThenTheInstallFolder) {
  // A missing file anywhere: the player exists all the same, the load's failure is the answer.
  std::unique_ptr<AuImpulseTrackerSong> missing(new AuImpulseTrackerSong);
  EXPECT_EQ(QVLoadITSong(missing.get(), u"None.it"), QVSTATUS_FAILED);
  EXPECT_NE(QVGetSongPlayer(), nullptr);
  _UnloadSampleResources();

  const std::string empty = vztest::MakeTempDir("music-empty");
  setMusicFolder(empty);
  std::unique_ptr<AuImpulseTrackerSong> song(new AuImpulseTrackerSong);
  EXPECT_EQ(QVLoadITSong(song.get(), u"Song.it"), QVSTATUS_OK) << "found in the install folder";
  EXPECT_TRUE(song->isLoaded());
  _UnloadSampleResources();
  vztest::RemoveTree(empty);
}

TEST_F(Music, RestartAttachesThePlayerToTheDeviceAndVolumesReachIt) {
  ASSERT_EQ(QVStartSound(), QVSTATUS_OK);
  std::unique_ptr<AuImpulseTrackerSong> song(new AuImpulseTrackerSong);
  ASSERT_EQ(QVLoadITSong(song.get(), u"Song.it"), QVSTATUS_OK);
  QVRestartSong(song.get());
  ASSERT_TRUE(QVIsSongBound());
  AuMultichannelAudioDevice* dev = QVGetMultichannelDevice();
  EXPECT_EQ(dev->getMixer()->voiceCount(), 4 + song->channelCount());
  EXPECT_EQ(dev->effectChannelCount(), 4);
  QVSetMusicVolume(128);
  EXPECT_EQ(QVGetSongPlayer()->musicVolume(), (64 * 128) >> 8);
  QVSetMusicMute(1);
  EXPECT_EQ(QVGetSongPlayer()->musicVolume(), 0);
  QVWaveOutPump(22050);
  EXPECT_GT(QVGetSongPlayer()->framesPlayed(), 0u);
  // Shut-down deletes the player (it unregisters its tick) before the device and the song go.
  _UnloadSampleResources();
  EXPECT_EQ(QVGetSongPlayer(), nullptr);
}
