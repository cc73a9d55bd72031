// The audio manager: effects on the device's channels, volumes and mutes in the core's saved
// block, and the music module's song and player, changed only on the main thread and always
// under the audio mutex where the output thread could see the change.
#include "qvf/qvf_audio_manager.h"

#include <mutex>
#include <new>
#include <string>

#include "audio/au_device.h"
#include "audio/au_it.h"
#include "audio/au_player.h"
#include "audio/au_s3m.h"
#include "core/qv_app.h"
#include "core/qv_prefs.h"
#include "core/qv_system.h"
#include "platform/qv_file.h"
#include "platform/qv_settings.h"

namespace {

// The scale is multiplied by the volume and shifted down by 8, so a volume of 256 passes the scale
// through whole and 128 gives half of it. Muting yields 0 here and leaves the saved volume alone,
// so unmuting can bring it back.
int32_t Scaled(uint16_t volume, uint8_t muted) {
  return muted ? 0 : (int32_t(QVGetVolumeScale()) * volume) >> 8;
}

// An empty folder gives the bare file name, without the leading slash that would turn it into a
// path from the root.
std::string JoinPath(const std::string& folder, const WCHAR* name) {
  std::string file = QVPathToUtf8(name);
  return folder.empty() ? file : folder + "/" + file;
}

}  // namespace

CQVFAudioManager::CQVFAudioManager(CQVFObject* parent) : CQVFObject(parent) {
  registerKind(QVFKIND_AUDIO, this);
}

CQVFAudioManager::~CQVFAudioManager() {
  // A player still attached unregisters its tick as it goes; the song outlives it.
  m_player.reset();
  // The explicit order matters: m_song is declared after m_player, so the compiler's own member
  // destruction would free the song first, while the player still existed.
  m_song.reset();
}

QVStatus CQVFAudioManager::init() {
  if (g_soundDevice == nullptr) {
    QVStatus st = QVStartSound();
    if (st < 0) return QVF_REPORT("qvf_audio", st);
  }
  // Tested again because a start that reported no error may still have left no device. With
  // m_device null, the other methods take their no-device branches.
  if (g_soundDevice == nullptr) {
    m_device = nullptr;
    return QVSTATUS_BADSTATE;
  }
  m_device = g_soundDevice;
  (void)m_device->setActive(true);
  m_samples = g_sampleTable.get();
  // Both setters write the saved value back unchanged; the call is made to push it to the device,
  // so m_device has to be set first.
  setMasterVolume(g_coreSavedPrefs.effectVolume);
  setMusicVolume(g_coreSavedPrefs.musicVolume);
  return QVSTATUS_OK;
}

// The player lets go of the song before the song is freed, so it is never left holding a pointer
// to a deleted one. Does nothing when neither exists.
void CQVFAudioManager::releaseSong() {
  if (m_song) {
    if (m_player) {
      m_player->setSong(nullptr);
      QVSleep(10);
    }
    m_song.reset();
  }
  m_player.reset();
}

// The song and player go first, while the device is still set. Clearing m_samples afterwards makes
// sampleFor answer null until the next init.
QVStatus CQVFAudioManager::shutdown() {
  releaseSong();
  if (m_device != nullptr) (void)m_device->setActive(false);
  m_device = nullptr;
  m_samples = nullptr;
  m_cleared = 0;
  _UnloadSampleResources();
  QVSleep(100);
  return QVSTATUS_OK;
}

QVStatus CQVFAudioManager::update() { return m_device ? m_device->update() : QVStatus(QVSTATUS_OK); }

QVSample* CQVFAudioManager::sampleFor(uint32_t soundId) const {
  // The table pointer was borrowed in init; if the core has since replaced or dropped its table,
  // the two differ and the old one is not read.
  if (m_samples == nullptr || m_samples != g_sampleTable.get()) return nullptr;
  if (soundId < QV_SOUND_FIRST_ID || soundId >= QV_SOUND_FIRST_ID + m_sampleSlots) return nullptr;
  return m_samples[soundId - QV_SOUND_FIRST_ID].get();
}

// Answers the period as an offset from 1712, each octave up halving the period. A table entry of
// 1712 gives 0 at octave 4 and 3424 - 1712 = 1712 at octave 3. Arguments out of range also give 0,
// which playNote takes as no pitch change.
int32_t CQVFAudioManager::notePeriod(int32_t octave, int32_t semitone) {
  if (semitone < 0 || semitone > 11 || octave < 0 || octave > 15) return 0;
  return ((int32_t(g_auPeriodTable[semitone]) * 16) >> octave) - 1712;
}

QVStatus CQVFAudioManager::playNote(uint32_t soundId, int32_t pan, int32_t note, int32_t volume,
                                    int32_t priority, bool loop) {
  if (soundMode() == 1) return QVSTATUS_HANDLED;
  if (note < -12 || note > 11) return QVSTATUS_FAILED;
  // Negative notes are counted up from the octave below: -1 becomes semitone 11 of octave 3, and
  // -12 semitone 0 of it.
  const int32_t octave = note < 0 ? 3 : 4;
  const int32_t offset = notePeriod(octave, note < 0 ? note + 12 : note);
  int32_t channel = -1;
  (void)startSample(soundId, priority, &channel, 0);
  if (channel < 0) return QVSTATUS_UNSUPPORTED;
  (void)setChannelPan(channel, (pan < 0 || pan > 15) ? 8 : pan);
  // Adding 1712 turns the offset back into a full period. A zero offset skips the call, so the
  // voice keeps the rate it was started with.
  if (offset != 0) (void)setChannelPeriod(channel, offset + 1712);
  QVStatus st = setChannelVolume(channel, volume);
  if (loop) st = setChannelLoopStart(channel, 0);
  return st;
}

QVStatus CQVFAudioManager::startSample(uint32_t soundId, int32_t priority, int32_t* outChannel,
                                       uint8_t flag) {
  // Set before anything can fail, so that a caller such as playNote can judge success by the
  // channel alone.
  if (outChannel) *outChannel = -1;
  QVSample* s = sampleFor(soundId);
  if (s == nullptr || m_device == nullptr) return QVSTATUS_FAILED;
  return m_device->playSample(s->data(), AU_PERIOD_OWN_RATE, priority, outChannel, flag);
}

AuMixerVoice* CQVFAudioManager::getVoice(int32_t channel) {
  if (m_device == nullptr || !m_device->isMultichannel()) return nullptr;
  AuMixer* m = static_cast<AuMultichannelAudioDevice*>(m_device)->getMixer();
  // The channel wraps at 32, so 33 means voice 1, and -1 would become 31; ChangeVoice therefore
  // refuses negative channels beforehand. This method takes no lock itself.
  const int32_t v = channel & 31;
  return v < m->voiceCount() ? m->voice(v) : nullptr;
}

namespace {

// Runs a change on a channel's voice under the audio mutex; -18 when there is nothing to change.
template <typename Fn>
[[nodiscard]] QVStatus ChangeVoice(CQVFAudioManager* am, AuAudioDevice* device, int32_t channel, Fn fn) {
  if (device == nullptr || !device->isMultichannel() || channel < 0) return QVSTATUS_UNSUPPORTED;
  AuMultichannelAudioDevice* mc = static_cast<AuMultichannelAudioDevice*>(device);
  std::lock_guard<AuAudioMutex> hold(mc->audioMutex());
  if (AuMixerVoice* v = am->getVoice(channel)) return fn(mc, v);
  // A channel past the mixer's voice count lands here: nothing is changed, yet the answer is OK.
  return QVSTATUS_OK;
}

}  // namespace

QVStatus CQVFAudioManager::setChannelPan(int32_t channel, int32_t pan) {
  return ChangeVoice(this, m_device, channel, [&](AuMultichannelAudioDevice*, AuMixerVoice* v) {
    v->setPan(pan);
    return QVStatus(QVSTATUS_OK);
  });
}

QVStatus CQVFAudioManager::setChannelPeriod(int32_t channel, int32_t period) {
  return ChangeVoice(this, m_device, channel, [&](AuMultichannelAudioDevice*, AuMixerVoice* v) {
    v->setPeriod(period);
    return QVStatus(QVSTATUS_OK);
  });
}

QVStatus CQVFAudioManager::setChannelVolume(int32_t channel, int32_t volume) {
  return ChangeVoice(this, m_device, channel, [&](AuMultichannelAudioDevice* mc, AuMixerVoice* v) {
    // The volume is a fraction of 256 of the device's current volume: 128 on a device at 200 sets
    // 100.
    v->setVolume(int16_t((volume * int32_t(mc->getVolume())) / 256));
    return QVStatus(QVSTATUS_OK);
  });
}

QVStatus CQVFAudioManager::setChannelLoopStart(int32_t channel, uint32_t offset) {
  return ChangeVoice(this, m_device, channel, [&](AuMultichannelAudioDevice*, AuMixerVoice* v) {
    // Worked out in 64 bits because doubling a large offset would wrap in 32: 0x80000000 samples
    // of 16 bits would come out as byte 0 and pass the range test.
    const uint64_t bytes = uint64_t(offset) * (v->format == AU_FORMAT_S16 ? 2 : 1);
    if (v->start == nullptr || v->end == nullptr || bytes >= uint64_t(v->end - v->start))
      return QVStatus(QVSTATUS_UNSUPPORTED);
    v->loopStart = v->start + bytes;
    return QVStatus(QVSTATUS_OK);
  });
}

void CQVFAudioManager::setMasterVolume(uint16_t volume) {
  g_coreSavedPrefs.effectVolume = volume;
  if (m_device) (void)m_device->setVolume(Scaled(volume, g_coreSavedPrefs.effectsMuted));
}
uint16_t CQVFAudioManager::masterVolume() const { return g_coreSavedPrefs.effectVolume; }
// Calling setMasterVolume with the saved value sends the device either 0 or the full scaled
// volume, according to the new flag.
void CQVFAudioManager::setMasterMuted(uint8_t on) {
  g_coreSavedPrefs.effectsMuted = on;
  setMasterVolume(g_coreSavedPrefs.effectVolume);
}
uint8_t CQVFAudioManager::isMasterMuted() const { return g_coreSavedPrefs.effectsMuted; }

// Without a player only the saved values count; loadSong and startSongPlayer call this after
// creating one, so it starts at the right volume.
void CQVFAudioManager::applyMusicVolume() {
  if (m_player) m_player->setMusicVolume(Scaled(g_coreSavedPrefs.musicVolume, g_coreSavedPrefs.musicMuted));
}
void CQVFAudioManager::setMusicVolume(uint16_t volume) {
  g_coreSavedPrefs.musicVolume = volume;
  applyMusicVolume();
}
uint16_t CQVFAudioManager::musicVolume() const { return g_coreSavedPrefs.musicVolume; }
void CQVFAudioManager::setMusicMuted(uint8_t on) {
  g_coreSavedPrefs.musicMuted = on;
  applyMusicVolume();
}
uint8_t CQVFAudioManager::isMusicMuted() const { return g_coreSavedPrefs.musicMuted; }
bool CQVFAudioManager::isAvailable() { return m_device != nullptr && m_device->isAvailable(); }

QVStatus CQVFAudioManager::loadITSong(const WCHAR* fileName) {
  return replaceSong(new (std::nothrow) AuImpulseTrackerSong, fileName);
}

QVStatus CQVFAudioManager::loadS3MSong(const WCHAR* fileName) {
  return replaceSong(new (std::nothrow) AuScreamTrackerSong, fileName);
}

// Takes ownership of the song. The previous song and player are released first, so they are gone
// even when the new song is null or fails to load.
QVStatus CQVFAudioManager::replaceSong(AuSong* song, const WCHAR* fileName) {
  releaseSong();
  if (song == nullptr) return QVSTATUS_NOMEMORY;
  m_song.reset(song);
  return loadSong(song, fileName);
}

QVStatus CQVFAudioManager::loadSong(AuSong* song, const WCHAR* fileName) {
  if (fileName == nullptr) {
    m_song.reset();
    return QVSTATUS_FAILED;
  }
  // Starting from a failure makes the installation folder the first one tried when no music folder
  // is configured.
  QVStatus st = QVSTATUS_FAILED;
  if (g_startupConfig.musicFolder[0] != 0)
    st = song->load(JoinPath(QVPathToUtf8(g_startupConfig.musicFolder), fileName));
  // The install key's "InstallDir" next (an empty folder is the installation folder too).
  if (uint16_t(st) != 0) st = song->load(JoinPath(QVInstallDir(), fileName));
  // A non-zero low half of the status counts as a failed load, whatever its sign. The reset
  // deletes the object that song points to.
  if (uint16_t(st) != 0) {
    m_song.reset();
    return st;
  }
  // A player on every successful load, whichever folder held the file.
  m_player.reset(song->createPlayer());
  if (!m_player) return QVSTATUS_NOMEMORY;
  applyMusicVolume();
  return QVSTATUS_OK;
}

// An existing player is reused. A null song then leaves it attached with nothing to play, which is
// how playSong stops the music; with no player to reuse, null fails.
QVStatus CQVFAudioManager::startSongPlayer(AuSong* song) {
  if (!m_player) {
    if (song == nullptr) return QVSTATUS_FAILED;
    m_player.reset(song->createPlayer());
    if (!m_player) return QVSTATUS_NOMEMORY;
    applyMusicVolume();
  }
  m_player->setSong(nullptr);
  QVSleep(10);
  m_player->setSong(song);
  // Voices still sounding from the earlier song are stopped under the mutex, before the player is
  // attached to the device.
  if (AuMixer* m = m_player->mixer()) {
    std::lock_guard<AuAudioMutex> hold(m->audioMutex());
    m->stopAll();
  }
  m_player->setEffectVoices(AU_DEVICE_EFFECT_VOICES);
  return m_device ? m_player->attachDevice(m_device) : QVStatus(QVSTATUS_BADSTATE);
}

void CQVFAudioManager::playSong(int16_t position) {
  // Recorded even when there is nothing to play. After playSong(4) without a song, changeSong(4,
  // false) does nothing, even if a song has been loaded in between; force gets past that.
  m_songPosition = position;
  if (!m_player || !m_song) return;
  if (position >= 0) {
    (void)startSongPlayer(m_song.get());
    // The start order is taken with the reset, under the audio mutex.
    m_player->resetToOrder(position);
  } else {
    (void)startSongPlayer(nullptr);
    m_player->reset();
  }
}

void CQVFAudioManager::changeSong(int16_t position, bool force) {
  if (position == m_songPosition && !force) return;
  playSong(position);
}

int32_t CQVFAudioManager::soundMode() const { return int32_t(g_coreSavedPrefs.soundMode); }
void CQVFAudioManager::setSoundMode(int32_t mode) { g_coreSavedPrefs.soundMode = uint32_t(mode); }

void CQVFAudioManager::applyVolumes() {
  setMusicVolume(g_coreSavedPrefs.musicVolume);
  setMasterVolume(g_coreSavedPrefs.effectVolume);
}

// Sends zero to the player and device but leaves the saved volumes untouched, so applyVolumes
// undoes it.
void CQVFAudioManager::silence() {
  if (m_player) m_player->setMusicVolume(0);
  if (m_device) (void)m_device->setVolume(0);
}

// Answers OK even if the sample is missing or could not be played. Bit 0x2000 is masked off the id
// before the lookup.
QVStatus CQVFAudioManager::playSound(const QVSoundEvent* event) {
  if (event == nullptr) return QVSTATUS_OK;
  QVSample* s = sampleFor(event->soundId & ~0x2000u);
  if (s != nullptr && m_device != nullptr)
    (void)m_device->playSample(s->data(), 1712, event->priority, nullptr, 0);
  return QVSTATUS_OK;
}

QVStatus CQVFAudioManager::stopAllSamples() { return m_device ? m_device->stopAll() : QVStatus(QVSTATUS_OK); }
// Having no device is a failure here, whereas stopAllSamples and update answer OK in that case.
QVStatus CQVFAudioManager::setOutputActive(bool on) {
  return m_device ? m_device->setActive(on) : QVStatus(QVSTATUS_FAILED);
}
int32_t CQVFAudioManager::deviceType() { return m_device ? m_device->getDeviceType() : 0; }
bool CQVFAudioManager::isSoundReady(uint32_t soundId) { return QVIsSoundReady(soundId); }
