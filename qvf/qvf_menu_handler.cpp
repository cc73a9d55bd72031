// The menu handler as the form sees it, before any menu kind exists: a root menu id is kept
// when its record is present, nothing is shown and no input is taken.
#include "qvf/qvf_menu_handler.h"

#include "qvf/qvf_resource_lock.h"

namespace {
constexpr uint32_t kMenuType = QV_FOURCC('a', 'M', 'N', 'U');
}

CQVFMenuHandler::CQVFMenuHandler(CQVFObject* parent) : CQVFObject(parent) {
  registerKind(QVFKIND_MENUHANDLER, this);
}
CQVFMenuHandler::~CQVFMenuHandler() { destroyAll(); }

QVStatus CQVFMenuHandler::openRootMenu(uint16_t menuId) {
  CQVFResourceLock lock;
  uint32_t size = 0;
  destroyAll();
  if (!lock.lock(kMenuType, menuId, false, &size) || size == 0) return QVSTATUS_BADSTATE;
  m_rootId = menuId;
  return 0;
}
void CQVFMenuHandler::closeAll() {}
void CQVFMenuHandler::destroyAll() { m_rootId = kNoMenu; }
void CQVFMenuHandler::update() {}
QVStatus CQVFMenuHandler::handleKey(uint16_t, uint16_t, uint8_t) { return QVSTATUS_NOTHANDLED; }
QVStatus CQVFMenuHandler::handlePen(uint32_t, int16_t, int16_t) { return QVSTATUS_NOTHANDLED; }
void CQVFMenuHandler::toggleRootMenu() {}
bool CQVFMenuHandler::isModal() const { return false; }
void CQVFMenuHandler::draw() {}
void CQVFMenuHandler::markDirty() {}
bool CQVFMenuHandler::isDirty() const { return false; }
uint16_t CQVFMenuHandler::rootMenuId() const { return m_rootId; }
void CQVFMenuHandler::setItemFlags(uint16_t, uint16_t) {}
