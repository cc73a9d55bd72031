// Reads a Scream Tracker 3 module from its file image: header, channel settings, order list,
// sample headers and pattern pointers. Every table and every offset found in the file is read
// through a part of the image's view, so nothing outside the image is read.
#include <new>

#include "audio/au_mixer.h"
#include "audio/au_s3m.h"
#include "base/qv_bytes.h"

namespace {
const size_t kHeaderSize = 96;
const size_t kSampleHeaderRead = 36;  // through the C speed
}  // namespace

AuSongPlayer* AuScreamTrackerSong::createPlayer() {
  AuScreamTrackerPlayer* p = new (std::nothrow) AuScreamTrackerPlayer();
  if (p != nullptr) p->setSong(this);
  return p;
}

QVStatus AuScreamTrackerSong::parse() {
  const QVByteReader file(m_image.get(), m_imageSize);
  QVByteReader header = file.sub(0, kHeaderSize);
  if (header.failed()) return QVSTATUS_FAILED;
  copyName(header.sub(0, 28));
  orderCount = header.u16leAt(32);
  instrumentCount = header.u16leAt(34);
  patternCount = header.u16leAt(36);
  flags = header.u16leAt(38);
  trackerVersion = header.u16leAt(40);
  globalVolume = header.u8At(48);
  if (globalVolume > 64) globalVolume = 64;
  initialSpeed = header.u8At(49);
  initialTempo = header.u8At(50);
  stereo = (header.u8At(51) & 0x80) ? 1 : 0;
  defaultPans = header.u8At(53) == 252 ? 1 : 0;
  fastVolumeSlides = ((flags & 64) || trackerVersion == 0x1300) ? 1 : 0;
  for (int c = 0; c < kMaxChannels; ++c) {
    const uint8_t setting = header.u8At(64 + c);
    if (setting < 8)
      channels[c] = {1, 0, 64};
    else if (setting < 16)
      channels[c] = {1, 15, 64};
    else
      channels[c] = {0, 0, 64};
  }
  // Order list, then the instrument and pattern pointer tables, each a part of the image
  // (a table past the end refuses the file), then the default pans when they fit.
  QVByteReader tables = file.from(kHeaderSize);
  const QVByteReader orderList = tables.take(orderCount);
  QVByteReader instrumentTable = tables.take(2u * instrumentCount);
  QVByteReader patternTable = tables.take(2u * patternCount);
  if (tables.failed()) return QVSTATUS_FAILED;
  orders = orderList.data();
  if (orderCount > kMaxOrders) orderCount = kMaxOrders;
  QVByteReader pans = tables.rest().sub(0, kMaxChannels);
  if (defaultPans && pans.ok()) {
    for (int c = 0; c < kMaxChannels; ++c) channels[c].pan = pans.u8At(c) & 15;
  }
  // Sample headers, at 16-byte paragraphs.
  int taken = instrumentCount < kMaxSamples ? instrumentCount : kMaxSamples;
  for (int i = 0; i < taken; ++i) {
    const size_t at = size_t(instrumentTable.u16leAt(2u * i)) * 16u;
    QVByteReader h = file.sub(at, kSampleHeaderRead);
    if (at == 0 || h.failed()) continue;
    const uint32_t dataOffset = ((uint32_t(h.u8At(13)) << 16) | h.u16leAt(14)) * 16u;
    const uint32_t length = h.u32leAt(16);
    const uint32_t loopBegin = h.u32leAt(20);
    const uint8_t sflags = h.u8At(31);
    const QVByteReader data = file.sub(dataOffset, length);
    if (length == 0 || data.failed()) continue;
    AuSongSample& s = samples[i];
    s.dataOffset = dataOffset;
    s.length = length;
    placeSample(&s, data, loopBegin, (sflags & 1) != 0);
    s.volume = h.u8At(28) > 64 ? 64 : h.u8At(28);
    s.globalVolume = 64;
    s.format = (sflags & 4) ? AU_FORMAT_S16 : AU_FORMAT_U8;
    sampleStep(&s, h.u16leAt(32), 0);
  }
  // Patterns: a u16 packed length, then the packed rows; bounded by the image.
  int pats = patternCount < kMaxPatterns ? patternCount : kMaxPatterns;
  for (int p = 0; p < pats; ++p) {
    const size_t at = size_t(patternTable.u16leAt(2u * p)) * 16u;
    QVByteReader head = file.sub(at, 2);
    if (at == 0 || head.failed()) continue;
    // Writers differ on whether the stored length counts its own two bytes; reading to it
    // either way stays inside the image, and so does a length past the image's end.
    QVByteReader body = file.from(at + 2);
    const size_t packed = head.u16leAt(0);
    if (packed < body.size()) body = body.sub(0, packed);
    patterns[p].data = body.data();
    patterns[p].size = uint32_t(body.size());
    patterns[p].rows = 64;
  }
  return QVSTATUS_OK;
}
