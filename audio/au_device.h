// The audio device: the program's one sound output. AuAudioDevice is the interface;
// AuMultichannelAudioDevice mixes on the software mixer with four effect channels chosen by
// priority; AuWin32AudioDevice feeds the mixer's output to the wave-out stand-in.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/au_mixer.h"
#include "base/qv_types.h"

// The core's sample record. The engine never reads it: it asks the core, through the hook
// handed over at creation, to make the sample playable and describe its PCM.
struct QVSampleData;

struct AuSamplePcm {
  const uint8_t* data = nullptr;
  uint32_t size = 0;  // bytes
  uint32_t rate = 0;  // Hz
  uint16_t bits = 0;  // 8: unsigned 8-bit; otherwise signed 16-bit little-endian
};

// Makes a sample playable PCM (decoding it when needed) and fills `out`. A failure answers
// a negative status and the sample is not played.
typedef QVStatus (*AuSamplePrepareFn)(QVSampleData* sample, AuSamplePcm* out);

// Device kinds answered by getDeviceType.
enum : int32_t { AU_DEVICE_NONE = 0, AU_DEVICE_WAVEOUT = 3 };

// The effect channels the game's device keeps on the mixer's first voices. A song player
// attached to the device plays on the voices after them, and the mixer divides its gain by
// every voice in use, so a song rendered to sound as the game plays it keeps them too.
const int16_t AU_DEVICE_EFFECT_VOICES = 4;

// The period that asks for a sample at its own rate.
const uint16_t AU_PERIOD_OWN_RATE = 65535;

class AuAudioDevice {
 public:
  virtual ~AuAudioDevice() = default;
  [[nodiscard]] virtual QVStatus initialise() = 0;
  [[nodiscard]] virtual QVStatus shutdown() = 0;
  [[nodiscard]] virtual QVStatus setActive(bool on) = 0;
  // Starts a sound effect; `outChannel` (may be null) gets the channel used or -1.
  [[nodiscard]] virtual QVStatus playSample(QVSampleData* sample, uint16_t period, int32_t priority,
                                            int32_t* outChannel, uint8_t flag) = 0;
  [[nodiscard]] virtual QVStatus stopAll() = 0;
  [[nodiscard]] virtual QVStatus setVolume(int32_t volume) = 0;
  virtual int16_t getVolume() = 0;
  [[nodiscard]] virtual QVStatus update() = 0;
  virtual int32_t getDeviceType() = 0;
  virtual bool isMultichannel() = 0;
  virtual bool isAvailable() = 0;
  virtual bool isReserved() = 0;  // the further query nothing calls
};

struct AuEffectChannel {
  uint8_t pending = 0;
  QVSampleData* sample = nullptr;
  uint16_t period = 0;
  uint16_t priority = 0;  // last start's priority minus 1, unsigned 16-bit
  uint8_t flag = 0;
};

class AuMultichannelAudioDevice : public AuAudioDevice {
 public:
  static const int kMaxEffectChannels = AU_DEVICE_EFFECT_VOICES;

  explicit AuMultichannelAudioDevice(AuSamplePrepareFn prepare);

  bool isMultichannel() override { return true; }
  bool isAvailable() override { return true; }
  bool isReserved() override { return true; }

  AuMixer* getMixer() { return &m_mixer; }
  AuAudioMutex& audioMutex() { return m_mixer.audioMutex(); }
  void lock() { m_mixer.audioMutex().lock(); }
  void unlock() { m_mixer.audioMutex().unlock(); }

  int16_t getVolume() override { return int16_t(m_masterVolume); }
  // Clamped to 0..4 (a song player's attach sets 4).
  void setEffectChannelCount(int32_t n);
  int32_t effectChannelCount() const { return m_effectChannels; }
  // Read when the output opens.
  void setStereo(bool on);
  const AuEffectChannel& channel(int i) const { return m_channels[i & 3]; }

  // The shared bodies; each takes the audio mutex itself.
  [[nodiscard]] QVStatus playSample(QVSampleData* sample, uint16_t period, int32_t priority,
                                    int32_t* outChannel, uint8_t flag) override;
  [[nodiscard]] QVStatus update() override;
  [[nodiscard]] QVStatus setVolume(int32_t volume) override;
  [[nodiscard]] QVStatus stopAll() override;

  // Starts a sample on a channel's voice (the channel number is its voice number).
  [[nodiscard]] QVStatus startMixerSound(QVSampleData* sample, uint16_t period, int32_t channel);
  // Forgets the samples the effect channels remember (their data is about to be freed).
  void forgetSamples();
  // How many times an output buffer was refilled.
  uint32_t refillCount() const { return m_refills.load(); }

 protected:
  AuSamplePrepareFn m_prepare;
  uint16_t m_masterVolume = 256;
  uint16_t m_effectChannels = 1;
  AuEffectChannel m_channels[kMaxEffectChannels];
  std::atomic<uint32_t> m_refills{0};
  AuMixer m_mixer;
};

// Starts a sample on an effect channel's voice; the device's playSample uses it.
[[nodiscard]] QVStatus _StartMixerSound(AuMultichannelAudioDevice* device, QVSampleData* sample,
                                        uint16_t period, int32_t channel);

// A new wave-out device, null when out of memory. `prepare` is the core's hook that makes a
// sample playable.
AuAudioDevice* AuCreateAudioDevice(AuSamplePrepareFn prepare);
