// The glow plane: a fade ramp indexed by a weighted count of the opaque source pixels in
// nested boxes around each result pixel (summed-area table, so each box costs four reads),
// with the shape's inside left transparent.
#include "core/qv_shadow.h"

#include <algorithm>
#include <new>
#include <vector>

QVPlane* QVMakeGlowPlane(const QVPlane* source, int16_t x, int16_t y, int16_t width, int16_t height,
                         int16_t radius, uint32_t colour, int16_t lowPercent, int16_t highPercent) {
  if (!source || radius < 0) return nullptr;
  // Cut the source rectangle to the source plane.
  int x0 = std::max<int>(x, 0), y0 = std::max<int>(y, 0);
  int x1 = std::min<int>(x + width, source->width), y1 = std::min<int>(y + height, source->height);
  const int w = std::max(0, x1 - x0), h = std::max(0, y1 - y0), r = radius;
  const int rw = w + 2 * r, rh = h + 2 * r;
  if (rw <= 0 || rh <= 0 || rw > 32767 || rh > 32767) return nullptr;
  auto* result = new (std::nothrow) QVPlane{};
  if (!result) return nullptr;
  if (QVCreatePlanePtr(result, int16_t(rw), int16_t(rh), 1) < 0) {
    delete result;
    return nullptr;
  }

  int64_t norm = 4 * int64_t(r / 2) * (r / 2) + 6 * int64_t(r) * r;
  if (norm == 0) norm = 1;
  int lo = lowPercent * 256 / 100, hi = highPercent * 256 / 100;
  if (hi <= lo) hi = lo + 1;
  const uint32_t red = (colour >> 8) & 0xFF, green = (colour >> 16) & 0xFF, blue = (colour >> 24) & 0xFF;
  uint16_t ramp[257];
  for (int i = 0; i <= 256; ++i) {
    int t = (std::clamp(i, lo, hi) - lo) * 256 / (hi - lo);
    uint32_t cr = red * t / 256, cg = green * t / 256, cb = blue * t / 256;
    ramp[i] = uint16_t(((cr >> 3) << 11) | ((cg >> 2) << 5) | (cb >> 3));
  }

  // Opaque map of the rectangle and its summed-area table (one extra row and column of 0).
  const uint16_t* mask = source->mask;
  std::vector<int32_t> sums(size_t(w + 1) * size_t(h + 1), 0);
  auto opaque = [&](int sx, int sy) { return mask && mask[(y0 + sy) * source->stride + x0 + sx] == 0; };
  for (int sy = 0; sy < h; ++sy)
    for (int sx = 0; sx < w; ++sx)
      sums[(sy + 1) * (w + 1) + sx + 1] = (opaque(sx, sy) ? 1 : 0) + sums[sy * (w + 1) + sx + 1] +
                                          sums[(sy + 1) * (w + 1) + sx] - sums[sy * (w + 1) + sx];
  auto boxCount = [&](int cx0, int cy0, int cx1, int cy1) {  // inclusive start, exclusive end
    cx0 = std::clamp(cx0, 0, w), cx1 = std::clamp(cx1, 0, w), cy0 = std::clamp(cy0, 0, h),
    cy1 = std::clamp(cy1, 0, h);
    if (cx0 >= cx1 || cy0 >= cy1) return 0;
    return sums[cy1 * (w + 1) + cx1] - sums[cy0 * (w + 1) + cx1] - sums[cy1 * (w + 1) + cx0] +
           sums[cy0 * (w + 1) + cx0];
  };

  // Interior test: a word reaches 0 where the pixel and its four neighbours are opaque.
  uint16_t* words = result->mask;
  const int rs = result->stride;
  std::fill_n(words, size_t(rs) * rh, uint16_t(6));
  auto dec = [&](int px, int py) {
    if (px >= 0 && py >= 0 && px < rw && py < rh) --words[py * rs + px];
  };
  for (int sy = 0; sy < h; ++sy)
    for (int sx = 0; sx < w; ++sx)
      if (opaque(sx, sy))
        for (int d = -1; d <= 1; ++d) dec(sx + r, sy + r + d), dec(sx + r + d, sy + r);

  const int kMin = std::max(r / 4, 1);
  for (int py = 0; py < rh; ++py)
    for (int px = 0; px < rw; ++px) {
      uint16_t& m = words[py * rs + px];
      uint16_t& pixel = result->colour[py * rs + px];
      if (m == 0) {
        pixel = 0, m = 0xFFFF;
        continue;
      }
      const int cx = px - r, cy = py - r;
      int64_t count = 0, weight = 1;
      for (int k = r; k >= kMin; k /= 2, weight *= 2) {
        count += weight * boxCount(cx - k, cy - k, cx + k, cy + k);
        if (k == 0) break;
      }
      int64_t index = std::min<int64_t>(count * 256 / norm, 256);
      if (ramp[index])
        pixel = ramp[index], m = 0;
      else
        pixel = 0, m = 0xFFFF;
    }
  return result;
}
