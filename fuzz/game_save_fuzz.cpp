// The game form's saved block: the input is restored into a game form opened over a user form
// in the game's own application (its framework start-up only, no content: pictures and menus
// are simply missing), then the game runs a bounded number of frames. A block the form refused
// must leave it exactly as it was; an accepted one, written again, must read back into a fresh
// game form and give the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/qv_bytes.h"
#include "core/qv_app.h"
#include "core/qv_resource.h"
#include "core/qv_screen.h"
#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "fuzz/fz_framework.h"
#include "fuzz/fz_support.h"
#include "game/app_application.h"
#include "game/app_form_game.h"
#include "game/app_form_user.h"
#include "platform/qv_platform.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_ui.h"

namespace {

constexpr int kFrames = 40;

// The game's application with the framework's start-up and shut-down only: the game's own
// would load its content and users.
class App : public CAppApplication {
 public:
  QVStatus startUp() override { return CQVFApplication::startUp(); }
  QVStatus shutDown() override { return CQVFApplication::shutDown(); }
};

// An 'aFRM' record without gadgets: full screen, or a plain dialog with one label (id 20).
std::vector<uint8_t> FormRecord(bool fullScreen, bool label) {
  QVByteWriter w;
  for (int i = 0; i < 8; ++i) w.u16be(0xFFFF);  // frame pieces
  w.u8(255);
  for (int i = 0; i < 3; ++i) w.u16be(0xFFFF);  // title bar
  w.u8(255);
  w.u16be(0xFFFF);  // title font
  w.u8(255);
  w.u16be(0xFFFF);  // title
  w.u8(255);
  w.zeros(3);  // background
  w.u8(255);
  w.zeros(3);  // focus
  w.u16be(fullScreen ? 255 : 93);
  w.u16be(fullScreen ? 254 : 0xFFFF);
  w.u16be(0xFFFF);  // menu
  w.u16be(fullScreen ? QVF_FORM_FLAGS_FULLSCREEN : 0);
  if (fullScreen) {
    w.u16be(45);
    w.u16be(0xFFFF);
    w.u8(255);
    w.u16be(0xFFFF);
    w.zeros(40);
  }
  w.u16be(0xFFFF);  // padding
  w.u16be(0xFFFF);  // focus
  w.u16be(label ? 1 : 0);
  if (label) {
    w.u16be(20);
    w.u8(3);
    w.u8(0), w.u16be(0), w.u16be(0);
    w.u8(0), w.u16be(0), w.u16be(0);
    w.u8(0);
    for (int i = 0; i < 4; ++i) w.u16be(0xFFFF);
    w.u16be(0xFFFF);  // no text
    w.u16be(93);
    w.u16be(0xFFFF);
    w.u16be(0);
  }
  return w.buffer();
}

uint64_t g_ms = 1000;
uint64_t Clock(void*) { return g_ms; }
uint32_t g_seed = 1;
uint32_t Draw(void*) {
  g_seed = g_seed * 1103515245u + 12345u;
  return g_seed >> 8;
}

struct World {
  fz::MemorySource* source = nullptr;  // owned by the core's resource manager
  App app;
  std::unique_ptr<fz::FixedFonts> fonts;
  bool ready = false;

  World() {
    if (!fz::OpenWindow(240, 320)) return;
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    if (QVStartGraphics() != QVSTATUS_OK) return;
    QVGetResourceManager()->reset();
    source = new fz::MemorySource;
    std::vector<uint8_t> modes(10, 0);
    modes[1] = 68;
    source->put(QVRES_AGML, 0, modes);
    for (uint16_t id : {APPFORM_GAME, APPFORM_USER, APPFORM_LOADING, APPFORM_TITLE})
      source->put(QVF_FORM_RECORD_TYPE, id, FormRecord(true, false));
    for (uint16_t id : {APPFORM_MESSAGEBOX, APPFORM_GAMEOVER, APPFORM_PAUSEALERT, APPFORM_NOPUZZLE})
      source->put(QVF_FORM_RECORD_TYPE, id, FormRecord(false, true));
    if (QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)) != QVSTATUS_OK) return;
    QVPlatformSetTickSource(Clock, nullptr);
    QVSetRandomSource(Draw, nullptr);
    if (app.startUp() != 0) return;
    fonts = std::make_unique<fz::FixedFonts>(&app);
    if (fonts->setCharacterSet(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$:-") != 0) return;
    app.setFontManager(fonts.get());
    ready = true;
  }
};

std::vector<uint8_t> Written(CAppGameForm* game) {
  QVStream count = QVStream::Counting();
  if (game->serialise(&count) < 0) __builtin_trap();
  std::vector<uint8_t> out(count.position);
  QVStream w = QVStream::Memory(QVSTREAM_WRITEMEM, out.data(), uint16_t(out.size()));
  if (game->serialise(&w) < 0 || w.position != out.size()) __builtin_trap();
  return out;
}

QVStatus Read(CAppGameForm* game, const uint8_t* data, size_t size) {
  // An exact copy, so a sanitizer sees any read past the input.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
  for (size_t i = 0; i < size; ++i) copy[i] = data[i];
  QVStream s = QVStream::Memory(QVSTREAM_READMEM, copy.get(), uint16_t(size));
  const QVStatus r = game->serialise(&s);
  if (r >= 0 && s.position > size) __builtin_trap();
  return r;
}

// A fresh game over a fresh user form, activated, nothing else above it.
CAppGameForm* OpenGame(CQVFFormHandler* forms) {
  forms->closeAll();
  forms->tick();
  if (forms->openForm(APPFORM_USER, new CAppUserForm, 0) != 0) return nullptr;
  auto* game = new CAppGameForm;
  if (forms->openForm(APPFORM_GAME, game, 0) != 0) return nullptr;
  forms->tick();
  return dynamic_cast<CAppGameForm*>(forms->findForm(APPFORM_GAME));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The user form opens its puzzle databases: in the process's own save folder.
  (void)fz::SaveDir();
  static World* world = new World;  // started once, kept for every input
  if (!world->ready || size > 0xFFFF) return 0;
  g_seed = uint32_t(size) + 1;
  CQVFFormHandler* forms = world->app.ui()->forms();
  CAppGameForm* game = OpenGame(forms);
  if (!game) __builtin_trap();
  const std::vector<uint8_t> before = Written(game);
  if (Read(game, data, size) < 0) {
    if (Written(game) != before) __builtin_trap();
  } else {
    const std::vector<uint8_t> first = Written(game);
    CAppGameForm* again = OpenGame(forms);
    if (!again || Read(again, first.data(), first.size()) != 0) __builtin_trap();
    if (Written(again) != first) __builtin_trap();
    // The restored game plays on for a while: taps on the buttons' row and the board.
    for (int frame = 0; frame < kFrames; ++frame) {
      g_ms += 20;
      if (frame % 10 == 5) {
        (void)forms->dispatchPen(1, 120, 200);
        (void)forms->dispatchPen(0, 120, 200);
      }
      forms->tick();
      world->app.drawFrame();
    }
  }
  forms->closeAll();
  forms->tick();
  return 0;
}
