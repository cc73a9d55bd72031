#!/bin/sh
# Runs the window-surface present tests on a real X display made by xvfb at a colour depth, so
# the copy meets a desktop's own pixel formats (24: 32-bit pixels, 16: RGB565).
# Usage: platform_sdl_xvfb.sh TEST_PROGRAM DEPTH. Exits 77 (skipped) when no display can be made.
program=$1
depth=$2
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: skipped"
  exit 77
fi
log=$(mktemp)
SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 1024x768x$depth" "$program" \
  --gtest_filter='SdlPresent*:SdlPresenterSetting*' >"$log" 2>&1
status=$?
cat "$log"
if [ $status -ne 0 ] && grep -q "xvfb-run: error" "$log"; then
  rm -f "$log"
  echo "xvfb cannot make a display here: skipped"
  exit 77
fi
rm -f "$log"
exit $status
