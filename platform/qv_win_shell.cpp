// Stand-ins for the device calls a desktop has no counterpart for: modal dialogs (the
// executable has no dialog templates), starting another program (only the browser, through
// the desktop's launcher), the processor record and the telephony lines (a desktop has none).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/qv_launch.h"
#include "platform/qv_shell_internal.h"
#include "platform/qv_win_internal.h"

// Answers a handful of Win32 dialog, process, processor and telephony calls on a POSIX desktop. A
// launch runs from CreateProcessW, which accepts only the browser's image name, to
// QVLaunchAddress, which checks the address and then either records it (headless) or passes it to
// QVLaunchSpawn; that starts xdg-open and keeps its pid until it is reaped. The line calls share
// one fake phone filled by QVHeadlessFakePhone, and they recognise the application by the handle
// lineInitialize gives out. QVShellReset clears the recorded launches and the phone, but leaves
// the child pids tracked.
extern char** environ;

// ---- dialogs ---------------------------------------------------------------------------------
INT_PTR DialogBoxParamW(HINSTANCE, LPCWSTR templateName, HWND, DLGPROC, LPARAM) {
  QVPlatRecord("DialogBoxParamW", IS_INTRESOURCE(templateName) ? (uintptr_t)templateName : 0);
  SetLastError(ERROR_FILE_NOT_FOUND);
  return -1;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE, const void*, HWND, DLGPROC, LPARAM) {
  QVPlatRecord("DialogBoxIndirectParamW");
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return -1;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  QVPlatRecord("EndDialog", (uintptr_t)dialog, (uintptr_t)result);
  return QVWinFromHandle(dialog) ? TRUE : FALSE;
}

// A child window keeps its control id in the menu field, so that is what is compared. The id
// passes through unsigned first, so -1 is looked up as 0xFFFFFFFF and not sign-extended to 64
// bits. The first living match in window-list order wins.
HWND GetDlgItem(HWND dialog, int id) {
  if (!QVWinFromHandle(dialog)) return nullptr;
  for (auto& w : QVPlat().windows)
    if (w->alive && w->parent == dialog && (uintptr_t)w->menu == (uintptr_t)(unsigned)id) return w.get();
  return nullptr;
}

// Converts in place, so a second call on the same rectangle would double it again: {10, 20, 50,
// 30} becomes {20, 40, 100, 60}.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
  if (!rect || !QVWinFromHandle(dialog)) return FALSE;
  // Base units of 8 x 16 pixels: x * 8 / 4 and y * 16 / 8.
  rect->left = rect->left * 2;
  rect->right = rect->right * 2;
  rect->top = rect->top * 2;
  rect->bottom = rect->bottom * 2;
  return TRUE;
}

// A missing item gives 0, which the caller cannot tell from a message that itself returned 0.
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

// ---- processes -------------------------------------------------------------------------------
namespace {
// Compares only what follows the last slash or backslash, ignoring ASCII case. Both strings must
// end together, so "\Windows\IExplore.exe" matches and "iexplore.exe.bak" does not.
bool isBrowserImage(LPCWSTR image) {
  if (!image) return false;
  const WCHAR* base = image;
  for (const WCHAR* p = image; *p; ++p)
    if (*p == '\\' || *p == '/') base = p + 1;
  const char* want = "iexplore.exe";
  for (; *base && *want; ++base, ++want) {
    WCHAR c = *base;
    if (c >= 'A' && c <= 'Z') c = WCHAR(c + 32);
    if (c != WCHAR(*want)) return false;
  }
  return *base == 0 && *want == 0;
}

// Only s is folded to lower case, so prefix must already be lower case. A shorter s stops the loop
// at its terminator, which differs from the prefix character there. *len is written only on a
// match.
bool startsWithNoCase(LPCWSTR s, const char* prefix, size_t* len) {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    WCHAR c = s[i];
    if (c >= 'A' && c <= 'Z') c = WCHAR(c + 32);
    if (c != WCHAR(prefix[i])) return false;
  }
  *len = i;
  return true;
}

// The vector is never destroyed, so it stays usable while other statics are torn down at exit.
std::vector<std::u16string>& Launches() {
  static auto* v = new std::vector<std::u16string>();
  return *v;
}
std::vector<pid_t>& Children() {
  static auto* v = new std::vector<pid_t>();
  return *v;
}

// xdg-open ends once it has handed the address on; collect the ones that have, so none stays
// a zombie for the program's life.
void reapChildren() {
  auto& kids = Children();
  // With WNOHANG, waitpid gives 0 only while the child still runs. A pid means it has just been
  // collected and -1 that there is nothing to wait for, so both drop the entry.
  kids.erase(
      std::remove_if(kids.begin(), kids.end(), [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
      kids.end());
}

// True means that the child process was started, not that a browser opened the address. The pid is
// kept for reapChildren or QVLaunchWaitAll to collect.
bool spawnOpener(const std::string& address) {
  reapChildren();
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // Nothing of ours leaks into the browser: no descriptor (the instance lock, sockets), no
  // blocked or ignored signal, and its own session so the program's terminal does not end it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec, unlike handled ones, so these two are put back to
  // their default action explicitly.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // posix_spawn disregards the mask and the default set stored above unless their flags are set
  // here.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  char program[] = "xdg-open";
  // argv needs writable strings, hence the copy. The address is a single argument with no shell in
  // between, so an '&' in a query reaches xdg-open as it stands.
  std::string arg = address;
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program, &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  Children().push_back(pid);
  return true;
}
}  // namespace

// Accepts only http and https addresses with something after the scheme, no blanks or control
// characters, and well-formed UTF-16.
bool QVLaunchAddressAllowed(LPCWSTR address) {
  if (!address) return false;
  size_t n = 0;
  if (!startsWithNoCase(address, "http://", &n) && !startsWithNoCase(address, "https://", &n)) return false;
  if (!address[n]) return false;
  for (const WCHAR* p = address; *p; ++p) {
    const WCHAR c = *p;
    if (c <= 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x00A0 || c == 0x3000) return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      // For a high surrogate at the very end, p[1] is the terminator and fails this test, so the
      // ++p below never steps past the string.
      if (p[1] < 0xDC00 || p[1] > 0xDFFF) return false;
      ++p;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

BOOL QVLaunchAddress(LPCWSTR address) {
  if (!QVLaunchAddressAllowed(address)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (QVPlatformIsHeadless()) {
    Launches().push_back(address);
    return TRUE;
  }
  return QVLaunchSpawn(address);
}

// Starts the opener even in a headless run, unlike QVLaunchAddress. It can be called directly, so
// it repeats the address check.
BOOL QVLaunchSpawn(LPCWSTR address) {
  if (!QVLaunchAddressAllowed(address)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!spawnOpener(QVUtf8(address))) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}

// Blocks until each tracked child has ended. An interrupted wait is retried, since giving up on
// EINTR would leave that child uncollected once the list is cleared.
void QVLaunchWaitAll() {
  for (pid_t pid : Children())
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
  Children().clear();
}

const std::vector<std::u16string>& QVHeadlessLaunches() { return Launches(); }

// The whole command line is taken as the address. The process information stays zeroed even on
// success, so the caller gets no handle or id to wait on.
BOOL CreateProcessW(LPCWSTR imageName, LPCWSTR commandLine, void*, void*, BOOL, DWORD, LPVOID, LPCWSTR, void*,
                    PROCESS_INFORMATION* info) {
  if (info) std::memset(info, 0, sizeof(*info));
  if (!isBrowserImage(imageName)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return QVLaunchAddress(commandLine);
}

BOOL CloseHandle(HANDLE) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

// ---- processor -------------------------------------------------------------------------------
void GetSystemInfo(SYSTEM_INFO* info) {
  if (!info) return;
  std::memset(info, 0, sizeof(*info));
  // sysconf gives -1 when it cannot tell, in which case a page of 4096 bytes and one processor are
  // reported.
  const long page = sysconf(_SC_PAGESIZE), cpus = sysconf(_SC_NPROCESSORS_ONLN);
  info->dwPageSize = page > 0 ? DWORD(page) : 4096;
  info->dwAllocationGranularity = 65536;
  info->dwNumberOfProcessors = cpus > 0 ? DWORD(cpus) : 1;
  // Shifting a 32-bit one by 32 is undefined, so 32 or more processors take the full mask
  // directly. Four processors give (1 << 4) - 1 = 0xF.
  info->dwActiveProcessorMask =
      info->dwNumberOfProcessors >= 32 ? 0xFFFFFFFFu : (1u << info->dwNumberOfProcessors) - 1;
#if defined(__x86_64__)
  info->wProcessorArchitecture = 9;
  info->dwProcessorType = PROCESSOR_AMD_X8664;
#elif defined(__i386__)
  info->wProcessorArchitecture = 0;
  info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
#elif defined(__arm__) || defined(__aarch64__)
  info->wProcessorArchitecture = 5;
  info->dwProcessorType = PROCESSOR_STRONGARM;
#else
  info->wProcessorArchitecture = 0xFFFF;
  info->dwProcessorType = 0;
#endif
}

// ---- telephony -------------------------------------------------------------------------------
namespace {
// Has no content: only the address of its one instance matters, as the application handle.
struct QVLineAppStandIn {};
QVLineAppStandIn s_lineApp;

// The phone a test has faked; none by default.
struct FakePhone {
  // Separates a phone without an operator from one whose operator name is empty.
  bool hasOperator = false;
  std::u16string operatorName;
  std::vector<QVFakePhoneLine> lines;
};
FakePhone& Phone() {
  static auto* p = new FakePhone();
  return *p;
}

// Checks the handle before the device index. With no faked lines even device 0 is refused. The
// returned pointer holds only until the line list is replaced.
const QVFakePhoneLine* lineOf(HLINEAPP app, DWORD device, LONG* error) {
  *error = 0;
  if (app != (HLINEAPP)&s_lineApp) {
    *error = LINEERR_INVALAPPHANDLE;
    return nullptr;
  }
  if (device >= Phone().lines.size()) {
    *error = LINEERR_BADDEVICEID;
    return nullptr;
  }
  return &Phone().lines[device];
}

// Fills a record's fixed part and, when the buffer holds it, its one text at the end; the
// sizes say what was needed and what was used, as the device's telephony does.
template <typename Caps>
LONG fillCaps(Caps* caps, const std::u16string& text, DWORD Caps::*textSize, DWORD Caps::*textOffset) {
  if (!caps) return LINEERR_INVALPOINTER;
  const DWORD total = caps->dwTotalSize;
  if (total < sizeof(Caps)) return LINEERR_STRUCTURETOOSMALL;
  // Clears everything except the leading dwTotalSize, which is the caller's statement of its
  // buffer size and has been read already.
  std::memset(reinterpret_cast<uint8_t*>(caps) + sizeof(DWORD), 0, sizeof(Caps) - sizeof(DWORD));
  // The size counts the terminator: "Home" takes (4 + 1) * 2 = 10 bytes.
  const DWORD bytes = DWORD((text.size() + 1) * sizeof(char16_t));
  caps->dwNeededSize = DWORD(sizeof(Caps)) + bytes;
  caps->dwUsedSize = DWORD(sizeof(Caps));
  // A buffer too small for the text is still a success: the text's size and offset stay 0, and
  // dwNeededSize tells the caller how much to allocate for another try.
  if (caps->dwNeededSize <= total) {
    std::memcpy(reinterpret_cast<uint8_t*>(caps) + sizeof(Caps), text.c_str(), bytes);
    caps->*textSize = bytes;
    caps->*textOffset = DWORD(sizeof(Caps));
    caps->dwUsedSize = caps->dwNeededSize;
  }
  return 0;
}
}  // namespace

void QVHeadlessFakePhone(const char16_t* operatorName, const std::vector<QVFakePhoneLine>& lines) {
  FakePhone& p = Phone();
  p.hasOperator = operatorName != nullptr;
  p.operatorName = operatorName ? operatorName : u"";
  p.lines = lines;
}

const std::u16string* QVShellFakeOperatorName() {
  return Phone().hasOperator ? &Phone().operatorName : nullptr;
}

void QVShellReset() {
  Launches().clear();
  Phone() = FakePhone();
}

LONG lineInitialize(HLINEAPP* app, HINSTANCE, LINECALLBACK, LPCWSTR, DWORD* numDevices) {
  if (!app || !numDevices) return LINEERR_INVALPOINTER;
  *app = (HLINEAPP)&s_lineApp;
  *numDevices = DWORD(Phone().lines.size());
  return 0;
}

LONG lineShutdown(HLINEAPP app) { return app == (HLINEAPP)&s_lineApp ? 0 : LINEERR_INVALAPPHANDLE; }

// Answers with the top of the caller's range, capped at 0x00020000: a high of 0x00010004 comes
// back unchanged, while 0x00030000 becomes 0x00020000.
LONG lineNegotiateAPIVersion(HLINEAPP app, DWORD device, DWORD low, DWORD high, DWORD* version,
                             LINEEXTENSIONID* extension) {
  LONG error;
  if (!lineOf(app, device, &error)) return error;
  if (!version) return LINEERR_INVALPOINTER;
  if (high < low) return LINEERR_BADDEVICEID;
  *version = high < 0x00020000 ? high : 0x00020000;
  if (extension) *extension = LINEEXTENSIONID{};
  return 0;
}

LONG lineGetDevCaps(HLINEAPP app, DWORD device, DWORD, DWORD, LINEDEVCAPS* caps) {
  LONG error;
  const QVFakePhoneLine* line = lineOf(app, device, &error);
  if (!line) return error;
  return fillCaps(caps, line->name, &LINEDEVCAPS::dwLineNameSize, &LINEDEVCAPS::dwLineNameOffset);
}

LONG lineGetAddressCaps(HLINEAPP app, DWORD device, DWORD address, DWORD, DWORD, LINEADDRESSCAPS* caps) {
  LONG error;
  const QVFakePhoneLine* line = lineOf(app, device, &error);
  if (!line) return error;
  // Each line has a single address, number 0.
  if (address != 0) return LINEERR_BADDEVICEID;
  const LONG rc =
      fillCaps(caps, line->address, &LINEADDRESSCAPS::dwAddressSize, &LINEADDRESSCAPS::dwAddressOffset);
  // Must follow fillCaps, which zeroes this field, and only on success, since caps may be null
  // otherwise.
  if (rc == 0) caps->dwLineDeviceID = device;
  return rc;
}
