// The loading form's steps and drawing.
#include "game/app_form_loading.h"

#include "qvf/qvf_application.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"

namespace {

constexpr const char* kSource = "app_form_loading";

// Layout entries of the loading screen.
constexpr int kBarY = 183;
constexpr int kBoxHeight = 184, kBoxWidth = 185, kBoxY = 186, kBoxX = 187;
constexpr int kLogoHalfWidth = 217, kLogoHeight = 218, kLogoY = 219;

// Pictures.
constexpr uint16_t kBarEmpty = 519, kBarFull = 520;
constexpr uint16_t kLogoLeft = 607, kLogoRight = 608;
constexpr uint16_t kFrameBottomLeft = 532, kFrameBottomRight = 533, kFrameBottom = 535, kFrameLeft = 536,
                   kFrameRight = 537, kFrameTopLeft = 541, kFrameTopRight = 542, kFrameTop = 543;

// A row (or column) of one tile repeated over [from, from + length), the last tile cut.
void TileRow(CQVFGraphics* g, uint16_t tile, int16_t x, int16_t y, int16_t length, int16_t step,
             bool across) {
  // A step of 0 would leave p unchanged and the loop below would not end, so a tile whose picture
  // has no size draws nothing. A length of 0 or less returns here too, before the clip is touched.
  if (step <= 0 || length <= 0) return;
  // The clip changes between two flushes, so that blobs queued earlier are not cut by it and the
  // tiles are out before it is lifted.
  g->flush();
  if (across)
    g->setClip(x, y, length, int16_t(g->blobHeight(tile)));
  else
    g->setClip(x, y, int16_t(g->blobWidth(tile)), length);
  // With a length of 100 and a step of 32 the tiles start at 0, 32, 64 and 96, and the clip cuts
  // the last one to 4 pixels.
  for (int16_t p = 0; p < length; p = int16_t(p + step)) {
    if (across)
      g->drawBlob(tile, int16_t(x + p), y, 0, 255);
    else
      g->drawBlob(tile, x, int16_t(y + p), 0, 255);
  }
  g->flush();
  g->resetClip();
}

}  // namespace

CAppLoadingForm::CAppLoadingForm() = default;
CAppLoadingForm::~CAppLoadingForm() = default;

QVStatus CAppLoadingForm::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  m_app = application();
  if (!m_app) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  return QVSTATUS_OK;
}

uint16_t CAppLoadingForm::percent() const {
  if (m_total == 0) return 100;
  // Multiplying before dividing keeps the fraction: 2 steps of 3 give 200 / 3 = 66, where dividing
  // first would give 0. Adding to the total later moves the bar back: 5 of 10 is 50, and after 10
  // more steps are added 5 of 20 is 25.
  return uint16_t(uint32_t(m_stepsDone) * 100 / m_total);
}

QVStatus CAppLoadingForm::tick() {
  // Ticks past the total leave the count alone but still draw a frame. The count goes up before
  // the frame is drawn, so the picture shows the step just finished.
  if (m_stepsDone < m_total) ++m_stepsDone;
  invalidate();
  if (m_app) m_app->drawFrame();
  return QVSTATUS_OK;
}

QVStatus CAppLoadingForm::onDrawBackground() {
  CQVFGraphics* g = graphics();
  if (!g) return QVSTATUS_HANDLED;
  g->restoreDirty(0);

  // The logo is two pictures that meet at the middle of the screen. With a width of 1000 and a
  // half logo of 200, the left one starts at 300, the right one at 500, and the dirty test covers
  // 400 pixels from 300.
  const int16_t half = int16_t(QVFLayout(QVF_LAYOUT_DESIGN_WIDTH) / 2);
  const int16_t logoHalf = QVFLayout(kLogoHalfWidth), logoY = QVFLayout(kLogoY);
  if (g->isDirty(int16_t(half - logoHalf), logoY, int16_t(2 * logoHalf), QVFLayout(kLogoHeight))) {
    g->drawBlob(kLogoLeft, int16_t(half - logoHalf), logoY, 0, 255);
    g->drawBlob(kLogoRight, half, logoY, 0, 255);
  }

  const QVRect box{QVFLayout(kBoxX), QVFLayout(kBoxY), QVFLayout(kBoxWidth), QVFLayout(kBoxHeight)};
  if (g->isDirty(box)) {
    // The frame lies around the box, one tile (of the bottom edge's size) thick.
    const int16_t tw = int16_t(g->blobWidth(kFrameBottom)), th = int16_t(g->blobHeight(kFrameBottom));
    g->fillRect(box, 0, 255, CQVFGraphics::makeColour(206, 235, 255));
    // Top and bottom rows advance by the bottom tile's width and side columns by its height, so
    // the other edge pictures must match that size to join without gaps.
    TileRow(g, kFrameTop, box.x, int16_t(box.y - th), box.w, tw, true);
    TileRow(g, kFrameBottom, box.x, int16_t(box.y + box.h), box.w, tw, true);
    TileRow(g, kFrameLeft, int16_t(box.x - tw), box.y, box.h, th, false);
    TileRow(g, kFrameRight, int16_t(box.x + box.w), box.y, box.h, th, false);
    // The rows run just along the box's sides, which leaves one tile-sized square open at each
    // corner for these four pictures.
    g->drawBlob(kFrameTopLeft, int16_t(box.x - tw), int16_t(box.y - th), 0, 255);
    g->drawBlob(kFrameTopRight, int16_t(box.x + box.w), int16_t(box.y - th), 0, 255);
    g->drawBlob(kFrameBottomLeft, int16_t(box.x - tw), int16_t(box.y + box.h), 0, 255);
    g->drawBlob(kFrameBottomRight, int16_t(box.x + box.w), int16_t(box.y + box.h), 0, 255);
  }
  return QVSTATUS_HANDLED;
}

QVStatus CAppLoadingForm::onDrawOverlay() {
  CQVFGraphics* g = graphics();
  if (!g) return QVSTATUS_HANDLED;
  const int16_t w = int16_t(g->blobWidth(kBarEmpty));
  const int16_t x = int16_t((QVFLayout(QVF_LAYOUT_DESIGN_WIDTH) - w) / 2), y = QVFLayout(kBarY);
  g->drawBlob(kBarEmpty, x, y, 0, 255);
  // The product needs 32 bits: a bar 400 wide at 100 percent reaches 40000, past int16_t. At 45
  // percent a bar 300 wide shows 135 pixels.
  const int16_t filled = int16_t(int32_t(g->blobWidth(kBarFull)) * percent() / 100);
  if (filled > 0) {
    g->flush();
    // The full picture is drawn at the empty bar's own corner and cut by the clip rather than
    // scaled, so its pattern stays in place as the bar grows.
    g->setClip(x, y, filled, int16_t(g->blobHeight(kBarFull)));
    g->drawBlob(kBarFull, x, y, 0, 255);
    g->flush();
    g->resetClip();
  }
  return QVSTATUS_HANDLED;
}
