// Shared set-up of the slider, text entry, keyboard and web-address gadget tests: the form
// tests' application (240x320, layout entry n = n) with these four gadgets' factories, a font
// of flat 6x10 glyphs for A-Z, 0-9, '%' and the apostrophe, flat-coloured art for every look,
// builders of the four gadget records from their field layout, and memory-stream helpers for
// the gadgets' saved state.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/qv_font.h"
#include "qvf/qvf_gadget_keyboard.h"
#include "qvf/qvf_gadget_sliderbar.h"
#include "qvf/qvf_gadget_textentry.h"
#include "qvf/qvf_gadget_url.h"
#include "qvf/qvf_stream.h"
#include "tests/qvf/form_test_env.h"

namespace vzinput {

using namespace vzform;

// The glyphs of the test font: blob kFont + index, each 6x10 in kGlyphColour.
inline const WCHAR kCharset[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789%'";
constexpr uint16_t kFont = 300;
constexpr uint16_t kGlyphColour = 0xFFFF;
constexpr int kGlyphW = 6, kLineH = 10;

// Art: (id, width, height, colour).
struct Art {
  uint16_t id;
  int w, h;
  uint16_t colour;
};
enum : uint16_t {
  kTrack = 400,         // 50 x 6
  kThumb = 401,         // 10 x 14
  kFocusedTrack = 402,  // 50 x 6
  kLeft = 410,          // 4 x 16
  kMiddle = 411,        // 8 x 16
  kRight = 412,         // 4 x 16
  kFocusedLeft = 413,
  kFocusedMiddle = 414,
  kFocusedRight = 415,
  kCaret = 416,       // 2 x 12
  kKey = 420,         // 20 x 20, one cell
  kWideKey = 421,     // 50 x 20, two and a half cells
  kFocusedKey = 422,  // 20 x 20
  kPressedKey = 423,  // 20 x 20
  kMissing = 150,     // no such blob: 0 x 0
};
inline const Art kArt[] = {
    {kTrack, 50, 6, 0x0410},       {kThumb, 10, 14, 0xFFE0},        {kFocusedTrack, 50, 6, 0x07E0},
    {kLeft, 4, 16, 0x1111},        {kMiddle, 8, 16, 0x2222},        {kRight, 4, 16, 0x3333},
    {kFocusedLeft, 4, 16, 0x4444}, {kFocusedMiddle, 8, 16, 0x5555}, {kFocusedRight, 4, 16, 0x6666},
    {kCaret, 2, 12, 0x7777},       {kKey, 20, 20, 0x8888},          {kWideKey, 50, 20, 0x9999},
    {kFocusedKey, 20, 20, 0xAAAA}, {kPressedKey, 20, 20, 0xBBBB},
};

class InputApp : public CQVFApplication {
 public:
  uint16_t getScreenModes(const QVScreenMode** table) override {
    static const QVScreenMode kModes[] = {{68, 16, 240, 320, 0, 86, 64}};
    *table = kModes;
    return 1;
  }
  const QVFLayoutTable* selectLayoutTable(uint16_t) override { return &kLayout; }
  // Only the kinds these tests build, the label a stand-in: nothing else of the framework's.
  QVStatus registerFactories() override {
    static const QVFFactoryEntry kOurs[] = {
        {"gdtSdrbr", QVFCreateGadgetSliderbar},
        {"gdtTxtEnt", QVFCreateGadgetTextEntry},
        {"gdtKybd", QVFCreateGadgetKeyboard},
        {"gdtURL", QVFCreateGadgetURL},
        {"gdtLbl", [] { return static_cast<CQVFObject*>(new BoxGadget("gdtLbl")); }},
        {nullptr, nullptr},
    };
    return addTypeFactories(kOurs);
  }
};

// A logging form whose key hook a test can take over (it runs before the gadgets hear the key).
class HookForm : public LogForm {
 public:
  using LogForm::LogForm;
  QVStatus onKey(const CQVFKeyEvent& e) override {
    keys.push_back(e.key);
    if (onKeyHook) onKeyHook(e);
    return LogForm::onKey(e);
  }
  std::function<void(const CQVFKeyEvent&)> onKeyHook;
  std::vector<uint16_t> keys;
};

// Record builders in the record's own field order.
inline std::vector<uint8_t> SliderRecord(uint16_t id, Axis x, Axis y, uint16_t track, uint8_t alpha,
                                         uint16_t focusedTrack, uint8_t focusedAlpha, uint16_t thumb,
                                         uint8_t step, uint8_t align = 0, Neighbours n = {}) {
  QVByteWriter b;
  Header(b, id, 2, x, y, align, n);
  b.u16be(track);
  b.u8(alpha);
  b.u16be(focusedTrack);
  b.u8(focusedAlpha);
  b.u16be(thumb);
  b.u8(step);
  return b.buffer();
}

struct EntrySpec {
  uint16_t textId = 0xFFFF;
  uint16_t maxLength = 8;
  uint16_t widthIndex = 100;
  uint16_t normal[3] = {kLeft, kMiddle, kRight};
  uint8_t normalAlpha = 255;
  uint16_t focused[3] = {kFocusedLeft, kFocusedMiddle, kFocusedRight};
  uint8_t focusedAlpha = 255;
  uint16_t caret = kCaret;
  uint8_t filter = QVFENTRY_LETTERS | QVFENTRY_DIGITS;
  uint16_t font = kFont;
};
inline std::vector<uint8_t> EntryRecord(uint16_t id, Axis x, Axis y, const EntrySpec& e, uint8_t align = 0) {
  QVByteWriter b;
  Header(b, id, 5, x, y, align);
  b.u16be(e.textId);
  b.u16be(e.maxLength);
  b.u16be(e.widthIndex);
  for (uint16_t p : e.normal) b.u16be(p);
  b.u8(e.normalAlpha);
  for (uint16_t p : e.focused) b.u16be(p);
  b.u8(e.focusedAlpha);
  b.u16be(e.caret);
  b.u8(e.filter);
  b.u16be(e.font);
  return b.buffer();
}

struct KeySpec {
  uint8_t column, row, character, shifted;
  uint16_t normal = kKey;
  uint8_t normalAlpha = 255;
  uint16_t focused = 0xFFFF;
  uint8_t focusedAlpha = 255;
  uint16_t pressed = 0xFFFF;
  uint8_t pressedAlpha = 255;
};
inline std::vector<uint8_t> KeyboardRecord(uint16_t id, Axis x, Axis y, uint8_t columns, uint8_t rows,
                                           uint16_t cellW, uint16_t cellH, const std::vector<KeySpec>& keys,
                                           uint16_t font = kFont, Neighbours n = {}) {
  QVByteWriter b;
  Header(b, id, 6, x, y, 0, n);
  b.u8(columns);
  b.u8(rows);
  b.u16be(cellW);
  b.u16be(cellH);
  b.u16be(font);
  b.u8(uint8_t(keys.size()));
  for (const KeySpec& k : keys) {
    b.u8(k.column);
    b.u8(k.row);
    b.u8(k.character);
    b.u8(k.shifted);
    b.u16be(k.normal);
    b.u8(k.normalAlpha);
    b.u16be(k.focused);
    b.u8(k.focusedAlpha);
    b.u16be(k.pressed);
    b.u8(k.pressedAlpha);
  }
  return b.buffer();
}

struct UrlSpec {
  uint16_t widthIndex = 0xFFFF;
  uint16_t font = 0xFFFF;
  uint8_t normal[3] = {0, 0, 255};
  uint8_t focused[3] = {255, 0, 0};
  uint8_t pressed[3] = {0, 255, 0};
  uint16_t caption = 0xFFFF, address = 0xFFFF, alt = 0xFFFF;
};
inline std::vector<uint8_t> UrlRecord(uint16_t id, Axis x, Axis y, const UrlSpec& u, uint8_t align = 0,
                                      Neighbours n = {}) {
  QVByteWriter b;
  Header(b, id, 8, x, y, align, n);
  b.u16be(u.widthIndex);
  b.u16be(u.font);
  b.bytes(u.normal, 3);
  b.bytes(u.focused, 3);
  b.bytes(u.pressed, 3);
  b.u16be(u.caption);
  b.u16be(u.address);
  b.u16be(u.alt);
  return b.buffer();
}

// A gadget's saved state through a memory stream.
inline std::vector<uint8_t> Save(CQVFGadget* g) {
  QVStream count = QVStream::Counting();
  EXPECT_EQ(g->serialise(&count), 0);
  std::vector<uint8_t> bytes(count.position);
  QVStream w = QVStream::Memory(QVSTREAM_WRITEMEM, bytes.data(), uint16_t(bytes.size()));
  EXPECT_EQ(g->serialise(&w), 0);
  EXPECT_EQ(w.position, bytes.size());
  return bytes;
}
inline QVStatus Load(CQVFGadget* g, std::vector<uint8_t> bytes, size_t size) {
  QVStream r = QVStream::Memory(QVSTREAM_READMEM, bytes.data(), uint16_t(size));
  return g->serialise(&r);
}
inline QVStatus Load(CQVFGadget* g, const std::vector<uint8_t>& bytes) {
  return Load(g, bytes, bytes.size());
}

template <class C>
inline std::string Narrow(const C* t) {
  std::string s;
  for (int i = 0; t && t[i]; ++i) s += char(t[i]);
  return s;
}

class InputEnv : public ::testing::Test {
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
    ASSERT_EQ(QVStartFont(), 0);  // the system fonts the web-address gadget draws with
    QVGetResourceManager()->reset();
    source = new vzgfx::MemorySource;
    source->put(QVRES_AGML, 0, vzgfx::ModeList({68}));
    std::vector<vzpack::BlobInput> blobs;
    for (int i = 0; kCharset[i]; ++i)
      blobs.push_back({uint16_t(kFont + i), vzgfx::Solid(kGlyphW, kLineH, kGlyphColour)});
    for (const Art& a : kArt) blobs.push_back({a.id, vzgfx::Solid(a.w, a.h, a.colour)});
    source->put(CQVFResourceManager::kBlobSetType, 2, vzgfx::SetOf(blobs));
    ASSERT_EQ(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)), QVSTATUS_OK);
    ASSERT_EQ(app.startUp(), 0);
    fonts = std::make_unique<TestFonts>(&app);
    ASSERT_EQ(fonts->setCharacterSet(kCharset), 0);
    app.setFontManager(fonts.get());
    ASSERT_EQ(app.graphics()->loadBlobSet(2, 0, 0), 0);
  }
  void TearDown() override {
    g_log = nullptr;
    (void)app.shutDown();
    app.setFontManager(nullptr);
    fonts.reset();
    QVDeleteAllFonts();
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
  void PutString(uint16_t id, const char* text) {
    std::vector<uint8_t> bytes(text, text + std::strlen(text) + 1);
    source->put(QVRES_ASTR, id, bytes);
  }
  // Opens a form of one record holding the gadget records, 200 x 200, no padding.
  HookForm* OpenWith(uint16_t formId, const std::vector<std::vector<uint8_t>>& gadgets,
                     uint16_t focusId = 0xFFFF, uint16_t paddingIndex = 0xFFFF) {
    FormSpec s;
    s.widthIndex = 200;
    s.heightIndex = 200;
    s.count = uint16_t(gadgets.size());
    s.gadgets = Join(gadgets);
    s.focusId = focusId;
    s.paddingIndex = paddingIndex;
    s.focusAlpha = focusAlpha;
    source->put(QVF_FORM_RECORD_TYPE, formId, FormRecord(s));
    auto* f = new HookForm("f" + std::to_string(formId));
    EXPECT_EQ(forms()->openForm(formId, f, 0), 0);
    return f;
  }
  template <class T>
  T* Get(CQVFForm* f, uint16_t id) {
    return static_cast<T*>(f->getGadget(id));
  }
  // A pen at a point given relative to the gadget's own rectangle, through the form.
  static QVStatus PenAt(CQVFForm* f, CQVFGadget* g, uint32_t type, int dx, int dy) {
    const QVRect s = g->screenRect();
    return f->handlePen(type, int16_t(s.x + dx), int16_t(s.y + dy));
  }
  // Redraws everything and presents.
  void FullFrame() {
    gfx()->requestFullRedraw();
    app.drawFrame();
  }
  static uint16_t Px(int x, int y) { return g_screenPlane.colour[y * g_screenPlane.stride + x]; }

  uint8_t focusAlpha = 255;  // of the forms OpenWith makes
  HWND window = nullptr;
  vzgfx::MemorySource* source = nullptr;  // owned by the core's resource manager
  InputApp app;
  std::unique_ptr<TestFonts> fonts;
  std::vector<std::string> log;
};

}  // namespace vzinput
