// The application object and the callbacks over it: start-up order with the load screen,
// clean-up after a failed or repeated start, the frame step's early answers, focus and quit,
// and the restart that only a turned display (never a desktop resize) asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qv_modes.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_startup.h"
#include "core/qv_window.h"
#include "platform/qv_headless.h"
#include "platform/qv_platform.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_audio_manager.h"
#include "qvf/qvf_callbacks.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_load_screen.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_resource_manager.h"
#include "tests/qvf/gfx_test_env.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// Runs the application object and its callbacks against a headless window and checks what happens
// in which order. TestApp and RecordingLoadScreen write short lines to one shared log, which the
// fixture points at its own vector for the length of a test. SetUp makes the window, graphics and
// art, the test starts, runs and stops an application on top of them, and TearDown takes
// everything apart. An application on the heap goes into g_app and is deleted by AppStop or
// TearDown; the others live on the test's stack.
std::vector<std::string>* g_log = nullptr;
void Log(const std::string& s) {
  // Outside a running test g_log is null and the line is dropped, so clean-up code may still call
  // this.
  if (g_log) g_log->push_back(s);
}

class RecordingLoadScreen : public CQVFLoadScreen {
 public:
  explicit RecordingLoadScreen(CQVFObject* parent) : CQVFLoadScreen(parent) {}
  void draw() override { Log("draw " + std::to_string(currentStep()) + "/" + std::to_string(stepCount())); }
  QVStatus load() override {
    Log("load");
    return loadAnswer;
  }
  QVStatus unload() override {
    Log("unload");
    return 0;
  }
  QVStatus loadAnswer = 0;
};

QVFLayoutTable g_table = [] {
  QVFLayoutTable t{};
  t.entries[QVF_LAYOUT_DESIGN_WIDTH] = 240;
  t.entries[QVF_LAYOUT_DESIGN_HEIGHT] = 320;
  return t;
}();

// An application whose game-side operations log and answer what the test sets.
class TestApp : public CQVFApplication {
 public:
  uint16_t getScreenModes(const QVScreenMode** table) override {
    // One mode, code 68 at 240 by 320. The fixture's art carries the same code, and without that
    // art the start fails.
    static const QVScreenMode kModes[] = {{68, 16, 240, 320, 0, 0, 0}};
    Log("modes");
    *table = kModes;
    return 1;
  }
  QVStatus registerFactories() override {
    Log("factories");
    return CQVFApplication::registerFactories();
  }
  const QVFLayoutTable* selectLayoutTable(uint16_t code) override {
    Log("layout " + std::to_string(code));
    return noTable ? nullptr : &g_table;
  }
  void preFrame() override { Log("preFrame"); }
  QVStatus frameUpdate() override {
    Log("update");
    return updateAnswer;
  }
  QVStatus startUp() override {
    Log("startUp");
    // Fails before the base start-up has made anything, and counts down so that a later try
    // succeeds: 1 gives one failure, then a normal start.
    if (failStartUps > 0) {
      --failStartUps;
      return report(".\\test_app", __LINE__, QVSTATUS_NOMEMORY);
    }
    return CQVFApplication::startUp();
  }
  QVStatus shutDown() override {
    Log("shutDown");
    return CQVFApplication::shutDown();
  }
  void drawFrame() override {
    Log("drawFrame");
    CQVFApplication::drawFrame();
  }
  void reportError(const char* source, int, QVStatus status) override {
    // The source line is left out, so the expected text does not change when the reporting code
    // moves.
    Log(std::string("report ") + source + " " + std::to_string(status));
  }
  // Keeps a plain pointer. A load screen declared after the application on the stack is destroyed
  // before it, so a test sets null here before the application's destructor runs its shut-down.
  void setLoadScreen(CQVFLoadScreen* ls) { m_loadScreen = ls; }

  bool noTable = false;
  QVStatus updateAnswer = 0;
  int failStartUps = 0;
};

class Application : public ::testing::Test {
 protected:
  // A headless window, the core's graphics and a resource source that has the 240x320 art,
  // as the core's start-up levels leave them for the application.
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    g_log = &log;
    WNDCLASSW wc{};
    wc.lpfnWndProc = vzgfx::PlainWindow;
    wc.lpszClassName = u"VZAppTest";
    RegisterClassW(&wc);
    g_instance.mainWindow = CreateWindowW(u"VZAppTest", u"A", WS_VISIBLE, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                                          nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(g_instance.mainWindow, nullptr);
    ASSERT_EQ(QVStartGraphics(), QVSTATUS_OK);
    QVGetResourceManager()->reset();
    source = new vzgfx::MemorySource;
    if (withArt) source->put(QVRES_AGML, 0, vzgfx::ModeList({68}));
    // Ownership passes to the manager here, so source dangles after the reset in TearDown and the
    // fixture must not delete it.
    ASSERT_EQ(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)), QVSTATUS_OK);
  }
  void TearDown() override {
    // Detached first, so cleaning up a left-over application adds nothing to the log. The
    // application then goes before the graphics and resources it was started on.
    g_log = nullptr;
    delete g_app;
    g_app = nullptr;
    (void)QVStopGraphics();
    QVGetResourceManager()->reset();
    QVCoreReset();
    QVHeadlessReset();
  }
  bool logged(const std::string& s) const {
    for (const auto& e : log)
      if (e == s) return true;
    return false;
  }
  // As a member it is built before SetUp and outlives TearDown, so both run within the test's
  // directories.
  vztest::ScopedTestDirs dirs{"qvfapp"};
  std::vector<std::string> log;
  vzgfx::MemorySource* source = nullptr;  // owned by the core's resource manager
  bool withArt = true;
};

class ApplicationWithoutArt : public Application {
 protected:
  // The constructor runs before SetUp, which reads withArt; setting it in a test body would be too
  // late.
  ApplicationWithoutArt() { withArt = false; }
};

// Packs message 5, WM_SIZE, with the height in the high word and the width in the low: 320 by 240
// gives 240 * 65536 + 320 = 15728960.
QVWindowMessage SizeMessage(int w, int h) {
  return QVWindowMessage{nullptr, 5, 0, int32_t(uint32_t(h) << 16 | uint32_t(w))};
}

}  // namespace

TEST_F(Application, ConstructionSetsTheFramePaceAndTheApplicationFindsItself) {
  TestApp app;
  EXPECT_EQ(QVGetFrameInterval(), 5);
  EXPECT_EQ(QVGetFrameTimingHint(), 10);
  EXPECT_EQ(app.hasFocus(), 1);
  CQVFObject child(&app);
  EXPECT_EQ(child.findByKind(QVFKIND_APPLICATION), static_cast<CQVFApplication*>(&app));
  // The report answers the status it was given, so a caller can report and return in one
  // statement.
  EXPECT_EQ(app.QVF_REPORT(".\\qvf_application", QVSTATUS_FAILED), QVSTATUS_FAILED);
  EXPECT_TRUE(logged("report .\\qvf_application -1"));
}

TEST_F(Application, StartUpRunsInOrderStepsTheLoadScreenAndShutsDownOnceOrTwice) {
  TestApp app;
  RecordingLoadScreen ls(&app);
  app.setLoadScreen(&ls);
  ASSERT_EQ(app.startUp(), 0);
  // Eight draws mark eight steps. The mode is picked before the layout, since its code 68 selects
  // the table, and the load screen loads right after that, between the draws of steps 4 and 5.
  const std::vector<std::string> expect = {"startUp",  "modes",    "factories", "draw 1/8", "draw 2/8",
                                           "draw 3/8", "draw 4/8", "layout 68", "load",     "draw 5/8",
                                           "draw 6/8", "draw 7/8", "draw 8/8"};
  EXPECT_EQ(log, expect);
  EXPECT_EQ(app.started(), 1);
  EXPECT_EQ(g_layoutTable, &g_table);
  ASSERT_NE(app.metrics(), nullptr);
  ASSERT_NE(app.audioManager(), nullptr);
  ASSERT_NE(app.resources(), nullptr);
  ASSERT_NE(app.graphics(), nullptr);
  EXPECT_EQ(app.metrics()->parent(), &app);
  EXPECT_EQ(app.graphics()->resources(), app.resources());
  EXPECT_EQ(app.screenModeCode(), 68);

  log.clear();
  EXPECT_EQ(app.shutDown(), 0);
  // Shut-down does not count the steps back: five draws repeat 8/8, with the unload after the
  // third.
  const std::vector<std::string> down = {"shutDown", "draw 8/8", "draw 8/8", "draw 8/8",
                                         "unload",   "draw 8/8", "draw 8/8"};
  EXPECT_EQ(log, down);
  EXPECT_EQ(app.metrics(), nullptr);
  EXPECT_EQ(app.audioManager(), nullptr);
  EXPECT_EQ(app.graphics(), nullptr);
  EXPECT_EQ(app.resources(), nullptr);
  app.setLoadScreen(nullptr);
  EXPECT_EQ(app.shutDown(), 0);  // a second shut-down finds nothing left to do
}

TEST_F(Application, FailedStartUpsReportAndLeaveWhatTheShutDownCleansUp) {
  {
    TestApp app;
    // Makes the start fail at the layout choice, when the graphics object exists but the metrics
    // do not.
    app.noTable = true;
    EXPECT_EQ(app.startUp(), QVSTATUS_FAILED);
    EXPECT_TRUE(logged("report .\\qvf_application -1"));
    EXPECT_EQ(app.started(), 0);
    EXPECT_NE(app.graphics(), nullptr);  // made before the failure; the shut-down deletes it
    EXPECT_EQ(app.metrics(), nullptr);
    EXPECT_EQ(app.runFrame(), QVSTATUS_HANDLED);  // not started: nothing runs
    EXPECT_FALSE(logged("preFrame"));
  }  // the destructor's shut-down frees it (ASan watches)
  TestApp app;
  RecordingLoadScreen ls(&app);
  ls.loadAnswer = QVSTATUS_NOMEMORY;
  app.setLoadScreen(&ls);
  EXPECT_EQ(app.startUp(), QVSTATUS_NOMEMORY);
  app.setLoadScreen(nullptr);
}

// One tick for each state. In these rows the tick draws exactly when it answers HANDLED, even
// before start-up; a quit or a failing update skips the drawing. An update answer of 0 becomes
// HANDLED.
TEST_F(Application, RunFrameAnswersByState) {
  struct Case {
    const char* name;
    bool start;
    bool quit;
    QVStatus update;
    QVStatus tickAnswer;
    bool drawn;
    bool updated;
  };
  const Case cases[] = {
      {"before start", false, false, 0, QVSTATUS_HANDLED, true, false},
      {"quit requested", true, true, 0, QVSTATUS_QUIT, false, false},
      {"update ends the frame", true, false, QVSTATUS_HANDLED, QVSTATUS_HANDLED, true, true},
      {"update fails", true, false, QVSTATUS_NODATA, QVSTATUS_NODATA, false, true},
      {"plain frame", true, false, 0, QVSTATUS_HANDLED, true, true},
  };
  for (const Case& c : cases) {
    log.clear();
    // On the heap and handed to g_app, because AppStop deletes it at the end of the row.
    auto* app = new TestApp;
    g_app = app;
    if (c.start) { ASSERT_EQ(app->startUp(), 0) << c.name; }
    app->updateAnswer = c.update;
    if (c.quit) app->requestQuit();
    log.clear();
    EXPECT_EQ(AppOnTick(), c.tickAnswer) << c.name;
    EXPECT_EQ(logged("drawFrame"), c.drawn) << c.name;
    EXPECT_EQ(logged("update"), c.updated) << c.name;
    EXPECT_EQ(logged("preFrame"), c.updated) << c.name;
    EXPECT_EQ(AppStop(), 0) << c.name;
    EXPECT_EQ(g_app, nullptr) << c.name;
  }
}

// Counts the close messages the main window gets, and keeps the window.
static int g_closeMessages = 0;
// Swallows WM_CLOSE, whose default handling destroys the window, so the handle stays valid for the
// rest of the test.
static LRESULT CALLBACK CloseCountingWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    ++g_closeMessages;
    return 0;
  }
  return vzgfx::PlainWindow(hwnd, msg, wParam, lParam);
}

TEST_F(Application, QuitRequestClosesTheWindowUnlessFocusComesFirst) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = CloseCountingWindow;
  wc.lpszClassName = u"VZAppCloseTest";
  RegisterClassW(&wc);
  // Kept to be put back at the end. The counting window takes its place because the close goes to
  // g_instance.mainWindow.
  HWND plain = g_instance.mainWindow;
  g_instance.mainWindow = CreateWindowW(u"VZAppCloseTest", u"C", WS_VISIBLE, 0, 0, CW_USEDEFAULT,
                                        CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(g_instance.mainWindow, nullptr);
  g_closeMessages = 0;
  TestApp app;
  ASSERT_EQ(app.startUp(), 0);
  app.requestQuit();
  EXPECT_TRUE(app.isQuitting());
  // Message 7 is WM_SETFOCUS. Coming between the quit request and the next frame, it withdraws the
  // request and turns full screen on.
  QVWindowMessage focus{nullptr, 7, 0, 0};
  EXPECT_EQ(app.handleWindowMessage(&focus), QVSTATUS_NOTHANDLED);  // no UI consumes it
  EXPECT_EQ(app.quitRequested(), 0);
  EXPECT_EQ(QVIsFullScreen(), 1);
  EXPECT_EQ(app.runFrame(), QVSTATUS_HANDLED);
  EXPECT_EQ(g_closeMessages, 0) << "the focus cancelled the quit";

  log.clear();
  app.redraw();  // started, with graphics: drawn, and the next frame redraws everything too
  EXPECT_TRUE(logged("drawFrame"));
  EXPECT_TRUE(app.graphics()->isFullRedraw());

  // Message 8 is WM_KILLFOCUS: it clears the focus flag and leaves full screen, but does not stand
  // in the way of a later quit.
  QVWindowMessage lost{nullptr, 8, 0, 0};
  EXPECT_GE(app.handleWindowMessage(&lost), 0);
  EXPECT_EQ(app.hasFocus(), 0);
  EXPECT_EQ(QVIsFullScreen(), 0);
  // No focus message comes in between this time, so the next frame sends one close.
  app.requestQuit();
  EXPECT_EQ(app.runFrame(), QVSTATUS_QUIT);
  EXPECT_EQ(g_closeMessages, 1) << "the frame after the quit request closes the window";
  log.clear();
  app.redraw();  // while quitting nothing is drawn; a pen and a key find no UI
  EXPECT_FALSE(logged("drawFrame"));
  EXPECT_EQ(app.handlePen(QVPEN_DOWN, 10, 10), QVSTATUS_NOTHANDLED);
  EXPECT_EQ(app.setActive(0), QVSTATUS_NOTHANDLED);
  app.shutDown();
  DestroyWindow(g_instance.mainWindow);
  g_instance.mainWindow = plain;
}

TEST_F(Application, OnlyATurnedDisplayRestartsAndARestartKeepsTheApplication) {
  TestApp app;
  ASSERT_EQ(app.addTypeFactory("gdtButton", []() -> CQVFObject* { return nullptr; }), 0);
  ASSERT_EQ(app.startUp(), 0);
  const uint32_t factories = app.factoryCount();
  EXPECT_EQ(factories, 15u) << "ours, then the framework's fourteen gadgets";
  QVSetFullScreen(1);
  g_instance.requiredOrientation = 1;  // portrait

  // A desktop window resized: no rotation to tell, so the orientation stays the restored one.
  QVWindowMessage resize = SizeMessage(640, 480);
  // 640 by 480 is landscape while portrait is required, yet with no display rotation to query, no
  // restart is asked for and only full screen is left pending.
  EXPECT_GE(app.handleWindowMessage(&resize), 0);
  EXPECT_EQ(app.restartPending(), 0);
  EXPECT_EQ(app.fullScreenPending(), 1);

  // The display turned to landscape, away from the portrait orientation to restore.
  QVHeadlessFakeOrientation(DMDO_90);
  g_instance.restoreOrientation = 1;
  // The width 240 equals the screen's 240, so this is no turn although the height differs from
  // 320. In the 320 by 240 message further down both sides differ.
  QVWindowMessage sameWidth = SizeMessage(240, 240);
  EXPECT_GE(app.handleWindowMessage(&sameWidth), 0);
  EXPECT_EQ(app.restartPending(), 0) << "a side equal to the screen's does not restart";
  QVWindowMessage turned = SizeMessage(320, 240);
  EXPECT_GE(app.handleWindowMessage(&turned), 0);
  EXPECT_EQ(app.restartPending(), 1);

  // The restart fails once: the frame is not drawn and the next frame tries again.
  app.failStartUps = 1;
  log.clear();
  // A failed restart answers QUIT, but the pending flag stays set, and that is what brings the
  // retry.
  EXPECT_EQ(app.runFrame(), QVSTATUS_QUIT);
  EXPECT_EQ(app.restartPending(), 1);
  // Message 256 is WM_KEYDOWN and 13 is Enter. Input can arrive between a failed restart and its
  // retry, when the shut-down has already removed the services.
  QVWindowMessage key{nullptr, 256, 13, 0};
  EXPECT_EQ(app.handleWindowMessage(&key), QVSTATUS_NOTHANDLED);  // no services, no crash
  EXPECT_EQ(app.handlePen(QVPEN_DOWN, 1, 1), QVSTATUS_NOTHANDLED);

  log.clear();
  EXPECT_EQ(app.runFrame(), QVSTATUS_HANDLED);
  EXPECT_EQ(log[0], "shutDown");
  EXPECT_EQ(log[1], "startUp");
  EXPECT_EQ(app.restartPending(), 0);
  EXPECT_EQ(app.started(), 1);
  EXPECT_NE(app.metrics(), nullptr);
  // The type factories outlive a restart, which appends the framework's again behind them
  // (a name is found at its first factory, so the lookups do not change).
  EXPECT_EQ(app.factoryCount(), factories + 14);
  EXPECT_NE(app.findTypeFactory("gdtButton"), nullptr);
  // One letter short: a name must match in full, not by prefix.
  EXPECT_EQ(app.findTypeFactory("gdtButto"), nullptr);
}

TEST_F(Application, CallbacksAnswerAsAbsentWithoutAnApplication) {
  QVWindowMessage m{nullptr, 5, 0, 0};
  // The first round runs before any application exists, the second after one was made and stopped;
  // the answers must be the same.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round ? "after AppStop" : "before AppStart");
    EXPECT_EQ(AppStop(), 0);
    EXPECT_EQ(AppOnTick(), QVSTATUS_HANDLED);
    EXPECT_EQ(AppOnWindowMessage(&m), QVSTATUS_NOTHANDLED);
    EXPECT_EQ(AppOnMessageDone(&m), QVSTATUS_NOTHANDLED);
    EXPECT_EQ(AppOnPenEvent(QVPEN_DOWN, 1, 2), QVSTATUS_NOTHANDLED);
    EXPECT_EQ(AppOnKeyEvent(13, 0, 0), QVSTATUS_NOTHANDLED);
    EXPECT_EQ(AppOnCommand(1), QVSTATUS_NOTHANDLED);
    EXPECT_EQ(AppOnActivate(1), QVSTATUS_NOTHANDLED);
    EXPECT_EQ(AppOnRedraw(), QVSTATUS_HANDLED);
    EXPECT_EQ(AppOnScreenChanged(), 0);
    EXPECT_EQ(AppOnError(QVSTATUS_NOMEMORY), QVSTATUS_NOTHANDLED);
    EXPECT_EQ(AppOnFirstRun(), QVSTATUS_NOTHANDLED);
    EXPECT_TRUE(log.empty());
    g_app = new TestApp;
    EXPECT_EQ(AppOnScreenChanged(), 0);
    EXPECT_EQ(g_app->restartPending(), 1);
    EXPECT_EQ(AppOnActivate(0), QVSTATUS_NOTHANDLED);
    EXPECT_EQ(AppStop(), 0);
    EXPECT_EQ(g_app, nullptr);
    EXPECT_TRUE(logged("shutDown"));
    // Emptied so that the second round's check for an empty log can hold.
    log.clear();
  }
  const QVAppCallbacks t = QVFAppCallbacks(nullptr, nullptr);
  EXPECT_EQ(t.AppOnTick, &AppOnTick);
  EXPECT_EQ(t.AppOnScreenChanged, &AppOnScreenChanged);
  EXPECT_EQ(t.AppOnMessageDone, &AppOnMessageDone);
  // Without the game's entry points the start and the configuration fail, creating nothing.
  QVStartupConfig config{};
  EXPECT_EQ(t.AppGetInfo(&config), QVSTATUS_FAILED);
  EXPECT_EQ(t.AppStart(), QVSTATUS_FAILED);
  EXPECT_EQ(g_app, nullptr);
}

// The table calls the entry points it was made with: the test's configuration and factory.
int g_factoryCalls = 0;
// The 7 and the icon id are marks: finding both shows that the table passes the argument and the
// answer straight through.
QVStatus FillTestConfig(QVStartupConfig* config) {
  config->iconId = 25;
  return 7;
}
// The count tells a second start that keeps g_app from one that makes another application.
CQVFApplication* CreateTestApp() {
  ++g_factoryCalls;
  return new TestApp;
}
CQVFApplication* CreateNothing() { return nullptr; }

TEST_F(Application, CallbackTableStartsTheApplicationItWasHanded) {
  g_factoryCalls = 0;
  QVAppCallbacks t = QVFAppCallbacks(FillTestConfig, CreateTestApp);
  QVStartupConfig config{};
  EXPECT_EQ(t.AppGetInfo(&config), 7);
  EXPECT_EQ(config.iconId, 25);
  EXPECT_EQ(t.AppStart(), QVSTATUS_OK);
  ASSERT_NE(g_app, nullptr);
  EXPECT_NE(dynamic_cast<TestApp*>(g_app), nullptr);
  EXPECT_TRUE(logged("startUp"));
  EXPECT_EQ(t.AppStart(), QVSTATUS_OK);  // a second start makes no second application
  EXPECT_EQ(g_factoryCalls, 1);
  EXPECT_EQ(t.AppStop(), QVSTATUS_OK);
  EXPECT_EQ(g_app, nullptr);

  // Filled again only after AppStop has cleared g_app; with an application still in place the
  // factory would not be called.
  t = QVFAppCallbacks(FillTestConfig, CreateNothing);
  EXPECT_EQ(t.AppStart(), QVSTATUS_NOMEMORY);  // a factory that answers null: out of memory
  EXPECT_EQ(g_app, nullptr);
}

// Without art for code 68 the mode choice fails before a layout is asked for, so the log has the
// report but no layout line, and the mode code stays at none.
TEST_F(ApplicationWithoutArt, NoScreenModeFailsTheStartWithTheAlertsQuit) {
  TestApp app;
  EXPECT_EQ(app.startUp(), QVSTATUS_QUIT);
  EXPECT_TRUE(logged("report .\\qvf_application -11"));
  EXPECT_FALSE(logged("layout 68"));
  EXPECT_EQ(app.started(), 0);
  EXPECT_EQ(app.screenModeCode(), QV_GRAPHICS_MODE_NONE);
  app.redraw();  // not started: nothing happens
  EXPECT_EQ(app.shutDown(), 0);
  EXPECT_EQ(app.graphics(), nullptr);
}
