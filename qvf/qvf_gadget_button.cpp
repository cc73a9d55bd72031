// CQVFGadgetButton: sizing from the caption and the normal pieces, the three-piece drawing of
// the current look, pressing by pen and Enter, and the caption's saved state.
#include "qvf/qvf_gadget_button.h"

#include <algorithm>
#include <memory>
#include <new>

#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_gadget_text.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"

namespace {
constexpr const char* kSource = ".\\qvf_gadget_button";
// Stands for no piece, no font and no minimum width alike.
constexpr uint16_t kNone = 0xFFFF;

bool NonEmpty(const WCHAR* t) { return t && t[0]; }
}  // namespace

uint8_t QVFWidgetAlpha(uint8_t lookAlpha, uint8_t drawingAlpha) {
  // Full drawing alpha leaves the look's own alpha unchanged. Look 200 with drawing 155 gives 100,
  // while 100 with 100 gives -55 and is held at 0, which draw() takes as nothing to draw.
  const int32_t a = int32_t(lookAlpha) + int32_t(drawingAlpha) - 255;
  return uint8_t(a < 0 ? 0 : a > 255 ? 255 : a);
}

bool QVFWidgetHit(const QVRect& r, int32_t x, int32_t y) {
  return x >= r.x && x <= int32_t(r.x) + r.w && y >= r.y && y <= int32_t(r.y) + r.h;
}

CQVFGadgetButton::CQVFGadgetButton() {
  setName(kTypeName);
  m_focusable = 1;
}

CQVFGadgetButton::CQVFGadgetButton(CQVFObject* parent) : CQVFGadget(parent) {
  setName(kTypeName);
  m_focusable = 1;
}

void CQVFGadgetButton::takeButton(const QVFButtonDesc& b) {
  m_normal = b.normal;
  m_pressedLook = b.pressed;
  m_focusedLook = b.focused;
  m_normalAlpha = b.normalAlpha;
  m_pressedAlpha = b.pressedAlpha;
  m_focusedAlpha = b.focusedAlpha;
  m_font = b.font;
  m_minWidth = b.minWidth;
}

QVStatus CQVFGadgetButton::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  const WCHAR* caption = nullptr;
  // The font, pieces, padding and minimum width must be in place before setText, which measures
  // with them. The layout() after it resolves the anchors and computes the rectangle again from
  // the resolved position. A null description clears the caption.
  if (desc) {
    takeCommon(*desc);
    takeButton(desc->part.button);
    caption = desc->part.button.caption;
  }
  setText(caption);
  layout();
  return 0;
}

void CQVFGadgetButton::computeSize() {
  int32_t w = 0, h = 0;
  if (m_font != kNone && m_fonts) {
    h = m_fonts->fontHeight(m_font);
    if (m_text) w = m_fonts->textWidth(m_text, m_font, 0xFFFF);
  }
  if (m_normal.left != kNone && m_graphics) {
    const int32_t leftW = m_graphics->blobWidth(m_normal.left);
    if (NonEmpty(m_text) && m_normal.middle != kNone) {
      const int32_t mw = m_graphics->blobWidth(m_normal.middle);
      // Rounded up so the middles cover the caption: a text 50 wide over middles of 16 takes 4,
      // and with two caps of 8 the button is 80 wide. A middle of no width counts as none, which
      // also avoids dividing by zero.
      const int32_t n = mw > 0 ? (w + mw - 1) / mw : 0;
      w = m_graphics->blobWidth(m_normal.right) + n * mw + leftW;
    } else {
      // Without a caption or a middle piece the left piece is the whole button, and its width
      // replaces the measured text width.
      w = leftW;
    }
    const int32_t lh = m_graphics->blobHeight(m_normal.left);
    if (lh > h) h = lh;
  }
  // Applied before the padding, so a minimum of 100 with padding 4 gives 108. kNone has to be
  // ruled out first, since as a number it would exceed any normal width.
  if (m_minWidth != kNone && m_minWidth > w) w = m_minWidth;
  w += 2 * m_padding;
  h += 2 * m_padding;
  int32_t x = m_xAnchor.position;
  // The anchor is the left edge, the centre (1) or the right edge (2): position 100 and width 80
  // give x 100, 60 or 20. The width here already includes the padding.
  if (m_alignment == 1) x -= w / 2;
  if (m_alignment == 2) x -= w;
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(w), int16_t(h)};
}

void CQVFGadgetButton::layout() {
  // The base has to run first: computeSize reads the anchor positions it resolves.
  CQVFGadget::layout();
  computeSize();
}

void CQVFGadgetButton::draw(const QVRect& screen, uint8_t alpha) {
  if (!m_graphics || !m_graphics->isDirty(screen)) return;
  const QVFPieces3* look = &m_normal;
  uint8_t lookAlpha = m_normalAlpha;
  // Pressed goes before focused, and a look counts only if it has a left piece. A pressed button
  // without pressed pieces shows the focused look if it can, else the normal one.
  if (m_pressed && m_pressedLook.left != kNone) {
    look = &m_pressedLook;
    lookAlpha = m_pressedAlpha;
  } else if (m_focused && m_focusedLook.left != kNone) {
    look = &m_focusedLook;
    lookAlpha = m_focusedAlpha;
  }
  const uint8_t a = QVFWidgetAlpha(lookAlpha, alpha);
  if (a == 0) return;
  // The right piece is required for a caption: a look with only a left piece is drawn as a single
  // picture, without text.
  const bool captioned = NonEmpty(m_text) && look->right != kNone;
  const int16_t y = int16_t(screen.y + m_padding);
  if (look->left != kNone) {
    m_graphics->drawBlob(look->left, int16_t(screen.x + m_padding), y, 0, a);
    if (captioned) {
      // Measured back from the right edge, because the rectangle was sized from the normal pieces
      // and another look's caps may differ in width.
      const int32_t rightX = screen.x + screen.w - m_graphics->blobWidth(look->right) - m_padding;
      const int32_t mw = look->middle != kNone ? m_graphics->blobWidth(look->middle) : 0;
      // The middle repeats up to the right cap; where the span is no whole number of middles
      // (a minimum width) the last stands against the cap, not running on past its round end.
      const int32_t firstX = screen.x + m_padding + m_graphics->blobWidth(look->left);
      // With middles of 16 from 8 up to a cap at 76, they start at 8, 24, 40 and 56, and the last
      // is pulled back from 72 to 60. The lower bound firstX keeps a span shorter than one middle
      // off the left cap. A zero width would never end the loop.
      if (mw > 0)
        for (int32_t x = firstX; x < rightX; x += mw)
          m_graphics->drawBlob(look->middle, int16_t(x + mw > rightX ? std::max(firstX, rightX - mw) : x), y,
                               0, a);
      m_graphics->drawBlob(look->right, int16_t(rightX), y, 0, a);
    }
  }
  if (captioned && m_fonts) {
    const int32_t fh = m_fonts->fontHeight(m_font);
    m_fonts->drawText(m_text, screen.x, int16_t(screen.y + (screen.h - fh) / 2), screen.w, 1, m_font, a);
  }
}

void CQVFGadgetButton::drawFocus(const QVRect& screen, uint8_t alpha) {
  // With focused pieces draw() already shows the focus, so the fill is left out.
  if (m_focusedLook.left == kNone) CQVFGadget::drawFocus(screen, alpha);
}

QVStatus CQVFGadgetButton::handleKey(uint16_t key, uint8_t flag) {
  if (key != QVFKEY_ENTER || !flag) return QVSTATUS_NOTHANDLED;
  press();
  return QVSTATUS_HANDLED;
}

QVStatus QVFTrackButtonPen(const CQVFGadget& gadget, uint8_t* pressed, uint32_t type, int16_t x, int16_t y,
                           bool* fire) {
  *fire = false;
  // The pen is relative to the handler's content, hence getRect() and not screenRect().
  if (!QVFWidgetHit(gadget.getRect(), x, y)) {
    // The first pen event outside ends a press; coming back does not restore it.
    if (*pressed) {
      *pressed = 0;
      gadget.markDirty();
    }
    return QVSTATUS_NOTHANDLED;
  }
  if (type == QVFPEN_DOWN) {
    *pressed = 1;
    gadget.markDirty();
    return QVSTATUS_HANDLED;
  }
  // A release counts only after a press that began inside and never had a pen event outside;
  // otherwise it falls through as not handled.
  if (type == QVFPEN_UP && *pressed) {
    *pressed = 0;
    gadget.markDirty();
    *fire = true;
    return QVSTATUS_HANDLED;
  }
  return QVSTATUS_NOTHANDLED;
}

QVStatus CQVFGadgetButton::handlePen(uint32_t type, int16_t x, int16_t y) {
  bool fire = false;
  const QVStatus r = QVFTrackButtonPen(*this, &m_pressed, type, x, y, &fire);
  if (fire) press();  // the form may close here: nothing of the button is touched after it
  return r;
}

void CQVFGadgetButton::press() {
  // Shared by the pen and Enter. It leaves m_pressed alone, so Enter fires without showing the
  // pressed look.
  CQVFControlEvent event;
  event.id = m_id;
  event.code = QVFCONTROL_BUTTON;
  (void)postEvent(&event);
}

// The temporary string lives until setText returns, which is long enough because setText copies
// it.
void CQVFGadgetButton::setValue(uint32_t stringId) { setText(loadString(stringId).get()); }

void CQVFGadgetButton::setText(const WCHAR* text) {
  // Marked before and after, since a new caption changes the width and, with centre or right
  // alignment, the x as well: the first call covers the old rectangle, the second the new one.
  markDirty();
  CQVFGadget::setText(text);  // copies before freeing: the text may be the button's own
  computeSize();
  markDirty();
}

void CQVFGadgetButton::replaceText(const WCHAR* token, const WCHAR* replacement) {
  markDirty();
  CQVFGadget::replaceText(token, replacement);
  // The base swaps the text without going through setText, so the size has to be recomputed here.
  computeSize();
  markDirty();
}

void CQVFGadgetButton::setAttribute(uint32_t font) {
  markDirty();
  m_font = uint16_t(font);
  computeSize();
  markDirty();
}

QVStatus CQVFGadgetButton::serialise(QVStream* stream) {
  // The order of these three parts is the stream's layout. The minimum width also has to come
  // before setText, whose size calculation uses it.
  QVStatus r = QVStreamSerialiseU16(stream, &m_minWidth, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  std::unique_ptr<WCHAR[]> caption;
  r = QVFSerialiseGadgetText(stream, m_text, &caption);
  if (r < 0) return QVF_REPORT(kSource, r);
  setText(caption.get());
  r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  return 0;
}

// Made without a parent, which must be set before initialise() looks for the handler and
// application. Gives null when memory runs out.
CQVFObject* QVFCreateGadgetButton() { return new (std::nothrow) CQVFGadgetButton; }
