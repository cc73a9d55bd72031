// The stored layout of database files as plain data: a 78-byte big-endian header, an entry
// table (10-byte resource entries or 8-byte record entries), 2 filler bytes and the data in
// table order. The runtime's databases and the packing tool's writer both hold databases in
// these records; each lays out and parses the bytes with its own code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t QVPDB_HEADER_SIZE = 78;
constexpr size_t QVPDB_NAME_SIZE = 32;
constexpr size_t QVPDB_RESOURCE_ENTRY_SIZE = 10;
constexpr size_t QVPDB_RECORD_ENTRY_SIZE = 8;
constexpr uint16_t QVPDB_ATTR_RESOURCE = 0x0001;  // set in resource databases (attributes 9)
constexpr uint16_t QVPDB_ATTRIBUTES_RESOURCE = 9;
constexpr uint16_t QVPDB_ATTRIBUTES_RECORD = 8;
constexpr size_t QVPDB_MAX_NAME = 31;

// The header as held in memory; the name is widened from its 8-bit bytes.
struct QVPdbHeader {
  char16_t name[QVPDB_NAME_SIZE] = {};
  uint16_t attributes = 0;
  uint16_t version = 0;
  uint32_t creationDate = 0;
  uint32_t modificationDate = 0;
  uint32_t backupDate = 0;
  uint32_t modificationNumber = 0;
  uint32_t appInfo = 0;
  uint32_t sortInfo = 0;
  uint32_t type = 0;
  uint32_t creator = 0;
  uint32_t uniqueIdSeed = 0;
  uint32_t nextRecordList = 0;
  uint16_t count = 0;
};

// One entry of the table, with the size that the next offset (or the file length) gives.
struct QVPdbTableEntry {
  uint32_t type = 0;       // resource entries
  uint16_t id = 0;         // resource entries
  uint8_t attributes = 0;  // record entries
  uint32_t offset = 0;
  uint32_t size = 0;
};

// Size of the header, table and filler for n entries.
constexpr size_t QVPdbDataStart(bool resource, size_t n) {
  return QVPDB_HEADER_SIZE + n * (resource ? QVPDB_RESOURCE_ENTRY_SIZE : QVPDB_RECORD_ENTRY_SIZE) + 2;
}

// A whole database as plain data, for writers that build a file at once.
struct QVPdbImageEntry {
  uint32_t type = 0;       // resource entries
  uint16_t id = 0;         // resource entries
  uint8_t attributes = 0;  // record entries
  std::vector<uint8_t> data;
};
struct QVPdbImage {
  QVPdbHeader header;
  bool resource = true;
  std::vector<QVPdbImageEntry> entries;
};
