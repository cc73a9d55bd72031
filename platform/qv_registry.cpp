// Registry stand-in (see qv_registry.h): the folder values come from qv_settings.
#include "platform/qv_registry.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/qv_file.h"
#include "platform/qv_settings.h"
#include "platform/qv_shell_internal.h"

namespace {

// An open install key. The set of live handles tells ours from anything else passed in,
// so a closed or foreign handle is refused without being touched.
struct InstallKey {
  bool phone = false;  // the faked phone's state key, not an install key
};
std::mutex g_keysLock;
std::set<InstallKey*> g_liveKeys;

InstallKey* AsInstallKey(HKEY key) {
  std::lock_guard<std::mutex> lock(g_keysLock);
  InstallKey* k = reinterpret_cast<InstallKey*>(key);
  return g_liveKeys.count(k) ? k : nullptr;
}

bool IsInstallKeyPath(const std::u16string& path) {
  static const std::u16string kPrefix = u"software\\apps\\";
  if (path.size() <= kPrefix.size()) return false;
  std::u16string head = path.substr(0, kPrefix.size());
  for (auto& c : head)
    if (c == u'/') c = u'\\';
  if (!QVNameEqualsNoCase(head, kPrefix)) return false;
  // One level below the prefix: the application's own key, nothing deeper.
  return path.find_first_of(u"\\/", kPrefix.size()) == std::u16string::npos;
}

}  // namespace

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, DWORD, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (key != HKEY_LOCAL_MACHINE || !subKey) return ERROR_FILE_NOT_FOUND;
  const bool phone = QVShellFakeOperatorName() && QVNameEqualsNoCase(subKey, u"System\\State\\Phone");
  if (!phone && !IsInstallKeyPath(subKey)) return ERROR_FILE_NOT_FOUND;
  InstallKey* k = new InstallKey;
  k->phone = phone;
  {
    std::lock_guard<std::mutex> lock(g_keysLock);
    g_liveKeys.insert(k);
  }
  *result = reinterpret_cast<HKEY>(k);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  InstallKey* k = AsInstallKey(key);
  if (!k) return ERROR_INVALID_HANDLE;
  if (!valueName) return ERROR_FILE_NOT_FOUND;
  std::u16string name(valueName);
  std::u16string wide;
  if (k->phone) {
    const std::u16string* op = QVShellFakeOperatorName();
    if (!op || !QVNameEqualsNoCase(name, u"Current Operator Name")) return ERROR_FILE_NOT_FOUND;
    wide = *op;
  } else if (QVNameEqualsNoCase(name, u"InstallDir")) {
    wide = QVUtf8ToUtf16(QVInstallDir());
  } else if (QVNameEqualsNoCase(name, u"SaveDir")) {
    wide = QVUtf8ToUtf16(QVSaveDir());
  } else {
    return ERROR_FILE_NOT_FOUND;
  }
  const DWORD need = DWORD((wide.size() + 1) * sizeof(char16_t));
  if (type) *type = REG_SZ;
  if (!data) {
    if (dataSize) *dataSize = need;
    return ERROR_SUCCESS;
  }
  if (!dataSize) return ERROR_INVALID_PARAMETER;
  if (*dataSize < need) {
    *dataSize = need;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, wide.c_str(), need);
  *dataSize = need;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  InstallKey* k = reinterpret_cast<InstallKey*>(key);
  {
    std::lock_guard<std::mutex> lock(g_keysLock);
    if (!g_liveKeys.erase(k)) return ERROR_INVALID_HANDLE;
  }
  delete k;
  return ERROR_SUCCESS;
}
