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

CQVResourceHandle::~CQVResourceHandle() {
  m_wideBuffer.reset();
  m_wide = nullptr;
  // Every handle a source gave out goes back to it, one with no bytes too.
  if (m_source) (void)m_source->releaseResource(this);  // nothing to do when it fails
  m_block.reset();
}

void CQVResourceHandle::adoptBlock(std::unique_ptr<uint8_t[]> block, bool isWideText) {
  m_block = std::move(block);
  m_dataIsWideText = isWideText;
}

void CQVResourceHandle::clear() {
  m_data = nullptr;
  m_writable = false;
  m_size = 0;
  m_wide = nullptr;
  m_dataIsWideText = false;
  m_block.reset();
}

const WCHAR* CQVResourceHandle::wideText() {
  if (m_wide) return m_wide;
  if (!m_data) return nullptr;
  if (m_dataIsWideText) {
    m_wide = reinterpret_cast<const WCHAR*>(m_data);
    return m_wide;
  }
  QVByteReader r = reader();
  if (m_type == QVRES_TSTR) {
    // A 'tSTR' stored in a database: big-endian UTF-16, copied so it is aligned and ended.
    const size_t units = r.size() / 2;
    m_wideBuffer.reset(new (std::nothrow) WCHAR[units + 1]());
    if (!m_wideBuffer) return nullptr;
    for (size_t i = 0; i < units; ++i) m_wideBuffer[i] = WCHAR(r.u16be());
  } else {
    // 8-bit text up to its zero byte or the end of the data; one unit more for the zero
    // that a text stored without one lacks.
    m_wideBuffer.reset(new (std::nothrow) WCHAR[r.size() + 1]());
    if (!m_wideBuffer) return nullptr;
    for (size_t i = 0; r.remaining() > 0; ++i) {
      const uint8_t c = r.u8();
      if (c == 0) break;
      m_wideBuffer[i] = QVWidenAnsi(c);
    }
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

// ---- Database sources ----------------------------------------------------------------------

QVResource CQVResourceSourceDatabase::getResource(uint32_t type, uint16_t id) {
  if (id == QVRES_NO_ID || !m_db) return nullptr;
  uint8_t* data = m_db->getResource(type, id);
  if (!data) return nullptr;
  QVResource h(new (std::nothrow) CQVResourceHandle(this, type, id, data, m_db->getResourceSize32(type, id)));
  if (h && m_writable) h->allowWrites();
  return h;
}

QVStatus CQVResourceSourceDatabase::releaseResource(CQVResourceHandle* handle) {
  if (!handle) return QVSTATUS_FAILED;
  // The database keeps every entry's data until it is unloaded or closed: its release
  // answers -1 and changes nothing, so its answer is not ours.
  if (m_db) (void)m_db->releaseResource(handle->type(), handle->id());
  handle->clear();
  return QVSTATUS_OK;
}

QVStatus CQVResourceSourceDatabase::loadResources(const QVResourceRef* list, size_t count) {
  if (!m_db) return QVSTATUS_FAILED;
  // An entry that does not load is answered as missing when it is asked for.
  for (size_t i = 0; i < count; ++i) (void)m_db->loadResource(list[i].type, list[i].id);
  return QVSTATUS_OK;
}

QVStatus CQVResourceSourceDatabase::loadAll() { return m_db ? m_db->loadAll() : QVStatus(QVSTATUS_FAILED); }
QVStatus CQVResourceSourceDatabase::unloadAll() {
  return m_db ? m_db->unloadAll() : QVStatus(QVSTATUS_FAILED);
}

CQVResourceSourcePDB::CQVResourceSourcePDB(const WCHAR* name, uint32_t creator, uint32_t type, bool whole)
    : m_owned(QVNewResourceDatabase()) {
  if (!m_owned) return;
  m_openStatus = m_owned->open(name, creator, type, whole ? 0 : 1, 0);
  if (m_openStatus != QVSTATUS_OK)
    m_owned.reset();
  else
    m_db = m_owned.get();
}

CQVResourceSourcePDB::~CQVResourceSourcePDB() { m_db = nullptr; }

// ---- CQVResourceManager ------------------------------------------------------------------

CQVResourceManager* QVGetResourceManager() { return &g_core.resources; }

CQVResourceManager::~CQVResourceManager() { reset(); }

void CQVResourceManager::reset() {
  QVResourceDeleteSamples();  // samples hold handles into the sources
  // Newest first, as they are listed; no handle into any of them is left.
  for (auto& s : m_sources) s.reset();
  m_sources.clear();
  m_modes.clear();
  m_remaps.clear();
  m_mode = 0;
  m_language = 0;
}

QVStatus QVReadRemapList(const uint8_t* data, size_t size, int16_t mode, uint16_t language,
                         std::vector<QVResourceRemap>* out) {
  QVByteReader r(data, size);
  r.skip(2);
  const int16_t count = r.i16be();
  const int16_t entrySize = r.i16be();
  // A list whose count or entry size does not fit the resource is skipped whole.
  if (!r.ok() || count < 0 || entrySize < 12) return QVSTATUS_NODATA;
  QVByteReader entries = r.sub(6, size_t(count) * size_t(entrySize));
  if (!entries.ok()) return QVSTATUS_NODATA;
  for (int16_t i = 0; i < count; ++i) {
    QVByteReader e = entries.sub(size_t(i) * size_t(entrySize), 12);
    const int16_t entryMode = e.i16be();
    const uint32_t type = e.u32be();
    const uint16_t entryLanguage = e.u16be();
    const uint16_t id = e.u16be();
    const uint16_t replacement = e.u16be();
    if (!e.ok()) return QVSTATUS_NODATA;
    if ((entryMode == 0 || entryMode == mode) && (entryLanguage == 0 || entryLanguage == language))
      out->push_back({type, id, replacement});
  }
  return QVSTATUS_OK;
}

QVStatus QVReadModeList(const uint8_t* data, size_t size, std::vector<int16_t>* modes) {
  // 10-byte entries, the mode first; a part entry at the end is not one.
  QVByteReader r(data, size);
  while (r.remaining() >= 10) {
    QVByteReader e = r.take(10);
    const int16_t mode = e.i16be();
    if (std::find(modes->begin(), modes->end(), mode) == modes->end()) modes->push_back(mode);
  }
  return r.remaining() == 0 ? QVSTATUS_OK : QVSTATUS_NODATA;
}

QVStatus CQVResourceManager::readLists(CQVResourceSource* source) {
  if (QVResource h = source->getResource(QVRES_ARIL, 1)) {
    const QVByteReader r = h->reader();
    // A damaged list adds nothing: the source's resources are still found by their own ids.
    std::vector<QVResourceRemap> remaps;
    if (QVReadRemapList(r.data(), r.size(), m_mode, m_language, &remaps) == QVSTATUS_OK)
      m_remaps.insert(m_remaps.end(), remaps.begin(), remaps.end());
  }
  source->selectStringTable(m_language, uint8_t(m_mode & 0xFF));
  if (QVResource h = source->getResource(QVRES_AGML, 0)) {
    const QVByteReader r = h->reader();
    (void)QVReadModeList(r.data(), r.size(), &m_modes);  // whole entries count even after a part one
  }
  return QVSTATUS_OK;
}

QVStatus CQVResourceManager::addSource(std::unique_ptr<CQVResourceSource> source) {
  if (!source) return QVSTATUS_FAILED;
  CQVResourceSource* s = source.get();
  m_sources.insert(m_sources.begin(), std::move(source));
  return readLists(s);
}

QVStatus CQVResourceManager::addSourceDatabases(uint32_t creator, uint32_t type) {
  std::unique_ptr<CQVResourceDatabase> finder(QVNewResourceDatabase());
  if (!finder) return QVSTATUS_FAILED;
  QVStatus last = QVSTATUS_FAILED;
  WCHAR name[QVPDB_NAME_SIZE];
  for (uint8_t restart = 1; finder->core()->findDatabase(creator, type, restart, name) == QVSTATUS_OK;
       restart = 0) {
    std::unique_ptr<CQVResourceSourcePDB> source(new (std::nothrow)
                                                     CQVResourceSourcePDB(name, creator, type, false));
    if (!source) break;
    // A file that is damaged (or lists one type and id twice) is not used: being read-only, it
    // is left as it is, never renamed.
    if (source->openStatus() != QVSTATUS_OK) continue;
    CQVResourceSourcePDB* s = source.get();
    m_sources.insert(m_sources.begin(), std::move(source));
    last = readLists(s);
    if (last < 0) break;
  }
  return last;
}

QVStatus CQVResourceManager::reload() {
  m_remaps.clear();
  m_modes.clear();
  QVStatus st = QVSTATUS_OK;
  for (auto it = m_sources.rbegin(); it != m_sources.rend(); ++it) {
    st = readLists(it->get());
    (void)(*it)->unloadAll();  // a source without data has nothing to unload
  }
  return st;
}

QVStatus CQVResourceManager::removeSource(CQVResourceSource* source) {
  auto it =
      std::find_if(m_sources.begin(), m_sources.end(), [&](const auto& s) { return s.get() == source; });
  std::unique_ptr<CQVResourceSource> removed;
  if (it != m_sources.end()) {
    removed = std::move(*it);
    m_sources.erase(it);
  }
  QVResourceDeleteSamples();
  removed.reset();  // after the samples, which may hold its handles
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
  for (const QVResourceRemap& r : m_remaps)
    if (r.type == type && r.id == id) return r.replacement;
  return QVRES_NO_ID;
}

QVResource CQVResourceManager::getResource(uint32_t type, uint16_t id, bool remappedOnly) {
  const uint16_t r = remapId(type, id);
  if (r != QVRES_NO_ID) {
    for (auto& s : m_sources)
      if (QVResource h = s->getResource(type, r)) return h;
  }
  if (id == QVRES_NO_ID || remappedOnly) return nullptr;
  for (auto& s : m_sources)
    if (QVResource h = s->getResource(type, id)) return h;
  return nullptr;
}

QVStatus QVRegisterResourceSources(uint32_t creator) {
  CQVResourceManager* m = QVGetResourceManager();
  // Neither stops the start-up: without them every lookup answers "not found".
  (void)m->addSource(std::unique_ptr<CQVResourceSource>(new (std::nothrow) CQVResourceSourceEXE()));
  (void)m->addSourceDatabases(creator, QVRES_QRES);
  return QVSTATUS_OK;
}
