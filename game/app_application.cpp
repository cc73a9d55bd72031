// CAppApplication and AppCreateApplication, the game's side of the framework's application.
#include "game/app_application.h"

#include <new>

#include "game/app_layout.h"
#include "qvf/qvf_controls.h"

namespace {
constexpr const char* kSource = ".\\app_application";
}  // namespace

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

QVStatus CAppApplication::startUp() {
  QVStatus r = CQVFApplication::startUp();
  if (r < 0) return r;
  if (!m_controls) {
    m_controls.reset(new (std::nothrow) CQVFControls(this));
    if (!m_controls) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    r = m_controls->initialise(0, AppAssignDefaultKeys);
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  stepLoadScreen();
  return QVSTATUS_OK;
}

QVStatus CAppApplication::shutDown() {
  if (m_controls) {
    (void)m_controls->shutdown();  // always 0 (the key map is stored on the way)
    m_controls.reset();
  }
  stepLoadScreen();
  return CQVFApplication::shutDown();
}

QVStatus AppAssignDefaultKeys(QVControlsManager* manager) {
  if (!manager) return QVSTATUS_OK;
  auto assign = [manager](uint8_t index, uint8_t control) {
    manager->assignKey(manager->defaultKey(index), control);
  };
  assign(0, QVCONTROL_UP);
  assign(1, QVCONTROL_DOWN);
  if (manager->hasDirectionPad()) {
    assign(7, QVCONTROL_LEFT);
    assign(8, QVCONTROL_RIGHT);
    assign(6, QVCONTROL_SELECT);
  } else {
    assign(2, QVCONTROL_LEFT);
    assign(3, QVCONTROL_RIGHT);
    assign(4, QVCONTROL_SELECT);
  }
  if (manager->platformValue() == 5) {
    manager->assignKey('2', QVCONTROL_UP);
    manager->assignKey('8', QVCONTROL_DOWN);
    manager->assignKey('4', QVCONTROL_LEFT);
    manager->assignKey('6', QVCONTROL_RIGHT);
    manager->assignKey('5', QVCONTROL_SELECT);
  }
  return QVSTATUS_OK;
}

CQVFApplication* AppCreateApplication() { return new (std::nothrow) CAppApplication(); }
