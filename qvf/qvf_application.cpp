// CQVFApplication: start-up and shut-down of the framework's services, the frame step, the
// draw step, window-message and pen routing, activation and restart.
#include "qvf/qvf_application.h"

#include <cstring>
#include <new>

#include "core/qv_sound.h"
#include "core/qv_startup.h"
#include "core/qv_window.h"
#include "qvf/qvf_audio_manager.h"
#include "qvf/qvf_controls.h"
#include "qvf/qvf_events.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_gadget_button.h"
#include "qvf/qvf_gadget_checkbox.h"
#include "qvf/qvf_gadget_divider.h"
#include "qvf/qvf_gadget_graphic.h"
#include "qvf/qvf_gadget_keyboard.h"
#include "qvf/qvf_gadget_label.h"
#include "qvf/qvf_gadget_list.h"
#include "qvf/qvf_gadget_scrolltext.h"
#include "qvf/qvf_gadget_sliderbar.h"
#include "qvf/qvf_gadget_spinner.h"
#include "qvf/qvf_gadget_table.h"
#include "qvf/qvf_gadget_textentry.h"
#include "qvf/qvf_gadget_timer.h"
#include "qvf/qvf_gadget_url.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_load_screen.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_ui.h"

const QVFLayoutTable* g_layoutTable = nullptr;

namespace {
constexpr const char* kSource = ".\\qvf_application";
constexpr uint32_t kWmSize = 5, kWmSetFocus = 7, kWmKillFocus = 8;
constexpr uint32_t kWmKeyDown = 256, kWmKeyUp = 257;
// The graphics option that the start-up switches on.
constexpr uint16_t kGraphicsOptionStarted = 3;
}  // namespace

CQVFApplication::CQVFApplication(CQVFObject* parent) : CQVFObject(parent) {
  registerKind(QVFKIND_APPLICATION, static_cast<CQVFApplication*>(this));
  setFrameTiming(5, 10);
}

CQVFApplication::~CQVFApplication() {
  // The services go in shutDown's order; the factory list holds no resources.
  (void)CQVFApplication::shutDown();  // always answers 0
  // The game shuts its controls service down (storing the key map) before it deletes the
  // application; one still here is deleted without storing.
  m_controls.reset();
}

void CQVFApplication::setControls(CQVFControls* controls) { m_controls.reset(controls); }

uint16_t CQVFApplication::getScreenModes(const QVScreenMode** table) {
  if (table) *table = nullptr;
  return 0;
}
const QVFLayoutTable* CQVFApplication::selectLayoutTable(uint16_t) { return nullptr; }
void CQVFApplication::preFrame() {}
QVStatus CQVFApplication::frameUpdate() { return 0; }
QVStatus CQVFApplication::controlFallback(const CQVFControlEvent*) { return QVSTATUS_NOTHANDLED; }
void CQVFApplication::reportError(const char*, int, QVStatus) { QVEmptyVirtual(); }

void CQVFApplication::setFrameTiming(int16_t interval, uint16_t hint) {
  QVStartTimer(interval);
  QVSetFrameTimingHint(hint);
}

uint8_t CQVFApplication::isQuitting() const { return m_quitRequested || QVIsStopped(); }

QVStatus CQVFApplication::setAudioActive(uint8_t on) {
  // A device that cannot be switched is no failure of the application.
  (void)QVActivateSound(on != 0);
  return 0;
}

void CQVFApplication::suspendScreen(uint8_t on) { QVSuspendScreen(on); }
uint8_t CQVFApplication::isScreenSuspended() const { return QVIsScreenSuspended(); }

QVStatus CQVFApplication::addTypeFactory(const char* typeName, QVFFactoryFunc factory) {
  QVFFactoryNode node{};
  for (int i = 0; i < CQVFObject::kNameSize - 1 && typeName && typeName[i]; ++i)
    node.typeName[i] = typeName[i];
  node.factory = factory;
  m_factories.push_back(node);
  return 0;
}

QVFFactoryFunc CQVFApplication::findTypeFactory(const char* typeName) const {
  char name[CQVFObject::kNameSize] = {};
  for (int i = 0; i < CQVFObject::kNameSize - 1 && typeName && typeName[i]; ++i) name[i] = typeName[i];
  for (const QVFFactoryNode& n : m_factories)
    if (std::memcmp(n.typeName, name, CQVFObject::kNameSize) == 0) return n.factory;
  return nullptr;
}

void CQVFApplication::setScalers(QVFScaleFunc xToUnits, QVFScaleFunc xToPixels, QVFScaleFunc yToUnits,
                                 QVFScaleFunc yToPixels) {
  m_xToUnits = xToUnits;
  m_xToPixels = xToPixels;
  m_yToUnits = yToUnits;
  m_yToPixels = yToPixels;
}

uint16_t CQVFApplication::screenModeCode() const {
  return m_graphics ? m_graphics->screenMode() : QV_GRAPHICS_MODE_NONE;
}

void CQVFApplication::stepLoadScreen() {
  if (m_loadScreen) m_loadScreen->step();
}

// The framework's gadgets, in the order the saved forms' type names are looked up; the
// spinner's name is kept in nine characters ("gdtSpinne").
const QVFFactoryEntry g_frameworkGadgetFactories[] = {
    {"gdtButton", QVFCreateGadgetButton},
    {"gdtSpinner", QVFCreateGadgetSpinner},
    {"gdtChkBox", QVFCreateGadgetCheckbox},
    {"gdtGrphc", QVFCreateGadgetGraphic},
    {"gdtKybd", QVFCreateGadgetKeyboard},
    {"gdtLbl", QVFCreateGadgetLabel},
    {"gdtLst", QVFCreateGadgetList},
    {"gdtSdrbr", QVFCreateGadgetSliderbar},
    {"gdtTxtEnt", QVFCreateGadgetTextEntry},
    {"gdtTmr", QVFCreateGadgetTimer},
    {"gdtURL", QVFCreateGadgetURL},
    {"gdtSclTxt", QVFCreateGadgetScrollText},
    {"gdtTable", QVFCreateGadgetTable},
    {"gdtDvdr", QVFCreateGadgetDivider},
    {nullptr, nullptr},
};

QVStatus CQVFApplication::addTypeFactories(const QVFFactoryEntry* table) {
  for (const QVFFactoryEntry* e = table; e && e->typeName; ++e) {
    const QVStatus r = addTypeFactory(e->typeName, e->factory);
    if (r < 0) return r;
  }
  return 0;
}

QVStatus CQVFApplication::registerFactories() {
  const QVStatus r = addTypeFactories(g_frameworkGadgetFactories);
  if (r < 0) return QVF_REPORT(kSource, r);
  return 0;
}

QVStatus CQVFApplication::startUp() {
  if (m_loadScreen) m_loadScreen->addSteps(8);
  const QVScreenMode* modes = nullptr;
  const uint16_t count = getScreenModes(&modes);

  QVStatus r = registerFactories();
  if (r < 0) return QVF_REPORT(kSource, r);
  stepLoadScreen();

  if (!m_resources) {
    m_resources.reset(new (std::nothrow) CQVFResourceManager(this));
    if (!m_resources) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    r = m_resources->initialise();
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  stepLoadScreen();
  if (!m_audio) {
    m_audio.reset(new (std::nothrow) CQVFAudioManager(this));
    if (!m_audio) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    r = m_audio->init();
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  stepLoadScreen();
  if (!m_graphics) {
    m_graphics.reset(new (std::nothrow) CQVFGraphics(this));
    if (!m_graphics) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    r = m_graphics->init(count, modes);
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  stepLoadScreen();

  g_layoutTable = selectLayoutTable(screenModeCode());
  if (!g_layoutTable) return QVF_REPORT(kSource, QVSTATUS_FAILED);

  if (m_loadScreen) {
    r = m_loadScreen->load();
    if (r < 0) return QVF_REPORT(kSource, r);
    m_loadScreen->step();
  }

  if (!m_metrics) {
    m_metrics.reset(new (std::nothrow) CQVFMetrics(this));
    if (!m_metrics) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  }
  stepLoadScreen();

  if (!m_ui) {
    m_ui.reset(new (std::nothrow) CQVFUI(this));
    if (!m_ui) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
    r = m_ui->initialise();
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  stepLoadScreen();
  r = m_graphics->setOption(kGraphicsOptionStarted, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  stepLoadScreen();

  m_started = 1;
  return 0;
}

QVStatus CQVFApplication::shutDown() {
  // Each service is shut down and released in its own step, in this order: audio, the UI,
  // metrics, the load screen's art, graphics, resources. The shut-down answers 0: a service
  // that fails to stop cleanly is released all the same, and the next step must still run.
  if (m_audio) {
    (void)m_audio->shutdown();
    m_audio.reset();
  }
  stepLoadScreen();
  if (m_ui) {
    m_ui->shutdown();  // it closes every form
    m_ui.reset();
  }
  stepLoadScreen();
  m_metrics.reset();
  stepLoadScreen();
  if (m_loadScreen) (void)m_loadScreen->unload();
  if (m_graphics) {
    (void)m_graphics->shutdown();
    m_graphics.reset();
  }
  stepLoadScreen();
  if (m_resources) {
    (void)m_resources->shutdown();
    m_resources.reset();
  }
  stepLoadScreen();
  return 0;
}

QVStatus CQVFApplication::restart() {
  QVStatus r = shutDown();
  if (r < 0) return QVF_REPORT(kSource, r);
  r = startUp();
  if (r < 0) return QVF_REPORT(kSource, r);
  m_restartPending = 0;
  return 0;
}

QVStatus CQVFApplication::runFrame() {
  if (m_fullScreenPending) {
    QVSetFullScreen(1);
    m_fullScreenPending = 0;
  }
  if (!m_started) return QVSTATUS_HANDLED;
  if (m_quitRequested) {
    QVSendCloseMessage();
    return QVSTATUS_QUIT;
  }
  if (m_restartPending && restart() < 0) return QVSTATUS_QUIT;
  preFrame();
  if (m_metrics) m_metrics->update();
  if (m_audio) (void)m_audio->update();
  const QVStatus r = frameUpdate();
  if (r < 0) return r;
  if (r == QVSTATUS_HANDLED) return QVSTATUS_HANDLED;
  if (m_ui) m_ui->updateForms();  // the forms from the top down
  return QVSTATUS_HANDLED;
}

void CQVFApplication::drawFrame() {
  if (m_quitRequested || !m_graphics || !m_ui) return;
  m_graphics->drawToScreen();
  m_graphics->buildPresentRects();
  // the forms, bottom to top, then the minimise button. Until the game opens its
  // first form the graphics service's test pattern stands in, so a started program shows a
  // picture.
  if (m_ui->forms() && m_ui->forms()->topForm())
    m_ui->drawForms();
  else if (m_graphics->isFullRedraw())
    m_graphics->drawTestPattern();
  if (m_minimise) m_minimise->draw();
  m_graphics->flush();
  m_graphics->presentDirty();
  m_graphics->resetUpdateRegion();
}

void CQVFApplication::redraw() {
  if (isQuitting() || !m_started || !m_graphics) return;
  // The next frame redraws everything too.
  m_graphics->requestFullRedraw();
  drawFrame();
  m_graphics->requestFullRedraw();
}

QVStatus CQVFApplication::handleWindowMessage(QVWindowMessage* msg) {
  if (!msg) return QVSTATUS_NOTHANDLED;
  switch (msg->message) {
    case kWmSize: {
      m_fullScreenPending = 1;
      if (m_graphics) {
        const int32_t w = int32_t(uint32_t(msg->lParam) & 0xFFFF), h = int32_t(uint32_t(msg->lParam) >> 16);
        const int32_t screenW = m_graphics->screenWidth(), screenH = m_graphics->screenHeight();
        if (w != 0 && h != 0 && w != screenW && h != screenH &&
            QVGetOrientation() != g_instance.restoreOrientation && !QVCheckOrientation() && QVIsFullScreen())
          m_restartPending = 1;
      }
      break;
    }
    case kWmSetFocus:
      m_quitRequested = 0;
      m_hasFocus = 1;
      QVSetFullScreen(1);
      break;
    case kWmKillFocus:
      m_hasFocus = 0;
      QVSetFullScreen(0);
      break;
    case kWmKeyDown:
    case kWmKeyUp:
      // every key message reaches the controls, so short presses are kept.
      if (m_controls)
        m_controls->recordKeyDown(uint16_t(msg->wParam & 0xFFFF), msg->lParam, msg->message == kWmKeyDown);
      break;
    default: break;
  }
  // the UI's answer (1 consumes the message); without a UI nothing consumes it.
  return m_ui ? m_ui->handleWindowMessage(msg) : QVStatus(QVSTATUS_NOTHANDLED);
}

QVStatus CQVFApplication::handlePen(uint16_t type, int16_t x, int16_t y) {
  // the minimise button first (1 ends it), then the UI's pen event and its answer
  if (m_minimise && m_minimise->handlePen(type, x, y) == QVSTATUS_HANDLED) return QVSTATUS_HANDLED;
  return m_ui ? m_ui->penEvent(type, x, y) : QVStatus(QVSTATUS_NOTHANDLED);
}

QVStatus CQVFApplication::handleKey(uint16_t key, uint32_t parameter) {
  // arrows, 13, 9, 0xA003, 112, 113 and 0 as virtual keys, others as characters
  if (!m_ui) return QVSTATUS_NOTHANDLED;
  const bool virtualKey = key == QVFKEY_UP || key == QVFKEY_DOWN || key == QVFKEY_LEFT ||
                          key == QVFKEY_RIGHT || key == QVFKEY_ENTER || key == QVFKEY_TAB ||
                          key == QVFKEY_BACKTAB || key == QVFKEY_SOFT1 || key == QVFKEY_SOFT2 || key == 0;
  return m_ui->keyEvent(key, uint16_t(parameter), virtualKey ? 1 : 0);
}

QVStatus CQVFApplication::setActive(uint8_t on) {
  if (!on) (void)setAudioActive(0);
  if (m_ui) m_ui->setActive(on != 0);  // the forms hear of it
  return QVSTATUS_NOTHANDLED;
}
