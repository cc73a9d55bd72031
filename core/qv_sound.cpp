// The core's sound: creating the device at start-up, the sample table, the effect volume, and
// the shut-down that stops every voice before any sample data is freed.
#include "core/qv_sound.h"

#include <mutex>
#include <new>
#include <utility>

#include "audio/au_device.h"
#include "core/qv_core_context.h"
#include "core/qv_music.h"
#include "core/qv_resource.h"
#include "core/qv_sound_state.h"

// Starts and stops the audio device, keeps the loaded samples in a table indexed by sound id, and
// passes play, stop and volume requests to the device. Start-up goes in order: device, table,
// samples, volumes, output. A play request turns its id into a table slot and hands that slot's
// record to the device, which borrows the bytes. Shut-down therefore silences or deletes the
// device before the samples go. The device pointer, the table and the volume scale live in the
// core context, while volumes and sound mode live in the saved settings.
constinit AuAudioDevice*& g_soundDevice = g_core.soundDevice;
constinit QVSampleTable& g_sampleTable = g_core.sampleTable;

namespace {
constinit uint16_t& g_volumeScale = g_core.volumeScale;
}  // namespace

uint16_t QVGetVolumeScale() { return g_volumeScale; }

QVSample::QVSample() {}

// The clearing runs in the body, before any member is destroyed, so a resource handle still holds
// the bytes while the record that points into them is cleared.
QVSample::~QVSample() {
  if (m_data) QVSampleDataClear(m_data.get());
}

// Tries the wave resource first and the ADPCM one second; the kind that was found tells the loader
// how to read the bytes. The sample is changed only after the load succeeds, so a failure leaves
// it as it was and the local handle gives the resource back.
QVStatus QVSample::loadWave(QVSample* sample, uint16_t id) {
  if (sample == nullptr) return QVSTATUS_FAILED;
  uint32_t kind = QVSAMPLE_KIND_WAVE;
  QVResource h = QVSoundFindResource(QVRES_WAVE, id);
  if (h == nullptr) {
    kind = QVSAMPLE_KIND_ADPCM;
    h = QVSoundFindResource(QVRES_APCM, id);
  }
  if (h == nullptr) return QVSTATUS_NOTFOUND;
  const QVByteReader bytes = h->reader();
  if (bytes.data() == nullptr) return QVSTATUS_FAILED;
  std::unique_ptr<QVSampleData> d(new (std::nothrow) QVSampleData);
  if (d == nullptr) return QVSTATUS_NOMEMORY;
  QVSampleDataInit(d.get());
  const QVStatus st = QVSampleDataLoad(d.get(), bytes.data(), uint32_t(bytes.size()), kind);
  if (st < 0) return st;
  // The record points into the resource's bytes, so the sample keeps the handle with it.
  sample->m_data = std::move(d);
  sample->m_handle = std::move(h);
  return QVSTATUS_OK;
}

QVStatus QVSample::loadOgg(QVSample* sample, uint16_t id) {
  if (sample == nullptr) return QVSTATUS_FAILED;
  QVResource h = QVSoundFindResource(QVRES_OGGV, id);
  if (h == nullptr) return QVSTATUS_NOTFOUND;
  const QVByteReader bytes = h->reader();
  std::unique_ptr<QVSampleData> d(new (std::nothrow) QVSampleData);
  if (d == nullptr) return QVSTATUS_NOMEMORY;
  // The decoded PCM is the sample's own; the resource goes back with h after the decode.
  const QVStatus st = QVSampleDataLoadOgg(d.get(), bytes.data(), uint32_t(bytes.size()));
  if (st < 0) return st;
  sample->m_data = std::move(d);
  return QVSTATUS_OK;
}

QVStatus QVSampleAdoptForTest(QVSample* sample, const uint8_t* data, uint32_t size, uint32_t kind) {
  if (sample == nullptr) return QVSTATUS_FAILED;
  std::unique_ptr<QVSampleData> d(new QVSampleData);
  // The new record is loaded before the old one is cleared, so a failed load keeps the sample's
  // previous data.
  const QVStatus st = QVSampleDataLoad(d.get(), data, size, kind);
  if (st < 0) return st;
  if (sample->m_data) QVSampleDataClear(sample->m_data.get());
  sample->m_data = std::move(d);
  return QVSTATUS_OK;
}

// Converts the record to PCM in place, then lends its buffer: the output points into the sample
// and is valid only while that data lives. On failure the output is not written.
QVStatus QVSamplePrepareForDevice(QVSampleData* sample, AuSamplePcm* out) {
  if (sample == nullptr || out == nullptr) return QVSTATUS_FAILED;
  QVStatus st = QVSampleDataSetFormat(sample, QVSAMPLE_FORMAT_PCM);
  if (st < 0) return st;
  out->data = sample->pcmData;
  out->size = sample->pcmSize;
  out->rate = sample->rate;
  out->bits = sample->bits;
  return QVSTATUS_OK;
}

AuMultichannelAudioDevice* QVGetMultichannelDevice() {
  // The type check must come before the static_cast, which checks nothing itself.
  if (g_soundDevice == nullptr || !g_soundDevice->isMultichannel()) return nullptr;
  return static_cast<AuMultichannelAudioDevice*>(g_soundDevice);
}

// Can be called again: an existing device or table is kept. When initialise fails the device
// stays, so a later call tries it again.
QVStatus QVStartSound() {
  if (g_soundDevice == nullptr) g_soundDevice = AuCreateAudioDevice(QVSamplePrepareForDevice);
  if (g_soundDevice == nullptr) return QVSTATUS_FAILED;
  if (g_soundDevice->initialise() != QVSTATUS_OK) return QVSTATUS_FAILED;
  // A Smartphone (platform code 0x4xx) plays mono; this platform is a Pocket PC.
  if (AuMultichannelAudioDevice* mc = QVGetMultichannelDevice()) mc->setStereo(true);
  if (g_sampleTable == nullptr) {
    g_sampleTable.reset(new (std::nothrow) std::unique_ptr<QVSample>[QV_SAMPLE_SLOTS]());
    if (g_sampleTable == nullptr) return QVSTATUS_NOMEMORY;
  }
  (void)_LoadSampleResources();
  QVSoundSettingsRef s = QVSoundSettingsGet();
  if (*s.volumesInitialised == 0) {
    // First run. The scale stays 64: the handset that needed a smaller one is not this one.
    *s.musicVolume = 256;
    *s.effectVolume = 256;
    *s.volumesInitialised = 1;
  }
  // Both saved volumes are sent before the output is switched on.
  QVSetSoundEffectVolume(*s.effectVolume);
  QVSetMusicVolume(*s.musicVolume);
  QVStatus st = g_soundDevice->setActive(true);
  // Only the low 16 bits decide success; any other status goes back unchanged.
  return (uint16_t(st) == 0) ? QVStatus(QVSTATUS_OK) : st;
}

// Slot i holds id 4000 + i, so slot 63 is id 4063. Filled slots are kept and counted, so a
// repeated call only fills gaps. A missing sample is no error by itself; the call fails only when
// no slot at all is filled.
QVStatus _LoadSampleResources() {
  if (g_soundDevice == nullptr || g_sampleTable == nullptr || !g_soundDevice->isAvailable())
    return QVSTATUS_OK;
  uint32_t loaded = 0;
  for (uint32_t i = 0; i < QV_SAMPLE_SLOTS; ++i) {
    if (g_sampleTable[i] != nullptr) {
      ++loaded;
      continue;
    }
    std::unique_ptr<QVSample> s(new (std::nothrow) QVSample);
    if (s == nullptr) continue;
    if (QVSample::loadWave(s.get(), uint16_t(QV_SOUND_FIRST_ID + i)) >= 0) {
      g_sampleTable[i] = std::move(s);
      ++loaded;
    }
  }
  return loaded ? QVSTATUS_OK : QVSTATUS_UNSUPPORTED;
}

void _DeleteSampleResources() {
  if (g_sampleTable == nullptr) return;
  // Voices borrow the sample bytes: silence them before anything is freed. Effect channels
  // remember their last sample; forget those too.
  if (AuMultichannelAudioDevice* mc = QVGetMultichannelDevice()) {
    std::lock_guard<AuAudioMutex> hold(mc->audioMutex());
    for (int i = 0; i < AuMultichannelAudioDevice::kMaxEffectChannels; ++i) mc->getMixer()->voice(i)->stop();
    mc->forgetSamples();
  }
  for (uint32_t i = 0; i < QV_SAMPLE_SLOTS; ++i) g_sampleTable[i].reset();
}

void _UnloadSampleResources() {
  if (g_soundDevice != nullptr) {
    (void)g_soundDevice->setActive(false);
    // The core player borrows the device's mixer: it goes before the device does.
    _DeleteCoreSongPlayer();
    // Clearing the pointer after the delete makes _DeleteSampleResources skip the mixer, which no
    // longer exists.
    delete g_soundDevice;
    g_soundDevice = nullptr;
  }
  _DeleteSampleResources();
  g_sampleTable.reset();
  // Covers the case without a device, where the block above did not run.
  _DeleteCoreSongPlayer();
}

QVStatus QVActivateSound(bool on) {
  if (g_soundDevice == nullptr) return QVSTATUS_FAILED;
  return g_soundDevice->setActive(on);
}

void QVUpdateSound() {
  if (g_soundDevice != nullptr) (void)g_soundDevice->update();
}

// The volume is saved even without a device, and QVStartSound applies it later. With a scale of
// 64, volume 256 reaches the device as 64 and volume 128 as 32.
void QVSetSoundEffectVolume(uint16_t volume) {
  *QVSoundSettingsGet().effectVolume = volume;
  if (g_soundDevice != nullptr) (void)g_soundDevice->setVolume((int32_t(g_volumeScale) * volume) >> 8);
}

int32_t QVGetSoundDeviceType() { return g_soundDevice ? g_soundDevice->getDeviceType() : 0; }
void QVSetSoundMode(int32_t mode) { *QVSoundSettingsGet().soundMode = uint32_t(mode); }
int32_t QVGetSoundMode() { return int32_t(*QVSoundSettingsGet().soundMode); }

static QVSample* SampleForId(uint32_t id) {
  // The range check comes before the subtraction, so an id below 4000 cannot wrap round to a huge
  // index; 4064 is the first id refused at the top.
  if (g_sampleTable == nullptr || id < QV_SOUND_FIRST_ID || id >= QV_SOUND_FIRST_ID + QV_SAMPLE_SLOTS)
    return nullptr;
  return g_sampleTable[id - QV_SOUND_FIRST_ID].get();
}

QVStatus QVPlaySound(uint32_t soundId, int32_t priority, int32_t* outChannel, uint8_t flag) {
  // Set first, so a caller that gets an early failure reads -1 and not an old channel.
  if (outChannel) *outChannel = -1;
  QVSample* s = SampleForId(soundId);
  if (s == nullptr || g_soundDevice == nullptr) return QVSTATUS_FAILED;
  return g_soundDevice->playSample(s->data(), 1712, priority, outChannel, flag);
}

// Unlike QVPlaySound, this answers OK even when nothing could be played.
QVStatus QVPlaySoundEvent(const QVSoundEvent* event) {
  if (event == nullptr) return QVSTATUS_OK;
  // The flag bit is removed before the look-up: 12197 (4005 + 0x2000) plays sound 4005.
  QVSample* s = SampleForId(event->soundId & ~0x2000u);
  if (s != nullptr && g_soundDevice != nullptr)
    (void)g_soundDevice->playSample(s->data(), 1712, event->priority, nullptr, 0);
  return QVSTATUS_OK;
}

QVStatus QVStopAllSounds() {
  if (g_soundDevice != nullptr) (void)g_soundDevice->stopAll();
  return QVSTATUS_OK;
}

bool QVIsSoundAvailable() { return g_soundDevice != nullptr && g_soundDevice->isAvailable(); }

// A loaded sample that is not yet PCM answers false; QVConvertSamples or the device's prepare hook
// converts it.
bool QVIsSoundReady(uint32_t soundId) {
  QVSample* s = SampleForId(soundId);
  return s != nullptr && g_soundDevice != nullptr && g_soundDevice->getDeviceType() != 0 &&
         s->data() != nullptr && s->data()->format == QVSAMPLE_FORMAT_PCM;
}

uint16_t QVGetEffectVolume() { return *QVSoundSettingsGet().effectVolume; }
void QVSetEffectVolume(uint16_t volume) { QVSetSoundEffectVolume(volume); }
// Sound mode 1 reads as volume 0 here, while the saved volume stays unchanged.
uint16_t QVGetAudibleEffectVolume() { return QVGetSoundMode() == 1 ? 0 : QVGetEffectVolume(); }

AuMixerVoice* QVGetMixerVoice(int32_t voice) {
  AuMultichannelAudioDevice* mc = QVGetMultichannelDevice();
  if (mc == nullptr) return nullptr;
  // The mask keeps the index in 0..31, so 33 means voice 1 and -1 means voice 31; the next line
  // then checks it against the mixer's real count.
  int32_t v = voice & 31;
  return v < mc->getMixer()->voiceCount() ? mc->getMixer()->voice(v) : nullptr;
}

// Converts ahead of the first play. A sample that fails is passed over and the rest are still
// converted.
QVStatus QVConvertSamples() {
  if (g_sampleTable == nullptr) return QVSTATUS_OK;
  for (uint32_t i = 0; i < QV_SAMPLE_SLOTS; ++i)
    if (g_sampleTable[i] && g_sampleTable[i]->data())
      (void)QVSampleDataSetFormat(g_sampleTable[i]->data(), QVSAMPLE_FORMAT_PCM);
  return QVSTATUS_OK;
}
