// CQVFMenuHandler: opening menus by the record's kind, the stack's walks for keys and pens,
// the menu key, closing and removal, and keeping the form suspended while a menu is modal.
//
// Nodes are deleted only by update and destroyAll, and neither deletes while a walk (a key,
// a pen, the menu key) stands on the stack: a hook that the walk reaches may close or destroy
// the menus, and the walk still steps over intact nodes.
#include "qvf/qvf_menu_handler.h"

#include <new>

#include "qvf/qvf_form.h"
#include "qvf/qvf_menu_bar.h"
#include "qvf/qvf_menu_bar_quick.h"
#include "qvf/qvf_menu_popup.h"
#include "qvf/qvf_menu_popup_fullscreen.h"
#include "qvf/qvf_menu_quick.h"
#include "qvf/qvf_resource_lock.h"

namespace {
const char kSource[] = ".\\qvf_menu_handler";

// Counts the openSubmenu calls in progress for the length of one call.
struct NestingGuard {
  explicit NestingGuard(int& n) : count(n) { ++count; }
  ~NestingGuard() { --count; }
  int& count;
};
}  // namespace

CQVFMenuHandler::CQVFMenuHandler(CQVFObject* parent) : CQVFObject(parent) {
  registerKind(QVFKIND_MENUHANDLER, this);
  // Every word "none" except the dimming colour (black). The full-screen menu's row height
  // (word 1) is "none" too, so that its rows take the font's height.
  for (uint16_t& w : m_style.words) w = 0xFFFF;
  m_style.words[12] = 0;
}

CQVFMenuHandler::~CQVFMenuHandler() {
  m_busy = 0;
  deleteAll();
  // A modal menu's suspension of the form is given back (the stack is empty by now, so the
  // form's resume finds nothing here to mark).
  if (m_holdsSuspend) {
    m_holdsSuspend = false;
    if (CQVFForm* f = form()) f->resume();
  }
}

CQVFMenu* CQVFMenuHandler::makeMenu(uint8_t kind) {
  switch (kind) {
    case QVFMENU_QUICK: return new (std::nothrow) CQVFMenuQuick(this);
    case QVFMENU_BAR: return new (std::nothrow) CQVFMenuBar(this);
    case QVFMENU_POPUP: return new (std::nothrow) CQVFMenuPopup(this);
    case QVFMENU_BARQUICK: return new (std::nothrow) CQVFMenuBarQuick(this);
    case QVFMENU_FULLSCREEN: return new (std::nothrow) CQVFMenuPopupFullScreen(this);
    default: return nullptr;
  }
}

CQVFForm* CQVFMenuHandler::form() const { return findByKind<CQVFForm>(QVFKIND_FORM); }

QVStatus CQVFMenuHandler::openRootMenu(uint16_t menuId) {
  if (m_busy) return QVSTATUS_BADSTATE;
  CQVFResourceLock lock;
  uint32_t size = 0;
  const uint8_t* data = lock.lock(QVF_MENU_RECORD_TYPE, menuId, false, &size);
  destroyAll();
  if (!data || size == 0) return QVSTATUS_BADSTATE;
  QVByteReader record = lock.reader();
  Node* node = new (std::nothrow) Node;
  if (!node) return QVSTATUS_NOMEMORY;
  node->menu = makeMenu(record.u8At(0));
  if (!node->menu) {
    delete node;
    return QVSTATUS_NOMEMORY;
  }
  const QVStatus r = node->menu->create(menuId, record);
  CQVFForm* f = form();
  if (r < 0 || !f) {
    delete node->menu;
    delete node;
    return r < 0 ? r : QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  }
  node->menu->applyStyle(m_style);
  m_root = m_top = node;
  (void)f->onMenu(CQVFMenuEvent{menuId, QVFMENU_SHOWN, 0xFFFF});
  if (!m_root) return r;  // the hook destroyed the menus again
  m_root->menu->setFade(m_fading, m_fading ? 255 : 0);
  m_root->menu->show(false);
  return r;
}

QVStatus CQVFMenuHandler::openSubmenu(uint16_t menuId, int16_t x, int16_t y, uint8_t placement) {
  if (m_nesting >= kMaxNesting) return QVSTATUS_NOROOM;
  NestingGuard guard(m_nesting);
  CQVFResourceLock lock;
  uint32_t size = 0;
  if (!lock.lock(QVF_MENU_RECORD_TYPE, menuId, false, &size) || size == 0) return QVSTATUS_BADSTATE;
  QVByteReader record = lock.reader();
  Node* node = new (std::nothrow) Node;
  if (!node) return QVSTATUS_NOMEMORY;
  CQVFMenu* menu = makeMenu(record.u8At(0));
  if (!menu) {
    delete node;
    return QVSTATUS_NOMEMORY;
  }
  node->menu = menu;
  const QVStatus r = menu->load(menuId, record, x, y, placement);
  if (r >= 0) menu->applyStyle(m_style);
  if (CQVFMenu* top = topMenu(); top && top->getType() == QVFMENU_BAR) menu->setOpenedFromBar(true);
  CQVFForm* f = form();
  if (r < 0 || !f) {
    delete menu;
    delete node;
    return r < 0 ? r : QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  }
  node->below = m_top;
  if (m_top) m_top->above = node;
  m_top = node;
  if (!m_root) m_root = node;
  ++m_busy;
  (void)f->onMenu(CQVFMenuEvent{menuId, QVFMENU_SHOWN, 0xFFFF});
  menu->setFade(m_fading, m_fading ? 255 : 0);
  menu->show(true);
  menu->update();
  syncModal();
  // A bar opens its first title at once; it must be shown to take the key.
  if (menu->getType() == QVFMENU_BAR && !menu->closing()) (void)menu->handleKey(QVFKEY_ENTER, 1);
  endWalk();
  syncModal();
  return r;
}

CQVFMenuHandler::Node* CQVFMenuHandler::topNode() const {
  for (Node* n = m_top; n; n = n->below)
    if (!n->menu->closing()) return n;
  return nullptr;
}

CQVFMenu* CQVFMenuHandler::topMenu() const {
  Node* n = topNode();
  return n ? n->menu : nullptr;
}

int CQVFMenuHandler::openCount() const {
  int count = 0;
  for (Node* n = m_top; n; n = n->below)
    if (!n->menu->closing()) ++count;
  return count;
}

void CQVFMenuHandler::closeTop() {
  Node* n = topNode();
  if (!n) return;
  if (n == m_root) {
    n->menu->show(false);
  } else {
    n->menu->setClosing();
    n->menu->markDirty();  // the form below draws where the menu was
  }
  syncModal();
}

void CQVFMenuHandler::closeAll() {
  for (Node* n = m_top; n; n = n->below) {
    n->menu->markDirty();
    if (n != m_root) n->menu->setClosing();
  }
  if (m_root) m_root->menu->show(false);
  syncModal();
}

void CQVFMenuHandler::removeClosing() {
  if (m_busy) return;
  for (Node* n = m_top; n;) {
    Node* below = n->below;
    if (n->menu->closing() && n != m_root) {
      if (n->above) n->above->below = n->below;
      if (n->below) n->below->above = n->above;
      if (n == m_top) m_top = n->below;
      delete n->menu;
      delete n;
    }
    n = below;
  }
}

void CQVFMenuHandler::deleteAll() {
  for (Node* n = m_top; n;) {
    Node* below = n->below;
    delete n->menu;
    delete n;
    n = below;
  }
  m_top = m_root = nullptr;
}

void CQVFMenuHandler::destroyAll() {
  if (m_busy) {
    closeAll();
    m_destroyPending = true;
    return;
  }
  closeAll();
  removeClosing();
  deleteAll();
  syncModal();
}

void CQVFMenuHandler::endWalk() {
  if (--m_busy == 0 && m_destroyPending) {
    m_destroyPending = false;
    destroyAll();
  }
}

void CQVFMenuHandler::update() {
  if (m_busy) return;
  removeClosing();
  ++m_busy;
  for (Node* n = m_top; n; n = n->below)
    if (!n->menu->closing()) n->menu->update();
  endWalk();
  syncModal();
}

void CQVFMenuHandler::syncModal() {
  const bool modal = isModal();
  if (modal == m_holdsSuspend) return;
  m_holdsSuspend = modal;
  if (CQVFForm* f = form()) {
    if (modal)
      f->suspend();
    else
      f->resume();
  }
}

QVStatus CQVFMenuHandler::handleKey(uint16_t key, uint16_t, uint8_t flag) {
  QVStatus result = QVSTATUS_NOTHANDLED;
  ++m_busy;
  // Menus that are closing (a popup closed by a tap before the next update) or not shown (a
  // hidden root) take no keys.
  for (Node* n = m_top; n; n = n->below) {
    CQVFMenu* m = n->menu;
    if (m->closing() || !m->shown()) continue;
    if (m->handleKey(key, flag) == QVSTATUS_HANDLED) {
      result = QVSTATUS_HANDLED;
      break;
    }
  }
  if (result != QVSTATUS_HANDLED && (key == QVFKEY_MENU || (flag && key == QVFKEY_SOFT2))) {
    toggleRootMenu();
    result = QVSTATUS_HANDLED;
  }
  endWalk();
  syncModal();
  return result;
}

QVStatus CQVFMenuHandler::handlePen(uint32_t type, int16_t x, int16_t y) {
  QVStatus result = QVSTATUS_NOTHANDLED;
  if (type != 32 && m_top) {
    ++m_busy;
    for (Node* n = m_top; n && m_root && m_root->menu->shown(); n = n->below) {
      CQVFMenu* m = n->menu;
      if (m->closing()) continue;
      const QVStatus a = m->handlePen(type, x, y);
      if (a == QVSTATUS_NOTHANDLED) {
        // The pen is outside this menu: close it and offer the pen to the one below.
        result = QVSTATUS_HANDLED;
        closeTop();
        continue;
      }
      if (a != 0) result = QVSTATUS_HANDLED;
      break;
    }
    endWalk();
  }
  syncModal();
  return result;
}

void CQVFMenuHandler::toggleRootMenu() {
  if (!m_top) return;
  ++m_busy;
  CQVFMenu* top = topMenu();
  const bool taken = top && top->shown() && top->handleKey(QVFKEY_MENU, 0) == QVSTATUS_HANDLED;
  if (!taken && m_root) {
    CQVFMenu* root = m_root->menu;
    if (root->shown()) {
      closeAll();
    } else {
      root->show(true);
      syncModal();
      if (root->getType() == QVFMENU_BAR) (void)root->handleKey(QVFKEY_ENTER, 1);
    }
  }
  if (m_root && m_root->menu->shown()) {
    if (CQVFForm* f = form())
      if (CQVFMenu* t = topMenu()) (void)f->onMenu(CQVFMenuEvent{t->menuId(), QVFMENU_SHOWN, 0xFFFF});
    if (m_root) m_root->menu->update();
  }
  endWalk();
  syncModal();
}

void CQVFMenuHandler::showRootMenu() {
  if (!m_root) return;
  const uint8_t kind = m_root->menu->getType();
  if (kind == QVFMENU_QUICK || kind == QVFMENU_BARQUICK || m_root->menu->shown()) return;
  toggleRootMenu();
}

bool CQVFMenuHandler::isModal() const {
  if (openCount() > 1) return true;
  if (!m_root) return false;
  const uint8_t kind = m_root->menu->getType();
  if (kind == QVFMENU_QUICK || kind == QVFMENU_BARQUICK) return false;
  return m_root->menu->shown();
}

void CQVFMenuHandler::draw() {
  for (Node* n = m_root; n; n = n->above)
    if (!n->menu->closing()) n->menu->drawIfVisible();
}

void CQVFMenuHandler::markDirty() {
  for (Node* n = m_top; n; n = n->below) n->menu->markDirty();
}

bool CQVFMenuHandler::isDirty() const {
  for (Node* n = m_top; n; n = n->below)
    if (n->menu->isDirty()) return true;
  return false;
}

uint16_t CQVFMenuHandler::rootMenuId() const { return m_root ? m_root->menu->menuId() : kNoMenu; }
uint8_t CQVFMenuHandler::rootMenuType() const { return m_root ? m_root->menu->getType() : uint8_t(0xFF); }

void CQVFMenuHandler::setItemFlags(uint16_t itemId, uint16_t flags) {
  if (!isModal()) return;
  if (CQVFMenu* t = topMenu()) t->setItemFlags(itemId, flags);
}

void CQVFMenuHandler::setStyle(const QVFMenuStyle& style) {
  m_style = style;
  for (Node* n = m_top; n; n = n->below) n->menu->applyStyle(m_style);
}

void CQVFMenuHandler::setFade(bool on) {
  m_fading = on;
  for (Node* n = m_top; n; n = n->below) n->menu->setFade(on, on ? 255 : 0);
}
