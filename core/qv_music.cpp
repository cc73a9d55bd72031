// The core's music interface: the stored music volume and mute, and one song player of its own.
#include "core/qv_music.h"

#include "core/qv_sound.h"
#include "core/qv_sound_state.h"

namespace {
AuSongPlayer* g_corePlayer = nullptr;  // owned
}  // namespace

QVStatus QVLoadSong(AuSong*, const WCHAR*, const WCHAR*) { return QVSTATUS_UNSUPPORTED; }
QVStatus QVLoadS3MSong(AuSong* song, const WCHAR* fileName) { return QVLoadSong(song, fileName, u".s3m"); }
QVStatus QVLoadITSong(AuSong* song, const WCHAR* fileName) { return QVLoadSong(song, fileName, u".it"); }
void QVRestartSong(AuSong*) {}

void QVSetMusicVolume(uint16_t volume) { *QVSoundSettingsGet().musicVolume = volume; }
void QVSetMusicMute(uint8_t on) {
  *QVSoundSettingsGet().musicMuted = on;
  QVSetMusicVolume(QVGetMusicVolume());
}
uint16_t QVGetMusicVolume() { return *QVSoundSettingsGet().musicVolume; }
uint8_t QVGetMusicMute() { return *QVSoundSettingsGet().musicMuted; }
uint16_t QVGetAudibleMusicVolume() { return QVGetMusicMute() ? 0 : QVGetMusicVolume(); }
AuSongPlayer* QVGetSongPlayer() { return g_corePlayer; }
bool QVIsSongBound() { return false; }
bool QVIsSongPlaying() { return false; }
void _DeleteCoreSongPlayer() { g_corePlayer = nullptr; }
