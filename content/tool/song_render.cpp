// Whole-song rendering for vzrender, the song tests and the benchmarks.
#include "content/tool/song_render.h"

#include <cstring>
#include <memory>
#include <new>

#include "audio/au_device.h"
#include "audio/au_it.h"
#include "audio/au_mixer.h"
#include "audio/au_s3m.h"
#include "base/qv_bytes.h"

namespace {

// ctx is the VZSongRender that Render passes to setRowObserver. Rows are appended as they come,
// including any past the song's end, which Render drops afterwards.
void RecordRow(void* ctx, int32_t order, int32_t pattern, int32_t row, uint64_t frame) {
  static_cast<VZSongRender*>(ctx)->rows.push_back({order, pattern, row, frame});
}

[[nodiscard]] QVStatus Render(AuSong* song, const VZSongRenderOptions& o, VZSongRender* out) {
  *out = VZSongRender();
  std::unique_ptr<AuSongPlayer> player(song->createPlayer());
  if (!player) return QVSTATUS_NOMEMORY;
  AuMixer mixer;
  mixer.setMixRate(o.rate);
  mixer.setStereo(o.stereo);
  // The game's mix: the device's effect voices stay in the mixer (silent here), so the song
  // gets the gain it gets in the game instead of one that clips.
  player->setEffectVoices(AU_DEVICE_EFFECT_VOICES);
  player->setRowObserver(&RecordRow, out);
  if (player->attachMixer(&mixer) < 0) return QVSTATUS_FAILED;
  const uint64_t limit = o.maxFrames ? o.maxFrames : uint64_t(o.rate) * 3600;
  const int ch = o.stereo ? 2 : 1;
  const int32_t chunk = 4096;
  std::vector<int16_t> block(size_t(chunk) * ch);
  while (out->frames < limit) {
    // The last block is shortened to land on the limit: 10000 frames run as 4096, 4096 and 1808.
    int32_t n = int32_t(std::min<uint64_t>(chunk, limit - out->frames));
    mixer.render(block.data(), n);
    out->samples.insert(out->samples.end(), block.begin(), block.begin() + n * ch);
    out->frames += uint64_t(n);
    if (player->hasLooped()) break;
  }
  // The end is noticed only after a whole block, so the render can run past it. With loopFrame
  // 5000, two blocks make 8192 frames, cut here to 5000 (10000 samples in stereo), and the rows
  // starting at or after that frame go too.
  if (player->hasLooped()) {
    out->reachedEnd = true;
    out->frames = std::min(out->frames, player->loopFrame());
    out->samples.resize(size_t(out->frames) * ch);
    while (!out->rows.empty() && out->rows.back().frame >= player->loopFrame()) out->rows.pop_back();
  }
  // player is declared before mixer, so at scope end the mixer would be destroyed first. This ends
  // the player while its attached mixer still exists.
  player.reset();
  return QVSTATUS_OK;
}

}  // namespace

QVStatus VZRenderSongFile(const std::string& path, const VZSongRenderOptions& options, VZSongRender* out) {
  std::unique_ptr<AuSong> song;
  const QVStatus st = AuLoadSongFile(path, &song);
  if (st < 0) return st;
  return Render(song.get(), options, out);
}

QVStatus VZRenderSongMemory(const uint8_t* data, size_t size, bool screamTracker,
                            const VZSongRenderOptions& options, VZSongRender* out) {
  std::unique_ptr<AuSong> song(screamTracker
                                   ? static_cast<AuSong*>(new (std::nothrow) AuScreamTrackerSong())
                                   : static_cast<AuSong*>(new (std::nothrow) AuImpulseTrackerSong()));
  if (!song) return QVSTATUS_NOMEMORY;
  // A failed load becomes QVSTATUS_FAILED whatever its cause, while VZRenderSongFile passes the
  // loader's own status on.
  if (song->loadFromMemory(data, size) < 0) return QVSTATUS_FAILED;
  return Render(song.get(), options, out);
}

std::vector<uint8_t> VZWaveFile(const std::vector<int16_t>& samples, uint32_t rate, bool stereo) {
  const uint16_t channels = stereo ? 2 : 1;
  const uint32_t dataBytes = uint32_t(samples.size() * 2);
  QVByteWriter w;
  w.bytes("RIFF", 4);
  // The 36 bytes between this field and the samples: 4 for WAVE, 8 + 16 for the fmt chunk, 8 for
  // the data header.
  w.u32le(36 + dataBytes);
  w.bytes("WAVEfmt ", 8);
  w.u32le(16);
  w.u16le(1);
  w.u16le(channels);
  w.u32le(rate);
  // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
  w.u32le(rate * channels * 2);
  w.u16le(uint16_t(channels * 2));
  w.u16le(16);
  w.bytes("data", 4);
  w.u32le(dataBytes);
  for (int16_t s : samples) w.u16le(uint16_t(s));
  return w.buffer();
}
