// 'aPLN' images and 'aBST' sets read back through the runtime (see image_readback.h).
#include "content/tool/image_readback.h"

#include "core/qv_blit.h"
#include "core/qv_blob.h"
#include "core/qv_image.h"

namespace vzpack {

// Decodes packed pictures by running the runtime's loader and drawing code and converting the
// resulting RGB565 planes to RGBA. Nonzero mask entries become alpha 0; this must follow
// FromRgb565, which sets alpha to 255. An image is loaded into one plane, while a sprite set is
// parsed and each non-empty blob drawn into its own temporary plane. The set reader borrows the
// runtime's global blob map, draw plane and clip mode and puts them back, so it must not run
// alongside other code using them.
QVStatus PlnDecode(const std::vector<uint8_t>& data, RgbaImage* image) {
  QVPlane plane{};
  const QVStatus st = QVLoadPlaneFromPLNMemPtr(&plane, data.data(), data.size(), 0);
  if (plane.inUse) {
    *image = RgbaImage(plane.width, plane.height);
    const uint16_t* px = QVGetPlaneBits(&plane, 0);
    const uint16_t* mask = QVGetPlaneBits(&plane, 1);
    for (int y = 0; y < plane.height; ++y)
      for (int x = 0; x < plane.width; ++x) {
        const size_t i = size_t(y) * size_t(plane.stride) + size_t(x);
        uint8_t* p = image->at(x, y);
        FromRgb565(px[i], p);
        if (mask && mask[i]) p[3] = 0;
      }
    (void)QVDeletePlanePtr(&plane);  // always 0 for a plane in use
  }
  return st;
}

QVStatus BlobSetDecode(const std::vector<uint8_t>& data, std::vector<BlobInput>* blobs, uint8_t* format) {
  QVBlobSet set{};
  // Parsed outside the blob map and drawn one by one into a masked scratch plane.
  QVBlob** savedMap = g_blobMap;
  const uint16_t savedCount = g_blobMapCount;
  g_blobMap = nullptr;
  g_blobMapCount = 0;
  // The status is tested only after the map is restored, so a failed parse leaves the globals as
  // they were.
  QVStatus st = set.parse(data.data(), data.size(), 0);
  g_blobMap = savedMap;
  g_blobMapCount = savedCount;
  if (st < 0) return st;
  blobs->clear();
  // The first blob's format stands for the whole set; an empty set reports 0.
  if (format) *format = set.count ? set.blobs[0].format : 0;
  QVPlane* savedDraw = g_drawPlane;
  const uint8_t savedMode = g_blobClipMode;
  g_blobClipMode = 1;
  for (uint16_t i = 0; i < set.count && st >= 0; ++i) {
    const QVBlob& b = set.blobs[i];
    BlobInput in;
    in.id = b.id;
    in.image = RgbaImage(b.width, b.height);
    if (b.width && b.height) {
      QVPlane plane{};
      st = QVCreatePlanePtr(&plane, int16_t(b.width), int16_t(b.height), 1);
      if (st < 0) break;
      uint16_t* mask = QVGetPlaneBits(&plane, 1);
      // The mask starts as all transparent, so pixels whose entry is still nonzero after the draw
      // get alpha 0.
      for (size_t k = 0; k < size_t(b.width) * b.height; ++k) mask[k] = 0xFFFF;
      g_drawPlane = &plane;
      st = _DrawBlob(&b, 0, 0, 0, 256);
      const uint16_t* px = QVGetPlaneBits(&plane, 0);
      for (int y = 0; st >= 0 && y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
          const size_t k = size_t(y) * size_t(plane.stride) + size_t(x);
          FromRgb565(px[k], in.image.at(x, y));
          if (mask[k]) in.image.at(x, y)[3] = 0;
        }
      (void)QVDeletePlanePtr(&plane);  // always 0 for a plane in use
      // The plane is deleted before leaving, and the break still passes through the restore and
      // unload below.
      if (st < 0) break;
    }
    blobs->push_back(std::move(in));
  }
  g_drawPlane = savedDraw;
  g_blobClipMode = savedMode;
  set.unload();
  return st < 0 ? st : QVStatus(QVSTATUS_OK);
}

}  // namespace vzpack
