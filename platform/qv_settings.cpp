// Settings from the environment and vantaro-zelvo.ini (see qv_settings.h).
#include "platform/qv_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace {

// Answers settings from the environment on every call, and from a cache of the ini file that is
// filled by the first lookup the environment cannot answer. g_settingsLock guards the cache and
// its loaded flag. The save folder comes from the environment alone, because the ini file is found
// through it.
std::mutex g_settingsLock;
bool g_fileLoaded = false;
std::map<std::string, std::string> g_fileValues;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Makes every missing folder of path; answers true when the folder exists afterwards.
bool MakePath(const std::string& path) {
  if (path.empty()) return false;
  std::string cur;
  size_t i = 0;
  while (i <= path.size()) {
    // For "/a/b" the prefixes are "", "/a" and "/a/b"; the empty one is skipped.
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    cur = path.substr(0, slash);
    if (!cur.empty()) {
      // A plain file of that name also gives EEXIST, so the final stat checks for a folder.
      if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    i = slash + 1;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string StripSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Must not use QVSettingGet: LoadFileLocked calls this with g_settingsLock held, and the mutex
// cannot be locked twice.
std::string SaveDirFromEnvironment() {
  if (const char* v = getenv("VZ_SAVE_DIR"); v && *v) return StripSlash(v);
  if (const char* x = getenv("XDG_DATA_HOME"); x && *x) return StripSlash(std::string(x) + "/vantaro-zelvo");
  const char* home = getenv("HOME");
  return StripSlash(std::string(home && *home ? home : "/tmp") + "/.local/share/vantaro-zelvo");
}

void LoadFileLocked() {
  if (g_fileLoaded) return;
  // Set before opening, so a missing file is not tried again until QVSettingsReload.
  g_fileLoaded = true;
  g_fileValues.clear();
  std::ifstream f(SaveDirFromEnvironment() + "/vantaro-zelvo.ini");
  std::string line;
  while (std::getline(f, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Splits at the first '=', so "A=b=c" gives A the value "b=c"; the last line wins for a
    // repeated key.
    g_fileValues[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
  }
}

}  // namespace

std::string QVSettingGet(const char* name, const std::string& def) {
  // A variable that is set but empty still wins over the file and def.
  if (const char* v = getenv(name)) return v;
  std::lock_guard<std::mutex> lock(g_settingsLock);
  LoadFileLocked();
  auto it = g_fileValues.find(name);
  return it != g_fileValues.end() ? it->second : def;
}

long QVSettingGetInt(const char* name, long def) {
  std::string v = QVSettingGet(name);
  if (v.empty()) return def;
  char* end = nullptr;
  errno = 0;
  long n = strtol(v.c_str(), &end, 10);
  // The whole text must be a number: "12ms" gives def, as does a value too large for long.
  if (errno != 0 || end == v.c_str() || *end != '\0') return def;
  return n;
}

std::string QVSaveDir() {
  std::string dir = SaveDirFromEnvironment();
  MakePath(dir);
  return dir;
}

std::string QVExecutableDir() {
  char buf[PATH_MAX];
  // readlink writes no terminator, hence the byte kept free.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = '\0';
  std::string p(buf);
  size_t slash = p.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string("/") : p.substr(0, slash);
}

std::string QVInstallDir() {
  std::string v = QVSettingGet("VZ_INSTALL_DIR");
  if (!v.empty()) return StripSlash(v);
  return QVExecutableDir() + "/../share/vantaro-zelvo";
}

void QVSettingsReload() {
  std::lock_guard<std::mutex> lock(g_settingsLock);
  g_fileLoaded = false;
  g_fileValues.clear();
}
