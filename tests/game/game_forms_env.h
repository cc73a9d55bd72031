// Shared set-up of the tests of the game's small forms and of the game form's saved block: the
// framework's form environment over the game's 240x320 layout table with the framework's real
// gadgets, the records of the forms these tests open, and stand-ins for the user form and the
// game form that skip what their own opening needs (the game's content, the game application)
// and build only what the test looks at.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app_form_game.h"
#include "game/app_form_user.h"
#include "game/app_game_board.h"
#include "game/app_game_keyboard.h"
#include "game/app_game_player.h"
#include "game/app_layout.h"
#include "tests/qvf/form_test_env.h"
#include "tests/support/vz_test_dirs.h"

namespace vzgame {

// The user form with the framework's opening only (its own wants the game application).
class TestUserForm : public CAppUserForm {
 public:
  QVStatus open(uint16_t formId, uint32_t parameter) override { return CQVFForm::open(formId, parameter); }
};

// A game form whose parts are made by the test: the board, the keyboard and the contestants
// as opening makes them, nothing started. The input hooks that the tests watch are logged.
class TestGameForm : public CAppGameForm {
 public:
  ~TestGameForm() override {
    // The parts go here, so the form's own destructor finds nothing left to delete.
    delete m_board;
    m_board = nullptr;
    delete m_keyboard;
    m_keyboard = nullptr;
    for (auto*& p : m_players) {
      delete p;
      p = nullptr;
    }
  }
  QVStatus open(uint16_t formId, uint32_t parameter) override {
    const QVStatus r = CQVFForm::open(formId, parameter);
    if (r < 0) return r;
    if (auto* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER))
      m_userForm = dynamic_cast<CAppUserForm*>(forms->findForm(APP_USER_FORM_ID));
    return build(contestants);
  }
  QVStatus build(uint8_t count) {
    m_board = new CAppGameBoard(this);
    m_keyboard = new CAppGameKeyboard(this);
    QVStatus r = m_keyboard->create(0, QVFLayout(169));
    if (r < 0) return r;
    m_playerCount = count;
    for (uint8_t seat = 0; seat < count; ++seat) {
      m_players[seat] = new CAppGamePlayer(this);
      m_players[seat]->setup(seat, seat == 0 ? 1 : 0, 0);
    }
    return QVSTATUS_OK;
  }
  QVStatus onMenu(const CQVFMenuEvent& e) override {
    menus.push_back(e.itemId);
    return QVSTATUS_HANDLED;
  }
  QVStatus onTick() override { return QVSTATUS_OK; }
  QVStatus onFormEvent(const CQVFFormEvent&) override { return QVSTATUS_HANDLED; }
  // The game's own drawing only when a test asks for it.
  QVStatus onDrawBackground() override {
    return realDrawing ? CAppGameForm::onDrawBackground() : QVStatus(QVSTATUS_HANDLED);
  }
  QVStatus onDrawOverlay() override {
    return realDrawing ? CAppGameForm::onDrawOverlay() : QVStatus(QVSTATUS_HANDLED);
  }

  // The fields a test sets up or looks at.
  using CAppGameForm::m_bannerActive;
  using CAppGameForm::m_bannerLine1;
  using CAppGameForm::m_bannerLine2;
  using CAppGameForm::m_bannerSteps;
  using CAppGameForm::m_bannerTextShown;
  using CAppGameForm::m_bannerTiles;
  using CAppGameForm::m_bestRoundCelebration;
  using CAppGameForm::m_bonusConsonants;
  using CAppGameForm::m_bonusVowels;
  using CAppGameForm::m_boxMenuId;
  using CAppGameForm::m_boxPending;
  using CAppGameForm::m_boxText;
  using CAppGameForm::m_boxTextId;
  using CAppGameForm::m_category;
  using CAppGameForm::m_chaseIdleTimer;
  using CAppGameForm::m_chaseImage;
  using CAppGameForm::m_chaseRunning;
  using CAppGameForm::m_consonantsLeft;
  using CAppGameForm::m_current;
  using CAppGameForm::m_gameOverDone;
  using CAppGameForm::m_hostFrame;
  using CAppGameForm::m_hostImage;
  using CAppGameForm::m_hostSubState;
  using CAppGameForm::m_hostTimer;
  using CAppGameForm::m_hostX;
  using CAppGameForm::m_hostY;
  using CAppGameForm::m_jackpotClaimed;
  using CAppGameForm::m_lettersCalled;
  using CAppGameForm::m_lettersCalledCount;
  using CAppGameForm::m_mysteryLetter;
  using CAppGameForm::m_pictureFreeSpin;
  using CAppGameForm::m_pictureMystery;
  using CAppGameForm::m_pictureWildCard;
  using CAppGameForm::m_playerCount;
  using CAppGameForm::m_prize;
  using CAppGameForm::m_result;
  using CAppGameForm::m_roundNumber;
  using CAppGameForm::m_roundType;
  using CAppGameForm::m_solveCountdown;
  using CAppGameForm::m_state;
  using CAppGameForm::m_vowelsLeft;

  uint8_t contestants = 3;
  bool realDrawing = false;
  std::vector<uint16_t> menus;
};

// Strings the forms show.
inline const char* const kStrings[][2] = {
    {"2295", "Use your free spin?"},
    {"2341", "Time is up. You won $#t in this game."},
    {"2343", "You won $#n in the bonus round and $#t in all."},
    {"2340", "Game over."},
    {"2376", "Spin the wheel!"},
    {"2377", "R S T L N E"},
};

class GameFormsEnv : public vzform::FormEnv {
 protected:
  // The user form opens its puzzle databases: in a save folder of the test's own.
  vztest::ScopedTestDirs m_dirs{"gameforms"};
  void SetUp() override {
    vzform::g_testLayout = AppLayoutTable(68);
    vzform::g_firstFactories = g_frameworkGadgetFactories;
    vzform::FormEnv::SetUp();
    using vzform::At;
    using vzform::FormSpec;
    FormSpec full;
    full.flags = QVF_FORM_FLAGS_FULLSCREEN;
    QVByteWriter block;
    block.u16be(0xFFFF);
    block.u8(255);
    block.u16be(0xFFFF);
    block.zeros(40);
    full.block = block.buffer();
    PutForm(APPFORM_GAME, full);
    PutForm(APP_USER_FORM_ID, full);
    // The message box and the game-over form: a frame, label 20, an automatic height.
    FormSpec box;
    for (int i = 0; i < 8; ++i) box.frame[i] = uint16_t(100 + i);
    box.widthIndex = 93;  // 200 wide in this table
    box.heightIndex = 0xFFFF;
    box.count = 1;
    box.gadgets = vzform::Label(20, At(0), At(0), 93, 0xFFFF);
    PutForm(APPFORM_MESSAGEBOX, box);
    box.titleId = 7000;
    box.titleFont = 121;
    PutForm(APPFORM_GAMEOVER, box);
    PutString(7000, "Game over");
    for (const auto& s : kStrings) PutString(uint16_t(std::stoi(s[0])), s[1]);
  }
  void TearDown() override {
    vzform::FormEnv::TearDown();
    vzform::g_firstFactories = nullptr;
    vzform::g_testLayout = nullptr;
  }
  TestUserForm* OpenUser() {
    auto* f = new TestUserForm;
    EXPECT_EQ(forms()->openForm(APP_USER_FORM_ID, f, 0), 0);
    return f;
  }
  TestGameForm* OpenGame(uint8_t contestants = 3) {
    auto* f = new TestGameForm;
    f->contestants = contestants;
    EXPECT_EQ(forms()->openForm(APPFORM_GAME, f, 0), 0);
    return f;
  }
  static std::string Narrow(const WCHAR* text) {
    std::string s;
    for (int i = 0; text && text[i]; ++i) s += char(text[i]);
    return s;
  }
};

}  // namespace vzgame
