// The application identity and map-backed string table shared by the preference and
// high-score tests of the core and the framework.
#include "tests/support/vz_test_app.h"

#include <algorithm>

#include "core/qv_app.h"
#include "core/qv_startup.h"
#include "core/qv_strings.h"

namespace vztest {
namespace {
std::map<uint16_t, std::u16string> g_strings;

int LoadString(uint16_t id, WCHAR* buffer, int maxChars) {
  auto it = g_strings.find(id);
  if (it == g_strings.end()) return 0;
  int n = std::min<int>(int(it->second.size()), maxChars - 1);
  std::copy(it->second.begin(), it->second.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}
}  // namespace

void ResetTestApp() {
  QVCoreReset();
  g_startupConfig.creatorCode = QV_CODE("xMqJ");
  std::u16string title = u"Vantaro Zelvo";
  std::copy(title.begin(), title.end(), g_instance.title);
}

void UseStringTable(const std::map<uint16_t, std::u16string>& strings) {
  g_strings = strings;
  QVSetExecutableStringLoader(LoadString);
}

void ClearStringTable() {
  QVSetExecutableStringLoader(nullptr);
  g_strings.clear();
}

}  // namespace vztest
