// CQVFForm: opening from the 'aFRM' record, input routing (menus, the frame, dragging, the
// hooks, the gadgets), the tick, the two draw passes, moving and fitting, and the form's part
// of a saved-form record.
#include "qvf/qvf_form.h"

#include <memory>
#include <new>

#include "qvf/qvf_application.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_gadget.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_layout.h"
#include "qvf/qvf_menu_handler.h"
#include "qvf/qvf_resource_lock.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"

namespace {
constexpr const char* kSource = ".\\qvf_form";
constexpr size_t kFixedPart = 45;  // offsets 0..44 of the record

// Both edges count as inside: with x = 10 and w = 20, the columns 10 to 30 are accepted. The point
// comes in as 32 bits, so a caller can pass a difference of two coordinates without narrowing it
// first.
bool Inside(const QVRect& r, int32_t x, int32_t y) {
  return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

void Move(QVRect& r, int32_t dx, int32_t dy) {
  r.x = int16_t(r.x + dx);
  r.y = int16_t(r.y + dy);
}

// A loaded copy of a string resource; null when missing or empty.
WCHAR* LoadString(CQVFResourceManager* strings, uint16_t id) {
  // The id 0xFFFF stands for no string. The caller owns the returned array and frees it with
  // delete[]; it has one character more than the string's length, for the terminator.
  if (!strings || id == 0xFFFF) return nullptr;
  const uint16_t n = strings->getStringLength(id);
  if (n == 0) return nullptr;
  auto* text = new (std::nothrow) WCHAR[size_t(n) + 1];
  if (text) strings->getString(id, text, uint16_t(n + 1));
  return text;
}
}  // namespace

CQVFForm::CQVFForm() { registerKind(QVFKIND_FORM, this); }

CQVFForm::~CQVFForm() {
  // The place the form leaves must be painted again. The graphics service is still null when open
  // was not called or failed before taking it from the application.
  if (m_graphics) m_graphics->markDirty(m_formRect);
  delete[] m_title;
  delete m_gadgets;
  delete m_menus;
  delete m_core;
}

CQVFApplication* CQVFForm::application() const { return findByKind<CQVFApplication>(QVFKIND_APPLICATION); }

QVStatus CQVFForm::serialise(QVStream*) { return 0; }
// Zero makes saveState and restoreState use serialise for the form's own state. A form that
// answers another size has its raw block saved and loaded instead, and serialise is not called.
uint16_t CQVFForm::customStateSize() { return 0; }
QVStatus CQVFForm::saveCustomState(uint8_t*, uint16_t, uint16_t, CQVFDatabase*) { return 0; }
QVStatus CQVFForm::loadCustomState(uint8_t*, uint16_t, uint16_t, CQVFDatabase*) { return 0; }
// Not handled is what keeps an event moving: handleKey and handlePen offer it to the gadgets only
// after the form's hook has given this answer.
QVStatus CQVFForm::onControl(const CQVFControlEvent&) { return QVSTATUS_NOTHANDLED; }
QVStatus CQVFForm::onKey(const CQVFKeyEvent&) { return QVSTATUS_NOTHANDLED; }
QVStatus CQVFForm::onPen(const CQVFPenEvent&) { return QVSTATUS_NOTHANDLED; }
QVStatus CQVFForm::onFormEvent(const CQVFFormEvent&) { return QVSTATUS_NOTHANDLED; }
QVStatus CQVFForm::onMenu(const CQVFMenuEvent&) { return QVSTATUS_NOTHANDLED; }
QVStatus CQVFForm::onTick() { return QVSTATUS_NOTHANDLED; }
QVStatus CQVFForm::onDrawBackground() { return QVSTATUS_NOTHANDLED; }
QVStatus CQVFForm::onDrawOverlay() { return QVSTATUS_NOTHANDLED; }

QVStatus CQVFForm::sendFormEvent(uint32_t type) {
  CQVFFormEvent event;
  event.type = type;
  return onFormEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Opening.

QVStatus CQVFForm::open(uint16_t formId, uint32_t parameter) {
  // A form may be opened again: the gadget handler is kept and emptied, while the core and the
  // title are replaced further down. A failure on the way returns at once and leaves what was set
  // up so far in the members, for the destructor to free.
  if (!m_gadgets) {
    m_gadgets = new (std::nothrow) CQVFGadgetHandler(this);
    if (!m_gadgets) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  } else {
    m_gadgets->clear();
  }

  CQVFResourceLock lock;
  uint32_t size = 0;
  if (!lock.lock(QVF_FORM_RECORD_TYPE, formId, false, &size)) return QVF_REPORT(kSource, QVSTATUS_NOTFOUND);
  CQVFApplication* app = application();
  if (!app) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  m_graphics = app->graphics();
  m_resources = app->resources();
  m_fonts = app->fontManager();
  m_formId = formId;
  m_openParameter = parameter;
  // The gadget handler took its services when it was made, perhaps before the form had a
  // parent: bind it again now that the form hangs under the application.
  (void)m_gadgets->initialise(nullptr);

  QVByteReader rec = lock.reader();
  // One size test covers the reads at fixed offsets below: the last of them takes two bytes at 43,
  // which ends at offset 44.
  if (rec.size() < kFixedPart) return QVF_REPORT(kSource, QVSTATUS_NODATA);
  for (int i = 0; i < 8; ++i) m_framePieces[i] = rec.u16beAt(2 * size_t(i));
  m_frameAlpha = rec.u8At(16);
  for (int i = 0; i < 3; ++i) m_titleBarPieces[i] = rec.u16beAt(17 + 2 * size_t(i));
  m_titleBarAlpha = rec.u8At(23);
  m_titleFont = rec.u16beAt(24);
  m_titleAlpha = rec.u8At(26);
  const uint16_t titleId = rec.u16beAt(27);
  m_backgroundAlpha = rec.u8At(29);
  m_backgroundColour = CQVFGraphics::makeColour(rec.u8At(30), rec.u8At(31), rec.u8At(32));
  m_focusAlpha = rec.u8At(33);
  m_focusColour = CQVFGraphics::makeColour(rec.u8At(34), rec.u8At(35), rec.u8At(36));
  const uint16_t widthIndex = rec.u16beAt(37), heightIndex = rec.u16beAt(39);
  const uint16_t menuId = rec.u16beAt(41);
  m_flags = rec.u16beAt(43);
  // Height index 0xFFFF asks for a height taken from the gadgets. The width has no such value, so
  // a width index of 0xFFFF is refused with the others above 255.
  m_autoHeight = heightIndex == 0xFFFF ? 1 : 0;
  if (widthIndex > 255 || (heightIndex > 255 && heightIndex != 0xFFFF))
    return QVF_REPORT(kSource, QVSTATUS_NODATA);

  delete m_core;
  // All three bits of the mask must be set. Flags of 0x0003 still give the standard core, although
  // two of the bits match. Since the data bit is one of the three, a full-screen form always goes
  // through the data block below.
  if ((m_flags & QVF_FORM_FLAGS_FULLSCREEN) == QVF_FORM_FLAGS_FULLSCREEN)
    m_core = new (std::nothrow) CQVFFormCoreIForm(this);
  else
    m_core = new (std::nothrow) CQVFFormCoreStandard(this);
  if (!m_core) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);

  (void)rec.seek(kFixedPart);
  // The data block is copied because it has two readers: the core takes its part from the front,
  // and the opened event carries the rest. A 60-byte block of which the core uses 45 leaves a
  // payload of 15 bytes; the standard core uses none, so its form gets the whole block.
  std::unique_ptr<uint8_t[]> block;
  uint16_t blockLength = 0, used = 0;
  if (m_flags & QVF_FORM_FLAG_DATA) {
    blockLength = rec.u16be();
    QVByteReader bytes = rec.take(blockLength);
    if (!bytes.ok()) return QVF_REPORT(kSource, QVSTATUS_NODATA);
    if (blockLength) {
      block.reset(new (std::nothrow) uint8_t[blockLength]);
      if (!block) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
      (void)bytes.bytes(block.get(), blockLength);
    }
    // The core is asked even when the block is empty, so a core that needs data can refuse the
    // record here.
    const int32_t taken = m_core->readExtra(QVByteReader(block.get(), blockLength));
    if (taken < 0) return QVF_REPORT(kSource, QVStatus(taken));
    used = uint16_t(taken);
  }
  // These three fields follow the data block, or the fixed part when there is no block, so they
  // are read in sequence and not by offset. They are tested together before any of them is used.
  const uint16_t paddingIndex = rec.u16be();
  const uint16_t focusId = rec.u16be();
  const uint16_t gadgetCount = rec.u16be();
  if (!rec.ok() || (paddingIndex > 255 && paddingIndex != 0xFFFF))
    return QVF_REPORT(kSource, QVSTATUS_NODATA);
  // Padding is a layout-table index as well, with 0xFFFF for no padding.
  m_gadgetPadding = paddingIndex == 0xFFFF ? int16_t(0) : QVFLayout(paddingIndex);

  delete[] m_title;
  m_title = LoadString(m_resources, titleId);

  // The core goes first because the gadget handler is given the client width and height that come
  // from it. With automatic height the handler gets 0xFFFF, as the real height is known only after
  // its layout.
  m_core->setSize(widthIndex, heightIndex);
  m_gadgets->setSize(uint16_t(m_clientRect.w), m_autoHeight ? uint16_t(0xFFFF) : uint16_t(m_clientRect.h));
  const int32_t built =
      m_gadgets->buildGadgets(gadgetCount, rec.rest(), m_gadgetPadding, m_focusColour, m_focusAlpha);
  if (built < 0) return QVF_REPORT(kSource, QVStatus(built));
  // The focus can be set only now that the gadgets it may name are built.
  m_gadgets->setFocus(focusId);
  // The space above the gadgets belongs to the client area: a bounding box with y = 4 and h = 100
  // gives a height of 104. This has to come before the core's layout, which places the other
  // rectangles around the client area.
  if (m_autoHeight) {
    m_gadgets->layout();
    const QVRect box = m_gadgets->boundingBox();
    m_clientRect.h = int16_t(box.y + box.h);
  }
  m_formRect.x = 0;
  m_formRect.y = 0;
  m_core->layout();
  m_core->measureTitle();

  // Sent once the gadgets, the rectangles and the title are in place, so the hook can use them,
  // and before centring, so a height the hook changes is centred too. The payload points into the
  // block freed right after the call: a hook that needs the bytes later must copy them.
  CQVFFormEvent opened;
  opened.type = QVFFORM_OPENED;
  opened.payloadLength = uint16_t(blockLength - used);
  opened.payload = opened.payloadLength ? block.get() + used : nullptr;
  (void)onFormEvent(opened);
  block.reset();

  centre();
  invalidate();
  // The record's id replaces one the opened hook may have set. When the form already has a menu
  // handler, only the id is stored, and the next tick sees the difference and rebuilds. Without a
  // menu in the record, the id stays as it was.
  if (menuId != 0xFFFF) {
    m_menuId = menuId;
    m_failedMenuId = 0xFFFF;
    if (!m_menus) rebuildMenus(false);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Menus.

void CQVFForm::rebuildMenus(bool showRoot) {
  // destroyAll first: a modal menu gives its suspension of the form back.
  if (m_menus) m_menus->destroyAll();
  // The pointer is cleared before the early return, so an id of 0xFFFF leaves the form without a
  // handler; the other methods take a null handler as having no menu.
  delete m_menus;
  m_menus = nullptr;
  if (m_menuId == 0xFFFF) return;
  m_menus = new (std::nothrow) CQVFMenuHandler(this);
  if (!m_menus) {
    m_failedMenuId = m_menuId;
    return;
  }
  if (m_menus->openRootMenu(m_menuId) < 0) {
    // Not retried every tick: the form waits for another setMenuId.
    m_failedMenuId = m_menuId;
    return;
  }
  // A modal menu opens again on the new root; roots that are always shown are not toggled.
  if (showRoot) m_menus->showRootMenu();
}

// Only records the wish; tick does the rebuilding. A call from inside one of the menu handler's
// own calls therefore does not delete that handler while it runs. Clearing the failed id lets the
// same id be tried once more.
void CQVFForm::setMenuId(uint16_t menuId) {
  m_menuId = menuId;
  m_failedMenuId = 0xFFFF;
}

void CQVFForm::closeMenus() {
  if (m_menus) m_menus->closeAll();
}
void CQVFForm::destroyMenus() {
  if (m_menus) m_menus->destroyAll();
}
void CQVFForm::setMenuItemFlags(uint16_t itemId, uint16_t flags) {
  if (m_menus) m_menus->setItemFlags(itemId, flags);
}
void CQVFForm::toggleMenu() {
  if (m_menus) m_menus->toggleRootMenu();
}

QVStatus CQVFForm::tick() {
  const uint16_t rootId = m_menus ? m_menus->rootMenuId() : uint16_t(0xFFFF);
  // With a handler, the wanted id is compared with the root it has open; without one, any id but
  // 0xFFFF is a change. For example, root 12 open and 0xFFFF wanted counts as a change, and the
  // rebuild then just drops the menu.
  const bool changed = m_menus ? m_menuId != rootId : m_menuId != 0xFFFF;
  // A root menu that failed to open waits for the next setMenuId; dropping the menu never fails.
  if (changed && (m_menuId == 0xFFFF || m_menuId != m_failedMenuId)) {
    // Read before the rebuild, which deletes the handler that knows it.
    const bool wasModal = m_menus && m_menus->isModal();
    rebuildMenus(wasModal);
  }
  if (m_gadgets) m_gadgets->update();
  if (m_menus) m_menus->update();
  return onTick();
}

// ---------------------------------------------------------------------------------------------
// Input.

QVStatus CQVFForm::handleKey(uint16_t key, uint16_t parameter, uint8_t flag) {
  if (CQVFApplication* app = application()) (void)app->setAudioActive(1);
  if (m_closing) return QVSTATUS_NOTHANDLED;
  QVStatus r = QVSTATUS_NOTHANDLED;
  // The menus see the key first, and while one is modal its answer is final: neither the hook nor
  // the gadgets get the key. The pointer and the modal state are read again after the call because
  // handling the key can change both. Without a handler the menu key is swallowed here.
  if (m_menus) {
    r = m_menus->handleKey(key, 0, flag);
    if (m_menus && m_menus->isModal()) return r;
  } else if (key == QVFKEY_MENU) {
    return QVSTATUS_HANDLED;
  }
  if (r == QVSTATUS_NOTHANDLED) r = onKey(CQVFKeyEvent{key, parameter, flag});
  // The closing flag is tested again because onKey may have closed the form.
  if (r == QVSTATUS_NOTHANDLED && m_gadgets && !m_closing) r = m_gadgets->handleKey(key, flag);
  return r;
}

QVStatus CQVFForm::handlePen(uint32_t type, int16_t x, int16_t y) {
  if (m_closing) return QVSTATUS_NOTHANDLED;
  QVStatus r = QVSTATUS_NOTHANDLED;
  if (m_menus) {
    r = m_menus->handlePen(type, x, y);
    if (m_menus && m_menus->isModal()) return r;
  }
  if (r == QVSTATUS_NOTHANDLED && m_core) r = m_core->handlePen(type, x, y);
  if (r != QVSTATUS_NOTHANDLED) return r;
  // While dragging, a move or a release shifts the form by the distance from the last pen
  // position: from 100 to 107 is 7 pixels to the right. The last position follows the pen even
  // when the screen edge stops the form, so the form moves again as soon as the pen turns back.
  if (m_dragging && type != QVFPEN_DOWN) {
    moveBy(int16_t(x - m_lastPenX), int16_t(y - m_lastPenY), true);
    m_lastPenX = x;
    m_lastPenY = y;
    if (type == QVFPEN_UP) m_dragging = 0;
    return QVSTATUS_HANDLED;
  }
  // A press in the title starts a drag unless the flags forbid it. A press during a drag starts
  // over from the new point, so the form does not jump there. The redraw is needed because a
  // dragged form is drawn as an outline.
  if ((m_dragging && type == QVFPEN_DOWN) ||
      (type == QVFPEN_DOWN && !(m_flags & QVF_FORM_FLAG_NODRAG) && Inside(m_titleRect, x, y))) {
    m_dragging = 1;
    m_lastPenX = x;
    m_lastPenY = y;
    invalidate();
    return QVSTATUS_HANDLED;
  }
  const QVRect client{0, 0, m_clientRect.w, m_clientRect.h};
  // Only onPen is limited to the client area; the gadgets are offered the pen wherever it lies.
  // Both receive the coordinates as they came in, not relative to the client origin.
  if (Inside(client, x - m_clientRect.x, y - m_clientRect.y)) r = onPen(CQVFPenEvent{type, x, y});
  if (r == QVSTATUS_NOTHANDLED && m_gadgets && !m_closing) r = m_gadgets->handlePen(type, x, y);
  return r;
}

QVStatus CQVFForm::handleText(const WCHAR* text) {
  return m_gadgets ? m_gadgets->handleText(text) : QVStatus(0);
}

// Sends the event and nothing more: the suspension count, and with it isActive, stays as it is.
QVStatus CQVFForm::setActive(bool on) { return sendFormEvent(on ? QVFFORM_ACTIVATED : QVFFORM_SUSPENDED); }

// Suspensions nest. The count starts at 1, so a new form becomes active with its first resume, and
// after two calls of suspend it takes two of resume. The events go out only on the steps from 0 to
// 1 and from 1 to 0. At 255 the count stays put, since wrapping to 0 would make the form active.
void CQVFForm::suspend() {
  if (m_suspendCount == 255) return;
  if (m_suspendCount++ == 0) {
    (void)sendFormEvent(QVFFORM_SUSPENDED);
    invalidate();
  }
}

void CQVFForm::resume() {
  if (m_suspendCount == 0) return;
  if (--m_suspendCount == 0) {
    (void)sendFormEvent(QVFFORM_ACTIVATED);
    invalidate();
  }
}

// A modal menu makes the form inactive whatever the count says.
bool CQVFForm::isActive() const { return m_suspendCount == 0 && !(m_menus && m_menus->isModal()); }

bool CQVFForm::isKeyInputFree() const {
  if (m_menus && m_menus->isModal()) return false;
  return !m_gadgets || m_gadgets->focusedId() == 0xFFFF;
}

QVStatus CQVFForm::requestClose() {
  CQVFApplication* app = application();
  if (!app) return QVSTATUS_NOTHANDLED;
  // The application's close mode decides: when it is off, closing a form asks the whole
  // application to quit; otherwise just this form closes.
  if (!app->formCloseMode())
    app->requestQuit();
  else
    close();
  return QVSTATUS_HANDLED;
}

// The object is not deleted here, so a hook may call this and go on using the form. The flag stops
// key and pen input, the before-draw event and drawing.
void CQVFForm::close() {
  invalidate();
  m_closing = 1;
}

void CQVFForm::invalidate() {
  if (m_graphics) m_graphics->markDirty(m_formRect);
  if (m_menus) m_menus->markDirty();
}

bool CQVFForm::isDirty() const {
  return (m_graphics && m_graphics->isDirty(m_formRect)) || (m_menus && m_menus->isDirty());
}

// ---------------------------------------------------------------------------------------------
// Title, place and size.

void CQVFForm::setTitle(const WCHAR* text) {
  // Copied before the old title is freed, so the text passed in may be the form's present title.
  WCHAR* copy = QVFCopyText(text);
  delete[] m_title;
  m_title = copy;
  if (m_core) m_core->measureTitle();
  invalidate();
}

void CQVFForm::setTitleById(uint16_t stringId) {
  WCHAR* text = LoadString(m_resources, stringId);
  setTitle(text);
  // setTitle made its own copy, so the loaded string is freed here.
  delete[] text;
}

void CQVFForm::anchorGadgets() {
  if (!m_gadgets) return;
  CQVFGadgetAnchor x, y;
  x.position = m_clientRect.x;
  y.position = m_clientRect.y;
  m_gadgets->setAnchors(x, y);
}

// The form is marked for redraw before and after the move, so both the old place and the new one
// are painted. The distance is trimmed along with the position because the title, frame and client
// rectangles are shifted by it and must stay in step with the form.
void CQVFForm::moveBy(int16_t dx16, int16_t dy16, bool clamp) {
  invalidate();
  int32_t dx = dx16, dy = dy16;
  int32_t x = m_formRect.x + dx, y = m_formRect.y + dy;
  if (clamp && m_graphics) {
    const int32_t gw = m_graphics->screenWidth(), gh = m_graphics->screenHeight();
    // On a screen 320 wide, a form of width 100 at 230 reaches 10 too far, so both its position
    // and its step lose 10 and it ends at 220. A form of width 400 at 5 is 85 too far but goes
    // back by 5 only: a form larger than the screen keeps its left or top edge in view.
    auto keep = [](int32_t& pos, int32_t& delta, int32_t size, int32_t limit) {
      if (pos < 0) {
        delta -= pos;
        pos = 0;
      } else if (pos + size > limit) {
        const int32_t e = pos + size - limit;
        const int32_t s = pos < e ? pos : e;
        pos -= s;
        delta -= s;
      }
    };
    keep(x, dx, m_formRect.w, gw);
    keep(y, dy, m_formRect.h, gh);
  }
  m_formRect.x = int16_t(x);
  m_formRect.y = int16_t(y);
  Move(m_titleRect, dx, dy);
  Move(m_frameRect, dx, dy);
  Move(m_clientRect, dx, dy);
  anchorGadgets();
  invalidate();
}

void CQVFForm::centre() {
  if (!m_graphics) return;
  const int32_t gw = m_graphics->screenWidth(), gh = m_graphics->screenHeight();
  // moveBy takes a distance, hence the subtraction of the present position. For a form of width
  // 400 on a screen of 320 the centre would be at -40, and clamping brings it to 0.
  moveBy(int16_t((gw - m_formRect.w) / 2 - m_formRect.x), int16_t((gh - m_formRect.h) / 2 - m_formRect.y),
         true);
}

void CQVFForm::fitHeight() {
  if (!m_autoHeight || !m_gadgets || !m_core) return;
  // Marks the old height before the rectangles change; the call at the end marks the new one. Both
  // are needed when the form shrinks, or the strip it gives up would not be painted.
  invalidate();
  m_gadgets->setSize(uint16_t(m_clientRect.w), 0xFFFF);
  const QVRect box = m_gadgets->boundingBox();
  m_clientRect.h = int16_t(box.y + box.h);
  m_core->layout();
  m_core->measureTitle();
  invalidate();
}

// ---------------------------------------------------------------------------------------------
// Drawing.

void CQVFForm::prepareDraw() {
  if (!m_graphics) return;
  // Each path from here on pushes exactly one rectangle, which draw pops again. A dragged form
  // pushes an empty one, as its outline hides nothing of what lies below it. The same holds for a
  // background that is not fully opaque.
  if (m_dragging) {
    m_graphics->pushOverlay(QVRect{0, 0, 0, 0});
    return;
  }
  if (!m_closing) (void)sendFormEvent(QVFFORM_BEFOREDRAW);
  m_graphics->pushOverlay(m_backgroundAlpha == 255 ? m_frameRect : QVRect{0, 0, 0, 0});
}

void CQVFForm::draw() {
  if (!m_graphics) return;
  CQVFGraphics* g = m_graphics;
  // Popped before the closing test, because prepareDraw pushes for a closing form too and the two
  // must stay paired.
  g->popOverlay();
  if (m_closing) return;
  if (!g->computeUncoveredMasks()) return;
  g->buildDrawRects();
  if (g->isDirty(m_formRect)) {
    if (m_dragging) {
      g->frameRect(m_formRect, 3, m_backgroundAlpha, m_backgroundColour);
    } else {
      if (m_core) m_core->drawFrame();
      // The frame is drawn before the gadgets and the overlay hook after them, so what the hook
      // paints lies on top. The hook runs only when the client area needs painting.
      if (m_gadgets && g->isDirty(m_clientRect)) {
        m_gadgets->drawInto(255);
        (void)onDrawOverlay();
      }
    }
  }
  // Menus are drawn even when the form itself has nothing to redraw. A modal menu keeps its form
  // suspended, so the count alone would hide the very menu that is open; other menus disappear
  // with the suspension.
  if (m_menus && (m_suspendCount == 0 || m_menus->isModal())) m_menus->draw();
}

// This and the next four methods take client coordinates and shift a copy of the rectangle to the
// screen. With the client origin at (20, 30), a rectangle at (5, 5) lands at (25, 35).
void CQVFForm::fillRect(const QVRect& r, uint16_t flags, uint8_t alpha, uint16_t colour) {
  if (!m_graphics) return;
  QVRect s = r;
  Move(s, m_clientRect.x, m_clientRect.y);
  m_graphics->fillRect(s, flags, alpha, colour);
}
void CQVFForm::gradientFill(const QVRect& r, uint16_t flags, uint8_t alpha, uint16_t top, uint16_t bottom) {
  if (!m_graphics) return;
  QVRect s = r;
  Move(s, m_clientRect.x, m_clientRect.y);
  m_graphics->gradientFill(s, flags, alpha, top, bottom);
}
void CQVFForm::frameClient(const QVRect& r, int16_t thickness, uint8_t alpha, uint16_t colour) {
  if (!m_graphics) return;
  QVRect s = r;
  Move(s, m_clientRect.x, m_clientRect.y);
  m_graphics->frameRect(s, thickness, alpha, colour);
}
void CQVFForm::markClientDirty(const QVRect& r) {
  if (!m_graphics) return;
  QVRect s = r;
  Move(s, m_clientRect.x, m_clientRect.y);
  m_graphics->markDirty(s);
}
bool CQVFForm::isClientDirty(const QVRect& r) const {
  if (!m_graphics) return false;
  QVRect s = r;
  Move(s, m_clientRect.x, m_clientRect.y);
  return m_graphics->isDirty(s);
}
void CQVFForm::drawTextAt(const WCHAR* text, int16_t x, int16_t y, uint16_t font, int32_t width,
                          uint16_t align, uint8_t alpha) {
  if (m_fonts)
    m_fonts->drawText(text, int16_t(m_clientRect.x + x), int16_t(m_clientRect.y + y), width, align, font,
                      alpha);
}
void CQVFForm::setBackgroundColour(uint16_t colour) {
  m_backgroundColour = colour;
  invalidate();
}

// ---------------------------------------------------------------------------------------------
// Gadgets by id.

CQVFGadget* CQVFForm::getGadget(uint16_t id) const { return m_gadgets ? m_gadgets->getGadget(id) : nullptr; }
const WCHAR* CQVFForm::getGadgetText(uint16_t id) const {
  return m_gadgets ? m_gadgets->getText(id) : nullptr;
}
// Before open has made the gadget handler, the getters answer with a neutral value: null, 0, an
// empty rectangle, false, or 0xFFFF for a neighbour.
uint32_t CQVFForm::getGadgetValue(uint16_t id) const { return m_gadgets ? m_gadgets->getValue(id) : 0; }
QVRect CQVFForm::getGadgetRect(uint16_t id) const {
  return m_gadgets ? m_gadgets->getRect(id) : QVRect{0, 0, 0, 0};
}
uint16_t CQVFForm::getGadgetNeighbour(uint16_t id, uint16_t direction) const {
  return m_gadgets ? m_gadgets->neighbour(id, direction) : uint16_t(0xFFFF);
}
bool CQVFForm::isGadgetVisible(uint16_t id) const { return m_gadgets && m_gadgets->isVisible(id); }
void CQVFForm::setGadgetAnchors(uint16_t id, const CQVFGadgetAnchor& x, const CQVFGadgetAnchor& y) {
  if (m_gadgets) m_gadgets->setAnchors(id, x, y);
}
void CQVFForm::selectInGroup(uint16_t radioGroup, uint16_t chosenId) {
  if (m_gadgets) m_gadgets->selectInGroup(radioGroup, chosenId);
}
void CQVFForm::setGadgetVisible(uint16_t id, bool on) {
  if (m_gadgets) m_gadgets->setVisible(id, on);
}

// A new value can change a gadget's size, so the gadgets are laid out again, and a form with
// automatic height then follows them. The text setters and removeGadget keep the same order.
void CQVFForm::setGadgetValue(uint16_t id, uint32_t value) {
  if (!m_gadgets) return;
  m_gadgets->setValue(id, value);
  m_gadgets->layout();
  if (m_autoHeight) fitHeight();
}
void CQVFForm::setGadgetText(uint16_t id, const WCHAR* text) {
  if (!m_gadgets) return;
  m_gadgets->setText(id, text);
  m_gadgets->layout();
  if (m_autoHeight) fitHeight();
}
void CQVFForm::replaceGadgetText(uint16_t id, const WCHAR* token, const WCHAR* replacement) {
  if (!m_gadgets) return;
  m_gadgets->replaceText(id, token, replacement);
  m_gadgets->layout();
  if (m_autoHeight) fitHeight();
}
QVStatus CQVFForm::removeGadget(uint16_t id) {
  if (!m_gadgets) return QVSTATUS_FAILED;
  const QVStatus r = m_gadgets->removeGadget(id);
  m_gadgets->layout();
  if (m_autoHeight) fitHeight();
  return r;
}

// ---------------------------------------------------------------------------------------------
// Saved state.

QVStatus CQVFForm::saveState(QVStream* stream, CQVFDatabase* database) {
  QVStatus r = m_gadgets ? m_gadgets->serialise(stream) : QVStatus(QVSTATUS_BADSTATE);
  if (r < 0) return QVF_REPORT(kSource, r);
  // The root menu that is open is saved, not the wanted id: a setMenuId that tick has not yet
  // carried out is absent from the record.
  uint16_t menuId = m_menus ? m_menus->rootMenuId() : uint16_t(0xFFFF);
  r = QVStreamSerialiseU16(stream, &menuId, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  r = QVStreamSerialiseU32(stream, &m_openParameter, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  const uint16_t raw = customStateSize();
  if (raw == 0) {
    r = serialise(stream);
  } else {
    // The stream position has 16 bits. At position 65000 a block of 600 bytes would end at 65600,
    // past 65535, and is refused rather than wrapped. A counting pass moves the position without
    // calling the hook.
    if (uint32_t(stream->position) + raw > 0xFFFF) return QVF_REPORT(kSource, QVSTATUS_BADSIZE);
    if (stream->mode != QVSTREAM_COUNT)
      r = saveCustomState(stream->data, stream->size, stream->position, database);
    if (r >= 0) stream->position = uint16_t(stream->position + raw);
  }
  if (r < 0) return QVF_REPORT(kSource, r);
  return 0;
}

QVStatus CQVFForm::restoreState(QVStream* stream, CQVFDatabase* database) {
  // Each retry starts here again and reads the whole part afresh, overwriting what the failed pass
  // stored.
  const uint16_t start = stream->position;
  for (;;) {
    QVStatus r = m_gadgets ? m_gadgets->serialise(stream) : QVStatus(QVSTATUS_BADSTATE);
    if (r >= 0) {
      uint16_t menuId = 0xFFFF;
      r = QVStreamSerialiseU16(stream, &menuId, 1);
      if (r >= 0) m_menuId = menuId;
    }
    if (r >= 0) r = QVStreamSerialiseU32(stream, &m_openParameter, 1);
    if (r >= 0) {
      const uint16_t raw = customStateSize();
      if (raw == 0) {
        // The room left is checked before the hook runs, so loadCustomState can count on its full
        // block being in the buffer from the given position.
        r = serialise(stream);
      } else if (uint32_t(stream->position) + raw > stream->size) {
        r = QVSTATUS_NODATA;
      } else {
        r = loadCustomState(stream->data, stream->size, stream->position, database);
        if (r >= 0) stream->position = uint16_t(stream->position + raw);
      }
    }
    if (r >= 0) break;
    // A record of an older layout: read again at the version below.
    if (stream->version > 0) --stream->version;
    stream->position = start;
    // Only the general failure status leads to another pass; other errors end the loop at once.
    // Starting from version 3, the passes are 3, 2 and 1.
    if (r != QVSTATUS_FAILED || stream->version == 0) return QVF_REPORT(kSource, r);
  }
  // The id was stored directly while reading. Going through setMenuId clears a failure remembered
  // from earlier, so the next tick opens the menu.
  if (m_menuId != 0xFFFF) setMenuId(m_menuId);
  if (m_autoHeight) fitHeight();
  return 0;
}

uint32_t CQVFForm::serialisedSize(uint16_t version) {
  QVStream counting = QVStream::Counting(version);
  // The null database does not reach saveCustomState, as a counting pass skips that hook. A
  // failure gives 0.
  if (saveState(&counting, nullptr) < 0) return 0;
  return counting.position;
}
