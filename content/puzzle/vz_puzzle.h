// The puzzles of the game as people write them, and the two stored shapes they travel in.
//
// Sources (content/src/puzzles/*.txt) are plain text: a line "category: TEXT" sets the
// category of the puzzles below it, '#' starts a comment, blank lines are ignored, and any
// other line is one puzzle: its phrase in capitals with single blanks between words, a '|'
// forcing a row break ("WALK THE|DOG"). The reader checks every puzzle (its cells, its
// category, a consonant outside RSTLN for the bonus round, no puzzle twice, that it fits the
// board) and names file and line for the first failure.
//
// The board: four rows of 12, 14, 14 and 12 cells, 52 in all, laid on a 4 x 14 grid whose
// corners (0, 13, 42, 55) are not cells. A placed puzzle is its 52 cells, ' ' for an empty one.
//
// The layout field of a server reply ("ANIMALS;1CATS3DOGS") walks the grid from 0 to 55:
// '1'-'9' and 'a'-'f' skip 1 to 15 grid cells (empty cells; a skip passes over a corner
// without writing it), ' ' is ignored, any other character is the next cell. The encoder is
// the one the server sends with; the decoder writes cells the way the game stores a
// downloaded puzzle, so the packing tool's records equal a download's.
//
// Only base/ and the standard library: the packing tool and the puzzle server both link it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/qv_types.h"

constexpr int VZ_BOARD_ROWS = 4;
constexpr int VZ_BOARD_CELLS = 52;
constexpr int VZ_GRID_COLUMNS = 14;
constexpr int VZ_GRID_CELLS = 56;
constexpr int VZ_BOARD_ROW_WIDTH[VZ_BOARD_ROWS] = {12, 14, 14, 12};
constexpr int VZ_BOARD_ROW_FIRST[VZ_BOARD_ROWS] = {0, 12, 26, 40};  // first cell of each row
constexpr size_t VZ_CATEGORY_MAX = 39;

// 52 board cells, row 0 first; ' ' for an empty cell.
typedef std::array<char, VZ_BOARD_CELLS> VZBoard;

struct VZPuzzle {
  std::string category;  // "FOOD & DRINK"
  std::string phrase;    // as written, '|' kept: "PEANUT BUTTER|SANDWICH"
  VZBoard board;         // placed
  std::string file;      // where it was read, for messages
  int line = 0;
};

// True for a character a board cell may hold: A-Z, '0' and ! $ ' - , . ? : / + ( ) = { } @ & #
// (what the board's font draws and a reply can carry: '1'-'9' and 'a'-'f' are skips, ';' and
// '"' end or vanish from a reply's field).
bool VZIsPuzzleCell(char c);

// Checks a category: 1 to 39 characters, each a printable ASCII character other than ';' and
// '"', no blank at either end, never "CATEGORY NAME" (the game takes that for a failed
// download). QVSTATUS_FAILED with the reason in *why.
QVStatus VZCheckCategory(const std::string& category, std::string* why);

// Places a phrase on the board: words (runs between single blanks) are never split; '|'
// starts a new row. A phrase of one or two rows takes the middle rows (one row: row 1), three
// rows the top three, four all of them; each row is centred, an odd spare cell going to the
// right. Checks every cell character and the blanks (one between words, none at the ends or
// beside a '|'). QVSTATUS_FAILED with the reason in *why when it breaks a rule or does not fit.
QVStatus VZPlacePuzzle(const std::string& phrase, VZBoard* board, std::string* why);

// Checks one puzzle as a whole: its category, its placement, and at least one consonant other
// than R, S, T, L and N (the bonus round gives RSTLNE). Fills *board.
QVStatus VZCheckPuzzle(const std::string& category, const std::string& phrase, VZBoard* board,
                       std::string* why);

// Reads one source text; `name` is the file name used in messages ("NAME:LINE: reason").
// Appends the puzzles read to *out, in order. A puzzle whose words are already in *out (from
// this text or an earlier one; whatever its category or row breaks) fails, naming both
// places. '#' starts a comment only as a line's first character other than blanks, so a
// puzzle never begins with '#'. QVSTATUS_FAILED with the message in *err; *out then holds
// the puzzles before the failing line.
QVStatus VZReadPuzzleSource(const std::string& name, const uint8_t* data, size_t size,
                            std::vector<VZPuzzle>* out, std::string* err);

// Reads every "*.txt" of a folder, in file-name order, as above (messages name "DIR/FILE").
// QVSTATUS_NOTFOUND when the folder cannot be read, QVSTATUS_FAILED for a bad source or a
// folder with no puzzle.
QVStatus VZReadPuzzleFolder(const std::string& dir, std::vector<VZPuzzle>* out, std::string* err);

// The layout field of a board: runs of empty grid cells (corners included) as skips of at
// most 15 ('1'-'9', 'a'-'f', a longer run split), every other cell literal, trailing empties
// dropped. An empty board gives "".
std::string VZEncodeLayout(const VZBoard& board);

// Decodes a layout field into the cells it writes, as a download stores them: *cells gets at
// most 52 characters (' ' for a skipped cell); a skip's cells past the 52nd are dropped. ' '
// and '"' in the field are ignored. QVSTATUS_FAILED for a literal past the 52nd cell.
QVStatus VZDecodeLayout(const std::string& field, std::string* cells);

// The stored puzzle record ('aPUZ'): u16 category length L, the L category bytes, u16 52,
// 52 cell bytes: the cells a layout field writes, then 0 for the cells it did not reach.
// L + 56 bytes. QVSTATUS_FAILED for a category past 65535 bytes or a bad field.
QVStatus VZPuzzleRecord(const std::string& category, const std::string& layoutField,
                        std::vector<uint8_t>* out);

// Reads a puzzle record back: its category and its 52 cells (0 bytes as they are stored).
// QVSTATUS_NODATA when the record is short, its cell count is not 52 or bytes follow.
QVStatus VZParsePuzzleRecord(const uint8_t* data, size_t size, std::string* category, std::string* cells);

// The four rows of a board as text, each its row's width ("CATS AND    " ...), for dumps and
// messages.
std::array<std::string, VZ_BOARD_ROWS> VZBoardRows(const VZBoard& board);
