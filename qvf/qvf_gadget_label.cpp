// CQVFGadgetLabel: box sizing from the requested size, the container and the wrapped text;
// the line-by-line drawing; the text's saved state.
#include "qvf/qvf_gadget_label.h"

#include <new>

#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_gadget_text.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"

namespace {
// Sizes, places and draws a block of wrapped text. Changes of text, font or layout end in
// computeSize(), which measures the text, allocates m_line for the longest line and sets
// m_textHeight and m_rect. draw() relies on those results: it wraps the text again to the width it
// is given and copies one line at a time into m_line. Without text or fonts the box is 0 high and
// nothing is drawn.
constexpr const char* kSource = ".\\qvf_gadget_label";
constexpr uint16_t kAuto = 0xFFFF;
}  // namespace

CQVFGadgetLabel::CQVFGadgetLabel() { setName(kTypeName); }
CQVFGadgetLabel::CQVFGadgetLabel(CQVFObject* parent) : CQVFGadget(parent) { setName(kTypeName); }

void CQVFGadgetLabel::takePlacement(const CQVFGadgetDesc& desc) {
  m_id = desc.id;
  m_xAnchor = desc.x;
  m_yAnchor = desc.y;
  m_alignment = desc.alignment;
}

QVStatus CQVFGadgetLabel::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  const WCHAR* text = nullptr;
  if (desc) {
    takePlacement(*desc);
    m_requestedWidth = desc->part.label.width;
    m_requestedHeight = desc->part.label.height;
    m_font = desc->part.label.font;
    text = desc->part.label.text;
  }
  setText(text);
  layout();
  return 0;
}

void CQVFGadgetLabel::computeSize() {
  int32_t w = m_requestedWidth, h = m_requestedHeight;
  const int32_t ax = m_xAnchor.position, ay = m_yAnchor.position;
  const int32_t screenH = m_graphics ? m_graphics->screenHeight() : 0;
  int32_t containerW = m_graphics ? m_graphics->screenWidth() : 0, containerH = screenH;
  if (m_enclosing) {
    const QVRect c = m_enclosing->absoluteRect();
    containerW = c.w;
    // A container with no height yet, or one that fits its contents, gives no limit, so the screen
    // height is used instead.
    containerH = (c.h == 0 || m_enclosing->height() == 0xFFFF) ? screenH : c.h;
  }
  if (m_requestedHeight == kAuto) h = containerH - ay;
  if (m_requestedWidth == kAuto) {
    // The automatic width is the room the anchor leaves. Centred in a container 480 wide, an
    // anchor at 100 gives 200 and one at 300 gives 360, twice the distance to the nearer edge.
    if (m_alignment == 2)
      w = ax;
    else if (m_alignment == 1)
      w = ax < containerW / 2 ? 2 * ax : 2 * (containerW - ax);
    else
      w = containerW - ax;
  }
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  m_line.reset();
  m_lineCapacity = 0;
  int32_t textH = 0;
  if (!m_text || !m_text[0] || !m_fonts) {
    h = 0;
  } else {
    QVRect measured{0, 0, 0, 0};
    int32_t longest = 0;
    m_fonts->measureWrappedText(m_text, m_font, w, &measured, &longest, nullptr);
    w = measured.w;
    textH = measured.h;
    // The upper limit keeps longest + 1, which includes the closing zero, within the 16 bits of
    // m_lineCapacity.
    if (longest > 0 && longest < 0xFFFF) {
      m_line.reset(new (std::nothrow) WCHAR[size_t(longest) + 1]);
      if (m_line) m_lineCapacity = uint16_t(longest + 1);
    }
  }
  // An automatic height is the text's, cut at the container: with 72 pixels left, a text 30 high
  // gives 30 and one 90 high gives 72.
  if (textH > h) textH = h;
  if (m_requestedHeight == kAuto) h = textH;
  m_textHeight = uint16_t(textH);
  int32_t x = ax;
  if (m_alignment == 1) x -= w / 2;
  if (m_alignment == 2) x -= w;
  m_rect = QVRect{int16_t(x), int16_t(ay), int16_t(w), int16_t(h)};
}

void CQVFGadgetLabel::layout() {
  CQVFGadget::layout();
  computeSize();
}

void CQVFGadgetLabel::draw(const QVRect& screen, uint8_t alpha) {
  if (!m_text || !m_text[0] || !m_line || !m_fonts) return;
  const int32_t lineH = m_fonts->fontHeight(m_font);
  const int32_t bottom = screen.y + screen.h;
  int32_t y = screen.y + (screen.h - m_textHeight) / 2;
  int32_t pos = 0;
  int32_t n = m_fonts->fitChars(m_text, pos, screen.w, m_font, false);
  while (n > 0) {
    // A line longer than the buffer is cut, but pos still advances by the full n, so the rest is
    // not drawn as a line of its own.
    const int32_t count = n < m_lineCapacity ? n : m_lineCapacity - 1;
    for (int32_t i = 0; i < count; ++i) m_line[size_t(i)] = m_text[pos + i];
    m_line[size_t(count)] = 0;
    m_fonts->drawText(m_line.get(), screen.x, int16_t(y), screen.w, uint16_t(m_alignment), m_font, alpha);
    y += lineH;
    if (y > bottom) break;
    pos += n;
    while (m_text[pos] == u' ') ++pos;
    // Only one line break is consumed, after the spaces at the wrap, so a second one is left for
    // fitChars().
    if (m_text[pos] == u'\n') ++pos;
    n = m_fonts->fitChars(m_text, pos, screen.w, m_font, false);
  }
}

void CQVFGadgetLabel::setValue(uint32_t stringId) { setText(loadString(stringId).get()); }

void CQVFGadgetLabel::setText(const WCHAR* text) {
  // Marked on both sides of the change, because computeSize() replaces m_rect: first with the old
  // box, then with the new one.
  markDirty();
  CQVFGadget::setText(text);  // copies before freeing: the text may be the label's own
  computeSize();
  markDirty();
}

void CQVFGadgetLabel::replaceText(const WCHAR* token, const WCHAR* replacement) {
  markDirty();
  CQVFGadget::replaceText(token, replacement);
  computeSize();
  markDirty();
}

void CQVFGadgetLabel::setAttribute(uint32_t font) {
  markDirty();
  m_font = uint16_t(font);
  computeSize();
  markDirty();
}

QVStatus CQVFGadgetLabel::serialise(QVStream* stream) {
  std::unique_ptr<WCHAR[]> text;
  // The text precedes the base state in the stream, and this order must stay the same for saving
  // and loading.
  QVStatus r = QVFSerialiseGadgetText(stream, m_text, &text);
  if (r < 0) return QVF_REPORT(kSource, r);
  setText(text.get());
  r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  return 0;
}

CQVFObject* QVFCreateGadgetLabel() { return new (std::nothrow) CQVFGadgetLabel; }
