// The high-score service: the default table on a first run, written at shut-down; a stored
// table with a bad check value replaced by the default; tables out of range answered safely.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/qv_app.h"
#include "core/qv_highscore.h"
#include "core/qv_prefs.h"
#include "core/qv_startup.h"
#include "core/qv_strings.h"
#include "qvf/qvf_highscores.h"
#include "tests/support/vz_test_app.h"
#include "tests/support/vz_test_dirs.h"

namespace {

const std::map<uint16_t, std::u16string> kStrings = {
    {900, u"5\nPlayer 1,10\nPlayer 2,9\nPlayer 3,8\nPlayer 4,7\nPlayer 5,6\n"}, {800, u"6 1 1 0 0 0 0"}};

class Highscores : public ::testing::Test {
 protected:
  void SetUp() override {
    vztest::ResetTestApp();
    vztest::UseStringTable(kStrings);
    ASSERT_EQ(QVOpenPreferences(), QVSTATUS_OK);
  }
  void TearDown() override {
    (void)QVClosePreferences();
    vztest::ClearStringTable();
    QVCoreReset();
  }
  static uint32_t Score(CQVFHighscores& h, uint16_t k) { return QVHighscoreEntryScore(h.entries(0, k)); }
  vztest::ScopedTestDirs dirs{"hss"};
};

}  // namespace

TEST_F(Highscores, FirstRunUsesTheDefaultAndShutdownStoresIt) {
  {
    CQVFHighscores h;
    EXPECT_EQ(h.save(), QVSTATUS_OK) << "before initialise";
    EXPECT_EQ(h.shutdown(), QVSTATUS_OK);
    ASSERT_EQ(h.initialise(1, 5, 900, 0), QVSTATUS_OK);
    EXPECT_EQ(Score(h, 0), 10u);
    EXPECT_EQ(Score(h, 4), 6u);
    EXPECT_EQ(QVGetPreferencesSize(QVHS_PREFS_ID, 1), 0) << "nothing stored before shut-down";
    EXPECT_EQ(h.insert(0, 9, u"Me", 0), 2);
  }  // the destructor shuts down, which saves
  EXPECT_EQ(QVGetPreferencesSize(QVHS_PREFS_ID, 1), 224) << "'h0SA': (5 + 2) x 32 bytes";
  CQVFHighscores again;
  ASSERT_EQ(again.initialise(1, 5, 900, 0), QVSTATUS_OK);
  EXPECT_EQ(Score(again, 2), 9u);
  WCHAR name[QVHS_NAME_UNITS];
  QVHighscoreEntryName(again.entries(0, 2), name);
  EXPECT_EQ(std::u16string(name), u"Me");
}

TEST_F(Highscores, DamagedStoredTableIsReplacedByTheDefault) {
  {
    CQVFHighscores h;
    ASSERT_EQ(h.initialise(1, 5, 900, 0), QVSTATUS_OK);
    EXPECT_GE(h.insert(0, 50, u"Top", 0), 0);
  }
  std::vector<uint8_t> b(224);
  ASSERT_EQ(QVReadPreferences(QVHS_PREFS_ID, 1, b.data(), 224), QVSTATUS_OK);
  b[52] ^= 0x01;  // the check value
  ASSERT_EQ(QVWritePreferences(QVHS_PREFS_ID, 1, b.data(), 224), QVSTATUS_OK);
  CQVFHighscores h;
  ASSERT_EQ(h.initialise(1, 5, 900, 0), QVSTATUS_OK);
  EXPECT_EQ(Score(h, 0), 10u) << "the default, not the edited table";
}

TEST_F(Highscores, TablesOutOfRangeAndTheSubmissionCode) {
  g_startupConfig.numberListStringId = 800;
  CQVFHighscores h;
  ASSERT_EQ(h.initialise(1, 5, 900, 0), QVSTATUS_OK);
  EXPECT_EQ(h.getPosition(1, 100), -1);
  EXPECT_EQ(h.insert(1, 100, u"x", 0), -1);
  EXPECT_EQ(h.entries(1, 0), nullptr);
  EXPECT_EQ(h.kind(), QVFKIND_HIGHSCORES);
  WCHAR code[21];
  EXPECT_EQ(h.encodeBest(0, code), nullptr) << "the default's best is not beaten";
  EXPECT_GE(h.insert(0, 11, u"Best", 0), 0);
  EXPECT_EQ(h.encodeBest(0, code), code);
  EXPECT_EQ(std::u16string(code).size(), 20u);
  h.setLowerIsBetter(0);
  EXPECT_EQ(h.getPosition(0, 1), 0);
  EXPECT_EQ(h.encodeBest(0, code), nullptr) << "with lower better, 11 does not beat 10";
  g_startupConfig.numberListStringId = 0;
}

TEST_F(Highscores, BestThatCannotBeEncodedGivesNoCodeAndLeavesTheBuffer) {
  g_startupConfig.numberListStringId = 800;
  CQVFHighscores h;
  ASSERT_EQ(h.initialise(1, 5, 900, 0), QVSTATUS_OK);
  h.setLowerIsBetter(0);
  // With lower better, 0 beats the default's best of 10, but a score of 0 has no code.
  ASSERT_EQ(h.insert(0, 0, u"Zero", 0), 0);
  ASSERT_EQ(Score(h, 0), 0u);
  WCHAR code[21];
  for (WCHAR& c : code) c = u'#';
  EXPECT_EQ(h.encodeBest(0, code), nullptr);
  for (size_t i = 0; i < 21; ++i) EXPECT_EQ(code[i], u'#') << "unit " << i << " untouched";
  // The default table built for the comparison is freed on this path too (the leak checker
  // reports it otherwise); a lower best that can be encoded still gives its code.
  ASSERT_EQ(h.insert(0, 1, u"One", 0), 1);
  EXPECT_EQ(Score(h, 0), 0u);
  h.entries(0, 0)[0] = 1;  // best 0 -> 1 (little-endian score)
  EXPECT_EQ(h.encodeBest(0, code), code);
  EXPECT_EQ(std::u16string(code).size(), 20u);
  g_startupConfig.numberListStringId = 0;
}

// shutdown answers what storing the tables answered, and frees them either way: with the
// preferences store gone (closed before the service), the tables cannot be stored.
TEST_F(Highscores, ShutdownPassesOnAFailedSave) {
  struct Case {
    const char* name;
    bool storeOpen;
    QVStatus answer;
  } cases[] = {{"store open", true, QVSTATUS_OK}, {"store closed", false, QVSTATUS_FAILED}};
  for (const Case& c : cases) {
    if (!QVPreferencesOpen()) { ASSERT_EQ(QVOpenPreferences(), QVSTATUS_OK); }
    CQVFHighscores h;
    ASSERT_EQ(h.initialise(2, 5, 900, 0), QVSTATUS_OK) << c.name;
    if (!c.storeOpen) (void)QVClosePreferences();
    EXPECT_EQ(h.shutdown(), c.answer) << c.name;
    EXPECT_EQ(h.entries(0, 0), nullptr) << c.name << ": the tables are freed";
    EXPECT_EQ(h.shutdown(), QVSTATUS_OK) << c.name << ": nothing left to store";
  }
}
