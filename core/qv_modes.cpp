// The graphics-mode choice: walks the application's modes from last to first, keeping the
// best fit among those of the display's depth that this device may use and whose art exists.
#include "core/qv_modes.h"

#include <cstdlib>

#include "core/qv_alert.h"
#include "core/qv_core_context.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_sound.h"
#include "core/qv_system.h"
#include "core/qv_window.h"
#include "platform/qv_win.h"

// Picks the screen mode that suits the display and records the current mode in the shared core
// context, which this reference aliases. Selection filters the table by code, device and depth,
// then by art, and ranks what is left with QVRateModeFit and the distance from 1:1 scale. It
// reports the choice through its outputs and does not make it current; that takes a separate call
// to QVSetGraphicsMode, which also reloads the resources.
constinit uint16_t& g_graphicsMode = g_core.graphicsMode;

void QVSetCurrentGraphicsMode(uint16_t modeCode) { g_graphicsMode = modeCode; }

uint8_t QVRateModeFit(int32_t screenWidth, int32_t screenHeight, int32_t modeWidth, int32_t modeHeight) {
  if (modeWidth == screenWidth && modeHeight == screenHeight) return 3;
  if (modeWidth == screenHeight && modeHeight == screenWidth && QVCanRotateDisplay()) return 2;
  if (modeWidth == modeHeight && (modeWidth == screenWidth || modeWidth == screenHeight)) return 1;
  return 0;
}

uint8_t QVHasGraphicsModeData(uint16_t modeCode) {
  CQVResourceManager* rm = QVGetResourceManager();
  return rm && rm->hasGraphicsMode(int16_t(modeCode)) ? 1 : 0;
}

QVStatus QVSetGraphicsMode(uint16_t modeCode) {
  // The mode is stored first, so it stays current even when there is no resource manager or the
  // reload fails.
  g_graphicsMode = modeCode;
  CQVResourceManager* rm = QVGetResourceManager();
  if (!rm) return QVSTATUS_OK;
  return rm->setGraphicsModeAndLanguage(int16_t(modeCode), rm->language());
}

QVStatus QVSelectGraphicsMode(uint16_t count, const QVScreenMode* modes, uint16_t* chosenCode,
                              uint8_t* chosenIndex, uint8_t* firstUsableIndex, uint8_t* firstWithArtIndex) {
  uint16_t code = QV_MODE_INDEX_NONE;
  uint8_t index = QV_MODE_INDEX_NONE, firstUsable = QV_MODE_INDEX_NONE, firstWithArt = QV_MODE_INDEX_NONE;
  const int32_t screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // This starting limit also bars modes rated 0 or 1 that would be enlarged 101 times or more.
  int32_t bestDistance = 204800;
  uint8_t bestRating = 0;
  uint16_t lastAccepted = 99;
  const int32_t deviceId = int32_t(QVGetDeviceId());
  const int32_t soundType = QVGetSoundDeviceType();
  const bool minusOneAccepted = soundType == 1 || soundType == 4;

  for (int i = int(count) - 1; modes && i >= 0; --i) {
    const QVScreenMode& m = modes[i];
    // Going backwards, codes must keep falling: for codes 1, 3, 2 the walk takes 2, skips 3 and
    // takes 1. The start value of 99 shuts out codes from 99 up.
    if (m.modeCode >= lastAccepted) continue;
    const int32_t f = m.deviceFilter;
    if (!(f == 0 || f == deviceId || (f == -1 && minusOneAccepted))) continue;
    if (!QVScreenSupportsMode(int16_t(m.bitsPerPixel), int16_t(m.width), int16_t(m.height))) continue;
    lastAccepted = m.modeCode;
    if (m.width == 0 || m.height == 0) continue;
    // Scales are fixed point with 2048 as 1:1. A 240 x 320 screen and a 176 x 220 mode give 2792
    // and 2978; the smaller one fits both axes, and its distance is 744.
    const int32_t sx = int32_t(int64_t(screenW) * 2048 / m.width),
                  sy = int32_t(int64_t(screenH) * 2048 / m.height);
    const int32_t scale = sx < sy ? sx : sy;
    if (firstUsable == QV_MODE_INDEX_NONE) firstUsable = uint8_t(i);
    if (!QVHasGraphicsModeData(m.modeCode)) continue;
    if (firstWithArt == QV_MODE_INDEX_NONE) firstWithArt = uint8_t(i);
    const uint8_t rating = QVRateModeFit(screenW, screenH, m.width, m.height);
    if (rating < bestRating) continue;
    bestRating = rating;
    const int32_t distance = std::abs(scale - 2048);
    // Ratings 2 and 3 win whatever their distance, so among equals the one nearest the table's
    // start is kept.
    if (rating > 1 || distance < bestDistance) {
      code = m.modeCode;
      index = uint8_t(i);
      bestDistance = distance;
    }
  }
  if (bestRating == 2 && index != QV_MODE_INDEX_NONE)
    (void)QVChooseOrientation(modes[index].width, modes[index].height);  // 1 asked, 2 suits: both go on

  if (chosenCode) *chosenCode = code;
  if (chosenIndex) *chosenIndex = index;
  if (firstUsableIndex) *firstUsableIndex = firstUsable;
  if (firstWithArtIndex) *firstWithArtIndex = firstWithArt;
  if (index != QV_MODE_INDEX_NONE) return QVSTATUS_OK;
  return firstWithArt != QV_MODE_INDEX_NONE ? QVSTATUS_NODATA : QVSTATUS_NOMODE;
}

QVStatus QVSelectGraphicsModeOrAlert(uint16_t count, const QVScreenMode* modes, uint16_t* chosenCode,
                                     uint8_t* chosenIndex) {
  // The outputs are filled in on failure too, with 99 for none.
  QVStatus st = QVSelectGraphicsMode(count, modes, chosenCode, chosenIndex, nullptr, nullptr);
  if (st == QVSTATUS_OK) return st;
  QVShowAlert(51);
  return QVSTATUS_QUIT;
}
