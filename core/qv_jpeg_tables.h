// The fixed tables of the JPEG-style image stream: base quantisation tables, the four
// Huffman tables, the zig-zag order and the quality scaling. The decoder and the packing
// tool's encoder both use them, so the stream is written and read with the same tables.
#pragma once

#include <cstdint>

// Position k of the zig-zag scan -> index in natural (row-major) order. Entries past 63
// stay at 63 so a damaged run can never index past the block.
extern const uint8_t g_jpegNaturalOrder[64 + 16];

// Base quantisation tables in natural order: luminance for Y, chrominance for Cb and Cr.
extern const uint8_t g_jpegBaseLuminance[64];
extern const uint8_t g_jpegBaseChrominance[64];

// A Huffman table as stored: code counts per length 1..16, then the symbols in code order.
struct QVJpegHuffDefinition {
  uint8_t bits[16];
  const uint8_t* values;
  int count;
};
extern const QVJpegHuffDefinition g_jpegDcLuminance, g_jpegAcLuminance, g_jpegDcChrominance,
    g_jpegAcChrominance;

// Fast-transform scale factors (16384 = 1.0) in natural order.
extern const uint16_t g_jpegAanScales[64];

// The quality's scale factor in percent: 0 counts as 1 and anything above 100 as 100.
int QVJpegQualityScale(int quality);
// Scales a base table by the quality into out (natural order), each entry limited to 1..255.
void QVJpegScaleQuantTable(const uint8_t base[64], int quality, uint16_t out[64]);
