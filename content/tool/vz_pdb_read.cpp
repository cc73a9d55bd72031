// Database files read back through the runtime's parser (see vz_pdb_read.h).
#include "content/tool/vz_pdb_read.h"

#include <vector>

#include "core/qv_database_format.h"
#include "platform/qv_file.h"

// Loads a database file whole into memory and parses it into the image, with a separate message
// for each way this can fail. The length is tested before parsing so that a file too short for a
// header is reported with its actual size.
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
    *err = path +
           ": damaged: the entry table does not fit the file (count, offsets out of order or past the end) "
           "or lists one resource twice";
    return false;
  }
  return true;
}
