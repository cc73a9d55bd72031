// Glow and shadow planes: a soft halo around the opaque shape of a masked plane, in a new
// plane larger than the shape by a radius on every side.
#pragma once

#include <cstdint>

#include "core/qv_plane.h"

// Colour word: red in bits 8-15, green 16-23, blue 24-31. The result is allocated with new and
// owned by the caller (QVDeletePlanePtr, then delete); null when it cannot be made. The source
// rectangle is cut to the source plane.
QVPlane* QVMakeGlowPlane(const QVPlane* source, int16_t x, int16_t y, int16_t width, int16_t height,
                         int16_t radius, uint32_t colour, int16_t lowPercent, int16_t highPercent);
