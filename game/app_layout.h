// The game's screen modes and their layout tables with the scaler factors of each mode.
#pragma once

#include <cstdint>

#include "qvf/qvf_layout.h"

constexpr uint16_t APP_SCREEN_MODE_COUNT = 8;

// The eight screen modes in the order the graphics service considers them.
extern const QVScreenMode g_appScreenModes[APP_SCREEN_MODE_COUNT];

// Layout-unit factors of a mode per axis (units = pixels x factor); 128 for an unknown code.
struct CAppModeScale {
  uint16_t modeCode;
  uint16_t xFactor;
  uint16_t yFactor;
};
CAppModeScale AppModeScale(uint16_t modeCode);

// The layout tables of the eight modes in the order of g_appScreenModes, generated at build time
// from content/src/layouts.csv (edit the tables there only).
extern const QVFLayoutTable g_appLayoutTables[APP_SCREEN_MODE_COUNT];

// The layout table of a mode, or null for a code outside the mode table.
const QVFLayoutTable* AppLayoutTable(uint16_t modeCode);
