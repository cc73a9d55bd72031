// System queries over the platform: the tick clock, the random generator, the device type and
// OS version, the user's language, local time, battery, memory and the build-details box.
#include "core/qv_system.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/qv_alert.h"
#include "core/qv_app.h"
#include "core/qv_core_context.h"
#include "core/qv_prefs.h"
#include "core/qv_text.h"
#include "core/qv_window.h"
#include "platform/qv_platform.h"
#include "platform/qv_win.h"

namespace {
// The built-in generator: the classic 15-bit linear congruential one, so a seed gives the same
// sequence on every host.
constinit uint32_t& s_randomState = g_core.randomState;
constinit QVRandomFunc& s_randomFn = g_core.randomFn;
constinit void*& s_randomUser = g_core.randomUser;

// The state wraps modulo 2^32 and bits 16 to 30 form the draw, as the low bits of such a generator
// repeat quickly. Seed 1 gives state 1103527590 and the draw 16838.
uint32_t builtinRandom() {
  s_randomState = s_randomState * 1103515245u + 12345u;
  return (s_randomState >> 16) & 0x7FFF;
}

// The empty u"" literal in front turns the compiler's narrow date text into a UTF-16 one by
// literal concatenation.
const char16_t kLibraryBuildDate[] = u"" __DATE__;
const char16_t kLibraryBuildTime[] = u"" __TIME__;

bool equalsW(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
}  // namespace

// The division is done in 64 bits before the cut to 32, so the count wraps after 2^32 ticks, about
// 497 days. Compare times by unsigned subtraction, which survives the wrap.
uint32_t QVGetTicks() { return uint32_t(QVPlatformTickMs() / 10); }

void QVSleep(uint32_t tenMs) { Sleep(tenMs * 10); }

// A draw of 16838 with n = 6 gives 2. The built-in generator stays below 32768, so a larger n does
// not widen its range.
uint32_t QVRandom(uint32_t n) {
  if (n == 0) return 0;
  uint32_t r = s_randomFn ? s_randomFn(s_randomUser) : builtinRandom();
  return r % n;
}

void QVSetRandomSource(QVRandomFunc fn, void* user) {
  s_randomFn = fn;
  s_randomUser = user;
}

// Sets the built-in generator's state only; a function set by QVSetRandomSource() does not see the
// seed.
void QVSeedRandom(uint32_t seed) { s_randomState = seed; }

uint32_t QVGetCreatorCode() { return g_startupConfig.creatorCode; }

uint32_t QVGetDeviceId() { return 0; }

// 0x41424344 becomes 'ABCD' with its apostrophes, while 0x0FFFFFFF is still printed as 268435455.
// A zero byte inside a code ends the text early, because the copy below stops at the first 0.
void QVDeviceIdText(WCHAR* out, size_t capacity, uint32_t code) {
  if (!out || capacity == 0) return;
  char buf[16];
  if (code >= 0x10000000u) {
    buf[0] = '\'';
    for (int i = 0; i < 4; ++i) buf[1 + i] = char(code >> (24 - 8 * i));
    buf[5] = '\'';
    buf[6] = 0;
  } else {
    snprintf(buf, sizeof buf, "%u", unsigned(code));
  }
  // Widened byte by byte: a code's characters are bytes, whatever the text code page says.
  size_t n = 0;
  for (; buf[n] && n + 1 < capacity; ++n) out[n] = WCHAR(uint8_t(buf[n]));
  out[n] = 0;
}

uint32_t QVGetFreeMemory() {
  MEMORYSTATUS ms{};
  ms.dwLength = sizeof(ms);
  GlobalMemoryStatus(&ms);
  return ms.dwAvailPhys;
}

namespace {
// The device type is asked for on every window message; the answer never changes in a run.
constinit int64_t& s_deviceType = g_core.deviceType;
uint32_t computeDeviceType();
}  // namespace

// -1 marks the type as not yet computed. The cache is 64 bits wide so that each 32-bit answer, 0
// for an unknown device included, can be kept beside that mark.
void QVResetDeviceTypeCache() { s_deviceType = -1; }

uint32_t QVGetDeviceType() {
  if (s_deviceType < 0) s_deviceType = computeDeviceType();
  return uint32_t(s_deviceType);
}

namespace {
uint32_t computeDeviceType() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  if (!GetVersionExW(&v)) return 0;
  WCHAR platform[200] = {};
  // Clears an older error, so that the code read after a refused query belongs to that query.
  // GetLastError() has to follow at once, before another call can change it.
  SetLastError(0);
  BOOL ok = SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof(platform), platform, 0);
  DWORD err = ok ? 0 : GetLastError();
  const bool ce52 = v.dwMajorVersion == 5 && v.dwMinorVersion == 2;
  // The platform's version byte: CE 3 -> 2, CE 4 -> 3, CE 5.2 -> 6, CE 5 and later -> 5.
  uint32_t version;
  // The version byte is joined to the family below: a Pocket PC on CE 5.2 gives 0x306, a
  // Smartphone on CE 4 gives 0x403. Versions below 3 count as unknown.
  if (v.dwMajorVersion == 3)
    version = 2;
  else if (v.dwMajorVersion == 4)
    version = 3;
  else if (v.dwMajorVersion >= 5)
    version = ce52 ? 6 : 5;
  else
    return 0;
  if (!ok) {
    // A refused platform-type query is how a Smartphone answers, except on CE 5.2.
    if (err == ERROR_ACCESS_DENIED && !ce52) return 0x400 | version;
    return 0;
  }
  if (equalsW(platform, u"PocketPC")) return 0x300 | version;
  if (equalsW(platform, u"SmartPhone")) return 0x400 | version;
  if (equalsW(platform, u"Palm PC2") && v.dwMajorVersion == 3) return 0x300;
  return 0;
}
}  // namespace

// Answers from the OS version and build alone without asking for the device family, so a
// Smartphone gets a 0x3xx value too. Version 4.20 and later give 0x303; below that the build
// number decides. A failed query counts as the oldest, 0x300.
uint32_t QVGetPocketPCVersion() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  if (!GetVersionExW(&v)) return 0x300;
  if (v.dwMajorVersion > 4 || (v.dwMajorVersion == 4 && v.dwMinorVersion >= 20)) return 0x303;
  if (v.dwBuildNumber < 11171) return 0x300;
  return 0x302;
}

// The minor number counts only when the major ones are equal: 5.0 is at least 4.20. A failed query
// answers 0.
uint8_t QVIsOSVersionAtLeast(uint32_t major, uint32_t minor) {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  if (!GetVersionExW(&v)) return 0;
  return v.dwMajorVersion > major || (v.dwMajorVersion == major && v.dwMinorVersion >= minor);
}

// The comparison is exact, including case. With a null name the answer is 0, but show still
// displays the OEM name.
uint8_t QVIsOEMDevice(const WCHAR* name, uint8_t show) {
  WCHAR oem[100] = {};
  if (!SystemParametersInfoW(SPI_GETOEMINFO, sizeof(oem), oem, 0)) return 0;
  oem[99] = 0;
  if (show) QVMessageBox(oem);
  return name && equalsW(oem, name);
}

// An unknown device has type 0 and therefore also answers 1.
uint8_t QVIsNotSmartphone() { return (QVGetDeviceType() & 0xF00) != 0x400; }

uint8_t QVIsNotPentiumProcessor() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwProcessorType != PROCESSOR_INTEL_PENTIUM;
}

uint8_t QVReservedQueryZero() { return 0; }
uint8_t QVReservedQuery255() { return 255; }

// A language id is the sublanguage times 1024 plus the primary language, so British English is 2 *
// 1024 + 9 = 2057. Variants without their own case fall back to a supported one: Canadian English
// (sub 4) becomes 1033. Spanish takes sub 1 and 3, its two sort orders for Spain, as 1034 and the
// others as 2058.
uint16_t QVGetUserLanguage() {
  const LANGID id = GetUserDefaultLangID();
  const unsigned primary = PRIMARYLANGID(id), sub = SUBLANGID(id);
  switch (primary) {
    case 4:  // Chinese: simplified (PRC) or traditional, as the platform names them
      return sub == 2 ? 2052 : 1028;
    case 6: return 1030;
    case 7: return 1031;
    case 9: return sub == 2 ? 2057 : 1033;
    case 10: return (sub == 1 || sub == 3) ? 1034 : 2058;
    case 11: return 1035;
    case 12: return 1036;
    case 16: return 1040;
    case 17: return 1041;
    case 18: return 1042;
    case 19: return 1043;
    case 20: return 1044;
    case 22: return sub == 2 ? 2070 : 1046;
    case 25: return 1049;
    case 29: return 1053;
    default: return 1033;
  }
}

// Overwrites the language held in the saved preferences, so a choice made before this call is
// lost.
void QVInitLanguage() { QVSetLanguage(QVGetUserLanguage()); }

void QVSetLanguage(uint16_t language) { g_coreSavedPrefs.language = language; }
uint16_t QVGetLanguage() { return g_coreSavedPrefs.language; }
void QVSetLandscapeOrientation(uint32_t orientation) { g_coreSavedPrefs.landscapeOrientation = orientation; }
uint32_t QVGetLandscapeOrientation() { return g_coreSavedPrefs.landscapeOrientation; }

void QVGetLocalTime(QVLocalTime* t) {
  if (!t) return;
  SYSTEMTIME st{};
  GetLocalTime(&st);
  *t = QVLocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wDayOfWeek, st.wDay};
}

namespace {
void formatInto(WCHAR* out, size_t length, const char* text) {
  if (out && length) QVWidenText(out, length, text);
}
}  // namespace

// The order follows the platform's user language, not QVSetLanguage(). 7 March 2024 is "3/7/2024"
// for US English, without padding, and "07/03/2024" elsewhere. The buffer holds even three 5-digit
// values.
void QVFormatDate(WCHAR* out, size_t length, uint16_t day, uint16_t month, uint16_t year) {
  char buf[32];
  // United States English puts the month first; the other supported locales the day.
  if (GetUserDefaultLangID() == 0x0409)
    snprintf(buf, sizeof(buf), "%u/%u/%04u", month, day, year);
  else
    snprintf(buf, sizeof(buf), "%02u/%02u/%04u", day, month, year);
  formatInto(out, length, buf);
}

void QVFormatTime(WCHAR* out, size_t length, uint8_t withSeconds, uint16_t hour, uint16_t minute,
                  uint16_t second) {
  char buf[32];
  if (withSeconds)
    snprintf(buf, sizeof(buf), "%02u:%02u:%02u", hour, minute, second);
  else
    snprintf(buf, sizeof(buf), "%02u:%02u", hour, minute);
  formatInto(out, length, buf);
}

void QVFormatDateTime(WCHAR* dateOut, WCHAR* timeOut, size_t dateLength, size_t timeLength,
                      uint8_t withSeconds, uint16_t hour, uint16_t minute, uint16_t second, uint16_t day,
                      uint16_t month, uint16_t year) {
  QVFormatDate(dateOut, dateLength, day, month, year);
  QVFormatTime(timeOut, timeLength, withSeconds, hour, minute, second);
}

void QVFormatCurrentDate(WCHAR* out, size_t length) {
  QVLocalTime t{};
  QVGetLocalTime(&t);
  QVFormatDate(out, length, t.day, t.month, t.year);
}

void QVFormatCurrentTime(WCHAR* out, size_t length, uint8_t withSeconds) {
  QVLocalTime t{};
  QVGetLocalTime(&t);
  QVFormatTime(out, length, withSeconds, t.hour, t.minute, t.second);
}

void QVFormatCurrentDateTime(WCHAR* dateOut, WCHAR* timeOut, size_t dateLength, size_t timeLength,
                             uint8_t withSeconds) {
  // The clock is read once for both texts, so a date and a time taken around midnight still belong
  // together.
  QVLocalTime t{};
  QVGetLocalTime(&t);
  QVFormatDateTime(dateOut, timeOut, dateLength, timeLength, withSeconds, t.hour, t.minute, t.second, t.day,
                   t.month, t.year);
}

// TRUE asks for fresh values instead of the cached ones. A null status is allowed and leaves just
// the success flag as the answer.
int32_t QVGetBatteryStatus(QVBatteryStatus* status) {
  SYSTEM_POWER_STATUS_EX ps{};
  BOOL ok = GetSystemPowerStatusEx(&ps, TRUE);
  if (status) {
    switch (ps.BatteryFlag) {
      case BATTERY_FLAG_HIGH: status->state = 1; break;
      case BATTERY_FLAG_LOW: status->state = 2; break;
      case BATTERY_FLAG_CRITICAL: status->state = 3; break;
      case BATTERY_FLAG_CHARGING: status->state = 4; break;
      case BATTERY_FLAG_NO_BATTERY: status->state = 5; break;
      default: status->state = 0; break;
    }
    // The platform's mark for an unknown charge is no percentage, so 1 is reported in its place.
    status->percent = ps.BatteryLifePercent == BATTERY_PERCENTAGE_UNKNOWN ? 1 : ps.BatteryLifePercent;
  }
  return ok;
}

void QVShowBuildDetails(const WCHAR* appDate, const WCHAR* appTime) {
  std::u16string text = u"QVR Build:\n";
  text += kLibraryBuildDate;
  text += u"\n";
  text += kLibraryBuildTime;
  text += u"\n\nApplication Build:\n";
  if (appDate) text += appDate;
  text += u"\n";
  if (appTime) text += appTime;
  MessageBoxW(QVGetMainWindow(), text.c_str(), u"Build Details", MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
}

void QVGetBuildDetails(WCHAR* date, size_t dateCapacity, WCHAR* time, size_t timeCapacity) {
  QVStrCopyW(date, dateCapacity, kLibraryBuildDate);
  QVStrCopyW(time, timeCapacity, kLibraryBuildTime);
}

QVStatus QVOpenURL(const WCHAR* host) {
  static const WCHAR kScheme[] = u"http://";
  WCHAR url[QV_URL_UNITS];
  // The scheme takes 7 units and the terminator 1, which leaves 1016 for the host in a buffer of
  // 1024.
  const size_t schemeUnits = QVStrLenW(kScheme), hostUnits = QVStrLenW(host);
  // A host cut short would open another address: refuse what does not fit.
  if (schemeUnits + hostUnits + 1 > QV_URL_UNITS) return QVSTATUS_FAILED;
  QVStrCopyW(url, QV_URL_UNITS, kScheme);
  QVStrCopyW(url + schemeUnits, QV_URL_UNITS - schemeUnits, host);
  // The address is passed as the command line, from a local array because CreateProcessW may write
  // to that argument.
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(u"iexplore.exe", url, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
    return QVSTATUS_FAILED;
  // Closing the two handles does not stop the browser; keeping them would leak both on each call.
  if (info.hThread) CloseHandle(info.hThread);
  if (info.hProcess) CloseHandle(info.hProcess);
  return QVSTATUS_OK;
}
