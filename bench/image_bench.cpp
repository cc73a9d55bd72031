// Image decoders: the JPEG-style decoder against libjpeg-turbo decoding the same scan as JFIF
// (fast integer transform, no fancy upsampling, RGB565 out) at qualities 75 and 85 and two
// sizes, each side with a decoder made for every picture and with one decoder reused; and
// palettised-LZ, zlib and JPEG-style 'aPLN' loads. Ends with the table: job, ours, the
// library, ratio, aim.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "content/tool/image_jpeg.h"
#include "content/tool/image_pln.h"
#include "core/qv_image.h"
#include "core/qv_jpeg.h"
#include "core/qv_lz.h"

namespace {

// A photo-like picture: smooth gradients, soft shapes and a little noise.
vzpack::RgbaImage Photo(int w, int h) {
  vzpack::RgbaImage img(w, h);
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int n = int((seed >> 16) & 15) - 8;
      const double fx = double(x) / w, fy = double(y) / h;
      const double d = std::hypot(fx - 0.5, fy - 0.4);
      uint8_t* p = img.at(x, y);
      p[0] = uint8_t(std::clamp(int(200 * fx + 40 * std::sin(fy * 9)) + n, 0, 255));
      p[1] = uint8_t(std::clamp(int(d < 0.25 ? 220 - 300 * d : 90 + 80 * fy) + n, 0, 255));
      p[2] = uint8_t(std::clamp(int(120 + 100 * std::cos(fx * 7 + fy * 3)) + n, 0, 255));
      p[3] = 255;
    }
  return img;
}

// A game-art picture for the palettised form: flat areas, outlines and a pattern.
vzpack::RgbaImage Art(int w, int h) {
  vzpack::RgbaImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.at(x, y);
      const int band = (y / 24) % 6, cell = ((x / 16) + (y / 16)) % 4;
      p[0] = uint8_t(band * 40);
      p[1] = uint8_t(x % 40 < 2 ? 255 : cell * 60);
      p[2] = uint8_t(((x * x + y * y) / 900) % 5 * 50);
      p[3] = 255;
    }
  return img;
}

struct Size {
  int w, h;
};
const Size kSizes[] = {{240, 320}, {480, 640}};

// Arguments of the decode benchmarks: the quality, then the size (an index into kSizes).
void DecodeArgs(benchmark::internal::Benchmark* b) {
  for (int quality : {75, 85})
    for (int size = 0; size < 2; ++size) b->Args({quality, size});
}

void CountPixels(benchmark::State& state, const Size& s) {
  state.SetBytesProcessed(int64_t(state.iterations()) * s.w * s.h * 2);
  state.counters["Mpixels/s"] =
      benchmark::Counter(double(s.w) * s.h * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.SetLabel(std::to_string(s.w) + "x" + std::to_string(s.h) + " q" + std::to_string(state.range(0)));
}

// Ours, as the game's loader runs it (a decoder made for each picture), or one decoder kept.
template <bool kFresh, int kKernels = -1>
void JpegOurs(benchmark::State& state) {
  const Size s = kSizes[state.range(1)];
  const std::vector<uint8_t> stream = vzpack::JpegEncodeStream(Photo(s.w, s.h), int(state.range(0)));
  std::vector<uint16_t> out(size_t(s.w) * size_t(s.h));
  std::unique_ptr<QVJpegDecoder> kept(new QVJpegDecoder);
  for (auto _ : state) {
    std::unique_ptr<QVJpegDecoder> fresh(kFresh ? new QVJpegDecoder : nullptr);
    QVJpegDecoder& dec = kFresh ? *fresh : *kept;
    if (kKernels >= 0) dec.selectKernels(kKernels);
    uint16_t w, h;
    size_t hl;
    if (!dec.readHeader(stream.data(), stream.size(), &w, &h, &hl)) state.SkipWithError("header refused");
    if (!dec.decode(stream.data() + hl, out.data(), s.w, s.h, s.w)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  CountPixels(state, s);
}
void JpegOursFresh(benchmark::State& state) { JpegOurs<true>(state); }
void JpegOursReused(benchmark::State& state) { JpegOurs<false>(state); }
// The baseline kernels of processors without AVX2, and the plain C++ ones, for reference.
void JpegOursReusedSse2(benchmark::State& state) { JpegOurs<false, QVJpegDecoder::kKernelsSse2>(state); }
void JpegOursReusedPlain(benchmark::State& state) { JpegOurs<false, QVJpegDecoder::kKernelsPlain>(state); }

// libjpeg-turbo on the same scan as JFIF: the fast integer transform, no fancy upsampling,
// RGB565 out, every row handed over at once. Fresh: a decompress object made and destroyed
// for each picture, as a caller decoding one picture does; reused: one object for all.
void DecodeJfif(jpeg_decompress_struct& cinfo, const std::vector<uint8_t>& jfif,
                std::vector<JSAMPROW>& rows) {
  jpeg_mem_src(&cinfo, jfif.data(), static_cast<unsigned long>(jfif.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.dct_method = JDCT_IFAST;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.out_color_space = JCS_RGB565;
  cinfo.dither_mode = JDITHER_NONE;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height)
    jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline,
                        cinfo.output_height - cinfo.output_scanline);
  jpeg_finish_decompress(&cinfo);
}

template <bool kFresh>
void JpegLibjpegTurbo(benchmark::State& state) {
  const Size s = kSizes[state.range(1)];
  const std::vector<uint8_t> jfif = vzpack::JpegEncodeJfif(Photo(s.w, s.h), int(state.range(0)));
  std::vector<uint16_t> out(size_t(s.w) * size_t(s.h));
  std::vector<JSAMPROW> rows(size_t(s.h));
  for (int y = 0; y < s.h; ++y)
    rows[size_t(y)] = reinterpret_cast<JSAMPROW>(out.data() + size_t(y) * size_t(s.w));
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  if (!kFresh) jpeg_create_decompress(&cinfo);
  for (auto _ : state) {
    if (kFresh) jpeg_create_decompress(&cinfo);
    DecodeJfif(cinfo, jfif, rows);
    if (kFresh) jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(out.data());
  }
  if (!kFresh) jpeg_destroy_decompress(&cinfo);
  CountPixels(state, s);
}
void JpegLibFresh(benchmark::State& state) { JpegLibjpegTurbo<true>(state); }
void JpegLibReused(benchmark::State& state) { JpegLibjpegTurbo<false>(state); }

// A whole 'aPLN' load into a plane (bitmaps made, stream decoded, palette expanded).
void PlnLoad(benchmark::State& state, uint8_t encoding) {
  const Size s = kSizes[state.range(0)];
  std::vector<uint8_t> data;
  std::string err;
  if (vzpack::PlnEncode(encoding == QV_PLN_PALETTE_LZ ? Art(s.w, s.h) : Photo(s.w, s.h), {encoding, 85},
                        &data, &err) < 0) {
    state.SkipWithError(err.c_str());
    return;
  }
  for (auto _ : state) {
    QVPlane plane{};
    if (QVLoadPlaneFromPLNMemPtr(&plane, data.data(), data.size(), 0) < 0) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(plane.colour);
    (void)QVDeletePlanePtr(&plane);  // always 0
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * s.w * s.h * 2);
  state.SetLabel(std::to_string(s.w) + "x" + std::to_string(s.h) + ", " + std::to_string(data.size()) +
                 " bytes stored");
}
void PlnLoadLz(benchmark::State& state) { PlnLoad(state, QV_PLN_PALETTE_LZ); }
void PlnLoadZlib(benchmark::State& state) { PlnLoad(state, QV_PLN_ZLIB); }
void PlnLoadJpeg(benchmark::State& state) { PlnLoad(state, QV_PLN_JPEG); }

// The LZ decompressor alone, over the index bytes of the art picture.
void LzDecompress(benchmark::State& state) {
  const Size s = kSizes[state.range(0)];
  std::vector<uint8_t> data;
  std::string err;
  QVPlnHeader h;
  if (vzpack::PlnEncode(Art(s.w, s.h), {QV_PLN_PALETTE_LZ, 0}, &data, &err) < 0 ||
      QVReadPlnHeader(data.data(), data.size(), &h) < 0) {
    state.SkipWithError("no picture");
    return;
  }
  const uint8_t* block = data.data() + h.dataOffset + 2 * h.paletteEntries;
  std::vector<uint8_t> out(size_t(s.w) * size_t(s.h));
  for (auto _ : state) {
    if (QVDecompress(block, h.dataLength, out.data(), out.size()) < 0) state.SkipWithError("damaged");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

}  // namespace

BENCHMARK(JpegOursFresh)->Apply(DecodeArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(JpegLibFresh)->Apply(DecodeArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(JpegOursReused)->Apply(DecodeArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(JpegLibReused)->Apply(DecodeArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(JpegOursReusedSse2)->Apply(DecodeArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(JpegOursReusedPlain)->Apply(DecodeArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlnLoadJpeg)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlnLoadLz)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlnLoadZlib)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(LzDecompress)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

namespace {

// Each decode's Mpixels/s (a run's own, or with repetitions their median), by benchmark
// function and arguments, for the table at the end.
std::map<std::string, double> g_rates;

class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      const auto it = r.counters.find("Mpixels/s");
      if (it != r.counters.end())
        g_rates[r.run_name.function_name + "/" + r.run_name.args] = it->second.value;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const char* kind : {"Fresh", "Reused", "ReusedSse2", "ReusedPlain"})
    for (int quality : {75, 85})
      for (int size = 0; size < 2; ++size) {
        char ours[64], lib[64], job[96];
        std::snprintf(ours, sizeof ours, "JpegOurs%s/%d/%d", kind, quality, size);
        const bool fresh = kind[0] == 'F', best = fresh || kind[6] == 0;
        std::snprintf(lib, sizeof lib, "JpegLib%s/%d/%d", fresh ? "Fresh" : "Reused", quality, size);
        std::snprintf(job, sizeof job, "decode %dx%d q%d, %s%s", kSizes[size].w, kSizes[size].h, quality,
                      fresh ? "decoder per picture" : "decoder reused",
                      best             ? ""
                      : kind[6] == 'S' ? ", SSE2"
                                       : ", plain");
        const auto o = g_rates.find(ours), l = g_rates.find(lib);
        if (o != g_rates.end() && l != g_rates.end())
          VZBenchTableRow(job, o->second, l->second, "Mpixels/s", best ? ">= 1.0x" : "none set");
      }
  VZBenchTablePrint();
  return 0;
}
