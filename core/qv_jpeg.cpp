// JPEG-style decoder: table-driven Huffman decoding, the fast integer inverse transform with
// dequantisation folded in, and table-driven colour conversion straight to RGB565.
#include "core/qv_jpeg.h"

#include <cstring>

#include "base/qv_bytes.h"
#include "base/qv_jpeg_tables.h"

namespace {

void BuildHuffTable(const QVJpegHuffDefinition& definition, QVJpegDecoder::HuffTable& t) {
  std::memset(&t, 0, sizeof t);
  std::memcpy(t.values, definition.values, size_t(definition.count));
  int code = 0, k = 0;
  for (int len = 1; len <= 16; ++len) {
    const int n = definition.bits[len - 1];
    t.valOffset[len] = k - code;
    for (int i = 0; i < n; ++i, ++k, ++code) {
      if (len <= 9) {
        const int shift = 9 - len;
        for (int f = code << shift; f < (code + 1) << shift; ++f)
          t.fast[f] = uint16_t(len << 8 | definition.values[k]);
      }
    }
    t.maxCode[len] = n ? code - 1 : -1;
    code <<= 1;
  }
  t.maxCode[17] = 0x7FFFFFFF;
  for (int f = 0; f < 512; ++f) {
    const int e = t.fast[f];
    const int len = e >> 8, sym = e & 0xFF, size = sym & 15, run = sym >> 4;
    if (!e || !size || len + size > 9) continue;
    const int bits = (f >> (9 - len - size)) & ((1 << size) - 1);
    const int value = bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
    t.fastAc[f] = int16_t(value * 256 + (run << 4) + len + size);
  }
}

inline uint8_t Clamp255(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Fixed-point multiply of the fast transform (8 fraction bits); 64-bit so damaged
// coefficients cannot overflow.
inline int32_t Mul(int32_t v, int32_t c) { return int32_t((int64_t(v) * c) >> 8); }
inline int64_t Mul(int64_t v, int32_t c) { return (v * c) >> 8; }
inline uint8_t Clamp255(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

constexpr int32_t kFix1_082 = 277, kFix1_414 = 362, kFix1_847 = 473, kFix2_613 = 669;

// The row pass of the inverse transform over the 8 rows of the work block ws, computed in
// Wide (int32_t, or int64_t where the sums could pass 32 bits), shifted and clamped into 8
// output rows. Inlined into both callers so each keeps its own straight-line code.
template <class Wide>
__attribute__((always_inline)) inline void RowPass(const int32_t* ws, uint8_t* out, int outStride) {
  for (int r = 0; r < 8; ++r) {
    const int32_t* wp = ws + r * 8;
    uint8_t* op = out + r * outStride;
    if (!(wp[1] | wp[2] | wp[3] | wp[4] | wp[5] | wp[6] | wp[7])) {
      std::memset(op, Clamp255((wp[0] >> 5) + 128), 8);
      continue;
    }
    const Wide w0 = wp[0], w1 = wp[1], w2 = wp[2], w3 = wp[3], w4 = wp[4], w5 = wp[5], w6 = wp[6], w7 = wp[7];
    Wide t10 = w0 + w4, t11 = w0 - w4, t13 = w2 + w6;
    Wide t12 = Mul(w2 - w6, kFix1_414) - t13;
    Wide t0 = t10 + t13, t3 = t10 - t13, t1 = t11 + t12, t2 = t11 - t12;
    Wide z13 = w5 + w3, z10 = w5 - w3, z11 = w1 + w7, z12 = w1 - w7;
    Wide t7 = z11 + z13;
    t11 = Mul(z11 - z13, kFix1_414);
    Wide z5 = Mul(z10 + z12, kFix1_847);
    t10 = Mul(z12, kFix1_082) - z5;
    t12 = Mul(z10, -kFix2_613) + z5;
    Wide t6 = t12 - t7, t5 = t11 - t6, t4 = t10 + t5;
    op[0] = Clamp255(((t0 + t7) >> 5) + 128);
    op[7] = Clamp255(((t0 - t7) >> 5) + 128);
    op[1] = Clamp255(((t1 + t6) >> 5) + 128);
    op[6] = Clamp255(((t1 - t6) >> 5) + 128);
    op[2] = Clamp255(((t2 + t5) >> 5) + 128);
    op[5] = Clamp255(((t2 - t5) >> 5) + 128);
    op[4] = Clamp255(((t3 + t4) >> 5) + 128);
    op[3] = Clamp255(((t3 - t4) >> 5) + 128);
  }
}

}  // namespace

int QVJpegDecoder::bestKernels() { return kKernelsPlain; }

void QVJpegDecoder::selectKernels(int kernels) {
  const int best = bestKernels();
  m_kernels = kernels < kKernelsPlain || kernels > best ? best : kernels;
}

int QVJpegDecoder::readHeader(const uint8_t* data, size_t dataLength, uint16_t* width, uint16_t* height,
                              size_t* headerLength) {
  m_ready = false;
  if (!data) return 0;
  QVByteReader r(data, dataLength);
  const uint16_t w = r.u16le(), h = r.u16le(), quality = r.u16le();
  if (!r.ok()) return 0;
  m_width = w;
  m_height = h;
  m_quality = quality;
  m_dataLength = r.remaining();
  if (width) *width = m_width;
  if (height) *height = m_height;
  if (headerLength) *headerLength = QV_JPEG_HEADER_SIZE;
  if (!m_width || !m_height) return 0;
  init();
  m_ready = true;
  return 1;
}

namespace {

// The length of the shortest code of a table, and of the code of one symbol (17 when the
// table has no such symbol).
int ShortestCode(const QVJpegHuffDefinition& d) {
  for (int len = 1; len <= 16; ++len)
    if (d.bits[len - 1]) return len;
  return 17;
}
int CodeLength(const QVJpegHuffDefinition& d, uint8_t symbol) {
  int k = 0;
  for (int len = 1; len <= 16; ++len)
    for (int i = 0; i < d.bits[len - 1]; ++i, ++k)
      if (d.values[k] == symbol) return len;
  return 17;
}
// The fewest bits of a block: its DC code (category 0 has no value bits), then either the end
// of block or, without one, at least four AC codes (each moves at most 16 positions).
int MinimumBlockBits(const QVJpegHuffDefinition& dc, const QVJpegHuffDefinition& ac) {
  const int eob = CodeLength(ac, 0x00), four = 4 * ShortestCode(ac);
  return ShortestCode(dc) + (eob < four ? eob : four);
}

}  // namespace

uint64_t QVJpegDecoder::minimumDataBytes(uint16_t width, uint16_t rows) {
  // Computed per call (once an image): a function-local static would be process state.
  const uint64_t mcuBits = 4 * uint64_t(MinimumBlockBits(g_jpegDcLuminance, g_jpegAcLuminance)) +
                           2 * uint64_t(MinimumBlockBits(g_jpegDcChrominance, g_jpegAcChrominance));
  const uint64_t mcus = uint64_t((width + 15) / 16) * uint64_t((rows + 15) / 16);
  return (mcus * mcuBits + 7) / 8;
}

void QVJpegDecoder::init() {
  uint16_t q[64];
  for (int t = 0; t < 2; ++t) {
    QVJpegScaleQuantTable(t ? g_jpegBaseChrominance : g_jpegBaseLuminance, m_quality, q);
    int32_t largest = 1;
    for (int i = 0; i < 64; ++i) {
      m_quant[t][i] = int32_t((int32_t(q[i]) * g_jpegAanScales[i] + 2048) >> 12);
      largest = m_quant[t][i] > largest ? m_quant[t][i] : largest;
    }
    // Both passes grow values at most 36-fold each; below this coefficient size (as an OR of
    // magnitudes) every sum of the row pass fits 32 bits.
    m_safeMagnitude[t] = uint32_t(1600000 / largest);
  }
  BuildHuffTable(g_jpegDcLuminance, m_dcY);
  BuildHuffTable(g_jpegAcLuminance, m_acY);
  BuildHuffTable(g_jpegDcChrominance, m_dcC);
  BuildHuffTable(g_jpegAcChrominance, m_acC);
  // Colour conversion in 16-bit fixed point, rounded like the reference tables.
  const int32_t one = 1 << 16, half = 1 << 15;
  const int32_t fR = int32_t(1.40200 * one + 0.5), fB = int32_t(1.77200 * one + 0.5);
  const int32_t fGr = int32_t(0.71414 * one + 0.5), fGb = int32_t(0.34414 * one + 0.5);
  for (int i = 0; i < 256; ++i) {
    const int32_t x = i - 128;
    m_crR[i] = (fR * x + half) >> 16;
    m_cbB[i] = (fB * x + half) >> 16;
    m_crG[i] = -fGr * x;
    m_cbG[i] = -fGb * x + half;
  }
  for (int v = -256; v < 512; ++v) {
    const int c = v < 0 ? 0 : v > 255 ? 255 : v;
    m_rField[v + 256] = uint16_t((c & 0xF8) << 8);
    m_gField[v + 256] = uint16_t((c & 0xFC) << 3);
    m_bField[v + 256] = uint16_t(c >> 3);
  }
}

__attribute__((always_inline)) inline void QVJpegDecoder::fill() {
  if (m_in.remaining() >= 8) {
    // Eight bytes at once: take the whole bytes that fit below the bits still held, exactly as
    // the byte loop below would. The eight bytes at the cursor lie inside the reader.
    const uint64_t v = uint64_t(QVUncheckedU32BE(m_in.cursor())) << 32 | QVUncheckedU32BE(m_in.cursor() + 4);
    const int n = (64 - m_bits) >> 3;
    const int filled = m_bits + 8 * n;
    const uint64_t keep = filled >= 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> filled);
    m_buf |= (v >> m_bits) & keep;
    m_in.skip(size_t(n));
    m_bits = filled;
    return;
  }
  while (m_bits <= 56) {
    if (m_in.remaining()) {
      m_buf |= uint64_t(m_in.u8()) << (56 - m_bits);
      m_bits += 8;
    } else {
      m_bits += 8;  // a zero byte past the end, counted so over-reading shows
      ++m_padBytes;
    }
  }
}

__attribute__((always_inline)) inline int QVJpegDecoder::decodeSymbol(const HuffTable& t) {
  if (m_bits < 16) fill();
  const uint16_t f = t.fast[m_buf >> 55];
  if (f) {
    const int len = f >> 8;
    m_buf <<= len;
    m_bits -= len;
    return f & 0xFF;
  }
  int len = 10;
  int32_t code = int32_t(m_buf >> 54);
  while (len <= 16 && code > t.maxCode[len]) {
    ++len;
    code = int32_t(m_buf >> (64 - len));
  }
  if (len > 16) {  // no code of any table is this long: skip it and read a zero
    m_damaged = true;
    m_buf <<= 16;
    m_bits -= 16;
    return 0;
  }
  m_buf <<= len;
  m_bits -= len;
  return t.values[(code + t.valOffset[len]) & 0xFF];
}

__attribute__((always_inline)) inline int QVJpegDecoder::receiveExtend(int s) {
  if (!s) return 0;
  if (m_bits < s) fill();
  const int v = int(m_buf >> (64 - s));
  m_buf <<= s;
  m_bits -= s;
  return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

void QVJpegDecoder::decodeBlock(int16_t* coef, const HuffTable& dc, const HuffTable& ac, int& pred,
                                int& lastK, uint32_t& magnitude) {
  std::memset(coef, 0, 64 * sizeof(int16_t));
  const int s = decodeSymbol(dc);
  int v = pred + receiveExtend(s & 15);
  // Valid streams stay well inside this range; a damaged one is held to it.
  v = v < -2048 ? -2048 : v > 2047 ? 2047 : v;
  pred = v;
  coef[0] = int16_t(v);
  lastK = 0;
  uint32_t mag = uint32_t(v < 0 ? -v : v);
  for (int k = 1; k < 64;) {
    if (m_bits < 16) fill();
    if (const int fa = ac.fastAc[m_buf >> 55]) {  // code and value in one look-up
      const int len = fa & 15;
      m_buf <<= len;
      m_bits -= len;
      k += (fa >> 4) & 15;
      if (k > 63) {
        m_damaged = true;
        break;
      }
      coef[g_jpegNaturalOrder[k]] = int16_t(fa >> 8);
      mag |= uint32_t(fa < 0 ? -(fa >> 8) : fa >> 8);
      lastK = k;
      ++k;
      continue;
    }
    const int rs = decodeSymbol(ac);
    const int r = rs >> 4, sz = rs & 15;
    if (sz) {
      k += r;
      const int val = receiveExtend(sz);
      if (k > 63) {  // a run past the last coefficient ends the block
        m_damaged = true;
        break;
      }
      coef[g_jpegNaturalOrder[k]] = int16_t(val);
      mag |= uint32_t(val < 0 ? -val : val);
      lastK = k;
      ++k;
    } else {
      if (r != 15) break;
      k += 16;
      if (k > 63) {  // sixteen zeros with no coefficient left to follow them
        m_damaged = true;
        break;
      }
    }
  }
  magnitude = mag;
}

void QVJpegDecoder::idct(const int16_t* in, int lastK, bool wide, const int32_t* q, uint8_t* out,
                         int outStride) {
  if (lastK == 0) {  // only the DC term: a flat block
    const uint8_t v = Clamp255(((int32_t(in[0]) * q[0]) >> 5) + 128);
    for (int y = 0; y < 8; ++y) std::memset(out + y * outStride, v, 8);
    return;
  }
  int32_t ws[64];
  for (int c = 0; c < 8; ++c) {
    const int16_t* ip = in + c;
    const int32_t* qp = q + c;
    int32_t* wp = ws + c;
    if (!(ip[8] | ip[16] | ip[24] | ip[32] | ip[40] | ip[48] | ip[56])) {
      const int32_t dc = ip[0] * qp[0];
      for (int r = 0; r < 8; ++r) wp[r * 8] = dc;
      continue;
    }
    int32_t t0 = ip[0] * qp[0], t1 = ip[16] * qp[16], t2 = ip[32] * qp[32], t3 = ip[48] * qp[48];
    int32_t t10 = t0 + t2, t11 = t0 - t2, t13 = t1 + t3;
    int32_t t12 = Mul(t1 - t3, kFix1_414) - t13;
    t0 = t10 + t13;
    t3 = t10 - t13;
    t1 = t11 + t12;
    t2 = t11 - t12;
    int32_t t4 = ip[8] * qp[8], t5 = ip[24] * qp[24], t6 = ip[40] * qp[40], t7 = ip[56] * qp[56];
    int32_t z13 = t6 + t5, z10 = t6 - t5, z11 = t4 + t7, z12 = t4 - t7;
    t7 = z11 + z13;
    t11 = Mul(z11 - z13, kFix1_414);
    int32_t z5 = Mul(z10 + z12, kFix1_847);
    t10 = Mul(z12, kFix1_082) - z5;
    t12 = Mul(z10, -kFix2_613) + z5;
    t6 = t12 - t7;
    t5 = t11 - t6;
    t4 = t10 + t5;
    wp[0] = t0 + t7;
    wp[56] = t0 - t7;
    wp[8] = t1 + t6;
    wp[48] = t1 - t6;
    wp[16] = t2 + t5;
    wp[40] = t2 - t5;
    wp[32] = t3 + t4;
    wp[24] = t3 - t4;
  }
  // A block with large coefficients runs its row pass in 64 bits so the sums cannot overflow.
  if (wide) {
    RowPass<int64_t>(ws, out, outStride);
    return;
  }
  RowPass<int32_t>(ws, out, outStride);
}

void QVJpegDecoder::convertMcu(uint16_t* out, int stride, int w, int h) {
  // Each chroma sample serves a 2 x 2 square of luminance samples.
  const uint16_t* rf = m_rField + 256;
  const uint16_t* gf = m_gField + 256;
  const uint16_t* bf = m_bField + 256;
  if (w == 16 && h == 16) {
    for (int cy = 0; cy < 8; ++cy) {
      const uint8_t* y0 = m_y + cy * 32;
      uint16_t* o0 = out + size_t(cy * 2) * size_t(stride);
      uint16_t* o1 = o0 + stride;
      for (int cx = 0; cx < 8; ++cx) {
        const int cb = m_cb[cy * 8 + cx], cr = m_cr[cy * 8 + cx];
        const int dr = m_crR[cr], db = m_cbB[cb], dg = (m_cbG[cb] + m_crG[cr]) >> 16;
        const uint8_t* yp = y0 + cx * 2;
        uint16_t* a = o0 + cx * 2;
        uint16_t* b = o1 + cx * 2;
        a[0] = uint16_t(rf[yp[0] + dr] | gf[yp[0] + dg] | bf[yp[0] + db]);
        a[1] = uint16_t(rf[yp[1] + dr] | gf[yp[1] + dg] | bf[yp[1] + db]);
        b[0] = uint16_t(rf[yp[16] + dr] | gf[yp[16] + dg] | bf[yp[16] + db]);
        b[1] = uint16_t(rf[yp[17] + dr] | gf[yp[17] + dg] | bf[yp[17] + db]);
      }
    }
    return;
  }
  for (int cy = 0; cy < (h + 1) / 2; ++cy) {
    for (int cx = 0; cx < (w + 1) / 2; ++cx) {
      const int cb = m_cb[cy * 8 + cx], cr = m_cr[cy * 8 + cx];
      const int dr = m_crR[cr], db = m_cbB[cb], dg = (m_cbG[cb] + m_crG[cr]) >> 16;
      for (int sy = 0; sy < 2; ++sy) {
        const int y = cy * 2 + sy;
        if (y >= h) break;
        for (int sx = 0; sx < 2; ++sx) {
          const int x = cx * 2 + sx;
          if (x >= w) break;
          const int l = m_y[y * 16 + x];
          out[y * stride + x] = uint16_t(rf[l + dr] | gf[l + dg] | bf[l + db]);
        }
      }
    }
  }
}

int QVJpegDecoder::decode(const uint8_t* entropyData, uint16_t* output, int outWidth, int outHeight,
                          int outStride) {
  if (!entropyData || !output || !m_ready) return 0;
  m_in = QVByteReader(entropyData, m_dataLength);
  m_blocks = 0;
  m_buf = 0;
  m_bits = 0;
  m_padBytes = 0;
  m_damaged = false;
  m_pred[0] = m_pred[1] = m_pred[2] = 0;
  const int w = m_width < outWidth ? m_width : outWidth;
  const int h = m_height < outHeight ? m_height : outHeight;
  const int mcusX = (m_width + 15) / 16, mcusY = (m_height + 15) / 16;
  // MCU rows below the visible part only matter for decoding further, which nothing needs.
  const int rowsNeeded = h > 0 ? (h + 15) / 16 : 0;
  int16_t coef[64];
  int lastK;
  uint32_t mag;
  for (int my = 0; my < mcusY && my < rowsNeeded && !exhausted(); ++my) {
    for (int mx = 0; mx < mcusX; ++mx) {
      // Past the end of the data every further block would come from padding alone.
      if (exhausted()) {
        m_damaged = true;
        break;
      }
      m_blocks += 6;
      for (int b = 0; b < 4; ++b) {
        decodeBlock(coef, m_dcY, m_acY, m_pred[0], lastK, mag);
        idct(coef, lastK, mag > m_safeMagnitude[0], m_quant[0], m_y + (b >> 1) * 128 + (b & 1) * 8, 16);
      }
      decodeBlock(coef, m_dcC, m_acC, m_pred[1], lastK, mag);
      idct(coef, lastK, mag > m_safeMagnitude[1], m_quant[1], m_cb, 8);
      decodeBlock(coef, m_dcC, m_acC, m_pred[2], lastK, mag);
      idct(coef, lastK, mag > m_safeMagnitude[1], m_quant[1], m_cr, 8);
      const int x0 = mx * 16, y0 = my * 16;
      if (x0 >= w) continue;
      const int bw = w - x0 < 16 ? w - x0 : 16, bh = h - y0 < 16 ? h - y0 : 16;
      convertMcu(output + size_t(y0) * size_t(outStride) + size_t(x0), outStride, bw, bh);
    }
  }
  // Bits taken past the data: more padding was consumed than is still in the buffer.
  if (exhausted()) m_damaged = true;
  return m_damaged ? 0 : 1;
}
