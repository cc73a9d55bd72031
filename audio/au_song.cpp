// The song base: reading a module file whole into memory and the fields every format fills.
#include "audio/au_song.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/qv_file.h"

AuSong::AuSong() : samples(new AuSongSample[kMaxSamples]) {}  // 100 records, as the players index them

AuSong::~AuSong() = default;

void AuSong::clearParsed() {
  std::memset(name, 0, sizeof(name));
  orderCount = instrumentCount = sampleCount = patternCount = 0;
  trackerVersion = flags = 0;
  globalVolume = 0;
  initialSpeed = 6;
  initialTempo = 125;
  stereo = defaultPans = 0;
  orders = nullptr;
  for (AuSongPattern& p : patterns) p = AuSongPattern();
  fastVolumeSlides = 0;
  for (int i = 0; i < kMaxSamples; ++i) samples[i] = AuSongSample();
  for (AuSongChannel& c : channels) c = AuSongChannel();
}

int AuSong::loadFile(const std::string& path) {
  QVFile* f = QVFileOpen(path, "rb");
  if (f == nullptr) return 0;
  int64_t size = QVFileLength(f);
  if (size <= 0) {
    QVFileClose(f);
    return 0;
  }
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(size)]);
  if (!buffer) {
    std::printf("Failed to allocate %ld bytes\n", long(size));
    QVFileClose(f);
    return 0;
  }
  size_t got = QVFileRead(buffer.get(), 1, size_t(size), f);
  QVFileClose(f);
  if (got != size_t(size)) return 0;
  m_image = std::move(buffer);
  m_imageSize = size_t(size);
  loaded = 1;
  return 1;
}

QVStatus AuSong::load(const std::string& path) {
  unload();
  if (!loadFile(path)) return QVSTATUS_FAILED;
  if (parse() < 0) {
    unload();
    return QVSTATUS_FAILED;
  }
  return QVSTATUS_OK;
}

QVStatus AuSong::loadFromMemory(const uint8_t* data, size_t size) {
  unload();
  if (data == nullptr || size == 0) return QVSTATUS_FAILED;
  m_image.reset(new (std::nothrow) uint8_t[size]);
  if (!m_image) return QVSTATUS_NOMEMORY;
  std::memcpy(m_image.get(), data, size);
  m_imageSize = size;
  loaded = 1;
  if (parse() < 0) {
    unload();
    return QVSTATUS_FAILED;
  }
  return QVSTATUS_OK;
}

QVStatus AuSong::unload() {
  clearParsed();
  m_image.reset();
  m_imageSize = 0;
  loaded = 0;
  return QVSTATUS_OK;
}

int AuSong::channelCount() const {
  for (int c = kMaxChannels - 1; c >= 0; --c)
    if (channels[c].enabled) return c + 1;
  return 0;
}

void AuSong::sampleStep(AuSongSample* s, uint32_t cSpeed, int32_t /*finetune*/) {
  s->cSpeed = cSpeed;
  if (s->length != 0 && cSpeed != 0) s->periodFactor = uint32_t((8363ull * 4096ull + cSpeed / 2) / cSpeed);
}

uint8_t AuSong::orderAt(int32_t pos) const {
  if (orders == nullptr || pos < 0 || pos >= orderCount) return 255;
  return orders[pos];
}

const AuSongSample* AuSong::sample(int32_t oneBased) const {
  if (oneBased < 1 || oneBased > kMaxSamples) return nullptr;
  return &samples[oneBased - 1];
}

void AuSong::copyName(const uint8_t* text, size_t field) {
  size_t n = field < sizeof(name) - 1 ? field : sizeof(name) - 1;
  size_t i = 0;
  for (; i < n && text[i] != 0; ++i) name[i] = char(text[i]);
  name[i] = 0;
}
