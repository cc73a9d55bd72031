// Puzzle databases for the game's tests: 'PUZZ' databases written into the save folder from
// records made by the puzzle library (the same 'aPUZ' bytes a download or the packing tool
// writes), the twelve fixture games the game tests play, and the built starter pack put into
// an install folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vzpuzzles {

constexpr uint32_t kCreator = 0x784D714A;  // 'xMqJ'
constexpr int kGameSize = 6;
constexpr int kFixtureGames = 12;

// One fixture puzzle: its board as four rows (12, 14, 14 and 12 cells) and its category.
struct FixturePuzzle {
  const char* rows[4];
  const char* category;
};
extern const FixturePuzzle kFixture[kFixtureGames][kGameSize];

struct Record {
  uint32_t type;
  uint16_t id;
  std::vector<uint8_t> bytes;
};

// The 'aPUZ' record of a category and a board's four rows (the library's layout field of the
// board, decoded as a download stores it).
std::vector<uint8_t> PuzzleRecord(const std::string& category, const FixturePuzzle& puzzle);
// 'aGAM' of the references; 'aNXT' of a count and a next game; 'aPCT'; 'aEXP'; 'aALT'.
std::vector<uint8_t> GameRecord(const std::vector<uint32_t>& refs);
std::vector<uint8_t> U16Pair(uint16_t a, uint16_t b);
std::vector<uint8_t> U16(uint16_t v);
std::vector<uint8_t> U32(uint32_t v);
std::vector<uint8_t> Text(const std::string& text);

// The first `games` fixture games: 'aPUZ' 1.. in order (game g's puzzles are 6g+1..6g+6),
// 'aPCT', 'aGAM' 0.. and 'aNXT' {games, 0}.
std::vector<Record> FixtureRecords(int games = kFixtureGames);

// Writes a 'PUZZ' database of creator 'xMqJ' with the records into the save folder
// ("xMqJ-Puzzles" or "xMqJ-GOTD"); false when it could not be written.
bool WritePuzzleDatabase(const std::string& name, const std::vector<Record>& records);

// The built resources database and every art database (the 240x320 mode's and each other
// mode's own) copied into an install folder, as the program finds them installed.
bool InstallBuiltContent(const std::string& installDir);

// The type names of the forms saved in a save database, record 0 first; one entry
// "(<reason>)" when the database cannot be read.
std::vector<std::string> SavedFormTypes(const std::string& path);

// Copies the built starter pack into <installDir>/puzzles/.
bool InstallStarter(const std::string& installDir);
// The built starter pack's path.
std::string StarterPath();

}  // namespace vzpuzzles
