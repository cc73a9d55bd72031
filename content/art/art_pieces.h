// The game's pictures, one drawing per blob id and plane id, sized by the screen mode's layout
// table (the 240x320 mode first).
#pragma once

#include <cstdint>
#include <string>

#include "content/tool/image_types.h"
#include "qvf/qvf_layout.h"

namespace vzart {

// How many pixels of the mode one unit of the 240x320 design is: the shorter side over 240
// (1 for the 240-wide modes, 4/3 for 320x320, 2 for the 480 and 800 modes).
double ModeScale(const QVFLayoutTable& layout);

// Draws blob `id` for the layout table; false with a message for an id without a drawing.
bool DrawBlob(const QVFLayoutTable& layout, uint16_t id, vzpack::RgbaImage* out, std::string* err);
// Draws plane `id` (0 stage, 1 game background, 4 wheel band).
bool DrawPlane(const QVFLayoutTable& layout, uint16_t id, vzpack::RgbaImage* out, std::string* err);

}  // namespace vzart
