// QVStream: the one serialisation mechanism of the framework and the game. A serialise
// operation is one sequence of field calls that counts, writes or reads the state, into or
// out of a memory buffer or a locked database record; stored numbers are big-endian.
#pragma once

#include <cstdint>

#include "core/qv_types.h"

class CQVFDatabase;

enum QVStreamMode : uint32_t {
  QVSTREAM_COUNT = 0,     // every field only advances the position
  QVSTREAM_READDB = 1,    // read a locked record through the database wrapper's getters
  QVSTREAM_WRITEDB = 2,   // write a locked record through the wrapper's putters
  QVSTREAM_READMEM = 3,   // read a memory buffer
  QVSTREAM_WRITEMEM = 4,  // write a memory buffer
};

// Every stream the framework builds has this version.
constexpr uint16_t QVSTREAM_VERSION = 4;

struct QVStream {
  uint16_t version = QVSTREAM_VERSION;
  QVStreamMode mode = QVSTREAM_COUNT;
  uint8_t* data = nullptr;  // the buffer, or the locked record
  uint16_t size = 0;        // bytes available
  uint16_t position = 0;    // bytes used so far
  uint32_t reserved = 0;
  CQVFDatabase* database = nullptr;  // borrowed; modes 1 and 2 only
};

// Ready-made streams of the framework's version.
QVStream QVStreamCounting();
QVStream QVStreamMemory(QVStreamMode mode, uint8_t* buffer, uint16_t size);
QVStream QVStreamRecord(QVStreamMode mode, CQVFDatabase* database, uint8_t* record, uint16_t size);

// Each field call answers QVSTATUS_BADVERSION (nothing moves) when minVersion is above the
// stream's version. A field of bytes or units advances the position by the whole field even
// when an element does not fit (QVSTATUS_NODATA); an array stops at the element that does not fit.
QVStatus QVStreamSerialiseBytes(QVStream* stream, uint16_t count, uint8_t* bytes, uint16_t minVersion);
QVStatus QVStreamSerialiseChars(QVStream* stream, uint16_t count, WCHAR* units, uint16_t minVersion);
QVStatus QVStreamSerialise8(QVStream* stream, uint8_t* values, uint16_t count, uint16_t minVersion);
QVStatus QVStreamSerialise16(QVStream* stream, uint16_t* values, uint16_t count, uint16_t minVersion);
QVStatus QVStreamSerialise32(QVStream* stream, uint32_t* values, uint16_t count, uint16_t minVersion);
// A text with a 16-bit length in front. Writing and counting always store the length 0 and no
// units. Reading frees the old text (owned, allocated with new[]) and leaves the new one, or
// null for length 0; a failed read leaves null (QVSTATUS_NODATA, or QVSTATUS_NOMEMORY).
QVStatus QVStreamSerialiseString(QVStream* stream, WCHAR** text, uint16_t minVersion);
// 1 when the stream reads, 2 when it writes, 0 when it counts.
uint32_t QVStreamDirection(const QVStream* stream);
