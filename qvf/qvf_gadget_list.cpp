// CQVFGadgetList: the inner handler of row gadgets and its form part, the rows' descriptions,
// layout (row height, visible rows, scroll bar), drawing, the cursor and activation by keys
// and pen, and the placing of each row at its band.
#include "qvf/qvf_gadget_list.h"

#include <new>

#include "qvf/qvf_application.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_stream.h"

namespace {
// Shows a scrolling column of gadgets inside one gadget. The rows belong to the inner handler
// m_inner, whose owner form is m_form; control events that reach this form part are posted on by
// the list. The rows share y 0 of that handler, so placeRow() moves the handler to a row's band
// before the row is drawn, ticked or given input. layout() derives the row height, the visible
// rows and the scroll position, and runs again when rows are added, removed or changed. m_cursor
// is the row that keys go to, while m_activated is the highlighted one; both are indices, with
// kNone for no row.
constexpr const char* kSource = ".\\qvf_gadget_list";

// Both edges count as inside: with x 10 and w 100, every x from 10 to 110 passes. Callers must
// therefore cope with a point just past the last pixel.
bool Inside(const QVRect& r, int32_t x, int32_t y) {
  return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

// Brackets calls into row gadgets: a row removed meanwhile (by a hook of the form) is deleted
// only when the walk ends, and changed() stops the walk.
class RowWalk {
 public:
  // The count is the handler's state at the start of the walk; changed() compares against it, so
  // it has to be taken before the first row is called.
  explicit RowWalk(CQVFGadgetHandler* rows) : m_rows(rows), m_count(rows->beginOuterWalk()) {}
  ~RowWalk() { m_rows->endOuterWalk(); }
  // A copy would end the same walk twice.
  RowWalk(const RowWalk&) = delete;
  RowWalk& operator=(const RowWalk&) = delete;
  bool changed() const { return m_rows->changedSince(m_count); }

 private:
  CQVFGadgetHandler* m_rows;
  uint32_t m_count;
};
}  // namespace

CQVFObject* QVFCreateGadgetList() { return new (std::nothrow) CQVFGadgetList; }

CQVFListFormPart::CQVFListFormPart(CQVFGadgetList* list) : m_list(list) {
  setParent(list);
  setName(CQVFGadgetList::kTypeName);
}

QVStatus CQVFListFormPart::onControl(const CQVFControlEvent& event) { return m_list->onControl(event); }

CQVFGadgetList::CQVFGadgetList() : m_form(this) {
  setName(kTypeName);
  m_focusable = 1;
}

// The form part deletes the inner handler, which deletes the rows.
CQVFGadgetList::~CQVFGadgetList() = default;

QVStatus CQVFGadgetList::onControl(const CQVFControlEvent& event) {
  // postEvent() takes an event it may change, so it gets a copy and the sender's event stays as it
  // was.
  CQVFControlEvent copy = event;
  return postEvent(&copy);
}

uint16_t CQVFGadgetList::rowCount() const { return m_inner ? m_inner->childCount() : 0; }

QVStatus CQVFGadgetList::serialise(QVStream* stream) {
  // Rows, cursor and scroll position are not part of the saved state; the owner has to add the
  // rows again.
  const QVStatus r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Description and layout.

QVStatus CQVFGadgetList::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (!m_inner) {
    // Made under the form handler (or the application) for the moment, so that it becomes a
    // root handler whose owner form is the form part; then the form part is the list's again.
    CQVFObject* temporary = nullptr;
    if (auto* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER))
      temporary = forms;
    else if (m_application)
      temporary = m_application;
    m_form.setParent(temporary);
    m_inner = new (std::nothrow) CQVFGadgetHandler(&m_form);
    // The parent is put back before the null check, so a failed allocation also leaves the form
    // part under the list.
    m_form.setParent(this);
    if (!m_inner) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    m_form.setGadgets(m_inner);
  } else {
    // A second initialise() keeps the handler and drops its rows; the cursor and scroll position
    // are reset below to match.
    m_inner->clear();
  }
  if (desc) {
    takeCommon(*desc);
    const QVFListDesc& l = desc->part.list;
    m_width = l.width;
    m_height = l.height;
    m_flags = l.flags;
    m_frameColour = l.frameColour;
    m_frameAlpha = l.frameAlpha;
    m_backgroundColour = l.backgroundColour;
    m_backgroundAlpha = l.backgroundAlpha;
    m_highlightColour = l.highlightColour;
    m_highlightAlpha = l.highlightAlpha;
    m_minRowHeight = l.minRowHeight;
    m_look = l.scroll;
  }
  if (m_padding == 0) m_padding = 2;
  // Kept at 1 or more because pen input divides by m_rowHeight.
  m_rowHeight = m_height ? m_height : 1;
  m_rowXOffset = 0;
  m_rowYOffset = 1;
  m_firstRow = 0;
  m_cursor = m_activated = kNone;
  m_upHeld = m_downHeld = 0;
  placeScrollBar();
  layout();
  return 0;
}

void CQVFGadgetList::placeScrollBar() {
  // Padding is taken off both sides and the bar off the right: a list 200 wide with padding 2 and
  // a bar 12 wide leaves 184 for the rows.
  m_contentWidth = uint16_t(m_width - 2 * m_padding);
  m_bar = QVFScrollBarGeometry{};
  if (hasScrollBar()) {
    m_bar.place(m_graphics, m_look, m_width, m_height);
    m_contentWidth = uint16_t(m_contentWidth - m_bar.width);
  }
}

QVRect CQVFGadgetList::bandRect(int32_t n) const {
  // n counts from the first visible row, not from row 0, so callers subtract m_firstRow. With an
  // offset of 1 and rows 20 high, band 3 starts 61 pixels below the top of the list.
  const QVRect s = screenRect();
  return QVRect{int16_t(s.x + m_rowXOffset), int16_t(s.y + m_rowYOffset + n * m_rowHeight),
                int16_t(m_contentWidth), int16_t(m_rowHeight)};
}

void CQVFGadgetList::placeRow(const CQVFGadget* row, int32_t n) {
  const QVRect band = bandRect(n);
  // Centres the row in its band: a row 16 high in a band of 20 is moved down by 2, and the client
  // area shrinks to 16. A row taller than the band starts at the band's top.
  int32_t d = row ? (m_rowHeight - row->getRect().h) / 2 : 0;
  if (d < 0) d = 0;
  m_inner->moveTo(band.x, int16_t(band.y + d));
  m_form.setClient(QVRect{band.x, int16_t(band.y + d), band.w, int16_t(band.h - 2 * d)});
}

void CQVFGadgetList::placeCursorRow() {
  if (QVFGadgetNode* node = m_inner ? m_inner->nodeAt(m_cursor) : nullptr)
    placeRow(node->gadget, int32_t(m_cursor) - m_firstRow);
}

void CQVFGadgetList::layout() {
  CQVFGadget::layout();
  int32_t x = m_xAnchor.position;
  if (m_alignment == 1) x -= m_width / 2;
  if (m_alignment == 2) x -= m_width;
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(m_width), int16_t(m_height)};
  m_rowXOffset = uint16_t(m_padding);
  // Has to come before the first bandRect(), which uses the content width set here.
  placeScrollBar();
  const uint16_t count = rowCount();
  if (m_inner) {
    // The rows lie at y 0 of their handler; laid out in a band of the list's height, the
    // tallest of them gives the row height.
    const QVRect band = bandRect(0);
    m_inner->moveTo(band.x, band.y);
    m_inner->setSize(m_contentWidth, m_height);
  }
  // An empty list has one row height equal to its own. Otherwise the tallest row counts, raised to
  // the minimum: in a list 100 high, a tallest row of 18 and a minimum of 24 give 24, so 4 rows
  // are visible.
  int32_t rowHeight = count && m_inner ? m_inner->boundingBox().h : m_height;
  if (m_minRowHeight != 0xFFFF && rowHeight < m_minRowHeight) rowHeight = m_minRowHeight;
  if (rowHeight < 1) rowHeight = 1;  // rows all 0 high still divide the list
  m_rowHeight = uint16_t(rowHeight);
  m_visibleRows = uint16_t(m_height / m_rowHeight);
  const QVRect first = bandRect(0);
  m_form.setClient(QVRect{first.x, first.y, int16_t(m_contentWidth), int16_t(m_height)});
  // The last scroll position that still fills the list: 10 rows with 4 visible give 6. After rows
  // are removed this pulls the list back up.
  const uint16_t lastFirst = uint16_t(count > m_visibleRows ? count - m_visibleRows : 0);
  if (m_firstRow > lastFirst) m_firstRow = lastFirst;
  // Scrolls just far enough to show the cursor: with 4 visible rows and the cursor on 7, the first
  // row becomes 4. Scrolling code must move the cursor into view first, or this undoes the scroll.
  if (m_cursor != kNone) {
    if (m_cursor < m_firstRow) m_firstRow = m_cursor;
    if (m_visibleRows && m_cursor >= uint32_t(m_firstRow) + m_visibleRows)
      m_firstRow = uint16_t(m_cursor - m_visibleRows + 1);
  }
  markDirty();
}

// ---------------------------------------------------------------------------------------------
// Rows.

QVStatus CQVFGadgetList::addRowGadget(CQVFGadgetDesc desc, CQVFGadget* gadget) {
  // The list takes over the gadget with the call, so it is deleted here too, where there is no
  // handler to give it to.
  if (!m_inner) {
    delete gadget;
    return QVSTATUS_BADSTATE;
  }
  if (!gadget) return QVSTATUS_FAILED;
  // Padding, focus look, neighbours and anchors of the description are overwritten: a row follows
  // the list's style, and the list itself moves between rows.
  desc.padding = m_padding;
  desc.focusColour = m_focusColour;
  desc.focusAlpha = m_focusAlpha;
  for (uint16_t& n : desc.neighbours) n = 0xFFFF;
  desc.x = CQVFGadgetAnchor{};
  desc.y = CQVFGadgetAnchor{};
  const uint32_t align = desc.alignment;
  // The anchor is relative to the content area: with a width of 184, a centred row is anchored at
  // 92 and a right-aligned one at 184.
  desc.x.position = int16_t(align == 1 ? m_contentWidth / 2 : align == 2 ? m_contentWidth : 0);
  {
    // Earlier drawing or input may have left the handler at another row's band, so it is moved
    // back to the first.
    const QVRect band = bandRect(0);
    m_inner->moveTo(band.x, band.y);
  }
  const QVStatus r = m_inner->addGadget(&desc, gadget);
  if (r < 0) return r;
  // The list marks the cursor row itself by filling its band, so the row does not start out
  // focused.
  gadget->setFocused(false);
  if (m_cursor == kNone) m_cursor = 0;
  layout();
  return r;
}

QVStatus CQVFGadgetList::addMadeRow(const char* typeName, CQVFGadgetDesc& desc) {
  // The gadget classes are reached only by their registered type names; without an application or
  // a registered factory the row fails here.
  const QVFFactoryFunc factory = m_application ? m_application->findTypeFactory(typeName) : nullptr;
  if (!factory) return QVF_REPORT(kSource, QVSTATUS_FAILED);
  CQVFObject* made = factory();
  if (!made) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  // The static_cast below checks nothing at run time, so the kind is tested first and an object of
  // any other kind is deleted.
  if (made->kind() != QVFKIND_GADGET && made->kind() != QVFKIND_GADGETHANDLER) {
    delete made;
    return QVF_REPORT(kSource, QVSTATUS_FAILED);
  }
  return addRowGadget(desc, static_cast<CQVFGadget*>(made));
}

QVStatus CQVFGadgetList::addLabelRow(uint16_t id, uint32_t alignment, uint16_t font, const WCHAR* text) {
  CQVFGadgetDesc d;
  d.id = id;
  d.type = QVFGADGET_LABEL;
  d.alignment = alignment;
  // The text wraps at the content width and the height fits the text. That width is known only
  // after initialise().
  d.part.label = QVFLabelDesc{text, m_contentWidth, 0xFFFF, font};
  return addMadeRow("gdtLbl", d);
}

QVStatus CQVFGadgetList::addGraphicRow(uint16_t id, uint32_t alignment, uint16_t blob, uint8_t alpha) {
  CQVFGadgetDesc d;
  d.id = id;
  d.type = QVFGADGET_GRAPHIC;
  d.alignment = alignment;
  d.part.graphic = QVFGraphicDesc{blob, alpha, 0xFFFF, 0xFFFF};
  return addMadeRow("gdtGrphc", d);
}

QVStatus CQVFGadgetList::addButtonRow(uint16_t id, uint32_t alignment, const Look3& normal,
                                      const Look3& pressed, uint16_t font, const WCHAR* text,
                                      uint16_t minWidth) {
  CQVFGadgetDesc d;
  d.id = id;
  d.type = QVFGADGET_BUTTON;
  d.alignment = alignment;
  QVFButtonDesc& b = d.part.button;
  b.caption = text;
  b.normal = QVFPieces3{normal.left, normal.middle, normal.right};
  b.pressed = QVFPieces3{pressed.left, pressed.middle, pressed.right};
  // Callers cannot pass a focused look, since the list shows the cursor with its own fill.
  b.focused = QVFPieces3{0xFFFF, 0xFFFF, 0xFFFF};
  b.normalAlpha = normal.alpha;
  b.pressedAlpha = pressed.alpha;
  b.focusedAlpha = 255;
  b.font = font;
  b.minWidth = minWidth;
  return addMadeRow("gdtButton", d);
}

QVStatus CQVFGadgetList::addCheckboxRow(uint16_t id, uint32_t alignment, uint16_t radioGroup, uint16_t off,
                                        uint16_t on, uint8_t alpha, uint16_t gap, uint16_t font,
                                        const WCHAR* text) {
  CQVFGadgetDesc d;
  d.id = id;
  d.type = QVFGADGET_CHECKBOX;
  d.alignment = alignment;
  QVFCheckBoxDesc& c = d.part.checkBox;
  c.label = text;
  c.radioGroup = radioGroup;
  c.normalOff = off;
  c.normalOn = on;
  c.focusedOff = c.focusedOn = 0xFFFF;
  c.normalAlpha = alpha;
  c.focusedAlpha = 255;
  // The full content width is given, so the checkbox and its label have the whole band.
  c.width = m_contentWidth;
  c.height = 0xFFFF;
  c.gap = gap;
  c.font = font;
  c.style = 0;
  return addMadeRow("gdtChkBox", d);
}

QVStatus CQVFGadgetList::addSliderRow(uint16_t id, uint32_t alignment, uint16_t track, uint16_t thumb,
                                      uint8_t alpha, uint8_t step) {
  CQVFGadgetDesc d;
  d.id = id;
  d.type = QVFGADGET_SLIDER;
  d.alignment = alignment;
  d.part.slider = QVFSliderDesc{track, 0xFFFF, thumb, alpha, 255, step};
  return addMadeRow("gdtSdrbr", d);
}

QVStatus CQVFGadgetList::addURLRow(uint16_t id, uint32_t alignment, uint16_t font, uint8_t normalColour,
                                   uint8_t pressedColour, const WCHAR* caption, const WCHAR* address,
                                   const WCHAR* altText) {
  CQVFGadgetDesc d;
  d.id = id;
  d.type = QVFGADGET_URL;
  d.alignment = alignment;
  QVFUrlDesc& u = d.part.url;
  u.font = font;
  u.width = 0xFFFF;
  u.normalColour = normalColour;
  u.focusedColour = 0xFF;  // none
  u.pressedColour = pressedColour;
  u.caption = caption;
  u.address = address;
  u.altText = altText;
  return addMadeRow("gdtURL", d);
}

void CQVFGadgetList::clearRows() {
  if (m_inner) m_inner->clear();
  // Reset before layout(), which would otherwise scroll to a row that is gone.
  m_cursor = m_activated = kNone;
  m_firstRow = 0;
  layout();
}

void CQVFGadgetList::removeNode(uint16_t index) {
  QVFGadgetNode* node = m_inner ? m_inner->nodeAt(index) : nullptr;
  if (!node) return;
  markDirty();
  // The activated and the cursor row stay on the rows they were on.
  if (m_activated == index)
    m_activated = kNone;
  else if (m_activated != kNone && m_activated > index)
    --m_activated;
  // With the cursor on 3 and row 1 removed, the cursor becomes 2. A cursor on the removed row
  // keeps its index and so lands on the row that followed.
  if (m_cursor != kNone && m_cursor > index) --m_cursor;
  (void)m_inner->removeGadget(node->gadget->id());
  const uint16_t count = rowCount();
  // When the last row was removed under the cursor, it steps back to the new last row, or to none
  // in an empty list.
  if (m_cursor != kNone && m_cursor >= count) m_cursor = count ? uint16_t(count - 1) : kNone;
  layout();
}

void CQVFGadgetList::removeRow(uint16_t id) {
  if (m_inner) removeNode(m_inner->indexOf(id));
}
void CQVFGadgetList::removeRowAt(uint16_t index) { removeNode(index); }

void CQVFGadgetList::selectIndex(uint16_t index) {
  // An index past the end, kNone included, clears the highlight. Neither the cursor moves nor an
  // event is sent, unlike in activate().
  m_activated = index < rowCount() ? index : kNone;
  layout();
}
void CQVFGadgetList::selectRow(uint16_t id) { selectIndex(m_inner ? m_inner->indexOf(id) : kNone); }

uint16_t CQVFGadgetList::selectedRowId() const {
  const CQVFGadget* g = getRowGadgetAt(m_activated);
  return g ? g->id() : kNone;
}

void CQVFGadgetList::setRowValue(uint16_t id, uint32_t value) {
  if (!m_inner) return;
  m_inner->setValue(id, value);
  // New contents can change the row's height, and with it the common row height and the number of
  // visible rows.
  layout();
}
void CQVFGadgetList::setRowText(uint16_t id, const WCHAR* text) {
  if (!m_inner) return;
  m_inner->setText(id, text);
  layout();
}
void CQVFGadgetList::replaceRowText(uint16_t id, const WCHAR* token, const WCHAR* replacement) {
  if (!m_inner) return;
  m_inner->replaceText(id, token, replacement);
  layout();
}
uint32_t CQVFGadgetList::getRowValue(uint16_t id) const { return m_inner ? m_inner->getValue(id) : 0; }
const WCHAR* CQVFGadgetList::getRowText(uint16_t id) const {
  return m_inner ? m_inner->getText(id) : nullptr;
}
CQVFGadget* CQVFGadgetList::getRowGadget(uint16_t id) const {
  return m_inner ? m_inner->getGadget(id) : nullptr;
}

void CQVFGadgetList::setRowValueAt(uint16_t index, uint32_t value) {
  // Goes through the row's id, so the change ends in the same layout() as the call by id.
  if (const CQVFGadget* g = getRowGadgetAt(index)) setRowValue(g->id(), value);
}
void CQVFGadgetList::setRowTextAt(uint16_t index, const WCHAR* text) {
  if (const CQVFGadget* g = getRowGadgetAt(index)) setRowText(g->id(), text);
}
void CQVFGadgetList::replaceRowTextAt(uint16_t index, const WCHAR* token, const WCHAR* replacement) {
  if (const CQVFGadget* g = getRowGadgetAt(index)) replaceRowText(g->id(), token, replacement);
}
uint32_t CQVFGadgetList::getRowValueAt(uint16_t index) const {
  QVFGadgetNode* n = m_inner ? m_inner->nodeAt(index) : nullptr;
  return n ? n->gadget->getValue() : 0;
}
const WCHAR* CQVFGadgetList::getRowTextAt(uint16_t index) const {
  QVFGadgetNode* n = m_inner ? m_inner->nodeAt(index) : nullptr;
  return n ? n->gadget->getText() : nullptr;
}
CQVFGadget* CQVFGadgetList::getRowGadgetAt(uint16_t index) const {
  QVFGadgetNode* n = m_inner && index != kNone ? m_inner->nodeAt(index) : nullptr;
  return n ? n->gadget : nullptr;
}

void CQVFGadgetList::activate() {
  CQVFGadget* row = getRowGadgetAt(m_cursor);
  if (!row) return;
  // Set before the event goes out, so a receiver that asks for selectedRowId() already gets this
  // row. The event is posted last because a hook may remove rows, and the row pointer is not used
  // after it.
  m_activated = m_cursor;
  markDirty();
  CQVFControlEvent e;
  e.id = m_id;
  e.code = QVFCONTROL_LISTROW;
  e.listIndex = m_cursor;
  e.rowId = row->id();
  e.rowGadget = row;
  (void)postEvent(&e);
}

// ---------------------------------------------------------------------------------------------
// Drawing and the tick.

void CQVFGadgetList::draw(const QVRect& screen, uint8_t alpha) {
  CQVFGraphics* g = m_graphics;
  if (!g || !m_inner || !g->isDirty(screen)) return;
  // Painted from back to front: background, frame, highlight, cursor fill, scroll bar, then the
  // rows on top. Changing the order would cover the rows or the marks.
  QVFFillDirtyPart(g, screen, m_backgroundAlpha, m_backgroundColour);
  g->frameRect(screen, 1, m_frameAlpha, m_frameColour);
  const int32_t activated = int32_t(m_activated) - m_firstRow;
  if (m_activated != kNone && activated >= 0 && activated < m_visibleRows)
    g->fillRect(bandRect(activated), 0, uint8_t(m_highlightAlpha > 255 ? 255 : m_highlightAlpha),
                m_highlightColour);
  if (m_focused && m_cursor != kNone) {
    const int32_t r = int32_t(m_cursor) - m_firstRow;
    // The cursor can lie outside the visible rows; layout() then scrolls to it, and the list is
    // marked to be drawn again with the cursor fill in place.
    if (r < 0 || r >= m_visibleRows) {
      layout();
      markDirty();
    } else {
      g->fillRect(bandRect(r), 0, m_focusAlpha, m_focusColour);
    }
  }
  const uint16_t count = rowCount();
  if (hasScrollBar() && count)
    QVFDrawScrollBar(g, m_look, m_bar, screen.x, screen.y, screen.h, m_firstRow, m_visibleRows, count,
                     m_upHeld != 0, m_downHeld != 0);
  // Started after the possible layout() above, so m_firstRow is settled. Following node->next
  // stays valid because removed rows are deleted only when the walk ends.
  RowWalk walk(m_inner);
  QVFGadgetNode* node = m_inner->nodeAt(m_firstRow);
  for (int32_t n = 0; node && n < m_visibleRows; ++n, node = node->next) {
    placeRow(node->gadget, n);
    node->gadget->drawInto(alpha);
    if (walk.changed()) break;
  }
}

void CQVFGadgetList::update() {
  if (!m_inner) return;
  const CQVFForm* form = findByKind<CQVFForm>(QVFKIND_FORM);
  // The form part is active only while the form around the list is; without such a form it counts
  // as inactive.
  m_form.followActive(form && form->isActive());
  RowWalk walk(m_inner);
  QVFGadgetNode* node = m_inner->nodeAt(m_firstRow);
  // Rows scrolled out of view get no tick.
  for (int32_t n = 0; node && n < m_visibleRows; ++n, node = node->next) {
    placeRow(node->gadget, n);
    node->gadget->update();
    if (walk.changed()) break;
  }
}

// ---------------------------------------------------------------------------------------------
// Input.

QVStatus CQVFGadgetList::handleKey(uint16_t key, uint8_t flag) {
  const uint16_t count = rowCount();
  if (flag && key == QVFKEY_UP) {
    // At the first row the key is left unhandled, so the caller can use it to leave the list; Down
    // does the same at the last row.
    if (m_cursor == kNone || m_cursor == 0) return QVSTATUS_NOTHANDLED;
    --m_cursor;
    layout();
    return QVSTATUS_HANDLED;
  }
  if (flag && key == QVFKEY_DOWN) {
    if (m_cursor == kNone || uint32_t(m_cursor) + 1 >= count) return QVSTATUS_NOTHANDLED;
    ++m_cursor;
    layout();
    return QVSTATUS_HANDLED;
  }
  if (!m_inner) return QVSTATUS_NOTHANDLED;
  if (flag && key == QVFKEY_ENTER) {
    if (m_cursor == kNone) return QVSTATUS_NOTHANDLED;
    if (QVFGadgetNode* node = m_inner->nodeAt(m_cursor)) {
      // The walk ends with this block, before activate(), which looks the cursor row up afresh in
      // case the row's own handler changed the rows. The row's answer is ignored: Enter activates
      // either way.
      RowWalk walk(m_inner);
      placeCursorRow();
      (void)node->gadget->handleKey(key, flag);
    }
    activate();
    return QVSTATUS_HANDLED;
  }
  // Other keys, and arrow or Enter events with flag 0, go to the cursor row, whose answer becomes
  // the list's.
  QVFGadgetNode* node = m_cursor != kNone ? m_inner->nodeAt(m_cursor) : nullptr;
  if (!node) return QVSTATUS_NOTHANDLED;
  RowWalk walk(m_inner);
  placeCursorRow();
  return node->gadget->handleKey(key, flag);
}

void CQVFGadgetList::releaseArrows() { m_upHeld = m_downHeld = 0; }

void CQVFGadgetList::pullCursorIntoView() {
  const uint16_t count = rowCount();
  if (m_cursor == kNone || count == 0) return;
  // Keeps layout() from scrolling back to the cursor. With the first row at 5 and 4 rows visible,
  // a cursor on 2 moves to 5 and one on 9 moves to 8.
  if (m_cursor < m_firstRow) m_cursor = m_firstRow;
  const uint32_t lastVisible = uint32_t(m_firstRow) + (m_visibleRows ? m_visibleRows - 1 : 0);
  if (m_cursor > lastVisible) m_cursor = uint16_t(lastVisible < count ? lastVisible : count - 1);
}

QVStatus CQVFGadgetList::handlePen(uint32_t type, int16_t x, int16_t y) {
  if (!Inside(m_rect, x, y)) {
    // A pen that leaves the list lets go of a held arrow without scrolling, as only a release on
    // the arrow scrolls.
    if (m_upHeld || m_downHeld) {
      releaseArrows();
      markDirty();
    }
    return QVSTATUS_NOTHANDLED;
  }
  if (!m_inner) return QVSTATUS_HANDLED;
  const uint16_t count = rowCount();
  const bool onBar = hasScrollBar() && x >= m_rect.x + m_bar.x;
  // Sliding from an arrow onto the rows only releases the arrow; this event neither moves the
  // cursor nor reaches a row.
  if (!onBar && (m_upHeld || m_downHeld)) {
    releaseArrows();
    markDirty();
    return QVSTATUS_HANDLED;
  }
  if (!onBar) {
    if (count) {
      // For a list at y 10 with offset 1 and rows 20 high, a pen at y 57 gives 46, so the third
      // visible row. Above the first band dy is not positive and the first visible row is taken;
      // below the last row the cursor stops at count - 1.
      const int32_t dy = y - m_rowYOffset - m_rect.y;
      uint32_t row = m_firstRow;
      if (dy > 0) row += uint32_t(dy / m_rowHeight);
      m_cursor = uint16_t(row < count ? row : count - 1);
    }
    // Every visible row gets the pen in its band (x and y from the band's origin, centred).
    bool taken = false;
    const QVRect s = screenRect();
    {
      RowWalk walk(m_inner);
      QVFGadgetNode* node = m_inner->nodeAt(m_firstRow);
      for (int32_t n = 0; node && n < m_visibleRows; ++n, node = node->next) {
        placeRow(node->gadget, n);
        // Read after placeRow(), since each row moves the origin. The pen goes from the list's
        // coordinates to the screen and then to the row: x 60 in a list at 10, drawn at 110, is
        // 160 on screen and 48 from an origin at 112.
        const QVRect origin = m_inner->contentRect();
        const int32_t px = s.x + x - m_rect.x - origin.x, py = s.y + y - m_rect.y - origin.y;
        if (node->gadget->visible() &&
            node->gadget->handlePen(type, int16_t(px), int16_t(py)) == QVSTATUS_HANDLED)
          taken = true;
        if (walk.changed()) break;
      }
    }
    // A tap activates the row unless a gadget in it used the pen, such as a button. This waits
    // until the walk has ended, so removed rows are already gone.
    if (type == QVFPEN_UP && !taken && m_cursor != kNone) activate();
    markDirty();
    return QVSTATUS_HANDLED;
  }
  // Down and move only hold an arrow; the release scrolls by one row, and only if that arrow was
  // held.
  const bool press = type == QVFPEN_DOWN || type == QVFPEN_MOVE;
  if (y <= m_rect.y + m_bar.upHeight) {
    m_downHeld = 0;
    if (press) {
      m_upHeld = 1;
    } else if (type == QVFPEN_UP && m_upHeld) {
      m_upHeld = 0;
      if (m_firstRow > 0) {
        --m_firstRow;
        pullCursorIntoView();
      }
    }
  } else if (y < m_rect.y + m_bar.downY) {
    // Any pen event on the track jumps straight to the row for that height. An empty list has no
    // rows to map it to.
    if (count) {
      releaseArrows();
      m_firstRow = QVFTrackRow(y - m_rect.y, m_bar, m_visibleRows, count);
      pullCursorIntoView();
    }
  } else {
    m_upHeld = 0;
    if (press) {
      m_downHeld = 1;
    } else if (type == QVFPEN_UP && m_downHeld) {
      m_downHeld = 0;
      // Stops at the end: with 10 rows and 4 visible, a first row of 6 is not raised further.
      if (uint32_t(m_firstRow) + m_visibleRows < count) {
        ++m_firstRow;
        pullCursorIntoView();
      }
    }
  }
  // Checks the new scroll position against the row count and marks the list for drawing. The
  // cursor is in view by now, so the position is kept.
  layout();
  return QVSTATUS_HANDLED;
}
