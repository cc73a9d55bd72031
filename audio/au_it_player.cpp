// The Impulse Tracker pattern player: packed rows with last-value memory, note slots that
// song channels are given as they play, instrument note maps and volume envelopes with a
// sustain loop, linear slides, and the supported effects.
#include <cmath>
#include <mutex>

#include "audio/au_it.h"

namespace {
// Commands count from 1, so 'G' is 7 and 0 is left to mean no command.
inline uint8_t Cmd(char letter) { return uint8_t(letter - 'A' + 1); }

struct LinearTable {
  // Index 0 has no entry, so slides look up entry index - 1 only for an index of 1 or more.
  // The word before the table is a guard of the largest slide: a lookup at index 0 that read
  // it would jump the period far off, where stray memory (often 0, no slide) would hide it,
  // so the tests that pin "no slide" for an index of 0 see such a read.
  uint16_t guard = 0xFFFF;
  // The values are fractions of 8192. Entry 95 is 8192 * (2 - 1) = 8192, a whole octave, and entry
  // 0 is 59, a 96th of one. The largest, entry 254, still fits 16 bits.
  uint16_t v[255];
  LinearTable() {
    for (int k = 0; k < 255; ++k)
      v[k] = uint16_t(std::lround(8192.0 * (std::pow(2.0, (k + 1) / 96.0) - 1.0)));
  }
};
const LinearTable g_linearTable;

// Volume-column tone portamento speeds for the values 193..202.
const uint8_t kVolumePortaSpeeds[10] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 255};
}  // namespace

const uint16_t* AuImpulseTrackerPlayer::LinearSlideTable() { return g_linearTable.v; }

AuImpulseTrackerPlayer::AuImpulseTrackerPlayer() : m_linearTable(g_linearTable.v) {
  m_slideMultiplier = 4;
  for (int8_t& s : m_slotMap) s = -1;
}

bool AuImpulseTrackerPlayer::channelOn(int32_t c) const {
  return m_song != nullptr && c < m_songChannels && m_song->channels[c].enabled;
}

// With instruments a channel plays on whatever slot voiceForChannel gave it, or on none (-1).
// Without them channel and slot numbers are the same.
int32_t AuImpulseTrackerPlayer::slotFor(int32_t c) const {
  return itSong()->instrumentsUsed ? m_slotMap[c] : c;
}

void AuImpulseTrackerPlayer::resetToOrder(int32_t order) {
  // The lock stays empty without a mixer. With one it is held to the end, so nothing that takes
  // the audio mutex sees a half-reset player.
  std::unique_lock<AuAudioMutex> lock;
  if (m_mixer != nullptr) lock = std::unique_lock<AuAudioMutex>(m_mixer->audioMutex());
  if (m_mixer != nullptr) m_mixer->stopAll();
  for (AuChannelState& ch : m_channels) ch = AuChannelState();
  for (int8_t& s : m_slotMap) s = -1;
  for (uint8_t& p : m_channelPan) p = 0;
  const bool loaded = m_song != nullptr && m_song->isLoaded();
  if (loaded) {
    for (int c = 0; c < m_songChannels; ++c) {
      m_channelPan[c] = m_song->channels[c].pan;
      m_channels[c].pan = m_song->channels[c].pan;
      // Released and ended together mark a slot as free, so voiceForChannel can hand it out for
      // the first notes.
      m_channels[c].released = 1;
      m_channels[c].ended = 1;
    }
  }
  m_rowCount = 64;
  resetPosition(order);
  for (AuPatternEntry& e : m_entries) e = AuPatternEntry();
  for (LastValues& l : m_last) l = LastValues();
  m_rows = QVByteReader(nullptr, 0);
}

void AuImpulseTrackerPlayer::setMusicVolume(int32_t volume) {
  std::unique_lock<AuAudioMutex> lock;
  if (m_mixer != nullptr) lock = std::unique_lock<AuAudioMutex>(m_mixer->audioMutex());
  m_musicVolume = volume < 0 ? 0 : (volume > 256 ? 256 : volume);
  // The voices are set at once, so the change does not wait for the next tick.
  for (int s = 0; s < m_songChannels; ++s)
    if (AuMixerVoice* v = voiceFor(s)) v->setVolume(slotVolume(m_channels[s]));
}

void AuImpulseTrackerPlayer::startPattern(int32_t number) {
  m_pattern = number;
  m_row = 0;
  m_tick = 0;
  m_framesInTick = 0;
  // A pattern without data keeps these defaults and plays as 64 empty rows.
  m_rowCount = 64;
  m_rows = QVByteReader(nullptr, 0);
  // The packed rows' last values start afresh with every pattern.
  for (LastValues& l : m_last) l = LastValues();
  if (number < m_song->patternCount && number < AuSong::kMaxPatterns &&
      m_song->patterns[number].data != nullptr) {
    const AuSongPattern& p = m_song->patterns[number];
    m_rows = p.packedRows();
    m_rowCount = p.rows;
  }
}

// Each entry starts with a channel byte, and a zero byte ends the row. Bit 7 says that a new mask
// follows; otherwise the channel's last mask applies again.
void AuImpulseTrackerPlayer::unpackRow() {
  for (AuPatternEntry& e : m_entries) e = AuPatternEntry();
  while (m_rows.remaining() > 0) {
    uint8_t b = m_rows.u8();
    if (b == 0) return;
    // For example, 0x83 gives (131 - 1) & 63 = 2: channel 2 with a new mask. A later byte of 3
    // means channel 2 with the old one.
    int c = (b - 1) & 63;
    LastValues& last = m_last[c];
    AuPatternEntry& e = m_entries[c];
    uint8_t mask;
    if (b & 128) {
      if (m_rows.remaining() < 1) break;
      mask = m_rows.u8();
      last.mask = mask;
    } else {
      mask = last.mask;
    }
    // The bytes are counted before any is read, so an entry cut short is dropped whole. A mask of
    // 0x0B needs 1 + 1 + 2 = 4 bytes.
    size_t need = ((mask & 1) ? 1 : 0) + ((mask & 2) ? 1 : 0) + ((mask & 4) ? 1 : 0) + ((mask & 8) ? 2 : 0);
    if (need > m_rows.remaining()) break;
    if (mask & 1) last.note = m_rows.u8(), e.note = last.note;
    if (mask & 2) last.instrument = m_rows.u8(), e.instrument = last.instrument;
    // The volume is kept one higher so that 0 can mean none: a stored 64 becomes 65, and playNote
    // takes the 1 off again.
    if (mask & 4) last.volume = m_rows.u8(), e.volume = uint8_t(last.volume + 1);
    if (mask & 8) {
      last.command = m_rows.u8();
      last.info = m_rows.u8();
      e.command = last.command;
      e.info = last.info;
    }
    // The upper four bits repeat the channel's last values and use no bytes of their own.
    if (mask & 16) e.note = last.note;
    if (mask & 32) e.instrument = last.instrument;
    if (mask & 64) e.volume = uint8_t(last.volume + 1);
    if (mask & 128) e.command = last.command, e.info = last.info;
  }
  m_rows = QVByteReader(nullptr, 0);  // a row cut short by the data's end ends the pattern's data
}

void AuImpulseTrackerPlayer::processRow() {
  if (m_newPattern && !enterOrder()) return;
  noteRowStart();
  unpackRow();
  // All notes go before any effect, because a later channel's note can take an earlier channel's
  // slot. By the second loop the slots are settled, and a channel that lost its own has its
  // channelEffect skipped.
  for (int32_t c = 0; c < m_songChannels; ++c)
    if (channelOn(c)) playNote(c, true);
  for (int32_t c = 0; c < m_songChannels; ++c) {
    if (!channelOn(c)) continue;
    (void)songFlowEffect(m_entries[c].command, m_entries[c].info);
    channelEffect(c, true);
  }
  // This goes by slot, not by channel: a released slot must run out its envelope even when no
  // channel points to it any more.
  for (int32_t s = 0; s < m_songChannels; ++s) {
    updateEnvelope(s);
    applyChannel(s);
  }
}

void AuImpulseTrackerPlayer::processTick() {
  for (int32_t c = 0; c < m_songChannels; ++c) {
    if (!channelOn(c)) continue;
    // After the first tick playNote only carries on a tone portamento from the volume column.
    playNote(c, false);
    channelEffect(c, false);
  }
  for (int32_t s = 0; s < m_songChannels; ++s) {
    updateEnvelope(s);
    applyChannel(s);
  }
}

// Picks a slot for a new note: the channel's own if it has ended, then the first ended one, then
// the first released one, and last the channel's own even if busy. A channel without a slot gets
// -1 when all are held, and its note is dropped.
int32_t AuImpulseTrackerPlayer::voiceForChannel(int32_t c) {
  int32_t own = m_slotMap[c];
  int32_t chosen = -1;
  if (own >= 0 && m_channels[own].ended) chosen = own;
  for (int32_t s = 0; chosen < 0 && s < m_songChannels; ++s)
    if (m_channels[s].ended) chosen = s;
  for (int32_t s = 0; chosen < 0 && s < m_songChannels; ++s)
    if (m_channels[s].released) chosen = s;
  if (chosen < 0) chosen = own;
  if (chosen < 0) return -1;
  // A slot belongs to one channel at a time. Without this the former owner's effects would bend
  // the new note.
  for (int32_t k = 0; k < kChannels; ++k)
    if (k != c && m_slotMap[k] == chosen) m_slotMap[k] = -1;
  m_slotMap[c] = int8_t(chosen);
  m_channels[chosen].pan = m_channelPan[c];
  return chosen;
}

void AuImpulseTrackerPlayer::playNote(int32_t c, bool firstTick) {
  const AuPatternEntry& e = m_entries[c];
  const AuImpulseTrackerSong* song = itSong();
  const bool instruments = song->instrumentsUsed != 0;
  const int32_t vol = e.volume != 0 ? e.volume - 1 : -1;
  const bool volumePorta = vol >= 193 && vol <= 202;
  // Under a tone portamento the note is only a target, so the sounding note goes on and no slot is
  // given out.
  const bool noteOn = e.note >= 1 && e.note <= 119 && e.command != Cmd('G') && !volumePorta;
  int32_t slot = slotFor(c);
  if (firstTick) {
    if (noteOn) {
      // Ending the old note first makes voiceForChannel pick this same slot again.
      if (slot >= 0) m_channels[slot].released = m_channels[slot].ended = 1;
      slot = instruments ? voiceForChannel(c) : c;
    }
    if (slot < 0) return;
    AuChannelState& ch = m_channels[slot];
    if (e.instrument != 0) {
      int32_t candidate = 0;
      if (instruments) {
        if (const AuInstrument* in = song->instrument(e.instrument)) {
          ch.instrument = e.instrument;
          // An instrument without a note is looked up with the note last played: octave 5,
          // semitone 0 is note 60.
          int32_t note = (e.note >= 1 && e.note <= 119) ? e.note : ch.octave * 12 + ch.semitone;
          candidate = note < 120 ? in->sampleMap[note] : 0;
          if (e.command != Cmd('G') && !volumePorta) ch.envelopeTick = 0, ch.envelopeNode = 0;
        }
      } else {
        candidate = e.instrument;
      }
      const AuSongSample* s = candidate <= song->sampleCount ? song->sample(candidate) : nullptr;
      // A missing or empty sample leaves the old one and its volume in place. The voice is not
      // touched here, so an instrument alone resets the volume while the current sample plays on.
      if (s != nullptr && s->length != 0) {
        ch.sample = uint8_t(candidate);
        ch.volume = s->volume;
      }
    }
    AuMixerVoice* voice = voiceFor(slot);
    if (noteOn) {
      ch.semitone = uint8_t(e.note % 12);
      ch.octave = uint8_t(e.note / 12);
      // Each octave up halves the period. Note 61 is octave 5, semitone 1: the table value times
      // 16, shifted right by 5, which is half the table value.
      ch.period = int16_t((int32_t(m_periodTable[ch.semitone]) * 16) >> ch.octave);
      // A new note starts its envelope afresh, with or without an instrument on the row.
      ch.envelopeTick = 0;
      ch.envelopeNode = 0;
      // With instruments voiceForChannel has already set the pan.
      if (!instruments) ch.pan = m_channelPan[c];
      const AuSongSample* s = ch.sample != 0 ? song->sample(ch.sample) : nullptr;
      if (voice != nullptr) {
        if (s != nullptr) {
          voice->setSample(s->start, s->end, s->loopStart, s->periodFactor, s->format);
          voice->setPan(ch.pan);
          voice->playNote(ch.octave, ch.semitone);
        } else {
          voice->stop();
        }
      }
      ch.released = 0;
      ch.ended = 0;
    } else if (e.note == 254) {
      // Note 254 silences the voice and frees the slot at once, with no envelope tail.
      ch.released = ch.ended = 1;
      if (voice != nullptr) voice->stop();
    } else if (e.note == 255) {
      // Note 255 only lets go: updateEnvelope leaves the sustain loop and frees the slot when the
      // envelope runs out, or straight away if there is none.
      ch.released = 1;
    }
  }
  if (slot < 0 || vol < 0) return;
  AuChannelState& ch = m_channels[slot];
  if (vol <= 64) {
    // This comes after the sample's default volume was set, so the volume column wins.
    if (firstTick) ch.volume = int16_t(vol);
  } else if (volumePorta) {
    // A value of 198 gives entry 5, a speed of 16. The speed 0 of value 193 goes on with the
    // remembered one.
    uint8_t speed = kVolumePortaSpeeds[vol - 193];
    linearTonePortamento(ch, firstTick ? e.note : 0, speed);
  }
}

void AuImpulseTrackerPlayer::channelEffect(int32_t c, bool firstTick) {
  const AuPatternEntry& e = m_entries[c];
  int32_t slot = slotFor(c);
  if (slot < 0) return;
  AuChannelState& ch = m_channels[slot];
  AuMixerVoice* voice = voiceFor(slot);
  // An empty command of 0 becomes '@' and falls through to the default.
  switch (e.command + 'A' - 1) {
    case 'D': itVolumeSlide(ch, e.info, firstTick); break;
    case 'E': linearPortamento(ch, true, e.info, firstTick); break;
    case 'F': linearPortamento(ch, false, e.info, firstTick); break;
    case 'G':
      // The target note is taken on the first tick only.
      linearTonePortamento(ch, firstTick ? e.note : 0, e.info);
      break;
    case 'H': {
      // On the first tick of a song without old effects the depth is a quarter of the
      // info's and the vibrato steps at once.
      const bool newForm = firstTick && !itSong()->oldEffects();
      uint8_t info = e.info;
      // Only the depth shrinks: 0x48 becomes 0x42.
      if (newForm) info = uint8_t((info & 0xF0) | ((info & 15) >> 2));
      vibrato(ch, voice, info, firstTick);
      if (newForm) vibratoStep(ch, voice);
      break;
    }
    case 'K':
      itVolumeSlide(ch, e.info, firstTick);
      // The info byte belongs to the volume slide, so the vibrato is given 0.
      vibrato(ch, voice, 0, firstTick);
      break;
    case 'O':
      if (firstTick) sampleOffset(voice, e.info);
      break;
    case 'S': special(voice, e.info, firstTick, &m_channelPan[c]); break;
    default: break;
  }
}

// The order of the tests matters: 0x0F is a plain slide down by 15 on each tick, while 0xF3 goes
// down by 3 on the first tick only. 0xFF meets the x test first and counts as a fine slide down.
void AuImpulseTrackerPlayer::itVolumeSlide(AuChannelState& ch, uint8_t info, bool firstTick) {
  if (info != 0) ch.volumeSlideMemory = info;
  info = ch.volumeSlideMemory;
  int32_t x = info >> 4, y = info & 15;
  int32_t delta = 0;
  if (x == 0)
    delta = -y;
  else if (y == 0)
    delta = x;
  else if (x == 15)
    delta = firstTick ? -y : 0;
  else if (y == 15)
    delta = firstTick ? x : 0;
  // The sum is done in half steps, rounded up on even ticks and down on odd ones, so odd amounts
  // are not lost. A slide down by 3 from 40 gives 39 on an even tick and 37 on the next: 3 in two
  // ticks.
  int32_t v2 = ch.volume * 2 + delta;
  v2 = v2 < 0 ? 0 : (v2 > 128 ? 128 : v2);
  ch.volume = int16_t((m_tick & 1) ? v2 / 2 : (v2 + 1) / 2);
}

void AuImpulseTrackerPlayer::linearSlide(AuChannelState& ch, bool down, int32_t index, int32_t limit) {
  // Index 0 has no table entry: there is no slide to make.
  if (index <= 0 || index > 255 || ch.period <= 0) return;
  // At index 96 the entry is 8192, so a period of 1000 becomes 2000 going down and 500 going up.
  // The limit stops the slide, which lets a tone portamento land exactly on its target.
  int64_t t = m_linearTable[index - 1];
  int64_t p = ch.period;
  if (down) {
    p += (t * p) >> 13;
    if (p > limit) p = limit;
  } else {
    p = p * 8192 / (t + 8192);
    if (p < limit) p = limit;
  }
  ch.period = int16_t(p);
}

void AuImpulseTrackerPlayer::linearPortamento(AuChannelState& ch, bool down, uint8_t info, bool firstTick) {
  // The first tick only stores the speed; the period moves on later ticks. An info of 0 keeps the
  // speed from before.
  if (firstTick) {
    if (info != 0) ch.slideMemory = int16_t(info * m_slideMultiplier);
    return;
  }
  int32_t index = ch.slideMemory / m_slideMultiplier;
  // Speeds from 0xE0 up are remembered but move nothing here.
  if (index >= 0xE0) return;
  linearSlide(ch, down, index, down ? 27392 : 56);
}

// Shares its speed memory with the plain slides, but moves on the first tick too. A note of 0
// keeps the target already set.
void AuImpulseTrackerPlayer::linearTonePortamento(AuChannelState& ch, uint8_t note, uint8_t info) {
  if (note >= 1 && note <= 119) ch.target = (int32_t(m_periodTable[note % 12]) * 16) >> (note / 12);
  if (info != 0) ch.slideMemory = int16_t(info * m_slideMultiplier);
  if (ch.target <= 0 || ch.period <= 0) return;
  int32_t index = ch.slideMemory / m_slideMultiplier;
  // A larger period is a lower pitch, so a period below the target slides down in pitch to reach
  // it.
  if (ch.period < ch.target)
    linearSlide(ch, true, index, ch.target);
  else if (ch.period > ch.target)
    linearSlide(ch, false, index, ch.target);
}

void AuImpulseTrackerPlayer::updateEnvelope(int32_t slot) {
  AuChannelState& ch = m_channels[slot];
  const AuImpulseTrackerSong* song = itSong();
  const AuInstrument* in = song->instrumentsUsed ? song->instrument(ch.instrument) : nullptr;
  // Without an envelope the slot stays at the full 64, and a release ends it at once.
  if (in == nullptr || !(in->envelope.flags & 1)) {
    ch.envelopeValue = 64;
    if (ch.released) ch.ended = 1;
    return;
  }
  const AuEnvelope& env = in->envelope;
  const int32_t count = env.count;
  int32_t k = ch.envelopeNode;
  int32_t t = ch.envelopeTick;
  bool set = false;
  // Afterwards k is the next node to reach. When nodes share a tick all are passed, and the last
  // one's value counts.
  while (k < count && t == env.nodes[k].tick) {
    ch.envelopeValue = uint8_t(env.nodes[k].value);
    ++k;
    set = true;
  }
  const bool holding = (env.flags & 4) && !ch.released;
  // Until the release, passing the sustain end jumps back to the node and tick of its start. If
  // both are node 1 at tick 10, every following tick returns to 10 and the value holds. This is
  // tested before the end of the envelope, so a held note does not end when the loop includes the
  // last node.
  if (holding && k > env.sustainEnd) {
    k = env.sustainBegin + 1;
    t = env.nodes[env.sustainBegin].tick;
    ch.envelopeValue = uint8_t(env.nodes[env.sustainBegin].value);
    set = true;
  } else if (k >= count) {
    ch.ended = 1;
  }
  // Between nodes the value runs in a straight line: from 64 at tick 0 to 0 at tick 10, tick 5
  // gives 64 - 64 * 5 / 10 = 32. Nodes that do not move forward in time keep the earlier value,
  // which also avoids a division by zero.
  if (!set && k > 0 && k < count) {
    const AuEnvelopeNode& a = env.nodes[k - 1];
    const AuEnvelopeNode& b = env.nodes[k];
    int32_t span = int32_t(b.tick) - int32_t(a.tick);
    int32_t into = t - int32_t(a.tick);
    if (span <= 0 || into < 0)
      ch.envelopeValue = uint8_t(a.value);
    else
      ch.envelopeValue = uint8_t(a.value + (b.value - a.value) * into / span);
  }
  ch.envelopeNode = uint8_t(k);
  // The tick stays at 65535 instead of wrapping to 0.
  ch.envelopeTick = uint16_t(t < 65535 ? t + 1 : t);
}

// With a global volume of 128, a channel volume of 64 and full music volume, the inner value is
// 64; an envelope at 32 halves that to 32.
int16_t AuImpulseTrackerPlayer::slotVolume(const AuChannelState& ch) const {
  if (ch.volume == 0) return 0;
  int32_t inner = (int32_t(m_song->globalVolume) * ch.volume / 128) * m_musicVolume / 256;
  return int16_t(int32_t(ch.envelopeValue) * inner / 64);
}

void AuImpulseTrackerPlayer::applyChannel(int32_t slot) {
  AuMixerVoice* voice = voiceFor(slot);
  if (voice == nullptr) return;
  const AuChannelState& ch = m_channels[slot];
  // A free slot whose envelope ended at 0 can never sound again: stop mixing its voice.
  if (ch.ended && ch.envelopeValue == 0 && voice->isPlaying()) voice->stop();
  voice->setVolume(slotVolume(ch));
  // The voice is given twice the period kept here. A period of 0 means that no note has set one,
  // so the voice's is left alone.
  if (ch.period > 0) voice->setPeriod(ch.period * 2);
}
