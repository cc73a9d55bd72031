// The game's buttons and keyboard keys: the board button's and the image button's sizes, the
// board button's tiles, the image button's looks, caption and alphas, the press by pen and
// Enter, the caption setters, the saved state of both (a hand-written fixture, every cut);
// the keyboard key's rectangle, hit test, pictures and saved state.
#include <gtest/gtest.h>

#include "game/app_gadget_boardbutton.h"
#include "game/app_gadget_keyboardbutton.h"
#include "game/app_gadget_mybutton.h"
#include "tests/game/widgets_env.h"

using namespace vzwidgets;

namespace {

constexpr uint16_t kWhite = 0xFFFF;
constexpr uint16_t kFocus = 460;  // 40 x 20

// The three looks use disjoint picture numbers, so the colour of one pixel tells which look and
// which piece was drawn. A minWidth of 0xFFFF stands for no minimum: "AB" then keeps its natural
// 12 px.
QVFButtonDesc Part(const WCHAR* caption, QVFPieces3 normal = {450, 451, 452}, uint16_t font = kFont,
                   uint16_t minWidth = 0xFFFF) {
  QVFButtonDesc b{};
  b.caption = caption;
  b.normal = normal;
  b.pressed = {453, 454, 455};
  b.focused = {456, 457, 458};
  // Full alpha in every look keeps drawn pixels equal to their picture's own colour; the alpha
  // test lowers only normalAlpha.
  b.normalAlpha = b.pressedAlpha = b.focusedAlpha = 255;
  b.font = font;
  b.minWidth = minWidth;
  return b;
}

// Make() builds a gadget on a form from a copied part and keeps that copy in parts for the rest of
// the test. DrawAlone() then draws one gadget without the form, so a test can choose the caller's
// alpha itself.
class Buttons : public WidgetEnv {
 protected:
  // The gadget's description holds a pointer to the part, so the copy must not move. Each one sits
  // in its own heap block, and growth of the vector moves only the owning pointers. Callers may
  // therefore pass a temporary. Align 0 puts x at the left edge, 1 at the centre and 2 at the
  // right edge.
  template <class B>
  B* Make(LogForm* f, const QVFButtonDesc& part, int16_t x = 20, int16_t y = 40, uint32_t align = 0,
          int16_t padding = 0, uint16_t id = 5) {
    parts.push_back(std::make_unique<QVFButtonDesc>(part));
    return Add<B>(f, Desc(id, x, y, parts.back().get(), align, padding));
  }
  // Draws the gadget alone at that alpha over the background.
  void DrawAlone(CQVFGadget* g, uint8_t alpha) {
    const QVRect r = g->screenRect();
    // The whole screen is marked for drawing and covered with an opaque background first. Without
    // that, a translucent gadget would blend with pixels left by an earlier draw, and the colour
    // checks would depend on test order.
    gfx()->requestFullRedraw();
    gfx()->fillRect(0, 0, 240, 320, 0, 255, kBackground);
    g->drawInto(alpha);
    gfx()->flush();
    (void)r;
  }
  std::vector<std::unique_ptr<QVFButtonDesc>> parts;
};

}  // namespace

// With images, the width is the focus image, plus enough 10 px middles to cover the caption, plus
// the right image: 36 px of text needs 4 middles, so 40 + 40 + 4 = 84. The minimum width applies
// only when it is larger, and padding counts twice: 12 + 2 * 3 = 18. Alignment then shifts x by
// half or all of the width: 100 - 6 = 94, 100 - 12 = 88.
TEST_F(Buttons, BoardButtonSizeFollowsCaptionImagesMinimumWidthAndPadding) {
  LogForm* f = Open();
  // For the board button the left slot of the normal set holds the focus image. The middle and
  // right pieces add width only when there is a caption, which is why "all" without one still
  // measures 40.
  const QVFPieces3 none{kNoBlob, kNoBlob, kNoBlob}, focusOnly{kFocus, kNoBlob, kNoBlob},
      all{kFocus, 451, 452}, noRight{kFocus, 451, kNoBlob};
  struct Case {
    const char* what;
    const WCHAR* caption;
    QVFPieces3 images;
    uint16_t font, minWidth;
    int16_t padding;
    uint32_t align;
    int x, w, h;
  } cases[] = {
      {"no caption: the font's height", nullptr, none, kFont, 0xFFFF, 0, 0, 100, 0, 10},
      {"no font: nothing measured", u"AB", none, 0xFFFF, 0xFFFF, 0, 0, 100, 0, 0},
      {"the caption in its font", u"AB", none, kFont, 0xFFFF, 0, 0, 100, 12, 10},
      {"the focus image alone", u"AB", focusOnly, kFont, 0xFFFF, 0, 0, 100, 40, 20},
      {"no caption: the focus image", nullptr, all, kFont, 0xFFFF, 0, 0, 100, 40, 20},
      {"30 px: 3 middles", u"AAAAA", all, kFont, 0xFFFF, 0, 0, 100, 74, 20},
      {"36 px: 4 middles", u"AAAAAA", all, kFont, 0xFFFF, 0, 0, 100, 84, 20},
      {"no right image counts 0", u"AB", noRight, kFont, 0xFFFF, 0, 0, 100, 60, 20},
      {"minimum width above", u"AB", none, kFont, 100, 0, 0, 100, 100, 10},
      {"minimum width below", u"AB", focusOnly, kFont, 10, 0, 0, 100, 40, 20},
      {"padding on both sides", u"AB", none, kFont, 0xFFFF, 3, 0, 100, 18, 16},
      {"centred", u"AB", none, kFont, 0xFFFF, 0, 1, 94, 12, 10},
      {"right", u"AB", none, kFont, 0xFFFF, 0, 2, 88, 12, 10},
  };
  // All the buttons of this table stay on one form, so each gets an id of its own.
  uint16_t id = 10;
  for (const Case& c : cases) {
    QVFButtonDesc part = Part(c.caption, c.images, c.font, c.minWidth);
    auto* b = Make<CAppGadgetBoardButton>(f, part, 100, 30, c.align, c.padding, id++);
    const QVRect r = b->getRect();
    EXPECT_EQ(r.x, c.x) << c.what;
    EXPECT_EQ(r.y, 30) << c.what;
    EXPECT_EQ(r.w, c.w) << c.what;
    EXPECT_EQ(r.h, c.h) << c.what;
  }
}

// The width stays 60 whatever the caption: twenty letters would need 120 px and still get 60. Only
// padding widens it, 60 + 2 * 2 = 64. The height comes from the images, 12, or from the font, 10,
// when there are none. Centring moves x by half the shared width, 100 - 30 = 70.
TEST_F(Buttons, ImageButtonsOfAModeShareOneWidth) {
  LogForm* f = Open();
  const QVFPieces3 none{kNoBlob, kNoBlob, kNoBlob};
  struct Case {
    const char* what;
    const WCHAR* caption;
    QVFPieces3 images;
    uint16_t minWidth;
    int16_t padding;
    uint32_t align;
    int x, w, h;
  } cases[] = {
      {"a caption", u"AB", {450, 451, 452}, 0xFFFF, 0, 0, 100, 60, 12},
      {"a long caption", u"AAAAAAAAAAAAAAAAAAAA", {450, 451, 452}, 0xFFFF, 0, 0, 100, 60, 12},
      {"no caption", nullptr, {450, 451, 452}, 0xFFFF, 0, 0, 100, 60, 12},
      {"the minimum width is not used", u"AB", {450, 451, 452}, 200, 0, 0, 100, 60, 12},
      {"padding", u"AB", {450, 451, 452}, 0xFFFF, 2, 0, 100, 64, 16},
      {"no images: the font's height", u"AB", none, 0xFFFF, 0, 0, 100, 60, 10},
      {"centred", u"AB", {450, 451, 452}, 0xFFFF, 0, 1, 70, 60, 12},
  };
  uint16_t id = 10;
  for (const Case& c : cases) {
    auto* b = Make<CAppGadgetMyButton>(f, Part(c.caption, c.images, kFont, c.minWidth), 100, 30, c.align,
                                       c.padding, id++);
    const QVRect r = b->getRect();
    EXPECT_EQ(r.x, c.x) << c.what;
    EXPECT_EQ(r.w, c.w) << c.what;
    EXPECT_EQ(r.h, c.h) << c.what;
  }
}

// Character n starts at x0 + 14 * n, so B, the third, is at 28 and 3 at 42. A cell is 10 wide,
// which leaves 4 px of background before the next. The part has no images, so whatever is not
// background comes from the tiles.
TEST_F(Buttons, BoardButtonSpellsItsCaptionAsTiles) {
  LogForm* f = Open();
  auto* b = Make<CAppGadgetBoardButton>(f, Part(u"A B3", {kNoBlob, kNoBlob, kNoBlob}));
  Redraw();
  // The sample points are relative to the button's place on the screen, because Px() reads screen
  // pixels.
  const QVRect r = b->screenRect();
  // Cells 10 x 13 from (x + 5, y + 4), a step of 14; letters 2 below the cell's top.
  const int x0 = r.x + 5, y0 = r.y + 4;
  struct Case {
    const char* what;
    int x, y;
    uint16_t want;
  } cases[] = {
      {"A: cell's corner", x0, y0, kWhite},
      {"A: cell's far corner", x0 + 9, y0 + 12, kWhite},
      {"A: past the cell", x0 + 10, y0, kBackground},
      {"A: the letter centred", x0 + 1, y0 + 2, Tint(150)},
      {"A: beside the letter", x0, y0 + 2, kWhite},
      {"A: above the letter", x0 + 1, y0 + 1, kWhite},
      {"space: no cell", x0 + 14, y0, kBackground},
      {"space: no cell inside", x0 + 18, y0 + 6, kBackground},
      {"B: the third step", x0 + 28, y0, kWhite},
      {"B: its letter", x0 + 29, y0 + 2, Tint(151)},
      {"3: a cell", x0 + 42, y0, kWhite},
      {"3: the board font's glyph", x0 + 43, y0 + 2, Tint(151)},
      {"no cell after the caption", x0 + 56, y0, kBackground},
  };
  for (const Case& c : cases) EXPECT_EQ(Px(c.x, c.y), c.want) << c.what;
}

// The width a menu's focus frame must cover: the tiles, with the first cell's margin on both sides.
TEST_F(Buttons, BoardButtonTilesWidthCoversEveryCellWithItsMargins) {
  LogForm* f = Open();
  const struct {
    const WCHAR* caption;
    int32_t want;
  } cases[] = {
      {nullptr, 0},
      {u"", 0},
      {u"A", 5 + 10 + 5},
      {u"A B3", 5 + 3 * 14 + 10 + 5},  // a space keeps its step
      {u"TOSS-UPS ONLY", 5 + 12 * 14 + 10 + 5},
  };
  uint16_t id = 10;
  for (const auto& c : cases) {
    auto* b = Make<CAppGadgetBoardButton>(f, Part(c.caption, {kNoBlob, kNoBlob, kNoBlob}), 0, 0, 0, 0, id++);
    // The message names the case by its expected width, since a UTF-16 caption cannot be streamed
    // as readable text into a narrow message.
    EXPECT_EQ(b->tilesWidth(), c.want) << "the caption whose tiles take " << c.want;
  }
}

// The focus image reserves its 40 x 20 space at all times but is drawn only while focused. The
// points (20, 40) and (59, 59) are its first and last pixels. A button without that image looks
// the same focused or not.
TEST_F(Buttons, BoardButtonShowsFocusOnlyByItsImage) {
  LogForm* f = Open();
  auto* withImage =
      Make<CAppGadgetBoardButton>(f, Part(nullptr, {kFocus, kNoBlob, kNoBlob}), 20, 40, 0, 0, 5);
  // At y 100 this button lies clear of the first one, which ends at y 59, so neither can colour
  // the other's sample point.
  auto* without = Make<CAppGadgetBoardButton>(f, Part(u"AB", {kNoBlob, kNoBlob, kNoBlob}), 20, 100, 0, 0, 6);
  Redraw();
  EXPECT_EQ(Px(20, 40), kBackground);
  withImage->setFocused(true);
  Redraw();
  EXPECT_EQ(Px(20, 40), Tint(kFocus));
  EXPECT_EQ(Px(59, 59), Tint(kFocus));
  withImage->setFocused(false);
  without->setFocused(true);
  Redraw();
  EXPECT_EQ(Px(20, 40), kBackground);
  EXPECT_EQ(Px(21, 101), kBackground);  // no focus-colour fill
}

// A pressed button takes the pressed set, then the focus set if it is focused, then the normal
// one; a missing set falls through to the next. So pressed and focused without a pressed set shows
// 456, not 450.
TEST_F(Buttons, ImageButtonPicksItsLook) {
  const QVFPieces3 none{kNoBlob, kNoBlob, kNoBlob};
  struct Case {
    const char* what;
    bool pressed, focused;
    bool pressedSet, focusSet;
    uint16_t left;
  } cases[] = {
      {"normal", false, false, true, true, 450},
      {"pressed", true, false, true, true, 453},
      {"pressed without a pressed set", true, false, false, true, 450},
      {"focused", false, true, true, true, 456},
      {"focused without a focus set", false, true, true, false, 450},
      {"pressed and focused", true, true, true, true, 453},
      {"pressed and focused, no pressed set", true, true, false, true, 456},
  };
  for (const Case& c : cases) {
    LogForm* f = Open();
    // The caption is needed for the later samples: a button without one draws only its left cap,
    // and the middle and right pieces would not be there to check.
    QVFButtonDesc part = Part(u"A");
    if (!c.pressedSet) part.pressed = none;
    if (!c.focusSet) part.focused = none;
    auto* b = Make<CAppGadgetMyButton>(f, part);
    const QVRect r = b->getRect();
    // The press goes in through the pen, one pixel inside the corner, so the look is tested with
    // the state a real press leaves. If the press were refused, the picture checks would mean
    // nothing, hence the assert.
    if (c.pressed) ASSERT_EQ(b->handlePen(QVFPEN_DOWN, int16_t(r.x + 1), int16_t(r.y + 1)), 1) << c.what;
    b->setFocused(c.focused);
    Redraw();
    const QVRect s = b->screenRect();
    EXPECT_EQ(Px(s.x, s.y), Tint(c.left)) << c.what;
    // The left cap is 4 wide, so x + 5 falls in the first middle, and x + 59 is the last column of
    // the right cap. Row 0 lies above the caption's glyph, which starts one pixel lower.
    EXPECT_EQ(Px(s.x + 5, s.y), Tint(uint16_t(c.left + 1))) << c.what;
    EXPECT_EQ(Px(s.x + 59, s.y), Tint(uint16_t(c.left + 2))) << c.what;
    CloseAll();
  }
}

// The caption is centred in the whole button: one 6 x 10 letter in 60 x 12 starts at ((60 - 6) /
// 2, (12 - 10) / 2) = (27, 1) and ends before x 33.
TEST_F(Buttons, ImageButtonRepeatsItsMiddleUpToTheRightCapAndCentresTheCaption) {
  LogForm* f = Open();
  auto* b = Make<CAppGadgetMyButton>(f, Part(u"A"));
  // The buttons stand 40 px apart, so their 12 px rows cannot overlap. Without a caption, or
  // without a right cap, only the left cap is drawn. That is sampled at x 24, the first pixel
  // after the cap, and at (47, 121), where the centred letter would have begun.
  auto* bare = Make<CAppGadgetMyButton>(f, Part(nullptr), 20, 80, 0, 0, 6);
  auto* noRight = Make<CAppGadgetMyButton>(f, Part(u"A", {450, 451, kNoBlob}), 20, 120, 0, 0, 7);
  Redraw();
  const QVRect s = b->screenRect();
  struct Case {
    const char* what;
    int x, y;
    uint16_t want;
  } cases[] = {
      {"left cap", s.x + 3, s.y + 6, Tint(450)},
      {"first middle", s.x + 4, s.y + 6, Tint(451)},
      {"last middle, under the right cap's left", s.x + 55, s.y + 6, Tint(451)},
      {"right cap", s.x + 56, s.y + 6, Tint(452)},
      {"right cap's end", s.x + 59, s.y + 11, Tint(452)},
      // 52 between the caps is no whole number of 10-wide middles: the last stands against the
      // cap rather than running on past the button's end.
      {"no middle past the right cap", s.x + 60, s.y + 6, kBackground},
      {"nor further on", s.x + 63, s.y + 6, kBackground},
      {"the caption's glyph", s.x + 27, s.y + 1, Tint(kFont)},
      {"left of the glyph", s.x + 26, s.y + 1, Tint(451)},
      {"right of the glyph", s.x + 33, s.y + 1, Tint(451)},
      {"no caption: the left cap", 20, 80, Tint(450)},
      {"no caption: nothing after it", 24, 80, kBackground},
      {"no right cap: the left cap", 20, 120, Tint(450)},
      {"no right cap: no middle", 24, 120, kBackground},
      {"no right cap: no caption", 47, 121, kBackground},
  };
  for (const Case& c : cases) EXPECT_EQ(Px(c.x, c.y), c.want) << c.what;
  (void)bare;
  (void)noRight;
}

// The two alphas combine as look + caller - 255, with nothing drawn at 0. A look at 200 under a
// caller at 55 gives exactly 0, while 255 with 155 leaves 155, a blend. A disabled button puts 100
// in place of the look's alpha, so its look alpha of 10 does not hide it: 100 + 255 - 255 = 100.
TEST_F(Buttons, ImageButtonAlphaCombinesItsLookOrTheDisabledAlphaWithTheCallers) {
  struct Case {
    const char* what;
    bool enabled;
    uint8_t lookAlpha, callerAlpha;
    int drawn;  // 0 nothing, 1 blended, 2 full
  } cases[] = {
      {"full", true, 255, 255, 2},
      {"the form's fade", true, 255, 155, 1},
      {"the look's alpha", true, 200, 255, 1},
      {"faded out by both", true, 200, 55, 0},
      {"disabled", false, 255, 255, 1},
      {"disabled in the form's fade: 100 + 155 - 255", false, 255, 155, 0},
      {"disabled ignores the look's alpha", false, 10, 255, 1},
  };
  for (const Case& c : cases) {
    LogForm* f = Open();
    QVFButtonDesc part = Part(u"A");
    part.normalAlpha = c.lookAlpha;
    auto* b = Make<CAppGadgetMyButton>(f, part);
    b->setEnabled(c.enabled);
    DrawAlone(b, c.callerAlpha);
    const QVRect s = b->screenRect();
    const uint16_t px = Px(s.x, s.y);
    if (c.drawn == 0) EXPECT_EQ(px, kBackground) << c.what;
    // A blended pixel is only required to differ from both the background and the full picture
    // colour, so the test does not depend on how the blend rounds.
    if (c.drawn == 1) EXPECT_TRUE(px != kBackground && px != Tint(450)) << c.what << " " << px;
    if (c.drawn == 2) EXPECT_EQ(px, Tint(450)) << c.what;
    CloseAll();
  }
}

// Neither button has a caption, so beyond the 4 px left cap no picture covers the box, and a fill
// would show at (30, 45) or (30, 85). Where the fill is used, the normal left cap is still drawn
// over it.
TEST_F(Buttons, ImageButtonFillsTheFocusColourOnlyWithoutAFocusSet) {
  LogForm* f = Open();
  QVFButtonDesc noSet = Part(nullptr);
  noSet.focused = {kNoBlob, kNoBlob, kNoBlob};
  auto* with = Make<CAppGadgetMyButton>(f, Part(nullptr), 20, 40, 0, 0, 5);
  auto* without = Make<CAppGadgetMyButton>(f, noSet, 20, 80, 0, 0, 6);
  with->setFocused(true);
  DrawAlone(with, 255);
  EXPECT_EQ(Px(30, 45), kBackground);
  EXPECT_EQ(Px(20, 40), Tint(456));
  with->setFocused(false);
  without->setFocused(true);
  DrawAlone(without, 255);
  EXPECT_EQ(Px(30, 85), 0xF800);
  EXPECT_EQ(Px(20, 80), Tint(450));
}

// An answer of 1 means the button used the event and 2 that it did not. Moving off the button
// drops the press for good: coming back does not restore it, so the release there answers 2 and
// posts nothing. A move on the button keeps the press but still answers 2.
TEST_F(Buttons, OnlyAReleaseOnTheButtonAfterAPressOnItFires) {
  struct Step {
    uint32_t type;
    int x, y;
    QVStatus answer;
    bool pressed;
  };
  constexpr uint32_t D = QVFPEN_DOWN, U = QVFPEN_UP, M = QVFPEN_MOVE;
  // The button covers (20, 40) to (80, 52), edges included.
  struct Case {
    const char* what;
    std::vector<Step> steps;
    size_t fired;
  } cases[] = {
      {"tap", {{D, 30, 45, 1, true}, {U, 30, 45, 1, false}}, 1},
      {"tap on the near corner", {{D, 20, 40, 1, true}, {U, 20, 40, 1, false}}, 1},
      {"tap on the far corner", {{D, 80, 52, 1, true}, {U, 80, 52, 1, false}}, 1},
      {"just outside", {{D, 81, 52, 2, false}, {U, 81, 52, 2, false}}, 0},
      {"up outside after a press", {{D, 30, 45, 1, true}, {U, 30, 53, 2, false}}, 0},
      {"down, off, back, up",
       {{D, 30, 45, 1, true}, {M, 90, 45, 2, false}, {M, 30, 45, 2, false}, {U, 30, 45, 2, false}},
       0},
      {"moving on it keeps the press",
       {{D, 30, 45, 1, true}, {M, 40, 50, 2, true}, {U, 40, 50, 1, false}},
       1},
      {"up without a press", {{U, 30, 45, 2, false}}, 0},
  };
  // Both button classes run the same steps. The board button gets the 12 px high picture 453 and a
  // minimum width of 60, so it covers the same box as the image button.
  for (int kind = 0; kind < 2; ++kind)
    for (const Case& c : cases) {
      LogForm* f = Open();
      posted.clear();
      CAppGameButton* b =
          kind == 0 ? static_cast<CAppGameButton*>(Make<CAppGadgetMyButton>(f, Part(u"A")))
                    : Make<CAppGadgetBoardButton>(f, Part(u"AB", {453, kNoBlob, kNoBlob}, kFont, 60));
      // The steps use fixed coordinates, so they only mean what their names say if the button is
      // exactly 60 x 12. The far edge counts as inside: 20 + 60 = 80 hits and 81 misses.
      ASSERT_EQ(b->getRect().w, 60);
      ASSERT_EQ(b->getRect().h, 12);
      for (const Step& s : c.steps) {
        EXPECT_EQ(b->handlePen(s.type, int16_t(s.x), int16_t(s.y)), s.answer) << c.what << " " << kind;
        EXPECT_EQ(b->pressed(), s.pressed) << c.what << " " << kind;
      }
      EXPECT_EQ(posted.size(), c.fired) << c.what << " " << kind;
      // A fired button posts its id, here Make()'s default of 5.
      if (!posted.empty()) EXPECT_EQ(posted[0], 5) << c.what;
      CloseAll();
    }
}

// Key 13 fires only with flag 1. Flags 0 and 2 and the other keys answer 2 and post nothing, so an
// Enter that arrives with several flags cannot fire the button twice.
TEST_F(Buttons, OnlyAVirtualEnterFires) {
  struct Case {
    uint16_t key;
    uint8_t flag;
    QVStatus answer;
    size_t fired;
  } cases[] = {{13, 1, 1, 1}, {13, 0, 2, 0}, {'A', 1, 2, 0}, {8, 1, 2, 0}, {13, 2, 2, 0}};
  LogForm* f = Open();
  auto* image = Make<CAppGadgetMyButton>(f, Part(u"A"), 20, 40, 0, 0, 5);
  auto* board = Make<CAppGadgetBoardButton>(f, Part(u"A"), 20, 80, 0, 0, 6);
  // A braced list in a range-for needs one element type, so both pointers are cast to the shared
  // base.
  for (CAppGameButton* b : {static_cast<CAppGameButton*>(image), static_cast<CAppGameButton*>(board)})
    for (const Case& c : cases) {
      posted.clear();
      EXPECT_EQ(b->handleKey(c.key, c.flag), c.answer) << c.key << "/" << int(c.flag);
      EXPECT_EQ(posted.size(), c.fired) << c.key << "/" << int(c.flag);
    }
}

TEST_F(Buttons, FocusFollowsTheEnabledFlag) {
  LogForm* f = Open();
  auto* b = Make<CAppGadgetMyButton>(f, Part(u"A"));
  EXPECT_TRUE(b->enabled());
  EXPECT_TRUE(b->acceptsFocus());
  b->setEnabled(false);
  EXPECT_FALSE(b->acceptsFocus());
}

// The rows run in order on one button, each starting from the caption the row before left. The
// missing string therefore has "ANNA WON" to clear. Widths are 6 px a letter: 4 * 6 = 24, 8 * 6 =
// 48, 3 * 6 = 18, and 0 for an empty caption.
TEST_F(Buttons, CaptionSettersResizeTheBoardButton) {
  PutString(700, "SPIN");
  LogForm* f = Open();
  auto* b = Make<CAppGadgetBoardButton>(f, Part(u"AB", {kNoBlob, kNoBlob, kNoBlob}));
  struct Case {
    const char* what;
    std::function<void()> act;
    const char* caption;
    int w;
  } cases[] = {
      {"a resource string", [&] { b->setValue(700); }, "SPIN", 24},
      {"a token replaced",
       [&] {
         b->setText(u"#n WON");
         b->replaceText(u"#n", u"ANNA");
       },
       "ANNA WON", 48},
      {"a missing string clears", [&] { b->setValue(701); }, "", 0},
      {"a text", [&] { b->setText(u"ABC"); }, "ABC", 18},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(Narrow(b->getText()), c.caption) << c.what;
    EXPECT_EQ(b->getRect().w, c.w) << c.what;
  }
}

TEST_F(Buttons, SavedStateIsEnabledMinimumWidthAndCaption) {
  LogForm* f = Open();
  auto* b = Make<CAppGadgetBoardButton>(f, Part(u"AB", {kNoBlob, kNoBlob, kNoBlob}), 20, 40, 0, 0, 5);
  // The record is the enabled byte, the minimum width, the caption's length and its UTF-16 units,
  // high byte first. The length 3 counts the closing zero as well as A and B, so the whole takes 1
  // + 2 + 2 + 6 = 11 bytes.
  const std::vector<uint8_t> fixture = {0x01, 0xFF, 0xFF, 0x00, 0x03, 0x00, 0x41, 0x00, 0x42, 0x00, 0x00};
  EXPECT_EQ(Save(b), fixture);
  // This button differs from the fixture in caption, minimum width and enabled flag, so a field
  // written before a failed read was noticed would show up.
  auto* other =
      Make<CAppGadgetBoardButton>(f, Part(u"ZZZ", {kNoBlob, kNoBlob, kNoBlob}, kFont, 50), 20, 80, 0, 0, 6);
  other->setEnabled(false);
  // Every cut answers a status and changes nothing.
  for (size_t n = 0; n < fixture.size(); ++n) {
    EXPECT_LT(Load(other, fixture, n), 0) << n;
    EXPECT_EQ(Narrow(other->getText()), "ZZZ") << n;
    EXPECT_FALSE(other->enabled()) << n;
    EXPECT_EQ(other->minWidth(), 50) << n;
  }
  // The count of bytes used must be the exact record length, because the next reader starts there.
  uint16_t used = 0;
  EXPECT_EQ(Load(other, fixture, SIZE_MAX, &used), 0);
  EXPECT_EQ(used, fixture.size());
  EXPECT_EQ(Narrow(other->getText()), "AB");
  EXPECT_TRUE(other->enabled());
  EXPECT_EQ(other->minWidth(), 0xFFFF);
  // Loading measures the button again: with the minimum of 50 gone, the width falls back to the
  // caption's 12.
  EXPECT_EQ(other->getRect().w, 12);
  // Length 0 keeps the caption; an unterminated caption is terminated.
  EXPECT_EQ(Load(other, {0x00, 0x00, 0x32, 0x00, 0x00}), 0);
  EXPECT_EQ(Narrow(other->getText()), "AB");
  EXPECT_FALSE(other->enabled());
  EXPECT_EQ(other->getRect().w, 50);
  EXPECT_EQ(Load(other, {0x01, 0xFF, 0xFF, 0x00, 0x02, 0x00, 0x43, 0x00, 0x44}), 0);
  EXPECT_EQ(Narrow(other->getText()), "CD");
  // The image button's record is the same.
  auto* image = Make<CAppGadgetMyButton>(f, Part(u"AB"), 20, 120, 0, 0, 7);
  // The image button stands elsewhere and has another id, yet it saves the same bytes: position
  // and id are not part of the record.
  EXPECT_EQ(Save(image), fixture);
}

// ---------------------------------------------------------------------------------------------
// Keyboard keys.

namespace {
class Keys : public WidgetEnv {
 protected:
  // The key is owned by the test and belongs to no form. It has a panel origin of (5, 100) but no
  // keyboard object, so the default position (10, 20) ends up at (15, 120) on the screen.
  std::unique_ptr<CAppGadgetKeyboardButton> Key(uint16_t letter, int16_t x = 10, int16_t y = 20) {
    auto k = std::make_unique<CAppGadgetKeyboardButton>(&app);
    k->setup(letter, x, y);
    k->setKeyboard(nullptr, 5, 100);
    return k;
  }
};
}  // namespace

TEST_F(Keys, RectangleIsThePanelOriginPlusThePositionInThePicturesSize) {
  EXPECT_TRUE(SameRect(Key('C')->rect(), QVRect{15, 120, 20, 24}));
  EXPECT_TRUE(SameRect(Key(CAppGadgetKeyboardButton::kDeleteLetter)->rect(), QVRect{15, 120, 30, 24}));
}

// A hit needs 15 < x < 35 and 120 < y < 144, so even the left column and top row that the picture
// covers are misses. This differs from the buttons above, whose edges count as inside.
TEST_F(Keys, HitTestExcludesTheEdges) {
  auto k = Key('C');  // (15, 120) to (35, 144)
  struct Case {
    int x, y;
    bool hit;
  } cases[] = {{15, 130, false}, {16, 130, true},  {25, 120, false}, {25, 121, true}, {34, 143, true},
               {35, 130, false}, {25, 144, false}, {16, 121, true},  {0, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(k->hitTest(int16_t(c.x), int16_t(c.y)), c.hit) << c.x << "," << c.y;
}

// Pressed wins over highlighted, and a disabled key blends its plain picture. The delete key,
// letter 91, has pictures of its own and no glyph, so its picture shows where a letter's glyph
// would be. For C the glyph is 3097 + 67 = 3164, placed at (12 / 2, 14 / 2) = (6, 7).
TEST_F(Keys, DrawsItsPictureByStateAndTheGlyphCentred) {
  struct Case {
    const char* what;
    uint16_t letter;
    bool pressed, highlighted, disabled;
    uint16_t picture;
  } cases[] = {
      {"plain", 'C', false, false, false, 475},
      {"pressed", 'C', true, false, false, 476},
      {"highlighted", 'C', false, true, false, 477},
      {"pressed and highlighted", 'C', true, true, false, 476},
      {"disabled", 'C', false, false, true, 475},
      {"delete", 91, false, false, false, 481},
      {"delete pressed", 91, true, true, false, 482},
      {"delete highlighted", 91, false, true, false, 483},
      {"delete disabled", 91, false, false, true, 481},
  };
  for (const Case& c : cases) {
    auto k = Key(c.letter);
    k->setPressed(c.pressed);
    k->setHighlighted(c.highlighted);
    k->setDisabled(c.disabled);
    // A key draws only where the screen is dirty, so each case has to mark all of it before
    // drawing.
    gfx()->requestFullRedraw();
    gfx()->fillRect(0, 0, 240, 320, 0, 255, kBackground);
    k->draw();
    gfx()->flush();
    const QVRect r = k->rect();
    const uint16_t corner = Px(r.x, r.y), glyph = Px(r.x + 6, r.y + 7);
    if (c.disabled) {
      EXPECT_TRUE(corner != kBackground && corner != Tint(c.picture)) << c.what;
    } else {
      EXPECT_EQ(corner, Tint(c.picture)) << c.what;
      EXPECT_EQ(Px(r.x + r.w - 1, r.y + r.h - 1), Tint(c.picture)) << c.what;
    }
    if (c.letter == 91) {
      if (!c.disabled) EXPECT_EQ(glyph, Tint(c.picture)) << c.what;
    } else {
      // Glyph 3097 + 'C' at ((20 - 8) / 2, (24 - 11 + 1) / 2).
      if (!c.disabled) EXPECT_EQ(glyph, Tint(3164)) << c.what;
      if (!c.disabled) EXPECT_EQ(Px(r.x + 5, r.y + 7), Tint(c.picture)) << c.what;
      if (!c.disabled) EXPECT_EQ(Px(r.x + 6, r.y + 6), Tint(c.picture)) << c.what;
      // A disabled key still shows its letter. Both pixels are blended, so they are only compared
      // with each other.
      if (c.disabled) EXPECT_NE(glyph, corner) << c.what;
    }
  }
}

TEST_F(Keys, DrawsOnlyWhereDirty) {
  auto k = Key('C');
  gfx()->fillRect(0, 0, 240, 320, 0, 255, kBackground);
  gfx()->flush();
  // The fill and flush above must leave no dirty area behind, or the key would draw and the
  // background check below would fail.
  CleanRegion(gfx());
  EXPECT_FALSE(k->isDirty());
  k->draw();
  gfx()->flush();
  EXPECT_EQ(Px(15, 120), kBackground);
  // Marking the key is followed by working out the masks; only after both steps does the test
  // expect the key to report itself dirty and draw.
  k->markDirty();
  ASSERT_TRUE(gfx()->computeUncoveredMasks());  // as the frame's drawing does
  EXPECT_TRUE(k->isDirty());
  k->draw();
  gfx()->flush();
  EXPECT_EQ(Px(15, 120), Tint(475));
}

TEST_F(Keys, SavedStateFixtureAndDamage) {
  auto k = Key('C');
  k->setDisabled(true);
  k->setHighlighted(true);
  // After the first byte come x, y and the letter, 16 bits each with the high byte first, then two
  // single bytes. The position is the one given to setup(), 10 and 20, without the panel origin.
  const std::vector<uint8_t> fixture = {0x01, 0x00, 0x0A, 0x00, 0x14, 0x00, 0x43, 0x01, 0x00};
  EXPECT_EQ(Save(k.get()), fixture);
  // Letter, position and flags all differ from the fixture, so a cut record that was partly
  // applied would be seen.
  auto fresh = Key('Q', 1, 2);
  for (size_t n = 0; n < fixture.size(); ++n) {
    EXPECT_LT(Load(fresh.get(), fixture, n), 0) << n;
    EXPECT_EQ(fresh->letter(), 'Q') << n;
    EXPECT_EQ(fresh->x(), 1) << n;
    EXPECT_FALSE(fresh->disabled()) << n;
  }
  // Letters run from A to 91, the delete key. The bad values include the neighbours on both sides,
  // '@' (64) and 92, a lower-case letter, and 0x4100, which is 'A' with its bytes swapped.
  for (uint16_t bad : {uint16_t(0), uint16_t('@'), uint16_t(92), uint16_t('a'), uint16_t(0x4100)}) {
    std::vector<uint8_t> damaged = fixture;
    damaged[5] = uint8_t(bad >> 8);
    damaged[6] = uint8_t(bad);
    EXPECT_EQ(Load(fresh.get(), damaged), QVSTATUS_BADSTATE) << bad;
    EXPECT_EQ(fresh->letter(), 'Q') << bad;
  }
  EXPECT_EQ(Load(fresh.get(), fixture), 0);
  EXPECT_EQ(fresh->letter(), 'C');
  EXPECT_EQ(fresh->x(), 10);
  EXPECT_EQ(fresh->y(), 20);
  EXPECT_TRUE(fresh->disabled());
  EXPECT_TRUE(fresh->highlighted());
  EXPECT_FALSE(fresh->pressed());
  // Saving the loaded key again must give the same bytes, which shows that no field of the record
  // was lost or changed on the way.
  EXPECT_EQ(Save(fresh.get()), fixture);
}
