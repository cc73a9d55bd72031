// CQVFUI: window messages to key and text events for the top form, the program-wide keys
// (Escape, F4, the volume keys) and the soft keys; CQVFMinimise: the close button's pen rules.
#include "qvf/qvf_ui.h"

#include <new>

#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "core/qv_window.h"
#include "platform/qv_waveout.h"
#include "platform/qv_win.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_events.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_graphics.h"

namespace {
constexpr const char* kSource = ".\\qvf_ui";
constexpr uint32_t kWmKeyDown = 256, kWmKeyUp = 257, kWmChar = 258;
constexpr uint32_t kWmEndComposition = 270, kWmComposition = 271;
constexpr uint32_t kCompositionChanged = 0x0008;
constexpr uint32_t kVkEscape = 27, kVkF4 = 115, kVkAction = 134, kVkF6 = 117, kVkF7 = 118;
// A quarter of the 16-bit volume range: from silence, the fourth press reaches 65536 and is cut to
// 65535.
constexpr int32_t kVolumeStep = 16384;

int ReadInputContext(WCHAR* out, int capacity) {
  // The text is ended before the context is looked up, so the early return below leaves an empty
  // string rather than old contents.
  if (capacity > 0) out[0] = 0;
  HIMC imc = ImmGetContext(g_instance.mainWindow);
  if (!imc) return 0;  // no input method: the composition is empty
  (void)ImmReleaseContext(g_instance.mainWindow, imc);
  return 0;
}

QVFCompositionReader g_compositionReader = ReadInputContext;
}  // namespace

void QVFSetCompositionReader(QVFCompositionReader reader) {
  // Null puts the default reader back, so the pointer can be called without a check.
  g_compositionReader = reader ? reader : ReadInputContext;
}

CQVFUI::CQVFUI(CQVFObject* parent) : CQVFObject(parent), m_platform(QVGetDeviceType()) {
  registerKind(QVFKIND_UI, this);
}

CQVFUI::~CQVFUI() { shutdown(); }

QVStatus CQVFUI::initialise() {
  // A second call keeps the existing handler and its forms.
  if (m_forms) return 0;
  m_forms = new (std::nothrow) CQVFFormHandler(this);
  // The non-throwing new leaves m_forms null on failure; the forwarding methods below then do
  // nothing or answer not handled.
  if (!m_forms) return report(kSource, 34, QVSTATUS_NOMEMORY);
  return 0;
}

void CQVFUI::shutdown() {
  // The destructor calls this too, so a shutdown made earlier by the owner must leave nothing for
  // the second one to do.
  if (!m_forms) return;
  m_forms->closeAll();
  delete m_forms;
  // Back to null, so late messages find no handler instead of a deleted one, and initialise() can
  // build a new one.
  m_forms = nullptr;
}

void CQVFUI::updateForms() {
  if (m_forms) m_forms->tick();
}
void CQVFUI::drawForms() {
  if (m_forms) m_forms->draw();
}
QVStatus CQVFUI::penEvent(uint32_t type, int16_t x, int16_t y) {
  return m_forms ? m_forms->dispatchPen(type, x, y) : QVStatus(QVSTATUS_NOTHANDLED);
}
QVStatus CQVFUI::keyEvent(uint16_t key, uint16_t parameter, uint8_t flag) {
  return m_forms ? m_forms->dispatchKey(key, parameter, flag) : QVStatus(QVSTATUS_NOTHANDLED);
}
void CQVFUI::setActive(bool on) {
  if (m_forms) m_forms->broadcastActive(on);
}

QVStatus CQVFUI::handleWindowMessage(const QVWindowMessage* msg) {
  // The bounds cover key down (256) to composition (271); the switch picks the five messages
  // handled within them.
  if (!msg || msg->message < kWmKeyDown || msg->message > kWmComposition) return QVSTATUS_NOTHANDLED;
  switch (msg->message) {
    case kWmKeyDown: return keyDown(msg->wParam);
    case kWmKeyUp: return keyUp(msg->wParam);
    case kWmChar: return character(msg->wParam);
    case kWmEndComposition:
      // Only a composition of two or more units is sent again at its end: first a null text, then
      // the whole of it.
      if (m_composition[0] && m_composition[1] && m_forms) {
        (void)m_forms->dispatchText(nullptr);
        (void)m_forms->dispatchText(m_composition);
      }
      return QVSTATUS_NOTHANDLED;
    case kWmComposition:
      if (!(uint32_t(msg->lParam) & kCompositionChanged)) return QVSTATUS_NOTHANDLED;
      (void)g_compositionReader(m_composition, kCompositionSize);
      // The last unit is forced to zero whatever the reader wrote, so the text ends within the
      // buffer.
      m_composition[kCompositionSize - 1] = 0;
      // The first change of a composition sends one space as a character. m_composing keeps it
      // from being sent again until character() has taken it back with a backspace.
      if (!m_composing) {
        (void)keyEvent(32, 0, 0);
        m_composing = 1;
      }
      if (m_forms) (void)m_forms->dispatchText(m_composition);
      return QVSTATUS_NOTHANDLED;
    default: return QVSTATUS_NOTHANDLED;
  }
}

QVStatus CQVFUI::keyDown(uint32_t vk) {
  // Escape and F4 ask for the close and then run on to the switch, whose default leaves the
  // message unhandled.
  if (vk == kVkEscape) QVSendCloseMessage();
  if (vk == kVkF4) {
    (void)SetForegroundWindow(GetDesktopWindow());
    QVSendCloseMessage();
  }
  // On this platform the action key sends no key event. It only sets the flag that makes
  // character() drop the carriage return that follows.
  if (isPocketPC() && vk == kVkAction) {
    m_enterDown = 1;
    return QVSTATUS_NOTHANDLED;
  }
  switch (vk) {
    // Enter reaches the forms here as a virtual key. The flag makes character() swallow its
    // carriage return, which would otherwise arrive as a second Enter.
    case QVFKEY_ENTER: m_enterDown = 1; return keyEvent(QVFKEY_ENTER, 0, 1);
    // Soft keys act on release; going down only sets the flag that character() tests.
    case QVFKEY_SOFT1:
    case QVFKEY_SOFT2: m_softKeyDown = 1; return QVSTATUS_NOTHANDLED;
    case QVFKEY_LEFT:
    case QVFKEY_UP:
    case QVFKEY_RIGHT:
    case QVFKEY_DOWN: return keyEvent(uint16_t(vk), 0, 1);
    // Consumed here, but the volume changes in keyUp(), so holding the key and letting it repeat
    // gives one step.
    case kVkF6:
    case kVkF7: return QVSTATUS_HANDLED;
    default: return QVSTATUS_NOTHANDLED;
  }
}

QVStatus CQVFUI::keyUp(uint32_t vk) {
  switch (vk) {
    case QVFKEY_SOFT1:
    case QVFKEY_SOFT2:
      // No character follows a soft key here, so its down flag ends with the key.
      m_softKeyDown = 0;
      return keyEvent(uint16_t(vk), 0, 1);
    case kVkF6: changeVolume(kVolumeStep); return QVSTATUS_HANDLED;
    case kVkF7: changeVolume(-kVolumeStep); return QVSTATUS_HANDLED;
    default: return QVSTATUS_NOTHANDLED;
  }
}

void CQVFUI::changeVolume(int32_t delta) {
  (void)QVSuspendInputMode();
  DWORD volume = 0;
  (void)waveOutGetVolume(nullptr, &volume);
  // The low word is one channel's level. The sum is signed so that a step below silence can be
  // clamped: 10000 - 16384 gives -6384, then 0; 60000 + 16384 gives 76384, then 65535.
  int32_t v = int32_t(volume & 0xFFFF) + delta;
  if (v > 65535) v = 65535;
  if (v < 0) v = 0;
  // One master volume: the same value on both channels.
  (void)waveOutSetVolume(nullptr, DWORD(uint32_t(v) | uint32_t(v) << 16));
  (void)QVResumeInputMode();
}

QVStatus CQVFUI::character(uint32_t ch) {
  if (m_enterDown && ch == 13) {
    m_enterDown = 0;
    return QVSTATUS_NOTHANDLED;
  }
  // Here the character after Enter is dropped whatever its code, not only 13.
  if (isSmartphone() && m_enterDown) {
    m_enterDown = 0;
    return QVSTATUS_NOTHANDLED;
  }
  // 112 and 113 are also the letters p and q, so they are dropped only while a soft key is down
  // and pass as text otherwise.
  if (m_softKeyDown && (ch == 112 || ch == 113)) {
    m_softKeyDown = 0;
    return QVSTATUS_NOTHANDLED;
  }
  // The backspace (8) removes the space sent when the composition began, and must go out before
  // the character that replaces it.
  if (isSmartphone() && (m_platform & 0xFF) >= 5 && m_composing) {
    (void)keyEvent(8, 0, 0);
    m_composing = 0;
  }
  return keyEvent(uint16_t(ch), 0, 0);
}

// ---------------------------------------------------------------------------------------------

CQVFMinimise::CQVFMinimise(CQVFObject* parent) : CQVFObject(parent) {
  registerKind(QVFKIND_MINIMISE, this);
  m_graphics = CQVFGraphics::of(parent);
}
CQVFMinimise::~CQVFMinimise() = default;

void CQVFMinimise::draw() {}

QVStatus CQVFMinimise::handlePen(uint32_t type, int16_t x, int16_t y) {
  // The graphics service of now: a restart makes a new one.
  if (const CQVFApplication* app = findByKind<CQVFApplication>(QVFKIND_APPLICATION))
    m_graphics = app->graphics();
  // The far edges count as inside: with x 10 and w 20, a pen at 30 still hits.
  const bool inside = x >= m_rect.x && x <= m_rect.x + m_rect.w && y >= m_rect.y && y <= m_rect.y + m_rect.h;
  auto redraw = [this] {
    if (m_graphics) m_graphics->markDirty(m_rect);
  };
  if (inside) {
    if (type == 1) {
      m_pressed = 1;
      redraw();
    } else if (type == 0 && m_pressed) {
      // Cleared before the quit request, so a second release without a new press asks for nothing.
      m_pressed = 0;
      redraw();
      if (CQVFApplication* app = findByKind<CQVFApplication>(QVFKIND_APPLICATION)) app->requestQuit();
    }
    // Any pen on the button is consumed, even a release with no press before it, so it does not
    // reach a form underneath.
    return QVSTATUS_HANDLED;
  }
  // A press that slid off the button still belongs to it: moves are consumed, and a release out
  // here cancels without quitting.
  if (!m_pressed) return QVSTATUS_NOTHANDLED;
  if (type == 0) {
    m_pressed = 0;
    redraw();
  }
  return QVSTATUS_HANDLED;
}
