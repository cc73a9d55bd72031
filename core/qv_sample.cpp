// Sample decoding: the bounded RIFF WAVE parse, the 4-bit ADPCM decoder and the whole-stream
// Ogg Vorbis decode through the integer decoder.
#include "core/qv_sample.h"

#include <tremor/ivorbisfile.h>

#include <cstring>
#include <new>

#include "base/qv_bytes.h"

namespace {

void ResetFields(QVSampleData* s) {
  delete[] s->ownedBuffer;
  s->ownedBuffer = nullptr;
  s->decoded = 0;
  s->format = 0;
  s->state = 0;
  s->sourceData = nullptr;
  s->sourceSize = 0;
  s->pcmData = nullptr;
  s->pcmSize = 0;
}

const int32_t kAdpcmStepScale[8] = {230, 230, 230, 230, 307, 409, 512, 614};

}  // namespace

void QVSampleDataInit(QVSampleData* s) {
  if (s == nullptr) return;
  *s = QVSampleData();
}

QVStatus QVSampleDataLoad(QVSampleData* s, const uint8_t* data, uint32_t size, uint32_t kind) {
  if (s == nullptr) return QVSTATUS_FAILED;
  ResetFields(s);
  if (data == nullptr || (kind != QVSAMPLE_KIND_WAVE && kind != QVSAMPLE_KIND_ADPCM)) return QVSTATUS_FAILED;
  s->sourceData = data;
  s->sourceSize = size;
  if (kind == QVSAMPLE_KIND_WAVE) {
    if (!QVSampleDataParseWave(s)) {
      ResetFields(s);
      return QVSTATUS_FAILED;
    }
  } else {
    s->pcmData = data;
    s->pcmSize = size;
  }
  s->state = 2;
  s->format = kind;
  return QVSTATUS_OK;
}

bool QVSampleDataParseWave(QVSampleData* s) {
  if (s == nullptr || s->sourceData == nullptr) return false;
  QVByteReader r(s->sourceData, s->sourceSize);
  // RIFF header, then the format chunk, which must come first.
  if (!r.seek(16)) return false;
  uint32_t fmtSize = r.u32le();
  if (!r.seek(24)) return false;
  uint32_t rate = r.u32le();
  if (!r.seek(34)) return false;
  uint16_t bits = r.u16le();
  if (r.failed() || fmtSize < 16) return false;
  // The mixer divides by the rate, and plays unsigned 8-bit or signed 16-bit only.
  if (rate == 0 || rate > 65535 || (bits != 8 && bits != 16)) return false;
  // The chunks after the format chunk, each an id and a size, up to the "data" chunk.
  if (20ull + fmtSize > s->sourceSize) return false;
  QVByteReader chunks = r.from(size_t(20ull + fmtSize));
  while (chunks.remaining() >= 8) {
    const uint8_t* id = chunks.span(4);
    const uint32_t chunkSize = chunks.u32le();
    if (std::memcmp(id, "data", 4) == 0) {
      const uint8_t* pcm = chunks.span(chunkSize);
      if (!pcm) return false;  // data past the end
      s->rate = uint16_t(rate);
      s->bits = bits;
      s->pcmData = pcm;
      s->pcmSize = chunkSize;
      return true;
    }
    if (!chunks.skip(chunkSize)) return false;
  }
  return false;
}

QVStatus QVSampleDataSetFormat(QVSampleData* s, uint32_t format) {
  if (s == nullptr) return QVSTATUS_FAILED;
  if (s->format == format && format != QVSAMPLE_FORMAT_NONE) return QVSTATUS_OK;
  if (s->format == QVSAMPLE_FORMAT_ADPCM && format == QVSAMPLE_FORMAT_PCM) return QVSampleDataConvertAdpcm(s);
  return QVSTATUS_UNSUPPORTED;
}

QVStatus QVSampleDataConvertAdpcm(QVSampleData* s) {
  if (s == nullptr || s->sourceData == nullptr || s->sourceSize > 0x7FFFFFFFu) return QVSTATUS_FAILED;
  const uint32_t outSize = s->sourceSize * 2;
  uint8_t* out = new (std::nothrow) uint8_t[outSize ? outSize : 1];
  if (out == nullptr) {
    ResetFields(s);
    return QVSTATUS_FAILED;
  }
  QVDecodeAdpcm(s, s->sourceData, s->sourceSize, out);
  delete[] s->ownedBuffer;
  s->ownedBuffer = out;
  s->rate = 8000;
  s->bits = 8;
  s->state = 2;
  s->pcmData = out;
  s->sourceData = out;
  s->pcmSize = outSize;
  s->sourceSize = outSize;
  s->format = QVSAMPLE_FORMAT_PCM;
  return QVSTATUS_OK;
}

void QVDecodeAdpcm(QVSampleData*, const uint8_t* src, uint32_t count, uint8_t* dst) {
  if (src == nullptr || dst == nullptr) return;
  QVByteReader in(src, count);
  int32_t p = 0, step = 127;
  uint8_t byte = 0;
  for (uint32_t i = 0; i < 2 * count; ++i) {
    if (!(i & 1)) byte = in.u8();
    const int32_t n = (i & 1) ? (byte >> 4) : (byte & 15);
    int32_t d = (step >> 1);
    if (n & 1) d += step;
    if (n & 2) d += 2 * step;
    if (n & 4) d += 4 * step;
    d >>= 2;
    if (n & 8) {
      p -= d;
      if (p < -32768) p = -32768;
    } else {
      p += d;
      if (p > 32767) p = 32767;
    }
    step = (step * kAdpcmStepScale[n & 7]) >> 8;
    if (step < 127) step = 127;
    if (step > 24576) step = 24576;
    int32_t held = p < -32767 ? -32767 : p;
    dst[i] = uint8_t((held >> 8) + 128);
  }
}

namespace {

// The decoder's file callbacks over the resource bytes.
size_t OggRead(void* ptr, size_t size, size_t nmemb, void* src) {
  QVByteReader* in = static_cast<QVByteReader*>(src);
  if (size == 0) return 0;
  const size_t left = in->remaining();
  size_t want = size * nmemb;
  if (want > left) want = left - left % size;
  if (want) in->bytes(ptr, want);
  return want / size;
}

int OggSeek(void* src, ogg_int64_t offset, int whence) {
  QVByteReader* in = static_cast<QVByteReader*>(src);
  const int64_t base =
      whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? int64_t(in->pos()) : int64_t(in->size()));
  const int64_t to = base + offset;
  if (to < 0 || to > int64_t(in->size())) return -1;
  return in->seek(size_t(to)) ? 0 : -1;
}

int OggClose(void*) { return 0; }
long OggTell(void* src) { return long(static_cast<QVByteReader*>(src)->pos()); }

}  // namespace

QVStatus QVSampleDataLoadOgg(QVSampleData* s, const uint8_t* data, uint32_t size) {
  if (s == nullptr) return QVSTATUS_FAILED;
  ResetFields(s);
  if (data == nullptr || size == 0) return QVSTATUS_FAILED;
  QVByteReader in(data, size);
  ov_callbacks cb{OggRead, OggSeek, OggClose, OggTell};
  OggVorbis_File vf;
  // Nothing of ours is allocated yet: a stream the decoder will not open leaves nothing to
  // free on this side (what the decoder keeps of a failed open is its own).
  if (ov_open_callbacks(&in, &vf, nullptr, 0, cb) < 0) return QVSTATUS_FAILED;
  vorbis_info* info = ov_info(&vf, -1);
  ogg_int64_t frames = ov_pcm_total(&vf, -1);
  // A stream without a known length, or one too long for a sample, is refused.
  if (info == nullptr || info->channels <= 0 || info->rate <= 0 || info->rate > 65535 || frames <= 0 ||
      frames > (ogg_int64_t(1) << 28) / info->channels) {
    ov_clear(&vf);
    return QVSTATUS_FAILED;
  }
  const size_t bytes = size_t(frames) * size_t(info->channels) * 2;
  uint8_t* out = new (std::nothrow) uint8_t[bytes];
  if (out == nullptr) {
    ov_clear(&vf);
    return QVSTATUS_NOMEMORY;
  }
  size_t got = 0;
  int section = 0;
  while (got < bytes) {
    long n = ov_read(&vf, reinterpret_cast<char*>(out + got), int(bytes - got > 65536 ? 65536 : bytes - got),
                     &section);
    if (n <= 0) break;  // the end, or a decoding error: keep what was read
    got += size_t(n);
  }
  if (got < bytes) std::memset(out + got, 0, bytes - got);
  s->ownedBuffer = out;
  s->rate = uint16_t(info->rate);
  s->bits = 16;
  s->pcmData = out;
  s->sourceData = out;
  s->pcmSize = uint32_t(bytes);
  s->sourceSize = uint32_t(bytes);
  s->format = QVSAMPLE_FORMAT_PCM;
  s->decoded = 1;
  s->state = 2;
  ov_clear(&vf);
  return QVSTATUS_OK;
}

void QVSampleDataClear(QVSampleData* s) {
  if (s == nullptr) return;
  ResetFields(s);
}
