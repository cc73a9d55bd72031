// The pixel loops under all drawing: fills (opaque, blended, additive), vertical gradients,
// masked sprite copies with their clipping, single-pixel blends, plotting, lines, the colour
// table and the small rectangle and colour helpers. All work on the drawing plane.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "core/qv_plane.h"

constexpr uint16_t QV_DRAW_ADDITIVE = 0x4000;  // flags: add instead of blend
constexpr uint16_t QV_ALPHA_OPAQUE = 256;

// 256 colours 0x00BBGGRR for indexed colours (text, indexed fills, borders, closest colour).
extern const uint32_t g_colourTable[256];

// The blend arithmetic on one RGB565 pixel, as every loop uses it. Spread form: green in bits
// 21-26, red 11-15, blue 0-4, with free bits above each so one multiplication serves all three.
constexpr uint32_t QV_SPREAD_MASK = 0x07E0F81F;
inline uint32_t QVSpread565(uint32_t p) { return (p | p << 16) & QV_SPREAD_MASK; }
inline uint16_t QVFold565(uint32_t v) {
  v &= QV_SPREAD_MASK;
  return uint16_t(v | v >> 16);
}
// d + (s - d) x a / 32 per channel (rounded down), a = 0..32.
inline uint16_t QVBlend565(uint16_t d, uint32_t spreadSource, uint32_t a) {
  uint32_t sd = QVSpread565(d);
  return QVFold565(sd + (((spreadSource - sd) * a) >> 5));
}
// d + addend per channel, saturating; addend is a spread value whose channels fit their fields.
inline uint16_t QVAddSat565(uint16_t d, uint32_t spreadAddend) {
  uint32_t s = QVSpread565(d) + spreadAddend;
  if (s & (1u << 5)) s |= 0x1F;
  if (s & (1u << 16)) s |= 0xF800;
  if (s & (1u << 27)) s |= 0x07E00000;
  return QVFold565(s);
}
// The spread addend of a colour at an alpha: s x (alpha >> 4) / 16 per channel.
inline uint32_t QVAddend565(uint16_t colour, uint32_t alpha) {
  return ((QVSpread565(colour) * (alpha >> 4)) >> 4) & QV_SPREAD_MASK;
}

// Fills of the drawing plane, x1 and y1 exclusive; the callers clip to the plane.
void QVLLFill16BPP(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour, uint16_t flags,
                   uint16_t alpha);
void QVLLFill32BPP(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint32_t argb, uint16_t flags,
                   uint16_t alpha);
void QVLLFill8BPP(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint8_t value);
void QVLLClear16BPP(uint16_t value, int which);
void QVClearDrawPlane(uint16_t value);
void QVLLClear8BPP(uint8_t value);
void QVLLGradientFill16BPP(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t topColour,
                           uint16_t bottomColour, uint16_t flags, uint16_t alpha);

// Fills by a colour value 0x00BBGGRR or a colour-table index, clipped to the drawing plane.
void QVFillDrawPlaneRGB(uint32_t colourRef);
void QVFillRectRGB(uint32_t colourRef, const QVRect* rect);
void QVFillDrawPlaneIndexed(uint8_t index);
void QVFillRectIndexed(uint8_t index, const QVRect* rect);
uint16_t QVColourRefTo565(uint32_t colourRef);

// Copies into the drawing plane.
[[nodiscard]] QVStatus QVSpriteDraw(const QVPlane* plane, int16_t srcX, int16_t srcY, int16_t dstX,
                                    int16_t dstY, int16_t width, int16_t height);
void QVLLSpriteCopy16BPP(const QVPlane* source, QVPlane* destination, int16_t srcX, int16_t srcY,
                         int16_t width, int16_t height, int16_t dstX, int16_t dstY);
void QVLLSpriteCopy32BPP(const QVPlane* source, QVPlane* destination, int16_t srcX, int16_t srcY,
                         int16_t width, int16_t height, int16_t dstX, int16_t dstY);
void QVLLSpriteCopy8BPP(const QVPlane* source, QVPlane* destination, int16_t srcX, int16_t srcY,
                        int16_t width, int16_t height, int16_t dstX, int16_t dstY, const uint8_t* table);
void QVLLOffsetCopy16BPP(const QVPlane* source, QVPlane* destination, int16_t srcX, int16_t srcY,
                         int16_t width, int16_t height, int16_t dstX, int16_t dstY, int16_t dRed,
                         int16_t dGreen, int16_t dBlue);
// Clips a copy against both planes: 0 nothing to copy, 1 clipped, 2 whole.
int QVClipCopy(const QVPlane* source, const QVPlane* destination, int16_t* srcX, int16_t* srcY, int16_t* dstX,
               int16_t* dstY, int16_t* width, int16_t* height);

// The sprite clip rectangle (library state) used by the sprite draw and the rotated blitters.
struct QVSpriteClip {
  uint8_t enabled;
  QVRect rect;
};
extern QVSpriteClip& g_spriteClip;
void QVSetClipRect(const QVRect* rect);
void QVSetClipRectXYWH(int16_t x, int16_t y, int16_t w, int16_t h);
void QVDisableClipRect();

// Pixels.
void QVBlendAddPixel565(uint16_t* pixel, uint16_t colour, uint16_t alpha);
void QVBlendARGBPixel(uint32_t* pixel, uint32_t argb, uint16_t alpha);
struct QVPlotPoint {
  int16_t x, y;
  uint16_t colour;
};
void QVLLPlot(int16_t x, int16_t y, uint16_t colour);
void QVLLPlotMany(const QVPlotPoint* list, int count);
void QVPlot(int16_t x, int16_t y, uint16_t colour);
void QVPlotMany(const QVPlotPoint* list, int count);
// A one-pixel line from (x0, y0) towards (x1, y1), the end point itself not drawn; clipped.
void QVDrawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour);

// Small utilities.
void QVRGB565ToRGB(uint16_t colour, uint8_t* r, uint8_t* g, uint8_t* b);
struct QVRGBRecord {
  uint8_t unused, red, green, blue;
};
uint8_t QVClosestColour(const QVRGBRecord* rgb);
uint8_t QVGetColourIndex(uint8_t r, uint8_t g, uint8_t b);
uint8_t QVPointInRect(int16_t x, int16_t y, const QVRect* rect);
void QVIntersectRect(const QVRect* a, const QVRect* b, QVRect* out);
void QVSetRect(QVRect* rect, int16_t x, int16_t y, int16_t w, int16_t h);
void QVCopyRect(const QVRect* from, QVRect* to);
