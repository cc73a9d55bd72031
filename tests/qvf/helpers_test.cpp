// The framework's helpers: texts never run past their capacity and are always terminated,
// number texts are exact at the extremes, the scalers round as their factor says, and the
// pointer list keeps its order without owning its elements.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "qvf/qvf_ptr_list.h"
#include "qvf/qvf_scale.h"
#include "qvf/qvf_string.h"

namespace {
// A null pointer becomes a visible "(null)", because building a std::u16string from null is
// undefined; a call that wrongly answers null then fails its comparison instead of crashing the
// run.
std::u16string S(const WCHAR* t) { return t ? std::u16string(t) : std::u16string(u"(null)"); }
}  // namespace

TEST(Helpers, CompareFindAndReplaceFirst) {
  EXPECT_EQ(QVFStrCompareW(u"ab", u"abc"), -1);  // a prefix sorts first
  EXPECT_EQ(QVFStrCompareW(u"abc", u"ab"), 1);
  EXPECT_EQ(QVFStrCompareW(u"ab", u"ab"), 0);
  EXPECT_EQ(QVFStrCompareW(u"\u00e9", u"z"), 1);  // units compare unsigned
  EXPECT_EQ(QVFStrCompare("a", "b"), -1);

  WCHAR text[32] = u"%1 and %1";
  // The answer is the number of replacements made. Just the first %1 goes, so a text that repeats
  // a field needs one call for each occurrence.
  EXPECT_EQ(QVFStrReplaceW(text, 32, u"%1", u"Vera"), 1);
  EXPECT_EQ(S(text), u"Vera and %1");
  // When the field isn't found, or is null as below, the answer is 0 and the text keeps its
  // contents.
  EXPECT_EQ(QVFStrReplaceW(text, 32, u"%9", u"x"), 0);
  EXPECT_EQ(S(text), u"Vera and %1");
  EXPECT_EQ(QVFStrReplaceW(text, 32, nullptr, u"x"), 0);

  // A replacement longer than the room left is cut, and the text stays terminated.
  WCHAR small[8] = u"a%1b";
  // Eight units hold seven characters and the terminator: 'a' and six digits fill them, so the 'b'
  // that followed the field is lost too.
  EXPECT_EQ(QVFStrReplaceW(small, 8, u"%1", u"0123456789"), 1);
  EXPECT_EQ(S(small), u"a012345");
  // The result points at the match inside the searched text, so it reads on to that text's end.
  EXPECT_EQ(S(QVFStrFindW(u"hello", u"ll")), u"llo");
  EXPECT_EQ(QVFStrFindW(u"hello", u"x"), nullptr);
}

TEST(Helpers, CopiesAndAppendsStopAtTheCapacity) {
  WCHAR out[6] = u"ab";
  // The capacity is that of the whole buffer, terminator included, not the room left after "ab": 6
  // units leave space for "cde".
  QVFStrCatW(out, 6, u"cdefgh");
  EXPECT_EQ(S(out), u"abcde");
  QVFStrCatW(out, 6, u"x");  // already full
  EXPECT_EQ(S(out), u"abcde");
  WCHAR pad[4];
  // The count comes last here, unlike in the append above. Since pad starts uninitialised, the
  // zero at index 3, beyond the terminator of "a", must come from the call.
  QVFStrNCopyW(pad, u"a", 4);
  EXPECT_EQ(pad[0], u'a');
  EXPECT_EQ(pad[3], 0);
  // Subtracting 0x20 is not enough beyond ASCII: U+00FF has its capital at U+0178, and U+00F7 is
  // the division sign, which lies among the lower-case letters but has no case.
  WCHAR up[] = u"abz\u00e9\u00ff\u00f7";
  QVFUpperCaseW(up);
  EXPECT_EQ(S(up), u"ABZ\u00c9\u0178\u00f7");
}

TEST(Helpers, NumberTextsAreExactAtTheExtremesAndCut) {
  struct Case {
    uint32_t low;
    int32_t high;
    const char16_t* text;
  };
  // The value is high * 2^32 + low, so 0xFFFFFFFB with -1 is -5. With INT32_MIN and 0 it is -2^63,
  // whose magnitude doesn't fit a signed 64-bit integer, so plain negation would overflow.
  const Case signed64[] = {
      {5u, 0, u"5"},
      {0xFFFFFFFBu, -1, u"-5"},
      {0, 0, u"0"},
      {0, INT32_MIN, u"-9223372036854775808"},
      {0xFFFFFFFFu, INT32_MAX, u"9223372036854775807"},
  };
  WCHAR out[32];
  for (const Case& c : signed64)
    EXPECT_EQ(S(QVFInt64ToTextW(out, 32, c.low, c.high)), c.text) << S(c.text).size();
  EXPECT_EQ(S(QVFUInt64ToTextW(out, 32, 0xFFFFFFFFu, 0xFFFFFFFFu)), u"18446744073709551615");
  // The casts fix the argument's width and sign: 65535 must print as itself, although the same 16
  // bits read as signed would be -1.
  EXPECT_EQ(S(QVFIntToTextW(out, 32, int32_t(INT32_MIN))), u"-2147483648");
  EXPECT_EQ(S(QVFIntToTextW(out, 32, int16_t(-32768))), u"-32768");
  EXPECT_EQ(S(QVFIntToTextW(out, 32, uint16_t(65535))), u"65535");
  // The leading digits are the ones kept, so a cut number still looks like a valid, smaller one.
  EXPECT_EQ(S(QVFIntToTextW(out, 4, uint32_t(123456))), u"123");  // cut, terminated

  // Leading blanks are skipped and reading ends at the first character that is not a digit; values
  // out of range stop at the int32_t limits instead of wrapping.
  EXPECT_EQ(QVFTextToIntW(u"  -42x"), -42);
  EXPECT_EQ(QVFTextToIntW(u"+7"), 7);
  EXPECT_EQ(QVFTextToIntW(u"99999999999"), INT32_MAX);
  EXPECT_EQ(QVFTextToIntW(u"-99999999999"), INT32_MIN);
}

TEST(Helpers, FormatFillsFieldsAndStopsAtTheCapacity) {
  WCHAR out[64];
  // %s takes 16-bit text and %S takes char text. The answer counts the units written without the
  // terminator.
  EXPECT_EQ(QVFFormatW(out, 64, u"%d/%u %s%S %c%%", -3, 7u, u"ab", "cd", u'!'), 12);
  EXPECT_EQ(S(out), u"-3/7 abcd !%");
  // The sign counts towards the width and precedes the zeros, so -42 in %05d gives -0042.
  QVFFormatW(out, 64, u"[%04d][%-3d][%3d][%x][%X][%05d]", 7, 1, 2, 255, 255, -42);
  EXPECT_EQ(S(out), u"[0007][1  ][  2][ff][FF][-0042]");
  WCHAR small[5];
  // The answer is what fitted, 4, not the length the full text would have had as with snprintf.
  EXPECT_EQ(QVFFormatW(small, 5, u"%s", u"longer text"), 4);
  EXPECT_EQ(S(small), u"long");
}

// Each size letter reads its own width from the arguments: a long read as an int would print
// its low half and shift every later argument.
TEST(Helpers, FormatReadsEachValueAtItsSize) {
  struct Case {
    const char* name;
    // Each row needs its own argument types in a variadic call, so it carries a lambda; without
    // captures, that converts to this plain function pointer.
    int (*format)(WCHAR* out);
    std::u16string text;
  };
  const Case cases[] = {
      {"%ld 5000000000", [](WCHAR* o) { return QVFFormatW(o, 64, u"%ld", 5000000000L); }, u"5000000000"},
      {"%ld LONG_MIN", [](WCHAR* o) { return QVFFormatW(o, 64, u"%ld", LONG_MIN); }, u"-9223372036854775808"},
      {"%ld LONG_MAX", [](WCHAR* o) { return QVFFormatW(o, 64, u"%ld", LONG_MAX); }, u"9223372036854775807"},
      {"%lu ULONG_MAX", [](WCHAR* o) { return QVFFormatW(o, 64, u"%lu", ULONG_MAX); },
       u"18446744073709551615"},
      {"%lx", [](WCHAR* o) { return QVFFormatW(o, 64, u"%lx", 0x123456789ABCDEFUL); }, u"123456789abcdef"},
      {"%lX ULONG_MAX", [](WCHAR* o) { return QVFFormatW(o, 64, u"%lX", ULONG_MAX); }, u"FFFFFFFFFFFFFFFF"},
      {"%lld LLONG_MIN", [](WCHAR* o) { return QVFFormatW(o, 64, u"%lld", LLONG_MIN); },
       u"-9223372036854775808"},
      {"%llu ULLONG_MAX", [](WCHAR* o) { return QVFFormatW(o, 64, u"%llu", ULLONG_MAX); },
       u"18446744073709551615"},
      {"%012ld", [](WCHAR* o) { return QVFFormatW(o, 64, u"%012ld", -5000000000L); }, u"-05000000000"},
      {"%ld then %d", [](WCHAR* o) { return QVFFormatW(o, 64, u"%ld %d", 5000000000L, 7); }, u"5000000000 7"},
      {"%d INT_MIN", [](WCHAR* o) { return QVFFormatW(o, 64, u"%d", INT_MIN); }, u"-2147483648"},
      {"%d INT_MAX", [](WCHAR* o) { return QVFFormatW(o, 64, u"%d", INT_MAX); }, u"2147483647"},
      {"%u UINT_MAX", [](WCHAR* o) { return QVFFormatW(o, 64, u"%u", UINT_MAX); }, u"4294967295"},
      {"%x UINT_MAX", [](WCHAR* o) { return QVFFormatW(o, 64, u"%x", UINT_MAX); }, u"ffffffff"},
      {"%u 0", [](WCHAR* o) { return QVFFormatW(o, 64, u"%u", 0u); }, u"0"},
      {"%hd 65535", [](WCHAR* o) { return QVFFormatW(o, 64, u"%hd", 65535); }, u"-1"},
      {"%hu -1", [](WCHAR* o) { return QVFFormatW(o, 64, u"%hu", -1); }, u"65535"},
      {"%d then %lu", [](WCHAR* o) { return QVFFormatW(o, 64, u"%d %lu", -1, 1UL << 40); },
       u"-1 1099511627776"},
  };
  for (const Case& c : cases) {
    WCHAR out[64];
    EXPECT_EQ(c.format(out), int(c.text.size())) << c.name;
    EXPECT_EQ(S(out), c.text) << c.name;
  }
}

TEST(Helpers, ScalersMultiplyAndDivideByTheirFactor) {
  struct Case {
    const char* name;
    QVFScaleFunc f;
    int32_t in;
    int16_t out;
  };
  // Powers of two round down while the other divisors round towards zero: -65 / 64 gives -2, but
  // -87 / 86 gives -1. A product keeps its low 16 bits, so 256 * 128 = 32768 comes out as -32768.
  const Case cases[] = {
      {"Div128(-1) shifts", QVFScaleDiv128, -1, -1},
      {"Div117(-1) truncates", QVFScaleDiv117, -1, 0},
      {"Div64(-65) shifts", QVFScaleDiv64, -65, -2},
      {"Div86(-87) truncates", QVFScaleDiv86, -87, -1},
      {"Div32(20480)", QVFScaleDiv32, 20480, 640},
      {"Div43(20640)", QVFScaleDiv43, 20640, 480},
      {"Mul86(240)", QVFScaleMul86, 240, 20640},
      {"Mul64(320)", QVFScaleMul64, 320, 20480},
      {"Mul128(-3)", QVFScaleMul128, -3, -384},
      {"Mul26(800)", QVFScaleMul26, 800, 20800},
      {"Mul128 keeps 16 bits", QVFScaleMul128, 256, int16_t(-0x8000)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.name;
  EXPECT_EQ(QVFScaleMulFor(43), &QVFScaleMul43);
  EXPECT_EQ(QVFScaleDivFor(26), &QVFScaleDiv26);
  EXPECT_EQ(QVFScaleDivFor(7), &QVFScaleDiv128);  // any other factor: the default
}

TEST(PtrList, KeepsOrderAndNeverOwnsItsElements) {
  int a = 1, b = 2, c = 3;
  CQVFPtrList list;
  EXPECT_EQ(list.at(0), nullptr);
  ASSERT_EQ(list.append(&a), 0);
  ASSERT_EQ(list.append(&b), 0);
  ASSERT_EQ(list.append(&c), 0);
  EXPECT_EQ(list.count(), 3u);
  // Each item is added as a decimal digit, 1, 12, 123, so a lost, repeated or misplaced node
  // changes the number.
  int order = 0;
  for (const CQVFPtrList::Node* n = list.first(); n; n = n->next)
    order = order * 10 + *static_cast<int*>(n->item);
  EXPECT_EQ(order, 123);
  EXPECT_EQ(list.atAs<int>(2), &c);
  EXPECT_EQ(list.at(3), nullptr);
  list.clear();  // the ints are on the stack: freeing them would show under ASan
  EXPECT_EQ(list.count(), 0u);
  ASSERT_EQ(list.append(&b), 0);  // usable again after clearing
  EXPECT_EQ(list.atAs<int>(0), &b);
}
