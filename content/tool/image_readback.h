// Pictures read back through the game's own loaders: the packing tool's dump and the tests
// that check a writer against the runtime's reader.
#pragma once

#include <cstdint>
#include <vector>

#include "base/qv_types.h"
#include "content/tool/blobset_writer.h"
#include "content/tool/image_types.h"

namespace vzpack {

// Decodes an 'aPLN' image with the game's loader into RGBA (the mask's transparent pixels get
// alpha 0). Answers the loader's status.
[[nodiscard]] QVStatus PlnDecode(const std::vector<uint8_t>& data, RgbaImage* image);

// Parses a set with the game's reader and draws every blob on a transparent picture.
[[nodiscard]] QVStatus BlobSetDecode(const std::vector<uint8_t>& data, std::vector<BlobInput>* blobs,
                                     uint8_t* format);

}  // namespace vzpack
