// The game's glyph order, shared by the font generator and the tests of the font service.
#include "content/tool/font_gen.h"

namespace vzpack {

const char16_t kGameCharacterSet[] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!$\'-,.?:/+()={}@abcdefghijklmnopqrstuvwxyz"
    u"\u00C0\u00C8\u00CC\u00D2\u00D9\u00E0\u00E8\u00EC\u00F2\u00F9\u00C1\u00C9\u00CD\u00D3"
    u"\u00DA\u00DD\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD\u00C2\u00CA\u00CE\u00D4\u00DB\u00E2"
    u"\u00EA\u00EE\u00F4\u00FB\u00C3\u00D1\u00D5\u00E3\u00F1\u00F5\u00C4\u00CB\u00CF\u00D6"
    u"\u00DC\u0178\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF\u00C5\u00E5\u00C6\u00E6\u00EE\u00A3"
    u"\u00C7\u00E7\u00D0\u00F0\u00D8\u00F8\u00BF\u00A1\u00DF&\"#";
static_assert(sizeof kGameCharacterSet / sizeof kGameCharacterSet[0] == kGameCharacterCount + 1);

}  // namespace vzpack
