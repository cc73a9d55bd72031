// Whole-song renders of the pingus-data modules through our song player and mixer, and of
// the same modules by libxmp and libopenmpt, at the game's 22050 Hz in stereo with
// interpolation off (nearest sample). Each reports seconds of audio per CPU second.
//
// Ours renders as the game plays: the song beside the device's four effect voices, and those
// voices busy all the time with the game's own sound effects (read from the built sound
// database and started through the device's playSample, as the game starts them), so our
// figure includes work the libraries are not given. Every output sample of every render is
// folded into a checksum that is printed, and a render that comes out silent is an error.
//
// Six modules store their samples plainly and sound in our player: those are the comparison.
// The other fourteen store compressed samples, which our player keeps silent; they are
// reported apart, labelled so, since ours mixes nothing for them while the libraries decode
// and mix everything. pingus-2 plays its tempo slide as a tempo in our player and so runs
// about four times longer than in the libraries; the figures are seconds of audio per CPU
// second, so the lengths do not enter the ratios.
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/au_device_waveout.h"
#include "audio/au_it.h"
#include "audio/au_mixer.h"
#include "audio/au_s3m.h"
#include "base/qv_pdb_layout.h"
#include "content/tool/vz_pdb_read.h"
#include "core/qv_sample.h"
#include "core/qv_sound.h"
#include "platform/qv_file.h"

namespace {

const char* const kMusicDir = "/usr/share/games/pingus/data/music/";
const char* const kSounding[] = {"goin_march.it", "rough_journey.it",          "success_1.it",
                                 "success_2.it",  "the_big_march_in_space.it", "gd-giirm.s3m"};
const char* const kSilent[] = {"gd-cancn.it", "gd-ite.it",   "gd-matth.it", "gd-myla.it",  "pingus-1.it",
                               "pingus-2.it", "pingus-3.it", "pingus-4.it", "pingus-5.it", "pingus-6.it",
                               "pingus-7.it", "pingus-8.it", "pingus-9.it", "sorcerer.it"};
const int kRate = 22050;
// Ours renders in the device's refills, as the game does.
const int kBlock = AuWin32AudioDevice::kBufferFrames;
// Below this peak a render of a module that sounds counts as silent.
const int kSilencePeak = 1000;

std::vector<uint8_t> ReadModule(const std::string& name) {
  std::vector<uint8_t> bytes;
  if (!QVReadWholeFile(kMusicDir + name, &bytes)) bytes.clear();  // an empty module is skipped
  return bytes;
}

bool IsS3m(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".s3m"; }

// Every sample folded in, in order: four lanes over 64-bit words of four samples each (and a
// block's last few samples one by one), each lane rotated and XORed with its next word, so
// a sample changed, dropped or moved changes the sum; the lanes join through FNV-1a at the
// end. Rotations and XORs keep the fold cheap beside the renders, whichever is measured.
struct Checksum {
  uint64_t lane[4] = {1469598103934665603ull, 0x9e3779b97f4a7c15ull, 0xbf58476d1ce4e5b9ull,
                      0x94d049bb133111ebull};
  int peak = 0;
  static uint64_t Rotate(uint64_t h) { return (h << 7) | (h >> 57); }
  void add(const int16_t* s, size_t n) {
    uint64_t h0 = lane[0], h1 = lane[1], h2 = lane[2], h3 = lane[3];
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
      uint64_t w0, w1, w2, w3;
      std::memcpy(&w0, s + i, 8);
      std::memcpy(&w1, s + i + 4, 8);
      std::memcpy(&w2, s + i + 8, 8);
      std::memcpy(&w3, s + i + 12, 8);
      h0 = Rotate(h0) ^ w0;
      h1 = Rotate(h1) ^ w1;
      h2 = Rotate(h2) ^ w2;
      h3 = Rotate(h3) ^ w3;
    }
    for (size_t k = i; k < n; ++k) h0 = Rotate(h0) ^ uint16_t(s[k]);
    lane[0] = h0;
    lane[1] = h1;
    lane[2] = h2;
    lane[3] = h3;
    int16_t hi = 0, lo = 0;
    for (size_t k = 0; k < n; ++k) {
      hi = s[k] > hi ? s[k] : hi;
      lo = s[k] < lo ? s[k] : lo;
    }
    const int top = -int(lo) > int(hi) ? -int(lo) : int(hi);
    peak = top > peak ? top : peak;
  }
  uint64_t sum() const {
    uint64_t h = 1469598103934665603ull;
    for (uint64_t l : lane) h = (h ^ l) * 1099511628211ull;
    return h;
  }
};

// The game's sound effects, from the sound database the content target builds.
struct Effects {
  QVPdbImage image;
  std::vector<QVSampleData> samples;
  std::string error;

  Effects() {
    const std::string path = std::string(VZ_BENCH_SHARE_DIR) + "/Vantaro Zelvo-Sounds.pdb";
    if (!VZReadDatabase(path, &image, &error)) return;
    for (QVPdbImageEntry& e : image.entries) {
      if (e.type != QVRES_WAVE) continue;
      QVSampleData d;
      QVSampleDataInit(&d);
      if (QVSampleDataLoad(&d, e.data.data(), uint32_t(e.data.size()), QVSAMPLE_KIND_WAVE) < 0) continue;
      samples.push_back(d);
    }
    if (samples.empty()) error = path + ": no sound effects";
  }
};

Effects& GameEffects() {
  static Effects effects;
  return effects;
}

// A job's figures: seconds of audio per CPU second (medians with repetitions), the checksum.
struct Figure {
  double rate = 0;
};
std::map<std::string, Figure> g_figures;  // "player/module"

// Each job's checksum, by "[silent/]player/module", kept here (aggregated runs carry no label).
std::map<std::string, std::string> g_checksums;

void Report(benchmark::State& state, const std::string& key, uint64_t frames, const Checksum& c,
            bool mustSound) {
  if (mustSound && c.peak < kSilencePeak) {
    state.SkipWithError("the render is silent");
    return;
  }
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate);
  char label[64];
  std::snprintf(label, sizeof label, "sum %016" PRIx64 " peak %d", c.sum(), c.peak);
  state.SetLabel(label);
  g_checksums[key] = label;
}

void BM_Ours(benchmark::State& state, std::string name, bool mustSound, std::string key) {
  std::vector<uint8_t> bytes = ReadModule(name);
  if (bytes.empty()) {
    state.SkipWithError("pingus-data is not installed");
    return;
  }
  Effects& fx = GameEffects();
  if (!fx.error.empty()) {
    state.SkipWithError(fx.error.c_str());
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
  Checksum c;
  for (auto _ : state) {
    // The game's device and player, without an output: the renders below are its refills.
    AuWin32AudioDevice device(QVSamplePrepareForDevice);
    if (device.initialise() < 0) continue;
    device.setStereo(true);
    std::unique_ptr<AuSongPlayer> player(song->createPlayer());
    player->setEffectVoices(AU_DEVICE_EFFECT_VOICES);
    if (player->attachDevice(&device) < 0) continue;
    AuMixer* mixer = device.getMixer();
    size_t nextEffect = 0;
    Checksum render;
    while (!player->hasLooped()) {
      // Each effect voice that has fallen idle starts the next sound effect.
      for (int v = 0; v < AU_DEVICE_EFFECT_VOICES; ++v) {
        if (mixer->voice(v)->isPlaying()) continue;
        QVSampleData* s = &fx.samples[nextEffect++ % fx.samples.size()];
        (void)device.playSample(s, AU_PERIOD_OWN_RATE, 1, nullptr, 0);
      }
      {
        std::lock_guard<AuAudioMutex> hold(device.audioMutex());
        mixer->render(out.data(), kBlock);
      }
      render.add(out.data(), out.size());
      total += kBlock;
    }
    c = render;
  }
  Report(state, key, total, c, mustSound);
}

void BM_Openmpt(benchmark::State& state, std::string name, bool mustSound, std::string key) {
  std::vector<uint8_t> bytes = ReadModule(name);
  if (bytes.empty()) {
    state.SkipWithError("pingus-data is not installed");
    return;
  }
  std::vector<int16_t> out(kBlock * 2);
  uint64_t total = 0;
  Checksum c;
  for (auto _ : state) {
    state.PauseTiming();
    openmpt_module* m = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr, nullptr);
    openmpt_module_set_repeat_count(m, 0);
    openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
    // No dither, so its 16-bit output (and the checksum) is the same from run to run.
    (void)openmpt_module_ctl_set_integer(m, "dither", 0);
    state.ResumeTiming();
    Checksum render;
    for (;;) {
      size_t got = openmpt_module_read_interleaved_stereo(m, kRate, kBlock, out.data());
      if (got == 0) break;
      render.add(out.data(), got * 2);
      total += got;
    }
    c = render;
    state.PauseTiming();
    openmpt_module_destroy(m);
    state.ResumeTiming();
  }
  Report(state, key, total, c, mustSound);
}

void BM_Xmp(benchmark::State& state, std::string name, bool mustSound, std::string key) {
  std::vector<uint8_t> bytes = ReadModule(name);
  if (bytes.empty()) {
    state.SkipWithError("pingus-data is not installed");
    return;
  }
  uint64_t total = 0;
  Checksum c;
  for (auto _ : state) {
    state.PauseTiming();
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module_from_memory(ctx, bytes.data(), long(bytes.size())) != 0) {
      xmp_free_context(ctx);
      state.SkipWithError("libxmp cannot load it");
      return;
    }
    xmp_start_player(ctx, kRate, 0);
    xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
    state.ResumeTiming();
    Checksum render;
    xmp_frame_info fi;
    while (xmp_play_frame(ctx) == 0) {
      xmp_get_frame_info(ctx, &fi);
      if (fi.loop_count > 0) break;
      render.add(static_cast<const int16_t*>(fi.buffer), size_t(fi.buffer_size) / 2);
      total += uint64_t(fi.buffer_size) / 4;
    }
    c = render;
    state.PauseTiming();
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    state.ResumeTiming();
  }
  Report(state, key, total, c, mustSound);
}

const char* const kPlayers[] = {"ours", "libxmp", "libopenmpt"};

const int kRegistered = [] {
  for (bool sounding : {true, false}) {
    const char* group = sounding ? "Song/" : "Song/silent/";
    for (const char* m : sounding ? std::vector<const char*>(std::begin(kSounding), std::end(kSounding))
                                  : std::vector<const char*>(std::begin(kSilent), std::end(kSilent))) {
      const std::string name(m);
      // Ours keeps the silent modules silent by design; the libraries must sound on all.
      const std::string keyGroup = sounding ? "" : "silent/";
      benchmark::RegisterBenchmark((group + std::string("ours/") + name).c_str(), BM_Ours, name, sounding,
                                   keyGroup + "ours/" + name)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
      benchmark::RegisterBenchmark((group + std::string("libxmp/") + name).c_str(), BM_Xmp, name, true,
                                   keyGroup + "libxmp/" + name)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
      benchmark::RegisterBenchmark((group + std::string("libopenmpt/") + name).c_str(), BM_Openmpt, name,
                                   true, keyGroup + "libopenmpt/" + name)
          ->Unit(benchmark::kMillisecond)
          ->MeasureProcessCPUTime();
    }
  }
  return 0;
}();

// The console's report, and each job's figure kept for the table: a run's own, or with
// repetitions their median.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      const auto it = r.counters.find("audio_s_per_cpu_s");
      if (it == r.counters.end()) continue;
      // "Song/[silent/]player/module"
      std::string n = r.run_name.function_name;
      const bool silent = n.rfind("Song/silent/", 0) == 0;
      n = n.substr(silent ? 12 : 5);
      Figure& f = g_figures[(silent ? "silent/" : "") + n];
      f.rate = it->second.value;
    }
  }
};

double FigureOf(const std::string& group, const char* player, const char* module) {
  const auto it = g_figures.find(group + player + "/" + module);
  return it == g_figures.end() ? 0 : it->second.rate;
}

void PrintRow(const char* job, double ours, double xmp, double mpt, const char* aim, bool judged) {
  char o[24], x[24], m[24], r[24];
  auto fmt = [](char* b, double v, const char* suffix) {
    if (v > 0)
      std::snprintf(b, 24, "%.0f%s", v, suffix);
    else
      std::snprintf(b, 24, "-");
  };
  fmt(o, ours, "");
  fmt(x, xmp, "");
  fmt(m, mpt, "");
  if (ours > 0 && xmp > 0)
    std::snprintf(r, sizeof r, "%.2fx / %.2fx", ours / xmp, mpt > 0 ? ours / mpt : 0.0);
  else
    std::snprintf(r, sizeof r, "-");
  const bool met = !judged || (ours > 0 && xmp > 0 && ours >= 2 * xmp);
  std::printf("%-40s %8s %8s %10s  %-15s %s%s\n", job, o, x, m, r, aim, met ? "" : "  (missed)");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf(
      "\nSeconds of audio per CPU second, 22050 Hz stereo, nearest sample. Ours mixes the song beside\n"
      "the game's four effect voices, kept busy with its sound effects; the libraries mix the song only.\n"
      "pingus-2 plays its tempo slide as a tempo in our player and so runs about four times longer\n"
      "than in the libraries: the figures are per second of audio, so its length does not count.\n\n");
  std::printf("%-40s %8s %8s %10s  %-15s %s\n", "job", "ours", "libxmp", "libopenmpt", "ratio xmp/mpt",
              "aim");
  double logOurs = 0, logXmp = 0, logMpt = 0;
  int n = 0;
  for (const char* m : kSounding) {
    const double o = FigureOf("", "ours", m), x = FigureOf("", "libxmp", m),
                 p = FigureOf("", "libopenmpt", m);
    if (o <= 0 && x <= 0 && p <= 0) continue;
    PrintRow((std::string("song: ") + m).c_str(), o, x, p, ">= 2x libxmp", true);
    if (o > 0 && x > 0 && p > 0) {
      logOurs += std::log(o);
      logXmp += std::log(x);
      logMpt += std::log(p);
      ++n;
    }
  }
  if (n > 0)
    PrintRow("songs that sound, geometric mean", std::exp(logOurs / n), std::exp(logXmp / n),
             std::exp(logMpt / n), ">= 2x libxmp", true);
  bool header = false;
  for (const char* m : kSilent) {
    const double o = FigureOf("silent/", "ours", m), x = FigureOf("silent/", "libxmp", m),
                 p = FigureOf("silent/", "libopenmpt", m);
    if (o <= 0 && x <= 0 && p <= 0) continue;
    if (!header) {
      std::printf("silent in ours (compressed samples, ours mixes nothing): not a comparison\n");
      header = true;
    }
    PrintRow((std::string("silent: ") + m).c_str(), o, x, p, "none", false);
  }
  std::printf("\nchecksums (every sample of the last render):\n");
  for (const auto& c : g_checksums) std::printf("  %-44s %s\n", c.first.c_str(), c.second.c_str());
  return 0;
}
