// The RGB565 drawing the game does on its largest screen (800 x 480), each job beside pixman's
// nearest equivalent on the same pixels in the same run, in Mpixels/s (millions of destination
// pixels written per second). The rotated and scaled draws credit each side with the pixels it
// really writes: ours only the pixels the turned picture covers, pixman the whole rectangle it
// composites (the picture's bounding box), so neither is paid for work it does not do.
//
// pixman's equivalents: fill is pixman_fill; copy is a SRC composite; the colour blends are
// OVER / ADD of a solid (its fast path), and OVER of a solid through a solid 50% mask (the
// general path: fetch, combine, store); the image blend is OVER through a solid 50% mask; the
// masked sprite is OVER through an a8 mask holding 0 or 255 (pixman has no on/off colour key;
// an 8-bit mask of the two values is its nearest equivalent); rotations and scales are nearest-
// pixel transforms of the source (and of the mask, where there is one).
//
// The program ends with a table: job, ours, pixman, ratio (ours / pixman), aim.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "core/qv_app.h"
#include "core/qv_blit.h"
#include "core/qv_blob.h"
#include "core/qv_plane.h"
#include "core/qv_rotate.h"
#include "core/qv_screen.h"

namespace {

constexpr int kW = 800, kH = 480;
constexpr double kScreen = double(kW) * kH;

uint16_t Noise(int i, uint32_t k) { return uint16_t((uint32_t(i) * k) >> 16); }

pixman_image_t* Bits565(uint16_t* px, int w, int h, int stride) {
  return pixman_image_create_bits(PIXMAN_r5g6b5, w, h, reinterpret_cast<uint32_t*>(px), stride * 2);
}

// The screen, a screen-sized source with an on/off mask, and their pixman views.
struct Screen {
  QVPlane dst{}, sprite{};
  std::vector<uint8_t> mask8;
  pixman_image_t *pdst, *psprite, *pmask8;
  Screen() {
    // Planes this size are always made; the benchmark would crash loudly otherwise.
    (void)QVCreatePlanePtr(&dst, kW, kH, 0);
    (void)QVCreatePlanePtr(&sprite, kW, kH, 1);
    mask8.assign(size_t(kW) * kH, 0);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const int i = y * kW + x;
        dst.colour[i] = Noise(i, 2654435761u);
        sprite.colour[i] = uint16_t(i * 40503u);
        const bool transparent = ((x / 7) + (y / 5)) % 3 == 0;  // runs, like real sprites
        sprite.mask[i] = transparent ? 0xFFFF : 0;
        mask8[size_t(i)] = transparent ? 0 : 0xFF;
      }
    pdst = Bits565(dst.colour, kW, kH, dst.stride);
    psprite = Bits565(sprite.colour, kW, kH, sprite.stride);
    pmask8 = pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(mask8.data()), kW);
    (void)QVDrawToPlanePtr(&dst);  // a plane just made: always 0
    g_directPixels = 1;
    QVDisableClipRect();
  }
  ~Screen() {
    pixman_image_unref(pdst);
    pixman_image_unref(psprite);
    pixman_image_unref(pmask8);
    (void)QVDeletePlanePtr(&dst);  // always 0
    (void)QVDeletePlanePtr(&sprite);
  }
};

void Rate(benchmark::State& state, double pixelsPerIteration) {
  state.counters["Mpix/s"] =
      benchmark::Counter(double(state.iterations()) * pixelsPerIteration / 1e6, benchmark::Counter::kIsRate);
}

// A colour at an alpha (0-255) as pixman's premultiplied solid.
pixman_image_t* Solid(uint16_t c, int alpha) {
  auto widen = [alpha](int v, int bits) { return uint16_t(v * 65535 / ((1 << bits) - 1) * alpha / 255); };
  pixman_color_t colour = {widen(c >> 11, 5), widen((c >> 5) & 63, 6), widen(c & 31, 5),
                           uint16_t(alpha * 257)};
  return pixman_image_create_solid_fill(&colour);
}
pixman_image_t* HalfMask() {
  pixman_color_t half = {0, 0, 0, 0x8080};
  return pixman_image_create_solid_fill(&half);
}

void Composite(pixman_op_t op, pixman_image_t* src, pixman_image_t* mask, pixman_image_t* dst, int x = 0,
               int y = 0, int w = kW, int h = kH) {
  pixman_image_composite32(op, src, mask, dst, x, y, x, y, x, y, w, h);
}

// ---- fills ----

void BM_Fill_Ours(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    QVLLFill16BPP(0, 0, kW, kH, 0xA5C3, 0, 256);
    benchmark::ClobberMemory();
  }
  Rate(state, kScreen);
}
void BM_Fill_Pixman(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    pixman_fill(reinterpret_cast<uint32_t*>(s.dst.colour), s.dst.stride / 2, 16, 0, 0, kW, kH, 0xA5C3);
    benchmark::ClobberMemory();
  }
  Rate(state, kScreen);
}

void BM_HalfFill_Ours(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    QVLLFill16BPP(0, 0, kW, kH, 0xA5C3, 0, 128);
    benchmark::ClobberMemory();
  }
  Rate(state, kScreen);
}
void BM_HalfFill_PixmanFast(benchmark::State& state) {
  Screen s;
  pixman_image_t* solid = Solid(0xA5C3, 128);
  for (auto _ : state) {
    Composite(PIXMAN_OP_OVER, solid, nullptr, s.pdst);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(solid);
  Rate(state, kScreen);
}
void BM_HalfFill_PixmanGeneral(benchmark::State& state) {
  Screen s;
  pixman_image_t* solid = Solid(0xA5C3, 255);
  pixman_image_t* half = HalfMask();
  for (auto _ : state) {
    Composite(PIXMAN_OP_OVER, solid, half, s.pdst);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(solid);
  pixman_image_unref(half);
  Rate(state, kScreen);
}

void BM_AddFill_Ours(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    QVLLFill16BPP(0, 0, kW, kH, 0x0841, QV_DRAW_ADDITIVE, 256);
    benchmark::ClobberMemory();
  }
  Rate(state, kScreen);
}
void BM_AddFill_Pixman(benchmark::State& state) {
  Screen s;
  pixman_image_t* solid = Solid(0x0841, 255);
  for (auto _ : state) {
    Composite(PIXMAN_OP_ADD, solid, nullptr, s.pdst);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(solid);
  Rate(state, kScreen);
}

// ---- copies and image blends ----

void BM_Copy_Ours(benchmark::State& state) {
  Screen s;
  QVPlane plain = s.sprite;
  plain.mask = nullptr;  // the same pixels drawn without their mask
  for (auto _ : state) {
    QVLLSpriteCopy16BPP(&plain, &s.dst, 0, 0, kW, kH, 0, 0);
    benchmark::ClobberMemory();
  }
  Rate(state, kScreen);
}
void BM_Copy_Pixman(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    Composite(PIXMAN_OP_SRC, s.psprite, nullptr, s.pdst);
    benchmark::ClobberMemory();
  }
  Rate(state, kScreen);
}

void BM_MaskedSprite_Ours(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    QVLLSpriteCopy16BPP(&s.sprite, &s.dst, 0, 0, kW, kH, 0, 0);
    benchmark::ClobberMemory();
  }
  Rate(state, kScreen);
}
void BM_MaskedSprite_Pixman(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    Composite(PIXMAN_OP_OVER, s.psprite, s.pmask8, s.pdst);
    benchmark::ClobberMemory();
  }
  Rate(state, kScreen);
}

// A screen-sized image as the game draws its pictures: an unmasked RGB565 blob.
QVBlob ScreenBlob(const Screen& s) {
  QVBlob b{};
  b.inUse = 1;
  b.width = kW;
  b.height = kH;
  b.format = QV_BLOB_RGB565;
  b.pixels = reinterpret_cast<uint8_t*>(s.sprite.colour);
  b.pixelBytes = uint32_t(kScreen * 2);
  return b;
}

void BlobJob(benchmark::State& state, uint16_t flags, uint16_t alpha) {
  Screen s;
  const QVBlob b = ScreenBlob(s);
  const QVBlobSpan all = {0, kW, 0, kH};
  for (auto _ : state) {
    QVLLDrawBlob16BPP(s.dst.colour, nullptr, s.dst.stride, &b, 0, 0, all, flags, alpha);
    benchmark::ClobberMemory();
  }
  Rate(state, kScreen);
}
void BM_HalfImage_Ours(benchmark::State& state) { BlobJob(state, 0, 128); }
void BM_HalfImage_Pixman(benchmark::State& state) {
  Screen s;
  pixman_image_t* half = HalfMask();
  for (auto _ : state) {
    Composite(PIXMAN_OP_OVER, s.psprite, half, s.pdst);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(half);
  Rate(state, kScreen);
}
void BM_AddImage_Ours(benchmark::State& state) { BlobJob(state, QV_BLOB_ADDITIVE, 256); }
void BM_AddImage_Pixman(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    Composite(PIXMAN_OP_ADD, s.psprite, nullptr, s.pdst);
    benchmark::ClobberMemory();
  }
  Rate(state, kScreen);
}

// ---- rotated and scaled ----

// The wheel: a 400 x 400 picture with an on/off mask (a ring of holes), turned about the
// screen's centre.
constexpr int kWheel = 400;

struct Wheel {
  QVPlane plane{};
  std::vector<uint8_t> mask8;
  pixman_image_t *src = nullptr, *mask = nullptr;
  explicit Wheel(int w = kWheel, int h = kWheel) {
    (void)QVCreatePlanePtr(&plane, int16_t(w), int16_t(h), 1);  // always made at this size
    mask8.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int i = y * plane.stride + x;
        plane.colour[i] = uint16_t(i * 40503u);
        const bool hole = ((x / 9) * 7 + (y / 6)) % 5 == 0;
        plane.mask[i] = hole ? 0xFFFF : 0;
        mask8[size_t(y * w + x)] = hole ? 0 : 0xFF;
      }
    src = Bits565(plane.colour, w, h, plane.stride);
    mask = pixman_image_create_bits(PIXMAN_a8, w, h, reinterpret_cast<uint32_t*>(mask8.data()), w);
  }
  ~Wheel() {
    pixman_image_unref(src);
    pixman_image_unref(mask);
    (void)QVDeletePlanePtr(&plane);
  }
};

// The pixels a draw writes, and their bounding box: the same draw as a copy of an all-ones
// picture through the same mask onto a cleared screen.
struct Written {
  double pixels = 0;
  int x0 = kW, y0 = kH, x1 = 0, y1 = 0;
};
template <class Draw>
Written CountWritten(Screen& s, QVPlane& picture, Draw draw) {
  std::vector<uint16_t> saved(picture.colour, picture.colour + size_t(picture.stride) * picture.height);
  std::fill(picture.colour, picture.colour + saved.size(), 0xFFFF);
  std::fill_n(s.dst.colour, size_t(s.dst.stride) * kH, 0);
  draw();
  Written w;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (s.dst.colour[y * s.dst.stride + x]) {
        w.pixels += 1;
        w.x0 = std::min(w.x0, x), w.y0 = std::min(w.y0, y), w.x1 = std::max(w.x1, x + 1),
        w.y1 = std::max(w.y1, y + 1);
      }
  std::copy(saved.begin(), saved.end(), picture.colour);
  return w;
}

// Destination -> source: the inverse of our mapping (source = turned offset + plane centre).
void SetTurn(pixman_image_t* img, int angle, int cx, int cy, int hw, int hh, double shrink = 1.0) {
  const QVRotationEntry& e = g_rotationTable[angle];
  const double c = -e.minusCosine / 256.0 * shrink, sn = e.sine / 256.0 * shrink;
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  t.matrix[0][0] = pixman_double_to_fixed(c);
  t.matrix[0][1] = pixman_double_to_fixed(sn);
  t.matrix[0][2] = pixman_double_to_fixed(hw - (cx * c + cy * sn));
  t.matrix[1][0] = pixman_double_to_fixed(-sn);
  t.matrix[1][1] = pixman_double_to_fixed(c);
  t.matrix[1][2] = pixman_double_to_fixed(hh - (cy * c - cx * sn));
  pixman_image_set_transform(img, &t);
  pixman_image_set_filter(img, PIXMAN_FILTER_NEAREST, nullptr, 0);
}
void SetScale(pixman_image_t* img, int scale2048, int cx, int cy, int hw, int hh) {
  const double k = 2048.0 / scale2048;
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  t.matrix[0][0] = pixman_double_to_fixed(k);
  t.matrix[0][2] = pixman_double_to_fixed(hw - cx * k);
  t.matrix[1][1] = pixman_double_to_fixed(k);
  t.matrix[1][2] = pixman_double_to_fixed(hh - cy * k);
  pixman_image_set_transform(img, &t);
  pixman_image_set_filter(img, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

enum class Turn { Blend, AddMasked };

void TurnOurs(benchmark::State& state, int angle, Turn kind) {
  Screen s;
  Wheel wheel;
  QVPlane picture = wheel.plane;
  if (kind == Turn::Blend) picture.mask = nullptr;  // the blend draws the whole picture
  const QVRotationEntry& e = g_rotationTable[angle];
  auto draw = [&](uint16_t alpha, uint16_t flags) {
    (void)QVDrawPlaneRotated(&picture, kW / 2, kH / 2, uint16_t(angle), e.sine, int16_t(-e.minusCosine),
                             alpha, flags);
  };
  const Written w = CountWritten(s, picture, [&] { draw(256, 0); });
  const uint16_t alpha = kind == Turn::Blend ? 128 : 256;
  const uint16_t flags = kind == Turn::Blend ? 0 : QV_ROTATE_ADDITIVE;
  for (auto _ : state) {
    draw(alpha, flags);
    benchmark::ClobberMemory();
  }
  Rate(state, w.pixels);
}
void TurnPixman(benchmark::State& state, int angle, Turn kind) {
  Screen s;
  Wheel wheel;
  const QVRotationEntry& e = g_rotationTable[angle];
  QVPlane unmasked = wheel.plane;
  unmasked.mask = nullptr;  // the box of the whole turned picture: pixman composites all of it
  const Written w = CountWritten(s, wheel.plane, [&] {
    (void)QVDrawPlaneRotated(&unmasked, kW / 2, kH / 2, uint16_t(angle), e.sine, int16_t(-e.minusCosine), 256,
                             0);
  });
  SetTurn(wheel.src, angle, kW / 2, kH / 2, kWheel / 2, kWheel / 2);
  SetTurn(wheel.mask, angle, kW / 2, kH / 2, kWheel / 2, kWheel / 2);
  pixman_image_t* half = HalfMask();
  for (auto _ : state) {
    if (kind == Turn::Blend)
      Composite(PIXMAN_OP_OVER, wheel.src, half, s.pdst, w.x0, w.y0, w.x1 - w.x0, w.y1 - w.y0);
    else
      Composite(PIXMAN_OP_ADD, wheel.src, wheel.mask, s.pdst, w.x0, w.y0, w.x1 - w.x0, w.y1 - w.y0);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(half);
  Rate(state, double(w.x1 - w.x0) * (w.y1 - w.y0));
}

// 37 steps of 256 (52 degrees), and the quarter turn (a column of the source per row).
void BM_TurnBlend_Ours(benchmark::State& state) { TurnOurs(state, 37, Turn::Blend); }
void BM_TurnBlend_Pixman(benchmark::State& state) { TurnPixman(state, 37, Turn::Blend); }
void BM_TurnAddMasked_Ours(benchmark::State& state) { TurnOurs(state, 37, Turn::AddMasked); }
void BM_TurnAddMasked_Pixman(benchmark::State& state) { TurnPixman(state, 37, Turn::AddMasked); }
void BM_QuarterTurnAddMasked_Ours(benchmark::State& state) { TurnOurs(state, 64, Turn::AddMasked); }
void BM_QuarterTurnAddMasked_Pixman(benchmark::State& state) { TurnPixman(state, 64, Turn::AddMasked); }
void BM_UnturnedBlend_Ours(benchmark::State& state) { TurnOurs(state, 0, Turn::Blend); }
void BM_UnturnedBlend_Pixman(benchmark::State& state) { TurnPixman(state, 0, Turn::Blend); }

// The scaled draw: a 300 x 200 masked picture at 1.5 times its size (3072 / 2048), copied
// through its mask.
constexpr int kScaleW = 300, kScaleH = 200, kScale = 3072;
constexpr uint16_t kScaledId = 3;

struct ScaledPicture {
  QVPlane* plane = nullptr;
  ScaledPicture() {
    g_startupConfig.planeTableSize = 0;
    (void)QVCreatePlaneTable();
    (void)QVCreatePlane(kScaledId, kScaleW, kScaleH, 1);
    plane = QVGetPlane(kScaledId, 0);
  }
  ~ScaledPicture() {
    (void)QVDeleteAllPlanes();
    QVFreePlaneTable();
  }
};

void BM_ScaledMasked_Ours(benchmark::State& state) {
  Screen s;
  ScaledPicture pic;
  if (!pic.plane) {
    state.SkipWithError("no plane");
    return;
  }
  for (int y = 0; y < kScaleH; ++y)
    for (int x = 0; x < kScaleW; ++x) {
      const int i = y * pic.plane->stride + x;
      pic.plane->colour[i] = uint16_t(i * 40503u | 1);
      pic.plane->mask[i] = ((x / 9) * 7 + (y / 6)) % 5 == 0 ? 0xFFFF : 0;
    }
  const Written w =
      CountWritten(s, *pic.plane, [&] { (void)QVDrawPlaneScaled(kScaledId, kW / 2, kH / 2, kScale); });
  for (auto _ : state) {
    (void)QVDrawPlaneScaled(kScaledId, kW / 2, kH / 2, kScale);
    benchmark::ClobberMemory();
  }
  Rate(state, w.pixels);
}
void BM_ScaledMasked_Pixman(benchmark::State& state) {
  Screen s;
  Wheel pic(kScaleW, kScaleH);
  const int x0 = kW / 2 - kScaleW * 3 / 4, y0 = kH / 2 - kScaleH * 3 / 4;
  SetScale(pic.src, kScale, kW / 2, kH / 2, kScaleW / 2, kScaleH / 2);
  SetScale(pic.mask, kScale, kW / 2, kH / 2, kScaleW / 2, kScaleH / 2);
  for (auto _ : state) {
    Composite(PIXMAN_OP_OVER, pic.src, pic.mask, s.pdst, x0, y0, kScaleW * 3 / 2, kScaleH * 3 / 2);
    benchmark::ClobberMemory();
  }
  Rate(state, double(kScaleW * 3 / 2) * (kScaleH * 3 / 2));
}

// The turned and scaled draw of the wheel list: the same picture at 52 degrees and 1.5 times
// its size (scale 384 of 256), copied through its mask.
constexpr int kTurnScale = 384;
void BM_TurnScaledMasked_Ours(benchmark::State& state) {
  Screen s;
  ScaledPicture pic;
  if (!pic.plane) {
    state.SkipWithError("no plane");
    return;
  }
  for (int y = 0; y < kScaleH; ++y)
    for (int x = 0; x < kScaleW; ++x) {
      const int i = y * pic.plane->stride + x;
      pic.plane->colour[i] = uint16_t(i * 40503u | 1);
      pic.plane->mask[i] = ((x / 9) * 7 + (y / 6)) % 5 == 0 ? 0xFFFF : 0;
    }
  auto draw = [&] { (void)QVDrawPlaneRotatedScaled(kScaledId, kW / 2, kH / 2, 37, kTurnScale); };
  const Written w = CountWritten(s, *pic.plane, draw);
  for (auto _ : state) {
    draw();
    benchmark::ClobberMemory();
  }
  Rate(state, w.pixels);
}
void BM_TurnScaledMasked_Pixman(benchmark::State& state) {
  Screen s;
  ScaledPicture pic;
  Wheel picture(kScaleW, kScaleH);
  if (!pic.plane) {
    state.SkipWithError("no plane");
    return;
  }
  // The box of the whole turned picture, mask or not: pixman composites all of it.
  QVPlane& p = *pic.plane;
  std::fill_n(p.mask, size_t(p.stride) * kScaleH, 0);
  const Written box =
      CountWritten(s, p, [&] { (void)QVDrawPlaneRotatedScaled(kScaledId, kW / 2, kH / 2, 37, kTurnScale); });
  const double shrink = 256.0 / kTurnScale;
  SetTurn(picture.src, 37, kW / 2, kH / 2, kScaleW / 2, kScaleH / 2, shrink);
  SetTurn(picture.mask, 37, kW / 2, kH / 2, kScaleW / 2, kScaleH / 2, shrink);
  for (auto _ : state) {
    Composite(PIXMAN_OP_OVER, picture.src, picture.mask, s.pdst, box.x0, box.y0, box.x1 - box.x0,
              box.y1 - box.y0);
    benchmark::ClobberMemory();
  }
  Rate(state, double(box.x1 - box.x0) * (box.y1 - box.y0));
}

// ---- the table ----

struct Row {
  const char *job, *ours, *lib, *aim;
};
const Row kRows[] = {
    {"fill (opaque colour)", "BM_Fill_Ours", "BM_Fill_Pixman", ">= 0.9x"},
    {"copy (whole screen)", "BM_Copy_Ours", "BM_Copy_Pixman", ">= 0.9x"},
    {"50% colour fill / pixman fast path", "BM_HalfFill_Ours", "BM_HalfFill_PixmanFast", ">= 5x"},
    {"50% colour fill / pixman general path", "BM_HalfFill_Ours", "BM_HalfFill_PixmanGeneral", ">= 5x"},
    {"additive colour fill", "BM_AddFill_Ours", "BM_AddFill_Pixman", ">= 5x"},
    {"50% image on image", "BM_HalfImage_Ours", "BM_HalfImage_Pixman", ">= 5x"},
    {"additive image", "BM_AddImage_Ours", "BM_AddImage_Pixman", ">= 5x"},
    {"masked sprite (on/off mask; pixman a8)", "BM_MaskedSprite_Ours", "BM_MaskedSprite_Pixman", "ahead"},
    {"rotated 50% blend (52 deg)", "BM_TurnBlend_Ours", "BM_TurnBlend_Pixman", ">= 5x"},
    {"rotated additive with mask (52 deg)", "BM_TurnAddMasked_Ours", "BM_TurnAddMasked_Pixman", ">= 5x"},
    {"rotated additive with mask (90 deg)", "BM_QuarterTurnAddMasked_Ours", "BM_QuarterTurnAddMasked_Pixman",
     ">= 5x"},
    {"rotated 50% blend (0 deg)", "BM_UnturnedBlend_Ours", "BM_UnturnedBlend_Pixman", ">= 5x"},
    {"scaled 1.5x through the mask", "BM_ScaledMasked_Ours", "BM_ScaledMasked_Pixman", "ahead"},
    {"turned 52 deg, scaled 1.5x, through the mask", "BM_TurnScaledMasked_Ours", "BM_TurnScaledMasked_Pixman",
     "ahead"},
};

// The console report with the rate as a plain number (Mpix/s), remembering each benchmark's
// rate (the median when repeated) for the table.
class PlainRates : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rates;
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown = runs;
    for (Run& r : shown) {
      const auto it = r.counters.find("Mpix/s");
      if (it == r.counters.end()) continue;
      const double v = it->second.value;
      char label[48];
      std::snprintf(label, sizeof label, "%.1f Mpix/s", v);
      r.report_label = label;
      r.counters.erase(it);
      const std::string name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") rates[name] = v;
      } else if (r.repetitions <= 1 || !rates.count(name)) {
        rates[name] = v;
      }
    }
    ConsoleReporter::ReportRuns(shown);
  }
};

}  // namespace

BENCHMARK(BM_Fill_Ours);
BENCHMARK(BM_Fill_Pixman);
BENCHMARK(BM_Copy_Ours);
BENCHMARK(BM_Copy_Pixman);
BENCHMARK(BM_HalfFill_Ours);
BENCHMARK(BM_HalfFill_PixmanFast);
BENCHMARK(BM_HalfFill_PixmanGeneral);
BENCHMARK(BM_AddFill_Ours);
BENCHMARK(BM_AddFill_Pixman);
BENCHMARK(BM_HalfImage_Ours);
BENCHMARK(BM_HalfImage_Pixman);
BENCHMARK(BM_AddImage_Ours);
BENCHMARK(BM_AddImage_Pixman);
BENCHMARK(BM_MaskedSprite_Ours);
BENCHMARK(BM_MaskedSprite_Pixman);
BENCHMARK(BM_TurnBlend_Ours);
BENCHMARK(BM_TurnBlend_Pixman);
BENCHMARK(BM_TurnAddMasked_Ours);
BENCHMARK(BM_TurnAddMasked_Pixman);
BENCHMARK(BM_QuarterTurnAddMasked_Ours);
BENCHMARK(BM_QuarterTurnAddMasked_Pixman);
BENCHMARK(BM_UnturnedBlend_Ours);
BENCHMARK(BM_UnturnedBlend_Pixman);
BENCHMARK(BM_ScaledMasked_Ours);
BENCHMARK(BM_ScaledMasked_Pixman);
BENCHMARK(BM_TurnScaledMasked_Ours);
BENCHMARK(BM_TurnScaledMasked_Pixman);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PlainRates reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const Row& r : kRows) {
    const auto a = reporter.rates.find(r.ours), b = reporter.rates.find(r.lib);
    if (a != reporter.rates.end() && b != reporter.rates.end())
      VZBenchTableRow(r.job, a->second, b->second, "Mpix/s", r.aim);
  }
  VZBenchTablePrint();
  return 0;
}
