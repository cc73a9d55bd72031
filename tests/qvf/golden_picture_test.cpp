// A picture drawn through the graphics service from synthetic content (gradient and fills,
// alpha and additive blends, a generated sprite set, an image in each encoding, text in a
// DejaVu test font), presented to the headless window and compared with the committed golden
// picture. Outside the rows the text is drawn in, every pixel must match exactly. Inside them
// each channel may differ by kChannelTolerance and at most kLoosePixels pixels (glyph edges,
// which move a little between FreeType versions) may differ by more. A few pixels are also
// pinned to values worked out by hand, so the golden does not only restate what the code drew.
// On a mismatch the picture is written beside the build so a person can look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "content/tool/font_gen.h"
#include "content/tool/png_io.h"
#include "core/qv_blob.h"
#include "core/qv_image.h"
#include "qvf/qvf_font_manager.h"
#include "tests/qvf/gfx_test_env.h"
#include "tests/support/vz_test_dirs.h"

namespace {

using vzgfx::GraphicsEnv;

constexpr int kChannelTolerance = 8;  // of 255
constexpr int kLoosePixels = 400;     // of the text rows' pixels
constexpr uint16_t kFontBase = 1000;
constexpr uint16_t kSpriteBase = 100;

// A 40 x 30 picture of stripes and a diagonal, few enough colours for the palettised form,
// with a transparent corner.
vzpack::RgbaImage TestImage(uint16_t tint) {
  vzpack::RgbaImage img(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint16_t c = (x / 5 + y / 5) % 2 ? tint : uint16_t(x == y ? 0xFFFF : 0x18E3);
      vzpack::FromRgb565(c, img.at(x, y));
      if (x + y < 6) img.at(x, y)[3] = 0;
    }
  return img;
}

// Blob 100: a 16 x 16 disc with a soft-coloured ring; blob 101: a 12 x 4 bar.
std::vector<vzpack::BlobInput> Sprites() {
  vzpack::RgbaImage disc(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const double d = std::hypot(x - 7.5, y - 7.5);
      if (d > 7.5) continue;
      vzpack::FromRgb565(d > 5 ? 0xFD20 : uint16_t(0x001F | (x << 6)), disc.at(x, y));
    }
  return {{kSpriteBase, disc}, {uint16_t(kSpriteBase + 1), vzgfx::Solid(12, 4, 0x07FF)}};
}

class GoldenPicture : public GraphicsEnv {};

TEST_F(GoldenPicture, ServicePictureMatchesTheGolden) {
  StartCore(240, 320);
  const uint8_t encodings[4] = {QV_PLN_RAW, QV_PLN_PALETTE_LZ, QV_PLN_JPEG, QV_PLN_ZLIB};
  const uint16_t tints[4] = {0xF800, 0x07E0, 0xFFE0, 0xF81F};
  for (int i = 0; i < 4; ++i)
    m_source->put(CQVFResourceManager::kPlaneType, uint16_t(10 + i),
                  vzgfx::ImageOf(TestImage(tints[i]), encodings[i], 90));
  m_source->put(CQVFResourceManager::kBlobSetType, 1, vzgfx::SetOf(Sprites()));
  vzpack::FontGenOptions fo;
  fo.facePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  fo.pixelSize = 12;
  fo.baseId = kFontBase;
  std::vector<uint8_t> font;
  std::string err;
  ASSERT_EQ(vzpack::FontGenerate(fo, &font, &err), 0) << err;
  m_source->put(CQVFResourceManager::kBlobSetType, 2, font);

  ASSERT_EQ(StartServices(), 0);
  CQVFGraphics& g = *m_graphics;
  ASSERT_EQ(g.loadBlobSet(1, 0, 0), 0);
  ASSERT_EQ(g.loadBlobSet(2, 0, 0), 0);
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(g.loadPlane(uint16_t(10 + i), 0), 0) << "encoding " << int(encodings[i]);
  CQVFFontManager fonts(&m_app);
  ASSERT_EQ(fonts.setCharacterSet(vzpack::kGameCharacterSet), 0);

  g.drawToScreen();
  g.gradientFill(0, 0, 240, 320, 0, 255, CQVFGraphics::makeColour(20, 30, 90),
                 CQVFGraphics::makeColour(90, 20, 40));
  g.fillRect(10, 10, 100, 40, 0, 255, CQVFGraphics::makeColour(200, 200, 200));
  g.fillRect(60, 30, 100, 40, 0, 128, CQVFGraphics::makeColour(255, 0, 0));
  g.fillRect(130, 10, 100, 40, 0x4000, 255, CQVFGraphics::makeColour(0, 96, 0));  // additive
  g.frameRect(5, 5, 230, 310, 2, 255, 0xFFFF);
  for (int i = 0; i < 4; ++i) g.drawPlanePart(uint16_t(10 + i), 0, 0, 40, 30, int16_t(10 + i * 56), 80);
  g.drawBlob(kSpriteBase, 10, 130, 0, 255);
  g.drawBlob(kSpriteBase, 40, 130, QV_BLOB_HMIRROR, 255);
  g.drawBlob(kSpriteBase, 70, 130, 0, 128);
  g.drawBlob(kSpriteBase, 100, 130, QV_BLOB_ADDITIVE, 255);
  g.drawBlob(kSpriteBase, 232, 130, 0, 255);  // clipped at the right edge
  g.drawBlob(uint16_t(kSpriteBase + 1), 130, 136, 0, 200);
  fonts.drawText(u"Vantaro Zelvo", 10, 160, 220, 0, kFontBase, 255);
  fonts.drawText(u"ABC xyz 0123 !?", 10, 180, 220, 1, kFontBase, 255);
  fonts.drawWrappedText(u"Spin the wheel, buy a vowel, solve the puzzle.", 10, 210, 150, 60, 0, kFontBase,
                        160);
  g.flush();
  g.presentDirty();
  g.resetUpdateRegion();

  std::vector<uint16_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(QVHeadlessFramebuffer(&shown, &w, &h));
  ASSERT_EQ(w, 240);
  ASSERT_EQ(h, 320);
  vzpack::RgbaImage actual(w, h);
  for (int i = 0; i < w * h; ++i) vzpack::FromRgb565(shown[size_t(i)], actual.at(i % w, i / w));

  const std::string goldenPath = std::string(VZ_SOURCE_DIR) + "/tests/qvf/golden/service_picture.png";
  const std::string outPath = std::string(VZ_BINARY_DIR) + "/tests/service_picture.actual.png";
  vzpack::RgbaImage golden;
  if (std::getenv("VZ_UPDATE_GOLDEN")) { ASSERT_TRUE(vzpack::WritePng(goldenPath, actual, &err)) << err; }
  if (!vzpack::ReadPng(goldenPath, &golden, &err)) {
    (void)vzpack::WritePng(outPath, actual, &err);
    FAIL() << "no golden picture at " << goldenPath << "; this run's picture is " << outPath;
  }
  ASSERT_EQ(golden.width, w);
  ASSERT_EQ(golden.height, h);
  // The text rows: from the first line's top to the bottom of the wrapped block's last line.
  const int textTop = 160, textBottom = 210 + 60 + fonts.fontHeight(kFontBase);
  int loose = 0, worst = 0, exactMisses = 0;
  std::string firstMiss;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int d = 0;
      for (int c = 0; c < 3; ++c)
        d = std::max(d, std::abs(int(actual.at(x, y)[c]) - int(golden.at(x, y)[c])));
      if (y >= textTop && y < textBottom) {
        worst = std::max(worst, d);
        if (d > kChannelTolerance) ++loose;
      } else if (d) {
        if (!exactMisses++) firstMiss = std::to_string(x) + "," + std::to_string(y);
      }
    }
  if (loose > kLoosePixels || exactMisses) (void)vzpack::WritePng(outPath, actual, &err);
  EXPECT_EQ(exactMisses, 0) << exactMisses << " pixels outside the text differ (first at " << firstMiss
                            << "); this run's picture is " << outPath;
  EXPECT_LE(loose, kLoosePixels) << loose << " text pixels differ by more than " << kChannelTolerance
                                 << " (worst " << worst << "); this run's picture is " << outPath;

  // Pixels worked out by hand. The gradient's row 137 (16 + 72 x 137 / 320 = 46 red,
  // 28 - 8 x 137 / 320 = 25 green, 88 - 48 x 137 / 320 = 68 blue, cut to 5/6/5 bits) is
  // RGB565 5/6/8 = 0x28C8, the same across the row.
  auto at = [&](int x, int y) { return shown[size_t(y) * size_t(w) + size_t(x)]; };
  EXPECT_EQ(at(99, 137), 0x28C8);
  EXPECT_EQ(at(120, 137), 0x28C8);
  // The disc's inner pixels (within 5 of its centre) are 0x001F | column << 6, so the plain
  // copy at x 10 shows column c at 10 + c and the mirrored one at x 40 shows it at 55 - c.
  int innerChecked = 0;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      if (std::hypot(c - 7.5, r - 7.5) > 5) continue;
      const uint16_t inner = uint16_t(0x001F | (c << 6));
      EXPECT_EQ(at(10 + c, 130 + r), inner) << "plain disc, column " << c << " row " << r;
      EXPECT_EQ(at(55 - c, 130 + r), inner) << "mirrored disc, column " << c << " row " << r;
      ++innerChecked;
    }
  EXPECT_GT(innerChecked, 60);
  // The mirrored disc's first opaque column (column 1, the orange ring 0xFD20 in rows 4 to 11)
  // lands at x 54, its column 4 on row 7 (0x011F) at 51.
  for (int r = 4; r <= 11; ++r) EXPECT_EQ(at(54, 130 + r), 0xFD20) << "row " << r;
  EXPECT_EQ(at(51, 137), 0x011F);
  EXPECT_EQ(at(44, 137), 0x02DF) << "column 11 of the disc, not column 4";
  // The additive disc at x 100 adds each channel to row 137's 5/6/8, saturating:
  //   the ring 0xFD20 (31/41/0) at column 1: 31 (36 capped)/47/8 = 0xFDE8;
  //   column 4's 0x011F (0/8/31): 5/14/31 (39 capped) = 0x29DF;
  //   column 8's 0x021F (0/16/31): 5/22/31 = 0x2ADF.
  EXPECT_EQ(at(101, 137), 0xFDE8);
  EXPECT_EQ(at(104, 137), 0x29DF);
  EXPECT_EQ(at(108, 137), 0x2ADF);
  // The grey rectangle 200/200/200 is 25/50/25 = 0xCE59 where nothing else covers it.
  EXPECT_EQ(at(20, 20), 0xCE59);
}

}  // namespace
