// Row kernels for RGB565 pixels: the blend, the saturating add and the masked copy of one row
// of source pixels onto one row of destination pixels, and the blended and additive fills of a
// row with one colour. Each kernel exists as plain C++ and as split-channel vector code (SSE2,
// and AVX2 at 16 pixels a step where the processor has it); every form gives the same pixels.
// The drawing code calls them through g_rows565, which the core context points at the fastest
// form the processor runs.
#pragma once

#include <cstdint>

struct QVRows565 {
  // d[i] = d + (s - d) x a / 32 per channel, rounded down, a = 0..31. With a mask, only where
  // m[i] is 0.
  void (*blend)(uint16_t* d, const uint16_t* s, const uint16_t* m, int n, uint32_t a);
  // d[i] = d + s x k / 16 per channel (each product rounded down), saturated, k = 0..16. With a
  // mask, only where m[i] is 0.
  void (*add)(uint16_t* d, const uint16_t* s, const uint16_t* m, int n, uint32_t k);
  // d[i] = s[i] where m[i] is 0.
  void (*copyMasked)(uint16_t* d, const uint16_t* s, const uint16_t* m, int n);
  // The blend and the saturating add of one colour over a row.
  void (*fillBlend)(uint16_t* d, int n, uint16_t colour, uint32_t a);
  void (*fillAdd)(uint16_t* d, int n, uint16_t colour, uint32_t k);
  // The pixels at n points of a walk through a plane: point i is column max(u + i du, 0) >>
  // shift of row max(v + i dv, 0) >> shift. With outMask the mask words go there; with a mask
  // but no outMask a masked point answers 0 (what an add of it leaves alone). Every point lies
  // in the plane and every position fits 31 bits; the stride is at most 32767.
  void (*fetch)(uint16_t* out, uint16_t* outMask, const uint16_t* src, const uint16_t* mask, int stride,
                int n, int32_t u, int32_t v, int32_t du, int32_t dv, int shift);
  // A block of a quarter-turned walk: rows runs of n pixels, run t at out + t x outStride, where
  // point i of run t is column col + t of row row + i x rowStep (rowStep 1 or -1). With outMask
  // the mask words go to the same places there; with a mask but no outMask a masked point
  // answers 0. Every point lies in the plane.
  void (*fetchBlock)(uint16_t* out, uint16_t* outMask, int outStride, const uint16_t* src,
                     const uint16_t* mask, int stride, int n, int rows, int col, int row, int rowStep);
  // fetch without a mask from pixels followed by at least two words of slack past the last
  // point (which a wider load may touch).
  void (*fetchPadded)(uint16_t* out, const uint16_t* src, int stride, int n, int32_t u, int32_t v, int32_t du,
                      int32_t dv, int shift);
};

// The forms built into this program: 0 plain C++, 1 SSE2, 2 AVX2. Null for a form this
// processor (or this build) cannot run.
const QVRows565* QVRows565Form(int form);
// The fastest form this processor runs.
const QVRows565* QVRows565Best();
// The kernels the drawing code uses: the fastest form after every start-up or reset; a test
// may point it at another form.
extern const QVRows565*& g_rows565;
