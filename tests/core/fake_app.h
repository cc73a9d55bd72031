// A fake application for the core library's life-cycle tests: a callback table that logs
// every call and answers what the test sets, plus a fresh platform, core state and folders.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qv_app.h"
#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "core/qv_window.h"
#include "platform/qv_headless.h"
#include "platform/qv_platform.h"
#include "tests/support/vz_test_dirs.h"

namespace vzfake {

// Records what the core library asks of its application and answers with values that a test can
// change beforehand. The functions from FakeCallbacks capture nothing, so they reach this object
// through g_fake, which CoreFixture points at its own member for the length of a test. Life-cycle,
// key and command events go into log in the order they arrive, while pen events, window messages
// and finished messages have their own fields and leave log readable. A test sets the answers,
// calls run() or the core directly, then reads the records.
struct FakeApp {
  std::vector<std::string> log;
  std::vector<uint32_t> tickTimes;  // QVGetTicks at each AppOnTick
  QVStatus firstRunAnswer = 0, startAnswer = 0, tickAnswer = 0, errorAnswer = QVSTATUS_NOTHANDLED;
  QVStatus windowMessageAnswer = QVSTATUS_NOTHANDLED, commandAnswer = QVSTATUS_NOTHANDLED;
  int16_t startInterval = 5;  // what the application object's construction sets; 0: none
  int closeAfterTicks = 0;    // AppOnTick sends the close message at this frame
  std::vector<std::string> pens;
  std::vector<uint32_t> windowMessages;
  int messagesDone = 0;
  // Compares whole entries, so a key press is found only with its number, as in "Key13".
  int count(const std::string& entry) const {
    int n = 0;
    for (const auto& e : log) n += e == entry;
    return n;
  }
};

// The callbacks use this pointer without a check, so it must be set whenever the core may call
// them. Being inline, it is one variable even if several test files include the header.
inline FakeApp* g_fake = nullptr;

// The table starts zeroed, so a callback not assigned here stays null.
inline QVAppCallbacks FakeCallbacks() {
  QVAppCallbacks t{};
  t.AppGetInfo = [](QVStartupConfig* c) -> QVStatus {
    g_fake->log.push_back("GetInfo");
    // Ids 1 to 3 are the first entries of the string table that CoreFixture installs; the two have
    // to be changed together.
    c->classNameStringId = 1;
    c->titleStringId = 2;
    c->installKeyStringId = 3;
    c->creatorCode = QV_FOURCC('t', 'E', 's', 'T');
    return 0;
  };
  t.AppOnFirstRun = []() -> QVStatus {
    g_fake->log.push_back("FirstRun");
    return g_fake->firstRunAnswer;
  };
  t.AppStart = []() -> QVStatus {
    g_fake->log.push_back("Start");
    // An interval of 0 skips both the timer and the timing hint.
    if (g_fake->startInterval) {
      QVStartTimer(g_fake->startInterval);
      QVSetFrameTimingHint(10);
    }
    return g_fake->startAnswer;
  };
  t.AppStop = []() -> QVStatus {
    g_fake->log.push_back("Stop");
    return 0;
  };
  t.AppOnTick = []() -> QVStatus {
    g_fake->log.push_back("Tick");
    g_fake->tickTimes.push_back(QVGetTicks());
    // The time is already stored, so the size is the number of the current frame: with
    // closeAfterTicks 3 the message goes out in the third tick. Testing for equality sends it
    // once, even if more ticks follow.
    if (g_fake->closeAfterTicks && int(g_fake->tickTimes.size()) == g_fake->closeAfterTicks)
      QVSendCloseMessage();
    return g_fake->tickAnswer;
  };
  t.AppOnPenEvent = [](uint16_t type, int16_t x, int16_t y) -> QVStatus {
    // An entry reads type:x,y, for example "1:10,20".
    g_fake->pens.push_back(std::to_string(type) + ":" + std::to_string(x) + "," + std::to_string(y));
    return QVSTATUS_HANDLED;
  };
  t.AppOnWindowMessage = [](QVWindowMessage* m) -> QVStatus {
    g_fake->windowMessages.push_back(m->message);
    return g_fake->windowMessageAnswer;
  };
  t.AppOnKeyEvent = [](uint16_t key, uint16_t, uint16_t) -> QVStatus {
    g_fake->log.push_back("Key" + std::to_string(key));
    return QVSTATUS_HANDLED;
  };
  t.AppOnCommand = [](uint16_t id) -> QVStatus {
    g_fake->log.push_back("Command" + std::to_string(id));
    return g_fake->commandAnswer;
  };
  t.AppOnActivate = [](uint8_t a) -> QVStatus {
    g_fake->log.push_back("Activate" + std::to_string(a));
    return QVSTATUS_HANDLED;
  };
  t.AppOnRedraw = []() -> QVStatus {
    g_fake->log.push_back("Redraw");
    return QVSTATUS_HANDLED;
  };
  t.AppOnError = [](QVStatus s) -> QVStatus {
    g_fake->log.push_back("Error" + std::to_string(s));
    return g_fake->errorAnswer;
  };
  t.AppOnMessageDone = [](QVWindowMessage*) -> QVStatus {
    ++g_fake->messagesDone;
    return QVSTATUS_HANDLED;
  };
  return t;
}

// Fresh platform (headless), fresh core state, own folders, the fake's string table and table.
class CoreFixture : public ::testing::Test {
 protected:
  // Platform and core are reset before anything is installed, and g_fake is set before the core
  // gets the callbacks that depend on it.
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    g_fake = &app;
    // Static storage keeps the entries valid after SetUp returns, since only a pointer and a count
    // are handed over.
    static const QVExeStringEntry kStrings[] = {
        {1, u"TestClass"},
        {2, u"Test Game"},
        {3, u"SOFTWARE\\Apps\\Test Game"},
        {4005, u"ERROR|No room|There is no room.|Exit"},
        {4006, u"ERROR|Application Error|Internal error.|Exit"},
        {4007, u"ERROR|Heap|No heap.|Exit"},
        {4008, u"ERROR|Storage|No storage.|Exit"},
        {4009, u"ERROR|Graphics database failed|No graphics.|Exit"},
    };
    QVPlatformSetExecutableStrings(kStrings, sizeof kStrings / sizeof kStrings[0]);
    callbacks = FakeCallbacks();
    // Hands over the address of a member, so the table lives until after TearDown.
    QVSetAppCallbacks(&callbacks);
  }
  // g_fake is cleared last, so a callback made during the resets would still find its object.
  void TearDown() override {
    QVCoreReset();
    QVHeadlessReset();
    g_fake = nullptr;
  }
  // Captions of the message boxes shown so far.
  std::vector<std::u16string> alertCaptions() const {
    std::vector<std::u16string> out;
    for (const auto& m : QVHeadlessMessageBoxes()) out.push_back(m.caption);
    return out;
  }
  // Calls the entry point directly, so the whole run takes place inside this call and the test
  // gets the exit code.
  int run() { return WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL); }

  // Declared first, so the folders exist before SetUp runs and outlast the other members.
  vztest::ScopedTestDirs dirs{"core"};
  FakeApp app;
  QVAppCallbacks callbacks{};
};

}  // namespace vzfake
