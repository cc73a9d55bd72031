// CQVFGadgetURL: the three texts and which one is shown, sizing in the system font or wrapped
// in a bitmap font, drawing, the press, the launch and the texts' serialisation.
#include "qvf/qvf_gadget_url.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/qv_launch.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"

namespace {
// Picks one of three owned texts to show, sizes and draws it, and launches the address on Enter or
// on a tap. Each text setter goes through replace, which swaps the copy and lays out again;
// computeSize then chooses the shown text, a pointer to one of the three that owns nothing.
// Whether there is an address decides much of the rest: with one, the text uses the system font;
// without one, it may be wrapped in a bitmap font. Drawing relies on the shown text and text
// height left by the last layout.
constexpr const char* kSource = ".\\qvf_gadget_url";

bool Empty(const WCHAR* t) { return !t || !t[0]; }

// One stored text: a u16 count of units with the terminator (0 when absent), then the units.
// Reading fills *read with a terminated copy (null for 0) whatever the stored units hold.
[[nodiscard]] QVStatus SerialiseText(QVStream* stream, const WCHAR* text, std::unique_ptr<WCHAR[]>* read) {
  // The count includes the terminator, so a null text is 0, an empty one 1 and a two-letter one 3.
  uint16_t units = text ? uint16_t(QVFStrLenW(text) + 1) : 0;
  QVStatus r = QVStreamSerialiseU16(stream, &units, 1);
  if (r < 0) return r;
  if (QVStreamDirection(stream) != 1) {
    if (!units) return 0;
    return QVStreamSerialiseChars(stream, units, const_cast<WCHAR*>(text), 1);
  }
  read->reset();
  if (!units) return 0;
  // One unit more than stored: a count of 3 allocates 4, and the added terminator goes at index 3.
  std::unique_ptr<WCHAR[]> copy(new (std::nothrow) WCHAR[size_t(units) + 1]);
  if (!copy) return QVSTATUS_NOMEMORY;
  r = QVStreamSerialiseChars(stream, units, copy.get(), 1);
  if (r < 0) return r;
  copy[units] = 0;
  *read = std::move(copy);
  return 0;
}
}  // namespace

CQVFObject* QVFCreateGadgetURL() { return new (std::nothrow) CQVFGadgetURL; }

CQVFGadgetURL::CQVFGadgetURL() {
  setName(kTypeName);
  m_focusable = 1;  // whether it takes the focus is acceptsFocus's answer
}

CQVFGadgetURL::~CQVFGadgetURL() {
  // m_shown is not freed, as it only points at one of these three.
  delete[] m_caption;
  delete[] m_address;
  delete[] m_altText;
}

QVStatus CQVFGadgetURL::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  const QVFUrlDesc* u = desc ? &desc->part.url : nullptr;
  if (desc) {
    // The descriptor's fields are taken before the texts, because each setter below runs a layout
    // that uses them. Without a descriptor the setters clear all three texts.
    takeCommon(*desc);
    m_normalColour = u->normalColour;
    m_focusedColour = u->focusedColour;
    m_pressedColour = u->pressedColour;
    m_font = u->font;
    m_requestedWidth = u->width;
  }
  setCaption(u ? u->caption : nullptr);
  setURL(u ? u->address : nullptr);
  setAltText(u ? u->altText : nullptr);
  return 0;
}

void CQVFGadgetURL::replace(WCHAR** field, const WCHAR* text) {
  markDirty();
  WCHAR* copy = QVFCopyText(text);  // before freeing: the text may be one of our own
  delete[] * field;
  *field = copy;
  // Needed even when the size stays the same: m_shown may still point at the freed text until
  // computeSize chooses again.
  layout();
}

void CQVFGadgetURL::setCaption(const WCHAR* text) { replace(&m_caption, text); }
void CQVFGadgetURL::setURL(const WCHAR* text) { replace(&m_address, text); }
void CQVFGadgetURL::setAltText(const WCHAR* text) { replace(&m_altText, text); }

void CQVFGadgetURL::layout() {
  CQVFGadget::layout();
  computeSize();
}

void CQVFGadgetURL::computeSize() {
  int32_t w = 0, h = 0;
  // With an address the caption is shown, else the alternative text, else the address itself;
  // without one the alternative text comes before the caption.
  m_hasAddress = Empty(m_address) ? 0 : 1;
  if (m_hasAddress)
    m_shown = !Empty(m_caption) ? m_caption : !Empty(m_altText) ? m_altText : m_address;
  else
    m_shown = !Empty(m_altText) ? m_altText : m_caption;
  int32_t available = m_requestedWidth;
  if (m_requestedWidth == 0xFFFF) {
    const CQVFGadgetHandler* in = originHandler();
    const int32_t container = in ? in->absoluteRect().w : 0;
    const int32_t ax = m_xAnchor.position;
    // The width left for wrapping when none was requested. Right-aligned text ends at the anchor;
    // centred text gets twice the distance to the nearer edge, so in a container of 320 an anchor
    // at 100 gives 200 and one at 250 gives 140.
    if (m_alignment == 2)
      available = ax;
    else if (m_alignment == 1)
      available = ax < container / 2 ? 2 * ax : 2 * (container - ax);
    else
      available = container - ax;
  }
  m_textHeight = 0;
  if (systemFontCase()) {
    if (m_graphics) {
      const bool selected = m_graphics->setSystemFont(0) >= 0;
      h = m_graphics->systemCharHeight();
      w = m_requestedWidth != 0xFFFF ? m_requestedWidth : m_graphics->systemTextWidth(m_shown);
      if (selected) m_graphics->restoreSystemFont();
    }
  } else if (!Empty(m_shown) && m_fonts) {
    QVRect box{0, 0, 0, 0};
    int32_t longest = 0;
    m_fonts->measureWrappedText(m_shown, m_font, available, &box, &longest, nullptr);
    w = box.w;
    m_textHeight = uint16_t(box.h);
  }
  // m_textHeight stays 0 in the system font, so the character height decides there.
  h = std::max<int32_t>(h, m_textHeight) + 2 * m_padding;
  w += 2 * m_padding;
  int32_t x = m_xAnchor.position;
  if (m_alignment == 1) x -= w / 2;
  if (m_alignment == 2) x -= w;
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(w), int16_t(h)};
  markDirty();
}

void CQVFGadgetURL::draw(const QVRect& screen, uint8_t alpha) {
  CQVFGraphics* g = m_graphics;
  if (!g || !g->isDirty(screen)) return;
  if (systemFontCase()) {
    uint16_t colour = m_normalColour;
    if (m_pressed)
      colour = m_pressedColour;
    else if (m_focused && m_focusedColour != 0xFFFF)
      colour = m_focusedColour;
    if (colour == 0xFFFF || Empty(m_shown)) return;  // no colour to draw in
    // System text is drawn at once while other drawing waits in the pipe, so the queue is run
    // first; otherwise a background queued earlier would later cover the text.
    g->flush();
    const bool selected = g->setSystemFont(0) >= 0;
    (void)g->drawSystemText(m_shown, int16_t(screen.x + m_padding), int16_t(screen.y + m_padding), 0,
                            uint8_t(colour));
    if (selected) g->restoreSystemFont();
    return;
  }
  if (Empty(m_shown) || !m_fonts) return;
  const int32_t lineH = m_fonts->fontHeight(m_font);
  const int32_t len = QVFStrLenW(m_shown);
  std::unique_ptr<WCHAR[]> line(new (std::nothrow) WCHAR[size_t(len) + 1]);
  if (!line) return;
  int32_t y = screen.y + (screen.h - m_textHeight) / 2;
  int32_t pos = 0;
  while (pos < len && y <= screen.y + screen.h) {
    const int32_t n = m_fonts->fitChars(m_shown, pos, screen.w, m_font, false);
    // Stops the loop when not even one character fits, since pos would never advance.
    if (n <= 0) break;
    std::copy(m_shown + pos, m_shown + pos + n, line.get());
    line[n] = 0;
    m_fonts->drawText(line.get(), screen.x, int16_t(y), screen.w, uint16_t(m_alignment), m_font, alpha);
    y += lineH;
    pos += n;
    // The blank or newline the line broke at is dropped, so the next line does not start with it.
    // At the end of the text this reads the terminator.
    if (m_shown[pos] == u' ' || m_shown[pos] == u'\n') ++pos;
    if (lineH <= 0) break;
  }
}

void CQVFGadgetURL::drawFocus(const QVRect& screen, uint8_t alpha) {
  if (m_focusedColour == 0xFFFF) CQVFGadget::drawFocus(screen, alpha);
}

QVStatus CQVFGadgetURL::handleKey(uint16_t key, uint8_t flag) {
  if (!flag || key != QVFKEY_ENTER) return QVSTATUS_NOTHANDLED;
  launch();
  return QVSTATUS_HANDLED;
}

QVStatus CQVFGadgetURL::handlePen(uint32_t type, int16_t x, int16_t y) {
  const bool inside = x >= m_rect.x && x <= m_rect.x + m_rect.w && y >= m_rect.y && y <= m_rect.y + m_rect.h;
  if (!inside) {
    // A pen event outside drops the press, so sliding off and back before releasing does not
    // launch.
    if (m_pressed) {
      m_pressed = 0;
      markDirty();
    }
    return QVSTATUS_NOTHANDLED;
  }
  if (type == QVFPEN_DOWN) {
    m_pressed = 1;
    markDirty();
  } else if (type == QVFPEN_UP && m_pressed) {
    m_pressed = 0;
    markDirty();
    launch();
  }
  return QVSTATUS_HANDLED;
}

void CQVFGadgetURL::launch() {
  if (m_hasAddress) (void)QVLaunchAddress(m_address);  // a refused or failed start is not reported
}

QVStatus CQVFGadgetURL::serialise(QVStream* stream) {
  std::unique_ptr<WCHAR[]> read[3];
  const WCHAR* texts[3] = {m_caption, m_address, m_altText};
  for (int i = 0; i < 3; ++i) {
    const QVStatus r = SerialiseText(stream, texts[i], &read[i]);
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  const QVStatus r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  // Taken only once the whole state has read.
  if (QVStreamDirection(stream) == 1) {
    setCaption(read[0].get());
    setURL(read[1].get());
    setAltText(read[2].get());
  }
  return 0;
}
