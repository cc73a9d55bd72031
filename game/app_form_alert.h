// CAppAlertForm: the game's message and question box. One class serves many form ids; the
// texts, buttons and menus live in each form's record, and the class routes the answers by
// the form's id: the user errors (1194, 1196), the game's pause (1296), the exit question
// (1330), save and leave (1334), the game form's "no puzzle left" (1335), play the puzzles
// again (1336), the failed download (1337), the offer of the game of the day (1280) and its
// arrival with the server's message (1281), a new game over a saved one (1333), the first play
// (2185) and the reset of the player (2186). Other ids get the default answers: 1002
// resumes a paused game and closes, 1006 and 1007 close, 1005 does nothing. Its buttons, on
// whatever alert carries them, answer the game form's questions (1307-1317), open the sound
// settings (1251) and the save-and-leave question (1221), give up the saved game (1051), set
// the language (1092, the open parameter) and restart the application (1091).
#pragma once

#include <cstdint>

#include "qvf/qvf_form.h"

class CAppAlertForm : public CQVFForm {
 public:
  CAppAlertForm() = default;
  ~CAppAlertForm() override = default;

  // The form's own open; the title in upper case; a form taller than a quarter of the
  // design height (other than the pause alert) moves down to stand layout entry 181 above
  // the bottom.
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint16_t parameter, uint8_t flag) override;
  // Button events by control id: 1 and 2 close (resuming a paused game), 1297 opens the
  // exit question, 1208 quits, and the buttons of the class comment; others 2.
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  // Chosen commands 1002, 1005, 1006, 1007 by form id (1 each); anything else goes to the
  // application's fallback.
  [[nodiscard]] QVStatus onMenu(const CQVFMenuEvent& event) override;

  // Closes this alert; when the game form is open and paused, resumes it.
  void closeAndResume();

 private:
  // 1334's yes: the game into the user form's saved game, back to the title, the user saved.
  void saveGameAndLeave();
  // 1336's yes: the puzzles from the start again and the game form's next round.
  void replayPuzzles();
  // 1281: the game of the day's message into gadget 20, in its own case.
  void showGotdMessage();
  // Opens a form of a registered type by id over the stack (failures reported).
  void openOther(const char* typeName, uint16_t formId);
  // 1333's yes: the saved game freed, back to the title and the choice of game over it.
  void giveUpSavedGame();
  // 2186's yes: statistics reset, puzzles from the start, the game of the day dropped, the
  // saved game freed and the first-play flag set.
  void resetPlayer();
  // 2185's answer: the avatar editor on the user's own avatar; when it cannot open, the
  // first-play flag cleared and the choice of game (1260) instead.
  void firstPlay();
  // 1335's and 1337's yes: this alert closes and the downloading form opens.
  void openDownloading();
};

// Opens a new alert form as formId over the stack of the application's UI; its status.
[[nodiscard]] QVStatus AppOpenAlert(CQVFObject* anyObject, uint16_t formId, uint32_t parameter);
