// The GDI subset: a 16-bit DIB section drawn into, copied to the window's framebuffer and
// written to PNG; brushes, fills, clipping, bottom-up rows and deletion of selected objects.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/qv_png.h"
#include "tests/platform/win_test_support.h"
#include "tests/support/vz_test_dirs.h"

namespace {

BITMAPINFO Info565(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 16;
  bi.bmiHeader.biCompression = BI_BITFIELDS;
  const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
  std::memcpy(bi.bmiColors, masks, sizeof masks);
  return bi;
}

uint16_t Pixel(int x, int y) {
  int w = 0, h = 0;
  uint16_t* px = QVHeadlessFramebufferPixels(nullptr, &w, &h);
  return px[y * w + x];
}

}  // namespace

TEST(WinGdi, DibSectionBlitsIntoTheWindowFramebuffer) {
  HWND w = vzplat::MakeRecordedWindow();
  HDC wdc = GetDC(w);
  EXPECT_EQ(GetDeviceCaps(wdc, BITSPIXEL), 16);
  HDC mem = CreateCompatibleDC(wdc);
  void* bits = nullptr;
  BITMAPINFO bi = Info565(4, -3);  // top-down
  HBITMAP bmp = CreateDIBSection(wdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  ASSERT_NE(bits, nullptr);
  auto* px = static_cast<uint16_t*>(bits);
  for (int i = 0; i < 12; ++i) px[i] = (uint16_t)(0x1000 + i);  // stride 4: rows are whole words
  BITMAP bm{};
  ASSERT_EQ(GetObjectW(bmp, sizeof bm, &bm), (int)sizeof bm);
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmWidthBytes, 8);
  EXPECT_EQ(bm.bmBits, bits);
  HGDIOBJ old = SelectObject(mem, bmp);
  ASSERT_NE(old, nullptr);

  // Partly off the window's left edge: the visible part lands, nothing else is touched.
  ASSERT_TRUE(BitBlt(wdc, -1, 10, 4, 3, mem, 0, 0, SRCCOPY));
  EXPECT_EQ(Pixel(0, 10), 0x1001);
  EXPECT_EQ(Pixel(2, 12), 0x100B);
  EXPECT_EQ(Pixel(3, 10), 0);
  ReleaseDC(w, wdc);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
}

TEST(WinGdi, BottomUpSectionRowsAreFlipped) {
  HWND w = vzplat::MakeRecordedWindow();
  HDC wdc = GetDC(w);
  HDC mem = CreateCompatibleDC(wdc);
  void* bits = nullptr;
  BITMAPINFO bi = Info565(2, 2);  // positive height: the first row in memory is the bottom one
  HBITMAP bmp = CreateDIBSection(wdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* px = static_cast<uint16_t*>(bits);
  px[0] = 0xAAAA;  // bottom-left
  px[2] = 0xBBBB;  // top-left
  SelectObject(mem, bmp);
  BitBlt(wdc, 0, 0, 2, 2, mem, 0, 0, SRCCOPY);
  EXPECT_EQ(Pixel(0, 0), 0xBBBB);
  EXPECT_EQ(Pixel(0, 1), 0xAAAA);
  ReleaseDC(w, wdc);
  DeleteDC(mem);
  DeleteObject(bmp);
}

TEST(WinGdi, OnlyRgb565SectionsAreMade) {
  QVHeadlessReset();
  void* bits = reinterpret_cast<void*>(1);
  BITMAPINFO bi = Info565(8, 8);
  const DWORD rgb555[3] = {0x7C00, 0x03E0, 0x001F};
  std::memcpy(bi.bmiColors, rgb555, sizeof rgb555);
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
  bi = Info565(8, 8);
  bi.bmiHeader.biBitCount = 24;
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 5), nullptr);
  bi = Info565(8, INT32_MIN);  // a height whose magnitude does not fit
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(WinGdi, BrushesFillAndRectanglesOutline) {
  HWND w = vzplat::MakeRecordedWindow();
  HDC dc = GetDC(w);
  RECT all{0, 0, 240, 320};
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{10, 10, 20, 15};
  FillRect(dc, &r, red);
  EXPECT_EQ(Pixel(10, 10), 0xF800);
  EXPECT_EQ(Pixel(19, 14), 0xF800);
  EXPECT_EQ(Pixel(20, 14), 0x0000);  // right and bottom are exclusive
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Rectangle(dc, 30, 30, 34, 34);
  EXPECT_EQ(Pixel(30, 30), 0x001F);
  EXPECT_EQ(Pixel(32, 32), 0xFFFF);
  EXPECT_EQ(Pixel(33, 33), 0x001F);
  POINT line[3] = {{50, 50}, {53, 50}, {53, 52}};
  Polyline(dc, line, 3);
  EXPECT_EQ(Pixel(52, 50), 0x001F);
  EXPECT_EQ(Pixel(53, 51), 0x001F);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(red);
  ReleaseDC(w, dc);
}

TEST(WinGdi, DeletingASelectedBitmapWaitsUntilItIsDeselected) {
  QVHeadlessReset();
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP a = CreateCompatibleBitmap(nullptr, 4, 4);
  HGDIOBJ stock = SelectObject(mem, a);
  EXPECT_TRUE(DeleteObject(a));
  // Still usable while selected.
  RECT r{0, 0, 4, 4};
  EXPECT_EQ(FillRect(mem, &r, (HBRUSH)GetStockObject(WHITE_BRUSH)), 1);
  EXPECT_NE(SelectObject(mem, stock), nullptr);  // frees it (ASan would see a leak or reuse)
  EXPECT_EQ(SelectObject(mem, a), nullptr);      // gone now
  DeleteDC(mem);
}

TEST(WinGdi, PaintEraseUsesTheClassBackground) {
  HWND w = vzplat::MakeRecordedWindow();
  vzplat::Pump(1);  // first paint: the class's white brush
  EXPECT_EQ(Pixel(0, 0), 0xFFFF);
  EXPECT_EQ(Pixel(239, 319), 0xFFFF);
  (void)w;
}

TEST(WinGdi, FramebufferRoundTripsThroughPng) {
  vztest::ScopedTestDirs dirs("png");
  HWND w = vzplat::MakeRecordedWindow(7, 5);  // odd sizes catch stride mistakes
  int fw = 0, fh = 0;
  uint16_t* px = QVHeadlessFramebufferPixels(w, &fw, &fh);
  ASSERT_EQ(fw, 7);
  ASSERT_EQ(fh, 5);
  for (int i = 0; i < fw * fh; ++i) px[i] = (uint16_t)(i * 2654435761u >> 16);
  px[0] = 0xFFFF;
  px[1] = 0x0821;  // the lowest bit of each channel
  std::string path = dirs.root() + "/shot.png";
  ASSERT_TRUE(QVHeadlessWritePNG(path));
  std::vector<uint16_t> back;
  int bw = 0, bh = 0;
  ASSERT_TRUE(QVPngRead565(path, &back, &bw, &bh));
  ASSERT_EQ(bw, 7);
  ASSERT_EQ(bh, 5);
  EXPECT_EQ(0, std::memcmp(back.data(), px, back.size() * 2));

  // A damaged file is refused and leaves the output alone.
  std::string data;
  ASSERT_TRUE(vztest::ReadFile(path, &data));
  ASSERT_TRUE(vztest::WriteFile(path, data.substr(0, data.size() / 2)));
  std::vector<uint16_t> keep{1, 2, 3};
  EXPECT_FALSE(QVPngRead565(path, &keep, &bw, &bh));
  EXPECT_EQ(keep.size(), 3u);
}
