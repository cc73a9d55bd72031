// Renders a module through the song player and the software mixer, from its first order to
// its end: the point where the order flow first returns to an order already played, or stops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/qv_types.h"

struct VZSongRenderOptions {
  uint16_t rate = 44100;
  bool stereo = false;
  uint64_t maxFrames = 0;  // 0: one hour at the rate
};

struct VZSongRowStart {
  int32_t order, pattern, row;
  uint64_t frame;
};

struct VZSongRender {
  std::vector<int16_t> samples;      // frames x (stereo ? 2 : 1)
  std::vector<VZSongRowStart> rows;  // every row played before the end
  uint64_t frames = 0;
  bool reachedEnd = false;  // false: cut at maxFrames
};

// Renders with the game's mix: the song plays beside the device's idle effect voices, at the
// gain the game gives it. A song that never returns to an order already played is cut at
// maxFrames (reachedEnd false).
// Loads `path` (the kind from its magic bytes) and renders it; a negative status when it
// does not load (AuLoadSongFile's answers).
[[nodiscard]] QVStatus VZRenderSongFile(const std::string& path, const VZSongRenderOptions& options,
                                        VZSongRender* out);
[[nodiscard]] QVStatus VZRenderSongMemory(const uint8_t* data, size_t size, bool screamTracker,
                                          const VZSongRenderOptions& options, VZSongRender* out);
// A 16-bit PCM WAVE file of the render.
std::vector<uint8_t> VZWaveFile(const std::vector<int16_t>& samples, uint32_t rate, bool stereo);
