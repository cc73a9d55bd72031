// libFuzzer target for the form record reader: the input is an 'aFRM' record. It is opened
// as a form of a started application (headless window, graphics, UI), laid out, drawn once
// and closed again. Every gadget type name makes a plain box, so the gadget records are read
// and built too.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/qv_app.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_startup.h"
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

class Source : public CQVResourceSource {
 public:
  void put(uint32_t type, uint16_t id, std::vector<uint8_t> data) { m_data[{type, id}] = std::move(data); }
  QVResource getResource(uint32_t type, uint16_t id) override {
    auto it = m_data.find({type, id});
    if (it == m_data.end() || it->second.empty()) return nullptr;
    return std::make_unique<CQVResourceHandle>(this, type, id, it->second.data(),
                                               uint32_t(it->second.size()));
  }
  QVStatus releaseResource(CQVResourceHandle*) override { return QVSTATUS_OK; }
  QVStatus loadResources(const QVResourceRef*, size_t) override { return QVSTATUS_OK; }
  QVStatus loadAll() override { return QVSTATUS_OK; }
  QVStatus unloadAll() override { return QVSTATUS_OK; }

 private:
  std::map<std::pair<uint32_t, uint16_t>, std::vector<uint8_t>> m_data;
};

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

template <const char* Name>
CQVFObject* MakeBox() {
  return new Box(Name);
}
constexpr char kNames[][10] = {"gdtButton", "gdtSdrbr", "gdtLbl",    "gdtChkBox", "gdtTxtEnt",
                               "gdtKybd",   "gdtGrphc", "gdtURL",    "gdtLst",    "gdtTmr",
                               "gdtSclTxt", "gdtTable", "gdtSpinne", "gdtDvdr"};

const QVFLayoutTable kLayout = [] {
  QVFLayoutTable t{};
  for (int i = 0; i < 248; ++i) t.entries[i] = int16_t(i);
  t.entries[QVF_LAYOUT_HALF_WIDTH] = 120;
  t.entries[QVF_LAYOUT_DESIGN_HEIGHT] = 320;
  t.entries[QVF_LAYOUT_DESIGN_WIDTH] = 240;
  return t;
}();

class App : public CQVFApplication {
 public:
  uint16_t getScreenModes(const QVScreenMode** table) override {
    static const QVScreenMode kModes[] = {{68, 16, 240, 320, 0, 86, 64}};
    *table = kModes;
    return 1;
  }
  const QVFLayoutTable* selectLayoutTable(uint16_t) override { return &kLayout; }
  QVStatus registerFactories() override {
    static const QVFFactoryEntry kBoxes[] = {
        {kNames[0], MakeBox<kNames[0]>},
        {kNames[1], MakeBox<kNames[1]>},
        {kNames[2], MakeBox<kNames[2]>},
        {kNames[3], MakeBox<kNames[3]>},
        {kNames[4], MakeBox<kNames[4]>},
        {kNames[5], MakeBox<kNames[5]>},
        {kNames[6], MakeBox<kNames[6]>},
        {kNames[7], MakeBox<kNames[7]>},
        {kNames[8], MakeBox<kNames[8]>},
        {kNames[9], MakeBox<kNames[9]>},
        {kNames[10], MakeBox<kNames[10]>},
        {kNames[11], MakeBox<kNames[11]>},
        {kNames[12], MakeBox<kNames[12]>},
        {kNames[13], MakeBox<kNames[13]>},
        {nullptr, nullptr},
    };
    return addTypeFactories(kBoxes);
  }
};

class Fonts : public CQVFFontManager {
 public:
  using CQVFFontManager::CQVFFontManager;
  uint16_t fontHeight(uint16_t) override { return 10; }
  uint16_t spaceWidth(uint16_t) override { return 6; }
};

LRESULT Plain(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(hwnd, msg, wp, lp); }

struct World {
  Source* source = nullptr;  // owned by the core's resource manager
  App app;
  std::unique_ptr<Fonts> fonts;
  bool ready = false;

  World() {
    QVCoreReset();
    QVHeadlessReset();
    QVHeadlessSetClientSize(240, 320);
    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"VZFormFuzz";
    RegisterClassW(&wc);
    g_instance.mainWindow = CreateWindowW(u"VZFormFuzz", u"F", WS_VISIBLE, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                                          nullptr, nullptr, nullptr, nullptr);
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    if (QVStartGraphics() != QVSTATUS_OK) return;
    QVGetResourceManager()->reset();
    source = new Source;
    std::vector<uint8_t> modes(10, 0);
    modes[1] = 68;
    source->put(QVRES_AGML, 0, modes);
    source->put(QVRES_ASTR, 1, {'T', 'i', 't', 'l', 'e', 0});
    if (QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)) != QVSTATUS_OK) return;
    if (app.startUp() != 0) return;
    fonts = std::make_unique<Fonts>(&app);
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
