// Stand-ins a desktop has no counterpart for: the browser launcher (what it refuses, what the
// headless backend records, and that the sdl start hands xdg-open the address as its one
// argument without a shell), dialogs that cannot be shown, the processor record, telephony
// without lines, and the wall clock a test can fix.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/qv_launch.h"
#include "platform/qv_registry.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/vz_test_dirs.h"

namespace {
// Restores an environment variable at the end of a scope.
class ScopedEnv {
 public:
  // Copies the old value before changing it, because the pointer from getenv may no longer be
  // valid after setenv.
  ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
      m_had = true;
      m_old = old;
    }
    setenv(name, value.c_str(), 1);
  }
  // A variable that did not exist is removed again instead of being set to an empty string, which
  // programs can tell apart.
  ~ScopedEnv() {
    if (m_had)
      setenv(m_name, m_old.c_str(), 1);
    else
      unsetenv(m_name);
  }

 private:
  // Just the pointer is kept, so the name must outlive the object; a string literal does.
  const char* m_name;
  std::string m_old;
  // Tells a variable that was unset from one that was set but empty, as m_old is empty in both
  // cases.
  bool m_had = false;
};
}  // namespace

// The scheme must be http or https in either case, at the very start, with something after the
// slashes. Spaces, control characters and the no-break space are refused anywhere, while shell
// punctuation and other non-ASCII characters pass.
TEST(WinShell, LauncherTakesOnlyPlainWebAddresses) {
  struct Case {
    const char16_t* address;
    bool allowed;
  };
  const Case cases[] = {
      {u"http://example.org", true},
      {u"https://example.org/a?b=c&d=e#f", true},
      {u"HTTP://Example.org/", true},
      {u"http://h/$(touch${IFS}x);a'b\"c|d`id`", true},  // no shell ever reads it
      {u"http://h/\u00e9t\u00e9", true},
      {u"http://h/\U0001F600", true},
      {u"http://", false},
      {u"https://", false},
      {u"ftp://example.org", false},
      {u"file:///etc/passwd", false},
      {u"example.org", false},
      {u"-http://example.org", false},
      {u" http://example.org", false},
      {u"http://example.org/a b", false},
      {u"http://example.org/\tb", false},
      {u"http://example.org/\nb", false},
      {u"http://example.org/\u007f", false},
      {u"http://example.org/\u0085", false},
      {u"http://example.org/\u00a0", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    // Narrows each UTF-16 unit to a char, which is good enough for a failure label but loses
    // non-ASCII text.
    const std::string name(c.address, c.address + std::char_traits<char16_t>::length(c.address));
    EXPECT_EQ(QVLaunchAddressAllowed(c.address), c.allowed) << name;
  }
  EXPECT_FALSE(QVLaunchAddressAllowed(nullptr));
  // Surrogates that do not pair up.
  std::u16string lead = u"http://h/", trail = u"http://h/";
  lead += char16_t(0xD800);
  trail += char16_t(0xDC00);
  trail += u"x";
  EXPECT_FALSE(QVLaunchAddressAllowed(lead.c_str()));
  EXPECT_FALSE(QVLaunchAddressAllowed(trail.c_str()));
}

// The program is recognised by the last part of its path, ignoring case, so the full Windows path
// matches while a name with .bak added does not. An unknown or null image gives "file not found";
// a known one with a refused or missing address gives "invalid parameter".
TEST(WinShell, HeadlessBrowserStartIsRecordedAndStartsNothing) {
  struct Case {
    const char16_t* image;
    const char16_t* commandLine;
    BOOL ok;
    DWORD error;
  };
  const Case cases[] = {
      {u"iexplore.exe", u"http://a.example", TRUE, 0},
      {u"\\Windows\\IEXPLORE.EXE", u"https://b.example/x", TRUE, 0},
      {u"iexplore.exe", u"http://c.example/a b", FALSE, ERROR_INVALID_PARAMETER},
      {u"iexplore.exe", nullptr, FALSE, ERROR_INVALID_PARAMETER},
      {u"notepad.exe", u"http://d.example", FALSE, ERROR_FILE_NOT_FOUND},
      {u"iexplore.exe.bak", u"http://e.example", FALSE, ERROR_FILE_NOT_FOUND},
      {nullptr, u"http://f.example", FALSE, ERROR_FILE_NOT_FOUND},
  };
  QVHeadlessReset();
  std::vector<std::u16string> expected;
  for (const Case& c : cases) {
    // Cleared so that an error left by the previous case cannot satisfy the check.
    SetLastError(0);
    // Filled with non-null handles to show that the call overwrites them with null. That holds on
    // success too, since no process stands behind the record.
    PROCESS_INFORMATION info{(HANDLE)1, (HANDLE)1, 7, 7};
    EXPECT_EQ(
        CreateProcessW(c.image, c.commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info),
        c.ok);
    if (!c.ok) { EXPECT_EQ(GetLastError(), c.error); }
    EXPECT_EQ(info.hProcess, nullptr);
    EXPECT_EQ(info.hThread, nullptr);
    if (c.ok) expected.push_back(c.commandLine);
  }
  EXPECT_EQ(QVHeadlessLaunches(), expected);
  // A caller that closes the null handles it was given gets FALSE back.
  EXPECT_FALSE(CloseHandle(nullptr));
  QVHeadlessReset();
  EXPECT_TRUE(QVHeadlessLaunches().empty());
}

TEST(WinShell, SdlStartHandsXdgOpenTheAddressAsItsOneArgument) {
  vztest::ScopedTestDirs dirs("launch");
  // An xdg-open of our own, first on PATH, that writes how many arguments it got and each one.
  const std::string bin = dirs.root() + "/bin", out = dirs.root() + "/args.txt";
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  // The script writes the argument count first, replacing the file, then appends each argument in
  // brackets. An address split at a special character would show up as a higher count or as extra
  // bracketed lines.
  const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$#\" > '" + out +
                             "'\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" + out + "'; done\n";
  ASSERT_TRUE(vztest::WriteFile(bin + "/xdg-open", script));
  ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
  // Our folder goes in front of the existing PATH, so the lookup meets this script before an
  // installed xdg-open.
  ScopedEnv path("PATH", bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
  // The shell would run its substitutions in the current folder: make that ours.
  char oldCwd[4096];
  ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
  ASSERT_EQ(chdir(dirs.root().c_str()), 0);

  // Holds both forms of command substitution as well as a semicolon, a pipe and both quotes. If a
  // shell read it, the touch commands would leave files behind in the current folder.
  const char16_t* address = u"http://h.example/p?q=$(touch${IFS}pwned)&r=`touch${IFS}pwned2`;s|t'u\"v";
  ASSERT_TRUE(QVLaunchSpawn(address));
  // The script runs in its own process, so its output can be read only after it has ended.
  QVLaunchWaitAll();
  std::string args;
  ASSERT_TRUE(vztest::ReadFile(out, &args));
  EXPECT_EQ(args, "1\n[http://h.example/p?q=$(touch${IFS}pwned)&r=`touch${IFS}pwned2`;s|t'u\"v]\n");
  struct stat st;
  EXPECT_NE(stat((dirs.root() + "/pwned").c_str(), &st), 0) << "the address went through a shell";
  EXPECT_NE(stat((dirs.root() + "/pwned2").c_str(), &st), 0) << "the address went through a shell";

  // Refused addresses start nothing.
  ASSERT_EQ(unlink(out.c_str()), 0);
  EXPECT_FALSE(QVLaunchSpawn(u"http://h.example/a b"));
  EXPECT_FALSE(QVLaunchSpawn(u"javascript:alert(1)"));
  QVLaunchWaitAll();
  // The output file was deleted above, so it would exist again only if one of the refused
  // addresses had started the script.
  EXPECT_NE(stat(out.c_str(), &st), 0);
  // The current folder belongs to the whole process, and later tests would inherit it.
  ASSERT_EQ(chdir(oldCwd), 0);
}

TEST(WinShell, DialogsCannotBeShownAndNeverRunTheirProcedure) {
  HWND main = vzplat::MakeRecordedWindow();
  ASSERT_NE(main, nullptr);
  // Static because a lambda that captures anything cannot become a plain DLGPROC pointer. It is
  // set to 0 again below, as a static keeps its value when the test is repeated in one process.
  static int procCalls = 0;
  procCalls = 0;
  DLGPROC proc = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
    ++procCalls;
    return 1;
  };
  const uint8_t someTemplate[32] = {};
  // DialogBoxParamW reports failure with -1, which callers can tell from a result passed to
  // EndDialog.
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(4021), main, proc, 0), -1);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, someTemplate, main, proc, 0), -1);
  EXPECT_EQ(procCalls, 0);
  EXPECT_EQ(QVHeadlessCallCount("DialogBoxParamW"), 1u);
  EXPECT_EQ(QVHeadlessCallCount("DialogBoxIndirectParamW"), 1u);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(4021), RT_DIALOG), nullptr);

  EXPECT_TRUE(EndDialog(main, 2));
  EXPECT_FALSE(EndDialog(nullptr, 1));
  // The refused call with a null window is recorded as well, and as the last entry its result
  // value 1 is the one read next.
  ASSERT_EQ(QVHeadlessCallCount("EndDialog"), 2u);
  EXPECT_EQ(QVHeadlessCalls().back().b, 1u);

  // Controls are the children with their id; dialog units are 2 pixels each way.
  HWND a = CreateWindowExW(0, u"VZTestWindow", u"a", WS_CHILD, 0, 0, 10, 10, main, (HMENU)(uintptr_t)11,
                           nullptr, nullptr);
  // For a WS_CHILD window the menu argument carries the control id, hence the number cast to
  // HMENU.
  HWND b = CreateWindowExW(0, u"VZTestWindow", u"b", WS_CHILD, 0, 0, 10, 10, main, (HMENU)(uintptr_t)12,
                           nullptr, nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(GetDlgItem(main, 11), a);
  EXPECT_EQ(GetDlgItem(main, 12), b);
  EXPECT_EQ(GetDlgItem(main, 13), nullptr);
  // The search covers the children of the given window, not the window itself: a has the id 11 but
  // no child with it.
  EXPECT_EQ(GetDlgItem(a, 11), nullptr);
  // Each edge is doubled, so 3, 4, 10, 20 becomes 6, 8, 20, 40.
  RECT r{3, 4, 10, 20};
  ASSERT_TRUE(MapDialogRect(main, &r));
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.top, 8);
  EXPECT_EQ(r.right, 20);
  EXPECT_EQ(r.bottom, 40);
  EXPECT_FALSE(MapDialogRect(nullptr, &r));
  EXPECT_EQ(SendDlgItemMessageW(main, 99, WM_USER, 0, 0), 0);
}

TEST(WinShell, ProcessorIsTheHostsAndNoTelephoneLineExists) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
#if defined(__x86_64__)
  EXPECT_EQ(info.dwProcessorType, PROCESSOR_AMD_X8664);
#elif defined(__i386__)
  EXPECT_EQ(info.dwProcessorType, PROCESSOR_INTEL_PENTIUM);
#elif defined(__arm__) || defined(__aarch64__)
  EXPECT_EQ(info.dwProcessorType, PROCESSOR_STRONGARM);
#endif
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  EXPECT_GT(info.dwPageSize, 0u);
  EXPECT_NE(info.dwActiveProcessorMask, 0u);

  HLINEAPP app = nullptr;
  // Starts at 99 so that the 0 below must have been written by the call.
  DWORD devices = 99;
  ASSERT_EQ(lineInitialize(&app, nullptr, nullptr, u"ExTapi_Lib", &devices), 0);
  EXPECT_EQ(devices, 0u);
  DWORD version = 0;
  LINEEXTENSIONID ext{};
  // With no devices even id 0 is out of range.
  EXPECT_EQ(lineNegotiateAPIVersion(app, 0, 0x10004, 0x20000, &version, &ext), LINEERR_BADDEVICEID);
  LINEDEVCAPS caps{};
  caps.dwTotalSize = sizeof caps;
  EXPECT_EQ(lineGetDevCaps(app, 0, 0x20000, 0, &caps), LINEERR_BADDEVICEID);
  LINEADDRESSCAPS acaps{};
  acaps.dwTotalSize = sizeof acaps;
  EXPECT_EQ(lineGetAddressCaps(app, 0, 0, 0x20000, 0, &acaps), LINEERR_BADDEVICEID);
  // Device 0 does not exist either, so this also shows that the application handle is checked
  // before the device.
  EXPECT_EQ(lineGetDevCaps(nullptr, 0, 0x20000, 0, &caps), LINEERR_INVALAPPHANDLE);
  EXPECT_EQ(lineInitialize(nullptr, nullptr, nullptr, u"ExTapi_Lib", &devices), LINEERR_INVALPOINTER);
  EXPECT_EQ(lineShutdown(app), 0);
}

TEST(WinShell, FixedWallClockMovesWithTheVirtualClock) {
  QVHeadlessReset();
  struct Case {
    SYSTEMTIME set;
    uint64_t advanceMs;
    SYSTEMTIME expected;  // every field, the day of the week included
  };
  // SYSTEMTIME puts the day of the week third, before the day. It is 0 in the inputs and must be
  // worked out: 19 December 2026 is a Saturday, 6. The cases cross a year end (59.900 s + 150 ms
  // gives 0.050 s on 1 January), reach a leap day, move a whole day on and use the first date of
  // Windows file time.
  const Case cases[] = {
      {{2026, 12, 0, 19, 8, 30, 0, 0}, 0, {2026, 12, 6, 19, 8, 30, 0, 0}},
      {{2026, 12, 0, 31, 23, 59, 59, 900}, 150, {2027, 1, 5, 1, 0, 0, 0, 50}},
      {{2024, 2, 0, 28, 23, 0, 0, 0}, 3600 * 1000, {2024, 2, 4, 29, 0, 0, 0, 0}},
      {{2000, 1, 0, 1, 0, 0, 0, 0}, 86400 * 1000, {2000, 1, 0, 2, 0, 0, 0, 0}},
      {{1601, 1, 0, 1, 0, 0, 0, 0}, 0, {1601, 1, 1, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The virtual clock starts at 1000 instead of 0, so a result that added the whole clock
    // reading, not just the time since the wall clock was set, would be a second off.
    QVHeadlessSetClock(1000);
    QVHeadlessSetWallClock(&c.set);
    QVHeadlessAdvance(c.advanceMs);
    SYSTEMTIME local{}, utc{};
    GetLocalTime(&local);
    GetSystemTime(&utc);
    const SYSTEMTIME& e = c.expected;
    const std::string name = std::to_string(c.set.wYear) + "-" + std::to_string(c.set.wMonth) + "-" +
                             std::to_string(c.set.wDay) + " +" + std::to_string(c.advanceMs);
    // A fixed wall clock has no time zone: local time and UTC must read the same.
    for (const SYSTEMTIME* t : {&local, &utc}) {
      EXPECT_EQ(t->wYear, e.wYear) << name;
      EXPECT_EQ(t->wMonth, e.wMonth) << name;
      EXPECT_EQ(t->wDayOfWeek, e.wDayOfWeek) << name;
      EXPECT_EQ(t->wDay, e.wDay) << name;
      EXPECT_EQ(t->wHour, e.wHour) << name;
      EXPECT_EQ(t->wMinute, e.wMinute) << name;
      EXPECT_EQ(t->wSecond, e.wSecond) << name;
      EXPECT_EQ(t->wMilliseconds, e.wMilliseconds) << name;
    }
  }
  // An impossible time leaves the host's clock, as null and a reset do.
  const SYSTEMTIME bad{2026, 13, 0, 1, 0, 0, 0, 0};
  QVHeadlessSetWallClock(&bad);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2024);
  const SYSTEMTIME old{1999, 1, 0, 1, 0, 0, 0, 0};
  QVHeadlessSetWallClock(&old);
  GetLocalTime(&now);
  EXPECT_EQ(now.wYear, 1999);
  QVHeadlessReset();
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2024);
}

TEST(WinShell, FakedPhoneRecordsSayWhatTheyNeedAndTheRegistryAnswersTheOperator) {
  QVHeadlessReset();
  QVHeadlessFakePhone(u"Vantanet", {{u"Cellular Line", u"+1555"}});
  HLINEAPP app = nullptr;
  DWORD devices = 0;
  ASSERT_EQ(lineInitialize(&app, nullptr, nullptr, u"ExTapi_Lib", &devices), 0);
  ASSERT_EQ(devices, 1u);
  DWORD version = 0;
  // The caller accepts versions from 0x10004 to 0x20000 and gets the highest.
  EXPECT_EQ(lineNegotiateAPIVersion(app, 0, 0x10004, 0x20000, &version, nullptr), 0);
  EXPECT_EQ(version, 0x20000u);
  EXPECT_EQ(lineNegotiateAPIVersion(app, 1, 0x10004, 0x20000, &version, nullptr), LINEERR_BADDEVICEID);

  // Only the fixed part fits: the text is left out and the needed size says how much it takes.
  struct {
    // The line name is written behind the fixed structure, so the extra room has to follow it
    // directly in memory.
    LINEDEVCAPS caps;
    uint8_t room[64];
  } buffer{};
  // Four spare bytes are too few for the name. The call still succeeds, so a caller can read the
  // needed size, allocate that much and ask again.
  buffer.caps.dwTotalSize = sizeof(LINEDEVCAPS) + 4;
  ASSERT_EQ(lineGetDevCaps(app, 0, version, 0, &buffer.caps), 0);
  // "Cellular Line" is 13 characters; with its terminator that makes 14 units of 2 bytes, or 28.
  EXPECT_EQ(buffer.caps.dwNeededSize, sizeof(LINEDEVCAPS) + 28);
  EXPECT_EQ(buffer.caps.dwUsedSize, sizeof(LINEDEVCAPS));
  EXPECT_EQ(buffer.caps.dwLineNameSize, 0u);
  buffer.caps.dwTotalSize = sizeof buffer;
  ASSERT_EQ(lineGetDevCaps(app, 0, version, 0, &buffer.caps), 0);
  EXPECT_EQ(buffer.caps.dwUsedSize, buffer.caps.dwNeededSize);
  ASSERT_EQ(buffer.caps.dwLineNameSize, 28u);
  // The offset counts bytes from the start of the structure, hence the byte pointer. Building the
  // string relies on the terminator that the 28 bytes include.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const uint8_t*>(&buffer.caps) +
                                                             buffer.caps.dwLineNameOffset)),
            u"Cellular Line");
  // One byte less than the fixed part leaves no room even for the size fields' structure, so this
  // is an error and not a shortened answer.
  buffer.caps.dwTotalSize = sizeof(LINEDEVCAPS) - 1;
  EXPECT_EQ(lineGetDevCaps(app, 0, version, 0, &buffer.caps), LINEERR_STRUCTURETOOSMALL);
  EXPECT_EQ(lineShutdown(app), 0);

  HKEY key = nullptr;
  // Written in lower case here and in mixed case after the reset; registry key names ignore case.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"system\\state\\phone", 0, 0, &key), ERROR_SUCCESS);
  WCHAR name[16] = {};
  // The size goes in as the room in bytes, not characters: 16 units make 32 bytes.
  DWORD type = 0, bytes = sizeof name;
  ASSERT_EQ(RegQueryValueExW(key, u"Current Operator Name", nullptr, &type, (BYTE*)name, &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Vantanet");
  EXPECT_EQ(RegQueryValueExW(key, u"InstallDir", nullptr, &type, (BYTE*)name, &bytes), ERROR_FILE_NOT_FOUND)
      << "the phone's key holds only the operator";
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  QVHeadlessReset();
  // The reset takes away the operator's key together with the faked line, so nothing leaks into
  // the next test.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", 0, 0, &key), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(lineInitialize(&app, nullptr, nullptr, u"ExTapi_Lib", &devices), 0);
  EXPECT_EQ(devices, 0u);
}
