// List: rows as gadgets in bands of one row height (centred, at least the minimum), the
// cursor and activation by keys and pen, pens handed to the rows from their band's origin,
// row events passed on to the form, the scroll bar, removal while a row is being handled, and
// the saved state.
#include <gtest/gtest.h>

#include <type_traits>

#include "tests/qvf/scroll_gadget_env.h"

using namespace vzscroll;

namespace {

class List : public ScrollGadgetEnv {
 protected:
  CQVFGadgetList* OpenList(const ListSpec& s, Axis x = At(10), Axis y = At(10)) {
    form = OpenWith(ListRecord(7, x, y, s));
    if (!form) return nullptr;
    form->onControlHook = [this](const CQVFControlEvent& e) {
      if (e.code == QVFCONTROL_LISTROW) activations.push_back(e);
      if (onControl) onControl(e);
    };
    return static_cast<CQVFGadgetList*>(form->getGadget(7));
  }
  // A flat box row of w x h in a colour; penAnswer 2 lets a release activate the row.
  template <class Row = BoxGadget>
  Row* AddRow(CQVFGadgetList* l, uint16_t id, int w, int h, uint16_t colour, uint32_t align = 0) {
    Row* row = nullptr;
    if constexpr (std::is_same_v<Row, BoxGadget>) {
      row = new BoxGadget("gdtLbl");
      row->penAnswer = 2;
    } else {
      row = new Row();
    }
    row->colour = colour;
    CQVFGadgetDesc d;
    d.id = id;
    d.type = QVFGADGET_LABEL;
    d.alignment = align;
    d.part.label = QVFLabelDesc{nullptr, uint16_t(w), uint16_t(h), 0};
    EXPECT_EQ(l->addRowGadget(d, row), 0);
    return row;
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
  std::vector<CQVFControlEvent> activations;
  std::function<void(const CQVFControlEvent&)> onControl;
};

TEST_F(List, TheFormPartOwnsARootHandlerOfTheRows) {
  CQVFGadgetList* l = OpenList(ListSpec{});
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(std::string(l->name()), "gdtLst");
  EXPECT_EQ(l->kind(), QVFKIND_GADGET);
  EXPECT_EQ(l->formPart().kind(), QVFKIND_FORM);
  EXPECT_EQ(l->formPart().parent(), l);
  CQVFGadgetHandler* rows = l->rows();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->rootHandler(), rows);
  EXPECT_EQ(rows->enclosingHandler(), nullptr);
  EXPECT_EQ(rows->ownerForm(), &l->formPart());
  EXPECT_EQ(rows->application(), &app);
  BoxGadget* row = AddRow(l, 1, 30, 20, 0x07E0);
  EXPECT_EQ(row->enclosingHandler(), rows);
  EXPECT_EQ(row->application(), &app);
}

// A list of 90 at (10, 10), padding 2: bands from (12, 11), 116 wide.
TEST_F(List, RowsShareTheTallestHeightAtLeastTheMinimum) {
  struct Case {
    const char* what;
    uint16_t minRow;
    std::vector<int> heights;
    int rowHeight, visible;
  } cases[] = {
      {"tallest row", 0xFFFF, {20, 32, 24}, 32, 2},
      {"minimum", 40, {20, 32, 24}, 40, 2},
      {"no rows: the list", 0xFFFF, {}, 90, 1},
      {"rows 0 high: 1", 0xFFFF, {0, 0}, 1, 90},
  };
  for (const Case& k : cases) {
    ListSpec s;
    s.minRowHeight = k.minRow;
    CQVFGadgetList* l = OpenList(s);
    ASSERT_NE(l, nullptr) << k.what;
    for (size_t i = 0; i < k.heights.size(); ++i) AddRow(l, uint16_t(i + 1), 30, k.heights[i], 0x07E0);
    EXPECT_EQ(l->rowHeight(), k.rowHeight) << k.what;
    EXPECT_EQ(l->visibleRows(), k.visible) << k.what;
    EXPECT_EQ(l->contentWidth(), 116) << k.what;
    (void)Tap(20, 30);  // divides by the row height
    forms()->closeAll();
    forms()->tick();
  }
}

// Minimum 40: band 0 from y 11 holds a 20-high row from y 21, band 1 from 51 a 32-high row
// from 55. Focused, the cursor's band is red; the rest of the list white.
TEST_F(List, EachRowIsDrawnCentredInItsBand) {
  ListSpec s;
  s.minRowHeight = 40;
  CQVFGadgetList* l = OpenList(s);
  ASSERT_NE(l, nullptr);
  AddRow(l, 1, 30, 20, CQVFGraphics::makeColour(0, 0, 128));
  AddRow(l, 2, 30, 32, CQVFGraphics::makeColour(128, 0, 128));
  AddRow(l, 3, 30, 24, CQVFGraphics::makeColour(0, 128, 128));
  ASSERT_TRUE(l->isFocused());
  FullFrame();
  EXPECT_EQ(ClientPx(form, 15, 20), kRed.screen());
  EXPECT_EQ(ClientPx(form, 15, 21), CQVFGraphics::makeColour(0, 0, 128));
  EXPECT_EQ(ClientPx(form, 15, 40), CQVFGraphics::makeColour(0, 0, 128));
  EXPECT_EQ(ClientPx(form, 15, 41), kRed.screen());
  EXPECT_EQ(ClientPx(form, 15, 54), kWhite.screen());
  EXPECT_EQ(ClientPx(form, 15, 55), CQVFGraphics::makeColour(128, 0, 128));
  EXPECT_EQ(ClientPx(form, 15, 86), CQVFGraphics::makeColour(128, 0, 128));
  EXPECT_EQ(ClientPx(form, 11, 30), kWhite.screen());  // the padding left of the bands
  EXPECT_EQ(ClientPx(form, 10, 30), kRed.screen());    // the frame
  // The activated row is marked green.
  (void)l->handleKey(QVFKEY_DOWN, 1);
  l->activate();
  Frame();
  EXPECT_EQ(ClientPx(form, 15, 54), kRed.screen());  // the cursor over the activated row
  l->setFocused(false);
  Frame();
  EXPECT_EQ(ClientPx(form, 15, 54), kGreen.screen());
  EXPECT_EQ(ClientPx(form, 15, 20), kWhite.screen());
}

TEST_F(List, PensReachTheRowsFromTheirBandsOrigin) {
  CQVFGadgetList* l = OpenList(ListSpec{});
  ASSERT_NE(l, nullptr);
  BoxGadget* a = AddRow(l, 1, 30, 20, 0x07E0);
  AddRow(l, 2, 30, 10, 0x07E0, 1);  // centred: at 58 of 116, d = 5
  a->penAnswer = 1;
  log.clear();
  // Row 0's band from (12, 11); row 1's from (12, 31), its box from (58, 36).
  EXPECT_EQ(Pen(QVFPEN_DOWN, 12 + 5, 11 + 3), 1);
  EXPECT_EQ(Pen(QVFPEN_DOWN, 12 + 58 + 2, 31 + 5 + 4), 1);
  std::vector<std::string> pens;
  for (const std::string& s : log)
    if (s.rfind("pen ", 0) == 0) pens.push_back(s);
  EXPECT_EQ(pens, (std::vector<std::string>{"pen 1 1 5,3", "pen 2 1 60,4"}));
  EXPECT_EQ(l->cursorRow(), 1);
  // The list's edges are its own, both included.
  EXPECT_EQ(Pen(QVFPEN_DOWN, 10 + 120, 10 + 90), 1);
  EXPECT_EQ(Pen(QVFPEN_DOWN, 10 + 121, 10 + 90), 2);
}

TEST_F(List, AReleaseNoRowTakesActivatesTheCursorRow) {
  CQVFGadgetList* l = OpenList(ListSpec{});
  ASSERT_NE(l, nullptr);
  AddRow(l, 21, 30, 20, 0x07E0);
  auto* button = AddRow<ButtonRow>(l, 22, 30, 20, 0x07E0);
  EXPECT_EQ(l->cursorRow(), 0);  // the first row added
  log.clear();
  EXPECT_EQ(Tap(20, 11 + 20 + 5), 1);  // the button row
  EXPECT_EQ(Controls(), (std::vector<std::string>{"22 1"}));
  EXPECT_TRUE(activations.empty());
  EXPECT_FALSE(button->pressed);
  log.clear();
  EXPECT_EQ(Tap(20, 11 + 5), 1);  // the label row takes no pen
  EXPECT_EQ(Controls(), (std::vector<std::string>{"7 9"}));
  ASSERT_EQ(activations.size(), 1u);
  EXPECT_EQ(activations[0].listIndex, 0);
  EXPECT_EQ(activations[0].rowId, 21);
  EXPECT_EQ(activations[0].rowGadget, l->getRowGadget(21));
  EXPECT_EQ(l->activatedRow(), 0);
  EXPECT_EQ(l->selectedRowId(), 21);
  // Below the last row, the cursor is the last row.
  log.clear();
  EXPECT_EQ(Tap(20, 80), 1);
  EXPECT_EQ(l->cursorRow(), 1);
  EXPECT_EQ(Controls(), (std::vector<std::string>{"7 9"}));
}

TEST_F(List, KeysMoveTheCursorAndEnterGoesToTheRowThenActivates) {
  CQVFGadgetList* l = OpenList(ListSpec{});
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->handleKey(QVFKEY_ENTER, 1), 2);  // no rows, no cursor
  AddRow(l, 31, 30, 20, 0x07E0);
  AddRow<CheckRow>(l, 32, 30, 20, 0x07E0);
  EXPECT_EQ(l->handleKey(QVFKEY_UP, 1), 2);
  EXPECT_EQ(l->handleKey(QVFKEY_DOWN, 1), 1);
  EXPECT_EQ(l->handleKey(QVFKEY_DOWN, 1), 2);
  log.clear();
  ASSERT_EQ(form->gadgets()->focusedGadget(), l);
  EXPECT_EQ(form->handleKey(QVFKEY_ENTER, 0, 1), 1);
  EXPECT_EQ(Controls(), (std::vector<std::string>{"32 4", "7 9"}));
  EXPECT_EQ(l->getRowValue(32), 1u);
  // Other keys go to the cursor row and answer what it answers.
  log.clear();
  EXPECT_EQ(l->handleKey(u'k', 0), 2);
  EXPECT_EQ(l->handleKey(QVFKEY_UP, 1), 1);
  EXPECT_EQ(l->handleKey(u'k', 0), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"key 31 107c"}));  // the check row logs nothing
}

TEST_F(List, RemovingRowsKeepsTheCursorAndActivatedRowsOnRowsThatExist) {
  CQVFGadgetList* l = OpenList(ListSpec{});
  ASSERT_NE(l, nullptr);
  for (uint16_t id = 1; id <= 3; ++id) AddRow(l, id, 30, 20, 0x07E0);
  l->selectRow(3);
  EXPECT_EQ(l->activatedRow(), 2);
  (void)l->handleKey(QVFKEY_DOWN, 1);
  (void)l->handleKey(QVFKEY_DOWN, 1);
  l->removeRow(1);
  EXPECT_EQ(l->selectedRowId(), 3);
  EXPECT_EQ(l->cursorRow(), 1);
  l->removeRow(3);
  EXPECT_EQ(l->selectedRowId(), CQVFGadgetList::kNone);
  EXPECT_EQ(l->cursorRow(), 0);
  l->removeRowAt(0);
  EXPECT_EQ(l->rowCount(), 0);
  EXPECT_EQ(l->cursorRow(), CQVFGadgetList::kNone);
  l->selectIndex(0);
  EXPECT_EQ(l->activatedRow(), CQVFGadgetList::kNone);
}

TEST_F(List, AFormHookMayRemoveTheRowThatIsPostingOrClearTheList) {
  CQVFGadgetList* l = OpenList(ListSpec{});
  ASSERT_NE(l, nullptr);
  AddRow<ButtonRow>(l, 41, 30, 20, 0x07E0);
  AddRow<ButtonRow>(l, 42, 30, 20, 0x07E0);
  onControl = [l](const CQVFControlEvent& e) {
    if (e.id == 41) l->removeRow(41);
    if (e.id == 42) l->clearRows();
  };
  EXPECT_EQ(Tap(20, 11 + 5), 1);
  EXPECT_EQ(l->rowCount(), 1);
  EXPECT_EQ(l->getRowGadgetAt(0)->id(), 42);
  EXPECT_EQ(Tap(20, 11 + 5), 1);
  EXPECT_EQ(l->rowCount(), 0);
  EXPECT_EQ(l->cursorRow(), CQVFGadgetList::kNone);
}

TEST_F(List, RowsAreMadeByTheApplicationsFactories) {
  CQVFGadgetList* l = OpenList(ListSpec{});
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->addLabelRow(51, 0, 0, u"label"), 0);
  CQVFGadget* label = l->getRowGadget(51);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(std::string(label->name()), "gdtLbl");
  EXPECT_EQ(label->getRect().w, l->contentWidth());
  EXPECT_EQ(label->padding(), 2);
  const CQVFGadgetList::Look3 look{100, 101, 102, 255};
  EXPECT_EQ(l->addButtonRow(52, 2, look, look, 0, u"go", 0xFFFF), 0);
  EXPECT_EQ(l->getRowGadget(52)->xAnchor().position, l->contentWidth());
  EXPECT_EQ(l->addCheckboxRow(53, 1, 0xFFFF, 130, 132, 255, 4, 0, u"on"), 0);
  EXPECT_EQ(l->getRowGadget(53)->xAnchor().position, l->contentWidth() / 2);
  // No slider or web-address kind in this program: nothing is added.
  EXPECT_EQ(l->addSliderRow(54, 0, 120, 130, 255, 1), QVSTATUS_FAILED);
  EXPECT_EQ(l->addURLRow(55, 0, 0, 1, 2, u"c", u"https://x.example", nullptr), QVSTATUS_FAILED);
  EXPECT_EQ(l->rowCount(), 3);
  l->setRowText(51, u"other");
  EXPECT_EQ(std::u16string(l->getRowText(51)), u"other");
  l->setRowValueAt(2, 1);
  EXPECT_EQ(l->getRowValue(53), 1u);
}

// 6 rows of 20 in 90: 4 visible; the bar from x 108 (12 wide), arrows 12, down arrow at 78,
// track 66, thumb 44.
TEST_F(List, TheScrollBarScrollsAndPullsTheCursor) {
  ListSpec s;
  s.flags = 2;
  CQVFGadgetList* l = OpenList(s);
  ASSERT_NE(l, nullptr);
  FullFrame();
  EXPECT_EQ(ClientPx(form, 10 + 112, 10 + 40), kWhite.screen());  // no rows: no bar
  for (uint16_t id = 1; id <= 6; ++id) AddRow(l, id, 30, 20, 0x07E0);
  EXPECT_EQ(l->contentWidth(), 104);
  EXPECT_EQ(l->visibleRows(), 4);
  EXPECT_EQ(l->scrollBar().x, 108);
  EXPECT_EQ(l->scrollBar().trackHeight, 66);
  const int bx = 10 + 112, top = 10;
  EXPECT_EQ(Tap(bx, top + 85), 1);
  EXPECT_EQ(l->firstRow(), 1);
  EXPECT_EQ(l->cursorRow(), 1);
  EXPECT_EQ(Tap(bx, top + 5), 1);
  EXPECT_EQ(l->firstRow(), 0);
  EXPECT_EQ(l->cursorRow(), 1);
  // (dy - 22 - 12) x 6 / 66 within 0..2
  EXPECT_EQ(Pen(QVFPEN_MOVE, bx, top + 70), 1);
  EXPECT_EQ(l->firstRow(), 2);
  EXPECT_EQ(l->cursorRow(), 2);
  // Only the visible rows tick.
  auto* first = static_cast<BoxGadget*>(l->getRowGadgetAt(0));
  auto* third = static_cast<BoxGadget*>(l->getRowGadgetAt(2));
  l->update();
  EXPECT_EQ(first->updates, 0);
  EXPECT_EQ(third->updates, 1);
}

TEST_F(List, WithTheFlagTheBarShowsAlsoWhenAllRowsFit) {
  ListSpec s;
  s.flags = 2;
  CQVFGadgetList* l = OpenList(s);
  ASSERT_NE(l, nullptr);
  for (uint16_t id = 1; id <= 3; ++id) AddRow(l, id, 30, 20, 0x07E0);
  FullFrame();
  EXPECT_EQ(ClientPx(form, 10 + 112, 10 + 5), PieceColour(130));
  EXPECT_EQ(ClientPx(form, 10 + 112, 10 + 30), kYellow.screen());  // the thumb fills the track
}

TEST_F(List, SavesOnlyItsVisibleFlag) {
  CQVFGadgetList* l = OpenList(ListSpec{});
  ASSERT_NE(l, nullptr);
  AddRow(l, 1, 30, 20, 0x07E0);
  const std::vector<uint8_t> bytes = Save(l);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1}));
  EXPECT_EQ(Restore(l, bytes), 0);
  EXPECT_EQ(l->rowCount(), 1);
  EXPECT_EQ(Restore(l, {}), QVSTATUS_NODATA);
}

// id 7, type 9, at (10, 10), 120 x 90, red / white / green, flags 2, minimum 40, arrows 130,
// 132, 132, 130, grey track, yellow thumb.
TEST_F(List, AHandWrittenRecordReads) {
  const std::vector<uint8_t> rec = {
      0x00, 0x07, 0x09, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x78, 0x00, 0x5A, 0xFF, 0xFF, 0x00, 0x00,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x02, 0x00, 0x28, 0x00, 0x82, 0x00, 0x84,
      0x00, 0x84, 0x00, 0x82, 0xFF, 0xFF, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0x00,
  };
  ASSERT_EQ(rec.size(), 58u);
  ListSpec s;
  s.flags = 2;
  s.minRowHeight = 40;
  EXPECT_EQ(rec, ListRecord(7, At(10), At(10), s));
  form = OpenWith(rec);
  ASSERT_NE(form, nullptr);
  auto* l = static_cast<CQVFGadgetList*>(form->getGadget(7));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->getRect().w, 120);
  EXPECT_EQ(l->getRect().h, 90);
  EXPECT_EQ(l->rowHeight(), 90);
  EXPECT_EQ(l->contentWidth(), 104);
}

}  // namespace

namespace {

class ScrollBackgrounds : public ScrollGadgetEnv {};

// A list's, a table's and a scrolling text's background is filled only where the frame
// redraws: a corner of the gadget marked dirty over a back buffer painted with a sentinel
// leaves the sentinel in its far part.
TEST_F(ScrollBackgrounds, FillOnlyWhereTheFrameRedraws) {
  constexpr uint16_t kSentinel = 0xF81F;
  ListSpec list;
  list.width = 180;
  list.height = 150;
  TableSpec table;
  table.width = 180;
  table.height = 150;
  ScrollTextSpec text;
  text.width = 180;
  text.height = 150;
  text.text = 50;
  PutString(50, "A few words");  // a scrolling text without text draws nothing
  const struct {
    const char* what;
    std::vector<uint8_t> record;
  } cases[] = {
      {"list", ListRecord(7, At(10), At(10), list)},
      {"table", TableRecord(7, At(10), At(10), table)},
      {"scrolling text", ScrollTextRecord(7, At(10), At(10), text)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogForm* f = OpenWith(c.record);
    ASSERT_NE(f, nullptr);
    FullFrame();
    const QVRect r = f->getGadget(7)->screenRect();
    ASSERT_GE(r.h, 60);
    for (int i = 0; i < g_screenPlane.stride * g_screenPlane.height; ++i) g_screenPlane.colour[i] = kSentinel;
    gfx()->markDirty(int16_t(r.x + 2), int16_t(r.y + 2), 2, 2);
    Frame();
    EXPECT_EQ(Px(r.x + 3, r.y + 3), kWhite.screen()) << "the background at the dirty corner";
    EXPECT_EQ(Px(r.x + 100, r.y + r.h - 5), kSentinel) << "the far part";
    f->close();
    forms()->tick();
  }
}

}  // namespace
