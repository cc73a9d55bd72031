// Writers of 'aPLN' images in every encoding the game reads: raw RGB565, palettised LZ with an
// optional transparent index, JPEG-style and zlib (read back in image_readback.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/qv_types.h"
#include "content/tool/image_types.h"

namespace vzpack {

struct PlnOptions {
  uint8_t encoding = 0;  // QV_PLN_RAW, QV_PLN_PALETTE_LZ, QV_PLN_JPEG or QV_PLN_ZLIB
  int quality = 85;      // JPEG-style only
};

// Encodes a picture. The palettised form collects the picture's RGB565 colours (at most 256,
// one of them taken by the transparent index when any pixel has alpha below 128); a picture
// with more colours answers -1 with a message in error.
[[nodiscard]] QVStatus PlnEncode(const RgbaImage& image, const PlnOptions& options, std::vector<uint8_t>* out,
                                 std::string* error);

// The palettised form from its parts: width x height indices, 1..256 palette colours, the
// transparent index or -1 for none.
std::vector<uint8_t> PlnEncodePalettised(int width, int height, const std::vector<uint8_t>& indices,
                                         const std::vector<uint16_t>& palette, int transparentIndex);

}  // namespace vzpack
