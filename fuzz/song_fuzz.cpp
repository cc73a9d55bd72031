// Tracker modules: the bytes loaded as an Impulse Tracker song and as a Scream Tracker song;
// a song that loads gets a player on a 22050 Hz mixer that runs a bounded number of ticks,
// each mixing the frames the player asked for.
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/au_it.h"
#include "audio/au_mixer.h"
#include "audio/au_player.h"
#include "audio/au_s3m.h"

namespace {

void Play(AuSong* song, const uint8_t* data, size_t size) {
  std::unique_ptr<AuSong> owner(song);
  if (song->loadFromMemory(data, size) < 0) return;
  AuMixer mixer;
  mixer.setMixRate(22050);
  std::unique_ptr<AuSongPlayer> player(song->createPlayer());
  if (!player) return;
  player->setEffectVoices(4);
  if (player->attachMixer(&mixer) < 0) return;
  // The player's ticks are driven here, one per step, not by the mixer's callback, so the
  // work stays bounded whatever tempo the song asks for.
  mixer.setTickCallback(nullptr, nullptr);
  mixer.setStereo(true);
  std::vector<int16_t> out(2 * 4096);
  int32_t frames = 0;
  for (int tick = 0; tick < 200; ++tick) {
    frames = player->tick(frames);
    const int32_t n = frames < 1 ? 1 : (frames > 4096 ? 4096 : frames);
    mixer.render(out.data(), n);
  }
  player->detachMixer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  Play(new AuImpulseTrackerSong(), data, size);
  Play(new AuScreamTrackerSong(), data, size);
  return 0;
}
