// CQVFGadgetSpinner: the closed box (sized and drawn as a three-piece button around the shown
// item), stepping, and the drop-down list with its highlight and scroll bar.
#include "qvf/qvf_gadget_spinner.h"

#include <new>

#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"

namespace {
// Shows one item of a numbered set in a three-piece box and changes it by steps or from a list
// that opens over the box. The caption sets the box's size, and the box's size and position set
// the list's, so a change of text runs computeSize, which lays out both. While the list is open,
// m_value is just the highlight and the caption waits: a confirmed choice goes through setValue
// and posts an event, and a cancelled one puts back the value saved by open. Closed, the box acts
// on a release over the part that was pressed.
constexpr const char* kSource = ".\\qvf_gadget_spinner";

bool InsideInclusive(const QVRect& r, int32_t x, int32_t y) {
  return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}
// The closed box is tested with its edges included, the open list without them, so a pen exactly
// on the list's border counts as outside.
bool InsideStrictly(const QVRect& r, int32_t x, int32_t y) {
  return x > r.x && x < r.x + r.w && y > r.y && y < r.y + r.h;
}
}  // namespace

CQVFObject* QVFCreateGadgetSpinner() { return new (std::nothrow) CQVFGadgetSpinner; }

CQVFGadgetSpinner::CQVFGadgetSpinner() {
  setName(kTypeName);
  m_focusable = 1;
}

CQVFGadgetSpinner::~CQVFGadgetSpinner() { clearItems(); }

// An absent piece counts as 0 wide, so callers can add up widths without testing for it.
uint16_t CQVFGadgetSpinner::pieceWidth(uint16_t id) const {
  return id != 0xFFFF && m_graphics ? m_graphics->blobWidth(id) : 0;
}

// In the coordinates of m_rect, as the pen handler needs them. Drawing and dirty marking apply the
// same offsets to the screen rectangle instead.
QVRect CQVFGadgetSpinner::listRect() const {
  return QVRect{int16_t(m_rect.x + m_listX), int16_t(m_rect.y + m_listY), int16_t(m_listWidth),
                int16_t(m_listHeight)};
}

// An open list can reach beyond the box, so its area is marked as well. This works only while
// m_open is set, which is why close marks before clearing it.
void CQVFGadgetSpinner::markDirty() const {
  CQVFGadget::markDirty();
  if (!m_open || !m_graphics) return;
  const QVRect s = screenRect();
  m_graphics->markDirty(
      QVRect{int16_t(s.x + m_listX), int16_t(s.y + m_listY), int16_t(m_listWidth), int16_t(m_listHeight)});
}

// A change under the open list alone also counts, even when the box itself is clean.
bool CQVFGadgetSpinner::isDirty() const {
  if (CQVFGadget::isDirty()) return true;
  if (!m_open || !m_graphics) return false;
  const QVRect s = screenRect();
  return m_graphics->isDirty(
      QVRect{int16_t(s.x + m_listX), int16_t(s.y + m_listY), int16_t(m_listWidth), int16_t(m_listHeight)});
}

// ---------------------------------------------------------------------------------------------
// Description, items and sizes.

QVStatus CQVFGadgetSpinner::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  const WCHAR* text = nullptr;
  if (desc) {
    takeCommon(*desc);
    const QVFButtonDesc& b = desc->part.spinner.button;
    text = b.caption;
    m_normal = b.normal;
    m_pressed = b.pressed;
    m_focusedPieces = b.focused;
    m_normalAlpha = b.normalAlpha;
    m_pressedAlpha = b.pressedAlpha;
    m_focusedAlpha = b.focusedAlpha;
    m_font = b.font;
    m_minWidth = b.minWidth;
    m_lastIndex = desc->part.spinner.lastIndex;
  }
  // Every initialise turns the gadget back into a plain stepper, so configureDropDown has to come
  // after it.
  m_dropDown = 0;
  m_open = 0;
  m_listScrollBar = 0;
  m_firstRow = m_visibleRows = 0;
  setText(text);
  layout();
  return 0;
}

void CQVFGadgetSpinner::layout() {
  CQVFGadget::layout();
  computeSize();
}

void CQVFGadgetSpinner::computeSize() {
  CQVFGraphics* g = m_graphics;
  int32_t w = 0, h = 0, textW = 0;
  if (m_font != 0xFFFF && m_fonts) {
    h = m_fonts->fontHeight(m_font);
    if (m_text) textW = m_fonts->textWidth(m_text, m_font, 0xFFFF);
  }
  if (m_normal.left != 0xFFFF && g) {
    const int32_t leftW = g->blobWidth(m_normal.left);
    if (m_text && m_text[0] && m_normal.middle != 0xFFFF) {
      const int32_t midW = g->blobWidth(m_normal.middle);
      // Rounded up to whole middle pieces so that the caption fits: a text of 50 with pieces of 16
      // takes 4 of them, 64 pixels. A piece 0 wide would divide by zero.
      const int32_t n = midW > 0 ? (textW + midW - 1) / midW : 0;
      w = pieceWidth(m_normal.right) + n * midW + leftW;
    } else {
      w = leftW;
    }
    const int32_t leftH = g->blobHeight(m_normal.left);
    if (leftH > h) h = leftH;
  }
  // The minimum applies before the padding, so a minimum of 80 with padding 3 makes a box 86 wide.
  if (m_minWidth != 0xFFFF && m_minWidth > w) w = m_minWidth;
  w += 2 * m_padding;
  h += 2 * m_padding;
  int32_t x = m_xAnchor.position;
  if (m_alignment == 1) x -= w / 2;
  if (m_alignment == 2) x -= w;
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(w), int16_t(h)};
  // The list takes its least width and its position from m_rect, so it comes after it. The layout
  // puts the first row back to 0, and the scroll that follows brings the highlight into view
  // again.
  layoutDropDown();
  scrollToHighlight();
}

void CQVFGadgetSpinner::layoutDropDown() {
  if (!m_dropDown) return;
  const CQVFGadgetHandler* in = originHandler();
  // Without an enclosing handler the container is 0 by 0, and the list gets no rows.
  const QVRect container =
      in && in != static_cast<const CQVFGadget*>(this) ? in->absoluteRect() : QVRect{0, 0, 0, 0};
  m_firstRow = m_visibleRows = 0;
  m_rowInsetX = m_rowInsetY = 2;
  m_rowHeight = m_fonts ? m_fonts->fontHeight(m_font) : 0;
  const int32_t count = int32_t(m_items.count());
  int32_t width = m_rect.w;
  if (m_fonts)
    for (uint32_t i = 0; i < m_items.count(); ++i) {
      // The 4 is the inset of 2 pixels on both sides; row widths take it off again.
      const int32_t tw = m_fonts->textWidth(item(uint16_t(i)), m_font, 0xFFFF) + 4;
      if (tw > width) width = tw;
    }
  int32_t height = count * m_rowHeight + 4;
  if (height > container.h) height = container.h;
  // The height is cut to the container and then down to whole rows. Ten rows of 12 want 124; in a
  // container 90 high, 86 / 12 gives 7 rows and a list 88 high.
  m_visibleRows = uint16_t(m_rowHeight > 0 && height > 4 ? (height - 4) / m_rowHeight : 0);
  height = m_visibleRows * m_rowHeight + 4;
  m_rowsHeight = uint16_t(m_visibleRows * m_rowHeight);
  if (width > container.w) width = container.w;
  m_listWidth = uint16_t(width);
  m_listHeight = uint16_t(height);
  // Rows left over need the bar, and its width comes off the rows so that the highlight and texts
  // end before it.
  if (m_visibleRows < count) {
    m_listScrollBar = 1;
    m_bar.place(m_graphics, m_style.scroll, width, height);
    m_rowWidth = uint16_t(width - m_bar.width - 4);
  } else {
    m_listScrollBar = 0;
    m_bar = QVFScrollBarGeometry{};
    m_rowWidth = uint16_t(width - 4);
  }
  // At offset 0 the list starts at the box's own corner and covers it. It moves left or up just as
  // far as it would overrun the container: a box at x = 250 with a list 100 wide in a container of
  // 320 gives -30.
  m_listX = m_listY = 0;
  if (m_rect.x + width > container.w) m_listX = int16_t(-(m_rect.x + width - container.w));
  if (m_rect.y + height > container.h) m_listY = int16_t(-(m_rect.y + height - container.h));
}

void CQVFGadgetSpinner::scrollToHighlight() {
  // With no visible rows the sum below would put the first row past the highlight.
  if (m_visibleRows == 0) return;
  if (m_value < m_firstRow) m_firstRow = uint16_t(m_value);
  // Scrolls no further than needed: with 7 rows from row 0, value 9 makes the first row 3, and the
  // highlight is the last row shown.
  if (m_value >= uint32_t(m_firstRow) + m_visibleRows) m_firstRow = uint16_t(m_value - m_visibleRows + 1);
}

void CQVFGadgetSpinner::addItem(uint16_t stringId) {
  CQVFResourceManager* res = m_resourceManager;
  const uint16_t n = res ? res->getStringLength(stringId) : 0;
  if (n == 0) return;
  auto* text = new (std::nothrow) WCHAR[size_t(n) + 1];
  if (!text) return;
  res->getString(stringId, text, uint16_t(n + 1));
  // Once appended, the string belongs to the list and clearItems frees it. An empty or refused one
  // is freed here.
  if (!text[0] || m_items.append(text) < 0) {
    delete[] text;
    return;
  }
  // The count of items replaces the last index from the description, so stepping wraps at the
  // newest item.
  m_lastIndex = uint8_t(m_items.count() - 1);
  // This leaves the first row at 0; open scrolls to the highlight before the list is shown.
  layoutDropDown();
}

void CQVFGadgetSpinner::addItemText(const WCHAR* text) {
  WCHAR* copy = QVFCopyText(text);
  if (!copy) return;
  // A refused copy has no owner in the list, so it is freed here and the last index stays as it
  // was.
  if (m_items.append(copy) < 0) {
    delete[] copy;
    return;
  }
  m_lastIndex = uint8_t(m_items.count() - 1);
  layoutDropDown();
}

void CQVFGadgetSpinner::clearItems() {
  // The nodes hold untyped pointers, so the strings are freed through their real type, and before
  // clear drops the nodes that lead to them.
  for (const CQVFPtrList::Node* n = m_items.first(); n; n = n->next) delete[] static_cast<WCHAR*>(n->item);
  m_items.clear();
}

void CQVFGadgetSpinner::configureDropDown(const QVFDropDownStyle& style) {
  m_dropDown = 1;
  m_open = 0;
  m_style = style;
  // Each item added from here on sets the last index to the count less one.
  m_lastIndex = 0;
  m_firstRow = 0;
  m_visibleRows = 0;
  layoutDropDown();
}

void CQVFGadgetSpinner::setValue(uint32_t index) {
  markDirty();
  m_value = index;
  // The index is stored even when no item has it. The caption then stays, which lets a spinner
  // without items step through bare numbers.
  if (const WCHAR* t = index < m_items.count() ? item(uint16_t(index)) : nullptr) setText(t);
  markDirty();
}

void CQVFGadgetSpinner::setText(const WCHAR* text) {
  CQVFGadget::setText(text);  // copies before it frees: the text may be an item or our own
  computeSize();
  markDirty();
}

void CQVFGadgetSpinner::replaceText(const WCHAR* token, const WCHAR* replacement) {
  CQVFGadget::replaceText(token, replacement);
  computeSize();
  markDirty();
}

// ---------------------------------------------------------------------------------------------
// Stepping, opening and closing.

void CQVFGadgetSpinner::stepDown() {
  markDirty();
  // Wraps at the bottom: with a last index of 4, value 0 goes to 4, and so does a value above 4.
  setValue(m_value == 0 || m_value > m_lastIndex ? m_lastIndex : m_value - 1);
  CQVFControlEvent e;
  e.id = m_id;
  e.code = QVFCONTROL_SPINNER;
  // Read after setValue, so the event carries the new index, cut to 8 bits.
  e.spinnerIndex = uint8_t(m_value);
  (void)postEvent(&e);
  markDirty();
}

void CQVFGadgetSpinner::stepUp() {
  markDirty();
  // The mirror of stepDown: with a last index of 4, value 4 or more goes to 0.
  setValue(m_value >= m_lastIndex ? 0 : m_value + 1);
  CQVFControlEvent e;
  e.id = m_id;
  e.code = QVFCONTROL_SPINNER;
  e.spinnerIndex = uint8_t(m_value);
  (void)postEvent(&e);
  markDirty();
}

void CQVFGadgetSpinner::open() {
  // Moving the highlight overwrites m_value, so the value to return to on a cancel is kept apart.
  m_savedValue = uint16_t(m_value);
  m_open = 1;
  scrollToHighlight();
  markDirty();
}

void CQVFGadgetSpinner::close() {
  markDirty();  // the list's area, so what lies under it is drawn again
  m_open = 0;
  // An arrow still held would otherwise show as pressed when the list opens next.
  m_upHeld = m_downHeld = 0;
  markDirty();
}

void CQVFGadgetSpinner::releaseParts() { m_leftHeld = m_middleHeld = m_rightHeld = 0; }

// ---------------------------------------------------------------------------------------------
// Drawing.

void CQVFGadgetSpinner::drawFocus(const QVRect& screen, uint8_t alpha) {
  if (m_focusedPieces.left == 0xFFFF) CQVFGadget::drawFocus(screen, alpha);
}

void CQVFGadgetSpinner::draw(const QVRect& screen, uint8_t alpha) {
  CQVFGraphics* g = m_graphics;
  if (!g) return;
  if (g->isDirty(screen)) {
    const bool focusLook = m_focused && m_focusedPieces.left != 0xFFFF;
    // While one piece is held, just that piece takes its pressed image; the other two keep the
    // focused or normal one. The alpha of the pressed look applies to all three.
    const QVFPieces3& others = focusLook ? m_focusedPieces : m_normal;
    QVFPieces3 look = m_normal;
    uint8_t lookAlpha = m_normalAlpha;
    if (m_leftHeld && m_pressed.left != 0xFFFF) {
      look = QVFPieces3{m_pressed.left, others.middle, others.right};
      lookAlpha = m_pressedAlpha;
    } else if (m_rightHeld && m_pressed.right != 0xFFFF) {
      look = QVFPieces3{others.left, others.middle, m_pressed.right};
      lookAlpha = m_pressedAlpha;
    } else if (m_middleHeld && m_pressed.middle != 0xFFFF) {
      look = QVFPieces3{others.left, m_pressed.middle, others.right};
      lookAlpha = m_pressedAlpha;
    } else if (focusLook) {
      look = m_focusedPieces;
      lookAlpha = m_focusedAlpha;
    }
    const uint8_t a = QVFLookAlpha(lookAlpha, alpha);
    const int16_t top = int16_t(screen.y + m_padding);
    const bool hasText = m_text && m_text[0];
    if (look.left != 0xFFFF) {
      g->drawBlob(look.left, int16_t(screen.x + m_padding), top, 0, a);
      if (hasText && look.right != 0xFFFF) {
        // The right piece is placed from the box's right edge and drawn last, so it covers what
        // the last middle piece overruns. With a start of 10, pieces of 16 and the right piece at
        // 100, the last one begins at 90 and reaches 106.
        const int32_t rightX = screen.x + screen.w - pieceWidth(look.right) - m_padding;
        const int32_t midW = pieceWidth(look.middle);
        for (int32_t x = screen.x + m_padding + pieceWidth(look.left); x < rightX; x += midW) {
          g->drawBlob(look.middle, int16_t(x), top, 0, a);
          // A piece 0 wide would not move x on, and the loop would not end.
          if (midW <= 0) break;
        }
        g->drawBlob(look.right, int16_t(rightX), top, 0, a);
      }
    }
    if (hasText && look.right != 0xFFFF && m_fonts) {
      const int32_t lineH = m_fonts->fontHeight(m_font);
      m_fonts->drawText(m_text, screen.x, int16_t(screen.y + (screen.h - lineH) / 2), screen.w, 1, m_font, a);
    }
  }
  // The list has its own dirty test, because it may need drawing when the box doesn't.
  if (!m_open) return;
  const QVRect list{int16_t(screen.x + m_listX), int16_t(screen.y + m_listY), int16_t(m_listWidth),
                    int16_t(m_listHeight)};
  if (!g->isDirty(list)) return;
  // Painted from back to front: the fill would hide a highlight, frame or text drawn before it.
  g->fillRect(list, 0, m_style.backgroundAlpha, m_style.backgroundColour);
  // The highlight only on a row that is shown.
  const int32_t r = int32_t(m_value) - m_firstRow;
  if (r >= 0 && r < m_visibleRows)
    g->fillRect(int16_t(list.x + m_rowInsetX), int16_t(list.y + m_rowInsetY + m_rowHeight * r),
                int16_t(m_rowWidth), int16_t(m_rowHeight), 0, m_focusAlpha, m_focusColour);
  g->frameRect(list, 1, m_style.frameAlpha, m_style.frameColour);
  if (m_fonts)
    for (uint16_t n = 0; n < m_visibleRows && uint32_t(m_firstRow) + n < m_items.count(); ++n)
      m_fonts->drawText(item(uint16_t(m_firstRow + n)), int16_t(list.x + m_rowInsetX),
                        int16_t(list.y + m_rowInsetY + n * m_rowHeight), m_rowWidth, 1, m_font, alpha);
  if (m_listScrollBar)
    QVFDrawScrollBar(g, m_style.scroll, m_bar, list.x, list.y, list.h, m_firstRow, m_visibleRows,
                     int32_t(m_items.count()), m_upHeld != 0, m_downHeld != 0);
}

// ---------------------------------------------------------------------------------------------
// Input.

QVStatus CQVFGadgetSpinner::handleKey(uint16_t key, uint8_t flag) {
  if (m_open) {
    markDirty();
    if (key == QVFKEY_ENTER) {
      CQVFControlEvent e;
      e.id = m_id;
      e.code = QVFCONTROL_SPINNER;
      e.spinnerIndex = uint8_t(m_value);
      (void)postEvent(&e);
      // The arrows moved m_value alone, so the caption is still the old one until setValue brings
      // it up to date.
      close();
      setValue(m_value);
      markDirty();
    } else if (key == QVFKEY_UP || key == QVFKEY_DOWN) {
      if (key == QVFKEY_UP)
        m_value = m_value == 0 || m_value > m_lastIndex ? m_lastIndex : m_value - 1;
      else
        m_value = m_value >= m_lastIndex ? 0 : m_value + 1;
      // A wrap from the last item to the first can jump past the shown rows, so the first row has
      // to follow.
      scrollToHighlight();
      markDirty();
    }
    return QVSTATUS_HANDLED;  // the open list takes every key
  }
  if (key == QVFKEY_LEFT && flag) {
    stepDown();
    return QVSTATUS_HANDLED;
  }
  if (key == QVFKEY_RIGHT && flag) {
    stepUp();
    return QVSTATUS_HANDLED;
  }
  if (key == QVFKEY_ENTER) {
    if (m_dropDown)
      open();
    else
      stepUp();
    return QVSTATUS_HANDLED;
  }
  return QVSTATUS_NOTHANDLED;
}

QVStatus CQVFGadgetSpinner::handlePen(uint32_t type, int16_t x, int16_t y) {
  const bool press = type == QVFPEN_DOWN || type == QVFPEN_MOVE;
  if (m_open) {
    const QVRect list = listRect();
    // A pen outside is still reported as handled. A press or move there lets go of the arrows, and
    // a release closes the list.
    if (!InsideStrictly(list, x, y)) {
      m_upHeld = m_downHeld = 0;
      if (type == QVFPEN_UP) {
        // Cancelled: the value that was current when the list opened, without an event.
        close();
        setValue(m_savedValue);
      }
      return QVSTATUS_HANDLED;
    }
    markDirty();
    const int32_t count = int32_t(m_items.count());
    if (m_listScrollBar && x > list.x + m_bar.x) {
      // The furthest first row: 10 items with 7 rows give 3, and a list that fits gives 0.
      const int32_t last = count - m_visibleRows > 0 ? count - m_visibleRows : 0;
      if (y <= list.y + m_bar.upHeight) {
        m_downHeld = 0;
        if (press) {
          m_upHeld = 1;
        } else if (type == QVFPEN_UP && m_upHeld) {
          m_upHeld = 0;
          // The bar moves the rows and leaves m_value alone, so the highlight can scroll out of
          // view.
          if (m_firstRow > 0) --m_firstRow;
        }
      } else if (y >= list.y + m_bar.downY) {
        m_upHeld = 0;
        if (press) {
          m_downHeld = 1;
        } else if (type == QVFPEN_UP && m_downHeld) {
          m_downHeld = 0;
          if (m_firstRow < last) ++m_firstRow;
        }
      } else {
        m_upHeld = m_downHeld = 0;
        m_firstRow = QVFTrackRow(y - list.y, m_bar, m_visibleRows, count);
      }
      return QVSTATUS_HANDLED;
    }
    m_upHeld = m_downHeld = 0;
    // The row under the pen, counted below the top inset, among the rows that are shown.
    const int32_t shown = count - m_firstRow < m_visibleRows ? count - m_firstRow : m_visibleRows;
    // Without rows there is nothing to pick, and a row height of 0 would divide by zero.
    if (shown <= 0 || m_rowHeight == 0) return QVSTATUS_HANDLED;
    // With the list at y = 50, inset 2 and rows of 12, a pen at 80 gives 28 / 12 = 2; from first
    // row 3 that is item 5.
    int32_t row = (y - list.y - m_rowInsetY) / m_rowHeight;
    if (y - list.y - m_rowInsetY < 0) row = 0;
    // The inset below the last row, or empty space under it, counts as that row.
    if (row >= shown) row = shown - 1;
    const uint32_t value = uint32_t(m_firstRow + row);
    if (type == QVFPEN_UP) {
      // The value and caption are set before the event goes out, and the list closes after it.
      setValue(value);
      CQVFControlEvent e;
      e.id = m_id;
      e.code = QVFCONTROL_SPINNER;
      e.spinnerIndex = uint8_t(value);
      (void)postEvent(&e);
      close();
    } else {
      m_value = value;  // only the highlight moves
      markDirty();
    }
    return QVSTATUS_HANDLED;
  }

  // Closed: which part of the box the pen is over.
  int part = 0;  // 0 none, 1 left, 2 middle, 3 right
  if (InsideInclusive(m_rect, x, y)) {
    const int32_t leftEnd = m_rect.x + pieceWidth(m_normal.left);
    const int32_t rightStart = m_rect.x + m_rect.w - pieceWidth(m_normal.right);
    // The padding at either end belongs to the outer pieces, since the left part runs from the
    // box's edge and the right part to it.
    if (x <= leftEnd)
      part = 1;
    else if (x >= rightStart)
      part = 3;
    else
      part = 2;
    const uint16_t piece = part == 1 ? m_normal.left : part == 2 ? m_normal.middle : m_normal.right;
    // A missing image makes its part dead: a press there holds nothing and is not handled.
    if (piece == 0xFFFF) part = 0;
  }
  const int held = m_leftHeld ? 1 : m_middleHeld ? 2 : m_rightHeld ? 3 : 0;
  if (type == QVFPEN_DOWN && part) {
    releaseParts();
    if (part == 1) m_leftHeld = 1;
    if (part == 2) m_middleHeld = 1;
    if (part == 3) m_rightHeld = 1;
    markDirty();
    return QVSTATUS_HANDLED;
  }
  // A release acts only over the part that was pressed, so sliding off before letting go cancels.
  if (type == QVFPEN_UP && held && part == held) {
    releaseParts();
    markDirty();
    if (part == 1) {
      stepDown();
    } else if (part == 3) {
      stepUp();
    } else if (m_dropDown) {
      // Only the middle opens the list; the end pieces of a drop-down still step. The focus moves
      // to this gadget as it opens.
      open();
      if (m_root) m_root->setFocus(m_id);
    } else {
      stepUp();
    }
    return QVSTATUS_HANDLED;
  }
  // Released elsewhere: the pressed look goes and the value stays.
  if (type == QVFPEN_UP && held) {
    releaseParts();
    markDirty();
  }
  return QVSTATUS_NOTHANDLED;
}

// ---------------------------------------------------------------------------------------------
// Saved state.

QVStatus CQVFGadgetSpinner::serialise(QVStream* stream) {
  QVStatus r = QVStreamSerialiseU16(stream, &m_minWidth, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  const bool reading = QVStreamDirection(stream) == 1;
  // The length counts the terminator, so a caption of two characters writes 3, and 0 stands for no
  // text at all.
  uint16_t length = !reading && m_text ? uint16_t(QVFStrLenW(m_text) + 1) : 0;
  r = QVStreamSerialiseU16(stream, &length, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  // Read through a local, so a failed read leaves m_lastIndex as it was.
  uint8_t last = m_lastIndex;
  r = QVStreamSerialiseU8(stream, &last, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (reading) {
    m_lastIndex = last;
    WCHAR* text = nullptr;
    if (length) {
      // One unit more than stored, terminated whatever the record holds.
      text = new (std::nothrow) WCHAR[size_t(length) + 1];
      if (!text) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
      r = QVStreamSerialiseChars(stream, length, text, 1);
      if (r < 0) {
        delete[] text;
        return QVF_REPORT(kSource, r);
      }
      text[length] = 0;
    }
    setText(text);
    // The base setText made its own copy, so the text just read is freed here; with a length of 0
    // it is null.
    delete[] text;
  } else {
    if (length) {
      r = QVStreamSerialiseChars(stream, length, m_text, 1);
      if (r < 0) return QVF_REPORT(kSource, r);
    }
    setText(m_text);  // copies before it frees
  }
  // The base state comes last in both directions. The order of the fields is the format, so
  // reading and writing have to keep the same one.
  r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  return 0;
}
