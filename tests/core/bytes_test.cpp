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
