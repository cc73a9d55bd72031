// The game's built sounds and music: the four effects come through the resource manager from
// the sound database and decode through the runtime's sample reader into clean, short,
// unclipped signals; the music module loads in our player with tempo 125 on eight channels,
// plain samples that loop to their ends, none of the effects the player leaves out, each of
// orders 0, 1 and 2 looping back to itself within its own section, and a mix well below full
// scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "audio/au_it.h"
#include "audio/au_mixer.h"
#include "base/qv_bytes.h"
#include "content/tool/song_render.h"
#include "core/qv_resource.h"
#include "core/qv_sample.h"
#include "platform/qv_file.h"
#include "tests/support/vz_test_dirs.h"

namespace {

const std::string kShare = std::string(VZ_BINARY_DIR) + "/share/vantaro-zelvo";

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::string raw;
  EXPECT_TRUE(vztest::ReadFile(path, &raw)) << path << " (the content target builds it)";
  return std::vector<uint8_t>(raw.begin(), raw.end());
}

TEST(GameSounds, TheFourEffectsDecodeThroughTheRuntimeReader) {
  ASSERT_TRUE(QVFileExists(kShare + "/Vantaro Zelvo-Sounds.pdb")) << "the content target builds it";
  vztest::ScopedTestDirs dirs("sounds");
  setenv("VZ_INSTALL_DIR", kShare.c_str(), 1);
  CQVResourceManager* m = QVGetResourceManager();
  m->reset();
  ASSERT_EQ(m->addSourceDatabases(QV_CODE("xMqJ"), QVRES_QRES), QVSTATUS_OK);
  const struct {
    uint16_t id;
    double minSeconds, maxSeconds;
  } sounds[] = {{4000, 0.5, 1.0}, {4001, 0.1, 0.5}, {4005, 0.3, 0.9}, {4006, 0.4, 0.6}};
  for (const auto& s : sounds) {
    SCOPED_TRACE(s.id);
    QVResource r = m->getResource(QVRES_WAVE, s.id, false);
    ASSERT_NE(r, nullptr);
    QVSampleData d;
    QVSampleDataInit(&d);
    ASSERT_EQ(QVSampleDataLoad(&d, r->reader().data(), r->size(), QVSAMPLE_KIND_WAVE), QVSTATUS_OK);
    EXPECT_EQ(d.format, QVSAMPLE_FORMAT_PCM);
    EXPECT_EQ(d.bits, 16);
    ASSERT_GT(d.rate, 8000);
    ASSERT_EQ(d.pcmSize % 2, 0u);
    const size_t n = d.pcmSize / 2;
    const double seconds = double(n) / d.rate;
    EXPECT_GE(seconds, s.minSeconds);
    EXPECT_LE(seconds, s.maxSeconds);
    QVByteReader pcm(d.pcmData, d.pcmSize);
    int peak = 0, first = 0, last = 0;
    for (size_t i = 0; i < n; ++i) {
      const int v = pcm.i16le();
      peak = std::max(peak, std::abs(v));
      if (i == 0) first = v;
      last = v;
    }
    ASSERT_TRUE(pcm.ok());
    EXPECT_GT(peak, 32767 / 4) << "audible";
    EXPECT_LT(peak, 32767 * 3 / 4) << "headroom: never clipped";
    EXPECT_LT(std::abs(first), 600) << "starts without a click";
    EXPECT_LT(std::abs(last), 600) << "ends without a click";
    QVSampleDataClear(&d);
  }
  EXPECT_EQ(m->getResource(QVRES_WAVE, 4002, false), nullptr) << "no other sound is named";
  m->reset();
}

// The song as loaded, with its player on a mixer.
struct Module {
  std::vector<uint8_t> bytes;
  AuImpulseTrackerSong song;
  AuMixer mixer;
  std::unique_ptr<AuSongPlayer> player;
  std::vector<int32_t> rowOrders;

  bool load() {
    bytes = ReadBytes(kShare + "/Vantaro-Music.it");
    if (bytes.empty() || song.loadFromMemory(bytes.data(), bytes.size()) < 0) return false;
    mixer.setMixRate(22050);
    player.reset(song.createPlayer());
    player->setRowObserver([](void* ctx, int32_t order, int32_t, int32_t,
                              uint64_t) { static_cast<Module*>(ctx)->rowOrders.push_back(order); },
                           this);
    return player->attachMixer(&mixer) >= 0;
  }
};

TEST(GameMusic, ModuleLoadsWithTempo125OnEightChannelsAndPlainSamples) {
  Module m;
  ASSERT_TRUE(m.load());
  EXPECT_EQ(m.song.initialTempo, 125);
  EXPECT_EQ(m.song.channelCount(), 8);
  EXPECT_FALSE(m.song.usesInstruments());
  ASSERT_GE(m.song.orderCount, 4);
  ASSERT_GT(m.song.sampleCount, 0);
  for (int i = 1; i <= m.song.sampleCount; ++i) {
    const AuSongSample* s = m.song.sample(i);
    ASSERT_NE(s, nullptr) << i;
    EXPECT_NE(s->start, nullptr) << "sample " << i << " is neither compressed nor stereo";
    EXPECT_GT(s->length, 0u) << i;
  }
  // The stored header and sample records: unused channels off (pan 128 and above), and every
  // looping sample loops to its own end, since our player has no loop end.
  QVByteReader file(m.bytes.data(), m.bytes.size());
  QVByteReader header = file.sub(0, 192);
  ASSERT_TRUE(header.ok());
  for (int c = 0; c < 64; ++c) {
    const uint8_t pan = header.sub(64 + size_t(c), 1).u8();
    if (c < 8) {
      EXPECT_LE(pan, 64) << "channel " << c;
    } else {
      EXPECT_GE(pan, 128) << "channel " << c;
    }
  }
  const uint16_t orders = file.sub(32, 2).u16le(), instruments = file.sub(34, 2).u16le(),
                 samples = file.sub(36, 2).u16le();
  for (uint16_t i = 0; i < samples; ++i) {
    const uint32_t at = file.sub(192 + orders + 4 * size_t(instruments) + 4 * size_t(i), 4).u32le();
    QVByteReader rec = file.sub(at, 80);
    ASSERT_TRUE(rec.ok()) << "sample " << i;
    const uint8_t flags = rec.sub(18, 1).u8();
    EXPECT_EQ(flags & (4 | 8), 0) << "sample " << i << ": no stereo, no compression";
    const uint32_t length = rec.sub(48, 4).u32le(), loopEnd = rec.sub(56, 4).u32le();
    if (flags & 16) { EXPECT_EQ(loopEnd, length) << "sample " << i << " loops to its end"; }
  }
}

TEST(GameMusic, OrdersZeroOneAndTwoEachLoopBackToThemselves) {
  Module m;
  ASSERT_TRUE(m.load());
  // The sections: the title is order 0, the solved sting order 1, the game from order 2 on.
  const std::set<int32_t> sections[3] = {{0}, {1}, {2, 3}};
  for (int32_t start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    m.player->resetToOrder(start);
    m.rowOrders.clear();
    int32_t next = 0;
    int ticks = 0, rowsChecked = 0;
    std::set<char> effects;
    // Bounded: a section of a few patterns loops within a few thousand ticks.
    while (!m.player->hasLooped() && ++ticks < 20000) {
      next = m.player->tick(next);
      if (m.player->tickInRow() == 0) {
        ++rowsChecked;
        for (int c = 0; c < 8; ++c) {
          const AuPatternEntry& e = static_cast<AuImpulseTrackerPlayer*>(m.player.get())->entry(c);
          if (e.command) effects.insert(char('A' + e.command - 1));
          if (e.command == 19) { EXPECT_NE(e.info >> 4, 0xC) << "no note cut by SCx"; }
        }
      }
    }
    ASSERT_TRUE(m.player->hasLooped());
    EXPECT_FALSE(m.player->isStopped());
    EXPECT_EQ(m.player->order(), start) << "the loop returns to the section's first order";
    EXPECT_GT(rowsChecked, 16);
    ASSERT_FALSE(m.rowOrders.empty());
    EXPECT_EQ(m.rowOrders.front(), start);
    for (int32_t o : m.rowOrders) EXPECT_TRUE(sections[start].count(o)) << "order " << o << " played";
    for (int32_t o : sections[start])
      EXPECT_NE(std::find(m.rowOrders.begin(), m.rowOrders.end(), o), m.rowOrders.end()) << "order " << o;
    EXPECT_TRUE(effects.count('B')) << "the section loops by B";
    for (char banned : {'H', 'K'}) { EXPECT_FALSE(effects.count(banned)) << banned; }
  }
}

TEST(GameMusic, TheTitleMixStaysWellBelowFullScale) {
  VZSongRenderOptions o;
  o.rate = 22050;
  o.maxFrames = 22050 * 60;
  VZSongRender r;
  ASSERT_EQ(VZRenderSongFile(kShare + "/Vantaro-Music.it", o, &r), QVSTATUS_OK);
  EXPECT_TRUE(r.reachedEnd);
  ASSERT_GT(r.samples.size(), size_t(22050 * 5)) << "the title lasts a few bars";
  int peak = 0;
  double sum = 0;
  for (int16_t v : r.samples) {
    peak = std::max(peak, std::abs(int(v)));
    sum += double(v) * v;
  }
  const double rms = std::sqrt(sum / double(r.samples.size()));
  EXPECT_LT(peak, 32767 * 9 / 10);
  EXPECT_GT(rms, 600.0) << "audible";
}

}  // namespace
