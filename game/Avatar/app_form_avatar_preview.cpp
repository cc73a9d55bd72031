// CAppAvatarPreviewForm (see app_form_avatar_preview.h).
#include "game/Avatar/app_form_avatar_preview.h"

#include <new>

#include "game/Avatar/app_form_avatar_edit.h"
#include "game/Avatar/app_gadget_avatar.h"
#include "game/Avatar/app_object_avatar.h"
#include "game/app_form_user.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_layout.h"

namespace {
// Shows the user's own avatar in a gadget that open creates and adds itself. The gadget points at
// the avatar held by the user form and makes no copy, so changes made to that avatar elsewhere
// appear here too. The user form is looked up again each time it is needed, and without one open
// fails while a later title update does nothing.
constexpr const char* kSource = ".\\app_form_avatar_preview";
constexpr char kTypeName[] = "frmavprev";

CAppUserForm* UserForm(const CQVFObject* self) {
  auto* forms = self->findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  return forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_USER_FORM_ID)) : nullptr;
}
}  // namespace

CAppAvatarPreviewForm::CAppAvatarPreviewForm() { setName(kTypeName); }

CAppAvatarPreviewForm::~CAppAvatarPreviewForm() = default;

CQVFObject* AppCreateAvatarPreviewForm() { return new (std::nothrow) CAppAvatarPreviewForm(); }

QVStatus CAppAvatarPreviewForm::open(uint16_t formId, uint32_t parameter) {
  QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  CAppUserForm* user = UserForm(this);
  if (!user || !gadgets()) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  CQVFGadgetDesc desc;
  desc.id = kAvatarGadget;
  desc.type = QVFGADGET_CUSTOM;
  // The anchor is the middle of the form, and alignment 1 centres the gadget on it: with a client
  // width of 176 and a gadget 40 wide, the anchor is 88 and the left edge 68.
  desc.x.position = int16_t(clientRect().w / 2);
  desc.x.alignment = 1;
  desc.x.offset = -1;
  desc.y.position = QVFLayout(233);
  desc.y.alignment = 3;
  desc.y.offset = -1;
  desc.alignment = 1;
  desc.padding = m_gadgetPadding;
  desc.focusColour = m_focusColour;
  desc.focusAlpha = m_focusAlpha;
  // The gadget's initialise copies width and height out of this local and keeps no pointer to it.
  AppAvatarGadgetDesc part{uint16_t(QVFLayout(15)), uint16_t(QVFLayout(14))};
  desc.part.custom = &part;
  auto* gadget = new (std::nothrow) CAppGadgetAvatar();
  if (!gadget) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  r = gadgets()->addGadget(&desc, gadget);
  if (r < 0) return QVF_REPORT(kSource, r);
  gadget->setAvatar(&user->avatar());
  showName();
  return QVSTATUS_OK;
}

void CAppAvatarPreviewForm::showName() {
  if (CAppUserForm* user = UserForm(this)) setTitle(user->avatar().name);
}

QVStatus CAppAvatarPreviewForm::onFormEvent(const CQVFFormEvent& event) {
  // The name may have changed while another form was in front, so the title is taken again.
  if (event.type == QVFFORM_ACTIVATED) showName();
  return QVSTATUS_HANDLED;
}

QVStatus CAppAvatarPreviewForm::onControl(const CQVFControlEvent& event) {
  if (event.code != QVFCONTROL_BUTTON) return QVSTATUS_NOTHANDLED;
  // The editor's answer is dropped, so the preview closes even when the editor did not open.
  if (event.id == 1) {
    (void)AppOpenAvatarEditor(findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER));
    close();
    return QVSTATUS_HANDLED;
  }
  if (event.id == 2) {
    close();
    return QVSTATUS_HANDLED;
  }
  return QVSTATUS_NOTHANDLED;
}
