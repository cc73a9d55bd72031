// CQVFGadgetScrollText: sizing from the requested box and the wrapped text, drawing of the
// visible lines and the scroll bar, and scrolling by keys, arrows and the track.
#include "qvf/qvf_gadget_scrolltext.h"

#include <new>

#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_string.h"

namespace {
// Turns a requested box and a text into a wrapped view that scrolls by whole lines. computeSize
// measures the text, decides whether a bar is needed and leaves the wrap width, line counts, line
// buffer and bar geometry that drawing and input rely on, so it has to run again after a change of
// text or position. Keys and pen then move the first line and the held arrows and mark the gadget
// dirty. draw wraps the text again from its start and skips the lines above the first one.
constexpr const char* kSource = ".\\qvf_gadget_scrolltext";

// Both edges count: with x = 10 and w = 20 the columns 10 to 30 are inside.
bool Inside(const QVRect& r, int32_t x, int32_t y) {
  return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}
}  // namespace

CQVFObject* QVFCreateGadgetScrollText() { return new (std::nothrow) CQVFGadgetScrollText; }

CQVFGadgetScrollText::CQVFGadgetScrollText() { setName(kTypeName); }
CQVFGadgetScrollText::~CQVFGadgetScrollText() { delete[] m_line; }

QVStatus CQVFGadgetScrollText::serialise(QVStream* stream) {
  const QVStatus r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  return 0;
}

QVStatus CQVFGadgetScrollText::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  const WCHAR* text = nullptr;
  if (desc) {
    takeCommon(*desc);
    const QVFScrollTextDesc& s = desc->part.scrollText;
    text = s.text;
    m_requestedWidth = s.width;
    m_requestedHeight = s.height;
    m_font = s.font;
    m_frameColour = s.frameColour;
    m_frameAlpha = s.frameAlpha;
    m_backgroundColour = s.backgroundColour;
    m_backgroundAlpha = s.backgroundAlpha;
    m_look = s.scroll;
  }
  // setText already sizes the box once. layout sizes it again after the base layout has run, and
  // that second pass gives the final rectangle.
  setText(text);
  layout();
  return 0;
}

void CQVFGadgetScrollText::layout() {
  CQVFGadget::layout();
  computeSize();
}

void CQVFGadgetScrollText::computeSize() {
  CQVFGraphics* g = m_graphics;
  const int32_t lineHeight = m_fonts ? m_fonts->fontHeight(m_font) : 0;
  const int32_t ax = m_xAnchor.position, ay = m_yAnchor.position;
  int32_t width = m_requestedWidth, height = m_requestedHeight;
  // The container: the enclosing handler's screen rectangle; the graphics area's height when
  // that has none or fits itself to its children.
  const CQVFGadgetHandler* in = originHandler();
  const QVRect container =
      in && in != static_cast<const CQVFGadget*>(this) ? in->absoluteRect() : QVRect{0, 0, 0, 0};
  // 0xFFFF asks for the space from the anchor down to the container's bottom: a container 240 high
  // and an anchor at 40 give 200.
  if (m_requestedHeight == 0xFFFF) {
    int32_t ch = container.h;
    if (ch == 0 || (in && in->height() == 0xFFFF)) ch = g ? g->screenHeight() : 0;
    height = ch - ay;
  }
  if (m_requestedWidth == 0xFFFF) {
    const int32_t cw = container.w;
    // A width of 0xFFFF takes what the alignment leaves: everything left of the anchor, twice the
    // shorter side when centred, or the rest to the right. Centred in a container 320 wide, an
    // anchor at 100 gives 200 and one at 250 gives 140.
    if (m_alignment == 2)
      width = ax;
    else if (m_alignment == 1)
      width = ax < cw / 2 ? 2 * ax : 2 * (cw - ax);
    else
      width = cw - ax;
  }
  // The whole lines that fit, from the final height (a line height of 0 fits none).
  const int32_t inner = height - 2 * m_padding;
  // A height of 100 with padding 4 and lines of 12 gives 92 / 12 = 7; a partly fitting line is not
  // counted.
  m_visibleLines = uint16_t(lineHeight > 0 && inner > 0 ? inner / lineHeight : 0);
  m_scrollBar = 1;
  int32_t wrap = width - 2 * m_padding - 2;
  if (m_look.upArrow != 0xFFFF && g)
    wrap -= g->blobWidth(m_look.upArrow);
  else
    m_scrollBar = 0;

  // The buffer is as long as the longest wrapped line, so a new wrapping needs a new one. If the
  // allocation fails, m_line stays null and draw returns early.
  delete[] m_line;
  m_line = nullptr;
  m_lineCapacity = 0;
  if (m_text && m_text[0] && m_fonts) {
    QVRect box{0, 0, 0, 0};
    int32_t longest = 0, lines = 0;
    m_fonts->measureWrappedText(m_text, m_font, wrap, &box, &longest, &lines);
    // The first measurement leaves room for the bar. If the text fits even so, the bar goes and
    // the text is measured again at the wider wrap, so that the line count and buffer match what
    // draw will wrap.
    if (m_scrollBar && inner >= box.h) {
      m_scrollBar = 0;
      wrap = width - 2 * m_padding - 2;
      m_fonts->measureWrappedText(m_text, m_font, wrap, &box, &longest, &lines);
    }
    m_wrapWidth = uint16_t(box.w);
    m_textHeight = uint16_t(box.h);
    m_lineCount = uint16_t(lines);
    m_line = new (std::nothrow) WCHAR[size_t(longest) + 1];
    if (m_line) m_lineCapacity = uint16_t(longest + 1);
  } else {
    m_wrapWidth = 0;
    m_textHeight = 0;
    m_lineCount = 0;
    m_scrollBar = 0;  // nothing to scroll
    height = 0;
  }
  if (m_scrollBar)
    m_bar.place(g, m_look, width, height);
  else
    m_bar = QVFScrollBarGeometry{};

  int32_t x = ax;
  // The anchor marks the centre or the right edge here: at 160, a box 100 wide starts at 110 or at
  // 60.
  if (m_alignment == 1) x -= width / 2;
  if (m_alignment == 2) x -= width;
  m_rect = QVRect{int16_t(x), int16_t(ay), int16_t(width), int16_t(height)};
}

void CQVFGadgetScrollText::draw(const QVRect& screen, uint8_t alpha) {
  CQVFGraphics* g = m_graphics;
  if (!g || !m_fonts || !m_text || !m_text[0] || !m_line || !g->isDirty(screen)) return;
  QVFFillDirtyPart(g, screen, m_backgroundAlpha, m_backgroundColour);
  g->frameRect(screen, 1, m_frameAlpha, m_frameColour);
  const int32_t lineHeight = m_fonts->fontHeight(m_font);
  const int32_t bottom = screen.y + screen.h;
  int32_t pos = 0, line = 0, y = screen.y;
  // Lines above m_firstLine are still measured, because the start of a line is known only from the
  // lengths of those before it.
  int32_t n = m_fonts->fitChars(m_text, 0, m_wrapWidth, m_font, false);
  while (n > 0) {
    if (line >= m_firstLine) {
      if (lineHeight <= 0 || y + lineHeight > bottom) break;
      const int32_t count = n < m_lineCapacity ? n : m_lineCapacity - 1;
      for (int32_t i = 0; i < count; ++i) m_line[i] = m_text[pos + i];
      m_line[count] = 0;
      m_fonts->drawText(m_line, int16_t(screen.x + 1), int16_t(y), screen.w - m_bar.width,
                        uint16_t(m_alignment), m_font, alpha);
      y += lineHeight;
    }
    ++line;
    // Spaces at the break and one newline are consumed, so the next line doesn't begin with them.
    pos += n;
    while (m_text[pos] == u' ') ++pos;
    if (m_text[pos] == u'\n') ++pos;
    n = m_fonts->fitChars(m_text + pos, 0, m_wrapWidth, m_font, false);
  }
  if (m_scrollBar)
    QVFDrawScrollBar(g, m_look, m_bar, screen.x, screen.y, screen.h, m_firstLine, m_visibleLines, m_lineCount,
                     m_upHeld != 0, m_downHeld != 0);
}

QVStatus CQVFGadgetScrollText::handleKey(uint16_t key, uint8_t flag) {
  if (!flag) return QVSTATUS_NOTHANDLED;
  if (key == QVFKEY_UP && m_firstLine > 0) {
    --m_firstLine;
    markDirty();
    return QVSTATUS_HANDLED;
  }
  // With 7 of 10 lines visible the first line stops at 3. At either end the key is reported as not
  // handled.
  if (key == QVFKEY_DOWN && m_firstLine + m_visibleLines < m_lineCount) {
    ++m_firstLine;
    markDirty();
    return QVSTATUS_HANDLED;
  }
  return QVSTATUS_NOTHANDLED;
}

void CQVFGadgetScrollText::releaseArrows() {
  m_upHeld = 0;
  m_downHeld = 0;
}

QVStatus CQVFGadgetScrollText::handlePen(uint32_t type, int16_t x, int16_t y) {
  if (!Inside(m_rect, x, y)) {
    // Leaving the box drops a held arrow, so a release outside doesn't scroll.
    if (m_upHeld || m_downHeld) {
      releaseArrows();
      markDirty();
    }
    return QVSTATUS_NOTHANDLED;
  }
  markDirty();
  if (!m_scrollBar || x < m_rect.x + m_bar.x) {
    releaseArrows();
    return QVSTATUS_HANDLED;
  }
  const bool press = type == QVFPEN_DOWN || type == QVFPEN_MOVE;
  // An arrow scrolls on release, and only if it was held. A move counts as a press, so sliding
  // onto the arrow holds it too.
  if (y <= m_rect.y + m_bar.upHeight) {
    m_downHeld = 0;
    if (press) {
      m_upHeld = 1;
    } else if (type == QVFPEN_UP && m_upHeld) {
      m_upHeld = 0;
      if (m_firstLine > 0) --m_firstLine;
    }
    return QVSTATUS_HANDLED;
  }
  if (y < m_rect.y + m_bar.downY) {
    releaseArrows();
    m_firstLine = QVFTrackRow(y - m_rect.y, m_bar, m_visibleLines, m_lineCount);
    return QVSTATUS_HANDLED;
  }
  m_upHeld = 0;
  if (press) {
    m_downHeld = 1;
  } else if (type == QVFPEN_UP && m_downHeld) {
    m_downHeld = 0;
    if (m_firstLine + m_visibleLines < m_lineCount) ++m_firstLine;
  }
  return QVSTATUS_HANDLED;
}

void CQVFGadgetScrollText::setValue(uint32_t stringId) {
  CQVFResourceManager* res = m_resourceManager;
  const uint16_t n = res ? res->getStringLength(uint16_t(stringId)) : 0;
  if (n == 0) {
    setText(nullptr);
    return;
  }
  auto* buffer = new (std::nothrow) WCHAR[size_t(n) + 1];
  if (!buffer) return;
  res->getString(uint16_t(stringId), buffer, uint16_t(n + 1));
  setText(buffer);
  // The base setText keeps its own copy, so this buffer can go.
  delete[] buffer;
}

void CQVFGadgetScrollText::setText(const WCHAR* text) {
  // Marked before and after, since the new size may cover a different area than the old one.
  markDirty();
  CQVFGadget::setText(text);
  // computeSize doesn't adjust m_firstLine, so a position from a longer text could lie past the
  // new end.
  m_firstLine = 0;
  computeSize();
  markDirty();
}

void CQVFGadgetScrollText::replaceText(const WCHAR* token, const WCHAR* replacement) {
  markDirty();
  CQVFGadget::replaceText(token, replacement);
  m_firstLine = 0;
  computeSize();
  markDirty();
}
