// Packs bytes into the library's LZ block form (command, argument and literal streams), the
// inverse of QVDecompress.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vzpack {

// Packs n bytes into one LZ block: relative copies up to 508 bytes back, absolute copies from
// the first 64 KiB of output (which also carry long runs), byte runs and literal runs.
std::vector<uint8_t> LzCompress(const uint8_t* data, size_t n);

}  // namespace vzpack
