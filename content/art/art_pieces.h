// The game's pictures, one drawing per blob id and plane id, sized by the screen mode's layout
// table (the 240x320 mode first).
#pragma once

#include <cstdint>
#include <string>

#include "content/tool/image_types.h"
#include "qvf/qvf_layout.h"

namespace vzart {

// Draws blob `id` for the layout table; false with a message for an id without a drawing.
bool DrawBlob(const QVFLayoutTable& layout, uint16_t id, vzpack::RgbaImage* out, std::string* err);
// Draws plane `id` (0 stage, 1 game background, 4 wheel band).
bool DrawPlane(const QVFLayoutTable& layout, uint16_t id, vzpack::RgbaImage* out, std::string* err);

}  // namespace vzart
