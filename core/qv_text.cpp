// Text utilities: URL encoding with a bounded output, token replacement in place, formatted
// print into a bounded buffer, and the Windows-1252 conversions the 8-bit texts go through.
#include "core/qv_text.h"

#include <cstdarg>
#include <cstring>

#include "platform/qv_win.h"

// Bounded text helpers that the string and system functions build on. The copying, formatting and
// converting functions terminate their output whenever it has room for one unit, and they cut what
// does not fit; URL encoding and token replacement report an error instead of cutting.
// QVFormatTextV() builds each number in a small field, pads it and sends it through TextOut, which
// enforces the capacity. Null input texts mostly count as empty, but a null token or format is
// turned away.
size_t QVStrLenW(const WCHAR* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

size_t QVStrCopyW(WCHAR* out, size_t capacity, const WCHAR* in) {
  if (!out || capacity == 0) return 0;
  size_t n = 0;
  if (in)
    for (; in[n] && n + 1 < capacity; ++n) out[n] = in[n];
  out[n] = 0;
  return n;
}

// Characters such as / & = ? pass unchanged, so this suits a whole path with its query, not a
// single value that contains them. "a b%" becomes "a+b%25". On failure, out keeps the complete
// pieces written so far. in must not be the same buffer as out, which is cleared before reading
// starts.
QVStatus QVUrlEncode(WCHAR* out, size_t capacity, const WCHAR* in) {
  if (!out || capacity == 0) return QVSTATUS_FAILED;
  static const char kHex[] = "0123456789abcdef";
  size_t n = 0;
  out[0] = 0;
  for (const WCHAR* p = in ? in : u""; *p; ++p) {
    const WCHAR c = *p;
    WCHAR piece[3];
    size_t len = 0;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '*' || c == '-' || c == '.' || c == '/' || c == '&' || c == '=' || c == '?' ||
                       c == '_';
    if (plain) {
      piece[len++] = c;
    } else if (c == ' ') {
      piece[len++] = '+';
    } else if (c <= 0xFF) {
      piece[len++] = '%';
      piece[len++] = WCHAR(kHex[c >> 4]);
      piece[len++] = WCHAR(kHex[c & 15]);
    } else {
      return QVSTATUS_FAILED;  // no byte form for this unit
    }
    if (n + len + 1 > capacity) return QVSTATUS_FAILED;
    for (size_t i = 0; i < len; ++i) out[n++] = piece[i];
    out[n] = 0;
  }
  return QVSTATUS_OK;
}

// Works in place from left to right; a null value deletes the token. Neither token nor value may
// lie inside text, whose units move. On QVSTATUS_NOROOM the replacements already made remain.
QVStatus QVReplaceText(WCHAR* text, size_t capacity, const WCHAR* token, const WCHAR* value) {
  if (!text || !token || !*token) return QVSTATUS_FAILED;
  const size_t tokLen = QVStrLenW(token), valLen = QVStrLenW(value);
  size_t len = QVStrLenW(text);
  size_t pos = 0;
  while (pos + tokLen <= len) {
    if (std::memcmp(text + pos, token, tokLen * sizeof(WCHAR)) != 0) {
      ++pos;
      continue;
    }
    // Checked before anything moves. For "a^1b" with "^1" replaced by "XYZ", 4 - 2 + 3 + 1 = 6
    // units are needed; the move then shifts "b" together with its terminator.
    if (len - tokLen + valLen + 1 > capacity) return QVSTATUS_NOROOM;
    std::memmove(text + pos + valLen, text + pos + tokLen, (len - pos - tokLen + 1) * sizeof(WCHAR));
    if (valLen) std::memcpy(text + pos, value, valLen * sizeof(WCHAR));
    len = len - tokLen + valLen;
    // Steps over the inserted value, so a value that contains the token is not replaced again
    // without end.
    pos += valLen;
  }
  return QVSTATUS_OK;
}

namespace {
// Appends units to a buffer of a fixed capacity, dropping what does not fit; the text stays
// terminated after every unit.
class TextOut {
 public:
  // A null out gets capacity 0, which makes each put() a no-op and the length 0.
  TextOut(WCHAR* out, size_t capacity) : m_out(out), m_cap(out ? capacity : 0) {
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

// Digits of a magnitude, most significant first; answers their count.
int digitsOf(uint64_t v, unsigned base, bool upper, char* digits) {
  // A 64-bit value has at most 20 digits in base 10, the smallest base used here. The loop runs at
  // least once, so 0 gives "0".
  char tmp[24];
  int n = 0;
  do {
    const unsigned d = unsigned(v % base);
    tmp[n++] = char(d < 10 ? '0' + d : (upper ? 'A' : 'a') + d - 10);
    v /= base;
  } while (v);
  for (int i = 0; i < n; ++i) digits[i] = tmp[n - 1 - i];
  return n;
}
}  // namespace

int QVFormatTextV(WCHAR* out, size_t capacity, const WCHAR* format, va_list args) {
  TextOut t(out, capacity);
  if (!format) return 0;
  // A copy, so the caller's list is left as it was handed over.
  va_list ap;
  va_copy(ap, args);
  for (const WCHAR* f = format; *f; ++f) {
    if (*f != u'%') {
      t.put(*f);
      continue;
    }
    ++f;
    bool left = false, zero = false;
    for (;; ++f) {
      if (*f == u'-')
        left = true;
      else if (*f == u'0')
        zero = true;
      else
        break;
    }
    int width = 0;
    for (; *f >= u'0' && *f <= u'9'; ++f) width = width * 10 + (*f - u'0');
    if (width > 256) width = 256;
    int size = 0;  // -1 short, 1 long, 2 long long
    // One l means long, a second makes it long long, and h means short. The size has to match the
    // argument passed, as va_arg reads that many bytes.
    for (; *f == u'l' || *f == u'h'; ++f) size = *f == u'h' ? -1 : (size >= 1 ? 2 : 1);
    if (!*f) break;
    // The converted field, then padded to the width.
    WCHAR field[40];
    TextOut ft(field, 40);
    const WCHAR* text = field;
    const char* narrow = nullptr;
    switch (*f) {
      case u'd':
      case u'i': {
        // The value is read at the size the letter names: a long is wider than an int here.
        int64_t v = size == 2 ? va_arg(ap, long long) : size == 1 ? va_arg(ap, long) : va_arg(ap, int);
        if (size < 0) v = int16_t(v);
        if (v < 0) ft.put(u'-');
        char d[24];
        // Negating as unsigned also works for the smallest 64-bit value, whose magnitude does not
        // fit int64_t.
        const int n = digitsOf(v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v), 10, false, d);
        for (int i = 0; i < n; ++i) ft.put(WCHAR(d[i]));
        break;
      }
      case u'u':
      case u'x':
      case u'X': {
        uint64_t v = size == 2   ? va_arg(ap, unsigned long long)
                     : size == 1 ? va_arg(ap, unsigned long)
                                 : va_arg(ap, unsigned);
        if (size < 0) v = uint16_t(v);
        char d[24];
        const int n = digitsOf(v, *f == u'u' ? 10 : 16, *f == u'X', d);
        for (int i = 0; i < n; ++i) ft.put(WCHAR(d[i]));
        break;
      }
      case u'c':
        ft.put(WCHAR(va_arg(ap, int)));
        zero = false;
        break;
      case u's':
        text = va_arg(ap, const WCHAR*);
        if (!text) text = u"(null)";
        zero = false;
        break;
      case u'S':
        narrow = va_arg(ap, const char*);
        if (!narrow) narrow = "(null)";
        zero = false;
        break;
      case u'%':
        ft.put(u'%');
        width = 0;
        break;
      default:  // an unknown conversion is copied as it stands
        ft.put(u'%');
        ft.put(*f);
        width = 0;
        break;
    }
    int len = 0;
    if (narrow) {
      len = int(std::strlen(narrow));
    } else {
      while (text[len]) ++len;
    }
    // Zeros go between the sign and the digits: "%05d" with -42 has length 3, so it gives "-", two
    // zeros and "42", that is "-0042". For such a value the branches below add no padding of their
    // own.
    auto body = [&]() {
      if (narrow) {
        // Each byte becomes the unit of the same value without the code page, unlike in
        // QVWidenText(): 0x80 stays U+0080.
        for (const char* p = narrow; *p; ++p) t.put(WCHAR(uint8_t(*p)));
      } else if (zero && (text[0] == u'-') && !left) {
        t.put(u'-');
        for (int i = len; i < width; ++i) t.put(u'0');
        t.put(text + 1);
      } else {
        t.put(text);
      }
    };
    if (left) {
      body();
      for (int i = len; i < width; ++i) t.put(u' ');
    } else if (zero && !narrow && text[0] == u'-') {
      body();
    } else {
      for (int i = len; i < width; ++i) t.put(zero ? u'0' : u' ');
      body();
    }
  }
  va_end(ap);
  // Counts the units stored, not the units wanted as snprintf does, so a cut text cannot be told
  // from the answer alone.
  return int(t.length());
}

int QVFormatText(WCHAR* out, size_t capacity, const WCHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = QVFormatTextV(out, capacity, format, ap);
  va_end(ap);
  return n;
}

size_t QVWidenText(WCHAR* out, size_t capacity, const char* in) {
  if (!out || capacity == 0) return 0;
  if (!in) {
    out[0] = 0;
    return 0;
  }
  size_t inLen = std::strlen(in);
  // The input is cut beforehand because MultiByteToWideChar fails outright when the output is too
  // small. It also rejects a length of 0, so empty input skips the call, and it adds no terminator
  // when given a length.
  if (inLen > capacity - 1) inLen = capacity - 1;
  int n = inLen ? MultiByteToWideChar(CP_ACP, 0, in, int(inLen), out, int(capacity - 1)) : 0;
  if (n < 0) n = 0;
  out[n] = 0;
  return size_t(n);
}

size_t QVNarrowText(char* out, size_t capacity, const WCHAR* in) {
  if (!out || capacity == 0) return 0;
  size_t inLen = QVStrLenW(in);
  if (inLen > capacity - 1) inLen = capacity - 1;
  // A character that the code page lacks becomes "?". As above, the terminator has to be added by
  // hand.
  int n = inLen ? WideCharToMultiByte(CP_ACP, 0, in, int(inLen), out, int(capacity - 1), "?", nullptr) : 0;
  if (n < 0) n = 0;
  out[n] = 0;
  return size_t(n);
}
