// Serialisation stream (see qvf_stream.h). Every fit test is made in 32 bits, so a position
// that a failed field has moved past the size can never wrap into a false fit.
#include "qvf/qvf_stream.h"

#include <new>

#include "qvf/qvf_database.h"

QVStream QVStream::Counting(uint16_t version) {
  QVStream s;
  s.version = version;
  s.mode = QVSTREAM_COUNT;
  return s;
}

QVStream QVStream::Memory(uint32_t mode, uint8_t* buffer, uint16_t size, uint16_t version) {
  QVStream s;
  s.version = version;
  s.mode = mode;
  s.data = buffer;
  s.size = size;
  return s;
}

QVStream QVStream::Record(uint32_t mode, CQVFDatabase* db, uint8_t* record, uint16_t size, uint16_t version) {
  QVStream s = Memory(mode, record, size, version);
  s.database = db;
  return s;
}

namespace {

bool Reads(const QVStream* s) { return s->mode == QVSTREAM_READDB || s->mode == QVSTREAM_READMEM; }
bool Writes(const QVStream* s) { return s->mode == QVSTREAM_WRITEDB || s->mode == QVSTREAM_WRITEMEM; }
bool Fits(const QVStream* s, uint32_t at, uint32_t n) { return at + n <= uint32_t(s->size); }

// Counting only moves the position; a state too large for the 16-bit position is an error.
[[nodiscard]] QVStatus Advance(QVStream* s, uint32_t n) {
  uint32_t p = uint32_t(s->position) + n;
  if (p > 0xFFFF) return QVSTATUS_NODATA;
  s->position = uint16_t(p);
  return QVSTATUS_OK;
}

// One element of width 1, 2 or 4 at byte offset at, stored big-endian. Answers the putter's
// status for record writes, else 0.
[[nodiscard]] QVStatus PutElement(QVStream* s, uint32_t at, uint32_t width, uint32_t v) {
  if (s->mode == QVSTREAM_WRITEDB) {
    if (!s->database) return QVSTATUS_FAILED;
    if (width == 1) return s->database->putU8(s->data, s->size, at, uint8_t(v));
    if (width == 2) return s->database->putU16(s->data, s->size, at, uint16_t(v));
    return s->database->putU32(s->data, s->size, at, v);
  }
  uint8_t* p = s->data + at;
  for (uint32_t i = 0; i < width; ++i) p[i] = uint8_t(v >> (8 * (width - 1 - i)));
  return QVSTATUS_OK;
}

uint32_t GetElement(const QVStream* s, uint32_t at, uint32_t width) {
  if (s->mode == QVSTREAM_READDB) {
    if (!s->database) return 0;
    if (width == 1) return s->database->getU8(s->data, s->size, at);
    if (width == 2) return s->database->getU16(s->data, s->size, at);
    return s->database->getU32(s->data, s->size, at);
  }
  const uint8_t* p = s->data + at;
  uint32_t v = 0;
  for (uint32_t i = 0; i < width; ++i) v = (v << 8) | p[i];
  return v;
}

bool Usable(const QVStream* s) {
  if (s->mode == QVSTREAM_COUNT) return true;
  if (s->mode > QVSTREAM_WRITEMEM || !s->data) return false;
  if ((s->mode == QVSTREAM_READDB || s->mode == QVSTREAM_WRITEDB) && !s->database) return false;
  return true;
}

// A field of count elements of width bytes: every element must lie inside the size; the
// position advances by the whole field whatever happens.
template <class T>
[[nodiscard]] QVStatus Field(QVStream* s, uint16_t count, T* values, uint32_t width, uint16_t minVersion) {
  if (!s) return QVSTATUS_FAILED;
  if (minVersion > s->version) return QVSTATUS_BADVERSION;
  uint32_t total = uint32_t(count) * width;
  if (s->mode == QVSTREAM_COUNT) return Advance(s, total);
  if (!Usable(s) || (count && !values)) return QVSTATUS_FAILED;
  QVStatus result = QVSTATUS_OK;
  uint32_t start = s->position;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = start + i * width;
    if (!Fits(s, at, width)) {
      result = QVSTATUS_NODATA;
      break;
    }
    if (Reads(s)) {
      values[i] = T(GetElement(s, at, width));
    } else {
      result = PutElement(s, at, width, uint32_t(values[i]));
      if (result < 0) break;
    }
  }
  uint32_t end = start + total;
  s->position = uint16_t(end > 0xFFFF ? 0xFFFF : end);
  return result;
}

// An array: stops at the first element that does not fit, leaving the position there.
template <class T>
[[nodiscard]] QVStatus Array(QVStream* s, T* values, uint16_t count, uint32_t width, uint16_t minVersion) {
  if (!s) return QVSTATUS_FAILED;
  if (minVersion > s->version) return QVSTATUS_BADVERSION;
  if (count == 0) return QVSTATUS_OK;
  if (s->mode == QVSTREAM_COUNT) return Advance(s, uint32_t(count) * width);
  if (!Usable(s) || !values) return QVSTATUS_FAILED;
  QVStatus result = QVSTATUS_OK;
  for (uint32_t i = 0; i < count; ++i) {
    if (!Fits(s, s->position, width)) return QVSTATUS_NODATA;
    if (Reads(s)) {
      values[i] = T(GetElement(s, s->position, width));
    } else {
      result = PutElement(s, s->position, width, uint32_t(values[i]));
      if (result < 0) return result;
    }
    s->position = uint16_t(s->position + width);
  }
  return result;
}

}  // namespace

QVStatus QVStreamSerialiseBytes(QVStream* stream, uint16_t count, void* bytes, uint16_t minVersion) {
  return Field(stream, count, static_cast<uint8_t*>(bytes), 1, minVersion);
}

QVStatus QVStreamSerialiseChars(QVStream* stream, uint16_t count, WCHAR* units, uint16_t minVersion) {
  return Field(stream, count, units, 2, minVersion);
}

QVStatus QVStreamSerialise8(QVStream* stream, uint8_t* values, uint16_t count, uint16_t minVersion) {
  return Array(stream, values, count, 1, minVersion);
}

QVStatus QVStreamSerialise16(QVStream* stream, uint16_t* values, uint16_t count, uint16_t minVersion) {
  return Array(stream, values, count, 2, minVersion);
}

QVStatus QVStreamSerialise32(QVStream* stream, uint32_t* values, uint16_t count, uint16_t minVersion) {
  return Array(stream, values, count, 4, minVersion);
}

QVStatus QVStreamSerialiseString(QVStream* stream, WCHAR** text, uint16_t minVersion) {
  if (!stream || !text) return QVSTATUS_FAILED;
  if (minVersion > stream->version) return QVSTATUS_BADVERSION;
  uint16_t length = 0;
  if (!Reads(stream)) return QVStreamSerialise16(stream, &length, 1, minVersion);
  QVStatus st = QVStreamSerialise16(stream, &length, 1, minVersion);
  if (st < 0) return st;
  delete[] * text;
  *text = nullptr;
  if (length == 0) return QVSTATUS_OK;
  WCHAR* buffer = new (std::nothrow) WCHAR[uint32_t(length) + 1];
  if (!buffer) return QVSTATUS_NOMEMORY;
  st = QVStreamSerialiseChars(stream, length, buffer, minVersion);
  if (st < 0) {
    // A text that did not read whole is not kept half filled.
    delete[] buffer;
    return st;
  }
  buffer[length] = 0;
  *text = buffer;
  return QVSTATUS_OK;
}

uint32_t QVStreamDirection(const QVStream* stream) {
  if (!stream) return 0;
  if (Reads(stream)) return 1;
  if (Writes(stream)) return 2;
  return stream->mode;
}
