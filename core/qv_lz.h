// The library's own LZ form: a block of three byte streams (commands, arguments, literals)
// that unpacks forwards into a caller's buffer. Used by palettised images and sprite sets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_image_formats.h"  // QV_LZ_HEADER_SIZE

// Unpacks the block (blockSize bytes) into out (outCap bytes). Answers the unpacked size
// the header states, or -1 when the block is damaged: a stream running past the block, a
// stated size larger than outCap, a write past outCap, or a copy whose source lies before
// the start of the output or at or past the write position. Bytes written before a failure
// stay in out; bytes the streams never reach are left as they were.
[[nodiscard]] int32_t QVDecompress(const void* block, size_t blockSize, void* out, size_t outCap);
