// CQVFMenuBarQuick: menu kind 3, a strip of buttons across the screen at the top or the
// bottom over a tiled background. Its items are icon items (a picture with a label under it)
// and buttons (a label on a three-piece picture with a pressed look); they share the width in
// cells. A tap presses an item and lifting the stylus on it chooses it. The bar takes no keys,
// is never modal and stays shown from its load on.
#pragma once

#include <cstdint>
#include <memory>

#include "qvf/qvf_menu.h"

class CQVFMenuBarQuick;

// One item of the bar; the two sorts differ in their looks only.
class QVFButtonBarItemType {
 public:
  virtual ~QVFButtonBarItemType() = default;
  // Draws the item in its cell.
  virtual void draw(const CQVFMenuBarQuick& bar, const QVRect& cell, int32_t fade, int32_t reduction) = 0;

  uint16_t id = 0;
  uint16_t labelId = 0xFFFF;
  uint16_t flags = 0;
  uint8_t pressed = 0;
  int16_t width = 0, height = 0;  // natural size
  std::unique_ptr<WCHAR[]> label;
};

class QVFButtonBarMenuItem : public QVFButtonBarItemType {
 public:
  void draw(const CQVFMenuBarQuick& bar, const QVRect& cell, int32_t fade, int32_t reduction) override;

  int16_t iconX = 0, labelX = 0, labelY = 0;
  int16_t gap = 0;
  uint16_t icon = 0xFFFF;
  uint8_t iconAlpha = 0;
  uint16_t font = 0xFFFF;
  uint8_t labelAlpha = 0;
  int16_t labelW = 0, labelH = 0;
};

class QVFButtonBarButton : public QVFButtonBarItemType {
 public:
  void draw(const CQVFMenuBarQuick& bar, const QVRect& cell, int32_t fade, int32_t reduction) override;

  int16_t labelW = 0, labelH = 0;
  uint16_t font = 0xFFFF;
  uint8_t labelAlpha = 0;
  uint16_t pieces[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  uint16_t pressedPieces[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t backgroundAlpha = 0;
  uint8_t pressedAlpha = 0;
};

class CQVFMenuBarQuick : public CQVFMenu {
 public:
  static constexpr size_t kHeaderSize = 13;
  static constexpr size_t kItemSize = 26;

  explicit CQVFMenuBarQuick(CQVFObject* parent) : CQVFMenu(parent) {}
  ~CQVFMenuBarQuick() override;

  [[nodiscard]] QVStatus load(uint16_t menuId, QVByteReader record, int16_t x, int16_t y,
                              uint8_t placement) override;
  [[nodiscard]] QVStatus create(uint16_t menuId, QVByteReader record) override;
  void applyStyle(const QVFMenuStyle& style) override;
  void setItemFlags(uint16_t itemId, uint16_t flags) override;
  void show(bool) override {}
  uint8_t getType() const override { return QVFMENU_BARQUICK; }
  [[nodiscard]] QVStatus handleKey(uint16_t, uint8_t) override { return QVSTATUS_NOTHANDLED; }
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void draw() override;

  void relayout();
  // Presses the shown cell (and with choose, chooses it and releases it): 1.
  [[nodiscard]] QVStatus activate(int32_t cell, bool choose);
  // The cell under x, or -1.
  int32_t cellAt(int32_t x) const;

  uint16_t shownItems() const { return m_shownItems; }
  int32_t cellWidth(int32_t cell) const { return cell >= 0 && cell < m_shownItems ? m_cellWidths[cell] : 0; }
  int16_t averageCellWidth() const { return m_averageCell; }
  int16_t pressedCell() const { return m_pressedCell; }
  int16_t iconGap() const { return m_iconGap; }
  uint16_t itemCount() const { return m_count; }
  uint8_t placement() const { return m_placement; }
  uint16_t background() const { return m_background; }
  uint8_t backgroundAlpha() const { return m_backgroundAlpha; }
  uint16_t selection() const { return m_selection; }
  uint8_t selectionAlpha() const { return m_selectionAlpha; }
  uint8_t reduction() const { return m_reduction; }
  const QVFButtonBarItemType* item(int32_t i) const {
    return i >= 0 && i < m_count ? m_items[i].get() : nullptr;
  }

  // Drawing for the items.
  using CQVFMenu::blobHeight;
  using CQVFMenu::blobWidth;
  using CQVFMenu::drawBlob;
  using CQVFMenu::drawText;
  using CQVFMenu::drawThreePiece;
  using CQVFMenu::fontHeight;
  CQVFGraphics* graphics() const { return m_graphics; }

 private:
  static bool IsShown(uint16_t flags);
  int32_t itemOfCell(int32_t cell) const;
  void release();
  void prepare(QVFButtonBarItemType& item);

  uint8_t m_placement = 0;
  int16_t m_pressedCell = -1;
  int16_t m_pressedItem = 0;
  uint16_t m_count = 0;
  uint16_t m_background = 0xFFFF;
  uint8_t m_backgroundAlpha = 0;
  uint16_t m_selection = 0xFFFF;
  uint8_t m_selectionAlpha = 0;
  int16_t m_iconGap = 0;
  uint8_t m_reduction = 0;
  uint16_t m_shownItems = 0;
  int16_t m_averageCell = 0;
  std::unique_ptr<std::unique_ptr<QVFButtonBarItemType>[]> m_items;
  std::unique_ptr<int32_t[]> m_cellWidths;
};
