// vzaudio: the game's sounds, synthesised here, and its music module.
//   vzaudio sounds OUT.pdb          the sound effects as 'WAVE' resources of a 'QRES' database
//   vzaudio music SCORE.json OUT.it the music module from the readable score
//
// The score (content/src/music.json) names its instruments by the synthesiser kinds below,
// lists its channels with their pans and default instruments, spells its patterns as tracks
// of one token a row, and groups the patterns into sections. Each section's last pattern ends
// with a jump (effect B) back to the section's first order, so a section started at its first
// order loops by itself. A token is "." (nothing), "^^^" (note cut), or a note "C-5" with an
// optional instrument ":name" and volume "@vol" (0..64); "|" separates bars for the eye.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "content/tool/tracker_writer.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_sample.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kEffectRate = 22050;
// Tonal instruments hold exactly 84 samples a cycle of middle C, so a loop of whole cycles
// joins without a click; played at this rate, note C-5 sounds 261.63 Hz.
constexpr int kCycle = 84;
constexpr double kMiddleC = 261.6256;
constexpr uint32_t kToneRate = uint32_t(kCycle * kMiddleC + 0.5);
constexpr uint32_t kDrumRate = 22050;

// A deterministic noise source, so every build makes the same bytes.
struct Noise {
  uint32_t state = 0x1234567u;
  double next() {
    state = state * 1664525u + 1013904223u;
    return double(int32_t(state)) / 2147483648.0;
  }
};

// Scales the signal so its peak is `peak` of full scale; 16-bit little-endian bytes.
std::vector<uint8_t> Pcm16(const std::vector<double>& x, double peak) {
  double top = 1e-9;
  for (double v : x) top = std::max(top, std::fabs(v));
  std::vector<uint8_t> out;
  out.reserve(x.size() * 2);
  for (double v : x) {
    const int s = int(std::lround(v / top * peak * 32767.0));
    const int16_t c = int16_t(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
    out.push_back(uint8_t(uint16_t(c)));
    out.push_back(uint8_t(uint16_t(c) >> 8));
  }
  return out;
}

// A short fade in and out, so no effect starts or ends on a step.
void Fade(std::vector<double>& x, double inSeconds, double outSeconds, double rate) {
  const size_t in = size_t(inSeconds * rate), out = size_t(outSeconds * rate);
  for (size_t i = 0; i < in && i < x.size(); ++i) x[i] *= double(i) / double(in);
  for (size_t i = 0; i < out && i < x.size(); ++i) x[x.size() - 1 - i] *= double(i) / double(out);
}

// ---------------------------------------------------------------------------------------------
// The effects.

// Bankrupt and the lost mystery: a falling "wah", a sawtooth gliding from 400 to 100 Hz,
// through a low-pass that closes as it falls.
std::vector<double> Bankrupt() {
  const double rate = kEffectRate, seconds = 0.85;
  std::vector<double> x(size_t(seconds * rate));
  double phase = 0, lp = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = double(i) / rate, k = t / seconds;
    const double f = 400.0 * std::pow(100.0 / 400.0, k);
    phase += f / rate;
    phase -= std::floor(phase);
    const double saw = 2 * phase - 1;
    const double cutoff = 2400.0 * (1 - k) + 300.0 + 500.0 * std::sin(2 * kPi * 5 * t) * (1 - k);
    const double a = 1 - std::exp(-2 * kPi * cutoff / rate);
    lp += a * (saw - lp);
    x[i] = lp * (1 - 0.6 * k);
  }
  Fade(x, 0.01, 0.12, rate);
  return x;
}

// A tile lighting: a bright ding, a sine with a few harmonics and a fast decay.
std::vector<double> Ding() {
  const double rate = kEffectRate, seconds = 0.4, f = 1318.5;
  std::vector<double> x(size_t(seconds * rate));
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = double(i) / rate;
    x[i] = std::exp(-t / 0.09) * std::sin(2 * kPi * f * t) +
           0.35 * std::exp(-t / 0.05) * std::sin(2 * kPi * 2 * f * t) +
           0.12 * std::exp(-t / 0.03) * std::sin(2 * kPi * 3 * f * t);
  }
  Fade(x, 0.002, 0.05, rate);
  return x;
}

// No vowels left: two soft descending notes (G5, then E5).
std::vector<double> Chime() {
  const double rate = kEffectRate, note = 0.26;
  const double notes[2] = {783.99, 659.26};
  std::vector<double> x(size_t(2 * note * rate + 0.3 * rate));
  for (int n = 0; n < 2; ++n) {
    const size_t start = size_t(n * note * rate);
    for (size_t i = start; i < x.size(); ++i) {
      const double t = double(i - start) / rate;
      const double env = std::min(1.0, t / 0.01) * std::exp(-t / 0.16);
      x[i] += env * (std::sin(2 * kPi * notes[n] * t) + 0.2 * std::sin(2 * kPi * 2 * notes[n] * t));
    }
  }
  Fade(x, 0.002, 0.08, rate);
  return x;
}

// The buzzer: two close square tones (110 and 116 Hz) beating for half a second, built from
// their odd harmonics below 4 kHz so nothing folds back.
std::vector<double> Buzzer() {
  const double rate = kEffectRate, seconds = 0.5;
  std::vector<double> x(size_t(seconds * rate));
  for (double f : {110.0, 116.0})
    for (int h = 1; h * f < 4000; h += 2)
      for (size_t i = 0; i < x.size(); ++i) x[i] += std::sin(2 * kPi * h * f * double(i) / rate) / h;
  Fade(x, 0.01, 0.04, rate);
  return x;
}

int Sounds(const std::string& outPath) {
  QVPdbImage image = VZNewResourceImage("Vantaro Zelvo-Sounds", QV_FOURCC('Q', 'R', 'E', 'S'),
                                        QV_FOURCC('x', 'M', 'q', 'J'));
  const struct {
    uint16_t id;
    std::vector<double> signal;
    double peak;
  } sounds[] = {{4000, Bankrupt(), 0.6}, {4001, Ding(), 0.55}, {4005, Chime(), 0.5}, {4006, Buzzer(), 0.55}};
  for (const auto& s : sounds) {
    std::vector<uint8_t> wave;
    std::string err;
    if (!VZEncodeWave(kEffectRate, 16, Pcm16(s.signal, s.peak), &wave, &err) ||
        !VZAddResource(&image, QV_FOURCC('W', 'A', 'V', 'E'), s.id, std::move(wave), &err)) {
      std::fprintf(stderr, "vzaudio: sound %u: %s\n", s.id, err.c_str());
      return 1;
    }
  }
  std::string err;
  if (!VZWriteDatabase(outPath, image, &err)) {
    std::fprintf(stderr, "vzaudio: %s: %s\n", outPath.c_str(), err.c_str());
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The instruments. Tonal ones are made at kToneRate (C-5 = middle C); a looping one is an
// attack followed by whole steady cycles, looped from the end of the attack to the sample's end.

struct Instrument {
  std::vector<double> signal;
  uint32_t rate = kToneRate;
  bool loop = false;
  uint32_t loopBegin = 0;
};

// Additive tone of middle C: amplitude of harmonic h at time t.
template <class Amp>
std::vector<double> Additive(size_t length, int harmonics, Amp amp) {
  std::vector<double> x(length);
  for (int h = 1; h <= harmonics; ++h)
    for (size_t i = 0; i < length; ++i) {
      const double t = double(i) / kToneRate;
      x[i] += amp(h, t) * std::sin(2 * kPi * h * double(i % kCycle) / kCycle);
    }
  return x;
}

Instrument Synth(const std::string& kind, std::string* err) {
  Instrument in;
  if (kind == "brass") {
    // A brassy swell: the upper harmonics open over the attack, then hold.
    const size_t attack = size_t(kCycle) * 24, steady = size_t(kCycle) * 40;
    in.signal = Additive(attack + steady, 14, [](int h, double t) {
      const double open = std::min(1.0, t / 0.07);
      const double bright = std::exp(-double(h - 1) / (1.5 + 4.5 * open));
      return bright / h * (0.6 + 0.4 * open) * (h == 1 ? 1.0 : 1.6);
    });
    in.loop = true;
    in.loopBegin = uint32_t(attack);
  } else if (kind == "pad") {
    const size_t attack = size_t(kCycle) * 40, steady = size_t(kCycle) * 40;
    in.signal = Additive(attack + steady, 5,
                         [](int h, double t) { return std::min(1.0, t / 0.12) * (h == 1 ? 1.0 : 0.25 / h); });
    in.loop = true;
    in.loopBegin = uint32_t(attack);
  } else if (kind == "keys") {
    // An electric-piano-like tone: a bell partial that fades faster than the body.
    in.signal = Additive(size_t(kToneRate * 1.1), 4, [](int h, double t) {
      const double body = std::exp(-t / 0.45);
      if (h == 1) return body;
      if (h == 2) return 0.45 * std::exp(-t / 0.12);
      return 0.12 / h * std::exp(-t / 0.08);
    });
    Fade(in.signal, 0.002, 0.05, kToneRate);
  } else if (kind == "bass") {
    in.signal = Additive(size_t(kToneRate * 0.9), 6, [](int h, double t) {
      const double env = std::exp(-t / 0.35);
      return env * (h == 1 ? 1.0 : 0.5 / (h * h) + 0.25 * std::exp(-t / 0.05) / h);
    });
    Fade(in.signal, 0.003, 0.08, kToneRate);
  } else if (kind == "kick") {
    in.rate = kDrumRate;
    in.signal.resize(size_t(kDrumRate * 0.3));
    double phase = 0;
    for (size_t i = 0; i < in.signal.size(); ++i) {
      const double t = double(i) / kDrumRate;
      phase += (50.0 + 110.0 * std::exp(-t / 0.03)) / kDrumRate;
      in.signal[i] = std::exp(-t / 0.11) * std::sin(2 * kPi * phase);
    }
    Fade(in.signal, 0.001, 0.03, kDrumRate);
  } else if (kind == "snare") {
    in.rate = kDrumRate;
    in.signal.resize(size_t(kDrumRate * 0.22));
    Noise n;
    double lp = 0;
    for (size_t i = 0; i < in.signal.size(); ++i) {
      const double t = double(i) / kDrumRate, w = n.next();
      lp += 0.5 * (w - lp);
      in.signal[i] = 0.8 * std::exp(-t / 0.06) * (w - 0.5 * lp) +
                     0.5 * std::exp(-t / 0.04) * std::sin(2 * kPi * 185 * t);
    }
    Fade(in.signal, 0.001, 0.03, kDrumRate);
  } else if (kind == "hat") {
    in.rate = kDrumRate;
    in.signal.resize(size_t(kDrumRate * 0.06));
    Noise n;
    double prev = 0;
    for (size_t i = 0; i < in.signal.size(); ++i) {
      const double t = double(i) / kDrumRate, w = n.next();
      in.signal[i] = std::exp(-t / 0.015) * (w - prev);  // high-passed noise
      prev = w;
    }
    Fade(in.signal, 0.0005, 0.01, kDrumRate);
  } else {
    *err = "unknown synthesiser kind \"" + kind + "\"";
  }
  return in;
}

// ---------------------------------------------------------------------------------------------
// The score.

bool ParseNote(const std::string& s, int* note) {
  static const char* names = "C-C#D-D#E-F-F#G-G#A-A#B-";
  if (s.size() != 3 || s[2] < '0' || s[2] > '9') return false;
  for (int i = 0; i < 12; ++i)
    if (s[0] == names[2 * i] && s[1] == names[2 * i + 1]) {
      *note = (s[2] - '0') * 12 + i;
      return *note <= 119;
    }
  return false;
}

bool Music(const std::string& scorePath, const std::string& outPath) {
  std::ifstream in(scorePath);
  if (!in) {
    std::fprintf(stderr, "vzaudio: cannot read %s\n", scorePath.c_str());
    return false;
  }
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false, true);
  if (j.is_discarded() || !j.is_object()) {
    std::fprintf(stderr, "vzaudio: %s is not JSON\n", scorePath.c_str());
    return false;
  }
  std::string err;
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "vzaudio: %s: %s\n", scorePath.c_str(), what.c_str());
    return false;
  };

  VZTrackerModule m;
  m.name = j.value("name", std::string("music"));
  m.speed = j.value("speed", 6);
  m.tempo = j.value("tempo", 125);
  m.globalVolume = j.value("globalVolume", 128);

  std::map<std::string, int> instrumentIndex;  // 1-based sample numbers
  for (const auto& s : j.value("instruments", nlohmann::json::array())) {
    const std::string name = s.value("name", std::string());
    Instrument made = Synth(s.value("synth", std::string()), &err);
    if (!err.empty()) return fail("instrument " + name + ": " + err);
    VZTrackerSample sample;
    sample.name = name;
    sample.data = Pcm16(made.signal, s.value("peak", 0.9));
    sample.sixteenBit = true;
    sample.loop = made.loop;
    sample.loopBegin = made.loopBegin;
    sample.loopEnd = 0;  // loops run to the sample's end
    sample.volume = uint8_t(s.value("volume", 64));
    sample.c5Speed = made.rate;
    m.samples.push_back(std::move(sample));
    instrumentIndex[name] = int(m.samples.size());
  }

  struct Channel {
    std::string name;
    int instrument;
  };
  std::vector<Channel> channels;
  for (const auto& c : j.value("channels", nlohmann::json::array())) {
    const std::string inst = c.value("instrument", std::string());
    if (!inst.empty() && !instrumentIndex.count(inst)) return fail("channel: no instrument " + inst);
    channels.push_back({c.value("name", std::string()), inst.empty() ? 0 : instrumentIndex[inst]});
    m.channels.push_back(uint8_t(c.value("pan", 32)));
  }
  // Every channel past the score's own stays off (pan 128 and above).
  while (m.channels.size() < 64) m.channels.push_back(160);

  std::map<std::string, int> patternIndex;
  const nlohmann::json patterns = j.value("patterns", nlohmann::json::object());
  for (const auto& [name, p] : patterns.items()) {
    VZTrackerPattern pat;
    pat.rows = p.value("rows", 64);
    pat.channels = int(channels.size());
    pat.cells.assign(size_t(pat.rows) * size_t(pat.channels), VZTrackerCell{});
    const nlohmann::json tracks = p.value("tracks", nlohmann::json::object());
    for (const auto& [track, text] : tracks.items()) {
      int ch = -1;
      for (size_t c = 0; c < channels.size(); ++c)
        if (channels[c].name == track) ch = int(c);
      if (ch < 0) return fail("pattern " + name + ": no channel " + track);
      std::string joined;
      if (text.is_array()) {
        for (const auto& part : text) joined += part.get<std::string>() + " ";
      } else {
        joined = text.get<std::string>();
      }
      std::istringstream tokens(joined);
      std::string tok;
      int row = 0;
      while (tokens >> tok) {
        if (tok == "|") continue;
        if (row >= pat.rows) return fail("pattern " + name + ", track " + track + ": more tokens than rows");
        VZTrackerCell& cell = pat.at(row++, ch);
        if (tok == ".") continue;
        if (tok == "^^^") {
          cell.note = 254;
          continue;
        }
        std::string note = tok.substr(0, 3), inst;
        const size_t colon = tok.find(':'), at = tok.find('@');
        if (colon != std::string::npos)
          inst = tok.substr(colon + 1, (at == std::string::npos ? tok.size() : at) - colon - 1);
        if (at != std::string::npos) {
          const int v = std::atoi(tok.c_str() + at + 1);
          if (v < 0 || v > 64) return fail("pattern " + name + ": bad volume in " + tok);
          cell.volume = v;
        }
        if (!ParseNote(note, &cell.note)) return fail("pattern " + name + ": bad note " + tok);
        if (inst.empty()) {
          cell.instrument = channels[size_t(ch)].instrument;
        } else if (instrumentIndex.count(inst)) {
          cell.instrument = instrumentIndex[inst];
        } else {
          return fail("pattern " + name + ": no instrument " + inst);
        }
        if (cell.instrument == 0)
          return fail("pattern " + name + ", track " + track + ": a note with no instrument");
      }
      if (row != pat.rows)
        return fail("pattern " + name + ", track " + track + ": " + std::to_string(row) + " of " +
                    std::to_string(pat.rows) + " rows");
    }
    m.patterns.push_back(std::move(pat));
    patternIndex[name] = int(m.patterns.size()) - 1;
  }

  // The sections: their patterns in order; the last one jumps back to the section's first order.
  for (const auto& s : j.value("sections", nlohmann::json::array())) {
    const int first = int(m.orders.size());
    const auto& list = s["patterns"];
    if (!list.is_array() || list.empty()) return fail("section without patterns");
    for (const auto& p : list) {
      const std::string name = p.get<std::string>();
      if (!patternIndex.count(name)) return fail("section: no pattern " + name);
      m.orders.push_back(uint8_t(patternIndex[name]));
    }
    // The jump goes into a copy of the last pattern when that pattern is also played elsewhere.
    const int last = m.orders.back();
    VZTrackerPattern closing = m.patterns[size_t(last)];
    VZTrackerCell& cell = closing.at(closing.rows - 1, 0);
    if (cell.command) return fail("section: the last row of its last pattern holds an effect in channel 0");
    cell.command = 'B';
    cell.info = uint8_t(first);
    m.patterns.push_back(std::move(closing));
    m.orders.back() = uint8_t(m.patterns.size() - 1);
  }
  m.orders.push_back(255);

  const std::vector<uint8_t> bytes = VZWriteImpulseTracker(m);
  std::ofstream out(outPath, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) return fail("cannot write " + outPath);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "sounds") == 0) return Sounds(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "music") == 0) return Music(argv[2], argv[3]) ? 0 : 1;
  std::fprintf(stderr, "usage: vzaudio sounds OUT.pdb | music SCORE.json OUT.it\n");
  return 2;
}
