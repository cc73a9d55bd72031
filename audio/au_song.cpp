// The song base: reading a module file whole into memory and the fields every format fills.
#include "audio/au_song.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/qv_file.h"

// Takes a module image into memory and leads it through one sequence: unload, store the image,
// mark it loaded, parse. load reads a file, while loadFromMemory copies bytes and hands them to
// loadFromImage; on both routes a failed parse ends in unload, so no half-filled song remains.
// Sample pointers set by placeSample point into the image, so they hold only until unload frees
// it. The remaining functions serve the formats' parsers and the players' lookups.
AuSong::AuSong() : samples(new AuSongSample[kMaxSamples]) {}  // 100 records, as the players index them

AuSong::~AuSong() = default;

// Leaves m_image and loaded alone; unload resets those itself.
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

QVStatus AuSong::ReadFileImage(const std::string& path, std::unique_ptr<uint8_t[]>* image, size_t* size) {
  image->reset();
  *size = 0;
  QVFile* f = QVFileOpen(path, "rb");
  if (f == nullptr) return QVSTATUS_NOTFOUND;
  const int64_t length = QVFileLength(f);
  // The sign is tested before the cast, which would turn a negative length into a huge size.
  if (length <= 0 || uint64_t(length) > kMaxImageSize) {
    (void)QVFileClose(f);  // read only: closing it cannot lose anything
    return length <= 0 ? QVSTATUS_NODATA : QVSTATUS_BADSIZE;
  }
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(length)]);
  if (!buffer) {
    std::printf("Failed to allocate %ld bytes\n", long(length));
    (void)QVFileClose(f);  // read only
    return QVSTATUS_NOMEMORY;
  }
  const size_t got = QVFileRead(buffer.get(), 1, size_t(length), f);
  (void)QVFileClose(f);  // read only; a short read is caught below
  // The outputs are filled only after a full read; on this return the buffer frees itself and
  // *image stays null.
  if (got != size_t(length)) return QVSTATUS_NODATA;
  *image = std::move(buffer);
  *size = size_t(length);
  return QVSTATUS_OK;
}

int AuSong::loadFile(const std::string& path) {
  std::unique_ptr<uint8_t[]> image;
  size_t size = 0;
  if (ReadFileImage(path, &image, &size) < 0) return 0;
  m_image = std::move(image);
  m_imageSize = size;
  loaded = 1;
  return 1;
}

QVStatus AuSong::load(const std::string& path) {
  (void)unload();  // emptying a song always succeeds
  if (!loadFile(path)) return QVSTATUS_FAILED;
  // A parse can fail after filling some fields, so the song is emptied again.
  if (parse() < 0) {
    (void)unload();
    return QVSTATUS_FAILED;
  }
  return QVSTATUS_OK;
}

QVStatus AuSong::loadFromImage(std::unique_ptr<uint8_t[]> image, size_t size) {
  (void)unload();  // emptying a song always succeeds
  if (!image || size == 0) return QVSTATUS_FAILED;
  if (size > kMaxImageSize) return QVSTATUS_BADSIZE;
  m_image = std::move(image);
  m_imageSize = size;
  loaded = 1;
  const QVStatus st = parse();
  if (st < 0) {
    (void)unload();
    // Only a lack of memory keeps its own status; other parse failures become -1.
    return st == QVSTATUS_NOMEMORY ? st : QVStatus(QVSTATUS_FAILED);
  }
  return QVSTATUS_OK;
}

// The old song is dropped even when the new bytes are then refused, so data must not point into
// this song's own image.
QVStatus AuSong::loadFromMemory(const uint8_t* data, size_t size) {
  (void)unload();  // emptying a song always succeeds
  if (data == nullptr || size == 0) return QVSTATUS_FAILED;
  if (size > kMaxImageSize) return QVSTATUS_BADSIZE;
  std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[size]);
  if (!image) return QVSTATUS_NOMEMORY;
  std::memcpy(image.get(), data, size);
  return loadFromImage(std::move(image), size);
}

QVStatus AuSong::unload() {
  // Clears the pointers into the image before the image itself is freed.
  clearParsed();
  m_image.reset();
  m_imageSize = 0;
  loaded = 0;
  return QVSTATUS_OK;
}

int AuSong::channelCount() const {
  // Gaps below the highest enabled channel count too: with only channels 0 and 5 enabled the
  // answer is 6.
  for (int c = kMaxChannels - 1; c >= 0; --c)
    if (channels[c].enabled) return c + 1;
  return 0;
}

void AuSong::sampleStep(AuSongSample* s, uint32_t cSpeed, int32_t /*finetune*/) {
  s->cSpeed = cSpeed;
  // Rounds to nearest: a cSpeed of 8363 gives 4096, and 16726 gives 2048. The length must be set
  // before this call, or the factor stays unchanged.
  if (s->length != 0 && cSpeed != 0) s->periodFactor = uint32_t((8363ull * 4096ull + cSpeed / 2) / cSpeed);
}

uint8_t AuSong::orderAt(int32_t pos) const {
  if (orders == nullptr || pos < 0 || pos >= orderCount) return 255;
  return orders[pos];
}

const AuSongSample* AuSong::sample(int32_t oneBased) const {
  // Index 0, which pattern entries use for no instrument, answers null.
  if (oneBased < 1 || oneBased > kMaxSamples) return nullptr;
  return &samples[oneBased - 1];
}

void AuSong::copyName(QVByteReader text) {
  // Keeps one byte of name free for the terminator.
  const size_t n = text.size() < sizeof(name) - 1 ? text.size() : sizeof(name) - 1;
  size_t i = 0;
  for (; i < n; ++i) {
    const uint8_t ch = text.u8At(i);
    if (ch == 0) break;
    name[i] = char(ch);
  }
  name[i] = 0;
}

void AuSong::placeSample(AuSongSample* s, const QVByteReader& data, uint64_t loopBegin, bool loops) {
  s->start = data.data();
  s->end = data.data() + data.size();  // one past the view's last byte
  // The 64-bit loopBegin is compared before it is narrowed to size_t. A loop start at or past the
  // end makes the sample one-shot.
  s->loopStart = loops && loopBegin < data.size() ? data.from(size_t(loopBegin)).data() : nullptr;
}
