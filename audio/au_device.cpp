// The multichannel device's shared bodies: effect channels chosen by priority on the mixer's
// first voices, the master volume, and starting a sample on a voice.
#include "audio/au_device.h"

#include <mutex>

AuMultichannelAudioDevice::AuMultichannelAudioDevice(AuSamplePrepareFn prepare) : m_prepare(prepare) {}

void AuMultichannelAudioDevice::setEffectChannelCount(int32_t n) {
  std::lock_guard<AuAudioMutex> hold(audioMutex());
  m_effectChannels = uint16_t(n < 0 ? 0 : (n > kMaxEffectChannels ? kMaxEffectChannels : n));
}

void AuMultichannelAudioDevice::setStereo(bool on) {
  std::lock_guard<AuAudioMutex> hold(audioMutex());
  m_mixer.setStereo(on);
}

QVStatus _StartMixerSound(AuMultichannelAudioDevice* device, QVSampleData* sample, uint16_t period,
                          int32_t channel) {
  return device ? device->startMixerSound(sample, period, channel) : QVStatus(QVSTATUS_FAILED);
}

QVStatus AuMultichannelAudioDevice::startMixerSound(QVSampleData* sample, uint16_t period, int32_t channel) {
  AuSamplePcm pcm;
  if (m_prepare == nullptr) return QVSTATUS_UNSUPPORTED;
  QVStatus st = m_prepare(sample, &pcm);
  if (st < 0) return QVSTATUS_UNSUPPORTED;
  // A rate of 0 would divide by zero below; an empty sample has nothing to play.
  if (pcm.data == nullptr || pcm.size == 0 || pcm.rate == 0) return QVSTATUS_UNSUPPORTED;
  const uint32_t factor = pcm.rate == 8000 ? 4281u : AuPeriodFactorForRate(pcm.rate);

  std::lock_guard<AuAudioMutex> hold(audioMutex());
  if (channel < 0 || channel >= m_mixer.voiceCount()) return QVSTATUS_FAILED;
  AuMixerVoice* v = m_mixer.voice(channel);
  v->setSample(pcm.data, pcm.data + pcm.size, nullptr, factor, pcm.bits == 8 ? AU_FORMAT_U8 : AU_FORMAT_S16);
  v->setVolume(int16_t(m_masterVolume));
  v->setPan(8);
  if (period == AU_PERIOD_OWN_RATE)
    v->playAtRate(pcm.rate);
  else
    v->playAtPeriod(period);
  return QVSTATUS_OK;
}

QVStatus AuMultichannelAudioDevice::playSample(QVSampleData* sample, uint16_t period, int32_t priority,
                                               int32_t* outChannel, uint8_t flag) {
  if (outChannel) *outChannel = -1;
  if (sample == nullptr) return QVSTATUS_NOTFOUND;

  std::lock_guard<AuAudioMutex> hold(audioMutex());
  const int32_t count = m_effectChannels < m_mixer.voiceCount() ? m_effectChannels : m_mixer.voiceCount();
  int32_t chosen = -1;
  for (int32_t c = 0; c < count && chosen < 0; ++c) {
    if (!m_channels[c].pending && !m_mixer.voice(c)->isPlaying()) chosen = c;
  }
  // No idle channel: cut the first sound started with a priority at or below this one.
  for (int32_t c = 0; c < count && chosen < 0; ++c) {
    if (int32_t(m_channels[c].priority) < priority) chosen = c;
  }
  if (chosen < 0) return QVSTATUS_OK;  // dropped

  AuEffectChannel& ch = m_channels[chosen];
  ch.flag = flag;
  ch.pending = 1;
  ch.sample = sample;
  ch.period = period;
  ch.priority = uint16_t(priority);
  QVStatus st = startMixerSound(sample, period, chosen);
  ch.pending = 0;
  if (st < 0) return st;
  if (outChannel) *outChannel = chosen;
  ch.priority = uint16_t(priority - 1);
  return QVSTATUS_OK;
}

QVStatus AuMultichannelAudioDevice::update() {
  std::lock_guard<AuAudioMutex> hold(audioMutex());
  for (int32_t c = 0; c < m_effectChannels; ++c) {
    AuEffectChannel& ch = m_channels[c];
    if (!ch.pending) continue;
    (void)startMixerSound(ch.sample, ch.period, c);
    ch.pending = 0;
    ch.priority = uint16_t(ch.priority - 1);
  }
  return QVSTATUS_OK;
}

QVStatus AuMultichannelAudioDevice::setVolume(int32_t volume) {
  std::lock_guard<AuAudioMutex> hold(audioMutex());
  m_masterVolume = uint16_t(volume < 0 ? 0 : (volume > 1024 ? 1024 : volume));
  // Scales against the mixer's division by the voices in use; with music attached the
  // effects sit at half that against the song.
  const int32_t voices = m_mixer.voiceCount();
  const int32_t gain = voices <= m_effectChannels ? voices : voices / 2;
  for (int32_t c = 0; c < m_effectChannels && c < voices; ++c) {
    m_mixer.voice(c)->setVolume(int16_t((gain * int32_t(m_masterVolume)) / 4));
  }
  return QVSTATUS_OK;
}

QVStatus AuMultichannelAudioDevice::stopAll() {
  std::lock_guard<AuAudioMutex> hold(audioMutex());
  m_mixer.stopAll();
  return QVSTATUS_OK;
}

void AuMultichannelAudioDevice::forgetSamples() {
  std::lock_guard<AuAudioMutex> hold(audioMutex());
  for (AuEffectChannel& ch : m_channels) {
    ch.sample = nullptr;
    ch.pending = 0;
  }
}
