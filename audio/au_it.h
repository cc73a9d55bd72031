// Impulse Tracker modules: the song (header, instruments with their note map and volume
// envelope, samples, packed patterns of any row count) and its pattern player with note
// slots, volume envelopes and linear slides.
#pragma once

#include <memory>

#include "audio/au_player.h"
#include "audio/au_s3m.h"
#include "audio/au_song.h"
#include "base/qv_bytes.h"

struct AuEnvelopeNode {
  int8_t value = 0;  // 0..64
  uint16_t tick = 0;
};

struct AuEnvelope {
  static const int kMaxNodes = 25;
  uint8_t flags = 0;  // bit 0 on, bit 2 sustain loop on
  uint8_t count = 0;  // nodes in use, at most 25
  uint8_t loopBegin = 0, loopEnd = 0;
  uint8_t sustainBegin = 0, sustainEnd = 0;
  AuEnvelopeNode nodes[kMaxNodes];
};

struct AuInstrument {
  uint8_t present = 0;  // the record lay inside the file
  uint8_t globalVolume = 0;
  uint8_t pan = 0;
  uint8_t sampleMap[120] = {};  // note -> 1-based sample, 0 = none
  AuEnvelope envelope;
};

class AuImpulseTrackerSong : public AuSong {
 public:
  static const int kMaxInstruments = 100;

  AuSongPlayer* createPlayer() override;
  bool usesInstruments() const { return (flags & 4) != 0; }
  bool oldEffects() const { return (flags & 16) != 0; }
  const AuInstrument* instrument(int32_t oneBased) const;
  // Copies a volume envelope from its stored form (flags, count, loop, sustain, 25 nodes):
  // a count of 0 turns the envelope off, counts above 25 are cut to 25, and a sustain loop
  // outside the nodes is off.
  static void copyEnvelope(AuEnvelope* out, QVByteReader stored);

  uint8_t instrumentsUsed = 0;
  std::unique_ptr<AuInstrument[]> instruments;  // kMaxInstruments records while loaded

 protected:
  [[nodiscard]] QVStatus parse() override;
  void clearParsed() override;
};

class AuImpulseTrackerPlayer : public AuSongPlayer {
 public:
  AuImpulseTrackerPlayer();
  ~AuImpulseTrackerPlayer() override { unregisterTick(); }

  void resetToOrder(int32_t order) override;
  void setMusicVolume(int32_t volume) override;

  const AuPatternEntry& entry(int channel) const { return m_entries[channel & 63]; }
  // The slot song channel c plays on (-1 none).
  int8_t slotOf(int channel) const { return m_slotMap[channel & 31]; }
  uint8_t channelPan(int channel) const { return m_channelPan[channel & 31]; }

  // The linear slide table: entry k = round(8192 x (2^((k + 1) / 96) - 1)).
  static const uint16_t* LinearSlideTable();

 protected:
  void processRow() override;
  void processTick() override;
  int32_t rowCount() const override { return m_rowCount; }
  void startPattern(int32_t number) override;

 private:
  struct LastValues {
    uint8_t mask = 0, note = 0, instrument = 0, volume = 0, command = 0, info = 0;
  };
  const AuImpulseTrackerSong* itSong() const { return static_cast<const AuImpulseTrackerSong*>(m_song); }
  bool channelOn(int32_t c) const;
  int32_t slotFor(int32_t c) const;
  void unpackRow();
  void playNote(int32_t c, bool firstTick);
  int32_t voiceForChannel(int32_t c);
  // The channel's effect on the row's first tick (firstTick) or on a later tick.
  void channelEffect(int32_t c, bool firstTick);
  void updateEnvelope(int32_t slot);
  void applyChannel(int32_t slot);
  void itVolumeSlide(AuChannelState& ch, uint8_t info, bool firstTick);
  void linearSlide(AuChannelState& ch, bool down, int32_t index, int32_t limit);
  void linearPortamento(AuChannelState& ch, bool down, uint8_t info, bool firstTick);
  void linearTonePortamento(AuChannelState& ch, uint8_t note, uint8_t info);
  int16_t slotVolume(const AuChannelState& ch) const;

  AuPatternEntry m_entries[64];
  QVByteReader m_rows{nullptr, 0};  // the current pattern's packed rows not read yet
  LastValues m_last[64];
  uint16_t m_rowCount = 64;
  int8_t m_slotMap[32];
  uint8_t m_channelPan[32] = {};  // S8x changes it; a slot takes it when it is given to the channel
  const uint16_t* m_linearTable = nullptr;
};
