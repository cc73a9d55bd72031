// Screen geometry and presentation: where the design-size back buffer sits in the window
// (1:1 and centred when the window is 1.0-1.2 times its size, else scaled by the smaller
// ratio), the borders around it, presenting it whole or by rectangles, and the start and
// stop of the library's graphics.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "core/qv_plane.h"
#include "core/qv_window.h"
#include "platform/qv_wintypes.h"

struct QVSize16 {
  int16_t w, h;
};

// g_windowOrigin, g_scalingOn and g_presentScale are declared with the window procedure,
// which converts pen positions through them.
extern QVSize16& g_windowSize;         // usable window area; 0 x 0 until the first layout
extern QVRect& g_graphicsRect;         // the design area
extern QVRect& g_screenRect;           // what is presented: the design area or the scaled size
extern QVRect (&g_borderRects)[4];     // left, right, top, bottom, window coordinates
extern uint32_t& g_borderColour;       // colour value 0x00BBGGRR
extern uint16_t (&g_borderPlanes)[2];  // plane ids drawn over the borders; 65535 = none
extern uint8_t& g_directPixels;        // the back buffer is a 16-bit bitmap with addressable pixels

extern QVPlane& g_screenPlane;  // the back buffer
extern QVPlane& g_windowPlane;  // stands for the window: its size only; the window is g_instance's
extern QVPlane& g_scaledPlane;  // the scaled copy while scaling is on

[[nodiscard]] QVStatus QVStartGraphics();
[[nodiscard]] QVStatus QVStopGraphics();

[[nodiscard]] QVStatus QVSetScreenMode(int16_t bitsPerPixel, int16_t width, int16_t height);
[[nodiscard]] QVStatus QVSetScreenMode160(int16_t bitsPerPixel);
uint8_t QVScreenSupportsMode(int16_t bitsPerPixel, int16_t width, int16_t height);
int16_t QVGetDisplayDepth();

[[nodiscard]] QVStatus QVCreateScreenPlane(int16_t width, int16_t height);
void QVDeleteScreenPlane();
[[nodiscard]] QVStatus QVDrawToScreen();
[[nodiscard]] QVStatus QVCreateScaledPlane(int16_t width, int16_t height);
void QVDeleteScaledPlane();

const QVRect* QVLayoutScreen(uint8_t onlyIfNotLaidOut);
[[nodiscard]] QVStatus QVFlipScreen(const QVRect* rect);
[[nodiscard]] QVStatus QVFlipScreenRect(int16_t x, int16_t y, int16_t w, int16_t h);
[[nodiscard]] QVStatus QVDrawBorders();
void QVSetBorderPlanes(uint16_t firstPlaneId, uint16_t secondPlaneId);
void QVSetBorderColour(uint32_t colour);
void QVSetPaintDC(HDC dc);
HDC QVGetDrawDC();

int16_t QVGetGraphicsWidth();
int16_t QVGetGraphicsHeight();
int16_t QVGetScreenWidth();
int16_t QVGetScreenHeight();
uint8_t QVIsLandscapeScreen();

// Closest-pixel scaled copy of the back buffer's pixels into the rectangle of a destination
// (scale in 1/2048 units); rows and columns whose source falls outside are skipped.
void QVScaleCopy(const uint16_t* source, uint16_t* destination, int16_t sourceWidth, int16_t sourceHeight,
                 int16_t destinationStride, int32_t scale, const QVRect* rect);
