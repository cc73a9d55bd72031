// Manifest kinds for sound samples: "wave" ('WAVE') and "adpcm" ('aPCM'), from inline samples
// or a WAVE file, and their dumps through the runtime's own sample reader.
#include <fstream>
#include <iterator>

#include "base/qv_bytes.h"
#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_sample.h"
#include "core/qv_sample.h"

// Reads a mono 8- or 16-bit RIFF WAVE file as 16-bit samples and its rate, through the
// runtime's sample reader.
bool VZReadWaveFile(const std::string& path, std::vector<int16_t>* samples, uint32_t* rate, std::string* err);

namespace {

using nlohmann::json;

// Samples of an item: "samples" inline, or a WAVE "file"; `bits8` samples are 0..255.
bool ItemSamples(const json& item, const VZBuildContext& ctx, bool bits8, std::vector<int16_t>* out,
                 uint32_t* fileRate, std::string* err) {
  *fileRate = 0;
  // A "file" wins when an item gives both sources. It alone sets *fileRate; inline samples leave
  // 0, which callers read as "no rate known".
  if (item.contains("file")) {
    if (!item["file"].is_string()) {
      *err = "\"file\" must be a path";
      return false;
    }
    return VZReadWaveFile(ctx.sourceDir + "/" + item["file"].get<std::string>(), out, fileRate, err);
  }
  if (!item.contains("samples") || !item["samples"].is_array() || item["samples"].empty()) {
    *err = "needs \"samples\" (a list of numbers) or \"file\"";
    return false;
  }
  const long lo = bits8 ? 0 : -32768, hi = bits8 ? 255 : 32767;
  for (const json& v : item["samples"]) {
    if (!v.is_number_integer() || v.get<long>() < lo || v.get<long>() > hi) {
      *err = "sample values run from " + std::to_string(lo) + " to " + std::to_string(hi);
      return false;
    }
    // 8-bit values are unsigned around 128, so they are centred and widened to the 16-bit scale: 0
    // becomes -32768, 128 becomes 0 and 255 becomes 32512.
    out->push_back(int16_t(bits8 ? (v.get<long>() - 128) * 256 : v.get<long>()));
  }
  return true;
}

// Samples pass through a common 16-bit form whatever their source, and are then packed to the
// width that "bits" asks for. The file's own width therefore need not match: a 16-bit file can be
// stored with 8 bits.
bool EncodeWaveKind(const json& item, const VZBuildContext& ctx, QVPdbImage* image, std::string* err) {
  long id, rate, bits;
  if (!VZGetInt(item, "id", 0, 0xFFFE, &id, err) || !VZGetInt(item, "bits", 8, 16, &bits, err)) return false;
  // The range check above still lets 9 to 15 through.
  if (bits != 8 && bits != 16) {
    *err = "\"bits\" is 8 or 16";
    return false;
  }
  std::vector<int16_t> samples;
  uint32_t fileRate = 0;
  if (!ItemSamples(item, ctx, bits == 8, &samples, &fileRate, err)) return false;
  // "rate" may be left out only when a file supplied one. If both exist, the manifest's value wins
  // and the samples are not resampled, so the sound's speed and pitch change.
  if (!VZGetInt(item, "rate", 1, 65535, &rate, err, fileRate == 0)) return false;
  // An optional key that is absent leaves `rate` unset, so the file's value has to be filled in
  // here before use.
  if (fileRate && !item.contains("rate")) rate = long(fileRate);
  std::vector<uint8_t> pcm;
  for (int16_t s : samples) {
    if (bits == 8) {
      // Reverses the widening: 32512 shifted gives 127, and adding 128 restores 255. A 16-bit
      // sample loses its low byte here, so 0x1234 becomes 0x12 and is stored as 0x92.
      pcm.push_back(uint8_t((s >> 8) + 128));
    } else {
      // WAVE data is little-endian, so 0x1234 is stored as 34 12.
      pcm.push_back(uint8_t(uint16_t(s) & 0xFF));
      pcm.push_back(uint8_t(uint16_t(s) >> 8));
    }
  }
  std::vector<uint8_t> data;
  if (!VZEncodeWave(uint32_t(rate), uint16_t(bits), pcm, &data, err)) return false;
  return VZAddResource(image, QVRES_WAVE, uint16_t(id), std::move(data), err);
}

bool EncodeAdpcmKind(const json& item, const VZBuildContext& ctx, QVPdbImage* image, std::string* err) {
  long id;
  if (!VZGetInt(item, "id", 0, 0xFFFE, &id, err)) return false;
  std::vector<int16_t> samples;
  uint32_t fileRate = 0;
  // Inline values are always read on the 16-bit scale here. They leave fileRate at 0, which passes
  // the rate test below.
  if (!ItemSamples(item, ctx, false, &samples, &fileRate, err)) return false;
  // The runtime always plays these at 8000 Hz.
  if (fileRate != 0 && fileRate != 8000) {
    *err = "an ADPCM sample is played at 8000 Hz; the file is " + std::to_string(fileRate) + " Hz";
    return false;
  }
  return VZAddResource(image, QVRES_APCM, uint16_t(id), VZEncodeAdpcm(samples), err);
}

bool DumpWave(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  QVSampleData s;
  QVSampleDataInit(&s);
  if (QVSampleDataLoad(&s, e.data.data(), uint32_t(e.data.size()), QVSAMPLE_KIND_WAVE) != QVSTATUS_OK) {
    *err = "damaged WAVE image";
    return false;
  }
  // pcmSize counts bytes, so it is divided by the bytes per sample: 1000 bytes at 16 bits are 500
  // samples.
  out << "    " << s.rate << " Hz, " << s.bits << "-bit, " << s.pcmSize / (s.bits / 8) << " samples\n";
  QVSampleDataClear(&s);
  return true;
}

bool DumpAdpcm(const QVPdbImageEntry& e, std::ostream& out, std::string*) {
  // Each byte counts as two samples, so 100 bytes are shown as 200. This dump has no failing case
  // and leaves the message parameter unnamed.
  out << "    8000 Hz ADPCM, " << e.data.size() << " bytes, " << 2 * e.data.size() << " samples\n";
  return true;
}

}  // namespace

bool VZReadWaveFile(const std::string& path, std::vector<int16_t>* samples, uint32_t* rate,
                    std::string* err) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *err = "cannot read " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // With the format chunk first, bytes 22 and 23 hold the channel count. The size is tested before
  // the read so that it stays inside the buffer.
  if (bytes.size() < 24 || QVUncheckedU16LE(bytes.data() + 22) != 1) {
    *err = path + ": not a mono WAVE file";
    return false;
  }
  QVSampleData s;
  QVSampleDataInit(&s);
  if (QVSampleDataLoad(&s, bytes.data(), uint32_t(bytes.size()), QVSAMPLE_KIND_WAVE) != QVSTATUS_OK) {
    *err = path + ": not a PCM WAVE file of 8 or 16 bits";
    return false;
  }
  // Cleared only after a successful load, so a failed read leaves the caller's samples as they
  // were.
  samples->clear();
  if (s.bits == 8) {
    for (uint32_t i = 0; i < s.pcmSize; ++i) samples->push_back(int16_t((int32_t(s.pcmData[i]) - 128) * 256));
  } else {
    // Testing i + 1 skips an odd last byte: five bytes give two samples.
    for (uint32_t i = 0; i + 1 < s.pcmSize; i += 2)
      samples->push_back(int16_t(QVUncheckedU16LE(s.pcmData + i)));
  }
  *rate = s.rate;
  // The samples and the rate have been copied out by now, so nothing returned depends on `s`.
  QVSampleDataClear(&s);
  return true;
}

// The texts are the "kind" values a manifest uses, while the type codes select the dump of a
// finished entry. Each encoder here stores its result under the type whose decoder is registered
// beside it.
void VZRegisterSampleKinds(VZKindRegistry& r) {
  r.addEncoder("wave", EncodeWaveKind);
  r.addEncoder("adpcm", EncodeAdpcmKind);
  r.addDecoder(QVRES_WAVE, DumpWave);
  r.addDecoder(QVRES_APCM, DumpAdpcm);
}
