// The software mixer: single-voice renders against hand-computed output, the period and gain
// arithmetic, voices running off their ends, and tick callbacks on exact frame boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/au_mixer.h"

namespace {

// One voice among four in use (gain 192), stepping one sample per output frame.
struct VoiceCase {
  const char* name;
  int8_t format;
  std::vector<uint8_t> bytes;
  int loopAt;  // byte offset, -1 = one-shot
  bool stereo;
  int16_t volume;
  int pan;
  uint32_t rate;  // playAtRate; 22050 = one sample per frame
  std::vector<int16_t> expected;
};

std::vector<uint8_t> S16(std::initializer_list<int16_t> v) {
  std::vector<uint8_t> out;
  for (int16_t s : v) {
    out.push_back(uint8_t(uint16_t(s) & 0xFF));
    out.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return out;
}

std::vector<int16_t> Render(AuMixer& m, int frames) {
  std::vector<int16_t> out(size_t(frames) * (m.isStereo() ? 2 : 1), 0x5555);
  m.render(out.data(), frames);
  return out;
}

}  // namespace

TEST(AuMixer, SingleVoiceRendersMatchHandComputedOutput) {
  const VoiceCase cases[] = {
      // mono: out = value x 192 >> 6 = 3 x value
      {"u8 one-shot",
       AU_FORMAT_U8,
       {255, 0, 128, 192},
       -1,
       false,
       64,
       8,
       22050,
       {24384, -24576, 0, 12288, 0, 0}},
      {"s8 looped",
       AU_FORMAT_S8,
       {100, uint8_t(-50), 20},
       1,
       false,
       32,
       8,
       22050,
       {9600, -4800, 1920, -4800, 1920, -4800}},
      {"s16 one-shot clamps",
       AU_FORMAT_S16,
       S16({32767, -32768, 1000}),
       -1,
       false,
       256,
       8,
       22050,
       {32767, -32767, 3000, 0}},
      {"s16 half speed",
       AU_FORMAT_S16,
       S16({1000, -2000}),
       -1,
       false,
       128,
       8,
       11025,
       {1500, 1500, -3000, -3000, 0, 0}},
      {"s16 rounds toward zero", AU_FORMAT_S16, S16({-1}), -1, false, 255, 8, 22050, {0, 0}},
      // stereo: left = v x (15 - pan) / 16, right = v x pan / 16, out = word x 192 >> 5
      {"stereo pan 0 is left", AU_FORMAT_S8, {100}, 0, true, 16, 0, 22050, {9000, 0, 9000, 0}},
      {"stereo pan 15 is right", AU_FORMAT_S8, {100}, 0, true, 16, 15, 22050, {0, 9000, 0, 9000}},
      {"stereo centre 7/16 and 8/16", AU_FORMAT_S8, {100}, 0, true, 16, 8, 22050, {4200, 4800, 4200, 4800}},
      {"stereo weights round toward zero",
       AU_FORMAT_S8,
       {uint8_t(-3)},
       -1,
       true,
       1,
       8,
       22050,
       {-6, -6, 0, 0}},
      {"stereo u8 one-shot",
       AU_FORMAT_U8,
       {228, 28},
       -1,
       true,
       16,
       4,
       22050,
       {6600, 2400, -6600, -2400, 0, 0}},
  };
  for (const VoiceCase& c : cases) {
    AuMixer m;
    m.setMixRate(22050);
    m.setVoiceCount(4);
    m.setStereo(c.stereo);
    AuMixerVoice* v = m.voice(0);
    const uint8_t* start = c.bytes.data();
    v->setSample(start, start + c.bytes.size(), c.loopAt >= 0 ? start + c.loopAt : nullptr, 4096, c.format);
    v->setVolume(c.volume);
    v->setPan(c.pan);
    v->playAtRate(c.rate);
    const int frames = int(c.expected.size()) / (c.stereo ? 2 : 1);
    EXPECT_EQ(Render(m, frames), c.expected) << c.name;
  }
}

TEST(AuMixer, FullScaleVoicesClampSymmetrically) {
  std::vector<uint8_t> high(64, 255), low(64, 0);
  for (bool stereo : {false, true}) {
    AuMixer m;
    m.setMixRate(22050);
    m.setVoiceCount(4);
    m.setStereo(stereo);
    for (int i = 0; i < 4; ++i) {
      std::vector<uint8_t>& b = i < 2 ? high : low;
      m.voice(i)->setSample(b.data(), b.data() + b.size(), nullptr, 4096, AU_FORMAT_U8);
      m.voice(i)->setVolume(256);
      m.voice(i)->setPan(i % 2 ? 15 : 0);
      m.voice(i)->playAtRate(22050);
    }
    // One full-scale voice on each side clamps there; then the lowest values clamp at -32767.
    m.voice(2)->stop();
    m.voice(3)->stop();
    std::vector<int16_t> out = Render(m, 8);
    for (int16_t s : out) EXPECT_EQ(s, 32767) << "stereo=" << stereo;
    m.voice(0)->stop();
    m.voice(1)->stop();
    for (int i = 2; i < 4; ++i) m.voice(i)->playAtRate(22050);
    out = Render(m, 8);
    for (int16_t s : out) EXPECT_EQ(s, -32767) << "stereo=" << stereo;
  }
}

TEST(AuMixerVoice, PeriodStepsAndTheirLimits) {
  struct Case {
    const char* name;
    uint32_t factor;
    int32_t period;
    uint32_t expectedStep;  // 0: unchanged
  } cases[] = {
      {"base period", 4096, 1712, 24556}, {"8 kHz factor", 4281, 1712, 23511}, {"period 0", 4096, 0, 0},
      {"period 1", 4096, 1, 0},           {"negative period", 4096, -400, 0},  {"factor 0", 0, 1712, 0},
  };
  for (const Case& c : cases) {
    AuMixer m;
    m.setMixRate(22050);
    m.setVoiceCount(4);
    AuMixerVoice* v = m.voice(0);
    v->periodFactor = c.factor;
    v->step = 777;
    v->setPeriod(c.period);
    EXPECT_EQ(v->step, c.expectedStep ? c.expectedStep : 777u) << c.name;
  }
  AuMixer m;
  m.setMixRate(22050);
  m.setVoiceCount(1);
  AuMixerVoice* v = m.voice(0);
  uint8_t b[4] = {};
  v->setSample(b, b + 4, nullptr, 4096, AU_FORMAT_U8);
  v->playAtRate(8000);
  EXPECT_EQ(v->step, 23777u);
  // A 1 Hz sample's factor times a long period leaves 32 bits (UBSan watches): far too slow
  // to step at all. A tiny period stops at the step limit.
  v->periodFactor = AuPeriodFactorForRate(1);
  v->setPeriod(2000000000);
  EXPECT_EQ(v->step, 0u);
  v->periodFactor = 4096;
  v->setPeriod(2);
  EXPECT_EQ(v->step, 256u << 16);
}

TEST(AuMixerVoice, VoicesNeverReadOutsideTheirSample) {
  AuMixer m;
  m.setMixRate(22050);
  m.setVoiceCount(4);
  // Heap bytes of the exact size, so AddressSanitizer sees any read past them.
  std::unique_ptr<uint8_t[]> four(new uint8_t[4]{10, 20, 30, 40});
  AuMixerVoice* v = m.voice(0);
  v->setVolume(64);

  // Three samples per frame: frames read bytes 0 and 3, then the voice has run off its end.
  v->setSample(four.get(), four.get() + 4, nullptr, 4096, AU_FORMAT_S8);
  v->playAtRate(3 * 22050);
  EXPECT_EQ(Render(m, 4), (std::vector<int16_t>{1920, 7680, 0, 0}));
  EXPECT_FALSE(v->isPlaying());

  // start == end: nothing is read, the voice falls idle.
  v->setSample(four.get(), four.get(), nullptr, 4096, AU_FORMAT_S8);
  v->current = four.get();
  EXPECT_EQ(Render(m, 2), (std::vector<int16_t>{0, 0}));
  EXPECT_FALSE(v->isPlaying());

  // A position at or past the end stops; without a sample nothing happens.
  v->setSample(four.get(), four.get() + 4, nullptr, 4096, AU_FORMAT_S8);
  v->playAtRate(22050);
  v->setPosition(4);
  EXPECT_FALSE(v->isPlaying());
  AuMixerVoice* empty = m.voice(1);
  empty->setPosition(2);
  EXPECT_FALSE(empty->isPlaying());

  // A loop start outside the sample is no loop; an odd 16-bit length never reads its half sample.
  v->setSample(four.get(), four.get() + 3, four.get() + 3, 4096, AU_FORMAT_S16);
  v->playAtRate(22050);
  Render(m, 4);
  EXPECT_FALSE(v->isPlaying());

  // Notes outside the 12-entry table are ignored.
  v->setSample(four.get(), four.get() + 4, nullptr, 4096, AU_FORMAT_S8);
  v->stop();
  v->playNote(4, 13);
  EXPECT_FALSE(v->isPlaying());
  v->playNote(4, 0);
  EXPECT_TRUE(v->isPlaying());
}

TEST(AuMixer, VoiceCountIsClampedAndZeroVoicesRenderSilence) {
  AuMixer m;
  m.setMixRate(22050);
  m.setVoiceCount(40);
  EXPECT_EQ(m.voiceCount(), 32);
  m.setVoiceCount(-3);
  EXPECT_EQ(m.voiceCount(), 0);
  for (bool stereo : {false, true}) {
    m.setStereo(stereo);
    std::vector<int16_t> out = Render(m, 300);
    for (int16_t s : out) ASSERT_EQ(s, 0) << "stereo=" << stereo;
  }
  AuMixerVoice* v = m.voice(5);
  v->pan = 3;
  m.setVoiceCount(8);
  EXPECT_EQ(v->pan, 0);
  EXPECT_EQ(v->mixRate, 22050);
  EXPECT_EQ(v->periodTable, g_auPeriodTable);
}

namespace {

// A tick source that answers a fixed sequence of lengths and changes a voice's volume on
// each call, so the rendered output shows exactly where every tick fell.
struct TickLog {
  std::vector<int32_t> answers;
  size_t next = 0;
  std::vector<int32_t> sinceLast;
  std::vector<int64_t> at;  // output frame of each call
  int64_t rendered = 0;
  int32_t framesIntoRequest = 0;
  AuMixerVoice* voice = nullptr;
};

int32_t LogTick(AuMixer*, void* ctx, int32_t since) {
  TickLog* log = static_cast<TickLog*>(ctx);
  log->sinceLast.push_back(since);
  int64_t total = 0;
  for (int32_t s : log->sinceLast) total += s;
  log->at.push_back(total);
  if (log->voice) log->voice->setVolume(int16_t(1 + log->sinceLast.size() % 50));
  int32_t a = log->answers[log->next % log->answers.size()];
  ++log->next;
  return a;
}

}  // namespace

TEST(AuMixer, TickCallbackPiecesFollowItsAnswers) {
  AuMixer m;
  m.setMixRate(22050);
  m.setVoiceCount(4);
  TickLog log;
  log.answers = {500};
  m.setTickCallback(LogTick, &log);
  std::vector<int16_t> out(2560);
  m.render(out.data(), 2560);
  EXPECT_EQ(log.sinceLast, (std::vector<int32_t>{0, 500, 500, 500, 500, 500}));
  // 2560 = 5 x 500 + 60: the next 440 frames come before the next call.
  m.render(out.data(), 440);
  EXPECT_EQ(log.sinceLast.size(), 6u);
  m.render(out.data(), 1);
  ASSERT_EQ(log.sinceLast.size(), 7u);
  EXPECT_EQ(log.sinceLast.back(), 500);

  // An answer below 1 is taken as 1 and never stalls the render.
  TickLog zero;
  zero.answers = {0};
  m.setTickCallback(LogTick, &zero);
  m.render(out.data(), 10);
  EXPECT_EQ(zero.sinceLast.size(), 10u);
}

TEST(AuMixer, TicksLandOnTheSameFramesWhateverTheBufferSize) {
  const int32_t total = 9000;
  std::vector<uint8_t> ramp(4096);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i * 7);
  for (bool stereo : {false, true}) {
    std::vector<int16_t> reference;
    std::vector<int64_t> referenceAt;
    for (int32_t buffer : {9000, 1, 7, 127, 128, 129, 256, 441, 2560}) {
      AuMixer m;
      m.setMixRate(22050);
      m.setVoiceCount(4);
      m.setStereo(stereo);
      AuMixerVoice* v = m.voice(0);
      v->setSample(ramp.data(), ramp.data() + ramp.size(), ramp.data(), 4096, AU_FORMAT_S8);
      v->setPan(5);
      v->playAtRate(22050 * 3 / 4);
      TickLog log;
      log.answers = {441, 1, 37, 1837, 2};
      log.voice = v;
      m.setTickCallback(LogTick, &log);
      std::vector<int16_t> out;
      for (int32_t done = 0; done < total;) {
        int32_t n = std::min(buffer, total - done);
        std::vector<int16_t> piece(size_t(n) * (stereo ? 2 : 1));
        m.render(piece.data(), n);
        out.insert(out.end(), piece.begin(), piece.end());
        done += n;
      }
      if (reference.empty()) {
        reference = out;
        referenceAt = log.at;
        // The calls fall at the running sums of the answers.
        std::vector<int64_t> expectedAt{0};
        for (size_t i = 0; expectedAt.back() + log.answers[i % 5] < total; ++i)
          expectedAt.push_back(expectedAt.back() + log.answers[i % 5]);
        EXPECT_EQ(log.at, expectedAt) << "stereo=" << stereo;
        continue;
      }
      EXPECT_EQ(log.at, referenceAt) << "buffer " << buffer << " stereo=" << stereo;
      EXPECT_TRUE(out == reference) << "buffer " << buffer << " stereo=" << stereo;
    }
  }
}

// The gain and clamp at the edge of 16 bits: values one step either side of the clamp point, for
// voice counts whose gains (768 / n) do not divide the limit evenly, against the plain 64-bit
// formula out = clamp((gain x sum) >> shift, +/-32767).
TEST(AuMixer, OutputClampsExactlyAtTheEdgeForEveryGain) {
  std::vector<int16_t> ramp;
  for (int base : {1440, 2715}) {
    for (int d = 0; d < 35; ++d) {
      ramp.push_back(int16_t(base + d));
      ramp.push_back(int16_t(-(base + d)));
    }
  }
  std::vector<uint8_t> bytes;
  for (int16_t s : ramp) {
    bytes.push_back(uint8_t(uint16_t(s) & 0xFF));
    bytes.push_back(uint8_t(uint16_t(s) >> 8));
  }
  const int frames = int(ramp.size());
  for (int n : {1, 3, 5, 7, 11, 32}) {
    for (bool stereo : {false, true}) {
      AuMixer m;
      m.setMixRate(22050);
      m.setVoiceCount(int16_t(n));
      m.setStereo(stereo);
      for (int i = 0; i < n; ++i) {
        m.voice(i)->setSample(bytes.data(), bytes.data() + bytes.size(), nullptr, 4096, AU_FORMAT_S16);
        m.voice(i)->setVolume(256);
        m.voice(i)->setPan(15);
        m.voice(i)->playAtRate(22050);
      }
      std::vector<int16_t> out = Render(m, frames);
      const int64_t gain = 768 / n;
      for (int k = 0; k < frames; ++k) {
        const int64_t smp = ramp[size_t(k)];
        const int64_t right = stereo ? n * ((smp * 15) / 16) : n * smp;
        int64_t want = (gain * right) >> (stereo ? 5 : 6);
        want = want > 32767 ? 32767 : (want < -32767 ? -32767 : want);
        const int16_t got = stereo ? out[size_t(2 * k + 1)] : out[size_t(k)];
        ASSERT_EQ(got, want) << "voices=" << n << " stereo=" << stereo << " sample=" << smp;
        if (stereo) { ASSERT_EQ(out[size_t(2 * k)], 0) << "voices=" << n << " left of sample " << smp; }
      }
    }
  }
}

namespace {

// FNV-1a over the 16-bit samples, low byte first.
uint64_t Fnv(const std::vector<int16_t>& s, uint64_t h = 1469598103934665603ull) {
  for (int16_t v : s) {
    for (int b = 0; b < 2; ++b) {
      h ^= uint8_t(uint16_t(v) >> (8 * b));
      h *= 1099511628211ull;
    }
  }
  return h;
}

// A busy mix: twelve voices of every format, looped and one-shot, with steps from far below
// one sample a frame to several, short loops of one and three samples, every pan, volumes
// that ramp tick by tick (negative, zero and above 256 too), a voice restarted as the game
// restarts its sound effects (16-bit, own rate, centre pan, full volume) and pieces of odd
// lengths. Everything the mixer does shows in the samples of this scene.
struct Scene {
  std::vector<uint8_t> u8, s8, s16, tiny;
  AuMixer mixer;
  int ticks = 0;

  explicit Scene(bool stereo) : u8(5000), s8(3001), s16(2 * 4099), tiny(3) {
    uint32_t x = 12345;
    auto next = [&x] { return x = x * 1103515245u + 12345u, uint8_t(x >> 16); };
    for (uint8_t& b : u8) b = next();
    for (uint8_t& b : s8) b = next();
    for (uint8_t& b : s16) b = next();
    tiny = {uint8_t(-128), 127, 5};
    mixer.setMixRate(22050);
    mixer.setVoiceCount(12);
    mixer.setStereo(stereo);
    const struct {
      std::vector<uint8_t>* bytes;
      int8_t format;
      int loopAt;  // byte offset, -1 = one-shot
      uint32_t rate;
      int16_t volume;
      int pan;
    } voices[] = {
        {&s16, AU_FORMAT_S16, -1, 22050, 256, 8},        {&u8, AU_FORMAT_U8, 1000, 16000, 64, 0},
        {&s8, AU_FORMAT_S8, 2998, 50000, 200, 15},       {&s16, AU_FORMAT_S16, 4000, 33333, 180, 5},
        {&s8, AU_FORMAT_S8, -1, 8363, 255, 11},          {&u8, AU_FORMAT_U8, 4999, 100, 256, 3},
        {&s16, AU_FORMAT_S16, 2 * 4098, 181000, 300, 9}, {&tiny, AU_FORMAT_S8, 0, 30000, 90, 14},
        {&s16, AU_FORMAT_S16, 6, 22050, -70, 2},         {&u8, AU_FORMAT_U8, -1, 44100, 128, 7},
        {&s8, AU_FORMAT_S8, 17, 11025, 0, 12},           {&s16, AU_FORMAT_S16, 3001, 5000000, 64, 1},
    };
    int i = 0;
    for (const auto& c : voices) {
      AuMixerVoice* v = mixer.voice(i++);
      const uint8_t* b = c.bytes->data();
      size_t size = c.bytes->size();
      if (i == 7) size -= 1;  // an odd 16-bit length
      v->setSample(b, b + size, c.loopAt >= 0 ? b + c.loopAt : nullptr, 4096, c.format);
      v->setVolume(c.volume);
      v->setPan(c.pan);
      v->playAtRate(c.rate);
    }
    mixer.setTickCallback(&Scene::Tick, this);
  }

  static int32_t Tick(AuMixer* m, void* ctx, int32_t) {
    Scene* s = static_cast<Scene*>(ctx);
    const int t = ++s->ticks;
    // The effect voice restarts every 7 ticks; the others ramp their volumes and pans.
    if (t % 7 == 0) m->voice(0)->playAtRate(22050);
    for (int i = 1; i < 12; ++i) {
      AuMixerVoice* v = m->voice(i);
      if (i == 10) continue;  // stays silent, its position moving
      v->setVolume(int16_t(v->volume + ((t + i) % 5) * 3 - 6));
      if (t % (i + 2) == 0) v->setPan((v->pan + i) % 16);
    }
    if (t % 11 == 0) m->voice(3)->setPeriod(200 + 13 * t % 900);
    if (t % 23 == 0) m->voice(4)->playAtRate(8363 + t);
    if (t % 31 == 0) m->voice(9)->setPosition(uint32_t(t * 17));
    return 37 + (t * 97) % 441;
  }

  // 40000 frames in pieces of changing sizes.
  uint64_t renderChecksum() {
    uint64_t h = 1469598103934665603ull;
    const int32_t pieces[] = {2560, 1, 7, 1024, 513, 333};
    for (int32_t done = 0, k = 0; done < 40000; ++k) {
      int32_t n = std::min(pieces[k % 6], 40000 - done);
      std::vector<int16_t> out(size_t(n) * (mixer.isStereo() ? 2 : 1));
      mixer.render(out.data(), n);
      h = Fnv(out, h);
      done += n;
    }
    return h;
  }
};

}  // namespace

// The busy scene's output, sample for sample, on every mixing path this processor runs: any
// change to the mixing arithmetic, however small, changes these sums.
TEST(AuMixer, BusySceneRendersTheSameSamples) {
  for (int path = AU_MIX_PLAIN; path <= AuMixBestPath(); ++path) {
    for (bool stereo : {false, true}) {
      Scene s(stereo);
      s.mixer.setMixPath(AuMixPath(path));
      ASSERT_EQ(s.mixer.mixPath(), path);
      const uint64_t sum = s.renderChecksum();
      EXPECT_EQ(sum, stereo ? 0xfa81197b813b2d64ull : 0xdd65689d06fafc35ull)
          << std::hex << "path " << path << " stereo=" << stereo << " sum 0x" << sum;
    }
  }
}

// Each wide path against the plain one, voice by voice over a table of edges: every format,
// steps around one and two samples a frame (where the wide paths change how they fetch),
// samples of 1 to 33 frames (around the lane counts) in heap blocks of their exact size, so
// AddressSanitizer sees any read past them, loops at the start and the last sample, start
// positions and fractions, volumes from negative to full 16-bit, every kind of pan, and renders
// of 1 to 40 frames and longer. The samples and where each voice stops must be the same.
TEST(AuMixer, WidePathsMixEveryVoiceAsThePlainPathDoes) {
  if (AuMixBestPath() == AU_MIX_PLAIN) GTEST_SKIP() << "this build mixes the plain way only";
  const int8_t formats[] = {AU_FORMAT_U8, AU_FORMAT_S8, AU_FORMAT_S16};
  const uint32_t steps[] = {0,       1,       0x3000,  0x8000,  0xFFFF,  0x10000, 0x10001,
                            0x18000, 0x1FFFF, 0x20000, 0x20001, 0x2C000, 0x70000, 256u << 16};
  const int16_t volumes[] = {0, 1, 64, 255, 256, 300, -70, 32767, -32768};
  const int pans[] = {0, 7, 8, 15};
  const int frameCounts[] = {1, 7, 8, 9, 15, 16, 17, 31, 33, 40, 513, 1500};
  uint32_t x = 99;
  auto next = [&x] { return x = x * 1103515245u + 12345u, x >> 8; };
  int cases = 0;
  for (int8_t format : formats) {
    const size_t bytesPer = format == AU_FORMAT_S16 ? 2 : 1;
    for (uint32_t step : steps) {
      for (int samples = 1; samples <= 33; ++samples) {
        for (int loopKind = 0; loopKind < 3; ++loopKind) {
          const size_t size = size_t(samples) * bytesPer + (samples % 5 == 0 && bytesPer == 2 ? 1 : 0);
          std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
          for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(next());
          if (samples == 2)
            std::memset(bytes.get(), format == AU_FORMAT_U8 ? 0 : 0x80, size);  // the lowest values
          const uint8_t* loop = loopKind == 0   ? nullptr
                                : loopKind == 1 ? bytes.get()
                                                : bytes.get() + (size_t(samples) - 1) * bytesPer;
          const int16_t volume = volumes[next() % 9];
          const int pan = pans[next() % 4];
          const int frames = frameCounts[next() % 12];
          const uint32_t startAt = uint32_t(next() % uint32_t(samples)) * uint32_t(bytesPer);
          const uint32_t fraction = next() & 0xFFFF;
          for (bool stereo : {false, true}) {
            std::vector<int16_t> want;
            const uint8_t* wantAt = nullptr;
            uint32_t wantFraction = 0;
            for (int path = AU_MIX_PLAIN; path <= AuMixBestPath(); ++path) {
              AuMixer m;
              m.setMixRate(22050);
              m.setVoiceCount(1);
              m.setStereo(stereo);
              m.setMixPath(AuMixPath(path));
              AuMixerVoice* v = m.voice(0);
              v->setSample(bytes.get(), bytes.get() + size, loop, 4096, format);
              v->setVolume(volume);
              v->setPan(pan);
              v->playAtRate(22050);
              v->step = step;
              v->setPosition(startAt);
              v->fraction = fraction;
              std::vector<int16_t> out = Render(m, frames);
              if (path == AU_MIX_PLAIN) {
                want = out;
                wantAt = v->current;
                wantFraction = v->fraction;
                continue;
              }
              ++cases;
              const std::string what = "path " + std::to_string(path) + " format " + std::to_string(format) +
                                       " step " + std::to_string(step) + " samples " +
                                       std::to_string(samples) + " loop " + std::to_string(loopKind) +
                                       " volume " + std::to_string(volume) + " pan " + std::to_string(pan) +
                                       " frames " + std::to_string(frames) + (stereo ? " stereo" : " mono");
              ASSERT_EQ(out, want) << what;
              ASSERT_EQ(v->current, wantAt) << what;
              ASSERT_EQ(v->fraction, wantFraction) << what;
            }
          }
        }
      }
    }
  }
  EXPECT_GT(cases, 5000);
}
