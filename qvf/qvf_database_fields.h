// The field operations every database wrapper forwards to its core database object; with
// no core object (memory ran out) they answer -1 or 0 and touch nothing.
#pragma once

#include "core/qv_database.h"
#include "qvf/qvf_database.h"

// Implements the fourteen CQVFDatabase operations of a wrapper class over core().
#define QVF_DATABASE_FIELD_FORWARDS                                                                    \
  QVStatus putBytes(uint8_t* b, const uint8_t* s, uint32_t o, uint16_t n) override {                   \
    return core() ? core()->putBytes(b, s, o, n) : QVStatus(QVSTATUS_FAILED);                          \
  }                                                                                                    \
  QVStatus putNarrowText(uint8_t* b, const WCHAR* t, uint32_t o, uint16_t n) override {                \
    return core() ? core()->putNarrowText(b, t, o, n) : QVStatus(QVSTATUS_FAILED);                     \
  }                                                                                                    \
  QVStatus getBytes(uint8_t* d, const uint8_t* b, uint32_t o, uint16_t n) override {                   \
    return core() ? core()->getBytes(d, b, o, n) : QVStatus(QVSTATUS_FAILED);                          \
  }                                                                                                    \
  QVStatus getWideText(WCHAR* d, const uint8_t* b, uint32_t o, uint16_t n) override {                  \
    return core() ? core()->getWideText(d, b, o, n) : QVStatus(QVSTATUS_FAILED);                       \
  }                                                                                                    \
  QVStatus putBlock(uint8_t* b, uint32_t o, const void* s, uint32_t n) override {                      \
    return core() ? core()->moveIn(b, o, s, n) : QVStatus(QVSTATUS_FAILED);                            \
  }                                                                                                    \
  QVStatus getBlock(void* d, const uint8_t* b, uint32_t o, uint32_t n) override {                      \
    return core() ? core()->moveOut(d, b, o, n) : QVStatus(QVSTATUS_FAILED);                           \
  }                                                                                                    \
  QVStatus putU8(uint8_t* b, uint32_t o, uint8_t v) override {                                         \
    return core() ? core()->putU8(b, o, v) : QVStatus(QVSTATUS_FAILED);                                \
  }                                                                                                    \
  uint8_t getU8(const uint8_t* b, uint32_t o) override { return core() ? core()->getU8(b, o) : 0; }    \
  QVStatus putU16(uint8_t* b, uint32_t o, uint16_t v) override {                                       \
    return core() ? core()->putU16(b, o, v) : QVStatus(QVSTATUS_FAILED);                               \
  }                                                                                                    \
  uint16_t getU16(const uint8_t* b, uint32_t o) override { return core() ? core()->getU16(b, o) : 0; } \
  QVStatus putU32(uint8_t* b, uint32_t o, uint32_t v) override {                                       \
    return core() ? core()->putU32(b, o, v) : QVStatus(QVSTATUS_FAILED);                               \
  }                                                                                                    \
  uint32_t getU32(const uint8_t* b, uint32_t o) override { return core() ? core()->getU32(b, o) : 0; } \
  QVStatus putU64(uint8_t* b, uint32_t o, uint64_t v) override {                                       \
    return core() ? core()->putU64(b, o, v) : QVStatus(QVSTATUS_FAILED);                               \
  }                                                                                                    \
  uint64_t getU64(const uint8_t* b, uint32_t o) override { return core() ? core()->getU64(b, o) : 0; }
