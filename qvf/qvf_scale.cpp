// Coordinate scalers. Products are formed in unsigned 32 bits so that an overflowing value
// wraps (as the 16-bit result does) instead of being undefined.
#include "qvf/qvf_scale.h"

namespace {
// The low 16 bits of the product are kept and read as signed, so a result past 32767 comes out
// negative: 280 x 117 = 32760 fits, but 281 x 117 = 32877 gives -32659.
inline int16_t mul(int32_t v, uint32_t f) { return int16_t(uint16_t(uint32_t(v) * f)); }
inline int16_t shl(int32_t v, int s) { return int16_t(uint16_t(uint32_t(v) << s)); }
// Not interchangeable with div for negative values: -1 shifted by 7 stays -1, while -1 / 128 would
// be 0.
inline int16_t shr(int32_t v, int s) { return int16_t(v >> s); }
// The factor is signed here, unlike in mul, because an unsigned one would turn a negative v into a
// huge positive number before dividing.
inline int16_t div(int32_t v, int32_t f) { return int16_t(v / f); }
}  // namespace

int16_t QVFScaleMul128(int32_t v) { return shl(v, 7); }
int16_t QVFScaleMul117(int32_t v) { return mul(v, 117); }
int16_t QVFScaleMul99(int32_t v) { return mul(v, 99); }
int16_t QVFScaleMul94(int32_t v) { return mul(v, 94); }
int16_t QVFScaleMul86(int32_t v) { return mul(v, 86); }
int16_t QVFScaleMul64(int32_t v) { return shl(v, 6); }
int16_t QVFScaleMul59(int32_t v) { return mul(v, 59); }
int16_t QVFScaleMul45(int32_t v) { return mul(v, 45); }
int16_t QVFScaleMul43(int32_t v) { return mul(v, 43); }
int16_t QVFScaleMul35(int32_t v) { return mul(v, 35); }
int16_t QVFScaleMul32(int32_t v) { return shl(v, 5); }
int16_t QVFScaleMul26(int32_t v) { return mul(v, 26); }
int16_t QVFScaleMul20(int32_t v) { return mul(v, 20); }

int16_t QVFScaleDiv128(int32_t v) { return shr(v, 7); }
int16_t QVFScaleDiv117(int32_t v) { return div(v, 117); }
int16_t QVFScaleDiv99(int32_t v) { return div(v, 99); }
int16_t QVFScaleDiv94(int32_t v) { return div(v, 94); }
int16_t QVFScaleDiv86(int32_t v) { return div(v, 86); }
int16_t QVFScaleDiv64(int32_t v) { return shr(v, 6); }
int16_t QVFScaleDiv59(int32_t v) { return div(v, 59); }
int16_t QVFScaleDiv45(int32_t v) { return div(v, 45); }
int16_t QVFScaleDiv43(int32_t v) { return div(v, 43); }
int16_t QVFScaleDiv35(int32_t v) { return div(v, 35); }
int16_t QVFScaleDiv32(int32_t v) { return shr(v, 5); }
int16_t QVFScaleDiv26(int32_t v) { return div(v, 26); }
int16_t QVFScaleDiv20(int32_t v) { return div(v, 20); }

namespace {
// Keeping both directions in one row makes the two lookups below agree on the factor they use.
struct ScalerPair {
  uint16_t factor;
  QVFScaleFunc mul, div;
};
// The first row doubles as the fallback of pairFor, so it must stay the 128 pair; the order of the
// other rows is free, since no factor repeats.
constexpr ScalerPair kPairs[] = {
    {128, QVFScaleMul128, QVFScaleDiv128}, {117, QVFScaleMul117, QVFScaleDiv117},
    {99, QVFScaleMul99, QVFScaleDiv99},    {94, QVFScaleMul94, QVFScaleDiv94},
    {86, QVFScaleMul86, QVFScaleDiv86},    {64, QVFScaleMul64, QVFScaleDiv64},
    {59, QVFScaleMul59, QVFScaleDiv59},    {45, QVFScaleMul45, QVFScaleDiv45},
    {43, QVFScaleMul43, QVFScaleDiv43},    {35, QVFScaleMul35, QVFScaleDiv35},
    {32, QVFScaleMul32, QVFScaleDiv32},    {26, QVFScaleMul26, QVFScaleDiv26},
    {20, QVFScaleMul20, QVFScaleDiv20},
};
const ScalerPair& pairFor(uint16_t factor) {
  for (const ScalerPair& p : kPairs)
    if (p.factor == factor) return p;
  // A factor of 100 lands here for both lookups, so 10 becomes 1280 and divides back to 10.
  return kPairs[0];
}
}  // namespace

QVFScaleFunc QVFScaleMulFor(uint16_t factor) { return pairFor(factor).mul; }
QVFScaleFunc QVFScaleDivFor(uint16_t factor) { return pairFor(factor).div; }
