// The picture reader: one 'aPLN' resource in any encoding (raw, palettised, JPEG-style, zlib,
// LZ), loaded into a plane for the 16-bit display and again for the 32-bit display, with and
// without its mask.
#include <cstdint>
#include <initializer_list>

#include "core/qv_image.h"
#include "core/qv_plane.h"
#include "fuzz/fz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int16_t saved = g_screenDepth;
  for (int16_t depth : {int16_t(16), int16_t(32)}) {
    g_screenDepth = depth;
    for (uint8_t noMask : {uint8_t(0), uint8_t(1)}) {
      QVPlane plane{};
      if (QVLoadPlaneFromPLNMemPtr(&plane, data, size, noMask) == QVSTATUS_OK) {
        // A picture stored as it is (raw, and every encoding the loader reads as raw) holds
        // all its pixels: one that announces more than the resource has is refused.
        QVPlnHeader h;
        if (QVReadPlnHeader(data, size, &h) == QVSTATUS_OK && h.encoding != QV_PLN_PALETTE_LZ &&
            h.encoding != QV_PLN_JPEG && h.encoding != QV_PLN_ZLIB &&
            h.dataLength < 2 * uint64_t(h.width) * h.height)
          __builtin_trap();
        // Touch every pixel so a short fill shows as uninitialised or out-of-range reads.
        uint32_t sum = 0;
        const uint16_t* px = QVGetPlaneBits(&plane, 0);
        const size_t units = size_t(plane.stride) * size_t(plane.height);
        for (size_t i = 0; px && i < units; ++i) sum += px[i];
        fz::Keep(sum);
      }
      (void)QVDeletePlanePtr(&plane);
    }
  }
  g_screenDepth = saved;
  return 0;
}
