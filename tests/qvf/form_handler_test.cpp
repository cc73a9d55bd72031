// The stack of forms: the events of opening, covering, closing from a hook, closing below the
// top and quiet removal; closeFormsAbove; the topmost of equal ids; and hooks that open,
// close or remove while a walk stands on them (the sanitizers watch for freed nodes).
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/qvf/form_test_env.h"

using namespace vzform;

namespace {

class FormStack : public FormEnv {
 protected:
  void SetUp() override {
    FormEnv::SetUp();
    for (uint16_t id : {1, 2, 3}) PutForm(id, FormSpec{});
  }
};

}  // namespace

TEST_F(FormStack, OpeningOverAFormSuspendsItAndAMissingRecordChangesNothing) {
  LogForm* a = Open(1, "a");
  EXPECT_EQ(log, (std::vector<std::string>{"a ev 0", "a ev 2"}));
  EXPECT_EQ(a->suspendCount(), 0);
  log.clear();

  Open(99, "x", QVSTATUS_NOTFOUND);
  EXPECT_EQ(log, (std::vector<std::string>{"x deleted"}));
  EXPECT_EQ(forms()->topForm(), a);
  EXPECT_EQ(a->suspendCount(), 0);
  EXPECT_EQ(forms()->openForm(1, nullptr, 0), QVSTATUS_NOMEMORY);
  log.clear();

  LogForm* b = Open(2, "b");
  EXPECT_EQ(log, (std::vector<std::string>{"b ev 0", "a ev 3", "b ev 2"}));
  EXPECT_EQ(forms()->topFormId(), 2);
  EXPECT_EQ(forms()->bottomForm(), a);
  EXPECT_EQ(forms()->formAbove(1), b);
  EXPECT_EQ(forms()->formAbove(2), nullptr);
  EXPECT_EQ(a->suspendCount(), 1);
  EXPECT_TRUE(b->isActive());
  EXPECT_FALSE(a->isActive());
}

TEST_F(FormStack, ClosingFromAHookWaitsForTheTickThenTheFormBelowIsActivated) {
  LogForm* a = Open(1, "a");
  LogForm* b = Open(2, "b");
  b->onControlHook = [b](const CQVFControlEvent&) { b->close(); };
  CQVFControlEvent press;
  press.id = 7;
  press.code = QVFCONTROL_BUTTON;
  log.clear();
  EXPECT_EQ(b->postControl(press), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"b control 7 1"}));  // the hook ran to its end
  EXPECT_EQ(forms()->topForm(), b);
  EXPECT_EQ(forms()->dispatchKey('a', 0, 0), 2);  // a closing form takes no input
  EXPECT_EQ(forms()->dispatchPen(1, 120, 160), 2);
  log.clear();
  forms()->tick();
  // The form below is resumed when the closing one is unlinked, before it is deleted.
  EXPECT_EQ(log, (std::vector<std::string>{"b ev 3", "b ev 1", "a ev 2", "b deleted"}));
  EXPECT_EQ(forms()->topForm(), a);
  EXPECT_EQ(forms()->formCount(), 1u);
}

TEST_F(FormStack, ClosingBelowTheTopIsHeardOnlyByThatForm) {
  Open(1, "a");
  Open(2, "b");
  Open(3, "c");
  forms()->closeForm(2);
  log.clear();
  forms()->tick();
  EXPECT_EQ(log, (std::vector<std::string>{"b ev 1", "b deleted"}));
  EXPECT_EQ(forms()->formCount(), 2u);
  EXPECT_EQ(forms()->formAbove(1), forms()->topForm());
  // The bottom of the stack closing moves the bottom up.
  forms()->closeForm(1);
  forms()->tick();
  EXPECT_EQ(forms()->bottomForm(), forms()->topForm());
  EXPECT_EQ(forms()->topFormId(), 3);
}

TEST_F(FormStack, RemovalWhileQuittingOrRestartingOnlySaysClosing) {
  for (const bool restart : {false, true}) {
    Open(1, "a");
    Open(2, "b");
    if (restart)
      app.requestRestart();
    else
      app.requestQuit();
    forms()->closeAll();
    log.clear();
    forms()->tick();
    EXPECT_EQ(log, (std::vector<std::string>{"b ev 1", "b deleted", "a ev 1", "a deleted"})) << restart;
    EXPECT_EQ(forms()->topForm(), nullptr);
    EXPECT_EQ(forms()->bottomForm(), nullptr);
    // Back to normal for the next round.
    CQVFApplication& base = app;
    QVWindowMessage focus{nullptr, 7, 0, 0};
    (void)base.handleWindowMessage(&focus);
  }
}

TEST_F(FormStack, CloseFormsAboveMarksDownToTheTopmostFormOfTheId) {
  struct Case {
    uint16_t id;
    bool inclusive;
    std::vector<bool> closing;  // bottom first: forms 1, 2, 3, 2
  } cases[] = {
      {2, false, {false, false, false, false}},  // the topmost 2 is the top: nothing above it
      {2, true, {false, false, false, true}},   {3, false, {false, false, false, true}},
      {1, true, {true, true, true, true}},      {1, false, {false, true, true, true}},
      {77, false, {true, true, true, true}},  // no form has the id: all of them
  };
  for (const Case& c : cases) {
    std::vector<LogForm*> stack = {Open(1, "a"), Open(2, "b"), Open(3, "c"), Open(2, "d")};
    EXPECT_EQ(forms()->findForm(2), stack[3]);
    forms()->closeFormsAbove(c.id, c.inclusive);
    for (size_t i = 0; i < stack.size(); ++i)
      EXPECT_EQ(stack[i]->isClosing() != 0, c.closing[i]) << c.id << " " << c.inclusive << " form " << i;
    forms()->closeAll();
    forms()->tick();
    ASSERT_EQ(forms()->formCount(), 0u);
  }
  // The topmost of two equal ids is the one closed.
  LogForm* low = Open(2, "low");
  LogForm* high = Open(2, "high");
  forms()->closeForm(2);
  EXPECT_TRUE(high->isClosing());
  EXPECT_FALSE(low->isClosing());
}

TEST_F(FormStack, ActivationReachesEveryFormWithoutChangingSuspendCounts) {
  LogForm* a = Open(1, "a");
  LogForm* b = Open(2, "b");
  log.clear();
  forms()->broadcastActive(false);
  forms()->broadcastActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"b ev 3", "a ev 3", "b ev 2", "a ev 2"}));
  EXPECT_EQ(a->suspendCount(), 1);
  EXPECT_EQ(b->suspendCount(), 0);
  // The suspend count saturates and only its 0 <-> 1 edges speak.
  log.clear();
  for (int i = 0; i < 300; ++i) b->suspend();
  EXPECT_EQ(b->suspendCount(), 255);
  for (int i = 0; i < 300; ++i) b->resume();
  EXPECT_EQ(b->suspendCount(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"b ev 3", "b ev 2"}));
}

TEST_F(FormStack, HooksThatOpenAndCloseFormsDuringTicksDrawsAndRemovalsLeaveASoundStack) {
  LogForm* a = Open(1, "a");
  // a opens a form when it is covered and when it is closing; b closes itself while it draws
  // and opens another form from its tick.
  int opened = 0;
  a->onEvent = [&](uint32_t type) {
    if ((type == QVFFORM_SUSPENDED || type == QVFFORM_CLOSING) && opened < 3) {
      ++opened;
      (void)forms()->openForm(3, new LogForm("n" + std::to_string(opened)), 0);
    }
  };
  LogForm* b = Open(2, "b");
  b->onEvent = [&](uint32_t type) {
    if (type == QVFFORM_BEFOREDRAW) {
      b->close();
      (void)forms()->openForm(3, new LogForm("drawn"), 0);
    }
  };
  b->onTickHook = [&] { (void)forms()->openForm(3, new LogForm("ticked"), 0); };
  gfx()->requestFullRedraw();
  for (int frame = 0; frame < 4; ++frame) {
    forms()->tick();
    Frame();
  }
  forms()->closeAll();
  forms()->tick();
  forms()->tick();
  forms()->closeAll();
  forms()->tick();
  EXPECT_EQ(forms()->formCount(), 0u);
  EXPECT_EQ(forms()->topForm(), nullptr);
  EXPECT_EQ(forms()->bottomForm(), nullptr);
  EXPECT_GE(opened, 2);
}

TEST_F(FormStack, AKeyboardThatTypesIntoTheTopFormFromThePenWalkAndAGadgetRemovingItSurvive) {
  FormSpec s;
  s.widthIndex = 200;
  s.heightIndex = 200;
  s.count = 3;
  s.gadgets =
      Join({Keyboard(1, At(0), At(0), 2), Label(2, At(100), At(100)), Label(3, At(0), At(0), 30, 30)});
  PutForm(10, s);
  LogForm* f = Open(10, "f");
  auto* kb = static_cast<KeyboardGadget*>(f->getGadget(1));
  auto* entry = static_cast<BoxGadget*>(f->getGadget(2));
  ASSERT_NE(kb, nullptr);
  ASSERT_NE(entry, nullptr);
  kb->setSize(30, 30);
  f->gadgets()->layout();
  EXPECT_EQ(f->gadgets()->keyboardGadget(), kb);
  // Box 3 lies over the keyboard but passes the pen on.
  static_cast<BoxGadget*>(f->getGadget(3))->penAnswer = 2;

  const QVRect c = f->clientRect();
  log.clear();
  EXPECT_EQ(forms()->dispatchPen(1, int16_t(c.x + 5), int16_t(c.y + 5)), 1);
  // The form's hook, then box 3 (added last), then the keyboard, whose 'k' goes through the
  // form's key hook and the gadgets from the last added.
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0], "f onPen 1 " + std::to_string(c.x + 5) + "," + std::to_string(c.y + 5));
  EXPECT_EQ(log[1], "pen 3 1 5,5");
  EXPECT_EQ(log[2], "pen 1 1 5,5");
  EXPECT_EQ(log[3], "f onKey 107");
  EXPECT_EQ(log[4], "key 3 107c");
  EXPECT_EQ(log[5], "key 2 107c");

  // Hardware keys come out as the keyboard would type them.
  kb->shift = true;
  log.clear();
  (void)forms()->dispatchKey('q', 0, 0);
  EXPECT_EQ(log[1], "key 3 81c");

  // The entry removes the keyboard while the keyboard's own pen call is still running, and
  // the pen walk that reached the keyboard goes no further.
  entry->onKeyHook = [f] { (void)f->removeGadget(1); };
  kb->shift = false;
  log.clear();
  EXPECT_EQ(forms()->dispatchPen(1, int16_t(c.x + 5), int16_t(c.y + 5)), 1);
  EXPECT_EQ(f->getGadget(1), nullptr);
  EXPECT_EQ(f->gadgets()->keyboardGadget(), nullptr);
  EXPECT_EQ(f->gadgets()->childCount(), 2);
  EXPECT_EQ(forms()->dispatchPen(1, int16_t(c.x + 5), int16_t(c.y + 5)), 2);
}

TEST_F(FormStack, AGroupRemovedByItsOwnChildDuringThePenWalkIsFreedAfterTheWalk) {
  FormSpec s;
  s.widthIndex = 200;
  s.heightIndex = 200;
  s.count = 2;
  s.focusId = 6;
  s.gadgets =
      Join({Label(4, At(150), At(150)),
            Group(5, At(0), At(0), GroupSpec{}, {Label(6, At(0), At(0), 20, 20), Label(7, At(40), At(0))})});
  PutForm(11, s);
  LogForm* f = Open(11, "f");
  ASSERT_EQ(f->gadgets()->focusedId(), 6);
  auto* inner = static_cast<BoxGadget*>(f->getGadget(6));
  ASSERT_NE(inner, nullptr);
  inner->onPenHook = [f](uint32_t) { (void)f->removeGadget(5); };
  const QVRect c = f->clientRect();
  EXPECT_EQ(forms()->dispatchPen(1, int16_t(c.x + 3), int16_t(c.y + 3)), 1);
  EXPECT_EQ(f->getGadget(5), nullptr);
  EXPECT_EQ(f->getGadget(6), nullptr);
  // The focus lay inside the removed group: it moved on to the next focusable gadget after it,
  // or to none, but never stays on a freed gadget.
  EXPECT_NE(f->gadgets()->focusedId(), 6);
  EXPECT_NE(f->gadgets()->focusedId(), 7);
  gfx()->requestFullRedraw();
  Frame();
}

TEST_F(FormStack, ATickAskedForFromInsideATickLeavesTheRemovalsToTheOuterOne) {
  LogForm* a = Open(1, "a");
  LogForm* b = Open(2, "b");
  LogForm* c = Open(3, "c");
  b->onTickHook = [this] {
    forms()->closeAll();
    forms()->tick();
  };
  (void)a;
  (void)c;
  log.clear();
  forms()->tick();
  // c had its tick before b closed everything; a, below b, was removed by the same walk.
  EXPECT_EQ(forms()->formCount(), 2u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a deleted"), 1);
  forms()->tick();
  EXPECT_EQ(forms()->formCount(), 0u);
}
