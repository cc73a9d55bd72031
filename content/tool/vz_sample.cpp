// The sound-sample writers of the packing tool (see vz_sample.h).
#include "content/tool/vz_sample.h"

#include "base/qv_bytes.h"

namespace {

// Turns PCM samples into two resource formats: a 44-byte header plus the samples, or 4-bit ADPCM.
// The ADPCM encoder runs the decoder step on every candidate nibble, so Step and this table decide
// what its output means. The factors are in 256ths, indexed by the low three bits of a nibble: 230
// shrinks the step to about 0.9, 614 grows it about 2.4 times.
const int32_t kStepScale[8] = {230, 230, 230, 230, 307, 409, 512, 614};

struct AdpcmState {
  int32_t p = 0, s = 127;
};

// One decoder step, exactly as the runtime decodes: answers the new predictor.
int32_t Step(AdpcmState* st, int32_t n) {
  // With step 127 and nibble 7 the sum is 63 + 127 + 254 + 508 = 952, so the change is 238; bit 3
  // only sets its direction.
  int32_t d = st->s >> 1;
  if (n & 1) d += st->s;
  if (n & 2) d += 2 * st->s;
  if (n & 4) d += 4 * st->s;
  d >>= 2;
  int32_t p = (n & 8) ? st->p - d : st->p + d;
  if (p < -32768) p = -32768;
  if (p > 32767) p = 32767;
  int32_t s = (st->s * kStepScale[n & 7]) >> 8;
  st->s = s < 127 ? 127 : (s > 24576 ? 24576 : s);
  st->p = p;
  return p;
}

}  // namespace

bool VZEncodeWave(uint32_t rate, uint16_t bits, const std::vector<uint8_t>& pcm, std::vector<uint8_t>* out,
                  std::string* err) {
  if (rate < 1 || rate > 65535) {
    *err = "rate must be 1 to 65535 Hz";
    return false;
  }
  if (bits != 8 && bits != 16) {
    *err = "bits must be 8 or 16";
    return false;
  }
  if (bits == 16 && pcm.size() % 2) {
    *err = "16-bit data needs an even byte count";
    return false;
  }
  const uint16_t align = uint16_t(bits / 8);
  QVByteWriter w;
  w.bytes("RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36.
  w.u32le(uint32_t(36 + pcm.size()));
  w.bytes("WAVE", 4);
  w.bytes("fmt ", 4);
  w.u32le(16);
  w.u16le(1);  // PCM
  w.u16le(1);  // mono
  w.u32le(rate);
  w.u32le(rate * align);
  w.u16le(align);
  w.u16le(bits);
  w.bytes("data", 4);
  w.u32le(uint32_t(pcm.size()));
  w.bytes(pcm.data(), pcm.size());
  *out = std::move(w.buffer());
  return true;
}

std::vector<uint8_t> VZEncodeAdpcm(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out((samples.size() + 1) / 2, 0);
  AdpcmState st;
  for (size_t i = 0; i < out.size() * 2; ++i) {
    const int32_t want = i < samples.size() ? samples[i] : (samples.empty() ? 0 : samples.back());
    int32_t best = 0;
    int64_t bestErr = -1;
    for (int32_t n = 0; n < 16; ++n) {
      AdpcmState trial = st;
      int64_t e = int64_t(Step(&trial, n)) - want;
      if (e < 0) e = -e;
      // On a tie the lower nibble stays.
      if (bestErr < 0 || e < bestErr) {
        bestErr = e;
        best = n;
      }
    }
    // The trials ran on copies; only the chosen nibble moves the real state, so the next choice
    // starts from what the decoder will hold.
    Step(&st, best);
    out[i / 2] |= uint8_t((i & 1) ? best << 4 : best);
  }
  return out;
}
