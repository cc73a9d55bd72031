// Shared set-up of the tests of the button, label, timer, check box, graphic and divider
// gadgets: the form tests' application with these gadgets' factories registered first, flat
// test art made here (three-piece looks, a one-glyph font, a see-through switch frame over a
// two-coloured strip), descriptions and form records of each kind, and stream helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qvf/qvf_gadget_button.h"
#include "qvf/qvf_gadget_checkbox.h"
#include "qvf/qvf_gadget_divider.h"
#include "qvf/qvf_gadget_graphic.h"
#include "qvf/qvf_gadget_label.h"
#include "qvf/qvf_gadget_timer.h"
#include "qvf/qvf_metrics.h"
#include "tests/qvf/form_test_env.h"

namespace vzgadget {

using namespace vzform;

// The gadgets of this file's kinds, found before the form tests' stand-ins of the same names.
class GadgetApp : public FormApp {
 public:
  QVStatus registerFactories() override {
    static const QVFFactoryEntry kMine[] = {
        {"gdtButton", QVFCreateGadgetButton},
        {"gdtChkBox", QVFCreateGadgetCheckbox},
        {"gdtGrphc", QVFCreateGadgetGraphic},
        {"gdtLbl", QVFCreateGadgetLabel},
        {"gdtTmr", QVFCreateGadgetTimer},
        {"gdtDvdr", QVFCreateGadgetDivider},
        {nullptr, nullptr},
    };
    const QVStatus r = addTypeFactories(kMine);
    if (r < 0) return r;
    return FormApp::registerFactories();
  }
};

// The art. Every flat blob has the colour Tint(id).
inline uint16_t Tint(uint16_t id) { return uint16_t(0x4000 | id); }
enum : uint16_t {
  kLeft = 200,
  kMiddle = 201,
  kRight = 202,  // normal look: 4, 10, 4 wide, 12 high
  kPLeft = 210,
  kPMiddle = 211,
  kPRight = 212,  // pressed look
  kFLeft = 220,
  kFMiddle = 221,
  kFRight = 222,  // focused look
  kFont = 300,    // 'A' is a 6 x 10 block, others 6 wide and blank
  kFont5 = 310,   // 'A' 5 wide
  kOff = 230,
  kOn = 231,
  kFocusOff = 232,
  kFocusOn = 233,  // 12 x 12 boxes
  kFrame = 240,
  kStrip = 241,  // switch: 40 x 12 frame (1 px border), 64 x 12 strip
  kFrameEven = 242,
  kStripEven = 243,  // a switch with no travel: both 40 wide
  kPicture = 250,
  kSmall = 251,  // 60 x 20, 8 x 8
  kDivLeft = 260,
  kDivMiddle = 261,
  kDivRight = 262,  // 8, 50, 8 wide, 6 high
  kNoBlob = 0xFFFF,
};
// The strip's colours: its first 24 columns show "on", the rest "off".
constexpr uint16_t kStripOn = 0x07E0, kStripOff = 0xFFE0;
constexpr uint16_t kBackground = 0x001F;  // the test forms' blue
constexpr uint16_t kFocusColour = 0xF800;

inline std::vector<vzpack::BlobInput> Art() {
  std::vector<vzpack::BlobInput> b;
  auto flat = [&b](uint16_t id, int w, int h) { b.push_back({id, vzgfx::Solid(w, h, Tint(id))}); };
  for (uint16_t base : {200, 210, 220}) {
    flat(base, 4, 12);
    flat(uint16_t(base + 1), 10, 12);
    flat(uint16_t(base + 2), 4, 12);
  }
  flat(kFont, 6, 10);
  flat(kFont5, 5, 10);
  for (uint16_t id : {kOff, kOn, kFocusOff, kFocusOn}) flat(id, 12, 12);
  auto frame = [&b](uint16_t id, int w) {
    vzpack::RgbaImage img(w, 12);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < w; ++x)
        if (x == 0 || y == 0 || x == w - 1 || y == 11)
          vzpack::FromRgb565(Tint(id), img.at(x, y));  // alpha 0 inside
    b.push_back({id, img});
  };
  frame(kFrame, 40);
  frame(kFrameEven, 40);
  auto strip = [&b](uint16_t id, int w) {
    vzpack::RgbaImage img(w, 12);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < w; ++x) vzpack::FromRgb565(x < 24 ? kStripOn : kStripOff, img.at(x, y));
    b.push_back({id, img});
  };
  strip(kStrip, 64);
  strip(kStripEven, 40);
  flat(kPicture, 60, 20);
  flat(kSmall, 8, 8);
  flat(kDivLeft, 8, 6);
  flat(kDivMiddle, 50, 6);
  flat(kDivRight, 8, 6);
  for (const Piece& p : kPieces)
    if (p.w > 0) flat(p.id, p.w, p.h);
  return b;
}

// What reached the form's control hook.
struct Posted {
  uint16_t id;
  uint32_t code;
  uint16_t group;
  uint8_t state;
  bool operator==(const Posted&) const = default;
};

class GadgetEnv : public ::testing::Test {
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
    source->put(CQVFResourceManager::kBlobSetType, 1, vzgfx::SetOf(Art()));
    ASSERT_EQ(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)), QVSTATUS_OK);
    ASSERT_EQ(app.startUp(), 0);
    fonts = std::make_unique<TestFonts>(&app);
    ASSERT_EQ(fonts->setCharacterSet(u"A"), 0);
    app.setFontManager(fonts.get());
    ASSERT_EQ(app.graphics()->loadBlobSet(1, 0, 0), 0);
    ASSERT_NE(app.ui(), nullptr);
    // A plain 200 x 200 form to add gadgets to.
    FormSpec s;
    s.widthIndex = 200;
    s.heightIndex = 200;
    s.flags = QVF_FORM_FLAG_NODRAG;
    PutForm(1, s);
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
  // Opens a form that records its control events in posted.
  LogForm* Open(uint16_t id = 1, const std::string& tag = "f") {
    auto* f = new LogForm(tag);
    EXPECT_EQ(forms()->openForm(id, f, 0), 0) << tag;
    f->onControlHook = [this](const CQVFControlEvent& e) {
      posted.push_back(Posted{e.id, e.code, e.radioGroup, e.checkState});
    };
    return f;
  }
  // Adds a gadget made from the description to the form's root handler.
  template <class G>
  G* Add(LogForm* f, const CQVFGadgetDesc& d) {
    auto* g = new G;
    EXPECT_EQ(f->gadgets()->addGadget(&d, g), 0);
    return g;
  }
  // Draws the whole screen once as the application does.
  void Redraw() {
    gfx()->requestFullRedraw();
    app.drawFrame();
  }
  // One frame of dt ticks: the clock moves, the metrics measure it, the form ticks.
  void Tick(LogForm* f, uint32_t dt) {
    QVHeadlessAdvance(uint64_t(dt) * 10);
    app.metrics()->update();
    (void)f->tick();
  }
  static uint16_t Px(int x, int y) { return g_screenPlane.colour[y * g_screenPlane.stride + x]; }

  HWND window = nullptr;
  vzgfx::MemorySource* source = nullptr;  // owned by the core's resource manager
  GadgetApp app;
  std::unique_ptr<TestFonts> fonts;
  std::vector<std::string> log;
  std::vector<Posted> posted;
};

// A description's common part at an unanchored position.
inline CQVFGadgetDesc Desc(uint16_t id, uint32_t type, int16_t x, int16_t y, uint32_t align = 0,
                           int16_t padding = 0) {
  CQVFGadgetDesc d;
  d.id = id;
  d.type = type;
  d.x.position = x;
  d.y.position = y;
  d.alignment = align;
  d.padding = padding;
  d.focusColour = kFocusColour;
  d.focusAlpha = 255;
  return d;
}

inline QVFButtonDesc ButtonPart(const WCHAR* caption, uint16_t font = kFont, uint16_t minWidth = 0xFFFF) {
  QVFButtonDesc b{};
  b.caption = caption;
  b.normal = {kLeft, kMiddle, kRight};
  b.pressed = {kPLeft, kPMiddle, kPRight};
  b.focused = {kNoBlob, kNoBlob, kNoBlob};
  b.normalAlpha = b.pressedAlpha = b.focusedAlpha = 255;
  b.font = font;
  b.minWidth = minWidth;
  return b;
}

inline QVFCheckBoxDesc CheckPart(const WCHAR* label, uint16_t group = 0xFFFF, uint8_t style = 0) {
  QVFCheckBoxDesc c{};
  c.label = label;
  c.radioGroup = group;
  c.normalOff = style ? kFrame : kOff;
  c.normalOn = style ? kStrip : kOn;
  c.focusedOff = c.focusedOn = kNoBlob;
  c.normalAlpha = c.focusedAlpha = 255;
  c.width = c.height = 0xFFFF;
  c.gap = 0;
  c.font = kFont;
  c.style = style;
  return c;
}

// Writes an object's state into a buffer through a memory stream.
inline std::vector<uint8_t> Save(CQVFObject* g, QVStatus* status = nullptr) {
  std::vector<uint8_t> buffer(4096);
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, buffer.data(), uint16_t(buffer.size()));
  const QVStatus r = g->serialise(&s);
  if (status) *status = r;
  EXPECT_EQ(r, 0);
  buffer.resize(s.position);
  return buffer;
}
// Reads a state back from the bytes (copied, so a cut buffer is all the reader sees).
inline QVStatus Load(CQVFObject* g, const std::vector<uint8_t>& bytes, size_t length = SIZE_MAX) {
  std::vector<uint8_t> copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(length, bytes.size())));
  QVStream s =
      QVStream::Memory(QVSTREAM_READMEM, copy.empty() ? nullptr : copy.data(), uint16_t(copy.size()));
  uint8_t dummy = 0;
  if (copy.empty()) s.data = &dummy;  // a usable stream over nothing
  return g->serialise(&s);
}

inline std::string Narrow(const WCHAR* t) {
  std::string s;
  for (int i = 0; t && t[i]; ++i) s += char(t[i]);
  return s;
}
inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Gadget records (the type part after Header), fields in record order.
inline std::vector<uint8_t> ButtonRecord(uint16_t id, Axis x, Axis y, uint16_t caption,
                                         uint16_t minWidth = 0xFFFF) {
  QVByteWriter b;
  Header(b, id, 1, x, y);
  b.u16be(caption);
  for (uint16_t p : {uint16_t(kLeft), uint16_t(kMiddle), uint16_t(kRight)}) b.u16be(p);
  b.u8(255);
  for (uint16_t p : {uint16_t(kPLeft), uint16_t(kPMiddle), uint16_t(kPRight)}) b.u16be(p);
  b.u8(255);
  for (int i = 0; i < 3; ++i) b.u16be(0xFFFF);
  b.u8(255);
  b.u16be(kFont);
  b.u16be(minWidth);
  return b.buffer();
}
inline std::vector<uint8_t> LabelRecord(uint16_t id, Axis x, Axis y, uint16_t text, uint16_t w, uint16_t h) {
  QVByteWriter b;
  Header(b, id, 3, x, y);
  b.u16be(text);
  b.u16be(w);
  b.u16be(h);
  b.u16be(kFont);
  return b.buffer();
}
inline std::vector<uint8_t> CheckRecord(uint16_t id, Axis x, Axis y, uint16_t label, uint16_t group,
                                        uint8_t style = 0) {
  QVByteWriter b;
  Header(b, id, 4, x, y);
  b.u16be(label);
  b.u16be(group);
  b.u16be(style ? kFrame : kOff);
  b.u16be(style ? kStrip : kOn);
  b.u8(255);
  b.u16be(0xFFFF);
  b.u16be(0xFFFF);
  b.u8(255);
  b.u16be(4);       // gap
  b.u16be(0xFFFF);  // width from the container
  b.u16be(0xFFFF);  // height from the box
  b.u16be(kFont);
  b.u8(style);
  return b.buffer();
}
inline std::vector<uint8_t> TimerRecord(uint16_t id, Axis x, Axis y, uint32_t seconds, uint8_t direction,
                                        uint16_t token = 0xFFFF, uint16_t templ = 0xFFFF) {
  QVByteWriter b;
  Header(b, id, 10, x, y);
  b.u16be(0xFFFF);
  b.u16be(0xFFFF);
  b.u16be(kFont);
  b.u32be(seconds);
  b.u8(direction);
  b.u16be(token);
  b.u16be(templ);
  return b.buffer();
}
inline std::vector<uint8_t> GraphicRecord(uint16_t id, Axis x, Axis y, uint16_t blob, uint16_t w = 0xFFFF,
                                          uint16_t h = 0xFFFF) {
  QVByteWriter b;
  Header(b, id, 7, x, y);
  b.u16be(blob);
  b.u8(255);
  b.u16be(w);
  b.u16be(h);
  return b.buffer();
}
inline std::vector<uint8_t> DividerRecord(uint16_t id, Axis x, Axis y) {
  QVByteWriter b;
  Header(b, id, 15, x, y);
  b.u16be(kDivLeft);
  b.u16be(kDivMiddle);
  b.u16be(kDivRight);
  b.u8(255);
  return b.buffer();
}

}  // namespace vzgadget
