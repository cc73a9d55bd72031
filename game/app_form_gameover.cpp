// The game-over form: the result's text and the way back to the title.
#include "game/app_form_gameover.h"

#include "qvf/qvf_application.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_string.h"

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
  if (m_title) QVFUpperCaseW(m_title);
  return QVSTATUS_OK;
}

void CAppGameOverForm::lastGameAmounts(uint32_t* total, uint32_t* bonus) const {
  *total = 0;
  *bonus = 0;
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

QVStatus CAppGameOverForm::onMenu(const CQVFMenuEvent&) { return QVSTATUS_NOTHANDLED; }
