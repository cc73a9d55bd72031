// Frames and input of a stack of forms on the headless backend.
//
// The stack is built from JSON forms through the packing tool's library, with flat-coloured
// art and a DejaVu font rasterised here, over the framework's own gadgets: a full-screen form
// (title bar with two title buttons, a tiled background, buttons, a list and a table) and a
// translucent dialog above it with nested framed and titled groups holding buttons, a check
// box and a text entry. It mirrors the gallery application's fullest stack (a translucent
// dialog over an opaque full-screen form), built here so the benchmark stands on the framework
// and the tool alone.
//
// A frame is the form tick, the draw and the present (the callback the core's frame timer
// runs). Three kinds are timed: nothing dirty, one button pressed (its look changes, so
// exactly that gadget is dirty), and a full redraw, and the tick alone beside them; the
// counters give frames per second, the ratios to the full redraw and to the tick alone, and the back-buffer
// pixels each kind draws and the window pixels it presents (measured once, untimed, over a sentinel colour).
// A tap (pen down and up) and a key (Enter down and up) go from the window message through the core's window
// procedure, the application and the UI to a button in the innermost group, in events per second.
//
// The aim, reported and not asserted: a frame with one dirty gadget costs well under a tenth
// of a full redraw, and a frame with nothing dirty costs the tick alone and draws nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/tool/font_gen.h"
#include "content/tool/form_kinds.h"
#include "core/qv_app.h"
#include "core/qv_window.h"
#include "qvf/qvf_callbacks.h"
#include "qvf/qvf_gadget_button.h"
#include "qvf/qvf_gadget_list.h"
#include "qvf/qvf_gadget_table.h"
#include "tests/qvf/form_test_env.h"

namespace {

constexpr uint16_t kFontBase = 1000;
constexpr uint16_t kFullScreenForm = 1000, kDialogForm = 1010;
constexpr uint16_t kDialogButton = 31;  // in the innermost group: tapped and pressed by Enter
constexpr uint16_t kSentinel = 0xF81F;

// Flat pieces: (id, width, height, colour).
struct FlatPiece {
  uint16_t id;
  int w, h;
  uint16_t colour;
};
const FlatPiece kArt[] = {
    // the dialog's frame (corners and edges) and title bar
    {100, 8, 8, 0x8410},
    {101, 16, 8, 0x8410},
    {102, 8, 8, 0x8410},
    {103, 8, 16, 0x8410},
    {104, 8, 8, 0x8410},
    {105, 16, 8, 0x8410},
    {106, 8, 8, 0x8410},
    {107, 8, 16, 0x8410},
    {110, 8, 18, 0x001F},
    {111, 16, 18, 0x001F},
    {112, 8, 18, 0x001F},
    // button looks: normal, pressed, focused (left, middle, right)
    {120, 6, 20, 0x07E0},
    {121, 12, 20, 0x07E0},
    {122, 6, 20, 0x07E0},
    {123, 6, 20, 0xF800},
    {124, 12, 20, 0xF800},
    {125, 6, 20, 0xF800},
    {126, 6, 20, 0xFFE0},
    {127, 12, 20, 0xFFE0},
    {128, 6, 20, 0xFFE0},
    // text entry looks and caret
    {130, 4, 18, 0xC618},
    {131, 12, 18, 0xC618},
    {132, 4, 18, 0xC618},
    {133, 4, 18, 0xFFFF},
    {134, 12, 18, 0xFFFF},
    {135, 4, 18, 0xFFFF},
    {136, 2, 14, 0x0000},
    // check box looks
    {140, 14, 14, 0x39E7},
    {141, 14, 14, 0x07FF},
    {142, 14, 14, 0x7BEF},
    {143, 14, 14, 0x07FF},
    // group frame
    {150, 6, 6, 0x4208},
    {151, 12, 6, 0x4208},
    {152, 6, 6, 0x4208},
    {153, 6, 12, 0x4208},
    {154, 6, 6, 0x4208},
    {155, 12, 6, 0x4208},
    {156, 6, 6, 0x4208},
    {157, 6, 12, 0x4208},
    // the full-screen form's title bar, background tile and title-button looks
    {160, 24, 18, 0x000F},
    {161, 24, 24, 0x2945},
    {162, 4, 14, 0xFD20},
    {163, 8, 14, 0xFD20},
    {164, 4, 14, 0xFD20},
    {165, 4, 14, 0xF800},
    {166, 8, 14, 0xF800},
    {167, 4, 14, 0xF800},
};

struct Caption {
  uint16_t id;
  const char* text;
};
const Caption kStrings[] = {
    {10, "Main"},    {11, "Back"},     {12, "Menu"},  {13, "Play"},   {14, "Scores"},
    {15, "Options"}, {20, "Settings"}, {21, "Sound"}, {22, "Player"}, {23, "Music on"},
    {24, "OK"},      {25, "Cancel"},   {26, "Name"},  {27, "Apply"},
};

const char* const kFullScreenJson = R"({
  "kind": "form", "id": 1000, "core": "fullScreen", "title": 10, "titleFont": 1000,
  "backgroundColour": "#102040",
  "fullScreen": {"titleBar": 160, "titleBarAlpha": 255, "background": 161,
                 "leftButton": {"command": 1001, "label": 11, "font": 1000,
                                "pieces": [162, 163, 164], "pressedPieces": [165, 166, 167]},
                 "rightButton": {"command": 1002, "label": 12, "font": 1000,
                                 "pieces": [162, 163, 164], "pressedPieces": [165, 166, 167]}},
  "focus": 1,
  "gadgets": [
    {"id": 1, "type": "button", "x": 10, "y": 10, "caption": 13, "font": 1000, "minWidth": 100,
     "normalPieces": [120, 121, 122], "pressedPieces": [123, 124, 125], "focusedPieces": [126, 127, 128],
     "neighbours": {"down": 2}},
    {"id": 2, "type": "button", "x": {"anchor": 1, "at": "left"}, "y": {"anchor": 1, "at": "bottom", "offset": 4},
     "caption": 14, "font": 1000, "minWidth": 100,
     "normalPieces": [120, 121, 122], "pressedPieces": [123, 124, 125], "focusedPieces": [126, 127, 128],
     "neighbours": {"up": 1, "down": 3}},
    {"id": 3, "type": "button", "x": {"anchor": 2, "at": "left"}, "y": {"anchor": 2, "at": "bottom", "offset": 4},
     "caption": 15, "font": 1000, "minWidth": 100,
     "normalPieces": [120, 121, 122], "pressedPieces": [123, 124, 125], "focusedPieces": [126, 127, 128],
     "neighbours": {"up": 2}},
    {"id": 4, "type": "list", "x": 10, "y": 100, "width": 220, "height": 90, "frameColour": "#c0c0c0",
     "flags": ["scrollBar"], "thumbColour": "#ffffff", "highlightAlpha": 128},
    {"id": 5, "type": "table", "x": 10, "y": 196, "width": 220, "visibleRows": 6, "font": 1000,
     "flags": ["scrollBar"],
     "columns": [{"width": 50}, {"width": 30, "align": "centre"}, {"width": 20, "align": "right"}]}
  ]})";

const char* const kDialogJson = R"({
  "kind": "form", "id": 1010, "framePieces": [100, 101, 102, 103, 104, 105, 106, 107],
  "titleBarPieces": [110, 111, 112], "title": 20, "titleFont": 1000,
  "backgroundAlpha": 200, "backgroundColour": "#303030", "focusAlpha": 128, "focusColour": "#ff8000",
  "clientWidth": 200, "clientHeight": "auto", "focus": 31,
  "gadgets": [
    {"id": 20, "type": "group", "x": 0, "y": 0, "width": 196, "height": "auto",
     "framePieces": [150, 151, 152, 153, 154, 155, 156, 157], "frameAlpha": 255,
     "title": 21, "titleFont": 1000, "titleAlpha": 255, "backgroundAlpha": 96, "backgroundColour": "#404080",
     "gadgets": [
       {"id": 21, "type": "checkBox", "x": 4, "y": 4, "label": 23, "font": 1000, "normalOff": 140,
        "normalOn": 141, "focusedOff": 142, "focusedOn": 143, "gap": 4, "width": "auto", "height": 16,
        "neighbours": {"down": 30}},
       {"id": 30, "type": "group", "x": 4, "y": {"anchor": 21, "at": "bottom", "offset": 4}, "width": 180,
        "height": "auto", "framePieces": [150, 151, 152, 153, 154, 155, 156, 157], "frameAlpha": 255,
        "title": 22, "titleFont": 1000, "titleAlpha": 255,
        "gadgets": [
          {"id": 32, "type": "textEntry", "x": 4, "y": 4, "text": 26, "maxLength": 16, "width": 160,
           "normalPieces": [130, 131, 132], "focusedPieces": [133, 134, 135], "caret": 136, "font": 1000,
           "neighbours": {"down": 31}},
          {"id": 31, "type": "button", "x": 4, "y": {"anchor": 32, "at": "bottom", "offset": 4}, "caption": 27,
           "font": 1000, "minWidth": 80, "normalPieces": [120, 121, 122], "pressedPieces": [123, 124, 125],
           "focusedPieces": [126, 127, 128], "neighbours": {"up": 32, "right": 33}},
          {"id": 33, "type": "button", "x": {"anchor": 31, "at": "right", "offset": 4},
           "y": {"anchor": 31, "at": "top"}, "caption": 25, "font": 1000, "minWidth": 60,
           "normalPieces": [120, 121, 122], "pressedPieces": [123, 124, 125],
           "focusedPieces": [126, 127, 128], "neighbours": {"left": 31}}]}]},
    {"id": 40, "type": "button", "x": "halfWidth", "align": "centre", "y": {"anchor": 20, "at": "bottom", "offset": 6},
     "caption": 24, "font": 1000, "minWidth": 80, "normalPieces": [120, 121, 122],
     "pressedPieces": [123, 124, 125], "focusedPieces": [126, 127, 128]}
  ]})";

// The form tests' 240 x 320 layout table (entries below 248 read as pixels) with the tool's
// zero entry, which the JSON's omitted offsets and positions name.
const QVFLayoutTable kBenchLayout = [] {
  QVFLayoutTable t = vzform::kLayout;
  t.entries[235] = 0;
  return t;
}();

// The framework's application with that layout table and every framework gadget.
class BenchApp : public CQVFApplication {
 public:
  uint16_t getScreenModes(const QVScreenMode** table) override {
    static const QVScreenMode kModes[] = {{68, 16, 240, 320, 0, 86, 64}};
    *table = kModes;
    return 1;
  }
  const QVFLayoutTable* selectLayoutTable(uint16_t) override { return &kBenchLayout; }
};

// A form that counts the control events its gadgets post.
class CountingForm : public CQVFForm {
 public:
  QVStatus onControl(const CQVFControlEvent& e) override {
    if (e.id == kDialogButton) ++presses;
    return QVSTATUS_HANDLED;
  }
  uint64_t presses = 0;
};

// What an untimed frame did: back-buffer pixels written, window pixels changed.
struct FrameWork {
  long drawn = 0, presented = 0;
};

class Stack {
 public:
  bool start(std::string* err) {
    QVHeadlessReset();
    QVCoreReset();
    m_window = vztest::OpenGfxWindow(240, 320);
    if (!m_window) return fail(err, "no headless window");
    g_instance.mainWindow = m_window;
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    if (QVStartGraphics() < 0) return fail(err, "no core graphics");
    QVGetResourceManager()->reset();
    auto* source = new vzgfx::MemorySource;
    source->put(QVRES_AGML, 0, vzgfx::ModeList({68}));
    std::vector<vzpack::BlobInput> art;
    for (const FlatPiece& p : kArt) art.push_back({p.id, vzgfx::Solid(p.w, p.h, p.colour)});
    source->put(CQVFResourceManager::kBlobSetType, 1, vzgfx::SetOf(art));
    vzpack::FontGenOptions fo;
    fo.facePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    fo.pixelSize = 12;
    fo.baseId = kFontBase;
    std::vector<uint8_t> font;
    if (vzpack::FontGenerate(fo, &font, err) < 0) return false;
    source->put(CQVFResourceManager::kBlobSetType, 2, font);
    for (const Caption& c : kStrings) {
      const std::string s(c.text);
      source->put(QVRES_ASTR, c.id, std::vector<uint8_t>(s.begin(), s.end() + 1));
    }
    for (const char* text : {kFullScreenJson, kDialogJson}) {
      uint16_t id = 0;
      std::vector<uint8_t> record;
      if (!VZFormFromJson(nlohmann::json::parse(text), &id, &record, err)) return false;
      source->put(QVF_FORM_RECORD_TYPE, id, record);
    }
    if (QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)) < 0)
      return fail(err, "no resource source");
    if (m_app.startUp() < 0) return fail(err, "the application did not start");
    m_fonts = std::make_unique<CQVFFontManager>(&m_app);
    if (m_fonts->setCharacterSet(vzpack::kGameCharacterSet) < 0) return fail(err, "no character set");
    m_app.setFontManager(m_fonts.get());
    if (m_app.graphics()->loadBlobSet(1, 0, 0) < 0 || m_app.graphics()->loadBlobSet(2, 0, 0) < 0)
      return fail(err, "art or font not loaded");

    CQVFFormHandler* forms = m_app.ui()->forms();
    m_main = new CQVFForm;
    if (forms->openForm(kFullScreenForm, m_main, 0) < 0)
      return fail(err, "the full-screen form did not open");
    if (!fillRows(err)) return false;
    m_dialog = new CountingForm;
    if (forms->openForm(kDialogForm, m_dialog, 0) < 0) return fail(err, "the dialog did not open");

    // The core's window procedure reaches the application through the framework's callbacks.
    g_app = &m_app;
    QVAppCallbacks t{};
    t.AppOnTick = AppOnTick;
    t.AppOnPenEvent = AppOnPenEvent;
    t.AppOnWindowMessage = AppOnWindowMessage;
    QVSetAppCallbacks(&t);

    m_button = dynamic_cast<CQVFGadgetButton*>(m_dialog->getGadget(kDialogButton));
    if (!m_button) return fail(err, "no button in the innermost group");
    const QVRect r = m_button->screenRect();
    m_tapX = int16_t(r.x + r.w / 2);
    m_tapY = int16_t(r.y + r.h / 2);
    for (int i = 0; i < 3; ++i) frame();  // the opening frames: everything drawn once
    toggleButton();
    const bool down = m_button->pressed();
    toggleButton();
    if (!down || m_button->pressed() || m_dialog->presses)
      return fail(err, "the button's look does not follow the pen, or the pen pressed it");
    frame();
    return true;
  }

  void stop() {
    QVSetAppCallbacks(nullptr);
    g_app = nullptr;
    (void)m_app.shutDown();
    m_app.setFontManager(nullptr);
    m_fonts.reset();
    (void)QVStopGraphics();  // always answers 0
    QVGetResourceManager()->reset();
    g_startupConfig.blobMapSize = 0;
    g_startupConfig.planeTableSize = 0;
    vztest::CloseGfxWindow();
    g_instance.mainWindow = nullptr;
    QVCoreReset();
    QVHeadlessReset();
  }

  // The form tick, the draw and the present, as the frame timer runs them.
  void frame() { (void)AppOnTick(); }
  // The tick alone, without the draw and present.
  void tick() { (void)m_app.runFrame(); }
  void fullRedraw() {
    m_app.graphics()->requestFullRedraw();
    frame();
  }
  // The button's pressed look on and off: a pen down on it, then a move off it onto the
  // dialog's bare corner (which releases the look and posts nothing) and the pen up there.
  void toggleButton() {
    m_pressed = !m_pressed;
    if (m_pressed) {
      (void)m_app.handlePen(QVPEN_DOWN, m_tapX, m_tapY);
    } else {
      const QVRect c = m_dialog->clientRect();
      (void)m_app.handlePen(QVPEN_MOVE, int16_t(c.x + 1), int16_t(c.y + 1));
      (void)m_app.handlePen(QVPEN_UP, int16_t(c.x + 1), int16_t(c.y + 1));
    }
  }
  void message(UINT msg, WPARAM wp, LPARAM lp) { (void)WndProc(m_window, msg, wp, lp); }
  void tap() {
    const LPARAM at = LPARAM(uint32_t(uint16_t(m_tapX)) | uint32_t(uint16_t(m_tapY)) << 16);
    message(WM_LBUTTONDOWN, MK_LBUTTON, at);
    message(WM_LBUTTONUP, 0, at);
  }
  void enter() {
    message(WM_KEYDOWN, VK_RETURN, 0x001C0001);
    message(WM_CHAR, '\r', 0x001C0001);
    message(WM_KEYUP, VK_RETURN, LPARAM(0xC01C0001u));
  }

  // Runs one frame of the kind over a back buffer and a window filled with the sentinel and
  // counts the pixels it drew and presented; then a full frame puts the picture back.
  template <typename F>
  FrameWork measure(F&& kind) {
    int w = 0, h = 0;
    uint16_t* shown = QVHeadlessFramebufferPixels(m_window, &w, &h);
    const int n = g_screenPlane.stride * g_screenPlane.height;
    for (int i = 0; i < n; ++i) g_screenPlane.colour[i] = kSentinel;
    for (int i = 0; shown && i < w * h; ++i) shown[i] = kSentinel;
    kind();
    FrameWork fw;
    for (int i = 0; i < n; ++i)
      if (g_screenPlane.colour[i] != kSentinel) ++fw.drawn;
    for (int i = 0; shown && i < w * h; ++i)
      if (shown[i] != kSentinel) ++fw.presented;
    fullRedraw();
    return fw;
  }

  // Pixels of the window that differ from a full redraw after frames of the kind (an even
  // number, so a pressed button is up again): what partial frames left stale.
  template <typename F>
  long stalePixels(F&& kind, int frames) {
    fullRedraw();
    for (int i = 0; i < frames; ++i) kind();
    std::vector<uint16_t> partial, full;
    int w = 0, h = 0;
    (void)QVHeadlessFramebuffer(&partial, &w, &h);
    fullRedraw();
    (void)QVHeadlessFramebuffer(&full, &w, &h);
    long stale = 0;
    for (size_t i = 0; i < full.size() && i < partial.size(); ++i) stale += partial[i] != full[i];
    return stale;
  }

  // Presses of the innermost group's button that reached its form.
  uint64_t presses() const { return m_dialog->presses; }

 private:
  static bool fail(std::string* err, const char* why) {
    *err = why;
    return false;
  }
  bool fillRows(std::string* err) {
    auto* list = dynamic_cast<CQVFGadgetList*>(m_main->getGadget(4));
    auto* table = dynamic_cast<CQVFGadgetTable*>(m_main->getGadget(5));
    if (!list || !table) return fail(err, "no list or table");
    const CQVFGadgetList::Look3 normal{120, 121, 122, 255}, pressed{123, 124, 125, 255};
    if (list->addLabelRow(1, 0, kFontBase, u"A label row") < 0 ||
        list->addButtonRow(2, 1, normal, pressed, kFontBase, u"A button row", 80) < 0 ||
        list->addCheckboxRow(3, 0, 0, 140, 141, 255, 4, kFontBase, u"A check box row") < 0 ||
        list->addLabelRow(4, 2, kFontBase, u"Another row") < 0)
      return fail(err, "list rows refused");
    for (int r = 0; r < 10; ++r) {
      const uint16_t row = table->addRow();
      const std::u16string n = u"Player " + std::u16string(1, char16_t(u'A' + r));
      const std::u16string s(1, char16_t(u'0' + r));
      table->setCellText(0, row, n.c_str(), 0);
      table->setCellText(1, row, s.c_str(), 0);
      table->setCellText(2, row, u"9", 0);
    }
    return true;
  }

  HWND m_window = nullptr;
  BenchApp m_app;
  std::unique_ptr<CQVFFontManager> m_fonts;
  CQVFForm* m_main = nullptr;        // owned by the form handler
  CountingForm* m_dialog = nullptr;  // owned by the form handler
  CQVFGadgetButton* m_button = nullptr;
  int16_t m_tapX = 0, m_tapY = 0;
  bool m_pressed = false;
};

// Seconds per frame of a full redraw and of the tick alone, measured first so the other kinds
// can report their share of them.
double g_fullCost = 0, g_tickCost = 0;

enum class Kind { kTick, kFull, kPartial };

template <typename Step>
void RunFrames(benchmark::State& state, Step kind, Kind what) {
  Stack stack;
  std::string err;
  if (!stack.start(&err)) {
    state.SkipWithError(err.c_str());
    stack.stop();
    return;
  }
  const FrameWork fw = stack.measure([&] { kind(stack); });
  const long stale = stack.stalePixels([&] { kind(stack); }, 10);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    kind(stack);
    benchmark::ClobberMemory();
  }
  const double cost = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                      double(state.iterations());
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawnPx"] = double(fw.drawn);
  state.counters["presentedPx"] = double(fw.presented);
  state.counters["stalePx"] = double(stale);
  if (what == Kind::kTick) g_tickCost = cost;
  if (what == Kind::kFull) g_fullCost = cost;
  if (what == Kind::kPartial && g_fullCost > 0) state.counters["ofFullRedraw"] = cost / g_fullCost;
  if (what == Kind::kPartial && g_tickCost > 0) state.counters["ofTick"] = cost / g_tickCost;
  stack.stop();
}

void BM_TickAlone(benchmark::State& state) {
  RunFrames(
      state, [](Stack& s) { s.tick(); }, Kind::kTick);
}
void BM_FrameFullRedraw(benchmark::State& state) {
  RunFrames(
      state, [](Stack& s) { s.fullRedraw(); }, Kind::kFull);
}
void BM_FrameOneButtonPressed(benchmark::State& state) {
  RunFrames(
      state,
      [](Stack& s) {
        s.toggleButton();
        s.frame();
      },
      Kind::kPartial);
}
void BM_FrameNothingDirty(benchmark::State& state) {
  RunFrames(
      state, [](Stack& s) { s.frame(); }, Kind::kPartial);
}

// One event of the kind per iteration; "reached" is the share that pressed the button.
template <typename Event>
void RunEvents(benchmark::State& state, Event event) {
  Stack stack;
  std::string err;
  if (!stack.start(&err)) {
    state.SkipWithError(err.c_str());
    stack.stop();
    return;
  }
  const uint64_t before = stack.presses();
  for (auto _ : state) event(stack);
  state.counters["events/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["reached"] = double(stack.presses() - before) / double(state.iterations());
  stack.stop();
}

void BM_TapToGadget(benchmark::State& state) {
  RunEvents(state, [](Stack& s) { s.tap(); });
}
void BM_KeyToGadget(benchmark::State& state) {
  RunEvents(state, [](Stack& s) { s.enter(); });
}

}  // namespace

BENCHMARK(BM_TickAlone);
BENCHMARK(BM_FrameFullRedraw);
BENCHMARK(BM_FrameOneButtonPressed);
BENCHMARK(BM_FrameNothingDirty);
BENCHMARK(BM_TapToGadget);
BENCHMARK(BM_KeyToGadget);
BENCHMARK_MAIN();
