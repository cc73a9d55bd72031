// The core's sound: the one audio device, the 64-slot sample table addressed by sound ids
// 4000..4063, the effect volume and sound mode, and the start-up and shut-down of both.
#pragma once

#include <cstdint>
#include <memory>

#include "base/qv_types.h"
#include "core/qv_sample.h"

class AuAudioDevice;
class AuMultichannelAudioDevice;
struct AuMixerVoice;
class CQVResourceHandle;

const uint32_t QV_SAMPLE_SLOTS = 64;
const uint16_t QV_SOUND_FIRST_ID = 4000;

// A loaded sample: its decoded record and the handle that keeps its resource locked.
class QVSample {
 public:
  QVSample();
  virtual ~QVSample();
  QVSample(const QVSample&) = delete;
  QVSample& operator=(const QVSample&) = delete;

  // Loads ('WAVE', id), else ('aPCM', id). -5 when neither exists.
  [[nodiscard]] static QVStatus loadWave(QVSample* sample, uint16_t id);
  // Loads and decodes ('OGGV', id).
  [[nodiscard]] static QVStatus loadOgg(QVSample* sample, uint16_t id);

  QVSampleData* data() { return m_data.get(); }

 private:
  std::unique_ptr<QVSampleData> m_data;
  // Keeps the resource behind a 'WAVE' or 'aPCM' sample's bytes; empty for a decoded 'OGGV'.
  std::unique_ptr<CQVResourceHandle> m_handle;
  friend QVStatus QVSampleAdoptForTest(QVSample*, const uint8_t*, uint32_t, uint32_t);
};

struct QVSoundEvent {
  uint32_t soundId;  // bit 0x2000 ignored
  int16_t priority;
};

extern AuAudioDevice*& g_soundDevice;
// The sample table: QV_SAMPLE_SLOTS slots, each owning its sample (empty = not loaded); the
// table itself is made by QVStartSound and freed with the device.
using QVSampleTable = std::unique_ptr<std::unique_ptr<QVSample>[]>;
extern QVSampleTable& g_sampleTable;

// The volume scale: effect and music volumes reach the device as (scale x v) >> 8.
uint16_t QVGetVolumeScale();

// Start-up level 3: device, table, samples, volumes, output. -1 without a device.
[[nodiscard]] QVStatus QVStartSound();
[[nodiscard]] QVStatus _LoadSampleResources();
// Stops every voice (under the audio mutex), then deletes the samples and clears the slots.
void _DeleteSampleResources();
// How many times a change of mode, language or sources has emptied the sample table (every
// sample deleted, the start-up ones loaded again); samples loaded by other paths are gone then.
uint32_t QVSampleTableReloads();
// Shut-down: close and delete the device, delete the samples, the table and the core player.
// Safe to call twice and without a device.
void _UnloadSampleResources();

[[nodiscard]] QVStatus QVActivateSound(bool on);
void QVUpdateSound();
void QVSetSoundEffectVolume(uint16_t volume);
int32_t QVGetSoundDeviceType();
void QVSetSoundMode(int32_t mode);
int32_t QVGetSoundMode();
[[nodiscard]] QVStatus QVPlaySound(uint32_t soundId, int32_t priority, int32_t* outChannel, uint8_t flag);
[[nodiscard]] QVStatus QVPlaySoundEvent(const QVSoundEvent* event);
[[nodiscard]] QVStatus QVStopAllSounds();
bool QVIsSoundAvailable();
bool QVIsSoundReady(uint32_t soundId);
uint16_t QVGetEffectVolume();
void QVSetEffectVolume(uint16_t volume);
uint16_t QVGetAudibleEffectVolume();
AuMixerVoice* QVGetMixerVoice(int32_t voice);
[[nodiscard]] QVStatus QVConvertSamples();

// The device as a mixing device, or null.
AuMultichannelAudioDevice* QVGetMultichannelDevice();
// The hook the device gets at creation: makes a sample PCM and describes it.
struct AuSamplePcm;
[[nodiscard]] QVStatus QVSamplePrepareForDevice(QVSampleData* sample, AuSamplePcm* out);

// Tests: a sample built over bytes the caller keeps alive, without a resource.
[[nodiscard]] QVStatus QVSampleAdoptForTest(QVSample* sample, const uint8_t* data, uint32_t size,
                                            uint32_t kind);
