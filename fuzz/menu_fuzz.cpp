// libFuzzer target for the menu record reader: the input is an 'aMNU' record. It is opened as
// the root menu of a form of a started application (headless window, graphics, UI) once as it
// is and once as each of the five kinds (the kind byte replaced), shown with the menu key, fed
// keys and pens, drawn, opened again as a submenu at the record's own placement, and closed.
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
#include "qvf/qvf_events.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_menu.h"
#include "qvf/qvf_menu_handler.h"
#include "qvf/qvf_ui.h"

namespace {

constexpr uint16_t kFormId = 1;
constexpr uint16_t kMenuId = 100;  // the input as it is; 101..105 the input as kinds 0..4

using App = fz::ModeApp;

// A form that flips a chosen item's "on" state, as a settings screen does.
class Form : public CQVFForm {
 public:
  QVStatus onMenu(const CQVFMenuEvent& e) override {
    if (e.code == QVFMENU_SHOWN && e.itemId != 0xFFFF) setMenuItemFlags(e.itemId, (flips++ & 1) ? 0 : 0x0400);
    return 1;
  }
  unsigned flips = 0;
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
    for (uint16_t id = 0; id < 4; ++id) source->put(QVRES_ASTR, id, {'M', 'e', 'n', 'u', 0});
    if (QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)) != QVSTATUS_OK) return;
    if (app.startUp() != 0) return;
    fonts = std::make_unique<fz::FixedFonts>(&app);
    if (fonts->setCharacterSet(u"A") != 0) return;
    app.setFontManager(fonts.get());
    ready = true;
  }

  // An empty form (51 bytes) whose root menu is menuId.
  void putForm(uint16_t menuId) {
    std::vector<uint8_t> form(51, 0);
    auto none = [&form](size_t at) { form[at] = form[at + 1] = 0xFF; };
    for (size_t at = 0; at < 16; at += 2) none(at);   // no frame
    for (size_t at = 17; at < 23; at += 2) none(at);  // no title bar
    none(24);                                         // no title font
    none(27);                                         // no title
    form[38] = 100;                                   // width index
    form[40] = 80;                                    // height index
    form[41] = uint8_t(menuId >> 8);
    form[42] = uint8_t(menuId);
    none(45);  // no padding
    none(47);  // no focus
    source->put(QVF_FORM_RECORD_TYPE, kFormId, form);
  }

  void drive(uint16_t menuId, uint8_t placement) {
    putForm(menuId);
    CQVFFormHandler* forms = app.ui()->forms();
    if (forms->openForm(kFormId, new Form, 0) == 0) {
      CQVFForm* form = forms->topForm();
      (void)forms->dispatchKey(QVFKEY_MENU, 0, 0);
      static const uint16_t kKeys[] = {QVFKEY_DOWN,  QVFKEY_UP,   QVFKEY_RIGHT,
                                       QVFKEY_ENTER, QVFKEY_LEFT, QVFKEY_SOFT1};
      for (uint16_t k : kKeys) (void)forms->dispatchKey(k, 0, 1);
      static const int16_t kPens[][3] = {{1, 5, 5},     {2, 40, 8},    {0, 40, 8},    {1, 120, 160},
                                         {2, 126, 160}, {0, 200, 160}, {1, 230, 310}, {0, 230, 310}};
      for (const auto& p : kPens) (void)forms->dispatchPen(uint32_t(p[0]), p[1], p[2]);
      if (CQVFMenuHandler* menus = form->menus()) {
        (void)menus->openSubmenu(menuId, 120, 160, placement);
        (void)menus->handleKey(QVFKEY_ENTER, 0, 1);
        menus->setFade(true);
      }
      (void)form->tick();
      app.graphics()->requestFullRedraw();
      app.drawFrame();
    }
    forms->closeAll();
    forms->tick();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World;  // started once, kept for every input
  if (!world->ready) return 0;
  std::vector<uint8_t> record(data, data + size);
  world->source->put(QVF_MENU_RECORD_TYPE, kMenuId, record);
  const uint8_t placement = size > 1 ? data[1] : 0;
  world->drive(kMenuId, placement);
  if (size == 0) return 0;
  for (uint8_t kind = 0; kind < 5; ++kind) {
    record[0] = kind;
    world->source->put(QVF_MENU_RECORD_TYPE, uint16_t(kMenuId + 1 + kind), record);
    world->drive(uint16_t(kMenuId + 1 + kind), placement);
  }
  return 0;
}
