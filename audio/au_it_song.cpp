// Reads an Impulse Tracker module from its file image: header, channel pans, order list,
// instruments (note map and volume envelope), sample headers and pattern offsets. Every
// table and offset is checked against the image; samples stored compressed or in stereo
// are kept as silent samples.
#include <new>

#include "audio/au_it.h"
#include "audio/au_mixer.h"
#include "base/qv_bytes.h"

namespace {
const size_t kHeaderSize = 192;
const size_t kInstrumentSize = 304 + 6 + 3 * AuEnvelope::kMaxNodes;  // through the envelope nodes
const size_t kSampleHeaderSize = 80;
}  // namespace

AuSongPlayer* AuImpulseTrackerSong::createPlayer() {
  AuImpulseTrackerPlayer* p = new (std::nothrow) AuImpulseTrackerPlayer();
  if (p != nullptr) p->setSong(this);
  return p;
}

const AuInstrument* AuImpulseTrackerSong::instrument(int32_t oneBased) const {
  if (!instruments || oneBased < 1 || oneBased > kMaxInstruments || oneBased > instrumentCount)
    return nullptr;
  const AuInstrument* in = &instruments[oneBased - 1];
  return in->present ? in : nullptr;
}

void AuImpulseTrackerSong::clearParsed() {
  AuSong::clearParsed();
  instrumentsUsed = 0;
  instruments.reset();
}

void AuImpulseTrackerSong::copyEnvelope(AuEnvelope* out, const uint8_t* s) {
  *out = AuEnvelope();
  out->flags = s[0];
  out->count = s[1] > AuEnvelope::kMaxNodes ? AuEnvelope::kMaxNodes : s[1];
  out->loopBegin = s[2];
  out->loopEnd = s[3];
  out->sustainBegin = s[4];
  out->sustainEnd = s[5];
  for (int i = 0; i < AuEnvelope::kMaxNodes; ++i) {
    int8_t v = int8_t(s[6 + 3 * i]);
    out->nodes[i].value = v < 0 ? 0 : (v > 64 ? 64 : v);
    out->nodes[i].tick = QVUncheckedU16LE(s + 7 + 3 * i);
  }
  if (out->count == 0) out->flags &= uint8_t(~1u);
  if (out->sustainBegin > out->sustainEnd || out->sustainEnd >= out->count) out->flags &= uint8_t(~4u);
}

QVStatus AuImpulseTrackerSong::parse() {
  const uint8_t* img = m_image.get();
  const size_t size = m_imageSize;
  if (size < kHeaderSize) return QVSTATUS_FAILED;
  copyName(img + 4, 26);
  orderCount = QVUncheckedU16LE(img + 32);
  instrumentCount = QVUncheckedU16LE(img + 34);
  sampleCount = QVUncheckedU16LE(img + 36);
  patternCount = QVUncheckedU16LE(img + 38);
  trackerVersion = QVUncheckedU16LE(img + 40);
  flags = QVUncheckedU16LE(img + 44);
  globalVolume = img[48] > 128 ? 128 : img[48];
  initialSpeed = img[50];
  initialTempo = img[51];
  stereo = (flags & 1) ? 1 : 0;
  fastVolumeSlides = 1;
  instrumentsUsed = usesInstruments() ? 1 : 0;
  for (int c = 0; c < kMaxChannels; ++c) {
    uint8_t b = img[64 + c];
    if (b <= 64)
      channels[c] = {1, uint8_t(b >= 64 ? 15 : b >> 2), img[128 + c]};
    else if (b == 100)
      channels[c] = {1, 8, img[128 + c]};
    else
      channels[c] = {0, 0, img[128 + c]};
  }
  // Order list, then the instrument, sample and pattern offset tables.
  const size_t instrumentTable = kHeaderSize + orderCount;
  const size_t sampleTable = instrumentTable + 4u * instrumentCount;
  const size_t patternTable = sampleTable + 4u * sampleCount;
  const size_t tablesEnd = patternTable + 4u * patternCount;
  if (tablesEnd > size) return QVSTATUS_FAILED;
  orders = img + kHeaderSize;
  if (orderCount > kMaxOrders) orderCount = kMaxOrders;

  if (instrumentsUsed) {
    instruments.reset(new (std::nothrow) AuInstrument[kMaxInstruments]);
    if (!instruments) return QVSTATUS_NOMEMORY;
    int n = instrumentCount < kMaxInstruments ? instrumentCount : kMaxInstruments;
    for (int i = 0; i < n; ++i) {
      size_t at = QVUncheckedU32LE(img + instrumentTable + 4u * i);
      if (at == 0 || at > size || kInstrumentSize > size - at) continue;
      const uint8_t* h = img + at;
      AuInstrument& in = instruments[i];
      in.present = 1;
      in.globalVolume = h[24];
      in.pan = h[25];
      for (int note = 0; note < 120; ++note) in.sampleMap[note] = h[65 + 2 * note];
      copyEnvelope(&in.envelope, h + 304);
    }
  }

  int n = sampleCount < kMaxSamples ? sampleCount : kMaxSamples;
  for (int i = 0; i < n; ++i) {
    size_t at = QVUncheckedU32LE(img + sampleTable + 4u * i);
    if (at == 0 || at > size || kSampleHeaderSize > size - at) continue;
    const uint8_t* h = img + at;
    uint8_t sflags = h[18];
    if (!(sflags & 1)) continue;  // no sample data stored
    const uint32_t bytesPer = (sflags & 2) ? 2 : 1;
    const uint64_t byteLength = uint64_t(QVUncheckedU32LE(h + 48)) * bytesPer;
    const uint64_t loopBegin = uint64_t(QVUncheckedU32LE(h + 52)) * bytesPer;
    const uint32_t dataOffset = QVUncheckedU32LE(h + 72);
    if (byteLength == 0 || byteLength > 0xFFFFFFFFull) continue;
    AuSongSample& s = samples[i];
    s.globalVolume = h[17];
    s.volume = h[19] > 64 ? 64 : h[19];
    s.pan = h[47];
    s.format = bytesPer == 2 ? AU_FORMAT_S16 : AU_FORMAT_S8;
    s.dataOffset = dataOffset;
    s.length = uint32_t(byteLength);
    if (sflags & (4 | 8)) {
      // Stereo or compressed data: not playable here, so the sample plays as silence.
      s.start = s.end = s.loopStart = nullptr;
    } else {
      if (dataOffset > size || byteLength > size - dataOffset) {
        s = AuSongSample();
        continue;
      }
      s.start = img + dataOffset;
      s.end = s.start + byteLength;
      s.loopStart = ((sflags & 16) && loopBegin < byteLength) ? s.start + loopBegin : nullptr;
    }
    sampleStep(&s, QVUncheckedU32LE(h + 60) & 0xFFFFu, 0);
  }

  int pats = patternCount < kMaxPatterns ? patternCount : kMaxPatterns;
  for (int p = 0; p < pats; ++p) {
    size_t at = QVUncheckedU32LE(img + patternTable + 4u * p);
    if (at == 0 || at > size || 8 > size - at) continue;
    size_t packed = QVUncheckedU16LE(img + at);
    uint16_t rows = QVUncheckedU16LE(img + at + 2);
    if (rows == 0) continue;  // a pattern without rows is treated as missing: 64 empty rows
    size_t avail = size - (at + 8);
    patterns[p].data = img + at + 8;
    patterns[p].size = uint32_t(packed < avail ? packed : avail);
    patterns[p].rows = rows;
  }
  return QVSTATUS_OK;
}
