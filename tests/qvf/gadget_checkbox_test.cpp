// The check box gadget: sizing of box and label, pen edges, taps and their events, radio
// groups across nested handlers, the slide switch's tap, drag and slide (also with no travel),
// the box and switch as drawn, and the saved state.
#include <gtest/gtest.h>

#include "tests/qvf/gadget_basic_env.h"

using namespace vzgadget;

namespace {

constexpr uint32_t D = QVFPEN_DOWN, U = QVFPEN_UP, M = QVFPEN_MOVE;

class CheckBox : public GadgetEnv {
 protected:
  // The default id 5 is the one the expected events name; a test that puts several boxes on one
  // form passes its own ids.
  CQVFGadgetCheckbox* Make(LogForm* f, QVFCheckBoxDesc part, int16_t x = 20, int16_t y = 30,
                           uint32_t align = 0, int16_t padding = 0, uint16_t id = 5) {
    CQVFGadgetDesc d = Desc(id, QVFGADGET_CHECKBOX, x, y, align, padding);
    d.part.checkBox = part;
    return Add<CQVFGadgetCheckbox>(f, d);
  }
  // A switch at (20, 30): box 40 wide (left 20, middle 40), strip 64 wide, travel -24.
  CQVFGadgetCheckbox* Switch(LogForm* f, bool even = false) {
    QVFCheckBoxDesc part = CheckPart(nullptr, 0xFFFF, CQVFGadgetCheckbox::kStyleSwitch);
    // The replacement images leave the strip no travel, so on and off rest at the same place.
    if (even) {
      part.normalOff = kFrameEven;
      part.normalOn = kStripEven;
    }
    return Make(f, part);
  }
};

}  // namespace

TEST_F(CheckBox, BoxAndLabelSizes) {
  LogForm* f = Open();
  constexpr uint16_t A = 0xFFFF;
  // Box and label columns are offsets from the gadget's own corner. In the third row padding 2,
  // box 12 and gap 4 put the label at x 18, and 18 + 30 + 2 gives width 50. The height is 12 + 4 =
  // 16, and the 10 px label is centred against the box at 2 + (12 - 10) / 2 = 3.
  struct Case {
    const char* what;
    const WCHAR* label;
    uint16_t w, h, gap;
    int16_t padding;
    uint32_t align;
    int16_t ax;
    int x, width, height, boxX, boxY, labelX, labelY, labelW, labelH;
  } cases[] = {
      {"box alone", nullptr, A, A, 0, 0, 0, 20, 20, 12, 12, 0, 0, 0, 6, 0, 0},
      {"box in a taller gadget", nullptr, A, 20, 0, 0, 0, 20, 20, 12, 20, 0, 4, 0, 10, 0, 0},
      {"label, gap and padding", u"BB BB", 100, A, 4, 2, 0, 20, 20, 50, 16, 2, 2, 18, 3, 30, 10},
      {"label wrapped in the width", u"BB BB", 40, A, 4, 0, 0, 20, 20, 28, 20, 0, 4, 16, 0, 12, 20},
      {"label cut to the height", u"BB BB", 40, 15, 4, 0, 0, 20, 20, 28, 15, 0, 1, 16, 0, 12, 15},
      {"width from the container, left", u"BB BB", A, A, 4, 0, 0, 150, 150, 46, 12, 0, 0, 16, 1, 30, 10},
      {"centre: to the nearer side, not doubled", u"BB BB", A, A, 4, 0, 1, 150, 127, 46, 12, 0, 0, 16, 1, 30,
       10},
      {"right: the anchor x", u"BB BB", A, A, 4, 0, 2, 40, 12, 28, 20, 0, 4, 16, 0, 12, 20},
  };
  uint16_t id = 10;
  // Width 40 leaves 40 - 12 - 4 = 24 for the label, too little for the 30 px of BB BB, so it
  // breaks into two lines of 12 and the gadget shrinks to 12 + 4 + 12 = 28. With no width given
  // the anchor decides: right-aligned at 40 there are again 40 px, so x is 40 - 28 = 12.
  for (const Case& c : cases) {
    QVFCheckBoxDesc part = CheckPart(c.label);
    part.width = c.w;
    part.height = c.h;
    part.gap = c.gap;
    CQVFGadgetCheckbox* b = Make(f, part, c.ax, 30, c.align, c.padding, id++);
    const QVRect r = b->getRect();
    EXPECT_EQ(r.x, c.x) << c.what;
    EXPECT_EQ(r.w, c.width) << c.what;
    EXPECT_EQ(r.h, c.height) << c.what;
    // Without a label its rectangle is empty but still placed: x offset 0, not behind the box, and
    // y at half the height, 6 of 12 or 10 of 20.
    const QVRect box = b->boxRect(), label = b->labelRect();
    EXPECT_EQ(box.x - r.x, c.boxX) << c.what;
    EXPECT_EQ(box.y - r.y, c.boxY) << c.what;
    EXPECT_EQ(label.x - r.x, c.labelX) << c.what;
    EXPECT_EQ(label.y - r.y, c.labelY) << c.what;
    EXPECT_EQ(label.w, c.labelW) << c.what;
    EXPECT_EQ(label.h, c.labelH) << c.what;
  }
}

TEST_F(CheckBox, PenTestsIncludeBothEdges) {
  LogForm* f = Open();
  CQVFGadgetCheckbox* b = Make(f, CheckPart(nullptr));  // 20, 30, 12 x 12
  // The far edge counts: 20 + 12 = 32 is still inside although the box's 12 columns end at 31, and
  // 33 is the first miss.
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{20, 30, true},  {32, 42, true},  {32, 30, true},  {20, 42, true},
               {19, 30, false}, {33, 30, false}, {20, 29, false}, {20, 43, false}};
  for (const Case& c : cases) {
    // 1 means the gadget took the pen event, 2 that it left it. The move far away after the checks
    // ends the press, so the next point starts from an unpressed box.
    EXPECT_EQ(b->handlePen(D, int16_t(c.x), int16_t(c.y)), c.inside ? 1 : 2) << c.x << "," << c.y;
    EXPECT_EQ(b->pressed(), c.inside) << c.x << "," << c.y;
    (void)b->handlePen(M, -100, -100);
  }
}

TEST_F(CheckBox, TapsToggleAndAPressLeavingTheBoxIsCancelled) {
  struct Step {
    uint32_t type;
    int x, y;
    QVStatus answer;
  };
  // An up inside the box is answered with 1 even when there was no press or when leaving had
  // cancelled it, so the answer does not tell whether the box toggled; the value and the event do.
  struct Case {
    const char* what;
    std::vector<Step> steps;
    uint32_t value;
  } cases[] = {
      {"tap", {{D, 25, 35, 1}, {U, 25, 35, 1}}, 1},
      {"tap on the corner", {{D, 32, 42, 1}, {U, 32, 42, 1}}, 1},
      {"released outside", {{D, 25, 35, 1}, {U, 40, 35, 2}}, 0},
      {"left and came back", {{D, 25, 35, 1}, {M, 40, 35, 2}, {M, 25, 35, 1}, {U, 25, 35, 1}}, 0},
      {"moved inside", {{D, 25, 35, 1}, {M, 30, 40, 1}, {U, 30, 40, 1}}, 1},
      {"up without down", {{U, 25, 35, 1}}, 0},
  };
  for (const Case& c : cases) {
    // A new form per case gives a box that is off and unpressed. The event list belongs to the
    // fixture, so it is cleared separately.
    LogForm* f = Open();
    posted.clear();
    CQVFGadgetCheckbox* b = Make(f, CheckPart(nullptr));
    for (const Step& s : c.steps)
      EXPECT_EQ(b->handlePen(s.type, int16_t(s.x), int16_t(s.y)), s.answer) << c.what;
    EXPECT_EQ(b->getValue(), c.value) << c.what;
    EXPECT_FALSE(b->pressed()) << c.what;
    // An event holds the gadget's id, its control type, its radio group (0xFFFF for none) and the
    // new value.
    if (c.value)
      EXPECT_EQ(posted, (std::vector<Posted>{{5, QVFCONTROL_CHECKBOX, 0xFFFF, 1}})) << c.what;
    else
      EXPECT_TRUE(posted.empty()) << c.what;
    f->close();
    forms()->tick();
  }
}

TEST_F(CheckBox, EnterTogglesBothWaysAndSetValuePostsNothing) {
  LogForm* f = Open();
  CQVFGadgetCheckbox* b = Make(f, CheckPart(nullptr));
  // With 0 as the second argument Enter is left alone and answers 2; with 1 it toggles, first on,
  // then off.
  EXPECT_EQ(b->handleKey(QVFKEY_ENTER, 0), 2);
  EXPECT_EQ(b->handleKey(QVFKEY_ENTER, 1), 1);
  EXPECT_EQ(b->handleKey(QVFKEY_ENTER, 1), 1);
  // The event list below still holds just the two events of the keys, although this call changed
  // the value too.
  b->setValue(1);
  EXPECT_EQ(b->getValue(), 1u);
  EXPECT_EQ(posted, (std::vector<Posted>{{5, 4, 0xFFFF, 1}, {5, 4, 0xFFFF, 0}}));
}

TEST_F(CheckBox, ARadioChoiceClearsItsGroupAcrossNestedHandlers) {
  // Radios 1 and 2 in the form, radio 3 and check box 4 in a group; radio 9 of another group.
  FormSpec s;
  s.widthIndex = 200;
  s.heightIndex = 200;
  // The group counts as one record here; its own two children are not added to the form's count.
  s.count = 4;
  s.gadgets =
      Join({CheckRecord(1, At(0), At(0), 0xFFFF, 7), CheckRecord(2, At(20), At(0), 0xFFFF, 7),
            Group(20, At(0), At(40), GroupSpec{},
                  {CheckRecord(3, At(0), At(0), 0xFFFF, 7), CheckRecord(4, At(20), At(0), 0xFFFF, 0xFFFF)}),
            CheckRecord(9, At(60), At(0), 0xFFFF, 8)});
  PutForm(2, s);
  LogForm* f = Open(2);
  auto value = [f](uint16_t id) { return f->getGadgetValue(id); };
  auto* r2 = dynamic_cast<CQVFGadgetCheckbox*>(f->getGadget(2));
  auto* r3 = dynamic_cast<CQVFGadgetCheckbox*>(f->getGadget(3));
  ASSERT_NE(r2, nullptr);
  ASSERT_NE(r3, nullptr);
  // These two are switched on first as witnesses: choosing a radio of group 7 must leave them on.
  // The call reaches box 4 through the group that holds it.
  f->gadgets()->setValue(4, 1);
  f->gadgets()->setValue(9, 1);

  ASSERT_EQ(r2->handlePen(D, 25, 5), 1);
  ASSERT_EQ(r2->handlePen(U, 25, 5), 1);
  EXPECT_EQ(posted, (std::vector<Posted>{{2, 4, 7, 1}}));
  EXPECT_EQ(value(1), 0u);
  EXPECT_EQ(value(2), 1u);
  EXPECT_EQ(value(3), 0u);

  // Inside the group, in the group's coordinates.
  posted.clear();
  // This tap has to clear radio 2, which sits one handler further out, so the clearing cannot stop
  // at the gadget's own handler.
  ASSERT_EQ(r3->handlePen(D, 5, 5), 1);
  ASSERT_EQ(r3->handlePen(U, 5, 5), 1);
  EXPECT_EQ(posted, (std::vector<Posted>{{3, 4, 7, 1}}));
  EXPECT_EQ(value(2), 0u);
  EXPECT_EQ(value(3), 1u);
  EXPECT_EQ(value(4), 1u);  // not of the group
  EXPECT_EQ(value(9), 1u);  // another group

  // Chosen again: the event again, nothing changes.
  posted.clear();
  // An ordinary box would toggle off here. A radio stays on, since turning it off would leave its
  // group without a choice.
  EXPECT_EQ(r3->handleKey(QVFKEY_ENTER, 1), 1);
  EXPECT_EQ(posted, (std::vector<Posted>{{3, 4, 7, 1}}));
  EXPECT_EQ(value(3), 1u);
}

TEST_F(CheckBox, ASwitchTapSlidesTheStripToRestIn20Ticks) {
  LogForm* f = Open();
  CQVFGadgetCheckbox* s = Switch(f);
  app.metrics()->reset();
  ASSERT_EQ(s->handlePen(D, 22, 35), 1);
  ASSERT_EQ(s->handlePen(U, 22, 35), 1);
  // The value and its event change at the release, before the strip has moved; the 20 ticks are
  // just the picture catching up.
  EXPECT_EQ(s->getValue(), 1u);
  EXPECT_EQ(posted, (std::vector<Posted>{{5, 4, 0xFFFF, 1}}));
  EXPECT_EQ(s->slideDistance(), -24);
  // The offset is the strip's distance from its new rest, so it starts at the full travel and
  // shrinks to 0: after 5 ticks it is 24 x 15 / 20 = 18 px.
  EXPECT_EQ(s->slideOffset(), -24);
  EXPECT_EQ(s->slideRemaining(), 20);
  Tick(f, 5);
  EXPECT_EQ(s->slideRemaining(), 15);
  EXPECT_EQ(s->slideOffset(), -18);
  // No step while the pen is down on it.
  ASSERT_EQ(s->handlePen(D, 50, 35), 1);
  Tick(f, 5);
  EXPECT_EQ(s->slideRemaining(), 15);
  ASSERT_EQ(s->handlePen(U, 50, 35), 1);  // a tap: back off
  EXPECT_EQ(s->getValue(), 0u);
  EXPECT_EQ(s->slideDistance(), 24);
  EXPECT_EQ(s->slideOffset(), 6);  // -(t + 18): from where the strip was
  // The time is scaled to the part of the travel left: 20 x 6 / 24 = 5 ticks.
  EXPECT_EQ(s->slideRemaining(), 5);
  // Far more ticks than the slide needs: the countdown must stop at 0 and clear the distance
  // instead of running past the rest.
  Tick(f, 500);
  EXPECT_EQ(s->slideRemaining(), 0);
  EXPECT_EQ(s->slideOffset(), 0);
  EXPECT_EQ(s->slideDistance(), 0);
}

TEST_F(CheckBox, SwitchTapDragAndSlideBack) {
  struct Step {
    uint32_t type;
    int x, y;
    QVStatus answer;
  };
  // More than 5 px on either axis turns a press into a drag, provided it began on the left half
  // when off or the right half when on. At the release the pen's x against the middle, 40, sets
  // the value of a drag: 39 is off, 42 is on.
  struct Case {
    const char* what;
    bool startOn;
    std::vector<Step> steps;
    uint32_t value;
    int offset, remaining;
    bool event;
  } cases[] = {
      {"5 px still a tap", false, {{D, 22, 35, 1}, {M, 27, 35, 2}, {U, 27, 35, 1}}, 1, -24, 20, true},
      {"5 px down still a tap", false, {{D, 22, 35, 1}, {M, 22, 40, 2}, {U, 22, 40, 1}}, 1, -24, 20, true},
      {"6 px drags, released before the middle",
       false,
       {{D, 22, 35, 1}, {M, 28, 35, 1}, {U, 28, 35, 1}},
       0,
       6,
       5,
       false},
      {"6 px along y drags too", false, {{D, 22, 35, 1}, {M, 22, 41, 1}, {U, 22, 41, 1}}, 0, 0, 0, false},
      {"wrong half when off",
       false,
       {{D, 50, 35, 1}, {M, 56, 35, 2}, {M, 60, 35, 2}, {U, 60, 35, 1}},
       0,
       0,
       0,
       false},
      {"wrong half when on", true, {{D, 22, 35, 1}, {M, 28, 35, 2}, {U, 28, 35, 1}}, 1, 0, 0, false},
      {"dragged past the middle slides on",
       false,
       {{D, 22, 35, 1}, {M, 42, 35, 1}, {U, 42, 35, 1}},
       1,
       -4,
       3,
       true},
      {"a drag is clamped to the travel",
       false,
       {{D, 22, 35, 1}, {M, 90, 35, 1}, {U, 39, 35, 1}},
       0,
       24,
       20,
       false},
      {"on, dragged left past the middle",
       true,
       {{D, 50, 35, 1}, {M, 30, 35, 1}, {U, 30, 35, 1}},
       0,
       4,
       3,
       true},
      {"a tap beside the box does not toggle", false, {{D, 61, 35, 2}, {U, 61, 35, 2}}, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    LogForm* f = Open();
    posted.clear();
    CQVFGadgetCheckbox* s = Switch(f);
    // setValue posts nothing and starts no slide, so the offsets and events checked below come
    // from the steps.
    if (c.startOn) s->setValue(1);
    // In the clamped row the move to 90 stops the strip at 24 px, fully on. The release at 39
    // gives off from the pen's position, and the strip slides back from where the last move left
    // it, 24 px in 20 ticks. Dragged 20 px past the middle, 4 px remain, and 20 x 4 / 24 rounds
    // down to 3 ticks.
    for (const Step& st : c.steps)
      EXPECT_EQ(s->handlePen(st.type, int16_t(st.x), int16_t(st.y)), st.answer) << c.what;
    EXPECT_EQ(s->getValue(), c.value) << c.what;
    EXPECT_EQ(s->slideOffset(), c.offset) << c.what;
    EXPECT_EQ(s->slideRemaining(), c.remaining) << c.what;
    EXPECT_FALSE(s->dragging()) << c.what;
    EXPECT_FALSE(s->pressed()) << c.what;
    EXPECT_EQ(posted.size(), c.event ? 1u : 0u) << c.what;
    f->close();
    forms()->tick();
  }
}

TEST_F(CheckBox, ASwitchWithoutTravelTogglesWithoutAnimation) {
  LogForm* f = Open();
  CQVFGadgetCheckbox* s = Switch(f, true);
  ASSERT_EQ(s->handleKey(QVFKEY_ENTER, 1), 1);
  EXPECT_EQ(s->getValue(), 1u);
  // With a travel of 0 the ticks cannot be scaled by the share still to go, so the toggle must
  // skip the slide.
  EXPECT_EQ(s->slideRemaining(), 0);
  EXPECT_EQ(s->slideOffset(), 0);
  // Dragged past the middle both ways, then let go before it (a slide back over no travel).
  struct Drag {
    // The order of the rows matters: each starts from the value the one before left, 1 after the
    // Enter above, so that the pen goes down on the half that can be dragged. In the last row 44
    // is still right of the middle, 40, which keeps 1.
    int down, to;
    uint32_t after;
  } drags[] = {{50, 20, 0}, {22, 44, 1}, {50, 44, 1}};
  for (const Drag& d : drags) {
    ASSERT_EQ(s->handlePen(D, int16_t(d.down), 35), 1);
    EXPECT_EQ(s->handlePen(M, int16_t(d.to), 35), 1) << d.down << "->" << d.to;
    EXPECT_TRUE(s->dragging());
    EXPECT_EQ(s->slideOffset(), 0);
    ASSERT_EQ(s->handlePen(U, int16_t(d.to), 35), 1);
    EXPECT_EQ(s->getValue(), d.after) << d.down << "->" << d.to;
    EXPECT_EQ(s->slideRemaining(), 0);
    EXPECT_EQ(s->slideOffset(), 0);
  }
}

TEST_F(CheckBox, DrawsTheBoxItsLabelAndTheFocus) {
  LogForm* f = Open();
  QVFCheckBoxDesc part = CheckPart(u"AA AA");
  part.width = 40;
  part.gap = 4;
  CQVFGadgetCheckbox* b = Make(f, part);  // 28 x 20: box at y 4, label lines at x 16
  QVFCheckBoxDesc own = CheckPart(nullptr);
  own.focusedOff = kFocusOff;
  own.focusedOn = kFocusOn;
  CQVFGadgetCheckbox* focusable = Make(f, own, 100, 30, 0, 2, 6);
  Redraw();
  QVRect s = b->screenRect();
  EXPECT_EQ(Px(s.x, s.y + 3), kBackground);
  EXPECT_EQ(Px(s.x, s.y + 4), Tint(kOff));
  EXPECT_EQ(Px(s.x + 11, s.y + 15), Tint(kOff));
  EXPECT_EQ(Px(s.x + 13, s.y + 5), kBackground);  // the gap
  EXPECT_EQ(Px(s.x + 16, s.y), Tint(kFont));
  EXPECT_EQ(Px(s.x + 27, s.y + 19), Tint(kFont));  // the second line
  b->setValue(1);
  // A plain frame without Redraw: the change of value itself has to get the box drawn again.
  app.drawFrame();
  EXPECT_EQ(Px(s.x, s.y + 4), Tint(kOn));

  // Focus: a fill under a box without focused images; focused images instead of a fill.
  f->gadgets()->setFocus(5);
  QVFCheckBoxDesc padded = CheckPart(nullptr);
  CQVFGadgetCheckbox* plain = Make(f, padded, 20, 100, 0, 2, 7);
  f->gadgets()->setFocus(7);
  Redraw();
  s = plain->screenRect();
  // The padding of 2 is what lets the fill show: the corner has its colour, and the box image
  // starts at (2, 2).
  EXPECT_EQ(Px(s.x, s.y), kFocusColour);
  EXPECT_EQ(Px(s.x + 2, s.y + 2), Tint(kOff));
  f->gadgets()->setFocus(6);
  Redraw();
  s = focusable->screenRect();
  EXPECT_EQ(Px(s.x, s.y), kBackground);
  EXPECT_EQ(Px(s.x + 2, s.y + 2), Tint(kFocusOff));
  focusable->setValue(1);
  app.drawFrame();
  EXPECT_EQ(Px(s.x + 2, s.y + 2), Tint(kFocusOn));
}

TEST_F(CheckBox, TheSwitchStripIsClippedToItsFrame) {
  LogForm* f = Open();
  CQVFGadgetCheckbox* sw = Switch(f);
  // Off, the strip rests 24 px to the left, so frame column 10 shows strip column 34. On, it rests
  // at 0 and column 10 shows strip column 10.
  Redraw();
  const QVRect s = sw->screenRect();
  EXPECT_EQ(Px(s.x, s.y), Tint(kFrame));         // the frame's border over the strip
  EXPECT_EQ(Px(s.x + 10, s.y + 5), kStripOff);   // off: the strip's right part shows
  EXPECT_EQ(Px(s.x - 5, s.y + 5), kBackground);  // the strip's left part is clipped away
  EXPECT_EQ(Px(s.x + 40, s.y + 5), kBackground);
  sw->setValue(1);
  Redraw();
  EXPECT_EQ(Px(s.x + 10, s.y + 5), kStripOn);
  EXPECT_EQ(Px(s.x + 30, s.y + 5), kStripOff);
  // Half-way back to on: the strip 18 px left of its rest.
  sw->setValue(0);
  app.metrics()->reset();
  // Enter starts a slide that can be caught half-way; setValue would put the strip straight at its
  // rest.
  ASSERT_EQ(sw->handleKey(QVFKEY_ENTER, 1), 1);
  Tick(f, 5);
  ASSERT_EQ(sw->slideOffset(), -18);
  Redraw();
  EXPECT_EQ(Px(s.x + 5, s.y + 5), kStripOn);   // strip column 23
  EXPECT_EQ(Px(s.x + 6, s.y + 5), kStripOff);  // strip column 24
}

TEST_F(CheckBox, SavedStateRoundTripsAndIsClampedToTwoStates) {
  LogForm* f = Open();
  CQVFGadgetCheckbox* b = Make(f, CheckPart(u"AA"));
  // Big-endian: a 32-bit value, a 16-bit length of 3 that counts the closing zero, the characters
  // as 16-bit units, and one last byte.
  const std::vector<uint8_t> fixture = {0, 0, 0, 1, 0x00, 0x03, 0x00, 'A', 0x00, 'A', 0x00, 0x00, 0x01};
  ASSERT_EQ(Load(b, fixture), 0);
  EXPECT_EQ(b->getValue(), 1u);
  EXPECT_EQ(Narrow(b->getText()), "AA");
  EXPECT_EQ(Save(b), fixture);
  // A value other than 0 or 1, and a label without its zero.
  ASSERT_EQ(Load(b, {0, 0, 0, 5, 0x00, 0x04, 0x00, 'A', 0x00, 'A', 0x00, ' ', 0x00, 'A', 0x01}), 0);
  EXPECT_EQ(b->getValue(), 1u);
  EXPECT_EQ(Narrow(b->getText()), "AA A");
  EXPECT_EQ(b->getRect().w, 12 + 24);
  ASSERT_EQ(Load(b, {0, 0, 0, 0, 0, 0, 1}), 0);
  EXPECT_EQ(b->getValue(), 0u);
  // A stored length of 0 comes back as no label at all, not as an empty string.
  EXPECT_EQ(b->getText(), nullptr);
  for (size_t n = 0; n < fixture.size(); ++n) EXPECT_EQ(Load(b, fixture, n), QVSTATUS_NODATA) << n;
}

TEST_F(CheckBox, BuildsFromAHandWrittenFormRecord) {
  PutString(9, "AA");
  // id 3, type 4 at (10, 20); label string 9; no radio group; off 230, on 230 + 1, alpha 255;
  // no focused images; gap index 4; width and height 0xFFFF; font 300; style 0.
  const std::vector<uint8_t> record = {0x00, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00,
                                       0x14, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x09,
                                       0xFF, 0xFF, 0x00, 0xE6, 0x00, 0xE7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0x00, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x2C, 0x00};
  // This also checks CheckRecord, which other form tests build on, against bytes written out by
  // hand.
  ASSERT_EQ(CheckRecord(3, At(10), At(20), 9, 0xFFFF), record);
  FormSpec s;
  s.widthIndex = 200;
  s.heightIndex = 200;
  s.count = 1;
  s.gadgets = record;
  PutForm(2, s);
  LogForm* f = Open(2);
  auto* b = dynamic_cast<CQVFGadgetCheckbox*>(f->getGadget(3));
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(b->name(), "gdtChkBox");
  EXPECT_EQ(b->radioGroup(), 0xFFFF);
  EXPECT_FALSE(b->isSwitch());
  const QVRect r = b->getRect();
  EXPECT_EQ(r.x, 10);
  // 12 for the box, 4 for the gap and 12 for AA.
  EXPECT_EQ(r.w, 28);
  EXPECT_EQ(r.h, 12);
  EXPECT_EQ(b->labelRect().x, 10 + 16);
}
