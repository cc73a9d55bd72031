// The JPEG-style decoder on its own: the stream header, then the entropy data decoded into a
// picture of the header's size (pictures past a few megapixels are not decoded: the image
// reader never asks for them).
#include <cstdint>
#include <memory>
#include <new>

#include "core/qv_jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QVJpegDecoder dec;
  uint16_t w = 0, h = 0;
  size_t headerLength = 0;
  if (!dec.readHeader(data, size, &w, &h, &headerLength)) return 0;
  if (headerLength > size) __builtin_trap();  // a header longer than the stream
  const size_t pixels = size_t(w) * size_t(h);
  if (!pixels || pixels > (size_t(1) << 21)) return 0;
  std::unique_ptr<uint16_t[]> out(new (std::nothrow) uint16_t[pixels]);
  if (!out) return 0;
  (void)dec.decode(data + headerLength, out.get(), w, h, w);
  return 0;
}
