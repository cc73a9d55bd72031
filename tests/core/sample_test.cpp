// Sample decoding: a hand-written RIFF WAVE image and its damaged forms, the 4-bit ADPCM
// decoder against hand-computed steps, and the conversion the device asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "core/qv_sample.h"

namespace {

// RIFF header, a 16-byte format chunk, optional chunks, then "data".
std::vector<uint8_t> WaveImage(uint32_t rate, uint16_t bits, const std::vector<uint8_t>& pcm,
                               const std::vector<uint8_t>& between = {},
                               uint32_t dataSizeField = 0xFFFFFFFF) {
  QVByteWriter w;
  w.bytes("RIFF", 4);
  w.u32le(0);
  w.bytes("WAVE", 4);
  w.bytes("fmt ", 4);
  w.u32le(16);
  w.u16le(1);
  w.u16le(1);
  w.u32le(rate);
  w.u32le(rate * bits / 8);
  w.u16le(uint16_t(bits / 8));
  w.u16le(bits);
  w.bytes(between.data(), between.size());
  w.bytes("data", 4);
  w.u32le(dataSizeField == 0xFFFFFFFF ? uint32_t(pcm.size()) : dataSizeField);
  w.bytes(pcm.data(), pcm.size());
  return w.buffer();
}

}  // namespace

TEST(QVSampleData, WaveImageLoadsItsDataChunk) {
  // Written out by hand: 11025 Hz, 8-bit, three samples.
  const uint8_t fixture[] = {'R',  'I',  'F', 'F', 39,   0,    0, 0, 'W',  'A',  'V', 'E',
                             'f',  'm',  't', ' ', 16,   0,    0, 0, 1,    0,    1,   0,
                             0x11, 0x2B, 0,   0,   0x11, 0x2B, 0, 0, 1,    0,    8,   0,
                             'd',  'a',  't', 'a', 3,    0,    0, 0, 0x80, 0xFF, 0x00};
  QVSampleData s;
  QVSampleDataInit(&s);
  ASSERT_EQ(QVSampleDataLoad(&s, fixture, sizeof fixture, QVSAMPLE_KIND_WAVE), QVSTATUS_OK);
  EXPECT_EQ(s.rate, 11025);
  EXPECT_EQ(s.bits, 8);
  EXPECT_EQ(s.pcmData, fixture + 44);
  EXPECT_EQ(s.pcmSize, 3u);
  EXPECT_EQ(s.format, QVSAMPLE_FORMAT_PCM);
  EXPECT_EQ(s.state, 2u);
  EXPECT_EQ(QVSampleDataSetFormat(&s, QVSAMPLE_FORMAT_PCM), QVSTATUS_OK);
  EXPECT_EQ(QVSampleDataSetFormat(&s, QVSAMPLE_FORMAT_ADPCM), QVSTATUS_UNSUPPORTED);

  // A chunk between the format and the data chunks is walked over.
  std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
  std::vector<uint8_t> img = WaveImage(22050, 16, {1, 2, 3, 4}, list);
  ASSERT_EQ(QVSampleDataLoad(&s, img.data(), uint32_t(img.size()), QVSAMPLE_KIND_WAVE), QVSTATUS_OK);
  EXPECT_EQ(s.bits, 16);
  EXPECT_EQ(s.pcmSize, 4u);
  EXPECT_EQ(s.pcmData[0], 1);
  QVSampleDataClear(&s);
  EXPECT_EQ(s.pcmData, nullptr);
  EXPECT_EQ(s.state, 0u);
}

TEST(QVSampleData, DamagedWaveImagesAnswerAStatusAndLeaveAnEmptyRecord) {
  std::vector<uint8_t> good = WaveImage(8000, 8, {1, 2, 3, 4});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"20 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"header without data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 36)},
      {"data past the end", WaveImage(8000, 8, {1, 2, 3, 4}, {}, 400)},
      {"rate 0", WaveImage(0, 8, {1, 2})},
      {"rate above 16 bits", WaveImage(70000, 8, {1, 2})},
      {"24-bit samples", WaveImage(8000, 24, {1, 2, 3})},
      {"chunk size runs off", WaveImage(8000, 8, {1}, {'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0xFF})},
  };
  Case hugeFmt{"format size overflows", good};
  QVPutU32LE(hugeFmt.bytes.data() + 16, 0xFFFFFFF0u);
  cases.push_back(hugeFmt);
  for (const Case& c : cases) {
    // An exact-size heap copy, so AddressSanitizer sees any read past it.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[c.bytes.size()]);
    std::memcpy(copy.get(), c.bytes.data(), c.bytes.size());
    QVSampleData s;
    QVSampleDataInit(&s);
    EXPECT_EQ(QVSampleDataLoad(&s, copy.get(), uint32_t(c.bytes.size()), QVSAMPLE_KIND_WAVE), QVSTATUS_FAILED)
        << c.name;
    EXPECT_EQ(s.pcmData, nullptr) << c.name;
    EXPECT_EQ(s.format, 0u) << c.name;
  }
  QVSampleData s;
  QVSampleDataInit(&s);
  EXPECT_EQ(QVSampleDataLoad(&s, nullptr, 10, QVSAMPLE_KIND_WAVE), QVSTATUS_FAILED);
  EXPECT_EQ(QVSampleDataLoadOgg(&s, good.data(), uint32_t(good.size())), QVSTATUS_FAILED)
      << "not an Ogg stream";
  EXPECT_EQ(s.pcmData, nullptr);
}

TEST(QVDecodeAdpcm, StepsFollowTheAdaptationTable) {
  struct Case {
    const char* name;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
  } cases[] = {
      // Nibble 0 from the start: +15, the step stays at its floor of 127.
      {"zero nibbles", {0x00}, {128, 128}},
      // 7: d = (63+127+254+508)>>2 = 238, step 304; 7: d = 570 (p 808), step 729;
      // 8: d = 91 (p 717), step 654; 0: d = 81 (p 798).
      {"hand-computed run", {0x77, 0x08}, {128, 131, 130, 131}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(c.in.size() * 2);
    QVDecodeAdpcm(nullptr, c.in.data(), uint32_t(c.in.size()), out.data());
    EXPECT_EQ(out, c.out) << c.name;
  }
  // Long runs saturate at the ends of the 8-bit range without wrapping.
  std::vector<uint8_t> up(60, 0x77), down(60, 0xFF), out(120);
  QVDecodeAdpcm(nullptr, up.data(), 60, out.data());
  EXPECT_EQ(out.back(), 255);
  QVDecodeAdpcm(nullptr, down.data(), 60, out.data());
  EXPECT_EQ(out.back(), 0);
}

TEST(QVSampleData, AdpcmConvertsOnceTo8kHzPcmAndFreesWithTheRecord) {
  std::vector<uint8_t> adpcm(100, 0x31);
  QVSampleData s;
  QVSampleDataInit(&s);
  ASSERT_EQ(QVSampleDataLoad(&s, adpcm.data(), 100, QVSAMPLE_KIND_ADPCM), QVSTATUS_OK);
  EXPECT_EQ(s.format, QVSAMPLE_FORMAT_ADPCM);
  ASSERT_EQ(QVSampleDataSetFormat(&s, QVSAMPLE_FORMAT_PCM), QVSTATUS_OK);
  EXPECT_EQ(s.pcmSize, 200u);
  EXPECT_EQ(s.rate, 8000);
  EXPECT_EQ(s.bits, 8);
  const uint8_t* decoded = s.pcmData;
  EXPECT_NE(decoded, adpcm.data());
  EXPECT_EQ(QVSampleDataSetFormat(&s, QVSAMPLE_FORMAT_PCM), QVSTATUS_OK);
  EXPECT_EQ(s.pcmData, decoded) << "a second request decodes nothing again";
  QVSampleDataClear(&s);  // LeakSanitizer checks the decoded buffer went with it
  EXPECT_EQ(s.format, 0u);
}

namespace {

// A 0.2 s, 441 Hz sine at half scale, 11025 Hz mono, made once with a reference encoder.
std::vector<uint8_t> ToneOgg() {
  std::ifstream f(std::string(VZ_SOURCE_DIR) + "/tests/core/fixtures/sample_tone_11025_mono.ogg",
                  std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(QVSampleData, OggStreamDecodesWholeTo16BitPcm) {
  std::vector<uint8_t> ogg = ToneOgg();
  ASSERT_GT(ogg.size(), 1000u);
  QVSampleData s;
  QVSampleDataInit(&s);
  ASSERT_EQ(QVSampleDataLoadOgg(&s, ogg.data(), uint32_t(ogg.size())), QVSTATUS_OK);
  EXPECT_EQ(s.rate, 11025);
  EXPECT_EQ(s.bits, 16);
  EXPECT_EQ(s.decoded, 1);
  EXPECT_EQ(s.format, QVSAMPLE_FORMAT_PCM);
  ASSERT_EQ(s.pcmSize, 2205u * 2);
  int32_t peak = 0, crossings = 0, prev = 0;
  for (uint32_t i = 0; i < s.pcmSize / 2; ++i) {
    int32_t v = int16_t(QVUncheckedU16LE(s.pcmData + 2 * i));
    peak = std::max(peak, v < 0 ? -v : v);
    if (i > 100 && ((prev < 0) != (v < 0))) ++crossings;
    prev = v;
  }
  EXPECT_NEAR(peak, 16384, 3000);
  EXPECT_NEAR(crossings, 2 * 441 * 2105 / 11025, 6) << "about 441 Hz";
  QVSampleDataClear(&s);
}

TEST(QVSampleData, DamagedOggStreamsNeverReadOutOfBounds) {
  const std::vector<uint8_t> ogg = ToneOgg();
  ASSERT_GT(ogg.size(), 1000u);
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t cut :
       {size_t(0), size_t(4), size_t(27), size_t(58), size_t(200), ogg.size() / 2, ogg.size() - 1})
    damaged.emplace_back(ogg.begin(), ogg.begin() + cut);
  for (size_t at : {size_t(30), size_t(100), ogg.size() / 3, ogg.size() - 200}) {
    std::vector<uint8_t> flipped = ogg;
    for (size_t i = at; i < at + 16 && i < flipped.size(); ++i) flipped[i] ^= 0xA5;
    damaged.push_back(flipped);
  }
  for (size_t i = 0; i < damaged.size(); ++i) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[damaged[i].size() + 1]);
    if (!damaged[i].empty()) std::memcpy(copy.get(), damaged[i].data(), damaged[i].size());
    QVSampleData s;
    QVSampleDataInit(&s);
    QVStatus st = QVSampleDataLoadOgg(&s, copy.get(), uint32_t(damaged[i].size()));
    if (st == QVSTATUS_OK)
      EXPECT_LE(s.pcmSize, 2205u * 2 * 2) << "case " << i;
    else
      EXPECT_EQ(s.pcmData, nullptr) << "case " << i;
    QVSampleDataClear(&s);
  }
}

namespace {

// The bytes of the stream's pages up to the first one that carries audio (a granule position
// other than 0): the three header packets and nothing to play.
std::vector<uint8_t> HeaderPagesOnly(const std::vector<uint8_t>& ogg) {
  QVByteReader r(ogg.data(), ogg.size());
  size_t end = 0;
  while (r.contains(end, 27)) {
    QVByteReader page = r.from(end);
    const uint32_t granuleLow = page.u32leAt(6), granuleHigh = page.u32leAt(10);
    const uint8_t segments = page.u8At(26);
    size_t body = 0;
    for (uint8_t i = 0; i < segments; ++i) body += page.u8At(27 + size_t(i));
    if (!page.ok() || granuleLow || granuleHigh) break;
    end += 27 + segments + body;
  }
  return std::vector<uint8_t>(ogg.begin(), ogg.begin() + long(end));
}

}  // namespace

TEST(QVSampleData, StreamWithoutAudioIsRefusedForItsLength) {
  const std::vector<uint8_t> ogg = ToneOgg();
  const std::vector<uint8_t> headers = HeaderPagesOnly(ogg);
  ASSERT_GT(headers.size(), 58u);
  ASSERT_LT(headers.size(), ogg.size());
  QVSampleData s;
  QVSampleDataInit(&s);
  // The decoder opens it (all three headers are there) and finds a length of 0 frames.
  EXPECT_EQ(QVSampleDataLoadOgg(&s, headers.data(), uint32_t(headers.size())), QVSTATUS_FAILED);
  EXPECT_EQ(s.pcmData, nullptr);
  EXPECT_EQ(s.ownedBuffer, nullptr);
  EXPECT_EQ(s.state, 0u);
  QVSampleDataClear(&s);
}

TEST(SampleBounds, CutSamplesAndLargestFieldsAnswerAStatus) {
  std::vector<uint8_t> pcm(40);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = uint8_t(i * 9);
  const std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
  const std::vector<uint8_t> wave = WaveImage(11025, 8, pcm, list);
  for (size_t cut = 0; cut < wave.size(); ++cut) {
    const std::vector<uint8_t> part(wave.begin(), wave.begin() + long(cut));
    QVSampleData s;
    QVSampleDataInit(&s);
    EXPECT_EQ(QVSampleDataLoad(&s, part.data(), uint32_t(part.size()), QVSAMPLE_KIND_WAVE), QVSTATUS_FAILED)
        << "cut at " << cut;
    EXPECT_EQ(s.pcmData, nullptr);
  }
  // The format chunk's size, the chunk between and the data chunk's size at their largest.
  for (size_t at : {size_t(16), size_t(40), size_t(52)}) {
    std::vector<uint8_t> d = wave;
    QVPutU32LE(&d[at], 0xFFFFFFFF);
    QVSampleData s;
    QVSampleDataInit(&s);
    EXPECT_EQ(QVSampleDataLoad(&s, d.data(), uint32_t(d.size()), QVSAMPLE_KIND_WAVE), QVSTATUS_FAILED)
        << "field at " << at;
  }
  // 'aPCM' is bare 4-bit data: any length decodes to twice as many samples.
  for (size_t n = 1; n < 5; ++n) {
    const std::vector<uint8_t> adpcm(pcm.begin(), pcm.begin() + long(n));
    QVSampleData s;
    QVSampleDataInit(&s);
    ASSERT_EQ(QVSampleDataLoad(&s, adpcm.data(), uint32_t(n), QVSAMPLE_KIND_ADPCM), 0);
    EXPECT_EQ(QVSampleDataSetFormat(&s, QVSAMPLE_FORMAT_PCM), 0);
    EXPECT_EQ(s.pcmSize, 2 * n);
    QVSampleDataClear(&s);
  }
  // Ogg cut at every length: refused, or a shorter sound; the leak checker watches both.
  const std::vector<uint8_t> ogg = ToneOgg();
  for (size_t cut = 0; cut < ogg.size(); cut += (cut < 400 ? 1 : 37)) {
    const std::vector<uint8_t> part(ogg.begin(), ogg.begin() + long(cut));
    QVSampleData s;
    QVSampleDataInit(&s);
    const QVStatus st = QVSampleDataLoadOgg(&s, part.data(), uint32_t(part.size()));
    if (st == 0)
      EXPECT_LE(s.pcmSize, 2205u * 2) << "cut at " << cut;
    else
      EXPECT_EQ(s.ownedBuffer, nullptr) << "cut at " << cut;
    QVSampleDataClear(&s);
  }
}

namespace {

// The Ogg page check value: CRC-32 with polynomial 0x04C11DB7, no reflection, start 0.
uint32_t OggCrc(const uint8_t* p, size_t n) {
  uint32_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= uint32_t(p[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// The stream as another link of a chain: every page gets this serial number and a fresh check
// value, after byte `damage` (when not 0) is spoilt, so the pages stay whole but the packet not.
std::vector<uint8_t> AsLink(std::vector<uint8_t> d, uint32_t serial, size_t damage) {
  if (damage) d[damage] ^= 0x5A;
  size_t at = 0;
  while (at + 27 <= d.size()) {
    const uint8_t segments = d[at + 26];
    size_t body = 0;
    for (uint8_t i = 0; i < segments; ++i) body += d[at + 27 + i];
    const size_t length = 27 + segments + body;
    QVPutU32LE(&d[at + 14], serial);
    QVPutU32LE(&d[at + 22], 0);
    QVPutU32LE(&d[at + 22], OggCrc(&d[at], length));
    at += length;
  }
  return d;
}

}  // namespace

TEST(QVSampleData, ChainWithADamagedLinkIsRefusedAndLeavesNothingOfOurs) {
  // Three links; the third's identification header is spoilt, so the decoder refuses to open
  // the chain. It keeps the headers of the second link it read on the way (its own leak, let
  // through by name in the leak checker's suppressions); nothing of ours is allocated yet.
  const std::vector<uint8_t> ogg = ToneOgg();
  std::vector<uint8_t> chain = AsLink(ogg, 0x1111, 0);
  for (const std::vector<uint8_t>& link : {AsLink(ogg, 0x2222, 0), AsLink(ogg, 0x3333, 30)})
    chain.insert(chain.end(), link.begin(), link.end());
  QVSampleData s;
  QVSampleDataInit(&s);
  EXPECT_EQ(QVSampleDataLoadOgg(&s, chain.data(), uint32_t(chain.size())), QVSTATUS_FAILED);
  EXPECT_EQ(s.ownedBuffer, nullptr);
  EXPECT_EQ(s.pcmData, nullptr);
  QVSampleDataClear(&s);
  // The same chain whole opens and decodes its first link's length at least.
  std::vector<uint8_t> good = AsLink(ogg, 0x1111, 0);
  for (const std::vector<uint8_t>& link : {AsLink(ogg, 0x2222, 0), AsLink(ogg, 0x3333, 0)})
    good.insert(good.end(), link.begin(), link.end());
  ASSERT_EQ(QVSampleDataLoadOgg(&s, good.data(), uint32_t(good.size())), QVSTATUS_OK);
  EXPECT_GE(s.pcmSize, 2205u * 2);
  QVSampleDataClear(&s);
}
