// The stored layout of database files: a 78-byte big-endian header, an entry table (10-byte
// resource entries or 8-byte record entries), 2 filler bytes and the data in table order.
// Shared by the runtime's databases and the packing tool, so both read and write one layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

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
  WCHAR name[QVPDB_NAME_SIZE] = {};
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

// Reads the 78-byte header. -1 when fewer than 78 bytes are given.
QVStatus QVPdbParseHeader(const uint8_t* data, size_t size, QVPdbHeader* out);
// Writes the 78-byte header (the name narrowed through the ANSI code page, cut to 31).
void QVPdbWriteHeader(const QVPdbHeader& header, uint8_t out[QVPDB_HEADER_SIZE]);
// Fills the name field from a UTF-16 name (cut to 31 characters, zero after it).
void QVPdbSetName(QVPdbHeader* header, const WCHAR* name);

// Reads the entry table of n entries from table (the bytes after the header, tableSize of
// them) and checks it against the file length: the table must be whole, and the offsets
// must run 80 + entrySize x n <= off[0] <= off[1] <= ... <= fileLength. Sizes follow from
// the offsets. A resource table that lists one (type, id) twice is damaged as well: a lookup
// would find one copy and a rewrite keep the other. -1 for any violation; nothing is
// allocated beyond n entries.
QVStatus QVPdbParseTable(const uint8_t* table, size_t tableSize, bool resource, uint16_t n,
                         uint64_t fileLength, std::vector<QVPdbTableEntry>* out);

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

// Parses a whole file. The kind follows the header's resource attribute. -1 on any damage.
QVStatus QVPdbParseImage(const uint8_t* data, size_t size, QVPdbImage* out);
// Lays out a whole file: header with the entry count, table with recomputed offsets,
// 2 zero bytes, data in table order. Fails (-1) when there are more than 65535 entries
// or the file would pass 4 GiB.
QVStatus QVPdbBuildImage(const QVPdbImage& image, std::vector<uint8_t>* out);
