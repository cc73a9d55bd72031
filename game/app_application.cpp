// CAppApplication and AppCreateApplication, the game's side of the framework's application:
// its start-up and shut-down around the framework's, the frame pacing and the fallback for
// commands no form took. The users' pending actions are in app_users.cpp, the type registry
// in app_registry.cpp.
#include "game/app_application.h"

#include <new>

#include "game/app_font_manager.h"
#include "game/app_form_alert.h"
#include "game/app_layout.h"
#include "game/app_load_screen.h"
#include "game/app_minimise.h"
#include "game/app_wheel_renderer.h"
#include "qvf/qvf_audio_manager.h"
#include "qvf/qvf_controls.h"
#include "qvf/qvf_events.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_highscores.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_load_screen.h"
#include "qvf/qvf_ui.h"

namespace {
constexpr const char* kSource = ".\\app_application";
// Frame pacing: the idle frames after which frames slow down, and the two timings.
constexpr uint32_t kIdleFrameLimit = 25;
constexpr int16_t kBusyInterval = 2, kIdleInterval = 10;
constexpr uint16_t kLogoStrip[4] = {3313, 3314, 3315, 3316};
constexpr uint16_t kHighscoreDefaultString = 900;
constexpr uint16_t kNoAlternateString = 0xFFFF;
constexpr uint16_t kExitCommand = 1000;
// Load-screen steps the game adds to the framework's 8 at start-up, and those of the shut-down.
constexpr uint16_t kStartupSteps = 16, kShutdownSteps = 13;
// The group markers of the start-up set list.
constexpr int16_t kEndGroup = -1, kPlaneZero = -2, kEndList = -3;
}  // namespace

const WCHAR g_appMusicFile[] = u"Vantaro-Music.it";

// The fonts' glyph order (146 characters; the 'î' stands twice, so its second glyph is never
// drawn).
const WCHAR g_appCharacterSet[] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!$\'-,.?:/+()={}@abcdefghijklmnopqrstuvwxyz"
    u"\u00C0\u00C8\u00CC\u00D2\u00D9\u00E0\u00E8\u00EC\u00F2\u00F9\u00C1\u00C9\u00CD\u00D3"
    u"\u00DA\u00DD\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD\u00C2\u00CA\u00CE\u00D4\u00DB\u00E2"
    u"\u00EA\u00EE\u00F4\u00FB\u00C3\u00D1\u00D5\u00E3\u00F1\u00F5\u00C4\u00CB\u00CF\u00D6"
    u"\u00DC\u0178\u00E4\u00EB\u00EF\u00F6\u00FC\u00FF\u00C5\u00E5\u00C6\u00E6\u00EE\u00A3"
    u"\u00C7\u00E7\u00D0\u00F0\u00D8\u00F8\u00BF\u00A1\u00DF&\"#";
static_assert(sizeof g_appCharacterSet / sizeof g_appCharacterSet[0] == 147);

const int16_t g_appStartupSets[] = {
    0,          1,   kEndGroup, 3,   kEndGroup, 4,        kEndGroup, 5,  kEndGroup, 20,        21,  22,
    23,         24,  25,        130, kEndGroup, 38,       39,        40, kEndGroup, 41,        42,  43,
    44,         45,  46,        131, kEndGroup, 59,       60,        61, 64,        kEndGroup, 121, kEndGroup,
    kPlaneZero, 124, kEndGroup, 8,   kEndGroup, kEndList,
};

CAppApplication::CAppApplication() : CQVFApplication(nullptr) {
  registerKind(QVFKIND_APPLICATION, static_cast<CQVFApplication*>(this));
}

CAppApplication::~CAppApplication() { (void)CAppApplication::shutDown(); }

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

CQVFFormHandler* CAppApplication::formHandler() const { return m_ui ? m_ui->forms() : nullptr; }

void CAppApplication::preFrame() {
  if (++m_idleFrames >= kIdleFrameLimit) {
    m_idleFrames = kIdleFrameLimit;
    setFrameTiming(kIdleInterval, uint16_t(kIdleInterval));
  } else {
    setFrameTiming(kBusyInterval, uint16_t(kBusyInterval));
  }
}

QVStatus CAppApplication::frameUpdate() {
  if (m_pendingError) return handleUserError();
  if (m_pendingAction != APP_ACTION_NONE) {
    const QVStatus r = runPendingAction();
    // After a successful action the form tick runs, on the stack the action left.
    return r < 0 ? r : QVStatus(QVSTATUS_OK);
  }
  // The wheels' lookup tables grow by a row a frame until the gadgets need them whole.
  if (m_bigWheel) m_bigWheel->buildLookupRows(0);
  if (m_smallWheel) m_smallWheel->buildLookupRows(0);
  return QVSTATUS_OK;
}

QVStatus CAppApplication::loadResourceGroups() {
  for (const int16_t* p = g_appStartupSets; *p != kEndList; ++p) {
    QVStatus r = QVSTATUS_OK;
    if (*p == kEndGroup) {
      stepLoadScreen();
      continue;
    }
    if (!m_graphics) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
    if (*p == kPlaneZero)
      r = m_graphics->loadPlane(0, 0);
    else
      r = m_graphics->loadBlobSet(uint16_t(*p), 0, 0);
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  return QVSTATUS_OK;
}

QVStatus CAppApplication::startMusic() {
  // A missing module or sound device leaves the game silent, never stopped.
  if (m_audio) (void)m_audio->loadITSong(g_appMusicFile);
  return QVSTATUS_OK;
}

void CAppApplication::drawLogoStrip(int16_t x, int16_t y) {
  if (!m_graphics) return;
  for (int i = 0; i < 4; ++i) m_graphics->drawBlob(kLogoStrip[i], int16_t(x + i * QVFLayout(198)), y, 0, 255);
}

QVStatus CAppApplication::startUp() {
  if (!m_loadScreen) {
    m_ownLoadScreen.reset(new (std::nothrow) CAppLoadScreen(this));
    if (!m_ownLoadScreen) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    m_loadScreen = m_ownLoadScreen.get();
    m_loadScreen->addSteps(kStartupSteps);
  }
  QVStatus r = CQVFApplication::startUp();  // it loads the load screen's pictures
  if (r < 0) return r;

  if (!m_controls) {
    m_controls.reset(new (std::nothrow) CQVFControls(this));
    if (!m_controls) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    r = m_controls->initialise(0, AppAssignDefaultKeys);
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  stepLoadScreen();

  r = startMusic();
  if (r < 0) return QVF_REPORT(kSource, r);
  stepLoadScreen();

  r = loadResourceGroups();
  if (r < 0) return r;

  if (!m_ownFonts) {
    m_ownFonts.reset(new (std::nothrow) CAppFontManager(this));
    if (!m_ownFonts) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    setFontManager(m_ownFonts.get());
    r = m_ownFonts->setCharacterSet(g_appCharacterSet);
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  stepLoadScreen();

  if (!m_ownMinimise) {
    m_ownMinimise.reset(new (std::nothrow) CAppMinimise(this));
    if (!m_ownMinimise) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    setMinimise(m_ownMinimise.get());
  }

  if (!m_highscores) {
    m_highscores.reset(new (std::nothrow) CQVFHighscores(this));
    if (!m_highscores) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    r = m_highscores->initialise(1, 5, kHighscoreDefaultString, kNoAlternateString);
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  stepLoadScreen();

  bool preferencesLoaded = false;
  if (!m_preferences) {
    m_preferences.reset(new (std::nothrow) CAppPreferences(this));
    if (!m_preferences) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    r = m_preferences->load();
    if (r < 0 && r != QVSTATUS_BADSIZE) {
      // Kept from being saved over at the shut-down: the stored block is not lost.
      m_preferences.reset();
      return QVF_REPORT(kSource, r);
    }
    preferencesLoaded = r >= 0;
  }
  stepLoadScreen();

  // The wheels' geometry comes from the layout table; a renderer without memory stays null.
  const QVRect band{0, QVFLayout(169), QVFLayout(QVF_LAYOUT_DESIGN_WIDTH), QVFLayout(168)};
  if (!m_bigWheel)
    m_bigWheel = new (std::nothrow) CAppBigWheel(this, band, QVFLayout(145), QVFLayout(144),
                                                 int16_t(QVFLayout(143) + QVFLayout(169) + QVFLayout(145)));
  if (!m_smallWheel)
    m_smallWheel = new (std::nothrow)
        CAppSmallWheel(this, band, int16_t(QVFLayout(109) / 2), int16_t(QVFLayout(109) / 10),
                       int16_t(QVFLayout(144) / 2), int16_t(QVFLayout(111) + QVFLayout(169)));

  r = restoreUsers(preferencesLoaded);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (formHandler() && formHandler()->topFormId() == APP_FORM_TITLE && m_audio) m_audio->playSong(0);

  releaseLoadScreen();
  return QVSTATUS_OK;
}

void CAppApplication::releaseLoadScreen() {
  if (m_loadScreen && m_loadScreen == m_ownLoadScreen.get()) (void)m_loadScreen->unload();
  if (m_loadScreen == m_ownLoadScreen.get()) m_loadScreen = nullptr;
  m_ownLoadScreen.reset();
}

QVStatus CAppApplication::shutDown() {
  // A progress bar while everything is stored, when its pictures can still be loaded.
  if (m_graphics && !m_loadScreen) {
    m_ownLoadScreen.reset(new (std::nothrow) CAppLoadScreen(this));
    if (m_ownLoadScreen) {
      m_ownLoadScreen->addSteps(kShutdownSteps);
      if (m_ownLoadScreen->load() < 0) {
        m_ownLoadScreen.reset();
      } else {
        m_loadScreen = m_ownLoadScreen.get();
        stepLoadScreen();
      }
    }
  }
  (void)saveCurrentUser();  // a user that cannot be saved keeps its last save
  stepLoadScreen();
  if (m_preferences) {
    (void)m_preferences->save();
    m_preferences.reset();
  }
  stepLoadScreen();
  if (m_ownMinimise) {
    setMinimise(nullptr);
    m_ownMinimise.reset();
  }
  stepLoadScreen();
  if (m_highscores) {
    (void)m_highscores->shutdown();  // it stores the tables
    m_highscores.reset();
  }
  stepLoadScreen();
  if (m_ownFonts) {
    m_ownFonts->reset();
    setFontManager(nullptr);
    m_ownFonts.reset();
  }
  stepLoadScreen();
  if (m_controls) {
    (void)m_controls->shutdown();  // always 0 (the key map is stored on the way)
    m_controls.reset();
  }
  stepLoadScreen();
  deleteWheels();
  stepLoadScreen();
  // The framework's shut-down releases the load screen's pictures with the graphics service.
  const QVStatus r = CQVFApplication::shutDown();
  releaseLoadScreen();
  return r;
}

void CAppApplication::deleteWheels() {
  delete m_bigWheel;
  m_bigWheel = nullptr;
  delete m_smallWheel;
  m_smallWheel = nullptr;
}

QVStatus CAppApplication::controlFallback(const CQVFControlEvent* event) {
  if (event && event->code == QVFMENU_CHOSEN && event->id == kExitCommand) {
    const QVStatus r = AppOpenAlert(this, APP_FORM_EXIT_ALERT, 0);
    if (r < 0) return QVF_REPORT(kSource, r);
    return QVSTATUS_HANDLED;
  }
  return QVSTATUS_NOTHANDLED;
}

void CAppApplication::reportError(const char*, int, QVStatus) {}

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
