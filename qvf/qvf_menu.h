// CQVFMenu: the base of the five menu kinds. It holds what every menu has (its 'aMNU' id, its
// rectangle, the services it draws with, whether it is shown, a fade level taken from every
// alpha it draws with) and does showing, hiding and the per-frame fade step. The kinds parse
// their records and do keys, pens, item flags and drawing. Menus are created, owned and
// deleted by their form's menu handler, which is their parent.
//
// Also here: the record's constants, the style the handler hands to every menu, the list item
// and header that the menu bar, the popup and the full-screen menu share, and the eight-piece
// frame.
#pragma once

#include <cstdint>
#include <memory>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"

class CQVFApplication;
class CQVFFontManager;
class CQVFForm;
class CQVFGraphics;
class CQVFMenuHandler;
class CQVFMetrics;
class CQVFResourceManager;

constexpr uint32_t QVF_MENU_RECORD_TYPE = QV_FOURCC('a', 'M', 'N', 'U');

enum QVFMenuType : uint8_t {
  QVFMENU_QUICK = 0,       // two soft keys
  QVFMENU_BAR = 1,         // a bar of titles with drop-downs
  QVFMENU_POPUP = 2,       // a framed vertical list
  QVFMENU_BARQUICK = 3,    // a strip of buttons
  QVFMENU_FULLSCREEN = 4,  // a settings-style list over the whole screen
};

// Placement bits of the record and of submenus.
enum : uint8_t {
  QVFPLACE_TOP = 0x01,
  QVFPLACE_BOTTOM = 0x02,
  QVFPLACE_LEFT = 0x04,
  QVFPLACE_RIGHT = 0x08,
};

// Item flags: the low byte from the record, the high byte runtime state.
enum : uint16_t {
  QVFITEM_NOTITLE = 0x0001,    // bar: not a title; button bar: an icon item
  QVFITEM_SEPARATOR = 0x0002,  // drawn as its picture, never selectable
  QVFITEM_SUBMENU = 0x0004,    // the item id is the 'aMNU' id of a submenu
  QVFITEM_MARKER = 0x0008,     // an on/off marker; bar: not a title
  QVFITEM_NOSELECTION = 0x0010,
  QVFITEM_SWITCH = 0x0020,    // with the marker: a sliding switch
  QVFITEM_NOCOLUMN = 0x0800,  // full-screen: no text column reserved
  QVFITEM_DISABLED = 0x0100,
  QVFITEM_HIDDEN = 0x0200,
  QVFITEM_ON = 0x0400,
};

constexpr uint16_t QVF_MENU_NONE = 0xFFFF;

// The style the menu handler gives every menu it opens: 17 words (see the handler).
struct QVFMenuStyle {
  uint16_t words[17];
};

// The eight frame pieces: top-left, top, top-right, right, bottom-right, bottom, bottom-left,
// left; the first 0xFFFF means no frame.
struct QVFMenuFrame {
  uint16_t blobs[8] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  uint16_t alpha = 0;
  bool present() const { return blobs[0] != 0xFFFF; }
};

// One 10-byte list item, with its label loaded and the full-screen menu's switch state.
struct QVFMenuItem {
  uint16_t id = 0;
  uint16_t labelId = 0xFFFF;
  uint16_t flags = 0;
  uint16_t onBlob = 0xFFFF;
  uint16_t offBlob = 0xFFFF;
  std::unique_ptr<WCHAR[]> label;  // null when the string is missing
  uint8_t pressed = 0;
  uint8_t dragging = 0;
  int16_t travel = 0;
  int16_t slideTicks = 0;
  int16_t knobOffset = 0;
};

// The 43-byte header of kinds 1, 2 and 4 and the items after it.
struct QVFMenuList {
  static constexpr size_t kHeaderSize = 43;
  static constexpr size_t kItemSize = 10;

  uint8_t placement = 0;
  uint8_t backgroundAlpha = 0;
  uint16_t backgroundColour = 0;
  uint8_t highlightAlpha = 0;
  uint16_t highlightColour = 0;
  uint8_t disabledAlpha = 0;
  uint16_t disabledColour = 0;
  uint16_t font = 0xFFFF;
  uint8_t textAlpha = 0;
  uint16_t disabledFont = 0xFFFF;
  uint8_t disabledTextAlpha = 0;
  QVFMenuFrame frame;
  uint16_t markerLeft = 0xFFFF;
  uint16_t markerRight = 0xFFFF;
  uint16_t count = 0;
  std::unique_ptr<QVFMenuItem[]> items;

  // Reads the header and the items: -10 when the record ends before them, -1 when the item
  // array cannot be allocated.
  [[nodiscard]] QVStatus read(QVByteReader record);

  // A list shown as rows has a row for every item that is not hidden. Whether the item can be
  // chosen (not a separator, disabled or hidden), its row, and the item of a row (-1 past the
  // last).
  bool rowSelectable(int32_t item) const;
  int32_t rowOfItem(int32_t item) const;
  int32_t itemOfRow(int32_t row) const;
};

class CQVFMenu : public CQVFObject {
 public:
  explicit CQVFMenu(CQVFObject* parent);
  ~CQVFMenu() override;

  // Binds the services and the id; the kinds then parse the record and lay themselves out at
  // (x, y) with the placement. Used for submenus.
  [[nodiscard]] virtual QVStatus load(uint16_t menuId, QVByteReader record, int16_t x, int16_t y,
                                      uint8_t placement);
  // As load, for a root menu: the kinds take the position from the record's placement.
  [[nodiscard]] virtual QVStatus create(uint16_t menuId, QVByteReader record);
  virtual void applyStyle(const QVFMenuStyle& style);
  // Replaces the high byte of every item with that id, keeps the low byte, lays out again.
  virtual void setItemFlags(uint16_t itemId, uint16_t flags) = 0;
  virtual void show(bool on);
  virtual uint8_t getType() const = 0;
  virtual void update();
  // 1 handled, 2 not.
  [[nodiscard]] virtual QVStatus handleKey(uint16_t code, uint8_t flag) = 0;
  // 1 handled, 2 outside (the handler closes the menu), 0 not handled.
  [[nodiscard]] virtual QVStatus handlePen(uint32_t type, int16_t x, int16_t y) = 0;
  virtual void updateItems();
  virtual void draw() = 0;

  void drawIfVisible();
  // Marks, or tests, the area the menu draws over: its rectangle (the full-screen menu's
  // dimming covers the whole screen).
  void markDirty();
  bool isDirty() const;

  uint16_t menuId() const { return m_menuId; }
  const QVRect& rect() const { return m_rect; }
  bool shown() const { return m_shown; }
  bool closing() const { return m_closing; }
  void setClosing() { m_closing = true; }
  int16_t fadeLevel() const { return m_fadeLevel; }
  void setFade(bool fading, int16_t level) {
    m_fading = fading;
    m_fadeLevel = level;
  }
  bool openedFromBar() const { return m_openedFromBar; }
  void setOpenedFromBar(bool on) { m_openedFromBar = on; }

 protected:
  virtual QVRect drawnArea() const { return m_rect; }
  CQVFForm* form() const;
  CQVFMenuHandler* handler() const;
  int16_t screenWidth() const;
  int16_t screenHeight() const;
  uint16_t blobWidth(uint16_t blob) const;
  uint16_t blobHeight(uint16_t blob) const;
  uint16_t fontHeight(uint16_t font) const;
  uint16_t fontMetric7(uint16_t font) const;
  uint16_t fontMetric8(uint16_t font) const;
  int32_t textWidth(const WCHAR* text, uint16_t font) const;
  // The owned text of a string id, or null when it is missing or empty.
  std::unique_ptr<WCHAR[]> loadText(uint16_t stringId) const;
  // Sends {menu id, code, item id} to the enclosing form.
  void notifyForm(uint32_t code, uint16_t itemId) const;

  // The configured alpha less the fade level, in signed arithmetic: 0 or less is not drawn.
  int32_t faded(int32_t alpha) const { return alpha - int32_t(m_fadeLevel); }
  static uint8_t ClampAlpha(int32_t alpha) { return uint8_t(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha); }
  void drawBlob(uint16_t blob, int32_t x, int32_t y, int32_t alpha) const;
  void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t colour, int32_t alpha) const;
  void drawText(const WCHAR* text, int32_t x, int32_t y, int32_t width, uint16_t align, uint16_t font,
                int32_t alpha) const;
  // Left cap, middle tiled up to the right cap, right cap, over width at (x, y).
  void drawThreePiece(const uint16_t pieces[3], int32_t x, int32_t y, int32_t width, int32_t alpha) const;

  // Frame margins: left, top, right, bottom.
  void frameMargins(const QVFMenuFrame& frame, int16_t margins[4]) const;
  void drawFrame(const QVFMenuFrame& frame, const QVRect& r, int32_t alpha) const;

  CQVFApplication* m_app = nullptr;
  CQVFGraphics* m_graphics = nullptr;
  CQVFResourceManager* m_resources = nullptr;
  CQVFFontManager* m_fonts = nullptr;
  CQVFMetrics* m_metrics = nullptr;
  uint16_t m_menuId = QVF_MENU_NONE;
  QVRect m_rect{0, 0, 0, 0};
  bool m_fading = false;
  int16_t m_fadeLevel = 255;
  bool m_shown = false;
  bool m_closing = false;
  bool m_openedFromBar = false;
};

// Steps from index from (the start or the end when negative) forward or back, wrapping, to
// the next index for which ok answers true; -1 when none does (also for a count of 0).
template <class Ok>
int32_t QVFMenuStep(int32_t count, int32_t from, bool forward, Ok ok) {
  if (count <= 0) return -1;
  int32_t i = from;
  for (int32_t n = 0; n < count; ++n) {
    if (i < 0 || i >= count)
      i = forward ? 0 : count - 1;
    else
      i = forward ? (i + 1) % count : (i + count - 1) % count;
    if (ok(i)) return i;
  }
  return -1;
}
