// The song player base: tick timing and order flow shared by both pattern players, the
// attach and volume operations, and the effects whose code both players share.
#include "audio/au_player.h"

#include <mutex>

#include "audio/au_device.h"

// Half a sine wave peaking at 255 in entry 16. vibratoStep takes the sign from the position, so
// these 32 entries cover a full cycle of 64 steps.
const uint8_t g_auVibratoTable[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                      224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                      212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

namespace {
// Holds the audio mutex of a mixer, or nothing while the player is not attached.
std::unique_lock<AuAudioMutex> LockMixer(AuMixer* mixer) {
  // An empty lock owns no mutex, so callers run the same code whether a mixer is attached or not.
  if (mixer == nullptr) return std::unique_lock<AuAudioMutex>();
  return std::unique_lock<AuAudioMutex>(mixer->audioMutex());
}
}  // namespace

AuSongPlayer::AuSongPlayer() : m_vibratoTable(g_auVibratoTable), m_periodTable(g_auPeriodTable) {}

AuSongPlayer::~AuSongPlayer() { unregisterTick(); }

// The callback and context are compared first: if another player has registered on this mixer
// since, its callback and voices are left alone. m_mixer stays set.
void AuSongPlayer::unregisterTick() {
  if (m_mixer == nullptr) return;
  std::unique_lock<AuAudioMutex> lock = LockMixer(m_mixer);
  if (m_mixer->tickCallback() == &AuSongPlayer::tickEntry && m_mixer->tickContext() == this) {
    stopSongVoices();
    m_mixer->setTickCallback(nullptr, nullptr);
  }
}

void AuSongPlayer::detachMixer() {
  unregisterTick();
  m_mixer = nullptr;
}

// Integer arithmetic throughout: rate 22050 at tempo 125 gives div 50 and 441 frames. A tempo
// below 3 would give div 0, hence the floor.
int32_t AuSongPlayer::FramesPerTick(int32_t rate, int32_t tempo) {
  int32_t div = (2 * tempo) / 5;
  if (div <= 0) div = 1;
  int32_t f = rate / div;
  return f < 1 ? 1 : f;
}

void AuSongPlayer::setTempo(int32_t tempo) {
  m_tempo = tempo < 32 ? 32 : tempo;
  // The mix rate is read at each call, so a later change of it has no effect on the tick length
  // until the tempo is set again.
  int32_t rate = m_mixer != nullptr && m_mixer->mixRate() != 0 ? m_mixer->mixRate() : 22050;
  m_framesPerTick = FramesPerTick(rate, m_tempo);
}

AuMixerVoice* AuSongPlayer::voiceFor(int32_t j) const {
  if (m_mixer == nullptr || j < 0) return nullptr;
  // Song channels sit after the effect voices: with 4 of those, channel 0 is mixer voice 4.
  // Channels beyond the mixer's voice count get null, and callers skip them.
  int32_t v = m_effectVoices + j;
  if (v >= m_mixer->voiceCount()) return nullptr;
  return m_mixer->voice(v);
}

void AuSongPlayer::stopSongVoices() {
  for (int j = 0; j < kChannels; ++j)
    if (AuMixerVoice* v = voiceFor(j)) v->stop();
}

QVStatus AuSongPlayer::attachDevice(AuAudioDevice* device) {
  if (device == nullptr || !device->isMultichannel()) return QVSTATUS_UNSUPPORTED;
  AuMultichannelAudioDevice* mc = dynamic_cast<AuMultichannelAudioDevice*>(device);
  if (mc == nullptr) return QVSTATUS_UNSUPPORTED;
  {
    std::lock_guard<AuAudioMutex> lock(mc->audioMutex());
    mc->setEffectChannelCount(m_effectVoices);
  }
  return attachMixer(mc->getMixer());
}

QVStatus AuSongPlayer::attachMixer(AuMixer* mixer) {
  if (mixer == nullptr) return QVSTATUS_FAILED;
  std::unique_lock<AuAudioMutex> lock = LockMixer(mixer);
  // When moving to another mixer, the old one must drop its callback first, or both would go on
  // advancing this player.
  if (m_mixer != nullptr && m_mixer != mixer && m_mixer->tickContext() == this) {
    std::unique_lock<AuAudioMutex> old = LockMixer(m_mixer);
    m_mixer->setTickCallback(nullptr, nullptr);
  }
  m_mixer = mixer;
  // This clears every voice, the effect voices included. The lock is held through reset, so no
  // tick sees a half-attached player.
  m_mixer->setVoiceCount(int16_t(m_effectVoices + m_songChannels));
  m_mixer->setTickCallback(&AuSongPlayer::tickEntry, this);
  reset();
  return QVSTATUS_OK;
}

void AuSongPlayer::setSong(AuSong* song) {
  {
    std::unique_lock<AuAudioMutex> lock = LockMixer(m_mixer);
    m_song = nullptr;
    // Voices borrow the old song's sample bytes, so they must be idle before the caller may free
    // that song.
    if (m_mixer != nullptr) m_mixer->stopAll();
    m_songChannels = song != nullptr ? int16_t(song->channelCount()) : 0;
    if (m_mixer != nullptr) m_mixer->setVoiceCount(int16_t(m_effectVoices + m_songChannels));
    m_song = song;
  }
  reset();
}

void AuSongPlayer::setMusicVolume(int32_t volume) {
  std::unique_lock<AuAudioMutex> lock = LockMixer(m_mixer);
  m_musicVolume = volume < 0 ? 0 : (volume > 256 ? 256 : volume);
  // Sounding channels are rescaled at once from their stored volumes, without waiting for the next
  // note.
  int32_t gv = m_song != nullptr ? m_song->globalVolume : 64;
  for (int j = 0; j < m_songChannels; ++j)
    if (AuMixerVoice* v = voiceFor(j)) v->setVolume(scaledVolume(gv, 64, m_channels[j].volume));
}

// Multiplying before each division keeps precision: global 32 of 64, volume 48 and music volume
// 128 give 24, then 12.
int16_t AuSongPlayer::scaledVolume(int32_t globalVolume, int32_t globalMax, int32_t volume) const {
  int32_t v = (globalVolume * volume / globalMax) * m_musicVolume / 256;
  return int16_t(v < 0 ? 0 : v);
}

void AuSongPlayer::resetPosition(int32_t order) {
  m_order = 0;
  m_pattern = 0;
  m_row = 0;
  m_tick = 0;
  m_framesInTick = 0;
  // With this flag set and the frame count at 0, the next tick call plays row 0 immediately
  // instead of waiting out a tick.
  m_newPattern = 1;
  m_jumpPending = 0;
  m_jumpOrder = 0;
  m_breakRow = 0;
  m_stopped = false;
  m_looped = false;
  m_loopFrame = 0;
  m_framesPlayed = 0;
  m_ordersPlayed.reset();
  if (m_song != nullptr && m_song->isLoaded()) {
    setTempo(m_song->initialTempo);
    m_speed = m_song->initialSpeed != 0 ? m_song->initialSpeed : 6;
    if (order > 0 && order < m_song->orderCount) m_order = order;
  }
  // Registering again is what restarts the mixer's frame counters, and it also takes the callback
  // back if another player had replaced it.
  if (m_mixer != nullptr) m_mixer->setTickCallback(&AuSongPlayer::tickEntry, this);
}

int32_t AuSongPlayer::tickEntry(AuMixer* /*mixer*/, void* context, int32_t framesSinceLast) {
  return static_cast<AuSongPlayer*>(context)->tick(framesSinceLast);
}

int32_t AuSongPlayer::tick(int32_t framesSinceLast) {
  if (m_song == nullptr || !m_song->isLoaded() || m_stopped) return kIdleFrames;
  if (framesSinceLast > 0) m_framesPlayed += uint64_t(framesSinceLast);
  // While a new pattern is pending its first tick has not been played, so frames already mixed
  // must not count towards it.
  if (!m_newPattern) m_framesInTick += framesSinceLast;
  // Another pass follows at once if processing leaves the new-pattern flag set, so a new pattern
  // costs no extra tick.
  do {
    if (m_framesInTick >= m_framesPerTick) {
      m_framesInTick = 0;
      ++m_tick;
    }
    if (m_tick >= m_speed) {
      m_tick = 0;
      // A pending jump is taken only here, after the row has had all its ticks.
      if (m_jumpPending) {
        m_row = m_breakRow;
        m_order = m_jumpOrder;
        m_newPattern = 1;
        m_jumpPending = 0;
      } else {
        ++m_row;
      }
    }
    if (m_row >= rowCount()) {
      m_row = 0;
      ++m_order;
      m_newPattern = 1;
    }
    if (m_order >= m_song->orderCount) m_order = 0;
    // A call in the middle of a tick plays nothing and just answers the frames that remain.
    if (m_framesInTick != 0) break;
    if (m_tick == 0)
      processRow();
    else
      processTick();
    if (m_stopped) return kIdleFrames;
  } while (m_newPattern);
  // Read after the row is processed, so a tempo effect already sets the length of the tick now
  // starting.
  return m_framesPerTick - m_framesInTick;
}

bool AuSongPlayer::enterOrder() {
  const int32_t count = m_song->orderCount;
  // The bound ends lists that never reach a pattern: with 255 then 3, order 0 keeps returning to
  // itself until the tries run out.
  for (int32_t tries = 0; tries <= count; ++tries) {
    if (m_order >= count || m_order < 0) m_order = 0;
    uint8_t entry = m_song->orderAt(m_order);
    if (entry == 255) {
      if (m_order == 0 && count <= 1) break;
      m_order = 0;
      continue;
    }
    if (entry == 254) {
      ++m_order;
      continue;
    }
    // bitset::test and set throw on an index out of range, so orders beyond the set are played but
    // not tracked.
    if (m_order < AuSong::kMaxOrders) {
      if (m_ordersPlayed.test(size_t(m_order)) && !m_looped) {
        m_looped = true;
        m_loopFrame = m_framesPlayed;
      }
      m_ordersPlayed.set(size_t(m_order));
    }
    startPattern(entry);
    m_newPattern = 0;
    return true;
  }
  // No order of the list names a pattern: the song ends here.
  m_stopped = true;
  if (!m_looped) {
    m_looped = true;
    m_loopFrame = m_framesPlayed;
  }
  stopSongVoices();
  return false;
}

// Only records the target, which tick applies at the row's end. A later jump on the same row
// replaces an earlier one.
void AuSongPlayer::jumpToOrder(int32_t order) {
  m_jumpPending = 1;
  m_jumpOrder = uint8_t(m_song != nullptr && order < m_song->orderCount ? order : 0);
  m_breakRow = 0;
}

void AuSongPlayer::breakToNextOrder() {
  // A break on the row of a jump keeps the jump's order.
  if (!m_jumpPending) {
    int32_t next = m_order + 1;
    m_jumpOrder = uint8_t(m_song != nullptr && next < m_song->orderCount ? next : 0);
  }
  m_jumpPending = 1;
  m_breakRow = 0;
}

bool AuSongPlayer::songFlowEffect(uint8_t command, uint8_t info) {
  // Commands count letters from 1: 1 is A, and 20 is T.
  switch (command + 'A' - 1) {
    case 'A': setSpeed(info); return true;
    case 'B': jumpToOrder(info); return true;
    case 'C': breakToNextOrder(); return true;
    case 'T': setTempo(info); return true;
    default: return false;
  }
}

void AuSongPlayer::noteRowStart() {
  if (m_observer != nullptr) m_observer(m_observerContext, m_order, m_pattern, m_row, m_framesPlayed);
}

void AuSongPlayer::volumeSlide(AuChannelState& ch, AuMixerVoice* voice, uint8_t info, bool firstTick) {
  if (info != 0) ch.volumeSlideMemory = info;
  info = ch.volumeSlideMemory;
  int32_t x = info >> 4, y = info & 15;
  int32_t vol = ch.volume;
  bool plainNow = !firstTick || (m_song != nullptr && m_song->fastVolumeSlides);
  // The order of the tests decides mixed cases: 0x0F is a plain slide down by 15, and 0xFF a
  // first-tick slide down by 15. 0xF2 lowers by 2 on the first tick only, while 0x35 changes
  // nothing.
  if (x == 0) {
    if (plainNow) vol -= y;
  } else if (y == 0) {
    if (plainNow) vol += x;
  } else if (x == 15) {
    if (firstTick) vol -= y;
  } else if (y == 15) {
    if (firstTick) vol += x;
  }
  ch.volume = int16_t(vol < 0 ? 0 : (vol > 64 ? 64 : vol));
  if (voice != nullptr)
    voice->setVolume(scaledVolume(m_song != nullptr ? m_song->globalVolume : 64, 64, ch.volume));
}

void AuSongPlayer::portamento(AuChannelState& ch, AuMixerVoice* voice, bool down, uint8_t info,
                              bool firstTick) {
  if (firstTick) {
    if (info != 0) ch.slideMemory = int16_t(info * m_slideMultiplier);
    return;
  }
  // Dividing the multiplier back out recovers the info byte; values from 0xE0 up do not slide on
  // later ticks.
  if (ch.slideMemory / m_slideMultiplier >= 0xE0) return;
  int32_t p = ch.period;
  if (down) {
    p += ch.slideMemory;
    if (p > 27392) p = 27392;
  } else {
    p -= ch.slideMemory;
    if (p < 56) p = 56;
  }
  ch.period = int16_t(p);
  // The channel keeps half periods, and setPeriod halves what it is given, hence the doubling here
  // and in the other pitch effects.
  if (voice != nullptr) voice->setPeriod(p * 2);
}

void AuSongPlayer::tonePortamento(AuChannelState& ch, AuMixerVoice* voice, uint8_t note, uint8_t info,
                                  bool firstTick) {
  if (firstTick) {
    // The high four bits are the octave and the low four the semitone, which must stay below 12 to
    // index the table. Octave 4 gives x16 >> 5, half the table entry, and each higher octave
    // halves it again.
    if (note != 0 && note < 254 && (note & 15) < 12)
      ch.target = (int32_t(m_periodTable[note & 15]) * 16) >> ((note >> 4) + 1);
    if (info != 0) ch.slideMemory = int16_t(info * m_slideMultiplier);
    return;
  }
  if (ch.target == 0) return;
  int32_t p = ch.period;
  if (p < ch.target) {
    // The slide stops exactly on the target: period 400, target 410 and slide 16 give 416, cut to
    // 410.
    p += ch.slideMemory;
    if (p > ch.target) p = ch.target;
  } else if (p > ch.target) {
    p -= ch.slideMemory;
    if (p < ch.target) p = ch.target;
  }
  ch.period = int16_t(p);
  if (voice != nullptr) voice->setPeriod(p * 2);
}

void AuSongPlayer::vibratoStep(AuChannelState& ch, AuMixerVoice* voice) {
  int32_t pos = ch.vibratoPosition;
  // The mask maps -32..-1 onto 0..31 for the negative half. Depth 16 at position 16 gives 255 x 16
  // >> 7 = 31.
  int32_t delta = (int32_t(m_vibratoTable[pos & 31]) * ch.vibratoDepth) >> 7;
  if (pos < 0) delta = -delta;
  pos += ch.vibratoSpeed;
  // Wraps into the signed range: position 30 at speed 4 reaches 34 and becomes -30.
  if (pos > 31) pos -= 64;
  ch.vibratoPosition = int8_t(pos);
  // The offset goes to the voice only; ch.period keeps the unbent pitch, so the swings do not
  // accumulate.
  if (voice != nullptr) voice->setPeriod((ch.period + delta) * 2);
}

void AuSongPlayer::vibrato(AuChannelState& ch, AuMixerVoice* voice, uint8_t info, bool firstTick) {
  if (firstTick) {
    // Speed and depth are replaced together, so 0x40 sets depth 0; only a zero info keeps both.
    if (info != 0) {
      ch.vibratoSpeed = uint8_t(info >> 4);
      ch.vibratoDepth = uint8_t((info & 15) * m_slideMultiplier);
    }
    return;
  }
  vibratoStep(ch, voice);
}

void AuSongPlayer::sampleOffset(AuMixerVoice* voice, uint8_t info) {
  if (voice != nullptr && voice->isPlaying()) voice->setPosition(uint32_t(info) * 256u);
}

void AuSongPlayer::special(AuMixerVoice* voice, uint8_t info, bool firstTick, uint8_t* pan) {
  int32_t x = info >> 4, y = info & 15;
  if (x == 8 && firstTick) {
    if (pan != nullptr) *pan = uint8_t(y);
  } else if (x == 12 && !firstTick && y == m_tick) {
    if (voice != nullptr) voice->setVolume(0);
  }
}
