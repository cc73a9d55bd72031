// The core's small music interface over one song player of its own: the music volume and
// mute, loading a module from the music folder or the installation folder, restarting a song.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

class AuSong;
class AuSongPlayer;

[[nodiscard]] QVStatus QVLoadSong(AuSong* song, const WCHAR* fileName, const WCHAR* extension);
[[nodiscard]] QVStatus QVLoadS3MSong(AuSong* song, const WCHAR* fileName);
[[nodiscard]] QVStatus QVLoadITSong(AuSong* song, const WCHAR* fileName);
void QVRestartSong(AuSong* song);
void QVSetMusicVolume(uint16_t volume);
void QVSetMusicMute(uint8_t on);
uint16_t QVGetMusicVolume();
uint8_t QVGetMusicMute();
uint16_t QVGetAudibleMusicVolume();
AuSongPlayer* QVGetSongPlayer();
bool QVIsSongBound();
bool QVIsSongPlaying();
// Shut-down: deletes the core player (the sound shut-down calls it).
void _DeleteCoreSongPlayer();
