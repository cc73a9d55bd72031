// CQVFGadgetTable: columns from the description, rows of cells, layout of the columns and the
// row height, drawing, selection and activation by keys and pen, the scroll bar, and the
// saved state of every cell.
#include "qvf/qvf_gadget_table.h"

#include <new>

#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"

namespace {
constexpr const char* kSource = ".\\qvf_gadget_table";

// The far edges count as inside, so a box at x 10 with width 5 takes x from 10 to 15.
bool Inside(const QVRect& r, int32_t x, int32_t y) {
  return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}
}  // namespace

CQVFObject* QVFCreateGadgetTable() { return new (std::nothrow) CQVFGadgetTable; }

CQVFGadgetTable::CQVFGadgetTable() {
  setName(kTypeName);
  m_focusable = 1;
}

// The rows go before the columns are freed, and m_columnCount must still hold the value the rows
// were allocated with, since freeRow() uses it to find each cell's text.
CQVFGadgetTable::~CQVFGadgetTable() {
  clearRows();
  delete[] m_columns;
}

// Bit 1 of the flags permits the bar, and it appears when there are more rows than fit: 5 rows
// with 5 visible show none, 6 show one. layout(), draw() and handlePen() all ask here, so the
// space reserved, the picture and the pen zones agree.
bool CQVFGadgetTable::scrollBarShown() const { return (m_flags & 2) && m_visibleRows < m_rows.count(); }

// The one way from indexes to a cell for the setters and getters. The column is checked here
// because the array itself carries no length; a null array from the list becomes a null cell,
// which the callers test.
CQVFGadgetTable::Cell* CQVFGadgetTable::cell(uint16_t column, uint16_t row) const {
  if (column >= m_columnCount) return nullptr;
  Cell* cells = m_rows.atAs<Cell>(row);
  return cells ? &cells[column] : nullptr;
}

// Frees the texts and then the array. Null is accepted, and so is a row filled halfway, because a
// new Cell starts with a null text.
void CQVFGadgetTable::freeRow(Cell* cells) {
  if (!cells) return;
  for (uint16_t c = 0; c < m_columnCount; ++c) delete[] cells[c].text;
  delete[] cells;
}

// ---------------------------------------------------------------------------------------------
// Description, rows and cells.

QVStatus CQVFGadgetTable::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  // Must run before m_columnCount changes: the old rows are as wide as the old count, and a
  // smaller one would leave texts behind while a larger one would read past the arrays.
  clearRows();
  delete[] m_columns;
  m_columns = nullptr;
  m_columnCount = 0;
  const uint8_t* specs = nullptr;
  if (desc) {
    takeCommon(*desc);
    const QVFTableDesc& t = desc->part.table;
    m_flags = t.flags;
    m_visibleRows = t.visibleRows ? t.visibleRows : 1;  // at least one row is shown
    m_width = t.width;
    m_requestedHeight = t.height;
    m_rowHeight = 0;
    // A fixed height is divided evenly and rounded down: 50 pixels for 4 rows gives 12 each, with
    // 2 left over. With 0xFFFF the row height stays 0 until layout() measures the cells.
    if (m_requestedHeight != 0xFFFF) {
      m_height = m_requestedHeight;
      m_rowHeight = uint16_t(m_height / m_visibleRows);
    }
    if (m_padding == 0) m_padding = 2;
    m_frameColour = t.frameColour;
    m_frameAlpha = t.frameAlpha;
    m_backgroundColour = t.backgroundColour;
    m_backgroundAlpha = t.backgroundAlpha;
    m_highlightColour = t.highlightColour;
    m_highlightAlpha = t.highlightAlpha;
    m_look = t.scroll;
    m_font = t.font;
    // A description without a column array counts as having no columns, whatever its count says,
    // so specs is not read through null below.
    m_columnCount = t.columns ? t.columnCount : 0;
    specs = t.columns;
  }
  m_insetX = m_insetY = 2;
  m_bar = QVFScrollBarGeometry{};
  m_firstRow = 0;
  m_selected = m_activated = kNone;
  if (m_columnCount) {
    m_columns = new (std::nothrow) Column[m_columnCount];
    if (!m_columns) {
      m_columnCount = 0;
      return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    }
    // Each column takes three bytes in the order flags, alignment, percentage. The bytes 0, 1, 40
    // make a centred text column of 40 percent. Width and x stay 0 until layout() sets them.
    for (uint16_t c = 0; c < m_columnCount; ++c)
      m_columns[c] = Column{specs[3 * c], specs[3 * c + 2], 0, 0, specs[3 * c + 1]};
  }
  layout();
  return 0;
}

// Makes an empty row at the end. A table without columns still allocates one cell, which cell()
// does not hand out because its column check fails first. The layout afterwards lets a table of
// automatic height grow and the scroll bar appear.
uint16_t CQVFGadgetTable::addRow() {
  auto* cells = new (std::nothrow) Cell[m_columnCount ? m_columnCount : 1];
  if (!cells) return kNone;
  if (m_rows.append(cells) < 0) {
    // The plain delete is enough here, since no cell of the new row has a text yet.
    delete[] cells;
    return kNone;
  }
  const uint16_t index = uint16_t(m_rows.count() - 1);
  if (m_selected == kNone) m_selected = index;
  layout();
  return index;
}

// Does nothing for an image column or a missing cell. It marks the table dirty without laying out,
// so where the height follows the content, a taller row counts from the next layout().
void CQVFGadgetTable::setCellText(uint16_t column, uint16_t row, const WCHAR* text, uint32_t data) {
  Cell* c = cell(column, row);
  if (!c || isImage(column)) return;
  WCHAR* copy = QVFCopyText(text);  // before freeing: the text may be the cell's own
  delete[] c->text;
  c->text = copy;
  c->data = data;
  markDirty();
}

// The column decides what the id means: the image itself in an image column, a string to load in a
// text column.
void CQVFGadgetTable::setCellFromResource(uint16_t column, uint16_t row, uint16_t id, uint32_t data) {
  Cell* c = cell(column, row);
  if (!c) return;
  if (isImage(column)) {
    c->blob = id;
    c->data = data;
    markDirty();
    return;
  }
  CQVFResourceManager* res = m_resourceManager;
  const uint16_t n = res ? res->getStringLength(id) : 0;
  // An empty string leaves the cell as it was, its data value included.
  if (n == 0) return;
  auto* text = new (std::nothrow) WCHAR[size_t(n) + 1];
  if (!text) return;
  res->getString(id, text, uint16_t(n + 1));
  // The loaded string is temporary; setCellText() keeps a copy of its own, so the buffer is freed
  // right after.
  setCellText(column, row, text, data);
  delete[] text;
}

void CQVFGadgetTable::replaceCellText(uint16_t column, uint16_t row, const WCHAR* token,
                                      const WCHAR* replacement) {
  Cell* c = cell(column, row);
  if (!c || isImage(column) || !c->text) return;
  // Room for the whole text, one full replacement and the zero, without counting on the token's
  // length being freed: 10 units with a replacement of 4 need 15. The work is done in a new
  // buffer, so a failed allocation leaves the cell unchanged.
  const size_t capacity = size_t(QVFStrLenW(c->text)) + (replacement ? QVFStrLenW(replacement) : 0) + 1;
  auto* buffer = new (std::nothrow) WCHAR[capacity];
  if (!buffer) return;
  QVFStrCopyW(buffer, c->text);
  QVFStrReplaceW(buffer, capacity, token, replacement ? replacement : u"");
  delete[] c->text;
  c->text = buffer;
  markDirty();
}

// Answers 0 for a missing cell or a text column, while an image cell that holds no image answers
// 0xFFFF. Callers have to tell the two apart.
uint16_t CQVFGadgetTable::cellBlob(uint16_t column, uint16_t row) const {
  const Cell* c = cell(column, row);
  return c && isImage(column) ? c->blob : uint16_t(0);
}
const WCHAR* CQVFGadgetTable::cellText(uint16_t column, uint16_t row) const {
  const Cell* c = cell(column, row);
  return c && !isImage(column) ? c->text : nullptr;
}
uint32_t CQVFGadgetTable::cellData(uint16_t column, uint16_t row) const {
  const Cell* c = cell(column, row);
  return c ? c->data : 0;
}

// Frees the cells first and then empties the list of their pointers. The columns stay, so new rows
// can be added at once. It neither lays out nor marks the table dirty.
void CQVFGadgetTable::clearRows() {
  for (const CQVFPtrList::Node* n = m_rows.first(); n; n = n->next) freeRow(static_cast<Cell*>(n->item));
  m_rows.clear();
  m_selected = kNone;
  m_firstRow = 0;
}

void CQVFGadgetTable::setActivatedRow(uint16_t row) {
  m_activated = row < m_rows.count() ? row : kNone;
  layout();
}

// The selected row becomes the activated one. The Enter key and the pen make sure there is a
// selection before they call this; without one, the mark is cleared and the event carries kNone.
// The mark stands even if posting the event fails.
void CQVFGadgetTable::activateRow() {
  m_activated = m_selected;
  CQVFControlEvent e;
  e.id = m_id;
  e.code = QVFCONTROL_TABLEROW;
  e.tableRow = m_activated;
  (void)postEvent(&e);
  layout();
}

// ---------------------------------------------------------------------------------------------
// Layout and drawing.

void CQVFGadgetTable::layout() {
  CQVFGadget::layout();
  int32_t x = m_xAnchor.position;
  // The anchor is the left edge, the centre or the right edge of the table. With the anchor at 100
  // and a width of 60, x becomes 100, 70 or 40.
  if (m_alignment == 1) x -= m_width / 2;
  if (m_alignment == 2) x -= m_width;
  const uint32_t count = m_rows.count();
  if (scrollBarShown()) {
    // Placed before the columns because its width comes off the space they share. The height may
    // still be an old one here when it follows the content, so the bar is placed again further
    // down.
    m_bar.place(m_graphics, m_look, m_width, m_height);
    m_contentWidth = uint16_t(m_width - 2 * m_insetX - m_bar.width);
  } else {
    m_bar = QVFScrollBarGeometry{};
    m_contentWidth = uint16_t(m_width - 2 * m_insetX);
  }
  // The content width is unsigned and wraps when the insets and the bar need more than the table
  // has: 3 - 4 is stored as 65535. Read as signed it is -1 again, and the columns get width 0.
  const int32_t inner = int16_t(m_contentWidth) > 0 ? int16_t(m_contentWidth) : 0;
  int32_t cx = m_insetX;
  // Widths round down and are not stretched to fill. With 96 inner pixels, columns of 33, 33 and
  // 34 percent get 31, 31 and 32 and start at 2, 33 and 64, leaving 2 pixels free at the right.
  for (uint16_t c = 0; c < m_columnCount; ++c) {
    m_columns[c].width = uint16_t(int32_t(m_columns[c].percent) * inner / 100);
    m_columns[c].x = uint16_t(cx);
    cx += m_columns[c].width;
  }
  // Automatic height: the tallest cell sets the height of every row. Rows are measured from the
  // first of the table to the last visible one, so a taller row can raise the height when it
  // scrolls into view.
  if (m_requestedHeight == 0xFFFF) {
    int32_t tallest = 0;
    const uint32_t end = uint32_t(m_firstRow) + m_visibleRows;
    const int32_t lineH = m_fonts ? m_fonts->fontHeight(m_font) : 0;
    uint32_t r = 0;
    for (const CQVFPtrList::Node* n = m_rows.first(); n && r < end; n = n->next, ++r) {
      const Cell* cells = static_cast<const Cell*>(n->item);
      for (uint16_t c = 0; c < m_columnCount; ++c) {
        int32_t h = 0;
        if (isImage(c)) {
          if (cells[c].blob != 0xFFFF && m_graphics) h = m_graphics->blobHeight(cells[c].blob) + 2 * m_insetY;
        } else if (cells[c].text && cells[c].text[0]) {
          h = lineH + 2 * m_insetY;
        }
        if (h > tallest) tallest = h;
      }
    }
    // With nothing to measure, such as rows whose texts are not set yet, the previous row height
    // stays.
    if (tallest > 0) m_rowHeight = uint16_t(tallest);
    // The box is as high as the rows it has, up to the visible number. At 20 pixels a row with 5
    // visible, 3 rows make 60 and 8 rows make 100.
    m_height = uint16_t(m_rowHeight * (count < m_visibleRows ? count : m_visibleRows));
    // The scroll bar follows the height it now has.
    if (scrollBarShown()) m_bar.place(m_graphics, m_look, m_width, m_height);
  }
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(m_width), int16_t(m_height)};
  // Scrolls just far enough to show the selection: with 4 visible rows, selecting row 7 makes row
  // 4 the first. Code that scrolls must therefore move the selection into the new view before
  // calling layout(), or this step undoes the scrolling.
  if (m_selected != kNone) {
    if (m_selected < m_firstRow) m_firstRow = m_selected;
    if (m_selected >= uint32_t(m_firstRow) + m_visibleRows)
      m_firstRow = uint16_t(m_selected - m_visibleRows + 1);
  }
  markDirty();
}

void CQVFGadgetTable::draw(const QVRect& screen, uint8_t) {
  CQVFGraphics* g = m_graphics;
  if (!g || !g->isDirty(screen)) return;
  QVFFillDirtyPart(g, screen, m_backgroundAlpha, m_backgroundColour);
  g->frameRect(screen, 1, m_frameAlpha, m_frameColour);
  // The rectangle behind a visible row, counted from the top of the view, inset on all sides and
  // ending before the scroll bar.
  auto band = [&](int32_t r) {
    return QVRect{int16_t(screen.x + m_insetX), int16_t(screen.y + m_rowHeight * r + m_insetY),
                  int16_t(m_contentWidth), int16_t(m_rowHeight - 2 * m_insetY)};
  };
  // Computed signed, as a row scrolled off the top gives a negative number. This band is drawn
  // before the focus band, which lies over it when the activated row is also the selected one.
  const int32_t activated = int32_t(m_activated) - m_firstRow;
  if (m_activated != kNone && activated >= 0 && activated < m_visibleRows)
    g->fillRect(band(activated), 0, m_highlightAlpha, m_highlightColour);
  if (m_focused && m_selected != kNone) {
    const int32_t r = int32_t(m_selected) - m_firstRow;
    // The selection is outside the view: layout() scrolls to it and marks the table dirty, so its
    // band appears with the next drawing instead of this one.
    if (r < 0 || r >= m_visibleRows) {
      layout();
      markDirty();
    } else {
      g->fillRect(band(r), 0, m_focusAlpha, m_focusColour);
    }
  }
  const int32_t count = int32_t(m_rows.count());
  if (scrollBarShown())
    QVFDrawScrollBar(g, m_look, m_bar, screen.x, screen.y, screen.h, m_firstRow, m_visibleRows, count,
                     m_upHeld != 0, m_downHeld != 0);
  const int32_t lineH = m_fonts ? m_fonts->fontHeight(m_font) : 0;
  for (uint16_t n = 0; n < m_visibleRows && m_firstRow + n < count; ++n) {
    const Cell* cells = m_rows.atAs<Cell>(uint32_t(m_firstRow) + n);
    const int32_t y = screen.y + m_insetY + n * m_rowHeight;
    const int32_t inner = m_rowHeight - 2 * m_insetY;
    for (uint16_t c = 0; c < m_columnCount; ++c) {
      const Column& col = m_columns[c];
      const int32_t x = screen.x + col.x;
      if (isImage(c)) {
        if (cells[c].blob == 0xFFFF) continue;
        const int32_t bw = g->blobWidth(cells[c].blob), bh = g->blobHeight(cells[c].blob);
        int32_t bx = x;
        // A column of 60 and an image of 20 put the centred image 20 pixels in, the right-aligned
        // one 40.
        if (col.alignment == 1) bx = x + (col.width - bw) / 2;
        if (col.alignment == 2) bx = x + col.width - bw;
        g->drawBlob(cells[c].blob, int16_t(bx), int16_t(y + (inner - bh) / 2), 0, 255);
      } else if (cells[c].text && m_fonts) {
        m_fonts->drawText(cells[c].text, int16_t(x), int16_t(y + (inner - lineH) / 2), col.width,
                          uint16_t(col.alignment), m_font, 255);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Input.

QVStatus CQVFGadgetTable::handleKey(uint16_t key, uint8_t flag) {
  if (!flag) return QVSTATUS_NOTHANDLED;
  if (key == QVFKEY_UP) {
    // No wrapping at either end: the key is answered as not handled there, so the caller may still
    // use it.
    if (m_selected == kNone || m_selected == 0) return QVSTATUS_NOTHANDLED;
    --m_selected;
    layout();
    return QVSTATUS_HANDLED;
  }
  if (key == QVFKEY_DOWN) {
    if (m_selected == kNone || uint32_t(m_selected) + 1 >= m_rows.count()) return QVSTATUS_NOTHANDLED;
    ++m_selected;
    layout();
    return QVSTATUS_HANDLED;
  }
  if (key == QVFKEY_ENTER) {
    if (m_selected == kNone) return QVSTATUS_NOTHANDLED;
    activateRow();
    return QVSTATUS_HANDLED;
  }
  return QVSTATUS_NOTHANDLED;
}

void CQVFGadgetTable::releaseArrows() { m_upHeld = m_downHeld = 0; }

// handlePen() calls this after scrolling, so that layout() keeps the new first row. With rows 2 to
// 5 in view, a selection of 8 becomes 5 and one of 1 becomes 2.
void CQVFGadgetTable::pullSelectionIntoView() {
  const uint32_t count = m_rows.count();
  if (m_selected == kNone || count == 0) return;
  if (m_selected < m_firstRow) m_selected = m_firstRow;
  const uint32_t lastVisible = uint32_t(m_firstRow) + m_visibleRows - 1;
  if (m_selected > lastVisible) m_selected = uint16_t(lastVisible < count ? lastVisible : count - 1);
}

QVStatus CQVFGadgetTable::handlePen(uint32_t type, int16_t x, int16_t y) {
  if (!Inside(m_rect, x, y)) {
    // Leaving the table lets go of a held arrow without scrolling.
    if (m_upHeld || m_downHeld) {
      releaseArrows();
      markDirty();
    }
    return QVSTATUS_NOTHANDLED;
  }
  const uint32_t count = m_rows.count();
  if (count == 0) return QVSTATUS_HANDLED;  // nothing to choose
  const bool press = type == QVFPEN_DOWN || type == QVFPEN_MOVE;
  // The bar has three zones from top to bottom: up arrow, track, down arrow. An arrow is held by a
  // press or by moving onto it, and scrolls one row on release if it was held.
  if (scrollBarShown() && x > m_rect.x + m_bar.x) {
    if (y <= m_rect.y + m_bar.upHeight) {
      m_downHeld = 0;
      if (press) {
        m_upHeld = 1;
        markDirty();
      } else if (type == QVFPEN_UP && m_upHeld) {
        m_upHeld = 0;
        if (m_firstRow > 0) {
          --m_firstRow;
          // With 4 visible rows and row 6 selected, going from first row 3 to 2 shows rows 2 to 5,
          // so the selection moves to 5.
          if (m_selected != kNone && m_selected >= uint32_t(m_firstRow) + m_visibleRows)
            pullSelectionIntoView();
        }
      }
    } else if (y < m_rect.y + m_bar.downY) {
      // The track answers to every pen event, so dragging scrolls continuously.
      releaseArrows();
      m_firstRow = QVFTrackRow(y - m_rect.y, m_bar, m_visibleRows, int32_t(count));
      pullSelectionIntoView();
    } else {
      m_upHeld = 0;
      if (press) {
        m_downHeld = 1;
        markDirty();
      } else if (type == QVFPEN_UP && m_downHeld) {
        m_downHeld = 0;
        if (uint32_t(m_firstRow) + m_visibleRows < count) {
          ++m_firstRow;
          if (m_selected != kNone && m_selected < m_firstRow) pullSelectionIntoView();
        }
      }
    }
    layout();
    return QVSTATUS_HANDLED;
  }
  // The pen slid from an arrow onto the rows. This event just lets go of the arrow, so a release
  // here does not activate the row underneath.
  if (m_upHeld || m_downHeld) {
    releaseArrows();
    markDirty();
    return QVSTATUS_HANDLED;
  }
  const int32_t dy = y - m_insetY - m_rect.y;
  // With the table at y 100, an inset of 2, rows of 20 and first row 3, a pen at 145 gives 43 / 20
  // = 2 and so row 5. The test keeps a row height of 0 from being divided by.
  uint32_t row = m_firstRow;
  if (m_rowHeight > 0 && dy > 0) row += uint32_t(dy / m_rowHeight);
  m_selected = uint16_t(row < count ? row : count - 1);  // below the last row: the last row
  // Pressing and moving select; the release activates.
  if (type == QVFPEN_UP) activateRow();
  markDirty();
  return QVSTATUS_HANDLED;
}

// ---------------------------------------------------------------------------------------------
// Saved state.

QVStatus CQVFGadgetTable::serialise(QVStream* stream) {
  const bool reading = QVStreamDirection(stream) == 1;
  // Read into temporaries: the rows are rebuilt first and the indexes checked against them.
  uint16_t first = m_firstRow, selected = m_selected, activated = m_activated;
  QVStatus r = QVStreamSerialiseU16(stream, &first, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &selected, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &activated, 1);
  uint16_t count = uint16_t(m_rows.count());
  if (r >= 0) r = QVStreamSerialiseU16(stream, &count, 1);
  if (r < 0) return QVF_REPORT(kSource, r);

  if (!reading) {
    // Every cell stores all three values, whatever its column holds. The number of columns is not
    // stored, so the reader must already be initialised with as many columns as the writer had.
    for (const CQVFPtrList::Node* n = m_rows.first(); n; n = n->next) {
      Cell* cells = static_cast<Cell*>(n->item);
      for (uint16_t c = 0; c < m_columnCount; ++c) {
        r = QVStreamSerialiseU16(stream, &cells[c].blob, 1);
        if (r >= 0) r = QVStreamSerialiseU32(stream, &cells[c].data, 1);
        if (r >= 0) r = QVFSerialiseText(stream, cells[c].text, nullptr, 1);
        if (r < 0) return QVF_REPORT(kSource, r);
      }
    }
  } else {
    clearRows();
    for (uint16_t i = 0; i < count; ++i) {
      auto* cells = new (std::nothrow) Cell[m_columnCount ? m_columnCount : 1];
      if (!cells) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
      for (uint16_t c = 0; c < m_columnCount && r >= 0; ++c) {
        r = QVStreamSerialiseU16(stream, &cells[c].blob, 1);
        if (r >= 0) r = QVStreamSerialiseU32(stream, &cells[c].data, 1);
        if (r >= 0) r = QVFSerialiseText(stream, nullptr, &cells[c].text, 1);
      }
      if (r >= 0 && m_rows.append(cells) < 0) r = QVSTATUS_NOMEMORY;
      if (r < 0) {
        freeRow(cells);  // a row that could not be read whole is dropped with its texts
        break;
      }
    }
    // Rows read before a failure are kept, and the indexes are fitted to them before layout() uses
    // them. With 10 rows and 4 visible the first row can be at most 6; a selected or activated row
    // that does not exist becomes kNone.
    const uint32_t rows = m_rows.count();
    const uint32_t lastFirst = rows > m_visibleRows ? rows - m_visibleRows : 0;
    m_firstRow = uint16_t(first <= lastFirst ? first : lastFirst);
    m_selected = selected < rows ? selected : kNone;
    m_activated = activated < rows ? activated : kNone;
    layout();
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  return 0;
}
