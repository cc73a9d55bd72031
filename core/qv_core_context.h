// The core library's mutable state in one object. The library is written against globals, and
// keeps them: each global name is a reference bound to its member here (bound at load time, so
// no start-up order matters), and the function bodies use the names as before. Gathering them
// lets QVCoreReset put every part back to its start value at once, so one process (a test
// program) can run many start-ups.
//
// What stays outside, and why:
// - constant tables (colours, JPEG tables, the rotation table): never written;
// - the install key's mutex (qv_database_core.cpp): a lock is not state, and replacing it while
//   a reader holds it would break the reader.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/qv_types.h"
#include "core/qv_app.h"
#include "core/qv_blit.h"
#include "core/qv_blob.h"
#include "core/qv_controls.h"
#include "core/qv_font.h"
#include "core/qv_modes.h"
#include "core/qv_plane.h"
#include "core/qv_prefs.h"
#include "core/qv_resource.h"
#include "core/qv_rows565.h"
#include "core/qv_screen.h"
#include "core/qv_sound.h"
#include "core/qv_startup.h"
#include "core/qv_strings.h"
#include "core/qv_system.h"
#include "core/qv_window.h"
#include "platform/qv_wintypes.h"

class AuAudioDevice;
class AuSongPlayer;
class CQVResourceDatabase;

// The platform objects behind the planes outside the plane table, and the memory contexts.
struct QVScreenObjects {
  HBITMAP screenBitmap = nullptr;
  HBITMAP scaledBitmap = nullptr;
  HDC drawDC = nullptr;    // the back buffer is selected into it
  HDC scaledDC = nullptr;  // the scaled plane
  HDC borderDC[2] = {nullptr, nullptr};
  HDC spareDC = nullptr;
  HDC paintDC = nullptr;
};

// Full screen as requested, as managed by the library and as applied to the window.
struct QVFullScreenState {
  uint8_t requested = 0, managed = 0, applied = 0;
  uint8_t nesting = 0, nestedRequest = 0;
  RECT fullRect{}, workArea{};
};

// The start-up record as WinMain finds it before the application fills it: empty but for the
// library's creator code and its full-screen nesting call.
inline QVStartupConfig QVDefaultStartupConfig() {
  QVStartupConfig c;
  std::memset(&c, 0, sizeof c);  // as WinMain clears it, padding included
  c.creatorCode = QV_DEFAULT_CREATOR;
  c.fullScreenNest = QVPushPopFullScreen;
  return c;
}

struct QVCoreContext {
  // ---- life cycle (qv_startup.cpp, qv_app.cpp)
  QVInstanceData instance{};
  QVStartupConfig startupConfig = QVDefaultStartupConfig();
  QVAppCallbacks callbacks{};
  uint32_t poweredOn = 1;  // the power message's state

  // ---- preferences (qv_prefs.cpp): the store and the core blocks
  QVCoreUnsavedPrefs unsavedPrefs{10, -1, 512, 512};
  QVCoreSavedPrefs savedPrefs{};
  std::unique_ptr<CQVResourceDatabase> prefsStore;

  // ---- databases, strings, system (qv_database_core.cpp, qv_strings.cpp, qv_system.cpp)
  std::u16string installKey = u"SOFTWARE\\Apps\\Vantaro Zelvo";
  std::atomic<QVStringLoader> stringLoader{nullptr};
  uint32_t randomState = 1;  // the built-in generator's state
  QVRandomFunc randomFn = nullptr;
  void* randomUser = nullptr;
  int64_t deviceType = -1;  // cached; -1 until first asked

  // ---- graphics: modes, planes, screen, sprite clip, blobs, fonts
  uint16_t graphicsMode = QV_GRAPHICS_MODE_NONE;
  int16_t screenDepth = 16;
  QVPlane* drawPlane = nullptr;
  QVPlane* planeTable = nullptr;  // malloc'd by QVCreatePlaneTable
  uint16_t planeTableCount = 0;
  QVSize16 windowSize = {0, 0};
  QVRect graphicsRect = {0, 0, 240, 268};
  QVRect screenRect = {0, 0, 240, 268};
  QVRect borderRects[4] = {};
  uint32_t borderColour = 0;
  uint16_t borderPlanes[2] = {65535, 65535};
  uint8_t directPixels = 0;
  QVPlane screenPlane = {};
  QVPlane windowPlane = {};
  QVPlane scaledPlane = {};
  QVScreenObjects screenObjects;
  QVSpriteClip spriteClip = {0, {0, 0, 0, 0}};
  QVBlob** blobMap = nullptr;  // new[] by QVStartGraphicsBlob
  uint16_t blobMapCount = 0;
  QVBlobSet** blobSetList = nullptr;  // new[] by QVStartGraphicsBlob, owns its sets
  uint16_t blobSetListCount = 0;
  uint8_t blobClipMode = 1;
  QVRect blobClipRect = {0, 0, 0, 0};
  // The RGB565 row kernels (qv_rows565.h); a test may pick another form.
  const QVRows565* rows565 = QVRows565Best();
  HFONT* fontTable = nullptr;  // new[] by QVStartFont, owns its fonts
  HFONT fontStack[QV_FONT_STACK_DEPTH] = {};
  int16_t fontDepth = 0;

  // ---- hardware keys (qv_controls.cpp): the key-state source a test may replace
  QVKeyStateFunc keyStateSource = nullptr;

  // ---- sound and music (qv_sound.cpp, qv_music.cpp)
  AuAudioDevice* soundDevice = nullptr;  // owned
  QVSampleTable sampleTable;             // made by QVStartSound, owns its samples
  uint32_t sampleReloads = 0;            // reloads that emptied the table (qv_resource_samples.cpp)
  uint16_t volumeScale = 64;
  AuSongPlayer* corePlayer = nullptr;  // owned

  // ---- the main window (qv_window_screen.cpp, qv_wndproc.cpp)
  QVFullScreenState fullScreen;
  uint32_t inputModeKept = 0;
  QVPoint16 windowOrigin = {0, 0};
  uint8_t scalingOn = 0;
  int32_t presentScale = 2048;
  long framesBeforeClose = 0;
  long framesRun = 0;
  HDC paintDC = nullptr;
  uint32_t inputMode = 0;
  uint32_t powerStop = 0;

  // ---- resources (qv_resource.cpp). Last, so that it is destroyed first, while the sample
  // table that it empties before freeing its sources (the samples point into their data) is
  // still there.
  CQVResourceManager resources;
};

// The one context. QVCoreReset (qv_startup.h) frees what it owns, in the order the parts need,
// then builds it afresh in place, so every name bound to a member keeps referring to it.
extern QVCoreContext g_core;
