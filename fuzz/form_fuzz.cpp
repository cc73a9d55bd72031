// libFuzzer target for the form record reader: the input is an 'aFRM' record. It is opened
// as a form of a started application (headless window, graphics, UI), laid out, drawn once
// and closed again. Every gadget type name makes a plain box, so the gadget records are read
// and built too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/qv_app.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_startup.h"
#include "fuzz/fz_framework.h"
#include "fuzz/fz_support.h"
#include "platform/qv_headless.h"
#include "platform/qv_win.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_ui.h"

namespace {

constexpr uint16_t kFormId = 1;

// A box of the size its description asks for (or 10 x 10) that draws a fill where dirty.
class Box : public CQVFGadget {
 public:
  explicit Box(const char* name) { setName(name); }
  QVStatus initialise(const CQVFGadgetDesc* desc) override {
    const QVStatus r = CQVFGadget::initialise(desc);
    if (r < 0) return r;
    m_focusable = 1;
    if (desc) {
      takeCommon(*desc);
      if (desc->type == QVFGADGET_LABEL) {
        m_w = desc->part.label.width == 0xFFFF ? 10 : desc->part.label.width;
        m_h = desc->part.label.height == 0xFFFF ? 10 : desc->part.label.height;
      }
    }
    layout();
    return 0;
  }
  void layout() override {
    CQVFGadget::layout();
    m_rect = QVRect{m_xAnchor.position, m_yAnchor.position, int16_t(m_w), int16_t(m_h)};
  }
  void draw(const QVRect& screen, uint8_t alpha) override {
    if (m_graphics && isDirty()) m_graphics->fillRect(screen, 0, alpha, 0x07E0);
  }
  CQVFGadget* getGadget() override { return this; }

 private:
  int m_w = 10, m_h = 10;
};

constexpr char kNames[][10] = {"gdtButton", "gdtSdrbr", "gdtLbl",    "gdtChkBox", "gdtTxtEnt",
                               "gdtKybd",   "gdtGrphc", "gdtURL",    "gdtLst",    "gdtTmr",
                               "gdtSclTxt", "gdtTable", "gdtSpinne", "gdtDvdr"};
template <int N>
CQVFObject* MakeBox() {
  return new Box(kNames[N]);
}

class App : public fz::ModeApp {
 public:
  QVStatus registerFactories() override {
    static const QVFFactoryEntry kBoxes[] = {
        {kNames[0], MakeBox<0>},   {kNames[1], MakeBox<1>},   {kNames[2], MakeBox<2>},
        {kNames[3], MakeBox<3>},   {kNames[4], MakeBox<4>},   {kNames[5], MakeBox<5>},
        {kNames[6], MakeBox<6>},   {kNames[7], MakeBox<7>},   {kNames[8], MakeBox<8>},
        {kNames[9], MakeBox<9>},   {kNames[10], MakeBox<10>}, {kNames[11], MakeBox<11>},
        {kNames[12], MakeBox<12>}, {kNames[13], MakeBox<13>}, {nullptr, nullptr},
    };
    return addTypeFactories(kBoxes);
  }
};

struct World {
  fz::MemorySource* source = nullptr;  // owned by the core's resource manager
  App app;
  std::unique_ptr<fz::FixedFonts> fonts;
  bool ready = false;

  World() {
    if (!fz::OpenWindow(240, 320)) return;
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    if (QVStartGraphics() != QVSTATUS_OK) return;
    QVGetResourceManager()->reset();
    source = new fz::MemorySource;
    std::vector<uint8_t> modes(10, 0);
    modes[1] = 68;
    source->put(QVRES_AGML, 0, modes);
    source->put(QVRES_ASTR, 1, {'T', 'i', 't', 'l', 'e', 0});
    if (QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)) != QVSTATUS_OK) return;
    if (app.startUp() != 0) return;
    fonts = std::make_unique<fz::FixedFonts>(&app);
    if (fonts->setCharacterSet(u"A") != 0) return;
    app.setFontManager(fonts.get());
    ready = true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World;  // started once, kept for every input
  if (!world->ready) return 0;
  world->source->put(QVF_FORM_RECORD_TYPE, kFormId, std::vector<uint8_t>(data, data + size));
  CQVFFormHandler* forms = world->app.ui()->forms();
  if (forms->openForm(kFormId, new CQVFForm, 0) == 0) {
    CQVFForm* form = forms->topForm();
    form->fitHeight();
    (void)forms->dispatchPen(1, 120, 160);
    (void)forms->dispatchKey(QVFKEY_TAB, 0, 1);
    (void)forms->dispatchPen(0, 120, 160);
    world->app.graphics()->requestFullRedraw();
    world->app.drawFrame();
  }
  forms->closeAll();
  forms->tick();
  return 0;
}
