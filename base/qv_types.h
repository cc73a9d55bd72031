// Types every layer shares: the status codes, four-character codes, rectangles.
// Every operation of the program answers a QVStatus; negative values are failures.
#pragma once

#include <cstdint>

typedef int16_t QVStatus;

enum : QVStatus {
  QVSTATUS_NOTHANDLED = 2,
  QVSTATUS_HANDLED = 1,
  QVSTATUS_OK = 0,
  QVSTATUS_FAILED = -1,
  QVSTATUS_NOROOM = -2,
  QVSTATUS_BADPLANE = -3,
  QVSTATUS_BADSIZE = -4,
  QVSTATUS_NOTFOUND = -5,
  QVSTATUS_GRAPHICSDBFAILED = -7,
  QVSTATUS_BADBLOB = -8,
  QVSTATUS_NOMEMORY = -9,
  QVSTATUS_NODATA = -10,
  QVSTATUS_QUIT = -11,
  QVSTATUS_DBNOTFOUND = -12,
  QVSTATUS_BADCHECKSUM = -13,
  QVSTATUS_BADVERSION = -14,
  QVSTATUS_ALREADYRUNNING = -16,
  QVSTATUS_NOMODE = -17,
  QVSTATUS_UNSUPPORTED = -18,
  QVSTATUS_BADSTATE = -50,
};

// Four-character code with the first character in the high byte: QV_FOURCC('a','F','R','M').
constexpr uint32_t QV_FOURCC(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
         uint32_t(uint8_t(d));
}
// Same from a four-character literal: QV_CODE("aFRM").
constexpr uint32_t QV_CODE(const char (&s)[5]) { return QV_FOURCC(s[0], s[1], s[2], s[3]); }

struct QVRect {
  int16_t x, y, w, h;
};
