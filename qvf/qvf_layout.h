// The screen-mode records the application offers and the current layout table: 256 signed
// 16-bit values from which all artwork is placed (entry 255 the design width, 254 the height).
#pragma once

#include <cstdint>

#include "core/qv_modes.h"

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
