// JPEG-style decoder kernels: every kernel set the processor runs (the plain C++ one, SSE2,
// AVX2) decodes a table of pictures and damaged scans to the same pixels, and those pixels are
// the ones the decoder has always produced (a hash of each picture, recorded from the plain
// decoder before any vector kernel existed).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "content/tool/image_jpeg.h"
#include "core/qv_jpeg.h"

namespace {

// Gradients, a hard-edged box, a checker texture and noise: every kind of block.
vzpack::RgbaImage Picture(int w, int h, unsigned seed) {
  vzpack::RgbaImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int n = int((seed >> 16) & 63) - 32;
      uint8_t* p = img.at(x, y);
      const bool box = x > w / 4 && x < w / 2 && y > h / 3 && y < h * 2 / 3;
      const int gx = x * 255 / (w > 1 ? w - 1 : 1), gy = y * 255 / (h > 1 ? h - 1 : 1);
      const int r = box ? 250 : gx + n / 4, g = box ? 5 : gy + (((x ^ y) & 4) ? n : 0);
      const int b = ((x ^ y) & 8) ? 230 + n : 20 + n;
      p[0] = uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
      p[1] = uint8_t(g < 0 ? 0 : g > 255 ? 255 : g);
      p[2] = uint8_t(b < 0 ? 0 : b > 255 ? 255 : b);
      p[3] = 255;
    }
  return img;
}

struct Output {
  int status;
  std::vector<uint16_t> pixels;
};

Output DecodeWith(int kernels, const std::vector<uint8_t>& stream, int outW, int outH, int stride) {
  QVJpegDecoder dec;
  dec.selectKernels(kernels);
  Output o{0, std::vector<uint16_t>(size_t(stride) * size_t(outH > 0 ? outH : 1), 0x5A5A)};
  uint16_t w = 0, h = 0;
  size_t hl = 0;
  if (!dec.readHeader(stream.data(), stream.size(), &w, &h, &hl)) return o;
  o.status = dec.decode(stream.data() + hl, o.pixels.data(), outW, outH, stride);
  return o;
}

uint64_t Hash(const Output& o) {
  uint64_t h = 1469598103934665603ull ^ uint64_t(o.status);
  for (uint16_t p : o.pixels) {
    h = (h ^ (p & 0xFF)) * 1099511628211ull;
    h = (h ^ (p >> 8)) * 1099511628211ull;
  }
  return h;
}

// A header for a scan of random bytes: huge coefficients, runs past the block, codes that fit
// no table, and data that ends early.
std::vector<uint8_t> RandomScan(int w, int h, int quality, size_t bytes, unsigned seed) {
  std::vector<uint8_t> s = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), uint8_t(quality), 0};
  for (size_t i = 0; i < bytes; ++i) {
    seed = seed * 1664525u + 1013904223u;
    s.push_back(uint8_t(seed >> 24));
  }
  return s;
}

// A valid stream with every 37th byte of its scan changed.
std::vector<uint8_t> Mutated(std::vector<uint8_t> s, unsigned seed) {
  for (size_t i = QV_JPEG_HEADER_SIZE + (seed % 37); i < s.size(); i += 37) s[i] ^= uint8_t(0x5B + seed);
  return s;
}

struct Case {
  const char* name;
  std::vector<uint8_t> stream;
  int outW, outH, stride;
  uint64_t expected;
};

std::vector<Case> Cases() {
  std::vector<Case> c;
  auto add = [&](const char* name, std::vector<uint8_t> s, int ow, int oh, int stride, uint64_t e) {
    c.push_back({name, std::move(s), ow, oh, stride, e});
  };
  using vzpack::JpegEncodeStream;
  // Sizes that are and are not multiples of the 16 x 16 MCU, across the qualities.
  add("1x1 q75", JpegEncodeStream(Picture(1, 1, 1), 75), 1, 1, 1, 0x9a65ad00c545d5d2ull);
  add("7x9 q85", JpegEncodeStream(Picture(7, 9, 2), 85), 7, 9, 7, 0x5f23f7ffd0bb60a1ull);
  add("16x16 q50", JpegEncodeStream(Picture(16, 16, 3), 50), 16, 16, 16, 0xf6ed5197da6cf9d3ull);
  add("17x33 q100", JpegEncodeStream(Picture(17, 33, 4), 100), 17, 33, 17, 0x3fcfeca87cf93a73ull);
  add("33x17 q1", JpegEncodeStream(Picture(33, 17, 5), 1), 33, 17, 33, 0x1c0451b5b67788e1ull);
  add("20x20 q90", JpegEncodeStream(Picture(20, 20, 6), 90), 20, 20, 20, 0xe7c83aa4cf68a220ull);
  add("48x40 q75", JpegEncodeStream(Picture(48, 40, 7), 75), 48, 40, 48, 0x9051eecbbf29f7ecull);
  add("100x75 q85", JpegEncodeStream(Picture(100, 75, 8), 85), 100, 75, 100, 0x122e5c2f1e843634ull);
  add("31x47 q10", JpegEncodeStream(Picture(31, 47, 9), 10), 31, 47, 31, 0xffffb200e354e926ull);
  add("240x320 q75", JpegEncodeStream(Picture(240, 320, 10), 75), 240, 320, 240, 0x17df8a57b39ab8dcull);
  add("128x96 q95", JpegEncodeStream(Picture(128, 96, 11), 95), 128, 96, 128, 0x17e4222a492cb0baull);
  // Clipped to a smaller buffer, and written into a wider one.
  add("100x75 into 37x29", JpegEncodeStream(Picture(100, 75, 8), 85), 37, 29, 41, 0xd11ae642077f23e8ull);
  add("20x20 into 40x24", JpegEncodeStream(Picture(20, 20, 6), 90), 40, 24, 40, 0x28d43c11f6326f90ull);
  // Damaged scans.
  add("random 64x48 q75", RandomScan(64, 48, 75, 3000, 1), 64, 48, 64, 0xbbf74cbda783ce2full);
  add("random 64x48 q100", RandomScan(64, 48, 100, 3000, 2), 64, 48, 64, 0xe20fa5b28ea672c1ull);
  add("random 64x48 q1", RandomScan(64, 48, 1, 3000, 3), 64, 48, 64, 0xe2f60e91f917c6a1ull);
  add("random 50x30 q50 short", RandomScan(50, 30, 50, 40, 4), 50, 30, 50, 0xd89e86f213fdfec7ull);
  add("random 200x120 q0", RandomScan(200, 120, 0, 20000, 5), 200, 120, 200, 0xf76f7d6eaa700077ull);
  add("mutated 100x75 q85", Mutated(JpegEncodeStream(Picture(100, 75, 8), 85), 1), 100, 75, 100,
      0x34d9ed6d0a6ecdfcull);
  add("mutated 48x40 q100", Mutated(JpegEncodeStream(Picture(48, 40, 7), 100), 2), 48, 40, 48,
      0x2217cbe825129435ull);
  add("mutated 33x17 q1", Mutated(JpegEncodeStream(Picture(33, 17, 5), 1), 3), 33, 17, 33,
      0x9a17e99fd239b947ull);
  return c;
}

}  // namespace

TEST(JpegKernels, EveryKernelSetDecodesTodaysPixels) {
  const int best = QVJpegDecoder::bestKernels();
  ASSERT_GE(best, QVJpegDecoder::kKernelsPlain);
  for (const Case& c : Cases()) {
    const Output plain = DecodeWith(QVJpegDecoder::kKernelsPlain, c.stream, c.outW, c.outH, c.stride);
    EXPECT_EQ(Hash(plain), c.expected) << c.name << ": 0x" << std::hex << Hash(plain);
    for (int k = QVJpegDecoder::kKernelsPlain + 1; k <= best; ++k) {
      const Output o = DecodeWith(k, c.stream, c.outW, c.outH, c.stride);
      ASSERT_EQ(o.status, plain.status) << c.name << ", kernels " << k;
      for (size_t i = 0; i < o.pixels.size(); ++i)
        ASSERT_EQ(o.pixels[i], plain.pixels[i]) << c.name << ", kernels " << k << ", pixel "
                                                << i % size_t(c.stride) << "," << i / size_t(c.stride);
    }
  }
}

TEST(JpegKernels, RandomScansDecodeAlikeWithEveryKernelSet) {
  // Random scans at every quality reach coefficients of every size: blocks just inside the
  // range the 32-bit transform covers as well as the wide ones past it.
  const int best = QVJpegDecoder::bestKernels();
  for (int quality : {0, 5, 25, 50, 75, 90, 99, 100})
    for (unsigned seed = 1; seed <= 12; ++seed) {
      const std::vector<uint8_t> s =
          RandomScan(48 + int(seed), 32 + int(seed % 5) * 7, quality, 4000, seed * 977u);
      const Output plain = DecodeWith(QVJpegDecoder::kKernelsPlain, s, 48 + int(seed), 64, 64);
      for (int k = QVJpegDecoder::kKernelsPlain + 1; k <= best; ++k) {
        const Output o = DecodeWith(k, s, 48 + int(seed), 64, 64);
        ASSERT_EQ(o.status, plain.status) << "quality " << quality << ", seed " << seed << ", kernels " << k;
        ASSERT_EQ(o.pixels, plain.pixels) << "quality " << quality << ", seed " << seed << ", kernels " << k;
      }
    }
}
