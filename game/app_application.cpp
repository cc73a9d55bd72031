// CAppApplication and AppCreateApplication, the game's side of the framework's application.
#include "game/app_application.h"

#include <new>

#include "game/app_layout.h"

CAppApplication::CAppApplication() : CQVFApplication(nullptr) {
  registerKind(QVFKIND_APPLICATION, static_cast<CQVFApplication*>(this));
}

uint16_t CAppApplication::getScreenModes(const QVScreenMode** table) {
  if (table) *table = g_appScreenModes;
  return APP_SCREEN_MODE_COUNT;
}

const QVFLayoutTable* CAppApplication::selectLayoutTable(uint16_t modeCode) {
  const CAppModeScale s = AppModeScale(modeCode);
  setScalers(QVFScaleMulFor(s.xFactor), QVFScaleDivFor(s.xFactor), QVFScaleMulFor(s.yFactor),
             QVFScaleDivFor(s.yFactor));
  return AppLayoutTable(modeCode);
}

CQVFApplication* AppCreateApplication() { return new (std::nothrow) CAppApplication(); }
