// Mixer throughput: seconds of audio mixed per CPU second at the device's 22050 Hz, for 4, 8,
// 16 and 32 playing voices of each format, mono and stereo, in the device's 2560-frame buffers,
// on each mixing path (the same samples on all).
// The voices step below one sample a frame, as most notes do, except every fourth, which
// plays at the output rate, as the sound effects do. At the end a table: each job on the wide
// paths against the plain one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "audio/au_mixer.h"

namespace {

const char* const kPathNames[] = {"plain", "sse2", "avx2"};

void BM_Mix(benchmark::State& state) {
  const int voices = int(state.range(0));
  const bool stereo = state.range(1) != 0;
  const int8_t format = int8_t(state.range(2));
  const AuMixPath path = AuMixPath(state.range(3));
  const int32_t frames = 2560;
  const uint16_t rate = 22050;

  // A looped sample per voice, at a different pitch each, as a song's channels play.
  std::vector<std::vector<uint8_t>> samples(static_cast<size_t>(voices));
  AuMixer m;
  m.setMixRate(rate);
  m.setVoiceCount(int16_t(voices));
  m.setStereo(stereo);
  m.setMixPath(path);
  for (int i = 0; i < voices; ++i) {
    std::vector<uint8_t>& s = samples[size_t(i)];
    s.resize(20000);
    for (size_t k = 0; k < s.size(); ++k) s[k] = uint8_t((k * (7 + i)) ^ (k >> 3));
    AuMixerVoice* v = m.voice(i);
    v->setSample(s.data(), s.data() + s.size(), s.data() + 1000, AuPeriodFactorForRate(8363 + 500 * i),
                 format);
    v->setVolume(48);
    v->setPan(i % 16);
    if (i % 4 == 3)
      v->playAtRate(rate);
    else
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
                 (format == AU_FORMAT_S16 ? "s16 " : (format == AU_FORMAT_S8 ? "s8 " : "u8 ")) +
                 kPathNames[m.mixPath()]);
}

// Each job's figure (the median with repetitions), by job and path.
std::map<std::string, double> g_figures[3];

class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      const auto it = r.counters.find("audio_s_per_cpu_s");
      if (it == r.counters.end()) continue;
      // "BM_Mix/voices:8/stereo:1/format:3/wide:1" -> "8 voices stereo s16"
      std::string job;
      int wide = 0;
      int values[4] = {0, 0, 0, 0};
      if (std::sscanf(r.run_name.args.c_str(), "voices:%d/stereo:%d/format:%d/path:%d", &values[0],
                      &values[1], &values[2], &values[3]) != 4)
        continue;
      wide = values[3];
      char name[48];
      std::snprintf(name, sizeof name, "%2d voices %s %s", values[0], values[1] ? "stereo" : "mono",
                    values[2] == AU_FORMAT_S16 ? "s16" : "s8");
      job = name;
      if (wide >= 0 && wide <= 2) g_figures[wide][job] = it->second.value;
    }
  }
};

}  // namespace

BENCHMARK(BM_Mix)
    ->ArgNames({"voices", "stereo", "format", "path"})
    ->ArgsProduct(
        {{4, 8, 16, 32}, {0, 1}, {AU_FORMAT_S8, AU_FORMAT_S16}, {AU_MIX_PLAIN, AU_MIX_SSE2, AU_MIX_AVX2}});

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf(
      "\nSeconds of audio per CPU second at 22050 Hz, each path asked for (a path this processor\n"
      "lacks runs as its widest, %s); ratios against the plain path.\n",
      kPathNames[AuMixBestPath()]);
  std::printf("%-24s %8s %8s %8s %8s %8s  %s\n", "job", "plain", "sse2", "avx2", "sse2/pl", "avx2/pl", "aim");
  for (const auto& p : g_figures[AU_MIX_PLAIN]) {
    const double plain = p.second;
    const double sse2 = g_figures[AU_MIX_SSE2].count(p.first) ? g_figures[AU_MIX_SSE2][p.first] : 0;
    const double avx2 = g_figures[AU_MIX_AVX2].count(p.first) ? g_figures[AU_MIX_AVX2][p.first] : 0;
    if (plain <= 0) continue;
    std::printf("%-24s %8.0f %8.0f %8.0f %7.2fx %7.2fx  none (same samples)\n", p.first.c_str(), plain, sse2,
                avx2, sse2 / plain, avx2 / plain);
  }
  return 0;
}
