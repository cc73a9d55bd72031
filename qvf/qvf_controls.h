// CQVFControls: the framework's service over the core controls manager. The application feeds
// it every key-down and key-up message so that short presses of the device buttons are
// recorded; at shut-down it stores the key map. It also names keys for a key-assignment screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/qv_controls.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"

class CQVFControls : public CQVFObject {
 public:
  // String ids of the key names: "none", then Up, Down, Left, Right, Enter, the six device
  // buttons (193..198), F3, F4, F6 and F7.
  static constexpr uint16_t kStringNoKey = 25;
  static constexpr uint16_t kStringUp = 10;
  static constexpr size_t kKeyNameUnits = 100;     // a key name, at most
  static constexpr size_t kControlNameUnits = 20;  // each name of getControlKeyNames, at most
  static constexpr uint16_t kControlNameKeys = 5;  // names joined by getControlKeyNames, at most

  explicit CQVFControls(CQVFObject* parent = nullptr);
  // Deletes a manager that was never shut down, without storing its map.
  ~CQVFControls() override;

  // Keeps the enabled flag and makes the manager with the application's default key
  // assignment (null: the manager's built-in defaults); on a Pocket PC the game input is opened.
  [[nodiscard]] QVStatus initialise(uint8_t enabled, QVAssignKeysFunc assignDefaults);
  // Shuts the manager down (the input is released and the key map stored) and deletes it; 0.
  [[nodiscard]] QVStatus shutdown();

  void recordKeyDown(uint16_t key, LPARAM lParam, uint8_t down);
  void clearKeyStates();
  // F4, 131, 132, 145, 176, 177 and 179 cannot be mapped.
  static uint8_t isReservedKey(uint16_t key);
  // 2 for a reserved key (nothing changes); the manager's mapping otherwise (-50 without one).
  [[nodiscard]] QVStatus mapKey(uint8_t control, uint16_t key, uint8_t exclusive);
  // 0 while not enabled and for a reserved key.
  uint8_t keyState(uint16_t key);
  // The name of the first key of the control into out (capacity units, terminated, at most
  // 100 characters); the "none" text when no key is mapped.
  void getKeyName(WCHAR* out, size_t capacity, uint8_t control);
  // The names of up to 5 keys of the control, each at most 20 characters, joined with "/".
  void getControlKeyNames(WCHAR* out, size_t capacity, uint8_t control);

  uint8_t enabled() const { return m_enabled; }
  QVWindowsControlsManager* manager() const { return m_manager; }

 private:
  // The name of one key: a string, the key's digit or letter, or prefix and its code.
  void keyName(uint16_t key, bool actionAsEnter, const char* prefix, WCHAR* out, size_t capacity);
  void loadString(uint16_t id, WCHAR* out, size_t capacity);

  QVWindowsControlsManager* m_manager = nullptr;  // owned
  uint8_t m_enabled = 0;
};
