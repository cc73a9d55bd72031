// CAppGameForm: the game itself (form 1010, type name "frmgame"). It owns the puzzle board, the
// on-screen letter keyboard, one or three contestants and the fireworks; its gadget handler
// holds the marquee, the three action buttons, the big and the small wheel and the avatar
// gadgets. It runs the fixed schedule of rounds of the chosen game mode, drives each round
// through its turn state machine (states 0 to 13, ticked once per frame), applies the rules of
// spinning, calling letters, buying vowels and solving, draws the show around its gadgets and
// saves and restores itself as a game in progress.
//
// The code is split over four files: app_form_game.cpp (opening, closing, the round schedule,
// the end of a game, the turn state machine and its input hooks), app_form_game_rules.cpp
// (the rules and the scoring), app_form_game_screen.cpp (drawing, light chase, banner, host
// pictures, fireworks) and app_form_game_save.cpp (the saved game block).
//
// Signatures the game's design leaves open: the answers take a u8 yes flag; passTurn a u8
// forced flag; showMarqueeMessage (text, ticks); showCategory (u8 clear); gameOver (u32 result).
// Wherever the rules speak of "the user" or "a computer contestant" they branch on the
// contestant's human flag, and on seat 0 where they speak of seat 0 (the buttons), so a test
// harness can seat a computer contestant in seat 0.
#pragma once

#include <cstdint>

#include "platform/qv_wintypes.h"
#include "qvf/qvf_form.h"

class CAppApplication;
class CAppAvatar;
class CAppUserForm;
class CAppLoadingForm;
class CAppDinkyForm;
class CAppGameBoard;
class CAppGameKeyboard;
class CAppGamePlayer;
class CAppGadgetMyButton;
class CAppGadgetWheel;
class CAppGadgetSmallWheel;
class CAppObjectFireworks;
class CQVFGadgetMarquee;

// Game modes of the user form.
enum CAppGameMode : uint32_t {
  APPGAMEMODE_NORMAL = 0,
  APPGAMEMODE_TOSSUPS = 1,
  APPGAMEMODE_DAILY = 2,
};

// The user form's player setting 3: the user plays alone (0..2 are the opponents' skill level).
constexpr uint32_t APPPLAYERSETTING_ALONE = 3;

enum CAppRoundType : uint32_t {
  APPROUND_TOSSUP = 0,
  APPROUND_REGULAR = 1,
  APPROUND_JACKPOT = 2,
  APPROUND_MYSTERY = 3,
  APPROUND_BONUS = 4,
};

// The turn states.
enum CAppGameState : uint32_t {
  APPSTATE_BANNER = 0,
  APPSTATE_ACTION = 1,
  APPSTATE_VOWEL = 2,
  APPSTATE_POWER = 3,
  APPSTATE_WINDUP = 4,
  APPSTATE_SPINNING = 5,
  APPSTATE_CONSONANT = 6,
  APPSTATE_REVEALING = 7,
  APPSTATE_SOLVING = 8,
  APPSTATE_BONUSLETTERS = 9,
  APPSTATE_PASSING = 10,
  APPSTATE_ROUNDOVER = 11,
  APPSTATE_HOSTWALKON = 12,
  APPSTATE_HANDOVER = 13,
};

// Why a game ended.
enum CAppGameResult : uint32_t {
  APPRESULT_NONE = 0,
  APPRESULT_LOST = 1,           // toss-up-only game lost, or a lone player out of turns
  APPRESULT_COMPUTERLEADS = 2,  // a computer contestant leads before the bonus round
  APPRESULT_BONUSTIMEOUT = 3,   // the bonus round's countdown ran out
  APPRESULT_COMPLETE = 4,       // the normal schedule is complete
  APPRESULT_TOSSUPSDONE = 5,    // the toss-up-only schedule is complete
};

// Host sub-states (9: no host).
constexpr uint32_t APPHOST_NONE = 9;

// Wheel values with a meaning of their own.
constexpr uint32_t APPWEDGE_LOSETURN = 0;
constexpr uint32_t APPWEDGE_WILDCARD = 1;
constexpr uint32_t APPWEDGE_JACKPOT = 2;
constexpr uint32_t APPWEDGE_MYSTERY = 3;
constexpr uint32_t APPWEDGE_FREESPIN = 4;
constexpr uint32_t APPWEDGE_BANKRUPT = 65535;

// The keyboard's delete key.
constexpr uint16_t APPLETTER_DELETE = 91;

// Ids the form uses.
enum : uint16_t {
  APPFORM_GAME = 1010,
  APPFORM_USER = 1190,
  APPFORM_TITLE = 1000,
  APPFORM_GAMEOVER = 1295,
  APPFORM_PAUSEALERT = 1296,
  APPFORM_NOPUZZLE = 1335,
  APPFORM_MESSAGEBOX = 1339,
  APPFORM_LOADING = 1341,
  APPGADGET_BUYVOWEL = 1011,
  APPGADGET_SPIN = 1012,
  APPGADGET_SOLVE = 1013,
  APPGADGET_MARQUEE = 1290,
  APPGADGET_WHEEL = 1305,
  APPGADGET_SMALLWHEEL = 1318,
  APPGADGET_AVATAR0 = 3001,
  APPGADGET_AVATAR1 = 3002,
  APPGADGET_AVATAR2 = 3003,
  APPMENU_PLAY = 1,
  APPMENU_SPIN = 4,
  APPMENU_TOSSUP = 12,
  APPMENU_SOLVE = 13,
  APPMENU_SOLVETYPED = 14,
};

// The kinds of thing the game screen places from its layout table: its gadgets and the pictures
// it draws itself.
enum AppScreenPart : uint8_t {
  APPPART_BOARD,     // the tiles of the puzzle
  APPPART_BAND,      // the wheel band: the big and the small wheel, the letter keyboard
  APPPART_MARQUEE,   // the category line above the band
  APPPART_POWER,     // the spin's power bar
  APPPART_BUTTON,    // the three action buttons
  APPPART_AVATAR,    // a contestant's avatar
  APPPART_PANEL,     // a contestant's score panel
  APPPART_TOKEN,     // a free-spin or wild-card token won
  APPPART_BUBBLE,    // a contestant's speech bubble with the letter called
  APPPART_TURNS,     // the turns-left line of a game alone
  APPPART_PRIZE,     // the prize box
  APPPART_HOST,      // the host walking on with a card
  APPPART_SOFTKEYS,  // the bar of soft keys along the bottom
  APPPART_COUNT
};

// Whether the screen draws the two kinds over each other on purpose (the avatars stand in the
// wheel band, the panels over the avatars' feet, the host walks over everything, ...). Any
// other two things of the screen keep apart in every mode. The action buttons' bottom rim may
// reach under the soft keys, by no more than an eighth of their height.
bool AppScreenPartsMayOverlap(AppScreenPart a, AppScreenPart b);

// One tile of the round banner.
struct CAppBannerTile {
  uint8_t arrived = 0;
  uint16_t baseImage = 0;
  int16_t targetX = 0;
  int16_t targetY = 0;
  int16_t currentX = 0;
  int16_t currentY = 0;
  uint32_t elapsed = 0;
  int16_t startDelay = 0;
};

class CAppGameForm : public CQVFForm {
 public:
  static constexpr int kCategorySize = 100;  // 99 units and the terminator
  static constexpr int kLettersSize = 27;
  static constexpr int kBannerTiles = 24;
  static constexpr int kBannerLineSize = 10;
  static constexpr int kAvatarSlots = 9;
  static constexpr int kBoxTextSize = 118;  // a composed text of 117 units and the terminator

  CAppGameForm();
  ~CAppGameForm() override;

  // --- Overrides of the form (app_form_game.cpp, save: app_form_game_save.cpp, draw: screen).
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  [[nodiscard]] QVStatus onKey(const CQVFKeyEvent& event) override;
  [[nodiscard]] QVStatus onPen(const CQVFPenEvent& event) override;
  [[nodiscard]] QVStatus onMenu(const CQVFMenuEvent& event) override;
  [[nodiscard]] QVStatus onTick() override;
  [[nodiscard]] QVStatus onFormEvent(const CQVFFormEvent& event) override;
  [[nodiscard]] QVStatus onDrawBackground() override;
  [[nodiscard]] QVStatus onDrawOverlay() override;

  // --- Structure and schedule (app_form_game.cpp).
  void loadResources();
  void loadAvatarResources();
  void makeAvatarsDistinct();
  // Blob-set ids of a seat's avatar pictures (0 = none) into m_avatarSets[seat].
  void chooseAvatarSets(uint8_t seat);
  void startRound();
  // The round a new game opens with (3 for the user alone in a normal game: no toss-ups; else
  // 1), and that round started. For a game form opened to take a saved game that could not be
  // read: the form took its activation as a continued game's and started nothing.
  uint16_t firstRoundNumber() const;
  void startNewGame();
  // Ends the game with the result (once per game: a second call does nothing).
  void gameOver(uint32_t result);

  // --- Turn state machine (app_form_game.cpp).
  void startTurn();
  void showKeyboard();
  void startPowerMeter();
  void startWindUp();
  void startSpin();
  void skipBanner();
  void endRound();
  void startHostWalkOn();
  void startHostWalkOff();
  void animateHost();
  void placeHost(bool twoHalf);
  // The host's place for its sub-state, frame and picture in the current screen mode: where
  // the walk, the pause and the card left it (a restored game lays the host out again).
  void placeHostForSubState();
  // The skip test of a tap, a key and command 1004: 1 when something was skipped, else 2.
  [[nodiscard]] QVStatus trySkip();
  // Resuming from the pause alert: paused 0, the wheel unpaused, a full redraw.
  void resumeFromPause();

  // --- Rules (app_form_game_rules.cpp).
  void spinWheel();
  // Called by the spinning avatar on the second step of its wind-up.
  virtual void spinSmallWheel();
  void onWheelStopped();
  void onLetterChosen(uint16_t letter);
  void buyVowel();
  void updateLettersLeft();
  void startSolve();
  void failSolve();
  void puzzleSolved();
  void passTurn(uint8_t forced);
  // passTurn's end of the round when no turn is left.
  void endRoundAfterPass();
  void answerSolveNow(uint8_t yes);
  void answerMystery(uint8_t yes);
  void answerWildCard(uint8_t yes);
  void answerFreeSpin(uint8_t yes);
  // The falling prize of a toss-up-only round from the board's hidden share.
  void updateTossUpPrize();
  static int16_t tossUpPrize(uint16_t roundNumber, uint32_t hiddenPercent);
  // What a spin adds to the jackpot pot (saturating at 32767).
  static int16_t addToPot(int16_t pot, uint32_t wedgeValue);
  void showMarqueeMessage(const WCHAR* text, uint32_t ticks);
  void showCategory(uint8_t clear);
  // The contestant's name (2303 for the user, 2302 with its seat + 1) followed by the string of
  // suffixId, cut to capacity - 1 units; nameMax/suffixMax are the resource read limits.
  void composeNameMessage(uint8_t seat, uint16_t suffixId, WCHAR* out, uint32_t capacity, uint32_t nameMax,
                          uint32_t suffixMax) const;
  // 2309 (count 1) or 2310 with "#n" = count and "#a" = letter.
  void composeLetterMessage(uint16_t textId, uint8_t count, uint16_t letter, WCHAR* out,
                            uint32_t capacity) const;
  virtual void playSound(uint16_t sampleId);
  // Opens the message box over the game form with a text (id, or a composed text when text is
  // not null) and a menu, and remembers them as the open box's fields.
  virtual void showMessageBox(uint16_t textId, uint16_t menuId, const WCHAR* text);
  // Reopens a message box read back from a saved game.
  void reopenPendingBox();
  // The open box's fields go back to none once the box has closed.
  void forgetClosedBox();
  // Closes every form above the game form.
  void closeFormsAbove();

  // --- Screen (app_form_game_screen.cpp).
  void startLightChase();
  void runLightChase();
  void startRoundBanner();
  void animateBanner();
  void drawBanner();
  void drawHost();
  void launchFirework();
  // Marks the avatar gadgets dirty (the avatars call it when their faces change).
  virtual void redrawAvatars();
  void addPlayerAvatar(uint16_t gadgetId, int16_t x, CAppAvatar* avatar);
  // The avatar of a seat (the user form's contestant place of that seat), or null.
  CAppAvatar* seatAvatar(uint8_t seat) const;
  // Every contestant's avatar returns to rest, or cheers.
  void avatarsRest();
  void avatarsCheer();
  // The bonus round's layout: the user's avatar on the middle seat, the others hidden.
  void placeBonusAvatars();
  void markHostDirty();
  void markPowerDirty();
  void markPrizeDirty();
  void markCountdownDirty();
  void markBannerTextDirty();
  void markChaseDirty();
  // The area of the host's picture (both halves, the four quarters of the card, the amount).
  QVRect hostRect() const;
  // The solve countdown's line: "0:" and the whole seconds (countdown / 100) in two digits.
  static void countdownText(int32_t countdown, WCHAR* out, uint32_t capacity);
  CAppObjectFireworks* fireworks() const { return m_fireworks; }
  // The message box's answers clear the pictures of won tokens and of the mystery question. The
  // best-round celebration is not among them: it runs on in state 11 until the next round starts,
  // also after the "solved the puzzle" box is closed.
  void clearPictureFlags();

  // --- Saved game (app_form_game_save.cpp): the tail after the block's fixed fields.
  [[nodiscard]] QVStatus serialiseTail(QVStream* stream);
  // Reads the whole block (checked first: nothing changes on a damaged one).
  [[nodiscard]] QVStatus readSavedGame(QVStream* stream);
  // The tail's parsed fields (app_form_game_save.cpp's own record) into the form.
  void applyTail(const void* savedTail);
  // The message box open over the game form and not closing, or null.
  CAppDinkyForm* openMessageBox() const;

  // --- Accessors for the other game objects and tests.
  CAppApplication* app() const { return m_app; }
  CAppUserForm* userForm() const { return m_userForm; }
  CQVFGadgetMarquee* marquee() const { return m_marquee; }
  CAppGadgetWheel* wheel() const { return m_wheel; }
  CAppGadgetSmallWheel* smallWheel() const { return m_smallWheel; }
  CAppGameBoard* board() const { return m_board; }
  CAppGameKeyboard* keyboard() const { return m_keyboard; }
  CAppGamePlayer* player(uint8_t seat) const { return seat < 3 ? m_players[seat] : nullptr; }
  CAppGamePlayer* currentPlayer() const { return m_players[m_current < 3 ? m_current : 0]; }
  uint8_t playerCount() const { return m_playerCount; }
  uint8_t currentSeat() const { return m_current; }
  void setCurrentSeat(uint8_t seat) { m_current = seat < m_playerCount ? seat : 0; }
  uint32_t state() const { return m_state; }
  void setState(uint32_t state) { m_state = state; }
  uint32_t roundType() const { return m_roundType; }
  uint16_t roundNumber() const { return m_roundNumber; }
  void setRoundNumber(uint16_t round) { m_roundNumber = round; }
  uint32_t result() const { return m_result; }
  const WCHAR* lettersCalled() const { return m_lettersCalled; }
  uint8_t lettersCalledCount() const { return m_lettersCalledCount; }
  const WCHAR* category() const { return m_category; }
  uint8_t vowelsLeft() const { return m_vowelsLeft; }
  uint8_t consonantsLeft() const { return m_consonantsLeft; }
  int8_t power() const { return m_power; }
  void setPower(int8_t power) { m_power = power; }
  int16_t prize() const { return m_prize; }
  int32_t solveCountdown() const { return m_solveCountdown; }
  uint8_t isPaused() const { return m_paused; }
  void setPaused(uint8_t on) { m_paused = on; }
  uint8_t jackpotClaimed() const { return m_jackpotClaimed; }
  uint16_t mysteryLetter() const { return m_mysteryLetter; }
  uint32_t hostSubState() const { return m_hostSubState; }
  uint8_t gameOverDone() const { return m_gameOverDone; }
  uint16_t boxTextId() const { return m_boxTextId; }
  uint16_t boxMenuId() const { return m_boxMenuId; }
  uint8_t boxPending() const { return m_boxPending; }

  // What the rules read of the big wheel and the user form (tests drive the rules through
  // them): the value under the pointer after the last spin, and the game mode.
  virtual uint32_t wheelValue() const;
  virtual uint32_t gameMode() const;
  // The next puzzle of the user form's puzzle database into the two buffers (cut to their
  // capacities): false when there is none.
  virtual bool takeNextPuzzle(WCHAR* layout, uint32_t layoutCapacity, WCHAR* category,
                              uint32_t categoryCapacity);
  // The application's idle-frame count back to 0: the frame interval stays short.
  void keepFrameRateUp();
  // The board's tiles are all at rest.
  bool boardIdle() const;

  // Appends a letter to the letters called (at most 26).
  void appendLetterCalled(uint16_t letter);
  static bool isVowel(uint16_t letter);

 protected:
  CAppApplication* m_app = nullptr;
  CAppUserForm* m_userForm = nullptr;
  CQVFGadgetMarquee* m_marquee = nullptr;
  CAppGadgetMyButton* m_spinButton = nullptr;
  CAppGadgetMyButton* m_solveButton = nullptr;
  CAppGadgetMyButton* m_vowelButton = nullptr;
  CAppGadgetWheel* m_wheel = nullptr;
  CAppGadgetSmallWheel* m_smallWheel = nullptr;
  CAppLoadingForm* m_loadingForm = nullptr;
  // Owned, created with the form (held by pointer so this header does not pull in the
  // fireworks' particle system).
  CAppObjectFireworks* m_fireworks = nullptr;
  int32_t m_fireworkDelay = 0;
  uint32_t m_state = 0;
  CAppGameBoard* m_board = nullptr;                            // owned
  CAppGameKeyboard* m_keyboard = nullptr;                      // owned
  CAppGamePlayer* m_players[3] = {nullptr, nullptr, nullptr};  // owned; seat 0 is the user
  uint8_t m_playerCount = 0;
  uint8_t m_current = 0;
  WCHAR m_category[kCategorySize] = {};
  uint8_t m_categoryShown = 0;
  WCHAR m_lettersCalled[kLettersSize] = {};
  uint8_t m_lettersCalledCount = 0;
  uint8_t m_vowelsLeft = 1;
  uint8_t m_consonantsLeft = 1;
  uint8_t m_bonusVowels = 0;
  uint8_t m_bonusConsonants = 0;
  uint32_t m_roundType = 1;
  uint16_t m_roundNumber = 0;
  uint8_t m_penDown = 0;
  int8_t m_power = 0;
  uint8_t m_powerRising = 1;
  uint32_t m_result = 0;
  int32_t m_solveCountdown = 0;
  uint8_t m_reserved = 0;
  uint8_t m_settleArmed = 0;
  int32_t m_settlePause = 0;
  int16_t m_prize = 0;
  uint16_t m_mysteryLetter = 0;
  uint8_t m_startPending = 0;
  uint8_t m_paused = 0;
  uint8_t m_jackpotClaimed = 0;
  // Light chase.
  uint8_t m_chaseRunning = 0;
  uint16_t m_chaseImage = 654;
  uint32_t m_chaseStepTimer = 0;
  uint32_t m_chaseIdleTimer = 0;
  // Round banner.
  uint8_t m_bannerActive = 0;
  uint8_t m_bannerFrame = 0;
  CAppBannerTile m_bannerTiles[kBannerTiles];
  uint32_t m_bannerStepTimer = 0;
  uint8_t m_bannerSteps = 0;
  uint8_t m_bannerTextShown = 0;
  WCHAR m_bannerLine1[kBannerLineSize] = {};
  WCHAR m_bannerLine2[kBannerLineSize] = {};
  // Host (bonus round).
  uint32_t m_hostSubState = APPHOST_NONE;
  uint32_t m_hostTimer = 0;
  uint16_t m_hostImage = 782;
  uint8_t m_hostFrame = 0;
  int16_t m_hostX = 0;  // centred at construction
  int16_t m_hostY = 100;
  // Pictures 602, 603, 604.
  uint8_t m_pictureFreeSpin = 0;
  uint8_t m_pictureWildCard = 0;
  uint8_t m_pictureMystery = 0;
  uint8_t m_bestRoundCelebration = 0;
  uint32_t m_bestRoundAmount = 0;
  uint16_t m_avatarSets[3][kAvatarSlots] = {};
  uint8_t m_questionAsked = 0;
  // Not in the original table: the end of the game ran (gameOver once per game), and the
  // message box open over the game ({text id, menu id, text}) carried by the saved game's tail;
  // pending = read back and to be reopened at the next tick.
  uint8_t m_gameOverDone = 0;
  uint16_t m_boxTextId = 0;
  uint16_t m_boxMenuId = 0;
  WCHAR m_boxText[kBoxTextSize] = {};
  uint8_t m_boxPending = 0;
};
