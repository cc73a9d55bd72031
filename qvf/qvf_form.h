// CQVFForm: the base of every screen and dialog. A form is described by an 'aFRM' record
// (frame pieces, title, colours, size, menu, flags and gadget records); open reads it and
// builds the form's core (its frame strategy), its gadget handler with every gadget, its
// title and its menu handler. The form routes the input the form handler gives it through
// its menus, its frame, its hooks and its gadgets, ticks once per frame, and draws itself
// where the update region says so. Game forms override the hooks and, where they keep state,
// serialise.
//
// The form cores live here too: CQVFFormCoreStandard (a dialog framed by eight tiled pieces
// with a title bar) and CQVFFormCoreIForm (full screen, a tiled background, a title bar with
// up to two title buttons that post control events).
#pragma once

#include <cstdint>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_events.h"
#include "qvf/qvf_gadget_desc.h"
#include "qvf/qvf_object.h"

class CQVFApplication;
class CQVFDatabase;
class CQVFFontManager;
class CQVFForm;
class CQVFGadget;
class CQVFGadgetHandler;
class CQVFGraphics;
class CQVFMenuHandler;
class CQVFResourceManager;

// The 'aFRM' record's fields before its data block.
constexpr uint32_t QVF_FORM_RECORD_TYPE = QV_FOURCC('a', 'F', 'R', 'M');
constexpr uint16_t QVF_FORM_FLAG_DATA = 0x0001;
constexpr uint16_t QVF_FORM_FLAG_NODRAG = 0x0002;
constexpr uint16_t QVF_FORM_FLAGS_FULLSCREEN = 0x0007;

class CQVFFormCore : public CQVFObject {
 public:
  explicit CQVFFormCore(CQVFForm* form);
  ~CQVFFormCore() override;

  // Client width and height from layout-table indexes.
  virtual void setSize(uint16_t widthIndex, uint16_t heightIndex) = 0;
  // The form record's data block: answers the bytes used, or a negative status when the
  // block is too short for the core.
  [[nodiscard]] virtual int32_t readExtra(QVByteReader block) = 0;
  virtual void drawFrame() = 0;
  // Places the form, frame, title and client rectangles.
  virtual void layout() = 0;
  virtual void measureTitle() = 0;
  // Pens the frame takes itself (title buttons): 1, or 2.
  virtual QVStatus handlePen(uint32_t type, int16_t x, int16_t y) = 0;

  CQVFForm* form() const { return m_form; }

 protected:
  CQVFForm* m_form;
};

class CQVFFormCoreStandard : public CQVFFormCore {
 public:
  explicit CQVFFormCoreStandard(CQVFForm* form) : CQVFFormCore(form) {}
  void setSize(uint16_t widthIndex, uint16_t heightIndex) override;
  [[nodiscard]] int32_t readExtra(QVByteReader) override { return 0; }
  void drawFrame() override;
  void layout() override;
  void measureTitle() override;
  QVStatus handlePen(uint32_t, int16_t, int16_t) override { return QVSTATUS_NOTHANDLED; }
};

class CQVFFormCoreIForm : public CQVFFormCore {
 public:
  static constexpr uint16_t kBlockSize = 45;

  struct TitleButton {
    uint8_t present = 0;
    uint16_t command = 0;
    uint16_t labelId = 0xFFFF;
    uint16_t font = 0xFFFF;
    uint8_t alpha = 0;
    uint16_t pieces[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};  // normal l/m/r, pressed l/m/r
    QVRect rect{0, 0, 0, 0};
    uint8_t pressed = 0;
    WCHAR* label = nullptr;  // owned, loaded at layout
  };

  explicit CQVFFormCoreIForm(CQVFForm* form) : CQVFFormCore(form) {}
  ~CQVFFormCoreIForm() override;
  void setSize(uint16_t widthIndex, uint16_t heightIndex) override;
  // The 45-byte block; -10 when shorter.
  [[nodiscard]] int32_t readExtra(QVByteReader block) override;
  void drawFrame() override;
  void layout() override;
  void measureTitle() override {}
  QVStatus handlePen(uint32_t type, int16_t x, int16_t y) override;

  const TitleButton& button(int index) const { return m_buttons[index & 1]; }
  uint16_t titlePiece() const { return m_titlePiece; }
  uint16_t backgroundPiece() const { return m_backgroundPiece; }

 private:
  void layoutTitleButton(TitleButton& button, bool right);
  void drawTitleButton(const TitleButton& button);

  uint16_t m_titlePiece = 0xFFFF;
  uint8_t m_titleAlpha = 0;
  uint16_t m_backgroundPiece = 0xFFFF;
  TitleButton m_buttons[2];
};

class CQVFForm : public CQVFObject {
 public:
  CQVFForm();
  ~CQVFForm() override;

  // The form's own state in a saved form (the base has none).
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  // Bytes of the form's part of a saved-form record: a counting pass over saveState.
  uint32_t serialisedSize(uint16_t version) override;

  // A raw block of the form's own state instead of serialise (0: none).
  virtual uint16_t customStateSize();
  [[nodiscard]] virtual QVStatus saveCustomState(uint8_t* buffer, uint16_t size, uint16_t position,
                                                 CQVFDatabase* database);
  [[nodiscard]] virtual QVStatus loadCustomState(uint8_t* buffer, uint16_t size, uint16_t position,
                                                 CQVFDatabase* database);
  // Reads the 'aFRM' record and builds the form. -5 without the record, -50 without an
  // application, -9 without memory, -10 for a damaged record.
  [[nodiscard]] virtual QVStatus open(uint16_t formId, uint32_t parameter);
  virtual QVStatus tick();
  virtual QVStatus setActive(bool on);
  virtual QVStatus handleKey(uint16_t key, uint16_t parameter, uint8_t flag);
  virtual QVStatus handlePen(uint32_t type, int16_t x, int16_t y);
  virtual QVStatus handleText(const WCHAR* text);
  // The hooks (1 handled, 2 not; the base answers 2).
  virtual QVStatus onControl(const CQVFControlEvent& event);
  virtual QVStatus onKey(const CQVFKeyEvent& event);
  virtual QVStatus onPen(const CQVFPenEvent& event);
  virtual QVStatus onFormEvent(const CQVFFormEvent& event);
  virtual QVStatus onMenu(const CQVFMenuEvent& event);
  virtual QVStatus onTick();
  virtual QVStatus onDrawBackground();
  virtual QVStatus onDrawOverlay();
  virtual QVStatus requestClose();

  // Marks for redraw and sets the closing flag; the form handler removes it at its tick.
  void close();
  void invalidate();
  bool isActive() const;
  void suspend();
  void resume();
  void setTitle(const WCHAR* text);
  void setTitleById(uint16_t stringId);
  const WCHAR* getTitle() const { return m_title; }
  void setMenuId(uint16_t menuId);
  uint16_t menuId() const { return m_menuId; }
  void closeMenus();
  void moveBy(int16_t dx, int16_t dy, bool clamp);
  void centre();
  void fitHeight();
  // The top-down preparation pass and the bottom-up drawing pass of the form handler.
  void prepareDraw();
  void draw();

  CQVFGadget* getGadget(uint16_t id) const;
  const WCHAR* getGadgetText(uint16_t id) const;
  void setGadgetValue(uint16_t id, uint32_t value);
  void setGadgetText(uint16_t id, const WCHAR* text);
  void replaceGadgetText(uint16_t id, const WCHAR* token, const WCHAR* replacement);
  [[nodiscard]] QVStatus removeGadget(uint16_t id);
  uint32_t getGadgetValue(uint16_t id) const;
  QVRect getGadgetRect(uint16_t id) const;
  uint16_t getGadgetNeighbour(uint16_t id, uint16_t direction) const;
  void setGadgetAnchors(uint16_t id, const CQVFGadgetAnchor& x, const CQVFGadgetAnchor& y);
  void selectInGroup(uint16_t radioGroup, uint16_t chosenId);
  void setGadgetVisible(uint16_t id, bool on);
  bool isGadgetVisible(uint16_t id) const;
  bool isKeyInputFree() const;
  bool isDirty() const;
  void setBackgroundColour(uint16_t colour);
  // Drawing relative to the client origin.
  void fillRect(const QVRect& r, uint16_t flags, uint8_t alpha, uint16_t colour);
  void gradientFill(const QVRect& r, uint16_t flags, uint8_t alpha, uint16_t top, uint16_t bottom);
  void frameClient(const QVRect& r, int16_t thickness, uint8_t alpha, uint16_t colour);
  void markClientDirty(const QVRect& r);
  bool isClientDirty(const QVRect& r) const;
  // Text in a bitmap font at (x, y) from the client origin, aligned over width.
  void drawTextAt(const WCHAR* text, int16_t x, int16_t y, uint16_t font, int32_t width, uint16_t align,
                  uint8_t alpha);
  void destroyMenus();
  void setMenuItemFlags(uint16_t itemId, uint16_t flags);
  void toggleMenu();

  // The form's part of a saved-form record: the gadget handler's state, the menu id, the open
  // parameter, then the form's own state. restoreState retries a -1 at lower versions.
  [[nodiscard]] QVStatus saveState(QVStream* stream, CQVFDatabase* database);
  [[nodiscard]] QVStatus restoreState(QVStream* stream, CQVFDatabase* database);

  // Posts a control event as from a gadget of the form (the title buttons use it).
  QVStatus postControl(const CQVFControlEvent& event) { return onControl(event); }
  QVStatus sendFormEvent(uint32_t type);

  uint16_t formId() const { return m_formId; }
  uint8_t isClosing() const { return m_closing; }
  void setClosingFlag() { m_closing = 1; }
  uint8_t suspendCount() const { return m_suspendCount; }
  uint32_t openParameter() const { return m_openParameter; }
  uint8_t isDragging() const { return m_dragging; }
  uint8_t restoreAnyLanguage() const { return m_restoreAnyLanguage; }
  uint8_t autoHeight() const { return m_autoHeight; }
  uint16_t flags() const { return m_flags; }
  uint8_t backgroundAlpha() const { return m_backgroundAlpha; }
  uint16_t backgroundColour() const { return m_backgroundColour; }
  int16_t gadgetPadding() const { return m_gadgetPadding; }
  const QVRect& formRect() const { return m_formRect; }
  const QVRect& titleRect() const { return m_titleRect; }
  const QVRect& frameRect() const { return m_frameRect; }
  const QVRect& clientRect() const { return m_clientRect; }
  CQVFFormCore* core() const { return m_core; }
  CQVFGadgetHandler* gadgets() const { return m_gadgets; }
  CQVFMenuHandler* menus() const { return m_menus; }
  CQVFGraphics* graphics() const { return m_graphics; }
  CQVFFontManager* fonts() const { return m_fonts; }
  CQVFResourceManager* resources() const { return m_resources; }
  CQVFApplication* application() const;

 protected:
  friend class CQVFFormCore;
  friend class CQVFFormCoreStandard;
  friend class CQVFFormCoreIForm;

  // Builds the root menu of the menu id (a failed id waits for the next setMenuId).
  void rebuildMenus(bool showRoot);
  // Lays the gadget handler at the client origin (unanchored) and lays it out.
  void anchorGadgets();

  CQVFFormCore* m_core = nullptr;  // owned
  uint16_t m_formId = 0xFFFF;
  uint8_t m_closing = 0;
  uint8_t m_suspendCount = 1;
  uint32_t m_openParameter = 0;
  WCHAR* m_title = nullptr;  // owned
  uint8_t m_dragging = 0;
  int16_t m_lastPenX = 0, m_lastPenY = 0;
  uint16_t m_framePieces[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t m_frameAlpha = 255;
  uint16_t m_titleBarPieces[3] = {0xFFFF, 0xFFFF, 0xFFFF};
  uint8_t m_titleBarAlpha = 255;
  uint16_t m_titleFont = 0xFFFF;
  uint8_t m_titleAlpha = 255;
  uint16_t m_backgroundColour = 0;
  uint8_t m_backgroundAlpha = 255;
  uint16_t m_focusColour = 0;
  uint8_t m_focusAlpha = 255;
  int16_t m_gadgetPadding = 0;
  uint8_t m_restoreAnyLanguage = 0;
  uint8_t m_autoHeight = 0;
  uint16_t m_flags = 0;
  CQVFGraphics* m_graphics = nullptr;
  CQVFResourceManager* m_resources = nullptr;
  CQVFFontManager* m_fonts = nullptr;
  uint16_t m_menuId = 0xFFFF;
  uint16_t m_failedMenuId = 0xFFFF;        // a root menu that could not be opened
  CQVFMenuHandler* m_menus = nullptr;      // owned
  CQVFGadgetHandler* m_gadgets = nullptr;  // owned
  QVRect m_formRect{0, 0, 0, 0};
  QVRect m_titleRect{0, 0, 0, 0};
  QVRect m_frameRect{0, 0, 0, 0};
  QVRect m_clientRect{0, 0, 0, 0};
};
