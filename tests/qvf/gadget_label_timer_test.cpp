// The label and timer gadgets: the label's box from the requested size, the container and the
// wrapped text; its lines as drawn (alignment, vertical centring, skipped spaces, lines past
// the box); the timer's counting, its event on the frame after the target and only while the
// form is active, its template and token, and both kinds' saved state.
#include <gtest/gtest.h>

#include "tests/qvf/gadget_basic_env.h"

using namespace vzgadget;

namespace {

class Label : public GadgetEnv {
 protected:
  CQVFGadgetLabel* Make(LogForm* f, const WCHAR* text, uint16_t w, uint16_t h, int16_t x = 20, int16_t y = 30,
                        uint32_t align = 0, uint16_t id = 5) {
    // The 3 is the label's type number, the same one the hand-written record below carries in its
    // third byte.
    CQVFGadgetDesc d = Desc(id, QVFGADGET_LABEL, x, y, align, 3);
    d.part.label = QVFLabelDesc{text, w, h, kFont};
    return Add<CQVFGadgetLabel>(f, d);
  }
};

class Timer : public GadgetEnv {
 protected:
  // A direction of 0 counts down from the given seconds to zero, and 1 counts up from zero to
  // them. A null token stands for "#TIMER#", and a null template shows the bare number.
  CQVFGadgetTimer* Make(LogForm* f, uint32_t seconds, uint8_t direction, const WCHAR* templ = nullptr,
                        const WCHAR* token = nullptr, uint16_t id = 5) {
    CQVFGadgetDesc d = Desc(id, QVFGADGET_TIMER, 10, 30);
    d.part.timer = QVFTimerDesc{direction, token, templ, seconds, 100, 0xFFFF, kFont};
    // The metrics are reset before the add, so the new timer starts from cleared metrics. The
    // reset reaches the whole application, so a test with two timers must not rely on ticks
    // gathered before its second Make.
    app.metrics()->reset();
    return Add<CQVFGadgetTimer>(f, d);
  }
};

}  // namespace

TEST_F(Label, BoxFromRequestedSizeContainerAndWrappedText) {
  LogForm* f = Open();
  const QVRect c = f->gadgets()->absoluteRect();
  ASSERT_EQ(c.w, 200);
  ASSERT_EQ(c.h, 200);
  constexpr uint16_t A = 0xFFFF;  // automatic
  struct Case {
    const char* what;
    const WCHAR* text;
    uint16_t w, h;
    uint32_t align;
    // The point the label is placed at. Alignment decides whether it is the left edge, the centre
    // or the right edge, so the resulting x can differ from ax, while y stays ay.
    int16_t ax, ay;
    // With automatic width the space depends on the alignment. Left at 150 in a container of 200
    // leaves 50, too little for two words of 66, so three lines result. Centred at 40 the nearer
    // side allows 2 * 40 = 80, which takes two words, and x is 40 - 66 / 2 = 7. Right at 90 has 90
    // to use and starts at 90 - 66 = 24.
    int x, width, height, textHeight;
  } cases[] = {
      {"fixed: shrinks to the line", u"BB BB", 100, 40, 0, 10, 20, 10, 30, 40, 10},
      {"fixed height without text", nullptr, 100, 40, 0, 10, 20, 10, 100, 0, 0},
      {"fixed height, empty text", u"", 100, 40, 0, 10, 20, 10, 100, 0, 0},
      {"fitted height, two lines", u"BBB BBB", 30, A, 0, 10, 20, 10, 18, 20, 20},
      {"fitted height stops at the container", u"BB BB", 100, A, 0, 10, 195, 10, 30, 5, 5},
      {"text higher than the box", u"BB BB BB", 40, 15, 0, 10, 20, 10, 30, 15, 15},
      {"width from the container, left", u"BBBBB BBBBB BBBBB", A, A, 0, 150, 20, 150, 30, 30, 30},
      {"centre near the left side", u"BBBBB BBBBB BBBBB", A, A, 1, 40, 20, 7, 66, 20, 20},
      {"centre near the right side", u"BBBBB BBBBB BBBBB", A, A, 1, 150, 20, 117, 66, 20, 20},
      {"right", u"BBBBB BBBBB BBBBB", A, A, 2, 90, 20, 24, 66, 20, 20},
  };
  uint16_t id = 10;
  for (const Case& k : cases) {
    // Labels from earlier cases stay in the form, so each one needs its own id.
    CQVFGadgetLabel* l = Make(f, k.text, k.w, k.h, k.ax, k.ay, k.align, id++);
    const QVRect r = l->getRect();
    EXPECT_EQ(r.x, k.x) << k.what;
    EXPECT_EQ(r.y, k.ay) << k.what;
    EXPECT_EQ(r.w, k.width) << k.what;
    EXPECT_EQ(r.h, k.height) << k.what;
    EXPECT_EQ(l->textHeight(), k.textHeight) << k.what;
    EXPECT_FALSE(l->focusable()) << k.what;
  }
}

TEST_F(Label, LinesTakeTheLabelsAlignmentInsideTheBox) {
  LogForm* f = Open();
  // "AAAA" above "AA": a 24 x 20 box; the short line shows the alignment.
  CQVFGadgetLabel* left = Make(f, u"AAAA AA", 24, 0xFFFF, 20, 20, 0, 5);
  // Here 62 is the centre, so the 24 wide box starts at 50. In the next label 124 is the right
  // edge and the box starts at 100.
  CQVFGadgetLabel* centre = Make(f, u"AAAA AA", 24, 0xFFFF, 62, 60, 1, 6);
  CQVFGadgetLabel* right = Make(f, u"AAAA AA", 24, 0xFFFF, 124, 100, 2, 7);
  Redraw();
  for (CQVFGadgetLabel* l : {left, centre, right}) {
    const QVRect s = l->screenRect();
    ASSERT_EQ(s.w, 24);
    ASSERT_EQ(s.h, 20);
    EXPECT_EQ(Px(s.x, s.y), Tint(kFont));
    // Column 23 and row 9 are the last pixel of the full first line, which fills the box under
    // every alignment.
    EXPECT_EQ(Px(s.x + 23, s.y + 9), Tint(kFont));
  }
  QVRect s = left->screenRect();
  EXPECT_EQ(Px(s.x, s.y + 15), Tint(kFont));
  EXPECT_EQ(Px(s.x + 11, s.y + 15), Tint(kFont));
  EXPECT_EQ(Px(s.x + 12, s.y + 15), kBackground);
  s = centre->screenRect();
  // The short line is 12 wide in a box of 24. Centring puts half of the spare 12 on each side, so
  // it covers columns 6 to 17. Left alignment covers 0 to 11 and right alignment 12 to 23.
  EXPECT_EQ(Px(s.x + 5, s.y + 15), kBackground);
  EXPECT_EQ(Px(s.x + 6, s.y + 15), Tint(kFont));
  EXPECT_EQ(Px(s.x + 17, s.y + 15), Tint(kFont));
  EXPECT_EQ(Px(s.x + 18, s.y + 15), kBackground);
  s = right->screenRect();
  EXPECT_EQ(Px(s.x + 11, s.y + 15), kBackground);
  EXPECT_EQ(Px(s.x + 12, s.y + 15), Tint(kFont));
  EXPECT_EQ(Px(s.x + 23, s.y + 15), Tint(kFont));
}

TEST_F(Label, TextIsCentredVerticallyAndLinesStopBelowTheBox) {
  LogForm* f = Open();
  // One line of 10 in a box of 40 leaves 30 spare, so it is drawn in rows 15 to 24.
  CQVFGadgetLabel* middle = Make(f, u"AA", 100, 40, 20, 20, 0, 5);
  // Spaces at a break are all skipped, one newline after them as well.
  CQVFGadgetLabel* spaces = Make(f, u"AA   AA", 12, 0xFFFF, 100, 20, 0, 6);
  CQVFGadgetLabel* newline = Make(f, u"AA \nAA", 12, 0xFFFF, 140, 20, 0, 7);
  // Three lines in a box 15 high: the second starts inside and is drawn whole, the third not.
  CQVFGadgetLabel* cut = Make(f, u"AA AA AA", 12, 15, 20, 100, 0, 8);
  Redraw();
  QVRect s = middle->screenRect();
  EXPECT_EQ(Px(s.x, s.y + 14), kBackground);
  EXPECT_EQ(Px(s.x, s.y + 15), Tint(kFont));
  EXPECT_EQ(Px(s.x + 11, s.y + 24), Tint(kFont));
  EXPECT_EQ(Px(s.x, s.y + 25), kBackground);
  for (CQVFGadgetLabel* l : {spaces, newline}) {
    s = l->screenRect();
    // A height of 20 shows that the break produced no empty line. Had the newline after the space
    // counted as a second break, the box would be 30 high.
    ASSERT_EQ(s.h, 20);
    EXPECT_EQ(Px(s.x, s.y + 10), Tint(kFont));
    EXPECT_EQ(Px(s.x + 11, s.y + 19), Tint(kFont));
  }
  s = cut->screenRect();
  ASSERT_EQ(s.h, 15);
  EXPECT_EQ(Px(s.x, s.y), Tint(kFont));
  // Row 19 lies below the 15 high box but belongs to the second line, which starts at row 10. The
  // third would start at row 20, outside the box.
  EXPECT_EQ(Px(s.x, s.y + 19), Tint(kFont));
  EXPECT_EQ(Px(s.x, s.y + 21), kBackground);
}

TEST_F(Label, SettersResizeAndTheSavedTextRoundTrips) {
  PutString(7, "AAAA AAAA");
  LogForm* f = Open();
  CQVFGadgetLabel* l = Make(f, u"AA", 30, 0xFFFF);
  l->setValue(7);
  EXPECT_EQ(Narrow(l->getText()), "AAAA AAAA");
  EXPECT_EQ(l->getRect().w, 24);
  EXPECT_EQ(l->getRect().h, 20);
  // The argument is the label's own text, so the setter must cope with a source that is the string
  // it is replacing.
  l->setText(l->getText());
  EXPECT_EQ(Narrow(l->getText()), "AAAA AAAA");
  l->replaceText(u"AAAA AAAA", u"AA");
  EXPECT_EQ(l->getRect().w, 12);
  EXPECT_EQ(l->getRect().h, 10);
  // Changing the font measures the text again: two glyphs of 5 give 10 instead of 12.
  l->setAttribute(kFont5);
  EXPECT_EQ(l->getRect().w, 10);
  l->setValue(8);  // missing: no text, no height
  EXPECT_EQ(l->getText(), nullptr);
  EXPECT_EQ(l->getRect().h, 0);
  l->setAttribute(kFont);

  // A 16-bit length that counts the closing zero, high byte first, then the 16-bit characters,
  // then the visible flag.
  const std::vector<uint8_t> fixture = {0x00, 0x03, 0x00, 'A', 0x00, 'A', 0x00, 0x00, 0x01};
  ASSERT_EQ(Load(l, fixture), 0);
  EXPECT_EQ(Narrow(l->getText()), "AA");
  EXPECT_EQ(l->getRect().w, 12);
  EXPECT_EQ(Save(l), fixture);
  // Unterminated: "AAA" without its zero.
  ASSERT_EQ(Load(l, {0x00, 0x03, 0x00, 'A', 0x00, 'A', 0x00, 'A', 0x01}), 0);
  EXPECT_EQ(Narrow(l->getText()), "AAA");
  // Every shorter prefix must fail, including one that lacks only the visible flag.
  for (size_t n = 0; n < fixture.size(); ++n) EXPECT_EQ(Load(l, fixture, n), QVSTATUS_NODATA) << n;
}

TEST_F(Label, BuildsFromAHandWrittenFormRecord) {
  PutString(9, "AA AA");
  // id 6, type 3 at (10, 20); text string 9; width index 20, height 0xFFFF (fit); font 300.
  const std::vector<uint8_t> record = {0x00, 0x06, 0x03, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00,
                                       0x00, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0x00, 0x09, 0x00, 0x14, 0xFF, 0xFF, 0x01, 0x2C};
  // Comparing the builder with the literal bytes first means that a later failure points to the
  // gadget's parsing and not to the builder.
  ASSERT_EQ(LabelRecord(6, At(10), At(20), 9, 20, 0xFFFF), record);
  FormSpec s;
  s.count = 1;
  s.gadgets = record;
  PutForm(2, s);
  LogForm* f = Open(2);
  auto* l = dynamic_cast<CQVFGadgetLabel*>(f->getGadget(6));
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->name(), "gdtLbl");
  const QVRect r = l->getRect();
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 20);
  // "AA AA" needs 30 but the width is 20, so it wraps into two lines of 12.
  EXPECT_EQ(r.w, 12);
  EXPECT_EQ(r.h, 20);
}

// ---------------------------------------------------------------------------------------------
// Timer.

TEST_F(Timer, CountsDownInWholeSecondsAndPostsOnTheFrameAfterZero) {
  LogForm* f = Open();
  CQVFGadgetTimer* t = Make(f, 60, 0);
  EXPECT_EQ(Narrow(t->getText()), "60");
  EXPECT_TRUE(t->running());
  struct Step {
    uint32_t ticks;
    const char* shown;
    size_t events;
  } steps[] = {{2, "59", 0}, {98, "59", 0}, {1, "58", 0}, {10000, "0", 0}, {1, "0", 1}, {1, "0", 1}};
  for (const Step& s : steps) {
    Tick(f, s.ticks);
    EXPECT_EQ(Narrow(t->getText()), s.shown) << s.ticks;
    EXPECT_EQ(posted.size(), s.events) << s.ticks;
  }
  EXPECT_EQ(posted[0], (Posted{5, QVFCONTROL_TIMER, 0xFFFF, 0}));
  EXPECT_FALSE(t->running());
  EXPECT_EQ(t->current(), 0);
}

TEST_F(Timer, TheEventWaitsForTheFormToBeActive) {
  LogForm* f = Open();
  CQVFGadgetTimer* t = Make(f, 1, 0);
  Tick(f, 100);
  EXPECT_EQ(Narrow(t->getText()), "0");
  LogForm* cover = Open(1, "cover");
  ASSERT_FALSE(f->isActive());
  Tick(f, 1);
  Tick(f, 1);
  EXPECT_TRUE(posted.empty());
  // A timer at zero still counts as running until its event has gone out, which is how the event
  // survives while another form covers this one.
  EXPECT_TRUE(t->running());
  cover->close();
  // Closing takes effect through the form handler's tick; the timer's form is checked to be active
  // only after it.
  forms()->tick();
  ASSERT_TRUE(f->isActive());
  Tick(f, 1);
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(Timer, StartZeroDoesNotRunCountingUpClampsAtTheTarget) {
  LogForm* f = Open();
  CQVFGadgetTimer* idle = Make(f, 0, 0, nullptr, nullptr, 5);
  EXPECT_FALSE(idle->running());
  EXPECT_EQ(Narrow(idle->getText()), "0");
  CQVFGadgetTimer* up = Make(f, 3, 1, nullptr, nullptr, 6);
  EXPECT_EQ(up->target(), 300);
  EXPECT_EQ(Narrow(up->getText()), "0");
  Tick(f, 150);
  EXPECT_EQ(Narrow(up->getText()), "1");
  // 150 + 1000 would pass the target, so the value is held at 300. As when counting down, the
  // event comes one tick later.
  Tick(f, 1000);
  EXPECT_EQ(up->current(), 300);
  EXPECT_EQ(Narrow(up->getText()), "3");
  EXPECT_TRUE(posted.empty());
  Tick(f, 1);
  EXPECT_EQ(posted, (std::vector<Posted>{{6, QVFCONTROL_TIMER, 0xFFFF, 0}}));
  // setValue restarts it from 0 toward the new target.
  up->setValue(200);
  EXPECT_TRUE(up->running());
  EXPECT_EQ(up->current(), 0);
}

TEST_F(Timer, TheTemplatesFirstTokenTakesTheNumber) {
  LogForm* f = Open();
  CQVFGadgetTimer* t = Make(f, 125, 0, u"AA #TIMER# B #TIMER#", nullptr);
  EXPECT_EQ(Narrow(t->getText()), "AA 125 B #TIMER#");
  // A new template or a replacement in it shows at the next change of the value.
  t->replaceText(u"B", u"C");
  EXPECT_EQ(Narrow(t->templateText()), "AA #TIMER# C #TIMER#");
  EXPECT_EQ(Narrow(t->getText()), "AA 125 B #TIMER#");
  Tick(f, 100);
  EXPECT_EQ(Narrow(t->getText()), "AA 124 C #TIMER#");
  // Once the token is "AA", setText replaces the template, not the shown text, so the next change
  // puts the number in place of "AA".
  t->setToken(u"AA");
  t->setText(u"<AA>");
  Tick(f, 100);
  EXPECT_EQ(Narrow(t->getText()), "<123>");
}

TEST_F(Timer, ItsHandlerIsLaidOutAgainAsTheTextChanges) {
  LogForm* f = Open();
  CQVFGadgetTimer* t = Make(f, 10, 0);  // "10" at x 10: 12 wide
  CQVFGadgetDesc d = Desc(6, QVFGADGET_LABEL, 0, 30);
  // The label hangs on the right side of gadget 5 with offset 0, so its x is the timer's x plus
  // its width: 10 + 12 = 22, then 10 + 6 = 16 once one digit is left.
  d.x.anchored = 1;
  d.x.anchorId = 5;
  d.x.alignment = QVFANCHOR_RIGHT;
  d.part.label = QVFLabelDesc{u"AA", 100, 0xFFFF, kFont};
  CQVFGadgetLabel* follower = Add<CQVFGadgetLabel>(f, d);
  EXPECT_EQ(t->getRect().w, 12);
  EXPECT_EQ(follower->getRect().x, 22);
  Tick(f, 2);  // "9"
  EXPECT_EQ(t->getRect().w, 6);
  EXPECT_EQ(follower->getRect().x, 16);
}

TEST_F(Timer, SavedStateRoundTripsAndAFinishedTimerShowsItsValue) {
  LogForm* f = Open();
  CQVFGadgetTimer* t = Make(f, 60, 0);
  ASSERT_EQ(Narrow(t->getText()), "60");
  // Finished: current 0, target 0, not running; template and token "#TIMER#"; visible.
  QVByteWriter w;
  w.u32be(0);
  w.u32be(0);
  w.u8(0);
  for (int k = 0; k < 2; ++k) {
    w.u16be(8);
    for (char c : std::string("#TIMER#")) w.u16be(uint16_t(c));
    w.u16be(0);
  }
  w.u8(1);
  const std::vector<uint8_t> fixture = w.buffer();
  // Two 32-bit numbers, the running flag, two strings of 2 + 8 * 2 bytes and the visible flag: 4 +
  // 4 + 1 + 36 + 1 = 46.
  ASSERT_EQ(fixture.size(), 46u);
  ASSERT_EQ(Load(t, fixture), 0);
  EXPECT_EQ(Narrow(t->getText()), "0");
  EXPECT_FALSE(t->running());
  EXPECT_EQ(Save(t), fixture);
  Tick(f, 1);
  EXPECT_TRUE(posted.empty());  // a finished timer stays quiet

  // Running at 42.5 s, template "T=#" and token "#" stored without their zeros.
  const std::vector<uint8_t> open = {0, 0,   0x10, 0x9A, 0, 0,   0, 0, 1, 0,   3,
                                     0, 'T', 0,    '=',  0, '#', 0, 1, 0, '#', 1};
  ASSERT_EQ(Load(t, open), 0);
  EXPECT_EQ(Narrow(t->templateText()), "T=#");
  EXPECT_EQ(Narrow(t->token()), "#");
  EXPECT_EQ(Narrow(t->getText()), "T=42");
  EXPECT_TRUE(t->running());
  // 0x109A is 4250. Taking away 51 gives 4199, the first value below 4200, so the display drops to
  // 41; 50 ticks would still show 42.
  Tick(f, 51);
  EXPECT_EQ(Narrow(t->getText()), "T=41");

  for (size_t n = 0; n < fixture.size(); ++n) EXPECT_EQ(Load(t, fixture, n), QVSTATUS_NODATA) << n;
}

TEST_F(Timer, NeedsTheApplicationsMetrics) {
  CQVFGadgetHandler lone;  // under no application
  CQVFGadgetDesc d = Desc(5, QVFGADGET_TIMER, 0, 0);
  d.part.timer = QVFTimerDesc{0, nullptr, nullptr, 5, 100, 0xFFFF, kFont};
  // The add itself must fail and leave the handler without a child, so a timer never sits in a
  // handler with no clock to count by.
  EXPECT_EQ(lone.addGadget(&d, new CQVFGadgetTimer), QVSTATUS_BADSTATE);
  EXPECT_EQ(lone.childCount(), 0);
}

TEST_F(Timer, BuildsFromAHandWrittenFormRecord) {
  PutString(9, "AA #TIMER#");
  // id 7, type 10 at (10, 20); width and height 0xFFFF; font 300; 90 s; down; token none;
  // template string 9.
  const std::vector<uint8_t> record = {0x00, 0x07, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00,
                                       0x00, 0x00, 0x14, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x2C, 0x00, 0x00,
                                       0x00, 0x5A, 0x00, 0xFF, 0xFF, 0x00, 0x09};
  ASSERT_EQ(TimerRecord(7, At(10), At(20), 90, 0, 0xFFFF, 9), record);
  FormSpec s;
  s.widthIndex = 200;
  s.heightIndex = 200;
  s.count = 1;
  s.gadgets = record;
  PutForm(2, s);
  LogForm* f = Open(2);
  auto* t = dynamic_cast<CQVFGadgetTimer*>(f->getGadget(7));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name(), "gdtTmr");
  EXPECT_EQ(Narrow(t->getText()), "AA 90");
  // The record holds 90 whole seconds, while the running value is kept in hundredths.
  EXPECT_EQ(t->current(), 9000);
  // The absent token falls back to "#TIMER#", so the text is "AA 90", five characters of 6.
  EXPECT_EQ(t->getRect().w, 30);
  EXPECT_EQ(t->getRect().h, 10);
}
