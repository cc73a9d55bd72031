// Manifest kinds for strings and lists: "string"/"strings" ('aSTR'), "stringTables"
// ('aSTH' + 'aSTB'), "remaps" ('aRIL'), "modes" ('aGML') and "raw" (bytes given in hex).
#include <cstdlib>

#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_text.h"

namespace {

using nlohmann::json;

// {"800": "text", ...} (ids as keys) into a map of 8-bit texts.
bool ReadStringMap(const json& strings, std::map<uint16_t, std::vector<uint8_t>>* out, std::string* err) {
  // A list or a plain value is refused here, before items() walks the keys.
  if (!strings.is_object()) {
    *err = "\"strings\" must be an object of id: text";
    return false;
  }
  for (const auto& [key, value] : strings.items()) {
    char* end = nullptr;
    long id = strtol(key.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so *end catches keys such as "12x". An
    // empty key would parse as 0 and needs its own test. The id is checked as a long before it is
    // narrowed, so 65536 is refused and cannot wrap to 0.
    if (key.empty() || *end || id < 0 || id > 0xFFFE) {
      *err = "string id \"" + key + "\" must be a number from 0 to 65534";
      return false;
    }
    if (!value.is_string()) {
      *err = "string " + key + " must be a text";
      return false;
    }
    std::vector<uint8_t> text;
    if (!VZEncodeAnsi(value.get<std::string>(), &text, err)) {
      *err = "string " + key + ": " + *err;
      return false;
    }
    (*out)[uint16_t(id)] = std::move(text);
  }
  return true;
}

// The strings of an item: inline "strings" or a JSON file named by "file".
bool ItemStrings(const json& item, const VZBuildContext& ctx, std::map<uint16_t, std::vector<uint8_t>>* out,
                 std::string* err) {
  // A "file" takes precedence over inline "strings".
  if (item.contains("file")) {
    json file;
    if (!item["file"].is_string() ||
        !VZLoadJson(ctx.sourceDir + "/" + item["file"].get<std::string>(), &file, err))
      return false;
    // The file may wrap its map in "strings" or be the map itself. Anything that is not an object
    // has no such key and is then refused by ReadStringMap.
    return ReadStringMap(file.contains("strings") ? file["strings"] : file, out, err);
  }
  if (!item.contains("strings")) {
    *err = "needs \"strings\" or \"file\"";
    return false;
  }
  return ReadStringMap(item["strings"], out, err);
}

bool EncodeString(const json& item, const VZBuildContext&, QVPdbImage* image, std::string* err) {
  long id;
  if (!VZGetInt(item, "id", 0, 0xFFFE, &id, err)) return false;
  if (!item.contains("text") || !item["text"].is_string()) {
    *err = "needs \"text\"";
    return false;
  }
  std::vector<uint8_t> text;
  // JSON text is UTF-8 and is converted to 8-bit text first; a character that the conversion
  // refuses ends the item with its message.
  if (!VZEncodeAnsi(item["text"].get<std::string>(), &text, err)) return false;
  return VZAddResource(image, QV_FOURCC('a', 'S', 'T', 'R'), uint16_t(id), VZEncodeASTR(text), err);
}

bool EncodeStrings(const json& item, const VZBuildContext& ctx, QVPdbImage* image, std::string* err) {
  std::map<uint16_t, std::vector<uint8_t>> strings;
  if (!ItemStrings(item, ctx, &strings, err)) return false;
  // The map runs in rising id order, so entries are added by id whatever their order in the
  // manifest. An empty map adds nothing and still succeeds.
  for (const auto& [id, text] : strings)
    if (!VZAddResource(image, QV_FOURCC('a', 'S', 'T', 'R'), id, VZEncodeASTR(text), err)) return false;
  return true;
}

bool EncodeStringTables(const json& item, const VZBuildContext& ctx, QVPdbImage* image, std::string* err) {
  // These are the values used when the keys are absent: one block, starting at id 0.
  long blocks = 1, first = 0;
  if (!VZGetInt(item, "blockCount", 1, 0xFFFF, &blocks, err, false) ||
      !VZGetInt(item, "firstBlock", 0, 0xFFFE, &first, err, false))
    return false;
  if (!item.contains("tables") || !item["tables"].is_array() || item["tables"].empty()) {
    *err = "needs a non-empty \"tables\" array";
    return false;
  }
  std::vector<VZStringTable> tables;
  for (const auto& t : item["tables"]) {
    VZStringTable table;
    // Declared inside the loop so that each table starts from the defaults and does not inherit
    // the previous table's language or mode.
    long language = 1033, mode = 0;
    if (!VZGetInt(t, "language", 0, 0xFFFF, &language, err, false) ||
        !VZGetInt(t, "mode", 0, 255, &mode, err, false))
      return false;
    table.language = uint16_t(language);
    table.mode = uint8_t(mode);
    // A table names its strings as a "strings" item does, so each language can have a JSON file of
    // its own.
    if (!ItemStrings(t, ctx, &table.strings, err)) return false;
    tables.push_back(std::move(table));
  }
  // Blocks are built in a separate list, so an encoding error returns before the image has been
  // touched.
  std::vector<QVPdbImageEntry> entries;
  if (!VZEncodeStringTables(tables, uint16_t(blocks), uint16_t(first), &entries, err)) return false;
  for (auto& e : entries)
    if (!VZAddResource(image, e.type, e.id, std::move(e.data), err)) return false;
  return true;
}

bool EncodeRemaps(const json& item, const VZBuildContext&, QVPdbImage* image, std::string* err) {
  std::vector<VZRemap> remaps;
  // An item without "entries" still writes a remap list, just an empty one.
  const json entries = item.contains("entries") ? item["entries"] : json::array();
  if (!entries.is_array() || entries.size() > 0x7FFF) {
    *err = "\"entries\" must be an array of at most 32767 remaps";
    return false;
  }
  for (const auto& e : entries) {
    VZRemap r;
    // `id` and `to` have no starting value because they are required: a failed read returns before
    // either is used.
    long mode = 0, language = 0, id, to;
    if (!VZGetInt(e, "mode", -32768, 32767, &mode, err, false) ||
        !VZGetInt(e, "language", 0, 0xFFFF, &language, err, false) || !VZGetFourCC(e, "type", &r.type, err) ||
        !VZGetInt(e, "id", 0, 0xFFFE, &id, err) || !VZGetInt(e, "to", 0, 0xFFFE, &to, err))
      return false;
    r.mode = int16_t(mode);
    r.language = uint16_t(language);
    r.id = uint16_t(id);
    r.replacement = uint16_t(to);
    remaps.push_back(r);
  }
  // The list has the fixed id 1, so one item should carry all the remaps of a database. They are
  // handed on in manifest order.
  return VZAddResource(image, QV_FOURCC('a', 'R', 'I', 'L'), 1, VZEncodeARIL(remaps), err);
}

bool EncodeModes(const json& item, const VZBuildContext&, QVPdbImage* image, std::string* err) {
  if (!item.contains("modes") || !item["modes"].is_array() || item["modes"].empty()) {
    *err = "needs a non-empty \"modes\" array";
    return false;
  }
  std::vector<int16_t> modes;
  for (const auto& m : item["modes"]) {
    if (!m.is_number_integer() || m.get<long>() < 1 || m.get<long>() > 32767) {
      *err = "graphics modes are numbers from 1 to 32767";
      return false;
    }
    // Compares with the modes accepted so far, which keeps the manifest's order: for 3, 1, 3 the
    // third value is refused.
    for (int16_t seen : modes)
      if (seen == m.get<long>()) {
        *err = "graphics mode " + std::to_string(seen) + " listed twice";
        return false;
      }
    modes.push_back(int16_t(m.get<long>()));
  }
  return VZAddResource(image, QV_FOURCC('a', 'G', 'M', 'L'), 0, VZEncodeAGML(modes), err);
}

// Stores the given bytes under any type, without the checks of that type's own encoder; the
// validators that run on the finished image still see the entry. Unlike the other kinds here, it
// also accepts id 0xFFFF.
bool EncodeRaw(const json& item, const VZBuildContext&, QVPdbImage* image, std::string* err) {
  uint32_t type;
  long id;
  if (!VZGetFourCC(item, "type", &type, err) || !VZGetInt(item, "id", 0, 0xFFFF, &id, err)) return false;
  std::string hex = item.value("hex", std::string());
  std::vector<uint8_t> data;
  std::string digits;
  // Spaces are dropped before the digits are paired, so "0a 1B" and "0a1B" both give the bytes 10
  // and 27. Without "hex" the entry is empty.
  for (char c : hex)
    if (c != ' ') digits += c;
  if (digits.size() % 2) {
    *err = "\"hex\" needs two digits per byte";
    return false;
  }
  for (size_t i = 0; i < digits.size(); i += 2) {
    char* end = nullptr;
    std::string pair = digits.substr(i, 2);
    long v = strtol(pair.c_str(), &end, 16);
    // `end` reaches the closing zero only if strtol used the whole pair; for "1g" it stops at the
    // "g".
    if (*end) {
      *err = "\"hex\" holds a non-hex digit";
      return false;
    }
    data.push_back(uint8_t(v));
  }
  return VZAddResource(image, type, uint16_t(id), std::move(data), err);
}

// Every block that a string-table header names must be in the database.
bool ValidateStringTables(const QVPdbImage& image, std::string* err) {
  // A plain scan of the entries, run once for each block that a table names.
  auto has = [&](uint32_t type, uint16_t id) {
    for (const auto& e : image.entries)
      if (e.type == type && e.id == id) return true;
    return false;
  };
  for (const auto& e : image.entries) {
    // Only the header with id 0 is checked; other entries, including an 'aSTH' with another id,
    // are passed over.
    if (e.type != QV_FOURCC('a', 'S', 'T', 'H') || e.id != 0) continue;
    // The two counts lie within the first five bytes, so these must exist before they are read.
    if (e.data.size() < 5) {
      *err = "'aSTH' 0 is shorter than its head";
      return false;
    }
    // Numbers are stored high byte first: 01 02 reads as 258. The block count is at bytes 0 and 1,
    // the table count at 3 and 4.
    const uint16_t blocks = uint16_t(e.data[0] << 8 | e.data[1]);
    const uint16_t tables = uint16_t(e.data[3] << 8 | e.data[4]);
    // Each table takes five bytes after the head, so three tables need at least 20 bytes in all.
    // This must hold before the loop below forms pointers into the data.
    if (5 + size_t(tables) * 5 > e.data.size()) {
      *err = "'aSTH' 0 is shorter than its tables";
      return false;
    }
    for (uint16_t t = 0; t < tables; ++t) {
      const uint8_t* p = e.data.data() + 5 + 5 * t;
      // The last two of a table's five bytes give its first block. All tables share the block
      // count, so with a first block of 10 and a count of 3 the ids 10, 11 and 12 must exist.
      const uint16_t first = uint16_t(p[3] << 8 | p[4]);
      for (uint16_t b = 0; b < blocks; ++b) {
        if (!has(QV_FOURCC('a', 'S', 'T', 'B'), uint16_t(first + b))) {
          *err = "'aSTH' names block " + std::to_string(first + b) + ", which is missing";
          return false;
        }
      }
    }
  }
  return true;
}

// A resource database's 'tSTR' would answer before the executable's own string table (the
// number list, the registry key, the alerts): the game's databases carry none.
bool ValidateNoExecutableStrings(const QVPdbImage& image, std::string* err) {
  // Record databases and resource databases of another type pass without a look at their entries.
  if (!image.resource || image.header.type != QV_FOURCC('Q', 'R', 'E', 'S')) return true;
  for (const auto& e : image.entries) {
    // One such entry is enough to refuse the database, whichever item made it; a "raw" item could
    // do so, since it takes any type.
    if (e.type == QV_FOURCC('t', 'S', 'T', 'R')) {
      *err = "'tSTR' " + std::to_string(e.id) + " in a 'QRES' database would hide the executable's string";
      return false;
    }
  }
  return true;
}

}  // namespace

// Dumps are chosen by resource type, not by the manifest kind: "string" and "strings" both make
// 'aSTR' and share one dump, and a "raw" entry is printed by the decoder of the type it was given,
// if there is one.
void VZRegisterTextKinds(VZKindRegistry& r) {
  r.addEncoder("string", EncodeString);
  r.addEncoder("strings", EncodeStrings);
  r.addEncoder("stringTables", EncodeStringTables);
  r.addEncoder("remaps", EncodeRemaps);
  r.addEncoder("modes", EncodeModes);
  r.addEncoder("raw", EncodeRaw);
  r.addDecoder(QV_FOURCC('a', 'S', 'T', 'R'), VZDumpASTR);
  r.addDecoder(QV_FOURCC('a', 'S', 'T', 'H'), VZDumpASTH);
  r.addDecoder(QV_FOURCC('a', 'S', 'T', 'B'), VZDumpASTB);
  r.addDecoder(QV_FOURCC('a', 'R', 'I', 'L'), VZDumpARIL);
  r.addDecoder(QV_FOURCC('a', 'G', 'M', 'L'), VZDumpAGML);
  // Validators run in the order they are added, and the first failure ends the build.
  r.addValidator(ValidateStringTables);
  r.addValidator(ValidateNoExecutableStrings);
}
