// Blob sets: a hand-written set, drawing with every flag and clip against a reference model,
// the pixel rules, damaged sets, copies, unloading, point tests and recolouring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/tool/blobset_writer.h"
#include "content/tool/image_readback.h"
#include "core/qv_app.h"
#include "core/qv_blit.h"
#include "core/qv_blob.h"
#include "core/qv_rows565.h"

namespace {

// Background colour that no blob in the tests using it contains, so a pixel still holding it was
// not drawn.
constexpr uint16_t kBack = 0x1234;

// Gives each test its own 16 x 16 plane as the draw target. The blob map, the draw plane, the clip
// and the display depth are globals, so whatever a test changes there must be put back or it leaks
// into the next test.
class BlobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QVStartGraphicsBlob(), 0);
    ASSERT_EQ(QVCreatePlanePtr(&m_plane, 16, 16, 1), 0);
    // The previous draw plane is kept so that TearDown can put it back; from here on the draws
    // land in m_plane.
    m_savedDraw = g_drawPlane;
    g_drawPlane = &m_plane;
    clear();
  }
  void TearDown() override {
    QVStopGraphicsBlob();
    // The global must stop pointing at m_plane before the plane is deleted, or it would be left
    // dangling.
    g_drawPlane = m_savedDraw;
    (void)QVDeletePlanePtr(&m_plane);
    // The clip mode is global as well, and several tests leave a rectangle or no clip behind.
    QVClipBlobsToScreen();
  }
  // Resets all 16 x 16 pixels. Mask words start at 0xFFFF and a drawn pixel sets its word to 0, so
  // the mask tells drawn from untouched even where the colour does not change.
  void clear(uint16_t colour = kBack) {
    for (int i = 0; i < 256; ++i) {
      m_plane.colour[i] = colour;
      m_plane.mask[i] = 0xFFFF;
    }
  }
  // Row stride is the plane's 16 pixels. There is no range check, so x and y must both lie in 0 to
  // 15.
  uint16_t px(int x, int y) const { return m_plane.colour[y * 16 + x]; }
  // Parses a set and lists it under setId.
  QVStatus add(const std::vector<uint8_t>& data, uint16_t setId) {
    // On the heap because a listed set has to outlive this call. It is deleted here only when
    // parsing fails, before anything has been listed.
    QVBlobSet* s = new QVBlobSet{};
    const QVStatus st = s->parse(data.data(), data.size(), 0);
    if (st < 0) {
      delete s;
      return st;
    }
    // The id goes in before listing, since copying, recolouring and unloading look a set up by it.
    s->setId = setId;
    EXPECT_EQ(_AddBlobSet(s), 0);
    return st;
  }
  QVPlane m_plane{};
  QVPlane* m_savedDraw = nullptr;
};

// One blob, id 10, 8 x 2: runs 3, 5 / 0, 8 (transparent 3, opaque 5; transparent 0, opaque 8),
// palette red, blue; 13 index bytes. Written byte by byte.
std::vector<uint8_t> HandWrittenSet() {
  // Multi-byte header and directory fields are big-endian, unlike the palette. Offsets that other
  // tests patch: 5 unpacked size, 9 packed size, 11 blob count, 29 mask bytes, 31 opaque pixel
  // amount, 32 to 35 the runs, 36 to 48 the indices. The size 17 is 4 run bytes plus 13 index
  // bytes.
  return {0x00, 0x10, 0,    0,    0,    17,   0,    0,    0,    17,   0x00, 0x01, 17, 0, 2, 0,  // header
          0x00, 0xF8, 0x1F, 0x00,                                                  // palette (little-endian)
          0x00, 0x0A, 0x00, 0x08, 0x00, 0x02, 0x01, 0x00, 0x00, 0x04, 0x00, 0x0D,  // directory
          3,    5,    0,    8,    0,    0,    0,    0,    0,    1,    1,    1,    1,  1, 1, 1, 1};
}

// Builds an RGBA image from 16-bit colours, row by row; colours must hold at least w * h entries.
// The default key of -1 can never equal a 16-bit colour, so without a key even 0x0000 stays
// opaque.
vzpack::RgbaImage Picture(int w, int h, const std::vector<uint16_t>& colours, int transparent = -1) {
  vzpack::RgbaImage img(w, h);
  for (int i = 0; i < w * h; ++i) {
    uint8_t* p = img.at(i % w, i / w);
    vzpack::FromRgb565(colours[size_t(i)], p);
    if (int(colours[size_t(i)]) == transparent) p[3] = 0;
  }
  return img;
}

// Defaults to palette format 17 without compression. The check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value; after a failure the caller still gets
// whatever out holds.
std::vector<uint8_t> Encode(const std::vector<vzpack::BlobInput>& blobs, uint8_t format = 17,
                            uint8_t comp = 0) {
  std::vector<uint8_t> out;
  std::string err;
  EXPECT_EQ(vzpack::BlobSetEncode(blobs, vzpack::BlobSetOptions{format, comp}, &out, &err), 0) << err;
  return out;
}

}  // namespace

TEST_F(BlobTest, HandWrittenSetDrawsOnlyItsOpaquePixels) {
  ASSERT_EQ(add(HandWrittenSet(), 1), 0);
  const QVBlob* b = QVGetBlob(10);
  ASSERT_NE(b, nullptr);
  // 13 opaque pixels at two bytes each: the palette indices are expanded to 16-bit colours on
  // loading, and the mask runs follow directly after them.
  EXPECT_EQ(b->pixelBytes, 26u);
  EXPECT_EQ(b->maskOffset, 26u);
  ASSERT_EQ(QVDrawBlob(10, 2, 3, 0, 256), 0);
  int changed = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint16_t expect = kBack;
      // Row 0 skips 3 columns, so its 5 red pixels start at x = 2 + 3 = 5 and end at 9. Row 1
      // skips none and fills 2 to 9.
      if (y == 3 && x >= 5 && x < 10) expect = 0xF800;
      if (y == 4 && x >= 2 && x < 10) expect = 0x001F;
      ASSERT_EQ(px(x, y), expect) << x << "," << y;
      changed += expect != kBack;
      // Transparent pixels must leave the mask word alone too, not only the colour.
      EXPECT_EQ(m_plane.mask[y * 16 + x], expect != kBack ? 0 : 0xFFFF) << "mask at " << x << "," << y;
    }
  EXPECT_EQ(changed, 13);
}

TEST_F(BlobTest, FlagsAndClipsMatchAReferenceModel) {
  // A 5 x 3 masked blob of distinct colours (0 = transparent), so every slice shows.
  const int W = 5, H = 3;
  std::vector<uint16_t> colours(W * H);
  for (int i = 0; i < W * H; ++i) colours[size_t(i)] = uint16_t(0x0800 * (i + 1) + i);
  // One hole per row, at columns 1, 2 and 3 in turn. The pattern is lopsided, so a wrong mirror or
  // a run counted from the wrong end moves a hole.
  colours[1] = colours[7] = colours[13] = 0;
  ASSERT_EQ(add(Encode({{20, Picture(W, H, colours, 0)}}), 1), 0);
  struct Case {
    const char* name;
    int x, y;
    uint16_t flags;
    // 0 removes the clip, 1 clips to the screen, 2 clips to rect; rect is ignored in the other two
    // modes.
    uint8_t mode;
    QVRect rect;
  };
  const Case cases[] = {
      {"plain", 3, 4, 0, 1, {}},
      {"mirrored across", 3, 4, QV_BLOB_HMIRROR, 1, {}},
      {"mirrored, cut at left", -2, 0, QV_BLOB_HMIRROR, 1, {}},
      {"cut at left", -2, 0, 0, 1, {}},
      {"mirrored, cut at right", 13, 5, QV_BLOB_HMIRROR, 1, {}},
      {"cut at top: the first row's runs are consumed", 4, -1, 0, 1, {}},
      {"upside down, cut at top", 4, -1, QV_BLOB_VMIRROR, 1, {}},
      {"both mirrors, cut at bottom right", 13, 14, QV_BLOB_HMIRROR | QV_BLOB_VMIRROR, 1, {}},
      {"clip rectangle", 2, 2, 0, 2, {4, 3, 2, 2}},
      {"mirrored in a clip rectangle", 2, 2, QV_BLOB_HMIRROR, 2, {4, 3, 2, 2}},
      {"no-clip ignores the rectangle", 2, 2, QV_BLOB_NOCLIP, 2, {4, 3, 2, 2}},
      {"no clip mode still stays in the plane", -3, 14, 0, 0, {}},
      {"starts at the right edge", 16, 0, 0, 1, {}},
      {"ends at the left edge", -5, 0, QV_BLOB_HMIRROR, 1, {}},
      {"ends above", 0, -3, 0, 1, {}},
  };
  for (const Case& c : cases) {
    clear();
    if (c.mode == 2)
      QVClipBlobsToRectangle(&c.rect);
    else if (c.mode == 0)
      QVUnclipBlobs();
    else
      QVClipBlobsToScreen();
    // The flags travel in the high bits of the blob reference here, with the separate flags
    // argument left at 0. A draw that is clipped away completely must still return 0.
    ASSERT_EQ(QVDrawBlob(uint16_t(20 | c.flags), int16_t(c.x), int16_t(c.y), 0, 256), 0) << c.name;
    std::vector<uint16_t> expect(256, kBack);
    for (int r = 0; r < H; ++r)
      for (int col = 0; col < W; ++col) {
        const uint16_t s = colours[size_t(r * W + col)];
        if (!s) continue;
        // Mirroring reverses columns inside the blob's own box, so its position stays put. At x =
        // -2 with width 5, column 0 lands on 2 and column 3 on -1, which is cut.
        const int dx = (c.flags & QV_BLOB_HMIRROR) ? c.x + W - 1 - col : c.x + col;
        const int dy = (c.flags & QV_BLOB_VMIRROR) ? c.y + H - 1 - r : c.y + r;
        // The plane's own edges apply in every mode, with or without the no-clip flag.
        if (dx < 0 || dy < 0 || dx >= 16 || dy >= 16) continue;
        // The no-clip flag lifts only the rectangle. The far edges are exclusive: x 4 with width 2
        // admits columns 4 and 5.
        if (c.mode == 2 && !(c.flags & QV_BLOB_NOCLIP) &&
            (dx < c.rect.x || dy < c.rect.y || dx >= c.rect.x + c.rect.w || dy >= c.rect.y + c.rect.h))
          continue;
        expect[size_t(dy * 16 + dx)] = s;
      }
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(m_plane.colour[i], expect[size_t(i)]) << c.name << " at " << i % 16 << "," << i / 16;
  }
  // The clip-rectangle example: an 8 x 8 blob at 6, 6 inside 10, 10, 20, 20 shows its lower-right 4 x 4.
  ASSERT_EQ(add(Encode({{21, Picture(8, 8, std::vector<uint16_t>(64, 0xFFFF))}}), 2), 0);
  clear();
  // The rectangle reaches past the 16 x 16 plane. The blob covers 6 to 13, so columns and rows 10
  // to 13 are what remains.
  QVClipBlobsToRectangleXYWH(10, 10, 20, 20);
  ASSERT_EQ(QVDrawBlob(21, 6, 6, 0, 256), 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(px(x, y), (x >= 10 && y >= 10 && x < 14 && y < 14) ? 0xFFFF : kBack) << x << "," << y;
}

TEST_F(BlobTest, PixelRulesAtTheAlphaEdges) {
  ASSERT_EQ(add(Encode({{1, Picture(1, 1, {0xFFFF})}, {2, Picture(1, 1, {0x0841})}}), 1), 0);
  struct Case {
    const char* name;
    uint16_t ref, flags, alpha, dest, expect;
  };
  // Alpha is reduced to 32 steps by alpha >> 3. For white on black, 128 gives 16: 31 * 16 / 32 =
  // 15 and 63 * 16 / 32 = 31, packed as 0x7BEF. 255 gives 31, hence 30, 61, 30 or 0xF7BE; only 256
  // reaches a full copy.
  const Case cases[] = {
      {"alpha 0 draws nothing", 1, 0, 0, 0x0000, 0x0000},
      {"alpha 256 copies", 1, 0, 256, 0x0000, 0xFFFF},
      {"alpha 128 goes half way", 1, 0, 128, 0x0000, 0x7BEF},
      {"alpha 255 still blends (31/32)", 1, 0, 255, 0x0000, 0xF7BE},
      {"additive white saturates", 1, QV_BLOB_ADDITIVE, 256, 0x1234, 0xFFFF},
      {"additive stays saturated", 2, QV_BLOB_ADDITIVE, 256, 0xFFFF, 0xFFFF},
      {"additive adds", 2, QV_BLOB_ADDITIVE, 256, 0x0000, 0x0841},
  };
  for (const Case& c : cases) {
    clear(c.dest);
    // Here the flags go through the separate argument instead of the reference bits, so both
    // routes are covered by the tests.
    ASSERT_EQ(QVDrawBlob(c.ref, 0, 0, c.flags, c.alpha), 0) << c.name;
    EXPECT_EQ(px(0, 0), c.expect) << c.name;
  }
  // RGBA4444: own alpha 0 leaves the pixel and its mask word; 15 copies with widened channels
  // (green 4 bits 8 -> 6 bits 35); 8 at alpha 256 goes half way.
  vzpack::RgbaImage img(3, 1);
  const uint8_t pix[3][4] = {{255, 255, 255, 0}, {255, 0x80, 0, 255}, {255, 255, 255, 0x80}};
  for (int i = 0; i < 3; ++i) std::copy(pix[i], pix[i] + 4, img.at(i, 0));
  ASSERT_EQ(add(Encode({{3, img}}, QV_BLOB_RGBA4444, QV_BLOB_ZLIB), 2), 0);
  // A black background makes the half-way result plain: white at half strength is 15, 31, 15.
  clear(0);
  ASSERT_EQ(QVDrawBlob(3, 0, 0, 0, 256), 0);
  EXPECT_EQ(px(0, 0), 0);
  EXPECT_EQ(m_plane.mask[0], 0xFFFF);
  EXPECT_EQ(px(1, 0), uint16_t(31 << 11 | 35 << 5 | 0));
  EXPECT_EQ(px(2, 0), uint16_t(15 << 11 | 31 << 5 | 15));
  // A blended pixel clears its mask word just as a copied one does.
  EXPECT_EQ(m_plane.mask[2], 0);
}

// Blends and adds of blobs on every form of the row kernels: widths either side of the vector
// steps, masked and unmasked, mirrored, cut at either side, at the alpha edges; each pixel
// against per-channel arithmetic.
TEST_F(BlobTest, BlendsAndAddsMatchPerChannelArithmeticOnEveryForm) {
  // The row kernels are picked through a global pointer, which is saved here because the loop
  // below switches it.
  const QVRows565* const saved = g_rows565;
  QVPlane wide{};
  ASSERT_EQ(QVCreatePlanePtr(&wide, 48, 4, 1), 0);
  g_drawPlane = &wide;
  auto r = [](int c) { return c >> 11; };
  auto g = [](int c) { return (c >> 5) & 63; };
  auto b = [](int c) { return c & 31; };
  auto pack = [](int rr, int gg, int bb) { return uint16_t(rr << 11 | gg << 5 | bb); };
  // Division rounding towards minus infinity, as an arithmetic right shift does; plain C++
  // division rounds towards zero. Going from 31 to 0 at step 15 gives -465 / 32, which must be
  // -15, not -14, so the result is 16 and not 17.
  auto down = [](int x, int d) { return x >= 0 ? x / d : -((-x + d - 1) / d); };
  const uint16_t id = 30, setId = 100;
  for (int W = 1; W <= 33; ++W)
    for (bool masked : {false, true}) {
      std::vector<uint16_t> colours(size_t(W) * 2);
      for (int i = 0; i < W * 2; ++i) {
        colours[size_t(i)] = uint16_t(i * 40503u + W) | 0x0020;  // never 0: 0 is the transparent key
        // Every fifth pixel from index 2 becomes a hole. Since the count runs on across rows, the
        // holes usually sit at different columns in the two rows.
        if (masked && i % 5 == 2) colours[size_t(i)] = 0;
      }
      ASSERT_EQ(add(Encode({{id, Picture(W, 2, colours, masked ? 0 : -1)}}), setId), 0);
      for (int f = 0; f < 3; ++f) {
        // A form that is not available comes back null and is skipped.
        if (!QVRows565Form(f)) continue;
        g_rows565 = QVRows565Form(f);
        for (uint16_t flags : {uint16_t(0), QV_BLOB_HMIRROR, uint16_t(QV_BLOB_HMIRROR | QV_BLOB_VMIRROR)})
          for (uint16_t alpha : {1, 127, 128, 255, 256})
            for (bool additive : {false, true})
              for (int x : {0, 3, -2, 48 - W + 2}) {
                if (!additive && alpha == 256) continue;  // the copy is checked by the model above
                // A repeatable scatter of destination colours, so that the result depends on the
                // old pixel. Mask words start at 1 to show which ones the draw clears.
                for (int i = 0; i < 48 * 4; ++i)
                  wide.colour[i] = uint16_t(i * 2654435761u >> 16), wide.mask[i] = 1;
                // Copied before the draw, because drawing overwrites the destination values that
                // the expected blend needs.
                const std::vector<uint16_t> before(wide.colour, wide.colour + 48 * 4);
                const uint16_t all = uint16_t(flags | (additive ? QV_BLOB_ADDITIVE : 0));
                ASSERT_EQ(QVDrawBlob(uint16_t(id | all), int16_t(x), 1, 0, alpha), 0);
                std::vector<uint16_t> expect = before;
                std::vector<uint16_t> expectMask(48 * 4, 1);
                for (int row = 0; row < 2; ++row)
                  for (int col = 0; col < W; ++col) {
                    const int s = colours[size_t(row * W + col)];
                    if (!s && masked) continue;
                    const int dx = (flags & QV_BLOB_HMIRROR) ? x + W - 1 - col : x + col;
                    // The blob sits at y = 1 with height 2, so a flipped row lands on 2 - row.
                    // Plane rows 0 and 3 stay untouched and reveal writes outside the blob.
                    const int dy = (flags & QV_BLOB_VMIRROR) ? 1 + 1 - row : 1 + row;
                    if (dx < 0 || dx >= 48) continue;
                    const size_t at = size_t(dy * 48 + dx);
                    const int d = before[at];
                    if (additive) {
                      // Adding uses 16 steps where blending uses 32: alpha 255 gives 15 and 256
                      // gives 16. Each product is cut to a whole number before the sum is limited
                      // to the channel's maximum.
                      const int k = alpha >> 4;
                      expect[at] =
                          pack(std::min(31, r(d) + r(s) * k / 16), std::min(63, g(d) + g(s) * k / 16),
                               std::min(31, b(d) + b(s) * k / 16));
                    } else {
                      const int a = alpha >> 3;
                      expect[at] =
                          pack(r(d) + down((r(s) - r(d)) * a, 32), g(d) + down((g(s) - g(d)) * a, 32),
                               b(d) + down((b(s) - b(d)) * a, 32));
                    }
                    // Cleared even where the colour cannot change: alpha 1 shifts down to step 0
                    // in both modes, yet the pixel counts as drawn.
                    expectMask[at] = 0;
                  }
                for (int i = 0; i < 48 * 4; ++i) {
                  ASSERT_EQ(wide.colour[i], expect[size_t(i)])
                      << "form " << f << " width " << W << (masked ? " masked" : "") << " flags " << all
                      << " alpha " << alpha << " x " << x << " at " << i % 48 << "," << i / 48;
                  ASSERT_EQ(wide.mask[i], expectMask[size_t(i)])
                      << "mask word at " << i % 48 << "," << i / 48;
                }
              }
      }
      // The next round lists a new set under the same set id and blob id, so this one has to go
      // first.
      ASSERT_EQ(QVUnloadBlobSet(setId), 0);
    }
  g_rows565 = saved;
  // The draw plane is moved off wide before wide is deleted.
  g_drawPlane = &m_plane;
  (void)QVDeletePlanePtr(&wide);
}

TEST_F(BlobTest, DamagedSetFailsAndLeavesTheMapAlone) {
  const std::vector<uint8_t> good = HandWrittenSet();
  // Works on a fresh copy, so each of these cases differs from the good set in exactly one byte.
  auto with = [&](size_t at, uint8_t v) {
    std::vector<uint8_t> d = good;
    d[at] = v;
    return d;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  // The first value breaks row 0 as 3 + 6 = 9 columns of 8; the second leaves row 1 at 7. Index 2
  // is one past the two palette entries, and a blob count of 3 needs more directory than the data
  // holds.
  std::vector<Case> cases = {
      {"first row's runs pass the width", with(33, 6)},
      {"row runs short of the width, mask ends", with(35, 7)},
      {"opaque pixels fewer than the amount", with(31, 14)},
      {"mask bytes past the data", with(29, 40)},
      {"index beyond the palette", with(44, 2)},
      {"packed size past the resource", with(9, 18)},
      {"directory past the resource", with(11, 3)},
  };
  // Every length from 0 to 48 bytes must fail, since the full set of 49 has no spare bytes at the
  // end.
  for (size_t cut = 0; cut < good.size(); ++cut)
    cases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + long(cut))});
  {
    std::vector<uint8_t> lz =
        Encode({{10, Picture(4, 4, std::vector<uint16_t>(16, 0x1111))}}, 17, vzpack::kBlobSetLz);
    lz[lz.size() - 1] ^= 0xFF;
    lz[10 + 0] = 0;  // one blob count byte stays; corrupt the LZ header's stream lengths
    std::vector<uint8_t> bad = lz;
    // 16 header bytes, 2 for the single palette colour and 12 for the directory entry put the
    // packed block at offset 30; the byte changed is 15 into it.
    bad[16 + 2 + 12 + 15] = 0xFF;
    cases.push_back({"LZ stream lengths past the block", bad});
    std::vector<uint8_t> z =
        Encode({{10, Picture(4, 4, std::vector<uint16_t>(16, 0x1111))}}, 17, QV_BLOB_ZLIB);
    z[z.size() - 3] ^= 0x55;
    cases.push_back({"zlib data damaged", z});
  }
  for (const Case& c : cases) {
    QVBlobSet s{};
    EXPECT_EQ(s.parse(c.data.data(), c.data.size(), 0), QVSTATUS_FAILED) << c.name;
    EXPECT_EQ(QVGetBlob(10), nullptr) << c.name;
    // A failed parse must leave no blob array behind; this set is not unloaded afterwards.
    EXPECT_EQ(s.blobs, nullptr) << c.name;
  }
}

TEST_F(BlobTest, WriterRoundTripsEveryKindOfSet) {
  std::vector<uint16_t> a(7 * 5), b(300 * 2);
  // Opaque values keep red at its maximum, so none of them can equal the key 0.
  for (size_t i = 0; i < a.size(); ++i) a[i] = (i % 3 == 0) ? 0 : uint16_t(0xF800 | (i * 37));
  // A run length is one byte, so the 280 transparent columns in each row cannot be stored as a
  // single run.
  for (size_t i = 0; i < b.size(); ++i) b[i] = (i % 300 < 280) ? 0 : 0x07E0;  // runs above 255
  // The ids are deliberately out of numeric order: decoding must return the blobs in the order
  // they were given.
  const std::vector<vzpack::BlobInput> in = {
      {5, Picture(7, 5, a, 0)}, {9, Picture(300, 2, b, 0)}, {6, Picture(3, 2, {1, 2, 3, 4, 5, 6})}};
  struct Case {
    uint8_t format, compression;
  };
  for (const Case& c : {Case{17, 0}, Case{17, vzpack::kBlobSetLz}, Case{17, QV_BLOB_ZLIB},
                        Case{19, QV_BLOB_ZLIB}, Case{19, 0}}) {
    std::vector<vzpack::BlobInput> out;
    uint8_t format = 0;
    ASSERT_EQ(vzpack::BlobSetDecode(Encode(in, c.format, c.compression), &out, &format), 0)
        << "format " << int(c.format) << " compression " << int(c.compression);
    EXPECT_EQ(format, c.format);
    ASSERT_EQ(out.size(), in.size());
    for (size_t k = 0; k < in.size(); ++k) {
      ASSERT_EQ(out[k].id, in[k].id);
      for (int y = 0; y < in[k].image.height; ++y)
        for (int x = 0; x < in[k].image.width; ++x) {
          const uint8_t* s = in[k].image.at(x, y);
          const uint8_t* d = out[k].image.at(x, y);
          const std::string where = "format " + std::to_string(c.format) + " blob " +
                                    std::to_string(in[k].id) + " at " + std::to_string(x) + "," +
                                    std::to_string(y);
          ASSERT_EQ(d[3] == 0, s[3] == 0) << where;
          // The colour under a transparent pixel is not kept, so only its transparency is
          // compared.
          if (!s[3]) continue;
          // Palette sets must return the exact 16-bit colour. The other format keeps four bits per
          // channel, so only the top halves of the bytes can match.
          if (c.format == 17) {
            EXPECT_EQ(vzpack::ToRgb565(d), vzpack::ToRgb565(s)) << where;
          } else {
            for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(d[ch] >> 4, s[ch] >> 4) << where;
          }
        }
    }
  }
  // Limits the reader enforces are refused when writing.
  std::vector<uint8_t> out;
  std::string err;
  std::vector<uint16_t> many(300);
  for (size_t i = 0; i < many.size(); ++i) many[i] = uint16_t(i + 1);
  // 300 different colours cannot be addressed by one-byte palette indices.
  EXPECT_EQ(vzpack::BlobSetEncode({{1, Picture(300, 1, many)}}, {17, 0}, &out, &err), -1);
  // All 40000 pixels share one colour, so the palette limit cannot be what refuses this one.
  EXPECT_EQ(vzpack::BlobSetEncode({{1, Picture(200, 200, std::vector<uint16_t>(40000, 1))}},
                                  {17, QV_BLOB_ZLIB}, &out, &err),
            -1);
}

TEST_F(BlobTest, CopiesUnloadsAndLookups) {
  ASSERT_EQ(add(Encode({{10, Picture(1, 1, {1})}, {11, Picture(1, 1, {2})}, {15, Picture(1, 1, {3})}}), 1),
            0);
  // The copy numbers its blobs in sequence from 30, so ids 10, 11 and 15 become 30, 31 and 32 and
  // the gap is not carried over.
  ASSERT_EQ(QVCopyBlobSet(1, 2, 30), 0);
  for (uint16_t i = 0; i < 3; ++i) {
    ASSERT_NE(QVGetBlob(uint16_t(30 + i)), nullptr) << i;
    EXPECT_EQ(QVGetBlob(uint16_t(30 + i))->id, 30 + i);
  }
  // The third blob keeps its pixel value 3 under its new id.
  EXPECT_EQ(reinterpret_cast<uint16_t*>(QVGetBlob(32)->pixels)[0], 3);
  EXPECT_EQ(QVCopyBlobSet(9, 3, 40), QVSTATUS_NOTFOUND);
  EXPECT_EQ(QVCopyBlobSet(1, 2, 50), 0);  // already listed: nothing happens
  EXPECT_EQ(QVGetBlob(50), nullptr);
  // A later set takes id 11; unloading the first set empties that id too.
  ASSERT_EQ(add(Encode({{11, Picture(1, 1, {9})}}), 4), 0);
  EXPECT_EQ(reinterpret_cast<uint16_t*>(QVGetBlob(11)->pixels)[0], 9);
  EXPECT_EQ(QVUnloadBlobSet(1), 0);
  EXPECT_EQ(QVGetBlob(11), nullptr);
  EXPECT_EQ(QVGetBlob(10), nullptr);
  EXPECT_EQ(QVUnloadBlobSet(1), QVSTATUS_FAILED);
  EXPECT_EQ(QVDrawBlob(10, 0, 0, 0, 256), QVSTATUS_FAILED);     // empty slot
  EXPECT_EQ(QVDrawBlob(0x7FF, 0, 0, 0, 256), QVSTATUS_FAILED);  // past the map of 64
  // Blob 31 belongs to the copy, so this also shows that unloading the source set leaves the copy
  // in place.
  EXPECT_NE(QVGetBlob(0x1000 | 31), nullptr);                   // flags are not part of the id
  // No set here uses id 0, so the first free slot is 0.
  EXPECT_EQ(_FindInactiveBlob(), 0);
}

TEST_F(BlobTest, PointTestsUseExclusiveFarEdges) {
  ASSERT_EQ(add(HandWrittenSet(), 1), 0);
  struct Case {
    int x, y;
    uint8_t hit;
  };
  // Blob at 2, 3: row 0 transparent 2-4, opaque 5-9; row 1 opaque 2-9.
  const Case cases[] = {{2, 3, 0}, {4, 3, 0},  {5, 3, 1}, {9, 3, 1}, {10, 3, 0}, {2, 4, 1},
                        {9, 4, 1}, {10, 4, 0}, {2, 5, 0}, {1, 4, 0}, {5, 2, 0}};
  // The far edges are 2 + 8 = 10 across and 3 + 2 = 5 down, and both already count as outside.
  // Inside the box a transparent pixel is a miss as well.
  for (const Case& c : cases)
    EXPECT_EQ(QVCheckForPointInBlob(10, 2, 3, int16_t(c.x), int16_t(c.y)), c.hit) << c.x << "," << c.y;
  EXPECT_EQ(QVCheckForPointInBlob(12, 2, 3, 5, 3), 0);  // empty slot
}

TEST_F(BlobTest, RecolourShiftsChannelsAndHonoursTheKeyColour) {
  ASSERT_EQ(add(Encode({{1, Picture(2, 1, {0x0000, 0xFFFF})}}), 1), 0);
  ASSERT_EQ(add(Encode({{2, Picture(2, 1, {0x1111, 0x2222})}}), 2), 0);
  // The shifts are on an 8-bit scale and 65535 stands for no reference set. For the black pixel,
  // red becomes 16 >> 3 = 2, green is held at 0 instead of going negative, and blue becomes 127 >>
  // 3 = 15.
  ASSERT_EQ(QVRecolourBlobSetById(1, 16, -8, 127, 65535, 0), 0);
  // The pointer is read again after the second recolouring, which relies on pixels being changed
  // in place.
  const uint16_t* p = reinterpret_cast<uint16_t*>(QVGetBlob(1)->pixels);
  EXPECT_EQ(p[0], uint16_t((16 >> 3) << 11 | 0 << 5 | (127 >> 3)));
  EXPECT_EQ(p[1], uint16_t(31 << 11 | ((252 - 8) >> 2) << 5 | 31));
  // With set 2 as reference, only pixels whose reference pixel is the key colour change.
  ASSERT_EQ(QVRecolourBlobSetById(1, -128, 0, 0, 2, 0x2222), 0);
  EXPECT_EQ(p[0], uint16_t((16 >> 3) << 11 | 0 << 5 | (127 >> 3)));
  // Its reference pixel is 0x2222, so it changes: red 31 is 248 on the 8-bit scale, less 128 is
  // 120, and 120 >> 3 = 15. Pixel 0 has reference 0x1111 and stays as it was.
  EXPECT_EQ(p[1] >> 11, 15);
  // A reference set that is not listed is an error, unlike 65535.
  EXPECT_EQ(QVRecolourBlobSetById(1, 0, 0, 0, 7, 0), QVSTATUS_NOTFOUND);
}

TEST_F(BlobTest, IndicesPastThePaletteAreRefusedAtEitherDisplayDepth) {
  // One palette entry; blob 10 of 1 x 1 stores two index bytes (the 32-bit form's pixel byte
  // count is its amount): the second names entry 0xA3, 326 bytes past the palette.
  auto set = [](uint8_t index) {
    return std::vector<uint8_t>{
        0x00, 0x10, 0,    0,    0,    2,    0,    0,    0,    2,    0x00, 0x01, 17,   0,    1, 0,  // header
        0x1F, 0x00,                                                                                // palette
        0x00, 0x0A, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, index};
  };
  // The depth changes how pixel bytes are counted when loading, so the index check has to hold
  // under both settings.
  for (int depth : {16, 32}) {
    g_screenDepth = depth;
    QVBlobSet bad{};
    EXPECT_EQ(bad.parse(set(0xA3).data(), set(0xA3).size(), 0), QVSTATUS_FAILED) << "depth " << depth;
    EXPECT_EQ(QVGetBlob(10), nullptr) << "depth " << depth;
    // Unloading after a failed parse is allowed.
    bad.unload();
  }
  g_screenDepth = 32;
  QVBlobSet good{};
  const std::vector<uint8_t> ok = set(0x00);
  EXPECT_EQ(good.parse(ok.data(), ok.size(), 0), 0) << "index 0 lies inside the palette";
  // This set was never listed, so nothing else would release it.
  good.unload();
  // Other tests expect depth 16, and the depth is a global that the fixture does not reset.
  g_screenDepth = 16;
}

TEST_F(BlobTest, MaskRunCrossingARowEndIsRefused) {
  // The hand-written blob with its first row's runs 3, 7 (ten columns of an 8-wide blob) and
  // its second row 0, 6, 2: the runs still add up to 13 opaque pixels over the 16, so only the
  // row-end rule can tell that the first row spills into the second.
  std::vector<uint8_t> crossing = HandWrittenSet();
  // Both sizes and the mask length grow by one along with the extra run byte, so the set cannot be
  // refused for a plain size mismatch.
  crossing[9] = 18;  // packed size
  crossing[5] = 18;  // unpacked size
  crossing[29] = 5;  // mask bytes
  // Offsets 32 to 35 are the four original run bytes, replaced by five.
  crossing.erase(crossing.begin() + 32, crossing.begin() + 36);
  crossing.insert(crossing.begin() + 32, {3, 7, 0, 6, 2});
  QVBlobSet s{};
  EXPECT_EQ(s.parse(crossing.data(), crossing.size(), 0), QVSTATUS_FAILED);
  EXPECT_EQ(QVGetBlob(10), nullptr);
  s.unload();
  // The same runs kept inside their rows (3, 5 / 0, 8) load.
  std::vector<uint8_t> inside = crossing;
  inside[29] = 4;
  inside[9] = inside[5] = 17;
  // Five run bytes are removed this time, because this copy starts from the already changed set.
  inside.erase(inside.begin() + 32, inside.begin() + 37);
  inside.insert(inside.begin() + 32, {3, 5, 0, 8});
  EXPECT_EQ(add(inside, 1), 0);
}

TEST_F(BlobTest, DrawBlobsDrawsEachEntryAsOneDrawWouldAndStopsAtAnIdOutsideTheMap) {
  ASSERT_EQ(add(HandWrittenSet(), 1), 0);
  const QVBlobDraw list[] = {{10, 2, 3},
                             {uint16_t(10 | QV_BLOB_HMIRROR), 4, 8},
                             {12, 0, 0},
                             {uint16_t(10 | QV_BLOB_VMIRROR | QV_BLOB_ADDITIVE), 1, 12}};
  ASSERT_EQ(QVDrawBlobs(4, list), 0) << "an id with no blob (12) is skipped";
  // Saved before the plane is cleared, so the single draws below can be compared with the list
  // draw in both colour and mask.
  std::vector<uint16_t> drawn(m_plane.colour, m_plane.colour + 256),
      drawnMask(m_plane.mask, m_plane.mask + 256);
  clear();
  // Repeats the list without its third entry, the empty id 12.
  for (const QVBlobDraw& d : {list[0], list[1], list[3]})
    ASSERT_EQ(QVDrawBlob(d.blobRef, d.x, d.y, 0, 256), 0);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(drawn[size_t(i)], m_plane.colour[i]) << "pixel " << i % 16 << "," << i / 16;
    ASSERT_EQ(drawnMask[size_t(i)], m_plane.mask[i]) << "mask " << i % 16 << "," << i / 16;
  }
  // Pinned by hand: the mirrored draw puts the first row's five red pixels at the left.
  EXPECT_EQ(px(4, 8), 0xF800);
  EXPECT_EQ(px(8, 8), 0xF800);
  EXPECT_EQ(px(9, 8), kBack);

  clear();
  // The map count is the first id past the map. Unlike an id inside the map with no blob, it ends
  // the whole call with a failure.
  const QVBlobDraw past[] = {{10, 0, 0}, {uint16_t(g_blobMapCount), 0, 4}, {10, 0, 8}};
  EXPECT_EQ(QVDrawBlobs(3, past), QVSTATUS_FAILED);
  // Blob 10 at 0, 0 has its first opaque pixel at column 3, which is why columns 3 are probed here
  // and in the entry below.
  EXPECT_EQ(px(3, 0), 0xF800) << "entries before the bad id are drawn";
  EXPECT_EQ(px(3, 8), kBack) << "entries after it are not";
  // With a count of 0 a null list is accepted.
  EXPECT_EQ(QVDrawBlobs(0, nullptr), 0);
  g_screenDepth = 32;
  // The set was loaded at depth 16, and drawing from it while the display depth is 32 is refused
  // with its own status.
  EXPECT_EQ(QVDrawBlobs(1, list), QVSTATUS_BADBLOB);
  g_screenDepth = 16;
}
