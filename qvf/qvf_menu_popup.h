// CQVFMenuPopup: menu kind 2, a framed vertical list opened at a point: a form's menu, or the
// drop-down of a bar title, a soft key or another popup. Rows show a label, an on/off marker
// and a submenu marker; separators show a picture. Up and Down move the highlight, Enter and a
// tap choose; a submenu opens beside the popup on the side with more room. A popup does not
// scroll: rows that do not fit on the screen are not drawn.
#pragma once

#include <cstdint>

#include "qvf/qvf_menu.h"

class CQVFMenuPopup : public CQVFMenu {
 public:
  enum Column { kMarkerColumn = 0, kTextColumn = 1, kOnOffColumn = 2 };

  explicit CQVFMenuPopup(CQVFObject* parent) : CQVFMenu(parent) {}
  ~CQVFMenuPopup() override;

  [[nodiscard]] QVStatus load(uint16_t menuId, QVByteReader record, int16_t x, int16_t y,
                              uint8_t placement) override;
  [[nodiscard]] QVStatus create(uint16_t menuId, QVByteReader record) override;
  void setItemFlags(uint16_t itemId, uint16_t flags) override;
  uint8_t getType() const override { return QVFMENU_POPUP; }
  [[nodiscard]] QVStatus handleKey(uint16_t code, uint8_t flag) override;
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void draw() override;

  void relayout();
  void selectNext();
  void selectPrevious();
  // Selects the shown row (and with open, opens its submenu or sends its command): 2 after a
  // command, else 1.
  [[nodiscard]] QVStatus activate(int32_t row, bool open);

  int16_t selectedRow() const { return m_selectedRow; }
  uint16_t shownRows() const { return m_shownRows; }
  uint16_t rowHeight() const { return m_rowHeight; }
  bool opensRight() const { return m_side != 0; }
  int16_t columnX(int c) const { return m_colX[c]; }
  int16_t columnWidth(int c) const { return m_colW[c]; }
  const QVFMenuList& list() const { return m_list; }

  // Where a placement puts a popup (or a full-screen menu) that is a form's root menu.
  static void RootAnchor(uint8_t placement, int16_t screenW, int16_t screenH, int16_t* x, int16_t* y,
                         uint8_t* place);

 private:
  bool selectable(int32_t item) const;
  int32_t rowOfItem(int32_t item) const;
  int32_t itemOfRow(int32_t row) const;
  [[nodiscard]] QVStatus sideKey(bool right);

  QVFMenuList m_list;
  uint8_t m_placement = 0;
  int16_t m_anchorX = 0, m_anchorY = 0;
  int16_t m_selectedRow = -1;
  int16_t m_selectedItem = 0;
  uint16_t m_shownRows = 0;
  uint16_t m_rowHeight = 0;
  int16_t m_colX[3] = {};
  int16_t m_colW[3] = {};
  uint8_t m_side = 0;
  int16_t m_margins[4] = {};  // left, top, right, bottom
};
