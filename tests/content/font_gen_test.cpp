// The bitmap-font generator: DejaVu rendered into one blob per character of the game's glyph
// order, readable by the game's sprite-set reader, and the "font" kind of the packing tool.
#include "content/tool/font_gen.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "content/tool/image_readback.h"
#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"
#include "core/qv_blob.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// The tests load this face from the installed system fonts, so the file must exist at this path
// for the successful cases to pass. The width comparisons below are also measured on its glyphs.
const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Fills in only what varies between the tests, with a 12 pixel size. Glyph count, cell, outline
// and tracking keep the struct's defaults unless a test sets them on the returned copy.
vzpack::FontGenOptions Options(uint16_t base, uint8_t format, uint8_t compression) {
  vzpack::FontGenOptions o;
  o.facePath = kFace;
  o.pixelSize = 12;
  o.baseId = base;
  o.format = format;
  o.compression = compression;
  return o;
}

// Steps through the alpha bytes, which sit at offset 3 of each four-byte pixel. Any non-zero alpha
// counts as ink, and an image with no pixels has none.
bool HasInk(const vzpack::RgbaImage& img) {
  for (size_t i = 3; i < img.pixels.size(); i += 4)
    if (img.pixels[i]) return true;
  return false;
}

TEST(FontGen, EmitsEveryGlyphOfTheOrderAndTheReaderTakesIt) {
  struct Case {
    const char* name;
    uint16_t base;
    uint8_t format, compression;
  } cases[] = {{"rgb565 stored", 0, QV_BLOB_RGB565, QV_BLOB_STORED},
               {"rgb565 lz at 150", 150, QV_BLOB_RGB565, vzpack::kBlobSetLz},
               {"rgba4444 zlib at 3162", 3162, QV_BLOB_RGBA4444, QV_BLOB_ZLIB}};
  for (const Case& c : cases) {
    std::vector<uint8_t> set;
    std::string err;
    ASSERT_EQ(vzpack::FontGenerate(Options(c.base, c.format, c.compression), &set, &err), 0)
        << c.name << ": " << err;
    std::vector<vzpack::BlobInput> back;
    uint8_t format = 0;
    ASSERT_EQ(vzpack::BlobSetDecode(set, &back, &format), 0) << c.name;
    EXPECT_EQ(format, c.format) << c.name;
    // This has to be an ASSERT: the checks below index the decoded glyphs by position, so a short
    // set must end the test first.
    ASSERT_EQ(back.size(), size_t(vzpack::kGameCharacterCount)) << c.name;
    for (int p = 0; p < vzpack::kGameCharacterCount; ++p) {
      // Ids run on from the base in glyph order: with base 3162, position 132 must carry id 3294.
      ASSERT_EQ(back[size_t(p)].id, c.base + p) << c.name << " position " << p;
      EXPECT_EQ(back[size_t(p)].image.height, back[0].image.height) << c.name << " position " << p;
      EXPECT_TRUE(HasInk(back[size_t(p)].image)) << c.name << " position " << p;
    }
    // Position 132 is the second 'î', emitted like the first.
    EXPECT_EQ(back[132].image.width, back[107].image.width) << c.name;
    EXPECT_GT(back[22].image.width, back[60].image.width) << c.name << ": 'W' is wider than 'i'";
  }
}

TEST(FontGen, RefusesWhatItCannotMake) {
  std::vector<uint8_t> set;
  std::string err;
  // Each refusal starts from fresh options with one bad value, so an earlier bad value cannot be
  // what causes the next failure.
  vzpack::FontGenOptions o = Options(0, QV_BLOB_RGB565, QV_BLOB_STORED);
  o.facePath = "/nonexistent/face.ttf";
  EXPECT_EQ(vzpack::FontGenerate(o, &set, &err), QVSTATUS_FAILED);
  EXPECT_NE(err.find("face"), std::string::npos) << err;
  // The base itself fits in 16 bits, but the set has at least 133 glyphs, so its ids would run to
  // 65632 or beyond.
  o = Options(65500, QV_BLOB_RGB565, QV_BLOB_STORED);
  EXPECT_EQ(vzpack::FontGenerate(o, &set, &err), QVSTATUS_FAILED) << "ids past 65534";
  o = Options(0, QV_BLOB_RGB565, QV_BLOB_STORED);
  o.pixelSize = 0;
  EXPECT_EQ(vzpack::FontGenerate(o, &set, &err), QVSTATUS_FAILED);
}

TEST(FontGen, GlyphCountCellAndOutlineShapeTheCells) {
  std::vector<vzpack::BlobInput> plain, cut;
  std::string err;
  vzpack::FontGenOptions o = Options(741, QV_BLOB_RGB565, QV_BLOB_STORED);
  // The plain run has no outline or fixed cell and serves as the width reference. Both runs use
  // the same glyph order, so index i means the same character in each.
  ASSERT_EQ(vzpack::FontRasterise(o, &plain, &err), QVSTATUS_OK) << err;
  // Only the first 41 glyphs (a font whose next ids belong to other pictures), in a fixed cell.
  o.glyphCount = 41;
  o.cellHeight = 11;
  o.baseline = 9;
  // Black outline and white ink let the red byte tell them apart in the pixels: 0 is outline and
  // 255 is ink, once alpha shows the pixel is set.
  o.outline = 0x0000;
  o.colour = 0xFFFF;
  ASSERT_EQ(vzpack::FontRasterise(o, &cut, &err), QVSTATUS_OK) << err;
  ASSERT_EQ(cut.size(), 41u);
  // 41 glyphs from base 741 end at 741 + 40 = 781.
  EXPECT_EQ(cut.back().id, 781);
  int outlined = 0;
  for (size_t i = 0; i < cut.size(); ++i) {
    const vzpack::RgbaImage& g = cut[i].image;
    EXPECT_EQ(g.height, 11) << i;
    EXPECT_GE(g.width, plain[i].image.width) << i << ": an outline never narrows a cell";
    // Every ink pixel has only ink or outline around it: the outline closes the ink in.
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        const uint8_t* p = g.at(x, y);
        if (p[3] && p[0] == 0) ++outlined;
        if (!p[3] || p[0] != 255) continue;
        // Looks one pixel left and right on the same row. Neighbours beyond the cell's edge are
        // skipped, since there is no pixel to read there.
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx;
          if (nx >= 0 && nx < g.width) {
            EXPECT_NE(g.at(nx, y)[3], 0) << "glyph " << i << " at " << nx << "," << y;
          }
        }
      }
  }
  // Requires more than 164 outline pixels, an average above four per glyph. Without it the
  // neighbour check could pass on cells with no outline at all.
  EXPECT_GT(outlined, 41 * 4);
  // Out of range: more glyphs than characters, a baseline below the cell.
  o.glyphCount = vzpack::kGameCharacterCount + 1;
  EXPECT_EQ(vzpack::FontRasterise(o, &cut, &err), QVSTATUS_FAILED);
  // Puts the count back in range so that the baseline, 12 in a cell 11 high, is the only bad value
  // left.
  o.glyphCount = 41;
  o.baseline = 12;
  EXPECT_EQ(vzpack::FontRasterise(o, &cut, &err), QVSTATUS_FAILED);
}

TEST(FontGen, AnOutlineIsAsWideAsAskedAllRoundTheInk) {
  // Of every ink pixel, every pixel up to the outline's width away across or down is ink or
  // outline, and a wider outline widens the cells by twice the difference at most; out of
  // range widths are refused.
  std::vector<vzpack::BlobInput> glyphs;
  std::string err;
  // Keyed by outline width, holding the cell width of the first glyph for the comparisons after
  // the loop.
  std::map<int, int> widthOfA;
  for (int width : {1, 2, 3}) {
    vzpack::FontGenOptions o = Options(741, QV_BLOB_RGB565, QV_BLOB_STORED);
    o.pixelSize = 24;
    o.glyphCount = 41;
    o.cellHeight = 30;
    o.baseline = 24;
    o.outline = 0x0000;
    o.outlineWidth = width;
    o.colour = 0xFFFF;
    ASSERT_EQ(vzpack::FontRasterise(o, &glyphs, &err), QVSTATUS_OK) << err;
    widthOfA[width] = glyphs[0].image.width;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const vzpack::RgbaImage& g = glyphs[i].image;
      for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
          const uint8_t* p = g.at(x, y);
          if (!p[3] || p[0] != 255) continue;
          // Checks a cross, not a square: for width 2 it reads x-2 to x+2 on the row and y-2 to
          // y+2 in the column, leaving diagonals unchecked.
          for (int d = -width; d <= width; ++d) {
            if (x + d >= 0 && x + d < g.width) {
              EXPECT_NE(g.at(x + d, y)[3], 0)
                  << "width " << width << ", glyph " << i << " at " << x + d << "," << y;
            }
            if (y + d >= 0 && y + d < g.height) {
              EXPECT_NE(g.at(x, y + d)[3], 0)
                  << "width " << width << ", glyph " << i << " at " << x << "," << y + d;
            }
          }
        }
    }
  }
  // One more pixel of outline can add one column on each side, hence at most 2 per step.
  EXPECT_LE(widthOfA[2] - widthOfA[1], 2);
  EXPECT_LE(widthOfA[3] - widthOfA[2], 2);
  for (int bad : {0, 5}) {
    vzpack::FontGenOptions o = Options(741, QV_BLOB_RGB565, QV_BLOB_STORED);
    o.outline = 0x0000;
    o.outlineWidth = bad;
    EXPECT_EQ(vzpack::FontRasterise(o, &glyphs, &err), QVSTATUS_FAILED) << "outline width " << bad;
  }
}

TEST(FontGen, TightTrackingNarrowsCellsButNeverCutsTheInk) {
  // The number of ink pixels of every glyph, with the cells at the face's advance and tighter.
  const auto inkCounts = [](int tracking, std::vector<vzpack::BlobInput>* glyphs) {
    vzpack::FontGenOptions o = Options(3162, QV_BLOB_RGB565, QV_BLOB_STORED);
    o.facePath = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
    o.pixelSize = 9;
    o.cellHeight = 11;
    o.baseline = 9;
    o.tracking = tracking;
    std::string err;
    // EXPECT is needed here because ASSERT returns without a value, which does not compile in a
    // lambda that returns a vector.
    EXPECT_EQ(vzpack::FontRasterise(o, glyphs, &err), QVSTATUS_OK) << err;
    std::vector<int> counts;
    for (const vzpack::BlobInput& g : *glyphs) {
      int n = 0;
      for (size_t i = 3; i < g.image.pixels.size(); i += 4) n += g.image.pixels[i] ? 1 : 0;
      counts.push_back(n);
    }
    return counts;
  };
  std::vector<vzpack::BlobInput> wide, tight;
  const std::vector<int> full = inkCounts(0, &wide), kept = inkCounts(-2, &tight);
  ASSERT_EQ(full.size(), kept.size());
  int narrower = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    // Equal counts show nothing was clipped: a column of ink cut off by the narrower cell would
    // lower the tight count.
    EXPECT_EQ(kept[i], full[i]) << "glyph " << i << " lost ink to the tracking";
    narrower += tight[i].image.width < wide[i].image.width ? 1 : 0;
  }
  // Guards against a tracking value that is ignored, which would satisfy the ink comparison
  // without changing any cell.
  EXPECT_GT(narrower, 0) << "the tracking narrows the cells with room beside their ink";
}

TEST(FontGen, ManifestFontKindBuildsTheSet) {
  const std::string dir = vztest::MakeTempDir("vz-font-kind");
  std::string err;
  // The face is given as a bare file name, unlike the full paths used above, so the build has to
  // locate it.
  ASSERT_TRUE(vztest::WriteFile(dir + "/m.json", R"({"name": "Fonts", "type": "QRES", "creator": "xMqJ",
    "resources": [{"kind": "font", "id": 8, "baseId": 300, "size": 10, "face": "DejaVuSans-Bold.ttf",
                   "format": "rgba4444", "compression": "zlib"}]})"));
  QVPdbImage image;
  ASSERT_TRUE(VZBuildFromManifest(dir + "/m.json", dir + "/out.pdb", &image, &err)) << err;
  ASSERT_EQ(image.entries.size(), 1u);
  std::vector<vzpack::BlobInput> back;
  uint8_t format = 0;
  // The single resource's data is the whole encoded set, so the same decoder reads it directly.
  ASSERT_EQ(vzpack::BlobSetDecode(image.entries[0].data, &back, &format), 0);
  ASSERT_EQ(back.size(), size_t(vzpack::kGameCharacterCount));
  // Glyph ids start from baseId; the manifest's id of 8 is a separate value and must not leak into
  // them.
  EXPECT_EQ(back[0].id, 300);
  ASSERT_TRUE(vztest::WriteFile(dir + "/bad.json", R"({"name": "Bad", "type": "QRES", "creator": "xMqJ",
    "resources": [{"kind": "font", "id": 8, "baseId": 300, "size": 10, "face": "NoSuchFace.ttf"}]})"));
  EXPECT_FALSE(VZBuildFromManifest(dir + "/bad.json", dir + "/bad.pdb", &image, &err));
  EXPECT_NE(err.find("NoSuchFace"), std::string::npos) << err;
  vztest::RemoveTree(dir);
}

}  // namespace
