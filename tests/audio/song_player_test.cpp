// Per-tick traces of the pattern players on small writer-made modules: the effects, the
// envelope steps, the order flow and the speed and tempo rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "song_harness.h"

namespace {

// Builds tiny modules in memory, plays them tick by tick and compares voice state, row starts and
// frame counts with exact numbers. The usual path is to fill a module from OneChannelModule, turn
// it into file bytes with one of the two writers, load those into a SongHarness and step it, so
// the loaders are exercised along with the players. With a speed of 1 a tick is a row; with higher
// speeds a row starts at each multiple of the speed. The last tests drive an AuMixer directly,
// because attaching, detaching and block rendering are what they check.
const int kS3mC4 = 0x40;  // plays at period 856
const int kItC5 = 60;     // plays at period 856

// One effect on one voice. Speed is fixed at 6 in Trace, so expected values 0 to 5 belong to row
// 0, 6 to 11 to row 1, and so on.
struct EffectCase {
  const char* name;
  bool screamTracker;
  // Makes volume slides act on a row's first tick as well: D0F then gives 49 at once instead of
  // 64.
  bool fastSlides;
  std::vector<VZTrackerCell> rows;  // channel 0, rows 0..n-1
  char field;                       // 'p' period, 'v' volume, 'o' position, 'n' pan
  // Its length also sets how many ticks are played. With 4 rows of 6 ticks, a list of up to 24
  // values stays inside the pattern's first pass.
  std::vector<int> expected;        // one value per tick from the start
};

// An unknown letter gives -1, which matches none of the expected values, so a mistyped field fails
// instead of passing.
int Field(const SongTick& t, char field) {
  switch (field) {
    case 'p': return t.voice[0].period;
    case 'v': return t.voice[0].volume;
    case 'o': return int(t.voice[0].position);
    case 'n': return t.voice[0].pan;
    default: return -1;
  }
}

// Traces are compared as text so that a failure prints both whole sequences side by side. Each
// number is followed by a space, the last one too, and literal expectations must end the same way.
std::string Join(const std::vector<int>& v) {
  std::string s;
  for (int x : v) s += std::to_string(x) + " ";
  return s;
}

// A volume of -1 leaves the volume column empty. The instrument is filled in for playable notes
// alone: 254 and 255 are the cut and the off, and -1 is no note, so none of these names an
// instrument.
VZTrackerCell Note(int note, const char cmd = 0, uint8_t info = 0, int volume = -1) {
  VZTrackerCell c;
  c.note = note;
  c.instrument = note >= 0 && note < 254 ? 1 : 0;
  c.command = cmd;
  c.info = info;
  c.volume = volume;
  return c;
}
// An effect with neither note nor instrument, for rows that must act on a note already sounding.
VZTrackerCell Fx(char cmd, uint8_t info) { return Note(-1, cmd, info); }

// Plays the case and returns one value per tick. A failed load returns an empty list, which shows
// up as a mismatch because no case expects an empty trace.
std::vector<int> Trace(const EffectCase& c, SongHarness* h) {
  VZTrackerModule m = OneChannelModule(c.screamTracker, 6, 4);
  m.fastVolumeSlides = c.fastSlides;
  for (size_t r = 0; r < c.rows.size(); ++r) m.patterns[0].at(int(r), 0) = c.rows[r];
  std::vector<uint8_t> bytes = c.screamTracker ? VZWriteScreamTracker(m) : VZWriteImpulseTracker(m);
  if (!h->load(bytes, c.screamTracker)) return {};
  std::vector<int> got;
  // The value is read after the tick has run, so the first entry already includes whatever row 0
  // does on its first tick.
  for (size_t i = 0; i < c.expected.size(); ++i) got.push_back(Field(h->step(), c.field));
  return got;
}

}  // namespace

// In the S3M cases a pitch slide moves by four times its parameter on each tick after the row's
// first: E20 is 32 x 4 = 128, so 856 becomes 984 on tick 1. Limits clamp rather than skip. F40
// from 107 would go below zero and lands on 56; G20 from 472 would reach 344 and lands on its
// target 428. S8F and V20 change the channel at once but reach the voice with the next note, at
// value 6.
TEST(SongPlayer, EffectsFollowTheirTickRules) {
  // IT pitch slides are proportional, so F01's steps shrink with the period: 7, 7, 7, 6, 6. G also
  // acts on its row's first tick, which is why 831 stands at value 6 where the S3M trace still
  // holds 856. D01 moves on ticks 1, 3 and 5. The cases with a zero parameter and no earlier slide
  // pin down that an empty memory leaves the period alone.
  const std::vector<EffectCase> cases = {
      {"S3M D0F slides down on later ticks only",
       true,
       false,
       {Note(kS3mC4, 'D', 0x0F)},
       'v',
       {64, 49, 34, 19, 4, 0}},
      {"S3M DF0 slides up on later ticks only",
       true,
       false,
       {Note(kS3mC4, 'D', 0xF0, 10)},
       'v',
       {10, 25, 40, 55, 64, 64}},
      {"S3M DFF is a fine slide down", true, false, {Note(kS3mC4, 'D', 0xFF)}, 'v', {49, 49, 49, 49, 49, 49}},
      {"S3M fast slides act on the first tick",
       true,
       true,
       {Note(kS3mC4, 'D', 0x0F)},
       'v',
       {49, 34, 19, 4, 0, 0}},
      {"S3M D00 uses the memory",
       true,
       false,
       {Note(kS3mC4, 'D', 0x02), Fx('D', 0)},
       'v',
       {64, 62, 60, 58, 56, 54, 54, 52, 50, 48, 46, 44}},
      {"S3M E20 raises the period by 128",
       true,
       false,
       {Note(kS3mC4, 'E', 0x20)},
       'p',
       {856, 984, 1112, 1240, 1368, 1496}},
      {"S3M EF1 does nothing", true, false, {Note(kS3mC4, 'E', 0xF1)}, 'p', {856, 856, 856, 856}},
      {"S3M F10 lowers the period by 64",
       true,
       false,
       {Note(kS3mC4, 'F', 0x10)},
       'p',
       {856, 792, 728, 664, 600, 536}},
      {"S3M F slides stop at 56", true, false, {Note(0x70, 'F', 0x40)}, 'p', {107, 56, 56}},
      {"S3M G slides to the target without passing",
       true,
       false,
       {Note(kS3mC4), Note(0x50, 'G', 0x20), Fx('G', 0)},
       'p',
       {856, 856, 856, 856, 856, 856, 856, 728, 600, 472, 428, 428, 428, 428}},
      {"S3M G without a note keeps the target",
       true,
       false,
       {Note(kS3mC4), Fx('G', 0x10)},
       'p',
       {856, 856, 856, 856, 856, 856, 856, 856, 856}},
      {"S3M H48 vibrato", true, false, {Note(kS3mC4, 'H', 0x48)}, 'p', {856, 856, 880, 901, 914, 919}},
      {"S3M K slides and keeps vibrating",
       true,
       false,
       {Note(kS3mC4, 'H', 0x48), Fx('K', 0x01)},
       'v',
       {64, 64, 64, 64, 64, 64, 64, 63, 62, 61, 60, 59}},
      {"S3M O02 starts 512 bytes in", true, false, {Note(kS3mC4, 'O', 0x02)}, 'o', {512}},
      {"S3M SC2 cuts on tick 2", true, false, {Note(kS3mC4, 'S', 0xC2)}, 'v', {64, 64, 0, 0, 0, 0}},
      {"S3M S8F pans the next note",
       true,
       false,
       {Note(kS3mC4, 'S', 0x8F), Note(kS3mC4)},
       'n',
       {0, 0, 0, 0, 0, 0, 15}},
      {"S3M V20 halves the next note",
       true,
       false,
       {Note(kS3mC4, 'V', 0x20), Note(kS3mC4)},
       'v',
       {64, 64, 64, 64, 64, 64, 32}},
      {"S3M note 0x41 plays C sharp of octave 5", true, false, {Note(0x41)}, 'p', {808}},
      {"IT D01 moves every second tick",
       false,
       false,
       {Note(kItC5, 'D', 0x01)},
       'v',
       {64, 63, 63, 62, 62, 61}},
      {"IT D10 at 64 stays 64", false, false, {Note(kItC5, 'D', 0x10)}, 'v', {64, 64, 64, 64, 64, 64}},
      {"IT F01 linear slide up", false, false, {Note(kItC5, 'F', 0x01)}, 'p', {856, 849, 842, 835, 829, 823}},
      {"IT E01 linear slide down",
       false,
       false,
       {Note(kItC5, 'E', 0x01)},
       'p',
       {856, 862, 868, 874, 880, 886}},
      {"IT E00 without memory does nothing",
       false,
       false,
       {Note(kItC5, 'E', 0x00)},
       'p',
       {856, 856, 856, 856}},
      {"IT F00 without memory does nothing",
       false,
       false,
       {Note(kItC5, 'F', 0x00)},
       'p',
       {856, 856, 856, 856}},
      {"IT G00 without memory holds the period short of its target",
       false,
       false,
       {Note(kItC5), Note(kItC5 + 12, 'G', 0x00)},
       'p',
       {856, 856, 856, 856, 856, 856, 856, 856, 856, 856}},
      {"IT G slides on its first tick too",
       false,
       false,
       {Note(kItC5), Note(kItC5 + 12, 'G', 0x04)},
       'p',
       {856, 856, 856, 856, 856, 856, 831, 807, 784, 761, 739, 717}},
      {"IT G stops at its target",
       false,
       false,
       {Note(kItC5), Note(kItC5 + 12, 'G', 0x40)},
       'p',
       {856, 856, 856, 856, 856, 856, 539, 428, 428}},
      {"IT volume column 0..64 sets the volume", false, false, {Note(kItC5, 0, 0, 20)}, 'v', {20, 20}},
      {"IT vibrato has no lasting effect", false, false, {Note(kItC5, 'H', 0x48)}, 'p', {856, 856, 856, 856}},
      {"IT SC2 is undone by the channel update",
       false,
       false,
       {Note(kItC5, 'S', 0xC2)},
       'v',
       {64, 64, 64, 64}},
      {"IT O01 starts 256 bytes in", false, false, {Note(kItC5, 'O', 0x01)}, 'o', {256}},
  };
  for (const EffectCase& c : cases) {
    // A new harness for each case keeps effect memory, pan and channel volume from leaking into
    // the next trace.
    SongHarness h;
    std::vector<int> got = Trace(c, &h);
    EXPECT_EQ(Join(got), Join(c.expected)) << c.name;
  }
}

// The speed picked by a volume column portamento is read back from the channel's slide memory,
// where it stays after the row has played.
TEST(SongPlayer, VolumeColumnPortamentoSpeedsFollowTheTable) {
  const struct { int column, memory; } cases[] = {{193, 0}, {194, 4}, {196, 16}, {202, 1020}};
  for (const auto& c : cases) {
    VZTrackerModule m = OneChannelModule(false);
    m.patterns[0].at(0, 0) = Note(kItC5);
    m.patterns[0].at(1, 0) = Note(kItC5 + 1, 0, 0, c.column);
    SongHarness h;
    ASSERT_TRUE(h.load(VZWriteImpulseTracker(m), false));
    // Row 1 starts at tick 6, so eight ticks run the portamento row twice, enough for the memory
    // to be set and for a wrong slide to show in the period.
    h.run(8);
    EXPECT_EQ(h.player->channelState(0).slideMemory, c.memory) << "column " << c.column;
    // 193 has no speed and no memory: the period stays put instead of reading before the table.
    if (c.column == 193) { EXPECT_EQ(h.player->channelState(0).period, 856); }
  }
}

// Runs the same cut in both formats: the voice must still sound on tick 5, the last of row 0, and
// be silent on tick 6, the first of row 1.
TEST(SongPlayer, NoteCutStopsAndNoteOffReleases) {
  for (bool s3m : {true, false}) {
    VZTrackerModule m = OneChannelModule(s3m);
    m.patterns[0].at(0, 0) = Note(s3m ? kS3mC4 : kItC5);
    m.patterns[0].at(1, 0) = Note(254);
    SongHarness h;
    ASSERT_TRUE(h.load(s3m ? VZWriteScreamTracker(m) : VZWriteImpulseTracker(m), s3m));
    std::vector<SongTick> t = h.run(7);
    EXPECT_TRUE(t[5].voice[0].playing) << (s3m ? "S3M" : "IT");
    EXPECT_FALSE(t[6].voice[0].playing) << (s3m ? "S3M" : "IT");
  }
}

namespace {
// Switches a module to instrument mode with one instrument playing sample 1. A node is a value
// followed by its tick, and sb and se are node indexes, not ticks. The speed of 40 keeps row 0
// going long enough for an envelope to run with no new row disturbing it.
VZTrackerModule EnvelopeModule(std::vector<VZTrackerEnvelopeNode> nodes, bool sustain, int sb, int se) {
  VZTrackerModule m = OneChannelModule(false, 40, 4);
  m.useInstruments = true;
  VZTrackerInstrument in;
  in.sample = 1;
  in.envelopeOn = true;
  in.envelope = nodes;
  in.sustainOn = sustain;
  in.sustainBegin = sb;
  in.sustainEnd = se;
  m.instruments.push_back(in);
  m.patterns[0].at(0, 0) = Note(kItC5);
  return m;
}
}  // namespace

// The drop from the first node is cut to a whole number: 32 over 10 ticks is 3.2 a tick, so tick 1
// gives 64 - 3 = 61 and tick 4 gives 64 - 12 = 52. The ended mark appears on tick 10, when the
// last node is reached, and the value then stays at 32.
TEST(SongPlayer, EnvelopeInterpolatesBetweenNodes) {
  SongHarness h;
  ASSERT_TRUE(h.load(VZWriteImpulseTracker(EnvelopeModule({{64, 0}, {32, 10}}, false, 0, 0)), false));
  std::vector<int> values, ended;
  for (int i = 0; i < 12; ++i) {
    h.step();
    values.push_back(h.player->channelState(0).envelopeValue);
    ended.push_back(h.player->channelState(0).ended);
  }
  EXPECT_EQ(Join(values), "64 61 58 55 52 48 45 42 39 36 32 32 ");
  EXPECT_EQ(Join(ended), "0 0 0 0 0 0 0 0 0 0 1 1 ");
  // The voice volume follows the envelope: 48 of 64 at full volumes.
  SongHarness h2;
  ASSERT_TRUE(h2.load(VZWriteImpulseTracker(EnvelopeModule({{64, 0}, {32, 10}}, false, 0, 0)), false));
  std::vector<SongTick> t = h2.run(6);
  EXPECT_EQ(t[5].voice[0].volume, 48);
}

TEST(SongPlayer, SustainHoldsUntilNoteOffThenRunsToTheEnd) {
  // Nodes 1 and 2 both have the value 32, so the held stretch reads the same wherever the position
  // lies between ticks 4 and 8.
  VZTrackerModule m = EnvelopeModule({{64, 0}, {32, 4}, {32, 8}, {0, 12}}, true, 1, 2);
  m.speed = 20;
  m.patterns[0].at(1, 0) = Note(255);  // note off at tick 20
  SongHarness h;
  ASSERT_TRUE(h.load(VZWriteImpulseTracker(m), false));
  std::vector<int> values;
  for (int i = 0; i < 40; ++i) {
    h.step();
    values.push_back(h.player->channelState(0).envelopeValue);
  }
  // Held between nodes 1 and 2 (value 32) through tick 19.
  for (int i = 4; i < 20; ++i) EXPECT_EQ(values[size_t(i)], 32) << "tick " << i;
  // After the note off at most eight envelope ticks remain before node 3 at tick 12, so by tick 39
  // the end is long past.
  EXPECT_EQ(values[39], 0);
  EXPECT_TRUE(h.player->channelState(0).ended);
  EXPECT_TRUE(h.player->channelState(0).released);
}

// The stored node count comes from the file and need not fit the node table. A count of 0 must
// turn the envelope off, while 30 must be brought down to 25 or fewer with the envelope left on.
TEST(SongPlayer, EnvelopeCountsOutOfRangeAreSafe) {
  const struct {
    int count;
    bool on;
  } cases[] = {{0, false}, {30, true}, {25, true}};
  for (const auto& c : cases) {
    // Even a full table of 25 nodes ends at index 24, so the sustain end of 26 lies outside it for
    // every count tried here.
    VZTrackerModule m = EnvelopeModule({{64, 0}, {0, 3}}, true, 24, 26);  // sustain past the last node
    m.instruments[0].storedNodeCount = c.count;
    SongHarness h;
    ASSERT_TRUE(h.load(VZWriteImpulseTracker(m), false));
    // Passing false to load makes the harness hold an IT song, which is what this downcast relies
    // on.
    const AuInstrument* in = static_cast<AuImpulseTrackerSong*>(h.song.get())->instrument(1);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ((in->envelope.flags & 1) != 0, c.on) << "count " << c.count;
    EXPECT_LE(in->envelope.count, 25) << "count " << c.count;
    EXPECT_EQ(in->envelope.flags & 4, 0) << "a sustain past the nodes is off, count " << c.count;
    // Fifty ticks walk the envelope well past its last node at tick 3, so an index outside the
    // table would be used here if loading had let one through.
    h.run(50);
  }
}

// In instrument mode a note takes a slot that need not have its channel's number. Channel 3's note
// lands in slot 0 and must bring its own pan, 64 in the file and 15 on the voice, rather than
// channel 0's pan of 0.
TEST(SongPlayer, InstrumentSlotTakesItsChannelsPan) {
  VZTrackerModule m = OneChannelModule(false);
  m.useInstruments = true;
  m.channels = {0, 16, 32, 64};
  VZTrackerInstrument in;
  in.sample = 1;
  m.instruments.push_back(in);
  m.patterns[0].channels = 4;
  // The existing cells were laid out for a single channel. They are dropped after the channel
  // count changes and before the next at(), so that the grid is indexed with the new width.
  m.patterns[0].cells.clear();
  m.patterns[0].at(0, 3) = Note(kItC5);
  SongHarness h;
  ASSERT_TRUE(h.load(VZWriteImpulseTracker(m), false));
  SongTick t = h.step();
  auto* it = static_cast<AuImpulseTrackerPlayer*>(h.player.get());
  EXPECT_EQ(it->slotOf(3), 0);
  EXPECT_TRUE(t.voice[0].playing);
  EXPECT_EQ(t.voice[0].pan, 15);
}

// Music channels sit after the 4 effect voices, so channel n plays on voice n + 4. Channel 27 gets
// voice 31, the last of 32; channels 28 and 29 have no voice left, and their notes must not wrap
// round onto another one.
TEST(SongPlayer, ChannelsBeyondTheMixersVoicesStaySilent) {
  VZTrackerModule m = OneChannelModule(false);
  m.channels.assign(30, 32);
  m.patterns[0].channels = 30;
  m.patterns[0].cells.clear();
  m.patterns[0].at(0, 27) = Note(kItC5);
  m.patterns[0].at(0, 28) = Note(kItC5);
  m.patterns[0].at(0, 29) = Note(kItC5);
  SongHarness h;
  ASSERT_TRUE(h.load(VZWriteImpulseTracker(m), false, 4));
  h.run(3);
  EXPECT_EQ(h.mixer.voiceCount(), 32);
  EXPECT_TRUE(h.mixer.voice(31)->isPlaying());
  for (int v = 4; v < 31; ++v) EXPECT_FALSE(h.mixer.voice(v)->isPlaying()) << "voice " << v;
}

TEST(SongPlayer, PackedRowsReuseTheChannelsLastMask) {
  // Row 0: 0x81 with mask 0x03 (note 60, instrument 1); row 1: 0x01 alone reuses mask 0x03
  // and reads a new note 72 and instrument 1. A second pattern starts with cleared masks.
  VZTrackerModule m = OneChannelModule(false, 1, 2);
  m.packWithMemory = false;
  std::vector<uint8_t> b = VZWriteImpulseTracker(m);
  // The file starts with a 192-byte header, one order byte and one 4-byte sample pointer, so the
  // pattern pointer comes next. Adding an order or a sample to the module moves it.
  const size_t patAt = QVUncheckedU32LE(&b[192 + 1 + 4]);
  // The high bit in 0x81 says that a mask byte follows; 0x01 names the same channel without one. A
  // zero byte ends each row.
  const uint8_t rows[] = {0x81, 0x03, 60, 1, 0, 0x01, 72, 1, 0};
  // Keeps all that precedes the pattern. The sample header has to lie in this part, since its data
  // pointer is patched in place further down.
  std::vector<uint8_t> out(b.begin(), b.begin() + long(patAt));
  // The pattern's own 8-byte header: packed length and row count as little-endian 16-bit values,
  // then four zero bytes.
  out.push_back(sizeof(rows));
  out.push_back(0);
  out.push_back(2);
  out.push_back(0);
  out.insert(out.end(), 4, 0);
  out.insert(out.end(), rows, rows + sizeof(rows));
  // The sample data followed the pattern: move its pointer to the new end.
  const size_t smpHeader = QVUncheckedU32LE(&b[192 + 1]);
  const size_t oldData = QVUncheckedU32LE(&b[smpHeader + 72]);
  // Must come before the sample data is appended, because the current size is exactly the offset
  // at which that data will start.
  QVPutU32LE(&out[smpHeader + 72], uint32_t(out.size()));
  out.insert(out.end(), b.begin() + long(oldData), b.end());
  SongHarness h;
  ASSERT_TRUE(h.load(out, false));
  auto* it = static_cast<AuImpulseTrackerPlayer*>(h.player.get());
  h.step();
  EXPECT_EQ(it->entry(0).note, 60);
  EXPECT_EQ(h.mixer.voice(0)->period, 856);
  h.step();
  EXPECT_EQ(it->entry(0).note, 72);
  EXPECT_EQ(it->entry(0).instrument, 1);
  // Twelve semitones up halve the period, 856 to 428, so the second note was both read and played.
  EXPECT_EQ(h.mixer.voice(0)->period, 428);
}

TEST(SongPlayer, AnImpulseTrackerPatternOfNoRowsPlays64EmptyRows) {
  // Order 0 plays pattern 0, stored with a row count of 0 over one packed row with a note;
  // order 1 plays pattern 1. Pattern 0 is played as missing: 64 empty rows, no note.
  VZTrackerModule m = OneChannelModule(false, 1, 1);
  m.orders = {0, 1};
  m.patterns[0].at(0, 0) = Note(kItC5);
  m.patterns.push_back(m.patterns[0]);
  std::vector<uint8_t> b = VZWriteImpulseTracker(m);
  QVByteReader file(b.data(), b.size());
  // The pattern pointers follow the header, one byte per order and four per sample; the module has
  // no instruments to add to that.
  const size_t patternTable = 192 + m.orders.size() + 4 * m.samples.size();
  const size_t pattern0 = file.u32leAt(patternTable);
  ASSERT_TRUE(file.ok());
  // Confirms that the offset really points at the row count, written as 1, before it is
  // overwritten with 0.
  ASSERT_EQ(file.u16leAt(pattern0 + 2), 1);
  QVPutU16LE(&b[pattern0 + 2], 0);
  SongHarness h;
  ASSERT_TRUE(h.load(b, false));
  // At speed 1, ticks and rows share an index: 64 for the empty pattern, one for pattern 1 and one
  // more to see the return to order 0.
  std::vector<SongTick> t = h.run(66);
  ASSERT_EQ(h.rows.size(), 66u);
  for (int r = 0; r < 64; ++r) {
    EXPECT_EQ(h.rows[size_t(r)].order, 0) << "row " << r;
    EXPECT_EQ(h.rows[size_t(r)].row, r);
    EXPECT_FALSE(t[size_t(r)].voice[0].playing) << "row " << r << " of the empty pattern";
  }
  EXPECT_EQ(h.rows[64].order, 1);
  EXPECT_EQ(h.rows[64].row, 0);
  EXPECT_TRUE(t[64].voice[0].playing) << "pattern 1's note";
  EXPECT_EQ(h.rows[65].order, 0) << "pattern 1 has one row; the song comes back to order 0";
}

// Volume repeats on every row, notes repeat in pairs and the effect parameter changes at row 4, so
// the packer can reuse some fields while others change. Row 5, for example, must come back as note
// 62 with parameter 2.
TEST(SongPlayer, WriterMemoryPackingReadsBackTheSameCells) {
  VZTrackerModule m = OneChannelModule(false, 1, 8);
  for (int r = 0; r < 8; ++r) m.patterns[0].at(r, 0) = Note(kItC5 + (r / 2), 'D', uint8_t(r < 4 ? 1 : 2), 40);
  SongHarness h;
  ASSERT_TRUE(h.load(VZWriteImpulseTracker(m), false));
  auto* it = static_cast<AuImpulseTrackerPlayer*>(h.player.get());
  for (int r = 0; r < 8; ++r) {
    h.step();
    EXPECT_EQ(it->entry(0).note, kItC5 + r / 2) << "row " << r;
    // The player's entry holds the volume column one higher than the writer's cell, so 40 reads
    // back as 41.
    EXPECT_EQ(it->entry(0).volume, 41) << "row " << r;
    EXPECT_EQ(it->entry(0).info, r < 4 ? 1 : 2) << "row " << r;
  }
}

// ---- Order flow ------------------------------------------------------------------------

namespace {
struct FlowCase {
  const char* name;
  std::vector<uint8_t> orders;
  std::vector<VZTrackerCell> row0Effects;  // per pattern, on row 0 (empty cell: none)
  int startOrder;
  std::string expected;  // "order:pattern:row ..." of the first row starts
  bool stops;
};

// Lists the first eight row starts as order:pattern:row. The order is the index in the order list
// with skipped entries counted, so the pattern after a 254 at index 1 appears as order 2. A failed
// load returns a text that no case expects.
std::string FlowTrace(const FlowCase& c, bool s3m, bool* stopped, int32_t* idleAnswer) {
  VZTrackerModule m = OneChannelModule(s3m, 1, 2);
  m.orders = c.orders;
  m.patterns.clear();
  for (int p = 0; p < 3; ++p) {
    VZTrackerPattern pat;
    pat.rows = 2;
    pat.channels = 1;
    pat.at(0, 0) = p < int(c.row0Effects.size()) ? c.row0Effects[size_t(p)] : VZTrackerCell();
    m.patterns.push_back(pat);
  }
  SongHarness h;
  if (!h.load(s3m ? VZWriteScreamTracker(m) : VZWriteImpulseTracker(m), s3m)) return "load failed";
  // Comes after the load, as there is no player before it, and before the first step, so the trace
  // begins at the requested order.
  h.player->resetToOrder(c.startOrder);
  // S3M patterns always have 64 rows; count only rows 0 and 1 so both formats compare.
  const int ticks = s3m ? 64 * 6 : 12;
  for (int i = 0; i < ticks; ++i) h.step();
  *stopped = h.player->isStopped();
  *idleAnswer = h.lastAnswer();
  std::string s;
  int shown = 0;
  for (const RowStart& r : h.rows) {
    if (r.row > 1) continue;
    // Eight entries show at least one return to an earlier order in every case that keeps playing,
    // and bound the trace for both formats.
    if (shown++ == 8) break;
    s += std::to_string(r.order) + ":" + std::to_string(r.pattern) + ":" + std::to_string(r.row) + " ";
  }
  return s;
}
}  // namespace

// Every list is played in both formats with the same expected text. In the C case the parameter
// 0x20 does not select a row: the next pattern still starts at row 0. Lists without a playable
// entry must stop with no row started and answer kIdleFrames, instead of searching the orders for
// ever.
TEST(SongPlayer, OrderFlowFollowsSkipsEndsJumpsAndBreaks) {
  const std::vector<FlowCase> cases = {
      {"254 is skipped, 255 goes back to 0",
       {0, 254, 1, 255},
       {},
       0,
       "0:0:0 0:0:1 2:1:0 2:1:1 0:0:0 0:0:1 2:1:0 2:1:1 ",
       false},
      {"the list wraps at its end", {0, 1}, {}, 0, "0:0:0 0:0:1 1:1:0 1:1:1 0:0:0 0:0:1 1:1:0 1:1:1 ", false},
      {"B jumps to its order at row 0",
       {0, 1, 2},
       {Fx('B', 2)},
       0,
       "0:0:0 2:2:0 2:2:1 0:0:0 2:2:0 2:2:1 0:0:0 2:2:0 ",
       false},
      {"B past the list goes to order 0",
       {0, 1},
       {VZTrackerCell(), Fx('B', 9)},
       0,
       "0:0:0 0:0:1 1:1:0 0:0:0 0:0:1 1:1:0 0:0:0 0:0:1 ",
       false},
      {"C ends the pattern after its row",
       {0, 1},
       {Fx('C', 0x20)},
       0,
       "0:0:0 1:1:0 1:1:1 0:0:0 1:1:0 1:1:1 0:0:0 1:1:0 ",
       false},
      {"a start order plays from there",
       {0, 1, 2},
       {},
       2,
       "2:2:0 2:2:1 0:0:0 0:0:1 1:1:0 1:1:1 2:2:0 2:2:1 ",
       false},
      {"a start order past the list is 0",
       {0, 1},
       {},
       7,
       "0:0:0 0:0:1 1:1:0 1:1:1 0:0:0 0:0:1 1:1:0 1:1:1 ",
       false},
      {"a lone 255 stops", {255}, {}, 0, "", true},
      {"only skips stop", {254, 254, 254}, {}, 0, "", true},
      {"no orders stop", {}, {}, 0, "", true},
  };
  for (bool s3m : {false, true}) {
    for (const FlowCase& c : cases) {
      bool stopped = false;
      int32_t answer = 0;
      EXPECT_EQ(FlowTrace(c, s3m, &stopped, &answer), c.expected) << c.name << (s3m ? " (S3M)" : " (IT)");
      EXPECT_EQ(stopped, c.stops) << c.name;
      if (c.stops) { EXPECT_EQ(answer, AuSongPlayer::kIdleFrames) << c.name; }
    }
  }
}

TEST(SongPlayer, LoopIsDetectedWhereTheOrderFlowReturns) {
  VZTrackerModule m = OneChannelModule(false, 1, 2);
  // Both orders name pattern 0, so a detector that compared patterns would report a loop at the
  // second order. Two orders of two rows take four ticks, and the fifth is the first real return.
  m.orders = {0, 0};
  SongHarness h;
  ASSERT_TRUE(h.load(VZWriteImpulseTracker(m), false));
  h.run(4);
  EXPECT_FALSE(h.player->hasLooped());
  h.step();  // order 0 again
  EXPECT_TRUE(h.player->hasLooped());
  // The loop point is the frame at which the repeated order begins: four ticks of 441 frames at
  // 22050 Hz and tempo 125.
  EXPECT_EQ(h.player->loopFrame(), uint64_t(4 * 441));
}

// ---- Speed and tempo ---------------------------------------------------------------------

TEST(SongPlayer, FramesPerTickFollowTheTempo) {
  // Two divisions, both cut to whole numbers: tempo x 2 / 5 gives ticks per second, and the rate
  // is divided by that. Tempo 33 gives 13.2, cut to 13, and 22050 / 13 gives 1696; a single exact
  // division would give 1670.
  const struct {
    int rate, tempo, frames;
  } cases[] = {{22050, 125, 441}, {22050, 32, 1837}, {22050, 33, 1696}, {44100, 125, 882}, {44100, 255, 432}};
  for (const auto& c : cases)
    EXPECT_EQ(AuSongPlayer::FramesPerTick(c.rate, c.tempo), c.frames) << c.rate << " Hz, tempo " << c.tempo;
}

// One step is enough, since row 0's speed or tempo effect is applied on its first tick. The frame
// count that this tick answers must already follow the new tempo. T10 is hexadecimal 16 and is
// raised to the minimum of 32.
TEST(SongPlayer, SpeedAndTempoRules) {
  const struct {
    const char* name;
    bool s3m;
    int speed, tempo;
    VZTrackerCell cell;
    int wantSpeed, wantTempo;
  } cases[] = {
      {"an initial tempo of 20 plays at 32", false, 6, 20, VZTrackerCell(), 6, 32},
      {"an initial speed of 0 plays at 6", true, 0, 125, VZTrackerCell(), 6, 125},
      {"A00 is ignored", false, 4, 125, Fx('A', 0), 4, 125},
      {"A03 sets the speed", true, 4, 125, Fx('A', 3), 3, 125},
      {"T10 gives tempo 32", false, 6, 125, Fx('T', 0x10), 6, 32},
      {"T96 sets tempo 150", true, 6, 125, Fx('T', 0x96), 6, 150},
  };
  for (const auto& c : cases) {
    VZTrackerModule m = OneChannelModule(c.s3m, c.speed, 4);
    m.tempo = c.tempo;
    m.patterns[0].at(0, 0) = c.cell;
    SongHarness h;
    ASSERT_TRUE(h.load(c.s3m ? VZWriteScreamTracker(m) : VZWriteImpulseTracker(m), c.s3m)) << c.name;
    h.step();
    EXPECT_EQ(h.player->speed(), c.wantSpeed) << c.name;
    EXPECT_EQ(h.player->tempo(), c.wantTempo) << c.name;
    EXPECT_EQ(h.lastAnswer(), AuSongPlayer::FramesPerTick(22050, c.wantTempo)) << c.name;
  }
}

TEST(SongPlayer, RowsLastSpeedTimesFramesPerTickThroughTheMixer) {
  // Rendered through the mixer in odd-sized blocks, rows still start every 6 x 441 frames.
  VZTrackerModule m = OneChannelModule(false, 6, 8);
  std::vector<uint8_t> bytes = VZWriteImpulseTracker(m);
  AuImpulseTrackerSong song;
  ASSERT_EQ(song.loadFromMemory(bytes.data(), bytes.size()), 0);
  AuMixer mixer;
  mixer.setMixRate(22050);
  std::unique_ptr<AuSongPlayer> player(song.createPlayer());
  std::vector<uint64_t> starts;
  // Set before the player is attached, so the start of row 0 at frame 0 is recorded too.
  player->setRowObserver([](void* ctx, int32_t, int32_t, int32_t,
                            uint64_t frame) { static_cast<std::vector<uint64_t>*>(ctx)->push_back(frame); },
                         &starts);
  EXPECT_GE(player->attachMixer(&mixer), 0);
  std::vector<int16_t> out(1000);
  // 20 x 997 = 19940 frames, a little over seven rows of 2646. Block ends fall inside ticks, so a
  // tick rounded to a block boundary would shift the recorded starts.
  for (int i = 0; i < 20; ++i) mixer.render(out.data(), 997);
  ASSERT_GE(starts.size(), 7u);
  for (size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(starts[i], uint64_t(i) * 2646) << "row " << i;
}

// A song whose load failed can still create a player; its ticks must answer the idle length. The
// rest checks both orders of destruction, player first and mixer first, through the callback
// registered with the mixer.
TEST(SongPlayer, UnloadedSongTicksIdleAndDestructionUnregisters) {
  AuImpulseTrackerSong song;
  EXPECT_EQ(song.load("/nonexistent/folder/missing.it"), -1);
  EXPECT_FALSE(song.isLoaded());
  AuMixer mixer;
  mixer.setMixRate(22050);
  {
    std::unique_ptr<AuSongPlayer> player(song.createPlayer());
    EXPECT_GE(player->attachMixer(&mixer), 0);
    EXPECT_EQ(player->tick(0), AuSongPlayer::kIdleFrames);
    EXPECT_EQ(mixer.tickCallback(), &AuSongPlayer::tickEntry);
  }
  EXPECT_EQ(mixer.tickCallback(), nullptr);
  std::vector<int16_t> out(512);
  mixer.render(out.data(), 256);  // no callback into a deleted player

  // An owner that deletes the mixer first detaches the player from it.
  std::unique_ptr<AuSongPlayer> player(song.createPlayer());
  {
    AuMixer shortLived;
    shortLived.setMixRate(22050);
    EXPECT_GE(player->attachMixer(&shortLived), 0);
    // Has to happen while the mixer still exists. Otherwise the player would keep a pointer to a
    // dead mixer and use it in its own destructor at the reset below.
    player->detachMixer();
    EXPECT_EQ(shortLived.tickCallback(), nullptr);
    EXPECT_EQ(player->mixer(), nullptr);
  }
  player.reset();
}
