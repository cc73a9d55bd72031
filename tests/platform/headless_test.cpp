// The headless backend as a whole run uses it: the input script (its format and its timing on
// the virtual clock), the screenshot when the window goes, and the single-instance lock seen
// from a second process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/qv_platform.h"
#include "platform/qv_png.h"
#include "platform/qv_settings.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/vz_test_dirs.h"

using vzplat::Rec;

// Scripts reach the backend as text or through the VZ_INPUT setting; pumping then delivers them to
// a recorded window, and the tests compare the messages in Rec() with the virtual clock. The
// backend, that record and the environment are shared by the whole process, so tests clear or
// reset what they depend on and call QVSettingsReload after changing a variable. The lock tests
// start this same binary again with a filter that picks ChildProbe, and read its answer from the
// exit status.
TEST(HeadlessScript, MalformedLinesAreRefusedWithTheirLineNumber) {
  // mention is a fragment that the error text must contain, which leaves the rest of the wording
  // free. The second case puts a comment line first to show that comments count towards the line
  // number.
  const struct {
    const char* text;
    const char* mention;
  } cases[] = {
      {"tap 1 2", "line 1"},
      {"# fine\nat 10 tap 1", "line 2"},
      {"at ten tap 1 2", "bad time"},
      {"at 100 tap 1 2\nat 50 tap 1 2", "time goes back"},
      {"at 1 key 0", "virtual-key"},
      {"at 1 key 300", "virtual-key"},
      {"at 1 char AB", "one character"},
      {"at 1 fly 2 3", "unknown command"},
      {"at 1 size 0 10", "size"},
      {"at 1 tap 1 99999", "coordinates"},
      {"at 1 char U+ZZ", "bad code"},
  };
  for (auto& c : cases) {
    QVHeadlessReset();
    std::string err;
    EXPECT_FALSE(QVHeadlessLoadScript(c.text, &err)) << c.text;
    EXPECT_NE(err.find(c.mention), std::string::npos) << c.text << " -> " << err;
    // One bad line refuses the whole text: in the "time goes back" case the first line is well
    // formed, yet it must not stay pending either.
    EXPECT_EQ(QVHeadlessPendingScriptLines(), 0u) << c.text;
  }
}

TEST(HeadlessScript, EventsArriveAtTheirTimesOnTheVirtualClock) {
  vzplat::MakeRecordedWindow();
  vzplat::Pump(1);
  std::string err;
  // A plus sign counts from the line before, so 1500 + 100 gives 1600. Read as octal, 01650 would
  // be 936, which lies before 1600 and would be refused as time going back.
  ASSERT_TRUE(
      QVHeadlessLoadScript("# a drag that leaves the window on the left\n"
                           "at 1500 tap 120 200\n"
                           "at +100 down 10 10   # 1600\n"
                           "at 01650 move -3 12  # decimal, not octal\n"
                           "at 1700 up -3 12\n"
                           "at 1800 key 13\n"
                           "at 1900 char U+00E9\n"
                           "at 1900 text ok\n"
                           "at 2000 close\n",
                           &err))
      << err;
  // Dropping what creation and the first pump recorded makes the indexes into seen below match the
  // positions in want.
  Rec().seen.clear();
  std::vector<std::pair<UINT, uint64_t>> got;
  // The clock is read inside the hook, at the moment of delivery; read after Pump it would show
  // just the final time.
  Rec().hook = [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    got.push_back({msg, QVHeadlessNow()});
    return -2;
  };
  vzplat::Pump(100);
  // One script line can make several messages at the same time: a tap is a press and a release,
  // and key 13 is down, char and up. The three WM_CHAR at 1900 are one from "char" and two from
  // "text ok".
  const std::vector<std::pair<UINT, uint64_t>> want = {
      {WM_LBUTTONDOWN, 1500}, {WM_LBUTTONUP, 1500}, {WM_LBUTTONDOWN, 1600}, {WM_MOUSEMOVE, 1650},
      {WM_LBUTTONUP, 1700},   {WM_KEYDOWN, 1800},   {WM_CHAR, 1800},        {WM_KEYUP, 1800},
      {WM_CHAR, 1900},        {WM_CHAR, 1900},      {WM_CHAR, 1900},        {WM_CLOSE, 2000},
      {WM_DESTROY, 2000},
  };
  EXPECT_EQ(got, want);
  // The move off the left edge carries the button and a negative x in the low word.
  EXPECT_EQ(Rec().seen[3].wParam, MK_LBUTTON);
  // As 16 bits, -3 is 65536 - 3 = 0xFFFD, so the whole lParam is 0x000CFFFD.
  EXPECT_EQ(Rec().seen[3].lParam, MAKELPARAM(0xFFFD, 12));
  EXPECT_EQ(Rec().seen[6].wParam, 13u);
  // Entry 8 is the first of the three characters at 1900; entry 10 is the last, the k of "ok".
  EXPECT_EQ(Rec().seen[8].wParam, 0xE9u);
  EXPECT_EQ(Rec().seen[10].wParam, (WPARAM)u'k');
  EXPECT_EQ(QVHeadlessPendingScriptLines(), 0u);
}

TEST(HeadlessScript, TimersAndScriptInterleaveByTime) {
  HWND w = vzplat::MakeRecordedWindow();
  vzplat::Pump(1);
  ASSERT_TRUE(QVHeadlessLoadScript("at 25 key 27\n", nullptr));
  SetTimer(w, 1, 10, nullptr);
  Rec().seen.clear();
  vzplat::Pump(5);
  // With a period of 10 the timer is due at 10 and 20, and the key at 25 comes before the tick at
  // 30. These five messages use up Pump(5), so the clock stays at 25.
  EXPECT_EQ(Rec().Messages(), (std::vector<UINT>{WM_TIMER, WM_TIMER, WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  EXPECT_EQ(QVHeadlessNow(), 25u);
}

TEST(HeadlessScreenshot, WrittenWhenTheMainWindowIsDestroyed) {
  vztest::ScopedTestDirs dirs("shot");
  std::string path = dirs.root() + "/end.png";
  setenv("VZ_SCREENSHOT", path.c_str(), 1);
  // The path is taken from the settings, so they are reloaded after setenv, and again after
  // unsetenv to keep later tests from writing a picture.
  QVSettingsReload();
  HWND w = vzplat::MakeRecordedWindow(16, 8);
  HDC dc = GetDC(w);
  RECT r{0, 0, 16, 8};
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &r, green);
  ReleaseDC(w, dc);
  DeleteObject(green);
  DestroyWindow(w);
  unsetenv("VZ_SCREENSHOT");
  QVSettingsReload();
  std::vector<uint16_t> px;
  int pw = 0, ph = 0;
  ASSERT_TRUE(QVPngRead565(path, &px, &pw, &ph));
  EXPECT_EQ(pw, 16);
  EXPECT_EQ(ph, 8);
  // Pure green in 565 is the six middle bits set: 63 << 5 = 0x07E0.
  EXPECT_EQ(px[5], 0x07E0);
}

// ---- the single-instance lock from a second process ------------------------------------------

// Run by the child process only: answers through its exit status whether it saw a running
// instance (10) or took the lock itself (20).
TEST(HeadlessInstanceLock, ChildProbe) {
  // RunProbe sets this variable; in an ordinary run of the suite it is absent and the probe must
  // not touch the lock.
  if (!std::getenv("VZ_TEST_LOCK_PROBE")) GTEST_SKIP() << "only run as the second process";
  QVHeadlessReset();
  HWND other = FindWindowW(u"Vantaro Zelvo", u"Vantaro Zelvo");
  if (other) {
    bool raised = SetForegroundWindow(other) != 0;
    // _Exit ends the process at once, so the test runner cannot replace the status with its own.
    // 11 means that an instance was found but could not be raised.
    std::_Exit(raised ? 10 : 11);
  }
  std::_Exit(20);
}

namespace {
// Runs ChildProbe in a second process on the given save folder and returns its exit status, or -1
// if a signal ended it. The exec matters: a fork alone would carry over this process's memory,
// including what it knows about the lock.
int RunProbe(const std::string& saveDir) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("VZ_TEST_LOCK_PROBE", "1", 1);
    setenv("VZ_SAVE_DIR", saveDir.c_str(), 1);
    execl("/proc/self/exe", "test_platform", "--gtest_filter=HeadlessInstanceLock.ChildProbe",
          (char*)nullptr);
    // Reached when execl fails. _exit skips the exit handlers and stream buffers copied from the
    // parent; 99 differs from the probe's own answers.
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(HeadlessInstanceLock, ASecondProcessSeesTheFirstInstance) {
  vztest::ScopedTestDirs dirs("lock");
  QVSettingsReload();
  QVHeadlessReset();
  // No instance yet: this process finds none and takes the lock.
  EXPECT_EQ(FindWindowW(u"Vantaro Zelvo", u"Vantaro Zelvo"), nullptr);
  // The look-up above already took the lock, so this checks that asking again in the process that
  // holds it still answers 1.
  EXPECT_EQ(QVPlatformAcquireInstanceLock(u"Vantaro Zelvo"), 1);
  EXPECT_EQ(RunProbe(dirs.saveDir()), 10);
  char path[512];
  QVPlatformInstanceLockPath(u"Vantaro Zelvo", path, sizeof path);
  // The space in the class name becomes an underscore in the file name.
  EXPECT_EQ(std::string(path), dirs.saveDir() + "/Vantaro_Zelvo.lock");
  QVPlatformReleaseInstanceLock();
  EXPECT_EQ(RunProbe(dirs.saveDir()), 20);  // free again; the child's lock ended with it
  EXPECT_EQ(QVPlatformAcquireInstanceLock(u"Vantaro Zelvo"), 1);
  QVPlatformReleaseInstanceLock();
}

TEST(HeadlessInstanceLock, ALockThatCannotBeMadeFindsNoWindowAndSaysWhy) {
  vztest::ScopedTestDirs dirs("nolock");
  // A plain file stands where the save folder should be. No lock file can be made beneath it, even
  // by root, whom permission bits would not stop.
  const std::string notAFolder = dirs.root() + "/save-file";
  ASSERT_TRUE(vztest::WriteFile(notAFolder, "x"));
  setenv("VZ_SAVE_DIR", notAFolder.c_str(), 1);
  QVSettingsReload();
  QVHeadlessReset();
  SetLastError(0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(FindWindowW(u"Vantaro Zelvo", u"Vantaro Zelvo"), nullptr);
  // The look-up returns null both when no instance runs and when the lock cannot be made. The last
  // error tells them apart, which is why it is set to 0 before each look-up.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  EXPECT_EQ(QVPlatformAcquireInstanceLock(u"Vantaro Zelvo"), -1);
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(QVPlatformHoldsInstanceLock(u"Vantaro Zelvo"));

  // In a usable folder the look-up takes the lock, for that class only.
  setenv("VZ_SAVE_DIR", dirs.saveDir().c_str(), 1);
  QVSettingsReload();
  SetLastError(0);
  EXPECT_EQ(FindWindowW(u"Vantaro Zelvo", u"Vantaro Zelvo"), nullptr);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_TRUE(QVPlatformHoldsInstanceLock(u"Vantaro Zelvo"));
  EXPECT_FALSE(QVPlatformHoldsInstanceLock(u"Another Class"));
  QVPlatformReleaseInstanceLock();
  EXPECT_FALSE(QVPlatformHoldsInstanceLock(u"Vantaro Zelvo"));
}

TEST(HeadlessScript, ScriptFromTheSettingIsReadByTheFirstWait) {
  vztest::ScopedTestDirs dirs("input");
  std::string path = dirs.root() + "/input.txt";
  ASSERT_TRUE(vztest::WriteFile(path, "at 40 char z\nat 90 close\n"));
  setenv("VZ_INPUT", path.c_str(), 1);
  // No load call follows: the first wait inside Pump picks the script up from the setting, so the
  // variable is removed after pumping.
  QVSettingsReload();
  vzplat::MakeRecordedWindow();
  vzplat::Pump(100);
  unsetenv("VZ_INPUT");
  QVSettingsReload();
  EXPECT_EQ(Rec().Messages(true), (std::vector<UINT>{WM_CREATE, WM_CHAR, WM_CLOSE, WM_DESTROY}));
  EXPECT_EQ(QVHeadlessNow(), 90u);
}
