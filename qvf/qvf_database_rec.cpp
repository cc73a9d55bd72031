// CQVFRecDatabase: every operation forwards to the owned core record database.
#include "qvf/qvf_database_rec.h"

// Passes each call on to one core record database, made here and owned until the destructor. The
// pointer is null when memory ran out, and then status calls answer QVSTATUS_FAILED, counts and
// sizes 0, and record calls null.
CQVFRecDatabase::CQVFRecDatabase() : m_db(QVNewRecordDatabase()) {}
CQVFRecDatabase::~CQVFRecDatabase() { delete m_db; }

// The search belongs to the core object inside m_db, hence core(), which makes the null test on
// m_db itself.
QVStatus CQVFRecDatabase::findDatabase(uint32_t creator, uint32_t type, uint8_t restart, WCHAR* nameOut) {
  return core() ? core()->findDatabase(creator, type, restart, nameOut) : QVStatus(QVSTATUS_FAILED);
}
QVStatus CQVFRecDatabase::create(const WCHAR* name, uint32_t creator, uint32_t type) {
  return m_db ? m_db->create(name, creator, type) : QVStatus(QVSTATUS_FAILED);
}
QVStatus CQVFRecDatabase::open(const WCHAR* name, uint32_t creator, uint32_t type, uint8_t anyName) {
  return m_db ? m_db->open(name, creator, type, anyName) : QVStatus(QVSTATUS_FAILED);
}
QVStatus CQVFRecDatabase::close() { return m_db ? m_db->close() : QVStatus(QVSTATUS_FAILED); }
QVStatus CQVFRecDatabase::save() { return m_db ? m_db->save() : QVStatus(QVSTATUS_FAILED); }
QVStatus CQVFRecDatabase::deleteDatabase() {
  return m_db ? m_db->deleteDatabase() : QVStatus(QVSTATUS_FAILED);
}
// Without a database the count is 0, so a loop over the records simply does not run.
uint16_t CQVFRecDatabase::getRecordCount() { return m_db ? m_db->getRecordCount() : 0; }
uint8_t* CQVFRecDatabase::getRecord(uint16_t index) { return m_db ? m_db->getRecord(index) : nullptr; }
uint16_t CQVFRecDatabase::getRecordSize(uint16_t index) { return m_db ? m_db->getRecordSize(index) : 0; }
// Without a database indexOut is left unwritten, so test the returned pointer before using the
// index.
uint8_t* CQVFRecDatabase::newRecord(uint32_t size, uint16_t* indexOut) {
  return m_db ? m_db->newRecord(size, indexOut) : nullptr;
}
QVStatus CQVFRecDatabase::readRecord() { return m_db ? m_db->readRecord() : QVStatus(QVSTATUS_FAILED); }
