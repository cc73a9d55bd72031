// Scream Tracker 3 modules: the song (header, samples and packed patterns read in place from
// the file image) and its pattern player on the shared player machinery.
#pragma once

#include "audio/au_player.h"
#include "audio/au_song.h"
#include "base/qv_bytes.h"

class AuScreamTrackerSong : public AuSong {
 public:
  AuSongPlayer* createPlayer() override;

 protected:
  [[nodiscard]] QVStatus parse() override;
};

// One unpacked row entry. Volume is stored + 1 (0 = none); command 1 = A ... 26 = Z.
struct AuPatternEntry {
  uint8_t note = 0;
  uint8_t instrument = 0;
  uint8_t volume = 0;
  uint8_t command = 0;
  uint8_t info = 0;
};

class AuScreamTrackerPlayer : public AuSongPlayer {
 public:
  AuScreamTrackerPlayer();
  ~AuScreamTrackerPlayer() override { unregisterTick(); }

  void resetToOrder(int32_t order) override;
  const AuPatternEntry& entry(int channel) const { return m_entries[channel & 31]; }

 protected:
  void processRow() override;
  void processTick() override;
  void startPattern(int32_t number) override;

 private:
  void unpackRow();
  void playNote(int32_t c);
  // The channel's effect on the row's first tick (firstTick) or on a later tick.
  void channelEffect(int32_t c, bool firstTick);
  bool channelOn(int32_t c) const;

  AuPatternEntry m_entries[32];
  QVByteReader m_rows{nullptr, 0};  // the current pattern's packed rows not read yet
};
