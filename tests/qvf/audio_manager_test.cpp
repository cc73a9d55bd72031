// The audio manager: effects at a note, pan, volume and loop on the device's channels, the
// failures that must leave other sounds alone, mutes that keep the saved volumes, and the
// music module played from an order position while effects keep working.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/au_device_waveout.h"
#include "audio/au_player.h"
#include "audio/au_song.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_sample.h"
#include "core/qv_app.h"
#include "core/qv_prefs.h"
#include "core/qv_resource.h"
#include "core/qv_sound.h"
#include "platform/qv_file.h"
#include "platform/qv_headless.h"
#include "qvf/qvf_audio_manager.h"
#include "tests/support/vz_test_dirs.h"
#include "tests/support/vz_test_module.h"

namespace {

// The same code is stamped on the sample database and passed to addSourceDatabases, so the two
// uses must stay equal or the samples are never found.
constexpr uint32_t kCreator = QV_CODE("xMqJ");

// Before each test the fixture writes a resource database with an 8-bit sample 4001, a 16-bit
// sample 4002 and a module file into the scoped installation folder, then starts the manager under
// test. The wave-out device runs in manual mode, so a test moves playback forward itself with
// QVWaveOutPump and reads the outcome from the mixer's voices. Calls made without a pump between
// them therefore see the voices exactly as they were set up.
class AudioManager : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();  // the pauses around song changes then pass on the virtual clock
    QVWaveOutSetMode(QVWAVEOUT_MANUAL);
    QVGetResourceManager()->reset();
    g_coreSavedPrefs = QVCoreSavedPrefs{};
    // Mode 3 lets effects start. FailedStartsTouchNoOtherSound switches to mode 1 to see playNote
    // refuse, and has to come back to 3 afterwards.
    g_coreSavedPrefs.soundMode = 3;
    // The startup configuration is global and outlives the fixture, so the folder is emptied here
    // and again in TearDown. A path left by one test would otherwise steer the song loading of the
    // next.
    g_startupConfig.musicFolder[0] = 0;
    QVPdbImage img = VZNewResourceImage("Sounds", QVRES_QRES, kCreator);
    std::vector<uint8_t> wave, wave16;
    std::string err;
    // The two samples differ in length on purpose: 20000 bytes here against 2000 below. Later
    // tests tell which sample a voice holds by its byte extent alone.
    ASSERT_TRUE(VZEncodeWave(22050, 8, std::vector<uint8_t>(20000, 150), &wave, &err)) << err;
    // At 16 bits these 2000 bytes are 1000 samples, which is where the loop limit of 999 in
    // FailedStartsTouchNoOtherSound comes from.
    ASSERT_TRUE(VZEncodeWave(11025, 16, std::vector<uint8_t>(2000, 7), &wave16, &err)) << err;
    ASSERT_TRUE(VZAddResource(&img, QVRES_WAVE, 4001, wave, &err)) << err;
    ASSERT_TRUE(VZAddResource(&img, QVRES_WAVE, 4002, wave16, &err)) << err;
    ASSERT_TRUE(VZWriteDatabase(dirs.installDir() + "/Sounds.pdb", img, &err)) << err;
    // The database has to be on disk before this search, which registers what it finds as a
    // source.
    ASSERT_EQ(QVGetResourceManager()->addSourceDatabases(kCreator, QVRES_QRES), QVSTATUS_OK);
    std::vector<uint8_t> mod = vztest::SmallItModule();
    ASSERT_TRUE(vztest::WriteFile(dirs.installDir() + "/Music.it", std::string(mod.begin(), mod.end())));
    ASSERT_EQ(am.init(), QVSTATUS_OK);
  }
  // The manager is shut down while the resource manager still has its sources. The resets after it
  // undo process-wide state that would otherwise reach the next test.
  void TearDown() override {
    (void)am.shutdown();
    QVGetResourceManager()->reset();
    g_startupConfig.musicFolder[0] = 0;
    QVWaveOutSetMode(QVWAVEOUT_AUTO);
  }
  // Reads a voice straight from the shared device's mixer. Voices 0 to 3 play effects and the
  // song's channels begin at 4, so these indexes are fixed points for the tests. The pointer is
  // live: its fields change with later calls.
  AuMixerVoice* voice(int i) { return QVGetMultichannelDevice()->getMixer()->voice(i); }

  // Declared before the manager, so the directories are made before it and removed after it.
  vztest::ScopedTestDirs dirs{"audiomgr"};
  CQVFAudioManager am{nullptr};
};

}  // namespace

TEST_F(AudioManager, PlayNoteSetsPitchPanVolumeAndLoop) {
  EXPECT_EQ(QVGetMultichannelDevice()->getVolume(), 64) << "saved volume 256 x scale 64";
  struct Case {
    const char* name;
    int32_t pan, note, volume;
    bool loop;
    // Pans 0 and 15 pass unchanged, while 20 is replaced by the centre, 8. Volumes go in on a
    // scale of 256 and reach the voice on a scale of 64, so 128 becomes 128 x 64 / 256 = 32.
    int16_t wantPan, wantVolume;
    int32_t wantPeriod;  // 0: played at the sample's own rate
  } cases[] = {
      {"own pitch, left", 0, 0, 256, false, 0, 64, 0},
      {"octave down, pan out of range centres", 20, -12, 128, true, 8, 32, 3424 / 2},
      {"a fifth up", 15, 7, 64, false, 15, 16, 1140 / 2},
  };
  // Stopping the samples first makes each case land on voice 0 again, the voice that is read
  // below.
  for (const Case& c : cases) {
    (void)am.stopAllSamples();
    ASSERT_EQ(am.playNote(4001, c.pan, c.note, c.volume, 1, c.loop), QVSTATUS_OK) << c.name;
    AuMixerVoice* v = voice(0);
    EXPECT_EQ(v->pan, c.wantPan) << c.name;
    EXPECT_EQ(v->volume, c.wantVolume) << c.name;
    // A null loop start marks a sound that plays once; a looping one goes back to its first byte.
    EXPECT_EQ(v->loopStart, c.loop ? v->start : nullptr) << c.name;
    // Note 0 keeps the sample's own rate and is checked by the step. The other notes are checked
    // by the period, which the voice holds halved: an octave down is 3424 / 2 = 1712.
    if (c.wantPeriod == 0)
      EXPECT_EQ(v->step, 65536u) << c.name;
    else
      EXPECT_EQ(v->period, c.wantPeriod) << c.name;
  }
  EXPECT_EQ(CQVFAudioManager::notePeriod(4, 0), 0);
  EXPECT_EQ(am.playNote(4001, 8, 12, 256, 1, false), QVSTATUS_FAILED) << "notes run from -12 to 11";
  EXPECT_EQ(am.playNote(4001, 8, -13, 256, 1, false), QVSTATUS_FAILED);
}

TEST_F(AudioManager, FailedStartsTouchNoOtherSound) {
  ASSERT_EQ(am.playNote(4001, 3, 0, 256, 1, false), QVSTATUS_OK);
  // A copy, not a pointer, since the voice itself may change. The refused calls below use pan 12,
  // volume 10 and a loop, all different from the sound already playing, so a call that touched the
  // voice would show in one of the three fields.
  const AuMixerVoice before = *voice(0);
  // Not loaded, outside the table, or sound mode 1: no voice changes.
  EXPECT_EQ(am.playNote(4005, 12, 0, 10, 1, true), QVSTATUS_UNSUPPORTED);
  EXPECT_EQ(am.playNote(3999, 12, 0, 10, 1, true), QVSTATUS_UNSUPPORTED);
  am.setSoundMode(1);
  EXPECT_EQ(am.playNote(4001, 12, 0, 10, 1, true), QVSTATUS_HANDLED);
  am.setSoundMode(3);
  EXPECT_EQ(voice(0)->pan, before.pan);
  EXPECT_EQ(voice(0)->volume, before.volume);
  EXPECT_EQ(voice(0)->loopStart, before.loopStart);
  EXPECT_FALSE(voice(1)->isPlaying());
  EXPECT_EQ(am.setChannelPan(-1, 4), QVSTATUS_UNSUPPORTED);

  // A loop start at or past the sample's end is refused; 16-bit offsets count samples.
  int32_t ch = -1;
  // The channel number comes back through ch, and it also serves as the voice index below.
  ASSERT_EQ(am.startSample(4002, 1, &ch, 0), QVSTATUS_OK);
  EXPECT_EQ(am.setChannelLoopStart(ch, 1000), QVSTATUS_UNSUPPORTED);
  ASSERT_EQ(am.setChannelLoopStart(ch, 999), QVSTATUS_OK);
  // The offset is counted in samples but the voice points at bytes: 999 x 2 = 1998, the start of
  // the last sample. Offset 1000 would be byte 2000, the end itself, and is refused.
  EXPECT_EQ(voice(ch)->loopStart, voice(ch)->start + 1998);
}

TEST_F(AudioManager, MutesSilenceWithoutForgettingTheVolumes) {
  // Half the volume gives 128 x 64 / 256 = 32 on the device. Muting sets the device to 0 but
  // leaves the saved 128 readable, and that is what lets unmuting return to 32.
  am.setMasterVolume(128);
  EXPECT_EQ(QVGetMultichannelDevice()->getVolume(), 32);
  am.setMasterMuted(1);
  EXPECT_EQ(QVGetMultichannelDevice()->getVolume(), 0);
  EXPECT_EQ(am.masterVolume(), 128);
  am.setMasterMuted(0);
  EXPECT_EQ(QVGetMultichannelDevice()->getVolume(), 32);

  // A song is loaded first because the effective music volume is read back through its player.
  ASSERT_EQ(am.loadITSong(u"Music.it"), QVSTATUS_OK);
  am.setMusicVolume(200);
  // Worked out, 64 x 200 = 12800, and shifted right by 8 that is 50. The mute below takes the
  // player to 0 while the manager still answers 200.
  EXPECT_EQ(am.songPlayer()->musicVolume(), (64 * 200) >> 8);
  am.setMusicMuted(1);
  EXPECT_EQ(am.songPlayer()->musicVolume(), 0);
  EXPECT_EQ(am.musicVolume(), 200);
}

TEST_F(AudioManager, SongPlaysFromItsOrderAndStoppingKeepsEffects) {
  // The music folder is tried first; the file is only in the installation folder.
  const std::string empty = vztest::MakeTempDir("music-none");
  std::u16string w = QVUtf8ToUtf16(empty);
  std::copy(w.begin(), w.end(), g_startupConfig.musicFolder);
  // The copy above brings no terminator along, so the zero is written separately.
  g_startupConfig.musicFolder[w.size()] = 0;
  ASSERT_EQ(am.loadITSong(u"Music.it"), QVSTATUS_OK);
  ASSERT_NE(am.songPlayer(), nullptr);
  // A failed load does not keep the earlier song: song() turns null, and the module has to be
  // loaded again before it can play.
  EXPECT_EQ(am.loadITSong(u"Missing.it"), QVSTATUS_FAILED);
  EXPECT_EQ(am.song(), nullptr);
  ASSERT_EQ(am.loadITSong(u"Music.it"), QVSTATUS_OK);

  // Position and order are both checked before any pump, so starting at order 2 must not depend on
  // the device having run.
  am.playSong(2);
  EXPECT_EQ(am.songPosition(), 2);
  EXPECT_EQ(am.songPlayer()->order(), 2) << "the start order comes with the reset";
  AuMixer* mixer = QVGetMultichannelDevice()->getMixer();
  // The four effect voices stay in place and the song's channels are added after them.
  EXPECT_EQ(mixer->voiceCount(), 4 + am.song()->channelCount());
  QVWaveOutPump(6000);
  EXPECT_TRUE(voice(4)->isPlaying()) << "the song's first channel";
  EXPECT_EQ(am.songPlayer()->order(), 2);

  // A negative position stops the song. The pump after it lets the device run on before voice 4 is
  // read.
  am.playSong(-1);
  QVWaveOutPump(3000);
  EXPECT_FALSE(voice(4)->isPlaying());
  ASSERT_EQ(am.playNote(4001, 8, 0, 256, 1, false), QVSTATUS_OK);
  QVWaveOutPump(100);
  EXPECT_TRUE(voice(0)->isPlaying()) << "effects still play with the song stopped";
  vztest::RemoveTree(empty);
}

TEST_F(AudioManager, PlaySoundStartsTheEventsSampleAtPeriod1712) {
  // Sample 4001 is 20000 bytes of 8-bit data, 4002 2000 bytes of 16-bit data.
  struct Case {
    const char* name;
    uint32_t soundId;
    bool plays;
    // Length in bytes between the voice's start and end, which identifies the sample whatever its
    // format.
    ptrdiff_t wantBytes;
    int8_t wantFormat;
  } cases[] = {
      {"an 8-bit sample", 4001, true, 20000, AU_FORMAT_U8},
      {"bit 0x2000 is not part of the id", 0x2000 | 4002, true, 2000, AU_FORMAT_S16},
      {"an id below the first sound", 3999, false, 0, 0},
      {"bit 0x2000 of an id below the first sound", 0x2000 | 3999, false, 0, 0},
      {"an id that is not loaded", 4005, false, 0, 0},
  };
  for (const Case& c : cases) {
    (void)am.stopAllSamples();
    const QVSoundEvent e = {c.soundId, 1};
    // The answer is QVSTATUS_OK whether or not a sound starts, so the voices are the place to see
    // what happened.
    EXPECT_EQ(am.playSound(&e), QVSTATUS_OK) << c.name;
    AuMixerVoice* v = voice(0);
    ASSERT_EQ(v->isPlaying(), c.plays) << c.name;
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(voice(i)->isPlaying()) << c.name << ": one voice at most";
    if (!c.plays) continue;
    EXPECT_EQ(v->end - v->start, c.wantBytes) << c.name;
    EXPECT_EQ(v->format, c.wantFormat) << c.name;
    // This is where playSound differs from playNote with note 0: the period is set, here to 856,
    // instead of the sample's own rate being kept.
    EXPECT_EQ(v->period, 1712 / 2) << c.name << ": played at period 1712, not the sample's own rate";
    EXPECT_EQ(v->pan, 8) << c.name;
    EXPECT_EQ(v->loopStart, nullptr) << c.name;
  }
  EXPECT_EQ(am.playSound(nullptr), QVSTATUS_OK);

  // The event's priority is the one the device weighs: the four effect voices busy with
  // sounds of priority 5 (kept as 4), a sound of priority 4 is dropped and one of 5 cuts the
  // first voice.
  (void)am.stopAllSamples();
  const QVSoundEvent busy = {4002, 5};
  for (int i = 0; i < 4; ++i) ASSERT_EQ(am.playSound(&busy), QVSTATUS_OK);
  // Nothing is pumped from here to the end of the test, so no voice can run out. A length of 2000
  // means the busy sound is still there, and 20000 means sample 4001 took its place.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(voice(i)->end - voice(i)->start, 2000) << "voice " << i;
  const QVSoundEvent lower = {4001, 4}, same = {4001, 5};
  EXPECT_EQ(am.playSound(&lower), QVSTATUS_OK);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(voice(i)->end - voice(i)->start, 2000) << "dropped, voice " << i;
  EXPECT_EQ(am.playSound(&same), QVSTATUS_OK);
  EXPECT_EQ(voice(0)->end - voice(0)->start, 20000) << "the first voice is cut";
  for (int i = 1; i < 4; ++i) EXPECT_EQ(voice(i)->end - voice(i)->start, 2000) << "voice " << i;
}

TEST_F(AudioManager, ChangeSongRestartsOnlyForANewPositionOrWhenForced) {
  ASSERT_EQ(am.loadITSong(u"Music.it"), QVSTATUS_OK);
  // The pointer is kept for the whole test, since changeSong restarts this player rather than
  // making another one.
  AuSongPlayer* player = am.songPlayer();
  ASSERT_NE(player, nullptr);
  am.changeSong(1, false);
  EXPECT_EQ(am.songPosition(), 1);
  EXPECT_EQ(player->order(), 1);
  EXPECT_EQ(player->song(), am.song());
  QVWaveOutPump(3000);
  // The frame count shows a restart: it keeps its value when the song plays on and falls to 0 when
  // the song begins again, even where the order is the same in both cases.
  const uint64_t played = player->framesPlayed();
  ASSERT_GT(played, 0u);

  am.changeSong(1, false);  // the current position: the song plays on
  EXPECT_EQ(player->framesPlayed(), played);
  EXPECT_EQ(player->order(), 1);

  am.changeSong(1, true);  // forced: back to the start of order 1
  EXPECT_EQ(player->framesPlayed(), 0u);
  EXPECT_EQ(player->order(), 1);
  EXPECT_EQ(player->row(), 0);
  EXPECT_EQ(am.songPlayer(), player) << "the same player, restarted";

  am.changeSong(2, false);
  EXPECT_EQ(am.songPosition(), 2);
  EXPECT_EQ(player->order(), 2);
  QVWaveOutPump(3000);
  EXPECT_TRUE(voice(4)->isPlaying());

  am.changeSong(-1, false);  // a negative position stops the song
  EXPECT_EQ(am.songPosition(), -1);
  // Stopping takes the song away from the player, but the player itself remains and can still be
  // asked.
  EXPECT_EQ(player->song(), nullptr);
  QVWaveOutPump(3000);
  EXPECT_FALSE(voice(4)->isPlaying());
  // Stopping a song that is already stopped changes nothing.
  am.changeSong(-1, false);
  EXPECT_EQ(am.songPosition(), -1);
  EXPECT_EQ(player->song(), nullptr);
}
