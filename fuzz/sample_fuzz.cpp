// Samples: the first byte picks the kind ('WAVE', 'aPCM' or an Ogg Vorbis stream), the rest
// is the resource. A sample that loads is made playable through the core's own hook and
// started on a voice of the output device's mixer, which then mixes a bounded number of
// frames, so every byte the mixer reads is one the reader vouched for.
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/au_device_waveout.h"
#include "core/qv_sample.h"
#include "core/qv_sound.h"
#include "platform/qv_waveout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t which = data[0] % 3;
  ++data;
  --size;
  QVSampleData s;
  QVSampleDataInit(&s);
  QVStatus st;
  if (which == 2)
    st = QVSampleDataLoadOgg(&s, data, uint32_t(size));
  else
    st = QVSampleDataLoad(&s, data, uint32_t(size), which == 0 ? QVSAMPLE_KIND_WAVE : QVSAMPLE_KIND_ADPCM);
  if (st == QVSTATUS_OK) {
    QVWaveOutSetMode(QVWAVEOUT_MANUAL);
    std::unique_ptr<AuWin32AudioDevice> device(new AuWin32AudioDevice(QVSamplePrepareForDevice));
    if (device->initialise() == QVSTATUS_OK &&
        device->startMixerSound(&s, AU_PERIOD_OWN_RATE, 0) == QVSTATUS_OK) {
      std::vector<int16_t> out(2 * 2048);
      // At most 16 blocks: enough to play a short sample to its end and past it.
      for (int i = 0; i < 16 && device->getMixer()->voice(0)->isPlaying(); ++i)
        device->getMixer()->render(out.data(), 2048);
    }
    (void)device->stopAll();
    (void)device->shutdown();
  }
  QVSampleDataClear(&s);
  return 0;
}
