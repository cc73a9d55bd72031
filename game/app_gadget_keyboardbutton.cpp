// One key of the letter keyboard: its rectangle, hit test, pictures and saved state.
#include "game/app_gadget_keyboardbutton.h"

#include "qvf/qvf_application.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_stream.h"

namespace {
constexpr const char* kSource = "app_gadget_keyboardbutton";
}  // namespace

CAppGadgetKeyboardButton::CAppGadgetKeyboardButton(CQVFObject* parent) : CQVFObject(parent) {
  m_application = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  // Stays null when no application can be reached from the parent yet; gfx() then searches again
  // at each use.
  m_graphics = m_application ? m_application->graphics() : nullptr;
}

// Being const, it does not store what it finds, so a key built without a parent repeats the search
// on each call. The answer can still be null, which rect(), draw(), markDirty() and isDirty() each
// check for.
CQVFGraphics* CAppGadgetKeyboardButton::gfx() const {
  if (m_graphics) return m_graphics;
  // Made before its parent was set: found now.
  auto* app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  return app ? app->graphics() : nullptr;
}

// Leaves the pressed look and the panel origin as they were; the origin comes from setKeyboard().
void CAppGadgetKeyboardButton::setup(uint16_t letter, int16_t x, int16_t y) {
  m_disabled = 0;
  m_highlighted = 0;
  m_x = x;
  m_y = y;
  m_letter = letter;
}

void CAppGadgetKeyboardButton::setKeyboard(CAppGameKeyboard* keyboard, int16_t panelX, int16_t panelY) {
  m_keyboard = keyboard;
  m_panelX = panelX;
  m_panelY = panelY;
}

// The size comes from the plain picture whatever look the key has, so its hit area and dirty area
// stay the same while it is pressed or highlighted. Without graphics the size is 0 by 0, and
// hitTest() then answers false for every point.
QVRect CAppGadgetKeyboardButton::rect() const {
  CQVFGraphics* g = gfx();
  const uint16_t image = m_letter == kDeleteLetter ? kDeleteImage : kKeyImage;
  const int16_t w = g ? int16_t(g->blobWidth(image)) : 0;
  const int16_t h = g ? int16_t(g->blobHeight(image)) : 0;
  return QVRect{int16_t(m_panelX + m_x), int16_t(m_panelY + m_y), w, h};
}

bool CAppGadgetKeyboardButton::hitTest(int16_t px, int16_t py) const {
  const QVRect r = rect();
  // With left edge 100 and width 20, px hits from 101 to 119.
  return px > r.x && py > r.y && px < int32_t(r.x) + r.w && py < int32_t(r.y) + r.h;
}

void CAppGadgetKeyboardButton::markDirty() const {
  // The setters for the three looks do not mark anything, so a change of look shows only after
  // this call or another that dirties the rectangle.
  if (CQVFGraphics* g = gfx()) g->markDirty(rect());
}

bool CAppGadgetKeyboardButton::isDirty() const {
  CQVFGraphics* g = gfx();
  return g && g->isDirty(rect());
}

void CAppGadgetKeyboardButton::draw() {
  CQVFGraphics* g = gfx();
  if (!g) return;
  const QVRect r = rect();
  if (!g->isDirty(r)) return;
  const uint8_t alpha = m_disabled ? kDisabledAlpha : 255;
  if (m_letter == kDeleteLetter) {
    const uint16_t image = m_pressed       ? kDeletePressedImage
                           : m_highlighted ? kDeleteHighlightImage
                                           : kDeleteImage;
    g->drawBlob(image, r.x, r.y, 0, alpha);
    return;
  }
  const uint16_t image = m_pressed ? kKeyPressedImage : m_highlighted ? kKeyHighlightImage : kKeyImage;
  g->drawBlob(image, r.x, r.y, 0, alpha);
  const uint16_t glyph = uint16_t(m_letter + kGlyphOffset);
  const int32_t gx = r.x + (int32_t(g->blobWidth(kKeyImage)) - g->blobWidth(glyph)) / 2;
  // The height of 'A' stands in for every glyph, so all letters start on the same line whatever
  // their own height; the width above is the glyph's own. The + 1 rounds an odd gap up: a key 30
  // high with an 'A' 19 high gives (30 - 19 + 1) / 2 = 6.
  const int32_t gy = r.y + (int32_t(g->blobHeight(kKeyImage)) - g->blobHeight(kGlyphOffset + 'A') + 1) / 2;
  g->drawBlob(glyph, int16_t(gx), int16_t(gy), 0, alpha);
}

QVStatus CAppGadgetKeyboardButton::serialise(QVStream* stream) {
  const bool reading = QVStreamDirection(stream) == 1;
  uint8_t disabled = m_disabled, highlighted = m_highlighted, pressed = m_pressed;
  // Positions are signed but travel as u16: -5 goes out as 65531 and the cast back on reading
  // restores -5. The panel origin is not stored.
  uint16_t x = uint16_t(m_x), y = uint16_t(m_y), letter = m_letter;
  QVStatus r = QVStreamSerialiseU8(stream, &disabled, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &x, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &y, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &letter, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &highlighted, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &pressed, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (reading) {
    // A key carries 'A'..'Z', the delete key or (before setup) a space; anything else is damage.
    if (letter != kDeleteLetter && letter != ' ' && (letter < 'A' || letter > 'Z'))
      return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
    m_disabled = disabled ? 1 : 0;
    m_x = int16_t(x);
    m_y = int16_t(y);
    m_letter = letter;
    m_highlighted = highlighted ? 1 : 0;
    m_pressed = pressed ? 1 : 0;
  }
  return 0;
}
