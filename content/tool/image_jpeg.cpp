// JPEG-style encoder: colour conversion, 4:2:0 averaging, a floating-point forward transform,
// quantisation with the quality-scaled tables and Huffman coding with the fixed tables.
#include "content/tool/image_jpeg.h"

#include <cmath>

#include "base/qv_bytes.h"
#include "base/qv_jpeg_tables.h"

namespace vzpack {
namespace {

// Codes and their lengths, indexed by symbol. A size of 0 marks a symbol that the definition does
// not hold.
struct HuffCodes {
  uint16_t code[256] = {};
  uint8_t size[256] = {};
  explicit HuffCodes(const QVJpegHuffDefinition& definition) {
    // Codes of one length are consecutive, and going to the next length appends a 0 bit. With
    // counts 0, 1 and 5 for lengths 1 to 3, the codes are 00, then 010, 011, 100, 101 and 110.
    int c = 0, k = 0;
    for (int len = 1; len <= 16; ++len) {
      for (int i = 0; i < definition.bits[len - 1]; ++i, ++k, ++c) {
        code[definition.values[k]] = uint16_t(c);
        size[definition.values[k]] = uint8_t(len);
      }
      c <<= 1;
    }
  }
};

class BitWriter {
 public:
  void put(uint32_t bits, int n) {
    // The mask drops the sign bits that EncodeValue passes along for negative values. Bits already
    // written stay higher up in m_acc, where the cast to uint8_t cuts them off.
    m_acc = (m_acc << n) | (bits & ((1u << n) - 1));
    m_n += n;
    while (m_n >= 8) {
      m_n -= 8;
      out.push_back(uint8_t(m_acc >> m_n));
    }
  }
  void finish() {
    // put masks 0x7F down to the 1 to 7 bits that are missing; if the last byte is full, nothing
    // is added.
    if (m_n) put(0x7F, 8 - m_n);  // pad the last byte with 1 bits
  }
  std::vector<uint8_t> out;

 private:
  uint64_t m_acc = 0;
  int m_n = 0;
};

int BitLength(int v) {
  int n = 0;
  for (unsigned a = unsigned(v < 0 ? -v : v); a; a >>= 1) ++n;
  return n;
}

// Writes the s low bits of v, or of v - 1 when v is negative, so the leading bit tells the sign.
// With s = 3, 5 becomes 101 and -5 becomes 010. Zero needs no bits, as its size already says it.
void EncodeValue(BitWriter& bw, int v, int s) {
  if (s) bw.put(uint32_t(v < 0 ? v - 1 : v), s);
}

// The scaling is built into the cosines, so two passes give the full transform. A flat block of
// value 10 gets 80 at index 0 and 0 elsewhere; a quantiser step of 16 then makes it 5.
struct DctBasis {
  double c[8][8];
  DctBasis() {
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x)
        c[u][x] = (u ? 1.0 : std::sqrt(0.5)) * 0.5 * std::cos((2 * x + 1) * u * M_PI / 16.0);
  }
};

// Forward transform of one 8 x 8 block of level-shifted samples, quantised (natural order).
void ForwardBlock(const double in[64], const uint16_t q[64], int coef[64]) {
  static const DctBasis basis;
  // Rows first, then columns: this takes 16 multiplications per coefficient in place of 64.
  double tmp[64];
  for (int y = 0; y < 8; ++y)
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int x = 0; x < 8; ++x) s += basis.c[u][x] * in[y * 8 + x];
      tmp[y * 8 + u] = s;
    }
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int y = 0; y < 8; ++y) s += basis.c[v][y] * tmp[y * 8 + u];
      const int i = v * 8 + u;
      int c = int(std::lround(s / q[i]));
      coef[i] = c < -1023 ? -1023 : c > 1023 ? 1023 : c;  // keeps every size within the tables
    }
}

struct Encoder {
  HuffCodes dcY{g_jpegDcLuminance}, acY{g_jpegAcLuminance}, dcC{g_jpegDcChrominance},
      acC{g_jpegAcChrominance};
  uint16_t qY[64], qC[64];
  BitWriter bw;
  int pred[3] = {};

  void block(const double in[64], const uint16_t* q, const HuffCodes& dc, const HuffCodes& ac, int& p) {
    int coef[64];
    ForwardBlock(in, q, coef);
    // The first coefficient is coded as the difference from the previous block of the same
    // component. With both within 1023, the difference stays within 2046, a size of 11 at most.
    const int diff = coef[0] - p;
    p = coef[0];
    const int s = BitLength(diff);
    bw.put(dc.code[s], dc.size[s]);
    EncodeValue(bw, diff, s);
    int run = 0;
    for (int k = 1; k < 64; ++k) {
      const int v = coef[g_jpegNaturalOrder[k]];
      if (!v) {
        ++run;
        continue;
      }
      // A symbol has room for a run of at most 15, so 0xF0 stands for 16 zeros at a time. 20 zeros
      // before a 3 give 0xF0, then run 4 and size 2, symbol 0x42.
      while (run >= 16) {
        bw.put(ac.code[0xF0], ac.size[0xF0]);
        run -= 16;
      }
      const int sz = BitLength(v);
      const int sym = run << 4 | sz;
      bw.put(ac.code[sym], ac.size[sym]);
      EncodeValue(bw, v, sz);
      run = 0;
    }
    // Trailing zeros become the single end-of-block symbol; a block whose last coefficient is not
    // 0 has none.
    if (run) bw.put(ac.code[0], ac.size[0]);
  }
};

// The scan bytes (unstuffed) for the picture.
std::vector<uint8_t> EncodeScan(const RgbaImage& img, int quality) {
  Encoder e;
  QVJpegScaleQuantTable(g_jpegBaseLuminance, quality, e.qY);
  QVJpegScaleQuantTable(g_jpegBaseChrominance, quality, e.qC);
  const int w = img.width, h = img.height;
  const int mcusX = (w + 15) / 16, mcusY = (h + 15) / 16;
  double Y[256], Cb[256], Cr[256];
  for (int my = 0; my < mcusY; ++my)
    for (int mx = 0; mx < mcusX; ++mx) {
      // Pixels outside the picture repeat its last column and row.
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          int px = mx * 16 + x, py = my * 16 + y;
          px = px < w ? px : w - 1;
          py = py < h ? py : h - 1;
          const uint8_t* p = img.at(px, py);
          const double r = p[0], g = p[1], b = p[2];
          // Y is shifted by 128 to centre it on 0. Cb and Cr need no shift, because their weights
          // add up to 0.
          Y[y * 16 + x] = 0.299 * r + 0.587 * g + 0.114 * b - 128.0;
          Cb[y * 16 + x] = -0.168735892 * r - 0.331264108 * g + 0.5 * b;
          Cr[y * 16 + x] = 0.5 * r - 0.418687589 * g - 0.081312411 * b;
        }
      double blk[64];
      // Four Y blocks, left to right and top to bottom, then one Cb and one Cr: the order that the
      // sampling bytes 0x22 and 0x11 in JpegEncodeJfif announce.
      for (int b = 0; b < 4; ++b) {
        const int ox = (b & 1) * 8, oy = (b >> 1) * 8;
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) blk[y * 8 + x] = Y[(oy + y) * 16 + ox + x];
        e.block(blk, e.qY, e.dcY, e.acY, e.pred[0]);
      }
      for (int c = 0; c < 2; ++c) {
        const double* src = c ? Cr : Cb;
        for (int y = 0; y < 8; ++y)
          for (int x = 0; x < 8; ++x) {
            const int i = y * 2 * 16 + x * 2;
            blk[y * 8 + x] = (src[i] + src[i + 1] + src[i + 16] + src[i + 17]) / 4.0;
          }
        e.block(blk, e.qC, e.dcC, e.acC, e.pred[1 + c]);
      }
    }
  e.bw.finish();
  return std::move(e.bw.out);
}

void Marker(QVByteWriter& w, uint8_t m) {
  w.u8(0xFF);
  w.u8(m);
}

void HuffSegment(QVByteWriter& w, uint8_t classId, const QVJpegHuffDefinition& definition) {
  w.u8(classId);
  w.bytes(definition.bits, 16);
  w.bytes(definition.values, size_t(definition.count));
}

}  // namespace

// Writes width, height and quality, low byte first, then the bare scan. No tables are stored, so a
// reader has to scale the quantiser tables from the quality itself.
std::vector<uint8_t> JpegEncodeStream(const RgbaImage& image, int quality) {
  QVByteWriter w;
  w.u16le(uint16_t(image.width));
  w.u16le(uint16_t(image.height));
  w.u16le(uint16_t(quality));
  const std::vector<uint8_t> scan = EncodeScan(image, quality);
  w.bytes(scan.data(), scan.size());
  return std::move(w.buffer());
}

// Wraps the same scan in standard segments. Without the Huffman segment, a reader must already
// have the fixed tables.
std::vector<uint8_t> JpegEncodeJfif(const RgbaImage& image, int quality, bool withHuffmanTables) {
  QVByteWriter w;
  Marker(w, 0xD8);
  Marker(w, 0xE0);
  w.u16be(16);
  w.bytes("JFIF", 5);
  w.u8(1);
  w.u8(1);
  w.u8(0);
  w.u16be(1);
  w.u16be(1);
  w.u8(0);
  w.u8(0);

  Marker(w, 0xDB);
  // The length counts its own 2 bytes and two tables of 1 id byte and 64 values each, 132 in all.
  w.u16be(2 + 2 * 65);
  for (int t = 0; t < 2; ++t) {
    uint16_t q[64];
    QVJpegScaleQuantTable(t ? g_jpegBaseChrominance : g_jpegBaseLuminance, quality, q);
    w.u8(uint8_t(t));
    // The segment holds its values in zigzag order, while q is in natural order, as ForwardBlock
    // uses it.
    for (int k = 0; k < 64; ++k) w.u8(uint8_t(q[g_jpegNaturalOrder[k]]));
  }

  Marker(w, 0xC0);
  w.u16be(17);
  w.u8(8);
  w.u16be(uint16_t(image.height));
  w.u16be(uint16_t(image.width));
  w.u8(3);
  w.u8(1);
  w.u8(0x22);
  w.u8(0);
  w.u8(2);
  w.u8(0x11);
  w.u8(1);
  w.u8(3);
  w.u8(0x11);
  w.u8(1);

  if (withHuffmanTables) {
    Marker(w, 0xC4);
    const QVJpegHuffDefinition* definitions[4] = {&g_jpegDcLuminance, &g_jpegAcLuminance,
                                                  &g_jpegDcChrominance, &g_jpegAcChrominance};
    size_t len = 2;
    for (const QVJpegHuffDefinition* s : definitions) len += 17 + size_t(s->count);
    w.u16be(uint16_t(len));
    HuffSegment(w, 0x00, g_jpegDcLuminance);
    HuffSegment(w, 0x10, g_jpegAcLuminance);
    HuffSegment(w, 0x01, g_jpegDcChrominance);
    HuffSegment(w, 0x11, g_jpegAcChrominance);
  }

  Marker(w, 0xDA);
  w.u16be(12);
  w.u8(3);
  w.u8(1);
  w.u8(0x00);
  w.u8(2);
  w.u8(0x11);
  w.u8(3);
  w.u8(0x11);
  w.u8(0);
  w.u8(63);
  w.u8(0);
  for (uint8_t b : EncodeScan(image, quality)) {
    w.u8(b);
    if (b == 0xFF) w.u8(0);  // byte stuffing: the only difference from the game's stream
  }
  Marker(w, 0xD9);
  return std::move(w.buffer());
}

}  // namespace vzpack
