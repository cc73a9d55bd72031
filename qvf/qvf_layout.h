// The screen-mode records the application offers and the current layout table: 256 signed
// 16-bit values from which all artwork is placed (entry 255 the design width, 254 the height).
#pragma once

#include <cstdint>

#if __has_include("core/qv_modes.h")
#include "core/qv_modes.h"
#else
// One record of the application's screen-mode table (the graphics-mode choice reads the first five).
struct QVScreenMode {
  uint16_t modeCode;
  uint16_t bitsPerPixel;
  uint16_t width;
  uint16_t height;
  int32_t deviceFilter;  // 0 any device
  uint16_t xScaler;
  uint16_t yScaler;
};
#endif

constexpr int QVF_LAYOUT_ENTRIES = 256;
constexpr int QVF_LAYOUT_DESIGN_WIDTH = 255;
constexpr int QVF_LAYOUT_DESIGN_HEIGHT = 254;
constexpr int QVF_LAYOUT_HALF_WIDTH = 253;

struct QVFLayoutTable {
  int16_t entries[QVF_LAYOUT_ENTRIES];
};

// The table of the current screen mode; null until the application has started.
extern const QVFLayoutTable* g_layoutTable;

// Layout entry n of the current table (n is kept to 0..255); 0 without a table.
inline int16_t QVFLayout(uint32_t n) { return g_layoutTable ? g_layoutTable->entries[n & 0xFF] : 0; }
