// The graphics pipe: queuing order kept across an early run when the buffer fills, no room
// without auto-run, clipping of fills and gradients to the drawing plane, and every record
// type drawn into the plane that is current when the pipe runs.
#include <gtest/gtest.h>

#include "core/qv_app.h"
#include "core/qv_blit.h"
#include "core/qv_blob.h"
#include "core/qv_pipe.h"
#include "core/qv_screen.h"

namespace {

// Gives each test a cleared 240x40 plane, dst, as the current drawing plane. The plane table is
// made before the plane is selected, and tear-down deletes the planes before the table and dst go.
class Pipe : public ::testing::Test {
 protected:
  QVPlane dst{};
  void SetUp() override {
    g_startupConfig.planeTableSize = 0;
    ASSERT_EQ(QVCreatePlaneTable(), 0);
    ASSERT_EQ(QVCreatePlanePtr(&dst, 240, 40, 0), 0);
    EXPECT_GE(QVDrawToPlanePtr(&dst), 0);
    g_directPixels = 1;
  }
  void TearDown() override {
    // The clip rectangle is global and one test sets it, so it is removed here before the next
    // test draws.
    QVDisableClipRect();
    (void)QVDeleteAllPlanes();
    QVFreePlaneTable();
    (void)QVDeletePlanePtr(&dst);
    g_directPixels = 0;
  }
  // Steps down rows by the stride, not the width, and checks no bounds: x must stay below 240 and
  // y below 40.
  uint16_t& at(int x, int y) { return dst.colour[y * dst.stride + x]; }
};

TEST_F(Pipe, FullBufferRunsWhatItHoldsAndKeepsOrder) {
  // 341 records take 8184 bytes and leave 8, too few for another 24. Each record colours its own
  // pixel with its number, so the plane shows which ones have run.
  QVGraphicsPipe pipe(8192);
  // 341 records of 24 bytes fit in 8192; the 342nd runs the first 341, then waits.
  for (int i = 0; i < 342; ++i)
    ASSERT_EQ(pipe.addFillRectangle(uint16_t(i + 1), int16_t(i % 240), int16_t(i / 240), 1, 1, 0, 256), 0)
        << i;
  // Index 340 falls on column 100 of row 1 and has colour 341. The record still waiting is its
  // right-hand neighbour.
  EXPECT_EQ(at(340 % 240, 340 / 240), 341) << "the first 341 ran";
  EXPECT_EQ(at(341 % 240, 341 / 240), 0) << "the 342nd waits for the next run";
  EXPECT_EQ(pipe.bytesLeft(), 8192u - QVPIPE_FILL_SIZE);
  pipe.execute();
  EXPECT_EQ(at(341 % 240, 341 / 240), 342);
  EXPECT_EQ(pipe.bytesLeft(), 8192u);

  // Later records draw over earlier ones.
  EXPECT_GE(pipe.addFillRectangle(0x1111, 0, 0, 4, 4, 0, 256), 0);
  // The two squares share columns and rows 2 and 3, so (3,3) is covered by both and (1,1) by the
  // first alone.
  EXPECT_GE(pipe.addFillRectangle(0x2222, 2, 2, 4, 4, 0, 256), 0);
  pipe.execute();
  EXPECT_EQ(at(3, 3), 0x2222);
  EXPECT_EQ(at(1, 1), 0x1111);
}

TEST_F(Pipe, NoRoomWithoutAutoRunOrForOversizedRecords) {
  // Room for exactly two 24-byte records.
  QVGraphicsPipe pipe(48);
  pipe.setAutoRun(0);
  EXPECT_EQ(pipe.addFillRectangle(1, 0, 0, 1, 1, 0, 256), 0);
  EXPECT_EQ(pipe.addFillRectangle(2, 1, 0, 1, 1, 0, 256), 0);
  // The refused record leaves the two waiting ones as they were, and the run below draws those two
  // and nothing for the third.
  EXPECT_EQ(pipe.addFillRectangle(3, 2, 0, 1, 1, 0, 256), QVSTATUS_NOROOM);
  EXPECT_EQ(at(0, 0), 0) << "nothing ran";
  pipe.execute();
  EXPECT_EQ(at(1, 0), 2);
  EXPECT_EQ(at(2, 0), 0);

  // Auto-run is left on here, but running an empty buffer cannot make 16 bytes hold a 24-byte
  // record, so the answer must be a refusal.
  QVGraphicsPipe tiny(16);
  EXPECT_EQ(tiny.addFillRectangle(1, 0, 0, 1, 1, 0, 256), QVSTATUS_NOROOM) << "larger than the whole buffer";
}

TEST_F(Pipe, FillsAndGradientsClipToThePlaneAndIgnoreTheSpriteClip) {
  QVGraphicsPipe pipe(1024);
  // This clip covers columns 100 to 109, away from everything expected to be drawn. If fills
  // obeyed it, the checks below would find nothing.
  QVSetClipRectXYWH(100, 0, 10, 10);
  // Columns -10 to 19 are asked for and 0 to 19 remain; the next fill asks for 230 to 259 and
  // keeps 230 to 239.
  EXPECT_GE(pipe.addFillRectangle(0xFFFF, -10, 0, 30, 1, 0, 256), 0);
  EXPECT_GE(pipe.addFillRectangle(0xFFFF, 230, 1, 30, 1, 0, 256), 0);
  EXPECT_GE(pipe.addGradientFill(0xF800, 0x0000, 50, -20, 1, 40, 0, 256), 0);
  pipe.execute();
  for (int x = 0; x < 240; ++x) {
    EXPECT_EQ(at(x, 0) == 0xFFFF, x < 20) << x;
    EXPECT_EQ(at(x, 1) == 0xFFFF, x >= 230) << x;
  }
  EXPECT_EQ(at(50, 0), 0xF800) << "the gradient's top colour is at its first visible row";
  // The ramp is spread over the visible rows, after clipping. Red 0xF8 is 248, and at row 10 of 20
  // it has lost 124; the remaining 124 shifted down to five bits is 15, which is 0x7800.
  EXPECT_EQ(at(50, 10), 0x7800) << "half way over the 20 rows drawn: 248 - 124";
  EXPECT_EQ(at(50, 20), 0) << "ends at y -20 + 40";
}

TEST_F(Pipe, AlphaZeroBadAngleAndMissingPlaneQueueNothing) {
  QVGraphicsPipe pipe(1024);
  // Plane 3 exists, so the calls that name it below are turned down for their angle or alpha.
  // Plane 4 is never made.
  ASSERT_EQ(QVCreatePlane(3, 2, 2, 0), 0);
  EXPECT_EQ(pipe.addFillRectangle(1, 0, 0, 1, 1, 0, 0), 0);
  EXPECT_EQ(pipe.addGradientFill(1, 1, 0, 0, 1, 1, 0, 0), 0);
  EXPECT_EQ(pipe.addBlob(5, 0, 0, 0, 0), 0);
  // The angle counts 256 steps to the turn, so 256 is out of range. The next call has a valid
  // angle but an alpha of 0.
  EXPECT_EQ(pipe.addRotatedPlane(3, 0, 0, 0, 256, 256), 0);
  EXPECT_EQ(pipe.addRotatedPlane(3, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(pipe.addRotatedPlane(4, 0, 0, 0, 256, 0), 0);
  EXPECT_EQ(pipe.addPlane(4, 0, 0, 0, 0, 1, 1, 0), 0);
  // These calls answer 0, as a queued record may too, so the untouched byte count is what proves
  // that nothing was queued.
  EXPECT_EQ(pipe.bytesLeft(), 1024u);
}

TEST_F(Pipe, PlanesAndBlobsDrawIntoThePlaneCurrentAtTheRun) {
  ASSERT_EQ(QVCreatePlane(2, 4, 2, 1), 0);
  QVPlane* src = QVGetPlane(2, 0);
  // Each pixel's colour tells its index in the 4-wide source: 0x105 is column 1 of row 1.
  for (int i = 0; i < 8; ++i) src->colour[i] = uint16_t(0x100 + i);
  // A mask word of 0xFFFF hides its pixel, here source (0,0).
  src->mask[0] = 0xFFFF;
  uint16_t blobPixel = 0xBEEF;
  QVBlob blob{};
  blob.inUse = 1, blob.width = 1, blob.height = 1;
  blob.pixels = reinterpret_cast<uint8_t*>(&blobPixel);
  blob.pixelBytes = 2;

  QVGraphicsPipe pipe(1024);
  EXPECT_GE(pipe.addRotatedPlane(2, 10, 10, 0, 256, 0), 0);  // unrotated: through the mask at 10 - 2, 10 - 1
  // Picks source pixels 5 and 6, which land at (30,5) and (31,5).
  QVRect part = {1, 1, 2, 1};
  EXPECT_GE(pipe.addPlaneRect(2, &part, 30, 5, 0xDEADBEEF), 0);
  EXPECT_GE(pipe.addRotatedPlane(2, 50, 10, 0, 256, 128), 0);  // half turn
  EXPECT_GE(pipe.addBlobPtr(&blob, 70, 3, 0, 256), 0);

  // The drawing plane is changed after queuing and before the run, so the records must not have
  // kept the plane that was current when they were added.
  QVPlane other{};
  ASSERT_EQ(QVCreatePlanePtr(&other, 240, 40, 0), 0);
  EXPECT_GE(QVDrawToPlanePtr(&other), 0);
  pipe.execute();
  auto o = [&](int x, int y) { return other.colour[y * other.stride + x]; };
  EXPECT_EQ(o(8, 9), 0) << "masked";
  EXPECT_EQ(o(9, 9), 0x101);
  EXPECT_EQ(o(11, 10), 0x107);
  EXPECT_EQ(o(30, 5), 0x105);
  EXPECT_EQ(o(31, 5), 0x106);
  EXPECT_EQ(o(32, 5), 0);
  // Half turn: source = (2 - offset x, 1 - offset y).
  EXPECT_EQ(o(51, 10), 0x105);
  // Traced: offset (0,0) gives source (2,1), which is index 1 * 4 + 2 = 6.
  EXPECT_EQ(o(50, 10), 0x106);
  EXPECT_EQ(o(52, 10), 0x104);
  EXPECT_EQ(o(52, 11), 0) << "source 0,0 is masked";
  EXPECT_EQ(o(70, 3), 0xBEEF);
  for (int i = 0; i < 240 * 40; ++i)
    ASSERT_EQ(dst.colour[i], 0) << "the plane current when queuing stays clear";
  // dst is made current again before the local plane is deleted, so drawing is never left pointed
  // at a deleted plane.
  EXPECT_GE(QVDrawToPlanePtr(&dst), 0);
  (void)QVDeletePlanePtr(&other);
}

}  // namespace
