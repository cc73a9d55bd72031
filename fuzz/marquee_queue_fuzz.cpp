// The marquee's saved state and command queue: any bytes are read through its state reader
// (memory stream, current version) without reading past them; a refused state leaves the
// marquee as it was; an accepted one is written, read into a fresh marquee and written again,
// which must give the same bytes, and then runs its queue for a bounded number of frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "game/app_gadget_marquee.h"
#include "qvf/qvf_stream.h"

namespace {

QVStatus Read(CQVFGadgetMarquee* m, const uint8_t* data, size_t size) {
  // An exact copy, so a sanitizer sees any read past the input.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(copy.get(), data, size);
  QVStream s = QVStream::Memory(QVSTREAM_READMEM, copy.get(), uint16_t(size));
  const QVStatus r = m->serialise(&s);
  if (r == 0 && s.position > size) std::abort();
  return r;
}

std::vector<uint8_t> Write(CQVFGadgetMarquee* m) {
  QVStream count = QVStream::Counting();
  if (m->serialise(&count) < 0) std::abort();
  std::vector<uint8_t> out(count.position ? count.position : 1);
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, out.data(), count.position);
  if (m->serialise(&s) < 0 || s.position != count.position) std::abort();
  out.resize(count.position);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFF) return 0;
  CQVFGadgetMarquee m;
  m.setCaption(u"KEEP");
  if (m.queueCommand(APP_MARQUEE_WAIT, 7, 0) != 0) std::abort();
  const std::vector<uint8_t> before = Write(&m);
  if (Read(&m, data, size) < 0) {
    if (Write(&m) != before) std::abort();
    return 0;
  }
  const std::vector<uint8_t> first = Write(&m);
  CQVFGadgetMarquee again;
  if (Read(&again, first.data(), first.size()) != 0) std::abort();
  if (Write(&again) != first) std::abort();
  for (int frame = 0; frame < 64; ++frame) again.update();
  return 0;
}
