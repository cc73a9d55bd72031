// Whole-song renders pinned sample for sample: the pingus-data modules whose samples we play,
// at the game's 22050 Hz beside its four effect voices, mono and stereo; without pingus-data,
// the game's own music module (built by the content target from its score) instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/tool/song_render.h"
#include "platform/qv_file.h"
#include "tests/support/vz_test_dirs.h"

namespace {

uint64_t Fnv(const std::vector<int16_t>& s) {
  uint64_t h = 1469598103934665603ull;
  for (int16_t v : s) {
    for (int b = 0; b < 2; ++b) {
      h ^= uint8_t(uint16_t(v) >> (8 * b));
      h *= 1099511628211ull;
    }
  }
  return h;
}

struct Pinned {
  const char* path;  // under the music folder, or the build's share folder
  uint64_t frames;
  uint64_t mono, stereo;
};

void ExpectPinned(const std::string& path, const Pinned& p) {
  for (bool stereo : {false, true}) {
    VZSongRenderOptions o;
    o.rate = 22050;
    o.stereo = stereo;
    VZSongRender r;
    ASSERT_EQ(VZRenderSongFile(path, o, &r), QVSTATUS_OK) << path;
    ASSERT_TRUE(r.reachedEnd) << path;
    const uint64_t sum = Fnv(r.samples);
    EXPECT_EQ(r.frames, p.frames) << path;
    EXPECT_EQ(sum, stereo ? p.stereo : p.mono)
        << path << (stereo ? " stereo" : " mono") << ": sum 0x" << std::hex << sum;
  }
}

const char* const kMusicDir = "/usr/share/games/pingus/data/music/";

const Pinned kPingus[] = {
    {"goin_march.it", 3230346, 0x8d7d69ea19a2f96cull, 0x7ce2dabec8e3bb3eull},
    {"rough_journey.it", 4064256, 0x746e507d2d279402ull, 0x840bc819414ab1f4ull},
    {"success_1.it", 140928, 0x20778ed6ec7d7d15ull, 0x292e6c383778e094ull},
    {"success_2.it", 219003, 0xacf8da062ae617a7ull, 0x5fec4ad327fae091ull},
    {"the_big_march_in_space.it", 2976480, 0x5a66a35b67d7fa8cull, 0x0d55c421f5397c4aull},
    {"gd-giirm.s3m", 1143072, 0x87ce99a25fa68175ull, 0xf4f26539923ffcccull},
};

// Follows the game's score (content/src/music.json) and its synthesised instruments.
const Pinned kGameMusic = {"Vantaro-Music.it", 169344, 0x13728cb00aa571c9ull, 0x89878a91d9d7ef9aull};

}  // namespace

TEST(SongChecksum, TheModulesThatSoundRenderTheSameSamples) {
  if (QVFileExists(std::string(kMusicDir) + kPingus[0].path)) {
    for (const Pinned& p : kPingus) ExpectPinned(std::string(kMusicDir) + p.path, p);
    return;
  }
  const std::string game = std::string(VZ_BINARY_DIR) + "/share/vantaro-zelvo/" + kGameMusic.path;
  if (!QVFileExists(game)) GTEST_SKIP() << "neither pingus-data nor the built music module";
  ExpectPinned(game, kGameMusic);
}
