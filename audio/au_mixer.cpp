// The software mixer: voices, period-to-step conversion and the block mixing loops.
// Integer arithmetic only; the accumulator is allocated once, so mixing never allocates.
#include "audio/au_mixer.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The wide mixing runs: GCC and Clang vector types on x86-64, where SSE2 is always there and
// AVX2 is asked of the processor at start-up. ThreadSanitizer builds mix the plain way only.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VZ_TSAN) && !defined(__SANITIZE_THREAD__)
#define AU_MIX_WIDE 1
#else
#define AU_MIX_WIDE 0
#endif

const int16_t g_auPeriodTable[12] = {1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907};

namespace {

// A step above this (256 sample frames per output frame) is never musical; holding it there
// keeps the position arithmetic far from any overflow.
const uint32_t kMaxStep = 256u << 16;

uint32_t ClampStep(uint64_t step) { return step > kMaxStep ? kMaxStep : uint32_t(step); }

// Scales the accumulator by gain and shifts it into 16 bits, clamped to +/-32767: the same as
// clamping (gain x acc) >> shift computed in 64 bits, but every step stays in 32 bits, so the
// loop has no branches and vectorises. The accumulator is first held to the range beyond which
// the result clamps anyway, where gain x acc still fits 32 bits (gain is 24..768). Each word
// read is cleared, so the accumulator is all zero for the next block without a pass of its own.
__attribute__((always_inline)) inline void ScaleAndClampBody(int32_t* acc, int16_t* out, int32_t words,
                                                             int32_t gain, int shift) {
  const int32_t q = (int32_t(32767) << shift) / gain;  // gain x (q + 1) > 32767 << shift
  const int32_t hi = q + 1;
  const int32_t lo = -(q + 1);
  for (int32_t i = 0; i < words; ++i) {
    int32_t a = acc[i];
    a = a > hi ? hi : a;
    a = a < lo ? lo : a;
    int32_t r = (gain * a) >> shift;
    r = r > 32767 ? 32767 : r;
    r = r < -32767 ? -32767 : r;
    out[i] = int16_t(r);
    acc[i] = 0;
  }
}

#if AU_MIX_WIDE
// The same loop in 256-bit registers (the compiler widens it: 32-bit multiplies, minimum and
// maximum, and the pack to 16 bits, which SSE2 lacks or emulates).
__attribute__((target("avx2"))) void ScaleAndClampAvx2(int32_t* acc, int16_t* out, int32_t words,
                                                       int32_t gain, int shift) {
  ScaleAndClampBody(acc, out, words, gain, shift);
}
#endif

void ScaleAndClamp(int32_t* acc, int16_t* out, int32_t words, int32_t gain, int shift, AuMixPath path) {
#if AU_MIX_WIDE
  if (path == AU_MIX_AVX2) return ScaleAndClampAvx2(acc, out, words, gain, shift);
#else
  (void)path;
#endif
  ScaleAndClampBody(acc, out, words, gain, shift);
}

// One sample frame as a signed value: U8 is centred on 128, S8 and S16 (little-endian) as stored.
template <int kFormat>
inline int32_t ReadSample(const uint8_t* q) {
  if (kFormat == AU_FORMAT_U8) return int32_t(q[0]) - 128;
  if (kFormat == AU_FORMAT_S8) return int32_t(int8_t(q[0]));
  return int32_t(int16_t(uint16_t(q[0] | (q[1] << 8))));
}

// The inner loop over a run that never leaves the sample: no bounds or loop tests per frame.
// For 8-bit samples the volume and the pan weight fold into one factor (s x vol x w is the
// same product either way); 16-bit samples keep the volume's /256 before the pan's /16, as the
// result rounds there.
template <int kFormat, bool kStereo>
inline uint64_t MixRun(const uint8_t* p, uint64_t f, uint32_t step, int32_t* a, int32_t run, int32_t vol,
                       int32_t wLeft, int32_t wRight) {
  const size_t bytesPer = kFormat == AU_FORMAT_S16 ? 2 : 1;
  // A silent voice adds exactly zero: only its position moves.
  if (vol == 0) return f + uint64_t(uint32_t(run)) * step;
  if (kFormat == AU_FORMAT_S16) {
    if (kStereo && wLeft >= 0 && wRight >= 0) {
      // With both weights >= 0 each product has the sample's sign (or is 0), so one rounding
      // bias (15 for a negative sample) serves both divisions by 16.
      for (int32_t k = 0; k < run; ++k, a += 2, f += step) {
        const int32_t smp = (ReadSample<kFormat>(p + size_t(f >> 16) * bytesPer) * vol) / 256;
        const int32_t bias = (smp >> 31) & 15;
        a[0] += (smp * wLeft + bias) >> 4;
        a[1] += (smp * wRight + bias) >> 4;
      }
    } else if (kStereo) {
      for (int32_t k = 0; k < run; ++k, a += 2, f += step) {
        const int32_t smp = (ReadSample<kFormat>(p + size_t(f >> 16) * bytesPer) * vol) / 256;
        a[0] += (smp * wLeft) / 16;
        a[1] += (smp * wRight) / 16;
      }
    } else {
      for (int32_t k = 0; k < run; ++k, f += step)
        a[k] += (ReadSample<kFormat>(p + size_t(f >> 16) * 2) * vol) / 256;
    }
  } else {
    if (kStereo) {
      const int32_t volLeft = vol * wLeft;
      const int32_t volRight = vol * wRight;
      if (volLeft >= 0 && volRight >= 0) {
        for (int32_t k = 0; k < run; ++k, a += 2, f += step) {
          const int32_t s = ReadSample<kFormat>(p + size_t(f >> 16));
          const int32_t bias = (s >> 31) & 15;
          a[0] += (s * volLeft + bias) >> 4;
          a[1] += (s * volRight + bias) >> 4;
        }
      } else {
        for (int32_t k = 0; k < run; ++k, a += 2, f += step) {
          const int32_t s = ReadSample<kFormat>(p + size_t(f >> 16));
          a[0] += (s * volLeft) / 16;
          a[1] += (s * volRight) / 16;
        }
      }
    } else {
      for (int32_t k = 0; k < run; ++k, f += step) a[k] += ReadSample<kFormat>(p + size_t(f >> 16)) * vol;
    }
  }
  return f;
}

// Lanes of 32-bit values.
typedef int32_t AuLanes4 __attribute__((vector_size(16)));
typedef int32_t AuLanes8 __attribute__((vector_size(32)));
template <int W>
struct Lanes;
template <>
struct Lanes<4> {
  typedef AuLanes4 V;
};
template <>
struct Lanes<8> {
  typedef AuLanes8 V;
};

// Scales, pans and adds W frames' samples (widened to 32-bit lanes) into the accumulator,
// with the arithmetic of MixRun: its divisions truncate toward zero, and x / 2^n is
// (x + (x < 0 ? 2^n - 1 : 0)) >> n, which is also what its rounding bias computes.
template <int kFormat, bool kStereo, int W>
__attribute__((always_inline)) inline void AddLanes(const typename Lanes<W>::V& samples,
                                                    const typename Lanes<W>::V& vVol,
                                                    const typename Lanes<W>::V& vLeft,
                                                    const typename Lanes<W>::V& vRight, int32_t* a) {
  typedef typename Lanes<W>::V V;
  V smp = samples;
  if (kFormat == AU_FORMAT_S16) {
    const V x = smp * vVol;
    smp = (x + ((x >> 31) & 255)) >> 8;
  }
  if (kStereo) {
    V left = smp * vLeft;
    V right = smp * vRight;
    left = (left + ((left >> 31) & 15)) >> 4;
    right = (right + ((right >> 31) & 15)) >> 4;
    V lo, hi;
    if constexpr (W == 4) {
      lo = __builtin_shufflevector(left, right, 0, 4, 1, 5);
      hi = __builtin_shufflevector(left, right, 2, 6, 3, 7);
    } else {
      lo = __builtin_shufflevector(left, right, 0, 8, 1, 9, 2, 10, 3, 11);
      hi = __builtin_shufflevector(left, right, 4, 12, 5, 13, 6, 14, 7, 15);
    }
    V acc0, acc1;
    std::memcpy(&acc0, a, sizeof(V));
    std::memcpy(&acc1, a + W, sizeof(V));
    acc0 += lo;
    acc1 += hi;
    std::memcpy(a, &acc0, sizeof(V));
    std::memcpy(a + W, &acc1, sizeof(V));
  } else {
    if (kFormat != AU_FORMAT_S16) smp *= vVol;
    V acc0;
    std::memcpy(&acc0, a, sizeof(V));
    acc0 += smp;
    std::memcpy(a, &acc0, sizeof(V));
  }
}

// The same runs, several frames at a time: W samples are read (one load each, so nothing is
// read outside the run), widened once into 32-bit lanes and mixed there. The 16.16 position
// restarts below one sample at every step of W frames, so it stays in 32 bits whatever the
// run's length. The frames after the last whole step go through MixRun.
template <int kFormat, bool kStereo, int W>
__attribute__((always_inline)) inline uint64_t MixRunWide(const uint8_t* p, uint64_t f, uint32_t step,
                                                          int32_t* a, int32_t run, int32_t vol, int32_t wLeft,
                                                          int32_t wRight) {
  typedef typename Lanes<W>::V V;
  if (vol == 0 || run < W) return MixRun<kFormat, kStereo>(p, f, step, a, run, vol, wLeft, wRight);
  const size_t bytesPer = kFormat == AU_FORMAT_S16 ? 2 : 1;
  // 8-bit samples fold the volume into the pan weights, as MixRun does.
  const int32_t mulLeft = kFormat == AU_FORMAT_S16 ? wLeft : vol * wLeft;
  const int32_t mulRight = kFormat == AU_FORMAT_S16 ? wRight : vol * wRight;
  const V vLeft = V{} + mulLeft;
  const V vRight = V{} + mulRight;
  const V vVol = V{} + vol;
  uint32_t frac = uint32_t(f);  // below one sample at a run's start
  uint64_t advanced = 0;        // whole samples passed
  int32_t k = 0;
  for (; k + W <= run; k += W) {
    const uint8_t* q = p + size_t(advanced) * bytesPer;
    V smp;
    uint32_t at = frac;
    for (int j = 0; j < W; ++j, at += step) smp[j] = ReadSample<kFormat>(q + size_t(at >> 16) * bytesPer);
    AddLanes<kFormat, kStereo, W>(smp, vVol, vLeft, vRight, a);
    a += kStereo ? 2 * W : W;
    at = frac + uint32_t(W) * step;  // below 2^28: step is at most 2^24
    advanced += at >> 16;
    frac = at & 0xFFFF;
  }
  const uint64_t rest =
      MixRun<kFormat, kStereo>(p + size_t(advanced) * bytesPer, frac, step, a, run - k, vol, wLeft, wRight);
  return (advanced << 16) + rest;
}

// A run's mixing: `samplesLeft` samples are readable from p.
typedef uint64_t (*MixRunFn)(const uint8_t* p, uint64_t samplesLeft, uint64_t f, uint32_t step, int32_t* a,
                             int32_t run, int32_t vol, int32_t wLeft, int32_t wRight);

template <int kFormat, bool kStereo>
uint64_t MixRunPlain(const uint8_t* p, uint64_t, uint64_t f, uint32_t step, int32_t* a, int32_t run,
                     int32_t vol, int32_t wLeft, int32_t wRight) {
  return MixRun<kFormat, kStereo>(p, f, step, a, run, vol, wLeft, wRight);
}

#if AU_MIX_WIDE
// AddLanesNarrow (below) in the baseline's 128-bit registers: SSE2 has the 16-bit
// multiply-add and constant lane shuffles, where its 32-bit multiplies would be emulated.
template <int kFormat, bool kStereo>
__attribute__((always_inline)) inline void AddLanesNarrowSse2(__m128i smp, __m128i volPair,
                                                              __m128i weightPairs, int32_t* a) {
  if (kFormat == AU_FORMAT_S16)
    smp = _mm_srai_epi32(_mm_madd_epi16(_mm_and_si128(smp, _mm_set1_epi32(0x00FFFFFF)), volPair), 8);
  __m128i* acc = reinterpret_cast<__m128i*>(a);
  if (kStereo) {
    const __m128i pair = _mm_and_si128(smp, _mm_set1_epi32(0x000FFFFF));
    const __m128i lo = _mm_shuffle_epi32(pair, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128i hi = _mm_shuffle_epi32(pair, _MM_SHUFFLE(3, 3, 2, 2));
    const __m128i l = _mm_srai_epi32(_mm_madd_epi16(lo, weightPairs), 4);
    const __m128i h = _mm_srai_epi32(_mm_madd_epi16(hi, weightPairs), 4);
    _mm_storeu_si128(acc, _mm_add_epi32(_mm_loadu_si128(acc), l));
    _mm_storeu_si128(acc + 1, _mm_add_epi32(_mm_loadu_si128(acc + 1), h));
  } else {
    // An 8-bit sample x a volume up to 256 fits 16 bits: (s, 0) x (volume, 1).
    if (kFormat != AU_FORMAT_S16) smp = _mm_madd_epi16(_mm_and_si128(smp, _mm_set1_epi32(0xFFFF)), volPair);
    _mm_storeu_si128(acc, _mm_add_epi32(_mm_loadu_si128(acc), smp));
  }
}

// Four lanes in the baseline's 128-bit registers, a sample fetched a lane; at volumes up to
// 256 in 16-bit products, others through MixRunWide's 32-bit lanes.
template <int kFormat, bool kStereo>
uint64_t MixRunSse2(const uint8_t* p, uint64_t, uint64_t f, uint32_t step, int32_t* a, int32_t run,
                    int32_t vol, int32_t wLeft, int32_t wRight) {
  if (vol <= 0 || vol > 256 || run < 4)
    return MixRunWide<kFormat, kStereo, 4>(p, f, step, a, run, vol, wLeft, wRight);
  constexpr size_t kBytesPer = kFormat == AU_FORMAT_S16 ? 2 : 1;
  const int32_t l = 0x10000 | (kFormat == AU_FORMAT_S16 ? wLeft : vol * wLeft);
  const int32_t r = 0x10000 | (kFormat == AU_FORMAT_S16 ? wRight : vol * wRight);
  const __m128i volPair = _mm_set1_epi32(0x10000 | vol);
  const __m128i weightPairs = _mm_setr_epi32(l, r, l, r);
  const uint8_t* q = p;
  uint32_t frac = uint32_t(f);
  int32_t k = 0;
  for (; k + 4 <= run; k += 4) {
    const uint32_t at1 = frac + step, at2 = at1 + step, at3 = at2 + step;
    const __m128i smp = _mm_setr_epi32(ReadSample<kFormat>(q + size_t(frac >> 16) * kBytesPer),
                                       ReadSample<kFormat>(q + size_t(at1 >> 16) * kBytesPer),
                                       ReadSample<kFormat>(q + size_t(at2 >> 16) * kBytesPer),
                                       ReadSample<kFormat>(q + size_t(at3 >> 16) * kBytesPer));
    AddLanesNarrowSse2<kFormat, kStereo>(smp, volPair, weightPairs, a);
    a += kStereo ? 8 : 4;
    const uint32_t at = frac + 4 * step;  // below 2^27: step is at most 2^24
    q += size_t(at >> 16) * kBytesPer;
    frac = at & 0xFFFF;
  }
  const uint64_t advanced = uint64_t(q - p) / kBytesPer;
  const uint64_t rest = MixRun<kFormat, kStereo>(q, frac, step, a, run - k, vol, wLeft, wRight);
  return (advanced << 16) + rest;
}

// Eight consecutive samples from q, widened to 32-bit lanes.
template <int kFormat>
__attribute__((target("avx2"), always_inline)) inline __m256i WidenEight(const uint8_t* q) {
  if (kFormat == AU_FORMAT_S16)
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q));
  if (kFormat == AU_FORMAT_S8) return _mm256_cvtepi8_epi32(b);
  return _mm256_sub_epi32(_mm256_cvtepu8_epi32(b), _mm256_set1_epi32(128));
}

// AddLanes for a volume of 1..256, in 16-bit products: each lane's value and its rounding bias
// sit side by side as two 16-bit halves, so one multiply-add (value x factor + bias x 1) gives
// the biased product. A sign-extended lane ANDed with 0x00FFFFFF is (s, s < 0 ? 255 : 0), the
// volume's /256 for 16-bit samples; ANDed with 0x000FFFFF it is (s, s < 0 ? 15 : 0), the pan's
// /16. In stereo each lane is doubled and multiplied by (left, 1, right, 1), which leaves the
// frames' two words side by side as the accumulator holds them. At these volumes the scaled
// 16-bit sample and every 8-bit sample x volume x weight fit 16 bits, and no factor is negative.
template <int kFormat, bool kStereo>
__attribute__((target("avx2"), always_inline)) inline void AddLanesNarrow(__m256i smp, __m256i volPair,
                                                                          __m256i weightPairs, int32_t* a) {
  if (kFormat == AU_FORMAT_S16)
    smp = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_and_si256(smp, _mm256_set1_epi32(0x00FFFFFF)), volPair),
                            8);
  __m256i* acc = reinterpret_cast<__m256i*>(a);
  if (kStereo) {
    const __m256i pair = _mm256_and_si256(smp, _mm256_set1_epi32(0x000FFFFF));
    const __m256i lo = _mm256_permutevar8x32_epi32(pair, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
    const __m256i hi = _mm256_permutevar8x32_epi32(pair, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
    const __m256i l = _mm256_srai_epi32(_mm256_madd_epi16(lo, weightPairs), 4);
    const __m256i h = _mm256_srai_epi32(_mm256_madd_epi16(hi, weightPairs), 4);
    _mm256_storeu_si256(acc, _mm256_add_epi32(_mm256_loadu_si256(acc), l));
    _mm256_storeu_si256(acc + 1, _mm256_add_epi32(_mm256_loadu_si256(acc + 1), h));
  } else {
    if (kFormat != AU_FORMAT_S16)
      smp = _mm256_mullo_epi32(smp, _mm256_srli_epi32(_mm256_slli_epi32(volPair, 16), 16));
    _mm256_storeu_si256(acc, _mm256_add_epi32(_mm256_loadu_si256(acc), smp));
  }
}

// A run's constants for WindowSteps.
struct WindowConstants {
  __m256i offsets;      // k x step, k = 0..7
  __m256i volPair;      // (volume, 1) in 16-bit halves
  __m256i weightPairs;  // (left, 1, right, 1, ...)
  AuLanes8 vVol, vLeft, vRight;
};

// How a step of eight frames fetches its samples: from the eight or sixteen consecutive
// samples at its start, those eight as they are (a step of exactly one sample, as the sound
// effects play at their own rate), or one sample a lane (any step).
enum WindowKind { kWindowOne, kWindowTwo, kWindowUnit, kWindowNone };

// `steps` steps of eight frames from q; answers where the next step would start.
template <int kFormat, bool kStereo, int kKind, bool kNarrow>
__attribute__((target("avx2"), always_inline)) inline const uint8_t* WindowSteps(
    const uint8_t* q, uint32_t& frac, uint32_t step, int32_t*& a, int32_t steps, const WindowConstants& c) {
  constexpr size_t kBytesPer = kFormat == AU_FORMAT_S16 ? 2 : 1;
  uint32_t fr = frac;
  int32_t* acc = a;
  for (int32_t n = 0; n < steps; ++n) {
    __m256i smp;
    if (kKind == kWindowNone) {
      int32_t lane[8];
      uint32_t at = fr;
      for (int j = 0; j < 8; ++j, at += step) lane[j] = ReadSample<kFormat>(q + size_t(at >> 16) * kBytesPer);
      smp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane));
    } else if (kKind == kWindowUnit) {
      smp = WidenEight<kFormat>(q);
    } else {
      const __m256i idx = _mm256_srli_epi32(_mm256_add_epi32(_mm256_set1_epi32(int32_t(fr)), c.offsets), 16);
      smp = _mm256_permutevar8x32_epi32(WidenEight<kFormat>(q), idx);
      if (kKind == kWindowTwo) {
        const __m256i high = _mm256_permutevar8x32_epi32(WidenEight<kFormat>(q + 8 * kBytesPer), idx);
        smp = _mm256_blendv_epi8(smp, high, _mm256_cmpgt_epi32(idx, _mm256_set1_epi32(7)));
      }
    }
    if (kNarrow)
      AddLanesNarrow<kFormat, kStereo>(smp, c.volPair, c.weightPairs, acc);
    else
      AddLanes<kFormat, kStereo, 8>(AuLanes8(smp), c.vVol, c.vLeft, c.vRight, acc);
    acc += kStereo ? 16 : 8;
    if (kKind == kWindowUnit) {
      q += 8 * kBytesPer;
    } else {
      const uint32_t at = fr + 8 * step;
      q += size_t(at >> 16) * kBytesPer;
      fr = at & 0xFFFF;
    }
  }
  frac = fr;
  a = acc;
  return q;
}

// Eight lanes in 256-bit registers. At up to two samples a frame, eight frames read within
// sixteen consecutive samples: those are loaded and widened whole (while they lie inside the
// run's sample) and each frame's sample picked from them by a lane permute, its lane the
// 16.16 position's whole part. Faster voices fetch one sample a lane; the last frames, short
// of a step or of a window before the sample's end, go through MixRun.
template <int kFormat, bool kStereo>
__attribute__((target("avx2"))) uint64_t MixRunAvx2(const uint8_t* p, uint64_t samplesLeft, uint64_t f,
                                                    uint32_t step, int32_t* a, int32_t run, int32_t vol,
                                                    int32_t wLeft, int32_t wRight) {
  if (vol == 0 || run < 8) return MixRun<kFormat, kStereo>(p, f, step, a, run, vol, wLeft, wRight);
  constexpr size_t kBytesPer = kFormat == AU_FORMAT_S16 ? 2 : 1;
  // (frac + 7 x step) >> 16 is below 8 for a step up to one sample, below 15 up to two.
  const int kind = step > 0x20000    ? kWindowNone
                   : step > 0x10000  ? kWindowTwo
                   : step == 0x10000 ? kWindowUnit
                                     : kWindowOne;
  const uint64_t window = kind == kWindowTwo ? 16 : 8;
  uint32_t frac = uint32_t(f);
  // The steps whose window lies inside the sample: step n starts (frac + 8n x step) >> 16
  // samples on, which must stay at or below samplesLeft - window.
  int32_t steps = run / 8;
  if (kind == kWindowNone) {
    // every lane reads inside the run
  } else if (samplesLeft < window) {
    steps = 0;
  } else if (step != 0) {
    const uint64_t room = ((samplesLeft - window + 1) << 16) - frac;
    const uint32_t span = 8 * step;  // at most 2^20 here
    // Mostly 32 bits (a loop or a sample below 65536 samples), where the division is cheap.
    const uint64_t fit =
        room <= 0xFFFFFFFFu - span ? uint64_t((uint32_t(room) + span - 1) / span) : (room + span - 1) / span;
    if (fit < uint64_t(steps)) steps = int32_t(fit);
  }
  const int32_t mulLeft = kFormat == AU_FORMAT_S16 ? wLeft : vol * wLeft;
  const int32_t mulRight = kFormat == AU_FORMAT_S16 ? wRight : vol * wRight;
  WindowConstants c;
  c.offsets = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int32_t(step)));
  c.volPair = _mm256_set1_epi32(0x10000 | vol);
  const int32_t l = 0x10000 | mulLeft, r = 0x10000 | mulRight;
  c.weightPairs = _mm256_setr_epi32(l, r, l, r, l, r, l, r);
  c.vVol = AuLanes8{} + vol;
  c.vLeft = AuLanes8{} + mulLeft;
  c.vRight = AuLanes8{} + mulRight;
  const bool narrow = vol > 0 && vol <= 256;
  const uint8_t* q = p;
  switch (kind * 2 + (narrow ? 1 : 0)) {
    case kWindowOne * 2:
      q = WindowSteps<kFormat, kStereo, kWindowOne, false>(q, frac, step, a, steps, c);
      break;
    case kWindowOne * 2 + 1:
      q = WindowSteps<kFormat, kStereo, kWindowOne, true>(q, frac, step, a, steps, c);
      break;
    case kWindowTwo * 2:
      q = WindowSteps<kFormat, kStereo, kWindowTwo, false>(q, frac, step, a, steps, c);
      break;
    case kWindowTwo * 2 + 1:
      q = WindowSteps<kFormat, kStereo, kWindowTwo, true>(q, frac, step, a, steps, c);
      break;
    case kWindowUnit * 2:
      q = WindowSteps<kFormat, kStereo, kWindowUnit, false>(q, frac, step, a, steps, c);
      break;
    case kWindowUnit * 2 + 1:
      q = WindowSteps<kFormat, kStereo, kWindowUnit, true>(q, frac, step, a, steps, c);
      break;
    case kWindowNone * 2:
      q = WindowSteps<kFormat, kStereo, kWindowNone, false>(q, frac, step, a, steps, c);
      break;
    default: q = WindowSteps<kFormat, kStereo, kWindowNone, true>(q, frac, step, a, steps, c); break;
  }
  const uint64_t advanced = uint64_t(q - p) / kBytesPer;
  const uint64_t rest =
      MixRunWide<kFormat, kStereo, 8>(q, frac, step, a, run - 8 * steps, vol, wLeft, wRight);
  return (advanced << 16) + rest;
}
#endif

template <int kFormat, bool kStereo>
MixRunFn RunFor(AuMixPath path) {
#if AU_MIX_WIDE
  if (path == AU_MIX_AVX2) return &MixRunAvx2<kFormat, kStereo>;
  if (path == AU_MIX_SSE2) return &MixRunSse2<kFormat, kStereo>;
#else
  (void)path;
#endif
  return &MixRunPlain<kFormat, kStereo>;
}

// Mixes `frames` frames of one playing voice into the accumulator (one word per frame mono,
// two stereo). Positions are byte offsets from the sample start, tested against the length
// before every run, so a voice set past its end or onto a bad loop never reads outside.
template <int kFormat, bool kStereo>
void MixVoice(AuMixerVoice& v, int32_t* acc, int32_t frames, AuMixPath path) {
  const MixRunFn mixRun = RunFor<kFormat, kStereo>(path);
  const uint8_t* base = v.start;
  const size_t bytesPer = kFormat == AU_FORMAT_S16 ? 2 : 1;
  size_t len = size_t(v.end - base);
  if (kFormat == AU_FORMAT_S16) len &= ~size_t(1);
  size_t pos = size_t(v.current - base);
  const bool hasLoop = v.loopStart != nullptr && v.loopStart >= base && size_t(v.loopStart - base) < len;
  const size_t loop = hasLoop ? (size_t(v.loopStart - base) & ~(bytesPer - 1)) : 0;
  if (kFormat == AU_FORMAT_S16) pos &= ~size_t(1);
  uint32_t frac = v.fraction & 0xFFFF;
  const uint32_t step = v.step;
  const int32_t vol = v.volume;
  const int32_t wLeft = 15 - v.pan;
  const int32_t wRight = v.pan;
  bool stopped = false;
  int32_t i = 0;
  while (i < frames) {
    if (pos >= len) {
      if (!hasLoop) {
        stopped = true;
        break;
      }
      pos = loop;
    }
    // Frames that read strictly inside the sample: frame k reads sample
    // (frac + k x step) >> 16 past the position, so the run ends at the loop or the end.
    const uint64_t samplesLeft = (len - pos) / bytesPer;
    int32_t run = frames - i;
    if (step != 0) {
      const uint64_t need = (samplesLeft << 16) - frac + step - 1;
      // Most runs fit 32 bits (a short loop or a block's worth), where the division is cheap.
      const uint64_t fit = need <= 0xFFFFFFFFu ? uint64_t(uint32_t(need) / step) : need / step;
      if (fit < uint64_t(run)) run = int32_t(fit);
    }
    int32_t* a = kStereo ? acc + 2 * i : acc + i;
    const uint64_t f = mixRun(base + pos, samplesLeft, frac, step, a, run, vol, wLeft, wRight);
    pos += size_t(f >> 16) * bytesPer;
    frac = uint32_t(f & 0xFFFF);
    i += run;
  }
  if (!stopped && pos >= len) {
    if (hasLoop)
      pos = loop;
    else
      stopped = true;
  }
  v.current = stopped ? nullptr : base + pos;
  v.fraction = frac;
}

template <bool kStereo>
void MixVoiceAnyFormat(AuMixerVoice& v, int32_t* acc, int32_t frames, AuMixPath path) {
  if (v.start == nullptr || v.end == nullptr || v.end <= v.start || v.current < v.start) {
    v.current = nullptr;
    return;
  }
  switch (v.format) {
    case AU_FORMAT_U8: MixVoice<AU_FORMAT_U8, kStereo>(v, acc, frames, path); break;
    case AU_FORMAT_S8: MixVoice<AU_FORMAT_S8, kStereo>(v, acc, frames, path); break;
    case AU_FORMAT_S16: MixVoice<AU_FORMAT_S16, kStereo>(v, acc, frames, path); break;
    default: v.current = nullptr; break;  // unknown format: nothing to play
  }
}

}  // namespace

uint32_t AuPeriodFactorForRate(uint32_t rate) { return rate == 0 ? 0 : 34254848u / rate; }

void AuMixerVoice::setSample(const uint8_t* s, const uint8_t* e, const uint8_t* loop, uint32_t factor,
                             int8_t fmt) {
  start = s;
  end = e;
  loopStart = loop;
  periodFactor = factor;
  format = fmt;
}

void AuMixerVoice::setPosition(uint32_t byteOffset) {
  if (start == nullptr || end == nullptr || end <= start) return;
  if (byteOffset >= size_t(end - start)) {
    current = nullptr;
    return;
  }
  current = start + byteOffset;
}

void AuMixerVoice::setPeriod(int32_t p) {
  // 64-bit throughout: factor x half-period overflows 32 bits for low sample rates.
  int64_t h = int64_t(p) >> 1;
  if (h <= 0) return;
  int64_t m = (int64_t(periodFactor) * h) >> 12;
  if (m <= 0) return;
  int64_t rateDiv = int64_t(mixRate) >> 5;
  if (rateDiv <= 0) return;
  period = int32_t(h);
  int64_t q = 14143864 / m;
  step = ClampStep(uint64_t((q << 10) / rateDiv));
}

void AuMixerVoice::playAtRate(uint32_t rate) {
  if (mixRate == 0) return;
  current = start;
  fraction = 0;
  step = ClampStep((uint64_t(rate) << 16) / mixRate);
}

void AuMixerVoice::playAtPeriod(int32_t p) {
  if (periodFactor == 0) {
    stop();
    return;
  }
  setPeriod(p);
  current = start;
  fraction = 0;
}

void AuMixerVoice::playNote(int32_t octave, int32_t note) {
  int32_t n = note & 15;
  if (n >= 12 || octave < 0 || octave > 15) return;
  const int16_t* table = periodTable ? periodTable : g_auPeriodTable;
  int32_t p = (int32_t(table[n]) * 16) >> octave;
  playAtPeriod(2 * p);
}

AuMixPath AuMixBestPath() {
#if AU_MIX_WIDE
  static const AuMixPath best = __builtin_cpu_supports("avx2") ? AU_MIX_AVX2 : AU_MIX_SSE2;
  return best;
#else
  return AU_MIX_PLAIN;
#endif
}

void AuMixer::setMixPath(AuMixPath path) {
  const AuMixPath best = AuMixBestPath();
  m_path = path > best ? best : (path < AU_MIX_PLAIN ? AU_MIX_PLAIN : path);
}

AuMixer::AuMixer() : m_path(AuMixBestPath()), m_accumulator(new int32_t[kBlockWords]) {
  std::memset(m_accumulator, 0, sizeof(int32_t) * kBlockWords);
  for (AuMixerVoice& v : m_voices) v.periodTable = g_auPeriodTable;
}

AuMixer::~AuMixer() { delete[] m_accumulator; }

void AuMixer::setMixRate(uint16_t rate) {
  m_mixRate = rate;
  for (AuMixerVoice& v : m_voices) {
    v.mixRate = rate;
    v.periodTable = g_auPeriodTable;
  }
}

void AuMixer::setVoiceCount(int16_t n) {
  m_voicesInUse = n < 0 ? 0 : (n > kMaxVoices ? int16_t(kMaxVoices) : n);
  for (AuMixerVoice& v : m_voices) {
    v = AuMixerVoice();
    v.periodTable = g_auPeriodTable;
    v.mixRate = m_mixRate;
  }
}

void AuMixer::stopAll() {
  for (AuMixerVoice& v : m_voices) v.current = nullptr;
}

void AuMixer::setTickCallback(AuTickCallback callback, void* context) {
  m_callback = callback;
  m_context = context;
  m_framesToTick = 0;
  m_framesSinceTick = 0;
}

void AuMixer::render(int16_t* out, int32_t frames) {
  if (out == nullptr || frames <= 0) return;
  const int32_t channels = m_stereo ? 2 : 1;
  if (m_callback == nullptr) {
    if (m_stereo)
      mixStereo(out, frames);
    else
      mixMono(out, frames);
    return;
  }
  while (frames > 0) {
    if (m_framesToTick <= 0) {
      int32_t next = m_callback(this, m_context, m_framesSinceTick);
      m_framesToTick = next < 1 ? 1 : next;
      m_framesSinceTick = 0;
      // The callback may have removed itself (a player detaching): mix the rest plainly.
      if (m_callback == nullptr) m_framesToTick = frames;
    }
    int32_t k = frames < m_framesToTick ? frames : m_framesToTick;
    if (m_stereo)
      mixStereo(out, k);
    else
      mixMono(out, k);
    frames -= k;
    m_framesToTick -= k;
    m_framesSinceTick += k;
    out += size_t(k) * channels;
  }
}

void AuMixer::mixMono(int16_t* out, int32_t frames) {
  if (m_voicesInUse <= 0) {
    std::memset(out, 0, sizeof(int16_t) * size_t(frames));
    return;
  }
  const int32_t gain = 768 / m_voicesInUse;
  while (frames > 0) {
    int32_t block = frames < kBlockWords ? frames : kBlockWords;
    for (int i = 0; i < m_voicesInUse; ++i) {
      AuMixerVoice& v = m_voices[i];
      if (v.current != nullptr) MixVoiceAnyFormat<false>(v, m_accumulator, block, m_path);
    }
    ScaleAndClamp(m_accumulator, out, block, gain, 6, m_path);
    out += block;
    frames -= block;
  }
}

void AuMixer::mixStereo(int16_t* out, int32_t frames) {
  if (m_voicesInUse <= 0) {
    std::memset(out, 0, sizeof(int16_t) * 2 * size_t(frames));
    return;
  }
  const int32_t gain = 768 / m_voicesInUse;
  const int32_t maxFrames = kBlockWords / 2;
  while (frames > 0) {
    int32_t block = frames < maxFrames ? frames : maxFrames;
    for (int i = 0; i < m_voicesInUse; ++i) {
      AuMixerVoice& v = m_voices[i];
      if (v.current != nullptr) MixVoiceAnyFormat<true>(v, m_accumulator, block, m_path);
    }
    ScaleAndClamp(m_accumulator, out, 2 * block, gain, 5, m_path);
    out += 2 * block;
    frames -= block;
  }
}
