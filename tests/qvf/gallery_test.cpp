// The framework gallery (tests/support/vz_gallery.h) driven in-process on the headless
// backend: scripted taps and keys go through the headless window's queue and the core's
// window procedure to the application, and after each step the window is compared with a
// golden picture in tests/qvf/golden/gallery_*.png.
//
// Outside the rows that hold text every pixel must match exactly. The text rows are those
// within kTextMargin rows of a pixel in one of the gallery's two inks (colours no art uses) in
// either picture; inside them each channel may differ by kChannelTolerance and at most
// kLoosePixels pixels may differ by more (glyphs move a little between FreeType versions). A
// few pixels of each picture are also pinned to values worked out by hand from the records,
// so the goldens do not only restate what the code drew. On a mismatch the picture is written
// beside the build (build/.../tests/gallery_<step>.actual.png).
//
// To make or remake the goldens, run the tests with VZ_UPDATE_GOLDEN=1 in the environment
// (then look at every picture before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/tool/form_kinds.h"
#include "content/tool/menu_kinds.h"
#include "content/tool/png_io.h"
#include "core/qv_app.h"
#include "core/qv_font.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_startup.h"
#include "core/qv_window.h"
#include "platform/qv_headless.h"
#include "platform/qv_win.h"
#include "qvf/qvf_callbacks.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget_spinner.h"
#include "qvf/qvf_gadget_table.h"
#include "qvf/qvf_gadget_textentry.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_menu_handler.h"
#include "qvf/qvf_resource_manager.h"
#include "tests/support/vz_gallery.h"
#include "tests/support/vz_test_dirs.h"

namespace {

using vzgallery::GalleryApp;
using vzgallery::GalleryForm;

constexpr int kChannelTolerance = 8;  // of 255
constexpr int kLoosePixels = 1500;    // of a picture's text rows
constexpr int kTextMargin = 2;        // rows above and below the ink that count as text

class Gallery : public ::testing::Test {
 protected:
  void SetUp() override {
    QVCoreReset();
    QVHeadlessReset();
    QVHeadlessSetClientSize(240, 320);
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    QVGetResourceManager()->reset();
    // The core's own window procedure, calling the framework's callbacks on this application.
    const QVAppCallbacks callbacks = QVFAppCallbacks(nullptr, nullptr);
    QVSetAppCallbacks(&callbacks);
    WNDCLASSW wc{};
    wc.lpfnWndProc = WndProc;
    wc.lpszClassName = u"VZGallery";
    RegisterClassW(&wc);
    window = CreateWindowW(u"VZGallery", u"Gallery", WS_VISIBLE, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                           nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_instance.mainWindow = window;
    ASSERT_EQ(QVStartGraphics(), QVSTATUS_OK);
    ASSERT_EQ(QVStartFont(), QVSTATUS_OK);  // the web address's system font
    ASSERT_EQ(app.startUp(), 0) << app.error();
    g_app = &app;
    Pump();
  }
  void TearDown() override {
    g_app = nullptr;
    (void)app.shutDown();
    (void)QVStopGraphics();
    QVSetAppCallbacks(nullptr);
    if (window) DestroyWindow(window);
    g_instance.mainWindow = nullptr;
    QVGetResourceManager()->reset();
    g_startupConfig.blobMapSize = 0;
    g_startupConfig.planeTableSize = 0;
    QVHeadlessReset();
    QVCoreReset();
  }

  void Pump() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // One frame: 10 ms on the virtual clock, the queued input, the frame step and the draw.
  void Frame() {
    QVHeadlessAdvance(10);
    Pump();
    ASSERT_GE(app.runFrame(), 0);
    app.drawFrame();
  }
  // Runs the script's commands ("tap 10 20", "key 40", "char a", ...), one every other frame
  // from the next frame on, then settle more frames.
  void Script(const std::vector<std::string>& commands, int settle = 4) {
    std::string text;
    uint64_t at = QVHeadlessNow();
    for (const std::string& c : commands) text += "at " + std::to_string(at += 20) + " " + c + "\n";
    std::string err;
    ASSERT_TRUE(QVHeadlessLoadScript(text, &err)) << err;
    for (int guard = 0; QVHeadlessPendingScriptLines() > 0 && guard < 1000; ++guard) Frame();
    for (int i = 0; i < settle; ++i) Frame();
  }
  GalleryForm* Open(uint16_t formId) {
    GalleryForm* f = app.openGalleryForm(formId);
    EXPECT_NE(f, nullptr) << "form " << formId;
    Frame();
    return f;
  }

  // The window as presented.
  std::vector<uint16_t> Shown() {
    std::vector<uint16_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(QVHeadlessFramebuffer(&px, &w, &h));
    EXPECT_EQ(w, 240);
    EXPECT_EQ(h, 320);
    return px;
  }
  uint16_t At(int x, int y) {
    int w = 0, h = 0;
    const uint16_t* px = QVHeadlessFramebufferPixels(nullptr, &w, &h);
    return px && x >= 0 && y >= 0 && x < w && y < h ? px[y * w + x] : 0;
  }

  // Compares the window with tests/qvf/golden/gallery_<name>.png (see the top of the file).
  void ExpectGolden(const std::string& name) {
    const std::vector<uint16_t> shown = Shown();
    const int w = 240, h = 320;
    if (shown.size() != size_t(w * h)) return;
    vzpack::RgbaImage actual(w, h);
    for (int i = 0; i < w * h; ++i) vzpack::FromRgb565(shown[size_t(i)], actual.at(i % w, i / w));
    const std::string goldenPath = std::string(VZ_SOURCE_DIR) + "/tests/qvf/golden/gallery_" + name + ".png";
    const std::string outPath = std::string(VZ_BINARY_DIR) + "/tests/gallery_" + name + ".actual.png";
    std::string err;
    if (std::getenv("VZ_UPDATE_GOLDEN")) { ASSERT_TRUE(vzpack::WritePng(goldenPath, actual, &err)) << err; }
    vzpack::RgbaImage golden;
    if (!vzpack::ReadPng(goldenPath, &golden, &err)) {
      (void)vzpack::WritePng(outPath, actual, &err);
      FAIL() << "no golden picture at " << goldenPath << "; this run's picture is " << outPath;
    }
    ASSERT_EQ(golden.width, w);
    ASSERT_EQ(golden.height, h);
    // The text rows, from the ink in either picture.
    auto isInk = [](const uint8_t* p) {
      for (uint16_t ink : {vzgallery::kTextInk, vzgallery::kTitleInk}) {
        uint8_t c[4];
        vzpack::FromRgb565(ink, c);
        if (p[0] == c[0] && p[1] == c[1] && p[2] == c[2]) return true;
      }
      return false;
    };
    std::vector<bool> textRow(size_t(h), false);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (isInk(actual.at(x, y)) || isInk(golden.at(x, y))) {
          for (int r = std::max(0, y - kTextMargin); r <= std::min(h - 1, y + kTextMargin); ++r)
            textRow[size_t(r)] = true;
          break;
        }
    int loose = 0, worst = 0, exactMisses = 0;
    std::string firstMiss;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int d = 0;
        for (int c = 0; c < 3; ++c)
          d = std::max(d, std::abs(int(actual.at(x, y)[c]) - int(golden.at(x, y)[c])));
        if (textRow[size_t(y)]) {
          worst = std::max(worst, d);
          if (d > kChannelTolerance) ++loose;
        } else if (d && !exactMisses++) {
          firstMiss = std::to_string(x) + "," + std::to_string(y);
        }
      }
    if (loose > kLoosePixels || exactMisses) (void)vzpack::WritePng(outPath, actual, &err);
    EXPECT_EQ(exactMisses, 0) << name << ": " << exactMisses << " pixels outside the text differ (first at "
                              << firstMiss << "); this run's picture is " << outPath;
    EXPECT_LE(loose, kLoosePixels) << name << ": " << loose << " text pixels differ by more than "
                                   << kChannelTolerance << " (worst " << worst << "); this run's picture is "
                                   << outPath;
  }

  // The screen point of a gadget of the form: its centre, or fx of its width across.
  static std::string TapAt(CQVFForm* f, uint16_t id, double fx, const char* command = "tap") {
    CQVFGadget* g = f->getGadget(id);
    EXPECT_NE(g, nullptr) << id;
    if (!g) return "tap 0 0";
    const QVRect r = g->getRect(), c = f->clientRect();
    return std::string(command) + " " + std::to_string(c.x + r.x + int(r.w * fx)) + " " +
           std::to_string(c.y + r.y + r.h / 2);
  }
  static std::string Tap(CQVFForm* f, uint16_t id) { return TapAt(f, id, 0.5); }
  // A tap on the key at (column, row) of the gallery's keyboard (gadget 2 of form 1001,
  // cells 22 x 22).
  static std::string Key(CQVFForm* f, int column, int row) {
    const QVRect r = f->getGadget(2)->getRect(), c = f->clientRect();
    return "tap " + std::to_string(c.x + r.x + 22 * column + 11) + " " +
           std::to_string(c.y + r.y + 22 * row + 11);
  }
  HWND window = nullptr;
  GalleryApp app;
};

TEST_F(Gallery, TheJsonPacksAndEveryRecordDumpsBackToTheSameBytes) {
  vzgallery::Content c;
  std::string err;
  ASSERT_TRUE(vzgallery::LoadContent(&c, &err)) << err;
  int forms = 0, menus = 0;
  for (const vzgallery::Record& r : c.records) {
    nlohmann::ordered_json item;
    const bool menu = r.type == QVF_MENU_RECORD_TYPE;
    (menu ? menus : forms)++;
    ASSERT_TRUE(menu ? VZMenuToJson(r.id, r.bytes, &item, &err) : VZFormToJson(r.id, r.bytes, &item, &err))
        << r.id << ": " << err;
    uint16_t id = 0;
    std::vector<uint8_t> again;
    ASSERT_TRUE(menu ? VZMenuFromJson(nlohmann::json::parse(item.dump()), &id, &again, &err)
                     : VZFormFromJson(nlohmann::json::parse(item.dump()), &id, &again, &err))
        << err;
    EXPECT_EQ(again, r.bytes) << (menu ? "menu " : "form ") << r.id;
  }
  EXPECT_EQ(forms, 6);
  EXPECT_EQ(menus, 10);
  // The records as files, as the fuzz targets' seeds are made.
  const std::string dir = vztest::MakeTempDir("gallery-seeds");
  ASSERT_TRUE(vzgallery::WriteGalleryRecords(dir, &err)) << err;
  std::string bytes;
  EXPECT_TRUE(vztest::ReadFile(dir + "/aFRM_1000.bin", &bytes));
  EXPECT_EQ(bytes.size(), c.records.front().bytes.size());
  EXPECT_TRUE(vztest::ReadFile(dir + "/aMNU_14.bin", &bytes));
  vztest::RemoveTree(dir);
}

TEST_F(Gallery, ControlsFormWithItsSoftKeys) {
  GalleryForm* f = Open(1000);
  ASSERT_NE(f, nullptr);
  // The box and the switch on, the second radio button chosen, the slider at 80.
  Script({Tap(f, 3), TapAt(f, 4, 0.1), Tap(f, 6), TapAt(f, 7, 0.8)}, 30);
  // By hand: the form is 220 + 2 x 6 wide, centred: its client starts at x 10; the title bar
  // (16) and the frame's top edge (6) put the client at y 40 here. The background #e8e4d8 is
  // 29/57/27 = 0xEF3B right of the label.
  EXPECT_EQ(At(210, 50), 0xEF3B);
  // The box (client 94, 41, 14 high) shows its 12 x 12 "on" image 0x07E0 one row down.
  EXPECT_EQ(At(110, 88), 0x07E0);
  // The radio buttons at client y 62: the first off (0x8410), the second chosen (0x07E0).
  EXPECT_EQ(At(20, 108), 0x8410);
  EXPECT_EQ(At(72, 108), 0x07E0);
  // The switch at client (145, 42): its frame's border 0x2104, and through the window the
  // strip at rest when on: its green at column 2, its white knob at column 12.
  EXPECT_EQ(At(155, 82), 0x2104);
  EXPECT_EQ(At(157, 88), 0x07E0);
  EXPECT_EQ(At(167, 88), 0xFFFF);
  // The left soft key's normal picture in the bottom-left corner.
  EXPECT_EQ(At(2, 318), 0x39E7);
  ExpectGolden("controls");
}

TEST_F(Gallery, EntryFormTypesFromItsKeyboard) {
  GalleryForm* f = Open(1001);
  ASSERT_NE(f, nullptr);
  // "Lo" and a shifted v, an e: "LoVe"; then the pen held on the second button of the bar.
  Script({Key(f, 0, 2), Key(f, 4, 2), Key(f, 2, 0), "down 90 305"}, 6);
  // By hand: the full-screen client starts below the 20-high title bar; the keyboard at client
  // (10, 40) shows the key q's normal picture 0xBDF7 at its corner; the background tile
  // 0x3186 where nothing lies; the bar's four cells are 60 wide, so the icons (20 x 20,
  // centred in the 28-high bar) of cells 0 and 2 are at x 20 and 140.
  EXPECT_EQ(At(11, 61), 0xBDF7);
  EXPECT_EQ(At(120, 200), 0x3186);
  EXPECT_EQ(At(30, 305), 0xF800);
  EXPECT_EQ(At(150, 305), 0x001F);
  auto* entry = dynamic_cast<CQVFGadgetTextEntry*>(f->getGadget(1));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::u16string(entry->getText()), u"LoVe");
  ExpectGolden("entry");
}

TEST_F(Gallery, ListsFormScrollsItsTableOpensItsSpinnerAndItsMenuBar) {
  GalleryForm* f = Open(1002);
  ASSERT_NE(f, nullptr);
  Script({"key 40", "key 40", "key 40", "key 40", "key 40", Tap(f, 3)});
  // Five Downs from the first row select the sixth and scroll the four visible rows by two.
  auto* table = dynamic_cast<CQVFGadgetTable*>(f->getGadget(1));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->firstRow(), 2);
  auto* spinner = dynamic_cast<CQVFGadgetSpinner*>(f->getGadget(3));
  ASSERT_NE(spinner, nullptr);
  ASSERT_TRUE(spinner->isOpen());
  // By hand: the open list's background 0xFFF0 inside its one-pixel frame, and its
  // highlighted second row (the value, Orange) in the form's focus colour #a0d0ff
  // (20/52/31 = 0xA69F).
  const QVRect list = spinner->listRect(), c = f->clientRect();
  EXPECT_EQ(At(c.x + list.x + 2, c.y + list.y + 2), 0xFFF0);
  EXPECT_EQ(At(c.x + list.x + 4, c.y + list.y + 2 + spinner->rowHeight() * 3 / 2), 0xA69F);
  ExpectGolden("lists");
  // A tap outside the drop-down closes it; the menu key opens the bar with its first title's
  // popup; Down to the submenu row and Right opens the submenu.
  Script({"tap 120 20", "key 113", "key 40", "key 39"}, 16);
  // By hand: the bar's first title highlighted #ffa000 (31/40/0 = 0xFD00); its popup's first
  // row in #303060 (6/12/12 = 0x318C) and its second row, the submenu's, highlighted, as is the
  // submenu's first row to the right of the popup.
  EXPECT_EQ(At(1, 1), 0xFD00);
  EXPECT_EQ(At(3, 20), 0x318C);
  EXPECT_EQ(At(1, 40), 0xFD00);
  EXPECT_EQ(At(100, 40), 0xFD00);
  ExpectGolden("menubar");
}

TEST_F(Gallery, GroupsFormWithItsPopupRoot) {
  GalleryForm* f = Open(1003);
  ASSERT_NE(f, nullptr);
  Script({"key 113"});
  // By hand: the form background #e8d8e0 (29/54/28 = 0xEEDC) at the client's corner, the
  // outer group's #fff0d0 (31/60/26 = 0xFF9A) inside it, and the popup root's #306030
  // (6/24/6 = 0x3306) at the bottom-left of the screen.
  EXPECT_EQ(At(22, 107), 0xEEDC);
  EXPECT_EQ(At(30, 150), 0xFF9A);
  EXPECT_EQ(At(2, 300), 0x3306);
  ExpectGolden("groups");
}

TEST_F(Gallery, FullScreenMenuAndDialog) {
  GalleryForm* f = Open(1004);
  ASSERT_NE(f, nullptr);
  // The menu key shows the full-screen menu; Enter flips the switch of its first row.
  Script({"key 113", "key 13"}, 30);
  // By hand: the menu's title bar tile 0x000F, its first row highlighted (0xFD00) and the
  // switch turned on, its "on" picture 0x07E0 at the right of the row.
  EXPECT_EQ(At(120, 120), 0x000F);
  EXPECT_EQ(At(100, 150), 0xFD00);
  EXPECT_EQ(At(214, 150), 0x07E0);
  ExpectGolden("fullscreen_menu");
  Script({"key 113"});
  ASSERT_NE(Open(1005), nullptr);
  Script({});
  // By hand: the opaque form's picture (0xF81F) beside the dialog, and the dialog's bottom
  // frame edge 0x4A69 (9/19/9) at alpha 160 over the tile 0x3186 (6/12/6): 6 + 3 x 160 / 255,
  // 12 + 7 x 160 / 255, 6 + 3 x 160 / 255, truncated: 7/16/7 = 0x3A07.
  EXPECT_EQ(At(30, 70), 0xF81F);
  EXPECT_EQ(At(120, 200), 0x3A07);
  // Its body: white at alpha 128 over the tile: 6 + 25 x 128 / 255, 12 + 51 x 128 / 255,
  // 6 + 25 x 128 / 255, truncated: 18/37/18 = 0x94B2; the form below shows through.
  EXPECT_EQ(At(30, 170), 0x94B2);
  EXPECT_EQ(At(200, 170), 0x94B2);
  ExpectGolden("dialog");
}

}  // namespace
