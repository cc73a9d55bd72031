// CAppFontManager: the framework's bitmap-font service with the metrics the game's layout
// table gives: line height, glyph spacing and the width of a blank per screen mode, in place
// of the glyphs' own sizes.
#pragma once

#include "qvf/qvf_font_manager.h"

class CAppFontManager : public CQVFFontManager {
 public:
  explicit CAppFontManager(CQVFObject* parent = nullptr) : CQVFFontManager(parent) {}

  uint16_t fontMetric7(uint16_t font) override;  // layout entry 249
  uint16_t fontMetric8(uint16_t font) override;  // layout entry 248
  uint16_t fontHeight(uint16_t font) override;   // layout entry 252
  uint16_t charSpacing(uint16_t font) override;  // layout entry 251
  uint16_t spaceWidth(uint16_t font) override;   // layout entry 250
};
