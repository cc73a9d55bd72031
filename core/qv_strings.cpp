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
#include "core/qv_text.h"
#include "platform/qv_win.h"

namespace {

// Finds a text by its id and hands it out as terminated UTF-16 inside a resource handle.
// selectStringTable() stores the chosen table's block count and first block in the source, and
// findString() needs both to pick the one 'aSTB' block that can hold an id.
// CQVResourceManager::getString() asks the sources' tables first and then falls back to single
// string resources; the executable's source serves its own through QVLoadExecutableString(). The
// lock class and the free functions after it borrow, copy or substitute what getString() finds.
constexpr uint16_t kEnglishUS = 1033;
constexpr int kExeStringUnits = 1024;  // the executable's strings: at most 1023 units

constinit std::atomic<QVStringLoader>& g_loader = g_core.stringLoader;

int PlatformLoadString(uint16_t id, WCHAR* buffer, int maxChars);

}  // namespace

void QVSetExecutableStringLoader(QVStringLoader loader) { g_loader = loader; }

// The loader's count is clamped to 0..maxChars - 1 and the text terminated there, so a failure
// gives an empty text and 0. With maxChars = 4 and an answer of 4, the text ends after 3 units.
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

QVStatus QVChooseStringTable(const uint8_t* data, size_t size, uint16_t language, uint8_t mode,
                             uint16_t* blockCount, uint16_t* firstBlock) {
  QVByteReader r(data, size);
  const uint16_t blocks = r.u16be();
  r.skip(1);
  const uint16_t tables = r.u16be();
  if (!r.ok()) return QVSTATUS_NODATA;
  // A block count of 0 would make every id's block undefined: no table then.
  if (blocks == 0) return QVSTATUS_NOTFOUND;
  // A table scores 32 for the language or 16 for US English, plus 2 for the mode or 1 for mode 0,
  // so the language outweighs the mode. Asked for 1031 and mode 3, table (1033, 3) scores 18 and
  // loses to (1031, 0) with 33. On equal scores the earlier table stays; 34 is the maximum and
  // ends the scan.
  int best = 0;
  uint16_t first = 0;
  for (uint16_t i = 0; i < tables && best < 34; ++i) {
    QVByteReader t = r.take(5);
    const uint16_t lang = t.u16be();
    const uint8_t tableMode = t.u8();
    const uint16_t block = t.u16be();
    if (!t.ok()) break;
    int score = lang == language ? 32 : lang == kEnglishUS ? 16 : 0;
    score += tableMode == mode ? 2 : tableMode == 0 ? 1 : 0;
    if (score > best) {
      best = score;
      first = block;
    }
  }
  if (best == 0) return QVSTATUS_NOTFOUND;
  *blockCount = blocks;
  *firstBlock = first;
  return QVSTATUS_OK;
}

// The ids must ascend: the search halves the range until at most seven entries remain, then reads
// those in turn. With n = 20 it looks at entry 9, then at 4 or 14, and ends on a range such as
// 4..9.
QVStatus QVFindStringInBlock(const uint8_t* data, size_t size, uint16_t id, uint32_t* offset,
                             uint32_t* length) {
  QVByteReader block(data, size);
  const uint8_t n = block.u8At(0);
  // A block whose entries do not fit it is not trusted at all.
  QVByteReader entries = block.sub(1, 6 * size_t(n));
  if (!entries.ok()) return QVSTATUS_NODATA;
  auto entryId = [&](int i) { return entries.u16beAt(6 * size_t(i)); };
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
      // The middle entry stays in the range as a bound. The loop still ends, because with a gap
      // above 6 the middle lies strictly between both bounds.
      if (m > id)
        upper = middle;
      else
        lower = middle;
    }
    for (int i = lower; found < 0 && i <= upper; ++i)
      if (entryId(i) == id) found = i;
  }
  if (found < 0) return QVSTATUS_NOTFOUND;
  const uint32_t at = entries.u16beAt(6 * size_t(found) + 2);
  const uint32_t count = entries.u16beAt(6 * size_t(found) + 4);
  if (!block.contains(at, count)) return QVSTATUS_NODATA;  // a text that leaves its block
  *offset = at;
  *length = count;
  return QVSTATUS_OK;
}

// ---- The sources' string tables ---------------------------------------------------------

void CQVResourceSource::selectStringTable(uint16_t language, uint8_t mode) {
  // Cleared first, so each early return below leaves the source without a table and findString()
  // answers null instead of using a former choice.
  m_hasStringTable = 0;
  m_blockCount = 0;
  m_firstBlock = 0;
  QVResource h = getResource(QVRES_ASTH, 0);
  if (!h) return;
  const QVByteReader r = h->reader();
  uint16_t blocks = 0, first = 0;
  if (QVChooseStringTable(r.data(), r.size(), language, mode, &blocks, &first) != QVSTATUS_OK) return;
  m_hasStringTable = 1;
  m_blockCount = blocks;
  m_firstBlock = first;
}

QVResource CQVResourceSource::findString(uint16_t id) {
  if (!m_hasStringTable || m_blockCount == 0) return nullptr;
  // Ids are spread over the blocks by their remainder: with 8 blocks from 100 on, id 37 is looked
  // up in block 100 + 5 = 105.
  QVResource block = getResource(QVRES_ASTB, uint16_t(m_firstBlock + id % m_blockCount));
  if (!block) return nullptr;
  const QVByteReader bytes = block->reader();
  uint32_t offset = 0, length = 0;
  if (QVFindStringInBlock(bytes.data(), bytes.size(), id, &offset, &length) != QVSTATUS_OK) return nullptr;
  QVByteReader text = bytes.sub(offset, length);
  std::unique_ptr<uint8_t[]> wideBlock(new (std::nothrow) uint8_t[(size_t(length) + 1) * sizeof(WCHAR)]);
  if (!wideBlock || !text.ok()) return nullptr;
  WCHAR* wide = reinterpret_cast<WCHAR*>(wideBlock.get());
  QVWidenAnsiText(text.span(length), length, wide);
  wide[length] = 0;
  QVResource result(new (std::nothrow)
                        CQVResourceHandle(nullptr, QVRES_TSTR, id, wideBlock.get(), (length + 1) * 2));
  // The handle was built on the raw pointer and now takes over the block behind it. Without a
  // handle, wideBlock frees the memory on return.
  if (result) result->adoptBlock(std::move(wideBlock), true);
  return result;
}

// ---- The executable ----------------------------------------------------------------------

QVResource CQVResourceSourceEXE::loadString(uint16_t id) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kExeStringUnits * sizeof(WCHAR)]);
  if (!buffer) return nullptr;
  WCHAR* text = reinterpret_cast<WCHAR*>(buffer.get());
  // An absent id and an empty text both give a count of 0, so both end as null here.
  if (QVLoadExecutableString(id, text, kExeStringUnits) <= 0) return nullptr;
  QVResource h(new (std::nothrow)
                   CQVResourceHandle(this, QVRES_TSTR, id, buffer.get(), kExeStringUnits * sizeof(WCHAR)));
  if (h) h->adoptBlock(std::move(buffer), true);
  return h;
}

QVResource CQVResourceSourceEXE::getResource(uint32_t type, uint16_t id) {
  if (type == QVRES_TSTR) return loadString(id);
  return nullptr;  // the executable carries no other resources on this platform
}

QVStatus CQVResourceSourceEXE::releaseResource(CQVResourceHandle* handle) {
  if (handle) handle->clear();
  return QVSTATUS_OK;
}

// ---- Lookup --------------------------------------------------------------------------------

QVResource CQVResourceManager::getString(uint16_t id) {
  // The tables of all sources come before the 'aSTR' resources, so a table in a late source wins
  // over an 'aSTR' in an earlier one.
  for (size_t i = 0; i < sourceCount(); ++i) {
    CQVResourceSource* s = source(i);
    if (!s->hasStringTable()) continue;
    if (QVResource h = s->findString(id)) return h;
  }
  if (QVResource h = getResource(QVRES_ASTR, id, false)) return h;
  return getResource(QVRES_TSTR, id, false);
}

QVResourceLock::QVResourceLock() {}
QVResourceLock::~QVResourceLock() {}

// The former handle goes first, which ends the life of pointers from an earlier lock on this
// object. The new pointer holds until the next lock, stringLength() or unlock().
const uint8_t* QVResourceLock::lock(uint32_t type, uint16_t id) {
  unlock();
  m_handle = QVGetResourceManager()->getResource(type, id, false);
  return m_handle ? m_handle->reader().data() : nullptr;
}

const WCHAR* QVResourceLock::lockString(uint16_t id) {
  unlock();
  m_handle = QVGetResourceManager()->getString(id);
  return m_handle ? m_handle->wideText() : nullptr;
}

// This replaces the held handle too: a pointer from an earlier lockString() must not be used
// afterwards, even for the same id.
uint16_t QVResourceLock::stringLength(uint16_t id) {
  unlock();
  m_handle = QVGetResourceManager()->getString(id);
  return m_handle ? m_handle->textLength() : 0;
}

void QVResourceLock::unlock() { m_handle.reset(); }

QVByteReader QVResourceLock::reader() const {
  return m_handle ? m_handle->reader() : QVByteReader(nullptr, 0);
}

int QVReadStringResource(uint16_t id, WCHAR* buffer, uint16_t size) {
  QVResource h = QVGetResourceManager()->getString(id);
  if (!h) return 0;
  (void)h->copyText(size, buffer);  // a string that is there counts even when nothing fits
  return 1;
}

std::unique_ptr<WCHAR[]> QVDuplicateStringResource(uint16_t id) {
  QVResource h = QVGetResourceManager()->getString(id);
  if (!h || !h->wideText()) return nullptr;
  const uint16_t length = h->textLength();
  std::unique_ptr<WCHAR[]> copy(new (std::nothrow) WCHAR[size_t(length) + 1]);
  if (!copy) return nullptr;
  std::memcpy(copy.get(), h->wideText(), size_t(length) * sizeof(WCHAR));
  copy[length] = 0;
  return copy;
}

QVStatus QVReplaceTextByString(WCHAR* text, size_t capacity, const WCHAR* token, uint16_t id) {
  // h has to live until QVReplaceText() is done, since value points into the text it holds.
  QVResource h = QVGetResourceManager()->getString(id);
  const WCHAR* value = h ? h->wideText() : nullptr;
  if (!value) return QVSTATUS_NOTFOUND;
  return QVReplaceText(text, capacity, token, value);
}

namespace {
int PlatformLoadString(uint16_t id, WCHAR* buffer, int maxChars) {
  return LoadStringW(GetModuleHandleW(nullptr), id, buffer, maxChars);
}
}  // namespace
