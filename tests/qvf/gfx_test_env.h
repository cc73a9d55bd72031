// Shared set-up of the framework graphics tests: a headless window, the core's graphics,
// resources held in memory (a mode list, images, sprite sets), an application object and the
// resource and graphics services started over them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/tool/blobset_writer.h"
#include "content/tool/image_pln.h"
#include "core/qv_app.h"
#include "core/qv_blob.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_startup.h"
#include "platform/qv_headless.h"
#include "platform/qv_win.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_object.h"
#include "qvf/qvf_resource_manager.h"
#include "tests/support/vz_gfx_window.h"

namespace vzgfx {

// Resources kept in memory by (type, id); counts the handles given back.
class MemorySource : public CQVResourceSource {
 public:
  void put(uint32_t type, uint16_t id, std::vector<uint8_t> data) { m_data[{type, id}] = std::move(data); }
  QVResource getResource(uint32_t type, uint16_t id) override {
    auto it = m_data.find({type, id});
    if (it == m_data.end()) return nullptr;
    ++m_out;
    return std::make_unique<CQVResourceHandle>(this, type, id, it->second.data(),
                                               uint32_t(it->second.size()));
  }
  QVStatus releaseResource(CQVResourceHandle*) override {
    --m_out;
    return QVSTATUS_OK;
  }
  QVStatus loadResources(const QVResourceRef*, size_t) override { return QVSTATUS_OK; }
  QVStatus loadAll() override { return QVSTATUS_OK; }
  QVStatus unloadAll() override { return QVSTATUS_OK; }
  int outstanding() const { return m_out; }

 private:
  std::map<std::pair<uint32_t, uint16_t>, std::vector<uint8_t>> m_data;
  int m_out = 0;
};

// The application the services look for: any object registered under kind 1.
class TestApplication : public CQVFObject {
 public:
  TestApplication() { registerKind(QVFKIND_APPLICATION, this); }
};

inline const QVScreenMode kGameModes[8] = {
    {67, 16, 240, 240, 0, 86, 86}, {68, 16, 240, 320, 0, 86, 64}, {69, 16, 320, 240, 0, 64, 86},
    {70, 16, 320, 320, 0, 64, 64}, {74, 16, 480, 640, 0, 43, 32}, {75, 16, 640, 480, 0, 32, 43},
    {90, 16, 480, 800, 0, 43, 26}, {91, 16, 800, 480, 0, 26, 43},
};

inline std::vector<uint8_t> ModeList(const std::vector<uint16_t>& modes) {
  std::vector<uint8_t> list;
  for (uint16_t m : modes) {
    const uint8_t e[10] = {uint8_t(m >> 8), uint8_t(m)};
    list.insert(list.end(), e, e + 10);
  }
  return list;
}

inline vzpack::RgbaImage Solid(int w, int h, uint16_t colour) {
  vzpack::RgbaImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) vzpack::FromRgb565(colour, img.at(x, y));
  return img;
}

inline std::vector<uint8_t> SetOf(const std::vector<vzpack::BlobInput>& blobs, uint8_t format = 17,
                                  uint8_t compression = 0) {
  std::vector<uint8_t> out;
  std::string err;
  EXPECT_EQ(vzpack::BlobSetEncode(blobs, vzpack::BlobSetOptions{format, compression}, &out, &err), 0) << err;
  return out;
}

inline std::vector<uint8_t> ImageOf(const vzpack::RgbaImage& img, uint8_t encoding, int quality = 85) {
  std::vector<uint8_t> out;
  std::string err;
  EXPECT_EQ(vzpack::PlnEncode(img, vzpack::PlnOptions{encoding, quality}, &out, &err), 0) << err;
  return out;
}

inline LRESULT PlainWindow(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// A headless window of the client size, the core's graphics and a memory resource source
// (owned by the resource manager) that lists the modes' art.
class GraphicsEnv : public ::testing::Test {
 protected:
  void StartCore(int clientW = 240, int clientH = 320, const std::vector<uint16_t>& art = {68}) {
    m_window = vztest::OpenGfxWindow(clientW, clientH);
    ASSERT_NE(m_window, nullptr);
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    ASSERT_EQ(QVStartGraphics(), QVSTATUS_OK);
    QVGetResourceManager()->reset();
    m_source = new MemorySource;
    if (!art.empty()) m_source->put(QVRES_AGML, 0, ModeList(art));
    ASSERT_EQ(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(m_source)), QVSTATUS_OK);
  }
  // Creates the two services under the application and starts the graphics with the game's modes.
  QVStatus StartServices() {
    m_resources = std::make_unique<CQVFResourceManager>(&m_app);
    m_graphics = std::make_unique<CQVFGraphics>(&m_app);
    return m_graphics->init(8, kGameModes);
  }
  void TearDown() override {
    if (m_graphics) (void)m_graphics->shutdown();
    m_graphics.reset();
    m_resources.reset();
    (void)QVStopGraphics();
    QVGetResourceManager()->reset();
    g_startupConfig.blobMapSize = 0;
    g_startupConfig.planeTableSize = 0;
    vztest::CloseGfxWindow();
  }
  // The back buffer's pixel.
  static uint16_t Px(int x, int y) { return g_screenPlane.colour[y * g_screenPlane.stride + x]; }
  static void ClearScreen(uint16_t c) {
    for (int i = 0; i < g_screenPlane.stride * g_screenPlane.height; ++i) g_screenPlane.colour[i] = c;
  }

  HWND m_window = nullptr;
  MemorySource* m_source = nullptr;  // owned by the resource manager
  TestApplication m_app;
  std::unique_ptr<CQVFResourceManager> m_resources;
  std::unique_ptr<CQVFGraphics> m_graphics;
};

}  // namespace vzgfx
