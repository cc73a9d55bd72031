// The resource database: entries by (type, id), read whole at open or on demand in lazy
// mode, written whole (and atomically) at save and close. The entry table of a file is
// checked against the file's length before anything is allocated from it.
#include <algorithm>
#include <cstring>
#include <new>

#include "base/qv_bytes.h"
#include "core/qv_database.h"
#include "core/qv_database_internal.h"

namespace {
constexpr size_t kTableStep = 40;  // the table grows in steps of 40 entries
constexpr uint16_t kNoId = 0xFFFF;
}  // namespace

CQVResourceDatabase* QVNewResourceDatabase() { return new (std::nothrow) CQVResourceDatabaseWin32(); }

CQVResourceDatabaseWin32::CQVResourceDatabaseWin32() : m_core(new CQVCoreDatabaseWin32()) {}

CQVResourceDatabaseWin32::~CQVResourceDatabaseWin32() {
  // A destructor cannot answer: an owner that must know the write worked closes first.
  if (m_open) (void)close();
}

void CQVResourceDatabaseWin32::reserveFor(size_t n) {
  if (m_entries.capacity() < n) m_entries.reserve((n / kTableStep + 1) * kTableStep);
}

void CQVResourceDatabaseWin32::freeAll() {
  m_entries.clear();
  m_entries.shrink_to_fit();
}

CQVResourceDatabaseWin32::Entry* CQVResourceDatabaseWin32::find(uint32_t type, uint16_t id) {
  for (auto& e : m_entries)
    if (e.type == type && e.id == id) return &e;
  return nullptr;
}

const CQVResourceDatabaseWin32::Entry* CQVResourceDatabaseWin32::find(uint32_t type, uint16_t id) const {
  for (const auto& e : m_entries)
    if (e.type == type && e.id == id) return &e;
  return nullptr;
}

bool CQVResourceDatabaseWin32::isLoaded(uint32_t type, uint16_t id) const {
  const Entry* e = find(type, id);
  return e && e->data;
}

QVStatus CQVResourceDatabaseWin32::create(const WCHAR* name, uint32_t creator, uint32_t type) {
  QVStatus st = QVDbCreateFile(name, creator, type, QVPDB_ATTRIBUTES_RESOURCE);
  if (st != QVSTATUS_OK) return st;
  reserveFor(kTableStep - 1);
  return QVSTATUS_OK;
}

QVStatus CQVResourceDatabaseWin32::open(const WCHAR* name, uint32_t creator, uint32_t type, uint8_t lazy,
                                        uint8_t anyName) {
  if (m_open) return QVSTATUS_DBNOTFOUND;
  m_header = QVPdbHeader();
  m_lazy = lazy ? 1 : 0;
  freeAll();
  QVPdbHeader h;
  QVFile* f = QVDbOpenMatching(name, creator, type, anyName != 0, &h, m_path);
  if (!f) {
    m_path[0] = 0;
    return QVSTATUS_DBNOTFOUND;
  }
  // Anything past the header fails as -1 and leaves the database closed, the path naming the file.
  std::vector<QVPdbTableEntry> table;
  bool ok = QVDbReadTable(f, h, true, &table) == QVSTATUS_OK;
  const size_t n = h.count;
  if (ok) {
    reserveFor(n + kTableStep);
    m_entries.resize(n);
    for (size_t i = 0; i < n && ok; ++i) {
      Entry& e = m_entries[i];
      e.type = table[i].type;
      e.id = table[i].id;
      e.offset = table[i].offset;
      e.size = table[i].size;
      if (m_lazy) continue;
      e.data.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(e.size, 1)]);
      ok = e.data && QVFileSeek(f, e.offset, SEEK_SET) == 0 &&
           (e.size == 0 || QVFileRead(e.data.get(), 1, e.size, f) == e.size);
    }
  }
  (void)QVFileClose(f);  // read only: closing it cannot lose anything
  if (!ok) {
    freeAll();
    m_lazy = 0;
    return QVSTATUS_FAILED;
  }
  m_header = h;
  m_open = 1;
  return QVSTATUS_OK;
}

QVStatus CQVResourceDatabaseWin32::loadEntry(Entry* e) {
  if (e->data) return QVSTATUS_OK;
  // Entries added in memory (offset 0) have nothing in the file to come back from.
  if (!m_open || e->offset < QVPDB_HEADER_SIZE) return QVSTATUS_FAILED;
  QVFile* f = QVFileOpenW(m_path, "rb");
  if (!f) return QVSTATUS_FAILED;
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[std::max<uint32_t>(e->size, 1)]);
  // The file may have changed since the table was read: check the entry still fits.
  const int64_t length = QVFileLength(f);
  bool ok = data && length >= 0 && uint64_t(e->offset) + e->size <= uint64_t(length) &&
            QVFileSeek(f, e->offset, SEEK_SET) == 0 &&
            (e->size == 0 || QVFileRead(data.get(), 1, e->size, f) == e->size);
  (void)QVFileClose(f);  // read only
  if (!ok) return QVSTATUS_FAILED;
  e->data = std::move(data);
  return QVSTATUS_OK;
}

QVStatus CQVResourceDatabaseWin32::write() {
  const size_t n = m_entries.size();
  uint64_t offset = QVPdbDataStart(true, n);
  QVByteWriter w;
  if (!QVDbBeginFile(m_header, n, &w)) return QVSTATUS_FAILED;
  for (const auto& e : m_entries) {
    if (!e.data && e.size) return QVSTATUS_FAILED;  // never write a hole
    if (offset > 0xFFFFFFFFull) return QVSTATUS_FAILED;
    w.u32be(e.type);
    w.u16be(e.id);
    w.u32be(uint32_t(offset));
    offset += e.size;
  }
  if (offset > 0xFFFFFFFFull) return QVSTATUS_FAILED;
  return QVDbWriteFile(m_path, &w, m_entries);
}

QVStatus CQVResourceDatabaseWin32::save() {
  if (!m_open || m_lazy) return QVSTATUS_FAILED;
  return write();
}

QVStatus CQVResourceDatabaseWin32::close() {
  if (!m_open) {
    freeAll();
    return QVSTATUS_FAILED;
  }
  QVStatus st = m_lazy ? QVStatus(QVSTATUS_OK) : write();
  m_open = 0;
  freeAll();
  return st;
}

void CQVResourceDatabaseWin32::discard() {
  m_open = 0;
  freeAll();
}

QVStatus CQVResourceDatabaseWin32::deleteDatabase() {
  if (!m_open) return QVSTATUS_OK;
  freeAll();
  // Answers 0 either way; a file that cannot be deleted stays as it was.
  (void)QVFileDelete(QVPathToUtf8(m_path));
  m_open = 0;
  m_path[0] = 0;
  m_header = QVPdbHeader();
  return QVSTATUS_OK;
}

QVStatus CQVResourceDatabaseWin32::addResource(uint32_t type, uint16_t id, uint32_t size, const void* data) {
  if (getResource(type, id)) return QVSTATUS_FAILED;
  if (m_entries.size() >= 0xFFFF) return QVSTATUS_FAILED;
  if (size && !data) return QVSTATUS_FAILED;
  Entry e;
  e.type = type;
  e.id = id;
  e.size = size;
  e.data.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(size, 1)]);
  if (!e.data) return QVSTATUS_FAILED;
  if (size) std::memcpy(e.data.get(), data, size);
  reserveFor(m_entries.size() + 1);
  m_entries.push_back(std::move(e));
  return QVSTATUS_OK;
}

QVStatus CQVResourceDatabaseWin32::resizeResource(uint32_t type, uint16_t id, uint32_t newSize) {
  Entry* e = find(type, id);
  if (!e || loadEntry(e) != QVSTATUS_OK) return QVSTATUS_FAILED;
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[std::max<uint32_t>(newSize, 1)]);
  if (!data) return QVSTATUS_FAILED;
  std::memset(data.get(), 0, std::max<uint32_t>(newSize, 1));
  std::memcpy(data.get(), e->data.get(), std::min(e->size, newSize));
  e->data = std::move(data);
  e->size = newSize;
  return QVSTATUS_OK;
}

QVStatus CQVResourceDatabaseWin32::removeResource(uint32_t type, uint16_t id) {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].type == type && m_entries[i].id == id) {
      m_entries.erase(m_entries.begin() + long(i));
      return QVSTATUS_OK;
    }
  }
  return QVSTATUS_FAILED;
}

uint8_t* CQVResourceDatabaseWin32::getResource(uint32_t type, uint16_t id) {
  if (id == kNoId) return nullptr;
  Entry* e = find(type, id);
  if (!e || loadEntry(e) != QVSTATUS_OK) return nullptr;
  return e->data.get();
}

uint16_t CQVResourceDatabaseWin32::readResource(uint32_t type, uint16_t id, uint16_t maximum, void* buffer) {
  Entry* e = find(type, id);
  if (!e || !buffer || loadEntry(e) != QVSTATUS_OK) return 0;
  uint16_t n = std::min<uint16_t>(uint16_t(e->size & 0xFFFF), maximum);
  if (n) std::memcpy(buffer, e->data.get(), n);
  return n;
}

uint16_t CQVResourceDatabaseWin32::getResourceSize(uint32_t type, uint16_t id) {
  const Entry* e = find(type, id);
  return e ? uint16_t(e->size & 0xFFFF) : 0;
}

uint32_t CQVResourceDatabaseWin32::getResourceSize32(uint32_t type, uint16_t id) {
  const Entry* e = find(type, id);
  return e ? e->size : 0;
}

QVStatus CQVResourceDatabaseWin32::releaseResource(uint32_t, uint16_t) { return QVSTATUS_FAILED; }

QVStatus CQVResourceDatabaseWin32::loadResource(uint32_t type, uint16_t id) {
  Entry* e = find(type, id);
  if (!e) return QVSTATUS_NOTFOUND;
  return loadEntry(e);
}

QVStatus CQVResourceDatabaseWin32::unloadResource(uint32_t type, uint16_t id) {
  Entry* e = find(type, id);
  if (!e) return QVSTATUS_NOTFOUND;
  m_lazy = 1;  // the entry's data is gone from memory: the file must not be rewritten
  e->data.reset();
  return QVSTATUS_OK;
}

QVStatus CQVResourceDatabaseWin32::loadAll() {
  // An entry that cannot be read stays unloaded (its lookups fail); loadAll answers 0.
  for (auto& e : m_entries) (void)loadEntry(&e);
  return QVSTATUS_OK;
}

QVStatus CQVResourceDatabaseWin32::unloadAll() {
  m_lazy = 1;
  for (auto& e : m_entries) e.data.reset();
  return QVSTATUS_OK;
}
