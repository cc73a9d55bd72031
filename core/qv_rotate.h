// Rotated and scaled drawing of planes into the drawing plane, and the table of 256 angle
// steps (sine, minus cosine, their ratio, in 1/256 units) that the wheel also reads.
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "core/qv_plane.h"

struct QVRotationEntry {
  int16_t sine;         // sin x 256, truncated
  int16_t minusCosine;  // -cos x 256, truncated
  int16_t ratio;        // sine x 32 / minusCosine, 0 where minusCosine is 0
};
extern const QVRotationEntry* const g_rotationTable;  // 256 entries, a full turn

constexpr uint16_t QV_ROTATE_ADDITIVE = 0x4000;
constexpr uint16_t QV_ROTATE_NOMASK = 0x8000;

// Draws the plane centred at x, y turned by sine and cosine (x 256) at alpha 0-256.
// -3 for a null plane or no drawing plane, -1 when the back buffer's pixels are not addressable.
[[nodiscard]] QVStatus QVDrawPlaneRotated(const QVPlane* plane, int16_t x, int16_t y, uint16_t angle,
                                          int16_t sine, int16_t cosine, uint16_t alpha, uint16_t flags);
[[nodiscard]] QVStatus QVDrawPlaneRotatedById(uint16_t id, int16_t x, int16_t y, int16_t angle,
                                              uint16_t alpha, uint8_t additive);
// Scale in 1/2048 units, closest pixel, copies through the mask unless the id carries 0x4000.
[[nodiscard]] QVStatus QVDrawPlaneScaled(uint16_t id, int16_t x, int16_t y, int32_t scale);
// Angle 0-255 and scale with 256 = 1:1; copies through the mask unless the id carries 0x4000.
[[nodiscard]] QVStatus QVDrawPlaneRotatedScaled(uint16_t id, int16_t x, int16_t y, int16_t angle,
                                                int32_t scale);

struct QVRotatedPlaneEntry {
  uint16_t planeId;
  int16_t angle;
  int16_t x, y;
  int32_t scale;  // 256 = 1:1
};
[[nodiscard]] QVStatus QVDrawRotatedPlanes(int count, const QVRotatedPlaneEntry* list);
