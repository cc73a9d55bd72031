// Shared set-up of the tests of the game's buttons, keyboard keys, marquee and fireworks: the
// form tests' application on the game's own 240x320 layout table and scalers, flat test art
// under the ids the game draws (button caps, board letters, keys and their glyphs, the marquee
// frame), a stepped frame clock, scripted random draws, and stream helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/qv_plane.h"
#include "core/qv_system.h"
#include "game/app_layout.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_scale.h"
#include "tests/qvf/form_test_env.h"

namespace vzwidgets {

using namespace vzform;

// Every flat blob has the colour Tint(id).
inline uint16_t Tint(uint16_t id) { return uint16_t(0x4000 | (id & 0x3FFF)); }
constexpr uint16_t kBackground = 0x001F;  // the test forms' blue
constexpr uint16_t kFont = 300;           // 'A' 6 x 10; other characters 6 wide, no glyph
constexpr uint16_t kNoBlob = 0xFFFF;

// The image button's caps: normal 450-452, pressed 453-455, focus 456-458 (left 4, middle 10,
// right 4 wide, 12 high). Board letters 150-175 (8 x 9), the board button's focus image 460
// (40 x 20). Keys 475-477 (20 x 24), delete keys 481-483 (30 x 24), glyphs 3162-3187 (8 x 11).
// Marquee frames 644-653 (30 x 6).
inline std::vector<vzpack::BlobInput> WidgetArt() {
  std::vector<vzpack::BlobInput> b;
  auto flat = [&b](uint16_t id, int w, int h) { b.push_back({id, vzgfx::Solid(w, h, Tint(id))}); };
  for (uint16_t base : {450, 453, 456}) {
    flat(base, 4, 12);
    flat(uint16_t(base + 1), 10, 12);
    flat(uint16_t(base + 2), 4, 12);
  }
  for (uint16_t id = 150; id <= 175; ++id) flat(id, 8, 9);
  flat(460, 40, 20);
  flat(kFont, 6, 10);
  flat(kFont + 1, 6, 10);  // its "3"
  for (uint16_t id : {475, 476, 477}) flat(id, 20, 24);
  for (uint16_t id : {481, 482, 483}) flat(id, 30, 24);
  for (uint16_t id = 3162; id <= 3187; ++id) flat(id, 8, 11);
  for (uint16_t id = 644; id <= 653; ++id) flat(id, 30, 6);
  for (const Piece& p : kPieces)
    if (p.w > 0) flat(p.id, p.w, p.h);
  return b;
}

// Random draws handed out in order (then 0), counted.
struct ScriptedRandom {
  std::deque<uint32_t> draws;
  int used = 0;
  static uint32_t Next(void* user) {
    auto* s = static_cast<ScriptedRandom*>(user);
    ++s->used;
    if (s->draws.empty()) return 0;
    const uint32_t v = s->draws.front();
    s->draws.pop_front();
    return v;
  }
};

class WidgetEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    g_log = &log;
    g_testLayout = AppLayoutTable(68);
    window = vztest::OpenGfxWindow(240, 320);
    ASSERT_NE(window, nullptr);
    g_instance.mainWindow = window;
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    ASSERT_EQ(QVStartGraphics(), QVSTATUS_OK);
    QVGetResourceManager()->reset();
    source = new vzgfx::MemorySource;
    source->put(QVRES_AGML, 0, vzgfx::ModeList({68}));
    source->put(CQVFResourceManager::kBlobSetType, 1, vzgfx::SetOf(WidgetArt()));
    ASSERT_EQ(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)), QVSTATUS_OK);
    ASSERT_EQ(app.startUp(), 0);
    const CAppModeScale s = AppModeScale(68);
    app.setScalers(QVFScaleMulFor(s.xFactor), QVFScaleDivFor(s.xFactor), QVFScaleMulFor(s.yFactor),
                   QVFScaleDivFor(s.yFactor));
    fonts = std::make_unique<TestFonts>(&app);
    ASSERT_EQ(fonts->setCharacterSet(u"A3"), 0);
    app.setFontManager(fonts.get());
    ASSERT_EQ(app.graphics()->loadBlobSet(1, 0, 0), 0);
    ASSERT_NE(app.ui(), nullptr);
    FormSpec f;
    f.widthIndex = 255;  // the whole screen: gadget coordinates are screen pixels
    f.heightIndex = 254;
    f.flags = QVF_FORM_FLAG_NODRAG;
    source->put(QVF_FORM_RECORD_TYPE, 1, FormRecord(f));
    app.metrics()->update();
  }
  void TearDown() override {
    QVSetRandomSource(nullptr, nullptr);
    g_log = nullptr;
    (void)app.shutDown();
    app.setFontManager(nullptr);
    fonts.reset();
    (void)QVStopGraphics();  // always answers 0
    QVGetResourceManager()->reset();
    g_startupConfig.blobMapSize = 0;
    g_startupConfig.planeTableSize = 0;
    g_testLayout = nullptr;
    vztest::CloseGfxWindow();
    g_instance.mainWindow = nullptr;
    QVCoreReset();
    QVHeadlessReset();
  }

  CQVFFormHandler* forms() { return app.ui()->forms(); }
  CQVFGraphics* gfx() { return app.graphics(); }
  void PutString(uint16_t id, const char* text) {
    std::vector<uint8_t> bytes(text, text + std::strlen(text) + 1);
    source->put(QVRES_ASTR, id, bytes);
  }
  // Opens the full-screen test form; its control events land in posted.
  LogForm* Open() {
    auto* f = new LogForm("f");
    EXPECT_EQ(forms()->openForm(1, f, 0), 0);
    f->onControlHook = [this](const CQVFControlEvent& e) { posted.push_back(e.id); };
    return f;
  }
  // Closes every form and removes them.
  void CloseAll() {
    forms()->closeAll();
    forms()->tick();
  }
  template <class G>
  G* Add(LogForm* f, const CQVFGadgetDesc& d) {
    auto* g = new G;
    EXPECT_EQ(f->gadgets()->addGadget(&d, g), 0);
    return g;
  }
  void Redraw() {
    gfx()->requestFullRedraw();
    app.drawFrame();
  }
  // The clock moves dt ticks and the frame clock measures them.
  void Step(uint32_t dt) {
    QVHeadlessAdvance(uint64_t(dt) * 10);
    app.metrics()->update();
  }
  void Script(std::initializer_list<uint32_t> draws) {
    random.draws.assign(draws.begin(), draws.end());
    random.used = 0;
    QVSetRandomSource(&ScriptedRandom::Next, &random);
  }
  static uint16_t Px(int x, int y) { return g_screenPlane.colour[y * g_screenPlane.stride + x]; }

  HWND window = nullptr;
  vzgfx::MemorySource* source = nullptr;  // owned by the core's resource manager
  FormApp app;
  std::unique_ptr<TestFonts> fonts;
  std::vector<std::string> log;
  std::vector<uint16_t> posted;
  ScriptedRandom random;
};

inline CQVFGadgetDesc Desc(uint16_t id, int16_t x, int16_t y, const void* part, uint32_t align = 0,
                           int16_t padding = 0) {
  CQVFGadgetDesc d;
  d.id = id;
  d.type = QVFGADGET_CUSTOM;
  d.x.position = x;
  d.y.position = y;
  d.alignment = align;
  d.padding = padding;
  d.focusColour = 0xF800;
  d.focusAlpha = 255;
  d.part.custom = part;
  return d;
}

// Writes an object's state through a memory stream (counted first: the count must agree).
inline std::vector<uint8_t> Save(CQVFObject* g) {
  QVStream count = QVStream::Counting();
  EXPECT_EQ(g->serialise(&count), 0);
  std::vector<uint8_t> buffer(size_t(count.position) + 1);
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, buffer.data(), count.position);
  EXPECT_EQ(g->serialise(&s), 0);
  EXPECT_EQ(s.position, count.position);
  buffer.resize(s.position);
  return buffer;
}
// Reads a state back from a copy of the first length bytes; *used receives the bytes read.
inline QVStatus Load(CQVFObject* g, const std::vector<uint8_t>& bytes, size_t length = SIZE_MAX,
                     uint16_t* used = nullptr) {
  std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(length, bytes.size())));
  uint8_t dummy = 0;
  QVStream s = QVStream::Memory(QVSTREAM_READMEM, copy.empty() ? &dummy : copy.data(), uint16_t(copy.size()));
  const QVStatus r = g->serialise(&s);
  if (used) *used = s.position;
  return r;
}

inline bool SameRect(const QVRect& a, const QVRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

inline std::string Narrow(const WCHAR* t) {
  std::string s;
  for (int i = 0; t && t[i]; ++i) s += char(t[i]);
  return s;
}
inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// An owned text made with new[], as the marquee's set-text command takes it.
inline uintptr_t NewText(const std::string& s) {
  auto* t = new WCHAR[s.size() + 1];
  for (size_t i = 0; i < s.size(); ++i) t[i] = WCHAR(s[i]);
  t[s.size()] = 0;
  return reinterpret_cast<uintptr_t>(t);
}

}  // namespace vzwidgets

namespace vzwidgets {

// The dirty mark of the update-region cell that holds pixel (x, y).
inline bool CellDirty(CQVFGraphics* g, int x, int y) {
  const CQVFUpdateRegion& r = g->updateRegion();
  return (r.dirtyMask(y / r.cellHeight()) >> (x / r.cellWidth())) & 1;
}
// No cell dirty and no full redraw pending.
inline void CleanRegion(CQVFGraphics* g) {
  g->resetUpdateRegion();
  g->resetUpdateRegion();
}

}  // namespace vzwidgets
