// Checks of form and menu records across their database (see ui_check.h).
#include "content/tool/ui_check.h"

#include "base/qv_bytes.h"
#include "content/tool/ui_json.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_text.h"
#include "core/qv_blob.h"

namespace vzpack {

// Indexes a database image once, then answers whether the string and blob ids in form and menu
// records resolve. The constructor decodes the string tables and collects blob sizes, while record
// lookups and 'aSTR' strings go back to the image, which is held by reference and must outlive the
// index. checkPart walks a part's fields and hands strings and blobs to checkString and checkBlob,
// which put the field's path before the reason for a failure.
std::string UiRecordName(uint32_t type, uint16_t id) {
  return "'" + VZFourCCText(type) + "' " + std::to_string(id);
}

UiDatabaseIndex::UiDatabaseIndex(const QVPdbImage& image) : m_image(image) {
  const QVPdbImageEntry* head = nullptr;
  for (const auto& e : image.entries)
    if (e.type == QV_FOURCC('a', 'S', 'T', 'H') && e.id == 0) head = &e;
  if (head) {
    QVByteReader r(head->data.data(), head->data.size());
    const uint16_t blocks = r.u16be();
    r.skip(1);
    const uint16_t tables = r.u16be();
    // A header that gives zero blocks yields no tables. One that ends early keeps the tables read
    // before the cut.
    for (uint16_t t = 0; t < tables && r.ok() && blocks; ++t) {
      Table table;
      table.language = r.u16be();
      table.mode = r.u8();
      const uint16_t first = r.u16be();
      if (!r.ok()) break;
      // A table's blocks have consecutive record ids: first 1000 with 3 blocks means 1000 to 1002.
      // A block that is absent raises no error here; its strings are reported when looked up.
      for (uint16_t b = 0; b < blocks; ++b) {
        for (const auto& e : image.entries) {
          if (e.type != QV_FOURCC('a', 'S', 'T', 'B') || e.id != uint16_t(first + b)) continue;
          QVByteReader br(e.data.data(), e.data.size());
          const uint8_t n = br.u8();
          for (uint8_t i = 0; i < n && br.ok(); ++i) {
            const uint16_t id = br.u16be(), off = br.u16be(), len = br.u16be();
            // An entry reaching outside the record ends this block, but the strings already taken
            // from it stay.
            if (!br.ok() || !br.contains(off, len)) break;
            std::vector<uint8_t> text(e.data.begin() + off, e.data.begin() + off + len);
            while (!text.empty() && text.back() == 0) text.pop_back();
            table.strings[id] = VZDecodeAnsi(text.data(), text.size());
          }
        }
      }
      m_tables.push_back(std::move(table));
    }
  }
  // Sprite sets are parsed outside the blob map, only for their blobs' sizes.
  for (const auto& e : image.entries) {
    if (e.type != QV_FOURCC('a', 'B', 'S', 'T')) continue;
    // Set before parsing, so a set that fails to parse still makes blobUsable demand that ids be
    // found.
    m_hasSets = true;
    QVBlobSet set{};
    QVBlob** savedMap = g_blobMap;
    const uint16_t savedCount = g_blobMapCount;
    g_blobMap = nullptr;
    g_blobMapCount = 0;
    const QVStatus st = set.parse(e.data.data(), e.data.size(), 0);
    // The globals go back before the status is tested, so a failed parse leaves them restored too.
    g_blobMap = savedMap;
    g_blobMapCount = savedCount;
    if (st < 0) continue;
    // The sizes must be copied before unload. An id found in several sets keeps the size from the
    // last one.
    for (uint16_t i = 0; i < set.count; ++i)
      m_blobs[set.blobs[i].id] = {set.blobs[i].width, set.blobs[i].height};
    set.unload();
  }
}

bool UiDatabaseIndex::has(uint32_t type, uint16_t id) const {
  for (const auto& e : m_image.entries)
    if (e.type == type && e.id == id) return true;
  return false;
}

bool UiDatabaseIndex::stringTexts(uint16_t id, std::vector<std::string>* texts, std::string* why) const {
  texts->clear();
  // An 'aSTR' record takes precedence and gives a single text. Otherwise there is one text per
  // table, and on failure texts may already hold those of earlier tables.
  for (const auto& e : m_image.entries)
    if (e.type == QV_FOURCC('a', 'S', 'T', 'R') && e.id == id) {
      std::vector<uint8_t> text(e.data);
      while (!text.empty() && text.back() == 0) text.pop_back();
      texts->push_back(VZDecodeAnsi(text.data(), text.size()));
      return true;
    }
  if (m_tables.empty()) {
    *why = "string " + std::to_string(id) + " is missing: the database has no 'aSTR' " + std::to_string(id) +
           " and no string tables";
    return false;
  }
  for (const Table& t : m_tables) {
    auto it = t.strings.find(id);
    if (it == t.strings.end()) {
      *why = "string " + std::to_string(id) + " is missing from the string table of language " +
             std::to_string(t.language) + ", mode " + std::to_string(t.mode);
      return false;
    }
    texts->push_back(it->second);
  }
  return true;
}

bool UiDatabaseIndex::blobUsable(uint16_t id, std::string* why) const {
  // With no sprite sets there is nothing to compare against, so any id passes.
  if (!m_hasSets) return true;
  auto it = m_blobs.find(id);
  if (it == m_blobs.end()) {
    *why = "blob " + std::to_string(id) + " is in none of the database's sprite sets";
    return false;
  }
  if (!it->second.first || !it->second.second) {
    *why = "blob " + std::to_string(id) + " is " + std::to_string(it->second.first) + "x" +
           std::to_string(it->second.second) + ": it needs a width and a height";
    return false;
  }
  return true;
}

bool UiDatabaseIndex::checkString(uint16_t id, const std::string& path, std::string* err) const {
  std::vector<std::string> texts;
  std::string why;
  // kUiNone means no string and passes without a lookup.
  if (id == kUiNone || stringTexts(id, &texts, &why)) return true;
  *err = path + ": " + why;
  return false;
}

bool UiDatabaseIndex::checkBlob(uint16_t id, const std::string& path, std::string* err) const {
  std::string why;
  if (id == kUiNone || blobUsable(id, &why)) return true;
  *err = path + ": " + why;
  return false;
}

bool UiDatabaseIndex::checkPart(const UiPart& part, const std::string& path, std::string* err) const {
  bool ok = true;
  UiForEachValue(part, path, [&](const UiField& f, uint32_t v, const std::string& p) {
    // After the first failure the remaining fields are skipped, so err keeps the first message.
    if (!ok) return;
    if (f.kind == UiKind::String) ok = checkString(uint16_t(v), p, err);
    if (f.kind == UiKind::Blob) ok = checkBlob(uint16_t(v), p, err);
  });
  return ok;
}

}  // namespace vzpack
