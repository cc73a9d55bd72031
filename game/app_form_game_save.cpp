// CAppGameForm's saved game block. Counting and writing go field by field through the stream;
// reading parses the whole block through a bounded reader first, part by part in sub-views (the
// form's fields, the board, the keyboard, each contestant, the tail), and changes nothing unless
// every part is good.
//
// The block: the form's fields (283 bytes), the board (115 + 14 per tile), the keyboard (245),
// each contestant (20, seat 0 first), then the tail: the host (sub-state, timer, image, frame
// index, x, y), jackpot claimed, the mystery letter, the three picture flags, the game-over flag,
// and the message box open over the game (text id, menu id, u16 text length and the composed text
// of a box without a text id; id 0 with no text: none). The box is not a saved form of its own: a read keeps
// it pending and the form opens it again at its next tick.
#include <cstring>

#include "game/Avatar/app_object_avatar.h"
#include "game/app_form_dinkydialog.h"
#include "game/app_form_game.h"
#include "game/app_gadget_marquee.h"
#include "game/app_game_board.h"
#include "game/app_game_keyboard.h"
#include "game/app_game_player.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"
#include "qvf/qvf_ui.h"

namespace {

constexpr const char* kSource = "app_form_game_save";

// Bytes of the form's own fields at the head of the block.
constexpr size_t kHeadSize = 283;
// Bytes of the tail before the box's text.
constexpr size_t kTailFixedSize = 15 + 1 + 2 + 3 + 1 + 2 + 2 + 2;
constexpr uint16_t kBoxTextMax = CAppGameForm::kBoxTextSize - 1;
constexpr uint32_t kLastState = APPSTATE_HANDOVER;
constexpr uint16_t kHostFirstImage = 782, kHostLastImage = 809;
constexpr uint8_t kHostLastFrame = 8;

struct SavedHead {
  uint32_t state;
  uint8_t count;
  uint8_t current;
  WCHAR letters[CAppGameForm::kLettersSize];
  uint8_t lettersCount;
  uint32_t roundType;
  uint16_t roundNumber;
  uint8_t vowelsLeft;
  uint8_t consonantsLeft;
  uint8_t bonusVowels;
  uint8_t bonusConsonants;
  uint32_t result;
  uint32_t countdown;
  uint8_t reserved;
  WCHAR category[CAppGameForm::kCategorySize];
  uint16_t prize;
  uint8_t bestRound;
};

struct SavedTail {
  uint32_t hostSubState;
  uint32_t hostTimer;
  uint16_t hostImage;
  uint8_t hostFrame;
  uint16_t hostX;
  uint16_t hostY;
  uint8_t jackpotClaimed;
  uint16_t mysteryLetter;
  uint8_t pictures[3];
  uint8_t gameOverDone;
  uint16_t boxTextId;
  uint16_t boxMenuId;
  uint16_t boxTextLength;
  WCHAR boxText[CAppGameForm::kBoxTextSize];
};

bool IsLetter(WCHAR c) { return c >= 'A' && c <= 'Z'; }
bool IsFlag(uint8_t v) { return v <= 1; }

// The form's fields; -10 when cut, -50 for a value out of its range (openedCount: the
// contestants the form was opened with).
QVStatus ParseHead(QVByteReader in, uint8_t openedCount, SavedHead* h) {
  h->state = in.u32be();
  h->count = in.u8();
  h->current = in.u8();
  for (WCHAR& c : h->letters) c = WCHAR(in.u16be());
  h->lettersCount = in.u8();
  h->roundType = in.u32be();
  h->roundNumber = in.u16be();
  h->vowelsLeft = in.u8();
  h->consonantsLeft = in.u8();
  h->bonusVowels = in.u8();
  h->bonusConsonants = in.u8();
  h->result = in.u32be();
  h->countdown = in.u32be();
  h->reserved = in.u8();
  for (WCHAR& c : h->category) c = WCHAR(in.u16be());
  h->prize = in.u16be();
  h->bestRound = in.u8();
  if (!in.ok()) return QVSTATUS_NODATA;
  if ((h->count != 1 && h->count != 3) || h->count != openedCount || h->current >= h->count)
    return QVSTATUS_BADSTATE;
  if (h->state > kLastState || h->roundType > APPROUND_BONUS || h->result > APPRESULT_TOSSUPSDONE)
    return QVSTATUS_BADSTATE;
  // The letters called: exactly lettersCount letters, then the terminator.
  if (h->lettersCount > CAppGameForm::kLettersSize - 1 || h->letters[h->lettersCount] != 0)
    return QVSTATUS_BADSTATE;
  for (uint8_t i = 0; i < h->lettersCount; ++i)
    if (!IsLetter(h->letters[i])) return QVSTATUS_BADSTATE;
  for (uint8_t i = h->lettersCount; i < CAppGameForm::kLettersSize; ++i) h->letters[i] = 0;
  // A category longer than the field is cut.
  h->category[CAppGameForm::kCategorySize - 1] = 0;
  return QVSTATUS_OK;
}

// The tail; the reader moves past it when it is good.
QVStatus ParseTail(QVByteReader& in, SavedTail* t) {
  QVByteReader f = in.take(kTailFixedSize);
  t->hostSubState = f.u32be();
  t->hostTimer = f.u32be();
  t->hostImage = f.u16be();
  t->hostFrame = f.u8();
  t->hostX = f.u16be();
  t->hostY = f.u16be();
  t->jackpotClaimed = f.u8();
  t->mysteryLetter = f.u16be();
  for (uint8_t& p : t->pictures) p = f.u8();
  t->gameOverDone = f.u8();
  t->boxTextId = f.u16be();
  t->boxMenuId = f.u16be();
  t->boxTextLength = f.u16be();
  if (!f.ok()) return QVSTATUS_NODATA;
  if (t->boxTextLength > kBoxTextMax) return QVSTATUS_BADSTATE;
  QVByteReader text = in.take(size_t(t->boxTextLength) * 2);
  for (uint16_t i = 0; i < t->boxTextLength; ++i) t->boxText[i] = WCHAR(text.u16be());
  t->boxText[t->boxTextLength] = 0;
  if (!text.ok()) return QVSTATUS_NODATA;
  if (t->hostSubState > APPHOST_NONE || t->hostFrame > kHostLastFrame || t->hostImage < kHostFirstImage ||
      t->hostImage > kHostLastImage)
    return QVSTATUS_BADSTATE;
  if (!IsFlag(t->jackpotClaimed) || !IsFlag(t->gameOverDone) || !IsFlag(t->pictures[0]) ||
      !IsFlag(t->pictures[1]) || !IsFlag(t->pictures[2]))
    return QVSTATUS_BADSTATE;
  if (t->mysteryLetter != 0 && !IsLetter(WCHAR(t->mysteryLetter))) return QVSTATUS_BADSTATE;
  return QVSTATUS_OK;
}

// The reader over what is left of a reading stream (empty for a stream without data).
QVByteReader StreamRest(const QVStream* stream) {
  if (!stream->data || stream->position > stream->size) return QVByteReader(nullptr, 0);
  return QVByteReader(stream->data + stream->position, size_t(stream->size - stream->position));
}

}  // namespace

QVStatus CAppGameForm::serialise(QVStream* stream) {
  if (!stream) return QVF_REPORT(kSource, QVSTATUS_FAILED);
  if (!m_board || !m_keyboard) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  if (stream->version < 1) return QVF_REPORT(kSource, QVSTATUS_BADVERSION);
  if (QVStreamDirection(stream) == 1) {
    const QVStatus r = readSavedGame(stream);
    if (r < 0) return QVF_REPORT(kSource, r);
  } else {
    // Counting and writing: the fields in block order.
    uint32_t countdown = uint32_t(m_solveCountdown);
    uint16_t prize = uint16_t(m_prize);
    uint8_t reserved = 0;
    QVStatus r = QVStreamSerialiseU32(stream, &m_state, 1);
    if (r >= 0) r = QVStreamSerialiseU8(stream, &m_playerCount, 1);
    if (r >= 0) r = QVStreamSerialiseU8(stream, &m_current, 1);
    if (r >= 0) r = QVStreamSerialiseChars(stream, kLettersSize, m_lettersCalled, 1);
    if (r >= 0) r = QVStreamSerialiseU8(stream, &m_lettersCalledCount, 1);
    if (r >= 0) r = QVStreamSerialiseU32(stream, &m_roundType, 1);
    if (r >= 0) r = QVStreamSerialiseU16(stream, &m_roundNumber, 1);
    if (r >= 0) r = QVStreamSerialiseU8(stream, &m_vowelsLeft, 1);
    if (r >= 0) r = QVStreamSerialiseU8(stream, &m_consonantsLeft, 1);
    if (r >= 0) r = QVStreamSerialiseU8(stream, &m_bonusVowels, 1);
    if (r >= 0) r = QVStreamSerialiseU8(stream, &m_bonusConsonants, 1);
    if (r >= 0) r = QVStreamSerialiseU32(stream, &m_result, 1);
    if (r >= 0) r = QVStreamSerialiseU32(stream, &countdown, 1);
    if (r >= 0) r = QVStreamSerialiseU8(stream, &reserved, 1);
    if (r >= 0) r = QVStreamSerialiseChars(stream, kCategorySize, m_category, 1);
    if (r >= 0) r = QVStreamSerialiseU16(stream, &prize, 1);
    if (r >= 0) r = QVStreamSerialiseU8(stream, &m_bestRoundCelebration, 1);
    if (r < 0) return QVF_REPORT(kSource, r);
    // A part that does not fit would leave a block no read accepts: its failure is passed on.
    r = m_board->serialise(stream);
    if (r >= 0) r = m_keyboard->serialise(stream);
    for (uint8_t seat = 0; r >= 0 && seat < m_playerCount; ++seat)
      r = m_players[seat] ? m_players[seat]->serialise(stream) : QVStatus(QVSTATUS_BADSTATE);
    if (r >= 0) r = serialiseTail(stream);
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  // In every mode the avatars return to rest (but in a round that is over) and the marquee's
  // frame comes back.
  if (m_state != APPSTATE_ROUNDOVER) avatarsRest();
  if (m_marquee) {
    m_marquee->frameShown = 1;
    m_marquee->frameAnimating = 1;
    m_marquee->markDirty();
  }
  return QVSTATUS_OK;
}

CAppDinkyForm* CAppGameForm::openMessageBox() const {
  CQVFApplication* app = application();
  CQVFFormHandler* forms = app && app->ui() ? app->ui()->forms() : nullptr;
  auto* box = forms ? dynamic_cast<CAppDinkyForm*>(forms->findForm(APPFORM_MESSAGEBOX)) : nullptr;
  return box && !box->isClosing() ? box : nullptr;
}

QVStatus CAppGameForm::serialiseTail(QVStream* stream) {
  if (!stream) return QVF_REPORT(kSource, QVSTATUS_FAILED);
  if (QVStreamDirection(stream) == 1) {
    QVByteReader in = StreamRest(stream);
    SavedTail t{};
    const QVStatus r = ParseTail(in, &t);
    if (r < 0) return QVF_REPORT(kSource, r);
    applyTail(&t);
    stream->position = uint16_t(stream->position + in.pos());
    return QVSTATUS_OK;
  }
  // The box open over the game now, else one read back and not yet reopened.
  uint16_t boxTextId = 0, boxMenuId = 0, boxLength = 0;
  WCHAR boxText[kBoxTextSize] = {};
  if (const CAppDinkyForm* box = openMessageBox()) {
    boxTextId = box->textId();
    boxMenuId = box->menuId();
    if (box->text()) QVFStrCatW(boxText, kBoxTextSize, box->text());
  } else if (m_boxPending) {
    boxTextId = m_boxTextId;
    boxMenuId = m_boxMenuId;
    QVFStrCatW(boxText, kBoxTextSize, m_boxText);
  }
  // A box of a string id shows that string again from its id; only a composed text is kept.
  if (boxTextId != 0) boxText[0] = 0;
  boxLength = QVFStrLenW(boxText);
  uint16_t hostImage = m_hostImage, hostX = uint16_t(m_hostX), hostY = uint16_t(m_hostY);
  QVStatus r = QVStreamSerialiseU32(stream, &m_hostSubState, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &m_hostTimer, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &hostImage, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_hostFrame, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &hostX, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &hostY, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_jackpotClaimed, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &m_mysteryLetter, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_pictureFreeSpin, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_pictureWildCard, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_pictureMystery, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_gameOverDone, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &boxTextId, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &boxMenuId, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &boxLength, 1);
  if (r >= 0 && boxLength) r = QVStreamSerialiseChars(stream, boxLength, boxText, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  return QVSTATUS_OK;
}

void CAppGameForm::applyTail(const void* savedTail) {
  const SavedTail& t = *static_cast<const SavedTail*>(savedTail);
  m_hostSubState = t.hostSubState;
  m_hostTimer = t.hostTimer;
  m_hostImage = t.hostImage;
  m_hostFrame = t.hostFrame;
  m_hostX = int16_t(t.hostX);
  m_hostY = int16_t(t.hostY);
  // The stored place is in the units of the mode the game was saved in: the host stands
  // where this mode's table puts it for the sub-state, as the board's tiles do.
  placeHostForSubState();
  m_jackpotClaimed = t.jackpotClaimed;
  m_mysteryLetter = t.mysteryLetter;
  m_pictureFreeSpin = t.pictures[0];
  m_pictureWildCard = t.pictures[1];
  m_pictureMystery = t.pictures[2];
  m_gameOverDone = t.gameOverDone;
  m_boxPending = t.boxTextId != 0 || t.boxTextLength != 0 ? 1 : 0;
  m_boxTextId = m_boxPending ? t.boxTextId : 0;
  m_boxMenuId = m_boxPending ? t.boxMenuId : 0;
  std::memcpy(m_boxText, t.boxText, sizeof m_boxText);
}

QVStatus CAppGameForm::readSavedGame(QVStream* stream) {
  QVByteReader in = StreamRest(stream);

  // 1. Every part is checked before anything changes.
  SavedHead head{};
  QVByteReader headView = in.take(kHeadSize);
  if (!headView.ok()) return QVSTATUS_NODATA;
  QVStatus r = ParseHead(headView, m_playerCount, &head);
  if (r < 0) return r;

  QVByteReader probe = in.rest();
  r = CAppGameBoard::checkSaved(probe);
  if (r < 0) return r;
  QVByteReader boardView = in.take(probe.pos());

  QVByteReader keyboardView = in.take(CAppGameKeyboard::kRecordSize);
  if (!keyboardView.ok()) return QVSTATUS_NODATA;

  QVByteReader playerViews[3] = {QVByteReader(nullptr, 0), QVByteReader(nullptr, 0),
                                 QVByteReader(nullptr, 0)};
  for (uint8_t seat = 0; seat < head.count; ++seat) {
    playerViews[seat] = in.take(CAppGamePlayer::kRecordSize);
    if (!playerViews[seat].ok()) return QVSTATUS_NODATA;
    CAppGamePlayer scratch(this);
    QVByteReader view = playerViews[seat];
    r = scratch.readRecord(view);
    if (r < 0) return r;
  }

  SavedTail tail{};
  r = ParseTail(in, &tail);
  if (r < 0) return r;

  // 2. The parts that rebuild objects read first, each changing nothing on failure; the
  // keyboard is put back as it was when the board cannot be made.
  uint8_t keyboardBefore[CAppGameKeyboard::kRecordSize];
  m_keyboard->writeRecord(keyboardBefore);
  QVByteReader view = keyboardView;
  r = m_keyboard->readRecord(view);
  if (r < 0) return r;
  view = boardView;
  r = m_board->read(view);
  if (r < 0) {
    QVByteReader before(keyboardBefore, sizeof keyboardBefore);
    (void)m_keyboard->readRecord(before);
    return r;
  }
  for (uint8_t seat = 0; seat < head.count; ++seat) {
    view = playerViews[seat];
    (void)m_players[seat]->readRecord(view);
  }

  // 3. The form's own fields and the tail.
  m_state = head.state;
  m_current = head.current;
  std::memcpy(m_lettersCalled, head.letters, sizeof m_lettersCalled);
  m_lettersCalledCount = head.lettersCount;
  m_roundType = head.roundType;
  m_roundNumber = head.roundNumber;
  m_vowelsLeft = head.vowelsLeft;
  m_consonantsLeft = head.consonantsLeft;
  m_bonusVowels = head.bonusVowels;
  m_bonusConsonants = head.bonusConsonants;
  m_result = head.result;
  m_solveCountdown = int32_t(head.countdown);
  m_reserved = head.reserved;
  std::memcpy(m_category, head.category, sizeof m_category);
  m_prize = int16_t(head.prize);
  m_bestRoundCelebration = head.bestRound;
  applyTail(&tail);
  // Not saved: the celebration's amount starts again, the settle pause is disarmed.
  m_bestRoundAmount = 0;
  m_settleArmed = 0;

  // 4. The bonus round shows only its winner's panel.
  if (m_roundType == APPROUND_BONUS && m_playerCount == 3) {
    for (uint8_t seat = 1; seat < 3; ++seat)
      if (m_players[seat]) m_players[seat]->setShown(0);
  }
  if (m_roundType == APPROUND_BONUS) placeBonusAvatars();
  invalidate();
  stream->position = uint16_t(stream->position + in.pos());
  return QVSTATUS_OK;
}
