// CQVFGadgetHandler: the child list, layout in the content rectangle, drawing, input from the
// last added gadget to the first, focus and its movement along neighbour ids, removal with
// neighbour and anchor takeover, and serialisation of the children's state.
//
// Input walks and per-frame updates call into gadgets, and gadgets call into forms, whose
// hooks may remove gadgets (a group included) while a walk stands on them. A removal during a
// walk therefore only unlinks: the removed nodes wait on the root handler until its outermost
// walk ends, and a walk whose list changed under it stops.
#include "qvf/qvf_gadget_handler.h"

#include <cstring>
#include <new>

#include "qvf/qvf_application.h"
#include "qvf/qvf_font_manager.h"
#include "qvf/qvf_form.h"
#include "qvf/qvf_graphics.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"

namespace {
// Owns a doubly linked list of gadgets, some of which are handlers themselves, and passes layout,
// drawing, input and updates down that tree. Focus, the walk depth, the change count and the list
// of removed nodes are kept on the root handler, so nested handlers go through walkRoot. Code that
// calls into children holds a QVFGadgetWalk and stops as soon as changed() reports true. Lookups
// by id search the whole tree, while positions are relative to the content rectangle of the
// enclosing handler.
constexpr const char* kSource = ".\\qvf_gadget_handler";

bool IsNavigationKey(uint16_t key) {
  return key == QVFKEY_UP || key == QVFKEY_DOWN || key == QVFKEY_LEFT || key == QVFKEY_RIGHT ||
         key == QVFKEY_ENTER || key == QVFKEY_TAB || key == QVFKEY_BACKTAB;
}

// The kind check is what permits the static_cast. Null or any other gadget gives null, so callers
// can test and descend in one step.
CQVFGadgetHandler* AsHandler(CQVFGadget* g) {
  return g && g->kind() == QVFKIND_GADGETHANDLER ? static_cast<CQVFGadgetHandler*>(g) : nullptr;
}
}  // namespace

// Holds the root handler's walk count for the length of one walk.
class QVFGadgetWalk {
 public:
  // Counts on the root even when a nested handler walks, so a removal anywhere in the tree sees
  // that a walk is in progress.
  explicit QVFGadgetWalk(CQVFGadgetHandler* any) : m_root(any->walkRoot()) {
    ++m_root->m_walkDepth;
    m_mutations = m_root->m_mutations;
  }
  ~QVFGadgetWalk() {
    // Inner walks just lower the count. The outermost one frees the waiting gadgets, so pointers
    // to them must not be used after it ends.
    if (--m_root->m_walkDepth == 0) m_root->buryRemoved();
  }
  // Additions count as changes as well as removals.
  bool changed() const { return m_root->m_mutations != m_mutations; }

 private:
  CQVFGadgetHandler* m_root;
  uint32_t m_mutations;
};

CQVFGadgetHandler::CQVFGadgetHandler() {
  registerKind(QVFKIND_GADGETHANDLER, this);
  setName(kTypeName);
  (void)CQVFGadgetHandler::initialise(nullptr);
}

CQVFGadgetHandler::CQVFGadgetHandler(CQVFObject* parent) : CQVFGadget(parent) {
  registerKind(QVFKIND_GADGETHANDLER, this);
  setName(kTypeName);
  // Only a handler with no other handler found gets the form as its owner. Events from deeper
  // handlers climb to it through postEvent.
  if (!findByKind(QVFKIND_GADGETHANDLER)) m_owner = findByKind<CQVFForm>(QVFKIND_FORM);
  (void)CQVFGadgetHandler::initialise(nullptr);
}

CQVFGadgetHandler::~CQVFGadgetHandler() {
  // With the depth at zero, a root handler frees its nodes directly in clear instead of queueing
  // them on itself.
  m_walkDepth = 0;
  clear();
  buryRemoved();
}

CQVFGadgetHandler* CQVFGadgetHandler::walkRoot() { return m_root && m_root != this ? m_root : this; }

void CQVFGadgetHandler::buryRemoved() {
  while (m_removed) {
    // The link is read first because the node holding it is deleted.
    QVFGadgetNode* next = m_removed->next;
    delete m_removed->gadget;
    delete m_removed;
    m_removed = next;
  }
}

// Takes a node that is already unlinked. During a walk its next pointer is reused for the root's
// waiting list, so a loop still standing on this node would run into that list. Checking changed()
// before advancing prevents this. The gadget stays alive meanwhile, so a method of its own that
// led to the removal can still return.
void CQVFGadgetHandler::dispose(QVFGadgetNode* node) {
  CQVFGadgetHandler* root = walkRoot();
  ++root->m_mutations;
  if (root->m_walkDepth > 0) {
    node->previous = nullptr;
    node->next = root->m_removed;
    root->m_removed = node;
    return;
  }
  delete node->gadget;
  delete node;
}

QVStatus CQVFGadgetHandler::initialise(const CQVFGadgetDesc* desc) {
  QVStatus r = CQVFGadget::initialise(desc);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (desc) {
    takeCommon(*desc);
    const QVFGroupDesc& g = desc->part.group;
    // The type part is a union, so the group fields are read only for a group record.
    if (desc->type == QVFGADGET_GROUP) {
      for (int i = 0; i < 8; ++i) m_frame[i] = g.frame[i];
      m_frameAlpha = g.frameAlpha;
      m_titleFont = g.titleFont;
      m_titleAlpha = g.titleAlpha;
      m_titleStringId = g.titleStringId;
      m_backgroundAlpha = g.backgroundAlpha;
      m_backgroundColour = g.backgroundColour;
      m_width = g.width;
      m_height = g.height;
      // The title is loaded only if font, alpha and string id all allow it to be shown. The buffer
      // has room for one character more than the string's length, for the terminator.
      if (m_titleFont != 0xFFFF && m_titleAlpha != 0 && m_titleStringId != 0xFFFF && m_resourceManager) {
        const uint16_t n = m_resourceManager->getStringLength(m_titleStringId);
        delete[] m_text;
        m_text = nullptr;
        if (n) {
          m_text = new (std::nothrow) WCHAR[size_t(n) + 1];
          if (m_text) m_resourceManager->getString(m_titleStringId, m_text, uint16_t(n + 1));
        }
      }
    }
  }
  layout();
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The child list.

QVStatus CQVFGadgetHandler::addGadget(const CQVFGadgetDesc* desc, CQVFGadget* gadget) {
  // The handler takes ownership at once: when the node cannot be allocated or initialise fails,
  // the gadget is deleted and the caller must not touch it again.
  if (!gadget) return QVSTATUS_FAILED;
  auto* node = new (std::nothrow) QVFGadgetNode{gadget, nullptr, nullptr};
  if (!node) {
    delete gadget;
    return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  }
  // The parent is set before initialise, because gadgets lay themselves out there and consult the
  // enclosing handler. The list is changed only after success.
  gadget->setParent(this);
  const QVStatus r = gadget->initialise(desc);
  if (r < 0) {
    delete gadget;
    delete node;
    return r;
  }
  node->previous = m_last;
  if (m_last)
    m_last->next = node;
  else
    m_first = node;
  m_last = node;
  ++m_count;
  ++walkRoot()->m_mutations;
  // Only once it is a child: a refused keyboard must not stay behind as the keyboard.
  if (std::strncmp(gadget->name(), "gdtKybd", CQVFObject::kNameSize) == 0) m_keyboard = gadget->getGadget();
  return r;
}

// Repairs the list and the count but leaves the node's own pointers and memory alone. dispose has
// to follow.
void CQVFGadgetHandler::unlink(QVFGadgetNode* node) {
  if (node->previous)
    node->previous->next = node->next;
  else
    m_first = node->next;
  if (node->next)
    node->next->previous = node->previous;
  else
    m_last = node->previous;
  --m_count;
}

// Compares addresses through all nested handlers, so it answers whether a node lies anywhere below
// this one.
bool CQVFGadgetHandler::holdsNode(const QVFGadgetNode* wanted) const {
  for (QVFGadgetNode* n = m_first; n; n = n->next) {
    if (n == wanted) return true;
    if (CQVFGadgetHandler* h = AsHandler(n->gadget); h && h->holdsNode(wanted)) return true;
  }
  return false;
}

namespace {
// The first focusable node after `removed` (and outside its subtree) in depth-first list order.
QVFGadgetNode* FocusableAfter(const CQVFGadgetHandler* h, const QVFGadgetNode* removed, bool* passed) {
  // The passed flag is shared by the recursion, so a search that meets the removed node inside a
  // group goes on in the lists outside it. Null means nothing focusable follows. The search does
  // not wrap to the start.
  for (QVFGadgetNode* n = h->firstChild(); n; n = n->next) {
    if (n == removed) {
      *passed = true;
      continue;
    }
    if (*passed && n->gadget->focusable()) return n;
    if (const CQVFGadgetHandler* sub = AsHandler(n->gadget))
      if (QVFGadgetNode* found = FocusableAfter(sub, removed, passed)) return found;
  }
  return nullptr;
}
}  // namespace

QVStatus CQVFGadgetHandler::removeGadget(uint16_t id) {
  QVFGadgetNode* node = nullptr;
  // Direct children are tried before nested handlers, and only the first gadget with this id is
  // removed.
  for (QVFGadgetNode* n = m_first; n; n = n->next)
    if (n->gadget->id() == id) {
      node = n;
      break;
    }
  if (!node) {
    for (QVFGadgetNode* n = m_first; n; n = n->next)
      if (CQVFGadgetHandler* h = AsHandler(n->gadget); h && h->removeGadget(id) == 0) return 0;
    return QVSTATUS_FAILED;
  }
  CQVFGadgetHandler* root = walkRoot();
  // The focus moves on, unannounced, when it lies on the gadget or inside a removed group.
  if (root->m_focusedNode &&
      (root->m_focusedNode == node ||
       (AsHandler(node->gadget) && AsHandler(node->gadget)->holdsNode(root->m_focusedNode)))) {
    bool passed = false;
    // This must run before unlink, since the search finds its starting point by meeting the node
    // in the list.
    root->m_focusedNode = FocusableAfter(root, node, &passed);
  }
  unlink(node);
  CQVFGadget* g = node->gadget;
  // Copies, because the gadget may be deleted by dispose below. From the root the whole tree is
  // told, so that gadgets in other groups which pointed at this id can take over its neighbours
  // and anchors.
  const uint16_t neighbours[4] = {g->neighbour(0), g->neighbour(1), g->neighbour(2), g->neighbour(3)};
  const CQVFGadgetAnchor xa = g->xAnchor(), ya = g->yAnchor();
  root->onGadgetRemoved(id, neighbours, xa, ya);
  // m_keyboard holds what getGadget() returned, so the same call is compared. It is cleared while
  // the gadget still exists.
  if (m_keyboard && node->gadget->getGadget() == m_keyboard) m_keyboard = nullptr;
  dispose(node);
  return 0;
}

// Empties the list from the front. Unlike removeGadget it drops the focus instead of moving it,
// and tells no other gadget, as the siblings go too.
void CQVFGadgetHandler::clear() {
  CQVFGadgetHandler* root = walkRoot();
  while (m_first) {
    QVFGadgetNode* node = m_first;
    if (root->m_focusedNode &&
        (root->m_focusedNode == node ||
         (AsHandler(node->gadget) && AsHandler(node->gadget)->holdsNode(root->m_focusedNode))))
      root->m_focusedNode = nullptr;
    unlink(node);
    dispose(node);
  }
  m_count = 0;
  m_focusedNode = nullptr;
  m_keyboard = nullptr;
}

void CQVFGadgetHandler::setSize(uint16_t width, uint16_t height) {
  m_width = width;
  m_height = height;
  layout();
}

// Depth first, with a handler tested before its own children. If an id occurs twice, the first in
// this order is found.
QVFGadgetNode* CQVFGadgetHandler::findNode(uint16_t id, bool nested) const {
  for (QVFGadgetNode* n = m_first; n; n = n->next) {
    if (n->gadget->id() == id) return n;
    if (nested)
      if (const CQVFGadgetHandler* h = AsHandler(n->gadget))
        if (QVFGadgetNode* found = h->findNode(id, true)) return found;
  }
  return nullptr;
}

CQVFGadget* CQVFGadgetHandler::getGadget(uint16_t id) const {
  QVFGadgetNode* n = findNode(id, true);
  return n ? n->gadget->getGadget() : nullptr;
}

void CQVFGadgetHandler::setValue(uint16_t id, uint32_t value) {
  if (QVFGadgetNode* n = findNode(id, true)) n->gadget->setValue(value);
}
uint32_t CQVFGadgetHandler::getValue(uint16_t id) const {
  QVFGadgetNode* n = findNode(id, true);
  return n ? n->gadget->getValue() : 0;
}
void CQVFGadgetHandler::setText(uint16_t id, const WCHAR* text) {
  if (QVFGadgetNode* n = findNode(id, true)) n->gadget->setText(text);
}
const WCHAR* CQVFGadgetHandler::getText(uint16_t id) const {
  QVFGadgetNode* n = findNode(id, true);
  return n ? n->gadget->getText() : nullptr;
}
void CQVFGadgetHandler::replaceText(uint16_t id, const WCHAR* token, const WCHAR* replacement) {
  if (QVFGadgetNode* n = findNode(id, true)) n->gadget->replaceText(token, replacement);
}
void CQVFGadgetHandler::setAttribute(uint16_t id, uint32_t attribute) {
  if (QVFGadgetNode* n = findNode(id, true)) n->gadget->setAttribute(attribute);
}
QVRect CQVFGadgetHandler::getRect(uint16_t id) const {
  QVFGadgetNode* n = findNode(id, true);
  return n ? n->gadget->getRect() : QVRect{0, 0, 0, 0};
}
uint16_t CQVFGadgetHandler::neighbour(uint16_t id, uint16_t direction) const {
  QVFGadgetNode* n = findNode(id, true);
  return n ? n->gadget->neighbour(direction) : uint16_t(0xFFFF);
}
void CQVFGadgetHandler::setVisible(uint16_t id, bool on) {
  QVFGadgetNode* n = findNode(id, true);
  if (!n) return;
  // Marked before the flag changes. Layout then starts at the root, since gadgets elsewhere in the
  // tree may be anchored to this one.
  n->gadget->markDirty();
  n->gadget->setVisibleFlag(on);
  walkRoot()->layout();
}
bool CQVFGadgetHandler::isVisible(uint16_t id) const {
  QVFGadgetNode* n = findNode(id, true);
  return n && n->gadget->visible();
}
void CQVFGadgetHandler::setAnchors(uint16_t id, const CQVFGadgetAnchor& x, const CQVFGadgetAnchor& y) {
  QVFGadgetNode* n = findNode(id, true);
  if (!n) return;
  markDirty();
  n->gadget->setAnchors(x, y);
  walkRoot()->layout();
  markDirty();
}
void CQVFGadgetHandler::layoutGadget(uint16_t id) {
  if (QVFGadgetNode* n = findNode(id, true)) n->gadget->layout();
}
// Descends into nested handlers, so a radio group may span several of them when the call starts at
// the root. A chosen id that is not in the group leaves all its buttons off.
void CQVFGadgetHandler::selectInGroup(uint16_t radioGroup, uint16_t chosenId) {
  for (QVFGadgetNode* n = m_first; n; n = n->next) {
    if (CQVFGadgetHandler* h = AsHandler(n->gadget)) {
      h->selectInGroup(radioGroup, chosenId);
      continue;
    }
    if (n->gadget->radioGroup() == radioGroup) n->gadget->setValue(n->gadget->id() == chosenId ? 1 : 0);
  }
}

// Hidden children count too. Children at (10, 5) sized 20 x 10 and at (0, 30) sized 50 x 10 give
// (0, 5) sized 50 x 35. The right and bottom edges start from 0, so they never lie left of or
// above the origin.
QVRect CQVFGadgetHandler::boundingBox() const {
  if (!m_first) return QVRect{0, 0, 0, 0};
  int32_t left = 32767, top = 32767, right = 0, bottom = 0;
  for (QVFGadgetNode* n = m_first; n; n = n->next) {
    const QVRect& r = n->gadget->getRect();
    if (r.x < left) left = r.x;
    if (r.y < top) top = r.y;
    if (r.x + r.w > right) right = r.x + r.w;
    if (r.y + r.h > bottom) bottom = r.y + r.h;
  }
  return QVRect{int16_t(left), int16_t(top), int16_t(right - left), int16_t(bottom - top)};
}

QVStatus CQVFGadgetHandler::postEvent(CQVFControlEvent* event) {
  // Climbs to the nearest handler that has an owner. Without one the event is reported as not
  // handled.
  for (CQVFGadgetHandler* h = this; h; h = h->m_enclosing)
    if (h->m_owner) return h->m_owner->onControl(*event);
  return QVSTATUS_NOTHANDLED;
}

QVStatus CQVFGadgetHandler::notifyForm(CQVFFormEvent* event) {
  for (CQVFGadgetHandler* h = this; h; h = h->m_enclosing)
    if (h->m_owner) return h->m_owner->onFormEvent(*event);
  return QVSTATUS_NOTHANDLED;
}

bool CQVFGadgetHandler::isFormActive() const {
  const CQVFForm* f = findByKind<CQVFForm>(QVFKIND_FORM);
  return f && f->isActive();
}

// Gives the content rectangle, not the outer one. A content at (5, 5) inside a content at (10, 20)
// comes out at (15, 25).
QVRect CQVFGadgetHandler::absoluteRect() const {
  if (!m_enclosing) return m_content;
  const QVRect outer = m_enclosing->absoluteRect();
  return QVRect{int16_t(outer.x + m_content.x), int16_t(outer.y + m_content.y), m_content.w, m_content.h};
}

QVFGadgetNode* CQVFGadgetHandler::nodeAt(uint16_t index) const {
  QVFGadgetNode* n = m_first;
  for (uint16_t i = 0; n && i < index; ++i) n = n->next;
  return n;
}

uint16_t CQVFGadgetHandler::indexOf(uint16_t id) const {
  uint16_t i = 0;
  for (QVFGadgetNode* n = m_first; n; n = n->next, ++i)
    if (n->gadget->id() == id) return i;
  return 0xFFFF;
}

void CQVFGadgetHandler::onGadgetRemoved(uint16_t removedId, const uint16_t neighbours[4],
                                        const CQVFGadgetAnchor& xAnchor, const CQVFGadgetAnchor& yAnchor) {
  // The base call adjusts this handler as a gadget, then the children follow. A nested handler
  // repeats the same for its own list.
  CQVFGadget::onGadgetRemoved(removedId, neighbours, xAnchor, yAnchor);
  for (QVFGadgetNode* n = m_first; n; n = n->next)
    n->gadget->onGadgetRemoved(removedId, neighbours, xAnchor, yAnchor);
}

// ---------------------------------------------------------------------------------------------
// Layout and drawing.

uint16_t CQVFGadgetHandler::titleHeight() const {
  // Zero also serves as the test for no title, in layout as well as in draw.
  if (m_titleFont == 0xFFFF || m_titleAlpha == 0 || !m_text || !m_fonts) return 0;
  return m_fonts->fontHeight(m_titleFont);
}

bool CQVFGadgetHandler::hasFrame() const { return m_frameAlpha != 0 && m_frame[0] != 0xFFFF; }

void CQVFGadgetHandler::layout() {
  CQVFGadget::layout();
  const int32_t w = m_width;
  int32_t x = m_xAnchor.position;
  if (m_alignment == 1) x -= w / 2;
  if (m_alignment == 2) x -= w;
  const int32_t y = m_yAnchor.position;
  int32_t h = m_height;
  // An automatic height reaches provisionally to the bottom of the screen, so children have a
  // usable area while they are laid out. The final height is set at the end.
  if (m_height == 0xFFFF) h = (m_graphics ? m_graphics->screenHeight() : 0) - y;
  m_rect = QVRect{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
  m_frameTop = int16_t(y);
  m_content = m_rect;
  int32_t frameH = 0;
  if (hasFrame() && m_graphics) {
    // The frame pieces run clockwise from the top left corner, so 0 and 4 are opposite corners and
    // their sizes give all four margins. A width of 200 with corners 8 wide leaves a content of
    // 184.
    const int32_t tlw = m_graphics->blobWidth(m_frame[0]), tlh = m_graphics->blobHeight(m_frame[0]);
    const int32_t brw = m_graphics->blobWidth(m_frame[4]), brh = m_graphics->blobHeight(m_frame[4]);
    m_content.x = int16_t(m_content.x + tlw);
    m_content.w = int16_t(m_content.w - tlw - brw);
    m_content.y = int16_t(m_content.y + tlh);
    m_content.h = int16_t(m_content.h - tlh - brh);
    frameH = tlh + brh;
  }
  const int32_t th = titleHeight();
  if (th) {
    // The title stands above the frame, so the frame and the content both move down by its height.
    m_frameTop = int16_t(m_frameTop + th);
    m_content.y = int16_t(m_content.y + th);
    m_content.h = int16_t(m_content.h - th);
  }
  {
    // Children come after the content rectangle is settled, because some of them take their width
    // from it.
    QVFGadgetWalk walk(this);
    for (QVFGadgetNode* n = m_first; n; n = n->next) {
      n->gadget->layout();
      if (walk.changed()) break;
    }
  }
  if (m_height == 0xFFFF) {
    const QVRect box = boundingBox();
    // The lower edge of the children is measured from the content's origin, which keeps the space
    // above the first child. An edge at 90 with 16 of frame and 12 of title makes the outer height
    // 118.
    const int32_t b = box.y + box.h;
    m_content.h = int16_t(b);
    m_rect.h = int16_t(b + frameH + th);
  }
}

void CQVFGadgetHandler::draw(const QVRect& screen, uint8_t alpha) {
  // This test covers only the handler's own background, frame and title. The children are walked
  // in any case and decide for themselves.
  if (m_graphics && isDirty()) {
    CQVFGraphics* g = m_graphics;
    if (m_backgroundAlpha != 0) {
      // The background fills the content area and leaves out the frame and title. Alphas are
      // multiplied on a scale of 255, so 128 with 128 gives 64.
      const QVRect area = absoluteRect();
      const uint8_t a = uint8_t(alpha * m_backgroundAlpha / 255);
      if (a && g->isDirty(area)) QVFFillDirtyPart(g, area, a, m_backgroundColour);
    }
    if (hasFrame()) drawGroupFrame(screen, uint8_t(alpha * m_frameAlpha / 255));
    if (titleHeight() && m_fonts) {
      const uint8_t a = uint8_t(alpha * m_titleAlpha / 255);
      const QVRect titleArea{screen.x, screen.y, screen.w, int16_t(m_frameTop - m_rect.y)};
      if (a && g->isDirty(titleArea))
        m_fonts->drawText(m_text, screen.x, screen.y, screen.w, 0, m_titleFont, a);
    }
  }
  QVFGadgetWalk walk(this);
  for (QVFGadgetNode* n = m_first; n; n = n->next) {
    if (n->gadget->visible()) n->gadget->drawInto(alpha);
    if (walk.changed()) break;
  }
}

// Draws the four corners, then tiles the edges between them inside a clip. The frame starts below
// the title.
void CQVFGadgetHandler::drawGroupFrame(const QVRect& screen, uint8_t alpha) {
  if (!alpha) return;
  CQVFGraphics* g = m_graphics;
  const int32_t left = screen.x, right = screen.x + screen.w;
  const int32_t top = screen.y + (m_frameTop - m_rect.y), bottom = screen.y + screen.h;
  auto W = [g](uint16_t id) { return int32_t(g->blobWidth(id)); };
  auto H = [g](uint16_t id) { return int32_t(g->blobHeight(id)); };
  const uint16_t* p = m_frame;
  g->drawBlob(p[0], int16_t(left), int16_t(top), 0, alpha);
  g->drawBlob(p[2], int16_t(right - W(p[2])), int16_t(top), 0, alpha);
  g->drawBlob(p[6], int16_t(left), int16_t(bottom - H(p[6])), 0, alpha);
  g->drawBlob(p[4], int16_t(right - W(p[4])), int16_t(bottom - H(p[4])), 0, alpha);
  const int32_t innerLeft = left + W(p[0]), innerRight = right - W(p[2]);
  const int32_t innerTop = top + H(p[0]), innerBottom = bottom - H(p[6]);
  // In a group smaller than its corners the edge lengths would be negative. They become 0 here.
  auto strip = [](int32_t x, int32_t y, int32_t w, int32_t h) {
    return QVRect{int16_t(x), int16_t(y), int16_t(w > 0 ? w : 0), int16_t(h > 0 ? h : 0)};
  };
  auto tileAcross = [&](uint16_t piece, int32_t y, const QVRect& clip) {
    // The top and bottom edges share the step of the top piece, so both pieces need the same
    // width. A step of 0 would never end the loop.
    const int32_t step = W(p[1]);
    if (step <= 0 || !g->isDirty(clip)) return;
    g->flush();
    g->setClip(clip);
    // The last tile may run past the corner and is cut by the clip: from 8 to 100 in steps of 16
    // it starts at 88 and would end at 104.
    for (int32_t x = innerLeft; x < innerRight; x += step)
      g->drawBlob(piece, int16_t(x), int16_t(y), 0, alpha);
    g->flush();
    g->resetClip();
  };
  auto tileDown = [&](uint16_t piece, int32_t x, const QVRect& clip) {
    // As across, the left and right edges share one step, here the height of the right piece.
    const int32_t step = H(p[3]);
    if (step <= 0 || !g->isDirty(clip)) return;
    g->flush();
    g->setClip(clip);
    for (int32_t y = innerTop; y < innerBottom; y += step)
      g->drawBlob(piece, int16_t(x), int16_t(y), 0, alpha);
    g->flush();
    g->resetClip();
  };
  tileAcross(p[1], top, strip(innerLeft, top, innerRight - innerLeft, H(p[1])));
  tileAcross(p[5], bottom - H(p[5]), strip(innerLeft, bottom - H(p[5]), innerRight - innerLeft, H(p[5])));
  tileDown(p[7], left, strip(left, innerTop, W(p[7]), innerBottom - innerTop));
  tileDown(p[3], right - W(p[3]), strip(right - W(p[3]), innerTop, W(p[3]), innerBottom - innerTop));
}

// ---------------------------------------------------------------------------------------------
// Input.

QVStatus CQVFGadgetHandler::handlePen(uint32_t type, int16_t x, int16_t y) {
  QVFGadgetWalk walk(this);
  // Children work in content coordinates, so the point is shifted once at every level of nesting.
  const int16_t cx = int16_t(x - m_content.x), cy = int16_t(y - m_content.y);
  // Drawing goes from first to last, so this order asks the topmost gadget first. Any answer other
  // than not handled, an error included, ends the search.
  for (QVFGadgetNode* n = m_last; n; n = n->previous) {
    QVStatus r = QVSTATUS_NOTHANDLED;
    if (n->gadget->visible()) r = n->gadget->handlePen(type, cx, cy);
    if (r != QVSTATUS_NOTHANDLED) return r;
    if (walk.changed()) break;
  }
  return QVSTATUS_NOTHANDLED;
}

QVStatus CQVFGadgetHandler::handleKey(uint16_t key, uint8_t flag) {
  // A nested handler declines these keys, because focus is moved by the root over the whole tree.
  // With a zero flag they are handed to the children like other keys.
  if (flag && IsNavigationKey(key)) return m_enclosing ? QVStatus(QVSTATUS_NOTHANDLED) : moveFocus(key, flag);
  QVFGadgetWalk walk(this);
  // The keyboard translates the key once, so all children after it see the same result.
  if (m_keyboard) key = m_keyboard->translateKey(key, flag);
  for (QVFGadgetNode* n = m_last; n; n = n->previous) {
    const QVStatus r = n->gadget->handleKey(key, flag);
    if (r != QVSTATUS_NOTHANDLED) return r;
    if (walk.changed()) break;
  }
  return QVSTATUS_NOTHANDLED;
}

QVStatus CQVFGadgetHandler::handleText(const WCHAR* text) {
  QVFGadgetWalk walk(this);
  // Text is offered to all children and their answers are dropped, unlike keys, which stop at the
  // first taker.
  for (QVFGadgetNode* n = m_first; n; n = n->next) {
    (void)n->gadget->handleText(text);
    if (walk.changed()) break;
  }
  return 0;
}

void CQVFGadgetHandler::update() {
  QVFGadgetWalk walk(this);
  for (QVFGadgetNode* n = m_first; n; n = n->next) {
    n->gadget->update();
    if (walk.changed()) break;
  }
}

// ---------------------------------------------------------------------------------------------
// Focus.

QVFGadgetNode* CQVFGadgetHandler::firstFocusable() const {
  for (QVFGadgetNode* n = m_first; n; n = n->next) {
    if (n->gadget->focusable()) return n;
    if (const CQVFGadgetHandler* h = AsHandler(n->gadget))
      if (QVFGadgetNode* found = h->firstFocusable()) return found;
  }
  return nullptr;
}

void CQVFGadgetHandler::setFocus(uint16_t id) {
  CQVFGadgetHandler* root = walkRoot();
  if (root != this) {
    root->setFocus(id);
    return;
  }
  // 0xFFFF asks for the first focusable gadget. An unknown id leaves the focus where it is.
  QVFGadgetNode* node = id == 0xFFFF ? firstFocusable() : findNode(id, true);
  if (!node) return;
  // Keeps the old and the new gadget alive through both notices, even if a hook removes one of
  // them.
  QVFGadgetWalk walk(this);
  CQVFGadget* old = m_focusedNode ? m_focusedNode->gadget : nullptr;
  m_focusedNode = node;  // before the notice: a hook that removes the gadget moves it on
  if (old && old != node->gadget) old->setFocused(false);
  node->gadget->setFocused(true);
}

uint16_t CQVFGadgetHandler::focusedId() const {
  return m_focusedNode ? m_focusedNode->gadget->id() : uint16_t(0xFFFF);
}

// Follows neighbour ids from one gadget to the next and passes through those that are hidden or
// refuse focus. Null means the chain ended, named a missing id or began to circle. lastReached
// then tells where it stopped, and a second walk can go on from there.
QVFGadgetNode* CQVFGadgetHandler::walk(uint16_t direction, CQVFGadget* from, CQVFGadget** lastReached) const {
  // Ids seen on this walk: a walk that would meet one again ends.
  static thread_local uint8_t seen[65536 / 8];
  std::memset(seen, 0, sizeof seen);
  const CQVFGadget* focused = m_focusedNode ? m_focusedNode->gadget : nullptr;
  CQVFGadget* current = from;
  *lastReached = from;
  // One bit per 16-bit id: id 19 is bit 3 of byte 2.
  if (from) seen[from->id() >> 3] |= uint8_t(1 << (from->id() & 7));
  while (current) {
    const uint16_t next = current->neighbour(direction);
    if (next == 0xFFFF) return nullptr;
    QVFGadgetNode* node = findNode(next, true);
    if (!node) return nullptr;
    CQVFGadget* g = node->gadget;
    // Tested before the seen bits, as the focused gadget is usually the start and already marked.
    // A ring thus leads back to it instead of ending in null.
    if (g == focused) return node;
    if (seen[next >> 3] & (1 << (next & 7))) return nullptr;
    seen[next >> 3] |= uint8_t(1 << (next & 7));
    current = g;
    *lastReached = g;
    if (g->acceptsFocus() && g->visible()) return node;
  }
  return nullptr;
}

QVStatus CQVFGadgetHandler::moveFocus(uint16_t key, uint8_t flag) {
  if (!m_focusedNode) return QVSTATUS_NOTHANDLED;
  CQVFGadget* focused = m_focusedNode->gadget;
  QVStatus answer;
  {
    QVFGadgetWalk guard(this);
    // The focused gadget gets the key first, so it can use arrows or Tab itself. Focus moves only
    // if it does not answer handled.
    answer = focused->handleKey(key, flag);
    if (answer == QVSTATUS_HANDLED) return answer;
    if (guard.changed() && !m_focusedNode) return answer;
    // Read again because the key may have removed the gadget and moved the focus. The old pointer
    // could be dead once the guard ends.
    focused = m_focusedNode ? m_focusedNode->gadget : nullptr;
  }
  if (key == QVFKEY_ENTER || !focused) return answer;
  CQVFGadget* last = nullptr;
  QVFGadgetNode* to = nullptr;
  switch (key) {
    case QVFKEY_UP: to = walk(QVFDIR_UP, focused, &last); break;
    case QVFKEY_RIGHT: to = walk(QVFDIR_RIGHT, focused, &last); break;
    case QVFKEY_DOWN: to = walk(QVFDIR_DOWN, focused, &last); break;
    case QVFKEY_LEFT: to = walk(QVFDIR_LEFT, focused, &last); break;
    case QVFKEY_TAB:
      to = walk(QVFDIR_RIGHT, focused, &last);
      // Tab goes right, and at the end of a row it goes down from the last gadget reached, which
      // can be a hidden one beyond the focused gadget. Back-tab mirrors this with left and up.
      if (!to) to = walk(QVFDIR_DOWN, last, &last);
      break;
    case QVFKEY_BACKTAB:
      to = walk(QVFDIR_LEFT, focused, &last);
      if (!to) to = walk(QVFDIR_UP, last, &last);
      break;
    default: return answer;
  }
  if (!to) return answer;
  setFocus(to->gadget->id());
  return QVSTATUS_HANDLED;
}

// ---------------------------------------------------------------------------------------------
// Serialisation.

QVStatus CQVFGadgetHandler::serialise(QVStream* stream) {
  // Reading fills gadgets that already exist and creates none. The order is base state, child
  // count, focus, title, then a name and state for each child. An error partway leaves the
  // children read so far with their new state.
  QVStatus r = CQVFGadget::serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  const bool reading = QVStreamDirection(stream) == 1;
  uint16_t count = m_count;
  r = QVStreamSerialiseU16(stream, &count, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  // A different number of children means the saved state belongs to another set of gadgets.
  if (reading && count != m_count) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  uint16_t focus = focusedId();
  r = QVStreamSerialiseU16(stream, &focus, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  // The title is written empty and ignored on reading: it comes from the form record.
  WCHAR* title = nullptr;
  r = QVStreamSerialiseString(stream, &title, 1);
  // Freed before the result is tested, so a failed read does not leak it.
  delete[] title;
  if (r < 0) return QVF_REPORT(kSource, r);
  for (QVFGadgetNode* n = m_first; n; n = n->next) {
    char name[CQVFObject::kNameSize] = {};
    // The name goes through a copy, so reading does not overwrite the gadget's own name and the
    // two can be compared.
    std::memcpy(name, n->gadget->name(), sizeof name);
    r = QVStreamSerialiseBytes(stream, sizeof name, name, 1);
    if (r < 0) return QVF_REPORT(kSource, r);
    if (reading && std::memcmp(name, n->gadget->name(), sizeof name) != 0)
      return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
    r = n->gadget->serialise(stream);
    if (r < 0) return QVF_REPORT(kSource, r);
    if (reading) n->gadget->layout();
  }
  // Focus comes last, when the children have their restored state and layout.
  if (reading && focus != 0xFFFF) setFocus(focus);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Hooks for the list gadget's rows.

void CQVFGadgetHandler::moveTo(int16_t x, int16_t y) {
  const int16_t dx = int16_t(x - m_rect.x), dy = int16_t(y - m_rect.y);
  m_xAnchor.position = int16_t(m_xAnchor.position + dx);
  m_yAnchor.position = int16_t(m_yAnchor.position + dy);
  m_rect.x = int16_t(m_rect.x + dx);
  m_rect.y = int16_t(m_rect.y + dy);
  m_content.x = int16_t(m_content.x + dx);
  m_content.y = int16_t(m_content.y + dy);
  m_frameTop = int16_t(m_frameTop + dy);
}

// The manual form of QVFGadgetWalk for a walk that cannot live in one scope. The returned count
// goes to changedSince, and endOuterWalk must follow once.
uint32_t CQVFGadgetHandler::beginOuterWalk() {
  CQVFGadgetHandler* root = walkRoot();
  ++root->m_walkDepth;
  return root->m_mutations;
}

void CQVFGadgetHandler::endOuterWalk() {
  CQVFGadgetHandler* root = walkRoot();
  // The depth test keeps a surplus call from wrapping the count below zero.
  if (root->m_walkDepth > 0 && --root->m_walkDepth == 0) root->buryRemoved();
}

bool CQVFGadgetHandler::changedSince(uint32_t count) { return walkRoot()->m_mutations != count; }
