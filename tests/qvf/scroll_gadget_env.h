// Shared set-up of the scrolling text, spinner, table and list tests: the form environment
// with their factories registered, record builders in the form record's layout, rows that
// log and post like the framework's row gadgets, and a save/restore through a memory stream.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "qvf/qvf_gadget_list.h"
#include "qvf/qvf_gadget_scrolltext.h"
#include "qvf/qvf_gadget_spinner.h"
#include "qvf/qvf_gadget_table.h"
#include "qvf/qvf_stream.h"
#include "tests/qvf/form_test_env.h"

namespace vzscroll {

using namespace vzform;

// Colours as the records give them, and as the screen holds them.
struct Rgb {
  uint8_t r, g, b;
  uint16_t screen() const { return CQVFGraphics::makeColour(r, g, b); }
};
inline constexpr Rgb kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kYellow{255, 255, 0},
    kCyan{0, 255, 255}, kMagenta{255, 0, 255}, kGrey{128, 128, 128};
// The flat test pieces' colours.
inline uint16_t PieceColour(uint16_t id) { return uint16_t(0x1000 + id); }

// Scroll bar looks: 12 x 12 arrows (130 up, 132 down; pressed swapped), track and thumb.
struct ScrollLookSpec {
  uint16_t up = 130, upPressed = 132, down = 132, downPressed = 130;
  uint8_t arrowAlpha = 255, trackAlpha = 255;
  Rgb track = kGrey;
  uint8_t thumbAlpha = 255;
  Rgb thumb = kYellow;
};
inline void WriteRgb(QVByteWriter& w, Rgb c) {
  w.u8(c.r);
  w.u8(c.g);
  w.u8(c.b);
}
inline void WriteScroll(QVByteWriter& w, const ScrollLookSpec& s) {
  w.u16be(s.up);
  w.u16be(s.upPressed);
  w.u16be(s.down);
  w.u16be(s.downPressed);
  w.u8(s.arrowAlpha);
  w.u8(s.trackAlpha);
  WriteRgb(w, s.track);
  w.u8(s.thumbAlpha);
  WriteRgb(w, s.thumb);
}

// Type 11, 55 bytes.
struct ScrollTextSpec {
  uint16_t text = 0xFFFF, width = 100, height = 40, font = 0;
  Rgb frame = kRed, background = kWhite;
  ScrollLookSpec scroll;
};
inline std::vector<uint8_t> ScrollTextRecord(uint16_t id, Axis x, Axis y, const ScrollTextSpec& s) {
  QVByteWriter w;
  Header(w, id, 11, x, y);
  w.u16be(s.text);
  w.u16be(s.width);
  w.u16be(s.height);
  w.u16be(s.font);
  w.u8(255);
  WriteRgb(w, s.frame);
  w.u8(255);
  WriteRgb(w, s.background);
  WriteScroll(w, s.scroll);
  return w.buffer();
}

// Type 13, 50 bytes: the button's 49 and the last index.
struct SpinnerSpec {
  uint16_t caption = 0xFFFF;
  uint16_t normal[3] = {100, 101, 102}, pressed[3] = {104, 105, 106}, focused[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  uint16_t font = 0, minWidth = 0xFFFF;
  uint8_t lastIndex = 0;
};
inline std::vector<uint8_t> SpinnerRecord(uint16_t id, Axis x, Axis y, const SpinnerSpec& s) {
  QVByteWriter w;
  Header(w, id, 13, x, y);
  w.u16be(s.caption);
  for (uint16_t p : s.normal) w.u16be(p);
  w.u8(255);
  for (uint16_t p : s.pressed) w.u16be(p);
  w.u8(255);
  for (uint16_t p : s.focused) w.u16be(p);
  w.u8(255);
  w.u16be(s.font);
  w.u16be(s.minWidth);
  w.u8(s.lastIndex);
  return w.buffer();
}

// Type 12, 60 bytes and 3 per column (percent, alignment, flags).
struct TableColumn {
  uint8_t percent, alignment, flags;
};
struct TableSpec {
  uint16_t width = 105, height = 0xFFFF;
  Rgb frame = kRed, background = kWhite, highlight = kGreen;
  ScrollLookSpec scroll;
  uint8_t flags = 2, visibleRows = 3;
  uint16_t font = 0;
  std::vector<TableColumn> columns = {{50, 0, 0}, {30, 1, 0}, {20, 2, 1}};
};
inline std::vector<uint8_t> TableRecord(uint16_t id, Axis x, Axis y, const TableSpec& s) {
  QVByteWriter w;
  Header(w, id, 12, x, y);
  w.u16be(s.width);
  w.u16be(s.height);
  w.u8(255);
  WriteRgb(w, s.frame);
  w.u8(255);
  WriteRgb(w, s.background);
  w.u8(255);
  WriteRgb(w, s.highlight);
  WriteScroll(w, s.scroll);
  w.u8(s.flags);
  w.u8(s.visibleRows);
  w.u16be(s.font);
  w.u8(uint8_t(s.columns.size()));
  for (const TableColumn& c : s.columns) {
    w.u8(c.percent);
    w.u8(c.alignment);
    w.u8(c.flags);
  }
  return w.buffer();
}

// Type 9, 58 bytes.
struct ListSpec {
  uint16_t width = 120, height = 90;
  Rgb frame = kRed, background = kWhite, highlight = kGreen;
  uint8_t flags = 0;
  uint16_t minRowHeight = 0xFFFF;
  ScrollLookSpec scroll;
};
inline std::vector<uint8_t> ListRecord(uint16_t id, Axis x, Axis y, const ListSpec& s) {
  QVByteWriter w;
  Header(w, id, 9, x, y);
  w.u16be(s.width);
  w.u16be(s.height);
  w.u8(255);
  WriteRgb(w, s.frame);
  w.u8(255);
  WriteRgb(w, s.background);
  w.u8(255);
  WriteRgb(w, s.highlight);
  w.u8(s.flags);
  w.u16be(s.minRowHeight);
  WriteScroll(w, s.scroll);
  return w.buffer();
}

// A row that acts like a button: a press and a release on it post event 1.
class ButtonRow : public BoxGadget {
 public:
  ButtonRow() : BoxGadget("gdtButton") {}
  QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override {
    const bool inside =
        x >= m_rect.x && x <= m_rect.x + m_rect.w && y >= m_rect.y && y <= m_rect.y + m_rect.h;
    if (!inside) {
      pressed = false;
      return 2;
    }
    Log("pen " + std::to_string(m_id) + " " + std::to_string(type) + " " + std::to_string(x) + "," +
        std::to_string(y));
    if (type == QVFPEN_DOWN) {
      pressed = true;
      return 1;
    }
    if (type == QVFPEN_UP && pressed) {
      pressed = false;
      CQVFControlEvent e;
      e.id = m_id;
      e.code = QVFCONTROL_BUTTON;
      (void)postEvent(&e);
      return 1;
    }
    return 2;
  }
  bool pressed = false;
};

// A row that acts like a check box: Enter toggles it and posts event 4.
class CheckRow : public BoxGadget {
 public:
  CheckRow() : BoxGadget("gdtChkBox") {}
  QVStatus handleKey(uint16_t key, uint8_t flag) override {
    if (key != QVFKEY_ENTER || !flag) return 2;
    m_value = m_value ? 0 : 1;
    CQVFControlEvent e;
    e.id = m_id;
    e.code = QVFCONTROL_CHECKBOX;
    e.checkState = uint8_t(m_value);
    (void)postEvent(&e);
    return 1;
  }
};

class ScrollGadgetEnv : public FormEnv {
 protected:
  void SetUp() override {
    FormEnv::SetUp();
    ASSERT_EQ(app.addTypeFactory("gdtSclTxt", QVFCreateGadgetScrollText), 0);
    ASSERT_EQ(app.addTypeFactory("gdtSpinne", QVFCreateGadgetSpinner), 0);
    ASSERT_EQ(app.addTypeFactory("gdtTable", QVFCreateGadgetTable), 0);
    ASSERT_EQ(app.addTypeFactory("gdtLst", QVFCreateGadgetList), 0);
    ASSERT_EQ(app.addTypeFactory("gdtButton", [] { return static_cast<CQVFObject*>(new ButtonRow); }), 0);
    ASSERT_EQ(app.addTypeFactory("gdtChkBox", [] { return static_cast<CQVFObject*>(new CheckRow); }), 0);
  }
  // A form of one gadget record, w x h, with the given padding (a layout index).
  LogForm* OpenWith(const std::vector<uint8_t>& gadget, uint16_t w = 200, uint16_t h = 200,
                    uint16_t padding = 0xFFFF) {
    FormSpec s;
    s.widthIndex = w;
    s.heightIndex = h;
    s.paddingIndex = padding;
    s.flags = QVF_FORM_FLAG_NODRAG;
    s.count = 1;
    s.gadgets = gadget;
    PutForm(1, s);
    return Open(1, "f");
  }
  void FullFrame() {
    gfx()->requestFullRedraw();
    Frame();
  }
  // Screen pixel at a point of the client area.
  uint16_t ClientPx(const CQVFForm* f, int x, int y) const {
    return Px(f->clientRect().x + x, f->clientRect().y + y);
  }
  // Controls the form heard, as "id code".
  std::vector<std::string> Controls() const {
    std::vector<std::string> out;
    for (const std::string& s : log)
      if (s.rfind("f control ", 0) == 0) out.push_back(s.substr(10));
    return out;
  }
};

// The gadget's state written to memory, and read back into another gadget.
inline std::vector<uint8_t> Save(CQVFGadget* g) {
  QVStream count = QVStream::Counting();
  EXPECT_EQ(g->serialise(&count), 0);
  std::vector<uint8_t> bytes(count.position);
  QVStream out = QVStream::Memory(QVSTREAM_WRITEMEM, bytes.data(), uint16_t(bytes.size()));
  EXPECT_EQ(g->serialise(&out), 0);
  EXPECT_EQ(out.position, bytes.size());
  return bytes;
}
inline QVStatus Restore(CQVFGadget* g, std::vector<uint8_t> bytes) {
  uint8_t dummy = 0;
  QVStream in =
      QVStream::Memory(QVSTREAM_READMEM, bytes.empty() ? &dummy : bytes.data(), uint16_t(bytes.size()));
  return g->serialise(&in);
}

}  // namespace vzscroll
