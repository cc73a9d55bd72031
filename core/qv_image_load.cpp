// Table-plane images by id: the 'aPLN' resource through the resource sources. The executable
// carries no bitmap resources here, so its bitmap form always answers "not found".
#include "core/qv_image.h"
#include "core/qv_resource.h"

QVStatus QVLoadPlanes(QVPlane*, uint16_t) { return QVSTATUS_NOTFOUND; }

QVStatus QVLoadPlaneFromPln(QVPlane* plane, uint16_t resourceId, uint8_t noMask) {
  QVResource h = QVGetResourceManager()->getResource(QV_FOURCC('a', 'P', 'L', 'N'), resourceId, false);
  if (!h) return QVSTATUS_NOTFOUND;
  const QVByteReader bytes = h->reader();
  const QVStatus st = h->hasData() ? QVLoadPlaneFromPLNMemPtr(plane, bytes.data(), bytes.size(), noMask)
                                   : QVStatus(QVSTATUS_FAILED);
  return st;
}
