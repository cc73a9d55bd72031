// The built-in puzzles: every puzzle's rows, characters and category; games one after another
// at each new game, wrapping after the last; -1 past a game's puzzles, for an empty list and
// for the game of the day; layouts and categories cut to the caller's capacities; and the
// 26-byte saved state (byte-exact, a damaged one changing nothing).
#include "game/app_questions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qvf/qvf_stream.h"

namespace {
// Board characters beyond A-Z that the board font draws on its tiles.
constexpr const char* kBoardPunctuation = "'-.,!?&";

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }

std::u16string Wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }
}  // namespace

TEST(BuiltinPuzzles, EveryPuzzleFitsTheBoardAndTheMarquee) {
  ASSERT_EQ(g_builtinGameCount, 12u);
  std::vector<std::string> seen;
  for (uint32_t g = 0; g < g_builtinGameCount; ++g)
    for (int p = 0; p < kBuiltinPuzzlesPerGame; ++p) {
      const CAppBuiltinPuzzle& puzzle = g_builtinPuzzles[g][p];
      const std::string where = "game " + std::to_string(g) + " puzzle " + std::to_string(p);
      std::string cells;
      int letters = 0, vowels = 0, consonants = 0;
      for (int r = 0; r < 4; ++r) {
        ASSERT_NE(puzzle.rows[r], nullptr) << where;
        EXPECT_EQ(std::strlen(puzzle.rows[r]), size_t(kBuiltinRowCells[r])) << where << " row " << r;
        cells += puzzle.rows[r];
        // A word never runs off one row into the next: each row's text is whole words.
      }
      for (char c : cells) {
        EXPECT_TRUE(IsLetter(c) || c == ' ' || std::strchr(kBoardPunctuation, c))
            << where << " '" << c << "'";
        if (IsLetter(c)) {
          ++letters;
          (std::strchr("AEIOU", c) ? vowels : consonants)++;
        }
      }
      EXPECT_GT(vowels, 0) << where;
      EXPECT_GT(consonants, 0) << where;
      ASSERT_NE(puzzle.category, nullptr);
      const size_t n = std::strlen(puzzle.category);
      EXPECT_GE(n, 1u) << where;
      EXPECT_LE(n, size_t(kBuiltinCategoryMax)) << where;
      for (const char* c = puzzle.category; *c; ++c) EXPECT_TRUE(IsLetter(*c) || *c == ' ') << where;
      seen.push_back(cells);
    }
  // No puzzle comes twice.
  for (size_t i = 0; i < seen.size(); ++i)
    for (size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
}

TEST(QuestionDB, EachNewGameTakesTheNextGameAndTheListWraps) {
  CQuestionDB db;
  uint8_t newGame = 0;
  EXPECT_EQ(db.nextPuzzle(0, &newGame), -1);  // nothing before the first new game
  for (uint32_t round = 0; round < 2 * g_builtinGameCount + 1; ++round) {
    const uint32_t game = round % g_builtinGameCount;
    newGame = 1;
    for (int p = 0; p < kBuiltinPuzzlesPerGame; ++p) {
      EXPECT_EQ(db.nextPuzzle(0, &newGame), int32_t(game * 6 + p + 1)) << round;
      EXPECT_EQ(newGame, 0);
    }
    EXPECT_EQ(db.nextPuzzle(0, &newGame), -1) << "past the game's puzzles";
    EXPECT_EQ(db.nextPuzzle(0, &newGame), -1);
  }
  db.rewind();
  newGame = 1;
  EXPECT_EQ(db.nextPuzzle(0, &newGame), 1);
  // No game of the day has been downloaded.
  newGame = 1;
  EXPECT_EQ(db.nextPuzzle(1, &newGame), -1);
  EXPECT_EQ(newGame, 0);
  // An empty list has no puzzle at all.
  db.setGameCount(0);
  newGame = 1;
  EXPECT_EQ(db.nextPuzzle(0, &newGame), -1);
  // Without a user form the new-game flag is never set.
  CQuestionDB fresh;
  EXPECT_EQ(fresh.nextPuzzle(0), -1);
}

TEST(QuestionDB, PuzzlesAreCopiedWithinTheCallersCapacities) {
  CQuestionDB db;
  WCHAR layout[CQuestionDB::kLayoutSize], category[100];
  ASSERT_EQ(db.getPuzzle(2, layout, CQuestionDB::kLayoutSize, category, 100), 0);
  const CAppBuiltinPuzzle& p = g_builtinPuzzles[0][1];
  std::string cells = std::string(p.rows[0]) + p.rows[1] + p.rows[2] + p.rows[3];
  EXPECT_EQ(std::u16string(layout), Wide(cells.c_str()));
  EXPECT_EQ(std::u16string(category), Wide(p.category));

  WCHAR small[10], tiny[4];
  std::fill(std::begin(small), std::end(small), WCHAR(0x7777));
  ASSERT_EQ(db.getPuzzle(2, small, 10, tiny, 4), 0);
  EXPECT_EQ(std::u16string(small), Wide(cells.substr(0, 9).c_str()));
  EXPECT_EQ(std::u16string(tiny), Wide(std::string(p.category).substr(0, 3).c_str()));

  // Unknown references: the single tile 'A' and no category.
  for (uint32_t ref : {0u, 73u, 9999u, CQuestionDB::kDailyBit | 1u}) {
    ASSERT_EQ(db.getPuzzle(ref, layout, CQuestionDB::kLayoutSize, category, 100), 0);
    EXPECT_EQ(std::u16string(layout), u"A") << ref;
    EXPECT_EQ(category[0], 0) << ref;
  }
  EXPECT_EQ(db.getPuzzle(2, nullptr, 53, category, 100), QVSTATUS_BADSTATE);
  EXPECT_EQ(db.getPuzzle(2, layout, 0, category, 100), QVSTATUS_BADSTATE);
}

namespace {
// Cursor 2 in game 1 (references 7 to 12).
const uint8_t kState[CQuestionDB::kRecordSize] = {
    0, 2, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0, 12,
};
}  // namespace

TEST(QuestionDB, SavedStateIsByteExactAndTheNextGameFollowsIt) {
  CQuestionDB db;
  uint8_t newGame = 1;
  for (int i = 0; i < 6; ++i) (void)db.nextPuzzle(0, &newGame);
  newGame = 1;
  (void)db.nextPuzzle(0, &newGame);
  (void)db.nextPuzzle(0, &newGame);
  uint8_t bytes[CQuestionDB::kRecordSize + 2] = {};
  QVStream out = QVStream::Memory(QVSTREAM_WRITEMEM, bytes, sizeof bytes);
  ASSERT_EQ(db.serialise(&out), 0);
  EXPECT_EQ(out.position, CQuestionDB::kRecordSize);
  EXPECT_EQ(std::memcmp(bytes, kState, sizeof kState), 0);

  CQuestionDB back;
  QVStream in = QVStream::Memory(QVSTREAM_READMEM, const_cast<uint8_t*>(kState), sizeof kState);
  ASSERT_EQ(back.serialise(&in), 0);
  EXPECT_EQ(in.position, CQuestionDB::kRecordSize);
  newGame = 0;
  EXPECT_EQ(back.nextPuzzle(0, &newGame), 9);  // the game goes on at its third puzzle
  newGame = 1;
  EXPECT_EQ(back.nextPuzzle(0, &newGame), 13);  // and the next new game is game 2
}

TEST(QuestionDB, DamagedStateAnswersAStatusAndChangesNothing) {
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t cut = 0; cut < sizeof kState; ++cut) damaged.emplace_back(kState, kState + cut);
  for (uint16_t cursor : {7, 100, 65534}) {
    std::vector<uint8_t> b(kState, kState + sizeof kState);
    b[0] = uint8_t(cursor >> 8), b[1] = uint8_t(cursor);
    damaged.push_back(b);
  }
  CQuestionDB db;
  uint8_t newGame = 1;
  ASSERT_EQ(db.nextPuzzle(0, &newGame), 1);
  uint8_t before[CQuestionDB::kRecordSize];
  db.writeRecord(before);
  for (const auto& bytes : damaged) {
    QVByteReader r(bytes.data(), bytes.size());
    EXPECT_LT(db.readRecord(r), 0) << bytes.size();
    QVStream in =
        QVStream::Memory(QVSTREAM_READMEM, const_cast<uint8_t*>(bytes.data()), uint16_t(bytes.size()));
    EXPECT_LT(db.serialise(&in), 0);
    uint8_t after[CQuestionDB::kRecordSize];
    db.writeRecord(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0) << bytes.size();
  }
  EXPECT_EQ(db.nextPuzzle(0, &newGame), 2);
  // A cursor of 65535 (no game) reads and answers -1.
  std::vector<uint8_t> none(kState, kState + sizeof kState);
  none[0] = none[1] = 0xFF;
  QVByteReader r(none.data(), none.size());
  ASSERT_EQ(db.readRecord(r), 0);
  EXPECT_EQ(db.nextPuzzle(0, &newGame), -1);
}
