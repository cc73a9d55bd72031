// The record check value covers bytes 4 onwards only; the number list yields its third number.
#include <gtest/gtest.h>

#include "core/qv_checksum.h"

TEST(RecordChecksum, CoversEveryByteFromTheFifthOn) {
  uint8_t rec[24];
  // The products run from 0 to 161, so none wraps in a byte and all 24 values differ. That makes
  // the later swap of bytes 10 and 11, which hold 70 and 77, a real change.
  for (int i = 0; i < 24; ++i) rec[i] = uint8_t(i * 7);
  const uint32_t base = QVRecordChecksum(rec, sizeof rec);
  for (size_t i = 0; i < sizeof rec; ++i) {
    // These are the lowest and highest bits of a byte. Applying the same XOR twice restores it, so
    // each round, and the checks after the loop, start from the record that gave base.
    for (uint8_t flip : {0x01, 0x80}) {
      rec[i] ^= flip;
      const uint32_t v = QVRecordChecksum(rec, sizeof rec);
      rec[i] ^= flip;
      if (i < 4) {
        EXPECT_EQ(v, base) << "byte " << i << " is the check value's own place";
      } else {
        EXPECT_NE(v, base) << "byte " << i << " flip " << int(flip);
      }
    }
  }
  EXPECT_NE(QVRecordChecksum(rec, 23), base) << "the length counts";
  EXPECT_EQ(QVRecordChecksum(rec, 4), QVRecordChecksum(nullptr, 0)) << "no covered bytes: the fixed value";
  uint8_t moved[24];
  memcpy(moved, rec, 24);
  std::swap(moved[10], moved[11]);
  ASSERT_NE(moved[10], moved[11]);
  EXPECT_NE(QVRecordChecksum(moved, 24), base) << "positions count";
}

// Places are counted by word, so in "1 x 7" the unreadable second word still takes its place and
// the third gives 7.
TEST(NumberList, ThirdNumberOrZero) {
  struct {
    const char16_t* text;
    int16_t want;
  } cases[] = {{u"6 1 1 0 0 0 0", 1}, {u"6 1", 0},       {u"", 0},
               {u"1 2 300", 300},     {u"1 2 -4 9", -4}, {u"1 x 7", 7}};
  for (auto& c : cases) EXPECT_EQ(QVParseNumberList(c.text), c.want) << std::u16string(c.text).size();
}
