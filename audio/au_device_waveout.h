// The wave-out audio device: two buffers of mixed output kept queued on the wave-out stand-in
// and refilled from its callback thread. When no wave-out device opens, it runs on as a null
// output: voices can be set and nothing is heard.
#pragma once

#include <atomic>
#include <vector>

#include "audio/au_device.h"
#include "platform/qv_waveout.h"

class AuWin32AudioDevice : public AuMultichannelAudioDevice {
 public:
  static const int kBufferFrames = 2560;

  explicit AuWin32AudioDevice(AuSamplePrepareFn prepare);
  ~AuWin32AudioDevice() override;

  [[nodiscard]] QVStatus initialise() override;
  [[nodiscard]] QVStatus shutdown() override;
  // Opens (1) or closes (0) the output. Never call it with the audio mutex held: closing
  // waits for the output's callback, which takes that mutex.
  [[nodiscard]] QVStatus setActive(bool on) override;
  [[nodiscard]] QVStatus playSample(QVSampleData* sample, uint16_t period, int32_t priority,
                                    int32_t* outChannel, uint8_t flag) override;
  [[nodiscard]] QVStatus stopAll() override;
  [[nodiscard]] QVStatus setVolume(int32_t volume) override;
  [[nodiscard]] QVStatus update() override;
  int32_t getDeviceType() override { return AU_DEVICE_WAVEOUT; }

  bool isPlaying() const { return m_playing.load(); }
  // Open without any wave-out device.
  bool isNullOutput() const { return m_nullOutput; }

  // Mixes into buffer `index` and queues it when it is free; answers 1 when it was queued.
  int fillBuffer(int index);
  static void waveOutCallback(HWAVEOUT h, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);

 private:
  void releaseBuffers();

  HWAVEOUT m_handle = nullptr;
  UINT m_deviceNumber = 0;
  std::atomic<bool> m_playing{false};
  bool m_nullOutput = false;
  WAVEHDR m_headers[2] = {};
  std::vector<int16_t> m_buffers[2];
};
