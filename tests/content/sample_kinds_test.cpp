// The sample writers: 'WAVE' images and 'aPCM' data read back with the runtime's decoder, the
// ADPCM encoder tracking a signal through the decoder's own steps, and manifest errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_sample.h"
#include "core/qv_sample.h"
#include "tests/support/vz_test_dirs.h"

// Writes sample data with the content tool, reads it back with the runtime's own code and compares
// the result with what went in. The wave test sends rate, bit depth and bytes through VZEncodeWave
// and QVSampleDataLoad; the ADPCM test encodes a sine, decodes it and measures the noise the trip
// adds. The manifest test writes JSON and wave files into a scratch directory and builds an image
// from them, so a file that an item names must be there before VZBuildFromManifest runs.
TEST(VZSampleWriters, WaveImagesReadBackThroughTheRuntimeReader) {
  struct Case {
    uint32_t rate;
    uint16_t bits;
    std::vector<uint8_t> pcm;
  } cases[] = {{8000, 8, {0, 128, 255}}, {22050, 16, {0x01, 0x80, 0xFF, 0x7F}}, {65535, 8, {7}}, {1, 16, {}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> img;
    std::string err;
    ASSERT_TRUE(VZEncodeWave(c.rate, c.bits, c.pcm, &img, &err)) << err;
    QVSampleData s;
    QVSampleDataInit(&s);
    ASSERT_EQ(QVSampleDataLoad(&s, img.data(), uint32_t(img.size()), QVSAMPLE_KIND_WAVE), QVSTATUS_OK)
        << c.rate;
    EXPECT_EQ(s.rate, c.rate);
    EXPECT_EQ(s.bits, c.bits);
    EXPECT_EQ(std::vector<uint8_t>(s.pcmData, s.pcmData + s.pcmSize), c.pcm) << c.rate;
    // The size field at offset 4 counts what follows it, so the first eight bytes are left out.
    EXPECT_EQ(QVUncheckedU32LE(img.data() + 4), img.size() - 8) << "RIFF size";
  }
  std::vector<uint8_t> img;
  std::string err;
  // In turn: a zero rate, a rate past the 65535 accepted above, a depth that is neither 8 nor 16,
  // and three bytes, which leave half a 16-bit sample over.
  EXPECT_FALSE(VZEncodeWave(0, 8, {1}, &img, &err));
  EXPECT_FALSE(VZEncodeWave(70000, 8, {1}, &img, &err));
  EXPECT_FALSE(VZEncodeWave(8000, 12, {1}, &img, &err));
  EXPECT_FALSE(VZEncodeWave(8000, 16, {1, 2, 3}, &img, &err));
}

TEST(VZSampleWriters, AdpcmEncoderFollowsASignalThroughTheDecoder) {
  std::vector<int16_t> sine;
  for (int i = 0; i < 801; ++i) sine.push_back(int16_t(20000 * std::sin(i * 2 * M_PI * 440 / 8000)));
  std::vector<uint8_t> adpcm = VZEncodeAdpcm(sine);
  ASSERT_EQ(adpcm.size(), 401u) << "two samples a byte, an odd count padded";
  // One ADPCM byte decodes to two output bytes, so 401 need room for 802; the last value is
  // padding and stays out of the comparison.
  std::vector<uint8_t> decoded(adpcm.size() * 2);
  QVDecodeAdpcm(nullptr, adpcm.data(), uint32_t(adpcm.size()), decoded.data());
  // The decoder gives 8-bit values: compare against the signal's top byte, after a short
  // settling while the step adapts.
  double err2 = 0, sig2 = 0;
  for (size_t i = 40; i < sine.size(); ++i) {
    // Decoded values have silence at 128; the input is divided by 256 to reach the same scale, so
    // a peak of 20000 becomes about 78.
    double want = sine[i] / 256.0, got = int(decoded[i]) - 128;
    err2 += (want - got) * (want - got);
    sig2 += want * want;
  }
  // 20 dB means a signal power of more than 100 times the error's.
  EXPECT_GT(10 * std::log10(sig2 / err2), 20.0) << "signal-to-noise in dB";
  EXPECT_TRUE(VZEncodeAdpcm({}).empty());
}

TEST(VZSampleWriters, ManifestKindsBuildSamplesAndRefuseBadOnes) {
  vztest::ScopedTestDirs dirs("vzsample");
  std::vector<uint8_t> wav;
  std::string err;
  ASSERT_TRUE(VZEncodeWave(8000, 16, {0x00, 0x10, 0x00, 0xF0}, &wav, &err));
  ASSERT_TRUE(vztest::WriteFile(dirs.root() + "/in.wav", std::string(wav.begin(), wav.end())));
  ASSERT_TRUE(vztest::WriteFile(dirs.root() + "/m.json", R"({
    "name": "Snd", "type": "QRES", "creator": "xMqJ",
    "resources": [
      {"kind": "wave", "id": 4001, "rate": 11025, "bits": 8, "samples": [0, 128, 255]},
      {"kind": "wave", "id": 4002, "bits": 16, "file": "in.wav"},
      {"kind": "adpcm", "id": 4003, "file": "in.wav"},
      {"kind": "adpcm", "id": 4004, "samples": [0, 1000, 2000]}
    ]})"));
  QVPdbImage image;
  ASSERT_TRUE(VZBuildFromManifest(dirs.root() + "/m.json", dirs.installDir() + "/Snd.pdb", &image, &err))
      << err;
  ASSERT_EQ(image.entries.size(), 4u);
  QVSampleData s;
  QVSampleDataInit(&s);
  // Entries follow the manifest's order: index 1 is item 4002, which names no rate, so 8000 can
  // only come from in.wav.
  ASSERT_EQ(QVSampleDataLoad(&s, image.entries[1].data.data(), uint32_t(image.entries[1].data.size()),
                             QVSAMPLE_KIND_WAVE),
            QVSTATUS_OK);
  EXPECT_EQ(s.rate, 8000) << "the file's rate";
  EXPECT_EQ(s.pcmSize, 4u);
  EXPECT_EQ(image.entries[2].type, QVRES_APCM);
  EXPECT_EQ(image.entries[2].data.size(), 1u);
  EXPECT_EQ(image.entries[3].data.size(), 2u);

  struct Bad {
    const char* name;
    const char* item;
  } bad[] = {
      {"bits 12", R"({"kind": "wave", "id": 1, "rate": 8000, "bits": 12, "samples": [1]})"},
      {"rate 0", R"({"kind": "wave", "id": 1, "rate": 0, "bits": 8, "samples": [1]})"},
      {"8-bit value 256", R"({"kind": "wave", "id": 1, "rate": 8000, "bits": 8, "samples": [256]})"},
      {"no samples", R"({"kind": "adpcm", "id": 1})"},
      {"adpcm file not 8 kHz", R"({"kind": "adpcm", "id": 1, "file": "fast.wav"})"},
      {"missing file", R"({"kind": "wave", "id": 1, "bits": 8, "file": "none.wav"})"},
  };
  // fast.wav has to exist before the loop, or its case would be refused as a missing file and not
  // for its rate.
  ASSERT_TRUE(VZEncodeWave(22050, 8, {1, 2}, &wav, &err));
  ASSERT_TRUE(vztest::WriteFile(dirs.root() + "/fast.wav", std::string(wav.begin(), wav.end())));
  for (const Bad& b : bad) {
    ASSERT_TRUE(vztest::WriteFile(
        dirs.root() + "/bad.json",
        std::string(R"({"name": "B", "type": "QRES", "creator": "xMqJ", "resources": [)") + b.item + "]}"));
    QVPdbImage img;
    std::string why;
    EXPECT_FALSE(VZBuildFromManifest(dirs.root() + "/bad.json", dirs.installDir() + "/B.pdb", &img, &why))
        << b.name;
    EXPECT_FALSE(why.empty()) << b.name;
  }
}
