// The game's preference block: any bytes as the payload after the check value. A block that
// reads must hold a count of 0..8 and a current user within it, and must write back to the
// same user; a block that does not read leaves the list as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/app_preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // The payload alone, and the whole stored block with its check value in front.
  for (size_t skip : {size_t(0), size_t(4)}) {
    if (skip > size) continue;
    CAppPreferences p;
    (void)p.addUser(u"Keep", nullptr);
    const QVStatus r = p.readPayload(QVByteReader(data + skip, size - skip));
    if (r < 0) {
      if (p.userCount() != 1 || p.currentUser() != 0) std::abort();
      continue;
    }
    if (p.userCount() < 0 || p.userCount() > APP_MAX_USERS) std::abort();
    if (p.currentUser() < -1 || p.currentUser() >= p.userCount()) std::abort();
    uint8_t again[APP_PREFERENCES_PAYLOAD] = {};
    if (p.saveRaw(again) != QVSTATUS_OK) std::abort();
    // Count and current are written back as read, and the block reads again to the same user.
    if (std::memcmp(again, data + skip, 4) != 0) std::abort();
    CAppPreferences q;
    if (q.readPayload(QVByteReader(again, sizeof again)) != QVSTATUS_OK) std::abort();
    WCHAR a[APP_USER_NAME_UNITS] = {}, b[APP_USER_NAME_UNITS] = {};
    if (p.userName(p.currentUser(), a) != q.userName(q.currentUser(), b) || std::memcmp(a, b, sizeof a) != 0)
      std::abort();
  }
  return 0;
}
