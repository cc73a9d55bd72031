// CAppGamePlayer: one contestant of a game, the user or a computer contestant. It holds the
// contestant's money, turns and tokens, draws its score panel, tokens and letter bubble, and,
// for a computer contestant, makes every decision of a turn once per frame (buzz in, spin, buy
// a vowel, solve, which letter to call, when to type the next letter of a solution). The
// decisions go back to the game form through its operations.
//
// A computer contestant's decisions are split in two: what the contestant sees (a
// CAppPlayerSituation the game form's state fills) and what it does with it (decide, and the
// letter choice over masks of the letters called and on the board), so the rules of its play
// are exercised without a game around them and its draws stay bounded whatever the board.
#pragma once

#include <cstdint>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"

class CAppGameForm;
class CQVFApplication;
class CQVFGraphics;
struct QVStream;

// The two classes of letters a contestant calls.
enum CAppLetterClass : uint8_t {
  APP_LETTERS_VOWELS = 0,      // A E I O U
  APP_LETTERS_CONSONANTS = 1,  // B C D F G H J K L M N P Q R S T V W X Y Z
};

// A set of the letters A..Z: bit i stands for 'A' + i.
typedef uint32_t CAppLetterMask;
inline CAppLetterMask AppLetterBit(WCHAR letter) {
  return (letter >= 'A' && letter <= 'Z') ? CAppLetterMask(1u << (letter - 'A')) : 0;
}
// The letters of a zero-terminated text (lower case counts as upper case; others are ignored).
CAppLetterMask AppLetterMaskOf(const WCHAR* text);

// What a computer contestant sees of the game in one frame.
struct CAppPlayerSituation {
  uint32_t state = 0;          // the game form's turn state, 0..13
  uint8_t tossUp = 0;          // the round is a toss-up
  uint8_t formActive = 0;      // the game form is the active form
  uint8_t marqueeIdle = 0;     // the marquee has no queued command left
  uint8_t vowelsLeft = 0;      // the board still hides a vowel
  uint8_t consonantsLeft = 0;  // the board still hides a consonant
  uint32_t percentShown = 0;   // the board's shown percentage, 0..100
};

// What a computer contestant does in one frame.
enum CAppPlayerAction : uint8_t {
  APP_PLAYER_WAIT = 0,
  APP_PLAYER_BUZZ,        // toss-up: finish the reveals, take the turn, start solving
  APP_PLAYER_BUY_VOWEL,   // CAppGameForm::buyVowel
  APP_PLAYER_SPIN,        // CAppGameForm::startWindUp with the decision's power
  APP_PLAYER_SOLVE,       // CAppGameForm::startSolve
  APP_PLAYER_CALL_VOWEL,  // chooseVowel, then CAppGameForm::onLetterChosen
  APP_PLAYER_CALL_CONSONANT,
  APP_PLAYER_TYPE,  // typing the solution (the typing timer decides when)
};

struct CAppPlayerDecision {
  CAppPlayerAction action = APP_PLAYER_WAIT;
  uint8_t power = 0;  // 0..99 for a spin
};

class CAppGamePlayer : public CQVFObject {
 public:
  // Bytes of the saved record: u8 shown, u32 seat, u32 game total, u32 round money, u8 turns
  // left, u8 human, u8 turn flag, u8 free spin, u8 wild card, u8 skill, u8 winner.
  static constexpr uint32_t kRecordSize = 20;
  static constexpr uint8_t kUnlimitedTurns = 99;
  static constexpr uint32_t kBubbleShowTicks = 200;  // the bubble closes above 199
  static constexpr uint32_t kTypingTicks = 20;       // a letter is typed above 20

  explicit CAppGamePlayer(CQVFObject* parent);
  ~CAppGamePlayer() override;

  // The record above; a read checks the whole record first (seat 0..2) and changes nothing
  // on a short (-10) or bad (-50) one. Failures are reported with the source file.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  // The same record read from a bounded view: the reader moves past it on success.
  [[nodiscard]] QVStatus readRecord(QVByteReader& in);
  // Writes the record into out (kRecordSize bytes).
  void writeRecord(uint8_t* out) const;

  // The per-frame work: the flashes and the bubble on the frame clock, then a computer
  // contestant's decision through the game form (its parent).
  virtual void think();
  // The panel, the tokens and the bubble where they are dirty, through the game form.
  virtual void draw();

  // Seat, human flag, panel x; for levels 0, 1, 2 the skill is r(10) subtracted from
  // r(10) + 15, 40 or 65 (6..24, 31..49, 56..74); another level leaves 30.
  void setup(uint32_t seat, uint8_t human, uint32_t level);
  void useTurn();  // turns left - 1 unless 0 or unlimited
  void bankRoundScore();
  void clearRoundScore();
  void bankrupt();
  void setTurn(uint8_t flag);
  // The old current contestant of the form loses the turn flag, the given one becomes the
  // form's current contestant with the turn flag on.
  static void setCurrentPlayer(CAppGameForm* form, CAppGamePlayer* player);
  void setWinner();
  void sayLetter(WCHAR letter);
  bool isSpeaking() const { return m_bubbleState != 0; }
  // The computer contestant's letter from the game form's letters called and board; also
  // kept as the said letter. 0 when every letter of the class was called: the game form then
  // passes the turn (canChoose tells beforehand).
  WCHAR chooseVowel();
  WCHAR chooseConsonant();
  void invalidatePanel();
  void invalidateTurnsLine();
  void invalidateBubble();

  // A letter of the class for a contestant of the skill, given the letters called and the
  // letters on the board. The first pick is r(5); then, when r(100) < skill or no absent
  // letter remains, a letter on the board (an absent one when none is), else an absent one,
  // redrawn with r(5) or r(21) at most kMaxRedraws times and then taken in list order from
  // the last pick. 0 when every letter of the class was called. Draws are bounded.
  static constexpr int kMaxRedraws = 64;
  static WCHAR chooseLetter(CAppLetterClass cls, uint8_t skill, CAppLetterMask called,
                            CAppLetterMask onBoard);
  // Whether a letter of the class is still uncalled.
  static bool canChoose(CAppLetterClass cls, CAppLetterMask called);
  // A computer contestant's decision of the frame from what it sees (its turn flag, skill
  // and round money are its own); draws only where a test before them passed.
  CAppPlayerDecision decide(const CAppPlayerSituation& s) const;
  // The flashes and the bubble on the frame clock (dt clamped to 0..10). Answers true while
  // the bubble shows a letter (the game form keeps its frame rate up).
  bool advanceTimers(uint32_t dt);
  // Typing a solution: the timer grows by dt (clamped to 0..50); true when a letter is due
  // (the timer then restarts).
  bool advanceTyping(uint32_t dt);

  // Fields, for the game form's rules and screen.
  uint8_t shown() const { return m_shown; }
  void setShown(uint8_t on) { m_shown = on; }
  uint8_t human() const { return m_human; }
  void setHuman(uint8_t on) { m_human = on; }
  int16_t panelX() const { return m_panelX; }
  uint32_t seat() const { return m_seat; }
  uint32_t gameTotal() const { return m_gameTotal; }
  void setGameTotal(uint32_t v) { m_gameTotal = v; }
  uint32_t roundMoney() const { return m_roundMoney; }
  void setRoundMoney(uint32_t v) { m_roundMoney = v; }
  uint8_t turnsLeft() const { return m_turnsLeft; }
  void setTurnsLeft(uint8_t v) { m_turnsLeft = v; }
  uint8_t turnFlag() const { return m_turnFlag; }
  uint8_t freeSpin() const { return m_freeSpin; }
  // The token changes are marked for the next draw.
  void setFreeSpin(uint8_t on);
  uint8_t wildCard() const { return m_wildCard; }
  void setWildCard(uint8_t on);
  uint8_t skill() const { return m_skill; }
  void setSkill(uint8_t v) { m_skill = v; }
  uint32_t typingTimer() const { return m_typingTimer; }
  void setTypingTimer(uint32_t v) { m_typingTimer = v; }
  uint32_t flashTimer() const { return m_flashTimer; }
  uint8_t roundOver() const { return m_roundOver; }
  void setRoundOver(uint8_t on) { m_roundOver = on; }
  const WCHAR* saidLetter() const { return m_saidLetter; }
  uint32_t bubbleTimer() const { return m_bubbleTimer; }
  uint16_t bubbleFrame() const { return m_bubbleFrame; }
  uint8_t bubbleState() const { return m_bubbleState; }
  uint8_t winner() const { return m_winner; }
  uint8_t bankruptFlash() const { return m_bankruptFlash; }
  uint8_t loseTurnFlash() const { return m_loseTurnFlash; }
  void setLoseTurnFlash(uint8_t on) { m_loseTurnFlash = on; }

  // The rectangles the draw marks and tests (design pixels): the panel, the turns-left line
  // and the bubble of the seat.
  QVRect panelRect() const;
  QVRect turnsLineRect() const;
  QVRect bubbleRect() const;
  // The free-spin (600 + 1) or wild-card (600) token of the seat.
  QVRect tokenRect(uint16_t image) const;

 private:
  int16_t seatPanelX() const;
  void placePanel();
  WCHAR chooseFromForm(CAppLetterClass cls);
  void decideAndAct(CAppGameForm* form, uint32_t dt);
  void drawBubble(CAppGameForm* form);

  CQVFApplication* m_app = nullptr;  // found at construction
  CQVFGraphics* m_graphics = nullptr;
  uint8_t m_shown = 1;
  uint8_t m_human = 1;
  int16_t m_panelX = 0;
  uint32_t m_seat = 0;
  uint32_t m_gameTotal = 0;
  uint32_t m_roundMoney = 0;
  uint8_t m_turnsLeft = kUnlimitedTurns;
  uint8_t m_turnFlag = 0;
  uint8_t m_freeSpin = 0;
  uint8_t m_wildCard = 0;
  uint8_t m_skill = 30;
  uint32_t m_typingTimer = 0;
  uint32_t m_flashTimer = 0;
  uint8_t m_roundOver = 0;
  WCHAR m_saidLetter[2] = {'A', 0};
  uint32_t m_bubbleTimer = 0;
  uint16_t m_bubbleFrame = 0;
  uint8_t m_bubbleState = 0;
  uint8_t m_winner = 0;
  uint8_t m_bankruptFlash = 0;
  uint8_t m_loseTurnFlash = 0;
};
