// Presentation state and the start and stop of graphics.
#include "core/qv_screen.h"

QVSize16 g_windowSize = {0, 0};
QVRect g_graphicsRect = {0, 0, 240, 268};
QVRect g_screenRect = {0, 0, 240, 268};
QVRect g_borderRects[4] = {};
uint32_t g_borderColour = 0;
uint16_t g_borderPlanes[2] = {65535, 65535};
uint8_t g_directPixels = 0;
int16_t g_previousWindowHeight = 0;
QVPlane g_screenPlane = {};
QVPlane g_windowPlane = {};
QVPlane g_scaledPlane = {};
