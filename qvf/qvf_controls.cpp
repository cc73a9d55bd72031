// CQVFControls: creates and owns the controls manager, forwards key messages to it, keeps the
// reserved keys out of the map, and names keys from the string resources.
#include "qvf/qvf_controls.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/qv_app.h"
#include "core/qv_strings.h"
#include "core/qv_system.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_resource_manager.h"

namespace {
// Puts a thin layer between the application and one owned controls manager. The manager exists
// from initialise to shutdown, and the methods that use it test for null, so key messages outside
// that span are dropped and key states read 0. The enabled flag gates only keyState; recording and
// mapping go on without it. The naming half asks the manager for a control's keys, then turns each
// code into a string resource, a single character or a prefix with the number.
constexpr const char* kSource = ".\\qvf_controls";
constexpr uint32_t kFamilyPocketPc = 3;

// String id of a key that has a name of its own, 0 for none.
uint16_t KeyStringId(uint16_t key, bool actionAsEnter) {
  switch (key) {
    case QVKEY_UP: return 10;
    case QVKEY_DOWN: return 11;
    case QVKEY_LEFT: return 12;
    case QVKEY_RIGHT: return 13;
    case QVKEY_ENTER: return 14;
    case 114: return 21;  // F3
    case 115: return 22;  // F4
    case 117: return 23;  // F6
    case 118: return 24;  // F7
    default: break;
  }
  if (key == QVKEY_ACTION && actionAsEnter) return 14;
  // The six device buttons have consecutive string ids: QVKEY_APP1 gives 15 and QVKEY_APP1 + 5
  // gives 20.
  if (key >= QVKEY_APP1 && key <= QVKEY_APP1 + 5) return uint16_t(15 + (key - QVKEY_APP1));
  return 0;
}

// Appends at most n units of text (terminated) at out[*at], keeping room for the terminator.
void Append(WCHAR* out, size_t capacity, size_t* at, const WCHAR* text, size_t n) {
  // The test on *at + 1 leaves one unit for the terminator, so capacity must be at least 1; the
  // public callers return early on 0.
  for (size_t i = 0; i < n && text[i] && *at + 1 < capacity; ++i) out[(*at)++] = text[i];
  out[*at] = 0;
}
}  // namespace

CQVFControls::CQVFControls(CQVFObject* parent) : CQVFObject(parent) { registerKind(QVFKIND_CONTROLS, this); }

CQVFControls::~CQVFControls() { delete m_manager; }

// May be called again: the old manager is deleted without storing its map. When init fails, the
// new manager stays in place until shutdown or the destructor.
QVStatus CQVFControls::initialise(uint8_t enabled, QVAssignKeysFunc assignDefaults) {
  m_enabled = enabled;
  delete m_manager;
  m_manager = new (std::nothrow) QVWindowsControlsManager();
  if (!m_manager) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  const QVStatus r = m_manager->init(&g_startupConfig, assignDefaults);
  if (r < 0) return QVF_REPORT(kSource, r);
  // The device family sits above the low byte of the device type. Input is opened only once init
  // has succeeded.
  if ((QVGetDeviceType() >> 8) == kFamilyPocketPc) m_manager->openInput();
  return QVSTATUS_OK;
}

QVStatus CQVFControls::shutdown() {
  if (m_manager) {
    (void)m_manager->shutdown();
    delete m_manager;
    // Cleared so that a second shutdown, or the destructor, finds nothing to delete.
    m_manager = nullptr;
  }
  return QVSTATUS_OK;
}

void CQVFControls::recordKeyDown(uint16_t key, LPARAM lParam, uint8_t down) {
  // Codes from QVKEY_COUNT up are dropped here and never reach the manager.
  if (m_manager && key < QVKEY_COUNT) m_manager->recordKeyDown(key, lParam, down);
}

void CQVFControls::clearKeyStates() {
  if (m_manager) m_manager->clearKeyStates();
}

uint8_t CQVFControls::isReservedKey(uint16_t key) {
  switch (key) {
    case 115:
    case 131:
    case 132:
    case 145:
    case 176:
    case 177:
    case 179: return 1;
    default: return 0;
  }
}

QVStatus CQVFControls::mapKey(uint8_t control, uint16_t key, uint8_t exclusive) {
  // Tested before the manager, so a reserved key gets QVSTATUS_NOTHANDLED even when there is no
  // manager.
  if (isReservedKey(key)) return QVSTATUS_NOTHANDLED;
  if (!m_manager) return QVSTATUS_BADSTATE;
  m_manager->mapKey(control, key, exclusive);
  return QVSTATUS_OK;
}

uint8_t CQVFControls::keyState(uint16_t key) {
  if (!m_enabled || !m_manager || isReservedKey(key)) return 0;
  return m_manager->keyState(key);
}

void CQVFControls::loadString(uint16_t id, WCHAR* out, size_t capacity) {
  if (!out || capacity == 0) return;
  out[0] = 0;
  // Capped before narrowing: a capacity of 65536 would otherwise become 0.
  const uint16_t n = uint16_t(std::min<size_t>(capacity, 0xFFFF));
  CQVFResourceManager* rm = CQVFResourceManager::of(findByKind<CQVFApplication>(QVFKIND_APPLICATION));
  if (rm)
    rm->getString(id, out, n);
  else
    (void)QVReadStringResource(id, out, n);
}

void CQVFControls::keyName(uint16_t key, bool actionAsEnter, const char* prefix, WCHAR* out,
                           size_t capacity) {
  if (!out || capacity == 0) return;
  out[0] = 0;
  if (const uint16_t id = KeyStringId(key, actionAsEnter)) {
    loadString(id, out, capacity);
    return;
  }
  // For digits and capital letters the key code equals the character code, so key 65 is shown as
  // "A".
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
    const WCHAR text[2] = {WCHAR(key), 0};
    size_t at = 0;
    Append(out, capacity, &at, text, 1);
    return;
  }
  char text[24];
  const int n = std::snprintf(text, sizeof(text), "%s %d", prefix, key);
  WCHAR wide[24];
  // Runs to i == n so that the terminator is copied too; Append stops at it. Prefix "Btn" with
  // code 200 gives "Btn 200".
  for (int i = 0; i <= n && i < int(sizeof(text)); ++i) wide[i] = WCHAR(uint8_t(text[i]));
  size_t at = 0;
  Append(out, capacity, &at, wide, sizeof(wide) / sizeof(wide[0]));
}

void CQVFControls::getKeyName(WCHAR* out, size_t capacity, uint8_t control) {
  if (!out || capacity == 0) return;
  // One unit more than kKeyNameUnits, for the terminator: at most 101 units are used, however
  // large the buffer.
  const size_t room = std::min(capacity, kKeyNameUnits + 1);
  uint16_t key = 0;
  if (!m_manager || m_manager->keysForControl(control, 1, &key) == 0) {
    loadString(kStringNoKey, out, room);
    return;
  }
  keyName(key, false, "Button", out, room);
}

void CQVFControls::getControlKeyNames(WCHAR* out, size_t capacity, uint8_t control) {
  if (!out || capacity == 0) return;
  out[0] = 0;
  uint16_t keys[kControlNameKeys];
  const uint16_t count = m_manager ? m_manager->keysForControl(control, kControlNameKeys, keys) : 0;
  if (count == 0) {
    loadString(kStringNoKey, out, capacity);
    return;
  }
  size_t at = 0;
  for (uint16_t i = 0; i < count; ++i) {
    WCHAR name[kControlNameUnits + 1];
    keyName(keys[i], true, "Btn", name, sizeof(name) / sizeof(name[0]));
    if (i > 0) Append(out, capacity, &at, u"/", 1);
    // Five names of 20 characters and four slashes need 104 units and a terminator; a smaller
    // buffer cuts the list short but stays terminated.
    Append(out, capacity, &at, name, kControlNameUnits);
  }
}
