// The bounded reader fails sticky on a short read and never reads past its data.
#include <gtest/gtest.h>

#include "base/qv_bytes.h"

TEST(ByteReader, ReadsBothByteOrders) {
  const uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  QVByteReader r(data, sizeof data);
  EXPECT_EQ(r.u16be(), 0x1234);
  EXPECT_EQ(r.u32le(), 0xBC9A7856u);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteReader, ShortReadFailsAndStaysFailed) {
  const uint8_t data[] = {1, 2, 3};
  QVByteReader r(data, sizeof data);
  EXPECT_EQ(r.u32be(), 0u);
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(r.u8(), 0);  // sticky, even though one byte would fit
  EXPECT_EQ(r.status(), QVSTATUS_NODATA);
  QVByteReader s(data, sizeof data);
  EXPECT_FALSE(s.seek(4));
  EXPECT_TRUE(s.failed());
}

// Sub-views cover exactly their part: a part that does not fit (including offsets whose sum
// with the length wraps) gives a failed, empty reader, and reads through it stay inside it.
TEST(ByteReader, SubViewsStayInsideTheirPart) {
  const uint8_t data[] = {0, 1, 2, 3, 4, 5, 6, 7};
  QVByteReader r(data, sizeof data);
  struct Case {
    size_t offset, length;
    bool fits;
  } cases[] = {{0, 8, true}, {2, 4, true}, {8, 0, true}, {7, 2, false}, {9, 0, false}, {1, SIZE_MAX, false}};
  for (const Case& c : cases) {
    QVByteReader part = r.sub(c.offset, c.length);
    EXPECT_EQ(part.ok(), c.fits) << c.offset << "+" << c.length;
    EXPECT_EQ(part.size(), c.fits ? c.length : 0u);
  }
  EXPECT_TRUE(r.ok());  // asking for a part never fails the whole

  QVByteReader part = r.sub(2, 4);
  EXPECT_EQ(part.u16be(), 0x0203);
  EXPECT_EQ(part.u16beAt(2), 0x0405);
  EXPECT_EQ(part.u8At(4), 0);  // one past the part's end, though the whole has it
  EXPECT_TRUE(part.failed());

  QVByteReader cur(data, sizeof data);
  cur.skip(3);
  QVByteReader taken = cur.take(2);
  EXPECT_EQ(taken.u16le(), 0x0403);
  EXPECT_EQ(cur.pos(), 5u);
  EXPECT_EQ(cur.rest().size(), 3u);
  EXPECT_NE(cur.span(3), nullptr);
  EXPECT_EQ(cur.span(1), nullptr);
  EXPECT_TRUE(cur.failed());
  EXPECT_TRUE(cur.take(0).failed());  // a failed reader hands out failed parts only
}
