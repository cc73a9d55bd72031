// The core's music interface: the stored music volume and mute, and one song player of its
// own, loaded from the music folder or the installation folder.
#include "core/qv_music.h"

#include <mutex>
#include <string>

#include "audio/au_device.h"
#include "audio/au_player.h"
#include "audio/au_song.h"
#include "core/qv_app.h"
#include "core/qv_core_context.h"
#include "core/qv_sound.h"
#include "core/qv_sound_state.h"
#include "core/qv_system.h"
#include "platform/qv_file.h"
#include "platform/qv_settings.h"

namespace {

constinit AuSongPlayer*& g_corePlayer = g_core.corePlayer;  // owned

void ApplyVolume() {
  if (g_corePlayer == nullptr) return;
  g_corePlayer->setMusicVolume(QVGetMusicMute() ? 0
                                                : (int32_t(QVGetVolumeScale()) * QVGetMusicVolume()) >> 8);
}

bool EnsurePlayer(AuSong* song) {
  if (g_corePlayer != nullptr) return true;
  if (song == nullptr) return false;
  g_corePlayer = song->createPlayer();
  if (g_corePlayer == nullptr) return false;
  g_corePlayer->setMusicVolume(QVGetMusicMute() ? 0 : QVGetMusicVolume());
  return true;
}

// "folder\name" with either separator; the name alone when the folder is empty.
std::string JoinPath(const std::string& folder, const WCHAR* name) {
  std::string file = QVPathToUtf8(name);
  if (folder.empty()) return file;
  return folder + "/" + file;
}

}  // namespace

QVStatus QVLoadSong(AuSong* song, const WCHAR* fileName, const WCHAR*) {
  if (song == nullptr || fileName == nullptr) return QVSTATUS_FAILED;
  EnsurePlayer(song);
  if (g_startupConfig.musicFolder[0] != 0) {
    QVStatus st = song->load(JoinPath(QVPathToUtf8(g_startupConfig.musicFolder), fileName));
    if (uint16_t(st) == 0) return QVSTATUS_OK;
  }
  // The install key's "InstallDir"; an empty folder means the installation folder as well.
  return song->load(JoinPath(QVInstallDir(), fileName));
}

QVStatus QVLoadS3MSong(AuSong* song, const WCHAR* fileName) { return QVLoadSong(song, fileName, u".s3m"); }
QVStatus QVLoadITSong(AuSong* song, const WCHAR* fileName) { return QVLoadSong(song, fileName, u".it"); }

void QVRestartSong(AuSong* song) {
  if (!EnsurePlayer(song)) return;
  g_corePlayer->setSong(nullptr);
  QVSleep(10);
  if (song != nullptr) g_corePlayer->setSong(song);
  if (AuMixer* m = g_corePlayer->mixer()) {
    std::lock_guard<AuAudioMutex> hold(m->audioMutex());
    m->stopAll();
  }
  g_corePlayer->setEffectVoices(AU_DEVICE_EFFECT_VOICES);
  if (g_soundDevice != nullptr) (void)g_corePlayer->attachDevice(g_soundDevice);
}

void QVSetMusicVolume(uint16_t volume) {
  *QVSoundSettingsGet().musicVolume = volume;
  ApplyVolume();
}

void QVSetMusicMute(uint8_t on) {
  *QVSoundSettingsGet().musicMuted = on;
  ApplyVolume();
}

uint16_t QVGetMusicVolume() { return *QVSoundSettingsGet().musicVolume; }
uint8_t QVGetMusicMute() { return *QVSoundSettingsGet().musicMuted; }
uint16_t QVGetAudibleMusicVolume() { return QVGetMusicMute() ? 0 : QVGetMusicVolume(); }
AuSongPlayer* QVGetSongPlayer() { return g_corePlayer; }
bool QVIsSongBound() { return g_corePlayer != nullptr && g_corePlayer->song() != nullptr; }
bool QVIsSongPlaying() { return QVIsSongBound() && !g_corePlayer->isStopped(); }

void _DeleteCoreSongPlayer() {
  // The player unregisters its tick from the mixer under the audio mutex as it goes.
  delete g_corePlayer;
  g_corePlayer = nullptr;
}
