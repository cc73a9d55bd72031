// The avatar's numbers: frame tables, layer ids and the nine sprite sets of a look.
#include "game/Avatar/app_avatar_layers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the pure functions that turn an avatar's look, animation, frame and pose into table
// values, sprite layer ids and sprite set numbers. Layers() wraps the layer call so that a result
// can be compared as one vector, and InGenderRange() gives the id limits for the exhaustive sweep.
// Fixed examples pin exact numbers, while the sweep only asks that no combination strays into the
// other gender's ids. No state is shared, so the tests can run in any order.
std::vector<uint16_t> Layers(uint8_t gender, std::vector<uint8_t> f, uint32_t animation, uint8_t frame,
                             uint32_t pose) {
  SAppAvatarLook look{gender, {f[0], f[1], f[2], f[3], f[4], f[5]}};
  uint16_t out[6] = {};
  // The number of ids varies with the look and the animation, so only the first n are returned and
  // the unused zeros at the end never enter a comparison.
  const size_t n = AppAvatarLayers(look, animation, frame, pose, out);
  return std::vector<uint16_t>(out, out + n);
}

// The four ranges join without gap or overlap from 810 to 3161, so an id that slips past the end
// of one gender's block lands in the other's and is caught. Any non-zero gender takes the first
// pair.
bool InGenderRange(uint8_t gender, uint16_t id) {
  if (gender) return (id >= 810 && id <= 1205) || (id >= 2262 && id <= 3041);
  return (id >= 1206 && id <= 2261) || (id >= 3042 && id <= 3161);
}

TEST(AvatarTables, BodyAndFaceValues) {
  struct Case {
    uint32_t animation;
    uint8_t frame, body, face;
  } cases[] = {
      {0, 0, 0, 0},
      {1, 0, 0, 0},
      {13, 4, 0, 0},
      {3, 2, 3, 2},
      {4, 0, 4, 3},
      {7, 2, 9, 8},
      {9, 0, 1, 9},
      {9, 17, 1, 14},
      {10, 1, 10, 15},
      {10, 3, 11, 16},
      {11, 2, 3, 2},
      {12, 2, 4, 3},
      {14, 2, 3, 3},
      {15, 4, 8, 8},
      {2, 12, 15, 14},
      // past a table, or an animation that does not exist: nothing
      {3, 3, 0, 0},
      {9, 18, 0, 0},
      {16, 0, 0, 0},
      {0xFFFFFFFF, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "animation " << c.animation << " frame " << int(c.frame));
    EXPECT_EQ(AppAvatarBodyValue(c.animation, c.frame), c.body);
    EXPECT_EQ(AppAvatarFaceValue(c.animation, c.frame), c.face);
  }
  // Animation 2 has table values, as frame 12 above shows, yet its frame count is 0, so code that
  // loops over the count never reaches them. For animation 9 the count of 18 makes 17 the last
  // frame, and frame 18 gives zeros.
  EXPECT_EQ(AppAvatarFrameCount(2), 0);
  EXPECT_EQ(AppAvatarFrameCount(9), 18);
  EXPECT_EQ(AppAvatarFrameCount(13), 5);
}

// The first id of the ordinary rows shows the arithmetic: for gender 1 it is 870 + 5 * first
// feature + pose, so feature 1 with pose 3 gives 878. A last feature of 4 leaves out one id, and
// animations with a body value append one. Animation 13 draws from a separate block of ids.
TEST(AvatarLayers, IdsByLookAnimationFrameAndPose) {
  struct Case {
    uint8_t gender;
    std::vector<uint8_t> f;
    uint32_t animation;
    uint8_t frame;
    uint32_t pose;
    std::vector<uint16_t> ids;
  } cases[] = {
      {1, {0, 0, 0, 0, 0, 0}, 0, 0, 0, {870, 810, 885, 935, 939}},
      {1, {1, 3, 2, 4, 5, 4}, 0, 0, 3, {878, 839, 908, 949}},  // no glasses
      {0, {1, 0, 0, 0, 0, 0}, 1, 0, 1, {1272, 1206, 1281, 1331, 1335}},
      {1, {0, 0, 0, 0, 0, 0}, 9, 5, 0, {870, 810, 885, 935, 940, 1109}},
      {1, {2, 0, 0, 0, 1, 4}, 11, 2, 0, {880, 815, 885, 1152, 1204}},
      {0, {1, 0, 0, 0, 2, 0}, 15, 4, 4, {1275, 1216, 1281, 1331, 3065, 3153}},
      {1, {0, 0, 0, 0, 0, 0}, 10, 3, 0, {870, 810, 885, 935, 973, 1111}},
      {1, {0, 0, 0, 0, 0, 0}, 4, 0, 2, {872, 810, 885, 935, 966, 1098}},
      {0, {2, 9, 4, 4, 11, 3}, 13, 4, 0, {1916, 1901, 2261, 1996, 2011, 1936}},
      {1, {0, 0, 0, 0, 0, 4}, 13, 0, 0, {2562, 2262, 2672, 2597, 2657}},  // no glasses
  };
  for (const Case& c : cases)
    EXPECT_EQ(Layers(c.gender, c.f, c.animation, c.frame, c.pose), c.ids)
        << "gender " << int(c.gender) << " animation " << c.animation << " frame " << int(c.frame);
}

TEST(AvatarLayers, OutOfRangeValuesDrawAsTheAvatarAtRest) {
  const auto rest = Layers(1, {0, 0, 0, 0, 0, 0}, 0, 0, 0);
  // Each bad value falls back to zero and is not clamped to the highest valid one, which would
  // give other ids than the avatar at rest.
  EXPECT_EQ(Layers(1, {7, 10, 5, 5, 12, 5}, 0, 0, 9), rest);  // every feature and the pose folded
  EXPECT_EQ(Layers(1, {0, 0, 0, 0, 0, 0}, 20, 200, 0), rest);
  EXPECT_EQ(Layers(1, {0, 0, 0, 0, 0, 0}, 2, 3, 0), rest);   // 2 is never played
  EXPECT_EQ(Layers(1, {0, 0, 0, 0, 0, 0}, 13, 5, 0), rest);  // past the wind-up's five frames
  EXPECT_EQ(Layers(3, {0, 0, 0, 0, 0, 0}, 0, 0, 0), rest);
}

// Each layer depends on one or two features, so one feature is varied at a time over every
// animation frame and pose: every id lies in its gender's range.
TEST(AvatarLayers, EveryReachableIdLiesInItsGendersRange) {
  for (uint8_t gender = 0; gender < 2; ++gender)
    for (int which = 0; which < APP_AVATAR_FEATURE_COUNT; ++which)
      for (uint8_t v = 0; v < kAppAvatarFeatureRange[which]; ++v)
        for (uint8_t other = 0; other < 3; ++other) {
          std::vector<uint8_t> f(6, other);
          f[which] = v;
          // The other features move together through 0 to 2, but the face is taken from the top,
          // 11 down to 9, unless it is the feature being varied; otherwise the ids nearest the end
          // of a range would be missed.
          if (which != 4) f[4] = uint8_t(11 - other);  // the face reaches the highest ids
          for (uint32_t animation = 0; animation <= APP_AVATAR_LAST_ANIMATION; ++animation)
            for (uint8_t k = 0; k < AppAvatarFrameCount(animation); ++k)
              for (uint32_t pose = 0; pose <= APP_AVATAR_LAST_POSE; ++pose)
                for (uint16_t id : Layers(gender, f, animation, k, pose))
                  ASSERT_TRUE(InGenderRange(gender, id))
                      << "gender " << int(gender) << " animation " << animation << " id " << id;
        }
}

TEST(AvatarSets, NineSetsByGenderAndFeatures) {
  struct Case {
    uint8_t gender;
    uint8_t f[6];
    uint16_t sets[9];
  } cases[] = {
      {1, {0, 0, 0, 0, 0, 0}, {26, 87, 106, 99, 103, 100, 101, 113, 116}},
      {1, {2, 4, 3, 0, 5, 0}, {31, 92, 109, 99, 105, 100, 101, 114, 116}},
      {1, {1, 5, 3, 0, 6, 0}, {32, 93, 110, 99, 104, 100, 102, 114, 116}},
      {1, {1, 4, 4, 0, 8, 0}, {34, 95, 111, 99, 104, 100, 102, 115, 116}},
      {1, {1, 9, 4, 0, 11, 0}, {37, 98, 112, 99, 104, 100, 102, 115, 116}},
      {0, {2, 9, 4, 0, 11, 0}, {58, 76, 86, 77, 81, 78, 80, 119, 120}},
      {0, {0, 0, 0, 0, 3, 0}, {50, 68, 82, 77, 81, 78, 79, 117, 120}},
      {0, {0, 0, 2, 0, 7, 0}, {54, 72, 84, 77, 81, 78, 80, 118, 120}},
  };
  for (const Case& c : cases) {
    uint16_t out[9] = {};
    AppAvatarSets({c.gender, {c.f[0], c.f[1], c.f[2], c.f[3], c.f[4], c.f[5]}}, out);
    // The features in the failure text count from one: f1 is f[0] and f5 is f[4].
    EXPECT_EQ(std::vector<uint16_t>(out, out + 9), std::vector<uint16_t>(c.sets, c.sets + 9))
        << "gender " << int(c.gender) << " f1 " << int(c.f[0]) << " f5 " << int(c.f[4]);
  }
}

}  // namespace
