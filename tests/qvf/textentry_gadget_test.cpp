// Text entry gadget: sizing from the pieces (a middle of no width, no pieces), the filter and
// the maximum on typed keys, caret keys, the caret placed by a tap on a scrolled entry,
// composition text that replaces only what it put in, setText and replaceText, the blink,
// drawing over flat art, and the saved text.
#include <gtest/gtest.h>

#include "qvf/qvf_metrics.h"
#include "tests/qvf/gadget_input_env.h"

using namespace vzinput;

namespace {

constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kRed = 0xF800;

class Entry : public InputEnv {
 protected:
  // An entry at (10, 10): 100 requested, so 4 + 11 x 8 + 4 = 96 wide and 16 high, text area
  // 92 from x 4 (15 characters of 6).
  CQVFGadgetTextEntry* OpenEntry(EntrySpec e = {}, uint16_t paddingIndex = 0xFFFF, uint8_t align = 0) {
    form = OpenWith(1, {EntryRecord(5, At(10), At(10), e, align)}, 0xFFFF, paddingIndex);
    return Get<CQVFGadgetTextEntry>(form, 5);
  }
  static std::string Text(CQVFGadgetTextEntry* t) { return Narrow(t->getText()); }
  HookForm* form = nullptr;
};

TEST_F(Entry, SizeFromThePiecesOrTheTextAreaWithPaddingAndAlignment) {
  struct Case {
    const char* what;
    uint16_t left, middle, right;
    uint16_t paddingIndex;
    uint8_t align;
    int x, w, h, textX, area;
  } cases[] = {
      {"pieces", kLeft, kMiddle, kRight, 0xFFFF, 0, 100, 96, 16, 4, 92},
      {"padding", kLeft, kMiddle, kRight, 3, 0, 100, 102, 22, 4, 92},
      {"centred", kLeft, kMiddle, kRight, 0xFFFF, 1, 52, 96, 16, 4, 92},
      {"right", kLeft, kMiddle, kRight, 0xFFFF, 2, 4, 96, 16, 4, 92},
      {"middle of no width", kLeft, kMissing, kRight, 0xFFFF, 0, 100, 8, 16, 4, 92},
      {"no pieces", 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 100, 100, 10, 0, 100},
      {"no pieces, padding", 0xFFFF, 0xFFFF, 0xFFFF, 2, 0, 100, 104, 14, 0, 100},
  };
  uint16_t formId = 1;
  for (const Case& c : cases) {
    EntrySpec e;
    e.normal[0] = c.left;
    e.normal[1] = c.middle;
    e.normal[2] = c.right;
    HookForm* f = OpenWith(formId, {EntryRecord(5, At(100), At(10), e, c.align)}, 0xFFFF, c.paddingIndex);
    auto* t = Get<CQVFGadgetTextEntry>(f, 5);
    const QVRect r = t->getRect();
    EXPECT_EQ((std::vector<int>{r.x, r.w, r.h, t->textX(), t->textAreaWidth()}),
              (std::vector<int>{c.x, c.w, c.h, c.textX, c.area}))
        << c.what;
    forms()->closeForm(formId++);
    forms()->tick();
  }
}

TEST_F(Entry, TypedCharactersPassTheFilterAndTheMaximum) {
  struct Case {
    uint8_t filter;
    const char16_t* before;
    uint16_t key;
    QVStatus answer;
    const char* after;
  } cases[] = {
      {1, u"", 'a', 1, "A"},                 // letters upper-cased
      {1, u"", ' ', 1, " "},                 //
      {1, u"", '5', 2, ""},                  // a digit is refused
      {1, u"", '/', 2, ""},                  // so is a path character
      {9, u"", 'a', 1, "a"},                 // letters, case kept
      {2, u"", '5', 1, "5"},                 // digits
      {2, u"", 'a', 2, ""},                  //
      {4, u"", '%', 1, "%"},                 // any glyph of the font
      {4, u"", '\'', 1, "'"},                //
      {4, u"", 'a', 1, "a"},                 // (the font draws it with its 'A')
      {4, u"", '#', 2, ""},                  // no glyph
      {0, u"", 'a', 2, ""},                  // nothing allowed
      {1, u"ABC", 8, 1, "AB"},               // Backspace
      {0, u"", 8, 1, ""},                    // Backspace at caret 0: nothing, still taken
      {3, u"ABCDEFGH", 'I', 1, "ABCDEFGH"},  // over the maximum of 8: dropped, still taken
      {3, u"ABCDEFG", '9', 1, "ABCDEFG9"},
      {1, u"", 0, 2, ""},  // a 0 unit is never inserted
  };
  for (const Case& c : cases) {
    EntrySpec e;
    e.filter = c.filter;
    CQVFGadgetTextEntry* t = OpenEntry(e);
    t->setText(c.before);
    ASSERT_EQ(Text(t), Narrow(c.before));
    EXPECT_EQ(t->handleKey(c.key, 0), c.answer) << int(c.filter) << " " << c.key;
    EXPECT_EQ(Text(t), c.after) << int(c.filter) << " " << c.key;
    forms()->closeForm(1);
    forms()->tick();
  }
}

TEST_F(Entry, AnUnfocusedEntryTakesTheFormsCharacters) {
  CQVFGadgetTextEntry* t = OpenEntry();
  EXPECT_FALSE(t->isFocused());
  EXPECT_EQ(form->handleKey('h', 0, 0), 1);
  EXPECT_EQ(form->handleKey('i', 0, 0), 1);
  EXPECT_EQ(Text(t), "HI");
}

TEST_F(Entry, CaretKeysStayInsideTheTextAndEditsHappenAtTheCaret) {
  CQVFGadgetTextEntry* t = OpenEntry();
  EXPECT_EQ(t->handleKey(QVFKEY_LEFT, 1), 1);
  EXPECT_EQ(t->caret(), 0);
  t->setText(u"ABC");
  EXPECT_EQ(t->caret(), 3);
  EXPECT_EQ(t->handleKey(QVFKEY_RIGHT, 1), 1);
  EXPECT_EQ(t->caret(), 3);
  EXPECT_EQ(t->handleKey(QVFKEY_LEFT, 1), 1);
  EXPECT_EQ(t->handleKey(QVFKEY_LEFT, 1), 1);
  EXPECT_EQ(t->handleKey('x', 0), 1);
  EXPECT_EQ(Text(t), "AXBC");
  EXPECT_EQ(t->caret(), 2);
  EXPECT_EQ(t->handleKey(8, 0), 1);
  EXPECT_EQ(t->handleKey(8, 0), 1);
  EXPECT_EQ(Text(t), "BC");
  EXPECT_EQ(t->caret(), 0);
  EXPECT_EQ(t->handleKey(8, 0), 1);
  EXPECT_EQ(Text(t), "BC");
  EXPECT_EQ(t->handleKey(QVFKEY_UP, 1), 2);
  EXPECT_EQ(t->handleKey(QVFKEY_ENTER, 1), 2);
}

TEST_F(Entry, TheViewKeepsTwoCharactersAfterTheCaret) {
  EntrySpec e;
  e.maxLength = 30;
  CQVFGadgetTextEntry* t = OpenEntry(e);
  struct Case {
    const char16_t* text;
    int lefts;  // Left presses after setting the text
    int caret, first;
  } cases[] = {
      {u"ABCDEFGHIJKLMN", 0, 14, 0},        // 14 fit with the end
      {u"ABCDEFGHIJKLMNOPQRST", 0, 20, 6},  // 20: the end and 13 before it in 92
      {u"ABCDEFGHIJKLMNOPQRST", 5, 15, 3},  // the view follows: 17 and 14 before it
      {u"ABCDEFGHIJKLMNOPQRST", 20, 0, 0},  //
  };
  for (const Case& c : cases) {
    t->setText(c.text);
    for (int i = 0; i < c.lefts; ++i) (void)t->handleKey(QVFKEY_LEFT, 1);
    EXPECT_EQ(t->caret(), c.caret) << c.lefts;
    EXPECT_EQ(t->firstVisible(), c.first) << c.lefts;
  }
}

TEST_F(Entry, ATapPlacesTheCaretCountedFromTheFirstVisibleCharacter) {
  EntrySpec e;
  e.maxLength = 30;
  CQVFGadgetTextEntry* t = OpenEntry(e);
  // Text drawn from x 4 (the left piece); characters 6 wide.
  struct Case {
    int dx;
    uint32_t type;
    QVStatus answer;
    int caret;
  } cases[] = {
      {-1, QVFPEN_DOWN, 2, 20},  // outside: nothing
      {0, QVFPEN_DOWN, 1, 6},    // left of the text: the first visible character
      {4, QVFPEN_DOWN, 1, 6},    // d = 0
      {17, QVFPEN_DOWN, 1, 9},   // d = 13: 6 + (3 - 1 whole) + 2 (from the text's start: 3)
      {29, QVFPEN_DOWN, 1, 11},  // d = 25: 6 + 3 + 2
      {96, QVFPEN_DOWN, 1, 20},  // the right edge is inside: at most the length
      {97, QVFPEN_DOWN, 2, 20},  //
      {17, QVFPEN_MOVE, 1, 20},  // only a down places the caret
      {17, QVFPEN_UP, 1, 20},
  };
  for (const Case& c : cases) {
    t->setText(u"ABCDEFGHIJKLMNOPQRST");
    ASSERT_EQ(t->firstVisible(), 6);
    EXPECT_EQ(PenAt(form, t, c.type, c.dx, 8) == 1 ? 1 : 2, c.answer) << c.dx;
    EXPECT_EQ(t->caret(), c.caret) << c.dx << " type " << c.type;
  }
}

TEST_F(Entry, ATapMeasuresFromWhereTheTextIsDrawnInsideThePadding) {
  CQVFGadgetTextEntry* t = OpenEntry({}, 3);  // text from x 3 + 4
  t->setText(u"ABCDEF");
  EXPECT_EQ(PenAt(form, t, QVFPEN_DOWN, 7, 8), 1);  // d = 0
  EXPECT_EQ(t->caret(), 0);
  EXPECT_EQ(PenAt(form, t, QVFPEN_DOWN, 8, 8), 1);  // d = 1: fits none, + 2
  EXPECT_EQ(t->caret(), 2);
}

TEST_F(Entry, CompositionTextReplacesOnlyTheCharacterItPutIn) {
  CQVFGadgetTextEntry* t = OpenEntry();
  EXPECT_EQ(t->handleText(u"a"), 1);
  EXPECT_EQ(Text(t), "A");
  EXPECT_EQ(t->handleText(u"b"), 1);  // the next step of the same character
  EXPECT_EQ(Text(t), "B");
  EXPECT_EQ(t->handleKey('c', 0), 1);  // a typed key ends the composition
  EXPECT_EQ(t->handleText(u"d"), 1);   // so 'C' stays
  EXPECT_EQ(Text(t), "BCD");
  EXPECT_EQ(t->handleText(u""), 1);  // an empty step takes back its own character only
  EXPECT_EQ(Text(t), "BC");
  EXPECT_EQ(t->handleText(u""), 1);
  EXPECT_EQ(Text(t), "BC");
  // Path characters never reach the text, and remove nothing either.
  for (const char16_t* c : {u"/", u"\\", u":", u"."}) {
    EXPECT_EQ(t->handleText(c), 1);
    EXPECT_EQ(Text(t), "BC");
  }
  EXPECT_EQ(t->handleText(u"x/y\\z"), 1);  // a whole text is filtered as setText
  EXPECT_EQ(Text(t), "XYZ");
  EXPECT_EQ(t->handleText(nullptr), 1);
  EXPECT_EQ(Text(t), "");
  // A full field drops the step and keeps its last character.
  t->setText(u"ABCDEFGH");
  EXPECT_EQ(t->handleText(u"q"), 1);
  EXPECT_EQ(Text(t), "ABCDEFGH");
  // A step after the caret moved leaves the earlier character in place.
  t->setText(u"AB");
  EXPECT_EQ(t->handleText(u"c"), 1);
  EXPECT_EQ(t->handleKey(QVFKEY_LEFT, 1), 1);
  EXPECT_EQ(t->handleText(u"d"), 1);
  EXPECT_EQ(Text(t), "ABDC");
}

TEST_F(Entry, SetTextKeepsTheAllowedAmongTheFirstMaximumUnitsAndReplaceTextIsUnfiltered) {
  EntrySpec e;
  e.filter = QVFENTRY_LETTERS;
  CQVFGadgetTextEntry* t = OpenEntry(e);
  t->setText(u"ABCDEFGHIJ");
  EXPECT_EQ(Text(t), "ABCDEFGH");
  t->setText(u"a1b2c3d4e5f6");
  EXPECT_EQ(Text(t), "ABCD");
  EXPECT_EQ(t->caret(), 4);
  t->setText(t->getText());  // its own text
  EXPECT_EQ(Text(t), "ABCD");
  t->setText(nullptr);
  EXPECT_EQ(Text(t), "");
  t->setText(u"HI XN");
  t->replaceText(u"XN", u"a1b2c3d4");
  EXPECT_EQ(Text(t), "HI a1b2c");  // unfiltered, cut to 8
  EXPECT_EQ(t->caret(), 8);
  PutString(20, "hey 1");
  t->setValue(20);
  EXPECT_EQ(Text(t), "HEY ");
}

TEST_F(Entry, TheCaretShowsForFortyTicksAndHidesForFortyOne) {
  CQVFGadgetTextEntry* t = OpenEntry();
  uint64_t ms = 1000000;
  QVHeadlessSetClock(ms);
  app.metrics()->update();
  auto tick = [&](int ticks) {
    ms += uint64_t(ticks) * 10;
    QVHeadlessSetClock(ms);
    app.metrics()->update();
    t->update();
    return int(t->blink());
  };
  EXPECT_EQ(t->blink(), 40);
  EXPECT_EQ(tick(39), 1);
  EXPECT_EQ(tick(1), 0);        // hidden
  EXPECT_EQ(tick(40), -40);     // still hidden
  EXPECT_EQ(tick(1), 40);       // below -40: shown again
  EXPECT_EQ(tick(100000), 40);  // a long frame is not bounded: shown again
}

TEST_F(Entry, DrawsPiecesTextAndCaretOverFlatArt) {
  CQVFGadgetTextEntry* t = OpenEntry();
  t->setText(u"AB");
  FullFrame();
  const QVRect r = t->screenRect();
  // Left 0..3, middles from 4 every 8 while left of 92, right 92..95; glyphs 6 x 10 at y 3,
  // from x 4; the 2 x 12 caret at 4 + 12 - 0 - 1 = 15, y 2.
  EXPECT_EQ(Px(r.x + 0, r.y + 0), 0x1111);
  EXPECT_EQ(Px(r.x + 3, r.y + 15), 0x1111);
  EXPECT_EQ(Px(r.x + 4, r.y + 0), 0x2222);
  EXPECT_EQ(Px(r.x + 91, r.y + 15), 0x2222);
  EXPECT_EQ(Px(r.x + 92, r.y + 0), 0x3333);
  EXPECT_EQ(Px(r.x + 95, r.y + 15), 0x3333);
  EXPECT_EQ(Px(r.x + 96, r.y + 8), kBlue);
  EXPECT_EQ(Px(r.x + 4, r.y + 3), kGlyphColour);
  EXPECT_EQ(Px(r.x + 14, r.y + 12), kGlyphColour);
  EXPECT_EQ(Px(r.x + 4, r.y + 2), 0x2222);
  EXPECT_EQ(Px(r.x + 15, r.y + 2), 0x7777);
  EXPECT_EQ(Px(r.x + 16, r.y + 13), 0x7777);
  EXPECT_EQ(Px(r.x + 17, r.y + 5), 0x2222);
  // Focused: the focused pieces and no fill.
  form->gadgets()->setFocus(5);
  FullFrame();
  EXPECT_EQ(Px(r.x + 0, r.y + 0), 0x4444);
  EXPECT_EQ(Px(r.x + 4, r.y + 0), 0x5555);
  EXPECT_EQ(Px(r.x + 92, r.y + 0), 0x6666);
}

TEST_F(Entry, WithoutFocusedPiecesTheFocusFillShowsInThePadding) {
  EntrySpec e;
  e.focused[0] = e.focused[1] = e.focused[2] = 0xFFFF;
  CQVFGadgetTextEntry* t = OpenEntry(e, 3);
  FullFrame();
  const QVRect r = t->screenRect();
  EXPECT_EQ(Px(r.x + 1, r.y + 1), kBlue);
  EXPECT_EQ(Px(r.x + 3, r.y + 3), 0x1111);
  form->gadgets()->setFocus(5);
  FullFrame();
  EXPECT_EQ(Px(r.x + 1, r.y + 1), kRed);
  EXPECT_EQ(Px(r.x + 3, r.y + 3), 0x1111);
}

TEST_F(Entry, SavedStateIsTheTerminatedTextThenTheVisibleFlag) {
  CQVFGadgetTextEntry* t = OpenEntry();
  t->setText(u"AB");
  const std::vector<uint8_t> bytes = Save(t);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 3, 0, 'A', 0, 'B', 0, 0, 1}));
  t->setText(u"XYZ");
  ASSERT_EQ(Load(t, bytes), 0);
  EXPECT_EQ(Text(t), "AB");
  EXPECT_EQ(t->caret(), 2);
  EXPECT_EQ(Save(t), bytes);
  // Units without a terminator, and more than the maximum, read as a terminated text cut to 8.
  ASSERT_EQ(Load(t, {0, 2, 0, 'C', 0, 'D', 1}), 0);
  EXPECT_EQ(Text(t), "CD");
  ASSERT_EQ(
      Load(t, {0, 10, 0, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0, 'f', 0, 'g', 0, 'h', 0, 'i', 0, 'j', 1}), 0);
  EXPECT_EQ(Text(t), "ABCDEFGH");
  ASSERT_EQ(Load(t, {0, 0, 1}), 0);
  EXPECT_EQ(Text(t), "");
  // Cut anywhere: the status and the text as it was.
  t->setText(u"KEEP");
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_EQ(Load(t, bytes, n), QVSTATUS_NODATA) << n;
    EXPECT_EQ(Text(t), "KEEP") << n;
  }
}

TEST_F(Entry, WithoutTheApplicationsMetricsInitialiseFails) {
  CQVFGadgetTextEntry standalone;
  EXPECT_EQ(standalone.initialise(nullptr), QVSTATUS_BADSTATE);
}

TEST_F(Entry, AHandWrittenRecordReadsInItsFieldOrder) {
  PutString(30, "ok");
  // id 5, type 5, x 10, y 10; text 30, maximum 6, width 60; normal 410 411 412 alpha 255;
  // focused none alpha 255; caret 416; filter 9; font 300.
  const std::vector<uint8_t> record = {0x00, 0x05, 0x05, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00,
                                       0x0A, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x1E,
                                       0x00, 0x06, 0x00, 0x3C, 0x01, 0x9A, 0x01, 0x9B, 0x01, 0x9C, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xA0, 0x09, 0x01, 0x2C};
  ASSERT_EQ(record.size(), 47u);
  HookForm* f = OpenWith(1, {record});
  auto* t = Get<CQVFGadgetTextEntry>(f, 5);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name(), "gdtTxtEnt");
  EXPECT_EQ(Text(t), "ok");  // filter 9 keeps the case
  EXPECT_EQ(t->maxLength(), 6);
  EXPECT_EQ(t->getRect().w, 4 + 6 * 8 + 4);  // 52 left for text: 6 middles
  EXPECT_EQ(t->getRect().h, 16);
  EXPECT_EQ(f->handleKey('1', 0, 0), 2);  // no digits under filter 9
}

}  // namespace
