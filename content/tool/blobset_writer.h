// Writer of 'aBST' sprite sets: raw or palettised pixels, stored, zlib or LZ packed, with a
// run-length mask for blobs that have transparent pixels (read back in image_readback.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/qv_types.h"
#include "content/tool/image_types.h"

namespace vzpack {

struct BlobInput {
  uint16_t id = 0;
  RgbaImage image;  // RGB565 sets: alpha below 128 is transparent; RGBA4444: alpha / 16 kept, 0 transparent
};

// LZ packing is written as compression 1 (any value other than 0 and 8).
constexpr uint8_t kBlobSetLz = 1;

struct BlobSetOptions {
  uint8_t format = 17;      // 17 RGB565, 19 RGBA4444, 32 ARGB (raw only)
  uint8_t compression = 0;  // 0 stored, 8 zlib (raw pixels), kBlobSetLz
};

// Encodes the blobs in the given order. Answers -1 with a message when a limit is broken:
// more than 256 colours in a palettised set, a mask longer than 65535 bytes, more pixel data
// than a directory entry can state (65535 indices or bytes), more than 65535 blobs, a size
// above 65535, an ARGB set that is not zlib-packed, or a masked ARGB blob.
[[nodiscard]] QVStatus BlobSetEncode(const std::vector<BlobInput>& blobs, const BlobSetOptions& options,
                                     std::vector<uint8_t>* out, std::string* error);

}  // namespace vzpack
