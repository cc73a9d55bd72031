// The RGB565 fills, blends and sprite copies (masked and plain) on a full 240 x 320 screen, each beside
// pixman's equivalent operation on the same pixels in the same run (Mpixels/s).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <vector>

#include "core/qv_blit.h"
#include "core/qv_plane.h"

namespace {

constexpr int kW = 240, kH = 320;

struct Screen {
  QVPlane dst{}, sprite{};
  pixman_image_t* pdst = nullptr;
  pixman_image_t* psprite = nullptr;
  pixman_image_t* pmask = nullptr;
  std::vector<uint8_t> mask8;
  Screen() {
    QVCreatePlanePtr(&dst, kW, kH, 0);
    QVCreatePlanePtr(&sprite, kW, kH, 1);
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
    psprite = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, reinterpret_cast<uint32_t*>(sprite.colour), kW * 2);
    pmask = pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(mask8.data()), kW);
    QVDrawToPlanePtr(&dst);
  }
  ~Screen() {
    pixman_image_unref(pdst);
    pixman_image_unref(psprite);
    pixman_image_unref(pmask);
    QVDeletePlanePtr(&dst);
    QVDeletePlanePtr(&sprite);
  }
};

void Rate(benchmark::State& state) {
  state.counters["Mpix/s"] =
      benchmark::Counter(double(state.iterations()) * kW * kH / 1e6, benchmark::Counter::kIsRate);
}

// A solid colour 0xA5C3 at an alpha (0-255) as pixman's premultiplied solid source.
pixman_image_t* Solid(uint16_t c, int alpha) {
  auto widen = [alpha](int v, int bits) { return uint16_t(v * 65535 / ((1 << bits) - 1) * alpha / 255); };
  pixman_color_t colour = {widen(c >> 11, 5), widen((c >> 5) & 63, 6), widen(c & 31, 5), uint16_t(alpha * 257)};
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
BENCHMARK_MAIN();
