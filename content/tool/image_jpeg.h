// Encoder of the JPEG-style image stream, and the same scan written as a baseline JFIF file
// so that a standard decoder can be checked against the game's own.
#pragma once

#include <cstdint>
#include <vector>

#include "content/tool/image_types.h"

namespace vzpack {

// The game's stream: 6-byte little-endian header (width, height, quality) and the bare scan.
// Width and height must be 1..65535; quality 0-100 (0 counts as 1).
std::vector<uint8_t> JpegEncodeStream(const RgbaImage& image, int quality);

// A baseline JFIF file holding exactly the same scan, byte-stuffed, with the same
// quantisation tables. Without Huffman tables the file relies on the decoder's standard ones.
std::vector<uint8_t> JpegEncodeJfif(const RgbaImage& image, int quality, bool withHuffmanTables = true);

}  // namespace vzpack
