// Per-test temporary folders (see vz_test_dirs.h).
#include "tests/support/vz_test_dirs.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vztest {

// Gives tests private folders and small whole-file helpers. Folder names join the tag, the process
// id and a counter shared by all calls, and a name that already exists makes the loop try the next
// number. ScopedTestDirs builds its two folders under one such root and redirects the environment,
// then restores the environment before it deletes the root.
std::string MakeTempDir(const std::string& tag) {
  static std::atomic<int> counter{0};
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    std::ostringstream name;
    name << "vztest-" << tag << "-" << getpid() << "-" << counter++;
    std::filesystem::path p = base / name.str();
    std::error_code ec;
    if (std::filesystem::create_directory(p, ec)) return p.string();
  }
}

void RemoveTree(const std::string& path) {
  // With an error code the removal reports failure without throwing a filesystem error, which
  // matters because a destructor calls this.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

ScopedTestDirs::ScopedTestDirs(const std::string& tag) {
  m_root = MakeTempDir(tag);
  m_save = m_root + "/save";
  m_install = m_root + "/install";
  std::filesystem::create_directory(m_save);
  std::filesystem::create_directory(m_install);
  // The value is copied before setenv replaces it, and the flag tells an unset variable from an
  // empty one.
  if (const char* v = getenv("VZ_SAVE_DIR")) {
    m_hadSave = true;
    m_oldSave = v;
  }
  if (const char* v = getenv("VZ_INSTALL_DIR")) {
    m_hadInstall = true;
    m_oldInstall = v;
  }
  setenv("VZ_SAVE_DIR", m_save.c_str(), 1);
  setenv("VZ_INSTALL_DIR", m_install.c_str(), 1);
}

ScopedTestDirs::~ScopedTestDirs() {
  if (m_hadSave)
    setenv("VZ_SAVE_DIR", m_oldSave.c_str(), 1);
  else
    unsetenv("VZ_SAVE_DIR");
  if (m_hadInstall)
    setenv("VZ_INSTALL_DIR", m_oldInstall.c_str(), 1);
  else
    unsetenv("VZ_INSTALL_DIR");
  RemoveTree(m_root);
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  // An empty file still answers true and gives an empty string.
  ss << f.rdbuf();
  *out = ss.str();
  return true;
}

bool WriteFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write(data.data(), std::streamsize(data.size()));
  return bool(f);
}

}  // namespace vztest
