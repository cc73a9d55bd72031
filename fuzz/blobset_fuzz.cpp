// Sprite sets: one 'aBST' resource parsed for the 16-bit and the 32-bit display, then every
// blob drawn (plain, mirrored both ways, additive, half alpha, clipped and at the plane's
// edges), hit-tested over its box and the set recoloured, alone and against a copy.
#include <cstdint>
#include <initializer_list>

#include "core/qv_app.h"
#include "core/qv_blob.h"
#include "core/qv_plane.h"

namespace {

// Runs one input through the blob code at both display depths, drawing into a small plane that
// stands in for the global draw plane. The depth is set before the blob graphics start, and the
// plane is in place before Exercise draws. Exercise runs on the fresh set and again after
// recolouring. Draw and hit-test answers are dropped, and a failed parse skips straight to the
// clean-up.
void Exercise(QVBlobSet* set) {
  static const uint16_t kFlags[] = {0,
                                    QV_BLOB_HMIRROR,
                                    QV_BLOB_VMIRROR,
                                    QV_BLOB_HMIRROR | QV_BLOB_VMIRROR,
                                    QV_BLOB_ADDITIVE,
                                    QV_BLOB_NOCLIP};
  static const int16_t kAt[][2] = {{0, 0}, {-3, -2}, {20, 20}, {39, 0}, {-1000, 5}};
  for (uint16_t i = 0; i < set->count; ++i) {
    const QVBlob* b = &set->blobs[i];
    // Six flag sets at five positions make 30 draws for each blob.
    for (uint16_t flags : kFlags)
      for (const auto& at : kAt) (void)_DrawBlob(b, at[0], at[1], flags, uint16_t(flags ? 16 : 32));
    // Starts one unit outside the box and ends one past it; the limit of 40 keeps a huge claimed
    // size from stalling the run.
    for (int16_t y = -1; y <= int16_t(b->height) && y < 40; ++y)
      for (int16_t x = -1; x <= int16_t(b->width) && x < 40; ++x) (void)_CheckForPointInBlob(b, 0, 0, x, y);
  }
  QVClipBlobsToRectangleXYWH(5, 5, 10, 10);
  for (uint16_t i = 0; i < set->count; ++i) (void)_DrawBlob(&set->blobs[i], 3, 3, 0, 32);
  // The clip outlives this call, so it is reset for the next pass.
  QVClipBlobsToScreen();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int16_t savedDepth = g_screenDepth;
  QVPlane* savedDraw = g_drawPlane;
  for (int16_t depth : {int16_t(16), int16_t(32)}) {
    g_screenDepth = depth;
    if (QVStartGraphicsBlob() != QVSTATUS_OK) break;
    QVPlane plane{};
    if (QVCreatePlanePtr(&plane, 40, 40, 1) == QVSTATUS_OK) {
      g_drawPlane = &plane;
      QVBlobSet* set = new QVBlobSet{};
      if (set->parse(data, size, 1) >= 0) {
        Exercise(set);
        // Taken before the first recolouring, since the second one uses it as its reference set.
        QVBlobSet* copy = set->copyAs(0);
        (void)QVRecolourBlobSet(set, 40, -40, 7, nullptr, 0);
        if (copy) {
          // The count is tested first because an empty set has no blob 0 to read.
          const uint16_t key =
              set->count && set->blobs[0].pixelBytes >= 2 ? uint16_t(set->blobs[0].pixels[0]) : 0;
          (void)QVRecolourBlobSet(set, -8, 8, -8, copy, key);
          copy->unload();
          delete copy;
        }
        Exercise(set);
      }
      set->unload();
      delete set;
    }
    // The plane is local to this pass, so the global must stop pointing at it before it is
    // deleted.
    g_drawPlane = savedDraw;
    (void)QVDeletePlanePtr(&plane);
    QVStopGraphicsBlob();
  }
  g_screenDepth = savedDepth;
  return 0;
}
