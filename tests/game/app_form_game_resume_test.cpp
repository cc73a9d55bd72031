// A game in progress saved from the real game form and restored into a fresh one, through both
// carriers: the user form's captured chunk and the saved form stack. The game's application
// runs its framework start-up over synthetic records (no pictures, no menus); the game plays a
// few frames of a real round before it is saved.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/qv_system.h"
#include "game/app_application.h"
#include "game/app_form_dinkydialog.h"
#include "game/app_form_game.h"
#include "game/app_form_user.h"
#include "game/app_gadget_wheel.h"
#include "game/app_game_board.h"
#include "platform/qv_platform.h"
#include "tests/qvf/form_test_env.h"
#include "tests/support/vz_test_dirs.h"

namespace {

constexpr uint32_t kCreator = QV_FOURCC('x', 'M', 'q', 'J');
constexpr const char* kDb = "AnnVantaro-Save";

uint64_t g_ms = 1000;
uint64_t Clock(void*) { return g_ms; }
uint32_t g_seed = 7;
uint32_t Draw(void*) {
  g_seed = g_seed * 1103515245u + 12345u;
  return g_seed >> 8;
}

// The game form with a puzzle source of its own (the puzzle database belongs to the user form).
class PuzzleGameForm : public CAppGameForm {
 public:
  bool takeNextPuzzle(WCHAR* layout, uint32_t layoutCapacity, WCHAR* category,
                      uint32_t categoryCapacity) override {
    const char16_t kLayout[] = u"             CAT IN A HAT";
    uint32_t i = 0;
    for (; i + 1 < layoutCapacity && kLayout[i]; ++i) layout[i] = WCHAR(kLayout[i]);
    layout[i] = 0;
    const char16_t kCategory[] = u"PHRASE";
    for (i = 0; i + 1 < categoryCapacity && kCategory[i]; ++i) category[i] = WCHAR(kCategory[i]);
    if (categoryCapacity) category[i] = 0;
    return true;
  }
};

// The game's application with the framework's start-up and shut-down only, and the two forms
// the saved stack re-creates.
class App : public CAppApplication {
 public:
  QVStatus startUp() override { return CQVFApplication::startUp(); }
  QVStatus shutDown() override { return CQVFApplication::shutDown(); }
  QVStatus registerFactories() override {
    QVStatus r = CAppApplication::registerFactories();
    if (r >= 0) r = addTypeFactory("frmgame", [] { return static_cast<CQVFObject*>(new PuzzleGameForm); });
    if (r >= 0 && !findTypeFactory("frmuser")) r = addTypeFactory("frmuser", AppCreateUserForm);
    return r;
  }
};

class GameResume : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    window = vztest::OpenGfxWindow(240, 320);
    ASSERT_NE(window, nullptr);
    g_instance.mainWindow = window;
    g_startupConfig.blobMapSize = 7000;
    g_startupConfig.planeTableSize = 64;
    ASSERT_EQ(QVStartGraphics(), QVSTATUS_OK);
    QVGetResourceManager()->reset();
    source = new vzgfx::MemorySource;
    source->put(QVRES_AGML, 0, vzgfx::ModeList({68}));
    vzform::FormSpec full;
    full.flags = QVF_FORM_FLAGS_FULLSCREEN;
    QVByteWriter block;
    block.u16be(0xFFFF);
    block.u8(255);
    block.u16be(0xFFFF);
    block.zeros(40);
    full.block = block.buffer();
    full.widthIndex = 255;
    full.heightIndex = 254;
    for (uint16_t id : {APPFORM_GAME, APPFORM_USER, APPFORM_LOADING, APPFORM_TITLE})
      source->put(QVF_FORM_RECORD_TYPE, id, vzform::FormRecord(full));
    vzform::FormSpec box;
    box.widthIndex = 93;
    box.heightIndex = 0xFFFF;
    box.count = 1;
    box.gadgets = vzform::Label(20, vzform::At(0), vzform::At(0), 93, 0xFFFF);
    for (uint16_t id : {APPFORM_MESSAGEBOX, APPFORM_GAMEOVER, APPFORM_PAUSEALERT, APPFORM_NOPUZZLE})
      source->put(QVF_FORM_RECORD_TYPE, id, vzform::FormRecord(box));
    ASSERT_EQ(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(source)), QVSTATUS_OK);
    QVPlatformSetTickSource(Clock, nullptr);
    QVSetRandomSource(Draw, nullptr);
    ASSERT_EQ(app.startUp(), 0);
    fonts = std::make_unique<vzform::TestFonts>(&app);
    ASSERT_EQ(fonts->setCharacterSet(u"A"), 0);
    app.setFontManager(fonts.get());
  }
  void TearDown() override {
    forms()->closeAll();
    forms()->tick();
    (void)app.shutDown();
    app.setFontManager(nullptr);
    fonts.reset();
    (void)QVStopGraphics();
    QVGetResourceManager()->reset();
    g_startupConfig.blobMapSize = 0;
    g_startupConfig.planeTableSize = 0;
    QVSetRandomSource(nullptr, nullptr);
    QVPlatformSetTickSource(nullptr, nullptr);
    vztest::CloseGfxWindow();
    g_instance.mainWindow = nullptr;
    QVCoreReset();
    QVHeadlessReset();
  }
  CQVFFormHandler* forms() { return app.ui()->forms(); }
  CAppUserForm* user() { return dynamic_cast<CAppUserForm*>(forms()->findForm(APPFORM_USER)); }
  CAppGameForm* game() { return dynamic_cast<CAppGameForm*>(forms()->findForm(APPFORM_GAME)); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      g_ms += 20;
      forms()->tick();
      app.drawFrame();
    }
  }
  // A new game (resume flag clear) played for some frames.
  CAppGameForm* StartGame() {
    auto* u = new CAppUserForm;
    EXPECT_EQ(forms()->openForm(APPFORM_USER, u, 0), 0);
    u->setResumeFlag(0);
    EXPECT_EQ(forms()->openForm(APPFORM_GAME, new PuzzleGameForm, 0), 0);
    Frames(30);
    return game();
  }
  // The game form's whole state record, as a captured chunk holds it.
  static std::vector<uint8_t> State(CQVFForm* form) {
    const uint32_t size = form->serialisedSize(QVSTREAM_VERSION);
    std::vector<uint8_t> bytes(size);
    QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, bytes.data(), uint16_t(size));
    EXPECT_EQ(form->saveState(&s, nullptr), 0);
    EXPECT_EQ(s.position, size);
    return bytes;
  }

  vztest::ScopedTestDirs dirs{"gameresume"};
  HWND window = nullptr;
  vzgfx::MemorySource* source = nullptr;  // owned by the core's resource manager
  App app;
  std::unique_ptr<vzform::TestFonts> fonts;
};

TEST_F(GameResume, TheCapturedChunkRestoresTheWholeGameAndItsOpenBox) {
  CAppGameForm* g = StartGame();
  ASSERT_NE(g, nullptr);
  ASSERT_GE(g->roundNumber(), 1);
  ASSERT_NE(g->board()->tileCount(), 0);
  g->showMessageBox(2295, 5, nullptr);
  ASSERT_NE(g->wheel(), nullptr);
  const uint16_t wheel = g->wheel()->wheelIndex();
  const std::vector<uint8_t> saved = State(g);
  ASSERT_EQ(user()->captureFormState(0, g), 0);

  // Back to the user form, then the game continues in a new game form.
  forms()->closeFormsAbove(APPFORM_USER, false);
  forms()->tick();
  user()->setResumeFlag(1);
  auto* fresh = new PuzzleGameForm;
  ASSERT_EQ(forms()->openForm(APPFORM_GAME, fresh, 0), 0);
  ASSERT_EQ(user()->restoreFormState(0, fresh, 1), 0);
  EXPECT_EQ(State(fresh), saved);
  ASSERT_NE(fresh->wheel(), nullptr);
  EXPECT_EQ(fresh->wheel()->wheelIndex(), wheel);
  // The box comes back at the game form's next tick, with the text id its answers need.
  EXPECT_EQ(forms()->findForm(APPFORM_MESSAGEBOX), nullptr);
  Frames(1);
  auto* box = dynamic_cast<CAppDinkyForm*>(forms()->findForm(APPFORM_MESSAGEBOX));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->textId(), 2295);
  EXPECT_EQ(box->menuId(), 5);
  Frames(20);  // and the game plays on
}

TEST_F(GameResume, TheSavedFormStackRecreatesTheGameWithoutTheBoxFormAndReopensIt) {
  CAppGameForm* g = StartGame();
  ASSERT_NE(g, nullptr);
  g->showMessageBox(2295, 5, nullptr);
  Frames(1);
  ASSERT_NE(forms()->findForm(APPFORM_MESSAGEBOX), nullptr);
  const std::vector<uint8_t> saved = State(g);
  ASSERT_EQ(forms()->saveAll(kCreator, kDb), 0);
  forms()->closeAll();
  forms()->tick();

  ASSERT_EQ(forms()->restoreAll(kCreator, kDb, false, 0xFFFF), 0);
  CAppGameForm* back = game();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(State(back), saved);
  // The user form and the game came back, not the box: it follows at the game's next tick.
  EXPECT_NE(user(), nullptr);
  EXPECT_EQ(forms()->findForm(APPFORM_MESSAGEBOX), nullptr);
  Frames(1);
  auto* box = dynamic_cast<CAppDinkyForm*>(forms()->findForm(APPFORM_MESSAGEBOX));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->textId(), 2295);
}

}  // namespace
