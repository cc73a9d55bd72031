// The software mixer: voices, period-to-step conversion and the block mixing loops.
// Integer arithmetic only; the accumulator is allocated once, so mixing never allocates.
#include "audio/au_mixer.h"

#include <cstring>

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

// In stereo the accumulator holds a block's left words first and its right words from here
// on, so the voices add whole runs of one channel at a time; the gain pass interleaves them.
const int32_t kRight = AuMixer::kBlockWords / 2;

// Scales the accumulator by gain and shifts it into 16 bits, clamped to +/-32767: the same as
// clamping (gain x acc) >> shift computed in 64 bits, but every step stays in 32 bits, so the
// loop has no branches and vectorises. The accumulator is first held to the range beyond which
// the result clamps anyway, where gain x acc still fits 32 bits (gain is 24..768). Each word
// read is cleared, so the accumulator is all zero for the next block without a pass of its own.
// Stereo output interleaves the left and right words of each frame.
struct GainAndClamp {
  int32_t gain, shift, hi, lo;
  GainAndClamp(int32_t g, int s) : gain(g), shift(s) {
    const int32_t q = (int32_t(32767) << s) / g;  // gain x (q + 1) > 32767 << shift
    hi = q + 1;
    lo = -(q + 1);
  }
  __attribute__((always_inline)) int16_t operator()(int32_t a) const {
    a = a > hi ? hi : a;
    a = a < lo ? lo : a;
    int32_t r = (gain * a) >> shift;
    r = r > 32767 ? 32767 : r;
    r = r < -32767 ? -32767 : r;
    return int16_t(r);
  }
};

template <bool kStereo>
__attribute__((always_inline)) inline void ScaleAndClampBody(int32_t* acc, int16_t* out, int32_t frames,
                                                             int32_t gain, int shift) {
  const GainAndClamp g(gain, shift);
  if (kStereo) {
    int32_t* right = acc + kRight;
    for (int32_t i = 0; i < frames; ++i) {
      out[2 * i] = g(acc[i]);
      out[2 * i + 1] = g(right[i]);
      acc[i] = 0;
      right[i] = 0;
    }
  } else {
    for (int32_t i = 0; i < frames; ++i) {
      out[i] = g(acc[i]);
      acc[i] = 0;
    }
  }
}

#if AU_MIX_WIDE
// The same loops in 256-bit registers (the compiler widens them: 32-bit multiplies, minimum
// and maximum, and the pack to 16 bits, which SSE2 lacks or emulates).
template <bool kStereo>
__attribute__((target("avx2"))) void ScaleAndClampAvx2(int32_t* acc, int16_t* out, int32_t frames,
                                                       int32_t gain, int shift) {
  ScaleAndClampBody<kStereo>(acc, out, frames, gain, shift);
}
#endif

template <bool kStereo>
void ScaleAndClamp(int32_t* acc, int16_t* out, int32_t frames, int32_t gain, int shift, AuMixPath path) {
#if AU_MIX_WIDE
  if (path == AU_MIX_AVX2) return ScaleAndClampAvx2<kStereo>(acc, out, frames, gain, shift);
#else
  (void)path;
#endif
  ScaleAndClampBody<kStereo>(acc, out, frames, gain, shift);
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
      for (int32_t k = 0; k < run; ++k, f += step) {
        const int32_t smp = (ReadSample<kFormat>(p + size_t(f >> 16) * bytesPer) * vol) / 256;
        const int32_t bias = (smp >> 31) & 15;
        a[k] += (smp * wLeft + bias) >> 4;
        a[k + kRight] += (smp * wRight + bias) >> 4;
      }
    } else if (kStereo) {
      for (int32_t k = 0; k < run; ++k, f += step) {
        const int32_t smp = (ReadSample<kFormat>(p + size_t(f >> 16) * bytesPer) * vol) / 256;
        a[k] += (smp * wLeft) / 16;
        a[k + kRight] += (smp * wRight) / 16;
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
        for (int32_t k = 0; k < run; ++k, f += step) {
          const int32_t s = ReadSample<kFormat>(p + size_t(f >> 16));
          const int32_t bias = (s >> 31) & 15;
          a[k] += (s * volLeft + bias) >> 4;
          a[k + kRight] += (s * volRight + bias) >> 4;
        }
      } else {
        for (int32_t k = 0; k < run; ++k, f += step) {
          const int32_t s = ReadSample<kFormat>(p + size_t(f >> 16));
          a[k] += (s * volLeft) / 16;
          a[k + kRight] += (s * volRight) / 16;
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
    V accLeft, accRight;
    std::memcpy(&accLeft, a, sizeof(V));
    std::memcpy(&accRight, a + kRight, sizeof(V));
    accLeft += left;
    accRight += right;
    std::memcpy(a, &accLeft, sizeof(V));
    std::memcpy(a + kRight, &accRight, sizeof(V));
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
    a += W;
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
// 16-bit halves of lanes, unsigned lanes and eight bytes, for the multiply-adds, shifts and
// widening loads below (GCC and Clang vector types and their x86 builtins).
typedef int16_t AuHalves8 __attribute__((vector_size(16)));
typedef int16_t AuHalves16 __attribute__((vector_size(32)));
typedef uint32_t AuUnsigned8 __attribute__((vector_size(32)));
typedef int8_t AuBytes8 __attribute__((vector_size(8)));
typedef uint8_t AuUnsignedBytes8 __attribute__((vector_size(8)));

// Per lane: low half x low half + high half x high half, 16-bit halves signed (pmaddwd).
__attribute__((always_inline)) inline AuLanes4 MultiplyAddHalves(AuLanes4 a, AuLanes4 b) {
  return AuLanes4(__builtin_ia32_pmaddwd128(AuHalves8(a), AuHalves8(b)));
}

// AddLanesNarrow (below) in the baseline's 128-bit registers: SSE2 has the 16-bit
// multiply-add, where its 32-bit multiplies would be emulated.
template <int kFormat, bool kStereo>
__attribute__((always_inline)) inline void AddLanesNarrowSse2(AuLanes4 smp, AuLanes4 volPair,
                                                              AuLanes4 leftPair, AuLanes4 rightPair,
                                                              int32_t* a) {
  if (kFormat == AU_FORMAT_S16) smp = MultiplyAddHalves(smp & 0x00FFFFFF, volPair) >> 8;
  if (kStereo) {
    const AuLanes4 pair = smp & 0x000FFFFF;
    AuLanes4 left, right;
    std::memcpy(&left, a, sizeof left);
    std::memcpy(&right, a + kRight, sizeof right);
    left += MultiplyAddHalves(pair, leftPair) >> 4;
    right += MultiplyAddHalves(pair, rightPair) >> 4;
    std::memcpy(a, &left, sizeof left);
    std::memcpy(a + kRight, &right, sizeof right);
  } else {
    // An 8-bit sample x a volume up to 256 fits 16 bits: (s, 0) x (volume, 1).
    if (kFormat != AU_FORMAT_S16) smp = MultiplyAddHalves(smp & 0xFFFF, volPair);
    AuLanes4 acc;
    std::memcpy(&acc, a, sizeof acc);
    acc += smp;
    std::memcpy(a, &acc, sizeof acc);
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
  const AuLanes4 volPair = AuLanes4{} + (0x10000 | vol);
  const AuLanes4 leftPair = AuLanes4{} + (0x10000 | (kFormat == AU_FORMAT_S16 ? wLeft : vol * wLeft));
  const AuLanes4 rightPair = AuLanes4{} + (0x10000 | (kFormat == AU_FORMAT_S16 ? wRight : vol * wRight));
  const uint8_t* q = p;
  uint32_t frac = uint32_t(f);
  int32_t k = 0;
  for (; k + 4 <= run; k += 4) {
    const uint32_t at1 = frac + step, at2 = at1 + step, at3 = at2 + step;
    const AuLanes4 smp = {ReadSample<kFormat>(q + size_t(frac >> 16) * kBytesPer),
                          ReadSample<kFormat>(q + size_t(at1 >> 16) * kBytesPer),
                          ReadSample<kFormat>(q + size_t(at2 >> 16) * kBytesPer),
                          ReadSample<kFormat>(q + size_t(at3 >> 16) * kBytesPer)};
    AddLanesNarrowSse2<kFormat, kStereo>(smp, volPair, leftPair, rightPair, a);
    a += 4;
    const uint32_t at = frac + 4 * step;  // below 2^27: step is at most 2^24
    q += size_t(at >> 16) * kBytesPer;
    frac = at & 0xFFFF;
  }
  const uint64_t advanced = uint64_t(q - p) / kBytesPer;
  const uint64_t rest = MixRun<kFormat, kStereo>(q, frac, step, a, run - k, vol, wLeft, wRight);
  return (advanced << 16) + rest;
}

// The AVX2 forms: the 256-bit multiply-add, and a lane permute (lane k takes lane idx[k] & 7).
__attribute__((target("avx2"), always_inline)) inline AuLanes8 MultiplyAddHalves(AuLanes8 a, AuLanes8 b) {
  return AuLanes8(__builtin_ia32_pmaddwd256(AuHalves16(a), AuHalves16(b)));
}
__attribute__((target("avx2"), always_inline)) inline AuLanes8 PermuteLanes(AuLanes8 a, AuLanes8 idx) {
  return AuLanes8(__builtin_ia32_permvarsi256(a, idx));
}

// Eight consecutive samples from q, widened to 32-bit lanes (one vpmovsx/vpmovzx each: Clang
// lowers its generic conversion to them, GCC 12 only through its own builtins).
template <int kFormat>
__attribute__((target("avx2"), always_inline)) inline AuLanes8 WidenEight(const uint8_t* q) {
  if (kFormat == AU_FORMAT_S16) {
    AuHalves8 h;
    std::memcpy(&h, q, sizeof h);
#if defined(__clang__)
    return __builtin_convertvector(h, AuLanes8);
#else
    return AuLanes8(__builtin_ia32_pmovsxwd256(h));
#endif
  }
#if defined(__clang__)
  if (kFormat == AU_FORMAT_S8) {
    AuBytes8 b;
    std::memcpy(&b, q, sizeof b);
    return __builtin_convertvector(b, AuLanes8);
  }
  AuUnsignedBytes8 u;
  std::memcpy(&u, q, sizeof u);
  return __builtin_convertvector(u, AuLanes8) - 128;
#else
  typedef long long Quads __attribute__((vector_size(16)));
  typedef char Bytes16 __attribute__((vector_size(16)));
  long long low;
  std::memcpy(&low, q, sizeof low);
  const Bytes16 b = Bytes16(Quads{low, 0});
  if (kFormat == AU_FORMAT_S8) return AuLanes8(__builtin_ia32_pmovsxbd256(b));
  return AuLanes8(__builtin_ia32_pmovzxbd256(b)) - 128;
#endif
}

// AddLanes for a volume of 1..256, in 16-bit products: each lane's value and its rounding bias
// sit side by side as two 16-bit halves, so one multiply-add (value x factor + bias x 1) gives
// the biased product. A sign-extended lane ANDed with 0x00FFFFFF is (s, s < 0 ? 255 : 0), the
// volume's /256 for 16-bit samples; ANDed with 0x000FFFFF it is (s, s < 0 ? 15 : 0), the pan's
// /16. In stereo each lane is multiplied by (left, 1) and by (right, 1), one per channel. At
// these volumes the scaled 16-bit sample and every 8-bit sample x volume x weight fit 16 bits,
// and no factor is negative. At volume 256 (kFullVolume) a 16-bit sample scales to itself.
template <int kFormat, bool kStereo, bool kFullVolume>
__attribute__((target("avx2"), always_inline)) inline void AddLanesNarrow(
    AuLanes8 smp, const AuLanes8& volPair, const AuLanes8& leftPair, const AuLanes8& rightPair, int32_t* a) {
  if (kFormat == AU_FORMAT_S16 && !kFullVolume) smp = MultiplyAddHalves(smp & 0x00FFFFFF, volPair) >> 8;
  if (kStereo) {
    const AuLanes8 pair = smp & 0x000FFFFF;
    AuLanes8 left, right;
    std::memcpy(&left, a, sizeof left);
    std::memcpy(&right, a + kRight, sizeof right);
    left += MultiplyAddHalves(pair, leftPair) >> 4;
    right += MultiplyAddHalves(pair, rightPair) >> 4;
    std::memcpy(a, &left, sizeof left);
    std::memcpy(a + kRight, &right, sizeof right);
  } else {
    // An 8-bit sample x a volume up to 256 fits 16 bits: (s, 0) x (volume, 1).
    if (kFormat != AU_FORMAT_S16) smp = MultiplyAddHalves(smp & 0xFFFF, volPair);
    AuLanes8 acc;
    std::memcpy(&acc, a, sizeof acc);
    acc += smp;
    std::memcpy(a, &acc, sizeof acc);
  }
}

// A run's constants for WindowSteps.
struct WindowConstants {
  AuLanes8 offsets;    // k x step, k = 0..7
  AuLanes8 volPair;    // (volume, 1) in 16-bit halves
  AuLanes8 leftPair;   // (left weight, 1) in 16-bit halves
  AuLanes8 rightPair;  // (right weight, 1)
  AuLanes8 vVol, vLeft, vRight;
};

// How a step of eight frames fetches its samples: from the eight or sixteen consecutive
// samples at its start, those eight as they are (a step of exactly one sample, as the sound
// effects play at their own rate), or one sample a lane (any step).
enum WindowKind { kWindowOne, kWindowTwo, kWindowUnit, kWindowNone };

// How a step scales its samples: AddLanes, AddLanesNarrow, or AddLanesNarrow at volume 256.
enum StepScale { kScaleWide, kScaleNarrow, kScaleFull };

// `steps` steps of eight frames from q; answers where the next step would start.
template <int kFormat, bool kStereo, int kKind, int kScale>
__attribute__((target("avx2"), always_inline)) inline const uint8_t* WindowSteps(
    const uint8_t* q, uint32_t& frac, uint32_t step, int32_t*& a, int32_t steps, const WindowConstants& c) {
  constexpr size_t kBytesPer = kFormat == AU_FORMAT_S16 ? 2 : 1;
  uint32_t fr = frac;
  int32_t* acc = a;
  for (int32_t n = 0; n < steps; ++n) {
    AuLanes8 smp;
    if (kKind == kWindowNone) {
      uint32_t at = fr;
      for (int j = 0; j < 8; ++j, at += step) smp[j] = ReadSample<kFormat>(q + size_t(at >> 16) * kBytesPer);
    } else if (kKind == kWindowUnit) {
      smp = WidenEight<kFormat>(q);
    } else {
      const AuLanes8 idx = AuLanes8((AuUnsigned8(c.offsets) + fr) >> 16);
      smp = PermuteLanes(WidenEight<kFormat>(q), idx);
      if (kKind == kWindowTwo) {
        const AuLanes8 high = PermuteLanes(WidenEight<kFormat>(q + 8 * kBytesPer), idx);
        const AuLanes8 fromHigh = idx > 7;  // all ones where the lane's sample is in the upper eight
        smp = (high & fromHigh) | (smp & ~fromHigh);
      }
    }
    if (kScale == kScaleWide)
      AddLanes<kFormat, kStereo, 8>(smp, c.vVol, c.vLeft, c.vRight, acc);
    else
      AddLanesNarrow<kFormat, kStereo, kScale == kScaleFull>(smp, c.volPair, c.leftPair, c.rightPair, acc);
    acc += 8;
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
// of a step or of a window before the sample's end, go through MixRunWide.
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
  c.offsets = AuLanes8{0, 1, 2, 3, 4, 5, 6, 7} * int32_t(step);
  c.volPair = AuLanes8{} + (0x10000 | vol);
  c.leftPair = AuLanes8{} + (0x10000 | mulLeft);
  c.rightPair = AuLanes8{} + (0x10000 | mulRight);
  c.vVol = AuLanes8{} + vol;
  c.vLeft = AuLanes8{} + mulLeft;
  c.vRight = AuLanes8{} + mulRight;
  const bool narrow = vol > 0 && vol <= 256;
  const uint8_t* q = p;
  const int scale =
      !narrow ? kScaleWide : (kFormat == AU_FORMAT_S16 && vol == 256 ? kScaleFull : kScaleNarrow);
  switch (kind * 3 + scale) {
    case kWindowOne * 3 + kScaleWide:
      q = WindowSteps<kFormat, kStereo, kWindowOne, kScaleWide>(q, frac, step, a, steps, c);
      break;
    case kWindowOne * 3 + kScaleNarrow:
      q = WindowSteps<kFormat, kStereo, kWindowOne, kScaleNarrow>(q, frac, step, a, steps, c);
      break;
    case kWindowOne * 3 + kScaleFull:
      q = WindowSteps<kFormat, kStereo, kWindowOne, kScaleFull>(q, frac, step, a, steps, c);
      break;
    case kWindowTwo * 3 + kScaleWide:
      q = WindowSteps<kFormat, kStereo, kWindowTwo, kScaleWide>(q, frac, step, a, steps, c);
      break;
    case kWindowTwo * 3 + kScaleNarrow:
      q = WindowSteps<kFormat, kStereo, kWindowTwo, kScaleNarrow>(q, frac, step, a, steps, c);
      break;
    case kWindowTwo * 3 + kScaleFull:
      q = WindowSteps<kFormat, kStereo, kWindowTwo, kScaleFull>(q, frac, step, a, steps, c);
      break;
    case kWindowUnit * 3 + kScaleWide:
      q = WindowSteps<kFormat, kStereo, kWindowUnit, kScaleWide>(q, frac, step, a, steps, c);
      break;
    case kWindowUnit * 3 + kScaleNarrow:
      q = WindowSteps<kFormat, kStereo, kWindowUnit, kScaleNarrow>(q, frac, step, a, steps, c);
      break;
    case kWindowUnit * 3 + kScaleFull:
      q = WindowSteps<kFormat, kStereo, kWindowUnit, kScaleFull>(q, frac, step, a, steps, c);
      break;
    case kWindowNone * 3 + kScaleWide:
      q = WindowSteps<kFormat, kStereo, kWindowNone, kScaleWide>(q, frac, step, a, steps, c);
      break;
    case kWindowNone * 3 + kScaleNarrow:
      q = WindowSteps<kFormat, kStereo, kWindowNone, kScaleNarrow>(q, frac, step, a, steps, c);
      break;
    default: q = WindowSteps<kFormat, kStereo, kWindowNone, kScaleFull>(q, frac, step, a, steps, c); break;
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

// Mixes `frames` frames of one playing voice into the accumulator (one word per frame, and in
// stereo the right channel's kRight words on). Positions are byte offsets from the sample start, tested
// against the length before every run, so a voice set past its end or onto a bad loop never reads outside.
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
    int32_t* a = acc + i;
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
    ScaleAndClamp<false>(m_accumulator, out, block, gain, 6, m_path);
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
    ScaleAndClamp<true>(m_accumulator, out, block, gain, 5, m_path);
    out += 2 * block;
    frames -= block;
  }
}
