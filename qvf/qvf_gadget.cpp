// CQVFGadget: binding to the handler and services, anchor layout, focus, dirty marking, the
// owned text and the visible flag's serialisation.
#include "qvf/qvf_gadget.h"

#include <new>

#include "qvf/qvf_application.h"
#include "qvf/qvf_gadget_handler.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"

namespace {
// An anchor chain longer than this has passed a gadget twice: it is a cycle.
constexpr int kMaxChain = 256;
}  // namespace

// The length leaves out the terminator, so a text of 5 characters takes 6 units. An empty text
// still yields an allocated one-unit copy and so stays distinct from null.
WCHAR* QVFCopyText(const WCHAR* text) {
  if (!text) return nullptr;
  const size_t n = QVFStrLenW(text);
  auto* copy = new (std::nothrow) WCHAR[n + 1];
  if (!copy) return nullptr;
  for (size_t i = 0; i < n; ++i) copy[i] = text[i];
  copy[n] = 0;
  return copy;
}

// The record type is the index: 1 gives gdtButton, 15 gives gdtDvdr. Types 0 and 14 have no name
// and give null like anything from 16 up, so the result needs a null test.
const char* QVFGadgetTypeName(uint32_t recordType) {
  static const char* const kNames[16] = {
      nullptr,  "gdtButton", "gdtSdrbr", "gdtLbl",    "gdtChkBox", "gdtTxtEnt", "gdtKybd", "gdtGrphc",
      "gdtURL", "gdtLst",    "gdtTmr",   "gdtSclTxt", "gdtTable",  "gdtSpinne", nullptr,   "gdtDvdr"};
  return recordType < 16 ? kNames[recordType] : nullptr;
}

CQVFGadget::CQVFGadget() { registerKind(QVFKIND_GADGET, this); }
CQVFGadget::CQVFGadget(CQVFObject* parent) : CQVFObject(parent) { registerKind(QVFKIND_GADGET, this); }
CQVFGadget::~CQVFGadget() { delete[] m_text; }

QVStatus CQVFGadget::serialise(QVStream* stream) {
  const QVStatus r = QVStreamSerialiseU8(stream, &m_visible, 3);
  if (r == QVSTATUS_BADVERSION) {
    m_visible = 1;
    return 0;
  }
  // Positive answers are folded into 0, so a caller sees either 0 or a failure below 0.
  return r < 0 ? r : QVStatus(0);
}

void CQVFGadget::draw(const QVRect&, uint8_t) {}

void CQVFGadget::drawFocus(const QVRect& screen, uint8_t) {
  if (m_graphics && m_graphics->isDirty(screen)) m_graphics->fillRect(screen, 0, m_focusAlpha, m_focusColour);
}

QVStatus CQVFGadget::initialise(const CQVFGadgetDesc*) {
  // The enclosing handler is found first because the root is derived from it below. Without an
  // application the service pointers keep their null defaults, which is why markDirty, drawFocus
  // and loadString test them.
  m_enclosing = findByKind<CQVFGadgetHandler>(QVFKIND_GADGETHANDLER);
  m_application = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  if (m_application) {
    m_graphics = m_application->graphics();
    m_fonts = m_application->fontManager();
    m_resourceManager = m_application->resources();
  }
  // The enclosing handler's root is copied at this moment, so a nested handler must be initialised
  // before its gadgets for them to get the outermost root. An enclosing handler without a root
  // serves as the root itself. The kind test is what permits the cast of this.
  if (m_enclosing)
    m_root = m_enclosing->rootHandler() ? m_enclosing->rootHandler() : m_enclosing;
  else
    m_root = kind() == QVFKIND_GADGETHANDLER ? static_cast<CQVFGadgetHandler*>(this) : nullptr;
  return 0;
}

QVStatus CQVFGadget::handleKey(uint16_t, uint8_t) { return QVSTATUS_NOTHANDLED; }
QVStatus CQVFGadget::handlePen(uint32_t, int16_t, int16_t) { return QVSTATUS_NOTHANDLED; }
QVStatus CQVFGadget::handleText(const WCHAR*) { return QVSTATUS_NOTHANDLED; }
void CQVFGadget::update() {}
bool CQVFGadget::acceptsFocus() { return true; }
void CQVFGadget::setValue(uint32_t value) {
  m_value = value;
  markDirty();
}
uint32_t CQVFGadget::getValue() { return m_value; }
void CQVFGadget::setText(const WCHAR* text) {
  WCHAR* copy = QVFCopyText(text);  // before freeing: the text may be our own
  delete[] m_text;
  m_text = copy;
}
const WCHAR* CQVFGadget::getText() { return m_text; }
CQVFGadget* CQVFGadget::getGadget() { return nullptr; }
void CQVFGadget::setAttribute(uint32_t) {}
uint16_t CQVFGadget::translateKey(uint16_t key, uint8_t) { return key; }

void CQVFGadget::replaceText(const WCHAR* token, const WCHAR* replacement) {
  if (!m_text) return;
  // Room for the whole old text plus the replacement, without deducting the token, so the result
  // fits whatever the token's length. "Score %1" with "120" for "%1" gets 8 + 3 + 1 = 12 units and
  // uses 10.
  const size_t capacity = size_t(QVFStrLenW(m_text)) + (replacement ? QVFStrLenW(replacement) : 0) + 1;
  auto* buffer = new (std::nothrow) WCHAR[capacity];
  if (buffer) {
    QVFStrCopyW(buffer, m_text);
    QVFStrReplaceW(buffer, capacity, token, replacement ? replacement : u"");
  }
  delete[] m_text;
  m_text = buffer;
}

// For a handler with no enclosing one the root is the handler itself, so the answer can be this.
// screenRect and layout both test for that before treating it as a parent.
CQVFGadgetHandler* CQVFGadget::originHandler() const { return m_enclosing ? m_enclosing : m_root; }

QVRect CQVFGadget::screenRect() const {
  const CQVFGadgetHandler* h = originHandler();
  if (!h || h == this) {
    // A root handler: its own rectangle is already in screen units.
    return m_rect;
  }
  // Only the position moves: a handler origin of 20, 30 and a gadget at 5, 8 give 25, 38 with the
  // gadget's own width and height.
  const QVRect origin = h->absoluteRect();
  return QVRect{int16_t(origin.x + m_rect.x), int16_t(origin.y + m_rect.y), m_rect.w, m_rect.h};
}

void CQVFGadget::drawInto(uint8_t alpha) {
  const QVRect screen = screenRect();
  // The focus fill goes down first so that the gadget's picture lies over it.
  if (m_focused) drawFocus(screen, alpha);
  draw(screen, alpha);
}

void CQVFGadget::markDirty() const {
  // Marks the place the rectangle has now. Code that moves or resizes a gadget therefore has to
  // mark before the change as well as after it, or the old area is not redrawn.
  if (m_graphics) m_graphics->markDirty(screenRect());
}

bool CQVFGadget::isDirty() const { return m_graphics && m_graphics->isDirty(screenRect()); }

void CQVFGadget::setAnchors(const CQVFGadgetAnchor& x, const CQVFGadgetAnchor& y) {
  // The rectangle still holds the old place here. layout() is virtual, so a widget's own version
  // then sizes and places it from the new anchors.
  markDirty();
  m_xAnchor = x;
  m_yAnchor = y;
  layout();
}

void CQVFGadget::setFocused(bool on) {
  if (on) {
    CQVFFormEvent event;
    event.type = QVFFORM_GADGETFOCUSED;
    event.gadgetId = m_id;
    // The form is told while m_focused still has its old value, and its answer does not stop the
    // change. Losing the focus sends no event.
    if (CQVFGadgetHandler* h = originHandler()) (void)h->notifyForm(&event);
  }
  markDirty();
  m_focused = on ? 1 : 0;
}

QVStatus CQVFGadget::postEvent(CQVFControlEvent* event) {
  CQVFGadgetHandler* h = originHandler();
  return h ? h->postEvent(event) : QVStatus(QVSTATUS_NOTHANDLED);
}

// Copies values only. Anchored positions and m_rect do not follow from them until layout() has
// run, so a widget calls that after taking its description.
void CQVFGadget::takeCommon(const CQVFGadgetDesc& desc) {
  m_id = desc.id;
  m_xAnchor = desc.x;
  m_yAnchor = desc.y;
  m_alignment = desc.alignment;
  m_padding = desc.padding;
  m_focusColour = desc.focusColour;
  m_focusAlpha = desc.focusAlpha;
  for (int i = 0; i < 4; ++i) m_neighbours[i] = desc.neighbours[i];
}

namespace {
// The followed point of one axis: walks through hidden anchored gadgets; a missing gadget or
// a cycle gives point 0 and no size.
int32_t FollowAnchor(const CQVFGadgetHandler* in, const CQVFGadgetAnchor& anchor, bool xAxis) {
  if (!in) return 0;
  uint16_t id = anchor.anchorId;
  for (int step = 0; step < kMaxChain; ++step) {
    const CQVFGadget* g = in->getGadget(id);
    if (!g) return 0;
    const CQVFGadgetAnchor& own = xAxis ? g->xAnchor() : g->yAnchor();
    // Only the id moves on; the alignment stays that of the first anchor, and the hidden gadget's
    // offset is not added. If C follows the right edge of hidden B, which is anchored to A at x 10
    // and 40 wide, C gets 50. A hidden gadget with a fixed position ends the walk with its own
    // rectangle.
    if (!g->visible() && own.anchored) {
      id = own.anchorId;
      continue;
    }
    const QVRect& r = g->getRect();
    if (xAxis) {
      if (anchor.alignment == QVFANCHOR_CENTRE) return r.x + r.w / 2;
      if (anchor.alignment == QVFANCHOR_RIGHT) return r.x + r.w;
      return r.x;
    }
    if (anchor.alignment == QVFANCHOR_CENTRE) return r.y + r.h / 2;
    if (anchor.alignment == QVFANCHOR_BOTTOM) return r.y + r.h;
    return r.y;
  }
  return 0;  // a cycle through hidden gadgets
}
}  // namespace

void CQVFGadget::layout() {
  markDirty();
  const CQVFGadgetHandler* in = originHandler();
  // A root handler has no parent whose gadgets it could follow, so its anchors resolve against
  // point 0.
  if (in == this) in = nullptr;
  // An offset of 4 from a point at 50 gives position 54. The followed gadget's rectangle is read
  // as it stands, so that gadget must be laid out earlier. An axis that is not anchored keeps its
  // given position.
  if (m_xAnchor.anchored) m_xAnchor.position = int16_t(m_xAnchor.offset + FollowAnchor(in, m_xAnchor, true));
  if (m_yAnchor.anchored) m_yAnchor.position = int16_t(m_yAnchor.offset + FollowAnchor(in, m_yAnchor, false));
  markDirty();
}

void CQVFGadget::onGadgetRemoved(uint16_t removedId, const uint16_t neighbours[4],
                                 const CQVFGadgetAnchor& xAnchor, const CQVFGadgetAnchor& yAnchor) {
  // The arrays are the removed gadget's own ids, taken direction by direction: if A's right is B
  // and B's right is C, removing B makes A's right C.
  for (int i = 0; i < 4; ++i)
    if (m_neighbours[i] == removedId) m_neighbours[i] = neighbours[i];
  auto takeOver = [removedId](CQVFGadgetAnchor& mine, const CQVFGadgetAnchor& theirs) {
    if (!mine.anchored || mine.anchorId != removedId) return;
    // Only the id is taken over; this gadget's offset and alignment stay. The position is not
    // recalculated until the next layout().
    if (theirs.anchored) {
      mine.anchorId = theirs.anchorId;
    } else {
      // The removed gadget was itself fixed on this axis, so there is nothing further to follow
      // and the axis becomes fixed at 0.
      mine.anchored = 0;
      mine.position = 0;
    }
  };
  takeOver(m_xAnchor, xAnchor);
  takeOver(m_yAnchor, yAnchor);
}

std::unique_ptr<WCHAR[]> CQVFGadget::loadString(uint32_t stringId) const {
  std::unique_ptr<WCHAR[]> text;
  const uint16_t n = m_resourceManager ? m_resourceManager->getStringLength(uint16_t(stringId)) : 0;
  if (n == 0) return text;
  text.reset(new (std::nothrow) WCHAR[size_t(n) + 1]);
  if (!text) return text;
  m_resourceManager->getString(uint16_t(stringId), text.get(), uint16_t(n + 1));
  // Terminated here whatever getString wrote, so the text can be measured and copied.
  text[n] = 0;
  return text;
}
