// The kind registry, manifest building and database dumps of the packing tool.
#include "content/tool/vz_kinds.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "content/tool/vz_pdb.h"
#include "content/tool/vz_text.h"

// The module list is included twice with a different meaning for VZ_KIND_MODULE: here each line
// becomes a prototype, and inside VZKinds the same line becomes a call. One new line in the list
// thus both declares and registers a module.
#define VZ_KIND_MODULE(fn) void fn(VZKindRegistry& registry);
#include "content/tool/vz_kind_list.h"
#undef VZ_KIND_MODULE

// Gives null for a kind nobody registered; the manifest builder tests for that before it calls the
// encoder.
VZEncodeFn VZKindRegistry::encoder(const std::string& kind) const {
  auto it = m_encoders.find(kind);
  return it == m_encoders.end() ? nullptr : it->second;
}

VZDumpFn VZKindRegistry::decoder(uint32_t type) const {
  auto it = m_decoders.find(type);
  return it == m_decoders.end() ? nullptr : it->second;
}

// The registry is filled once, on the first call, by running the modules in list order; later
// calls share the same constant object. Encoders and decoders are assigned into maps, so a kind or
// type registered twice keeps the later function, while validators pile up and run in the order
// they were added.
const VZKindRegistry& VZKinds() {
  static const VZKindRegistry registry = [] {
    VZKindRegistry r;
#define VZ_KIND_MODULE(fn) fn(r);
#include "content/tool/vz_kind_list.h"
#undef VZ_KIND_MODULE
    return r;
  }();
  return registry;
}

bool VZLoadJson(const std::string& path, nlohmann::json* out, std::string* err) {
  std::ifstream f(path);
  if (!f) {
    *err = "cannot read " + path;
    return false;
  }
  *out = nlohmann::json::parse(f, nullptr, false, true);  // comments allowed
  // Parsing ran with exceptions turned off, so a syntax error shows up only as this discarded
  // value.
  if (out->is_discarded()) {
    *err = path + ": not valid JSON";
    return false;
  }
  return true;
}

// An optional key that is absent returns true and leaves *out untouched, so the caller must set
// its default beforehand. A key that is present must be an integer within lo to hi, both included,
// even when it is optional.
bool VZGetInt(const nlohmann::json& item, const char* key, long lo, long hi, long* out, std::string* err,
              bool required) {
  if (!item.is_object() || !item.contains(key)) {
    if (!required) return true;
    *err = std::string("missing \"") + key + "\"";
    return false;
  }
  const auto& v = item[key];
  if (!v.is_number_integer() || v.get<long>() < lo || v.get<long>() > hi) {
    *err = std::string("\"") + key + "\" must be an integer from " + std::to_string(lo) + " to " +
           std::to_string(hi);
    return false;
  }
  *out = v.get<long>();
  return true;
}

bool VZGetFourCC(const nlohmann::json& item, const char* key, uint32_t* out, std::string* err) {
  // The order of these tests matters: the text is fetched only once the key is known to hold a
  // string, since nlohmann's get throws on another type.
  if (!item.is_object() || !item.contains(key) || !item[key].is_string() ||
      !VZParseFourCC(item[key].get<std::string>(), out)) {
    *err = std::string("\"") + key + "\" must be a four-character code";
    return false;
  }
  return true;
}

// On failure *image may already hold the entries of earlier items, so use it only after a true
// result.
bool VZBuildFromManifest(const std::string& manifestPath, const std::string& outputPath, QVPdbImage* image,
                         std::string* err) {
  nlohmann::json m;
  if (!VZLoadJson(manifestPath, &m, err)) return false;
  VZBuildContext ctx;
  // For "a/b/game.json" the folder is "a/b"; a bare file name gives ".", so that adding "/" and a
  // name still makes a relative path.
  size_t slash = manifestPath.rfind('/');
  ctx.sourceDir = slash == std::string::npos ? "." : manifestPath.substr(0, slash);
  slash = outputPath.rfind('/');
  ctx.outputDir = slash == std::string::npos ? "." : outputPath.substr(0, slash);
  uint32_t type = 0, creator = 0;
  if (!m.is_object() || !m.contains("name") || !m["name"].is_string()) {
    *err = manifestPath + ": missing \"name\"";
    return false;
  }
  if (!VZGetFourCC(m, "type", &type, err) || !VZGetFourCC(m, "creator", &creator, err)) {
    *err = manifestPath + ": " + *err;
    return false;
  }
  // Any text other than "record", like a missing kind, builds a resource database.
  const bool record = m.value("kind", std::string("resource")) == "record";
  *image = record ? VZNewRecordImage(m["name"].get<std::string>(), type, creator)
                  : VZNewResourceImage(m["name"].get<std::string>(), type, creator);
  const auto& items = m.contains("resources") ? m["resources"] : nlohmann::json::array();
  std::vector<std::string> madeBy;  // per entry: "item N (kind)"
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    std::string kind = item.is_object() && item.contains("kind") && item["kind"].is_string()
                           ? item["kind"].get<std::string>()
                           : std::string();
    VZEncodeFn fn = VZKinds().encoder(kind);
    if (!fn) {
      *err = manifestPath + ": item " + std::to_string(i) + ": unknown kind \"" + kind + "\"";
      return false;
    }
    if (!fn(item, ctx, image, err)) {
      *err = manifestPath + ": item " + std::to_string(i) + " (" + kind + "): " + *err;
      return false;
    }
    // One item may add several entries or none. Growing the list to the image's entry count labels
    // just the new ones: if item 0 made three entries and item 1 two, slots 0 to 2 name item 0 and
    // slots 3 and 4 name item 1. This holds as long as encoders append at the end.
    madeBy.resize(image->entries.size(), "item " + std::to_string(i) + " (" + kind + ")");
  }
  // Checks wait until every item is encoded, because an entry may refer to one that a later item
  // makes.
  if (!VZValidateImage(*image, err)) return false;
  for (VZValidateFn fn : VZKinds().validators()) {
    if (!fn(*image, err)) {
      // A message about one resource, "'TYPE' id: ...", also names the item that made it.
      for (size_t k = 0; k < image->entries.size() && image->resource; ++k) {
        const std::string name =
            "'" + VZFourCCText(image->entries[k].type) + "' " + std::to_string(image->entries[k].id) + ": ";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The colon in the prefix keeps id 1 from matching a message about id 12.
        if (err->rfind(name, 0) == 0 && k < madeBy.size()) {
          *err = madeBy[k] + ": " + *err;
          break;
        }
      }
      *err = manifestPath + ": " + *err;
      return false;
    }
  }
  return true;
}

bool VZDumpImage(const QVPdbImage& image, std::ostream& out, std::string* err) {
  const QVPdbHeader& h = image.header;
  std::u16string name(h.name);
  std::vector<uint8_t> narrow;
  // Characters from 0x100 up do not fit one byte and are shown as "?".
  for (char16_t c : name) narrow.push_back(uint8_t(c < 0x100 ? c : '?'));
  out << "name \"" << VZDecodeAnsi(narrow.data(), narrow.size()) << "\"\n";
  out << (image.resource ? "resource" : "record") << " database, type " << VZFourCCText(h.type)
      << ", creator " << VZFourCCText(h.creator) << "\n";
  out << "attributes " << h.attributes << ", version " << h.version << ", dates " << h.creationDate << " "
      << h.modificationDate << " " << h.backupDate << ", modification " << h.modificationNumber
      << ", appInfo " << h.appInfo << ", sortInfo " << h.sortInfo << ", seed " << h.uniqueIdSeed
      << ", next list " << h.nextRecordList << "\n";
  out << image.entries.size() << " entries\n";
  // Offsets are worked out from the sizes: with data starting at 100 and entries of 10 and 20
  // bytes, the lines show 100 and 110.
  uint64_t offset = QVPdbDataStart(image.resource, image.entries.size());
  bool ok = true;
  for (size_t i = 0; i < image.entries.size(); ++i) {
    const QVPdbImageEntry& e = image.entries[i];
    if (image.resource) {
      out << "[" << i << "] " << VZFourCCText(e.type) << " " << e.id;
    } else {
      out << "[" << i << "] record attributes " << int(e.attributes);
    }
    out << ", " << e.data.size() << " bytes at " << offset << "\n";
    offset += e.data.size();
    // Records are not looked up by type, so they are shown as hex bytes, as are resources without
    // a decoder.
    VZDumpFn fn = image.resource ? VZKinds().decoder(e.type) : nullptr;
    if (fn) {
      std::string why;
      if (!fn(e, out, &why)) {
        out << "    DAMAGED: " << why << "\n";
        // The first damaged entry supplies the message, but the loop goes on so that the entries
        // after it are still printed.
        if (ok) *err = VZFourCCText(e.type) + " " + std::to_string(e.id) + ": " + why;
        ok = false;
      }
    } else {
      out << "   ";
      for (size_t k = 0; k < e.data.size() && k < 32; ++k) {
        // Room for a space, two hex digits and the closing zero.
        char buf[4];
        snprintf(buf, sizeof buf, " %02x", e.data[k]);
        out << buf;
      }
      out << (e.data.size() > 32 ? " ...\n" : "\n");
    }
  }
  return ok;
}
