// The controls manager: the stored "CM" key map (round trip, wrong sizes keep the defaults),
// built-in defaults per device family, exclusive mapping and out-of-range keys, keys held at
// start, the poll's state table, and the phone keypad's twin texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/qv_controls.h"
#include "core/qv_prefs.h"
#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "platform/qv_headless.h"
#include "tests/support/vz_test_app.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// The keys the fake keyboard holds down.
std::set<int> g_down;
// A held key answers with bit 15 set, the bit QVIsKeyDownNow tests. The fixture installs this
// function as the key state source, so a test presses and releases keys by changing g_down between
// polls.
int16_t FakeKeyState(int key) { return g_down.count(key) ? int16_t(0x8000) : 0; }

// The map as (key, control) pairs of every mapped key, in key order.
std::vector<std::pair<int, int>> Mapped(const QVWindowsControlsManager& m) {
  std::vector<std::pair<int, int>> out;
  for (int k = 0; k < 256; ++k)
    if (m.mappedControl(uint16_t(k)) != QVCONTROL_NONE) out.push_back({k, m.mappedControl(uint16_t(k))});
  return out;
}

// Mapped scans keys from 0 to 255 and the vectors are compared element by element, so these pairs
// must stay in rising key order. A test that appends a pair has to sort its copy first: 'A' is 65
// and belongs between 40 and 193.
const std::vector<std::pair<int, int>> kPocketPcDefaults = {{13, 8},  {37, 2},  {38, 0},  {39, 3}, {40, 1},
                                                            {193, 4}, {194, 5}, {195, 6}, {196, 7}};

class ControlsManager : public ::testing::Test {
 protected:
  // The device type is cached, so it is dropped together with the headless platform's state;
  // otherwise a family faked by an earlier test would choose this test's default keys. The
  // preferences are opened before any manager starts, because init looks there for a stored map.
  void SetUp() override {
    QVHeadlessReset();
    QVResetDeviceTypeCache();
    vztest::ResetTestApp();
    ASSERT_EQ(QVOpenPreferences(), QVSTATUS_OK);
    g_down.clear();
    QVSetKeyStateSource(FakeKeyState);
  }
  // The key source is removed first so that nothing can reach g_down through it afterwards. The
  // core is reset before the headless platform, while the platform still knows the objects the
  // core may have to release.
  void TearDown() override {
    QVSetKeyStateSource(nullptr);
    g_down.clear();
    (void)QVClosePreferences();
    QVCoreReset();
    QVHeadlessReset();
    QVResetDeviceTypeCache();
  }
  // A manager started with the built-in defaults (no application assignment).
  void start(QVWindowsControlsManager& m, QVAssignKeysFunc assign = nullptr) {
    // A stored map of exactly 256 bytes takes precedence over the defaults that init sets. When
    // there is none, or its size is wrong, init still succeeds and the defaults stand, so this
    // check alone does not tell which map is in use.
    ASSERT_EQ(m.init(&g_startupConfig, assign), QVSTATUS_OK);
  }
  vztest::ScopedTestDirs dirs{"controls"};
};

}  // namespace

TEST_F(ControlsManager, StoredMapRoundTripsByteForByte) {
  std::vector<uint8_t> before;
  {
    QVWindowsControlsManager m;
    start(m);
    // The two setters take their arguments in opposite order: mapKey wants the control and then
    // the key, assignKey the key and then the control. Together the three calls cover an added
    // key, the highest key number, and a default key that is taken away by mapping it to
    // QVCONTROL_NONE.
    m.mapKey(5, 'A', 0);
    m.assignKey(255, 31);
    m.mapKey(QVCONTROL_NONE, QVKEY_ENTER, 0);
    // The copy is taken before shutdown, which writes the map to the saved preferences. It is the
    // reference both for the stored block and for the second manager's map.
    before.assign(m.map(), m.map() + 256);
    ASSERT_EQ(m.shutdown(), QVSTATUS_OK);
  }
  // The block is the map itself: byte k is key k's control.
  ASSERT_EQ(QVGetPreferencesSize(QVPREFS_CONTROLS_ID, 1), 256);
  std::vector<uint8_t> stored(256);
  ASSERT_EQ(QVReadPreferences(QVPREFS_CONTROLS_ID, 1, stored.data(), 256), QVSTATUS_OK);
  EXPECT_EQ(stored, before);
  EXPECT_EQ(stored['A'], 5);
  EXPECT_EQ(stored[255], 31);
  EXPECT_EQ(stored[QVKEY_ENTER], 255);
  EXPECT_EQ(stored[QVKEY_UP], 0);
  EXPECT_EQ(stored[0], 255);

  QVWindowsControlsManager again;
  start(again);
  EXPECT_EQ(std::vector<uint8_t>(again.map(), again.map() + 256), before);
  EXPECT_EQ(again.loadMap(), QVSTATUS_OK);
  EXPECT_EQ(std::vector<uint8_t>(again.map(), again.map() + 256), before);
}

TEST_F(ControlsManager, HandWrittenBlockIsReadOverTheDefaults) {
  uint8_t block[256];
  // The pattern gives every key a control other than its built-in default, for example key 13 gets
  // 13 instead of 8 and key 193 gets 33 instead of 4. A default that survived the load would
  // therefore show. Controls above 31 are kept as they are, although they have no bit in the
  // poll's mask.
  for (int k = 0; k < 256; ++k) block[k] = uint8_t(k % 40);
  ASSERT_EQ(QVWritePreferences(QVPREFS_CONTROLS_ID, 1, block, 256), QVSTATUS_OK);
  QVWindowsControlsManager m;
  start(m);
  for (int k = 0; k < 256; ++k) ASSERT_EQ(m.mappedControl(uint16_t(k)), k % 40) << "key " << k;
}

TEST_F(ControlsManager, BlockOfAnyOtherSizeKeepsTheDefaults) {
  const struct {
    const char* name;
    int size;  // -1: nothing stored
  } cases[] = {{"missing", -1}, {"empty", 0}, {"one short", 255}, {"one long", 257}, {"unsaved only", -2}};
  for (const auto& c : cases) {
    // Deleting and reopening gives each case an empty store, so a block written by the case before
    // cannot decide this one.
    ASSERT_EQ(QVDeletePreferences(), QVSTATUS_OK);
    ASSERT_EQ(QVOpenPreferences(), QVSTATUS_OK);
    ASSERT_EQ(QVGetPreferencesSize(QVPREFS_CONTROLS_ID, 1), 0) << c.name;
    // The buffer is longer than the largest size written, 257, so each write reads inside it.
    // Control 7 on every key would be plain to see in the map if a block of the wrong size were
    // partly taken over.
    const std::vector<uint8_t> block(300, 7);
    if (c.size >= 0) {
      ASSERT_EQ(QVWritePreferences(QVPREFS_CONTROLS_ID, 1, block.data(), uint32_t(c.size)), QVSTATUS_OK);
    }
    if (c.size == -2) {  // an unsaved block of the right size is not the stored map
      ASSERT_EQ(QVWritePreferences(QVPREFS_CONTROLS_ID, 0, block.data(), 256), QVSTATUS_OK);
    }
    QVWindowsControlsManager m;
    start(m);
    EXPECT_EQ(Mapped(m), kPocketPcDefaults) << c.name;
    // Calling loadMap directly reveals the failure that init passes over. The map is compared
    // again afterwards because a failed load must leave it as it was.
    EXPECT_EQ(m.loadMap(), QVSTATUS_FAILED) << c.name;
    EXPECT_EQ(Mapped(m), kPocketPcDefaults) << c.name;
  }
}

TEST(ControlsMapReader, OnlyExactlyOneMapIsCopied) {
  // Source bytes are 9 and the target is filled with 1 beforehand, so the count shows whether a
  // decode copied everything or nothing. The rest of the larger record starts at 44 because 300 -
  // 44 leaves exactly 256 bytes; the part asked for at 4 does not fit in 10 bytes and so arrives
  // as a failed reader.
  std::vector<uint8_t> bytes(300, 9);
  const struct {
    const char* name;
    QVByteReader reader;
    QVStatus status;
  } cases[] = {
      {"exact", QVByteReader(bytes.data(), 256), QVSTATUS_OK},
      {"short", QVByteReader(bytes.data(), 255), QVSTATUS_FAILED},
      {"long", QVByteReader(bytes.data(), 257), QVSTATUS_FAILED},
      {"empty", QVByteReader(nullptr, 0), QVSTATUS_FAILED},
      {"a failed view", QVByteReader(bytes.data(), 10).sub(4, 256), QVSTATUS_FAILED},
      {"the rest of a larger record", QVByteReader(bytes.data(), 300).from(44), QVSTATUS_OK},
  };
  for (const auto& c : cases) {
    uint8_t map[256];
    std::fill(map, map + 256, uint8_t(1));
    EXPECT_EQ(QVDecodeControlsMap(c.reader, map), c.status) << c.name;
    const uint8_t expect = c.status == QVSTATUS_OK ? 9 : 1;
    EXPECT_EQ(std::count(map, map + 256, expect), 256) << c.name << ": the map is whole or untouched";
  }
}

TEST_F(ControlsManager, BuiltInDefaultsFollowTheDeviceFamily) {
  std::vector<std::pair<int, int>> smartphone = {{13, 8}, {37, 2}, {38, 0}, {39, 3}, {40, 1}};
  // Entry d belongs to key '1' + d, which lays the direction pad over the number keys: '2', '4',
  // '6' and '8' give controls 0, 2, 3 and 1, the same as the arrows, and '5' gives 8 like Enter.
  // The corners take controls 4 to 7.
  const int digits[9] = {4, 0, 5, 2, 8, 3, 6, 1, 7};
  for (int d = 0; d < 9; ++d) smartphone.push_back({'1' + d, digits[d]});
  std::sort(smartphone.begin(), smartphone.end());
  const struct {
    const char* name;
    DWORD major, minor;
    const char16_t* platform;
    uint32_t platformValue;
    std::vector<std::pair<int, int>> map;
  } cases[] = {
      {"Pocket PC (this device)", 5, 1, u"PocketPC", 4, kPocketPcDefaults},
      {"Smartphone (faked)", 4, 20, u"SmartPhone", 5, smartphone},
      {"unknown family", 5, 2, nullptr, 4, {{13, 8}, {37, 2}, {38, 0}, {39, 3}, {40, 1}}},
  };
  for (const auto& c : cases) {
    // The identity has to be set before the cache is cleared and the manager starts, since the
    // family is worked out once and then remembered. No manager here is shut down, so no map is
    // stored that the next case would load in place of its defaults.
    QVHeadlessSetIdentity(c.major, c.minor, 14847, c.platform, 5, nullptr);
    QVResetDeviceTypeCache();
    QVWindowsControlsManager m;
    start(m);
    EXPECT_EQ(m.platformValue(), c.platformValue) << c.name;
    EXPECT_EQ(m.storedPlatformValue(), c.platformValue) << c.name;
    EXPECT_EQ(Mapped(m), c.map) << c.name;
  }
}

namespace {
int g_assignCalls = 0;
// QVSTATUS_OK tells the manager that the assignment is complete, so no built-in key is added.
QVStatus AssignAOnly(QVControlsManager* m) {
  ++g_assignCalls;
  m->assignKey('A', 9);
  return QVSTATUS_OK;
}
// QVSTATUS_NOTHANDLED keeps the keys assigned here and has the built-in defaults added to them.
QVStatus AssignAThenAskForDefaults(QVControlsManager* m) {
  ++g_assignCalls;
  m->assignKey('A', 9);
  return QVSTATUS_NOTHANDLED;
}
}  // namespace

TEST_F(ControlsManager, ApplicationAssignmentReplacesTheBuiltInsUnlessItAnswers2) {
  g_assignCalls = 0;
  QVWindowsControlsManager own;
  start(own, AssignAOnly);
  EXPECT_EQ(own.defaultAssignment(), &AssignAOnly);
  EXPECT_EQ(Mapped(own), (std::vector<std::pair<int, int>>{{'A', 9}}));
  // setDefaultMap starts from nothing each time.
  own.mapKey(3, 'B', 0);
  // The first call of the function came from init and this is the second. 'B' disappears because
  // the map is emptied before the function runs, not merely overwritten where it assigns a key.
  ASSERT_EQ(own.setDefaultMap(), QVSTATUS_OK);
  EXPECT_EQ(Mapped(own), (std::vector<std::pair<int, int>>{{'A', 9}}));
  EXPECT_EQ(g_assignCalls, 2);

  QVWindowsControlsManager both;
  start(both, AssignAThenAskForDefaults);
  std::vector<std::pair<int, int>> expect = kPocketPcDefaults;
  expect.push_back({'A', 9});
  std::sort(expect.begin(), expect.end());
  EXPECT_EQ(Mapped(both), expect);
}

TEST_F(ControlsManager, ExclusiveMappingClearsTheControlsOtherKeys) {
  QVWindowsControlsManager m;
  start(m);
  m.mapKey(2, 'J', 0);
  uint16_t keys[8];
  ASSERT_EQ(m.keysForControl(2, 8, keys), 2);
  EXPECT_EQ(keys[0], QVKEY_LEFT);
  EXPECT_EQ(keys[1], 'J');

  // With the last argument 1, control 2 first loses its other keys, Left and 'J'. Up then moves
  // over from control 0, because a key holds one control at a time, although a control may have
  // several keys.
  m.mapKey(2, QVKEY_UP, 1);
  ASSERT_EQ(m.keysForControl(2, 8, keys), 1);
  EXPECT_EQ(keys[0], QVKEY_UP);
  EXPECT_EQ(m.mappedControl(QVKEY_LEFT), QVCONTROL_NONE);
  EXPECT_EQ(m.mappedControl('J'), QVCONTROL_NONE);
  // Up's former control is left without Up (and so without any key).
  EXPECT_EQ(m.keysForControl(QVCONTROL_UP, 8, keys), 0);
  EXPECT_EQ(m.keyForControl(QVCONTROL_UP), 0);
  // The other controls keep their keys.
  EXPECT_EQ(m.keyForControl(QVCONTROL_RIGHT), QVKEY_RIGHT);
  EXPECT_EQ(m.keyForControl(QVCONTROL_SELECT), QVKEY_ENTER);
}

TEST_F(ControlsManager, KeysAbove255AreIgnoredAndAnswerNothing) {
  QVWindowsControlsManager m;
  start(m);
  const std::vector<std::pair<int, int>> before = Mapped(m);
  // Cut down to a byte these keys would become 0, 44 and 255, so a missing range check would
  // change or read a real entry. The comparison after the loop also proves that Left kept control
  // 2 despite the exclusive call.
  for (uint16_t key : {uint16_t(256), uint16_t(300), uint16_t(0xFFFF)}) {
    m.assignKey(key, 1);
    m.mapKey(2, key, 1);  // not even the exclusive clearing happens
    EXPECT_EQ(m.keyState(key), 0) << key;
    EXPECT_EQ(m.mappedControl(key), QVCONTROL_NONE) << key;
  }
  EXPECT_EQ(Mapped(m), before);
}

TEST_F(ControlsManager, KeyListsAreRisingAndBoundedAndDefaultKeysFollowTheirIndex) {
  QVWindowsControlsManager m;
  start(m);
  // The keys are mapped out of order on purpose: the list follows the key numbers, not the order
  // of the calls. The result is the number of keys written, so a maximum of 3 answers 3 although
  // five keys have the control, and a null buffer answers 0.
  for (uint16_t k : {uint16_t(200), uint16_t(7), uint16_t(90), uint16_t(255), uint16_t(50)})
    m.mapKey(20, k, 0);
  uint16_t keys[8] = {};
  ASSERT_EQ(m.keysForControl(20, 3, keys), 3);
  EXPECT_EQ(keys[0], 7);
  EXPECT_EQ(keys[1], 50);
  EXPECT_EQ(keys[2], 90);
  EXPECT_EQ(keys[3], 0) << "nothing past the maximum is written";
  EXPECT_EQ(m.keysForControl(20, 8, keys), 5);
  EXPECT_EQ(keys[4], 255);
  EXPECT_EQ(m.keysForControl(20, 8, nullptr), 0);
  EXPECT_EQ(m.keyForControl(20), 7);
  EXPECT_EQ(m.keyForControl(21), 0);

  // Index 9 and everything past it answer 255, which is also the value for no control.
  const uint16_t expect[10] = {38, 40, 193, 194, 195, 196, 13, 37, 39, 255};
  for (uint8_t i = 0; i < 10; ++i) EXPECT_EQ(m.defaultKey(i), expect[i]) << int(i);
  EXPECT_EQ(m.defaultKey(200), 255);
  EXPECT_EQ(m.hasDirectionPad(), 1);
  EXPECT_EQ(m.hasPhoneKeypad(), 0);
}

TEST_F(ControlsManager, KeyHeldAtStartIsIgnoredUntilReleased) {
  // The keys must be down before start, because init samples the keyboard to mark those already
  // held. Each mark keeps its key out of the mask until the key has been seen up or pressed
  // afresh.
  g_down = {QVKEY_DOWN, QVKEY_APP1, 33, 2};
  QVWindowsControlsManager m;
  start(m);
  EXPECT_EQ(m.keyState(QVKEY_DOWN), QVKEYSTATE_HELD_AT_START);
  EXPECT_EQ(m.keyState(QVKEY_APP1), QVKEYSTATE_HELD_AT_START);
  EXPECT_EQ(m.keyState(33), 0) << "page-up is never marked";
  EXPECT_EQ(m.keyState(2), 0) << "nor are the mouse buttons";

  m.poll();
  EXPECT_EQ(m.currentMask(), 0u) << "still held since the start";
  // The held button's auto-repeat does not make it count either.
  m.recordKeyDown(QVKEY_APP1, LPARAM(1) << 30, 1);
  EXPECT_EQ(m.keyState(QVKEY_APP1), QVKEYSTATE_HELD_AT_START);
  m.poll();
  EXPECT_EQ(m.currentMask(), 0u);

  g_down.clear();
  m.poll();
  EXPECT_EQ(m.keyState(QVKEY_DOWN), QVKEYSTATE_UP);
  EXPECT_EQ(m.currentMask(), 0u);

  // The poll before this one saw the key up and replaced the mark with QVKEYSTATE_UP, so holding
  // it now counts: control 1 gives the mask 2.
  g_down = {QVKEY_DOWN};
  m.poll();
  EXPECT_EQ(m.keyState(QVKEY_DOWN), QVKEYSTATE_HELD);
  EXPECT_EQ(m.currentMask(), 1u << QVCONTROL_DOWN);
}

TEST_F(ControlsManager, FreshPressOfAKeyHeldAtStartCounts) {
  // A release and press between two polls shows only as a key-down without the repeat bit.
  g_down = {QVKEY_ENTER};
  QVWindowsControlsManager m;
  start(m);
  // Bit 30 is clear here, so the key must have been released since the start. This lifts the mark,
  // and the poll, which still finds Enter down, sets bit 8.
  m.recordKeyDown(QVKEY_ENTER, 0, 1);
  m.poll();
  EXPECT_EQ(m.currentMask(), 1u << QVCONTROL_SELECT);
}

TEST_F(ControlsManager, PollFoldsKeyStatesIntoMasks) {
  QVWindowsControlsManager m;
  start(m);
  // The mask has 32 bits, for controls 0 to 31. Control 32 can be mapped and its key is still
  // read, but it must not be shifted into the mask, since shifting a 32-bit value by 32 is
  // undefined in C++.
  m.mapKey(32, 'K', 0);  // beyond the mask
  m.mapKey(31, 'L', 0);
  m.mapKey(12, 112, 0);  // a soft key: never read
  struct Step {
    const char* name;
    std::set<int> down;
    std::vector<uint16_t> messages;  // key-down messages before the poll
    uint32_t mask;
    uint16_t key;
    uint8_t state;  // of key after the poll
  };
  // The steps share one manager and run in order, so some depend on the one before. The button
  // press known only from its message counts for exactly one poll: 195 has control 6 and gives
  // mask 64, and the next poll finds it up. Arrows gain nothing from messages; they count only
  // when a poll finds them down.
  const Step steps[] = {
      {"nothing", {}, {}, 0, QVKEY_UP, 0},
      {"Up held", {QVKEY_UP}, {}, 1u << 0, QVKEY_UP, QVKEYSTATE_HELD},
      {"Up and Right", {QVKEY_UP, QVKEY_RIGHT}, {}, (1u << 0) | (1u << 3), QVKEY_RIGHT, QVKEYSTATE_HELD},
      {"a button pressed and let go between polls",
       {},
       {QVKEY_APP1 + 2},
       1u << 6,
       QVKEY_APP1 + 2,
       QVKEYSTATE_HELD},
      {"and then seen up", {}, {}, 0, QVKEY_APP1 + 2, QVKEYSTATE_UP},
      {"the action key counts as Enter", {QVKEY_ACTION}, {}, 1u << 8, QVKEY_ENTER, QVKEYSTATE_HELD},
      {"the action key's own state is never read", {QVKEY_ACTION}, {}, 1u << 8, QVKEY_ACTION, 0},
      {"an arrow's key-down message is not recorded", {}, {QVKEY_LEFT}, 0, QVKEY_LEFT, 0},
      {"control 32 sets no bit", {'K'}, {}, 0, 'K', QVKEYSTATE_HELD},
      {"control 31 sets the top bit", {'L'}, {}, 1u << 31, 'L', QVKEYSTATE_HELD},
      {"an unmapped key sets none", {'M'}, {}, 0, 'M', QVKEYSTATE_HELD},
      {"a soft key is not read", {112}, {}, 0, 112, 0},
  };
  uint32_t previous = 0;
  for (const Step& s : steps) {
    g_down = s.down;
    for (uint16_t k : s.messages) m.recordKeyDown(k, 0, 1);
    m.recordKeyDown(QVKEY_APP1 + 3, 0, 0);  // a key-up changes nothing
    m.poll();
    EXPECT_EQ(m.currentMask(), s.mask) << s.name;
    // Each poll moves the current mask to the previous one before building the new one, which is
    // what lets a caller tell a new press from a held key.
    EXPECT_EQ(m.previousMask(), previous) << s.name;
    EXPECT_EQ(m.keyState(s.key), s.state) << s.name;
    previous = m.currentMask();
  }
  // Clearing forgets every state; setButtons moves the mask along.
  g_down = {QVKEY_UP};
  m.poll();
  // Only the key states are forgotten; the current mask keeps Up's bit. That is why setButtons
  // then finds 1 to move into the previous mask.
  m.clearKeyStates();
  EXPECT_EQ(m.keyState(QVKEY_UP), 0);
  m.setButtons(0x10);
  EXPECT_EQ(m.previousMask(), 1u);
  EXPECT_EQ(m.currentMask(), 0x10u);
}

TEST(ControlsKeyState, ActiveStatesIgnoreBit7) {
  const struct {
    uint8_t state;
    bool active;
  } cases[] = {{0, false}, {1, true},    {2, true},    {3, true},
               {4, false}, {0x81, true}, {0x83, true}, {0x84, false}};
  // Bit 7 is masked off before the test, so 0x83 counts as 3 and is active, while 0x84 counts as 4
  // and is not.
  for (const auto& c : cases) EXPECT_EQ(QVKeyStateActive(c.state), c.active) << int(c.state);
}

TEST(ControlsKeyState, PlatformAnswersNotDownUntilASourceIsGiven) {
  QVSetKeyStateSource(nullptr);
  for (int k : {0, 13, 38, 134, 255}) EXPECT_FALSE(QVIsKeyDownNow(k)) << k;
  // Both answers have bit 0 set and differ only in bit 15, so a test for any non-zero answer would
  // wrongly report key 14 as down.
  QVSetKeyStateSource([](int k) -> int16_t { return k == 13 ? int16_t(0x8001) : int16_t(1); });
  EXPECT_TRUE(QVIsKeyDownNow(13));
  EXPECT_FALSE(QVIsKeyDownNow(14)) << "only bit 15 means down";
  QVSetKeyStateSource(nullptr);
}

TEST(ControlsPhoneKeys, TwinTextsParseAsHexadecimal) {
  const struct {
    std::u16string text;
    size_t length;  // npos: the whole text
    uint8_t twin;
  } cases[] = {
      {u"0x31,45", std::u16string::npos, 0x31},
      {u"0X31", std::u16string::npos, 0x31},
      {u"31", std::u16string::npos, 0x31},
      {u"1f", std::u16string::npos, 0x1F},
      {u"0x1F;", std::u16string::npos, 0x1F},
      {u"1234", std::u16string::npos, 0x34},
      {u"", std::u16string::npos, 0},
      {u"x31", std::u16string::npos, 0},
      {u"0x", std::u16string::npos, 0},
      {u"zz", std::u16string::npos, 0},
      {u"3100", 2, 0x31},
      {u"0", 1, 0},
  };
  // Digits are read in base 16 up to the first other character, with or without a 0x prefix, and
  // only the low byte is kept: "1234" gives 0x34. Text without a leading digit gives 0, the same
  // answer as for no twin.
  for (const auto& c : cases) {
    const size_t n = c.length == std::u16string::npos ? c.text.size() : c.length;
    EXPECT_EQ(QVParsePhoneKeyText(c.text.c_str(), n), c.twin) << std::string(c.text.begin(), c.text.end());
  }
  // A terminator inside the length ends the text.
  const WCHAR stopped[] = {u'4', 0, u'5', 0};
  // The length of 3 takes in the '5' behind the terminator; reading on would give 0x45 instead of
  // 4.
  EXPECT_EQ(QVParsePhoneKeyText(stopped, 3), 4);
  EXPECT_EQ(QVParsePhoneKeyText(nullptr, 4), 0);
}

TEST_F(ControlsManager, PhoneKeysFlagWithoutRegistryTwinsMapsTheKeyAlone) {
  QVWindowsControlsManager m;
  start(m);
  EXPECT_EQ(m.phoneKeys(), 0) << "nothing sets the flag";
  EXPECT_EQ(m.hasPhoneKeyMatch(), 0) << "the desktop has no phone-key registry keys";
  EXPECT_EQ(m.phoneTwin('2'), 0);
  m.setPhoneKeys(1);
  const std::vector<std::pair<int, int>> before = Mapped(m);
  // With the flag set, assigning a phone key also looks for its twin. The twin of '2' is 0 here,
  // and that must add no second pair, not even one for key 0.
  m.assignKey('2', 11);
  std::vector<std::pair<int, int>> expect = before;
  expect.push_back({'2', 11});
  std::sort(expect.begin(), expect.end());
  EXPECT_EQ(Mapped(m), expect);
}

TEST_F(ControlsManager, ShutdownReleasesTheInputAndAFailedWriteIsNoFailure) {
  QVWindowsControlsManager m;
  start(m);
  // The recorded calls are cleared so that the counts below belong to this open and its matching
  // close alone.
  QVHeadlessClearCalls();
  m.openInput();
  EXPECT_EQ(QVHeadlessCallCount("GXOpenInput"), 1u);
  (void)QVClosePreferences();
  // Without a store saveMap reports the failure, but shutdown goes on to close the input and
  // answers QVSTATUS_OK, so a lost key map does not hold up the end of the program.
  QVResetPreferences();  // no store: the write fails
  EXPECT_EQ(m.saveMap(), QVSTATUS_FAILED);
  EXPECT_EQ(m.shutdown(), QVSTATUS_OK);
  EXPECT_EQ(QVHeadlessCallCount("GXCloseInput"), 1u);
}
