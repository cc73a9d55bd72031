// The "form" kind of the packing tool: 'aFRM' records from JSON items, their dump as the
// items that build them, and the checks of forms against their database (see form_kinds.h).
#include "content/tool/form_kinds.h"

#include <cstdio>
#include <set>

#include "content/tool/ui_check.h"
#include "content/tool/ui_json.h"
#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"

namespace {

using nlohmann::json;
using namespace vzpack;

constexpr uint32_t kFrm = QV_FOURCC('a', 'F', 'R', 'M');
constexpr uint32_t kMnu = QV_FOURCC('a', 'M', 'N', 'U');
// Bounds the recursion through nested groups. Top-level gadgets are at depth 0, so a group at
// depth 31 may still hold gadgets, while one at depth 32 with a "gadgets" key is refused, even if
// the array is empty.
constexpr int kMaxDepth = 32;
constexpr uint16_t kZeroEntry = 235;

// The index is the gadget's type number, used for lookup in both directions; reordering the names
// would change which type an item builds.
const char* const kTypeNames[16] = {nullptr,    "button",  "slider",     "label",  "checkBox", "textEntry",
                                    "keyboard", "graphic", "webAddress", "list",   "timer",    "scrollText",
                                    "table",    "spinner", "group",      "divider"};
const char* const kNeighbourKeys[4] = {"up", "right", "down", "left"};
const UiName kAlignNames[] = {{"left", 0}, {"centre", 1}, {"right", 2}, {nullptr, 0}};
// These describe values that sit in UiGadget or UiForm themselves and not in a UiPart, so that
// reading and dumping them can use the same converters as part fields.
const UiField kAlignField = {"align", UiKind::Enum8, 1, 0, kAlignNames};
const UiField kRefField = {"id", UiKind::Ref, 1, kUiNone};
const UiField kPaddingField = {"gadgetPadding", UiKind::LayoutNone, 1, kUiNone};

// Sets the message and returns false, so a check can end with "return Fail(...)". An empty path
// leaves out the prefix.
bool Fail(std::string* err, const std::string& path, const std::string& why) {
  *err = (path.empty() ? std::string() : path + ": ") + why;
  return false;
}

// Takes integers only, so 12.0 is refused. The range is tested on the wide value before the cast:
// 65536 is an error and does not wrap to 0.
bool GetId(const json& obj, const std::string& path, uint16_t* id, std::string* err) {
  if (!obj.contains("id") || !obj["id"].is_number_integer() || obj["id"].get<long long>() < 0 ||
      obj["id"].get<long long>() > 0xFFFE)
    return Fail(err, UiPath(path, "id"), "needs an id from 0 to 65534");
  *id = uint16_t(obj["id"].get<long long>());
  return true;
}

// Reads the keys of a keyboard or the columns of a table. A missing key means no entries. When one
// entry fails, those before it stay in out.
bool EntriesFromJson(const json& j, const char* key, const std::string& path, const UiFieldSet& set,
                     std::vector<UiPart>* out, std::string* err) {
  if (!j.contains(key)) return true;
  const json& a = j[key];
  const std::string p = UiPath(path, key);
  if (!a.is_array() || a.size() > 255) return Fail(err, p, "must be an array of at most 255 objects");
  for (size_t i = 0; i < a.size(); ++i) {
    UiPart part(&set);
    if (!UiCheckKeys(a[i], UiPath(p, i), &set, {}, err) || !UiPartFromJson(a[i], UiPath(p, i), &part, err))
      return false;
    out->push_back(std::move(part));
  }
  return true;
}

// Declared ahead because groups make the two readers call each other.
bool GadgetsFromJson(const json& j, const std::string& path, int depth, std::vector<UiGadget>* out,
                     std::string* err);

// The type has to be found first, because it decides the field set and the extra keys that are
// allowed. The gadget then starts from UiNewGadget, and the item's keys overwrite what they name.
bool GadgetFromJson(const json& j, const std::string& path, int depth, UiGadget* g, std::string* err) {
  if (!j.is_object()) return Fail(err, path, "must be an object");
  int type = 0;
  if (j.contains("type") && j["type"].is_string())
    for (int t = 1; t <= 15; ++t)
      if (j["type"].get<std::string>() == kTypeNames[t]) type = t;
  if (!type) {
    std::string names;
    for (int t = 1; t <= 15; ++t) names += std::string(t > 1 ? ", " : "") + kTypeNames[t];
    return Fail(err, UiPath(path, "type"), "needs a gadget type: " + names);
  }
  *g = UiNewGadget(uint8_t(type), 0);
  std::vector<const char*> extra = {"id", "type", "x", "y", "align", "neighbours"};
  if (type == kGadgetKeyboard) extra.push_back("keys");
  if (type == kGadgetTable) extra.push_back("columns");
  if (type == kGadgetGroup) extra.push_back("gadgets");
  if (!UiCheckKeys(j, path, g->part.set, extra, err) || !GetId(j, path, &g->id, err)) return false;
  if (j.contains("x") && !UiPositionFromJson(j["x"], true, UiPath(path, "x"), &g->x, err)) return false;
  if (j.contains("y") && !UiPositionFromJson(j["y"], false, UiPath(path, "y"), &g->y, err)) return false;
  uint32_t v;
  if (j.contains("align")) {
    if (!UiValueFromJson(kAlignField, j["align"], UiPath(path, "align"), &v, err)) return false;
    g->align = uint8_t(v);
  }
  if (j.contains("neighbours")) {
    const std::string p = UiPath(path, "neighbours");
    // Checking the keys first catches a misspelt direction, which the loop below would otherwise
    // skip without a word.
    if (!UiCheckKeys(j["neighbours"], p, nullptr, {"up", "right", "down", "left"}, err)) return false;
    for (int k = 0; k < 4; ++k) {
      if (!j["neighbours"].contains(kNeighbourKeys[k])) continue;
      if (!UiValueFromJson(kRefField, j["neighbours"][kNeighbourKeys[k]], UiPath(p, kNeighbourKeys[k]), &v,
                           err))
        return false;
      g->neighbours[k] = uint16_t(v);
    }
  }
  if (!UiPartFromJson(j, path, &g->part, err)) return false;
  if (type == kGadgetKeyboard && !EntriesFromJson(j, "keys", path, UiKeyboardKeyFields(), &g->entries, err))
    return false;
  if (type == kGadgetTable && !EntriesFromJson(j, "columns", path, UiTableColumnFields(), &g->entries, err))
    return false;
  if (type == kGadgetGroup && j.contains("gadgets")) {
    if (depth >= kMaxDepth) return Fail(err, path, "groups nested deeper than " + std::to_string(kMaxDepth));
    if (!GadgetsFromJson(j["gadgets"], UiPath(path, "gadgets"), depth + 1, &g->children, err)) return false;
  }
  return true;
}

// depth is the level of the gadgets in this array, not of the group that owns them. Their order is
// kept, since anchors may point only to earlier gadgets.
bool GadgetsFromJson(const json& j, const std::string& path, int depth, std::vector<UiGadget>* out,
                     std::string* err) {
  if (!j.is_array() || j.size() > 0xFFFF) return Fail(err, path, "must be an array of gadgets");
  for (size_t i = 0; i < j.size(); ++i) {
    UiGadget g;
    if (!GadgetFromJson(j[i], UiPath(path, i), depth, &g, err)) return false;
    out->push_back(std::move(g));
  }
  return true;
}

// The checks that the form alone shows. Gadgets are walked in record order, so "earlier"
// is the order in which the runtime builds them.
struct FormChecker {
  std::map<uint16_t, std::string> all;  // every id of the form, with its path
  std::set<uint16_t> seen;              // ids of the gadgets before the one being checked
  std::string* err;

  // Has to finish for the whole tree before check runs, because neighbours and the focus may name
  // a gadget that comes later. On a duplicate, emplace keeps the first entry, so the message can
  // name the earlier holder of the id.
  bool collect(const std::vector<UiGadget>& gadgets, const std::string& path) {
    for (size_t i = 0; i < gadgets.size(); ++i) {
      const std::string p = UiPath(path, i);
      auto [it, fresh] = all.emplace(gadgets[i].id, p);
      if (!fresh)
        return Fail(err, UiPath(p, "id"),
                    "id " + std::to_string(gadgets[i].id) + " is already " + it->second + "'s");
      if (!collect(gadgets[i].children, UiPath(p, "gadgets"))) return false;
    }
    return true;
  }

  // Bit 0x80 of the mode marks a position tied to another gadget. The self test comes first: a
  // gadget is not yet in seen while it is checked and would otherwise be reported as coming later.
  bool anchor(const UiGadget& g, const UiPosition& pos, const std::string& path) {
    if (!(pos.mode & 0x80)) return true;
    const std::string p = UiPath(path, "anchor");
    if (pos.anchorId == g.id) return Fail(err, p, "a gadget cannot follow itself");
    if (!all.count(pos.anchorId))
      return Fail(err, p, "no gadget " + std::to_string(pos.anchorId) + " in the form");
    if (!seen.count(pos.anchorId))
      return Fail(err, p,
                  "gadget " + std::to_string(pos.anchorId) + " (" + all[pos.anchorId] +
                      ") comes later; a gadget follows only earlier gadgets");
    return true;
  }

  bool check(const std::vector<UiGadget>& gadgets, const std::string& path) {
    for (size_t i = 0; i < gadgets.size(); ++i) {
      const UiGadget& g = gadgets[i];
      const std::string p = UiPath(path, i);
      if (!anchor(g, g.x, UiPath(p, "x")) || !anchor(g, g.y, UiPath(p, "y"))) return false;
      // Unlike anchors, neighbours need only exist; they may come later or sit in another group.
      for (int k = 0; k < 4; ++k)
        if (g.neighbours[k] != kUiNone && !all.count(g.neighbours[k]))
          return Fail(err, UiPath(UiPath(p, "neighbours"), kNeighbourKeys[k]),
                      "no gadget " + std::to_string(g.neighbours[k]) + " in the form");
      if (g.type == kGadgetKeyboard && !keyboard(g, p)) return false;
      if (g.type == kGadgetTable && !table(g, p)) return false;
      // Added after the gadget's own anchors are checked but before its children are, so a child
      // may follow the group around it. With gadget 1 (a group holding 2) and then gadget 3,
      // gadget 2 may follow 1, and 3 may follow 1 or 2, but 1 may not follow 2.
      seen.insert(g.id);
      if (!check(g.children, UiPath(p, "gadgets"))) return false;
    }
    return true;
  }

  // Key positions count from 0: with 3 columns a key's column may be 0 to 2. The counts are tested
  // first, so a keyboard without columns is reported as such and not through one of its keys.
  bool keyboard(const UiGadget& g, const std::string& p) {
    const uint32_t columns = g.part.get("columns"), rows = g.part.get("rows");
    if (columns < 1) return Fail(err, UiPath(p, "columns"), "a keyboard needs at least 1 column");
    if (rows < 1) return Fail(err, UiPath(p, "rows"), "a keyboard needs at least 1 row");
    for (const char* k : {"cellWidth", "cellHeight"})
      if (g.part.get(k) == kZeroEntry)
        return Fail(err, UiPath(p, k), "a keyboard's cells are at least 1 wide and high");
    for (size_t i = 0; i < g.entries.size(); ++i) {
      const std::string kp = UiPath(UiPath(p, "keys"), i);
      if (g.entries[i].get("column") >= columns)
        return Fail(err, UiPath(kp, "column"),
                    "outside the keyboard's " + std::to_string(columns) + " columns");
      if (g.entries[i].get("row") >= rows)
        return Fail(err, UiPath(kp, "row"), "outside the keyboard's " + std::to_string(rows) + " rows");
    }
    return true;
  }

  // Widths are percentages: 40 + 35 + 25 = 100 passes and 101 does not. A sum below 100, or a
  // table without columns, is accepted.
  bool table(const UiGadget& g, const std::string& p) {
    if (g.part.get("visibleRows") < 1)
      return Fail(err, UiPath(p, "visibleRows"), "a table shows at least 1 row");
    uint32_t sum = 0;
    for (const UiPart& c : g.entries) sum += c.get("width");
    if (sum > 100)
      return Fail(err, UiPath(p, "columns"),
                  "the column widths add up to " + std::to_string(sum) + " percent, above 100");
    return true;
  }
};

// Head, data block, padding, focus and gadgets are filled first; the checks that need every gadget
// run last.
bool FormFromJson(const json& item, UiForm* form, std::string* err) {
  *form = UiNewForm();
  if (!UiCheckKeys(
          item, "", &UiFormFields(),
          {"kind", "id", "core", "draggable", "fullScreen", "payload", "gadgetPadding", "focus", "gadgets"},
          err) ||
      !UiPartFromJson(item, "", &form->head, err))
    return false;
  // A "core" that is present but not a string turns into "" here and fails the test below; a
  // missing one passes it and means standard.
  const std::string core =
      item.contains("core") && item["core"].is_string() ? item["core"].get<std::string>() : "";
  if (item.contains("core") && core != "standard" && core != "fullScreen")
    return Fail(err, "core", "must be \"standard\" or \"fullScreen\"");
  const bool full = core == "fullScreen";
  if (item.contains("draggable") && !item["draggable"].is_boolean())
    return Fail(err, "draggable", "must be true or false");
  // The default depends on the core: a standard form can be dragged and a full-screen one cannot,
  // so only an explicit true clashes with the full-screen core.
  const bool draggable = item.value("draggable", !full);
  if (full && draggable) return Fail(err, "draggable", "a full-screen form cannot be dragged");
  std::vector<uint8_t> payload;
  if (item.contains("payload") && !UiFromHex(item["payload"], "payload", &payload, err)) return false;
  // The data of a full-screen form is its full-screen block followed by the payload. The block is
  // written even if the item has no "fullScreen" key, with the values of UiNewFullScreen.
  if (full) {
    UiFullScreen fs = UiNewFullScreen();
    if (item.contains("fullScreen")) {
      const json& b = item["fullScreen"];
      if (!UiCheckKeys(b, "fullScreen", &UiFullScreenFields(), {"leftButton", "rightButton"}, err) ||
          !UiPartFromJson(b, "fullScreen", &fs.head, err))
        return false;
      const char* keys[2] = {"leftButton", "rightButton"};
      for (int k = 0; k < 2; ++k) {
        // null counts as no button, which is how VZFormToJson writes an absent one.
        if (!b.contains(keys[k]) || b[keys[k]].is_null()) continue;
        const std::string p = UiPath("fullScreen", keys[k]);
        if (!UiCheckKeys(b[keys[k]], p, &UiTitleButtonFields(), {}, err) ||
            !UiPartFromJson(b[keys[k]], p, &fs.button[k], err))
          return false;
        fs.hasButton[k] = true;
      }
    }
    form->flags = kFormFullScreen;
    form->data = UiWriteFullScreen(fs);
    form->data.insert(form->data.end(), payload.begin(), payload.end());
  } else {
    if (item.contains("fullScreen"))
      return Fail(err, "fullScreen", "only a form with the \"fullScreen\" core has it");
    // The data flag follows the presence of the key and not the payload's length, so an empty
    // payload still sets it and a dump can give the key back.
    form->flags = uint16_t((item.contains("payload") ? kFormHasData : 0) | (draggable ? 0 : kFormFixed));
    form->data = payload;
  }
  if (form->data.size() > 0xFFFF) return Fail(err, "payload", "the data block passes 65535 bytes");
  uint32_t v;
  if (item.contains("gadgetPadding")) {
    if (!UiValueFromJson(kPaddingField, item["gadgetPadding"], "gadgetPadding", &v, err)) return false;
    form->padding = uint16_t(v);
  }
  if (item.contains("focus")) {
    if (!UiValueFromJson(kRefField, item["focus"], "focus", &v, err)) return false;
    form->focus = uint16_t(v);
  }
  if (item.contains("gadgets") && !GadgetsFromJson(item["gadgets"], "gadgets", 0, &form->gadgets, err))
    return false;
  FormChecker c{{}, {}, err};
  if (!c.collect(form->gadgets, "gadgets") || !c.check(form->gadgets, "gadgets")) return false;
  if (form->focus != kUiNone && !c.all.count(form->focus))
    return Fail(err, "focus", "no gadget " + std::to_string(form->focus) + " in the form");
  return true;
}

// Mirror of GadgetFromJson; position, align and all four neighbours are written even when they
// hold preset values. g.type must be 1 to 15, as it indexes kTypeNames.
OrderedJson GadgetToJson(const UiGadget& g) {
  OrderedJson o;
  o["id"] = g.id;
  o["type"] = kTypeNames[g.type];
  o["x"] = UiPositionToJson(g.x, true);
  o["y"] = UiPositionToJson(g.y, false);
  o["align"] = UiValueToJson(kAlignField, g.align);
  OrderedJson n;
  for (int k = 0; k < 4; ++k) n[kNeighbourKeys[k]] = UiValueToJson(kRefField, g.neighbours[k]);
  o["neighbours"] = n;
  UiPartToJson(g.part, &o);
  if (g.type == kGadgetKeyboard || g.type == kGadgetTable) {
    OrderedJson a = OrderedJson::array();
    for (const UiPart& e : g.entries) {
      OrderedJson eo;
      UiPartToJson(e, &eo);
      a.push_back(eo);
    }
    o[g.type == kGadgetKeyboard ? "keys" : "columns"] = a;
  }
  if (g.type == kGadgetGroup) {
    OrderedJson a = OrderedJson::array();
    for (const UiGadget& c : g.children) a.push_back(GadgetToJson(c));
    o["gadgets"] = a;
  }
  return o;
}

// Puts the record's name before the message already in err and hands ok back. The call that fills
// err can stand as the argument, since arguments are evaluated before the body runs.
bool Prefixed(uint16_t id, bool ok, std::string* err) {
  if (!ok) *err = UiRecordName(kFrm, id) + ": " + *err;
  return ok;
}

// Prints the item that builds the record.
bool DumpForm(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  OrderedJson item;
  if (!VZFormToJson(e.id, e.data, &item, err)) return false;
  out << UiJsonText(item, "    ");
  return true;
}

// The record is complete before VZAddResource is called, so a bad item adds nothing to the image.
bool EncodeForm(const json& item, const VZBuildContext&, QVPdbImage* image, std::string* err) {
  uint16_t id;
  std::vector<uint8_t> bytes;
  return VZFormFromJson(item, &id, &bytes, err) && VZAddResource(image, kFrm, id, std::move(bytes), err);
}

// Second stage of the checks, for what only the whole database can show. It hands the parts of
// each gadget to the index and goes down into groups.
struct FormDbChecker {
  const UiDatabaseIndex& index;
  std::string* err;

  bool gadgets(const std::vector<UiGadget>& list, const std::string& path) {
    for (size_t i = 0; i < list.size(); ++i) {
      const UiGadget& g = list[i];
      const std::string p = UiPath(path, i);
      if (!index.checkPart(g.part, p, err)) return false;
      for (size_t k = 0; k < g.entries.size(); ++k)
        if (!index.checkPart(g.entries[k], UiPath(UiPath(p, "keys"), k), err)) return false;
      if (g.type == kGadgetCheckBox && !checkLabel(uint16_t(g.part.get("label")), UiPath(p, "label")))
        return false;
      if (!gadgets(g.children, UiPath(p, "gadgets"))) return false;
    }
    return true;
  }

  // A check box lays its label out in single-spaced words on one line.
  bool checkLabel(uint16_t id, const std::string& path) {
    std::vector<std::string> texts;
    std::string why;
    if (id == kUiNone || !index.stringTexts(id, &texts, &why)) return true;
    // One id can give several texts, and each has to fit: "Sound on" passes, but the same words
    // with two spaces between them do not.
    for (const std::string& t : texts)
      if (t.find("  ") != std::string::npos || t.find('\n') != std::string::npos)
        return Fail(
            err, path,
            "string " + std::to_string(id) + " (\"" + t +
                "\") holds a double space or a newline; a check box's label takes single spaces only");
    return true;
  }
};

// Works on the stored bytes, so it covers form records however they came into the image. Each step
// runs only while ok holds, which keeps the first message in err from being replaced.
bool ValidateForms(const QVPdbImage& image, std::string* err) {
  std::unique_ptr<UiDatabaseIndex> index;
  for (const auto& e : image.entries) {
    if (e.type != kFrm) continue;
    // Built at the first form and shared by the rest, so an image without forms does not pay for
    // the index.
    if (!index) index = std::make_unique<UiDatabaseIndex>(image);
    UiForm form;
    if (!UiReadForm(e.data, &form, err)) return Prefixed(e.id, false, err);
    bool ok = index->checkPart(form.head, "", err);
    const uint16_t menu = uint16_t(form.head.get("menu"));
    if (ok && menu != kUiNone && !index->has(kMnu, menu))
      ok = Fail(err, "menu", "no 'aMNU' " + std::to_string(menu));
    if (ok && form.flags == kFormFullScreen) {
      UiFullScreen fs;
      ok = UiReadFullScreen(form.data, &fs, err) && index->checkPart(fs.head, "fullScreen", err);
      const char* keys[2] = {"leftButton", "rightButton"};
      for (int k = 0; k < 2 && ok; ++k)
        if (fs.hasButton[k]) ok = index->checkPart(fs.button[k], UiPath("fullScreen", keys[k]), err);
    }
    FormDbChecker c{*index, err};
    if (ok) ok = c.gadgets(form.gadgets, "gadgets");
    if (!ok) return Prefixed(e.id, false, err);
  }
  return true;
}

}  // namespace

bool VZFormFromJson(const json& item, uint16_t* id, std::vector<uint8_t>* out, std::string* err) {
  // A value that is no object and a bad id both give this one message in place of GetId's. It has
  // no record name, since there is no id to name the record by.
  if (!item.is_object() || !GetId(item, "", id, err)) {
    *err = "a form needs an \"id\" from 0 to 65534";
    return false;
  }
  UiForm form;
  if (!Prefixed(*id, FormFromJson(item, &form, err), err)) return false;
  *out = UiWriteForm(form);
  return true;
}

// Refuses flags that an item cannot express, writes the keys, then rebuilds the record from its
// own output and compares. out is set only after that, so a failed call leaves it as it was.
bool VZFormToJson(uint16_t id, const std::vector<uint8_t>& bytes, OrderedJson* out, std::string* err) {
  UiForm form;
  if (!Prefixed(id, UiReadForm(bytes, &form, err), err)) return false;
  const uint16_t f = form.flags;
  // 0 to 3 are the combinations of the two standard flags; 4, 5 and 6, for example, cannot be
  // written as an item.
  if (f > 3 && f != kFormFullScreen) {
    char buf[8];
    snprintf(buf, sizeof buf, "0x%04x", f);
    *err = UiRecordName(kFrm, id) + ": flags " + buf +
           ": an item writes 0 to 3 (data block, not draggable) or 7 (full-screen)";
    return false;
  }
  OrderedJson o;
  o["kind"] = "form";
  o["id"] = id;
  o["core"] = f == kFormFullScreen ? "fullScreen" : "standard";
  o["draggable"] = !(f & kFormFixed);
  UiPartToJson(form.head, &o);
  std::vector<uint8_t> payload = form.data;
  if (f == kFormFullScreen) {
    UiFullScreen fs;
    if (!Prefixed(id, UiReadFullScreen(form.data, &fs, err), err)) return false;
    OrderedJson b;
    UiPartToJson(fs.head, &b);
    const char* keys[2] = {"leftButton", "rightButton"};
    for (int k = 0; k < 2; ++k) {
      OrderedJson bo = nullptr;
      if (fs.hasButton[k]) UiPartToJson(fs.button[k], &bo);
      b[keys[k]] = bo;
    }
    o["fullScreen"] = b;
    // The block has been written out as fields above, so only the bytes behind it are payload.
    // Left in, it would appear twice in the rebuilt record.
    payload.erase(payload.begin(), payload.begin() + kFullScreenBlockSize);
  }
  if (f & kFormHasData) o["payload"] = UiHex(payload);
  o["gadgetPadding"] = UiValueToJson(kPaddingField, form.padding);
  o["focus"] = UiValueToJson(kRefField, form.focus);
  OrderedJson gadgets = OrderedJson::array();
  for (const UiGadget& g : form.gadgets) gadgets.push_back(GadgetToJson(g));
  o["gadgets"] = gadgets;
  // The item must build these very bytes, or the dump would mislead.
  uint16_t again;
  std::vector<uint8_t> rebuilt;
  std::string why;
  // Going through text turns the ordered JSON into the plain type that the reader takes, and tests
  // what would really be fed back in.
  if (!VZFormFromJson(json::parse(o.dump()), &again, &rebuilt, &why)) {
    *err = why;
    return false;
  }
  if (rebuilt != bytes) {
    // Finds the first byte that differs; if one record is the start of the other, this is the
    // shorter length. Bytes 10 20 30 against a rebuilt 10 20 0 give byte 2.
    size_t at = 0;
    while (at < rebuilt.size() && at < bytes.size() && rebuilt[at] == bytes[at]) ++at;
    *err = UiRecordName(kFrm, id) + ": byte " + std::to_string(at) +
           " holds a value that no item writes (an unused byte that is not 0)";
    return false;
  }
  *out = std::move(o);
  return true;
}

void VZRegisterFormKinds(VZKindRegistry& r) {
  r.addEncoder("form", EncodeForm);
  r.addDecoder(kFrm, DumpForm);
  r.addValidator(ValidateForms);
}
