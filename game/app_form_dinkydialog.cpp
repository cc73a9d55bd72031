// The message box: its text, its menu and the answers it hands to the game form.
#include "game/app_form_dinkydialog.h"

#include "qvf/qvf_application.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_ui.h"

namespace {
constexpr const char* kSource = "app_form_dinkydialog";
constexpr int kTopEntry = 88;
}  // namespace

CAppDinkyForm::CAppDinkyForm() = default;
CAppDinkyForm::~CAppDinkyForm() = default;

void CAppDinkyForm::setTextId(uint16_t textId) {
  m_textId = textId;
  setGadgetValue(kLabelId, textId);
}

void CAppDinkyForm::setText(const WCHAR* text) { setGadgetText(kLabelId, text); }

void CAppDinkyForm::setMenuBar(uint16_t menuId) { setMenuId(menuId); }

const WCHAR* CAppDinkyForm::text() const { return getGadgetText(kLabelId); }

QVStatus CAppDinkyForm::open(uint16_t formId, uint32_t parameter) {
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  m_app = application();
  if (!m_app) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  moveBy(0, int16_t(QVFLayout(kTopEntry) - formRect().y), false);
  return QVSTATUS_OK;
}

QVStatus CAppDinkyForm::handleKey(uint16_t key, uint16_t parameter, uint8_t flag) {
  return CQVFForm::handleKey(key, parameter, flag);
}

CAppGameForm* CAppDinkyForm::gameForm() const { return nullptr; }

QVStatus CAppDinkyForm::onKey(const CQVFKeyEvent&) { return QVSTATUS_NOTHANDLED; }

QVStatus CAppDinkyForm::onMenu(const CQVFMenuEvent&) { return QVSTATUS_NOTHANDLED; }
