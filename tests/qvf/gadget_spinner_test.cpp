// Spinner: the closed box's size and pen parts, stepping with wrap-around and its events, the
// drop-down list (layout, highlight, keys, rows hit below the inset, scroll bar, cancel), and
// the saved state.
#include <gtest/gtest.h>

#include "tests/qvf/scroll_gadget_env.h"

using namespace vzscroll;

namespace {

constexpr uint16_t kCaption = 30;  // "xyz": 18 wide

class Spinner : public ScrollGadgetEnv {
 protected:
  void SetUp() override {
    ScrollGadgetEnv::SetUp();
    PutString(kCaption, "xyz");
  }
  CQVFGadgetSpinner* OpenSpinner(const SpinnerSpec& s, Axis x = At(20), Axis y = At(20), uint16_t formH = 200,
                                 uint16_t padding = 0xFFFF, uint8_t align = 0) {
    std::vector<uint8_t> rec = SpinnerRecord(7, x, y, s);
    rec[13] = align;
    form = OpenWith(rec, 200, formH, padding);
    if (!form) return nullptr;
    form->onControlHook = [this](const CQVFControlEvent& e) {
      if (e.code == QVFCONTROL_SPINNER) indexes.push_back(e.spinnerIndex);
    };
    return static_cast<CQVFGadgetSpinner*>(form->getGadget(7));
  }
  // A spinner with a drop-down of n items "i0", "i1", ... (12 wide) at (20, 2) in a form
  // 48 high, which holds 4 rows of the list.
  CQVFGadgetSpinner* OpenDropDown(int n, uint16_t formH = 48) {
    CQVFGadgetSpinner* sp = OpenSpinner(SpinnerSpec{}, At(20), At(2), formH);
    if (!sp) return nullptr;
    QVFDropDownStyle style{kRed.screen(),
                           255,
                           kCyan.screen(),
                           255,
                           {130, 132, 132, 130, 255, kGrey.screen(), 255, kYellow.screen(), 255}};
    sp->configureDropDown(style);
    for (int i = 0; i < n; ++i) {
      const WCHAR text[3] = {u'i', WCHAR(u'0' + i), 0};
      sp->addItemText(text);
    }
    sp->setValue(0);
    return sp;
  }
  QVStatus Pen(uint32_t type, int x, int y) {
    const QVRect c = form->clientRect();
    return form->handlePen(type, int16_t(c.x + x), int16_t(c.y + y));
  }
  QVStatus Tap(int x, int y) {
    (void)Pen(QVFPEN_DOWN, x, y);
    return Pen(QVFPEN_UP, x, y);
  }
  LogForm* form = nullptr;
  std::vector<int> indexes;
};

// Pieces 8, 16 and 8 wide, 12 high; lines 10 high, characters 6 wide.
TEST_F(Spinner, SizesLikeAThreePieceButton) {
  struct Case {
    const char* what;
    uint16_t caption, left, minWidth, padding;
    uint8_t align;
    int x, w, h;
  } cases[] = {
      {"18 px over 16 px middles: 2", kCaption, 100, 0xFFFF, 0xFFFF, 0, 20, 48, 12},
      {"no caption: the left piece", 0xFFFF, 100, 0xFFFF, 0xFFFF, 0, 20, 8, 12},
      {"minimum width", kCaption, 100, 60, 0xFFFF, 0, 20, 60, 12},
      {"padding on each side", kCaption, 100, 0xFFFF, 3, 0, 20, 54, 18},
      {"no left piece: the font", kCaption, 0xFFFF, 0xFFFF, 0xFFFF, 0, 20, 0, 10},
      {"centred on the anchor", kCaption, 100, 0xFFFF, 0xFFFF, 1, 20 - 24, 48, 12},
      {"right of the anchor", kCaption, 100, 0xFFFF, 0xFFFF, 2, 20 - 48, 48, 12},
  };
  for (const Case& k : cases) {
    SpinnerSpec s;
    s.caption = k.caption;
    s.normal[0] = k.left;
    s.minWidth = k.minWidth;
    CQVFGadgetSpinner* sp = OpenSpinner(s, At(20), At(20), 200, k.padding, k.align);
    ASSERT_NE(sp, nullptr) << k.what;
    EXPECT_EQ(sp->getRect().x, k.x) << k.what;
    EXPECT_EQ(sp->getRect().w, k.w) << k.what;
    EXPECT_EQ(sp->getRect().h, k.h) << k.what;
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(Spinner, PenPartsIncludeBothEdgesAndActOnTheRelease) {
  SpinnerSpec s;
  s.caption = kCaption;
  CQVFGadgetSpinner* sp = OpenSpinner(s);  // at (20, 20), 48 x 12
  ASSERT_NE(sp, nullptr);
  sp->addItemText(u"ppp");
  sp->addItemText(u"qqq");
  sp->addItemText(u"rrr");
  struct Case {
    int dx, dy;
    QVStatus answer;
    int value;  // after a press and release from 0; -1: no event
  } cases[] = {
      {0, 0, 1, 2},   {8, 6, 1, 2},    // the left arrow steps down, wrapping
      {9, 6, 1, 1},   {39, 12, 1, 1},  // the middle steps up without a drop-down
      {40, 6, 1, 1},  {48, 6, 1, 1},   // the right arrow steps up
      {49, 6, 2, -1}, {20, 13, 2, -1}, {-1, 6, 2, -1},
  };
  for (const Case& k : cases) {
    sp->setValue(0);
    indexes.clear();
    EXPECT_EQ(Pen(QVFPEN_DOWN, 20 + k.dx, 20 + k.dy), k.answer) << k.dx << "," << k.dy;
    EXPECT_EQ(Pen(QVFPEN_UP, 20 + k.dx, 20 + k.dy), k.answer) << k.dx << "," << k.dy;
    if (k.value < 0) {
      EXPECT_TRUE(indexes.empty()) << k.dx;
      EXPECT_EQ(sp->getValue(), 0u);
    } else {
      EXPECT_EQ(indexes, (std::vector<int>{k.value})) << k.dx;
      EXPECT_EQ(sp->getValue(), uint32_t(k.value));
    }
  }
  // A press that ends on another part is cancelled.
  sp->setValue(0);
  indexes.clear();
  EXPECT_EQ(Pen(QVFPEN_DOWN, 22, 26), 1);
  EXPECT_EQ(Pen(QVFPEN_MOVE, 64, 26), 2);
  EXPECT_EQ(Pen(QVFPEN_UP, 64, 26), 2);
  EXPECT_TRUE(indexes.empty());
  EXPECT_EQ(sp->getValue(), 0u);
}

TEST_F(Spinner, StepsWrapAroundAndShowTheItem) {
  SpinnerSpec s;
  s.caption = kCaption;
  CQVFGadgetSpinner* sp = OpenSpinner(s);
  ASSERT_NE(sp, nullptr);
  sp->addItemText(u"ppp");
  sp->addItemText(u"qqq");
  sp->addItemText(u"rrr");
  EXPECT_EQ(sp->lastIndex(), 2);
  sp->setValue(2);
  EXPECT_EQ(sp->handleKey(QVFKEY_RIGHT, 1), 1);
  EXPECT_EQ(sp->getValue(), 0u);
  EXPECT_EQ(std::u16string(sp->getText()), u"ppp");
  EXPECT_EQ(sp->handleKey(QVFKEY_LEFT, 1), 1);
  EXPECT_EQ(sp->getValue(), 2u);
  EXPECT_EQ(std::u16string(sp->getText()), u"rrr");
  EXPECT_EQ(indexes, (std::vector<int>{0, 2}));
  EXPECT_EQ(Controls(), (std::vector<std::string>{"7 13", "7 13"}));
  // Enter without a drop-down steps up; other keys are not the spinner's.
  EXPECT_EQ(sp->handleKey(QVFKEY_ENTER, 1), 1);
  EXPECT_EQ(sp->getValue(), 0u);
  EXPECT_EQ(sp->handleKey(QVFKEY_UP, 1), 2);
  EXPECT_EQ(sp->handleKey(QVFKEY_LEFT, 0), 2);
}

TEST_F(Spinner, ALastIndexWithoutItemsStepsTheValueAndKeepsTheText) {
  SpinnerSpec s;
  s.caption = kCaption;
  s.lastIndex = 2;
  CQVFGadgetSpinner* sp = OpenSpinner(s);
  ASSERT_NE(sp, nullptr);
  for (int i = 0; i < 3; ++i) (void)sp->handleKey(QVFKEY_RIGHT, 1);
  EXPECT_EQ(indexes, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(std::u16string(sp->getText()), u"xyz");
}

// The list: 32 wide (the gadget), 10 rows of 10 cut to the 48-high container: 4 rows, 44
// high; a scroll bar of 12 from x 20 (arrows 12 high, down arrow at 32, track 20).
TEST_F(Spinner, TheDropDownFitsItsContainerWithAScrollBar) {
  CQVFGadgetSpinner* sp = OpenDropDown(10);
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->getRect().w, 32);
  const QVRect list = sp->listRect();
  EXPECT_EQ(list.x, 20);
  EXPECT_EQ(list.y, 2);
  EXPECT_EQ(list.w, 32);
  EXPECT_EQ(list.h, 44);
  EXPECT_EQ(sp->visibleRows(), 4);
  EXPECT_TRUE(sp->listScrollBar());
  EXPECT_EQ(sp->scrollBar().x, 20);
  EXPECT_EQ(sp->scrollBar().downY, 32);
  EXPECT_EQ(sp->scrollBar().trackHeight, 20);
  forms()->closeAll();
  forms()->tick();
  // Three items fit: no bar; a list that would pass the container's bottom moves up.
  sp = OpenDropDown(3, 35);
  ASSERT_NE(sp, nullptr);
  EXPECT_FALSE(sp->listScrollBar());
  EXPECT_EQ(sp->listRect().h, 34);
  EXPECT_EQ(sp->listRect().y, 35 - 34);
}

TEST_F(Spinner, TheOpenListTakesEveryKeyAndMovesTheHighlightIntoView) {
  CQVFGadgetSpinner* sp = OpenDropDown(10);
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->handleKey(QVFKEY_ENTER, 1), 1);
  ASSERT_TRUE(sp->isOpen());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sp->handleKey(QVFKEY_DOWN, 1), 1);
  EXPECT_EQ(sp->firstRow(), 0);
  EXPECT_EQ(sp->handleKey(QVFKEY_DOWN, 1), 1);  // past the last visible row: the list scrolls
  EXPECT_EQ(sp->firstRow(), 1);
  EXPECT_EQ(sp->getValue(), 4u);
  EXPECT_EQ(std::u16string(sp->getText()), u"i0");  // the shown text waits for the choice
  EXPECT_TRUE(indexes.empty());
  EXPECT_EQ(sp->handleKey(u'q', 0), 1);
  EXPECT_EQ(sp->handleKey(QVFKEY_LEFT, 1), 1);
  EXPECT_EQ(sp->getValue(), 4u);
  EXPECT_EQ(sp->handleKey(QVFKEY_ENTER, 1), 1);
  EXPECT_FALSE(sp->isOpen());
  EXPECT_EQ(indexes, (std::vector<int>{4}));
  EXPECT_EQ(std::u16string(sp->getText()), u"i4");
  // Up from 0 wraps to the last item.
  sp->setValue(0);
  (void)sp->handleKey(QVFKEY_ENTER, 1);
  (void)sp->handleKey(QVFKEY_UP, 1);
  EXPECT_EQ(sp->getValue(), 9u);
  EXPECT_EQ(sp->firstRow(), 6);
}

TEST_F(Spinner, RowsAreHitBelowTheInsetAndAReleaseInTheBottomInsetStaysInRange) {
  struct Case {
    int items, dy, value;
  } cases[] = {
      {10, 3, 0}, {10, 11, 0}, {10, 12, 1}, {10, 41, 3}, {10, 43, 3},  // 43: the bottom inset
      {2, 13, 1}, {2, 23, 1},                                          // 23: below the last item
  };
  for (const Case& k : cases) {
    CQVFGadgetSpinner* sp = OpenDropDown(k.items);
    ASSERT_NE(sp, nullptr);
    // The middle opens the list and takes the focus.
    EXPECT_EQ(Tap(30, 5), 1);
    ASSERT_TRUE(sp->isOpen());
    EXPECT_EQ(form->gadgets()->focusedId(), 7);
    const QVRect list = sp->listRect();
    indexes.clear();
    EXPECT_EQ(Pen(QVFPEN_DOWN, list.x + 5, list.y + k.dy), 1);
    EXPECT_EQ(sp->getValue(), uint32_t(k.value)) << k.items << " " << k.dy;  // only the highlight
    EXPECT_TRUE(sp->isOpen());
    EXPECT_EQ(Pen(QVFPEN_UP, list.x + 5, list.y + k.dy), 1);
    EXPECT_FALSE(sp->isOpen());
    EXPECT_EQ(indexes, (std::vector<int>{k.value})) << k.items << " " << k.dy;
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(Spinner, AReleaseOutsideTheListCancelsWithoutAnEvent) {
  CQVFGadgetSpinner* sp = OpenDropDown(10);
  ASSERT_NE(sp, nullptr);
  sp->setValue(1);
  (void)sp->handleKey(QVFKEY_ENTER, 1);
  (void)sp->handleKey(QVFKEY_DOWN, 1);
  (void)sp->handleKey(QVFKEY_DOWN, 1);
  EXPECT_EQ(sp->getValue(), 3u);
  EXPECT_EQ(Pen(QVFPEN_DOWN, 150, 30), 1);  // taken, nothing happens
  EXPECT_TRUE(sp->isOpen());
  // The list's own edge is outside it.
  EXPECT_EQ(Pen(QVFPEN_UP, 20, 20), 1);
  EXPECT_FALSE(sp->isOpen());
  EXPECT_EQ(sp->getValue(), 1u);
  EXPECT_EQ(std::u16string(sp->getText()), u"i1");
  EXPECT_TRUE(indexes.empty());
}

TEST_F(Spinner, TheListScrollBarScrollsByArrowAndTrack) {
  CQVFGadgetSpinner* sp = OpenDropDown(10);
  ASSERT_NE(sp, nullptr);
  (void)sp->handleKey(QVFKEY_ENTER, 1);
  const QVRect list = sp->listRect();
  EXPECT_EQ(Pen(QVFPEN_DOWN, list.x + 25, list.y + 40), 1);
  EXPECT_EQ(Pen(QVFPEN_UP, list.x + 25, list.y + 40), 1);
  EXPECT_EQ(sp->firstRow(), 1);
  EXPECT_EQ(sp->getValue(), 0u);  // scrolling moves no value
  struct Jump {
    int dy, first;
  } jumps[] = {{13, 0}, {31, 6}, {22, 3}};  // (dy - 4 - 12) x 10 / 20 within 0..6
  for (const Jump& j : jumps) {
    EXPECT_EQ(Pen(QVFPEN_MOVE, list.x + 25, list.y + j.dy), 1);
    EXPECT_EQ(sp->firstRow(), j.first) << j.dy;
  }
  (void)Pen(QVFPEN_DOWN, list.x + 25, list.y + 5);
  (void)Pen(QVFPEN_UP, list.x + 25, list.y + 5);
  EXPECT_EQ(sp->firstRow(), 2);
  EXPECT_TRUE(sp->isOpen());
}

// The open list at (20, 2) in the client: cyan, framed red, the value's row (inset 2, 16 x 10)
// in the form's focus colour (red) while it is shown, the thumb yellow.
TEST_F(Spinner, DrawsTheHighlightOnlyOnAVisibleRow) {
  CQVFGadgetSpinner* sp = OpenDropDown(10);
  ASSERT_NE(sp, nullptr);
  (void)sp->handleKey(QVFKEY_ENTER, 1);
  FullFrame();
  EXPECT_EQ(ClientPx(form, 20 + 5, 2 + 5), kRed.screen());
  EXPECT_EQ(ClientPx(form, 20 + 5, 2 + 15), kCyan.screen());
  EXPECT_EQ(ClientPx(form, 20, 2 + 20), kRed.screen());          // the frame
  EXPECT_EQ(ClientPx(form, 20 + 25, 2 + 14), kYellow.screen());  // thumb 12..19
  EXPECT_EQ(ClientPx(form, 20 + 25, 2 + 25), kGrey.screen());
  // Scrolled past the value: no highlight anywhere in the list.
  (void)Pen(QVFPEN_DOWN, 20 + 25, 2 + 40);
  (void)Pen(QVFPEN_UP, 20 + 25, 2 + 40);
  Frame();
  for (int y = 4; y < 44; y += 5) EXPECT_EQ(ClientPx(form, 20 + 5, 2 + y), kCyan.screen()) << y;
  // Closing draws what lies under the list again.
  (void)sp->handleKey(QVFKEY_ENTER, 1);
  Frame();
  EXPECT_EQ(ClientPx(form, 20 + 5, 2 + 30), CQVFGraphics::makeColour(0, 0, 255));
  EXPECT_EQ(ClientPx(form, 20 + 2, 2 + 5), PieceColour(100));
}

TEST_F(Spinner, SavesItsTextAndLastIndexAndReadsUnterminatedTexts) {
  CQVFGadgetSpinner* sp = OpenDropDown(10);
  ASSERT_NE(sp, nullptr);
  sp->setValue(4);
  const std::vector<uint8_t> bytes = Save(sp);
  EXPECT_EQ(bytes,
            (std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0x03, 0x09, 0x00, 'i', 0x00, '4', 0x00, 0x00, 0x01}));
  sp->setText(u"zz");
  EXPECT_EQ(Restore(sp, bytes), 0);
  EXPECT_EQ(std::u16string(sp->getText()), u"i4");
  EXPECT_EQ(sp->lastIndex(), 9);
  EXPECT_EQ(Save(sp), bytes);
  // Two units without their terminator.
  EXPECT_EQ(Restore(sp, {0x00, 0x3C, 0x00, 0x02, 0x05, 0x00, 'o', 0x00, 'k', 0x01}), 0);
  EXPECT_EQ(std::u16string(sp->getText()), u"ok");
  EXPECT_EQ(sp->getRect().w, 60);  // the restored minimum width
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_EQ(Restore(sp, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n))), QVSTATUS_NODATA)
        << n;
}

// id 7, type 13, at (20, 20), caption 30, pieces 100-102 / 104-106 / none, alphas 255,
// font 0, no minimum width, last index 2.
TEST_F(Spinner, AHandWrittenRecordReads) {
  const std::vector<uint8_t> rec = {
      0x00, 0x07, 0x0D, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x1E, 0x00, 0x64, 0x00, 0x65, 0x00, 0x66, 0xFF, 0x00, 0x68, 0x00,
      0x69, 0x00, 0x6A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x02,
  };
  ASSERT_EQ(rec.size(), 50u);
  SpinnerSpec s;
  s.caption = kCaption;
  s.lastIndex = 2;
  EXPECT_EQ(rec, SpinnerRecord(7, At(20), At(20), s));
  form = OpenWith(rec);
  ASSERT_NE(form, nullptr);
  auto* sp = static_cast<CQVFGadgetSpinner*>(form->getGadget(7));
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(std::string(sp->name()), "gdtSpinne");
  EXPECT_EQ(sp->lastIndex(), 2);
  EXPECT_EQ(sp->getRect().w, 48);
}

}  // namespace
