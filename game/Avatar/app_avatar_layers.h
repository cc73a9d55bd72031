// The avatar's pictures as numbers: the animation frame tables, the blob ids of the layers
// the avatar gadget stacks for a look, an animation, a frame and a pose, and the nine sprite
// sets the game form loads for a look. Nothing here draws; the avatar object, its gadget, the
// game form and the content tests all take their numbers from here.
//
// A look is a gender (0 or 1) and six features f1..f6 with the ranges 3, 10, 5, 5, 12, 5:
// f1 skin tone, f2 hair colour, f3 hair style, f4 brows and nose, f5 face, f6 glasses (4: none).
#pragma once

#include <cstddef>
#include <cstdint>

struct SAppAvatarLook {
  uint8_t gender;
  uint8_t features[6];  // f1..f6
};

constexpr int APP_AVATAR_FEATURE_COUNT = 6;
// The number of choices of each feature.
inline constexpr uint8_t kAppAvatarFeatureRange[APP_AVATAR_FEATURE_COUNT] = {3, 10, 5, 5, 12, 5};
constexpr uint32_t APP_AVATAR_LAST_ANIMATION = 15;
constexpr uint32_t APP_AVATAR_LAST_POSE = 4;
constexpr uint32_t APP_AVATAR_WINDUP = 13;
constexpr uint8_t APP_AVATAR_NO_GLASSES = 4;

// The number of frames of an animation (0 past 15, and for 2, which nothing plays): a frame
// index below it is one the animation can stand on.
uint8_t AppAvatarFrameCount(uint32_t animation);

// The animation frame tables: body and face values of animation `animation` at `frame`.
// 0 for animations 0, 1 and 13, past 15, and for a frame past the animation's table.
uint8_t AppAvatarBodyValue(uint32_t animation, uint8_t frame);
uint8_t AppAvatarFaceValue(uint32_t animation, uint8_t frame);

// Blob ids the gadget draws for this look, animation, frame and pose, bottom layer first;
// answers how many (at most 6). A value out of its range is drawn as its 0 (a feature, the
// pose; a gender above 1 as 1), and an animation that cannot be played (2, past 15, or a
// frame past its table) as the avatar at rest, so no id outside the avatar sets is reached.
size_t AppAvatarLayers(const SAppAvatarLook& look, uint32_t animation, uint8_t frame, uint32_t pose,
                       uint16_t out[6]);

// The nine sprite sets the game form loads for this look, in the game form's slot order
// (face, wind-up face, hair, eyes, body, eyes of the expressions and the dismay, dismay
// mouths, talk mouths, glasses); every layer the look can draw lies in one of them.
void AppAvatarSets(const SAppAvatarLook& look, uint16_t out[9]);
