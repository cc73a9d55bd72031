// Bitmap fonts through the framework's graphics service: the bytes are a sprite-set font
// ('aBST' 1) behind a memory resource source; the graphics service loads it, and the font
// service measures, fits, wraps and draws texts in it, named by the set's first glyph id.
#include <cstdint>
#include <memory>

#include "content/tool/font_gen.h"
#include "core/qv_app.h"
#include "core/qv_blob.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "fuzz/fz_support.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_object.h"
#include "qvf/qvf_resource_manager.h"

namespace {

// Each input gets its own short-lived set of objects: window, core graphics and resource source,
// then an application object with the framework's resource, graphics and font services. The
// services are given the application and are declared after it, so they are destroyed before it.
// UseFont runs once the blob set has loaded, the character set is accepted and the set holds at
// least one blob.
class FuzzApplication : public CQVFObject {
 public:
  FuzzApplication() { registerKind(QVFKIND_APPLICATION, this); }
};

const QVScreenMode kModes[1] = {{68, 16, 240, 320, 0, 86, 64}};

void UseFont(CQVFFontManager& fonts, uint16_t font) {
  // The texts cover the empty string, one letter, a long run with no space to wrap at, and a mix
  // of line feed, double space and non-ASCII characters.
  static const WCHAR* kTexts[] = {u"", u"A", u"Hello, world's 'quiz'!",
                                  u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", u"a b\nc  d\u00EE#~ \u263A end"};
  for (const WCHAR* t : kTexts) {
    (void)fonts.textWidth(t, font, 100);
    (void)fonts.fitChars(t, 0, 50, font, false);
    (void)fonts.fitCharsBackward(t, 0, 50, font, true);
    (void)fonts.alignOffset(t, 120, 1, font);
    QVRect rect{};
    int32_t longest = 0, lines = 0;
    fonts.measureWrappedText(t, font, 80, &rect, &longest, &lines);
    fonts.drawText(t, 2, 2, 200, 0, font, 255);
    fonts.drawText(t, -20, 310, 200, 2, font, 128);
    fonts.drawWrappedText(t, 0, 20, 100, 200, 1, font, 255);
  }
  (void)fonts.fontHeight(font);
  (void)fonts.charSpacing(font);
  (void)fonts.spaceWidth(font);
  (void)fonts.fontMetric7(font);
  (void)fonts.fontMetric8(font);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  if (!fz::OpenWindow(240, 320)) return 0;
  // Set before QVStartGraphics and put back to 0 at the end, so these globals carry nothing over
  // to the next input.
  g_startupConfig.blobMapSize = 7000;
  g_startupConfig.planeTableSize = 16;
  if (QVStartGraphics() == QVSTATUS_OK) {
    QVGetResourceManager()->reset();
    auto source = std::make_unique<fz::MemorySource>();
    source->put(QVRES_AGML, 0, {0, 68, 0, 0, 0, 0, 0, 0, 0, 0});
    source->put(CQVFResourceManager::kBlobSetType, 1, std::vector<uint8_t>(data, data + size));
    (void)QVGetResourceManager()->addSource(std::move(source));
    {
      FuzzApplication app;
      // Declared before graphics, so that reverse destruction order keeps it alive until graphics
      // is gone.
      auto resources = std::make_unique<CQVFResourceManager>(&app);
      auto graphics = std::make_unique<CQVFGraphics>(&app);
      if (graphics->init(1, kModes) == QVSTATUS_OK && graphics->loadBlobSet(1, 0, 0) == QVSTATUS_OK) {
        CQVFFontManager fonts(&app);
        // A set may load with no blobs; the count test below keeps blobs[0] from being read then.
        const QVBlobSet* set = QVFindBlobSet(1);
        if (fonts.setCharacterSet(vzpack::kGameCharacterSet) == QVSTATUS_OK && set && set->count)
          UseFont(fonts, set->blobs[0].id);
      }
      (void)graphics->shutdown();
    }
    (void)QVStopGraphics();  // always 0
  }
  // Runs even when graphics did not start, because the process goes on to the next input.
  QVGetResourceManager()->reset();
  g_startupConfig.blobMapSize = 0;
  g_startupConfig.planeTableSize = 0;
  fz::CloseWindow();
  return 0;
}
