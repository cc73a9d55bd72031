// Shared set-up of the menu tests: the form environment with flat art for menus (soft keys,
// backgrounds, markers, switch pictures, icons), a form that logs its menu events, and
// builders of 'aMNU' records of every kind from the record's layout.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "platform/qv_headless.h"
#include "qvf/qvf_menu.h"
#include "qvf/qvf_menu_handler.h"
#include "qvf/qvf_metrics.h"
#include "tests/qvf/form_test_env.h"

namespace vzmenu {

using vzform::Log;

// Blob ids of the menus' art: (id, width, height, colour).
struct Art {
  uint16_t id;
  int w, h;
  uint16_t colour;
};
inline const Art kArt[] = {
    {200, 40, 20, 0x1111},   // soft key
    {201, 40, 20, 0x2222},   // soft key pressed
    {210, 20, 30, 0x3333},   // button-bar background tile
    {211, 30, 30, 0xF800},   // button-bar selection
    {220, 30, 10, 0x07E0},   // switch "on" (30 wide: the knob travels 10)
    {221, 20, 10, 0x001F},   // switch "off"
    {230, 8, 8, 0xFFE0},     // submenu marker
    {240, 20, 20, 0x4444},   // icon
    {241, 150, 20, 0x5555},  // wide icon
    {250, 240, 16, 0x6666},  // full-screen title bar
    {251, 12, 12, 0x7777},   // back button left cap
    {252, 6, 12, 0x7777},    // back button middle
    {253, 12, 12, 0x7777},   // back button right cap
    {254, 4, 2, 0x8888},     // divider pieces
};

struct SoftKey {
  uint16_t label = 0xFFFF;
  uint16_t command = 0xFFFF;
  uint8_t flags = 0;
  uint16_t pressed = 201;
  uint8_t pressedAlpha = 255;
  uint16_t normal = 200;
  uint8_t normalAlpha = 255;
};

// Kind 0: 26 bytes.
inline std::vector<uint8_t> QuickRecord(uint8_t placement, const SoftKey& left, const SoftKey& right,
                                        uint16_t font = 0) {
  QVByteWriter w;
  w.u8(0);
  w.u8(placement);
  w.u16be(font);
  for (const SoftKey* k : {&left, &right}) {
    w.u16be(k->label);
    w.u16be(k->command);
    w.u8(k->flags);
    w.u16be(k->pressed);
    w.u8(k->pressedAlpha);
    w.u16be(k->normal);
    w.u8(k->normalAlpha);
  }
  return w.buffer();
}

struct Item {
  uint16_t id = 0;
  uint16_t label = 0xFFFF;
  uint16_t flags = 0;
  uint16_t on = 0xFFFF;
  uint16_t off = 0xFFFF;
};

// Kinds 1, 2 and 4: the 43-byte header and 10 bytes per item.
struct ListSpec {
  uint8_t kind = 2;
  uint8_t placement = 5;
  uint8_t backgroundAlpha = 255;
  uint8_t background[3] = {0, 0, 255};
  uint8_t highlightAlpha = 255;
  uint8_t highlight[3] = {255, 0, 0};
  uint8_t disabledAlpha = 128;
  uint8_t disabled[3] = {128, 128, 128};
  uint16_t font = 0;
  uint8_t textAlpha = 255;
  uint16_t disabledFont = 0xFFFF;
  uint8_t disabledTextAlpha = 255;
  uint16_t frame[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t frameAlpha = 255;
  uint16_t markerLeft = 230;
  uint16_t markerRight = 230;
  std::vector<Item> items;
};

inline std::vector<uint8_t> ListRecord(const ListSpec& s) {
  QVByteWriter w;
  w.u8(s.kind);
  w.u8(s.placement);
  w.u8(s.backgroundAlpha);
  w.bytes(s.background, 3);
  w.u8(s.highlightAlpha);
  w.bytes(s.highlight, 3);
  w.u8(s.disabledAlpha);
  w.bytes(s.disabled, 3);
  w.u16be(s.font);
  w.u8(s.textAlpha);
  w.u16be(s.disabledFont);
  w.u8(s.disabledTextAlpha);
  for (uint16_t b : s.frame) w.u16be(b);
  w.u8(s.frameAlpha);
  w.u16be(s.markerLeft);
  w.u16be(s.markerRight);
  w.u16be(uint16_t(s.items.size()));
  for (const Item& it : s.items) {
    w.u16be(it.id);
    w.u16be(it.label);
    w.u16be(it.flags);
    w.u16be(it.on);
    w.u16be(it.off);
  }
  return w.buffer();
}

// Kind 3: 13-byte header and 26 bytes per item.
struct BarItem {
  uint16_t id = 0;
  uint16_t label = 0xFFFF;
  uint16_t flags = QVFITEM_NOTITLE;  // an icon item
  uint16_t icon = 240;
  uint8_t iconAlpha = 255;
  uint16_t font = 0xFFFF;
  uint8_t labelAlpha = 255;
  uint16_t pieces[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t backgroundAlpha = 255;
  uint16_t pressed[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t pressedAlpha = 255;
};

struct BarSpec {
  uint8_t placement = 2;
  uint8_t backgroundAlpha = 255;
  uint16_t background = 210;
  uint8_t selectionAlpha = 255;
  uint16_t selection = 211;
  uint16_t gapIndex = 0xFFFF;
  uint8_t reduction = 100;
  std::vector<BarItem> items;
};

inline std::vector<uint8_t> BarQuickRecord(const BarSpec& s) {
  QVByteWriter w;
  w.u8(3);
  w.u8(s.placement);
  w.u8(s.backgroundAlpha);
  w.u16be(s.background);
  w.u8(s.selectionAlpha);
  w.u16be(s.selection);
  w.u16be(s.gapIndex);
  w.u8(s.reduction);
  w.u16be(uint16_t(s.items.size()));
  for (const BarItem& it : s.items) {
    w.u16be(it.id);
    w.u16be(it.label);
    w.u16be(it.flags);
    const bool icon = it.flags & (QVFITEM_NOTITLE | QVFITEM_SUBMENU);
    w.u16be(icon ? it.icon : uint16_t(0xFFFF));
    w.u8(icon ? it.iconAlpha : uint8_t(0));
    w.u16be(it.font);
    w.u8(it.labelAlpha);
    for (uint16_t p : it.pieces) w.u16be(p);
    w.u8(it.backgroundAlpha);
    for (uint16_t p : it.pressed) w.u16be(p);
    w.u8(it.pressedAlpha);
  }
  return w.buffer();
}

// A form that logs its menu events as "<tag> menu <menu id> <code> <item>" (the item only for
// code 1) and lets a test hook in.
class MenuForm : public vzform::LogForm {
 public:
  using LogForm::LogForm;
  QVStatus onMenu(const CQVFMenuEvent& e) override {
    std::string s = "menu " + std::to_string(e.menuId) + " " + std::to_string(e.code);
    if (e.code == QVFMENU_CHOSEN || e.itemId != 0xFFFF) s += " " + std::to_string(e.itemId);
    Log(s);
    if (onMenuHook) onMenuHook(e);
    return 1;
  }
  std::function<void(const CQVFMenuEvent&)> onMenuHook;
};

class MenuEnv : public vzform::FormEnv {
 protected:
  void SetUp() override {
    FormEnv::SetUp();
    std::vector<vzpack::BlobInput> blobs;
    for (const Art& a : kArt) blobs.push_back({a.id, vzgfx::Solid(a.w, a.h, a.colour)});
    source->put(CQVFResourceManager::kBlobSetType, 2, vzgfx::SetOf(blobs));
    ASSERT_EQ(gfx()->loadBlobSet(2, 0, 0), 0);
    for (uint16_t id = 1; id <= 9; ++id)
      PutString(uint16_t(20 + id), std::string(id, '#').c_str());  // no glyphs: 6 each
  }
  void PutMenu(uint16_t id, const std::vector<uint8_t>& record) {
    source->put(QVF_MENU_RECORD_TYPE, id, record);
  }
  // Opens a logging form (record id 1) whose root menu is menuId.
  MenuForm* OpenWithMenu(uint16_t menuId, uint16_t formId = 1) {
    vzform::FormSpec s;
    s.menuId = menuId;
    s.widthIndex = 200;
    s.heightIndex = 200;
    s.flags = QVF_FORM_FLAG_NODRAG;
    PutForm(formId, s);
    auto* f = new MenuForm("f");
    EXPECT_EQ(forms()->openForm(formId, f, 0), 0);
    log.clear();
    return f;
  }
  // One frame's clock step of ticks (1/100 s) and the form's tick.
  void Tick(CQVFForm* f, int ticks = 1) {
    QVHeadlessAdvance(uint64_t(ticks) * 10);
    app.metrics()->update();
    (void)f->tick();
  }
  bool Has(const std::string& line) const {
    for (const std::string& l : log)
      if (l == line) return true;
    return false;
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& l : log)
      if (l.rfind(prefix, 0) == 0) ++n;
    return n;
  }
};

}  // namespace vzmenu
