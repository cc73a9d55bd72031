// The game's type registry: the type names of the saved form stack and the factories that
// re-create them. The form handler looks a saved form's name up here when it restores a
// user's forms; forms opened in the ordinary way are made directly by their openers.
#include <new>

#include "game/Avatar/app_form_avatar_edit.h"
#include "game/Avatar/app_gadget_avatar.h"
#include "game/Avatar/app_object_avatar.h"
#include "game/app_application.h"
#include "game/app_form_dinkydialog.h"
#include "game/app_form_downloading.h"
#include "game/app_form_fullscreen_alert.h"
#include "game/app_form_game.h"
#include "game/app_form_gameover.h"
#include "game/app_form_title.h"
#include "game/app_form_user.h"
#include "game/app_forms_user_setup.h"
#include "game/app_gadget_boardbutton.h"
#include "game/app_gadget_marquee.h"

namespace {
constexpr const char* kSource = ".\\app_application";

CQVFObject* CreateGameForm() { return new (std::nothrow) CAppGameForm(); }
CQVFObject* CreateGameOverForm() { return new (std::nothrow) CAppGameOverForm(); }
// The message box is registered though never saved under its name: the game form's saved
// block carries an open box.
CQVFObject* CreateMessageBox() { return new (std::nothrow) CAppDinkyForm(); }
}  // namespace

// In lookup order, after the framework's gadgets. Each factory makes its object with no
// parent (the form handler adopts it) and answers null when memory runs out.
const QVFFactoryEntry g_appFactories[] = {
    {"frmgame", CreateGameForm},
    {"frmtitle", AppCreateTitleForm},
    {"frmfull", AppCreateFullScreenAlertForm},
    {"frmuser", AppCreateUserForm},
    {"frmselu", AppCreateSelectUserForm},
    {"frmcrtu", AppCreateCreateUserForm},
    {"frmrenu", AppCreateRenameUserForm},
    {"frmdelu", AppCreateDeleteUserForm},
    {"frmimpu", AppCreateImportUserForm},
    {"frmgo", CreateGameOverForm},
    {"frmdownl", AppCreateDownloadingForm},
    {"gdtMrq", AppCreateGadgetMarquee},
    {"gdtButt2", AppCreateGadgetMarquee},  // the marquee under its second name
    {"frmdinky", CreateMessageBox},
    {"objava", AppCreateAvatar},
    {"gavatar", AppCreateGadgetAvatar},
    {"frmavedit", AppCreateAvatarEditForm},
    {"gdtButt3", AppCreateGadgetBoardButton},
    {nullptr, nullptr},
};

QVStatus CAppApplication::registerFactories() {
  QVStatus r = CQVFApplication::registerFactories();
  if (r < 0) return QVF_REPORT(kSource, r);
  r = addTypeFactories(g_appFactories);
  if (r < 0) return QVF_REPORT(kSource, r);
  return QVSTATUS_OK;
}
