// CQVFGadgetTextEntry: sizing from the pieces, drawing, filtered editing in place in a buffer
// of the maximum length, caret placement and scrolling, the blink, composition text, and the
// text's serialisation.
#include "qvf/qvf_gadget_textentry.h"

#include <algorithm>
#include <memory>
#include <new>

#include "qvf/qvf_application.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"

namespace {
constexpr const char* kSource = ".\\qvf_gadget_textentry";
// The blink counter runs from this value down past its negative and starts again. The caret shows
// while the counter is 1 or more.
constexpr int16_t kBlinkShown = 40;

// Combines two opacities by adding what each lacks: 200 and 155 give 100, 100 and 100 give 0, and
// 255 leaves the other unchanged.
uint8_t EffectiveAlpha(int32_t look, int32_t drawing) {
  return uint8_t(std::clamp(look + drawing - 255, 0, 255));
}
}  // namespace

CQVFObject* QVFCreateGadgetTextEntry() { return new (std::nothrow) CQVFGadgetTextEntry; }

// Not focusable: the handler's focus search passes over it, and character keys reach it
// whether it has the focus or not.
CQVFGadgetTextEntry::CQVFGadgetTextEntry() { setName(kTypeName); }

QVStatus CQVFGadgetTextEntry::initialise(const CQVFGadgetDesc* desc) {
  const QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  // update() takes the time for the blink from the metrics, so the entry refuses to start without
  // them.
  m_metrics = m_application ? m_application->metrics() : nullptr;
  if (!m_metrics) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  const WCHAR* initialText = nullptr;
  if (desc) {
    takeCommon(*desc);
    const QVFTextEntryDesc& t = desc->part.textEntry;
    m_filter = t.filter;
    m_normal[0] = t.normal.left;
    m_normal[1] = t.normal.middle;
    m_normal[2] = t.normal.right;
    m_focusedPieces[0] = t.focused.left;
    m_focusedPieces[1] = t.focused.middle;
    m_focusedPieces[2] = t.focused.right;
    m_normalAlpha = t.normalAlpha;
    m_focusedAlpha = t.focusedAlpha;
    m_font = t.font;
    m_caretBlob = t.caret;
    m_requestedWidth = int16_t(t.width);
    m_maxLength = t.maxLength;
    initialText = t.text;
  }
  delete[] m_text;
  // The buffer has the maximum length plus the zero and is edited in place from then on. If it
  // cannot be had, initialise() still succeeds with a maximum of 0, and the code that touches the
  // text tests m_text.
  m_text = new (std::nothrow) WCHAR[size_t(m_maxLength) + 1];
  if (m_text)
    m_text[0] = 0;
  else
    m_maxLength = 0;
  m_length = 0;
  m_caret = 0;
  // Needs the filter, font, maximum and buffer set above. It also scrolls, but the width of the
  // text area is not known before layout(), hence the second scrollToCaret() below.
  setText(initialText);
  m_blink = kBlinkShown;
  layout();
  scrollToCaret();
  return 0;
}

void CQVFGadgetTextEntry::layout() {
  CQVFGadget::layout();
  computeSize();
}

void CQVFGadgetTextEntry::computeSize() {
  const CQVFGraphics* g = m_graphics;
  int32_t areaW = m_requestedWidth;
  int32_t w = areaW;  // without pieces: the text area alone
  int32_t h = m_fonts ? m_fonts->fontHeight(m_font) : 0;
  m_textX = 0;
  if (m_normal[0] != 0xFFFF && g) {
    const int32_t leftW = g->blobWidth(m_normal[0]), middleW = g->blobWidth(m_normal[1]);
    const int32_t rightW = g->blobWidth(m_normal[2]);
    m_textX = uint16_t(leftW);
    areaW = m_requestedWidth - rightW - leftW;
    // The box holds whole middle pieces. A requested width of 100 with ends of 10 and a middle of
    // 15 leaves 80, room for 5 middles, so the box is 95 wide before padding.
    const int32_t n = middleW > 0 && areaW > 0 ? areaW / middleW : 0;
    w = rightW + n * middleW + leftW;
    h = std::max<int32_t>(h, g->blobHeight(m_normal[0]));
  }
  m_textAreaWidth = int16_t(areaW);
  w += 2 * m_padding;
  h += 2 * m_padding;
  int32_t x = m_xAnchor.position;
  if (m_alignment == 1) x -= w / 2;
  if (m_alignment == 2) x -= w;
  m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(w), int16_t(h)};
}

void CQVFGadgetTextEntry::draw(const QVRect& screen, uint8_t alpha) {
  CQVFGraphics* g = m_graphics;
  if (!g || !g->isDirty(screen)) return;
  // The focused pieces are used when there are any; otherwise the normal ones stay and drawFocus()
  // falls back to the base class's mark.
  const bool focusedLook = m_focused && m_focusedPieces[0] != 0xFFFF;
  const uint16_t* pieces = focusedLook ? m_focusedPieces : m_normal;
  const uint8_t a = EffectiveAlpha(focusedLook ? m_focusedAlpha : m_normalAlpha, alpha);
  if (pieces[0] != 0xFFFF) {
    const int32_t leftW = g->blobWidth(pieces[0]), middleW = g->blobWidth(pieces[1]);
    const int32_t rightW = g->blobWidth(pieces[2]);
    const int32_t y = screen.y + (screen.h - g->blobHeight(pieces[0])) / 2;
    const int32_t leftX = screen.x + m_padding;
    const int32_t rightX = screen.x + screen.w - rightW - m_padding;
    g->drawBlob(pieces[0], int16_t(leftX), int16_t(y), 0, a);
    // Middles are laid from the left until the right piece begins. The last may run under that
    // piece, which is drawn afterwards and covers it. A middle of width 0 would make the loop
    // endless.
    if (middleW > 0)
      for (int32_t x = leftX + leftW; x < rightX; x += middleW)
        g->drawBlob(pieces[1], int16_t(x), int16_t(y), 0, a);
    g->drawBlob(pieces[2], int16_t(rightX), int16_t(y), 0, a);
  }
  if (!m_fonts || !m_text) return;
  const int32_t textLeft = screen.x + m_textX + m_padding;
  const int32_t lineH = m_fonts->fontHeight(m_font);
  m_fonts->drawText(m_text + m_firstVisible, int16_t(textLeft), int16_t(screen.y + (screen.h - lineH) / 2),
                    m_textAreaWidth, 0, m_font, a);
  // The caret does not depend on the focus, as characters reach the entry without it. Its centre
  // lies after the characters before it, less the font's spacing: text starting at 20, a width of
  // 48, a spacing of 2 and a caret 4 wide put it at 64.
  if (m_caretBlob != 0xFFFF && m_blink >= 1) {
    const int32_t before = std::max(0, m_caret - int32_t(m_firstVisible));
    const int32_t x = textLeft + m_fonts->textWidth(m_text + m_firstVisible, m_font, uint16_t(before)) -
                      m_fonts->charSpacing(m_font) - g->blobWidth(m_caretBlob) / 2;
    g->drawBlob(m_caretBlob, int16_t(x), int16_t(screen.y + (screen.h - g->blobHeight(m_caretBlob)) / 2), 0,
                a);
  }
}

void CQVFGadgetTextEntry::drawFocus(const QVRect& screen, uint8_t alpha) {
  if (m_focusedPieces[0] == 0xFFFF) CQVFGadget::drawFocus(screen, alpha);
}

// Marks the entry dirty just when the caret appears or disappears. From 1, a step of 5 gives -4
// and hides it; from -38 it gives -43, which restarts at 40 and shows it.
void CQVFGadgetTextEntry::update() {
  if (!m_metrics) return;
  const int64_t before = m_blink;
  // Worked out in 64 bits, so that a very long frame cannot wrap the 16-bit counter.
  const int64_t after = before - int64_t(m_metrics->frameDelta(0, 0xFFFFFFFFu));
  if (after < -kBlinkShown) {
    m_blink = kBlinkShown;
    markDirty();
    return;
  }
  m_blink = int16_t(after);
  if (before >= 1 && after <= 0) markDirty();
}

// Finds the first character to draw by fitting backwards from up to two characters after the
// caret, which keeps those in view while moving right. With the caret at 10 of 20 the end is 12,
// and if 8 characters fit, drawing starts at 4. It marks the entry dirty too, so callers need not.
void CQVFGadgetTextEntry::scrollToCaret() {
  if (m_text && m_fonts) {
    const int32_t end = std::min<int32_t>(m_caret + 2, m_length);
    const int32_t fit = m_fonts->fitCharsBackward(m_text, end, m_textAreaWidth, m_font, true);
    m_firstVisible = uint16_t(std::clamp<int32_t>(end - fit, 0, m_length));
  } else {
    m_firstVisible = 0;
  }
  markDirty();
}

// Answers the character to store, or 0 for one that is refused. The classes are tried in turn, so
// what is neither digit nor letter can still pass if the font has a glyph for it. Letters include
// the space and become capitals unless case is kept: 97 turns into 65.
WCHAR CQVFGadgetTextEntry::filtered(WCHAR c) const {
  if (c == 0) return 0;
  if ((m_filter & QVFENTRY_DIGITS) && c >= u'0' && c <= u'9') return c;
  if ((m_filter & QVFENTRY_LETTERS) && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u' ')) {
    if (!(m_filter & QVFENTRY_KEEPCASE) && c >= u'a' && c <= u'z') return WCHAR(c - 32);
    return c;
  }
  if ((m_filter & QVFENTRY_GLYPHS) && m_fonts && m_fonts->glyphBlob(c, m_font) != CQVFFontManager::kNoGlyph)
    return c;
  return 0;
}

// Takes 8 for backspace or a character that has passed filtered(). A full buffer drops the
// character.
void CQVFGadgetTextEntry::editChar(WCHAR c) {
  if (m_text) {
    if (c == 8) {
      if (m_caret > 0) {
        // The terminating zero moves along with the tail: "ABC" with the caret at 2 becomes "AC"
        // with the caret at 1.
        for (int32_t i = m_caret - 1; i < m_length; ++i) m_text[i] = m_text[i + 1];
        --m_length;
        --m_caret;
      }
    } else if (c != 0 && m_length < m_maxLength) {
      // Runs from the zero back to the caret, since going forwards would overwrite units not yet
      // moved.
      for (int32_t i = m_length; i >= m_caret; --i) m_text[i + 1] = m_text[i];
      m_text[m_caret] = c;
      ++m_length;
      ++m_caret;
    }
  }
  scrollToCaret();
}

QVStatus CQVFGadgetTextEntry::handleKey(uint16_t key, uint8_t flag) {
  if (flag) {
    if (key != QVFKEY_LEFT && key != QVFKEY_RIGHT) return QVSTATUS_NOTHANDLED;
    // Moving the caret ends the composition; otherwise the next step in handleText() would delete
    // whatever character now stands before the caret.
    m_composing = false;
    m_caret = int16_t(std::clamp<int32_t>(m_caret + (key == QVFKEY_LEFT ? -1 : 1), 0, m_length));
    scrollToCaret();
    return QVSTATUS_HANDLED;
  }
  const WCHAR c = key;
  const WCHAR stored = filtered(c);
  // Backspace does not need to pass the filter. Any other refused character is left for the caller
  // to use.
  if (stored == 0 && c != 8) return QVSTATUS_NOTHANDLED;
  m_composing = false;
  editChar(stored ? stored : c);
  return QVSTATUS_HANDLED;
}

QVStatus CQVFGadgetTextEntry::handlePen(uint32_t type, int16_t x, int16_t y) {
  if (x < m_rect.x || x > m_rect.x + m_rect.w || y < m_rect.y || y > m_rect.y + m_rect.h)
    return QVSTATUS_NOTHANDLED;
  // The caret moves on the press; later moves and the release inside the box are taken without
  // effect.
  if (type != QVFPEN_DOWN) return QVSTATUS_HANDLED;
  m_composing = false;
  // Measured from where the text is drawn, over the characters shown.
  const int32_t d = int32_t(x) - m_rect.x - m_textX - m_padding;
  // A tap at or before the start of the text puts the caret before the first character shown, and
  // scrollToCaret() then brings earlier ones into view.
  if (d < 1 || !m_text || !m_fonts) {
    m_caret = int16_t(m_firstVisible);
  } else {
    // Fitted over the shown text itself: a fit from a start index answers a cut as an index
    // into the whole text.
    const int32_t fit = m_fonts->fitChars(m_text + m_firstVisible, 0, d, m_font, true);
    m_caret = int16_t(std::min<int32_t>(m_firstVisible + fit + 2, m_length));
  }
  scrollToCaret();
  return QVSTATUS_HANDLED;
}

QVStatus CQVFGadgetTextEntry::handleText(const WCHAR* text) {
  if (!text) {
    setText(nullptr);
    return QVSTATUS_HANDLED;
  }
  const uint16_t n = QVFStrLenW(text);
  // Two units or more are a finished text and replace everything; one or none is a composition
  // step.
  if (n >= 2) {
    setText(text);
    return QVSTATUS_HANDLED;
  }
  // One composition step: the character of the previous step goes, the new one comes in.
  if (m_composing && m_caret > 0) editChar(8);
  m_composing = false;
  const WCHAR stored = n ? filtered(text[0]) : WCHAR(0);
  // The length is tested here as well as in editChar(), so that m_composing is set when a
  // character really went in. Set without one, the next step would delete an older character.
  if (stored && m_length < m_maxLength) {
    editChar(stored);
    m_composing = true;
  } else {
    scrollToCaret();
  }
  return QVSTATUS_HANDLED;
}

void CQVFGadgetTextEntry::setValue(uint32_t stringId) {
  const uint16_t id = uint16_t(stringId);
  // A value above 0xFFFF is no string id and empties the entry, instead of being cut to 16 bits
  // and loading another string.
  const uint16_t n = m_resourceManager && stringId <= 0xFFFF ? m_resourceManager->getStringLength(id) : 0;
  if (n == 0) {
    setText(nullptr);
    return;
  }
  std::unique_ptr<WCHAR[]> text(new (std::nothrow) WCHAR[size_t(n) + 1]);
  if (!text) return;
  m_resourceManager->getString(id, text.get(), uint16_t(n + 1));
  setText(text.get());
}

void CQVFGadgetTextEntry::setText(const WCHAR* text) {
  markDirty();
  if (!m_text) return;
  m_composing = false;
  // The source may be our own buffer: filtering only ever moves units down.
  uint16_t n = 0;
  // With a digits filter, "A1B2" is stored as "12" and the caret goes to 2. A null text empties
  // the entry.
  for (uint16_t i = 0; text && i < m_maxLength && text[i]; ++i)
    if (const WCHAR c = filtered(text[i])) m_text[n++] = c;
  m_text[n] = 0;
  m_length = n;
  m_caret = int16_t(n);
  scrollToCaret();
}

void CQVFGadgetTextEntry::replaceText(const WCHAR* token, const WCHAR* replacement) {
  markDirty();
  if (!m_text) return;
  m_composing = false;
  // The replacing is done in a larger copy, because the result can exceed the maximum before it is
  // cut: 6 units with a replacement of 5 need 12. The result goes back without passing the filter
  // again.
  const size_t capacity = size_t(m_length) + (replacement ? QVFStrLenW(replacement) : 0) + 1;
  std::unique_ptr<WCHAR[]> copy(new (std::nothrow) WCHAR[capacity]);
  if (!copy) return;
  QVFStrCopyW(copy.get(), m_text);
  (void)QVFStrReplaceW(copy.get(), capacity, token, replacement ? replacement : u"");
  uint16_t n = 0;
  while (n < m_maxLength && copy[n]) {
    m_text[n] = copy[n];
    ++n;
  }
  m_text[n] = 0;
  m_length = n;
  m_caret = int16_t(n);
  scrollToCaret();
}

QVStatus CQVFGadgetTextEntry::serialise(QVStream* stream) {
  const bool reading = QVStreamDirection(stream) == 1;
  // The count includes the zero, so "ABC" is stored as 4 units; without a buffer it is 0, which
  // reads back as an empty text.
  uint16_t units = m_text ? uint16_t(m_length + 1) : 0;
  QVStatus r = QVStreamSerialiseU16(stream, &units, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  std::unique_ptr<WCHAR[]> read;
  if (reading) {
    // Read into a temporary of its own, terminated whether the stored units are or not.
    read.reset(new (std::nothrow) WCHAR[size_t(units) + 1]);
    if (!read) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    r = QVStreamSerialiseChars(stream, units, read.get(), 1);
    if (r < 0) return QVF_REPORT(kSource, r);
    read[units] = 0;
  } else if (units) {
    r = QVStreamSerialiseChars(stream, units, m_text, 1);
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  // Taken only once the whole state has read: filtered, cut to the maximum, caret at the end.
  if (reading) setText(read.get());
  return 0;
}
