// Record check value and the number-list string.
#include "core/qv_checksum.h"

namespace {
// The program's own constants; every writer and verifier of a guarded record uses these.
constexpr uint32_t kStart = 0x5A17C3E9u;
constexpr uint32_t kByteMask = 0xA5u;
constexpr uint32_t kMultiplier = 31u;
constexpr uint32_t kFinalMask = 0x3C96F00Du;
}  // namespace

uint32_t QVRecordChecksum(const void* record, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(record);
  uint32_t sum = kStart;
  for (size_t i = 4; p && i < size; ++i) {
    uint32_t v = (uint32_t(p[i]) ^ uint32_t(i) ^ kByteMask) * kMultiplier + uint32_t(i);
    sum += v;
  }
  return sum ^ kFinalMask;
}

int16_t QVParseNumberList(const WCHAR* text) {
  int32_t numbers[3] = {0, 0, 0};
  int piece = 0;
  const WCHAR* p = text;
  while (p && *p && piece < 3) {
    int32_t v = 0;
    bool negative = false;
    if (*p == u'-') {
      negative = true;
      ++p;
    }
    while (*p >= u'0' && *p <= u'9') {
      if (v < 100000) v = v * 10 + (*p - u'0');  // stays far from overflow; only 16 bits are kept
      ++p;
    }
    numbers[piece++] = negative ? -v : v;
    while (*p && *p != u' ') ++p;  // rest of a malformed piece
    if (*p == u' ') ++p;
  }
  return int16_t(numbers[2]);
}
