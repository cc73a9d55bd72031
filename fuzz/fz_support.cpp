// Shared pieces of the fuzz targets (see fz_support.h).
#include "fuzz/fz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/qv_app.h"
#include "core/qv_database_format.h"
#include "core/qv_startup.h"
#include "platform/qv_headless.h"
#include "tests/support/vz_gfx_window.h"

namespace fz {
namespace {

// Gives fuzz targets a private place on disk and in memory to put their input where the readers
// look for it. The folder pair is one static object, created on the first call to SaveDir or
// InstallDir; the environment variables are set only then, so that call must come before code that
// reads them. The process id in the path keeps targets running in parallel apart.
struct Folders {
  std::string root, save, install;
  Folders() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    root = (base / ("vz-fuzz-" + std::to_string(getpid()))).string();
    save = root + "/save";
    install = root + "/install";
    std::filesystem::create_directories(save, ec);
    std::filesystem::create_directories(install, ec);
    setenv("VZ_SAVE_DIR", save.c_str(), 1);
    setenv("VZ_INSTALL_DIR", install.c_str(), 1);
  }
  ~Folders() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

Folders& TheFolders() {
  static Folders f;
  return f;
}

}  // namespace

const std::string& SaveDir() { return TheFolders().save; }
const std::string& InstallDir() { return TheFolders().install; }

void ClearSaveDir() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(SaveDir(), ec))
    std::filesystem::remove_all(e.path(), ec);
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // An empty input skips fwrite, as data may be null then, and still leaves an empty file.
  const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  // fclose stands first so that the file is closed after a failed write too; its result also
  // reports buffered bytes that could not be written.
  return std::fclose(f) == 0 && ok;
}

bool InstallResourceDatabase(const uint8_t* data, size_t size, bool whole) {
  // Comes first so that a rejected input cannot leave the preceding input's source in place.
  QVGetResourceManager()->reset();
  QVPdbHeader h;
  if (QVPdbParseHeader(data, size, &h) != QVSTATUS_OK) return false;
  if (!WriteFile(InstallDir() + "/Fuzz.pdb", data, size)) return false;
  return QVGetResourceManager()->addSource(
             std::make_unique<CQVResourceSourcePDB>(u"Fuzz", h.creator, h.type, whole)) == QVSTATUS_OK;
}

QVResource MemorySource::getResource(uint32_t type, uint16_t id) {
  auto it = m_data.find({type, id});
  if (it == m_data.end() || it->second.empty()) return nullptr;
  // The pointer leads into the stored vector. A put under another key leaves it valid, but a put
  // under the same key replaces that buffer.
  return std::make_unique<CQVResourceHandle>(this, type, id, it->second.data(), uint32_t(it->second.size()));
}

HWND OpenWindow(int clientW, int clientH) { return vztest::OpenGfxWindow(clientW, clientH); }

void CloseWindow() {
  vztest::CloseGfxWindow();
  QVCoreReset();
}

std::vector<std::vector<uint8_t>> Split(const uint8_t* data, size_t size, const char* separator,
                                        size_t maxParts) {
  // Starts with one part, so the result is never empty, even for no input.
  std::vector<std::vector<uint8_t>> parts(1);
  const size_t n = std::strlen(separator);
  size_t i = 0;
  while (i < size) {
    // Once maxParts is reached, separators are kept as data: "a|b|c" split at "|" with a limit of
    // 2 gives "a" and "b|c". An empty separator never matches, which leaves the input whole.
    if (parts.size() < maxParts && n && i + n <= size && std::memcmp(data + i, separator, n) == 0) {
      parts.emplace_back();
      i += n;
      continue;
    }
    parts.back().push_back(data[i++]);
  }
  return parts;
}

}  // namespace fz
