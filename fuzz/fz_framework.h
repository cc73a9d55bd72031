// Shared pieces of the fuzz targets that start the framework: a mode-68 application with a
// plain layout table (entry n is n pixels below 248; the top entries describe 240x320) and a
// font manager of fixed metrics, so the readers are fuzzed without any built content.
#pragma once

#include <cstdint>

#include "qvf/qvf_application.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_layout.h"

namespace fz {

inline const QVFLayoutTable& PlainLayout() {
  static const QVFLayoutTable table = [] {
    QVFLayoutTable t{};
    for (int i = 0; i < 248; ++i) t.entries[i] = int16_t(i);
    t.entries[QVF_LAYOUT_HALF_WIDTH] = 120;
    t.entries[QVF_LAYOUT_DESIGN_HEIGHT] = 320;
    t.entries[QVF_LAYOUT_DESIGN_WIDTH] = 240;
    return t;
  }();
  return table;
}

// The framework's application in screen mode 68 over the plain layout table.
class ModeApp : public CQVFApplication {
 public:
  uint16_t getScreenModes(const QVScreenMode** table) override {
    static const QVScreenMode kModes[] = {{68, 16, 240, 320, 0, 86, 64}};
    *table = kModes;
    return 1;
  }
  const QVFLayoutTable* selectLayoutTable(uint16_t) override { return &PlainLayout(); }
};

// Lines 10 high, spaces 6 wide, no spacing between characters.
class FixedFonts : public CQVFFontManager {
 public:
  using CQVFFontManager::CQVFFontManager;
  uint16_t fontHeight(uint16_t) override { return 10; }
  uint16_t spaceWidth(uint16_t) override { return 6; }
  uint16_t charSpacing(uint16_t) override { return 0; }
};

}  // namespace fz
