// The serialisation stream: one sequence of field calls counts the bytes an object's state
// needs, writes it, or reads it back, in memory or in a database record. Numbers are stored
// big-endian; each field names the stream version from which it exists.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

class CQVFDatabase;

enum QVStreamMode : uint32_t {
  QVSTREAM_COUNT = 0,
  QVSTREAM_READDB = 1,
  QVSTREAM_WRITEDB = 2,
  QVSTREAM_READMEM = 3,
  QVSTREAM_WRITEMEM = 4,
};

// The version of every stream the framework builds.
inline constexpr uint16_t QVSTREAM_VERSION = 4;

struct QVStream {
  uint16_t version = QVSTREAM_VERSION;
  uint32_t mode = QVSTREAM_COUNT;
  uint8_t* data = nullptr;  // the buffer (modes 3, 4) or the locked record (modes 1, 2)
  uint16_t size = 0;        // bytes available
  uint16_t position = 0;    // bytes used so far
  uint32_t reserved = 0;
  CQVFDatabase* database = nullptr;  // modes 1 and 2

  static QVStream Counting(uint16_t version = QVSTREAM_VERSION);
  static QVStream Memory(uint32_t mode, uint8_t* buffer, uint16_t size, uint16_t version = QVSTREAM_VERSION);
  static QVStream Record(uint32_t mode, CQVFDatabase* db, uint8_t* record, uint16_t size,
                         uint16_t version = QVSTREAM_VERSION);
};

[[nodiscard]] QVStatus QVStreamSerialiseBytes(QVStream* stream, uint16_t count, void* bytes,
                                              uint16_t minVersion);
[[nodiscard]] QVStatus QVStreamSerialiseChars(QVStream* stream, uint16_t count, WCHAR* units,
                                              uint16_t minVersion);
[[nodiscard]] QVStatus QVStreamSerialise8(QVStream* stream, uint8_t* values, uint16_t count,
                                          uint16_t minVersion);
[[nodiscard]] QVStatus QVStreamSerialise16(QVStream* stream, uint16_t* values, uint16_t count,
                                           uint16_t minVersion);
[[nodiscard]] QVStatus QVStreamSerialise32(QVStream* stream, uint32_t* values, uint16_t count,
                                           uint16_t minVersion);
// A variable text with a 16-bit length. Reading frees the held text and takes the stored
// one; counting and writing always store the length 0 and no units.
[[nodiscard]] QVStatus QVStreamSerialiseString(QVStream* stream, WCHAR** text, uint16_t minVersion);
// 1 when the stream reads, 2 when it writes, 0 when it counts.
uint32_t QVStreamDirection(const QVStream* stream);

// Typed conveniences over the arrays of one element.
[[nodiscard]] inline QVStatus QVStreamSerialiseU8(QVStream* s, uint8_t* v, uint16_t minVersion) {
  return QVStreamSerialise8(s, v, 1, minVersion);
}
[[nodiscard]] inline QVStatus QVStreamSerialiseU16(QVStream* s, uint16_t* v, uint16_t minVersion) {
  return QVStreamSerialise16(s, v, 1, minVersion);
}
[[nodiscard]] inline QVStatus QVStreamSerialiseU32(QVStream* s, uint32_t* v, uint16_t minVersion) {
  return QVStreamSerialise32(s, v, 1, minVersion);
}
