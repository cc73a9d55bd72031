// CQVFGadgetHandler: the container of gadgets. A form owns one (its root handler); groups in
// a form record nest further handlers, each with an optional frame, background and title.
// It keeps its children in the order they were added, lays them out in its content
// rectangle, draws them in that order, offers pen and key input from the last added to the
// first, keeps the focus and moves it along the neighbour ids, runs radio groups, builds
// gadgets from form records, and passes its gadgets' events up to the form.
#pragma once

#include <cstdint>

#include "base/qv_bytes.h"
#include "qvf/qvf_gadget.h"

class CQVFForm;

struct QVFGadgetNode {
  CQVFGadget* gadget;  // owned
  QVFGadgetNode* previous;
  QVFGadgetNode* next;
};

class CQVFGadgetHandler : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtHndlr";
  // Nesting deeper than this in a form record is refused (the record is damaged).
  static constexpr int kMaxDepth = 16;

  CQVFGadgetHandler();
  explicit CQVFGadgetHandler(CQVFObject* parent);
  ~CQVFGadgetHandler() override;

  // The base state, u16 child count, u16 focused id, the title text, then each child's
  // 10-byte type name and state. Reading checks the count and every name (-50).
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  QVStatus handleKey(uint16_t key, uint8_t flag) override;
  QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  // Every child in list order; answers 0.
  QVStatus handleText(const WCHAR* text) override;
  void update() override;
  void layout() override;
  void onGadgetRemoved(uint16_t removedId, const uint16_t neighbours[4], const CQVFGadgetAnchor& xAnchor,
                       const CQVFGadgetAnchor& yAnchor) override;
  bool acceptsFocus() override { return true; }
  void setValue(uint32_t) override {}
  uint32_t getValue() override { return 0; }
  void setText(const WCHAR*) override {}
  const WCHAR* getText() override { return nullptr; }
  void replaceText(const WCHAR*, const WCHAR*) override {}
  CQVFGadget* getGadget() override { return this; }
  void setAttribute(uint32_t) override {}

  // Takes the gadget (owned from now on, also when it fails: a failing initialise deletes
  // it). -1 for null, -9 without memory, else the initialise status.
  [[nodiscard]] QVStatus addGadget(const CQVFGadgetDesc* desc, CQVFGadget* gadget);
  // Builds count gadget records from the reader (Part of a form record) with the form's
  // padding and focus look; answers the bytes taken (>= 0), or -10 when a record is cut or
  // holds a layout index above 255. A type of 0 or above 15 ends the list.
  [[nodiscard]] int32_t buildGadgets(uint16_t count, QVByteReader records, int16_t padding,
                                     uint16_t focusColour, uint8_t focusAlpha);
  // 0, or -1 when no gadget has the id.
  [[nodiscard]] QVStatus removeGadget(uint16_t id);
  void clear();
  // 0xFFFF height: fit the children.
  void setSize(uint16_t width, uint16_t height);
  // 0xFFFF: the first focusable gadget.
  void setFocus(uint16_t id);
  uint16_t focusedId() const;
  CQVFGadget* focusedGadget() const { return m_focusedNode ? m_focusedNode->gadget : nullptr; }
  QVFGadgetNode* findNode(uint16_t id, bool nested) const;
  CQVFGadget* getGadget(uint16_t id) const;
  void setValue(uint16_t id, uint32_t value);
  uint32_t getValue(uint16_t id) const;
  void setText(uint16_t id, const WCHAR* text);
  const WCHAR* getText(uint16_t id) const;
  void replaceText(uint16_t id, const WCHAR* token, const WCHAR* replacement);
  void setAttribute(uint16_t id, uint32_t attribute);
  using CQVFGadget::getRect;
  QVRect getRect(uint16_t id) const;
  using CQVFGadget::neighbour;
  uint16_t neighbour(uint16_t id, uint16_t direction) const;
  void setVisible(uint16_t id, bool on);
  bool isVisible(uint16_t id) const;
  using CQVFGadget::setAnchors;
  void setAnchors(uint16_t id, const CQVFGadgetAnchor& x, const CQVFGadgetAnchor& y);
  void layoutGadget(uint16_t id);
  void selectInGroup(uint16_t radioGroup, uint16_t chosenId);
  QVRect boundingBox() const;
  // Up through the enclosing handlers to the first with an owner form: its onControl /
  // onFormEvent. 2 when none.
  QVStatus postEvent(CQVFControlEvent* event);
  QVStatus notifyForm(CQVFFormEvent* event);
  bool isFormActive() const;
  // The screen rectangle of the content: the own content rectangle without an enclosing
  // handler, else the enclosing one's moved by the own content x, y.
  QVRect absoluteRect() const;
  const QVRect& contentRect() const { return m_content; }
  QVFGadgetNode* nodeAt(uint16_t index) const;
  uint16_t indexOf(uint16_t id) const;
  uint16_t childCount() const { return m_count; }
  QVFGadgetNode* firstChild() const { return m_first; }
  CQVFForm* ownerForm() const { return m_owner; }
  CQVFGadget* keyboardGadget() const { return m_keyboard; }
  uint16_t width() const { return m_width; }
  uint16_t height() const { return m_height; }
  // Root handler: arrows, Enter, Tab and back-tab along the neighbours.
  QVStatus moveFocus(uint16_t key, uint8_t flag);

 private:
  friend class QVFGadgetWalk;

  // The parsers of the form record: one record at the reader's start; answers its size, or
  // -10 when cut or damaged.
  int32_t buildOne(QVByteReader record, int16_t padding, uint16_t focusColour, uint8_t focusAlpha, int depth);
  int32_t buildList(uint16_t count, QVByteReader records, int16_t padding, uint16_t focusColour,
                    uint8_t focusAlpha, int depth);
  QVFGadgetNode* firstFocusable() const;
  bool holdsNode(const QVFGadgetNode* node) const;
  // A focus walk in a direction from a gadget: the node it stops at, or null when it ends;
  // lastReached receives the last gadget it passed.
  QVFGadgetNode* walk(uint16_t direction, CQVFGadget* from, CQVFGadget** lastReached) const;
  void unlink(QVFGadgetNode* node);
  // Deletes an unlinked node, or keeps it on the root until the root's walks end.
  void dispose(QVFGadgetNode* node);
  void buryRemoved();
  CQVFGadgetHandler* walkRoot();
  uint16_t titleHeight() const;
  bool hasFrame() const;
  void drawGroupFrame(const QVRect& screen, uint8_t alpha);

  CQVFForm* m_owner = nullptr;
  CQVFGadget* m_keyboard = nullptr;
  QVFGadgetNode* m_first = nullptr;
  QVFGadgetNode* m_last = nullptr;
  QVFGadgetNode* m_focusedNode = nullptr;
  uint16_t m_count = 0;
  uint16_t m_width = 0xFFFF;
  uint16_t m_height = 0xFFFF;
  int16_t m_frameTop = 0;
  QVRect m_content{0, 0, 0, 0};
  uint16_t m_frame[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t m_frameAlpha = 0;
  uint16_t m_backgroundColour = 0;
  uint8_t m_backgroundAlpha = 0;
  uint16_t m_titleFont = 0xFFFF;
  uint8_t m_titleAlpha = 0;
  uint16_t m_titleStringId = 0xFFFF;
  // Walks in progress over this (root) handler's tree, changes of its lists, and the nodes
  // removed during a walk.
  uint32_t m_walkDepth = 0;
  uint32_t m_mutations = 0;
  QVFGadgetNode* m_removed = nullptr;
};
