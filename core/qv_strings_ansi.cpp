// The program's ANSI code page, Windows-1252: 8-bit texts (string resources, database
// names) widen through this fixed table, and UTF-16 names narrow through its inverse.
#include "core/qv_strings.h"

namespace {

// 0x80..0x9F; the five unassigned positions map to themselves, as the platform does.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

WCHAR QVWidenAnsi(uint8_t c) {
  if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
  return WCHAR(c);
}

uint8_t QVNarrowAnsi(WCHAR c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return uint8_t(c);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return uint8_t(0x80 + i);
  return '?';
}

size_t QVWidenAnsiText(const uint8_t* text, size_t count, WCHAR* out) {
  for (size_t i = 0; i < count; ++i) out[i] = QVWidenAnsi(text[i]);
  return count;
}
