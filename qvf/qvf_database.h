// The framework's view of a database: one interface for reading and writing big-endian
// fields inside a locked record, whichever kind of database holds it; the serialisation
// stream reads and writes records through it.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

class CQVFDatabase {
 public:
  virtual ~CQVFDatabase() {}
  virtual QVStatus putBytes(uint8_t* block, const uint8_t* source, uint32_t offset, uint16_t count) = 0;
  virtual QVStatus putNarrowText(uint8_t* block, const WCHAR* text, uint32_t offset, uint16_t count) = 0;
  virtual QVStatus getBytes(uint8_t* dest, const uint8_t* block, uint32_t offset, uint16_t count) = 0;
  virtual QVStatus getWideText(WCHAR* dest, const uint8_t* block, uint32_t offset, uint16_t count) = 0;
  virtual QVStatus putBlock(uint8_t* block, uint32_t offset, const void* source, uint32_t count) = 0;
  virtual QVStatus getBlock(void* dest, const uint8_t* block, uint32_t offset, uint32_t count) = 0;
  virtual QVStatus putU8(uint8_t* block, uint32_t offset, uint8_t value) = 0;
  virtual uint8_t getU8(const uint8_t* block, uint32_t offset) = 0;
  virtual QVStatus putU16(uint8_t* block, uint32_t offset, uint16_t value) = 0;
  virtual uint16_t getU16(const uint8_t* block, uint32_t offset) = 0;
  virtual QVStatus putU32(uint8_t* block, uint32_t offset, uint32_t value) = 0;
  virtual uint32_t getU32(const uint8_t* block, uint32_t offset) = 0;
  virtual QVStatus putU64(uint8_t* block, uint32_t offset, uint64_t value) = 0;
  virtual uint64_t getU64(const uint8_t* block, uint32_t offset) = 0;
};
