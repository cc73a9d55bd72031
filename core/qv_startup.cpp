// The program's entry, start-up levels, message loop and shut-down; the state mailbox and
// suspend/resume. Subsystems that are not built yet are skipped at their step; each such
// step is one marked line so its owner wires it in where it stands.
#include "core/qv_startup.h"

#include <cstring>

#include "core/qv_alert.h"
#include "core/qv_core_context.h"
#include "core/qv_database.h"
#include "core/qv_font.h"
#include "core/qv_prefs.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_sound.h"
#include "core/qv_system.h"
#include "core/qv_window.h"
#include "core/qv_window_internal.h"
#include "platform/qv_platform.h"
#include "platform/qv_settings.h"
#include "platform/qv_win.h"

constinit QVInstanceData& g_instance = g_core.instance;

namespace {
// The power message's state. There is no power thread on this platform (no power
// notifications exist), but the private message 0x8001 is handled as on the device.
constinit uint32_t& s_poweredOn = g_core.poweredOn;
}  // namespace

void QVClearLifeCycleState() {
  std::memset(&g_instance, 0, sizeof g_instance);
  std::memset(&g_startupConfig, 0, sizeof g_startupConfig);
  g_startupConfig.creatorCode = QV_DEFAULT_CREATOR;
  g_startupConfig.fullScreenNest = QVPushPopFullScreen;
  QVResetPreferences();
  QVDefaultCoreUnsavedPrefs(&g_coreUnsavedPrefs);
  g_coreSavedPrefs = QVCoreSavedPrefs{};
  s_poweredOn = 1;
  QVResetWindowState();
}

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
  QVClearLifeCycleState();
  g_instance.instance = instance;
  (void)qvapp::GetInfo(&g_startupConfig);  // its answer is not used: the record is what counts
  QVSetFramesBeforeClose(QVSettingGetInt("VZ_FRAMES", 0));

  QVStatus st = QVInitInstance(instance, showCommand);
  INITCOMMONCONTROLSEX icc{8, 0x2000};
  InitCommonControlsEx(&icc);
  if (st < 0) {
    // The application object may already have started the frame timer; stop it so that no
    // frame runs while the alert waits for the user.
    if (g_instance.mainWindow) KillTimer(g_instance.mainWindow, QV_FRAME_TIMER_ID);
    (void)QVOnError(st);        // 1 or 2: whose alert was shown; the start has failed either way
    (void)QVStopApplication();  // always 0
    if (g_instance.mainWindow && IsWindow(g_instance.mainWindow)) DestroyWindow(g_instance.mainWindow);
    return 0;
  }

  HACCEL accel = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(g_startupConfig.acceleratorId));
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!accel || !TranslateAcceleratorW(g_instance.mainWindow, accel, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (g_coreUnsavedPrefs.requestedState == QVSTATE_QUIT || g_instance.quit) {
      (void)QVStopApplication();  // always 0
      if (g_instance.mainWindow && IsWindow(g_instance.mainWindow)) DestroyWindow(g_instance.mainWindow);
    }
  }
  return msg.message == WM_QUIT ? int(msg.wParam) : 0;
}

QVStatus QVInitInstance(HINSTANCE instance, int showCommand) {
  g_instance.instance = instance;
  LoadStringW(instance, g_startupConfig.classNameStringId, g_instance.className, QV_TITLE_UNITS);
  LoadStringW(instance, g_startupConfig.titleStringId, g_instance.title, QV_TITLE_UNITS);
  LoadStringW(instance, g_startupConfig.installKeyStringId, g_instance.installKey, QV_KEY_UNITS);
  LoadStringW(instance, g_startupConfig.secondKeyStringId, g_instance.secondKey, QV_KEY_UNITS);
  if (g_instance.installKey[0]) QVSetDatabaseInstallKey(g_instance.installKey);

  if (QVFindPreviousInstance(g_instance.className, g_instance.title)) return QVSTATUS_ALREADYRUNNING;
  // The look-up takes the single-instance lock in the save folder. A folder where the lock
  // cannot be made cannot hold the preferences or the saves either: running on would lose
  // them and let a second copy start beside this one, so the start fails (alert 4006).
  if (!QVPlatformHoldsInstanceLock(g_instance.className)) return QVSTATUS_FAILED;

  // Fails also when the class exists already (a second start in one process); a class that
  // does not exist makes the CreateWindowW below fail, which is answered.
  (void)QVRegisterWindowClass(instance, g_instance.className);
  HWND window;
  if ((QVGetDeviceType() >> 8) == 4)
    window = CreateWindowW(g_instance.className, g_instance.title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                           GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                           instance, nullptr);
  else
    window = CreateWindowW(g_instance.className, g_instance.title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  if (!window) return QVSTATUS_FAILED;
  g_instance.mainWindow = window;

  for (int level = 0; level <= 9; ++level) {
    QVStatus st = QVStartApplication(level);
    if (st < 0) return st;
  }

  ShowWindow(window, showCommand);
  UpdateWindow(window);
  if (g_instance.menuBar) CommandBar_Show(g_instance.menuBar, TRUE);
  return QVSTATUS_OK;
}

QVStatus QVStartApplication(int level) {
  QVStatus st;
  switch (level) {
    case 1:
      (void)QVOpenPreferences();
      QVLoadCorePrefs();
      QVSeedRandom(QVGetTicks());
      return QVSTATUS_OK;
    case 2: return QVRegisterResourceSources(g_startupConfig.creatorCode);
    case 3:
      st = QVStartGraphics();
      if (st < 0) return st;
      st = QVStartSound();
      if (st < 0) return st;
      return QVSTATUS_OK;
    case 4:
      st = QVStartFont();
      if (st < 0) return st;
      return QVSTATUS_OK;
    case 5:
      if (!g_coreSavedPrefs.firstRunDone) {
        st = qvapp::OnFirstRun();
        if (st < 0) return st;
        g_coreSavedPrefs.firstRunDone = 1;
        QVInitLanguage();
        QVSetLandscapeOrientation(2);
      }
      g_instance.lastFrameTick = QVGetTicks();
      g_instance.started = 1;
      st = qvapp::Start();
      return st < 0 ? st : QVStatus(QVSTATUS_OK);
    case 9:
      if (QVIsFullScreen() && QVGetDeviceType() == 0x403) ShowWindow(g_instance.mainWindow, SW_SHOWNORMAL);
      return QVSTATUS_OK;
    default: return QVSTATUS_OK;
  }
}

QVStatus QVStopApplication() {
  if (g_instance.stopped) return QVSTATUS_OK;
  g_instance.stopped = 1;
  if (g_instance.started) (void)qvapp::Stop();  // the application's shut-down answer is not used
  // Each step below does nothing when its part was never started.
  QVDeleteAllFonts();
  _UnloadSampleResources();
  (void)QVStopGraphics();  // always 0
  if (QVPreferencesOpen()) QVSaveCorePrefs();
  (void)QVClosePreferences();  // answers 0; a write that fails leaves its own trace
  return QVSTATUS_OK;
}

uint8_t QVIsStopped() { return g_instance.stopped; }

uint8_t QVFindPreviousInstance(const WCHAR* className, const WCHAR* title) {
  HWND other = FindWindowW(className, title);
  if (!other) return 0;
  SetForegroundWindow(other);
  return 1;
}

QVStatus QVRegisterWindowClass(HINSTANCE instance, const WCHAR* className) {
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(g_startupConfig.iconId));
  wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = className;
  return RegisterClassW(&wc) ? QVSTATUS_OK : QVSTATUS_FAILED;
}

void QVRequestState(uint32_t state) {
  if (state == QVSTATE_QUIT)
    g_instance.quit = 1;
  else
    g_coreUnsavedPrefs.requestedState = state;
}

void QVSetState(uint32_t state) {
  if (state == QVSTATE_QUIT)
    g_instance.quit = 1;
  else
    g_coreUnsavedPrefs.currentState = state;
}

uint32_t QVGetState() { return g_coreUnsavedPrefs.currentState; }

uint32_t QVTakeRequestedState() {
  if (g_coreUnsavedPrefs.requestedState == g_coreUnsavedPrefs.currentState) return 0;
  g_coreUnsavedPrefs.currentState = g_coreUnsavedPrefs.requestedState;
  return g_coreUnsavedPrefs.currentState;
}

QVStatus QVActivate(uint8_t active) {
  HWND w = g_instance.mainWindow;
  if (!active) {
    if (g_coreUnsavedPrefs.frameInterval > 0 && w) KillTimer(w, QV_FRAME_TIMER_ID);
    (void)QVActivateSound(false);
    return qvapp::OnActivate(0);
  }
  QVStatus answer = qvapp::OnActivate(1);
  (void)QVActivateSound(true);
  if (g_coreUnsavedPrefs.frameInterval >= 1 && w) SetTimer(w, QV_FRAME_TIMER_ID, QV_FRAME_TIMER_MS, nullptr);
  return answer;
}

void QVPowerOff() {
  s_poweredOn = 0;
  (void)QVActivate(0);  // a notification: the game's answer changes nothing here
}

void QVPowerOn() {
  if (s_poweredOn) return;
  s_poweredOn = 1;
  (void)QVActivate(1);  // as above
  QVReapplyFullScreen();
  QVWindowLayoutScreen();
}
