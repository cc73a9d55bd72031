// CQVFRecDatabase: the framework's wrapper over one core record database, which it owns;
// whatever is left open is written back when it is deleted.
#pragma once

#include "core/qv_database.h"
#include "qvf/qvf_database.h"

class CQVFRecDatabase : public CQVFDatabase {
 public:
  CQVFRecDatabase();
  ~CQVFRecDatabase() override;
  CQVFRecDatabase(const CQVFRecDatabase&) = delete;
  CQVFRecDatabase& operator=(const CQVFRecDatabase&) = delete;

  [[nodiscard]] QVStatus findDatabase(uint32_t creator, uint32_t type, uint8_t restart, WCHAR* nameOut);
  [[nodiscard]] QVStatus create(const WCHAR* name, uint32_t creator, uint32_t type);
  [[nodiscard]] QVStatus open(const WCHAR* name, uint32_t creator, uint32_t type, uint8_t anyName);
  [[nodiscard]] QVStatus close();
  [[nodiscard]] QVStatus save();
  [[nodiscard]] QVStatus deleteDatabase();
  uint16_t getRecordCount();
  uint8_t* getRecord(uint16_t index);
  uint16_t getRecordSize(uint16_t index);
  uint8_t* newRecord(uint32_t size, uint16_t* indexOut);
  [[nodiscard]] QVStatus readRecord();

  CQVRecordDatabase* database() const { return m_db; }

 private:
  CQVCoreDatabase* core() { return m_db ? m_db->core() : nullptr; }
  CQVRecordDatabase* m_db;  // owned; null when memory ran out
};
