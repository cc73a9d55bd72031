// vzlayout SOURCE.csv OUT.cpp: checks the game's layout-table source and writes the C++ of the
// tables (g_appLayoutTables). A fault in the source is reported as file:line and writes nothing.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "content/tool/layout_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vzlayout SOURCE.csv OUT.cpp\n");
    return 2;
  }
  const std::string in = argv[1], out = argv[2];
  std::ifstream file(in, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "vzlayout: cannot open %s\n", in.c_str());
    return 1;
  }
  std::ostringstream text;
  text << file.rdbuf();
  vzpack::LayoutTables tables{};
  std::string error;
  if (!vzpack::ParseLayoutSource(in, text.str(), &tables, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const size_t slash = in.find_last_of('/');
  const std::string cpp =
      vzpack::LayoutTablesCpp(tables, slash == std::string::npos ? in : in.substr(slash + 1));
  // Written beside the output first, so a failed write never leaves a half table behind.
  const std::string temp = out + ".tmp";
  {
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    o << cpp;
    if (!o.flush()) {
      std::fprintf(stderr, "vzlayout: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), out.c_str()) != 0) {
    std::fprintf(stderr, "vzlayout: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
