// Text utilities: URL encoding with a bounded output, token replacement in place, and the
// Windows-1252 conversions the 8-bit texts go through.
#include "core/qv_text.h"

#include <cstring>

#include "platform/qv_win.h"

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
    if (len - tokLen + valLen + 1 > capacity) return QVSTATUS_NOROOM;
    std::memmove(text + pos + valLen, text + pos + tokLen, (len - pos - tokLen + 1) * sizeof(WCHAR));
    if (valLen) std::memcpy(text + pos, value, valLen * sizeof(WCHAR));
    len = len - tokLen + valLen;
    pos += valLen;
  }
  return QVSTATUS_OK;
}

size_t QVWidenText(WCHAR* out, size_t capacity, const char* in) {
  if (!out || capacity == 0) return 0;
  if (!in) {
    out[0] = 0;
    return 0;
  }
  size_t inLen = std::strlen(in);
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
  int n = inLen ? WideCharToMultiByte(CP_ACP, 0, in, int(inLen), out, int(capacity - 1), "?", nullptr) : 0;
  if (n < 0) n = 0;
  out[n] = 0;
  return size_t(n);
}
