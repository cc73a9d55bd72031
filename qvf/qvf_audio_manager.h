// The framework's sound service: sound effects by id at a pitch, pan, volume and priority on
// the core's device, the saved effect and music volumes and mutes, and the music module played
// from an order position by a song player of its own.
#pragma once

#include <cstdint>
#include <memory>

#include "base/qv_types.h"
#include "core/qv_sound.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"

class AuAudioDevice;
class AuSong;
class AuSongPlayer;
struct AuMixerVoice;

class CQVFAudioManager : public CQVFObject {
 public:
  explicit CQVFAudioManager(CQVFObject* parent);
  ~CQVFAudioManager() override;

  [[nodiscard]] QVStatus init();
  [[nodiscard]] QVStatus shutdown();
  [[nodiscard]] QVStatus update();

  // Plays an effect: note -12..11 semitones from the sample's own pitch (0 keeps its rate),
  // pan 0..15 (others centre), volume 0..256 of the master volume; loop repeats the whole sample.
  // 1 in sound mode 1 (nothing plays); -18 when no channel started.
  [[nodiscard]] QVStatus playNote(uint32_t soundId, int32_t pan, int32_t note, int32_t volume,
                                  int32_t priority, bool loop);
  [[nodiscard]] QVStatus startSample(uint32_t soundId, int32_t priority, int32_t* outChannel, uint8_t flag);
  static int32_t notePeriod(int32_t octave, int32_t semitone);
  [[nodiscard]] QVStatus setChannelPan(int32_t channel, int32_t pan);
  [[nodiscard]] QVStatus setChannelPeriod(int32_t channel, int32_t period);
  [[nodiscard]] QVStatus setChannelVolume(int32_t channel, int32_t volume);
  // Offset in samples from the sample start; at or past its end -18.
  [[nodiscard]] QVStatus setChannelLoopStart(int32_t channel, uint32_t offset);
  AuMixerVoice* getVoice(int32_t channel);

  void setMasterVolume(uint16_t volume);
  uint16_t masterVolume() const;
  void setMasterMuted(uint8_t on);
  uint8_t isMasterMuted() const;
  void setMusicVolume(uint16_t volume);
  uint16_t musicVolume() const;
  void setMusicMuted(uint8_t on);
  uint8_t isMusicMuted() const;
  bool isAvailable();

  [[nodiscard]] QVStatus loadITSong(const WCHAR* fileName);
  [[nodiscard]] QVStatus loadS3MSong(const WCHAR* fileName);
  // Starts the song at an order position; a negative one stops it (effects keep playing).
  void playSong(int16_t position);
  void changeSong(int16_t position, bool force);
  int16_t songPosition() const { return m_songPosition; }

  int32_t soundMode() const;
  void setSoundMode(int32_t mode);
  void applyVolumes();
  void silence();
  [[nodiscard]] QVStatus playSound(const QVSoundEvent* event);
  [[nodiscard]] QVStatus stopAllSamples();
  [[nodiscard]] QVStatus setOutputActive(bool on);
  int32_t deviceType();
  bool isSoundReady(uint32_t soundId);

  AuSong* song() const { return m_song.get(); }
  AuSongPlayer* songPlayer() const { return m_player.get(); }

 private:
  [[nodiscard]] QVStatus replaceSong(AuSong* song, const WCHAR* fileName);
  [[nodiscard]] QVStatus loadSong(AuSong* song, const WCHAR* fileName);
  [[nodiscard]] QVStatus startSongPlayer(AuSong* song);
  void releaseSong();
  void applyMusicVolume();
  QVSample* sampleFor(uint32_t soundId) const;

  uint32_t m_sampleSlots = QV_SAMPLE_SLOTS;
  AuAudioDevice* m_device = nullptr;                     // the core's, not owned
  const std::unique_ptr<QVSample>* m_samples = nullptr;  // the core's table, not owned
  uint32_t m_cleared = 0;
  std::unique_ptr<AuSongPlayer> m_player;
  std::unique_ptr<AuSong> m_song;
  int16_t m_songPosition = -1;
};
