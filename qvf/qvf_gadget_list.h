// CQVFGadgetList: a scrolling list whose rows are gadgets of their own (labels, graphics,
// buttons, check boxes, sliders, web addresses), one row per call, kept in an inner gadget
// handler. Rows share one height (the tallest row's, at least a minimum) and are drawn one
// under the other in a filled, framed box, with an optional scroll bar. One row is the cursor
// row (Up, Down, the stylus; highlighted while the list has the focus); keys go to its
// gadget; Enter, or a release that no row gadget takes, activates it: it is marked and control
// event 9 is posted with the row's index, id and gadget. Events the row gadgets post reach the
// list's form as well, with the row gadget's id.
//
// The rows need a form to post to: the list holds a form part (a member of kind 8 whose parent
// is the list) that owns the inner handler (a root handler); the form part passes every event
// it receives on through the list's enclosing handler. Each row is placed at its band (moveTo)
// before it is drawn, ticked, or given a key or a pen event.
#pragma once

#include <cstdint>

#include "qvf/qvf_form.h"
#include "qvf/qvf_gadget.h"
#include "qvf/qvf_gadget_scroll.h"

class CQVFGadgetList;
class CQVFGadgetHandler;
struct QVFGadgetNode;

class CQVFListFormPart : public CQVFForm {
 public:
  explicit CQVFListFormPart(CQVFGadgetList* list);
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event) override;
  void setClient(const QVRect& r) { m_clientRect = r; }
  void setGadgets(CQVFGadgetHandler* handler) { m_gadgets = handler; }
  // The rows see their form active while the list's form is.
  void followActive(bool active) { m_suspendCount = active ? 0 : 1; }

 private:
  CQVFGadgetList* m_list;
};

class CQVFGadgetList : public CQVFGadget {
 public:
  static constexpr const char* kTypeName = "gdtLst";
  static constexpr uint16_t kNone = 0xFFFF;

  // A look of the check-box, button and slider rows.
  struct Look3 {
    uint16_t left, middle, right;
    uint8_t alpha;
  };

  CQVFGadgetList();
  ~CQVFGadgetList() override;

  // The base state only: a restored form fills its lists again.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  void draw(const QVRect& screen, uint8_t alpha) override;
  void drawFocus(const QVRect&, uint8_t) override {}
  // -9 when the inner handler cannot be made.
  [[nodiscard]] QVStatus initialise(const CQVFGadgetDesc* desc) override;
  [[nodiscard]] QVStatus handleKey(uint16_t key, uint8_t flag) override;
  [[nodiscard]] QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;
  void update() override;
  void layout() override;
  void setValue(uint32_t) override {}
  uint32_t getValue() override { return 0; }
  void setText(const WCHAR*) override {}
  const WCHAR* getText() override { return nullptr; }
  void replaceText(const WCHAR*, const WCHAR*) override {}
  CQVFGadget* getGadget() override { return this; }

  // Every control event of a row gadget, posted on unchanged to the list's form.
  [[nodiscard]] QVStatus onControl(const CQVFControlEvent& event);

  // Rows. Each is made through the application's factory of its kind; each call lays the list
  // out and answers the row gadget's status (-1 without such a factory).
  [[nodiscard]] QVStatus addLabelRow(uint16_t id, uint32_t alignment, uint16_t font, const WCHAR* text);
  [[nodiscard]] QVStatus addGraphicRow(uint16_t id, uint32_t alignment, uint16_t blob, uint8_t alpha);
  [[nodiscard]] QVStatus addButtonRow(uint16_t id, uint32_t alignment, const Look3& normal,
                                      const Look3& pressed, uint16_t font, const WCHAR* text,
                                      uint16_t minWidth);
  [[nodiscard]] QVStatus addCheckboxRow(uint16_t id, uint32_t alignment, uint16_t radioGroup, uint16_t off,
                                        uint16_t on, uint8_t alpha, uint16_t gap, uint16_t font,
                                        const WCHAR* text);
  [[nodiscard]] QVStatus addSliderRow(uint16_t id, uint32_t alignment, uint16_t track, uint16_t thumb,
                                      uint8_t alpha, uint8_t step);
  [[nodiscard]] QVStatus addURLRow(uint16_t id, uint32_t alignment, uint16_t font, uint8_t normalColour,
                                   uint8_t pressedColour, const WCHAR* caption, const WCHAR* address,
                                   const WCHAR* altText);
  // Any gadget as a row (taken, also on failure), with the list's common part filled in over
  // desc's: the id, the padding and focus look, no neighbours, the row's x by alignment.
  [[nodiscard]] QVStatus addRowGadget(CQVFGadgetDesc desc, CQVFGadget* gadget);

  void clearRows();
  void removeRow(uint16_t id);
  void removeRowAt(uint16_t index);
  // The activated row without an event (none for an index past the end / an absent id).
  void selectIndex(uint16_t index);
  void selectRow(uint16_t id);
  uint16_t selectedRowId() const;
  void setRowValue(uint16_t id, uint32_t value);
  void setRowText(uint16_t id, const WCHAR* text);
  void replaceRowText(uint16_t id, const WCHAR* token, const WCHAR* replacement);
  uint32_t getRowValue(uint16_t id) const;
  const WCHAR* getRowText(uint16_t id) const;
  CQVFGadget* getRowGadget(uint16_t id) const;
  void setRowValueAt(uint16_t index, uint32_t value);
  void setRowTextAt(uint16_t index, const WCHAR* text);
  void replaceRowTextAt(uint16_t index, const WCHAR* token, const WCHAR* replacement);
  uint32_t getRowValueAt(uint16_t index) const;
  const WCHAR* getRowTextAt(uint16_t index) const;
  CQVFGadget* getRowGadgetAt(uint16_t index) const;
  // Posts event 9 for the cursor row.
  void activate();

  uint16_t rowCount() const;
  uint16_t firstRow() const { return m_firstRow; }
  uint16_t cursorRow() const { return m_cursor; }
  uint16_t activatedRow() const { return m_activated; }
  uint16_t rowHeight() const { return m_rowHeight; }
  uint16_t visibleRows() const { return m_visibleRows; }
  uint16_t contentWidth() const { return m_contentWidth; }
  const QVFScrollBarGeometry& scrollBar() const { return m_bar; }
  CQVFGadgetHandler* rows() const { return m_inner; }
  CQVFListFormPart& formPart() { return m_form; }
  // The screen rectangle of the n-th visible row's band, and of the gadget placed in it
  // (centred: moved down by half the height it leaves free).
  QVRect bandRect(int32_t n) const;

 private:
  [[nodiscard]] QVStatus addMadeRow(const char* typeName, CQVFGadgetDesc& desc);
  // Places the inner handler so that the row gadget lies centred in the n-th visible band.
  void placeRow(const CQVFGadget* row, int32_t n);
  void placeCursorRow();
  void removeNode(uint16_t index);
  void placeScrollBar();
  void pullCursorIntoView();
  void releaseArrows();
  bool hasScrollBar() const { return (m_flags & 2) != 0; }

  CQVFListFormPart m_form;
  CQVFGadgetHandler* m_inner = nullptr;  // owned by the form part
  uint8_t m_flags = 0;
  uint16_t m_width = 0, m_height = 0;
  uint16_t m_minRowHeight = 0xFFFF;
  uint16_t m_rowHeight = 1;
  uint16_t m_visibleRows = 0;
  uint16_t m_rowXOffset = 0;
  uint16_t m_contentWidth = 0;
  uint16_t m_rowYOffset = 1;
  QVFScrollBarGeometry m_bar;
  uint16_t m_firstRow = 0;
  uint16_t m_cursor = kNone;
  uint16_t m_activated = kNone;
  uint16_t m_frameColour = 0;
  uint8_t m_frameAlpha = 255;
  uint16_t m_backgroundColour = 0;
  uint8_t m_backgroundAlpha = 255;
  uint16_t m_highlightColour = 0;
  uint16_t m_highlightAlpha = 255;
  QVFScrollLook m_look{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0};
  uint8_t m_upHeld = 0, m_downHeld = 0;
};

// The factory of the application's list ("gdtLst").
CQVFObject* QVFCreateGadgetList();
