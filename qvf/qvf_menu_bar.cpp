// CQVFMenuBar: the titles' widths and places, selection, opening, keys, pens and drawing.
#include "qvf/qvf_menu_bar.h"

#include <new>

#include "qvf/qvf_events.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_menu_handler.h"

namespace {
// Runs a horizontal bar of titles that open drop-downs or send commands. The items stay in m_list
// in record order, while widths, selection and pen hits use title numbers that skip hidden items,
// separators and other non-titles; titleOfItem and itemOfTitle translate between the two. Loading
// reads the items and fetches their labels before relayout measures the titles and sets the
// rectangle. Keys and pen both end in activate, which opens a submenu through the handler, or
// tells the form the command and closes the menus. setItemFlags runs relayout again, which also
// resets the selection.
const char kSource[] = ".\\qvf_menu_bar";
const WCHAR kSpace[] = {u' ', 0};
}  // namespace

CQVFMenuBar::~CQVFMenuBar() { markDirty(); }

QVStatus CQVFMenuBar::create(uint16_t menuId, QVByteReader record) {
  QVStatus r = CQVFMenu::create(menuId, record);
  if (r < 0) return QVF_REPORT(kSource, r);
  const uint8_t placement = record.u8At(1);
  // The y given here goes no further than the base class; relayout works out the rectangle from
  // the placement bits.
  return load(menuId, record, 0, (placement & QVFPLACE_BOTTOM) ? screenHeight() : int16_t(0), placement);
}

QVStatus CQVFMenuBar::load(uint16_t menuId, QVByteReader record, int16_t x, int16_t y, uint8_t placement) {
  QVStatus r = CQVFMenu::load(menuId, record, x, y, placement);
  if (r < 0) return QVF_REPORT(kSource, r);
  r = m_list.read(record);
  if (r < 0) return QVF_REPORT(kSource, r);
  m_placement = m_list.placement;
  for (uint16_t i = 0; i < m_list.count; ++i) m_list.items[i].label = loadText(m_list.items[i].labelId);
  // One width per item is enough, since the titles are a subset of the items. The array must exist
  // before relayout fills it; with an empty list it stays null and relayout writes nothing to it.
  if (m_list.count) {
    m_titleWidths.reset(new (std::nothrow) int32_t[m_list.count]);
    if (!m_titleWidths) return QVF_REPORT(kSource, QVSTATUS_FAILED);
  }
  relayout();
  return QVSTATUS_OK;
}

// A disabled title still counts here: it keeps its number, width and place, and only selectable
// and activate refuse it.
bool CQVFMenuBar::IsTitle(uint16_t flags) {
  return !(flags & (QVFITEM_NOTITLE | QVFITEM_SEPARATOR | QVFITEM_MARKER | QVFITEM_HIDDEN));
}

bool CQVFMenuBar::selectable(int32_t item) const {
  const uint16_t f = m_list.items[item].flags;
  return IsTitle(f) && !(f & QVFITEM_DISABLED);
}

// Counts the titles before the item. With a title, a separator and a title, item 2 is title 1, and
// itemOfTitle(1) gives 2 again.
int32_t CQVFMenuBar::titleOfItem(int32_t item) const {
  int32_t t = 0;
  for (int32_t i = 0; i < item; ++i)
    if (IsTitle(m_list.items[i].flags)) ++t;
  return t;
}

int32_t CQVFMenuBar::itemOfTitle(int32_t title) const {
  if (title < 0) return -1;
  int32_t t = 0;
  for (int32_t i = 0; i < m_list.count; ++i) {
    if (!IsTitle(m_list.items[i].flags)) continue;
    if (t == title) return i;
    ++t;
  }
  return -1;
}

int32_t CQVFMenuBar::titleWidth(int32_t title) const {
  return title >= 0 && title < m_shownTitles ? m_titleWidths[title] : 0;
}

void CQVFMenuBar::relayout() {
  m_shownTitles = 0;
  m_selectedTitle = -1;
  m_selectedItem = 0;
  const uint16_t font = m_list.font;
  m_inset = int16_t(2 * textWidth(kSpace, font));
  for (uint16_t i = 0; i < m_list.count; ++i) {
    const QVFMenuItem& it = m_list.items[i];
    if (!IsTitle(it.flags)) continue;
    // The inset goes on both sides of the text: a text 44 wide with an inset of 8 makes a title of
    // 60. A title without a label keeps its number but takes no width.
    m_titleWidths[m_shownTitles++] = it.label ? textWidth(it.label.get(), font) + 2 * m_inset : 0;
  }
  const int32_t sw = screenWidth(), sh = screenHeight();
  int32_t w = sw;
  int32_t h = int32_t(fontHeight(font)) + fontMetric7(font);
  frameMargins(m_list.frame, m_margins);
  if (m_list.frame.present()) {
    const int32_t tileW = blobWidth(m_list.frame.blobs[1]);
    const int32_t tileH = blobHeight(m_list.frame.blobs[7]);
    int32_t inner = w - m_margins[0] - m_margins[2];
    // The frame's edges are tiled, so the inside must be whole tiles. The width rounds down to
    // stay on the screen and the height rounds up to keep room for the text: with 8 by 8 tiles,
    // 230 by 21 becomes 224 by 24.
    if (tileW > 0 && tileH > 0) {
      inner = inner / tileW * tileW;
      h = (h + tileH - 1) / tileH * tileH;
    }
    w = inner + m_margins[0] + m_margins[2];
    h += m_margins[1] + m_margins[3];
  }
  int32_t y = 0;
  // Top wins when both bits are set.
  if ((m_placement & QVFPLACE_BOTTOM) && !(m_placement & QVFPLACE_TOP)) {
    y = sh - h;
    if (y < 0) y = 0;
  }
  if (y + h > sh) h = sh - y;
  if (h < 0) h = 0;
  m_rect = QVRect{0, int16_t(y), int16_t(w), int16_t(h)};
  markDirty();
  // The selection was cleared above, so this takes the first selectable title, or leaves -1 when
  // there is none.
  selectNext();
}

void CQVFMenuBar::selectNext() {
  // Without a selection the -1 makes the search begin at the first item. Otherwise it goes on from
  // the current item, wraps at the end, and comes back to the same title if no other can be
  // selected.
  const int32_t i = QVFMenuStep(m_list.count, m_selectedTitle < 0 ? -1 : m_selectedItem, true,
                                [this](int32_t n) { return selectable(n); });
  if (i < 0) return;
  m_selectedItem = int16_t(i);
  m_selectedTitle = int16_t(titleOfItem(i));
}

void CQVFMenuBar::selectPrevious() {
  // Here -1 makes the search begin at the last item.
  const int32_t i = QVFMenuStep(m_list.count, m_selectedTitle < 0 ? -1 : m_selectedItem, false,
                                [this](int32_t n) { return selectable(n); });
  if (i < 0) return;
  m_selectedItem = int16_t(i);
  m_selectedTitle = int16_t(titleOfItem(i));
}

int32_t CQVFMenuBar::titleX(int32_t title) const {
  int32_t x = m_rect.x + m_margins[0];
  for (int32_t t = 0; t < title && t < m_shownTitles; ++t) x += m_titleWidths[t];
  return x;
}

int32_t CQVFMenuBar::titleAt(int32_t x) const {
  int32_t left = m_rect.x + m_margins[0];
  // A point on the left frame margin counts as the first title, while one past the last title
  // gives -1, which activate ignores.
  if (x < left) return 0;
  for (int32_t t = 0; t < m_shownTitles; ++t) {
    if (x < left + m_titleWidths[t]) return t;
    left += m_titleWidths[t];
  }
  return -1;
}

QVStatus CQVFMenuBar::activate(int32_t title, bool open) {
  const int32_t item = itemOfTitle(title);
  // Also reached with title -1, when nothing is selected or the pen hit no title; the selection
  // then stays as it was.
  if (item < 0) return QVSTATUS_HANDLED;
  const QVFMenuItem& it = m_list.items[item];
  if (it.flags & QVFITEM_DISABLED) return QVSTATUS_HANDLED;
  m_selectedTitle = int16_t(title);
  m_selectedItem = int16_t(item);
  markDirty();
  if (!open) return QVSTATUS_HANDLED;
  if (it.flags & QVFITEM_SUBMENU) {
    if (CQVFMenuHandler* h = handler()) {
      const int16_t x = int16_t(titleX(title));
      if (m_placement & QVFPLACE_TOP)
        (void)h->openSubmenu(it.id, x, int16_t(m_rect.y + m_rect.h), QVFPLACE_TOP | QVFPLACE_LEFT);
      else
        (void)h->openSubmenu(it.id, x, m_rect.y, QVFPLACE_BOTTOM | QVFPLACE_LEFT);
    }
    return QVSTATUS_HANDLED;
  }
  const uint16_t command = it.id;
  notifyForm(QVFMENU_CHOSEN, command);
  // The handler owns the menus and may delete this one, so nothing of the menu is read after this
  // call; handleKey and handlePen go on to return constants.
  if (CQVFForm* f = form()) f->closeMenus();
  return QVSTATUS_NOTHANDLED;
}

void CQVFMenuBar::setItemFlags(uint16_t itemId, uint16_t flags) {
  for (uint16_t i = 0; i < m_list.count; ++i) {
    QVFMenuItem& it = m_list.items[i];
    // Only the runtime byte changes: 0x0004 given 0x0100 becomes 0x0104, so a submenu item stays
    // one.
    if (it.id == itemId) it.flags = uint16_t((it.flags & 0x00FF) | (flags & 0xFF00));
  }
  relayout();
}

QVStatus CQVFMenuBar::handleKey(uint16_t code, uint8_t flag) {
  if (!m_shown) return QVSTATUS_NOTHANDLED;
  // With a zero flag only the menu key acts; the other keys are left to the caller.
  if (!flag) {
    if (code != QVFKEY_MENU) return QVSTATUS_NOTHANDLED;
    if (CQVFMenuHandler* h = handler()) h->closeAll();
    return QVSTATUS_HANDLED;
  }
  switch (code) {
    case QVFKEY_RIGHT:
      selectNext();
      (void)activate(m_selectedTitle, true);
      return QVSTATUS_HANDLED;
    case QVFKEY_LEFT:
      selectPrevious();
      (void)activate(m_selectedTitle, true);
      return QVSTATUS_HANDLED;
    case QVFKEY_ENTER:
    case QVFKEY_UP:
    case QVFKEY_DOWN: (void)activate(m_selectedTitle, true); return QVSTATUS_HANDLED;
    case QVFKEY_SOFT1:
    case QVFKEY_SOFT2:
      if (CQVFMenuHandler* h = handler()) h->closeAll();
      return QVSTATUS_HANDLED;
    default: return QVSTATUS_NOTHANDLED;
  }
}

QVStatus CQVFMenuBar::handlePen(uint32_t type, int16_t x, int16_t y) {
  const bool inside = x >= m_rect.x && x <= m_rect.x + m_rect.w && y >= m_rect.y && y <= m_rect.y + m_rect.h;
  switch (type) {
    case QVFPEN_DOWN:
    case QVFPEN_MOVE:
      if (inside) (void)activate(titleAt(x), true);
      return QVSTATUS_HANDLED;
    case QVFPEN_UP:
      // The handler closes the menu on this answer. Down and move outside the bar return handled
      // instead, so only lifting the pen there asks for closing.
      if (!inside) return QVSTATUS_NOTHANDLED;
      (void)activate(titleAt(x), true);
      return QVSTATUS_HANDLED;
    default: return QVSTATUS_HANDLED;
  }
}

void CQVFMenuBar::draw() {
  if (!isDirty()) return;
  const int32_t ix = m_rect.x + m_margins[0], iy = m_rect.y + m_margins[1];
  const int32_t iw = m_rect.w - m_margins[0] - m_margins[2], ih = m_rect.h - m_margins[1] - m_margins[3];
  const int32_t right = ix + iw;
  fill(ix, iy, iw, ih, m_list.backgroundColour, faded(m_list.backgroundAlpha));
  if (m_selectedTitle >= 0 && m_selectedTitle < m_shownTitles) {
    const int32_t hx = titleX(m_selectedTitle);
    int32_t hw = m_titleWidths[m_selectedTitle];
    // The titles together may be wider than the bar, so the highlight is cut at the inner right
    // edge, as the titles are below.
    if (hx + hw > right) hw = right - hx;
    fill(hx, iy, hw, ih, m_list.highlightColour, faded(m_list.highlightAlpha));
  }
  int32_t x = ix;
  int32_t t = 0;
  for (uint16_t i = 0; i < m_list.count && x < right; ++i) {
    const QVFMenuItem& it = m_list.items[i];
    if (!IsTitle(it.flags)) continue;
    int32_t w = m_titleWidths[t++];
    if (x + w > right) w = right - x;
    const bool disabled = it.flags & QVFITEM_DISABLED;
    uint16_t font = m_list.font;
    int32_t alpha = m_list.textAlpha;
    // Font and alpha switch together; without a disabled font the normal pair stays and only the
    // tint marks the title.
    if (disabled && m_list.disabledFont != 0xFFFF) {
      font = m_list.disabledFont;
      alpha = m_list.disabledTextAlpha;
    }
    if (it.label) {
      const int32_t ty = iy + (ih - int32_t(fontHeight(font))) / 2;
      drawText(it.label.get(), x + m_inset, ty, w - m_inset, 0, font, faded(alpha));
    }
    // On a 16-bit screen the tint goes over the text.
    if (disabled) fill(x, iy, w, ih, m_list.disabledColour, faded(m_list.disabledAlpha));
    x += w;
  }
  // The frame goes last, over the fills and the titles.
  drawFrame(m_list.frame, m_rect, faded(m_list.frame.alpha));
}
