// A full-screen present of a 240 x 320 back buffer into a 480 x 640 window (2x scale) on the
// headless backend, and the scaled copy alone beside pixman's nearest-pixel 2x transform of
// the same pixels (Mpixels/s of window pixels).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <vector>

#include "core/qv_screen.h"
#include "core/qv_startup.h"
#include "platform/qv_headless.h"
#include "platform/qv_win.h"

namespace {

// kScale is the g_presentScale value the 2x layout must yield, and the factor handed to
// QVScaleCopy.
constexpr int kW = 240, kH = 320, kScale = 4096;

LRESULT Plain(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd, msg, wp, lp); }

// Counts window pixels, not source pixels: 480 x 640 = 307200 an iteration, or 0.3072 Mpixels,
// which kIsRate divides by the elapsed time.
void Rate(benchmark::State& state) {
  state.counters["Mpix/s"] =
      benchmark::Counter(double(state.iterations()) * kW * 2 * kH * 2 / 1e6, benchmark::Counter::kIsRate);
}

void BM_Present2x(benchmark::State& state) {
  QVHeadlessReset();
  QVHeadlessSetClientSize(2 * kW, 2 * kH);
  WNDCLASSW wc{};
  wc.lpfnWndProc = Plain;
  wc.lpszClassName = u"VZPresentBench";
  RegisterClassW(&wc);
  g_instance.mainWindow = CreateWindowW(u"VZPresentBench", u"B", WS_VISIBLE, 0, 0, CW_USEDEFAULT,
                                        CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  // The scale is tested last, once the screen plane exists; at any other scale a flip would not
  // fill the pixels Rate counts.
  if (QVStartGraphics() < 0 || QVSetScreenMode(16, kW, kH) < 0 || QVCreateScreenPlane(kW, kH) < 0 ||
      g_presentScale != kScale) {
    state.SkipWithError("no 2x layout");
    return;
  }
  // The product is cut to its low 16 bits, so pixel 1 is 40503 and pixel 2 is 81006 - 65536 =
  // 15470. As the factor is odd, no value repeats within 65536 pixels.
  for (int i = 0; i < kW * kH; ++i) g_screenPlane.colour[i] = uint16_t(i * 40503u);
  for (auto _ : state) {
    (void)QVFlipScreen(nullptr);  // timed; the layout was checked above
    benchmark::ClobberMemory();
  }
  Rate(state);
  (void)QVStopGraphics();  // always 0
  g_instance.mainWindow = nullptr;
  QVHeadlessReset();
}

struct Buffers {
  std::vector<uint16_t> src, dst;
  // dst holds 240 * 4 * 320 = 307200 pixels, twice the source in each direction.
  Buffers() : src(size_t(kW) * kH), dst(size_t(kW) * 4 * kH) {
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint16_t(i * 40503u);
  }
};

void BM_ScaleCopy2x_Ours(benchmark::State& state) {
  Buffers b;
  const QVRect all = {0, 0, 2 * kW, 2 * kH};
  for (auto _ : state) {
    QVScaleCopy(b.src.data(), b.dst.data(), kW, kH, 2 * kW, kScale, &all);
    benchmark::ClobberMemory();
  }
  Rate(state);
}

void BM_ScaleCopy2x_Pixman(benchmark::State& state) {
  Buffers b;
  // Pixman takes strides in bytes, here 480 and 960, and draws straight on the vectors' memory, so
  // b must outlive both images.
  pixman_image_t* src =
      pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(b.src.data()), kW * 2);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_r5g6b5, 2 * kW, 2 * kH,
                                                 reinterpret_cast<uint32_t*>(b.dst.data()), kW * 4);
  pixman_transform_t t;
  // The transform maps destination to source, hence 0.5 to enlarge: window column 479, centred at
  // 479.5, lands on 239.75 and reads source column 239.
  pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  for (auto _ : state) {
    // PIXMAN_OP_SRC overwrites the destination without blending, as a plain copy does.
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, 2 * kW, 2 * kH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  Rate(state);
}

}  // namespace

BENCHMARK(BM_Present2x);
BENCHMARK(BM_ScaleCopy2x_Ours);
BENCHMARK(BM_ScaleCopy2x_Pixman);
BENCHMARK_MAIN();
