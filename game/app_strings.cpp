// The executable's string table and icon, compiled in and registered with the platform at
// program start, where the resource calls of the core library find them.
#include "game/app_strings.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {
// Supplies the program's texts and its icon, and hands both to the platform in one registration
// call. The texts are looked up by id, and ids 7420 to 7423 and 800 must match those in
// AppFillStartupConfig. Alert texts are split by bars into kind, title, message and buttons, so a
// bar cannot appear inside a message. The icon has no image data: its pixels are computed each
// time it is registered.
const QVExeStringEntry kStrings[] = {
    {7420, u"Vantaro Zelvo"},
    {7421, u"Vantaro Zelvo"},
    {7422, u"Software\\Kestrova\\vantarozelvo"},
    {7423, u"SOFTWARE\\Apps\\Vantaro Zelvo"},
    {800, u"6 1 1 0 0 0 0"},
    {900, u"5\nPlayer 1,10\nPlayer 2,9\nPlayer 3,8\nPlayer 4,7\nPlayer 5,6\n"},
    {51,
     u"ERROR|Screen not supported|This game cannot find a screen layout that fits your display. "
     u"Please contact the support team for a version designed for your device.|Exit"},
    {4003,
     u"ERROR|More memory required|This game requires more free storage memory than your handheld has "
     u"available. Please free some more memory (by deleting unwanted applications or data) and restart "
     u"the game.|Exit"},
    {4005,
     u"ERROR|More memory required|This game requires more free memory than your handheld currently has "
     u"available. Please free some more memory and restart the game.|Exit"},
    {4006,
     u"ERROR|Application Error|This game suffered an internal error and must quit. If this problem "
     u"persists please contact the support team.|Exit"},
    {4007,
     u"ERROR|More memory required|This game requires more free heap memory than your handheld has "
     u"available. If you have any hacks installed, or an open network connection, please disable "
     u"them.|Exit"},
    {4008,
     u"ERROR|More memory required|This game requires more free storage memory than your handheld has "
     u"available. Please free some more memory (by deleting unwanted applications or data) and restart "
     u"the game.|Exit"},
    {4009,
     u"ERROR|Graphics database failed|This game failed to create or access the database it uses to "
     u"store its game graphics in. Please delete the application and re-install it.|Exit"},
    {4021,
     u"CONFIRMATION|Button assigned|This button is assigned to another control. Do you wish to "
     u"re-assign this button to selected control?|YesNo"},
    {4022,
     u"ERROR|Pocket PC Version|This version of the game is designed to be used with a Windows Mobile "
     u"Pocket PC 2002 or higher. Please visit our web site for a version designed for your device.|Exit"},
};

// Must equal the iconId that AppFillStartupConfig puts in the start-up record.
constexpr uint16_t kIconId = 10;
constexpr int kIconSize = 32;

// The icon: a prize wheel of eight coloured wedges in a gold rim, drawn at start.
std::vector<uint32_t> drawIcon() {
  static const uint32_t kWedges[8] = {0xFFD03030, 0xFF3070D0, 0xFF30B040, 0xFFE0A020,
                                      0xFF9040C0, 0xFF20B0B0, 0xFFE06020, 0xFF202020};
  // Every pixel starts at zero, and those outside the circle keep that value.
  std::vector<uint32_t> px(kIconSize * kIconSize, 0);
  // For 32 pixels both the centre and the radius are 15.5. The centre falls between pixels, so dx
  // and dy are never zero and the angle is always defined.
  const double c = (kIconSize - 1) / 2.0, r = kIconSize / 2.0 - 0.5;
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      const double dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
      // The corner pixel 0,0 lies about 21.9 from the centre and is skipped. The rim then covers
      // distances above 13, the hub those below 3.
      if (d > r) continue;
      uint32_t colour;
      if (d > r - 2.5)
        colour = 0xFFF0C840;  // rim
      else if (d < 3.0)
        colour = 0xFFF8F8F8;  // hub
      else {
        double a = std::atan2(dy, dx) + M_PI;  // 0 .. 2 pi
        // Pixel x 20, y 10 has dx 4.5 and dy -5.5, so a is about 2.26 and the product 2.87, which
        // picks wedge 2. The mask folds a result of 8, a full turn, back to wedge 0.
        colour = kWedges[int(a / (2 * M_PI) * 8) & 7];
      }
      px[size_t(y) * kIconSize + x] = colour;
    }
  return px;
}
}  // namespace

// The count is optional: a null pointer skips it. The table is static, so the returned pointer
// stays valid while the program runs.
const QVExeStringEntry* AppExecutableStrings(size_t* count) {
  if (count) *count = sizeof kStrings / sizeof kStrings[0];
  return kStrings;
}

void AppRegisterExecutableResources() {
  size_t n = 0;
  const QVExeStringEntry* s = AppExecutableStrings(&n);
  QVPlatformSetExecutableStrings(s, n);
  std::vector<uint32_t> icon = drawIcon();
  QVPlatformSetExecutableIcon(kIconId, kIconSize, kIconSize, icon.data());
}
