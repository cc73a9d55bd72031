// Shared set-up of the form tests: a started application (headless window, resources in
// memory, graphics, the UI with its form handler) with its own 240x320 layout table, a font
// manager of fixed metrics, flat-coloured frame pieces, test gadgets made through the
// application's factories, a form that logs its events, and builders of 'aFRM' records and
// gadget records.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "core/qv_app.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_startup.h"
#include "platform/qv_headless.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_ui.h"
#include "tests/qvf/gfx_test_env.h"
#include "tests/support/vz_gfx_window.h"

namespace vzform {

// What the test gadgets and forms did, in order.
inline std::vector<std::string>* g_log = nullptr;
inline void Log(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

// Layout entry n is n for n below 248, so record indexes read as pixels; 253..255 the screen.
inline const QVFLayoutTable kLayout = [] {
  QVFLayoutTable t{};
  for (int i = 0; i < 248; ++i) t.entries[i] = int16_t(i);
  t.entries[QVF_LAYOUT_HALF_WIDTH] = 120;
  t.entries[QVF_LAYOUT_DESIGN_HEIGHT] = 320;
  t.entries[QVF_LAYOUT_DESIGN_WIDTH] = 240;
  return t;
}();

// Fixed metrics: lines 10 high, every character 6 wide (no glyphs are drawn).
class TestFonts : public CQVFFontManager {
 public:
  using CQVFFontManager::CQVFFontManager;
  uint16_t fontHeight(uint16_t) override { return 10; }
  uint16_t spaceWidth(uint16_t) override { return 6; }
  uint16_t charSpacing(uint16_t) override { return 0; }
};

// A box of a fixed size that logs what reaches it. Its size comes from the description's
// label part (type 3) or graphic part (type 7); its value and visible flag are its state.
class BoxGadget : public CQVFGadget {
 public:
  explicit BoxGadget(const char* typeName) { setName(typeName); }
  QVStatus initialise(const CQVFGadgetDesc* desc) override {
    const QVStatus r = CQVFGadget::initialise(desc);
    if (r < 0) return r;
    m_focusable = 1;
    if (desc) {
      takeCommon(*desc);
      if (desc->type == QVFGADGET_LABEL) {
        m_w = desc->part.label.width == 0xFFFF ? 10 : desc->part.label.width;
        m_h = desc->part.label.height == 0xFFFF ? 10 : desc->part.label.height;
      } else if (desc->type == QVFGADGET_GRAPHIC) {
        m_w = desc->part.graphic.width;
        m_h = desc->part.graphic.height;
      }
    }
    if (refuse) return refuse;
    layout();
    return 0;
  }
  void layout() override {
    CQVFGadget::layout();
    int32_t x = m_xAnchor.position;
    if (m_alignment == 1) x -= m_w / 2;
    if (m_alignment == 2) x -= m_w;
    m_rect = QVRect{int16_t(x), m_yAnchor.position, int16_t(m_w), int16_t(m_h)};
  }
  void draw(const QVRect& screen, uint8_t) override {
    if (!isDirty()) return;
    Log("draw " + std::to_string(m_id));
    if (m_graphics) m_graphics->fillRect(screen, 0, 255, colour);
  }
  QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override {
    if (x < m_rect.x || x > m_rect.x + m_rect.w || y < m_rect.y || y > m_rect.y + m_rect.h) return 2;
    Log("pen " + std::to_string(m_id) + " " + std::to_string(type) + " " + std::to_string(x) + "," +
        std::to_string(y));
    if (onPenHook) onPenHook(type);
    return penAnswer;
  }
  QVStatus handleKey(uint16_t key, uint8_t flag) override {
    Log("key " + std::to_string(m_id) + " " + std::to_string(key) + (flag ? "v" : "c"));
    if (onKeyHook) onKeyHook();
    return keyAnswer;
  }
  QVStatus handleText(const WCHAR* text) override {
    std::string t;
    for (int i = 0; text && text[i]; ++i) t += char(text[i]);
    Log("text " + std::to_string(m_id) + (text ? " " + t : " null"));
    return 2;
  }
  void update() override { ++updates; }
  bool acceptsFocus() override { return accepts; }
  CQVFGadget* getGadget() override { return this; }
  QVStatus serialise(QVStream* stream) override {
    const QVStatus r = QVStreamSerialiseU32(stream, &m_value, 1);
    if (r < 0) return r;
    return CQVFGadget::serialise(stream);
  }
  void setSize(int w, int h) {
    m_w = w;
    m_h = h;
  }

  QVStatus penAnswer = 1;
  QVStatus keyAnswer = 2;
  QVStatus refuse = 0;
  bool accepts = true;
  int updates = 0;
  uint16_t colour = 0x07E0;
  std::function<void(uint32_t)> onPenHook;
  std::function<void()> onKeyHook;

 private:
  int m_w = 10, m_h = 10;
};

// An on-screen keyboard stand-in: a tap types 'k' into the top form through the form handler,
// from inside the gadget handler's pen walk; hardware keys come out upper case while shifted.
class KeyboardGadget : public BoxGadget {
 public:
  KeyboardGadget() : BoxGadget("gdtKybd") {}
  QVStatus initialise(const CQVFGadgetDesc* desc) override {
    if (desc && desc->type == QVFGADGET_KEYBOARD) {
      const QVFKeyboardDesc& k = desc->part.keyboard;
      columns = k.columns;
      rows = k.rows;
      cellWidth = k.cellWidth;
      cellHeight = k.cellHeight;
      keys.assign(k.keys, k.keys + k.keyCount);
    }
    return BoxGadget::initialise(desc);
  }
  QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override {
    if (BoxGadget::handlePen(type, x, y) == 2) return 2;
    if (type == 1)
      if (auto* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER))
        (void)forms->dispatchKey(u'k', 0, 0);
    return 1;
  }
  uint16_t translateKey(uint16_t key, uint8_t flag) override {
    return shift && !flag && key >= 'a' && key <= 'z' ? uint16_t(key - 32) : key;
  }
  bool shift = false;
  int columns = 0, rows = 0, cellWidth = 0, cellHeight = 0;
  std::vector<QVFKeyboardKey> keys;
};

// A form that logs its events as "<tag> <what>" and lets a test hook in.
class LogForm : public CQVFForm {
 public:
  explicit LogForm(std::string tag) : m_tag(std::move(tag)) {}
  ~LogForm() override { Log(m_tag + " deleted"); }
  QVStatus onFormEvent(const CQVFFormEvent& e) override {
    if (e.type != QVFFORM_BEFOREDRAW) Log(m_tag + " ev " + std::to_string(e.type));
    if (e.type == QVFFORM_OPENED) payload.assign(e.payload, e.payload + e.payloadLength);
    if (e.type == QVFFORM_GADGETFOCUSED) focusEvents.push_back(e.gadgetId);
    if (onEvent) onEvent(e.type);
    return 2;
  }
  QVStatus onControl(const CQVFControlEvent& e) override {
    Log(m_tag + " control " + std::to_string(e.id) + " " + std::to_string(e.code));
    if (onControlHook) onControlHook(e);
    return 1;
  }
  QVStatus onKey(const CQVFKeyEvent& e) override {
    Log(m_tag + " onKey " + std::to_string(e.key));
    keys.push_back({e.key, e.flag});
    return keyAnswer;
  }
  QVStatus onPen(const CQVFPenEvent& e) override {
    Log(m_tag + " onPen " + std::to_string(e.type) + " " + std::to_string(e.x) + "," + std::to_string(e.y));
    return penAnswer;
  }
  QVStatus onDrawBackground() override {
    ++backgroundDraws;
    return 2;
  }
  QVStatus onDrawOverlay() override {
    ++overlayDraws;
    return 2;
  }
  QVStatus onTick() override {
    if (onTickHook) onTickHook();
    return 2;
  }

  std::function<void(uint32_t)> onEvent;
  std::function<void(const CQVFControlEvent&)> onControlHook;
  std::function<void()> onTickHook;
  std::vector<uint8_t> payload;
  std::vector<uint16_t> focusEvents;
  std::vector<std::pair<uint16_t, uint8_t>> keys;  // (key, flag) as the hook heard them
  QVStatus keyAnswer = 2;
  QVStatus penAnswer = 2;
  int backgroundDraws = 0;
  int overlayDraws = 0;

 private:
  std::string m_tag;
};

// Read at start-up: factories found before the stand-ins (a test that builds real gadgets or
// wraps them), and a layout table in place of kLayout.
inline const QVFFactoryEntry* g_firstFactories = nullptr;
inline const QVFLayoutTable* g_testLayout = nullptr;

class FormApp : public CQVFApplication {
 public:
  uint16_t getScreenModes(const QVScreenMode** table) override {
    static const QVScreenMode kModes[] = {{68, 16, 240, 320, 0, 86, 64}};
    *table = kModes;
    return 1;
  }
  const QVFLayoutTable* selectLayoutTable(uint16_t) override {
    return g_testLayout ? g_testLayout : &kLayout;
  }
  // Only the test's stand-ins, not the framework's gadgets: each test adds the real kinds it
  // builds, so a record of any other kind is read and skipped.
  QVStatus registerFactories() override {
    static const QVFFactoryEntry kTest[] = {
        {"gdtLbl", [] { return static_cast<CQVFObject*>(new BoxGadget("gdtLbl")); }},
        {"gdtGrphc", [] { return static_cast<CQVFObject*>(new BoxGadget("gdtGrphc")); }},
        {"gdtKybd", [] { return static_cast<CQVFObject*>(new KeyboardGadget); }},
        {nullptr, nullptr},
    };
    if (g_firstFactories) {
      const QVStatus r = addTypeFactories(g_firstFactories);
      if (r < 0) return r;
    }
    return addTypeFactories(kTest);
  }
};

// Blob ids of the flat pieces the tests frame forms with: (id, width, height).
struct Piece {
  uint16_t id;
  int w, h;
};
inline const Piece kPieces[] = {
    {100, 8, 12},  {101, 16, 12}, {102, 8, 12},  {103, 8, 3},   {104, 8, 12},  {105, 16, 12},
    {106, 8, 12},  {107, 8, 3},   {110, 10, 20}, {111, 10, 20}, {112, 10, 20}, {120, 4, 18},
    {121, 20, 14}, {130, 12, 12}, {131, 6, 12},  {132, 12, 12}, {140, 30, 30}, {150, 0, 0},
};

// 'aFRM' fields in record order.
struct FormSpec {
  uint16_t frame[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t frameAlpha = 255;
  uint16_t titleBar[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t titleBarAlpha = 255;
  uint16_t titleFont = 0xFFFF;
  uint8_t titleAlpha = 255;
  uint16_t titleId = 0xFFFF;
  uint8_t backgroundAlpha = 255;
  uint8_t background[3] = {0, 0, 255};
  uint8_t focusAlpha = 255;
  uint8_t focus[3] = {255, 0, 0};
  uint16_t widthIndex = 100;
  uint16_t heightIndex = 80;
  uint16_t menuId = 0xFFFF;
  uint16_t flags = 0;
  std::vector<uint8_t> block;  // written when flags bit 0 is set
  uint16_t paddingIndex = 0xFFFF;
  uint16_t focusId = 0xFFFF;
  uint16_t count = 0;
  std::vector<uint8_t> gadgets;
};

inline std::vector<uint8_t> FormRecord(const FormSpec& s) {
  QVByteWriter w;
  for (uint16_t p : s.frame) w.u16be(p);
  w.u8(s.frameAlpha);
  for (uint16_t p : s.titleBar) w.u16be(p);
  w.u8(s.titleBarAlpha);
  w.u16be(s.titleFont);
  w.u8(s.titleAlpha);
  w.u16be(s.titleId);
  w.u8(s.backgroundAlpha);
  w.bytes(s.background, 3);
  w.u8(s.focusAlpha);
  w.bytes(s.focus, 3);
  w.u16be(s.widthIndex);
  w.u16be(s.heightIndex);
  w.u16be(s.menuId);
  w.u16be(s.flags);
  if (s.flags & 1) {
    w.u16be(uint16_t(s.block.size()));
    w.bytes(s.block.data(), s.block.size());
  }
  w.u16be(s.paddingIndex);
  w.u16be(s.focusId);
  w.u16be(s.count);
  w.bytes(s.gadgets.data(), s.gadgets.size());
  return w.buffer();
}

// One axis of a record header: unanchored with a layout index or special, or anchored.
struct Axis {
  uint8_t mode = 0;  // 0x80 | alignment when anchored
  uint16_t anchor = 0;
  uint16_t value = 0;
};
inline Axis At(uint16_t value) { return Axis{0, 0, value}; }
inline Axis Anchored(uint16_t anchor, uint8_t alignment, uint16_t offsetIndex) {
  return Axis{uint8_t(0x80 | alignment), anchor, offsetIndex};
}

struct Neighbours {
  uint16_t up = 0xFFFF, right = 0xFFFF, down = 0xFFFF, left = 0xFFFF;
};

inline void Header(QVByteWriter& w, uint16_t id, uint8_t type, Axis x, Axis y, uint8_t align = 0,
                   Neighbours n = {}) {
  w.u16be(id);
  w.u8(type);
  w.u8(x.mode);
  w.u16be(x.anchor);
  w.u16be(x.value);
  w.u8(y.mode);
  w.u16be(y.anchor);
  w.u16be(y.value);
  w.u8(align);
  w.u16be(n.up);
  w.u16be(n.right);
  w.u16be(n.down);
  w.u16be(n.left);
}

// A label record (type 3, 30 bytes) of a w x h box (layout indexes).
inline std::vector<uint8_t> Label(uint16_t id, Axis x, Axis y, uint16_t w = 10, uint16_t h = 10,
                                  uint8_t align = 0, Neighbours n = {}) {
  QVByteWriter b;
  Header(b, id, 3, x, y, align, n);
  b.u16be(0xFFFF);  // no text
  b.u16be(w);
  b.u16be(h);
  b.u16be(0);
  return b.buffer();
}

// A keyboard record (type 6) of n keys.
inline std::vector<uint8_t> Keyboard(uint16_t id, Axis x, Axis y, uint8_t keys) {
  QVByteWriter b;
  Header(b, id, 6, x, y);
  b.u8(10);  // columns
  b.u8(4);   // rows
  b.u16be(20);
  b.u16be(20);
  b.u16be(0);
  b.u8(keys);
  for (uint8_t k = 0; k < keys; ++k) {
    const uint8_t key[13] = {k, 0, uint8_t('a' + k), 0, 0xFF, 0xFF, 255, 0xFF, 0xFF, 255, 0xFF, 0xFF, 255};
    b.bytes(key, 13);
  }
  return b.buffer();
}

// A group record (type 14) holding the children's records.
struct GroupSpec {
  uint16_t frame[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t frameAlpha = 0;
  uint16_t titleFont = 0xFFFF;
  uint8_t titleAlpha = 0;
  uint16_t titleId = 0xFFFF;
  uint8_t backgroundAlpha = 0;
  uint16_t width = 100, height = 0xFFFF;
};
inline std::vector<uint8_t> Group(uint16_t id, Axis x, Axis y, const GroupSpec& g,
                                  const std::vector<std::vector<uint8_t>>& children, Neighbours n = {}) {
  QVByteWriter b;
  Header(b, id, 14, x, y, 0, n);
  for (uint16_t p : g.frame) b.u16be(p);
  b.u8(g.frameAlpha);
  b.u16be(g.titleFont);
  b.u8(g.titleAlpha);
  b.u16be(g.titleId);
  b.u8(g.backgroundAlpha);
  b.zeros(3);
  b.u16be(g.width);
  b.u16be(g.height);
  b.u16be(uint16_t(children.size()));
  for (const auto& c : children) b.bytes(c.data(), c.size());
  return b.buffer();
}

inline std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class FormEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    g_log = &log;
    window = vztest::OpenGfxWindow(240, 320);
    ASSERT_NE(window, nullptr);
    g_instance.mainWindow = window;
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    ASSERT_EQ(QVStartGraphics(), QVSTATUS_OK);
    QVGetResourceManager()->reset();
    source = new vzgfx::MemorySource;
    source->put(QVRES_AGML, 0, vzgfx::ModeList({68}));
    std::vector<vzpack::BlobInput> blobs;
    for (const Piece& p : kPieces)
      if (p.w > 0) blobs.push_back({p.id, vzgfx::Solid(p.w, p.h, uint16_t(0x1000 + p.id))});
    source->put(CQVFResourceManager::kBlobSetType, 1, vzgfx::SetOf(blobs));
    ASSERT_EQ(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)), QVSTATUS_OK);
    ASSERT_EQ(app.startUp(), 0);
    fonts = std::make_unique<TestFonts>(&app);
    ASSERT_EQ(fonts->setCharacterSet(u"A"), 0);
    app.setFontManager(fonts.get());
    ASSERT_EQ(app.graphics()->loadBlobSet(1, 0, 0), 0);
    ASSERT_NE(app.ui(), nullptr);
  }
  void TearDown() override {
    g_log = nullptr;
    (void)app.shutDown();
    app.setFontManager(nullptr);
    fonts.reset();
    (void)QVStopGraphics();  // always answers 0
    QVGetResourceManager()->reset();
    g_startupConfig.blobMapSize = 0;
    g_startupConfig.planeTableSize = 0;
    vztest::CloseGfxWindow();
    g_instance.mainWindow = nullptr;
    QVCoreReset();
    QVHeadlessReset();
  }

  CQVFFormHandler* forms() { return app.ui()->forms(); }
  CQVFGraphics* gfx() { return app.graphics(); }
  void PutForm(uint16_t id, const FormSpec& form) { source->put(QVF_FORM_RECORD_TYPE, id, FormRecord(form)); }
  void PutString(uint16_t id, const char* text) {
    std::vector<uint8_t> bytes(text, text + std::strlen(text) + 1);
    source->put(QVRES_ASTR, id, bytes);
  }
  // Opens a logging form of that record id; the form stays owned by the handler.
  LogForm* Open(uint16_t id, const std::string& tag, QVStatus expect = 0) {
    auto* f = new LogForm(tag);
    EXPECT_EQ(forms()->openForm(id, f, 0), expect) << tag;
    return expect == 0 ? f : nullptr;
  }
  // One frame's drawing as the application does it.
  void Frame() { app.drawFrame(); }
  static uint16_t Px(int x, int y) { return g_screenPlane.colour[y * g_screenPlane.stride + x]; }

  HWND window = nullptr;
  vzgfx::MemorySource* source = nullptr;  // owned by the core's resource manager
  FormApp app;
  std::unique_ptr<TestFonts> fonts;
  std::vector<std::string> log;
};

}  // namespace vzform
