// The platform layer's own calls beside the device API: the backend choice, the one tick
// source, the executable's compiled-in resources and the single-instance lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/qv_win.h"

// 1 when the headless backend runs (VZ_BACKEND=headless, or a test driver reset).
int QVPlatformIsHeadless();
// "sdl" or "headless".
const char* QVPlatformBackendName();
// Chooses the backend ("sdl" or "headless") in place of VZ_BACKEND; for tests and tools.
// Only before the first window is created.
void QVPlatformSelectBackend(const char* name);

// The tick source every clock read goes through (GetTickCount, timers, Sleep): milliseconds,
// 64-bit so a division never meets a 32-bit wrap. sdl: a monotonic clock from the first read;
// headless: the virtual clock.
uint64_t QVPlatformTickMs();
// Replaces the tick source (null restores the backend's own). Timers then follow it too.
typedef uint64_t (*QVTickSourceFn)(void* user);
void QVPlatformSetTickSource(QVTickSourceFn fn, void* user);

// Called (on the window thread) each time the headless virtual clock moves, with the new time;
// the null audio sink pulls its audio from here. Never called on the sdl backend.
typedef void (*QVClockListenerFn)(void* user, uint64_t nowMs);
void QVPlatformAddClockListener(QVClockListenerFn fn, void* user);
void QVPlatformRemoveClockListener(QVClockListenerFn fn, void* user);

// The executable's string table and icon, registered by the program at start.
struct QVExeStringEntry {
  uint16_t id;
  const char16_t* text;
};
// The table is copied.
void QVPlatformSetExecutableStrings(const QVExeStringEntry* entries, size_t count);
// The icon with this id: w x h pixels, 0xAARRGGBB, row by row (copied). LoadIconW answers it
// and the sdl window shows it.
void QVPlatformSetExecutableIcon(uint16_t id, int w, int h, const uint32_t* argb);

// The single-instance lock for a window class: an advisory lock (flock) on a file in the save
// folder, held until the process ends or QVPlatformReleaseInstanceLock. Answers 1 when this
// process holds it (now or already), 0 when another process does, -1 when the file cannot be
// opened or locked (a save folder that is missing, not a folder, or refuses new files).
// FindWindowW takes it the first time it looks for a top-level window of that class; when
// the lock cannot be had it answers null with the last error ERROR_ACCESS_DENIED.
int QVPlatformAcquireInstanceLock(LPCWSTR className);
void QVPlatformReleaseInstanceLock();
// True when this process holds the lock of that class (taken by FindWindowW or the call above).
bool QVPlatformHoldsInstanceLock(LPCWSTR className);
// The lock file's path for a class name (save folder + "/" + name + ".lock").
// The name is the class name with every character other than a letter or digit as '_'.
void QVPlatformInstanceLockPath(LPCWSTR className, char* out, size_t outSize);

// Writes the main window's framebuffer to VZ_SCREENSHOT when that is set (once; done also when
// the main window is destroyed and at process exit).
void QVPlatformWriteScreenshot();
