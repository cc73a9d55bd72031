// String resources: the sources' localised string tables ('aSTH' choosing a table, 'aSTB'
// blocks holding 8-bit texts), then 'aSTR', then 'tSTR' from the executable's string table.
// Every count and offset of a table is checked against the size of its resource.
#include "core/qv_strings.h"

#include <atomic>
#include <cstring>
#include <new>

#include "base/qv_bytes.h"
#include "core/qv_core_context.h"
#include "core/qv_resource.h"
#include "platform/qv_win.h"

namespace {

constexpr uint16_t kEnglishUS = 1033;
constexpr int kExeStringUnits = 1024;  // the executable's strings: at most 1023 units

constinit std::atomic<QVStringLoader>& g_loader = g_core.stringLoader;

int PlatformLoadString(uint16_t id, WCHAR* buffer, int maxChars);

void ReleaseAndDelete(CQVResourceHandle* h) {
  h->release();
  delete h;
}

}  // namespace

void QVSetExecutableStringLoader(QVStringLoader loader) { g_loader = loader; }

int QVLoadExecutableString(uint16_t id, WCHAR* buffer, int maxChars) {
  if (!buffer || maxChars <= 0) return 0;
  buffer[0] = 0;
  QVStringLoader loader = g_loader.load();
  int n = loader ? loader(id, buffer, maxChars) : PlatformLoadString(id, buffer, maxChars);
  if (n < 0) n = 0;
  if (n >= maxChars) n = maxChars - 1;
  buffer[n] = 0;
  return n;
}

// ---- The sources' string tables ---------------------------------------------------------

void CQVResourceSource::selectStringTable(uint16_t language, uint8_t mode) {
  m_hasStringTable = 0;
  m_blockCount = 0;
  m_firstBlock = 0;
  CQVResourceHandle* h = getResource(QVRES_ASTH, 0);
  if (!h) return;
  QVByteReader r(h->data(), h->size());
  const uint16_t blocks = r.u16be();
  r.skip(1);
  const uint16_t tables = r.u16be();
  int best = 0;
  uint16_t first = 0;
  // A block count of 0 would make every id's block undefined: no table then. The table
  // count is bounded by what the resource holds.
  for (uint16_t i = 0; r.ok() && blocks != 0 && i < tables && best < 34; ++i) {
    const uint16_t lang = r.u16be();
    const uint8_t tableMode = r.u8();
    const uint16_t block = r.u16be();
    if (!r.ok()) break;
    int score = lang == language ? 32 : lang == kEnglishUS ? 16 : 0;
    score += tableMode == mode ? 2 : tableMode == 0 ? 1 : 0;
    if (score > best) {
      best = score;
      first = block;
    }
  }
  if (best > 0) {
    m_hasStringTable = 1;
    m_blockCount = blocks;
    m_firstBlock = first;
  }
  ReleaseAndDelete(h);
}

CQVResourceHandle* CQVResourceSource::findString(uint16_t id) {
  if (!m_hasStringTable || m_blockCount == 0) return nullptr;
  CQVResourceHandle* block = getResource(QVRES_ASTB, uint16_t(m_firstBlock + id % m_blockCount));
  if (!block) return nullptr;
  const uint8_t* data = block->data();
  const uint32_t size = block->size();
  // A block whose entries do not fit it is not trusted at all.
  int n = size >= 1 ? data[0] : 0;
  if (1 + 6 * uint32_t(n) > size) n = 0;
  auto entryId = [&](int i) { return QVUncheckedU16BE(data + 1 + 6 * i); };
  int found = -1;
  if (n > 0) {
    int lower = 0, upper = n - 1;
    while (upper - lower > 6) {
      const int middle = (lower + upper) / 2;
      const uint16_t m = entryId(middle);
      if (m == id) {
        found = middle;
        break;
      }
      if (m > id)
        upper = middle;
      else
        lower = middle;
    }
    for (int i = lower; found < 0 && i <= upper; ++i)
      if (entryId(i) == id) found = i;
  }
  CQVResourceHandle* result = nullptr;
  if (found >= 0) {
    const uint32_t offset = QVUncheckedU16BE(data + 1 + 6 * found + 2);
    const uint32_t length = QVUncheckedU16BE(data + 1 + 6 * found + 4);
    if (offset + length <= size) {  // a text that leaves its block is not found
      std::unique_ptr<uint8_t[]> text(new (std::nothrow) uint8_t[(length + 1) * sizeof(WCHAR)]);
      if (text) {
        WCHAR* wide = reinterpret_cast<WCHAR*>(text.get());
        QVWidenAnsiText(data + offset, length, wide);
        wide[length] = 0;
        result = new (std::nothrow) CQVResourceHandle(nullptr, QVRES_TSTR, id, text.get(), (length + 1) * 2);
        if (result) result->adoptBlock(std::move(text), true);
      }
    }
  }
  ReleaseAndDelete(block);
  return result;
}

// ---- The executable ----------------------------------------------------------------------

CQVResourceHandle* CQVResourceSourceEXE::loadString(uint16_t id) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kExeStringUnits * sizeof(WCHAR)]);
  if (!buffer) return nullptr;
  WCHAR* text = reinterpret_cast<WCHAR*>(buffer.get());
  if (QVLoadExecutableString(id, text, kExeStringUnits) <= 0) return nullptr;
  CQVResourceHandle* h = new (std::nothrow)
      CQVResourceHandle(this, QVRES_TSTR, id, buffer.get(), kExeStringUnits * sizeof(WCHAR));
  if (h) h->adoptBlock(std::move(buffer), true);
  return h;
}

CQVResourceHandle* CQVResourceSourceEXE::getResource(uint32_t type, uint16_t id) {
  if (type == QVRES_TSTR) return loadString(id);
  return nullptr;  // the executable carries no other resources on this platform
}

QVStatus CQVResourceSourceEXE::releaseResource(CQVResourceHandle* handle) {
  if (handle) handle->clear();
  return QVSTATUS_OK;
}

// ---- Lookup --------------------------------------------------------------------------------

CQVResourceHandle* CQVResourceManager::getString(uint16_t id) {
  for (size_t i = 0; i < sourceCount(); ++i) {
    CQVResourceSource* s = source(i);
    if (!s->hasStringTable()) continue;
    if (CQVResourceHandle* h = s->findString(id)) return h;
  }
  if (CQVResourceHandle* h = getResource(QVRES_ASTR, id, false)) return h;
  return getResource(QVRES_TSTR, id, false);
}

const uint8_t* QVResourceLock::lock(uint32_t type, uint16_t id) {
  unlock();
  m_handle = QVGetResourceManager()->getResource(type, id, false);
  return m_handle ? m_handle->data() : nullptr;
}

const WCHAR* QVResourceLock::lockString(uint16_t id) {
  unlock();
  m_handle = QVGetResourceManager()->getString(id);
  return m_handle ? m_handle->wideText() : nullptr;
}

uint16_t QVResourceLock::stringLength(uint16_t id) {
  unlock();
  m_handle = QVGetResourceManager()->getString(id);
  return m_handle ? m_handle->textLength() : 0;
}

void QVResourceLock::unlock() {
  if (m_handle) ReleaseAndDelete(m_handle);
  m_handle = nullptr;
}

int QVReadStringResource(uint16_t id, WCHAR* buffer, uint16_t size) {
  CQVResourceHandle* h = QVGetResourceManager()->getString(id);
  if (!h) return 0;
  h->copyText(size, buffer);
  ReleaseAndDelete(h);
  return 1;
}

namespace {
int PlatformLoadString(uint16_t id, WCHAR* buffer, int maxChars) {
  return LoadStringW(GetModuleHandleW(nullptr), id, buffer, maxChars);
}
}  // namespace
