// The puzzle database over a temporary save folder: the starter pack seeded and played game
// after game, then -1; no starter, -1 at once; a damaged pack kept aside; rewind; the six
// references of a game and what lies past them; the game of the day's references, expiry and
// message; short, oversized and missing records read safely; and the 26-byte saved state.
#include "game/app_questions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/qv_startup.h"
#include "platform/qv_file.h"
#include "platform/qv_headless.h"
#include "platform/qv_platform.h"
#include "platform/qv_win.h"
#include "qvf/qvf_stream.h"
#include "tests/game/puzzle_db_fixture.h"
#include "tests/support/vz_test_dirs.h"

namespace {

using vzpuzzles::Record;

// Each byte goes through uint8_t first, so one above 0x7F widens to the same value (0xC9 becomes
// U+00C9) and is not sign-extended where char is signed.
std::u16string Wide(const std::string& s) {
  std::u16string w;
  for (char c : s) w += char16_t(uint8_t(c));
  return w;
}

// The same tick at each call, so nothing measured in ticks moves on while a test compares times to
// the second.
uint64_t FixedTick(void*) { return 5000; }

// gtest builds a new fixture object for each test, and with it new directories, so no test sees
// the databases or the progress another one left.
class PuzzleDatabase : public ::testing::Test {
 protected:
  // The creator code is process-wide state, set here before a test writes or opens a database.
  void SetUp() override { g_startupConfig.creatorCode = vzpuzzles::kCreator; }
  std::string save(const std::string& file) const { return dirs.saveDir() + "/" + file; }
  // The references a new game of database g takes, all of them.
  static std::vector<int32_t> PlayGame(CQuestionDB& db, uint32_t g) {
    // The flag is set once and handed over by pointer. nextPuzzle clears it when it loads a game,
    // so the later calls walk on through that game; were it set again for each call, each would
    // load a game anew. With no game to load the first answer is -1 and the list stays empty.
    uint8_t newGame = 1;
    std::vector<int32_t> refs;
    // The end is tested as -1, not as any negative number: a reference with bit 31 set, such as
    // 0x80000001, is negative as an int32_t too.
    for (int32_t r = db.nextPuzzle(g, &newGame); r != -1; r = db.nextPuzzle(g, &newGame)) refs.push_back(r);
    return refs;
  }
  vztest::ScopedTestDirs dirs{"puzzledb"};
};

TEST_F(PuzzleDatabase, AFreshInstallSeedsTheStarterAndPlaysItsGamesInOrderThenAnswersNone) {
  ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
  std::string shipped;
  ASSERT_TRUE(vztest::ReadFile(vzpuzzles::StarterPath(), &shipped));
  CQuestionDB db;
  ASSERT_EQ(db.open(), 0);
  EXPECT_EQ(std::u16string(db.databaseName(0)), u"xMqJ-Puzzles");
  EXPECT_EQ(std::u16string(db.databaseName(1)), u"xMqJ-GOTD");
  EXPECT_TRUE(QVFileExists(save("xMqJ-Puzzles.pdb")));
  // 'aNXT' holds two big-endian 16-bit numbers, the count of games at offset 0 and the next game
  // to play at offset 2. A count above 80 can only come from the starter, since an empty database
  // has 0.
  const uint16_t games = db.database(0)->getResource(APP_PUZZ_NXT, 0)->reader().u16beAt(0);
  ASSERT_GT(games, 80);
  for (uint16_t k = 0; k < games; ++k) {
    // The expectation is read straight from the 'aGAM' record, a 16-bit count and then 32-bit
    // references, so the play order is checked against the file and not against nextPuzzle itself.
    QVByteReader gam = db.database(0)->getResource(APP_PUZZ_GAM, k)->reader();
    std::vector<int32_t> want;
    for (uint16_t i = 0, n = gam.u16be(); i < n; ++i) want.push_back(int32_t(gam.u32be()));
    const std::vector<int32_t> got = PlayGame(db, 0);
    ASSERT_EQ(got, want) << "game " << k;
    // Every puzzle has a category and a layout of letters the board shows.
    WCHAR layout[CQuestionDB::kLayoutSize], category[CQuestionDB::kCategorySize];
    for (int32_t r : got) {
      ASSERT_EQ(db.getPuzzle(uint32_t(r), layout, CQuestionDB::kLayoutSize, category, 100), 0);
      EXPECT_GT(std::u16string(category).size(), 0u);
      // More than one cell, because a reference without a readable record still answers 0 and
      // gives the single tile 'A'. A plain check for a non-empty layout would pass on that.
      EXPECT_GT(std::u16string(layout).size(), 1u) << r;
    }
    if (k == 1) {
      // The progress is the save folder's copy's: a reopen goes on at game 2.
      db.close();
      // If the reopen seeded the starter again or lost the counter, the next pass would get game 0
      // where it wants game 2.
      ASSERT_EQ(db.open(), 0);
    }
  }
  EXPECT_TRUE(PlayGame(db, 0).empty());
  db.rewind();
  EXPECT_FALSE(PlayGame(db, 0).empty());
  db.close();
  // The shipped file is never written.
  std::string after;
  ASSERT_TRUE(vztest::ReadFile(vzpuzzles::StarterPath(), &after));
  EXPECT_EQ(after, shipped);
}

TEST_F(PuzzleDatabase, WithoutAStarterBothDatabasesStartEmptyAndThereIsNoPuzzle) {
  CQuestionDB db;
  ASSERT_EQ(db.open(), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(db.database(i)->getResourceSize(APP_PUZZ_NXT, 0), 4);
    EXPECT_EQ(db.database(i)->getResourceSize(APP_PUZZ_PCT, 0), 2);
    // One 32-bit read covers both halves of 'aNXT': no games, and game 0 as the next. As 0 is not
    // below the count of 0, a new game finds nothing to load.
    EXPECT_EQ(db.database(i)->getResource(APP_PUZZ_NXT, 0)->reader().u32beAt(0), 0u);
  }
  EXPECT_TRUE(PlayGame(db, 0).empty());
  EXPECT_TRUE(PlayGame(db, 1).empty());
  EXPECT_FALSE(db.gotdValid());
  EXPECT_EQ(db.alertText(), nullptr);
  db.close();
  EXPECT_TRUE(QVFileExists(save("xMqJ-Puzzles.pdb")));
  EXPECT_TRUE(QVFileExists(save("xMqJ-GOTD.pdb")));
}

TEST_F(PuzzleDatabase, ADamagedPackIsKeptAsideAndTheStarterSeeded) {
  ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
  const std::string damaged = "not a database at all";
  // The file is in the save folder before open runs, so open meets it as the player's own pack. It
  // has to move it to the .bad name before the starter can take its place.
  ASSERT_TRUE(vztest::WriteFile(save("xMqJ-Puzzles.pdb"), damaged));
  CQuestionDB db;
  ASSERT_EQ(db.open(), 0);
  std::string kept;
  ASSERT_TRUE(vztest::ReadFile(save("xMqJ-Puzzles.pdb.bad"), &kept));
  EXPECT_EQ(kept, damaged);
  EXPECT_GT(db.database(0)->getResource(APP_PUZZ_NXT, 0)->reader().u16beAt(0), 80);
  EXPECT_EQ(PlayGame(db, 0).size(), 6u);
}

TEST_F(PuzzleDatabase, AStarterThatIsNoPuzzleDatabaseIsRemovedAndAnEmptyOneMade) {
  // Four bytes are too few for a database header; a hundred zero bytes have the length but no
  // valid content.
  for (const std::string& bytes : {std::string("junk"), std::string(100, '\0')}) {
    SCOPED_TRACE(bytes.size());
    vztest::RemoveTree(dirs.installDir() + "/puzzles");
    ASSERT_TRUE(vzpuzzles::InstallStarter(dirs.installDir()));
    // InstallStarter has put a good file here, and this overwrites it. The save folder's copy is
    // deleted next, so that open has to seed from the bad starter again in the second round.
    ASSERT_TRUE(vztest::WriteFile(dirs.installDir() + "/puzzles/xMqJ-Puzzles.pdb", bytes));
    (void)QVFileDelete(save("xMqJ-Puzzles.pdb"));
    CQuestionDB db;
    ASSERT_EQ(db.open(), 0);
    EXPECT_EQ(db.database(0)->getResourceSize(APP_PUZZ_PCT, 0), 2);
    EXPECT_TRUE(PlayGame(db, 0).empty());
    db.close();
    // Only a damaged pack found in the save folder is kept under .bad. A copy just made from a bad
    // starter is nothing of the player's and goes without a trace.
    EXPECT_FALSE(QVFileExists(save("xMqJ-Puzzles.pdb.bad")));
  }
}

TEST_F(PuzzleDatabase, AGameGivesAtMostSixReferencesAndNothingPastThem) {
  // Only game 2 is given eight references. Games 0 and 1 stay as the fixture made them and are
  // played first, so the third new game is the one that meets the long record.
  auto records = vzpuzzles::FixtureRecords(3);
  for (Record& r : records)
    if (r.type == APP_PUZZ_GAM && r.id == 2) r.bytes = vzpuzzles::GameRecord({1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase("xMqJ-Puzzles", records));
  CQuestionDB db;
  ASSERT_EQ(db.open(), 0);
  EXPECT_EQ(PlayGame(db, 0), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(PlayGame(db, 0), (std::vector<int32_t>{7, 8, 9, 10, 11, 12}));
  // Eight references: the first six; a seventh call answers none, and so does every later one.
  uint8_t newGame = 1;
  for (int32_t want = 1; want <= 6; ++want) EXPECT_EQ(db.nextPuzzle(0, &newGame), want);
  // The cursor counts the references taken and stops at 6. The calls after that neither move it
  // nor load another game, because the flag is already cleared.
  EXPECT_EQ(db.cursor(), 6);
  EXPECT_EQ(db.nextPuzzle(0, &newGame), -1);
  EXPECT_EQ(db.nextPuzzle(0, &newGame), -1);
  // Three games played: none left until a rewind makes game 0 the next again.
  EXPECT_TRUE(PlayGame(db, 0).empty());
  db.rewind();
  EXPECT_EQ(PlayGame(db, 0), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  // Without a new-game flag nothing is loaded.
  EXPECT_EQ(db.nextPuzzle(0, nullptr), -1);
  // Without open there is no database behind the object, and asking for a new game must still
  // answer -1.
  CQuestionDB unopened;
  EXPECT_TRUE(PlayGame(unopened, 0).empty());
}

TEST_F(PuzzleDatabase, TheGameOfTheDayIsItsGameZeroAndItsReferencesReadFromIt) {
  ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase("xMqJ-Puzzles", vzpuzzles::FixtureRecords(1)));
  const uint32_t daily = CQuestionDB::kDailyBit;
  const auto p = vzpuzzles::kFixture[5];
  // The daily game mixes both kinds of reference: two with bit 31 set, which name puzzles of this
  // database, and a plain 3, which names puzzle 3 of the pack. nextPuzzle hands them out as
  // stored, and getPuzzle picks the database by the bit.
  ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase(
      "xMqJ-GOTD", {{APP_PUZZ_PUZ, 1, vzpuzzles::PuzzleRecord("GOTD ONE", p[0])},
                    {APP_PUZZ_PUZ, 2, vzpuzzles::PuzzleRecord("GOTD TWO", p[1])},
                    {APP_PUZZ_GAM, 0, vzpuzzles::GameRecord({daily | 1, daily | 2, 3})},
                    {APP_PUZZ_NXT, 0, vzpuzzles::U16Pair(1, 0)},
                    {APP_PUZZ_PCT, 0, vzpuzzles::U16(2)}}));
  CQuestionDB db;
  ASSERT_EQ(db.open(), 0);
  const std::vector<int32_t> want = {int32_t(daily | 1), int32_t(daily | 2), 3};
  EXPECT_EQ(PlayGame(db, 1), want);
  EXPECT_EQ(PlayGame(db, 1), want);  // always game 0
  WCHAR layout[CQuestionDB::kLayoutSize], category[CQuestionDB::kCategorySize];
  ASSERT_EQ(db.getPuzzle(daily | 2, layout, CQuestionDB::kLayoutSize, category, 100), 0);
  EXPECT_EQ(std::u16string(category), u"GOTD TWO");
  // Bit 31 clear: the same id of the pack.
  ASSERT_EQ(db.getPuzzle(2, layout, CQuestionDB::kLayoutSize, category, 100), 0);
  // Puzzle ids count from 1 and the fixture's arrays from 0, so id 2 is the second puzzle of the
  // first game.
  EXPECT_EQ(std::u16string(category), Wide(vzpuzzles::kFixture[0][1].category));
  // The pack's own games are untouched by the game of the day.
  EXPECT_EQ(PlayGame(db, 0), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

// A hand-written 'aPUZ' of "ANIMALS" and the layout field 1CATS3DOGS: 63 bytes.
std::vector<uint8_t> AnimalsRecord() {
  // The category's length in two bytes, its 7 characters, then the cell count 52 in two bytes: 11
  // bytes before the cells.
  std::vector<uint8_t> r = {0, 7, 'A', 'N', 'I', 'M', 'A', 'L', 'S', 0, 52};
  const std::string cells = " CATS   DOGS";
  r.insert(r.end(), cells.begin(), cells.end());
  // 11 bytes of head and 12 cells make 23. The other 40 cells are filled with 0, which ends the
  // layout when it is read.
  r.resize(63, 0);
  return r;
}

TEST_F(PuzzleDatabase, PuzzleRecordsReadWithinTheRecordAndTheCallersCapacities) {
  ASSERT_EQ(AnimalsRecord().size(), 63u);
  EXPECT_EQ(vzpuzzles::PuzzleRecord("ANIMALS", {{"            ", "              ", "", ""}, "x"}).size(),
            63u);
  // The category is cut to 99 characters when read, but the cell count lies after all 150 bytes.
  // The reader has to step over the stated length and not the cut one, or the 52 cells of 'Z'
  // would not come out.
  std::vector<uint8_t> category150 = {0, 150};
  category150.insert(category150.end(), 150, 'Q');
  category150.push_back(0), category150.push_back(52);
  category150.insert(category150.end(), 52, 'Z');
  std::vector<uint8_t> wide = {0, 1, 'W', 0, 200};  // M past 52 and past the record
  wide.insert(wide.end(), 60, 'K');
  std::vector<uint8_t> stop = {0, 1, 'S', 0, 52, 'A', 'B', 0, 'C'};  // a 0 ends the layout
  std::vector<uint8_t> shortCells = {0, 2, 'N', 'O', 0, 52, 'X', 'Y'};
  std::vector<uint8_t> high = {0, 2, 0xC9, 0xE8, 0, 1, 0xC0};  // 8-bit characters widen
  // A record that ends inside its category or its cell count gives the fallback, the tile 'A' and
  // no category, even where some category bytes are there. A record that ends inside its cells
  // keeps its category and the cells it has: "XY" from a count of 52 with two present.
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::u16string layout, category;
  } cases[] = {
      {"hand-written record", AnimalsRecord(), u" CATS   DOGS", u"ANIMALS"},
      {"150-byte category", category150, std::u16string(52, u'Z'), std::u16string(99, u'Q')},
      {"cells past 52 and the record", wide, std::u16string(52, u'K'), u"W"},
      {"a 0 cell ends the layout", stop, u"AB", u"S"},
      {"fewer cells than counted", shortCells, u"XY", u"NO"},
      {"8-bit text", high, u"\u00C0", u"\u00C9\u00E8"},
      {"empty record", {}, u"A", u""},
      {"one byte", {0}, u"A", u""},
      {"category past the record", {0, 9, 'A', 'B'}, u"A", u""},
      {"no cell count", {0, 1, 'A', 0}, u"A", u""},
  };
  std::vector<Record> records;
  // Ids start at 1, since reference 0 stands for no record, as the end of this test checks.
  for (size_t i = 0; i < std::size(cases); ++i)
    records.push_back({APP_PUZZ_PUZ, uint16_t(i + 1), cases[i].bytes});
  ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase("xMqJ-Puzzles", records));
  CQuestionDB db;
  ASSERT_EQ(db.open(), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    WCHAR layout[CQuestionDB::kLayoutSize], category[CQuestionDB::kCategorySize + 50];
    // The buffer is larger than the category limit and its whole size is passed, so the cut at 99
    // has to come from the reader. The filling makes a missing terminator show up as extra
    // characters.
    std::fill(std::begin(category), std::end(category), WCHAR(0x7777));
    ASSERT_EQ(db.getPuzzle(uint32_t(i + 1), layout, CQuestionDB::kLayoutSize, category, std::size(category)),
              0);
    EXPECT_EQ(std::u16string(layout), cases[i].layout);
    EXPECT_EQ(std::u16string(category), cases[i].category);
  }
  // The caller's capacities hold too.
  WCHAR small[6], tiny[4];
  // Each capacity includes the terminator: 6 leaves five cells, " CATS", and 4 leaves three
  // letters, "ANI".
  ASSERT_EQ(db.getPuzzle(1, small, 6, tiny, 4), 0);
  EXPECT_EQ(std::u16string(small), u" CATS");
  EXPECT_EQ(std::u16string(tiny), u"ANI");
  // No such record: the single tile 'A' and no category.
  WCHAR layout[CQuestionDB::kLayoutSize], category[CQuestionDB::kCategorySize];
  // Id 0, an id past the last record, and a daily reference while the game of the day is empty. A
  // missing record still answers 0; only an unusable buffer, null or of capacity 0, answers a bad
  // state.
  for (uint32_t ref : {0u, 999u, CQuestionDB::kDailyBit | 1u}) {
    ASSERT_EQ(db.getPuzzle(ref, layout, CQuestionDB::kLayoutSize, category, 100), 0);
    EXPECT_EQ(std::u16string(layout), u"A") << ref;
    EXPECT_EQ(category[0], 0) << ref;
  }
  EXPECT_EQ(db.getPuzzle(1, nullptr, 53, category, 100), QVSTATUS_BADSTATE);
  EXPECT_EQ(db.getPuzzle(1, layout, 0, category, 100), QVSTATUS_BADSTATE);
}

TEST_F(PuzzleDatabase, ShortAndOversizedGameAndCounterRecordsReadSafely) {
  // Counts are bounded by the bytes present. An 'aGAM' that claims 6 references in 12 bytes has
  // room for two whole ones after its count, 4 and 9, and the two bytes left over are ignored. A
  // count of 1 in a longer record gives one reference. With 'aNXT' at count 1 and next 5, game 5
  // exists but is not played, so the count decides and not the record's presence.
  const struct {
    const char* what;
    std::vector<Record> records;
    std::vector<int32_t> game;
  } cases[] = {
      {"no 'aNXT'", {{APP_PUZZ_GAM, 0, vzpuzzles::GameRecord({1, 2})}}, {}},
      {"short 'aNXT'", {{APP_PUZZ_NXT, 0, {0, 1, 0}}, {APP_PUZZ_GAM, 0, vzpuzzles::GameRecord({1, 2})}}, {}},
      {"next game past the count",
       {{APP_PUZZ_NXT, 0, vzpuzzles::U16Pair(1, 5)}, {APP_PUZZ_GAM, 5, vzpuzzles::GameRecord({1})}},
       {}},
      {"no such 'aGAM'", {{APP_PUZZ_NXT, 0, vzpuzzles::U16Pair(2, 0)}}, {}},
      {"one-byte 'aGAM'", {{APP_PUZZ_NXT, 0, vzpuzzles::U16Pair(1, 0)}, {APP_PUZZ_GAM, 0, {0}}}, {}},
      {"'aGAM' claiming more than it holds",
       {{APP_PUZZ_NXT, 0, vzpuzzles::U16Pair(1, 0)}, {APP_PUZZ_GAM, 0, {0, 6, 0, 0, 0, 4, 0, 0, 0, 9, 0, 0}}},
       {4, 9}},
      {"oversized 'aNXT' and 'aGAM'",
       {{APP_PUZZ_NXT, 0, {0, 1, 0, 0, 7, 7, 7, 7}},
        {APP_PUZZ_GAM, 0, {0, 1, 0, 0, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}}},
       {3}},
      {"an unused slot ends the game",
       {{APP_PUZZ_NXT, 0, vzpuzzles::U16Pair(1, 0)},
        {APP_PUZZ_GAM, 0, vzpuzzles::GameRecord({5, 0xFFFFFFFFu, 6})}},
       {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    (void)QVFileDelete(save("xMqJ-Puzzles.pdb"));
    ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase("xMqJ-Puzzles", c.records));
    CQuestionDB db;
    ASSERT_EQ(db.open(), 0);
    EXPECT_EQ(PlayGame(db, 0), c.game);
    // Nothing is checked after this call: it only has to cope with a counter record that is
    // missing or three bytes long.
    db.rewind();
  }
}

TEST_F(PuzzleDatabase, TheGameOfTheDayIsValidUpToItsExpirySecondAndOnlyWithItsGame) {
  QVPlatformSetTickSource(FixedTick, nullptr);
  SYSTEMTIME now = {};
  now.wYear = 2023, now.wMonth = 11, now.wDay = 14, now.wHour = 22, now.wMinute = 13, now.wSecond = 20;
  QVHeadlessSetWallClock(&now);
  const uint32_t t = 1700000000u;  // 2023-11-14 22:13:20 UTC
  // The cases below sit one second apart, so the faked clock must first be shown to give exactly
  // this second.
  EXPECT_EQ(CQuestionDB::secondsSince1970(), t);
  const auto game = vzpuzzles::GameRecord({CQuestionDB::kDailyBit | 1});
  // Valid means an expiry not before now and a game 0 with at least one reference. These databases
  // hold neither puzzles nor 'aNXT', so validity depends on neither. Three bytes of 0xFF are no
  // expiry, although they would make a late one if padded.
  const struct {
    const char* what;
    std::vector<Record> records;
    bool valid;
  } cases[] = {
      {"expiry now", {{APP_PUZZ_GAM, 0, game}, {APP_PUZZ_EXP, 0, vzpuzzles::U32(t)}}, true},
      {"expired a second ago", {{APP_PUZZ_GAM, 0, game}, {APP_PUZZ_EXP, 0, vzpuzzles::U32(t - 1)}}, false},
      {"no expiry", {{APP_PUZZ_GAM, 0, game}}, false},
      {"short expiry", {{APP_PUZZ_GAM, 0, game}, {APP_PUZZ_EXP, 0, {0xFF, 0xFF, 0xFF}}}, false},
      {"an expiry and no game", {{APP_PUZZ_EXP, 0, vzpuzzles::U32(0xFFFFFFFFu)}}, false},
      {"a game of no puzzle",
       {{APP_PUZZ_GAM, 0, vzpuzzles::GameRecord({})}, {APP_PUZZ_EXP, 0, vzpuzzles::U32(0xFFFFFFFFu)}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    (void)QVFileDelete(save("xMqJ-GOTD.pdb"));
    ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase("xMqJ-GOTD", c.records));
    CQuestionDB db;
    ASSERT_EQ(db.open(), 0);
    EXPECT_EQ(db.gotdValid(), c.valid);
    if (c.valid) {
      // A reset drops it, and leaves an empty database behind.
      ASSERT_EQ(db.resetGotd(), 0);
      EXPECT_FALSE(db.gotdValid());
      EXPECT_EQ(db.database(1)->getResourceSize(APP_PUZZ_NXT, 0), 4);
      EXPECT_EQ(db.database(1)->getResourceSize(APP_PUZZ_EXP, 0), 0);
    }
  }
  // The wall clock and the tick source are shared by the whole process; left set, they would hold
  // time still for the tests that follow.
  QVHeadlessSetWallClock(nullptr);
  QVPlatformSetTickSource(nullptr, nullptr);
}

TEST_F(PuzzleDatabase, TheAlertTextIsWidenedAndCutToItsRecord) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool present;
    std::u16string text;
  } cases[] = {
      {"message", vzpuzzles::Text("HAVE FUN"), true, u"HAVE FUN"},
      {"empty message", vzpuzzles::Text(""), true, u""},
      {"count past the record", {0, 40, 'H', 'I'}, true, u"HI"},
      {"8-bit", {0, 1, 0xE9}, true, u"\u00E9"},
      {"one byte", {5}, false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    (void)QVFileDelete(save("xMqJ-GOTD.pdb"));
    ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase("xMqJ-GOTD", {{APP_PUZZ_ALT, 0, c.bytes}}));
    CQuestionDB db;
    ASSERT_EQ(db.open(), 0);
    // The caller owns the text and frees it as an array. Null means there is no readable message,
    // as for a one-byte record too short for its count; an empty message is an empty string and
    // not null.
    std::unique_ptr<WCHAR[]> text(db.alertText());
    ASSERT_EQ(text != nullptr, c.present);
    if (text) EXPECT_EQ(std::u16string(text.get()), c.text);
  }
}

// Cursor 2 in a game of references 7 to 12.
const uint8_t kState[CQuestionDB::kRecordSize] = {
    0, 2, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0, 12,
};

TEST_F(PuzzleDatabase, SavedStateIsByteExactAndKnowsItsUnusedSlots) {
  auto records = vzpuzzles::FixtureRecords(3);
  records.push_back({APP_PUZZ_GAM, 2, vzpuzzles::GameRecord({13, 14, 15, 16})});
  // The search finds the earliest match, the fixture's own game 2, and leaves the four-puzzle game
  // appended just before. The order matters: erasing first and searching later would remove the
  // new one.
  records.erase(std::find_if(records.begin(), records.end(),
                             [](const Record& r) { return r.type == APP_PUZZ_GAM && r.id == 2; }));
  ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase("xMqJ-Puzzles", records));
  CQuestionDB db;
  ASSERT_EQ(db.open(), 0);
  // A fresh object holds no game: every slot unused.
  uint8_t bytes[CQuestionDB::kRecordSize + 2] = {};
  db.writeRecord(bytes);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(QVUncheckedU32BE(bytes + 2 + 4 * i), 0xFFFFFFFFu);
  (void)PlayGame(db, 0);
  uint8_t newGame = 1;
  EXPECT_EQ(db.nextPuzzle(0, &newGame), 7);
  EXPECT_EQ(db.nextPuzzle(0, &newGame), 8);
  QVStream out = QVStream::Memory(QVSTREAM_WRITEMEM, bytes, sizeof bytes);
  ASSERT_EQ(db.serialise(&out), 0);
  EXPECT_EQ(out.position, CQuestionDB::kRecordSize);
  EXPECT_EQ(std::memcmp(bytes, kState, sizeof kState), 0);

  CQuestionDB back;
  QVStream in = QVStream::Memory(QVSTREAM_READMEM, const_cast<uint8_t*>(kState), sizeof kState);
  ASSERT_EQ(back.serialise(&in), 0);
  EXPECT_EQ(in.position, CQuestionDB::kRecordSize);
  // This object was never opened. With the flag at 0 no game is loaded, and the 9 comes from the
  // restored references alone: cursor 2 points at the third of 7 to 12.
  newGame = 0;
  EXPECT_EQ(back.nextPuzzle(0, &newGame), 9);  // the game goes on at its third puzzle

  // A game of four: its last two slots are stored unused, and a restore stops after four.
  (void)PlayGame(db, 0);
  // The call before played game 2, the last one. The rewind and two more games bring the counter
  // back to it, so the next new game is the game of four again, this time stopped after its first
  // puzzle, 13.
  db.rewind();
  (void)PlayGame(db, 0);
  (void)PlayGame(db, 0);
  newGame = 1;
  EXPECT_EQ(db.nextPuzzle(0, &newGame), 13);
  db.writeRecord(bytes);
  EXPECT_EQ(QVUncheckedU32BE(bytes + 2 + 4 * 4), 0xFFFFFFFFu);
  EXPECT_EQ(QVUncheckedU32BE(bytes + 2 + 4 * 5), 0xFFFFFFFFu);
  QVByteReader r(bytes, CQuestionDB::kRecordSize);
  ASSERT_EQ(back.readRecord(r), 0);
  EXPECT_EQ(back.nextPuzzle(0, &newGame), 14);
  EXPECT_EQ(back.nextPuzzle(0, &newGame), 15);
  EXPECT_EQ(back.nextPuzzle(0, &newGame), 16);
  // The cursor is 4 and not yet 6, so it is the unused slot and not the end of the six that stops
  // the game.
  EXPECT_EQ(back.nextPuzzle(0, &newGame), -1);
}

TEST_F(PuzzleDatabase, DamagedStateAnswersAStatusAndChangesNothing) {
  ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase("xMqJ-Puzzles", vzpuzzles::FixtureRecords(2)));
  std::vector<std::vector<uint8_t>> damaged;
  // Every length from 0 to 25 bytes, each too short for the 26-byte record.
  for (size_t cut = 0; cut < sizeof kState; ++cut) damaged.emplace_back(kState, kState + cut);
  // The values next to the accepted ones are here: 7 follows 6, the cursor of a finished game, and
  // 65534 comes before 65535, which stands for no game.
  for (uint16_t cursor : {7, 9, 100, 65534}) {
    std::vector<uint8_t> b(kState, kState + sizeof kState);
    b[0] = uint8_t(cursor >> 8), b[1] = uint8_t(cursor);
    damaged.push_back(b);
  }
  CQuestionDB db;
  ASSERT_EQ(db.open(), 0);
  uint8_t newGame = 1;
  ASSERT_EQ(db.nextPuzzle(0, &newGame), 1);
  uint8_t before[CQuestionDB::kRecordSize];
  // One puzzle has been taken, so the object holds a real game with its cursor at 1. A reader that
  // stored fields before it had checked them all would change this snapshot.
  db.writeRecord(before);
  for (const auto& bytes : damaged) {
    QVByteReader r(bytes.data(), bytes.size());
    EXPECT_LT(db.readRecord(r), 0) << bytes.size();
    // The same bytes again through the stream, since serialise and readRecord are separate ways in
    // and both must refuse them.
    QVStream in =
        QVStream::Memory(QVSTREAM_READMEM, const_cast<uint8_t*>(bytes.data()), uint16_t(bytes.size()));
    EXPECT_LT(db.serialise(&in), 0);
    uint8_t after[CQuestionDB::kRecordSize];
    db.writeRecord(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << bytes.size();
  }
  // The game goes on at its second puzzle, so the refused restores left both cursor and references
  // usable.
  EXPECT_EQ(db.nextPuzzle(0, &newGame), 2);
  // A restored cursor of 9 leaves a fresh database with no puzzle to give.
  CQuestionDB fresh;
  std::vector<uint8_t> b9(kState, kState + sizeof kState);
  b9[1] = 9;
  QVByteReader r9(b9.data(), b9.size());
  EXPECT_LT(fresh.readRecord(r9), 0);
  EXPECT_EQ(fresh.nextPuzzle(0, nullptr), -1);
  // A cursor of 6 (every reference taken) and of 65535 (no game) read and answer -1.
  for (uint8_t hi : {uint8_t(0), uint8_t(0xFF)}) {
    std::vector<uint8_t> b(kState, kState + sizeof kState);
    // The high byte picks the case: 0 gives cursor 6, and 0xFF gives 0xFFFF, which is 65535.
    b[0] = hi, b[1] = hi ? 0xFF : 6;
    QVByteReader r(b.data(), b.size());
    ASSERT_EQ(db.readRecord(r), 0);
    EXPECT_EQ(db.nextPuzzle(0, nullptr), -1);
  }
}

}  // namespace
