// CQVFResourceLock: a holder kept on the stack that locks one resource (a form record, a menu
// record, a string) and releases it when it goes out of scope or locks another.
#pragma once

#include <cstdint>
#include <memory>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

class CQVResourceManager;
class CQVResourceHandle;

class CQVFResourceLock {
 public:
  // The program's resource manager unless another is given.
  explicit CQVFResourceLock(CQVResourceManager* manager = nullptr);
  ~CQVFResourceLock();
  CQVFResourceLock(const CQVFResourceLock&) = delete;
  CQVFResourceLock& operator=(const CQVFResourceLock&) = delete;

  // Releases what it held, then locks (type, id). The data, or null; size (optional) receives
  // its length in bytes (0 when nothing is found) so the caller can read it bounded.
  const uint8_t* lock(uint32_t type, uint16_t id, bool remappedOnly, uint32_t* size = nullptr);
  // The held resource's bytes, exactly its size of them (empty when nothing is held): the
  // way a record reader reads what lock found.
  QVByteReader reader() const;
  // Releases, then holds string id; answers its length (0 when missing).
  uint16_t lockString(uint16_t id);
  // The held string (terminated), or null.
  const WCHAR* text();
  // Releases, holds string id and copies at most size - 1 units and a terminator; answers
  // whether any unit was copied.
  [[nodiscard]] bool readString(uint16_t id, WCHAR* buffer, uint16_t size);
  // Gives the held resource back.
  void release();
  bool holding() const { return m_handle != nullptr; }

 private:
  CQVResourceManager* m_manager;
  std::unique_ptr<CQVResourceHandle> m_handle;
};
