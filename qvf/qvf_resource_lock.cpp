// CQVFResourceLock: one held resource handle, released on the next lock, on release and at
// destruction.
#include "qvf/qvf_resource_lock.h"

#include "core/qv_resource.h"

// Keeps at most one resource handle and gives access to its bytes or text. lock, lockString and
// readString each replace the handle, while reader and text only look at the current one. Pointers
// obtained from it must not be used after the next lock, release or destruction.
CQVFResourceLock::CQVFResourceLock(CQVResourceManager* manager)
    : m_manager(manager ? manager : QVGetResourceManager()) {}

// The handle member frees itself here, where its full type is known; the header only declares it.
CQVFResourceLock::~CQVFResourceLock() {}

void CQVFResourceLock::release() { m_handle.reset(); }

QVByteReader CQVFResourceLock::reader() const {
  return m_handle ? m_handle->reader() : QVByteReader(nullptr, 0);
}

const uint8_t* CQVFResourceLock::lock(uint32_t type, uint16_t id, bool remappedOnly, uint32_t* size) {
  release();
  // Cleared before the early returns, so a failed lock leaves a size of 0.
  if (size) *size = 0;
  if (!m_manager) return nullptr;
  m_handle = m_manager->getResource(type, id, remappedOnly);
  if (!m_handle) return nullptr;
  const QVByteReader bytes = m_handle->reader();
  if (size) *size = uint32_t(bytes.size());
  return bytes.data();
}

uint16_t CQVFResourceLock::lockString(uint16_t id) {
  release();
  if (!m_manager) return 0;
  m_handle = m_manager->getString(id);
  return m_handle ? m_handle->textLength() : 0;
}

const WCHAR* CQVFResourceLock::text() { return m_handle ? m_handle->wideText() : nullptr; }

bool CQVFResourceLock::readString(uint16_t id, WCHAR* buffer, uint16_t size) {
  (void)lockString(id);
  // On this return the buffer is untouched, without even a terminator.
  if (!m_handle || !buffer || size == 0) return false;
  return m_handle->copyText(size, buffer) > 0;
}
