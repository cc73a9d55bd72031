// The song player's main-thread operations against a rendering thread: switching, resetting,
// detaching and deleting songs and players while the mixer ticks them never touches freed
// memory (AddressSanitizer) or races (ThreadSanitizer configuration).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "song_harness.h"

TEST(SongPlayerThreads, SwitchingAndDeletingSongsWhileRenderingIsSafe) {
  AuMixer mixer;
  mixer.setMixRate(22050);
  std::atomic<bool> done{false};
  std::thread render([&] {
    std::vector<int16_t> out(512);
    while (!done.load()) {
      std::lock_guard<AuAudioMutex> lock(mixer.audioMutex());
      mixer.render(out.data(), 200);
    }
  });
  VZTrackerModule itModule = OneChannelModule(false, 1, 4);
  VZTrackerModule s3mModule = OneChannelModule(true, 1, 4);
  for (int r = 0; r < 4; ++r) {
    itModule.patterns[0].at(r, 0) = {60 + r, 1, -1, 'D', 0x01};
    s3mModule.patterns[0].at(r, 0) = {0x40 + r, 1, -1, 'E', 0x01};
  }
  const std::vector<uint8_t> itBytes = VZWriteImpulseTracker(itModule);
  const std::vector<uint8_t> s3mBytes = VZWriteScreamTracker(s3mModule);
  for (int round = 0; round < 200; ++round) {
    const bool s3m = round % 2;
    std::unique_ptr<AuSong> song(s3m ? static_cast<AuSong*>(new AuScreamTrackerSong())
                                     : static_cast<AuSong*>(new AuImpulseTrackerSong()));
    const std::vector<uint8_t>& bytes = s3m ? s3mBytes : itBytes;
    ASSERT_EQ(song->loadFromMemory(bytes.data(), bytes.size()), 0);
    std::unique_ptr<AuSongPlayer> player(song->createPlayer());
    player->setEffectVoices(4);
    EXPECT_GE(player->attachMixer(&mixer), 0);
    for (int k = 0; k < 20; ++k) {
      player->setMusicVolume((k * 37) % 257);
      if (k % 5 == 0) player->resetToOrder(k % 3);
      std::this_thread::yield();
    }
    if (round % 3 == 0) {
      player->setSong(nullptr);  // the song's voices stop before it is freed
      song.reset();
    } else if (round % 3 == 1) {
      player.reset();  // the destructor unregisters the tick entry first
    } else {
      player->detachMixer();
    }
  }
  done = true;
  render.join();
}
