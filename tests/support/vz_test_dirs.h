// Per-test temporary folders: every test that touches files gets its own save and install
// folders, exported through VZ_SAVE_DIR / VZ_INSTALL_DIR, and removed afterwards.
#pragma once

#include <string>

namespace vztest {

// Creates a fresh, empty folder under the system's temporary folder and returns its path.
std::string MakeTempDir(const std::string& tag);
// Removes a folder and everything under it.
void RemoveTree(const std::string& path);

// Holds a save and an install folder for the lifetime of a test and points the program's
// settings at them; the previous environment values come back in the destructor.
class ScopedTestDirs {
 public:
  explicit ScopedTestDirs(const std::string& tag = "vz");
  ~ScopedTestDirs();
  ScopedTestDirs(const ScopedTestDirs&) = delete;
  ScopedTestDirs& operator=(const ScopedTestDirs&) = delete;
  const std::string& saveDir() const { return m_save; }
  const std::string& installDir() const { return m_install; }
  const std::string& root() const { return m_root; }

 private:
  std::string m_root, m_save, m_install;
  std::string m_oldSave, m_oldInstall;
  bool m_hadSave = false, m_hadInstall = false;
};

// Reads or writes a whole file; read answers false when the file is missing.
bool ReadFile(const std::string& path, std::string* out);
bool WriteFile(const std::string& path, const std::string& data);

}  // namespace vztest
