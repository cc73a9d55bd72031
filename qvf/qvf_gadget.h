// CQVFGadget: the base of every widget, of the gadget handler and of the game's own gadgets:
// identity, the services it draws with, a position of two anchors resolved against other
// gadgets, its rectangle, alignment, padding and focus look, four neighbour ids for focus
// navigation, a value, a text and visibility; and the virtual operations through which the
// handler draws, feeds, lays out, serialises and queries it.
#pragma once

#include <cstdint>
#include <memory>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_events.h"
#include "qvf/qvf_gadget_desc.h"
#include "qvf/qvf_object.h"

class CQVFApplication;
class CQVFFontManager;
class CQVFGadgetHandler;
class CQVFGraphics;
class CQVFResourceManager;

// Focus directions, in the order of the neighbour ids.
enum QVFDirection : uint16_t { QVFDIR_UP = 0, QVFDIR_RIGHT = 1, QVFDIR_DOWN = 2, QVFDIR_LEFT = 3 };

class CQVFGadget : public CQVFObject {
 public:
  CQVFGadget();
  explicit CQVFGadget(CQVFObject* parent);
  ~CQVFGadget() override;

  // The visible flag (from stream version 3; an older stream leaves the gadget visible).
  // Widgets write their own fields first and then call this; a cut record's failure reaches
  // the caller.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;

  // Draws at the screen rectangle (the gadget's rectangle moved to the screen) with an alpha
  // 0..255. Every gadget provides it; the base draws nothing.
  virtual void draw(const QVRect& screen, uint8_t alpha);
  // Fills the screen rectangle, where dirty, with the focus colour at the focus alpha.
  virtual void drawFocus(const QVRect& screen, uint8_t alpha);
  // Binds the gadget to its handler, application and services (the parent must be set).
  // Widgets call it first, then copy their part of the description (which may be null).
  [[nodiscard]] virtual QVStatus initialise(const CQVFGadgetDesc* desc);
  // Input answers 1 (taken) or 2. Pen coordinates are relative to the enclosing handler's
  // content origin.
  [[nodiscard]] virtual QVStatus handleKey(uint16_t key, uint8_t flag);
  [[nodiscard]] virtual QVStatus handlePen(uint32_t type, int16_t x, int16_t y);
  [[nodiscard]] virtual QVStatus handleText(const WCHAR* text);
  // Once per frame.
  virtual void update();
  // Resolves the anchors; widgets then size themselves and place their rectangle.
  virtual void layout();
  // Another gadget of the form was removed: neighbour chains close over the gap and anchors
  // to it are taken over.
  virtual void onGadgetRemoved(uint16_t removedId, const uint16_t neighbours[4],
                               const CQVFGadgetAnchor& xAnchor, const CQVFGadgetAnchor& yAnchor);
  virtual bool acceptsFocus();
  virtual void setValue(uint32_t value);
  virtual uint32_t getValue();
  // Replaces the text with a copy (null clears); no redraw.
  virtual void setText(const WCHAR* text);
  virtual const WCHAR* getText();
  // Replaces the first occurrence of the token in the text.
  virtual void replaceText(const WCHAR* token, const WCHAR* replacement);
  // The widget object itself (null in the base).
  virtual CQVFGadget* getGadget();
  // A font id for buttons, check boxes, labels and timers; nothing in the base.
  virtual void setAttribute(uint32_t attribute);
  // A key typed on hardware keys, as the form's on-screen keyboard would have it (upper case
  // while its shift or caps lock is on). Only the keyboard gadget changes it.
  virtual uint16_t translateKey(uint16_t key, uint8_t flag);

  // The screen rectangle: the enclosing handler's screen content rectangle (the root
  // handler's own content rectangle for a gadget without one) moved by the gadget's x, y.
  QVRect screenRect() const;
  // Focus first (when focused), then the gadget.
  void drawInto(uint8_t alpha);
  void markDirty() const;
  bool isDirty() const;
  const QVRect& getRect() const { return m_rect; }
  void setAnchors(const CQVFGadgetAnchor& x, const CQVFGadgetAnchor& y);
  // On: form event 9 with the id; both: mark dirty and set the flag.
  void setFocused(bool on);
  bool isFocused() const { return m_focused != 0; }
  uint16_t neighbour(uint16_t direction) const { return direction < 4 ? m_neighbours[direction] : 0xFFFF; }
  void setNeighbour(uint16_t direction, uint16_t id) {
    if (direction < 4) m_neighbours[direction] = id;
  }

  uint16_t id() const { return m_id; }
  void setId(uint16_t id) { m_id = id; }
  uint16_t radioGroup() const { return m_radioGroup; }
  bool focusable() const { return m_focusable != 0; }
  bool visible() const { return m_visible != 0; }
  void setVisibleFlag(bool on) { m_visible = on ? 1 : 0; }
  const CQVFGadgetAnchor& xAnchor() const { return m_xAnchor; }
  const CQVFGadgetAnchor& yAnchor() const { return m_yAnchor; }
  uint32_t alignment() const { return m_alignment; }
  int16_t padding() const { return m_padding; }
  CQVFGadgetHandler* enclosingHandler() const { return m_enclosing; }
  CQVFGadgetHandler* rootHandler() const { return m_root; }
  CQVFApplication* application() const { return m_application; }
  CQVFGraphics* graphics() const { return m_graphics; }
  CQVFFontManager* fonts() const { return m_fonts; }
  CQVFResourceManager* resources() const { return m_resourceManager; }

 protected:
  // Copies the common part of a description (id, anchors, alignment, padding, focus look,
  // neighbours) into the fields; widgets call it from their initialise.
  void takeCommon(const CQVFGadgetDesc& desc);
  // Posts a control event to the form (through the enclosing handlers); 2 without a handler.
  [[nodiscard]] QVStatus postEvent(CQVFControlEvent* event);
  // The handler whose content origin the rectangle is relative to (enclosing, else root).
  CQVFGadgetHandler* originHandler() const;
  // The text of a string resource, terminated; null when it is empty, missing or memory runs out.
  std::unique_ptr<WCHAR[]> loadString(uint32_t stringId) const;

  CQVFApplication* m_application = nullptr;
  CQVFGadgetHandler* m_root = nullptr;
  CQVFGadgetHandler* m_enclosing = nullptr;
  CQVFGraphics* m_graphics = nullptr;
  CQVFFontManager* m_fonts = nullptr;
  CQVFResourceManager* m_resourceManager = nullptr;
  uint16_t m_id = 0xFFFF;
  uint16_t m_radioGroup = 0xFFFF;
  uint8_t m_focusable = 0;
  CQVFGadgetAnchor m_xAnchor, m_yAnchor;
  QVRect m_rect{0, 0, 0, 0};
  uint32_t m_alignment = 0;
  int16_t m_padding = 0;
  uint16_t m_focusColour = 0;
  uint8_t m_focusAlpha = 127;
  uint8_t m_focused = 0;
  uint32_t m_value = 0;
  WCHAR* m_text = nullptr;  // owned
  uint16_t m_neighbours[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t m_visible = 1;
};

// An owned copy of a text (null for null or on no memory); free with delete[].
WCHAR* QVFCopyText(const WCHAR* text);
