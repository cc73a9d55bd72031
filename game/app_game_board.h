// CAppGameBoard: the letter board. Up to 52 tiles on a grid of four rows of 14 columns without
// its corners (rows of 12, 14, 14 and 12 cells), made from a 52-cell layout text. The board lets
// its tiles appear one after another, lights the tiles of a called letter one after another
// and turns them over, reveals random letters by itself in toss-up rounds, takes a typed
// solution with a cursor, answers the rules' questions, draws its tiles, and saves itself with
// the game in progress. The game form owns it, is its parent, and calls update and draw once
// per frame.
#pragma once

#include <cstdint>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "game/app_game_board_tile.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"

class CQVFApplication;
class CQVFGraphics;
class CQVFMetrics;

// Board states.
enum AppBoardState : uint32_t {
  APP_BOARD_APPEARING = 0,
  APP_BOARD_IDLE = 1,
  APP_BOARD_LIGHTING = 2,
  APP_BOARD_TURNING = 3,
  APP_BOARD_SOLVING = 4,
};

constexpr int APP_BOARD_CELLS = 52;
// Layout entries that place the tiles.
constexpr int APP_LAYOUT_TILE_ROW_STEP = 170;
constexpr int APP_LAYOUT_TILE_COLUMN_STEP = 171;
constexpr int APP_LAYOUT_TILE_HEIGHT = 172;
constexpr int APP_LAYOUT_TILE_WIDTH = 173;
constexpr int APP_LAYOUT_TILE_X = 174;
constexpr int APP_LAYOUT_TILE_Y = 175;
// Bytes of the board's saved state before its tiles (u32, five u8, 53 UTF-16 units).
constexpr uint32_t APP_BOARD_SAVED_HEAD = 115;

class CAppGameBoard : public CQVFObject {
 public:
  explicit CAppGameBoard(CQVFObject* parent);
  ~CAppGameBoard() override;

  // Counts or writes the state and the tiles (115 + 14 x tile count bytes). Reading parses
  // the whole part through the bounded reader first: a short or damaged part (a tile count
  // above 52, a tile state above 7) answers its status and changes nothing; a good one
  // replaces the tiles and places them by the current layout table.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  virtual void update();
  virtual void draw();

  // Builds the tiles of a layout text (at most 52 cells; a longer text changes nothing).
  void setPuzzle(const WCHAR* layout);
  // Schedules the lighting of every tile of the letter; answers their number. With restart
  // 0 the chain continues after the previous one.
  uint8_t revealLetter(WCHAR letter, uint8_t restart);
  // The same for every tile whose letter is in the text.
  uint8_t revealLetters(const WCHAR* letters);
  void beginSolve();
  // True while a further hidden tile waits for a letter; false when this one filled the last
  // (or there was no hidden tile at all).
  bool enterSolveLetter(WCHAR letter);
  // True when no typed tile remains before the cursor; false (nothing done) on tile 0.
  bool solveBackspace();
  void cancelSolve();
  bool isSolved() const;
  bool hasHiddenVowels() const;
  bool hasHiddenConsonants() const;
  uint8_t percentRevealed() const;
  bool containsLetter(WCHAR letter) const;
  void finishReveals();
  void typeSolution();
  // Places the tiles again from the layout text and the current layout table.
  void layoutTiles();

  // Reads a saved board from the reader (the cursor moves past it); on failure nothing
  // changes. serialise reads through this.
  [[nodiscard]] QVStatus read(QVByteReader& in);
  // Checks a saved board without changing anything; the cursor moves past it when good.
  [[nodiscard]] static QVStatus checkSaved(QVByteReader& in);

  // The top-left corner of a cell (0..51) by the current layout table.
  static void cellPosition(int cell, int16_t* x, int16_t* y);

  uint32_t state() const { return m_state; }
  uint8_t tileCount() const { return m_tileCount; }
  uint8_t cursor() const { return m_cursor; }
  uint8_t letterCount() const { return m_letterCount; }
  uint8_t lettersLeft() const { return m_lettersLeft; }
  uint32_t nextRevealTick() const { return m_nextRevealTick; }
  const WCHAR* layout() const { return m_layout; }
  CAppGameBoardTile* tile(uint32_t index) const { return index < m_tileCount ? m_tiles[index] : nullptr; }

  // Set directly by the game form: 1 while the board reveals random letters by itself.
  uint8_t m_autoReveal = 0;

 private:
  void attach();
  void deleteTiles(bool markDirty);
  uint32_t now() const;
  void resetIdle();

  CQVFApplication* m_app = nullptr;
  CQVFMetrics* m_metrics = nullptr;
  CQVFGraphics* m_graphics = nullptr;
  uint32_t m_state = APP_BOARD_APPEARING;
  CAppGameBoardTile* m_tiles[APP_BOARD_CELLS] = {};
  uint8_t m_tileCount = 0;
  uint8_t m_cursor = 0;
  uint8_t m_letterCount = 0;
  uint8_t m_lettersLeft = 0;
  WCHAR m_layout[APP_BOARD_CELLS + 1] = {};
  uint32_t m_nextRevealTick = 0;
};
