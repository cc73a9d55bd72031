// vzpack: builds the game's databases from their readable sources and prints any database.
//   vzpack build MANIFEST.json OUT.pdb   build a database from a manifest
//   vzpack dump FILE.pdb [PNGDIR]        print a database; exit 1 when it is damaged; images
//                                        and sprite sets also go to PNGDIR as PNG files
//   vzpack kinds                         list the manifest kinds this build knows
#include <cstdio>
#include <iostream>
#include <string>

#include "content/tool/image_kinds.h"
#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_pdb_read.h"

namespace {

int Usage() {
  std::cerr << "usage: vzpack build MANIFEST.json OUT.pdb\n"
               "       vzpack dump FILE.pdb [PNGDIR]\n"
               "       vzpack kinds\n";
  return 2;
}

int Build(const std::string& manifest, const std::string& out) {
  QVPdbImage image;
  std::string err;
  if (!VZBuildFromManifest(manifest, out, &image, &err) || !VZWriteDatabase(out, image, &err)) {
    std::cerr << "vzpack: " << err << "\n";
    return 1;
  }
  return 0;
}

int Dump(const std::string& path) {
  QVPdbImage image;
  std::string err;
  if (!VZReadDatabase(path, &image, &err)) {
    std::cerr << "vzpack: " << err << "\n";
    return 1;
  }
  if (!VZDumpImage(image, std::cout, &err)) {
    std::cout.flush();
    std::cerr << "vzpack: " << path << ": damaged resource: " << err << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  if (cmd == "build" && argc == 4) return Build(argv[2], argv[3]);
  if (cmd == "dump" && argc == 3) return Dump(argv[2]);
  if (cmd == "dump" && argc == 4) {
    VZSetPictureDumpDir(argv[3]);
    return Dump(argv[2]);
  }
  if (cmd == "kinds" && argc == 2) {
    for (const auto& [name, fn] : VZKinds().encoders()) std::cout << name << "\n";
    return 0;
  }
  return Usage();
}
