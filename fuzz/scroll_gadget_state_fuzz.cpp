// libFuzzer target for the saved states of the scrolling text, spinner, table and list
// gadgets (their part of an 'Afrm' record): the first byte chooses the gadget, the rest is
// read as its state from a memory stream, then the gadget is laid out and its state written
// again. The gadgets stand alone (no application), a table with a text, a centred text and
// an image column.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "qvf/qvf_gadget_list.h"
#include "qvf/qvf_gadget_scrolltext.h"
#include "qvf/qvf_gadget_spinner.h"
#include "qvf/qvf_gadget_table.h"
#include "qvf/qvf_stream.h"

namespace {

std::unique_ptr<CQVFGadget> Make(uint8_t which) {
  CQVFGadgetDesc d;
  switch (which % 4) {
    case 0: {
      auto g = std::make_unique<CQVFGadgetScrollText>();
      d.type = QVFGADGET_SCROLLTEXT;
      d.part.scrollText = QVFScrollTextDesc{nullptr, 100, 40, 0, 0, 255, 0, 255, {}};
      if (g->initialise(&d) < 0) return nullptr;
      return g;
    }
    case 1: {
      auto g = std::make_unique<CQVFGadgetSpinner>();
      d.type = QVFGADGET_SPINNER;
      if (g->initialise(&d) < 0) return nullptr;
      g->addItemText(u"one");
      g->addItemText(u"two");
      return g;
    }
    case 2: {
      static const uint8_t kColumns[] = {0, 0, 50, 0, 1, 30, 1, 2, 20};
      auto g = std::make_unique<CQVFGadgetTable>();
      d.type = QVFGADGET_TABLE;
      QVFTableDesc& t = d.part.table;
      t.width = 105;
      t.height = 0xFFFF;
      t.flags = 2;
      t.visibleRows = 3;
      t.columnCount = 3;
      t.columns = kColumns;
      if (g->initialise(&d) < 0) return nullptr;
      return g;
    }
    default: {
      auto g = std::make_unique<CQVFGadgetList>();
      d.type = QVFGADGET_LIST;
      d.part.list.width = 120;
      d.part.list.height = 90;
      d.part.list.minRowHeight = 0xFFFF;
      if (g->initialise(&d) < 0) return nullptr;
      return g;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 0xFFFF) return 0;
  std::unique_ptr<CQVFGadget> g = Make(data[0]);
  if (!g) return 0;
  // The stream reads from a buffer of exactly the input, so an overread shows.
  std::vector<uint8_t> state(data + 1, data + size);
  uint8_t none = 0;
  QVStream in =
      QVStream::Memory(QVSTREAM_READMEM, state.empty() ? &none : state.data(), uint16_t(state.size()));
  const QVStatus r = g->serialise(&in);
  g->layout();
  if (r < 0) return 0;
  QVStream count = QVStream::Counting();
  if (g->serialise(&count) < 0) return 0;
  std::vector<uint8_t> out(count.position ? count.position : 1);
  QVStream write = QVStream::Memory(QVSTREAM_WRITEMEM, out.data(), count.position);
  (void)g->serialise(&write);
  return 0;
}
