// The tracker module writers: lay out the published Impulse Tracker and Scream Tracker 3
// formats, little-endian, from a VZTrackerModule, packing the patterns as each format does.
#include "content/tool/tracker_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/qv_bytes.h"

// Builds complete module files in memory as byte vectors. Each writer lays down a fixed-size
// header, the order list and zeroed offset tables, then appends the blocks and patches each one's
// position into its table entry once it is known. Sample data comes last, so the writers remember
// where the sample headers lie and fill in the data positions at the end. Blocks are addressed by
// index into the vector, since growing it may move its storage. Patterns are read through at(),
// which sizes the cell grid on demand and checks neither row nor channel.
VZTrackerCell& VZTrackerPattern::at(int row, int channel) {
  // A changed grid size keeps the old cells at their flat index: going from 1 channel to 2 turns
  // the cell of row 1 into row 0, channel 1. The resize also invalidates references handed out
  // earlier, so set rows and channels before filling cells.
  if (cells.size() != size_t(rows) * size_t(channels)) cells.resize(size_t(rows) * size_t(channels));
  return cells[size_t(row) * size_t(channels) + size_t(channel)];
}

std::vector<uint8_t> VZTrackerTestWave(size_t length, bool unsignedData) {
  std::vector<uint8_t> out(length);
  for (size_t i = 0; i < length; ++i) {
    // One cycle takes 32 samples with a peak of 100. Sample 8 is 100, stored as 228 when unsigned;
    // sample 24 is -100, stored as 28 unsigned or as the two's complement byte 156.
    int v = int(std::lround(100.0 * std::sin(6.283185307179586 * double(i) / 32.0)));
    out[i] = uint8_t(unsignedData ? v + 128 : v);
  }
  return out;
}

namespace {

// Cuts the text at the field size and writes no terminator. Callers pass a size that leaves a zero
// byte behind the text, and b must already reach past the field.
void PutText(std::vector<uint8_t>& b, size_t at, const std::string& s, size_t field) {
  for (size_t i = 0; i < field && i < s.size(); ++i) b[at + i] = uint8_t(s[i]);
}

// Pads with zeros up to the next multiple of `to`; a size that is already a multiple stays as it
// is.
void Align(std::vector<uint8_t>& b, size_t to) {
  while (b.size() % to) b.push_back(0);
}

bool CellEmpty(const VZTrackerCell& c) {
  // An info byte without a command does not count, so such a cell is dropped from the packed
  // pattern.
  return c.note < 0 && c.instrument == 0 && c.volume < 0 && c.command == 0;
}

// Each used cell becomes a channel byte, a mask byte if needed, then the values. The low four mask
// bits announce values that follow, the high four repeat the channel's last ones. Note 60 in
// channel 0 on three rows packs as 129 1 60 0, then 129 16 0, then 1 0.
std::vector<uint8_t> PackItPattern(const VZTrackerPattern& pat, bool memory) {
  struct Last {
    // -1 matches no real mask or value, so a channel's first use in a pattern is written in full.
    // The memory lasts across rows but starts afresh with each pattern.
    int mask = -1, note = -1, instrument = -1, volume = -1, command = -1, info = -1;
  } last[64];
  std::vector<uint8_t> out;
  // A copy, because at() is not const and may resize the cells.
  VZTrackerPattern p = pat;
  for (int r = 0; r < p.rows; ++r) {
    for (int c = 0; c < p.channels && c < 64; ++c) {
      const VZTrackerCell& cell = p.at(r, c);
      if (CellEmpty(cell)) continue;
      Last& l = last[c];
      int mask = 0;
      std::vector<uint8_t> fields;
      if (cell.note >= 0) {
        if (memory && cell.note == l.note)
          mask |= 16;
        else
          mask |= 1, fields.push_back(uint8_t(cell.note)), l.note = cell.note;
      }
      if (cell.instrument > 0) {
        if (memory && cell.instrument == l.instrument)
          mask |= 32;
        else
          mask |= 2, fields.push_back(uint8_t(cell.instrument)), l.instrument = cell.instrument;
      }
      if (cell.volume >= 0) {
        if (memory && cell.volume == l.volume)
          mask |= 64;
        else
          mask |= 4, fields.push_back(uint8_t(cell.volume)), l.volume = cell.volume;
      }
      if (cell.command != 0) {
        int cmd = cell.command - 'A' + 1;
        // Command and info are remembered as a pair: D02 after D01 writes both bytes again.
        if (memory && cmd == l.command && cell.info == l.info) {
          mask |= 128;
        } else {
          mask |= 8;
          fields.push_back(uint8_t(cmd));
          fields.push_back(cell.info);
          l.command = cmd;
          l.info = cell.info;
        }
      }
      // Only the mask byte is saved here. With an unchanged mask that announces new values, those
      // values still follow the bare channel byte.
      if (memory && mask == l.mask) {
        out.push_back(uint8_t(c + 1));
      } else {
        out.push_back(uint8_t((c + 1) | 128));
        out.push_back(uint8_t(mask));
        l.mask = mask;
      }
      out.insert(out.end(), fields.begin(), fields.end());
    }
    // Ends the row. It can't be mistaken for a cell, as channel bytes start at 1.
    out.push_back(0);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> VZWriteImpulseTracker(const VZTrackerModule& m) {
  std::vector<uint8_t> b(192, 0);
  std::memcpy(b.data(), "IMPM", 4);
  PutText(b, 4, m.name, 25);
  // Without useInstruments the count is 0, so the instrument list is ignored and gets no table
  // entries; the flag bit 4 set below agrees with this.
  const size_t ords = m.orders.size(), ins = m.useInstruments ? m.instruments.size() : 0,
               smp = m.samples.size(), pats = m.patterns.size();
  QVPutU16LE(&b[30], 0x1004);
  QVPutU16LE(&b[32], uint16_t(ords));
  QVPutU16LE(&b[34], uint16_t(ins));
  QVPutU16LE(&b[36], uint16_t(smp));
  QVPutU16LE(&b[38], uint16_t(pats));
  QVPutU16LE(&b[40], 0x0214);
  QVPutU16LE(&b[42], 0x0214);
  QVPutU16LE(&b[44], uint16_t(1 | 8 | (m.useInstruments ? 4 : 0) | (m.oldEffects ? 16 : 0)));
  b[48] = uint8_t(m.globalVolume < 0 ? 128 : m.globalVolume);
  b[49] = 48;
  b[50] = uint8_t(m.speed);
  b[51] = uint8_t(m.tempo);
  b[52] = 128;
  for (int c = 0; c < 64; ++c) {
    b[64 + c] = c < int(m.channels.size()) ? m.channels[size_t(c)] : uint8_t(160);
    b[128 + c] = 64;
  }
  // Orders are copied as given, so an end marker such as 255 has to be in the list already.
  b.insert(b.end(), m.orders.begin(), m.orders.end());
  const size_t insTable = b.size();
  // One run of 32-bit file offsets: instruments, then samples, then patterns.
  b.resize(b.size() + 4 * (ins + smp + pats), 0);
  const size_t smpTable = insTable + 4 * ins, patTable = smpTable + 4 * smp;

  for (size_t i = 0; i < ins; ++i) {
    const VZTrackerInstrument& in = m.instruments[i];
    size_t at = b.size();
    QVPutU32LE(&b[insTable + 4 * i], uint32_t(at));
    b.resize(at + 554, 0);
    std::memcpy(&b[at], "IMPI", 4);
    b[at + 23] = 60;
    b[at + 24] = in.globalVolume;
    b[at + 25] = in.pan;
    QVPutU16LE(&b[at + 28], 0x0214);
    PutText(b, at + 32, in.name, 25);
    b[at + 60] = 0xFF;
    QVPutU16LE(&b[at + 62], 0xFFFF);
    for (int n = 0; n < 120; ++n) {
      // The note map counts only with exactly 120 entries; otherwise every note plays in.sample.
      // Each note maps to itself, so nothing is transposed.
      int s = in.noteSample.size() == 120 ? in.noteSample[size_t(n)] : in.sample;
      b[at + 64 + 2 * size_t(n)] = uint8_t(n);
      b[at + 65 + 2 * size_t(n)] = uint8_t(s);
    }
    size_t e = at + 304;
    b[e] = uint8_t((in.envelopeOn ? 1 : 0) | (in.sustainOn ? 4 : 0));
    b[e + 1] = uint8_t(in.storedNodeCount >= 0 ? in.storedNodeCount : int(in.envelope.size()));
    b[e + 4] = uint8_t(in.sustainBegin);
    b[e + 5] = uint8_t(in.sustainEnd);
    // A node takes three bytes, the value and a 16-bit tick, so node 1 starts at e + 9. Nodes past
    // the 25th are not written.
    for (size_t k = 0; k < in.envelope.size() && k < 25; ++k) {
      b[e + 6 + 3 * k] = uint8_t(in.envelope[k].value);
      QVPutU16LE(&b[e + 7 + 3 * k], uint16_t(in.envelope[k].tick));
    }
  }
  std::vector<size_t> smpHeaders(smp);
  for (size_t i = 0; i < smp; ++i) {
    const VZTrackerSample& s = m.samples[i];
    size_t at = b.size();
    smpHeaders[i] = at;
    QVPutU32LE(&b[smpTable + 4 * i], uint32_t(at));
    b.resize(at + 80, 0);
    std::memcpy(&b[at], "IMPS", 4);
    // Lengths and loop points count frames, not bytes: 100 bytes of 16-bit data are 50 frames.
    const uint32_t frames = uint32_t(s.sixteenBit ? s.data.size() / 2 : s.data.size());
    b[at + 17] = s.globalVolume;
    b[at + 18] = uint8_t((frames ? 1 : 0) | (s.sixteenBit ? 2 : 0) | (s.loop ? 16 : 0) | s.extraFlags);
    b[at + 19] = s.volume;
    PutText(b, at + 20, s.name, 25);
    b[at + 46] = 1;
    b[at + 47] = s.pan;
    QVPutU32LE(&b[at + 48], frames);
    QVPutU32LE(&b[at + 52], s.loopBegin);
    QVPutU32LE(&b[at + 56], s.loopEnd ? s.loopEnd : frames);
    QVPutU32LE(&b[at + 60], s.c5Speed);
  }
  for (size_t p = 0; p < pats; ++p) {
    std::vector<uint8_t> packed = PackItPattern(m.patterns[p], m.packWithMemory);
    size_t at = b.size();
    QVPutU32LE(&b[patTable + 4 * p], uint32_t(at));
    b.resize(at + 8, 0);
    // The stored length leaves out the 8-byte pattern header, unlike the Scream Tracker length
    // below.
    QVPutU16LE(&b[at], uint16_t(packed.size()));
    QVPutU16LE(&b[at + 2], uint16_t(m.patterns[p].rows));
    b.insert(b.end(), packed.begin(), packed.end());
  }
  for (size_t i = 0; i < smp; ++i) {
    // Fills the data offset left at zero in the sample header, now that the patterns before it
    // have their final size.
    QVPutU32LE(&b[smpHeaders[i] + 72], uint32_t(b.size()));
    b.insert(b.end(), m.samples[i].data.begin(), m.samples[i].data.end());
  }
  return b;
}

// Same order of blocks as the Impulse Tracker writer, but positions are stored in units of 16
// bytes, so every block that is pointed to must start on a multiple of 16.
std::vector<uint8_t> VZWriteScreamTracker(const VZTrackerModule& m) {
  std::vector<uint8_t> b(96, 0);
  PutText(b, 0, m.name, 27);
  b[28] = 0x1A;
  b[29] = 16;
  const size_t ords = m.orders.size(), smp = m.samples.size(), pats = m.patterns.size();
  QVPutU16LE(&b[32], uint16_t(ords));
  QVPutU16LE(&b[34], uint16_t(smp));
  QVPutU16LE(&b[36], uint16_t(pats));
  QVPutU16LE(&b[38], uint16_t(m.fastVolumeSlides ? 64 : 0));
  QVPutU16LE(&b[40], 0x1320);
  QVPutU16LE(&b[42], 2);
  std::memcpy(&b[44], "SCRM", 4);
  b[48] = uint8_t(m.globalVolume < 0 ? 64 : m.globalVolume);
  b[49] = uint8_t(m.speed);
  b[50] = uint8_t(m.tempo);
  b[51] = 0x80 | 48;
  b[52] = 16;
  b[53] = m.defaultPans.empty() ? 0 : 252;
  for (int c = 0; c < 32; ++c) b[64 + c] = c < int(m.channels.size()) ? m.channels[size_t(c)] : uint8_t(255);
  b.insert(b.end(), m.orders.begin(), m.orders.end());
  const size_t insTable = b.size();
  b.resize(b.size() + 2 * (smp + pats), 0);
  const size_t patTable = insTable + 2 * smp;
  // The 32 pan bytes directly follow the tables, before any alignment, and must be present exactly
  // when byte 53 is 252.
  if (!m.defaultPans.empty()) {
    for (int c = 0; c < 32; ++c) b.push_back(c < int(m.defaultPans.size()) ? m.defaultPans[size_t(c)] : 0);
  }
  std::vector<size_t> headers(smp);
  for (size_t i = 0; i < smp; ++i) {
    const VZTrackerSample& s = m.samples[i];
    Align(b, 16);
    size_t at = b.size();
    headers[i] = at;
    // With 2 orders, 1 sample, 1 pattern and no pans the tables end at 96 + 2 + 4 = 102; the
    // header moves to 112 and is stored as 7.
    QVPutU16LE(&b[insTable + 2 * i], uint16_t(at / 16));
    b.resize(at + 80, 0);
    b[at] = 1;
    QVPutU32LE(&b[at + 16], uint32_t(s.data.size()));
    QVPutU32LE(&b[at + 20], s.loopBegin);
    QVPutU32LE(&b[at + 24], s.loopEnd ? s.loopEnd : uint32_t(s.data.size()));
    b[at + 28] = s.volume;
    b[at + 31] = uint8_t((s.loop ? 1 : 0) | (s.sixteenBit ? 4 : 0));
    QVPutU32LE(&b[at + 32], s.c5Speed);
    PutText(b, at + 48, s.name, 27);
    std::memcpy(&b[at + 76], "SCRS", 4);
  }
  for (size_t p = 0; p < pats; ++p) {
    VZTrackerPattern pat = m.patterns[p];
    std::vector<uint8_t> packed;
    // Always emits 64 rows. A shorter pattern is filled up with empty rows of one zero byte each,
    // and rows from 64 on are dropped.
    for (int r = 0; r < 64; ++r) {
      for (int c = 0; r < pat.rows && c < pat.channels && c < 32; ++c) {
        const VZTrackerCell& cell = pat.at(r, c);
        if (CellEmpty(cell)) continue;
        // The low five bits hold the channel, the rest say what follows: channel 3 with a note and
        // a volume gives 3 + 32 + 64 = 99.
        uint8_t what = uint8_t(c);
        if (cell.note >= 0 || cell.instrument > 0) what |= 32;
        if (cell.volume >= 0) what |= 64;
        if (cell.command != 0) what |= 128;
        packed.push_back(what);
        if (what & 32) {
          // Note and instrument share one flag, so an instrument alone needs 255 in the note's
          // place.
          packed.push_back(uint8_t(cell.note >= 0 ? cell.note : 255));
          packed.push_back(uint8_t(cell.instrument));
        }
        if (what & 64) packed.push_back(uint8_t(cell.volume));
        if (what & 128) {
          packed.push_back(uint8_t(cell.command - 'A' + 1));
          packed.push_back(cell.info);
        }
      }
      packed.push_back(0);
    }
    Align(b, 16);
    size_t at = b.size();
    QVPutU16LE(&b[patTable + 2 * p], uint16_t(at / 16));
    b.resize(at + 2, 0);
    // This length includes its own two bytes.
    QVPutU16LE(&b[at], uint16_t(packed.size() + 2));
    b.insert(b.end(), packed.begin(), packed.end());
  }
  for (size_t i = 0; i < smp; ++i) {
    Align(b, 16);
    uint32_t seg = uint32_t(b.size() / 16);
    // The position is split into a high byte followed by a little-endian low word: unit 0x12345 is
    // stored as 01 45 23.
    b[headers[i] + 13] = uint8_t(seg >> 16);
    QVPutU16LE(&b[headers[i] + 14], uint16_t(seg));
    b.insert(b.end(), m.samples[i].data.begin(), m.samples[i].data.end());
  }
  return b;
}
