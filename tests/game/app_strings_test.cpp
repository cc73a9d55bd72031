// The program's own string table read back through the runtime: the number list gives the
// primary application id and string 900 gives the default high-score table.
#include "game/app_strings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/qv_app.h"
#include "core/qv_checksum.h"
#include "core/qv_highscore.h"
#include "core/qv_resource.h"
#include "core/qv_startup.h"
#include "core/qv_strings.h"
#include "game/app_startup_config.h"
#include "platform/qv_file.h"
#include "platform/qv_headless.h"

namespace {

// Each test starts from reset headless and core state with the program's executable resources as
// the source added to the manager, so strings are read through the runtime's own lookup.
class GameStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    QVCoreReset();
    AppRegisterExecutableResources();
    // The tests take their string ids from g_startupConfig, so a failed fill has to stop the test
    // here.
    ASSERT_EQ(AppFillStartupConfig(&g_startupConfig), QVSTATUS_OK);
    QVGetResourceManager()->reset();
    EXPECT_GE(QVGetResourceManager()->addSource(std::make_unique<CQVResourceSourceEXE>()), 0);
  }
  // Undoes the set-up in reverse, dropping the resource source before the core and the headless
  // backend are reset.
  void TearDown() override {
    QVGetResourceManager()->reset();
    QVCoreReset();
    QVHeadlessReset();
  }
};

}  // namespace

TEST_F(GameStrings, NumberListGivesPrimaryAppIdOne) {
  EXPECT_EQ(g_startupConfig.numberListStringId, 800);
  EXPECT_EQ(QVGetPrimaryAppId(), 1);
}

TEST_F(GameStrings, DefaultHighscoreTableHasFivePlayersFromTenDown) {
  QVHighscoreTable* t = QVGetDefaultHighscoreTable(900);
  ASSERT_NE(t, nullptr) << "string 900 parses";
  // The loop below reads five entries by offset, so a different count must end the test first.
  ASSERT_EQ(QVGetHighscoreCount(t), 5);
  for (uint16_t i = 0; i < 5; ++i) {
    // Entries lie back to back as raw bytes, QVHS_ENTRY_SIZE apart; entry 0 is Player 1 with 10,
    // entry 4 is Player 5 with 6.
    const uint8_t* e = QVGetHighscoreEntries(t) + i * QVHS_ENTRY_SIZE;
    WCHAR name[QVHS_NAME_UNITS];
    QVHighscoreEntryName(e, name);
    EXPECT_EQ(std::u16string(name), u"Player " + std::u16string(1, char16_t(u'1' + i))) << "entry " << i;
    EXPECT_EQ(QVHighscoreEntryScore(e), 10u - i) << "entry " << i;
  }
  (void)QVFreeHighscoreTable(t);
}

TEST_F(GameStrings, RegistryKeysAndTitleAreTheProgramsOwn) {
  struct Case {
    uint16_t id;
    const char16_t* text;
  } cases[] = {{g_startupConfig.titleStringId, u"Vantaro Zelvo"},
               {g_startupConfig.classNameStringId, u"Vantaro Zelvo"},
               {g_startupConfig.installKeyStringId, u"SOFTWARE\\Apps\\Vantaro Zelvo"},
               {g_startupConfig.secondKeyStringId, u"Software\\Kestrova\\vantarozelvo"}};
  for (const Case& c : cases) {
    // Zeroed on each pass, so after a read that writes nothing the comparison sees an empty
    // string, not leftover text.
    WCHAR buffer[128] = {};
    EXPECT_EQ(QVReadStringResource(c.id, buffer, 128), 1) << "string " << c.id;
    EXPECT_EQ(std::u16string(buffer), c.text) << "string " << c.id;
  }
}
