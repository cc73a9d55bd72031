// The puzzle library: the layout field both ways, the board placement, the source checks
// with their file:line messages, the puzzle record against hand-written bytes, and the
// shipped sources themselves.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "content/puzzle/vz_puzzle.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// A board from its four rows, each padded with blanks to its width.
VZBoard BoardOf(const std::array<std::string, 4>& rows) {
  VZBoard b;
  b.fill(' ');
  for (int r = 0; r < 4; ++r) {
    for (size_t i = 0; i < rows[size_t(r)].size() && i < size_t(VZ_BOARD_ROW_WIDTH[r]); ++i)
      b[size_t(VZ_BOARD_ROW_FIRST[r]) + i] = rows[size_t(r)][i];
  }
  return b;
}

std::string Cells(const VZBoard& b) { return std::string(b.begin(), b.end()); }

// What a download stores for a board: its cells up to the last that is not blank.
std::string StoredCells(const VZBoard& b) {
  std::string s = Cells(b);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string Blanks(size_t n) { return std::string(n, ' '); }

QVStatus ReadText(const std::string& text, std::vector<VZPuzzle>* out, std::string* err,
                  const std::string& name = "x.txt") {
  return VZReadPuzzleSource(name, reinterpret_cast<const uint8_t*>(text.data()), text.size(), out, err);
}

}  // namespace

// The grammar's own examples, decoded as the game stores a downloaded puzzle.
TEST(PuzzleLayout, DecodesByTheGridRules) {
  struct Case {
    const char* field;
    std::string cells;  // what the field writes
  } cases[] = {
      {"1CATS3DOGS", "CATS   DOGS"},     // the first skip passes corner 0 without writing
      {"d", Blanks(12)},                 // 13 grid cells, corner 0 among them
      {"1AcB", "A" + Blanks(11) + "B"},  // the skip passes corner 13: B is cell 12
      {"AcB", "A" + Blanks(12) + "B"},   // A is written on the corner, the skip writes 12
      {"10", "0"},                       // '0' is a literal, not a skip
      {"1\"C A\"T", "CAT"},              // quotes and blanks are dropped
      {"ffff", Blanks(52)},              // 60 grid cells, four corners, capped at 52
      {"Afff9", "A" + Blanks(51)},       // counted by cells written: 1 + 43 + 9, capped
      {"", ""},
      {"ef", Blanks(12) + Blanks(14) + Blanks(1)},  // 14 + 15 grid cells: corners 0 and 13
  };
  for (const Case& c : cases) {
    std::string cells;
    ASSERT_EQ(VZDecodeLayout(c.field, &cells), QVSTATUS_OK) << c.field;
    EXPECT_EQ(cells, c.cells) << c.field;
  }
  std::string cells;
  EXPECT_EQ(VZDecodeLayout("ffffA", &cells), QVSTATUS_FAILED) << "a literal past the 52nd cell";
  EXPECT_EQ(VZDecodeLayout(std::string(52, 'A') + "B", &cells), QVSTATUS_FAILED);
  EXPECT_EQ(VZDecodeLayout(std::string(52, 'A'), &cells), QVSTATUS_OK);
}

TEST(PuzzleLayout, EncodesSkipsAroundCornersAndDropsTheTail) {
  struct Case {
    std::array<std::string, 4> rows;
    const char* field;
  } cases[] = {
      {{"CATS   DOGS", "", "", ""}, "1CATS3DOGS"},
      {{"", "", "", ""}, ""},
      {{"", "A", "", ""}, "eA"},                 // 13 + corner 13 = 14
      {{"", "", "", "           Z"}, "fff9Z"},   // 54 blanks split in fifteens
      {{"           Y", "Z", "", ""}, "cY1Z"},   // the corner after row 0 is a skip
      {{"", "", "", "A"}, "ffdA"},               // 43 blanks: 15 + 15 + 13
      {{"", "", "             B", ""}, "ffbB"},  // 41 grid cells before it
      {{"ABCDEFGHIJKL", "MNOPQRSTUVWXYZ", "0!$'-,.?:/+()=", "{}@&#ABCDEFG"},
       "1ABCDEFGHIJKL1MNOPQRSTUVWXYZ0!$'-,.?:/+()=1{}@&#ABCDEFG"},
  };
  for (const Case& c : cases) {
    const VZBoard board = BoardOf(c.rows);
    const std::string field = VZEncodeLayout(board);
    EXPECT_EQ(field, c.field) << c.rows[0] << "|" << c.rows[1] << "|" << c.rows[2] << "|" << c.rows[3];
    std::string cells;
    ASSERT_EQ(VZDecodeLayout(field, &cells), QVSTATUS_OK) << field;
    EXPECT_EQ(cells, StoredCells(board)) << field;
  }
}

TEST(PuzzleBoard, PlacesRowsCentredWithoutSplittingWords) {
  struct Case {
    const char* phrase;
    std::array<std::string, 4> rows;
  } cases[] = {
      // One or two rows: the middle rows; the odd spare cell goes to the right.
      {"CATS", {"", "     CATS", "", ""}},
      {"ABC", {"", "     ABC", "", ""}},
      {"PEANUT BUTTER AND JELLY", {"", "PEANUT BUTTER", "  AND JELLY", ""}},
      {"WALK THE|DOG", {"", "   WALK THE", "     DOG", ""}},
      {"ABCDEFGHIJKLMN ABCDEFGHIJKLMN", {"", "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN", ""}},
      // Three rows: the top three (12, 14, 14).
      {"A PICTURE IS WORTH A THOUSAND WORDS", {"A PICTURE IS", "   WORTH A", "THOUSAND WORDS", ""}},
      {"A|B|C", {"     A", "      B", "      C", ""}},
      // Four rows: all of them.
      {"A|B|C|D", {"     A", "      B", "      C", "     D"}},
      {"ABCDEFGHIJKL ABCDEFGHIJKLMN ABCDEFGHIJKLMN ABCDEFGHIJKL",
       {"ABCDEFGHIJKL", "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN", "ABCDEFGHIJKL"}},
  };
  for (const Case& c : cases) {
    VZBoard board;
    std::string why;
    ASSERT_EQ(VZPlacePuzzle(c.phrase, &board, &why), QVSTATUS_OK) << c.phrase << ": " << why;
    EXPECT_EQ(VZBoardRows(board), VZBoardRows(BoardOf(c.rows))) << c.phrase;
  }
}

TEST(PuzzleBoard, RefusesWhatItCannotPlace) {
  struct Case {
    const char* phrase;
    const char* reason;  // part of the message
  } cases[] = {
      {"", "empty"},
      {"CATS  DOGS", "two blanks"},
      {" CATS", "at the start"},
      {"CATS ", "at the end"},
      {"|CATS", "at the start"},
      {"CATS|", "at the end"},
      {"CATS||DOGS", "empty row"},
      {"CATS |DOGS", "beside a row break"},
      {"CATS| DOGS", "beside a row break"},
      {"Cats", "capitals"},
      {"CATS;DOGS", "';'"},
      {"CAT\"S", "'\"'"},
      {"ROUTE 66", "'6'"},
      {"TAB\tHERE", "byte 0x09"},
      {"CAF\xC9", "byte 0xc9"},
      {"ABCDEFGHIJKLMNO", "does not fit"},    // a word wider than any row
      {"A|B|C|D|E", "does not fit"},          // five rows
      {"ABCDEFGHIJKLM|A|B", "does not fit"},  // three rows, 13 cells on the top row
      {"ABCDEFGHIJKL ABCDEFGHIJKLMN ABCDEFGHIJKLMN ABCDEFGHIJKLM", "does not fit"},
  };
  for (const Case& c : cases) {
    VZBoard board;
    std::string why;
    EXPECT_EQ(VZPlacePuzzle(c.phrase, &board, &why), QVSTATUS_FAILED) << c.phrase;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.phrase << ": " << why;
  }
}

TEST(PuzzleChecks, CategoriesAndTheBonusConsonant) {
  std::string why;
  EXPECT_EQ(VZCheckCategory("FOOD & DRINK", &why), QVSTATUS_OK);
  EXPECT_EQ(VZCheckCategory(std::string(39, 'A'), &why), QVSTATUS_OK);
  for (const std::string& bad :
       {std::string(), std::string(40, 'A'), std::string("CATEGORY NAME"), std::string("A;B"),
        std::string("A\"B"), std::string(" PLACE"), std::string("PLACE "), std::string("CAF\xC9")}) {
    EXPECT_EQ(VZCheckCategory(bad, &why), QVSTATUS_FAILED) << bad;
  }
  VZBoard board;
  EXPECT_EQ(VZCheckPuzzle("THING", "SALT & PEPPER", &board, &why), QVSTATUS_OK) << why;
  EXPECT_EQ(VZCheckPuzzle("THING", "HAY", &board, &why), QVSTATUS_OK) << "Y and H are consonants";
  for (const char* bad : {"SALT", "TEA", "A LOT", "NO!"}) {
    EXPECT_EQ(VZCheckPuzzle("THING", bad, &board, &why), QVSTATUS_FAILED) << bad;
    EXPECT_NE(why.find("RSTLNE"), std::string::npos) << why;
  }
}

TEST(PuzzleSources, ReadsCategoriesCommentsAndLines) {
  const std::string text =
      "# the first file\r\n"
      "\n"
      "category: FOOD & DRINK   \r\n"
      "PEANUT BUTTER|SANDWICH\r\n"
      "   # an indented comment\n"
      "category:PLACE\n"
      "BUS STOP\n"
      "   \n"
      "CORNER SHOP";  // no line end at the end
  std::vector<VZPuzzle> puzzles;
  std::string err;
  ASSERT_EQ(ReadText(text, &puzzles, &err), QVSTATUS_OK) << err;
  ASSERT_EQ(puzzles.size(), 3u);
  EXPECT_EQ(puzzles[0].category, "FOOD & DRINK");
  EXPECT_EQ(puzzles[0].phrase, "PEANUT BUTTER|SANDWICH");
  EXPECT_EQ(puzzles[0].line, 4);
  EXPECT_EQ(VZBoardRows(puzzles[0].board)[1], "PEANUT BUTTER ");
  EXPECT_EQ(VZBoardRows(puzzles[0].board)[2], "   SANDWICH   ");
  EXPECT_EQ(puzzles[1].category, "PLACE");
  EXPECT_EQ(puzzles[1].line, 7);
  EXPECT_EQ(puzzles[2].phrase, "CORNER SHOP");
  EXPECT_EQ(puzzles[2].line, 9);
  EXPECT_EQ(puzzles[2].file, "x.txt");
}

TEST(PuzzleSources, NameFileAndLineOfTheFirstFault) {
  struct Case {
    std::string text;
    const char* message;  // the start of the message
  } cases[] = {
      {"BUS STOP\n", "x.txt:1: a puzzle before the first"},
      {"category: PLACE\nBUS STOP\nbus stop\n", "x.txt:3: 'b' is not a board character"},
      {"category: PLACE\n\nBUS  STOP\n", "x.txt:3: two blanks"},
      {"category: PLACE\nBUS STOP \n", "x.txt:2: a blank at the end"},
      {"category: CATEGORY NAME\nBUS STOP\n", "x.txt:1: the category \"CATEGORY NAME\""},
      {"category:\nBUS STOP\n", "x.txt:1: a category has 1 to 39"},
      {"category: " + std::string(40, 'X') + "\n", "x.txt:1: a category has 1 to 39"},
      {"category: PLACE\nSTREET\n", "x.txt:2: \"STREET\" has no consonant"},
      {"category: PLACE\nBUS STOP\ncategory: THING\nBUS|STOP\n",
       "x.txt:4: \"BUS|STOP\" is there already, at x.txt:2"},
      {"category: PLACE\nA VERY LONG WAY FROM HOME AND FAR AWAY ACROSS THE SEA\n", "x.txt:2: \"A VERY"},
      {"category: PLACE\r\nNO\rWAY\r\n", "x.txt:2: byte 0x0d"},
  };
  for (const Case& c : cases) {
    std::vector<VZPuzzle> puzzles;
    std::string err;
    EXPECT_EQ(ReadText(c.text, &puzzles, &err), QVSTATUS_FAILED) << c.text;
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << "got: " << err;
  }
}

TEST(PuzzleSources, ReadsAFolderInNameOrderAndFindsDuplicatesAcrossFiles) {
  const std::string dir = vztest::MakeTempDir("puzzles");
  ASSERT_TRUE(vztest::WriteFile(dir + "/b.txt", "category: THING\nHAMMER\n"));
  ASSERT_TRUE(vztest::WriteFile(dir + "/a.txt", "category: PLACE\nBUS STOP\n"));
  ASSERT_TRUE(vztest::WriteFile(dir + "/notes.md", "not a source\n"));
  std::vector<VZPuzzle> puzzles;
  std::string err;
  ASSERT_EQ(VZReadPuzzleFolder(dir, &puzzles, &err), QVSTATUS_OK) << err;
  ASSERT_EQ(puzzles.size(), 2u);
  EXPECT_EQ(puzzles[0].phrase, "BUS STOP");
  EXPECT_EQ(puzzles[0].file, dir + "/a.txt");
  EXPECT_EQ(puzzles[1].phrase, "HAMMER");

  ASSERT_TRUE(vztest::WriteFile(dir + "/c.txt", "# again\ncategory: EVENT\nBUS STOP\n"));
  puzzles.clear();
  EXPECT_EQ(VZReadPuzzleFolder(dir, &puzzles, &err), QVSTATUS_FAILED);
  EXPECT_EQ(err, dir + "/c.txt:3: \"BUS STOP\" is there already, at " + dir + "/a.txt:2");

  const std::string empty = vztest::MakeTempDir("puzzles-empty");
  ASSERT_TRUE(vztest::WriteFile(empty + "/a.txt", "# nothing yet\ncategory: PLACE\n"));
  puzzles.clear();
  EXPECT_EQ(VZReadPuzzleFolder(empty, &puzzles, &err), QVSTATUS_FAILED);
  EXPECT_NE(err.find("no puzzle"), std::string::npos) << err;
  EXPECT_EQ(VZReadPuzzleFolder(empty + "/missing", &puzzles, &err), QVSTATUS_NOTFOUND);
  vztest::RemoveTree(dir);
  vztest::RemoveTree(empty);
}

// The stored puzzle, written out by hand: L, the category, 52, the cells, zeros after them.
TEST(PuzzleRecord, MatchesHandWrittenBytesAndReadsBack) {
  std::vector<uint8_t> want = {0,   7,   'A', 'N', 'I', 'M', 'A', 'L', 'S', 0,   52,
                               'C', 'A', 'T', 'S', ' ', ' ', ' ', 'D', 'O', 'G', 'S'};
  want.resize(63, 0);
  std::vector<uint8_t> record;
  ASSERT_EQ(VZPuzzleRecord("ANIMALS", "1CATS3DOGS", &record), QVSTATUS_OK);
  EXPECT_EQ(record.size(), 63u);
  EXPECT_EQ(record, want);
  EXPECT_EQ(VZPuzzleRecord("ANIMALS", "ffffA", &record), QVSTATUS_FAILED);

  std::string category, cells;
  ASSERT_EQ(VZParsePuzzleRecord(want.data(), want.size(), &category, &cells), QVSTATUS_OK);
  EXPECT_EQ(category, "ANIMALS");
  EXPECT_EQ(cells, std::string("CATS   DOGS") + std::string(41, '\0'));

  // Short, over-long and miscounted records read as damaged.
  std::vector<uint8_t> longer = want, miscounted = want, overlong = want;
  longer.push_back(0);
  miscounted[10] = 51;
  overlong[1] = 200;  // a category running past the record
  for (size_t n = 0; n < want.size(); ++n)
    EXPECT_EQ(VZParsePuzzleRecord(want.data(), n, &category, &cells), QVSTATUS_NODATA) << n;
  for (const auto* bad : {&longer, &miscounted, &overlong})
    EXPECT_EQ(VZParsePuzzleRecord(bad->data(), bad->size(), &category, &cells), QVSTATUS_NODATA);
}

// The shipped sources: every one reads and checks, the twelve categories each hold 30, and
// every board survives the layout field as a download stores it.
TEST(PuzzleSources, ShippedSourcesHoldTheTwelveCategories) {
  std::vector<VZPuzzle> puzzles;
  std::string err;
  ASSERT_EQ(VZReadPuzzleFolder(std::string(VZ_SOURCE_DIR) + "/content/src/puzzles", &puzzles, &err),
            QVSTATUS_OK)
      << err;
  EXPECT_GE(puzzles.size(), 500u);
  const std::set<std::string> twelve = {
      "PHRASE",       "THING", "THINGS",           "PLACE",    "ON THE MAP",     "OCCUPATION", "FOOD & DRINK",
      "LIVING THING", "EVENT", "AROUND THE HOUSE", "ACTIVITY", "SPORT & LEISURE"};
  std::map<std::string, int> counts;
  for (const VZPuzzle& p : puzzles) {
    ++counts[p.category];
    const std::string field = VZEncodeLayout(p.board);
    std::string cells;
    ASSERT_EQ(VZDecodeLayout(field, &cells), QVSTATUS_OK) << p.phrase;
    EXPECT_EQ(cells, StoredCells(p.board)) << p.phrase;
    EXPECT_EQ(field.find_first_of(";\"\r\n"), std::string::npos) << p.phrase;
  }
  for (const auto& [category, n] : counts) EXPECT_TRUE(twelve.count(category)) << category;
  for (const std::string& c : twelve) EXPECT_GE(counts[c], 30) << c;
}
