// Alerts from the string table: the four fields, the message-box style they give, the
// answers, and the texts that show nothing.
#include <gtest/gtest.h>

#include "core/qv_alert.h"
#include "tests/core/fake_app.h"

using vzfake::CoreFixture;

class Alert : public CoreFixture {};

// The text reads kind|caption|message|buttons, with case ignored. The kind picks the icon bits and
// the buttons the low bits: a confirmation with yesno is 0x10000 + 0x20 + 4. An unknown kind shows
// a box without an icon. An empty caption or a missing field shows nothing and answers 0xFFFF.
TEST_F(Alert, TextFieldsGiveTheStyleAndButtonsAnswerZeroOrOne) {
  struct Case {
    const char16_t* text;
    int answer;         // scripted button
    UINT style;         // 0: nothing shown
    uint32_t expected;  // QVAlert's answer
  };
  const Case cases[] = {
      {u"ERROR|T|M|Exit", IDOK, 0x10010, 0},
      {u"confirmation|T|M|yesno", IDYES, 0x10024, 0},
      {u"CONFIRMATION|T|M|YesNo", IDNO, 0x10024, 1},
      {u"WARNING|T|M|OKCancel", IDCANCEL, 0x10031, 1},
      {u"INFORMATION|T|M|OK", IDOK, 0x10040, 0},
      {u"OTHER|T|M|OK", IDOK, 0x10000, 0},
      {u"ERROR||M|OK", IDOK, 0, 0xFFFF},
      {u"A|B|C", IDOK, 0, 0xFFFF},
  };
  for (const Case& c : cases) {
    const QVExeStringEntry table[] = {{9000, c.text}};
    QVPlatformSetExecutableStrings(table, 1);
    // The list of shown boxes keeps growing over the loop, so a case is judged by the change in
    // its size.
    const size_t before = QVHeadlessMessageBoxes().size();
    // Queued just when a box is expected; an answer nobody takes could be handed to a later case.
    if (c.style) QVHeadlessQueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(QVAlert(9000), c.expected) << std::string(c.text, c.text + 5);
    const auto& boxes = QVHeadlessMessageBoxes();
    if (c.style) {
      ASSERT_EQ(boxes.size(), before + 1);
      EXPECT_EQ(boxes.back().type, c.style);
      EXPECT_EQ(boxes.back().caption, u"T");
      EXPECT_EQ(boxes.back().text, u"M");
    } else {
      EXPECT_EQ(boxes.size(), before);
    }
  }
  // The table is local to one pass of the loop, so it is detached before the next lookup, which
  // must find no string.
  QVPlatformSetExecutableStrings(nullptr, 0);
  EXPECT_EQ(QVAlert(9001), 0xFFFFu);
}

// An application answer of 1 means handled: no box, and 1 is returned. With 2, statuses that have
// a text of their own, or are silent, give 1; the others show "Application Error" and give 2.
TEST_F(Alert, OnErrorShowsTheStatusAlertUnlessTheApplicationHandlesIt) {
  struct Case {
    QVStatus status, appAnswer, answer;
    const char16_t* caption;
  };
  const Case cases[] = {
      {-2, 2, 1, u"No room"},
      {-9, 2, 1, u"Heap"},
      {-10, 2, 1, u"Storage"},
      {-7, 2, 1, u"Graphics database failed"},
      {-13, 2, 2, u"Application Error"},
      {-1, 2, 2, u"Application Error"},
      {-17, 2, 1, nullptr},
      {-16, 2, 1, nullptr},
      {-11, 2, 1, nullptr},
      {-2, 1, 1, nullptr},
  };
  for (const Case& c : cases) {
    app.errorAnswer = c.appAnswer;
    const size_t before = QVHeadlessMessageBoxes().size();
    EXPECT_EQ(QVOnError(c.status), c.answer) << c.status;
    const auto& boxes = QVHeadlessMessageBoxes();
    if (c.caption) {
      ASSERT_EQ(boxes.size(), before + 1) << c.status;
      EXPECT_EQ(boxes.back().caption, c.caption) << c.status;
    } else {
      EXPECT_EQ(boxes.size(), before) << c.status;
    }
  }
}

TEST_F(Alert, MessageBoxIsTopmostWithOneButton) {
  QVMessageBox(u"hello");
  ASSERT_EQ(QVHeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(QVHeadlessMessageBoxes()[0].caption, u"Application Message");
  EXPECT_EQ(QVHeadlessMessageBoxes()[0].type, UINT(MB_OK | MB_TOPMOST | MB_SETFOREGROUND));
}
