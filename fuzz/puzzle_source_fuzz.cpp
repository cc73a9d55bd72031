// The puzzle library's readers: the bytes as a puzzle source, as a reply's layout field and
// as a stored puzzle record. A source that reads holds only puzzles whose boards survive the
// layout field; a decoded field never passes 52 cells; a record that parses is rebuilt byte
// for byte from its category and cells.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "content/puzzle/vz_puzzle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 10)) return 0;
  std::vector<VZPuzzle> puzzles;
  std::string err;
  const QVStatus read = VZReadPuzzleSource("fuzz.txt", data, size, &puzzles, &err);
  if (read != QVSTATUS_OK && err.rfind("fuzz.txt:", 0) != 0) __builtin_trap();
  for (const VZPuzzle& p : puzzles) {
    std::string cells, why;
    VZBoard board;
    if (VZCheckPuzzle(p.category, p.phrase, &board, &why) != QVSTATUS_OK || board != p.board)
      __builtin_trap();
    if (VZDecodeLayout(VZEncodeLayout(p.board), &cells) != QVSTATUS_OK) __builtin_trap();
    std::string stored(p.board.begin(), p.board.end());
    stored.erase(stored.find_last_not_of(' ') + 1);
    if (cells != stored) __builtin_trap();
  }

  const std::string field(reinterpret_cast<const char*>(data), size);
  std::string cells;
  if (VZDecodeLayout(field, &cells) == QVSTATUS_OK && cells.size() > size_t(VZ_BOARD_CELLS)) __builtin_trap();

  std::string category;
  if (VZParsePuzzleRecord(data, size, &category, &cells) == QVSTATUS_OK) {
    if (cells.size() != size_t(VZ_BOARD_CELLS) || category.size() + 56 != size) __builtin_trap();
    // The cells as a field of literals ('\0' and skip digits aside, which a field cannot
    // hold as cells) rebuild the same record.
    bool literal = true;
    for (char c : cells)
      literal = literal && c != '\0' && c != ' ' && c != '"' && !std::strchr("123456789abcdef", c);
    std::vector<uint8_t> again;
    if (literal && (VZPuzzleRecord(category, cells, &again) != QVSTATUS_OK ||
                    again != std::vector<uint8_t>(data, data + size)))
      __builtin_trap();
  }
  return 0;
}
