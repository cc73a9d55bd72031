// The main window procedure: close keys, pen conversion and pen types, frame pacing on the
// tick clock, consumed messages, popup-menu suspension, commands, suspend and resume.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/qv_prefs.h"
#include "core/qv_screen.h"
#include "core/qv_system.h"
#include "tests/core/fake_app.h"

using vzfake::CoreFixture;

// Sends messages to the main window procedure, under a virtual clock, and checks what reaches the
// recording application object `app` and what changes in g_instance. A test usually calls start(),
// clears the record it is interested in, then sends a message or pumps the queue and reads
// app.log, app.pens, app.tickTimes or app.windowMessages. The pen conversion and frame tick tests
// need no window and set the globals those functions read directly. Tests that loop over devices,
// displays or timers repeat QVHeadlessReset, QVCoreReset and SetUp for each case, because this
// state is shared by the whole process.
class Window : public CoreFixture {
 protected:
  // Starts the window and levels without the message loop.
  void start() { ASSERT_EQ(QVInitInstance(GetModuleHandleW(nullptr), SW_SHOWNORMAL), 0); }
  // Runs the queue and the virtual clock up to ms.
  void pumpUntil(uint64_t ms) {
    MSG m;
    // The queue is emptied before the clock is compared, so messages due at the last step are
    // still dispatched before the loop ends. With a time already past, the queue is drained once
    // and the clock stays put.
    for (;;) {
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      if (QVHeadlessNow() >= ms) break;
      // Ten milliseconds is one tick of the frame clock, so no tick is stepped over; a target that
      // is not a multiple of the step is overshot by less than one tick.
      QVHeadlessAdvance(10);
    }
  }
  // SendMessageW runs the window procedure before it returns, so a test can check the effects on
  // the next line without pumping.
  LRESULT send(UINT message, WPARAM w, LPARAM l) { return SendMessageW(QVGetMainWindow(), message, w, l); }
};

TEST_F(Window, CloseKeysCloseOnAPocketPcAndReachTheApplicationOnASmartphone) {
  struct Case {
    UINT message;
    WPARAM key;
    bool closesOnPocketPc;
  };
  // 27 closes from all three messages, but 36 and 91 only as key codes: as WM_CHAR the same
  // numbers are the characters '$' and '[', which must stay typable. 13 is the control case that
  // closes nowhere.
  const Case cases[] = {
      {WM_KEYDOWN, 27, true}, {WM_KEYUP, 27, true}, {WM_KEYDOWN, 36, true}, {WM_KEYUP, 91, true},
      {WM_CHAR, 27, true},    {WM_CHAR, 36, false}, {WM_CHAR, 91, false},   {WM_KEYDOWN, 13, false},
  };
  for (const char16_t* platform : {u"PocketPC", u"SmartPhone"}) {
    const bool pocketPc = platform[0] == u'P';
    for (const Case& c : cases) {
      // A close leaves g_instance.quit set, so each case needs a fresh core. The identity is given
      // after the resets and before start(), and the cached device type is dropped so that the new
      // platform string is the one consulted.
      QVHeadlessReset();
      QVCoreReset();
      SetUp();
      QVHeadlessSetIdentity(5, 1, 14847, platform, 0, nullptr);
      QVResetDeviceTypeCache();
      start();
      // Start-up sends messages of its own; without this, front() below would show one of those
      // instead of the first message caused by the key.
      app.windowMessages.clear();
      send(c.message, c.key, 0);
      const bool closed = g_instance.quit != 0;
      EXPECT_EQ(closed, pocketPc && c.closesOnPocketPc)
          << (pocketPc ? "PocketPC" : "SmartPhone") << " message " << c.message << " key " << c.key;
      if (closed) {
        // The close key itself is not offered to the application, only the close it causes.
        ASSERT_FALSE(app.windowMessages.empty());
        EXPECT_EQ(app.windowMessages.front(), UINT(WM_CLOSE));
      }
    }
  }
}

TEST_F(Window, PenPositionsConvertThroughOriginAndScaleKeepingTheSign) {
  struct Case {
    const char* name;
    int16_t ox, oy;
    uint8_t scaled;
    int32_t scale;
    uint16_t wx, wy;
    int16_t x, y;
  };
  // The origin is added first, then the sum is multiplied by 2048 and divided by the scale: 230 -
  // 10 = 220, and 220 * 2048 / 1881 = 239.5, cut to 239. The words are read as signed, so 0xFFF0
  // is -16 and with an origin of 20 gives 4; read unsigned, a drag past the left edge would land
  // far to the right.
  const Case cases[] = {
      {"origin only", -10, 0, 0, 2048, 15, 20, 5, 20},
      {"scaled to the far corner", -10, 0, 1, 1881, 230, 293, 239, 319},
      {"drag off the left, scaled", 0, 0, 1, 1881, 0xFFFF, 5, -1, 5},
      {"drag off the top, unscaled", 0, 0, 0, 2048, 7, 0xFFF6, 7, -10},
      {"drag off the left, origin", 20, 0, 0, 2048, 0xFFF0, 0, 4, 0},
  };
  for (const Case& c : cases) {
    // All the globals are written for each row, so no row inherits an origin or scale from the one
    // before.
    g_windowOrigin = {c.ox, c.oy};
    g_scalingOn = c.scaled;
    g_presentScale = c.scale;
    int16_t x = 0, y = 0;
    QVConvertPen(MAKELPARAM(c.wx, c.wy), &x, &y);
    EXPECT_EQ(x, c.x) << c.name;
    EXPECT_EQ(y, c.y) << c.name;
  }
}

TEST_F(Window, MouseMessagesBecomePenEventsByButtonsHeld) {
  start();
  // A design area of the window's size, so window and design coordinates coincide.
  ASSERT_EQ(QVSetScreenMode(16, 240, 320), QVSTATUS_OK);
  // A move with no button held must leave no entry, which is why the expected list starts at 2,2.
  send(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2, 2));
  send(WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(3, 3));
  send(WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(4, 4));
  send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  send(WM_LBUTTONUP, 0, MAKELPARAM(6, 6));
  // Each entry is the event code, then x,y. A move with the left button gives 2 and with the right
  // button alone 16; with both held the left one wins, so 4,4 is a 2 again.
  const std::vector<std::string> expected = {"2:2,2", "16:3,3", "2:4,4", "1:5,5", "0:6,6"};
  EXPECT_EQ(app.pens, expected);
}

TEST_F(Window, TimerTicksRunFramesOnlyWhenTheIntervalHasPassed) {
  struct Step {
    uint32_t now;
    QVStatus answer;
    bool frame;
    uint32_t lastAfter;
  };
  struct Case {
    const char* name;
    int16_t interval;
    uint32_t last;
    std::vector<Step> steps;
  };
  // With interval 2 and last tick 100, tick 101 is one short, 102 runs a frame and becomes the new
  // last tick, and 103 is again one short. After a failed frame the last tick stays 100, so 103
  // tries again at once. In the wrap row 1 - 0xFFFFFFFF is 2 in unsigned arithmetic, which is just
  // enough; a plain comparison of now and last would stall there.
  const Case cases[] = {
      {"interval 2", 2, 100, {{101, 0, false, 100}, {102, 0, true, 102}, {103, 0, false, 102}}},
      {"failed frame keeps the last tick", 2, 100, {{102, -1, true, 100}, {103, 0, true, 103}}},
      {"tick wrap", 2, 0xFFFFFFFFu, {{1, 0, true, 1}}},
      {"interval 0", 0, 0, {{500, 0, false, 0}}},
      {"interval -1", -1, 0, {{500, 0, false, 0}}},
  };
  for (const Case& c : cases) {
    g_coreUnsavedPrefs.frameInterval = c.interval;
    g_instance.lastFrameTick = c.last;
    for (const Step& s : c.steps) {
      app.tickTimes.clear();
      app.tickAnswer = s.answer;
      // A tick is 10 ms. The clock is set outright, so a later case may start at an earlier time
      // than the last one ended.
      QVHeadlessSetClock(uint64_t(s.now) * 10);
      const QVStatus st = QVTimerTick();
      // A tick without a frame answers 0, while a frame passes the application's own answer on,
      // the failure -1 included.
      EXPECT_EQ(st, s.frame ? s.answer : 0) << c.name << " at " << s.now;
      EXPECT_EQ(app.tickTimes.size(), s.frame ? 1u : 0u) << c.name << " at " << s.now;
      EXPECT_EQ(g_instance.lastFrameTick, s.lastAfter) << c.name << " at " << s.now;
    }
  }
}

TEST(Ticks, TickCountDoesNotJumpWhereA32BitMillisecondCountWouldWrap) {
  QVHeadlessReset();
  QVHeadlessSetClock((uint64_t(1) << 32) - 5);
  const uint32_t before = QVGetTicks();
  QVHeadlessSetClock((uint64_t(1) << 32) + 5);
  // The two times are 4294967291 and 4294967301 ms, which divided by 10 give ticks 429496729 and
  // 429496730. A 32-bit millisecond count would have wrapped to 5 and made the tick fall back to
  // 0.
  EXPECT_EQ(QVGetTicks() - before, 1u);
  QVHeadlessReset();
}

TEST_F(Window, ApplicationConsumingAMessageStopsAllFurtherHandling) {
  start();
  app.windowMessageAnswer = QVSTATUS_HANDLED;
  app.log.clear();
  send(WM_CLOSE, 0, 0);
  // Set to zero after the close so that the check below counts the character message alone.
  app.messagesDone = 0;
  send(WM_CHAR, 'a', 0);
  EXPECT_EQ(g_instance.quit, 0);
  EXPECT_TRUE(app.log.empty());
  EXPECT_EQ(app.messagesDone, 0);

  // The same character is sent again with only the answer changed, which shows that the silence
  // above came from the consumed message. 97 is the code of 'a'.
  app.windowMessageAnswer = QVSTATUS_NOTHANDLED;
  send(WM_CHAR, 'a', 0);
  const std::vector<std::string> expected = {"Key97"};
  EXPECT_EQ(app.log, expected);
  EXPECT_EQ(app.messagesDone, 1);
}

TEST_F(Window, CommandAnsweredZeroGoesToTheDefaultHandling) {
  start();
  app.commandAnswer = 0;
  app.messagesDone = 0;
  send(WM_COMMAND, 42, 0);
  EXPECT_EQ(app.messagesDone, 0) << "default handling: no message-done";
  // The counter is not cleared between the two commands; it can go on from the 0 just checked.
  app.commandAnswer = QVSTATUS_NOTHANDLED;
  send(WM_COMMAND, 43, 0);
  EXPECT_EQ(app.messagesDone, 1) << "any non-zero answer counts as handled";
}

TEST_F(Window, PopupMenuStopsFramesUntilTheNextPaint) {
  start();
  pumpUntil(200);
  const size_t before = app.tickTimes.size();
  EXPECT_GT(before, 0u);
  send(WM_INITMENUPOPUP, 0, 0);
  pumpUntil(400);
  EXPECT_EQ(app.tickTimes.size(), before);
  // UpdateWindow sends WM_PAINT only if part of the window is invalid, so the invalidation has to
  // come first.
  InvalidateRect(QVGetMainWindow(), nullptr, FALSE);
  UpdateWindow(QVGetMainWindow());
  pumpUntil(600);
  EXPECT_GT(app.tickTimes.size(), before);
}

TEST_F(Window, FocusLostSuspendsFramesAndFocusGainedResumesThem) {
  start();
  QVHeadlessFocus(true);
  pumpUntil(200);
  QVHeadlessFocus(false);
  // One clock step lets the focus change take effect before the frames are counted, so a frame run
  // within that step is not taken for one run while suspended.
  pumpUntil(210);
  EXPECT_EQ(app.count("Activate0"), 1);
  const size_t suspended = app.tickTimes.size();
  pumpUntil(600);
  EXPECT_EQ(app.tickTimes.size(), suspended) << "no frames while suspended";
  QVHeadlessFocus(true);
  pumpUntil(800);
  // The first gain of focus may have logged an activation too, hence at least one; the growing
  // frame count shows the resume itself.
  EXPECT_GE(app.count("Activate1"), 1);
  EXPECT_GT(app.tickTimes.size(), suspended);
}

TEST_F(Window, PowerOnWithoutPowerOffDoesNothing) {
  start();
  app.log.clear();
  // The first power-on has no power-off before it and must not activate the application a second
  // time. After a real off and on, one of each is logged.
  send(WM_QVPOWER, 1, 0);
  EXPECT_EQ(app.count("Activate1"), 0);
  send(WM_QVPOWER, 0, 0);
  send(WM_QVPOWER, 1, 0);
  EXPECT_EQ(app.count("Activate0"), 1);
  EXPECT_EQ(app.count("Activate1"), 1);
}

TEST_F(Window, FullScreenHidesAndShowsTheShellInOneCallEach) {
  start();
  QVHeadlessClearCalls();
  EXPECT_EQ(QVSetFullScreen(1), 0);
  EXPECT_TRUE(QVIsFullScreenApplied());
  QVLeaveFullScreen();
  EXPECT_FALSE(QVIsFullScreenApplied());
  std::vector<uintptr_t> flags;
  for (const auto& c : QVHeadlessCalls())
    if (c.name == "SHFullScreen") flags.push_back(c.a);
  // 0x2A joins SHFullScreen's hide bits for the task bar, the input panel button and the start
  // icon (2, 8 and 0x20), and 0x15 the matching show bits (1, 4 and 0x10), so each change takes a
  // single call.
  EXPECT_EQ(flags, (std::vector<uintptr_t>{0x2A, 0x15}));
  // Nested leave and restore, as dialogs of the application use it.
  QVSetFullScreen(1);
  // 0 leaves full screen and remembers the state, 2 restores the remembered one. The levels nest:
  // the first restore returns to the inner state, which was already not full screen, and only the
  // second brings full screen back.
  EXPECT_GE(QVPushPopFullScreen(nullptr, 0), 0);
  EXPECT_GE(QVPushPopFullScreen(nullptr, 0), 0);
  EXPECT_FALSE(QVIsFullScreenApplied());
  EXPECT_GE(QVPushPopFullScreen(nullptr, 2), 0);
  EXPECT_FALSE(QVIsFullScreenApplied());
  EXPECT_GE(QVPushPopFullScreen(nullptr, 2), 0);
  EXPECT_TRUE(QVIsFullScreenApplied());
}

TEST_F(Window, MenuBarCallbackRunsOnlyForAMenuBarThatWasMade) {
  // The callbacks below are lambdas without captures, so they reach these values through static
  // storage. Statics outlive a pass of the loop and are therefore set again in each.
  static int calls = 0;
  static int16_t menuBarId = 0;
  for (int16_t id : {int16_t(0), int16_t(7800)}) {
    QVHeadlessReset();
    QVCoreReset();
    SetUp();
    calls = 0;
    menuBarId = id;
    callbacks.AppGetInfo = [](QVStartupConfig* c) -> QVStatus {
      c->classNameStringId = 1;
      c->titleStringId = 2;
      c->menuBarId = menuBarId;
      c->menuBarCallback = [](HWND) -> QVStatus { return QVStatus(++calls); };
      return 0;
    };
    QVSetAppCallbacks(&callbacks);
    // The start-up configuration is filled from the new callback before start() reads the menu bar
    // id from it.
    EXPECT_GE(qvapp::GetInfo(&g_startupConfig), 0);
    start();
    EXPECT_EQ(QVHeadlessCallCount("SHCreateMenuBar"), id > 0 ? 1u : 0u) << id;
    EXPECT_EQ(calls, 0) << id << ": a desktop has no soft keys, so no menu bar exists";
    EXPECT_EQ(g_instance.menuBar, nullptr) << id;
  }
}

TEST_F(Window, OrientationChoiceRotatesOnlyWhenTheDisplayDoesNotSuit) {
  struct Case {
    const char* name;
    int dmdo;  // faked display; -1: cannot rotate
    int32_t w, h;
    QVStatus answer;
    uint32_t after;  // orientation afterwards
  };
  // 2 means the display already suits and is left alone, 1 that a rotation was asked for, whether
  // or not it worked: the last row answers 1 and the orientation is still 0. Either landscape, 2
  // or 4, suits a wide mode, and a square mode suits as it is. The row that cannot rotate must
  // stay last, because the check after the loop reads the state it leaves.
  const Case cases[] = {
      {"landscape mode, display at 90", DMDO_90, 320, 240, 2, 2},
      {"landscape mode, display at 270", DMDO_270, 320, 240, 2, 4},
      {"portrait mode, display at 0", DMDO_0, 240, 320, 2, 1},
      {"square mode", DMDO_0, 240, 240, 2, 1},
      {"landscape mode, display at 0", DMDO_0, 320, 240, 1, 2},
      {"portrait mode, display at 90", DMDO_90, 240, 320, 1, 1},
      {"landscape mode, no rotation", -1, 320, 240, 1, 0},
  };
  for (const Case& c : cases) {
    QVHeadlessReset();
    QVCoreReset();
    SetUp();
    QVHeadlessFakeOrientation(c.dmdo);
    start();
    QVHeadlessFocus(true);
    // Of the two landscape orientations this is the one to rotate to, so the row starting from
    // DMDO_0 ends at 2.
    QVSetLandscapeOrientation(2);
    EXPECT_EQ(QVChooseOrientation(c.w, c.h), c.answer) << c.name;
    EXPECT_EQ(QVGetOrientation(), c.after) << c.name;
  }
  // An unknown display is asked for portrait; the refusal leaves that as the required one,
  // so a later display reset asks again.
  EXPECT_EQ(g_instance.requiredOrientation, 1u);
}

TEST_F(Window, InputPanelSettingChangeRedrawsAndOtherSettingsDoNot) {
  start();
  const struct {
    WPARAM setting;
    int redraws;
  } cases[] = {{SPI_SETSIPINFO, 1}, {SPI_SETSIPINFO + 1, 0}, {0, 0}};
  // The neighbouring value shows that the setting is matched exactly and not as a range or a
  // non-zero test.
  for (const auto& c : cases) {
    app.log.clear();
    send(WM_SETTINGCHANGE, c.setting, 0);
    EXPECT_EQ(app.count("Redraw"), c.redraws) << "setting " << c.setting;
  }
}

TEST_F(Window, SuspendAndResumeTouchTheFrameTimerOnlyWithAFrameInterval) {
  struct Case {
    const char* name;
    int16_t interval;
    bool timerBefore;
    uint8_t active;
    bool timerAfter;
  };
  const Case cases[] = {
      {"suspend at interval 5 stops the timer", 5, true, 0, false},
      {"suspend without an interval leaves the timer alone", -1, true, 0, true},
      {"resume at interval 5 starts the timer", 5, false, 1, true},
      {"resume without an interval starts nothing", -1, false, 1, false},
      {"resume at interval 0 starts nothing", 0, false, 1, false},
  };
  for (const Case& c : cases) {
    QVHeadlessReset();
    QVCoreReset();
    SetUp();
    start();
    HWND w = QVGetMainWindow();
    // start() may have set the timer itself, so both branches force the state the case begins
    // with.
    if (c.timerBefore)
      SetTimer(w, QV_FRAME_TIMER_ID, QV_FRAME_TIMER_MS, nullptr);
    else
      KillTimer(w, QV_FRAME_TIMER_ID);
    // Changed only after start(), so that the interval affects the suspend or resume under test
    // and not the start-up.
    g_coreUnsavedPrefs.frameInterval = c.interval;
    app.log.clear();
    EXPECT_GE(QVActivate(c.active), 0);
    EXPECT_EQ(app.count(c.active ? "Activate1" : "Activate0"), 1) << c.name;
    app.windowMessages.clear();
    // The timer is not queried; it counts as running if a WM_TIMER arrives within 200 ms of
    // virtual time. Messages recorded earlier are cleared first, since they would count as well.
    pumpUntil(QVHeadlessNow() + 200);
    const bool timer = std::count(app.windowMessages.begin(), app.windowMessages.end(), UINT(WM_TIMER)) > 0;
    EXPECT_EQ(timer, c.timerAfter) << c.name;
  }
}
