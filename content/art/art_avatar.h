// The contestants' avatar pictures: every layer the avatar gadget stacks (bodies by skin tone
// and pose, faces, hair, glasses, mouths and eye frames, and the wind-up's five frames of
// each), for both genders, each a transparent picture the size of the gadget (layout entries
// 15 x 14) drawn from its top-left corner; and the avatar forms' own pieces (the editor's
// backdrop, the drop-down list's scroll arrows).
#pragma once

#include <cstdint>

#include "content/tool/image_types.h"
#include "qvf/qvf_layout.h"

namespace vzart {

// The layers lie in 810-3161.
constexpr uint16_t kAvatarFirstBlob = 810, kAvatarLastBlob = 3161;

// What one avatar blob id shows.
struct AvatarLayer {
  enum Kind {
    Body,         // skin tone f1, pose
    Face,         // face f5, brows and nose f4
    Hair,         // style f3, colour f2
    Glasses,      // f6 (0-3)
    RestMouth,    // f5, value 0 rest, 1 the glance about
    CheerMouth,   // f5, value 0-10 (the expressions of the cheers and the idle grin)
    CheerEyes,    // f1, value 0-16
    TalkMouth,    // f5, value 0-3
    TalkEyes,     // f1, value 0-3
    DismayMouth,  // f5, value 0-7
    DismayEyes,   // f1, value 0-7
    WindBody,     // f1, frame
    WindFace,     // f5, f4, frame
    WindHair,     // f3, f2, frame
    WindMouth,    // f5, frame
    WindArm,      // f1, frame
    WindGlasses,  // f6, frame
  };
  Kind kind = Body;
  bool male = false;  // gender 1
  int f1 = 0, f2 = 0, f3 = 0, f4 = 0, f5 = 0, f6 = 0;
  int value = 0;  // the pose, the animation value or the wind-up frame
};

// The layer of blob `id`; false outside 810-3161.
bool AvatarLayerOf(uint16_t id, AvatarLayer* out);

// Draws avatar blob `id` at the layout's gadget size; false for an id that is not a layer.
bool DrawAvatarBlob(const QVFLayoutTable& layout, uint16_t id, vzpack::RgbaImage* out);

// The avatar editor's backdrop halves (3308 top, 3309 bottom: layout entry 0 wide, entry 1
// high each) and the drop-down list's scroll arrows (500 up, 501 up pressed, 503 down, 504
// down pressed); false for another id.
bool DrawAvatarFormBlob(const QVFLayoutTable& layout, uint16_t id, vzpack::RgbaImage* out);

}  // namespace vzart
