// Stand-in for the launcher (platform/qv_launch.h) on a tree without the platform's own, which
// lives with the other shell stand-ins in qv_win_shell.cpp: it checks addresses the same way
// and records them on the headless backend, and starts nothing on the sdl backend. This file
// goes when qv_win_shell.cpp is in the tree (the two define the same functions).
#include <string>
#include <vector>

#include "platform/qv_headless.h"
#include "platform/qv_launch.h"
#include "platform/qv_platform.h"

namespace {
std::vector<std::u16string>& Launches() {
  static auto* v = new std::vector<std::u16string>();
  return *v;
}
bool StartsWithNoCase(LPCWSTR s, const char* prefix, size_t* len) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    WCHAR c = s[i];
    if (c >= 'A' && c <= 'Z') c = WCHAR(c + 32);
    if (c != WCHAR(prefix[i])) return false;
  }
  *len = i;
  return true;
}
}  // namespace

bool QVLaunchAddressAllowed(LPCWSTR address) {
  if (!address) return false;
  size_t n = 0;
  if (!StartsWithNoCase(address, "http://", &n) && !StartsWithNoCase(address, "https://", &n)) return false;
  if (!address[n]) return false;
  for (const WCHAR* p = address; *p; ++p) {
    const WCHAR c = *p;
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x00A0 || c == 0x3000) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (p[1] < 0xDC00 || p[1] > 0xDFFF) return false;
      ++p;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

BOOL QVLaunchAddress(LPCWSTR address) {
  if (!QVLaunchAddressAllowed(address) || !QVPlatformIsHeadless()) return FALSE;
  Launches().push_back(address);
  return TRUE;
}

BOOL QVLaunchSpawn(LPCWSTR) { return FALSE; }
void QVLaunchWaitAll() {}

const std::vector<std::u16string>& QVHeadlessLaunches() { return Launches(); }
