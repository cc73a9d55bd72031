// The way from the title into a game, as lines of the headless backend's input script: the
// whole-program tests all enter their games through this one path.
#pragma once

#include <cstdint>
#include <string>

#include "game/app_layout.h"
#include "platform/qv_headless.h"

namespace vzgame {

// The places the script taps in a screen mode's window, from that mode's layout table: the
// title's buttons and the choice forms' buttons stand at the menu-button column (entry 194,
// 193 wide) one step (195) apart from the first button's row (196), the choice forms one step
// lower than the title; the soft keys sit in the bottom corners. A button is tapped a quarter
// of its width in and a third of a step down, inside it whatever the size of its art; the
// soft keys 40 pixels in from the sides and 10 up from the bottom.
struct ScriptPlaces {
  int playX = 0, playY = 0;      // PLAY on the title
  int choiceX = 0, choiceY = 0;  // the first button of a choice form
  int leftKeyX = 0, rightKeyX = 0, keysY = 0;
};
inline ScriptPlaces PlacesOf(uint16_t modeCode) {
  const QVFLayoutTable* t = AppLayoutTable(modeCode);
  if (!t) t = AppLayoutTable(68);
  const auto e = [t](int n) { return int(t->entries[n]); };
  ScriptPlaces p;
  p.playX = p.choiceX = e(194) + e(193) / 4;
  p.playY = e(196) + e(195) / 3;
  p.choiceY = p.playY + e(195);
  p.leftKeyX = 40;
  p.rightKeyX = e(QVF_LAYOUT_DESIGN_WIDTH) - 40;
  p.keysY = e(QVF_LAYOUT_DESIGN_HEIGHT) - 10;
  return p;
}

// Taps on the window of a screen mode (240x320, mode 68, unless named) that take a new profile
// from the title into a normal game against two computer contestants of the lowest skill:
// PLAY on the title, the left soft key (OK) of the first-play alert, the right soft key
// (DONE) of the avatar editor it opens, NORMAL GAME, then EASY RIVALS. The first tap comes
// 300 ms after `fromMs` on the virtual clock, once the start-up's user switch shows the title;
// the others follow 100 ms apart.
inline std::string IntoAGame(uint64_t fromMs = 0, uint16_t modeCode = 68) {
  const ScriptPlaces p = PlacesOf(modeCode);
  const auto tap = [](int x, int y) { return " tap " + std::to_string(x) + " " + std::to_string(y) + "\n"; };
  return "at " + std::to_string(fromMs + 300) + tap(p.playX, p.playY) + "at +100" + tap(p.leftKeyX, p.keysY) +
         "at +100" + tap(p.rightKeyX, p.keysY) + "at +100" + tap(p.choiceX, p.choiceY) + "at +100" +
         tap(p.choiceX, p.choiceY);
}

// Frames enough, from the start of that script, for the game form to be on top: the virtual
// clock makes every run the same, and the game is there after about 30.
inline constexpr int kFramesIntoAGame = 52;

// Queues that script from now, for a program run inside the test's own process (in the mode
// named, 68 unless told).
inline bool QueueIntoAGame(uint16_t modeCode = 68) {
  return QVHeadlessLoadScript(IntoAGame(QVHeadlessNow(), modeCode), nullptr);
}

// Taps that take a profile past its first play and without a game in progress from the title
// to the game of the day: PLAY on the title, then TODAY'S GAME (the third button of the choice
// of game). Timed as IntoAGame; what opens next depends on the game of the day stored.
inline std::string IntoTodaysGame(uint64_t fromMs = 0, uint16_t modeCode = 68) {
  const ScriptPlaces p = PlacesOf(modeCode);
  const int todayY = p.choiceY + 2 * (p.choiceY - p.playY);
  return "at " + std::to_string(fromMs + 300) + " tap " + std::to_string(p.playX) + " " +
         std::to_string(p.playY) + "\nat +100 tap " + std::to_string(p.choiceX) + " " +
         std::to_string(todayY) + "\n";
}

}  // namespace vzgame
