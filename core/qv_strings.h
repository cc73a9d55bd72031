// String resources and the program's 8-bit text conversion (Windows-1252).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/qv_bytes.h"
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
[[nodiscard]] int QVLoadExecutableString(uint16_t id, WCHAR* buffer, int maxChars);

// Holds one resource handle; unlocking or destroying the holder gives the resource back.
class QVResourceLock {
 public:
  QVResourceLock();
  ~QVResourceLock();
  QVResourceLock(const QVResourceLock&) = delete;
  QVResourceLock& operator=(const QVResourceLock&) = delete;
  // The resource's data (remapped id first), or null; reader() bounds it.
  const uint8_t* lock(uint32_t type, uint16_t id);
  // The held resource's bytes, exactly its size of them (empty when nothing is held).
  QVByteReader reader() const;
  // The string's UTF-16 text, or null.
  const WCHAR* lockString(uint16_t id);
  // The string's length in units, 0 when missing.
  uint16_t stringLength(uint16_t id);
  void unlock();
  CQVResourceHandle* handle() const { return m_handle.get(); }

 private:
  std::unique_ptr<CQVResourceHandle> m_handle;
};

// Copies string id into buffer (size units, terminated): 1, or 0 when the string is missing.
[[nodiscard]] int QVReadStringResource(uint16_t id, WCHAR* buffer, uint16_t size);
// String id copied whole into new memory owned by the caller (terminated UTF-16); null when
// the string is missing or the memory cannot be had.
std::unique_ptr<WCHAR[]> QVDuplicateStringResource(uint16_t id);
// Every occurrence of token in text (capacity units) replaced by string id, as QVReplaceText
// does: -5, text untouched, when the string is missing; else QVReplaceText's answer.
[[nodiscard]] QVStatus QVReplaceTextByString(WCHAR* text, size_t capacity, const WCHAR* token, uint16_t id);

// The stored string tables, read from (data, size) through the bounded reader.
// 'aSTH': u16 block count, u8 (ignored), u16 table count, then 5-byte tables of u16 language,
// u8 mode, u16 first block. The table that best fits the language (else US English) and the
// mode (else mode 0); 0 with the block count and first block, -5 when none fits or the block
// count is 0, -10 when the bytes end before the header or inside a table that is read.
[[nodiscard]] QVStatus QVChooseStringTable(const uint8_t* data, size_t size, uint16_t language, uint8_t mode,
                                           uint16_t* blockCount, uint16_t* firstBlock);
// 'aSTB': u8 count n, then n entries of u16 id (ascending), u16 offset, u16 length from the
// block's start, then the 8-bit texts. 0 with the text's place for string id, -5 when the
// block does not hold it, -10 when the entries or the text do not fit the block.
[[nodiscard]] QVStatus QVFindStringInBlock(const uint8_t* data, size_t size, uint16_t id, uint32_t* offset,
                                           uint32_t* length);
