// Shared set-up of the game-object tests that draw or measure pictures: the form tests'
// headless application, started with the game's 240x320 layout table, plus a sprite set of
// flat-coloured pictures of the sizes a test gives and a background plane.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "game/app_layout.h"
#include "tests/qvf/form_test_env.h"

namespace vzgame {

// A flat picture: (id, width, height, colour).
struct Picture {
  uint16_t id;
  int w, h;
  uint16_t colour;
};

class GameArtEnv : public vzform::FormEnv {
 protected:
  void SetUp() override {
    vzform::g_testLayout = AppLayoutTable(68);
    vzform::FormEnv::SetUp();
  }
  void TearDown() override {
    vzform::FormEnv::TearDown();
    vzform::g_testLayout = nullptr;
  }
  // Puts a sprite set of the pictures (not loaded).
  void PutSet(uint16_t setId, const std::vector<Picture>& pictures) {
    std::vector<vzpack::BlobInput> blobs;
    for (const Picture& p : pictures) blobs.push_back({p.id, vzgfx::Solid(p.w, p.h, p.colour)});
    source->put(CQVFResourceManager::kBlobSetType, setId, vzgfx::SetOf(blobs));
  }
  static void ClearScreen(uint16_t c) {
    for (int i = 0; i < g_screenPlane.stride * g_screenPlane.height; ++i) g_screenPlane.colour[i] = c;
  }
  void PutPlane(uint16_t id, int w, int h, uint16_t colour) {
    source->put(CQVFResourceManager::kPlaneType, id, vzgfx::ImageOf(vzgfx::Solid(w, h, colour), QV_PLN_RAW));
  }
};

}  // namespace vzgame
