// The resource manager, its sources and the handles they answer. The remap ('aRIL') and
// graphics-mode ('aGML') lists are read from each source through the bounded reader and
// skipped when their counts do not fit the resource.
#include "core/qv_resource.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/qv_bytes.h"
#include "core/qv_core_context.h"
#include "core/qv_database.h"
#include "core/qv_resource_internal.h"
#include "core/qv_strings.h"

// ---- CQVResourceHandle ----------------------------------------------------------------

CQVResourceHandle::CQVResourceHandle(CQVResourceSource* source, uint32_t type, uint16_t id, const void* data,
                                     uint32_t size)
    : m_source(source), m_data(static_cast<const uint8_t*>(data)), m_size(size), m_type(type), m_id(id) {}

CQVResourceHandle::~CQVResourceHandle() {}

void CQVResourceHandle::adoptBlock(std::unique_ptr<uint8_t[]> block, bool isWideText) {
  m_block = std::move(block);
  m_dataIsWideText = isWideText;
}

void CQVResourceHandle::clear() {
  m_data = nullptr;
  m_size = 0;
  m_wide = nullptr;
  m_dataIsWideText = false;
  m_block.reset();
}

void CQVResourceHandle::release() {
  m_wideBuffer.reset();
  m_wide = nullptr;
  if (m_source && m_data) m_source->releaseResource(this);
  m_block.reset();
  m_data = nullptr;
  m_size = 0;
}

const WCHAR* CQVResourceHandle::wideText() {
  if (m_wide) return m_wide;
  if (!m_data) return nullptr;
  if (m_dataIsWideText) {
    m_wide = reinterpret_cast<const WCHAR*>(m_data);
    return m_wide;
  }
  if (m_type == QVRES_TSTR) {
    // A 'tSTR' stored in a database: big-endian UTF-16, copied so it is aligned and ended.
    const size_t units = m_size / 2;
    m_wideBuffer.reset(new (std::nothrow) WCHAR[units + 1]());
    if (!m_wideBuffer) return nullptr;
    for (size_t i = 0; i < units; ++i) m_wideBuffer[i] = WCHAR(QVUncheckedU16BE(m_data + 2 * i));
  } else {
    // 8-bit text up to its zero byte or the end of the data; one unit more for the zero
    // that a text stored without one lacks.
    m_wideBuffer.reset(new (std::nothrow) WCHAR[size_t(m_size) + 1]());
    if (!m_wideBuffer) return nullptr;
    for (uint32_t i = 0; i < m_size && m_data[i]; ++i) m_wideBuffer[i] = QVWidenAnsi(m_data[i]);
  }
  m_wide = m_wideBuffer.get();
  return m_wide;
}

uint16_t CQVResourceHandle::textLength() {
  const WCHAR* t = wideText();
  if (!t) return 0;
  size_t n = 0;
  while (t[n] && n < 0xFFFF) ++n;
  return uint16_t(n);
}

uint16_t CQVResourceHandle::copyText(uint16_t n, WCHAR* buffer) {
  if (n == 0 || !buffer) return 0;
  const WCHAR* t = wideText();
  if (!t) return 0;
  uint16_t count = std::min<uint16_t>(textLength(), uint16_t(n - 1));
  std::memcpy(buffer, t, count * sizeof(WCHAR));
  buffer[count] = 0;
  return count;
}

// ---- CQVResourceSourcePDB ----------------------------------------------------------------

CQVResourceSourcePDB::CQVResourceSourcePDB(const WCHAR* name, uint32_t creator, uint32_t type, bool whole) {
  m_db = QVNewResourceDatabase();
  if (m_db && m_db->open(name, creator, type, whole ? 0 : 1, 0) != QVSTATUS_OK) {
    delete m_db;
    m_db = nullptr;
  }
}

CQVResourceSourcePDB::~CQVResourceSourcePDB() { delete m_db; }

CQVResourceHandle* CQVResourceSourcePDB::getResource(uint32_t type, uint16_t id) {
  if (id == QVRES_NO_ID || !m_db) return nullptr;
  uint8_t* data = m_db->getResource(type, id);
  if (!data) return nullptr;
  return new (std::nothrow) CQVResourceHandle(this, type, id, data, m_db->getResourceSize32(type, id));
}

QVStatus CQVResourceSourcePDB::releaseResource(CQVResourceHandle* handle) {
  if (!handle) return QVSTATUS_FAILED;
  if (m_db) m_db->releaseResource(handle->type(), handle->id());
  handle->clear();
  return QVSTATUS_OK;
}

QVStatus CQVResourceSourcePDB::loadResources(const QVResourceRef* list, size_t count) {
  if (!m_db) return QVSTATUS_FAILED;
  for (size_t i = 0; i < count; ++i) m_db->loadResource(list[i].type, list[i].id);
  return QVSTATUS_OK;
}

QVStatus CQVResourceSourcePDB::loadAll() { return m_db ? m_db->loadAll() : QVStatus(QVSTATUS_FAILED); }
QVStatus CQVResourceSourcePDB::unloadAll() { return m_db ? m_db->unloadAll() : QVStatus(QVSTATUS_FAILED); }

// ---- CQVResourceManager ------------------------------------------------------------------

CQVResourceManager* QVGetResourceManager() { return &g_core.resources; }

CQVResourceManager::~CQVResourceManager() { reset(); }

void CQVResourceManager::reset() {
  QVResourceDeleteSamples();  // samples hold handles into the sources
  for (CQVResourceSource* s : m_sources) delete s;
  m_sources.clear();
  m_modes.clear();
  m_remaps.clear();
  m_mode = 0;
  m_language = 0;
}

QVStatus CQVResourceManager::readLists(CQVResourceSource* source) {
  if (CQVResourceHandle* h = source->getResource(QVRES_ARIL, 1)) {
    QVByteReader r(h->data(), h->size());
    r.skip(2);
    const int16_t count = r.i16be();
    const int16_t entrySize = r.i16be();
    // A list whose count or entry size does not fit the resource is skipped whole.
    if (r.ok() && count >= 0 && entrySize >= 12 && 6 + uint64_t(count) * uint64_t(entrySize) <= h->size()) {
      for (int16_t i = 0; i < count; ++i) {
        QVByteReader e(h->data() + 6 + size_t(i) * size_t(entrySize), 12);
        const int16_t mode = e.i16be();
        const uint32_t type = e.u32be();
        const uint16_t language = e.u16be();
        const uint16_t id = e.u16be();
        const uint16_t replacement = e.u16be();
        if ((mode == 0 || mode == m_mode) && (language == 0 || language == m_language))
          m_remaps.push_back({type, id, replacement});
      }
    }
    h->release();
    delete h;
  }
  source->selectStringTable(m_language, uint8_t(m_mode & 0xFF));
  if (CQVResourceHandle* h = source->getResource(QVRES_AGML, 0)) {
    for (uint32_t off = 0; off + 10 <= h->size(); off += 10) {
      const int16_t mode = int16_t(QVUncheckedU16BE(h->data() + off));
      if (std::find(m_modes.begin(), m_modes.end(), mode) == m_modes.end()) m_modes.push_back(mode);
    }
    h->release();
    delete h;
  }
  return QVSTATUS_OK;
}

QVStatus CQVResourceManager::addSource(CQVResourceSource* source) {
  if (!source) return QVSTATUS_FAILED;
  m_sources.insert(m_sources.begin(), source);
  return readLists(source);
}

QVStatus CQVResourceManager::addSourceDatabases(uint32_t creator, uint32_t type) {
  std::unique_ptr<CQVResourceDatabase> finder(QVNewResourceDatabase());
  if (!finder) return QVSTATUS_FAILED;
  QVStatus last = QVSTATUS_FAILED;
  WCHAR name[QVPDB_NAME_SIZE];
  for (uint8_t restart = 1; finder->core()->findDatabase(creator, type, restart, name) == QVSTATUS_OK;
       restart = 0) {
    CQVResourceSourcePDB* source = new (std::nothrow) CQVResourceSourcePDB(name, creator, type, false);
    if (!source) break;
    m_sources.insert(m_sources.begin(), source);
    last = readLists(source);
    if (last < 0) break;
  }
  return last;
}

QVStatus CQVResourceManager::reload() {
  m_remaps.clear();
  m_modes.clear();
  QVStatus st = QVSTATUS_OK;
  for (auto it = m_sources.rbegin(); it != m_sources.rend(); ++it) {
    st = readLists(*it);
    (*it)->unloadAll();
  }
  return st;
}

QVStatus CQVResourceManager::removeSource(CQVResourceSource* source) {
  auto it = std::find(m_sources.begin(), m_sources.end(), source);
  if (it != m_sources.end()) m_sources.erase(it);
  QVResourceDeleteSamples();
  delete source;
  QVStatus st = reload();
  QVResourceLoadSamples();
  return st;
}

QVStatus CQVResourceManager::setGraphicsModeAndLanguage(int16_t mode, uint16_t language) {
  m_mode = mode;
  m_language = language;
  QVResourceDeleteSamples();
  QVStatus st = reload();
  QVResourceLoadSamples();
  return st;
}

bool CQVResourceManager::hasGraphicsMode(int16_t mode) const {
  return std::find(m_modes.begin(), m_modes.end(), mode) != m_modes.end();
}

uint16_t CQVResourceManager::remapId(uint32_t type, uint16_t id) const {
  for (const Remap& r : m_remaps)
    if (r.type == type && r.id == id) return r.replacement;
  return QVRES_NO_ID;
}

CQVResourceHandle* CQVResourceManager::getResource(uint32_t type, uint16_t id, bool remappedOnly) {
  const uint16_t r = remapId(type, id);
  if (r != QVRES_NO_ID) {
    for (CQVResourceSource* s : m_sources)
      if (CQVResourceHandle* h = s->getResource(type, r)) return h;
  }
  if (id == QVRES_NO_ID || remappedOnly) return nullptr;
  for (CQVResourceSource* s : m_sources)
    if (CQVResourceHandle* h = s->getResource(type, id)) return h;
  return nullptr;
}

QVStatus QVRegisterResourceSources(uint32_t creator) {
  CQVResourceManager* m = QVGetResourceManager();
  m->addSource(new (std::nothrow) CQVResourceSourceEXE());
  m->addSourceDatabases(creator, QVRES_QRES);
  return QVSTATUS_OK;
}
