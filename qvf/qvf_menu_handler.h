// CQVFMenuHandler: the stack of a form's open menus: at the bottom the root menu from the
// form's 'aMNU' id, above it the submenus the user opened from it. It routes the form's keys
// and pens to the menus from the top down, shows and hides the root on the menu key, keeps
// the form suspended while a modal menu is open, ticks the menus, removes the closed ones and
// draws them. The menu kinds themselves live in qvf_menu*.
//
// What the form relies on: when its menu id changes while a menu is open modally, the form
// drops the handler (destroyAll, then delete) and makes a new one whose root it shows again
// with showRootMenu; destroyAll and the destructor both give back any suspension of the form
// its menus took, and showRootMenu leaves roots that are always shown (soft keys, button bar)
// alone, so nothing is chosen on their behalf.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "qvf/qvf_menu.h"
#include "qvf/qvf_object.h"

class CQVFForm;

class CQVFMenuHandler : public CQVFObject {
 public:
  static constexpr uint16_t kNoMenu = 0xFFFF;
  // Submenus opened from inside the opening of another (a bar whose first title opens a bar)
  // nest at most this deep.
  static constexpr int kMaxNesting = 8;

  explicit CQVFMenuHandler(CQVFObject* parent);
  // Deletes every menu and gives back a modal menu's suspension of the form.
  ~CQVFMenuHandler() override;

  // Replaces every open menu with the root menu of that id, hidden. -50 when the record or the
  // form is missing, -9 without memory or for a kind above 4, -10 for a damaged record.
  [[nodiscard]] QVStatus openRootMenu(uint16_t menuId);
  // Pushes a submenu, shown, at (x, y) with the placement bits. Statuses as openRootMenu; -2
  // when nested too deep.
  [[nodiscard]] QVStatus openSubmenu(uint16_t menuId, int16_t x, int16_t y, uint8_t placement);
  // Closes the topmost menu that is not closing; the root is only hidden.
  void closeTop();
  // Closes every submenu and hides the root.
  void closeAll();
  // Closes and deletes every menu, root included, and resumes the form when a modal menu
  // held it.
  void destroyAll();
  // Per frame: removes closing menus, ticks the others.
  void update();
  // 1 taken, 2 not.
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint16_t unused, uint8_t flag);
  // 1 taken, 2 not (the pen lies outside every open menu).
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y);
  // The menu key: shows or hides the root menu.
  void toggleRootMenu();
  // Shows a hidden root the way the menu key does, for a form whose menu id changed while a
  // modal menu was open. Roots of kind 0 and 3 are always shown and are left alone.
  void showRootMenu();
  bool isModal() const;
  void draw();
  void markDirty();
  bool isDirty() const;
  uint16_t rootMenuId() const;
  // The root's kind, or 0xFF without a root.
  uint8_t rootMenuType() const;
  void setItemFlags(uint16_t itemId, uint16_t flags);
  void setStyle(const QVFMenuStyle& style);
  void setFade(bool on);
  const QVFMenuStyle& style() const { return m_style; }

  // The topmost menu that is not closing, the root, and the open menus that are not closing.
  CQVFMenu* topMenu() const;
  CQVFMenu* rootMenu() const { return m_root ? m_root->menu : nullptr; }
  int openCount() const;

 private:
  struct Node {
    CQVFMenu* menu = nullptr;  // owned
    Node* below = nullptr;
    Node* above = nullptr;
  };

  // A menu of the record's kind (null for a kind above 4 or without memory); record must
  // hold at least the kind byte.
  CQVFMenu* makeMenu(uint8_t kind);
  Node* topNode() const;
  CQVFForm* form() const;
  // Suspends or resumes the form so that it is suspended exactly while a menu is modal.
  void syncModal();
  // Removes closing menus unless a walk stands on the stack.
  void removeClosing();
  void deleteAll();
  // Ends a walk: a destroyAll asked for during it happens now.
  void endWalk();

  QVFMenuStyle m_style;
  Node* m_top = nullptr;
  Node* m_root = nullptr;
  bool m_fading = false;
  bool m_holdsSuspend = false;  // the form is suspended on the menus' behalf
  int m_busy = 0;               // walks standing on the stack
  bool m_destroyPending = false;
  int m_nesting = 0;  // openSubmenu calls in progress
};
