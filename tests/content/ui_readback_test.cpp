// The packing tool's form and menu records read back by the runtime's own readers: one JSON
// item per gadget type (both cores, a full-screen block, nested groups) and per menu kind is
// turned into bytes by the tool, opened through the framework's form handler in an
// application of the framework's gadgets (each wrapped to keep the description it was given)
// and its menu handler, and every field the runtime read is compared with the item. The
// expected values come from the item and this file's own tables (layout entries, names,
// colours), not from either side's field tables, so a field that the writer puts where the
// reader does not look shows as a difference.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "content/tool/form_kinds.h"
#include "content/tool/menu_kinds.h"
#include "core/qv_blit.h"
#include "qvf/qvf_gadget_button.h"
#include "qvf/qvf_gadget_checkbox.h"
#include "qvf/qvf_gadget_divider.h"
#include "qvf/qvf_gadget_graphic.h"
#include "qvf/qvf_gadget_keyboard.h"
#include "qvf/qvf_gadget_label.h"
#include "qvf/qvf_gadget_list.h"
#include "qvf/qvf_gadget_scrolltext.h"
#include "qvf/qvf_gadget_sliderbar.h"
#include "qvf/qvf_gadget_spinner.h"
#include "qvf/qvf_gadget_table.h"
#include "qvf/qvf_gadget_textentry.h"
#include "qvf/qvf_gadget_timer.h"
#include "qvf/qvf_gadget_url.h"
#include "qvf/qvf_menu_bar.h"
#include "qvf/qvf_menu_bar_quick.h"
#include "qvf/qvf_menu_popup.h"
#include "qvf/qvf_menu_popup_fullscreen.h"
#include "qvf/qvf_menu_quick.h"
#include "tests/qvf/menu_test_env.h"

namespace {

using nlohmann::json;
using Bytes = std::vector<uint8_t>;

// Entry n is 3n + 1, so an index that reaches a gadget without being looked up shows; 235
// is 0 as in every table, 248-252 stand for font metrics, 253-255 are the screen.
const QVFLayoutTable kTable = [] {
  // Plain indices follow the rule, so index 2 gives 7 and index 67 gives 202. The largest value,
  // 742 at index 247, still fits an int16_t.
  QVFLayoutTable t{};
  for (int i = 0; i < 248; ++i) t.entries[i] = int16_t(3 * i + 1);
  // Must come after the loop, which has just put 706 here. The name "zero" relies on it, and so
  // does a gadget without an x or y.
  t.entries[235] = 0;
  // Lands on entries 248 to 255 in turn: 253 becomes 120, 254 becomes 320 and 255 becomes 240, so
  // the half width is really half of the width.
  const int16_t tail[8] = {8, 7, 6, 1, 10, 120, 320, 240};
  for (int i = 0; i < 8; ++i) t.entries[248 + i] = tail[i];
  return t;
}();

// The layout names the items use, with their entries.
const std::map<std::string, int> kEntryNames = {{"zero", 235},
                                                {"fontMetric8", 248},
                                                {"fontMetric7", 249},
                                                {"fontSpaceWidth", 250},
                                                {"fontCharSpacing", 251},
                                                {"fontLineHeight", 252},
                                                {"screenHalfWidth", 253},
                                                {"screenHeight", 254},
                                                {"screenWidth", 255}};

// Names of enumerations and flags as the items spell them.
const std::map<std::string, uint32_t> kNames = {
    {"left", 0},    {"centre", 1}, {"right", 2},  {"box", 0},      {"switch", 1},    {"down", 0}, {"up", 1},
    {"letters", 1}, {"digits", 2}, {"glyphs", 4}, {"keepCase", 8}, {"scrollBar", 2}, {"image", 1}};

// The strings the items name: (id, text).
const std::map<uint16_t, std::string> kStrings = {
    {10, "Go"},  {11, "Label text"}, {12, "Tick"},   {13, "abc"},  {14, "Site"}, {15, "http://a.example/"},
    {16, "Alt"}, {17, "%t"},         {18, "T %t s"}, {19, "Long"}, {20, "Spin"}, {21, "Group"}};

// Widens char by char without decoding, which is right for ASCII alone; the texts in kStrings keep
// to that.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// A null pointer becomes a marker text, since a u16string cannot be built from null.
// Capture::initialise then turns the marker into an empty text.
std::u16string Text(const WCHAR* t) { return t ? std::u16string(t) : u"<null>"; }

// What the description held when the gadget was made (texts copied while they lived).
struct Captured {
  // Good for the plain values. Texts, keys and columns are read from the copies below, because
  // what the description refers to need not outlive the initialise call.
  CQVFGadgetDesc desc;
  // The position has a meaning per gadget type, set by the switch in Capture::initialise and used
  // by the T entries in PartFields. For a web address 0 is the caption, 1 the address and 2 the
  // alternative text.
  std::vector<std::u16string> texts;
  std::vector<QVFKeyboardKey> keys;
  // Three bytes a column, in the order flags, alignment, width.
  std::vector<uint8_t> columns;
};
// Points at the running fixture's vector from SetUp to TearDown and is null otherwise, which turns
// capturing off. It is a global because the factory functions take no argument through which a
// gadget could be told where to record.
std::vector<Captured>* g_captured = nullptr;

// A framework gadget that keeps a copy of its description, then initialises as it is.
template <class G>
class Capture : public G {
 public:
  // Records first and hands over to the real gadget afterwards, so the copy shows the description
  // as it arrived, whatever the gadget does with it. A gadget whose own initialise then fails has
  // still been recorded.
  QVStatus initialise(const CQVFGadgetDesc* desc) override {
    if (desc && g_captured) {
      Captured c{*desc, {}, {}, {}};
      const CQVFGadgetDesc::Part& p = desc->part;
      // Reads just the part that belongs to the type. A type that has no texts, keys or columns,
      // such as a slider or a divider, falls to the default and is compared from the copied
      // description alone.
      switch (desc->type) {
        case QVFGADGET_BUTTON: c.texts = {Text(p.button.caption)}; break;
        case QVFGADGET_SPINNER: c.texts = {Text(p.spinner.button.caption)}; break;
        case QVFGADGET_LABEL: c.texts = {Text(p.label.text)}; break;
        case QVFGADGET_CHECKBOX: c.texts = {Text(p.checkBox.label)}; break;
        case QVFGADGET_TEXTENTRY: c.texts = {Text(p.textEntry.text)}; break;
        case QVFGADGET_URL: c.texts = {Text(p.url.caption), Text(p.url.address), Text(p.url.altText)}; break;
        case QVFGADGET_TIMER: c.texts = {Text(p.timer.token), Text(p.timer.templ)}; break;
        case QVFGADGET_SCROLLTEXT: c.texts = {Text(p.scrollText.text)}; break;
        // The count comes from the description itself; CheckGadgets later holds it against the
        // number of keys in the item.
        case QVFGADGET_KEYBOARD: c.keys.assign(p.keyboard.keys, p.keyboard.keys + p.keyboard.keyCount); break;
        case QVFGADGET_TABLE:
          // The columns are a flat byte array, so three columns mean nine bytes.
          c.columns.assign(p.table.columns, p.table.columns + 3 * p.table.columnCount);
          break;
        default: break;
      }
      // Null and empty texts are made equal here, because StringText gives an empty text for
      // "none" and the comparison should not depend on which of the two the reader chose.
      for (auto& t : c.texts)
        if (t == u"<null>") t.clear();
      g_captured->push_back(c);
    }
    return G::initialise(desc);
  }
};
// Each gadget class gets its own instance of this function, whose address fits the factory table.
// The nothrow form of new gives null when memory runs out, so no exception passes through the
// framework.
template <class G>
CQVFObject* Make() {
  return new (std::nothrow) Capture<G>;
}

// Maps the framework's gadget names to the capturing versions. The null pair marks the end, as the
// array is handed over as a bare pointer without a length. Groups have no entry, which is why they
// leave no Captured record and CheckGadgets treats them apart.
const QVFFactoryEntry kCapturing[] = {
    {"gdtButton", Make<CQVFGadgetButton>},
    {"gdtSpinner", Make<CQVFGadgetSpinner>},
    {"gdtChkBox", Make<CQVFGadgetCheckbox>},
    {"gdtGrphc", Make<CQVFGadgetGraphic>},
    {"gdtKybd", Make<CQVFGadgetKeyboard>},
    {"gdtLbl", Make<CQVFGadgetLabel>},
    {"gdtLst", Make<CQVFGadgetList>},
    {"gdtSdrbr", Make<CQVFGadgetSliderbar>},
    {"gdtTxtEnt", Make<CQVFGadgetTextEntry>},
    {"gdtTmr", Make<CQVFGadgetTimer>},
    {"gdtURL", Make<CQVFGadgetURL>},
    {"gdtSclTxt", Make<CQVFGadgetScrollText>},
    {"gdtTable", Make<CQVFGadgetTable>},
    {"gdtDvdr", Make<CQVFGadgetDivider>},
    {nullptr, nullptr},
};

// A form whose record fields the test can see.
class ReadForm : public vzmenu::MenuForm {
 public:
  using CQVFForm::m_focusAlpha;
  using CQVFForm::m_focusColour;
  using CQVFForm::m_frameAlpha;
  using CQVFForm::m_framePieces;
  using CQVFForm::m_titleAlpha;
  using CQVFForm::m_titleBarAlpha;
  using CQVFForm::m_titleBarPieces;
  using CQVFForm::m_titleFont;
  using MenuForm::MenuForm;
};

// ---- what the item says, in the runtime's terms ----------------------------------------------

// Menu placements and item flags, whose names mean other values elsewhere.
const std::map<std::string, uint32_t> kPlacements = {{"top", 1}, {"bottom", 2}, {"left", 4}, {"right", 8}};
// "notTitle" and "icon" share bit 1: the items of the list menus use the first name and those of
// the button bar the second, so the menu kind decides what the bit means.
const std::map<std::string, uint32_t> kItemFlags = {
    {"notTitle", 1}, {"icon", 1},         {"separator", 2},      {"submenu", 4},
    {"marker", 8},   {"noSelection", 16}, {"switch", 32},        {"disabled", 256},
    {"hidden", 512}, {"on", 1024},        {"noTextColumn", 2048}};

// A soft key's submenu flag is 2, where kItemFlags has 4 for the same word, so the two tables
// cannot be merged.
const std::map<std::string, uint32_t> kSoftKeyFlags = {{"submenu", 2}};

// Turns an item's value into the number the runtime should hold. A number stands for itself,
// "none" is 65535, a one-character string is its character code, another string is looked up in
// names, and an array is the bits of its elements together: ["letters", "glyphs", "keepCase"]
// gives 1 + 4 + 8 = 13. The caller passes another table where a word has another value, as "left"
// is 0 in kNames but 4 in kPlacements.
int64_t Raw(const json& v, const std::map<std::string, uint32_t>& names = kNames) {
  if (v.is_string()) {
    if (v == "none") return 0xFFFF;
    const std::string s = v;
    // Tested before the table, so a name of a single letter could never be found there. "a" gives
    // 97.
    if (s.size() == 1) return uint8_t(s[0]);  // a key's character
    const auto it = names.find(s);
    // A misspelt name in an item fails here, before its value can be compared with anything.
    EXPECT_NE(it, names.end()) << s;
    return it == names.end() ? -1 : it->second;
  }
  if (v.is_array()) {  // flags
    int64_t bits = 0;
    // names is passed on so that the elements are read with the caller's table and not with the
    // default one.
    for (const json& f : v) bits |= Raw(f, names);
    return bits;
  }
  // 64 bits are needed: the timer's start of 4000000000 does not fit a signed 32-bit integer.
  return v.get<int64_t>();
}

// Gives the position in kTable, not the value there: "screenWidth" gives 255, and a plain number
// is already an index. An unknown name fails the test and goes on with entry 0.
int Index(const json& v) {
  if (v.is_string()) {
    const auto it = kEntryNames.find(v.get<std::string>());
    EXPECT_NE(it, kEntryNames.end()) << v;
    return it == kEntryNames.end() ? 0 : it->second;
  }
  return v.get<int>();
}
// A layout field: its entry; "auto" and "none" stay 0xFFFF.
int64_t Layout(const json& v) {
  // These two words are not looked up, and the test must come before Index, which has no entry for
  // them.
  if (v == "auto" || v == "none") return 0xFFFF;
  // The entries are signed; the cast puts them in the same unsigned 16-bit range as 0xFFFF. A
  // width of 40 is expected as 3 * 40 + 1 = 121.
  return uint16_t(kTable.entries[Index(v)]);
}
// A colour "#rrggbb": as the display's colour, or as a colour-table index.
void Rgb(const json& v, uint8_t c[3]) {
  const std::string s = v;
  // Skips the '#' and takes two hexadecimal digits at positions 1, 3 and 5, so "#102030" gives 16,
  // 32 and 48.
  for (int i = 0; i < 3; ++i) c[i] = uint8_t(std::stoi(s.substr(1 + 2 * size_t(i), 2), nullptr, 16));
}
// Goes through the framework's own makeColour, so the expected value has the same pixel format as
// the colours the runtime holds.
int64_t Colour(const json& v) {
  uint8_t c[3];
  Rgb(v, c);
  return CQVFGraphics::makeColour(c[0], c[1], c[2]);
}
// For the three colours of a web address, which the description holds as colour-table indices and
// not as display colours.
int64_t ColourIndex(const json& v) {
  uint8_t c[3];
  Rgb(v, c);
  return QVGetColourIndex(c[0], c[1], c[2]);
}
// An id that is not in kStrings gives an empty text, just as "none" does, so a new item has to use
// ids from that table or its text check means little.
std::u16string StringText(const json& v) {
  if (v == "none") return u"";
  const auto it = kStrings.find(v.get<uint16_t>());
  return it == kStrings.end() ? u"" : Widen(it->second);
}

// One field: its JSON key (an element of an array for index >= 0), how its value turns into
// what the runtime holds, and where the runtime holds it.
enum class As { Raw, Layout, LayoutOr0, Colour, ColourIndex, Text };
struct Field {
  // Also the name that appears in failure messages, after the gadget's id and type.
  const char* key;
  // -1 takes the whole value; 0 and up pick one element, as Pieces3 does for left, middle and
  // right.
  int index;
  As as;
  // Left empty for As::Text, where CheckField reads Captured::texts and returns without calling
  // it. Calling an empty std::function would throw.
  std::function<int64_t(const Captured&)> get;
  int text = -1;  // As::Text: which captured text
};

// Makes three fields out of one JSON array, so that a swapped pair of pieces is reported by its
// position. The accessor p is copied into each lambda because the fields live on in PartFields'
// static table after this call has returned.
std::vector<Field> Pieces3(const char* key, std::function<QVFPieces3(const Captured&)> p) {
  return {{key, 0, As::Raw, [p](const Captured& c) { return p(c).left; }},
          {key, 1, As::Raw, [p](const Captured& c) { return p(c).middle; }},
          {key, 2, As::Raw, [p](const Captured& c) { return p(c).right; }}};
}
// The arrows, track and thumb that lists, scrolling texts and tables have in common. The accessor
// s says where in the description the look is found, and the keys match those in kScrollLook.
std::vector<Field> Scroll(std::function<QVFScrollLook(const Captured&)> s) {
  return {{"upArrow", -1, As::Raw, [s](const Captured& c) { return s(c).upArrow; }},
          {"upArrowPressed", -1, As::Raw, [s](const Captured& c) { return s(c).upArrowPressed; }},
          {"downArrow", -1, As::Raw, [s](const Captured& c) { return s(c).downArrow; }},
          {"downArrowPressed", -1, As::Raw, [s](const Captured& c) { return s(c).downArrowPressed; }},
          {"arrowAlpha", -1, As::Raw, [s](const Captured& c) { return s(c).arrowAlpha; }},
          {"trackAlpha", -1, As::Raw, [s](const Captured& c) { return s(c).trackAlpha; }},
          {"trackColour", -1, As::Colour, [s](const Captured& c) { return s(c).trackColour; }},
          {"thumbAlpha", -1, As::Raw, [s](const Captured& c) { return s(c).thumbAlpha; }},
          {"thumbColour", -1, As::Colour, [s](const Captured& c) { return s(c).thumbColour; }}};
}
// Flattens several field lists into one, keeping their order. It lets a table row mix fields
// written out in place with those made by Pieces3, Scroll and ButtonFields.
std::vector<Field> Join(std::vector<std::vector<Field>> parts) {
  std::vector<Field> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// One whole-value field whose expression reads from a Captured named c. The second argument is the
// bare enumerator name, pasted after As::, and the result is converted to int64_t like the
// expected value.
#define F(key, as, expr)                                                 \
  Field {                                                                \
    key, -1, As::as, [](const Captured& c) -> int64_t { return (expr); } \
  }
// A text field: n is the position in Captured::texts and must agree with the order in which
// Capture::initialise stores that gadget type's texts.
#define T(key, n) \
  Field { key, -1, As::Text, nullptr, n }

// Shared by buttons and spinners, which keep the same look at different places in the description.
// The accessor returns a reference, so a lambda passed here must spell out its reference return
// type; with a deduced one it would return a temporary copy and the reference would dangle.
std::vector<Field> ButtonFields(std::function<const QVFButtonDesc&(const Captured&)> b) {
  return Join({{T("caption", 0)},
               Pieces3("normalPieces", [b](const Captured& c) { return b(c).normal; }),
               Pieces3("pressedPieces", [b](const Captured& c) { return b(c).pressed; }),
               Pieces3("focusedPieces", [b](const Captured& c) { return b(c).focused; }),
               {{"normalAlpha", -1, As::Raw, [b](const Captured& c) { return b(c).normalAlpha; }},
                {"pressedAlpha", -1, As::Raw, [b](const Captured& c) { return b(c).pressedAlpha; }},
                {"focusedAlpha", -1, As::Raw, [b](const Captured& c) { return b(c).focusedAlpha; }},
                {"font", -1, As::Raw, [b](const Captured& c) { return b(c).font; }},
                {"minWidth", -1, As::Layout, [b](const Captured& c) { return b(c).minWidth; }}}});
}

// The fields of each gadget type's part, by record type.
const std::map<uint32_t, std::vector<Field>>& PartFields() {
  // Built on the first call and kept for later ones. The keys of a keyboard and the columns of a
  // table vary in number, so they are missing here and CheckGadgets walks them itself. Groups are
  // missing too, as they have no description to look into.
  static const std::map<uint32_t, std::vector<Field>> table = {
      {QVFGADGET_BUTTON,
       ButtonFields([](const Captured& c) -> const QVFButtonDesc& { return c.desc.part.button; })},
      {QVFGADGET_SPINNER, Join({ButtonFields([](const Captured& c) -> const QVFButtonDesc& {
                                  return c.desc.part.spinner.button;
                                }),
                                {F("lastIndex", Raw, c.desc.part.spinner.lastIndex)}})},
      {QVFGADGET_SLIDER,
       {F("track", Raw, c.desc.part.slider.track), F("alpha", Raw, c.desc.part.slider.alpha),
        F("focusedTrack", Raw, c.desc.part.slider.focusedTrack),
        F("focusedAlpha", Raw, c.desc.part.slider.focusedAlpha), F("thumb", Raw, c.desc.part.slider.thumb),
        F("step", Raw, c.desc.part.slider.step)}},
      {QVFGADGET_LABEL,
       {T("text", 0), F("width", Layout, c.desc.part.label.width),
        F("height", Layout, c.desc.part.label.height), F("font", Raw, c.desc.part.label.font)}},
      {QVFGADGET_CHECKBOX,
       {T("label", 0), F("radioGroup", Raw, c.desc.part.checkBox.radioGroup),
        F("normalOff", Raw, c.desc.part.checkBox.normalOff),
        F("normalOn", Raw, c.desc.part.checkBox.normalOn),
        F("normalAlpha", Raw, c.desc.part.checkBox.normalAlpha),
        F("focusedOff", Raw, c.desc.part.checkBox.focusedOff),
        F("focusedOn", Raw, c.desc.part.checkBox.focusedOn),
        F("focusedAlpha", Raw, c.desc.part.checkBox.focusedAlpha),
        F("gap", LayoutOr0, c.desc.part.checkBox.gap), F("width", Layout, c.desc.part.checkBox.width),
        F("height", Layout, c.desc.part.checkBox.height), F("font", Raw, c.desc.part.checkBox.font),
        F("style", Raw, c.desc.part.checkBox.style)}},
      {QVFGADGET_TEXTENTRY,
       Join({{T("text", 0), F("maxLength", Raw, c.desc.part.textEntry.maxLength),
              F("width", Layout, c.desc.part.textEntry.width),
              F("normalAlpha", Raw, c.desc.part.textEntry.normalAlpha),
              F("focusedAlpha", Raw, c.desc.part.textEntry.focusedAlpha),
              F("caret", Raw, c.desc.part.textEntry.caret), F("filter", Raw, c.desc.part.textEntry.filter),
              F("font", Raw, c.desc.part.textEntry.font)},
             Pieces3("normalPieces", [](const Captured& c) { return c.desc.part.textEntry.normal; }),
             Pieces3("focusedPieces", [](const Captured& c) { return c.desc.part.textEntry.focused; })})},
      {QVFGADGET_KEYBOARD,
       {F("columns", Raw, c.desc.part.keyboard.columns), F("rows", Raw, c.desc.part.keyboard.rows),
        F("cellWidth", Layout, c.desc.part.keyboard.cellWidth),
        F("cellHeight", Layout, c.desc.part.keyboard.cellHeight), F("font", Raw, c.desc.part.keyboard.font)}},
      {QVFGADGET_GRAPHIC,
       {F("blob", Raw, c.desc.part.graphic.blob), F("alpha", Raw, c.desc.part.graphic.alpha),
        F("width", Layout, c.desc.part.graphic.width), F("height", Layout, c.desc.part.graphic.height)}},
      {QVFGADGET_URL,
       {F("width", Layout, c.desc.part.url.width), F("font", Raw, c.desc.part.url.font),
        F("normalColour", ColourIndex, c.desc.part.url.normalColour),
        F("focusedColour", ColourIndex, c.desc.part.url.focusedColour),
        F("pressedColour", ColourIndex, c.desc.part.url.pressedColour), T("caption", 0), T("address", 1),
        T("altText", 2)}},
      {QVFGADGET_LIST,
       Join({{F("width", Layout, c.desc.part.list.width), F("height", Layout, c.desc.part.list.height),
              F("frameAlpha", Raw, c.desc.part.list.frameAlpha),
              F("frameColour", Colour, c.desc.part.list.frameColour),
              F("backgroundAlpha", Raw, c.desc.part.list.backgroundAlpha),
              F("backgroundColour", Colour, c.desc.part.list.backgroundColour),
              F("highlightAlpha", Raw, c.desc.part.list.highlightAlpha),
              F("highlightColour", Colour, c.desc.part.list.highlightColour),
              F("flags", Raw, c.desc.part.list.flags),
              F("minRowHeight", Layout, c.desc.part.list.minRowHeight)},
             Scroll([](const Captured& c) { return c.desc.part.list.scroll; })})},
      {QVFGADGET_TIMER,
       {F("width", Layout, c.desc.part.timer.width), F("height", Layout, c.desc.part.timer.height),
        F("font", Raw, c.desc.part.timer.font), F("start", Raw, c.desc.part.timer.startValue),
        F("direction", Raw, c.desc.part.timer.direction), T("token", 0), T("template", 1)}},
      {QVFGADGET_SCROLLTEXT,
       Join({{T("text", 0), F("width", Layout, c.desc.part.scrollText.width),
              F("height", Layout, c.desc.part.scrollText.height), F("font", Raw, c.desc.part.scrollText.font),
              F("frameAlpha", Raw, c.desc.part.scrollText.frameAlpha),
              F("frameColour", Colour, c.desc.part.scrollText.frameColour),
              F("backgroundAlpha", Raw, c.desc.part.scrollText.backgroundAlpha),
              F("backgroundColour", Colour, c.desc.part.scrollText.backgroundColour)},
             Scroll([](const Captured& c) { return c.desc.part.scrollText.scroll; })})},
      {QVFGADGET_TABLE,
       Join({{F("width", Layout, c.desc.part.table.width), F("height", Layout, c.desc.part.table.height),
              F("frameAlpha", Raw, c.desc.part.table.frameAlpha),
              F("frameColour", Colour, c.desc.part.table.frameColour),
              F("backgroundAlpha", Raw, c.desc.part.table.backgroundAlpha),
              F("backgroundColour", Colour, c.desc.part.table.backgroundColour),
              F("highlightAlpha", Raw, c.desc.part.table.highlightAlpha),
              F("highlightColour", Colour, c.desc.part.table.highlightColour),
              F("flags", Raw, c.desc.part.table.flags), F("visibleRows", Raw, c.desc.part.table.visibleRows),
              F("font", Raw, c.desc.part.table.font)},
             Scroll([](const Captured& c) { return c.desc.part.table.scroll; })})},
      {QVFGADGET_DIVIDER,
       {F("left", Raw, c.desc.part.divider.left), F("middle", Raw, c.desc.part.divider.middle),
        F("right", Raw, c.desc.part.divider.right), F("alpha", Raw, c.desc.part.divider.alpha)}},
  };
  return table;
}
#undef F
#undef T

// The record type numbers written out by hand. CheckGadgets holds them against the type the
// runtime read and then uses them to find the row in PartFields, so they have to agree with the
// QVFGADGET_ constants.
const std::map<std::string, uint32_t> kTypes = {
    {"button", 1},      {"slider", 2},  {"label", 3},      {"checkBox", 4}, {"textEntry", 5},
    {"keyboard", 6},    {"graphic", 7}, {"webAddress", 8}, {"list", 9},     {"timer", 10},
    {"scrollText", 11}, {"table", 12},  {"spinner", 13},   {"group", 14},   {"divider", 15}};

// Records of the item's gadgets in record order, groups' members after their group.
void Flatten(const json& gadgets, std::vector<const json*>* out) {
  for (const json& g : gadgets) {
    // Stores pointers into the item, which must therefore stay alive and unchanged while the list
    // is in use. With the nested groups below the order of ids is 1, 2, 3, 5, 4.
    out->push_back(&g);
    if (g.contains("gadgets")) Flatten(g["gadgets"], out);
  }
}

// Takes an item through the whole trip: Encode makes the bytes, the environment stores them as a
// record, the framework opens the form or menu, and the Check methods compare what it holds with
// the same item. While a form opens, the capturing gadgets fill the captured vector.
class UiReadBack : public vzmenu::MenuEnv {
 protected:
  // The gadget factories and the layout table are put in place before the base set-up, so whatever
  // it makes already meets them. The strings are stored after it, through the environment it has
  // set up.
  void SetUp() override {
    vzform::g_firstFactories = kCapturing;
    vzform::g_testLayout = &kTable;
    MenuEnv::SetUp();
    g_captured = &captured;
    for (const auto& [id, text] : kStrings) PutString(id, text.c_str());
  }
  // Recording stops first, so nothing done during the base's tear-down can reach the vector. The
  // two hooks are taken away last, so a later test in the same program does not get this file's
  // gadgets or layout.
  void TearDown() override {
    g_captured = nullptr;
    MenuEnv::TearDown();
    vzform::g_firstFactories = nullptr;
    vzform::g_testLayout = nullptr;
  }
  static Bytes Encode(const json& item) {
    uint16_t id = 0;
    Bytes out;
    std::string err;
    const bool menu = item["kind"] == "menu";
    // A refused item is reported with the tool's own message, and whatever is in out is still
    // returned. The id the tool reads from the item is dropped; the callers name the record
    // themselves.
    EXPECT_TRUE(menu ? VZMenuFromJson(item, &id, &out, &err) : VZFormFromJson(item, &id, &out, &err)) << err;
    return out;
  }
  // Packs the item as form 60 and opens it; null when the open fails.
  ReadForm* OpenItem(const json& item) {
    source->put(QVF_FORM_RECORD_TYPE, 60, Encode(item));
    // Has to be emptied before the open, because CheckGadgets counts from the first description
    // and expects exactly those of this form.
    captured.clear();
    auto* f = new ReadForm("r");
    const QVStatus r = forms()->openForm(60, f, 0);
    EXPECT_EQ(r, 0) << item.dump();
    // Null tells the test to go on with its next item and not look into a form that did not open.
    return r == 0 ? f : nullptr;
  }
  void CheckForm(const json& item, ReadForm* f);
  void CheckGadgets(const json& item, ReadForm* f);
  void CheckMenu(const json& item, CQVFMenu* m);

  // Filled through g_captured while a form opens, one element for each gadget initialised, in that
  // order.
  std::vector<Captured> captured;
};

// The field's expected value against what the runtime holds; the item must name the field.
void CheckField(const json& item, const Field& fd, const Captured& c, const std::string& where) {
  // Must come first: reading a key that is not there from a const JSON object is undefined. It
  // also stops a field that an item forgot from passing unseen.
  ASSERT_TRUE(item.contains(fd.key)) << where << ": the item names every field: " << fd.key;
  // The cast picks the overload for array positions; a plain 0 could also be taken for a null key
  // pointer.
  const json& v = fd.index >= 0 ? item[fd.key][size_t(fd.index)] : item[fd.key];
  // Builds names such as "gadget 1 (button).normalPieces[0]".
  const std::string what = where + "." + fd.key + (fd.index >= 0 ? "[" + std::to_string(fd.index) + "]" : "");
  switch (fd.as) {
    // at() throws if Capture::initialise stored fewer texts for this type than PartFields asks
    // for, which points to a mismatch between the two.
    case As::Text: EXPECT_EQ(c.texts.at(size_t(fd.text)), StringText(v)) << what; return;
    case As::Raw: EXPECT_EQ(fd.get(c), Raw(v)) << what; return;
    case As::Layout: EXPECT_EQ(fd.get(c), Layout(v)) << what; return;
    // For a check box's gap, where the reader turns "none" into 0 and not 65535. A gap of 3 is
    // expected as entry 3, which is 10.
    case As::LayoutOr0: EXPECT_EQ(fd.get(c), v == "none" ? 0 : Layout(v)) << what; return;
    case As::Colour: EXPECT_EQ(fd.get(c), Colour(v)) << what; return;
    case As::ColourIndex: EXPECT_EQ(fd.get(c), ColourIndex(v)) << what; return;
  }
}

// One position axis as the description holds it, against the item's.
void CheckAxis(const json& v, const CQVFGadgetAnchor& a, bool x, int16_t extent, const std::string& what) {
  // An object means the axis hangs on another gadget; anything else is a position of its own.
  if (v.is_object()) {
    EXPECT_EQ(a.anchored, 1) << what;
    EXPECT_EQ(a.anchorId, v["anchor"].get<uint16_t>()) << what;
    // Without "at" the near edge is meant, left for x and top for y. That default is the one thing
    // the x argument decides.
    const std::string at = v.value("at", x ? "left" : "top");
    const uint8_t alignment = at == "centre" || at == "middle" ? 1
                              : at == "right"                  ? 2
                              : at == "bottom"                 ? 4
                                                               : 0;
    EXPECT_EQ(a.alignment, alignment) << what;
    // The offset is a layout index too: 4 gives 13 and "zero" gives 0. A missing offset is 0
    // without a lookup.
    EXPECT_EQ(a.offset, v.contains("offset") ? kTable.entries[Index(v["offset"])] : 0) << what;
    return;
  }
  EXPECT_EQ(a.anchored, 0) << what;
  // These four words are no layout names, so they must be dealt with before Index sees them. The
  // half is a whole-number division: a client height of 181 puts "halfHeight" at 90.
  if (v == "halfWidth" || v == "halfHeight")
    EXPECT_EQ(a.position, extent / 2) << what;
  else if (v == "fullWidth" || v == "fullHeight")
    EXPECT_EQ(a.position, extent) << what;
  else
    EXPECT_EQ(a.position, kTable.entries[Index(v)]) << what;
}

// Compares the fields of the form itself. Those after the early return exist for the full-screen
// core alone, while a standard form has its client size checked instead.
void UiReadBack::CheckForm(const json& item, ReadForm* f) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f->m_framePieces[i], Raw(item["framePieces"][size_t(i)])) << i;
  EXPECT_EQ(f->m_frameAlpha, Raw(item["frameAlpha"]));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f->m_titleBarPieces[i], Raw(item["titleBarPieces"][size_t(i)])) << i;
  EXPECT_EQ(f->m_titleBarAlpha, Raw(item["titleBarAlpha"]));
  EXPECT_EQ(f->m_titleFont, Raw(item["titleFont"]));
  EXPECT_EQ(f->m_titleAlpha, Raw(item["titleAlpha"]));
  // A form without a title may give null, which is taken as an empty text to match StringText.
  EXPECT_EQ(f->getTitle() ? std::u16string(f->getTitle()) : u"", StringText(item["title"]));
  EXPECT_EQ(f->backgroundAlpha(), Raw(item["backgroundAlpha"]));
  EXPECT_EQ(f->backgroundColour(), Colour(item["backgroundColour"]));
  EXPECT_EQ(f->m_focusAlpha, Raw(item["focusAlpha"]));
  EXPECT_EQ(f->m_focusColour, Colour(item["focusColour"]));
  EXPECT_EQ(f->menuId(), Raw(item["menu"]));
  // "none" is 0 here and not 65535. The 2 that the standard items use is entry 2, so 7.
  EXPECT_EQ(f->gadgetPadding(),
            item["gadgetPadding"] == "none" ? 0 : kTable.entries[Index(item["gadgetPadding"])]);
  const bool full = item.value("core", "standard") == "fullScreen";
  // A form counts as fixed only if the item says so; without the key it can be dragged.
  const bool fixed = item.contains("draggable") && !item["draggable"].get<bool>();
  const std::string payload = item.value("payload", "");
  Bytes bytes;
  // Takes two digits at a time, so "c0ffee" becomes the bytes C0, FF and EE. An empty payload
  // leaves bytes empty.
  for (size_t i = 0; i + 1 < payload.size(); i += 2)
    bytes.push_back(uint8_t(std::stoi(payload.substr(i, 2), nullptr, 16)));
  // The | belongs to the standard case alone; a full-screen form has 7 with or without a payload.
  // Otherwise 2 stands for a form that cannot be dragged and 1 for a payload, where the key being
  // there is enough even if its text is empty. The fitted form, fixed and without a payload, gives
  // 2.
  EXPECT_EQ(f->flags(), full ? 7 : (fixed ? 2 : 0) | (payload.empty() && !item.contains("payload") ? 0 : 1));
  EXPECT_EQ(f->payload, bytes) << "event 0 carries the payload";
  if (!full) {
    // The width 67 is expected as 202, and "screenWidth" as 240.
    EXPECT_EQ(f->clientRect().w, kTable.entries[Index(item["clientWidth"])]);
    if (item["clientHeight"] == "auto")
      EXPECT_EQ(f->autoHeight(), 1);
    else
      EXPECT_EQ(f->clientRect().h, kTable.entries[Index(item["clientHeight"])]);
  }
  // "none" turns into 65535, the id that the handler must report when no gadget has the focus.
  const uint16_t focus = uint16_t(Raw(item["focus"]));
  EXPECT_EQ(f->gadgets()->focusedId(), focus);
  if (!full) return;
  auto* core = dynamic_cast<CQVFFormCoreIForm*>(f->core());
  // Must stop here on failure, since the lines below read through the pointer.
  ASSERT_NE(core, nullptr) << "flags 7 make the full-screen core";
  const json& block = item["fullScreen"];
  EXPECT_EQ(core->titlePiece(), Raw(block["titleBar"]));
  EXPECT_EQ(core->backgroundPiece(), Raw(block["background"]));
  const char* sides[2] = {"leftButton", "rightButton"};
  for (int b = 0; b < 2; ++b) {
    const CQVFFormCoreIForm::TitleButton& t = core->button(b);
    const json& j = block[sides[b]];
    EXPECT_EQ(t.present, j.is_null() ? 0 : 1) << sides[b];
    // A null button has no fields in the item, so the comparison ends once its absence is
    // confirmed.
    if (j.is_null()) continue;
    EXPECT_EQ(t.command, Raw(j["command"])) << sides[b];
    EXPECT_EQ(t.labelId, Raw(j["label"])) << sides[b];
    EXPECT_EQ(t.font, Raw(j["font"])) << sides[b];
    EXPECT_EQ(t.alpha, Raw(j["alpha"])) << sides[b];
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(t.pieces[i], Raw(j["pieces"][size_t(i)])) << sides[b] << " pieces " << i;
      // One array holds both looks: 0 to 2 are the normal pieces and 3 to 5 the pressed ones. The
      // left button of the first full-screen item has 130 at 0 and 100 at 3.
      EXPECT_EQ(t.pieces[3 + i], Raw(j["pressedPieces"][size_t(i)])) << sides[b] << " pressed " << i;
    }
  }
}

// Walks the item's gadgets and the captured descriptions side by side. The two lists line up
// because Flatten gives record order and groups, which are not captured, do not move the counter.
void UiReadBack::CheckGadgets(const json& item, ReadForm* f) {
  std::vector<const json*> all;
  Flatten(item["gadgets"], &all);
  size_t next = 0;  // captured descriptions come in record order; groups make none
  for (const json* gp : all) {
    const json& g = *gp;
    const uint16_t id = g["id"];
    const uint32_t type = kTypes.at(g["type"]);
    const std::string where = "gadget " + std::to_string(id) + " (" + g["type"].get<std::string>() + ")";
    // Asked of the form by id, members of groups included, so a nested gadget must be reachable
    // from the top as well.
    CQVFGadget* made = f->getGadget(id);
    ASSERT_NE(made, nullptr) << where << " was made and kept";
    const char* dirs[4] = {"up", "right", "down", "left"};
    // A direction the item leaves out means the same as "none", 65535.
    const auto neighbour = [&](int d) {
      return g.contains("neighbours") && g["neighbours"].contains(dirs[d]) ? Raw(g["neighbours"][dirs[d]])
                                                                           : 0xFFFF;
    };
    if (type == QVFGADGET_GROUP) {
      // A group is a handler of gadgets in its own right. It has no captured description, so its
      // neighbours are asked of the form and its size and members of the object.
      auto* group = dynamic_cast<CQVFGadgetHandler*>(made);
      ASSERT_NE(group, nullptr) << where;
      for (uint16_t d = 0; d < 4; ++d)
        EXPECT_EQ(f->getGadgetNeighbour(id, d), neighbour(d)) << where << dirs[d];
      EXPECT_EQ(group->width(), Layout(g["width"])) << where;
      // An automatic height comes out of the members and has no value in the item to compare with.
      if (g["height"] != "auto") { EXPECT_EQ(group->height(), Layout(g["height"])) << where; }
      // Counts direct members only: the outer group of the nested item has one, the inner group,
      // which in turn has two.
      EXPECT_EQ(group->childCount(), g["gadgets"].size()) << where;
      for (const json& member : g["gadgets"])
        EXPECT_NE(group->findNode(member["id"], false), nullptr) << where << " holds " << member["id"];
      // Leaves next alone, as a group used up no description.
      continue;
    }
    // Guards the access below when fewer gadgets were initialised than the item lists.
    ASSERT_LT(next, captured.size()) << where;
    const Captured& c = captured[next++];
    // A wrong id here usually means that the two lists have slipped against each other, so the
    // failures after it say little about the fields.
    EXPECT_EQ(c.desc.id, id) << where;
    EXPECT_EQ(c.desc.type, type) << where;
    // Labels and timers do not keep their neighbours: the description is what was read.
    for (int d = 0; d < 4; ++d) EXPECT_EQ(c.desc.neighbours[d], neighbour(d)) << where << " " << dirs[d];
    EXPECT_EQ(c.desc.alignment, g.contains("align") ? Raw(g["align"]) : 0) << where;
    // Padding and focus look are the form's values, handed to its gadgets in their descriptions,
    // so they are compared with the form and not with the gadget's own item.
    EXPECT_EQ(c.desc.padding, f->gadgetPadding()) << where;
    EXPECT_EQ(c.desc.focusColour, f->m_focusColour) << where;
    EXPECT_EQ(c.desc.focusAlpha, f->m_focusAlpha) << where;
    // Specials are taken at the top level only, against the client's size.
    CheckAxis(g.value("x", json("zero")), c.desc.x, true, f->clientRect().w, where + " x");
    CheckAxis(g.value("y", json("zero")), c.desc.y, false, f->clientRect().h, where + " y");
    // at() throws for a type without a row in PartFields, so a new gadget type cannot go through
    // without its fields being listed.
    for (const Field& fd : PartFields().at(type)) CheckField(g, fd, c, where);
    if (type == QVFGADGET_KEYBOARD) {
      // The sizes must agree before the loop indexes both lists with one counter.
      ASSERT_EQ(c.keys.size(), g["keys"].size()) << where;
      for (size_t k = 0; k < c.keys.size(); ++k) {
        const json& j = g["keys"][k];
        const QVFKeyboardKey& key = c.keys[k];
        const std::string w = where + " key " + std::to_string(k);
        EXPECT_EQ(key.column, Raw(j["column"])) << w;
        EXPECT_EQ(key.row, Raw(j["row"])) << w;
        // The item may give a key as a character or as a number: "a" is expected as 97, while 8
        // and 0 stand as they are.
        EXPECT_EQ(key.character, Raw(j["char"])) << w;
        EXPECT_EQ(key.shifted, Raw(j["shiftChar"])) << w;
        EXPECT_EQ(key.normalImage, Raw(j["normalImage"])) << w;
        EXPECT_EQ(key.normalAlpha, Raw(j["normalAlpha"])) << w;
        EXPECT_EQ(key.focusedImage, Raw(j["focusedImage"])) << w;
        EXPECT_EQ(key.focusedAlpha, Raw(j["focusedAlpha"])) << w;
        EXPECT_EQ(key.pressedImage, Raw(j["pressedImage"])) << w;
        EXPECT_EQ(key.pressedAlpha, Raw(j["pressedAlpha"])) << w;
      }
    }
    if (type == QVFGADGET_TABLE) {
      // Each column takes three bytes, so the second one of the item below lies at 3 to 5 and
      // reads 0, 1, 30: no flags, centred, width 30. The width is a plain number here, with no
      // lookup in the layout table.
      ASSERT_EQ(c.columns.size(), 3 * g["columns"].size()) << where;
      for (size_t k = 0; k < g["columns"].size(); ++k) {
        const json& j = g["columns"][k];
        EXPECT_EQ(c.columns[3 * k], Raw(j["flags"])) << where << " column " << k;
        EXPECT_EQ(c.columns[3 * k + 1], Raw(j["align"])) << where << " column " << k;
        EXPECT_EQ(c.columns[3 * k + 2], Raw(j["width"])) << where << " column " << k;
      }
    }
  }
  // Catches the opposite slip: gadgets initialised twice, or ones the item does not list.
  EXPECT_EQ(next, captured.size()) << "one description per gadget";
}

// ---- the items ----------------------------------------------------------------------------------

// Every field is named, so that nothing rests on a construction value.
const char* const kButtonLook =
    R"("normalPieces": [100, 101, 102], "pressedPieces": [103, 104, 105], "focusedPieces": [106, 110, 111],
       "normalAlpha": 201, "pressedAlpha": 202, "focusedAlpha": 203, "font": 0)";
// A piece of an object, without braces or a comma at either end, so the text around it has to
// supply them. The values differ from each other, so two fields read in the wrong order cannot
// pass by chance.
const char* const kScrollLook =
    R"("upArrow": 120, "upArrowPressed": 121, "downArrow": 130, "downArrowPressed": 131, "arrowAlpha": 11,
       "trackAlpha": 12, "trackColour": "#102030", "thumbAlpha": 13, "thumbColour": "#f0e0d0")";

// Builds a complete form item around the parts that vary. head must hold at least one field, as a
// comma comes before and after it; gadgets may be empty and then gives an empty array. The alphas
// run from 250 down to 246 so that each field has a value of its own.
std::string Standard(const std::string& head, const std::string& gadgets) {
  return R"({"kind": "form", "id": 60, "framePieces": [100, 101, 102, 103, 104, 105, 106, 107],
    "frameAlpha": 250, "titleBarPieces": [110, 111, 112], "titleBarAlpha": 249, "titleFont": 0,
    "titleAlpha": 248, "title": 21, "backgroundAlpha": 247, "backgroundColour": "#ff8040",
    "focusAlpha": 246, "focusColour": "#2040ff", "menu": "none", )" +
         head + R"(, "gadgets": [)" + gadgets + "]}";
}

struct FormCase {
  // Shown by SCOPED_TRACE with any failure in this case.
  const char* what;
  std::string item;
};

// Between them the cases use each name in kTypes at least once. Their gadgets name the fields
// listed in PartFields, because CheckField refuses an item that leaves one out.
std::vector<FormCase> FormCases() {
  // The focus names a gadget that takes it.
  const auto head = [](int focus) {
    // Through kTable the client becomes 202 wide and 181 high, with a padding of 7.
    return R"("clientWidth": 67, "clientHeight": 60, "gadgetPadding": 2, "draggable": true, "focus": )" +
           std::to_string(focus);
  };
  // The width becomes 240 and the height is left to the form. The focus goes to gadget 3, which
  // lies two groups deep, so the search for it has to go through both.
  const std::string fit =
      R"("clientWidth": "screenWidth", "clientHeight": "auto", "gadgetPadding": "none", "draggable": false,
         "focus": 3)";
  // Positions that hang on another gadget name one with a lower id, listed earlier in the item. A
  // gadget without x or y rests on the default of 0.
  return {
      {"a button at the specials, centred, with neighbours",
       Standard(head(1),
                R"({"id": 1, "type": "button", "x": "halfWidth", "y": "halfHeight", "align": "centre",
         "caption": 10, "minWidth": 40, "neighbours": {"up": 2, "down": 2, "left": "none"}, )" +
                    std::string(kButtonLook) +
                    R"(}, {"id": 2, "type": "button", "x": "fullWidth", "y": "fullHeight", "align": "right",
         "caption": "none", "minWidth": "none", )" +
                    kButtonLook + "}")},
      {"a slider anchored to a label's centre and bottom",
       Standard(head(2),
                R"({"id": 1, "type": "label", "x": 5, "y": 6, "text": 11, "width": 30, "height": "auto",
           "font": 0},
         {"id": 2, "type": "slider", "x": {"anchor": 1, "at": "centre", "offset": 4},
          "y": {"anchor": 1, "at": "bottom", "offset": "zero"}, "track": 120, "alpha": 99, "focusedTrack": 121,
          "focusedAlpha": 98, "thumb": 130, "step": 7})")},
      {"check boxes of both styles",
       Standard(
           head(1),
           R"({"id": 1, "type": "checkBox", "label": 12, "radioGroup": 9, "normalOff": 130, "normalOn": 131,
           "normalAlpha": 90, "focusedOff": 132, "focusedOn": 140, "focusedAlpha": 91, "gap": 3, "width": "auto",
           "height": 12, "font": 0, "style": "box"},
         {"id": 2, "type": "checkBox", "label": 12, "radioGroup": "none", "normalOff": 130, "normalOn": 131,
           "normalAlpha": 92, "focusedOff": 130, "focusedOn": 131, "focusedAlpha": 93, "gap": "none",
           "width": 50, "height": "auto", "font": 0, "style": "switch", "x": "fullWidth", "align": "right",
           "y": {"anchor": 1, "at": "middle"}})")},
      {"a text entry and a keyboard",
       Standard(head(1), R"({"id": 1, "type": "textEntry", "text": 13, "maxLength": 12, "width": 30,
           "normalPieces": [100, 101, 102], "focusedPieces": [104, 105, 106], "normalAlpha": 80,
           "focusedAlpha": 81, "caret": 103, "filter": ["letters", "glyphs", "keepCase"], "font": 0},
         {"id": 2, "type": "keyboard", "columns": 10, "rows": 4, "cellWidth": 6, "cellHeight": 5, "font": 0,
          "y": {"anchor": 1, "at": "bottom", "offset": 1}, "keys": [
           {"column": 0, "row": 0, "char": "a", "shiftChar": "A", "normalImage": 120, "normalAlpha": 70,
            "focusedImage": 121, "focusedAlpha": 71, "pressedImage": 130, "pressedAlpha": 72},
           {"column": 9, "row": 3, "char": 8, "shiftChar": 0, "normalImage": "none", "normalAlpha": 73,
            "focusedImage": "none", "focusedAlpha": 74, "pressedImage": 131, "pressedAlpha": 75}]})")},
      {"a graphic, a web address, a timer",
       Standard(head(2),
                R"({"id": 1, "type": "graphic", "blob": 140, "alpha": 60, "width": "auto", "height": 9},
         {"id": 2, "type": "webAddress", "width": 40, "font": 0, "normalColour": "#0000ff",
          "focusedColour": "#ff0000", "pressedColour": "#00ff00", "caption": 14, "address": 15, "altText": 16,
          "y": {"anchor": 1, "at": "bottom"}},
         {"id": 3, "type": "timer", "width": "auto", "height": 8, "font": 0, "start": 4000000000,
          "direction": "up", "token": 17, "template": 18, "y": {"anchor": 2, "at": "bottom"}})")},
      {"a list, a scrolling text, a table",
       Standard(head(1), std::string(R"({"id": 1, "type": "list", "width": 60, "height": 20, "frameAlpha": 1,
           "frameColour": "#010203", "backgroundAlpha": 2, "backgroundColour": "#040506", "highlightAlpha": 3,
           "highlightColour": "#070809", "flags": ["scrollBar"], "minRowHeight": 4, )") +
                             kScrollLook + R"(},
         {"id": 2, "type": "scrollText", "text": 19, "width": 50, "height": 30, "font": 0, "frameAlpha": 4,
          "frameColour": "#0a0b0c", "backgroundAlpha": 5, "backgroundColour": "#0d0e0f",
          "y": {"anchor": 1, "at": "bottom"}, )" +
                             kScrollLook + R"(},
         {"id": 3, "type": "table", "width": 70, "height": "auto", "frameAlpha": 6, "frameColour": "#111213",
          "backgroundAlpha": 7, "backgroundColour": "#141516", "highlightAlpha": 8, "highlightColour": "#171819",
          "flags": [], "visibleRows": 3, "font": 0, "y": {"anchor": 2, "at": "bottom"}, )" +
                             kScrollLook + R"(, "columns": [{"width": 50, "align": "left", "flags": []},
            {"width": 30, "align": "centre", "flags": []}, {"width": 20, "align": "right", "flags": ["image"]}]})")},
      {"a spinner and a divider in nested groups, the form fitted to them",
       Standard(fit, R"({"id": 1, "type": "group", "framePieces": [100, 101, 102, 103, 104, 105, 106, 107],
           "frameAlpha": 255, "titleFont": 0, "titleAlpha": 255, "title": 21, "backgroundAlpha": 128,
           "backgroundColour": "#808080", "width": 70, "height": "auto", "x": 2, "y": 3,
           "neighbours": {"down": 4}, "gadgets": [
           {"id": 2, "type": "group", "width": 60, "height": 20, "x": 1, "y": 1, "gadgets": [
             {"id": 3, "type": "spinner", "caption": 20, "minWidth": 20, "lastIndex": 6, )" +
                         std::string(kButtonLook) + R"(, "neighbours": {"up": 4}},
             {"id": 5, "type": "divider", "left": 103, "middle": 107, "right": 103, "alpha": 77,
              "y": {"anchor": 3, "at": "bottom"}}]}]},
         {"id": 4, "type": "label", "text": 11, "width": 20, "height": 10, "font": 0,
          "y": {"anchor": 1, "at": "bottom", "offset": 2}, "neighbours": {"up": 3}})")},
  };
}

}  // namespace

// Opens the standard forms one after another, and an item that fails to open does not keep the
// rest from being checked.
TEST_F(UiReadBack, EveryGadgetTypeReadsAsTheItemSays) {
  for (const FormCase& fc : FormCases()) {
    SCOPED_TRACE(fc.what);
    const json item = json::parse(fc.item);
    ReadForm* f = OpenItem(item);
    if (!f) continue;
    CheckForm(item, f);
    CheckGadgets(item, f);
    // The cases share record 60, so this form is closed and the framework given a tick before the
    // next one is packed and opened. f must not be used after this.
    forms()->closeForm(f->formId());
    forms()->tick();
  }
}

// Two forms with the full-screen core: the first has a payload, both title buttons and a gadget,
// the second has no payload, no left button and "none" wherever a piece can be missing.
TEST_F(UiReadBack, AFullScreenFormsBlockAndPayloadReadAsTheItemSays) {
  const std::string items[] = {
      R"({"kind": "form", "id": 60, "core": "fullScreen", "payload": "c0ffee",
        "fullScreen": {"titleBar": 140, "titleBarAlpha": 200, "background": 110,
          "leftButton": {"command": 1002, "label": 10, "font": 0, "alpha": 190,
                         "pieces": [130, 131, 132], "pressedPieces": [100, 101, 102]},
          "rightButton": {"command": 1003, "label": 14, "font": 0, "alpha": 180,
                          "pieces": [120, 121, 120], "pressedPieces": [103, 107, 103]}}, "gadgets": [
          {"id": 7, "type": "label", "text": 11, "x": "halfWidth", "y": 4, "align": "centre", "width": 30,
           "height": 10, "font": 0}]})",
      R"({"kind": "form", "id": 60, "core": "fullScreen",
        "fullScreen": {"titleBar": "none", "titleBarAlpha": 0, "background": "none",
          "leftButton": null, "rightButton": {"command": 9, "label": 12, "font": 0, "alpha": 255,
                          "pieces": [130, 131, 132], "pressedPieces": ["none", "none", "none"]}}})",
  };
  for (const std::string& text : items) {
    json item = json::parse(text);
    // The head fields as a standard form's, named so that each is compared.
    const json head = json::parse(Standard(R"("clientWidth": 67, "clientHeight": 60, "gadgetPadding": 2,
                                              "focus": "none")",
                                           ""));
    // Fills in just what the item lacks, so its own gadgets and payload stay. The merge has to
    // come before OpenItem, since the same item is both packed and used as the expected value.
    for (const auto& [k, v] : head.items())
      if (!item.contains(k)) item[k] = v;
    if (!item.contains("gadgets")) item["gadgets"] = json::array();
    ReadForm* f = OpenItem(item);
    if (!f) continue;
    CheckForm(item, f);
    CheckGadgets(item, f);
    forms()->closeForm(f->formId());
    forms()->tick();
  }
}

// ---- menus ----------------------------------------------------------------------------------------

void UiReadBack::CheckMenu(const json& item, CQVFMenu* m) {
  ASSERT_NE(m, nullptr);
  const std::string kind = item["menuKind"];
  // Read with kPlacements, where ["bottom", "right"] gives 2 + 8 = 10; kNames would give another
  // value for "right".
  const uint8_t placement = uint8_t(Raw(item["placement"], kPlacements));
  // Soft keys have no items. The conditional makes a temporary, which lives as long as the
  // reference bound to it.
  const json& items = item.contains("items") ? item["items"] : json::array();
  if (kind == "softKeys") {
    auto* q = dynamic_cast<CQVFMenuQuick*>(m);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->font(), Raw(item["font"]));
    // The order matters: key 0 is the left one and key 1 the right one.
    const char* names[2] = {"leftKey", "rightKey"};
    for (int k = 0; k < 2; ++k) {
      const json& j = item[names[k]];
      const CQVFMenuQuickKey& key = q->key(k);
      EXPECT_EQ(key.labelId, Raw(j["label"])) << names[k];
      EXPECT_EQ(key.command, Raw(j["command"])) << names[k];
      // Needs the soft keys' own table, in which a submenu is 2.
      EXPECT_EQ(key.flags, Raw(j["flags"], kSoftKeyFlags)) << names[k];
      EXPECT_EQ(key.pressedBlob, Raw(j["pressedBlob"])) << names[k];
      EXPECT_EQ(key.pressedAlpha, Raw(j["pressedAlpha"])) << names[k];
      EXPECT_EQ(key.normalBlob, Raw(j["normalBlob"])) << names[k];
      EXPECT_EQ(key.normalAlpha, Raw(j["normalAlpha"])) << names[k];
      EXPECT_EQ(key.label ? std::u16string(key.label.get()) : u"", StringText(j["label"])) << names[k];
    }
    return;
  }
  if (kind == "buttonBar") {
    auto* b = dynamic_cast<CQVFMenuBarQuick*>(m);
    ASSERT_NE(b, nullptr);
    // A button bar keeps just the top and bottom bits of its placement, so left and right are
    // masked out of the expected value.
    EXPECT_EQ(b->placement(), placement & 3);
    EXPECT_EQ(b->backgroundAlpha(), Raw(item["backgroundAlpha"]));
    EXPECT_EQ(b->background(), Raw(item["background"]));
    EXPECT_EQ(b->selectionAlpha(), Raw(item["selectionAlpha"]));
    EXPECT_EQ(b->selection(), Raw(item["selection"]));
    // A layout index like the paddings, with "none" as 0: the 5 in the item is expected as 16.
    EXPECT_EQ(b->iconGap(), item["iconGap"] == "none" ? 0 : kTable.entries[Index(item["iconGap"])]);
    EXPECT_EQ(b->reduction(), Raw(item["disabledAlphaReduction"]));
    ASSERT_EQ(b->itemCount(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      const json& j = items[i];
      const QVFButtonBarItemType* it = b->item(int32_t(i));
      const std::string w = "item " + std::to_string(i);
      EXPECT_EQ(it->id, Raw(j["id"])) << w;
      EXPECT_EQ(it->labelId, Raw(j["label"])) << w;
      EXPECT_EQ(it->flags, Raw(j["flags"], kItemFlags)) << w;
      EXPECT_EQ(it->label ? std::u16string(it->label.get()) : u"", StringText(j["label"])) << w;
      // The bar makes two classes of item, and the class tells which fields can be read. An item
      // with the icon or submenu flag becomes a menu item with an icon; another, like 1006 below,
      // becomes a button with pieces of its own.
      if (auto* icon = dynamic_cast<const QVFButtonBarMenuItem*>(it)) {
        // 5 is icon (1) and submenu (4) together; one of them is enough.
        EXPECT_TRUE(Raw(j["flags"], kItemFlags) & 5) << w << ": an icon item";
        EXPECT_EQ(icon->icon, Raw(j["icon"])) << w;
        EXPECT_EQ(icon->iconAlpha, Raw(j["iconAlpha"])) << w;
        EXPECT_EQ(icon->font, Raw(j["font"])) << w;
        EXPECT_EQ(icon->labelAlpha, Raw(j["labelAlpha"])) << w;
      } else {
        auto* button = dynamic_cast<const QVFButtonBarButton*>(it);
        ASSERT_NE(button, nullptr) << w;
        EXPECT_EQ(button->font, Raw(j["font"])) << w;
        EXPECT_EQ(button->labelAlpha, Raw(j["labelAlpha"])) << w;
        EXPECT_EQ(button->backgroundAlpha, Raw(j["backgroundAlpha"])) << w;
        EXPECT_EQ(button->pressedAlpha, Raw(j["pressedAlpha"])) << w;
        for (int p = 0; p < 3; ++p) {
          EXPECT_EQ(button->pieces[p], Raw(j["pieces"][size_t(p)])) << w;
          EXPECT_EQ(button->pressedPieces[p], Raw(j["pressedPieces"][size_t(p)])) << w;
        }
      }
    }
    return;
  }
  // Bars, popups and full-screen popups are different classes that each hold a QVFMenuList, so the
  // list is fetched through whichever cast succeeds and the comparison is written once. It stays
  // null for a menu of another class, and the ASSERT ends the check.
  const QVFMenuList* list = nullptr;
  if (auto* bar = dynamic_cast<CQVFMenuBar*>(m)) list = &bar->list();
  if (auto* popup = dynamic_cast<CQVFMenuPopup*>(m)) list = &popup->list();
  if (auto* full = dynamic_cast<CQVFMenuPopupFullScreen*>(m)) list = &full->list();
  ASSERT_NE(list, nullptr) << kind;
  EXPECT_EQ(list->placement, placement);
  EXPECT_EQ(list->backgroundAlpha, Raw(item["backgroundAlpha"]));
  EXPECT_EQ(list->backgroundColour, Colour(item["backgroundColour"]));
  EXPECT_EQ(list->highlightAlpha, Raw(item["highlightAlpha"]));
  EXPECT_EQ(list->highlightColour, Colour(item["highlightColour"]));
  EXPECT_EQ(list->disabledAlpha, Raw(item["disabledAlpha"]));
  EXPECT_EQ(list->disabledColour, Colour(item["disabledColour"]));
  EXPECT_EQ(list->font, Raw(item["font"]));
  EXPECT_EQ(list->textAlpha, Raw(item["textAlpha"]));
  EXPECT_EQ(list->disabledFont, Raw(item["disabledFont"]));
  EXPECT_EQ(list->disabledTextAlpha, Raw(item["disabledTextAlpha"]));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(list->frame.blobs[i], Raw(item["framePieces"][size_t(i)])) << i;
  EXPECT_EQ(list->frame.alpha, Raw(item["frameAlpha"]));
  EXPECT_EQ(list->markerLeft, Raw(item["leftMarker"]));
  EXPECT_EQ(list->markerRight, Raw(item["rightMarker"]));
  // Guards the loop, which indexes the runtime's array with the item's count.
  ASSERT_EQ(list->count, items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const json& j = items[i];
    const QVFMenuItem& it = list->items[i];
    const std::string w = kind + " item " + std::to_string(i);
    // Bit 2 marks a separator. Such an item has a "picture" in place of a "label", and the runtime
    // keeps the picture's id in the same labelId field.
    const bool separator = Raw(j["flags"], kItemFlags) & 2;
    EXPECT_EQ(it.id, Raw(j["id"])) << w;
    EXPECT_EQ(it.labelId, Raw(j[separator ? "picture" : "label"])) << w;
    EXPECT_EQ(it.flags, Raw(j["flags"], kItemFlags)) << w;
    EXPECT_EQ(it.onBlob, Raw(j["onMarker"])) << w;
    EXPECT_EQ(it.offBlob, Raw(j["offMarker"])) << w;
    // A separator's JSON has no "label" key, and reading a missing key from a const object is
    // undefined.
    if (!separator) {
      EXPECT_EQ(it.label ? std::u16string(it.label.get()) : u"", StringText(j["label"])) << w;
    }
  }
}

namespace {

// The look shared by the bar, popup and full-screen items. Like the fragments above it has no
// outer commas, so the items put one on both sides.
const char* const kListHead =
    R"("backgroundAlpha": 240, "backgroundColour": "#102030", "highlightAlpha": 230, "highlightColour": "#405060",
       "disabledAlpha": 220, "disabledColour": "#708090", "font": 0, "textAlpha": 210, "disabledFont": 0,
       "disabledTextAlpha": 200, "framePieces": [254, 254, 254, 254, 254, 254, 254, 254], "frameAlpha": 190,
       "leftMarker": 230, "rightMarker": 240)";
// Writes one entry of a list menu. flags, on and off are put in as raw JSON, so a caller passes
// "[]" or a quoted list, and 230 without quotes becomes a number. The defaults carry their own
// quotes to give the string "none".
std::string Item(int id, int label, const char* flags, const char* on = "\"none\"",
                 const char* off = "\"none\"") {
  return "{\"id\": " + std::to_string(id) + ", \"label\": " + std::to_string(label) +
         ", \"flags\": " + flags + ", \"onMarker\": " + on + ", \"offMarker\": " + off + "}";
}

std::vector<std::string> MenuItems() {
  // Carries "picture" where Item writes "label", in line with what CheckMenu reads for a
  // separator.
  const std::string sep =
      R"({"id": 0, "picture": 254, "flags": ["separator"], "onMarker": "none", "offMarker": "none"})";
  // One item for each menu kind. Their submenu entries carry the ids of other menus in this list:
  // 70 leads to 71, then to 72, 73 and 74, and 74 leads back to 72.
  return {
      R"({"kind": "menu", "id": 70, "menuKind": "softKeys", "placement": ["top"], "font": 0,
        "leftKey": {"label": 10, "command": 1000, "flags": [], "pressedBlob": 201, "pressedAlpha": 101,
                    "normalBlob": 200, "normalAlpha": 102},
        "rightKey": {"label": 12, "command": 71, "flags": ["submenu"], "pressedBlob": 200, "pressedAlpha": 103,
                     "normalBlob": 201, "normalAlpha": 104}})",
      R"({"kind": "menu", "id": 71, "menuKind": "bar", "placement": ["bottom"], )" + std::string(kListHead) +
          R"(, "items": [)" + Item(1001, 11, "[]") + ", " + Item(72, 10, R"(["submenu"])") + ", " +
          Item(1002, 12, R"(["notTitle", "disabled"])") + "]}",
      R"({"kind": "menu", "id": 72, "menuKind": "popup", "placement": ["bottom", "right"], )" +
          std::string(kListHead) + R"(, "items": [)" + Item(1003, 10, R"(["disabled"])") + ", " + sep + ", " +
          Item(1004, 11, R"(["marker", "on"])", "230", "240") + ", " + Item(73, 12, R"(["submenu"])") + "]}",
      R"({"kind": "menu", "id": 73, "menuKind": "buttonBar", "placement": ["bottom"], "backgroundAlpha": 180,
        "background": 210, "selectionAlpha": 170, "selection": 211, "iconGap": 5, "disabledAlphaReduction": 50,
        "items": [
          {"id": 1005, "label": 10, "flags": ["icon"], "icon": 240, "iconAlpha": 160, "font": 0, "labelAlpha": 150,
           "pieces": ["none", "none", "none"], "backgroundAlpha": 0, "pressedPieces": ["none", "none", "none"],
           "pressedAlpha": 0},
          {"id": 1006, "label": 11, "flags": ["disabled"], "icon": "none", "iconAlpha": 0, "font": 0,
           "labelAlpha": 140, "pieces": [251, 252, 253], "backgroundAlpha": 130, "pressedPieces": [253, 252, 251],
           "pressedAlpha": 120},
          {"id": 74, "label": 12, "flags": ["submenu"], "icon": 241, "iconAlpha": 110, "font": 0,
           "labelAlpha": 100, "pieces": ["none", "none", "none"], "backgroundAlpha": 0,
           "pressedPieces": ["none", "none", "none"], "pressedAlpha": 0}]})",
      R"({"kind": "menu", "id": 74, "menuKind": "fullScreen", "placement": [], )" + std::string(kListHead) +
          R"(, "items": [)" + Item(1007, 10, "[]") + ", " + sep + ", " +
          Item(1008, 11, R"(["marker", "switch"])", "220", "221") + ", " +
          Item(1009, 12, R"(["marker", "on", "noTextColumn"])", "230", "240") + ", " +
          Item(72, 14, R"(["submenu"])") + "]}",
  };
}

}  // namespace

// Opens each menu twice, as the root menu of a form and as a submenu on top of it, and holds both
// against the same item, so the result must not depend on the way a menu was reached.
TEST_F(UiReadBack, EveryMenuKindReadsAsTheItemSaysAsRootAndAsSubmenu) {
  const std::vector<std::string> texts = MenuItems();
  std::vector<json> items;
  for (const std::string& t : texts) {
    items.push_back(json::parse(t));
    // The records are stored before the first form opens, because the items refer to one another
    // by id and some of those ids come later in the list.
    PutMenu(items.back()["id"], Encode(items.back()));
  }
  for (const json& item : items) {
    const uint16_t id = item["id"];
    SCOPED_TRACE("menu " + std::to_string(id) + " (" + item["menuKind"].get<std::string>() + ")");
    vzmenu::MenuForm* f = OpenWithMenu(id);
    ASSERT_NE(f->menus(), nullptr);
    CheckMenu(item, f->menus()->rootMenu());
    // The menu opens itself as its own submenu, which puts the same record through the submenu
    // path with no second item needed.
    ASSERT_EQ(f->menus()->openSubmenu(id, 10, 20, QVFPLACE_BOTTOM), 0);
    ASSERT_NE(f->menus()->topMenu(), nullptr);
    EXPECT_EQ(f->menus()->topMenu()->menuId(), id);
    CheckMenu(item, f->menus()->topMenu());
    // Closed with a submenu still open above the root menu; the tick follows before the next form
    // is made. f must not be used after this.
    forms()->closeForm(f->formId());
    forms()->tick();
  }
}
