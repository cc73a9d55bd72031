// CAppGameBoardTile (see app_game_board_tile.h).
#include "game/app_game_board_tile.h"

#include "game/app_form_game.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_audio_manager.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_stream.h"

namespace {
// Keeps one puzzle cell's state, steps its timed states and draws what the state calls for. init
// places the cell and starts the appear countdown, update carries it through the timed steps, and
// finish, setCursor and setTypedLetter set a state at once. These four changes mark the cell's
// rectangle dirty, and draw skips a clean rectangle, so code that writes the fields directly must
// call markDirty itself. Reading a saved tile takes two steps, parseSaved and then applySaved, so
// bad data never reaches a live tile.
constexpr const char* kSource = "app_game_board_tile";
constexpr int kTileHeight = 172;
constexpr int kTileWidth = 173;
constexpr uint16_t kGameFormId = 1010;

bool IsLetter(WCHAR c) { return c >= u'A' && c <= u'Z'; }
}  // namespace

CAppGameBoardTile::CAppGameBoardTile(CQVFObject* parent) : CQVFObject(parent) {}

CAppGameBoardTile::~CAppGameBoardTile() = default;

void CAppGameBoardTile::attach() {
  m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  m_metrics = m_app ? m_app->metrics() : nullptr;
  m_graphics = m_app ? m_app->graphics() : nullptr;
}

void CAppGameBoardTile::init(int16_t x, int16_t y, WCHAR character, int32_t appearDelay) {
  attach();
  m_x = x;
  m_y = y;
  m_letter = character;
  // The tick has two meanings. While the tile appears it is a countdown; in the waiting and
  // turning states it is an absolute tick count to reach.
  m_tick = appearDelay;
  if (!IsLetter(character)) {
    m_punctuation = 1;
    // With its own character as the typed letter, a punctuation cell that is put in the typed
    // state counts as shown.
    m_typedLetter = character;
  }
}

QVRect CAppGameBoardTile::rect() const {
  return QVRect{m_x, m_y, QVFLayout(kTileWidth), QVFLayout(kTileHeight)};
}

void CAppGameBoardTile::markDirty() {
  if (m_graphics) m_graphics->markDirty(rect());
}

bool CAppGameBoardTile::isDirty() const { return m_graphics && m_graphics->isDirty(rect()); }

bool CAppGameBoardTile::isShown() const {
  // The range test relies on the numeric order of the states. A waiting tile already counts as
  // shown, although draw still leaves its cell blank.
  if (m_state >= APP_TILE_WAITING && m_state <= APP_TILE_SHOWN) return true;
  return m_state == APP_TILE_TYPED && m_typedLetter == m_letter;
}

void CAppGameBoardTile::resetIdle() {
  if (m_app) m_app->resetIdleFrames();
}

void CAppGameBoardTile::setCursor(bool on) {
  if (on) {
    m_state = APP_TILE_CURSOR;
  } else {
    // The space wipes what was typed, so a letter for this cell must be set after the cursor
    // leaves it.
    m_typedLetter = ' ';
    m_state = APP_TILE_HIDDEN;
  }
  markDirty();
}

void CAppGameBoardTile::setTypedLetter(WCHAR letter) {
  m_typedLetter = letter;
  m_state = APP_TILE_TYPED;
  markDirty();
}

void CAppGameBoardTile::finish() {
  switch (m_state) {
    // A skipped waiting tile goes straight to shown: it is never lit and plays no sound.
    case APP_TILE_APPEARING: m_state = m_punctuation ? APP_TILE_SHOWN : APP_TILE_HIDDEN; break;
    case APP_TILE_WAITING:
    case APP_TILE_LIT:
    case APP_TILE_TURNING: m_state = APP_TILE_SHOWN; break;
    default: return;
  }
  markDirty();
}

void CAppGameBoardTile::update() {
  const uint32_t now = m_metrics ? m_metrics->ticks() : 0;
  switch (m_state) {
    case APP_TILE_APPEARING: {
      const int32_t delta = m_metrics ? int32_t(m_metrics->frameDelta(0, 10)) : 0;
      m_tick -= delta;
      // A delay of 25 with deltas of 10 runs 15, 5, -5 and ends on the third update. Without
      // metrics the delta is 0 and a positive delay stands still.
      if (m_tick < 1) {
        m_state = m_punctuation ? APP_TILE_SHOWN : APP_TILE_HIDDEN;
        markDirty();
      }
      resetIdle();
      break;
    }
    case APP_TILE_WAITING:
      // The tick compares as a signed difference, so a chain that crosses a wrap of the tick
      // count still lights in order; a restored tile (tick 0) lights at once.
      if (m_tick == 0 || int32_t(now - uint32_t(m_tick)) >= 0) {
        if (m_app && m_app->audioManager())
          (void)m_app->audioManager()->playNote(kLightSound, 8, 0, 64, 30, false);
        // update has no case for the lit state, so the tile stays lit until finish or its owner
        // moves it on.
        m_state = APP_TILE_LIT;
        markDirty();
      }
      resetIdle();
      break;
    case APP_TILE_TURNING:
      if (m_tick == 0 || int32_t(now - uint32_t(m_tick)) >= 0) {
        m_state = APP_TILE_SHOWN;
        markDirty();
      }
      resetIdle();
      break;
    default: break;
  }
}

void CAppGameBoardTile::draw() {
  if (!m_graphics || !isDirty()) return;
  // No tile draws over a paused game, so the board area shows what the game form draws
  // beneath it. Without a form handler or a game form there is no pause to respect.
  CQVFForm* form = nullptr;
  if (auto* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER)) form = forms->findForm(kGameFormId);
  if (const auto* game = dynamic_cast<const CAppGameForm*>(form); game && game->isPaused()) return;

  const QVRect r = rect();
  if (m_state == APP_TILE_LIT || m_state == APP_TILE_TURNING) {
    m_graphics->drawBlob(kLitBlob, m_x, m_y, 0, 255);
    return;
  }
  // Returning before the white fill leaves whatever lies beneath visible until the cell has
  // appeared.
  if (m_state == APP_TILE_APPEARING) return;

  // The height of 'A' serves for every letter, so all of them share one top line; the width
  // further down is each letter's own.
  const int16_t oy = int16_t((int32_t(r.h) - int32_t(m_graphics->blobHeight(u'A' + kLetterBlobOffset))) / 2);
  m_graphics->fillRect(r, 0, 255, CQVFGraphics::makeColour(255, 255, 255));
  if (m_punctuation) {
    const WCHAR text[2] = {WCHAR(m_letter), 0};
    CQVFFontManager* fonts = m_app ? m_app->fontManager() : nullptr;
    if (fonts) {
      // Text gets the form's client origin added, while blobs and fills use the tile's position as
      // it stands.
      const int16_t ox = form ? form->clientRect().x : 0;
      const int16_t oyForm = form ? form->clientRect().y : 0;
      fonts->drawText(text, int16_t(ox + m_x), int16_t(oyForm + m_y + oy), r.w, 1, kFont, 255);
    }
    return;
  }
  uint16_t shown = 0;
  if (m_state == APP_TILE_SHOWN) shown = m_letter;
  if (m_state == APP_TILE_TYPED) shown = m_typedLetter;
  // Hidden, waiting and cursor cells leave this at 0, and a typed space also fails the test, so
  // such cells stay white. 'A' is 65 and gives picture 150.
  if (shown > ' ') {
    const uint16_t id = uint16_t(shown + kLetterBlobOffset);
    const int16_t ox = int16_t((int32_t(r.w) - int32_t(m_graphics->blobWidth(id))) / 2);
    m_graphics->drawBlob(id, int16_t(m_x + ox), int16_t(m_y + oy), 0, 255);
  } else if (m_state == APP_TILE_CURSOR) {
    m_graphics->frameRect(r, 1, 200, CQVFGraphics::makeColour(0, 200, 0));
  }
}

QVStatus CAppGameBoardTile::parseSaved(QVByteReader& in, AppTileSaved* out) {
  AppTileSaved t;
  t.state = in.u32be();
  t.x = in.u16be();
  t.y = in.u16be();
  t.letter = in.u16be();
  t.typedLetter = in.u16be();
  t.reserved = in.u8();
  t.punctuation = in.u8();
  // A short read is ruled out before the values are judged, and out is written only when both
  // tests pass.
  if (in.failed()) return QVSTATUS_NODATA;
  if (t.state > APP_TILE_LAST_STATE || t.punctuation > 1) return QVSTATUS_BADSTATE;
  *out = t;
  return QVSTATUS_OK;
}

void CAppGameBoardTile::applySaved(const AppTileSaved& saved) {
  m_state = saved.state;
  // Positions are saved as unsigned: -5 is stored as 65531 and comes back as -5 here.
  m_x = int16_t(saved.x);
  m_y = int16_t(saved.y);
  m_letter = saved.letter;
  m_typedLetter = saved.typedLetter;
  m_reserved = saved.reserved;
  m_punctuation = saved.punctuation;
  // The tick is not saved: a restored step completes at the first update.
  m_tick = 0;
  attach();
}

QVStatus CAppGameBoardTile::serialise(QVStream* stream) {
  if (!stream) return QVF_REPORT(kSource, QVSTATUS_FAILED);
  if (QVStreamDirection(stream) == 1) {
    if (stream->version < 1) return QVF_REPORT(kSource, QVSTATUS_BADVERSION);
    // A position past the end counts as nothing left instead of wrapping to a huge length, and
    // parseSaved then answers that data is short.
    const uint32_t left = stream->position <= stream->size ? uint32_t(stream->size - stream->position) : 0;
    QVByteReader in(stream->data ? stream->data + stream->position : nullptr, stream->data ? left : 0);
    AppTileSaved saved;
    const QVStatus r = parseSaved(in, &saved);
    if (r < 0) return QVF_REPORT(kSource, r);
    applySaved(saved);
    // The position moves only after a good tile, so a failed read leaves the stream where it was.
    stream->position = uint16_t(stream->position + APP_TILE_SAVED_SIZE);
    return QVSTATUS_OK;
  }
  uint32_t state = m_state;
  uint16_t x = uint16_t(m_x), y = uint16_t(m_y);
  // The fields must go out in the order parseSaved reads them; after the first error the rest are
  // skipped.
  QVStatus r = QVStreamSerialiseU32(stream, &state, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &x, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &y, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &m_letter, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &m_typedLetter, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_reserved, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_punctuation, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  return QVSTATUS_OK;
}
