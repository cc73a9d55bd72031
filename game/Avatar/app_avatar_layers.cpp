// The avatar's frame tables, layer ids and sprite sets (see app_avatar_layers.h).
#include "game/Avatar/app_avatar_layers.h"

namespace {

// Body values of each animation, ending in 0 (1 and 13 step without a table).
constexpr uint8_t kBody2[] = {1, 10, 11, 12, 13, 11, 12, 13, 12, 11, 10, 14, 15, 10, 15, 1, 0};
constexpr uint8_t kBody3[] = {1, 2, 3, 0};
constexpr uint8_t kBody4[] = {4, 5, 6, 0};
constexpr uint8_t kBody5[] = {4, 5, 2, 1, 0};
constexpr uint8_t kBody7[] = {7, 8, 9, 0};
constexpr uint8_t kBody9[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
constexpr uint8_t kFace9[] = {9, 10, 11, 12, 13, 14, 9, 10, 11, 12, 13, 14, 9, 10, 11, 12, 13, 14, 0};
constexpr uint8_t kBody10[] = {4, 10, 4, 11, 4, 10, 4, 11, 4, 10, 4, 11, 4, 0};
constexpr uint8_t kFace10[] = {3, 15, 3, 16, 3, 15, 3, 16, 3, 15, 3, 16, 3, 0};
constexpr uint8_t kBody11[] = {1, 2, 3, 3, 3, 3, 3, 3, 2, 1, 0};
constexpr uint8_t kBody12[] = {1, 2, 4, 4, 4, 4, 4, 4, 2, 1, 0};
constexpr uint8_t kBody14[] = {1, 2, 3, 3, 3, 3, 2, 1, 0};
constexpr uint8_t kBody15[] = {4, 5, 6, 7, 8, 0};

// How an animation's face value follows from its body table.
enum FaceRule : uint8_t { kFaceNone, kFaceBodyMinusOne, kFaceTable, kFaceBody };

// The frame count leaves out the closing 0 of the body table. A face table has to be at least as
// long as frames, because AppAvatarFaceValue indexes it by that count alone.
struct Animation {
  const uint8_t* body;  // null: no table (every value 0)
  const uint8_t* face;  // with kFaceTable
  FaceRule rule;
  uint8_t frames;
};

// Taking the array by reference keeps its size, which a pointer would lose. kBody3 has four
// entries, so the result is 3 and the closing 0 is never a playable frame.
template <size_t N>
constexpr uint8_t Len(const uint8_t (&)[N]) {
  return uint8_t(N - 1);
}

// Indexed directly by the animation number, so the order of the rows is part of their meaning. The
// 0 frames of row 2 make AppAvatarLayers fall back to rest for it.
constexpr Animation kAnimations[APP_AVATAR_LAST_ANIMATION + 1] = {
    {nullptr, nullptr, kFaceNone, 1},                     // 0 at rest
    {nullptr, nullptr, kFaceNone, 1},                     // 1 blink: one step
    {kBody2, nullptr, kFaceBodyMinusOne, 0},              // 2 never played
    {kBody3, nullptr, kFaceBodyMinusOne, Len(kBody3)},    // 3 cheer, into 4
    {kBody4, nullptr, kFaceBodyMinusOne, Len(kBody4)},    // 4 clapping, repeats
    {kBody5, nullptr, kFaceBodyMinusOne, Len(kBody5)},    // 5 rest after 3
    {kBody3, nullptr, kFaceBodyMinusOne, Len(kBody3)},    // 6 cheer, into 7
    {kBody7, nullptr, kFaceBodyMinusOne, Len(kBody7)},    // 7 into 4
    {kBody5, nullptr, kFaceBodyMinusOne, Len(kBody5)},    // 8 rest
    {kBody9, kFace9, kFaceTable, Len(kBody9)},            // 9 looking around
    {kBody10, kFace10, kFaceTable, Len(kBody10)},         // 10 talking
    {kBody11, nullptr, kFaceBodyMinusOne, Len(kBody11)},  // 11 smile
    {kBody12, nullptr, kFaceBodyMinusOne, Len(kBody12)},  // 12 grin
    {nullptr, nullptr, kFaceNone, 5},                     // 13 wind-up
    {kBody14, nullptr, kFaceBody, Len(kBody14)},          // 14 dismay
    {kBody15, nullptr, kFaceBody, Len(kBody15)},          // 15 dismay
};

// Bases by skin tone f1, gender 1 then gender 0.
constexpr uint16_t kWindUpBody[2][3] = {{1902, 1907, 1912}, {2562, 2567, 2572}};
constexpr uint16_t kWindUpArm[2][3] = {{1997, 2002, 2007}, {2657, 2662, 2667}};
// The row is the gender index, so row 0 serves gender 0. Neighbouring tones lie as far apart as
// there are pictures for one tone: 5 poses here, 17 face values in kFaceBase1, 4 in kFaceBase2 and
// 8 in kFaceBase3. A table value beyond that step would show another tone's picture.
constexpr uint16_t kBodyBase[2][3] = {{1266, 1271, 1276}, {870, 875, 880}};
constexpr uint16_t kFaceBase1[2][3] = {{1491, 1508, 1525}, {1095, 1112, 1129}};
constexpr uint16_t kFaceBase2[2][3] = {{1590, 1594, 1598}, {1194, 1198, 1202}};
constexpr uint16_t kFaceBase3[2][3] = {{3138, 3146, 3154}, {3018, 3026, 3034}};

}  // namespace

uint8_t AppAvatarFrameCount(uint32_t animation) {
  return animation <= APP_AVATAR_LAST_ANIMATION ? kAnimations[animation].frames : 0;
}

uint8_t AppAvatarBodyValue(uint32_t animation, uint8_t frame) {
  if (animation > APP_AVATAR_LAST_ANIMATION) return 0;
  const Animation& a = kAnimations[animation];
  if (!a.body) return 0;
  // Animation 2 keeps its table (it is never played, so its frame count is 0).
  const uint8_t length = animation == 2 ? Len(kBody2) : a.frames;
  return frame < length ? a.body[frame] : 0;
}

// Animation 4 at frame 1 has body 5 and so face 4, while animation 10 at frame 3 reads its own
// table and gives 16 beside body 11.
uint8_t AppAvatarFaceValue(uint32_t animation, uint8_t frame) {
  const uint8_t b = AppAvatarBodyValue(animation, frame);
  if (animation > APP_AVATAR_LAST_ANIMATION) return 0;
  const Animation& a = kAnimations[animation];
  switch (a.rule) {
    case kFaceNone: return 0;
    // The test for 0 keeps a missing body value from wrapping round to 255.
    case kFaceBodyMinusOne: return b ? uint8_t(b - 1) : 0;
    case kFaceTable: return frame < a.frames ? a.face[frame] : 0;
    case kFaceBody: return b;
  }
  return 0;
}

size_t AppAvatarLayers(const SAppAvatarLook& look, uint32_t animation, uint8_t frame, uint32_t pose,
                       uint16_t out[6]) {
  uint8_t f[APP_AVATAR_FEATURE_COUNT];
  for (int i = 0; i < APP_AVATAR_FEATURE_COUNT; ++i)
    f[i] = look.features[i] < kAppAvatarFeatureRange[i] ? look.features[i] : 0;
  const uint8_t f1 = f[0], f2 = f[1], f3 = f[2], f4 = f[3], f5 = f[4], f6 = f[5];
  const int g = look.gender != 0 ? 1 : 0;
  // Both values are reset together, since the frame is also used as a picture offset below.
  // Animation 2 has no frames, so whatever frame comes with it ends here.
  if (animation > APP_AVATAR_LAST_ANIMATION || frame >= AppAvatarFrameCount(animation)) {
    animation = 0;
    frame = 0;
  }
  const uint16_t p = uint16_t(pose <= APP_AVATAR_LAST_POSE ? pose : 0);
  const uint16_t k = frame;
  size_t n = 0;

  // The wind-up has its own pictures in runs of five, one for each frame, and ignores the pose.
  // For gender 0 with f5 = 2, f4 = 3 and frame 4, the second layer is (2 * 5 + 3) * 5 + 4 + 1602 =
  // 1671.
  if (animation == APP_AVATAR_WINDUP) {
    out[n++] = uint16_t(kWindUpBody[g][f1] + k);
    out[n++] = uint16_t((f5 * 5 + f4) * 5 + k + (g ? 2262 : 1602));
    out[n++] = uint16_t((f2 + f3 * 10) * 5 + k + (g ? 2672 : 2012));
    out[n++] = uint16_t(f5 * 5 + k + (g ? 2597 : 1937));
    out[n++] = uint16_t(kWindUpArm[g][f1] + k);
    // The value for no glasses must be skipped: 4 * 5 + 1917 is 1937, already the first id of the
    // f5 pictures added above.
    if (f6 != APP_AVATAR_NO_GLASSES) out[n++] = uint16_t(f6 * 5 + k + (g ? 2577 : 1917));
    return n;
  }

  const uint8_t b = AppAvatarBodyValue(animation, frame);
  const uint8_t a = AppAvatarFaceValue(animation, frame);
  // Body values count from 1 and picture offsets from 0. Where there is no body value, the offset
  // stays 0.
  const uint16_t c = b ? uint16_t(b - 1) : 0;
  out[n++] = uint16_t(kBodyBase[g][f1] + p);
  out[n++] = uint16_t(f5 * 5 + f4 + (g ? 810 : 1206));
  out[n++] = uint16_t(f3 * 10 + f2 + (g ? 885 : 1281));
  if (f6 != APP_AVATAR_NO_GLASSES) out[n++] = uint16_t(f6 + (g ? 935 : 1331));
  // Two pictures for each f5: the first is used at rest and in the blink, the second by animation
  // 9.
  const uint16_t rest = uint16_t((g ? 939 : 1335) + f5 * 2);
  switch (animation) {
    case 0:
    case 1: out[n++] = rest; break;
    case 9:
      out[n++] = uint16_t(rest + 1);
      out[n++] = uint16_t(a + kFaceBase1[g][f1]);
      break;
    case 11:
    case 12:
      out[n++] = uint16_t(c + f5 * 4 + (g ? 1146 : 1542));
      out[n++] = uint16_t(a + kFaceBase2[g][f1]);
      break;
    case 14:
    case 15:
      out[n++] = uint16_t(c + f5 * 8 + (g ? 2922 : 3042));
      // The offset is c and not a, because under kFaceBody a equals the body value. Animation 15
      // at frame 4 has body 8: c = 7 gives 3145 for gender 0 and tone 0, while a = 8 would give
      // 3146, the next tone.
      out[n++] = uint16_t(c + kFaceBase3[g][f1]);
      break;
    default:
      // Eleven pictures for each f5, as the highest body value used here is 11, in animation 10.
      out[n++] = uint16_t(c + f5 * 11 + (g ? 963 : 1359));
      if (b != 0) out[n++] = uint16_t(a + kFaceBase1[g][f1]);
      break;
  }
  return n;
}

void AppAvatarSets(const SAppAvatarLook& look, uint16_t out[9]) {
  const uint8_t f1 = look.features[0] < 3 ? look.features[0] : 0;
  // Not limited to its range, since it is only compared with 5 and never added to an id.
  const uint8_t f2 = look.features[1];
  const uint8_t f3 = look.features[2] < 5 ? look.features[2] : 0;
  const uint8_t f5 = look.features[4] < 12 ? look.features[4] : 0;
  if (look.gender != 0) {
    out[0] = uint16_t(26 + f5);
    out[1] = uint16_t(87 + f5);
    // Hair styles 3 and 4 are split over two sets by colour, the others have one each. Style 4
    // with colour 7 gives 112.
    out[2] = f3 < 3 ? uint16_t(106 + f3) : f3 == 3 ? (f2 < 5 ? 109 : 110) : (f2 < 5 ? 111 : 112);
    out[3] = 99;
    out[4] = uint16_t(103 + f1);
    out[5] = 100;
    out[6] = f5 < 6 ? 101 : 102;
    out[7] = f5 < 4 ? 113 : f5 < 8 ? 114 : 115;
    out[8] = 116;
  } else {
    out[0] = uint16_t(47 + f5);
    out[1] = uint16_t(65 + f5);
    out[2] = uint16_t(82 + f3);
    out[3] = 77;
    out[4] = 81;
    out[5] = 78;
    out[6] = f5 < 6 ? 79 : 80;
    out[7] = f5 < 4 ? 117 : f5 < 8 ? 118 : 119;
    out[8] = 120;
  }
}
