// Mixer throughput: seconds of audio mixed per CPU second at the device's 22050 Hz, for 4, 8,
// 16 and 32 playing voices of each format, mono and stereo, in the device's 2560-frame buffers.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/au_mixer.h"

namespace {

void BM_Mix(benchmark::State& state) {
  const int voices = int(state.range(0));
  const bool stereo = state.range(1) != 0;
  const int8_t format = int8_t(state.range(2));
  const int32_t frames = 2560;
  const uint16_t rate = 22050;

  // A looped sample per voice, at a different pitch each, as a song's channels play.
  std::vector<std::vector<uint8_t>> samples(static_cast<size_t>(voices));
  AuMixer m;
  m.setMixRate(rate);
  m.setVoiceCount(int16_t(voices));
  m.setStereo(stereo);
  for (int i = 0; i < voices; ++i) {
    std::vector<uint8_t>& s = samples[size_t(i)];
    s.resize(20000);
    for (size_t k = 0; k < s.size(); ++k) s[k] = uint8_t((k * (7 + i)) ^ (k >> 3));
    AuMixerVoice* v = m.voice(i);
    v->setSample(s.data(), s.data() + s.size(), s.data() + 1000, AuPeriodFactorForRate(8363 + 500 * i),
                 format);
    v->setVolume(48);
    v->setPan(i % 16);
    v->playAtPeriod(428 * 2 - 8 * i);
  }
  std::vector<int16_t> out(size_t(frames) * (stereo ? 2 : 1));
  for (auto _ : state) {
    m.render(out.data(), frames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // Seconds of audio per CPU second.
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(double(frames) / rate, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(std::string(stereo ? "stereo " : "mono ") +
                 (format == AU_FORMAT_S16 ? "s16" : (format == AU_FORMAT_S8 ? "s8" : "u8")));
}

}  // namespace

BENCHMARK(BM_Mix)
    ->ArgNames({"voices", "stereo", "format"})
    ->ArgsProduct({{4, 8, 16, 32}, {0, 1}, {AU_FORMAT_S8, AU_FORMAT_S16}});

BENCHMARK_MAIN();
