// Sound samples over resource bytes: 'WAVE' (RIFF PCM, playable as it is), 'aPCM' (4-bit
// ADPCM, decoded to 8-bit PCM at its first play) and 'OGGV' (decoded whole when loaded).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_types.h"

constexpr uint32_t QVRES_WAVE = QV_FOURCC('W', 'A', 'V', 'E');
constexpr uint32_t QVRES_APCM = QV_FOURCC('a', 'P', 'C', 'M');
constexpr uint32_t QVRES_OGGV = QV_FOURCC('O', 'G', 'G', 'V');

enum : uint32_t { QVSAMPLE_KIND_WAVE = 1, QVSAMPLE_KIND_ADPCM = 2 };
enum : uint32_t { QVSAMPLE_FORMAT_NONE = 0, QVSAMPLE_FORMAT_PCM = 1, QVSAMPLE_FORMAT_ADPCM = 2 };

// One sample. Source and PCM point into the resource bytes (borrowed) or, after a decode,
// into `ownedBuffer`, which QVSampleDataClear frees.
struct QVSampleData {
  uint8_t decoded = 0;  // PCM decoded from an 'OGGV' stream
  uint32_t format = 0;  // QVSAMPLE_FORMAT_*
  uint32_t state = 0;   // 2 once loaded, 0 when cleared
  const uint8_t* sourceData = nullptr;
  uint32_t sourceSize = 0;
  const uint8_t* pcmData = nullptr;
  uint32_t pcmSize = 0;
  uint16_t rate = 0;
  uint16_t bits = 0;               // 8: unsigned 8-bit; 16: signed 16-bit little-endian
  uint8_t* ownedBuffer = nullptr;  // a decode's output, allocated with new[]
};

void QVSampleDataInit(QVSampleData* s);
// Attaches resource bytes of a kind (1 'WAVE', 2 'aPCM'). Null bytes, a damaged 'WAVE' image
// or an unknown kind: an empty record and -1.
[[nodiscard]] QVStatus QVSampleDataLoad(QVSampleData* s, const uint8_t* data, uint32_t size, uint32_t kind);
// Reads rate, bits and the "data" chunk of the attached RIFF WAVE image.
[[nodiscard]] bool QVSampleDataParseWave(QVSampleData* s);
// 0 when already in that format; ADPCM to PCM decodes; anything else -18.
[[nodiscard]] QVStatus QVSampleDataSetFormat(QVSampleData* s, uint32_t format);
[[nodiscard]] QVStatus QVSampleDataConvertAdpcm(QVSampleData* s);
// Decodes `count` bytes (two nibbles each, low first) into 2 x count unsigned 8-bit samples.
void QVDecodeAdpcm(QVSampleData* s, const uint8_t* src, uint32_t count, uint8_t* dst);
// Decodes an Ogg Vorbis stream whole into 16-bit PCM.
[[nodiscard]] QVStatus QVSampleDataLoadOgg(QVSampleData* s, const uint8_t* data, uint32_t size);
// Empties the record and frees a decoded buffer.
void QVSampleDataClear(QVSampleData* s);
