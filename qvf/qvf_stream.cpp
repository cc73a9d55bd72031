// QVStream field calls. Fit tests are done in 32 bits (position + size of the element against
// the size), so a position already past the end after a failed field never reads beyond it.
#include "qvf/qvf_stream.h"

#include <new>

#include "qvf/qvf_database.h"

namespace {

constexpr uint32_t kMaxPosition = 0xFFFF;

bool reading(const QVStream* s) { return s->mode == QVSTREAM_READDB || s->mode == QVSTREAM_READMEM; }
bool viaDatabase(const QVStream* s) { return s->mode == QVSTREAM_READDB || s->mode == QVSTREAM_WRITEDB; }
bool validMode(const QVStream* s) { return s->mode <= QVSTREAM_WRITEMEM; }

bool fits(const QVStream* s, uint32_t pos, uint32_t n) { return pos + n <= s->size; }

// Advances the position, never past the largest u16 value (a wrap would bring the position
// back inside the record).
void advance(QVStream* s, uint32_t n) {
  const uint32_t p = uint32_t(s->position) + n;
  s->position = uint16_t(p > kMaxPosition ? kMaxPosition : p);
}

// Moves one big-endian element of width bytes at pos between the stream and *value.
QVStatus element(QVStream* s, uint32_t pos, uint32_t width, uint32_t* value) {
  if (viaDatabase(s)) {
    if (!s->database || !s->data) return QVSTATUS_FAILED;
    CQVFDatabase* db = s->database;
    if (reading(s)) {
      *value = width == 1 ? db->getU8(s->data, pos) : width == 2 ? db->getU16(s->data, pos) : db->getU32(s->data, pos);
      return 0;
    }
    return width == 1   ? db->putU8(s->data, pos, uint8_t(*value))
           : width == 2 ? db->putU16(s->data, pos, uint16_t(*value))
                        : db->putU32(s->data, pos, *value);
  }
  if (!s->data) return QVSTATUS_FAILED;
  uint8_t* p = s->data + pos;
  if (reading(s)) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < width; ++i) v = (v << 8) | p[i];
    *value = v;
  } else {
    for (uint32_t i = 0; i < width; ++i) p[i] = uint8_t(*value >> (8 * (width - 1 - i)));
  }
  return 0;
}

// A field of count elements that always takes its whole room in the layout.
template <typename T>
QVStatus field(QVStream* s, uint16_t count, T* values, uint16_t minVersion) {
  if (minVersion > s->version) return QVSTATUS_BADVERSION;
  if (!validMode(s)) return QVSTATUS_FAILED;
  constexpr uint32_t width = sizeof(T);
  const uint32_t total = uint32_t(count) * width;
  const uint32_t start = s->position;
  if (s->mode == QVSTREAM_COUNT) {
    advance(s, total);
    return start + total > kMaxPosition ? QVStatus(QVSTATUS_NODATA) : QVStatus(0);
  }
  QVStatus result = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t pos = start + i * width;
    if (!fits(s, pos, width)) {
      result = QVSTATUS_NODATA;
      break;
    }
    uint32_t v = reading(s) ? 0 : uint32_t(values[i]);
    const QVStatus r = element(s, pos, width, &v);
    if (r < 0) {
      result = r;
      break;
    }
    if (reading(s)) values[i] = T(v);
    if (viaDatabase(s)) result = r;
  }
  advance(s, total);
  return result;
}

// An array: stops at the first element that does not fit, with the position on it.
template <typename T>
QVStatus array(QVStream* s, T* values, uint16_t count, uint16_t minVersion) {
  if (minVersion > s->version) return QVSTATUS_BADVERSION;
  if (!validMode(s)) return QVSTATUS_FAILED;
  if (count == 0) return 0;
  constexpr uint32_t width = sizeof(T);
  if (s->mode == QVSTREAM_COUNT) {
    if (uint32_t(s->position) + uint32_t(count) * width > kMaxPosition) return QVSTATUS_NODATA;
    advance(s, uint32_t(count) * width);
    return 0;
  }
  QVStatus result = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (!fits(s, s->position, width)) return QVSTATUS_NODATA;
    uint32_t v = reading(s) ? 0 : uint32_t(values[i]);
    const QVStatus r = element(s, s->position, width, &v);
    if (r < 0) return r;
    if (reading(s)) values[i] = T(v);
    if (viaDatabase(s)) result = r;
    advance(s, width);
  }
  return result;
}

}  // namespace

QVStream QVStreamCounting() { return QVStream{}; }

QVStream QVStreamMemory(QVStreamMode mode, uint8_t* buffer, uint16_t size) {
  QVStream s;
  s.mode = mode;
  s.data = buffer;
  s.size = size;
  return s;
}

QVStream QVStreamRecord(QVStreamMode mode, CQVFDatabase* database, uint8_t* record, uint16_t size) {
  QVStream s = QVStreamMemory(mode, record, size);
  s.database = database;
  return s;
}

QVStatus QVStreamSerialiseBytes(QVStream* stream, uint16_t count, uint8_t* bytes, uint16_t minVersion) {
  return field(stream, count, bytes, minVersion);
}
QVStatus QVStreamSerialiseChars(QVStream* stream, uint16_t count, WCHAR* units, uint16_t minVersion) {
  return field(stream, count, units, minVersion);
}
QVStatus QVStreamSerialise8(QVStream* stream, uint8_t* values, uint16_t count, uint16_t minVersion) {
  return array(stream, values, count, minVersion);
}
QVStatus QVStreamSerialise16(QVStream* stream, uint16_t* values, uint16_t count, uint16_t minVersion) {
  return array(stream, values, count, minVersion);
}
QVStatus QVStreamSerialise32(QVStream* stream, uint32_t* values, uint16_t count, uint16_t minVersion) {
  return array(stream, values, count, minVersion);
}

QVStatus QVStreamSerialiseString(QVStream* stream, WCHAR** text, uint16_t minVersion) {
  if (minVersion > stream->version) return QVSTATUS_BADVERSION;
  if (!reading(stream)) {
    // The stored length is always 0, so a block's size never depends on a text.
    uint16_t zero = 0;
    return QVStreamSerialise16(stream, &zero, 1, minVersion);
  }
  uint16_t length = 0;
  const QVStatus r = QVStreamSerialise16(stream, &length, 1, minVersion);
  if (r < 0) return r;
  delete[] *text;
  *text = nullptr;
  if (length == 0) return 0;
  WCHAR* units = new (std::nothrow) WCHAR[uint32_t(length) + 1];
  if (!units) return QVSTATUS_NOMEMORY;
  const QVStatus f = QVStreamSerialiseChars(stream, length, units, minVersion);
  if (f < 0) {
    // A partly read text is not handed out.
    delete[] units;
    return f;
  }
  units[length] = 0;
  *text = units;
  return 0;
}

uint32_t QVStreamDirection(const QVStream* stream) {
  if (reading(stream)) return 1;
  if (stream->mode == QVSTREAM_WRITEDB || stream->mode == QVSTREAM_WRITEMEM) return 2;
  return stream->mode;
}
