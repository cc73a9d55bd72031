// CQVFMenuPopupFullScreen: rows, dividers and separators, the title bar and back button, the
// switches' drag and slide, keys, pens and drawing.
#include "qvf/qvf_menu_popup_fullscreen.h"

#include "qvf/qvf_application.h"
#include "qvf/qvf_events.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_menu_handler.h"
#include "qvf/qvf_menu_popup.h"
#include "qvf/qvf_metrics.h"

namespace {
const char kSource[] = ".\\qvf_menu_popup_fullscreen";

int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Abs(int32_t a) { return a < 0 ? -a : a; }
}  // namespace

CQVFMenuPopupFullScreen::CQVFMenuPopupFullScreen(CQVFObject* parent) : CQVFMenu(parent) {
  // 0xFFFF marks a style word as absent. Until a style or title arrives, the row height comes from
  // the font, and the divider, back pieces and tiled background are skipped.
  for (uint16_t& w : m_style) w = 0xFFFF;
}

// A virtual call made from this destructor still reaches this class's drawnArea(), the whole
// screen. Made from the base destructor it would not, because this part of the object is gone by
// then.
CQVFMenuPopupFullScreen::~CQVFMenuPopupFullScreen() { markDirty(); }

// Opens the menu as a root menu: byte 1 of the record is turned into an anchor point and
// placement, and load() does the rest. The layout does not use the point, since relayout() centres
// the menu on the screen.
QVStatus CQVFMenuPopupFullScreen::create(uint16_t menuId, QVByteReader record) {
  QVStatus r = CQVFMenu::create(menuId, record);
  if (r < 0) return QVF_REPORT(kSource, r);
  int16_t x = 0, y = 0;
  uint8_t placement = 0;
  CQVFMenuPopup::RootAnchor(record.u8At(1), screenWidth(), screenHeight(), &x, &y, &placement);
  return load(menuId, record, x, y, placement);
}

// Reads the items before their labels and measures last, because relayout() needs the flags,
// pictures and font of the list. A failed base load or list read returns before any layout, so the
// menu keeps the rows it had.
QVStatus CQVFMenuPopupFullScreen::load(uint16_t menuId, QVByteReader record, int16_t x, int16_t y,
                                       uint8_t placement) {
  QVStatus r = CQVFMenu::load(menuId, record, x, y, placement);
  if (r < 0) return QVF_REPORT(kSource, r);
  r = m_list.read(record);
  if (r < 0) return QVF_REPORT(kSource, r);
  m_placement = placement;
  for (uint16_t i = 0; i < m_list.count; ++i) m_list.items[i].label = loadText(m_list.items[i].labelId);
  relayout();
  markDirty();
  return QVSTATUS_OK;
}

// Overwrites words 1 to 16, the title and back label ids among them, so setTitle() has to come
// after this call to have effect. Word 0 is left alone. The new layout also puts the selection
// back on the first selectable row.
void CQVFMenuPopupFullScreen::applyStyle(const QVFMenuStyle& style) {
  for (int w = 1; w <= 16; ++w) m_style[w] = style.words[w];
  relayout();
}

// A parent menu calls this from choose() once its submenu is open. The full relayout() is needed
// because the texts are loaded there and the back button's width depends on its label.
void CQVFMenuPopupFullScreen::setTitle(uint16_t titleId, uint16_t backLabelId) {
  m_style[kTitleId] = titleId;
  m_style[kBackLabelId] = backLabelId;
  relayout();
}

bool CQVFMenuPopupFullScreen::selectable(int32_t item) const { return m_list.rowSelectable(item); }
int32_t CQVFMenuPopupFullScreen::rowOfItem(int32_t item) const { return m_list.rowOfItem(item); }
int32_t CQVFMenuPopupFullScreen::itemOfRow(int32_t row) const { return m_list.itemOfRow(row); }

// Text rows take the row height and a divider when a text row follows; separators take the
// separator height (nothing without a frame).
bool CQVFMenuPopupFullScreen::rowGeometry(int32_t row, int32_t* top, int32_t* height) const {
  // Walks the items from the top, counting the ones that are not hidden. With text rows of 30,
  // dividers of 2 and separators of 10, the rows text, text, separator, text have tops 0, 32, 62
  // and 72. The divider's gap lies above the second row and belongs to neither neighbour. A row
  // past the end gives false with the total height, here 102, as its top; relayout() and draw()
  // use that.
  int32_t y = 0, r = 0;
  bool previousText = false;
  for (int32_t i = 0; i < m_list.count; ++i) {
    const uint16_t f = m_list.items[i].flags;
    if (f & QVFITEM_HIDDEN) continue;
    const bool separator = f & QVFITEM_SEPARATOR;
    if (previousText && !separator) y += m_dividerH;
    const int32_t h = separator ? m_separatorH : m_rowHeight;
    if (r == row) {
      *top = y;
      *height = h;
      return true;
    }
    y += h;
    previousText = !separator;
    ++r;
  }
  *top = y;
  *height = 0;
  return false;
}

// A y in a divider's gap, above the first row or below the last gives -1. With row 0 at 0 to 30
// and row 1 from 32, y = 31 is past row 0 and short of row 1's top, so no row is hit.
int32_t CQVFMenuPopupFullScreen::rowAt(int32_t y) const {
  for (int32_t r = 0; r < m_shownRows; ++r) {
    int32_t top = 0, h = 0;
    if (!rowGeometry(r, &top, &h)) break;
    if (y < top + h) return y >= top ? r : -1;
  }
  return -1;
}

// The top margin holds the title bar as well as the frame, so the panel starts below both. Row
// tops from rowGeometry() are relative to this rectangle.
QVRect CQVFMenuPopupFullScreen::panel() const {
  return QVRect{int16_t(m_rect.x + m_margins[0]), int16_t(m_rect.y + m_margins[1]),
                int16_t(m_rect.w - m_margins[0] - m_margins[2]),
                int16_t(m_rect.h - m_margins[1] - m_margins[3])};
}

// Measures everything from the list and the style, in an order that matters: row, separator and
// divider heights must be set before rowGeometry() can give the content height, and the rectangle
// follows from that. The old selection is dropped and select() at the end picks the first
// selectable row, so a caller that wants to keep it must save it.
void CQVFMenuPopupFullScreen::relayout() {
  m_selectedRow = -1;
  m_selectedItem = 0;
  m_shownRows = 0;
  m_textX = m_textW = m_markerX = m_markerW = m_switchX = m_switchW = 0;
  const uint16_t font = m_list.font;
  const int32_t m8 = fontMetric8(font);
  // A row height from the style is only a starting value: a taller submenu marker or switch
  // picture still raises it for every text row.
  int32_t rowH = m_style[kRowHeight] != 0xFFFF ? int32_t(m_style[kRowHeight])
                                               : int32_t(fontHeight(font)) + fontMetric7(font);
  int32_t markerW = 0, switchW = 0;
  int32_t textRows = 0;
  for (uint16_t i = 0; i < m_list.count; ++i) {
    const QVFMenuItem& it = m_list.items[i];
    if (it.flags & QVFITEM_HIDDEN) continue;
    ++m_shownRows;
    if (it.flags & QVFITEM_SEPARATOR) continue;
    ++textRows;
    // Plain commands reserve the marker column too, because draw() puts the right marker on each
    // row that has neither an on/off marker nor the no-column flag.
    if (!(it.flags & (QVFITEM_MARKER | QVFITEM_NOCOLUMN))) {
      markerW = Max(markerW, m8 + blobWidth(m_list.markerRight));
      rowH = Max(rowH, blobHeight(m_list.markerRight));
    }
    if (it.flags & QVFITEM_MARKER) {
      switchW = Max(switchW, m8 + blobWidth(it.onBlob));
      rowH = Max(rowH, blobHeight(it.onBlob));
    }
  }
  m_rowHeight = int16_t(rowH);
  m_titleBarH = int16_t(blobHeight(m_style[kTitleBar]));
  frameMargins(m_list.frame, m_frame);
  // A separator is exactly as high as the bottom frame of the section above it plus the top frame
  // of the section below it, so the two frames meet without overlap.
  m_separatorH = m_list.frame.present() ? int16_t(m_frame[1] + m_frame[3]) : int16_t(0);
  m_dividerH = int16_t(blobHeight(m_style[kDivider]));
  int32_t top = 0, h = 0;
  (void)rowGeometry(m_shownRows, &top, &h);  // past the last row: the content's height
  int32_t content = top;
  const int32_t sw = screenWidth(), sh = screenHeight();
  int32_t width = sw;
  if (m_list.frame.present()) {
    // The inner size is cut down to whole frame tiles. On a 320 wide screen with side frames of 6
    // and tiles of 16, 308 becomes 304, the menu is 316 wide and starts at x = 2. A tile size of
    // zero skips this and so avoids a division by zero.
    const int32_t tileW = blobWidth(m_list.frame.blobs[1]);
    const int32_t tileH = blobHeight(m_list.frame.blobs[7]);
    int32_t inner = width - m_frame[0] - m_frame[2];
    if (tileW > 0 && tileH > 0) {
      inner = inner / tileW * tileW;
      content = content / tileH * tileH;
    }
    width = inner + m_frame[0] + m_frame[2];
  }
  (void)textRows;
  m_contentH = int16_t(content);
  m_margins[0] = m_frame[0];
  m_margins[1] = int16_t(m_titleBarH + m_frame[1]);
  m_margins[2] = m_frame[2];
  m_margins[3] = m_frame[3];
  const int32_t height = content + m_margins[1] + m_margins[3];
  m_rect = QVRect{int16_t((sw - width) / 2), int16_t((sh - height) / 2), int16_t(width), int16_t(height)};
  const int32_t left = m_margins[0];
  m_textX = int16_t(left + 1);
  m_markerW = int16_t(markerW);
  m_markerX = int16_t(width - left - markerW);
  m_switchW = int16_t(switchW);
  m_switchX = int16_t(width - left - switchW);
  // Both columns are right-aligned and share the same space, as a row uses one or the other; the
  // text ends where the wider one starts. With width 316, left 6, marker 20 and switch 60, the
  // columns start at 290 and 250, and the text gets 250 - 6 - 1 = 243.
  m_textW = int16_t((m_markerX < m_switchX ? m_markerX : m_switchX) - left - 1);
  if (m_textW < 0) m_textW = 0;
  m_title = loadText(m_style[kTitleId]);
  m_backLabel = loadText(m_style[kBackLabelId]);
  // The back button: its label on the three back pieces, at the left of the title bar.
  int32_t bw = 0, bh = 0;
  m_backLabelW = 0;
  const uint16_t backFont = m_style[kBackFont];
  if (backFont != 0xFFFF && m_backLabel) {
    m_backLabelW = int16_t(textWidth(m_backLabel.get(), backFont));
    bw = m_backLabelW;
    bh = fontHeight(backFont);
  }
  if (m_style[kBackPieces] != 0xFFFF) {
    // The label's width is rounded up to whole middle pieces before the caps are added: a label of
    // 50 with pieces of 16 takes 64, and caps of 10 each make the button 84 wide.
    const int32_t mid = blobWidth(m_style[kBackPieces + 1]);
    // A middle piece of no width is absent: the label is not rounded to it.
    if (mid > 0) bw = (bw + mid - 1) / mid * mid;
    bw += blobWidth(m_style[kBackPieces]) + blobWidth(m_style[kBackPieces + 2]);
    bh = Max(bh, blobHeight(m_style[kBackPieces]));
  }
  // The button starts at the screen's left edge and is centred in the title bar's height. With
  // neither a label nor pieces its width is 0, which turns off both its hit test and its drawing.
  m_back = QVRect{0, int16_t(m_rect.y + (m_titleBarH - bh) / 2), int16_t(bw), int16_t(bh)};
  select(true);
}

void CQVFMenuPopupFullScreen::select(bool forward) {
  // The search runs over item indexes, not shown rows, and starts from -1 when nothing is
  // selected. If no item qualifies, the selection stays as it was.
  const int32_t i = QVFMenuStep(m_list.count, m_selectedRow < 0 ? -1 : m_selectedItem, forward,
                                [this](int32_t n) { return selectable(n); });
  if (i < 0) return;
  markRowDirty(m_selectedRow);
  m_selectedItem = int16_t(i);
  m_selectedRow = int16_t(rowOfItem(i));
  markRowDirty(m_selectedRow);
}

// The area reaches one divider height below the row. A row of -1 never matches in rowGeometry(),
// so callers may pass "no selection" without a test.
void CQVFMenuPopupFullScreen::markRowDirty(int32_t row) {
  int32_t top = 0, h = 0;
  if (!m_graphics || !rowGeometry(row, &top, &h)) return;
  const QVRect p = panel();
  m_graphics->markDirty(p.x, int16_t(p.y + top), p.w, int16_t(h + m_dividerH));
}

// The knob's travel is the difference in width between the two pictures. Pictures of equal width
// give 0, and the switch then jumps between its states without a slide.
int32_t CQVFMenuPopupFullScreen::travelOf(const QVFMenuItem& it) const {
  return Abs(int32_t(blobWidth(it.onBlob)) - int32_t(blobWidth(it.offBlob)));
}

QVStatus CQVFMenuPopupFullScreen::choose(int32_t row, int32_t item) {
  QVFMenuItem& it = m_list.items[item];
  if (it.flags & QVFITEM_SUBMENU) {
    CQVFMenuHandler* h = handler();
    if (!h) return QVSTATUS_HANDLED;
    int32_t top = 0, rh = 0;
    (void)rowGeometry(row, &top, &rh);
    // The submenu hangs from the row's top edge when the row is in the upper half of the screen,
    // and from its bottom edge when it is in the lower half.
    int32_t y = panel().y + top;
    uint8_t placement = QVFPLACE_LEFT;
    if (y < screenHeight() / 2) {
      placement |= QVFPLACE_TOP;
    } else {
      placement |= QVFPLACE_BOTTOM;
      y += rh;
    }
    // The label id is saved before the submenu opens; it becomes the submenu's title, and this
    // menu's own title becomes the label of its back button. The kind is checked before the cast
    // because the handler may have opened another kind of menu.
    const uint16_t label = it.labelId;
    if (h->openSubmenu(it.id, int16_t(m_rect.x + m_rect.w), int16_t(y), placement) >= 0) {
      CQVFMenu* top = h->topMenu();
      if (top && top != this && top->getType() == QVFMENU_FULLSCREEN)
        static_cast<CQVFMenuPopupFullScreen*>(top)->setTitle(label, m_style[kTitleId]);
    }
    return QVSTATUS_HANDLED;
  }
  // The id and the marker flag are copied before the form is told, because the form can change
  // this item's flags while it handles the notice.
  const uint16_t id = it.id;
  const bool marker = it.flags & QVFITEM_MARKER;
  notifyForm(QVFMENU_CHOSEN, id);
  if (marker) {
    // A marker or switch stays open with its selection; the form flips its state.
    notifyForm(QVFMENU_SHOWN, id);
    return QVSTATUS_NOTHANDLED;
  }
  CQVFForm* f = form();
  // The menus are closed only while this form is still the top one, since the command may have
  // brought up another form. Without a form handler they are closed as well.
  CQVFFormHandler* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  if (f && (!forms || forms->topForm() == f)) f->closeMenus();
  return QVSTATUS_NOTHANDLED;
}

// Serves the press, the drag, the release and the key. For a switch, m_hasDown and chosen tell
// them apart: neither set is the first press, m_hasDown alone a drag, both a release, and chosen
// alone a key. Other rows are just highlighted until chosen is set.
QVStatus CQVFMenuPopupFullScreen::activate(int32_t row, bool chosen, int32_t penX, int32_t penY) {
  const int32_t item = itemOfRow(row);
  if (item < 0 || !selectable(item)) return -1;
  QVFMenuItem& it = m_list.items[item];
  if (m_selectedRow != row) markRowDirty(m_selectedRow);
  m_selectedRow = int16_t(row);
  m_selectedItem = int16_t(item);
  // While this is set, update() leaves the knob where it is. handlePen() and handleKey() clear it,
  // and only then can a slide run.
  it.pressed = 1;
  markRowDirty(row);
  if (IsSwitch(it.flags)) {
    const int32_t T = travelOf(it);
    const bool on = it.flags & QVFITEM_ON;
    const int32_t colX = m_rect.x + m_switchX, colMid = colX + m_switchW / 2;
    if (!m_hasDown) {
      if (!chosen) {
        m_hasDown = true;
        m_downX = int16_t(penX);
        m_downY = int16_t(penY);
        return QVSTATUS_HANDLED;
      }
      // A key chooses the switch at once.
    } else if (!chosen) {
      const int32_t dx = penX - m_downX, dy = penY - m_downY;
      // A drag has to start on the half of the column where the knob rests: the right half when
      // on, the left half when off. Once started it goes on wherever the stylus moves.
      const bool onKnob =
          on ? (m_downX >= colMid && m_downX <= colX + m_switchW) : (m_downX >= colX && m_downX < colMid);
      if (!it.dragging && (Abs(dx) > 5 || Abs(dy) > 6) && onKnob) it.dragging = 1;
      if (it.dragging) {
        // The knob can move only away from its resting side and no farther than its travel. With T
        // = 40, a switch that is on turns dx = -55 into -40 and dx = 10 into 0.
        int32_t offset = dx;
        if (on)
          offset = offset > 0 ? 0 : offset < -T ? -T : offset;
        else
          offset = offset < 0 ? 0 : offset > T ? T : offset;
        it.knobOffset = int16_t(offset);
        markRowDirty(row);
      }
      return QVSTATUS_HANDLED;
    } else {
      bool take;
      if (it.dragging) {
        // A dragged switch changes when the stylus is let go past the middle of the column,
        // whatever the knob's own offset.
        take = on ? penX < colMid : penX > colMid;
        if (!take) {
          // Short of the middle: the knob slides back from where it was let go.
          it.travel = int16_t(it.knobOffset < 0 ? -T : T);
          // The ticks are scaled so that the slide starts where the knob stands. With T = 40 and
          // an offset of -10, travel is -40 and the ticks are 20 * 10 / 40 = 5; update() computes
          // 5 * -40 / 20 = -10 for that same point.
          it.slideTicks = int16_t(T > 0 ? 20 * Abs(it.knobOffset) / T : 0);
          if (it.slideTicks == 0) it.knobOffset = it.travel = 0;
        }
      } else {
        const int32_t dx = penX - m_downX, dy = penY - m_downY;
        // Without a drag, the switch changes only on a tap: less than 6 of movement each way, with
        // the stylus put down inside the switch column. A tap on the row's text just selects the
        // row.
        take = Abs(dx) < 6 && Abs(dy) < 6 && m_downX >= colX && m_downX <= colX + m_switchW;
      }
      if (!take) return QVSTATUS_HANDLED;
    }
  }
  if (!chosen) return QVSTATUS_HANDLED;
  return choose(row, item);
}

void CQVFMenuPopupFullScreen::setItemFlags(uint16_t itemId, uint16_t flags) {
  for (uint16_t i = 0; i < m_list.count; ++i) {
    QVFMenuItem& it = m_list.items[i];
    if (it.id != itemId) continue;
    const uint16_t before = it.flags;
    // Only the high byte comes from the caller; the low byte of the item's flags is kept. The loop
    // does not stop at the first match, so items that share an id all change.
    it.flags = uint16_t((it.flags & 0x00FF) | (flags & 0xFF00));
    if (IsSwitch(it.flags) && m_shown && ((before ^ it.flags) & QVFITEM_ON)) {
      // The knob slides the rest of the way from where it stands to the new side.
      const int32_t T = travelOf(it);
      const bool on = it.flags & QVFITEM_ON;
      int32_t rest = T - Abs(it.knobOffset);
      if (rest < 0) rest = 0;
      it.travel = int16_t(on ? T : -T);
      it.knobOffset = int16_t(on ? rest : -rest);
      it.slideTicks = int16_t(T > 0 ? 20 * rest / T : 0);
      if (it.slideTicks == 0) it.knobOffset = it.travel = 0;
      it.dragging = 0;
    } else if (IsSwitch(it.flags)) {
      it.knobOffset = 0;
    }
    markRowDirty(rowOfItem(i));
  }
  // Saved because relayout() moves the selection to the first selectable row. If the item can no
  // longer be selected or has moved to another row, that first row stays selected.
  const int16_t row = m_selectedRow, item = m_selectedItem;
  relayout();
  // The selection survives a change of state when its row is still selectable.
  if (row >= 0 && item < m_list.count && selectable(item) && rowOfItem(item) == row) {
    m_selectedRow = row;
    m_selectedItem = item;
  }
}

void CQVFMenuPopupFullScreen::update() {
  CQVFMenu::update();
  const int32_t delta = m_metrics ? int32_t(m_metrics->frameDelta(0, 100)) : 0;
  for (uint16_t i = 0; i < m_list.count; ++i) {
    QVFMenuItem& it = m_list.items[i];
    // A knob under the stylus is skipped, so a slide waits until the row is released.
    if (!IsSwitch(it.flags) || it.pressed || it.slideTicks <= 0) continue;
    if (m_app) m_app->resetIdleFrames();
    markRowDirty(rowOfItem(i));
    const int32_t ticks = it.slideTicks - delta;
    if (ticks > 0) {
      it.slideTicks = int16_t(ticks);
      // The offset shrinks in proportion to the ticks left: with a travel of 40, 15 ticks give 30
      // and 5 give 10. At zero ticks all three values are cleared and the knob is at rest.
      it.knobOffset = int16_t(ticks * it.travel / 20);
    } else {
      it.travel = it.slideTicks = it.knobOffset = 0;
    }
  }
}

QVStatus CQVFMenuPopupFullScreen::handleKey(uint16_t code, uint8_t flag) {
  if (!m_shown) return QVSTATUS_NOTHANDLED;
  // With a zero flag only the menu key acts, closing all menus; other keys are reported as not
  // handled.
  if (!flag) {
    if (code != QVFKEY_MENU) return QVSTATUS_NOTHANDLED;
    if (CQVFMenuHandler* h = handler()) h->closeAll();
    return QVSTATUS_HANDLED;
  }
  switch (code) {
    case QVFKEY_ENTER:
    case QVFKEY_RIGHT:
      if (m_selectedRow >= 0) {
        // The item is remembered because choosing it can lead the form to call setItemFlags(),
        // which may move the selection. The pressed mark must come off the item that was chosen,
        // or its switch would never slide.
        const int16_t item = m_selectedItem;
        // Without this, a stylus point left from before would send activate() into the tap test
        // with a position of 0, 0 instead of the key's direct choice.
        m_hasDown = false;
        (void)activate(m_selectedRow, true, 0, 0);
        if (item < m_list.count) m_list.items[item].pressed = 0;
      }
      return QVSTATUS_HANDLED;
    case QVFKEY_LEFT:
      if (CQVFMenuHandler* h = handler()) h->closeTop();
      // The level closes either way, but a menu opened from a bar reports the key as not handled,
      // which leaves it open to further handling.
      return m_openedFromBar ? QVSTATUS_NOTHANDLED : QVSTATUS_HANDLED;
    case QVFKEY_UP: select(false); return QVSTATUS_HANDLED;
    case QVFKEY_DOWN: select(true); return QVSTATUS_HANDLED;
    case QVFKEY_SOFT1:
    case QVFKEY_SOFT2:
      if (CQVFMenuHandler* h = handler()) h->closeAll();
      return QVSTATUS_HANDLED;
    default: return QVSTATUS_NOTHANDLED;
  }
}

QVStatus CQVFMenuPopupFullScreen::handlePen(uint32_t type, int16_t x, int16_t y) {
  const QVRect p = panel();
  const bool inPanel = x >= p.x && x <= p.x + p.w && y >= p.y && y <= p.y + p.h;
  const bool inBack =
      m_back.w > 0 && x >= m_back.x && x <= m_back.x + m_back.w && y >= m_back.y && y <= m_back.y + m_back.h;
  switch (type) {
    case QVFPEN_DOWN:
      if (inBack) {
        m_backPressed = true;
        if (m_graphics) m_graphics->markDirty(m_back);
      } else if (inPanel) {
        m_hasDown = false;
        // m_tracking is set only when activate() accepts the row. Later moves and the release do
        // nothing for the list without it, so a press on a row that cannot be selected has no
        // further effect.
        if (activate(rowAt(y - p.y), false, x, y) >= 0) m_tracking = true;
      }
      break;
    case QVFPEN_MOVE:
      if (m_backPressed) {
        // Sliding off the back button cancels the press, and coming back does not restore it; a
        // new press is needed.
        if (!inBack) {
          m_backPressed = false;
          if (m_graphics) m_graphics->markDirty(m_back);
        }
      } else if (m_tracking && m_selectedItem < m_list.count) {
        // The pressed row is the selected item (by its index in the items).
        QVFMenuItem& it = m_list.items[m_selectedItem];
        // A pressed switch gets each move, even outside its row or the panel. Any other row loses
        // its press when the stylus leaves it, though it stays selected.
        if (IsSwitch(it.flags) && it.pressed) {
          (void)activate(m_selectedRow, false, x, y);
        } else if (!inPanel || rowAt(y - p.y) != m_selectedRow) {
          it.pressed = 0;
          m_tracking = false;
          markRowDirty(m_selectedRow);
        }
      }
      break;
    case QVFPEN_UP:
      if (m_backPressed) {
        m_backPressed = false;
        if (m_graphics) m_graphics->markDirty(m_back);
        if (inBack)
          if (CQVFMenuHandler* h = handler()) h->closeTop();
      } else if (m_tracking && m_selectedItem < m_list.count) {
        // activate() can change the selection through the form, so the index is taken first and
        // the marks are cleared on the item that was pressed.
        const int16_t item = m_selectedItem;
        const QVFMenuItem& it = m_list.items[item];
        // A dragged switch accepts its release anywhere on the screen; other rows must be released
        // where they were pressed.
        if (it.dragging || (inPanel && rowAt(y - p.y) == m_selectedRow))
          (void)activate(m_selectedRow, true, x, y);
        if (item < m_list.count) {
          m_list.items[item].dragging = 0;
          m_list.items[item].pressed = 0;
        }
        m_tracking = false;
        m_hasDown = false;
        markRowDirty(m_selectedRow);
      }
      break;
    default: break;
  }
  return QVSTATUS_HANDLED;
}

void CQVFMenuPopupFullScreen::fillScreenBackground(int32_t x, int32_t y, int32_t w, int32_t h,
                                                   int32_t alpha) const {
  // Without a usable background picture the area gets a flat fill in the dim colour. The size test
  // also keeps the tiling loops from stepping by zero, which would never end.
  const uint16_t blob = m_style[kBackground];
  const int32_t bw = blobWidth(blob), bh = blobHeight(blob);
  if (blob == 0xFFFF || bw <= 0 || bh <= 0) {
    fill(x, y, w, h, m_style[kDimColour], alpha);
    return;
  }
  // The tiles are laid from the screen's corner whatever area is asked for, and the clip cuts them
  // to it. Flushing before the clip changes and again before its reset keeps it to these tiles
  // alone.
  m_graphics->flush();
  m_graphics->setClip(int16_t(x), int16_t(y), int16_t(w), int16_t(h));
  for (int32_t ty = 0; ty < screenHeight(); ty += bh)
    for (int32_t tx = 0; tx < screenWidth(); tx += bw) drawBlob(blob, tx, ty, alpha);
  m_graphics->flush();
  m_graphics->resetClip();
}

// The "off" and "on" pictures side by side in the switch column, shifted so that the state's
// picture shows at rest and the knob's offset moves them in between.
void CQVFMenuPopupFullScreen::drawSwitch(const QVFMenuItem& it, int32_t rowY, int32_t alpha) const {
  const int32_t colX = m_rect.x + m_switchX;
  const int32_t onW = blobWidth(it.onBlob);
  const int32_t T = travelOf(it);
  const bool on = it.flags & QVFITEM_ON;
  const int32_t k = Abs(it.knobOffset);
  const int32_t pos = on ? T - k : k;  // 0 fully off .. T fully on
  const int32_t shift = T > 0 ? onW * pos / T : (on ? onW : 0);
  // With the column at 100, an on picture of 60 and an off picture of 40, T is 20. Off gives shift
  // 0: the on picture lies at 40 to 100, hidden by the clip, and the off picture starts at 100.
  // Halfway, pos = 10 gives shift 30 and the pictures meet at 130. On gives shift 60 and the on
  // picture starts at 100.
  const int32_t stripX = colX - onW + shift;
  const int32_t y = rowY + (m_rowHeight - int32_t(blobHeight(it.onBlob))) / 2;
  m_graphics->flush();
  m_graphics->setClip(int16_t(colX), int16_t(rowY), m_switchW, m_rowHeight);
  drawBlob(it.onBlob, stripX, y, alpha);
  drawBlob(it.offBlob, stripX + onW, y, alpha);
  m_graphics->flush();
  m_graphics->resetClip();
}

// Later layers cover earlier ones: dimming, section backgrounds, highlight, title bar with back
// button, frames, then dividers and rows.
void CQVFMenuPopupFullScreen::draw() {
  if (!m_graphics || !isDirty()) return;
  const QVRect p = panel();
  const int32_t sw = screenWidth(), sh = screenHeight();
  const int32_t dim = faded(m_list.backgroundAlpha);
  // The sections of text rows between separators, as (top, bottom) within the panel.
  auto eachSection = [&](auto&& fn) {
    int32_t start = 0;
    // The loop goes one past the last row on purpose: that step returns the total height and
    // closes the last section. Tops 0, 32, a separator at 62 to 72 and a last row ending at 102
    // give the sections 0 to 62 and 72 to 102. Empty sections, as between two separators, are
    // skipped.
    for (int32_t r = 0; r <= m_shownRows; ++r) {
      int32_t top = 0, h = 0;
      const bool exists = rowGeometry(r, &top, &h);
      const int32_t item = exists ? itemOfRow(r) : -1;
      if (!exists || (m_list.items[item].flags & QVFITEM_SEPARATOR)) {
        if (top > start) fn(start, top < m_contentH ? top : int32_t(m_contentH));
        start = top + h;
      }
    }
  };
  if (dim >= 1) {
    fillScreenBackground(0, 0, sw, sh, dim);
    eachSection([&](int32_t top, int32_t bottom) {
      fill(p.x, p.y + top, p.w, bottom - top, m_list.backgroundColour, dim);
    });
  }
  const int32_t ha = faded(m_list.highlightAlpha);
  int32_t selTop = 0, selH = 0;
  if (m_selectedRow >= 0 && ha >= 1 && ha <= 256 && rowGeometry(m_selectedRow, &selTop, &selH) &&
      selTop + selH <= m_contentH)
    fill(p.x, p.y + selTop, p.w, selH, m_list.highlightColour, ha);
  const int32_t fa = faded(m_list.frame.alpha);
  if (m_list.frame.present()) {
    const uint16_t bar = m_style[kTitleBar];
    const int32_t barW = blobWidth(bar);
    if (barW > 0)
      for (int32_t x = 0; x < sw; x += barW) drawBlob(bar, x, m_rect.y, fa);
    if (m_title) {
      const int32_t ty = m_rect.y + (m_titleBarH - int32_t(fontHeight(m_list.font))) / 2;
      drawText(m_title.get(), m_rect.x, ty, m_rect.w, 1, m_list.font, fa);
    }
    if (m_back.w > 0) {
      // Without pressed pieces in the style, the button keeps its normal look while it is held.
      const uint16_t* pieces =
          &m_style[m_backPressed && m_style[kBackPressedPieces] != 0xFFFF ? kBackPressedPieces : kBackPieces];
      drawThreePiece(pieces, m_back.x, m_back.y, m_back.w, fa);
      if (m_backLabel) {
        const uint16_t font = m_style[kBackFont];
        drawText(m_backLabel.get(), m_back.x, m_back.y + (m_back.h - int32_t(fontHeight(font))) / 2, m_back.w,
                 1, font, fa);
      }
    }
    eachSection([&](int32_t top, int32_t bottom) {
      // The rectangle reaches out over the frame's top and bottom, which for inner sections fall
      // within the separators' height.
      const QVRect r{m_rect.x, int16_t(p.y + top - m_frame[1]), m_rect.w,
                     int16_t(bottom - top + m_frame[1] + m_frame[3])};
      m_graphics->flush();
      m_graphics->setClip(r);
      drawFrame(m_list.frame, r, fa);
      m_graphics->flush();
      m_graphics->resetClip();
    });
  }
  const uint16_t marker = m_list.markerRight;
  bool previousText = false;
  int32_t row = 0;
  for (uint16_t i = 0; i < m_list.count; ++i) {
    const QVFMenuItem& it = m_list.items[i];
    // Hidden items must be skipped before the row counter moves, as rowGeometry() counts only
    // shown rows.
    if (it.flags & QVFITEM_HIDDEN) continue;
    int32_t top = 0, h = 0;
    (void)rowGeometry(row++, &top, &h);
    const bool separator = it.flags & QVFITEM_SEPARATOR;
    if (previousText && !separator && m_style[kDivider] != 0xFFFF && top <= m_contentH) {
      const uint16_t pieces[3] = {m_style[kDivider], m_style[kDivider + 1], m_style[kDivider + 2]};
      drawThreePiece(pieces, p.x, p.y + top - m_dividerH, p.w, faded(m_list.frame.alpha));
    }
    // Updated before the row can be skipped, so the next row's divider test still sees what came
    // before it.
    previousText = !separator;
    if (separator || top + h > m_contentH) continue;
    const int32_t ry = p.y + top;
    const bool disabled = it.flags & QVFITEM_DISABLED;
    uint16_t font = m_list.font;
    int32_t alpha = m_list.textAlpha;
    // The disabled font and its alpha are used only when that font is set; otherwise the row keeps
    // the normal text and shows its state by the tint alone.
    if (disabled && m_list.disabledFont != 0xFFFF) {
      font = m_list.disabledFont;
      alpha = m_list.disabledTextAlpha;
    }
    const int32_t a = faded(alpha);
    const int32_t ty = ry + (h - int32_t(fontHeight(font))) / 2;
    // A row with this flag shows no right marker, so its label may also use the marker column's
    // width.
    if (it.flags & QVFITEM_NOCOLUMN)
      drawText(it.label.get(), m_rect.x + m_textX, ty, m_textW + m_markerW, 1, font, a);
    else
      drawText(it.label.get(), m_rect.x + m_textX, ty, m_textW, 0, font, a);
    if (!(it.flags & (QVFITEM_MARKER | QVFITEM_NOCOLUMN)))
      drawBlob(marker, m_rect.x + m_markerX + (m_markerW - int32_t(blobWidth(marker))) / 2,
               ry + (h - int32_t(blobHeight(marker))) / 2, a);
    if (IsSwitch(it.flags)) {
      drawSwitch(it, ry, a);
    } else if (it.flags & QVFITEM_MARKER) {
      const uint16_t b = (it.flags & QVFITEM_ON) ? it.onBlob : it.offBlob;
      drawBlob(b, m_rect.x + m_switchX + (m_switchW - int32_t(blobWidth(b))) / 2,
               ry + (h - int32_t(blobHeight(b))) / 2, a);
    }
    // Drawn last, so the tint covers the row's text, marker and switch alike.
    if (disabled) fill(p.x, ry, p.w, h, m_list.disabledColour, faded(m_list.disabledAlpha));
  }
}
