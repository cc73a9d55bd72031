// The number-list string's third number, read through the resource manager.
#include "core/qv_app.h"
#include "core/qv_checksum.h"
#include "core/qv_resource.h"

int16_t QVGetPrimaryAppId() {
  QVResource h = QVGetResourceManager()->getResource(QVRES_TSTR, g_startupConfig.numberListStringId, false);
  if (!h) return -1;
  WCHAR text[100];
  (void)h->copyText(100, text);  // an empty text parses as no number
  return QVParseNumberList(text);
}
