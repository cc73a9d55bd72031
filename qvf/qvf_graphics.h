// CQVFGraphics: the framework's drawing service. It chooses the screen mode and makes the back
// buffer, queues blobs, fills and plane parts into the graphics pipe that runs once per frame,
// turns colours into RGB565 and alphas into the core's convention, loads planes and sprite sets
// through the resource service, measures and draws system-font text, and presents.
#pragma once

#include <cstdint>
#include <memory>

#include "base/qv_types.h"
#include "core/qv_modes.h"
#include "core/qv_pipe.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"
#include "qvf/qvf_update_region.h"

struct QVBlob;
struct QVBlobSet;
struct QVPlane;
class CQVFResourceManager;

class CQVFGraphics : public CQVFObject {
 public:
  static constexpr uint32_t kPipeSize = 8192;

  explicit CQVFGraphics(CQVFObject* parent = nullptr);
  ~CQVFGraphics() override;

  // Chooses the mode (alert 51 and -11 when none fits), makes it current, sets the screen mode
  // and makes the back buffer, the pipe and the update region; takes the application's
  // resource service (-50 without application or service).
  [[nodiscard]] QVStatus init(uint16_t modeCount, const QVScreenMode* modes);
  [[nodiscard]] QVStatus shutdown();

  uint16_t screenMode() const { return m_screenMode; }
  uint16_t screenWidth() const;
  uint16_t screenHeight() const;
  static uint16_t makeColour(uint8_t r, uint8_t g, uint8_t b) {
    return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
  }
  // Callers' alphas run 0..255 with 255 opaque; the core's full opacity is 256.
  static uint16_t coreAlpha(uint8_t alpha) { return alpha == 255 ? 256 : alpha; }

  // Planes and sprite sets, counted through the resource service.
  [[nodiscard]] QVStatus loadPlane(uint16_t id, uint16_t flags);
  void unloadPlane(uint16_t id);
  uint16_t planeWidth(uint16_t id) const;
  uint16_t planeHeight(uint16_t id) const;
  bool hasPlane(uint16_t id) const;
  [[nodiscard]] QVStatus loadBlobSet(uint16_t setId, uint8_t postLoad, uint8_t remappedOnly);
  [[nodiscard]] QVStatus loadBlobSetAs(uint16_t sourceSetId, uint16_t newSetId, uint16_t idBase);
  void unloadBlobSet(uint16_t setId);
  // The blob map's entry of the full id (no masking of flag bits), or null.
  const QVBlob* getBlob(uint16_t id) const;
  uint16_t blobWidth(uint16_t id) const;
  uint16_t blobHeight(uint16_t id) const;

  // Queued drawing (runs at flush, into whatever target is current then).
  void drawBlob(uint16_t id, int16_t x, int16_t y, uint16_t flags, uint8_t alpha);
  void drawBlobPtr(const QVBlob* blob, int16_t x, int16_t y, uint16_t flags, uint8_t alpha);
  void fillRect(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t flags, uint8_t alpha, uint16_t colour);
  void fillRect(const QVRect& r, uint16_t flags, uint8_t alpha, uint16_t colour);
  void frameRect(int16_t x, int16_t y, int16_t w, int16_t h, int16_t thickness, uint8_t alpha,
                 uint16_t colour);
  void frameRect(const QVRect& r, int16_t thickness, uint8_t alpha, uint16_t colour);
  void gradientFill(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t flags, uint8_t alpha, uint16_t top,
                    uint16_t bottom);
  void gradientFill(const QVRect& r, uint16_t flags, uint8_t alpha, uint16_t top, uint16_t bottom);
  void drawPlanePart(uint16_t planeId, int16_t srcX, int16_t srcY, int16_t w, int16_t h, int16_t dstX,
                     int16_t dstY);
  void drawPlanePart(uint16_t planeId, const QVRect& source, int16_t dstX, int16_t dstY);
  void drawPlaneRotated(uint16_t planeId, int16_t x, int16_t y, uint16_t flags, uint8_t alpha, int16_t angle);
  void flush();

  // Immediate drawing, straight to the core.
  [[nodiscard]] QVStatus drawPlaneNow(uint16_t planeId);
  [[nodiscard]] QVStatus drawPlanePartNow(uint16_t planeId, int16_t srcX, int16_t srcY, int16_t dstX,
                                          int16_t dstY, int16_t w, int16_t h);
  [[nodiscard]] QVStatus drawPlaneRectNow(uint16_t planeId, const QVRect& source, int16_t dstX, int16_t dstY);
  void drawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour);

  [[nodiscard]] QVStatus setDrawTarget(uint16_t planeId);
  void drawToScreen();
  // Copies that part of the back buffer (all of it for null) to the window.
  void present(const QVRect* rect);
  void presentRect(int16_t x, int16_t y, int16_t w, int16_t h);
  void setClip(int16_t x, int16_t y, int16_t w, int16_t h);
  void setClip(const QVRect& r);
  void resetClip();
  void disableClip();

  // System fonts.
  [[nodiscard]] QVStatus setSystemFont(int16_t slot);
  void restoreSystemFont();
  [[nodiscard]] QVStatus switchSystemFont(int16_t slot);
  int32_t systemTextWidth(const WCHAR* text) const;
  uint16_t systemCharHeight() const;
  [[nodiscard]] QVStatus drawSystemText(const WCHAR* text, int16_t x, int16_t y, uint16_t align,
                                        uint8_t colourIndex);
  [[nodiscard]] QVStatus beginSystemText() { return QVSTATUS_OK; }
  [[nodiscard]] QVStatus endSystemText() { return QVSTATUS_OK; }
  [[nodiscard]] QVStatus setOption(uint16_t, uint32_t) { return QVSTATUS_OK; }

  // Sprite-set helpers and the rest of the core's graphics.
  [[nodiscard]] QVStatus planeLoadHook(uint16_t id, uint16_t flags);
  [[nodiscard]] QVStatus postLoadBlobSet(uint16_t setId);
  [[nodiscard]] QVStatus recolourBlobSet(uint16_t setId, int8_t dRed, int8_t dGreen, int8_t dBlue,
                                         uint16_t referenceSetId, uint16_t keyColour);
  QVBlobSet* findBlobSet(uint16_t setId) const;
  void setFullScreen(bool on);
  uint16_t physicalScreenWidth() const;
  uint16_t physicalScreenHeight() const;

  // A glow of the rectangle of the source plane's shape, in colour (RGB565), made into the
  // target plane id (a loaded target is replaced). -50 without source, -3 when the target id
  // lies outside the plane table, -9 when the glow cannot be made.
  [[nodiscard]] QVStatus makeGlowPlane(uint16_t targetId, uint16_t sourceId, int16_t x, int16_t y, int16_t w,
                                       int16_t h, int16_t radius, uint16_t colour, int16_t lowPercent,
                                       int16_t highPercent);

  // The update region: the dirty grid, overlays, the present and draw lists, full redraw.
  [[nodiscard]] QVStatus initUpdateRegion();
  [[nodiscard]] QVStatus releaseUpdateRegion() { return m_region.releaseUpdateRegion(); }
  void markDirty(int16_t x, int16_t y, int16_t w, int16_t h) { m_region.markDirty(x, y, w, h); }
  void markDirty(const QVRect& r) { m_region.markDirty(r); }
  bool isDirty(int16_t x, int16_t y, int16_t w, int16_t h) const { return m_region.isDirty(x, y, w, h); }
  bool isDirty(const QVRect& r) const { return m_region.isDirty(r); }
  void requestFullRedraw() { m_region.requestFullRedraw(); }
  bool isFullRedraw() const { return m_region.isFullRedraw(); }
  void pushOverlay(const QVRect& opaqueArea) { m_region.pushOverlay(opaqueArea); }
  void popOverlay() { m_region.popOverlay(); }
  bool computeUncoveredMasks() { return m_region.computeUncoveredMasks(); }
  void buildPresentRects() { m_region.buildPresentRects(); }
  void buildDrawRects() { m_region.buildDrawRects(); }
  void presentDirty() { m_region.presentDirty(); }
  void restoreDirty(uint16_t planeId) { m_region.restoreDirty(planeId); }
  void fillDirty(uint16_t colour) { m_region.fillDirty(colour); }
  void drawSpriteDirty(const QVPlane* plane) { m_region.drawSpriteDirty(plane); }
  QVRect dirtyPart(const QVRect& r) const { return m_region.dirtyPart(r); }
  void resetUpdateRegion() { m_region.resetUpdateRegion(); }
  const CQVFUpdateRegion& updateRegion() const { return m_region; }

  // Queues the service's test pattern over the whole graphics area: a gradient, eight colour
  // bars, a translucent band, a checker strip and a frame. Shown while no form draws.
  void drawTestPattern();

  QVGraphicsPipe* pipe() const { return m_pipe.get(); }
  CQVFResourceManager* resources() const { return m_resources; }

  // The graphics service of the application (the one whose parent it is), or null.
  static CQVFGraphics* of(const CQVFObject* application);

 private:
  uint16_t m_screenMode = QV_GRAPHICS_MODE_NONE;
  std::unique_ptr<QVGraphicsPipe> m_pipe;
  CQVFUpdateRegion m_region;
  CQVFResourceManager* m_resources = nullptr;  // borrowed from the application
};

// Fills the part of r this frame's draw rectangles reach (see CQVFUpdateRegion::dirtyPart):
// a form's or group's background, so one changed gadget does not blend the whole of it again.
void QVFFillDirtyPart(CQVFGraphics* g, const QVRect& r, uint8_t alpha, uint16_t colour);
