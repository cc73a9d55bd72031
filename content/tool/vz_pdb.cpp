// Database images of the packing tool (see vz_pdb.h).
#include "content/tool/vz_pdb.h"

#include <set>
#include <utility>

#include "base/qv_bytes.h"
#include "content/tool/vz_text.h"
#include "platform/qv_file.h"

namespace {
QVPdbImage NewImage(const std::string& name, uint32_t type, uint32_t creator, bool resource) {
  QVPdbImage img;
  img.resource = resource;
  const std::u16string wide = QVUtf8ToUtf16(name);
  for (size_t i = 0; i < QVPDB_MAX_NAME && i < wide.size() && wide[i]; ++i) img.header.name[i] = wide[i];
  img.header.attributes = resource ? QVPDB_ATTRIBUTES_RESOURCE : QVPDB_ATTRIBUTES_RECORD;
  img.header.version = 1;
  img.header.type = type;
  img.header.creator = creator;
  return img;
}
}  // namespace

QVPdbImage VZNewResourceImage(const std::string& name, uint32_t type, uint32_t creator) {
  return NewImage(name, type, creator, true);
}
QVPdbImage VZNewRecordImage(const std::string& name, uint32_t type, uint32_t creator) {
  return NewImage(name, type, creator, false);
}

bool VZAddResource(QVPdbImage* image, uint32_t type, uint16_t id, std::vector<uint8_t> data,
                   std::string* err) {
  for (const auto& e : image->entries) {
    if (e.type == type && e.id == id) {
      *err = "resource " + VZFourCCText(type) + " " + std::to_string(id) + " is defined twice";
      return false;
    }
  }
  QVPdbImageEntry e;
  e.type = type;
  e.id = id;
  e.data = std::move(data);
  image->entries.push_back(std::move(e));
  return true;
}

bool VZValidateImage(const QVPdbImage& image, std::string* err) {
  size_t len = 0;
  while (len < QVPDB_NAME_SIZE && image.header.name[len]) ++len;
  if (len == 0 || len > QVPDB_MAX_NAME) {
    *err = "database name must be 1 to 31 characters";
    return false;
  }
  for (size_t i = 0; i < len; ++i) {
    if (!VZIsAnsi(image.header.name[i])) {
      *err = "database name has a character outside Windows-1252";
      return false;
    }
  }
  if (image.entries.size() > 0xFFFF) {
    *err = "more than 65535 entries";
    return false;
  }
  if (image.resource) {
    std::set<std::pair<uint32_t, uint16_t>> seen;
    for (const auto& e : image.entries) {
      if (!seen.insert({e.type, e.id}).second) {
        *err = "resource " + VZFourCCText(e.type) + " " + std::to_string(e.id) + " appears twice";
        return false;
      }
    }
  }
  return true;
}

bool VZBuildDatabase(const QVPdbImage& image, std::vector<uint8_t>* out, std::string* err) {
  const size_t n = image.entries.size();
  const size_t dataStart = QVPdbDataStart(image.resource, n);
  uint64_t total = dataStart;
  for (const auto& e : image.entries) total += e.data.size();
  if (n > 0xFFFF || total > 0xFFFFFFFFull) {
    *err = "database too large";
    return false;
  }
  const QVPdbHeader& h = image.header;
  QVByteWriter w;
  size_t len = 0;
  for (; len < QVPDB_MAX_NAME && h.name[len]; ++len) {
    uint8_t b = '?';  // a name outside the code page is refused by VZValidateImage
    if (!VZNarrowAnsi(h.name[len], &b)) b = '?';
    w.u8(b);
  }
  w.zeros(QVPDB_NAME_SIZE - len);
  w.u16be(h.attributes);
  w.u16be(h.version);
  for (uint32_t v : {h.creationDate, h.modificationDate, h.backupDate, h.modificationNumber, h.appInfo,
                     h.sortInfo, h.type, h.creator, h.uniqueIdSeed, h.nextRecordList})
    w.u32be(v);
  w.u16be(uint16_t(n));
  uint32_t offset = uint32_t(dataStart);
  for (const auto& e : image.entries) {
    if (image.resource) {
      w.u32be(e.type);
      w.u16be(e.id);
      w.u32be(offset);
    } else {
      w.u32be(offset);
      w.u8(e.attributes);
      w.zeros(3);  // unique id
    }
    offset += uint32_t(e.data.size());
  }
  w.zeros(2);
  for (const auto& e : image.entries) w.bytes(e.data.data(), e.data.size());
  *out = std::move(w.buffer());
  return true;
}

bool VZWriteDatabase(const std::string& path, const QVPdbImage& image, std::string* err) {
  if (!VZValidateImage(image, err)) return false;
  std::vector<uint8_t> bytes;
  if (!VZBuildDatabase(image, &bytes, err)) return false;
  if (!QVWriteWholeFile(path, bytes.data(), bytes.size())) {
    *err = "cannot write " + path;
    return false;
  }
  return true;
}

bool VZParseFourCC(const std::string& text, uint32_t* code) {
  if (text.size() != 4) return false;
  *code = QV_FOURCC(text[0], text[1], text[2], text[3]);
  return true;
}

std::string VZFourCCText(uint32_t code) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = char((code >> shift) & 0xFF);
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return s;
}
