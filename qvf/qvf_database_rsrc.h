// CQVFRsrcDatabase: the framework's wrapper over one core resource database, which it owns.
// It never opens lazily, so whatever is left open is written back when it is deleted.
#pragma once

#include "core/qv_database.h"
#include "qvf/qvf_database_fields.h"

class CQVFRsrcDatabase : public CQVFDatabase {
 public:
  CQVFRsrcDatabase();
  ~CQVFRsrcDatabase() override;
  CQVFRsrcDatabase(const CQVFRsrcDatabase&) = delete;
  CQVFRsrcDatabase& operator=(const CQVFRsrcDatabase&) = delete;

  QVF_DATABASE_FIELD_FORWARDS

  QVStatus findDatabase(uint32_t creator, uint32_t type, uint8_t restart, WCHAR* nameOut);
  QVStatus create(const WCHAR* name, uint32_t creator, uint32_t type);
  QVStatus open(const WCHAR* name, uint32_t creator, uint32_t type, uint8_t anyName);
  QVStatus close();
  QVStatus save();
  QVStatus deleteDatabase();
  QVStatus addResource(uint32_t type, uint16_t id, uint32_t size, const void* data);
  QVStatus resizeResource(uint32_t type, uint16_t id, uint32_t size);
  QVStatus removeResource(uint32_t type, uint16_t id);
  uint8_t* getResource(uint32_t type, uint16_t id);
  uint16_t getResourceSize(uint32_t type, uint16_t id);
  QVStatus releaseResource(uint32_t type, uint16_t id);

  CQVResourceDatabase* database() const { return m_db; }

 private:
  CQVCoreDatabase* core() { return m_db ? m_db->core() : nullptr; }
  CQVResourceDatabase* m_db;  // owned; null when memory ran out
};
