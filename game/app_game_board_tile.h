// CAppGameBoardTile: one cell of the puzzle board. It holds a character and a position and runs
// a small timed state machine: appear after a delay, wait, light up with a sound, turn over to
// show its letter, or take a letter typed in solve mode. Only the board creates, updates,
// draws, saves and deletes tiles; it reads and writes their fields directly.
#pragma once

#include <cstdint>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"

class CQVFApplication;
class CQVFGraphics;
class CQVFMetrics;

// Tile states.
enum AppTileState : uint32_t {
  APP_TILE_APPEARING = 0,  // the appear delay counts down; nothing is drawn
  APP_TILE_HIDDEN = 1,     // a white cell
  APP_TILE_WAITING = 2,    // a white cell, lights at its tick
  APP_TILE_LIT = 3,        // the lit picture
  APP_TILE_TURNING = 4,    // the lit picture, turns over at its tick
  APP_TILE_SHOWN = 5,      // the white cell with its letter
  APP_TILE_CURSOR = 6,     // the solve cursor: a white cell with a green frame
  APP_TILE_TYPED = 7,      // the white cell with the typed letter
};

constexpr uint32_t APP_TILE_LAST_STATE = APP_TILE_TYPED;
// Bytes of a tile's saved state: u32 state, u16 x, u16 y, u16 letter, u16 typed, u8, u8.
constexpr uint32_t APP_TILE_SAVED_SIZE = 14;

// The saved part of a tile, as read from a block before anything is changed.
struct AppTileSaved {
  uint32_t state = 0;
  uint16_t x = 0, y = 0;
  uint16_t letter = 0, typedLetter = 0;
  uint8_t reserved = 0, punctuation = 0;
};

class CAppGameBoardTile : public CQVFObject {
 public:
  // The sound a tile plays when it lights.
  static constexpr uint32_t kLightSound = 4001;
  // The lit tile's picture; the board letters are the character code + 85 ('A' 150 .. 'Z' 175),
  // and punctuation is drawn as text in the board's font.
  static constexpr uint16_t kLitBlob = 596;
  static constexpr uint16_t kLetterBlobOffset = 85;
  static constexpr uint16_t kFont = 150;

  explicit CAppGameBoardTile(CQVFObject* parent);
  ~CAppGameBoardTile() override;

  // Writes (or counts) the tile's saved state; reading goes through the bounded reader (a
  // state above 7 answers -50 and changes nothing).
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  virtual void update();
  virtual void draw();

  // Takes the application and its services, the position, the character and the appear
  // delay; a character outside 'A' to 'Z' is punctuation and shows itself as its typed letter.
  void init(int16_t x, int16_t y, WCHAR character, int32_t appearDelay);
  // On: the cursor (state 6). Off: typed letter a space, hidden (state 1).
  void setCursor(bool on);
  // Typed (state 7) with the letter.
  void setTypedLetter(WCHAR letter);
  // Ends the running animation: 0 -> 1 (5 for punctuation), 2, 3, 4 -> 5.
  void finish();
  void markDirty();
  bool isDirty() const;
  // The tile's rectangle: the position and the current layout's tile size (entries 173, 172).
  QVRect rect() const;
  // Shown: states 2 to 5, or typed with the tile's own letter.
  bool isShown() const;

  // Parses one saved tile from the reader (nothing is applied); -10 short, -50 bad state.
  [[nodiscard]] static QVStatus parseSaved(QVByteReader& in, AppTileSaved* out);
  // Takes a parsed state; the services are taken again from the application.
  void applySaved(const AppTileSaved& saved);
  // Takes the application, metrics and graphics from the application found by kind.
  void attach();

  // The board reads and writes these directly.
  CQVFApplication* m_app = nullptr;
  CQVFMetrics* m_metrics = nullptr;
  CQVFGraphics* m_graphics = nullptr;
  uint32_t m_state = APP_TILE_APPEARING;
  int16_t m_x = 0, m_y = 0;
  uint16_t m_letter = ' ';
  uint16_t m_typedLetter = ' ';
  uint8_t m_reserved = 0;
  uint8_t m_punctuation = 0;
  int32_t m_tick = 0;

 private:
  void resetIdle();
};
