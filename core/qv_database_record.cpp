// The record database: entries by position, read whole at open and written whole (and
// atomically) at save and close, with the same table checks as the resource database.
#include <algorithm>
#include <cstring>
#include <new>

#include "base/qv_bytes.h"
#include "core/qv_database.h"
#include "core/qv_database_internal.h"

// Holds a record database in memory between open and close: open loads the records, callers work
// on the buffers directly, and save or close writes the complete file back. Creating a file does
// not open it. The open flag decides whether close, the destructor and deletion touch the file at
// all.
CQVRecordDatabase* QVNewRecordDatabase() { return new (std::nothrow) CQVRecordDatabaseWin32(); }

CQVRecordDatabaseWin32::CQVRecordDatabaseWin32() : m_core(new CQVCoreDatabaseWin32()) {}

CQVRecordDatabaseWin32::~CQVRecordDatabaseWin32() {
  // A destructor cannot answer: an owner that must know the write worked closes first.
  if (m_open) (void)close();
}

QVStatus CQVRecordDatabaseWin32::create(const WCHAR* name, uint32_t creator, uint32_t type) {
  return QVDbCreateFile(name, creator, type, QVPDB_ATTRIBUTES_RECORD);
}

QVStatus CQVRecordDatabaseWin32::open(const WCHAR* name, uint32_t creator, uint32_t type, uint8_t anyName) {
  // The database already open is left as it is.
  if (m_open) return QVSTATUS_DBNOTFOUND;
  m_header = QVPdbHeader();
  m_records.clear();
  QVPdbHeader h;
  QVFile* f = QVDbOpenMatching(name, creator, type, anyName != 0, &h, m_path);
  if (!f) {
    m_path[0] = 0;
    return QVSTATUS_DBNOTFOUND;
  }
  std::vector<QVPdbTableEntry> table;
  bool ok = QVDbReadTable(f, h, false, &table) == QVSTATUS_OK;
  const size_t n = h.count;
  if (ok) {
    m_records.resize(n);
    for (size_t i = 0; i < n && ok; ++i) {
      Record& r = m_records[i];
      r.attributes = table[i].attributes;
      r.size = table[i].size;
      // At least one byte is allocated, so an empty record still has a pointer and null from
      // getRecord means a bad index.
      r.data.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(r.size, 1)]);
      ok = r.data && QVFileSeek(f, table[i].offset, SEEK_SET) == 0 &&
           (r.size == 0 || QVFileRead(r.data.get(), 1, r.size, f) == r.size);
    }
  }
  (void)QVFileClose(f);  // read only: closing it cannot lose anything
  if (!ok) {
    m_records.clear();
    return QVSTATUS_FAILED;
  }
  // Set only after every record has loaded, so a partly read file is never written back.
  m_header = h;
  m_open = 1;
  return QVSTATUS_OK;
}

QVStatus CQVRecordDatabaseWin32::write() {
  const size_t n = m_records.size();
  uint64_t offset = QVPdbDataStart(false, n);
  QVByteWriter w;
  if (!QVDbBeginFile(m_header, n, &w)) return QVSTATUS_FAILED;
  for (const auto& r : m_records) {
    // Tested before the cast for each entry; the test after the loop covers the end of the last
    // record. With two records the first offset is 96, and a 10-byte first record puts the second
    // at 106.
    if (offset > 0xFFFFFFFFull) return QVSTATUS_FAILED;
    w.u32be(uint32_t(offset));
    w.u8(r.attributes);
    w.zeros(3);
    offset += r.size;
  }
  if (offset > 0xFFFFFFFFull) return QVSTATUS_FAILED;
  return QVDbWriteFile(m_path, &w, m_records);
}

QVStatus CQVRecordDatabaseWin32::save() {
  if (!m_open) return QVSTATUS_FAILED;
  return write();
}

// The records are dropped even when the write fails. A caller that wants to try again must call
// save first and close after it succeeds.
QVStatus CQVRecordDatabaseWin32::close() {
  QVStatus st = QVSTATUS_FAILED;
  if (m_open) {
    st = write();
    m_open = 0;
  }
  m_records.clear();
  return st;
}

QVStatus CQVRecordDatabaseWin32::deleteDatabase() {
  if (m_open) {
    // Answers 0 either way; a file that cannot be deleted stays as it was.
    (void)QVFileDelete(QVPathToUtf8(m_path));
    // Clearing the flag keeps the destructor from writing the deleted file again.
    m_open = 0;
    m_path[0] = 0;
    m_header = QVPdbHeader();
  }
  m_records.clear();
  return QVSTATUS_OK;
}

uint16_t CQVRecordDatabaseWin32::getRecordCount() { return uint16_t(m_records.size()); }

// The database owns the buffer. Adding records does not move it, but closing, deleting or
// reopening frees it.
uint8_t* CQVRecordDatabaseWin32::getRecord(uint16_t index) {
  return index < m_records.size() ? m_records[index].data.get() : nullptr;
}

uint16_t CQVRecordDatabaseWin32::getRecordSize(uint16_t index) {
  return index < m_records.size() ? uint16_t(m_records[index].size & 0xFFFF) : 0;
}

uint8_t* CQVRecordDatabaseWin32::newRecord(uint32_t size, uint16_t* indexOut) {
  // Keeps the count within the 16 bits that the header and getRecordCount can hold.
  if (m_records.size() >= 0xFFFF) return nullptr;
  Record r;
  r.size = size;
  // The trailing parentheses zero the new record's bytes.
  r.data.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(size, 1)]());
  if (!r.data) return nullptr;
  if (indexOut) *indexOut = uint16_t(m_records.size());
  m_records.push_back(std::move(r));
  return m_records.back().data.get();
}

// Nothing is left to fetch, since open has read every record.
QVStatus CQVRecordDatabaseWin32::readRecord() { return QVSTATUS_OK; }
