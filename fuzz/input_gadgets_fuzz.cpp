// Saved state of the slider, text entry, keyboard and web-address gadgets: the input is split
// into up to four parts (at "#GDT#"), each read back through a memory stream into its gadget
// of a form opened from a fixed 'aFRM' record that holds one of each (part 1 the slider, 2 the
// text entry, 3 the keyboard, 4 the web-address gadget); what a gadget took is then drawn,
// typed at, counted and written again, and the count must be what the write used.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/qv_bytes.h"
#include "core/qv_app.h"
#include "core/qv_font.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_startup.h"
#include "fuzz/fz_framework.h"
#include "fuzz/fz_support.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget_keyboard.h"
#include "qvf/qvf_gadget_sliderbar.h"
#include "qvf/qvf_gadget_textentry.h"
#include "qvf/qvf_gadget_url.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_ui.h"

namespace {

class FuzzApp : public fz::ModeApp {
 public:
  QVStatus registerFactories() override {
    QVStatus r = CQVFApplication::registerFactories();
    if (r < 0) return r;
    // The four kinds, unless the framework's table already names them.
    const QVFFactoryEntry ours[] = {{"gdtSdrbr", QVFCreateGadgetSliderbar},
                                    {"gdtTxtEnt", QVFCreateGadgetTextEntry},
                                    {"gdtKybd", QVFCreateGadgetKeyboard},
                                    {"gdtURL", QVFCreateGadgetURL}};
    for (const QVFFactoryEntry& e : ours)
      if (r >= 0 && !findTypeFactory(e.typeName)) r = addTypeFactory(e.typeName, e.factory);
    return r;
  }
};

void Header(QVByteWriter& w, uint16_t id, uint8_t type, uint16_t x, uint16_t y) {
  w.u16be(id);
  w.u8(type);
  w.u8(0);
  w.u16be(0);
  w.u16be(x);
  w.u8(0);
  w.u16be(0);
  w.u16be(y);
  w.u8(0);
  for (int i = 0; i < 4; ++i) w.u16be(0xFFFF);
}

// One gadget of each kind: ids 1 (slider), 2 (text entry), 3 (keyboard), 4 (web address).
std::vector<uint8_t> GadgetsForm() {
  QVByteWriter g;
  Header(g, 1, 2, 0, 0);  // slider: no art, step 25
  g.u16be(0xFFFF);
  g.u8(255);
  g.u16be(0xFFFF);
  g.u8(255);
  g.u16be(0xFFFF);
  g.u8(25);
  Header(g, 2, 5, 0, 20);  // text entry: 12 characters, any glyph, 100 wide
  g.u16be(0xFFFF);
  g.u16be(12);
  g.u16be(100);
  for (int i = 0; i < 6; ++i) g.u16be(0xFFFF);
  g.u8(255);
  for (int i = 0; i < 6; ++i) g.u16be(0xFFFF);
  g.u8(255);
  g.u16be(0xFFFF);
  g.u8(7);
  g.u16be(0);
  Header(g, 3, 6, 0, 40);  // keyboard: 3 x 1 cells of 20, keys 'a', Shift, 'b'
  g.u8(3);
  g.u8(1);
  g.u16be(20);
  g.u16be(20);
  g.u16be(0);
  g.u8(3);
  for (uint8_t k = 0; k < 3; ++k) {
    const uint8_t key[13] = {
        k, 0, uint8_t(k == 1 ? 16 : 'a' + k), 0, 0xFF, 0xFF, 255, 0xFF, 0xFF, 255, 0xFF, 0xFF, 255};
    g.bytes(key, 13);
  }
  Header(g, 4, 8, 0, 70);  // web address: system font, no texts
  g.u16be(0xFFFF);
  g.u16be(0xFFFF);
  g.zeros(9);
  for (int i = 0; i < 3; ++i) g.u16be(0xFFFF);

  QVByteWriter w;
  for (int i = 0; i < 8; ++i) w.u16be(0xFFFF);  // frame
  w.u8(255);
  for (int i = 0; i < 3; ++i) w.u16be(0xFFFF);  // title bar
  w.u8(255);
  w.u16be(0xFFFF);  // title font
  w.u8(255);
  w.u16be(0xFFFF);  // title
  w.u8(255);
  w.zeros(3);
  w.u8(255);
  w.zeros(3);
  w.u16be(200);     // width
  w.u16be(200);     // height
  w.u16be(0xFFFF);  // menu
  w.u16be(0);       // flags
  w.u16be(0xFFFF);  // padding
  w.u16be(4);       // focus: the web address
  w.u16be(4);
  w.bytes(g.buffer().data(), g.buffer().size());
  return w.buffer();
}

struct World {
  FuzzApp app;
  std::unique_ptr<fz::FixedFonts> fonts;
  bool ready = false;

  World() {
    HWND window = fz::OpenWindow(240, 320);
    if (!window) return;
    g_instance.mainWindow = window;
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    if (QVStartGraphics() != QVSTATUS_OK || QVStartFont() != QVSTATUS_OK) return;
    QVGetResourceManager()->reset();
    auto source = std::make_unique<fz::MemorySource>();
    source->put(QVRES_AGML, 0, {0x00, 68, 0, 0, 0, 0, 0, 0, 0, 0});
    source->put(QVF_FORM_RECORD_TYPE, 1, GadgetsForm());
    if (QVGetResourceManager()->addSource(std::move(source)) != QVSTATUS_OK) return;
    if (app.startUp() != 0 || !app.ui()) return;
    fonts = std::make_unique<fz::FixedFonts>(&app);
    if (fonts->setCharacterSet(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789%'") != 0) return;
    app.setFontManager(fonts.get());
    ready = true;
  }
};

World& TheWorld() {
  static World* world = new World;  // lives as long as the process
  return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& world = TheWorld();
  if (!world.ready) return 0;
  CQVFFormHandler* forms = world.app.ui()->forms();
  if (forms->openForm(1, new CQVFForm, 0) != 0) return 0;
  CQVFForm* form = forms->topForm();
  std::vector<std::vector<uint8_t>> parts = fz::Split(data, size, "#GDT#", 4);
  for (size_t i = 0; i < parts.size(); ++i) {
    CQVFGadget* g = form->getGadget(uint16_t(i + 1));
    if (!g) continue;
    std::vector<uint8_t>& part = parts[i];
    if (part.size() > 0xFFFF) part.resize(0xFFFF);
    QVStream in = QVStream::Memory(QVSTREAM_READMEM, part.data(), uint16_t(part.size()));
    fz::Keep(uint32_t(g->serialise(&in)));
  }
  // Use what was read: draw, tap each gadget, type, then save every gadget again.
  world.app.graphics()->requestFullRedraw();
  world.app.drawFrame();
  for (uint16_t id = 1; id <= 4; ++id) {
    const QVRect r = form->getGadgetRect(id);
    const QVRect c = form->clientRect();
    for (uint32_t type : {QVFPEN_DOWN, QVFPEN_UP})
      fz::Keep(uint32_t(form->handlePen(type, int16_t(c.x + r.x + 2), int16_t(c.y + r.y + 2))));
  }
  for (uint16_t key : {uint16_t('a'), uint16_t(8), uint16_t('7')})
    fz::Keep(uint32_t(form->handleKey(key, 0, 0)));
  fz::Keep(uint32_t(form->handleKey(QVFKEY_ENTER, 0, 1)));
  for (uint16_t id = 1; id <= 4; ++id) {
    CQVFGadget* g = form->getGadget(id);
    if (!g) continue;
    QVStream count = QVStream::Counting();
    if (g->serialise(&count) < 0) abort();
    std::vector<uint8_t> out(count.position ? count.position : 1);
    QVStream w = QVStream::Memory(QVSTREAM_WRITEMEM, out.data(), count.position);
    if (g->serialise(&w) < 0 || w.position != count.position) abort();
  }
  world.app.drawFrame();
  forms->closeAll();
  forms->tick();
  return 0;
}
