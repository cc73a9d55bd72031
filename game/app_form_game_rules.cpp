// CAppGameForm's rules: spinning, calling letters, buying vowels, solving, passing the turn and
// scoring. Each operation sets the next turn state itself; none fails, and a letter that
// arrives in a state that takes none is ignored.
#include "game/Avatar/app_object_avatar.h"
#include "game/app_form_game.h"
#include "game/app_form_user.h"
#include "game/app_gadget_marquee.h"
#include "game/app_gadget_mybutton.h"
#include "game/app_gadget_wheel.h"
#include "game/app_game_board.h"
#include "game/app_game_keyboard.h"
#include "game/app_game_player.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_audio_manager.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_string.h"
#include "qvf/qvf_system.h"

namespace {

constexpr uint32_t kMessageSize = 100;  // a composed message: 99 units and the terminator
constexpr uint32_t kMysteryMessageSize = 50;
constexpr uint32_t kMarqueeCategorySize = 40;

// The buffer has the full capacity, not the text's length, and is ended first because QVFStrCatW
// appends to what is there. The copy matters because callers pass arrays on their own stack, while
// the marquee gets the pointer in a queued command.
WCHAR* copyText(const WCHAR* text, uint32_t capacity) {
  WCHAR* out = new WCHAR[capacity];
  out[0] = 0;
  QVFStrCatW(out, capacity, text);
  return out;
}

}  // namespace

// Sound is optional: without an application or audio manager the call does nothing, and playNote's
// result is dropped so that it cannot affect the turn.
void CAppGameForm::playSound(uint16_t sampleId) {
  CQVFApplication* app = application();
  if (app && app->audioManager()) (void)app->audioManager()->playNote(sampleId, 8, 0, 64, 30, false);
}

// ---------------------------------------------------------------------------------------------
// Texts

void CAppGameForm::composeNameMessage(uint8_t seat, uint16_t suffixId, WCHAR* out, uint32_t capacity,
                                      uint32_t nameMax, uint32_t suffixMax) const {
  if (!out || capacity == 0) return;
  // Emptied before the resource check, so a caller that passes an uninitialised stack array still
  // gets a valid empty string when there are no resources.
  out[0] = 0;
  CQVFResourceManager* res = resources();
  if (!res) return;
  WCHAR name[101] = {};
  WCHAR suffix[101] = {};
  const CAppGamePlayer* p = seat < 3 ? m_players[seat] : nullptr;
  // Only a computer contestant is numbered, counting from 1: seat 1 replaces "#n" with "2". A
  // human, an empty seat or a seat above 2 takes the unnumbered text.
  if (p && !p->human()) {
    res->getString(2302, name, uint16_t(nameMax + 1 < 101 ? nameMax + 1 : 101));
    WCHAR number[4] = {};
    QVFIntToTextW(number, 4, uint32_t(seat + 1));
    QVFStrReplaceW(name, 101, u"#n", number);
  } else {
    res->getString(2303, name, uint16_t(nameMax + 1 < 101 ? nameMax + 1 : 101));
  }
  res->getString(suffixId, suffix, uint16_t(suffixMax + 1 < 101 ? suffixMax + 1 : 101));
  QVFStrCatW(out, capacity, name);
  QVFStrCatW(out, capacity, suffix);
}

// Works on a local copy of the string, puts the count in place of "#n" and the letter in place of
// "#a", then appends the result to the emptied output.
void CAppGameForm::composeLetterMessage(uint16_t textId, uint8_t count, uint16_t letter, WCHAR* out,
                                        uint32_t capacity) const {
  if (!out || capacity == 0) return;
  out[0] = 0;
  CQVFResourceManager* res = resources();
  if (!res) return;
  WCHAR text[kMessageSize + 8] = {};
  res->getString(textId, text, 51);
  const WCHAR letterText[2] = {WCHAR(letter), 0};
  // Four units hold the largest uint8_t count, 255, and its terminator.
  WCHAR number[4] = {};
  QVFIntToTextW(number, 4, uint32_t(count));
  QVFStrReplaceW(text, kMessageSize, u"#n", number);
  QVFStrReplaceW(text, kMessageSize, u"#a", letterText);
  QVFStrCatW(out, capacity, text);
}

void CAppGameForm::showMarqueeMessage(const WCHAR* text, uint32_t ticks) {
  // The message displaces the category, so the flag drops here and the next showCategory() queues
  // the category again.
  m_categoryShown = 0;
  if (!m_marquee || !text) return;
  m_marquee->clear();
  (void)m_marquee->queueCommand(7, uintptr_t(copyText(text, kMessageSize)), 0);
  // Up to 39 units the ticks are used once. From 40 units on, command 2 is queued twice with
  // double the ticks, so 200 becomes 400 each time.
  if (QVFStrLenW(text) < 40) {
    (void)m_marquee->queueCommand(5, 0, 0);
    (void)m_marquee->queueCommand(1, 0, 255);
    (void)m_marquee->queueCommand(3, 80, 0);
    (void)m_marquee->queueCommand(0, ticks, 0);
    (void)m_marquee->queueCommand(3, 80, 0);
  } else {
    (void)m_marquee->queueCommand(4, 0, 0);
    (void)m_marquee->queueCommand(1, 0, 255);
    (void)m_marquee->queueCommand(2, 2 * ticks, 0);
    (void)m_marquee->queueCommand(2, 2 * ticks, 0);
  }
}

void CAppGameForm::showCategory(uint8_t clear) {
  // The flag makes repeated calls harmless: once the category is queued, nothing more happens
  // until showMarqueeMessage() resets it.
  if (m_categoryShown || !m_marquee) return;
  if (clear)
    m_marquee->clear();
  else
    (void)m_marquee->queueCommand(8, 0, 0);
  (void)m_marquee->queueCommand(7, uintptr_t(copyText(m_category, kMarqueeCategorySize)), 0);
  (void)m_marquee->queueCommand(5, 0, 0);
  (void)m_marquee->queueCommand(1, 0, 255);
  (void)m_marquee->queueCommand(3, 100, 0);
  m_categoryShown = 1;
}

// ---------------------------------------------------------------------------------------------
// Spinning

void CAppGameForm::spinWheel() {
  // Panels, small wheel and keyboard step back before the big wheel becomes active, and they do so
  // even when there is no wheel to spin.
  for (uint8_t s = 0; s < m_playerCount; ++s) m_players[s]->setShown(0);
  if (m_smallWheel) m_smallWheel->setActive(0);
  if (m_keyboard) m_keyboard->setActive(0);
  if (!m_wheel) return;
  m_wheel->setActive(1);
  m_wheel->setCurrentContestant(m_current);
  // There are at most three seats, so 4 cannot be mistaken for a player count and gives the bonus
  // round a pointer layout of its own.
  m_wheel->setPointerLayout(m_roundType == APPROUND_BONUS ? 4 : m_playerCount);
  // A negative power is raised to 0 before the cast; -1 would otherwise turn into 4294967295.
  m_wheel->spin(uint32_t(m_power < 0 ? 0 : m_power));
}

void CAppGameForm::spinSmallWheel() {
  if (m_smallWheel) m_smallWheel->spin(uint32_t(m_power < 0 ? 0 : m_power));
}

int16_t CAppGameForm::addToPot(int16_t pot, uint32_t wedgeValue) {
  // The wild card and free spin wedges count as 300 and the jackpot wedge as 500, the same amounts
  // onLetterChosen() uses per letter for the free spin and jackpot wedges.
  uint32_t add = wedgeValue;
  if (wedgeValue == APPWEDGE_WILDCARD || wedgeValue == APPWEDGE_FREESPIN)
    add = 300;
  else if (wedgeValue == APPWEDGE_JACKPOT)
    add = 500;
  // The sum is made in 64 bits so that it cannot wrap before the cap: a pot of 32700 plus 500
  // gives 33200 and is stored as 32767.
  int64_t sum = int64_t(pot) + int64_t(add);
  if (sum > 32767) sum = 32767;
  return int16_t(sum);
}

// Acts on the wedge the wheel stopped at: the two penalty wedges pass the turn and return, the
// bonus round opens its letters, and otherwise the contestant goes on to call a consonant.
void CAppGameForm::onWheelStopped() {
  CAppGamePlayer* cur = currentPlayer();
  const uint32_t value = wheelValue();
  WCHAR text[kMessageSize];
  if (m_roundType != APPROUND_BONUS && value == APPWEDGE_LOSETURN) {
    // Composed before passTurn(), which can move m_current on to the next seat; the message has to
    // name the contestant who spun.
    composeNameMessage(m_current, 2307, text, kMessageSize, 50, 30);
    showMarqueeMessage(text, 200);
    cur->setLoseTurnFlash(1);
    cur->invalidatePanel();
    if (CAppAvatar* a = seatAvatar(m_current)) a->startDismay();
    passTurn(0);
    return;
  }
  if (m_roundType != APPROUND_BONUS && value == APPWEDGE_BANKRUPT) {
    cur->bankrupt();
    composeNameMessage(m_current, 2306, text, kMessageSize, 50, 30);
    showMarqueeMessage(text, 200);
    playSound(4000);
    if (CAppAvatar* a = seatAvatar(m_current)) a->startDismay();
    // Not forced, so a contestant who holds a free spin can still keep the turn after going
    // bankrupt.
    passTurn(0);
    return;
  }
  if (m_roundType == APPROUND_BONUS) {
    (void)m_board->revealLetters(u"RSTLNE");
    // The six given letters fill the start of the list, so the contestant's own picks begin at
    // index 6, which is where onLetterChosen() starts when it reveals them.
    m_lettersCalled[0] = 0;
    QVFStrCatW(m_lettersCalled, kLettersSize, u"RSTLNE");
    m_lettersCalledCount = 6;
    m_state = APPSTATE_REVEALING;
    showMessageBox(2377, 6, nullptr);
    return;
  }
  // The pot grows as soon as the wheel stops, before a letter is called, so a miss afterwards does
  // not take the amount back.
  if (m_roundType == APPROUND_JACKPOT) {
    m_prize = addToPot(m_prize, value);
    markPrizeDirty();
  }
  if (cur->human()) {
    showKeyboard();
    if (m_keyboard) m_keyboard->resetKeys(1, 0, m_lettersCalled);
    // onLetterChosen() ignores delete while a single letter is being called, so its key is
    // disabled.
    if (m_keyboard) m_keyboard->disableLetter(APPLETTER_DELETE);
  } else {
    startTurn();
  }
  m_state = APPSTATE_CONSONANT;
  m_questionAsked = 0;
}

// ---------------------------------------------------------------------------------------------
// Letters

void CAppGameForm::onLetterChosen(uint16_t letter) {
  // The state decides what a letter means: a call to be paid, a typed letter of a solution, or a
  // pick for the bonus round. The state is tested afresh in each branch, and the first two return
  // before the next test.
  CAppGamePlayer* cur = currentPlayer();
  if ((m_state == APPSTATE_CONSONANT || m_state == APPSTATE_VOWEL) && letter != APPLETTER_DELETE) {
    cur->sayLetter(letter);
    // Recorded before the board is asked, so a letter that misses is also in the list handed to
    // resetKeys() later.
    appendLetterCalled(letter);
    const uint8_t count = m_board->revealLetter(letter, 0);
    WCHAR text[kMessageSize];
    if (count == 0) {
      composeLetterMessage(2313, 0, letter, text, kMessageSize);
      showMarqueeMessage(text, 200);
      if (m_state == APPSTATE_CONSONANT) playSound(4006);
      passTurn(0);
      return;
    }
    // A vowel earns nothing, and its price was already taken in buyVowel(), so only the message is
    // shown.
    if (m_state == APPSTATE_VOWEL) {
      composeLetterMessage(count == 1 ? 2309 : 2310, count, letter, text, kMessageSize);
      showMarqueeMessage(text, 200);
      m_state = APPSTATE_REVEALING;
    } else {
      // The stop of the wheel still sets the pay, multiplied by the tiles revealed: two letters on
      // a plain 500 wedge give 1000, and two on the wild card wedge give 1400.
      const uint32_t value = wheelValue();
      uint32_t amount = 0;
      WCHAR box[kMessageSize];
      switch (value) {
        case APPWEDGE_WILDCARD:
          amount = uint32_t(count) * 700;
          cur->setWildCard(1);
          if (m_wheel) m_wheel->removeSpecialWedge(APPWEDGE_WILDCARD);
          composeNameMessage(m_current, 2308, box, kMessageSize, 100, 70);
          showMessageBox(0, 0, box);
          m_pictureWildCard = 1;
          break;
        case APPWEDGE_JACKPOT: amount = uint32_t(count) * 500; break;
        // No money yet: the amount stays 0 and the letter is kept until answerMystery() settles
        // it.
        case APPWEDGE_MYSTERY: m_mysteryLetter = letter; break;
        case APPWEDGE_FREESPIN:
          amount = uint32_t(count) * 300;
          cur->setFreeSpin(1);
          if (m_wheel) m_wheel->removeSpecialWedge(APPWEDGE_FREESPIN);
          composeNameMessage(m_current, 2314, box, kMessageSize, 100, 70);
          showMessageBox(0, 0, box);
          m_pictureFreeSpin = 1;
          break;
        default: amount = uint32_t(count) * value; break;
      }
      if (value != APPWEDGE_MYSTERY) {
        composeLetterMessage(count == 1 ? 2309 : 2310, count, letter, text, kMessageSize);
        showMarqueeMessage(text, 200);
        cur->setRoundMoney(cur->roundMoney() + amount);
        cur->invalidatePanel();
      }
      m_state = APPSTATE_REVEALING;
    }
    // The solved check comes first, so the last letter of a puzzle ends the round without also
    // opening the notices that no vowels or consonants are left.
    if (m_board->isSolved())
      puzzleSolved();
    else
      updateLettersLeft();
    startTurn();
    return;
  }

  if (m_state == APPSTATE_SOLVING) {
    if (letter == APPLETTER_DELETE) {
      // The menu goes back to its untyped form only when solveBackspace() returns nonzero;
      // otherwise the one set by the first typed letter stays.
      if (m_board->solveBackspace()) setMenuId(APPMENU_SOLVE);
      return;
    }
    setMenuId(APPMENU_SOLVETYPED);
    // A nonzero result means the entry goes on; only when it is zero is the solution judged below.
    if (m_board->enterSolveLetter(letter)) return;
    if (m_board->isSolved()) {
      // A wrong solution is not final in the bonus round: the entry is cancelled and begun again.
      // m_solveCountdown is not set again here, so further tries do not start a new countdown.
      puzzleSolved();
    } else if (m_roundType == APPROUND_BONUS) {
      m_board->cancelSolve();
      playSound(4006);
      m_board->beginSolve();
      setMenuId(APPMENU_SOLVE);
    } else {
      failSolve();
    }
    return;
  }

  if (m_state == APPSTATE_BONUSLETTERS && letter != APPLETTER_DELETE) {
    markCountdownDirty();
    appendLetterCalled(letter);
    if (isVowel(letter)) {
      ++m_bonusVowels;
      // One vowel is the whole allowance. The test below asks for exactly 1, so a second vowel
      // would keep the round from moving on.
      if (m_keyboard) m_keyboard->disableVowels();
    } else {
      ++m_bonusConsonants;
      if (m_keyboard) m_keyboard->disableLetter(letter);
    }
    // The comparisons use "more than", so the contestant picks three consonants, or four with a
    // wild card.
    const uint8_t limit = currentPlayer()->wildCard() ? 3 : 2;
    if (m_bonusConsonants > limit && m_keyboard) m_keyboard->resetKeys(0, 1, m_lettersCalled);
    // The picks may come in either order: the vowel may be first or last, and the reveal starts
    // with the one that completes the set.
    if (m_bonusVowels == 1 && m_bonusConsonants > limit) {
      (void)m_board->revealLetters(m_lettersCalled + 6);
      m_state = APPSTATE_REVEALING;
      startTurn();
      showMessageBox(2378, 6, nullptr);
    }
  }
}

void CAppGameForm::buyVowel() {
  CAppGamePlayer* cur = currentPlayer();
  m_state = APPSTATE_VOWEL;
  const uint32_t money = cur->roundMoney();
  // The price is taken whether or not the vowel is in the puzzle: 700 becomes 450. Less than 250
  // becomes 0, since the unsigned subtraction would wrap to a huge amount.
  cur->setRoundMoney(money >= 250 ? money - 250 : 0);
  cur->invalidatePanel();
  if (cur->human()) {
    showKeyboard();
    if (m_keyboard) m_keyboard->resetKeys(0, 1, m_lettersCalled);
    if (m_keyboard) m_keyboard->disableLetter(APPLETTER_DELETE);
  }
  if (m_spinButton) m_spinButton->setEnabled(false);
  if (m_solveButton) m_solveButton->setEnabled(false);
}

void CAppGameForm::updateLettersLeft() {
  // Clearing the flag along with the notice keeps the box from opening again after every later
  // letter.
  if (m_vowelsLeft && !m_board->hasHiddenVowels()) {
    m_vowelsLeft = 0;
    showMessageBox(2312, 0, nullptr);
    playSound(4005);
  }
  if (m_consonantsLeft && !m_board->hasHiddenConsonants()) {
    m_consonantsLeft = 0;
    showMessageBox(2311, 0, nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// The special wedges' questions

void CAppGameForm::answerSolveNow(uint8_t yes) {
  if (yes) {
    if (m_wheel) m_wheel->removeSpecialWedge(APPWEDGE_JACKPOT);
    // Set before startSolve(), which can reach puzzleSolved() at once on a finished board; the
    // flag is what makes that method add the pot.
    m_jackpotClaimed = 1;
    startSolve();
  } else {
    m_state = APPSTATE_ACTION;
  }
}

void CAppGameForm::answerMystery(uint8_t yes) {
  CAppGamePlayer* cur = currentPlayer();
  m_pictureMystery = 0;
  const uint16_t letter = m_mysteryLetter;
  // The letter is taken out of the field on either answer, so it can be settled only once.
  // Accepting the gamble gives up its pay.
  m_mysteryLetter = 0;
  if (yes) {
    if (m_wheel) m_wheel->removeSpecialWedge(APPWEDGE_MYSTERY);
    WCHAR text[kMysteryMessageSize];
    if (QVFRandom(2) == 0) {
      // The win goes straight to the game total, not to the round money that puzzleSolved() banks
      // or clears at the end of the round.
      cur->setGameTotal(cur->gameTotal() + 10000);
      cur->invalidatePanel();
      composeNameMessage(m_current, 2370, text, kMysteryMessageSize, 100, 70);
      showMessageBox(0, 0, text);
      m_state = APPSTATE_ACTION;
    } else {
      cur->bankrupt();
      passTurn(0);
      composeNameMessage(m_current, 2371, text, kMysteryMessageSize, 100, 70);
      showMessageBox(0, 0, text);
      playSound(4000);
    }
    return;
  }
  // Declining pays 1000 for each tile revealLetter() counts, so a count of 2 adds 2000; then the
  // turn goes on.
  if (letter != 0) {
    const uint8_t count = m_board->revealLetter(letter, 0);
    WCHAR text[kMysteryMessageSize];
    composeLetterMessage(count == 1 ? 2309 : 2310, count, letter, text, kMysteryMessageSize);
    showMarqueeMessage(text, 200);
    cur->setRoundMoney(cur->roundMoney() + uint32_t(count) * 1000);
    cur->invalidatePanel();
  }
  m_state = APPSTATE_ACTION;
}

void CAppGameForm::answerWildCard(uint8_t yes) {
  m_pictureWildCard = 0;
  // Declining keeps the card and leaves the state alone. Accepting spends it on another consonant
  // without a new spin.
  if (!yes) return;
  CAppGamePlayer* cur = currentPlayer();
  cur->setWildCard(0);
  cur->invalidatePanel();
  if (cur->human()) {
    showKeyboard();
    if (m_keyboard) m_keyboard->resetKeys(1, 0, m_lettersCalled);
  }
  m_state = APPSTATE_CONSONANT;
}

void CAppGameForm::answerFreeSpin(uint8_t yes) {
  m_pictureFreeSpin = 0;
  if (yes) {
    CAppGamePlayer* cur = currentPlayer();
    cur->setFreeSpin(0);
    cur->invalidatePanel();
    m_state = APPSTATE_ACTION;
  } else {
    // Forced, because the contestant still holds the free spin; an unforced pass would ask the
    // same question again.
    passTurn(1);
  }
}

// ---------------------------------------------------------------------------------------------
// Passing the turn

// The round ends on a pass (nobody has a turn left): the keyboard goes and the score panels
// come back first, as for a solved puzzle. A hidden contestant's letter bubble never closes,
// and the end of the round waits for every bubble.
void CAppGameForm::endRoundAfterPass() {
  startTurn();
  endRound();
}

void CAppGameForm::passTurn(uint8_t forced) {
  CAppGamePlayer* cur = currentPlayer();
  if (!forced && cur->freeSpin()) {
    // The question leaves the machine in a state that acts on nothing by itself, so neither a
    // running countdown nor a saved game repeats the pass.
    m_state = APPSTATE_PASSING;
    // A computer contestant always spends the free spin. Its answer sets APPSTATE_ACTION, so it
    // has to come after the passing state is set above.
    if (cur->human())
      showMessageBox(2295, 5, nullptr);
    else
      answerFreeSpin(1);
    startTurn();
    return;
  }
  // The turn is used up before the turnsLeft() checks below, which decide whether the round can go
  // on.
  cur->useTurn();
  cur->setTurn(0);
  if (m_roundType == APPROUND_TOSSUP) {
    bool any = false;
    // A toss-up goes on while at least one contestant has a turn left, and m_current does not
    // move.
    for (uint8_t s = 0; s < m_playerCount; ++s) any = any || m_players[s]->turnsLeft() > 0;
    if (!any) {
      endRoundAfterPass();
      return;
    }
    m_state = APPSTATE_PASSING;
  } else if (m_playerCount == 1) {
    if (cur->turnsLeft() == 0) {
      m_result = APPRESULT_LOST;
      endRoundAfterPass();
      return;
    }
    m_state = APPSTATE_PASSING;
  } else {
    // Seats go round in order, 0, 1, 2 and back to 0. Turns left are not checked here, so with
    // several contestants only a toss-up ends on a pass.
    m_current = uint8_t((m_current + 1) % m_playerCount);
    m_state = APPSTATE_PASSING;
  }
  // Looked up again because m_current may have moved; cur still points to the contestant who
  // passed.
  currentPlayer()->setTurn(1);
  startTurn();
}

// ---------------------------------------------------------------------------------------------
// Solving

void CAppGameForm::startSolve() {
  CAppGamePlayer* cur = currentPlayer();
  m_state = APPSTATE_SOLVING;
  if (!cur->human()) {
    WCHAR text[kMessageSize];
    composeNameMessage(m_current, 2304, text, kMessageSize, 100, 70);
    showMessageBox(0, APPMENU_SPIN, text);
  } else {
    showKeyboard();
    if (m_keyboard)
      m_keyboard->resetKeys(m_board->hasHiddenConsonants() ? 1 : 0, m_board->hasHiddenVowels() ? 1 : 0,
                            m_lettersCalled);
    setMenuId(APPMENU_SOLVE);
  }
  if (m_spinButton) m_spinButton->setEnabled(false);
  if (m_vowelButton) m_vowelButton->setEnabled(false);
  m_solveCountdown = 6000;
  m_reserved = 0;
  // With nothing left to type the puzzle counts as solved at once, and beginSolve() is never
  // reached.
  if (m_board->isSolved()) {
    puzzleSolved();
    return;
  }
  m_board->beginSolve();
}

void CAppGameForm::failSolve() {
  m_board->cancelSolve();
  playSound(4006);
  // The game mode is tested before the round type, so a failed solution in the toss-up mode ends
  // the game, while in a toss-up round of another mode it only passes the turn.
  const uint32_t mode = gameMode();
  if (mode == APPGAMEMODE_TOSSUPS) {
    gameOver(APPRESULT_LOST);
  } else if (m_roundType == APPROUND_BONUS) {
    gameOver(APPRESULT_BONUSTIMEOUT);
    // Set after gameOver(), so this is the state that stands.
    m_state = APPSTATE_ROUNDOVER;
  } else {
    passTurn(0);
  }
}

int16_t CAppGameForm::tossUpPrize(uint16_t roundNumber, uint32_t hiddenPercent) {
  const int32_t k = (int32_t(roundNumber) + 3) * 5;
  // From round 17 on k reaches 100, and the division below would be by zero or by a negative
  // number.
  if (k >= 100) return 0;
  const int32_t h = int32_t(hiddenPercent);
  // Dividing before the last multiplication keeps prizes in whole hundreds. In round 1, k is 20:
  // 100 percent hidden gives 5000, 60 gives 2500, 20 gives 0, and less than that can go negative.
  int32_t prize = ((h - k) * 50 / (100 - k)) * 100;
  if (prize > 32767) prize = 32767;
  if (prize < -32768) prize = -32768;
  return int16_t(prize);
}

void CAppGameForm::updateTossUpPrize() {
  const uint32_t tiles = m_board->letterCount();
  const uint32_t hidden = m_board->lettersLeft();
  // A board without letters counts as 0 percent. With 9 of 12 tiles hidden the share is 75, worth
  // 3400 in round 1.
  const uint32_t h = tiles ? hidden * 100 / tiles : 0;
  const int16_t prize = tossUpPrize(m_roundNumber, h);
  // The prize is marked for redrawing only when the rounded value has changed.
  if (prize != m_prize) {
    m_prize = prize;
    markPrizeDirty();
  }
}

void CAppGameForm::puzzleSolved() {
  m_board->typeSolution();
  startTurn();
  CAppGamePlayer* winner = currentPlayer();
  const uint32_t mode = gameMode();
  const bool bonus = m_roundType == APPROUND_BONUS;
  uint32_t add = 0;
  // The winner's extra depends on mode and round: a falling prize that went negative counts as 0,
  // toss-up round 2 adds 2000, the bonus round adds the wheel's value, and other rounds add the
  // pot only after a jackpot claim.
  if (mode == APPGAMEMODE_TOSSUPS)
    add = m_prize > 0 ? uint32_t(m_prize) : 0;
  else if (m_roundType == APPROUND_TOSSUP)
    add = uint32_t(m_roundNumber) * 1000;
  else if (bonus)
    add = wheelValue();
  else if (m_jackpotClaimed)
    add = m_prize > 0 ? uint32_t(m_prize) : 0;
  winner->setRoundMoney(winner->roundMoney() + add);
  if (bonus) startHostWalkOff();

  for (uint8_t s = 0; s < m_playerCount; ++s) m_players[s]->setRoundOver(1);

  if (!bonus) {
    if (!isActive()) closeFormsAbove();
    WCHAR text[kMessageSize];
    composeNameMessage(m_current, 2305, text, kMessageSize, 100, 70);
    showMessageBox(0, 11, text);
  }

  if (m_userForm) {
    CAppUserStats& rec = m_userForm->stats();
    const bool userSolved = m_current == 0;
    // Read before the loop below banks or clears the round scores. Seat 0 is the user's, and a
    // round another contestant solved is recorded as 0.
    const uint32_t money = m_players[0]->roundMoney();
    if (mode == APPGAMEMODE_TOSSUPS) {
      if (userSolved && money > rec.lastTossUpBest)
        rec.lastTossUpBest = uint16_t(money > 65535 ? 65535 : money);
    } else if (m_roundNumber >= 1 && m_roundNumber <= 6) {
      const uint32_t stored = userSolved ? money : 0;
      if (m_roundNumber == 1)
        rec.lastRound1 = uint16_t(stored);
      else if (m_roundNumber == 2)
        rec.lastRound2 = uint16_t(stored);
      else
        rec.lastRounds3to6[m_roundNumber - 3] = stored;
    }
  }

  // The user's best round of this game, in the regular, jackpot and mystery rounds.
  if (mode != APPGAMEMODE_TOSSUPS && m_roundNumber >= 3 && m_roundNumber <= 5 && m_current == 0 &&
      m_players[0]->roundMoney() > m_bestRoundAmount) {
    // The amount includes the prize added above. The comparison is strict, so matching the earlier
    // best starts no new celebration.
    m_bestRoundAmount = m_players[0]->roundMoney();
    m_bestRoundCelebration = 1;
    m_fireworkDelay = 0;
  }

  for (uint8_t s = 0; s < m_playerCount; ++s) {
    if (s == m_current)
      m_players[s]->bankRoundScore();
    else
      m_players[s]->clearRoundScore();
  }
  avatarsCheer();
  if (CQVFApplication* app = application(); app && app->audioManager()) app->audioManager()->playSong(1);
  endRound();
}
