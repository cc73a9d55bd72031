// Resource lookup: newest source first, remapped ids tried in every source before the plain
// id, the first-read remap entries winning, mode lists, and remap lists that do not fit.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/tool/vz_pdb.h"
#include "content/tool/vz_text.h"
#include "core/qv_app.h"
#include "core/qv_database.h"
#include "core/qv_resource.h"
#include "core/qv_startup.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// WriteQres stamps this creator on its databases unless a test passes another, and add() opens
// with the same one. A database with a different creator is not picked up by addSourceDatabases.
constexpr uint32_t kCreator = QV_CODE("xMqJ");
constexpr uint32_t kPLN = QV_CODE("aPLN");

struct Res {
  uint32_t type;
  uint16_t id;
  std::vector<uint8_t> data;
};
// No terminating zero is appended, so Text() gives back exactly these characters.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Builds the image in memory and writes it as folder/name.pdb; add() later finds the file by that
// name. The ASSERT macros need a void function and leave only this helper, so after a failure here
// the calling test still runs on.
void WriteQres(const std::string& folder, const std::string& name, const std::vector<Res>& resources,
               uint32_t creator = kCreator) {
  QVPdbImage img = VZNewResourceImage(name, QVRES_QRES, creator);
  std::string err;
  for (const auto& r : resources) ASSERT_TRUE(VZAddResource(&img, r.type, r.id, r.data, &err)) << err;
  ASSERT_TRUE(VZWriteDatabase(folder + "/" + name + ".pdb", img, &err)) << err;
}

// A null handle becomes "(none)", which keeps a resource that was not found apart from one that is
// found but empty, whose text is "".
std::string Text(QVResource h) {
  if (!h) return "(none)";
  const QVByteReader r = h->reader();
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

class Resources : public ::testing::Test {
 protected:
  // The manager is shared by the whole process, so sources, mode and remaps of an earlier test
  // would otherwise show up here. The reset in TearDown runs before dirs is destroyed, so no
  // source outlives its test's folders.
  void SetUp() override { QVGetResourceManager()->reset(); }
  void TearDown() override { QVGetResourceManager()->reset(); }
  // Expects the database file to exist already. The manager takes ownership of the source; the
  // returned pointer only serves to look into it or to name it in removeSource, and must not be
  // used after a removal or a reset.
  CQVResourceSourcePDB* add(const char16_t* name) {
    auto* s = new CQVResourceSourcePDB(name, kCreator, QVRES_QRES, false);
    // Asked before the hand-over, so a database that does not open is reported here and not as a
    // puzzling "(none)" in a later lookup.
    EXPECT_NE(s->database(), nullptr);
    EXPECT_EQ(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(s)), QVSTATUS_OK);
    return s;
  }
  vztest::ScopedTestDirs dirs{"res"};
};

}  // namespace

TEST_F(Resources, NewestSourceFirstAndRemapsBeforePlainIds) {
  // A is read first, so its remap of 100 (to 300) wins over B's (to 301); B is newer, so
  // its plain 100 wins over A's.
  WriteQres(dirs.installDir(), "A",
            {{QVRES_ARIL, 1, VZEncodeARIL({{68, kPLN, 0, 100, 300}, {68, kPLN, 0, 7, 8}})},
             {kPLN, 100, Bytes("A100")},
             {kPLN, 300, Bytes("A300")}});
  WriteQres(dirs.installDir(), "B",
            {{QVRES_ARIL, 1, VZEncodeARIL({{68, kPLN, 0, 100, 301}})},
             {kPLN, 100, Bytes("B100")},
             {kPLN, 301, Bytes("B301")},
             {kPLN, 7, Bytes("B7")}});
  // The order of these two calls carries the test: the source added last is searched first for
  // data, while the remap entries of the one added first win.
  add(u"A");
  add(u"B");
  CQVResourceManager* m = QVGetResourceManager();
  struct Case {
    int16_t mode;
    uint16_t id;
    bool remappedOnly;
    const char* want;
  } cases[] = {
      {0, 100, false, "B100"},   // no remap outside mode 68: the newest source answers
      {68, 100, false, "A300"},  // remapped id first, in every source, before the plain id
      {68, 100, true, "A300"},  {0, 100, true, "(none)"},  // remapped only, and nothing remaps it
      {68, 7, false, "B7"},  // remapped to 8, which no source has: back to the plain id
      {68, 7, true, "(none)"},  {68, 0xFFFF, false, "(none)"},
  };
  // Only the mode changes between cases, the sources stay, so the remaps in force must follow each
  // mode change. Id 100 gives A300 in mode 68 although the newer B holds a plain 100.
  for (const auto& c : cases) {
    EXPECT_GE(m->setGraphicsModeAndLanguage(c.mode, 0), 0);
    EXPECT_EQ(Text(m->getResource(kPLN, c.id, c.remappedOnly)), c.want)
        << "mode " << c.mode << " id " << c.id << " remapped only " << c.remappedOnly;
  }
  EXPECT_GE(m->setGraphicsModeAndLanguage(68, 0), 0);
  EXPECT_EQ(m->remapId(kPLN, 100), 300);
  // An id without an entry answers QVRES_NO_ID and not the id itself, so a caller can tell "not
  // remapped" from a replacement.
  EXPECT_EQ(m->remapId(kPLN, 101), QVRES_NO_ID);
}

TEST_F(Resources, RemapEntriesFilterByModeAndLanguage) {
  // An entry reads mode, type, language, id, replacement. Mode 0 fits every mode and language 0
  // every language: with language 1031 both entries for id 1 fit and the earlier one gives 11,
  // with 1033 only the second fits and gives 12.
  WriteQres(
      dirs.installDir(), "L",
      {{QVRES_ARIL, 1,
        VZEncodeARIL(
            {{0, kPLN, 1031, 1, 11}, {0, kPLN, 0, 1, 12}, {-3, kPLN, 0, 2, 21}, {0, kPLN, 0xFFFF, 3, 31}})}});
  add(u"L");
  CQVResourceManager* m = QVGetResourceManager();
  EXPECT_GE(m->setGraphicsModeAndLanguage(5, 1031), 0);
  EXPECT_EQ(m->remapId(kPLN, 1), 11) << "the language entry comes first";
  EXPECT_EQ(m->remapId(kPLN, 2), QVRES_NO_ID);
  // Stored in 16 bits, -3 is 0xFFFD; read back as unsigned it would be 65533 and never equal this
  // mode.
  EXPECT_GE(m->setGraphicsModeAndLanguage(-3, 1033), 0);
  EXPECT_EQ(m->remapId(kPLN, 1), 12);
  EXPECT_EQ(m->remapId(kPLN, 2), 21) << "modes compare as signed";
  // The opposite case: 0xFFFF read as signed would be -1 and miss the language 65535 given here.
  EXPECT_GE(m->setGraphicsModeAndLanguage(0, 0xFFFF), 0);
  EXPECT_EQ(m->remapId(kPLN, 3), 31) << "languages compare as unsigned";
}

TEST_F(Resources, RemapListsThatDoNotFitAreSkipped) {
  // Two good entries take 6 + 2 * 12 = 30 bytes. Count (bytes 2-3) and entry size (bytes 4-5) are
  // then overwritten, high byte first, and the cut comes last because those bytes must exist to be
  // written.
  auto aril = [](int16_t count, int16_t size, size_t bytes) {
    std::vector<uint8_t> d = VZEncodeARIL({{0, kPLN, 0, 1, 2}, {0, kPLN, 0, 3, 4}});
    d[2] = uint8_t(count >> 8), d[3] = uint8_t(count);
    d[4] = uint8_t(size >> 8), d[5] = uint8_t(size);
    d.resize(bytes);
    return d;
  };
  // A list that does not fit is dropped whole: at 29 bytes the entry for id 1 is still complete,
  // yet it is not used. A count of 3 would need 42 bytes. Two entries of 11 would fit in 30, so
  // that case is refused for the entry size alone.
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    uint16_t want;
  } cases[] = {
      {"whole", aril(2, 12, 30), 2},
      {"negative count", aril(-1, 12, 30), QVRES_NO_ID},
      {"entry size below 12", aril(2, 11, 30), QVRES_NO_ID},
      {"count past the data", aril(3, 12, 30), QVRES_NO_ID},
      {"cut short", aril(2, 12, 29), QVRES_NO_ID},
      {"shorter than its head", aril(2, 12, 3), QVRES_NO_ID},
      {"huge count", aril(32767, 12, 30), QVRES_NO_ID},
  };
  for (const auto& c : cases) {
    QVGetResourceManager()->reset();
    WriteQres(dirs.installDir(), "R", {{QVRES_ARIL, 1, c.data}});
    add(u"R");
    // No mode is set in this test; the entries carry mode 0 and language 0 and so apply
    // regardless.
    EXPECT_EQ(QVGetResourceManager()->remapId(kPLN, 1), c.want) << c.what;
  }
}

TEST_F(Resources, DatabasesOfTheCreatorAreAddedWithTheirModes) {
  EXPECT_EQ(QVGetResourceManager()->addSourceDatabases(kCreator, QVRES_QRES), QVSTATUS_FAILED) << "none yet";
  std::vector<uint8_t> gml = VZEncodeAGML({68, 3});
  gml.push_back(0);  // a remainder shorter than an entry is ignored
  WriteQres(dirs.installDir(), "One", {{QVRES_AGML, 0, gml}, {kPLN, 1, Bytes("one")}});
  WriteQres(dirs.saveDir(), "Two", {{QVRES_AGML, 0, VZEncodeAGML({3, 5})}, {kPLN, 1, Bytes("two")}});
  WriteQres(dirs.saveDir(), "Foreign", {{kPLN, 1, Bytes("foreign")}}, QV_CODE("zzzz"));
  CQVResourceManager* m = QVGetResourceManager();
  EXPECT_EQ(m->addSourceDatabases(kCreator, QVRES_QRES), QVSTATUS_OK);
  EXPECT_EQ(m->sourceCount(), 2u);
  // Two is read first and gives 3 and 5; One then adds 68, and its own 3 is already known.
  EXPECT_EQ(m->graphicsModes(), (std::vector<int16_t>{3, 5, 68})) << "in reading order, each once";
  EXPECT_EQ(Text(m->getResource(kPLN, 1, false)), "one")
      << "the save folder is enumerated first, so the install folder's database is newest";
  EXPECT_TRUE(m->hasGraphicsMode(68));
  EXPECT_FALSE(m->hasGraphicsMode(4));
}

TEST_F(Resources, ModeChangeUnloadsEveryDatabaseSoDataIsReadAgain) {
  WriteQres(dirs.installDir(), "U", {{kPLN, 1, Bytes("disk")}});
  CQVResourceSourcePDB* s = add(u"U");
  // The cast is unchecked and rests on this source's database being of that class; it is needed to
  // reach isLoaded.
  auto* db = static_cast<CQVResourceDatabaseWin32*>(s->database());
  CQVResourceManager* m = QVGetResourceManager();
  EXPECT_FALSE(db->isLoaded(kPLN, 1)) << "sources open lazily";
  EXPECT_EQ(Text(m->getResource(kPLN, 1, false)), "disk");
  EXPECT_TRUE(db->isLoaded(kPLN, 1));
  // The handle from the lookup above is already gone, so nothing here holds the data across the
  // mode change.
  EXPECT_GE(m->setGraphicsModeAndLanguage(68, 1033), 0);
  EXPECT_FALSE(db->isLoaded(kPLN, 1));
  EXPECT_EQ(Text(m->getResource(kPLN, 1, false)), "disk");
}

TEST_F(Resources, DamagedOrMissingDatabaseGivesASourceThatFindsNothing) {
  ASSERT_TRUE(vztest::WriteFile(dirs.installDir() + "/Bad.pdb", std::string(40, 'x')));
  // add() is not used because it expects a database. The 40 bytes end before the entry count at
  // offset 76, so the file cannot be parsed.
  auto* s = new CQVResourceSourcePDB(u"Bad", kCreator, QVRES_QRES, false);
  EXPECT_EQ(s->database(), nullptr);
  // A source without a database is still accepted, and lookups pass over it; only a null source is
  // refused.
  EXPECT_EQ(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(s)), QVSTATUS_OK);
  EXPECT_EQ(QVGetResourceManager()->getResource(kPLN, 1, false), nullptr);
  EXPECT_EQ(QVGetResourceManager()->addSource(nullptr), QVSTATUS_FAILED);
}

// A read-only database that lists one type and id twice is refused, never renamed: it gives
// no source, and the file stays where and as it is.
TEST_F(Resources, DatabaseListingAnEntryTwiceIsRefusedAndLeftAlone) {
  const uint32_t kPref = QV_CODE("PREF");
  const std::string path = dirs.installDir() + "/Vantaro Zelvo-Settings.pdb";
  std::string fixture;
  ASSERT_TRUE(vztest::ReadFile(VZ_SOURCE_DIR "/tests/fixtures/found/settings-duplicate-block.pdb", &fixture));
  ASSERT_TRUE(vztest::WriteFile(path, fixture));

  // This source is never given to the manager: it shows the refusal on its own, before the same
  // file is tried through addSourceDatabases.
  CQVResourceSourcePDB direct(u"Vantaro Zelvo-Settings", kCreator, kPref, false);
  EXPECT_EQ(direct.openStatus(), QVSTATUS_FAILED);
  EXPECT_EQ(direct.database(), nullptr);
  EXPECT_EQ(direct.getResource(QV_CODE("QVUN"), 0), nullptr);

  CQVResourceManager* m = QVGetResourceManager();
  EXPECT_EQ(m->addSourceDatabases(kCreator, kPref), QVSTATUS_FAILED) << "no usable database";
  EXPECT_EQ(m->sourceCount(), 0u);
  EXPECT_EQ(m->getResource(QV_CODE("QVUN"), 0, false), nullptr);
  // Drops whatever the manager still holds before the file is read back and compared byte for
  // byte.
  m->reset();
  std::string after;
  ASSERT_TRUE(vztest::ReadFile(path, &after)) << "never renamed";
  EXPECT_EQ(after, fixture);
  EXPECT_FALSE(vztest::ReadFile(path + ".bad", &after));
}

TEST_F(Resources, StartupLevelTwoAddsTheExecutableThenTheDatabases) {
  WriteQres(dirs.installDir(), "Game", {{kPLN, 1, Bytes("db")}});
  const uint32_t saved = g_startupConfig.creatorCode;
  g_startupConfig.creatorCode = kCreator;
  EXPECT_EQ(QVStartApplication(2), QVSTATUS_OK);
  // Put back straight after the start, before the ASSERT below can leave the test with the changed
  // creator in place.
  g_startupConfig.creatorCode = saved;
  CQVResourceManager* m = QVGetResourceManager();
  // Must stop the test on failure, since the next lines index sources 0 and 1. Index 0 is the
  // newest source, so the databases were added after the executable.
  ASSERT_EQ(m->sourceCount(), 2u);
  EXPECT_NE(dynamic_cast<CQVResourceSourcePDB*>(m->source(0)), nullptr) << "the database answers first";
  EXPECT_NE(dynamic_cast<CQVResourceSourceEXE*>(m->source(1)), nullptr);
  EXPECT_EQ(Text(m->getResource(kPLN, 1, false)), "db");
}

TEST_F(Resources, RemovingASourceRebuildsTheLists) {
  WriteQres(dirs.installDir(), "Old", {{kPLN, 1, Bytes("old")}, {QVRES_AGML, 0, VZEncodeAGML({3})}});
  WriteQres(dirs.installDir(), "New",
            {{kPLN, 1, Bytes("new")},
             {QVRES_AGML, 0, VZEncodeAGML({68})},
             {QVRES_ARIL, 1, VZEncodeARIL({{0, kPLN, 0, 2, 1}})}});
  add(u"Old");
  // Kept to name the source in removeSource, and not used after that.
  CQVResourceSourcePDB* newer = add(u"New");
  CQVResourceManager* m = QVGetResourceManager();
  EXPECT_EQ(Text(m->getResource(kPLN, 2, false)), "new") << "2 is remapped to 1";
  EXPECT_EQ(m->removeSource(newer), QVSTATUS_OK);
  EXPECT_EQ(m->sourceCount(), 1u);
  EXPECT_EQ(Text(m->getResource(kPLN, 1, false)), "old");
  EXPECT_EQ(m->remapId(kPLN, 2), QVRES_NO_ID) << "its remaps went with it";
  // Mode 68 came only from New and disappears with it; Old's 3 remains.
  EXPECT_EQ(m->graphicsModes(), std::vector<int16_t>{3});
}
