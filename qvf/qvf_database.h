// The framework's view of a database: one interface for reading and writing big-endian
// fields inside a locked record of a known size, whichever kind of database holds it; the
// serialisation stream reads and writes records through it. Every field is checked against
// the record's size by the core's one implementation (CQVCoreDatabase): a field outside the
// record is refused and nothing outside it is touched.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "core/qv_database.h"
#include "platform/qv_wintypes.h"

class CQVFDatabase {
 public:
  virtual ~CQVFDatabase() {}
  // Virtual so that a test can stand in for a database; both wrappers keep these as they are.
  [[nodiscard]] virtual QVStatus putBytes(uint8_t* block, uint32_t size, const uint8_t* source,
                                          uint32_t offset, uint16_t count) {
    return CQVCoreDatabase::putBytes(block, size, source, offset, count);
  }
  [[nodiscard]] virtual QVStatus putNarrowText(uint8_t* block, uint32_t size, const WCHAR* text,
                                               uint32_t offset, uint16_t count) {
    return CQVCoreDatabase::putNarrowText(block, size, text, offset, count);
  }
  [[nodiscard]] virtual QVStatus getBytes(uint8_t* dest, const uint8_t* block, uint32_t size, uint32_t offset,
                                          uint16_t count) {
    return CQVCoreDatabase::getBytes(dest, block, size, offset, count);
  }
  [[nodiscard]] virtual QVStatus getWideText(WCHAR* dest, const uint8_t* block, uint32_t size,
                                             uint32_t offset, uint16_t count) {
    return CQVCoreDatabase::getWideText(dest, block, size, offset, count);
  }
  [[nodiscard]] virtual QVStatus putBlock(uint8_t* block, uint32_t size, uint32_t offset, const void* source,
                                          uint32_t count) {
    return CQVCoreDatabase::moveIn(block, size, offset, source, count);
  }
  [[nodiscard]] virtual QVStatus getBlock(void* dest, const uint8_t* block, uint32_t size, uint32_t offset,
                                          uint32_t count) {
    return CQVCoreDatabase::moveOut(dest, block, size, offset, count);
  }
  [[nodiscard]] virtual QVStatus putU8(uint8_t* block, uint32_t size, uint32_t offset, uint8_t value) {
    return CQVCoreDatabase::putU8(block, size, offset, value);
  }
  virtual uint8_t getU8(const uint8_t* block, uint32_t size, uint32_t offset) {
    return CQVCoreDatabase::getU8(block, size, offset);
  }
  [[nodiscard]] virtual QVStatus putU16(uint8_t* block, uint32_t size, uint32_t offset, uint16_t value) {
    return CQVCoreDatabase::putU16(block, size, offset, value);
  }
  virtual uint16_t getU16(const uint8_t* block, uint32_t size, uint32_t offset) {
    return CQVCoreDatabase::getU16(block, size, offset);
  }
  [[nodiscard]] virtual QVStatus putU32(uint8_t* block, uint32_t size, uint32_t offset, uint32_t value) {
    return CQVCoreDatabase::putU32(block, size, offset, value);
  }
  virtual uint32_t getU32(const uint8_t* block, uint32_t size, uint32_t offset) {
    return CQVCoreDatabase::getU32(block, size, offset);
  }
  [[nodiscard]] virtual QVStatus putU64(uint8_t* block, uint32_t size, uint32_t offset, uint64_t value) {
    return CQVCoreDatabase::putU64(block, size, offset, value);
  }
  virtual uint64_t getU64(const uint8_t* block, uint32_t size, uint32_t offset) {
    return CQVCoreDatabase::getU64(block, size, offset);
  }
};
