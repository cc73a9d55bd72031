// String lookups: the bytes are a resource database installed as the only source; every
// string id it lists (as 'aSTR' or through a string table's 'aSTH' header and 'aSTB' blocks)
// and a spread of others is looked up under several languages and modes, as a handle, through
// the lock and into short and long buffers.
#include <cstdint>
#include <initializer_list>
#include <set>

#include "core/qv_database_format.h"
#include "core/qv_resource.h"
#include "core/qv_strings.h"
#include "fuzz/fz_support.h"

namespace {

void LookUp(uint16_t id) {
  if (QVResource h = QVGetResourceManager()->getString(id)) {
    WCHAR buf[8];
    (void)h->textLength();
    (void)h->copyText(sizeof buf / sizeof buf[0], buf);
    uint32_t last = 0;
    if (const WCHAR* t = h->wideText())
      for (uint16_t i = 0; t[i]; ++i) last += t[i];
    fz::Keep(last);
  }
  WCHAR small[4], big[300];
  (void)QVReadStringResource(id, small, 4);
  (void)QVReadStringResource(id, big, 300);
  QVResourceLock lock;
  (void)lock.lockString(id);
  (void)lock.stringLength(id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  QVPdbImage image;
  const bool parsed = QVPdbParseImage(data, size, &image) == QVSTATUS_OK;
  for (bool whole : {true, false}) {
    if (!fz::InstallResourceDatabase(data, size, whole)) break;
    std::set<uint16_t> ids = {0, 1, 799, 800, 801, 900, 65534, 65535};
    if (parsed)
      for (const QVPdbImageEntry& e : image.entries)
        if (ids.size() < 64) ids.insert(e.id);
    static const int16_t kModes[][2] = {{0, 1033}, {68, 1033}, {68, 1031}, {-1, 0}};
    for (const auto& m : kModes) {
      (void)QVGetResourceManager()->setGraphicsModeAndLanguage(m[0], uint16_t(m[1]));
      for (uint16_t id : ids) LookUp(id);
    }
  }
  QVGetResourceManager()->reset();
  return 0;
}
