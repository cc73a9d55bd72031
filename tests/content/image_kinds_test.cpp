// Picture kinds of the packing tool: a manifest of PNG sources builds images and sprite sets,
// and the dump writes what the game's readers decode back out as PNG.
#include "content/tool/image_kinds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "content/tool/png_io.h"
#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"
#include "tests/support/vz_test_dirs.h"

namespace {

vzpack::RgbaImage Sheet() {
  // 3 cells of 4 x 2 across: each a flat colour with its top-left pixel transparent.
  vzpack::RgbaImage img(12, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 12; ++x) {
      uint8_t* p = img.at(x, y);
      p[0] = uint8_t(x / 4 == 0 ? 255 : 0);
      p[1] = uint8_t(x / 4 == 1 ? 255 : 0);
      p[2] = uint8_t(x / 4 == 2 ? 255 : 0);
      p[3] = (x % 4 == 0 && y == 0) ? 0 : 255;
    }
  return img;
}

}  // namespace

TEST(ImageKinds, ManifestBuildsPicturesAndDumpWritesThemBack) {
  const std::string dir = vztest::MakeTempDir("vz-image-kinds");
  std::string err;
  ASSERT_TRUE(vzpack::WritePng(dir + "/sheet.png", Sheet(), &err)) << err;
  ASSERT_TRUE(vztest::WriteFile(dir + "/m.json", R"({"name": "Pictures", "type": "QRES", "creator": "xMqJ",
    "resources": [
      {"kind": "image", "id": 3, "file": "sheet.png", "encoding": "palette"},
      {"kind": "image", "id": 4, "file": "sheet.png", "encoding": "raw"},
      {"kind": "blobset", "id": 7, "compression": "lz", "sheet": {"file": "sheet.png", "cell": [4, 2], "firstId": 100}},
      {"kind": "blobset", "id": 8, "format": "rgba4444", "compression": "zlib", "blobs": [{"id": 5, "file": "sheet.png"}]}
    ]})"));
  QVPdbImage image;
  ASSERT_TRUE(VZBuildFromManifest(dir + "/m.json", dir + "/out.pdb", &image, &err)) << err;
  ASSERT_EQ(image.entries.size(), 4u);

  VZSetPictureDumpDir(dir);
  std::ostringstream text;
  ASSERT_TRUE(VZDumpImage(image, text, &err)) << err;
  VZSetPictureDumpDir("");
  EXPECT_NE(text.str().find("image 12x2 palette"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("blob 102 4x2"), std::string::npos) << text.str();

  const vzpack::RgbaImage src = Sheet();
  struct Check {
    const char* file;
    int ox;  // column of the sheet the picture starts at
    bool alpha;
  };
  for (const Check& c : {Check{"aPLN_3.png", 0, true}, Check{"aPLN_4.png", 0, false},
                         Check{"aBST_7_101.png", 4, true}, Check{"aBST_8_5.png", 0, true}}) {
    vzpack::RgbaImage back;
    ASSERT_TRUE(vzpack::ReadPng(dir + "/" + c.file, &back, &err)) << err;
    for (int y = 0; y < back.height; ++y)
      for (int x = 0; x < back.width; ++x) {
        const uint8_t* s = src.at(c.ox + x, y);
        const uint8_t* d = back.at(x, y);
        if (c.alpha) { ASSERT_EQ(d[3] == 0, s[3] == 0) << c.file << " at " << x << "," << y; }
        if (c.alpha && !s[3]) continue;
        for (int k = 0; k < 3; ++k) ASSERT_EQ(d[k] >> 4, s[k] >> 4) << c.file << " at " << x << "," << y;
      }
  }
  // The program's dump writes the same pictures into the folder it is given.
  ASSERT_TRUE(VZWriteDatabase(dir + "/out.pdb", image, &err)) << err;
  const std::string pics = vztest::MakeTempDir("vz-image-dump");
  const std::string cmd =
      std::string(VZ_BINARY_DIR) + "/bin/vzpack dump '" + dir + "/out.pdb' '" + pics + "' > /dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  vzpack::RgbaImage fromTool;
  EXPECT_TRUE(vzpack::ReadPng(pics + "/aBST_7_102.png", &fromTool, &err)) << err;
  EXPECT_EQ(fromTool.width, 4);
  vztest::RemoveTree(pics);
  // Source errors name what is wrong.
  ASSERT_TRUE(vztest::WriteFile(dir + "/bad.json", R"({"name": "Bad", "type": "QRES", "creator": "xMqJ",
    "resources": [{"kind": "image", "id": 3, "file": "missing.png"}]})"));
  EXPECT_FALSE(VZBuildFromManifest(dir + "/bad.json", dir + "/bad.pdb", &image, &err));
  EXPECT_NE(err.find("missing.png"), std::string::npos) << err;
  vztest::RemoveTree(dir);
}
