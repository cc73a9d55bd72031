// The framework's string and number-text helpers. Texts are written through one bounded
// writer so that nothing runs past the caller's capacity and every result is terminated.
#include "qvf/qvf_string.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "core/qv_system.h"
#include "core/qv_text.h"

namespace {

// Appends units to a buffer of a fixed capacity, dropping what does not fit.
class TextOut {
 public:
  // With a null buffer or a capacity of 0, m_cap is 0, so both put methods do nothing and callers
  // need no check of their own.
  TextOut(WCHAR* out, size_t capacity) : m_out(out), m_cap(out ? capacity : 0) {
    if (m_cap) m_out[0] = 0;
  }
  void put(WCHAR c) {
    // Written as a sum, as m_cap - 1 would wrap for a capacity of 0. One unit stays reserved for
    // the terminator: a capacity of 4 takes three units.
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

// Digits of a magnitude, most significant first, into digits; answers their count.
int digitsOf(uint64_t v, unsigned base, bool upper, char* digits) {
  // Room for the 20 decimal digits of the largest 64-bit value; base 2 would need up to 64.
  char tmp[24];
  int n = 0;
  // The test comes last so that 0 still yields one digit.
  do {
    const unsigned d = unsigned(v % base);
    tmp[n++] = char(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
    v /= base;
  } while (v);
  for (int i = 0; i < n; ++i) digits[i] = tmp[n - 1 - i];
  return n;
}

// A sign and a magnitude as text; formatting from the magnitude keeps the most negative value exact.
WCHAR* signedText(WCHAR* out, size_t capacity, bool negative, uint64_t magnitude) {
  TextOut t(out, capacity);
  if (negative) t.put(u'-');
  char d[24];
  const int n = digitsOf(magnitude, 10, false, d);
  // Digits go out from the most significant, so a short buffer loses the low ones: 12345 with a
  // capacity of 4 becomes 123.
  for (int i = 0; i < n; ++i) t.put(WCHAR(d[i]));
  return out;
}

WCHAR* signedText(WCHAR* out, size_t capacity, int64_t v) {
  // Subtracting in unsigned arithmetic gives the magnitude even of INT64_MIN, which has no
  // positive int64_t counterpart.
  const uint64_t mag = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  return signedText(out, capacity, v < 0, mag);
}

WCHAR upper(WCHAR c) {
  if (c >= u'a' && c <= u'z') return WCHAR(c - 0x20);
  // The accented letters of Latin-1 sit 0x20 above their capitals (0xE9 to 0xC9); 0xF7 is the
  // division sign and has no capital. The capital of 0xFF lies outside that block, hence its own
  // case.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return WCHAR(c - 0x20);
  if (c == 0xFF) return 0x178;
  return c;
}

}  // namespace

uint16_t QVFStrLenW(const WCHAR* text) {
  uint32_t n = 0;
  if (text)
    while (text[n] && n < 0xFFFF) ++n;
  return uint16_t(n);
}

WCHAR* QVFStrCopyW(WCHAR* out, const WCHAR* in) {
  size_t i = 0;
  for (; in && in[i]; ++i) out[i] = in[i];
  out[i] = 0;
  return out;
}

WCHAR* QVFStrNCopyW(WCHAR* out, const WCHAR* in, size_t n) {
  size_t i = 0;
  for (; i < n && in && in[i]; ++i) out[i] = in[i];
  for (; i < n; ++i) out[i] = 0;
  return out;
}

WCHAR* QVFStrCatW(WCHAR* out, size_t capacity, const WCHAR* in) {
  if (!out || capacity == 0) return out;
  size_t len = 0;
  while (len < capacity && out[len]) ++len;
  // No terminator within the capacity: the text is cut at the last unit and nothing is appended.
  if (len >= capacity) {
    out[capacity - 1] = 0;
    return out;
  }
  for (; in && *in && len + 1 < capacity; ++in) out[len++] = *in;
  out[len] = 0;
  return out;
}

int16_t QVFStrCompareW(const WCHAR* a, const WCHAR* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

const WCHAR* QVFStrFindW(const WCHAR* text, const WCHAR* token) {
  if (!text || !token) return nullptr;
  if (!*token) return text;
  for (; *text; ++text) {
    size_t i = 0;
    while (token[i] && text[i] == token[i]) ++i;
    if (!token[i]) return text;
  }
  return nullptr;
}

int QVFStrReplaceW(WCHAR* text, size_t capacity, const WCHAR* token, const WCHAR* replacement) {
  if (!text || !token || !replacement || !*token || capacity == 0) return 0;
  const WCHAR* at = QVFStrFindW(text, token);
  if (!at) return 0;
  const size_t len = QVFStrLenW(text);
  WCHAR* copy = new (std::nothrow) WCHAR[len + 1];
  if (!copy) return 0;
  QVFStrCopyW(copy, text);
  const size_t offset = size_t(at - text);
  // The writer empties text at once and then overwrites it, so the prefix and the tail are read
  // from the copy. Replacing % with XYZ in a%b at a capacity of 5 leaves aXYZ and still answers 1.
  TextOut t(text, capacity);
  for (size_t i = 0; i < offset; ++i) t.put(copy[i]);
  t.put(replacement);
  t.put(copy + offset + QVFStrLenW(token));
  delete[] copy;
  return 1;
}

void QVFUpperCaseW(WCHAR* text) {
  for (; text && *text; ++text) *text = upper(*text);
}

int32_t QVFTextToIntW(const WCHAR* text) {
  if (!text) return 0;
  while (*text == u' ' || (*text >= u'\t' && *text <= u'\r')) ++text;
  bool negative = false;
  if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
  int64_t v = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text) {
    v = v * 10 + (*text - u'0');
    // Clamping to 2^31 after each digit keeps v from overflowing however long the number is, and
    // one above INT32_MAX is enough to tell both limits apart below.
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  if (negative) return v > int64_t(INT32_MAX) ? INT32_MIN : int32_t(-v);
  return v > INT32_MAX ? INT32_MAX : int32_t(v);
}

WCHAR* QVFIntToTextW(WCHAR* out, size_t capacity, int32_t value) { return signedText(out, capacity, value); }
WCHAR* QVFIntToTextW(WCHAR* out, size_t capacity, uint32_t value) {
  return signedText(out, capacity, false, value);
}
WCHAR* QVFIntToTextW(WCHAR* out, size_t capacity, int16_t value) { return signedText(out, capacity, value); }
WCHAR* QVFIntToTextW(WCHAR* out, size_t capacity, uint16_t value) {
  return signedText(out, capacity, false, value);
}

WCHAR* QVFInt64ToTextW(WCHAR* out, size_t capacity, uint32_t low, int32_t high) {
  // Low 0xFFFFFFFE with high -1 gives 2^64 - 2, whose negation is 2, so the text is -2.
  const uint64_t bits = (uint64_t(uint32_t(high)) << 32) | low;
  const bool negative = high < 0;
  return signedText(out, capacity, negative, negative ? uint64_t(0) - bits : bits);
}

WCHAR* QVFUInt64ToTextW(WCHAR* out, size_t capacity, uint32_t low, uint32_t high) {
  return signedText(out, capacity, false, (uint64_t(high) << 32) | low);
}

int QVFFormatW(WCHAR* out, size_t capacity, const WCHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = QVFormatTextV(out, capacity, format, ap);
  va_end(ap);
  return n;
}

WCHAR* QVFYearRangeText(WCHAR* out, size_t capacity, const WCHAR* yearText) {
  QVLocalTime now{};
  QVGetLocalTime(&now);
  // Building the writer clears out, so yearText must not be the same buffer.
  TextOut t(out, capacity);
  t.put(yearText);
  // The years are compared as numbers; with a current year of 2030, the text 2011 becomes
  // 2011-2030.
  if (QVFTextToIntW(yearText) != int32_t(now.year)) {
    WCHAR year[8];
    QVFIntToTextW(year, 8, uint16_t(now.year));
    t.put(u'-');
    t.put(year);
  }
  return out;
}

uint16_t QVFStrLen(const char* text) {
  const size_t n = text ? std::strlen(text) : 0;
  return uint16_t(n > 0xFFFF ? 0xFFFF : n);
}

char* QVFStrNCopy(char* out, const char* in, size_t n) {
  size_t i = 0;
  for (; i < n && in && in[i]; ++i) out[i] = in[i];
  for (; i < n; ++i) out[i] = 0;
  return out;
}

int16_t QVFStrCompare(const char* a, const char* b) {
  // Only the sign of strcmp is defined, so it is brought to -1, 0 or 1.
  const int r = std::strcmp(a ? a : "", b ? b : "");
  return int16_t(r < 0 ? -1 : r > 0 ? 1 : 0);
}

void QVFMemSet(void* buffer, size_t count, uint8_t value) {
  if (buffer && count) std::memset(buffer, value, count);
}
void QVFMemMove(void* out, const void* in, size_t count) {
  if (out && in && count) std::memmove(out, in, count);
}
