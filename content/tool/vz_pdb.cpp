// Database images of the packing tool (see vz_pdb.h).
#include "content/tool/vz_pdb.h"

#include <set>
#include <utility>

#include "content/tool/vz_text.h"
#include "platform/qv_file.h"

namespace {
// Starts, fills, checks, saves and loads whole database images. An image begins as a header
// without entries, resources are appended one at a time, and the write path runs VZValidateImage
// before any bytes are laid out or the file is touched. The read path goes from file bytes through
// the parser without that validation. Functions that report a failure answer false and set err,
// with four-character codes turned to text for the message.
QVPdbImage NewImage(const std::string& name, uint32_t type, uint32_t creator, bool resource) {
  QVPdbImage img;
  img.resource = resource;
  std::u16string wide = QVUtf8ToUtf16(name);
  QVPdbSetName(&img.header, wide.c_str());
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
  // Type and id count together, so id 5 may exist under two types but not twice under one. The
  // test comes before any change, so a refused resource leaves the image as it was.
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
  // The scan is bounded because the name field may be full and hold no zero.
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
    // Entries can enter the vector without VZAddResource, so the pairs are checked again here.
    // Record images skip this check.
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

bool VZWriteDatabase(const std::string& path, const QVPdbImage& image, std::string* err) {
  if (!VZValidateImage(image, err)) return false;
  std::vector<uint8_t> bytes;
  if (QVPdbBuildImage(image, &bytes) != QVSTATUS_OK) {
    *err = "database too large";
    return false;
  }
  if (!QVWriteWholeFile(path, bytes.data(), bytes.size())) {
    *err = "cannot write " + path;
    return false;
  }
  return true;
}

bool VZReadDatabase(const std::string& path, QVPdbImage* image, std::string* err) {
  std::vector<uint8_t> bytes;
  if (!QVReadWholeFile(path, &bytes)) {
    *err = "cannot read " + path;
    return false;
  }
  if (bytes.size() < QVPDB_HEADER_SIZE) {
    *err = path + ": damaged: " + std::to_string(bytes.size()) + " bytes, shorter than the 78-byte header";
    return false;
  }
  if (QVPdbParseImage(bytes.data(), bytes.size(), image) != QVSTATUS_OK) {
    *err =
        path +
        ": damaged: the entry table does not fit the file (count, offsets out of order or past the end) or "
        "lists one resource twice";
    return false;
  }
  return true;
}

bool VZParseFourCC(const std::string& text, uint32_t* code) {
  // The size is in bytes, so a character that takes two bytes in UTF-8 counts as two. On false,
  // code is left as it was.
  if (text.size() != 4) return false;
  *code = QV_FOURCC(text[0], text[1], text[2], text[3]);
  return true;
}

std::string VZFourCCText(uint32_t code) {
  std::string s;
  // Goes from the top byte down: 0x61535452 gives aSTR.
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = char((code >> shift) & 0xFF);
    // Unprintable bytes become a question mark, so two different codes can look alike in a
    // message.
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return s;
}
