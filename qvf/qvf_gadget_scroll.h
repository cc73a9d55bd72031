// What the scrolling gadgets share: the geometry of a vertical scroll bar (an up arrow, a
// track, a down arrow, and the thumb the track shows), its drawing and its track jump; and
// the owned texts they keep in a saved form (a u16 length counting the terminating zero, then
// the units).
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_gadget_desc.h"

class CQVFGraphics;
struct QVStream;

// Positions inside the scrolling box: the bar's x, the up arrow's height, the down arrow's y,
// the bar's width and the track's height between the arrows.
struct QVFScrollBarGeometry {
  uint16_t x = 0, upHeight = 0, downY = 0, width = 0, trackHeight = 0;

  // Sets the bar flush with the right edge of a box of the size, from the arrows of the look.
  void place(CQVFGraphics* graphics, const QVFScrollLook& look, int32_t boxWidth, int32_t boxHeight);
};

// Thumb height: the track's share of the visible rows, at most the track; 0 without rows.
int32_t QVFThumbHeight(int32_t track, int32_t visible, int32_t count);
// Thumb offset below the up arrow; 0 without rows.
int32_t QVFThumbOffset(int32_t track, int32_t first, int32_t count);
// The first row a pen at dy below the box's top chooses on the track, within
// 0 .. count - visible (0 when everything fits or the track has no height).
uint16_t QVFTrackRow(int32_t dy, const QVFScrollBarGeometry& bar, int32_t visible, int32_t count);
// Track, thumb and both arrows (the pressed images while held) of a box at (left, top).
void QVFDrawScrollBar(CQVFGraphics* graphics, const QVFScrollLook& look, const QVFScrollBarGeometry& bar,
                      int32_t left, int32_t top, int32_t boxHeight, int32_t first, int32_t visible,
                      int32_t count, bool upHeld, bool downHeld);

// Transfers an owned text. Counting and writing store its length with the terminator (0 for
// none) and its units. Reading takes the stored units into a new buffer of one unit more,
// terminated whatever was stored, and hands it out in *read (null for length 0): the caller
// owns it. A cut record answers the stream's failure and hands out nothing.
[[nodiscard]] QVStatus QVFSerialiseText(QVStream* stream, const WCHAR* text, WCHAR** read,
                                        uint16_t minVersion);

// Effective look alpha: look alpha + drawing alpha - 255, within 0..255.
uint8_t QVFLookAlpha(uint8_t lookAlpha, uint8_t drawAlpha);
