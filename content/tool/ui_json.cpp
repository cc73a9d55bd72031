// JSON and bounded reading of form and menu records (see ui_json.h).
#include "content/tool/ui_json.h"

#include <cstdio>
#include <cstring>

#include "content/tool/layout_names.h"

namespace vzpack {

using nlohmann::json;

namespace {

// Blob ids stay below the ids that the game reserves; a font's 145 glyphs must too.
constexpr uint32_t kBlobLimit = 7000;
constexpr uint32_t kFontGlyphs = 145;

// Returns false every time, so a caller can report and fail in one expression, as in `Number(...)
// || Fail(...)`. An empty path leaves the message without a prefix.
bool Fail(std::string* err, const std::string& path, const std::string& why) {
  *err = (path.empty() ? std::string() : path + ": ") + why;
  return false;
}

// Accepts JSON integers only, so 3.0, true and "3" are refused. The range test runs in 64 bits,
// which refuses -1 instead of wrapping it to a large id. On failure *out is left alone.
bool Number(const json& v, uint32_t lo, uint32_t hi, uint32_t* out) {
  if (!v.is_number_integer()) return false;
  const long long n = v.get<long long>();
  if (n < (long long)lo || n > (long long)hi) return false;
  *out = uint32_t(n);
  return true;
}

// Name tables end with an entry whose name is null; a null table gives an empty list.
std::string NameList(const UiName* names) {
  std::string s;
  for (const UiName* n = names; n && n->name; ++n) s += std::string(s.empty() ? "" : ", ") + n->name;
  return s;
}

// Any text other than "none" falls through to Number, which refuses it.
bool IdOrNone(const json& v, uint32_t hi, uint32_t* out) {
  if (v.is_string() && v.get<std::string>() == "none") {
    *out = kUiNone;
    return true;
  }
  return Number(v, 0, hi, out);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Builds the paths shown in messages; with the index form below, an item's field reads like
// "items[2].text".
std::string UiPath(const std::string& base, const std::string& key) {
  return base.empty() ? key : base + "." + key;
}

std::string UiPath(const std::string& base, size_t index) { return base + "[" + std::to_string(index) + "]"; }

// Catches misspelt keys, which UiPartFromJson would pass over because it only looks up the names
// it knows. The set may be null when `extra` lists all the allowed keys.
bool UiCheckKeys(const json& obj, const std::string& path, const UiFieldSet* set,
                 const std::vector<const char*>& extra, std::string* err) {
  if (!obj.is_object()) return Fail(err, path, "must be an object");
  for (const auto& [key, value] : obj.items()) {
    bool known = set && set->slot(key.c_str()) >= 0;
    for (const char* e : extra) known = known || key == e;
    if (!known) return Fail(err, UiPath(path, key), "unknown key");
  }
  return true;
}

bool UiLayoutFromJson(const json& v, const std::string& path, uint16_t* out, std::string* err) {
  uint32_t n;
  // A number is tried first, then a name. *out changes only on success.
  if (Number(v, 0, 255, &n)) {
    *out = uint16_t(n);
    return true;
  }
  uint8_t entry;
  if (v.is_string() && LayoutEntryByName(v.get<std::string>(), &entry)) {
    *out = entry;
    return true;
  }
  return Fail(err, path,
              v.is_string() ? "\"" + v.get<std::string>() + "\" is not a layout entry name"
                            : "must be a layout entry: a name or a number from 0 to 255");
}

OrderedJson UiLayoutToJson(uint16_t v) {
  const char* name = v <= 255 ? LayoutEntryName(uint8_t(v)) : nullptr;
  return name ? OrderedJson(name) : OrderedJson(v);
}

// The field's kind decides the accepted JSON form and range. *out is written only on success; on
// failure err names the path and what was expected.
bool UiValueFromJson(const UiField& f, const json& v, const std::string& path, uint32_t* out,
                     std::string* err) {
  switch (f.kind) {
    case UiKind::U8:
    case UiKind::Alpha: return Number(v, 0, 255, out) || Fail(err, path, "must be a number from 0 to 255");
    case UiKind::Char:
      // The size counts UTF-8 bytes, so a letter outside ASCII has more than one and is refused.
      if (v.is_string() && v.get<std::string>().size() == 1 && uint8_t(v.get<std::string>()[0]) < 0x80) {
        *out = uint8_t(v.get<std::string>()[0]);
        return true;
      }
      return Number(v, 0, 255, out) || Fail(err, path, "must be one ASCII character or a code from 0 to 255");
    case UiKind::U16: return Number(v, 0, 0xFFFF, out) || Fail(err, path, "must be a number from 0 to 65535");
    case UiKind::U32:
      return Number(v, 0, 0xFFFFFFFFu, out) || Fail(err, path, "must be a number from 0 to 4294967295");
    case UiKind::Blob:
      return IdOrNone(v, kBlobLimit - 1, out) ||
             Fail(err, path, "must be a blob id below " + std::to_string(kBlobLimit) + " or \"none\"");
    case UiKind::Font:
      // The highest base is 7000 - 145 - 1 = 6854, so that even 6854 + 145 = 6999 stays below the
      // limit.
      return IdOrNone(v, kBlobLimit - kFontGlyphs - 1, out) ||
             Fail(err, path,
                  "must be a font base id whose " + std::to_string(kFontGlyphs) + " glyphs stay below " +
                      std::to_string(kBlobLimit) + " (at most " +
                      std::to_string(kBlobLimit - kFontGlyphs - 1) + "), or \"none\"");
    case UiKind::String:
      return IdOrNone(v, 0xFFFE, out) || Fail(err, path, "must be a string id from 0 to 65534 or \"none\"");
    case UiKind::Ref:
      return IdOrNone(v, 0xFFFE, out) || Fail(err, path, "must be an id from 0 to 65534 or \"none\"");
    case UiKind::Colour: {
      const std::string s = v.is_string() ? v.get<std::string>() : std::string();
      uint32_t c = 0;
      bool ok = s.size() == 7 && s[0] == '#';
      // Shifts in four bits per digit and stops at the first bad one: "#ff8000" becomes 0xFF8000,
      // red on top.
      for (size_t i = 1; ok && i < 7; ++i) {
        const int d = HexDigit(s[i]);
        ok = d >= 0;
        c = c << 4 | uint32_t(d < 0 ? 0 : d);
      }
      if (!ok) return Fail(err, path, "must be a colour \"#rrggbb\"");
      *out = c;
      return true;
    }
    case UiKind::Layout:
    case UiKind::LayoutAuto:
    case UiKind::LayoutNone: {
      // The two variants take one extra word that stands for kUiNone; a plain Layout field has
      // none.
      const char* word = f.kind == UiKind::LayoutAuto   ? "auto"
                         : f.kind == UiKind::LayoutNone ? "none"
                                                        : nullptr;
      if (word && v.is_string() && v.get<std::string>() == word) {
        *out = kUiNone;
        return true;
      }
      uint16_t entry;
      if (!UiLayoutFromJson(v, path, &entry, err)) {
        // UiLayoutFromJson has already written the message, so the extra word is only appended to
        // it.
        if (word) *err += std::string(", or \"") + word + "\"";
        return false;
      }
      *out = entry;
      return true;
    }
    case UiKind::Enum8: {
      // A name not in the table falls through to Number, which refuses text and so leads to the
      // message listing the names. Numbers from 0 to 255 pass even when no name has that value.
      if (v.is_string())
        for (const UiName* n = f.names; n && n->name; ++n)
          if (v.get<std::string>() == n->name) {
            *out = n->value;
            return true;
          }
      return Number(v, 0, 255, out) || Fail(err, path, "must be one of " + NameList(f.names));
    }
    case UiKind::Flags8:
    case UiKind::Flags16: {
      // The widest value a single number in the array may have; several entries are combined with
      // OR, so repeats change nothing and an empty array gives 0.
      const uint32_t all = f.kind == UiKind::Flags8 ? 0xFF : 0xFFFF;
      if (!v.is_array()) return Fail(err, path, "must be an array of flag names (" + NameList(f.names) + ")");
      uint32_t bits = 0;
      for (size_t i = 0; i < v.size(); ++i) {
        const json& e = v[i];
        uint32_t b = 0;
        bool found = false;
        if (e.is_string())
          for (const UiName* n = f.names; n && n->name; ++n)
            if (e.get<std::string>() == n->name) {
              b = n->value;
              found = true;
            }
        // Bits without a name may be given as a number, which is the form UiValueToJson writes for
        // them. The lower bound of 1 refuses a 0 that would set nothing.
        if (!found && !Number(e, 1, all, &b))
          return Fail(err, UiPath(path, i), "must be one of " + NameList(f.names) + " (or a number of bits)");
        bits |= b;
      }
      *out = bits;
      return true;
    }
  }
  return Fail(err, path, "unknown field kind");
}

// The reverse of UiValueFromJson: names and words where the value has one, otherwise the plain
// number, so no value is lost for want of a name.
OrderedJson UiValueToJson(const UiField& f, uint32_t v) {
  switch (f.kind) {
    case UiKind::Char:
      // Only printable ASCII is written as a character; control codes and values from 0x7F up stay
      // numbers.
      if (v >= 0x20 && v < 0x7F) return OrderedJson(std::string(1, char(v)));
      return OrderedJson(v);
    case UiKind::Blob:
    case UiKind::Font:
    case UiKind::String:
    case UiKind::Ref: return v == kUiNone ? OrderedJson("none") : OrderedJson(v);
    case UiKind::Colour: {
      char buf[8];
      // The mask keeps the text at "#" and six digits, which with the terminator fills the 8-byte
      // buffer exactly.
      snprintf(buf, sizeof buf, "#%06x", unsigned(v & 0xFFFFFF));
      return OrderedJson(buf);
    }
    case UiKind::LayoutAuto:
    case UiKind::LayoutNone:
      if (v == kUiNone) return OrderedJson(f.kind == UiKind::LayoutAuto ? "auto" : "none");
      return UiLayoutToJson(uint16_t(v));
    case UiKind::Layout: return UiLayoutToJson(uint16_t(v));
    case UiKind::Enum8:
      for (const UiName* n = f.names; n && n->name; ++n)
        if (n->value == v) return OrderedJson(n->name);
      return OrderedJson(v);
    case UiKind::Flags8:
    case UiKind::Flags16: {
      OrderedJson a = OrderedJson::array();
      uint32_t left = v;
      // Each name clears its bits from `left`, so table order decides when names overlap, and a
      // name of several bits needs all of them still there. With names for 1 and 2, the value 7
      // gives both names and then the number 4.
      for (const UiName* n = f.names; n && n->name; ++n)
        if ((left & n->value) == n->value && n->value) {
          a.push_back(n->name);
          left &= ~n->value;
        }
      if (left) a.push_back(left);
      return a;
    }
    default: return OrderedJson(v);
  }
}

// Overwrites only the fields present in obj; absent ones keep the value the part came with. A
// failure may leave earlier fields already changed.
bool UiPartFromJson(const json& obj, const std::string& path, UiPart* part, std::string* err) {
  size_t slot = 0;
  for (size_t i = 0; i < part->set->count; ++i) {
    const UiField& f = part->set->fields[i];
    const size_t first = slot;
    // Values lie flat in field order, so the slot must advance even for an absent key. Fields with
    // counts 1, 4 and 1 start at slots 0, 1 and 5.
    slot += f.count;
    if (!obj.contains(f.name)) continue;
    const json& v = obj[f.name];
    const std::string p = UiPath(path, f.name);
    if (f.count == 1) {
      if (!UiValueFromJson(f, v, p, &part->values[first], err)) return false;
      continue;
    }
    if (!v.is_array() || v.size() != f.count)
      return Fail(err, p, "must be an array of " + std::to_string(f.count) + " values");
    for (uint8_t k = 0; k < f.count; ++k)
      if (!UiValueFromJson(f, v[k], UiPath(p, k), &part->values[first + k], err)) return false;
  }
  return true;
}

// Walks the slots as UiPartFromJson does: a field with count 1 becomes a plain value, any other an
// array.
void UiPartToJson(const UiPart& part, OrderedJson* obj) {
  size_t slot = 0;
  for (size_t i = 0; i < part.set->count; ++i) {
    const UiField& f = part.set->fields[i];
    if (f.count == 1) {
      (*obj)[f.name] = UiValueToJson(f, part.values[slot++]);
      continue;
    }
    OrderedJson a = OrderedJson::array();
    for (uint8_t k = 0; k < f.count; ++k) a.push_back(UiValueToJson(f, part.values[slot++]));
    (*obj)[f.name] = a;
  }
}

namespace {

const UiName kXAt[] = {{"left", 0}, {"centre", 1}, {"right", 2}, {nullptr, 0}};
const UiName kYAt[] = {{"top", 0}, {"middle", 1}, {"bottom", 4}, {nullptr, 0}};
// Stand-alone field descriptions that let "at" use the ordinary Enum8 conversion in both
// directions.
const UiField kXAtField = {"at", UiKind::Enum8, 1, 0, kXAt};
const UiField kYAtField = {"at", UiKind::Enum8, 1, 0, kYAt};

}  // namespace

// Takes three forms: an object tied to another gadget, a word for a half or full size, or a layout
// entry. *out is reset first, so a failure does not leave the old position.
bool UiPositionFromJson(const json& v, bool xAxis, const std::string& path, UiPosition* out,
                        std::string* err) {
  *out = UiPosition();
  if (v.is_object()) {
    if (!UiCheckKeys(v, path, nullptr, {"anchor", "at", "offset"}, err)) return false;
    // Without "at" the value 0 applies, which is "left" or "top".
    uint32_t id, at = 0;
    if (!v.contains("anchor") || !Number(v["anchor"], 0, 0xFFFE, &id))
      return Fail(err, UiPath(path, "anchor"), "must be the id of an earlier gadget");
    if (v.contains("at")) {
      if (!UiValueFromJson(xAxis ? kXAtField : kYAtField, v["at"], UiPath(path, "at"), &at, err))
        return false;
      // The Enum8 conversion lets numbers up to 255 through. The tighter limit keeps `at` clear of
      // the 0x80 bit that marks an anchored position: "bottom" gives 0x84, which UiPositionToJson
      // splits again.
      if (at > 15) return Fail(err, UiPath(path, "at"), "must be one of " + NameList(xAxis ? kXAt : kYAt));
    }
    out->mode = uint8_t(0x80 | at);
    out->anchorId = uint16_t(id);
    // A missing offset keeps the value from the fresh UiPosition.
    return !v.contains("offset") || UiLayoutFromJson(v["offset"], UiPath(path, "offset"), &out->value, err);
  }
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if (xAxis && (s == "halfWidth" || s == "fullWidth")) {
      out->value = s == "halfWidth" ? kPosHalfWidth : kPosFullWidth;
      return true;
    }
    if (!xAxis && (s == "halfHeight" || s == "fullHeight")) {
      out->value = s == "halfHeight" ? kPosHalfHeight : kPosFullHeight;
      return true;
    }
  }
  // Words belonging to the other axis also arrive here and are looked up as layout entry names.
  if (!UiLayoutFromJson(v, path, &out->value, err)) {
    *err += xAxis ? ", \"halfWidth\", \"fullWidth\"" : ", \"halfHeight\", \"fullHeight\"";
    *err += " or {\"anchor\": id, \"at\": ..., \"offset\": entry}";
    return false;
  }
  return true;
}

OrderedJson UiPositionToJson(const UiPosition& p, bool xAxis) {
  if (p.mode & 0x80) {
    OrderedJson o;
    o["anchor"] = p.anchorId;
    o["at"] = UiValueToJson(xAxis ? kXAtField : kYAtField, p.mode & 0x7F);
    o["offset"] = UiLayoutToJson(p.value);
    return o;
  }
  // Each word is tried on its own axis only, matching what UiPositionFromJson accepts there.
  if (xAxis && p.value == kPosHalfWidth) return "halfWidth";
  if (xAxis && p.value == kPosFullWidth) return "fullWidth";
  if (!xAxis && p.value == kPosHalfHeight) return "halfHeight";
  if (!xAxis && p.value == kPosFullHeight) return "fullHeight";
  return UiLayoutToJson(p.value);
}

namespace {

// Writes a value on one line with a space after each comma and colon. Keys go through dump() as
// well, which quotes and escapes them.
std::string Flat(const OrderedJson& v) {
  if (!v.is_structured()) return v.dump();
  std::string s = v.is_array() ? "[" : "{";
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    s += first ? "" : ", ";
    first = false;
    if (v.is_object()) s += OrderedJson(it.key()).dump() + ": ";
    s += Flat(it.value());
  }
  return s + (v.is_array() ? "]" : "}");
}

void Pretty(const OrderedJson& v, const std::string& indent, std::string* out) {
  bool plain = true;
  for (const auto& e : v) plain = plain && !e.is_structured();
  const std::string flat = Flat(v);
  // A container stays on one line if it is empty, or holds only scalars and fits in 100 columns
  // with its indent: at indent 4, 96 characters fit and 97 are broken up. The key before it is not
  // counted. A container holding a non-scalar is always broken up, however short.
  if (!v.is_structured() || v.empty() || (plain && indent.size() + flat.size() <= 100)) {
    *out += flat;
    return;
  }
  const std::string inner = indent + "  ";
  *out += v.is_array() ? "[\n" : "{\n";
  size_t n = 0;
  // The counter n is there to leave out the comma after the last element.
  for (auto it = v.begin(); it != v.end(); ++it, ++n) {
    *out += inner;
    if (v.is_object()) *out += OrderedJson(it.key()).dump() + ": ";
    Pretty(it.value(), inner, out);
    *out += n + 1 < v.size() ? ",\n" : "\n";
  }
  *out += indent + (v.is_array() ? "]" : "}");
}

}  // namespace

// The indent goes before the first line and is also the base for nested ones, so the text can be
// placed inside an indented document.
std::string UiJsonText(const OrderedJson& v, const std::string& indent) {
  std::string s = indent;
  Pretty(v, indent, &s);
  return s + "\n";
}

std::string UiHex(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (uint8_t b : bytes) {
    snprintf(buf, sizeof buf, "%02x", b);
    s += buf;
  }
  return s;
}

// Spaces are removed before pairing, so "0a ff" and "0aff" both give 10 and 255. A bad digit
// leaves the bytes decoded so far in *out.
bool UiFromHex(const json& v, const std::string& path, std::vector<uint8_t>* out, std::string* err) {
  if (!v.is_string()) return Fail(err, path, "must be a text of hex digits");
  std::string digits;
  for (char c : v.get<std::string>())
    if (c != ' ') digits += c;
  if (digits.size() % 2) return Fail(err, path, "needs two hex digits per byte");
  out->clear();
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int hi = HexDigit(digits[i]), lo = HexDigit(digits[i + 1]);
    if (hi < 0 || lo < 0) return Fail(err, path, "holds a character that is not a hex digit");
    out->push_back(uint8_t(hi << 4 | lo));
  }
  return true;
}

// Reads big-endian values in field order into the flat slots. The part must already have its field
// set, which fixes how much is read. The reader's state is tested only at the end, so on false the
// values are not to be used.
bool UiReadPart(QVByteReader& r, UiPart* part) {
  size_t slot = 0;
  for (size_t i = 0; i < part->set->count; ++i) {
    const UiField& f = part->set->fields[i];
    for (uint8_t k = 0; k < f.count; ++k, ++slot) {
      uint32_t v = 0;
      switch (UiKindWidth(f.kind)) {
        case 1: v = r.u8(); break;
        case 2: v = r.u16be(); break;
        case 3: {
          // Separate declarations fix the reading order; calls joined in a single expression could
          // run in any order and swap the colours.
          const uint32_t red = r.u8(), green = r.u8(), blue = r.u8();
          v = red << 16 | green << 8 | blue;
          break;
        }
        default: v = r.u32be(); break;
      }
      part->values[slot] = v;
    }
  }
  return r.ok();
}

namespace {

// Bounds the recursion of ReadGadgets, whose nesting comes from the record's own bytes.
constexpr int kMaxGroupDepth = 32;

bool ReadPosition(QVByteReader& r, UiPosition* p) {
  p->mode = r.u8();
  p->anchorId = r.u16be();
  p->value = r.u16be();
  return r.ok();
}

// Reads `count` gadgets in sequence, each a common header, the fields of its type, then any keys,
// columns or members. There is no length to skip by, so the first gadget that can't be read ends
// the whole list.
bool ReadGadgets(QVByteReader& r, uint16_t count, int depth, const std::string& path,
                 std::vector<UiGadget>* out, std::string* err) {
  for (uint16_t i = 0; i < count; ++i) {
    const std::string p = UiPath(path, i);
    UiGadget g;
    g.id = r.u16be();
    g.type = r.u8();
    ReadPosition(r, &g.x);
    ReadPosition(r, &g.y);
    g.align = r.u8();
    for (uint16_t& n : g.neighbours) n = r.u16be();
    // One test covers the whole header, including both positions, whose own results are ignored
    // above.
    if (!r.ok()) return Fail(err, p, "the record ends inside the gadget's header");
    const UiFieldSet* set = UiGadgetFields(g.type);
    if (!set) return Fail(err, p, "gadget type " + std::to_string(g.type) + " does not exist (1 to 15)");
    // The type selects the field set, so the part can only be built once the header has been read.
    g.part = UiPart(set);
    if (!UiReadPart(r, &g.part)) return Fail(err, p, "the record ends inside the gadget");
    if (g.type == kGadgetKeyboard || g.type == kGadgetTable) {
      const uint8_t n = r.u8();
      const UiFieldSet& es = g.type == kGadgetKeyboard ? UiKeyboardKeyFields() : UiTableColumnFields();
      // Stops as soon as the reader runs out, so a count larger than the record holds does not add
      // a full list of entries.
      for (uint8_t k = 0; k < n && r.ok(); ++k) {
        g.entries.emplace_back(&es);
        UiReadPart(r, &g.entries.back());
      }
      if (!r.ok())
        return Fail(err, p,
                    std::string("the record ends inside the gadget's ") +
                        (g.type == kGadgetKeyboard ? "keys" : "columns"));
    } else if (g.type == kGadgetGroup) {
      const uint16_t n = r.u16be();
      if (!r.ok()) return Fail(err, p, "the record ends before the group's member count");
      // Top-level gadgets are at depth 0, so a group found at depth 32 is refused, even one
      // without members.
      if (depth >= kMaxGroupDepth)
        return Fail(err, p, "groups nested deeper than " + std::to_string(kMaxGroupDepth));
      // Members extend the path, giving for example "gadgets[2].gadgets[0]" in a message.
      if (!ReadGadgets(r, n, depth + 1, UiPath(p, "gadgets"), &g.children, err)) return false;
    }
    out->push_back(std::move(g));
  }
  return true;
}

}  // namespace

bool UiReadFullScreen(const std::vector<uint8_t>& data, UiFullScreen* out, std::string* err) {
  *out = UiNewFullScreen();
  if (data.size() < kFullScreenBlockSize)
    return Fail(err, "fullScreen",
                "the data block holds " + std::to_string(data.size()) +
                    " bytes, under the full-screen core's " + std::to_string(kFullScreenBlockSize));
  // The reader sees only the core's bytes; a longer data block is accepted and the rest is left
  // unread here.
  QVByteReader r(data.data(), kFullScreenBlockSize);
  UiReadPart(r, &out->head);
  for (int b = 0; b < 2; ++b) {
    // Only the value 1 means the button is there. Its fields are read either way, because they
    // take up their place in the block and the second button follows them.
    out->hasButton[b] = r.u8() == 1;
    UiReadPart(r, &out->button[b]);
  }
  return r.ok() || Fail(err, "fullScreen", "cut");
}

// The parts have no markers, so they must be read in exactly this order: head, flags, optional
// data block, padding, focus, gadget count, gadgets. *out may be partly filled on failure.
bool UiReadForm(const std::vector<uint8_t>& bytes, UiForm* out, std::string* err) {
  *out = UiNewForm();
  QVByteReader r(bytes.data(), bytes.size());
  if (!UiReadPart(r, &out->head)) return Fail(err, "", "the record ends inside its head (45 bytes)");
  out->flags = r.u16be();
  if (!r.ok()) return Fail(err, "", "the record ends inside its head (45 bytes)");
  // The flag decides whether a 16-bit length and that many bytes come next; without it the padding
  // follows at once.
  if (out->flags & kFormHasData) {
    const uint16_t n = r.u16be();
    const uint8_t* p = r.span(n);
    if (!p) return Fail(err, "", "the record ends inside its data block");
    out->data.assign(p, p + n);
  }
  out->padding = r.u16be();
  out->focus = r.u16be();
  const uint16_t count = r.u16be();
  if (!r.ok()) return Fail(err, "", "the record ends before its gadget count");
  if (!ReadGadgets(r, count, 0, "gadgets", &out->gadgets, err)) return false;
  // Leftover bytes are an error, so a gadget count that is too small does not pass unnoticed.
  if (r.remaining())
    return Fail(err, "", std::to_string(r.remaining()) + " bytes after the last gadget record");
  return true;
}

bool UiReadMenu(const std::vector<uint8_t>& bytes, UiMenu* out, std::string* err) {
  QVByteReader r(bytes.data(), bytes.size());
  const uint8_t kind = r.u8();
  const uint8_t placement = r.u8();
  if (!r.ok()) return Fail(err, "", "the record ends before its kind and placement");
  // The kind selects the layout of both head and items, so it is checked before anything else is
  // read; for an unknown kind *out stays untouched.
  const UiFieldSet* head = UiMenuHeadFields(kind);
  const UiFieldSet* items = UiMenuItemFields(kind);
  if (!head || !items)
    return Fail(err, "menuKind", "menu kind " + std::to_string(kind) + " does not exist (0 to 4)");
  *out = UiNewMenu(kind);
  // Has to follow UiNewMenu, whose result replaces the whole of *out.
  out->placement = placement;
  if (!UiReadPart(r, &out->head)) return Fail(err, "", "the record ends inside its head");
  if (kind == kMenuSoftKeys) {
    // Soft keys carry no count in the record: as many are read as UiNewMenu has put into items,
    // and one test afterwards covers them all.
    for (UiPart& key : out->items) UiReadPart(r, &key);
    if (!r.ok()) return Fail(err, "", "the record ends inside its soft keys (26 bytes)");
  } else {
    const uint16_t n = r.u16be();
    if (!r.ok()) return Fail(err, "", "the record ends before its item count");
    for (uint16_t i = 0; i < n; ++i) {
      out->items.emplace_back(items);
      // Testing each item stops a large count at the first one missing and lets the message give
      // its index.
      if (!UiReadPart(r, &out->items.back()))
        return Fail(err, UiPath("items", i), "the record ends inside the item");
    }
  }
  if (r.remaining()) return Fail(err, "", std::to_string(r.remaining()) + " bytes after the last item");
  return true;
}

}  // namespace vzpack
