// The sdl backend's presentation. The game composes its own picture at the window's size, so a
// window needs only a copy of it: by default the RGB565 framebuffer is copied (converted when
// the desktop's format differs) into the window's own surface, and only the areas drawn since
// the last present are copied and updated. VZ_RENDERER=accelerated asks for SDL's accelerated
// renderer instead (a texture upload and a render copy), which on a desktop without a GPU
// costs start-up time and memory.
#pragma once

#include <string>
#include <vector>

#include "platform/qv_win.h"

enum class QVSdlPresenter { Surface, Accelerated };

// The presenter a VZ_RENDERER value asks for: "accelerated", or the window surface for an empty
// value or "surface". Any other value is the default too, and *warning then names it.
QVSdlPresenter QVSdlPresenterFromSetting(const std::string& value, std::string* warning);

// The presenter VZ_RENDERER asks for, read as each window opens (a bad value is named on
// stderr, once for each bad value).
QVSdlPresenter QVSdlPresenterSetting();

// What the last present of a window did, for tests: the presenter in use and the rectangles it
// copied and updated, in client coordinates. False when the window has no sdl window.
struct QVSdlPresentRecord {
  QVSdlPresenter presenter = QVSdlPresenter::Surface;
  std::vector<RECT> rects;
  unsigned presents = 0;
};
bool QVSdlLastPresent(HWND hwnd, QVSdlPresentRecord* out);

// VZ_FIRST_PICTURE=1 (either backend): the first present of a picture prints one line to stderr,
// "vantaro-zelvo: first picture presented at <t> us", <t> the system's monotonic clock in
// microseconds, so a parent that started the program can tell how long the start took.
void QVReportFirstPicture();
