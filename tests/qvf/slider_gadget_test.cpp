// Slider gadget: its size from the track and thumb, the pen's value along the track with both
// edges of the rectangle inside, the events that keys and pens post, a track of no width,
// drawing over flat art, and its saved value.
#include <gtest/gtest.h>

#include "tests/qvf/gadget_input_env.h"

using namespace vzinput;

namespace {

constexpr uint16_t kBlue = 0x001F;    // the form's background
constexpr uint16_t kRed = 0xF800;     // the form's focus colour
constexpr uint16_t kYellow = 0xFFE0;  // the thumb

class Slider : public InputEnv {
 protected:
  // A slider at (10, 10) of the form, step 25, focused.
  HookForm* OpenSlider(uint16_t track = kTrack, uint16_t focusedTrack = 0xFFFF,
                       uint16_t paddingIndex = 0xFFFF) {
    return OpenWith(1, {SliderRecord(7, At(10), At(10), track, 255, focusedTrack, 255, kThumb, 25)}, 7,
                    paddingIndex);
  }
  std::vector<int> Events(HookForm* f) {
    std::vector<int> values;
    f->onControlHook = [&values](const CQVFControlEvent& e) {
      EXPECT_EQ(e.code, QVFCONTROL_SLIDER);
      EXPECT_EQ(e.id, 7);
      values.push_back(e.sliderValue);
    };
    return values;
  }
};

TEST_F(Slider, SizeIsTrackPlusThumbWideAndTheTallerHighWithPaddingAndAlignment) {
  struct Case {
    uint8_t align;
    uint16_t paddingIndex;
    QVRect rect;
  } cases[] = {
      {0, 0xFFFF, {100, 10, 60, 14}},  // 50 + 10 wide, max(6, 14) high
      {1, 0xFFFF, {70, 10, 60, 14}},   // centred on x 100
      {2, 0xFFFF, {40, 10, 60, 14}},   // right edge on x 100
      {0, 3, {100, 10, 66, 20}},       // both grow by twice the padding
      {1, 3, {67, 10, 66, 20}},
  };
  uint16_t formId = 1;
  for (const Case& c : cases) {
    HookForm* f =
        OpenWith(formId, {SliderRecord(7, At(100), At(10), kTrack, 255, 0xFFFF, 255, kThumb, 25, c.align)},
                 0xFFFF, c.paddingIndex);
    const QVRect r = f->getGadgetRect(7);
    EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}),
              (std::vector<int>{c.rect.x, c.rect.y, c.rect.w, c.rect.h}))
        << "align " << int(c.align) << " padding " << c.paddingIndex;
    forms()->closeForm(formId++);
    forms()->tick();
  }
}

TEST_F(Slider, PenValueAlongTheTrackWithBothEdgesInside) {
  HookForm* f = OpenSlider();
  auto* s = Get<CQVFGadgetSliderbar>(f, 7);
  std::vector<int> values;
  f->onControlHook = [&values](const CQVFControlEvent& e) { values.push_back(e.sliderValue); };
  // The rectangle is 60 x 14 and the 50-wide track starts 5 in: value = (dx - 5) x 100 / 50.
  struct Case {
    int dx, dy;
    QVStatus answer;
    int value;  // -1: no event
  } cases[] = {
      {-1, 5, 2, -1},   // left of the rectangle
      {0, 5, 1, 0},     // left edge, left of the track: clamped to 0
      {5, 5, 1, 0},     // the track's left end
      {6, 5, 1, 2},     //
      {30, 5, 1, 50},   // the middle
      {55, 5, 1, 100},  // the track's right end
      {60, 5, 1, 100},  // the right edge is inside: past the track, clamped
      {61, 5, 2, -1},   // right of the rectangle
      {30, 0, 1, 50},   // top edge
      {30, 14, 1, 50},  // bottom edge
      {30, 15, 2, -1},  // below
  };
  for (const Case& c : cases) {
    values.clear();
    s->setValue(33);
    EXPECT_EQ(PenAt(f, s, QVFPEN_DOWN, c.dx, c.dy) == 1 ? 1 : 2, c.answer) << c.dx << "," << c.dy;
    if (c.value < 0) {
      EXPECT_TRUE(values.empty()) << c.dx << "," << c.dy;
      EXPECT_EQ(s->getValue(), 33u);
    } else {
      EXPECT_EQ(values, std::vector<int>{c.value}) << c.dx << "," << c.dy;
      EXPECT_EQ(s->getValue(), uint32_t(c.value));
    }
  }
}

TEST_F(Slider, DownMovesAndUpEachPostTheValueAndADragOffTheGadgetLeavesTheLastOne) {
  HookForm* f = OpenSlider();
  auto* s = Get<CQVFGadgetSliderbar>(f, 7);
  std::vector<int> values;
  f->onControlHook = [&values](const CQVFControlEvent& e) { values.push_back(e.sliderValue); };
  EXPECT_EQ(s->handlePen(QVFPEN_DOWN, 10 + 15, 15), 1);
  EXPECT_EQ(s->handlePen(QVFPEN_MOVE, 10 + 30, 15), 1);
  EXPECT_EQ(s->handlePen(QVFPEN_MOVE, 10 + 80, 15), 2);  // off the gadget: not followed
  EXPECT_EQ(s->handlePen(QVFPEN_UP, 10 + 80, 15), 2);
  EXPECT_EQ(values, (std::vector<int>{20, 50}));
  EXPECT_EQ(s->getValue(), 50u);
  EXPECT_EQ(s->handlePen(QVFPEN_UP, 10 + 40, 15), 1);
  EXPECT_EQ(s->handlePen(QVFPEN_RIGHTDRAG, 10 + 40, 15), 2);  // not a pen type it follows
  EXPECT_EQ(values, (std::vector<int>{20, 50, 70}));
}

TEST_F(Slider, LeftAndRightStepAndPostTheClampedValueEvenAtABound) {
  HookForm* f = OpenSlider();
  auto* s = Get<CQVFGadgetSliderbar>(f, 7);
  std::vector<int> values;
  f->onControlHook = [&values](const CQVFControlEvent& e) { values.push_back(e.sliderValue); };
  struct Case {
    uint32_t from;
    uint16_t key;
    uint32_t to;
  } cases[] = {{0, QVFKEY_LEFT, 0},    {10, QVFKEY_LEFT, 0},    {50, QVFKEY_LEFT, 25},
               {50, QVFKEY_RIGHT, 75}, {90, QVFKEY_RIGHT, 100}, {100, QVFKEY_RIGHT, 100}};
  for (const Case& c : cases) {
    values.clear();
    s->setValue(c.from);
    EXPECT_EQ(f->handleKey(c.key, 0, 1), 1);
    EXPECT_EQ(s->getValue(), c.to);
    EXPECT_EQ(values, std::vector<int>{int(c.to)}) << c.from << " " << c.key;
  }
  // A character with a code of an arrow, and other keys, are not the slider's.
  values.clear();
  EXPECT_EQ(s->handleKey(QVFKEY_LEFT, 0), 2);
  EXPECT_EQ(s->handleKey(QVFKEY_UP, 1), 2);
  EXPECT_TRUE(values.empty());
}

TEST_F(Slider, SetValueClampsAsSignedAndPostsNothing) {
  HookForm* f = OpenSlider();
  auto* s = Get<CQVFGadgetSliderbar>(f, 7);
  int events = 0;
  f->onControlHook = [&events](const CQVFControlEvent&) { ++events; };
  for (auto [in, out] :
       {std::pair<uint32_t, uint32_t>{40, 40}, {101, 100}, {uint32_t(-5), 0}, {0x7FFFFFFF, 100}}) {
    s->setValue(in);
    EXPECT_EQ(s->getValue(), out) << in;
  }
  EXPECT_EQ(events, 0);
}

TEST_F(Slider, ATrackOfNoWidthTakesThePenButLeavesTheValueAndPostsNothing) {
  HookForm* f = OpenSlider(kMissing);
  auto* s = Get<CQVFGadgetSliderbar>(f, 7);
  int events = 0;
  f->onControlHook = [&events](const CQVFControlEvent&) { ++events; };
  s->setValue(40);
  EXPECT_EQ(s->getRect().w, 10);  // the thumb alone
  for (uint32_t type : {QVFPEN_DOWN, QVFPEN_MOVE, QVFPEN_UP}) EXPECT_EQ(PenAt(f, s, type, 5, 5), 1);
  EXPECT_EQ(s->getValue(), 40u);
  EXPECT_EQ(events, 0);
}

TEST_F(Slider, DrawsTheTrackCentredAndTheThumbCentredOnTheValue) {
  focusAlpha = 0;  // the slider takes the focus as the form's only focusable gadget: no fill
  HookForm* f = OpenSlider();
  auto* s = Get<CQVFGadgetSliderbar>(f, 7);
  s->setValue(50);
  FullFrame();
  const QVRect r = s->screenRect();
  // Track 50 x 6 at (5, 4) in the 60 x 14 rectangle; thumb 10 x 14 at 5 + 25 - 5 = 25.
  EXPECT_EQ(Px(r.x + 4, r.y + 4), kBlue);
  EXPECT_EQ(Px(r.x + 5, r.y + 4), 0x0410);
  EXPECT_EQ(Px(r.x + 54, r.y + 9), 0x0410);
  EXPECT_EQ(Px(r.x + 6, r.y + 3), kBlue);
  EXPECT_EQ(Px(r.x + 6, r.y + 10), kBlue);
  EXPECT_EQ(Px(r.x + 24, r.y + 0), kBlue);
  EXPECT_EQ(Px(r.x + 25, r.y + 0), kYellow);
  EXPECT_EQ(Px(r.x + 34, r.y + 13), kYellow);
  EXPECT_EQ(Px(r.x + 35, r.y + 13), kBlue);
  // At 0 the thumb's centre is on the track's left end.
  s->setValue(0);
  FullFrame();
  EXPECT_EQ(Px(r.x + 0, r.y + 0), kYellow);
  EXPECT_EQ(Px(r.x + 9, r.y + 0), kYellow);
  EXPECT_EQ(Px(r.x + 10, r.y + 0), kBlue);
}

TEST_F(Slider, FocusedItDrawsItsFocusedTrackAndNoFillOrTheFillWithoutOne) {
  // The focus fill (the form's red) only without a focused track.
  HookForm* f = OpenSlider(kTrack, 0xFFFF);
  auto* s = Get<CQVFGadgetSliderbar>(f, 7);
  s->setValue(100);  // the thumb at the right end
  ASSERT_TRUE(s->isFocused());
  FullFrame();
  QVRect r = s->screenRect();
  EXPECT_EQ(Px(r.x + 1, r.y + 1), kRed);
  EXPECT_EQ(Px(r.x + 6, r.y + 4), 0x0410);
  forms()->closeForm(1);
  forms()->tick();

  f = OpenWith(2, {SliderRecord(7, At(10), At(10), kTrack, 255, kFocusedTrack, 255, kThumb, 25)}, 7);
  s = Get<CQVFGadgetSliderbar>(f, 7);
  s->setValue(100);
  ASSERT_TRUE(s->isFocused());
  FullFrame();
  r = s->screenRect();
  EXPECT_EQ(Px(r.x + 1, r.y + 1), kBlue);
  EXPECT_EQ(Px(r.x + 6, r.y + 4), 0x07E0);
}

TEST_F(Slider, SavedStateIsTheValueThenTheVisibleFlagAndReadsBackClamped) {
  HookForm* f = OpenSlider();
  auto* s = Get<CQVFGadgetSliderbar>(f, 7);
  s->setValue(50);
  const std::vector<uint8_t> bytes = Save(s);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 50, 1}));
  s->setValue(10);
  ASSERT_EQ(Load(s, bytes), 0);
  EXPECT_EQ(s->getValue(), 50u);
  EXPECT_EQ(Save(s), bytes);
  // A stored value above 100 comes back as 100.
  ASSERT_EQ(Load(s, {0, 0, 1, 0, 1}), 0);
  EXPECT_EQ(s->getValue(), 100u);
  // A cut state fails and changes nothing.
  s->setValue(20);
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_EQ(Load(s, bytes, n), QVSTATUS_NODATA) << n;
    EXPECT_EQ(s->getValue(), 20u) << n;
    EXPECT_TRUE(s->visible());
  }
}

TEST_F(Slider, AHandWrittenRecordReadsInItsFieldOrder) {
  // id 7, type 2, x 20, y 30, left, no neighbours; track 400 alpha 255, focused track 402
  // alpha 128, thumb 401, step 10.
  const std::vector<uint8_t> record = {0x00, 0x07, 0x02, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00,
                                       0x00, 0x1E, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0x01, 0x90, 0xFF, 0x01, 0x92, 0x80, 0x01, 0x91, 0x0A};
  ASSERT_EQ(record.size(), 31u);
  HookForm* f = OpenWith(1, {record}, 7);
  auto* s = Get<CQVFGadgetSliderbar>(f, 7);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name(), "gdtSdrbr");
  const QVRect r = s->getRect();
  EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}), (std::vector<int>{20, 30, 60, 14}));
  EXPECT_EQ(s->step(), 10);
  s->setValue(0);
  EXPECT_EQ(f->handleKey(QVFKEY_RIGHT, 0, 1), 1);
  EXPECT_EQ(s->getValue(), 10u);
  // The focused track is drawn at alpha 128 over the blue background: neither colour.
  FullFrame();
  const QVRect sr = s->screenRect();
  EXPECT_NE(Px(sr.x + 6, sr.y + 4), 0x07E0);
  EXPECT_NE(Px(sr.x + 6, sr.y + 4), kBlue);
}

}  // namespace
