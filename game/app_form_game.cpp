// CAppGameForm: opening and closing, the round schedule, the end of a game, the turn state
// machine and its input hooks.
#include "game/app_form_game.h"

#include <algorithm>

#include "game/Avatar/app_gadget_avatar.h"
#include "game/Avatar/app_object_avatar.h"
#include "game/app_application.h"
#include "game/app_form_alert.h"
#include "game/app_form_dinkydialog.h"
#include "game/app_form_gameover.h"
#include "game/app_form_loading.h"
#include "game/app_form_user.h"
#include "game/app_gadget_marquee.h"
#include "game/app_gadget_mybutton.h"
#include "game/app_gadget_wheel.h"
#include "game/app_game_board.h"
#include "game/app_game_keyboard.h"
#include "game/app_game_player.h"
#include "game/app_object_fireworks.h"
#include "game/app_questions.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_audio_manager.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_string.h"
#include "qvf/qvf_system.h"

namespace {

// Runs one game from loading to the game-over form. open() builds the board, keyboard, contestants
// and gadgets and loads the pictures; the first activation then calls startRound(), unless a saved
// game is to be restored. From there onTick() drives the play: m_state names the current phase,
// and a phase waits for its animation, countdown or speech to end before it moves on. The input
// hooks change m_state or cut an animation short, and the next tick picks that up. A round ends in
// APPSTATE_ROUNDOVER, which starts the next round while m_result is APPRESULT_NONE and otherwise
// calls gameOver().
constexpr const char* kSource = "app_form_game";

// Blob sets the game form loads, in loading order (four loading steps), and unloads.
constexpr uint16_t kLoadSets[4][5] = {{2, 6, 7, 14, 0}, {15, 13, 10, 11, 16}, {17, 18, 19, 123, 12}, {0}};
// Holds the same fourteen ids as kLoadSets without the zero padding. A set added to one table has
// to be added to the other, or it stays loaded after the form closes.
constexpr uint16_t kUnloadSets[] = {2, 10, 11, 13, 14, 15, 16, 17, 18, 19, 123, 6, 7, 12};

// Time since the last frame, held between min and max so that one slow frame cannot make an
// animation jump. Without metrics it is 0, and the timers that use it stand still.
uint32_t frameDelta(const CAppGameForm* form, uint32_t min, uint32_t max) {
  CQVFApplication* app = form->application();
  return app && app->metrics() ? app->metrics()->frameDelta(min, max) : 0;
}

// The game-over form over the game with the result's text, unless one is open already.
void OpenGameOverForm(CAppGameForm* form, uint32_t result) {
  static const uint16_t texts[6] = {0, 2340, 2342, 2341, 2343, 2344};
  CQVFFormHandler* forms = form->findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  if (!forms) return;
  if (const CQVFForm* open = forms->findForm(APPFORM_GAMEOVER); open && !open->isClosing()) return;
  if (forms->openForm(APPFORM_GAMEOVER, new CAppGameOverForm(), 0) < 0) return;
  // The form is fetched from the handler again before it is used. Results outside 1 to 5 give text
  // id 0.
  if (auto* over = static_cast<CAppGameOverForm*>(forms->findForm(APPFORM_GAMEOVER)))
    over->setResultText(result < 6 ? texts[result] : 0);
}

}  // namespace

CAppGameForm::CAppGameForm() {
  setName("frmgame");
  m_fireworks = new CAppObjectFireworks();
  m_fireworks->setParent(this);
  m_hostX = int16_t(QVFLayout(QVF_LAYOUT_DESIGN_WIDTH) / 2);
}

// Deletes what the form created and kept for itself. The gadgets are not deleted here, as they
// were handed to the gadget handler.
CAppGameForm::~CAppGameForm() {
  delete m_board;
  delete m_keyboard;
  for (CAppGamePlayer*& p : m_players) {
    delete p;
    p = nullptr;
  }
  delete m_fireworks;
}

// Expects capital letters; Y is not a vowel.
bool CAppGameForm::isVowel(uint16_t letter) {
  return letter == 'A' || letter == 'E' || letter == 'I' || letter == 'O' || letter == 'U';
}

void CAppGameForm::appendLetterCalled(uint16_t letter) {
  // One place is kept for the terminator; a letter that no longer fits is dropped.
  if (m_lettersCalledCount >= kLettersSize - 1) return;
  m_lettersCalled[m_lettersCalledCount++] = WCHAR(letter);
  m_lettersCalled[m_lettersCalledCount] = 0;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

QVStatus CAppGameForm::open(uint16_t formId, uint32_t parameter) {
  // Any application will do for the form itself (a test framework has its own); the game's
  // own application object is kept when it is the one.
  CQVFApplication* app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  if (!app) return report(kSource, __LINE__, QVSTATUS_BADSTATE);
  m_app = dynamic_cast<CAppApplication*>(app);
  CQVFFormHandler* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  m_userForm = forms ? static_cast<CAppUserForm*>(forms->findForm(APPFORM_USER)) : nullptr;
  // The settings come from the user form, so the game cannot open without it. Both this check and
  // the one for the application stand before the base class open(), so a failure leaves nothing
  // half built.
  if (!m_userForm) return report(kSource, __LINE__, QVSTATUS_BADSTATE);
  QVStatus st = CQVFForm::open(formId, parameter);
  if (st < 0) return st;

  // Board, keyboard and fireworks.
  m_board = new CAppGameBoard(this);
  m_keyboard = new CAppGameKeyboard(this);
  (void)m_keyboard->create(0, QVFLayout(169));
  (void)m_fireworks->init();

  // Contestants: the user alone, or the user and two computer contestants.
  const uint32_t setting = m_userForm->playerSetting();
  // Seat 0 is the user in both cases. With opponents the setting itself is their skill: setting 2
  // gives seats 1 and 2 skill 2, while seat 0 gets 0.
  if (setting == APPPLAYERSETTING_ALONE) {
    m_playerCount = 1;
    m_players[0] = new CAppGamePlayer(this);
    m_players[0]->setup(0, 1, 0);
  } else {
    m_playerCount = 3;
    for (uint32_t seat = 0; seat < 3; ++seat) {
      m_players[seat] = new CAppGamePlayer(this);
      m_players[seat]->setup(seat, seat == 0 ? 1 : 0, seat == 0 ? 0 : setting);
    }
  }
  m_current = 0;
  m_players[0]->setTurn(1);
  // A new game meets new opponents; a game about to be restored keeps the saved ones.
  if (m_playerCount == 3 && !m_userForm->resumeFlag())
    for (uint8_t seat = 1; seat < 3; ++seat)
      if (CAppAvatar* a = seatAvatar(seat)) a->randomise();

  // Gadgets: the marquee, the three buttons, the big and the small wheel.
  const int16_t designWidth = QVFLayout(QVF_LAYOUT_DESIGN_WIDTH);
  {
    CQVFGadgetDesc desc;
    desc.id = APPGADGET_MARQUEE;
    desc.type = QVFGADGET_CUSTOM;
    desc.x.position = QVFLayout(236);
    desc.y.position = QVFLayout(151);
    CQVFGadgetMarquee* marquee = new CQVFGadgetMarquee();
    CAppMarqueeDesc part{uint16_t(QVFLayout(153)), uint16_t(QVFLayout(150)), 0};
    desc.part.custom = &part;
    if (gadgets()->addGadget(&desc, marquee) >= 0) {
      m_marquee = marquee;
      m_marquee->clear();
    }
  }
  {
    static const uint16_t ids[3] = {APPGADGET_BUYVOWEL, APPGADGET_SPIN, APPGADGET_SOLVE};
    static const uint16_t captions[3] = {2270, 2271, 2272};
    // Focus neighbours (left, right) of each button.
    static const uint16_t lefts[3] = {APPGADGET_SPIN, APPGADGET_SOLVE, APPGADGET_BUYVOWEL};
    static const uint16_t rights[3] = {APPGADGET_SOLVE, APPGADGET_BUYVOWEL, APPGADGET_SPIN};
    CAppGadgetMyButton** slots[3] = {&m_vowelButton, &m_spinButton, &m_solveButton};
    // The vowel button has to be added first: the spin and solve buttons are anchored to its id,
    // one on each side.
    for (int i = 0; i < 3; ++i) {
      WCHAR caption[40] = {};
      resources()->getString(captions[i], caption, 40);
      CQVFGadgetDesc desc;
      desc.id = ids[i];
      desc.type = QVFGADGET_CUSTOM;
      desc.focusColour = m_focusColour;
      desc.focusAlpha = m_focusAlpha;
      desc.padding = m_gadgetPadding;
      desc.y.position = QVFLayout(177);
      if (i == 0) {
        desc.x.position = int16_t(designWidth / 2);
        desc.alignment = 1;
      } else {
        desc.x.anchored = 1;
        desc.x.anchorId = APPGADGET_BUYVOWEL;
        desc.x.alignment = i == 1 ? QVFANCHOR_START : QVFANCHOR_RIGHT;
        desc.alignment = i == 1 ? 2 : 0;
      }
      // Index 3 is the left neighbour and index 1 the right one. The three form a ring in the
      // screen order spin, vowel, solve, so right from solve leads back to spin.
      desc.neighbours[3] = lefts[i];
      desc.neighbours[1] = rights[i];
      QVFButtonDesc part{caption, {450, 451, 452},         {453, 454, 455}, {456, 457, 458}, 255, 255, 255,
                         3162,    uint16_t(QVFLayout(176))};
      desc.part.custom = &part;
      CAppGadgetMyButton* button = new CAppGadgetMyButton();
      if (gadgets()->addGadget(&desc, button) >= 0) *slots[i] = button;
    }
    if (m_vowelButton) m_vowelButton->setEnabled(false);
  }
  {
    CQVFGadgetDesc desc;
    desc.id = APPGADGET_WHEEL;
    desc.type = QVFGADGET_CUSTOM;
    desc.y.position = QVFLayout(169);
    AppWheelGadgetDesc part{uint16_t(designWidth), uint16_t(QVFLayout(168))};
    desc.part.custom = &part;
    CAppGadgetWheel* wheel = new CAppGadgetWheel();
    if (gadgets()->addGadget(&desc, wheel) >= 0) m_wheel = wheel;
    desc.id = APPGADGET_SMALLWHEEL;
    CAppGadgetSmallWheel* small = new CAppGadgetSmallWheel();
    if (gadgets()->addGadget(&desc, small) >= 0) m_smallWheel = small;
  }
  for (uint8_t seat = 0; seat < m_playerCount; ++seat)
    addPlayerAvatar(uint16_t(APPGADGET_AVATAR0 + seat), int16_t(QVFLayout(160) + seat * QVFLayout(163)),
                    seatAvatar(seat));

  m_roundNumber = firstRoundNumber();
  // The first round waits for the activation event, since the loading form is still to be opened
  // over this one.
  m_startPending = 1;
  // Has to precede loadAvatarResources(), because the looks decide which blob sets are loaded.
  makeAvatarsDistinct();

  // The loading form stands over the screen while the pictures load.
  if (forms) {
    CAppLoadingForm* loading = new CAppLoadingForm();
    if (forms->openForm(APPFORM_LOADING, loading, 0) >= 0) {
      m_loadingForm = static_cast<CAppLoadingForm*>(forms->findForm(APPFORM_LOADING));
    }
  }
  // Four steps for loadResources() and nine per contestant for the avatar sets: 31 with three
  // contestants, 13 alone.
  if (m_loadingForm) m_loadingForm->addToTotal(uint16_t(4 + 9 * m_playerCount));
  loadResources();
  loadAvatarResources();
  if (m_loadingForm) {
    (void)m_loadingForm->tick();
    m_loadingForm->invalidate();
    m_loadingForm->setClosingFlag();
    // Cleared because the loading form is on its way out and the pointer must not be used again.
    m_loadingForm = nullptr;
  }
  return QVSTATUS_OK;
}

// Loads two planes and the picture sets, with one progress step after the planes and one after
// each group. The first failure is reported and ends the loading; open() carries on all the same
// with the pictures it has.
void CAppGameForm::loadResources() {
  CQVFResourceManager* res = resources();
  if (!res) return;
  auto step = [this]() {
    if (m_loadingForm) (void)m_loadingForm->tick();
  };
  QVStatus st = res->loadPlane(1);
  if (st >= 0) st = res->loadPlane(4);
  if (st < 0) {
    (void)report(kSource, __LINE__, st);
    return;
  }
  step();
  for (const auto& group : kLoadSets) {
    // The last group is all zero and ends the table; a zero inside a group is padding and is
    // skipped.
    if (group[0] == 0) break;
    for (uint16_t id : group) {
      if (id == 0) continue;
      st = res->loadBlobSet(id, 0, 0);
      if (st < 0) {
        (void)report(kSource, __LINE__, st);
        return;
      }
    }
    step();
  }
}

// Fills the seat's set ids from its avatar's look. Without an avatar they become 0, which loading
// and closing both skip.
void CAppGameForm::chooseAvatarSets(uint8_t seat) {
  if (seat >= 3) return;
  const CAppAvatar* avatar = seatAvatar(seat);
  if (!avatar) {
    for (uint16_t& id : m_avatarSets[seat]) id = 0;
    return;
  }
  AppAvatarSets(avatar->look(), m_avatarSets[seat]);
}

void CAppGameForm::loadAvatarResources() {
  CQVFResourceManager* res = resources();
  for (uint8_t seat = 0; seat < m_playerCount; ++seat) {
    chooseAvatarSets(seat);
    for (uint16_t& id : m_avatarSets[seat]) {
      // A set that does not load is reported and forgotten, so closing never unloads it; the
      // avatar then lacks those layers, and the other sets still load.
      if (id != 0 && res) {
        const QVStatus st = res->loadBlobSet(id, 0, 0);
        if (st < 0) {
          (void)report(kSource, __LINE__, st);
          id = 0;
        }
      }
      // Ticked for empty and failed sets too, so that the count matches the nine per contestant
      // announced in open().
      if (m_loadingForm) (void)m_loadingForm->tick();
    }
  }
}

void CAppGameForm::makeAvatarsDistinct() {
  if (m_playerCount != 3) return;
  // Features 4, 5 and 2 (brows, face, hair colour) tell contestants apart; the user's own
  // avatar (seat 0) never changes. For each equal feature of a pair the other seat's avatar
  // draws a value that no other seat has (each range holds more values than there are seats),
  // so a feature once changed is settled and the passes end whatever the draws; after the
  // first pair that changed, the pass starts again.
  static constexpr int kCompared[3] = {3, 4, 1};
  for (bool changed = true; changed;) {
    changed = false;
    for (uint8_t a = 0; a < 3 && !changed; ++a)
      for (uint8_t b = 0; b < 3 && !changed; ++b) {
        if (a == b) continue;
        CAppAvatar* x = seatAvatar(a);
        CAppAvatar* y = seatAvatar(b);
        if (!x || !y || x == y) continue;
        // The seat that may change is a, unless a is the user; then it is b. The pair (0, 2)
        // changes seat 2 and the pair (1, 2) changes seat 1.
        const uint8_t seat = a != 0 ? a : b;
        CAppAvatar* other = seat == a ? x : y;
        for (int f : kCompared) {
          if (x->features[f] != y->features[f]) continue;
          bool taken[16] = {};
          uint32_t free = kAppAvatarFeatureRange[f];
          for (uint8_t s = 0; s < 3; ++s) {
            const CAppAvatar* o = seatAvatar(s);
            // A value held by two other seats is counted once, so free stays the true number of
            // open values. The & 15 keeps the index inside taken[16].
            if (s == seat || !o || o == other || taken[o->features[f] & 15]) continue;
            taken[o->features[f] & 15] = true;
            --free;
          }
          // Walks to the free value that the draw picked. With a range of 6 and values 0 and 3
          // taken, free is 4; a pick of 2 passes 1 and 2 and lands on 4.
          uint32_t pick = QVFRandom(free);
          uint8_t v = 0;
          for (;; ++v)
            if (!taken[v] && pick-- == 0) break;
          other->features[f] = v;
          changed = true;
        }
      }
  }
}

QVStatus CAppGameForm::onFormEvent(const CQVFFormEvent& event) {
  if (event.type == QVFFORM_CLOSING) {
    CQVFResourceManager* res = resources();
    if (res) {
      res->unloadPlane(1);
      res->unloadPlane(4);
      for (uint16_t id : kUnloadSets) res->unloadBlobSet(id);
      for (uint8_t seat = 0; seat < m_playerCount && seat < 3; ++seat)
        for (uint16_t id : m_avatarSets[seat])
          if (id != 0) res->unloadBlobSet(id);
    }
  } else if (event.type == QVFFORM_ACTIVATED && m_startPending) {
    // Cleared on the first activation, because the form can be activated again after a box over it
    // closes, and that must not start another round.
    m_startPending = 0;
    // When resuming, the restored state brings its round with it; if the restore fails, the caller
    // uses startNewGame().
    if (m_userForm && !m_userForm->resumeFlag()) startRound();
  }
  return QVSTATUS_HANDLED;
}

void CAppGameForm::closeFormsAbove() {
  if (CQVFFormHandler* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER))
    forms->closeFormsAbove(APPFORM_GAME, false);
}

void CAppGameForm::showMessageBox(uint16_t textId, uint16_t menuId, const WCHAR* text) {
  m_boxTextId = textId;
  m_boxMenuId = menuId;
  m_boxText[0] = 0;
  if (text) QVFStrCatW(m_boxText, kBoxTextSize, text);
  m_boxPending = 0;
  CQVFFormHandler* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  if (!forms) return;
  // One box at a time: a new announcement replaces the one still open.
  if (CQVFForm* old = forms->findForm(APPFORM_MESSAGEBOX)) {
    old->invalidate();
    old->setClosingFlag();
  }
  CAppDinkyForm* box = new CAppDinkyForm();
  if (forms->openForm(APPFORM_MESSAGEBOX, box, 0) < 0) return;
  // The handler may have replaced the open box; talk to the one it holds.
  box = static_cast<CAppDinkyForm*>(forms->topForm());
  if (!box || box->formId() != APPFORM_MESSAGEBOX) return;
  // A text id wins over a text: the box's answers depend on the id.
  if (textId)
    box->setTextId(textId);
  else
    box->setText(m_boxText);
  if (menuId) box->setMenuBar(menuId);
}

// Runs in each tick that is not paused and clears the remembered box once it is gone or closing.
// Left in place, the fields would describe a box that has already been answered.
void CAppGameForm::forgetClosedBox() {
  if (m_boxPending || (m_boxTextId == 0 && m_boxMenuId == 0 && m_boxText[0] == 0)) return;
  CQVFFormHandler* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  const CQVFForm* box = forms ? forms->findForm(APPFORM_MESSAGEBOX) : nullptr;
  if (box && !box->isClosing()) return;
  m_boxTextId = 0;
  m_boxMenuId = 0;
  m_boxText[0] = 0;
}

void CAppGameForm::reopenPendingBox() {
  if (!m_boxPending) return;
  m_boxPending = 0;
  showMessageBox(m_boxTextId, m_boxMenuId, m_boxText[0] ? m_boxText : nullptr);
}

// ---------------------------------------------------------------------------------------------
// The round schedule and the end of the game

uint16_t CAppGameForm::firstRoundNumber() const {
  // A normal game alone has no toss-up rounds and begins at 3; the toss-ups mode counts its own
  // six rounds from 1 although it is played alone. Without a user form the number of contestants
  // stands in for the setting.
  const bool alone = m_userForm ? m_userForm->playerSetting() == APPPLAYERSETTING_ALONE : m_playerCount == 1;
  return (alone && gameMode() != APPGAMEMODE_TOSSUPS) ? 3 : 1;
}

// Also called from outside when a saved game cannot be restored. It clears m_startPending, so a
// later activation does not start the round a second time, and it clears the old result, so that
// gameOver() does its full work again.
void CAppGameForm::startNewGame() {
  m_startPending = 0;
  m_gameOverDone = 0;
  m_result = APPRESULT_NONE;
  m_roundNumber = firstRoundNumber();
  startRound();
}

// Sets up the round for m_roundNumber or, past round 6, ends the game. The order matters: the
// round type is settled first, the puzzle is on the board before its hidden letters are examined,
// and startTurn() comes after both because it enables the buttons from the type, the turns left
// and those letter flags.
void CAppGameForm::startRound() {
  m_prize = 0;
  m_jackpotClaimed = 0;
  m_mysteryLetter = 0;
  m_bestRoundCelebration = 0;
  const uint32_t mode = gameMode();
  if (mode == APPGAMEMODE_TOSSUPS) {
    if (m_roundNumber > 6) {
      gameOver(APPRESULT_TOSSUPSDONE);
      return;
    }
    m_prize = 5000;
    m_roundType = APPROUND_TOSSUP;
  } else {
    if (m_roundNumber > 6) {
      gameOver(APPRESULT_COMPLETE);
      return;
    }
    if (m_roundNumber <= 2) {
      m_roundType = APPROUND_TOSSUP;
    } else {
      // Round 3 gives type 1, round 4 type 2, and so on up to type 4 for round 6; the same number
      // selects the wheel.
      m_roundType = m_roundNumber - 2;  // 3 regular, 4 jackpot, 5 mystery, 6 bonus
      if (m_wheel) m_wheel->setWheel(uint16_t(m_roundType));
      if (m_roundType == APPROUND_JACKPOT) m_prize = 5000;
    }
  }

  // The whole field is cleared: the saved game writes all of it, and letters of the last
  // round left behind the terminator would make a restored game's block differ from its save.
  for (WCHAR& c : m_lettersCalled) c = 0;
  m_lettersCalledCount = 0;
  m_categoryShown = 0;
  if (m_marquee) m_marquee->clear();

  WCHAR layout[64] = {};
  m_category[0] = 0;
  if (!takeNextPuzzle(layout, 64, m_category, kCategorySize)) {
    (void)AppOpenAlert(this, APPFORM_NOPUZZLE, 0);
    return;
  }
  m_board->setPuzzle(layout);
  m_board->m_autoReveal = m_roundType == APPROUND_TOSSUP ? 1 : 0;
  // What the puzzle hides decides what can still be called (a puzzle of vowels only leaves the
  // computer contestants no consonant to look for).
  m_vowelsLeft = m_board->hasHiddenVowels() ? 1 : 0;
  m_consonantsLeft = m_board->hasHiddenConsonants() ? 1 : 0;
  setMenuId(APPMENU_PLAY);

  if (m_roundType == APPROUND_TOSSUP) {
    // One attempt each: the user's solve button stays enabled only while a turn is left.
    for (uint8_t s = 0; s < m_playerCount; ++s) m_players[s]->setTurnsLeft(1);
    if (gadgets()) gadgets()->setFocus(APPGADGET_SOLVE);
    setMenuId(APPMENU_TOSSUP);
  } else if (m_roundType == APPROUND_BONUS) {
    m_bonusVowels = 0;
    m_bonusConsonants = 0;
    uint8_t leader = 0;
    // Only a larger total takes the lead, so a tie goes to the lower seat: 5000, 5000 and 3000
    // leave the user in front.
    for (uint8_t s = 1; s < m_playerCount; ++s)
      if (m_players[s]->gameTotal() > m_players[leader]->gameTotal()) leader = s;
    CAppGamePlayer::setCurrentPlayer(this, m_players[leader]);
    // A leading computer contestant plays no bonus round; the game ends here with a result of its
    // own.
    if (!m_players[leader]->human()) {
      gameOver(APPRESULT_COMPUTERLEADS);
      return;
    }
    m_players[leader]->setTurnsLeft(1);
    m_players[leader]->setWinner();
    for (uint8_t s = 0; s < m_playerCount; ++s)
      if (s != leader) m_players[s]->setShown(0);
    placeBonusAvatars();
    setGadgetVisible(APPGADGET_SMALLWHEEL, false);
    showMessageBox(2375, APPMENU_SPIN, nullptr);
  } else {
    for (uint8_t s = 0; s < m_playerCount; ++s) m_players[s]->setTurnsLeft(m_playerCount == 1 ? 5 : 99);
  }

  startTurn();
  // The banner runs first; the tick moves on to play once it has ended and the board is idle.
  m_state = APPSTATE_BANNER;
  startLightChase();
  m_bannerActive = 1;
  startRoundBanner();
}

void CAppGameForm::gameOver(uint32_t result) {
  if (m_gameOverDone) {
    // A finished game read back without its game-over form (the captured chunk holds the game
    // form alone) shows the form again; its statistics were written when it ended.
    OpenGameOverForm(this, m_result);
    return;
  }
  // Set early, so that the statistics below are counted once even though APPSTATE_ROUNDOVER may
  // call this method again.
  m_gameOverDone = 1;
  // Set before startTurn(), which reads it: after APPRESULT_COMPUTERLEADS the contestants are all
  // shown, while another end of the bonus round shows seat 0 alone.
  m_result = result;
  startTurn();
  if (m_board) m_board->typeSolution();

  if (m_userForm && m_players[0]) {
    CAppUserStats& rec = m_userForm->stats();
    const uint32_t total = m_players[0]->gameTotal();
    rec.totalWinnings += total;
    // A bonus round that ran out of time still counts as a win, since startRound() ends the game
    // earlier when a computer contestant leads.
    const bool won = result == APPRESULT_BONUSTIMEOUT || result == APPRESULT_COMPLETE;
    if (gameMode() == APPGAMEMODE_TOSSUPS) {
      rec.lastTossUpTotal = total;
      rec.lastTossUpRoundsReached = m_roundNumber;
      rec.tossUpGamesPlayed++;
      if (total > rec.tossUpBestGame) rec.tossUpBestGame = total;
    } else {
      rec.lastUserTotal = total;
      // This game's round amounts: rounds 3 to 6 alone, 1 to 6 with opponents.
      uint32_t bestRound = 0;
      // Finds the largest round of this game. With 1000 and 2500 among rounds 3 to 6 and 3000 in
      // round 1, a game against opponents gives 3000; a game alone does not play rounds 1 and 2,
      // so they are left out.
      for (uint32_t amount : rec.lastRounds3to6) bestRound = amount > bestRound ? amount : bestRound;
      if (m_playerCount == 1) {
        rec.alonePlayed++;
        if (won) rec.aloneWon++;
        if (bestRound > rec.aloneBestRound) rec.aloneBestRound = bestRound;
        if (total > rec.aloneBestGame) rec.aloneBestGame = total;
      } else {
        if (rec.lastRound1 > bestRound) bestRound = rec.lastRound1;
        if (rec.lastRound2 > bestRound) bestRound = rec.lastRound2;
        rec.lastSecondTotal = m_players[1]->gameTotal();
        rec.lastThirdTotal = m_players[2]->gameTotal();
        rec.computerPlayed++;
        if (won) rec.computerWon++;
        if (bestRound > rec.computerBestRound) rec.computerBestRound = bestRound;
        if (total > rec.computerBestGame) rec.computerBestGame = total;
      }
    }
  }

  OpenGameOverForm(this, result);
}

// ---------------------------------------------------------------------------------------------
// Turn helpers

void CAppGameForm::startTurn() {
  // Brings the screen back to the play view: keyboard and big wheel off, contestants shown, and
  // the buttons set for the current turn. It changes neither m_state nor whose turn it is, so
  // callers see to those themselves.
  if (m_keyboard) m_keyboard->setActive(0);
  if (m_wheel) m_wheel->setActive(0);
  for (uint8_t s = 0; s < m_playerCount; ++s) {
    // In the bonus round seat 0 stands alone, except when a computer contestant leads and the game
    // ends before that round is played.
    const bool shown = !(m_roundType == APPROUND_BONUS && m_result != APPRESULT_COMPUTERLEADS) || s == 0;
    m_players[s]->setShown(shown ? 1 : 0);
  }
  CAppGamePlayer* user = m_players[0];
  const bool userTurn = m_current == 0;
  const bool tossUp = m_roundType == APPROUND_TOSSUP;
  const bool turnLeft = user && user->turnsLeft() > 0;
  const bool spin = userTurn && m_consonantsLeft && !tossUp;
  // Needs at least 250 of round money: 250 enables the button and 249 does not.
  const bool vowel = userTurn && m_vowelsLeft && !tossUp && user && user->roundMoney() >= 250;
  // In a toss-up the turn does not matter: the user may solve while a turn is left, even when
  // m_current is another seat. The bonus round is solved without this button.
  const bool solve = tossUp ? turnLeft : (userTurn && turnLeft && m_roundType != APPROUND_BONUS);
  if (m_spinButton) m_spinButton->setEnabled(spin);
  if (m_vowelButton) m_vowelButton->setEnabled(vowel);
  if (m_solveButton) m_solveButton->setEnabled(solve);
  if (gadgets()) gadgets()->setFocus(spin ? APPGADGET_SPIN : APPGADGET_SOLVE);
  if (m_roundType != APPROUND_BONUS && m_smallWheel) {
    m_smallWheel->setActive(1);
    m_smallWheel->finishSpin();
  }
  setMenuId(APPMENU_PLAY);
}

void CAppGameForm::showKeyboard() {
  for (uint8_t s = 0; s < m_playerCount; ++s) m_players[s]->setShown(0);
  if (m_wheel) m_wheel->setActive(0);
  if (m_smallWheel) m_smallWheel->setActive(0);
  if (m_keyboard) m_keyboard->setActive(1);
  showCategory(0);
  setMenuId(APPMENU_PLAY);
}

// Opens the strength choice of a spin: the power runs up and down until the spin button is pressed
// again. That button therefore stays enabled while the other two are switched off.
void CAppGameForm::startPowerMeter() {
  if (m_marquee) m_marquee->clear();
  // Marks the category as gone, so APPSTATE_ACTION shows it again when play returns there.
  m_categoryShown = 0;
  m_state = APPSTATE_POWER;
  m_power = 0;
  m_powerRising = 1;
  if (m_vowelButton) m_vowelButton->setEnabled(0);
  if (m_solveButton) m_solveButton->setEnabled(0);
  if (m_marquee) m_marquee->frameAnimating = 0;
}

void CAppGameForm::startWindUp() {
  m_state = APPSTATE_WINDUP;
  // The spinner winds up (its second step sets the small wheel turning); the others cheer.
  for (uint8_t s = 0; s < m_playerCount; ++s)
    if (CAppAvatar* a = seatAvatar(s)) {
      if (s == m_current)
        a->startWindUp();
      else
        a->startCheer();
    }
  if (m_marquee) m_marquee->frameAnimating = 1;
}

void CAppGameForm::startSpin() {
  m_state = APPSTATE_SPINNING;
  // Reset first, or what is left of an earlier pause would shorten the wait after this spin.
  m_settleArmed = 0;
  m_settlePause = 0;
  avatarsRest();
  spinWheel();
  showCategory(0);
  setMenuId(APPMENU_SPIN);
}

void CAppGameForm::skipBanner() {
  // Does nothing once the banner is gone, so trySkip() can call it while only letters are being
  // revealed.
  if (!m_bannerActive) return;
  invalidate();
  m_bannerActive = 0;
  avatarsRest();
  if (m_marquee) {
    m_marquee->frameShown = 1;
    m_marquee->frameAnimating = 1;
  }
  if (CQVFApplication* app = application(); app && app->audioManager()) app->audioManager()->playSong(2);
  setMenuId(m_roundType == APPROUND_TOSSUP ? APPMENU_TOSSUP : APPMENU_PLAY);
}

void CAppGameForm::endRound() {
  m_state = APPSTATE_ROUNDOVER;
  if (!m_chaseRunning) startLightChase();
}

// The host's picture placed in the design width: centred, or as a two-half picture whose left
// half ends at the middle.
void CAppGameForm::placeHost(bool twoHalf) {
  const int16_t width = QVFLayout(QVF_LAYOUT_DESIGN_WIDTH);
  const int16_t w = graphics() ? int16_t(graphics()->blobWidth(m_hostImage)) : 0;
  // With a width of 480 and a picture of 100, a centred picture starts at 190; a two-half one
  // starts at 140, so that its left half ends at 240.
  m_hostX = twoHalf ? int16_t(width / 2 - w) : int16_t((width - w) / 2);
}

// Computes the place from sub-state, frame and picture, where animateHost() adds up small moves.
// Both have to agree: after the five steps to the board they give top + 5 * step, and after the
// three steps back top + 2 * step.
void CAppGameForm::placeHostForSubState() {
  // The walk on stands at row 108; the walk to the board goes five steps of 106 down and the
  // walk back three up; the card grows from 800 kept bottom-aligned, and its four quarters
  // stand one picture width further left.
  const int16_t top = QVFLayout(108), step = QVFLayout(106);
  const int frame = m_hostFrame;
  const auto height = [this](uint16_t image) {
    return graphics() ? int16_t(graphics()->blobHeight(image)) : 0;
  };
  switch (m_hostSubState) {
    case 0:
      m_hostY = top;
      placeHost(frame >= 6);
      break;
    case 1:
      m_hostY = top;
      placeHost(true);
      break;
    case 2:
      m_hostY = int16_t(top + std::min(frame, 5) * step);
      placeHost(frame < 2);
      break;
    case 3:
      m_hostY = int16_t(top + 5 * step);
      placeHost(false);
      break;
    case 4:
      m_hostY = int16_t(top + (5 - std::min(frame, 3)) * step);
      placeHost(frame >= 2);
      break;
    case 5:
      m_hostY = int16_t(top + 2 * step);
      placeHost(true);
      break;
    case 6:
    case 7:
    case 8:
      // The same sum that animateHost() reaches by adding the old height and subtracting the new
      // one at each step, since the heights in between cancel out.
      m_hostY = int16_t(top + 2 * step + height(800) - height(m_hostImage));
      placeHost(true);
      if (m_hostSubState != 6)
        m_hostX = int16_t(m_hostX - (graphics() ? graphics()->blobWidth(m_hostImage) : 0));
      break;
    default: break;  // no host
  }
}

void CAppGameForm::startHostWalkOn() {
  m_hostSubState = 0;
  m_hostTimer = 0;
  m_hostFrame = 0;
  m_hostImage = 782;
  placeHost(false);
  m_hostY = QVFLayout(108);
  markHostDirty();
  keepFrameRateUp();
}

void CAppGameForm::startHostWalkOff() {
  m_hostSubState = 4;
  m_hostTimer = 0;
  m_hostFrame = 0;
  // Marked before and after the move, so that both the area left and the area entered are redrawn.
  markHostDirty();
  placeHost(false);
  markHostDirty();
  keepFrameRateUp();
}

// Plays the host as a chain of sub-states: 0 walks on, 1 waits, 2 goes to the board, and 3 stays
// there until startHostWalkOff() enters 4. Then 5 waits again, 6 lets the card grow, 7 holds it,
// and 8 is the end that the bonus round waits for in APPSTATE_ROUNDOVER.
void CAppGameForm::animateHost() {
  // Offsets from picture 782, indexed by frame. The frame is raised before the lookup, so the walk
  // to the board shows 794, 796, 797, 798 and 799, and the walk back 796, 794 and 792.
  static const uint8_t kWalkOn[9] = {0, 1, 2, 3, 4, 5, 6, 8, 10};
  static const uint8_t kToBoard[6] = {8, 12, 14, 15, 16, 17};
  static const uint8_t kBack[4] = {15, 14, 12, 10};
  m_hostTimer += frameDelta(this, 0, 10);
  const uint32_t subState = m_hostSubState;
  // Every step marks the picture's old and new area and keeps the frame rate up.
  auto step = [this](uint32_t due) {
    // Steps when the timer passes due and drops the excess. With due 9 and frames of 4 units, the
    // third frame reaches 12 and steps, and counting starts again at 0.
    if (m_hostTimer <= due) return false;
    m_hostTimer = 0;
    markHostDirty();
    keepFrameRateUp();
    return true;
  };
  switch (subState) {
    case 0:  // walk-on
      if (!step(9)) break;
      ++m_hostFrame;
      m_hostImage = uint16_t(782 + kWalkOn[m_hostFrame < 9 ? m_hostFrame : 8]);
      placeHost(m_hostFrame >= 6);
      if (m_hostFrame > 7) m_hostSubState = 1;
      markHostDirty();
      break;
    case 1:  // pause before the walk to the board
    case 5:  // pause before the card
      if (!step(79)) break;
      m_hostFrame = 0;
      if (subState == 1) {
        m_hostSubState = 2;
        startTurn();
      } else {
        m_hostSubState = 6;
        m_hostImage = 800;
        placeHost(true);
      }
      markHostDirty();
      break;
    case 2:  // walk to the board
      if (!step(9)) break;
      ++m_hostFrame;
      m_hostImage = uint16_t(782 + kToBoard[m_hostFrame < 6 ? m_hostFrame : 5]);
      m_hostY = int16_t(m_hostY + QVFLayout(106));
      placeHost(m_hostFrame < 2);
      if (m_hostFrame > 4) m_hostSubState = 3;
      markHostDirty();
      break;
    case 4:  // walk back
      if (!step(9)) break;
      ++m_hostFrame;
      m_hostImage = uint16_t(782 + kBack[m_hostFrame < 4 ? m_hostFrame : 3]);
      m_hostY = int16_t(m_hostY - QVFLayout(106));
      placeHost(m_hostFrame >= 2);
      if (m_hostFrame > 2) m_hostSubState = 5;
      markHostDirty();
      break;
    case 6: {  // the card grows, kept bottom-aligned
      if (!step(9)) break;
      const int16_t oldHeight = graphics() ? int16_t(graphics()->blobHeight(m_hostImage)) : 0;
      // Goes from 800 through 802 and 804 to 806; passing 805 ends the growth after three steps.
      m_hostImage = uint16_t(m_hostImage + 2);
      const int16_t newHeight = graphics() ? int16_t(graphics()->blobHeight(m_hostImage)) : 0;
      m_hostY = int16_t(m_hostY + oldHeight - newHeight);
      placeHost(true);
      if (m_hostImage > 805) {
        // Four quarters from here on: one image width further left.
        m_hostSubState = 7;
        m_hostX = int16_t(m_hostX - (graphics() ? graphics()->blobWidth(m_hostImage) : 0));
      }
      markHostDirty();
      break;
    }
    case 7:  // the card shown
      if (m_hostTimer > 149) {
        m_hostTimer = 0;
        m_hostSubState = 8;
      }
      break;
    default:  // 3 at the board, 8 shown: nothing moves
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// The frame

QVStatus CAppGameForm::onTick() {
  if (m_paused) return 2;
  reopenPendingBox();
  forgetClosedBox();
  for (uint8_t s = 0; s < m_playerCount; ++s) m_players[s]->think();
  for (uint8_t s = 0; s < m_playerCount; ++s)
    if (CAppAvatar* a = seatAvatar(s)) (void)a->update();
  runLightChase();
  if (m_hostSubState != APPHOST_NONE) animateHost();

  const bool active = isActive();
  // Read after think(), so that a change of turn made there is seen in the same tick.
  CAppGamePlayer* cur = currentPlayer();
  switch (m_state) {
    case APPSTATE_BANNER:
      if (m_bannerActive) {
        animateBanner();
      } else if (boardIdle()) {
        if (m_roundType == APPROUND_BONUS) {
          // The box from startRound() may still be open; it is removed before the next box and the
          // power meter come up.
          if (!active) closeFormsAbove();
          showMessageBox(2376, 9, nullptr);
          startPowerMeter();
        } else {
          m_state = APPSTATE_ACTION;
        }
      } else {
        m_board->update();
      }
      break;
    case APPSTATE_ACTION:
      if (!m_categoryShown) showCategory(0);
      if (m_roundType == APPROUND_TOSSUP) {
        m_board->update();
        if (m_board->isSolved()) {
          endRound();
        } else if (gameMode() == APPGAMEMODE_TOSSUPS) {
          updateTossUpPrize();
          // An empty prize loses the whole game: with m_result set, APPSTATE_ROUNDOVER goes to
          // gameOver() instead of the next round.
          if (m_prize <= 0) {
            m_result = APPRESULT_LOST;
            playSound(4006);
            endRound();
          }
        }
      }
      break;
    // The power swings up and down. A rise starts from 99 or less and adds at most 20, so the peak
    // is 119, which fits the int8_t. Above 99 the power falls, and once it is below 5 the next
    // tick turns it upwards again.
    case APPSTATE_POWER: {
      const int32_t step = int32_t(2 * frameDelta(this, 0, 10));
      int32_t p = m_power;
      if (m_powerRising) {
        p += step;
        if (p > 99) m_powerRising = 0;
      } else {
        if (p < 5) {
          m_powerRising = 1;
          p += step;
        } else {
          p -= step;
          if (p < 0) p = 0;
        }
      }
      if (p > 119) p = 119;
      m_power = int8_t(p);
      markPowerDirty();
      keepFrameRateUp();
      break;
    }
    case APPSTATE_WINDUP:
      if (active) {
        const CAppAvatar* spinner = seatAvatar(m_current);
        // A missing avatar must not block the spin, so it counts as wound up.
        if (!spinner || !spinner->isWindingUp()) startSpin();
      }
      break;
    case APPSTATE_SPINNING:
      if (active) {
        const bool busy = m_wheel && m_wheel->isSpinning() && m_wheel->spinElapsed() > 20;
        if (!busy) {
          // The first tick that finds the wheel not busy sets a pause of 100 units. Later ticks
          // take off at most 20 each, so at least five more pass before the result counts.
          if (!m_settleArmed) {
            m_settleArmed = 1;
            m_settlePause = 100;
          } else {
            m_settlePause -= int32_t(frameDelta(this, 0, 20));
          }
          if (m_settlePause <= 0) {
            m_settleArmed = 0;
            // In the bonus round the host walks to the board first, and onWheelStopped() follows
            // on arrival there.
            if (m_roundType == APPROUND_BONUS) {
              startHostWalkOn();
              m_state = APPSTATE_HOSTWALKON;
            } else {
              onWheelStopped();
            }
          }
        }
      }
      break;
    case APPSTATE_REVEALING:
      m_board->update();
      keepFrameRateUp();
      if (boardIdle()) {
        // What follows a reveal waits until the speech is over and this form is in front. A solved
        // puzzle is dealt with before the wedge is looked at.
        if (active && !cur->isSpeaking()) {
          if (m_board->isSolved()) {
            puzzleSolved();
          } else if (m_roundType != APPROUND_BONUS) {
            const uint32_t value = wheelValue();
            // One flag covers the jackpot, mystery and wild card questions, so no second one is
            // asked while it is set. Asking does not change m_state here; if the answer leaves it
            // alone too, the set flag sends a later tick on to APPSTATE_ACTION.
            if (value == APPWEDGE_JACKPOT && !m_questionAsked) {
              m_questionAsked = 1;
              if (cur->human())
                showMessageBox(2293, 5, nullptr);
              else
                answerSolveNow(0);
            } else if (value == APPWEDGE_MYSTERY && !m_questionAsked) {
              m_questionAsked = 1;
              if (cur->human()) {
                m_pictureMystery = 1;
                showMessageBox(2299, 5, nullptr);
              } else {
                answerMystery(1);
              }
            } else {
              m_state = APPSTATE_ACTION;
              if (cur->wildCard() && !m_questionAsked && m_consonantsLeft) {
                m_questionAsked = 1;
                if (cur->human()) showMessageBox(2297, 5, nullptr);
              }
            }
          } else {
            startTurn();
            m_state = APPSTATE_HANDOVER;
          }
        } else if (m_roundType == APPROUND_BONUS && m_bonusVowels > 0) {
          startTurn();
          m_state = APPSTATE_HANDOVER;
        }
      }
      break;
    case APPSTATE_SOLVING:
      m_solveCountdown -= int32_t(frameDelta(this, 0, 20));
      markCountdownDirty();
      keepFrameRateUp();
      // Running out of time has three outcomes: the bonus round ends the game, the toss-ups mode
      // loses it, and otherwise the attempt is cancelled and the turn passes.
      if (m_solveCountdown <= 0) {
        if (m_roundType == APPROUND_BONUS) {
          gameOver(APPRESULT_BONUSTIMEOUT);
          m_state = APPSTATE_ROUNDOVER;
        } else if (gameMode() == APPGAMEMODE_TOSSUPS) {
          m_result = APPRESULT_LOST;
          m_state = APPSTATE_ROUNDOVER;
        } else {
          m_board->cancelSolve();
          passTurn(0);
        }
      }
      break;
    case APPSTATE_PASSING: {
      bool speaking = false;
      for (uint8_t s = 0; s < m_playerCount; ++s) speaking = speaking || m_players[s]->isSpeaking();
      if (!speaking) m_state = APPSTATE_ACTION;
      break;
    }
    case APPSTATE_ROUNDOVER: {
      bool speaking = false;
      for (uint8_t s = 0; s < m_playerCount; ++s) speaking = speaking || m_players[s]->isSpeaking();
      // The round is left when nobody speaks, this form is in front and, in the bonus round, the
      // card has been shown for its full time.
      if (!speaking && active && (m_roundType != APPROUND_BONUS || m_hostSubState == 8)) {
        if (m_result == APPRESULT_NONE) {
          for (uint8_t s = 0; s < m_playerCount; ++s) m_players[s]->setRoundOver(0);
          ++m_roundNumber;
          startRound();
        } else {
          gameOver(m_result);
        }
      }
      // The state is tested again, because startRound() above may have moved it on; the fireworks
      // belong to the round that ended.
      if (m_state == APPSTATE_ROUNDOVER && m_bestRoundCelebration) {
        markBannerTextDirty();
        m_fireworks->update();
        m_fireworkDelay -= int32_t(frameDelta(this, 1, 20));
        if (m_fireworkDelay < 0) launchFirework();
      }
      break;
    }
    case APPSTATE_HOSTWALKON:
      if (m_hostSubState == 3) onWheelStopped();
      break;
    case APPSTATE_HANDOVER:
      // With no bonus vowel yet the letters are still to be chosen, which waits for this form to
      // be in front. Otherwise solving begins at once, whatever stands above.
      if (m_bonusVowels == 0) {
        if (active) {
          showKeyboard();
          if (m_keyboard) m_keyboard->resetKeys(1, 0, m_lettersCalled);
          m_state = APPSTATE_BONUSLETTERS;
        }
      } else {
        closeFormsAbove();
        startSolve();
      }
      break;
    default: break;
  }
  return 2;
}

// ---------------------------------------------------------------------------------------------
// Input

QVStatus CAppGameForm::trySkip() {
  QVStatus handled = QVSTATUS_NOTHANDLED;
  // During play in a toss-up a skip is refused, since finishing the reveals would uncover the
  // puzzle that the contestants are racing for; its banner phase can be cut short.
  if ((m_state == APPSTATE_BANNER || m_roundType != APPROUND_TOSSUP) && m_board && !boardIdle()) {
    skipBanner();
    m_board->finishReveals();
    handled = QVSTATUS_HANDLED;
  }
  // A spin can be cut short only after its first 20 units.
  if (m_state == APPSTATE_SPINNING && m_wheel && m_wheel->isSpinning() && m_wheel->spinElapsed() > 20) {
    m_wheel->finishSpin();
    handled = QVSTATUS_HANDLED;
  }
  return handled;
}

QVStatus CAppGameForm::onPen(const CQVFPenEvent& event) {
  if (m_keyboard && m_keyboard->shown() && m_keyboard->handlePen(&event) == QVSTATUS_HANDLED)
    return QVSTATUS_HANDLED;
  if (event.type == QVFPEN_DOWN) {
    m_penDown = 1;
    return QVSTATUS_NOTHANDLED;
  }
  if (event.type == QVFPEN_UP && m_penDown) {
    // A skip needs a pen that also went down here; lifting one that was pressed on another form
    // does nothing.
    m_penDown = 0;
    return trySkip();
  }
  return QVSTATUS_NOTHANDLED;
}

QVStatus CAppGameForm::onKey(const CQVFKeyEvent& event) {
  if (m_keyboard && m_keyboard->shown() && m_keyboard->handleKey(&event) == QVSTATUS_HANDLED)
    return QVSTATUS_HANDLED;
  return trySkip();
}

// Reverses both flags set by menu item 1003. The wheel keeps its own pause, so clearing m_paused
// alone would not release it.
void CAppGameForm::resumeFromPause() {
  m_paused = 0;
  if (m_wheel) m_wheel->setPaused(0);
  if (graphics()) graphics()->requestFullRedraw();
}

QVStatus CAppGameForm::onMenu(const CQVFMenuEvent& event) {
  QVStatus handled = QVSTATUS_NOTHANDLED;
  if (event.code == QVFMENU_CHOSEN) {
    switch (event.itemId) {
      case 1001: {
        CQVFControlEvent control;
        // Without a gadget handler the id 0xFFFF matches no button; onControl() leaves it
        // unhandled and the event goes on to the application.
        control.id = gadgets() ? gadgets()->focusedId() : 0xFFFF;
        control.code = QVFCONTROL_BUTTON;
        handled = onControl(control);
        break;
      }
      case 1003:
        m_paused = 1;
        if (m_wheel) m_wheel->setPaused(1);
        (void)AppOpenAlert(this, APPFORM_PAUSEALERT, 0);
        handled = QVSTATUS_HANDLED;
        break;
      case 1004: handled = trySkip(); break;
      case 1011:
        failSolve();
        handled = QVSTATUS_HANDLED;
        break;
      case 1012:
        if (m_board->solveBackspace()) setMenuId(APPMENU_SOLVE);
        handled = QVSTATUS_HANDLED;
        break;
      default: break;
    }
  }
  // Items that were not handled, including a skip with nothing to skip, are passed to the
  // application as a control event.
  if (handled == QVSTATUS_HANDLED) return handled;
  CQVFApplication* app = application();
  if (!app) return QVSTATUS_NOTHANDLED;
  CQVFControlEvent fallback;
  fallback.id = event.itemId;
  fallback.code = event.code;
  return app->controlFallback(&fallback);
}

QVStatus CAppGameForm::onControl(const CQVFControlEvent& event) {
  if (event.id != APPGADGET_BUYVOWEL && event.id != APPGADGET_SPIN && event.id != APPGADGET_SOLVE)
    return QVSTATUS_NOTHANDLED;
  if (event.code != QVFCONTROL_BUTTON) return QVSTATUS_HANDLED;
  switch (event.id) {
    case APPGADGET_BUYVOWEL:
      if (m_state == APPSTATE_ACTION && m_vowelButton && m_vowelButton->enabled() &&
          currentPlayer()->roundMoney() >= 250) {
        (void)trySkip();
        buyVowel();
      }
      break;
    case APPGADGET_SPIN:
      // The first press starts the power meter; a second one, in APPSTATE_POWER, leaves the power
      // at its present value and begins the wind-up.
      if (m_state == APPSTATE_ACTION && m_spinButton && m_spinButton->enabled()) {
        (void)trySkip();
        startPowerMeter();
      } else if (m_state == APPSTATE_POWER) {
        startWindUp();
      }
      break;
    case APPGADGET_SOLVE:
      if (m_state == APPSTATE_ACTION && m_solveButton && m_solveButton->enabled()) {
        (void)trySkip();
        // A toss-up's board may still be lighting letters: they are finished before the
        // solution is typed, as a computer contestant's buzz does.
        m_board->finishReveals();
        // Pressing solve gives the user the turn before startSolve(), since in a toss-up m_current
        // may be another seat.
        CAppGamePlayer::setCurrentPlayer(this, m_players[0]);
        startSolve();
      }
      break;
    default: break;
  }
  return QVSTATUS_HANDLED;
}

uint32_t CAppGameForm::wheelValue() const { return m_wheel ? m_wheel->getValue() : 0; }

uint32_t CAppGameForm::gameMode() const { return m_userForm ? m_userForm->gameMode() : APPGAMEMODE_NORMAL; }

bool CAppGameForm::boardIdle() const { return m_board && m_board->state() == APP_BOARD_IDLE; }

void CAppGameForm::keepFrameRateUp() {
  if (CQVFApplication* app = application()) app->resetIdleFrames();
}

bool CAppGameForm::takeNextPuzzle(WCHAR* layout, uint32_t layoutCapacity, WCHAR* category,
                                  uint32_t categoryCapacity) {
  CQuestionDB* db = m_userForm ? m_userForm->questions() : nullptr;
  const int32_t ref = db ? db->nextPuzzle(gameMode() == APPGAMEMODE_DAILY ? 1 : 0) : -1;
  if (ref == -1) return false;  // a reference of the game of the day has bit 31 set
  (void)db->getPuzzle(ref, layout, layoutCapacity, category, categoryCapacity);
  // Both buffers end with a terminator whatever getPuzzle() wrote; the capacities must be at least
  // 1.
  layout[layoutCapacity - 1] = 0;
  category[categoryCapacity - 1] = 0;
  return true;
}
