// The field tables and byte writers of form and menu records (see ui_records.h). All
// numbers are big-endian. A field starts at the widget's own value at construction; a size
// of 0 there is the layout entry that is 0 in every table (235).
#include "content/tool/ui_records.h"

#include <cstring>

namespace vzpack {

namespace {

// Describes gadget, form and menu records as tables of named fields and turns filled-in parts into
// record bytes. A table row gives a field's name, kind, repeat count and starting value. A UiPart
// pairs a pointer to such a table with a flat vector of values in the same order, so one table
// drives construction, lookup by name and writing. A caller gets a record from a UiNew function,
// changes its parts with put, and passes it to a UiWrite function, which joins heads, counts and
// nested parts. The bytes carry no field names, so reordering, inserting or resizing a row changes
// the record format.
constexpr uint32_t N = kUiNone;
// Layout fields hold the number of a layout entry, not a size, so a plain 0 would pick entry 0
// instead of a zero size.
constexpr uint32_t kZeroEntry = 235;

// Takes the row count from the array itself, so a new row is counted without further edits. The
// argument must be the array, not a pointer to it, or sizeof would measure the pointer.
#define SET(table) \
  UiFieldSet { table, sizeof(table) / sizeof(table[0]) }

// Name tables are handed to a field as a bare pointer with no length, so each must end with the
// null name.
const UiName kAlignNames[] = {{"left", 0}, {"centre", 1}, {"right", 2}, {nullptr, 0}};
const UiName kScrollFlags[] = {{"scrollBar", 0x02}, {nullptr, 0}};

// Takes 27 bytes from 15 values: each "Pieces" field is three two-byte blobs in a row, so
// "pressedPieces" starts at value 5, not 3.
constexpr UiField kButton[] = {
    {"caption", UiKind::String, 1, N},       {"normalPieces", UiKind::Blob, 3, N},
    {"normalAlpha", UiKind::Alpha, 1, 255},  {"pressedPieces", UiKind::Blob, 3, N},
    {"pressedAlpha", UiKind::Alpha, 1, 255}, {"focusedPieces", UiKind::Blob, 3, N},
    {"focusedAlpha", UiKind::Alpha, 1, 255}, {"font", UiKind::Font, 1, N},
    {"minWidth", UiKind::LayoutNone, 1, N},
};
constexpr UiField kSlider[] = {
    {"track", UiKind::Blob, 1, N},        {"alpha", UiKind::Alpha, 1, 255},
    {"focusedTrack", UiKind::Blob, 1, N}, {"focusedAlpha", UiKind::Alpha, 1, 255},
    {"thumb", UiKind::Blob, 1, N},        {"step", UiKind::U8, 1, 25},
};
constexpr UiField kLabel[] = {
    {"text", UiKind::String, 1, N},
    {"width", UiKind::LayoutAuto, 1, kZeroEntry},
    {"height", UiKind::LayoutAuto, 1, kZeroEntry},
    {"font", UiKind::Font, 1, N},
};
// The number beside each name is what the record stores, so names may be moved within the list but
// their numbers must stay.
const UiName kCheckStyles[] = {{"box", 0}, {"switch", 1}, {nullptr, 0}};
const UiField kCheckBox[] = {
    {"label", UiKind::String, 1, N},
    {"radioGroup", UiKind::Ref, 1, N},
    {"normalOff", UiKind::Blob, 1, N},
    {"normalOn", UiKind::Blob, 1, N},
    {"normalAlpha", UiKind::Alpha, 1, 255},
    {"focusedOff", UiKind::Blob, 1, N},
    {"focusedOn", UiKind::Blob, 1, N},
    {"focusedAlpha", UiKind::Alpha, 1, 255},
    {"gap", UiKind::LayoutNone, 1, N},
    {"width", UiKind::LayoutAuto, 1, kZeroEntry},
    {"height", UiKind::LayoutAuto, 1, kZeroEntry},
    {"font", UiKind::Font, 1, N},
    {"style", UiKind::Enum8, 1, 0, kCheckStyles},
};
// The bits combine: letters with digits is stored as 0x03.
const UiName kFilterFlags[] = {
    {"letters", 0x01}, {"digits", 0x02}, {"glyphs", 0x04}, {"keepCase", 0x08}, {nullptr, 0}};
const UiField kTextEntry[] = {
    {"text", UiKind::String, 1, N},
    {"maxLength", UiKind::U16, 1, 0},
    {"width", UiKind::Layout, 1, kZeroEntry},
    {"normalPieces", UiKind::Blob, 3, N},
    {"normalAlpha", UiKind::Alpha, 1, 255},
    {"focusedPieces", UiKind::Blob, 3, N},
    {"focusedAlpha", UiKind::Alpha, 1, 255},
    {"caret", UiKind::Blob, 1, N},
    {"filter", UiKind::Flags8, 1, 0, kFilterFlags},
    {"font", UiKind::Font, 1, N},
};
// Holds just the grid. The keys are separate parts built on kKey, kept in the gadget's entries and
// written after these fields with a count.
constexpr UiField kKeyboard[] = {
    {"columns", UiKind::U8, 1, 0},
    {"rows", UiKind::U8, 1, 0},
    {"cellWidth", UiKind::Layout, 1, kZeroEntry},
    {"cellHeight", UiKind::Layout, 1, kZeroEntry},
    {"font", UiKind::Font, 1, N},
};
// One key of a keyboard gadget, 13 bytes. It names its own column and row, so its cell doesn't
// depend on its place among the entries.
constexpr UiField kKey[] = {
    {"column", UiKind::U8, 1, 0},         {"row", UiKind::U8, 1, 0},
    {"char", UiKind::Char, 1, 0},         {"shiftChar", UiKind::Char, 1, 0},
    {"normalImage", UiKind::Blob, 1, N},  {"normalAlpha", UiKind::Alpha, 1, 255},
    {"focusedImage", UiKind::Blob, 1, N}, {"focusedAlpha", UiKind::Alpha, 1, 255},
    {"pressedImage", UiKind::Blob, 1, N}, {"pressedAlpha", UiKind::Alpha, 1, 255},
};
// The sizes start at N, not at kZeroEntry as in kLabel, so a graphic whose size was never set does
// not come out with the zero entry.
constexpr UiField kGraphic[] = {
    {"blob", UiKind::Blob, 1, N},
    {"alpha", UiKind::Alpha, 1, 255},
    {"width", UiKind::LayoutAuto, 1, N},
    {"height", UiKind::LayoutAuto, 1, N},
};
constexpr UiField kWebAddress[] = {
    {"width", UiKind::LayoutAuto, 1, N},     {"font", UiKind::Font, 1, N},
    {"normalColour", UiKind::Colour, 1, 0},  {"focusedColour", UiKind::Colour, 1, 0},
    {"pressedColour", UiKind::Colour, 1, 0}, {"caption", UiKind::String, 1, N},
    {"address", UiKind::String, 1, N},       {"altText", UiKind::String, 1, N},
};
const UiField kList[] = {
    {"width", UiKind::Layout, 1, kZeroEntry},
    {"height", UiKind::Layout, 1, kZeroEntry},
    {"frameAlpha", UiKind::Alpha, 1, 255},
    {"frameColour", UiKind::Colour, 1, 0},
    {"backgroundAlpha", UiKind::Alpha, 1, 255},
    {"backgroundColour", UiKind::Colour, 1, 0},
    {"highlightAlpha", UiKind::Alpha, 1, 255},
    {"highlightColour", UiKind::Colour, 1, 0},
    {"flags", UiKind::Flags8, 1, 0, kScrollFlags},
    {"minRowHeight", UiKind::LayoutNone, 1, N},
    {"upArrow", UiKind::Blob, 1, N},
    {"upArrowPressed", UiKind::Blob, 1, N},
    {"downArrow", UiKind::Blob, 1, N},
    {"downArrowPressed", UiKind::Blob, 1, N},
    {"arrowAlpha", UiKind::Alpha, 1, 255},
    {"trackAlpha", UiKind::Alpha, 1, 255},
    {"trackColour", UiKind::Colour, 1, 0},
    {"thumbAlpha", UiKind::Alpha, 1, 255},
    {"thumbColour", UiKind::Colour, 1, 0},
};
const UiName kDirections[] = {{"down", 0}, {"up", 1}, {nullptr, 0}};
// "start" is a U32, the one four-byte field in these tables; the whole part takes 15 bytes.
const UiField kTimer[] = {
    {"width", UiKind::LayoutAuto, 1, kZeroEntry},
    {"height", UiKind::LayoutAuto, 1, kZeroEntry},
    {"font", UiKind::Font, 1, N},
    {"start", UiKind::U32, 1, 0},
    {"direction", UiKind::Enum8, 1, 0, kDirections},
    {"token", UiKind::String, 1, N},
    {"template", UiKind::String, 1, N},
};
// The alphas start at 0 here, while the fields of the same names in kList start at 255. Rows
// copied between the two tables need their starting values checked.
constexpr UiField kScrollText[] = {
    {"text", UiKind::String, 1, N},
    {"width", UiKind::LayoutAuto, 1, kZeroEntry},
    {"height", UiKind::LayoutAuto, 1, kZeroEntry},
    {"font", UiKind::Font, 1, N},
    {"frameAlpha", UiKind::Alpha, 1, 0},
    {"frameColour", UiKind::Colour, 1, 0},
    {"backgroundAlpha", UiKind::Alpha, 1, 0},
    {"backgroundColour", UiKind::Colour, 1, 0},
    {"upArrow", UiKind::Blob, 1, N},
    {"upArrowPressed", UiKind::Blob, 1, N},
    {"downArrow", UiKind::Blob, 1, N},
    {"downArrowPressed", UiKind::Blob, 1, N},
    {"arrowAlpha", UiKind::Alpha, 1, 0},
    {"trackAlpha", UiKind::Alpha, 1, 0},
    {"trackColour", UiKind::Colour, 1, 0},
    {"thumbAlpha", UiKind::Alpha, 1, 0},
    {"thumbColour", UiKind::Colour, 1, 0},
};
// The arrow blobs and the font start at 0 instead of N, and the scroll bar alphas at 0, while the
// frame, background and highlight alphas start at 255. The columns are not in this table: they are
// entries built on kColumn.
const UiField kTable[] = {
    {"width", UiKind::Layout, 1, kZeroEntry},
    {"height", UiKind::LayoutAuto, 1, kZeroEntry},
    {"frameAlpha", UiKind::Alpha, 1, 255},
    {"frameColour", UiKind::Colour, 1, 0},
    {"backgroundAlpha", UiKind::Alpha, 1, 255},
    {"backgroundColour", UiKind::Colour, 1, 0},
    {"highlightAlpha", UiKind::Alpha, 1, 255},
    {"highlightColour", UiKind::Colour, 1, 0},
    {"upArrow", UiKind::Blob, 1, 0},
    {"upArrowPressed", UiKind::Blob, 1, 0},
    {"downArrow", UiKind::Blob, 1, 0},
    {"downArrowPressed", UiKind::Blob, 1, 0},
    {"arrowAlpha", UiKind::Alpha, 1, 0},
    {"trackAlpha", UiKind::Alpha, 1, 0},
    {"trackColour", UiKind::Colour, 1, 0},
    {"thumbAlpha", UiKind::Alpha, 1, 0},
    {"thumbColour", UiKind::Colour, 1, 0},
    {"flags", UiKind::Flags8, 1, 0, kScrollFlags},
    {"visibleRows", UiKind::U8, 1, 1},
    {"font", UiKind::Font, 1, 0},
};
const UiName kColumnFlags[] = {{"image", 0x01}, {nullptr, 0}};
// One column of a table gadget, three bytes; its width is a plain byte, not a layout entry.
const UiField kColumn[] = {
    {"width", UiKind::U8, 1, 0},
    {"align", UiKind::Enum8, 1, 0, kAlignNames},
    {"flags", UiKind::Flags8, 1, 0, kColumnFlags},
};
// The same rows as kButton in the same order, with one byte added at the end, which makes 28
// bytes.
constexpr UiField kSpinner[] = {
    {"caption", UiKind::String, 1, N},       {"normalPieces", UiKind::Blob, 3, N},
    {"normalAlpha", UiKind::Alpha, 1, 255},  {"pressedPieces", UiKind::Blob, 3, N},
    {"pressedAlpha", UiKind::Alpha, 1, 255}, {"focusedPieces", UiKind::Blob, 3, N},
    {"focusedAlpha", UiKind::Alpha, 1, 255}, {"font", UiKind::Font, 1, N},
    {"minWidth", UiKind::LayoutNone, 1, N},  {"lastIndex", UiKind::U8, 1, 0},
};
// The alphas start at 0, unlike those of kForm. The group's children are whole gadgets written
// after these fields.
constexpr UiField kGroup[] = {
    {"framePieces", UiKind::Blob, 8, N},
    {"frameAlpha", UiKind::Alpha, 1, 0},
    {"titleFont", UiKind::Font, 1, N},
    {"titleAlpha", UiKind::Alpha, 1, 0},
    {"title", UiKind::String, 1, N},
    {"backgroundAlpha", UiKind::Alpha, 1, 0},
    {"backgroundColour", UiKind::Colour, 1, 0},
    {"width", UiKind::LayoutAuto, 1, N},
    {"height", UiKind::LayoutAuto, 1, N},
};
constexpr UiField kDivider[] = {
    {"left", UiKind::Blob, 1, N},
    {"middle", UiKind::Blob, 1, N},
    {"right", UiKind::Blob, 1, N},
    {"alpha", UiKind::Alpha, 1, 255},
};

// The order is the gadget type number: type 1 is the first set and type 15 the last.
// UiGadgetFields indexes by it, so a new set goes at the end, together with a higher limit there.
const UiFieldSet kGadgetSets[] = {
    SET(kButton),     SET(kSlider),  SET(kLabel),      SET(kCheckBox), SET(kTextEntry),
    SET(kKeyboard),   SET(kGraphic), SET(kWebAddress), SET(kList),     SET(kTimer),
    SET(kScrollText), SET(kTable),   SET(kSpinner),    SET(kGroup),    SET(kDivider),
};
const UiFieldSet kKeySet = SET(kKey);
const UiFieldSet kColumnSet = SET(kColumn);

// Takes 43 bytes, which puts the form's flags word at offset 43 of the record.
constexpr UiField kForm[] = {
    {"framePieces", UiKind::Blob, 8, N},
    {"frameAlpha", UiKind::Alpha, 1, 255},
    {"titleBarPieces", UiKind::Blob, 3, N},
    {"titleBarAlpha", UiKind::Alpha, 1, 255},
    {"titleFont", UiKind::Font, 1, N},
    {"titleAlpha", UiKind::Alpha, 1, 255},
    {"title", UiKind::String, 1, N},
    {"backgroundAlpha", UiKind::Alpha, 1, 255},
    {"backgroundColour", UiKind::Colour, 1, 0},
    {"focusAlpha", UiKind::Alpha, 1, 255},
    {"focusColour", UiKind::Colour, 1, 0},
    {"clientWidth", UiKind::Layout, 1, kZeroEntry},
    {"clientHeight", UiKind::LayoutAuto, 1, kZeroEntry},
    {"menu", UiKind::Ref, 1, N},
};
const UiFieldSet kFormSet = SET(kForm);

// Five bytes, written ahead of the two title button blocks.
constexpr UiField kFullScreen[] = {
    {"titleBar", UiKind::Blob, 1, N},
    {"titleBarAlpha", UiKind::Alpha, 1, 255},
    {"background", UiKind::Blob, 1, N},
};
// 19 bytes. UiWriteFullScreen puts a presence byte before each one, so a button occupies 20.
constexpr UiField kTitleButton[] = {
    {"command", UiKind::Ref, 1, N},   {"label", UiKind::String, 1, N}, {"font", UiKind::Font, 1, N},
    {"alpha", UiKind::Alpha, 1, 255}, {"pieces", UiKind::Blob, 3, N},  {"pressedPieces", UiKind::Blob, 3, N},
};
const UiFieldSet kFullScreenSet = SET(kFullScreen);
const UiFieldSet kTitleButtonSet = SET(kTitleButton);

// Menus. The soft-key menu's head is its font; its two keys are its items.
constexpr UiField kSoftKeyHead[] = {{"font", UiKind::Font, 1, N}};
const UiName kSoftKeyFlags[] = {{"submenu", kSoftKeySubmenu}, {nullptr, 0}};
// 11 bytes a key. A soft-key menu has two of them and stores no count.
const UiField kSoftKey[] = {
    {"label", UiKind::String, 1, N},
    {"command", UiKind::Ref, 1, N},
    {"flags", UiKind::Flags8, 1, 0, kSoftKeyFlags},
    {"pressedBlob", UiKind::Blob, 1, N},
    {"pressedAlpha", UiKind::Alpha, 1, 255},
    {"normalBlob", UiKind::Blob, 1, N},
    {"normalAlpha", UiKind::Alpha, 1, 255},
};
// Shared by the menu bar, popup and full-screen kinds. disabledAlpha starts at 0 while the other
// alphas start at 255.
constexpr UiField kListHead[] = {
    {"backgroundAlpha", UiKind::Alpha, 1, 255},
    {"backgroundColour", UiKind::Colour, 1, 0},
    {"highlightAlpha", UiKind::Alpha, 1, 255},
    {"highlightColour", UiKind::Colour, 1, 0},
    {"disabledAlpha", UiKind::Alpha, 1, 0},
    {"disabledColour", UiKind::Colour, 1, 0},
    {"font", UiKind::Font, 1, N},
    {"textAlpha", UiKind::Alpha, 1, 255},
    {"disabledFont", UiKind::Font, 1, N},
    {"disabledTextAlpha", UiKind::Alpha, 1, 255},
    {"framePieces", UiKind::Blob, 8, N},
    {"frameAlpha", UiKind::Alpha, 1, 255},
    {"leftMarker", UiKind::Blob, 1, N},
    {"rightMarker", UiKind::Blob, 1, N},
};
// The bits reach 0x0800, which is why the item's flags field is Flags16 and takes two bytes.
const UiName kItemFlags[] = {{"notTitle", kItemNotTitle},
                             {"separator", kItemSeparator},
                             {"submenu", kItemSubmenu},
                             {"marker", kItemMarker},
                             {"noSelection", 0x0010},
                             {"switch", 0x0020},
                             {"disabled", kItemDisabled},
                             {"hidden", kItemHidden},
                             {"on", 0x0400},
                             {"noTextColumn", 0x0800},
                             {nullptr, 0}};
const UiField kListItem[] = {
    {"id", UiKind::Ref, 1, N},
    {"label", UiKind::String, 1, N},
    {"flags", UiKind::Flags16, 1, 0, kItemFlags},
    {"onMarker", UiKind::Blob, 1, N},
    {"offMarker", UiKind::Blob, 1, N},
};
constexpr UiField kBarHead[] = {
    {"backgroundAlpha", UiKind::Alpha, 1, 255}, {"background", UiKind::Blob, 1, N},
    {"selectionAlpha", UiKind::Alpha, 1, 255},  {"selection", UiKind::Blob, 1, N},
    {"iconGap", UiKind::LayoutNone, 1, N},      {"disabledAlphaReduction", UiKind::U8, 1, 0},
};
// The same names and bits as kItemFlags except for the first entry, which here is "icon". Keep the
// shared ones in step when either table changes.
const UiName kBarItemFlags[] = {{"icon", 0x0001},
                                {"separator", kItemSeparator},
                                {"submenu", kItemSubmenu},
                                {"marker", kItemMarker},
                                {"noSelection", 0x0010},
                                {"switch", 0x0020},
                                {"disabled", kItemDisabled},
                                {"hidden", kItemHidden},
                                {"on", 0x0400},
                                {"noTextColumn", 0x0800},
                                {nullptr, 0}};
// 26 bytes an item against 10 for kListItem, since a button bar item carries its own font, alphas
// and background pieces.
const UiField kBarItem[] = {
    {"id", UiKind::Ref, 1, N},
    {"label", UiKind::String, 1, N},
    {"flags", UiKind::Flags16, 1, 0, kBarItemFlags},
    {"icon", UiKind::Blob, 1, N},
    {"iconAlpha", UiKind::Alpha, 1, 255},
    {"font", UiKind::Font, 1, N},
    {"labelAlpha", UiKind::Alpha, 1, 255},
    {"pieces", UiKind::Blob, 3, N},
    {"backgroundAlpha", UiKind::Alpha, 1, 255},
    {"pressedPieces", UiKind::Blob, 3, N},
    {"pressedAlpha", UiKind::Alpha, 1, 255},
};
const UiFieldSet kSoftKeyHeadSet = SET(kSoftKeyHead), kSoftKeySet = SET(kSoftKey),
                 kListHeadSet = SET(kListHead), kListItemSet = SET(kListItem), kBarHeadSet = SET(kBarHead),
                 kBarItemSet = SET(kBarItem);

#undef SET

// High byte first: 0x1234 goes out as 12 34.
void PutU16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(uint8_t(v >> 8));
  out->push_back(uint8_t(v));
}

// Five bytes an axis, whatever the mode: the anchor id is written even when the mode has no use
// for it, so the fields after it stay at fixed offsets.
void WritePosition(const UiPosition& p, std::vector<uint8_t>* out) {
  out->push_back(p.mode);
  PutU16(out, p.anchorId);
  PutU16(out, p.value);
}

}  // namespace

// The one place that sets how many bytes a kind takes; byteSize and write both rely on it. Kinds
// not listed, such as strings, blobs, fonts, references and layout entries, fall to two bytes, so
// a new kind of another width needs its own case.
size_t UiKindWidth(UiKind kind) {
  switch (kind) {
    case UiKind::U8:
    case UiKind::Char:
    case UiKind::Alpha:
    case UiKind::Enum8:
    case UiKind::Flags8: return 1;
    case UiKind::U32: return 4;
    case UiKind::Colour: return 3;
    default: return 2;
  }
}

// Repeated fields count once per repeat: kFullScreen gives 2 + 1 + 2 = 5, and kTitleButton 6 + 1 +
// 6 + 6 = 19.
size_t UiFieldSet::byteSize() const {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) n += UiKindWidth(fields[i].kind) * fields[i].count;
  return n;
}

// The length of a part's value vector, which differs from the row count when a field repeats:
// kTitleButton has 6 rows and 10 values.
size_t UiFieldSet::valueCount() const {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) n += fields[i].count;
  return n;
}

// Gives the index of the field's first value in UiPart's vector, not a byte offset or row number.
// It adds up the repeats of the rows before it: "focusedPieces" in kButton is 1 + 3 + 1 + 3 + 1 =
// 9.
int UiFieldSet::slot(const char* name) const {
  int at = 0;
  for (size_t i = 0; i < count; ++i) {
    if (std::strcmp(fields[i].name, name) == 0) return at;
    at += fields[i].count;
  }
  // -1 can't be mistaken for a slot, as 0 is the first field.
  return -1;
}

// Lays out one value per repeat in table order, the layout that slot and write expect. The part
// keeps the pointer, so the set must outlive it, as the constant sets here do.
UiPart::UiPart(const UiFieldSet* s) : set(s) {
  for (size_t i = 0; i < s->count; ++i)
    for (uint8_t k = 0; k < s->fields[i].count; ++k) values.push_back(s->fields[i].initial);
}

// Changes nothing and returns false when the part has no set, the name is unknown or the index is
// beyond the field's repeats. The value is stored whole; write later cuts it to the field's width.
bool UiPart::put(const char* name, uint32_t value, size_t index) {
  const int at = set ? set->slot(name) : -1;
  if (at < 0) return false;
  // Without this check an index too large would land in the next field: "normalPieces" of kButton
  // starts at slot 1, so index 3 would overwrite normalAlpha at slot 4.
  for (size_t i = 0; i < set->count; ++i)
    if (std::strcmp(set->fields[i].name, name) == 0 && index >= set->fields[i].count) return false;
  values[size_t(at) + index] = value;
  return true;
}

// Returns 0 for an unknown name, a part without a set or an index past the last value, so a caller
// can't tell these from a stored 0.
uint32_t UiPart::get(const char* name, size_t index) const {
  const int at = set ? set->slot(name) : -1;
  return at < 0 || size_t(at) + index >= values.size() ? 0 : values[size_t(at) + index];
}

// Walks the table and the values together, v moving on once per repeat. Bytes are appended, so
// several parts can be written to one vector; a part without a set adds nothing.
void UiPart::write(std::vector<uint8_t>* out) const {
  if (!set) return;
  size_t v = 0;
  for (size_t i = 0; i < set->count; ++i) {
    const UiField& f = set->fields[i];
    for (uint8_t k = 0; k < f.count; ++k, ++v) {
      const uint32_t x = values[v];
      switch (UiKindWidth(f.kind)) {
        case 1: out->push_back(uint8_t(x)); break;
        case 2: PutU16(out, uint16_t(x)); break;
        // A colour is the low 24 bits, high byte first: 0x112233 goes out as 11 22 33, and the top
        // byte is dropped.
        case 3:
          out->push_back(uint8_t(x >> 16));
          out->push_back(uint8_t(x >> 8));
          out->push_back(uint8_t(x));
          break;
        // The remaining width is four; a kind of a new width would land here and needs a case of
        // its own.
        default:
          PutU16(out, uint16_t(x >> 16));
          PutU16(out, uint16_t(x));
          break;
      }
    }
  }
}

// Types are numbered from 1, so type 4 gives kGadgetSets[3], the check box. Type 0 and types above
// 15 give null, which callers must check.
const UiFieldSet* UiGadgetFields(uint8_t type) {
  return type >= 1 && type <= 15 ? &kGadgetSets[type - 1] : nullptr;
}
const UiFieldSet& UiKeyboardKeyFields() { return kKeySet; }
const UiFieldSet& UiTableColumnFields() { return kColumnSet; }

// An unknown type still gives a gadget, but its part gets no set from here. Entries and children
// are left for the caller to add.
UiGadget UiNewGadget(uint8_t type, uint16_t id) {
  UiGadget g;
  g.id = id;
  g.type = type;
  if (const UiFieldSet* s = UiGadgetFields(type)) g.part = UiPart(s);
  return g;
}

// Id, type, both positions, alignment and neighbours come first for each type, then the type's own
// fields, then any nested parts. A reader needs the type to know what follows.
void UiWriteGadget(const UiGadget& g, std::vector<uint8_t>* out) {
  PutU16(out, g.id);
  out->push_back(g.type);
  WritePosition(g.x, out);
  WritePosition(g.y, out);
  out->push_back(g.align);
  for (uint16_t n : g.neighbours) PutU16(out, n);
  if (g.part.set) g.part.write(out);
  if (g.type == kGadgetKeyboard || g.type == kGadgetTable) {
    // The count is a single byte, so a keyboard or table can hold at most 255 entries; 256 would
    // be written as 0.
    out->push_back(uint8_t(g.entries.size()));
    // Entries carry no type of their own, so they must be built on kKeySet for a keyboard and
    // kColumnSet for a table.
    for (const UiPart& e : g.entries) e.write(out);
  } else if (g.type == kGadgetGroup) {
    // Unlike entries, children have a two-byte count and are complete gadget records, so this
    // calls itself and a group may hold further groups.
    PutU16(out, uint16_t(g.children.size()));
    for (const UiGadget& c : g.children) UiWriteGadget(c, out);
  }
}

const UiFieldSet& UiFormFields() { return kFormSet; }
const UiFieldSet& UiFullScreenFields() { return kFullScreenSet; }
const UiFieldSet& UiTitleButtonFields() { return kTitleButtonSet; }

UiForm UiNewForm() {
  UiForm f;
  f.head = UiPart(&kFormSet);
  return f;
}

// Both buttons get their fields at once, so a caller can fill one in with put, but hasButton
// decides whether it is written.
UiFullScreen UiNewFullScreen() {
  UiFullScreen f;
  f.head = UiPart(&kFullScreenSet);
  f.button[0] = UiPart(&kTitleButtonSet);
  f.button[1] = UiPart(&kTitleButtonSet);
  return f;
}

// The result has a fixed length, 5 + 2 * (1 + 19) = 45 bytes, with or without buttons.
std::vector<uint8_t> UiWriteFullScreen(const UiFullScreen& f) {
  std::vector<uint8_t> out;
  f.head.write(&out);
  for (int b = 0; b < 2; ++b) {
    if (f.hasButton[b]) {
      out.push_back(1);
      f.button[b].write(&out);
    } else {
      // An absent button still takes its 20 bytes, a zero presence byte and 19 zeros. Leaving them
      // out would shift the second button and whatever follows the block.
      out.insert(out.end(), 1 + kTitleButtonSet.byteSize(), 0);
    }
  }
  return out;
}

// With no data block and no gadgets a form is 43 + 4 * 2 = 51 bytes: the head, then flags,
// padding, focus and a gadget count of 0.
std::vector<uint8_t> UiWriteForm(const UiForm& f) {
  std::vector<uint8_t> out;
  f.head.write(&out);
  PutU16(&out, f.flags);
  // The flag, not the vector, decides: data without the flag is left out, and the flag with empty
  // data writes a length of 0. The length is two bytes, so a block may hold at most 65535.
  if (f.flags & kFormHasData) {
    PutU16(&out, uint16_t(f.data.size()));
    out.insert(out.end(), f.data.begin(), f.data.end());
  }
  PutU16(&out, f.padding);
  PutU16(&out, f.focus);
  PutU16(&out, uint16_t(f.gadgets.size()));
  for (const UiGadget& g : f.gadgets) UiWriteGadget(g, &out);
  return out;
}

// Three of the kinds share one head, and UiMenuItemFields groups them the same way. The two
// switches must agree, since a record's head and items are both chosen by its kind byte.
const UiFieldSet* UiMenuHeadFields(uint8_t kind) {
  switch (kind) {
    case kMenuSoftKeys: return &kSoftKeyHeadSet;
    case kMenuBar:
    case kMenuPopup:
    case kMenuFullScreen: return &kListHeadSet;
    case kMenuButtonBar: return &kBarHeadSet;
    default: return nullptr;
  }
}

const UiFieldSet* UiMenuItemFields(uint8_t kind) {
  switch (kind) {
    case kMenuSoftKeys: return &kSoftKeySet;
    case kMenuBar:
    case kMenuPopup:
    case kMenuFullScreen: return &kListItemSet;
    case kMenuButtonBar: return &kBarItemSet;
    default: return nullptr;
  }
}

// A soft-key menu starts with both its keys, as its record needs them; the other kinds get no
// items here. An unknown kind gets no head fields.
UiMenu UiNewMenu(uint8_t kind) {
  UiMenu m;
  m.kind = kind;
  if (const UiFieldSet* h = UiMenuHeadFields(kind)) m.head = UiPart(h);
  if (kind == kMenuSoftKeys) m.items = {UiPart(&kSoftKeySet), UiPart(&kSoftKeySet)};
  return m;
}

std::vector<uint8_t> UiWriteMenu(const UiMenu& m) {
  std::vector<uint8_t> out;
  out.push_back(m.kind);
  out.push_back(m.placement);
  if (m.head.set) m.head.write(&out);
  // Soft-key records have no item count, so such a menu must hold exactly two items: 2 + 2 + 2 *
  // 11 = 26 bytes. For the other kinds a two-byte count comes before the items.
  if (m.kind != kMenuSoftKeys) PutU16(&out, uint16_t(m.items.size()));
  for (const UiPart& item : m.items) item.write(&out);
  return out;
}

}  // namespace vzpack
