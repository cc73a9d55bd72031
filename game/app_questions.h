// CQuestionDB: the game's puzzles. Each new game takes the next game of the puzzle source (six
// puzzles, one per round); each round asks for the next puzzle's reference and reads its
// category and its 52-cell board layout. The source is, for now, a list of games built into
// the program (app_questions_list.cpp); the list wraps, so the program never runs out of
// puzzles. The downloaded puzzle packs and the game of the day come later behind the same
// calls.
//
// A puzzle reference is a u32: bit 31 the source (0 the packs, 1 the game of the day), bits
// 0..15 the puzzle's id. The built-in puzzles have the ids 1 up, six to a game in list order.
#pragma once

#include <cstdint>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"

struct QVStream;

// One built-in puzzle: its board as its four rows (12, 14, 14 and 12 cells, ' ' an empty
// cell) and its category.
struct CAppBuiltinPuzzle {
  const char* rows[4];
  const char* category;
};

// The built-in games, kBuiltinPuzzlesPerGame puzzles each.
constexpr int kBuiltinPuzzlesPerGame = 6;
constexpr int kBuiltinRowCells[4] = {12, 14, 14, 12};
constexpr int kBuiltinLayoutCells = 52;
constexpr int kBuiltinCategoryMax = 39;
extern const CAppBuiltinPuzzle g_builtinPuzzles[][kBuiltinPuzzlesPerGame];
extern const uint32_t g_builtinGameCount;

class CQuestionDB : public CQVFObject {
 public:
  static constexpr int kReferenceCount = 6;
  static constexpr uint16_t kNoCursor = 65535;
  static constexpr uint32_t kDailyBit = 0x80000000u;
  // Bytes of the saved state: u16 cursor, six u32 references.
  static constexpr uint32_t kRecordSize = 2 + 4 * kReferenceCount;
  // Units getPuzzle writes at most into the layout (52 cells and the terminator).
  static constexpr uint32_t kLayoutSize = kBuiltinLayoutCells + 1;

  // The parent is the user form, which finds the database through its own field.
  explicit CQuestionDB(CQVFObject* parent = nullptr);
  ~CQuestionDB() override;

  // The built-in list needs nothing opened or closed; both answer 0.
  [[nodiscard]] QVStatus open();
  void close();

  // The next puzzle reference of the current game, or -1 when there is none. The user form's
  // new-game flag (form 1190 under the form handler) starts the next game of the source and is
  // cleared. g: 0 the normal games, 1 the game of the day (none yet: always -1).
  int32_t nextPuzzle(uint32_t g);
  // The same with the new-game flag given (the user form's own call, and tests).
  int32_t nextPuzzle(uint32_t g, uint8_t* newGameFlag);
  // Fills the board layout and the category of the reference, each cut to its capacity - 1
  // units and terminated. An unknown reference gives the layout "A" and an empty category.
  // Answers 0 (-50 for a missing buffer).
  [[nodiscard]] QVStatus getPuzzle(uint32_t reference, WCHAR* layout, uint32_t layoutCapacity,
                                   WCHAR* category, uint32_t categoryCapacity);
  // The source starts again at its first game.
  void rewind();

  // u16 cursor, then the six references. A read checks the record first (cursor 0..6 or
  // 65535) and changes nothing on a short (-10) or bad (-50) one; the next new game follows
  // the game the references belong to.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  [[nodiscard]] QVStatus readRecord(QVByteReader& in);
  void writeRecord(uint8_t* out) const;

  uint16_t cursor() const { return m_cursor; }
  uint32_t reference(int index) const { return index >= 0 && index < kReferenceCount ? m_refs[index] : 0; }
  uint32_t nextGame() const { return m_nextGame; }
  // The number of games of the source.
  uint32_t gameCount() const { return m_gameCount; }
  // Tests narrow the source to its first count games (at most the list's), 0 for none.
  void setGameCount(uint32_t count);

  // The built-in puzzle of a reference, or null.
  static const CAppBuiltinPuzzle* builtinPuzzle(uint32_t reference);

 private:
  void startGame();

  uint16_t m_cursor = 0;
  uint32_t m_refs[kReferenceCount] = {};
  uint32_t m_nextGame = 0;
  uint32_t m_gameCount = 0;
};
