// The marquee: commands as queued, the slide range and the text's place, a sequence run frame
// by frame (a text rising into the box, instant commands chained in one frame, a timed command
// starting in the next), fades, clear during a slide, no font, the frame loop, the clipped
// drawing, long texts cut, and the saved queue (a hand-written fixture that is also the fuzz
// seed, every cut, bad types and counts changing nothing).
#include "game/app_gadget_marquee.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/game/widgets_env.h"

using namespace vzwidgets;

namespace {

class Marquee : public WidgetEnv {
 protected:
  // A 120 x 20 box at (60, 100). With "AB" (12 x 10): x range 54..186, y range 95..125, so
  // centred the text's top-left is (114, 105).
  CQVFGadgetMarquee* Make(LogForm* f, uint16_t font = kFont, uint16_t id = 7) {
    part = CAppMarqueeDesc{120, 20, font};
    return Add<CQVFGadgetMarquee>(f, Desc(id, 60, 100, &part));
  }
  void Queue(CQVFGadgetMarquee* m, uint32_t type, uintptr_t value = 0, uint8_t alpha = 0) {
    ASSERT_EQ(m->queueCommand(type, value, alpha), 0) << type;
  }
  void Frame(CQVFGadgetMarquee* m, uint32_t dt) {
    Step(dt);
    m->update();
  }
  CAppMarqueeDesc part{};
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

}  // namespace

TEST_F(Marquee, InitialiseTakesTheBoxAndFontAndStartsClear) {
  LogForm* f = Open();
  CQVFGadgetMarquee* m = Make(f);
  EXPECT_TRUE(SameRect(m->getRect(), QVRect{60, 100, 120, 20}));
  EXPECT_EQ(m->font(), kFont);
  EXPECT_EQ(m->text(), nullptr);
  EXPECT_EQ(m->progressX(), 1024);
  EXPECT_EQ(m->progressY(), 1024);
  EXPECT_EQ(m->commandCount(), 0u);
  EXPECT_EQ(m->frameImage(), 644);
  EXPECT_STREQ(m->name(), "gdtMrq");
  // Centred and right-aligned boxes.
  part = CAppMarqueeDesc{120, 20, kFont};
  auto* c = Add<CQVFGadgetMarquee>(f, Desc(8, 120, 10, &part, 1));
  EXPECT_EQ(c->getRect().x, 60);
  auto* r = Add<CQVFGadgetMarquee>(f, Desc(9, 120, 10, &part, 2));
  EXPECT_EQ(r->getRect().x, 0);
}

TEST_F(Marquee, QueueCommandFillsEachKindOfCommand) {
  LogForm* f = Open();
  CQVFGadgetMarquee* m = Make(f);
  struct Case {
    uint32_t type;
    uintptr_t value;
    uint8_t alpha;
    uint32_t duration;
    uint8_t target;
    int16_t dx, dy;
    uint16_t font;
  } cases[] = {
      {0, 40, 9, 40, 0, 0, 0, 0xFFFF},     {1, 30, 200, 30, 200, 0, 0, 0xFFFF},
      {2, 20, 9, 20, 0, -1024, 0, 0xFFFF}, {3, 21, 9, 21, 0, 0, -1024, 0xFFFF},
      {4, 22, 9, 22, 0, 1024, 0, 0xFFFF},  {5, 23, 9, 23, 0, 0, 1024, 0xFFFF},
      {6, 741, 9, 0, 0, 0, 0, 741},        {8, 77, 9, 0, 0, 0, 0, 0xFFFF},
  };
  for (const Case& c : cases) Queue(m, c.type, c.value, c.alpha);
  ASSERT_EQ(m->commandCount(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const CAppMarqueeCommand* q = m->command(i);
    EXPECT_EQ(q->type, c.type);
    EXPECT_EQ(q->duration, c.duration) << c.type;
    EXPECT_EQ(q->alpha, c.target) << c.type;
    EXPECT_EQ(q->dx, c.dx) << c.type;
    EXPECT_EQ(q->dy, c.dy) << c.type;
    EXPECT_EQ(q->font, c.font) << c.type;
    EXPECT_EQ(q->text, nullptr) << c.type;
  }
  // A text is taken over and cut to the longest message.
  Queue(m, 7, NewText(Repeat('A', 150)));
  EXPECT_EQ(Narrow(m->command(8)->text.get()), Repeat('A', 99));
  EXPECT_EQ(m->command(8)->duration, 0u);
  // A type past clear is refused and nothing is queued.
  EXPECT_EQ(m->queueCommand(9, 10, 0), QVSTATUS_BADSTATE);
  EXPECT_EQ(m->queueCommand(0xFFFFFFFF, 10, 0), QVSTATUS_BADSTATE);
  EXPECT_EQ(m->commandCount(), 9u);
}

TEST_F(Marquee, TheTextRisesFromBelowTheBoxIntoItsMiddle) {
  LogForm* f = Open();
  CQVFGadgetMarquee* m = Make(f);
  Queue(m, APP_MARQUEE_SET_TEXT, NewText("AB"));
  Queue(m, APP_MARQUEE_SLIDE_DOWN, 0);
  Queue(m, APP_MARQUEE_FADE, 0, 255);
  Queue(m, APP_MARQUEE_SLIDE_UP, 100);
  struct Row {
    uint32_t dt;
    int32_t x, y;
    uint8_t alpha;
    size_t left;
  } rows[] = {
      {10, 114, 120, 255, 1},  // placed below the box at once, at full alpha
      {25, 114, 116, 255, 1},  // a quarter of the way: progress 1792
      {25, 114, 112, 255, 1}, {25, 114, 108, 255, 1}, {25, 114, 105, 255, 0},  // 100 ticks: centred, done
      {25, 114, 105, 255, 0},
  };
  for (const Row& fr : rows) {
    Frame(m, fr.dt);
    EXPECT_EQ(m->textX(), fr.x) << fr.dt;
    EXPECT_EQ(m->textY(), fr.y);
    EXPECT_EQ(m->alpha(), fr.alpha);
    EXPECT_EQ(m->commandCount(), fr.left);
  }
  EXPECT_EQ(m->progressY(), 1024);
  EXPECT_EQ(m->textWidth(), 12);
  EXPECT_EQ(m->textHeight(), 10);
  const int16_t* r = m->slideRange();
  EXPECT_EQ(r[0], 54);
  EXPECT_EQ(r[1], 186);
  EXPECT_EQ(r[2], 95);
  EXPECT_EQ(r[3], 125);
}

TEST_F(Marquee, InstantCommandsChainInOneFrame) {
  LogForm* f = Open();
  CQVFGadgetMarquee* m = Make(f, 0xFFFF);
  Queue(m, APP_MARQUEE_SET_TEXT, NewText("AB"));
  Queue(m, APP_MARQUEE_SET_FONT, kFont);
  Queue(m, APP_MARQUEE_FADE, 0, 200);
  Queue(m, APP_MARQUEE_SLIDE_LEFT, 0);
  Queue(m, APP_MARQUEE_CLEAR);
  Queue(m, APP_MARQUEE_SET_TEXT, NewText("A"));
  Queue(m, APP_MARQUEE_SLIDE_RIGHT, 0);
  Queue(m, APP_MARQUEE_FADE, 0, 90);
  Frame(m, 1);
  EXPECT_EQ(m->commandCount(), 0u);
  EXPECT_EQ(Narrow(m->text()), "A");
  EXPECT_EQ(m->font(), kFont);  // clear keeps the font
  EXPECT_EQ(m->progressX(), 2048);
  EXPECT_EQ(m->startAlpha(), 90);
  EXPECT_EQ(m->alpha(), 90);
  EXPECT_EQ(m->textX(), 180 + 3 - 3);  // x1 = 60 + 120 + 3, less half the width
  EXPECT_EQ(m->elapsed(), 0u);
}

TEST_F(Marquee, ATimedCommandStartsCountingInTheFrameAfterTheOneBeforeItEnded) {
  LogForm* f = Open();
  CQVFGadgetMarquee* m = Make(f);
  Queue(m, APP_MARQUEE_SET_TEXT, NewText("AB"));
  Queue(m, APP_MARQUEE_WAIT, 30);
  Queue(m, APP_MARQUEE_FADE, 100, 200);
  struct Row {
    uint32_t dt;
    size_t left;
    uint32_t elapsed;
    uint8_t alpha;
  } rows[] = {
      {20, 2, 0, 0},     // the text is set; the wait has not started
      {20, 2, 20, 0},    // the wait counts
      {20, 1, 0, 0},     // 40 >= 30: done; its extra 10 ticks are not carried
      {50, 1, 50, 100},  // the fade, half way
      {0, 1, 51, 102},   // a frame of no time counts 1
      {90, 0, 0, 200},   // a long frame counts 50: done
  };
  for (const Row& fr : rows) {
    Frame(m, fr.dt);
    EXPECT_EQ(m->commandCount(), fr.left) << fr.dt;
    EXPECT_EQ(m->elapsed(), fr.elapsed) << fr.dt;
    EXPECT_EQ(m->alpha(), fr.alpha) << fr.dt;
  }
  EXPECT_EQ(m->startAlpha(), 200);
}

TEST_F(Marquee, FadesRunFromTheStartAlphaTowardTheTarget) {
  struct Case {
    const char* what;
    uint8_t from, to;
    uint32_t duration, at;
    uint8_t want;
  } cases[] = {
      {"up, a third", 0, 255, 3, 1, 85}, {"down, a third", 200, 0, 3, 1, 134},
      {"down, done", 200, 0, 3, 3, 0},   {"up, long", 10, 20, 200, 50, 12},
      {"same alpha", 70, 70, 10, 5, 70},
  };
  for (const Case& c : cases) {
    LogForm* f = Open();
    CQVFGadgetMarquee* m = Make(f);
    Queue(m, APP_MARQUEE_FADE, 0, c.from);
    Queue(m, APP_MARQUEE_WAIT, 0);
    Frame(m, 1);
    ASSERT_EQ(m->startAlpha(), c.from) << c.what;
    Queue(m, APP_MARQUEE_FADE, c.duration, c.to);
    Frame(m, c.at);
    EXPECT_EQ(m->alpha(), c.want) << c.what;
    CloseAll();
  }
}

TEST_F(Marquee, ClearDuringASlideDropsItAndTheText) {
  LogForm* f = Open();
  CQVFGadgetMarquee* m = Make(f);
  m->setCaption(u"AB");
  Queue(m, APP_MARQUEE_FADE, 0, 255);
  Queue(m, APP_MARQUEE_SLIDE_RIGHT, 100);
  Queue(m, APP_MARQUEE_SET_TEXT, NewText("A"));
  Frame(m, 1);
  Frame(m, 30);
  ASSERT_EQ(m->commandCount(), 2u);
  ASSERT_NE(m->textX(), 114);
  m->clear();
  EXPECT_EQ(m->commandCount(), 0u);
  EXPECT_EQ(m->text(), nullptr);
  EXPECT_EQ(m->textWidth(), 0);
  EXPECT_EQ(m->alpha(), 0);
  EXPECT_EQ(m->startAlpha(), 0);
  EXPECT_EQ(m->progressX(), 1024);
  for (int i = 0; i < 5; ++i) Frame(m, 50);
  EXPECT_EQ(m->text(), nullptr);
  EXPECT_EQ(m->textX(), 0);
  Redraw();
  EXPECT_EQ(Px(114, 107), kBackground);
}

TEST_F(Marquee, WithoutAFontTheTextHasNoSizeAndIsNotDrawn) {
  LogForm* f = Open();
  CQVFGadgetMarquee* none = Make(f, 0xFFFF, 7);
  part = CAppMarqueeDesc{120, 20, kFont};
  auto* withFont = Add<CQVFGadgetMarquee>(f, Desc(8, 60, 200, &part));
  for (CQVFGadgetMarquee* m : {none, withFont}) {
    m->setCaption(u"AA");
    Queue(m, APP_MARQUEE_FADE, 0, 255);
    Frame(m, 1);
  }
  EXPECT_EQ(none->textWidth(), 0);
  EXPECT_EQ(none->textHeight(), 0);
  EXPECT_EQ(none->textX(), 120);
  Redraw();
  EXPECT_EQ(Px(114, 107), kBackground);
  EXPECT_EQ(Px(114, 207), Tint(kFont));
}

TEST_F(Marquee, DrawsTheFrameCentredAtTheTopAndTheTextClippedToTheBox) {
  LogForm* f = Open();
  CQVFGadgetMarquee* m = Make(f);
  m->frameShown = 1;
  m->setCaption(u"AA");
  Queue(m, APP_MARQUEE_FADE, 0, 255);
  Frame(m, 1);
  Redraw();
  EXPECT_EQ(Px(105, 100), Tint(644));  // 30 wide in a 120 box at 60
  EXPECT_EQ(Px(134, 105), Tint(644));
  EXPECT_EQ(Px(104, 100), kBackground);
  EXPECT_EQ(Px(114, 107), Tint(kFont));  // the text 2 below its place
  EXPECT_EQ(Px(114, 106), kBackground);
  // Half out of the left edge: only the part inside the box shows.
  Queue(m, APP_MARQUEE_SLIDE_LEFT, 0);
  Queue(m, APP_MARQUEE_SLIDE_RIGHT, 0);
  Frame(m, 1);
  m->clear();
  m->setCaption(u"AA");
  Queue(m, APP_MARQUEE_FADE, 0, 255);
  Queue(m, APP_MARQUEE_SLIDE_LEFT, 0);
  Frame(m, 1);
  ASSERT_EQ(m->textX(), 48);
  Redraw();
  EXPECT_EQ(Px(50, 107), kBackground);
  EXPECT_EQ(Px(59, 107), kBackground);
}

TEST_F(Marquee, TheFrameLoopsEvery12TicksWhileAnimating) {
  LogForm* f = Open();
  CQVFGadgetMarquee* m = Make(f);
  Frame(m, 12);
  EXPECT_EQ(m->frameImage(), 644);  // not animating
  m->frameAnimating = 1;
  struct Case {
    uint32_t dt;
    uint16_t image;
    uint32_t timer;
  } cases[] = {{5, 644, 5},  {5, 644, 10}, {5, 645, 0},  {12, 646, 0}, {60, 647, 0},
               {0, 647, 1},  {12, 648, 0}, {12, 649, 0}, {12, 650, 0}, {12, 651, 0},
               {12, 652, 0}, {12, 653, 0}, {12, 644, 0}, {7, 644, 7}};
  for (const Case& c : cases) {
    Frame(m, c.dt);
    EXPECT_EQ(m->frameImage(), c.image) << c.dt;
    EXPECT_EQ(m->frameTimer(), c.timer) << c.dt;
  }
  m->frameAnimating = 0;
  Frame(m, 50);
  EXPECT_EQ(m->frameImage(), 644);
  EXPECT_EQ(m->frameTimer(), 7u);
}

TEST_F(Marquee, LongTextsAreCut) {
  LogForm* f = Open();
  CQVFGadgetMarquee* m = Make(f);
  const std::u16string long150 = Wide(Repeat('A', 150));
  m->setCaption(long150.c_str());
  EXPECT_EQ(Narrow(m->text()), Repeat('A', 99));
  std::unique_ptr<WCHAR[]> category(AppMarqueeText(long150.c_str(), CQVFGadgetMarquee::kMaxCategoryUnits));
  EXPECT_EQ(Narrow(category.get()), Repeat('A', 39));
  std::unique_ptr<WCHAR[]> shortText(AppMarqueeText(u"CAT", 39));
  EXPECT_EQ(Narrow(shortText.get()), "CAT");
  EXPECT_EQ(AppMarqueeText(nullptr, 39), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The saved queue.

namespace {

// Progress (1024, 2048), start alpha 255, font 300, text "AB", two commands: slide up over 100
// ticks, then set the text "C".
const std::vector<uint8_t> kQueueFixture = {
    0x04, 0x00, 0x08, 0x00, 0xFF, 0x01, 0x2C, 0x00, 0x03, 0x00, 0x41, 0x00, 0x42, 0x00, 0x00,  // state
    0x00, 0x02,                                                                                // count
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0xFC, 0x00, 0xFF, 0xFF,  // slide up
    0x00, 0x00,                                                                                // no text
    0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,  // set text
    0x00, 0x02, 0x00, 0x43, 0x00, 0x00,                                                        // "C"
};

// The queue's seed for the fuzz target, as fz_seeds reads it ("name hex" lines).
std::vector<uint8_t> SeedFromFile(const std::string& name) {
  std::ifstream in(std::string(VZ_SOURCE_DIR) + "/fuzz/seeds/marquee_queue.hex");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string n, hex;
    fields >> n >> hex;
    if (n != name) continue;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
  }
  return {};
}

struct Snapshot {
  std::string text;
  uint16_t font, px, py;
  uint8_t startAlpha;
  size_t commands;
  bool operator==(const Snapshot&) const = default;
};
Snapshot Snap(const CQVFGadgetMarquee* m) {
  return Snapshot{Narrow(m->text()), m->font(),       m->progressX(),
                  m->progressY(),    m->startAlpha(), m->commandCount()};
}

}  // namespace

TEST_F(Marquee, SavedQueueMatchesTheFixtureAndTheFuzzSeed) {
  LogForm* f = Open();
  CQVFGadgetMarquee* m = Make(f);
  m->setCaption(u"AB");
  Queue(m, APP_MARQUEE_SLIDE_DOWN, 0);
  Queue(m, APP_MARQUEE_FADE, 0, 255);
  Queue(m, APP_MARQUEE_SLIDE_UP, 100);
  Queue(m, APP_MARQUEE_SET_TEXT, NewText("C"));
  Frame(m, 1);
  Frame(m, 40);
  ASSERT_EQ(m->commandCount(), 2u);
  ASSERT_EQ(m->elapsed(), 40u);
  EXPECT_EQ(Save(m), kQueueFixture);
  // Every pass lays the text out again: the slide restarts, at the start alpha.
  EXPECT_EQ(m->elapsed(), 0u);
  EXPECT_EQ(m->textY(), 120);
  EXPECT_EQ(SeedFromFile("queue"), kQueueFixture);
}

TEST_F(Marquee, ReadingTheFixtureRebuildsTheQueue) {
  LogForm* f = Open();
  CQVFGadgetMarquee* m = Make(f, 0xFFFF);
  m->setCaption(u"ZZ");
  Queue(m, APP_MARQUEE_WAIT, 5);
  std::vector<uint8_t> bytes = kQueueFixture;
  bytes.push_back(0x99);  // the next reader's byte
  uint16_t used = 0;
  ASSERT_EQ(Load(m, bytes, SIZE_MAX, &used), 0);
  EXPECT_EQ(used, kQueueFixture.size());
  EXPECT_EQ(Snap(m), (Snapshot{"AB", 300, 1024, 2048, 255, 2}));
  EXPECT_EQ(m->alpha(), 255);
  EXPECT_EQ(m->textY(), 120);
  EXPECT_EQ(m->command(0)->type, 3u);
  EXPECT_EQ(m->command(0)->duration, 100u);
  EXPECT_EQ(m->command(0)->dy, -1024);
  EXPECT_EQ(Narrow(m->command(1)->text.get()), "C");
  EXPECT_EQ(Save(m), kQueueFixture);
  // And it runs: up into the middle, then the new text.
  Frame(m, 50);
  Frame(m, 50);
  EXPECT_EQ(m->textY(), 105);
  EXPECT_EQ(Narrow(m->text()), "C");
  EXPECT_EQ(m->commandCount(), 0u);
}

TEST_F(Marquee, ADamagedQueueAnswersAStatusAndChangesNothing) {
  LogForm* f = Open();
  CQVFGadgetMarquee* m = Make(f);
  m->setCaption(u"ZZ");
  Queue(m, APP_MARQUEE_WAIT, 5);
  const Snapshot before = Snap(m);
  for (size_t n = 0; n < kQueueFixture.size(); ++n) {
    EXPECT_LT(Load(m, kQueueFixture, n), 0) << n;
    EXPECT_EQ(Snap(m), before) << n;
  }
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    QVStatus want;
  } cases[] = {
      {"first command type 9", 17, {0x00, 0x00, 0x00, 0x09}, QVSTATUS_BADSTATE},
      {"second command type past 8", 34, {0x80, 0x00, 0x00, 0x07}, QVSTATUS_BADSTATE},
      {"a count past the longest queue", 15, {0x04, 0x01}, QVSTATUS_BADSTATE},
      {"a count past the bytes", 15, {0x00, 0x03}, QVSTATUS_NODATA},
      {"a text longer than the bytes", 7, {0x00, 0x40}, QVSTATUS_NODATA},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> damaged = kQueueFixture;
    std::copy(c.bytes.begin(), c.bytes.end(), damaged.begin() + std::ptrdiff_t(c.at));
    EXPECT_EQ(Load(m, damaged), c.want) << c.what;
    EXPECT_EQ(Snap(m), before) << c.what;
  }
}

TEST_F(Marquee, ReadTextsAreTerminatedAndCut) {
  LogForm* f = Open();
  CQVFGadgetMarquee* m = Make(f);
  QVByteWriter w;
  w.u16be(1024);
  w.u16be(1024);
  w.u8(0);
  w.u16be(kFont);
  w.u16be(150);  // 150 units, no terminator
  for (int i = 0; i < 150; ++i) w.u16be('A');
  w.u16be(1);
  w.u32be(7);
  w.u32be(0);
  w.u8(0);
  w.u16be(0);
  w.u16be(0);
  w.u16be(0xFFFF);
  w.u16be(4);  // "CD", a zero, then a unit after it
  for (uint16_t u : {uint16_t('C'), uint16_t('D'), uint16_t(0), uint16_t('E')}) w.u16be(u);
  ASSERT_EQ(Load(m, w.buffer()), 0);
  EXPECT_EQ(Narrow(m->text()), Repeat('A', 99));
  EXPECT_EQ(Narrow(m->command(0)->text.get()), "CD");
}
