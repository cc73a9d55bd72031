// CAppGameBoard (see app_game_board.h).
#include "game/app_game_board.h"

#include <new>

#include "core/qv_system.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_stream.h"

namespace {
// Turns a layout text into one tile per non-space cell and moves those tiles through a state
// machine that update steps once per call. The reveal methods only stamp tiles with a start tick
// and set the lighting state; update then waits for the last lamp, schedules the turning and
// returns the board to idle. Solving is a separate state in which the cursor methods change tiles
// directly and update does nothing. Saving writes the state, the counters, the layout and then the
// tiles, and reading parses all of it into a scratch copy before the live board is touched.
// setPuzzle or read must come first, since they create the tiles and look up the application's
// clock.
constexpr const char* kSource = "app_game_board";
constexpr uint32_t kFirstLightDelay = 30;  // ticks from the call to the first tile lighting
constexpr uint32_t kLightStep = 80;        // ticks between two tiles lighting
constexpr uint32_t kTurnStep = 30;         // ticks between two lit tiles turning over
constexpr int32_t kAppearStep = 10;        // ticks between two tiles appearing
// Random draws the automatic reveal makes before it takes the first hidden tile instead, so a
// scripted or unlucky generator can never hold the frame.
constexpr int kAutoRevealDraws = 64;

// Only capital A to Z counts, so lower-case text, digits and punctuation get tiles but stay out of
// the letter count.
bool IsLetter(WCHAR c) { return c >= u'A' && c <= u'Z'; }
// Y is not in the list, so the questions about hidden letters treat it as a consonant.
bool IsVowel(WCHAR c) { return c == u'A' || c == u'E' || c == u'I' || c == u'O' || c == u'U'; }
// a is at or after b on the wrapping tick clock.
bool NotBefore(uint32_t a, uint32_t b) { return int32_t(a - b) >= 0; }
// Stops at 0, because an unsigned byte taken below it would wrap to 255 letters left.
uint8_t CountDown(uint8_t v) { return v ? uint8_t(v - 1) : 0; }

// The board's saved state before its tiles, as read from a block.
struct BoardSaved {
  uint32_t state = 0;
  uint8_t tileCount = 0, cursor = 0, autoReveal = 0, letterCount = 0, lettersLeft = 0;
  WCHAR layout[APP_BOARD_CELLS + 1] = {};
  AppTileSaved tiles[APP_BOARD_CELLS];
};

// Parses a saved board; nothing outside out changes. -10 short, -50 out of range.
QVStatus ParseBoard(QVByteReader& in, BoardSaved* out) {
  // The order and widths here must match the writing half of serialise: 4 + 5 + 53 x 2 = 115 bytes
  // before the first tile.
  out->state = in.u32be();
  out->tileCount = in.u8();
  out->cursor = in.u8();
  out->autoReveal = in.u8();
  out->letterCount = in.u8();
  out->lettersLeft = in.u8();
  for (int i = 0; i <= APP_BOARD_CELLS; ++i) out->layout[i] = in.u16be();
  if (in.failed()) return QVSTATUS_NODATA;
  // The tile count has to be checked before the loop below, which uses it to index an array of 52
  // entries.
  if (out->state > APP_BOARD_SOLVING || out->tileCount > APP_BOARD_CELLS) return QVSTATUS_BADSTATE;
  // Forces a terminator, so that code walking the layout stops even if the stored last unit was
  // not 0.
  out->layout[APP_BOARD_CELLS] = 0;
  // A cursor past the end is pulled back rather than refused: with 10 tiles a stored 200 becomes
  // 9, and with no tiles it becomes 0.
  if (out->cursor >= out->tileCount) out->cursor = out->tileCount ? uint8_t(out->tileCount - 1) : 0;
  for (uint32_t i = 0; i < out->tileCount; ++i) {
    const QVStatus r = CAppGameBoardTile::parseSaved(in, &out->tiles[i]);
    if (r < 0) return r;
  }
  return QVSTATUS_OK;
}
}  // namespace

CAppGameBoard::CAppGameBoard(CQVFObject* parent) : CQVFObject(parent) {}

CAppGameBoard::~CAppGameBoard() { deleteTiles(false); }

// Looks the application up again on each setPuzzle and read. Without an application all three
// pointers are null, which now and resetIdle allow for.
void CAppGameBoard::attach() {
  m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  m_metrics = m_app ? m_app->metrics() : nullptr;
  m_graphics = m_app ? m_app->graphics() : nullptr;
}

// Schedules and comparisons must use the same clock; the system ticks serve only while no metrics
// object is bound.
uint32_t CAppGameBoard::now() const { return m_metrics ? m_metrics->ticks() : QVGetTicks(); }

void CAppGameBoard::resetIdle() {
  if (m_app) m_app->resetIdleFrames();
}

// Leaves m_tileCount as it is, so a caller that keeps the board alive must set the count before
// anything loops over the tiles again; the entries are null until then.
void CAppGameBoard::deleteTiles(bool markDirty) {
  for (auto*& t : m_tiles) {
    if (t && markDirty) t->markDirty();
    delete t;
    t = nullptr;
  }
}

// The top and bottom rows lack their corner cells, so their columns start at 1. Cell 0 is row 0,
// column 1; cell 12 is row 1, column 0; cell 25 is row 1, column 13; cell 40 is row 3, column 1
// and cell 51 is row 3, column 12.
void CAppGameBoard::cellPosition(int cell, int16_t* x, int16_t* y) {
  int row, column;
  if (cell < 12) {
    row = 0, column = cell + 1;
  } else if (cell < 26) {
    row = 1, column = cell - 12;
  } else if (cell < 40) {
    row = 2, column = cell - 26;
  } else {
    row = 3, column = cell - 40 + 1;
  }
  *x = int16_t(QVFLayout(APP_LAYOUT_TILE_X) + column * QVFLayout(APP_LAYOUT_TILE_COLUMN_STEP));
  *y = int16_t(QVFLayout(APP_LAYOUT_TILE_Y) + row * QVFLayout(APP_LAYOUT_TILE_ROW_STEP));
}

// ---------------------------------------------------------------------------------------------
// The puzzle.

void CAppGameBoard::setPuzzle(const WCHAR* layout) {
  if (!layout) return;
  int length = 0;
  while (layout[length] && length <= APP_BOARD_CELLS) ++length;
  // The count above can run to 53, one more than fits, which is how a text that is too long is
  // told from one of exactly 52 cells.
  if (length > APP_BOARD_CELLS) return;

  attach();
  // Copies the text and clears the rest, so no cells of a longer earlier puzzle remain behind the
  // new one.
  for (int i = 0; i <= APP_BOARD_CELLS; ++i) m_layout[i] = i < length ? layout[i] : 0;
  m_state = APP_BOARD_APPEARING;
  deleteTiles(true);
  m_tileCount = m_cursor = m_letterCount = m_lettersLeft = 0;

  int32_t delay = kAppearStep;
  for (int cell = 0; cell < length; ++cell) {
    const WCHAR c = m_layout[cell];
    // Spaces use neither a tile nor a delay step, so m_tiles is packed and its index is not the
    // cell number. For "AB C" the delays are 10, 20 and 30, and C is tile 2 though it stands in
    // cell 3.
    if (c == u' ') continue;
    auto* tile = new (std::nothrow) CAppGameBoardTile(this);
    // Without memory the board holds the tiles made so far.
    if (!tile) break;
    int16_t x, y;
    cellPosition(cell, &x, &y);
    tile->init(x, y, c, delay);
    m_tiles[m_tileCount++] = tile;
    delay += kAppearStep;
    if (IsLetter(c)) ++m_letterCount;
  }
  m_lettersLeft = m_letterCount;
}

// Pairs the n-th non-space cell with the n-th tile, the same order setPuzzle builds them in. The
// bound on m_tileCount matters when there are fewer tiles than such cells, as after an allocation
// failed.
void CAppGameBoard::layoutTiles() {
  uint32_t next = 0;
  for (int cell = 0; cell < APP_BOARD_CELLS && m_layout[cell] && next < m_tileCount; ++cell) {
    if (m_layout[cell] == u' ') continue;
    CAppGameBoardTile* t = m_tiles[next++];
    cellPosition(cell, &t->m_x, &t->m_y);
  }
}

// ---------------------------------------------------------------------------------------------
// Reveals.

uint8_t CAppGameBoard::revealLetter(WCHAR letter, uint8_t restart) {
  uint32_t t = now() + kFirstLightDelay;
  // Queues behind the previous chain if that one ends later. With the clock at 1000, three matches
  // get 1030, 1110 and 1190 and leave 1270 as the next tick; a call at 1100 with restart 0 then
  // starts at 1270, not at 1130.
  if (!restart && NotBefore(m_nextRevealTick, t)) t = m_nextRevealTick;
  uint8_t count = 0;
  for (uint32_t i = 0; i < m_tileCount; ++i) {
    CAppGameBoardTile* tile = m_tiles[i];
    if (tile->m_letter != letter) continue;
    // A tile already shown keeps its state, yet still takes an 80-tick slot and is counted in the
    // answer.
    if (tile->m_state != APP_TILE_SHOWN) {
      tile->m_state = APP_TILE_WAITING;
      tile->m_tick = int32_t(t);
    }
    t += kLightStep;
    m_lettersLeft = CountDown(m_lettersLeft);
    ++count;
  }
  m_nextRevealTick = t;
  // Without a match the board state stays as it was, so an unsuccessful call does not start a
  // lighting phase.
  if (count == 0) return 0;
  resetIdle();
  m_state = APP_BOARD_LIGHTING;
  return count;
}

uint8_t CAppGameBoard::revealLetters(const WCHAR* letters) {
  // Unlike revealLetter, this always starts a fresh chain 30 ticks from now. The tiles light in
  // board order, not in the order of the letters in the text; a null text matches nothing and
  // answers 0.
  uint32_t t = now() + kFirstLightDelay;
  uint8_t count = 0;
  for (uint32_t i = 0; letters && i < m_tileCount; ++i) {
    CAppGameBoardTile* tile = m_tiles[i];
    for (const WCHAR* l = letters; *l; ++l) {
      if (tile->m_letter != *l) continue;
      if (tile->m_state != APP_TILE_SHOWN) {
        tile->m_state = APP_TILE_WAITING;
        tile->m_tick = int32_t(t);
      }
      t += kLightStep;
      m_lettersLeft = CountDown(m_lettersLeft);
      ++count;
    }
  }
  m_nextRevealTick = t;
  if (count == 0) return 0;
  resetIdle();
  m_state = APP_BOARD_LIGHTING;
  return count;
}

void CAppGameBoard::finishReveals() {
  for (uint32_t i = 0; i < m_tileCount; ++i) m_tiles[i]->finish();
  m_state = APP_BOARD_IDLE;
}

void CAppGameBoard::typeSolution() {
  for (uint32_t i = 0; i < m_tileCount; ++i) m_tiles[i]->setTypedLetter(m_tiles[i]->m_letter);
}

// ---------------------------------------------------------------------------------------------
// The frame.

void CAppGameBoard::update() {
  switch (m_state) {
    case APP_BOARD_APPEARING: {
      bool appearing = false;
      for (uint32_t i = 0; i < m_tileCount; ++i) {
        m_tiles[i]->update();
        if (m_tiles[i]->m_state == APP_TILE_APPEARING) appearing = true;
      }
      // A board without tiles also becomes idle here, on its first update.
      if (!appearing) m_state = APP_BOARD_IDLE;
      break;
    }
    case APP_BOARD_IDLE: {
      // isSolved is true for a board without tiles, so past this line there is at least one tile
      // to draw from and one not shown. That keeps the random range above 0 and guarantees that
      // pick is set after the two loops.
      if (!m_autoReveal || isSolved()) break;
      CAppGameBoardTile* pick = nullptr;
      for (int draw = 0; draw < kAutoRevealDraws && !pick; ++draw) {
        CAppGameBoardTile* t = m_tiles[QVRandom(m_tileCount)];
        if (!t->isShown()) pick = t;
      }
      for (uint32_t i = 0; i < m_tileCount && !pick; ++i)
        if (!m_tiles[i]->isShown()) pick = m_tiles[i];
      // The pick waits a full 80 ticks, not the 30 of a called letter. Since the board must be
      // idle again before the next pick, letters come one at a time.
      pick->m_tick = int32_t(now() + kLightStep);
      pick->m_state = APP_TILE_WAITING;
      m_lettersLeft = CountDown(m_lettersLeft);
      resetIdle();
      m_state = APP_BOARD_LIGHTING;
      break;
    }
    case APP_BOARD_LIGHTING: {
      bool waiting = false;
      for (uint32_t i = 0; i < m_tileCount; ++i) {
        m_tiles[i]->update();
        if (m_tiles[i]->m_state == APP_TILE_WAITING) waiting = true;
      }
      // No tile turns until every scheduled one has left the waiting state, so a whole group
      // lights up first.
      if (waiting) break;
      // The turns get their own schedule from the moment the last tile lit: at clock 2000, three
      // lit tiles turn at 2030, 2060 and 2090.
      uint32_t t = now() + kFirstLightDelay;
      m_state = APP_BOARD_TURNING;
      for (uint32_t i = 0; i < m_tileCount; ++i) {
        CAppGameBoardTile* tile = m_tiles[i];
        if (tile->m_state != APP_TILE_LIT) continue;
        tile->m_tick = int32_t(t);
        tile->m_state = APP_TILE_TURNING;
        t += kTurnStep;
      }
      break;
    }
    case APP_BOARD_TURNING: {
      bool settled = true;
      for (uint32_t i = 0; i < m_tileCount; ++i) {
        m_tiles[i]->update();
        const uint32_t s = m_tiles[i]->m_state;
        // Hidden tiles count as settled too; otherwise the letters nobody has called yet would
        // keep the board in this state.
        if (s != APP_TILE_SHOWN && s != APP_TILE_HIDDEN) settled = false;
      }
      if (settled) m_state = APP_BOARD_IDLE;
      break;
    }
    default: break;
  }
}

void CAppGameBoard::draw() {
  for (uint32_t i = 0; i < m_tileCount; ++i) m_tiles[i]->draw();
}

// ---------------------------------------------------------------------------------------------
// Solving.

void CAppGameBoard::beginSolve() {
  // From here update leaves the tiles alone until cancelSolve, finishReveals, a reveal, a new
  // puzzle or a read sets another state.
  m_state = APP_BOARD_SOLVING;
  m_cursor = 0;
  while (m_cursor < m_tileCount && m_tiles[m_cursor]->m_state != APP_TILE_HIDDEN) ++m_cursor;
  if (m_cursor < m_tileCount) {
    m_tiles[m_cursor]->setCursor(true);
  } else {
    // No hidden tile: the cursor rests on the last tile and takes no letter.
    m_cursor = m_tileCount ? uint8_t(m_tileCount - 1) : 0;
  }
}

// Fills the cursor tile and moves the cursor forward to the next hidden tile, skipping shown ones.
// With tiles 0 and 2 hidden and 1 shown, the first letter goes to 0 and answers true with the
// cursor on 2; the second fills 2 and answers false.
bool CAppGameBoard::enterSolveLetter(WCHAR letter) {
  if (m_cursor >= m_tileCount) return false;
  CAppGameBoardTile* current = m_tiles[m_cursor];
  // Only the cursor tile, or the last one typed, takes a letter; never a shown tile.
  if (current->m_state != APP_TILE_CURSOR && current->m_state != APP_TILE_TYPED) return false;
  current->setTypedLetter(letter);
  uint32_t next = uint32_t(m_cursor) + 1;
  while (next < m_tileCount && m_tiles[next]->m_state != APP_TILE_HIDDEN) ++next;
  if (next < m_tileCount) {
    m_cursor = uint8_t(next);
    m_tiles[next]->setCursor(true);
  } else {
    // With nothing left to fill, the cursor rests on the last tile, which may be a shown one; the
    // state test above then refuses further letters.
    m_cursor = uint8_t(m_tileCount - 1);
  }
  return m_tiles[m_cursor]->m_state == APP_TILE_CURSOR;
}

bool CAppGameBoard::solveBackspace() {
  if (m_cursor == 0 || m_cursor >= m_tileCount) return false;
  const uint8_t from = m_cursor;
  m_tiles[m_cursor]->setCursor(false);
  // Searches back for the nearest typed tile, passing over shown ones. The loop stops at 0 without
  // testing that tile, hence the check after it; if none is typed, the cursor returns to where it
  // was.
  int back = int(m_cursor) - 1;
  while (back > 0 && m_tiles[back]->m_state != APP_TILE_TYPED) --back;
  if (m_tiles[back]->m_state == APP_TILE_TYPED)
    m_cursor = uint8_t(back);
  else
    m_cursor = from;
  m_tiles[m_cursor]->setCursor(true);
  for (uint32_t i = 0; i < m_cursor; ++i)
    if (m_tiles[i]->m_state == APP_TILE_TYPED) return false;
  return true;
}

void CAppGameBoard::cancelSolve() {
  for (uint32_t i = 0; i < m_tileCount; ++i) {
    const uint32_t s = m_tiles[i]->m_state;
    // Only tiles touched by the solve are reset; shown and hidden ones keep their state.
    if (s == APP_TILE_CURSOR || s == APP_TILE_TYPED) m_tiles[i]->setCursor(false);
  }
  m_state = APP_BOARD_IDLE;
}

// ---------------------------------------------------------------------------------------------
// Questions of the rules.

bool CAppGameBoard::isSolved() const {
  // True for a board without tiles, which the automatic reveal in update depends on.
  for (uint32_t i = 0; i < m_tileCount; ++i)
    if (!m_tiles[i]->isShown()) return false;
  return true;
}

bool CAppGameBoard::hasHiddenVowels() const {
  for (uint32_t i = 0; i < m_tileCount; ++i)
    if (!m_tiles[i]->isShown() && IsVowel(m_tiles[i]->m_letter)) return true;
  return false;
}

// A punctuation tile is never a consonant to call, even while it is still appearing (the
// rules ask right after a new puzzle is set, before any tile has appeared).
bool CAppGameBoard::hasHiddenConsonants() const {
  for (uint32_t i = 0; i < m_tileCount; ++i)
    if (!m_tiles[i]->isShown() && !m_tiles[i]->m_punctuation && !IsVowel(m_tiles[i]->m_letter)) return true;
  return false;
}

uint8_t CAppGameBoard::percentRevealed() const {
  if (m_tileCount == 0) return 0;
  uint32_t shown = 0;
  for (uint32_t i = 0; i < m_tileCount; ++i)
    if (m_tiles[i]->isShown()) ++shown;
  // Counts every tile, punctuation included, and rounds down: 7 of 12 gives 58, and 100 is reached
  // only when all are shown.
  return uint8_t(shown * 100 / m_tileCount);
}

// Looks at the letter alone, so a tile already turned over still counts as a match.
bool CAppGameBoard::containsLetter(WCHAR letter) const {
  for (uint32_t i = 0; i < m_tileCount; ++i)
    if (m_tiles[i]->m_letter == letter) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Saving.

QVStatus CAppGameBoard::checkSaved(QVByteReader& in) {
  auto* saved = new (std::nothrow) BoardSaved;
  if (!saved) return QVSTATUS_NOMEMORY;
  const QVStatus r = ParseBoard(in, saved);
  delete saved;
  return r;
}

QVStatus CAppGameBoard::read(QVByteReader& in) {
  auto* saved = new (std::nothrow) BoardSaved;
  if (!saved) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  // Parsing runs on a copy of the reader, so the caller's cursor moves only once the parse and all
  // allocations have succeeded.
  QVByteReader probe = in;
  QVStatus r = ParseBoard(probe, saved);
  // Every tile is made before the old ones go, so a failure leaves the board as it was.
  CAppGameBoardTile* made[APP_BOARD_CELLS] = {};
  for (uint32_t i = 0; r >= 0 && i < saved->tileCount; ++i) {
    made[i] = new (std::nothrow) CAppGameBoardTile(this);
    if (!made[i]) r = QVSTATUS_NOMEMORY;
  }
  if (r < 0) {
    // The array starts out null, so deleting all its entries is valid however many tiles were
    // made.
    for (auto* t : made) delete t;
    delete saved;
    return QVF_REPORT(kSource, r);
  }
  in = probe;
  attach();
  deleteTiles(true);
  m_state = saved->state;
  m_tileCount = saved->tileCount;
  m_cursor = saved->cursor;
  m_autoReveal = saved->autoReveal;
  m_letterCount = saved->letterCount;
  m_lettersLeft = saved->lettersLeft;
  for (int i = 0; i <= APP_BOARD_CELLS; ++i) m_layout[i] = saved->layout[i];
  for (uint32_t i = 0; i < m_tileCount; ++i) {
    // The board takes ownership of the new tiles here; nothing after this point can fail.
    m_tiles[i] = made[i];
    m_tiles[i]->applySaved(saved->tiles[i]);
    m_tiles[i]->markDirty();
  }
  delete saved;
  // The positions follow the current screen mode, not the stored ones.
  layoutTiles();
  return QVSTATUS_OK;
}

QVStatus CAppGameBoard::serialise(QVStream* stream) {
  if (!stream) return QVF_REPORT(kSource, QVSTATUS_FAILED);
  if (QVStreamDirection(stream) == 1) {
    if (stream->version < 1) return QVF_REPORT(kSource, QVSTATUS_BADVERSION);
    if (!stream->data) return QVF_REPORT(kSource, QVSTATUS_FAILED);
    // A position beyond the size leaves 0 bytes, which makes the parse end with the no-data
    // status.
    const uint32_t left = stream->position <= stream->size ? uint32_t(stream->size - stream->position) : 0;
    QVByteReader in(stream->data + stream->position, left);
    const QVStatus r = read(in);
    if (r < 0) return r;
    // The reader began at the stream's position, so its own position is the number of bytes used
    // and is added, not assigned.
    stream->position = uint16_t(stream->position + in.pos());
    return QVSTATUS_OK;
  }
  // Any change to this sequence must be made in ParseBoard as well, because reading does not go
  // through these calls.
  QVStatus r = QVStreamSerialiseU32(stream, &m_state, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_tileCount, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_cursor, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_autoReveal, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_letterCount, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_lettersLeft, 1);
  if (r >= 0) r = QVStreamSerialiseChars(stream, APP_BOARD_CELLS + 1, m_layout, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  for (uint32_t i = 0; i < m_tileCount; ++i) {
    r = m_tiles[i]->serialise(stream);
    if (r < 0) return r;
  }
  return QVSTATUS_OK;
}
