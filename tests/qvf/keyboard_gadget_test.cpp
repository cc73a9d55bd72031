// Keyboard gadget: the cell grid (a wide key covers whole cells), keyboards refused for a grid
// or cell of no size, cursor movement over wide keys and gaps, typing by pen and Enter into the
// top form, shift (one-shot) and caps lock, hardware keys upper-cased while shifted, drawing of
// each look over flat art, and hooks that remove the keyboard or its form's gadgets while the
// key it types is on its way (run under the sanitizers).
#include <gtest/gtest.h>

#include "tests/qvf/gadget_input_env.h"

using namespace vzinput;

namespace {

constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kKb = 9, kText = 5;

// 5 x 2 cells of 20: a, b, then a space bar two and a half cells wide; below Shift, Caps Lock,
// a gap, '1' (shifted '!') and a gap.
std::vector<KeySpec> Keys() {
  std::vector<KeySpec> k = {
      {0, 0, 'a', 'A'}, {1, 0, 'b', 0}, {2, 0, ' ', 0}, {0, 1, 16, 0}, {1, 1, 20, 0}, {3, 1, '1', '!'},
  };
  k[2].normal = kWideKey;
  return k;
}

class Keyboard : public InputEnv {
 protected:
  // The keyboard at (10, 10) and a text entry (letters and digits, case kept) below it.
  CQVFGadgetKeyboard* OpenKeyboard(std::vector<KeySpec> keys = Keys(), uint16_t paddingIndex = 0xFFFF) {
    EntrySpec e;
    e.maxLength = 20;
    e.filter = QVFENTRY_LETTERS | QVFENTRY_DIGITS | QVFENTRY_KEEPCASE;
    form = OpenWith(
        1, {KeyboardRecord(kKb, At(10), At(10), 5, 2, 20, 20, keys), EntryRecord(kText, At(10), At(100), e)},
        0xFFFF, paddingIndex);
    entry = Get<CQVFGadgetTextEntry>(form, kText);
    return Get<CQVFGadgetKeyboard>(form, kKb);
  }
  // Taps the cell: down and up at its centre, through the form.
  void Tap(CQVFGadgetKeyboard* kb, int column, int row) {
    EXPECT_EQ(PenAt(form, kb, QVFPEN_DOWN, column * 20 + 10, row * 20 + 10) == 1 ? 1 : 2, 2);
    EXPECT_EQ(PenAt(form, kb, QVFPEN_UP, column * 20 + 10, row * 20 + 10) == 1 ? 1 : 2, 2);
  }
  std::string Typed() { return Narrow(entry->getText()); }
  HookForm* form = nullptr;
  CQVFGadgetTextEntry* entry = nullptr;
};

TEST_F(Keyboard, KeysCoverTheCellsTheirImagesNeedAndTheGridSizesTheGadget) {
  CQVFGadgetKeyboard* kb = OpenKeyboard();
  ASSERT_NE(kb, nullptr);
  EXPECT_EQ(form->gadgets()->keyboardGadget(), kb);
  const char* expected[2] = {"ab   ", "\x10\x14-1-"};  // '-' a gap
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 5; ++c) {
      const QVFKeyboardKey* k = kb->keyAt(c, r);
      const char want = expected[r][c];
      if (want == '-')
        EXPECT_EQ(k, nullptr) << c << "," << r;
      else
        EXPECT_TRUE(k && k->character == uint8_t(want)) << c << "," << r;
    }
  EXPECT_EQ(kb->keyAt(5, 0), nullptr);
  EXPECT_EQ(kb->keyAt(0, 2), nullptr);
  EXPECT_EQ(kb->keyAt(-1, 0), nullptr);
  EXPECT_EQ(kb->keyAt(1, 0)->shifted, 'b');  // a shifted 0 is the character
  QVRect r = kb->getRect();
  EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}), (std::vector<int>{10, 10, 100, 40}));
  forms()->closeForm(1);
  forms()->tick();
  kb = OpenKeyboard(Keys(), 3);
  r = kb->getRect();
  EXPECT_EQ((std::vector<int>{r.w, r.h}), (std::vector<int>{106, 46}));
}

TEST_F(Keyboard, AKeyboardOfNoColumnsRowsOrCellSizeIsRefused) {
  struct Case {
    uint8_t columns, rows;
    uint16_t cellW, cellH;
  } cases[] = {{0, 2, 20, 20}, {5, 0, 20, 20}, {5, 2, 0, 20}, {5, 2, 20, 0}};
  uint16_t formId = 1;
  for (const Case& c : cases) {
    HookForm* f =
        OpenWith(formId, {KeyboardRecord(kKb, At(0), At(0), c.columns, c.rows, c.cellW, c.cellH, Keys()),
                          Label(2, At(0), At(100))});
    EXPECT_EQ(f->getGadget(kKb), nullptr)
        << int(c.columns) << " " << int(c.rows) << " " << c.cellW << " " << c.cellH;
    EXPECT_EQ(f->gadgets()->keyboardGadget(), nullptr);
    EXPECT_NE(f->getGadget(2), nullptr);  // the rest of the form is made
    forms()->closeForm(formId++);
    forms()->tick();
  }
}

TEST_F(Keyboard, ArrowsStepToTheNextOtherKeyOverWideKeysAndGaps) {
  CQVFGadgetKeyboard* kb = OpenKeyboard();
  struct Step {
    uint16_t key;
    QVStatus answer;
    int column, row;
  } steps[] = {
      {QVFKEY_LEFT, 2, 0, 0},   // column 0: nothing to the left
      {QVFKEY_UP, 2, 0, 0},     //
      {QVFKEY_RIGHT, 1, 1, 0},  //
      {QVFKEY_RIGHT, 1, 2, 0},  // onto the space bar
      {QVFKEY_RIGHT, 2, 2, 0},  // its other cells are the same key
      {QVFKEY_DOWN, 2, 2, 0},   // a gap and then nothing
      {QVFKEY_LEFT, 1, 1, 0},   //
      {QVFKEY_DOWN, 1, 1, 1},   // Caps Lock
      {QVFKEY_RIGHT, 1, 3, 1},  // over the gap to '1'
      {QVFKEY_UP, 1, 3, 0},     // the space bar's middle cell
      {QVFKEY_RIGHT, 2, 3, 0},  //
  };
  for (const Step& s : steps) {
    EXPECT_EQ(kb->handleKey(s.key, 1), s.answer) << s.key;
    EXPECT_EQ((std::vector<int>{kb->cursorColumn(), kb->cursorRow()}), (std::vector<int>{s.column, s.row}))
        << s.key;
  }
  // A character with an arrow's code moves nothing.
  EXPECT_EQ(kb->handleKey(QVFKEY_LEFT, 0), 2);
  EXPECT_EQ(kb->cursorColumn(), 3);
}

TEST_F(Keyboard, AWideKeyCoversWholeCellsAndRightFromItsLeftCellPassesAllOfThem) {
  // The 50-wide key at column 0 of a 6-column row covers columns 0..2.
  std::vector<KeySpec> keys = {{0, 0, 'w', 0}, {3, 0, 'x', 0}};
  keys[0].normal = kWideKey;
  form = OpenWith(1, {KeyboardRecord(kKb, At(0), At(0), 6, 1, 20, 20, keys)});
  auto* kb = Get<CQVFGadgetKeyboard>(form, kKb);
  EXPECT_EQ(kb->keyAt(2, 0), kb->keyAt(0, 0));
  EXPECT_EQ(kb->handleKey(QVFKEY_RIGHT, 1), 1);
  EXPECT_EQ(kb->cursorColumn(), 3);
}

TEST_F(Keyboard, ATapTypesTheKeyUnderThePenAtTheUpAndAnswersTwo) {
  CQVFGadgetKeyboard* kb = OpenKeyboard();
  // Down on 'b', up on 'a': 'a' is typed; the pen still reaches the gadgets below (answer 2).
  EXPECT_EQ(kb->handlePen(QVFPEN_DOWN, 10 + 30, 10 + 10), 2);
  EXPECT_TRUE(kb->pressed());
  EXPECT_EQ(Typed(), "");
  EXPECT_EQ(kb->handlePen(QVFPEN_MOVE, 10 + 5, 10 + 10), 2);
  EXPECT_EQ(kb->handlePen(QVFPEN_UP, 10 + 5, 10 + 10), 2);
  EXPECT_FALSE(kb->pressed());
  EXPECT_EQ(Typed(), "a");
  EXPECT_EQ(form->keys, std::vector<uint16_t>{'a'});
  // A tap on a gap types nothing; off the keyboard the press ends.
  Tap(kb, 2, 1);
  EXPECT_EQ(Typed(), "a");
  EXPECT_EQ(kb->handlePen(QVFPEN_DOWN, 10 + 5, 10 + 5), 2);
  EXPECT_EQ(kb->handlePen(QVFPEN_MOVE, 10 + 200, 10 + 5), 2);
  EXPECT_FALSE(kb->pressed());
  // Both edges are inside and clamp to the last column and row.
  EXPECT_EQ(kb->handlePen(QVFPEN_UP, 10 + 100, 10 + 40), 2);
  EXPECT_EQ((std::vector<int>{kb->cursorColumn(), kb->cursorRow()}), (std::vector<int>{4, 1}));
  EXPECT_EQ(kb->handlePen(QVFPEN_UP, 10 + 0, 10 + 0), 2);
  EXPECT_EQ(Typed(), "aa");
}

TEST_F(Keyboard, PaddingOfACellOrMoreStillHitsTheEdgeCells) {
  form = OpenWith(1, {KeyboardRecord(kKb, At(0), At(0), 2, 2, 20, 20, {{0, 0, 'a', 0}, {1, 1, 'b', 0}})},
                  0xFFFF, 25);
  auto* kb = Get<CQVFGadgetKeyboard>(form, kKb);
  EXPECT_EQ(kb->handlePen(QVFPEN_DOWN, 1, 1), 2);  // 1 - 25 < 0: column and row 0
  EXPECT_EQ((std::vector<int>{kb->cursorColumn(), kb->cursorRow()}), (std::vector<int>{0, 0}));
  EXPECT_EQ(kb->handlePen(QVFPEN_DOWN, 90, 90), 2);  // (90 - 25) / 20 = 3: the last, 1
  EXPECT_EQ((std::vector<int>{kb->cursorColumn(), kb->cursorRow()}), (std::vector<int>{1, 1}));
}

TEST_F(Keyboard, ShiftIsOneShotCapsLockStaysAndBothTypeThePlainCharacter) {
  struct Case {
    const char* what;
    bool shift, caps;
    std::vector<std::pair<int, int>> taps;
    const char* typed;
    bool shiftAfter;
  } cases[] = {
      {"shift", true, false, {{0, 0}, {0, 0}}, "Aa", false},
      {"caps", false, true, {{0, 0}, {0, 0}}, "AA", false},
      {"both", true, true, {{0, 0}, {0, 0}}, "aA", false},  // plain, then shift released: caps alone
      {"the Shift key", false, false, {{0, 1}, {0, 0}, {0, 0}}, "Aa", false},
      {"the Shift key twice", false, false, {{0, 1}, {0, 1}, {0, 0}}, "a", false},
      {"the Caps Lock key", false, false, {{1, 1}, {1, 0}, {0, 0}}, "bA", false},
      {"shifted digit", true, false, {{3, 1}, {3, 1}}, "1", false},  // '!' is not the entry's
  };
  for (const Case& c : cases) {
    CQVFGadgetKeyboard* kb = OpenKeyboard();
    if (c.shift) (void)kb->handleKey(CQVFGadgetKeyboard::kShiftKey, 1);
    if (c.caps) (void)kb->handleKey(CQVFGadgetKeyboard::kCapsLockKey, 1);
    for (auto [col, row] : c.taps) Tap(kb, col, row);
    EXPECT_EQ(Typed(), c.typed) << c.what;
    EXPECT_EQ(kb->shift(), c.shiftAfter) << c.what;
    if (std::string(c.what) == "shifted digit") { EXPECT_EQ(form->keys, (std::vector<uint16_t>{'!', '1'})); }
    forms()->closeForm(1);
    forms()->tick();
  }
}

TEST_F(Keyboard, HardwareLettersAreUpperCasedWhileShiftedWithoutReleasingShift) {
  CQVFGadgetKeyboard* kb = OpenKeyboard();
  EXPECT_EQ(form->handleKey('q', 0, 0), 1);
  (void)kb->handleKey(CQVFGadgetKeyboard::kShiftKey, 1);
  EXPECT_EQ(form->handleKey('q', 0, 0), 1);
  EXPECT_EQ(form->handleKey('7', 0, 0), 1);
  EXPECT_TRUE(kb->shift());
  EXPECT_EQ(Typed(), "qQ7");
  EXPECT_EQ(kb->translateKey('z', 0), 'Z');
  EXPECT_EQ(kb->translateKey('Z', 0), 'Z');
  EXPECT_EQ(kb->translateKey('%', 0), '%');
  EXPECT_EQ(kb->translateKey('z', 1), 'z');  // virtual keys as they are
  (void)kb->handleKey(CQVFGadgetKeyboard::kShiftKey, 1);
  EXPECT_EQ(kb->translateKey('z', 0), 'z');
}

TEST_F(Keyboard, EnterTypesTheCursorKeyAndAnswersTwo) {
  CQVFGadgetKeyboard* kb = OpenKeyboard();
  form->gadgets()->setFocus(kKb);
  EXPECT_EQ(form->handleKey(QVFKEY_RIGHT, 0, 1), 1);
  EXPECT_EQ(kb->handleKey(QVFKEY_ENTER, 1), 2);
  EXPECT_EQ(Typed(), "b");
  EXPECT_EQ(form->handleKey(QVFKEY_ENTER, 0, 1), 2);
  EXPECT_EQ(Typed(), "bb");
}

TEST_F(Keyboard, DrawsEachKeyInItsLookWithItsGlyphCentred) {
  std::vector<KeySpec> keys = Keys();
  keys[0].focused = kFocusedKey;
  keys[0].pressed = kPressedKey;
  keys[1].normalAlpha = 0;  // 'b' shows only its glyph, so its focus fill shows round it
  CQVFGadgetKeyboard* kb = OpenKeyboard(keys);
  FullFrame();
  const QVRect r = kb->screenRect();
  EXPECT_EQ(Px(r.x + 0, r.y + 0), 0x8888);
  EXPECT_EQ(Px(r.x + 6, r.y + 5), 0x8888);
  EXPECT_EQ(Px(r.x + 7, r.y + 5), kGlyphColour);  // 6 x 10 centred in 20 x 20: (7, 5)
  EXPECT_EQ(Px(r.x + 12, r.y + 14), kGlyphColour);
  EXPECT_EQ(Px(r.x + 13, r.y + 14), 0x8888);
  EXPECT_EQ(Px(r.x + 20, r.y + 0), kBlue);   // 'b' at alpha 0
  EXPECT_EQ(Px(r.x + 27, r.y + 5), kBlue);   // and its glyph takes the look's alpha too
  EXPECT_EQ(Px(r.x + 40, r.y + 0), 0x9999);  // the space bar: 50 wide from 40
  EXPECT_EQ(Px(r.x + 89, r.y + 19), 0x9999);
  EXPECT_EQ(Px(r.x + 90, r.y + 0), kBlue);
  EXPECT_EQ(Px(r.x + 45, r.y + 25), kBlue);         // the gap
  EXPECT_EQ(Px(r.x + 67, r.y + 25), kGlyphColour);  // '1'
  // Shifted, '1' is labelled '!', which the font lacks.
  (void)kb->handleKey(CQVFGadgetKeyboard::kShiftKey, 1);
  FullFrame();
  EXPECT_EQ(Px(r.x + 67, r.y + 25), 0x8888);
  (void)kb->handleKey(CQVFGadgetKeyboard::kShiftKey, 1);
  // Focused on 'a': its focused image; pressed: its pressed image.
  form->gadgets()->setFocus(kKb);
  FullFrame();
  EXPECT_EQ(Px(r.x + 0, r.y + 0), 0xAAAA);
  EXPECT_EQ(kb->handlePen(QVFPEN_DOWN, 10 + 5, 10 + 5), 2);
  FullFrame();
  EXPECT_EQ(Px(r.x + 0, r.y + 0), 0xBBBB);
  EXPECT_EQ(kb->handlePen(QVFPEN_MOVE, 10 + 200, 10 + 5), 2);
  // On 'b', which has no focused image: the cursor cell is filled with the focus colour.
  EXPECT_EQ(kb->handleKey(QVFKEY_RIGHT, 1), 1);
  FullFrame();
  EXPECT_EQ(Px(r.x + 0, r.y + 0), 0x8888);
  EXPECT_EQ(Px(r.x + 20, r.y + 0), kRed);
  EXPECT_EQ(Px(r.x + 39, r.y + 19), kRed);
  EXPECT_EQ(Px(r.x + 40, r.y + 0), 0x9999);
}

// The typed key reaches the form from inside the pen walk (a tap) or the focus walk (Enter);
// each hook takes away the keyboard, or more, before the keyboard looks at its shift again.
TEST_F(Keyboard, HooksThatRemoveTheKeyboardWhileItTypesTouchNoFreedNode) {
  struct Case {
    const char* what;
    bool enter;
    std::function<void(HookForm*)> hook;
    bool removes = true;  // else the form is closing, its gadgets left to its removal
  } cases[] = {
      {"remove the keyboard", false, [](HookForm* f) { (void)f->removeGadget(kKb); }},
      {"clear the gadgets", false, [](HookForm* f) { f->gadgets()->clear(); }},
      {"close and open above", false,
       [this](HookForm* f) {
         f->close();
         source->put(QVF_FORM_RECORD_TYPE, 2, FormRecord(FormSpec{}));
         EXPECT_EQ(forms()->openForm(2, new LogForm("above"), 0), 0);
       },
       false},
      {"remove the focused keyboard on Enter", true, [](HookForm* f) { (void)f->removeGadget(kKb); }},
      {"clear the gadgets on Enter", true, [](HookForm* f) { f->gadgets()->clear(); }},
  };
  for (const Case& c : cases) {
    CQVFGadgetKeyboard* kb = OpenKeyboard();
    (void)kb->handleKey(CQVFGadgetKeyboard::kShiftKey, 1);
    HookForm* f = form;
    int calls = 0;
    f->onKeyHook = [&, f](const CQVFKeyEvent&) {
      if (calls++ == 0) c.hook(f);
    };
    if (c.enter) {
      f->gadgets()->setFocus(kKb);
      (void)f->handleKey(QVFKEY_ENTER, 0, 1);
    } else {
      Tap(kb, 0, 0);
    }
    EXPECT_EQ(calls, 1) << c.what;
    if (c.removes) {
      EXPECT_EQ(f->getGadget(kKb), nullptr) << c.what;
      EXPECT_EQ(f->gadgets()->keyboardGadget(), nullptr) << c.what;
    } else {
      EXPECT_TRUE(f->isClosing()) << c.what;
      EXPECT_EQ(forms()->topFormId(), 2) << c.what;
      forms()->tick();  // the keyboard's form goes now
      EXPECT_EQ(forms()->findForm(1), nullptr);
    }
    forms()->closeAll();
    forms()->tick();
  }
}

TEST_F(Keyboard, SavedStateIsTheVisibleFlagAlone) {
  CQVFGadgetKeyboard* kb = OpenKeyboard();
  (void)kb->handleKey(CQVFGadgetKeyboard::kShiftKey, 1);
  const std::vector<uint8_t> bytes = Save(kb);
  EXPECT_EQ(bytes, std::vector<uint8_t>{1});
  ASSERT_EQ(Load(kb, {0}), 0);
  EXPECT_FALSE(kb->visible());
  EXPECT_TRUE(kb->shift());  // not saved, not touched
  EXPECT_EQ(Load(kb, bytes, 0), QVSTATUS_NODATA);
  EXPECT_FALSE(kb->visible());
}

TEST_F(Keyboard, AHandWrittenRecordReadsInItsFieldOrder) {
  // id 9, type 6, at (0, 0); 3 columns, 1 row, cells 20 x 10, font 300, 2 keys:
  // (0, 0) 'x' shifted 'y' normal 420/255 focused 422/128 pressed 423/64; (2, 0) 'z' no images.
  const std::vector<uint8_t> record = {0x00, 0x09, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                       0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x01,
                                       0x00, 0x14, 0x00, 0x0A, 0x01, 0x2C, 0x02, 0x00, 0x00, 0x78, 0x79, 0x01,
                                       0xA4, 0xFF, 0x01, 0xA6, 0x80, 0x01, 0xA7, 0x40, 0x02, 0x00, 0x7A, 0x00,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(record.size(), 31u + 2 * 13);
  form = OpenWith(1, {record});
  auto* kb = Get<CQVFGadgetKeyboard>(form, kKb);
  ASSERT_NE(kb, nullptr);
  EXPECT_STREQ(kb->name(), "gdtKybd");
  EXPECT_EQ((std::vector<int>{kb->getRect().w, kb->getRect().h}), (std::vector<int>{60, 10}));
  const QVFKeyboardKey* x = kb->keyAt(0, 0);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ((std::vector<int>{x->character, x->shifted, x->normalImage, x->normalAlpha, x->focusedImage,
                              x->focusedAlpha, x->pressedImage, x->pressedAlpha}),
            (std::vector<int>{'x', 'y', 420, 255, 422, 128, 423, 64}));
  EXPECT_EQ(kb->keyAt(1, 0), nullptr);  // a 20 x 20 image in 20 x 10 cells: one column
  ASSERT_NE(kb->keyAt(2, 0), nullptr);
  EXPECT_EQ(kb->keyAt(2, 0)->shifted, 'z');
}

}  // namespace
