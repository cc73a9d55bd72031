// The system queries a desktop answers by their default path (processor, battery, device
// code), the browser start, the build details, the date and time texts over fixed inputs and
// over a fixed wall clock, and the menu-bar set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/qv_system.h"
#include "core/qv_window.h"
#include "platform/qv_headless.h"
#include "tests/core/fake_app.h"

using vzfake::CoreFixture;

namespace {
// Sets the language variables for a scope (LC_ALL and LC_MESSAGES unset, LANG given).
class ScopedLang {
 public:
  // Copies the old values into strings before changing anything, since a pointer from getenv may
  // not survive a later setenv or unsetenv. m_had is kept apart from the text so that a variable
  // set to an empty string is not mistaken for an unset one.
  explicit ScopedLang(const char* lang) {
    for (int i = 0; i < 3; ++i)
      if ((m_had[i] = std::getenv(kNames[i]) != nullptr)) m_saved[i] = std::getenv(kNames[i]);
    // LC_ALL and LC_MESSAGES take precedence over LANG, so a value inherited from the shell would
    // hide the language under test.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", lang, 1);
  }
  // Variables that were unset before are unset again, not left as empty strings.
  ~ScopedLang() {
    for (int i = 0; i < 3; ++i)
      if (m_had[i])
        setenv(kNames[i], m_saved[i].c_str(), 1);
      else
        unsetenv(kNames[i]);
  }

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string m_saved[3];
  bool m_had[3] = {};
};

// Units outside ASCII become '?', so an unexpected character shows up as a mismatch instead of
// being cut down to some other letter.
std::string narrow(const WCHAR* s) {
  std::string out;
  for (; *s; ++s) out += *s < 0x80 ? char(*s) : '?';
  return out;
}
}  // namespace

// Codes below 0x10000000 are written in decimal and the larger ones as four quoted characters,
// high byte first: 0x0FFFFFFF gives 268435455, the next value gives quotes. The capacity counts
// the terminator, so a quoted code in 4 units keeps the opening quote and two characters, and
// capacity 1 leaves an empty text.
TEST(SystemQueries, DeviceCodeTextIsQuotedCharactersOrDecimal) {
  struct Case {
    uint32_t code;
    size_t capacity;
    const char16_t* text;
  };
  const Case cases[] = {
      {0, 16, u"0"},
      {42, 16, u"42"},
      {0x0FFFFFFF, 16, u"268435455"},
      {0x10000000, 16, u"'\x10\0\0\0'"},  // cut at the first zero byte by the text's terminator
      {QV_FOURCC('P', 'P', 'C', '1'), 16, u"'PPC1'"},
      {QV_FOURCC('x', 'M', 'k', 'R'), 16, u"'xMkR'"},
      {0xFFFFFFFF, 16, u"'\u00ff\u00ff\u00ff\u00ff'"},
      {QV_FOURCC('P', 'P', 'C', '1'), 4, u"'PP"},
      {123456, 4, u"123"},
      {7, 1, u""},
  };
  for (const Case& c : cases) {
    WCHAR out[16];
    // The '#' filling shows any unit written at or beyond the capacity.
    std::fill(out, out + 16, WCHAR('#'));
    QVDeviceIdText(out, c.capacity, c.code);
    EXPECT_EQ(std::u16string(out), std::u16string(c.text)) << std::hex << c.code << " cap " << c.capacity;
    for (size_t i = c.capacity; i < 16; ++i) EXPECT_EQ(out[i], WCHAR('#')) << "written past the capacity";
  }
  QVDeviceIdText(nullptr, 16, 1);  // nothing to write into
}

TEST(SystemQueries, ProcessorAndBatteryAnswerAsThisDesktop) {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  // The expected value is worked out from the platform's own answer, so the test holds on whatever
  // processor type it reports; 586 is the one type that gives 0.
  EXPECT_EQ(QVIsNotPentiumProcessor(), info.dwProcessorType != 586 ? 1 : 0);
#if defined(__x86_64__) || defined(__arm__) || defined(__aarch64__)
  EXPECT_EQ(QVIsNotPentiumProcessor(), 1);
#endif
  // Mains power, no battery: the unknown percent reads as 1.
  QVBatteryStatus status{99, 99};
  EXPECT_EQ(QVGetBatteryStatus(&status), TRUE);
  EXPECT_EQ(status.state, 5u);
  EXPECT_EQ(status.percent, 1u);
  EXPECT_EQ(QVGetBatteryStatus(nullptr), TRUE);
}

TEST(SystemQueries, OpenUrlStartsTheBrowserOnHttpAndTheHost) {
  QVHeadlessReset();
  const std::u16string longest(QV_URL_UNITS - 1 - 7, u'a');
  struct Case {
    std::u16string host;
    QVStatus status;
  };
  const Case cases[] = {
      {u"example.org", QVSTATUS_OK},
      {u"puzzles.example.org:8080/packs?x=1&y=2", QVSTATUS_OK},
      {longest, QVSTATUS_OK},
      {longest + u"a", QVSTATUS_FAILED},  // would not fit: never opened cut short
      {u"", QVSTATUS_FAILED},             // "http://" alone
      {u"example.org/a b", QVSTATUS_FAILED},
      {u"example.org/\r\nX", QVSTATUS_FAILED},
  };
  // Collects the addresses that should have been opened. The comparison at the end covers the
  // whole list, so it also shows that the refused hosts started nothing and that the order was
  // kept.
  std::vector<std::u16string> expected;
  for (const Case& c : cases) {
    EXPECT_EQ(QVOpenURL(c.host.c_str()), c.status) << c.host.size();
    if (c.status == QVSTATUS_OK) expected.push_back(u"http://" + c.host);
  }
  EXPECT_EQ(QVOpenURL(nullptr), QVSTATUS_FAILED);
  EXPECT_EQ(QVHeadlessLaunches(), expected);
}

TEST(SystemQueries, BuildDetailsAreTheTextsTheBoxShows) {
  QVHeadlessReset();
  WCHAR date[32], time[32];
  // The texts change with each build, so their lengths are checked here and the values are reused
  // below to form the expected box.
  QVGetBuildDetails(date, 32, time, 32);
  EXPECT_EQ(std::char_traits<char16_t>::length(date), 11u) << "\"Mmm dd yyyy\"";
  EXPECT_EQ(std::char_traits<char16_t>::length(time), 8u) << "\"hh:mm:ss\"";
  QVShowBuildDetails(u"Jan  1 2026", u"12:00:00");
  // An ASSERT, because the next line takes element 0.
  ASSERT_EQ(QVHeadlessMessageBoxes().size(), 1u);
  const auto& box = QVHeadlessMessageBoxes()[0];
  EXPECT_EQ(box.caption, u"Build Details");
  EXPECT_EQ(box.text, u"QVR Build:\n" + std::u16string(date) + u"\n" + time +
                          u"\n\nApplication Build:\nJan  1 2026\n12:00:00");
  WCHAR small[4];
  // Four units hold three characters and the terminator. The time may be null with length 0 when
  // only the date is wanted.
  QVGetBuildDetails(small, 4, nullptr, 0);
  EXPECT_EQ(std::u16string(small), std::u16string(date, 3));
}

// "en_US" and "C" put the month first without padding; the other languages here use day/month/year
// with two digits each, and the year is padded to four, so 999 becomes 0999. Lengths count the
// terminator: 6 units cut "19/12/2026" to "19/12", and 11 units hold "12/19/2026" exactly.
TEST(SystemQueries, DateAndTimeTextsFollowTheLocaleAndStopAtTheLength) {
  struct Case {
    const char* lang;
    uint16_t day, month, year, hour, minute, second;
    uint8_t withSeconds;
    size_t dateLength, timeLength;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {"en_US.UTF-8", 9, 3, 2026, 7, 5, 3, 1, 32, 32, "3/9/2026", "07:05:03"},
      {"C", 19, 12, 2026, 23, 59, 59, 0, 32, 32, "12/19/2026", "23:59"},
      {"en_GB.UTF-8", 9, 3, 2026, 7, 5, 3, 1, 32, 32, "09/03/2026", "07:05:03"},
      {"de_DE.UTF-8", 1, 1, 999, 0, 0, 0, 0, 32, 32, "01/01/0999", "00:00"},
      {"pt_BR", 31, 12, 1999, 12, 30, 0, 1, 32, 32, "31/12/1999", "12:30:00"},
      {"en_GB", 19, 12, 2026, 8, 30, 15, 1, 6, 6, "19/12", "08:30"},
      {"en_GB", 19, 12, 2026, 8, 30, 15, 1, 1, 1, "", ""},
      {"en_US", 19, 12, 2026, 8, 30, 15, 0, 11, 6, "12/19/2026", "08:30"},
  };
  for (const Case& c : cases) {
    ScopedLang lang(c.lang);
    WCHAR date[40], time[40];
    std::fill(date, date + 40, WCHAR('#'));
    std::fill(time, time + 40, WCHAR('#'));
    // The call takes the time before the date, while the case table lists the date first, so mind
    // the order when adding a field.
    QVFormatDateTime(date, time, c.dateLength, c.timeLength, c.withSeconds, c.hour, c.minute, c.second, c.day,
                     c.month, c.year);
    const std::string name = std::string(c.lang) + " " + c.date;
    EXPECT_EQ(narrow(date), c.date) << name;
    EXPECT_EQ(narrow(time), c.time) << name;
    // Checks the first unit past the length. The buffers have 40 units and the largest length is
    // 32, so the index stays inside.
    EXPECT_EQ(date[c.dateLength], WCHAR('#')) << name;
    EXPECT_EQ(time[c.timeLength], WCHAR('#')) << name;
    // The single forms give the same texts.
    WCHAR one[32];
    QVFormatDate(one, c.dateLength, c.day, c.month, c.year);
    EXPECT_EQ(std::u16string(one), std::u16string(date)) << name;
    QVFormatTime(one, c.timeLength, c.withSeconds, c.hour, c.minute, c.second);
    EXPECT_EQ(std::u16string(one), std::u16string(time)) << name;
  }
  ScopedLang lang("en_GB");
  // Null outputs must be accepted without a write, and a length of 0 leaves even the first unit
  // alone, with no terminator.
  QVFormatDate(nullptr, 32, 1, 1, 2000);
  QVFormatTime(nullptr, 32, 1, 1, 1, 1);
  WCHAR untouched[2] = {'#', '#'};
  QVFormatDate(untouched, 0, 1, 1, 2000);
  EXPECT_EQ(untouched[0], WCHAR('#'));
}

TEST(SystemQueries, CurrentDateAndTimeComeFromTheWallClock) {
  QVHeadlessReset();
  ScopedLang lang("en_GB.UTF-8");
  // The third field, the day of the week, is given as 0, yet the query below answers 4: it comes
  // from the date and not from this field.
  const SYSTEMTIME fixed{2026, 12, 0, 31, 23, 59, 30, 0};
  QVHeadlessSetWallClock(&fixed);
  QVLocalTime t{};
  QVGetLocalTime(&t);
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 31);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.minute, 59);
  EXPECT_EQ(t.second, 30);
  EXPECT_EQ(t.dayOfWeek, 4);  // a Thursday
  EXPECT_EQ(t.day2, 31);

  struct Step {
    uint64_t advanceMs;
    uint8_t withSeconds;
    const char* date;
    const char* time;
  };
  // The advances add up. 23:59:30 plus 29999 ms is 23:59:59.999, which still shows 59 seconds; 1
  // ms more turns day, month and year together; one hour and 5 seconds later it is 01:00:05.
  const Step steps[] = {
      {0, 1, "31/12/2026", "23:59:30"},
      {29999, 1, "31/12/2026", "23:59:59"},
      {1, 0, "01/01/2027", "00:00"},
      {3600 * 1000 + 5000, 1, "01/01/2027", "01:00:05"},
  };
  for (const Step& s : steps) {
    QVHeadlessAdvance(s.advanceMs);
    WCHAR date[32], time[32], dateOnly[32], timeOnly[32];
    // The combined form and the two single forms are read without moving the clock in between, so
    // they must give the same texts.
    QVFormatCurrentDateTime(date, time, 32, 32, s.withSeconds);
    QVFormatCurrentDate(dateOnly, 32);
    QVFormatCurrentTime(timeOnly, 32, s.withSeconds);
    EXPECT_EQ(narrow(date), s.date) << s.time;
    EXPECT_EQ(narrow(time), s.time) << s.time;
    EXPECT_EQ(narrow(dateOnly), s.date) << s.time;
    EXPECT_EQ(narrow(timeOnly), s.time) << s.time;
  }
  // Drops the fixed clock so that later tests do not inherit it.
  QVHeadlessReset();
}

class MenuBarSet : public CoreFixture {};

TEST_F(MenuBarSet, DesktopMakesNoBarAndDoesNotCallTheCallback) {
  // Static because the callback below is a lambda without captures and could not reach an ordinary
  // local. It is zeroed separately since a static keeps its count when the test is repeated.
  static int calls = 0;
  calls = 0;
  g_startupConfig.menuBarCallback = [](HWND) -> QVStatus {
    ++calls;
    return 0;
  };
  for (const char16_t* oem : {u"Linux", u"AXIA A108"}) {
    QVHeadlessSetIdentity(5, 1, 14847, u"PocketPC", 0, oem);
    // The recorded calls are cleared in each round, so the count of 1 below belongs to this device
    // name alone.
    QVHeadlessClearCalls();
    EXPECT_EQ(QVCreateMenuBarSet(nullptr), QVSTATUS_FAILED);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(g_instance.menuBar, nullptr);
    for (HWND w : g_startupConfig.menuBarWindows) EXPECT_EQ(w, nullptr);
    // The first bar was asked for, with this device's flags; the set stops at the first refusal.
    ASSERT_EQ(QVHeadlessCallCount("SHCreateMenuBar"), 1u);
    EXPECT_EQ(QVHeadlessCalls().back().a, 7800u);
    // The flags depend on the device name: 4 for the second name in the list, 0 for the first.
    EXPECT_EQ(QVHeadlessCalls().back().b, std::u16string(oem) == u"AXIA A108" ? 4u : 0u);
  }
}

TEST_F(MenuBarSet, ShowingBarNHidesTheOthersAndMakesItCurrent) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"VZBar";
  ASSERT_TRUE(RegisterClassW(&wc));
  auto make = [](const char16_t* name) {
    // WS_VISIBLE makes the bars start out shown, so a hidden bar later on is the work of the call
    // under test.
    return CreateWindowExW(0, u"VZBar", name, WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  };
  HWND main = make(u"main");
  g_instance.mainWindow = main;
  HWND bars[3] = {make(u"bar0"), make(u"bar1"), make(u"bar2")};
  for (int i = 0; i < 3; ++i) g_startupConfig.menuBarWindows[i] = bars[i];
  // Focus starts on a bar that is about to be hidden, so the focus check below shows that it was
  // moved away.
  SetFocus(bars[2]);

  // The bar's index is the command less 120, so 121 shows bar 1 and hides bars 0 and 2.
  EXPECT_EQ(QVShowMenuBarOfSet(121), QVSTATUS_OK);
  EXPECT_FALSE(IsWindowVisible(bars[0]));
  EXPECT_TRUE(IsWindowVisible(bars[1]));
  EXPECT_FALSE(IsWindowVisible(bars[2]));
  EXPECT_EQ(g_instance.menuBar, bars[1]);
  EXPECT_EQ(GetFocus(), main) << "the first window of the main window's thread";

  // Bar 0 was hidden by the call before, so this also shows that a hidden bar can come back.
  EXPECT_EQ(QVShowMenuBarOfSet(120), QVSTATUS_OK);
  EXPECT_TRUE(IsWindowVisible(bars[0]));
  EXPECT_FALSE(IsWindowVisible(bars[1]));
  EXPECT_EQ(g_instance.menuBar, bars[0]);

  // 119 and 123 lie just outside the three bars made here. A refused command must change nothing:
  // bar 0 stays current and visible.
  for (uint16_t command : {119, 123, 129, 130, 0, 65535}) {
    EXPECT_EQ(QVShowMenuBarOfSet(command), QVSTATUS_FAILED) << command;
    EXPECT_EQ(g_instance.menuBar, bars[0]) << command;
    EXPECT_TRUE(IsWindowVisible(bars[0])) << command;
  }
}
