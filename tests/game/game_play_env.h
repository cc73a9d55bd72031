// Shared set-up of the tests that play the real game form the way a player does: the game
// forms' environment (the framework started headless over the game's 240x320 layout table)
// with the records of the forms a game opens on its way (loading, message box, game over,
// the alerts), a stepped frame clock, scripted random draws with a default answer, a fake
// puzzle source, and the player's means: commands of the menus and soft keys, keys, taps.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/qv_system.h"
#include "game/app_form_dinkydialog.h"
#include "game/app_form_gameover.h"
#include "game/app_game_board.h"
#include "game/app_game_player.h"
#include "game/app_wheel_renderer.h"
#include "platform/qv_platform.h"
#include "qvf/qvf_metrics.h"
#include "tests/game/game_forms_env.h"

namespace vzgame {

// Scripted draws: each draw answers the next value of the script (QVRandom takes it modulo its
// range), then the default answer.
struct PlayDraws {
  std::deque<uint32_t> script;
  uint32_t fallback = 0;
  uint32_t count = 0;
  static uint32_t Next(void* self) {
    auto* d = static_cast<PlayDraws*>(self);
    ++d->count;
    if (d->script.empty()) return d->fallback;
    const uint32_t v = d->script.front();
    d->script.pop_front();
    return v;
  }
};

// The real game form with a fake puzzle source: the puzzles are handed out in order, none left
// means no puzzle.
class PlayedGameForm : public CAppGameForm {
 public:
  std::vector<std::u16string> puzzles;
  size_t puzzlesTaken = 0;
  bool takeNextPuzzle(WCHAR* layout, uint32_t layoutCapacity, WCHAR* category,
                      uint32_t categoryCapacity) override {
    if (puzzlesTaken >= puzzles.size()) return false;
    const std::u16string& p = puzzles[puzzlesTaken++];
    uint32_t i = 0;
    for (; i + 1 < layoutCapacity && i < p.size(); ++i) layout[i] = WCHAR(p[i]);
    layout[i] = 0;
    if (categoryCapacity) category[0] = 0;
    return true;
  }
  // What the screen shows that has no accessor of its own.
  using CAppGameForm::m_bannerActive;
  using CAppGameForm::m_bonusConsonants;
  using CAppGameForm::m_bonusVowels;
  using CAppGameForm::m_hostImage;
};

class GamePlayEnv : public GameFormsEnv {
 protected:
  void SetUp() override {
    GameFormsEnv::SetUp();
    using vzform::FormSpec;
    FormSpec full;
    full.flags = QVF_FORM_FLAGS_FULLSCREEN;
    QVByteWriter block;
    block.u16be(0xFFFF);
    block.u8(255);
    block.u16be(0xFFFF);
    block.zeros(40);
    full.block = block.buffer();
    PutForm(APPFORM_LOADING, full);
    FormSpec alert;
    alert.widthIndex = 93;
    alert.heightIndex = 0xFFFF;
    alert.count = 1;
    alert.gadgets = vzform::Label(20, vzform::At(0), vzform::At(0), 93, 0xFFFF);
    PutForm(APPFORM_NOPUZZLE, alert);
    PutForm(APPFORM_PAUSEALERT, alert);
    for (const auto& s : kPlayStrings) PutString(uint16_t(std::stoi(s[0])), s[1]);
    // The big wheel's renderer as the game's start-up makes it: the wheel gadget answers the
    // values of its wedges through it.
    const QVRect band{0, QVFLayout(169), QVFLayout(255), QVFLayout(168)};
    bigWheel = std::make_unique<CAppBigWheel>(&app, band, QVFLayout(145), QVFLayout(144),
                                              int16_t(QVFLayout(143) + QVFLayout(169) + QVFLayout(145)));
    QVSetRandomSource(PlayDraws::Next, &draws);
    QVPlatformSetTickSource(Clock, this);
    app.metrics()->resetTicks();
  }
  void TearDown() override {
    forms()->closeAll();
    forms()->tick();
    bigWheel.reset();
    QVSetRandomSource(nullptr, nullptr);
    QVPlatformSetTickSource(nullptr, nullptr);
    GameFormsEnv::TearDown();
  }
  static uint64_t Clock(void* self) { return static_cast<GamePlayEnv*>(self)->ms; }

  // The user form with the game's settings, then the game form over it with its puzzles; a new
  // game's first round starts as the game form becomes the top form. With resume set no round
  // starts: the test sets up the game in progress.
  PlayedGameForm* Begin(uint32_t setting, uint32_t mode, std::vector<std::u16string> puzzles,
                        uint8_t resume = 0) {
    user = OpenUser();
    user->setPlayerSetting(setting);
    user->setGameMode(mode);
    user->setResumeFlag(resume);
    auto* g = new PlayedGameForm;
    g->puzzles = std::move(puzzles);
    EXPECT_EQ(forms()->openForm(APPFORM_GAME, g, 0), 0);
    game = g;
    return g;
  }
  // One frame of dt ticks: the clock moves, the metrics take the frame, every form ticks and
  // the screen is drawn.
  void Frame(uint32_t dt = 10) {
    ms += uint64_t(dt) * 10;
    app.metrics()->update();
    forms()->tick();
    app.drawFrame();
  }
  // Frames until done() holds (at most limit frames): answers whether it held.
  template <typename Done>
  bool FramesUntil(Done done, int limit = 5000, uint32_t dt = 10) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Frame(dt);
    }
    return done();
  }
  void Frames(int n, uint32_t dt = 10) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }

  // The player's means: a command of the top form's menu (a soft key or a menu item), a key,
  // a typed text of letter keys.
  QVStatus Command(uint16_t command) {
    CQVFForm* top = forms()->topForm();
    if (!top) return QVSTATUS_NOTHANDLED;
    return top->onMenu(CQVFMenuEvent{top->menuId(), QVFMENU_CHOSEN, command});
  }
  QVStatus Key(uint16_t key) { return app.handleKey(key, 0); }
  void Type(const char* letters) {
    for (const char* c = letters; *c; ++c) (void)Key(uint16_t(*c));
  }

  CAppDinkyForm* Box() { return dynamic_cast<CAppDinkyForm*>(forms()->findForm(APPFORM_MESSAGEBOX)); }
  CAppGameOverForm* Over() { return dynamic_cast<CAppGameOverForm*>(forms()->findForm(APPFORM_GAMEOVER)); }
  // The text of the game-over form, empty without one.
  std::string OverText() {
    const CAppGameOverForm* f = Over();
    return f ? Narrow(f->getGadgetText(CAppGameOverForm::kLabelId)) : std::string();
  }
  // The board's cells as they show, a hidden letter as '_'.
  std::string BoardShows() const {
    std::string s;
    const CAppGameBoard* b = game->board();
    for (uint32_t i = 0; i < b->tileCount(); ++i) {
      const CAppGameBoardTile* t = b->tile(i);
      s += t->isShown() ? char(t->m_letter) : '_';
    }
    return s;
  }

  static inline const char* const kPlayStrings[][2] = {
      {"2302", "Player #n"},
      {"2303", "You"},
      {"2304", " will solve"},
      {"2305", " solved it"},
      {"2342", "A computer contestant leads."},
      {"2344", "All toss-ups played."},
      {"2375", "Bonus round"},
      {"2378", "Your letters"},
  };

  std::unique_ptr<CAppBigWheel> bigWheel;
  PlayDraws draws;
  uint64_t ms = 100000;
  TestUserForm* user = nullptr;
  PlayedGameForm* game = nullptr;
};

}  // namespace vzgame
