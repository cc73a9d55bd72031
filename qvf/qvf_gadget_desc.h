// How a gadget is described to it when it is made: CQVFGadgetAnchor (one axis of a position)
// and CQVFGadgetDesc, a common part every gadget reads (id, anchors, alignment, the form's
// padding and focus look, neighbours) and a type part that only its own kind reads. The
// form-record parsers of the gadget handler fill descriptions; the game fills them itself for
// gadgets it adds at run time (type 16).
#pragma once

#include <cstdint>

#include "platform/qv_wintypes.h"

// Form-record gadget types.
enum QVFGadgetRecordType : uint32_t {
  QVFGADGET_NONE = 0,
  QVFGADGET_BUTTON = 1,
  QVFGADGET_SLIDER = 2,
  QVFGADGET_LABEL = 3,
  QVFGADGET_CHECKBOX = 4,
  QVFGADGET_TEXTENTRY = 5,
  QVFGADGET_KEYBOARD = 6,
  QVFGADGET_GRAPHIC = 7,
  QVFGADGET_URL = 8,
  QVFGADGET_LIST = 9,
  QVFGADGET_TIMER = 10,
  QVFGADGET_SCROLLTEXT = 11,
  QVFGADGET_TABLE = 12,
  QVFGADGET_SPINNER = 13,
  QVFGADGET_GROUP = 14,
  QVFGADGET_DIVIDER = 15,
  QVFGADGET_CUSTOM = 16,  // the game's own kinds, never in a record
};

// The type name (as registered in the application's factory list) of the gadget a record type
// makes, or null for a type that makes none (0, 14, 16 and above).
const char* QVFGadgetTypeName(uint32_t recordType);

// Anchor alignments: x 1 the followed gadget's centre, 2 its right edge, else its left edge;
// y 1 its middle, 4 its bottom, else its top.
enum : uint8_t {
  QVFANCHOR_START = 0,
  QVFANCHOR_CENTRE = 1,
  QVFANCHOR_RIGHT = 2,
  QVFANCHOR_BOTTOM = 4,
};

struct CQVFGadgetAnchor {
  int16_t position = 0;  // unanchored: the position; anchored: the resolved position
  uint8_t anchored = 0;
  uint16_t anchorId = 0xFFFF;
  uint8_t alignment = 0;
  int16_t offset = 0;  // added to the followed point
};

// Three-piece looks (left, middle, right blob ids; 0xFFFF none).
struct QVFPieces3 {
  uint16_t left, middle, right;
};

// Texts are borrowed for the call: the gadget copies what it keeps. Layout values are already
// pixels (0xFFFF where a field keeps "none" or "automatic").
struct QVFButtonDesc {
  const WCHAR* caption;
  QVFPieces3 normal, pressed, focused;
  uint8_t normalAlpha, pressedAlpha, focusedAlpha;
  uint16_t font;
  uint16_t minWidth;
};
struct QVFSliderDesc {
  uint16_t track, focusedTrack, thumb;
  uint8_t alpha, focusedAlpha, step;
};
struct QVFLabelDesc {
  const WCHAR* text;
  uint16_t width, height, font;
};
struct QVFCheckBoxDesc {
  const WCHAR* label;
  uint16_t radioGroup;
  uint16_t normalOff, normalOn, focusedOff, focusedOn;
  uint8_t normalAlpha, focusedAlpha;
  uint16_t width, height, gap, font;
  uint8_t style;
};
struct QVFTextEntryDesc {
  const WCHAR* text;
  uint16_t maxLength, width;
  QVFPieces3 normal, focused;
  uint8_t normalAlpha, focusedAlpha;
  uint16_t font, caret;
  uint8_t filter;
};
// One key of an on-screen keyboard.
struct QVFKeyboardKey {
  uint8_t column, row;
  uint8_t character, shifted;  // shifted 0 = the same as the character
  uint16_t normalImage, focusedImage, pressedImage;
  uint8_t normalAlpha, focusedAlpha, pressedAlpha;
};
struct QVFKeyboardDesc {
  uint8_t columns, rows;
  uint16_t cellWidth, cellHeight, font;
  uint8_t keyCount;
  // keyCount keys, borrowed for the call: the keyboard copies them.
  const QVFKeyboardKey* keys;
};
struct QVFGraphicDesc {
  uint16_t blob;
  uint8_t alpha;
  uint16_t width, height;
};
struct QVFUrlDesc {
  uint16_t font, width;
  uint16_t normalColour, focusedColour, pressedColour;  // colour-table indexes; 0xFFFF none
  const WCHAR* caption;
  const WCHAR* address;
  const WCHAR* altText;
};
// The scroll bar look that lists, scrolling texts and tables share.
struct QVFScrollLook {
  uint16_t upArrow, upArrowPressed, downArrow, downArrowPressed;
  uint8_t arrowAlpha;
  uint16_t trackColour;
  uint8_t trackAlpha;
  uint16_t thumbColour;
  uint8_t thumbAlpha;
};
struct QVFListDesc {
  uint8_t flags;
  uint16_t width, height;
  uint16_t frameColour;
  uint8_t frameAlpha;
  uint16_t backgroundColour;
  uint8_t backgroundAlpha;
  uint16_t highlightColour;
  uint16_t highlightAlpha;
  uint16_t minRowHeight;
  QVFScrollLook scroll;
};
struct QVFTimerDesc {
  uint8_t direction;
  const WCHAR* token;
  const WCHAR* templ;
  uint32_t startValue;  // seconds
  uint16_t width, height, font;
};
struct QVFScrollTextDesc {
  const WCHAR* text;
  uint16_t width, height, font;
  uint16_t frameColour;
  uint8_t frameAlpha;
  uint16_t backgroundColour;
  uint8_t backgroundAlpha;
  QVFScrollLook scroll;
};
struct QVFTableDesc {
  uint16_t width, height;
  uint16_t frameColour;
  uint8_t frameAlpha;
  uint16_t backgroundColour;
  uint8_t backgroundAlpha;
  uint16_t highlightColour;
  uint8_t highlightAlpha;
  QVFScrollLook scroll;
  uint8_t flags;
  uint8_t columnCount;
  uint8_t visibleRows;
  uint16_t font;
  // columnCount x 3 bytes: flags, alignment, width in percent; borrowed (the table copies).
  const uint8_t* columns;
};
struct QVFSpinnerDesc {
  QVFButtonDesc button;
  uint8_t lastIndex;
};
struct QVFGroupDesc {
  uint16_t frame[8];
  uint8_t frameAlpha;
  uint16_t titleFont;
  uint8_t titleAlpha;
  uint16_t titleStringId;
  uint8_t backgroundAlpha;
  uint16_t backgroundColour;
  uint16_t width, height;  // 0xFFFF height: fit the children
};
struct QVFDividerDesc {
  uint16_t left, middle, right;
  uint8_t alpha;
};

struct CQVFGadgetDesc {
  uint16_t id = 0xFFFF;
  uint32_t type = QVFGADGET_NONE;
  CQVFGadgetAnchor x, y;
  uint32_t alignment = 0;  // own alignment: 0 left, 1 centre, 2 right
  int16_t padding = 0;
  uint16_t focusColour = 0;
  uint8_t focusAlpha = 127;
  uint16_t neighbours[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};  // up, right, down, left
  // The type part, by type.
  union Part {
    QVFButtonDesc button;
    QVFSliderDesc slider;
    QVFLabelDesc label;
    QVFCheckBoxDesc checkBox;
    QVFTextEntryDesc textEntry;
    QVFKeyboardDesc keyboard;
    QVFGraphicDesc graphic;
    QVFUrlDesc url;
    QVFListDesc list;
    QVFTimerDesc timer;
    QVFScrollTextDesc scrollText;
    QVFTableDesc table;
    QVFSpinnerDesc spinner;
    QVFGroupDesc group;
    QVFDividerDesc divider;
    const void* custom;  // type 16: the game's own part
  } part{};
};
