// CQVFMenuHandler: the stack of a form's open menus (a root menu from the form's 'aMNU' id and
// the submenus above it). The form reaches it through the operations below only; the menu
// kinds themselves live in qvf_menu*.
//
// What the form relies on: when the form's menu id changes while a menu is open modally, the
// form deletes the handler and makes a new one whose root it toggles; so deleting the handler
// gives back any suspension of the form its menus took, and toggling a root that is always
// shown (soft keys, button bar) does nothing.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "qvf/qvf_object.h"

class CQVFMenuHandler : public CQVFObject {
 public:
  static constexpr uint16_t kNoMenu = 0xFFFF;

  explicit CQVFMenuHandler(CQVFObject* parent);
  ~CQVFMenuHandler() override;

  // Replaces every open menu with the root menu of that id, hidden. -50 when the record is
  // missing.
  [[nodiscard]] QVStatus openRootMenu(uint16_t menuId);
  void closeAll();
  void destroyAll();
  // Per frame: removes closing menus, ticks the others.
  void update();
  // 1 taken, 2 not.
  QVStatus handleKey(uint16_t key, uint16_t unused, uint8_t flag);
  // 1 taken, 2 not (the pen lies outside every open menu).
  QVStatus handlePen(uint32_t type, int16_t x, int16_t y);
  // The menu key: shows or hides the root menu.
  void toggleRootMenu();
  bool isModal() const;
  void draw();
  void markDirty();
  bool isDirty() const;
  uint16_t rootMenuId() const;
  void setItemFlags(uint16_t itemId, uint16_t flags);

 private:
  uint16_t m_rootId = kNoMenu;
};
