// The wheel gadget's saved record: any bytes are read through the gadget's reader (memory
// stream, current version) without reading past them; a damaged record changes nothing; a
// record the reader accepted is written, read into a fresh gadget and written again, which
// must give the same bytes; and a few frames run on the state read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "game/app_gadget_wheel.h"
#include "qvf/qvf_stream.h"

namespace {

QVStatus Read(CAppGadgetWheel* g, const uint8_t* data, size_t size) {
  // An exact copy, so a sanitizer sees any read past the input.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(copy.get(), data, size);
  QVStream s = QVStream::Memory(QVSTREAM_READMEM, copy.get(), uint16_t(size));
  return g->serialise(&s);
}

std::vector<uint8_t> Write(CAppGadgetWheel* g) {
  QVStream count = QVStream::Counting();
  if (g->serialise(&count) < 0) std::abort();
  std::vector<uint8_t> out(count.position ? count.position : 1);
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, out.data(), count.position);
  if (g->serialise(&s) < 0 || s.position != count.position) std::abort();
  out.resize(count.position);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;
  CAppGadgetWheel g;
  const std::vector<uint8_t> fresh = Write(&g);
  if (Read(&g, data, size) < 0) {
    if (Write(&g) != fresh) std::abort();  // damage changes nothing
    return 0;
  }
  const std::vector<uint8_t> first = Write(&g);
  if (first.size() != APP_WHEEL_RECORD_SIZE) std::abort();
  CAppGadgetWheel again;
  if (Read(&again, first.data(), first.size()) != 0) std::abort();
  if (Write(&again) != first) std::abort();
  for (int i = 0; i < 4; ++i) g.update();
  if (g.position() > 255 || g.spinElapsed() > g.spinDuration()) std::abort();
  return 0;
}
