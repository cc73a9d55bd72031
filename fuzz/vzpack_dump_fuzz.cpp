// `vzpack dump`: the bytes are a database file, read by the packing tool and printed with
// every resource decoded by its kind's dumper (the runtime's own readers behind each).
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_pdb_read.h"
#include "fuzz/fz_support.h"

namespace {

// Swallows the dump; the reading is what is tested.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string path = fz::SaveDir() + "/dump.pdb";
  if (!fz::WriteFile(path, data, size)) return 0;
  QVPdbImage image;
  std::string err;
  if (VZReadDatabase(path, &image, &err)) {
    NullBuffer sink;
    std::ostream out(&sink);
    (void)VZDumpImage(image, out, &err);
  }
  return 0;
}
