// Shared set-up of the wheel tests: the gadget tests' application over the game's 240x320
// layout table, synthetic wheel art (two-tone picture strips, a see-through bonus strip, flat
// pointer pieces), the wheel background plane, and both renderers made as the application's
// start-up makes them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/qv_plane.h"
#include "game/app_gadget_wheel.h"
#include "game/app_layout.h"
#include "game/app_wheel_renderer.h"
#include "tests/qvf/gadget_basic_env.h"

namespace vzwheel {

constexpr uint16_t kWheelArtSet = 2;
constexpr uint16_t kBackgroundColour = 0x2104;
constexpr int kStripW = 36, kStripH = 89, kStripSplit = 44;

inline int16_t L(int n) { return QVFLayout(uint32_t(n)); }

// A picture strip's colour above (upper) or below its split row.
inline uint16_t StripColour(uint16_t id, bool upper) {
  return CQVFGraphics::makeColour(uint8_t(id * 37), uint8_t(id * 91), upper ? 230 : 40);
}
// The flat pointer pieces.
inline uint16_t PieceColour(uint16_t id) { return uint16_t(0x8000 | (id * 7)); }
// The bonus strip (643) is opaque only in its top rows, so the wedge colours show below.
constexpr int kBonusOpaqueRows = 30;
constexpr uint16_t kBonusTop = 0xFFDF;

inline std::vector<vzpack::BlobInput> WheelArt() {
  std::vector<vzpack::BlobInput> b;
  for (uint16_t id = 614; id <= 642; ++id) {
    vzpack::RgbaImage img(kStripW, kStripH);
    for (int y = 0; y < kStripH; ++y)
      for (int x = 0; x < kStripW; ++x) vzpack::FromRgb565(StripColour(id, y < kStripSplit), img.at(x, y));
    b.push_back({id, img});
  }
  vzpack::RgbaImage bonus(kStripW, kStripH);
  for (int y = 0; y < kBonusOpaqueRows; ++y)
    for (int x = 0; x < kStripW; ++x) vzpack::FromRgb565(kBonusTop, bonus.at(x, y));
  b.push_back({643, bonus});
  for (uint16_t id = 553; id <= 599; ++id) b.push_back({id, vzgfx::Solid(8, 8, PieceColour(id))});
  for (uint16_t id = 3310; id <= 3312; ++id) b.push_back({id, vzgfx::Solid(6, 6, PieceColour(id))});
  return b;
}

class WheelEnv : public vzgadget::GadgetEnv {
 protected:
  void SetUp() override {
    vzform::g_testLayout = AppLayoutTable(68);
    GadgetEnv::SetUp();
    if (HasFatalFailure()) return;
    source->put(CQVFResourceManager::kBlobSetType, kWheelArtSet, vzgfx::SetOf(WheelArt()));
    ASSERT_EQ(gfx()->loadBlobSet(kWheelArtSet, 0, 0), 0);
    ASSERT_EQ(QVCreatePlane(4, 240, 320, 0), 0);
    QVPlane* bg = QVGetPlane(4, 0);
    for (int i = 0; i < bg->stride * bg->height; ++i) bg->colour[i] = kBackgroundColour;
    // As the application's start-up makes them.
    const QVRect band{0, L(169), L(255), L(168)};
    big = std::make_unique<CAppBigWheel>(&app, band, L(145), L(144), int16_t(L(143) + L(169) + L(145)));
    small = std::make_unique<CAppSmallWheel>(&app, band, int16_t(L(109) / 2), int16_t(L(109) / 10),
                                             int16_t(L(144) / 2), int16_t(L(111) + L(169)));
    vzform::FormSpec full;
    full.widthIndex = 255;
    full.heightIndex = 254;
    full.flags = QVF_FORM_FLAG_NODRAG;
    PutForm(2, full);
  }
  void TearDown() override {
    big.reset();
    small.reset();
    GadgetEnv::TearDown();
    vzform::g_testLayout = nullptr;
  }

  // A texture pixel (plane 2 big, 3 small).
  static uint16_t Tex(uint16_t plane, int x, int y) { return QVGetPixel(plane, int16_t(x), int16_t(y)); }
  static void FillScreen(uint16_t c) {
    for (int i = 0; i < g_screenPlane.stride * g_screenPlane.height; ++i) g_screenPlane.colour[i] = c;
  }

  std::unique_ptr<CAppBigWheel> big;
  std::unique_ptr<CAppSmallWheel> small;
};

}  // namespace vzwheel
