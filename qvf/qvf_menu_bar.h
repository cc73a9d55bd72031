// CQVFMenuBar: menu kind 1, a bar of titles across the screen at the top (or the bottom) with
// a background, a highlight on the selected title and an optional frame. Left and Right move
// between the titles and open their drop-downs; Enter, Up, Down and a tap open the selected
// one; a title without a drop-down is a command for the form.
#pragma once

#include <cstdint>
#include <memory>

#include "qvf/qvf_menu.h"

class CQVFMenuBar : public CQVFMenu {
 public:
  explicit CQVFMenuBar(CQVFObject* parent) : CQVFMenu(parent) {}
  ~CQVFMenuBar() override;

  [[nodiscard]] QVStatus load(uint16_t menuId, QVByteReader record, int16_t x, int16_t y,
                              uint8_t placement) override;
  [[nodiscard]] QVStatus create(uint16_t menuId, QVByteReader record) override;
  void setItemFlags(uint16_t itemId, uint16_t flags) override;
  uint8_t getType() const override { return QVFMENU_BAR; }
  [[nodiscard]] QVStatus handleKey(uint16_t code, uint8_t flag) override;
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void draw() override;

  void relayout();
  void selectNext();
  void selectPrevious();
  // Selects the shown title (and with open, opens it or sends its command): 2 after a
  // command, else 1.
  [[nodiscard]] QVStatus activate(int32_t title, bool open);
  int32_t titleX(int32_t title) const;
  int32_t titleAt(int32_t x) const;

  int16_t selectedTitle() const { return m_selectedTitle; }
  uint16_t shownTitles() const { return m_shownTitles; }
  int32_t titleWidth(int32_t title) const;
  const QVFMenuList& list() const { return m_list; }

 private:
  static bool IsTitle(uint16_t flags);
  bool selectable(int32_t item) const;
  int32_t titleOfItem(int32_t item) const;
  int32_t itemOfTitle(int32_t title) const;

  QVFMenuList m_list;
  uint8_t m_placement = 0;
  int16_t m_selectedTitle = -1;
  int16_t m_selectedItem = 0;
  uint16_t m_shownTitles = 0;
  int16_t m_margins[4] = {};  // left, top, right, bottom
  std::unique_ptr<int32_t[]> m_titleWidths;
  int16_t m_inset = 0;
};
