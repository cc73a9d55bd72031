// Blob sets and blobs: sprites with a run-length transparency mask, loaded from 'aBST' sets
// into the blob map and drawn by id with alpha, additive, mirror and no-clip flags.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_image_formats.h"  // pixel formats, compressions and sizes of a set
#include "base/qv_types.h"
#include "core/qv_plane.h"

// Flags in the high bits of a blob reference; the low 11 bits are the blob id.
constexpr uint16_t QV_BLOB_ID_MASK = 0x07FF;
constexpr uint16_t QV_BLOB_VMIRROR = 0x0800;   // first row drawn at the bottom
constexpr uint16_t QV_BLOB_HMIRROR = 0x1000;   // first column drawn at the right
constexpr uint16_t QV_BLOB_NOCLIP = 0x2000;    // skip the clip rule (still kept inside the plane)
constexpr uint16_t QV_BLOB_ADDITIVE = 0x4000;  // add to the destination, saturating

struct QVBlob {
  uint8_t inUse;
  uint16_t width, height;
  uint8_t format;
  uint8_t hasMask;
  uint8_t* pixels;  // 16-bit pixels (32-bit for the 32-bit form), opaque ones only when masked
  uint8_t* mask;    // run lengths, or null
  uint32_t pixelBytes;
  uint32_t maskOffset;  // within the blob's storage: pixel bytes rounded up to even
  uint16_t id;
};

struct QVBlobSet {
  uint16_t setId;
  uint16_t count;
  QVBlob* blobs;    // owned, count records
  uint8_t* buffer;  // owned: every blob's pixels and mask
  uint32_t bufferSize;

  // Fetches ('aBST', setId) from the resource sources and parses it.
  [[nodiscard]] QVStatus load(uint16_t setId, uint8_t postLoad, uint8_t remappedOnly);
  // Parses a set of size bytes. Every blob is checked (data in range, mask rows adding up to
  // the width, opaque pixels matching the pixel amount, indices inside the palette) before any
  // enters the blob map; a damaged set answers -1 and leaves the map as it was.
  [[nodiscard]] QVStatus parse(const uint8_t* data, size_t size, uint8_t postLoad);
  [[nodiscard]] QVStatus postLoad();
  // Empties the map entries of its ids and frees its storage.
  void unload();
  // A copy whose blob i has id idBase + i, entered in the map; null when out of memory.
  QVBlobSet* copyAs(uint16_t idBase) const;
};

// The blob map (blob id -> blob) and the set list, made at graphics start-up.
extern QVBlob**& g_blobMap;
extern uint16_t& g_blobMapCount;
extern QVBlobSet**& g_blobSetList;
extern uint16_t& g_blobSetListCount;

// Blob clip: 0 none, 1 the drawing plane (initial), 2 the clip rectangle.
extern uint8_t& g_blobClipMode;
extern QVRect& g_blobClipRect;

[[nodiscard]] QVStatus QVStartGraphicsBlob();
void QVStopGraphicsBlob();

[[nodiscard]] QVStatus QVLoadBlobSet(uint16_t setId, uint8_t postLoad, uint8_t remappedOnly);
[[nodiscard]] QVStatus QVUnloadBlobSet(uint16_t setId);
[[nodiscard]] QVStatus QVPostLoadBlobSet(uint16_t setId);
[[nodiscard]] QVStatus QVCopyBlobSet(uint16_t sourceSetId, uint16_t newSetId, uint16_t idBase);
QVBlobSet* QVFindBlobSet(uint16_t setId);
// Lists a parsed set: first empty slot of the set list; -2 when full.
[[nodiscard]] QVStatus _AddBlobSet(QVBlobSet* set);
// Takes a set out of the list (not deleted).
void _RemoveBlobSet(QVBlobSet* set);

[[nodiscard]] QVStatus QVRecolourBlobSet(QVBlobSet* set, int8_t dRed, int8_t dGreen, int8_t dBlue,
                                         const QVBlobSet* reference, uint16_t keyColour);
[[nodiscard]] QVStatus QVRecolourBlobSetById(uint16_t setId, int8_t dRed, int8_t dGreen, int8_t dBlue,
                                             uint16_t referenceSetId, uint16_t keyColour);

// The map entry of blobId & 0x7FF; null outside the map.
QVBlob* QVGetBlob(uint16_t blobId);
[[nodiscard]] QVStatus QVDrawBlob(uint16_t blobRef, int16_t x, int16_t y, uint16_t flags, uint16_t alpha);
[[nodiscard]] QVStatus _DrawBlob(const QVBlob* blob, int16_t x, int16_t y, uint16_t flags, uint16_t alpha);

struct QVBlobDraw {
  uint16_t blobRef;
  int16_t x, y;
};
[[nodiscard]] QVStatus QVDrawBlobs(uint16_t count, const QVBlobDraw* list);

void QVClipBlobsToScreen();
void QVClipBlobsToRectangle(const QVRect* rect);
void QVClipBlobsToRectangleXYWH(int16_t x, int16_t y, int16_t w, int16_t h);
void QVUnclipBlobs();

// 1 when (px, py) hits an opaque pixel of the blob drawn at (blobX, blobY); the far edges are
// outside the blob.
uint8_t QVCheckForPointInBlob(uint16_t blobRef, int16_t blobX, int16_t blobY, int16_t px, int16_t py);
uint8_t _CheckForPointInBlob(const QVBlob* blob, int16_t blobX, int16_t blobY, int16_t px, int16_t py);
int32_t _FindInactiveBlob();

// The row writers: the visible part of the blob in blob coordinates (c0..c1, r0..r1 exclusive)
// is drawn with its top-left blob pixel at (x, y) of the unmirrored placement.
struct QVBlobSpan {
  int32_t c0, c1, r0, r1;
};
void QVLLDrawBlob16BPP(uint16_t* dst, uint16_t* dstMask, int32_t stride, const QVBlob* blob, int32_t x,
                       int32_t y, const QVBlobSpan& span, uint16_t flags, uint16_t alpha);
void QVLLDrawBlob32BPP(uint32_t* dst, int32_t stride, const QVBlob* blob, int32_t x, int32_t y,
                       const QVBlobSpan& span, uint16_t flags, uint16_t alpha);
