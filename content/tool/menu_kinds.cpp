// The "menu" kind of the packing tool: 'aMNU' records from JSON items, their dump as the
// items that build them, and the checks of menus against their database (see menu_kinds.h).
#include "content/tool/menu_kinds.h"

#include <algorithm>
#include <set>

#include "content/tool/ui_check.h"
#include "content/tool/ui_json.h"
#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"

namespace {

using nlohmann::json;
using namespace vzpack;

// Turns one menu from JSON into its binary record and back, and checks the menus of a whole
// database. MenuFromJson fills a UiMenu, head first and then the two soft keys or the item list;
// VZMenuFromJson adds the id and writes the bytes. VZMenuToJson goes the other way and encodes its
// own result again to prove that nothing was lost. References to strings, blobs and other menus
// need the complete image, so they are left to ValidateMenus. VZRegisterMenuKinds hands the
// encoder, decoder and validator to the registry.
constexpr uint32_t kMnu = QV_FOURCC('a', 'M', 'N', 'U');
// The runtime opens a bar's first title into a bar at most this deep.
constexpr int kMaxBarChain = 8;

const UiName kKindNames[] = {{"softKeys", kMenuSoftKeys},     {"bar", kMenuBar},
                             {"popup", kMenuPopup},           {"buttonBar", kMenuButtonBar},
                             {"fullScreen", kMenuFullScreen}, {nullptr, 0}};
const UiField kKindField = {"menuKind", UiKind::Enum8, 1, 0, kKindNames};
// Each side is a bit of its own, so top and left together are 1 + 4 = 5.
const UiName kPlacementNames[] = {{"top", 1}, {"bottom", 2}, {"left", 4}, {"right", 8}, {nullptr, 0}};
const UiField kPlacementField = {"placement", UiKind::Flags8, 1, 0, kPlacementNames};
// A separator row holds the blob of its picture where a text row holds its label.
const UiField kPictureField = {"picture", UiKind::Blob, 1, kUiNone};
// The index is the key's slot in UiMenu::items: 0 for the left key, 1 for the right. Reading,
// dumping and error paths all rely on that order.
const char* const kKeyNames[2] = {"leftKey", "rightKey"};

bool Fail(std::string* err, const std::string& path, const std::string& why) {
  *err = (path.empty() ? std::string() : path + ": ") + why;
  return false;
}

// These are the kinds in which the separator flag turns an item's label into a picture. A button
// bar also has an "items" array but is left out, so its labels stay labels whatever the flags.
bool HasListItems(uint8_t kind) { return kind == kMenuBar || kind == kMenuPopup || kind == kMenuFullScreen; }

// The item must already carry the field set of its kind. The ordinary fields are read first,
// because the flags among them decide whether the label slot takes a text or a picture.
bool ItemFromJson(const json& j, uint8_t kind, const std::string& path, UiPart* item, std::string* err) {
  const bool list = HasListItems(kind);
  if (!UiCheckKeys(j, path, item->set,
                   list ? std::vector<const char*>{"picture"} : std::vector<const char*>{}, err) ||
      !UiPartFromJson(j, path, item, err))
    return false;
  if (!list) return true;
  const bool separator = item->get("flags") & kItemSeparator;
  if (separator && j.contains("label"))
    return Fail(err, UiPath(path, "label"), "a separator row holds a \"picture\", not a \"label\"");
  if (!separator && j.contains("picture"))
    return Fail(err, UiPath(path, "picture"), "only a separator row (flag \"separator\") holds a picture");
  if (separator) {
    // A separator without a "picture" stores kUiNone in the label slot.
    uint32_t v = kUiNone;
    if (j.contains("picture") &&
        !UiValueFromJson(kPictureField, j["picture"], UiPath(path, "picture"), &v, err))
      return false;
    item->put("label", v);
  }
  return true;
}

// The kind is read before anything else, since it selects the head's fields, the item fields and
// the keys that are allowed.
bool MenuFromJson(const json& item, UiMenu* menu, std::string* err) {
  uint32_t kind = 0, placement = 0;
  if (!item.contains("menuKind"))
    return Fail(err, "menuKind", "needs a menu kind: softKeys, bar, popup, buttonBar, fullScreen");
  if (!UiValueFromJson(kKindField, item["menuKind"], "menuKind", &kind, err)) return false;
  // A null field set marks an unknown kind, which must be turned away before UiNewMenu is called
  // with it.
  if (!UiMenuHeadFields(uint8_t(kind)))
    return Fail(err, "menuKind", "must be one of softKeys, bar, popup, buttonBar, fullScreen");
  *menu = UiNewMenu(uint8_t(kind));
  // These keys are handled outside the head's field set, so they are named here for the key check
  // to accept them.
  std::vector<const char*> extra = {"kind", "id", "menuKind", "placement"};
  if (kind == kMenuSoftKeys) {
    extra.push_back("leftKey");
    extra.push_back("rightKey");
  } else {
    extra.push_back("items");
  }
  if (!UiCheckKeys(item, "", menu->head.set, extra, err) || !UiPartFromJson(item, "", &menu->head, err))
    return false;
  if (item.contains("placement") &&
      !UiValueFromJson(kPlacementField, item["placement"], "placement", &placement, err))
    return false;
  menu->placement = uint8_t(placement);
  if (kind == kMenuSoftKeys) {
    // The slots are filled in place, so UiNewMenu must have made both for this kind. A key left
    // out of the JSON keeps its slot as it was made.
    for (int k = 0; k < 2; ++k)
      if (item.contains(kKeyNames[k]) &&
          !ItemFromJson(item[kKeyNames[k]], uint8_t(kind), kKeyNames[k], &menu->items[k], err))
        return false;
    return true;
  }
  if (item.contains("items")) {
    const json& a = item["items"];
    if (!a.is_array() || a.size() > 0xFFFF) return Fail(err, "items", "must be an array of items");
    for (size_t i = 0; i < a.size(); ++i) {
      UiPart part(UiMenuItemFields(uint8_t(kind)));
      if (!ItemFromJson(a[i], uint8_t(kind), UiPath("items", i), &part, err)) return false;
      menu->items.push_back(std::move(part));
    }
  }
  // A full-screen menu draws a separator as a rule between two rows of text.
  if (kind == kMenuFullScreen) {
    const auto sep = [&](size_t i) { return (menu->items[i].get("flags") & kItemSeparator) != 0; };
    // Text, separator, text passes; a separator in the first or last row, or next to another,
    // fails. The two position tests come first so that sep(i - 1) and sep(i + 1) stay within the
    // list.
    for (size_t i = 0; i < menu->items.size(); ++i)
      if (sep(i) && (i == 0 || i + 1 == menu->items.size() || sep(i - 1) || sep(i + 1)))
        return Fail(err, UiPath(UiPath("items", i), "flags"),
                    "a full-screen menu has separators only between two text rows");
  }
  return true;
}

OrderedJson ItemToJson(const UiPart& item, uint8_t kind) {
  OrderedJson o;
  UiPartToJson(item, &o);
  // The object is rebuilt key by key, not patched, so that "picture" takes the place "label" had
  // in the output order.
  if (HasListItems(kind) && (item.get("flags") & kItemSeparator)) {
    OrderedJson r;
    for (auto& [k, v] : o.items()) {
      if (k == "label")
        r["picture"] = UiValueToJson(kPictureField, item.get("label"));
      else
        r[k] = v;
    }
    return r;
  }
  return o;
}

// The caller's check runs as an argument, before this body, so on failure *err already holds the
// message that gets the record's name in front.
bool Prefixed(uint16_t id, bool ok, std::string* err) {
  if (!ok) *err = UiRecordName(kMnu, id) + ": " + *err;
  return ok;
}

bool DumpMenu(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  OrderedJson item;
  if (!VZMenuToJson(e.id, e.data, &item, err)) return false;
  out << UiJsonText(item, "    ");
  return true;
}

bool EncodeMenu(const json& item, const VZBuildContext&, QVPdbImage* image, std::string* err) {
  uint16_t id;
  std::vector<uint8_t> bytes;
  // The record is added only if encoding succeeded, so a faulty item leaves the image as it was.
  return VZMenuFromJson(item, &id, &bytes, err) && VZAddResource(image, kMnu, id, std::move(bytes), err);
}

// The menu a bar's first title opens when the bar opens (the first title that is shown and
// selectable), or none.
uint16_t FirstTitleSubmenu(const UiMenu& m) {
  for (const UiPart& it : m.items) {
    const uint32_t f = it.get("flags");
    if (f & (kItemNotTitle | kItemSeparator | kItemMarker | kItemHidden | kItemDisabled)) continue;
    // The first usable title settles the answer: if it opens no submenu the result is kUiNone, and
    // later titles are not tried.
    return (f & kItemSubmenu) ? uint16_t(it.get("id")) : kUiNone;
  }
  return kUiNone;
}

// Works in two passes. The first reads each menu, checks its references and keeps it in the map;
// the second follows bars from one to the next, which needs all menus read.
bool ValidateMenus(const QVPdbImage& image, std::string* err) {
  std::unique_ptr<UiDatabaseIndex> index;
  std::map<uint16_t, UiMenu> menus;
  for (const auto& e : image.entries) {
    if (e.type != kMnu) continue;
    if (!index) index = std::make_unique<UiDatabaseIndex>(image);
    UiMenu m;
    if (!UiReadMenu(e.data, &m, err)) return Prefixed(e.id, false, err);
    bool ok = index->checkPart(m.head, "", err);
    for (size_t i = 0; i < m.items.size() && ok; ++i) {
      const std::string p = m.kind == kMenuSoftKeys ? kKeyNames[i] : UiPath("items", i);
      const UiPart& it = m.items[i];
      const uint32_t flags = it.get("flags");
      const bool separator = HasListItems(m.kind) && (flags & kItemSeparator);
      UiForEachValue(it, p, [&](const UiField& f, uint32_t v, const std::string& vp) {
        // The walk over the values cannot be stopped from here, so after a failure the rest are
        // ignored and the first message survives.
        if (!ok) return;
        // Must come before the test for strings: a separator's label slot holds a blob id, which
        // would otherwise be looked up as a string.
        if (separator && std::string(f.name) == "label")
          ok = index->checkBlob(uint16_t(v), UiPath(p, "picture"), err);
        else if (f.kind == UiKind::String)
          ok = index->checkString(uint16_t(v), vp, err);
        else if (f.kind == UiKind::Blob)
          ok = index->checkBlob(uint16_t(v), vp, err);
      });
      // Soft keys and list items mark a submenu with different flags and keep its id in different
      // fields, "command" and "id".
      const bool opens =
          m.kind == kMenuSoftKeys ? (flags & kSoftKeySubmenu) != 0 : (flags & kItemSubmenu) != 0;
      const uint16_t sub = uint16_t(it.get(m.kind == kMenuSoftKeys ? "command" : "id"));
      if (ok && opens && !index->has(kMnu, sub))
        ok = Fail(err, UiPath(p, m.kind == kMenuSoftKeys ? "command" : "id"),
                  "opens 'aMNU' " + std::to_string(sub) + ", which is missing");
    }
    if (!ok) return Prefixed(e.id, false, err);
    menus[e.id] = std::move(m);
  }
  // A bar opens its first title at once; a bar opened that way opens its own, and so on.
  for (const auto& [id, m] : menus) {
    if (m.kind != kMenuBar) continue;
    std::vector<uint16_t> chain = {id};
    for (;;) {
      // The lookup cannot fail: the chain holds only the starting bar and ids that were found in
      // the map.
      const uint16_t next = FirstTitleSubmenu(menus.at(chain.back()));
      auto it = menus.find(next);
      if (next == kUiNone || it == menus.end() || it->second.kind != kMenuBar) break;
      const bool cycle = std::find(chain.begin(), chain.end(), next) != chain.end();
      // The chain counts its starting bar, so eight bars in a row pass and a ninth is refused. If
      // bar 1 opens bar 2 and bar 2 opens bar 1, the chain is 1, 2 when 1 comes up again, which is
      // reported as a cycle.
      if (cycle || chain.size() >= size_t(kMaxBarChain)) {
        std::string bars;
        for (uint16_t b : chain) bars += (bars.empty() ? "" : ", ") + std::to_string(b);
        return Prefixed(id,
                        Fail(err, "items",
                             cycle ? "the first titles of bars " + bars + " open bar " +
                                         std::to_string(next) + " again, round a cycle"
                                   : "the first titles of bars " + bars + " open bars " +
                                         std::to_string(kMaxBarChain) + " deep"),
                        err);
      }
      chain.push_back(next);
    }
  }
  return true;
}

}  // namespace

bool VZMenuFromJson(const json& item, uint16_t* id, std::vector<uint8_t>* out, std::string* err) {
  // The range is tested on the wide value before narrowing; 65536 would otherwise turn into id 0.
  if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer() ||
      item["id"].get<long long>() < 0 || item["id"].get<long long>() > 0xFFFE) {
    *err = "a menu needs an \"id\" from 0 to 65534";
    return false;
  }
  *id = uint16_t(item["id"].get<long long>());
  UiMenu menu;
  if (!Prefixed(*id, MenuFromJson(item, &menu, err), err)) return false;
  *out = UiWriteMenu(menu);
  return true;
}

bool VZMenuToJson(uint16_t id, const std::vector<uint8_t>& bytes, OrderedJson* out, std::string* err) {
  UiMenu m;
  if (!Prefixed(id, UiReadMenu(bytes, &m, err), err)) return false;
  OrderedJson o;
  o["kind"] = "menu";
  o["id"] = id;
  o["menuKind"] = UiValueToJson(kKindField, m.kind);
  o["placement"] = UiValueToJson(kPlacementField, m.placement);
  UiPartToJson(m.head, &o);
  if (m.kind == kMenuSoftKeys) {
    for (int k = 0; k < 2; ++k) o[kKeyNames[k]] = ItemToJson(m.items[k], m.kind);
  } else {
    OrderedJson a = OrderedJson::array();
    for (const UiPart& it : m.items) a.push_back(ItemToJson(it, m.kind));
    o["items"] = a;
  }
  uint16_t again;
  std::vector<uint8_t> rebuilt;
  std::string why;
  // The ordered object goes through text because VZMenuFromJson takes the plain json type.
  if (!VZMenuFromJson(json::parse(o.dump()), &again, &rebuilt, &why)) {
    *err = why;
    return false;
  }
  // Comparing bytes catches a record that decodes without error but would be written differently,
  // so a successful dump rebuilds the same record.
  if (rebuilt != bytes) {
    *err = UiRecordName(kMnu, id) + ": the record holds values that no item writes";
    return false;
  }
  *out = std::move(o);
  return true;
}

void VZRegisterMenuKinds(VZKindRegistry& r) {
  r.addEncoder("menu", EncodeMenu);
  r.addDecoder(kMnu, DumpMenu);
  r.addValidator(ValidateMenus);
}
