// The way from the title into a game, as lines of the headless backend's input script: the
// whole-program tests all enter their games through this one path.
#pragma once

#include <cstdint>
#include <string>

#include "platform/qv_headless.h"

namespace vzgame {

// Taps on the 240x320 window (design pixels, shown 1:1) that take a new profile from the title
// into a normal game against two computer contestants of the lowest skill: PLAY on the title,
// the left soft key (OK) of the first-play alert, the right soft key (DONE) of the avatar
// editor it opens, NORMAL GAME, then EASY RIVALS. The first tap
// comes 300 ms after `fromMs` on the virtual clock, once the start-up's user switch shows the
// title; the others follow 100 ms apart.
inline std::string IntoAGame(uint64_t fromMs = 0) {
  return "at " + std::to_string(fromMs + 300) +
         " tap 80 164\n"
         "at +100 tap 40 310\n"
         "at +100 tap 200 310\n"
         "at +100 tap 80 188\n"
         "at +100 tap 80 188\n";
}

// Frames enough, from the start of that script, for the game form to be on top: the virtual
// clock makes every run the same, and the game is there after about 30.
inline constexpr int kFramesIntoAGame = 52;

// Queues that script from now, for a program run inside the test's own process.
inline bool QueueIntoAGame() { return QVHeadlessLoadScript(IntoAGame(QVHeadlessNow()), nullptr); }

// Taps that take a profile past its first play and without a game in progress from the title
// to the game of the day: PLAY on the title, then TODAY'S GAME (the third button of the choice
// of game). Timed as IntoAGame; what opens next depends on the game of the day stored.
inline std::string IntoTodaysGame(uint64_t fromMs = 0) {
  return "at " + std::to_string(fromMs + 300) +
         " tap 80 164\n"
         "at +100 tap 80 222\n";
}

}  // namespace vzgame
