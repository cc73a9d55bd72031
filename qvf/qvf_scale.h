// The coordinate scalers between design pixels and layout units (about 20480 units across a
// screen axis). The game installs one multiplier and one divider per axis with its layout table.
#pragma once

#include <cstdint>

typedef int16_t (*QVFScaleFunc)(int32_t value);

// value x factor, kept to 16 bits (128, 64 and 32 by a left shift).
int16_t QVFScaleMul128(int32_t v);
int16_t QVFScaleMul117(int32_t v);
int16_t QVFScaleMul99(int32_t v);
int16_t QVFScaleMul94(int32_t v);
int16_t QVFScaleMul86(int32_t v);
int16_t QVFScaleMul64(int32_t v);
int16_t QVFScaleMul59(int32_t v);
int16_t QVFScaleMul45(int32_t v);
int16_t QVFScaleMul43(int32_t v);
int16_t QVFScaleMul35(int32_t v);
int16_t QVFScaleMul32(int32_t v);
int16_t QVFScaleMul26(int32_t v);
int16_t QVFScaleMul20(int32_t v);

// value / factor as a signed 16-bit value: truncated toward zero, except 128, 64 and 32, which
// shift arithmetically and so round a negative value down.
int16_t QVFScaleDiv128(int32_t v);
int16_t QVFScaleDiv117(int32_t v);
int16_t QVFScaleDiv99(int32_t v);
int16_t QVFScaleDiv94(int32_t v);
int16_t QVFScaleDiv86(int32_t v);
int16_t QVFScaleDiv64(int32_t v);
int16_t QVFScaleDiv59(int32_t v);
int16_t QVFScaleDiv45(int32_t v);
int16_t QVFScaleDiv43(int32_t v);
int16_t QVFScaleDiv35(int32_t v);
int16_t QVFScaleDiv32(int32_t v);
int16_t QVFScaleDiv26(int32_t v);
int16_t QVFScaleDiv20(int32_t v);

// The pair for a factor (one of the thirteen above); the 128 pair for any other factor.
QVFScaleFunc QVFScaleMulFor(uint16_t factor);
QVFScaleFunc QVFScaleDivFor(uint16_t factor);
