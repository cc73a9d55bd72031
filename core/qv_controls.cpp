// The controls manager: the key map and its stored block, key states, the poll that folds
// them into control masks, and the phone keypad's twin keys from the registry.
#include "core/qv_controls.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/qv_core_context.h"
#include "core/qv_prefs.h"
#include "core/qv_system.h"
#include "platform/qv_registry.h"
#include "platform/qv_win.h"

// Turns the state of 256 virtual keys into a 32-bit control mask, using a table with one control
// byte for each key. Start-up clears the map and the states, marks the keys already down, then
// fills the map from the stored block or the defaults; shutdown writes the map back. In between,
// key-down messages record short presses, and poll merges them with the live state read through
// s_keyState and hands the mask to setButtons. The base class keeps the masks and the assignment
// callback, which setDefaultMap tries before the built-in keys. Call init first, since it drops
// any mapping made earlier.
constinit QVKeyStateFunc& s_keyState = g_core.keyStateSource;

namespace {

constexpr uint32_t kFamilyPocketPc = 3, kFamilySmartphone = 4;
// The family is what stands above the low 8 bits of the device type: 0x400 >> 8 gives 4, a
// Smartphone.
uint32_t DeviceFamily() { return QVGetDeviceType() >> 8; }

// Keys whose state the manager never reads: mouse buttons, cancel, page-up, the Windows key,
// the two soft keys and the action key (read together with Enter).
bool IsUnreadKey(uint16_t k) {
  return k <= 4 || k == 33 || k == 91 || k == 112 || k == 113 || k == QVKEY_ACTION;
}

// A key-down message with bit 30 set repeats a key that was already down.
constexpr LPARAM kPreviousDownBit = LPARAM(1) << 30;

const WCHAR kPhoneDigitsKey[] = u"Software\\Microsoft\\Shell\\PhoneKeyMatch\\PhoneDigits";
const WCHAR kKeyboardMappingsKey[] = u"Security\\Phone\\PhoneKeyMatch\\KeyboardMappings";

// Reads the text value `name` of the registry key `path` and parses it; false when either is absent.
bool ReadTwinValue(const WCHAR* path, const WCHAR* name, uint8_t* twin) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS || !key) return false;
  WCHAR text[32] = {};
  // bytes goes in as the buffer's capacity, 64, and comes back as the size of the value. A longer
  // text fails the query instead of being cut.
  DWORD type = 0, bytes = sizeof(text);
  const LONG r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes);
  RegCloseKey(key);
  // Registry text need not end in a terminator, so the parser gets the length in units as well.
  // twin is written only on success, which lets phoneTwin keep an earlier result.
  if (r != ERROR_SUCCESS || type != REG_SZ) return false;
  *twin = QVParsePhoneKeyText(text, bytes / sizeof(WCHAR) < 32 ? bytes / sizeof(WCHAR) : 32);
  return true;
}
}  // namespace

QVStatus QVDecodeControlsMap(QVByteReader bytes, uint8_t map[QVCONTROLS_MAP_SIZE]) {
  // The size must match exactly: 255 or 257 bytes are both refused. Nothing is copied before this
  // test, and loadMapFrom relies on that to keep its defaults.
  if (bytes.remaining() != QVCONTROLS_MAP_SIZE) return QVSTATUS_FAILED;
  const uint8_t* stored = bytes.span(QVCONTROLS_MAP_SIZE);
  if (!stored) return QVSTATUS_FAILED;
  std::memcpy(map, stored, QVCONTROLS_MAP_SIZE);
  return QVSTATUS_OK;
}

void QVSetKeyStateSource(QVKeyStateFunc source) { s_keyState = source; }

int16_t QVReadAsyncKeyState(int virtualKey) {
  return s_keyState ? s_keyState(virtualKey) : GetAsyncKeyState(virtualKey);
}

uint8_t QVParsePhoneKeyText(const WCHAR* text, size_t length) {
  if (!text) return 0;
  size_t i = 0;
  if (length >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) i = 2;
  uint32_t value = 0;
  for (; i < length && text[i]; ++i) {
    const WCHAR c = text[i];
    uint32_t digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      break;  // a comma, or anything else, ends the number
    // Each digit shifts the earlier ones up by four bits: "0x32,5" gives 3, then 0x32 = 50, and
    // stops at the comma. With more than eight digits the top ones drop out, which leaves the low
    // byte correct.
    value = (value << 4) | digit;
  }
  return uint8_t(value);
}

// ---- the interface's own bodies ----

QVControlsManager::~QVControlsManager() = default;

QVStatus QVControlsManager::init(const QVStartupConfig*, QVAssignKeysFunc assignDefaults) {
  m_assignDefaults = assignDefaults;
  // A virtual call, so the device's manager supplies the value kept here.
  m_platform = platformValue();
  return QVSTATUS_OK;
}

QVStatus QVControlsManager::shutdown() { return QVSTATUS_OK; }

QVStatus QVControlsManager::setDefaultMap() {
  return m_assignDefaults ? m_assignDefaults(this) : QVStatus(QVSTATUS_NOTHANDLED);
}

void QVControlsManager::setButtons(uint32_t mask) {
  // The old mask must be saved before it is replaced. Comparing the two then shows changes:
  // previous 1 and current 5 mean that control 2 has just become active.
  m_previousMask = m_currentMask;
  m_currentMask = mask;
}

// ---- the device platform's manager ----

QVWindowsControlsManager::QVWindowsControlsManager() {
  unmapAll();
  clearKeyStates();
}

QVWindowsControlsManager::~QVWindowsControlsManager() = default;

// The fill must be 255, not 0, because 0 is the up control. memset can do it since each entry is
// one byte.
void QVWindowsControlsManager::unmapAll() { std::memset(m_map, QVCONTROL_NONE, sizeof(m_map)); }

void QVWindowsControlsManager::clearKeyStates() { std::memset(m_states, QVKEYSTATE_UP, sizeof(m_states)); }

QVStatus QVWindowsControlsManager::init(const QVStartupConfig* config, QVAssignKeysFunc assignDefaults) {
  const QVStatus r = QVControlsManager::init(config, assignDefaults);
  if (r < 0) return r;
  unmapAll();
  clearKeyStates();
  // Must follow clearKeyStates, as the keys that markHeldKeys skips keep the state set there.
  markHeldKeys();
  // A map that was never stored (or is damaged) leaves the defaults: no failure.
  (void)loadMap();
  return QVSTATUS_OK;
}

QVStatus QVWindowsControlsManager::shutdown() {
  closeInput();
  // A map that cannot be stored is made again from the defaults at the next start.
  (void)saveMap();
  return QVSTATUS_OK;
}

uint32_t QVWindowsControlsManager::platformValue() { return DeviceFamily() == kFamilySmartphone ? 5 : 4; }

void QVWindowsControlsManager::openInput() { (void)GXOpenInput(); }
void QVWindowsControlsManager::closeInput() { (void)GXCloseInput(); }

QVStatus QVWindowsControlsManager::setDefaultMap() {
  unmapAll();
  // The base method runs the callback. Just the not-handled answer brings in the built-in keys;
  // any other answer leaves the map as the callback made it.
  if (QVControlsManager::setDefaultMap() == QVSTATUS_NOTHANDLED) setBuiltInDefaults();
  return QVSTATUS_OK;
}

void QVWindowsControlsManager::setBuiltInDefaults() {
  m_map[QVKEY_LEFT] = QVCONTROL_LEFT;
  m_map[QVKEY_UP] = QVCONTROL_UP;
  m_map[QVKEY_RIGHT] = QVCONTROL_RIGHT;
  m_map[QVKEY_DOWN] = QVCONTROL_DOWN;
  m_map[QVKEY_ENTER] = QVCONTROL_SELECT;
  const uint32_t family = DeviceFamily();
  if (family == kFamilyPocketPc) {
    // Keys 193 to 196 get controls 4 to 7.
    for (uint8_t i = 0; i < 4; ++i) m_map[QVKEY_APP1 + i] = uint8_t(4 + i);
  } else if (family == kFamilySmartphone) {
    // The phone keypad: 2/8/4/6 the directions, 5 select, the corners the extra buttons.
    static constexpr uint8_t kDigitControls[9] = {4, 0, 5, 2, 8, 3, 6, 1, 7};
    // Entry d belongs to the digit '1' + d: '2' is entry 1 and gives 0 (up), '5' is entry 4 and
    // gives 8 (select). '0' stays unmapped.
    for (int d = 0; d < 9; ++d) m_map['1' + d] = kDigitControls[d];
  }
}

QVStatus QVWindowsControlsManager::loadMap() {
  // The check-first read: a block of any other size is refused before anything is copied.
  uint8_t stored[QVCONTROLS_MAP_SIZE];
  if (QVReadPreferences(QVPREFS_CONTROLS_ID, 1, stored, sizeof(stored)) < 0) {
    (void)setDefaultMap();
    return QVSTATUS_FAILED;
  }
  return loadMapFrom(QVByteReader(stored, sizeof(stored)));
}

QVStatus QVWindowsControlsManager::loadMapFrom(QVByteReader stored) {
  (void)setDefaultMap();
  // The stored block replaces all 256 entries or none, so defaults and stored keys never mix.
  return QVDecodeControlsMap(stored, m_map);
}

QVStatus QVWindowsControlsManager::saveMap() {
  return QVWritePreferences(QVPREFS_CONTROLS_ID, 1, m_map, sizeof(m_map)) < 0 ? QVStatus(QVSTATUS_FAILED)
                                                                              : QVStatus(QVSTATUS_OK);
}

void QVWindowsControlsManager::poll() {
  for (uint16_t k = 0; k < QVKEY_COUNT; ++k) {
    if (IsUnreadKey(k)) continue;
    const bool down =
        k == QVKEY_ENTER ? QVIsKeyDownNow(QVKEY_ENTER) || QVIsKeyDownNow(QVKEY_ACTION) : QVIsKeyDownNow(k);
    uint8_t& s = m_states[k];
    // A key held since start stays inactive until a poll finds it up; the next press then counts
    // normally.
    if (s == QVKEYSTATE_HELD_AT_START) {
      // A key recorded as pressed is not overwritten here, so a tap already released still reaches
      // the mask below.
      if (!down) s = QVKEYSTATE_UP;
    } else if (s != QVKEYSTATE_PRESSED) {
      s = down ? QVKEYSTATE_HELD : QVKEYSTATE_UP;
    }
  }
  // Several keys may share a control, since they set the same bit. The bound check skips unmapped
  // keys (255) and keeps the shift below 32, beyond which it would be undefined.
  uint32_t mask = 0;
  for (uint16_t k = 0; k < QVKEY_COUNT; ++k)
    if (QVKeyStateActive(m_states[k]) && m_map[k] < QVCONTROL_MASK_BITS) mask |= uint32_t(1) << m_map[k];
  setButtons(mask);
  // Done after the mask is built, so a recorded press counts in at least one poll. The next poll
  // then follows the real key state.
  for (uint8_t& s : m_states)
    if (s == QVKEYSTATE_PRESSED) s = QVKEYSTATE_HELD;
}

uint16_t QVWindowsControlsManager::defaultKey(uint8_t index) {
  // The index order differs from the control numbers: index 2 is key 193, while control 2 is left.
  static constexpr uint16_t kKeys[9] = {QVKEY_UP, QVKEY_DOWN,  193,        194,        195,
                                        196,      QVKEY_ENTER, QVKEY_LEFT, QVKEY_RIGHT};
  return index < 9 ? kKeys[index] : 255;
}

void QVWindowsControlsManager::assignKey(uint16_t key, uint8_t control) {
  if (key >= QVKEY_COUNT) return;
  if (m_phoneKeys) {
    // The cast loses nothing, because the key is below 256 here. A twin of 0 means none, so entry
    // 0 is not touched.
    const uint8_t twin = phoneTwin(uint8_t(key));
    if (twin) m_map[twin] = control;
  }
  m_map[key] = control;
}

void QVWindowsControlsManager::mapKey(uint8_t control, uint16_t key, uint8_t exclusive) {
  if (key >= QVKEY_COUNT) return;
  // Clearing comes before the assignment below, or the new key would be wiped as well.
  if (exclusive)
    for (uint8_t& c : m_map)
      if (c == control) c = QVCONTROL_NONE;
  m_map[key] = control;
}

uint16_t QVWindowsControlsManager::keyForControl(uint8_t control) {
  for (uint16_t k = 0; k < QVKEY_COUNT; ++k)
    if (m_map[k] == control) return k;
  return 0;
}

// A null out ends the loop at once and gives 0, so it cannot be used to ask for the count alone.
uint16_t QVWindowsControlsManager::keysForControl(uint8_t control, uint16_t maximum, uint16_t* out) {
  uint16_t n = 0;
  for (uint16_t k = 0; k < QVKEY_COUNT && n < maximum && out; ++k)
    if (m_map[k] == control) out[n++] = k;
  return n;
}

uint8_t QVWindowsControlsManager::keyState(uint16_t key) { return key < QVKEY_COUNT ? m_states[key] : 0; }

void QVWindowsControlsManager::markHeldKeys() {
  for (uint16_t k = 0; k < QVKEY_COUNT; ++k) {
    // This skips fewer keys than IsUnreadKey. Keys 91, 112, 113 and 134 can therefore be marked
    // here although poll does not update them; the mark is an inactive state and adds nothing to
    // the mask.
    if (k <= 4 || k == 33) continue;
    m_states[k] = QVIsKeyDownNow(k) ? QVKEYSTATE_HELD_AT_START : QVKEYSTATE_UP;
  }
  m_currentMask = m_previousMask = 0;
}

void QVWindowsControlsManager::recordKeyDown(uint16_t key, LPARAM lParam, uint8_t down) {
  if (!down) return;
  // Besides choosing the keys, this keeps the index inside m_states, as key may be any 16-bit
  // value.
  if (key != QVKEY_ENTER && (key < QVKEY_APP1 || key > QVKEY_APP1 + 3)) return;
  // Without bit 30 the key was up before this message, so it is a new press and replaces the mark
  // even if no poll saw the release.
  if (m_states[key] == QVKEYSTATE_HELD_AT_START && (lParam & kPreviousDownBit)) return;
  m_states[key] = QVKEYSTATE_PRESSED;
}

// Looks the key up under two value names, its character and its two-digit hexadecimal code: '2' is
// tried as "2", then as "32". When both exist, the second lookup wins.
uint8_t QVWindowsControlsManager::phoneTwin(uint8_t key) {
  uint8_t twin = 0, found = 0;
  const WCHAR byCharacter[2] = {WCHAR(key), 0};
  if (ReadTwinValue(kPhoneDigitsKey, byCharacter, &found)) twin = found;
  char hex[3];
  std::snprintf(hex, sizeof(hex), "%02x", key);
  const WCHAR byCode[3] = {WCHAR(hex[0]), WCHAR(hex[1]), 0};
  if (ReadTwinValue(kKeyboardMappingsKey, byCode, &found)) twin = found;
  return twin;
}

uint8_t QVWindowsControlsManager::hasPhoneKeyMatch() {
  uint8_t any = 0;
  for (const WCHAR* path : {kPhoneDigitsKey, kKeyboardMappingsKey}) {
    HKEY key = nullptr;
    // Just opening the key proves that it exists; its values are not read, so phoneTwin may still
    // find no twin.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) == ERROR_SUCCESS && key) {
      RegCloseKey(key);
      any = 1;
    }
  }
  return any;
}
