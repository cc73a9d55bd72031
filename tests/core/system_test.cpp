// System queries and text utilities: device type and OS version from the platform identity,
// random numbers, the user's language, URL encoding and token replacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "core/qv_system.h"
#include "core/qv_text.h"
#include "platform/qv_headless.h"

namespace {
// One platform identity and the two answers expected for it. The error is what the refused
// platform query reports; rows with a platform name carry 0.
struct IdentityCase {
  DWORD major, minor, build;
  const char16_t* platform;  // null: the query is refused
  DWORD error;
  uint32_t deviceType, pocketPcVersion;
};
}  // namespace

// The platform name picks the high byte of the device type, 3 or 4, and the OS version the low
// one: 5.1 gives 0x305, 5.2 gives 0x306. The name is compared by case, so "pocketpc" gives 0. A
// refusal with error 5 still gives 0x403 on 4.20 but 0 on 5.2, and error 87 gives 0. The Pocket PC
// version is answered even when the platform query is refused.
TEST(System, DeviceTypeAndPocketPcVersionFollowThePlatformIdentity) {
  const IdentityCase cases[] = {
      {5, 1, 14847, u"PocketPC", 0, 0x305, 0x303},  {5, 2, 14847, u"PocketPC", 0, 0x306, 0x303},
      {4, 20, 14847, nullptr, 5, 0x403, 0x303},     {5, 2, 14847, nullptr, 5, 0, 0x303},
      {5, 1, 14847, nullptr, 87, 0, 0x303},         {3, 0, 11170, u"PocketPC", 0, 0x302, 0x300},
      {3, 0, 11171, u"Palm PC2", 0, 0x300, 0x302},  {4, 20, 14847, u"SmartPhone", 0, 0x403, 0x303},
      {4, 10, 14847, u"PocketPC", 0, 0x303, 0x302}, {5, 1, 14847, u"pocketpc", 0, 0, 0x303},
  };
  for (const IdentityCase& c : cases) {
    QVHeadlessReset();
    QVHeadlessSetIdentity(c.major, c.minor, c.build, c.platform, c.error, nullptr);
    // The device type is remembered between calls, so without this the new identity would not be
    // seen.
    QVResetDeviceTypeCache();
    // The label copies exactly 8 units of the platform name, so a name added to the table needs at
    // least 8 characters; "SmartPhone" is shown cut to "SmartPho".
    const std::string name = std::to_string(c.major) + "." + std::to_string(c.minor) + "/" +
                             std::to_string(c.build) +
                             (c.platform ? " " + std::string(c.platform, c.platform + 8) : " refused");
    EXPECT_EQ(QVGetDeviceType(), c.deviceType) << name;
    EXPECT_EQ(QVGetPocketPCVersion(), c.pocketPcVersion) << name;
  }
  // Puts back the default identity and drops the remembered type, both for the checks below and
  // for later tests.
  QVHeadlessReset();
  QVResetDeviceTypeCache();
  EXPECT_EQ(QVGetDeviceType(), 0x305u) << "this platform's own identity";
  EXPECT_TRUE(QVIsOEMDevice(u"Linux", 0));
  EXPECT_FALSE(QVIsOEMDevice(u"MotoQ", 0));
}

// Only the types of the 0x400 family, here 0x403 and 0x406, answer 0. An unknown type, 0, counts
// as not a smartphone, as the refused 5.2 and the "Desktop" rows show.
TEST(System, NotSmartphoneFollowsThePlatformFamilyOfTheDeviceType) {
  struct Case {
    DWORD major, minor;
    const char16_t* platform;  // null: the query is refused with error 5
    uint32_t deviceType;
    uint8_t notSmartphone;
  };
  const Case cases[] = {
      {5, 1, u"PocketPC", 0x305, 1},   {3, 0, u"Palm PC2", 0x300, 1}, {4, 20, u"SmartPhone", 0x403, 0},
      {5, 2, u"SmartPhone", 0x406, 0}, {4, 20, nullptr, 0x403, 0},    {5, 2, nullptr, 0, 1},
      {5, 1, u"Desktop", 0, 1},
  };
  for (const Case& c : cases) {
    QVHeadlessReset();
    // The error follows from the platform: 5 goes with a null name and 0 with a real one.
    QVHeadlessSetIdentity(c.major, c.minor, 14847, c.platform, c.platform ? 0 : 5, nullptr);
    QVResetDeviceTypeCache();
    ASSERT_EQ(QVGetDeviceType(), c.deviceType) << c.major << "." << c.minor;
    EXPECT_EQ(QVIsNotSmartphone(), c.notSmartphone) << std::hex << c.deviceType;
  }
  QVHeadlessReset();
  QVResetDeviceTypeCache();
  EXPECT_EQ(QVIsNotSmartphone(), 1) << "this platform is a Pocket PC";
  EXPECT_EQ(QVReservedQueryZero(), 0);
  EXPECT_EQ(QVReservedQuery255(), 255);
}

TEST(System, RandomOfZeroAnswersZeroWithoutDrawing) {
  static int draws;
  draws = 0;  // a repeated run counts afresh
  // The source answers 1007, then 2007. QVRandom(1) uses up the first, 1007 % 1 = 0, so
  // QVRandom(10) sees 2007. The zero limit before them must not draw, or both values would shift.
  QVSetRandomSource([](void*) -> uint32_t { return uint32_t(++draws * 1000 + 7); }, nullptr);
  EXPECT_EQ(QVRandom(0), 0u);
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(QVRandom(1), 0u);
  EXPECT_EQ(QVRandom(10), 7u);  // 2007 % 10
  EXPECT_EQ(draws, 2);
  // Returns to the built-in generator, which the rest of this test needs and later tests expect.
  QVSetRandomSource(nullptr, nullptr);
  // The built-in generator is a 15-bit one and repeats from a seed.
  QVSeedRandom(42);
  uint32_t first[5];
  // The limit 1048576 is above the largest 15-bit value, 32767, so the remainder leaves each draw
  // unchanged and the range check sees the generator's own output.
  for (uint32_t& v : first) v = QVRandom(1u << 20);
  QVSeedRandom(42);
  for (uint32_t v : first) {
    EXPECT_EQ(QVRandom(1u << 20), v);
    EXPECT_LT(v, 32768u);
  }
}

// The region matters, not just the language: pt_BR is 1046 and pt_PT is 2070. These ids hold the
// language in the low ten bits and the region above them, so en_GB is 2 * 1024 + 9 = 2057. "C" and
// the unknown "xx_YY" fall back to 1033.
TEST(System, UserLanguageFromTheLocale) {
  struct Case {
    const char* lang;
    uint16_t id;
  };
  const Case cases[] = {{"en_GB.UTF-8", 2057}, {"C", 1033},     {"pt_BR.UTF-8", 1046}, {"pt_PT", 2070},
                        {"es_MX.UTF-8", 2058}, {"es_ES", 1034}, {"de_DE", 1031},       {"sv_SE", 1053},
                        {"xx_YY", 1033},       {"zh_CN", 2052}, {"zh_TW", 1028}};
  std::string saved[3];
  bool had[3];
  const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (int i = 0; i < 3; ++i)
    if ((had[i] = std::getenv(names[i]) != nullptr)) saved[i] = std::getenv(names[i]);
  // Both take precedence over LANG, so they are removed once their values are saved.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  for (const Case& c : cases) {
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(QVGetUserLanguage(), c.id) << c.lang;
  }
  for (int i = 0; i < 3; ++i)
    if (had[i])
      setenv(names[i], saved[i].c_str(), 1);
    else
      unsetenv(names[i]);
}

// A space becomes '+', and other characters outside the kept set become '%' with two lower-case
// hex digits of a single byte: U+00E9 gives %e9, not the two bytes of its UTF-8 form. The percent
// sign itself is encoded, so text that is already encoded would be encoded twice.
TEST(Text, UrlEncodeKeepsTheSafeCharactersAndStopsWhenFull) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {{u"a b&c", u"a+b&c"},
                        {u"\u00e9", u"%e9"},
                        {u"*-./&=?_", u"*-./&=?_"},
                        {u"100%", u"100%25"},
                        {u"", u""}};
  for (const Case& c : cases) {
    WCHAR out[32];
    EXPECT_EQ(QVUrlEncode(out, 32, c.in), 0);
    EXPECT_EQ(std::u16string(out), std::u16string(c.out));
  }
  WCHAR small[4];
  // After "ab" two units are left, one of them for the terminator, and "%e9" needs three. The
  // piece is dropped whole rather than split.
  EXPECT_EQ(QVUrlEncode(small, 4, u"ab\u00e9"), -1);
  EXPECT_EQ(std::u16string(small), u"ab") << "stops before a piece that does not fit, terminated";
  WCHAR out[8];
  EXPECT_EQ(QVUrlEncode(out, 8, u"a\u0100"), -1) << "a unit without a byte form";
}

TEST(Text, ReplaceTextReplacesEveryTokenWithinTheCapacity) {
  WCHAR text[32] = u"%n and %n";
  EXPECT_EQ(QVReplaceText(text, 32, u"%n", u"Kim"), 0);
  EXPECT_EQ(std::u16string(text), u"Kim and Kim");
  WCHAR tight[12] = u"%n and %n";
  // "Alex and %n" takes 11 units and the terminator, just filling 12. The second replacement would
  // need 14, so the call answers -2 and keeps the first.
  EXPECT_EQ(QVReplaceText(tight, 12, u"%n", u"Alex"), -2);
  EXPECT_EQ(std::u16string(tight), u"Alex and %n");
  WCHAR self[32] = u"aa";
  // The token occurs in its own replacement. The search goes on behind the inserted text, so two
  // letters become four and the loop ends.
  EXPECT_EQ(QVReplaceText(self, 32, u"a", u"aa"), 0);
  EXPECT_EQ(std::u16string(self), u"aaaa") << "replacements are not searched again";
}

// Capacities count the terminator and the returned length does not: "abcdef" into 4 units gives
// "abc" and 3. The wide result is narrowed again with the same capacity, so the cut text has to
// come back unchanged.
TEST(Text, CodePageConversionsMapWindows1252AndStopAtTheCapacity) {
  struct Case {
    const char* narrow;      // the 8-bit text
    const char16_t* wide;    // the UTF-16 text
    const char* narrowBack;  // the wide text narrowed again
    size_t capacity;
  };
  const Case cases[] = {
      {"plain", u"plain", "plain", 16},
      {"\x80 \xE9 \x9F", u"\u20ac \u00e9 \u0178", "\x80 \xE9 \x9F", 16},  // euro, e acute, Y diaeresis
      {"abcdef", u"abc", "abc", 4},
      {"", u"", "", 16},
      {"x", u"", "", 1},
  };
  for (const Case& c : cases) {
    WCHAR wide[20];
    std::fill(wide, wide + 20, WCHAR('#'));
    EXPECT_EQ(QVWidenText(wide, c.capacity, c.narrow), std::char_traits<char16_t>::length(c.wide))
        << c.narrow;
    EXPECT_EQ(std::u16string(wide), std::u16string(c.wide)) << c.narrow;
    // The first unit past the capacity must keep its filling; both buffers have 20 elements for
    // capacities up to 16.
    EXPECT_EQ(wide[c.capacity], WCHAR('#')) << c.narrow;
    char back[20];
    std::fill(back, back + 20, '#');
    QVNarrowText(back, c.capacity, wide);
    EXPECT_EQ(std::string(back), c.narrowBack) << c.narrow;
    EXPECT_EQ(back[c.capacity], '#') << c.narrow;
  }
  char out[8];
  QVNarrowText(out, 8, u"a\u4e00b");
  EXPECT_EQ(std::string(out), "a?b") << "a unit the code page lacks";
  WCHAR none[4] = {'#', '#'};
  // A null text counts as empty: the length is 0 and the output is still terminated.
  EXPECT_EQ(QVWidenText(none, 4, nullptr), 0u);
  EXPECT_EQ(none[0], 0);
}

namespace {
// The format's va_list form, as a framework wrapper hands its arguments on.
int FormatThroughList(WCHAR* out, size_t capacity, const WCHAR* format, ...) {
  va_list ap;
  va_start(ap, format);
  // The result is kept in n because va_end has to run before the function returns.
  const int n = QVFormatTextV(out, capacity, format, ap);
  va_end(ap);
  return n;
}
}  // namespace

TEST(Text, FormatStopsAtTheCapacityAndAlwaysTerminates) {
  struct Case {
    const char* name;
    size_t capacity;
    // A function rather than stored arguments, because each case passes a different number and
    // type of variadic arguments. The lambdas capture nothing, so they convert to this plain
    // pointer.
    int (*format)(WCHAR* out, size_t capacity);
    int written;
    const char16_t* text;
  };
  // The result counts the units actually written, not the length the full text would have had.
  // "12-ab-cd" has 8 units and fits in 9; with 8 it ends at "12-ab-c" and the answer is 7. A cut
  // may fall inside a number or its padding: "-0000042" in 4 units leaves "-00". %s takes a wide
  // string and %S a narrow one. 5000000000 does not fit in 32 bits, so it shows that %ld reads a
  // full long.
  const Case cases[] = {
      {"fits", 32, [](WCHAR* o, size_t c) { return QVFormatText(o, c, u"%d-%s-%S", 12, u"ab", "cd"); }, 8,
       u"12-ab-cd"},
      {"exactly fits", 9, [](WCHAR* o, size_t c) { return QVFormatText(o, c, u"%d-%s-%S", 12, u"ab", "cd"); },
       8, u"12-ab-cd"},
      {"one short", 8, [](WCHAR* o, size_t c) { return QVFormatText(o, c, u"%d-%s-%S", 12, u"ab", "cd"); }, 7,
       u"12-ab-c"},
      {"cut inside a number", 4, [](WCHAR* o, size_t c) { return QVFormatText(o, c, u"%d", -123456); }, 3,
       u"-12"},
      {"cut inside the padding", 5, [](WCHAR* o, size_t c) { return QVFormatText(o, c, u"%10d", 7); }, 4,
       u"    "},
      {"cut inside zero padding", 4, [](WCHAR* o, size_t c) { return QVFormatText(o, c, u"%08d", -42); }, 3,
       u"-00"},
      {"long value", 32, [](WCHAR* o, size_t c) { return QVFormatText(o, c, u"%ld", 5000000000L); }, 10,
       u"5000000000"},
      {"capacity 1", 1, [](WCHAR* o, size_t c) { return QVFormatText(o, c, u"%s", u"x"); }, 0, u""},
      {"no format", 8, [](WCHAR* o, size_t c) { return QVFormatText(o, c, nullptr); }, 0, u""},
      {"va_list form", 6,
       [](WCHAR* o, size_t c) { return FormatThroughList(o, c, u"%u+%u=%u", 20u, 30u, 50u); }, 5, u"20+30"},
  };
  for (const Case& c : cases) {
    WCHAR out[40];
    std::fill(out, out + 40, WCHAR('#'));
    EXPECT_EQ(c.format(out, c.capacity), c.written) << c.name;
    EXPECT_EQ(std::u16string(out), std::u16string(c.text)) << c.name;
    for (size_t i = c.capacity; i < 40; ++i)
      ASSERT_EQ(out[i], WCHAR('#')) << c.name << ": written past capacity";
  }
  // A single unit is enough here, since capacity 0 must not write even the terminator.
  WCHAR untouched = '#';
  EXPECT_EQ(QVFormatText(&untouched, 0, u"%d", 1), 0);
  EXPECT_EQ(untouched, WCHAR('#')) << "capacity 0 writes nothing";
  EXPECT_EQ(QVFormatText(nullptr, 8, u"%d", 1), 0);
}
