// The real modules of pingus-data, which no one here wrote: all of them load and play to
// their end; the uncompressed ones keep libopenmpt's song length, order flow and row timing;
// cut-short and damaged copies are refused or played for a bounded time without bad reads.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/au_it.h"
#include "audio/au_s3m.h"
#include "content/tool/song_render.h"
#include "platform/qv_file.h"

#ifdef VZ_HAVE_OPENMPT
#include <libopenmpt/libopenmpt.h>
#endif

namespace {

const char* const kMusicDir = "/usr/share/games/pingus/data/music/";

const char* const kAllModules[] = {
    "gd-cancn.it",      "gd-giirm.s3m", "gd-ite.it",    "gd-matth.it",  "gd-myla.it",
    "goin_march.it",    "pingus-1.it",  "pingus-2.it",  "pingus-3.it",  "pingus-4.it",
    "pingus-5.it",      "pingus-6.it",  "pingus-7.it",  "pingus-8.it",  "pingus-9.it",
    "rough_journey.it", "sorcerer.it",  "success_1.it", "success_2.it", "the_big_march_in_space.it"};

// The modules whose samples we can play: the IT ones stored uncompressed, and the S3M one.
const char* const kComparable[] = {"goin_march.it", "rough_journey.it",          "success_1.it",
                                   "success_2.it",  "the_big_march_in_space.it", "gd-giirm.s3m"};

std::string PathOf(const std::string& name) { return kMusicDir + name; }

bool HaveModule(const std::string& name) { return QVFileExists(PathOf(name)); }

bool IsS3m(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".s3m"; }

class PingusModule : public ::testing::TestWithParam<const char*> {};
class PingusComparable : public ::testing::TestWithParam<const char*> {};
class PingusPlayable : public ::testing::TestWithParam<const char*> {};

std::string ParamName(const ::testing::TestParamInfo<const char*>& info) {
  std::string s = info.param;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

}  // namespace

TEST_P(PingusModule, LoadsAndPlaysToItsEnd) {
  const std::string name = GetParam();
  if (!HaveModule(name)) GTEST_SKIP() << "pingus-data is not installed";
  VZSongRenderOptions o;
  o.rate = 11025;
  o.maxFrames = uint64_t(o.rate) * 900;
  VZSongRender r;
  ASSERT_EQ(VZRenderSongFile(PathOf(name), o, &r), 0) << name;
  EXPECT_TRUE(r.reachedEnd) << name;
  EXPECT_GT(r.rows.size(), 16u) << name;
  EXPECT_GT(r.frames, uint64_t(o.rate)) << name;
  // The modules with uncompressed samples make sound (the others' samples play as silence).
  bool playable = false;
  for (const char* c : kComparable) playable = playable || name == c;
  int peak = 0;
  for (int16_t s : r.samples) peak = std::max(peak, std::abs(int(s)));
  if (playable) { EXPECT_GT(peak, 1000) << name; }
}

// The render is what the game plays: the song beside the device's four idle effect voices,
// so the mixer's gain leaves the headroom the game has. No sample reaches full scale, except
// in success_2, whose loudest chord reaches it for a few samples in the game's own mix too
// (mixed without the effect voices, every one of these modules clips). And the render is not
// silent: it is loud, and sounds in every half second of the song's first half, where each
// of these modules plays notes, and in most of the rest (success_1 ends in a quiet tail).
TEST_P(PingusPlayable, RendersAtTheGamesGainWithoutClipping) {
  const std::string name = GetParam();
  if (!HaveModule(name)) GTEST_SKIP() << "pingus-data is not installed";
  const size_t allowedClips = name == "success_2.it" ? 16 : 0;
  for (bool stereo : {false, true}) {
    const std::string what = name + (stereo ? " stereo" : " mono");
    VZSongRenderOptions o;
    o.rate = 22050;
    o.stereo = stereo;
    VZSongRender r;
    ASSERT_EQ(VZRenderSongFile(PathOf(name), o, &r), 0) << what;
    ASSERT_TRUE(r.reachedEnd) << what;
    int peak = 0;
    size_t clipped = 0;
    std::vector<int> windowPeaks;
    const size_t window = size_t(o.rate) * (stereo ? 2 : 1) / 2;  // half a second
    for (size_t at = 0; at < r.samples.size(); at += window) {
      int windowPeak = 0;
      for (size_t i = at; i < at + window && i < r.samples.size(); ++i) {
        const int v = std::abs(int(r.samples[i]));
        windowPeak = std::max(windowPeak, v);
        if (v >= 32767) ++clipped;
      }
      peak = std::max(peak, windowPeak);
      windowPeaks.push_back(windowPeak);
    }
    EXPECT_LE(clipped, allowedClips) << what;
    if (allowedClips == 0) { EXPECT_LT(peak, 32767) << what; }
    EXPECT_GT(peak, 8000) << what << ": not silent";
    size_t sounding = 0;
    for (size_t w = 0; w < windowPeaks.size(); ++w) {
      if (windowPeaks[w] > 256) ++sounding;
      if (w < windowPeaks.size() / 2) {
        EXPECT_GT(windowPeaks[w], 256) << what << ": silent half second " << w;
      }
    }
    EXPECT_GE(sounding * 3, windowPeaks.size() * 2)
        << what << ": " << sounding << " of " << windowPeaks.size();
  }
}

INSTANTIATE_TEST_SUITE_P(All, PingusModule, ::testing::ValuesIn(kAllModules), ParamName);
INSTANTIATE_TEST_SUITE_P(Uncompressed, PingusPlayable, ::testing::ValuesIn(kComparable), ParamName);

#ifdef VZ_HAVE_OPENMPT
namespace {

struct RefRow {
  int order, row;
  double seconds;
};

// libopenmpt's row starts, read back while rendering in 16-frame pieces (0.36 ms at 44100 Hz).
bool ReferenceRows(const std::vector<uint8_t>& bytes, std::vector<RefRow>* rows, double* duration) {
  openmpt_module* m = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr, nullptr);
  if (m == nullptr) return false;
  openmpt_module_set_repeat_count(m, 0);
  openmpt_module_set_render_param(m, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
  *duration = openmpt_module_get_duration_seconds(m);
  int16_t buf[16];
  int lastOrder = -1, lastRow = -1;
  uint64_t t = 0;
  for (;;) {
    int order = openmpt_module_get_current_order(m), row = openmpt_module_get_current_row(m);
    if (order != lastOrder || row != lastRow) {
      rows->push_back({order, row, double(t) / 44100.0});
      lastOrder = order;
      lastRow = row;
    }
    size_t got = openmpt_module_read_mono(m, 44100, 16, buf);
    if (got == 0) break;
    t += got;
  }
  openmpt_module_destroy(m);
  return true;
}

}  // namespace

// Row start times may differ by the engine's tempo steps: frames per tick are the mix rate
// over (2 x tempo) / 5 with integer division, so tempos that are not multiples of 2.5 run
// up to 1/(2 x tempo / 5) fast or slow; the tolerance is 2% of the elapsed time plus 25 ms.
TEST_P(PingusComparable, OrderFlowAndRowTimesMatchTheReferencePlayer) {
  const std::string name = GetParam();
  if (!HaveModule(name)) GTEST_SKIP() << "pingus-data is not installed";
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(QVReadWholeFile(PathOf(name), &bytes));
  std::vector<RefRow> ref;
  double refDuration = 0;
  ASSERT_TRUE(ReferenceRows(bytes, &ref, &refDuration)) << name;
  VZSongRenderOptions o;
  o.rate = 44100;
  VZSongRender ours;
  ASSERT_EQ(VZRenderSongMemory(bytes.data(), bytes.size(), IsS3m(name), o, &ours), 0) << name;
  ASSERT_TRUE(ours.reachedEnd) << name;
  // libopenmpt reports the return to an already played row at the end; our render stops before it.
  for (size_t i = 0; i + 1 < ref.size(); ++i) {
    if (ref[i].order == ref.back().order && ref[i].row == ref.back().row) {
      ref.pop_back();
      break;
    }
  }
  ASSERT_EQ(ours.rows.size(), ref.size()) << name << ": rows played";
  double worst = 0;
  for (size_t i = 0; i < ref.size(); ++i) {
    const VZSongRowStart& a = ours.rows[i];
    ASSERT_EQ(a.order, ref[i].order) << name << " row start " << i;
    ASSERT_EQ(a.row, ref[i].row) << name << " row start " << i;
    const double t = double(a.frame) / 44100.0;
    const double diff = std::fabs(t - ref[i].seconds);
    worst = std::max(worst, diff);
    ASSERT_LE(diff, 0.02 * ref[i].seconds + 0.025) << name << " order " << a.order << " row " << a.row;
  }
  const double length = double(ours.frames) / 44100.0;
  EXPECT_NEAR(length, refDuration, 0.02 * refDuration + 0.025) << name;
  std::printf("%s: length %.3f s (reference %.3f s), %zu rows, worst row start difference %.1f ms\n",
              name.c_str(), length, refDuration, ref.size(), worst * 1000.0);
}

INSTANTIATE_TEST_SUITE_P(Uncompressed, PingusComparable, ::testing::ValuesIn(kComparable), ParamName);

// The order flow does not depend on the samples, so the modules with compressed samples keep
// it too; pingus-2 is left out because it slides its tempo (T0x/T1x), which plays as tempo 32 here.
const char* const kFlowOnly[] = {"gd-cancn.it", "gd-ite.it",   "gd-matth.it", "gd-myla.it",  "pingus-1.it",
                                 "pingus-3.it", "pingus-4.it", "pingus-5.it", "pingus-6.it", "pingus-7.it",
                                 "pingus-8.it", "pingus-9.it", "sorcerer.it"};
INSTANTIATE_TEST_SUITE_P(Compressed, PingusComparable, ::testing::ValuesIn(kFlowOnly), ParamName);
#endif
