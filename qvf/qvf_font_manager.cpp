// CQVFFontManager: glyph lookup by character-set position, measuring, fitting from either
// end, wrapping and aligned drawing of bitmap-font text.
#include "qvf/qvf_font_manager.h"

#include <algorithm>
#include <new>

#include "qvf/qvf_graphics.h"

namespace {
// Draws and measures text whose glyphs are blobs. A font is named by the blob id of its first
// glyph, and a character's blob is that id plus the character's position in the character-set
// string. setCharacterSet must come first, since it supplies both the string and the graphics
// object; until then no glyph is found and heights are 0. Measuring, fitting and drawing all step
// by advance, so they agree on widths. The wrapping methods cut lines with fitChars, and
// drawWrappedText hands each one to drawText.
constexpr const char* kSource = ".\\qvf_font_manager";
constexpr WCHAR kApostrophe = 39;
constexpr uint16_t kHMirror = 0x1000;

// Null counts as empty text.
int32_t Length(const WCHAR* t) {
  int32_t n = 0;
  while (t && t[n]) ++n;
  return n;
}
}  // namespace

CQVFFontManager::CQVFFontManager(CQVFObject* parent) : CQVFObject(parent) {
  registerKind(QVFKIND_FONTS, this);
}

CQVFFontManager::~CQVFFontManager() { CQVFFontManager::reset(); }

QVStatus CQVFFontManager::setCharacterSet(const WCHAR* text) {
  const CQVFObject* app = static_cast<const CQVFObject*>(findByKind(QVFKIND_APPLICATION));
  if (!app) return report(kSource, 39, QVSTATUS_BADSTATE);
  CQVFGraphics* graphics = CQVFGraphics::of(app);
  if (!graphics) return report(kSource, 41, QVSTATUS_BADSTATE);
  if (!text) return report(kSource, 43, QVSTATUS_BADSTATE);
  // Reached only after all three checks, so a failed call leaves the previous character set in
  // use.
  reset();
  m_graphics = graphics;
  // Only the pointer is kept, so the caller's string must outlive its use here.
  m_charset = text;
  // Capped because m_length and the run starts are 16-bit.
  const int32_t n = std::min<int32_t>(Length(text), 0xFFFF);
  m_length = uint16_t(n);
  for (int32_t i = 0; i < n; ++i) {
    const WCHAR c = text[i];
    // Only the exact characters A, a and 0 mark the start of their runs. The first character that
    // is none of these becomes the start for "other": in "AB!" that is position 1, the B, and a
    // search for "!" from there finds it at 2.
    const int which = c == u'A' ? kUpper : c == u'a' ? kLower : c == u'0' ? kDigit : -1;
    if (which >= 0) {
      m_first[which] = uint16_t(i);
      m_present[which] = 1;
    } else if (!m_present[kOther]) {
      m_first[kOther] = uint16_t(i);
      m_present[kOther] = 1;
    }
  }
  return QVSTATUS_OK;
}

void CQVFFontManager::reset() {
  m_charset = nullptr;
  m_graphics = nullptr;
  m_length = 0;
  for (int i = 0; i < 4; ++i) {
    m_first[i] = 0;
    m_present[i] = 0;
  }
}

uint16_t CQVFFontManager::fontMetric7(uint16_t) { return 2; }
uint16_t CQVFFontManager::fontMetric8(uint16_t) { return 2; }
uint16_t CQVFFontManager::fontHeight(uint16_t font) { return m_graphics ? m_graphics->blobHeight(font) : 0; }
uint16_t CQVFFontManager::charSpacing(uint16_t) { return 1; }
// A space is as wide as the font's first glyph.
uint16_t CQVFFontManager::spaceWidth(uint16_t font) { return m_graphics ? m_graphics->blobWidth(font) : 0; }

int32_t CQVFFontManager::find(WCHAR ch, uint16_t from) const {
  for (int32_t p = from; p < m_length; ++p)
    if (m_charset[p] == ch) return p;
  return -1;
}

// A letter is looked up in the other case only when its own run is missing altogether. With font
// 500 and the set "ABC0123", "b" is sought as "B", found at 1, and gives blob 501; "2" is sought
// from position 3, found at 5, and gives 505.
uint16_t CQVFFontManager::glyphBlob(WCHAR ch, uint16_t font) const {
  if (!m_charset || font == kNoGlyph) return kNoGlyph;
  int32_t p;
  if (ch >= u'a' && ch <= u'z') {
    p = m_present[kLower] ? find(ch, m_first[kLower]) : find(WCHAR(ch - 32), 0);
  } else if (ch >= u'A' && ch <= u'Z') {
    p = m_present[kUpper] ? find(ch, m_first[kUpper]) : find(WCHAR(ch + 32), 0);
  } else if (ch >= u'0' && ch <= u'9') {
    p = find(ch, m_present[kDigit] ? m_first[kDigit] : 0);
  } else {
    p = find(ch, m_present[kOther] ? m_first[kOther] : 0);
  }
  if (p < 0) return kNoGlyph;
  // A sum past the last blob id would wrap to a low blob of another font.
  const uint32_t id = uint32_t(font) + uint32_t(p);
  return id >= kNoGlyph ? kNoGlyph : uint16_t(id);
}

int CQVFFontManager::drawGlyph(WCHAR ch, int16_t x, int16_t y, bool mirrored, uint16_t font, uint8_t alpha) {
  const uint16_t blob = glyphBlob(ch, font);
  if (blob == kNoGlyph || !m_graphics) return 0;
  m_graphics->drawBlob(blob, x, y, mirrored ? kHMirror : 0, alpha);
  return 1;
}

uint16_t CQVFFontManager::charWidth(WCHAR ch, uint16_t font) {
  const uint16_t blob = ch == u' ' ? kNoGlyph : glyphBlob(ch, font);
  // A character without a glyph takes up the width of a space.
  if (blob == kNoGlyph) return spaceWidth(font);
  return m_graphics ? m_graphics->blobWidth(blob) : 0;
}

int32_t CQVFFontManager::advance(WCHAR ch, uint16_t font) {
  int32_t w = charWidth(ch, font);
  // Spacing follows real glyphs only: a glyph 6 wide advances 7, while a missing character in a
  // font whose first glyph is 6 wide advances 6.
  if (glyphBlob(ch, font) != kNoGlyph) w += charSpacing(font);
  return w;
}

int32_t CQVFFontManager::textWidth(const WCHAR* text, uint16_t font, uint16_t maxChars) {
  int32_t w = 0;
  // The sum includes the spacing after the last glyph.
  for (uint32_t i = 0; text && i < maxChars && text[i]; ++i) w += advance(text[i], font);
  return w;
}

int32_t CQVFFontManager::fitChars(const WCHAR* text, int32_t start, int32_t width, uint16_t font,
                                  bool cutInsideWord) {
  const int32_t len = Length(text);
  if (start < 0 || start >= len) return 0;
  int32_t w = 0, lastSpace = start;
  for (int32_t i = start; i < len; ++i) {
    const WCHAR c = text[i];
    if (c == u'\n') return i - start;
    // Remembers where the line can be broken. If letters advance 7 and a space 6, "AB CD" in width
    // 25 overflows at C (27) and gives 2: the space itself is not counted, so the caller has to
    // step over it.
    if (c == u' ') lastSpace = i;
    w += advance(c, font);
    if (w > width) {
      // A first glyph wider than the line fits nothing (never a negative count).
      if (lastSpace == start || cutInsideWord) return std::max<int32_t>(0, i - 1);
      return lastSpace - start;
    }
  }
  return len - start;
}

int32_t CQVFFontManager::fitCharsBackward(const WCHAR* text, int32_t end, int32_t width, uint16_t font,
                                          bool cutInsideWord) {
  if (end < 1) return 0;
  // Clamped so that the first read is at most the terminator. Null text has length 0 and returns
  // below before it is read.
  end = std::min(end, Length(text));
  if (end < 1) return 0;
  int32_t w = 0, lastSpace = end;
  for (int32_t i = end; i >= 0; --i) {
    const WCHAR c = text[i];
    if (c == u'\n') return end - i;
    if (c == u' ') lastSpace = i;
    w += advance(c, font);
    if (w > width) {
      if (lastSpace == end || cutInsideWord) return std::max<int32_t>(0, end - i - 1);
      return end - lastSpace;
    }
  }
  return end;
}

int32_t CQVFFontManager::alignOffset(const WCHAR* text, int32_t width, uint16_t align, uint16_t font) {
  const int32_t tw = textWidth(text, font, kAllChars);
  // Text wider than the line starts at the left edge, never at a negative offset. Otherwise, for
  // text 40 wide in 100, align 1 gives 30 and align 2 gives 60.
  if (tw > width) return 0;
  if (align == 1) return (width - tw) / 2;
  if (align == 2) return width - tw;
  return 0;
}

void CQVFFontManager::measureWrappedText(const WCHAR* text, uint16_t font, int32_t width, QVRect* rect,
                                         int32_t* longestLine, int32_t* lineCount) {
  int32_t widest = 0, height = 0, longest = 0, lines = 0;
  if (text) {
    int32_t pos = 0;
    int32_t n = fitChars(text, 0, width, font, false);
    // Each pass moves pos on by at least one character, and a count of 0 ends the loop, so a width
    // too small for a glyph cannot hang it.
    while (n > 0) {
      ++lines;
      longest = std::max(longest, n);
      height += fontHeight(font);
      int32_t lw = 0;
      for (int32_t k = 0; k < n; ++k) lw += advance(text[pos + k], font);
      widest = std::max(widest, lw);
      pos += n;
      while (text[pos] == u' ') ++pos;
      // fitChars does not count the newline it stops at; left in front, it would make the next
      // count 0.
      if (text[pos] == u'\n') ++pos;
      n = fitChars(text + pos, 0, width, font, false);
    }
  }
  if (rect) {
    rect->x = rect->y = 0;
    rect->w = int16_t(widest);
    rect->h = int16_t(height);
  }
  // Counted in characters, while the rectangle's width is in drawing units. Any of the three
  // outputs may be null.
  if (longestLine) *longestLine = longest;
  if (lineCount) *lineCount = lines;
}

void CQVFFontManager::drawText(const WCHAR* text, int16_t x, int16_t y, int32_t width, uint16_t align,
                               uint16_t font, uint8_t alpha) {
  if (!text || !m_graphics) return;
  // Nothing is drawn when the text's one-line box does not touch a dirty area.
  if (!m_graphics->isDirty(x, y, int16_t(width), int16_t(fontHeight(font)))) return;
  int32_t pen = alignOffset(text, width, align, font);
  bool mirrorNext = true;  // apostrophes alternate, the first one mirrored
  for (int32_t i = 0; text[i] && pen <= width; ++i) {
    const WCHAR c = text[i];
    if (c == kApostrophe) {
      drawGlyph(c, int16_t(x + pen), y, mirrorNext, font, alpha);
      mirrorNext = !mirrorNext;
    } else if (c != u' ') {
      drawGlyph(c, int16_t(x + pen), y, false, font, alpha);
    }
    // Moves on for spaces and missing characters too, which keeps the pen in step with the width
    // that alignOffset measured.
    pen += advance(c, font);
  }
}

void CQVFFontManager::drawWrappedText(const WCHAR* text, int16_t x, int16_t y, int32_t width, int32_t height,
                                      uint16_t align, uint16_t font, uint8_t alpha) {
  if (!text) return;
  const int32_t len = Length(text);
  // drawText needs terminated text, so each line is copied here; the whole length plus one is
  // enough for any line.
  WCHAR* line = new (std::nothrow) WCHAR[size_t(len) + 1];
  if (!line) return;
  int32_t pos = 0, top = y;
  int32_t n = fitChars(text, 0, width, font, false);
  while (n > 0) {
    // Never copy more than what is left of the text.
    const int32_t count = std::min(n, len - pos);
    std::copy(text + pos, text + pos + count, line);
    line[count] = 0;
    drawText(line, x, int16_t(top), width, align, font, alpha);
    const int32_t next = top + fontHeight(font);
    // Checked after drawing, so the first line appears whatever the height. Leaving by break still
    // reaches the delete below.
    if (next > y + height) break;
    pos += count;
    if (text[pos] == u' ' || text[pos] == u'\n') ++pos;
    n = fitChars(text + pos, 0, width, font, false);
    top = next;
  }
  delete[] line;
}
