// The game's buttons: the part both share (description, press, caption setters, saved state)
// and the image button's sizing and three-piece drawing.
#include "game/app_gadget_mybutton.h"

#include <algorithm>
#include <memory>
#include <new>

#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_gadget_button.h"
#include "qvf/qvf_gadget_text.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"

namespace {
constexpr const char* kSource = "app_gadget_mybutton";
constexpr uint8_t kDisabledAlpha = 100;
constexpr int kImageButtonWidth = 176;  // layout entry: the width of every image button

bool NonEmpty(const WCHAR* t) { return t && t[0]; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// The shared part.

CAppGameButton::CAppGameButton() { m_focusable = 1; }

// Works without a description or a type part too: the images, alphas and font then keep their
// defaults and the caption is null. The font and images are stored before setText, because setText
// measures the caption with them.
QVStatus CAppGameButton::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return report(sourceFile(), __LINE__, r);
  const WCHAR* caption = nullptr;
  if (desc) {
    takeCommon(*desc);
    const QVFButtonDesc* b = nullptr;
    if (desc->type == QVFGADGET_CUSTOM) b = static_cast<const QVFButtonDesc*>(desc->part.custom);
    if (desc->type == QVFGADGET_BUTTON) b = &desc->part.button;
    if (b) {
      // m_images holds three pieces per look in the order normal, pressed, focused, so the pressed
      // left cap is m_images[3] and the focused one m_images[6]; draw picks a look by the same 3 *
      // set.
      const QVFPieces3 sets[3] = {b->normal, b->pressed, b->focused};
      for (int i = 0; i < 3; ++i) {
        m_images[3 * i] = sets[i].left;
        m_images[3 * i + 1] = sets[i].middle;
        m_images[3 * i + 2] = sets[i].right;
      }
      m_alphas[0] = b->normalAlpha;
      m_alphas[1] = b->pressedAlpha;
      m_alphas[2] = b->focusedAlpha;
      m_font = b->font;
      m_minWidth = b->minWidth;
      caption = b->caption;
    }
  }
  m_enabled = 1;
  m_visible = 1;
  setText(caption);
  layout();
  return 0;
}

// Works from the normal look alone (images 0 to 2), so the size stays the same when a press or the
// focus changes the look.
void CAppGameButton::measure(int32_t* outW, int32_t* outH) const {
  int32_t w = 0, h = 0;
  if (m_font != kNone && m_fonts) {
    h = m_fonts->fontHeight(m_font);
    if (m_text) w = m_fonts->textWidth(m_text, m_font, 0xFFFF);
  }
  if (m_images[0] != kNone && m_graphics) {
    const int32_t w0 = m_graphics->blobWidth(m_images[0]);
    if (NonEmpty(m_text) && m_images[1] != kNone) {
      const int32_t w1 = m_graphics->blobWidth(m_images[1]);
      // Whole middles, rounded up to cover the caption: a caption 50 wide over middles of 8 gives
      // (50 + 7) / 8 = 7, and caps of 10 and 12 make 12 + 56 + 10 = 78. A middle of width 0 counts
      // as none, which avoids a division by zero.
      const int32_t n = w1 > 0 ? (w + w1 - 1) / w1 : 0;
      w = m_graphics->blobWidth(m_images[2]) + n * w1 + w0;
    } else {
      w = w0;
    }
    const int32_t h0 = m_graphics->blobHeight(m_images[0]);
    if (h0 > h) h = h0;
  }
  *outW = w;
  *outH = h;
}

// The x anchor is the left edge, the middle for alignment 1 or the right edge for alignment 2: at
// anchor 100 a width of 51 starts at 100, 75 or 49. The y anchor is the top in each case.
void CAppGameButton::place(int32_t w, int32_t h) {
  int32_t x = m_xAnchor.position;
  if (m_alignment == 1) x -= w / 2;
  if (m_alignment == 2) x -= w;
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(w), int16_t(h)};
}

void CAppGameButton::layout() {
  CQVFGadget::layout();
  updateBounds();
}

QVStatus CAppGameButton::handleKey(uint16_t key, uint8_t flag) {
  if (key != QVFKEY_ENTER || flag != 1) return QVSTATUS_NOTHANDLED;
  fire();
  return QVSTATUS_HANDLED;
}

QVStatus CAppGameButton::handlePen(uint32_t type, int16_t x, int16_t y) {
  bool fires = false;
  const QVStatus r = QVFTrackButtonPen(*this, &m_pressed, type, x, y, &fires);
  if (fires) fire();  // the form may close here: nothing of the button is touched after it
  return r;
}

void CAppGameButton::fire() {
  CQVFControlEvent event;
  event.id = m_id;
  event.code = QVFCONTROL_BUTTON;
  (void)postEvent(&event);
}

void CAppGameButton::setValue(uint32_t stringId) { setText(loadString(stringId).get()); }

void CAppGameButton::setText(const WCHAR* text) {
  // Marked here while m_rect still holds the old bounds and again after updateBounds, since a new
  // caption can change the rectangle.
  markDirty();
  CQVFGadget::setText(text);  // copies before freeing: the text may be the button's own
  updateBounds();
  markDirty();
}

void CAppGameButton::replaceText(const WCHAR* token, const WCHAR* replacement) {
  CQVFGadget::replaceText(token, replacement);
  updateBounds();
  markDirty();
}

// Writing and reading make the same three calls through locals loaded with the current values; the
// members change only on a read, after the last call has succeeded.
QVStatus CAppGameButton::serialise(QVStream* stream) {
  const bool reading = QVStreamDirection(stream) == 1;
  uint8_t enabled = m_enabled;
  QVStatus r = QVStreamSerialiseU8(stream, &enabled, 1);
  if (r < 0) return report(sourceFile(), __LINE__, r);
  uint16_t minWidth = m_minWidth;
  r = QVStreamSerialiseU16(stream, &minWidth, 1);
  if (r < 0) return report(sourceFile(), __LINE__, r);
  std::unique_ptr<WCHAR[]> caption;
  r = QVFSerialiseGadgetText(stream, m_text, &caption);
  if (r < 0) return report(sourceFile(), __LINE__, r);
  if (reading) {
    m_enabled = enabled ? 1 : 0;
    m_minWidth = minWidth;
    if (caption) {
      setText(caption.get());
    } else {
      updateBounds();
      markDirty();
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The image button.

CAppGadgetMyButton::CAppGadgetMyButton() { setName(kTypeName); }

const char* CAppGadgetMyButton::sourceFile() const { return kSource; }

void CAppGadgetMyButton::updateBounds() {
  int32_t w = 0, h = 0;
  measure(&w, &h);
  w = QVFLayout(kImageButtonWidth) + 2 * m_padding;
  h += 2 * m_padding;
  place(w, h);
}

void CAppGadgetMyButton::draw(const QVRect& screen, uint8_t alpha) {
  if (!m_graphics || !m_graphics->isDirty(screen)) return;
  int set = 0;
  // A press wins over the focus, and either look needs its own left cap; otherwise the normal look
  // is drawn.
  if (m_pressed && m_images[3] != kNone && m_enabled)
    set = 1;
  else if (m_focused && m_images[6] != kNone)
    set = 2;
  const uint16_t* look = &m_images[3 * set];
  const uint8_t lookAlpha = m_enabled ? m_alphas[set] : kDisabledAlpha;
  const uint8_t a = QVFWidgetAlpha(lookAlpha, alpha);
  const int16_t y = int16_t(screen.y + m_padding);
  if (look[0] != kNone) m_graphics->drawBlob(look[0], int16_t(screen.x + m_padding), y, 0, a);
  if (!NonEmpty(m_text) || look[2] == kNone) return;
  const int32_t rightX = screen.x + screen.w - m_graphics->blobWidth(look[2]) - m_padding;
  if (look[1] != kNone) {
    const int32_t mw = m_graphics->blobWidth(look[1]);
    const int32_t leftW = look[0] != kNone ? m_graphics->blobWidth(look[0]) : 0;
    // The middle repeats up to the right cap; the last one stands against the cap, over the one
    // before, so no middle runs on past the cap's rounded end where the span is no whole number
    // of middles.
    const int32_t firstX = screen.x + m_padding + leftW;
    // A middle of width 0 would never advance x, hence the test. With firstX 20, rightX 50 and
    // middles of 12 they are drawn at 20, 32 and, since 44 + 12 passes 50, at 38.
    if (mw > 0)
      for (int32_t x = firstX; x < rightX; x += mw)
        m_graphics->drawBlob(look[1], int16_t(x + mw > rightX ? std::max(firstX, rightX - mw) : x), y, 0, a);
  }
  // Drawn after the middles, so that the cap covers the end of a middle wider than the whole span,
  // which std::max keeps at firstX.
  m_graphics->drawBlob(look[2], int16_t(rightX), y, 0, a);
  if (m_fonts && m_font != kNone) {
    const int32_t fh = m_fonts->fontHeight(m_font);
    m_fonts->drawText(m_text, screen.x, int16_t(screen.y + (screen.h - fh) / 2), screen.w, 1, m_font, a);
  }
}

void CAppGadgetMyButton::drawFocus(const QVRect& screen, uint8_t alpha) {
  // With a focus image, draw already shows the focus by its look.
  if (m_images[6] == kNone) CQVFGadget::drawFocus(screen, alpha);
}

// Null when there is no memory, so the caller has to check.
CQVFObject* AppCreateGadgetMyButton() { return new (std::nothrow) CAppGadgetMyButton; }
