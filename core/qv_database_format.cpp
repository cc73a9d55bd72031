// Database file layout (see qv_database_format.h), read only through the bounded reader.
#include "core/qv_database_format.h"

#include <algorithm>
#include <utility>

#include "base/qv_bytes.h"
#include "core/qv_strings.h"

// Converts between the bytes of a database file and its header, entry table and whole image,
// keeping no state between calls. Parsing runs from header to table to data, and the header's
// count and resource attribute decide how the table is read. Building goes the other way and works
// out count and offsets afresh from the entries. The field order in the header reader and writer
// must stay the same, as must that of the two table loops.
QVStatus QVPdbParseHeader(const uint8_t* data, size_t size, QVPdbHeader* out) {
  if (!data || size < QVPDB_HEADER_SIZE) return QVSTATUS_FAILED;
  QVByteReader r(data, QVPDB_HEADER_SIZE);
  QVPdbHeader h;
  // Bytes after the first zero are dropped, so leftovers in the name field never reach the name in
  // memory.
  bool ended = false;
  for (size_t i = 0; i < QVPDB_NAME_SIZE; ++i) {
    uint8_t c = r.u8();
    if (c == 0) ended = true;
    h.name[i] = ended ? 0 : QVWidenAnsi(c);
  }
  h.name[QVPDB_NAME_SIZE - 1] = 0;  // a full field without its zero still ends here
  h.attributes = r.u16be();
  h.version = r.u16be();
  h.creationDate = r.u32be();
  h.modificationDate = r.u32be();
  h.backupDate = r.u32be();
  h.modificationNumber = r.u32be();
  h.appInfo = r.u32be();
  h.sortInfo = r.u32be();
  h.type = r.u32be();
  h.creator = r.u32be();
  h.uniqueIdSeed = r.u32be();
  h.nextRecordList = r.u32be();
  h.count = r.u16be();
  // One check after the last read covers the whole header, and out is written only when it passes.
  if (!r.ok()) return QVSTATUS_FAILED;
  *out = h;
  return QVSTATUS_OK;
}

void QVPdbWriteHeader(const QVPdbHeader& h, uint8_t out[QVPDB_HEADER_SIZE]) {
  size_t i = 0;
  for (; i < QVPDB_MAX_NAME && h.name[i]; ++i) out[i] = QVNarrowAnsi(h.name[i]);
  for (; i < QVPDB_NAME_SIZE; ++i) out[i] = 0;
  // The name field takes 32 bytes. With two 16-bit fields, ten 32-bit fields and the count, that
  // makes 32 + 4 + 40 + 2 = 78.
  uint8_t* p = out + 32;
  QVPutU16BE(p, h.attributes);
  p += 2;
  QVPutU16BE(p, h.version);
  p += 2;
  for (uint32_t v : {h.creationDate, h.modificationDate, h.backupDate, h.modificationNumber, h.appInfo,
                     h.sortInfo, h.type, h.creator, h.uniqueIdSeed, h.nextRecordList}) {
    QVPutU32BE(p, v);
    p += 4;
  }
  QVPutU16BE(p, h.count);
}

// A null name gives a field of zeros.
void QVPdbSetName(QVPdbHeader* header, const WCHAR* name) {
  size_t i = 0;
  for (; name && i < QVPDB_MAX_NAME && name[i]; ++i) header->name[i] = name[i];
  for (; i < QVPDB_NAME_SIZE; ++i) header->name[i] = 0;
}

namespace {
// True when two entries of a resource table have one type and id.
bool ListsAnEntryTwice(const std::vector<QVPdbTableEntry>& table) {
  // Sorts copies of the keys, because the table must stay in file order for the sizes to be worked
  // out from neighbouring offsets.
  std::vector<std::pair<uint32_t, uint16_t>> keys;
  keys.reserve(table.size());
  for (const QVPdbTableEntry& e : table) keys.emplace_back(e.type, e.id);
  std::sort(keys.begin(), keys.end());
  return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}
}  // namespace

QVStatus QVPdbParseTable(const uint8_t* table, size_t tableSize, bool resource, uint16_t n,
                         uint64_t fileLength, std::vector<QVPdbTableEntry>* out) {
  out->clear();
  const size_t entrySize = resource ? QVPDB_RESOURCE_ENTRY_SIZE : QVPDB_RECORD_ENTRY_SIZE;
  const uint64_t dataStart = QVPdbDataStart(resource, n);
  if (fileLength < dataStart) return QVSTATUS_FAILED;  // the table and filler must be there
  QVByteReader r(table, tableSize);
  // Checked before the resize, so a short table costs no allocation.
  if (!r.need(size_t(n) * entrySize)) return QVSTATUS_FAILED;
  out->resize(n);
  // Starting at the data area keeps the first entry from pointing into the header or table.
  uint64_t previous = dataStart;
  for (uint16_t i = 0; i < n; ++i) {
    QVPdbTableEntry& e = (*out)[i];
    if (resource) {
      e.type = r.u32be();
      e.id = r.u16be();
      e.offset = r.u32be();
    } else {
      e.offset = r.u32be();
      e.attributes = r.u8();
      r.skip(3);  // unique id: not kept
    }
    // Equal offsets are allowed and mean an empty entry; an offset equal to the file length is an
    // empty last one.
    if (e.offset < previous || e.offset > fileLength) {
      out->clear();
      return QVSTATUS_FAILED;
    }
    previous = e.offset;
  }
  if (!r.ok() || (resource && ListsAnEntryTwice(*out))) {
    out->clear();
    return QVSTATUS_FAILED;
  }
  for (uint16_t i = 0; i < n; ++i) {
    // An entry ends where the next begins, and the last at the end of the file. Two records at 96
    // and 100 in a 110-byte file get sizes 4 and 10.
    uint64_t end = i + 1 < n ? (*out)[i + 1].offset : fileLength;
    (*out)[i].size = uint32_t(end - (*out)[i].offset);
  }
  return QVSTATUS_OK;
}

QVStatus QVPdbParseImage(const uint8_t* data, size_t size, QVPdbImage* out) {
  const QVByteReader file(data, data ? size : 0);
  QVPdbImage img;
  if (QVPdbParseHeader(file.data(), file.size(), &img.header) != QVSTATUS_OK) return QVSTATUS_FAILED;
  img.resource = (img.header.attributes & QVPDB_ATTR_RESOURCE) != 0;
  const QVByteReader afterHeader = file.from(QVPDB_HEADER_SIZE);
  std::vector<QVPdbTableEntry> table;
  if (QVPdbParseTable(afterHeader.data(), afterHeader.size(), img.resource, img.header.count, file.size(),
                      &table) != QVSTATUS_OK)
    return QVSTATUS_FAILED;
  img.entries.resize(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    QVPdbImageEntry& e = img.entries[i];
    e.type = table[i].type;
    e.id = table[i].id;
    e.attributes = table[i].attributes;
    // Offsets count from the start of the file, so this uses the whole file and not the part after
    // the header.
    QVByteReader bytes = file.sub(table[i].offset, table[i].size);
    if (!bytes.ok()) return QVSTATUS_FAILED;  // the table check keeps every entry inside
    const uint8_t* p = bytes.span(bytes.size());
    // The bytes are copied, so the image stays valid after the caller frees data.
    e.data.assign(p, p + bytes.size());
  }
  *out = std::move(img);
  return QVSTATUS_OK;
}

QVStatus QVPdbBuildImage(const QVPdbImage& image, std::vector<uint8_t>* out) {
  const size_t n = image.entries.size();
  if (n > 0xFFFF) return QVSTATUS_FAILED;
  uint64_t total = QVPdbDataStart(image.resource, n);
  for (const auto& e : image.entries) total += e.data.size();
  // Offsets are stored in 32 bits, hence the limit. Both limits are tested before out is cleared,
  // so a refused image leaves it untouched.
  if (total > 0xFFFFFFFFull) return QVSTATUS_FAILED;
  out->clear();
  out->reserve(size_t(total));
  QVPdbHeader h = image.header;
  h.count = uint16_t(n);
  out->resize(QVPDB_HEADER_SIZE);
  QVPdbWriteHeader(h, out->data());
  QVByteWriter w;
  uint32_t offset = uint32_t(QVPdbDataStart(image.resource, n));
  for (const auto& e : image.entries) {
    if (image.resource) {
      w.u32be(e.type);
      w.u16be(e.id);
      w.u32be(offset);
    } else {
      w.u32be(offset);
      w.u8(e.attributes);
      w.zeros(3);
    }
    // Two resources start at 80 + 2 x 10 = 100; if the first has 5 bytes, the second gets offset
    // 105.
    offset += uint32_t(e.data.size());
  }
  w.zeros(2);
  out->insert(out->end(), w.buffer().begin(), w.buffer().end());
  // Must follow the order of the table loop, or the offsets would point at other entries' data.
  for (const auto& e : image.entries) out->insert(out->end(), e.data.begin(), e.data.end());
  return QVSTATUS_OK;
}
