// CAppLoadScreen: the start-up and shut-down progress bar (see app_load_screen.h).
#include "game/app_load_screen.h"

#include "core/qv_screen.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"

namespace {
// Loads one background plane and two blob sets as a unit, then paints a progress bar from the step
// counters on each draw. The graphics pointer is stored only after a complete load, so it doubles
// as the loaded flag: draw and unload do nothing while it is null.
constexpr const char* kSource = ".\\app_load_screen";
constexpr uint8_t kOpaque = 255;
}  // namespace

CAppLoadScreen::~CAppLoadScreen() = default;

QVStatus CAppLoadScreen::load() {
  const auto* app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  CQVFGraphics* g = app ? app->graphics() : nullptr;
  if (!g) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  QVStatus st = g->loadPlane(kBackgroundPlane, 0);
  if (st < 0) return QVF_REPORT(kSource, st);
  st = g->loadBlobSet(kSetA, 0, 0);
  // A failure undoes the earlier loads before returning, because unload would skip them while
  // m_graphics is still null.
  if (st < 0) {
    g->unloadPlane(kBackgroundPlane);
    return QVF_REPORT(kSource, st);
  }
  st = g->loadBlobSet(kSetB, 0, 0);
  if (st < 0) {
    g->unloadBlobSet(kSetA);
    g->unloadPlane(kBackgroundPlane);
    return QVF_REPORT(kSource, st);
  }
  m_graphics = g;
  g->requestFullRedraw();
  return QVSTATUS_OK;
}

QVStatus CAppLoadScreen::unload() {
  if (!m_graphics) return QVSTATUS_OK;
  m_graphics->unloadPlane(kBackgroundPlane);
  m_graphics->unloadBlobSet(kSetA);
  m_graphics->unloadBlobSet(kSetB);
  // Clearing the pointer makes a repeated unload a harmless success.
  m_graphics = nullptr;
  return QVSTATUS_OK;
}

uint8_t CAppLoadScreen::percent() const {
  // No steps counts as complete, which also avoids dividing by zero.
  if (m_stepCount == 0) return 100;
  const uint32_t done = m_currentStep < m_stepCount ? m_currentStep : m_stepCount;
  // Capping done keeps the result within 100; the division rounds down, so 3 of 8 steps gives 37.
  return uint8_t(done * 100u / m_stepCount);
}

void CAppLoadScreen::draw() {
  CQVFGraphics* g = m_graphics;
  if (!g || g->screenMode() == QV_GRAPHICS_MODE_NONE) return;
  const uint8_t pc = percent();
  g->drawToScreen();
  (void)g->drawPlaneNow(kBackgroundPlane);

  const int16_t cx = int16_t(QVFLayout(QVF_LAYOUT_DESIGN_WIDTH) / 2);
  g->drawBlob(kFrameLeft, int16_t(cx - QVFLayout(217)), QVFLayout(219), 0, kOpaque);
  g->drawBlob(kFrameRight, cx, QVFLayout(219), 0, kOpaque);
  g->drawBlob(kDecorationA, QVFLayout(216), QVFLayout(215), 0, kOpaque);
  g->drawBlob(kDecorationB, QVFLayout(214), QVFLayout(213), 0, kOpaque);

  const int16_t barW = int16_t(g->blobWidth(kBarEmpty));
  const int16_t barH = int16_t(g->blobHeight(kBarEmpty));
  const int16_t barX = int16_t(cx - barW / 2);
  const int16_t barY = QVFLayout(220);
  g->drawBlob(kBarEmpty, barX, barY, 0, kOpaque);
  // Flushing here, and again before resetClip, confines the clip to the full bar.
  g->flush();

  // The full bar shows through a clip as wide as the share of the steps done.
  g->setClip(barX, barY, int16_t(int32_t(pc) * barW / 100), barH);
  // Drawn at full size over the empty bar; at 37 percent of a 200-pixel bar, the clip leaves 74
  // pixels visible.
  g->drawBlob(kBarFull, barX, barY, 0, kOpaque);
  g->flush();
  g->resetClip();
  g->present(nullptr);
}
