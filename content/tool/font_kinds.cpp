// The packing tool's "font" kind: a sprite-set font rasterised from a TrueType face in the
// game's glyph order (DejaVu Sans unless the item names another face).
#include <cstdio>
#include <string>

#include "content/tool/font_gen.h"
#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"
#include "core/qv_blob.h"

namespace {

using nlohmann::json;

constexpr uint32_t kBst = QV_FOURCC('a', 'B', 'S', 'T');
constexpr const char* kDefaultFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// {"kind": "font", "id": 8, "baseId": 300, "size": 12, "face": "DejaVuSans-Bold.ttf",
//  "colour": 65535, "format": "rgb565|rgba4444", "compression": "stored|zlib|lz", "tracking": 0,
//  "glyphCount": 41, "cellHeight": 11, "baseline": 9, "outline": 2113, "outlineWidth": 1}
// glyphCount keeps the first characters of the glyph order only (a font whose ids would run
// into other pictures); cellHeight fixes every cell's height with the baseline that many rows
// down (ink outside is cut); outline draws a ring of that colour around the ink, outlineWidth
// pixels wide (1 unless given).
// A face without a folder is looked for beside the manifest, then in the DejaVu folder.
bool EncodeFont(const json& item, const VZBuildContext& ctx, QVPdbImage* image, std::string* err) {
  long id, base, size, colour = 0xFFFF, tracking = 0, glyphs = -1, cell = 0, baseline = 0, outline = -1,
                       outlineWidth = 1;
  if (!VZGetInt(item, "id", 0, 0xFFFE, &id, err) || !VZGetInt(item, "baseId", 0, 0xFFFE, &base, err) ||
      !VZGetInt(item, "size", 1, 255, &size, err) ||
      !VZGetInt(item, "colour", 0, 0xFFFF, &colour, err, false) ||
      !VZGetInt(item, "tracking", -8, 8, &tracking, err, false) ||
      !VZGetInt(item, "glyphCount", 1, vzpack::kGameCharacterCount, &glyphs, err, false) ||
      !VZGetInt(item, "cellHeight", 1, 255, &cell, err, false) ||
      !VZGetInt(item, "baseline", 1, 255, &baseline, err, false) ||
      !VZGetInt(item, "outline", 0, 0xFFFF, &outline, err, false) ||
      !VZGetInt(item, "outlineWidth", 1, 4, &outlineWidth, err, false))
    return false;
  if (baseline && (!cell || baseline > cell)) {
    *err = "\"baseline\" needs a \"cellHeight\" at least as large";
    return false;
  }
  vzpack::FontGenOptions o;
  o.facePath = kDefaultFace;
  if (item.contains("face")) {
    if (!item["face"].is_string()) {
      *err = "\"face\" must name a TrueType file";
      return false;
    }
    const std::string face = item["face"].get<std::string>();
    if (face.find('/') != std::string::npos) {
      o.facePath = face[0] == '/' ? face : ctx.sourceDir + "/" + face;
    } else {
      const std::string beside = ctx.sourceDir + "/" + face;
      FILE* probe = std::fopen(beside.c_str(), "rb");
      if (probe) std::fclose(probe);
      o.facePath = probe ? beside : "/usr/share/fonts/truetype/dejavu/" + face;
    }
  }
  const std::string format = item.value("format", std::string("rgb565"));
  const std::string compression = item.value("compression", std::string("stored"));
  if (format != "rgb565" && format != "rgba4444") {
    *err = "\"format\" must be rgb565 or rgba4444";
    return false;
  }
  if (compression != "stored" && compression != "zlib" && compression != "lz") {
    *err = "\"compression\" must be stored, zlib or lz";
    return false;
  }
  o.format = format == "rgb565" ? QV_BLOB_RGB565 : QV_BLOB_RGBA4444;
  o.compression = compression == "stored" ? uint8_t(QV_BLOB_STORED)
                  : compression == "zlib" ? uint8_t(QV_BLOB_ZLIB)
                                          : vzpack::kBlobSetLz;
  o.pixelSize = int(size);
  o.baseId = uint16_t(base);
  o.colour = uint16_t(colour);
  o.tracking = int(tracking);
  o.glyphCount = int(glyphs);
  o.cellHeight = int(cell);
  o.baseline = int(baseline);
  o.outline = int(outline);
  o.outlineWidth = int(outlineWidth);
  std::vector<uint8_t> data;
  if (vzpack::FontGenerate(o, &data, err) < 0) return false;
  return VZAddResource(image, kBst, uint16_t(id), std::move(data), err);
}

}  // namespace

void VZRegisterFontKinds(VZKindRegistry& r) { r.addEncoder("font", EncodeFont); }
