// The message queue's order and timing: posted FIFO before paint before timers, sent messages
// re-entrant, timers coalesced and cheap to re-arm, the headless clock jumping when idle.
#include <gtest/gtest.h>

#include <thread>

#include "platform/qv_platform.h"
#include "tests/platform/win_test_support.h"

using vzplat::Rec;

namespace {

// Runs a recorded window against the headless message queue and checks which message comes out
// next, and at what virtual time. Tests post, send, invalidate or set timers, then take messages
// by hand through Next or let Pump dispatch them to the window procedure, which logs them in the
// shared Rec. A test can put a hook in Rec to answer messages itself. Many tests pump the first
// paint away and clear the log before the part they measure, since creation and that paint would
// otherwise appear in it. Time moves by explicit advances, by Sleep, or by a jump to the next
// timer when the queue is idle.
MSG Next() {
  MSG m{};
  GetMessageW(&m, nullptr, 0, 0);
  return m;
}

}  // namespace

TEST(WinQueue, CreationSendsOnlyCreate) {
  HWND w = vzplat::MakeRecordedWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Rec().Messages(), std::vector<UINT>{WM_CREATE});
  EXPECT_EQ(GetForegroundWindow(), w);
  RECT r;
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 240);
  EXPECT_EQ(r.bottom, 320);
}

// The timer is set first and is long overdue, yet it comes out last: the order follows the kind of
// message, not its age.
TEST(WinQueue, PostedBeforePaintBeforeOneCoalescedTimer) {
  HWND w = vzplat::MakeRecordedWindow();
  SetTimer(w, 1, 10, nullptr);
  PostMessageW(w, WM_USER + 1, 0, 0);
  PostMessageW(w, WM_USER + 2, 0, 0);
  QVHeadlessAdvance(55);  // five periods pass: still one WM_TIMER
  std::vector<UINT> got;
  for (int i = 0; i < 4; ++i) {
    MSG m = Next();
    got.push_back(m.message);
    // Dispatching matters for WM_PAINT: the window has to paint to clear its invalid area, or the
    // paint would stay pending ahead of the timer.
    DispatchMessageW(&m);
  }
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_PAINT, WM_TIMER}));
  EXPECT_EQ(QVHeadlessNow(), 55u);
  // The next one waits a full period from the last delivery: the clock jumps to it.
  MSG m = Next();
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 1u);
  // The late timer was delivered at 55, so the next is due at 55 + 10 = 65, not at the old
  // multiple of 60.
  EXPECT_EQ(QVHeadlessNow(), 65u);
  EXPECT_EQ(m.time, 65u);
}

TEST(WinQueue, TimerRearmWithSamePeriodKeepsSchedule) {
  HWND w = vzplat::MakeRecordedWindow();
  vzplat::Pump(1);  // the first paint
  SetTimer(w, 1, 10, nullptr);
  QVHeadlessAdvance(7);
  SetTimer(w, 1, 10, nullptr);  // every frame does this
  EXPECT_EQ(Next().message, WM_TIMER);
  // Armed at 0 and again at 7 with the same period, the timer still fires at 10. Restarting it
  // would give 17, and a caller that re-arms every few milliseconds would never see it fire.
  EXPECT_EQ(QVHeadlessNow(), 10u);
  SetTimer(w, 1, 30, nullptr);  // a new period restarts the timer
  EXPECT_EQ(Next().message, WM_TIMER);
  // The new period counts from the moment of the call: 10 + 30 = 40.
  EXPECT_EQ(QVHeadlessNow(), 40u);
  KillTimer(w, 1);
  PostMessageW(w, WM_USER, 0, 0);
  EXPECT_EQ(Next().message, WM_USER);
}

TEST(WinQueue, SentMessagesRunAtOnceAndNest) {
  HWND w = vzplat::MakeRecordedWindow();
  Rec().seen.clear();
  Rec().hook = [](HWND h, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
    if (msg == WM_USER + 1) return 100 + SendMessageW(h, WM_USER + 2, wp + 1, 0);
    if (msg == WM_USER + 2) return (LRESULT)wp;
    return -2;
  };
  // The outer handler passes 5 + 1 = 6 to the nested send, gets 6 back and returns 106. No pump is
  // needed, as both run inside this call.
  EXPECT_EQ(SendMessageW(w, WM_USER + 1, 5, 0), 106);
  EXPECT_EQ(Rec().Messages(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  EXPECT_EQ(SendMessageW(nullptr, WM_USER + 1, 0, 0), 0);
}

TEST(WinQueue, PaintComesFromInvalidationAndUpdateWindowPaintsAtOnce) {
  HWND w = vzplat::MakeRecordedWindow();
  vzplat::Pump(1);
  Rec().seen.clear();
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  RECT a{0, 0, 10, 10}, b{20, 30, 40, 50};
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, FALSE);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  PAINTSTRUCT ps;
  BeginPaint(w, &ps);
  // The two invalid areas merge into one bounding box from 0,0 to 40,50: left comes from the first
  // rectangle, bottom from the second.
  EXPECT_EQ(ps.rcPaint.left, 0);
  EXPECT_EQ(ps.rcPaint.bottom, 50);
  EndPaint(w, &ps);
  // BeginPaint and EndPaint have used up the invalid area, so no further paint is due.
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));

  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_EQ(Rec().Messages(), std::vector<UINT>{WM_PAINT});
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  UpdateWindow(w);  // nothing to paint: nothing sent
  EXPECT_EQ(Rec().seen.size(), 1u);
}

TEST(WinQueue, PaintHandlerThatDoesNotPaintIsNotRepeatedForever) {
  HWND w = vzplat::MakeRecordedWindow();
  Rec().hook = [](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == WM_PAINT ? 0 : -2; };
  SetTimer(w, 1, 10, nullptr);
  // The hook answers WM_PAINT without calling BeginPaint, which leaves the area invalid. Pumping
  // three messages must still give one paint and two timers; a paint offered again and again would
  // starve the timer.
  EXPECT_EQ(vzplat::Pump(3), 3);
  EXPECT_EQ(Rec().Messages(true), (std::vector<UINT>{WM_CREATE, WM_TIMER, WM_TIMER}));
}

TEST(WinQueue, TranslateMessageTypesTheDeviceCharacters) {
  struct Case {
    WORD vk;
    WCHAR typed;  // qvChar as the backend set it
    WCHAR want;   // 0: no WM_CHAR
  };
  // With no typed character the virtual key decides, and letters come out in lower case. A typed
  // character wins over the key, as 'A' with Q gives Q, and 0xFFFF suppresses the character
  // altogether.
  const Case cases[] = {
      {VK_BACK, 0, 8}, {VK_TAB, 0, 9},    {VK_RETURN, 0, 13}, {VK_ESCAPE, 0, 27},
      {'A', 0, 'a'},   {'7', 0, '7'},     {VK_SPACE, 0, ' '}, {VK_LEFT, 0, 0},
      {VK_F1, 0, 0},   {'A', u'Q', u'Q'}, {'A', 0xFFFF, 0},   {VK_HOME, 0, 0},
  };
  HWND w = vzplat::MakeRecordedWindow();
  vzplat::Pump(1);
  for (const Case& c : cases) {
    MSG down{};
    down.hwnd = w;
    down.message = WM_KEYDOWN;
    down.wParam = c.vk;
    down.qvChar = c.typed;
    TranslateMessage(&down);
    // Zeroed so that a peek on an empty queue leaves no message from the previous case behind.
    MSG m{};
    bool got = PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) && m.message == WM_CHAR;
    if (c.want) {
      EXPECT_TRUE(got) << "vk " << c.vk;
      EXPECT_EQ(m.wParam, c.want) << "vk " << c.vk;
    } else {
      EXPECT_FALSE(got) << "vk " << c.vk;
    }
  }
}

TEST(WinQueue, CharFromTranslationComesBeforeLaterInput) {
  HWND w = vzplat::MakeRecordedWindow();
  vzplat::Pump(1);
  QVHeadlessKey('B');
  Rec().seen.clear();
  vzplat::Pump(3);
  // The key press queues down and up together, and the character arises only while the down
  // message is being handled. It must still overtake the waiting key-up.
  EXPECT_EQ(Rec().Messages(), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  EXPECT_EQ(Rec().seen[1].wParam, u'b');
  (void)w;
}

TEST(WinQueue, QuitComesAfterPostedMessagesWithItsCode) {
  HWND w = vzplat::MakeRecordedWindow();
  vzplat::Pump(1);
  PostQuitMessage(7);
  // Posted after the quit request and yet delivered before it: quit waits until the posted
  // messages are gone.
  PostMessageW(w, WM_USER, 0, 0);
  MSG m{};
  EXPECT_GT(GetMessageW(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, WM_USER);
  // GetMessageW returns 0 for WM_QUIT, which is what ends an ordinary message loop; the exit code
  // travels in wParam.
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
}

TEST(WinQueue, HeadlessIdleWithNothingToWaitForClosesThenQuits) {
  // The recording window's WM_CLOSE destroys it, whose WM_DESTROY posts the quit.
  vzplat::MakeRecordedWindow();
  EXPECT_EQ(vzplat::Pump(100), 2);  // paint, close (destroy is sent inside it), then WM_QUIT
  EXPECT_EQ(Rec().Messages(true), (std::vector<UINT>{WM_CREATE, WM_CLOSE, WM_DESTROY}));
  EXPECT_EQ(QVHeadlessCallCount("idle-close"), 1u);

  // A window that ignores the close: the loop still ends.
  vzplat::MakeRecordedWindow();
  Rec().hook = [](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT { return msg == WM_CLOSE ? 0 : -2; };
  vzplat::Pump(100);
  EXPECT_EQ(QVHeadlessCallCount("idle-quit"), 1u);
}

TEST(WinQueue, ClockListenersHearEveryMove) {
  HWND w = vzplat::MakeRecordedWindow();
  std::vector<uint64_t> heard;
  auto fn = [](void* user, uint64_t now) { static_cast<std::vector<uint64_t>*>(user)->push_back(now); };
  QVPlatformAddClockListener(fn, &heard);
  SetTimer(w, 1, 25, nullptr);
  vzplat::Pump(2);  // paint, then the timer after a jump to 25
  Sleep(30);
  QVHeadlessAdvance(5);
  // The listener holds a pointer to the local vector, so it has to be removed before the vector
  // goes out of scope.
  QVPlatformRemoveClockListener(fn, &heard);
  QVHeadlessAdvance(5);
  // The idle jump ends at 25, Sleep(30) at 55 and the advance at 60. The last advance, to 65,
  // comes after the removal and is not heard.
  EXPECT_EQ(heard, (std::vector<uint64_t>{25, 55, 60}));
  EXPECT_EQ(GetTickCount(), 65u);
}

TEST(WinQueue, SizeMessagesOnlyForRealSizeChanges) {
  HWND w = vzplat::MakeRecordedWindow();
  Rec().seen.clear();
  // Same size as before, and the next call only moves the window, so neither may send WM_SIZE.
  MoveWindow(w, 0, 0, 240, 320, FALSE);
  SetWindowPos(w, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(Rec().seen.empty());
  MoveWindow(w, 0, 0, 320, 240, FALSE);
  ASSERT_EQ(Rec().seen.size(), 1u);
  EXPECT_EQ(Rec().seen[0].message, WM_SIZE);
  EXPECT_EQ(Rec().seen[0].lParam, MAKELPARAM(320, 240));
  // The reported screen width follows the window's new size.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);

  // A resize from outside (the desktop or a test) is posted, with a repaint.
  Rec().seen.clear();
  QVHeadlessSetClientSize(200, 100);
  vzplat::Pump(2);
  EXPECT_EQ(Rec().Messages(), (std::vector<UINT>{WM_SIZE, WM_PAINT}));
  EXPECT_EQ(Rec().seen[0].lParam, MAKELPARAM(200, 100));
}

TEST(WinQueue, FocusChangesPostActivateAndFocusOnce) {
  HWND w = vzplat::MakeRecordedWindow();
  vzplat::Pump(1);
  Rec().seen.clear();
  QVHeadlessFocus(true);  // already active: nothing
  QVHeadlessFocus(false);
  QVHeadlessFocus(true);
  // Losing and regaining focus gives two messages each, hence four.
  vzplat::Pump(4);
  EXPECT_EQ(Rec().Messages(), (std::vector<UINT>{WM_ACTIVATE, WM_KILLFOCUS, WM_ACTIVATE, WM_SETFOCUS}));
  EXPECT_EQ(Rec().seen[0].wParam, (WPARAM)WA_INACTIVE);
  EXPECT_EQ(Rec().seen[2].wParam, (WPARAM)WA_ACTIVE);
  EXPECT_EQ(GetForegroundWindow(), w);
}

TEST(WinQueue, FilteredWaitIgnoresTimersItCannotDeliver) {
  HWND w = vzplat::MakeRecordedWindow();
  vzplat::Pump(1);
  SetTimer(nullptr, 0, 10, nullptr);  // a thread timer: never for w
  QVHeadlessAdvance(20);
  PostMessageW(w, WM_USER, 0, 0);
  MSG m{};
  // The thread timer is already overdue here, but the filter on w has to pass over it.
  ASSERT_GT(GetMessageW(&m, w, 0, 0), 0);
  EXPECT_EQ(m.message, WM_USER);
  // Nothing more for w: the wait ends instead of spinning on the thread timer.
  GetMessageW(&m, w, 0, 0);
  EXPECT_NE(m.message, WM_TIMER);
}

TEST(WinQueue, DestroyFromInsideDestroyHappensOnce) {
  HWND w = vzplat::MakeRecordedWindow();
  Rec().hook = [](HWND h, UINT msg, WPARAM, LPARAM) -> LRESULT {
    // Destroys the window again while its own WM_DESTROY is running; the nested call must not send
    // a second one.
    if (msg == WM_DESTROY) DestroyWindow(h);
    return -2;
  };
  EXPECT_TRUE(DestroyWindow(w));
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_EQ(Rec().Messages(), (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
  EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 0);  // a stale handle reaches nothing
  EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
}

TEST(WinQueue, AnotherThreadMayPost) {
  HWND w = vzplat::MakeRecordedWindow();
  vzplat::Pump(1);
  std::thread t([w] {
    for (int i = 0; i < 100; ++i) PostMessageW(w, WM_USER + 1, (WPARAM)i, 0);
  });
  // Joining first means all 100 messages are queued before the pump starts, so their numbers in
  // wParam can be compared one by one.
  t.join();
  Rec().seen.clear();
  vzplat::Pump(100);
  ASSERT_EQ(Rec().seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Rec().seen[(size_t)i].wParam, (WPARAM)i);
}
