// Codes and fixed sizes of the stored picture formats: 'aPLN' images, 'aBST' sprite sets and
// the library's LZ block. The runtime's readers and the packing tool's writers both name them;
// each side lays out and parses the bytes with its own code.
#pragma once

#include <cstddef>
#include <cstdint>

// 'aPLN': big-endian header, data offset counted from the start of the resource.
constexpr size_t QV_PLN_HEADER_SIZE = 17;
constexpr uint8_t QV_PLN_TRANSPARENT = 0x01;
enum : uint8_t {
  QV_PLN_RAW = 0,
  QV_PLN_PALETTE_LZ = 2,
  QV_PLN_JPEG = 4,
  QV_PLN_ZLIB = 8,
};

// 'aBST' pixel formats.
enum : uint8_t {
  QV_BLOB_RGB565 = 17,
  QV_BLOB_RGBA4444 = 19,  // red 12-15, green 8-11, blue 4-7, alpha 0-3
  QV_BLOB_ARGB32 = 32,
};
// Compression of a set's blob data; any other value is the library's LZ.
enum : uint8_t { QV_BLOB_STORED = 0, QV_BLOB_ZLIB = 8 };

constexpr size_t QV_BST_HEADER_SIZE = 15;
constexpr size_t QV_BST_DIRENTRY_SIZE = 12;

// Size of the LZ block's fixed header; the command stream usually starts right after it.
constexpr size_t QV_LZ_HEADER_SIZE = 28;
