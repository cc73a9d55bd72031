// Whole-song renders of the pingus-data modules through our song player and mixer, and of
// the same modules by libopenmpt and libxmp at the same rate and output channel count with
// interpolation off (nearest sample). Each reports seconds of audio per CPU second.
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/au_it.h"
#include "audio/au_mixer.h"
#include "audio/au_s3m.h"
#include "platform/qv_file.h"

namespace {

const char* const kMusicDir = "/usr/share/games/pingus/data/music/";
const char* const kModules[] = {"gd-cancn.it", "gd-giirm.s3m",  "gd-ite.it",    "gd-matth.it",
                                "gd-myla.it",  "goin_march.it", "pingus-1.it",  "pingus-2.it",
                                "pingus-3.it", "pingus-4.it",   "pingus-5.it",  "pingus-6.it",
                                "pingus-7.it", "pingus-8.it",   "pingus-9.it",  "rough_journey.it",
                                "sorcerer.it", "success_1.it",  "success_2.it", "the_big_march_in_space.it"};
const int kRate = 44100;
const int kBlock = 1024;

std::vector<uint8_t> ReadModule(const std::string& name) {
  std::vector<uint8_t> bytes;
  if (!QVReadWholeFile(kMusicDir + name, &bytes)) bytes.clear();  // an empty module is skipped
  return bytes;
}

bool IsS3m(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".s3m"; }

void Report(benchmark::State& state, uint64_t frames) {
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate);
}

void BM_Ours(benchmark::State& state, std::string name, bool stereo) {
  std::vector<uint8_t> bytes = ReadModule(name);
  if (bytes.empty()) {
    state.SkipWithError("pingus-data is not installed");
    return;
  }
  std::unique_ptr<AuSong> song(IsS3m(name) ? static_cast<AuSong*>(new AuScreamTrackerSong())
                                           : static_cast<AuSong*>(new AuImpulseTrackerSong()));
  if (song->loadFromMemory(bytes.data(), bytes.size()) < 0) {
    state.SkipWithError("does not load");
    return;
  }
  std::vector<int16_t> out(kBlock * 2);
  uint64_t total = 0;
  int64_t sink = 0;
  for (auto _ : state) {
    AuMixer mixer;
    mixer.setMixRate(kRate);
    mixer.setStereo(stereo);
    std::unique_ptr<AuSongPlayer> player(song->createPlayer());
    player->setEffectVoices(0);
    if (player->attachMixer(&mixer) < 0) continue;
    while (!player->hasLooped()) {
      mixer.render(out.data(), kBlock);
      sink += out[0];
      total += kBlock;
    }
  }
  benchmark::DoNotOptimize(sink);
  Report(state, total);
}

void BM_Openmpt(benchmark::State& state, std::string name, bool stereo) {
  std::vector<uint8_t> bytes = ReadModule(name);
  if (bytes.empty()) {
    state.SkipWithError("pingus-data is not installed");
    return;
  }
  std::vector<int16_t> out(kBlock * 2);
  uint64_t total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    openmpt_module* m = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr, nullptr);
    openmpt_module_set_repeat_count(m, 0);
    openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    state.ResumeTiming();
    for (;;) {
      size_t got = stereo ? openmpt_module_read_interleaved_stereo(m, kRate, kBlock, out.data())
                          : openmpt_module_read_mono(m, kRate, kBlock, out.data());
      if (got == 0) break;
      total += got;
    }
    state.PauseTiming();
    openmpt_module_destroy(m);
    state.ResumeTiming();
  }
  Report(state, total);
}

void BM_Xmp(benchmark::State& state, std::string name, bool stereo) {
  std::vector<uint8_t> bytes = ReadModule(name);
  if (bytes.empty()) {
    state.SkipWithError("pingus-data is not installed");
    return;
  }
  uint64_t total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, bytes.data(), long(bytes.size())) != 0) {
      xmp_free_context(ctx);
      state.SkipWithError("libxmp cannot load it");
      return;
    }
    xmp_start_player(ctx, kRate, stereo ? 0 : XMP_FORMAT_MONO);
    xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
    state.ResumeTiming();
    xmp_frame_info fi;
    while (xmp_play_frame(ctx) == 0) {
      xmp_get_frame_info(ctx, &fi);
      if (fi.loop_count > 0) break;
      total += uint64_t(fi.buffer_size) / (stereo ? 4 : 2);
    }
    state.PauseTiming();
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    state.ResumeTiming();
  }
  Report(state, total);
}

const int kRegistered = [] {
  for (const char* m : kModules) {
    for (bool stereo : {false, true}) {
      const std::string suffix = std::string(m) + (stereo ? "/stereo" : "/mono");
      benchmark::RegisterBenchmark(("Song/ours/" + suffix).c_str(), BM_Ours, std::string(m), stereo)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
      benchmark::RegisterBenchmark(("Song/libopenmpt/" + suffix).c_str(), BM_Openmpt, std::string(m), stereo)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
      benchmark::RegisterBenchmark(("Song/libxmp/" + suffix).c_str(), BM_Xmp, std::string(m), stereo)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
    }
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
