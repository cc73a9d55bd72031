// CAppAvatarRenameForm (see app_form_avatar_rename.h).
#include "game/Avatar/app_form_avatar_rename.h"

#include <new>

#include "game/Avatar/app_object_avatar.h"
#include "game/app_form_user.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget_spinner.h"
#include "qvf/qvf_graphics.h"

namespace {
// Edits two fields of one avatar with different timing: a gender picked in the spinner is written
// at once, while the typed name is written only when a keep button is pressed. open settles which
// avatar is meant, the opened event fills the controls from it, and onControl writes back. Without
// an avatar both handlers leave everything alone.
constexpr const char* kSource = ".\\app_form_avatar_rename";
constexpr char kTypeName[] = "frmavname";
}  // namespace

CAppAvatarRenameForm::CAppAvatarRenameForm() { setName(kTypeName); }

CAppAvatarRenameForm::~CAppAvatarRenameForm() = default;

CQVFObject* AppCreateAvatarRenameForm() { return new (std::nothrow) CAppAvatarRenameForm(); }

QVStatus CAppAvatarRenameForm::open(uint16_t formId, uint32_t parameter) {
  m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  auto* forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  m_userForm = forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_USER_FORM_ID)) : nullptr;
  if (!m_app || !forms || !m_userForm) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  // An avatar handed in beforehand wins, and the parameter is then not checked. Otherwise 0 is the
  // user's own and 3, say, becomes place 2. This is settled before the base open so that an opened
  // event finds the avatar set.
  if (!m_avatar) {
    if (parameter > 4) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
    m_avatar = parameter == 0 ? &m_userForm->avatar() : &m_userForm->placeAvatar(int(parameter - 1));
  }
  const QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  return QVSTATUS_OK;
}

QVStatus CAppAvatarRenameForm::onFormEvent(const CQVFFormEvent& event) {
  if (event.type != QVFFORM_OPENED || !m_avatar) return QVSTATUS_HANDLED;
  setGadgetText(kNameEntry, m_avatar->name);
  if (auto* spinner = dynamic_cast<CQVFGadgetSpinner*>(getGadget(kGenderSpinner))) {
    const uint16_t grey128 = CQVFGraphics::makeColour(128, 128, 128);
    const uint16_t grey76 = CQVFGraphics::makeColour(76, 76, 76);
    const QVFDropDownStyle style{CQVFGraphics::makeColour(0, 0, 0),
                                 255,
                                 CQVFGraphics::makeColour(255, 255, 255),
                                 255,
                                 {500, 501, 503, 504, 255, grey128, 120, grey76, 120}};
    spinner->configureDropDown(style);
    // Cleared first so that a second opened event does not double the items. Their order matters:
    // the item index is the gender value, so 0 selects string 3001 and 1 selects 3002.
    spinner->clearItems();
    spinner->addItem(kGenderStrings[0]);
    spinner->addItem(kGenderStrings[1]);
    spinner->setValue(m_avatar->gender);
  }
  return QVSTATUS_HANDLED;
}

QVStatus CAppAvatarRenameForm::onControl(const CQVFControlEvent& event) {
  if (!m_avatar) return QVSTATUS_NOTHANDLED;
  if (event.code == QVFCONTROL_SPINNER && event.id == kGenderSpinner) {
    m_avatar->setGender(event.spinnerIndex);
    return QVSTATUS_NOTHANDLED;
  }
  if (event.code != QVFCONTROL_BUTTON) return QVSTATUS_NOTHANDLED;
  if (event.id == 1 || event.id == kKeep) {
    // setName keeps 10 characters: ABCDEFGHIJKL is stored as ABCDEFGHIJ.
    m_avatar->setName(getGadgetText(kNameEntry));
    close();
    return QVSTATUS_HANDLED;
  }
  if (event.id == 2) {
    close();
    return QVSTATUS_HANDLED;
  }
  return QVSTATUS_NOTHANDLED;
}
