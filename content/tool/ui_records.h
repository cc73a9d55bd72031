// Writers of the framework's form records ('aFRM', with their gadget records) and menu records
// ('aMNU'). A record is a handful of fixed parts plus tables of fields; each table lists its
// fields in byte order with their kind and construction value, so a test of any layer can
// make a record field by field by name and the packing tool reads and writes its JSON from
// the same tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vzpack {

constexpr uint16_t kUiNone = 0xFFFF;

// What a field holds; it decides the field's width and how its JSON reads.
enum class UiKind : uint8_t {
  U8,
  Char,  // u8 character code
  U16,
  U32,
  Alpha,       // u8 opacity
  Blob,        // u16 blob id, 0xFFFF none
  Font,        // u16 bitmap-font base id, 0xFFFF none
  String,      // u16 string id, 0xFFFF none
  Ref,         // u16 gadget, command or menu id, 0xFFFF none
  Colour,      // three bytes red, green, blue (value 0xRRGGBB)
  Layout,      // u16 layout-table index, always looked up
  LayoutAuto,  // u16 layout-table index, 0xFFFF = fitted ("auto")
  LayoutNone,  // u16 layout-table index, 0xFFFF = none
  Enum8,       // u8 by name
  Flags8,      // u8 bits by name
  Flags16,     // u16 bits by name
};

struct UiName {
  const char* name;
  uint32_t value;
};

struct UiField {
  const char* name;  // the JSON key
  UiKind kind;
  uint8_t count;  // > 1: an array of that many values
  uint32_t initial;
  const UiName* names = nullptr;  // Enum8 and Flags: terminated by a null name
};

// One table of fields; values are kept flat, each field taking `count` slots.
struct UiFieldSet {
  const UiField* fields;
  size_t count;
  size_t byteSize() const;
  size_t valueCount() const;
  // The index of a field's first value; -1 for an unknown name.
  int slot(const char* name) const;
};

size_t UiKindWidth(UiKind kind);

// A record part: its table and its values (the construction values until set).
struct UiPart {
  const UiFieldSet* set = nullptr;
  std::vector<uint32_t> values;

  UiPart() = default;
  explicit UiPart(const UiFieldSet* s);
  // Sets value `index` of a named field; false for an unknown name or index.
  bool put(const char* name, uint32_t value, size_t index = 0);
  uint32_t get(const char* name, size_t index = 0) const;
  // Appends the fields' bytes (none for a part without a table).
  void write(std::vector<uint8_t>* out) const;
};

// Gadget record types.
enum UiGadgetType : uint8_t {
  kGadgetButton = 1,
  kGadgetSlider,
  kGadgetLabel,
  kGadgetCheckBox,
  kGadgetTextEntry,
  kGadgetKeyboard,
  kGadgetGraphic,
  kGadgetWebAddress,
  kGadgetList,
  kGadgetTimer,
  kGadgetScrollText,
  kGadgetTable,
  kGadgetSpinner,
  kGadgetGroup,
  kGadgetDivider,
};

// Position specials of an unanchored axis.
constexpr uint16_t kPosHalfWidth = 0xFFF1, kPosFullWidth = 0xFFF2, kPosHalfHeight = 0xFFF1,
                   kPosFullHeight = 0xFFF4;

// One axis of a gadget's position as the record holds it.
struct UiPosition {
  uint8_t mode = 0;  // bit 7 anchored; low four bits the anchor alignment
  uint16_t anchorId = 0;
  uint16_t value = 235;  // layout index, or a special when unanchored
};

struct UiGadget {
  uint16_t id = 0;
  uint8_t type = 0;
  UiPosition x, y;
  uint8_t align = 0;                                              // own alignment: 0 left, 1 centre, 2 right
  uint16_t neighbours[4] = {kUiNone, kUiNone, kUiNone, kUiNone};  // up, right, down, left
  UiPart part;                                                    // the type part's fixed fields
  std::vector<UiPart> entries;                                    // keyboard keys, table columns
  std::vector<UiGadget> children;                                 // group members
};

// The type part of a gadget type, null for a type outside 1..15; the keyboard's key and the
// table's column.
const UiFieldSet* UiGadgetFields(uint8_t type);
const UiFieldSet& UiKeyboardKeyFields();
const UiFieldSet& UiTableColumnFields();
// A gadget of the type with every field at its construction value.
UiGadget UiNewGadget(uint8_t type, uint16_t id);
void UiWriteGadget(const UiGadget& g, std::vector<uint8_t>* out);

// Form flags.
constexpr uint16_t kFormHasData = 0x0001, kFormFixed = 0x0002, kFormFullScreen = 0x0007;
constexpr size_t kFullScreenBlockSize = 45;

struct UiForm {
  UiPart head;  // offsets 0 to 42 (frame to menu id)
  uint16_t flags = 0;
  std::vector<uint8_t> data;  // the data block, written when flag bit 0 is set
  uint16_t padding = kUiNone;
  uint16_t focus = kUiNone;
  std::vector<UiGadget> gadgets;
};
const UiFieldSet& UiFormFields();
// The full-screen core's block: its head (title bar and background) and each title button.
const UiFieldSet& UiFullScreenFields();
const UiFieldSet& UiTitleButtonFields();
struct UiFullScreen {
  UiPart head;
  bool hasButton[2] = {false, false};
  UiPart button[2];  // left, right
};
UiForm UiNewForm();
UiFullScreen UiNewFullScreen();
// The 45 bytes; an absent button is 20 zero bytes.
std::vector<uint8_t> UiWriteFullScreen(const UiFullScreen& f);
std::vector<uint8_t> UiWriteForm(const UiForm& f);

// Menu kinds.
enum UiMenuKind : uint8_t { kMenuSoftKeys = 0, kMenuBar, kMenuPopup, kMenuButtonBar, kMenuFullScreen };
// Item flags.
constexpr uint16_t kItemNotTitle = 0x0001, kItemSeparator = 0x0002, kItemSubmenu = 0x0004,
                   kItemMarker = 0x0008, kItemDisabled = 0x0100, kItemHidden = 0x0200;
constexpr uint8_t kSoftKeySubmenu = 0x02;

struct UiMenu {
  uint8_t kind = 0;
  uint8_t placement = 0;
  UiPart head;                // after kind and placement, before the item count
  std::vector<UiPart> items;  // kind 0: exactly the left and the right soft key
};
// Null for a kind above 4.
const UiFieldSet* UiMenuHeadFields(uint8_t kind);
const UiFieldSet* UiMenuItemFields(uint8_t kind);
UiMenu UiNewMenu(uint8_t kind);  // kind 0 with both keys absent
std::vector<uint8_t> UiWriteMenu(const UiMenu& m);

}  // namespace vzpack
