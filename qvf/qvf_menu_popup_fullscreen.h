// CQVFMenuPopupFullScreen: menu kind 4, a settings-style list over the whole screen. The screen
// is dimmed; a title bar runs across the top with the menu's title and a back button labelled
// with the parent's title; a framed panel lists the items in rows with dividers between them.
// Rows can carry a submenu marker, an on/off marker or a sliding switch whose knob follows the
// stylus. It takes every key and pen event while open; Left and the back button go back one
// level. Its title bar, back button, dimming and dividers come from the handler's style.
#pragma once

#include <cstdint>
#include <memory>

#include "qvf/qvf_menu.h"

class CQVFMenuPopupFullScreen : public CQVFMenu {
 public:
  // Style words (the handler's numbering).
  enum StyleWord {
    kRowHeight = 1,
    kTitleBar = 2,
    kTitleId = 3,
    kBackLabelId = 4,
    kBackFont = 5,
    kBackPieces = 6,         // 6, 7, 8: left cap, middle, right cap
    kBackPressedPieces = 9,  // 9, 10, 11
    kDimColour = 12,
    kBackground = 13,
    kDivider = 14,  // 14, 15, 16: left cap, middle, right cap
  };

  explicit CQVFMenuPopupFullScreen(CQVFObject* parent);
  ~CQVFMenuPopupFullScreen() override;

  [[nodiscard]] QVStatus load(uint16_t menuId, QVByteReader record, int16_t x, int16_t y,
                              uint8_t placement) override;
  [[nodiscard]] QVStatus create(uint16_t menuId, QVByteReader record) override;
  void applyStyle(const QVFMenuStyle& style) override;
  void setItemFlags(uint16_t itemId, uint16_t flags) override;
  uint8_t getType() const override { return QVFMENU_FULLSCREEN; }
  void update() override;
  [[nodiscard]] QVStatus handleKey(uint16_t code, uint8_t flag) override;
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void draw() override;

  void setTitle(uint16_t titleId, uint16_t backLabelId);
  void relayout();

  // Geometry and state, for the handler's neighbours and the tests.
  int16_t selectedRow() const { return m_selectedRow; }
  int16_t selectedItem() const { return m_selectedItem; }
  uint16_t shownRows() const { return m_shownRows; }
  int16_t rowHeight() const { return m_rowHeight; }
  QVRect panel() const;
  // A shown row's top within the panel and its height; false for a row that does not exist.
  bool rowGeometry(int32_t row, int32_t* top, int32_t* height) const;
  // The shown row under a y within the panel, or -1.
  int32_t rowAt(int32_t y) const;
  int16_t switchX() const { return m_switchX; }
  int16_t switchWidth() const { return m_switchW; }
  const QVRect& backButton() const { return m_back; }
  uint16_t styleWord(int word) const { return m_style[word]; }
  const QVFMenuItem* item(int32_t i) const { return i >= 0 && i < m_list.count ? &m_list.items[i] : nullptr; }
  int16_t contentHeight() const { return m_contentH; }
  const QVFMenuList& list() const { return m_list; }

 protected:
  QVRect drawnArea() const override { return QVRect{0, 0, screenWidth(), screenHeight()}; }

 private:
  static bool IsSwitch(uint16_t flags) { return (flags & QVFITEM_MARKER) && (flags & QVFITEM_SWITCH); }
  bool selectable(int32_t item) const;
  int32_t rowOfItem(int32_t item) const;
  int32_t itemOfRow(int32_t row) const;
  void select(bool forward);
  void markRowDirty(int32_t row);
  int32_t travelOf(const QVFMenuItem& it) const;
  // Activates a row: -1 when it cannot be selected, else 1, or 2 after a command.
  [[nodiscard]] QVStatus activate(int32_t row, bool chosen, int32_t penX, int32_t penY);
  [[nodiscard]] QVStatus choose(int32_t row, int32_t item);
  void fillScreenBackground(int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha) const;
  void drawSwitch(const QVFMenuItem& it, int32_t rowY, int32_t alpha) const;

  QVFMenuList m_list;
  uint8_t m_placement = 0;
  bool m_tracking = false;
  int16_t m_selectedRow = -1;
  int16_t m_selectedItem = 0;
  bool m_hasDown = false;
  int16_t m_downX = 0, m_downY = 0;
  int16_t m_contentH = 0;
  int16_t m_separatorH = 0;
  uint16_t m_style[17];
  int16_t m_titleBarH = 0;
  bool m_backPressed = false;
  QVRect m_back{0, 0, 0, 0};
  int16_t m_backLabelW = 0;
  uint16_t m_shownRows = 0;
  int16_t m_textX = 0, m_textW = 0, m_markerX = 0, m_markerW = 0, m_switchX = 0, m_switchW = 0;
  int16_t m_rowHeight = 0;
  int16_t m_dividerH = 0;
  int16_t m_margins[4] = {};  // left, top (title bar and frame), right, bottom
  int16_t m_frame[4] = {};    // the frame alone: left, top, right, bottom
  std::unique_ptr<WCHAR[]> m_title;
  std::unique_ptr<WCHAR[]> m_backLabel;
};
