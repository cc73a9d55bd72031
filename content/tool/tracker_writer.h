// Writes Impulse Tracker and Scream Tracker 3 modules from a plain description built in
// code: samples, instruments with note maps and volume envelopes, patterns of cells, the
// order list and the header settings. Used for test fixtures and the game's music module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One pattern cell. Notes are stored values: Impulse Tracker 0..119 (60 = C-5), 254 cut,
// 255 off; Scream Tracker (octave << 4) | semitone, 254 cut. -1 leaves a field empty.
struct VZTrackerCell {
  int note = -1;
  int instrument = 0;  // 1-based, 0 = none
  int volume = -1;     // volume column value
  char command = 0;    // 'A'..'Z', 0 = none
  uint8_t info = 0;
};

struct VZTrackerPattern {
  int rows = 64;
  int channels = 1;
  std::vector<VZTrackerCell> cells;  // rows x channels, row-major; filled on first use
  VZTrackerCell& at(int row, int channel);
};

struct VZTrackerSample {
  std::string name;
  std::vector<uint8_t> data;  // 8-bit: one byte a sample; 16-bit: little-endian pairs
  bool sixteenBit = false;
  bool loop = false;
  uint32_t loopBegin = 0;  // in samples
  uint32_t loopEnd = 0;    // in samples; 0 = the end
  uint8_t volume = 64;
  uint8_t globalVolume = 64;
  uint8_t pan = 32;
  uint32_t c5Speed = 8363;
  // Extra Impulse Tracker sample flag bits (4 stereo, 8 compressed) for damaged-input fixtures.
  uint8_t extraFlags = 0;
};

struct VZTrackerEnvelopeNode {
  int value = 64;
  int tick = 0;
};

struct VZTrackerInstrument {
  std::string name;
  int sample = 1;               // the sample every note plays, unless noteSample says otherwise
  std::vector<int> noteSample;  // optional: 120 entries, note -> sample
  bool envelopeOn = false;
  bool sustainOn = false;
  int sustainBegin = 0, sustainEnd = 0;
  int storedNodeCount = -1;  // -1: the node list's size (a fixture may store another count)
  std::vector<VZTrackerEnvelopeNode> envelope;
  uint8_t globalVolume = 128;
  uint8_t pan = 32;
};

struct VZTrackerModule {
  std::string name;
  int speed = 6;
  int tempo = 125;
  int globalVolume = -1;          // -1: 128 for Impulse Tracker, 64 for Scream Tracker
  bool useInstruments = false;    // Impulse Tracker
  bool oldEffects = false;        // Impulse Tracker
  bool fastVolumeSlides = false;  // Scream Tracker
  // Per channel: Impulse Tracker pan bytes (0..64, 100 surround, >= 128 off); Scream Tracker
  // channel settings (0..7 left, 8..15 right, 255 off). Channels not listed are off.
  std::vector<uint8_t> channels;
  std::vector<uint8_t> defaultPans;  // Scream Tracker: written when not empty (flag 252)
  std::vector<uint8_t> orders;
  std::vector<VZTrackerPattern> patterns;
  std::vector<VZTrackerSample> samples;
  std::vector<VZTrackerInstrument> instruments;
  // Impulse Tracker packing: reuse the channel's last mask and values where they repeat.
  bool packWithMemory = true;
};

std::vector<uint8_t> VZWriteImpulseTracker(const VZTrackerModule& module);
std::vector<uint8_t> VZWriteScreamTracker(const VZTrackerModule& module);
// A sine-like 8-bit test waveform of `length` samples (signed for Impulse Tracker,
// unsigned when `unsignedData`).
std::vector<uint8_t> VZTrackerTestWave(size_t length, bool unsignedData);
