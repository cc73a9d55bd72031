// The button gadget: sizing from caption and pieces, inclusive pen edges, the press and its
// cancelling, Enter, the three looks and the caption as drawn, caption setters, and the saved
// state (a hand-written fixture, an unterminated caption, every cut).
#include <gtest/gtest.h>

#include "tests/qvf/gadget_basic_env.h"

using namespace vzgadget;

namespace {

// Puts real button gadgets into an opened form on the headless screen and checks their rectangles,
// their answers to input, the pixels drawn and the bytes saved. Make fills a description and
// passes it to Add, while Open routes the form's control events into posted, so a press is proved
// by what the form receives. Pen calls and getRect share the form's coordinates; pixel reads start
// from screenRect instead and need a drawn frame first. The expected sizes rest on the fixed art:
// pieces 4, 10 and 4 wide and 12 high, and caption characters 6 or 5 wide.
class Button : public GadgetEnv {
 protected:
  // The default id 5 is the one the control event and focus checks name, so a test that puts
  // several buttons on one form passes its own ids. An align of 0 keeps x as the left edge, 1
  // makes it the centre and 2 the right edge.
  CQVFGadgetButton* Make(LogForm* f, QVFButtonDesc part, int16_t x = 20, int16_t y = 30, uint32_t align = 0,
                         int16_t padding = 0, uint16_t id = 5) {
    CQVFGadgetDesc d = Desc(id, QVFGADGET_BUTTON, x, y, align, padding);
    d.part.button = part;
    return Add<CQVFGadgetButton>(f, d);
  }
};

}  // namespace

// The sum is clamped at 0: 100 + 200 - 255 gives 45, while 10 + 10 - 255 would be negative and
// gives 0. A full 255 on either side leaves the other value unchanged.
TEST(WidgetAlpha, TheLookAlphaPlusTheDrawingAlphaLess255WithinRange) {
  struct Case {
    uint8_t look, drawing, want;
  } cases[] = {{255, 255, 255}, {255, 0, 0}, {100, 255, 100}, {100, 200, 45},
               {200, 100, 45},  {0, 0, 0},   {10, 10, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(QVFWidgetAlpha(c.look, c.drawing), c.want) << int(c.look) << "+" << int(c.drawing);
}

// Width is left + middles + right, with just enough middles to cover the caption: 25 px needs 3 of
// 10, so 4 + 30 + 4 = 38. The minimum width applies before padding, which is then added on both
// sides: 50 + 2 * 3 = 56. Alignment shifts x by the final width, so a centred 28 at 100 starts at
// 86.
TEST_F(Button, SizeFollowsCaptionPiecesMinimumWidthAndPadding) {
  LogForm* f = Open();
  // Blob 150 is listed in kPieces with width 0 and is therefore left out of the art. It is an id
  // with no picture behind it, unlike kNoBlob, which says there is no piece: the first still
  // counts both ends (4 + 4 = 8), the second falls back to the left piece alone (4).
  const QVFPieces3 noMiddle{kLeft, kNoBlob, kRight}, zeroMiddle{kLeft, 150, kRight},
      none{kNoBlob, kNoBlob, kNoBlob};
  struct Case {
    const char* what;
    const WCHAR* caption;
    uint16_t font;
    QVFPieces3 normal;
    uint16_t minWidth;
    int16_t padding;
    uint32_t align;
    int x, w, h;
  } cases[] = {
      {"no caption: the left piece", nullptr, kFont, {kLeft, kMiddle, kRight}, 0xFFFF, 0, 0, 100, 4, 12},
      {"empty caption: the left piece", u"", kFont, {kLeft, kMiddle, kRight}, 0xFFFF, 0, 0, 100, 4, 12},
      {"12 px caption: 2 middles", u"AA", kFont, {kLeft, kMiddle, kRight}, 0xFFFF, 0, 0, 100, 28, 12},
      {"25 px caption: 3 middles", u"AAAAA", kFont5, {kLeft, kMiddle, kRight}, 0xFFFF, 0, 0, 100, 38, 12},
      {"20 px caption: exactly 2", u"AAAA", kFont5, {kLeft, kMiddle, kRight}, 0xFFFF, 0, 0, 100, 28, 12},
      {"no middle piece", u"AA", kFont, noMiddle, 0xFFFF, 0, 0, 100, 4, 12},
      {"a middle 0 wide counts none", u"AA", kFont, zeroMiddle, 0xFFFF, 0, 0, 100, 8, 12},
      {"no font: nothing measured", u"AA", 0xFFFF, {kLeft, kMiddle, kRight}, 0xFFFF, 0, 0, 100, 8, 12},
      {"no pieces: the caption", u"AA", kFont, none, 0xFFFF, 0, 0, 100, 12, 10},
      {"minimum width above", u"AA", kFont, {kLeft, kMiddle, kRight}, 50, 0, 0, 100, 50, 12},
      {"minimum width below", u"AA", kFont, {kLeft, kMiddle, kRight}, 10, 0, 0, 100, 28, 12},
      {"minimum width and padding", u"AA", kFont, {kLeft, kMiddle, kRight}, 50, 3, 0, 100, 56, 18},
      {"padding twice", u"AA", kFont, {kLeft, kMiddle, kRight}, 0xFFFF, 2, 0, 100, 32, 16},
      {"centred", u"AA", kFont, {kLeft, kMiddle, kRight}, 0xFFFF, 0, 1, 86, 28, 12},
      {"right", u"AA", kFont, {kLeft, kMiddle, kRight}, 0xFFFF, 0, 2, 72, 28, 12},
  };
  // All the buttons go onto the same form, so each gets an id of its own. They overlap, which does
  // not matter because only rectangles are compared and nothing is drawn.
  uint16_t id = 10;
  for (const Case& c : cases) {
    QVFButtonDesc part = ButtonPart(c.caption, c.font, c.minWidth);
    part.normal = c.normal;
    CQVFGadgetButton* b = Make(f, part, 100, 30, c.align, c.padding, id++);
    const QVRect r = b->getRect();
    EXPECT_EQ(r.x, c.x) << c.what;
    EXPECT_EQ(r.y, 30) << c.what;
    EXPECT_EQ(r.w, c.w) << c.what;
    EXPECT_EQ(r.h, c.h) << c.what;
  }
}

// The far edges count as inside: 20 + 28 = 48 and 30 + 12 = 42 are hits, though the last drawn
// column is 47 and the last row 41. The first misses are 49 and 43.
TEST_F(Button, PenTestsIncludeBothEdges) {
  LogForm* f = Open();
  CQVFGadgetButton* b = Make(f, ButtonPart(u"AA"));  // 20, 30, 28 x 12
  ASSERT_EQ(b->getRect().w, 28);
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{20, 30, true},  {48, 42, true},  {48, 30, true},  {20, 42, true},  {34, 36, true},
               {19, 30, false}, {49, 30, false}, {20, 29, false}, {20, 43, false}, {49, 43, false}};
  // The move far outside at the end of each round keeps a press from one case from showing up as
  // pressed() in the next.
  for (const Case& c : cases) {
    EXPECT_EQ(b->handlePen(QVFPEN_DOWN, int16_t(c.x), int16_t(c.y)), c.inside ? 1 : 2) << c.x << "," << c.y;
    EXPECT_EQ(b->pressed(), c.inside) << c.x << "," << c.y;
    (void)b->handlePen(QVFPEN_MOVE, -100, -100);  // ends any press
  }
}

TEST_F(Button, OnlyAReleaseOnTheButtonAfterAPressOnItPresses) {
  // One pen call with its expected result: answer 1 means the button took the event, 2 that it did
  // not, and pressed is the state right after the call.
  struct Step {
    uint32_t type;
    int x, y;
    QVStatus answer;
    bool pressed;
  };
  constexpr uint32_t D = QVFPEN_DOWN, U = QVFPEN_UP, M = QVFPEN_MOVE;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    size_t events;
  } cases[] = {
      {"tap", {{D, 34, 36, 1, true}, {U, 34, 36, 1, false}}, 1},
      {"tap on the far corner", {{D, 48, 42, 1, true}, {U, 48, 42, 1, false}}, 1},
      {"down, off, back, up",
       {{D, 34, 36, 1, true}, {M, 60, 36, 2, false}, {M, 34, 36, 2, false}, {U, 34, 36, 2, false}},
       0},
      {"down outside, up on it", {{D, 60, 36, 2, false}, {U, 34, 36, 2, false}}, 0},
      {"moves over it while pressed", {{D, 34, 36, 1, true}, {M, 40, 38, 2, true}, {U, 40, 38, 1, false}}, 1},
      {"released outside", {{D, 34, 36, 1, true}, {U, 49, 36, 2, false}}, 0},
  };
  // Each case gets a fresh form and button, and posted is emptied, so neither a leftover press nor
  // an earlier event can affect the count.
  for (const Case& c : cases) {
    LogForm* f = Open();
    posted.clear();
    CQVFGadgetButton* b = Make(f, ButtonPart(u"AA"));
    for (const Step& s : c.steps) {
      // A move is answered with 2 even while the button stays pressed. Leaving the button drops
      // the press, and coming back does not restore it, so the later release on it posts nothing.
      EXPECT_EQ(b->handlePen(s.type, int16_t(s.x), int16_t(s.y)), s.answer) << c.what;
      EXPECT_EQ(b->pressed(), s.pressed) << c.what;
    }
    ASSERT_EQ(posted.size(), c.events) << c.what;
    // A button has no radio group or check state, so the event carries 0xFFFF and 0 in those
    // fields.
    for (const Posted& p : posted) EXPECT_EQ(p, (Posted{5, QVFCONTROL_BUTTON, 0xFFFF, 0})) << c.what;
    f->close();
    forms()->tick();
  }
}

// The last argument of handleKey is the flag that tells a virtual key (1) from a character (0).
// Only the pair of Enter and 1 may press; the two calls before it must leave posted empty.
TEST_F(Button, EnterAsAVirtualKeyPressesAsACharacterItDoesNot) {
  LogForm* f = Open();
  CQVFGadgetButton* b = Make(f, ButtonPart(u"AA"));
  EXPECT_EQ(b->handleKey(QVFKEY_ENTER, 0), 2);
  EXPECT_EQ(b->handleKey('x', 1), 2);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(b->handleKey(QVFKEY_ENTER, 1), 1);
  // Through the form: the focused button takes Enter before the focus walk.
  f->gadgets()->setFocus(5);
  EXPECT_EQ(f->handleKey(QVFKEY_ENTER, 0, 1), 1);
  // Two events are expected, one from the direct call and one from the call through the form,
  // which shows that each accepted Enter posts exactly once.
  EXPECT_EQ(posted, (std::vector<Posted>{{5, 1, 0xFFFF, 0}, {5, 1, 0xFFFF, 0}}));
}

// The 12 x 10 caption sits centred in 28 x 12, so it covers columns 8 to 19 and rows 1 to 10. The
// sample points lie just inside and just outside that block, and rows 0 and 11 show the middles
// without it.
TEST_F(Button, DrawsItsPiecesAndTheCentredCaption) {
  LogForm* f = Open();
  CQVFGadgetButton* b = Make(f, ButtonPart(u"AA"));  // 28 x 12: left 0..3, middles 4..23, right 24..27
  Redraw();
  const QVRect s = b->screenRect();
  EXPECT_EQ(Px(s.x + 1, s.y + 5), Tint(kLeft));
  EXPECT_EQ(Px(s.x + 5, s.y), Tint(kMiddle));        // above the caption, which starts 1 lower
  EXPECT_EQ(Px(s.x + 14, s.y + 11), Tint(kMiddle));  // the second middle, below the caption
  EXPECT_EQ(Px(s.x + 7, s.y + 1), Tint(kMiddle));    // the caption starts at (28 - 12) / 2 = 8
  EXPECT_EQ(Px(s.x + 8, s.y + 1), Tint(kFont));
  EXPECT_EQ(Px(s.x + 19, s.y + 10), Tint(kFont));
  EXPECT_EQ(Px(s.x + 20, s.y + 1), Tint(kMiddle));
  EXPECT_EQ(Px(s.x + 25, s.y + 5), Tint(kRight));
  EXPECT_EQ(Px(s.x + 28, s.y + 5), kBackground);

  // Pressed: the pressed look, drawn as a dirty gadget without a full redraw.
  ASSERT_EQ(b->handlePen(QVFPEN_DOWN, 21, 31), 1);
  // No full redraw is requested here, so the new look appears only if the press itself marked the
  // button dirty.
  app.drawFrame();
  EXPECT_EQ(Px(s.x + 1, s.y + 5), Tint(kPLeft));
  EXPECT_EQ(Px(s.x + 5, s.y), Tint(kPMiddle));
  EXPECT_EQ(Px(s.x + 25, s.y + 5), Tint(kPRight));
  EXPECT_EQ(Px(s.x + 8, s.y + 1), Tint(kFont));
}

// A minimum width that is no whole number of middles: 30 = left 4 + 22 + right 4, the middles at
// 4, 14 and the last against the right piece at 16..25; nothing of a middle past the button.
TEST_F(Button, AMinimumWidthBetweenWholeMiddlesKeepsTheMiddlesInsideTheButton) {
  LogForm* f = Open();
  CQVFGadgetButton* b = Make(f, ButtonPart(u"AA", kFont, 30));
  Redraw();
  const QVRect s = b->screenRect();
  ASSERT_EQ(s.w, 30);
  const struct {
    const char* what;
    int dx;
    uint16_t want;
  } cases[] = {
      {"the first middle", 4, Tint(kMiddle)}, {"the last middle's end", 25, Tint(kMiddle)},
      {"the right piece", 26, Tint(kRight)},  {"the right piece's end", 29, Tint(kRight)},
      {"past the button", 30, kBackground},   {"where a whole middle would end", 33, kBackground},
  };
  // Row 11 is below the caption's rows 1 to 10, so the caption cannot hide a wrongly placed piece.
  // An unclipped third middle would cover columns 24 to 33, which is why 33 is sampled.
  for (const auto& c : cases) EXPECT_EQ(Px(s.x + c.dx, s.y + 11), c.want) << c.what;
}

TEST_F(Button, ALookWithoutARightPieceShowsOnlyItsLeftPiece) {
  LogForm* f = Open();
  QVFButtonDesc part = ButtonPart(u"AA");
  part.normal.right = kNoBlob;
  CQVFGadgetButton* b = Make(f, part);
  // Sizing still counts the two middles: 4 + 20 + 0 = 24. Drawing differs, as neither the middles
  // nor the caption appear.
  ASSERT_EQ(b->getRect().w, 24);
  Redraw();
  const QVRect s = b->screenRect();
  EXPECT_EQ(Px(s.x + 1, s.y + 5), Tint(kLeft));
  EXPECT_EQ(Px(s.x + 5, s.y), kBackground);
  EXPECT_EQ(Px(s.x + 8, s.y + 1), kBackground);
}

// Both buttons have a padding of 2, leaving a border that no piece covers. The pixel at (0, 0)
// therefore shows either the focus fill or the form's background, and the left piece starts at
// column 2.
TEST_F(Button, FocusFillsOnlyWithoutFocusedPieces) {
  LogForm* f = Open();
  CQVFGadgetButton* plain = Make(f, ButtonPart(u"AA"), 20, 30, 0, 2, 5);
  QVFButtonDesc part = ButtonPart(u"AA");
  part.focused = {kFLeft, kFMiddle, kFRight};
  CQVFGadgetButton* own = Make(f, part, 20, 80, 0, 2, 6);
  f->gadgets()->setFocus(5);
  Redraw();
  QVRect s = plain->screenRect();
  EXPECT_EQ(Px(s.x, s.y), kFocusColour);         // the padding shows the fill
  EXPECT_EQ(Px(s.x + 3, s.y + 7), Tint(kLeft));  // the normal look over it
  f->gadgets()->setFocus(6);
  Redraw();
  // Here s is still the first button's rectangle, so this checks that its fill is gone once focus
  // has moved on.
  EXPECT_EQ(Px(s.x, s.y), kBackground);
  s = own->screenRect();
  EXPECT_EQ(Px(s.x, s.y), kBackground);  // no fill
  EXPECT_EQ(Px(s.x + 3, s.y + 7), Tint(kFLeft));
  EXPECT_EQ(Px(s.x + 7, s.y + 2), Tint(kFMiddle));
  // Pressed wins over focused.
  ASSERT_EQ(own->handlePen(QVFPEN_DOWN, 25, 85), 1);
  app.drawFrame();
  EXPECT_EQ(Px(s.x + 3, s.y + 7), Tint(kPLeft));
}

// Every setter must lay the button out again. Four characters of 6 px make 24, hence 3 middles and
// a width of 38; one of 5 px needs a single middle, giving 18.
TEST_F(Button, CaptionSettersResizeAndCopy) {
  PutString(7, "AAAA");
  LogForm* f = Open();
  CQVFGadgetButton* b = Make(f, ButtonPart(u"AA"));
  b->setValue(7);
  EXPECT_EQ(Narrow(b->getText()), "AAAA");
  EXPECT_EQ(b->getRect().w, 38);
  EXPECT_EQ(b->getValue(), 0u);  // the value field is not the caption's id
  b->setText(b->getText());      // its own text: copied before the old one goes
  EXPECT_EQ(Narrow(b->getText()), "AAAA");
  b->replaceText(u"AA", u"A#A");
  // Only the first match is replaced: "AAAA" holds "AA" twice but gains a single "#".
  EXPECT_EQ(Narrow(b->getText()), "A#AAA");
  EXPECT_EQ(b->getRect().w, 38);
  b->setAttribute(kFont5);  // 5 units of 5 px and 6 px: "A#AAA" is 5 + 6 + 15 = 26
  EXPECT_EQ(b->getRect().w, 38);
  b->setText(u"A");
  EXPECT_EQ(b->getRect().w, 18);
  b->setValue(8);  // no such string: no caption
  EXPECT_EQ(b->getText(), nullptr);
  EXPECT_EQ(b->getRect().w, 4);
}

// The state is the minimum width, the caption length in 16-bit units, the units themselves and a
// visible byte, with numbers high byte first. The length includes the closing zero when saving, so
// "Hi" is stored as 3.
TEST_F(Button, SavedStateReadsAHandWrittenRecordAndRoundTrips) {
  LogForm* f = Open();
  CQVFGadgetButton* b = Make(f, ButtonPart(u"AA"));
  // Minimum width 50, caption "Hi" with its zero (3 units), visible.
  const std::vector<uint8_t> fixture = {0x00, 0x32, 0x00, 0x03, 0x00, 'H', 0x00, 'i', 0x00, 0x00, 0x01};
  ASSERT_EQ(Load(b, fixture), 0);
  EXPECT_EQ(b->minWidth(), 50);
  EXPECT_EQ(Narrow(b->getText()), "Hi");
  EXPECT_EQ(b->getRect().w, 50);
  EXPECT_EQ(Save(b), fixture);

  // A caption stored without its zero is ended all the same.
  const std::vector<uint8_t> open = {0x00, 0x0A, 0x00, 0x02, 0x00, 'A', 0x00, 'A', 0x00};
  ASSERT_EQ(Load(b, open), 0);
  EXPECT_EQ(Narrow(b->getText()), "AA");
  EXPECT_FALSE(b->visible());
  // The minimum is now 10, below the 28 the caption needs, so loading has to lay the button out
  // again rather than keep the earlier 50.
  EXPECT_EQ(b->getRect().w, 28);
  b->setVisibleFlag(true);

  // No caption: length 0.
  b->setText(nullptr);
  // The minimum width 10 comes from the record loaded just before, and the last byte is 1 because
  // the visible flag was set again above.
  EXPECT_EQ(Save(b), (std::vector<uint8_t>{0x00, 0x0A, 0x00, 0x00, 0x01}));

  // Every cut answers the stream's -10.
  for (size_t n = 0; n < fixture.size(); ++n) EXPECT_EQ(Load(b, fixture, n), QVSTATUS_NODATA) << n;
}

TEST_F(Button, BuildsFromAHandWrittenFormRecord) {
  PutString(7, "AA");
  // id 5, type 1, x 20, y 30, left-aligned, no neighbours; caption string 7; the three looks;
  // font 300; minimum width at layout index 50.
  const std::vector<uint8_t> record = {
      0x00, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x07, 0x00, 0xC8, 0x00, 0xC9, 0x00, 0xCA, 0xFF, 0x00, 0xD2, 0x00,
      0xD3, 0x00, 0xD4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x2C, 0x00, 0x32};
  // The length is 22 bytes of common header plus 27 for the button: caption 2, three looks of 7
  // each, font 2 and minimum width 2.
  ASSERT_EQ(record.size(), 49u);
  // Comparing the builder with the hand-written bytes keeps both in step, so an error in
  // ButtonRecord's field order shows here.
  ASSERT_EQ(ButtonRecord(5, At(20), At(30), 7, 50), record);
  FormSpec s;
  s.widthIndex = 200;
  s.heightIndex = 200;
  s.count = 1;
  s.gadgets = record;
  PutForm(2, s);
  LogForm* f = Open(2);
  auto* b = dynamic_cast<CQVFGadgetButton*>(f->getGadget(5));
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->name(), "gdtButton");
  EXPECT_EQ(Narrow(b->getText()), "AA");
  // The record holds a layout index, not pixels; the test table maps entry 50 to 50, as it does 20
  // and 30 for the position.
  EXPECT_EQ(b->minWidth(), 50);
  EXPECT_EQ(b->font(), kFont);
  const QVRect r = b->getRect();
  EXPECT_EQ(r.x, 20);
  EXPECT_EQ(r.y, 30);
  EXPECT_EQ(r.w, 50);
  EXPECT_EQ(r.h, 12);
  EXPECT_TRUE(b->focusable());

  // The same record cut short fails the open.
  s.gadgets.pop_back();
  // The count still says one gadget and the gadget bytes end the form record, so the data runs out
  // inside the button's minimum width.
  PutForm(3, s);
  auto* cut = new LogForm("cut");
  EXPECT_EQ(forms()->openForm(3, cut, 0), QVSTATUS_NODATA);
}
