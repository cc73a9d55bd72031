// Planes: the core library's drawing surfaces (RGB565 colour pixels plus an optional mask of
// 16-bit words, 0xFFFF transparent, 0 opaque), the drawing plane and the plane table of
// numbered planes that the application loads, creates, draws and deletes.
#pragma once

#include <cstdint>

#include "base/qv_types.h"

// A plane bitmap is a plain heap buffer of 16-bit words, rows top-down, stride words per row
// (no row padding beyond the stride). The handle is the pixel address itself, so every
// bitmap's pixels are directly addressable.
typedef uint16_t* QVBitmapHandle;

struct QVPlane {
  uint8_t inUse;          // 1 once the plane has bitmaps; 0 = free slot
  int16_t width;          // pixels
  int16_t height;         // pixels
  int16_t stride;         // row length in 16-bit words
  uint16_t transparent;   // transparent palette index of an 'aPLN' image with that flag, else 0
  QVBitmapHandle colour;  // RGB565 pixels (or 0xAARRGGBB pairs of words at depth 32)
  QVBitmapHandle mask;    // mask words or null
};

// The display depth in bits per pixel; 16 here (the 32-bit drawing forms exist but nothing
// selects them).
extern int16_t& g_screenDepth;
// The plane every drawing operation writes into.
extern QVPlane*& g_drawPlane;
// The plane table and its length (the start-up record's plane-table size, 32 when 0).
extern QVPlane*& g_planeTable;
extern uint16_t& g_planeTableCount;

constexpr uint16_t QV_PLANE_ID_BASE = 2000;
constexpr uint16_t QV_PLANE_NOMASK = 0x4000;  // id flag: strip for lookup; load without a mask

// Row stride in 16-bit words for a width at the display depth: (width x bpp + 15) / 16.
int16_t QVPlaneStride(int16_t width);

// Bitmaps of width x height pixels at the display depth (zeroed). QVSTATUS_NOROOM on failure.
[[nodiscard]] QVStatus QVCreatePlaneBitmap(QVBitmapHandle* handle, int16_t width, int16_t height);
void QVDeletePlaneBitmap(QVBitmapHandle* handle);
uint16_t* QVGetBitmapBits(QVBitmapHandle handle);

[[nodiscard]] QVStatus QVCreatePlaneTable();
void QVFreePlaneTable();
// Table slot for an id (0x4000 stripped, 2000 subtracted from ids of 2000 and more); null when
// there is no table, the index is outside it, or the slot is free and evenIfFree is 0.
QVPlane* QVGetPlane(uint16_t id, uint8_t evenIfFree);

// Loads a table plane from the executable's bitmap (2000 + index, mask + 200), else from the
// 'aPLN' image whose id is the index. A plane in use is left alone (0).
[[nodiscard]] QVStatus QVLoadPlane(uint16_t id);
[[nodiscard]] QVStatus QVReloadAllPlanes();
[[nodiscard]] QVStatus QVCreatePlane(uint16_t id, int16_t width, int16_t height, uint8_t withMask);
[[nodiscard]] QVStatus QVCreatePlanePtr(QVPlane* plane, int16_t width, int16_t height, uint8_t withMask);
[[nodiscard]] QVStatus QVDeletePlanePtr(QVPlane* plane);
[[nodiscard]] QVStatus QVDeletePlane(uint16_t id);
[[nodiscard]] QVStatus QVDeleteAllPlanes();
[[nodiscard]] QVStatus QVPlaneLoadHook(uint16_t id, uint16_t flags);

void QVSetPlaneSize(QVPlane* plane, int16_t width, int16_t height);
void QVSetPlaneBitmap(QVPlane* plane, const QVBitmapHandle* handle);
void QVSetPlaneMask(QVPlane* plane, const QVBitmapHandle* handle);
// Pixel words of the colour bitmap (which 0) or of the mask (which 1); null when absent.
uint16_t* QVGetPlaneBits(const QVPlane* plane, int which);

[[nodiscard]] QVStatus QVDrawToPlane(uint16_t id);
[[nodiscard]] QVStatus QVDrawToPlanePtr(QVPlane* plane);
QVPlane* QVGetDrawPlane();

// The pixel at column x, row y of a table plane; 0 for a missing plane or a point outside it.
uint16_t QVGetPixel(uint16_t id, int16_t x, int16_t y);

// Draw a table plane into the drawing plane (through its mask, clipped).
[[nodiscard]] QVStatus QVDrawPlane(uint16_t id);
[[nodiscard]] QVStatus QVDrawPlanePart(uint16_t id, int16_t srcX, int16_t srcY, int16_t dstX, int16_t dstY,
                                       int16_t width, int16_t height);
[[nodiscard]] QVStatus QVDrawPlaneRect(uint16_t id, const QVRect* srcRect, int16_t dstX, int16_t dstY);

// Image loaders of the plane table (defined with the image decoders): the executable's bitmap
// resource with its mask at bitmapId + 200, and the 'aPLN' image of that resource id.
[[nodiscard]] QVStatus QVLoadPlanes(QVPlane* plane, uint16_t bitmapId);
[[nodiscard]] QVStatus QVLoadPlaneFromPln(QVPlane* plane, uint16_t resourceId, uint8_t noMask);
