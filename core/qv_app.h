// The core library's view of the application: the start-up configuration record that the
// application fills at the very start, the window-message record, and the table of callbacks
// through which the library drives the application (replaceable, so tests run fakes).
#pragma once

#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

// Full-screen nesting callback (window, code): code 0 leaves full screen (outermost first),
// code 2 restores it. The library puts its own QVPushPopFullScreen here before AppGetInfo.
typedef QVStatus (*QVFullScreenNestFunc)(HWND window, int32_t code);
// Called once with the menu-bar window right after the menu bar was created.
typedef QVStatus (*QVMenuBarFunc)(HWND menuBar);

constexpr int QV_MENUBAR_WINDOWS = 10;
constexpr int QV_MUSIC_FOLDER_UNITS = 128;

// Filled by the application through AppGetInfo; cleared by WinMain before that. Lives only in
// memory (never stored), so pointer fields are pointer-sized.
struct QVStartupConfig {
  uint16_t numberListStringId;          // blank-separated numbers for the high-score service
  QVFullScreenNestFunc fullScreenNest;  // the library's QVPushPopFullScreen, for the application
  int16_t highscoreDivisor;             // 0 counts as 1
  uint8_t highscoreTableVersion;
  uint8_t highscoreEncodingVersion;
  uint16_t installKeyStringId;  // registry key of the database and music folders
  uint16_t secondKeyStringId;   // loaded into the instance record; read by nothing
  uint16_t iconId;              // icon of the window class
  uint16_t acceleratorId;       // accelerator table of the message loop
  uint16_t classNameStringId;   // window class name
  uint16_t titleStringId;       // window title; names the preferences database "%s-Settings"
  int16_t menuBarId;            // soft-key menu bar made with the window; <= 0: none
  HWND menuBarWindows[QV_MENUBAR_WINDOWS];
  uint32_t creatorCode;      // names and selects the application's databases
  uint16_t blobMapSize;      // 0 means 64
  uint16_t blobSetListSize;  // 0 means 32
  uint16_t planeTableSize;   // 0 means 32
  uint16_t borderColour;     // colour index of the letterbox border
  QVMenuBarFunc menuBarCallback;
  WCHAR musicFolder[QV_MUSIC_FOLDER_UNITS];  // empty: none
};

// The library's creator code until the application sets its own.
constexpr uint32_t QV_DEFAULT_CREATOR = QV_FOURCC('x', 'M', 'k', 'R');

extern QVStartupConfig& g_startupConfig;

// Every window message as the window procedure passes it to AppOnWindowMessage and
// AppOnMessageDone.
struct QVWindowMessage {
  HWND window;
  uint32_t message;
  uint32_t wParam;
  int32_t lParam;
};

// Pen event types of AppOnPenEvent.
enum : uint16_t {
  QVPEN_UP = 0,
  QVPEN_DOWN = 1,
  QVPEN_MOVE = 2,        // moved with the left button (or both) held
  QVPEN_RIGHTMOVE = 16,  // moved with only the right button held
};

// The application's callbacks. Each answers a QVStatus; 1 handled, 2 not handled. A null
// entry behaves as an application that answers 2 (0 for AppOnCommand, ignored elsewhere).
struct QVAppCallbacks {
  QVStatus (*AppGetInfo)(QVStartupConfig* config);                 // answer ignored
  QVStatus (*AppStart)();                                          // negative: the start fails with it
  QVStatus (*AppStop)();                                           // answer ignored
  QVStatus (*AppOnTick)();                                         // negative: the frame is not counted
  QVStatus (*AppOnPenEvent)(uint16_t type, int16_t x, int16_t y);  // design units
  QVStatus (*AppOnWindowMessage)(QVWindowMessage* msg);            // 1: consumed
  QVStatus (*AppOnKeyEvent)(uint16_t key, uint16_t a, uint16_t b);
  QVStatus (*AppOnCommand)(uint16_t command);  // non-zero: handled
  QVStatus (*AppOnActivate)(uint8_t active);   // 1 resume, 0 suspend
  QVStatus (*AppOnRedraw)();
  QVStatus (*AppOnScreenChanged)();
  QVStatus (*AppOnFirstRun)();              // negative: the start fails with it
  QVStatus (*AppOnError)(QVStatus status);  // 2: the library shows its own alert
  QVStatus (*AppOnMessageDone)(QVWindowMessage* msg);
};

// Replaces the table the library calls (the table is copied; null clears it, so every
// callback answers as absent). The program sets the framework's table before WinMain.
void QVSetAppCallbacks(const QVAppCallbacks* callbacks);
const QVAppCallbacks& QVGetAppCallbacks();

// The callbacks under their fixed names, as the application framework defines them; the
// program's entry builds the table from these.
[[nodiscard]] QVStatus AppGetInfo(QVStartupConfig* config);
[[nodiscard]] QVStatus AppStart();
[[nodiscard]] QVStatus AppStop();
[[nodiscard]] QVStatus AppOnTick();
[[nodiscard]] QVStatus AppOnPenEvent(uint16_t type, int16_t x, int16_t y);
[[nodiscard]] QVStatus AppOnWindowMessage(QVWindowMessage* msg);
[[nodiscard]] QVStatus AppOnKeyEvent(uint16_t key, uint16_t a, uint16_t b);
[[nodiscard]] QVStatus AppOnCommand(uint16_t command);
[[nodiscard]] QVStatus AppOnActivate(uint8_t active);
[[nodiscard]] QVStatus AppOnRedraw();
[[nodiscard]] QVStatus AppOnScreenChanged();
[[nodiscard]] QVStatus AppOnFirstRun();
[[nodiscard]] QVStatus AppOnError(QVStatus status);
[[nodiscard]] QVStatus AppOnMessageDone(QVWindowMessage* msg);

// The library's calls into the table (null entries answer as described above).
namespace qvapp {
[[nodiscard]] QVStatus GetInfo(QVStartupConfig* config);
[[nodiscard]] QVStatus Start();
[[nodiscard]] QVStatus Stop();
[[nodiscard]] QVStatus OnTick();
[[nodiscard]] QVStatus OnPenEvent(uint16_t type, int16_t x, int16_t y);
[[nodiscard]] QVStatus OnWindowMessage(QVWindowMessage* msg);
[[nodiscard]] QVStatus OnKeyEvent(uint16_t key, uint16_t a, uint16_t b);
[[nodiscard]] QVStatus OnCommand(uint16_t command);
[[nodiscard]] QVStatus OnActivate(uint8_t active);
[[nodiscard]] QVStatus OnRedraw();
[[nodiscard]] QVStatus OnScreenChanged();
[[nodiscard]] QVStatus OnFirstRun();
[[nodiscard]] QVStatus OnError(QVStatus status);
[[nodiscard]] QVStatus OnMessageDone(QVWindowMessage* msg);
}  // namespace qvapp
