// The resource lists a database carries: 'aRIL' (id remaps by mode and language) and 'aGML'
// (the graphics modes it has art for), read when the source is added and again at each mode
// and language change; then the start-up mode choice over the game's mode table, and every
// remapped lookup.
#include <cstdint>
#include <initializer_list>

#include "core/qv_database_format.h"
#include "core/qv_modes.h"
#include "core/qv_resource.h"
#include "fuzz/fz_support.h"

namespace {

const QVScreenMode kGameModes[8] = {
    {67, 16, 240, 240, 0, 86, 86}, {68, 16, 240, 320, 0, 86, 64}, {69, 16, 320, 240, 0, 64, 86},
    {70, 16, 320, 320, 0, 64, 64}, {74, 16, 480, 640, 0, 43, 32}, {75, 16, 640, 480, 0, 32, 43},
    {90, 16, 480, 800, 0, 43, 26}, {91, 16, 800, 480, 0, 26, 43},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  QVPdbImage image;
  const bool parsed = QVPdbParseImage(data, size, &image) == QVSTATUS_OK;
  fz::OpenWindow(240, 320);
  if (fz::InstallResourceDatabase(data, size, true)) {
    CQVResourceManager* m = QVGetResourceManager();
    uint16_t code = 0;
    uint8_t chosen = 0, usable = 0, withArt = 0;
    (void)QVSelectGraphicsMode(8, kGameModes, &code, &chosen, &usable, &withArt);
    static const int32_t kModes[][2] = {{68, 1033}, {67, 1031}, {0, 0}, {-1, 65535}};
    for (const auto& mode : kModes) {
      (void)m->setGraphicsModeAndLanguage(int16_t(mode[0]), uint16_t(mode[1]));
      (void)m->hasGraphicsMode(int16_t(mode[0]));
      for (size_t i = 0; parsed && i < image.entries.size() && i < 64; ++i) {
        const QVPdbImageEntry& e = image.entries[i];
        (void)m->remapId(e.type, e.id);
        for (bool remappedOnly : {false, true})
          if (QVResource h = m->getResource(e.type, e.id, remappedOnly)) fz::Keep(h->size());
      }
    }
    (void)QVSetGraphicsMode(68);
  }
  QVGetResourceManager()->reset();
  fz::CloseWindow();
  return 0;
}
