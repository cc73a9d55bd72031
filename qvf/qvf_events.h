// The event records that forms, gadgets and menus hand to the hooks of a form. They are built
// on the caller's stack and valid only during the call.
#pragma once

#include <cstdint>

class CQVFGadget;

// Pen event types.
enum QVFPenType : uint32_t {
  QVFPEN_UP = 0,
  QVFPEN_DOWN = 1,
  QVFPEN_MOVE = 2,
  QVFPEN_RIGHTDRAG = 16,  // a right-button drag passed on from the window
};

// A pen event in screen design units (not client-relative).
struct CQVFPenEvent {
  uint32_t type = 0;
  int16_t x = 0;
  int16_t y = 0;
};

// A key event: flag 1 is a virtual key (Enter 13, arrows 37..40, soft keys 112, 113), flag 0
// a character code.
struct CQVFKeyEvent {
  uint16_t key = 0;
  uint16_t parameter = 0;
  uint8_t flag = 0;
};

// The virtual keys the forms know by number.
enum QVFKeyCode : uint16_t {
  QVFKEY_TAB = 9,
  QVFKEY_ENTER = 13,
  QVFKEY_LEFT = 37,
  QVFKEY_UP = 38,
  QVFKEY_RIGHT = 39,
  QVFKEY_DOWN = 40,
  QVFKEY_SOFT1 = 112,
  QVFKEY_SOFT2 = 113,
  QVFKEY_MENU = 261,
  QVFKEY_BACKTAB = 0xA003,
};

enum QVFControlEventCode : uint32_t {
  QVFCONTROL_BUTTON = 1,     // a button (or a full-screen form's title button) was pressed
  QVFCONTROL_SLIDER = 2,     // sliderValue
  QVFCONTROL_CHECKBOX = 4,   // radioGroup, checkState
  QVFCONTROL_LISTROW = 9,    // listIndex, rowId, rowGadget
  QVFCONTROL_TIMER = 10,     // no data
  QVFCONTROL_TABLEROW = 12,  // tableRow
  QVFCONTROL_SPINNER = 13,   // spinnerIndex
};

// One flat record whose data fields are filled according to the code.
struct CQVFControlEvent {
  uint16_t id = 0xFFFF;  // the posting gadget's id, or a title button's command id
  uint32_t code = 0;
  uint8_t sliderValue = 0;
  uint16_t radioGroup = 0xFFFF;
  uint8_t checkState = 0;
  uint16_t listIndex = 0;
  uint16_t rowId = 0xFFFF;
  CQVFGadget* rowGadget = nullptr;
  uint16_t tableRow = 0;
  uint8_t spinnerIndex = 0;
};

enum QVFFormEventType : uint32_t {
  QVFFORM_OPENED = 0,  // payloadLength, payload: the rest of the record's data block
  QVFFORM_CLOSING = 1,
  QVFFORM_ACTIVATED = 2,
  QVFFORM_SUSPENDED = 3,
  QVFFORM_BEFOREDRAW = 4,
  QVFFORM_BEFORESAVE = 5,
  QVFFORM_AFTERSAVE = 6,
  QVFFORM_RESTOREBEGIN = 7,
  QVFFORM_RESTOREDONE = 8,
  QVFFORM_GADGETFOCUSED = 9,  // gadgetId
};

struct CQVFFormEvent {
  uint32_t type = 0;
  uint16_t gadgetId = 0xFFFF;
  uint16_t payloadLength = 0;
  const uint8_t* payload = nullptr;
};

enum QVFMenuEventCode : uint32_t {
  QVFMENU_SHOWN = 0,   // a menu was opened or shown
  QVFMENU_CHOSEN = 1,  // an item or a soft key was chosen: itemId
};

struct CQVFMenuEvent {
  uint16_t menuId = 0xFFFF;  // the 'aMNU' id of the menu
  uint32_t code = 0;
  uint16_t itemId = 0xFFFF;  // the chosen item's command id (code 1)
};
