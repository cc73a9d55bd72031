// The game's screen-mode table, its scaler factors and the choice of a mode's layout table.
// The tables themselves (g_appLayoutTables) are generated at build time from
// content/src/layouts.csv. Each holds 256 signed 16-bit values; 255 is the design width, 254
// the height, 253 half the width, 248 to 252 the bitmap-font metrics.
#include "game/app_layout.h"

const QVScreenMode g_appScreenModes[APP_SCREEN_MODE_COUNT] = {
    {67, 16, 240, 240, 0, 0, 0}, {68, 16, 240, 320, 0, 0, 0}, {69, 16, 320, 240, 0, 0, 0},
    {70, 16, 320, 320, 0, 0, 0}, {74, 16, 480, 640, 0, 0, 0}, {75, 16, 640, 480, 0, 0, 0},
    {90, 16, 480, 800, 0, 0, 0}, {91, 16, 800, 480, 0, 0, 0},
};

namespace {

constexpr CAppModeScale kScales[APP_SCREEN_MODE_COUNT] = {
    {67, 86, 86}, {68, 86, 64}, {69, 64, 86}, {70, 64, 64},
    {74, 43, 32}, {75, 32, 43}, {90, 43, 26}, {91, 26, 43},
};

}  // namespace

CAppModeScale AppModeScale(uint16_t modeCode) {
  for (const CAppModeScale& s : kScales)
    if (s.modeCode == modeCode) return s;
  return {modeCode, 128, 128};
}

const QVFLayoutTable* AppLayoutTable(uint16_t modeCode) {
  for (uint16_t i = 0; i < APP_SCREEN_MODE_COUNT; ++i)
    if (g_appScreenModes[i].modeCode == modeCode) return &g_appLayoutTables[i];
  return nullptr;
}
