// A tracker module held whole in memory: the file image, the song header fields, the sample
// records that point into the image, and the packed patterns the players read from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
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
  // The packed rows as a view of exactly `size` bytes (empty without a pattern).
  QVByteReader packedRows() const { return QVByteReader(data, data != nullptr ? size : 0); }
};

class AuSong {
 public:
  static const int kMaxSamples = 100;
  static const int kMaxPatterns = 256;
  static const int kMaxOrders = 256;
  static const int kMaxChannels = 32;
  // The largest module file read or copied: a few MiB, far above any module the game plays,
  // so a damaged or foreign file is refused before it is read.
  static constexpr size_t kMaxImageSize = size_t(4) << 20;

  AuSong();
  virtual ~AuSong();
  AuSong(const AuSong&) = delete;
  AuSong& operator=(const AuSong&) = delete;

  // Reads the file and parses it: 0, or -1 when the file cannot be read or its tables lie
  // outside it (the song then stays unloaded).
  [[nodiscard]] virtual QVStatus load(const std::string& path);
  // Same from bytes in memory (copied into the song's own image): 0; -1 for no bytes or a
  // damaged header or tables; -4 above kMaxImageSize; -9 without memory.
  [[nodiscard]] QVStatus loadFromMemory(const uint8_t* data, size_t size);
  // Takes a file image already read (ReadFileImage) and parses it; answers as loadFromMemory.
  [[nodiscard]] QVStatus loadFromImage(std::unique_ptr<uint8_t[]> image, size_t size);
  [[nodiscard]] virtual QVStatus unload();
  // A new player of the song's kind, owned by the caller; null without memory.
  virtual AuSongPlayer* createPlayer() = 0;
  // The highest enabled channel + 1.
  int channelCount() const;

  // Reads the whole file into the image: 1, or 0 when it cannot be opened, is empty, is
  // larger than kMaxImageSize (then it is not read) or reads short.
  [[nodiscard]] int loadFile(const std::string& path);
  // Reads a whole module file: 0 with the bytes; -5 when it cannot be opened; -10 when it is
  // empty or reads short; -4 when it is larger than kMaxImageSize (nothing is allocated or
  // read); -9 without memory for it (with a console line).
  [[nodiscard]] static QVStatus ReadFileImage(const std::string& path, std::unique_ptr<uint8_t[]>* image,
                                              size_t* size);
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
  [[nodiscard]] virtual QVStatus parse() = 0;
  // Clears every parsed field (before a parse and on unload).
  virtual void clearParsed();
  // Copies the view's 8-bit text (up to 27 bytes), stopping at a NUL, always terminated.
  void copyName(QVByteReader text);
  // Points the sample at its stored data: start and end bound the view, and the loop starts
  // `loopBegin` bytes in when `loops` and that lies inside the data.
  static void placeSample(AuSongSample* sample, const QVByteReader& data, uint64_t loopBegin, bool loops);

  std::unique_ptr<uint8_t[]> m_image;  // the whole file, owned
  size_t m_imageSize = 0;
};

// The module formats, told apart by their magic bytes, never by the file's name.
enum class AuSongKind { Unknown, ImpulseTracker, ScreamTracker };
// "IMPM" at 0 is an Impulse Tracker module, "SCRM" at 44 a Scream Tracker 3 module.
AuSongKind AuSongKindOf(const uint8_t* data, size_t size);
// A new, empty song of the kind the bytes' magic names, owned by the caller. Null with
// *status -18 when the bytes are of neither kind, -9 without memory.
AuSong* AuNewSongForImage(const uint8_t* data, size_t size, QVStatus* status);
// Reads the module file (ReadFileImage's answers), chooses its kind by its magic bytes (-18
// for neither) and parses it (-1 for a damaged one); on 0, *song holds the loaded song.
[[nodiscard]] QVStatus AuLoadSongFile(const std::string& path, std::unique_ptr<AuSong>* song);
// The same from bytes in memory (copied), for callers that hold the module already.
[[nodiscard]] QVStatus AuLoadSongMemory(const uint8_t* data, size_t size, std::unique_ptr<AuSong>* song);
