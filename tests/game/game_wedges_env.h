// A game played through its inputs: the real game form opened over the user form on the
// framework's form environment (game_forms_env.h), with the real wheel gadgets on the
// application's wheel renderers, scripted draws and a stepped clock. The test plays as the
// user does: it taps the buttons, types letters on the keyboard, turns the wheel with the power
// meter and answers the message boxes with their commands; it reads money, tokens, the wheel,
// the boxes, the marquee and the sounds.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/qv_rotate.h"
#include "core/qv_system.h"
#include "game/app_form_dinkydialog.h"
#include "game/app_gadget_marquee.h"
#include "game/app_gadget_wheel.h"
#include "game/app_game_board.h"
#include "game/app_wheel_renderer.h"
#include "platform/qv_platform.h"
#include "qvf/qvf_metrics.h"
#include "tests/game/game_forms_env.h"

namespace vzgame::wedges {

// Scripted draws: each draw answers the next value (taken modulo its range); none left, 0.
inline std::deque<uint32_t> g_playDraws;
inline uint32_t PlayDraw(void*) {
  if (g_playDraws.empty()) return 0;
  const uint32_t v = g_playDraws.front();
  g_playDraws.pop_front();
  return v;
}
inline uint64_t g_playMs = 100000;
inline uint64_t PlayClock(void*) { return g_playMs; }

inline std::string NarrowText(const WCHAR* text) {
  std::string s;
  for (int i = 0; text && text[i]; ++i) s += char(text[i]);
  return s;
}

// One message box the game put up: its text id, its menu and its composed text.
struct PlayedBox {
  uint16_t textId;
  uint16_t menuId;
  std::string text;
};

// The real game form with a puzzle source of its own; the sounds it starts and the boxes it
// opens are logged on their way to the real audio manager and the real message box.
class PlayedGameForm : public CAppGameForm {
 public:
  std::vector<std::u16string> puzzles;  // handed out in order, each with the category "PHRASE"
  size_t puzzlesTaken = 0;
  std::vector<uint16_t> sounds;
  std::vector<PlayedBox> boxes;
  // Applied when the form is first activated, just before its first round starts: the round
  // the schedule starts at (0: the form's own choice) and the test's own arrangements.
  uint16_t firstRound = 0;
  std::function<void(PlayedGameForm*)> beforeStart;

  QVStatus onFormEvent(const CQVFFormEvent& event) override {
    if (event.type == QVFFORM_ACTIVATED && m_startPending) {
      if (firstRound) m_roundNumber = firstRound;
      if (beforeStart) beforeStart(this);
    }
    return CAppGameForm::onFormEvent(event);
  }

  bool takeNextPuzzle(WCHAR* layout, uint32_t layoutCapacity, WCHAR* category,
                      uint32_t categoryCapacity) override {
    if (puzzlesTaken >= puzzles.size()) return false;
    const std::u16string& p = puzzles[puzzlesTaken++];
    uint32_t i = 0;
    for (; i + 1 < layoutCapacity && i < p.size(); ++i) layout[i] = WCHAR(p[i]);
    layout[i] = 0;
    const char16_t kCategory[] = u"PHRASE";
    for (i = 0; i + 1 < categoryCapacity && kCategory[i]; ++i) category[i] = WCHAR(kCategory[i]);
    if (categoryCapacity) category[i] = 0;
    return true;
  }
  void playSound(uint16_t id) override {
    sounds.push_back(id);
    CAppGameForm::playSound(id);
  }
  void showMessageBox(uint16_t textId, uint16_t menuId, const WCHAR* text) override {
    boxes.push_back({textId, menuId, NarrowText(text)});
    CAppGameForm::showMessageBox(textId, menuId, text);
  }
};

// The texts of the game's messages, short and plain, so a test reads what was composed.
inline const char* const kPlayStrings[][2] = {
    {"2270", "BUY VOWEL"},
    {"2271", "SPIN"},
    {"2272", "SOLVE"},
    {"2293", "Solve now?"},
    {"2297", "Use your wild card?"},
    {"2299", "Take the risk?"},
    {"2302", "Player #n"},
    {"2303", "You"},
    {"2304", " will solve"},
    {"2305", " solved it"},
    {"2306", " went bankrupt"},
    {"2307", " lost a turn"},
    {"2308", " won the wild card"},
    {"2309", "There is #n #a"},
    {"2310", "There are #n #as"},
    {"2311", "No consonants left"},
    {"2312", "No vowels left"},
    {"2313", "There is no #a"},
    {"2314", " won a free spin"},
    {"2370", " won 10000"},
    {"2371", " lost it all"},
};

class GamePlayEnv : public GameFormsEnv {
 protected:
  static constexpr uint16_t kCapsSet = 200;
  void SetUp() override {
    GameFormsEnv::SetUp();
    for (const auto& s : kPlayStrings) PutString(uint16_t(std::stoi(s[0])), s[1]);
    // The forms the game opens on its way: the loading form and the pause alert.
    vzform::FormSpec full;
    full.flags = QVF_FORM_FLAGS_FULLSCREEN;
    PutForm(APPFORM_LOADING, full);
    // The buttons' caps, so that each button has a size to tap.
    std::vector<vzpack::BlobInput> caps;
    for (uint16_t id = 450; id <= 458; ++id) caps.push_back({id, vzgfx::Solid(8, 16, 0x1234)});
    source->put(CQVFResourceManager::kBlobSetType, kCapsSet, vzgfx::SetOf(caps));
    ASSERT_EQ(gfx()->loadBlobSet(kCapsSet, 0, 0), 0);
    g_playDraws.clear();
    QVSetRandomSource(PlayDraw, nullptr);
    g_playMs = 100000;
    QVPlatformSetTickSource(PlayClock, nullptr);
    app.metrics()->resetTicks();
    // The application's two wheel renderers, made as the game's application makes them.
    const QVRect band{0, QVFLayout(169), QVFLayout(QVF_LAYOUT_DESIGN_WIDTH), QVFLayout(168)};
    bigWheel = std::make_unique<CAppBigWheel>(&app, band, QVFLayout(145), QVFLayout(144),
                                              int16_t(QVFLayout(143) + QVFLayout(169) + QVFLayout(145)));
    smallWheel = std::make_unique<CAppSmallWheel>(&app, band, int16_t(QVFLayout(109) / 2),
                                                  int16_t(QVFLayout(109) / 10), int16_t(QVFLayout(144) / 2),
                                                  int16_t(QVFLayout(111) + QVFLayout(169)));
  }
  void TearDown() override {
    forms()->closeAll();
    forms()->tick();
    bigWheel.reset();
    smallWheel.reset();
    QVSetRandomSource(nullptr, nullptr);
    QVPlatformSetTickSource(nullptr, nullptr);
    GameFormsEnv::TearDown();
  }

  // A new game: the user form with the player setting and the game mode, then the game form;
  // `round` other than 0 starts the schedule there. The first frames run the round's banner
  // to its end and leave the user to play.
  // `before` runs on the opened form just before its first round starts.
  PlayedGameForm* StartGame(uint32_t setting, const std::vector<std::u16string>& puzzles, uint16_t round = 0,
                            uint32_t mode = APPGAMEMODE_NORMAL,
                            const std::function<void(PlayedGameForm*)>& before = nullptr) {
    TestUserForm* user = OpenUser();
    user->setPlayerSetting(setting);
    user->setGameMode(mode);
    user->setResumeFlag(0);
    auto* g = new PlayedGameForm;
    g->puzzles = puzzles;
    g->firstRound = round;
    g->beforeStart = before;
    game = g;
    EXPECT_EQ(forms()->openForm(APPFORM_GAME, g, 0), 0);
    FramesUntil([&] { return g->state() == APPSTATE_ACTION; }, 2000);
    return g;
  }

  // One frame of dt ticks: the clock moves, the metrics take the frame, the forms tick; the
  // marquee's text is logged whenever it changes.
  void Frame(uint32_t dt = 10) {
    g_playMs += uint64_t(dt) * 10;
    app.metrics()->update();
    forms()->tick();
    if (game && game->marquee()) {
      const std::string t = NarrowText(game->marquee()->text());
      if (!t.empty() && (marquee.empty() || marquee.back() != t)) marquee.push_back(t);
    }
  }
  // Frames until the condition holds; false when it did not within `limit` frames.
  bool FramesUntil(const std::function<bool()>& done, int limit = 1000, uint32_t dt = 10) {
    for (int f = 0; f < limit; ++f) {
      if (done()) return true;
      Frame(dt);
    }
    return done();
  }
  // Frames until the user can act again: the game form on top and waiting in state 1 (or
  // the game at its end).
  bool Settle(int limit = 2000) {
    return FramesUntil(
        [&] {
          return game->gameOverDone() ||
                 (forms()->topFormId() == APPFORM_GAME && game->state() == APPSTATE_ACTION);
        },
        limit);
  }

  // Plays on until the user can act again, answering each message box that comes up with the
  // next of the commands; false when a box found no command left or the game did not settle.
  bool PlayOn(const std::vector<uint16_t>& answers = {}) {
    size_t next = 0;
    for (int round = 0; round < 20; ++round) {
      const bool stopped = FramesUntil(
          [&] {
            return game->gameOverDone() || forms()->topFormId() == APPFORM_MESSAGEBOX ||
                   (forms()->topFormId() == APPFORM_GAME && game->state() == APPSTATE_ACTION);
          },
          2000);
      if (!stopped) return false;
      if (forms()->topFormId() != APPFORM_MESSAGEBOX) return next == answers.size();
      if (next >= answers.size()) return false;
      Answer(answers[next++]);
    }
    return false;
  }

  // The stylus down and up at the middle of a gadget.
  void Tap(uint16_t gadgetId) {
    CQVFGadget* g = game->getGadget(gadgetId);
    ASSERT_NE(g, nullptr) << gadgetId;
    const QVRect r = g->screenRect();
    ASSERT_GT(r.w, 0) << gadgetId;
    const int16_t x = int16_t(r.x + r.w / 2), y = int16_t(r.y + r.h / 2);
    (void)forms()->dispatchPen(QVFPEN_DOWN, x, y);
    (void)forms()->dispatchPen(QVFPEN_UP, x, y);
  }
  // The Enter key (a virtual key): the focused button, or the keyboard's highlighted key.
  void Enter() { (void)forms()->dispatchKey(QVFKEY_ENTER, 0, 1); }
  // Letters typed on the device's keyboard, one character each.
  void Type(const char* letters) {
    for (const char* c = letters; *c; ++c) (void)forms()->dispatchKey(uint16_t(*c), 0, 0);
  }
  // The open message box.
  CAppDinkyForm* Box() { return dynamic_cast<CAppDinkyForm*>(forms()->findForm(APPFORM_MESSAGEBOX)); }
  // A command of the open box's menu (as its soft key sends it), then a frame to close it.
  void Answer(uint16_t command) {
    CAppDinkyForm* box = Box();
    ASSERT_NE(box, nullptr) << "no box to answer " << command;
    ASSERT_EQ(forms()->topFormId(), APPFORM_MESSAGEBOX);
    EXPECT_EQ(box->onMenu(CQVFMenuEvent{box->menuId(), QVFMENU_CHOSEN, command}), QVSTATUS_HANDLED)
        << command;
    Frame();
  }

  // Where the spin of the shown wheel lands mid-way on a wedge of the value (the occurrence
  // `nth` counted from wedge 0), read through the renderer as the gadget reads it.
  int TargetRotation(uint32_t value, int nth = 0) {
    for (int i = 0; i < APP_WHEEL_WEDGES; ++i)
      if (bigWheel->valueAt(uint8_t(WedgeMiddle(i)), 0) == value && nth-- == 0) return WedgeMiddle(i);
    return -1;
  }
  // The middle rotation of wedge i (256 a turn).
  int WedgeMiddle(int i) const {
    const int texW = bigWheel->stripWidth16() / 16, ww = texW / APP_WHEEL_WEDGES;
    return ((i * ww + ww / 2) * 256 + texW - 1) / texW;
  }
  // How far a spin of this strength turns the wheel (the eased turn at its end).
  static int Turned(uint32_t power) {
    const int64_t distance = 192 + int64_t(power) * 192 / 100;
    return int((16 * int64_t(g_rotationTable[63].sine) * distance) >> 12);
  }
  // The user spins: SPIN, the meter rises to a strength that lands the wheel on a wedge of the
  // value, SPIN again, and the wheel turns until it settles. When no strength reaches it from
  // where the wheel stands, the wheel is first turned to where the spin at strength 60 does.
  void SpinTo(uint32_t value, int nth = 0) {
    ASSERT_EQ(game->state(), uint32_t(APPSTATE_ACTION));
    const int target = TargetRotation(value, nth);
    ASSERT_GE(target, 0) << "no wedge " << value << " on wheel " << game->wheel()->wheelIndex();
    const int from = game->wheel()->position();
    int power = -1;
    // The strength whose landing comes nearest the wedge's middle, within 3 of it.
    int best = 4;
    for (int p = 0; p <= 100; p += 2) {
      const int landed = ((from - Turned(uint32_t(p))) % 256 + 256) % 256;
      const int off = std::abs(landed - target);
      if (off < best) {
        best = off;
        power = p;
      }
    }
    if (power < 0) {
      power = 60;
      game->wheel()->setPosition(uint16_t((target + Turned(60)) % 256));
    }
    Tap(APPGADGET_SPIN);
    ASSERT_EQ(game->state(), uint32_t(APPSTATE_POWER));
    // The meter rises by twice the frame's ticks (10 at most).
    for (int left = power; left > 0;) {
      const int step = left >= 20 ? 20 : left;
      Frame(uint32_t(step / 2));
      left -= step;
    }
    ASSERT_EQ(game->power(), power);
    Tap(APPGADGET_SPIN);
    ASSERT_EQ(game->state(), uint32_t(APPSTATE_WINDUP));
    ASSERT_TRUE(FramesUntil(
        [&] { return game->state() != APPSTATE_WINDUP && game->state() != APPSTATE_SPINNING; }, 400));
    ASSERT_EQ(game->wheelValue(), value);
  }

  PlayedGameForm* game = nullptr;
  std::unique_ptr<CAppBigWheel> bigWheel;
  std::unique_ptr<CAppSmallWheel> smallWheel;
  std::vector<std::string> marquee;  // the marquee's texts in the order they were shown
};

}  // namespace vzgame::wedges
