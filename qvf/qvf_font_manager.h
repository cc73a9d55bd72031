// CQVFFontManager: the framework's bitmap-font service. A font is a run of glyph blobs from a
// base blob id, in the order of one character-set string shared by every font; the service
// measures, fits, wraps, aligns and draws text with them through the graphics service.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"

class CQVFGraphics;

class CQVFFontManager : public CQVFObject {
 public:
  static constexpr uint16_t kNoGlyph = 0xFFFF;  // also "no font" as a base id
  static constexpr uint16_t kAllChars = 0xFFFF;

  explicit CQVFFontManager(CQVFObject* parent = nullptr);
  ~CQVFFontManager() override;

  // Keeps the text (not copied: it must outlive the manager) and the application's graphics
  // service. -50, reported, without application, graphics service or text.
  [[nodiscard]] virtual QVStatus setCharacterSet(const WCHAR* text);
  virtual void reset();
  virtual uint16_t fontMetric7(uint16_t font);
  virtual uint16_t fontMetric8(uint16_t font);
  // Line height: the height of the base blob.
  virtual uint16_t fontHeight(uint16_t font);
  // Pixels after every drawn glyph.
  virtual uint16_t charSpacing(uint16_t font);
  // Width of a space and of a character without a glyph: the base blob's width.
  virtual uint16_t spaceWidth(uint16_t font);

  // The glyph's blob id, or kNoGlyph (no set, no such character, no font, or an id past 65534).
  uint16_t glyphBlob(WCHAR ch, uint16_t font) const;
  // 1 when queued, 0 when the font has no glyph for the character.
  int drawGlyph(WCHAR ch, int16_t x, int16_t y, bool mirrored, uint16_t font, uint8_t alpha);
  uint16_t charWidth(WCHAR ch, uint16_t font);
  int32_t textWidth(const WCHAR* text, uint16_t font, uint16_t maxChars);
  // Characters from start that fit in width (see the wrapping rules); never negative.
  int32_t fitChars(const WCHAR* text, int32_t start, int32_t width, uint16_t font, bool cutInsideWord);
  int32_t fitCharsBackward(const WCHAR* text, int32_t end, int32_t width, uint16_t font, bool cutInsideWord);
  int32_t alignOffset(const WCHAR* text, int32_t width, uint16_t align, uint16_t font);
  // rect receives the widest line (w) and the total height (h); longestLine the most characters
  // on one line; lineCount (optional) the lines.
  void measureWrappedText(const WCHAR* text, uint16_t font, int32_t width, QVRect* rect, int32_t* longestLine,
                          int32_t* lineCount);
  void drawText(const WCHAR* text, int16_t x, int16_t y, int32_t width, uint16_t align, uint16_t font,
                uint8_t alpha);
  void drawWrappedText(const WCHAR* text, int16_t x, int16_t y, int32_t width, int32_t height, uint16_t align,
                       uint16_t font, uint8_t alpha);

  const WCHAR* characterSet() const { return m_charset; }
  uint16_t length() const { return m_length; }
  CQVFGraphics* graphics() const { return m_graphics; }

 private:
  enum { kUpper = 0, kLower = 1, kDigit = 2, kOther = 3 };
  int32_t advance(WCHAR ch, uint16_t font);  // width plus the spacing of a glyph
  int32_t find(WCHAR ch, uint16_t from) const;

  const WCHAR* m_charset = nullptr;  // borrowed
  uint16_t m_first[4] = {};
  uint8_t m_present[4] = {};
  uint16_t m_length = 0;
  CQVFGraphics* m_graphics = nullptr;  // borrowed from the application
};
