// The packing tool's form and menu kinds: hand-written record bytes against the encoder,
// JSON to bytes to the dump and back over every gadget type and menu kind, a table of bad
// sources with their messages, the checks across a database, and dumps of damaged records.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "content/tool/blobset_writer.h"
#include "content/tool/form_kinds.h"
#include "content/tool/layout_names.h"
#include "content/tool/menu_kinds.h"
#include "content/tool/ui_json.h"
#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"
#include "core/qv_database_format.h"
#include "core/qv_resource.h"
#include "core/qv_strings.h"
#include "platform/qv_file.h"
#include "tests/support/vz_test_dirs.h"

namespace {

using nlohmann::json;
using Bytes = std::vector<uint8_t>;

// Bytes from a list of values, where {-n, b} stands for n copies of b.
Bytes B(std::initializer_list<int> list) {
  // The sign alone marks a run, since no byte is negative: {-3, 0xFF, 7} gives FF FF FF 07. Bytes
  // of 128 and above must therefore be written as positive numbers, such as 0xFF or 235; -21 would
  // start a run of 21.
  Bytes out;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (*it < 0) {
      const int n = -*it;
      // Step onto the run's byte here, so that the loop's own increment then moves past the pair.
      // A count needs a byte after it in the list, or there is nothing to read.
      ++it;
      out.insert(out.end(), size_t(n), uint8_t(*it));
    } else {
      out.push_back(uint8_t(*it));
    }
  }
  return out;
}

// Joins a record written in pieces, so that an expected value can start with DefaultFormHead() and
// go on with further B() lists, laid out one part of the record to a list.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An item without a "kind" counts as a form, because the default is an empty string. The item has
// to be a JSON object: value() throws on other types.
bool IsMenu(const json& item) { return item.value("kind", std::string()) == "menu"; }

// Picks the form or menu encoder by the item's kind. The id comes back separately and is dropped,
// because the record bytes don't hold it. A failure is recorded with EXPECT, as ASSERT cannot be
// used in a function that returns a value; the caller then goes on with whatever is in out.
Bytes Encode(const json& item) {
  uint16_t id;
  Bytes out;
  std::string err;
  const bool ok =
      IsMenu(item) ? VZMenuFromJson(item, &id, &out, &err) : VZFormFromJson(item, &id, &out, &err);
  EXPECT_TRUE(ok) << err;
  return out;
}

// The reverse of Encode. The caller must hand in the id, since the bytes alone cannot supply it,
// and it becomes part of the item and of error messages.
json Decode(uint16_t id, const Bytes& bytes, bool menu) {
  vzpack::OrderedJson o;
  std::string err;
  const bool ok = menu ? VZMenuToJson(id, bytes, &o, &err) : VZFormToJson(id, bytes, &o, &err);
  EXPECT_TRUE(ok) << err;
  // The trip through text turns the key-ordered JSON into a plain json value, whose objects
  // compare equal whatever order their keys were written in. Tests can then compare two dumps with
  // EXPECT_EQ.
  return json::parse(o.dump());
}

// Every key that the source names is in the dump with the same value.
bool Covers(const json& dump, const json& src, const std::string& path, std::string* diff) {
  // Objects are compared one way: the dump may hold extra keys, such as fields that the source
  // left at their defaults, but it may not lack one that the source names. The path grows on the
  // way down, so a difference reads like ".gadgets[2].width missing".
  if (src.is_object()) {
    // The comma operator stores the message and then yields false, so the text is set before the
    // function returns. The other failure lines here use the same form.
    if (!dump.is_object()) return *diff = path + " is not an object", false;
    for (const auto& [k, v] : src.items()) {
      if (!dump.contains(k)) return *diff = path + "." + k + " missing", false;
      if (!Covers(dump[k], v, path + "." + k, diff)) return false;
    }
    return true;
  }
  if (src.is_array()) {
    // Unlike objects, arrays must have the same length. An extra gadget, item or key in the dump
    // is a difference, not an unnamed default.
    if (!dump.is_array() || dump.size() != src.size()) return *diff = path + " differs in size", false;
    for (size_t i = 0; i < src.size(); ++i)
      if (!Covers(dump[i], src[i], path + "[" + std::to_string(i) + "]", diff)) return false;
    return true;
  }
  // A layout index comes back as its entry's name once the entry has one.
  uint8_t entry = 0;
  // A source may say 255 where the dump says "screenWidth". The name is looked up and its entry
  // compared with the number, so the two count as equal. An entry without a name stays a number in
  // the dump and falls through to the plain comparison below.
  if (src.is_number_unsigned() && dump.is_string() &&
      vzpack::LayoutEntryByName(dump.get<std::string>(), &entry) && entry == src.get<unsigned>())
    return true;
  if (dump != src) return *diff = path + ": " + dump.dump() + " for " + src.dump(), false;
  return true;
}

// The head of a form whose fields all keep their construction values (offsets 0 to 42).
Bytes DefaultFormHead() {
  // The 43 bytes are eight frame pieces (16), frame alpha (1), three title bar pieces (6), title
  // bar alpha, title font, title alpha, title and background alpha (7), a black background colour
  // (3), focus alpha (1), a black focus colour (3), client width and height as entry 235 (0xEB)
  // each, and the menu as 0xFFFF for none. A form's flags follow at offset 43.
  return B({-16, 0xFF, 0xFF, -6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0,
            0,   0,    0xFF, 0,  0,    0,    0,    0xEB, 0,    0xEB, 0xFF, 0xFF});
}

// Runs the built vzpack through the shell and returns its exit code, with standard output and
// standard error together in output. The messages about damaged records can then be searched in
// the same text as the items.
int RunTool(const std::string& args, std::string* output) {
  const std::string dir = vztest::MakeTempDir("vzpack-ui");
  const int rc = std::system(
      (std::string(VZ_BINARY_DIR) + "/bin/vzpack " + args + " > '" + dir + "/out.txt' 2>&1").c_str());
  // Read the file before the tree goes: the output lives inside the temporary directory.
  vztest::ReadFile(dir + "/out.txt", output);
  vztest::RemoveTree(dir);
  // system() returns a wait status, not an exit code. -1 stands for a tool that did not exit
  // normally, for example one ended by a signal, so it cannot be taken for the 0 or 1 that the
  // tests expect.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

// The expected bytes are written out by hand, so an error that the encoder and the decoder share
// cannot hide, as it could in a pure round trip. Numbers of two bytes are stored high byte first:
// string 300 is 01 2C. After the 43-byte head come flags, gadget padding, focus and gadget count
// at two bytes each, which makes the smallest form 51 bytes.
TEST(FormMenuKinds, EncoderMatchesHandWrittenRecords) {
  // Flag bit 0 adds a two-byte length and that many data bytes between the flags and the gadget
  // padding. A standard form with payload 010203 has flags 1 and length 3. A full-screen form has
  // flags 7 and a block of 45 bytes: 5 for the title bar and background, then 20 for each of the
  // two buttons. A payload comes after that block, so "beef" makes the length 47.
  struct Case {
    const char* what;
    // Source text of one item. Fields that are left out must come out at their construction
    // values, which is why the short sources still expect long runs of 0xFF and 0.
    const char* item;
    // A gadget starts with a 22-byte header: id (2), type (1), mode, anchor and value for x (5),
    // the same for y (5), alignment (1) and four neighbours in the order up, right, down, left
    // (8). The label with 8 bytes of its own is thus 30 bytes long. A group's members follow it
    // directly, after its two-byte member count.
    Bytes bytes;
  } cases[] = {
      {"an empty form of 51 bytes",
       R"({"kind": "form", "id": 1000, "framePieces": [1, 2, 3, 4, 5, 6, 7, 8], "frameAlpha": 200,
           "titleBarPieces": [9, 10, 11], "titleBarAlpha": 100, "titleFont": 150, "titleAlpha": 50,
           "title": 300, "backgroundAlpha": 128, "backgroundColour": "#102030", "focusAlpha": 64,
           "focusColour": "#a0b0c0", "clientWidth": "screenWidth", "clientHeight": "auto", "menu": 4,
           "draggable": false, "gadgetPadding": "fontCharSpacing"})",
       B({0,    1,    0,    2,  0,   3,    0,    4, 0,   5,  0,    6,    0,   7,    0,    8,    200,
          0,    9,    0,    10, 0,   11,   100,  0, 150, 50, 0x01, 0x2C, 128, 0x10, 0x20, 0x30, 64,
          0xA0, 0xB0, 0xC0, 0,  255, 0xFF, 0xFF, 0, 4,   0,  2,    0,    251, 0xFF, 0xFF, 0,    0})},
      {"a full-screen form: flags 7 and the 45-byte block",
       R"({"kind": "form", "id": 1001, "core": "fullScreen",
           "fullScreen": {"titleBar": 20, "titleBarAlpha": 200, "background": 21,
                          "leftButton": {"command": 1002, "label": 301, "font": 150, "pieces": [30, 31, 32],
                                         "pressedPieces": [33, 34, 35]},
                          "rightButton": null}})",
       Cat({DefaultFormHead(),
            B({0, 7,  0, 45, 0, 20, 200, 0,  21, 1,  0x03, 0xEA, 0x01, 0x2D, 0,    150,  255, 0, 30,
               0, 31, 0, 32, 0, 33, 0,   34, 0,  35, -20,  0,    0xFF, 0xFF, 0xFF, 0xFF, 0,   0})})},
      {"a payload after the full-screen block",
       R"({"kind": "form", "id": 1002, "core": "fullScreen", "payload": "beef"})",
       Cat({DefaultFormHead(), B({0, 7, 0, 47, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, -40, 0, 0xBE, 0xEF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0, 0})})},
      {"a standard form's payload sets flag bit 0", R"({"kind": "form", "id": 1003, "payload": "010203"})",
       Cat({DefaultFormHead(), B({0, 1, 0, 3, 1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0})})},
      {"gadgets: a label at the specials, a group anchored to it holding a keyboard, a table",
       R"({"kind": "form", "id": 1004, "focus": 9, "gadgets": [
           {"id": 6, "type": "label", "x": "halfWidth", "y": "halfHeight", "text": 56, "height": 3, "font": 150},
           {"id": 8, "type": "group", "x": {"anchor": 6, "at": "right", "offset": 12},
            "y": {"anchor": 6, "at": "bottom"}, "align": "centre", "neighbours": {"up": 6, "left": 6},
            "title": 57, "gadgets": [
              {"id": 9, "type": "keyboard", "columns": 10, "rows": 3, "cellWidth": 20, "cellHeight": 21,
               "font": 150, "keys": [{"column": 2, "row": 1, "char": "q", "shiftChar": "Q", "normalImage": 60,
                                      "focusedImage": 61, "focusedAlpha": 200, "pressedImage": 62,
                                      "pressedAlpha": 100}]}]},
           {"id": 10, "type": "table", "y": "fullHeight", "width": "screenWidth", "flags": ["scrollBar"],
            "visibleRows": 5, "font": 150,
            "columns": [{"width": 60}, {"width": 40, "align": "right", "flags": ["image"]}]}]})",
       Cat({DefaultFormHead(), B({0, 0, 0xFF, 0xFF, 0, 9, 0, 3}),
            // clang-format off
            // label, 30 bytes
            B({0, 6, 3, 0, 0, 0, 0xFF, 0xF1, 0, 0, 0, 0xFF, 0xF1, 0, -8, 0xFF,
               0, 56, 0, 235, 0, 3, 0, 150}),
            // group, 54 bytes before its member
            B({0, 8, 14, 0x82, 0, 6, 0, 12, 0x84, 0, 6, 0, 235, 1, 0, 6, 0xFF, 0xFF, 0xFF, 0xFF, 0, 6,
               -16, 0xFF, 0, 0xFF, 0xFF, 0, 0, 57, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1}),
            // keyboard, 31 + 13 bytes
            B({0, 9, 6, 0, 0, 0, 0, 235, 0, 0, 0, 0, 235, 0, -8, 0xFF,
               10, 3, 0, 20, 0, 21, 0, 150, 1, 2, 1, 'q', 'Q', 0, 60, 255, 0, 61, 200, 0, 62, 100}),
            // table, 60 + 2 x 3 bytes: columns as width, alignment, flags
            B({0, 10, 12, 0, 0, 0, 0, 235, 0, 0, 0, 0xFF, 0xF4, 0, -8, 0xFF,
               0, 255, 0, 235, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, -8, 0, -9, 0,
               2, 5, 0, 150, 2, 60, 0, 0, 40, 2, 1})})},
      // clang-format on
      {"a soft-key menu of 26 bytes, keys along the bottom",
       R"({"kind": "menu", "id": 1, "menuKind": "softKeys", "placement": ["bottom"], "font": 150,
           "leftKey": {"label": 1000, "command": 1001, "pressedBlob": 40, "pressedAlpha": 128, "normalBlob": 41},
           "rightKey": {"label": 1002, "command": 5, "flags": ["submenu"]}})",
       B({0, 2, 0, 150, 0x03, 0xE8, 0x03, 0xE9, 0, 0, 40, 128, 0, 41, 255, 0x03, 0xEA, 0, 5, 2, -6, 0xFF})},
      {"a popup with a marker row and a separator",
       R"({"kind": "menu", "id": 2, "menuKind": "popup", "placement": ["top", "right"], "backgroundAlpha": 200,
           "backgroundColour": "#112233", "font": 150,
           "items": [{"id": 1003, "label": 1004, "flags": ["marker", "on"], "onMarker": 50, "offMarker": 51},
                     {"picture": 52, "flags": ["separator"]}]})",
       B({2,    9,    200,  0x11, 0x22, 0x33, 0xFF, 0,    0,    0,    0, 0,    0,    0,    0,    150,  0xFF,
          0xFF, 0xFF, 0xFF, -16,  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2,    0x03, 0xEB, 0x03, 0xEC, 0x04,
          0x08, 0,    50,   0,    51,   0xFF, 0xFF, 0,    52,   0,    2, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"a button bar with an icon item",
       R"({"kind": "menu", "id": 3, "menuKind": "buttonBar", "placement": ["bottom"], "background": 70,
           "selectionAlpha": 128, "selection": 71, "iconGap": "fontSpaceWidth", "disabledAlphaReduction": 100,
           "items": [{"id": 1005, "label": 1006, "flags": ["icon"], "icon": 72, "font": 150}]})",
       B({3,    2,    255,  0, 70, 128, 0,  71,  0, 250, 100, 0,   1,   0x03,
          0xED, 0x03, 0xEE, 0, 1,  0,   72, 255, 0, 150, 255, -14, 0xFF})},
  };
  // Both directions start from fixed data: the encoder gets the source text, and the decoder gets
  // the hand-written bytes, not the encoder's result. One of them can then fail without dragging
  // the other along.
  for (const auto& c : cases) {
    const json item = json::parse(c.item);
    const Bytes bytes = Encode(item);
    EXPECT_EQ(bytes, c.bytes) << c.what;
    // The dump reads them back to an item that says what the source said.
    const json back = Decode(item["id"].get<uint16_t>(), c.bytes, IsMenu(item));
    // Covers fills this only on a difference, so it adds nothing to the output of a passing case.
    std::string diff;
    EXPECT_TRUE(Covers(back, item, "", &diff)) << c.what << ": " << diff;
  }
  // A form that names nothing but its id still writes its fixed fields: 43 bytes of head and 8
  // bytes of flags, padding, focus and count.
  EXPECT_EQ(Encode(json::parse(R"({"kind": "form", "id": 1})")).size(), 51u);
}

// Covers the 15 gadget types and the 5 menu kinds. No expected bytes stand here; the test relies
// on the source, the record and the dump agreeing with each other, while the layout itself is
// pinned down by the hand-written records above.
TEST(FormMenuKinds, EveryGadgetAndMenuKindRoundTrips) {
  // The first form also holds the less common shapes: a neighbour that comes later in the form
  // (gadget 1 points to 15), groups inside groups, an anchor on an enclosing group (16 on 14), a
  // key given as a number instead of a letter, and a timer start of 4000000000, which fits an
  // unsigned 32-bit field but not a signed one.
  const char* items[] = {
      R"({"kind": "form", "id": 2000, "clientWidth": 100, "clientHeight": "auto", "menu": 3, "focus": 1,
          "gadgetPadding": 7, "framePieces": [1, 2, 3, 4, 5, 6, 7, 8], "title": 12, "titleFont": 300, "gadgets": [
        {"id": 1, "type": "button", "x": "halfWidth", "y": 4, "align": "centre", "caption": 10,
         "normalPieces": [1, 2, 3], "pressedPieces": [4, 5, 6], "focusedPieces": [7, 8, 9], "normalAlpha": 10,
         "pressedAlpha": 20, "focusedAlpha": 30, "font": 150, "minWidth": "screenHalfWidth",
         "neighbours": {"up": 15, "right": 2, "down": 2, "left": "none"}},
        {"id": 2, "type": "slider", "x": {"anchor": 1, "at": "centre", "offset": 5}, "track": 11, "alpha": 100,
         "focusedTrack": 12, "focusedAlpha": 110, "thumb": 13, "step": 5},
        {"id": 3, "type": "label", "y": {"anchor": 2, "at": "middle", "offset": "zero"}, "text": 11,
         "width": "screenWidth", "height": "auto", "font": 150, "align": "right"},
        {"id": 4, "type": "checkBox", "label": 12, "radioGroup": 2, "normalOff": 20, "normalOn": 21,
         "focusedOff": 22, "focusedOn": 23, "normalAlpha": 1, "focusedAlpha": 2, "gap": 3, "width": "auto",
         "height": 9, "font": 150, "style": "switch"},
        {"id": 5, "type": "textEntry", "text": 13, "maxLength": 12, "width": 90, "normalPieces": [30, 31, 32],
         "focusedPieces": [33, 34, 35], "caret": 36, "filter": ["letters", "digits", "keepCase"], "font": 150},
        {"id": 6, "type": "keyboard", "columns": 10, "rows": 4, "cellWidth": 20, "cellHeight": 21, "font": 150,
         "keys": [{"column": 0, "row": 0, "char": "a", "shiftChar": "A", "normalImage": 40},
                  {"column": 9, "row": 3, "char": 16, "shiftChar": 16, "pressedImage": 41, "pressedAlpha": 9}]},
        {"id": 7, "type": "graphic", "blob": 50, "alpha": 128, "width": "auto", "height": 30},
        {"id": 8, "type": "webAddress", "width": 120, "font": "none", "normalColour": "#0000ff",
         "focusedColour": "#ff0000", "pressedColour": "#00ff00", "caption": 14, "address": 15, "altText": 16},
        {"id": 9, "type": "list", "width": 200, "height": 150, "frameColour": "#010203", "flags": ["scrollBar"],
         "minRowHeight": "none", "upArrow": 60, "upArrowPressed": 61, "downArrow": 62, "downArrowPressed": 63,
         "thumbColour": "#fefefe", "highlightAlpha": 77},
        {"id": 10, "type": "timer", "font": 150, "start": 4000000000, "direction": "up", "token": 17,
         "template": 18, "width": "auto", "height": "auto"},
        {"id": 11, "type": "scrollText", "text": 19, "height": 100, "frameAlpha": 3, "trackColour": "#123456"},
        {"id": 12, "type": "table", "width": 230, "visibleRows": 4, "font": 150, "flags": ["scrollBar"],
         "columns": [{"width": 50, "align": "left"}, {"width": 30, "align": "centre"},
                     {"width": 20, "align": "right", "flags": ["image"]}]},
        {"id": 13, "type": "spinner", "caption": 20, "lastIndex": 6, "font": 150, "minWidth": 40},
        {"id": 14, "type": "group", "x": "fullWidth", "y": "fullHeight", "framePieces": [70, 71, 72, 73, 74, 75, 76, 77],
         "title": 21, "titleFont": 150, "backgroundAlpha": 128, "backgroundColour": "#808080", "width": 200,
         "height": "auto", "gadgets": [
           {"id": 15, "type": "group", "gadgets": [
             {"id": 16, "type": "divider", "left": 80, "middle": 81, "right": 82, "alpha": 90,
              "x": {"anchor": 14, "at": "right"}, "neighbours": {"up": 1}}]}]}]})",
      R"({"kind": "form", "id": 2001, "core": "fullScreen", "payload": "00ff",
          "fullScreen": {"titleBar": 5, "background": "none", "rightButton": {"command": 9, "label": 3}}})",
      R"({"kind": "form", "id": 2002, "draggable": false, "payload": ""})",
      R"({"kind": "menu", "id": 1, "menuKind": "softKeys", "placement": ["top"],
          "leftKey": {"label": 10, "command": 1000}})",
      R"({"kind": "menu", "id": 2, "menuKind": "bar", "placement": ["bottom"], "highlightColour": "#ffff00",
          "items": [{"id": 3, "label": 10, "flags": ["submenu"]}, {"id": 4, "label": 11, "flags": ["notTitle"]}]})",
      R"({"kind": "menu", "id": 3, "menuKind": "popup", "font": 150, "disabledFont": 300, "leftMarker": 5,
          "items": [{"id": 6, "label": 10, "flags": ["disabled"]}, {"picture": 7, "flags": ["separator"]},
                    {"id": 8, "label": 11, "flags": ["marker", "on"], "onMarker": 9, "offMarker": 10}]})",
      R"({"kind": "menu", "id": 4, "menuKind": "buttonBar", "iconGap": "none", "items": [
          {"id": 20, "label": 12, "flags": ["icon"], "icon": 30},
          {"id": 21, "label": 13, "pieces": [31, 32, 33], "pressedPieces": [34, 35, 36], "flags": ["noSelection"]}]})",
      R"({"kind": "menu", "id": 5, "menuKind": "fullScreen", "placement": [], "items": [
          {"id": 40, "label": 14}, {"picture": 41, "flags": ["separator"]},
          {"id": 42, "label": 15, "flags": ["marker", "switch", "noTextColumn"]},
          {"id": 2, "label": 16, "flags": ["submenu"]}]})",
  };
  for (const char* text : items) {
    const json item = json::parse(text);
    const uint16_t id = item["id"].get<uint16_t>();
    const Bytes bytes = Encode(item);
    // Three checks follow, and they catch different errors. Covers finds a value that was lost or
    // changed on the way. The second encoding finds a dump that leaves out something the record
    // needs. The second decoding finds a dump that is not stable.
    const json back = Decode(id, bytes, IsMenu(item));
    std::string diff;
    EXPECT_TRUE(Covers(back, item, "", &diff)) << id << ": " << diff << "\n" << back.dump(2);
    // This is the promise that makes a dump usable as a source: the fields which the dump adds or
    // writes as names must not change a byte.
    EXPECT_EQ(Encode(back), bytes) << id << ": the dump builds the same bytes";
    EXPECT_EQ(Decode(id, Encode(back), IsMenu(item)), back) << id << ": and dumps the same again";
  }
}

// Each source breaks one rule, and the message must lead to it by record type, id and the full
// path of the field, through nested groups as well: gadgets[1].gadgets[0].id. Ids are unique over
// the whole form, not only within a group. An anchor must name a gadget that comes earlier,
// whereas a neighbour only has to exist somewhere in the form.
TEST(FormMenuKinds, BadSourcesNameTheRecordAndTheField) {
  // Sums and ranges are checked at their edges: column widths of 60 and 50 give 110 percent and
  // are refused, row 2 is outside a keyboard of 2 rows because rows count from 0, and layout entry
  // 256 is one above the last.
  struct Case {
    const char* item;
    // The start of the expected message. Several cases stop early, before a longer explanation, so
    // only the part written here is fixed by the test.
    const char* message;
  } cases[] = {
      {R"({"kind": "form"})", "a form needs an \"id\""},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "label"},
          {"id": 2, "type": "group", "gadgets": [{"id": 1, "type": "label"}]}]})",
       "'aFRM' 1: gadgets[1].gadgets[0].id: id 1 is already gadgets[0]'s"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "label", "neighbours": {"down": 9}}]})",
       "'aFRM' 1: gadgets[0].neighbours.down: no gadget 9 in the form"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "label", "x": {"anchor": 2}},
          {"id": 2, "type": "label"}]})",
       "'aFRM' 1: gadgets[0].x.anchor: gadget 2 (gadgets[1]) comes later"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "label", "y": {"anchor": 1}}]})",
       "'aFRM' 1: gadgets[0].y.anchor: a gadget cannot follow itself"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "label", "y": {"anchor": 7}}]})",
       "'aFRM' 1: gadgets[0].y.anchor: no gadget 7 in the form"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "label"},
          {"id": 2, "type": "label", "x": {"anchor": 1, "at": "bottom"}}]})",
       "'aFRM' 1: gadgets[1].x.at: must be one of left, centre, right"},
      {R"({"kind": "form", "id": 1, "focus": 5})", "'aFRM' 1: focus: no gadget 5 in the form"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "label", "width": 256}]})",
       "'aFRM' 1: gadgets[0].width: must be a layout entry: a name or a number from 0 to 255, or \"auto\""},
      {R"({"kind": "form", "id": 1, "clientWidth": "wide"})",
       "'aFRM' 1: clientWidth: \"wide\" is not a layout entry name"},
      {R"({"kind": "form", "id": 1, "clientWidth": "auto"})",
       "'aFRM' 1: clientWidth: \"auto\" is not a layout"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "label", "x": "halfHeight"}]})",
       "'aFRM' 1: gadgets[0].x: \"halfHeight\" is not a layout entry name"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "graphic", "blob": 7000}]})",
       "'aFRM' 1: gadgets[0].blob: must be a blob id below 7000"},
      {R"({"kind": "form", "id": 1, "titleFont": 6855})", "'aFRM' 1: titleFont: must be a font base id"},
      {R"({"kind": "form", "id": 1, "framePieces": [1, 2, 3]})",
       "'aFRM' 1: framePieces: must be an array of 8 values"},
      {R"({"kind": "form", "id": 1, "focusColour": "#12345"})",
       "'aFRM' 1: focusColour: must be a colour \"#rrggbb\""},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "slide"}]})",
       "'aFRM' 1: gadgets[0].type: needs a gadget type"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "button", "captoin": 3}]})",
       "'aFRM' 1: gadgets[0].captoin: unknown key"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "label", "keys": []}]})",
       "'aFRM' 1: gadgets[0].keys: unknown key"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "keyboard", "rows": 1, "cellWidth": 1,
          "cellHeight": 1}]})",
       "'aFRM' 1: gadgets[0].columns: a keyboard needs at least 1 column"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "keyboard", "columns": 1, "rows": 1,
          "cellWidth": 1, "cellHeight": "zero"}]})",
       "'aFRM' 1: gadgets[0].cellHeight: a keyboard's cells are at least 1 wide and high"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "keyboard", "columns": 3, "rows": 2,
          "cellWidth": 1, "cellHeight": 1, "keys": [{"column": 2, "row": 2}]}]})",
       "'aFRM' 1: gadgets[0].keys[0].row: outside the keyboard's 2 rows"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "table", "visibleRows": 0}]})",
       "'aFRM' 1: gadgets[0].visibleRows: a table shows at least 1 row"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "table",
          "columns": [{"width": 60}, {"width": 50}]}]})",
       "'aFRM' 1: gadgets[0].columns: the column widths add up to 110 percent, above 100"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "table", "columns": [{"align": "middle"}]}]})",
       "'aFRM' 1: gadgets[0].columns[0].align: must be one of left, centre, right"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "checkBox", "style": "slider"}]})",
       "'aFRM' 1: gadgets[0].style: must be one of box, switch"},
      {R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "textEntry", "filter": ["lower"]}]})",
       "'aFRM' 1: gadgets[0].filter[0]: must be one of letters, digits, glyphs, keepCase"},
      {R"({"kind": "form", "id": 1, "core": "fullScreen", "draggable": true})",
       "'aFRM' 1: draggable: a full-screen form cannot be dragged"},
      {R"({"kind": "form", "id": 1, "fullScreen": {}})", "'aFRM' 1: fullScreen: only a form with"},
      {R"({"kind": "form", "id": 1, "core": "fullScreen", "fullScreen": {"leftButton": {"lable": 2}}})",
       "'aFRM' 1: fullScreen.leftButton.lable: unknown key"},
      {R"({"kind": "form", "id": 1, "payload": "abc"})", "'aFRM' 1: payload: needs two hex digits per byte"},
      {R"({"kind": "menu", "id": 4})", "'aMNU' 4: menuKind: needs a menu kind"},
      {R"({"kind": "menu", "id": 4, "menuKind": "dropDown"})",
       "'aMNU' 4: menuKind: must be one of softKeys, bar, popup, buttonBar, fullScreen"},
      {R"({"kind": "menu", "id": 4, "menuKind": "softKeys", "items": []})", "'aMNU' 4: items: unknown key"},
      {R"({"kind": "menu", "id": 4, "menuKind": "popup", "placement": ["middle"]})",
       "'aMNU' 4: placement[0]: must be one of top, bottom, left, right"},
      {R"({"kind": "menu", "id": 4, "menuKind": "popup", "items": [{"label": 3, "flags": ["separator"]}]})",
       "'aMNU' 4: items[0].label: a separator row holds a \"picture\", not a \"label\""},
      {R"({"kind": "menu", "id": 4, "menuKind": "popup", "items": [{"picture": 3}]})",
       "'aMNU' 4: items[0].picture: only a separator row"},
      {R"({"kind": "menu", "id": 4, "menuKind": "fullScreen", "items": [{"picture": 3, "flags": ["separator"]},
          {"label": 5}]})",
       "'aMNU' 4: items[0].flags: a full-screen menu has separators only between two text rows"},
      {R"({"kind": "menu", "id": 4, "menuKind": "fullScreen", "items": [{"label": 5},
          {"picture": 3, "flags": ["separator"]}, {"picture": 3, "flags": ["separator"]}, {"label": 6}]})",
       "'aMNU' 4: items[1].flags: a full-screen menu has separators only"},
      {R"({"kind": "menu", "id": 4, "menuKind": "buttonBar", "items": [{"flags": ["icon", "sparkle"]}]})",
       "'aMNU' 4: items[0].flags[1]: must be one of icon, separator"},
  };
  // The encoders are called directly and not through Encode, which would report the expected
  // failure as a test failure.
  for (const auto& c : cases) {
    const json item = json::parse(c.item);
    uint16_t id;
    Bytes out;
    std::string err;
    const bool ok =
        IsMenu(item) ? VZMenuFromJson(item, &id, &out, &err) : VZFormFromJson(item, &id, &out, &err);
    EXPECT_FALSE(ok) << c.item;
    // A refused source must leave no partial record behind, so a caller cannot pack half a form by
    // mistake.
    EXPECT_TRUE(out.empty()) << c.item << ": nothing written";
    // rfind with position 0 looks at the start of the string alone, so this is a test for a
    // prefix. The record's name has to come first in the message.
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << "got \"" << err << "\", wanted \"" << c.message << "\"";
  }
  // Keys and columns count in a byte.
  json kb = json::parse(R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "keyboard", "columns": 1,
                            "rows": 1, "cellWidth": 1, "cellHeight": 1}]})");
  // The first push_back creates the array, since "keys" is not in the source. The empty objects
  // are valid keys that take default values, so their number is the one thing wrong.
  for (int i = 0; i < 256; ++i) kb["gadgets"][0]["keys"].push_back(json::object());
  uint16_t id;
  Bytes out;
  std::string err;
  EXPECT_FALSE(VZFormFromJson(kb, &id, &out, &err));
  EXPECT_EQ(err, "'aFRM' 1: gadgets[0].keys: must be an array of at most 255 objects");
  // Removing the last of the 256 keys leaves 255, the largest count that a byte holds. The same
  // form must now build, which shows that the limit is neither one too low nor one too high.
  kb["gadgets"][0]["keys"].erase(255);
  EXPECT_TRUE(VZFormFromJson(kb, &id, &out, &err)) << err;
}

// These rules need more than one record: strings, menus and blobs that an item refers to must
// exist in the same database. The items are therefore built through a whole manifest and not with
// the encoders alone.
TEST(FormMenuKinds, DatabaseChecksNameTheRecordAndTheField) {
  vztest::ScopedTestDirs dirs("ui-db");
  // A sprite set with blob 40 (4x4) and blob 41 (0x3), for the blob checks.
  Bytes set;
  std::string err;
  // Blob 41 is there but has no width, which separates a blob that cannot be used from one that is
  // in no set, such as 42. ASSERT stops the test here, because the cases below mean nothing
  // without this set.
  ASSERT_EQ(
      vzpack::BlobSetEncode({{40, vzpack::RgbaImage(4, 4)}, {41, vzpack::RgbaImage(0, 3)}}, {}, &set, &err),
      QVSTATUS_OK)
      << err;
  // The common start of the manifests. It holds three items, numbered from 0, so a case's first
  // item is item 3 in messages. String 10 is in both language tables, 11 is missing from the table
  // of language 1031, 12 and 13 are in both but hold a double space and a newline, and 20 exists
  // only as a single string. The text ends in a comma and waits for the case's items and the
  // closing brackets.
  const std::string head = R"({"name": "UI", "type": "QRES", "creator": "xMqJ", "resources": [
      {"kind": "stringTables", "tables": [
         {"language": 1033, "strings": {"10": "OK", "11": "Only English", "12": "Two  spaces", "13": "A\nB"}},
         {"language": 1031, "strings": {"10": "OK", "12": "Zwei  Leer", "13": "A\nB"}}]},
      {"kind": "raw", "type": "aBST", "id": 1, "hex": ")" +
                           vzpack::UiHex(set) + R"("},
      {"kind": "strings", "strings": {"20": "Only here"}},)";
  // In the bar case that must fail, bar 1's first title opens bar 2. There the first item is
  // marked "notTitle" and is passed over, so the first title is the one that opens bar 1 again. In
  // the last case the bar opens itself, but from its second title, and that builds, because the
  // cycle check follows first titles only.
  struct Case {
    const char* what;
    // One or more items, separated by commas, as they stand in the manifest's "resources" array.
    // They must not end in a comma.
    const char* items;
    const char* message;  // empty: the database builds
  } cases[] = {
      {"strings in every table or as 'aSTR', a usable blob",
       R"({"kind": "form", "id": 1, "title": 20, "menu": 2, "gadgets": [{"id": 1, "type": "button", "caption": 10,
           "normalPieces": [40, "none", 40]}]},
          {"kind": "menu", "id": 2, "menuKind": "softKeys", "leftKey": {"label": 10, "command": 3}})",
       ""},
      {"a string missing from one table",
       R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "button", "caption": 11}]})",
       "item 3 (form): 'aFRM' 1: gadgets[0].caption: string 11 is missing from the string table of language "
       "1031, "
       "mode 0"},
      {"a menu that is not there", R"({"kind": "form", "id": 1, "menu": 4})", "'aFRM' 1: menu: no 'aMNU' 4"},
      {"a blob in no sprite set",
       R"({"kind": "form", "id": 1, "core": "fullScreen", "fullScreen": {"leftButton": {"pieces": [40, 42, 40]}}})",
       "'aFRM' 1: fullScreen.leftButton.pieces[1]: blob 42 is in none of the database's sprite sets"},
      {"a blob without a width",
       R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "group", "gadgets": [
           {"id": 2, "type": "keyboard", "columns": 1, "rows": 1, "cellWidth": 1, "cellHeight": 1,
            "keys": [{"focusedImage": 41}]}]}]})",
       "'aFRM' 1: gadgets[0].gadgets[0].keys[0].focusedImage: blob 41 is 0x3: it needs a width and a height"},
      {"a check box label with a double space",
       R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "checkBox", "label": 12}]})",
       "'aFRM' 1: gadgets[0].label: string 12 (\"Two  spaces\") holds a double space or a newline"},
      {"a check box label with a newline",
       R"({"kind": "form", "id": 1, "gadgets": [{"id": 1, "type": "checkBox", "label": 13}]})",
       "'aFRM' 1: gadgets[0].label: string 13"},
      {"a submenu that is not there",
       R"({"kind": "menu", "id": 1, "menuKind": "popup", "items": [{"id": 9, "label": 10, "flags": ["submenu"]}]})",
       "'aMNU' 1: items[0].id: opens 'aMNU' 9, which is missing"},
      {"a soft key's submenu that is not there",
       R"({"kind": "menu", "id": 1, "menuKind": "softKeys", "rightKey": {"label": 10, "command": 9,
           "flags": ["submenu"]}})",
       "'aMNU' 1: rightKey.command: opens 'aMNU' 9, which is missing"},
      {"a separator's picture in no set",
       R"({"kind": "menu", "id": 1, "menuKind": "fullScreen", "items": [{"label": 10},
           {"picture": 43, "flags": ["separator"]}, {"label": 10}]})",
       "'aMNU' 1: items[1].picture: blob 43 is in none"},
      {"bars whose first titles open each other",
       R"({"kind": "menu", "id": 1, "menuKind": "bar", "items": [{"id": 2, "label": 10, "flags": ["submenu"]}]},
          {"kind": "menu", "id": 2, "menuKind": "bar", "items": [{"id": 5, "label": 10, "flags": ["notTitle"]},
                                                                  {"id": 1, "label": 10, "flags": ["submenu"]}]})",
       "'aMNU' 1: items: the first titles of bars 1, 2 open bar 1 again, round a cycle"},
      {"a bar whose second title opens a bar",
       R"({"kind": "menu", "id": 1, "menuKind": "bar", "items": [{"id": 3, "label": 10},
           {"id": 1, "label": 10, "flags": ["submenu"]}]})",
       ""},
  };
  // The cases write the same two paths one after the other. Each manifest is replaced before it is
  // built, so the order of the cases does not matter.
  for (const auto& c : cases) {
    const std::string manifest = dirs.root() + "/m.json";
    ASSERT_TRUE(vztest::WriteFile(manifest, head + c.items + "]}"));
    QVPdbImage image;
    std::string why;
    const bool ok = VZBuildFromManifest(manifest, dirs.root() + "/out.pdb", &image, &why);
    // The cases that must build keep the checks from becoming too strict: a string may be in every
    // table or stand alone, and a bar may be opened again from a later title.
    if (!*c.message) {
      EXPECT_TRUE(ok) << c.what << ": " << why;
      continue;
    }
    EXPECT_FALSE(ok) << c.what;
    // The message is searched anywhere in the text, not only at its start, because the manifest
    // builder puts the item's number and kind before it: "item 3 (form): 'aFRM' 1: ...".
    EXPECT_NE(why.find(c.message), std::string::npos) << c.what << ": " << why;
  }
}

// The decoders must answer damaged bytes with false and a message, never with an item. The form
// holds a group with a keyboard and a table inside, so the cuts below also fall within nested
// gadgets, keys and columns.
TEST(FormMenuKinds, DamagedRecordsAnswerAMessage) {
  const json form = json::parse(R"({"kind": "form", "id": 7, "core": "fullScreen", "gadgets": [
      {"id": 1, "type": "group", "gadgets": [{"id": 2, "type": "keyboard", "columns": 2, "rows": 1,
        "cellWidth": 4, "cellHeight": 4, "keys": [{"column": 1}]},
       {"id": 3, "type": "table", "columns": [{"width": 10}]}]}]})");
  const Bytes bytes = Encode(form);
  std::string err;
  vzpack::OrderedJson o;
  // Cuts the record at each length from 0 to one byte short of the whole. A decoder that treats a
  // missing tail as defaults or as an empty list would accept one of these.
  for (size_t n = 0; n < bytes.size(); ++n) {
    const Bytes cut(bytes.begin(), bytes.begin() + long(n));
    EXPECT_FALSE(VZFormToJson(7, cut, &o, &err)) << "cut at " << n;
    // Even the empty record must be named in the message; the id comes from the argument, as there
    // are no bytes to read it from.
    EXPECT_EQ(err.rfind("'aFRM' 7: ", 0), 0u) << err;
  }
  // Three menu layouts: soft keys have two fixed keys and no item count, a bar has a count and
  // 10-byte items, and a button bar has 26-byte items. A cut can thus fall in the head, within an
  // item or between two items.
  for (const char* text :
       {R"({"kind": "menu", "id": 1, "menuKind": "softKeys"})",
        R"({"kind": "menu", "id": 1, "menuKind": "bar", "items": [{"label": 1}]})",
        R"({"kind": "menu", "id": 1, "menuKind": "buttonBar", "items": [{"label": 1}, {"label": 2}]})"}) {
    const Bytes menu = Encode(json::parse(text));
    for (size_t n = 0; n < menu.size(); ++n)
      EXPECT_FALSE(VZMenuToJson(1, Bytes(menu.begin(), menu.begin() + long(n)), &o, &err))
          << text << " at " << n;
    // The opposite damage. The decoder must use up the whole record, since a leftover byte would
    // be lost without notice when the dump is built again.
    Bytes longer = menu;
    longer.push_back(0);
    EXPECT_FALSE(VZMenuToJson(1, longer, &o, &err));
    EXPECT_EQ(err, "'aMNU' 1: 1 bytes after the last item");
  }

  // Each case overwrites a few bytes of the valid form and leaves its length alone, so a message
  // about a short record cannot stand in for the expected one.
  struct Case {
    const char* what;
    // Offsets into the full-screen form: the head takes 0 to 42, flags 43, the block length 45,
    // the 45-byte block 47 to 91, then padding, focus and count up to 97. The first gadget starts
    // at 98, which puts its type at 100, the mode of x at 101, the anchor of x at 102 and the
    // value of x at 104. A change to the head or to the block size moves these.
    size_t offset;
    // Two-byte values are high byte first: {1, 0} is 256, one above the last layout entry. Writing
    // 0x1234 as the anchor while the mode byte still says unanchored leaves a value that the
    // encoder would not write there, and the decoder refuses it.
    Bytes value;
    const char* message;
  } cases[] = {
      {"a client width above entry 255", 37, B({1, 0}), "'aFRM' 7: clientWidth: must be a layout entry"},
      {"a gadget type 0", 100, B({0}), "'aFRM' 7: gadgets[0]: gadget type 0 does not exist (1 to 15)"},
      {"a gadget type 16", 100, B({16}), "'aFRM' 7: gadgets[0]: gadget type 16 does not exist"},
      {"flags 5", 43, B({0, 5}), "'aFRM' 7: flags 0x0005: an item writes 0 to 3"},
      {"an unanchored position with an anchor id", 102, B({0x12, 0x34}), "'aFRM' 7: byte 102 holds a value"},
      {"a special that no name gives", 104, B({0xFF, 0xF3}), "'aFRM' 7: gadgets[0].x: must be a layout"},
  };
  for (const auto& c : cases) {
    Bytes b = bytes;
    std::copy(c.value.begin(), c.value.end(), b.begin() + long(c.offset));
    EXPECT_FALSE(VZFormToJson(7, b, &o, &err)) << c.what;
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << c.what << ": " << err;
  }
  Bytes shortBlock = Encode(json::parse(R"({"kind": "form", "id": 7, "core": "fullScreen"})"));
  // The low byte of the block length goes from 45 to 44, and the next line takes out the block's
  // first byte. The record then agrees with its own length field, so the complaint is about a
  // block that is too small and not about a record that ends early.
  shortBlock[46] = 44;
  shortBlock.erase(shortBlock.begin() + 47);
  EXPECT_FALSE(VZFormToJson(7, shortBlock, &o, &err));
  EXPECT_EQ(err, "'aFRM' 7: fullScreen: the data block holds 44 bytes, under the full-screen core's 45");
  Bytes kind = Encode(json::parse(R"({"kind": "menu", "id": 1, "menuKind": "popup"})"));
  // The first byte of a menu record is its kind. Kinds run from 0 to 4, so 5 is the first value
  // past the end.
  kind[0] = 5;
  EXPECT_FALSE(VZMenuToJson(1, kind, &o, &err));
  EXPECT_EQ(err, "'aMNU' 1: menuKind: menu kind 5 does not exist (0 to 4)");
}

// Goes through the real tool and a file on disk, not only the library calls, to check that the
// printed text can be pasted back as an item.
TEST(FormMenuKinds, ToolDumpPrintsItemsThatBuildTheSameBytes) {
  vztest::ScopedTestDirs dirs("ui-dump");
  const json form = json::parse(R"({"kind": "form", "id": 1000, "clientWidth": "screenWidth", "gadgets": [
      {"id": 1, "type": "button", "x": "halfWidth", "align": "centre", "minWidth": 2},
      {"id": 2, "type": "spinner", "y": {"anchor": 1, "at": "bottom", "offset": "fontLineHeight"}}]})");
  const json menu =
      json::parse(R"({"kind": "menu", "id": 4, "menuKind": "popup", "placement": ["bottom", "left"],
      "items": [{"id": 5, "label": 6, "flags": ["marker", "hidden"]}]})");
  QVPdbImage img = VZNewResourceImage("Dumped", QV_CODE("QRES"), QV_CODE("xMqJ"));
  std::string err;
  // The form becomes entry 0 and the menu entry 1. The loop over the headings and the damage
  // further down both depend on this order.
  ASSERT_TRUE(VZAddResource(&img, QV_CODE("aFRM"), 1000, Encode(form), &err));
  ASSERT_TRUE(VZAddResource(&img, QV_CODE("aMNU"), 4, Encode(menu), &err));
  const std::string path = dirs.root() + "/d.pdb";
  ASSERT_TRUE(VZWriteDatabase(path, img, &err)) << err;
  std::string out;
  ASSERT_EQ(RunTool("dump " + path, &out), 0) << out;
  // Each entry's lines after its heading are the item; pasted back, it builds the entry.
  for (size_t e = 0; e < 2; ++e) {
    // The tool heads an entry with its index in square brackets, and the item starts on the next
    // line. It ends at the next line that begins with a bracket; the item's inner lines are
    // indented, so its own arrays do not match. The last entry may have no such line and then runs
    // to the end of the output.
    const size_t at = out.find("[" + std::to_string(e) + "] ");
    ASSERT_NE(at, std::string::npos) << out;
    const size_t start = out.find('\n', at) + 1;
    const size_t end = out.find("\n[", start);
    // parse() throws if other text follows the item, so stray output between two entries would
    // also fail the test.
    const json item =
        json::parse(out.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // Compares with the bytes that were stored in the image, not with a new encoding of the
    // source.
    EXPECT_EQ(Encode(item), img.entries[e].data) << item.dump();
  }
  EXPECT_NE(out.find("\"minWidth\": 2\n"), std::string::npos) << out;  // an entry with no name
  // A list of short values stays on one line in the dump. The search text includes the brackets
  // and the comma, so it checks this layout as well as the values.
  EXPECT_NE(out.find("\"placement\": [\"bottom\", \"left\"],"), std::string::npos) << out;
  EXPECT_NE(out.find("\"offset\": \"fontLineHeight\""), std::string::npos) << out;

  // A damaged record prints a message among the others and the dump ends with 1.
  img.entries[0].data.resize(60);
  // The form without a data block has its first gadget at offset 51, and the 22-byte header would
  // end at 73. Cut to 60 bytes, the record stops 9 bytes into that header. The writer stores the
  // record without looking inside, which lets the test put a damaged one on disk.
  ASSERT_TRUE(VZWriteDatabase(path, img, &err)) << err;
  EXPECT_EQ(RunTool("dump " + path, &out), 1) << out;
  EXPECT_NE(out.find("DAMAGED: 'aFRM' 1000: gadgets[0]: the record ends inside the gadget's header"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\"menuKind\": \"popup\""), std::string::npos) << "the menu still prints";
}

// Builds forms and menus from the Ui structures and compares them with what the JSON path gives.
// The two must agree byte for byte, so that code which skips JSON gets the same records.
TEST(FormMenuKinds, WriterBuildsTheSameRecordsWithoutJson) {
  using namespace vzpack;
  UiForm form = UiNewForm();
  // put() finds a field by name and answers false if there is no such name or if the index is past
  // the field's end. The optional third argument is the index: value 9 at index 7 sets the last of
  // the eight frame pieces, as the JSON below shows with seven times "none" before the 9.
  ASSERT_TRUE(form.head.put("clientWidth", 255));
  ASSERT_TRUE(form.head.put("framePieces", 9, 7));
  EXPECT_FALSE(form.head.put("framePieces", 9, 8)) << "eight pieces only";
  EXPECT_FALSE(form.head.put("nonsense", 1));
  // The same as "draggable": false in JSON.
  form.flags = kFormFixed;
  UiGadget button = UiNewGadget(kGadgetButton, 3);
  button.x.value = kPosHalfWidth;
  button.align = 1;
  ASSERT_TRUE(button.part.put("caption", 40));
  UiGadget group = UiNewGadget(kGadgetGroup, 4);
  // Mode, anchor and offset: 0x84 follows the bottom edge of another gadget, 3 is the button's id,
  // and 252 is the layout entry "fontLineHeight".
  group.y = {0x84, 3, 252};
  group.children.push_back(UiNewGadget(kGadgetDivider, 5));
  // The button has to stand before the group, since the group is anchored to it. Both are copied
  // into the form here, so later changes to the two variables would not reach it.
  form.gadgets = {button, group};
  EXPECT_EQ(UiWriteForm(form), Encode(json::parse(R"({"kind": "form", "id": 1, "clientWidth": 255,
      "framePieces": ["none", "none", "none", "none", "none", "none", "none", 9], "draggable": false, "gadgets": [
      {"id": 3, "type": "button", "x": "halfWidth", "align": "centre", "caption": 40},
      {"id": 4, "type": "group", "y": {"anchor": 3, "at": "bottom", "offset": "fontLineHeight"},
       "gadgets": [{"id": 5, "type": "divider"}]}]})")));

  UiMenu menu = UiNewMenu(kMenuSoftKeys);
  menu.placement = 2;
  // A new soft-key menu already has its two keys, left at 0 and right at 1, so they are filled in
  // place and not added. The size of 26 is 4 bytes of head and two keys of 11 bytes.
  ASSERT_TRUE(menu.items[1].put("label", 7));
  ASSERT_TRUE(menu.items[1].put("command", 8));
  EXPECT_EQ(UiWriteMenu(menu).size(), 26u);
  EXPECT_EQ(UiWriteMenu(menu), Encode(json::parse(R"({"kind": "menu", "id": 1, "menuKind": "softKeys",
      "placement": ["bottom"], "rightKey": {"label": 7, "command": 8}})")));
  // Each gadget type's record size (keyboard, table and group without keys, columns, members).
  const size_t sizes[16] = {0, 49, 31, 30, 45, 47, 31, 29, 41, 58, 37, 55, 60, 50, 54, 29};
  // Type 0 does not exist, so the loop starts at 1 and the first size is only a filler that makes
  // the type the index. The sizes include the 22-byte header: a label's 30 leaves 8 bytes of its
  // own.
  for (uint8_t t = 1; t <= 15; ++t) {
    Bytes out;
    UiWriteGadget(UiNewGadget(t, 1), &out);
    EXPECT_EQ(out.size(), sizes[t]) << "gadget type " << int(t);
  }
  // The size of a new menu, then the size of one item. Soft keys already count both keys in their
  // 26 bytes; the other sizes are for a menu without items. A button bar with one item therefore
  // takes 13 + 26 = 39 bytes.
  const size_t menuSizes[5] = {26, 43, 43, 13, 43}, itemSizes[5] = {11, 10, 10, 26, 10};
  for (uint8_t k = 0; k < 5; ++k) {
    EXPECT_EQ(UiWriteMenu(UiNewMenu(k)).size(), menuSizes[k]) << "menu kind " << int(k);
    EXPECT_EQ(UiMenuItemFields(k)->byteSize(), itemSizes[k]) << "menu kind " << int(k);
  }
  // One name per entry, read back to the same entry.
  std::set<std::string> names;
  // The counter is an int, because a uint8_t would wrap from 255 to 0 and the loop would not end.
  // Entries may have no name and are skipped. For the rest, insert() reports a name used twice,
  // which would make the way back from name to entry ambiguous.
  for (int e = 0; e < 256; ++e) {
    const char* name = LayoutEntryName(uint8_t(e));
    if (!name) continue;
    EXPECT_TRUE(names.insert(name).second) << name;
    uint8_t back = 0;
    EXPECT_TRUE(LayoutEntryByName(name, &back));
    EXPECT_EQ(back, e) << name;
  }
  // Names that sources may already use. Renaming one would pass the loop above but break those
  // sources, so a few are fixed here.
  for (const char* fixed : {"zero", "screenWidth", "screenHeight", "screenHalfWidth", "fontLineHeight"})
    EXPECT_TRUE(names.count(fixed)) << fixed;
  // Unknown types get a null pointer at both ends of the range, and callers have to test for it
  // before they use the fields.
  EXPECT_EQ(UiGadgetFields(0), nullptr);
  EXPECT_EQ(UiGadgetFields(16), nullptr);
  EXPECT_EQ(UiMenuHeadFields(5), nullptr);
}

// Unlike the tests above, this one reads the resource database made by the build. It ties string
// ids 10 to 25 to the key names in a fixed order, so adding a string in the middle of that range
// would give later keys the wrong name.
TEST(BuiltContent, KeyNamesAreStringsTenToTwentyFive) {
  const std::string share = std::string(VZ_BINARY_DIR) + "/share/vantaro-zelvo";
  ASSERT_TRUE(QVFileExists(share + "/Vantaro Zelvo-Resources.pdb")) << "the content target builds it";
  vztest::ScopedTestDirs dirs("keynames");
  // Points the resource search at the build's own share directory, replacing a value from the
  // environment. It has to be set before the databases are added.
  setenv("VZ_INSTALL_DIR", share.c_str(), 1);
  CQVResourceManager* m = QVGetResourceManager();
  m->reset();
  // The databases come first, then the graphics mode and language, and only then the strings.
  // Language 1033 is US English, which the expected names below are written in. Each step is an
  // ASSERT, as the next one depends on it.
  ASSERT_EQ(m->addSourceDatabases(QV_CODE("xMqJ"), QVRES_QRES), QVSTATUS_OK);
  ASSERT_GE(m->setGraphicsModeAndLanguage(68, 1033), 0);
  const char* names[16] = {"Up",    "Down",  "Left",  "Right", "Enter", "App 1", "App 2", "App 3",
                           "App 4", "App 5", "App 6", "F3",    "F4",    "F6",    "F7",    "None"};
  for (uint16_t id = 10; id <= 25; ++id) {
    // The index is the id less 10: id 10 is "Up" and id 25 is "None". A missing string ends the
    // test at the ASSERT, before its text is read through the handle.
    QVResource h = m->getString(id);
    ASSERT_TRUE(h) << id;
    EXPECT_EQ(QVPathToUtf8(std::u16string(h->wideText())), names[id - 10]) << id;
  }
  // The resource manager is shared by the whole process, so it is reset at the end as well as at
  // the start, to keep these databases from reaching other tests.
  m->reset();
}
