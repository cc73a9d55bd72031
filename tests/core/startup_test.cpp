// The core library's life cycle on the headless backend: start-up levels and their failures,
// alerts for a failed start, the message loop with paced frames, shut-down, first run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "audio/au_device.h"
#include "core/qv_alert.h"
#include "core/qv_database.h"
#include "core/qv_prefs.h"
#include "core/qv_sound.h"
#include "core/qv_system.h"
#include "tests/core/fake_app.h"

using vzfake::CoreFixture;

namespace {
// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old, m_had = true;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_had)
      setenv(m_name.c_str(), m_old.c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }

 private:
  std::string m_name, m_old;
  bool m_had = false;
};

// A block of the preferences database that a run left on disk.
std::vector<uint8_t> storedBlock(uint32_t key) {
  std::unique_ptr<CQVResourceDatabase> db(QVNewResourceDatabase());
  std::vector<uint8_t> out;
  if (db->open(u"Test Game-Settings", QV_FOURCC('t', 'E', 's', 'T'), QVPREFS_TYPE, 0, 0) != QVSTATUS_OK)
    return out;
  out.resize(db->getResourceSize32(key, 0));
  if (!out.empty()) db->readResource(key, 0, uint16_t(out.size()), out.data());
  (void)db->close();
  return out;
}
}  // namespace

class Startup : public CoreFixture {
 protected:
  // A fresh platform and core for another run in the same folders.
  void restart() {
    QVHeadlessReset();
    QVCoreReset();
    SetUp();
  }
};

TEST_F(Startup, WinMainRunsPacedFramesAndEndsWithZeroOnClose) {
  ScopedEnv frames("VZ_FRAMES", "4");
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(app.tickTimes.size(), 4u);
  for (size_t i = 1; i < app.tickTimes.size(); ++i)
    EXPECT_EQ(app.tickTimes[i] - app.tickTimes[i - 1], 5u) << "frame " << i;
  const std::vector<std::string> head = {"GetInfo", "FirstRun", "Start"};
  ASSERT_GE(app.log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(app.log.begin(), app.log.begin() + 3), head);
  EXPECT_EQ(app.count("Stop"), 1);
  EXPECT_EQ(app.log.back(), "Stop");
  // The first picture is painted before the first frame.
  auto redraw = std::find(app.log.begin(), app.log.end(), "Redraw");
  auto tick = std::find(app.log.begin(), app.log.end(), "Tick");
  EXPECT_LT(redraw, tick);
  EXPECT_EQ(QVGetMainWindow(), nullptr);
  EXPECT_TRUE(QVHeadlessMessageBoxes().empty());
}

TEST_F(Startup, CloseSentDuringAFrameShutsDownBeforeAnotherFrame) {
  app.closeAfterTicks = 2;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(app.count("Tick"), 2);
  EXPECT_EQ(app.count("Stop"), 1);
  EXPECT_EQ(app.log.back(), "Stop");
}

TEST_F(Startup, FailedStartShowsTheStatusAlertStopsOnlyAStartedAppAndKeepsPreferences) {
  struct Case {
    const char* name;
    QVStatus firstRun, start, errorAnswer;
    const char16_t* caption;  // null: no alert
    int stops;
  };
  const Case cases[] = {
      {"first run -2", -2, 0, 2, u"No room", 0},
      {"start -2", 0, -2, 2, u"No room", 1},
      {"start -13", 0, -13, 2, u"Application Error", 1},
      {"start -9", 0, -9, 2, u"Heap", 1},
      {"start -10", 0, -10, 2, u"Storage", 1},
      {"start -7", 0, -7, 2, u"Graphics database failed", 1},
      {"start -17 (no text)", 0, -17, 2, nullptr, 1},
      {"start -11 (quit)", 0, -11, 2, nullptr, 1},
      {"application handles it", 0, -2, 1, nullptr, 1},
  };
  for (const Case& c : cases) {
    vztest::ScopedTestDirs caseDirs("case");
    restart();
    app = vzfake::FakeApp{};
    app.firstRunAnswer = c.firstRun;
    app.startAnswer = c.start;
    app.errorAnswer = c.errorAnswer;
    EXPECT_EQ(run(), 0) << c.name;
    auto boxes = alertCaptions();
    if (c.caption) {
      ASSERT_EQ(boxes.size(), 1u) << c.name;
      EXPECT_EQ(boxes[0], c.caption) << c.name;
      // The frame timer the application armed is gone before the alert waits for the user.
      for (const auto& [window, id] : QVHeadlessMessageBoxes()[0].armedTimers)
        EXPECT_NE(id, UINT_PTR(QV_FRAME_TIMER_ID)) << c.name << ": the frame timer is armed behind the alert";
    } else {
      EXPECT_TRUE(boxes.empty()) << c.name;
    }
    EXPECT_EQ(app.count("Stop"), c.stops) << c.name;
    EXPECT_EQ(app.count("Tick"), 0) << c.name << ": no frame may run around the alert";
    EXPECT_EQ(storedBlock(QVPrefsKey(QVPREFS_CORE_ID, true)).size(), 200u) << c.name;
  }
}

// A sound device that cannot open: level 3 fails after graphics has started.
class UnopenableDevice : public AuAudioDevice {
 public:
  explicit UnopenableDevice(int* deleted) : m_deleted(deleted) {}
  ~UnopenableDevice() override { ++*m_deleted; }
  QVStatus initialise() override { return QVSTATUS_FAILED; }
  QVStatus shutdown() override { return 0; }
  QVStatus setActive(bool) override { return 0; }
  QVStatus playSample(QVSampleData*, uint16_t, int32_t, int32_t*, uint8_t) override {
    return QVSTATUS_FAILED;
  }
  QVStatus stopAll() override { return 0; }
  QVStatus setVolume(int32_t) override { return 0; }
  int16_t getVolume() override { return 0; }
  QVStatus update() override { return 0; }
  int32_t getDeviceType() override { return 0; }
  bool isMultichannel() override { return false; }
  bool isAvailable() override { return false; }
  bool isReserved() override { return false; }

 private:
  int* m_deleted;
};

TEST_F(Startup, LevelFailingBeforeTheApplicationStopsTheLevelsAndCleansUpWhatStarted) {
  int deleted = 0;
  g_soundDevice = new UnopenableDevice(&deleted);
  EXPECT_EQ(run(), 0);
  // Nothing after the failing level ran: no first run, no application start, so no stop.
  EXPECT_EQ(app.count("FirstRun"), 0);
  EXPECT_EQ(app.count("Start"), 0);
  EXPECT_EQ(app.count("Stop"), 0);
  EXPECT_EQ(app.count("Tick"), 0);
  EXPECT_EQ(alertCaptions(), std::vector<std::u16string>{u"Application Error"});
  // The half-started sound part is taken down once; the preferences opened at level 1 are saved.
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(g_soundDevice, nullptr);
  EXPECT_EQ(storedBlock(QVPrefsKey(QVPREFS_CORE_ID, true)).size(), 200u);
  EXPECT_EQ(QVStopApplication(), 0);
  EXPECT_EQ(deleted, 1);
}

TEST_F(Startup, StartStoppedBeforeTheApplicationWritesTheDefaultUnsavedBlock) {
  app.firstRunAnswer = -2;
  run();
  const std::vector<uint8_t> expected = {0x0A, 0x00, 0xFF, 0xFF, 0x00, 0x02,
                                         0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
  EXPECT_EQ(storedBlock(QVPrefsKey(QVPREFS_CORE_ID, false)), expected);
}

TEST_F(Startup, FirstRunCallbackRunsOnceAndItsResultsAreSaved) {
  ScopedEnv lcAll("LC_ALL", nullptr), lcMessages("LC_MESSAGES", nullptr), lang("LANG", "en_GB.UTF-8");
  ScopedEnv frames("VZ_FRAMES", "1");
  run();
  EXPECT_EQ(app.count("FirstRun"), 1);
  std::vector<uint8_t> saved = storedBlock(QVPrefsKey(QVPREFS_CORE_ID, true));
  ASSERT_EQ(saved.size(), 200u);
  EXPECT_EQ(saved[0xAC], 1);
  EXPECT_EQ(saved[0xC4], 2);
  EXPECT_EQ(saved[0xC2] | (saved[0xC3] << 8), 2057);
  EXPECT_EQ(saved[0x98], 3);  // sound mode of a block that could not be read
  // The frame interval the application set is what the unsaved block keeps.
  std::vector<uint8_t> unsaved = storedBlock(QVPrefsKey(QVPREFS_CORE_ID, false));
  ASSERT_EQ(unsaved.size(), 12u);
  EXPECT_EQ(unsaved[2], 5);

  restart();
  app = vzfake::FakeApp{};
  run();
  EXPECT_EQ(app.count("FirstRun"), 0);
  EXPECT_EQ(app.count("Start"), 1);
}

// A preferences file whose requested state is the quit state (256) does not end the next run
// after its first message, and the run stores the initial state in its place.
TEST_F(Startup, AStoredQuitStateNeitherEndsTheNextRunNorIsWrittenBack) {
  ScopedEnv frames("VZ_FRAMES", "3");
  run();
  {
    std::unique_ptr<CQVResourceDatabase> db(QVNewResourceDatabase());
    ASSERT_EQ(db->open(u"Test Game-Settings", QV_FOURCC('t', 'E', 's', 'T'), QVPREFS_TYPE, 0, 0), 0);
    const uint32_t key = QVPrefsKey(QVPREFS_CORE_ID, false);
    std::vector<uint8_t> unsaved(db->getResourceSize32(key, 0));
    ASSERT_EQ(unsaved.size(), 12u);
    db->readResource(key, 0, 12, unsaved.data());
    unsaved[8] = 0x00, unsaved[9] = 0x01;  // requested state 256
    ASSERT_EQ(db->removeResource(key, 0), 0);
    ASSERT_EQ(db->addResource(key, 0, 12, unsaved.data()), 0);
    ASSERT_EQ(db->close(), 0);
  }
  for (int i = 0; i < 2; ++i) {
    restart();
    app = vzfake::FakeApp{};
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(app.count("Tick"), 3) << "run " << i;
    std::vector<uint8_t> unsaved = storedBlock(QVPrefsKey(QVPREFS_CORE_ID, false));
    ASSERT_EQ(unsaved.size(), 12u);
    EXPECT_EQ(unsaved[8] | (unsaved[9] << 8), 512) << "run " << i;
  }
}

// A save folder where the instance lock cannot be made (here a regular file stands where the
// folder should be) fails the start with the internal-error alert; nothing runs or is written.
TEST_F(Startup, ASaveFolderThatCannotHoldTheInstanceLockFailsTheStart) {
  const std::string notAFolder = dirs.root() + "/save-file";
  ASSERT_TRUE(vztest::WriteFile(notAFolder, "a file, not a folder"));
  ScopedEnv save("VZ_SAVE_DIR", notAFolder.c_str());
  ScopedEnv frames("VZ_FRAMES", "2");  // a start that ran on would end after two frames
  testing::internal::CaptureStderr();
  EXPECT_EQ(run(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot open the instance lock " + notAFolder + "/TestClass.lock"), std::string::npos)
      << err;
  EXPECT_EQ(alertCaptions(), std::vector<std::u16string>{u"Application Error"});
  EXPECT_EQ(app.count("Start"), 0);
  EXPECT_EQ(app.count("Tick"), 0);
  EXPECT_FALSE(QVPlatformHoldsInstanceLock(u"TestClass"));
  std::string still;
  ASSERT_TRUE(vztest::ReadFile(notAFolder, &still));
  EXPECT_EQ(still, "a file, not a folder");
}

TEST_F(Startup, ShutDownRunsOnceAndIsSafeWithNothingStarted) {
  EXPECT_EQ(QVStopApplication(), 0);
  EXPECT_EQ(QVStopApplication(), 0);
  EXPECT_EQ(app.count("Stop"), 0);
  EXPECT_FALSE(QVPreferencesOpen());

  restart();
  ASSERT_EQ(QVInitInstance(GetModuleHandleW(nullptr), SW_SHOWNORMAL), 0);
  EXPECT_EQ(QVStopApplication(), 0);
  EXPECT_EQ(QVStopApplication(), 0);
  EXPECT_EQ(app.count("Stop"), 1);
  EXPECT_TRUE(QVIsStopped());
}

TEST_F(Startup, ApplicationThatKeepsTheDefaultCreatorCodeRunsUnderIt) {
  callbacks.AppGetInfo = [](QVStartupConfig* c) -> QVStatus {
    c->classNameStringId = 1;
    c->titleStringId = 2;
    return 0;
  };
  QVSetAppCallbacks(&callbacks);
  app.closeAfterTicks = 1;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(QVGetCreatorCode(), QV_FOURCC('x', 'M', 'k', 'R'));
  std::unique_ptr<CQVResourceDatabase> db(QVNewResourceDatabase());
  EXPECT_EQ(db->open(u"Test Game-Settings", QV_FOURCC('x', 'M', 'k', 'R'), QVPREFS_TYPE, 0, 0), 0);
}

TEST_F(Startup, LevelsOutsideTheTableDoNothing) {
  for (int level : {-1, 0, 6, 7, 8, 10, 99}) {
    EXPECT_EQ(QVStartApplication(level), 0) << level;
    EXPECT_TRUE(app.log.empty()) << level;
  }
}

TEST(StateMailbox, QuitSetsTheFlagAndOtherStatesPassThroughTheWords) {
  QVCoreReset();
  QVRequestState(256);
  EXPECT_EQ(g_instance.quit, 1);
  EXPECT_EQ(g_coreUnsavedPrefs.requestedState, 512u);
  EXPECT_EQ(QVTakeRequestedState(), 0u);
  QVRequestState(7);
  EXPECT_EQ(QVTakeRequestedState(), 7u);
  EXPECT_EQ(QVGetState(), 7u);
  EXPECT_EQ(QVTakeRequestedState(), 0u);
  QVSetState(256);
  EXPECT_EQ(QVGetState(), 7u);
  QVCoreReset();
}

TEST(StatePair, TakeMovesTheRequestOnceAndTestReadsTheCurrentState) {
  struct Step {
    char op;  // 'i' init, 'r' request, 't' take
    uint32_t value;
    bool answer;  // take's answer
    uint32_t current, requested;
    bool pending;
  };
  const Step steps[] = {
      {'i', 512, false, 512, 512, false}, {'t', 0, false, 512, 512, false},
      {'r', 3, false, 512, 3, true},      {'r', 4, false, 512, 4, true},  // a later request replaces it
      {'t', 0, true, 4, 4, false},        {'t', 0, false, 4, 4, false},   // taken once only
      {'r', 4, false, 4, 4, false},       {'i', 7, false, 7, 7, false},
  };
  QVStatePair pair;
  for (const Step& s : steps) {
    bool answer = false;
    if (s.op == 'i') pair.init(s.value);
    if (s.op == 'r') pair.request(s.value);
    if (s.op == 't') answer = pair.take();
    const std::string name = std::string(1, s.op) + std::to_string(s.value);
    EXPECT_EQ(answer, s.answer) << name;
    EXPECT_EQ(pair.current, s.current) << name;
    EXPECT_EQ(pair.requested, s.requested) << name;
    EXPECT_EQ(pair.pending(), s.pending) << name;
  }
  // test reads the current word, not the requested one.
  pair.init(0x0C);
  pair.request(0x01);
  EXPECT_TRUE(pair.test(0x04));
  EXPECT_FALSE(pair.test(0x01));
  EXPECT_FALSE(pair.test(0));
}
