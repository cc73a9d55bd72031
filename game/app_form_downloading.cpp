// CAppDownloadingForm (see app_form_downloading.h).
#include "game/app_form_downloading.h"

#include <memory>
#include <new>

#include "game/app_application.h"
#include "game/app_form_alert.h"
#include "game/app_form_game.h"
#include "game/app_form_user.h"
#include "game/app_questions.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_string.h"

namespace {
// Starts a download when the form opens, polls it once per tick and ends in the next round or in
// an alert. The user's game mode selects the kind of download at the start and the test for
// something playable at the end. m_running guards the polling: it is set once in open and cleared
// before the form closes, so the ending runs once.
constexpr const char* kSource = ".\\app_form_downloading";
constexpr char kTypeName[] = "frmdownl";
constexpr uint16_t kTitleUnits = 100;
}  // namespace

CQVFObject* AppCreateDownloadingForm() { return new (std::nothrow) CAppDownloadingForm(); }

CAppDownloadingForm::CAppDownloadingForm() { setName(kTypeName); }

QVStatus CAppDownloadingForm::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  // The title in capitals, as the alerts around it show theirs.
  if (const WCHAR* title = getTitle()) {
    WCHAR upper[kTitleUnits] = {};
    QVFStrNCopyW(upper, title, kTitleUnits - 1);
    QVFUpperCaseW(upper);
    setTitle(upper);
  }
  m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  if (!m_app) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  CQVFFormHandler* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  // The game form may be absent, as only a finished pack needs it; the user form is required
  // because it holds the game mode and the questions.
  m_game = forms ? dynamic_cast<CAppGameForm*>(forms->findForm(APP_FORM_GAME)) : nullptr;
  m_user = forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_FORM_USER)) : nullptr;
  if (!m_user) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  CQuestionDB* db = m_user->questions();
  bool started = false;
  // The two starters answer differently: the daily one succeeds with status 0, the pack one with
  // true. Without a database, started stays false.
  if (db)
    started =
        m_user->gameMode() == APPGAMEMODE_DAILY ? db->startGotdDownload() == 0 : db->startPackDownload();
  m_running = 1;
  // No server to ask (or no client): the failure shows at once, without a wait.
  if (!started) closeAndOpen(APP_FORM_DOWNLOAD_FAILED);
  return QVSTATUS_OK;
}

void CAppDownloadingForm::closeAndOpen(uint16_t alertId) {
  // Cleared before closing, so a later tick does not poll again or open a second alert.
  m_running = 0;
  close();
  const QVStatus r = AppOpenAlert(this, alertId, 0);
  if (r < 0) (void)QVF_REPORT(kSource, r);
}

QVStatus CAppDownloadingForm::onTick() {
  if (!m_running || isClosing()) return QVSTATUS_OK;
  CQuestionDB* db = m_user ? m_user->questions() : nullptr;
  if (!db) {
    closeAndOpen(APP_FORM_DOWNLOAD_FAILED);
    return QVSTATUS_OK;
  }
  switch (db->pollDownload()) {
    case CQuestionDB::kRunning: return QVSTATUS_OK;
    case CQuestionDB::kDone: finish(true); return QVSTATUS_OK;
    // Any result other than running or done counts as a failure.
    default: finish(false); return QVSTATUS_OK;
  }
}

void CAppDownloadingForm::finish(bool ok) {
  m_running = 0;
  CQuestionDB* db = m_user->questions();
  const bool daily = m_user->gameMode() == APPGAMEMODE_DAILY;
  // A reply that left nothing to play is a failure too, though the transfer went well.
  if (!ok || !db || !(daily ? db->gotdPlayable() : db->hasUnplayedGame())) {
    closeAndOpen(APP_FORM_DOWNLOAD_FAILED);
    return;
  }
  if (daily) {
    // The alert shows the server's message itself as it opens.
    closeAndOpen(APP_FORM_GOTD_READY);
    return;
  }
  CQVFFormHandler* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  // m_game was stored when the form opened, so it is compared with the form now in the stack
  // before it is used. If the game form has gone, the box just closes.
  if (!forms || !m_game || forms->findForm(APP_FORM_GAME) != m_game) {
    close();
    return;
  }
  // The game goes on with the new pack's next game.
  forms->closeFormsAbove(APP_FORM_GAME, false);
  m_user->setNewGameFlag(1);
  m_game->startRound();
}

// Keys, pen and text are answered as handled without reaching the base class, so the player cannot
// dismiss the box during a download.
QVStatus CAppDownloadingForm::handleKey(uint16_t, uint16_t, uint8_t) { return QVSTATUS_HANDLED; }
QVStatus CAppDownloadingForm::handlePen(uint32_t, int16_t, int16_t) { return QVSTATUS_HANDLED; }
QVStatus CAppDownloadingForm::handleText(const WCHAR*) { return QVSTATUS_HANDLED; }
QVStatus CAppDownloadingForm::onControl(const CQVFControlEvent&) { return QVSTATUS_OK; }
QVStatus CAppDownloadingForm::onFormEvent(const CQVFFormEvent&) { return QVSTATUS_OK; }
