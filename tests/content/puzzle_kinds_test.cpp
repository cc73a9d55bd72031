// The packing tool's "puzzles" kind: the records it writes against hand-written bytes, the
// games it groups, its refusals, the dump of every puzzle record kind, and the starter
// database the build puts in place, read back through the runtime.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "base/qv_bytes.h"
#include "content/puzzle/vz_puzzle.h"
#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_pdb_read.h"
#include "core/qv_database.h"
#include "platform/qv_file.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// Packs small hand-made sources into puzzle databases and checks the result record by record. Pack
// writes the sources and a manifest into a temporary folder and builds an image in memory; Find,
// Games and CategoryOf then take that image apart, and ExpectSoundGames checks its games against
// the two count records. Sources have to be written before build is called, because the build
// reads them from disk. RunTool covers what the in-process path cannot: exit codes, printed output
// and whether a file is left behind. The last test applies the same helpers to the database the
// build ships.
constexpr uint32_t kPuz = QV_CODE("aPUZ"), kPct = QV_CODE("aPCT"), kGam = QV_CODE("aGAM"),
                   kNxt = QV_CODE("aNXT");

// Runs vzpack through the shell and returns its exit code, or -1 if it did not exit normally. The
// arguments reach the shell as written, so a path in them needs to be free of blanks.
int RunTool(const std::string& args, std::string* output) {
  const std::string dir = vztest::MakeTempDir("vzpack-out");
  const std::string out = dir + "/out.txt";
  int rc =
      std::system((std::string(VZ_BINARY_DIR) + "/bin/vzpack " + args + " > '" + out + "' 2>&1").c_str());
  // The log sits in the temporary folder, so it has to be read before the folder is removed.
  vztest::ReadFile(out, output);
  vztest::RemoveTree(dir);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Returns a pointer into img.entries, or null if no record has this type and id. The pointer is
// good only while the image lives and its entries are not added to.
const QVPdbImageEntry* Find(const QVPdbImage& img, uint32_t type, uint16_t id) {
  for (const auto& e : img.entries)
    if (e.type == type && e.id == id) return &e;
  return nullptr;
}

// A folder of sources and a manifest over it; builds in-process.
struct Pack {
  // Each Pack has its own folder, removed by the destructor, so anything the test reads from disk
  // must be read while the Pack is in scope.
  std::string root = vztest::MakeTempDir("puzzle-kind");
  Pack() { std::filesystem::create_directories(root + "/src"); }
  ~Pack() { vztest::RemoveTree(root); }
  void source(const std::string& name, const std::string& text) {
    EXPECT_TRUE(vztest::WriteFile(root + "/src/" + name, text));
  }
  // item is the rest of the resource's JSON object after its kind, so it must hold at least one
  // member. A test passes its own item or type to put a fault in the manifest.
  bool build(QVPdbImage* img, std::string* err, const std::string& item = R"("dir": "src", "seed": 1)",
             const char* type = "PUZZ") {
    // The manifest is written anew on each call, so one Pack can build several times with
    // different seeds over the same sources.
    EXPECT_TRUE(vztest::WriteFile(root + "/m.json", std::string(R"({"name": "xMqJ-Puzzles", "type": ")") +
                                                        type + R"(", "creator": "xMqJ", "resources": [
                                                        {"kind": "puzzles", )" +
                                                        item + "}]}"));
    return VZBuildFromManifest(root + "/m.json", root + "/out.pdb", img, err);
  }
};

// The games of an image: their references, read back.
std::vector<std::vector<uint32_t>> Games(const QVPdbImage& img) {
  std::vector<std::vector<uint32_t>> games;
  // Game ids run from 0 without a gap: the first missing id ends the walk, and a game stored after
  // a gap would not be seen.
  for (uint16_t g = 0;; ++g) {
    const QVPdbImageEntry* e = Find(img, kGam, g);
    if (!e) break;
    QVByteReader r(e->data.data(), e->data.size());
    // A game record is a big-endian 16-bit count followed by that many 32-bit references. The
    // count sizes the vector, and the loop then overwrites its zeros.
    std::vector<uint32_t> refs(r.u16be());
    for (uint32_t& ref : refs) ref = r.u32be();
    // The record must end exactly at the last reference: a short one fails ok(), and a long one
    // leaves bytes remaining.
    EXPECT_TRUE(r.ok() && r.remaining() == 0) << "aGAM " << g;
    games.push_back(refs);
  }
  return games;
}

std::string CategoryOf(const QVPdbImage& img, uint32_t ref) {
  // The cast keeps the low 16 bits, which are the puzzle's record id, so a flag in bit 31 does not
  // disturb the lookup. A missing or damaged puzzle gives "?", which then counts as a category of
  // its own.
  const QVPdbImageEntry* e = Find(img, kPuz, uint16_t(ref));
  std::string category, cells;
  if (!e || VZParsePuzzleRecord(e->data.data(), e->data.size(), &category, &cells) != QVSTATUS_OK) return "?";
  return category;
}

// Every game holds six different puzzles of the pack (bit 31 clear), no puzzle in two games,
// and 'aNXT' counts the games.
void ExpectSoundGames(const QVPdbImage& img, size_t puzzleCount) {
  const auto games = Games(img);
  // Whole games only: 25 puzzles make 4 games and leave one puzzle out.
  EXPECT_EQ(games.size(), puzzleCount / 6);
  std::set<uint32_t> used;
  for (const auto& g : games) {
    EXPECT_EQ(g.size(), 6u);
    for (uint32_t ref : g) {
      EXPECT_GE(ref, 1u);
      // The upper bound also proves bit 31 clear, since a reference with it set would be far above
      // any 16-bit puzzle count.
      EXPECT_LE(ref, puzzleCount);
      EXPECT_TRUE(used.insert(ref).second) << "puzzle " << ref << " in two games";
    }
  }
  const QVPdbImageEntry* next = Find(img, kNxt, 0);
  ASSERT_NE(next, nullptr);
  // Two big-endian 16-bit numbers: the count of games, then the next game to play, which starts at
  // 0. Four games give 0, 4, 0, 0.
  EXPECT_EQ(next->data, (std::vector<uint8_t>{uint8_t(games.size() >> 8), uint8_t(games.size()), 0, 0}));
  const QVPdbImageEntry* pct = Find(img, kPct, 0);
  ASSERT_NE(pct, nullptr);
  // This counts every puzzle in the pack, including those left out of the games.
  EXPECT_EQ(pct->data, (std::vector<uint8_t>{uint8_t(puzzleCount >> 8), uint8_t(puzzleCount)}));
}

// Takes at most 14 puzzles per category, the length of kWords. The letter differs between
// categories, so no phrase occurs twice, which the source reader would refuse; the B and X of BOX
// give each phrase a consonant outside RSTLNE.
std::string Sources(const std::map<std::string, int>& perCategory) {
  // Distinct puzzles: a category's letter and a count in words, e.g. "BOX ONE", "BOX TWO".
  static const char* const kWords[] = {"ONE",   "TWO",  "THREE", "FOUR",   "FIVE",   "SIX",      "SEVEN",
                                       "EIGHT", "NINE", "TEN",   "ELEVEN", "TWELVE", "THIRTEEN", "FOURTEEN"};
  std::string text;
  int c = 0;
  for (const auto& [category, n] : perCategory) {
    text += "category: " + category + "\n";
    for (int i = 0; i < n; ++i) text += std::string("BOX ") + char('B' + c) + " " + kWords[i] + "\n";
    ++c;
  }
  return text;
}

}  // namespace

TEST(PuzzleKind, WritesTheRecordsADownloadWrites) {
  Pack p;
  p.source("a.txt", "category: ANIMALS\nCATS DOGS\n" + Sources({{"X", 5}}));
  QVPdbImage img;
  std::string err;
  ASSERT_TRUE(p.build(&img, &err)) << err;
  EXPECT_EQ(img.header.type, QV_CODE("PUZZ"));
  EXPECT_EQ(img.header.creator, QV_CODE("xMqJ"));
  // "CATS DOGS" on the second row, centred: sent as f1CATS1DOGS, stored as its 23 cells.
  std::vector<uint8_t> want = {0, 7, 'A', 'N', 'I', 'M', 'A', 'L', 'S', 0, 52};
  // The top row's 12 cells are blank, and 9 letters in a row of 14 leave 5 spare, 2 of them on the
  // left: 12 + 2 = 14.
  want.insert(want.end(), 14, ' ');
  for (char c : std::string("CATS DOGS")) want.push_back(uint8_t(c));
  // The full size is 2 + 7 + 2 + 52 = 63 bytes. The cells after the last letter are zeros, not
  // blanks.
  want.resize(63, 0);
  const QVPdbImageEntry* first = Find(img, kPuz, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->data, want);
  ASSERT_NE(Find(img, kPuz, 6), nullptr);
  EXPECT_EQ(Find(img, kPuz, 7), nullptr);
  EXPECT_EQ(Find(img, kPuz, 0), nullptr) << "puzzle ids start at 1";
  ExpectSoundGames(img, 6);
  // Six puzzles, and one record each of aPCT, aGAM and aNXT.
  EXPECT_EQ(img.entries.size(), 6u + 3u);
}

TEST(PuzzleKind, GroupsGamesWithoutARepeatedCategoryWherethePoolAllows) {
  struct Case {
    std::map<std::string, int> pool;
    int maxRepeat;  // the most puzzles of one category in one game
  } cases[] = {
      {{{"A", 2}, {"B", 2}, {"C", 2}, {"D", 2}, {"E", 2}, {"F", 2}}, 1},
      {{{"A", 4}, {"B", 4}, {"C", 4}, {"D", 4}, {"E", 4}, {"F", 4}, {"G", 1}}, 1},  // one left out
      {{{"A", 7}, {"B", 3}, {"C", 3}, {"D", 2}, {"E", 2}, {"F", 2}, {"G", 1}},
       2},                                   // A keeps 5 of 18: twice in two games
      {{{"A", 7}, {"B", 6}}, 3},             // two categories
      {{{"A", 14}, {"B", 2}, {"C", 2}}, 5},  // 14 in three games: 5, 5, 4
  };
  for (const Case& c : cases) {
    int total = 0;
    for (const auto& [name, n] : c.pool) total += n;
    for (uint32_t seed : {1u, 2u, 77u}) {
      Pack p;
      p.source("s.txt", Sources(c.pool));
      QVPdbImage img;
      std::string err;
      ASSERT_TRUE(p.build(&img, &err, R"("dir": "src", "seed": )" + std::to_string(seed))) << err;
      ExpectSoundGames(img, size_t(total));
      int worst = 0;
      for (const auto& g : Games(img)) {
        std::map<std::string, int> seen;
        // Counts each category within one game and keeps the highest count over all games of the
        // image.
        for (uint32_t ref : g) worst = std::max(worst, ++seen[CategoryOf(img, ref)]);
      }
      // Equality, not a limit: a lower figure would mean the pool was miscounted, a higher one
      // that the grouping or the choice of left-out puzzles was poor. With 7 and 6 puzzles, 3 is
      // reached only if the one left out comes from the larger category.
      EXPECT_EQ(worst, c.maxRepeat) << "pool of " << total << ", seed " << seed;
    }
  }
}

TEST(PuzzleKind, SameSeedSameDatabase) {
  Pack p;
  p.source("s.txt", Sources({{"A", 6}, {"B", 6}, {"C", 6}, {"D", 6}, {"E", 6}, {"F", 6}}));
  QVPdbImage a, b, c;
  std::string err;
  ASSERT_TRUE(p.build(&a, &err, R"("dir": "src", "seed": 5)")) << err;
  ASSERT_TRUE(p.build(&b, &err, R"("dir": "src", "seed": 5)")) << err;
  ASSERT_TRUE(p.build(&c, &err, R"("dir": "src", "seed": 6)")) << err;
  EXPECT_EQ(Games(a), Games(b));
  EXPECT_NE(Games(a), Games(c));
  // Every game mixes the six categories, and round one is not always the same one.
  std::set<std::string> firstRounds;
  // A game's first reference is its first round.
  for (const auto& g : Games(a)) firstRounds.insert(CategoryOf(a, g[0]));
  EXPECT_GT(firstRounds.size(), 1u);
}

TEST(PuzzleKind, RefusesBadSourcesAndManifests) {
  // Each row puts its fault in the source, the item or the type. The bad puzzle's source is also
  // short of six puzzles, so the line fault has to be reported before the count.
  struct Case {
    const char* what;
    std::string source;
    std::string item;
    const char* type;
    const char* message;
  } cases[] = {
      {"a bad puzzle", "category: X\nBOX ONE\nBOX  TWO\n", R"("dir": "src")", "PUZZ",
       "/src/s.txt:3: two blanks"},
      {"too few puzzles", Sources({{"X", 5}}), R"("dir": "src")", "PUZZ", "5 puzzles"},
      {"a missing folder", Sources({{"X", 6}}), R"("dir": "nowhere")", "PUZZ", "cannot read the folder"},
      {"no folder named", Sources({{"X", 6}}), R"("seed": 1)", "PUZZ", "\"dir\""},
      {"a bad seed", Sources({{"X", 6}}), R"("dir": "src", "seed": -1)", "PUZZ", "\"seed\""},
      {"an unknown key", Sources({{"X", 6}}), R"("dir": "src", "shuffle": 1)", "PUZZ", "\"shuffle\""},
      {"another database type", Sources({{"X", 6}}), R"("dir": "src")", "QRES", "'PUZZ'"},
  };
  for (const Case& c : cases) {
    Pack p;
    p.source("s.txt", c.source);
    QVPdbImage img;
    std::string err;
    EXPECT_FALSE(p.build(&img, &err, c.item, c.type)) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
  }
  // The tool writes nothing for a bad source.
  Pack p;
  p.source("s.txt", "category: X\nbox\n");
  QVPdbImage img;
  std::string err, log;
  // This call also writes the m.json that the tool reads next.
  ASSERT_FALSE(p.build(&img, &err));
  EXPECT_EQ(RunTool("build " + p.root + "/m.json " + p.root + "/out.pdb", &log), 1);
  EXPECT_NE(log.find("s.txt:2: 'b'"), std::string::npos) << log;
  EXPECT_FALSE(QVFileExists(p.root + "/out.pdb"));
}

TEST(PuzzleKind, DumpDecodesEveryPuzzleRecord) {
  Pack p;
  p.source("a.txt", "category: ANIMALS\nCATS DOGS\n" + Sources({{"X", 5}}));
  QVPdbImage img;
  std::string err, out;
  ASSERT_TRUE(p.build(&img, &err)) << err;
  // The game of the day's records, as a download writes them.
  ASSERT_TRUE(VZAddResource(&img, QV_CODE("aALT"), 0, {0, 5, 'H', 'e', 'l', 'l', 'o'}, &err));
  // 0x6553F100 is 1700000000, the expiry the dump is expected to print.
  ASSERT_TRUE(VZAddResource(&img, QV_CODE("aEXP"), 0, {0x65, 0x53, 0xF1, 0x00}, &err));
  // Two references, 3 and 4, the first with bit 31 set, which the dump shows as gotd. The aNXT
  // record was built earlier, so it still says 1 game.
  ASSERT_TRUE(VZAddResource(&img, kGam, 1, {0, 2, 0x80, 0, 0, 3, 0, 0, 0, 4}, &err));
  const std::string path = p.root + "/d.pdb";
  ASSERT_TRUE(VZWriteDatabase(path, img, &err)) << err;
  ASSERT_EQ(RunTool("dump " + path, &out), 0) << out;
  for (const char* want : {"aPUZ 1, 63 bytes", "    category \"ANIMALS\"\n", "    |              |\n",
                           "    |  CATS DOGS   |\n", "aPCT 0, 2 bytes", "    6 puzzles\n",
                           "    1 game, next game 0\n", "    6 puzzles:", "    2 puzzles: gotd 3 4\n",
                           "    text \"Hello\"\n", "    expires 1700000000 (2023-11-14 22:13:20 UTC)\n"})
    EXPECT_NE(out.find(want), std::string::npos) << "missing \"" << want << "\" in\n" << out;

  // Records whose length or inner counts do not agree, such as a game that announces two
  // references and holds one.
  struct Bad {
    uint32_t type;
    std::vector<uint8_t> data;
  } bad[] = {
      {kPuz, {0, 7, 'A'}},
      {kPuz, std::vector<uint8_t>(63, 0)},  // a cell count of 0
      {kPct, {0}},
      {kNxt, {0, 1, 0}},
      {kGam, {0, 2, 0, 0, 0, 1}},
      {QV_CODE("aALT"), {0, 9, 'x'}},
      {QV_CODE("aEXP"), {1, 2, 3, 4, 5}},
  };
  for (const Bad& b : bad) {
    // A fresh image for each record, so the exit code and the DAMAGED mark can come only from that
    // one.
    QVPdbImage d = VZNewResourceImage("xMqJ-Puzzles", QV_CODE("PUZZ"), QV_CODE("xMqJ"));
    ASSERT_TRUE(VZAddResource(&d, b.type, 9, b.data, &err));
    ASSERT_TRUE(VZWriteDatabase(path, d, &err)) << err;
    EXPECT_EQ(RunTool("dump " + path, &out), 1) << out;
    EXPECT_NE(out.find("DAMAGED"), std::string::npos) << out;
  }
}

// The database the build ships: every source puzzle in order, its games, read back through
// the runtime's own resource database.
TEST(BuiltContent, StarterPuzzleDatabaseHoldsEverySourcePuzzle) {
  const std::string shipped = std::string(VZ_BINARY_DIR) + "/share/vantaro-zelvo/puzzles/xMqJ-Puzzles.pdb";
  ASSERT_TRUE(QVFileExists(shipped)) << "the content target builds it";
  std::vector<VZPuzzle> puzzles;
  std::string err;
  ASSERT_EQ(VZReadPuzzleFolder(std::string(VZ_SOURCE_DIR) + "/content/src/puzzles", &puzzles, &err),
            QVSTATUS_OK)
      << err;
  QVPdbImage img;
  ASSERT_TRUE(VZReadDatabase(shipped, &img, &err)) << err;
  EXPECT_EQ(std::u16string(img.header.name), u"xMqJ-Puzzles");
  for (size_t i = 0; i < puzzles.size(); ++i) {
    std::vector<uint8_t> want;
    // The expected record is rebuilt from the source through the layout field, so the comparison
    // covers the category, the placement and the zero tail. Source i has record id i + 1.
    ASSERT_EQ(VZPuzzleRecord(puzzles[i].category, VZEncodeLayout(puzzles[i].board), &want), QVSTATUS_OK);
    const QVPdbImageEntry* e = Find(img, kPuz, uint16_t(i + 1));
    ASSERT_NE(e, nullptr) << i + 1;
    EXPECT_EQ(e->data, want) << puzzles[i].phrase;
  }
  EXPECT_EQ(Find(img, kPuz, uint16_t(puzzles.size() + 1)), nullptr);
  ExpectSoundGames(img, puzzles.size());
  for (const auto& g : Games(img)) {
    std::set<std::string> categories;
    for (uint32_t ref : g) categories.insert(CategoryOf(img, ref));
    EXPECT_EQ(categories.size(), 6u) << "a shipped game repeats a category";
  }

  vztest::ScopedTestDirs dirs("starter");
  std::string bytes;
  ASSERT_TRUE(vztest::ReadFile(shipped, &bytes));
  // The runtime opens a database by name, so the shipped file is copied into the save folder of
  // the test directories first.
  ASSERT_TRUE(vztest::WriteFile(dirs.saveDir() + "/xMqJ-Puzzles.pdb", bytes));
  CQVResourceDatabaseWin32 db;
  // The creator comes before the type here, the reverse of VZNewResourceImage.
  ASSERT_EQ(db.open(u"xMqJ-Puzzles", QV_CODE("xMqJ"), QV_CODE("PUZZ"), 0, 0), QVSTATUS_OK);
  // 56 is the fixed part of a puzzle record: two 2-byte lengths and 52 cells.
  EXPECT_EQ(db.getResourceSize(kPuz, 1), 56 + puzzles[0].category.size());
  // 2 bytes of count and six 4-byte references.
  EXPECT_EQ(db.getResourceSize(kGam, 0), 26);
  EXPECT_EQ(db.getResourceSize(kNxt, 0), 4);
  ASSERT_EQ(db.close(), QVSTATUS_OK);
}
