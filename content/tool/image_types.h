// The packing tool's in-memory picture: 8-bit RGBA pixels, rows top to bottom. Images and
// sprite sets are read from PNG into it and encoded from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vzpack {

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width x height x 4: R, G, B, A

  RgbaImage() = default;
  RgbaImage(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0) {}
  uint8_t* at(int x, int y) { return pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
  const uint8_t* at(int x, int y) const {
    return pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
  }
};

inline uint16_t ToRgb565(const uint8_t* p) {
  return uint16_t((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3);
}
// Widens RGB565 to 8 bits per channel, repeating each channel's top bits into the low ones.
inline void FromRgb565(uint16_t c, uint8_t* p) {
  const int r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  p[0] = uint8_t(r << 3 | r >> 2);
  p[1] = uint8_t(g << 2 | g >> 4);
  p[2] = uint8_t(b << 3 | b >> 2);
  p[3] = 255;
}

}  // namespace vzpack
