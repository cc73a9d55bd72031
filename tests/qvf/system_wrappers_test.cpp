// The framework's system wrappers that do more than forward: the formatted message box, the
// battery forms, the date and time forms (argument order), and the phone queries a desktop
// answers with nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/qv_headless.h"
#include "qvf/qvf_system.h"

TEST(SystemWrappers, FormattedMessageBoxShowsTheTextCutToItsBuffer) {
  QVHeadlessReset();
  QVFMessageBoxF(u"%d of %s (%S) %04x", 3, u"five", "ascii", 0xBEEFu);
  const std::u16string longText(3000, u'x');
  // The text is longer than the message buffer. The terminator takes the last unit, so
  // QVF_MESSAGE_UNITS - 1 characters stay and the "!" is lost.
  QVFMessageBoxF(u"%s!", longText.c_str());
  QVFMessageBoxF(u"plain %%");
  const auto& boxes = QVHeadlessMessageBoxes();
  // Fatal on a mismatch because the checks below index the list.
  ASSERT_EQ(boxes.size(), 3u);
  // %s takes 16-bit text and %S narrow text.
  EXPECT_EQ(boxes[0].text, u"3 of five (ascii) beef");
  EXPECT_EQ(boxes[0].caption, u"Application Message");
  EXPECT_EQ(boxes[1].text, std::u16string(QVF_MESSAGE_UNITS - 1, u'x'));
  EXPECT_EQ(boxes[2].text, u"plain %");
  QVHeadlessReset();
}

TEST(SystemWrappers, BatteryFormsOfADesktopOnMains) {
  QVBatteryStatus status{};
  EXPECT_EQ(QVFGetBatteryStatus(&status), TRUE);
  EXPECT_EQ(status.state, 5u);
  EXPECT_EQ(QVFGetBatteryPercent(), 1u);
  EXPECT_EQ(QVFIsBatteryCharging(), 0);
}

TEST(SystemWrappers, DateAndTimeFormsKeepTheirArgumentOrder) {
  QVHeadlessReset();
  // The date's layout follows the locale, and these variables belong to the whole process. LC_ALL
  // and LC_MESSAGES take precedence over LANG, so they are removed to let LANG decide. The old
  // values are copied first, as later setenv calls may invalidate what getenv returned.
  const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::string saved[3];
  bool had[3];
  // had tells a variable that was not set from one set to an empty text, so that the restore can
  // unset it again.
  for (int i = 0; i < 3; ++i)
    if ((had[i] = std::getenv(names[i]) != nullptr)) saved[i] = std::getenv(names[i]);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "en_GB.UTF-8", 1);
  WCHAR date[16], time[16];
  // Every field a different value, so a swap shows.
  QVFFormatDateTime(date, time, 16, 16, 1, 1, 2, 3, 4, 5, 2006);
  // The arguments are the two buffers, their sizes, the seconds flag, then hour, minute, second,
  // day, month, year. The British layout puts day 4 before month 5.
  EXPECT_EQ(std::u16string(date), u"04/05/2006");
  EXPECT_EQ(std::u16string(time), u"01:02:03");
  QVFFormatDate(date, 16, 4, 5, 2006);
  EXPECT_EQ(std::u16string(date), u"04/05/2006");
  QVFFormatTime(time, 16, 0, 1, 2, 3);
  // With the flag 0 the seconds are left out, though they are still passed.
  EXPECT_EQ(std::u16string(time), u"01:02");
  // The sizes count the terminator: 6 units hold "04/05" and 3 hold "01". Each buffer is cut by
  // its own size, so swapped sizes would show.
  QVFFormatDateTime(date, time, 6, 3, 1, 1, 2, 3, 4, 5, 2006);
  EXPECT_EQ(std::u16string(date), u"04/05");
  EXPECT_EQ(std::u16string(time), u"01");

  // SYSTEMTIME has the day of the week third, before the day. It is 0 here while the check below
  // expects 2, so the answer must be worked out from the date and not copied.
  const SYSTEMTIME fixed{2031, 7, 0, 8, 9, 10, 11, 0};
  QVHeadlessSetWallClock(&fixed);
  QVFFormatCurrentDateTime(date, time, 16, 16, 1);
  EXPECT_EQ(std::u16string(date), u"08/07/2031");
  EXPECT_EQ(std::u16string(time), u"09:10:11");
  QVFFormatCurrentDate(date, 16);
  EXPECT_EQ(std::u16string(date), u"08/07/2031");
  QVFFormatCurrentTime(time, 16, 0);
  EXPECT_EQ(std::u16string(time), u"09:10");
  QVLocalTime t{};
  QVFGetLocalTime(&t);
  EXPECT_EQ(t.year, 2031);
  EXPECT_EQ(t.dayOfWeek, 2);  // a Tuesday
  QVHeadlessReset();
  // The checks above are all EXPECT, so a failed one still reaches this restore and the later
  // tests get their environment back.
  for (int i = 0; i < 3; ++i)
    if (had[i])
      setenv(names[i], saved[i].c_str(), 1);
    else
      unsetenv(names[i]);
}

TEST(SystemWrappers, PhoneQueriesOfADesktopAnswerNothing) {
  QVHeadlessReset();
  struct Case {
    QVStatus (*query)(WCHAR*, size_t);
    const char* name;
  };
  const Case cases[] = {{QVFGetOperatorName, "operator"}, {QVFGetPhoneLineAddress, "line address"}};
  for (const Case& c : cases) {
    // The queries are told of 6 units, so the two '#' behind them show a write past the given
    // size. The stale text shows whether a failed query empties the buffer.
    WCHAR out[8] = {'s', 't', 'a', 'l', 'e', 0, '#', '#'};
    EXPECT_EQ(c.query(out, 6), QVSTATUS_FAILED) << c.name;
    EXPECT_EQ(out[0], 0) << c.name << ": left empty";
    EXPECT_EQ(out[6], WCHAR('#')) << c.name;
    EXPECT_EQ(c.query(nullptr, 6), QVSTATUS_FAILED) << c.name;
    EXPECT_EQ(c.query(out, 0), QVSTATUS_FAILED) << c.name;
  }
}

TEST(SystemWrappers, PhoneQueriesReadAFakedPhone) {
  QVHeadlessReset();
  const std::u16string longAddress = u"+44" + std::u16string(600, u'7');  // more than the first buffer
  struct Case {
    const char16_t* operatorName;
    std::vector<QVFakePhoneLine> lines;
    size_t capacity;
    QVStatus operatorStatus, lineStatus;
    std::u16string operatorText, lineText;
  };
  const Case cases[] = {
      {u"Vantanet", {{u"Cellular Line", u"+447700900123"}}, 32, 0, 0, u"Vantanet", u"+447700900123"},
      {u"Vantanet",
       {{u"Voice Line", u"1"}, {u"Cellular Line 2", u"2"}, {u"Cellular Line", u"3"}},
       32,
       0,
       0,
       u"Vantanet",
       u"3"},
      {u"Vantanet", {{u"cellular line", u"1"}, {u"Voice Line", u"2"}}, 32, 0, -1, u"Vantanet", u""},
      {u"A long operator name",
       {{u"Cellular Line", longAddress}},
       6,
       0,
       0,
       u"A lon",
       longAddress.substr(0, 5)},
      {u"X", {{u"Cellular Line", longAddress}}, 1024, 0, 0, u"X", longAddress},
      {u"", {}, 8, 0, -1, u"", u""},
      {nullptr, {{u"Cellular Line", u""}}, 8, -1, 0, u"", u""},
  };
  for (const Case& c : cases) {
    QVHeadlessFakePhone(c.operatorName, c.lines);
    // One unit more than the query is told of, to catch a terminator written at out[capacity].
    std::vector<WCHAR> out(c.capacity + 1, WCHAR('#'));
    EXPECT_EQ(QVFGetOperatorName(out.data(), c.capacity), c.operatorStatus) << c.capacity;
    EXPECT_EQ(std::u16string(out.data()), c.operatorText);
    EXPECT_EQ(out[c.capacity], WCHAR('#'));
    // Refilled so that the second query has to write its own text and terminator and can't pass on
    // what the first one left.
    std::fill(out.begin(), out.end(), WCHAR('#'));
    EXPECT_EQ(QVFGetPhoneLineAddress(out.data(), c.capacity), c.lineStatus) << c.lines.size();
    EXPECT_EQ(std::u16string(out.data()), c.lineText);
    EXPECT_EQ(out[c.capacity], WCHAR('#'));
  }
  QVHeadlessReset();
  WCHAR out[8];
  EXPECT_EQ(QVFGetOperatorName(out, 8), QVSTATUS_FAILED) << "the reset forgets the phone";
}

TEST(SystemWrappers, DeviceTypeFormsAgreeAndTheFixedQueriesAnswerZero) {
  struct Identity {
    DWORD major, minor;
    const char16_t* platform;
    uint32_t deviceType;
  };
  const Identity identities[] = {{5, 1, u"PocketPC", 0x305},
                                 {4, 20, u"SmartPhone", 0x403},
                                 {5, 2, nullptr, 0},
                                 {3, 0, u"Palm PC2", 0x300}};
  for (const Identity& id : identities) {
    QVHeadlessReset();
    // The row without a platform name passes 5 where the others pass 0, and both forms must then
    // answer type 0.
    QVHeadlessSetIdentity(id.major, id.minor, 14847, id.platform, id.platform ? 0 : 5, nullptr);
    // The device type is cached, so without this each row after the first could be answered with
    // the type of the row before.
    QVResetDeviceTypeCache();
    EXPECT_EQ(QVFGetDeviceType(), id.deviceType) << std::hex << id.deviceType;
    EXPECT_EQ(QVFQueryDeviceType(), id.deviceType) << std::hex << id.deviceType;
  }
  QVHeadlessReset();
  // Dropped once more, or a later test could still get the last row's 0x300.
  QVResetDeviceTypeCache();
  // Both framework forms answer 0, the core's second one answers 255.
  EXPECT_EQ(QVFReservedQueryA(), 0);
  EXPECT_EQ(QVFReservedQueryB(), 0);
}
