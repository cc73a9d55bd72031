// Scrolling text: sizing from the box and the wrapped text (with and without its scroll bar),
// line scrolling by keys, arrows and track, drawing, and the saved state.
#include <gtest/gtest.h>

#include "tests/qvf/scroll_gadget_env.h"

using namespace vzscroll;

namespace {

constexpr uint16_t kTenLines = 20, kShort = 21, kTwoWords = 22;

class ScrollText : public ScrollGadgetEnv {
 protected:
  void SetUp() override {
    ScrollGadgetEnv::SetUp();
    PutString(kTenLines, "L0\nL1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9");
    PutString(kShort, "cccc bbbb");
    PutString(kTwoWords, "cc bb");
  }
  CQVFGadgetScrollText* OpenText(const ScrollTextSpec& s, Axis x = At(0), Axis y = At(0),
                                 uint16_t padding = 0xFFFF, uint8_t align = 0) {
    std::vector<uint8_t> rec = ScrollTextRecord(7, x, y, s);
    rec[13] = align;
    form = OpenWith(rec, 200, 200, padding);
    if (!form) return nullptr;
    return static_cast<CQVFGadgetScrollText*>(form->getGadget(7));
  }
  QVStatus Pen(uint32_t type, int x, int y) {
    const QVRect c = form->clientRect();
    return form->handlePen(type, int16_t(c.x + x), int16_t(c.y + y));
  }
  LogForm* form = nullptr;
};

// Lines 10 high, characters 6 wide, arrows 12 x 12.
TEST_F(ScrollText, SizesFromTheBoxAndTheWrappedText) {
  struct Case {
    const char* what;
    uint16_t text, width, height, up, padding;
    uint8_t align;
    Axis x, y;
    int rectW, rectH, visible, lines, wrap;
    bool bar;
  } cases[] = {
      {"too tall: bar", kTenLines, 100, 40, 130, 0xFFFF, 0, At(0), At(0), 100, 40, 4, 10, 12, true},
      {"padding counts", kTenLines, 100, 40, 130, 5, 0, At(0), At(0), 100, 40, 3, 10, 12, true},
      {"fits: no bar", kShort, 100, 40, 130, 0xFFFF, 0, At(0), At(0), 100, 40, 4, 1, 54, false},
      // With the bar "cc bb" (30) passes 26 and wraps; without it fits 38 on one line.
      {"re-wrapped without bar", kTwoWords, 40, 40, 130, 0xFFFF, 0, At(0), At(0), 40, 40, 4, 1, 30, false},
      {"no up arrow: no bar", kTenLines, 100, 40, 0xFFFF, 0xFFFF, 0, At(0), At(0), 100, 40, 4, 10, 12, false},
      {"empty: 0 high", 0xFFFF, 100, 40, 130, 0xFFFF, 0, At(0), At(0), 100, 0, 4, 0, 0, false},
      // From the container: the final height gives the visible lines.
      {"height from container", kTenLines, 100, 0xFFFF, 130, 0xFFFF, 0, At(0), At(20), 100, 180, 18, 10, 12,
       false},
      {"width from container", kShort, 0xFFFF, 40, 130, 0xFFFF, 0, At(30), At(0), 170, 40, 4, 1, 54, false},
      {"centred width", kShort, 0xFFFF, 40, 130, 0xFFFF, 1, At(40), At(0), 80, 40, 4, 1, 54, false},
  };
  for (const Case& k : cases) {
    ScrollTextSpec s;
    s.text = k.text;
    s.width = k.width;
    s.height = k.height;
    s.scroll.up = k.up;
    CQVFGadgetScrollText* t = OpenText(s, k.x, k.y, k.padding, k.align);
    ASSERT_NE(t, nullptr) << k.what;
    EXPECT_EQ(t->getRect().w, k.rectW) << k.what;
    EXPECT_EQ(t->getRect().h, k.rectH) << k.what;
    EXPECT_EQ(t->visibleLines(), k.visible) << k.what;
    EXPECT_EQ(t->lineCount(), k.lines) << k.what;
    EXPECT_EQ(t->wrapWidth(), k.wrap) << k.what;
    EXPECT_EQ(t->scrollBarShown(), k.bar) << k.what;
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(ScrollText, TheBarSitsAtTheRightEdgeBetweenItsArrows) {
  ScrollTextSpec s;
  s.text = kTenLines;
  CQVFGadgetScrollText* t = OpenText(s);
  ASSERT_NE(t, nullptr);
  const QVFScrollBarGeometry& b = t->scrollBar();
  EXPECT_EQ(b.x, 88);
  EXPECT_EQ(b.width, 12);
  EXPECT_EQ(b.upHeight, 12);
  EXPECT_EQ(b.downY, 28);
  EXPECT_EQ(b.trackHeight, 16);
}

TEST_F(ScrollText, AFontWithoutHeightShowsNoLines) {
  class Flat : public TestFonts {
   public:
    using TestFonts::TestFonts;
    uint16_t fontHeight(uint16_t) override { return 0; }
  } flat(&app);
  ASSERT_EQ(flat.setCharacterSet(u"A"), 0);
  app.setFontManager(&flat);
  ScrollTextSpec s;
  s.text = kTenLines;
  CQVFGadgetScrollText* t = OpenText(s);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->visibleLines(), 0);
  FullFrame();  // draws no line and divides by nothing
  EXPECT_EQ(t->handleKey(QVFKEY_DOWN, 1), 1);
  forms()->closeAll();
  forms()->tick();
  app.setFontManager(fonts.get());
}

TEST_F(ScrollText, KeysScrollOneLineUntilTheEnds) {
  ScrollTextSpec s;
  s.text = kTenLines;
  CQVFGadgetScrollText* t = OpenText(s);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->handleKey(QVFKEY_UP, 1), 2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t->handleKey(QVFKEY_DOWN, 1), 1) << i;
  EXPECT_EQ(t->firstLine(), 6);
  EXPECT_EQ(t->handleKey(QVFKEY_DOWN, 1), 2);
  EXPECT_EQ(t->handleKey(QVFKEY_DOWN, 0), 2);  // a character is no key of the gadget's
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t->handleKey(QVFKEY_UP, 1), 1) << i;
  EXPECT_EQ(t->firstLine(), 0);
  EXPECT_EQ(t->handleKey(QVFKEY_UP, 1), 2);
  // A new text starts at its first line again.
  (void)t->handleKey(QVFKEY_DOWN, 1);
  t->setValue(kTenLines);
  EXPECT_EQ(t->firstLine(), 0);
}

TEST_F(ScrollText, ArrowsScrollOnAReleaseInsideThemAndTheTrackJumps) {
  ScrollTextSpec s;
  s.text = kTenLines;
  CQVFGadgetScrollText* t = OpenText(s);
  ASSERT_NE(t, nullptr);
  // Both edges of the gadget belong to it.
  EXPECT_EQ(Pen(QVFPEN_DOWN, 100, 40), 1);
  EXPECT_EQ(Pen(QVFPEN_DOWN, 101, 40), 2);
  (void)Pen(QVFPEN_UP, 150, 150);
  // The down arrow: press, leave the gadget (released, no scroll), come back and let go.
  EXPECT_EQ(Pen(QVFPEN_DOWN, 95, 30), 1);
  EXPECT_TRUE(t->downHeld());
  EXPECT_EQ(Pen(QVFPEN_MOVE, 150, 30), 2);
  EXPECT_FALSE(t->downHeld());
  EXPECT_EQ(Pen(QVFPEN_UP, 95, 30), 1);
  EXPECT_EQ(t->firstLine(), 0);
  (void)Pen(QVFPEN_DOWN, 95, 30);
  (void)Pen(QVFPEN_UP, 95, 30);
  EXPECT_EQ(t->firstLine(), 1);
  // The up arrow reaches down to its height (12) inclusive.
  (void)Pen(QVFPEN_DOWN, 95, 12);
  EXPECT_TRUE(t->upHeld());
  (void)Pen(QVFPEN_UP, 95, 12);
  EXPECT_EQ(t->firstLine(), 0);
  // Left of the bar the text takes the pen and nothing scrolls.
  EXPECT_EQ(Pen(QVFPEN_DOWN, 50, 20), 1);
  EXPECT_EQ(t->firstLine(), 0);
  // The track: the top gives line 0, the bottom line count - visible lines, a drag follows.
  struct Jump {
    int y, first;
  } jumps[] = {{13, 0}, {27, 6}, {20, 3}, {24, 5}, {13, 0}};
  for (const Jump& j : jumps) {
    EXPECT_EQ(Pen(QVFPEN_MOVE, 95, j.y), 1);
    EXPECT_EQ(t->firstLine(), j.first) << j.y;
  }
}

// Box 100 x 40 at the client origin: white fill, red frame, grey track from x 88, yellow
// thumb (16 x 4 / 10 = 6 high, from y 12 + 16 x first / 10), arrows 130 and 132.
TEST_F(ScrollText, DrawsTheBoxAndTheBarWhereTheFirstLinePutsTheThumb) {
  ScrollTextSpec s;
  s.text = kTenLines;
  CQVFGadgetScrollText* t = OpenText(s);
  ASSERT_NE(t, nullptr);
  FullFrame();
  EXPECT_EQ(ClientPx(form, 40, 20), kWhite.screen());
  EXPECT_EQ(ClientPx(form, 0, 20), kRed.screen());
  EXPECT_EQ(ClientPx(form, 40, 39), kRed.screen());
  EXPECT_EQ(ClientPx(form, 40, 40), CQVFGraphics::makeColour(0, 0, 255));  // the form below
  EXPECT_EQ(ClientPx(form, 90, 5), PieceColour(130));
  EXPECT_EQ(ClientPx(form, 90, 14), kYellow.screen());
  EXPECT_EQ(ClientPx(form, 90, 20), kGrey.screen());
  EXPECT_EQ(ClientPx(form, 90, 30), PieceColour(132));
  for (int i = 0; i < 5; ++i) (void)t->handleKey(QVFKEY_DOWN, 1);
  Frame();
  EXPECT_EQ(ClientPx(form, 90, 14), kGrey.screen());
  EXPECT_EQ(ClientPx(form, 90, 22), kYellow.screen());
  // A held arrow shows its pressed image.
  (void)Pen(QVFPEN_DOWN, 95, 30);
  Frame();
  EXPECT_EQ(ClientPx(form, 90, 30), PieceColour(130));
}

TEST_F(ScrollText, AnEmptyTextDrawsNothing) {
  ScrollTextSpec s;
  CQVFGadgetScrollText* t = OpenText(s);
  ASSERT_NE(t, nullptr);
  FullFrame();
  EXPECT_EQ(ClientPx(form, 0, 0), CQVFGraphics::makeColour(0, 0, 255));
  EXPECT_EQ(ClientPx(form, 90, 5), CQVFGraphics::makeColour(0, 0, 255));
}

TEST_F(ScrollText, SavesOnlyItsVisibleFlagAndACutRecordFails) {
  ScrollTextSpec s;
  s.text = kTenLines;
  CQVFGadgetScrollText* t = OpenText(s);
  ASSERT_NE(t, nullptr);
  t->setVisibleFlag(false);
  const std::vector<uint8_t> bytes = Save(t);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0}));
  t->setVisibleFlag(true);
  EXPECT_EQ(Restore(t, bytes), 0);
  EXPECT_FALSE(t->visible());
  EXPECT_EQ(Restore(t, {}), QVSTATUS_NODATA);
}

// The record as bytes: id 7, type 11, at (0, 10), text 20, 100 x 40, font 0, a red frame on
// white, arrows 130/132/132/130, a grey track and a yellow thumb.
TEST_F(ScrollText, AHandWrittenRecordReads) {
  const std::vector<uint8_t> rec = {
      0x00, 0x07, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x14, 0x00, 0x64, 0x00, 0x28,
      0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x82, 0x00, 0x84,
      0x00, 0x84, 0x00, 0x82, 0xFF, 0xFF, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0x00,
  };
  ASSERT_EQ(rec.size(), 55u);
  ScrollTextSpec s;
  s.text = kTenLines;
  EXPECT_EQ(rec, ScrollTextRecord(7, At(0), At(10), s));
  form = OpenWith(rec);
  ASSERT_NE(form, nullptr);
  auto* t = static_cast<CQVFGadgetScrollText*>(form->getGadget(7));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getRect().y, 10);
  EXPECT_EQ(t->lineCount(), 10);
  EXPECT_TRUE(t->scrollBarShown());
}

}  // namespace
