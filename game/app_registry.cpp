// The game's type registry: the type names of the saved form stack and the factories that
// re-create them. The form handler looks a saved form's name up here when it restores a
// user's forms; forms opened in the ordinary way are made directly by their openers.
#include "game/app_application.h"
#include "game/app_form_title.h"
#include "game/app_form_user.h"

namespace {
constexpr const char* kSource = ".\\app_application";
}  // namespace

// In lookup order, after the framework's gadgets. Each factory makes its object with no
// parent (the form handler adopts it) and answers null when memory runs out.
const QVFFactoryEntry g_appFactories[] = {
    // "frmgame" (the game form) comes first, when the game form is built.
    {"frmtitle", AppCreateTitleForm},
    {"frmuser", AppCreateUserForm},
    // Then "frmgo" (game over), "gdtMrq" and "gdtButt2" (both the marquee), "frmdinky" (the
    // message box), "objava" (avatar), "gavatar" (avatar gadget), "gdtButt3" (board button).
    {nullptr, nullptr},
};

QVStatus CAppApplication::registerFactories() {
  QVStatus r = CQVFApplication::registerFactories();
  if (r < 0) return QVF_REPORT(kSource, r);
  r = addTypeFactories(g_appFactories);
  if (r < 0) return QVF_REPORT(kSource, r);
  return QVSTATUS_OK;
}
