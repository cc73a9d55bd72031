// The Scream Tracker 3 pattern player: unpacks each row, starts notes on the channel voices
// and carries out the supported effects on the first and the later ticks of a row.
#include <mutex>

#include "audio/au_s3m.h"

namespace {
// Turns packed pattern rows into calls on the channel voices. processRow unpacks the next row into
// m_entries, then starts each enabled channel's note and runs its effect; processTick runs the
// effects again from the same entries, so these must stay unchanged until the next row. m_rows
// keeps the read position between rows and gives nothing until startPattern points it at a
// pattern. Channel state outlives the row, so a note without an instrument reuses the channel's
// last sample.
inline uint8_t Cmd(char letter) { return uint8_t(letter - 'A' + 1); }
}  // namespace

AuScreamTrackerPlayer::AuScreamTrackerPlayer() { m_slideMultiplier = 4; }

bool AuScreamTrackerPlayer::channelOn(int32_t c) const {
  return m_song != nullptr && c < m_songChannels && m_song->channels[c].enabled;
}

void AuScreamTrackerPlayer::resetToOrder(int32_t order) {
  std::unique_lock<AuAudioMutex> lock;
  // Held to the end of the function, so stopping the voices and resetting the channels is one step
  // for other holders of this mutex.
  if (m_mixer != nullptr) lock = std::unique_lock<AuAudioMutex>(m_mixer->audioMutex());
  if (m_mixer != nullptr) m_mixer->stopAll();
  for (AuChannelState& ch : m_channels) ch = AuChannelState();
  const bool loaded = m_song != nullptr && m_song->isLoaded();
  if (loaded)
    for (int c = 0; c < m_songChannels; ++c) m_channels[c].pan = m_song->channels[c].pan;
  resetPosition(order);
  if (loaded) m_globalVolume = m_song->globalVolume;
  for (AuPatternEntry& e : m_entries) e = AuPatternEntry();
  m_rows = QVByteReader(nullptr, 0);
}

void AuScreamTrackerPlayer::startPattern(int32_t number) {
  m_pattern = number;
  m_row = 0;
  m_tick = 0;
  m_framesInTick = 0;
  m_rows = QVByteReader(nullptr, 0);
  // A number at or past patternCount, or a pattern without data, leaves the reader empty, and its
  // rows play as blank ones.
  if (number < m_song->patternCount && number < AuSong::kMaxPatterns &&
      m_song->patterns[number].data != nullptr) {
    m_rows = m_song->patterns[number].packedRows();
  }
}

void AuScreamTrackerPlayer::unpackRow() {
  // A packed row lists only some channels; without this the others would repeat their previous
  // entry.
  for (AuPatternEntry& e : m_entries) e = AuPatternEntry();
  while (m_rows.remaining() > 0) {
    uint8_t b = m_rows.u8();
    if (b == 0) return;
    // The low five bits pick the channel and the top three say which fields follow: 0xA3 is
    // channel 3 with note, instrument, command and info, so need is 4.
    size_t need = ((b & 32) ? 2 : 0) + ((b & 64) ? 1 : 0) + ((b & 128) ? 2 : 0);
    if (need > m_rows.remaining()) {
      m_rows = QVByteReader(nullptr, 0);  // a row cut short by the data's end ends the pattern's data
      return;
    }
    AuPatternEntry& e = m_entries[b & 31];
    if (b & 32) {
      e.note = m_rows.u8();
      e.instrument = m_rows.u8();
    }
    // A stored 255 wraps to 0 and so counts as no volume.
    if (b & 64) e.volume = uint8_t(m_rows.u8() + 1);
    if (b & 128) {
      e.command = m_rows.u8();
      e.info = m_rows.u8();
    }
  }
}

void AuScreamTrackerPlayer::processRow() {
  if (m_newPattern && !enterOrder()) return;
  noteRowStart();
  unpackRow();
  for (int32_t c = 0; c < m_songChannels; ++c) {
    if (!channelOn(c)) continue;
    // The note goes first, so that a sample offset on this row acts on the newly set sample.
    playNote(c);
    channelEffect(c, true);
  }
}

void AuScreamTrackerPlayer::processTick() {
  for (int32_t c = 0; c < m_songChannels; ++c)
    if (channelOn(c)) channelEffect(c, false);
}

void AuScreamTrackerPlayer::playNote(int32_t c) {
  const AuPatternEntry& e = m_entries[c];
  AuChannelState& ch = m_channels[c];
  AuMixerVoice* voice = voiceFor(c);
  if (e.instrument != 0 && e.instrument <= m_song->instrumentCount) {
    const AuSongSample* s = m_song->sample(e.instrument);
    // An instrument without sample data is ignored, and the channel keeps its earlier sample and
    // volume.
    if (s != nullptr && s->length != 0) {
      ch.sample = e.instrument;
      ch.volume = s->volume;
      if (voice != nullptr) voice->setVolume(scaledVolume(m_globalVolume, 64, ch.volume));
    }
  }
  // With G the note is not started here; channelEffect passes it to tonePortamento. The low nibble
  // indexes the period table, hence the limit of 12.
  if (e.note >= 1 && e.note <= 253 && e.command != Cmd('G') && (e.note & 15) < 12) {
    const AuSongSample* s = m_song->sample(ch.sample);
    if (s != nullptr && ch.sample != 0) {
      ch.semitone = uint8_t(e.note & 15);
      ch.octave = uint8_t(e.note >> 4);
      // Each octave halves the period: note 0x45 is octave 4, semitone 5, so a table value of 1000
      // gives 1000 * 16 >> 5 = 500.
      ch.period = int16_t((int32_t(m_periodTable[ch.semitone]) * 16) >> (ch.octave + 1));
      if (voice != nullptr) {
        voice->setSample(s->start, s->end, s->loopStart, s->periodFactor, s->format);
        voice->setPan(ch.pan);
        voice->playNote(ch.octave + 1, ch.semitone);
      }
    }
  } else if (e.note == 254) {
    if (voice != nullptr) voice->stop();
  }
  if (e.volume != 0) {
    // Comes after the sample's default volume and so overrides it; a stored 70 arrives as 71 and
    // is capped at 64.
    int32_t v = (e.volume - 1) & 127;
    ch.volume = int16_t(v > 64 ? 64 : v);
    if (voice != nullptr) voice->setVolume(scaledVolume(m_globalVolume, 64, ch.volume));
  }
  if (voice != nullptr && ch.period > 0) voice->setPeriod(ch.period * 2);
}

void AuScreamTrackerPlayer::channelEffect(int32_t c, bool firstTick) {
  const AuPatternEntry& e = m_entries[c];
  if (firstTick && songFlowEffect(e.command, e.info)) return;
  AuChannelState& ch = m_channels[c];
  AuMixerVoice* voice = voiceFor(c);
  // Maps the command back to its letter: 4 gives 'D', and 0 gives '@', which matches no case.
  switch (e.command + 'A' - 1) {
    case 'D': volumeSlide(ch, voice, e.info, firstTick); break;
    case 'E': portamento(ch, voice, true, e.info, firstTick); break;
    case 'F': portamento(ch, voice, false, e.info, firstTick); break;
    case 'G': tonePortamento(ch, voice, e.note, e.info, firstTick); break;
    case 'H': vibrato(ch, voice, e.info, firstTick); break;
    case 'K':
      volumeSlide(ch, voice, e.info, firstTick);
      vibrato(ch, voice, 0, firstTick);
      break;
    case 'O':
      if (firstTick) sampleOffset(voice, e.info);
      break;
    case 'S': special(voice, e.info, firstTick, &ch.pan); break;
    case 'V':
      // Sounding voices are not touched here; the new level counts from the next scaledVolume
      // call.
      if (firstTick) m_globalVolume = e.info > 64 ? 64 : e.info;
      break;
    default: break;
  }
}
