// 'aPLN' images: hand-written images of each encoding, the transparent index and its mask,
// damaged images, and round trips through the packer's writers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "content/tool/image_pln.h"
#include "content/tool/image_readback.h"
#include "core/qv_image.h"

namespace {

// Header written byte by byte: offset 18, length, width, height big-endian.
std::vector<uint8_t> PlnHeader(uint32_t length, uint16_t w, uint16_t h, uint8_t flags, uint8_t tIndex,
                               uint8_t entries) {
  // Eighteen bytes in all. The damage tests patch them by index: 1 is the low byte of the offset,
  // 9 the low byte of the length, 11 the low byte of the width, 12 the high byte of the height and
  // 16 the palette entry count.
  return {0x00,
          0x12,
          0,
          0,
          0,
          0,
          uint8_t(length >> 24),
          uint8_t(length >> 16),
          uint8_t(length >> 8),
          uint8_t(length),
          uint8_t(w >> 8),
          uint8_t(w),
          uint8_t(h >> 8),
          uint8_t(h),
          flags,
          tIndex,
          entries,
          0};
}

void Append(std::vector<uint8_t>& v, const std::vector<uint8_t>& more) {
  v.insert(v.end(), more.begin(), more.end());
}

// LZ block holding the given bytes as one literal run.
std::vector<uint8_t> LzLiterals(const std::vector<uint8_t>& bytes) {
  const uint32_t n = uint32_t(bytes.size());
  // The count is stored in single bytes, so at most 255 literals can be stated. Byte 11 is the
  // unpacked size, which a damage test lowers on purpose.
  std::vector<uint8_t> b = {0, 28, 0, 0, 0, 0, 0, 0, 0,          0, 0, uint8_t(n), 0, 0, 0,
                            2, 0,  0, 0, 0, 0, 0, 0, uint8_t(n), 0, 0, 0,          0, 1, uint8_t(n)};
  Append(b, bytes);
  return b;
}

// Ties a plane to its load status and frees it at the end of the scope, also when a test stops
// early at a failed assertion.
struct Loaded {
  QVStatus status;
  QVPlane plane{};
  ~Loaded() { (void)QVDeletePlanePtr(&plane); }
  // Rows are stepped by the stride and not the width, since a row may be padded.
  uint16_t px(int x, int y) const { return QVGetPlaneBits(&plane, 0)[y * plane.stride + x]; }
  uint16_t mask(int x, int y) const { return QVGetPlaneBits(&plane, 1)[y * plane.stride + x]; }
};

// Fills the caller's object in place. A returned copy could leave two destructors deleting the
// same plane.
void Load(Loaded& l, const std::vector<uint8_t>& data, uint8_t noMask = 0) {
  l.status = QVLoadPlaneFromPLNMemPtr(&l.plane, data.data(), data.size(), noMask);
}

// 3 x 2 palettised, 8 entries, transparent index 7: indices 0 7 2 / 7 1 3.
std::vector<uint8_t> PaletteImage(uint8_t flags) {
  std::vector<uint8_t> lz = LzLiterals({0, 7, 2, 7, 1, 3});
  std::vector<uint8_t> img = PlnHeader(uint32_t(lz.size()), 3, 2, flags, 7, 8);
  // Eight little-endian entries of two bytes: entry 0 is 0xF800, entry 3 is 0xFFFF and entry 7,
  // the transparent one, is 0x1234.
  Append(img, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF, 0x21, 0x08, 0, 0, 0, 0, 0x34, 0x12});
  Append(img, lz);
  return img;
}

}  // namespace

TEST(PlnImage, HandWrittenImagesOfEachEncoding) {
  // Raw 2 x 2, pixels little-endian; encoding 6 is unknown and reads as raw.
  for (uint8_t flags : {uint8_t(0x00), uint8_t(0x0C)}) {
    std::vector<uint8_t> raw = PlnHeader(8, 2, 2, flags, 0, 0);
    Append(raw, {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x34, 0x12});
    Loaded l;
    Load(l, raw);
    ASSERT_EQ(l.status, 0) << "flags " << int(flags);
    EXPECT_EQ(l.px(0, 0), 0xF800);
    EXPECT_EQ(l.px(1, 0), 0x07E0);
    EXPECT_EQ(l.px(0, 1), 0x001F);
    EXPECT_EQ(l.px(1, 1), 0x1234);
    EXPECT_EQ(l.plane.mask, nullptr);
  }
  // zlib of the same pixels.
  {
    const uint8_t px[8] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x34, 0x12};
    std::vector<uint8_t> z(64);
    // Goes in as the room available and comes back as the compressed size.
    uLongf zn = z.size();
    ASSERT_EQ(compress(z.data(), &zn, px, sizeof px), Z_OK);
    z.resize(zn);
    // The length field counts the compressed bytes, not the 8 bytes of pixels they unpack to.
    std::vector<uint8_t> img = PlnHeader(uint32_t(zn), 2, 2, 0x08, 0, 0);
    Append(img, z);
    Loaded l;
    Load(l, img);
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.px(0, 1), 0x001F);
    EXPECT_EQ(l.px(1, 1), 0x1234);
  }
  // Palettised with the transparent index 7.
  {
    Loaded l;
    Load(l, PaletteImage(0x03));
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.plane.transparent, 7);
    // The transparent pixels hold colour 0 and not entry 7's 0x1234, so drawing without the mask
    // would show them black.
    const uint16_t colour[2][3] = {{0xF800, 0, 0x001F}, {0, 0x07E0, 0xFFFF}};
    const uint16_t mask[2][3] = {{0, 0xFFFF, 0}, {0xFFFF, 0, 0}};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(l.px(x, y), colour[y][x]) << x << "," << y;
        EXPECT_EQ(l.mask(x, y), mask[y][x]) << x << "," << y;
      }
    for (int x = 0; x < 3; ++x) EXPECT_EQ(l.mask(x, 2), 0) << "the mask's extra row stays opaque";
  }
  // The same without a mask: index 7 shows its palette colour.
  {
    Loaded l;
    Load(l, PaletteImage(0x03), 1);
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(l.plane.mask, nullptr);
    EXPECT_EQ(l.px(1, 0), 0x1234);
  }
}

TEST(PlnImage, PaletteOfZeroEntriesHoldsTwoHundredFiftySix) {
  std::vector<uint8_t> lz = LzLiterals({255, 0, 128});
  // The count is one byte and cannot hold 256, so 0 stands for a full palette.
  std::vector<uint8_t> img = PlnHeader(uint32_t(lz.size()), 3, 1, 0x02, 0, 0);
  // Entry i is 0x8000 + i, so the colour read back names the index that was used: 255 gives
  // 0x80FF.
  for (int i = 0; i < 256; ++i) Append(img, {uint8_t(i), uint8_t(0x80)});
  Append(img, lz);
  Loaded l;
  Load(l, img);
  ASSERT_EQ(l.status, 0);
  EXPECT_EQ(l.px(0, 0), 0x80FF);
  EXPECT_EQ(l.px(1, 0), 0x8000);
  EXPECT_EQ(l.px(2, 0), 0x8080);
}

TEST(PlnImage, TransparentRawImageGetsAnOpaqueMask) {
  std::vector<uint8_t> raw = PlnHeader(8, 2, 2, 0x01, 5, 0);
  Append(raw, {1, 0, 2, 0, 3, 0, 4, 0});
  Loaded l;
  Load(l, raw);
  ASSERT_EQ(l.status, 0);
  ASSERT_NE(l.plane.mask, nullptr);
  // Two columns by three rows, as the mask has one row more than the picture. Raw pixels have no
  // indices, so the transparent index 5 matches nothing.
  for (int i = 0; i < 2 * 3; ++i) EXPECT_EQ(l.plane.mask[i], 0);
}

TEST(PlnImage, DamagedImageFailsWithinBounds) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> raw = PlnHeader(8, 2, 2, 0, 0, 0);
    Append(raw, {1, 0, 2, 0, 3, 0, 4, 0});
    cases.push_back({"shorter than the header", std::vector<uint8_t>(raw.begin(), raw.begin() + 16)});
    std::vector<uint8_t> longer = raw;
    // The length now says 9 while only 8 bytes follow the header.
    longer[9] = 9;  // data length one past the resource
    cases.push_back({"data past the resource", longer});
    std::vector<uint8_t> zeroW = raw;
    zeroW[11] = 0;
    cases.push_back({"zero width", zeroW});
    std::vector<uint8_t> hugeH = raw;
    // Makes the height 0x8002, which is 32770.
    hugeH[12] = 0x80;
    cases.push_back({"height above 32767", hugeH});
    std::vector<uint8_t> badOffset = raw;
    // The offset becomes 240 in a resource of 26 bytes.
    badOffset[1] = 0xF0;
    cases.push_back({"offset past the resource", badOffset});
  }
  {
    std::vector<uint8_t> p = PaletteImage(0x02);
    p[16] = 3;  // three entries: indices 7 and 3 lie outside; the palette still fits
    cases.push_back({"index beyond the palette", p});
    std::vector<uint8_t> cut = PaletteImage(0x02);
    // The header still states the full length, so the data would end one byte beyond the resource.
    cut.resize(cut.size() - 1);
    cases.push_back({"palettised cut short", cut});
    std::vector<uint8_t> lzShort = PaletteImage(0x02);
    // 18 bytes of header and 16 of palette come before the block, whose byte 11 is the unpacked
    // size.
    lzShort[18 + 16 + 11] = 5;  // the block states 5 unpacked bytes for a 3 x 2 picture
    cases.push_back({"indices fewer than pixels", lzShort});
  }
  {
    std::vector<uint8_t> z = PlnHeader(6, 2, 2, 0x08, 0, 0);
    // The first two bytes are a well-formed zlib header, so the failure comes from the data after
    // it.
    Append(z, {0x78, 0x9C, 1, 2, 3, 4});
    cases.push_back({"zlib garbage", z});
    std::vector<uint8_t> j = PlnHeader(5, 2, 2, 0x04, 0, 0);
    Append(j, {2, 0, 2, 0, 50});
    cases.push_back({"JPEG-style header cut", j});
  }
  for (const Case& c : cases) {
    Loaded l;
    Load(l, c.data);
    EXPECT_EQ(l.status, QVSTATUS_FAILED) << c.name;
    // The plane's own state is checked as well as the status, since a slot still marked in use
    // could not be told from a loaded one.
    EXPECT_EQ(l.plane.inUse, 0) << c.name << ": a failed load leaves the slot free";
  }
}

TEST(PlnImage, WritersRoundTripEveryEncoding) {
  // Odd sizes, so that neither rows nor the JPEG-style blocks come out even.
  vzpack::RgbaImage img(37, 21);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      uint8_t* p = img.at(x, y);
      p[0] = uint8_t((x / 6) * 40);
      p[1] = uint8_t((y / 4) * 50);
      p[2] = uint8_t((((x + y) / 5) % 3) * 100);
      // The transparent pixels lie on the diagonal, one in each row.
      p[3] = (x == y) ? 0 : 255;
    }
  struct Case {
    uint8_t encoding;
    int maxError;  // per channel, 8-bit units (JPEG-style: 4:2:0 smears hard colour edges; mean checked)
    bool keepsTransparency;
  };
  for (const Case& c : {Case{QV_PLN_RAW, 0, false}, Case{QV_PLN_ZLIB, 0, false},
                        Case{QV_PLN_PALETTE_LZ, 0, true}, Case{QV_PLN_JPEG, 255, false}}) {
    std::vector<uint8_t> data;
    std::string err;
    ASSERT_EQ(vzpack::PlnEncode(img, vzpack::PlnOptions{c.encoding, 95}, &data, &err), 0) << err;
    vzpack::RgbaImage back;
    ASSERT_EQ(vzpack::PlnDecode(data, &back), 0) << "encoding " << int(c.encoding);
    ASSERT_EQ(back.width, img.width);
    long total = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const uint8_t *a = img.at(x, y), *b = back.at(x, y);
        // Only the palette encoding can mark pixels as transparent. Their colour is not kept, so
        // they are left out of the colour comparison.
        if (c.keepsTransparency) {
          ASSERT_EQ(b[3] == 0, a[3] == 0) << "encoding " << int(c.encoding) << " at " << x << "," << y;
          if (!a[3]) continue;
        }
        for (int k = 0; k < 3; ++k) {
          uint8_t expect[4];
          // The original is first rounded through the 16-bit format the image is stored in;
          // without that, even the lossless encodings would differ from the 8-bit source.
          vzpack::FromRgb565(vzpack::ToRgb565(a), expect);
          const int d = std::abs(int(expect[k]) - int(b[k]));
          total += d;
          ASSERT_LE(d, c.maxError) << "encoding " << int(c.encoding) << " at " << x << "," << y;
        }
      }
    // A limit of 255 per channel accepts any value, so for this encoding the mean over 37 * 21 * 3
    // = 2331 channel values is the real test.
    if (c.encoding == QV_PLN_JPEG) { EXPECT_LT(total / (37 * 21 * 3), 12); }
    // Every cut of the image fails without reading past the cut.
    for (size_t cut = 0; cut < data.size(); cut += 1 + data.size() / 60) {
      std::vector<uint8_t> part(data.begin(), data.begin() + long(cut));
      EXPECT_LT(vzpack::PlnDecode(part, &back), 0) << "encoding " << int(c.encoding) << " cut " << cut;
    }
  }
}
