// System queries of the stand-in: the device identity (a Pocket PC on OS 5.1, OEM "Linux"),
// screen metrics (the main window's client size), the user's language from the locale
// settings, the clock, memory, power, errors, debug output, text conversion and message boxes.
#include <sys/sysinfo.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/qv_settings.h"
#include "platform/qv_win_internal.h"

// Answers system queries from the shared platform state, the host's C library and kernel, or fixed
// values. Screen metrics, work area and input panel all derive from ClientSize, so they agree with
// each other. Both clock readers ask FixedWallClock first and use the real clock only if it
// declines; a fixed time passes through the same FILETIME conversions that callers use. The two
// text converters build their whole result before looking at the output size, so they never write
// part of it. The last error is kept per thread, and success here does not reset it to 0.
static thread_local DWORD t_lastError = 0;
DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  if (!info) return FALSE;
  QVPlatformState& st = QVPlat();
  // The caller's size field is saved because the memset below would wipe it.
  DWORD size = info->dwOSVersionInfoSize;
  std::memset(info, 0, sizeof(*info));
  info->dwOSVersionInfoSize = size;
  info->dwMajorVersion = st.osMajor;
  info->dwMinorVersion = st.osMinor;
  info->dwBuildNumber = st.osBuild;
  info->dwPlatformId = VER_PLATFORM_HANDHELD;
  return TRUE;
}

// Before a main window exists, the default client size stands in, so early queries still get
// usable numbers.
static void ClientSize(int* w, int* h) {
  QVWinWindow* main = QVWinFromHandle(QVWinMainWindow());
  if (main) {
    *w = main->w;
    *h = main->h;
  } else {
    QVWinDefaultClientSize(w, h);
  }
}

// The size is in bytes and long text is cut, not refused: 20 bytes hold 10 units, so at most 9
// characters and the terminator. A buffer without room for even the terminator is an error.
static BOOL CopyText(const std::u16string& s, UINT bytes, LPVOID out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t units = bytes / sizeof(WCHAR);
  if (units == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t n = std::min(s.size(), units - 1);
  std::memcpy(out, s.data(), n * sizeof(WCHAR));
  ((WCHAR*)out)[n] = 0;
  return TRUE;
}

// Reports a closed panel as an empty rectangle on the bottom edge: a 240 x 320 client gives {0,
// 320, 240, 320}, while the visible desktop is the full client area.
static BOOL SipInfo(LPVOID pv) {
  auto* si = (SIPINFO*)pv;
  if (!si || (si->cbSize != sizeof(SIPINFO) && si->cbSize != 48)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int w, h;
  ClientSize(&w, &h);
  si->fdwFlags = 0;  // the panel is closed
  si->rcVisibleDesktop = RECT{0, 0, w, h};
  si->rcSipRect = RECT{0, h, w, h};  // just below the visible area
  si->dwImDataSize = 0;
  // When cbSize was accepted without matching this structure's own size, pvImData is left
  // unwritten.
  if (si->cbSize == sizeof(SIPINFO)) si->pvImData = nullptr;
  return TRUE;
}

BOOL SystemParametersInfoW(UINT action, UINT uiParam, LPVOID pvParam, UINT) {
  QVPlatformState& st = QVPlat();
  switch (action) {
    case SPI_GETPLATFORMTYPE:
      // Lets the platform query fail with a chosen error, so the program's handling of a refusal
      // can be exercised.
      if (st.platformTypeFails) {
        SetLastError(st.platformTypeError);
        return FALSE;
      }
      return CopyText(st.platformType, uiParam, pvParam);
    case SPI_GETOEMINFO: return CopyText(st.oem, uiParam, pvParam);
    case SPI_GETWORKAREA: {
      if (!pvParam) return FALSE;
      int w, h;
      ClientSize(&w, &h);
      *(RECT*)pvParam = RECT{0, 0, w, h};
      return TRUE;
    }
    case SPI_GETSIPINFO: return SipInfo(pvParam);
    default: SetLastError(ERROR_CALL_NOT_IMPLEMENTED); return FALSE;
  }
}

BOOL SHSipInfo(UINT action, UINT, LPVOID pvParam, UINT) {
  if (action != SPI_GETSIPINFO) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  return SipInfo(pvParam);
}

int GetSystemMetrics(int index) {
  int w, h;
  ClientSize(&w, &h);
  switch (index) {
    case SM_CXSCREEN: return w;
    case SM_CYSCREEN: return h;
    default: return 0;
  }
}

// ---- language --------------------------------------------------------------------------------
namespace {
struct LangEntry {
  const char* lang;
  const char* territory;  // null: any territory
  LANGID id;
};
// The first match wins, so a language's row for any territory must come after its specific rows,
// or those would never be reached. "pt_PT" passes over the BR row and takes 0x0816.
const LangEntry kLangs[] = {
    {"en", "GB", 0x0809},    {"en", "AU", 0x0C09},    {"en", "CA", 0x1009},    {"en", "NZ", 0x1409},
    {"en", "IE", 0x1809},    {"en", nullptr, 0x0409}, {"pt", "BR", 0x0416},    {"pt", nullptr, 0x0816},
    {"es", "ES", 0x0C0A},    {"es", "MX", 0x080A},    {"es", nullptr, 0x0C0A}, {"de", "AT", 0x0C07},
    {"de", "CH", 0x0807},    {"de", nullptr, 0x0407}, {"fr", "BE", 0x080C},    {"fr", "CA", 0x0C0C},
    {"fr", "CH", 0x100C},    {"fr", nullptr, 0x040C}, {"it", "CH", 0x0810},    {"it", nullptr, 0x0410},
    {"nl", "BE", 0x0813},    {"nl", nullptr, 0x0413}, {"da", nullptr, 0x0406}, {"fi", nullptr, 0x040B},
    {"sv", nullptr, 0x041D}, {"nb", nullptr, 0x0414}, {"no", nullptr, 0x0414}, {"nn", nullptr, 0x0814},
    {"ru", nullptr, 0x0419}, {"ja", nullptr, 0x0411}, {"ko", nullptr, 0x0412}, {"zh", "TW", 0x0404},
    {"zh", "HK", 0x0C04},    {"zh", "CN", 0x0804},    {"zh", "SG", 0x1004},    {"zh", nullptr, 0x0804},
    {"el", nullptr, 0x0408}, {"pl", nullptr, 0x0415}, {"cs", nullptr, 0x0405}, {"hu", nullptr, 0x040E},
    {"tr", nullptr, 0x041F},
};
}  // namespace

// A locale name as the C library spells it: language[_TERRITORY][.codeset][@modifier].
LANGID QVLangIdFromLocale(const char* name) {
  if (!name || !*name) return 0x0409;
  std::string s(name);
  if (s == "C" || s == "POSIX" || s.rfind("C.", 0) == 0) return 0x0409;
  // The codeset and modifier go first so that they do not end up in the territory:
  // "de_AT.UTF-8@euro" is cut to "de_AT", splits into "de" and "AT", and gives 0x0C07.
  size_t cut = s.find_first_of(".@");
  if (cut != std::string::npos) s.resize(cut);
  std::string lang = s, terr;
  size_t us = s.find_first_of("_-");
  if (us != std::string::npos) {
    lang = s.substr(0, us);
    terr = s.substr(us + 1);
  }
  // The cast matters because tolower and toupper are undefined for negative char values.
  for (auto& c : lang) c = (char)std::tolower((unsigned char)c);
  for (auto& c : terr) c = (char)std::toupper((unsigned char)c);
  for (const LangEntry& e : kLangs)
    if (lang == e.lang && (!e.territory || terr == e.territory)) return e.id;
  return 0x0409;
}

// Follows the C library's precedence, with an empty variable counting as unset. The first one with
// a value decides, even if its language is not in the table and yields the default.
LANGID GetUserDefaultLangID() {
  const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (const char* v : vars) {
    const char* val = std::getenv(v);
    if (val && *val) return QVLangIdFromLocale(val);
  }
  return 0x0409;
}

LANGID GetSystemDefaultLangID() { return GetUserDefaultLangID(); }

// ---- time, memory, power ---------------------------------------------------------------------
static void FromTm(const struct tm& t, int ms, SYSTEMTIME* st) {
  // struct tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024.
  st->wYear = (WORD)(t.tm_year + 1900);
  st->wMonth = (WORD)(t.tm_mon + 1);
  st->wDayOfWeek = (WORD)t.tm_wday;
  st->wDay = (WORD)t.tm_mday;
  st->wHour = (WORD)t.tm_hour;
  st->wMinute = (WORD)t.tm_min;
  st->wSecond = (WORD)t.tm_sec;
  st->wMilliseconds = (WORD)ms;
}

// A wall clock fixed by a test: the time set, moved on by the virtual clock since then.
namespace {
bool s_wallFixed = false;
int64_t s_wallBaseMs = 0;     // the fixed time, ms since 1970
uint64_t s_wallAtTickMs = 0;  // the tick source when it was fixed
// Declared early because the clock readers need it, while its body relies on the conversions
// defined further down.
bool FixedWallClock(SYSTEMTIME* st);
}  // namespace

void GetSystemTime(SYSTEMTIME* st) {
  if (!st || FixedWallClock(st)) return;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t;
  gmtime_r(&ts.tv_sec, &t);
  FromTm(t, (int)(ts.tv_nsec / 1000000), st);
}

// A fixed clock gives the same value here as in GetSystemTime: no time zone is applied to it.
void GetLocalTime(SYSTEMTIME* st) {
  if (!st || FixedWallClock(st)) return;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t;
  localtime_r(&ts.tv_sec, &t);
  FromTm(t, (int)(ts.tv_nsec / 1000000), st);
}

// 100-ns intervals since 1601-01-01.
static const int64_t kEpochDiff100ns = 116444736000000000LL;

// Days from 1970-01-01 to a Gregorian date, negative before it. The year is taken to start in
// March, which puts the leap day last, and is split into 400-year eras of 146097 days. For
// 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 + 135080 - 719468
// = 0.
static int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division truncates toward zero, so the 399 is taken off negative years to round the era down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = (unsigned)(y - era * 400);
  // March counts as month 0 and the 153 / 5 slope reproduces the 31 and 30 day pattern: 1 April
  // gives (153 * 1 + 2) / 5 + 1 - 1 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + (int64_t)doe - 719468;
}

// The year bounds keep the count non-negative and within a signed 64-bit value; midnight on
// 1601-01-01 gives exactly 0. wDayOfWeek is not looked at.
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
  if (!st || !ft) return FALSE;
  if (st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
      st->wDay > 31 || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay);
  int64_t secs = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
  int64_t v = secs * 10000000 + (int64_t)st->wMilliseconds * 10000 + kEpochDiff100ns;
  ft->dwLowDateTime = (DWORD)(uint64_t)v;
  ft->dwHighDateTime = (DWORD)((uint64_t)v >> 32);
  return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
  if (!ft || !st) return FALSE;
  uint64_t v = ((uint64_t)ft->dwHighDateTime << 32) | ft->dwLowDateTime;
  // A value with the top bit set would turn negative in the signed arithmetic below.
  if (v > 0x7FFFFFFFFFFFFFFFULL) return FALSE;
  int64_t since = (int64_t)v - kEpochDiff100ns;
  // Rounds seconds down for times before 1970 too, so the milliseconds never come out negative.
  // With since = -1, secs is -1 and ms is (-1 + 10000000) / 10000 = 999, the last millisecond of
  // 1969.
  int64_t secs = since >= 0 ? since / 10000000 : -((-since + 9999999) / 10000000);
  int ms = (int)((since - secs * 10000000) / 10000);
  time_t tt = (time_t)secs;
  struct tm t;
  if (!gmtime_r(&tt, &t)) return FALSE;
  FromTm(t, ms, st);
  return TRUE;
}

// A null or invalid time returns to the real clock. Otherwise the time and the current tick are
// stored together, because later readings add the ticks elapsed since this moment.
void QVHeadlessSetWallClock(const SYSTEMTIME* time) {
  FILETIME ft{};
  if (!time || !SystemTimeToFileTime(time, &ft)) {
    s_wallFixed = false;
    return;
  }
  const int64_t v = int64_t((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) - kEpochDiff100ns;
  // Loses nothing, since SYSTEMTIME holds no unit finer than a millisecond.
  s_wallBaseMs = v / 10000;
  s_wallAtTickMs = QVPlatformTickMs();
  s_wallFixed = true;
}

namespace {
bool FixedWallClock(SYSTEMTIME* st) {
  if (!s_wallFixed) return false;
  // Fixed at tick 500 and read at tick 2000, the clock shows the set time plus 1500 ms.
  const int64_t ms = s_wallBaseMs + int64_t(QVPlatformTickMs() - s_wallAtTickMs);
  const int64_t v = ms * 10000 + kEpochDiff100ns;
  const FILETIME ft{DWORD(uint64_t(v)), DWORD(uint64_t(v) >> 32)};
  // If the conversion fails this returns false, and the caller falls through to the real clock.
  return FileTimeToSystemTime(&ft, st) != FALSE;
}
}  // namespace

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (!status) return;
  struct sysinfo si;
  std::memset(status, 0, sizeof(*status));
  status->dwLength = sizeof(*status);
  // On failure the caller gets all zeros apart from dwLength.
  if (sysinfo(&si) != 0) return;
  // Saturates instead of truncating: exactly 4 GiB would otherwise be reported as 0 bytes.
  auto cap = [](uint64_t v) { return (DWORD)(v > 0xFFFFFFFFULL ? 0xFFFFFFFFULL : v); };
  uint64_t unit = si.mem_unit ? si.mem_unit : 1;
  uint64_t total = (uint64_t)si.totalram * unit, avail = ((uint64_t)si.freeram + si.bufferram) * unit;
  status->dwTotalPhys = cap(total);
  status->dwAvailPhys = cap(avail);
  // Uses the uncapped 64-bit figures, so the percentage holds on large machines: 2 GiB available
  // of 8 GiB gives 100 - 25 = 75.
  status->dwMemoryLoad = total ? (DWORD)(100 - avail * 100 / total) : 0;
  status->dwTotalVirtual = cap(total);
  status->dwAvailVirtual = cap(avail);
}

// Describes a machine on mains power with no main or backup battery; 0xFFFFFFFF marks the
// lifetimes as unknown.
BOOL GetSystemPowerStatusEx(SYSTEM_POWER_STATUS_EX* status, BOOL) {
  if (!status) return FALSE;
  std::memset(status, 0, sizeof(*status));
  status->ACLineStatus = 1;
  status->BatteryFlag = BATTERY_FLAG_NO_BATTERY;
  status->BatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  status->BatteryLifeTime = 0xFFFFFFFF;
  status->BatteryFullLifeTime = 0xFFFFFFFF;
  status->BackupBatteryFlag = BATTERY_FLAG_NO_BATTERY;
  status->BackupBatteryLifePercent = BATTERY_PERCENTAGE_UNKNOWN;
  status->BackupBatteryLifeTime = 0xFFFFFFFF;
  status->BackupBatteryFullLifeTime = 0xFFFFFFFF;
  return TRUE;
}

// Silent unless VZ_TRACE has a value. A newline is added only when the text does not already end
// in one.
void OutputDebugStringW(LPCWSTR text) {
  if (!text || QVSettingGet("VZ_TRACE").empty()) return;
  std::string s = QVUtf8(text);
  std::fputs(s.c_str(), stderr);
  if (s.empty() || s.back() != '\n') std::fputc('\n', stderr);
}

// ---- text conversion -------------------------------------------------------------------------
// Windows-1252 for 0x80..0x9F (the undefined five map to themselves); the rest is Latin-1.
static const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

static char16_t Widen1252(unsigned char c) { return (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : c; }

// Inverse of Widen1252, or -1 if the character has no byte. U+0080 to U+009F must go through the
// table: U+0081 is found there and keeps its value, but U+0080 is not, because byte 0x80 belongs
// to U+20AC.
static int Narrow1252(char16_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == u) return 0x80 + i;
  return -1;
}

// Returns the number of UTF-16 units, including the terminator when inLen is negative. A code page
// other than CP_UTF8 is read as Windows-1252.
int MultiByteToWideChar(UINT codePage, DWORD, const char* in, int inLen, LPWSTR out, int outLen) {
  if (!in || outLen < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = inLen < 0 ? std::strlen(in) + 1 : (size_t)inLen;
  std::u16string w;
  if (codePage == CP_UTF8) {
    for (size_t i = 0; i < n;) {
      unsigned char c = (unsigned char)in[i];
      uint32_t cp = 0xFFFD;
      // The lead byte's high bits give the length: 110 means 2, 1110 means 3 and 11110 means 4.
      // Stray continuation bytes and invalid leads count as 1 and become U+FFFD.
      size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
      if (len == 1) {
        cp = c < 0x80 ? c : 0xFFFD;
      } else if (i + len <= n) {
        // Keeps the lead byte's payload bits; for three bytes the mask is 0x7F >> 3 = 0x0F. E2 82
        // AC builds up as 0x02, 0x82, 0x20AC.
        cp = c & (0x7F >> len);
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
          unsigned char cc = (unsigned char)in[i + k];
          if ((cc & 0xC0) != 0x80) ok = false;
          cp = (cp << 6) | (cc & 0x3F);
        }
        // A broken sequence uses up only its lead byte, so decoding picks up again at the very
        // next one and a valid character there is not lost.
        if (!ok) {
          cp = 0xFFFD;
          len = 1;
        }
      } else {
        // The sequence runs past the input, so E2 82 at the end gives two U+FFFD, one for each
        // byte.
        len = 1;
      }
      i += len;
      // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, which splits into D83D
      // and DE00.
      if (cp >= 0x10000) {
        cp -= 0x10000;
        w += (char16_t)(0xD800 + (cp >> 10));
        w += (char16_t)(0xDC00 + (cp & 0x3FF));
      } else {
        w += (char16_t)cp;
      }
    }
  } else {
    for (size_t i = 0; i < n; ++i) w += Widen1252((unsigned char)in[i]);
  }
  // An output length of 0 is a size query, and out is not touched.
  if (outLen == 0) return (int)w.size();
  if ((int)w.size() > outLen) {
    SetLastError(122);  // insufficient buffer
    return 0;
  }
  std::memcpy(out, w.data(), w.size() * sizeof(WCHAR));
  return (int)w.size();
}

// Mirrors MultiByteToWideChar, counting bytes. *usedDefault can become TRUE only in the
// Windows-1252 branch.
int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR in, int inLen, char* out, int outLen,
                        const char* defaultChar, BOOL* usedDefault) {
  if (!in || outLen < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = 0;
  if (inLen < 0) {
    while (in[n]) ++n;
    // Counts the terminator, so a result from null-terminated input is itself terminated.
    ++n;
  } else {
    n = (size_t)inLen;
  }
  std::string s;
  if (usedDefault) *usedDefault = FALSE;
  if (codePage == CP_UTF8) {
    s = QVUtf8(std::u16string(in, n));
  } else {
    for (size_t i = 0; i < n; ++i) {
      int c = Narrow1252(in[i]);
      if (c < 0) {
        // Just the first byte of defaultChar is used, so each unmappable unit yields one byte.
        c = defaultChar ? (unsigned char)*defaultChar : '?';
        if (usedDefault) *usedDefault = TRUE;
      }
      s += (char)c;
    }
  }
  if (outLen == 0) return (int)s.size();
  if ((int)s.size() > outLen) {
    SetLastError(122);
    return 0;
  }
  std::memcpy(out, s.data(), s.size());
  return (int)s.size();
}

// The handle is the memory's own pointer. Zero bytes are raised to 1, because malloc(0) may return
// null, which callers would take for failure.
HANDLE LocalAlloc(UINT flags, size_t bytes) {
  void* p = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  return p;
}

// Returning null is how this call reports success; freeing null does nothing.
HANDLE LocalFree(HANDLE mem) {
  std::free(mem);
  return nullptr;
}

// ---- message boxes ---------------------------------------------------------------------------
int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  QVPlatformState& st = QVPlat();
  // The low four bits select the button set; icon and other flags sit above them.
  UINT buttons = type & 0xF;
  int first = buttons == MB_YESNO ? IDYES : IDOK;
  std::fprintf(stderr, "[message box] %s: %s\n", QVUtf8(caption).c_str(), QVUtf8(text).c_str());
  int answer = 0;
  if (QVPlatformIsHeadless()) {
    answer = first;
    // Queued answers are used up one per box, in order; once they run out, the first button is the
    // answer again.
    if (!st.boxAnswers.empty()) {
      answer = st.boxAnswers.front();
      st.boxAnswers.pop_front();
    }
  } else if (!QVSdlMessageBox(text, caption, type, &answer)) {
    answer = first;  // no display to ask on: the first button, as a user who only confirms
  }
  QVMessageBoxRecord record{QVU16(text), QVU16(caption), type, answer, {}};
  // The timers' windows and ids are copied, so the record keeps what was armed at this box even
  // after st.timers changes.
  for (const QVWinTimer& t : st.timers) record.armedTimers.emplace_back(t.hwnd, t.id);
  st.boxes.push_back(std::move(record));
  return answer;
}
