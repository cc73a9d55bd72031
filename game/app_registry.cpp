// The game's type registry: the type names of the saved form stack and the factories that
// re-create them. The form handler looks a saved form's name up here when it restores a
// user's forms; forms opened in the ordinary way are made directly by their openers.
#include <new>

#include "game/app_application.h"
#include "game/app_form_game.h"
#include "game/app_form_title.h"
#include "game/app_form_user.h"
#include "game/app_gadget_boardbutton.h"
#include "game/app_gadget_marquee.h"

namespace {
constexpr const char* kSource = ".\\app_application";

CQVFObject* CreateGameForm() { return new (std::nothrow) CAppGameForm(); }
}  // namespace

// In lookup order, after the framework's gadgets. Each factory makes its object with no
// parent (the form handler adopts it) and answers null when memory runs out.
const QVFFactoryEntry g_appFactories[] = {
    {"frmgame", CreateGameForm},
    {"frmtitle", AppCreateTitleForm},
    {"frmuser", AppCreateUserForm},
    // "frmgo" (the game-over form) comes here.
    {"gdtMrq", AppCreateGadgetMarquee},
    {"gdtButt2", AppCreateGadgetMarquee},  // the marquee under its second name
    // "frmdinky" (the message box), "objava" (avatar) and "gavatar" (avatar gadget) come here.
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
