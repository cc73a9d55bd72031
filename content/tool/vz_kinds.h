// The packing tool's resource kinds: a manifest (JSON) lists resources by kind, each kind's
// encoder turns its JSON into entries, and a decoder per resource type prints an entry for
// `vzpack dump`. Kinds are registered by module in vz_kind_list.h, one line per module.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "core/qv_database_format.h"

struct VZBuildContext {
  std::string sourceDir;  // folder of the manifest: files named in it are relative to this
  std::string outputDir;  // folder of the database being built
};

// Adds the entries one manifest item describes; false with a message.
typedef bool (*VZEncodeFn)(const nlohmann::json& item, const VZBuildContext& ctx, QVPdbImage* image,
                           std::string* err);
// Prints an entry's decoded contents (indented lines); false with a message when damaged.
typedef bool (*VZDumpFn)(const QVPdbImageEntry& entry, std::ostream& out, std::string* err);
// Checks a whole built database (cross-references between entries); false with a message.
typedef bool (*VZValidateFn)(const QVPdbImage& image, std::string* err);

class VZKindRegistry {
 public:
  void addEncoder(const std::string& kind, VZEncodeFn fn) { m_encoders[kind] = fn; }
  void addDecoder(uint32_t type, VZDumpFn fn) { m_decoders[type] = fn; }
  void addValidator(VZValidateFn fn) { m_validators.push_back(fn); }
  const std::vector<VZValidateFn>& validators() const { return m_validators; }
  VZEncodeFn encoder(const std::string& kind) const;
  VZDumpFn decoder(uint32_t type) const;
  const std::map<std::string, VZEncodeFn>& encoders() const { return m_encoders; }

 private:
  std::map<std::string, VZEncodeFn> m_encoders;
  std::map<uint32_t, VZDumpFn> m_decoders;
  std::vector<VZValidateFn> m_validators;
};

// Every kind of every module in vz_kind_list.h.
const VZKindRegistry& VZKinds();

// Builds a database from a manifest:
//   {"name": "...", "type": "QRES", "creator": "xMqJ", "kind": "resource" | "record",
//    "resources": [{"kind": "...", ...}, ...]}
bool VZBuildFromManifest(const std::string& manifestPath, const std::string& outputPath, QVPdbImage* image,
                         std::string* err);
// Prints a database readably: the header, then every entry with its decoded contents.
bool VZDumpImage(const QVPdbImage& image, std::ostream& out, std::string* err);

// Helpers for encoders: reading a JSON file relative to the manifest, numbers in range.
bool VZLoadJson(const std::string& path, nlohmann::json* out, std::string* err);
bool VZGetInt(const nlohmann::json& item, const char* key, long lo, long hi, long* out, std::string* err,
              bool required = true);
bool VZGetFourCC(const nlohmann::json& item, const char* key, uint32_t* out, std::string* err);
