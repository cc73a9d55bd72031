// The game-over form: the result's text and the way back to the title.
#include "game/app_form_gameover.h"

#include <new>

#include "game/app_application.h"
#include "game/app_form_stats.h"
#include "game/app_form_title.h"
#include "game/app_form_user.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_string.h"
#include "qvf/qvf_ui.h"

namespace {

constexpr const char* kSource = "app_form_gameover";
constexpr uint16_t kTextBonusTimeout = 2341;  // "#t": the game's total
constexpr uint16_t kTextComplete = 2343;      // "#n": the bonus round's amount, "#t": the total
constexpr uint16_t kResultTextMax = 100;
constexpr uint16_t kCommandOk = 1007;

}  // namespace

CAppGameOverForm::CAppGameOverForm() { setName("frmgo"); }
CAppGameOverForm::~CAppGameOverForm() = default;

QVStatus CAppGameOverForm::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  m_app = application();
  if (!m_app) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  CQVFFormHandler* forms = m_app->ui() ? m_app->ui()->forms() : nullptr;
  m_userForm = forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_USER_FORM_ID)) : nullptr;
  if (!m_userForm) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  if (m_title) QVFUpperCaseW(m_title);
  return QVSTATUS_OK;
}

void CAppGameOverForm::lastGameAmounts(uint32_t* total, uint32_t* bonus) const {
  *total = m_userForm ? m_userForm->stats().lastUserTotal : 0;
  *bonus = m_userForm ? m_userForm->stats().lastRounds3to6[3] : 0;
}

void CAppGameOverForm::setResultText(uint16_t textId) {
  if (textId != kTextBonusTimeout && textId != kTextComplete) {
    setGadgetValue(kLabelId, textId);
    return;
  }
  WCHAR text[kTextCapacity] = {};
  if (CQVFResourceManager* res = resources()) res->getString(textId, text, kResultTextMax + 1);
  uint32_t total = 0, bonus = 0;
  lastGameAmounts(&total, &bonus);
  WCHAR number[12];
  if (textId == kTextComplete)
    (void)QVFStrReplaceW(text, kTextCapacity, u"#n", QVFIntToTextW(number, 12, bonus));
  (void)QVFStrReplaceW(text, kTextCapacity, u"#t", QVFIntToTextW(number, 12, total));
  setGadgetText(kLabelId, text);
}

QVStatus CAppGameOverForm::onMenu(const CQVFMenuEvent& event) {
  if (event.code != QVFMENU_CHOSEN || event.itemId != kCommandOk) return QVSTATUS_NOTHANDLED;
  CQVFFormHandler* forms = m_app && m_app->ui() ? m_app->ui()->forms() : nullptr;
  if (!forms) return QVSTATUS_HANDLED;
  // The game form and this one go; the title comes back over the user form, and over it the
  // statistics of the game just ended (of a toss-ups-only game in game mode 1).
  const uint32_t content = m_userForm && m_userForm->gameMode() == 1 ? 2 : 1;
  forms->closeFormsAbove(APP_USER_FORM_ID, false);
  auto* title = new (std::nothrow) CAppTitleForm;
  if (!title) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  QVStatus r = forms->openForm(APP_FORM_TITLE, title, 0);
  if (r < 0) (void)QVF_REPORT(kSource, r);  // the statistics need no title under them
  auto* stats = new (std::nothrow) CAppFormStats;
  if (!stats) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  r = forms->openForm(CAppFormStats::kFormId, stats, 0);
  if (r >= 0) r = stats->fillTable(content);
  if (r < 0) (void)QVF_REPORT(kSource, r);
  return QVSTATUS_HANDLED;
}

CQVFObject* AppCreateGameOverForm() { return new (std::nothrow) CAppGameOverForm; }
