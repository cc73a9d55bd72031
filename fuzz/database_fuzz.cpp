// The database opener and its entry table: the bytes parsed as a whole image and laid out
// again (the layout must parse back to the same entries), then opened from the save folder as
// a resource database (whole and lazily, every entry read) or a record database (every record
// read), changed, saved and reopened.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/qv_database.h"
#include "core/qv_database_format.h"
#include "fuzz/fz_support.h"

namespace {

const std::string kFile = "/Fuzz.pdb";

void ResourceRoundTrip(const QVPdbHeader& h, const QVPdbImage& parsed, bool lazy) {
  std::unique_ptr<CQVResourceDatabase> db(QVNewResourceDatabase());
  if (!db || db->open(u"Fuzz", h.creator, h.type, lazy, 1) != QVSTATUS_OK) return;
  uint8_t buffer[64];
  for (const QVPdbImageEntry& e : parsed.entries) {
    (void)db->getResourceSize32(e.type, e.id);
    (void)db->readResource(e.type, e.id, sizeof buffer, buffer);
    if (db->getResource(e.type, e.id)) (void)db->releaseResource(e.type, e.id);
  }
  const uint8_t added[5] = {1, 2, 3, 4, 5};
  if (db->addResource(QV_FOURCC('f', 'U', 'Z', 'z'), 7, sizeof added, added) == QVSTATUS_OK &&
      db->save() == QVSTATUS_OK) {
    (void)db->close();
    if (db->open(u"Fuzz", h.creator, h.type, 0, 1) == QVSTATUS_OK) {
      uint8_t back[5] = {};
      if (db->readResource(QV_FOURCC('f', 'U', 'Z', 'z'), 7, sizeof back, back) != sizeof back ||
          std::vector<uint8_t>(back, back + 5) != std::vector<uint8_t>(added, added + 5))
        __builtin_trap();  // a saved resource that does not read back
    }
  }
  (void)db->close();
}

void RecordRoundTrip(const QVPdbHeader& h) {
  std::unique_ptr<CQVRecordDatabase> db(QVNewRecordDatabase());
  if (!db || db->open(u"Fuzz", h.creator, h.type, 1) != QVSTATUS_OK) return;
  uint32_t sum = 0;
  for (uint16_t i = 0; i < db->getRecordCount(); ++i) {
    const uint8_t* r = db->getRecord(i);
    const uint16_t n = db->getRecordSize(i);
    for (uint16_t k = 0; r && k < n; ++k) sum += r[k];
  }
  fz::Keep(sum);
  uint16_t index = 0;
  if (uint8_t* r = db->newRecord(3, &index)) {
    r[0] = 9;
    if (db->save() == QVSTATUS_OK) {
      (void)db->close();
      (void)db->open(u"Fuzz", h.creator, h.type, 1);
    }
  }
  (void)db->close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  QVPdbImage parsed;
  if (QVPdbParseImage(data, size, &parsed) == QVSTATUS_OK) {
    std::vector<uint8_t> laid;
    QVPdbImage again;
    if (QVPdbBuildImage(parsed, &laid) == QVSTATUS_OK) {
      if (QVPdbParseImage(laid.data(), laid.size(), &again) != QVSTATUS_OK ||
          again.entries.size() != parsed.entries.size())
        __builtin_trap();  // a layout of a parsed image that does not parse back
      for (size_t i = 0; i < parsed.entries.size(); ++i)
        if (again.entries[i].data != parsed.entries[i].data ||
            again.entries[i].type != parsed.entries[i].type || again.entries[i].id != parsed.entries[i].id)
          __builtin_trap();
    }
  }
  QVPdbHeader h;
  if (QVPdbParseHeader(data, size, &h) != QVSTATUS_OK) return 0;
  const std::string path = fz::SaveDir() + kFile;
  for (int pass = 0; pass < 3; ++pass) {
    if (!fz::WriteFile(path, data, size)) return 0;
    if (pass < 2)
      ResourceRoundTrip(h, parsed, pass == 1);
    else
      RecordRoundTrip(h);
  }
  std::remove(path.c_str());
  return 0;
}
