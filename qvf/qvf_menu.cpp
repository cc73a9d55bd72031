// CQVFMenu: services, show and hide, the fade step, and the drawing helpers every kind uses.
#include "qvf/qvf_menu.h"

#include <new>

#include "qvf/qvf_application.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_menu_handler.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_resource_manager.h"

namespace {
const char kSource[] = ".\\qvf_menu";

// The bytes are read in separate statements because C++ does not fix the order in which call
// arguments are evaluated. Bytes 255, 128, 0 become 0xF800 | 0x0400 | 0, which is 0xFC00.
uint16_t Rgb(QVByteReader& r) {
  const uint8_t red = r.u8();
  const uint8_t green = r.u8();
  const uint8_t blue = r.u8();
  return CQVFGraphics::makeColour(red, green, blue);
}
}  // namespace

// Reads the fixed header first, then count items. count bounds items only after QVSTATUS_OK, since
// it is stored before the items have been checked and allocated.
QVStatus QVFMenuList::read(QVByteReader record) {
  QVByteReader r = record;
  (void)r.u8();  // kind
  placement = r.u8();
  backgroundAlpha = r.u8();
  backgroundColour = Rgb(r);
  highlightAlpha = r.u8();
  highlightColour = Rgb(r);
  disabledAlpha = r.u8();
  disabledColour = Rgb(r);
  font = r.u16be();
  textAlpha = r.u8();
  disabledFont = r.u16be();
  disabledTextAlpha = r.u8();
  for (uint16_t& b : frame.blobs) b = r.u16be();
  frame.alpha = r.u8();
  markerLeft = r.u16be();
  markerRight = r.u16be();
  count = r.u16be();
  if (r.failed()) return QVSTATUS_NODATA;
  // The item bytes are claimed before anything is allocated, so a count larger than the record
  // holds ends in QVSTATUS_NODATA. The loop below takes five 16-bit words, 10 bytes, per item.
  QVByteReader list = r.take(size_t(count) * kItemSize);
  if (list.failed()) return QVSTATUS_NODATA;
  items.reset();
  // A list without items is valid and leaves items null.
  if (count == 0) return QVSTATUS_OK;
  items.reset(new (std::nothrow) QVFMenuItem[count]);
  if (!items) return QVSTATUS_FAILED;
  for (uint16_t i = 0; i < count; ++i) {
    QVFMenuItem& it = items[i];
    it.id = list.u16be();
    it.labelId = list.u16be();
    it.flags = list.u16be();  // the whole word is the initial state
    it.onBlob = list.u16be();
    it.offBlob = list.u16be();
  }
  return list.status();
}

CQVFMenu::CQVFMenu(CQVFObject* parent) : CQVFObject(parent) { registerKind(QVFKIND_MENU, this); }
CQVFMenu::~CQVFMenu() = default;

// Only the application and its graphics are required. The other services may be null, so the
// helpers below test them before use. m_menuId changes only on success.
QVStatus CQVFMenu::load(uint16_t menuId, QVByteReader, int16_t, int16_t, uint8_t) {
  m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  if (!m_app) return QVSTATUS_BADSTATE;
  m_graphics = m_app->graphics();
  m_resources = m_app->resources();
  m_fonts = m_app->fontManager();
  m_metrics = m_app->metrics();
  if (!m_graphics) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  m_menuId = menuId;
  return QVSTATUS_OK;
}

QVStatus CQVFMenu::create(uint16_t menuId, QVByteReader record) {
  // The qualified name runs this class's load even where a derived kind overrides it.
  return CQVFMenu::load(menuId, record, 0, 0, 0);
}

void CQVFMenu::applyStyle(const QVFMenuStyle&) {}

void CQVFMenu::show(bool on) {
  m_shown = on;
  // Level 0 is fully visible and 255 is gone. With fading on, the level is left alone here and
  // update() moves it step by step.
  if (!m_fading) m_fadeLevel = on ? 0 : 255;
  if (m_app) m_app->resetIdleFrames();
  markDirty();
}

void CQVFMenu::update() {
  // Without metrics the step is 0 and a fade stands still. At a frame delta of 1 the step is 20,
  // so 255 reaches 0 in 13 updates: twelve leave 15, and the last is held at 0.
  const int32_t step = m_metrics ? int32_t(20 * m_metrics->frameDelta(0, 1000)) : 0;
  int32_t level = m_fadeLevel;
  if (m_fading) {
    if (m_shown && level > 0) {
      level -= step;
      if (level < 0) level = 0;
      markDirty();
    } else if (!m_shown && level < 255) {
      level += step;
      if (level > 255) level = 255;
      markDirty();
    }
  } else if (m_shown && level > 0) {
    // Without fading the level jumps to its end, which also finishes a fade whose m_fading was
    // cleared halfway. A level already at its end marks nothing dirty.
    level = 0;
    markDirty();
  } else if (!m_shown && level < 255) {
    level = 255;
    markDirty();
  }
  m_fadeLevel = int16_t(level);
  updateItems();
}

void CQVFMenu::updateItems() {}

void CQVFMenu::drawIfVisible() {
  // Tests the level and not m_shown, so a menu being hidden is still drawn while it fades out.
  if (m_fadeLevel < 255) draw();
}
void CQVFMenu::markDirty() {
  if (m_graphics) m_graphics->markDirty(drawnArea());
}
bool CQVFMenu::isDirty() const { return m_graphics && m_graphics->isDirty(drawnArea()); }

CQVFForm* CQVFMenu::form() const { return findByKind<CQVFForm>(QVFKIND_FORM); }
CQVFMenuHandler* CQVFMenu::handler() const { return findByKind<CQVFMenuHandler>(QVFKIND_MENUHANDLER); }
int16_t CQVFMenu::screenWidth() const { return m_graphics ? int16_t(m_graphics->screenWidth()) : 0; }
int16_t CQVFMenu::screenHeight() const { return m_graphics ? int16_t(m_graphics->screenHeight()) : 0; }
// 0xFFFF stands for no blob and measures 0, which the layout and tiling code below takes as an
// absent piece.
uint16_t CQVFMenu::blobWidth(uint16_t blob) const {
  return blob != 0xFFFF && m_graphics ? m_graphics->blobWidth(blob) : 0;
}
uint16_t CQVFMenu::blobHeight(uint16_t blob) const {
  return blob != 0xFFFF && m_graphics ? m_graphics->blobHeight(blob) : 0;
}
uint16_t CQVFMenu::fontHeight(uint16_t font) const { return m_fonts ? m_fonts->fontHeight(font) : 0; }
uint16_t CQVFMenu::fontMetric7(uint16_t font) const { return m_fonts ? m_fonts->fontMetric7(font) : 0; }
uint16_t CQVFMenu::fontMetric8(uint16_t font) const { return m_fonts ? m_fonts->fontMetric8(font) : 0; }
int32_t CQVFMenu::textWidth(const WCHAR* text, uint16_t font) const {
  return m_fonts && text ? m_fonts->textWidth(text, font, CQVFFontManager::kAllChars) : 0;
}

// The caller owns the returned text. Null means no string, an empty one or no memory.
std::unique_ptr<WCHAR[]> CQVFMenu::loadText(uint16_t stringId) const {
  if (stringId == 0xFFFF || !m_resources) return nullptr;
  const uint16_t n = m_resources->getStringLength(stringId);
  // 0xFFFF must be refused here: n + 1 would wrap to 0 in the 16-bit size passed to getString.
  if (n == 0 || n == 0xFFFF) return nullptr;
  std::unique_ptr<WCHAR[]> text(new (std::nothrow) WCHAR[size_t(n) + 1]);
  if (!text) return nullptr;
  // getString's result is not looked at, so the buffer is ended at the front beforehand and at n
  // afterwards.
  text[0] = 0;
  m_resources->getString(stringId, text.get(), uint16_t(n + 1));
  text[n] = 0;
  return text;
}

void CQVFMenu::notifyForm(uint32_t code, uint16_t itemId) const {
  if (CQVFForm* f = form()) (void)f->onMenu(CQVFMenuEvent{m_menuId, code, itemId});
}

// Takes 32-bit values so callers can pass computed alphas; zero or less queues nothing.
void CQVFMenu::drawBlob(uint16_t blob, int32_t x, int32_t y, int32_t alpha) const {
  if (blob == 0xFFFF || alpha <= 0 || !m_graphics) return;
  m_graphics->drawBlob(blob, int16_t(x), int16_t(y), 0, ClampAlpha(alpha));
}

void CQVFMenu::fill(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colour, int32_t alpha) const {
  if (alpha <= 0 || w <= 0 || h <= 0 || !m_graphics) return;
  m_graphics->fillRect(int16_t(x), int16_t(y), int16_t(w), int16_t(h), 0, ClampAlpha(alpha), colour);
}

void CQVFMenu::drawText(const WCHAR* text, int32_t x, int32_t y, int32_t width, uint16_t align, uint16_t font,
                        int32_t alpha) const {
  if (!text || !text[0] || alpha <= 0 || !m_fonts) return;
  m_fonts->drawText(text, int16_t(x), int16_t(y), width, align, font, ClampAlpha(alpha));
}

void CQVFMenu::drawThreePiece(const uint16_t pieces[3], int32_t x, int32_t y, int32_t width,
                              int32_t alpha) const {
  const int32_t leftW = blobWidth(pieces[0]);
  const int32_t midW = blobWidth(pieces[1]);
  const int32_t rightW = blobWidth(pieces[2]);
  const int32_t rightX = x + width - rightW;
  drawBlob(pieces[0], x, y, alpha);
  // A middle piece of no width is absent: tiling it would never end.
  if (midW > 0)
    for (int32_t mx = x + leftW; mx < rightX; mx += midW) drawBlob(pieces[1], mx, y, alpha);
  // Drawn last, over the end of the middle tiles. With width 100 and pieces of 10, 30 and 10,
  // tiles start at 10, 40 and 70, and the last runs to 100, under the right piece at 90.
  drawBlob(pieces[2], rightX, y, alpha);
}

// Margins come out as left, top, right, bottom. The first two are the size of the top left corner,
// the others that of the bottom right corner.
void CQVFMenu::frameMargins(const QVFMenuFrame& frame, int16_t margins[4]) const {
  if (!frame.present()) {
    margins[0] = margins[1] = margins[2] = margins[3] = 0;
    return;
  }
  margins[0] = int16_t(blobWidth(frame.blobs[0]));
  margins[1] = int16_t(blobHeight(frame.blobs[0]));
  margins[2] = int16_t(blobWidth(frame.blobs[4]));
  margins[3] = int16_t(blobHeight(frame.blobs[4]));
}

// The pieces run clockwise from the top left corner: even indexes are corners, odd ones sides.
// Opposite sides share one tile size, taken from pieces 1 and 7.
void CQVFMenu::drawFrame(const QVFMenuFrame& frame, const QVRect& r, int32_t alpha) const {
  if (!frame.present() || alpha <= 0) return;
  int16_t m[4];
  frameMargins(frame, m);
  const int32_t left = m[0], top = m[1], right = m[2], bottom = m[3];
  // Pieces of no size count as absent, so their tiles are left out.
  const int32_t tileW = blobWidth(frame.blobs[1]);
  if (tileW > 0) {
    // Only whole tiles are placed: an inner width of 180 with tiles of 50 gives 3 and leaves 30
    // untiled. A rectangle narrower than its margins gives none.
    const int32_t n = (int32_t(r.w) - left - right) / tileW;
    for (int32_t i = 0; i < n; ++i) {
      drawBlob(frame.blobs[1], r.x + left + i * tileW, r.y, alpha);
      drawBlob(frame.blobs[5], r.x + left + i * tileW, r.y + r.h - bottom, alpha);
    }
  }
  const int32_t tileH = blobHeight(frame.blobs[7]);
  if (tileH > 0) {
    const int32_t n = (int32_t(r.h) - top - bottom) / tileH;
    for (int32_t i = 0; i < n; ++i) {
      drawBlob(frame.blobs[7], r.x, r.y + top + i * tileH, alpha);
      drawBlob(frame.blobs[3], r.x + r.w - right, r.y + top + i * tileH, alpha);
    }
  }
  drawBlob(frame.blobs[0], r.x, r.y, alpha);
  drawBlob(frame.blobs[2], r.x + r.w - right, r.y, alpha);
  drawBlob(frame.blobs[4], r.x + r.w - right, r.y + r.h - bottom, alpha);
  drawBlob(frame.blobs[6], r.x, r.y + r.h - bottom, alpha);
}

// Takes an item index, not a row, and it must be below count.
bool QVFMenuList::rowSelectable(int32_t item) const {
  return !(items[item].flags & (QVFITEM_SEPARATOR | QVFITEM_DISABLED | QVFITEM_HIDDEN));
}

// Counts the items before this one that are not hidden; separators and disabled items take up rows
// too. If item 1 of three is hidden, item 2 is on row 1.
int32_t QVFMenuList::rowOfItem(int32_t item) const {
  int32_t row = 0;
  for (int32_t i = 0; i < item; ++i)
    if (!(items[i].flags & QVFITEM_HIDDEN)) ++row;
  return row;
}

// The inverse of rowOfItem for items that are not hidden; -1 for a negative row or one past the
// last.
int32_t QVFMenuList::itemOfRow(int32_t row) const {
  if (row < 0) return -1;
  int32_t r = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].flags & QVFITEM_HIDDEN) continue;
    if (r == row) return i;
    ++r;
  }
  return -1;
}
