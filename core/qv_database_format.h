// The runtime's reader and writer of the stored database layout (base/qv_pdb_layout.h): the
// header, the entry table checked against the file, and whole files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/qv_pdb_layout.h"  // sizes, attributes and the in-memory header, entries and image
#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

// Reads the 78-byte header. -1 when fewer than 78 bytes are given.
[[nodiscard]] QVStatus QVPdbParseHeader(const uint8_t* data, size_t size, QVPdbHeader* out);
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
[[nodiscard]] QVStatus QVPdbParseTable(const uint8_t* table, size_t tableSize, bool resource, uint16_t n,
                                       uint64_t fileLength, std::vector<QVPdbTableEntry>* out);

// Parses a whole file. The kind follows the header's resource attribute. -1 on any damage.
[[nodiscard]] QVStatus QVPdbParseImage(const uint8_t* data, size_t size, QVPdbImage* out);
// Lays out a whole file: header with the entry count, table with recomputed offsets,
// 2 zero bytes, data in table order. Fails (-1) when there are more than 65535 entries
// or the file would pass 4 GiB.
[[nodiscard]] QVStatus QVPdbBuildImage(const QVPdbImage& image, std::vector<uint8_t>* out);
