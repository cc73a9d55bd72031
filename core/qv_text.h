// Text utilities of the core library: URL encoding, token replacement, formatted print,
// 8-bit/wide conversion.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

// Letters, digits and * - . / & = ? _ are copied, a blank becomes '+', any other unit up to
// 0xFF becomes "%xx" (lower-case hex). out holds capacity units with the terminator. -1, with
// out terminated after what fitted, when it is full or a unit above 0xFF comes.
[[nodiscard]] QVStatus QVUrlEncode(WCHAR* out, size_t capacity, const WCHAR* in);
// Every occurrence of token in text (capacity units) replaced by value. -2 when the result
// would not fit (text then holds the replacements that fitted, terminated).
[[nodiscard]] QVStatus QVReplaceText(WCHAR* text, size_t capacity, const WCHAR* token, const WCHAR* value);
// Formatted print into out (capacity units): %d %i %u %x %X %c %s (UTF-16 text) %S (8-bit
// text, each byte one unit) %%, with the flags '-' and '0', a width (at most 256) and the size
// letters h, l and ll, each value read at the size its letters name; an unknown conversion is
// copied as it stands. What does not fit is dropped and out is always terminated (nothing is
// written for capacity 0). Answers the units written.
int QVFormatText(WCHAR* out, size_t capacity, const WCHAR* format, ...);
int QVFormatTextV(WCHAR* out, size_t capacity, const WCHAR* format, va_list args);
// Length of a terminated UTF-16 text.
size_t QVStrLenW(const WCHAR* s);
// Copies at most capacity-1 units and terminates; answers the units copied.
size_t QVStrCopyW(WCHAR* out, size_t capacity, const WCHAR* in);
// 8-bit text (Windows-1252) widened into out (capacity units), terminated.
size_t QVWidenText(WCHAR* out, size_t capacity, const char* in);
// UTF-16 narrowed to Windows-1252 ('?' for units it lacks), terminated.
size_t QVNarrowText(char* out, size_t capacity, const WCHAR* in);

// Appends units to a buffer of a fixed capacity, dropping what does not fit; the text stays
// terminated after every unit. Every formatter of the core and the framework writes through it.
class QVTextOut {
 public:
  QVTextOut(WCHAR* out, size_t capacity) : m_out(out), m_cap(out ? capacity : 0) {
    if (m_cap) m_out[0] = 0;
  }
  void put(WCHAR c) {
    if (m_len + 1 < m_cap) {
      m_out[m_len++] = c;
      m_out[m_len] = 0;
    }
  }
  void put(const WCHAR* s) {
    for (; s && *s; ++s) put(*s);
  }
  size_t length() const { return m_len; }

 private:
  WCHAR* m_out;
  size_t m_cap;
  size_t m_len = 0;
};

// The digits of a magnitude in a base (2..36), most significant first, into digits (room for
// 24); answers their count.
int QVDigitsOf(uint64_t v, unsigned base, bool upper, char* digits);
