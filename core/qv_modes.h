// Graphics modes: the application's table of screen modes, the fit of a mode to the screen,
// and the choice of the mode whose art is present and whose scale is closest to 1:1.
#pragma once

#include <cstdint>

#include "base/qv_types.h"

// One record of the application's screen-mode table; the mode choice reads the first five.
struct QVScreenMode {
  uint16_t modeCode;  // also the graphics-mode number of the art
  uint16_t bitsPerPixel;
  uint16_t width;
  uint16_t height;
  int32_t deviceFilter;  // 0 any device, -1 only with sound device type 1 or 4, else a device id
  uint16_t xScaler;
  uint16_t yScaler;
};

constexpr uint16_t QV_GRAPHICS_MODE_NONE = 65535;
constexpr uint8_t QV_MODE_INDEX_NONE = 99;

// The current graphics mode, 65535 until one is set.
extern uint16_t& g_graphicsMode;
void QVSetCurrentGraphicsMode(uint16_t modeCode);

// 3 same size, 2 the screen turned (when the display can rotate), 1 a square mode whose side
// equals the screen's width or height, 0 otherwise.
uint8_t QVRateModeFit(int32_t screenWidth, int32_t screenHeight, int32_t modeWidth, int32_t modeHeight);
uint8_t QVHasGraphicsModeData(uint16_t modeCode);
// Makes it the current mode and reloads the resource sources' mode-specific lists.
[[nodiscard]] QVStatus QVSetGraphicsMode(uint16_t modeCode);
// Every output starts at 99 (none). 0, QVSTATUS_NODATA (art seen, none chosen) or
// QVSTATUS_NOMODE.
[[nodiscard]] QVStatus QVSelectGraphicsMode(uint16_t count, const QVScreenMode* modes, uint16_t* chosenCode,
                                            uint8_t* chosenIndex, uint8_t* firstUsableIndex,
                                            uint8_t* firstWithArtIndex);
// The choice for start-up: QVSelectGraphicsMode, and when no mode fits, alert 51 and
// QVSTATUS_QUIT.
[[nodiscard]] QVStatus QVSelectGraphicsModeOrAlert(uint16_t count, const QVScreenMode* modes,
                                                   uint16_t* chosenCode, uint8_t* chosenIndex);
