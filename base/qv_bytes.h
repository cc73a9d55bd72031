// Bounded, endian-explicit access to stored bytes. Every reader of a stored format goes
// through QVByteReader: a short or malformed record fails with a status, never an overread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/qv_types.h"

// Raw getters for bytes already bounded by a QVByteReader (or by a buffer of our own): they
// check nothing, so a reader of stored bytes never calls them on an unbounded pointer.
inline uint16_t QVUncheckedU16BE(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t QVUncheckedU32BE(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint16_t QVUncheckedU16LE(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t QVUncheckedU32LE(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void QVPutU16BE(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void QVPutU32BE(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
inline void QVPutU16LE(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void QVPutU32LE(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Reads from (data, size) with a cursor. Failures are sticky: after the first short read
// every further read fails too and yields zeros, so a parser can check once at the end.
class QVByteReader {
 public:
  QVByteReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

  size_t size() const { return m_size; }
  size_t pos() const { return m_pos; }
  size_t remaining() const { return m_failed ? 0 : m_size - m_pos; }
  bool failed() const { return m_failed; }
  bool ok() const { return !m_failed; }
  const uint8_t* data() const { return m_data; }
  // The bytes at the cursor; valid for remaining() bytes.
  const uint8_t* cursor() const { return m_data + m_pos; }

  // True when n more bytes are available; marks the reader failed otherwise.
  bool need(size_t n) {
    if (m_failed || n > m_size - m_pos) {
      m_failed = true;
      return false;
    }
    return true;
  }
  bool seek(size_t pos) {
    if (m_failed || pos > m_size) {
      m_failed = true;
      return false;
    }
    m_pos = pos;
    return true;
  }
  bool skip(size_t n) {
    if (!need(n)) return false;
    m_pos += n;
    return true;
  }

  uint8_t u8() {
    if (!need(1)) return 0;
    return m_data[m_pos++];
  }
  int8_t i8() { return int8_t(u8()); }
  uint16_t u16be() {
    if (!need(2)) return 0;
    uint16_t v = QVUncheckedU16BE(m_data + m_pos);
    m_pos += 2;
    return v;
  }
  uint32_t u32be() {
    if (!need(4)) return 0;
    uint32_t v = QVUncheckedU32BE(m_data + m_pos);
    m_pos += 4;
    return v;
  }
  uint16_t u16le() {
    if (!need(2)) return 0;
    uint16_t v = QVUncheckedU16LE(m_data + m_pos);
    m_pos += 2;
    return v;
  }
  uint32_t u32le() {
    if (!need(4)) return 0;
    uint32_t v = QVUncheckedU32LE(m_data + m_pos);
    m_pos += 4;
    return v;
  }
  int16_t i16be() { return int16_t(u16be()); }
  int32_t i32be() { return int32_t(u32be()); }
  int16_t i16le() { return int16_t(u16le()); }
  int32_t i32le() { return int32_t(u32le()); }
  bool bytes(void* out, size_t n) {
    if (!need(n)) {
      if (n) std::memset(out, 0, n);
      return false;
    }
    std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
    return true;
  }
  // A reader over bytes [offset, offset + length) of this reader's bytes (offsets count from
  // the start, not the cursor), with its own cursor at 0. When the part does not fit, or this
  // reader has failed, the answer is an empty reader that has failed already.
  QVByteReader sub(size_t offset, size_t length) const {
    if (m_failed || offset > m_size || length > m_size - offset) return Failed();
    return QVByteReader(m_data + offset, length);
  }
  // The bytes from offset to the end.
  QVByteReader from(size_t offset) const {
    if (m_failed || offset > m_size) return Failed();
    return QVByteReader(m_data + offset, m_size - offset);
  }
  // The next n bytes as a reader of their own; the cursor moves past them. Fails this reader
  // (and answers a failed one) when fewer remain.
  QVByteReader take(size_t n) {
    if (!need(n)) return Failed();
    QVByteReader part(m_data + m_pos, n);
    m_pos += n;
    return part;
  }
  // The bytes from the cursor to the end, as a reader; the cursor does not move.
  QVByteReader rest() const { return from(m_pos); }
  // A pointer to the next n bytes, valid for exactly n bytes, and the cursor moves past them;
  // null (and the reader failed) when fewer remain.
  const uint8_t* span(size_t n) {
    if (!need(n)) return nullptr;
    const uint8_t* p = m_data + m_pos;
    m_pos += n;
    return p;
  }
  // True when the part [offset, offset + length) lies inside the bytes.
  bool contains(size_t offset, size_t length) const { return offset <= m_size && length <= m_size - offset; }

  // Reads at an offset from the start, leaving the cursor alone; out of range fails the
  // reader and answers 0, like the cursor reads.
  uint8_t u8At(size_t offset) { return at(offset, 1) ? m_data[offset] : 0; }
  uint16_t u16beAt(size_t offset) { return at(offset, 2) ? QVUncheckedU16BE(m_data + offset) : 0; }
  uint32_t u32beAt(size_t offset) { return at(offset, 4) ? QVUncheckedU32BE(m_data + offset) : 0; }
  uint16_t u16leAt(size_t offset) { return at(offset, 2) ? QVUncheckedU16LE(m_data + offset) : 0; }
  uint32_t u32leAt(size_t offset) { return at(offset, 4) ? QVUncheckedU32LE(m_data + offset) : 0; }

  // The status a parser answers for this reader: 0, or -10 after a short read.
  [[nodiscard]] QVStatus status() const { return m_failed ? QVSTATUS_NODATA : QVSTATUS_OK; }

 private:
  static QVByteReader Failed() {
    QVByteReader r(nullptr, 0);
    r.m_failed = true;
    return r;
  }
  bool at(size_t offset, size_t n) {
    if (m_failed || !contains(offset, n)) {
      m_failed = true;
      return false;
    }
    return true;
  }

  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
  bool m_failed = false;
};

// Appends stored bytes to a growing buffer.
class QVByteWriter {
 public:
  std::vector<uint8_t>& buffer() { return m_buf; }
  const std::vector<uint8_t>& buffer() const { return m_buf; }
  size_t size() const { return m_buf.size(); }
  void u8(uint8_t v) { m_buf.push_back(v); }
  void u16be(uint16_t v) {
    u8(uint8_t(v >> 8));
    u8(uint8_t(v));
  }
  void u32be(uint32_t v) {
    u16be(uint16_t(v >> 16));
    u16be(uint16_t(v));
  }
  void u16le(uint16_t v) {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
  }
  void u32le(uint32_t v) {
    u16le(uint16_t(v));
    u16le(uint16_t(v >> 16));
  }
  void bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    m_buf.insert(m_buf.end(), b, b + n);
  }
  void zeros(size_t n) { m_buf.insert(m_buf.end(), n, 0); }
  // Overwrites already written bytes, e.g. an offset table filled in after the data.
  void patchU32be(size_t at, uint32_t v) { QVPutU32BE(m_buf.data() + at, v); }
  void patchU16be(size_t at, uint16_t v) { QVPutU16BE(m_buf.data() + at, v); }

 private:
  std::vector<uint8_t> m_buf;
};
