// High-score tables: defaults from the string table, insertion order, persistence with the
// scrambled encoding, and stored tables that must be rejected rather than trusted.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "core/qv_app.h"
#include "core/qv_highscore.h"
#include "core/qv_prefs.h"
#include "core/qv_startup.h"
#include "core/qv_strings.h"
#include "platform/qv_file.h"
#include "tests/support/vz_test_app.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// Checks high-score tables from their text form through insertion to the bytes kept in the
// preferences. The string gives the number of entries, then one line per entry with name, score
// and an optional extra value. Most tests start from these five scores, 10 down to 6, loaded by
// resetting a table to string 900. Tables are then compared either entry by entry, through Scores
// and Name, or as whole blocks of bytes. The fixture installs the string and opens the preferences
// before each test, in folders of its own.
const std::u16string kDefault900 = u"5\nPlayer 1,10\nPlayer 2,9\nPlayer 3,8\nPlayer 4,7\nPlayer 5,6\n";
// Entries are packed records reached by byte offset, so entry i starts at i * QVHS_ENTRY_SIZE.
std::vector<uint32_t> Scores(QVHighscoreTable* t) {
  std::vector<uint32_t> v;
  for (uint16_t i = 0; i < QVGetHighscoreCount(t); ++i)
    v.push_back(QVHighscoreEntryScore(QVGetHighscoreEntries(t) + i * QVHS_ENTRY_SIZE));
  return v;
}

// Copies the name into a buffer of QVHS_NAME_UNITS and converts it to UTF-8, so that a failed
// comparison prints readable text.
std::string Name(QVHighscoreTable* t, int i) {
  WCHAR name[QVHS_NAME_UNITS];
  QVHighscoreEntryName(QVGetHighscoreEntries(t) + i * QVHS_ENTRY_SIZE, name);
  return QVPathToUtf8(std::u16string(name));
}

class Highscores : public ::testing::Test {
 protected:
  // The preferences are opened last, after the application state is fresh, since the storage tests
  // read and write through them.
  void SetUp() override {
    vztest::ResetTestApp();
    vztest::UseStringTable({{900, kDefault900}});
    ASSERT_EQ(QVOpenPreferences(), QVSTATUS_OK);
  }
  void TearDown() override {
    (void)QVClosePreferences();
    vztest::ClearStringTable();
    QVCoreReset();
  }
  vztest::ScopedTestDirs dirs{"hs"};
};

}  // namespace

TEST_F(Highscores, DefaultTableComesFromItsString) {
  QVHighscoreTable* t = QVGetDefaultHighscoreTable(900);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(QVGetHighscoreCount(t), 5);
  // The header takes the room of two entries: 64 bytes plus five entries of 32 make 224.
  EXPECT_EQ(QVHighscoreSize(t), 7u * 32);
  EXPECT_EQ(Scores(t), (std::vector<uint32_t>{10, 9, 8, 7, 6}));
  EXPECT_EQ(Name(t, 0), "Player 1");
  EXPECT_EQ(Name(t, 4), "Player 5");
  EXPECT_EQ(QVUncheckedU16LE(QVHighscoreBytes(t) + 2), 0xFFFF);
  (void)QVFreeHighscoreTable(t);

  // The first line has a third field, 77, which becomes the extra value; the second has none and
  // gets 0.
  t = QVParseHighscoreTable(u"2\nA much too long name,5,77\nB,3\n");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Name(t, 0), "A much too ") << "names keep 11 units";
  EXPECT_EQ(QVHighscoreEntryExtra(QVGetHighscoreEntries(t)), 77u);
  EXPECT_EQ(QVHighscoreEntryExtra(QVGetHighscoreEntries(t) + 32), 0u);
  (void)QVFreeHighscoreTable(t);
  EXPECT_EQ(QVParseHighscoreTable(u"0\n"), nullptr) << "a table needs an entry";
  EXPECT_EQ(QVGetDefaultHighscoreTable(901), nullptr);

  QVHighscoreTable* five = QVCreateHighscoreTable(5, 0);
  QVHighscoreTable* four = QVCreateHighscoreTable(4, 0);
  // A missing string and a string with another entry count give different statuses. A table keeps
  // the size it was created with, so five defaults cannot go into four places.
  EXPECT_EQ(QVResetHighscoreTable(five, 901), QVSTATUS_NOTFOUND);
  EXPECT_EQ(QVResetHighscoreTable(four, 900), QVSTATUS_FAILED) << "counts differ";
  EXPECT_EQ(QVResetHighscoreTable(five, 900), QVSTATUS_OK);
  EXPECT_EQ(QVGetHighscoreEncoding(five), 1);
  // The reset must also leave a matching check value, without a separate call.
  EXPECT_EQ(QVGetHighscoreChecksum(five), QVComputeHighscoreChecksum(five));
  (void)QVFreeHighscoreTable(five);
  (void)QVFreeHighscoreTable(four);
}

TEST_F(Highscores, TableBlockHasTheStoredLittleEndianLayout) {
  QVHighscoreTable* t = QVCreateHighscoreTable(1, 0);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(QVInsertHighscore(t, 0x01020304, u"Ab", 0x0A0B0C0D), 0);
  QVSetHighscoreOrder(t, 1);
  // A 64-byte header and one entry. Every byte not set below must be zero, so stray data in unused
  // fields fails the test as well.
  std::vector<uint8_t> expect(96, 0);
  expect[0] = 1;                 // count
  expect[2] = expect[3] = 0xFF;  // -1
  expect[48] = 1;                // order: lower is better
  // Taken from the library, so the test fixes the place and byte order of the check value but not
  // how it is computed.
  const uint32_t check = QVComputeHighscoreChecksum(t);
  for (int i = 0; i < 4; ++i) expect[52 + i] = uint8_t(check >> (8 * i));
  // The score is in bytes 0 to 3 and the name starts at 4 in UTF-16. The extra value starts at 28,
  // leaving the name 24 bytes: 11 units and a terminator.
  const uint8_t entry[32] = {4, 3, 2, 1, 'A', 0, 'b', 0, 0, 0, 0, 0, 0,    0,    0,    0,
                             0, 0, 0, 0, 0,   0, 0,   0, 0, 0, 0, 0, 0x0D, 0x0C, 0x0B, 0x0A};
  std::copy(entry, entry + 32, expect.begin() + 64);
  EXPECT_EQ(std::vector<uint8_t>(QVHighscoreBytes(t), QVHighscoreBytes(t) + QVHighscoreSize(t)), expect);
  (void)QVFreeHighscoreTable(t);
  EXPECT_EQ(QVCreateHighscoreTable(0, 0), nullptr);
}

TEST_F(Highscores, InsertionKeepsOlderEqualScoresAbove) {
  // All cases start from 10, 9, 8, 7, 6. A second 10 goes to place 1 and pushes the 6 out; another
  // 6 would belong below the last entry and is refused with -1.
  struct Case {
    const char* what;
    uint16_t order;
    uint32_t score;
    int16_t place;
    std::vector<uint32_t> after;
  } cases[] = {
      {"ties go below", 0, 10, 1, {10, 10, 9, 8, 7}},
      {"best", 0, 11, 0, {11, 10, 9, 8, 7}},
      {"just qualifies", 0, 7, 4, {10, 9, 8, 7, 7}},
      {"equal to the last", 0, 6, -1, {10, 9, 8, 7, 6}},
      {"too low", 0, 2, -1, {10, 9, 8, 7, 6}},
      {"lower is better", 1, 5, 0, {5, 10, 9, 8, 7}},
      {"lower is better, worse than the last", 1, 11, -1, {10, 9, 8, 7, 6}},
  };
  for (const auto& c : cases) {
    QVHighscoreTable* t = QVCreateHighscoreTable(5, 0);
    ASSERT_EQ(QVResetHighscoreTable(t, 900), QVSTATUS_OK);
    // Changing the order does not sort the existing entries. With lower-is-better, 5 beats the
    // first entry, 10, and goes on top, giving 5, 10, 9, 8, 7.
    QVSetHighscoreOrder(t, c.order);
    // Asked before the insertion, the place must match the one the insertion then reports.
    EXPECT_EQ(QVGetHighscorePosition(t, c.score), c.place) << c.what;
    EXPECT_EQ(QVInsertHighscore(t, c.score, u"New", 3), c.place) << c.what;
    EXPECT_EQ(Scores(t), c.after) << c.what;
    // A refused score has place -1, which is no entry to read a name from.
    if (c.place >= 0) {
      EXPECT_EQ(Name(t, c.place), "New") << c.what;
      EXPECT_EQ(QVGetHighscoreChecksum(t), QVComputeHighscoreChecksum(t)) << c.what;
    }
    (void)QVFreeHighscoreTable(t);
  }
}

TEST_F(Highscores, StoredTableRoundTripsScrambledAndIsVerified) {
  QVHighscoreTable* t = QVCreateHighscoreTable(5, 0);
  ASSERT_EQ(QVResetHighscoreTable(t, 900), QVSTATUS_OK);
  // 12 beats the best default, so the table differs from the defaults and reading it back cannot
  // succeed by accident.
  EXPECT_GE(QVInsertHighscore(t, 12, u"Zed", 1), 0);
  // A copy, because QVHighscoreBytes points into the live table and would follow any change made
  // by the write.
  const std::vector<uint8_t> plain(QVHighscoreBytes(t), QVHighscoreBytes(t) + QVHighscoreSize(t));
  ASSERT_EQ(QVWriteHighscoreTable(t, QVHS_PREFS_ID), QVSTATUS_OK);
  EXPECT_EQ(std::vector<uint8_t>(QVHighscoreBytes(t), QVHighscoreBytes(t) + QVHighscoreSize(t)), plain)
      << "the table in memory stays plain";
  std::vector<uint8_t> stored(plain.size());
  // Reads the raw block past the high-score code, to see the stored form before it is unscrambled.
  ASSERT_EQ(QVReadPreferences(QVHS_PREFS_ID, 1, stored.data(), uint32_t(stored.size())), QVSTATUS_OK);
  EXPECT_EQ(memcmp(stored.data(), plain.data(), 64), 0) << "the header is stored as it is";
  EXPECT_NE(memcmp(stored.data() + 64, plain.data() + 64, plain.size() - 64), 0)
      << "the entries are scrambled";

  QVHighscoreTable* back = QVCreateHighscoreTable(5, 0);
  ASSERT_EQ(QVReadHighscoreTable(back, QVHS_PREFS_ID), QVSTATUS_OK);
  EXPECT_EQ(std::vector<uint8_t>(QVHighscoreBytes(back), QVHighscoreBytes(back) + QVHighscoreSize(back)),
            plain);

  // Damaged copies of the stored block: each is refused and leaves the table untouched.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    // Works on a copy and overwrites in place, so the length stays the same and each case has a
    // single kind of damage.
    std::vector<uint8_t> b = stored;
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
    return b;
  };
  // The changed score and check value use exclusive or, so the byte is sure to differ from the
  // stored one. A count of 200 would need 64 + 200 * 32 = 6464 bytes where 224 are stored; it must
  // fail as a wrong size before entries are read by it.
  struct Case {
    const char* what;
    std::vector<uint8_t> block;
    QVStatus want;
  } cases[] = {
      {"a score changed", patched(64, {uint8_t(stored[64] ^ 1)}), QVSTATUS_BADCHECKSUM},
      {"the check value changed", patched(52, {uint8_t(stored[52] ^ 0x10)}), QVSTATUS_BADCHECKSUM},
      {"another table version", patched(56, {7}), QVSTATUS_BADVERSION},
      {"a larger count", patched(0, {200, 0}), QVSTATUS_FAILED},
      {"a smaller count", patched(0, {1, 0}), QVSTATUS_FAILED},
      {"one byte short", std::vector<uint8_t>(stored.begin(), stored.end() - 1), QVSTATUS_FAILED},
      {"one byte long",
       [&] {
         auto b = stored;
         b.push_back(0);
         return b;
       }(),
       QVSTATUS_FAILED},
  };
  for (const auto& c : cases) {
    // Each case replaces the block stored under the same id.
    ASSERT_EQ(QVWritePreferences(QVHS_PREFS_ID, 1, c.block.data(), uint32_t(c.block.size())), QVSTATUS_OK);
    QVHighscoreTable* r = QVCreateHighscoreTable(5, 0);
    // Taken before the read, so a table that is half filled and then refused shows as a
    // difference.
    const std::vector<uint8_t> before(QVHighscoreBytes(r), QVHighscoreBytes(r) + QVHighscoreSize(r));
    EXPECT_EQ(QVReadHighscoreTable(r, QVHS_PREFS_ID), c.want) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(QVHighscoreBytes(r), QVHighscoreBytes(r) + QVHighscoreSize(r)), before)
        << c.what;
    (void)QVFreeHighscoreTable(r);
  }
  QVHighscoreTable* none = QVCreateHighscoreTable(5, 0);
  EXPECT_EQ(QVReadHighscoreTable(none, QVHS_PREFS_ID + 1), QVSTATUS_FAILED) << "nothing stored";
  (void)QVFreeHighscoreTable(none);
  (void)QVFreeHighscoreTable(back);
  (void)QVFreeHighscoreTable(t);
}

TEST_F(Highscores, SubmissionCodeHasItsShapeAndNeedsAScore) {
  // Room for 20 characters and a terminator. The filler shows whether a refused call wrote
  // anything.
  WCHAR code[21];
  std::fill(code, code + 21, u'#');
  EXPECT_EQ(QVEncodeHighscore(code, 1, 0, 0, 0, 0), QVSTATUS_FAILED);
  EXPECT_EQ(code[0], u'#') << "nothing written for a score of 0";
  ASSERT_EQ(QVEncodeHighscore(code, 1, 1234, 0, 0, 0), QVSTATUS_OK);
  std::u16string s(code);
  ASSERT_EQ(s.size(), 20u);
  // Spaces at 6 and 13 split the 20 characters into three groups of six.
  EXPECT_EQ(s[6], u' ');
  EXPECT_EQ(s[13], u' ');
  WCHAR other[21];
  ASSERT_EQ(QVEncodeHighscore(other, 1, 1235, 0, 0, 0), QVSTATUS_OK);
  EXPECT_NE(std::u16string(other), s) << "the score shows in the code";
  // Compares the last five characters, from 15 on. Position 14, the first of the last group, is
  // left out of the comparison.
  EXPECT_EQ(std::u16string(other).substr(15), s.substr(15)) << "same device code";
}
