// The 32-voice software mixer: integer mixing of sample voices into 16-bit PCM, mono or
// stereo, with a tick callback that a song player uses to advance exactly on tick boundaries.
#pragma once

#include <cstdint>
#include <mutex>

#include "base/qv_types.h"

// The one audio mutex. It lives in the mixer, which lives inside the output device, so it
// exists exactly as long as the device. Recursive so that a main-thread change that already
// holds it may call another locking operation (a player's setSong inside a locked section).
typedef std::recursive_mutex AuAudioMutex;

class AuMixer;

// How the voices are mixed: the plain loops, four lanes at a time (SSE2, every x86-64), or
// eight (AVX2). Every path gives the same samples.
enum AuMixPath : int8_t { AU_MIX_PLAIN = 0, AU_MIX_SSE2 = 1, AU_MIX_AVX2 = 2 };

// The widest path this processor and build run (the plain one under ThreadSanitizer and off
// x86-64), chosen once.
AuMixPath AuMixBestPath();

// Called between blocks of output: (mixer, context, frames mixed since the previous call).
// Answers the frames until the next call; an answer below 1 counts as 1.
typedef int32_t (*AuTickCallback)(AuMixer* mixer, void* context, int32_t framesSinceLast);

// Sample formats a voice plays.
enum : int8_t {
  AU_FORMAT_U8 = 0,
  AU_FORMAT_S8 = 1,
  AU_FORMAT_S16 = 3,
};

// The note period table, semitones C to B of the base octave.
extern const int16_t g_auPeriodTable[12];

// Period factor of a sample playing at `rate` Hz: 8363 x 4096 / rate (0 for rate 0).
uint32_t AuPeriodFactorForRate(uint32_t rate);

// One voice: a plain record that the device, the song players and the audio manager set
// directly, holding the main-thread side of the audio mutex while the output runs. The voice
// borrows its sample bytes; whoever frees them stops the voice first.
struct AuMixerVoice {
  uint32_t periodFactor = 0;  // 34254848 / base rate; 0 = cannot be played by period
  int32_t period = 0;         // half of the last period given to setPeriod
  uint32_t step = 0;          // 16.16 sample frames per output frame
  int16_t volume = 0;
  int16_t pan = 0;        // 0 (left) .. 15 (right)
  uint32_t fraction = 0;  // low 16 bits: fractional play position
  const uint8_t* start = nullptr;
  const uint8_t* current = nullptr;    // null = idle
  const uint8_t* loopStart = nullptr;  // null = one-shot
  const uint8_t* end = nullptr;        // one past the last byte
  uint16_t mixRate = 0;
  int8_t format = AU_FORMAT_U8;
  const int16_t* periodTable = nullptr;

  // Stores the sample; does not start the voice.
  void setSample(const uint8_t* start, const uint8_t* end, const uint8_t* loopStart, uint32_t periodFactor,
                 int8_t format);
  void setVolume(int16_t v) { volume = v; }
  // Clamped to 0..15.
  void setPan(int32_t p) { pan = int16_t(p < 0 ? 0 : (p > 15 ? 15 : p)); }
  // Play position in bytes from the start (the caller doubles it for 16-bit data). Without a
  // sample nothing happens; an offset at or past the end stops the voice.
  void setPosition(uint32_t byteOffset);
  void stop() { current = nullptr; }
  bool isPlaying() const { return current != nullptr; }
  // New step for a tracker period, position kept. Periods whose half is <= 0, or whose
  // scaled value is 0, change nothing.
  void setPeriod(int32_t period);
  // Start from the beginning at `rate` Hz.
  void playAtRate(uint32_t rate);
  // Start from the beginning at a tracker period; a voice with period factor 0 stops.
  void playAtPeriod(int32_t period);
  // Start a semitone (0..11) of an octave; other notes are ignored.
  void playNote(int32_t octave, int32_t note);
};

class AuMixer {
 public:
  static const int kMaxVoices = 32;
  static const int kBlockWords = 1024;

  AuMixer();
  ~AuMixer();
  AuMixer(const AuMixer&) = delete;
  AuMixer& operator=(const AuMixer&) = delete;

  // The audio mutex: held by the output's callback around render (and so around the tick
  // callback), and by every main-thread change to voices, channels or the song player. The
  // mixer's own operations do not take it.
  AuAudioMutex& audioMutex() { return m_mutex; }

  void setMixRate(uint16_t rate);
  uint16_t mixRate() const { return m_mixRate; }
  // Voices 0..n-1 are mixed (n clamped to 0..32); every voice is cleared (idle).
  void setVoiceCount(int16_t n);
  int16_t voiceCount() const { return m_voicesInUse; }
  void setStereo(bool on) { m_stereo = on; }
  bool isStereo() const { return m_stereo; }
  void stopAll();
  // Null callback: plain mixing. Both frame counters restart at 0.
  void setTickCallback(AuTickCallback callback, void* context);
  AuTickCallback tickCallback() const { return m_callback; }
  void* tickContext() const { return m_context; }

  // Voice i (0..31), whether or not it is mixed.
  AuMixerVoice* voice(int i) { return (i >= 0 && i < kMaxVoices) ? &m_voices[i] : nullptr; }

  // The mixing path, AuMixBestPath() at construction; a path wider than the best one runs as
  // the best one.
  void setMixPath(AuMixPath path);
  AuMixPath mixPath() const { return m_path; }

  // Fills frames x (stereo ? 2 : 1) samples.
  void render(int16_t* out, int32_t frames);

 private:
  void mixMono(int16_t* out, int32_t frames);
  void mixStereo(int16_t* out, int32_t frames);

  AuMixerVoice m_voices[kMaxVoices];
  int16_t m_voicesInUse = 0;
  uint16_t m_mixRate = 0;
  bool m_stereo = false;
  AuTickCallback m_callback = nullptr;
  void* m_context = nullptr;
  int32_t m_framesToTick = 0;
  int32_t m_framesSinceTick = 0;
  AuMixPath m_path;
  int32_t* m_accumulator;  // kBlockWords words, owned; all zero between blocks
  AuAudioMutex m_mutex;
};
