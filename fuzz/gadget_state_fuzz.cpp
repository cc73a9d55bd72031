// Saved gadget state of the button, label, timer, check box, graphic and divider: any bytes
// are read through each kind's state reader (memory stream, current version) without reading
// past them; whatever a reader accepted is written, read into a fresh gadget of that kind and
// written again, which must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "qvf/qvf_gadget_button.h"
#include "qvf/qvf_gadget_checkbox.h"
#include "qvf/qvf_gadget_divider.h"
#include "qvf/qvf_gadget_graphic.h"
#include "qvf/qvf_gadget_label.h"
#include "qvf/qvf_gadget_timer.h"
#include "qvf/qvf_stream.h"

namespace {

std::unique_ptr<CQVFGadget> Make(int kind) {
  switch (kind) {
    case 0: return std::make_unique<CQVFGadgetButton>();
    case 1: return std::make_unique<CQVFGadgetLabel>();
    case 2: return std::make_unique<CQVFGadgetTimer>();
    case 3: return std::make_unique<CQVFGadgetCheckbox>();
    case 4: return std::make_unique<CQVFGadgetGraphic>();
    default: return std::make_unique<CQVFGadgetDivider>();
  }
}

QVStatus Read(CQVFGadget* g, const uint8_t* data, size_t size) {
  // An exact copy, so a sanitizer sees any read past the input.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(copy.get(), data, size);
  QVStream s = QVStream::Memory(QVSTREAM_READMEM, copy.get(), uint16_t(size));
  return g->serialise(&s);
}

std::vector<uint8_t> Write(CQVFGadget* g) {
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
  for (int kind = 0; kind < 6; ++kind) {
    std::unique_ptr<CQVFGadget> g = Make(kind);
    if (Read(g.get(), data, size) < 0) continue;
    const std::vector<uint8_t> first = Write(g.get());
    std::unique_ptr<CQVFGadget> again = Make(kind);
    if (Read(again.get(), first.data(), first.size()) != 0) std::abort();
    if (Write(again.get()) != first) std::abort();
  }
  return 0;
}
