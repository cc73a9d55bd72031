// CQVFRsrcDatabase: every operation forwards to the owned core resource database.
#include "qvf/qvf_database_rsrc.h"

// Passes calls on to one core resource database and hands out its entries as handles through
// m_entries, which is built on the same raw pointer. m_db must therefore stay declared before
// m_entries, since members are initialised in that order. When memory ran out, status calls answer
// QVSTATUS_FAILED and sizes 0.
CQVFRsrcDatabase::CQVFRsrcDatabase() : m_db(QVNewResourceDatabase()), m_entries(m_db.get(), true) {}
// Members go in reverse order of declaration, so m_entries is destroyed before the database it was
// built on.
CQVFRsrcDatabase::~CQVFRsrcDatabase() {}

QVStatus CQVFRsrcDatabase::findDatabase(uint32_t creator, uint32_t type, uint8_t restart, WCHAR* nameOut) {
  return core() ? core()->findDatabase(creator, type, restart, nameOut) : QVStatus(QVSTATUS_FAILED);
}
QVStatus CQVFRsrcDatabase::create(const WCHAR* name, uint32_t creator, uint32_t type) {
  return m_db ? m_db->create(name, creator, type) : QVStatus(QVSTATUS_FAILED);
}
QVStatus CQVFRsrcDatabase::open(const WCHAR* name, uint32_t creator, uint32_t type, uint8_t anyName) {
  // The core's open takes one argument more than this one; it is fixed at 0 here, so callers
  // cannot choose it.
  return m_db ? m_db->open(name, creator, type, 0, anyName) : QVStatus(QVSTATUS_FAILED);
}
QVStatus CQVFRsrcDatabase::close() { return m_db ? m_db->close() : QVStatus(QVSTATUS_FAILED); }
QVStatus CQVFRsrcDatabase::save() { return m_db ? m_db->save() : QVStatus(QVSTATUS_FAILED); }
QVStatus CQVFRsrcDatabase::deleteDatabase() {
  return m_db ? m_db->deleteDatabase() : QVStatus(QVSTATUS_FAILED);
}
QVStatus CQVFRsrcDatabase::addResource(uint32_t type, uint16_t id, uint32_t size, const void* data) {
  return m_db ? m_db->addResource(type, id, size, data) : QVStatus(QVSTATUS_FAILED);
}
QVStatus CQVFRsrcDatabase::resizeResource(uint32_t type, uint16_t id, uint32_t size) {
  return m_db ? m_db->resizeResource(type, id, size) : QVStatus(QVSTATUS_FAILED);
}
QVStatus CQVFRsrcDatabase::removeResource(uint32_t type, uint16_t id) {
  return m_db ? m_db->removeResource(type, id) : QVStatus(QVSTATUS_FAILED);
}
// The one call that goes through m_entries, because it returns a handle and not a status; there is
// no null test on m_db here.
QVResource CQVFRsrcDatabase::getResource(uint32_t type, uint16_t id) {
  return m_entries.getResource(type, id);
}
uint16_t CQVFRsrcDatabase::getResourceSize(uint32_t type, uint16_t id) {
  return m_db ? m_db->getResourceSize(type, id) : 0;
}
QVStatus CQVFRsrcDatabase::releaseResource(uint32_t type, uint16_t id) {
  return m_db ? m_db->releaseResource(type, id) : QVStatus(QVSTATUS_FAILED);
}
