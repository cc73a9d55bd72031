// CQVFMenuBarQuick: the record, preparing the two sorts of item, sharing the width in cells,
// pressing and choosing, and drawing.
#include "qvf/qvf_menu_bar_quick.h"

#include <new>

#include "qvf/qvf_events.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_menu_handler.h"

namespace {
// Runs a strip of buttons and icon items that share the screen width in cells. load reads the
// record, makes one of two item classes for each entry and has prepare measure it; relayout then
// divides the width among the shown items and sets the rectangle. Cells are numbered over the
// shown items only, and itemOfCell leads back to the item. A pen press marks a cell, and lifting
// the pen on that same cell chooses it, which opens a submenu or notifies the form. m_pressedCell
// of -1 means nothing is pressed, and relayout clears any press.
const char kSource[] = ".\\qvf_menu_bar_quick";

int32_t Clamp255(int32_t a) { return a < 0 ? 0 : a > 255 ? 255 : a; }
}  // namespace

// Centres the block of icon and label in the cell, with iconX and labelY placing the parts as
// prepare computed them. Fade and reduction both come off the alpha before clamping: 255 less a
// fade of 100 and a reduction of 80 draws at 75.
void QVFButtonBarMenuItem::draw(const CQVFMenuBarQuick& bar, const QVRect& cell, int32_t fade,
                                int32_t reduction) {
  const int32_t ox = cell.x + (cell.w - width) / 2;
  const int32_t oy = cell.y + (cell.h - height) / 2;
  bar.drawBlob(icon, ox + iconX, oy, Clamp255(iconAlpha - fade - reduction));
  if (label)
    bar.drawText(label.get(), cell.x, oy + labelY, cell.w, 1, font, Clamp255(labelAlpha - fade - reduction));
}

void QVFButtonBarButton::draw(const CQVFMenuBarQuick& bar, const QVRect& cell, int32_t fade,
                              int32_t reduction) {
  const int32_t bx = cell.x + (cell.w - width) / 2;
  const int32_t by = cell.y + (cell.h - height) / 2;
  CQVFGraphics* g = bar.graphics();
  if (!g || !g->isDirty(int16_t(bx), int16_t(by), width, height)) return;
  // A pressed button without pressed pictures keeps its normal pieces and their alpha.
  const bool usePressed = pressed && pressedPieces[0] != 0xFFFF;
  const int32_t alpha = (usePressed ? pressedAlpha : backgroundAlpha) - fade - reduction;
  bar.drawThreePiece(usePressed ? pressedPieces : pieces, bx, by, width, alpha < 0 ? 0 : alpha);
  if (label)
    bar.drawText(label.get(), bx, cell.y + (cell.h - labelH) / 2, width, 1, font,
                 Clamp255(labelAlpha - fade - reduction));
}

CQVFMenuBarQuick::~CQVFMenuBarQuick() { markDirty(); }

QVStatus CQVFMenuBarQuick::create(uint16_t menuId, QVByteReader record) {
  QVStatus r = CQVFMenu::create(menuId, record);
  if (r < 0) return QVF_REPORT(kSource, r);
  const uint8_t placement = record.u8At(1);
  return load(menuId, record, 0, (placement & QVFPLACE_BOTTOM) ? screenHeight() : int16_t(0), placement);
}

QVStatus CQVFMenuBarQuick::load(uint16_t menuId, QVByteReader record, int16_t x, int16_t y,
                                uint8_t placement) {
  QVStatus r = CQVFMenu::load(menuId, record, x, y, placement);
  if (r < 0) return QVF_REPORT(kSource, r);
  QVByteReader rec = record;
  (void)rec.u8();
  // Keeps only the top and bottom bits.
  m_placement = uint8_t(rec.u8() & 3);
  m_backgroundAlpha = rec.u8();
  m_background = rec.u16be();
  m_selectionAlpha = rec.u8();
  m_selection = rec.u16be();
  const uint16_t gapIndex = rec.u16be();
  m_reduction = rec.u8();
  m_count = rec.u16be();
  // One check covers the header reads above; it must come before the gap index and the count are
  // used.
  if (rec.failed()) return QVF_REPORT(kSource, QVSTATUS_NODATA);
  // The gap is a layout entry; an index past the table is a damaged record.
  if (gapIndex != 0xFFFF && gapIndex > 255) return QVF_REPORT(kSource, QVSTATUS_NODATA);
  m_iconGap = gapIndex == 0xFFFF ? int16_t(0) : QVFLayout(gapIndex);
  // Takes the whole item block before anything is allocated, so a count larger than the record can
  // hold ends here instead of sizing the arrays.
  QVByteReader list = rec.take(size_t(m_count) * kItemSize);
  if (list.failed()) return QVF_REPORT(kSource, QVSTATUS_NODATA);
  m_items.reset();
  m_cellWidths.reset();
  if (m_count) {
    m_items.reset(new (std::nothrow) std::unique_ptr<QVFButtonBarItemType>[m_count]);
    m_cellWidths.reset(new (std::nothrow) int32_t[m_count]);
    if (!m_items || !m_cellWidths) return QVF_REPORT(kSource, QVSTATUS_FAILED);
  }
  for (uint16_t i = 0; i < m_count; ++i) {
    // Each entry is cut out at its full size, so an icon item, which reads fewer fields than a
    // button, does not shift the entries after it.
    QVByteReader it = list.take(kItemSize);
    const uint16_t id = it.u16be();
    const uint16_t labelId = it.u16be();
    const uint16_t flags = it.u16be();  // the whole word is the initial state
    std::unique_ptr<QVFButtonBarItemType> made;
    // A submenu item becomes an icon item even without the other bit. The class stays in step with
    // these bits later, because setItemFlags leaves the low byte alone.
    if (flags & (QVFITEM_NOTITLE | QVFITEM_SUBMENU)) {
      auto* icon = new (std::nothrow) QVFButtonBarMenuItem;
      if (icon) {
        icon->icon = it.u16be();
        icon->iconAlpha = it.u8();
        icon->font = it.u16be();
        icon->labelAlpha = it.u8();
        icon->gap = m_iconGap;
      }
      made.reset(icon);
    } else {
      auto* button = new (std::nothrow) QVFButtonBarButton;
      if (button) {
        (void)it.skip(3);  // no icon
        button->font = it.u16be();
        button->labelAlpha = it.u8();
        for (uint16_t& p : button->pieces) p = it.u16be();
        button->backgroundAlpha = it.u8();
        for (uint16_t& p : button->pressedPieces) p = it.u16be();
        button->pressedAlpha = it.u8();
      }
      made.reset(button);
    }
    if (!made) return QVF_REPORT(kSource, QVSTATUS_FAILED);
    if (it.failed()) return QVF_REPORT(kSource, QVSTATUS_NODATA);
    made->id = id;
    made->labelId = labelId;
    made->flags = flags;
    m_items[i] = std::move(made);
    prepare(*m_items[i]);
  }
  // Needs every item made and measured, since it reads each item's flags and width.
  relayout();
  CQVFMenu::show(true);
  return QVSTATUS_OK;
}

// Measures an item once, at load; relayout reuses the sizes. Text is wrapped at the screen width,
// and an item with no font, label id or text measures 0 by 0.
void CQVFMenuBarQuick::prepare(QVFButtonBarItemType& item) {
  const int32_t sw = screenWidth();
  auto measure = [&](uint16_t font, int16_t* w, int16_t* h) {
    *w = *h = 0;
    if (font == 0xFFFF || item.labelId == 0xFFFF) return;
    item.label = loadText(item.labelId);
    if (!item.label || !m_fonts) return;
    QVRect r{0, 0, 0, 0};
    int32_t longest = 0;
    m_fonts->measureWrappedText(item.label.get(), font, sw, &r, &longest, nullptr);
    *w = r.w;
    *h = r.h;
  };
  if (auto* icon = dynamic_cast<QVFButtonBarMenuItem*>(&item)) {
    const int32_t iw = blobWidth(icon->icon), ih = blobHeight(icon->icon);
    measure(icon->font, &icon->labelW, &icon->labelH);
    const int32_t lw = icon->labelW, lh = icon->labelH;
    // The wider of icon and label sets the width and the narrower is centred on it; the gap counts
    // only when both have a height. A 32 by 32 icon with a 50 by 12 label and a gap of 4 gives 50
    // by 48, iconX 9 and labelY 36.
    icon->width = int16_t(iw > lw ? iw : lw);
    if (iw < lw)
      icon->iconX = int16_t((lw - iw) / 2);
    else
      icon->labelX = int16_t((iw - lw) / 2);
    const bool both = ih > 0 && lh > 0;
    icon->height = int16_t(lh + ih + (both ? icon->gap : 0));
    icon->labelY = int16_t(ih + (both ? icon->gap : 0));
    return;
  }
  // load makes only the two classes, so whatever is not an icon item is a button.
  auto* button = static_cast<QVFButtonBarButton*>(&item);
  measure(button->font, &button->labelW, &button->labelH);
  button->width = button->labelW;
  button->height = button->labelH;
  if (button->pieces[0] != 0xFFFF) {
    int32_t w = button->labelW;
    const int32_t mid = blobWidth(button->pieces[1]);
    // Rounds the label width up to whole middle pieces, so the tiles meet the right cap exactly. A
    // label of 50 with a middle of 8 gives 56, and caps of 10 on each side make the button 76
    // wide. The height is the left cap's, whatever the label's.
    if (mid > 0) w = (w + mid - 1) / mid * mid;
    button->width = int16_t(w + blobWidth(button->pieces[0]) + blobWidth(button->pieces[2]));
    button->height = int16_t(blobHeight(button->pieces[0]));
  }
}

// Unlike the title bar, items with the no-title bit are shown, since here that bit marks an icon
// item. Disabled items are shown too and keep their cell.
bool CQVFMenuBarQuick::IsShown(uint16_t flags) {
  return !(flags & (QVFITEM_SEPARATOR | QVFITEM_MARKER | QVFITEM_HIDDEN));
}

int32_t CQVFMenuBarQuick::itemOfCell(int32_t cell) const {
  if (cell < 0) return -1;
  int32_t c = 0;
  for (int32_t i = 0; i < m_count; ++i) {
    if (!IsShown(m_items[i]->flags)) continue;
    if (c == cell) return i;
    ++c;
  }
  return -1;
}

void CQVFMenuBarQuick::relayout() {
  // A press is dropped because cell numbers may shift when items are hidden or shown.
  m_pressedCell = -1;
  m_pressedItem = 0;
  m_shownItems = 0;
  m_averageCell = 0;
  for (uint16_t i = 0; i < m_count; ++i) {
    m_items[i]->pressed = 0;
    if (IsShown(m_items[i]->flags)) ++m_shownItems;
  }
  const int32_t width = screenWidth();
  // At least 1, so a strip with nothing shown does not divide by zero.
  const int32_t n = m_shownItems ? m_shownItems : 1;
  // Items wider than the share keep their width; the rest share what is left, until the share
  // settles. The share never grows, so this ends within n rounds.
  int32_t share = width / n;
  // With a width of 240 and items of 120, 40 and 40, the share starts at 80. The first item is
  // wider, so the other two share 120 and the share becomes 60; the next round gives 60 again and
  // stops, leaving cells of 120, 60 and 60.
  for (int32_t round = 0; round <= n; ++round) {
    int32_t rest = width, left = n;
    for (uint16_t i = 0; i < m_count; ++i) {
      const QVFButtonBarItemType& it = *m_items[i];
      if (IsShown(it.flags) && it.width > share) {
        rest -= it.width;
        --left;
      }
    }
    // No item is left to share with: each is wider than the share and keeps its own width, so
    // together they may pass the screen edge, where draw cuts them.
    if (left <= 0) break;
    const int32_t next = rest / left;
    if (next == share) break;
    share = next;
  }
  int32_t c = 0;
  for (uint16_t i = 0; i < m_count; ++i) {
    const QVFButtonBarItemType& it = *m_items[i];
    // Widths are packed by cell, not by item; cellAt and draw count the shown items in the same
    // order.
    if (IsShown(it.flags)) m_cellWidths[c++] = it.width > share ? it.width : share;
  }
  m_averageCell = int16_t(width / n);
  const int32_t sh = screenHeight();
  // The strip is as tall as its background picture, so applyStyle has to lay out again after
  // replacing it.
  int32_t h = blobHeight(m_background);
  int32_t y = 0;
  if ((m_placement & QVFPLACE_BOTTOM) && !(m_placement & QVFPLACE_TOP)) y = sh - h;
  if (y < 0) y = 0;
  if (y + h > sh) h = sh - y;
  m_rect = QVRect{0, int16_t(y), int16_t(width), int16_t(h)};
  markDirty();
}

void CQVFMenuBarQuick::applyStyle(const QVFMenuStyle& style) {
  // 0xFFFF keeps the record's own background; the other words of the style are not used here.
  if (style.words[0] != 0xFFFF) m_background = style.words[0];
  relayout();
}

void CQVFMenuBarQuick::setItemFlags(uint16_t itemId, uint16_t flags) {
  for (uint16_t i = 0; i < m_count; ++i) {
    QVFButtonBarItemType& it = *m_items[i];
    // Every item with this id changes, and the relayout below gives hidden or newly shown items
    // their cells.
    if (it.id == itemId) it.flags = uint16_t((it.flags & 0x00FF) | (flags & 0xFF00));
  }
  relayout();
}

// A cell owns its left edge but not its right one. Rounding can leave a few pixels past the last
// cell: 320 shared by three gives cells of 106, so x of 318 or 319 answers -1.
int32_t CQVFMenuBarQuick::cellAt(int32_t x) const {
  int32_t left = m_rect.x;
  for (int32_t c = 0; c < m_shownItems; ++c) {
    if (x >= left && x < left + m_cellWidths[c]) return c;
    left += m_cellWidths[c];
  }
  return -1;
}

// Does nothing when no cell is pressed, so it can be called again after activate has already
// released.
void CQVFMenuBarQuick::release() {
  if (m_pressedCell >= 0 && m_pressedItem >= 0 && m_pressedItem < m_count)
    m_items[m_pressedItem]->pressed = 0;
  if (m_pressedCell >= 0) markDirty();
  m_pressedCell = -1;
}

QVStatus CQVFMenuBarQuick::activate(int32_t cell, bool choose) {
  const int32_t i = itemOfCell(cell);
  // A point that hit no cell arrives as -1 and ends here, handled but without a press.
  if (i < 0) return QVSTATUS_HANDLED;
  QVFButtonBarItemType& it = *m_items[i];
  if (it.flags & QVFITEM_DISABLED) return QVSTATUS_HANDLED;
  m_pressedCell = int16_t(cell);
  m_pressedItem = int16_t(i);
  it.pressed = 1;
  markDirty();
  if (!choose) return QVSTATUS_HANDLED;
  const uint16_t id = it.id;
  const bool icon = dynamic_cast<QVFButtonBarMenuItem*>(&it) != nullptr;
  // The press is undone before the submenu opens or the form hears of the choice, so the item is
  // no longer marked as pressed by then. The id was copied above for the calls that follow.
  release();
  if (icon && (it.flags & QVFITEM_SUBMENU)) {
    if (CQVFMenuHandler* h = handler()) {
      const int16_t x = int16_t(m_rect.x + int32_t(m_averageCell) * cell);
      if (m_placement & QVFPLACE_TOP)
        (void)h->openSubmenu(id, x, int16_t(m_rect.y + m_rect.h), QVFPLACE_TOP | QVFPLACE_LEFT);
      else
        (void)h->openSubmenu(id, x, m_rect.y, QVFPLACE_BOTTOM | QVFPLACE_LEFT);
    }
  } else {
    notifyForm(QVFMENU_CHOSEN, id);
  }
  return QVSTATUS_HANDLED;
}

QVStatus CQVFMenuBarQuick::handlePen(uint32_t type, int16_t x, int16_t y) {
  // Answers 0 outside the strip, which leaves the event unhandled; the title bar answers 2 there
  // when the pen is lifted, to have itself closed.
  const bool inside = x >= m_rect.x && x <= m_rect.x + m_rect.w && y >= m_rect.y && y <= m_rect.y + m_rect.h;
  const int32_t cell = inside ? cellAt(x) : -1;
  switch (type) {
    case QVFPEN_DOWN:
      if (!inside) return 0;
      (void)activate(cell, false);
      return QVSTATUS_HANDLED;
    case QVFPEN_MOVE:
      if (!inside) {
        release();
        return 0;
      }
      // Sliding off the pressed cell cancels the press, and sliding back does not restore it; that
      // takes a new pen down.
      if (cell != m_pressedCell) release();
      return QVSTATUS_HANDLED;
    case QVFPEN_UP:
      if (!inside) return 0;
      // Chooses only when the pen is lifted on the cell where it went down. The first test keeps a
      // lift that hit no cell from matching the -1 of no press.
      if (m_pressedCell >= 0 && cell == m_pressedCell) (void)activate(cell, true);
      release();
      return QVSTATUS_HANDLED;
    default: return 0;
  }
}

void CQVFMenuBarQuick::draw() {
  if (!isDirty()) return;
  // The background is repeated in whole tiles only, so a picture whose width divides the strip's
  // fills it.
  const int32_t tileW = blobWidth(m_background);
  const int32_t ba = faded(m_backgroundAlpha);
  // A background of no width is absent: it could never fill the bar.
  if (m_background != 0xFFFF && tileW > 0 && ba > 0)
    for (int32_t x = 0; x + tileW <= m_rect.w; x += tileW) drawBlob(m_background, m_rect.x + x, m_rect.y, ba);
  int32_t x = m_rect.x;
  const int32_t right = m_rect.x + m_rect.w;
  int32_t c = 0;
  for (uint16_t i = 0; i < m_count && x < right; ++i) {
    QVFButtonBarItemType& it = *m_items[i];
    if (!IsShown(it.flags)) continue;
    int32_t w = m_cellWidths[c++];
    // The last cell may be cut at the right edge, and its content is then centred in what is left
    // of it.
    if (x + w > right) w = right - x;
    // Disabled items are drawn fainter by the record's reduction, on top of the menu's own fade.
    const int32_t reduction = (it.flags & QVFITEM_DISABLED) ? m_reduction : 0;
    it.draw(*this, QVRect{int16_t(x), m_rect.y, int16_t(w), m_rect.h}, m_fadeLevel, reduction);
    x += w;
  }
  // The selection picture goes over the items and appears only while a cell is pressed. Disabled
  // items never get it, since activate refuses them.
  if (m_pressedCell >= 0 && m_selection != 0xFFFF && m_pressedItem < m_count &&
      !(m_items[m_pressedItem]->flags & QVFITEM_NOSELECTION)) {
    const int32_t sa = faded(m_selectionAlpha);
    const int32_t cx = m_rect.x + int32_t(m_averageCell) * m_pressedCell;
    const int32_t cw = m_cellWidths[m_pressedCell];
    drawBlob(m_selection, cx + (cw - blobWidth(m_selection)) / 2,
             m_rect.y + (m_rect.h - blobHeight(m_selection)) / 2, sa);
  }
}
