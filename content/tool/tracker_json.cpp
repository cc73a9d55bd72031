// Reads the JSON description of a tracker module into the writers' module record.
#include "content/tool/tracker_json.h"

#include <cctype>

namespace {

// Returns false in every case, so a caller can report and leave in one return statement. err may
// be null.
bool Fail(std::string* err, const std::string& what) {
  if (err) *err = what;
  return false;
}

// Reads an optional whole number. A missing key succeeds and leaves *out alone, so the caller must
// set the default first; `at` is the path put before the key in messages.
bool Int(const nlohmann::json& j, const char* key, int lo, int hi, int* out, std::string* err,
         const std::string& at) {
  if (!j.contains(key)) return true;
  if (!j[key].is_number_integer()) return Fail(err, at + key + ": not a whole number");
  long v = j[key].get<long>();
  // The range is tested on the long, before it is narrowed to int.
  if (v < lo || v > hi)
    return Fail(err, at + key + ": out of range " + std::to_string(lo) + ".." + std::to_string(hi));
  *out = int(v);
  return true;
}

// "C-5" -> 60 (Impulse Tracker) or 0x50 (Scream Tracker, one octave lower in its numbering).
bool ParseNote(const nlohmann::json& v, bool s3m, int* note, std::string* err, const std::string& at) {
  // Null, empty text and "..." all give -1, the value for a cell without a note.
  if (v.is_null()) return (*note = -1), true;
  if (!v.is_string()) return Fail(err, at + ": note is not text");
  std::string s = v.get<std::string>();
  if (s.empty() || s == "...") return (*note = -1), true;
  if (s == "^^^") return (*note = 254), true;
  // Scream Tracker has no separate note off, so both marks become its note cut, 254.
  if (s == "===") return (*note = s3m ? 254 : 255), true;
  static const char* names = "C-C#D-D#E-F-F#G-G#A-A#B-";
  if (s.size() != 3 || !std::isdigit(static_cast<unsigned char>(s[2])))
    return Fail(err, at + ": bad note " + s);
  int semi = -1;
  // The table holds two characters per semitone, so "D#" matches at i = 3. Only upper case and
  // sharps are found; a flat or a lower-case letter leaves semi at -1.
  for (int i = 0; i < 12; ++i)
    if (s[0] == names[2 * i] && s[1] == names[2 * i + 1]) semi = i;
  if (semi < 0) return Fail(err, at + ": bad note " + s);
  int octave = s[2] - '0';
  // Scream Tracker packs octave and semitone into two nibbles: "C-5" gives (5 - 1) << 4 | 0 = 0x40
  // and "A#4" gives 0x3A. Octave 0 would go negative, hence the lower bound. Impulse Tracker
  // counts semitones, so "A#4" is 4 * 12 + 10 = 58.
  if (s3m) {
    if (octave < 1) return Fail(err, at + ": note too low " + s);
    *note = ((octave - 1) << 4) | semi;
  } else {
    *note = octave * 12 + semi;
    if (*note > 119) return Fail(err, at + ": note too high " + s);
  }
  return true;
}

// Splits a letter and two hex digits: "A0F" sets command 'A' and info 15. Null or empty text
// succeeds and leaves the cell's command and info as they were.
bool ParseEffect(const nlohmann::json& v, VZTrackerCell* c, std::string* err, const std::string& at) {
  if (v.is_null()) return true;
  if (!v.is_string()) return Fail(err, at + ": effect is not text");
  std::string s = v.get<std::string>();
  if (s.empty()) return true;
  if (s.size() != 3 || s[0] < 'A' || s[0] > 'Z' || !std::isxdigit(static_cast<unsigned char>(s[1])) ||
      !std::isxdigit(static_cast<unsigned char>(s[2])))
    return Fail(err, at + ": bad effect " + s);
  c->command = s[0];
  // Both digits were checked above, so stoi has no reason to throw here.
  c->info = uint8_t(std::stoi(s.substr(1), nullptr, 16));
  return true;
}

// A whole number, without the library's throwing conversions.
bool Whole(const nlohmann::json& v, int* out) {
  // 4.0 is held as floating point and is refused just like text.
  if (!v.is_number_integer()) return false;
  *out = int(v.get<long>());
  return true;
}

// A missing key or a value that is not a boolean reads as false, without an error.
bool Flag(const nlohmann::json& j, const char* key) {
  return j.contains(key) && j[key].is_boolean() && j[key].get<bool>();
}

std::string Text(const nlohmann::json& j, const char* key) {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

// Returns a reference, so the fallback is a static array that outlives the call. A key holding
// something other than an array reads as an empty list, not as an error.
const nlohmann::json& List(const nlohmann::json& j, const char* key) {
  static const nlohmann::json empty = nlohmann::json::array();
  return j.contains(key) && j[key].is_array() ? j[key] : empty;
}

}  // namespace

// *out is reset first and filled as the parts are read, so after a failure it holds whatever was
// read before the fault. Channels come before patterns because they set the pattern width,
// whatever the order of keys in the JSON.
bool VZTrackerModuleFromJson(const nlohmann::json& j, bool s3m, VZTrackerModule* out, std::string* err) {
  *out = VZTrackerModule();
  if (!j.is_object()) return Fail(err, "module: not an object");
  out->name = Text(j, "name");
  if (!Int(j, "speed", 1, 255, &out->speed, err, "module.") ||
      !Int(j, "tempo", 32, 255, &out->tempo, err, "module.") ||
      !Int(j, "globalVolume", 0, 128, &out->globalVolume, err, "module."))
    return false;
  out->useInstruments = Flag(j, "instruments");
  out->oldEffects = Flag(j, "oldEffects");
  out->fastVolumeSlides = Flag(j, "fastVolumeSlides");
  for (const char* key : {"channels", "orders", "defaultPans"}) {
    if (!j.contains(key)) continue;
    std::vector<uint8_t>& dst = std::string(key) == "channels" ? out->channels
                                : std::string(key) == "orders" ? out->orders
                                                               : out->defaultPans;
    for (const auto& v : List(j, key)) {
      int x = -1;
      if (!Whole(v, &x) || x < 0 || x > 255) return Fail(err, std::string(key) + ": values 0..255");
      dst.push_back(uint8_t(x));
    }
  }
  if (out->channels.size() > 64) return Fail(err, "channels: at most 64");
  if (out->orders.size() > 256) return Fail(err, "orders: at most 256");
  for (const auto& sj : List(j, "samples")) {
    // The record is appended only once complete, so the current size is the index of the one being
    // read.
    const std::string at = "samples[" + std::to_string(out->samples.size()) + "].";
    VZTrackerSample s;
    s.name = Text(sj, "name");
    int length = 0, volume = 64, c5 = 8363, loopBegin = 0;
    if (!Int(sj, "length", 0, 1 << 24, &length, err, at) || !Int(sj, "volume", 0, 64, &volume, err, at) ||
        !Int(sj, "c5", 1, 65535, &c5, err, at) || !Int(sj, "loopBegin", 0, 1 << 24, &loopBegin, err, at))
      return false;
    // Explicit data wins over "wave", and its own element count decides the sample's size;
    // "length" serves only the generated wave.
    if (sj.contains("data")) {
      for (const auto& b : List(sj, "data")) {
        int x = 0;
        // Signed and unsigned spellings of a byte are both accepted: -1 and 255 each store 0xFF.
        if (!Whole(b, &x) || x < -128 || x > 255) return Fail(err, at + "data: bytes");
        s.data.push_back(uint8_t(x));
      }
    } else if (!sj.contains("wave") || Text(sj, "wave") == "sine") {
      s.data = VZTrackerTestWave(size_t(length), s3m);
    } else {
      return Fail(err, at + "wave: only \"sine\"");
    }
    s.volume = uint8_t(volume);
    s.c5Speed = uint32_t(c5);
    s.loop = Flag(sj, "loop");
    s.loopBegin = uint32_t(loopBegin);
    out->samples.push_back(s);
  }
  if (out->samples.size() > 99) return Fail(err, "samples: at most 99");
  for (const auto& ij : List(j, "instrumentList")) {
    const std::string at = "instrumentList[" + std::to_string(out->instruments.size()) + "].";
    VZTrackerInstrument in;
    in.name = Text(ij, "name");
    if (!Int(ij, "sample", 0, 99, &in.sample, err, at)) return false;
    // The key's presence turns the envelope on, so an empty list is then refused by the node count
    // check below.
    if (ij.contains("envelope")) {
      in.envelopeOn = true;
      for (const auto& node : List(ij, "envelope")) {
        int tick = 0, value = 0;
        if (!node.is_array() || node.size() != 2 || !Whole(node[0], &tick) || !Whole(node[1], &value) ||
            tick < 0 || tick > 65535 || value < 0 || value > 64)
          return Fail(err, at + "envelope: [tick 0..65535, value 0..64] pairs");
        // The JSON pair is [tick, value] but the record takes the value first: [10, 64] is stored
        // as {64, 10}.
        in.envelope.push_back({value, tick});
      }
      if (in.envelope.empty() || in.envelope.size() > 25) return Fail(err, at + "envelope: 1..25 nodes");
    }
    // Sustain points are node indexes, so the envelope must have been read already. With three
    // nodes, [0, 2] is accepted and [0, 3] is refused.
    if (ij.contains("sustain")) {
      const auto& su = ij["sustain"];
      if (!su.is_array() || su.size() != 2 || !Whole(su[0], &in.sustainBegin) ||
          !Whole(su[1], &in.sustainEnd))
        return Fail(err, at + "sustain: [begin, end]");
      in.sustainOn = true;
      if (in.sustainBegin > in.sustainEnd || in.sustainEnd >= int(in.envelope.size()))
        return Fail(err, at + "sustain: nodes outside the envelope");
    }
    out->instruments.push_back(in);
  }
  for (const auto& pj : List(j, "patterns")) {
    const std::string at = "patterns[" + std::to_string(out->patterns.size()) + "]";
    VZTrackerPattern p;
    if (!Int(pj, "rows", 1, s3m ? 64 : 200, &p.rows, err, at + ".")) return false;
    // The width comes from the module's channel list; with no channels listed, a pattern still
    // gets one.
    p.channels = int(std::max<size_t>(out->channels.size(), 1));
    p.at(0, 0);
    // Cells are sparse, each giving its own position: [4, 0, "C-5", 1, 64, "A06"] fills row 4 of
    // channel 0. Columns after the note may be left off the end.
    for (const auto& cj : List(pj, "cells")) {
      int row = -1, ch = -1;
      if (!cj.is_array() || cj.size() < 3 || !Whole(cj[0], &row) || !Whole(cj[1], &ch))
        return Fail(err, at + ": cells are [row, channel, note, instrument, volume, effect]");
      const std::string cat = at + " row " + std::to_string(row) + " channel " + std::to_string(ch);
      // This must stay ahead of p.at(row, ch), which is given the indexes straight from the
      // source.
      if (row < 0 || row >= p.rows || ch < 0 || ch >= p.channels)
        return Fail(err, cat + ": outside the pattern");
      VZTrackerCell& c = p.at(row, ch);
      if (!ParseNote(cj[2], s3m, &c.note, err, cat)) return false;
      // A null or absent instrument keeps the cell's default, and the volume below works the same
      // way.
      if (cj.size() > 3 && !cj[3].is_null() &&
          (!Whole(cj[3], &c.instrument) || c.instrument < 0 || c.instrument > 99))
        return Fail(err, cat + ": instrument 0..99");
      if (cj.size() > 4 && !cj[4].is_null() && (!Whole(cj[4], &c.volume) || c.volume < 0 || c.volume > 212))
        return Fail(err, cat + ": volume 0..212");
      if (cj.size() > 5 && !ParseEffect(cj[5], &c, err, cat)) return false;
    }
    out->patterns.push_back(p);
  }
  return true;
}
