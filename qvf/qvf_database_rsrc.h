// CQVFRsrcDatabase: the framework's wrapper over one core resource database, which it owns.
// It never opens lazily, so whatever is left open is written back when it is deleted. Its
// entries come back as owning handles whose reader covers exactly the entry.
#pragma once

#include <memory>

#include "core/qv_database.h"
#include "core/qv_resource.h"
#include "qvf/qvf_database.h"

class CQVFRsrcDatabase : public CQVFDatabase {
 public:
  CQVFRsrcDatabase();
  ~CQVFRsrcDatabase() override;
  CQVFRsrcDatabase(const CQVFRsrcDatabase&) = delete;
  CQVFRsrcDatabase& operator=(const CQVFRsrcDatabase&) = delete;

  [[nodiscard]] QVStatus findDatabase(uint32_t creator, uint32_t type, uint8_t restart, WCHAR* nameOut);
  [[nodiscard]] QVStatus create(const WCHAR* name, uint32_t creator, uint32_t type);
  [[nodiscard]] QVStatus open(const WCHAR* name, uint32_t creator, uint32_t type, uint8_t anyName);
  [[nodiscard]] QVStatus close();
  [[nodiscard]] QVStatus save();
  [[nodiscard]] QVStatus deleteDatabase();
  [[nodiscard]] QVStatus addResource(uint32_t type, uint16_t id, uint32_t size, const void* data);
  [[nodiscard]] QVStatus resizeResource(uint32_t type, uint16_t id, uint32_t size);
  [[nodiscard]] QVStatus removeResource(uint32_t type, uint16_t id);
  // The entry as a handle over exactly its bytes (null when absent or when it cannot be
  // loaded). The handle must go before the wrapper does, and before the entry is resized or
  // removed. Its recordBytes() are the entry's own, for the field puts of a record writer.
  QVResource getResource(uint32_t type, uint16_t id);
  uint16_t getResourceSize(uint32_t type, uint16_t id);
  [[nodiscard]] QVStatus releaseResource(uint32_t type, uint16_t id);

  CQVResourceDatabase* database() const { return m_db.get(); }

 private:
  CQVCoreDatabase* core() { return m_db ? m_db->core() : nullptr; }
  std::unique_ptr<CQVResourceDatabase> m_db;  // null when memory ran out
  CQVResourceSourceDatabase m_entries;        // m_db's entries as handles
};
