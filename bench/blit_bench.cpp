// The RGB565 fills, blends and sprite copies (masked and plain) on a full 240 x 320 screen, each beside
// pixman's equivalent operation on the same pixels in the same run (Mpixels/s).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/qv_blit.h"
#include "core/qv_plane.h"
#include "core/qv_rotate.h"
#include "core/qv_screen.h"

namespace {

constexpr int kW = 240, kH = 320;

struct Screen {
  QVPlane dst{}, sprite{};
  pixman_image_t* pdst = nullptr;
  pixman_image_t* psprite = nullptr;
  pixman_image_t* pmask = nullptr;
  std::vector<uint8_t> mask8;
  Screen() {
    // The screen-sized planes are small enough never to fail; the benchmark would crash loudly.
    (void)QVCreatePlanePtr(&dst, kW, kH, 0);
    (void)QVCreatePlanePtr(&sprite, kW, kH, 1);
    mask8.assign(size_t(kW) * kH, 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        int i = y * kW + x;
        dst.colour[i] = uint16_t(i * 2654435761u >> 16);
        sprite.colour[i] = uint16_t(i * 40503u);
        bool transparent = ((x / 7) + (y / 5)) % 3 == 0;  // runs, like real sprites
        sprite.mask[i] = transparent ? 0xFFFF : 0;
        mask8[i] = transparent ? 0 : 0xFF;
      }
    pdst = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(dst.colour), kW * 2);
    psprite =
        pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(sprite.colour), kW * 2);
    pmask = pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(mask8.data()), kW);
    (void)QVDrawToPlanePtr(&dst);  // a plane just made: always 0
  }
  ~Screen() {
    pixman_image_unref(pdst);
    pixman_image_unref(psprite);
    pixman_image_unref(pmask);
    (void)QVDeletePlanePtr(&dst);  // always 0
    (void)QVDeletePlanePtr(&sprite);
  }
};

void Rate(benchmark::State& state) {
  state.counters["Mpix/s"] =
      benchmark::Counter(double(state.iterations()) * kW * kH / 1e6, benchmark::Counter::kIsRate);
}

// A solid colour 0xA5C3 at an alpha (0-255) as pixman's premultiplied solid source.
pixman_image_t* Solid(uint16_t c, int alpha) {
  auto widen = [alpha](int v, int bits) { return uint16_t(v * 65535 / ((1 << bits) - 1) * alpha / 255); };
  pixman_color_t colour = {widen(c >> 11, 5), widen((c >> 5) & 63, 6), widen(c & 31, 5),
                           uint16_t(alpha * 257)};
  return pixman_image_create_solid_fill(&colour);
}

void BM_Fill_Ours(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    QVLLFill16BPP(0, 0, kW, kH, 0xA5C3, 0, 256);
    benchmark::ClobberMemory();
  }
  Rate(state);
}
void BM_Fill_Pixman(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    pixman_fill(reinterpret_cast<uint32_t*>(s.dst.colour), kW * 2 / 4, 16, 0, 0, kW, kH, 0xA5C3);
    benchmark::ClobberMemory();
  }
  Rate(state);
}

void BM_AlphaBlend_Ours(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    QVLLFill16BPP(0, 0, kW, kH, 0xA5C3, 0, 128);
    benchmark::ClobberMemory();
  }
  Rate(state);
}
void BM_AlphaBlend_Pixman(benchmark::State& state) {
  Screen s;
  pixman_image_t* solid = Solid(0xA5C3, 128);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, s.pdst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(solid);
  Rate(state);
}

void BM_AdditiveBlend_Ours(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    QVLLFill16BPP(0, 0, kW, kH, 0x0841, QV_DRAW_ADDITIVE, 256);
    benchmark::ClobberMemory();
  }
  Rate(state);
}
void BM_AdditiveBlend_Pixman(benchmark::State& state) {
  Screen s;
  pixman_image_t* solid = Solid(0x0841, 255);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_ADD, solid, nullptr, s.pdst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(solid);
  Rate(state);
}

void BM_MaskedSpriteCopy_Ours(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    QVLLSpriteCopy16BPP(&s.sprite, &s.dst, 0, 0, kW, kH, 0, 0);
    benchmark::ClobberMemory();
  }
  Rate(state);
}
void BM_MaskedSpriteCopy_Pixman(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, s.psprite, s.pmask, s.pdst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  Rate(state);
}

void BM_SpriteCopy_Ours(benchmark::State& state) {
  Screen s;
  QVPlane plain = s.sprite;
  plain.mask = nullptr;  // the same pixels drawn without their mask
  for (auto _ : state) {
    QVLLSpriteCopy16BPP(&plain, &s.dst, 0, 0, kW, kH, 0, 0);
    benchmark::ClobberMemory();
  }
  Rate(state);
}
void BM_SpriteCopy_Pixman(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s.psprite, nullptr, s.pdst, 0, 0, 0, 0, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  Rate(state);
}

// The wheel's operation: a 200 x 200 plane turned by 37 steps about the screen's centre.
constexpr int kWheel = 200;
constexpr int kAngle = 37;

void BM_RotatedPlane_Ours(benchmark::State& state) {
  Screen s;
  QVPlane wheel{};
  if (QVCreatePlanePtr(&wheel, kWheel, kWheel, 0) < 0) {
    state.SkipWithError("no plane");
    return;
  }
  for (int i = 0; i < kWheel * kWheel; ++i) wheel.colour[i] = uint16_t(i * 40503u);
  g_directPixels = 1;
  const QVRotationEntry& e = g_rotationTable[kAngle];
  for (auto _ : state) {
    (void)QVDrawPlaneRotated(&wheel, kW / 2, kH / 2, kAngle, e.sine, int16_t(-e.minusCosine), 256,
                             0);  // timed
    benchmark::ClobberMemory();
  }
  state.counters["Mpix/s"] =
      benchmark::Counter(double(state.iterations()) * kWheel * kWheel / 1e6, benchmark::Counter::kIsRate);
  (void)QVDeletePlanePtr(&wheel);  // always 0
}

void BM_RotatedPlane_Pixman(benchmark::State& state) {
  Screen s;
  std::vector<uint16_t> pixels(size_t(kWheel) * kWheel);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(i * 40503u);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_r5g6b5, kWheel, kWheel,
                                                 reinterpret_cast<uint32_t*>(pixels.data()), kWheel * 2);
  // Destination -> source: move the centre to the origin, turn back, move to the plane's centre.
  const QVRotationEntry& e = g_rotationTable[kAngle];
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(-kW / 2), pixman_int_to_fixed(-kH / 2));
  pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(-e.minusCosine / 256.0),
                          pixman_double_to_fixed(-e.sine / 256.0));
  pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(kWheel / 2), pixman_int_to_fixed(kWheel / 2));
  pixman_image_set_transform(src, &t);
  pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  // Only the turned picture's bounding box, as our draw does: 200 x 200 at 52 degrees.
  const int half = int(kWheel / 2 * (std::abs(e.sine) + std::abs(e.minusCosine)) / 256) + 2;
  const int x0 = std::max(0, kW / 2 - half), y0 = std::max(0, kH / 2 - half);
  const int x1 = std::min(kW, kW / 2 + half), y1 = std::min(kH, kH / 2 + half);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, s.pdst, x0, y0, 0, 0, x0, y0, x1 - x0, y1 - y0);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(src);
  state.counters["Mpix/s"] =
      benchmark::Counter(double(state.iterations()) * kWheel * kWheel / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_Fill_Ours);
BENCHMARK(BM_Fill_Pixman);
BENCHMARK(BM_AlphaBlend_Ours);
BENCHMARK(BM_AlphaBlend_Pixman);
BENCHMARK(BM_AdditiveBlend_Ours);
BENCHMARK(BM_AdditiveBlend_Pixman);
BENCHMARK(BM_MaskedSpriteCopy_Ours);
BENCHMARK(BM_MaskedSpriteCopy_Pixman);
BENCHMARK(BM_SpriteCopy_Ours);
BENCHMARK(BM_SpriteCopy_Pixman);
BENCHMARK(BM_RotatedPlane_Ours);
BENCHMARK(BM_RotatedPlane_Pixman);
BENCHMARK_MAIN();
