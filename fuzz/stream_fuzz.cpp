// The serialisation stream reading from memory: the first bytes are a script of field reads
// (which field, how many, from which version), the rest is the stream they read, under a
// stream version the script also picks. Each read that succeeds must stay inside the buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fz_support.h"
#include "qvf/qvf_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t scriptLength = size_t(data[0] % 32) * 3;
  if (size < 2 + scriptLength) return 0;
  const uint16_t version = uint16_t(data[1] % 8);
  const uint8_t* script = data + 2;
  std::vector<uint8_t> buffer(data + 2 + scriptLength, data + size);
  if (buffer.size() > 65535) buffer.resize(65535);
  QVStream s = QVStream::Memory(QVSTREAM_READMEM, buffer.empty() ? nullptr : buffer.data(),
                                uint16_t(buffer.size()), version);
  uint8_t bytes[256];
  uint16_t words[128];
  uint32_t longs[64];
  WCHAR units[128];
  WCHAR* text = nullptr;
  for (size_t i = 0; i < scriptLength; i += 3) {
    const uint8_t op = script[i] % 7, count = script[i + 1];
    const uint16_t minVersion = uint16_t(script[i + 2] % 8);
    switch (op) {
      case 0: (void)QVStreamSerialiseBytes(&s, count, bytes, minVersion); break;
      case 1: (void)QVStreamSerialiseChars(&s, count % 128, units, minVersion); break;
      case 2: (void)QVStreamSerialise8(&s, bytes, count, minVersion); break;
      case 3: (void)QVStreamSerialise16(&s, words, count % 128, minVersion); break;
      case 4: (void)QVStreamSerialise32(&s, longs, count % 64, minVersion); break;
      case 5: (void)QVStreamSerialiseString(&s, &text, minVersion); break;
      default: (void)QVStreamDirection(&s); break;
    }
    if (text) {
      uint32_t last = 0;
      for (size_t k = 0; text[k]; ++k) last += text[k];
      fz::Keep(last);
    }
  }
  delete[] text;
  return 0;
}
