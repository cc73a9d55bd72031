// The message box: its text, its menu and the answers it hands to the game form.
#include "game/app_form_dinkydialog.h"

#include "game/app_form_game.h"
#include "game/app_game_board.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_ui.h"

namespace {

// Shows one text in a box over the game and turns the player's command into a call on the game
// form. The remembered text id decides what an answer means, so it must be set through setTextId
// for a yes or no to be accepted. The game form is looked up for each answer, and when it is
// absent the box still closes without passing the answer on.
constexpr const char* kSource = "app_form_dinkydialog";
constexpr int kTopEntry = 88;

// The texts whose answers the box knows.
enum : uint16_t {
  kTextSolveNow = 2293,
  kTextFreeSpin = 2295,
  kTextWildCard = 2297,
  kTextMystery = 2299,
  kTextBonusIntro = 2375,
  kTextBonusSpin = 2376,
  kTextLettersGiven = 2377,
  kTextLettersRevealed = 2378,
};

enum : uint16_t {
  kCommandPause = 1003,
  kCommandContinue = 1004,
  kCommandYes = 1005,
  kCommandNo = 1006,
  kCommandOk = 1007,
  kCommandSpin = 1009,
};

// Does nothing when the game form has no board.
void FinishReveals(CAppGameForm* game) {
  if (CAppGameBoard* board = game->board()) board->finishReveals();
}

}  // namespace

CAppDinkyForm::CAppDinkyForm() = default;
CAppDinkyForm::~CAppDinkyForm() = default;

void CAppDinkyForm::setTextId(uint16_t textId) {
  m_textId = textId;
  // Placing comes after the label changes, because fitting the new text can move the box.
  setGadgetValue(kLabelId, textId);
  placeTop();
}

void CAppDinkyForm::setText(const WCHAR* text) {
  setGadgetText(kLabelId, text);
  placeTop();
}

// Fitting the height lays the form out centred again: the box goes back to its place.
void CAppDinkyForm::placeTop() {
  // Moves by the difference only: with entry 88 at 40 and the top at 55 the box moves by -15. A
  // box already in place is not moved.
  if (formRect().y != QVFLayout(kTopEntry)) moveBy(0, int16_t(QVFLayout(kTopEntry) - formRect().y), false);
}

void CAppDinkyForm::setMenuBar(uint16_t menuId) { setMenuId(menuId); }

const WCHAR* CAppDinkyForm::text() const { return getGadgetText(kLabelId); }

QVStatus CAppDinkyForm::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  m_app = application();
  if (!m_app) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  placeTop();
  return QVSTATUS_OK;
}

QVStatus CAppDinkyForm::handleKey(uint16_t key, uint16_t parameter, uint8_t flag) {
  return CQVFForm::handleKey(key, parameter, flag);
}

// Before open has stored the application, it is searched for instead. The result is null when the
// UI, the form handler or the game form is absent.
CAppGameForm* CAppDinkyForm::gameForm() const {
  CQVFApplication* app = m_app ? m_app : application();
  CQVFFormHandler* forms = app && app->ui() ? app->ui()->forms() : nullptr;
  return forms ? dynamic_cast<CAppGameForm*>(forms->findForm(APPFORM_GAME)) : nullptr;
}

QVStatus CAppDinkyForm::onKey(const CQVFKeyEvent& event) {
  // Enter acts only on the bonus spin prompt; with other texts the key is left unhandled and the
  // box stays open.
  if (event.key != QVFKEY_ENTER || m_textId != kTextBonusSpin) return QVSTATUS_NOTHANDLED;
  if (CAppGameForm* game = gameForm()) game->startSpin();
  close();
  return QVSTATUS_HANDLED;
}

QVStatus CAppDinkyForm::onMenu(const CQVFMenuEvent& event) {
  if (event.code != QVFMENU_CHOSEN) return QVSTATUS_NOTHANDLED;
  CAppGameForm* game = gameForm();
  switch (event.itemId) {
    case kCommandPause:
      // The game form pauses as for its own command; the box stays open under the alert.
      if (game) (void)game->onMenu(event);
      return QVSTATUS_HANDLED;
    case kCommandContinue:
      if (game) {
        // Continue has two meanings: on the bonus introduction it ends the banner and the pending
        // reveals, while on any other text, id 0 included, it reports the puzzle as solved.
        if (m_textId == kTextBonusIntro) {
          game->skipBanner();
          FinishReveals(game);
        } else {
          game->puzzleSolved();
        }
      }
      close();
      return QVSTATUS_HANDLED;
    case kCommandYes:
    case kCommandNo: {
      const uint8_t yes = event.itemId == kCommandYes ? 1 : 0;
      // A box whose text was set directly (id 0) asks nothing the game form could take.
      if (m_textId != kTextSolveNow && m_textId != kTextFreeSpin && m_textId != kTextWildCard &&
          m_textId != kTextMystery)
        return QVSTATUS_NOTHANDLED;
      if (game) {
        if (m_textId == kTextSolveNow) {
          game->answerSolveNow(yes);
        } else if (m_textId == kTextFreeSpin) {
          game->answerFreeSpin(yes);
        } else if (m_textId == kTextWildCard) {
          game->answerWildCard(yes);
        } else {
          // The picture flags are cleared and a redraw is asked for before the answer is passed
          // on, so whatever answerMystery sets up is not wiped by this clearing.
          game->clearPictureFlags();
          game->invalidate();
          game->answerMystery(yes);
        }
      }
      close();
      return QVSTATUS_HANDLED;
    }
    case kCommandOk:
      if (game) {
        // The two letter announcements also finish the board's reveals before the pictures are
        // cleared; other texts only clear and redraw.
        if (m_textId == kTextLettersGiven || m_textId == kTextLettersRevealed) FinishReveals(game);
        game->clearPictureFlags();
        game->invalidate();
      }
      close();
      return QVSTATUS_HANDLED;
    case kCommandSpin:
      if (game) game->startSpin();
      close();
      return QVSTATUS_HANDLED;
    default: return QVSTATUS_NOTHANDLED;
  }
}
