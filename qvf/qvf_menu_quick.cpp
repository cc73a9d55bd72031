// CQVFMenuQuick: the 26-byte record, the keys' places, the soft keys and the stylus.
#include "qvf/qvf_menu_quick.h"

#include "qvf/qvf_events.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_menu_handler.h"

namespace {
// Loads one record into two soft keys and turns key presses and stylus strokes on them into
// commands. create takes the placement from the record and hands over to load, which places both
// keys against the screen edges and gathers their common rectangle. handleKey and handlePen both
// end in activate, which either notifies the form or asks the menu handler for a submenu. The
// pressed marks that penToKey sets decide which picture draw uses.
const char kSource[] = ".\\qvf_menu_quick";

// The far edges count as inside: a key at x 0 with width 40 takes x from 0 to 40.
bool Inside(const CQVFMenuQuickKey& k, int16_t x, int16_t y) {
  return x >= k.x && x <= k.x + k.w && y >= k.y && y <= k.y + k.h;
}
}  // namespace

CQVFMenuQuick::~CQVFMenuQuick() { markDirty(); }

QVStatus CQVFMenuQuick::create(uint16_t menuId, QVByteReader record) {
  QVStatus r = CQVFMenu::create(menuId, record);
  if (r < 0) return QVF_REPORT(kSource, r);
  return load(menuId, record, 0, 0, record.u8At(1));
}

QVStatus CQVFMenuQuick::load(uint16_t menuId, QVByteReader record, int16_t x, int16_t y, uint8_t placement) {
  QVStatus r = CQVFMenu::load(menuId, record, x, y, placement);
  if (r < 0) return QVF_REPORT(kSource, r);
  // The header takes 4 bytes and each key 11, so 4 + 2 * 11 fills the 26 exactly.
  QVByteReader rec = record.sub(0, kRecordSize);
  if (rec.failed()) return QVF_REPORT(kSource, QVSTATUS_NODATA);
  m_placement = uint8_t(placement & 3);
  (void)rec.skip(2);
  m_font = rec.u16be();
  const int16_t sw = screenWidth(), sh = screenHeight();
  // Starts with no height at the bottom edge, so the first present key sets it. On a screen 320
  // high, bottom keys of 20 and 24 move y to 300 and then 296, and the height ends at 24.
  m_rect = QVRect{0, sh, sw, 0};
  for (int k = 0; k < 2; ++k) {
    CQVFMenuQuickKey& key = m_keys[k];
    key.labelId = rec.u16be();
    key.command = rec.u16be();
    key.flags = rec.u8();
    key.pressedBlob = rec.u16be();
    key.pressedAlpha = rec.u8();
    key.normalBlob = rec.u16be();
    key.normalAlpha = rec.u8();
    key.present = key.labelId != 0xFFFF && key.command != 0xFFFF;
    // Tested after all 11 bytes are read, so an absent first key still leaves the reader at the
    // second.
    if (!key.present) continue;
    key.pressed = 0;
    key.w = int16_t(blobWidth(key.normalBlob));
    key.h = int16_t(blobHeight(key.normalBlob));
    key.x = k == 0 ? int16_t(0) : int16_t(sw - key.w);
    key.y = (m_placement & QVFPLACE_TOP) ? int16_t(0) : int16_t(sh - key.h);
    key.label = loadText(key.labelId);
    if (key.y < m_rect.y) m_rect.y = key.y;
    if (key.h > m_rect.h) m_rect.h = key.h;
  }
  if (rec.failed()) return QVF_REPORT(kSource, QVSTATUS_NODATA);
  // Named through the base because this class's own show does nothing.
  CQVFMenu::show(true);
  markDirty();
  return QVSTATUS_OK;
}

void CQVFMenuQuick::activate(int k) {
  const CQVFMenuQuickKey& key = m_keys[k];
  if (!(key.flags & 0x02)) {
    notifyForm(QVFMENU_CHOSEN, key.command);
    return;
  }
  CQVFMenuHandler* h = handler();
  if (!h) return;
  const int16_t x = k == 0 ? int16_t(0) : screenWidth();
  const int16_t y = (m_placement & QVFPLACE_BOTTOM) ? int16_t(screenHeight() - key.h) : key.h;
  const uint8_t placement = uint8_t((m_placement & 3) | (k == 0 ? QVFPLACE_LEFT : QVFPLACE_RIGHT));
  (void)h->openSubmenu(key.command, x, y, placement);
}

QVStatus CQVFMenuQuick::handleKey(uint16_t code, uint8_t flag) {
  int k = -1;
  if (flag && code == QVFKEY_SOFT1) k = 0;
  if (flag && code == QVFKEY_SOFT2) k = 1;
  // The menu key stands for the right key and acts when flag is zero, the soft keys when it is
  // nonzero.
  if (!flag && code == QVFKEY_MENU) k = 1;
  if (k < 0 || !m_keys[k].present) return QVSTATUS_NOTHANDLED;
  activate(k);
  return QVSTATUS_HANDLED;
}

// One key's answer: 0 activate it, 1 taken, 2 not this key's.
QVStatus CQVFMenuQuick::penToKey(int k, uint32_t type, int16_t x, int16_t y) {
  CQVFMenuQuickKey& key = m_keys[k];
  if (!key.present) return 2;
  const QVRect r{key.x, key.y, key.w, key.h};
  switch (type) {
    case QVFPEN_DOWN:
      if (!Inside(key, x, y)) return 2;
      key.pressed = 1;
      if (m_graphics) m_graphics->markDirty(r);
      return 1;
    case QVFPEN_MOVE:
      if (!key.pressed) return 2;
      if (m_graphics) m_graphics->markDirty(r);
      return 1;
    case QVFPEN_UP:
      if (!key.pressed) return 2;
      key.pressed = 0;
      if (m_graphics) m_graphics->markDirty(r);
      // Lifting the stylus outside the key cancels the press: the stroke is taken but nothing is
      // activated.
      return Inside(key, x, y) ? 0 : 1;
    default: return 2;
  }
}

QVStatus CQVFMenuQuick::handlePen(uint32_t type, int16_t x, int16_t y) {
  for (int k = 0; k < 2; ++k) {
    const QVStatus a = penToKey(k, type, x, y);
    if (a == 0) {
      activate(k);
      return QVSTATUS_HANDLED;
    }
    if (a == 1) return QVSTATUS_HANDLED;
  }
  return 0;
}

void CQVFMenuQuick::draw() {
  if (!m_graphics) return;
  const uint16_t fh = fontHeight(m_font);
  for (const CQVFMenuQuickKey& key : m_keys) {
    if (!key.present || !m_graphics->isDirty(key.x, key.y, key.w, key.h)) continue;
    // Without a pressed picture the normal one stays, though still drawn with pressedAlpha.
    const bool usePressed = key.pressed && key.pressedBlob != 0xFFFF;
    const uint16_t blob = usePressed ? key.pressedBlob : key.normalBlob;
    const int32_t alpha = faded(key.pressed ? key.pressedAlpha : key.normalAlpha);
    drawBlob(blob, key.x, key.y, alpha);
    if (key.label) {
      // An odd gap puts its spare pixel above the label: height 24 and font height 17 leave 7, so
      // the text starts 4 down with 3 below.
      const int32_t d = int32_t(key.h) - int32_t(fh);
      drawText(key.label.get(), key.x, key.y + d / 2 + (d & 1), key.w, 1, m_font, alpha);
    }
  }
}
