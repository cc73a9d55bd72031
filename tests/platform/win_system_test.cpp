// System queries and stand-ins: the device identity, screen metrics and input panel, the user's
// language from the locale settings, the recorded shell calls, orientation, message boxes and
// the executable's string table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/qv_platform.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/vz_test_dirs.h"

// Sets up the headless platform's state, or the process environment, then makes Win32-style calls
// and compares their answers or the calls recorded. The platform state is shared by the whole
// process, so a test that relies on it starts from QVHeadlessReset or from MakeRecordedWindow,
// which resets too, before it sets anything of its own. Environment variables outlive a test, so
// those changed here are restored or unset at its end.
LANGID QVLangIdFromLocale(const char* name);

TEST(WinSystem, IdentityIsAPocketPcOnFiveOne) {
  QVHeadlessReset();
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExW(&v));
  EXPECT_EQ(v.dwMajorVersion, 5u);
  EXPECT_EQ(v.dwMinorVersion, 1u);
  EXPECT_GE(v.dwBuildNumber, 11171u);
  WCHAR text[200];
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof text, text, 0));
  EXPECT_EQ(std::u16string(text), u"PocketPC");
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETOEMINFO, sizeof text, text, 0));
  EXPECT_EQ(std::u16string(text), u"Linux");
  // A buffer too small for the text still gets a terminated prefix.
  WCHAR small[4];
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof small, small, 0));
  EXPECT_EQ(std::u16string(small), u"Poc");

  // A null platform type makes that query fail with the error given here, while the OEM text is
  // still answered on its own.
  QVHeadlessSetIdentity(4, 20, 1000, nullptr, ERROR_ACCESS_DENIED, u"MotoQ");
  EXPECT_FALSE(SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof text, text, 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETOEMINFO, sizeof text, text, 0));
  EXPECT_EQ(std::u16string(text), u"MotoQ");
}

TEST(WinSystem, ScreenIsTheClientAreaAndTheInputPanelHidesNothing) {
  QVHeadlessReset();
  QVHeadlessSetClientSize(300, 400);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 300);  // before the window exists: the default size
  // Making the window resets the platform, so the 300 by 400 set above is gone and the answers
  // below can come only from the window.
  HWND w = vzplat::MakeRecordedWindow(480, 588);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 588);
  SIPINFO si{};
  // Forty-eight bytes is the 32-bit layout: two DWORDs, two 16-byte RECTs, a DWORD and a 4-byte
  // pointer. Where pointers take 8 bytes sizeof is larger, so comparing with sizeof alone would
  // refuse these callers.
  si.cbSize = 48;  // the size the device's callers pass
  ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &si, 0));
  EXPECT_EQ(si.rcVisibleDesktop.bottom - si.rcVisibleDesktop.top, 588);
  EXPECT_EQ(si.rcVisibleDesktop.bottom, si.rcSipRect.top);  // touching: no bar to take off
  si.cbSize = 12;
  EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, &si, 0));
  RECT work;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, 480);
  EXPECT_EQ(work.bottom, 588);
}

// A LANGID is the sublanguage times 1024 plus the primary language: en_GB is 2 * 1024 + 9 = 2057,
// es_ES is 3 * 1024 + 10 = 3082. Encoding and @ suffixes are ignored, and unknown or empty names
// fall back to US English, 0x0409 = 1033.
TEST(WinSystem, LanguageIdFromLocaleNames) {
  const struct {
    const char* locale;
    LANGID id;
  } cases[] = {
      {"en_GB.UTF-8", 2057}, {"C", 1033},
      {"POSIX", 1033},       {"C.UTF-8", 1033},
      {"pt_BR.UTF-8", 1046}, {"pt_PT", 2070},
      {"es_MX", 2058},       {"es_ES@euro", 3082},
      {"en_US", 1033},       {"de_DE.ISO-8859-1", 1031},
      {"fr", 1036},          {"xx_YY", 0x0409},
      {"", 0x0409},
  };
  for (auto& c : cases) EXPECT_EQ(QVLangIdFromLocale(c.locale), c.id) << c.locale;
}

TEST(WinSystem, LanguageTakesLcAllBeforeLcMessagesBeforeLang) {
  struct Saved {
    const char* name;
    std::string value;
    // Tells an unset variable from one set to empty, which the restore loop must treat
    // differently.
    bool had;
  } saved[] = {{"LC_ALL", "", false}, {"LC_MESSAGES", "", false}, {"LANG", "", false}};
  for (auto& s : saved)
    if (const char* v = std::getenv(s.name)) {
      s.had = true;
      // Copied, because a later setenv or unsetenv may invalidate the pointer from getenv.
      s.value = v;
    }
  setenv("LANG", "pt_BR.UTF-8", 1);
  setenv("LC_MESSAGES", "en_GB.UTF-8", 1);
  setenv("LC_ALL", "", 1);  // set but empty: not used
  // EXPECT rather than ASSERT from here on: a failure must not return before the loop that
  // restores the variables.
  EXPECT_EQ(GetUserDefaultLangID(), 2057);
  unsetenv("LC_MESSAGES");
  EXPECT_EQ(GetUserDefaultLangID(), 1046);
  unsetenv("LANG");
  unsetenv("LC_ALL");
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
  for (auto& s : saved)
    if (s.had)
      setenv(s.name, s.value.c_str(), 1);
    else
      unsetenv(s.name);
}

TEST(WinSystem, ShellStandInsAnswerAndRecord) {
  HWND w = vzplat::MakeRecordedWindow();
  EXPECT_TRUE(SHFullScreen(w, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON));
  ASSERT_EQ(QVHeadlessCallCount("SHFullScreen"), 1u);
  // The record holds the flag word: 0x02 + 0x08 + 0x20 = 0x2A.
  EXPECT_EQ(QVHeadlessCalls().back().a, 0x2Au);
  SHMENUBARINFO mb{};
  mb.cbSize = sizeof mb;
  mb.hwndParent = w;
  mb.nToolBarId = 7800;
  // Filled with a live handle, so the null found afterwards proves that the failing call cleared
  // it.
  mb.hwndMB = w;
  EXPECT_FALSE(SHCreateMenuBar(&mb));
  EXPECT_EQ(mb.hwndMB, nullptr);
  EXPECT_EQ(QVHeadlessCalls().back().a, 7800u);
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), 0x2000};
  EXPECT_TRUE(InitCommonControlsEx(&icc));
  EXPECT_EQ(GXOpenInput(), 1);
  EXPECT_EQ(LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(11)), nullptr);
  MSG m{};
  EXPECT_EQ(TranslateAcceleratorW(w, nullptr, &m), 0);
  EXPECT_EQ(ImmGetContext(w), nullptr);
}

TEST(WinSystem, OrientationQueriesFailUnlessFaked) {
  HWND w = vzplat::MakeRecordedWindow();
  vzplat::Pump(1);
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_DISPLAYORIENTATION;
  EXPECT_NE(ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_TEST, nullptr), DISP_CHANGE_SUCCESSFUL);
  dm.dmDisplayOrientation = DMDO_90;
  EXPECT_NE(ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_RESET, nullptr), DISP_CHANGE_SUCCESSFUL);

  QVHeadlessFakeOrientation(DMDO_0);
  // DMDO_0 is zero, so a field left at zero would pass even if the query wrote nothing; 77 rules
  // that out.
  dm.dmDisplayOrientation = 77;
  ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_TEST, nullptr), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(dm.dmDisplayOrientation, (DWORD)DMDO_0);
  dm.dmDisplayOrientation = DMDO_270;
  ASSERT_EQ(ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_RESET, nullptr), DISP_CHANGE_SUCCESSFUL);
  dm.dmDisplayOrientation = 0;
  ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_TEST, nullptr);
  EXPECT_EQ(dm.dmDisplayOrientation, (DWORD)DMDO_270);
  // Turned to landscape: the window is now wide, and is told so.
  vzplat::Rec().seen.clear();
  vzplat::Pump(1);
  ASSERT_FALSE(vzplat::Rec().seen.empty());
  EXPECT_EQ(vzplat::Rec().seen[0].message, WM_SIZE);
  // Width is in the low word and height in the high word: the default 240 by 320 has swapped its
  // sides.
  EXPECT_EQ(vzplat::Rec().seen[0].lParam, MAKELPARAM(320, 240));
  // Upside down is still landscape: no new size.
  dm.dmDisplayOrientation = DMDO_90;
  ChangeDisplaySettingsEx(nullptr, &dm, nullptr, CDS_RESET, nullptr);
  RECT r;
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 320);
}

TEST(WinSystem, HeadlessMessageBoxesAnswerAsScriptedAndAreRecorded) {
  QVHeadlessReset();
  QVHeadlessQueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Re-assign?", u"Button assigned", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Again?", u"T", MB_YESNO), IDYES);  // unscripted: the first button
  EXPECT_EQ(MessageBoxW(nullptr, u"Quit", u"Error", MB_OK | MB_ICONERROR), IDOK);
  const auto& boxes = QVHeadlessMessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, u"Button assigned");
  EXPECT_EQ(boxes[0].type, (UINT)(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(boxes[0].answer, IDNO);
}

TEST(WinSystem, ExecutableStringsAreCopiedAndTruncatedSafely) {
  QVHeadlessReset();
  {
    std::u16string title = u"Vantaro Zelvo";
    // The entry borrows title's buffer, which is changed and then freed when this block ends, so
    // the loads below can work only from a copy.
    const QVExeStringEntry table[] = {{7420, title.c_str()}, {800, u"1 2 3"}};
    QVPlatformSetExecutableStrings(table, 2);
    title[0] = u'X';  // the table keeps its own copy
  }
  WCHAR buf[64];
  EXPECT_EQ(LoadStringW(nullptr, 7420, buf, 64), 13);
  EXPECT_EQ(std::u16string(buf), u"Vantaro Zelvo");
  // Five units leave room for four letters and the terminator, and the returned count leaves the
  // terminator out.
  EXPECT_EQ(LoadStringW(nullptr, 7420, buf, 5), 4);
  EXPECT_EQ(std::u16string(buf), u"Vant");
  EXPECT_EQ(LoadStringW(nullptr, 4010, buf, 64), 0);
  // buf still held Vant, so the unknown id must have emptied it.
  EXPECT_EQ(buf[0], 0);

  const uint32_t px[4] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00};
  QVPlatformSetExecutableIcon(10, 2, 2, px);
  EXPECT_NE(LoadIconW(nullptr, MAKEINTRESOURCEW(10)), nullptr);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(11)), nullptr);
}

TEST(WinSystem, AnsiTextWidensByWindows1252) {
  const char in[] = "\x80\x93\xE9\x81";
  WCHAR out[8];
  // With an explicit length of 4 no terminator is converted or counted. 0x81 has no character in
  // Windows-1252 and passes through as U+0081, which lets the round trip below give back the same
  // bytes.
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, in, 4, out, 8), 4);
  EXPECT_EQ(out[0], 0x20AC);
  EXPECT_EQ(out[1], 0x201C);
  EXPECT_EQ(out[2], 0x00E9);
  EXPECT_EQ(out[3], 0x0081);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, in, 4, out, 3), 0);  // too small: nothing claimed
  char back[8];
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, out, 4, back, 8, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(back, 4), std::string(in, 4));
}

TEST(WinSystem, FileTimeRoundTripsSystemTime) {
  // The third field is the day of the week, ignored on input: 0 goes in and 6 comes back.
  SYSTEMTIME st{2026, 12, 0, 19, 4, 5, 6, 789};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
  // 2026-12-19 04:05:06.789 UTC in 100-ns units since 1601.
  uint64_t v = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  // 155580 days of 86400 seconds plus 14706.789 seconds of the last day make 13442126706.789
  // seconds, times ten million.
  EXPECT_EQ(v, 134421267067890000ULL);
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2026);
  EXPECT_EQ(back.wDay, 19);
  EXPECT_EQ(back.wDayOfWeek, 6);  // a Saturday
  EXPECT_EQ(back.wMilliseconds, 789);
  SYSTEMTIME bad{2026, 13, 0, 1, 0, 0, 0, 0};
  EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft));
}

TEST(WinSystem, DebugOutputReachesStderrOnlyWhenTracing) {
  vztest::ScopedTestDirs dirs("trace");  // no settings file of the user's is read
  QVHeadlessReset();
  unsetenv("VZ_TRACE");
  testing::internal::CaptureStderr();
  OutputDebugStringW(u"quiet");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Set after a call that stayed silent, so the current value must count, not one kept from the
  // earlier call.
  setenv("VZ_TRACE", "1", 1);
  testing::internal::CaptureStderr();
  OutputDebugStringW(u"caf\u00e9 ready");
  OutputDebugStringW(u"line\n");
  OutputDebugStringW(nullptr);
  // Output is UTF-8, so U+00E9 takes two bytes. A newline is added only where the text lacks one,
  // and a null pointer writes nothing.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "caf\xc3\xa9 ready\nline\n");
  unsetenv("VZ_TRACE");
}
