// CQVFGraphics: mode choice and back buffer at start-up, queued drawing through the pipe,
// counted plane and sprite-set loads, clipping, presentation and the glow plane.
#include "qvf/qvf_graphics.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/qv_blit.h"
#include "core/qv_blob.h"
#include "core/qv_font.h"
#include "core/qv_plane.h"
#include "core/qv_rotate.h"
#include "core/qv_screen.h"
#include "core/qv_shadow.h"
#include "core/qv_window.h"
#include "platform/qv_win_font.h"
#include "qvf/qvf_resource_manager.h"

namespace {
// Connects the gadgets' drawing calls to the core graphics functions. init chooses and sets the
// mode, makes the screen plane and starts the pipe, on which the update region and queued drawing
// depend. Fills, blobs, gradients and plane parts are queued in that pipe and run by flush, while
// the Now methods, lines and system text go straight to the core, so mixing the two kinds needs a
// flush between them. Plane and sprite-set loads pass to the resource manager, which init finds
// through the application.
constexpr const char* kSource = ".\\qvf_graphics";
CQVFGraphics* s_current = nullptr;
}  // namespace

CQVFGraphics::CQVFGraphics(CQVFObject* parent) : CQVFObject(parent) {
  registerKind(QVFKIND_GRAPHICS, this);
  s_current = this;
}

CQVFGraphics::~CQVFGraphics() {
  (void)m_region.releaseUpdateRegion();
  // A later instance may have taken the place already, and must keep it.
  if (s_current == this) s_current = nullptr;
}

// Finds the graphics object by its parent: the current instance is returned only when the
// application given is its direct parent, otherwise null.
CQVFGraphics* CQVFGraphics::of(const CQVFObject* application) {
  if (!s_current || !application || s_current->parent() != application) return nullptr;
  return s_current;
}

QVStatus CQVFGraphics::init(uint16_t modeCount, const QVScreenMode* modes) {
  uint16_t code = QV_GRAPHICS_MODE_NONE;
  uint8_t index = QV_MODE_INDEX_NONE;
  QVStatus st = QVSelectGraphicsModeOrAlert(modeCount, modes, &code, &index);
  if (st < 0) return QVF_REPORT(kSource, st);
  // The chosen index is checked against the table before it is used to read an entry; a missing
  // table or an index out of range ends start-up with QVSTATUS_QUIT.
  if (!modes || index >= modeCount) return QVF_REPORT(kSource, QVSTATUS_QUIT);
  const QVScreenMode& mode = modes[index];
  m_screenMode = code;
  st = QVSetGraphicsMode(code);
  if (st < 0) return QVF_REPORT(kSource, st);
  st = QVSetScreenMode(int16_t(mode.bitsPerPixel), int16_t(mode.width), int16_t(mode.height));
  if (st < 0) return QVF_REPORT(kSource, st);
  st = QVCreateScreenPlane(int16_t(mode.width), int16_t(mode.height));
  if (st < 0) return QVF_REPORT(kSource, st);

  m_pipe.reset(new (std::nothrow) QVGraphicsPipe(kPipeSize));
  // A failed allocation and a failed start are treated alike: the pipe is dropped, so the queued
  // drawing methods, which test m_pipe, do nothing.
  if (!m_pipe || !m_pipe->start()) {
    m_pipe.reset();
    return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  }
  st = initUpdateRegion();
  if (st < 0) return QVF_REPORT(kSource, st);
  resetClip();

  const CQVFObject* app = static_cast<const CQVFObject*>(findByKind(QVFKIND_APPLICATION));
  // The manager is looked up through the application, so the application must be registered and
  // have its manager before init gets here.
  m_resources = app ? CQVFResourceManager::of(app) : nullptr;
  if (!m_resources) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  return QVSTATUS_OK;
}

QVStatus CQVFGraphics::initUpdateRegion() {
  m_region.setPipe(m_pipe.get());
  return m_region.initUpdateRegion();
}

QVStatus CQVFGraphics::shutdown() {
  (void)m_region.releaseUpdateRegion();
  // Detached before the pipe is destroyed, so the region does not keep a pointer to it. The
  // release above still has the pipe in place.
  m_region.setPipe(nullptr);
  m_pipe.reset();
  QVDeleteScreenPlane();
  (void)QVDeleteAllPlanes();
  // Unloading changes the set list, so the ids are taken first.
  std::vector<uint16_t> ids;
  for (uint16_t i = 0; g_blobSetList && i < g_blobSetListCount; ++i)
    if (g_blobSetList[i]) ids.push_back(g_blobSetList[i]->setId);
  for (uint16_t id : ids) unloadBlobSet(id);
  return QVSTATUS_OK;
}

uint16_t CQVFGraphics::screenWidth() const { return uint16_t(QVGetGraphicsWidth()); }
uint16_t CQVFGraphics::screenHeight() const { return uint16_t(QVGetGraphicsHeight()); }
uint16_t CQVFGraphics::physicalScreenWidth() const { return uint16_t(QVGetScreenWidth()); }
uint16_t CQVFGraphics::physicalScreenHeight() const { return uint16_t(QVGetScreenHeight()); }

QVStatus CQVFGraphics::loadPlane(uint16_t id, uint16_t flags) {
  (void)QVPlaneLoadHook(id, flags);
  // Without a manager this answers QVSTATUS_OK with no load requested, unlike loadBlobSet, which
  // answers QVSTATUS_BADSTATE; hasPlane tells whether the plane is there.
  if (!m_resources) return QVSTATUS_OK;
  return m_resources->loadPlane(id);
}

void CQVFGraphics::unloadPlane(uint16_t id) {
  if (m_resources) m_resources->unloadPlane(id);
}

uint16_t CQVFGraphics::planeWidth(uint16_t id) const {
  const QVPlane* p = QVGetPlane(id, 0);
  return p ? uint16_t(p->width) : 0;
}

uint16_t CQVFGraphics::planeHeight(uint16_t id) const {
  const QVPlane* p = QVGetPlane(id, 0);
  return p ? uint16_t(p->height) : 0;
}

bool CQVFGraphics::hasPlane(uint16_t id) const { return QVGetPlane(id, 0) != nullptr; }

QVStatus CQVFGraphics::loadBlobSet(uint16_t setId, uint8_t postLoad, uint8_t remappedOnly) {
  if (!m_resources) return QVSTATUS_BADSTATE;
  return m_resources->loadBlobSet(setId, postLoad, remappedOnly);
}

QVStatus CQVFGraphics::loadBlobSetAs(uint16_t sourceSetId, uint16_t newSetId, uint16_t idBase) {
  if (!m_resources) return QVSTATUS_BADSTATE;
  return m_resources->loadBlobSetAs(sourceSetId, newSetId, idBase);
}

void CQVFGraphics::unloadBlobSet(uint16_t setId) {
  if (m_resources) m_resources->unloadBlobSet(setId);
}

const QVBlob* CQVFGraphics::getBlob(uint16_t id) const {
  if (!g_blobMap || id >= g_blobMapCount) return nullptr;
  return g_blobMap[id];
}

uint16_t CQVFGraphics::blobWidth(uint16_t id) const {
  const QVBlob* b = getBlob(id);
  return b ? b->width : 0;
}

uint16_t CQVFGraphics::blobHeight(uint16_t id) const {
  const QVBlob* b = getBlob(id);
  return b ? b->height : 0;
}

void CQVFGraphics::drawBlob(uint16_t id, int16_t x, int16_t y, uint16_t flags, uint8_t alpha) {
  if (const QVBlob* b = getBlob(id)) drawBlobPtr(b, x, y, flags, alpha);
}

void CQVFGraphics::drawBlobPtr(const QVBlob* blob, int16_t x, int16_t y, uint16_t flags, uint8_t alpha) {
  // Without a pipe or a blob the call is dropped silently, as in the other queued drawing methods.
  if (m_pipe && blob) (void)m_pipe->addBlobPtr(blob, x, y, flags, coreAlpha(alpha));
}

void CQVFGraphics::fillRect(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t flags, uint8_t alpha,
                            uint16_t colour) {
  if (m_pipe) (void)m_pipe->addFillRectangle(colour, x, y, w, h, flags, coreAlpha(alpha));
}

void CQVFGraphics::fillRect(const QVRect& r, uint16_t flags, uint8_t alpha, uint16_t colour) {
  fillRect(r.x, r.y, r.w, r.h, flags, alpha, colour);
}

void CQVFGraphics::frameRect(int16_t x, int16_t y, int16_t w, int16_t h, int16_t t, uint8_t alpha,
                             uint16_t colour) {
  // Four bars laid inside the rectangle, overlapping at the corners. With x 10, w 100 and t 2 the
  // left bar covers 10 and 11 and the right one 108 and 109.
  fillRect(x, y, t, h, 0, alpha, colour);
  fillRect(int16_t(x + w - t), y, t, h, 0, alpha, colour);
  fillRect(x, y, w, t, 0, alpha, colour);
  fillRect(x, int16_t(y + h - t), w, t, 0, alpha, colour);
}

void CQVFGraphics::frameRect(const QVRect& r, int16_t t, uint8_t alpha, uint16_t colour) {
  frameRect(r.x, r.y, r.w, r.h, t, alpha, colour);
}

void CQVFGraphics::gradientFill(int16_t x, int16_t y, int16_t w, int16_t h, uint16_t flags, uint8_t alpha,
                                uint16_t top, uint16_t bottom) {
  if (m_pipe) (void)m_pipe->addGradientFill(top, bottom, x, y, w, h, flags, coreAlpha(alpha));
}

void CQVFGraphics::gradientFill(const QVRect& r, uint16_t flags, uint8_t alpha, uint16_t top,
                                uint16_t bottom) {
  if (m_pipe) (void)m_pipe->addGradientFillRect(top, bottom, &r, flags, coreAlpha(alpha));
}

void CQVFGraphics::drawPlanePart(uint16_t planeId, int16_t srcX, int16_t srcY, int16_t w, int16_t h,
                                 int16_t dstX, int16_t dstY) {
  // The pipe takes the destination before the size, the reverse of this method's parameters. A
  // plane that is not loaded queues nothing.
  if (m_pipe && hasPlane(planeId)) (void)m_pipe->addPlane(planeId, srcX, srcY, dstX, dstY, w, h, 0);
}

void CQVFGraphics::drawPlanePart(uint16_t planeId, const QVRect& source, int16_t dstX, int16_t dstY) {
  drawPlanePart(planeId, source.x, source.y, source.w, source.h, dstX, dstY);
}

void CQVFGraphics::drawPlaneRotated(uint16_t planeId, int16_t x, int16_t y, uint16_t flags, uint8_t alpha,
                                    int16_t angle) {
  if (m_pipe && hasPlane(planeId))
    (void)m_pipe->addRotatedPlane(planeId, x, y, flags, coreAlpha(alpha), angle);
}

void CQVFGraphics::flush() {
  if (m_pipe) m_pipe->execute();
}

QVStatus CQVFGraphics::drawPlaneNow(uint16_t planeId) { return QVDrawPlane(planeId); }

QVStatus CQVFGraphics::drawPlanePartNow(uint16_t planeId, int16_t srcX, int16_t srcY, int16_t dstX,
                                        int16_t dstY, int16_t w, int16_t h) {
  return QVDrawPlanePart(planeId, srcX, srcY, dstX, dstY, w, h);
}

QVStatus CQVFGraphics::drawPlaneRectNow(uint16_t planeId, const QVRect& source, int16_t dstX, int16_t dstY) {
  return QVDrawPlaneRect(planeId, &source, dstX, dstY);
}

void CQVFGraphics::drawLine(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t colour) {
  QVDrawLine(x0, y0, x1, y1, colour);
}

QVStatus CQVFGraphics::setDrawTarget(uint16_t planeId) { return QVDrawToPlane(planeId); }
void CQVFGraphics::drawToScreen() { (void)QVDrawToScreen(); }
void CQVFGraphics::present(const QVRect* rect) { (void)QVFlipScreen(rect); }
void CQVFGraphics::presentRect(int16_t x, int16_t y, int16_t w, int16_t h) {
  (void)QVFlipScreenRect(x, y, w, h);
}

void CQVFGraphics::setClip(int16_t x, int16_t y, int16_t w, int16_t h) {
  // Blobs and other drawing have separate clip settings in the core, so both are set to the same
  // rectangle.
  QVClipBlobsToRectangleXYWH(x, y, w, h);
  QVSetClipRectXYWH(x, y, w, h);
}

void CQVFGraphics::setClip(const QVRect& r) { setClip(r.x, r.y, r.w, r.h); }

void CQVFGraphics::resetClip() {
  // Blobs stay clipped to the screen here, whereas disableClip removes their clip as well.
  QVDisableClipRect();
  QVClipBlobsToScreen();
}

void CQVFGraphics::disableClip() {
  QVUnclipBlobs();
  QVDisableClipRect();
}

QVStatus CQVFGraphics::setSystemFont(int16_t slot) { return QVSetFont(slot); }
void CQVFGraphics::restoreSystemFont() { QVRestoreFont(); }
QVStatus CQVFGraphics::switchSystemFont(int16_t slot) { return QVSwitchFont(slot); }

int32_t CQVFGraphics::systemTextWidth(const WCHAR* text) const {
  if (!text) return 0;
  int n = 0;
  while (text[n]) ++n;
  SIZE size{};
  // With no pointer for a fitted count, the maximum extent of 0 is ignored and size covers the
  // whole text. The width is that of the font currently selected in the draw DC, so setSystemFont
  // must come first.
  if (!GetTextExtentExPointW(QVGetDrawDC(), text, n, 0, nullptr, nullptr, &size)) return 0;
  return size.cx;
}

uint16_t CQVFGraphics::systemCharHeight() const { return uint16_t(QVGetCharHeight()); }

QVStatus CQVFGraphics::drawSystemText(const WCHAR* text, int16_t x, int16_t y, uint16_t align,
                                      uint8_t colourIndex) {
  return QVDrawText(text, x, y, align, colourIndex);
}

QVStatus CQVFGraphics::planeLoadHook(uint16_t id, uint16_t flags) { return QVPlaneLoadHook(id, flags); }
QVStatus CQVFGraphics::postLoadBlobSet(uint16_t setId) { return QVPostLoadBlobSet(setId); }
QVStatus CQVFGraphics::recolourBlobSet(uint16_t setId, int8_t dRed, int8_t dGreen, int8_t dBlue,
                                       uint16_t referenceSetId, uint16_t keyColour) {
  return QVRecolourBlobSetById(setId, dRed, dGreen, dBlue, referenceSetId, keyColour);
}
QVBlobSet* CQVFGraphics::findBlobSet(uint16_t setId) const { return QVFindBlobSet(setId); }
void CQVFGraphics::setFullScreen(bool on) { (void)QVSetFullScreen(on ? 1 : 0); }

QVStatus CQVFGraphics::makeGlowPlane(uint16_t targetId, uint16_t sourceId, int16_t x, int16_t y, int16_t w,
                                     int16_t h, int16_t radius, uint16_t colour, int16_t lowPercent,
                                     int16_t highPercent) {
  // The old target goes before the source is looked up, so the two ids must differ: with equal ids
  // the source would be gone and the call would fail. A later failure does not bring the old
  // target back.
  if (QVGetPlane(targetId, 0)) (void)QVDeletePlane(targetId);
  const QVPlane* source = QVGetPlane(sourceId, 0);
  if (!source) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  // The slot must exist before the glow is made, so nothing is made only to be thrown away.
  QVPlane* slot = QVGetPlane(targetId, 1);
  if (!slot) return QVF_REPORT(kSource, QVSTATUS_BADPLANE);
  // Spreads a 5-6-5 colour over bytes 1 to 3 of the word, red lowest and blue highest, with byte 0
  // left at 0. Each part fills the high bits of its byte: 0xF800 gives 0x0000F800, 0x07E0 gives
  // 0x00FC0000 and 0x001F gives 0xF8000000.
  const uint32_t word = uint32_t((colour >> 8) & 0xF8) << 8 | uint32_t((colour >> 3) & 0xFC) << 16 |
                        uint32_t((colour << 3) & 0xFF) << 24;
  QVPlane* glow = QVMakeGlowPlane(source, x, y, w, h, radius, word, lowPercent, highPercent);
  if (!glow) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  *slot = *glow;  // the slot takes the bitmaps over
  // Both structs now name the same bitmaps. Clearing the temporary leaves the slot as their only
  // owner before the struct is deleted.
  std::memset(glow, 0, sizeof *glow);
  delete glow;
  return QVSTATUS_OK;
}

void CQVFGraphics::drawTestPattern() {
  const int16_t w = int16_t(screenWidth()), h = int16_t(screenHeight());
  if (w <= 0 || h <= 0) return;
  gradientFill(0, 0, w, h, 0, 255, makeColour(16, 24, 72), makeColour(72, 16, 40));
  static const uint16_t kBars[8] = {0xFFFF, 0xFFE0, 0x07FF, 0x07E0, 0xF81F, 0xF800, 0x001F, 0x0000};
  // At 320 by 240 the bars are 40 wide and 80 high and start at 30; the half-transparent band then
  // lies across them from 70, 20 high.
  const int16_t barW = int16_t(w / 8), barTop = int16_t(h / 8), barH = int16_t(h / 3);
  for (int i = 0; i < 8; ++i) fillRect(int16_t(i * barW), barTop, barW, barH, 0, 255, kBars[i]);
  fillRect(0, int16_t(barTop + barH / 2), w, int16_t(barH / 4), 0, 128, makeColour(128, 128, 128));
  // At least 1, so that the loop below still advances on a width under 16. At 320 by 240 the cells
  // are 20 wide and the strip starts one cell under the bars, at 130.
  const int16_t cell = int16_t(w / 16 ? w / 16 : 1), stripTop = int16_t(barTop + barH + cell);
  for (int i = 0; i * cell < w; ++i)
    for (int j = 0; j < 2; ++j)
      if ((i + j) % 2) fillRect(int16_t(i * cell), int16_t(stripTop + j * cell), cell, cell, 0, 255, 0xFFFF);
  frameRect(0, 0, w, h, 2, 255, 0xFFFF);
}

void QVFFillDirtyPart(CQVFGraphics* g, const QVRect& r, uint8_t alpha, uint16_t colour) {
  // Limits the fill to the dirty part of the rectangle; an empty part queues nothing. g must not
  // be null.
  const QVRect part = g->dirtyPart(r);
  if (part.w > 0 && part.h > 0) g->fillRect(part, 0, alpha, colour);
}
