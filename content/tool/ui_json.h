// The JSON of form and menu records: a record part's fields from and to JSON by their field
// table, gadget positions, and the packing tool's own bounded reader of the record bytes
// (used by `vzpack dump` and by the checks across a database). Messages name the field by its
// JSON path ("gadgets[2].neighbours.up").
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "content/tool/ui_records.h"

namespace vzpack {

using OrderedJson = nlohmann::ordered_json;

std::string UiPath(const std::string& base, const std::string& key);
std::string UiPath(const std::string& base, size_t index);

// Fails naming the first key of the object that is neither a field of the set nor one of
// the extra keys.
bool UiCheckKeys(const nlohmann::json& obj, const std::string& path, const UiFieldSet* set,
                 const std::vector<const char*>& extra, std::string* err);

// One value of a field from JSON (a name, "none", "#rrggbb", ... as its kind takes).
bool UiValueFromJson(const UiField& f, const nlohmann::json& v, const std::string& path, uint32_t* out,
                     std::string* err);
OrderedJson UiValueToJson(const UiField& f, uint32_t v);

// The fields present in the object; the others keep their values.
bool UiPartFromJson(const nlohmann::json& obj, const std::string& path, UiPart* part, std::string* err);
// Every field of the part, in table order.
void UiPartToJson(const UiPart& part, OrderedJson* obj);

// A gadget position axis: a layout entry, a special, or {"anchor", "at", "offset"}.
bool UiPositionFromJson(const nlohmann::json& v, bool xAxis, const std::string& path, UiPosition* out,
                        std::string* err);
OrderedJson UiPositionToJson(const UiPosition& p, bool xAxis);

// Layout entries: a name from the tool's table or a number 0-255.
bool UiLayoutFromJson(const nlohmann::json& v, const std::string& path, uint16_t* out, std::string* err);
OrderedJson UiLayoutToJson(uint16_t v);

// The item as readable text: one key a line, with arrays of plain values and small objects
// of plain values on one line; every line starts with the indent.
std::string UiJsonText(const OrderedJson& v, const std::string& indent);

// Bytes as hex and back.
std::string UiHex(const std::vector<uint8_t>& bytes);
bool UiFromHex(const nlohmann::json& v, const std::string& path, std::vector<uint8_t>* out, std::string* err);

// The tool's reader: the fields of a part from the bytes; false when the bytes end first.
bool UiReadPart(QVByteReader& r, UiPart* part);
// A whole record; false with a message when the bytes are cut, hold a gadget type or menu kind
// that does not exist, or have bytes after the record's end.
bool UiReadForm(const std::vector<uint8_t>& bytes, UiForm* out, std::string* err);
bool UiReadMenu(const std::vector<uint8_t>& bytes, UiMenu* out, std::string* err);
// The full-screen block from the first 45 bytes of a data block.
bool UiReadFullScreen(const std::vector<uint8_t>& data, UiFullScreen* out, std::string* err);

// Every value of a part with its JSON path, for the checks across a database.
template <typename Fn>
void UiForEachValue(const UiPart& part, const std::string& path, Fn fn) {
  size_t v = 0;
  for (size_t i = 0; i < part.set->count; ++i) {
    const UiField& f = part.set->fields[i];
    for (uint8_t k = 0; k < f.count; ++k, ++v)
      fn(f, part.values[v], f.count > 1 ? UiPath(UiPath(path, f.name), k) : UiPath(path, f.name));
  }
}

}  // namespace vzpack
