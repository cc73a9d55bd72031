// Table: columns and row height from the description and the cells, selection and activation
// by keys and pen, the scroll bar, drawing of the highlights and cells, and the saved state.
#include <gtest/gtest.h>

#include "tests/qvf/scroll_gadget_env.h"

using namespace vzscroll;

namespace {

constexpr uint16_t kWord = 40;  // "word"

class Table : public ScrollGadgetEnv {
 protected:
  void SetUp() override {
    ScrollGadgetEnv::SetUp();
    PutString(kWord, "word");
  }
  CQVFGadgetTable* OpenTable(const TableSpec& s, Axis x = At(10), Axis y = At(10)) {
    form = OpenWith(TableRecord(7, x, y, s));
    if (!form) return nullptr;
    form->onControlHook = [this](const CQVFControlEvent& e) {
      if (e.code == QVFCONTROL_TABLEROW) rows.push_back(e.tableRow);
    };
    return static_cast<CQVFGadgetTable*>(form->getGadget(7));
  }
  // n rows with a text in the first column.
  static void Fill(CQVFGadgetTable* t, int n) {
    for (int i = 0; i < n; ++i) {
      const uint16_t r = t->addRow();
      const WCHAR text[3] = {u'r', WCHAR(u'0' + i), 0};
      t->setCellText(0, r, text, uint32_t(100 + i));
    }
  }
  QVStatus Pen(uint32_t type, int x, int y) {
    const QVRect c = form->clientRect();
    return form->handlePen(type, int16_t(c.x + x), int16_t(c.y + y));
  }
  LogForm* form = nullptr;
  std::vector<int> rows;
};

// 50, 30 and 20 percent of the inner width (the width less 2 x 2, less the bar when shown).
TEST_F(Table, ColumnsShareTheInnerWidth) {
  struct Case {
    int rowsAdded;
    int w[3], x[3];
  } cases[] = {
      {2, {50, 30, 20}, {2, 52, 82}},  // 101 inside
      {4, {44, 26, 17}, {2, 46, 72}},  // 89 beside a 12-wide bar
  };
  for (const Case& k : cases) {
    CQVFGadgetTable* t = OpenTable(TableSpec{});
    ASSERT_NE(t, nullptr);
    Fill(t, k.rowsAdded);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(t->column(uint16_t(c)).width, k.w[c]) << k.rowsAdded << " " << c;
      EXPECT_EQ(t->column(uint16_t(c)).x, k.x[c]) << k.rowsAdded << " " << c;
    }
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(Table, RowHeightAndHeightFollowTheCellsOrTheRequestedHeight) {
  struct Case {
    const char* what;
    uint16_t height;
    uint8_t visible, flags;
    int rowsAdded;
    uint16_t blob;  // in row 0's image column
    int rowHeight, rectHeight, visibleRows;
    bool bar;
  } cases[] = {
      {"3 rows of 5 fit", 0xFFFF, 5, 2, 3, 0xFFFF, 14, 42, 5, false},
      {"no rows: 0 high", 0xFFFF, 3, 2, 0, 0xFFFF, 0, 0, 3, false},
      {"6 rows of 3 scroll", 0xFFFF, 3, 2, 6, 0xFFFF, 14, 42, 3, true},
      {"no scroll flag", 0xFFFF, 3, 0, 6, 0xFFFF, 14, 42, 3, false},
      {"an image is taller", 0xFFFF, 3, 2, 2, 140, 34, 68, 3, false},
      {"requested height", 60, 3, 2, 2, 0xFFFF, 20, 60, 3, false},
      {"0 visible rows: 1", 60, 0, 2, 2, 0xFFFF, 60, 60, 1, true},
  };
  for (const Case& k : cases) {
    TableSpec s;
    s.height = k.height;
    s.visibleRows = k.visible;
    s.flags = k.flags;
    CQVFGadgetTable* t = OpenTable(s);
    ASSERT_NE(t, nullptr) << k.what;
    Fill(t, k.rowsAdded);
    if (k.blob != 0xFFFF) t->setCellFromResource(2, 0, k.blob, 7);
    t->layout();
    EXPECT_EQ(t->rowHeight(), k.rowHeight) << k.what;
    EXPECT_EQ(t->getRect().h, k.rectHeight) << k.what;
    EXPECT_EQ(t->visibleRows(), k.visibleRows) << k.what;
    EXPECT_EQ(t->scrollBarShown(), k.bar) << k.what;
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(Table, CellsKeepTheirKind) {
  CQVFGadgetTable* t = OpenTable(TableSpec{});
  ASSERT_NE(t, nullptr);
  Fill(t, 1);
  t->setCellText(2, 0, u"no", 5);  // an image column takes no text
  EXPECT_EQ(t->cellText(2, 0), nullptr);
  t->setCellFromResource(1, 0, kWord, 9);
  EXPECT_EQ(std::u16string(t->cellText(1, 0)), u"word");
  EXPECT_EQ(t->cellData(1, 0), 9u);
  t->setCellFromResource(2, 0, 131, 3);
  EXPECT_EQ(t->cellBlob(2, 0), 131);
  EXPECT_EQ(t->cellBlob(0, 0), 0);
  t->replaceCellText(1, 0, u"or", u"ee");
  EXPECT_EQ(std::u16string(t->cellText(1, 0)), u"weed");
  t->setCellText(0, 5, u"x", 0);               // no such row
  t->setCellText(0, 0, t->cellText(0, 0), 1);  // its own text
  EXPECT_EQ(std::u16string(t->cellText(0, 0)), u"r0");
}

TEST_F(Table, TheFirstRowIsSelectedAndKeysMoveAndActivate) {
  CQVFGadgetTable* t = OpenTable(TableSpec{});
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->selectedRow(), CQVFGadgetTable::kNone);
  EXPECT_EQ(t->handleKey(QVFKEY_ENTER, 1), 2);
  Fill(t, 4);
  EXPECT_EQ(t->selectedRow(), 0);
  EXPECT_EQ(t->handleKey(QVFKEY_UP, 1), 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t->handleKey(QVFKEY_DOWN, 1), 1);
  EXPECT_EQ(t->handleKey(QVFKEY_DOWN, 1), 2);
  EXPECT_EQ(t->selectedRow(), 3);
  EXPECT_EQ(t->firstRow(), 1);  // the selection stays in view
  EXPECT_EQ(t->handleKey(QVFKEY_ENTER, 1), 1);
  EXPECT_EQ(t->activatedRow(), 3);
  EXPECT_EQ(rows, (std::vector<int>{3}));
  EXPECT_EQ(Controls(), (std::vector<std::string>{"7 12"}));
  t->clearRows();
  EXPECT_EQ(t->selectedRow(), CQVFGadgetTable::kNone);
  EXPECT_EQ(t->firstRow(), 0);
  EXPECT_EQ(t->activatedRow(), 3);  // clearing keeps the activated row
  t->setActivatedRow(9);
  EXPECT_EQ(t->activatedRow(), CQVFGadgetTable::kNone);
}

// Requested height 60 for 3 rows: rows 20 high from y 2 inside the table at (10, 10).
TEST_F(Table, PensSelectRowsAndAReleaseActivates) {
  TableSpec s;
  s.height = 60;
  CQVFGadgetTable* t = OpenTable(s);
  ASSERT_NE(t, nullptr);
  Fill(t, 2);
  struct Case {
    int x, y;
    uint32_t type;
    QVStatus answer;
    int selected;
    std::vector<int> events;
  } cases[] = {
      {10, 10, QVFPEN_DOWN, 1, 0, {}},   // the top-left edge
      {50, 32, QVFPEN_MOVE, 1, 1, {}},   // (32 - 2 - 10) / 20 = 1
      {115, 31, QVFPEN_DOWN, 1, 0, {}},  // the right edge, (31 - 12) / 20 = 0
      {116, 31, QVFPEN_DOWN, 2, 0, {}},  // outside
      {50, 60, QVFPEN_UP, 1, 1, {1}},    // below the last row: the last row
      {50, 70, QVFPEN_UP, 1, 1, {1}},    // the bottom edge
      {50, 71, QVFPEN_UP, 2, 1, {}},
  };
  for (const Case& k : cases) {
    rows.clear();
    EXPECT_EQ(Pen(k.type, k.x, k.y), k.answer) << k.x << "," << k.y;
    EXPECT_EQ(t->selectedRow(), k.selected) << k.x << "," << k.y;
    EXPECT_EQ(rows, k.events) << k.x << "," << k.y;
  }
}

TEST_F(Table, AnEmptyTableIgnoresPens) {
  CQVFGadgetTable* t = OpenTable(TableSpec{});
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->getRect().h, 0);
  EXPECT_EQ(Pen(QVFPEN_DOWN, 10, 10), 1);
  EXPECT_EQ(Pen(QVFPEN_UP, 10, 10), 1);
  EXPECT_EQ(t->selectedRow(), CQVFGadgetTable::kNone);
  EXPECT_TRUE(rows.empty());
  // A row of empty cells has no height either; a pen on it still chooses it.
  Fill(t, 0);
  (void)t->addRow();
  EXPECT_EQ(t->rowHeight(), 0);
  EXPECT_EQ(Pen(QVFPEN_UP, 10, 10), 1);
  EXPECT_EQ(rows, (std::vector<int>{0}));
}

// 6 rows of 14, 3 visible, 42 high: the bar from x 93, arrows 12, down arrow at 30, track 18,
// thumb 9.
TEST_F(Table, TheScrollBarScrollsAndPullsTheSelectionIntoView) {
  CQVFGadgetTable* t = OpenTable(TableSpec{});
  ASSERT_NE(t, nullptr);
  Fill(t, 6);
  ASSERT_TRUE(t->scrollBarShown());
  EXPECT_EQ(t->scrollBar().x, 93);
  EXPECT_EQ(t->scrollBar().downY, 30);
  EXPECT_EQ(t->scrollBar().trackHeight, 18);
  const int bx = 10 + 100, top = 10;
  EXPECT_EQ(Pen(QVFPEN_DOWN, bx, top + 35), 1);
  EXPECT_EQ(Pen(QVFPEN_UP, bx, top + 35), 1);
  EXPECT_EQ(t->firstRow(), 1);
  EXPECT_EQ(t->selectedRow(), 1);  // pulled down with the view
  (void)Pen(QVFPEN_DOWN, bx, top + 5);
  (void)Pen(QVFPEN_UP, bx, top + 5);
  EXPECT_EQ(t->firstRow(), 0);
  EXPECT_EQ(t->selectedRow(), 1);
  struct Jump {
    int dy, first, selected;
  } jumps[] = {{13, 0, 1}, {29, 3, 3}, {22, 2, 3}, {13, 0, 2}};  // (dy - 4 - 12) x 6 / 18
  for (const Jump& j : jumps) {
    EXPECT_EQ(Pen(QVFPEN_MOVE, bx, top + j.dy), 1);
    EXPECT_EQ(t->firstRow(), j.first) << j.dy;
    EXPECT_EQ(t->selectedRow(), j.selected) << j.dy;
  }
  // An arrow held and the pen moved onto the rows: released, nothing selected anew.
  (void)Pen(QVFPEN_DOWN, bx, top + 35);
  EXPECT_EQ(Pen(QVFPEN_MOVE, 30, top + 20), 1);
  EXPECT_EQ(Pen(QVFPEN_UP, bx, top + 35), 1);
  EXPECT_EQ(t->firstRow(), 0);
  EXPECT_TRUE(rows.empty());
}

// At (10, 10), 105 wide: a white box framed red; rows 16 high (a 12-high image in the right
// column); the activated row green and, with the focus, the selected row red, each inset 2.
TEST_F(Table, DrawsHighlightsAndRightAlignedImages) {
  CQVFGadgetTable* t = OpenTable(TableSpec{});
  ASSERT_NE(t, nullptr);
  Fill(t, 3);
  t->setCellFromResource(2, 0, 131, 0);  // 6 x 12
  (void)t->handleKey(QVFKEY_DOWN, 1);
  (void)t->handleKey(QVFKEY_ENTER, 1);  // activates row 1
  (void)t->handleKey(QVFKEY_UP, 1);
  ASSERT_EQ(t->rowHeight(), 16);
  ASSERT_TRUE(t->isFocused());  // the form's first focusable gadget
  FullFrame();
  EXPECT_EQ(ClientPx(form, 10, 30), kRed.screen());
  EXPECT_EQ(ClientPx(form, 10 + 50, 10 + 5), kRed.screen());  // the selected row, focused
  EXPECT_EQ(ClientPx(form, 10 + 50, 10 + 16 + 5), kGreen.screen());
  EXPECT_EQ(ClientPx(form, 10 + 50, 10 + 16 + 1), kWhite.screen());  // the band's inset
  EXPECT_EQ(ClientPx(form, 10 + 98, 10 + 5), PieceColour(131));      // 82 + 20 - 6 = 96 ..101
  EXPECT_EQ(ClientPx(form, 10 + 50, 10 + 32 + 5), kWhite.screen());
  t->setFocused(false);
  Frame();
  EXPECT_EQ(ClientPx(form, 10 + 50, 10 + 5), kWhite.screen());
  EXPECT_EQ(ClientPx(form, 10 + 95, 10 + 5), kWhite.screen());
  EXPECT_EQ(ClientPx(form, 10 + 98, 10 + 5), PieceColour(131));
}

TEST_F(Table, SavesEveryCellAndChecksRestoredIndexesAgainstTheRows) {
  CQVFGadgetTable* t = OpenTable(TableSpec{});
  ASSERT_NE(t, nullptr);
  Fill(t, 4);
  t->setCellFromResource(2, 1, 131, 77);
  (void)t->handleKey(QVFKEY_DOWN, 1);
  (void)t->handleKey(QVFKEY_DOWN, 1);
  (void)t->handleKey(QVFKEY_DOWN, 1);
  (void)t->handleKey(QVFKEY_ENTER, 1);
  const std::vector<uint8_t> bytes = Save(t);
  t->clearRows();
  EXPECT_EQ(Restore(t, bytes), 0);
  EXPECT_EQ(t->rowCount(), 4);
  EXPECT_EQ(std::u16string(t->cellText(0, 2)), u"r2");
  EXPECT_EQ(t->cellData(0, 2), 102u);
  EXPECT_EQ(t->cellBlob(2, 1), 131);
  EXPECT_EQ(t->cellData(2, 1), 77u);
  EXPECT_EQ(t->selectedRow(), 3);
  EXPECT_EQ(t->activatedRow(), 3);
  EXPECT_EQ(t->firstRow(), 1);
  EXPECT_EQ(Save(t), bytes);

  // First 9, selected 7, activated 5 over one row whose first text is unterminated: the
  // indexes are checked after the rows.
  QVByteWriter w;
  for (uint16_t v : {9, 7, 5, 1}) w.u16be(v);
  w.u16be(0xFFFF);
  w.u32be(1);
  w.u16be(2);
  w.u16be('h');
  w.u16be('i');
  for (int c = 0; c < 2; ++c) {
    w.u16be(0xFFFF);
    w.u32be(0);
    w.u16be(0);
  }
  w.u8(1);
  EXPECT_EQ(Restore(t, w.buffer()), 0);
  EXPECT_EQ(t->rowCount(), 1);
  EXPECT_EQ(std::u16string(t->cellText(0, 0)), u"hi");
  EXPECT_EQ(t->firstRow(), 0);
  EXPECT_EQ(t->selectedRow(), CQVFGadgetTable::kNone);
  EXPECT_EQ(t->activatedRow(), CQVFGadgetTable::kNone);

  // A record cut anywhere answers the failure; the rows read whole stay.
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_EQ(Restore(t, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n))), QVSTATUS_NODATA) << n;
    EXPECT_LE(t->rowCount(), 4);
  }
  const size_t rowBytes = (bytes.size() - 9) / 4;  // cut inside the third row
  ASSERT_EQ(Restore(t, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(8 + 2 * rowBytes + 3))),
            QVSTATUS_NODATA);
  EXPECT_EQ(t->rowCount(), 2);
}

// id 7, type 12, at (10, 10), 105 wide, fitted height, red / white / green, arrows 130,
// 132, 132, 130, grey track, yellow thumb, flags 2, 3 rows, font 0, three columns.
TEST_F(Table, AHandWrittenRecordReads) {
  const std::vector<uint8_t> rec = {
      0x00, 0x07, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x69, 0xFF, 0xFF, 0xFF, 0xFF,
      0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x82, 0x00, 0x84,
      0x00, 0x84, 0x00, 0x82, 0xFF, 0xFF, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0x00, 0x02,
      0x03, 0x00, 0x00, 0x03, 0x32, 0x00, 0x00, 0x1E, 0x01, 0x00, 0x14, 0x02, 0x01,
  };
  ASSERT_EQ(rec.size(), 69u);
  EXPECT_EQ(rec, TableRecord(7, At(10), At(10), TableSpec{}));
  form = OpenWith(rec);
  ASSERT_NE(form, nullptr);
  auto* t = static_cast<CQVFGadgetTable*>(form->getGadget(7));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->columnCount(), 3);
  EXPECT_EQ(t->column(1).alignment, 1u);
  EXPECT_EQ(t->column(2).flags, 1);
  EXPECT_EQ(t->visibleRows(), 3);
}

}  // namespace
