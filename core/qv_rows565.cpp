// The RGB565 row kernels. The plain forms are the per-pixel rules of qv_blit.h as every loop
// used them; the vector forms take the three channels apart into 16-bit lanes (red 0..31,
// green 0..63, blue 0..31), do the same arithmetic per channel and put them back together. The
// spread-form rules are per-channel exact: a blend is d + floor((s - d) x a / 32), an add is
// min(d + floor(s x k / 16), top), so the lanes give the same pixels bit for bit.
#include "core/qv_rows565.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/qv_blit.h"
#include "core/qv_core_context.h"

namespace {

// ---- plain C++ ----

void BlendPlain(uint16_t* d, const uint16_t* s, const uint16_t* m, int n, uint32_t a) {
  for (int i = 0; i < n; ++i)
    if (!m || !m[i]) d[i] = QVBlend565(d[i], QVSpread565(s[i]), a);
}
void AddPlain(uint16_t* d, const uint16_t* s, const uint16_t* m, int n, uint32_t k) {
  for (int i = 0; i < n; ++i)
    if (!m || !m[i]) d[i] = QVAddSat565(d[i], ((QVSpread565(s[i]) * k) >> 4) & QV_SPREAD_MASK);
}
void CopyMaskedPlain(uint16_t* d, const uint16_t* s, const uint16_t* m, int n) {
  for (int i = 0; i < n; ++i)
    if (!m[i]) d[i] = s[i];
}
void FillBlendPlain(uint16_t* d, int n, uint16_t colour, uint32_t a) {
  const uint32_t ss = QVSpread565(colour);
  for (int i = 0; i < n; ++i) d[i] = QVBlend565(d[i], ss, a);
}
void FillAddPlain(uint16_t* d, int n, uint16_t colour, uint32_t k) {
  const uint32_t addend = ((QVSpread565(colour) * k) >> 4) & QV_SPREAD_MASK;
  for (int i = 0; i < n; ++i) d[i] = QVAddSat565(d[i], addend);
}

void FetchPlain(uint16_t* out, uint16_t* outMask, const uint16_t* src, const uint16_t* mask, int stride,
                int n, int32_t u, int32_t v, int32_t du, int32_t dv, int shift) {
  for (int i = 0; i < n; ++i, u += du, v += dv) {
    const size_t si = size_t(std::max(v, 0) >> shift) * size_t(stride) + size_t(std::max(u, 0) >> shift);
    out[i] = src[si];
    if (outMask)
      outMask[i] = mask[si];
    else if (mask && mask[si])
      out[i] = 0;
  }
}

void FetchBlockPlain(uint16_t* out, uint16_t* outMask, int outStride, const uint16_t* src,
                     const uint16_t* mask, int stride, int n, int rows, int col, int row, int rowStep) {
  for (int i = 0; i < n; ++i) {
    const size_t si = size_t(row + i * rowStep) * size_t(stride) + size_t(col);
    for (int t = 0; t < rows; ++t) {
      uint16_t p = src[si + size_t(t)];
      if (outMask)
        outMask[t * outStride + i] = mask[si + size_t(t)];
      else if (mask && mask[si + size_t(t)])
        p = 0;
      out[t * outStride + i] = p;
    }
  }
}

void FetchPaddedPlain(uint16_t* out, const uint16_t* src, int stride, int n, int32_t u, int32_t v, int32_t du,
                      int32_t dv, int shift) {
  FetchPlain(out, nullptr, src, nullptr, stride, n, u, v, du, dv, shift);
}

constexpr QVRows565 kPlain = {BlendPlain,   AddPlain,   CopyMaskedPlain, FillBlendPlain,
                              FillAddPlain, FetchPlain, FetchBlockPlain, FetchPaddedPlain};

}  // namespace

// The vector forms: x86-64 only, and never under ThreadSanitizer (its builds keep to the plain
// form, as the other dispatched loops do).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_ROWS_NO_VECTOR 1
#endif
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(VZ_TSAN) && \
    !defined(__SANITIZE_THREAD__) && !defined(QV_ROWS_NO_VECTOR)
#define QV_ROWS_VECTOR 1
#endif

#ifdef QV_ROWS_VECTOR

// 32-byte vectors appear in the SSE2 form only inside always-inlined bodies; the ABI note about
// passing them without AVX does not concern any call that remains.
#pragma GCC diagnostic ignored "-Wpsabi"

#define QV_AI __attribute__((always_inline)) inline

namespace {

// N 16-bit lanes: 8 for SSE2, 16 for AVX2.
template <int N>
struct Lanes {
  typedef uint16_t U __attribute__((vector_size(2 * N)));
  typedef int16_t S __attribute__((vector_size(2 * N)));
  typedef int32_t W __attribute__((vector_size(2 * N)));
};

template <class U>
QV_AI U Load(const uint16_t* p) {
  U v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class U>
QV_AI void Store(uint16_t* p, const U& v) {
  std::memcpy(p, &v, sizeof v);
}

// A pixel's channels in separate lanes.
template <class S>
struct Split {
  S r, g, b;
};
template <class U, class S>
QV_AI void Apart(const U& p, Split<S>* c) {
  c->r = S(p >> 11), c->g = S((p >> 5) & 63), c->b = S(p & 31);
}
template <class U, class S>
QV_AI U Together(const Split<S>& c) {
  return U(c.r) << 11 | U(c.g) << 5 | U(c.b);
}
template <class S>
QV_AI S Min(const S& v, const S& top) {
  const S over = v > top;
  return (v & ~over) | (top & over);
}

// d + floor((s - d) x a / 32) per channel; the products fit 16 bits (63 x 31).
template <class U, class S>
QV_AI U BlendV(const U& d, const Split<S>& s, const S& a) {
  Split<S> c;
  Apart(d, &c);
  c.r += ((s.r - c.r) * a) >> 5;
  c.g += ((s.g - c.g) * a) >> 5;
  c.b += ((s.b - c.b) * a) >> 5;
  return Together<U, S>(c);
}
// min(d + addend, top) per channel.
template <class U, class S>
QV_AI U AddV(const U& d, const Split<S>& addend) {
  Split<S> c;
  Apart(d, &c);
  const S top5 = S{} + 31, top6 = S{} + 63;
  c.r = Min(S(c.r + addend.r), top5);
  c.g = Min(S(c.g + addend.g), top6);
  c.b = Min(S(c.b + addend.b), top5);
  return Together<U, S>(c);
}
template <class S>
QV_AI void Scale(Split<S>* s, const S& k) {
  s->r = (s->r * k) >> 4, s->g = (s->g * k) >> 4, s->b = (s->b * k) >> 4;
}
// Where m is 0 the new pixel, elsewhere the old one.
template <class U, class S>
QV_AI U Keep(const U& fresh, const U& old, const U& m) {
  const U take = U(m == 0);
  return (fresh & take) | (old & ~take);
}

enum class Op { Blend, Add, AddFull, Copy };

// One step of N pixels; the tail goes through a padded copy so every pixel takes the same
// lanes' arithmetic.
template <int N, Op O, bool Masked>
QV_AI void RowStep(uint16_t* d, const uint16_t* s, const uint16_t* m, uint32_t factor) {
  using U = typename Lanes<N>::U;
  using S = typename Lanes<N>::S;
  const U dv = Load<U>(d), sv = Load<U>(s);
  U out = sv;
  Split<S> c;
  if constexpr (O != Op::Copy) Apart(sv, &c);
  if constexpr (O == Op::Add) Scale(&c, S{} + int16_t(factor));
  if constexpr (O == Op::Blend)
    out = BlendV<U, S>(dv, c, S{} + int16_t(factor));
  else if constexpr (O == Op::Add || O == Op::AddFull)
    out = AddV<U, S>(dv, c);
  if constexpr (Masked) out = Keep<U, S>(out, dv, Load<U>(m));
  Store(d, out);
}

template <int N, Op O, bool Masked>
QV_AI void Rows(uint16_t* d, const uint16_t* s, const uint16_t* m, int n, uint32_t factor) {
  int i = 0;
  for (; i + N <= n; i += N) RowStep<N, O, Masked>(d + i, s + i, Masked ? m + i : nullptr, factor);
  if (i < n) {
    const size_t left = size_t(n - i);
    uint16_t td[N] = {}, ts[N] = {}, tm[N] = {};
    std::memcpy(td, d + i, left * 2);
    std::memcpy(ts, s + i, left * 2);
    if (Masked) std::memcpy(tm, m + i, left * 2);
    RowStep<N, O, Masked>(td, ts, tm, factor);
    std::memcpy(d + i, td, left * 2);
  }
}

template <int N>
QV_AI void BlendN(uint16_t* d, const uint16_t* s, const uint16_t* m, int n, uint32_t a) {
  if (m)
    Rows<N, Op::Blend, true>(d, s, m, n, a);
  else
    Rows<N, Op::Blend, false>(d, s, m, n, a);
}
template <int N>
QV_AI void AddN(uint16_t* d, const uint16_t* s, const uint16_t* m, int n, uint32_t k) {
  if (k >= 16)
    m ? Rows<N, Op::AddFull, true>(d, s, m, n, k) : Rows<N, Op::AddFull, false>(d, s, m, n, k);
  else
    m ? Rows<N, Op::Add, true>(d, s, m, n, k) : Rows<N, Op::Add, false>(d, s, m, n, k);
}
template <int N>
QV_AI void CopyMaskedN(uint16_t* d, const uint16_t* s, const uint16_t* m, int n) {
  Rows<N, Op::Copy, true>(d, s, m, n, 0);
}

// The fills: the colour's channels (or its addend's) are lanes set once.
template <int N, bool Add>
QV_AI void FillStep(uint16_t* p, const Split<typename Lanes<N>::S>& c, const typename Lanes<N>::S& f) {
  using U = typename Lanes<N>::U;
  using S = typename Lanes<N>::S;
  const U dv = Load<U>(p);
  if constexpr (Add)
    Store(p, AddV<U, S>(dv, c));
  else
    Store(p, BlendV<U, S>(dv, c, f));
}
template <int N, bool Add>
QV_AI void FillN(uint16_t* d, int n, uint16_t colour, uint32_t factor) {
  using S = typename Lanes<N>::S;
  Split<S> c = {S{} + int16_t(colour >> 11), S{} + int16_t((colour >> 5) & 63), S{} + int16_t(colour & 31)};
  const S f = S{} + int16_t(factor);
  if (Add) Scale(&c, f);
  int i = 0;
  for (; i + N <= n; i += N) FillStep<N, Add>(d + i, c, f);
  if (i < n) {
    uint16_t t[N] = {};
    std::memcpy(t, d + i, size_t(n - i) * 2);
    FillStep<N, Add>(t, c, f);
    std::memcpy(d + i, t, size_t(n - i) * 2);
  }
}

template <int N>
QV_AI void FillAddN(uint16_t* d, int n, uint16_t colour, uint32_t k) {
  FillN<N, true>(d, n, colour, k);
}
template <int N>
QV_AI void FillBlendN(uint16_t* d, int n, uint16_t colour, uint32_t a) {
  FillN<N, false>(d, n, colour, a);
}

// The walk's offsets for N / 2 points at a time in 32-bit lanes (row x stride + column of the
// clamped positions shifted down); the loads themselves stay scalar (the points are scattered).
template <int N>
QV_AI void FetchN(uint16_t* out, uint16_t* outMask, const uint16_t* src, const uint16_t* mask, int stride,
                  int n, int32_t u, int32_t v, int32_t du, int32_t dv, int shift) {
  constexpr int L = N / 2;  // 32-bit lanes
  using W = typename Lanes<N>::W;
  W uv, vv;
  for (int j = 0; j < L; ++j) uv[j] = u + du * j, vv[j] = v + dv * j;
  const W ustep = W{} + du * L, vstep = W{} + dv * L;
  constexpr int kChunk = 64;
  alignas(32) int32_t index[kChunk];
  for (int done = 0; done < n; done += kChunk) {
    const int len = n - done < kChunk ? n - done : kChunk;
    for (int j = 0; j < len; j += L) {
      const W cu = uv & ~(uv >> 31), cv = vv & ~(vv >> 31);
      const W idx = (cv >> shift) * stride + (cu >> shift);
      std::memcpy(index + j, &idx, sizeof idx);
      uv += ustep, vv += vstep;
    }
    uint16_t* o = out + done;
    if (outMask) {
      uint16_t* om = outMask + done;
      for (int i = 0; i < len; ++i) o[i] = src[index[i]], om[i] = mask[index[i]];
    } else if (mask) {
      // Loads first, then the select a vector at a time.
      alignas(32) uint16_t words[kChunk];
      for (int i = 0; i < len; ++i) o[i] = src[index[i]], words[i] = mask[index[i]];
      using U = typename Lanes<N>::U;
      int i = 0;
      for (; i + N <= len; i += N) Store(o + i, Load<U>(o + i) & U(Load<U>(words + i) == 0));
      for (; i < len; ++i) o[i] = words[i] ? 0 : o[i];
    } else {
      for (int i = 0; i < len; ++i) o[i] = src[index[i]];
    }
  }
}

// Eight runs of eight points turned into eight runs of eight: the 16-bit transpose in three
// rounds of interleaving (pairs of lanes, then pairs of pairs, then halves).
typedef uint16_t U8 __attribute__((vector_size(16)));
QV_AI void Transpose8(U8* a) {
  U8 s[8], q[8];
  for (int k = 0; k < 4; ++k) {
    s[2 * k] = __builtin_shufflevector(a[2 * k], a[2 * k + 1], 0, 8, 1, 9, 2, 10, 3, 11);
    s[2 * k + 1] = __builtin_shufflevector(a[2 * k], a[2 * k + 1], 4, 12, 5, 13, 6, 14, 7, 15);
  }
  for (int k = 0; k < 2; ++k)
    for (int h = 0; h < 2; ++h) {
      const U8 x = s[4 * k + h], y = s[4 * k + h + 2];
      q[4 * k + 2 * h] = __builtin_shufflevector(x, y, 0, 1, 8, 9, 2, 3, 10, 11);
      q[4 * k + 2 * h + 1] = __builtin_shufflevector(x, y, 4, 5, 12, 13, 6, 7, 14, 15);
    }
  for (int c = 0; c < 4; ++c) {
    a[2 * c] = __builtin_shufflevector(q[c], q[c + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    a[2 * c + 1] = __builtin_shufflevector(q[c], q[c + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// Blocks of eight points by eight runs through the transpose; the edges of the block that do not
// fill eight go point by point.
QV_AI void FetchBlockV(uint16_t* out, uint16_t* outMask, int outStride, const uint16_t* src,
                       const uint16_t* mask, int stride, int n, int rows, int col, int row, int rowStep) {
  const ptrdiff_t step = ptrdiff_t(rowStep) * stride;
  int t = 0;
  for (; t + 8 <= rows; t += 8) {
    const ptrdiff_t base = ptrdiff_t(row) * stride + col + t;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      U8 p[8], m[8] = {};
      for (int k = 0; k < 8; ++k) {
        const ptrdiff_t si = base + (i + k) * step;
        p[k] = Load<U8>(src + si);
        if (mask) {
          m[k] = Load<U8>(mask + si);
          if (!outMask) p[k] &= U8(m[k] == 0);
        }
      }
      Transpose8(p);
      for (int k = 0; k < 8; ++k) Store(out + (t + k) * outStride + i, p[k]);
      if (outMask) {
        Transpose8(m);
        for (int k = 0; k < 8; ++k) Store(outMask + (t + k) * outStride + i, m[k]);
      }
    }
    if (i < n)
      FetchBlockPlain(out + t * outStride + i, outMask ? outMask + t * outStride + i : nullptr, outStride,
                      src, mask, stride, n - i, 8, col + t, row + i * rowStep, rowStep);
  }
  if (t < rows)
    FetchBlockPlain(out + t * outStride, outMask ? outMask + t * outStride : nullptr, outStride, src, mask,
                    stride, n, rows - t, col + t, row, rowStep);
}

void FetchPaddedSse2(uint16_t* out, const uint16_t* src, int stride, int n, int32_t u, int32_t v, int32_t du,
                     int32_t dv, int shift) {
  FetchN<8>(out, nullptr, src, nullptr, stride, n, u, v, du, dv, shift);
}
// Eight points' offsets: row x stride + column of the clamped positions shifted down.
__attribute__((target("avx2"))) QV_AI __m256i GatherIndex(const Lanes<16>::W& u, const Lanes<16>::W& v,
                                                          __m128i shift, __m256i stride) {
  const __m256i cu = __m256i(u & ~(u >> 31)), cv = __m256i(v & ~(v >> 31));
  return _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sra_epi32(cv, shift), stride),
                          _mm256_sra_epi32(cu, shift));
}
// Sixteen points a step: two gathers of the 32-bit words at the points (the pixel and the word
// after it, which the slack makes readable), their low halves packed back in order.
__attribute__((target("avx2"))) void FetchPaddedAvx2(uint16_t* out, const uint16_t* src, int stride, int n,
                                                     int32_t u, int32_t v, int32_t du, int32_t dv,
                                                     int shift) {
  using W = Lanes<16>::W;
  W uv, vv;
  for (int j = 0; j < 8; ++j) uv[j] = u + du * j, vv[j] = v + dv * j;
  const W ustep = W{} + du * 8, vstep = W{} + dv * 8, low = W{} + 0xFFFF;
  const __m128i sh = _mm_cvtsi32_si128(shift);
  const __m256i strideV = _mm256_set1_epi32(stride);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i i0 = GatherIndex(uv, vv, sh, strideV);
    uv += ustep, vv += vstep;
    const __m256i i1 = GatherIndex(uv, vv, sh, strideV);
    uv += ustep, vv += vstep;
    const __m256i g0 =
        _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(src), i0, 2), __m256i(low));
    const __m256i g1 =
        _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(src), i1, 2), __m256i(low));
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(g0, g1), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
  }
  if (i < n) FetchPlain(out + i, nullptr, src, nullptr, stride, n - i, u + du * i, v + dv * i, du, dv, shift);
}

#define QV_FORM(suffix, attr, N)                                                                          \
  attr void Blend##suffix(uint16_t* d, const uint16_t* s, const uint16_t* m, int n, uint32_t a) {         \
    BlendN<N>(d, s, m, n, a);                                                                             \
  }                                                                                                       \
  attr void Add##suffix(uint16_t* d, const uint16_t* s, const uint16_t* m, int n, uint32_t k) {           \
    AddN<N>(d, s, m, n, k);                                                                               \
  }                                                                                                       \
  attr void CopyMasked##suffix(uint16_t* d, const uint16_t* s, const uint16_t* m, int n) {                \
    CopyMaskedN<N>(d, s, m, n);                                                                           \
  }                                                                                                       \
  attr void FillBlend##suffix(uint16_t* d, int n, uint16_t colour, uint32_t a) {                          \
    FillBlendN<N>(d, n, colour, a);                                                                       \
  }                                                                                                       \
  attr void FillAdd##suffix(uint16_t* d, int n, uint16_t colour, uint32_t k) {                            \
    FillAddN<N>(d, n, colour, k);                                                                         \
  }                                                                                                       \
  attr void Fetch##suffix(uint16_t* out, uint16_t* outMask, const uint16_t* src, const uint16_t* mask,    \
                          int stride, int n, int32_t u, int32_t v, int32_t du, int32_t dv, int shift) {   \
    FetchN<N>(out, outMask, src, mask, stride, n, u, v, du, dv, shift);                                   \
  }                                                                                                       \
  attr void FetchBlock##suffix(uint16_t* out, uint16_t* outMask, int outStride, const uint16_t* src,      \
                               const uint16_t* mask, int stride, int n, int rows, int col, int row,       \
                               int rowStep) {                                                             \
    FetchBlockV(out, outMask, outStride, src, mask, stride, n, rows, col, row, rowStep);                  \
  }                                                                                                       \
  constexpr QVRows565 k##suffix = {Blend##suffix,   Add##suffix,   CopyMasked##suffix, FillBlend##suffix, \
                                   FillAdd##suffix, Fetch##suffix, FetchBlock##suffix, FetchPadded##suffix};

QV_FORM(Sse2, , 8)
QV_FORM(Avx2, __attribute__((target("avx2"))), 16)

bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace

const QVRows565* QVRows565Form(int form) {
  switch (form) {
    case 0: return &kPlain;
    case 1: return &kSse2;
    case 2: return HasAvx2() ? &kAvx2 : nullptr;
    default: return nullptr;
  }
}

#else

const QVRows565* QVRows565Form(int form) { return form == 0 ? &kPlain : nullptr; }

#endif

const QVRows565* QVRows565Best() {
  for (int form = 2; form > 0; --form)
    if (const QVRows565* r = QVRows565Form(form)) return r;
  return &kPlain;
}

constinit const QVRows565*& g_rows565 = g_core.rows565;
