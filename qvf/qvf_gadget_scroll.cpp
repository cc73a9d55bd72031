// Scroll bars and owned texts of the scrolling gadgets (see qvf_gadget_scroll.h).
#include "qvf/qvf_gadget_scroll.h"

#include <new>

#include "qvf/qvf_graphics.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"

// For a 200 by 100 box and arrows of 12 by 10, x is 188, downY 90 and trackHeight 80. In a box
// lower than its arrows the track height is negative and stored wrapped, which is why its readers
// cast it back to int16_t.
void QVFScrollBarGeometry::place(CQVFGraphics* graphics, const QVFScrollLook& look, int32_t boxWidth,
                                 int32_t boxHeight) {
  const int32_t w = graphics ? graphics->blobWidth(look.upArrow) : 0;
  upHeight = graphics ? graphics->blobHeight(look.upArrow) : 0;
  const int32_t downH = graphics ? graphics->blobHeight(look.downArrow) : 0;
  width = uint16_t(w);
  x = uint16_t(boxWidth - w);
  downY = uint16_t(boxHeight - downH);
  trackHeight = uint16_t(int32_t(int16_t(downY)) - upHeight);
}

// A track of 80 with 5 of 20 rows visible gives a thumb of 20.
int32_t QVFThumbHeight(int32_t track, int32_t visible, int32_t count) {
  if (count <= 0) return 0;
  const int32_t h = track * visible / count;
  return h > track ? track : h;
}

int32_t QVFThumbOffset(int32_t track, int32_t first, int32_t count) {
  return count > 0 ? track * first / count : 0;
}

// Reverses QVFThumbOffset, taking off half the thumb so that its middle lands near the pen. With
// the up arrow 10 high, a track of 80 and 5 of 20 rows visible, dy 50 gives (50 - 10 - 10) * 20 /
// 80 = 7, and dy 95 gives 18, held to 15.
uint16_t QVFTrackRow(int32_t dy, const QVFScrollBarGeometry& bar, int32_t visible, int32_t count) {
  const int32_t track = int16_t(bar.trackHeight);
  const int32_t last = count - visible;
  if (track <= 0 || last <= 0) return 0;
  int32_t row = (dy - QVFThumbHeight(track, visible, count) / 2 - int32_t(bar.upHeight)) * count / track;
  if (row < 0) row = 0;
  if (row > last) row = last;
  return uint16_t(row);
}

void QVFDrawScrollBar(CQVFGraphics* g, const QVFScrollLook& look, const QVFScrollBarGeometry& bar,
                      int32_t left, int32_t top, int32_t boxHeight, int32_t first, int32_t visible,
                      int32_t count, bool upHeld, bool downHeld) {
  if (!g) return;
  const int32_t track = int16_t(bar.trackHeight);
  const int16_t x = int16_t(left + bar.x);
  // The track colour fills the full box height, so it must come first; thumb and arrows are drawn
  // over it.
  g->fillRect(x, int16_t(top), int16_t(bar.width), int16_t(boxHeight), 0, look.trackAlpha, look.trackColour);
  const int32_t thumbY = top + bar.upHeight + QVFThumbOffset(track, first, count);
  g->fillRect(x, int16_t(thumbY), int16_t(bar.width), int16_t(QVFThumbHeight(track, visible, count)), 0,
              look.thumbAlpha, look.thumbColour);
  const uint16_t up = upHeld && look.upArrowPressed != 0xFFFF ? look.upArrowPressed : look.upArrow;
  const uint16_t down = downHeld && look.downArrowPressed != 0xFFFF ? look.downArrowPressed : look.downArrow;
  g->drawBlob(up, x, int16_t(top), 0, look.arrowAlpha);
  g->drawBlob(down, x, int16_t(top + bar.downY), 0, look.arrowAlpha);
}

QVStatus QVFSerialiseText(QVStream* stream, const WCHAR* text, WCHAR** read, uint16_t minVersion) {
  if (read) *read = nullptr;
  const bool reading = QVStreamDirection(stream) == 1;
  uint16_t length = 0;
  // "abc" stores 4 and an empty text 1, so an empty text stays distinct from none, which stores 0.
  if (!reading && text) length = uint16_t(QVFStrLenW(text) + 1);
  QVStatus r = QVStreamSerialiseU16(stream, &length, minVersion);
  if (r < 0) return r;
  if (!reading) {
    if (length == 0) return 0;
    // The stream takes a writable buffer; writing and counting only read from it.
    return QVStreamSerialiseChars(stream, length, const_cast<WCHAR*>(text), minVersion);
  }
  if (length == 0) return 0;
  // The extra unit leaves room for a terminator even if the stored units lack one.
  auto* buffer = new (std::nothrow) WCHAR[size_t(length) + 1];
  if (!buffer) return QVSTATUS_NOMEMORY;
  r = QVStreamSerialiseChars(stream, length, buffer, minVersion);
  if (r < 0) {
    delete[] buffer;
    return r;
  }
  buffer[length] = 0;
  // Without a receiver the units have still been read, so the stream stands at the next field.
  if (read)
    *read = buffer;
  else
    delete[] buffer;
  return 0;
}

// Lowers one alpha by what the other lacks to 255: 200 drawn at 155 gives 100, and 100 at 100
// gives 0.
uint8_t QVFLookAlpha(uint8_t lookAlpha, uint8_t drawAlpha) {
  const int32_t a = int32_t(lookAlpha) + int32_t(drawAlpha) - 255;
  return uint8_t(a < 0 ? 0 : a > 255 ? 255 : a);
}
