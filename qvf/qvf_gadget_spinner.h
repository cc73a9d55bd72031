// CQVFGadgetSpinner: picks one of a list of texts. Closed it is a three-piece box whose end
// pieces are arrows stepping to the previous or next item (wrapping), its middle showing the
// current item. With a drop-down configured, the middle (or Enter) opens a list of every item
// over the gadget, with a highlighted row, its own scroll bar when the items do not fit, Up
// and Down to move the highlight, Enter or a tap on a row to choose and a tap outside to
// cancel. Every choice posts control event 13 with the new index.
#pragma once

#include <cstdint>

#include "qvf/qvf_gadget.h"
#include "qvf/qvf_gadget_scroll.h"
#include "qvf/qvf_ptr_list.h"

// The look of the drop-down list (copied whole by configureDropDown).
struct QVFDropDownStyle {
  uint16_t frameColour;
  uint8_t frameAlpha;
  uint16_t backgroundColour;
  uint8_t backgroundAlpha;
  QVFScrollLook scroll;
};

class CQVFGadgetSpinner : public CQVFGadget {
 public:
  // The saved-form name keeps nine characters of "gdtSpinner".
  static constexpr const char* kTypeName = "gdtSpinne";

  CQVFGadgetSpinner();
  ~CQVFGadgetSpinner() override;

  // Minimum width, the shown text's length, the last index, the shown text's units, then the
  // base state. The value and the items are not saved.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  void drawFocus(const QVRect& screen, uint8_t alpha) override;
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint8_t flag) override;
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void layout() override;
  // The current index; the item's text (when the item exists) becomes the shown text.
  void setValue(uint32_t index) override;
  void setText(const WCHAR* text) override;
  void replaceText(const WCHAR* token, const WCHAR* replacement) override;
  CQVFGadget* getGadget() override { return this; }

  // Appends a copy of the string resource (nothing when it is empty) / of the text.
  void addItem(uint16_t stringId);
  void addItemText(const WCHAR* text);
  // Frees every item; the last index stays.
  void clearItems();
  void configureDropDown(const QVFDropDownStyle& style);
  void stepDown();
  void stepUp();
  void computeSize();
  void layoutDropDown();
  void scrollToHighlight();
  // The open list's rectangle (and the box) while open, else the gadget's.
  void markDirty() const;
  bool isDirty() const;

  bool isOpen() const { return m_open != 0; }
  uint16_t itemCount() const { return uint16_t(m_items.count()); }
  const WCHAR* item(uint16_t index) const { return m_items.atAs<const WCHAR>(index); }
  uint8_t lastIndex() const { return m_lastIndex; }
  uint16_t firstRow() const { return m_firstRow; }
  uint16_t visibleRows() const { return m_visibleRows; }
  uint16_t rowHeight() const { return m_rowHeight; }
  bool listScrollBar() const { return m_listScrollBar != 0; }
  // The open list in the enclosing handler's coordinates.
  QVRect listRect() const;
  const QVFScrollBarGeometry& scrollBar() const { return m_bar; }

 private:
  void open();
  void close();
  void releaseParts();
  uint16_t pieceWidth(uint16_t id) const;

  uint8_t m_leftHeld = 0, m_middleHeld = 0, m_rightHeld = 0;
  QVFPieces3 m_normal{0xFFFF, 0xFFFF, 0xFFFF};
  QVFPieces3 m_pressed{0xFFFF, 0xFFFF, 0xFFFF};
  QVFPieces3 m_focusedPieces{0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t m_normalAlpha = 255, m_pressedAlpha = 255, m_focusedAlpha = 255;
  uint16_t m_font = 0;
  uint16_t m_minWidth = 0xFFFF;
  uint8_t m_lastIndex = 0;
  uint8_t m_open = 0;
  uint16_t m_savedValue = 0;
  uint8_t m_dropDown = 0;
  QVFDropDownStyle m_style{0, 0, 0, 0, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0}};
  int16_t m_listX = 0, m_listY = 0;
  uint16_t m_listWidth = 0, m_listHeight = 0;
  uint16_t m_firstRow = 0;
  uint8_t m_upHeld = 0, m_downHeld = 0;
  uint16_t m_rowInsetX = 2;
  uint16_t m_rowWidth = 0;
  uint16_t m_rowInsetY = 2;
  uint16_t m_rowHeight = 0;
  uint16_t m_rowsHeight = 0;
  uint16_t m_visibleRows = 0;
  uint8_t m_listScrollBar = 0;
  QVFScrollBarGeometry m_bar;
  CQVFPtrList m_items;  // owned WCHAR[] texts
};

// The factory of the application's list ("gdtSpinne").
CQVFObject* QVFCreateGadgetSpinner();
