// CQVFGadgetTable: a scrolling table of rows and columns in a filled, framed box. A column
// holds texts (aligned in it) or images; its width is a percentage of the inner width. A
// fixed number of rows is visible, with a scroll bar when there are more. One row is selected
// (Up, Down, the stylus; highlighted while the table has the focus); Enter or a release on a
// row activates it, which marks it and posts control event 12 with its index. Forms fill the
// table row by row.
#pragma once

#include <cstdint>

#include "qvf/qvf_gadget.h"
#include "qvf/qvf_gadget_scroll.h"
#include "qvf/qvf_ptr_list.h"

class CQVFGadgetTable : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtTable";
  static constexpr uint16_t kNone = 0xFFFF;

  struct Column {
    uint8_t flags;  // bit 0: an image column
    uint16_t percent;
    uint16_t width;      // pixels, from the layout
    uint16_t x;          // inside the table, from the layout
    uint32_t alignment;  // 0 left, 1 centre, 2 right
  };
  struct Cell {
    uint16_t blob = 0xFFFF;  // image columns
    WCHAR* text = nullptr;   // owned; text columns
    uint32_t data = 0;       // the caller's value
  };

  CQVFGadgetTable();
  ~CQVFGadgetTable() override;

  // First, selected and activated row, the row count, every cell (blob, data, text), then
  // the base state. Reading rebuilds the rows and then checks the indexes against them.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  // The selected row's highlight shows the focus.
  void drawFocus(const QVRect&, uint8_t) override {}
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint8_t flag) override;
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void update() override {}
  void layout() override;
  void setValue(uint32_t) override {}
  uint32_t getValue() override { return 0; }
  void setText(const WCHAR*) override {}
  const WCHAR* getText() override { return nullptr; }
  void replaceText(const WCHAR*, const WCHAR*) override {}
  CQVFGadget* getGadget() override { return this; }

  // The new row's index (kNone when it cannot be made); the first row becomes the selected.
  uint16_t addRow();
  void setCellText(uint16_t column, uint16_t row, const WCHAR* text, uint32_t data);
  void setCellFromResource(uint16_t column, uint16_t row, uint16_t id, uint32_t data);
  void clearRows();
  // Activates the selected row: event 12, then lay out.
  void activateRow();
  void replaceCellText(uint16_t column, uint16_t row, const WCHAR* token, const WCHAR* replacement);
  uint16_t cellBlob(uint16_t column, uint16_t row) const;
  const WCHAR* cellText(uint16_t column, uint16_t row) const;
  uint32_t cellData(uint16_t column, uint16_t row) const;
  // Without an event; a row past the last clears it.
  void setActivatedRow(uint16_t row);

  uint16_t rowCount() const { return uint16_t(m_rows.count()); }
  uint16_t columnCount() const { return m_columnCount; }
  const Column& column(uint16_t i) const { return m_columns[i]; }
  uint16_t firstRow() const { return m_firstRow; }
  uint16_t selectedRow() const { return m_selected; }
  uint16_t activatedRow() const { return m_activated; }
  uint16_t visibleRows() const { return m_visibleRows; }
  uint16_t rowHeight() const { return m_rowHeight; }
  uint16_t contentWidth() const { return m_contentWidth; }
  bool scrollBarShown() const;
  const QVFScrollBarGeometry& scrollBar() const { return m_bar; }

 private:
  Cell* cell(uint16_t column, uint16_t row) const;
  bool isImage(uint16_t column) const { return column < m_columnCount && (m_columns[column].flags & 1); }
  void freeRow(Cell* cells);
  void releaseArrows();
  // A selection outside the view moves to its nearest visible row (never past the last row).
  void pullSelectionIntoView();

  uint16_t m_insetX = 2, m_insetY = 2;
  uint16_t m_contentWidth = 0;
  uint8_t m_flags = 0;
  uint16_t m_visibleRows = 1;
  uint16_t m_requestedHeight = 0;
  uint16_t m_height = 0;
  uint16_t m_width = 0;
  uint16_t m_rowHeight = 0;
  QVFScrollBarGeometry m_bar;
  uint16_t m_firstRow = 0;
  uint16_t m_selected = kNone;
  uint16_t m_activated = kNone;
  uint16_t m_frameColour = 0;
  uint8_t m_frameAlpha = 255;
  uint16_t m_backgroundColour = 0;
  uint8_t m_backgroundAlpha = 255;
  uint16_t m_highlightColour = 0;
  uint8_t m_highlightAlpha = 255;
  QVFScrollLook m_look{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0};
  uint8_t m_upHeld = 0, m_downHeld = 0;
  uint16_t m_font = 0;
  uint16_t m_columnCount = 0;
  Column* m_columns = nullptr;  // owned
  CQVFPtrList m_rows;           // owned Cell[m_columnCount] arrays
};

// The factory of the application's list ("gdtTable").
CQVFObject* QVFCreateGadgetTable();
