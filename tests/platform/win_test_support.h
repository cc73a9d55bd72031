// A recording window for the platform tests: every message its procedure sees, in order, with
// hooks a test can set to act inside the procedure.
#pragma once

#include <functional>
#include <vector>

#include "platform/qv_headless.h"
#include "platform/qv_win.h"

namespace vzplat {

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct Recorder {
  std::vector<Seen> seen;
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> hook;  // answers -2: fall through
  std::vector<UINT> Messages(bool withoutPaint = false) const {
    std::vector<UINT> m;
    for (auto& s : seen)
      if (!withoutPaint || s.message != WM_PAINT) m.push_back(s.message);
    return m;
  }
};

Recorder& Rec();
// Resets the platform, registers the recording class and creates a visible top-level window.
HWND MakeRecordedWindow(int w = CW_USEDEFAULT, int h = CW_USEDEFAULT);
// Runs GetMessageW/TranslateMessage/DispatchMessageW until WM_QUIT or n messages.
int Pump(int n);

}  // namespace vzplat
