// Reads an Impulse Tracker module from its file image: header, channel pans, order list,
// instruments (note map and volume envelope), sample headers and pattern offsets. Every
// table and every offset found in the file is read through a part of the image's view, so
// nothing outside the image is read; samples stored compressed or in stereo are kept as
// silent samples.
#include <new>

#include "audio/au_it.h"
#include "audio/au_mixer.h"
#include "base/qv_bytes.h"

namespace {
const size_t kHeaderSize = 192;
const size_t kEnvelopeSize = 6 + 3 * AuEnvelope::kMaxNodes;  // flags, count, loop, sustain, nodes
const size_t kInstrumentSize = 304 + kEnvelopeSize;          // through the envelope nodes
const size_t kSampleHeaderSize = 80;
const size_t kPatternHeaderSize = 8;  // packed length, row count, 4 bytes unused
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

void AuImpulseTrackerSong::copyEnvelope(AuEnvelope* out, QVByteReader s) {
  *out = AuEnvelope();
  out->flags = s.u8At(0);
  const uint8_t count = s.u8At(1);
  out->count = count > AuEnvelope::kMaxNodes ? AuEnvelope::kMaxNodes : count;
  out->loopBegin = s.u8At(2);
  out->loopEnd = s.u8At(3);
  out->sustainBegin = s.u8At(4);
  out->sustainEnd = s.u8At(5);
  for (int i = 0; i < AuEnvelope::kMaxNodes; ++i) {
    int8_t v = int8_t(s.u8At(6 + 3 * i));
    out->nodes[i].value = v < 0 ? 0 : (v > 64 ? 64 : v);
    out->nodes[i].tick = s.u16leAt(7 + 3 * i);
  }
  if (out->count == 0) out->flags &= uint8_t(~1u);
  if (out->sustainBegin > out->sustainEnd || out->sustainEnd >= out->count) out->flags &= uint8_t(~4u);
}

QVStatus AuImpulseTrackerSong::parse() {
  const QVByteReader file(m_image.get(), m_imageSize);
  QVByteReader header = file.sub(0, kHeaderSize);
  if (header.failed()) return QVSTATUS_FAILED;
  copyName(header.sub(4, 26));
  orderCount = header.u16leAt(32);
  instrumentCount = header.u16leAt(34);
  sampleCount = header.u16leAt(36);
  patternCount = header.u16leAt(38);
  trackerVersion = header.u16leAt(40);
  flags = header.u16leAt(44);
  globalVolume = header.u8At(48) > 128 ? 128 : header.u8At(48);
  initialSpeed = header.u8At(50);
  initialTempo = header.u8At(51);
  stereo = (flags & 1) ? 1 : 0;
  fastVolumeSlides = 1;
  instrumentsUsed = usesInstruments() ? 1 : 0;
  for (int c = 0; c < kMaxChannels; ++c) {
    const uint8_t b = header.u8At(64 + c);
    const uint8_t volume = header.u8At(128 + c);
    if (b <= 64)
      channels[c] = {1, uint8_t(b >= 64 ? 15 : b >> 2), volume};
    else if (b == 100)
      channels[c] = {1, 8, volume};
    else
      channels[c] = {0, 0, volume};
  }
  // Order list, then the instrument, sample and pattern offset tables, each a part of the
  // image; a table that runs past the end refuses the file.
  QVByteReader tables = file.from(kHeaderSize);
  const QVByteReader orderList = tables.take(orderCount);
  QVByteReader instrumentTable = tables.take(4u * instrumentCount);
  QVByteReader sampleTable = tables.take(4u * sampleCount);
  QVByteReader patternTable = tables.take(4u * patternCount);
  if (tables.failed()) return QVSTATUS_FAILED;
  orders = orderList.data();
  if (orderCount > kMaxOrders) orderCount = kMaxOrders;

  if (instrumentsUsed) {
    instruments.reset(new (std::nothrow) AuInstrument[kMaxInstruments]);
    if (!instruments) return QVSTATUS_NOMEMORY;
    int n = instrumentCount < kMaxInstruments ? instrumentCount : kMaxInstruments;
    for (int i = 0; i < n; ++i) {
      const size_t at = instrumentTable.u32leAt(4u * i);
      QVByteReader h = file.sub(at, kInstrumentSize);
      if (at == 0 || h.failed()) continue;
      AuInstrument& in = instruments[i];
      in.present = 1;
      in.globalVolume = h.u8At(24);
      in.pan = h.u8At(25);
      for (int note = 0; note < 120; ++note) in.sampleMap[note] = h.u8At(65 + 2 * note);
      copyEnvelope(&in.envelope, h.sub(304, kEnvelopeSize));
    }
  }

  int n = sampleCount < kMaxSamples ? sampleCount : kMaxSamples;
  for (int i = 0; i < n; ++i) {
    const size_t at = sampleTable.u32leAt(4u * i);
    QVByteReader h = file.sub(at, kSampleHeaderSize);
    if (at == 0 || h.failed()) continue;
    const uint8_t sflags = h.u8At(18);
    if (!(sflags & 1)) continue;  // no sample data stored
    const uint32_t bytesPer = (sflags & 2) ? 2 : 1;
    const uint64_t byteLength = uint64_t(h.u32leAt(48)) * bytesPer;
    const uint64_t loopBegin = uint64_t(h.u32leAt(52)) * bytesPer;
    const uint32_t dataOffset = h.u32leAt(72);
    if (byteLength == 0 || byteLength > 0xFFFFFFFFull) continue;
    AuSongSample& s = samples[i];
    s.globalVolume = h.u8At(17);
    s.volume = h.u8At(19) > 64 ? 64 : h.u8At(19);
    s.pan = h.u8At(47);
    s.format = bytesPer == 2 ? AU_FORMAT_S16 : AU_FORMAT_S8;
    s.dataOffset = dataOffset;
    s.length = uint32_t(byteLength);
    if (sflags & (4 | 8)) {
      // Stereo or compressed data: not playable here, so the sample plays as silence.
      s.start = s.end = s.loopStart = nullptr;
    } else {
      const QVByteReader data = file.sub(dataOffset, size_t(byteLength));
      if (data.failed()) {
        s = AuSongSample();
        continue;
      }
      placeSample(&s, data, loopBegin, (sflags & 16) != 0);
    }
    sampleStep(&s, h.u32leAt(60) & 0xFFFFu, 0);
  }

  int pats = patternCount < kMaxPatterns ? patternCount : kMaxPatterns;
  for (int p = 0; p < pats; ++p) {
    const size_t at = patternTable.u32leAt(4u * p);
    QVByteReader head = file.sub(at, kPatternHeaderSize);
    if (at == 0 || head.failed()) continue;
    const uint16_t rows = head.u16leAt(2);
    if (rows == 0) continue;  // a pattern without rows is treated as missing: 64 empty rows
    // The packed rows run to their stored length, or to the image's end when that comes first.
    QVByteReader body = file.from(at + kPatternHeaderSize);
    const size_t packed = head.u16leAt(0);
    if (packed < body.size()) body = body.sub(0, packed);
    patterns[p].data = body.data();
    patterns[p].size = uint32_t(body.size());
    patterns[p].rows = rows;
  }
  return QVSTATUS_OK;
}
