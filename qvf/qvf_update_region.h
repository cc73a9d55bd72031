// The framework's update region: a 20 x 20 grid of dirty cells over the design area, the
// overlay depths that keep forms from drawing cells an opaque form above them hides, the
// rectangles presented at the end of a frame and those the current form may draw in, and
// full-redraw mode. The graphics service owns one.
#pragma once

#include <cstdint>
#include <vector>

#include "base/qv_types.h"
#include "core/qv_plane.h"

class QVGraphicsPipe;

class CQVFUpdateRegion {
 public:
  static constexpr int kCells = 20;

  CQVFUpdateRegion() = default;
  virtual ~CQVFUpdateRegion() = default;

  // Takes the graphics area's size; every overlay depth 0; full redraw on.
  [[nodiscard]] QVStatus initUpdateRegion();
  [[nodiscard]] QVStatus initUpdateRegion(uint16_t screenWidth, uint16_t screenHeight);
  [[nodiscard]] QVStatus releaseUpdateRegion();

  void markDirty(int16_t x, int16_t y, int16_t w, int16_t h);
  void markDirty(const QVRect& r) { markDirty(r.x, r.y, r.w, r.h); }
  // Widened by 1 to the left and top and 2 to the right and bottom; only uncovered cells count.
  bool isDirty(int16_t x, int16_t y, int16_t w, int16_t h) const;
  bool isDirty(const QVRect& r) const { return isDirty(r.x, r.y, r.w, r.h); }
  void requestFullRedraw() { m_fullRedraw = 1; }
  bool isFullRedraw() const { return m_fullRedraw != 0; }

  void pushOverlay(const QVRect& opaqueArea);
  void popOverlay();
  // Answers whether any cell is uncovered for the form about to draw.
  bool computeUncoveredMasks();

  void buildPresentRects();
  void buildDrawRects();
  void presentDirty();
  // Queues the plane's pixels under each draw rectangle at the same place (the whole plane at
  // 0, 0 under full redraw), into the pipe given with setPipe.
  void restoreDirty(uint16_t planeId);
  void fillDirty(uint16_t colour);
  void drawSpriteDirty(const QVPlane* plane);
  // The part of r that this frame's draw rectangles reach: their bounding box within r (empty
  // when none meets r), or all of r under full redraw or before any draw rectangle is built.
  // A translucent fill of that part blends each presented pixel once and leaves the rest of a
  // large form alone when one gadget changed.
  QVRect dirtyPart(const QVRect& r) const;
  // Ends the frame's drawing: full redraw off, masks and depths cleared. Cells marked after
  // the present list was built were drawn but not presented, so they stay dirty for the next
  // frame.
  void resetUpdateRegion();

  // The pipe that restoreDirty and fillDirty queue into (borrowed).
  void setPipe(QVGraphicsPipe* pipe) { m_pipe = pipe; }

  const std::vector<QVRect>& presentRects() const { return m_present; }
  const std::vector<QVRect>& drawRects() const { return m_draw; }
  uint32_t dirtyMask(int row) const { return m_dirty[row]; }
  uint32_t uncoveredMask(int row) const { return m_uncovered[row]; }
  uint8_t overlayDepth(int column, int row) const { return m_overlay[column][row]; }
  uint16_t cellWidth() const { return m_cellW; }
  uint16_t cellHeight() const { return m_cellH; }

 protected:
  // Presents a rectangle of the back buffer, or all of it for null.
  virtual void present(const QVRect* rect);

 private:
  int column(int x) const;
  int row(int y) const;
  QVRect cellRect(int lo, int hi, int r, int rows) const;

  uint16_t m_screenW = 0, m_screenH = 0;
  uint16_t m_cellW = 1, m_cellH = 1;
  uint32_t m_dirty[kCells] = {};
  uint32_t m_late[kCells] = {};  // marked after the present list was built this frame
  uint8_t m_fullRedraw = 1;
  uint8_t m_presentBuilt = 0;
  std::vector<QVRect> m_present;
  std::vector<QVRect> m_draw;
  uint8_t m_overlay[kCells][kCells] = {};  // by column, then row
  uint32_t m_uncovered[kCells] = {};
  QVGraphicsPipe* m_pipe = nullptr;
};
