// The bitmap-font service over a synthetic font in the game's glyph order: lookups, measuring,
// fitting from either end (including the cases that fit nothing), wrapping, alignment and the
// alternating apostrophes.
#include <gtest/gtest.h>

#include <string>

#include "content/tool/font_gen.h"
#include "qvf/qvf_font_manager.h"
#include "tests/qvf/gfx_test_env.h"

namespace {

using vzgfx::GraphicsEnv;

// Blob id of the first glyph. A character's blob is this plus its position in the character set,
// so 'A' is 500 and '0', at position 26, is 526.
constexpr uint16_t kBase = 500;
constexpr uint16_t kHeight = 6;
constexpr uint16_t kInk = 0xFFFF;

// Widths: 'A' (the base, also the space) 4, 'W' 6, the apostrophe 2 (red left, blue right),
// every other glyph 3.
int GlyphWidth(char16_t c) { return c == u'A' ? 4 : c == u'W' ? 6 : c == u'\'' ? 2 : 3; }

// Makes one solid block per character and numbers the blobs in the order of the set, which is the
// numbering the lookups rely on. The apostrophe gets a red left column and a blue right one
// (RGB565 0xF800 and 0x001F), so two pixels are enough to tell whether it was mirrored.
std::vector<uint8_t> SyntheticFont(const char16_t* set, uint16_t base) {
  std::vector<vzpack::BlobInput> glyphs;
  for (int p = 0; set[p]; ++p) {
    vzpack::RgbaImage img = vzgfx::Solid(GlyphWidth(set[p]), kHeight, kInk);
    if (set[p] == u'\'') {
      for (int y = 0; y < kHeight; ++y) {
        vzpack::FromRgb565(0xF800, img.at(0, y));
        vzpack::FromRgb565(0x001F, img.at(1, y));
      }
    }
    glyphs.push_back({uint16_t(base + p), img});
  }
  return vzgfx::SetOf(glyphs);
}

// Two fonts are kept: blob set 1 follows the game's character set from blob 500, and set 2 has
// capitals only from blob 1000. The sets go into the source before the services start, are loaded
// next, and the character set is given to the font service last, since that call needs the
// graphics in place.
class FontService : public GraphicsEnv {
 protected:
  void SetUp() override {
    StartCore();
    m_source->put(CQVFResourceManager::kBlobSetType, 1, SyntheticFont(vzpack::kGameCharacterSet, kBase));
    m_source->put(CQVFResourceManager::kBlobSetType, 2, SyntheticFont(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1000));
    ASSERT_EQ(StartServices(), 0);
    ASSERT_EQ(m_graphics->loadBlobSet(1, 0, 0), 0);
    ASSERT_EQ(m_graphics->loadBlobSet(2, 0, 0), 0);
    m_fonts = std::make_unique<CQVFFontManager>(&m_app);
    ASSERT_EQ(m_fonts->setCharacterSet(vzpack::kGameCharacterSet), 0);
  }
  void TearDown() override {
    // The font service goes before the base class takes down the graphics it draws with. The base
    // TearDown must be called by hand because this one overrides it.
    m_fonts.reset();
    GraphicsEnv::TearDown();
  }
  std::unique_ptr<CQVFFontManager> m_fonts;
};

TEST_F(FontService, GlyphLookupFollowsTheCharacterSet) {
  // The last rows: a sum past 65534 has no glyph (it would wrap to a low blob of another
  // font: 65534 + 2 is blob 0).
  struct Case {
    char16_t c;
    uint16_t font;
    // 65535 stands for no glyph, which leaves 65534 as the highest usable blob. '0' is at position
    // 26, so font 65508 gives exactly 65534, while 65510 would give 65536 and is refused.
    uint16_t want;
  } cases[] = {
      {u'A', kBase, 500},   {u'0', kBase, 526},      {u'!', kBase, 536},   {u'a', kBase, 552},
      {u'z', kBase, 577},   {u'\u00EE', kBase, 607}, {u'#', kBase, 645},   {u' ', kBase, 65535},
      {u'~', kBase, 65535}, {u'B', 0xFFFF, 65535},   {u'B', 65534, 65535}, {u'A', 65534, 65534},
      {u'C', 65534, 65535}, {u'z', 65534, 65535},    {u'0', 65510, 65535}, {u'0', 65508, 65534},
  };
  for (const Case& c : cases)
    EXPECT_EQ(m_fonts->glyphBlob(c.c, c.font), c.want) << "char " << int(c.c) << " font " << c.font;
  EXPECT_EQ(m_fonts->drawGlyph(u'C', 0, 0, false, 65534, 255), 0) << "no glyph past the last blob id";
}

TEST_F(FontService, LowercaseFallsBackToUppercaseInAnUppercaseSet) {
  CQVFFontManager upper(&m_app);
  ASSERT_EQ(upper.setCharacterSet(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 0);
  // 'q' is not in this set, so 'Q' at position 16 is used, giving 1016. In the game's set 'a' has
  // its own blob, 552, and no fallback takes place.
  EXPECT_EQ(upper.glyphBlob(u'q', 1000), 1016);
  EXPECT_EQ(upper.glyphBlob(u'Q', 1000), 1016);
  EXPECT_EQ(upper.glyphBlob(u'1', 1000), 65535);
}

TEST_F(FontService, SetCharacterSetNeedsApplicationGraphicsAndText) {
  // Built without an application. The cases below vary the other conditions: no text, and an
  // application whose graphics were never started.
  CQVFFontManager orphan;
  EXPECT_EQ(orphan.setCharacterSet(vzpack::kGameCharacterSet), QVSTATUS_BADSTATE);
  EXPECT_EQ(m_fonts->setCharacterSet(nullptr), QVSTATUS_BADSTATE);
  vzgfx::TestApplication other;
  CQVFFontManager noGraphics(&other);
  EXPECT_EQ(noGraphics.setCharacterSet(vzpack::kGameCharacterSet), QVSTATUS_BADSTATE);
  // After the refused call no character set is in place, so even 'A' finds no glyph.
  EXPECT_EQ(noGraphics.glyphBlob(u'A', kBase), 65535);
}

TEST_F(FontService, MeasuresWidthsAndAligns) {
  EXPECT_EQ(m_fonts->fontHeight(kBase), kHeight);
  EXPECT_EQ(m_fonts->spaceWidth(kBase), 4);
  EXPECT_EQ(m_fonts->charWidth(u' ', kBase), 4);
  EXPECT_EQ(m_fonts->charWidth(u'~', kBase), 4) << "a missing glyph measures as a space";
  EXPECT_EQ(m_fonts->charWidth(u'W', kBase), 6);
  // Glyphs get one pixel of spacing, spaces and missing glyphs none.
  EXPECT_EQ(m_fonts->textWidth(u"AW ~", kBase, 0xFFFF), 5 + 7 + 4 + 4);
  // The last argument limits how many characters are counted, so 1 measures just the A with its
  // spacing. The 0xFFFF above is more than the text holds, and the measuring ends with the text.
  EXPECT_EQ(m_fonts->textWidth(u"AW ~", kBase, 1), 5);
  EXPECT_EQ(m_fonts->textWidth(u"AW ~", kBase, 0), 0);

  const char16_t* thirty = u"AAAAAA";  // 6 x (4 + 1)
  struct Case {
    // The text is 30 wide. In a width of 100, centring gives (100 - 30) / 2 = 35 and right
    // alignment 70. In a width of 20 the offset stays at 0 instead of going negative, and the
    // unknown alignment 3 acts as left.
    int width, align, want;
  } cases[] = {{100, 0, 0}, {100, 1, 35}, {100, 2, 70}, {100, 3, 0}, {20, 0, 0}, {20, 1, 0}, {20, 2, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(m_fonts->alignOffset(thirty, c.width, uint16_t(c.align), kBase), c.want)
        << "width " << c.width << " align " << c.align;
}

// Zero is a real answer, given when not even the first glyph fits. A caller that moves on by the
// answer has to stop there, since it would make no progress.
TEST_F(FontService, FitsFromEitherEndAndNeverAnswersNegative) {
  // "AB CDEF": A 5, B 4, space 4, C 4, D 4 = 21 fit in 22; E makes 25.
  const char16_t* text = u"AB CDEF";
  struct Case {
    const char* name;
    const char16_t* text;
    int32_t from, width;
    bool cut, backward;
    // A count of characters, not a position. Forward it counts from the start index on, so index 3
    // of "AB CDEF" leaves 4. Backward it counts those before the index, so 3 in "ABCD" gives 3.
    int32_t want;
  } cases[] = {
      {"breaks before the last space", text, 0, 22, false, false, 2},
      {"cuts inside the word", text, 0, 22, true, false, 4},
      {"all fits", text, 0, 100, false, false, 7},
      {"stops at a newline", u"AB\nCD", 0, 100, false, false, 2},
      {"first glyph too wide", text, 0, 2, false, false, 0},
      {"first glyph too wide, cutting", text, 0, 2, true, false, 0},
      {"from the middle", text, 3, 100, false, false, 4},
      {"backward all", u"ABCD", 3, 100, false, true, 3},
      {"backward to a space", u"AB CD", 4, 9, false, true, 2},
      {"backward from the end of the text", u"AB", 2, 1, false, true, 0},
      {"backward from 0", text, 0, 100, false, true, 0},
      {"backward past the end is cut to the text", u"AB", 40, 100, false, true, 2},
  };
  for (const Case& c : cases) {
    const int32_t got = c.backward ? m_fonts->fitCharsBackward(c.text, c.from, c.width, kBase, c.cut)
                                   : m_fonts->fitChars(c.text, c.from, c.width, kBase, c.cut);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST_F(FontService, WrapsIntoLinesAndAnswersNothingWhenTooNarrow) {
  struct Case {
    const char* name;
    const char16_t* text;
    int32_t width;
    // The width is that of the widest line, and the height is 6 for each line. "AB CD" measures 5
    // + 4 + 4 + 4 + 4 = 21, and two lines make 12.
    int16_t w, h;
    int32_t longest, lines;
  } cases[] = {
      {"two lines at the space", u"AB CD EF", 22, 21, 12, 5, 2},
      {"newline", u"AB\nCDE", 100, 12, 12, 3, 2},
      {"spaces after a line are skipped", u"AB CD   EF", 22, 21, 12, 5, 2},
      {"too narrow", u"AB CD", 2, 0, 0, 0, 0},
      {"empty", u"", 100, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The outputs start with values that no case expects, so the zeros of the last two cases must
    // have been written by the call.
    QVRect r{9, 9, 9, 9};
    int32_t longest = -1, lines = -1;
    m_fonts->measureWrappedText(c.text, kBase, c.width, &r, &longest, &lines);
    EXPECT_EQ(r.w, c.w) << c.name;
    EXPECT_EQ(r.h, c.h) << c.name;
    EXPECT_EQ(longest, c.longest) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST_F(FontService, DrawsApostrophesMirroredAndPlainInTurn) {
  ClearScreen(0);
  // Apostrophes at pens 0, 3 + 5 = 8 (after 'A'), 8 + 3 + 4 = 15 (after 'B').
  m_fonts->drawText(u"'A'B'", 0, 0, 200, 0, kBase, 255);
  // The tests flush before reading pixels, because drawing reaches the screen that Px reads only
  // then.
  m_graphics->flush();
  struct Case {
    int x;
    bool mirrored;
  } cases[] = {{0, true}, {8, false}, {15, true}};
  for (const Case& c : cases) {
    // The plain glyph is red then blue, and the mirrored one swaps the columns. The first
    // apostrophe of a text is mirrored and the turns go on across the letters between.
    EXPECT_EQ(Px(c.x, 0), c.mirrored ? 0x001F : 0xF800) << "apostrophe at " << c.x;
    EXPECT_EQ(Px(c.x + 1, 0), c.mirrored ? 0xF800 : 0x001F) << "apostrophe at " << c.x;
  }
  // The apostrophe is 2 wide with one pixel of spacing, so the A begins at 3.
  EXPECT_EQ(Px(3, 0), kInk);
}

TEST_F(FontService, DrawTextSkipsCleanAreasAndClipsAtTheWidth) {
  m_graphics->resetUpdateRegion();  // leave full redraw: nothing is dirty
  ClearScreen(0);
  m_fonts->drawText(u"ABC", 0, 0, 100, 0, kBase, 255);
  m_graphics->flush();
  EXPECT_EQ(Px(0, 0), 0) << "nothing dirty, nothing drawn";

  // The area is marked first and the masks are computed from it afterwards; drawing done before
  // both finds nothing to fill.
  m_graphics->markDirty(0, 0, 30, 10);
  ASSERT_TRUE(m_graphics->computeUncoveredMasks());
  // The pens fall at 0, 5, 9 and 13. The C starts exactly at the width of 9 and is still drawn,
  // reaching past it; the D at 13 is not.
  m_fonts->drawText(u"ABCDEFGH", 0, 0, 9, 0, kBase, 255);
  m_graphics->flush();
  EXPECT_EQ(Px(0, 0), kInk);
  EXPECT_EQ(Px(5, 0), kInk);
  EXPECT_EQ(Px(9, 0), kInk) << "the glyph that starts inside the width is drawn";
  EXPECT_EQ(Px(13, 0), 0) << "nothing starts past the width";
}

TEST_F(FontService, WrappedDrawingStopsAtTheHeightAndSurvivesNarrowWidths) {
  ClearScreen(0);
  m_fonts->drawWrappedText(u"AB CD EF GH", 0, 0, 22, 6, 0, kBase, 255);
  m_graphics->flush();
  EXPECT_EQ(Px(0, 0), kInk);
  // Lines are 6 high, so the second starts at 6, equal to the height given, and is still drawn.
  // The limit is on where a line starts, not on where it ends.
  EXPECT_EQ(Px(0, 6), kInk) << "the second line starts within the height";
  EXPECT_EQ(Px(0, 12), 0) << "the third line is past it";
  // A width that fits nothing draws nothing and copies nothing.
  ClearScreen(0);
  // Not even the A, 4 pixels wide, fits into a width of 1, so the wrapping gets no character to
  // move on by. Coming back from this call at all is part of what is tested.
  m_fonts->drawWrappedText(u"AB CD", 0, 0, 1, 100, 0, kBase, 255);
  m_graphics->flush();
  EXPECT_EQ(Px(0, 0), 0);
}

}  // namespace
