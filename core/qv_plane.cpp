// The plane table and plane records: creation and deletion of plane bitmaps (plain heap
// buffers), id lookup, the drawing plane, and drawing a table plane through the sprite copy.
#include "core/qv_plane.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/qv_app.h"
#include "core/qv_blit.h"
#include "core/qv_core_context.h"

// Plane ids resolve to records in one calloc'd array, and most calls here either manage a record's
// two bitmaps or hand the record to the sprite copy. The table, its length, the drawing plane and
// the depth are references into g_core, so this state is shared with whatever else uses that
// context. QVCreatePlaneTable has to succeed before any id resolves. Planes outside the table work
// too, through the Ptr forms.
constinit int16_t& g_screenDepth = g_core.screenDepth;
constinit QVPlane*& g_drawPlane = g_core.drawPlane;
constinit QVPlane*& g_planeTable = g_core.planeTable;
constinit uint16_t& g_planeTableCount = g_core.planeTableCount;

// Rounds up to whole words: width 5 gives 5 at depth 16 and 10 at depth 32. The cast is only sound
// for widths that QVCreatePlaneBitmap accepts.
int16_t QVPlaneStride(int16_t width) { return int16_t((int32_t(width) * g_screenDepth + 15) / 16); }

QVStatus QVCreatePlaneBitmap(QVBitmapHandle* handle, int16_t width, int16_t height) {
  if (!handle) return QVSTATUS_NOROOM;
  *handle = nullptr;
  if (width <= 0 || height <= 0) return QVSTATUS_NOROOM;
  // A plane's stride is a 16-bit count of 16-bit words: at 32 bits a pixel, a width past
  // 16383 has no stride to name it.
  const int32_t stride = (int32_t(width) * g_screenDepth + 15) / 16;
  if (stride > INT16_MAX) return QVSTATUS_NOROOM;
  size_t words = size_t(stride) * size_t(height);
  // Zeroed words matter for masks: 0 means opaque, so a new mask hides nothing.
  auto* bits = static_cast<uint16_t*>(std::calloc(words, sizeof(uint16_t)));
  if (!bits) return QVSTATUS_NOROOM;
  *handle = bits;
  return QVSTATUS_OK;
}

void QVDeletePlaneBitmap(QVBitmapHandle* handle) {
  if (!handle) return;
  std::free(*handle);
  *handle = nullptr;
}

uint16_t* QVGetBitmapBits(QVBitmapHandle handle) { return handle; }

QVStatus QVCreatePlaneTable() {
  QVFreePlaneTable();
  uint16_t count = g_startupConfig.planeTableSize ? g_startupConfig.planeTableSize : 32;
  g_planeTable = static_cast<QVPlane*>(std::calloc(count, sizeof(QVPlane)));
  // The count is still 0 here, so after a failure every lookup misses.
  if (!g_planeTable) return QVSTATUS_NOMEMORY;
  g_planeTableCount = count;
  return QVSTATUS_OK;
}

// Releases the records only, not their bitmaps, so QVDeleteAllPlanes has to run first. A drawing
// plane outside the table stays selected.
void QVFreePlaneTable() {
  if (g_drawPlane >= g_planeTable && g_drawPlane < g_planeTable + g_planeTableCount) g_drawPlane = nullptr;
  std::free(g_planeTable);
  g_planeTable = nullptr;
  g_planeTableCount = 0;
}

// Table index of an id, or -1 when it lies outside the table.
static int32_t _PlaneIndex(uint16_t id) {
  // Ids 3, 2003 and 0x47D3 (2003 with the flag) all give index 3; in a 32-entry table, 2032 gives
  // 32 and is refused.
  int32_t index = id & ~QV_PLANE_NOMASK;
  if (index >= QV_PLANE_ID_BASE) index -= QV_PLANE_ID_BASE;
  if (!g_planeTable || index < 0 || index >= g_planeTableCount) return -1;
  return index;
}

QVPlane* QVGetPlane(uint16_t id, uint8_t evenIfFree) {
  int32_t index = _PlaneIndex(id);
  if (index < 0) return nullptr;
  QVPlane* plane = &g_planeTable[index];
  // Loading passes evenIfFree, since it needs the empty slot to fill.
  if (!plane->inUse && !evenIfFree) return nullptr;
  return plane;
}

QVStatus QVCreatePlane(uint16_t id, int16_t width, int16_t height, uint8_t withMask) {
  int32_t index = _PlaneIndex(id);
  if (index < 0) return QVSTATUS_BADPLANE;
  return QVCreatePlanePtr(&g_planeTable[index], width, height, withMask);
}

QVStatus QVCreatePlanePtr(QVPlane* plane, int16_t width, int16_t height, uint8_t withMask) {
  if (!plane) return QVSTATUS_BADPLANE;
  // Nothing is read from the record before this, so it may be uninitialised; a plane that still
  // owns bitmaps must go through QVDeletePlanePtr first.
  std::memset(plane, 0, sizeof(*plane));
  QVStatus st = QVCreatePlaneBitmap(&plane->colour, width, height);
  if (st < 0) return st;
  if (withMask) {
    st = QVCreatePlaneBitmap(&plane->mask, width, height);
    if (st < 0) {
      // A plane is created whole or not at all: inUse is still 0, so the slot stays free.
      QVDeletePlaneBitmap(&plane->colour);
      return st;
    }
  }
  plane->inUse = 1;
  QVSetPlaneSize(plane, width, height);
  plane->transparent = 0;
  return QVSTATUS_OK;
}

QVStatus QVDeletePlanePtr(QVPlane* plane) {
  // A free record counts as success, which makes repeated deletes harmless and lets
  // QVDeleteAllPlanes visit every slot.
  if (!plane || !plane->inUse) return QVSTATUS_OK;
  if (plane->colour) {
    QVDeletePlaneBitmap(&plane->colour);
    QVDeletePlaneBitmap(&plane->mask);
  }
  // Drops the selection so that later drawing can't reach the freed pixels.
  if (g_drawPlane == plane) g_drawPlane = nullptr;
  std::memset(plane, 0, sizeof(*plane));
  return QVSTATUS_OK;
}

QVStatus QVDeletePlane(uint16_t id) {
  QVPlane* plane = QVGetPlane(id, 0);
  if (!plane) return QVSTATUS_BADPLANE;
  return QVDeletePlanePtr(plane);
}

QVStatus QVDeleteAllPlanes() {
  for (uint16_t i = 0; i < g_planeTableCount; ++i) (void)QVDeletePlanePtr(&g_planeTable[i]);  // always 0
  return QVSTATUS_OK;
}

QVStatus QVPlaneLoadHook(uint16_t, uint16_t) { return QVSTATUS_OK; }

void QVSetPlaneSize(QVPlane* plane, int16_t width, int16_t height) {
  plane->width = width;
  plane->height = height;
  // The stride follows the depth at this moment, so it matches the bitmap only if the depth hasn't
  // changed since allocation.
  plane->stride = QVPlaneStride(width);
}

void QVSetPlaneBitmap(QVPlane* plane, const QVBitmapHandle* handle) {
  // Stores the address without copying pixels or freeing the previous bitmap; QVDeletePlanePtr
  // later frees whatever is stored here.
  plane->colour = handle ? *handle : nullptr;
}
void QVSetPlaneMask(QVPlane* plane, const QVBitmapHandle* handle) {
  plane->mask = handle ? *handle : nullptr;
}

uint16_t* QVGetPlaneBits(const QVPlane* plane, int which) {
  if (!plane) return nullptr;
  return QVGetBitmapBits(which ? plane->mask : plane->colour);
}

QVStatus QVDrawToPlane(uint16_t id) {
  QVPlane* plane = QVGetPlane(id, 0);
  if (!plane) return QVSTATUS_BADPLANE;
  return QVDrawToPlanePtr(plane);
}

QVStatus QVDrawToPlanePtr(QVPlane* plane) {
  if (!plane) return QVSTATUS_BADPLANE;
  // No inUse check is made, and the pointer is kept, so the record must outlive its selection.
  g_drawPlane = plane;
  return QVSTATUS_OK;
}

QVPlane* QVGetDrawPlane() { return g_drawPlane; }

uint16_t QVGetPixel(uint16_t id, int16_t x, int16_t y) {
  const QVPlane* plane = QVGetPlane(id, 0);
  if (!plane || !plane->colour || x < 0 || y < 0 || x >= plane->width || y >= plane->height) return 0;
  // One word per pixel: with stride 5, column 2 of row 3 is word 17. A stored 0 looks the same as
  // a refused point.
  return plane->colour[int32_t(y) * plane->stride + x];
}

QVStatus QVDrawPlane(uint16_t id) {
  QVPlane* plane = QVGetPlane(id, 0);
  if (!plane) return QVSTATUS_BADPLANE;
  return QVSpriteDraw(plane, 0, 0, 0, 0, plane->width, plane->height);
}

QVStatus QVDrawPlanePart(uint16_t id, int16_t srcX, int16_t srcY, int16_t dstX, int16_t dstY, int16_t width,
                         int16_t height) {
  QVPlane* plane = QVGetPlane(id, 0);
  if (!plane) return QVSTATUS_BADPLANE;
  return QVSpriteDraw(plane, srcX, srcY, dstX, dstY, width, height);
}

QVStatus QVDrawPlaneRect(uint16_t id, const QVRect* srcRect, int16_t dstX, int16_t dstY) {
  QVPlane* plane = QVGetPlane(id, 0);
  // A null rectangle gets the same answer as an unknown plane.
  if (!plane || !srcRect) return QVSTATUS_BADPLANE;
  return QVSpriteDraw(plane, srcRect->x, srcRect->y, dstX, dstY, srcRect->w, srcRect->h);
}
