// String resources and the program's 8-bit text conversion (Windows-1252).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

// One 8-bit character of the ANSI code page as UTF-16, and back ('?' when unmappable).
WCHAR QVWidenAnsi(uint8_t c);
uint8_t QVNarrowAnsi(WCHAR c);
// Widens count characters into out (which holds count units); answers count.
size_t QVWidenAnsiText(const uint8_t* text, size_t count, WCHAR* out);

class CQVResourceHandle;

// The executable's string table: by default the platform's LoadStringW; tests may put
// their own loader in (null restores the default). Answers the units copied, 0 when absent.
typedef int (*QVStringLoader)(uint16_t id, WCHAR* buffer, int maxChars);
void QVSetExecutableStringLoader(QVStringLoader loader);
int QVLoadExecutableString(uint16_t id, WCHAR* buffer, int maxChars);

// Holds one resource handle; releasing the holder releases and deletes it.
class QVResourceLock {
 public:
  QVResourceLock() {}
  ~QVResourceLock() { unlock(); }
  QVResourceLock(const QVResourceLock&) = delete;
  QVResourceLock& operator=(const QVResourceLock&) = delete;
  // The resource's data (remapped id first), or null.
  const uint8_t* lock(uint32_t type, uint16_t id);
  // The string's UTF-16 text, or null.
  const WCHAR* lockString(uint16_t id);
  // The string's length in units, 0 when missing.
  uint16_t stringLength(uint16_t id);
  void unlock();
  CQVResourceHandle* handle() const { return m_handle; }

 private:
  CQVResourceHandle* m_handle = nullptr;
};

// Copies string id into buffer (size units, terminated): 1, or 0 when the string is missing.
int QVReadStringResource(uint16_t id, WCHAR* buffer, uint16_t size);
