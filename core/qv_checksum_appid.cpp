// The number-list string's third number, read through the resource manager.
#include "core/qv_app.h"
#include "core/qv_checksum.h"
#include "core/qv_resource.h"

int16_t QVGetPrimaryAppId() {
  CQVResourceHandle* h =
      QVGetResourceManager()->getResource(QVRES_TSTR, g_startupConfig.numberListStringId, false);
  if (!h) return -1;
  WCHAR text[100];
  h->copyText(100, text);
  h->release();
  delete h;
  return QVParseNumberList(text);
}
