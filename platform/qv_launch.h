// The desktop's launcher: hands a web address to the user's browser. The browser start of the
// device API (CreateProcessW with "iexplore.exe") and the web-address gadget both come here.
// sdl: xdg-open, started by posix_spawnp with the address as its one argument (never through
// a shell), not waited for; headless: the address is recorded and nothing starts.
#pragma once

#include "platform/qv_wintypes.h"

// True for an address the launcher hands on: "http://" or "https://" (in any case) followed by
// at least one unit, with no blank, no control character (below 0x20, 0x7F..0x9F) and no
// unpaired surrogate anywhere.
bool QVLaunchAddressAllowed(LPCWSTR address);
// Starts the browser on the address. FALSE when the address is refused or the launcher cannot
// be started.
BOOL QVLaunchAddress(LPCWSTR address);

// The sdl backend's start on its own, whatever the backend (for tests, with an xdg-open of
// their own first on PATH): FALSE when the address is refused or xdg-open cannot be started.
BOOL QVLaunchSpawn(LPCWSTR address);
// Waits until every xdg-open started so far has ended (tests).
void QVLaunchWaitAll();
