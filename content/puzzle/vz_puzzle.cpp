// The puzzle sources' reader and checks, the board placement, and the reply's layout field.
#include "content/puzzle/vz_puzzle.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>

#include "base/qv_bytes.h"

namespace {

// Neither '|', '"' nor the digits 1 to 9 may join this list: the phrase splitter takes '|' as a
// row break, the layout decoder drops '"' and reads those digits as skips.
constexpr char kPunctuation[] = "!$'-,.?:/+()={}@&#";

// The four corners of the 14-column grid, which no board cell maps to: the top and bottom rows
// have 12 cells, the middle ones 14.
bool IsCorner(int grid) { return grid == 0 || grid == 13 || grid == 42 || grid == 55; }

// The grid index (0 to 55) of board cell i (0 to 51).
int GridOfCell(int cell) {
  int row = 0;
  while (row + 1 < VZ_BOARD_ROWS && cell >= VZ_BOARD_ROW_FIRST[row + 1]) ++row;
  // A 12-cell row starts one column in, past its corner. Cell 0 gives row 0, column 1, grid index
  // 1; cell 12 gives row 1, column 0, index 14; cell 51 gives row 3, column 12, index 54.
  const int column = cell - VZ_BOARD_ROW_FIRST[row] + (VZ_BOARD_ROW_WIDTH[row] == VZ_GRID_COLUMNS ? 0 : 1);
  return row * VZ_GRID_COLUMNS + column;
}

// Takes runs of 1 to 15 only, as one character: 9 is '9', 10 is 'a', 15 is 'f'. Longer runs must
// be split by the caller.
char SkipChar(int run) { return char(run < 10 ? '0' + run : 'a' + run - 10); }

// The skip length of a layout character, 0 when it is not a skip.
int SkipLength(char c) {
  // '0' is left out because it is a board character, so it has to decode as a literal. Capitals
  // are literals too, which is why the hex digits are lower case.
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

std::string Quoted(std::string_view s) {
  std::string q;
  q.reserve(s.size() + 2);
  q += '"';
  q.append(s);
  q += '"';
  return q;
}

// Goes through unsigned char so that a byte above 0x7F indexes the hex table correctly where char
// is signed. A tab reads "byte 0x09".
std::string CharName(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x21 && u <= 0x7E) return std::string("'") + c + "'";
  static const char hex[] = "0123456789abcdef";
  return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

// Y counts as a consonant here. The range test comes first, so strchr never sees a zero byte,
// which it would match at the string's end.
bool IsBonusConsonant(char c) { return c >= 'A' && c <= 'Z' && !std::strchr("AEIOURSTLN", c); }

// Splits a phrase into rows of words: '|' ends a row, a blank separates words. Checks the
// characters and the blanks.
QVStatus SplitPhrase(const std::string& phrase, std::vector<std::vector<std::string>>* segments,
                     std::string* why) {
  if (phrase.empty()) {
    *why = "empty puzzle";
    return QVSTATUS_FAILED;
  }
  // One segment per forced row, and there is at least one from the start, so back() is valid
  // below: "AB CD|EF" becomes {AB, CD} and {EF}.
  segments->assign(1, {});
  std::string word;
  char previous = '|';  // the start acts as a row break: no blank may follow it
  for (size_t i = 0; i < phrase.size(); ++i) {
    const char c = phrase[i];
    if (c == ' ' || c == '|') {
      // A separator right after another would push an empty word. Refusing it here, and at the end
      // of the phrase below, keeps every word non-empty.
      if (previous == ' ' || previous == '|') {
        if (i == 0)
          *why = c == ' ' ? "a blank at the start" : "a row break at the start";
        else if (c == previous)
          *why = c == ' ' ? "two blanks in a row" : "an empty row (two '|')";
        else
          *why = "a blank beside a row break";
        return QVSTATUS_FAILED;
      }
      segments->back().push_back(word);
      word.clear();
      if (c == '|') segments->emplace_back();
    } else if (VZIsPuzzleCell(c)) {
      word += c;
    } else {
      *why = CharName(c) + " is not a board character (A-Z, 0 and " + kPunctuation + ")" +
             (c >= 'a' && c <= 'z' ? ": puzzles are written in capitals" : "");
      return QVSTATUS_FAILED;
    }
    previous = c;
  }
  if (previous == ' ' || previous == '|') {
    *why = previous == ' ' ? "a blank at the end" : "a row break at the end";
    return QVSTATUS_FAILED;
  }
  segments->back().push_back(word);
  return QVSTATUS_OK;
}

// Fills rows of the given widths greedily (as many words on a row as fit; a new row for each
// '|'); false when the words need more rows or a word is wider than its row.
bool FillRows(const std::vector<std::vector<std::string>>& segments, const int* widths, int rowCount,
              std::vector<std::string>* rows) {
  rows->clear();
  for (const auto& segment : segments) {
    bool fresh = true;  // the segment starts a new row
    for (const std::string& w : segment) {
      // The 1 is the blank between the words. The row being filled is the last one in rows, so its
      // width is at size() - 1, while a new row below takes the width at size().
      if (!fresh && rows->back().size() + 1 + w.size() <= size_t(widths[rows->size() - 1])) {
        rows->back() += ' ';
        rows->back() += w;
        continue;
      }
      // The row count is tested first, so widths is not read past rowCount.
      if (int(rows->size()) == rowCount || w.size() > size_t(widths[rows->size()])) return false;
      rows->push_back(w);
      fresh = false;
    }
  }
  return true;
}

}  // namespace

// The test for zero is needed because strchr also finds the terminator, which would make a zero
// byte a puzzle character.
bool VZIsPuzzleCell(char c) {
  return (c >= 'A' && c <= 'Z') || c == '0' || (c && std::strchr(kPunctuation, c));
}

QVStatus VZCheckCategory(const std::string& category, std::string* why) {
  if (category.empty() || category.size() > VZ_CATEGORY_MAX) {
    *why = "a category has 1 to " + std::to_string(VZ_CATEGORY_MAX) + " characters, " + Quoted(category) +
           " has " + std::to_string(category.size());
    return QVSTATUS_FAILED;
  }
  for (char c : category) {
    // Both bounds matter for bytes above 0x7F: they are negative where char is signed and fail the
    // first test, and fail the second where it is unsigned.
    if (c < 0x20 || c > 0x7E || c == ';' || c == '"') {
      *why = "category " + Quoted(category) + ": " + CharName(c) + " cannot travel in a reply";
      return QVSTATUS_FAILED;
    }
  }
  if (category.front() == ' ' || category.back() == ' ') {
    *why = "category " + Quoted(category) + " begins or ends with a blank";
    return QVSTATUS_FAILED;
  }
  if (category == "CATEGORY NAME") {
    *why = "the category \"CATEGORY NAME\" marks a failed download";
    return QVSTATUS_FAILED;
  }
  return QVSTATUS_OK;
}

// The board is blanked before anything is checked, so after a failure it holds only blanks, not
// its earlier contents.
QVStatus VZPlacePuzzle(const std::string& phrase, VZBoard* board, std::string* why) {
  board->fill(' ');
  std::vector<std::vector<std::string>> segments;
  if (SplitPhrase(phrase, &segments, why) != QVSTATUS_OK) return QVSTATUS_FAILED;
  // One or two rows in the middle, three at the top, or all four: the first that holds it.
  static const int kFirstRow[] = {1, 0, 0};
  static const int kRowCount[] = {2, 3, 4};
  std::vector<std::string> rows;
  // Each try lays the words out afresh, since the widths depend on the first row: the two-row try
  // has 14 and 14 cells, the three-row try 12, 14 and 14. A single row lands on row 1.
  for (int k = 0; k < 3; ++k) {
    if (!FillRows(segments, VZ_BOARD_ROW_WIDTH + kFirstRow[k], kRowCount[k], &rows)) continue;
    for (size_t i = 0; i < rows.size(); ++i) {
      const int row = kFirstRow[k] + int(i);
      // Centres the row; an odd blank goes to the right. Five letters in a 12-cell row get (12 -
      // 5) / 2 = 3 blanks before them and 4 after.
      const size_t left = (size_t(VZ_BOARD_ROW_WIDTH[row]) - rows[i].size()) / 2;
      std::copy(rows[i].begin(), rows[i].end(), board->begin() + VZ_BOARD_ROW_FIRST[row] + left);
    }
    return QVSTATUS_OK;
  }
  *why = Quoted(phrase) + " does not fit the board (rows of 12, 14, 14 and 12 cells, words unsplit)";
  return QVSTATUS_FAILED;
}

QVStatus VZCheckPuzzle(const std::string& category, const std::string& phrase, VZBoard* board,
                       std::string* why) {
  if (VZCheckCategory(category, why) != QVSTATUS_OK) return QVSTATUS_FAILED;
  if (VZPlacePuzzle(phrase, board, why) != QVSTATUS_OK) return QVSTATUS_FAILED;
  // Runs last, so the board is already filled when this check fails.
  if (std::none_of(phrase.begin(), phrase.end(), IsBonusConsonant)) {
    *why = Quoted(phrase) + " has no consonant besides R, S, T, L and N (the bonus round gives RSTLNE)";
    return QVSTATUS_FAILED;
  }
  return QVSTATUS_OK;
}

// Appends to out and stops at the first bad line; puzzles read before that line stay in out.
QVStatus VZReadPuzzleSource(const std::string& name, const uint8_t* data, size_t size,
                            std::vector<VZPuzzle>* out, std::string* err) {
  // The puzzles already read, by their words (a row break counts as a blank), for the
  // duplicate check.
  std::map<std::string, size_t> seen;
  auto key = [](std::string phrase) {
    std::replace(phrase.begin(), phrase.end(), '|', ' ');
    return phrase;
  };
  // Puzzles from earlier calls count too, so a duplicate is found across the files of a folder.
  // The category plays no part in the comparison.
  for (size_t i = 0; i < out->size(); ++i) seen.emplace(key((*out)[i].phrase), i);

  QVByteReader reader(data, size);
  std::string category;
  int number = 0;
  while (reader.remaining() > 0) {
    ++number;
    // One line: up to LF (or the end), a CR before it dropped.
    std::string line;
    while (reader.remaining() > 0) {
      const char c = char(reader.u8());
      if (c == '\n') break;
      line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = name + ":" + std::to_string(number) + ": ";

    const size_t first = line.find_first_not_of(" \t");
    // '#' is also a board character, but a line that starts with it is taken as a comment, so no
    // puzzle in a source can begin with one.
    if (first == std::string::npos || line[first] == '#') continue;  // blank or comment
    // The keyword must stand at the very start of the line; with a blank before it the line is
    // read as a puzzle and refused.
    if (line.compare(0, 9, "category:") == 0) {
      const size_t b = line.find_first_not_of(" \t", 9);
      // For "category: TV SHOW" followed by blanks, b is 10 and e is 16, giving 7 characters. e
      // always finds something, at least the colon.
      const size_t e = line.find_last_not_of(" \t");
      category = b == std::string::npos ? std::string() : line.substr(b, e + 1 - b);
      std::string why;
      if (VZCheckCategory(category, &why) != QVSTATUS_OK) {
        *err = where + why;
        return QVSTATUS_FAILED;
      }
      continue;
    }
    // Empty can only mean that no category line has come yet, because an empty category is refused
    // above.
    if (category.empty()) {
      *err = where + "a puzzle before the first \"category: TEXT\" line";
      return QVSTATUS_FAILED;
    }
    VZPuzzle puzzle;
    std::string why;
    // The line goes in untrimmed, so a blank at either end is an error, not ignored.
    if (VZCheckPuzzle(category, line, &puzzle.board, &why) != QVSTATUS_OK) {
      *err = where + why;
      return QVSTATUS_FAILED;
    }
    // Stores the index the puzzle will have after the push_back below; nothing may be added to out
    // in between.
    auto [it, added] = seen.emplace(key(line), out->size());
    if (!added) {
      const VZPuzzle& earlier = (*out)[it->second];
      *err =
          where + Quoted(line) + " is there already, at " + earlier.file + ":" + std::to_string(earlier.line);
      return QVSTATUS_FAILED;
    }
    puzzle.category = category;
    puzzle.phrase = line;
    puzzle.file = name;
    puzzle.line = number;
    out->push_back(std::move(puzzle));
  }
  return QVSTATUS_OK;
}

QVStatus VZReadPuzzleFolder(const std::string& dir, std::vector<VZPuzzle>* out, std::string* err) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (p.extension() == ".txt" && it->is_regular_file(ec)) names.push_back(p.filename().string());
  }
  if (ec) {
    *err = dir + ": cannot read the folder (" + ec.message() + ")";
    return QVSTATUS_NOTFOUND;
  }
  // Directory order is unspecified. Sorting fixes the order of the puzzles and which of two
  // duplicates is reported as the earlier one.
  std::sort(names.begin(), names.end());
  const size_t before = out->size();
  for (const std::string& n : names) {
    const std::string path = dir + "/" + n;
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set without the end-of-file bit, and is
    // caught here instead of passing as empty.
    if (!f && !f.eof()) {
      *err = path + ": cannot read the file";
      return QVSTATUS_NOTFOUND;
    }
    if (VZReadPuzzleSource(path, bytes.data(), bytes.size(), out, err) != QVSTATUS_OK) return QVSTATUS_FAILED;
  }
  // Compares with the count on entry, as out may have held puzzles already.
  if (out->size() == before) {
    *err = dir + ": no puzzle in its *.txt files";
    return QVSTATUS_FAILED;
  }
  return QVSTATUS_OK;
}

// Writes the grid row by row, with skip characters for runs of blanks. HELLO alone starts at cell
// 12 + 4 = 16, grid index 18, so 18 blanks precede it and the field is "f3HELLO".
std::string VZEncodeLayout(const VZBoard& board) {
  char grid[VZ_GRID_CELLS];
  std::memset(grid, ' ', sizeof grid);
  for (int i = 0; i < VZ_BOARD_CELLS; ++i) grid[GridOfCell(i)] = board[size_t(i)];
  std::string field;
  int run = 0;
  for (int g = 0; g < VZ_GRID_CELLS; ++g) {
    // Corners count towards the run although they are not cells; the decoder relies on that when
    // it steps over them.
    if (IsCorner(g) || grid[g] == ' ') {
      ++run;
      continue;
    }
    // Runs over 15 take several characters: 18 becomes 'f' then '3'.
    for (; run > 0; run -= std::min(run, 15)) field += SkipChar(std::min(run, 15));
    field += grid[g];
  }
  return field;  // the trailing run is dropped
}

// Gives cells without the corners, and fewer than 52 when the field ends early; the caller has to
// pad. Literals are not checked against the board characters.
QVStatus VZDecodeLayout(const std::string& field, std::string* cells) {
  cells->clear();
  int grid = 0;
  for (char c : field) {
    if (c == ' ' || c == '"') continue;
    if (int skip = SkipLength(c)) {
      for (; skip > 0; --skip, ++grid) {
        // In "f3HELLO" the 18 skipped places include corners 0 and 13, so 16 blanks are added and
        // H is cell 16 again. A skip past the last cell is cut short without an error.
        if (!IsCorner(grid) && cells->size() < size_t(VZ_BOARD_CELLS)) *cells += ' ';
      }
      continue;
    }
    // Unlike an overlong skip, a literal beyond the 52nd cell fails the whole field.
    if (cells->size() >= size_t(VZ_BOARD_CELLS)) return QVSTATUS_FAILED;
    *cells += c;  // a literal is always the next cell, even where the grid counter is on a corner
    ++grid;
  }
  return QVSTATUS_OK;
}

// Layout: category length (16 bits, big-endian), its bytes, the cell count, then the cells. A
// 5-letter category gives 2 + 5 + 2 + 52 = 61 bytes. On failure out is left as it was.
QVStatus VZPuzzleRecord(const std::string& category, const std::string& layoutField,
                        std::vector<uint8_t>* out) {
  std::string cells;
  if (category.size() > 0xFFFF || VZDecodeLayout(layoutField, &cells) != QVSTATUS_OK) return QVSTATUS_FAILED;
  QVByteWriter w;
  w.u16be(uint16_t(category.size()));
  for (char c : category) w.u8(uint8_t(c));
  w.u16be(uint16_t(VZ_BOARD_CELLS));
  // Cells the field did not reach are stored as 0, not as blanks, so they stay distinct from
  // skipped ones.
  for (size_t i = 0; i < size_t(VZ_BOARD_CELLS); ++i) w.u8(i < cells.size() ? uint8_t(cells[i]) : 0);
  *out = std::move(w.buffer());
  return QVSTATUS_OK;
}

QVStatus VZParsePuzzleRecord(const uint8_t* data, size_t size, std::string* category, std::string* cells) {
  QVByteReader r(data, size);
  const uint16_t length = r.u16be();
  const uint8_t* text = r.span(length);
  const uint16_t count = r.u16be();
  const uint8_t* board = count == VZ_BOARD_CELLS ? r.span(count) : nullptr;
  // The record must have exactly 52 cells and no bytes after them. Both outputs are set only once
  // this has passed.
  if (!text || !board || r.remaining() != 0) return QVSTATUS_NODATA;
  category->assign(reinterpret_cast<const char*>(text), length);
  // Assigned by length, so the zero bytes of unreached cells are kept and cells is 52 long.
  cells->assign(reinterpret_cast<const char*>(board), count);
  return QVSTATUS_OK;
}

// Each string has the full width of its row, 12, 14, 14 and 12, with the blanks around the words
// kept.
std::array<std::string, VZ_BOARD_ROWS> VZBoardRows(const VZBoard& board) {
  std::array<std::string, VZ_BOARD_ROWS> rows;
  for (int r = 0; r < VZ_BOARD_ROWS; ++r)
    rows[size_t(r)].assign(board.begin() + VZ_BOARD_ROW_FIRST[r],
                           board.begin() + VZ_BOARD_ROW_FIRST[r] + VZ_BOARD_ROW_WIDTH[r]);
  return rows;
}
