// The stored key map ("CM"): the bytes are a stored block read over the defaults through the
// bounded reader; whatever it leaves, every query of the map and a poll with keys held from
// the same bytes must stay inside the map and the state table.
#include <cstddef>
#include <cstdint>

#include "base/qv_bytes.h"
#include "core/qv_controls.h"

namespace {
const uint8_t* s_keys = nullptr;
size_t s_keyCount = 0;

// Key k is down when byte k of the input has its top bit set.
int16_t InputKeyState(int key) {
  return key >= 0 && size_t(key) < s_keyCount && (s_keys[key] & 0x80) ? int16_t(0x8000) : 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  s_keys = data;
  s_keyCount = size;
  QVSetKeyStateSource(InputKeyState);

  uint8_t map[QVCONTROLS_MAP_SIZE];
  (void)QVDecodeControlsMap(QVByteReader(data, size), map);

  QVWindowsControlsManager m;
  (void)m.loadMapFrom(QVByteReader(data, size));
  m.markHeldKeys();
  uint16_t keys[QVKEY_COUNT];
  for (int control = 0; control < 256; ++control) {
    (void)m.keysForControl(uint8_t(control), QVKEY_COUNT, keys);
    (void)m.keyForControl(uint8_t(control));
  }
  for (size_t i = 0; i + 1 < size && i < 64; i += 2) {
    m.recordKeyDown(data[i], LPARAM(data[i + 1]) << 24, data[i + 1] & 1);
    m.mapKey(data[i + 1], uint16_t(data[i] | ((data[i + 1] & 0x03) << 8)), data[i] & 1);
  }
  m.poll();
  m.poll();
  (void)m.currentMask();

  QVSetKeyStateSource(nullptr);
  s_keys = nullptr;
  s_keyCount = 0;
  return 0;
}
