// The game's application object: its eight screen modes, the 240x320 layout table with its
// scalers, a mode without a table failing the start, and the whole program run through the
// framework's callbacks on the headless backend, with the controls service made after the
// framework's start-up and storing the game's key map at the shut-down.
#include "game/app_application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/qv_controls.h"
#include "core/qv_modes.h"
#include "core/qv_prefs.h"
#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "game/Avatar/app_object_avatar.h"
#include "game/app_layout.h"
#include "game/app_startup_config.h"
#include "game/app_strings.h"
#include "platform/qv_headless.h"
#include "platform/qv_platform.h"
#include "qvf/qvf_callbacks.h"
#include "qvf/qvf_controls.h"
#include "qvf/qvf_object.h"
#include "qvf/qvf_scale.h"
#include "tests/game/puzzle_db_fixture.h"
#include "tests/support/vz_test_app.h"
#include "tests/support/vz_test_dirs.h"

namespace {
// The built content (the strings, forms and menus, and every mode's art) in the install folder,
// with the starter puzzles the first game plays.
bool InstallContentAndStarter(const std::string& installDir) {
  return vzpuzzles::InstallBuiltContent(installDir) && vzpuzzles::InstallStarter(installDir);
}

class GameApplication : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
  }
  void TearDown() override {
    QVCoreReset();
    QVHeadlessReset();
  }
  vztest::ScopedTestDirs dirs{"gameapp"};
};
}  // namespace

TEST_F(GameApplication, OffersTheEightModesInOrder) {
  CAppApplication app;
  const QVScreenMode* modes = nullptr;
  ASSERT_EQ(app.getScreenModes(&modes), 8);
  const uint16_t codes[8][3] = {{67, 240, 240}, {68, 240, 320}, {69, 320, 240}, {70, 320, 320},
                                {74, 480, 640}, {75, 640, 480}, {90, 480, 800}, {91, 800, 480}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(modes[i].modeCode, codes[i][0]) << i;
    EXPECT_EQ(modes[i].bitsPerPixel, 16) << i;
    EXPECT_EQ(modes[i].width, codes[i][1]) << i;
    EXPECT_EQ(modes[i].height, codes[i][2]) << i;
    EXPECT_EQ(modes[i].deviceFilter, 0) << i;
  }
}

TEST_F(GameApplication, EveryModeHasItsTableAndScalers) {
  CAppApplication app;
  const QVFLayoutTable* t = app.selectLayoutTable(68);
  ASSERT_NE(t, nullptr);
  // The fixed entries and a few from each end of the table, negative ones included.
  const struct {
    int entry;
    int16_t value;
  } spots[] = {{0, 83},   {15, 74},   {88, 265}, {128, -8},  {138, -40}, {144, 864},
               {226, -5}, {239, 320}, {243, 4},  {253, 120}, {254, 320}, {255, 240}};
  for (const auto& s : spots) EXPECT_EQ(t->entries[s.entry], s.value) << "entry " << s.entry;
  EXPECT_EQ(app.xToUnits(), &QVFScaleMul86);
  EXPECT_EQ(app.xToPixels(), &QVFScaleDiv86);
  EXPECT_EQ(app.yToUnits(), &QVFScaleMul64);
  EXPECT_EQ(app.yToPixels(), &QVFScaleDiv64);
  EXPECT_EQ(app.yToUnits()(320), 20480);

  const QVFLayoutTable* wide = app.selectLayoutTable(91);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->entries[255], 800);
  EXPECT_EQ(wide->entries[254], 480);
  EXPECT_EQ(app.xToUnits(), &QVFScaleMul26);
  EXPECT_EQ(app.yToUnits(), &QVFScaleMul43);
  EXPECT_EQ(app.selectLayoutTable(12), nullptr);  // not one of the eight
  EXPECT_EQ(app.xToUnits(), &QVFScaleMul128);
  EXPECT_EQ(app.yToPixels(), &QVFScaleDiv128);
}

TEST_F(GameApplication, WholeProgramStartsInTheDesignModeRunsFramesAndEndsOnClose) {
  // The built content holds the mode list, the forms and the 240x320 art.
  ASSERT_TRUE(InstallContentAndStarter(dirs.installDir()));
  AppRegisterExecutableResources();
  const QVAppCallbacks t = QVFAppCallbacks(AppFillStartupConfig, AppCreateApplication);
  QVSetAppCallbacks(&t);
  setenv("VZ_FRAMES", "4", 1);
  const int rc = WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
  unsetenv("VZ_FRAMES");
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(QVHeadlessMessageBoxes().empty());
  EXPECT_EQ(g_app, nullptr);  // stopped and deleted by the shut-down
  EXPECT_EQ(g_graphicsMode, 68);
  ASSERT_NE(g_layoutTable, nullptr);
  EXPECT_EQ(QVFLayout(QVF_LAYOUT_DESIGN_WIDTH), 240);
  EXPECT_EQ(QVFLayout(QVF_LAYOUT_DESIGN_HEIGHT), 320);
}

TEST_F(GameApplication, WithoutArtTheStartEndsWithTheNoModeAlert) {
  AppRegisterExecutableResources();
  const QVAppCallbacks t = QVFAppCallbacks(AppFillStartupConfig, AppCreateApplication);
  QVSetAppCallbacks(&t);
  const int rc = WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(g_app, nullptr);
  ASSERT_EQ(QVHeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(QVHeadlessMessageBoxes()[0].caption, u"Screen not supported");
}

namespace {
using KeyMap = std::vector<std::pair<int, int>>;
KeyMap Mapped(const QVWindowsControlsManager& m) {
  KeyMap out;
  for (int k = 0; k < 256; ++k)
    if (m.mappedControl(uint16_t(k)) != QVCONTROL_NONE) out.push_back({k, m.mappedControl(uint16_t(k))});
  return out;
}
// A manager on a device without a direction pad: Left, Right and select go to the extra buttons.
class NoPadManager : public QVWindowsControlsManager {
 public:
  uint8_t hasDirectionPad() override { return 0; }
};
const KeyMap kGameKeys = {{13, 8}, {37, 2}, {38, 0}, {39, 3}, {40, 1}};
}  // namespace

TEST_F(GameApplication, DefaultKeysAreTheArrowsAndEnterAndThePhoneDigitsOnASmartphone) {
  const struct {
    const char* name;
    DWORD major, minor;
    const char16_t* platform;
    bool pad;
    KeyMap map;
  } cases[] = {
      {"Pocket PC", 5, 1, u"PocketPC", true, kGameKeys},
      {"no direction pad", 5, 1, u"PocketPC", false, {{38, 0}, {40, 1}, {193, 2}, {194, 3}, {195, 8}}},
      {"Smartphone (faked)",
       4,
       20,
       u"SmartPhone",
       true,
       {{13, 8}, {37, 2}, {38, 0}, {39, 3}, {40, 1}, {'2', 0}, {'4', 2}, {'5', 8}, {'6', 3}, {'8', 1}}},
  };
  for (const auto& c : cases) {
    QVHeadlessSetIdentity(c.major, c.minor, 14847, c.platform, 0, nullptr);
    QVResetDeviceTypeCache();
    QVWindowsControlsManager pad;
    NoPadManager noPad;
    QVWindowsControlsManager& m = c.pad ? pad : noPad;
    ASSERT_EQ(m.init(&g_startupConfig, AppAssignDefaultKeys), QVSTATUS_OK) << c.name;
    EXPECT_EQ(Mapped(m), c.map) << c.name << ": the assignment answers 0, so no built-in key is added";
    EXPECT_EQ(AppAssignDefaultKeys(&m), QVSTATUS_OK);
  }
  QVResetDeviceTypeCache();
}

TEST_F(GameApplication, ControlsStartAfterTheFrameworkAndStoreTheKeyMapAtTheEnd) {
  ASSERT_TRUE(InstallContentAndStarter(dirs.installDir()));
  AppRegisterExecutableResources();
  const QVAppCallbacks t = QVFAppCallbacks(AppFillStartupConfig, AppCreateApplication);
  QVSetAppCallbacks(&t);
  QVHeadlessClearCalls();
  setenv("VZ_FRAMES", "2", 1);
  const int rc = WinMain(GetModuleHandleW(nullptr), nullptr, nullptr, SW_SHOWNORMAL);
  unsetenv("VZ_FRAMES");
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(QVHeadlessMessageBoxes().empty());
  // The game input is held from the controls' start to their shut-down.
  int opened = -1, closed = -1, i = 0;
  for (const QVRecordedCall& call : QVHeadlessCalls()) {
    if (call.name == "GXOpenInput" && opened < 0) opened = i;
    if (call.name == "GXCloseInput") closed = i;
    ++i;
  }
  EXPECT_EQ(QVHeadlessCallCount("GXOpenInput"), 1u);
  EXPECT_EQ(QVHeadlessCallCount("GXCloseInput"), 1u);
  EXPECT_LT(opened, closed);

  // The stored map is the game's assignment, byte for byte.
  vztest::ResetTestApp();
  ASSERT_EQ(QVOpenPreferences(), QVSTATUS_OK);
  uint8_t stored[256];
  ASSERT_EQ(QVReadPreferences(QVPREFS_CONTROLS_ID, 1, stored, 256), QVSTATUS_OK);
  uint8_t expect[256];
  std::fill(expect, expect + 256, uint8_t(255));
  for (const auto& [key, control] : kGameKeys) expect[key] = uint8_t(control);
  EXPECT_TRUE(std::equal(stored, stored + 256, expect));
  (void)QVClosePreferences();
}

TEST_F(GameApplication, ShutDownWithoutAStartDeletesNothingTwice) {
  CAppApplication app;
  EXPECT_EQ(app.controls(), nullptr);
  EXPECT_EQ(app.shutDown(), QVSTATUS_OK);
  // A controls service the game did not shut down goes with the application.
  auto* controls = new CQVFControls(&app);
  ASSERT_EQ(controls->initialise(0, AppAssignDefaultKeys), QVSTATUS_OK);
  app.setControls(controls);
}

TEST_F(GameApplication, TheRegistryMakesEachSavedTypeByItsName) {
  CAppApplication app;
  ASSERT_EQ(app.registerFactories(), QVSTATUS_OK);
  // After the framework's 14 gadgets, in lookup order; the object made carries the name it
  // was saved under (the marquee's second name makes a marquee).
  const struct {
    const char* name;
    const char* made;
    uint16_t kind;
  } entries[] = {{"frmgame", "frmgame", QVFKIND_FORM},   {"frmtitle", "frmtitle", QVFKIND_FORM},
                 {"frmuser", "frmuser", QVFKIND_FORM},   {"frmgo", "frmgo", QVFKIND_FORM},
                 {"gdtMrq", "gdtMrq", QVFKIND_GADGET},   {"gdtButt2", "gdtMrq", QVFKIND_GADGET},
                 {"frmdinky", "", QVFKIND_FORM},         {"gdtButt3", "gdtButt3", QVFKIND_GADGET},
                 {"frmselu", "frmselu", QVFKIND_FORM},   {"frmcrtu", "frmcrtu", QVFKIND_FORM},
                 {"frmrenu", "frmrenu", QVFKIND_FORM},   {"frmdelu", "frmdelu", QVFKIND_FORM},
                 {"frmimpu", "frmimpu", QVFKIND_FORM},   {"objava", "objava", APP_AVATAR_OBJECT_KIND},
                 {"gavatar", "gavatar", QVFKIND_GADGET}, {"frmavedit", "frmavedit", QVFKIND_FORM},
                 {"frmfull", "frmfull", QVFKIND_FORM},   {"frmdownl", "frmdownl", QVFKIND_FORM}};
  EXPECT_EQ(app.factoryCount(), 14u + sizeof entries / sizeof entries[0]);
  for (const auto& e : entries) {
    QVFFactoryFunc make = app.findTypeFactory(e.name);
    ASSERT_NE(make, nullptr) << e.name;
    CQVFObject* object = make();
    ASSERT_NE(object, nullptr) << e.name;
    EXPECT_EQ(object->parent(), nullptr) << e.name;
    EXPECT_EQ(object->kind(), e.kind) << e.name;
    if (e.made[0]) EXPECT_STREQ(object->name(), e.made) << e.name;
    delete object;
  }
  // Names of other programs' forms, and the case of ours, find nothing.
  EXPECT_EQ(app.findTypeFactory("frmabout"), nullptr);
  EXPECT_EQ(app.findTypeFactory("FRMGAME"), nullptr);
}
