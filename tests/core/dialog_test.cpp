// Dialogs of the core library: the alert dialogs' procedure (centring, task bar, menu bar, the
// buttons that end it), a dialog the desktop cannot show, and the relayout of a dialog from
// its template (a hand-written template, and every shortened copy of it).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "core/qv_alert.h"
#include "core/qv_dialog.h"
#include "tests/core/fake_app.h"

using vzfake::CoreFixture;

namespace {
// Messages each control saw, by window.
std::map<HWND, std::vector<std::pair<UINT, WPARAM>>> g_seen;
// The lParam of the latest STM_SETIMAGE per window, which is the image handle. It is kept apart
// because g_seen records only the message and its wParam.
std::map<HWND, LPARAM> g_image;

// Logs a chosen few messages and passes everything on, so windows still handle text and geometry
// normally. The three named messages lie below WM_USER and would otherwise be missed. WM_SETTEXT
// also lies below it and is not logged, so a control that only gets a new text has an empty list.
LRESULT controlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER || message == STM_SETIMAGE || message == LB_SETCURSEL || message == CB_SETCURSEL) {
    g_seen[hwnd].push_back({message, wParam});
    if (message == STM_SETIMAGE) g_image[hwnd] = lParam;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

class Dialog : public CoreFixture {
 protected:
  // The base class goes first because it resets the platform in which the window class is then
  // registered. The maps are globals and would otherwise carry entries over from the previous
  // test.
  void SetUp() override {
    CoreFixture::SetUp();
    g_seen.clear();
    g_image.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = controlProc;
    wc.lpszClassName = u"VZControl";
    ASSERT_TRUE(RegisterClassW(&wc));
  }
  // Without a parent this makes a visible top-level window, with one a child. For a child window
  // the menu argument of CreateWindowExW is the control id, which is how a dialog finds its
  // controls.
  HWND make(HWND parent, int x, int y, int w, int h, int id = 0) {
    return CreateWindowExW(0, u"VZControl", u"", parent ? WS_CHILD : WS_VISIBLE, x, y, w, h, parent,
                           (HMENU)(uintptr_t)id, nullptr, nullptr);
  }
  // GetWindowRect gives screen coordinates. They equal the offsets inside the parent only because
  // the tests put every top-level window at 0,0.
  static RECT rectOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
  }
};

// The classic dialog template, little-endian.
void text(QVByteWriter& w, const char16_t* s) {
  for (; *s; ++s) w.u16le(*s);
  w.u16le(0);
}
// 0xFFFF where a string could begin says that the next word is a number and not text.
void ordinal(QVByteWriter& w, uint16_t v) {
  w.u16le(0xFFFF);
  w.u16le(v);
}
// Pads relative to the start of the buffer, as each item of a dialog template begins on a
// four-byte boundary.
void align4(QVByteWriter& w) {
  while (w.size() % 4) w.u8(0);
}
// One control of the template, in dialog units. The class and the title are each either a string
// or a number; extra is the count of creation bytes that follow the item.
struct Item {
  uint32_t style;
  int16_t x, y, cx, cy;
  uint16_t id;
  uint16_t atom;            // 0: the class name below
  const char16_t* clsName;  // used when atom is 0
  const char16_t* title;    // null: the ordinal below
  uint16_t titleOrdinal;
  uint16_t extra;
};
// Writes the header, then the items. The fixed part takes 18 bytes: two 32-bit styles, the item
// count at offset 8 and four words of position and size. The shortening test patches and fills the
// template by these offsets.
std::vector<uint8_t> dialogTemplate(const std::vector<Item>& items, bool withFont) {
  QVByteWriter w;
  // 0x40 is DS_SETFONT, which tells a reader that a point size and a face name follow the title.
  // It has to agree with the block written below, or the items would be read from the wrong place.
  w.u32le(0x80000000u | (withFont ? 0x40 : 0));
  w.u32le(0);
  w.u16le(uint16_t(items.size()));
  for (int16_t v : {0, 0, 120, 80}) w.u16le(uint16_t(v));
  ordinal(w, 7832);  // menu
  w.u16le(0);        // default class
  text(w, u"Settings");
  if (withFont) {
    w.u16le(8);
    text(w, u"Tahoma");
  }
  for (const Item& it : items) {
    // Without a font the header ends at byte 42 and the first item starts at 44; with the font it
    // ends at 58 and the item starts at 60. Both variants therefore need padding.
    align4(w);
    w.u32le(it.style);
    w.u32le(0);
    for (int16_t v : {it.x, it.y, it.cx, it.cy}) w.u16le(uint16_t(v));
    w.u16le(it.id);
    if (it.atom)
      ordinal(w, it.atom);
    else
      text(w, it.clsName);
    if (it.title)
      text(w, it.title);
    else
      ordinal(w, it.titleOrdinal);
    w.u16le(it.extra);
    w.zeros(it.extra);
  }
  return w.buffer();
}
// Rows hold style, x, y, cx, cy, id, atom, class name, title, title number and extra. The custom
// class comes last with six extra bytes, so the longest cuts in the shortening test end inside
// creation data.
const std::vector<Item> kItems = {
    {0x50010000, 10, 20, 30, 14, 101, 0x0080, nullptr, u"OK", 0, 0},     // button
    {0x50010000, 5, 40, 50, 30, 102, 0x0083, nullptr, u"", 0, 0},        // list box
    {0x50000003, 60, 4, 16, 16, 103, 0x0082, nullptr, nullptr, 7, 0},    // static icon
    {0x50010000, 5, 72, 50, 12, 104, 0x0085, nullptr, u"", 0, 0},        // combo box
    {0x5000000E, 80, 4, 16, 16, 105, 0x0082, nullptr, nullptr, 9, 0},    // static bitmap (none)
    {0x50000000, 1, 2, 3, 4, 199, 0x0082, nullptr, u"absent", 0, 0},     // not in the dialog
    {0x50000000, 70, 60, 40, 10, 106, 0, u"VZCustom", u"Volume", 0, 6},  // custom class, extra
};
}  // namespace

TEST_F(Dialog, GenericProcedureCentresInTheParentAndEndsOnOkOrCancel) {
  struct Case {
    int parentW, parentH, dialogW, dialogH;
    LONG left, top;
  };
  // The offset is half the spare space, rounded down and never below zero. For 201 by 101 in 240
  // by 320 that is 39 / 2 = 19 and 219 / 2 = 109; a 300 wide dialog would get -30 and is held at
  // 0.
  const Case cases[] = {
      {240, 320, 200, 100, 20, 110}, {240, 320, 201, 101, 19, 109}, {240, 320, 240, 320, 0, 0},
      {240, 320, 300, 400, 0, 0},    {480, 640, 10, 10, 235, 315},
  };
  for (const Case& c : cases) {
    HWND parent = make(nullptr, 0, 0, c.parentW, c.parentH);
    // Starting at 5,5 makes an expected 0,0 prove that the dialog was really moved.
    HWND dialog = make(parent, 5, 5, c.dialogW, c.dialogH);
    ASSERT_TRUE(parent && dialog);
    // Drops the calls recorded so far, so the counts below belong to this one message.
    QVHeadlessClearCalls();
    EXPECT_EQ(QVGenericDialogProc(dialog, WM_INITDIALOG, 0, 0), 1);
    const RECT r = rectOf(dialog);
    EXPECT_EQ(r.left, c.left) << c.dialogW;
    EXPECT_EQ(r.top, c.top) << c.dialogH;
    EXPECT_EQ(r.right - r.left, c.dialogW) << "the size stays";
    ASSERT_EQ(QVHeadlessCallCount("SHFullScreen"), 1u);
    ASSERT_EQ(QVHeadlessCallCount("SHCreateMenuBar"), 1u);
    for (const auto& call : QVHeadlessCalls()) {
      if (call.name == "SHFullScreen") {
        EXPECT_EQ(call.a, SHFS_SHOWTASKBAR);
      } else if (call.name == "SHCreateMenuBar") {
        EXPECT_EQ(call.a, 7832u);
      }
    }
    DestroyWindow(parent);
  }

  HWND parent = make(nullptr, 0, 0, 240, 320);
  HWND dialog = make(parent, 0, 0, 100, 50);
  struct Command {
    UINT message;
    WPARAM wParam;
    INT_PTR answer;
    bool ends;
  };
  // The low word of wParam is the control id and the high word the notification code. The row with
  // IDOK in the high word must not end the dialog, nor the WM_USER row, whose wParam alone would
  // match.
  const Command commands[] = {
      {WM_COMMAND, IDOK, 1, true},
      {WM_COMMAND, IDCANCEL, 1, true},
      {WM_COMMAND, MAKEWPARAM(IDOK, 1), 1, true},  // the notification code does not matter
      {WM_COMMAND, 3, 0, false},
      {WM_COMMAND, MAKEWPARAM(3, IDOK), 0, false},
      {WM_PAINT, 0, 0, false},
      {WM_USER, IDOK, 0, false},
  };
  for (const Command& c : commands) {
    QVHeadlessClearCalls();
    EXPECT_EQ(QVGenericDialogProc(dialog, c.message, c.wParam, 0), c.answer) << c.wParam;
    ASSERT_EQ(QVHeadlessCallCount("EndDialog"), c.ends ? 1u : 0u) << c.wParam;
    if (c.ends) {
      // EndDialog has to be the last recorded call, with the window and the bare id. For
      // MAKEWPARAM(IDOK, 1) the result is 1, not 0x10001.
      EXPECT_EQ(QVHeadlessCalls().back().a, (uintptr_t)dialog);
      EXPECT_EQ(QVHeadlessCalls().back().b, uintptr_t(LOWORD(c.wParam)));
    }
  }
}

TEST_F(Dialog, DialogTheDesktopCannotShowAnswersNoneAndAlertsFallBackToTheirText) {
  EXPECT_EQ(QVShowDialog(4021), 0xFFFF);
  EXPECT_EQ(QVShowDialog(4005), 0xFFFF);
  // String 4005 exists in the fixture's table, yet QVShowDialog shows no box for it. Falling back
  // to the text is left to QVAlert.
  EXPECT_TRUE(QVHeadlessMessageBoxes().empty());
  // 4005 has no dialog, so its text is the alert.
  EXPECT_EQ(QVAlert(4005), 0u);
  ASSERT_EQ(QVHeadlessMessageBoxes().size(), 1u);
  // The caption is the second of the four fields that bars separate in string 4005.
  EXPECT_EQ(QVHeadlessMessageBoxes()[0].caption, u"No room");
  HWND dialog = make(nullptr, 0, 0, 100, 100);
  EXPECT_EQ(QVRelayoutDialog(dialog, 4005), QVSTATUS_FAILED) << "the executable holds no templates";
}

TEST_F(Dialog, RelayoutPlacesEveryControlAndSetsItsContent) {
  static const uint32_t kIcon[4] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
  // Icon 7 is the title number of control 103, so the relayout has an image to load for it.
  QVPlatformSetExecutableIcon(7, 2, 2, kIcon);
  for (bool withFont : {false, true}) {
    g_seen.clear();
    g_image.clear();
    HWND dialog = make(nullptr, 0, 0, 240, 320);
    std::map<uint16_t, HWND> controls;
    // Each control starts as a single pixel at the corner, so every expected rectangle needs a
    // move and a resize. Id 199 gets no window, and the relayout must still return QVSTATUS_OK.
    for (uint16_t id : {101, 102, 103, 104, 105, 106}) controls[id] = make(dialog, 0, 0, 1, 1, id);
    SetWindowTextW(controls[102], u"untouched");
    const std::vector<uint8_t> bytes = dialogTemplate(kItems, withFont);
    ASSERT_EQ(QVRelayoutDialogTemplate(dialog, QVByteReader(bytes.data(), bytes.size())), QVSTATUS_OK);

    struct Expect {
      uint16_t id;
      RECT rect;             // pixels: dialog units times two
      const char16_t* text;  // the control's text afterwards
      UINT message;          // the one message it got, 0 none
    };
    // Control 101 is at 10,20 and 30 by 14 units, which gives left 20, top 40, right (10 + 30) * 2
    // = 80 and bottom (20 + 14) * 2 = 68. Control 102 keeps its old text although its template
    // title is empty.
    const Expect expects[] = {
        {101, {20, 40, 80, 68}, u"OK", 0},
        {102, {10, 80, 110, 140}, u"untouched", LB_SETCURSEL},
        {103, {120, 8, 152, 40}, u"", STM_SETIMAGE},
        {104, {10, 144, 110, 168}, u"", CB_SETCURSEL},
        {105, {160, 8, 192, 40}, u"", 0},
        {106, {140, 120, 220, 140}, u"Volume", 0},
    };
    for (const Expect& e : expects) {
      HWND c = controls[e.id];
      const RECT r = rectOf(c);
      EXPECT_EQ(r.left, e.rect.left) << e.id;
      EXPECT_EQ(r.top, e.rect.top) << e.id;
      EXPECT_EQ(r.right, e.rect.right) << e.id;
      EXPECT_EQ(r.bottom, e.rect.bottom) << e.id;
      WCHAR t[32] = {};
      GetWindowTextW(c, t, 32);
      EXPECT_EQ(std::u16string(t), e.text) << e.id;
      const auto& seen = g_seen[c];
      if (e.message) {
        // The size is asserted first, as seen[0] does not exist in an empty list.
        ASSERT_EQ(seen.size(), 1u) << e.id;
        EXPECT_EQ(seen[0].first, e.message) << e.id;
        // For the list box and the combo box, wParam 0 selects the first entry.
        EXPECT_EQ(seen[0].second, e.message == STM_SETIMAGE ? IMAGE_ICON : 0u) << e.id;
      } else {
        EXPECT_TRUE(seen.empty()) << e.id;
      }
    }
    EXPECT_EQ(g_image[controls[103]], reinterpret_cast<LPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(7))));
    // Without this check, two null handles would pass the comparison above.
    EXPECT_NE(g_image[controls[103]], 0);
    const RECT own = rectOf(dialog);
    EXPECT_EQ(own.right - own.left, 240) << "the dialog itself keeps its place";
    DestroyWindow(dialog);
  }
}

// The whole template must be checked before a control is touched. The only control here is 101,
// the first item, so a relayout that applied items while reading would have changed it long before
// it met a late cut.
TEST_F(Dialog, ShortenedOrOverlongTemplatesAreRefusedAndChangeNothing) {
  for (bool withFont : {false, true}) {
    const std::vector<uint8_t> bytes = dialogTemplate(kItems, withFont);
    HWND dialog = make(nullptr, 0, 0, 240, 320);
    HWND button = make(dialog, 1, 1, 1, 1, 101);
    SetWindowTextW(button, u"before");
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      // A copy of exactly the shortened length, so reading past it shows under the sanitizer.
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
      EXPECT_EQ(QVRelayoutDialogTemplate(dialog, QVByteReader(part.data(), part.size())), QVSTATUS_NODATA)
          << cut;
    }
    WCHAR t[16] = {};
    GetWindowTextW(button, t, 16);
    EXPECT_EQ(std::u16string(t), u"before");
    // The button was made at 1 with width 1, so an untouched right edge is 2.
    EXPECT_EQ(rectOf(button).right, 2);

    // More controls than the template holds; a text that never ends.
    std::vector<uint8_t> more = bytes;
    // Byte 8 is the low byte of the item count. It becomes 8 while seven items follow, so the data
    // runs out at the eighth.
    more[8] = uint8_t(kItems.size() + 1);
    EXPECT_EQ(QVRelayoutDialogTemplate(dialog, QVByteReader(more.data(), more.size())), QVSTATUS_NODATA);
    // Eighteen zero bytes fill the fixed header, with no items. The menu field then starts with
    // 0x4141, neither empty nor the number mark, so it reads as a string whose end never comes.
    std::vector<uint8_t> endless(18, 0);
    endless.resize(18 + 4096, 'A');
    EXPECT_EQ(QVRelayoutDialogTemplate(dialog, QVByteReader(endless.data(), endless.size())),
              QVSTATUS_NODATA);
    GetWindowTextW(button, t, 16);
    EXPECT_EQ(std::u16string(t), u"before");
    DestroyWindow(dialog);
  }
}
