// The update region: cell sizes, marking and the widened test, present and draw rectangles,
// overlay depths of stacked opaque and translucent forms, full redraw, and marks made after
// the present list was built reaching the next frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/qv_app.h"
#include "core/qv_pipe.h"
#include "core/qv_plane.h"
#include "qvf/qvf_update_region.h"

namespace {

// Records what would be presented instead of copying to a window.
class RecordingRegion : public CQVFUpdateRegion {
 public:
  std::vector<std::string> presented;

 protected:
  void present(const QVRect* r) override {
    presented.push_back(r ? std::to_string(r->x) + "," + std::to_string(r->y) + "," + std::to_string(r->w) +
                                "," + std::to_string(r->h)
                          : "all");
  }
};

std::string Str(const QVRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
         std::to_string(r.h);
}
std::vector<std::string> Strs(const std::vector<QVRect>& rs) {
  std::vector<std::string> out;
  for (const QVRect& r : rs) out.push_back(Str(r));
  return out;
}

// A region on 240 x 268 (cells 12 x 14) past its first, full-redraw frame.
struct Region240 : RecordingRegion {
  Region240() {
    EXPECT_GE(initUpdateRegion(240, 268), 0);
    resetUpdateRegion();
    computeUncoveredMasks();
  }
};

TEST(UpdateRegion, CellSizesRoundUp) {
  CQVFUpdateRegion a, b, c;
  EXPECT_GE(a.initUpdateRegion(240, 268), 0);
  EXPECT_GE(b.initUpdateRegion(320, 240), 0);
  EXPECT_GE(c.initUpdateRegion(250, 1), 0);
  EXPECT_EQ(a.cellWidth(), 12);
  EXPECT_EQ(a.cellHeight(), 14);
  EXPECT_EQ(b.cellWidth(), 16);
  EXPECT_EQ(b.cellHeight(), 12);
  EXPECT_EQ(c.cellWidth(), 13);
  EXPECT_EQ(c.cellHeight(), 1);
  EXPECT_TRUE(a.isFullRedraw()) << "the first frame draws everything";
}

TEST(UpdateRegion, MarksBecomePresentRectangles) {
  struct Case {
    const char* name;
    std::vector<QVRect> marks;
    std::vector<std::string> present;
  } cases[] = {
      {"two cells of row 0", {{0, 0, 13, 5}}, {"0,0,25,15"}},
      {"past the right edge stops at the screen", {{230, 0, 50, 5}}, {"228,0,12,15"}},
      {"same span in rows 3 and 4 merges", {{24, 42, 5, 3}, {24, 56, 5, 3}}, {"24,42,13,29"}},
      {"different spans stay apart", {{24, 42, 5, 3}, {24, 56, 20, 3}}, {"24,42,13,15", "24,56,25,15"}},
      {"columns 2 and 7 present the span", {{24, 0, 1, 1}, {84, 0, 1, 1}}, {"24,0,73,15"}},
      {"rows 18-19 stop at the screen's bottom", {{0, 260, 1, 20}}, {"0,252,13,16"}},
      {"nothing marked presents nothing", {}, {}},
  };
  for (const Case& c : cases) {
    Region240 g;
    for (const QVRect& m : c.marks) g.markDirty(m);
    g.buildPresentRects();
    EXPECT_EQ(Strs(g.presentRects()), c.present) << c.name;
    g.presentDirty();
    EXPECT_EQ(g.presented, c.present) << c.name;
  }
}

TEST(UpdateRegion, SpanBetweenMarksIsDirtyForTheRestOfTheFrame) {
  Region240 g;
  g.markDirty(24, 0, 1, 1);
  g.markDirty(84, 0, 1, 1);
  EXPECT_FALSE(g.isDirty(48, 2, 1, 1)) << "column 4 before the present list";
  g.buildPresentRects();
  EXPECT_EQ(g.dirtyMask(0), 0xFCu) << "columns 2 to 7";
  EXPECT_TRUE(g.isDirty(48, 2, 1, 1));
}

TEST(UpdateRegion, DirtyTestIsWidenedLeftUpAndRightDown) {
  Region240 g;
  g.markDirty(60, 70, 1, 1);  // cell (5, 5): x 60-71, y 70-83
  struct Case {
    QVRect r;
    bool dirty;
  } cases[] = {
      {{72, 70, 5, 5}, true},                           // starts one past the cell: x - 1 = 71 is in it
      {{73, 70, 5, 5}, false},                          // x - 1 = 72 is the next cell
      {{50, 70, 8, 5}, true},                           // x + w + 2 = 60
      {{50, 70, 7, 5}, false},                          // x + w + 2 = 59
      {{60, 84, 5, 5}, true},                           // y - 1 = 83
      {{60, 85, 5, 5}, false}, {{60, 60, 5, 8}, true},  // y + h + 2 = 70
      {{60, 60, 5, 7}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(g.isDirty(c.r), c.dirty) << Str(c.r);
}

TEST(UpdateRegion, FullScreenOpaqueAreaCoversAllButTheLastColumnAndRow) {
  Region240 g;
  g.pushOverlay({0, 0, 240, 268});
  for (int c = 0; c < 20; ++c)
    for (int r = 0; r < 20; ++r) EXPECT_EQ(g.overlayDepth(c, r), (c < 19 && r < 19) ? 1 : 0) << c << "," << r;
  QVRect nothing = {10, 10, 0, 5};
  g.popOverlay();
  g.pushOverlay(nothing);
  for (int c = 0; c < 20; ++c) EXPECT_EQ(g.overlayDepth(c, 3), 0) << "an empty area covers nothing";
}

TEST(UpdateRegion, StackedFormsDrawOnlyWhatNoOpaqueFormAboveThemHides) {
  // Bottom to top: a full-screen opaque form, a translucent form, an opaque dialog over cells
  // 2-4 x 2-4 (x 24-60, y 28-70). The preparation pass runs top-down, drawing bottom-up.
  const QVRect full = {0, 0, 240, 268}, none = {0, 0, 0, 0}, dialog = {24, 28, 36 + 1, 42 + 1};
  struct Form {
    const char* name;
    QVRect area;
  } forms[] = {{"background", full}, {"translucent", none}, {"dialog", dialog}};
  Region240 g;
  for (int i = 2; i >= 0; --i) g.pushOverlay(forms[i].area);
  const uint32_t dialogCells = 0x1C;  // columns 2-4
  for (const Form& f : forms) {
    g.popOverlay();
    EXPECT_TRUE(g.computeUncoveredMasks()) << f.name;
    const bool isTop = &f == &forms[2];
    for (int r = 0; r < 20; ++r) {
      const uint32_t hidden = (!isTop && r >= 2 && r <= 4) ? dialogCells : 0;
      EXPECT_EQ(g.uncoveredMask(r), 0xFFFFFu & ~hidden) << f.name << " row " << r;
    }
  }

  // Two full-screen opaque forms: the lower one only keeps the last column and row.
  Region240 h;
  h.pushOverlay(full);
  h.pushOverlay(full);
  h.popOverlay();
  EXPECT_TRUE(h.computeUncoveredMasks());
  EXPECT_EQ(h.uncoveredMask(0), 1u << 19);
  EXPECT_EQ(h.uncoveredMask(19), 0xFFFFFu);
  h.markDirty(0, 0, 5, 5);
  EXPECT_FALSE(h.isDirty(0, 0, 5, 5)) << "a dirty cell hidden from this form is not its to draw";
}

TEST(UpdateRegion, DrawRectanglesCoverOnlyVisibleDirtyCells) {
  Region240 g;
  g.markDirty(0, 0, 1, 1);   // cell 0,0
  g.markDirty(36, 0, 1, 1);  // row 0 becomes columns 0-3
  g.markDirty(0, 14, 1, 1);  // cell 0,1
  g.buildPresentRects();
  g.computeUncoveredMasks();
  g.buildDrawRects();
  EXPECT_EQ(Strs(g.drawRects()), Strs(g.presentRects())) << "nothing hidden: the present list";

  // An opaque form above covers cells 1-2 of rows 0-1 (x 12-36, y 0-28).
  g.pushOverlay({12, 0, 25, 29});
  g.computeUncoveredMasks();
  g.buildDrawRects();
  const std::vector<std::string> expected = {"0,0,13,29", "36,0,13,15"};
  EXPECT_EQ(Strs(g.drawRects()), expected) << "column 0 over two rows, then column 3";
}

// The part of an area that a background fill covers: the bounding box of the draw rectangles
// within it, so a translucent colour blends every redrawn pixel once.
TEST(UpdateRegion, TheDirtyPartOfAnAreaBoundsItsDrawRectangles) {
  Region240 g;
  const QVRect area{10, 5, 200, 200};
  EXPECT_EQ(Str(g.dirtyPart(area)), "10,5,200,200") << "no draw rectangles yet: all of it";
  g.markDirty(0, 0, 1, 1);     // cell 0,0: 0,0,13,15
  g.markDirty(120, 28, 1, 1);  // cell 10,2: 120,28,13,15
  g.buildPresentRects();
  g.computeUncoveredMasks();
  g.buildDrawRects();
  struct Case {
    QVRect area;
    const char* part;
  } cases[] = {
      {area, "10,5,123,38"},              // from the first cell's clipped corner to the second's end
      {{130, 0, 50, 50}, "130,28,3,15"},  // the second cell's right edge only
      {{0, 100, 240, 100}, "0,100,0,0"},  // below both: nothing
  };
  for (const Case& c : cases) EXPECT_EQ(Str(g.dirtyPart(c.area)), c.part) << Str(c.area);
  g.requestFullRedraw();
  EXPECT_EQ(Str(g.dirtyPart(area)), "10,5,200,200") << "full redraw: all of it";
}

TEST(UpdateRegion, FullRedrawBypassesTheGrid) {
  Region240 g;
  g.requestFullRedraw();
  g.markDirty(0, 0, 1, 1);
  EXPECT_TRUE(g.isDirty(200, 200, 1, 1));
  g.buildPresentRects();
  g.buildDrawRects();
  EXPECT_TRUE(g.presentRects().empty());
  EXPECT_TRUE(g.drawRects().empty());
  g.presentDirty();
  EXPECT_EQ(g.presented, std::vector<std::string>{"all"});
  g.resetUpdateRegion();
  EXPECT_FALSE(g.isFullRedraw());
  EXPECT_EQ(g.dirtyMask(0), 0u) << "the mark made under full redraw is not kept";
}

TEST(UpdateRegion, MarksAfterThePresentListReachTheNextFrame) {
  Region240 g;
  g.markDirty(0, 0, 1, 1);
  g.buildPresentRects();
  g.markDirty(120, 140, 1, 1);  // an animating gadget marks while drawing
  g.computeUncoveredMasks();
  EXPECT_TRUE(g.isDirty(120, 140, 1, 1)) << "later tests of this frame see it";
  g.presentDirty();
  g.resetUpdateRegion();
  g.computeUncoveredMasks();
  g.buildPresentRects();
  g.presented.clear();
  g.presentDirty();
  EXPECT_EQ(g.presented, std::vector<std::string>{"120,140,13,15"}) << "presented in the next frame";
  g.resetUpdateRegion();
  g.buildPresentRects();
  EXPECT_TRUE(g.presentRects().empty()) << "and then no more";
}

TEST(UpdateRegion, RestoreDirtyQueuesThePlaneUnderTheDrawRectangles) {
  g_startupConfig.planeTableSize = 0;
  ASSERT_EQ(QVCreatePlaneTable(), 0);
  ASSERT_EQ(QVCreatePlane(4, 240, 268, 0), 0);
  QVPlane* background = QVGetPlane(4, 0);
  std::fill_n(background->colour, 240 * 268, uint16_t(0x07E0));
  QVPlane target{};
  ASSERT_EQ(QVCreatePlanePtr(&target, 240, 268, 0), 0);
  EXPECT_GE(QVDrawToPlanePtr(&target), 0);

  QVGraphicsPipe pipe(1024);
  Region240 g;
  g.setPipe(&pipe);
  g.markDirty(24, 28, 1, 1);  // cell 2,2: x 24-36, y 28-42 with the one-pixel overlap
  g.buildPresentRects();
  g.computeUncoveredMasks();
  g.buildDrawRects();
  g.restoreDirty(4);
  pipe.execute();
  int restored = 0;
  for (int y = 0; y < 268; ++y)
    for (int x = 0; x < 240; ++x)
      if (target.colour[y * 240 + x]) {
        ++restored;
        ASSERT_TRUE(x >= 24 && x <= 36 && y >= 28 && y <= 42) << x << "," << y;
      }
  EXPECT_EQ(restored, 13 * 15);

  (void)QVDeletePlanePtr(&target);
  (void)QVDeleteAllPlanes();
  QVFreePlaneTable();
}

TEST(UpdateRegion, FillAndSpriteCopyDrawOnlyTheDrawRectangles) {
  QVPlane source{}, target{};
  ASSERT_EQ(QVCreatePlanePtr(&source, 240, 268, 0), 0);
  ASSERT_EQ(QVCreatePlanePtr(&target, 240, 268, 0), 0);
  // A different colour at every place, never 0, so a copy from the wrong place shows.
  for (int y = 0; y < 268; ++y)
    for (int x = 0; x < 240; ++x) source.colour[y * 240 + x] = uint16_t((x * 7 + y * 263) | 1);
  EXPECT_GE(QVDrawToPlanePtr(&target), 0);

  // Cells 0 and 3 of row 0 (the row's span becomes columns 0-3) and cell 0 of row 1, under an
  // opaque form over cells 1-2 of rows 0-1: the draw list is column 0 over two rows
  // (0,0,13,29) and column 3 (36,0,13,15); the present list is wider.
  auto prepare = [](Region240& g, bool full) {
    g.markDirty(0, 0, 1, 1);
    g.markDirty(36, 0, 1, 1);
    g.markDirty(0, 14, 1, 1);
    if (full) g.requestFullRedraw();
    g.buildPresentRects();
    g.pushOverlay({12, 0, 25, 29});
    g.computeUncoveredMasks();
    g.buildDrawRects();
  };
  const std::vector<QVRect> cells = {{0, 0, 13, 29}, {36, 0, 13, 15}}, all = {{0, 0, 240, 268}};
  struct Case {
    const char* name;
    bool sprite, full;
    const std::vector<QVRect>* drawn;
  } cases[] = {
      {"fill, draw list", false, false, &cells},
      {"fill, full redraw", false, true, &all},
      {"sprite copy, draw list", true, false, &cells},
      {"sprite copy, full redraw", true, true, &all},
  };
  constexpr uint16_t kFill = 0xF81F;
  for (const Case& c : cases) {
    std::fill_n(target.colour, 240 * 268, uint16_t(0));
    QVGraphicsPipe pipe(1024);
    Region240 g;
    g.setPipe(&pipe);
    prepare(g, c.full);
    const std::vector<std::string> wantList =
        c.full ? std::vector<std::string>{} : std::vector<std::string>{"0,0,13,29", "36,0,13,15"};
    EXPECT_EQ(Strs(g.drawRects()), wantList) << c.name;
    if (c.sprite) {
      g.drawSpriteDirty(&source);  // at once, not through the pipe
    } else {
      g.fillDirty(kFill);
      EXPECT_EQ(target.colour[0], 0) << c.name << ": queued, not drawn yet";
      pipe.execute();
    }
    // Pixels changed, changed outside the rectangles, and changed to the wrong value.
    struct {
      int changed = 0, outside = 0, wrong = 0;
    } p;
    int expected = 0;
    for (const QVRect& r : *c.drawn) expected += r.w * r.h;
    for (int y = 0; y < 268; ++y)
      for (int x = 0; x < 240; ++x) {
        const uint16_t got = target.colour[y * 240 + x];
        if (!got) continue;
        ++p.changed;
        bool inside = false;
        for (const QVRect& r : *c.drawn)
          inside = inside || (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h);
        if (!inside) ++p.outside;
        if (got != (c.sprite ? source.colour[y * 240 + x] : kFill)) ++p.wrong;
      }
    EXPECT_EQ(p.changed, expected) << c.name;
    EXPECT_EQ(p.outside, 0) << c.name;
    EXPECT_EQ(p.wrong, 0) << c.name << ": the fill colour, or the source pixel of the same place";
  }
  (void)QVDeletePlanePtr(&source);
  (void)QVDeletePlanePtr(&target);
}

}  // namespace
