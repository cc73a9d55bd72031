// CQVFMenuPopup: measuring rows and columns, placing at the anchor, selection, submenus, keys,
// pens and drawing.
#include "qvf/qvf_menu_popup.h"

#include "qvf/qvf_events.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_menu_handler.h"

namespace {
const char kSource[] = ".\\qvf_menu_popup";

int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
}  // namespace

CQVFMenuPopup::~CQVFMenuPopup() { markDirty(); }

// Turns placement bits into the screen point that relayout later hangs the popup from. With no bit
// set in the low four, the top left corner is used. LEFT wins over RIGHT and TOP over BOTTOM; an
// axis with neither takes the middle. On a screen 240 wide, RIGHT gives x 240, and relayout then
// subtracts a width of 100 to start the popup at 140.
void CQVFMenuPopup::RootAnchor(uint8_t placement, int16_t screenW, int16_t screenH, int16_t* x, int16_t* y,
                               uint8_t* place) {
  if (!(placement & 0x0F)) placement = QVFPLACE_TOP | QVFPLACE_LEFT;
  *x = (placement & QVFPLACE_LEFT)    ? int16_t(0)
       : (placement & QVFPLACE_RIGHT) ? screenW
                                      : int16_t(screenW / 2);
  *y = (placement & QVFPLACE_TOP)      ? int16_t(0)
       : (placement & QVFPLACE_BOTTOM) ? screenH
                                       : int16_t(screenH / 2);
  *place = placement;
}

// The root has no opener to give it a position, so its anchor comes from the placement byte at
// offset 1 of the record. From there it shares load with the submenus.
QVStatus CQVFMenuPopup::create(uint16_t menuId, QVByteReader record) {
  QVStatus r = CQVFMenu::create(menuId, record);
  if (r < 0) return QVF_REPORT(kSource, r);
  int16_t x = 0, y = 0;
  uint8_t placement = 0;
  RootAnchor(record.u8At(1), screenWidth(), screenHeight(), &x, &y, &placement);
  return load(menuId, record, x, y, placement);
}

QVStatus CQVFMenuPopup::load(uint16_t menuId, QVByteReader record, int16_t x, int16_t y, uint8_t placement) {
  QVStatus r = CQVFMenu::load(menuId, record, x, y, placement);
  if (r < 0) return QVF_REPORT(kSource, r);
  r = m_list.read(record);
  if (r < 0) return QVF_REPORT(kSource, r);
  // The anchor and placement are kept as given, not the final rectangle, because relayout starts
  // from them again each time item flags change.
  m_placement = placement;
  m_anchorX = x;
  m_anchorY = y;
  // Labels must be in place before relayout, which measures them; a null label counts as width 0.
  for (uint16_t i = 0; i < m_list.count; ++i) m_list.items[i].label = loadText(m_list.items[i].labelId);
  relayout();
  return QVSTATUS_OK;
}

bool CQVFMenuPopup::selectable(int32_t item) const { return m_list.rowSelectable(item); }
// Rows count shown items only, while items index the whole list, so the two numbers part after the
// first hidden item. Convert between them here.
int32_t CQVFMenuPopup::rowOfItem(int32_t item) const { return m_list.rowOfItem(item); }
int32_t CQVFMenuPopup::itemOfRow(int32_t row) const { return m_list.itemOfRow(row); }

// Rebuilds everything derived from the items: row height, rectangle, columns, submenu side and
// selection. The selection is dropped first, so a relayout moves it off the user's row.
void CQVFMenuPopup::relayout() {
  m_selectedRow = -1;
  m_selectedItem = 0;
  m_shownRows = 0;
  for (int c = 0; c < 3; ++c) m_colX[c] = m_colW[c] = 0;
  m_side = 0;
  const uint16_t font = m_list.font;
  const int32_t m8 = fontMetric8(font);
  int32_t rowH = int32_t(fontHeight(font)) + fontMetric7(font);
  int32_t markerW = 0, textW = 0, onOffW = 0;
  for (uint16_t i = 0; i < m_list.count; ++i) {
    const QVFMenuItem& it = m_list.items[i];
    if (it.flags & QVFITEM_HIDDEN) continue;
    ++m_shownRows;
    if (it.flags & QVFITEM_SEPARATOR) {
      // The separator's picture is named by its label id.
      textW = Max(textW, blobWidth(it.labelId));
      rowH = Max(rowH, blobHeight(it.labelId));
      continue;
    }
    // The metric m8 is padding for the label; draw puts half of it before the text.
    textW = Max(textW, (it.label ? textWidth(it.label.get(), font) : 0) + m8);
    if (it.flags & QVFITEM_SUBMENU) {
      markerW = Max(markerW, m8 + blobWidth(m_list.markerLeft));
      rowH = Max(rowH, blobHeight(m_list.markerLeft));
    }
    if (it.flags & QVFITEM_MARKER) {
      onOffW = Max(onOffW, m8 + blobWidth(it.onBlob));
      rowH = Max(rowH, blobHeight(it.onBlob));
    }
  }
  m_rowHeight = uint16_t(rowH);
  const int32_t sw = screenWidth(), sh = screenHeight();
  // The 2 is one pixel before the text column and one at the right end of the columns.
  int32_t w = markerW + textW + onOffW + 2;
  int32_t h = rowH * m_shownRows;
  frameMargins(m_list.frame, m_margins);
  if (m_list.frame.present()) {
    const int32_t tileW = blobWidth(m_list.frame.blobs[1]);
    const int32_t tileH = blobHeight(m_list.frame.blobs[7]);
    if (tileW > 0 && tileH > 0) {
      // Rounds the inner size up to whole frame tiles: a width of 100 with tiles of 16 becomes
      // 112. The test above also keeps a missing picture from causing a division by zero.
      w = (w + tileW - 1) / tileW * tileW;
      h = (h + tileH - 1) / tileH * tileH;
    }
    w += m_margins[0] + m_margins[2];
    h += m_margins[1] + m_margins[3];
  }
  int32_t x = m_anchorX;
  if (m_placement & QVFPLACE_LEFT) {
    if (x + w > sw) x = sw - w;
  } else if (m_placement & QVFPLACE_RIGHT) {
    x -= w;
  } else {
    x -= w / 2;
  }
  if (x < 0) x = 0;
  // Only the text column gives way on a narrow screen: with w 260 and a screen of 240 it loses 20,
  // while the marker and on/off columns keep their widths.
  if (w > sw) {
    textW -= w - sw;
    if (textW < 0) textW = 0;
    w = sw;
  }
  int32_t y = m_anchorY;
  if (m_placement & QVFPLACE_TOP) {
    if (y + h > sh) y = sh - h;
  } else if (m_placement & QVFPLACE_BOTTOM) {
    y -= h;
  } else {
    y -= h / 2;
  }
  if (y < 0) y = 0;
  // Too tall a menu is cut at the screen's bottom; draw then leaves out the rows that no longer
  // fit whole.
  if (y + h > sh) h = sh - y;
  if (h < 0) h = 0;
  m_rect = QVRect{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
  const int32_t left = m_margins[0];
  // Compares the free space on both sides. With x 140, w 100 and a screen of 240 it is 140 against
  // 0, so submenus go left; a tie goes right.
  if (x > sw - (x + w)) {
    // More room on the left: submenus open to the left, their marker column first.
    m_side = 0;
    m_colX[kMarkerColumn] = int16_t(left);
    m_colW[kMarkerColumn] = int16_t(markerW);
    m_colX[kTextColumn] = int16_t(left + markerW + 1);
    m_colW[kTextColumn] = int16_t(textW);
    m_colX[kOnOffColumn] = int16_t(m_colX[kTextColumn] + textW);
    m_colW[kOnOffColumn] = int16_t(onOffW);
  } else {
    m_side = 1;
    m_colX[kTextColumn] = int16_t(left + 1);
    m_colW[kTextColumn] = int16_t(textW);
    // On this side the submenu marker and the on/off picture share one column as wide as both
    // together.
    m_colX[kMarkerColumn] = m_colX[kOnOffColumn] = int16_t(left + 1 + textW);
    m_colW[kMarkerColumn] = m_colW[kOnOffColumn] = int16_t(markerW + onOffW);
  }
  // Marked here as well because selectNext returns without marking when no item can be selected.
  markDirty();
  selectNext();
}

void CQVFMenuPopup::selectNext() {
  // With no selection m_selectedItem is 0, which would pass for the first item, so -1 is handed
  // over instead.
  const int32_t i = QVFMenuStep(m_list.count, m_selectedRow < 0 ? -1 : m_selectedItem, true,
                                [this](int32_t n) { return selectable(n); });
  if (i < 0) return;
  m_selectedItem = int16_t(i);
  m_selectedRow = int16_t(rowOfItem(i));
  markDirty();
}

void CQVFMenuPopup::selectPrevious() {
  const int32_t i = QVFMenuStep(m_list.count, m_selectedRow < 0 ? -1 : m_selectedItem, false,
                                [this](int32_t n) { return selectable(n); });
  if (i < 0) return;
  m_selectedItem = int16_t(i);
  m_selectedRow = int16_t(rowOfItem(i));
  markDirty();
}

// Selects a row and, with open, acts on it: a submenu is opened, another item is reported to the
// form and the menus close. Pen moves pass open as false to shift the highlight only.
QVStatus CQVFMenuPopup::activate(int32_t row, bool open) {
  const int32_t item = itemOfRow(row);
  // A row without a selectable item leaves the present selection alone.
  if (item < 0 || !selectable(item)) return QVSTATUS_HANDLED;
  m_selectedRow = int16_t(row);
  m_selectedItem = int16_t(item);
  markDirty();
  if (!open) return QVSTATUS_HANDLED;
  const QVFMenuItem& it = m_list.items[item];
  if (it.flags & QVFITEM_SUBMENU) {
    if (CQVFMenuHandler* h = handler()) {
      // The submenu starts at the edge on its side. LEFT puts its left edge at x; RIGHT makes its
      // own relayout subtract its width, so it ends at x.
      const int16_t x = m_side ? int16_t(m_rect.x + m_rect.w) : m_rect.x;
      uint8_t placement = m_side ? QVFPLACE_LEFT : QVFPLACE_RIGHT;
      int32_t y = m_rect.y + m_margins[1] + int32_t(m_rowHeight) * row;
      // A row in the upper half lets the submenu hang down from the row's top; lower down it grows
      // upward from the row's bottom. With m_rect.y 20, margin 4 and rows of 16, row 9 is at 168;
      // on a screen 320 high that is the lower half, so the anchor becomes 184.
      if (y < screenHeight() / 2) {
        placement |= QVFPLACE_TOP;
      } else {
        placement |= QVFPLACE_BOTTOM;
        y += m_rowHeight;
      }
      (void)h->openSubmenu(it.id, x, int16_t(y), placement);
    }
    return QVSTATUS_HANDLED;
  }
  // The form's hook may close or destroy the menus. During a key or pen walk the handler puts off
  // deletion, so this object can still be used on the next line.
  notifyForm(QVFMENU_CHOSEN, it.id);
  if (CQVFForm* f = form()) f->closeMenus();
  return QVSTATUS_NOTHANDLED;
}

void CQVFMenuPopup::setItemFlags(uint16_t itemId, uint16_t flags) {
  for (uint16_t i = 0; i < m_list.count; ++i) {
    QVFMenuItem& it = m_list.items[i];
    // Replaces the high byte and keeps the low one: 0x0142 with 0x8200 gives 0x8242. The loop does
    // not stop at a match, so items sharing an id all change.
    if (it.id == itemId) it.flags = uint16_t((it.flags & 0x00FF) | (flags & 0xFF00));
  }
  relayout();
}

// Right (or Left) toward the side submenus open to: opens the selected submenu; otherwise the
// popup closes, and a bar below it takes the key when the bar opened it.
QVStatus CQVFMenuPopup::sideKey(bool right) {
  const bool towardSubmenus = right == (m_side != 0);
  if (towardSubmenus && m_selectedRow >= 0 && (m_list.items[m_selectedItem].flags & QVFITEM_SUBMENU)) {
    (void)activate(m_selectedRow, true);
    return QVSTATUS_HANDLED;
  }
  if (CQVFMenuHandler* h = handler()) h->closeTop();
  // Not handled lets the handler's walk carry the same key down to the bar.
  return m_openedFromBar ? QVSTATUS_NOTHANDLED : QVSTATUS_HANDLED;
}

QVStatus CQVFMenuPopup::handleKey(uint16_t code, uint8_t flag) {
  if (!m_shown) return QVSTATUS_NOTHANDLED;
  // The handler's toggleRootMenu sends the menu key with flag 0 to the top menu. Taking it here
  // closes the whole stack and tells the toggle that nothing is left to do.
  if (!flag) {
    if (code != QVFKEY_MENU) return QVSTATUS_NOTHANDLED;
    if (CQVFMenuHandler* h = handler()) h->closeAll();
    return QVSTATUS_HANDLED;
  }
  switch (code) {
    case QVFKEY_DOWN: selectNext(); return QVSTATUS_HANDLED;
    case QVFKEY_UP: selectPrevious(); return QVSTATUS_HANDLED;
    case QVFKEY_ENTER:
      if (m_selectedRow >= 0) (void)activate(m_selectedRow, true);
      return QVSTATUS_HANDLED;
    case QVFKEY_RIGHT: return sideKey(true);
    case QVFKEY_LEFT: return sideKey(false);
    case QVFKEY_SOFT1:
    case QVFKEY_SOFT2:
      // Must count as handled: the handler answers an untaken SOFT2 by toggling the root, which
      // would show the menu just hidden.
      if (CQVFMenuHandler* h = handler()) h->closeAll();
      return QVSTATUS_HANDLED;
    default: return QVSTATUS_NOTHANDLED;
  }
}

// The frame's margins count as outside. Lifting the pen there is refused, which makes the handler
// close this popup and offer the pen to the menu below; pressing or moving outside is taken
// without effect.
QVStatus CQVFMenuPopup::handlePen(uint32_t type, int16_t x, int16_t y) {
  const int32_t ix = m_rect.x + m_margins[0], iy = m_rect.y + m_margins[1];
  const int32_t iw = m_rect.w - m_margins[0] - m_margins[2], ih = m_rect.h - m_margins[1] - m_margins[3];
  const bool inside = x >= ix && x <= ix + iw && y >= iy && y <= iy + ih;
  int32_t row = -1;
  if (inside && m_rowHeight > 0) {
    row = (y - iy) / m_rowHeight;
    // The inner bottom edge belongs to the last row.
    if (row == m_shownRows) row = m_shownRows - 1;
  }
  switch (type) {
    case QVFPEN_UP:
      if (!inside) return QVSTATUS_NOTHANDLED;
      (void)activate(row, true);
      return QVSTATUS_HANDLED;
    case QVFPEN_DOWN:
    case QVFPEN_MOVE:
      if (inside) (void)activate(row, false);
      return QVSTATUS_HANDLED;
    default: return QVSTATUS_HANDLED;
  }
}

// Paints in layers: background, highlight, rows, then the frame.
void CQVFMenuPopup::draw() {
  if (!isDirty()) return;
  const int32_t ix = m_rect.x + m_margins[0], iy = m_rect.y + m_margins[1];
  const int32_t iw = m_rect.w - m_margins[0] - m_margins[2], ih = m_rect.h - m_margins[1] - m_margins[3];
  const int32_t rowH = m_rowHeight;
  fill(ix, iy, iw, ih, m_list.backgroundColour, faded(m_list.backgroundAlpha));
  const int32_t ha = faded(m_list.highlightAlpha);
  // The highlight follows the same whole-row rule as the rows: with 40 pixels inside and rows of
  // 16, row 2 would need 48 and gets none.
  if (m_selectedRow >= 0 && ha >= 1 && ha <= 256 && (m_selectedRow + 1) * rowH <= ih)
    fill(ix, iy + m_selectedRow * rowH, iw, rowH, m_list.highlightColour, ha);
  const uint16_t marker = m_side ? m_list.markerRight : m_list.markerLeft;
  int32_t row = 0;
  for (uint16_t i = 0; i < m_list.count && rowH > 0; ++i) {
    const QVFMenuItem& it = m_list.items[i];
    if (it.flags & QVFITEM_HIDDEN) continue;
    const int32_t ry = iy + row * rowH;
    if ((row + 1) * rowH > ih) break;  // only whole rows are drawn
    ++row;
    if (it.flags & QVFITEM_SEPARATOR) {
      const int32_t bw = blobWidth(it.labelId), bh = blobHeight(it.labelId);
      drawBlob(it.labelId, ix + (iw - bw) / 2, ry + (rowH - bh) / 2, faded(m_list.backgroundAlpha));
      continue;
    }
    const bool disabled = it.flags & QVFITEM_DISABLED;
    uint16_t font = m_list.font;
    int32_t alpha = m_list.textAlpha;
    // Without a disabled font the item keeps the normal font and text alpha, and only the fill
    // over its row sets it apart.
    if (disabled && m_list.disabledFont != 0xFFFF) {
      font = m_list.disabledFont;
      alpha = m_list.disabledTextAlpha;
    }
    const int32_t a = faded(alpha);
    if (a > 0) {
      const int32_t tx = m_rect.x + m_colX[kTextColumn] + fontMetric8(font) / 2;
      drawText(it.label.get(), tx, ry + (rowH - int32_t(fontHeight(font))) / 2, m_colW[kTextColumn], 0, font,
               a);
      if (it.flags & QVFITEM_SUBMENU) {
        const int32_t cx = m_rect.x + m_colX[kMarkerColumn];
        drawBlob(marker, cx + (m_colW[kMarkerColumn] - blobWidth(marker)) / 2,
                 ry + (rowH - blobHeight(marker)) / 2, a);
      }
      if (it.flags & QVFITEM_MARKER) {
        const uint16_t b = (it.flags & QVFITEM_ON) ? it.onBlob : it.offBlob;
        const int32_t cx = m_rect.x + m_colX[kOnOffColumn];
        drawBlob(b, cx + (m_colW[kOnOffColumn] - blobWidth(b)) / 2, ry + (rowH - blobHeight(b)) / 2, a);
      }
    }
    // Comes after the label and pictures so that it tints them too, and lies outside the alpha
    // test so that it is drawn even when the text is fully faded.
    if (disabled) fill(ix, ry, iw, rowH, m_list.disabledColour, faded(m_list.disabledAlpha));
  }
  const int32_t fa = faded(m_list.frame.alpha);
  if (fa >= 1 && fa <= 256) drawFrame(m_list.frame, m_rect, fa);
}
