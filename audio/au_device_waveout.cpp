// The wave-out device: opening and closing the output, and the refill path that mixes a
// buffer under the audio mutex whenever the output has played one.
#include "audio/au_device_waveout.h"

#include <mutex>
#include <new>

namespace {

// The output marks a header done from its own side while this code looks at it, so the flag word
// is written atomically.
void StoreFlags(WAVEHDR* h, DWORD v) { std::atomic_ref<DWORD>(h->dwFlags).store(v); }

}  // namespace

AuWin32AudioDevice::AuWin32AudioDevice(AuSamplePrepareFn prepare) : AuMultichannelAudioDevice(prepare) {}

// Closes the output while the mixer and buffers still exist, since the callback holds a bare
// pointer to this object.
AuWin32AudioDevice::~AuWin32AudioDevice() { (void)setActive(false); }

QVStatus AuWin32AudioDevice::initialise() {
  std::lock_guard<AuAudioMutex> hold(audioMutex());
  // With as many effect channels as voices, the base setVolume uses the full voice count as its
  // gain: a master volume of 256 gives each voice 4 * 256 / 4 = 256.
  m_effectChannels = AU_DEVICE_EFFECT_VOICES;
  m_mixer.setVoiceCount(AU_DEVICE_EFFECT_VOICES);
  m_mixer.setStereo(false);
  m_mixer.setMixRate(22050);
  m_mixer.setTickCallback(nullptr, nullptr);
  return QVSTATUS_OK;
}

QVStatus AuWin32AudioDevice::shutdown() { return setActive(false); }

QVStatus AuWin32AudioDevice::setActive(bool on) {
  if (on) {
    if (m_playing.load() || m_nullOutput) return QVSTATUS_OK;
    const bool stereo = m_mixer.isStereo();
    WAVEFORMATEX fmt{};
    fmt.wFormatTag = WAVE_FORMAT_PCM;
    fmt.nChannels = stereo ? 2 : 1;
    fmt.nSamplesPerSec = m_mixer.mixRate();
    fmt.wBitsPerSample = 16;
    // A frame is 2 bytes in mono and 4 in stereo, so stereo at 22050 Hz comes to 88200 bytes a
    // second.
    fmt.nBlockAlign = WORD(fmt.nChannels * 2);
    fmt.nAvgBytesPerSec = fmt.nBlockAlign * fmt.nSamplesPerSec;
    fmt.cbSize = 18;
    const UINT count = waveOutGetNumDevs();
    HWAVEOUT h = nullptr;
    // The first device that takes the format wins. The handle is set back to null after each
    // failure, so null after the loop means that none did.
    for (UINT d = 0; d < count; ++d) {
      if (waveOutOpen(&h, d, &fmt, DWORD_PTR(&AuWin32AudioDevice::waveOutCallback), DWORD_PTR(this),
                      CALLBACK_FUNCTION) == MMSYSERR_NOERROR) {
        m_deviceNumber = d;
        break;
      }
      h = nullptr;
    }
    if (h == nullptr) {
      // No device takes the format: run on with a null output.
      m_nullOutput = true;
      // This counts as success, and the flag turns later opens into no-ops until setActive(false)
      // clears it.
      return QVSTATUS_OK;
    }
    {
      std::lock_guard<AuAudioMutex> hold(audioMutex());
      for (int i = 0; i < 2; ++i) {
        // At 22050 Hz, 2560 frames last about 116 ms; in mono that is 5120 bytes.
        m_buffers[i].assign(size_t(kBufferFrames) * fmt.nChannels, 0);
        m_headers[i] = WAVEHDR{};
        m_headers[i].lpData = reinterpret_cast<char*>(m_buffers[i].data());
        m_headers[i].dwBufferLength = DWORD(m_buffers[i].size() * sizeof(int16_t));
      }
      // The handle and the flag come after the buffers and headers, because fillBuffer does
      // nothing until both are set.
      m_handle = h;
      m_playing.store(true);
    }
    // Queuing both buffers lets one play while the other is refilled.
    fillBuffer(0);
    fillBuffer(1);
    return QVSTATUS_OK;
  }

  m_nullOutput = false;
  // The flag first, so a callback arriving during the close returns at once.
  m_playing.store(false);
  if (m_handle != nullptr) {
    // A refill that tested the flag before it cleared finishes here; none starts after.
    { std::lock_guard<AuAudioMutex> drain(audioMutex()); }
    (void)waveOutReset(m_handle);
    // Outside the audio mutex: the close waits for a callback that may be waiting for it.
    (void)waveOutClose(m_handle);
    // The buffers may go only now: the reset has handed the queued ones back and the close has
    // ended the callbacks.
    std::lock_guard<AuAudioMutex> hold(audioMutex());
    m_handle = nullptr;
    releaseBuffers();
  }
  return QVSTATUS_OK;
}

void AuWin32AudioDevice::releaseBuffers() {
  for (int i = 0; i < 2; ++i) {
    m_headers[i] = WAVEHDR{};
    // Swapping with an empty vector gives up the storage, which clear() would keep.
    std::vector<int16_t>().swap(m_buffers[i]);
  }
}

int AuWin32AudioDevice::fillBuffer(int index) {
  std::lock_guard<AuAudioMutex> hold(audioMutex());
  m_refills.fetch_add(1);
  // The flag is tested again under the mutex, as a close may have cleared it since the callback
  // looked.
  if (!m_playing.load() || m_handle == nullptr || index < 0 || index > 1) return 0;
  WAVEHDR* h = &m_headers[index];
  DWORD flags = QVWaveHeaderFlags(h);
  // A fresh header has neither flag and is filled at once. A played one must be unprepared and its
  // flags cleared before it is prepared again.
  if (flags & WHDR_DONE) {
    (void)waveOutUnprepareHeader(m_handle, h, sizeof(WAVEHDR));
    StoreFlags(h, 0);
  } else if (flags & WHDR_PREPARED) {
    return 0;  // still queued
  }
  const int32_t frames = int32_t(h->dwBufferLength / (m_mixer.isStereo() ? 4 : 2));
  m_mixer.render(reinterpret_cast<int16_t*>(h->lpData), frames);
  if (waveOutPrepareHeader(m_handle, h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return 0;
  if (waveOutWrite(m_handle, h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) return 0;
  return 1;
}

// Only a finished buffer matters here. Both are tried instead of working out which one it was; the
// one still queued is turned away by its flags.
void AuWin32AudioDevice::waveOutCallback(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
  AuWin32AudioDevice* self = reinterpret_cast<AuWin32AudioDevice*>(instance);
  if (msg != WOM_DONE || self == nullptr || !self->m_playing.load()) return;
  self->fillBuffer(0);
  self->fillBuffer(1);
}

QVStatus AuWin32AudioDevice::playSample(QVSampleData* sample, uint16_t period, int32_t priority,
                                        int32_t* outChannel, uint8_t flag) {
  if (outChannel) *outChannel = -1;
  if (sample == nullptr) return QVSTATUS_NOTFOUND;
  AuSamplePcm pcm;
  // Preparing here, before the base method takes the audio mutex, keeps a first decode from
  // holding up a refill. A failure also leaves the effect channels as they were.
  if (m_prepare == nullptr || m_prepare(sample, &pcm) < 0) return QVSTATUS_UNSUPPORTED;
  return AuMultichannelAudioDevice::playSample(sample, period, priority, outChannel, flag);
}

QVStatus AuWin32AudioDevice::stopAll() { return AuMultichannelAudioDevice::stopAll(); }

QVStatus AuWin32AudioDevice::setVolume(int32_t volume) {
  (void)AuMultichannelAudioDevice::setVolume(volume);
  return QVSTATUS_OK;
}

QVStatus AuWin32AudioDevice::update() { return AuMultichannelAudioDevice::update(); }

AuAudioDevice* AuCreateAudioDevice(AuSamplePrepareFn prepare) {
  return new (std::nothrow) AuWin32AudioDevice(prepare);
}
