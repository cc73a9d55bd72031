// The game-over form: the result's text and the way back to the title.
#include "game/app_form_gameover.h"

#include "qvf/qvf_application.h"
#include "qvf/qvf_string.h"

namespace {
constexpr const char* kSource = "app_form_gameover";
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

void CAppGameOverForm::setResultText(uint16_t textId) { setGadgetValue(kLabelId, textId); }

QVStatus CAppGameOverForm::onMenu(const CQVFMenuEvent&) { return QVSTATUS_NOTHANDLED; }
