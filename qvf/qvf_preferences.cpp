// CQVFPreferences (see qvf_preferences.h).
#include "qvf/qvf_preferences.h"

#include <memory>
#include <new>

#include "core/qv_prefs.h"

namespace {
// Moves a preference block between the object and the core store in one of two layouts: raw bytes
// when rawSize is nonzero, otherwise whatever serialiseData puts through a stream. Both keep 4
// bytes for the check value in front. load and save first ask payloadSize for the full size, so
// serialiseData must pass the same number of bytes when counting, reading and writing.
constexpr uint16_t kStreamVersion = QVSTREAM_VERSION;
const char kSource[] = ".\\qvf_preferences";
}  // namespace

CQVFPreferences::CQVFPreferences(CQVFObject* parent, uint16_t blockId, uint8_t saved)
    : CQVFObject(parent), m_saved(saved ? 1 : 0), m_blockId(blockId) {
  registerKind(QVFKIND_PREFERENCES, this);
}

QVStatus CQVFPreferences::serialiseData(QVStream*) { return QVSTATUS_OK; }
uint32_t CQVFPreferences::rawSize() { return 0; }
QVStatus CQVFPreferences::saveRaw(uint8_t*) { return QVSTATUS_OK; }
QVStatus CQVFPreferences::loadRaw(uint32_t, const uint8_t*, uint32_t) { return QVSTATUS_OK; }

QVStatus CQVFPreferences::payloadSize(uint32_t* size) {
  if (uint32_t raw = rawSize()) {
    *size = raw + 4;
    return QVSTATUS_OK;
  }
  // A counting stream runs the same serialise code to measure the layout: 10 bytes of data give 14
  // with the check value.
  QVStream s = QVStream::Counting(kStreamVersion);
  uint32_t check = 0;
  QVStatus st = QVStreamSerialise32(&s, &check, 1, 0);
  if (st >= 0) st = serialiseData(&s);
  if (st < 0) return st;
  // The stream counts in 16 bits: a layout that outgrows it cannot be stored.
  if (s.position < 4) return QVSTATUS_BADSIZE;
  *size = s.position;
  return QVSTATUS_OK;
}

QVStatus CQVFPreferences::load() {
  const uint32_t stored = QVGetPreferencesSize(m_blockId, m_saved);
  // The defaults go in before anything can fail, so the early returns below leave them in place.
  reset();
  uint32_t expected = 0;
  QVStatus st = payloadSize(&expected);
  if (st < 0) return report(kSource, __LINE__, st);
  if (stored != expected) return QVSTATUS_BADSIZE;  // also: never stored
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[stored]);
  if (!block) return report(kSource, __LINE__, QVSTATUS_NOMEMORY);
  if (QVReadCheckedPreferences(m_blockId, m_saved, block.get(), stored, 1) < 0) return QVSTATUS_BADSIZE;
  if (rawSize()) {
    if (loadRaw(stored - 4, block.get() + 4, stored - 4) < 0) {
      reset();
      return QVSTATUS_BADSIZE;
    }
    return QVSTATUS_OK;
  }
  // The cast loses nothing: stored equals expected, which on this path came from the stream's own
  // 16-bit position.
  QVStream s = QVStream::Memory(QVSTREAM_READMEM, block.get(), uint16_t(stored), kStreamVersion);
  uint32_t check = 0;
  st = QVStreamSerialise32(&s, &check, 1, 0);
  if (st >= 0) st = serialiseData(&s);
  if (st < 0) {
    // A payload that does not read back whole leaves no half-read values behind.
    reset();
    return QVSTATUS_BADSIZE;
  }
  return QVSTATUS_OK;
}

QVStatus CQVFPreferences::save() {
  uint32_t size = 0;
  QVStatus st = payloadSize(&size);
  if (st < 0) return report(kSource, __LINE__, st);
  // A size of 4 is the check value alone, so there is nothing to store.
  if (size <= 4) return QVSTATUS_BADSIZE;
  // Zero-filled, so the 4 check bytes that the raw path skips are defined when the block is handed
  // over.
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]());
  if (!block) return report(kSource, __LINE__, QVSTATUS_NOMEMORY);
  if (rawSize()) {
    st = saveRaw(block.get() + 4);
  } else {
    QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, block.get(), uint16_t(size), kStreamVersion);
    uint32_t check = 0;
    st = QVStreamSerialise32(&s, &check, 1, 0);
    if (st >= 0) st = serialiseData(&s);
  }
  if (st < 0) return report(kSource, __LINE__, st);
  return QVWriteCheckedPreferences(m_blockId, m_saved, block.get(), size, 1);
}
