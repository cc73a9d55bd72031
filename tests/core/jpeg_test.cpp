// JPEG-style decoder: a hand-written stream, partial MCUs and clipping to the output, damaged
// scans, and round trips through the packer's encoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/qv_jpeg_tables.h"
#include "content/tool/image_jpeg.h"
#include "core/qv_jpeg.h"

namespace {

std::vector<uint8_t> PackBits(const std::string& bits) {
  std::vector<uint8_t> out;
  int n = 0, acc = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    acc = acc << 1 | (c == '1');
    if (++n == 8) {
      out.push_back(uint8_t(acc));
      n = acc = 0;
    }
  }
  if (n) out.push_back(uint8_t(acc << (8 - n) | ((1 << (8 - n)) - 1)));
  return out;
}

// A synthetic picture: gradients, a hard-edged box and some texture.
vzpack::RgbaImage TestPicture(int w, int h) {
  vzpack::RgbaImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.at(x, y);
      const bool box = x > w / 4 && x < w / 2 && y > h / 3 && y < h * 2 / 3;
      p[0] = uint8_t(box ? 240 : x * 255 / (w > 1 ? w - 1 : 1));
      p[1] = uint8_t(box ? 30 : y * 255 / (h > 1 ? h - 1 : 1));
      p[2] = uint8_t(((x ^ y) & 8) ? 200 : 60);
      p[3] = 255;
    }
  return img;
}

struct Decoded {
  int status;
  std::vector<uint16_t> pixels;
};

Decoded Decode(const std::vector<uint8_t>& stream, int outW, int outH, uint16_t fill = 0xABCD) {
  QVJpegDecoder dec;
  uint16_t w = 0, h = 0;
  size_t hl = 0;
  Decoded d{0, std::vector<uint16_t>(size_t(outW) * size_t(outH), fill)};
  if (!dec.readHeader(stream.data(), stream.size(), &w, &h, &hl)) return d;
  d.status = dec.decode(stream.data() + hl, d.pixels.data(), outW, outH, outW);
  return d;
}

int Channel(uint16_t p, int c) { return c == 0 ? p >> 11 : c == 1 ? (p >> 5) & 63 : p & 31; }

}  // namespace

TEST(JpegDecoder, HandWrittenFlatStreamDecodesToItsColour) {
  // 16 x 16 at quality 50, little-endian header. Y blocks: DC 10 (category 4: code 101, bits
  // 1010) then three unchanged DCs (00); each block ends with the luminance EOB 1010. Cb and
  // Cr: DC category 0 (00) and the chrominance EOB (00). Y = 2 x 10 + 128 = 148 -> 0x94B2.
  std::vector<uint8_t> stream = {0x10, 0x00, 0x10, 0x00, 0x32, 0x00};
  const std::vector<uint8_t> scan = PackBits("101 1010 1010  00 1010  00 1010  00 1010  00 00  00 00");
  stream.insert(stream.end(), scan.begin(), scan.end());
  const Decoded d = Decode(stream, 16, 16);
  EXPECT_EQ(d.status, 1);
  for (uint16_t p : d.pixels) ASSERT_EQ(p, 0x94B2);
}

TEST(JpegDecoder, QualityScalesTheBaseTables) {
  struct Case {
    int quality;
    int lum0, lumLast, chromLast;
  };
  // Quality 50 keeps the base tables; 100 makes every entry 1; 0 counts as 1 (x 50, at most 255).
  const Case cases[] = {
      {50, 16, 99, 99}, {100, 1, 1, 1}, {0, 255, 255, 255}, {1, 255, 255, 255}, {75, 8, 50, 50}};
  for (const Case& c : cases) {
    uint16_t lum[64], chrom[64];
    QVJpegScaleQuantTable(g_jpegBaseLuminance, c.quality, lum);
    QVJpegScaleQuantTable(g_jpegBaseChrominance, c.quality, chrom);
    EXPECT_EQ(lum[0], c.lum0) << "quality " << c.quality;
    EXPECT_EQ(lum[63], c.lumLast) << "quality " << c.quality;
    EXPECT_EQ(chrom[63], c.chromLast) << "quality " << c.quality;
  }
}

TEST(JpegDecoder, PartialMcusWriteOnlyThePictureAndClipToTheOutput) {
  const std::vector<uint8_t> stream = vzpack::JpegEncodeStream(TestPicture(20, 20), 90);
  // A larger buffer: only the 20 x 20 picture is written, the rest keeps its fill.
  const Decoded big = Decode(stream, 40, 24);
  ASSERT_EQ(big.status, 1);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x < 20 && y < 20;
      ASSERT_EQ(big.pixels[size_t(y) * 40 + size_t(x)] != 0xABCD, inside) << x << "," << y;
    }
  // A smaller exact-size buffer (ASan checks the bounds): the same pixels, cut.
  const Decoded small = Decode(stream, 12, 7);
  EXPECT_EQ(small.status, 1);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 12; ++x)
      ASSERT_EQ(small.pixels[size_t(y) * 12 + size_t(x)], big.pixels[size_t(y) * 40 + size_t(x)])
          << x << "," << y;
}

TEST(JpegDecoder, RoundTripStaysCloseToTheSourceAtEveryQuality) {
  const vzpack::RgbaImage img = TestPicture(48, 40);
  struct Case {
    int quality;
    double maxMeanError;  // mean absolute error per channel, in 8-bit units
  };
  for (const Case& c : {Case{100, 5.0}, Case{90, 6.0}, Case{50, 14.0}, Case{0, 60.0}}) {
    const Decoded d = Decode(vzpack::JpegEncodeStream(img, c.quality), 48, 40);
    ASSERT_EQ(d.status, 1) << "quality " << c.quality;
    double err = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 48; ++x) {
        const uint16_t p = d.pixels[size_t(y) * 48 + size_t(x)];
        const uint8_t* s = img.at(x, y);
        err += std::abs((Channel(p, 0) << 3) - (s[0] & 0xF8)) +
               std::abs((Channel(p, 1) << 2) - (s[1] & 0xFC)) +
               std::abs((Channel(p, 2) << 3) - (s[2] & 0xF8));
      }
    EXPECT_LT(err / (48 * 40 * 3), c.maxMeanError) << "quality " << c.quality;
  }
}

TEST(JpegDecoder, DamagedStreamAnswersZeroWithinBounds) {
  // Too short for its header, or an empty picture.
  {
    QVJpegDecoder dec;
    uint16_t w, h;
    size_t hl;
    const uint8_t five[5] = {16, 0, 16, 0, 50};
    EXPECT_EQ(dec.readHeader(five, sizeof five, &w, &h, &hl), 0);
    const uint8_t empty[6] = {0, 0, 16, 0, 50, 0};
    EXPECT_EQ(dec.readHeader(empty, sizeof empty, &w, &h, &hl), 0);
    uint16_t px = 0x1234;
    EXPECT_EQ(dec.decode(empty + 6, &px, 1, 1, 1), 0);
    EXPECT_EQ(px, 0x1234);
  }
  // A block whose AC run passes the last coefficient: three runs of sixteen zeros reach
  // position 49, then run 15 / size 1 would store at 65.
  {
    std::vector<uint8_t> stream = {0x10, 0x00, 0x10, 0x00, 0x32, 0x00};
    const std::string zrl = "11111111001", f1 = "1111111111110101";
    const std::vector<uint8_t> scan = PackBits("00" + zrl + zrl + zrl + f1 + "1" + std::string(64, '0'));
    stream.insert(stream.end(), scan.begin(), scan.end());
    EXPECT_EQ(Decode(stream, 16, 16).status, 0);
  }
  // Every cut of a real stream: answers 0, still fills the buffer, never reads past the cut.
  const std::vector<uint8_t> full = vzpack::JpegEncodeStream(TestPicture(20, 20), 80);
  for (size_t cut = 6; cut < full.size(); ++cut) {
    const std::vector<uint8_t> part(full.begin(), full.begin() + long(cut));
    EXPECT_EQ(Decode(part, 20, 20).status, 0) << "cut at " << cut;
  }
  // A stream that says it is larger than the buffer decodes into the buffer only.
  std::vector<uint8_t> liar = full;
  liar[0] = 0x40;  // 64 wide: the scan runs out, the output stays 20 x 20
  EXPECT_EQ(Decode(liar, 20, 20).status, 0);
}

namespace {

// The code of a symbol in a table, as a string of bits.
std::string CodeOf(const QVJpegHuffDefinition& d, uint8_t symbol) {
  int code = 0, k = 0;
  for (int len = 1; len <= 16; ++len, code <<= 1)
    for (int i = 0; i < d.bits[len - 1]; ++i, ++k, ++code)
      if (d.values[k] == symbol) {
        std::string s;
        for (int b = len - 1; b >= 0; --b) s += (code >> b & 1) ? '1' : '0';
        return s;
      }
  ADD_FAILURE() << "no code for symbol " << int(symbol);
  return "";
}

std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen((std::string(VZ_SOURCE_DIR) + "/tests/fixtures/found/" + name).c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
    std::fclose(f);
  }
  return out;
}

}  // namespace

TEST(JpegDecoder, AcRunPastTheBlockIsDamageInACompleteStream) {
  // One 16 x 16 MCU whose first Y block carries the case's AC symbols; the other five blocks
  // are flat (DC category 0, end of block), and a few spare bytes follow, so the data never
  // runs out and only the run check can call the stream damaged.
  const std::string one = CodeOf(g_jpegAcLuminance, 0x01) + "1";  // the next coefficient, value 1
  auto repeat = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  const std::string flatY = CodeOf(g_jpegDcLuminance, 0) + CodeOf(g_jpegAcLuminance, 0x00);
  const std::string flatC = CodeOf(g_jpegDcChrominance, 0) + CodeOf(g_jpegAcChrominance, 0x00);
  struct Case {
    const char* name;
    std::string ac;
    int status;
  } cases[] = {
      {"63 coefficients fill the block exactly", repeat(one, 63), 1},
      {"run 1 from the last position, short code", repeat(one, 62) + CodeOf(g_jpegAcLuminance, 0x11) + "1",
       0},
      {"run 1 from the last position, long code", repeat(one, 62) + CodeOf(g_jpegAcLuminance, 0x15) + "10000",
       0},
      {"sixteen zeros from position 49", repeat(one, 48) + CodeOf(g_jpegAcLuminance, 0xF0), 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> stream = {0x10, 0x00, 0x10, 0x00, 0x32, 0x00};
    const std::vector<uint8_t> scan =
        PackBits(CodeOf(g_jpegDcLuminance, 0) + c.ac + repeat(flatY, 3) + repeat(flatC, 2));
    stream.insert(stream.end(), scan.begin(), scan.end());
    stream.insert(stream.end(), 8, 0xFF);
    EXPECT_EQ(Decode(stream, 16, 16).status, c.status) << c.name;
  }
}

TEST(JpegDecoder, ExhaustedDataEndsTheDecodeInProportionToTheData) {
  // Found inputs: a few hundred bytes of scan under a picture of thousands of MCUs. Every
  // block takes at least four bits of a stream, damaged or not, so a decode that stops when
  // the data is gone decodes at most a block per four bits, plus the MCU in progress.
  for (const char* name : {"jpeg-tiny-stream-slow-damage.pln", "jpeg-short-stream-large-picture.pln"}) {
    const std::vector<uint8_t> pln = ReadFixture(name);
    ASSERT_GT(pln.size(), 18u) << name;
    const size_t offset = size_t(pln[0]) << 8 | pln[1];
    const size_t length = size_t(pln[6]) << 24 | size_t(pln[7]) << 16 | size_t(pln[8]) << 8 | pln[9];
    const int w = pln[10] << 8 | pln[11], h = pln[12] << 8 | pln[13];
    ASSERT_LE(offset + length, pln.size()) << name;
    const std::vector<uint8_t> stream(pln.begin() + long(offset), pln.begin() + long(offset + length));
    QVJpegDecoder dec;
    uint16_t sw, sh;
    size_t hl;
    ASSERT_EQ(dec.readHeader(stream.data(), stream.size(), &sw, &sh, &hl), 1) << name;
    std::vector<uint16_t> out(size_t(w) * size_t(h));
    EXPECT_EQ(dec.decode(stream.data() + hl, out.data(), w, h, w), 0) << name;
    const uint64_t bits = 8 * uint64_t(stream.size() - hl);
    EXPECT_LE(dec.blocksDecoded(), bits / 4 + 12) << name;
    EXPECT_GT(QVJpegDecoder::minimumDataBytes(sw, uint16_t(sh < h ? sh : h)), stream.size() - hl)
        << name << ": too short for its picture even before decoding";
  }
  // A whole stream decodes every block it has.
  const std::vector<uint8_t> good = vzpack::JpegEncodeStream(TestPicture(40, 24), 75);
  QVJpegDecoder dec;
  uint16_t w, h;
  size_t hl;
  ASSERT_EQ(dec.readHeader(good.data(), good.size(), &w, &h, &hl), 1);
  std::vector<uint16_t> out(40 * 24);
  EXPECT_EQ(dec.decode(good.data() + hl, out.data(), 40, 24, 40), 1);
  EXPECT_EQ(dec.blocksDecoded(), 3u * 2u * 6u);
  EXPECT_LE(QVJpegDecoder::minimumDataBytes(40, 24), good.size() - hl);
}
