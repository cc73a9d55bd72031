// Reads a Scream Tracker 3 module from its file image: header, channel settings, order list,
// sample headers and pattern pointers. Every table and offset is checked against the image.
#include <new>

#include "audio/au_mixer.h"
#include "audio/au_s3m.h"
#include "base/qv_bytes.h"

AuSongPlayer* AuScreamTrackerSong::createPlayer() {
  AuScreamTrackerPlayer* p = new (std::nothrow) AuScreamTrackerPlayer();
  if (p != nullptr) p->setSong(this);
  return p;
}

QVStatus AuScreamTrackerSong::parse() {
  const uint8_t* img = m_image.get();
  const size_t size = m_imageSize;
  QVByteReader r(img, size);
  if (!r.need(96)) return QVSTATUS_FAILED;
  copyName(img, 28);
  r.seek(32);
  orderCount = r.u16le();
  instrumentCount = r.u16le();
  patternCount = r.u16le();
  flags = r.u16le();
  trackerVersion = r.u16le();
  globalVolume = img[48];
  if (globalVolume > 64) globalVolume = 64;
  initialSpeed = img[49];
  initialTempo = img[50];
  stereo = (img[51] & 0x80) ? 1 : 0;
  defaultPans = img[53] == 252 ? 1 : 0;
  fastVolumeSlides = ((flags & 64) || trackerVersion == 0x1300) ? 1 : 0;
  for (int c = 0; c < kMaxChannels; ++c) {
    uint8_t s = img[64 + c];
    if (s < 8)
      channels[c] = {1, 0, 64};
    else if (s < 16)
      channels[c] = {1, 15, 64};
    else
      channels[c] = {0, 0, 64};
  }
  // Order list, then the instrument and pattern pointer tables, then the default pans.
  size_t pos = 96;
  size_t tables = size_t(orderCount) + 2u * instrumentCount + 2u * patternCount;
  if (tables > size - pos) return QVSTATUS_FAILED;
  orders = img + pos;
  const size_t instrumentTable = pos + orderCount;
  if (orderCount > kMaxOrders) orderCount = kMaxOrders;
  size_t patternTable = instrumentTable + 2u * instrumentCount;
  size_t panTable = patternTable + 2u * patternCount;
  if (defaultPans && panTable + 32 <= size) {
    for (int c = 0; c < kMaxChannels; ++c) channels[c].pan = img[panTable + c] & 15;
  }
  // Sample headers.
  int taken = instrumentCount < kMaxSamples ? instrumentCount : kMaxSamples;
  for (int i = 0; i < taken; ++i) {
    size_t at = size_t(QVUncheckedU16LE(img + instrumentTable + 2u * i)) * 16u;
    if (at == 0 || at + 36 > size) continue;
    const uint8_t* h = img + at;
    uint32_t dataOffset = ((uint32_t(h[13]) << 16) | QVUncheckedU16LE(h + 14)) * 16u;
    uint32_t length = QVUncheckedU32LE(h + 16);
    uint32_t loopBegin = QVUncheckedU32LE(h + 20);
    uint8_t sflags = h[31];
    if (length == 0 || dataOffset >= size || length > size - dataOffset) continue;
    AuSongSample& s = samples[i];
    s.dataOffset = dataOffset;
    s.length = length;
    s.start = img + dataOffset;
    s.end = s.start + length;
    s.volume = h[28] > 64 ? 64 : h[28];
    s.globalVolume = 64;
    s.format = (sflags & 4) ? AU_FORMAT_S16 : AU_FORMAT_U8;
    s.loopStart = ((sflags & 1) && loopBegin < length) ? s.start + loopBegin : nullptr;
    sampleStep(&s, QVUncheckedU16LE(h + 32), 0);
  }
  // Patterns: a u16 packed length, then the packed rows; bounded by the image.
  int pats = patternCount < kMaxPatterns ? patternCount : kMaxPatterns;
  for (int p = 0; p < pats; ++p) {
    size_t at = size_t(QVUncheckedU16LE(img + patternTable + 2u * p)) * 16u;
    if (at == 0 || at + 2 > size) continue;
    size_t packed = QVUncheckedU16LE(img + at);
    size_t avail = size - (at + 2);
    // Writers differ on whether the stored length counts its own two bytes; reading to it
    // either way stays inside the image.
    size_t body = packed < avail ? packed : avail;
    patterns[p].data = img + at + 2;
    patterns[p].size = uint32_t(body);
    patterns[p].rows = 64;
  }
  return QVSTATUS_OK;
}
