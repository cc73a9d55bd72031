// Loading table planes from their images: the executable's bitmap first, then the 'aPLN'
// image whose id is the table index. Kept apart from the table so that code using planes
// without the image loaders links without them.
#include "core/qv_plane.h"

QVStatus QVLoadPlane(uint16_t id) {
  QVPlane* slot = QVGetPlane(id, 1);
  if (!slot) return QVSTATUS_BADPLANE;
  if (slot->inUse) return QVSTATUS_OK;
  uint16_t index = uint16_t(slot - g_planeTable);
  QVStatus st = QVLoadPlanes(slot, uint16_t(QV_PLANE_ID_BASE + index));
  if (st != QVSTATUS_NOTFOUND) return st < 0 ? st : QVStatus(QVSTATUS_OK);
  return QVLoadPlaneFromPln(slot, index, (id & QV_PLANE_NOMASK) ? 1 : 0);
}

QVStatus QVReloadAllPlanes() {
  if (!g_planeTable) return QVSTATUS_OK;
  // The records are emptied through the normal delete so that their bitmaps are freed, not lost.
  (void)QVDeleteAllPlanes();  // always 0
  for (uint16_t i = 0; i < g_planeTableCount; ++i) {
    QVStatus st = QVLoadPlane(i);
    if (st < 0 && st != QVSTATUS_NOTFOUND) return st;
  }
  return QVSTATUS_OK;
}
