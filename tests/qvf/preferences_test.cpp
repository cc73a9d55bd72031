// The framework's preference blocks: exact-size and check-value tests, each failing block
// back at its defaults while the other blocks keep what was stored.
#include <gtest/gtest.h>

#include <vector>

#include "core/qv_app.h"
#include "core/qv_prefs.h"
#include "core/qv_startup.h"
#include "qvf/qvf_preferences.h"
#include "tests/support/vz_test_app.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// A block of a number, a short, a byte array and a text (stored empty, whatever it holds).
class TestPrefs : public CQVFPreferences {
 public:
  TestPrefs(uint16_t id, uint8_t saved = 1) : CQVFPreferences(nullptr, id, saved) {}
  ~TestPrefs() override { delete[] text; }
  void reset() override {
    number = 7;
    small = 3;
    bytes[0] = bytes[1] = bytes[2] = 9;
    resets++;
  }
  QVStatus serialiseData(QVStream* s) override {
    QVStatus st = QVStreamSerialiseU32(s, &number, 0);
    if (st >= 0) st = QVStreamSerialiseU16(s, &small, 0);
    if (st >= 0) st = QVStreamSerialise8(s, bytes, 3, 0);
    if (st >= 0) st = QVStreamSerialiseString(s, &text, 0);
    // A layout whose reader wants more than its writer wrote: the read overruns the block.
    if (st >= 0 && greedyReader && QVStreamDirection(s) == 1) st = QVStreamSerialiseU32(s, &extra, 0);
    return st;
  }
  uint32_t number = 0, extra = 0;
  uint16_t small = 0;
  uint8_t bytes[3] = {};
  WCHAR* text = nullptr;
  bool greedyReader = false;
  int resets = 0;
};

// A block with nothing in it.
class EmptyPrefs : public CQVFPreferences {
 public:
  EmptyPrefs() : CQVFPreferences(nullptr, 0x4545, 1) {}
  void reset() override {}
};

class Preferences : public ::testing::Test {
 protected:
  void SetUp() override {
    vztest::ResetTestApp();
    ASSERT_EQ(QVOpenPreferences(), QVSTATUS_OK);
  }
  void TearDown() override {
    (void)QVClosePreferences();
    QVCoreReset();
  }
  // Saves a block holding 1234 / 56 / {1, 2, 3} under id.
  void saveValues(uint16_t id) {
    TestPrefs p(id);
    p.reset();
    p.number = 1234;
    p.small = 56;
    p.bytes[0] = 1, p.bytes[1] = 2, p.bytes[2] = 3;
    ASSERT_EQ(p.save(), QVSTATUS_OK);
  }
  std::vector<uint8_t> stored(uint16_t id) {
    std::vector<uint8_t> b(QVGetPreferencesSize(id, 1));
    EXPECT_EQ(QVReadPreferences(id, 1, b.data(), uint32_t(b.size())), QVSTATUS_OK);
    return b;
  }
  vztest::ScopedTestDirs dirs{"prefs"};
};

}  // namespace

TEST_F(Preferences, BlockRoundTripsWithItsCheckValueInFront) {
  saveValues(0x7072);
  const std::vector<uint8_t> b = stored(0x7072);
  // check value, then 1234, 56, 1 2 3 and an empty text (00 00), big-endian
  ASSERT_EQ(b.size(), 4u + 4 + 2 + 3 + 2);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.end()),
            (std::vector<uint8_t>{0, 0, 0x04, 0xD2, 0, 56, 1, 2, 3, 0, 0}));
  TestPrefs back(0x7072);
  back.text = new WCHAR[2]{u'x', 0};
  EXPECT_EQ(back.load(), QVSTATUS_OK);
  EXPECT_EQ(back.number, 1234u);
  EXPECT_EQ(back.small, 56);
  EXPECT_EQ(back.bytes[2], 3);
  EXPECT_EQ(back.text, nullptr) << "texts of this kind always read back empty";
}

TEST_F(Preferences, BlocksThatFailTheirTestsFallBackToDefaultsAlone) {
  saveValues(0x7001);
  saveValues(0x7002);
  const std::vector<uint8_t> good = stored(0x7001);
  struct Case {
    const char* what;
    std::vector<uint8_t> block;  // empty: remove the block
    bool freshCheck = false;     // store with a check value computed over the changed block
  } cases[] = {
      {"one byte longer",
       [&] {
         auto b = good;
         b.push_back(0);
         return b;
       }()},
      // Its check value matches, so only the size test can refuse it: the first bytes would
      // otherwise read back as a whole, valid layout.
      {"one byte longer with a valid check value",
       [&] {
         auto b = good;
         b.push_back(0);
         return b;
       }(),
       true},
      {"one byte shorter", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"one payload byte changed",
       [&] {
         auto b = good;
         b[6] ^= 0x40;
         return b;
       }()},
      {"the check value changed",
       [&] {
         auto b = good;
         b[0] ^= 1;
         return b;
       }()},
      {"stored empty", {}},
  };
  for (const auto& c : cases) {
    if (c.block.empty()) {
      ASSERT_EQ(QVWritePreferences(0x7001, 1, nullptr, 0), QVSTATUS_OK);
    } else if (c.freshCheck) {
      std::vector<uint8_t> b = c.block;
      ASSERT_EQ(QVWriteCheckedPreferences(0x7001, 1, b.data(), uint32_t(b.size()), 1), QVSTATUS_OK);
      std::vector<uint8_t> back(b.size());
      ASSERT_EQ(QVReadCheckedPreferences(0x7001, 1, back.data(), uint32_t(back.size()), 1), QVSTATUS_OK)
          << c.what << ": the stored check value is valid";
    } else {
      ASSERT_EQ(QVWritePreferences(0x7001, 1, c.block.data(), uint32_t(c.block.size())), QVSTATUS_OK);
    }
    TestPrefs damaged(0x7001), other(0x7002);
    EXPECT_EQ(damaged.load(), QVSTATUS_BADSIZE) << c.what;
    EXPECT_EQ(damaged.number, 7u) << c.what << ": defaults in place";
    EXPECT_EQ(damaged.bytes[0], 9) << c.what;
    EXPECT_EQ(other.load(), QVSTATUS_OK) << c.what;
    EXPECT_EQ(other.number, 1234u) << c.what << ": the other block keeps its values";
  }
}

TEST_F(Preferences, OverrunningReadResetsAndEmptyBlockIsNotWritten) {
  saveValues(0x7003);
  TestPrefs greedy(0x7003);
  greedy.greedyReader = true;
  EXPECT_EQ(greedy.load(), QVSTATUS_BADSIZE);
  EXPECT_EQ(greedy.number, 7u) << "no half-read values stay";
  EXPECT_GE(greedy.resets, 2);

  EmptyPrefs empty;
  EXPECT_EQ(empty.save(), QVSTATUS_BADSIZE);
  EXPECT_EQ(QVGetPreferencesSize(0x4545, 1), 0) << "nothing written";
  EXPECT_EQ(empty.kind(), QVFKIND_PREFERENCES);

  TestPrefs unsaved(0x7003, 0);
  EXPECT_EQ(unsaved.load(), QVSTATUS_BADSIZE) << "the unsaved block is a block of its own";
}
