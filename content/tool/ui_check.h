// Checks of form and menu records against the rest of their database: the strings, blobs and
// menus they name. Each failure names the record and the field's JSON path.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/qv_pdb_layout.h"
#include "content/tool/ui_records.h"

namespace vzpack {

class UiDatabaseIndex {
 public:
  explicit UiDatabaseIndex(const QVPdbImage& image);
  bool has(uint32_t type, uint16_t id) const;
  // A string's text in every string table (or its 'aSTR'); false naming the first table
  // that lacks it.
  bool stringTexts(uint16_t id, std::vector<std::string>* texts, std::string* why) const;
  // False when the database holds sprite sets and none has the blob with a width and a height.
  bool blobUsable(uint16_t id, std::string* why) const;
  // Checks every string and blob field of a part.
  bool checkPart(const UiPart& part, const std::string& path, std::string* err) const;
  bool checkString(uint16_t id, const std::string& path, std::string* err) const;
  bool checkBlob(uint16_t id, const std::string& path, std::string* err) const;

 private:
  const QVPdbImage& m_image;
  struct Table {
    uint16_t language;
    uint8_t mode;
    std::map<uint16_t, std::string> strings;
  };
  std::vector<Table> m_tables;
  bool m_hasSets = false;
  std::map<uint16_t, std::pair<uint16_t, uint16_t>> m_blobs;  // id -> width, height
};

std::string UiRecordName(uint32_t type, uint16_t id);

}  // namespace vzpack
