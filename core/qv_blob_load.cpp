// Blob sets by id: the 'aBST' resource through the resource sources, parsed with its size.
#include "core/qv_blob.h"
#include "core/qv_resource.h"

QVStatus QVBlobSet::load(uint16_t id, uint8_t postLoadFlag, uint8_t remappedOnly) {
  QVResource h = QVGetResourceManager()->getResource(QV_FOURCC('a', 'B', 'S', 'T'), id, remappedOnly != 0);
  if (!h) return QVSTATUS_NOTFOUND;
  const QVByteReader bytes = h->reader();
  QVStatus st = QVSTATUS_FAILED;
  if (g_screenDepth != 16 && g_screenDepth != 32)
    st = QVSTATUS_FAILED;
  else if (h->hasData())
    st = parse(bytes.data(), bytes.size(), postLoadFlag);
  return st;
}
