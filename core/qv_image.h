// 'aPLN' images: the stored form of table planes, RGB565 raw, palettised LZ, JPEG-style or
// zlib, with an optional transparent palette index that becomes the plane's mask.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_image_formats.h"  // the stored header's size, flags and encodings
#include "base/qv_types.h"
#include "core/qv_plane.h"

struct QVPlnHeader {
  uint16_t dataOffset;
  uint32_t dataLength;
  uint16_t width, height;
  uint8_t flags;
  uint8_t transparentIndex;  // 0 unless the transparent flag is set
  uint16_t paletteEntries;   // 1..256 (a stored 0 means 256)
  uint8_t encoding;          // QV_PLN_*; values the loader does not know read as raw
};

// Reads and checks the header of an image of size bytes: -1 unless the header and the data
// it names (palette included) lie inside the resource, 1 <= width, height <= 32767, and the
// data can fill the picture (raw pixels all present; a compressed stream long enough to
// unpack to the picture at the format's greatest ratio). The loader checks this before it
// makes any bitmap, so a huge header over a few bytes costs nothing.
[[nodiscard]] QVStatus QVReadPlnHeader(const uint8_t* data, size_t size, QVPlnHeader* header);

// Makes the plane's bitmaps (mask when the image is transparent and noMask is 0) and fills
// them from the image. A damaged stream answers -1 and leaves the plane free again; nothing
// outside the plane's bitmaps is written.
[[nodiscard]] QVStatus QVLoadPlaneFromPLNMemPtr(QVPlane* plane, const uint8_t* data, size_t size,
                                                uint8_t noMask);
