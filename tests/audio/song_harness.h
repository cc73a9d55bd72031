// Drives a song player tick by tick on a real mixer and records what each tick left on the
// voices, so the player tests can compare per-tick traces.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audio/au_it.h"
#include "audio/au_mixer.h"
#include "audio/au_s3m.h"
#include "content/tool/tracker_writer.h"

struct SongTick {
  int order, row, tick;
  struct Voice {
    int period, volume, sample, pan;
    bool playing;
    long position;  // bytes from the sample start, -1 when idle
  } voice[4];
};

struct RowStart {
  int order, pattern, row;
};

class SongHarness {
 public:
  // Loads the bytes as an Impulse Tracker (or Scream Tracker) song and attaches a player to
  // a 22050 Hz mixer with `effectVoices` voices kept for sound effects.
  bool load(const std::vector<uint8_t>& bytes, bool screamTracker, int effectVoices = 0) {
    song.reset(screamTracker ? static_cast<AuSong*>(new AuScreamTrackerSong())
                             : static_cast<AuSong*>(new AuImpulseTrackerSong()));
    if (song->loadFromMemory(bytes.data(), bytes.size()) < 0) return false;
    mixer.setMixRate(22050);
    player.reset(song->createPlayer());
    player->setEffectVoices(int16_t(effectVoices));
    player->setRowObserver(&SongHarness::OnRow, this);
    EXPECT_GE(player->attachMixer(&mixer), 0);
    return true;
  }
  // One tick: the player gets exactly the frames it asked for last time.
  SongTick step() {
    m_next = player->tick(m_next);
    SongTick t{player->order(), player->row(), player->tickInRow(), {}};
    for (int i = 0; i < 4; ++i) {
      AuMixerVoice* v = mixer.voice(player->effectVoices() + i);
      const AuChannelState& ch = player->channelState(i);
      t.voice[i] = {v->period, v->volume,      ch.sample,
                    v->pan,    v->isPlaying(), v->isPlaying() ? long(v->current - v->start) : -1};
    }
    return t;
  }
  std::vector<SongTick> run(int ticks) {
    std::vector<SongTick> out;
    for (int i = 0; i < ticks; ++i) out.push_back(step());
    return out;
  }
  int32_t lastAnswer() const { return m_next; }

  static void OnRow(void* ctx, int32_t order, int32_t pattern, int32_t row, uint64_t) {
    static_cast<SongHarness*>(ctx)->rows.push_back({order, pattern, row});
  }

  AuMixer mixer;
  std::unique_ptr<AuSong> song;
  std::unique_ptr<AuSongPlayer> player;
  std::vector<RowStart> rows;

 private:
  int32_t m_next = 0;
};

// A one-channel module with one sample of a 2048-sample test wave at 8363 Hz, volume 64.
inline VZTrackerModule OneChannelModule(bool screamTracker, int speed = 6, int rows = 4) {
  VZTrackerModule m;
  m.name = "fixture";
  m.speed = speed;
  m.tempo = 125;
  m.channels = {uint8_t(screamTracker ? 0 : 32)};
  m.orders = {0};
  VZTrackerSample s;
  s.data = VZTrackerTestWave(2048, screamTracker);
  m.samples.push_back(s);
  VZTrackerPattern p;
  p.rows = rows;
  p.channels = 1;
  p.at(0, 0);
  m.patterns.push_back(p);
  return m;
}
