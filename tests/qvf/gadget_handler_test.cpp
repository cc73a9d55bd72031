// The gadget handler's focus: walks along neighbour ids through hidden and refusing gadgets,
// rings that come back, open cycles that end, Tab and back-tab turning at a row's end, and
// the focus when the focused gadget or a group holding it is removed; neighbour chains that
// close over a removed gadget; and the handler's saved state.
#include <gtest/gtest.h>

#include "tests/qvf/form_test_env.h"

using namespace vzform;

namespace {

Neighbours N(uint16_t up, uint16_t right, uint16_t down, uint16_t left) {
  return Neighbours{up, right, down, left};
}
constexpr uint16_t X = 0xFFFF;

class Focus : public FormEnv {
 protected:
  // Gadgets 1..n in a row at x = 20 * (id - 1), each with the given neighbours.
  LogForm* OpenRow(const std::vector<Neighbours>& n, uint16_t focusId = 1) {
    FormSpec s;
    s.widthIndex = 200;
    s.focusId = focusId;
    s.count = uint16_t(n.size());
    std::vector<std::vector<uint8_t>> records;
    for (size_t i = 0; i < n.size(); ++i)
      records.push_back(Label(uint16_t(i + 1), At(uint16_t(20 * i)), At(0), 10, 10, 0, n[i]));
    s.gadgets = Join(records);
    PutForm(1, s);
    return Open(1, "f");
  }
  BoxGadget* Box(LogForm* f, uint16_t id) { return static_cast<BoxGadget*>(f->getGadget(id)); }
  QVStatus Key(LogForm* f, uint16_t key) { return f->gadgets()->handleKey(key, 1); }
};

}  // namespace

TEST_F(Focus, TheFocusFollowsNeighboursPastHiddenAndRefusingGadgets) {
  LogForm* f = OpenRow({N(X, 2, X, X), N(X, 3, X, 1), N(X, 4, X, 2), N(X, X, X, 3)});
  ASSERT_EQ(f->gadgets()->focusedId(), 1);
  EXPECT_EQ(f->focusEvents, (std::vector<uint16_t>{1}));
  Box(f, 2)->accepts = false;
  f->setGadgetVisible(3, false);
  EXPECT_EQ(Key(f, QVFKEY_RIGHT), 1);
  EXPECT_EQ(f->gadgets()->focusedId(), 4);
  EXPECT_TRUE(f->getGadget(4)->isFocused());
  EXPECT_FALSE(f->getGadget(1)->isFocused());
  EXPECT_EQ(Key(f, QVFKEY_LEFT), 1);
  EXPECT_EQ(f->gadgets()->focusedId(), 1);
  // Nothing to the left: the focus stays and the answer is the focused gadget's.
  EXPECT_EQ(Key(f, QVFKEY_LEFT), 2);
  Box(f, 1)->keyAnswer = 1;  // a gadget that keeps the arrows itself
  EXPECT_EQ(Key(f, QVFKEY_RIGHT), 1);
  EXPECT_EQ(f->gadgets()->focusedId(), 1);
  EXPECT_EQ(f->focusEvents, (std::vector<uint16_t>{1, 4, 1}));
}

TEST_F(Focus, ARingComesBackAndRefocusesAnOpenCycleEnds) {
  // 1 -> 2 -> 1 with 2 refusing: back at 1, focused again (event 9), answer 1.
  LogForm* f = OpenRow({N(X, 2, X, X), N(X, 1, X, X)});
  Box(f, 2)->accepts = false;
  f->focusEvents.clear();
  EXPECT_EQ(Key(f, QVFKEY_RIGHT), 1);
  EXPECT_EQ(f->focusEvents, (std::vector<uint16_t>{1}));
  // 1 -> 2 -> 3 -> 2 with 2 and 3 refusing: the walk would meet 2 again and ends.
  LogForm* g = OpenRow({N(X, 2, X, X), N(X, 3, X, X), N(X, 2, X, X)});
  Box(g, 2)->accepts = false;
  Box(g, 3)->accepts = false;
  g->focusEvents.clear();
  EXPECT_EQ(Key(g, QVFKEY_RIGHT), 2);
  EXPECT_TRUE(g->focusEvents.empty());
  EXPECT_EQ(g->gadgets()->focusedId(), 1);
  // A neighbour id that names no gadget ends the walk too.
  LogForm* h = OpenRow({N(X, 9, X, X)});
  EXPECT_EQ(Key(h, QVFKEY_RIGHT), 2);
}

TEST_F(Focus, TabTurnsDownAtTheEndOfARowAndBackTabTurnsUp) {
  //  1 2
  //  3 4
  const std::vector<Neighbours> grid = {N(X, 2, 3, X), N(X, X, 4, 1), N(1, 4, X, X), N(2, X, X, 3)};
  struct Case {
    uint16_t from, key, to;
    QVStatus answer;
  } cases[] = {
      {1, QVFKEY_TAB, 2, 1},     {2, QVFKEY_TAB, 4, 1},     {4, QVFKEY_TAB, 4, 2},  {4, QVFKEY_BACKTAB, 3, 1},
      {3, QVFKEY_BACKTAB, 1, 1}, {1, QVFKEY_BACKTAB, 1, 2}, {1, QVFKEY_DOWN, 3, 1}, {3, QVFKEY_UP, 1, 1},
  };
  for (const Case& c : cases) {
    LogForm* f = OpenRow(grid, c.from);
    EXPECT_EQ(Key(f, c.key), c.answer) << c.from << " key " << c.key;
    EXPECT_EQ(f->gadgets()->focusedId(), c.to) << c.from << " key " << c.key;
    f->close();
    forms()->tick();
  }
}

TEST_F(Focus, EnterGoesToTheFocusedGadgetAndNavigationNeedsAFocus) {
  LogForm* f = OpenRow({N(X, 2, X, X), N(X, X, X, 1)});
  log.clear();
  EXPECT_EQ(Key(f, QVFKEY_ENTER), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"key 1 13v"}));
  EXPECT_EQ(f->gadgets()->focusedId(), 1);
  // No focusable gadget at all: navigation answers 2 and reaches no gadget.
  FormSpec s;
  s.count = 0;
  PutForm(2, s);
  LogForm* g = Open(2, "g");
  log.clear();
  EXPECT_EQ(g->gadgets()->handleKey(QVFKEY_DOWN, 1), 2);
  EXPECT_TRUE(log.empty());
  // A character is not navigation even with its code: Tab typed as a character goes to gadgets.
  log.clear();
  EXPECT_EQ(f->gadgets()->handleKey(QVFKEY_TAB, 0), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"key 2 9c", "key 1 9c"}));
}

TEST_F(Focus, RemovingTheFocusedGadgetMovesTheFocusOnQuietly) {
  LogForm* f = OpenRow({N(X, 2, X, X), N(X, 3, X, 1), N(X, X, X, 2)}, 2);
  f->focusEvents.clear();
  EXPECT_EQ(f->removeGadget(2), 0);
  EXPECT_EQ(f->gadgets()->focusedId(), 3);
  EXPECT_TRUE(f->focusEvents.empty());
  EXPECT_FALSE(f->getGadget(3)->isFocused());  // not told
  // The chain closed over the gap.
  EXPECT_EQ(f->getGadgetNeighbour(1, QVFDIR_RIGHT), 3);
  EXPECT_EQ(f->getGadgetNeighbour(3, QVFDIR_LEFT), 1);
  EXPECT_EQ(f->removeGadget(3), 0);
  EXPECT_EQ(f->gadgets()->focusedId(), 0xFFFF);  // nothing focusable after it
  EXPECT_EQ(f->gadgets()->handleKey(QVFKEY_RIGHT, 1), 2);
}

TEST_F(Focus, RemovingAGroupThatHoldsTheFocusMovesItPastTheGroup) {
  FormSpec s;
  s.widthIndex = 200;
  s.focusId = 3;
  s.count = 3;
  s.gadgets = Join({Label(1, At(0), At(0)),
                    Group(2, At(0), At(20), GroupSpec{}, {Label(3, At(0), At(0)), Label(4, At(20), At(0))}),
                    Label(5, At(0), At(60))});
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  ASSERT_EQ(f->gadgets()->focusedId(), 3);
  EXPECT_EQ(f->removeGadget(2), 0);
  EXPECT_EQ(f->gadgets()->focusedId(), 5);
  EXPECT_EQ(f->getGadget(4), nullptr);
  // A nested handler passes navigation keys up; only the root moves the focus.
  FormSpec t = s;
  t.focusId = 0xFFFF;
  PutForm(2, t);
  LogForm* g = Open(2, "g");
  auto* group = static_cast<CQVFGadgetHandler*>(g->getGadget(2));
  EXPECT_EQ(group->handleKey(QVFKEY_DOWN, 1), 2);
  EXPECT_EQ(g->gadgets()->focusedId(), 1);  // the first focusable in list order
  g->gadgets()->setFocus(4);                // nested gadgets are found
  EXPECT_EQ(g->gadgets()->focusedId(), 4);
}

TEST_F(Focus, TheHandlersStateRoundTripsAndAChangedFormIsRefused) {
  LogForm* f = OpenRow({N(X, 2, X, X), N(X, X, X, 1), N(X, X, X, X)}, 2);
  f->setGadgetValue(1, 11);
  f->setGadgetValue(3, 33);
  f->setGadgetVisible(2, false);
  uint8_t buffer[256] = {};
  QVStream w = QVStream::Memory(QVSTREAM_WRITEMEM, buffer, sizeof buffer);
  ASSERT_EQ(f->gadgets()->serialise(&w), 0);
  // visible, count 3, focus 2, empty title, then "gdtLbl" + value + visible per child.
  EXPECT_EQ(w.position, 1 + 2 + 2 + 2 + 3 * (10 + 4 + 1));
  EXPECT_EQ(buffer[4], 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer + 7)), "gdtLbl");

  LogForm* g = OpenRow({N(X, 2, X, X), N(X, X, X, 1), N(X, X, X, X)}, 1);
  QVStream r = QVStream::Memory(QVSTREAM_READMEM, buffer, w.position);
  ASSERT_EQ(g->gadgets()->serialise(&r), 0);
  EXPECT_EQ(g->getGadgetValue(1), 11u);
  EXPECT_EQ(g->getGadgetValue(3), 33u);
  EXPECT_FALSE(g->isGadgetVisible(2));
  EXPECT_EQ(g->gadgets()->focusedId(), 2);

  // Another child count or another type name: -50.
  LogForm* h = OpenRow({N(X, X, X, X), N(X, X, X, X)});
  QVStream r2 = QVStream::Memory(QVSTREAM_READMEM, buffer, w.position);
  EXPECT_EQ(h->gadgets()->serialise(&r2), QVSTATUS_BADSTATE);
  buffer[7] = 'x';
  QVStream r3 = QVStream::Memory(QVSTREAM_READMEM, buffer, w.position);
  EXPECT_EQ(g->gadgets()->serialise(&r3), QVSTATUS_BADSTATE);
  buffer[7] = 'g';
  // Cut short: the stream's failure reaches the caller.
  QVStream r4 = QVStream::Memory(QVSTREAM_READMEM, buffer, uint16_t(w.position - 1));
  EXPECT_LT(g->gadgets()->serialise(&r4), 0);
}

TEST_F(Focus, AStreamOlderThanTheVisibleFlagRestoresEveryGadgetVisible) {
  LogForm* f = OpenRow({N(X, X, X, X)});
  f->setGadgetVisible(1, false);
  uint8_t buffer[64] = {};
  QVStream w = QVStream::Memory(QVSTREAM_WRITEMEM, buffer, sizeof buffer, 2);
  ASSERT_EQ(f->gadgets()->serialise(&w), 0);
  QVStream r = QVStream::Memory(QVSTREAM_READMEM, buffer, w.position, 2);
  ASSERT_EQ(f->gadgets()->serialise(&r), 0);
  EXPECT_TRUE(f->isGadgetVisible(1));
}

TEST_F(Focus, TextsAndValuesByIdReachNestedGadgets) {
  FormSpec s;
  s.count = 2;
  s.gadgets = Join({Label(1, At(0), At(0)), Group(2, At(0), At(20), GroupSpec{}, {Label(3, At(0), At(0))})});
  PutForm(1, s);
  LogForm* f = Open(1, "f");
  f->setGadgetText(3, u"abc");
  ASSERT_NE(f->getGadgetText(3), nullptr);
  EXPECT_EQ(std::u16string(f->getGadgetText(3)), u"abc");
  f->replaceGadgetText(3, u"b", u"XYZ");
  EXPECT_EQ(std::u16string(f->getGadgetText(3)), u"aXYZc");
  f->setGadgetText(3, nullptr);
  EXPECT_EQ(f->getGadgetText(3), nullptr);
  f->replaceGadgetText(3, u"b", u"X");  // no text: nothing
  EXPECT_EQ(f->getGadgetText(3), nullptr);
  EXPECT_EQ(f->getGadgetText(42), nullptr);
  EXPECT_EQ(f->getGadgetValue(42), 0u);
  EXPECT_EQ(f->getGadgetNeighbour(42, 0), 0xFFFF);
  const QVRect box = f->gadgets()->boundingBox();
  EXPECT_EQ(box.y, 0);
  EXPECT_EQ(box.y + box.h, 30);
}
