// Module loading: the header fields each format reads, the sample records, and damaged or
// cut-short files that must be refused or played without reading outside the image.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "platform/qv_file.h"
#include "song_harness.h"
#include "tests/support/vz_test_dirs.h"

// A channel setting chooses both whether the channel plays and its side: 3 loads as pan 0, 9 as
// pan 15, while 20 and 255 load as disabled. The two disabled channels at the end are left out of
// channelCount().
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

  // The same song object is loaded again, so the second load has to replace what the first one
  // left. The default pan table then decides the pan: the low four bits of 0x27 give 7.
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
  // The sample pointer table starts right after the 96-byte header and the order list, which holds
  // one byte here. Its entries count units of 16 bytes, hence the multiplication.
  const size_t header = size_t(QVUncheckedU16LE(&b[96 + 1])) * 16;
  // The data pointer keeps its high byte first and its low 16 bits after it, again in units of 16
  // bytes. Shifting the high byte by 20 is the shift by 16 and the multiplication by 16 in one
  // step.
  std::vector<uint8_t> data(
      b.begin() + long(size_t(b[header + 13]) << 20 | size_t(QVUncheckedU16LE(&b[header + 14])) * 16),
      b.end());
  // Zeros fill the gap so that the copied data lands exactly on 0x100100. A reader that dropped
  // the high byte would look at 0x0010 x 16 = 0x100 instead, and the checks below would fail.
  b.resize(0x100100, 0);
  b.insert(b.end(), data.begin(), data.end());
  b[header + 13] = 0x01;
  b[header + 14] = 0x10;
  b[header + 15] = 0x00;
  AuScreamTrackerSong song;
  ASSERT_EQ(song.loadFromMemory(b.data(), b.size()), 0);
  EXPECT_EQ(song.samples[0].dataOffset, 0x100100u);
  // The sample points into the image the song holds, so it is usable just as long as that image
  // is.
  EXPECT_EQ(song.samples[0].start, song.image() + 0x100100);
  EXPECT_EQ(song.samples[0].length, 2048u);
}

// Pan 32 becomes 8 and 0 stays 0, a division by 4. The value 100, which marks surround in this
// format, plays in the centre at 8, and 128 disables the channel. The disabled channel still
// counts, because an enabled one follows it.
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
    // The pan of a disabled channel is left unchecked; its entry in the table is a filler.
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
    // The C speed is stored as given even when the factor comes out as 0.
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
  // Sample numbers in a cell count from 1, so 2 selects samples[1], the compressed one. The -1
  // leaves the volume column empty.
  m.patterns[0].at(0, 0) = {60, 2, -1, 0, 0};
  AuImpulseTrackerSong song;
  std::vector<uint8_t> b = VZWriteImpulseTracker(m);
  ASSERT_EQ(song.loadFromMemory(b.data(), b.size()), 0);
  // A null start is what marks a sample as unplayable. The length stays as the file gave it, so
  // code that walks the samples must test start and not length.
  EXPECT_EQ(song.samples[1].start, nullptr);
  EXPECT_NE(song.samples[1].length, 0u);
  // A loop that begins at 5000 in 2048 samples costs the sample its loop but not its data: it can
  // still be played once through.
  EXPECT_EQ(song.samples[2].loopStart, nullptr);
  EXPECT_NE(song.samples[2].start, nullptr);
  // A note on the compressed sample leaves its voice idle: silence, not its packed bytes.
  SongHarness h;
  ASSERT_TRUE(h.load(b, false));
  SongTick t = h.step();
  EXPECT_FALSE(t.voice[0].playing);
  // The channel still takes over the sample number from the cell, although nothing sounds on its
  // voice.
  EXPECT_EQ(t.voice[0].sample, 2);
}

// Row 0 starts a good note, row 1 names number 200, which the module does not have, and row 2
// gives the Impulse Tracker player a note beyond its range. In that format the numbers name
// instruments, since useInstruments is on.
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
    // At speed 6 the 18 ticks cover rows 0 to 2, and t[6] is the first tick of row 1. The checks
    // there show that number 200 neither replaced sample 1 nor stopped it. Row 2 is played without
    // a check on its result.
    std::vector<SongTick> t = h.run(18);
    EXPECT_EQ(t[6].voice[0].sample, 1) << (s3m ? "S3M" : "IT");
    EXPECT_TRUE(t[6].voice[0].playing) << (s3m ? "S3M" : "IT");
  }
}

TEST(SongLoad, MissingAndEmptyFilesAreRefused) {
  vztest::ScopedTestDirs dirs;
  const std::string empty = dirs.saveDir() + "/empty.it";
  ASSERT_TRUE(QVWriteWholeFile(empty, "", 0));
  // Both failures must look alike to the caller: a file that cannot be opened and one that holds
  // no bytes each answer -1 and leave the song unloaded.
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
  // The loader hands back the base class, so the cast is what proves that the Scream Tracker
  // reader was chosen.
  ASSERT_NE(dynamic_cast<AuScreamTrackerSong*>(song.get()), nullptr);
  EXPECT_STREQ(song->name, "fixture");
}

namespace {

// The addresses are compared as integers, because ordering pointers into different objects is not
// defined. Comparing n with the bytes left, rather than at + n with end, cannot wrap around for a
// huge n, and it accepts an empty range that begins exactly at the end.
bool Within(const AuSong& song, const uint8_t* p, size_t n) {
  const uintptr_t begin = uintptr_t(song.image()), end = begin + song.imageSize(), at = uintptr_t(p);
  return at >= begin && at <= end && n <= end - at;
}

// Every pointer a loaded song holds lies inside its image: the order list, each playable
// sample (start <= loop start < end), each pattern's packed rows.
::testing::AssertionResult PointsInsideItsImage(const AuSong& song) {
  if (song.orderCount > 0 && !Within(song, song.orders, song.orderCount))
    return ::testing::AssertionFailure() << "order list outside the image";
  for (int i = 0; i < AuSong::kMaxSamples; ++i) {
    const AuSongSample& s = song.samples[i];
    // An unplayable sample has no data to check, though its length may be nonzero.
    if (s.start == nullptr) continue;
    // The order of the tests matters: with end before start, the cast to size_t would turn the
    // negative difference into a huge size.
    if (s.end < s.start || !Within(song, s.start, size_t(s.end - s.start)) ||
        size_t(s.end - s.start) != s.length)
      return ::testing::AssertionFailure() << "sample " << i << " outside the image";
    // A loop start equal to the end would leave an empty loop, so it is refused here along with
    // one beyond the end.
    if (s.loopStart != nullptr && (s.loopStart < s.start || s.loopStart >= s.end))
      return ::testing::AssertionFailure() << "sample " << i << " loops outside its data";
  }
  for (int p = 0; p < AuSong::kMaxPatterns; ++p) {
    const AuSongPattern& pat = song.patterns[p];
    // A pattern without data is accepted: a module cut before its patterns still loads.
    if (pat.data != nullptr && !Within(song, pat.data, pat.size))
      return ::testing::AssertionFailure() << "pattern " << p << " outside the image";
  }
  return ::testing::AssertionSuccess();
}

// The flags start as true and the status as failed, so a module that is refused early still passes
// the callers' checks of inside and answersFrames, and is judged by its status alone.
struct BoundedPlay {
  QVStatus status = QVSTATUS_FAILED;
  int ticks = 0;  // ticks played before the song stopped or the bound was reached
  bool inside = true;
  bool answersFrames = true;  // every tick answered a positive frame count
};

// Loads the bytes and plays at most `ticks` ticks through the mixer. The sanitizers see any
// read outside the image; the answer says whether it loaded, where its pointers lie and how
// many ticks it played.
BoundedPlay PlayBounded(const std::vector<uint8_t>& bytes, bool s3m, int ticks) {
  BoundedPlay out;
  SongHarness h;
  // The bytes are loaded twice: once here, to get the exact status and to inspect the pointers,
  // and once by the harness, whose load() answers just true or false.
  std::unique_ptr<AuSong> song(s3m ? static_cast<AuSong*>(new AuScreamTrackerSong())
                                   : static_cast<AuSong*>(new AuImpulseTrackerSong()));
  out.status = song->loadFromMemory(bytes.data(), bytes.size());
  if (out.status < 0) return out;
  out.inside = bool(PointsInsideItsImage(*song));
  if (!h.load(bytes, s3m)) return out;
  std::vector<int16_t> frames(4096);
  // A song whose orders loop does not stop by itself, so the tick bound is what ends the play.
  for (; out.ticks < ticks && !h.player->isStopped(); ++out.ticks) {
    h.step();
    // step() hands this answer back to the player on the next tick, so a count of zero or less
    // would mean that song time no longer advances.
    if (h.lastAnswer() <= 0) out.answersFrames = false;
    // Without a tick callback, render() cannot advance the player by itself. The ticks then come
    // from step() alone, and out.ticks stays the true count.
    h.mixer.setTickCallback(nullptr, nullptr);
    // A short piece of each tick is enough to make the mixer read sample data. At tempo 125 a full
    // tick is 22050 / 50 = 441 frames, of which 64 are mixed.
    h.mixer.render(frames.data(), 64);
  }
  return out;
}

// The module is meant to reach many paths of the readers and players at once: two channels, a
// repeated order, many effects and, for Impulse Tracker, an instrument with a sustained volume
// envelope. Speed 2 with 8 rows makes a pattern last 16 ticks, so short runs get through several
// rows.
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
  // The fixture's cells were laid out for one channel. They are dropped after the channel count
  // changes, and at() builds them again for two.
  m.patterns[0].cells.clear();
  // Nine letters serve eight rows: the first channel walks up from D to S while the second walks
  // down from T to E. Both indices, r and 8 - r, stay within 0 to 8.
  const char fx[] = "DEFGHKOST";
  for (int r = 0; r < 8; ++r) {
    m.patterns[0].at(r, 0) = {s3m ? 0x40 + r : 60 + r, 1, 32, fx[r], uint8_t(0x11 * r)};
    m.patterns[0].at(r, 1) = {r % 2 ? 255 : (s3m ? 0x50 : 72), 1, -1, fx[8 - r], 0x23};
  }
  // The copy has to come after the rows are filled, or the second pattern would be empty.
  m.patterns.push_back(m.patterns[0]);
  return m;
}

// Where a writer-made module's header and tables end: a cut before it refuses the file, a cut
// at or after it loads.
size_t TablesEnd(const std::vector<uint8_t>& b, bool s3m) {
  QVByteReader r(b.data(), b.size());
  // One byte per order and two per sample or pattern pointer follow the 96-byte header. With 3
  // orders, 1 sample and 2 patterns that is 96 + 3 + 2 + 4 = 105.
  if (s3m) return 96 + size_t(r.u16leAt(32)) + 2u * r.u16leAt(34) + 2u * r.u16leAt(36);
  // Here the header takes 192 bytes, and each instrument, sample and pattern has a four-byte
  // offset.
  return 192 + size_t(r.u16leAt(32)) + 4u * (size_t(r.u16leAt(34)) + r.u16leAt(36) + r.u16leAt(38));
}

}  // namespace

TEST(SongLoad, CutShortModulesAreRefusedOrPlayedSafely) {
  const int kTicks = 40;
  for (bool s3m : {true, false}) {
    const char* kind = s3m ? "S3M" : "IT";
    std::vector<uint8_t> b =
        s3m ? VZWriteScreamTracker(RichModule(s3m)) : VZWriteImpulseTracker(RichModule(s3m));
    const size_t tablesEnd = TablesEnd(b, s3m);
    // Without bytes after the tables, no cut would load and the second half of the test would
    // check nothing.
    ASSERT_LT(tablesEnd, b.size());
    int refused = 0, played = 0;
    // Each length below 700 is tried, which takes in the header and the tables; after that, steps
    // of 97 keep the number of plays down.
    for (size_t len = 0; len < b.size(); len += (len < 700 ? 1 : 97)) {
      std::vector<uint8_t> cut(b.begin(), b.begin() + long(len));
      const BoundedPlay p = PlayBounded(cut, s3m, kTicks);
      // Refused exactly while the header or a table is cut; with them whole the song loads,
      // whatever of its instruments, samples and patterns is missing.
      ASSERT_EQ(p.status, len < tablesEnd ? QVSTATUS_FAILED : QVSTATUS_OK) << kind << " cut at " << len;
      ASSERT_TRUE(p.inside) << kind << " cut at " << len;
      ASSERT_TRUE(p.answersFrames) << kind << " cut at " << len;
      ASSERT_LE(p.ticks, kTicks);
      if (p.status < 0)
        ++refused;
      else
        ++played;
      // A module that loads must play all 40 ticks even when its patterns or samples are cut away,
      // so missing data may not stop the song.
      if (len >= tablesEnd) {
        ASSERT_EQ(p.ticks, kTicks) << kind << " cut at " << len << " plays on (orders loop)";
      }
    }
    // Lengths 0 to tablesEnd - 1 are each tried once and refused, so the count of refusals equals
    // tablesEnd.
    EXPECT_EQ(size_t(refused), tablesEnd) << kind;
    EXPECT_GT(played, 0) << kind;
    // Every single byte flipped in the header and tables: refused with -1, or loaded with
    // every pointer inside the image and played for the bounded number of ticks (or stopped).
    for (size_t at = 0; at < b.size() && at < 900; ++at) {
      std::vector<uint8_t> bad = b;
      // The exclusive or inverts all eight bits, so the byte is sure to change whatever it held.
      bad[at] ^= 0xFF;
      const BoundedPlay p = PlayBounded(bad, s3m, kTicks);
      // A changed byte may be fatal or harmless, so both answers are accepted here, but no third
      // status.
      ASSERT_TRUE(p.status == QVSTATUS_OK || p.status == QVSTATUS_FAILED)
          << kind << " byte " << at << ": " << p.status;
      ASSERT_TRUE(p.inside) << kind << " byte " << at;
      ASSERT_TRUE(p.answersFrames) << kind << " byte " << at;
      ASSERT_LE(p.ticks, kTicks) << kind << " byte " << at;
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
    // 65535 entries need at least that many bytes of table, far more than this small module holds.
    QVPutU16LE(&b[c.countAt], 0xFFFF);
    std::unique_ptr<AuSong> song(c.s3m ? static_cast<AuSong*>(new AuScreamTrackerSong())
                                       : static_cast<AuSong*>(new AuImpulseTrackerSong()));
    EXPECT_EQ(song->loadFromMemory(b.data(), b.size()), -1)
        << (c.s3m ? "S3M" : "IT") << " count at " << c.countAt;
    EXPECT_FALSE(song->isLoaded());
  }
}

// Every module reader, handed a generated module cut at every length and with each count or
// offset field at its largest value, answers a status and, when it loads, holds only pointers
// inside its image (the sanitizers see any read outside the exact-size copies).
TEST(SongLoad, EveryReaderAnswersAStatusForEveryCutAndEveryFieldAtItsMaximum) {
  const std::vector<uint8_t> it = VZWriteImpulseTracker(RichModule(false));
  const std::vector<uint8_t> s3m = VZWriteScreamTracker(RichModule(true));
  // The lambdas capture nothing, so they convert to plain function pointers and fit into one table
  // of readers.
  typedef QVStatus (*LoadFn)(const std::vector<uint8_t>&, std::unique_ptr<AuSong>*);
  const LoadFn asIt = [](const std::vector<uint8_t>& b, std::unique_ptr<AuSong>* song) {
    song->reset(new AuImpulseTrackerSong());
    return (*song)->loadFromMemory(b.data(), b.size());
  };
  const LoadFn asS3m = [](const std::vector<uint8_t>& b, std::unique_ptr<AuSong>* song) {
    song->reset(new AuScreamTrackerSong());
    return (*song)->loadFromMemory(b.data(), b.size());
  };
  // This one may leave the pointer null when it refuses the bytes, while the two above leave an
  // unloaded song behind. The checks below allow for both.
  const LoadFn byKind = [](const std::vector<uint8_t>& b, std::unique_ptr<AuSong>* song) {
    return AuLoadSongMemory(b.data(), b.size(), song);
  };
  const struct {
    const char* name;
    const std::vector<uint8_t>* bytes;
    LoadFn load;
  } readers[] = {
      {"IT reader", &it, asIt},
      {"S3M reader", &s3m, asS3m},
      {"kind chooser on IT", &it, byKind},
      {"kind chooser on S3M", &s3m, byKind},
      {"IT reader on S3M bytes", &s3m, asIt},
      {"S3M reader on IT bytes", &it, asS3m},
  };
  for (const auto& r : readers) {
    const std::vector<uint8_t>& full = *r.bytes;
    // The loop includes the full length, so the whole module is tried as well as each cut.
    for (size_t len = 0; len <= full.size(); ++len) {
      const std::vector<uint8_t> cut(full.begin(), full.begin() + long(len));
      std::unique_ptr<AuSong> song;
      const QVStatus st = r.load(cut, &song);
      ASSERT_TRUE(st == QVSTATUS_OK || st == QVSTATUS_FAILED || st == QVSTATUS_UNSUPPORTED)
          << r.name << " cut at " << len << ": " << st;
      if (st == QVSTATUS_OK) {
        ASSERT_TRUE(song && song->isLoaded()) << r.name << " cut at " << len;
        ASSERT_TRUE(PointsInsideItsImage(*song)) << r.name << " cut at " << len;
      } else if (song) {
        ASSERT_FALSE(song->isLoaded()) << r.name << " cut at " << len;
      }
    }
  }

  // Each count or offset field at its largest value, located from the module's own tables.
  QVByteReader itr(it.data(), it.size()), s3r(s3m.data(), s3m.size());
  const size_t itInstruments = 192 + size_t(itr.u16leAt(32));
  const size_t itSamples = itInstruments + 4u * itr.u16leAt(34);
  const size_t itPatterns = itSamples + 4u * itr.u16leAt(36);
  // The first entry of each table leads to the first record of its kind; the fields below are
  // placed relative to these records.
  const size_t itInstrument = itr.u32leAt(itInstruments), itSample = itr.u32leAt(itSamples);
  const size_t itPattern = itr.u32leAt(itPatterns);
  const size_t s3Samples = 96 + size_t(s3r.u16leAt(32));
  const size_t s3Patterns = s3Samples + 2u * s3r.u16leAt(34);
  // Pointers in this format count units of 16 bytes, while the Impulse Tracker offsets above count
  // single bytes.
  const size_t s3Sample = size_t(s3r.u16leAt(s3Samples)) * 16,
               s3Pattern = size_t(s3r.u16leAt(s3Patterns)) * 16;
  // One check after all the reads is enough to show that none of them ran past its module; a bad
  // read would make the field positions meaningless.
  ASSERT_TRUE(itr.ok() && s3r.ok());
  // The expected status separates two kinds of damage: an impossible count makes a table run past
  // the end and refuses the file, while a bad value in an order, a pointer or a record still lets
  // the song load.
  const struct {
    const char* name;
    bool s3m;
    size_t at, width;
    QVStatus expected;
  } fields[] = {
      {"IT order count", false, 32, 2, QVSTATUS_FAILED},
      {"IT instrument count", false, 34, 2, QVSTATUS_FAILED},
      {"IT sample count", false, 36, 2, QVSTATUS_FAILED},
      {"IT pattern count", false, 38, 2, QVSTATUS_FAILED},
      {"IT order entry", false, 192, 1, QVSTATUS_OK},
      {"IT instrument offset", false, itInstruments, 4, QVSTATUS_OK},
      {"IT sample offset", false, itSamples, 4, QVSTATUS_OK},
      {"IT pattern offset", false, itPatterns, 4, QVSTATUS_OK},
      {"IT note map sample", false, itInstrument + 65, 1, QVSTATUS_OK},
      {"IT envelope node count", false, itInstrument + 305, 1, QVSTATUS_OK},
      {"IT envelope sustain end", false, itInstrument + 309, 1, QVSTATUS_OK},
      {"IT envelope node tick", false, itInstrument + 310 + 1, 2, QVSTATUS_OK},
      {"IT sample length", false, itSample + 48, 4, QVSTATUS_OK},
      {"IT sample loop begin", false, itSample + 52, 4, QVSTATUS_OK},
      {"IT sample C speed", false, itSample + 60, 4, QVSTATUS_OK},
      {"IT sample data offset", false, itSample + 72, 4, QVSTATUS_OK},
      {"IT pattern packed length", false, itPattern, 2, QVSTATUS_OK},
      {"IT pattern rows", false, itPattern + 2, 2, QVSTATUS_OK},
      {"S3M order count", true, 32, 2, QVSTATUS_FAILED},
      {"S3M sample count", true, 34, 2, QVSTATUS_FAILED},
      {"S3M pattern count", true, 36, 2, QVSTATUS_FAILED},
      {"S3M order entry", true, 96, 1, QVSTATUS_OK},
      {"S3M sample pointer", true, s3Samples, 2, QVSTATUS_OK},
      {"S3M pattern pointer", true, s3Patterns, 2, QVSTATUS_OK},
      {"S3M sample data pointer", true, s3Sample + 13, 3, QVSTATUS_OK},
      {"S3M sample length", true, s3Sample + 16, 4, QVSTATUS_OK},
      {"S3M sample loop begin", true, s3Sample + 20, 4, QVSTATUS_OK},
      {"S3M sample C speed", true, s3Sample + 32, 4, QVSTATUS_OK},
      {"S3M pattern packed length", true, s3Pattern, 2, QVSTATUS_OK},
  };
  for (const auto& f : fields) {
    std::vector<uint8_t> b = f.s3m ? s3m : it;
    ASSERT_LE(f.at + f.width, b.size()) << f.name;
    // Setting all bytes to 0xFF gives the largest value in any byte order, which suits the
    // three-byte data pointer with its high byte first.
    for (size_t i = 0; i < f.width; ++i) b[f.at + i] = 0xFF;
    // None of the fields touches the magic bytes, so the kind chooser must pick the same reader
    // and give the same answer.
    for (LoadFn load : {f.s3m ? asS3m : asIt, byKind}) {
      std::unique_ptr<AuSong> song;
      EXPECT_EQ(load(b, &song), f.expected) << f.name;
      if (f.expected == QVSTATUS_OK && song) { EXPECT_TRUE(PointsInsideItsImage(*song)) << f.name; }
    }
    // Three orders of 8 rows at speed 2 take 48 ticks, so 64 ticks carry the undamaged order list
    // past its end and into the repeat.
    const BoundedPlay p = PlayBounded(b, f.s3m, 64);
    EXPECT_EQ(p.status, f.expected) << f.name;
    EXPECT_TRUE(p.inside && p.answersFrames) << f.name;
  }
}

// The kind comes from the magic bytes: "IMPM" at 0, "SCRM" at 44, whatever the file is called;
// bytes of neither kind, or too few to hold the magic, are refused with -18.
TEST(SongLoad, TheKindComesFromTheMagicBytes) {
  const std::vector<uint8_t> it = VZWriteImpulseTracker(OneChannelModule(false));
  const std::vector<uint8_t> s3m = VZWriteScreamTracker(OneChannelModule(true));
  std::vector<uint8_t> both = s3m;
  // The first four bytes of an S3M file belong to its title, so overwriting them leaves "SCRM" at
  // 44 in place and the bytes carry both magics.
  std::memcpy(both.data(), "IMPM", 4);
  // This overwrites "IMPM" itself, so the bytes lose their own magic and have the other one where
  // it does not count.
  std::vector<uint8_t> scrmAt0 = it;
  std::memcpy(scrmAt0.data(), "SCRM", 4);
  // "SCRM" fills bytes 44 to 47, so 47 bytes cut off its last letter and 48 are the fewest that
  // can be recognised.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    AuSongKind kind;
  } cases[] = {
      {"IT", it, AuSongKind::ImpulseTracker},
      {"S3M", s3m, AuSongKind::ScreamTracker},
      {"IMPM only", {'I', 'M', 'P', 'M'}, AuSongKind::ImpulseTracker},
      {"IMP", {'I', 'M', 'P'}, AuSongKind::Unknown},
      {"S3M cut inside its magic", std::vector<uint8_t>(s3m.begin(), s3m.begin() + 47), AuSongKind::Unknown},
      {"S3M cut after its magic", std::vector<uint8_t>(s3m.begin(), s3m.begin() + 48),
       AuSongKind::ScreamTracker},
      {"IMPM wins over SCRM", both, AuSongKind::ImpulseTracker},
      {"SCRM at 0 is no magic", scrmAt0, AuSongKind::Unknown},
      {"empty", {}, AuSongKind::Unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(int(AuSongKindOf(c.bytes.data(), c.bytes.size())), int(c.kind)) << c.name;
    QVStatus st = QVSTATUS_OK;
    // This step picks the class from the magic and loads nothing, which is why four bytes of
    // "IMPM" are enough to get a song object.
    std::unique_ptr<AuSong> song(AuNewSongForImage(c.bytes.data(), c.bytes.size(), &st));
    EXPECT_EQ(st, c.kind == AuSongKind::Unknown ? QVSTATUS_UNSUPPORTED : QVSTATUS_OK) << c.name;
    EXPECT_EQ(song != nullptr, c.kind != AuSongKind::Unknown) << c.name;
    if (c.kind == AuSongKind::ScreamTracker) {
      EXPECT_NE(dynamic_cast<AuScreamTrackerSong*>(song.get()), nullptr);
    }
    if (c.kind == AuSongKind::ImpulseTracker) {
      EXPECT_NE(dynamic_cast<AuImpulseTrackerSong*>(song.get()), nullptr);
    }
  }
  std::unique_ptr<AuSong> song;
  const std::vector<uint8_t> junk(300, 0x5A);
  EXPECT_EQ(AuLoadSongMemory(junk.data(), junk.size(), &song), QVSTATUS_UNSUPPORTED);
  EXPECT_EQ(song, nullptr);
  ASSERT_EQ(AuLoadSongMemory(s3m.data(), s3m.size(), &song), QVSTATUS_OK);
  EXPECT_STREQ(song->name, "fixture");
}

namespace {
// Counts the reads of the platform file layer, and fails them when asked.
struct ReadFaults {
  int reads = 0;
  bool failReads = false;
  static bool Hook(QVFileOp op, const char*, void* user) {
    ReadFaults* self = static_cast<ReadFaults*>(user);
    // Answering false lets the operation go ahead. Other operations pass uncounted, so the counts
    // below stand for reads alone.
    if (op != QVFileOp::Read) return false;
    // The count goes up before the answer, so a read that is made to fail is counted too.
    ++self->reads;
    return self->failReads;
  }
};
struct ScopedReadFaults : ReadFaults {
  // The pointer is cast to the base class before it becomes void*, because Hook casts it back to
  // exactly that type.
  ScopedReadFaults() { m_old = QVFileSetFaultHook(&ReadFaults::Hook, static_cast<ReadFaults*>(this)); }
  // The previous hook returns when the scope ends, so a failure set here does not reach later
  // tests.
  ~ScopedReadFaults() { QVFileSetFaultHook(m_old, nullptr); }
  QVFileFaultHook m_old;
};
}  // namespace

TEST(SongLoad, AShortReadLeavesTheSongUnloaded) {
  vztest::ScopedTestDirs dirs;
  const std::string path = dirs.saveDir() + "/song.it";
  const std::vector<uint8_t> b = VZWriteImpulseTracker(OneChannelModule(false));
  ASSERT_TRUE(QVWriteWholeFile(path, b.data(), b.size()));
  ScopedReadFaults faults;
  faults.failReads = true;  // the read answers 0 bytes of the file's length
  AuImpulseTrackerSong song;
  // The three ways to load report the same short read differently: loadFile() answers 0 for not
  // loaded, load() answers QVSTATUS_FAILED and AuLoadSongFile() answers QVSTATUS_NODATA.
  EXPECT_EQ(song.loadFile(path), 0);
  EXPECT_FALSE(song.isLoaded());
  EXPECT_EQ(song.image(), nullptr);
  EXPECT_EQ(song.load(path), QVSTATUS_FAILED);
  EXPECT_FALSE(song.isLoaded());
  std::unique_ptr<AuSong> chosen;
  EXPECT_EQ(AuLoadSongFile(path, &chosen), QVSTATUS_NODATA);
  EXPECT_EQ(chosen, nullptr);
  // Each of the three attempts read once, so none of them tried again after the failure.
  EXPECT_EQ(faults.reads, 3);
  faults.failReads = false;
  // The same song object loads normally once reads work again, so the failed attempts left nothing
  // behind that blocks it.
  EXPECT_EQ(song.loadFile(path), 1);
  EXPECT_TRUE(song.isLoaded());
  EXPECT_EQ(song.imageSize(), b.size());
}

TEST(SongLoad, AFileOverTheSizeLimitIsRefusedBeforeItIsRead) {
  vztest::ScopedTestDirs dirs;
  std::vector<uint8_t> b = VZWriteImpulseTracker(OneChannelModule(false));
  // The limit itself is still accepted, and one byte more is refused. Zero reads in the second
  // case show that the file's length alone decided it.
  const struct {
    size_t size;
    QVStatus status;
    int reads;
  } cases[] = {{AuSong::kMaxImageSize, QVSTATUS_OK, 1}, {AuSong::kMaxImageSize + 1, QVSTATUS_BADSIZE, 0}};
  for (const auto& c : cases) {
    const std::string path = dirs.saveDir() + "/big.it";
    std::vector<uint8_t> padded = b;
    // The zeros after the module belong to no table or record, so the padded file still loads as
    // the same song.
    padded.resize(c.size, 0);
    ASSERT_TRUE(QVWriteWholeFile(path, padded.data(), padded.size()));
    // A new counter for each case starts again from 0.
    ScopedReadFaults faults;
    std::unique_ptr<AuSong> song;
    EXPECT_EQ(AuLoadSongFile(path, &song), c.status) << c.size;
    EXPECT_EQ(faults.reads, c.reads) << c.size;
    AuImpulseTrackerSong direct;
    // load() turns the size error into the general failure, while AuLoadSongFile() above passes
    // QVSTATUS_BADSIZE on.
    EXPECT_EQ(direct.load(path), c.status == QVSTATUS_OK ? QVSTATUS_OK : QVSTATUS_FAILED) << c.size;
    EXPECT_EQ(direct.isLoaded(), c.status == QVSTATUS_OK) << c.size;
    // The counter runs on from the first load, so two loads make 2 reads at the limit and still 0
    // above it.
    EXPECT_EQ(faults.reads, 2 * c.reads) << c.size;
    // The limit also holds for bytes already in memory, and here the exact status comes back.
    EXPECT_EQ(direct.loadFromMemory(padded.data(), padded.size()), c.status) << c.size;
  }
}
