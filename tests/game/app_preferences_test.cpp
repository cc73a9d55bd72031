// The game's preference block and its user list: the 32-byte block byte for byte, a damaged
// block read as absent with nothing changed, and the list's rules (names compared ignoring
// case, a re-added name moving to the end, removals keeping the same person current).
#include "game/app_preferences.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/qv_prefs.h"
#include "tests/support/vz_test_app.h"
#include "tests/support/vz_test_dirs.h"

namespace {

std::u16string Name(const CAppPreferences& p, int i) {
  WCHAR out[APP_USER_NAME_UNITS] = {};
  return p.userName(i, out) ? std::u16string(out) : u"(none)";
}

std::vector<std::u16string> Names(const CAppPreferences& p) {
  std::vector<std::u16string> out;
  for (int i = 0; i < p.userCount(); ++i) out.push_back(Name(p, i));
  return out;
}

void AddAll(CAppPreferences& p, std::initializer_list<const char16_t*> names) {
  for (const char16_t* n : names) ASSERT_EQ(p.addUser(n, nullptr), 1) << std::string(n, n + 1);
}

// Users "Ann", "Bob", "Cy" with Bob current: the stored block, check value first.
const uint8_t kGoldenBlock[32] = {
    0x93, 0xdc, 0x8c, 0x66,                          // check value (of the game's identity)
    0x00, 0x03,                                      // user count
    0x00, 0x01,                                      // current user
    0x00, 'B',  0x00, 'o',  0x00, 'b',  0x00, 0x00,  // current user's name, 11 units
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // number text: empty
};

class GamePreferences : public ::testing::Test {
 protected:
  void SetUp() override { vztest::ResetTestApp(); }
  void TearDown() override { vztest::ResetTestApp(); }
  vztest::ScopedTestDirs dirs{"gameprefs"};
};

}  // namespace

TEST_F(GamePreferences, StoresTheCurrentUserInA32ByteBlock) {
  ASSERT_EQ(QVOpenPreferences(), QVSTATUS_OK);
  {
    CAppPreferences p;
    AddAll(p, {u"Ann", u"Bob", u"Cy"});
    p.setCurrentUser(1);
    ASSERT_EQ(p.save(), QVSTATUS_OK);
  }
  ASSERT_EQ(QVGetPreferencesSize(APP_PREFERENCES_ID, 1), 32u);
  uint8_t stored[32] = {};
  ASSERT_EQ(QVReadPreferences(APP_PREFERENCES_ID, 1, stored, 32), QVSTATUS_OK);
  EXPECT_EQ(std::vector<uint8_t>(stored, stored + 32), std::vector<uint8_t>(kGoldenBlock, kGoldenBlock + 32));

  // Read back: the count and the current user with its name; the other names are not kept
  // (the list is rebuilt from the save databases).
  CAppPreferences back;
  ASSERT_EQ(back.load(), QVSTATUS_OK);
  EXPECT_EQ(back.userCount(), 3);
  EXPECT_EQ(back.currentUser(), 1);
  EXPECT_EQ(Name(back, 1), u"Bob");
  EXPECT_EQ(Name(back, 0), u"");
  (void)QVClosePreferences();
}

TEST_F(GamePreferences, WithoutACurrentUserTheBlockCarriesUserZerosName) {
  CAppPreferences p;
  AddAll(p, {u"Ann", u"Bob"});
  p.setCurrentUser(-1);
  uint8_t payload[APP_PREFERENCES_PAYLOAD] = {};
  ASSERT_EQ(p.saveRaw(payload), QVSTATUS_OK);
  const uint8_t want[8] = {0x00, 0x02, 0xff, 0xff, 0x00, 'A', 0x00, 'n'};
  EXPECT_EQ(std::memcmp(payload, want, 8), 0);
}

TEST_F(GamePreferences, ADamagedBlockReadsAsAbsentAndChangesNothing) {
  const uint8_t* good = kGoldenBlock + 4;
  struct Case {
    const char* what;
    size_t offset;  // a 16-bit field of the payload set to value (or the size changed)
    uint16_t value;
    size_t size;
  } cases[] = {
      {"count 9", 0, 9, 28},
      {"count -1", 0, 0xffff, 28},
      {"current = count", 2, 3, 28},
      {"current -2", 2, 0xfffe, 28},
      {"number text not empty", 26, 1, 28},
      {"one byte short", 0, 3, 27},
      {"one byte over", 0, 3, 29},
      {"empty", 0, 3, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(good, good + 28);
    bytes.resize(c.size + 1, 0);
    if (c.offset + 2 <= c.size) {
      bytes[c.offset] = uint8_t(c.value >> 8);
      bytes[c.offset + 1] = uint8_t(c.value);
    }
    CAppPreferences p;
    AddAll(p, {u"Zed", u"Yve"});
    p.setCurrentUser(0);
    EXPECT_EQ(p.readPayload(QVByteReader(bytes.data(), c.size)), QVSTATUS_BADSIZE) << c.what;
    EXPECT_EQ(Names(p), (std::vector<std::u16string>{u"Zed", u"Yve"})) << c.what;
    EXPECT_EQ(p.currentUser(), 0) << c.what;
  }
  // A name that fills its 11 units without an end.
  std::vector<uint8_t> bytes(good, good + 28);
  for (int i = 0; i < 11; ++i) bytes[5 + 2 * size_t(i)] = 'x';
  CAppPreferences p;
  EXPECT_EQ(p.readPayload(QVByteReader(bytes.data(), bytes.size())), QVSTATUS_BADSIZE);
  EXPECT_EQ(p.userCount(), 0);

  // The edges that are sound: no users and no current one, eight users with the last current.
  for (const auto& [count, current] : {std::pair<int, int>{0, -1}, {8, 7}, {8, -1}}) {
    std::vector<uint8_t> ok(good, good + 28);
    ok[1] = uint8_t(count);
    ok[2] = uint8_t(current >> 8);
    ok[3] = uint8_t(current);
    CAppPreferences q;
    EXPECT_EQ(q.readPayload(QVByteReader(ok.data(), ok.size())), QVSTATUS_OK) << count << " " << current;
    EXPECT_EQ(q.userCount(), count);
    EXPECT_EQ(q.currentUser(), current);
  }
}

TEST_F(GamePreferences, AStoredBlockWithAWrongCheckValueLeavesNoUsers) {
  ASSERT_EQ(QVOpenPreferences(), QVSTATUS_OK);
  uint8_t block[32];
  std::memcpy(block, kGoldenBlock, 32);
  block[0] ^= 1;
  ASSERT_EQ(QVWritePreferences(APP_PREFERENCES_ID, 1, block, 32), QVSTATUS_OK);
  CAppPreferences p;
  EXPECT_EQ(p.load(), QVSTATUS_BADSIZE);
  EXPECT_EQ(p.userCount(), 0);
  EXPECT_EQ(p.currentUser(), -1);
  (void)QVClosePreferences();
}

TEST_F(GamePreferences, NamesMatchIgnoringCaseAndAReAddedNameMovesToTheEnd) {
  CAppPreferences p;
  AddAll(p, {u"Ann", u"Bob", u"Cy"});
  EXPECT_EQ(p.findUser(u"bOB"), 1);
  EXPECT_EQ(p.findUser(u"Bo"), -1);
  int16_t index = -1;
  ASSERT_EQ(p.addUser(u"ANN", &index), 1);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(p.currentUser(), 2);
  EXPECT_EQ(Names(p), (std::vector<std::u16string>{u"Bob", u"Cy", u"ANN"}));

  WCHAR db[32] = {};
  ASSERT_EQ(p.saveDatabaseName(1, db), 1);
  EXPECT_EQ(std::u16string(db), u"CyVantaro-Save");
  EXPECT_EQ(p.saveDatabaseName(3, db), 0);
  EXPECT_EQ(p.userName(-1, db), 0);
  EXPECT_EQ(p.setUserName(3, u"X"), 0);
}

TEST_F(GamePreferences, AddRefusesEmptyAndLongNamesAndANinthUser) {
  CAppPreferences p;
  EXPECT_EQ(p.addUser(u"", nullptr), 0);
  EXPECT_EQ(p.addUser(u"ElevenChars", nullptr), 0);
  ASSERT_EQ(p.addUser(u"TenCharsOk", nullptr), 1);
  AddAll(p, {u"B", u"C", u"D", u"E", u"F", u"G", u"H"});
  EXPECT_EQ(p.userCount(), 8);
  EXPECT_EQ(p.addUser(u"I", nullptr), 0);
  EXPECT_EQ(p.userCount(), 8);
  // Eight users, and one of them added again: it moves, nothing is lost.
  ASSERT_EQ(p.addUser(u"b", nullptr), 1);
  EXPECT_EQ(p.userCount(), 8);
  EXPECT_EQ(Name(p, 7), u"b");
  EXPECT_EQ(Name(p, 1), u"C");
}

TEST_F(GamePreferences, RemovingKeepsTheSamePersonCurrent) {
  const struct {
    int removed;
    int16_t current;  // after the removal; Cy (index 2) was current
    std::vector<std::u16string> names;
  } cases[] = {
      {0, 1, {u"Bob", u"Cy", u"Dee"}},   // before the current one: the index follows Cy
      {3, 2, {u"Ann", u"Bob", u"Cy"}},   // after it: unchanged
      {2, 2, {u"Ann", u"Bob", u"Dee"}},  // the current one itself: the index stays
  };
  for (const auto& c : cases) {
    CAppPreferences p;
    AddAll(p, {u"Ann", u"Bob", u"Cy", u"Dee"});
    p.setCurrentUser(2);
    ASSERT_EQ(p.removeUser(c.removed), 1);
    EXPECT_EQ(p.currentUser(), c.current) << c.removed;
    EXPECT_EQ(Names(p), c.names) << c.removed;
  }
  CAppPreferences p;
  AddAll(p, {u"Ann"});
  EXPECT_EQ(p.removeUser(1), 0);
  EXPECT_EQ(p.removeUser(-1), 0);
  p.clearUsers();
  EXPECT_EQ(p.userCount(), 0);
  EXPECT_EQ(p.currentUser(), -1);
}
