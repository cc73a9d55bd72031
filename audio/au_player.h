// The song player base: tick timing, order flow, the shared channel record and the effects
// both pattern players use. A player has no thread: the mixer calls its tick entry between
// blocks of output, under the one audio mutex, and the player answers the frames to its next tick.
#pragma once

#include <bitset>
#include <cstdint>

#include "audio/au_mixer.h"
#include "audio/au_song.h"
#include "base/qv_types.h"

class AuAudioDevice;

// One channel's playing state (the Impulse Tracker player uses these as note slots).
struct AuChannelState {
  int16_t volume = 0;  // 0..64
  int16_t period = 0;  // half the mixer period
  uint8_t semitone = 0;
  uint8_t octave = 0;
  uint8_t sample = 0;      // 1-based, 0 = none
  uint8_t instrument = 0;  // 1-based, 0 = none
  uint8_t pan = 0;         // 0..15
  uint8_t volumeSlideMemory = 0;
  int16_t slideMemory = 0;  // last portamento info x 4 (E, F and G share it)
  int32_t target = 0;       // tone portamento target period
  uint8_t vibratoDepth = 0;
  uint8_t vibratoSpeed = 0;
  int8_t vibratoPosition = 0;  // -32..31
  // Envelope (Impulse Tracker). The tick is 16-bit so that node ticks above 255 are reached.
  uint16_t envelopeTick = 0;
  uint8_t envelopeNode = 0;
  uint8_t envelopeValue = 64;
  uint8_t released = 0;  // the note was let go; sustain loops no longer hold
  uint8_t ended = 0;     // the slot is free
};

// Called at the start of every row played: (context, order, pattern, row, frame of the row's
// start counted from the last reset).
typedef void (*AuRowObserver)(void* context, int32_t order, int32_t pattern, int32_t row, uint64_t frame);

class AuSongPlayer {
 public:
  static constexpr int kChannels = 32;
  // The tick's answer while there is nothing to play.
  static constexpr int32_t kIdleFrames = 8000;

  AuSongPlayer();
  // Unregisters the tick entry (under the audio mutex) when it is still the mixer's callback.
  // Each player's own destructor does it first, so no tick reaches a half-destroyed player.
  virtual ~AuSongPlayer();
  AuSongPlayer(const AuSongPlayer&) = delete;
  AuSongPlayer& operator=(const AuSongPlayer&) = delete;

  // Back to the song's start, from order 0.
  void reset() { resetToOrder(0); }
  // Back to the song's start, playing from `order` (taken under the same lock, so no tick
  // can play another order first). An order past the list becomes 0.
  virtual void resetToOrder(int32_t order) = 0;
  virtual void setMusicVolume(int32_t volume);
  // -18 when the device does not mix; otherwise 4 effect voices stay with the device.
  [[nodiscard]] virtual QVStatus attachDevice(AuAudioDevice* device);
  [[nodiscard]] virtual QVStatus attachMixer(AuMixer* mixer);
  // Stops the song's voices and unregisters the tick entry (under the audio mutex); the player
  // then holds no mixer. For an owner about to delete the mixer before the player.
  void detachMixer();
  // The song (not owned; null detaches). Every voice is stopped first.
  virtual void setSong(AuSong* song);

  void setEffectVoices(int16_t n) {
    m_effectVoices = n < 0 ? 0 : (n > AuMixer::kMaxVoices ? AuMixer::kMaxVoices : n);
  }
  int16_t effectVoices() const { return m_effectVoices; }
  void setRowObserver(AuRowObserver observer, void* context) {
    m_observer = observer;
    m_observerContext = context;
  }

  // The mixer's tick entry (context = the player).
  static int32_t tickEntry(AuMixer* mixer, void* context, int32_t framesSinceLast);
  // Advances the song by the frames since the last call; answers the frames to the next tick.
  int32_t tick(int32_t framesSinceLast);

  int32_t order() const { return m_order; }
  int32_t pattern() const { return m_pattern; }
  int32_t row() const { return m_row; }
  int32_t tickInRow() const { return m_tick; }
  int32_t speed() const { return m_speed; }
  int32_t tempo() const { return m_tempo; }
  int32_t framesPerTick() const { return m_framesPerTick; }
  int32_t musicVolume() const { return m_musicVolume; }
  int32_t globalVolume() const { return m_globalVolume; }
  int16_t songChannels() const { return m_songChannels; }
  const AuChannelState& channelState(int i) const { return m_channels[i & 31]; }
  AuSong* song() const { return m_song; }
  AuMixer* mixer() const { return m_mixer; }
  // The song stopped because no order could be played.
  bool isStopped() const { return m_stopped; }
  // The order flow returned to an order already played since the reset (or stopped); the
  // frame at which that happened.
  bool hasLooped() const { return m_looped; }
  uint64_t loopFrame() const { return m_loopFrame; }
  uint64_t framesPlayed() const { return m_framesPlayed; }

  // Frames per tick at a mix rate and tempo: rate / ((2 x tempo) / 5).
  static int32_t FramesPerTick(int32_t rate, int32_t tempo);

 protected:
  // Tick 0 of a row / a later tick of it.
  virtual void processRow() = 0;
  virtual void processTick() = 0;
  virtual int32_t rowCount() const { return 64; }
  // Starts the pattern `number` at the current order (row, tick and frames into the tick 0).
  virtual void startPattern(int32_t number) = 0;

  // The mixer voice of song channel (or slot) j, null when it has none.
  AuMixerVoice* voiceFor(int32_t j) const;
  // Tempo (at least 32) and frames per tick from it.
  void setTempo(int32_t tempo);
  void setSpeed(int32_t speed) {
    if (speed > 0) m_speed = speed;
  }
  // The position, speed, tempo and loop tracking of a reset; the mixer's tick counters 0.
  void resetPosition(int32_t order);
  // On a row's first tick with the new-pattern flag set: finds the next playable order
  // (255 goes back to 0, 254 is skipped, at most one pass over the list) and starts its
  // pattern. False when there is none: the song stops.
  bool enterOrder();
  // Jumps at the end of the row (B and C).
  void jumpToOrder(int32_t order);
  void breakToNextOrder();
  // The row effects on speed, order flow and tempo (A, B, C and T), the same in both song
  // formats. True when the command was one of them.
  bool songFlowEffect(uint8_t command, uint8_t info);
  // Tells the observer that the current row starts.
  void noteRowStart();
  // Scales a channel volume (0..64) by a global volume out of `globalMax` and the music volume.
  int16_t scaledVolume(int32_t globalVolume, int32_t globalMax, int32_t volume) const;

  // Shared effects, Scream Tracker forms.
  void volumeSlide(AuChannelState& ch, AuMixerVoice* voice, uint8_t info, bool firstTick);
  void portamento(AuChannelState& ch, AuMixerVoice* voice, bool down, uint8_t info, bool firstTick);
  void tonePortamento(AuChannelState& ch, AuMixerVoice* voice, uint8_t note, uint8_t info, bool firstTick);
  void vibrato(AuChannelState& ch, AuMixerVoice* voice, uint8_t info, bool firstTick);
  void sampleOffset(AuMixerVoice* voice, uint8_t info);
  // S8x stores the pan in *pan (from the next note on); SCx cuts the voice on tick x.
  void special(AuMixerVoice* voice, uint8_t info, bool firstTick, uint8_t* pan);
  void vibratoStep(AuChannelState& ch, AuMixerVoice* voice);
  void stopSongVoices();
  // Stops the song's voices and unregisters the tick entry if it is still registered.
  void unregisterTick();

  AuMixer* m_mixer = nullptr;
  int32_t m_order = 0;
  int32_t m_pattern = 0;
  int32_t m_row = 0;
  int32_t m_tick = 0;
  int32_t m_framesInTick = 0;
  int32_t m_tempo = 125;
  int32_t m_framesPerTick = 441;
  int32_t m_speed = 6;
  int32_t m_musicVolume = 256;
  int32_t m_globalVolume = 64;
  uint8_t m_newPattern = 1;
  AuSong* m_song = nullptr;
  AuChannelState m_channels[kChannels];
  uint8_t m_jumpPending = 0;
  uint8_t m_jumpOrder = 0;
  uint8_t m_breakRow = 0;
  int16_t m_slideMultiplier = 4;
  const uint8_t* m_vibratoTable = nullptr;
  const int16_t* m_periodTable = nullptr;
  int16_t m_effectVoices = 0;
  int16_t m_songChannels = 0;

  bool m_stopped = false;
  bool m_looped = false;
  uint64_t m_loopFrame = 0;
  uint64_t m_framesPlayed = 0;
  std::bitset<AuSong::kMaxOrders> m_ordersPlayed;
  AuRowObserver m_observer = nullptr;
  void* m_observerContext = nullptr;
};

extern const uint8_t g_auVibratoTable[32];
