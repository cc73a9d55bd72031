// Forms: key and pen routing (the sound made active by every key, the menu key, hooks, title
// buttons, dragging with clamping, the client test, gadgets last added first), the geometry
// of both cores (pieces of no size included), anchors and special positions, automatic
// height, and the draw passes (dirty gadgets only, opaque and translucent forms, the dragged
// outline, a quiet frame).
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/au_device.h"
#include "core/qv_sound.h"
#include "qvf/qvf_update_region.h"
#include "tests/qvf/form_test_env.h"

using namespace vzform;

namespace {

constexpr uint16_t kTitle = 5;  // "Hello": 30 wide in the test font

class Forms : public FormEnv {
 protected:
  void SetUp() override {
    FormEnv::SetUp();
    PutString(kTitle, "Hello");
  }
  static FormSpec Framed() {
    FormSpec s;
    for (int i = 0; i < 8; ++i) s.frame[i] = uint16_t(100 + i);
    return s;
  }
  // The full-screen block: title piece, alpha, background piece, then two title buttons.
  static std::vector<uint8_t> Block(bool left, bool right, uint16_t titlePiece = 120) {
    QVByteWriter w;
    w.u16be(titlePiece);
    w.u8(255);
    w.u16be(0xFFFF);
    auto button = [&w](bool present, uint16_t command) {
      w.u8(present ? 1 : 0);
      w.u16be(command);
      w.u16be(0xFFFF);
      w.u16be(0xFFFF);
      w.u8(255);
      for (uint16_t p : {130, 131, 132, 0xFFFF, 0xFFFF, 0xFFFF}) w.u16be(uint16_t(p));
    };
    button(left, 500);
    button(right, 501);
    return w.buffer();
  }
  static FormSpec FullScreen(bool left, bool right) {
    FormSpec s;
    s.flags = 7;
    s.block = Block(left, right);
    s.titleId = kTitle;
    s.titleFont = 121;
    return s;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Routing.

TEST_F(Forms, KeysGoToTheMenuKeyThenTheHookThenTheGadgetsLastAddedFirst) {
  FormSpec s;
  s.count = 2;
  s.gadgets = Join({Label(1, At(0), At(0)), Label(2, At(20), At(0))});
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  log.clear();
  EXPECT_EQ(f->handleKey(QVFKEY_MENU, 0, 1), 1);  // no menu: the menu key stops here
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(f->handleKey('x', 0, 0), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"f onKey 120", "key 2 120c", "key 1 120c"}));
  static_cast<BoxGadget*>(f->getGadget(1))->keyAnswer = 1;
  log.clear();
  EXPECT_EQ(f->handleKey('x', 0, 0), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"f onKey 120", "key 2 120c", "key 1 120c"}));
  f->keyAnswer = 1;
  log.clear();
  EXPECT_EQ(f->handleKey('x', 0, 0), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"f onKey 120"}));
  f->close();
  log.clear();
  EXPECT_EQ(f->handleKey('x', 0, 0), 2);
  EXPECT_EQ(f->handlePen(1, 120, 160), 2);
  EXPECT_TRUE(log.empty());
}

TEST_F(Forms, TheFormsPenHookHearsOnlyPensInsideTheClientBothEdgesIncluded) {
  FormSpec s;
  s.count = 1;
  s.gadgets = Label(1, At(0), At(0));
  s.flags = QVF_FORM_FLAG_NODRAG;
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  const QVRect c = f->clientRect();
  ASSERT_EQ(c.w, 100);
  ASSERT_EQ(c.h, 80);
  struct Case {
    int x, y;
    bool hook;
  } cases[] = {
      {c.x, c.y, true},           {c.x + c.w, c.y + c.h, true}, {c.x - 1, c.y, false},
      {c.x, c.y - 1, false},      {c.x + c.w + 1, c.y, false},  {c.x, c.y + c.h + 1, false},
      {c.x + 50, c.y + 40, true},
  };
  for (const Case& k : cases) {
    log.clear();
    (void)f->handlePen(2, int16_t(k.x), int16_t(k.y));
    const bool heard = !log.empty() && log[0].rfind("f onPen", 0) == 0;
    EXPECT_EQ(heard, k.hook) << k.x << "," << k.y;
  }
  // The gadgets get the pen wherever it is, relative to the client origin.
  auto* box = static_cast<BoxGadget*>(f->getGadget(1));
  box->setSize(300, 300);
  box->layout();
  log.clear();
  EXPECT_EQ(f->handlePen(1, int16_t(c.x + c.w + 20), int16_t(c.y)), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"pen 1 1 120,0"}));
}

TEST_F(Forms, OverlappingGadgetsTakeThePenLastAddedFirst) {
  FormSpec s;
  s.count = 2;
  s.gadgets = Join({Label(1, At(0), At(0), 40, 40), Label(2, At(10), At(10), 40, 40)});
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  const QVRect c = f->clientRect();
  log.clear();
  EXPECT_EQ(f->handlePen(1, int16_t(c.x + 20), int16_t(c.y + 20)), 1);
  EXPECT_EQ(
      log, (std::vector<std::string>{"f onPen 1 " + std::to_string(c.x + 20) + "," + std::to_string(c.y + 20),
                                     "pen 2 1 20,20"}));
  static_cast<BoxGadget*>(f->getGadget(2))->penAnswer = 2;
  log.clear();
  EXPECT_EQ(f->handlePen(1, int16_t(c.x + 20), int16_t(c.y + 20)), 1);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "pen 1 1 20,20");
  // A hidden gadget gets no pen.
  f->setGadgetVisible(1, false);
  log.clear();
  EXPECT_EQ(f->handlePen(1, int16_t(c.x + 5), int16_t(c.y + 5)), 2);
}

TEST_F(Forms, ATitleBarDragMovesTheFormAndStopsAtTheScreenEdge) {
  FormSpec s = Framed();
  s.titleId = kTitle;
  s.titleFont = 121;
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  const QVRect start = f->formRect(), title = f->titleRect();
  ASSERT_GT(title.w, 0);
  EXPECT_EQ(f->handlePen(1, int16_t(title.x + 2), int16_t(title.y + 2)), 1);
  EXPECT_TRUE(f->isDragging());
  EXPECT_EQ(f->handlePen(2, int16_t(title.x + 12), int16_t(title.y + 7)), 1);
  EXPECT_EQ(f->formRect().x, start.x + 10);
  EXPECT_EQ(f->formRect().y, start.y + 5);
  EXPECT_EQ(f->clientRect().x, start.x + 10 + (f->clientRect().x - f->formRect().x));
  // Far off to the left and the bottom: kept on the screen.
  EXPECT_EQ(f->handlePen(2, -500, 900), 1);
  EXPECT_EQ(f->formRect().x, 0);
  EXPECT_EQ(f->formRect().y + f->formRect().h, 320);
  // The gadgets moved with the client.
  EXPECT_EQ(f->gadgets()->contentRect().x, f->clientRect().x);
  EXPECT_EQ(f->gadgets()->contentRect().y, f->clientRect().y);
  EXPECT_EQ(f->handlePen(0, -500, 900), 1);
  EXPECT_FALSE(f->isDragging());

  // A form that cannot be dragged hands the title bar's pen on.
  FormSpec fixed = s;
  fixed.flags = QVF_FORM_FLAG_NODRAG;
  PutForm(2, fixed);
  LogForm* g = Open(2, "g");
  const QVRect t = g->titleRect();
  EXPECT_EQ(g->handlePen(1, int16_t(t.x + 2), int16_t(t.y + 2)), 2);
  EXPECT_FALSE(g->isDragging());
}

TEST_F(Forms, AFormWithoutTitleStartsADragOnlyAtItsTopLeftPoint) {
  PutForm(1, FormSpec{});
  LogForm* f = Open(1, "f");
  const QVRect r = f->formRect();
  EXPECT_EQ(f->titleRect().w, 0);
  EXPECT_EQ(f->handlePen(1, int16_t(r.x + 1), r.y), 2);
  EXPECT_EQ(f->handlePen(1, r.x, r.y), 1);
  EXPECT_TRUE(f->isDragging());
}

TEST_F(Forms, TitleButtonsPostTheirCommandOnlyWhenReleasedOverThem) {
  PutForm(1, FullScreen(true, true));
  LogForm* f = Open(1, "f");
  auto* core = static_cast<CQVFFormCoreIForm*>(f->core());
  const QVRect l = core->button(0).rect, r = core->button(1).rect;
  ASSERT_EQ(l.w, 12);  // no label: the left cap alone
  ASSERT_EQ(l.x, 0);
  EXPECT_EQ(r.x, 240 - r.w);
  log.clear();
  EXPECT_EQ(f->handlePen(1, int16_t(l.x + 1), int16_t(l.y + 1)), 1);
  EXPECT_TRUE(core->button(0).pressed);
  EXPECT_EQ(f->handlePen(0, int16_t(l.x + 1), int16_t(l.y + 1)), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"f control 500 1"}));
  EXPECT_FALSE(core->button(0).pressed);
  // Down, off, up outside: nothing posted, the bar redrawn.
  log.clear();
  EXPECT_EQ(f->handlePen(1, int16_t(r.x + 1), int16_t(r.y + 1)), 1);
  EXPECT_EQ(f->handlePen(2, 120, 200), 1);
  EXPECT_FALSE(core->button(1).pressed);
  gfx()->resetUpdateRegion();
  EXPECT_EQ(f->handlePen(0, 120, 200), 2);
  EXPECT_TRUE(log.empty() || log[0].find("control") == std::string::npos);
}

TEST_F(Forms, AnAbsentTitleButtonIsNeverPressedEvenAtTheOrigin) {
  PutForm(1, FullScreen(false, false));
  LogForm* f = Open(1, "f");
  auto* core = static_cast<CQVFFormCoreIForm*>(f->core());
  log.clear();
  (void)f->handlePen(1, 0, 0);
  (void)f->handlePen(0, 0, 0);
  EXPECT_FALSE(core->button(0).pressed);
  for (const std::string& line : log) EXPECT_EQ(line.find("control"), std::string::npos) << line;
}

// A sound device that counts how often it was made active.
class CountingDevice : public AuAudioDevice {
 public:
  QVStatus initialise() override { return 0; }
  QVStatus shutdown() override { return 0; }
  QVStatus setActive(bool on) override {
    if (on) ++activations;
    return 0;
  }
  QVStatus playSample(QVSampleData*, uint16_t, int32_t, int32_t*, uint8_t) override { return 0; }
  QVStatus stopAll() override { return 0; }
  QVStatus setVolume(int32_t) override { return 0; }
  int16_t getVolume() override { return 0; }
  QVStatus update() override { return 0; }
  int32_t getDeviceType() override { return 0; }
  bool isMultichannel() override { return false; }
  bool isAvailable() override { return true; }
  bool isReserved() override { return false; }
  int activations = 0;
};

TEST_F(Forms, EveryKeyMakesTheSoundActiveAlsoOneAClosingFormRefuses) {
  PutForm(1, FormSpec{});
  LogForm* f = Open(1, "f");
  CountingDevice device;
  AuAudioDevice* const before = g_soundDevice;
  g_soundDevice = &device;
  (void)f->handleKey('x', 0, 0);
  (void)f->handleKey(QVFKEY_MENU, 0, 1);  // taken before it reaches anything
  EXPECT_EQ(device.activations, 2);
  f->close();
  EXPECT_EQ(f->handleKey('x', 0, 0), 2);
  EXPECT_EQ(device.activations, 3) << "the key arrived, whether or not the form takes it";
  (void)f->handlePen(1, 120, 160);
  EXPECT_EQ(device.activations, 3) << "pens do not";
  g_soundDevice = before;
}

// ---------------------------------------------------------------------------------------------
// Geometry.

TEST_F(Forms, PiecesOfNoSizeRoundNothing) {
  // Frame pieces that are not loaded (blob 150 has no size): the frame is the client.
  FormSpec s;
  for (uint16_t& p : s.frame) p = 150;
  for (uint16_t& p : s.titleBar) p = 150;
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  EXPECT_EQ(f->frameRect().w, 100);
  EXPECT_EQ(f->frameRect().h, 80);
  EXPECT_EQ(f->formRect().w, 100);
  EXPECT_EQ(f->formRect().h, 80);
  Frame();

  // A full-screen title bar and a labelled title button whose middle piece has no size: the
  // label is not rounded to the middle's width.
  QVByteWriter w;
  w.u16be(150);  // title bar
  w.u8(255);
  w.u16be(0xFFFF);  // background
  w.u8(1);          // the left button
  w.u16be(500);
  w.u16be(kTitle);
  w.u16be(0);  // font: 6 per character
  w.u8(255);
  for (uint16_t p : {130, 150, 132, 0xFFFF, 0xFFFF, 0xFFFF}) w.u16be(uint16_t(p));
  w.zeros(20);  // no right button
  FormSpec full;
  full.flags = 7;
  full.block = w.buffer();
  PutForm(2, full);
  LogForm* g = Open(2, "g");
  auto* core = static_cast<CQVFFormCoreIForm*>(g->core());
  EXPECT_EQ(core->button(0).rect.w, 12 + 30 + 12);  // caps 12 and 12 around "Hello" as it is
  Frame();
}

TEST_F(Forms, AFramedStandardFormRoundsToItsPiecesAndIsCentred) {
  PutForm(1, Framed());
  LogForm* f = Open(1, "f");
  const QVRect form = f->formRect(), frame = f->frameRect(), client = f->clientRect();
  EXPECT_EQ(frame.w, 112);  // 100 rounded to the top edge's 16
  EXPECT_EQ(form.w, 128);   // + two 8-wide corners
  EXPECT_EQ(client.x - frame.x, 6);
  EXPECT_EQ(frame.h, 81);           // 80 rounded to the right edge's 3
  EXPECT_EQ(form.h, 81 + 12 + 12);  // + the bottom-right and top-left heights
  EXPECT_EQ(frame.y, form.y + 12);
  EXPECT_EQ(form.x, (240 - 128) / 2);
  EXPECT_EQ(form.y, (320 - 105) / 2);
  EXPECT_EQ(f->gadgets()->contentRect().x, client.x);

  // A title-bar left piece 20 high over a top-left piece 12 high, with a 3-high left edge,
  // grows the frame and the form by 8 rounded up to 9.
  FormSpec grown = Framed();
  grown.titleBar[0] = 110;
  grown.titleBar[1] = 111;
  grown.titleBar[2] = 112;
  PutForm(2, grown);
  LogForm* g = Open(2, "g");
  EXPECT_EQ(g->frameRect().h, 81 + 9);
  EXPECT_EQ(g->formRect().h, 105 + 9);
}

TEST_F(Forms, TheStandardTitleIsMeasuredFromTheTitleBarsLeftPiece) {
  FormSpec s = Framed();
  s.titleBar[0] = 110;
  s.titleBar[1] = 111;
  s.titleBar[2] = 112;
  s.titleId = kTitle;
  s.titleFont = 121;
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  const QVRect t = f->titleRect();
  EXPECT_EQ(t.w, 10 + 3 * 10 + 10);  // "Hello" 30 wide over 10-wide pieces: 3
  EXPECT_EQ(t.h, 20);                // the taller left piece
  EXPECT_EQ(t.x, f->clientRect().x + (100 - 50) / 2);
  EXPECT_EQ(t.y, f->formRect().y);

  // A frameless form grows upward by the title font's first glyph (blob 121, 14 high).
  FormSpec bare;
  bare.titleId = kTitle;
  bare.titleFont = 121;
  PutForm(2, bare);
  LogForm* g = Open(2, "g");
  EXPECT_EQ(g->formRect().h, 80 + 14);
  EXPECT_EQ(g->clientRect().y, g->formRect().y + 14);
  EXPECT_EQ(g->titleRect().w, 30);
  EXPECT_EQ(g->titleRect().h, 10);
}

TEST_F(Forms, TheFullScreenCoreFillsTheScreenUnderItsTitleBar) {
  PutForm(1, FullScreen(false, false));
  LogForm* f = Open(1, "f");
  // Title font glyph 14 high, title-bar piece 18 high: the client starts 18 down.
  EXPECT_EQ(f->clientRect().y, 18);
  EXPECT_EQ(f->clientRect().h, 320 - 18);
  EXPECT_EQ(f->clientRect().w, 240);
  EXPECT_EQ(f->titleRect().w, 240);
  EXPECT_EQ(f->titleRect().h, 18);
  EXPECT_EQ(f->formRect().y, 0);
  EXPECT_EQ(f->formRect().h, 320);
  EXPECT_TRUE(f->payload.empty());
  // Bytes after the core's 45 are the payload of the opened event.
  FormSpec more = FullScreen(false, false);
  more.block.push_back(0xAB);
  more.block.push_back(0xCD);
  PutForm(2, more);
  LogForm* g = Open(2, "g");
  EXPECT_EQ(g->payload, (std::vector<uint8_t>{0xAB, 0xCD}));
}

TEST_F(Forms, SpecialPositionsFollowTheHandlersContentSize) {
  FormSpec s;
  s.widthIndex = 201;
  s.heightIndex = 80;
  s.count = 6;
  s.gadgets = Join({Label(1, At(0xFFF1), At(0xFFF2)), Label(2, At(0xFFF2), At(0xFFF1)),
                    Label(3, At(0xFFF5), At(0xFFF4)), Label(4, At(0xFFFF), At(7))});
  s.count = 4;
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  EXPECT_EQ(f->getGadgetRect(1).x, 100);
  EXPECT_EQ(f->getGadgetRect(1).y, 0);
  EXPECT_EQ(f->getGadgetRect(2).x, 201);
  EXPECT_EQ(f->getGadgetRect(2).y, 40);
  EXPECT_EQ(f->getGadgetRect(3).x, 0);
  EXPECT_EQ(f->getGadgetRect(3).y, 80);
  EXPECT_EQ(f->getGadgetRect(4).x, 0);
  EXPECT_EQ(f->getGadgetRect(4).y, 7);
}

TEST_F(Forms, AnchorsFollowEveryAlignmentAndPassThroughHiddenAnchoredGadgets) {
  struct Case {
    uint8_t xAlign, yAlign;
    int x, y;
  } cases[] = {
      {0, 0, 10 + 4, 20 + 6},
      {1, 1, 10 + 25 + 4, 20 + 15 + 6},
      {2, 4, 10 + 50 + 4, 20 + 30 + 6},
      {7, 9, 14, 26},
  };
  uint16_t id = 1;
  for (const Case& c : cases) {
    FormSpec s;
    s.count = 2;
    s.gadgets = Join(
        {Label(1, At(10), At(20), 50, 30), Label(2, Anchored(1, c.xAlign, 4), Anchored(1, c.yAlign, 6))});
    PutForm(id, s);
    LogForm* f = Open(id++, "f");
    EXPECT_EQ(f->getGadgetRect(2).x, c.x) << int(c.xAlign);
    EXPECT_EQ(f->getGadgetRect(2).y, c.y) << int(c.yAlign);
  }

  // 3 follows 2's right edge; 2 hidden and anchored itself hands 3 on to 1.
  FormSpec s;
  s.count = 3;
  s.gadgets = Join({Label(1, At(10), At(0), 50, 10), Label(2, Anchored(1, 2, 0), At(0), 20, 10),
                    Label(3, Anchored(2, 2, 0), At(30))});
  PutForm(20, s);
  LogForm* f = Open(20, "f");
  EXPECT_EQ(f->getGadgetRect(3).x, 80);
  f->setGadgetVisible(2, false);
  EXPECT_EQ(f->getGadgetRect(3).x, 60);
  // Hidden but unanchored on x: still followed.
  FormSpec u;
  u.count = 2;
  u.gadgets = Join({Label(1, At(10), At(0), 50, 10), Label(3, Anchored(1, 2, 0), At(30))});
  PutForm(21, u);
  LogForm* g = Open(21, "g");
  g->setGadgetVisible(1, false);
  EXPECT_EQ(g->getGadgetRect(3).x, 60);
}

TEST_F(Forms, AnAnchorCycleThroughHiddenGadgetsEndsAtTheOffset) {
  FormSpec s;
  s.count = 3;
  s.gadgets = Join({Label(1, Anchored(2, 2, 0), At(0)), Label(2, Anchored(1, 2, 0), At(0)),
                    Label(3, Anchored(1, 2, 9), At(0))});
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  f->setGadgetVisible(1, false);
  f->setGadgetVisible(2, false);
  EXPECT_EQ(f->getGadgetRect(3).x, 9);
  // An anchor to a missing gadget is its offset too.
  FormSpec m;
  m.count = 1;
  m.gadgets = Label(1, Anchored(42, 2, 7), Anchored(42, 4, 8));
  PutForm(2, m);
  LogForm* g = Open(2, "g");
  EXPECT_EQ(g->getGadgetRect(1).x, 7);
  EXPECT_EQ(g->getGadgetRect(1).y, 8);
}

TEST_F(Forms, RemovingAnAnchorHandsItsOwnAnchorOnOrUnanchors) {
  FormSpec s;
  s.count = 4;
  s.gadgets = Join({Label(1, At(10), At(0), 50, 10), Label(2, Anchored(1, 2, 0), At(20), 20, 10),
                    Label(3, Anchored(2, 2, 5), Anchored(2, 4, 0)), Label(4, Anchored(1, 0, 3), At(50))});
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  EXPECT_EQ(f->getGadgetRect(3).x, 85);
  EXPECT_EQ(f->getGadgetRect(3).y, 30);
  EXPECT_EQ(f->removeGadget(2), 0);
  // x: 2 was anchored to 1, so 3 now follows 1's right edge; y: 2 was not anchored, so 3's y
  // is unanchored at 0.
  EXPECT_EQ(f->getGadgetRect(3).x, 10 + 50 + 5);
  EXPECT_EQ(f->getGadgetRect(3).y, 0);
  EXPECT_EQ(f->removeGadget(1), 0);
  EXPECT_EQ(f->getGadgetRect(4).x, 0);
  EXPECT_EQ(f->removeGadget(1), QVSTATUS_FAILED);
}

TEST_F(Forms, AutomaticHeightFitsTheGadgetsAndAFittedGroup) {
  FormSpec s;
  s.heightIndex = 0xFFFF;
  s.count = 2;
  GroupSpec g;
  g.titleFont = 0;
  g.titleAlpha = 255;
  g.titleId = kTitle;
  s.gadgets = Join({Label(1, At(0), At(10)), Group(2, At(0), At(30), g, {Label(3, At(0), At(5), 10, 20)})});
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  auto* group = static_cast<CQVFGadgetHandler*>(f->getGadget(2));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->getRect().h, 25 + 10);  // its lowest child plus the title line
  EXPECT_EQ(f->clientRect().h, 30 + 35);
  EXPECT_EQ(f->autoHeight(), 1);
  // A gadget removed through the form refits it.
  EXPECT_EQ(f->removeGadget(2), 0);
  EXPECT_EQ(f->clientRect().h, 20);
  EXPECT_EQ(f->formRect().h, 20);
  // No gadgets at all: height 0.
  EXPECT_EQ(f->removeGadget(1), 0);
  EXPECT_EQ(f->clientRect().h, 0);
}

TEST_F(Forms, AGroupTakesItsHeaderAndItsChildrensBytesAndATypeZeroEndsTheList) {
  CQVFGadgetHandler* root = nullptr;
  PutForm(1, FormSpec{});
  LogForm* f = Open(1, "f");
  root = f->gadgets();
  const std::vector<uint8_t> group =
      Group(9, At(0), At(0), GroupSpec{}, {Label(1, At(0), At(0)), Keyboard(2, At(0), At(0), 3)});
  EXPECT_EQ(root->buildGadgets(1, QVByteReader(group.data(), group.size()), 0, 0, 255), 54 + 30 + 31 + 39);
  EXPECT_NE(f->getGadget(2), nullptr);

  QVByteWriter stop;
  Header(stop, 77, 0, At(0), At(0));
  const std::vector<uint8_t> list = Join({Label(11, At(0), At(0)), stop.buffer(), Label(12, At(0), At(0))});
  EXPECT_EQ(root->buildGadgets(3, QVByteReader(list.data(), list.size()), 0, 0, 255), 30);
  EXPECT_NE(f->getGadget(11), nullptr);
  EXPECT_EQ(f->getGadget(12), nullptr);
}

TEST_F(Forms, NestedGroupsPlaceTheirChildrenInsideTheirFrameAndTitle) {
  FormSpec s;
  s.count = 1;
  GroupSpec g;
  for (int i = 0; i < 8; ++i) g.frame[i] = uint16_t(100 + i);
  g.frameAlpha = 255;
  g.titleFont = 0;
  g.titleAlpha = 255;
  g.titleId = kTitle;
  GroupSpec inner;
  inner.width = 50;
  s.gadgets = Group(1, At(20), At(30), g, {Group(2, At(4), At(6), inner, {Label(3, At(5), At(5))})});
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  auto* outer = static_cast<CQVFGadgetHandler*>(f->getGadget(1));
  auto* nested = static_cast<CQVFGadgetHandler*>(f->getGadget(2));
  const QVRect c = f->clientRect();
  // Outer content: 8 in from the frame's left, 12 (frame) + 10 (title) down.
  EXPECT_EQ(outer->absoluteRect().x, c.x + 20 + 8);
  EXPECT_EQ(outer->absoluteRect().y, c.y + 30 + 12 + 10);
  EXPECT_EQ(nested->absoluteRect().x, outer->absoluteRect().x + 4);
  EXPECT_EQ(nested->absoluteRect().y, outer->absoluteRect().y + 6);
  // Outer height: nested group (6 + 15) + frame 12 + 12 + title 10.
  EXPECT_EQ(outer->getRect().h, 21 + 24 + 10);
  log.clear();
  const int px = nested->absoluteRect().x + 6, py = nested->absoluteRect().y + 7;
  EXPECT_EQ(f->handlePen(1, int16_t(px), int16_t(py)), 1);
  EXPECT_EQ(log.back(), "pen 3 1 6,7");
}

// ---------------------------------------------------------------------------------------------
// Drawing.

TEST_F(Forms, OnlyDirtyGadgetsRedrawAndAQuietFramePresentsNothing) {
  FormSpec s;
  s.count = 2;
  s.gadgets = Join({Label(1, At(0), At(0)), Label(2, At(60), At(60))});
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  gfx()->requestFullRedraw();
  log.clear();
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"draw 1", "draw 2"}));
  EXPECT_EQ(f->backgroundDraws, 1);
  const QVRect c = f->clientRect();
  EXPECT_EQ(Px(c.x + 1, c.y + 1), 0x07E0);                                 // the box
  EXPECT_EQ(Px(c.x + 30, c.y + 30), CQVFGraphics::makeColour(0, 0, 255));  // the background

  log.clear();
  Frame();
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(gfx()->updateRegion().presentRects().empty());

  f->getGadget(2)->setValue(1);  // marks it dirty
  log.clear();
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"draw 2"}));
  EXPECT_FALSE(gfx()->updateRegion().presentRects().empty());
}

TEST_F(Forms, AnOpaqueFormHidesTheFormBelowATranslucentOneDoesNot) {
  FormSpec low;
  low.widthIndex = 200;
  low.heightIndex = 200;
  low.count = 1;
  low.gadgets = Label(1, At(80), At(80), 40, 40);
  PutForm(1, low);
  FormSpec high;  // 100 x 80 over the middle of the lower one
  PutForm(2, high);
  high.backgroundAlpha = 128;
  PutForm(3, high);

  Open(1, "low");
  LogForm* top = Open(2, "high");
  gfx()->requestFullRedraw();
  Frame();
  log.clear();
  gfx()->markDirty(0, 0, 240, 320);
  Frame();
  EXPECT_EQ(std::count(log.begin(), log.end(), "draw 1"), 0);
  const QVRect c = top->clientRect();
  EXPECT_EQ(Px(c.x + 50, c.y + 40), CQVFGraphics::makeColour(0, 0, 255));

  top->close();
  forms()->tick();
  Open(3, "glass");
  log.clear();
  gfx()->markDirty(0, 0, 240, 320);
  Frame();
  EXPECT_EQ(std::count(log.begin(), log.end(), "draw 1"), 1);
  EXPECT_NE(Px(c.x + 50, c.y + 40), CQVFGraphics::makeColour(0, 0, 255));
}

TEST_F(Forms, ADraggedFormDrawsOnlyItsOutlineAndHidesNothing) {
  FormSpec s;
  s.count = 1;
  s.gadgets = Label(1, At(0), At(0), 100, 80);
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  const QVRect r = f->formRect();
  ASSERT_EQ(f->handlePen(1, r.x, r.y), 1);
  log.clear();
  gfx()->requestFullRedraw();
  Frame();
  EXPECT_TRUE(log.empty());  // no gadget drawn
  EXPECT_EQ(f->backgroundDraws, 0);
  EXPECT_EQ(Px(r.x + 1, r.y + 1), CQVFGraphics::makeColour(0, 0, 255));
  EXPECT_NE(Px(r.x + 50, r.y + 40), CQVFGraphics::makeColour(0, 0, 255));
  EXPECT_NE(Px(r.x + 50, r.y + 40), 0x07E0);
}

// One changed gadget redraws the background where the frame redraws, not the whole of a form
// or group: each background fills only the part of its area that the dirty cells reach, so a
// back buffer painted with a sentinel keeps it far from the gadget.
TEST_F(Forms, AChangedGadgetRedrawsOnlyTheBackgroundAroundIt) {
  constexpr uint16_t kSentinel = 0xF81F;
  GroupSpec group;
  group.backgroundAlpha = 128;
  group.width = 200;
  group.height = 150;
  struct Case {
    const char* what;
    FormSpec record;
  } cases[] = {
      {"a standard form", {}},
      {"a translucent standard form", {}},
      {"a group in a form", {}},
      {"the full-screen core's colour", FullScreen(false, false)},
      {"the full-screen core's tiles", FullScreen(false, false)},
  };
  cases[1].record.backgroundAlpha = 128;
  cases[2].record.backgroundAlpha = 0;
  cases[4].record.block[3] = 0;  // background piece 140 (30 x 30)
  cases[4].record.block[4] = 140;
  for (Case& c : cases) {
    c.record.widthIndex = 220;
    c.record.heightIndex = 200;
    c.record.count = 1;
    c.record.gadgets = c.record.backgroundAlpha == 0
                           ? Group(2, At(0), At(0), group, {Label(1, At(10), At(10))})
                           : Label(1, At(10), At(10));
  }
  uint16_t id = 1;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutForm(id, c.record);
    LogForm* f = Open(id++, c.what);
    ASSERT_NE(f, nullptr);
    gfx()->requestFullRedraw();
    Frame();
    const QVRect box = f->getGadget(1)->screenRect();
    for (int i = 0; i < g_screenPlane.stride * g_screenPlane.height; ++i) g_screenPlane.colour[i] = kSentinel;
    f->getGadget(1)->setValue(1);  // marks it dirty
    Frame();
    EXPECT_EQ(Px(box.x + 1, box.y + 1), 0x07E0);                           // the box
    EXPECT_NE(Px(box.x + box.w + 2, box.y + 1), kSentinel);                // the background beside it
    EXPECT_EQ(Px(box.x + 150, box.y + 140), kSentinel) << "far below it";  // inside the form and group
    EXPECT_EQ(Px(box.x + 150, box.y + 1), kSentinel) << "far along its row";
    f->close();
    forms()->tick();
  }
}

// Partial frames of a translucent form with a translucent group over a tiled full-screen form
// leave the window as a full redraw draws it.
TEST_F(Forms, PartialFramesShowWhatAFullRedrawShows) {
  FormSpec low = FullScreen(false, false);
  low.block[3] = 0;
  low.block[4] = 140;
  low.count = 1;
  low.gadgets = Label(1, At(100), At(150), 30, 30);
  PutForm(1, low);
  FormSpec high;
  high.backgroundAlpha = 160;
  high.widthIndex = 200;
  high.heightIndex = 160;
  GroupSpec group;
  group.backgroundAlpha = 100;
  group.width = 180;
  group.height = 120;
  high.count = 1;
  high.gadgets = Group(2, At(5), At(5), group, {Label(3, At(10), At(10), 20, 20), Label(4, At(90), At(60))});
  PutForm(2, high);
  LogForm* below = Open(1, "below");
  LogForm* above = Open(2, "above");
  gfx()->requestFullRedraw();
  Frame();
  auto* box = static_cast<BoxGadget*>(above->getGadget(3));
  auto* under = static_cast<BoxGadget*>(below->getGadget(1));
  for (int i = 0; i < 6; ++i) {
    box->colour = uint16_t(0x07E0 + i);
    box->markDirty();
    if (i % 2) under->markDirty();
    Frame();
  }
  std::vector<uint16_t> partial, full;
  int w = 0, h = 0;
  ASSERT_TRUE(QVHeadlessFramebuffer(&partial, &w, &h));
  gfx()->requestFullRedraw();
  Frame();
  ASSERT_TRUE(QVHeadlessFramebuffer(&full, &w, &h));
  EXPECT_EQ(partial, full);
}

TEST_F(Forms, TheFullScreenBackgroundHookRunsOnlyWhenTheBackgroundIsDrawn) {
  FormSpec s = FullScreen(false, false);
  s.backgroundAlpha = 0;
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  gfx()->requestFullRedraw();
  Frame();
  EXPECT_EQ(f->backgroundDraws, 0);
  EXPECT_EQ(f->overlayDraws, 1);
  FormSpec framed = Framed();
  framed.backgroundAlpha = 0;
  PutForm(2, framed);
  LogForm* g = Open(2, "g");
  gfx()->requestFullRedraw();
  Frame();
  EXPECT_EQ(g->backgroundDraws, 1);
}

TEST_F(Forms, FramesTitleBarsAndGroupsDrawTheirPiecesWhereTheyBelong) {
  auto colour = [](uint16_t id) { return uint16_t(0x1000 + id); };
  FormSpec s = Framed();
  s.titleBar[0] = 110;
  s.titleBar[1] = 111;
  s.titleBar[2] = 112;
  s.titleId = kTitle;
  s.titleFont = 121;
  s.count = 1;
  GroupSpec g;
  for (int i = 0; i < 8; ++i) g.frame[i] = uint16_t(100 + i);
  g.frameAlpha = 255;
  g.backgroundAlpha = 255;  // black
  g.width = 60;
  g.height = 40;
  s.gadgets = Group(1, At(20), At(20), g, {});
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  gfx()->requestFullRedraw();
  Frame();
  const QVRect r = f->formRect();
  const int right = r.x + r.w, bottom = r.y + r.h;
  struct Case {
    const char* what;
    int x, y;
    uint16_t expect;
  } cases[] = {
      {"top-left", r.x, r.y, colour(100)},
      {"top edge", r.x + 8, r.y + 1, colour(101)},
      {"top-right", right - 8, r.y, colour(102)},
      {"right edge", right - 8, r.y + 12, colour(103)},
      {"bottom-right", right - 8, bottom - 12, colour(104)},
      {"bottom edge", r.x + 8 + 16, bottom - 12, colour(105)},
      {"bottom-left", r.x, bottom - 12, colour(106)},
      {"left edge", r.x + 1, r.y + 40, colour(107)},
      {"background", f->frameRect().x + 1, f->frameRect().y + f->frameRect().h - 2,
       CQVFGraphics::makeColour(0, 0, 255)},
      {"title-bar left", f->titleRect().x, f->titleRect().y + 15, colour(110)},
      {"title-bar middle", f->titleRect().x + 10, f->titleRect().y + 15, colour(111)},
      {"title-bar right", f->titleRect().x + f->titleRect().w - 1, f->titleRect().y + 15, colour(112)},
      {"group top-left", f->clientRect().x + 20, f->clientRect().y + 20, colour(100)},
      {"group bottom-right", f->clientRect().x + 80 - 8, f->clientRect().y + 60 - 12, colour(104)},
      {"group content", f->clientRect().x + 30, f->clientRect().y + 35, 0x0000},
  };
  for (const Case& c : cases) EXPECT_EQ(Px(c.x, c.y), c.expect) << c.what;
}

TEST_F(Forms, TheFullScreenCoreTilesItsTitleBarAndBackground) {
  FormSpec s = FullScreen(true, false);
  s.block[3] = 0;  // background piece 140 (30 x 30)
  s.block[4] = 140;
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  gfx()->requestFullRedraw();
  Frame();
  EXPECT_EQ(Px(237, 5), 0x1000 + 120);    // the title-bar piece, repeated to the right end
  EXPECT_EQ(Px(1, 5), 0x1000 + 130);      // the left title button's cap over it
  EXPECT_EQ(Px(235, 300), 0x1000 + 140);  // the background piece, tiled to the corner
  EXPECT_EQ(f->backgroundDraws, 1);
}

TEST_F(Forms, AFormWiderOrTallerThanTheScreenStartsAtItsLeftOrTopEdge) {
  FormSpec s;
  s.widthIndex = 247;
  s.heightIndex = 0xFFFF;
  s.count = 1;
  s.gadgets = Label(1, At(0), At(0), 10, 400 - 256);  // 144 high; the form grows by the frame
  for (int i = 0; i < 8; ++i) s.frame[i] = uint16_t(100 + i);
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  EXPECT_EQ(f->formRect().x, 0);
  EXPECT_GT(f->formRect().w, 240);
  // Pushed against the right and bottom edges it comes back to x = 0, inside the screen below.
  f->moveBy(50, 500, true);
  EXPECT_EQ(f->formRect().x, 0);
  EXPECT_EQ(f->formRect().y + f->formRect().h, 320);
}
