// JPEG-style decoder: table-driven Huffman decoding, the fast integer inverse transform with
// dequantisation folded in, and colour conversion straight to RGB565. The transform and the
// conversion come as plain C++ and as SSE2 and AVX2 kernels that give the same pixels; a
// decoder takes the best the processor runs (ThreadSanitizer builds keep to the plain ones).
#include "core/qv_jpeg.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/qv_bytes.h"
#include "base/qv_jpeg_tables.h"

namespace {

using HuffTable = QVJpegDecoder::HuffTable;

// The derived table of a Huffman definition, built while compiling: the tables are fixed.
constexpr HuffTable MakeHuffTable(const QVJpegHuffDefinition& definition) {
  HuffTable t{};
  for (int i = 0; i < definition.count; ++i) t.values[i] = definition.values[i];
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
  return t;
}

constexpr HuffTable kDcY = MakeHuffTable(g_jpegDcLuminance);
constexpr HuffTable kAcY = MakeHuffTable(g_jpegAcLuminance);
constexpr HuffTable kDcC = MakeHuffTable(g_jpegDcChrominance);
constexpr HuffTable kAcC = MakeHuffTable(g_jpegAcChrominance);

// Colour conversion in 16-bit fixed point, rounded like the reference tables.
constexpr int32_t kOne = 1 << 16, kHalf = 1 << 15;
constexpr int32_t kFixR = int32_t(1.40200 * kOne + 0.5), kFixB = int32_t(1.77200 * kOne + 0.5);
constexpr int32_t kFixGr = int32_t(0.71414 * kOne + 0.5), kFixGb = int32_t(0.34414 * kOne + 0.5);

struct ColourTables {
  // Chroma sample -> its share of red, blue and (before the shift) green.
  int32_t crR[256], cbB[256], crG[256], cbG[256];
  // Sample value (offset by 256) -> its RGB565 field, limited to 0..255 first.
  uint16_t rField[768], gField[768], bField[768];
};

constexpr ColourTables MakeColourTables() {
  ColourTables t{};
  for (int i = 0; i < 256; ++i) {
    const int32_t x = i - 128;
    t.crR[i] = (kFixR * x + kHalf) >> 16;
    t.cbB[i] = (kFixB * x + kHalf) >> 16;
    t.crG[i] = -kFixGr * x;
    t.cbG[i] = -kFixGb * x + kHalf;
  }
  for (int v = -256; v < 512; ++v) {
    const int c = v < 0 ? 0 : v > 255 ? 255 : v;
    t.rField[v + 256] = uint16_t((c & 0xF8) << 8);
    t.gField[v + 256] = uint16_t((c & 0xFC) << 3);
    t.bField[v + 256] = uint16_t(c >> 3);
  }
  return t;
}

constexpr ColourTables kColour = MakeColourTables();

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

// ---- Vector kernels ----
// The same arithmetic as the plain transform and colour conversion, lane for lane: 32-bit
// lanes wrap where the plain code's int32_t would, and the fixed-point multiply keeps its
// 64-bit product (only bits 8..39 of it are kept, as int32_t(product >> 8) does).

#if defined(__x86_64__)
#define QV_JPEG_VECTOR 1

// One pass of the fast transform over eight vectors v[0..7] (one per input row, or per
// column once transposed), every lane its own line of the block, in place.
#define QV_IDCT_PASS(v, ADD, SUB, MUL)                                                         \
  do {                                                                                         \
    const auto t10 = ADD(v[0], v[4]), t11 = SUB(v[0], v[4]), t13 = ADD(v[2], v[6]);            \
    const auto t12 = SUB(MUL(SUB(v[2], v[6]), kFix1_414), t13);                                \
    const auto e0 = ADD(t10, t13), e3 = SUB(t10, t13), e1 = ADD(t11, t12), e2 = SUB(t11, t12); \
    const auto z13 = ADD(v[5], v[3]), z10 = SUB(v[5], v[3]);                                   \
    const auto z11 = ADD(v[1], v[7]), z12 = SUB(v[1], v[7]);                                   \
    const auto o7 = ADD(z11, z13);                                                             \
    const auto s11 = MUL(SUB(z11, z13), kFix1_414);                                            \
    const auto z5 = MUL(ADD(z10, z12), kFix1_847);                                             \
    const auto s10 = SUB(MUL(z12, kFix1_082), z5);                                             \
    const auto s12 = ADD(MUL(z10, -kFix2_613), z5);                                            \
    const auto o6 = SUB(s12, o7), o5 = SUB(s11, o6), o4 = ADD(s10, o5);                        \
    v[0] = ADD(e0, o7);                                                                        \
    v[7] = SUB(e0, o7);                                                                        \
    v[1] = ADD(e1, o6);                                                                        \
    v[6] = SUB(e1, o6);                                                                        \
    v[2] = ADD(e2, o5);                                                                        \
    v[5] = SUB(e2, o5);                                                                        \
    v[4] = ADD(e3, o4);                                                                        \
    v[3] = SUB(e3, o4);                                                                        \
  } while (0)

// Two 16-bit constants side by side, for a multiply-add of (a, b) lane pairs.
inline __m128i Pair16(int a, int b) {
  return _mm_set1_epi32(int32_t(uint32_t(uint16_t(a)) | uint32_t(uint16_t(b)) << 16));
}

// The colour conversion's chroma terms of eight samples, as 16-bit lanes: the 16-bit fixed
// point products split so each fits a multiply-add of 16-bit halves, with the same floor:
// red (91881 x + 32768) >> 16 = x + ((26345 x + 32768) >> 16);
// blue (116130 x + 32768) >> 16 = 2x + ((-14942 x + 32768) >> 16);
// green (-22554 b - 46802 r + 32768) >> 16 = -r + ((-22554 b + 18734 r + 32768) >> 16).
static_assert(kFixR == kOne + 26345 && kFixB == 2 * kOne - 14942 && kFixGr == kOne - 18734 &&
              kFixGb == 22554);
#define QV_CHROMA_TERMS(cbBytes, crBytes, dr, dg, db)                                                        \
  do {                                                                                                       \
    const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128), two = _mm_set1_epi16(2);           \
    const __m128i xb = _mm_sub_epi16(_mm_unpacklo_epi8(cbBytes, zero), bias);                                \
    const __m128i xr = _mm_sub_epi16(_mm_unpacklo_epi8(crBytes, zero), bias);                                \
    const __m128i kr = Pair16(26345, 16384), kb = Pair16(-14942, 16384), kg = Pair16(-22554, 18734);         \
    const __m128i half = _mm_set1_epi32(kHalf);                                                              \
    dr = _mm_add_epi16(_mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(xr, two), kr), 16),  \
                                       _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(xr, two), kr), 16)), \
                       xr);                                                                                  \
    db = _mm_add_epi16(_mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(xb, two), kb), 16),  \
                                       _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(xb, two), kb), 16)), \
                       _mm_add_epi16(xb, xb));                                                               \
    dg = _mm_sub_epi16(                                                                                      \
        _mm_packs_epi32(                                                                                     \
            _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(xb, xr), kg), half), 16),         \
            _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(xb, xr), kg), half), 16)),        \
        xr);                                                                                                 \
  } while (0)

// -- SSE2 (every x86-64 processor) --

// int32_t(int64_t(v) * c >> 8) per lane for c > 0: with u = v + 2^31 as unsigned, u * c fits
// 64 bits and (u * c) >> 8 is the wanted value plus c << 23.
inline __m128i MulPositiveSse2(__m128i v, int32_t c) {
  const __m128i u = _mm_xor_si128(v, _mm_set1_epi32(int32_t(0x80000000u)));
  const __m128i k = _mm_set1_epi32(c);
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(u, k), 8);
  const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(u, 32), k), 8);
  const __m128i r = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
  return _mm_sub_epi32(r, _mm_set1_epi32(int32_t(uint32_t(c) << 23)));
}
// A negative constant: floor(-c v / 256) is the positive multiply of -v.
inline __m128i MulSse2(__m128i v, int32_t c) {
  return c >= 0 ? MulPositiveSse2(v, c) : MulPositiveSse2(_mm_sub_epi32(_mm_setzero_si128(), v), -c);
}

inline void Transpose4Sse2(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  const __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpacklo_epi32(c, d);
  const __m128i t2 = _mm_unpackhi_epi32(a, b), t3 = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(t0, t1);
  b = _mm_unpackhi_epi64(t0, t1);
  c = _mm_unpacklo_epi64(t2, t3);
  d = _mm_unpackhi_epi64(t2, t3);
}

// An 8 x 8 block held as lo[r] (columns 0..3 of row r) and hi[r] (columns 4..7), transposed.
inline void Transpose8Sse2(__m128i* lo, __m128i* hi) {
  Transpose4Sse2(lo[0], lo[1], lo[2], lo[3]);
  Transpose4Sse2(lo[4], lo[5], lo[6], lo[7]);
  Transpose4Sse2(hi[0], hi[1], hi[2], hi[3]);
  Transpose4Sse2(hi[4], hi[5], hi[6], hi[7]);
  // The top-right and bottom-left 4 x 4 quarters trade places.
  for (int i = 0; i < 4; ++i) {
    const __m128i t = hi[i];
    hi[i] = lo[4 + i];
    lo[4 + i] = t;
  }
}

// Stores eight rows of eight 32-bit sums, shifted, offset by 128 and limited to 0..255 (the
// two saturating packs are that limit), as rows of bytes.
inline void StoreRowsSse2(const __m128i* lo, const __m128i* hi, uint8_t* out, int outStride) {
  const __m128i bias = _mm_set1_epi32(128);
  for (int r = 0; r < 8; r += 2) {
    const __m128i a = _mm_packs_epi32(_mm_add_epi32(_mm_srai_epi32(lo[r], 5), bias),
                                      _mm_add_epi32(_mm_srai_epi32(hi[r], 5), bias));
    const __m128i b = _mm_packs_epi32(_mm_add_epi32(_mm_srai_epi32(lo[r + 1], 5), bias),
                                      _mm_add_epi32(_mm_srai_epi32(hi[r + 1], 5), bias));
    const __m128i bytes = _mm_packus_epi16(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * outStride), bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 1) * outStride), _mm_srli_si128(bytes, 8));
  }
}

// The coefficients times their multipliers: a multiply-add of (coefficient, 0) by the 32-bit
// multiplier read as (low half, 0), exact because every multiplier is below 2^15.
static_assert(((255 * 31521 + 2048) >> 12) < 32768);

void IdctSse2(const int16_t* in, const int32_t* q, uint8_t* out, int outStride) {
  __m128i lo[8], hi[8];
  const __m128i zero = _mm_setzero_si128();
  for (int r = 0; r < 8; ++r) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * r));
    lo[r] = _mm_madd_epi16(_mm_unpacklo_epi16(c, zero),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * r)));
    hi[r] = _mm_madd_epi16(_mm_unpackhi_epi16(c, zero),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * r + 4)));
  }
  QV_IDCT_PASS(lo, _mm_add_epi32, _mm_sub_epi32, MulSse2);
  QV_IDCT_PASS(hi, _mm_add_epi32, _mm_sub_epi32, MulSse2);
  Transpose8Sse2(lo, hi);  // lo: rows 0..3 of each column, hi: rows 4..7
  QV_IDCT_PASS(lo, _mm_add_epi32, _mm_sub_epi32, MulSse2);
  QV_IDCT_PASS(hi, _mm_add_epi32, _mm_sub_epi32, MulSse2);
  Transpose8Sse2(lo, hi);
  StoreRowsSse2(lo, hi, out, outStride);
}

inline __m128i Pack565Sse2(__m128i y, __m128i dr, __m128i dg, __m128i db) {
  const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
  const __m128i r = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(y, dr), zero), top);
  const __m128i g = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(y, dg), zero), top);
  const __m128i b = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(y, db), zero), top);
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, _mm_set1_epi16(0xF8)), 8),
                                   _mm_slli_epi16(_mm_and_si128(g, _mm_set1_epi16(0xFC)), 3)),
                      _mm_srli_epi16(b, 3));
}

// A whole 16 x 16 MCU to RGB565, each chroma sample serving a 2 x 2 square.
void ConvertMcuSse2(const uint8_t* ys, const uint8_t* cbs, const uint8_t* crs, uint16_t* out, int stride) {
  const __m128i zero = _mm_setzero_si128();
  for (int cy = 0; cy < 8; ++cy) {
    __m128i dr, dg, db;
    QV_CHROMA_TERMS(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cbs + cy * 8)),
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(crs + cy * 8)), dr, dg, db);
    const __m128i drl = _mm_unpacklo_epi16(dr, dr), drh = _mm_unpackhi_epi16(dr, dr);
    const __m128i dgl = _mm_unpacklo_epi16(dg, dg), dgh = _mm_unpackhi_epi16(dg, dg);
    const __m128i dbl = _mm_unpacklo_epi16(db, db), dbh = _mm_unpackhi_epi16(db, db);
    for (int sy = 0; sy < 2; ++sy) {
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + (cy * 2 + sy) * 16));
      uint16_t* o = out + size_t(cy * 2 + sy) * size_t(stride);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), Pack565Sse2(_mm_unpacklo_epi8(y, zero), drl, dgl, dbl));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8),
                       Pack565Sse2(_mm_unpackhi_epi8(y, zero), drh, dgh, dbh));
    }
  }
}

// -- AVX2 --
#define QV_AVX2 __attribute__((target("avx2")))

// int32_t(int64_t(v) * c >> 8) per lane: the signed 32 x 32 products of the even and the odd
// lanes, bits 8..39 of each put back in its lane.
QV_AVX2 inline __m256i MulAvx2(__m256i v, int32_t c) {
  const __m256i k = _mm256_set1_epi32(c);
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(v, k), 8);
  const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(v, 32), k), 24);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

QV_AVX2 inline void Transpose8Avx2(__m256i* v) {
  const __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpackhi_epi32(v[0], v[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(v[2], v[3]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(v[4], v[5]), t5 = _mm256_unpackhi_epi32(v[4], v[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(v[6], v[7]), t7 = _mm256_unpackhi_epi32(v[6], v[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  v[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  v[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  v[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  v[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  v[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  v[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  v[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  v[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

QV_AVX2 void IdctAvx2(const int16_t* in, const int32_t* q, uint8_t* out, int outStride) {
  __m256i v[8];
  for (int r = 0; r < 8; ++r) {
    // Each coefficient widened with its sign word, times (multiplier, 0): see IdctSse2.
    const __m256i c = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * r)));
    v[r] = _mm256_madd_epi16(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 8 * r)));
  }
  QV_IDCT_PASS(v, _mm256_add_epi32, _mm256_sub_epi32, MulAvx2);
  Transpose8Avx2(v);
  QV_IDCT_PASS(v, _mm256_add_epi32, _mm256_sub_epi32, MulAvx2);
  Transpose8Avx2(v);
  const __m256i bias = _mm256_set1_epi32(128);
  for (int r = 0; r < 8; ++r) v[r] = _mm256_add_epi32(_mm256_srai_epi32(v[r], 5), bias);
  for (int r = 0; r < 8; r += 4) {
    // Words of rows r and r + 1, then r + 2 and r + 3; the byte pack leaves rows r and r + 2
    // in the low half, r + 1 and r + 3 in the high half.
    const __m256i a = _mm256_permute4x64_epi64(_mm256_packs_epi32(v[r], v[r + 1]), 0xD8);
    const __m256i b = _mm256_permute4x64_epi64(_mm256_packs_epi32(v[r + 2], v[r + 3]), 0xD8);
    const __m256i bytes = _mm256_packus_epi16(a, b);
    const __m128i l = _mm256_castsi256_si128(bytes), h = _mm256_extracti128_si256(bytes, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * outStride), l);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 1) * outStride), h);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 2) * outStride), _mm_srli_si128(l, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 3) * outStride), _mm_srli_si128(h, 8));
  }
}

QV_AVX2 inline __m256i Pack565Avx2(__m256i y, __m256i dr, __m256i dg, __m256i db) {
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
  const __m256i r = _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(y, dr), zero), top);
  const __m256i g = _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(y, dg), zero), top);
  const __m256i b = _mm256_min_epi16(_mm256_max_epi16(_mm256_add_epi16(y, db), zero), top);
  return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(r, _mm256_set1_epi16(0xF8)), 8),
                                         _mm256_slli_epi16(_mm256_and_si256(g, _mm256_set1_epi16(0xFC)), 3)),
                         _mm256_srli_epi16(b, 3));
}

QV_AVX2 void ConvertMcuAvx2(const uint8_t* ys, const uint8_t* cbs, const uint8_t* crs, uint16_t* out,
                            int stride) {
  for (int cy = 0; cy < 8; ++cy) {
    __m128i dr, dg, db;
    QV_CHROMA_TERMS(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cbs + cy * 8)),
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(crs + cy * 8)), dr, dg, db);
    // Each term twice over, for the two luminance samples of its square in a row.
    const __m256i r2 = _mm256_set_m128i(_mm_unpackhi_epi16(dr, dr), _mm_unpacklo_epi16(dr, dr));
    const __m256i g2 = _mm256_set_m128i(_mm_unpackhi_epi16(dg, dg), _mm_unpacklo_epi16(dg, dg));
    const __m256i b2 = _mm256_set_m128i(_mm_unpackhi_epi16(db, db), _mm_unpacklo_epi16(db, db));
    for (int sy = 0; sy < 2; ++sy) {
      const __m256i y =
          _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + (cy * 2 + sy) * 16)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(cy * 2 + sy) * size_t(stride)),
                          Pack565Avx2(y, r2, g2, b2));
    }
  }
}

#endif  // __x86_64__

}  // namespace

int QVJpegDecoder::bestKernels() {
#if defined(QV_JPEG_VECTOR) && !defined(VZ_TSAN) && !defined(__SANITIZE_THREAD__)
  return __builtin_cpu_supports("avx2") ? kKernelsAvx2 : kKernelsSse2;
#else
  // ThreadSanitizer builds keep to the plain kernels, as the other vector paths do.
  return kKernelsPlain;
#endif
}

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
}

__attribute__((always_inline)) inline void QVJpegDecoder::fill(uint64_t& buf, int& bits) {
  if (m_in.remaining() >= 8) {
    // Eight bytes at once: take the whole bytes that fit below the bits still held, exactly as
    // the byte loop below would. The eight bytes at the cursor lie inside the reader.
    const uint64_t v = uint64_t(QVUncheckedU32BE(m_in.cursor())) << 32 | QVUncheckedU32BE(m_in.cursor() + 4);
    const int n = (64 - bits) >> 3;
    const int filled = bits + 8 * n;
    const uint64_t keep = filled >= 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> filled);
    buf |= (v >> bits) & keep;
    m_in.skip(size_t(n));
    bits = filled;
    return;
  }
  while (bits <= 56) {
    if (m_in.remaining()) {
      buf |= uint64_t(m_in.u8()) << (56 - bits);
      bits += 8;
    } else {
      bits += 8;  // a zero byte past the end, counted so over-reading shows
      ++m_padBytes;
    }
  }
}

__attribute__((always_inline)) inline int QVJpegDecoder::decodeSymbol(const HuffTable& t, uint64_t& buf,
                                                                      int& bits) {
  if (bits < 16) fill(buf, bits);
  const uint16_t f = t.fast[buf >> 55];
  if (f) {
    const int len = f >> 8;
    buf <<= len;
    bits -= len;
    return f & 0xFF;
  }
  int len = 10;
  int32_t code = int32_t(buf >> 54);
  while (len <= 16 && code > t.maxCode[len]) {
    ++len;
    code = int32_t(buf >> (64 - len));
  }
  if (len > 16) {  // no code of any table is this long: skip it and read a zero
    m_damaged = true;
    buf <<= 16;
    bits -= 16;
    return 0;
  }
  buf <<= len;
  bits -= len;
  return t.values[(code + t.valOffset[len]) & 0xFF];
}

__attribute__((always_inline)) inline int QVJpegDecoder::receiveExtend(int s, uint64_t& buf, int& bits) {
  if (!s) return 0;
  if (bits < s) fill(buf, bits);
  const int v = int(buf >> (64 - s));
  buf <<= s;
  bits -= s;
  return v < (1 << (s - 1)) ? v - (1 << s) + 1 : v;
}

void QVJpegDecoder::decodeBlock(int16_t* coef, const HuffTable& dc, const HuffTable& ac, int& pred,
                                int& lastK, uint32_t& magnitude) {
  std::memset(coef, 0, 64 * sizeof(int16_t));
  // The bit reader's state in locals for the block, so it stays in registers.
  uint64_t buf = m_buf;
  int bits = m_bits;
  const int s = decodeSymbol(dc, buf, bits);
  int v = pred + receiveExtend(s & 15, buf, bits);
  // Valid streams stay well inside this range; a damaged one is held to it.
  v = v < -2048 ? -2048 : v > 2047 ? 2047 : v;
  pred = v;
  coef[0] = int16_t(v);
  int last = 0;
  uint32_t mag = uint32_t(v < 0 ? -v : v);
  for (int k = 1; k < 64;) {
    if (bits < 16) fill(buf, bits);
    if (const int fa = ac.fastAc[buf >> 55]) {  // code and value in one look-up
      const int len = fa & 15;
      buf <<= len;
      bits -= len;
      k += (fa >> 4) & 15;
      if (k > 63) {
        m_damaged = true;
        break;
      }
      coef[g_jpegNaturalOrder[k]] = int16_t(fa >> 8);
      mag |= uint32_t(fa < 0 ? -(fa >> 8) : fa >> 8);
      last = k;
      ++k;
      continue;
    }
    const int rs = decodeSymbol(ac, buf, bits);
    const int r = rs >> 4, sz = rs & 15;
    if (sz) {
      k += r;
      const int val = receiveExtend(sz, buf, bits);
      if (k > 63) {  // a run past the last coefficient ends the block
        m_damaged = true;
        break;
      }
      coef[g_jpegNaturalOrder[k]] = int16_t(val);
      mag |= uint32_t(val < 0 ? -val : val);
      last = k;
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
  lastK = last;
  magnitude = mag;
  m_buf = buf;
  m_bits = bits;
}

void QVJpegDecoder::idct(const int16_t* in, int lastK, bool wide, const int32_t* q, uint8_t* out,
                         int outStride) {
  if (lastK == 0) {  // only the DC term: a flat block
    const uint8_t v = Clamp255(((int32_t(in[0]) * q[0]) >> 5) + 128);
    for (int y = 0; y < 8; ++y) std::memset(out + y * outStride, v, 8);
    return;
  }
#if defined(QV_JPEG_VECTOR)
  // Wide blocks (large coefficients, only in damaged scans) keep to the plain 64-bit pass.
  if (!wide && m_kernels != kKernelsPlain) {
    if (m_kernels == kKernelsAvx2)
      IdctAvx2(in, q, out, outStride);
    else
      IdctSse2(in, q, out, outStride);
    return;
  }
#endif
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
  const uint16_t* rf = kColour.rField + 256;
  const uint16_t* gf = kColour.gField + 256;
  const uint16_t* bf = kColour.bField + 256;
#if defined(QV_JPEG_VECTOR)
  if (w == 16 && h == 16 && m_kernels != kKernelsPlain) {
    if (m_kernels == kKernelsAvx2)
      ConvertMcuAvx2(m_y, m_cb, m_cr, out, stride);
    else
      ConvertMcuSse2(m_y, m_cb, m_cr, out, stride);
    return;
  }
#endif
  if (w == 16 && h == 16) {
    for (int cy = 0; cy < 8; ++cy) {
      const uint8_t* y0 = m_y + cy * 32;
      uint16_t* o0 = out + size_t(cy * 2) * size_t(stride);
      uint16_t* o1 = o0 + stride;
      for (int cx = 0; cx < 8; ++cx) {
        const int cb = m_cb[cy * 8 + cx], cr = m_cr[cy * 8 + cx];
        const int dr = kColour.crR[cr], db = kColour.cbB[cb], dg = (kColour.cbG[cb] + kColour.crG[cr]) >> 16;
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
      const int dr = kColour.crR[cr], db = kColour.cbB[cb], dg = (kColour.cbG[cb] + kColour.crG[cr]) >> 16;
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
        decodeBlock(coef, kDcY, kAcY, m_pred[0], lastK, mag);
        idct(coef, lastK, mag > m_safeMagnitude[0], m_quant[0], m_y + (b >> 1) * 128 + (b & 1) * 8, 16);
      }
      decodeBlock(coef, kDcC, kAcC, m_pred[1], lastK, mag);
      idct(coef, lastK, mag > m_safeMagnitude[1], m_quant[1], m_cb, 8);
      decodeBlock(coef, kDcC, kAcC, m_pred[2], lastK, mag);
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
