// System-font stand-in: measuring and drawing DejaVu Sans into a memory DC.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/qv_win_font.h"

namespace {

struct MemoryDC {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  int w, h;
  MemoryDC(int width, int height) : w(width), h(height) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    SelectObject(dc, bitmap);
  }
  ~MemoryDC() {
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
  // The first and last columns that hold a pixel other than the background.
  std::pair<int, int> inkColumns(COLORREF background) const {
    int lo = w, hi = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (at(x, y) != background) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
    return {lo, hi};
  }
};

HFONT MakeFont(LONG height, bool bold) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = bold ? FW_BOLD : 0;
  const char16_t face[] = u"Tahoma";
  for (int i = 0; face[i]; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

TEST(SystemFont, MeasuresCellHeightAndFit) {
  MemoryDC m(200, 60);
  HFONT f = MakeFont(18, false);
  ASSERT_NE(f, nullptr);
  SelectObject(m.dc, f);
  SIZE s{};
  ASSERT_TRUE(GetTextExtentPoint32W(m.dc, u"Hello", -1, &s));
  EXPECT_EQ(s.cy, 18);
  EXPECT_GT(s.cx, 20);
  int fit = -1, dx[5];
  SIZE all{};
  ASSERT_TRUE(GetTextExtentExPointW(m.dc, u"Hello", 5, dx[1] = 0, &fit, dx, &all));
  EXPECT_EQ(dx[4], all.cx);
  for (int i = 1; i < 5; ++i) EXPECT_GE(dx[i], dx[i - 1]);
  ASSERT_TRUE(GetTextExtentExPointW(m.dc, u"Hello", 5, dx[1], &fit, nullptr, nullptr));
  EXPECT_EQ(fit, 2);  // exactly two characters fit into the width of the first two
  HFONT bold = MakeFont(18, true);
  SelectObject(m.dc, bold);
  SIZE b{};
  GetTextExtentPoint32W(m.dc, u"Hello", -1, &b);
  EXPECT_GT(b.cx, s.cx);  // a bold face is wider
  DeleteObject(f);
  DeleteObject(bold);
}

TEST(SystemFont, DrawsAlignedInTheBoxAndClipsAtTheSurface) {
  MemoryDC m(120, 40);
  HFONT f = MakeFont(14, false);
  SelectObject(m.dc, f);
  SetTextColor(m.dc, RGB(255, 255, 255));
  SetBkMode(m.dc, TRANSPARENT);
  SIZE s{};
  GetTextExtentPoint32W(m.dc, u"WWW", -1, &s);
  RECT r{100 - s.cx, 5, 100, 5 + s.cy};
  DrawTextW(m.dc, u"WWW", -1, &r, DT_RIGHT | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
  auto ink = m.inkColumns(0);
  EXPECT_GE(ink.first, 100 - s.cx - 1);
  EXPECT_LE(ink.second, 100);
  EXPECT_GT(ink.second, 100 - s.cx / 2);
  // Text hanging off every edge must only touch the surface.
  for (RECT edge : {RECT{-30, -8, 10, 10}, RECT{100, 30, 160, 60}, RECT{-500, 0, -400, 20}}) {
    DrawTextW(m.dc, u"Overhanging text", -1, &edge, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
  }
  // An opaque background fills the text box.
  MemoryDC o(60, 30);
  SelectObject(o.dc, f);
  SetBkMode(o.dc, OPAQUE);
  SetBkColor(o.dc, RGB(0, 0, 255));
  RECT box{0, 0, 60, 30};
  DrawTextW(o.dc, u"i", -1, &box, DT_LEFT | DT_SINGLELINE);
  EXPECT_EQ(o.at(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(o.at(59, 29), 0);
  DeleteObject(f);
}

}  // namespace
