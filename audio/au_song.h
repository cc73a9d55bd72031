// A tracker module held whole in memory: the file image, the song header fields, the sample
// records that point into the image, and the packed patterns the players read from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/qv_types.h"

class AuSongPlayer;

// One sample of a song. The pointers point into the song's file image; a sample the engine
// cannot play (stored compressed or in stereo) keeps its length but has null data, so a note
// on it plays silence instead of noise.
struct AuSongSample {
  uint32_t dataOffset = 0;
  uint32_t length = 0;  // bytes
  uint8_t volume = 0;   // 0..64
  uint8_t globalVolume = 0;
  int8_t format = 0;  // AU_FORMAT_U8, _S8 or _S16
  uint8_t pan = 0;
  uint32_t cSpeed = 0;        // Hz of middle C
  uint32_t periodFactor = 0;  // the mixer's factor; 0 = cannot play by period
  const uint8_t* start = nullptr;
  const uint8_t* loopStart = nullptr;  // null = one-shot; loops run to the end
  const uint8_t* end = nullptr;
};

struct AuSongChannel {
  uint8_t enabled = 0;
  uint8_t pan = 0;  // 0..15
  uint8_t volume = 64;
};

// Packed pattern data bounded by the image: the players never read past `size`.
struct AuSongPattern {
  const uint8_t* data = nullptr;  // null = no pattern (empty rows)
  uint32_t size = 0;
  uint16_t rows = 64;
};

class AuSong {
 public:
  static const int kMaxSamples = 100;
  static const int kMaxPatterns = 256;
  static const int kMaxOrders = 256;
  static const int kMaxChannels = 32;

  AuSong();
  virtual ~AuSong();
  AuSong(const AuSong&) = delete;
  AuSong& operator=(const AuSong&) = delete;

  // Reads the file and parses it: 0, or -1 when the file cannot be read or its tables lie
  // outside it (the song then stays unloaded).
  virtual QVStatus load(const std::string& path);
  // Same from bytes in memory (copied into the song's own image).
  QVStatus loadFromMemory(const uint8_t* data, size_t size);
  virtual QVStatus unload();
  // A new player of the song's kind, owned by the caller; null without memory.
  virtual AuSongPlayer* createPlayer() = 0;
  // The highest enabled channel + 1.
  int channelCount() const;

  // Reads the whole file into the image: 1, or 0 when it cannot be opened, is empty or reads short.
  int loadFile(const std::string& path);
  // Stores the C speed and, for a sample with data, the mixer's period factor for it.
  static void sampleStep(AuSongSample* sample, uint32_t cSpeed, int32_t finetune);

  bool isLoaded() const { return loaded != 0; }
  const uint8_t* image() const { return m_image.get(); }
  size_t imageSize() const { return m_imageSize; }
  // The order list entry at `pos`, 255 (end) outside the list.
  uint8_t orderAt(int32_t pos) const;
  const AuSongSample* sample(int32_t oneBased) const;

  char name[28] = {};
  uint16_t orderCount = 0;
  uint16_t instrumentCount = 0;
  uint16_t sampleCount = 0;
  uint16_t patternCount = 0;
  uint16_t trackerVersion = 0;
  uint16_t flags = 0;
  uint8_t globalVolume = 0;
  uint8_t initialSpeed = 6;
  uint8_t initialTempo = 125;
  uint8_t stereo = 0;
  uint8_t defaultPans = 0;
  const uint8_t* orders = nullptr;
  AuSongPattern patterns[kMaxPatterns];
  uint8_t fastVolumeSlides = 0;
  uint8_t loaded = 0;
  std::unique_ptr<AuSongSample[]> samples;  // kMaxSamples records
  AuSongChannel channels[kMaxChannels];

 protected:
  // The format's parse of the image: 0, or a negative status for a damaged header or tables.
  virtual QVStatus parse() = 0;
  // Clears every parsed field (before a parse and on unload).
  virtual void clearParsed();
  // Copies up to `field` bytes of 8-bit text, stopping at a NUL, always terminated.
  void copyName(const uint8_t* text, size_t field);

  std::unique_ptr<uint8_t[]> m_image;  // the whole file, owned
  size_t m_imageSize = 0;
};

// A new, empty song of the kind the file name asks for: ".s3m" (any case) is a Scream
// Tracker 3 song, anything else an Impulse Tracker song. Owned by the caller; null without memory.
AuSong* AuNewSongForName(const std::string& name);
