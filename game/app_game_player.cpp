// CAppGamePlayer: a contestant's money, tokens, panel and bubble, and the computer
// contestant's play (see app_game_player.h).
#include "game/app_game_player.h"

#include <algorithm>

#include "core/qv_system.h"
#include "game/app_form_game.h"
#include "game/app_gadget_marquee.h"
#include "game/app_game_board.h"
#include "game/app_game_board_tile.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"

namespace {
// Keeps a contestant's money, tokens and timers, draws them, and plays for a contestant that is
// not human. think drives it: it advances the timers, then decideAndAct gathers a situation from
// the form, decide picks an action from it, and the action is carried out through the form's own
// methods. decide and chooseLetter see only the values passed in and the contestant's skill, apart
// from random draws, while the form lookups stay in the helpers around them. Thinking and drawing
// stop while the contestant is not shown, and both playing and drawing need a game form as parent.
constexpr const char* kSource = ".\\app_game_player";

constexpr WCHAR kVowels[] = {'A', 'E', 'I', 'O', 'U'};
constexpr WCHAR kConsonants[] = {'B', 'C', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 'M', 'N',
                                 'P', 'Q', 'R', 'S', 'T', 'V', 'W', 'X', 'Y', 'Z'};
// Bounds the first draw in chooseLetter. It covers all the vowels but only B, C, D, F and G of the
// consonants, which are therefore favoured. A larger value could index past the vowel list.
constexpr uint32_t kFirstPicks = 5;

// Images of the panel, tokens and bubble.
constexpr uint16_t kWinnerPanel = 597, kPanelBase = 544, kTurnOverlay = 550;
constexpr uint16_t kBankruptFlash = 606, kLoseTurnFlash = 605;
constexpr uint16_t kWildCardToken = 600, kFreeSpinToken = 601;
constexpr uint16_t kBubbleLeft = 565, kBubbleRight = 569;
constexpr uint16_t kTurnsLeftText = 2273;
constexpr uint16_t kMoneyFont = 300, kTurnsFont = 0, kLetterFont = 150;
constexpr uint16_t kAlignLeft = 0, kAlignCentre = 1;

const WCHAR* Letters(CAppLetterClass cls, uint32_t* count) {
  if (cls == APP_LETTERS_VOWELS) {
    *count = uint32_t(std::size(kVowels));
    return kVowels;
  }
  *count = uint32_t(std::size(kConsonants));
  return kConsonants;
}

uint32_t Clamp(uint32_t v, uint32_t lo, uint32_t hi) { return std::min(std::max(v, lo), hi); }

// Decimal digits of v after a prefix, terminated; cut to capacity.
void Number(const WCHAR* prefix, uint32_t v, WCHAR* out, uint32_t capacity) {
  uint32_t n = 0;
  // One place is kept for the terminator here and in the digit loop, so capacity must be at least
  // 1.
  for (; prefix && prefix[n] && n + 1 < capacity; ++n) out[n] = prefix[n];
  WCHAR digits[12];
  int d = 0;
  // The loop runs at least once, so zero gives "0". Digits come out lowest first and are copied
  // back in reverse: 250 is held as 0, 5, 2 and written as 250.
  do {
    digits[d++] = WCHAR('0' + v % 10);
    v /= 10;
  } while (v && d < 12);
  while (d > 0 && n + 1 < capacity) out[n++] = digits[--d];
  out[n] = 0;
}
// What the contestant reads of the board and the marquee.
CAppLetterMask AppBoardLetters(const CAppGameForm* form) {
  const CAppGameBoard* board = form->board();
  // Without a board the mask stays empty, and chooseLetter then treats every letter as absent from
  // the puzzle.
  CAppLetterMask mask = 0;
  if (board)
    for (WCHAR c = 'A'; c <= 'Z'; ++c)
      if (board->containsLetter(c)) mask |= AppLetterBit(c);
  return mask;
}
uint32_t AppBoardPercentShown(const CAppGameForm* form) {
  return form->board() ? form->board()->percentRevealed() : 0;
}
void AppBoardFinishReveals(CAppGameForm* form) {
  if (form->board()) form->board()->finishReveals();
}
// The solution's letter at the solve cursor, or 0 when the cursor is past the tiles.
WCHAR AppBoardSolveLetter(const CAppGameForm* form) {
  const CAppGameBoard* board = form->board();
  const CAppGameBoardTile* tile = board ? board->tile(board->cursor()) : nullptr;
  return tile ? WCHAR(tile->m_letter) : 0;
}
uint8_t AppMarqueeIdle(const CAppGameForm* form) {
  // A missing marquee counts as idle, so it never holds up the computer's play.
  return !form->marquee() || form->marquee()->commandCount() == 0;
}
}  // namespace

CAppLetterMask AppLetterMaskOf(const WCHAR* text) {
  CAppLetterMask mask = 0;
  for (; text && *text; ++text) {
    WCHAR c = *text;
    // Lower case is folded so that both forms of a letter set the same bit. Repeated letters
    // change nothing, and a null text gives an empty mask.
    if (c >= 'a' && c <= 'z') c = WCHAR(c - 'a' + 'A');
    mask |= AppLetterBit(c);
  }
  return mask;
}

CAppGamePlayer::CAppGamePlayer(CQVFObject* parent) : CQVFObject(parent) {
  // The services are looked up only here, so the parent must already lead to the application when
  // the contestant is constructed.
  m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  m_graphics = m_app ? m_app->graphics() : nullptr;
}

CAppGamePlayer::~CAppGamePlayer() = default;

// ---------------------------------------------------------------------------------------------
// Money, turns and tokens.

int16_t CAppGamePlayer::seatPanelX() const {
  // Entry 163 is also the panel's width in panelRect, so the seats' panels stand side by side.
  return int16_t(QVFLayout(160) + int32_t(m_seat) * QVFLayout(163));
}

void CAppGamePlayer::placePanel() {
  if (m_winner) {
    const int32_t w = m_graphics ? m_graphics->blobWidth(kWinnerPanel) : 0;
    // Centres the winner's picture: a width of 160 and a picture of 100 give 30.
    m_panelX = int16_t((QVFLayout(QVF_LAYOUT_DESIGN_WIDTH) - w) / 2);
  } else {
    m_panelX = seatPanelX();
  }
}

void CAppGamePlayer::setup(uint32_t seat, uint8_t human, uint32_t level) {
  m_seat = seat;
  m_human = human;
  m_panelX = seatPanelX();
  // Levels 0, 1 and 2 have bases of 15, 40 and 65. Adding one draw and taking away another moves
  // the skill at most 9 either way, with values near the base the most likely, so level 1 gives 31
  // to 49. A higher level leaves the skill as it was.
  if (level <= 2) {
    const uint32_t base = 15 + 25 * level;
    const uint32_t a = QVRandom(10);
    const uint32_t b = QVRandom(10);
    m_skill = uint8_t(b + base - a);
  }
}

void CAppGamePlayer::useTurn() {
  // Zero stays zero instead of wrapping round, and the unlimited value is never counted down.
  if (m_turnsLeft != 0 && m_turnsLeft != kUnlimitedTurns) --m_turnsLeft;
  invalidateTurnsLine();
}

void CAppGamePlayer::bankRoundScore() {
  // The round money is cleared once added, so a second call adds nothing.
  m_gameTotal += m_roundMoney;
  m_roundMoney = 0;
  invalidatePanel();
}

void CAppGamePlayer::clearRoundScore() {
  m_roundMoney = 0;
  invalidatePanel();
}

void CAppGamePlayer::bankrupt() {
  m_bankruptFlash = 1;
  m_roundMoney = 0;
  // The wild card goes with the round money; the game total and the free spin are kept.
  setWildCard(0);
  // The flashes and the turn blink share this timer, so it restarts here to give the flash its
  // full length.
  m_flashTimer = 0;
  invalidatePanel();
}

void CAppGamePlayer::setTurn(uint8_t flag) {
  m_turnFlag = flag;
  m_flashTimer = 0;
  invalidatePanel();
}

void CAppGamePlayer::setCurrentPlayer(CAppGameForm* form, CAppGamePlayer* player) {
  if (!form || !player) return;
  // The old contestant is found through the current seat, so this comes before the seat changes.
  // It also comes before setTurn(1), so a contestant who already has the turn ends up with it
  // still set.
  if (CAppGamePlayer* old = form->player(form->currentSeat())) old->setTurn(0);
  for (uint8_t seat = 0; seat < form->playerCount(); ++seat)
    if (form->player(seat) == player) form->setCurrentSeat(seat);
  player->setTurn(1);
}

void CAppGamePlayer::setWinner() {
  // Set first, because placePanel and panelRect both choose the winner's layout by this flag.
  m_winner = 1;
  placePanel();
  invalidatePanel();
}

void CAppGamePlayer::sayLetter(WCHAR letter) {
  m_saidLetter[0] = letter;
  m_saidLetter[1] = 0;
  // Starts the bubble over, even when an earlier one is still showing or closing.
  m_bubbleState = 1;
  m_bubbleTimer = 0;
  m_bubbleFrame = 0;
  invalidateBubble();
}

QVRect CAppGamePlayer::panelRect() const {
  if (m_winner && m_graphics)
    return QVRect{m_panelX, QVFLayout(114), int16_t(m_graphics->blobWidth(kWinnerPanel)),
                  int16_t(m_graphics->blobHeight(kWinnerPanel))};
  return QVRect{m_panelX, QVFLayout(161), QVFLayout(163), QVFLayout(162)};
}

QVRect CAppGamePlayer::turnsLineRect() const {
  return QVRect{QVFLayout(156), QVFLayout(155), QVFLayout(154), QVFLayout(252)};
}

QVRect CAppGamePlayer::bubbleRect() const {
  int16_t x, y;
  uint16_t image = kBubbleLeft;
  if (m_seat == 0) {
    x = QVFLayout(28), y = QVFLayout(27);
  } else if (m_seat == 1) {
    x = QVFLayout(26), y = QVFLayout(25);
  } else {
    x = QVFLayout(24), y = QVFLayout(23), image = kBubbleRight;
  }
  // The size comes from the first picture of the bubble, and drawBubble uses the same rectangle
  // for the closing frames.
  const int16_t w = m_graphics ? int16_t(m_graphics->blobWidth(image)) : 0;
  const int16_t h = m_graphics ? int16_t(m_graphics->blobHeight(image)) : 0;
  return QVRect{x, y, w, h};
}

QVRect CAppGamePlayer::tokenRect(uint16_t image) const {
  const int16_t column = QVFLayout(m_seat == 0 ? 18 : m_seat == 1 ? 17 : 16);
  const int16_t row = QVFLayout(image == kFreeSpinToken ? 19 : 20);
  const int16_t w = m_graphics ? int16_t(m_graphics->blobWidth(image)) : 0;
  const int16_t h = m_graphics ? int16_t(m_graphics->blobHeight(image)) : 0;
  return QVRect{column, row, w, h};
}

void CAppGamePlayer::setFreeSpin(uint8_t on) {
  m_freeSpin = on;
  // Marked when the token is taken away too, since its picture has to be cleared from the screen.
  if (m_graphics) m_graphics->markDirty(tokenRect(kFreeSpinToken));
}

void CAppGamePlayer::setWildCard(uint8_t on) {
  m_wildCard = on;
  if (m_graphics) m_graphics->markDirty(tokenRect(kWildCardToken));
}

void CAppGamePlayer::invalidatePanel() {
  if (m_graphics) m_graphics->markDirty(panelRect());
}
void CAppGamePlayer::invalidateTurnsLine() {
  if (m_graphics) m_graphics->markDirty(turnsLineRect());
}
void CAppGamePlayer::invalidateBubble() {
  if (m_graphics) m_graphics->markDirty(bubbleRect());
}

// ---------------------------------------------------------------------------------------------
// The computer contestant's play.

bool CAppGamePlayer::canChoose(CAppLetterClass cls, CAppLetterMask called) {
  uint32_t n = 0;
  const WCHAR* list = Letters(cls, &n);
  for (uint32_t i = 0; i < n; ++i)
    if (!(called & AppLetterBit(list[i]))) return true;
  return false;
}

WCHAR CAppGamePlayer::chooseLetter(CAppLetterClass cls, uint8_t skill, CAppLetterMask called,
                                   CAppLetterMask onBoard) {
  uint32_t n = 0;
  const WCHAR* list = Letters(cls, &n);
  // good: uncalled and on the board; absent: uncalled and not on the board.
  uint32_t goodCount = 0, absentCount = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const CAppLetterMask bit = AppLetterBit(list[i]);
    if (called & bit) continue;
    if (onBoard & bit)
      ++goodCount;
    else
      ++absentCount;
  }
  // Nothing in the class is left to call. The 0 reaches decideAndAct, which passes the turn.
  if (goodCount + absentCount == 0) return 0;

  uint32_t pick = QVRandom(kFirstPicks);
  // Skill is the percentage chance of aiming for a letter that is on the board: 40 succeeds in
  // about 40 of 100 draws. With no absent letter left the choice is always a good one. Together
  // with the next test this guarantees that some letter fits.
  bool wantGood = QVRandom(100) < skill || absentCount == 0;
  // With no good letter left the only letters to call are absent ones.
  if (wantGood && goodCount == 0) wantGood = false;
  auto fits = [&](uint32_t i) {
    const CAppLetterMask bit = AppLetterBit(list[i]);
    if (called & bit) return false;
    return bool(onBoard & bit) == wantGood;
  };
  for (int tries = 0; !fits(pick) && tries < kMaxRedraws; ++tries) pick = QVRandom(n);
  // A source that keeps missing ends in list order from the last pick, never in a loop.
  for (uint32_t step = 0; !fits(pick) && step < n; ++step) pick = (pick + 1) % n;
  return list[pick];
}

CAppPlayerDecision CAppGamePlayer::decide(const CAppPlayerSituation& s) const {
  CAppPlayerDecision d;
  if (!m_shown || m_human) return d;
  // Capped so that the unsigned 100 - shown below cannot wrap.
  const uint32_t shown = std::min<uint32_t>(s.percentShown, 100);
  if (s.tossUp) {
    if (s.state == APPSTATE_ACTION) {
      // A skill of 40 may buzz once more than 60 percent is shown, and then in about 4 of 10
      // decisions. The turn flag is not asked for, because in a toss-up any computer contestant
      // may buzz.
      if (m_skill > 100 - shown && QVRandom(10) >= 6) d.action = APP_PLAYER_BUZZ;
    } else if (s.state == APPSTATE_SOLVING && m_turnFlag) {
      d.action = APP_PLAYER_TYPE;
    }
    return d;
  }
  if (!m_turnFlag) return d;
  switch (s.state) {
    case APPSTATE_ACTION:
      if (!s.formActive || !s.marqueeIdle) break;
      // A contestant with a skill of 60 or more never buys a vowel here.
      if (m_roundMoney > 250 && m_skill < 60 && QVRandom(10) < 5 && s.vowelsLeft) {
        d.action = APP_PLAYER_BUY_VOWEL;
      } else if ((m_skill <= 100 - shown || QVRandom(10) < 6) && s.consonantsLeft) {
        d.action = APP_PLAYER_SPIN;
        d.power = uint8_t(QVRandom(100));
      } else {
        d.action = APP_PLAYER_SOLVE;
      }
      break;
    case APPSTATE_VOWEL:
      if (s.marqueeIdle) d.action = APP_PLAYER_CALL_VOWEL;
      break;
    case APPSTATE_CONSONANT:
      if (s.marqueeIdle) d.action = APP_PLAYER_CALL_CONSONANT;
      break;
    // Typing does not wait for the marquee; advanceTyping sets its pace.
    case APPSTATE_SOLVING: d.action = APP_PLAYER_TYPE; break;
    default: break;
  }
  return d;
}

bool CAppGamePlayer::advanceTimers(uint32_t dt) {
  // The step is capped at 10, so one long frame cannot skip a whole phase; the flash of 80 ticks
  // takes at least eight calls.
  dt = Clamp(dt, 0, 10);
  if (m_turnFlag || m_bankruptFlash || m_loseTurnFlash) {
    m_flashTimer += dt;
    // For the contestant whose turn it is the timer simply starts again, which makes the panel
    // blink; a bankrupt or lose-turn flash ends after this one round.
    if (m_flashTimer > 79) {
      m_flashTimer = 0;
      m_bankruptFlash = 0;
      m_loseTurnFlash = 0;
    }
    invalidatePanel();
  }
  bool speaking = false;
  if (m_bubbleState == 1) {
    // Reported while the letter is showing, including the call that ends it, but not during the
    // closing frames.
    speaking = true;
    m_bubbleTimer += dt;
    if (m_bubbleTimer > kBubbleShowTicks - 1) {
      m_bubbleState = 2;
      m_bubbleTimer = 0;
      invalidateBubble();
    }
  } else if (m_bubbleState == 2) {
    m_bubbleTimer += dt;
    if (m_bubbleTimer > 9) {
      m_bubbleTimer = 0;
      invalidateBubble();
      // Frames 0, 1 and 2 each stay for about ten ticks. The rectangle is marked before the bubble
      // ends, so the last frame is cleared away.
      if (m_bubbleFrame >= 2) {
        m_bubbleState = 0;
        m_bubbleFrame = 0;
      } else {
        ++m_bubbleFrame;
      }
    }
  }
  return speaking;
}

bool CAppGamePlayer::advanceTyping(uint32_t dt) {
  m_typingTimer += Clamp(dt, 0, 50);
  if (m_typingTimer <= kTypingTicks) return false;
  // Ticks beyond the limit are dropped, not carried over, so two letters are always more than a
  // full interval apart.
  m_typingTimer = 0;
  return true;
}

WCHAR CAppGamePlayer::chooseFromForm(CAppLetterClass cls) {
  auto* form = dynamic_cast<CAppGameForm*>(parent());
  const CAppLetterMask called = form ? AppLetterMaskOf(form->lettersCalled()) : 0;
  const CAppLetterMask onBoard = form ? AppBoardLetters(form) : 0;
  const WCHAR letter = chooseLetter(cls, m_skill, called, onBoard);
  if (letter) {
    // Only the text is stored here; the bubble itself is started by sayLetter.
    m_saidLetter[0] = letter;
    m_saidLetter[1] = 0;
  }
  return letter;
}

WCHAR CAppGamePlayer::chooseVowel() { return chooseFromForm(APP_LETTERS_VOWELS); }
WCHAR CAppGamePlayer::chooseConsonant() { return chooseFromForm(APP_LETTERS_CONSONANTS); }

void CAppGamePlayer::think() {
  auto* form = dynamic_cast<CAppGameForm*>(parent());
  if (!m_shown) return;
  const uint32_t dt = m_app && m_app->metrics() ? m_app->metrics()->frameDelta(0, 50) : 0;
  // While the bubble shows a letter the frames stay at full rate.
  if (advanceTimers(dt) && m_app) m_app->resetIdleFrames();
  if (m_human || !form) return;
  decideAndAct(form, dt);
}

void CAppGamePlayer::decideAndAct(CAppGameForm* form, uint32_t dt) {
  CAppPlayerSituation s;
  s.state = form->state();
  s.tossUp = form->roundType() == APPROUND_TOSSUP;
  s.formActive = form->isActive();
  s.marqueeIdle = AppMarqueeIdle(form);
  s.vowelsLeft = form->vowelsLeft();
  s.consonantsLeft = form->consonantsLeft();
  s.percentShown = AppBoardPercentShown(form);
  const CAppPlayerDecision d = decide(s);
  switch (d.action) {
    case APP_PLAYER_BUZZ:
      // The running reveals are ended and the turn is taken before the solve starts, so the form
      // already has this contestant as the current one. The typing timer is cleared so that the
      // first letter waits a full interval.
      AppBoardFinishReveals(form);
      setCurrentPlayer(form, this);
      form->startSolve();
      m_typingTimer = 0;
      break;
    case APP_PLAYER_BUY_VOWEL: form->buyVowel(); break;
    case APP_PLAYER_SPIN:
      form->setPower(int8_t(d.power));
      form->startWindUp();
      break;
    case APP_PLAYER_SOLVE: form->startSolve(); break;
    case APP_PLAYER_CALL_VOWEL:
    case APP_PLAYER_CALL_CONSONANT: {
      const WCHAR letter = d.action == APP_PLAYER_CALL_VOWEL ? chooseVowel() : chooseConsonant();
      // With every letter of the class called there is nothing to call: the turn passes.
      if (letter)
        form->onLetterChosen(letter);
      else
        form->passTurn(0);
      break;
    }
    case APP_PLAYER_TYPE:
      if (advanceTyping(dt)) {
        // The computer types the solution's own letter. Its skill counts in the decision to solve,
        // not in the typing.
        const WCHAR letter = AppBoardSolveLetter(form);
        if (letter) form->onLetterChosen(letter);
      }
      break;
    case APP_PLAYER_WAIT: break;
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing.

void CAppGamePlayer::draw() {
  auto* form = dynamic_cast<CAppGameForm*>(parent());
  if (!m_shown || !m_graphics || !form) return;
  CQVFGraphics* g = m_graphics;
  const int16_t x = m_panelX;
  if (g->isDirty(panelRect())) {
    if (m_winner) {
      g->drawBlob(kWinnerPanel, x, QVFLayout(114), 0, 255);
      return;
    }
    const int16_t y = QVFLayout(161);
    // Each seat has a pair of pictures, plain and lit: 544 and 545, 546 and 547, 548 and 549.
    g->drawBlob(uint16_t(kPanelBase + 2 * m_seat), x, y, 0, 255);
    if (m_turnFlag) {
      g->drawBlob(kTurnOverlay, x, y, 0, 255);
      // The lit picture shows for ticks 0 to 39 and is left out for 40 to 79. Restarting the timer
      // in setTurn therefore lights the panel at once.
      if (m_flashTimer < 40) g->drawBlob(uint16_t(kPanelBase + 1 + 2 * m_seat), x, y, 0, 255);
    }
    // A flash takes the place of the money, and bankruptcy comes before a lost turn.
    if (m_bankruptFlash) {
      g->drawBlob(kBankruptFlash, x, y, 0, 255);
    } else if (m_loseTurnFlash) {
      g->drawBlob(kLoseTurnFlash, x, y, 0, 255);
    } else {
      WCHAR money[16];
      Number(u"$", m_roundOver ? m_gameTotal : m_roundMoney, money, 16);
      form->drawTextAt(money, int16_t(x + QVFLayout(158)), int16_t(y + QVFLayout(159)), kMoneyFont,
                       QVFLayout(157), kAlignCentre, 255);
    }
  }
  // Shown only in a game with one player and a limited number of turns.
  if (m_turnsLeft < kUnlimitedTurns && form->playerCount() == 1 && g->isDirty(turnsLineRect())) {
    // Cleared first, so without resources the label is empty and the line is the number alone.
    WCHAR label[40] = {};
    if (m_app && m_app->resources()) m_app->resources()->getString(kTurnsLeftText, label, 28);
    WCHAR line[48];
    Number(label, m_turnsLeft, line, 48);
    form->drawTextAt(line, QVFLayout(156), QVFLayout(155), kTurnsFont, QVFLayout(154), kAlignLeft, 255);
  }
  for (uint16_t image : {kFreeSpinToken, kWildCardToken}) {
    const QVRect r = tokenRect(image);
    if ((image == kFreeSpinToken ? m_freeSpin : m_wildCard) && g->isDirty(r))
      g->drawBlob(image, r.x, r.y, 0, 255);
  }
  drawBubble(form);
}

void CAppGamePlayer::drawBubble(CAppGameForm* form) {
  if (m_bubbleState == 0) return;
  const QVRect r = bubbleRect();
  if (!m_graphics->isDirty(r)) return;
  const uint16_t base = m_seat == 2 ? kBubbleRight : kBubbleLeft;
  if (m_bubbleState == 1) {
    m_graphics->drawBlob(base, r.x, r.y, 0, 255);
    const int16_t inset = QVFLayout(21);
    // The last seat's bubble is mirrored, so its text starts at the left edge, while the others
    // start after the inset. The text width leaves out the inset in both cases.
    const int16_t tx = m_seat == 2 ? r.x : int16_t(r.x + inset);
    form->drawTextAt(m_saidLetter, tx, int16_t(r.y + QVFLayout(22)), kLetterFont, r.w - inset, kAlignCentre,
                     255);
  } else {
    m_graphics->drawBlob(uint16_t(base + m_bubbleFrame), r.x, r.y, 0, 255);
  }
}

// ---------------------------------------------------------------------------------------------
// Saving.

void CAppGamePlayer::writeRecord(uint8_t* out) const {
  // The 20 bytes must keep the order that readRecord and the field writes in serialise use.
  // Flashes, bubble and timers are not part of the record.
  out[0] = m_shown;
  QVPutU32BE(out + 1, m_seat);
  QVPutU32BE(out + 5, m_gameTotal);
  QVPutU32BE(out + 9, m_roundMoney);
  out[13] = m_turnsLeft;
  out[14] = m_human;
  out[15] = m_turnFlag;
  out[16] = m_freeSpin;
  out[17] = m_wildCard;
  out[18] = m_skill;
  out[19] = m_winner;
}

QVStatus CAppGamePlayer::readRecord(QVByteReader& in) {
  QVByteReader rec = in.take(kRecordSize);
  const uint8_t shown = rec.u8();
  const uint32_t seat = rec.u32be();
  const uint32_t total = rec.u32be();
  const uint32_t round = rec.u32be();
  const uint8_t turns = rec.u8();
  const uint8_t human = rec.u8();
  const uint8_t turn = rec.u8();
  const uint8_t freeSpin = rec.u8();
  const uint8_t wildCard = rec.u8();
  const uint8_t skill = rec.u8();
  const uint8_t winner = rec.u8();
  if (!rec.ok()) return QVF_REPORT(kSource, QVSTATUS_NODATA);
  // The seat selects the panel pictures, the token column and the bubble side, all of which exist
  // for seats 0 to 2 only. The fields are assigned after this test, so a refused record changes
  // nothing.
  if (seat > 2) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  m_shown = shown;
  m_seat = seat;
  m_gameTotal = total;
  m_roundMoney = round;
  m_turnsLeft = turns;
  m_human = human;
  m_turnFlag = turn;
  m_freeSpin = freeSpin;
  m_wildCard = wildCard;
  m_skill = skill;
  m_winner = winner;
  // The panel's position is not saved. It is worked out from the seat and the winner flag, so both
  // must be set first.
  placePanel();
  return QVSTATUS_OK;
}

QVStatus CAppGamePlayer::serialise(QVStream* stream) {
  if (!stream) return QVF_REPORT(kSource, QVSTATUS_FAILED);
  if (stream->version < 1) return QVF_REPORT(kSource, QVSTATUS_BADVERSION);
  const uint32_t direction = QVStreamDirection(stream);
  if (direction == 0) {
    // Direction 0 passes a blank record of the full size, since only the length matters here and
    // no field is read.
    uint8_t skip[kRecordSize] = {};
    QVStatus st = QVStreamSerialiseBytes(stream, kRecordSize, skip, 1);
    if (st < 0) return QVF_REPORT(kSource, st);
    return QVSTATUS_OK;
  }
  if (direction == 2) {
    // Field by field, so a record write goes through the database's putters.
    QVStream* s = stream;
    uint32_t seat = m_seat, total = m_gameTotal, round = m_roundMoney;
    // These seven single bytes follow the three numbers in the order of writeRecord, from the
    // turns left to the winner flag.
    uint8_t bytes[7] = {m_turnsLeft, m_human, m_turnFlag, m_freeSpin, m_wildCard, m_skill, m_winner};
    uint8_t shown = m_shown;
    QVStatus st = QVStreamSerialiseU8(s, &shown, 1);
    if (st >= 0) st = QVStreamSerialiseU32(s, &seat, 1);
    if (st >= 0) st = QVStreamSerialiseU32(s, &total, 1);
    if (st >= 0) st = QVStreamSerialiseU32(s, &round, 1);
    if (st >= 0) st = QVStreamSerialise8(s, bytes, 7, 1);
    if (st < 0) return QVF_REPORT(kSource, st);
    return QVSTATUS_OK;
  }
  // Reading: the whole record is checked through a bounded view before anything changes.
  if (!stream->data || stream->position > stream->size) return QVF_REPORT(kSource, QVSTATUS_FAILED);
  QVByteReader in(stream->data + stream->position, size_t(stream->size - stream->position));
  const QVStatus st = readRecord(in);
  if (st < 0) return st;
  stream->position = uint16_t(stream->position + kRecordSize);
  return QVSTATUS_OK;
}
