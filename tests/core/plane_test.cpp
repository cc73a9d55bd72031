// Plane table: id lookup, creation and deletion, strides and the bounded pixel read.
#include <gtest/gtest.h>

#include <cstring>

#include "core/qv_app.h"
#include "core/qv_plane.h"

namespace {

// Starts each test with an empty plane table. The table, its configured size and the screen depth
// are globals, so what a test changes has to be put back.
class PlaneTable : public ::testing::Test {
 protected:
  void SetUp() override {
    g_startupConfig.planeTableSize = 0;
    ASSERT_EQ(QVCreatePlaneTable(), QVSTATUS_OK);
  }
  void TearDown() override {
    (void)QVDeleteAllPlanes();
    QVFreePlaneTable();
    // Strides depend on the depth, and some tests set it to 32. Resetting it here also covers a
    // test that stops early.
    g_screenDepth = 16;
  }
};

TEST_F(PlaneTable, IdsNameSlotsWithOrWithoutBaseAndNoMaskFlag) {
  // A configured size of 0 selects the default length of 32 slots.
  EXPECT_EQ(g_planeTableCount, 32);
  ASSERT_EQ(QVCreatePlane(5, 4, 3, 1), QVSTATUS_OK);
  QVPlane* p = QVGetPlane(5, 0);
  ASSERT_NE(p, nullptr);
  // Slot 5 answers to its bare number and to 2000 + 5, and the 0x4000 flag is stripped before the
  // lookup.
  EXPECT_EQ(QVGetPlane(2005, 0), p);
  EXPECT_EQ(QVGetPlane(0x4000 | 2005, 0), p);
  EXPECT_EQ(p - g_planeTable, 5);
  EXPECT_EQ(QVGetPlane(6, 0), nullptr) << "a free slot is hidden";
  EXPECT_EQ(QVGetPlane(6, 1), &g_planeTable[6]) << "unless asked for even when free";
}

TEST_F(PlaneTable, IdsOutsideTheTableAreRefused) {
  // The edges of both id ranges: 32 is one past the last bare id, 2032 one past the last id with
  // the base, and 1999 just below the base.
  for (uint16_t id : {uint16_t(32), uint16_t(2032), uint16_t(2100), uint16_t(1999)}) {
    // Free slots are asked for too, so null here means that the id is out of range, not that the
    // slot is empty.
    EXPECT_EQ(QVGetPlane(id, 1), nullptr) << id;
    EXPECT_EQ(QVCreatePlane(id, 2, 2, 0), QVSTATUS_BADPLANE) << id;
    EXPECT_EQ(QVLoadPlane(id), QVSTATUS_BADPLANE) << id;
    EXPECT_EQ(QVDeletePlane(id), QVSTATUS_BADPLANE) << id;
  }
}

TEST_F(PlaneTable, StartupSizeSetsTheTableLength) {
  // SetUp has already made a table of the default length, so it is freed before one of another
  // size is made.
  QVFreePlaneTable();
  g_startupConfig.planeTableSize = 3;
  ASSERT_EQ(QVCreatePlaneTable(), QVSTATUS_OK);
  EXPECT_EQ(g_planeTableCount, 3);
  // Three slots are 0 to 2, so 2002 is the last valid id and 2003 the first refused.
  EXPECT_EQ(QVCreatePlane(2002, 1, 1, 0), QVSTATUS_OK);
  EXPECT_EQ(QVCreatePlane(2003, 1, 1, 0), QVSTATUS_BADPLANE);
  g_startupConfig.planeTableSize = 0;
}

TEST_F(PlaneTable, CreatedPlaneHasClearedBitmapsAndStride) {
  ASSERT_EQ(QVCreatePlane(1, 7, 2, 1), QVSTATUS_OK);
  QVPlane* p = QVGetPlane(1, 0);
  EXPECT_EQ(p->inUse, 1);
  EXPECT_EQ(p->width, 7);
  EXPECT_EQ(p->height, 2);
  EXPECT_EQ(p->stride, 7);
  ASSERT_NE(QVGetPlaneBits(p, 0), nullptr);
  ASSERT_NE(QVGetPlaneBits(p, 1), nullptr);
  // 7 by 2 pixels at a stride of 7 make 14 words, with no padding between the rows.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(p->colour[i] | p->mask[i], 0);
  ASSERT_EQ(QVCreatePlane(2, 7, 2, 0), QVSTATUS_OK);
  EXPECT_EQ(QVGetPlaneBits(QVGetPlane(2, 0), 1), nullptr);
  g_screenDepth = 32;
  // The stride counts 16-bit words, so a 32-bit pixel takes two: 7 pixels need 14.
  EXPECT_EQ(QVPlaneStride(7), 14);
}

TEST_F(PlaneTable, BadSizeLeavesTheRecordClear) {
  // The slot is free, so the record can be reached only by asking for free slots as well.
  QVPlane* p = QVGetPlane(4, 1);
  EXPECT_EQ(QVCreatePlanePtr(p, 0, 5, 1), QVSTATUS_NOROOM);
  EXPECT_EQ(p->inUse, 0);
  EXPECT_EQ(p->colour, nullptr);
}

// The stride is a 16-bit word count: at 32 bits a pixel the widest plane is 16383 pixels, and
// a wider one is refused rather than given a stride that wrapped negative.
TEST_F(PlaneTable, WidthsWhoseStrideCannotBeNamedAreRefused) {
  // At 32 bits, 16383 pixels need 32766 words and still fit. 16384 need 32768, one more than a
  // signed 16-bit value can hold, and 31239 need 62478, which would wrap to -3058.
  struct Case {
    int16_t depth, width;
    QVStatus answer;
  } cases[] = {{16, 32767, QVSTATUS_OK},
               {32, 16383, QVSTATUS_OK},
               {32, 16384, QVSTATUS_NOROOM},
               {32, 31239, QVSTATUS_NOROOM}};
  for (const Case& c : cases) {
    g_screenDepth = c.depth;
    QVBitmapHandle bits = nullptr;
    EXPECT_EQ(QVCreatePlaneBitmap(&bits, c.width, 1), c.answer) << c.depth << " bits, width " << c.width;
    EXPECT_EQ(bits != nullptr, c.answer == QVSTATUS_OK);
    // Called for refused sizes too, so deleting must accept a handle that is still null.
    QVDeletePlaneBitmap(&bits);
  }
  g_screenDepth = 16;
}

TEST_F(PlaneTable, GetPixelReadsInsideAndAnswersZeroOutside) {
  ASSERT_EQ(QVCreatePlane(3, 3, 2, 0), QVSTATUS_OK);
  QVPlane* p = QVGetPlane(3, 0);
  // Rows are 3 pixels wide, so (2,1) is index 5 and reads 0x105.
  for (int i = 0; i < 6; ++i) p->colour[i] = uint16_t(0x100 + i);
  EXPECT_EQ(QVGetPixel(3, 2, 1), 0x105);
  EXPECT_EQ(QVGetPixel(2003, 0, 0), 0x100);
  // One step past each of the four edges, then the lowest 16-bit value, which must not be turned
  // into an index.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {-32768, 5}})
    EXPECT_EQ(QVGetPixel(3, int16_t(x), int16_t(y)), 0) << x << "," << y;
  EXPECT_EQ(QVGetPixel(9, 0, 0), 0) << "free slot";
}

TEST_F(PlaneTable, DeleteClearsSlotAndDrawPlane) {
  ASSERT_EQ(QVCreatePlane(7, 4, 4, 1), QVSTATUS_OK);
  ASSERT_EQ(QVDrawToPlane(7), QVSTATUS_OK);
  EXPECT_EQ(QVGetDrawPlane(), QVGetPlane(7, 0));
  // The plane was created and selected as 7 and is deleted as 2007: both ids reach the same slot.
  EXPECT_EQ(QVDeletePlane(2007), QVSTATUS_OK);
  EXPECT_EQ(QVGetPlane(7, 0), nullptr);
  EXPECT_EQ(QVGetDrawPlane(), nullptr) << "a deleted plane no longer receives drawing";
  EXPECT_EQ(QVDeletePlane(7), QVSTATUS_BADPLANE);
  EXPECT_EQ(QVDrawToPlane(7), QVSTATUS_BADPLANE);
  EXPECT_EQ(QVDrawToPlanePtr(nullptr), QVSTATUS_BADPLANE);
}

TEST_F(PlaneTable, LoadingLeavesAPlaneInUseAndReportsAMissingImage) {
  ASSERT_EQ(QVCreatePlane(3, 2, 2, 0), QVSTATUS_OK);
  QVPlane* p = QVGetPlane(3, 0);
  p->colour[0] = 0xBEEF;
  // A copy of the whole record, pointers included. The comparison would also notice a bitmap that
  // had been replaced by a new one.
  const QVPlane before = *p;
  EXPECT_EQ(QVLoadPlane(2003), QVSTATUS_OK) << "in use: nothing to load";
  EXPECT_EQ(std::memcmp(&before, p, sizeof before), 0);
  EXPECT_EQ(p->colour[0], 0xBEEF);
  EXPECT_EQ(QVLoadPlane(4), QVSTATUS_NOTFOUND) << "no bitmap and no image for slot 4";
  // The failed load leaves slot 4 free instead of half made.
  EXPECT_EQ(QVGetPlane(4, 0), nullptr);
  // Plane 3 was made by hand and has no image to come back from, so after the reload its slot is
  // empty, although the call still succeeds.
  EXPECT_EQ(QVReloadAllPlanes(), QVSTATUS_OK) << "missing images are skipped";
  EXPECT_EQ(QVGetPlane(3, 0), nullptr) << "reloading starts from empty slots";
}

}  // namespace
