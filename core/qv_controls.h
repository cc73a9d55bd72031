// The controls manager: maps the device's hardware keys (virtual-key codes 0 to 255) to
// numbered controls (0 to 31), keeps that map as the stored preference block "CM", tracks the
// state of every key and folds the active ones into a 32-bit mask of controls.
// QVControlsManager is the interface; QVWindowsControlsManager is the device platform's form,
// reading key state through QVReadAsyncKeyState and holding the game input open.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

struct QVStartupConfig;

// Virtual keys the manager knows by name.
constexpr uint16_t QVKEY_ENTER = 13;
constexpr uint16_t QVKEY_LEFT = 37;
constexpr uint16_t QVKEY_UP = 38;
constexpr uint16_t QVKEY_RIGHT = 39;
constexpr uint16_t QVKEY_DOWN = 40;
constexpr uint16_t QVKEY_ACTION = 134;  // the device's action (press-in) key, read with Enter
constexpr uint16_t QVKEY_APP1 = 193;    // first of the device's application buttons (193..196)
constexpr uint16_t QVKEY_COUNT = 256;

// Controls the game uses: 0 up, 1 down, 2 left, 3 right, 4 to 7 the extra buttons, 8 select.
constexpr uint8_t QVCONTROL_UP = 0, QVCONTROL_DOWN = 1, QVCONTROL_LEFT = 2, QVCONTROL_RIGHT = 3;
constexpr uint8_t QVCONTROL_SELECT = 8;
constexpr uint8_t QVCONTROL_NONE = 255;  // a key mapped to nothing
constexpr uint8_t QVCONTROL_MASK_BITS = 32;

// Key states: up; went down by a key message since the last poll; held; already held when the
// manager started (ignored until released). 1, 2 and 3 (bit 7 ignored) count as active.
constexpr uint8_t QVKEYSTATE_UP = 0;
constexpr uint8_t QVKEYSTATE_PRESSED = 2;
constexpr uint8_t QVKEYSTATE_HELD = 3;
constexpr uint8_t QVKEYSTATE_HELD_AT_START = 4;
inline bool QVKeyStateActive(uint8_t state) {
  const uint8_t s = state & 0x7F;
  return s >= 1 && s <= 3;
}

// The stored key map: saved preference block "CM", exactly 256 bytes, byte k the control of
// virtual key k (255 for none), no check value.
constexpr uint16_t QVPREFS_CONTROLS_ID = ('C' << 8) | 'M';
constexpr uint32_t QVCONTROLS_MAP_SIZE = 256;

// Reads a stored key map: 0 with all 256 bytes copied into map, -1 (map untouched) when the
// bytes are not exactly one map.
[[nodiscard]] QVStatus QVDecodeControlsMap(QVByteReader bytes, uint8_t map[QVCONTROLS_MAP_SIZE]);

// The source of the asynchronous key state (bit 15 set while a key is down): by default the
// platform's GetAsyncKeyState; tests put their own in (null restores the default).
typedef int16_t (*QVKeyStateFunc)(int virtualKey);
void QVSetKeyStateSource(QVKeyStateFunc source);
int16_t QVReadAsyncKeyState(int virtualKey);
inline bool QVIsKeyDownNow(int virtualKey) {
  return (uint16_t(QVReadAsyncKeyState(virtualKey)) & 0x8000) != 0;
}

// The phone keypad's twin of a key, from a registry text: an optional "0x" (either case), then
// hexadecimal digits up to a comma, the end or any other character; the number's low 8 bits.
// Reads at most length units (stopping at a terminator).
uint8_t QVParsePhoneKeyText(const WCHAR* text, size_t length);

class QVControlsManager;
// The application's default key assignment; 2 asks for the manager's built-in defaults.
typedef QVStatus (*QVAssignKeysFunc)(QVControlsManager* manager);

class QVControlsManager {
 public:
  QVControlsManager() = default;
  QVControlsManager(const QVControlsManager&) = delete;
  QVControlsManager& operator=(const QVControlsManager&) = delete;
  virtual ~QVControlsManager();

  // Keeps the default assignment and asks the platform value.
  [[nodiscard]] virtual QVStatus init(const QVStartupConfig* config, QVAssignKeysFunc assignDefaults);
  [[nodiscard]] virtual QVStatus shutdown();
  // Calls the application's default assignment (2 when there is none).
  [[nodiscard]] virtual QVStatus setDefaultMap();
  [[nodiscard]] virtual QVStatus loadMap() = 0;
  [[nodiscard]] virtual QVStatus saveMap() = 0;
  virtual void poll() = 0;
  // previous = current, current = mask.
  virtual void setButtons(uint32_t mask);
  // Whether the device has a direction pad with a press-in key (the device's manager: 1).
  virtual uint8_t hasDirectionPad() = 0;
  // Whether the device has a phone keypad (the device's manager: 0).
  virtual uint8_t hasPhoneKeypad() = 0;
  // The device's suggested key for a default-assignment index, 255 for none.
  virtual uint16_t defaultKey(uint8_t index) = 0;
  virtual void assignKey(uint16_t key, uint8_t control) = 0;
  virtual void mapKey(uint8_t control, uint16_t key, uint8_t exclusive) = 0;
  virtual uint16_t keyForControl(uint8_t control) = 0;
  virtual uint16_t keysForControl(uint8_t control, uint16_t maximum, uint16_t* out) = 0;
  virtual uint8_t keyState(uint16_t key) = 0;
  virtual void openInput() {}
  virtual void closeInput() {}
  // 5 on a Smartphone, 4 otherwise.
  virtual uint32_t platformValue() = 0;

  uint32_t currentMask() const { return m_currentMask; }
  uint32_t previousMask() const { return m_previousMask; }
  uint32_t storedPlatformValue() const { return m_platform; }
  QVAssignKeysFunc defaultAssignment() const { return m_assignDefaults; }

 protected:
  uint32_t m_currentMask = 0;
  uint32_t m_previousMask = 0;
  uint32_t m_platform = 4;
  QVAssignKeysFunc m_assignDefaults = nullptr;
};

class QVWindowsControlsManager : public QVControlsManager {
 public:
  QVWindowsControlsManager();
  ~QVWindowsControlsManager() override;

  // Every key unmapped and cleared, the keys held now marked to be ignored until released, then
  // the stored map read over the defaults. Answers 0 (a missing map leaves the defaults).
  [[nodiscard]] QVStatus init(const QVStartupConfig* config, QVAssignKeysFunc assignDefaults) override;
  // Releases the game input and stores the map; 0.
  [[nodiscard]] QVStatus shutdown() override;
  // Unmaps every key, then the application's assignment; when it answers 2, the built-in one.
  [[nodiscard]] QVStatus setDefaultMap() override;
  // The defaults, then the stored "CM" block over them: -1 (the defaults stay) when it is
  // missing or not 256 bytes.
  [[nodiscard]] QVStatus loadMap() override;
  // The same as loadMap with the stored bytes given.
  [[nodiscard]] QVStatus loadMapFrom(QVByteReader stored);
  // Writes the map as the "CM" block; -1 when the write fails.
  [[nodiscard]] QVStatus saveMap() override;
  // Reads every key's state and rebuilds the control mask. Nothing in the program polls:
  // keys reach the forms through the window messages.
  void poll() override;
  uint8_t hasDirectionPad() override { return 1; }
  uint8_t hasPhoneKeypad() override { return 0; }
  uint16_t defaultKey(uint8_t index) override;
  // Keys above 255 are ignored.
  void assignKey(uint16_t key, uint8_t control) override;
  // With exclusive, every key of the control is unmapped first. Keys above 255 are ignored.
  void mapKey(uint8_t control, uint16_t key, uint8_t exclusive) override;
  // The lowest key mapped to the control, 0 when none.
  uint16_t keyForControl(uint8_t control) override;
  // The keys mapped to the control in rising order, at most maximum; answers their count.
  uint16_t keysForControl(uint8_t control, uint16_t maximum, uint16_t* out) override;
  // 0 for a key above 255.
  uint8_t keyState(uint16_t key) override;
  void openInput() override;
  void closeInput() override;
  uint32_t platformValue() override;

  // Keys down now (except 0 to 4 and 33) get the held-at-start state, the others 0; both masks 0.
  void markHeldKeys();
  void clearKeyStates();
  // A key-down message: the extra buttons and Enter become "went down", so a press shorter than
  // the time between two polls is not lost. A repeat of a key held since start (bit 30 of the
  // long parameter: it was down before) leaves it ignored.
  void recordKeyDown(uint16_t key, LPARAM lParam, uint8_t down);

  // The phone keypad's twin of a key from the registry, 0 when none.
  uint8_t phoneTwin(uint8_t key);
  // Whether either registry key of the phone-keypad twins exists.
  uint8_t hasPhoneKeyMatch();
  // When set, assigning a key also assigns its twin. Nothing in the program sets it.
  void setPhoneKeys(uint8_t on) { m_phoneKeys = on; }
  uint8_t phoneKeys() const { return m_phoneKeys; }

  uint8_t mappedControl(uint16_t key) const { return key < QVKEY_COUNT ? m_map[key] : QVCONTROL_NONE; }
  const uint8_t* map() const { return m_map; }

 private:
  void unmapAll();
  void setBuiltInDefaults();

  uint8_t m_map[QVKEY_COUNT];
  uint8_t m_states[QVKEY_COUNT];
  uint8_t m_phoneKeys = 0;
};
