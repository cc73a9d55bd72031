// The preferences store: first start, blocks replaced whole, size and check-value tests that
// leave the buffer alone, the core blocks across a close and reopen, damaged files kept aside.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "base/qv_bytes.h"
#include "core/qv_checksum.h"
#include "core/qv_database.h"
#include "core/qv_prefs.h"
#include "core/qv_startup.h"
#include "core/qv_text.h"
#include "platform/qv_file.h"
#include "tests/core/fake_app.h"

using vzfake::CoreFixture;

// Adds a title and a creator code to the core fixture. The settings file is named after the title,
// so file() must spell the same title that SetUp stores.
class Prefs : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    QVStrCopyW(g_instance.title, QV_TITLE_UNITS, u"Test Game");
    g_startupConfig.creatorCode = QV_FOURCC('t', 'E', 's', 'T');
  }
  std::string file() const { return dirs.saveDir() + "/Test Game-Settings.pdb"; }
};

TEST_F(Prefs, FirstStartCreatesTheDatabaseAndKeepsTheDefaults) {
  ASSERT_EQ(QVOpenPreferences(), 0);
  QVLoadCorePrefs();
  std::string bytes;
  ASSERT_TRUE(vztest::ReadFile(file(), &bytes));
  // The file is read before the close, so it is already on disk once the store has been opened.
  // With no blocks in it, it is 80 bytes long.
  EXPECT_EQ(bytes.size(), 80u);
  EXPECT_EQ(g_coreUnsavedPrefs.frameInterval, -1);
  EXPECT_EQ(g_coreUnsavedPrefs.frameTimingHint, 10);
  EXPECT_EQ(g_coreUnsavedPrefs.currentState, 512u);
  EXPECT_EQ(g_coreSavedPrefs.soundMode, 3u);
  EXPECT_EQ(g_coreSavedPrefs.firstRunDone, 0);
  (void)QVClosePreferences();
}

TEST_F(Prefs, BlocksAreReplacedWholeAndAWrongSizeReadCopiesNothing) {
  ASSERT_EQ(QVOpenPreferences(), 0);
  uint8_t big[20], small[12];
  std::memset(big, 0x11, sizeof big);
  std::memset(small, 0x22, sizeof small);
  // The second argument chooses between two blocks of the same id: 1 is the saved one, 0 the
  // unsaved one.
  ASSERT_EQ(QVWritePreferences(0x7072, 1, big, sizeof big), 0);
  ASSERT_EQ(QVWritePreferences(0x7072, 1, small, sizeof small), 0);
  // The 12-byte write leaves nothing of the earlier 20 bytes, so the size shrinks with it.
  EXPECT_EQ(QVGetPreferencesSize(0x7072, 1), 12);
  uint8_t buffer[20];
  std::memset(buffer, 0xEE, sizeof buffer);
  // The size asked for must equal the stored size. A larger buffer gets no partial copy, and the
  // 0xEE filling shows that it was not touched.
  EXPECT_EQ(QVReadPreferences(0x7072, 1, buffer, 20), -1);
  for (uint8_t b : buffer) ASSERT_EQ(b, 0xEE);
  EXPECT_EQ(QVReadPreferences(0x7072, 1, buffer, 12), 0);
  EXPECT_EQ(buffer[0], 0x22);
  // The saved and unsaved blocks of one id are separate.
  EXPECT_EQ(QVGetPreferencesSize(0x7072, 0), 0);
  (void)QVClosePreferences();
}

TEST_F(Prefs, CheckedBlocksFailOnAnyFlippedByteAndShortBlocksAreRefused) {
  ASSERT_EQ(QVOpenPreferences(), 0);
  uint8_t block[16];
  for (int i = 0; i < 16; ++i) block[i] = uint8_t(i * 7);
  // The write puts the check value into the first four bytes of the caller's own block. That is
  // why the block read back equals it in full below.
  ASSERT_EQ(QVWriteCheckedPreferences(1, 1, block, sizeof block, 1), 0);
  uint8_t back[16] = {};
  ASSERT_EQ(QVReadCheckedPreferences(1, 1, back, sizeof back, 1), 0);
  EXPECT_EQ(std::memcmp(back, block, sizeof block), 0);
  // The checksum is given the whole record, stored value included, and still comes to that value.
  EXPECT_EQ(QVUncheckedU32LE(back), QVRecordChecksum(back, sizeof back));

  // Byte 4 is the first after the check value and 15 is the last of the block, with one between
  // them.
  for (int i : {4, 9, 15}) {
    uint8_t flipped[16];
    std::memcpy(flipped, block, sizeof flipped);
    flipped[i] ^= 0x40;
    // Stored with the plain write on purpose: the checked write would work out a new check value
    // and hide the flipped byte.
    ASSERT_EQ(QVWritePreferences(2, 1, flipped, sizeof flipped), 0);
    uint8_t poisoned[16];
    std::memset(poisoned, 0xEE, sizeof poisoned);
    EXPECT_EQ(QVReadCheckedPreferences(2, 1, poisoned, sizeof poisoned, 1), -1) << "byte " << i;
    // A failed check must leave the caller's buffer alone, so a caller may fill in defaults before
    // reading.
    EXPECT_EQ(poisoned[5], 0xEE) << "byte " << i;
  }

  // Three bytes cannot hold the four-byte check value. The write is refused before it stores
  // anything or changes the caller's bytes.
  uint8_t tiny[3] = {1, 2, 3};
  EXPECT_EQ(QVWriteCheckedPreferences(3, 1, tiny, sizeof tiny, 1), -1);
  EXPECT_EQ(QVGetPreferencesSize(3, 1), 0);
  EXPECT_EQ(tiny[0], 1);
  (void)QVClosePreferences();
}

TEST_F(Prefs, CoreBlocksComeBackAfterCloseAndAWrongSizedSavedBlockIsIgnored) {
  ASSERT_EQ(QVOpenPreferences(), 0);
  QVLoadCorePrefs();
  g_coreUnsavedPrefs.frameInterval = 2;
  g_coreSavedPrefs.firstRunDone = 1;
  g_coreSavedPrefs.language = 1031;
  g_coreSavedPrefs.musicVolume = 200;
  g_coreSavedPrefs.landscapeOrientation = 4;
  QVSaveCorePrefs();
  (void)QVClosePreferences();

  // Both structures are cleared, so the values checked below can only have come from the file.
  g_coreUnsavedPrefs = {};
  g_coreSavedPrefs = {};
  ASSERT_EQ(QVOpenPreferences(), 0);
  QVLoadCorePrefs();
  EXPECT_EQ(g_coreUnsavedPrefs.frameInterval, 2);
  EXPECT_EQ(g_coreSavedPrefs.firstRunDone, 1);
  EXPECT_EQ(g_coreSavedPrefs.language, 1031);
  EXPECT_EQ(g_coreSavedPrefs.musicVolume, 200);
  EXPECT_EQ(g_coreSavedPrefs.landscapeOrientation, 4u);

  // One byte short of the 200 that the saved block takes.
  uint8_t odd[199] = {};
  odd[0xAC] = 1;
  ASSERT_EQ(QVWritePreferences(QVPREFS_CORE_ID, 1, odd, sizeof odd), 0);
  QVLoadCorePrefs();
  // The variable still held 1 from the load above, so the load must put the defaults in place when
  // it rejects a block, not merely skip the read.
  EXPECT_EQ(g_coreSavedPrefs.firstRunDone, 0);
  EXPECT_EQ(g_coreSavedPrefs.soundMode, 3u);
  QVSaveCorePrefs();
  // The next save replaces the odd block with one of the right size, so the store mends itself.
  EXPECT_EQ(QVGetPreferencesSize(QVPREFS_CORE_ID, 1), 200);
  (void)QVClosePreferences();
}

TEST_F(Prefs, UnreadableDatabaseIsKeptAsideAndAFreshOneMade) {
  // A valid database with one block, then damaged in two ways.
  ASSERT_EQ(QVOpenPreferences(), 0);
  uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(QVWritePreferences(9, 1, block, sizeof block), 0);
  (void)QVClosePreferences();
  // These bytes are the starting point for the damaged copies, read after the close so that block
  // 9 is in them.
  std::string good;
  ASSERT_TRUE(vztest::ReadFile(file(), &good));

  std::string pastEnd = good;
  pastEnd[84] = '\x7f';  // the first entry's data offset, far beyond the file
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each case breaks a different part of the file: the entry table, the place an entry points to,
  // and the header.
  const Case cases[] = {
      {"cut inside the entry table", good.substr(0, 82)},
      {"entry pointing past the end", pastEnd},
      {"garbage header", std::string(40, '\x7f')},
  };
  for (const Case& c : cases) {
    // Nothing may be left from an earlier case, or the file read below might not be the one this
    // open put aside.
    vztest::RemoveTree(file() + ".bad");
    ASSERT_TRUE(vztest::WriteFile(file(), c.bytes));
    // The open is held only to a non-negative answer; what counts is that a usable store is open
    // afterwards.
    EXPECT_GE(QVOpenPreferences(), 0);
    EXPECT_TRUE(QVPreferencesOpen()) << c.name;
    std::string aside;
    ASSERT_TRUE(vztest::ReadFile(file() + ".bad", &aside)) << c.name;
    EXPECT_EQ(aside, c.bytes) << c.name;
    // The fresh store starts empty. Block 9 is not rescued from the damaged file.
    EXPECT_EQ(QVGetPreferencesSize(9, 1), 0) << c.name;
    (void)QVClosePreferences();
    std::remove((file() + ".bad").c_str());
  }
}

// A store that lists one block twice (two 'QVUN'): a write replaced one copy and every read
// found the other, so every later write was lost. Such a store is damaged: it is kept aside
// and a fresh one made, so what is written is what is read.
TEST_F(Prefs, StoreListingABlockTwiceIsKeptAsideAndWritesComeBack) {
  // The title and creator code set by the fixture are replaced to suit the stored file. file()
  // still names the other title, so the path is built here.
  QVStrCopyW(g_instance.title, QV_TITLE_UNITS, u"Vantaro Zelvo");
  g_startupConfig.creatorCode = QV_FOURCC('x', 'M', 'q', 'J');
  const std::string path = dirs.saveDir() + "/Vantaro Zelvo-Settings.pdb";
  std::string fixture;
  ASSERT_TRUE(vztest::ReadFile(VZ_SOURCE_DIR "/tests/fixtures/found/settings-duplicate-block.pdb", &fixture));
  // The test works on a copy, because opening a damaged store moves it away from its place.
  ASSERT_TRUE(vztest::WriteFile(path, fixture));

  ASSERT_EQ(QVOpenPreferences(), 0);
  std::string aside;
  ASSERT_TRUE(vztest::ReadFile(path + ".bad", &aside)) << "the damaged store is kept";
  EXPECT_EQ(aside, fixture);
  QVLoadCorePrefs();
  EXPECT_EQ(g_coreUnsavedPrefs.frameInterval, -1) << "a fresh store: the defaults";
  // 9 differs from the default of -1, so reading it back proves that the save took effect.
  g_coreUnsavedPrefs.frameInterval = 9;
  QVSaveCorePrefs();
  (void)QVClosePreferences();

  ASSERT_EQ(QVOpenPreferences(), 0);
  QVLoadCorePrefs();
  EXPECT_EQ(g_coreUnsavedPrefs.frameInterval, 9) << "the write is what is read back";
  (void)QVClosePreferences();
  // Checked again after the second open and close, which must not replace the file put aside by
  // the first.
  ASSERT_TRUE(vztest::ReadFile(path + ".bad", &aside));
  EXPECT_EQ(aside, fixture) << "the damaged file stays as it was";
}

TEST_F(Prefs, FailedWriteAtCloseKeepsThePreviousFile) {
  ASSERT_EQ(QVOpenPreferences(), 0);
  const uint8_t first[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(QVWritePreferences(9, 1, first, sizeof first), 0);
  (void)QVClosePreferences();
  std::string before;
  ASSERT_TRUE(vztest::ReadFile(file(), &before));

  for (QVFileOp failing : {QVFileOp::Open, QVFileOp::Write, QVFileOp::Commit}) {
    ASSERT_EQ(QVOpenPreferences(), 0);
    // Shorter than the first block and with other values, so a file holding any of it would not
    // match the earlier bytes.
    const uint8_t second[3] = {9, 9, 9};
    ASSERT_EQ(QVWritePreferences(9, 1, second, sizeof second), 0);
    // The hook is a lambda without captures, which can still read a static. The value is assigned
    // on a separate line because a static's initialiser would run on the first pass alone.
    static QVFileOp s_failing;
    s_failing = failing;
    // Installed after the write, which changes the store in memory; the file operations being
    // failed are those of the close.
    QVFileSetFaultHook([](QVFileOp op, const char*, void*) { return op == s_failing; }, nullptr);
    (void)QVClosePreferences();
    // Removed before the store is opened again, or the same fault would strike that open as well.
    QVFileSetFaultHook(nullptr, nullptr);
    std::string after;
    ASSERT_TRUE(vztest::ReadFile(file(), &after)) << int(failing);
    EXPECT_EQ(after, before) << "failing op " << int(failing) << ": the previous file stays whole";

    ASSERT_EQ(QVOpenPreferences(), 0);
    uint8_t back[6] = {};
    // A fresh open reads the first block at its old size of six bytes, so the file is not only
    // unchanged but still loads.
    EXPECT_EQ(QVReadPreferences(9, 1, back, sizeof back), 0) << int(failing);
    EXPECT_EQ(std::memcmp(back, first, sizeof first), 0) << int(failing);
    (void)QVClosePreferences();
  }
}

// The quit state (256) is never kept: a stored one loads as the initial state 512, and the
// shut-down's write stores 512 in its place, so the next start runs.
TEST_F(Prefs, AStoredQuitStateLoadsAndIsSavedAsTheInitialState) {
  // The two words are corrected one by one: {256, 7} becomes {512, 7}, keeping the request. 255
  // and 257 pass through unchanged, so the test is for exactly 256.
  struct Case {
    uint32_t current, requested;
    uint32_t loadedCurrent, loadedRequested;
  } cases[] = {
      {512, 256, 512, 512}, {256, 7, 512, 7}, {256, 256, 512, 512}, {3, 9, 3, 9}, {255, 257, 255, 257},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(QVOpenPreferences(), 0);
    uint8_t block[QVPREFS_CORE_UNSAVED_SIZE];
    // Encoded by hand and stored with the plain write, because QVSaveCorePrefs would swap the 256
    // for 512 and the load would never meet it.
    QVEncodeCoreUnsavedPrefs(QVCoreUnsavedPrefs{10, 5, c.current, c.requested}, block);
    ASSERT_EQ(QVWritePreferences(QVPREFS_CORE_ID, 0, block, sizeof block), 0);
    QVLoadCorePrefs();
    EXPECT_EQ(g_coreUnsavedPrefs.currentState, c.loadedCurrent) << c.current << " " << c.requested;
    EXPECT_EQ(g_coreUnsavedPrefs.requestedState, c.loadedRequested) << c.current << " " << c.requested;
    EXPECT_EQ(g_coreUnsavedPrefs.frameInterval, 5);

    // Whatever the words hold at shut-down, 256 is not what is written.
    g_coreUnsavedPrefs.currentState = c.current;
    // The raw case values go back into the globals, since the load has already corrected them and
    // the save must be seen to do so itself.
    g_coreUnsavedPrefs.requestedState = c.requested;
    QVSaveCorePrefs();
    uint8_t back[QVPREFS_CORE_UNSAVED_SIZE] = {};
    ASSERT_EQ(QVReadPreferences(QVPREFS_CORE_ID, 0, back, sizeof back), 0);
    // The stored bytes are read directly, so a correction made during loading cannot hide a 256 in
    // the file. The current state is at offset 4 and the requested state at 8, both little-endian.
    EXPECT_EQ(QVUncheckedU32LE(back + 4), c.loadedCurrent) << c.current << " " << c.requested;
    EXPECT_EQ(QVUncheckedU32LE(back + 8), c.loadedRequested) << c.current << " " << c.requested;
    (void)QVClosePreferences();
  }
}

// A close whose file write fails still answers 0, and says so in the debug output; a close
// that writes says nothing.
TEST_F(Prefs, AFailedWriteAtCloseLeavesATrace) {
  // The trace is asked for through the environment and unset at the end, so that later tests do
  // not inherit it.
  setenv("VZ_TRACE", "1", 1);
  ASSERT_EQ(QVOpenPreferences(), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(QVClosePreferences(), 0);
  // The comparison is with the whole captured output, so a successful close may not print anything
  // else either.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  for (QVFileOp failing : {QVFileOp::Open, QVFileOp::Write, QVFileOp::Commit}) {
    ASSERT_EQ(QVOpenPreferences(), 0);
    const uint8_t block[2] = {4, 2};
    ASSERT_EQ(QVWritePreferences(9, 1, block, sizeof block), 0);
    static QVFileOp s_failing;
    s_failing = failing;
    QVFileSetFaultHook([](QVFileOp op, const char*, void*) { return op == s_failing; }, nullptr);
    // The capture surrounds just the close, so the text searched below cannot come from the open
    // or the write.
    testing::internal::CaptureStderr();
    EXPECT_EQ(QVClosePreferences(), 0) << int(failing);
    const std::string trace = testing::internal::GetCapturedStderr();
    QVFileSetFaultHook(nullptr, nullptr);
    EXPECT_NE(trace.find("QVClosePreferences: the preferences file could not be written"), std::string::npos)
        << int(failing) << ": " << trace;
    // The store counts as closed even when its file could not be written, and the next pass can
    // open it again.
    EXPECT_FALSE(QVPreferencesOpen());
  }
  unsetenv("VZ_TRACE");
}

TEST_F(Prefs, AResetForgetsTheStoreWithoutWritingIt) {
  // Opening and closing once puts a file on disk to compare with.
  ASSERT_EQ(QVOpenPreferences(), 0);
  (void)QVClosePreferences();
  std::string before;
  ASSERT_TRUE(vztest::ReadFile(file(), &before));
  ASSERT_EQ(QVOpenPreferences(), 0);
  const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(QVWritePreferences(0x7072, 1, block, sizeof block), 0);
  // The block written above exists in memory only, and the reset drops it. A close at this point
  // would have written it to the file.
  QVResetPreferences();
  EXPECT_FALSE(QVPreferencesOpen());
  std::string after;
  ASSERT_TRUE(vztest::ReadFile(file(), &after));
  EXPECT_EQ(after, before) << "the reset wrote the store";
}

TEST_F(Prefs, NoStoreMeansEveryReadAndWriteFails) {
  uint8_t b[4] = {};
  // The test never opens a store. Reads and writes answer -1, while the size is 0, the same as for
  // a block that does not exist, and a close has nothing to do and succeeds.
  EXPECT_EQ(QVWritePreferences(1, 1, b, 4), -1);
  EXPECT_EQ(QVReadPreferences(1, 1, b, 4), -1);
  EXPECT_EQ(QVGetPreferencesSize(1, 1), 0);
  EXPECT_EQ(QVClosePreferences(), 0);
}

TEST_F(Prefs, CreateDirectoryPathAcceptsExistingFolders) {
  // The path mixes both separators, so the backslash must divide folders just as the slash does.
  // The first call makes the folders and the second finds them there.
  const std::u16string path = QVUtf8ToUtf16(dirs.root() + "/a/b\\c");
  EXPECT_EQ(QVCreateDirectoryPath(path.c_str()), 0);
  EXPECT_EQ(QVCreateDirectoryPath(path.c_str()), 0);
  // A bare relative name is refused.
  EXPECT_EQ(QVCreateDirectoryPath(u"a"), -1);
}
