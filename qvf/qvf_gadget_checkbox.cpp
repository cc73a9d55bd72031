// CQVFGadgetCheckbox: sizing of the box and the wrapped label, drawing of the box or the
// clipped switch, taps, radio choice, the switch's drag and slide, and the saved state.
#include "qvf/qvf_gadget_checkbox.h"

#include <new>

#include "qvf/qvf_application.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_gadget_button.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_gadget_text.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_stream.h"

namespace {
// Keeps a box image and a wrapped label laid out in one rectangle, paints them, and turns taps,
// drags and Enter into state changes. computeSize caches the offsets that draw, boxRect and
// labelRect read, so it has to run again whenever the label or the anchors change. For a switch
// the new state counts at once and the picture catches up: toggle and slideBack set the slide
// distance, remaining ticks and offset, update runs the ticks down, and draw adds the offset to
// the strip's rest position.
constexpr const char* kSource = ".\\qvf_gadget_checkbox";
constexpr uint16_t kNone = 0xFFFF;

int32_t Abs(int32_t v) { return v < 0 ? -v : v; }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

CQVFGadgetCheckbox::CQVFGadgetCheckbox() {
  setName(kTypeName);
  m_focusable = 1;
}
CQVFGadgetCheckbox::CQVFGadgetCheckbox(CQVFObject* parent) : CQVFGadget(parent) {
  setName(kTypeName);
  m_focusable = 1;
}

QVStatus CQVFGadgetCheckbox::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  const WCHAR* label = nullptr;
  if (desc) {
    const QVFCheckBoxDesc& c = desc->part.checkBox;
    takeCommon(*desc);
    m_requestedWidth = c.width;
    m_requestedHeight = c.height;
    m_normal[0] = c.normalOff;
    m_normal[1] = c.normalOn;
    m_focusedImages[0] = c.focusedOff;
    m_focusedImages[1] = c.focusedOn;
    m_normalAlpha = c.normalAlpha;
    m_focusedAlpha = c.focusedAlpha;
    m_font = c.font;
    m_radioGroup = c.radioGroup;
    m_gap = int16_t(c.gap);
    m_style = c.style;
    label = c.label;
  }
  // The text goes in before layout because the size is measured from it. With no description the
  // label is null and the control shrinks to its box.
  setText(label);
  layout();
  m_penX = m_penY = 0xFFFF;
  m_dragging = 0;
  m_slideDistance = m_slideRemaining = m_slideOffset = 0;
  return 0;
}

// Negative when the strip is wider than the frame: frame 60 and strip 100 give -40. The sign
// carries the direction of a slide, so callers that need a length take Abs.
int32_t CQVFGadgetCheckbox::travel() const {
  if (!m_graphics) return 0;
  return int32_t(m_graphics->blobWidth(m_normal[0])) - int32_t(m_graphics->blobWidth(m_normal[1]));
}

QVRect CQVFGadgetCheckbox::boxRect() const {
  const int16_t w = int16_t(m_graphics ? m_graphics->blobWidth(m_normal[0]) : 0);
  const int16_t h = int16_t(m_graphics ? m_graphics->blobHeight(m_normal[0]) : 0);
  return QVRect{int16_t(m_rect.x + m_boxX), int16_t(m_rect.y + m_boxY), w, h};
}

QVRect CQVFGadgetCheckbox::labelRect() const {
  return QVRect{int16_t(m_rect.x + m_labelX), int16_t(m_rect.y + m_labelY), int16_t(m_labelW),
                int16_t(m_labelH)};
}

// Marks the old rectangle dirty on entry and the new one on exit, so a control that shrinks or
// moves leaves no remains on screen.
void CQVFGadgetCheckbox::computeSize() {
  markDirty();
  const int32_t offW = m_graphics ? m_graphics->blobWidth(m_normal[0]) : 0;
  const int32_t offH = m_graphics ? m_graphics->blobHeight(m_normal[0]) : 0;
  m_labelX = 0;
  m_boxX = m_padding;
  int32_t w = offW;
  int32_t h = m_requestedHeight == kNone ? offH : m_requestedHeight;
  int32_t labelW = 0, labelH = 0;
  m_line.reset();
  m_lineCapacity = 0;
  if (m_text && m_text[0] && m_fonts) {
    // An automatic width is the room on the anchor's side: left of it when right aligned, the
    // smaller side when centred, otherwise the rest of the enclosing content. With 320 available
    // and a left-aligned anchor at 100 this gives 220.
    const int32_t ax = m_xAnchor.position;
    labelW = m_requestedWidth;
    if (m_requestedWidth == kNone) {
      int32_t cw = m_graphics ? m_graphics->screenWidth() : 0;
      if (m_enclosing) cw = m_enclosing->absoluteRect().w;
      if (m_alignment == 2)
        labelW = ax;
      else if (m_alignment == 1)
        labelW = ax < cw / 2 ? ax : cw - ax;
      else
        labelW = cw - ax;
    }
    // The width so far covers box and gap too. 220 less a box of 20 and a gap of 4 leaves 196 for
    // wrapping, and the measured width then replaces that.
    labelW -= offW + m_gap;
    if (labelW < 0) labelW = 0;
    QVRect measured{0, 0, 0, 0};
    int32_t longest = 0;
    m_fonts->measureWrappedText(m_text, m_font, labelW, &measured, &longest, nullptr);
    labelW = measured.w;
    labelH = measured.h;
    // A requested height cuts the label off, whereas an automatic height grows with it.
    if (m_requestedHeight != kNone && labelH > m_requestedHeight) labelH = m_requestedHeight;
    if (labelH > h) h = labelH;
    m_labelX = int16_t(offW + m_boxX + m_gap);
    w = offW + labelW + m_gap;
    // The bound keeps longest + 1 within the 16-bit capacity. If the allocation fails m_line stays
    // null, and draw then shows the box without its label.
    if (longest > 0 && longest < 0xFFFF) {
      m_line.reset(new (std::nothrow) WCHAR[size_t(longest) + 1]);
      if (m_line) m_lineCapacity = uint16_t(longest + 1);
    }
  }
  m_labelW = uint16_t(labelW);
  m_labelH = uint16_t(labelH);
  w += 2 * m_padding;
  h += 2 * m_padding;
  // Box and label are centred separately on the final height, so the lower of the two sits in the
  // middle of the other.
  m_boxY = int16_t((h - offH) / 2);
  m_labelY = int16_t((h - labelH) / 2);
  int32_t x = m_xAnchor.position;
  if (m_alignment == 1) x -= w / 2;
  if (m_alignment == 2) x -= w;
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(w), int16_t(h)};
  markDirty();
}

void CQVFGadgetCheckbox::layout() {
  CQVFGadget::layout();
  computeSize();
}

// The focused pictures apply only when a focused off image exists, otherwise the normal pair
// stays. The label is drawn with the same alpha as the box.
void CQVFGadgetCheckbox::draw(const QVRect& screen, uint8_t alpha) {
  if (!m_graphics || !m_graphics->isDirty(screen)) return;
  const bool focusedLook = m_focused && m_focusedImages[0] != kNone;
  const uint16_t* images = focusedLook ? m_focusedImages : m_normal;
  const uint8_t a = QVFWidgetAlpha(focusedLook ? m_focusedAlpha : m_normalAlpha, alpha);
  const int16_t bx = int16_t(screen.x + m_boxX), by = int16_t(screen.y + m_boxY);
  if (!isSwitch()) {
    m_graphics->drawBlob(m_value ? images[1] : images[0], bx, by, 0, a);
  } else {
    const int32_t frameW = m_graphics->blobWidth(images[0]);
    const QVRect box{bx, by, int16_t(frameW), int16_t(m_graphics->blobHeight(images[0]))};
    if (m_graphics->isDirty(box)) {
      // At rest an on strip starts at the frame's left edge and an off strip ends at its right
      // edge: frame 60 and strip 100 start it at -40. The slide offset comes from the normal
      // images, so the focused pair needs the same widths to line up.
      const int32_t rest = m_value ? 0 : frameW - int32_t(m_graphics->blobWidth(images[1]));
      m_graphics->flush();
      // The strip reaches beyond the frame, so it is clipped to the box, with a flush on both
      // sides of the clip. The frame is drawn second and covers the strip's edges.
      m_graphics->setClip(box);
      m_graphics->drawBlob(images[1], int16_t(bx + rest + m_slideOffset), by, 0, a);
      m_graphics->drawBlob(images[0], bx, by, 0, a);
      m_graphics->flush();
      m_graphics->resetClip();
    }
  }
  if (!m_text || !m_text[0] || !m_line || !m_fonts) return;
  const int32_t lineH = m_fonts->fontHeight(m_font);
  const int32_t bottom = screen.y + screen.h;
  int32_t y = screen.y + m_labelY;
  int32_t pos = 0;
  int32_t n = m_fonts->fitChars(m_text, pos, m_labelW, m_font, false);
  while (n > 0) {
    // The copy is bounded by the capacity from the last computeSize, because setAttribute can
    // change the font afterwards. pos still moves on by n, so cut characters are not repeated on
    // the next line.
    const int32_t count = n < m_lineCapacity ? n : m_lineCapacity - 1;
    for (int32_t i = 0; i < count; ++i) m_line[size_t(i)] = m_text[pos + i];
    m_line[size_t(count)] = 0;
    m_fonts->drawText(m_line.get(), int16_t(screen.x + m_labelX), int16_t(y), m_labelW, 0, m_font, a);
    y += lineH;
    if (y > bottom) break;
    pos += n;
    if (m_text[pos] == u' ') ++pos;  // labels hold single spaces
    n = m_fonts->fitChars(m_text, pos, m_labelW, m_font, false);
  }
}

void CQVFGadgetCheckbox::drawFocus(const QVRect& screen, uint8_t alpha) {
  if (m_focusedImages[0] == kNone) CQVFGadget::drawFocus(screen, alpha);
}

void CQVFGadgetCheckbox::toggle() {
  if (m_radioGroup == kNone) {
    if (isSwitch()) {
      const int32_t t = travel();
      if (t == 0) {
        // Frame and strip equally wide: nothing to slide.
        m_slideDistance = m_slideRemaining = m_slideOffset = 0;
      } else {
        int32_t distance, offset;
        if (m_value != 1) {
          distance = t;
          // The offset is restated against the new rest position so that the strip does not jump.
          // With travel -40, an off strip dragged by 30 stands at -10. Switched on, its rest
          // becomes 0 and its offset -40 + 30 = -10, with -10 * 20 / -40 = 5 ticks left.
          offset = t + Abs(m_slideOffset);
        } else {
          distance = -t;
          offset = -(t + Abs(m_slideOffset));
        }
        const int32_t remaining = offset * kSlideTicks / distance;
        m_slideDistance = int16_t(distance);
        m_slideRemaining = int16_t(remaining);
        m_slideOffset = int16_t(remaining == 0 ? 0 : offset);
      }
    }
    m_value = m_value == 0 ? 1 : 0;
  } else {
    // A radio button can be switched on here but not off. The root sets the whole group through
    // setValue, this button included, so m_value is already current when the event below reads it.
    CQVFControlEvent event;
    event.id = m_id;
    event.code = QVFCONTROL_CHECKBOX;
    event.radioGroup = m_radioGroup;
    if (m_value != 0) {
      // A chosen radio button is chosen again: the form hears it, nothing changes.
      event.checkState = 1;
      (void)postEvent(&event);
      return;
    }
    if (m_root)
      m_root->selectInGroup(m_radioGroup, m_id);
    else
      m_value = 1;
  }
  markDirty();
  CQVFControlEvent event;
  event.id = m_id;
  event.code = QVFCONTROL_CHECKBOX;
  event.radioGroup = m_radioGroup;
  event.checkState = uint8_t(m_value);
  (void)postEvent(&event);
}

// The state stays, and the strip needs time in proportion to how far it was dragged. With travel
// -40 and the value on, an offset of -15 gives -15 * 20 / -40 = 7 ticks. An offset too small for
// one tick snaps to rest.
void CQVFGadgetCheckbox::slideBack() {
  const int32_t t = travel();
  const int32_t distance = m_value ? t : -t;
  const int32_t remaining = distance ? m_slideOffset * kSlideTicks / distance : 0;
  m_slideDistance = int16_t(distance);
  m_slideRemaining = int16_t(remaining);
  if (remaining == 0) m_slideOffset = 0;
  markDirty();
}

// A held pen stops the slide, since the drag then owns the offset. The offset follows the ticks
// linearly: distance 40 with 10 of 20 ticks left gives 20.
void CQVFGadgetCheckbox::update() {
  if (m_pressed || !isSwitch() || m_slideRemaining == 0) return;
  if (m_application) m_application->resetIdleFrames();
  markDirty();
  const int32_t d =
      m_application && m_application->metrics() ? int32_t(m_application->metrics()->frameDelta(0, 100)) : 0;
  const int32_t remaining = m_slideRemaining - d;
  if (remaining > 0) {
    m_slideRemaining = int16_t(remaining);
    m_slideOffset = int16_t(m_slideDistance * remaining / kSlideTicks);
  } else {
    m_slideDistance = m_slideRemaining = m_slideOffset = 0;
  }
}

QVStatus CQVFGadgetCheckbox::handleKey(uint16_t key, uint8_t flag) {
  if (key != QVFKEY_ENTER || !flag) return QVSTATUS_NOTHANDLED;
  toggle();
  return QVSTATUS_HANDLED;
}

// A check box or radio button reacts over its whole rectangle, label included, and drops the press
// once the pen is reported outside. A pressed switch keeps receiving moves and the release
// wherever the pen goes, but a tap counts only if it began within the box's width.
QVStatus CQVFGadgetCheckbox::handlePen(uint32_t type, int16_t x, int16_t y) {
  const bool inside = QVFWidgetHit(m_rect, x, y);
  if (type == QVFPEN_DOWN && inside) {
    m_pressed = 1;
    if (isSwitch()) {
      m_penX = uint16_t(x);
      m_penY = uint16_t(y);
      if (m_application) m_application->resetIdleFrames();
    }
    return QVSTATUS_HANDLED;
  }
  if (!isSwitch() && inside) {
    if (type == QVFPEN_UP && m_pressed) {
      // The press is cleared before toggle, which ends by posting an event that can run form code.
      m_pressed = 0;
      toggle();
    }
    return QVSTATUS_HANDLED;
  }
  const QVRect box = boxRect();
  // The cast back to signed restores coordinates left of or above the origin: -3 is stored as
  // 65533 and read as -3.
  const int32_t penX = int16_t(m_penX), penY = int16_t(m_penY);
  if (isSwitch() && m_pressed && type == QVFPEN_MOVE) {
    if (m_application) m_application->resetIdleFrames();
    if (!m_dragging && (Abs(x - penX) > kTapSlop || Abs(y - penY) > kTapSlop)) {
      // The strip is grabbed only on the half where it shows.
      const int32_t mid = box.x + box.w / 2;
      if (m_value ? (penX >= mid && penX <= box.x + box.w) : (penX >= box.x && penX <= mid)) m_dragging = 1;
    }
    // A move that has not become a drag is passed on, so other gadgets can use it. The press
    // itself remains.
    if (!m_dragging) return QVSTATUS_NOTHANDLED;
    const int32_t t = Abs(travel());
    // An on strip moves only left and an off strip only right, at most by the travel. With travel
    // 40, a pull of -55 becomes -40.
    m_slideOffset = int16_t(m_value ? Clamp(x - penX, -t, 0) : Clamp(x - penX, 0, t));
    markDirty();
    return QVSTATUS_HANDLED;
  }
  if (isSwitch() && m_pressed && type == QVFPEN_UP) {
    const bool dragged = m_dragging != 0;
    const bool tap =
        Abs(x - penX) <= kTapSlop && Abs(y - penY) <= kTapSlop && penX >= box.x && penX <= box.x + box.w;
    m_dragging = 0;
    m_pressed = 0;
    m_penX = m_penY = 0xFFFF;
    if (m_application) m_application->resetIdleFrames();
    if (dragged) {
      // The pen's release point decides, not the strip's position. In a box at 10 of width 60 the
      // middle is 40, and a release exactly there slides back.
      const int32_t mid = box.x + box.w / 2;
      if (m_value ? x < mid : x > mid)
        toggle();  // the slide goes on from the dragged offset to the new rest position
      else
        slideBack();
    } else if (tap) {
      toggle();
    }
    return QVSTATUS_HANDLED;
  }
  // Reached by a press that ended without a release on the control. A strip left halfway is sent
  // back to rest.
  if (m_pressed) {
    m_pressed = 0;
    if (m_dragging) {
      m_dragging = 0;
      slideBack();
    }
    m_penX = m_penY = 0xFFFF;
  }
  return QVSTATUS_NOTHANDLED;
}

void CQVFGadgetCheckbox::setValue(uint32_t value) {
  // Ending the slide first makes the strip appear directly at the rest position of the new value.
  m_slideDistance = m_slideRemaining = m_slideOffset = 0;
  CQVFGadget::setValue(value);
}

void CQVFGadgetCheckbox::setText(const WCHAR* text) {
  CQVFGadget::setText(text);  // copies before freeing: the text may be the label's own
  computeSize();
}

void CQVFGadgetCheckbox::replaceText(const WCHAR* token, const WCHAR* replacement) {
  CQVFGadget::replaceText(token, replacement);
  computeSize();
}

void CQVFGadgetCheckbox::setAttribute(uint32_t font) { m_font = uint16_t(font); }

// The order in the stream is value, label, base state, and reading relies on the same order.
// setText runs in both directions and also renews the size.
QVStatus CQVFGadgetCheckbox::serialise(QVStream* stream) {
  uint32_t value = m_value;
  QVStatus r = QVStreamSerialiseU32(stream, &value, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (QVStreamDirection(stream) == 1) {
    // Only the two states exist; anything else read back counts as on.
    m_value = value ? 1 : 0;
    m_slideDistance = m_slideRemaining = m_slideOffset = 0;
    markDirty();
  }
  std::unique_ptr<WCHAR[]> label;
  r = QVFSerialiseGadgetText(stream, m_text, &label);
  if (r < 0) return QVF_REPORT(kSource, r);
  setText(label.get());
  r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  return 0;
}

CQVFObject* QVFCreateGadgetCheckbox() { return new (std::nothrow) CQVFGadgetCheckbox; }
