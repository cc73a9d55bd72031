// The controls service: the game input opened on a Pocket PC only, the enabled flag and the
// reserved keys, key names from the string resources with and without a key, the key map
// stored at shut-down, and key messages reaching it through the application.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/qv_app.h"
#include "core/qv_prefs.h"
#include "core/qv_resource.h"
#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "platform/qv_headless.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_controls.h"
#include "qvf/qvf_resource_manager.h"
#include "tests/support/vz_test_app.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// Keeps the low byte of each character, which is enough for the ASCII names used here. It reads up
// to the first zero, so the text passed in must be terminated.
std::string Narrow(const WCHAR* w) {
  std::string s;
  for (; *w; ++w) s += char(*w);
  return s;
}

// The key names as the string table holds them (ids 10 to 25), with a long one to cut.
std::map<uint16_t, std::u16string> KeyNameStrings() {
  // Id 25 is the text shown for a control that has no key. The other entries name single keys.
  std::map<uint16_t, std::u16string> t = {
      {10, u"Up"},    {11, u"Down"},     {12, u"Left"},     {13, u"Right"},
      {14, u"Enter"}, {15, u"Calendar"}, {16, u"Contacts"}, {17, u"Inbox"},
      {18, u"Tasks"}, {19, u"Record"},   {20, u"Button 6"}, {21, u"F3"},
      {22, u"F4"},    {23, u"F6"},       {24, u"F7"},       {25, u"(none)"}};
  return t;
}

// Key names take a path through several layers: the test string table is read by the EXE resource
// source, which is registered with the global resource manager and reached through the framework's
// resource manager that belongs to m_app. The tests build their own CQVFControls on m_app, so the
// key map and the key states start afresh while the strings and preferences come from the fixture.
class ControlsService : public ::testing::Test {
 protected:
  void SetUp() override {
    QVHeadlessReset();
    // The device type is cached, so it must be forgotten whenever the headless identity may have
    // changed; otherwise the answer for an earlier device stays in force.
    QVResetDeviceTypeCache();
    vztest::ResetTestApp();
    ASSERT_EQ(QVOpenPreferences(), QVSTATUS_OK);
    vztest::UseStringTable(KeyNameStrings());
    QVGetResourceManager()->reset();
    ASSERT_EQ(QVGetResourceManager()->addSource(std::make_unique<CQVResourceSourceEXE>()), 0);
    m_resources = std::make_unique<CQVFResourceManager>(&m_app);
    // Cleared last, so that calls made during the set-up are not counted by a test.
    QVHeadlessClearCalls();
  }
  void TearDown() override {
    // Released by hand because members are destroyed only after TearDown, when the global resource
    // manager and the string table have already been reset.
    m_resources.reset();
    QVGetResourceManager()->reset();
    vztest::ClearStringTable();
    (void)QVClosePreferences();
    QVCoreReset();
    QVHeadlessReset();
    QVResetDeviceTypeCache();
  }
  // The buffer is filled with # signs first. A call that writes nothing then shows up as # signs
  // and cannot pass for an empty name.
  std::string keyName(CQVFControls& c, uint8_t control, size_t capacity = 128) {
    std::vector<WCHAR> out(capacity, u'#');
    c.getKeyName(out.data(), capacity, control);
    return Narrow(out.data());
  }
  // The same check for the list of a control's keys, with more room by default because several
  // names are joined.
  std::string controlNames(CQVFControls& c, uint8_t control, size_t capacity = 256) {
    std::vector<WCHAR> out(capacity, u'#');
    c.getControlKeyNames(out.data(), capacity, control);
    return Narrow(out.data());
  }

  vztest::ScopedTestDirs dirs{"controls"};
  // Declared before the resource manager that points to it, so it is destroyed later.
  CQVFApplication m_app;
  std::unique_ptr<CQVFResourceManager> m_resources;
};

}  // namespace

TEST_F(ControlsService, OpensTheGameInputOnAPocketPcOnlyAndStoresTheMapAtShutdown) {
  const struct {
    const char* name;
    DWORD major, minor;
    const char16_t* platform;
    size_t opens;
  } cases[] = {{"Pocket PC", 5, 1, u"PocketPC", 1}, {"Smartphone (faked)", 4, 20, u"SmartPhone", 0}};
  for (const auto& c : cases) {
    // The identity is set first and the cache reset second, so the next question about the device
    // type sees the new identity. The call log is cleared after both, to count for this case
    // alone.
    QVHeadlessSetIdentity(c.major, c.minor, 14847, c.platform, 0, nullptr);
    QVResetDeviceTypeCache();
    QVHeadlessClearCalls();
    CQVFControls controls(&m_app);
    EXPECT_EQ(controls.kind(), QVFKIND_CONTROLS);
    ASSERT_EQ(controls.initialise(0, nullptr), QVSTATUS_OK) << c.name;
    ASSERT_NE(controls.manager(), nullptr);
    EXPECT_EQ(QVHeadlessCallCount("GXOpenInput"), c.opens) << c.name;
    EXPECT_EQ(QVGetPreferencesSize(QVPREFS_CONTROLS_ID, 1), 0) << "nothing stored before the shut-down";
    ASSERT_EQ(controls.shutdown(), QVSTATUS_OK);
    EXPECT_EQ(controls.manager(), nullptr);
    // The close is counted once in both cases, even on the Smartphone where the input was never
    // opened.
    EXPECT_EQ(QVHeadlessCallCount("GXCloseInput"), 1u) << c.name;
    // The stored map takes 256 bytes, one for each key code. It appears at the shut-down, as the
    // size of 0 just before shows.
    EXPECT_EQ(QVGetPreferencesSize(QVPREFS_CONTROLS_ID, 1), 256) << c.name;
    // The next case expects nothing stored before its shut-down, so the map this one left must be
    // deleted and the preferences opened again.
    ASSERT_EQ(QVDeletePreferences(), QVSTATUS_OK);
    ASSERT_EQ(QVOpenPreferences(), QVSTATUS_OK);
  }
}

// The enabled flag acts on reading, not on recording. Key presses go to the manager either way,
// and with the flag off the service answers 0 for a key the manager holds as pressed.
TEST_F(ControlsService, KeyStatesReadZeroWhileNotEnabledAndForReservedKeys) {
  for (uint8_t enabled : {uint8_t(0), uint8_t(1)}) {
    CQVFControls controls(&m_app);
    ASSERT_EQ(controls.initialise(enabled, nullptr), QVSTATUS_OK);
    controls.recordKeyDown(QVKEY_ENTER, 0, 1);
    controls.recordKeyDown(QVKEY_APP1, 0, 1);
    controls.recordKeyDown(300, 0, 1);  // out of range: ignored
    EXPECT_EQ(controls.keyState(QVKEY_ENTER), enabled ? QVKEYSTATE_PRESSED : 0) << int(enabled);
    EXPECT_EQ(controls.manager()->keyState(QVKEY_ENTER), QVKEYSTATE_PRESSED) << "the manager records anyway";
    EXPECT_EQ(controls.keyState(300), 0);
    controls.clearKeyStates();
    // Asked of the manager, because with the flag off the service would read 0 even if the
    // clearing had not worked.
    EXPECT_EQ(controls.manager()->keyState(QVKEY_APP1), 0);
  }
}

TEST_F(ControlsService, ReservedKeysCannotBeMapped) {
  CQVFControls controls(&m_app);
  EXPECT_EQ(controls.mapKey(1, 'A', 0), QVSTATUS_BADSTATE) << "no manager yet";
  ASSERT_EQ(controls.initialise(1, nullptr), QVSTATUS_OK);
  // A copy of the 256 entries, since map() gives the live table and comparing that with itself
  // would prove nothing.
  const std::vector<uint8_t> before(controls.manager()->map(), controls.manager()->map() + 256);
  for (uint16_t key : {115, 131, 132, 145, 176, 177, 179}) {
    EXPECT_EQ(CQVFControls::isReservedKey(key), 1) << key;
    // The last argument asks for an exclusive mapping, which drops the control's other keys. The
    // reserved key must be refused before that happens, or the control would end up with no key at
    // all.
    EXPECT_EQ(controls.mapKey(QVCONTROL_UP, key, 1), QVSTATUS_NOTHANDLED) << key;
    controls.recordKeyDown(key, 0, 1);
    EXPECT_EQ(controls.keyState(key), 0) << key;
  }
  EXPECT_EQ(std::vector<uint8_t>(controls.manager()->map(), controls.manager()->map() + 256), before)
      << "an exclusive mapping of a reserved key clears nothing either";
  // These codes lie right beside reserved ones, for instance 114 and 116 around 115, or 178
  // between 177 and 179, so a range drawn too wide would be caught.
  for (uint16_t key : {114, 116, 130, 133, 178, 180}) EXPECT_EQ(CQVFControls::isReservedKey(key), 0) << key;
  EXPECT_EQ(controls.mapKey(QVCONTROL_UP, 'A', 1), QVSTATUS_OK);
  EXPECT_EQ(controls.manager()->keyForControl(QVCONTROL_UP), 'A');
}

TEST_F(ControlsService, KeyNamesComeFromTheStringsWithAndWithoutAKey) {
  CQVFControls controls(&m_app);
  ASSERT_EQ(controls.initialise(0, nullptr), QVSTATUS_OK);
  // The two calls agree on keys with a name of their own but differ in the fallback: 116 reads
  // "Button 116" alone and "Btn 116" in a list. Code 134 counts as Enter in the list alone.
  // Letters are matched in upper case, so 'a' is just code 97.
  const struct {
    uint16_t key;
    const char* name;    // getKeyName
    const char* listed;  // getControlKeyNames
  } cases[] = {
      {38, "Up", "Up"},
      {40, "Down", "Down"},
      {37, "Left", "Left"},
      {39, "Right", "Right"},
      {13, "Enter", "Enter"},
      {193, "Calendar", "Calendar"},
      {197, "Record", "Record"},
      {198, "Button 6", "Button 6"},
      {114, "F3", "F3"},
      {115, "F4", "F4"},
      {117, "F6", "F6"},
      {118, "F7", "F7"},
      {'0', "0", "0"},
      {'9', "9", "9"},
      {'A', "A", "A"},
      {'Z', "Z", "Z"},
      {134, "Button 134", "Enter"},
      {116, "Button 116", "Btn 116"},
      {'a', "Button 97", "Btn 97"},
      {199, "Button 199", "Btn 199"},
      {0, "Button 0", "Btn 0"},
  };
  for (const auto& c : cases) {
    // Key 115 is reserved for the service; the manager maps it all the same.
    controls.manager()->mapKey(20, c.key, 1);
    // The mapping before this is exclusive, so control 20 holds one key at a time and the list has
    // a single name.
    EXPECT_EQ(keyName(controls, 20), c.name) << c.key;
    EXPECT_EQ(controlNames(controls, 20), c.listed) << c.key;
  }
  // No key is mapped to control 21, which brings up the text for no key.
  EXPECT_EQ(keyName(controls, 21), "(none)");
  EXPECT_EQ(controlNames(controls, 21), "(none)");
  // The first key of a control, by code.
  controls.manager()->mapKey(20, 'Q', 1);
  // A last argument of 0 adds the key and keeps Q. Up has code 38 and Q has 81, so Up is named
  // first although it was mapped second.
  controls.manager()->mapKey(20, QVKEY_UP, 0);
  EXPECT_EQ(keyName(controls, 20), "Up");
  EXPECT_EQ(controlNames(controls, 20), "Up/Q");
}

TEST_F(ControlsService, KeyNameListsAreBounded) {
  // Only the name of the Up key is far too long, at 150 characters, to meet both length limits.
  vztest::UseStringTable({{10, std::u16string(150, u'u')}, {11, u"Down"}, {25, u"(none)"}});
  CQVFControls controls(&m_app);
  ASSERT_EQ(controls.initialise(0, nullptr), QVSTATUS_OK);
  // Six keys go to one control, so the list has to stop with the sixth left out.
  for (char k : std::string("123456")) controls.manager()->mapKey(20, uint16_t(k), 0);
  controls.manager()->mapKey(21, QVKEY_UP, 0);
  controls.manager()->mapKey(21, QVKEY_DOWN, 0);
  // A name at most 100 characters; each listed name at most 20; at most 5 names.
  EXPECT_EQ(keyName(controls, 21, 300), std::string(100, 'u'));
  EXPECT_EQ(controlNames(controls, 20), "1/2/3/4/5");
  // The long name is cut to 20 characters on its own, which leaves room for the next one instead
  // of ending the list.
  EXPECT_EQ(controlNames(controls, 21), std::string(20, 'u') + "/Down");
  // The caller's capacity holds.
  EXPECT_EQ(controlNames(controls, 21, 8), std::string(7, 'u'));
  EXPECT_EQ(keyName(controls, 21, 5), "uuuu");
  EXPECT_EQ(controlNames(controls, 20, 4), "1/2");
  // With room for one character, the terminator alone is written.
  WCHAR one[1] = {u'#'};
  controls.getKeyName(one, 1, 20);
  EXPECT_EQ(one[0], 0);
  controls.getControlKeyNames(nullptr, 10, 20);  // nothing to write into
}

TEST_F(ControlsService, WithoutTheStringsANameIsEmpty) {
  vztest::ClearStringTable();
  CQVFControls controls(&m_app);
  ASSERT_EQ(controls.initialise(0, nullptr), QVSTATUS_OK);
  // The text for no key is itself a string resource, so even that is empty here. The helper's #
  // signs make sure that an empty name was really written.
  EXPECT_EQ(keyName(controls, 21), "");
  EXPECT_EQ(keyName(controls, QVCONTROL_UP), "");
  EXPECT_EQ(controlNames(controls, QVCONTROL_UP), "");
}

TEST_F(ControlsService, KeyMessagesReachTheServiceThroughTheApplication) {
  auto* controls = new CQVFControls(&m_app);
  m_app.setControls(controls);  // the application deletes it
  ASSERT_EQ(controls->initialise(1, nullptr), QVSTATUS_OK);
  // Messages 256, 257 and 258 are WM_KEYDOWN, WM_KEYUP and WM_CHAR. States are not cleared between
  // steps, so the key-up comes first, while nothing has been recorded for its key; after the
  // second step the same key would read as pressed.
  const struct {
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
    uint16_t key;
    uint8_t state;
  } steps[] = {
      {257, QVKEY_APP1, 0, QVKEY_APP1, 0},                              // a key-up records nothing
      {256, 0x10000u | QVKEY_APP1, 0, QVKEY_APP1, QVKEYSTATE_PRESSED},  // the low 16 bits name the key
      {256, QVKEY_ENTER, 0, QVKEY_ENTER, QVKEYSTATE_PRESSED},
      {258, QVKEY_APP1 + 1, 0, QVKEY_APP1 + 1, 0},  // a character is not a key message
  };
  for (const auto& s : steps) {
    QVWindowMessage msg{nullptr, s.message, s.wParam, s.lParam};
    // The answer is the same for a key-down that was recorded: noting the key does not use up the
    // message.
    EXPECT_EQ(m_app.handleWindowMessage(&msg), QVSTATUS_NOTHANDLED);
    EXPECT_EQ(controls->keyState(s.key), s.state) << s.message << " " << s.wParam;
  }
  EXPECT_EQ(m_app.controls(), controls);
}
