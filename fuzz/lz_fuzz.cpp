// The LZ decompressor: any block, into an output of a size the input's first byte picks
// (too small, exact and generous outputs all get their turn).
#include <cstdint>
#include <vector>

#include "core/qv_lz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const size_t kCaps[] = {0, 1, 16, 255, 4096, 65536};
  const size_t cap = kCaps[data[0] % (sizeof kCaps / sizeof kCaps[0])];
  std::vector<uint8_t> out(cap ? cap : 1);
  const int32_t n = QVDecompress(data + 1, size - 1, cap ? out.data() : nullptr, cap);
  if (n > int32_t(cap)) __builtin_trap();  // an answer past the output's end
  return 0;
}
