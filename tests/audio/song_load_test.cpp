// Module loading: the header fields each format reads, the sample records, and damaged or
// cut-short files that must be refused or played without reading outside the image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "platform/qv_file.h"
#include "song_harness.h"
#include "tests/support/vz_test_dirs.h"

TEST(SongLoad, ScreamTrackerChannelSettingsAndDefaultPans) {
  VZTrackerModule m = OneChannelModule(true);
  m.channels = {3, 9, 20, 255};
  AuScreamTrackerSong song;
  std::vector<uint8_t> b = VZWriteScreamTracker(m);
  ASSERT_EQ(song.loadFromMemory(b.data(), b.size()), 0);
  EXPECT_EQ(song.channelCount(), 2);
  EXPECT_EQ(song.channels[0].enabled, 1);
  EXPECT_EQ(song.channels[0].pan, 0);
  EXPECT_EQ(song.channels[1].pan, 15);
  EXPECT_EQ(song.channels[2].enabled, 0);
  EXPECT_EQ(song.channels[3].enabled, 0);

  m.channels = {0};
  m.defaultPans = {0x27};
  b = VZWriteScreamTracker(m);
  ASSERT_EQ(song.loadFromMemory(b.data(), b.size()), 0);
  EXPECT_EQ(song.defaultPans, 1);
  EXPECT_EQ(song.channels[0].pan, 7);
}

TEST(SongLoad, ScreamTrackerSampleDataPointerHasAHighByte) {
  // Bytes 13..15 = 0x01, 0x10, 0x00: the data lies at 0x010010 x 16 = 0x100100.
  VZTrackerModule m = OneChannelModule(true);
  std::vector<uint8_t> b = VZWriteScreamTracker(m);
  const size_t header = size_t(QVUncheckedU16LE(&b[96 + 1])) * 16;
  std::vector<uint8_t> data(
      b.begin() + long(size_t(b[header + 13]) << 20 | size_t(QVUncheckedU16LE(&b[header + 14])) * 16),
      b.end());
  b.resize(0x100100, 0);
  b.insert(b.end(), data.begin(), data.end());
  b[header + 13] = 0x01;
  b[header + 14] = 0x10;
  b[header + 15] = 0x00;
  AuScreamTrackerSong song;
  ASSERT_EQ(song.loadFromMemory(b.data(), b.size()), 0);
  EXPECT_EQ(song.samples[0].dataOffset, 0x100100u);
  EXPECT_EQ(song.samples[0].start, song.image() + 0x100100);
  EXPECT_EQ(song.samples[0].length, 2048u);
}

TEST(SongLoad, ImpulseTrackerChannelPans) {
  VZTrackerModule m = OneChannelModule(false);
  m.channels = {32, 100, 128, 0};
  AuImpulseTrackerSong song;
  std::vector<uint8_t> b = VZWriteImpulseTracker(m);
  ASSERT_EQ(song.loadFromMemory(b.data(), b.size()), 0);
  EXPECT_EQ(song.channelCount(), 4);
  const int enabled[] = {1, 1, 0, 1}, pans[] = {8, 8, 0, 0};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(song.channels[c].enabled, enabled[c]) << "channel " << c;
    if (enabled[c]) { EXPECT_EQ(song.channels[c].pan, pans[c]) << "channel " << c; }
  }
}

TEST(SongLoad, PeriodFactorFollowsTheCSpeed) {
  const struct {
    uint32_t length, cSpeed, factor;
  } cases[] = {{100, 8363, 4096}, {100, 16726, 2048}, {100, 0, 0}, {0, 8363, 0}, {100, 44100, 777}};
  for (const auto& c : cases) {
    AuSongSample s;
    s.length = c.length;
    AuSong::sampleStep(&s, c.cSpeed, 0);
    EXPECT_EQ(s.periodFactor, c.factor) << "length " << c.length << ", C speed " << c.cSpeed;
    EXPECT_EQ(s.cSpeed, c.cSpeed);
  }
}

TEST(SongLoad, UnplayableSamplesAreSilentAndBadLoopsDropped) {
  VZTrackerModule m = OneChannelModule(false);
  m.samples.push_back(m.samples[0]);
  m.samples.push_back(m.samples[0]);
  m.samples[1].extraFlags = 8;  // compressed
  m.samples[2].loop = true;
  m.samples[2].loopBegin = 5000;  // past the 2048 samples
  m.patterns[0].at(0, 0) = {60, 2, -1, 0, 0};
  AuImpulseTrackerSong song;
  std::vector<uint8_t> b = VZWriteImpulseTracker(m);
  ASSERT_EQ(song.loadFromMemory(b.data(), b.size()), 0);
  EXPECT_EQ(song.samples[1].start, nullptr);
  EXPECT_NE(song.samples[1].length, 0u);
  EXPECT_EQ(song.samples[2].loopStart, nullptr);
  EXPECT_NE(song.samples[2].start, nullptr);
  // A note on the compressed sample leaves its voice idle: silence, not its packed bytes.
  SongHarness h;
  ASSERT_TRUE(h.load(b, false));
  SongTick t = h.step();
  EXPECT_FALSE(t.voice[0].playing);
  EXPECT_EQ(t.voice[0].sample, 2);
}

TEST(SongLoad, OutOfRangeSampleAndInstrumentNumbersAreIgnored) {
  for (bool s3m : {true, false}) {
    VZTrackerModule m = OneChannelModule(s3m);
    m.useInstruments = !s3m;
    if (!s3m) m.instruments.push_back(VZTrackerInstrument());
    m.patterns[0].at(0, 0) = {s3m ? 0x40 : 60, 1, -1, 0, 0};
    m.patterns[0].at(1, 0) = {s3m ? 0x40 : 60, 200, -1, 0, 0};
    m.patterns[0].at(2, 0) = {s3m ? 0x40 : 150, 1, -1, 0, 0};
    SongHarness h;
    ASSERT_TRUE(h.load(s3m ? VZWriteScreamTracker(m) : VZWriteImpulseTracker(m), s3m));
    std::vector<SongTick> t = h.run(18);
    EXPECT_EQ(t[6].voice[0].sample, 1) << (s3m ? "S3M" : "IT");
    EXPECT_TRUE(t[6].voice[0].playing) << (s3m ? "S3M" : "IT");
  }
}

TEST(SongLoad, MissingAndEmptyFilesAreRefused) {
  vztest::ScopedTestDirs dirs;
  const std::string empty = dirs.saveDir() + "/empty.it";
  ASSERT_TRUE(QVWriteWholeFile(empty, "", 0));
  for (const std::string& path : {dirs.saveDir() + "/missing.it", empty}) {
    AuImpulseTrackerSong song;
    EXPECT_EQ(song.load(path), -1) << path;
    EXPECT_FALSE(song.isLoaded()) << path;
  }
  const std::string good = dirs.saveDir() + "/good.s3m";
  std::vector<uint8_t> b = VZWriteScreamTracker(OneChannelModule(true));
  ASSERT_TRUE(QVWriteWholeFile(good, b.data(), b.size()));
  std::unique_ptr<AuSong> song;
  EXPECT_EQ(AuLoadSongFile(good, &song), 0);
  ASSERT_NE(dynamic_cast<AuScreamTrackerSong*>(song.get()), nullptr);
  EXPECT_STREQ(song->name, "fixture");
}

namespace {
// Plays a song for at most `ticks` ticks; the sanitizers catch any read outside the image.
void PlayBounded(const std::vector<uint8_t>& bytes, bool s3m, int ticks) {
  SongHarness h;
  if (!h.load(bytes, s3m)) return;
  std::vector<int16_t> out(4096);
  for (int i = 0; i < ticks && !h.player->isStopped(); ++i) {
    h.step();
    h.mixer.setTickCallback(nullptr, nullptr);
    h.mixer.render(out.data(), 64);
  }
}

VZTrackerModule RichModule(bool s3m) {
  VZTrackerModule m = OneChannelModule(s3m, 2, 8);
  m.channels = s3m ? std::vector<uint8_t>{0, 8} : std::vector<uint8_t>{0, 64};
  m.orders = {0, 1, 0};
  m.useInstruments = !s3m;
  VZTrackerInstrument in;
  in.envelopeOn = true;
  in.sustainOn = true;
  in.envelope = {{64, 0}, {32, 4}, {0, 9}};
  in.sustainBegin = in.sustainEnd = 1;
  m.instruments.push_back(in);
  m.patterns[0].channels = 2;
  m.patterns[0].cells.clear();
  const char fx[] = "DEFGHKOST";
  for (int r = 0; r < 8; ++r) {
    m.patterns[0].at(r, 0) = {s3m ? 0x40 + r : 60 + r, 1, 32, fx[r], uint8_t(0x11 * r)};
    m.patterns[0].at(r, 1) = {r % 2 ? 255 : (s3m ? 0x50 : 72), 1, -1, fx[8 - r], 0x23};
  }
  m.patterns.push_back(m.patterns[0]);
  return m;
}
}  // namespace

TEST(SongLoad, CutShortModulesAreRefusedOrPlayedSafely) {
  for (bool s3m : {true, false}) {
    std::vector<uint8_t> b =
        s3m ? VZWriteScreamTracker(RichModule(s3m)) : VZWriteImpulseTracker(RichModule(s3m));
    for (size_t len = 0; len < b.size(); len += (len < 700 ? 1 : 97)) {
      std::vector<uint8_t> cut(b.begin(), b.begin() + long(len));
      PlayBounded(cut, s3m, 40);
    }
    // Every single byte flipped in the header and tables.
    for (size_t at = 0; at < b.size() && at < 900; ++at) {
      std::vector<uint8_t> bad = b;
      bad[at] ^= 0xFF;
      PlayBounded(bad, s3m, 40);
    }
  }
}

TEST(SongLoad, TablesPastTheEndAreRefused) {
  const struct {
    bool s3m;
    size_t countAt;
  } cases[] = {{true, 32}, {true, 34}, {true, 36}, {false, 32}, {false, 34}, {false, 36}, {false, 38}};
  for (const auto& c : cases) {
    std::vector<uint8_t> b =
        c.s3m ? VZWriteScreamTracker(OneChannelModule(true)) : VZWriteImpulseTracker(OneChannelModule(false));
    QVPutU16LE(&b[c.countAt], 0xFFFF);
    std::unique_ptr<AuSong> song(c.s3m ? static_cast<AuSong*>(new AuScreamTrackerSong())
                                       : static_cast<AuSong*>(new AuImpulseTrackerSong()));
    EXPECT_EQ(song->loadFromMemory(b.data(), b.size()), -1)
        << (c.s3m ? "S3M" : "IT") << " count at " << c.countAt;
    EXPECT_FALSE(song->isLoaded());
  }
}
