// The picture kinds of the packing tool: PNG sources encoded with the image and sprite-set
// writers, and dumps decoded with the game's own readers.
#include "content/tool/image_kinds.h"

#include "content/tool/blobset_writer.h"
#include "content/tool/image_pln.h"
#include "content/tool/image_readback.h"
#include "content/tool/png_io.h"
#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"
#include "core/qv_blob.h"
#include "core/qv_image.h"

namespace {

using nlohmann::json;

// Turns manifest items into picture resources and prints such resources back as text. An encoder
// checks its item field by field, stops at the first bad one with a message in err, loads the PNG
// sources, hands them to the vzpack writer and adds the resulting bytes to the image under kPln or
// kBst. A decoder goes the other way through the vzpack readback functions, and also writes PNG
// files when the shared dump folder is set. VZSetPictureDumpDir therefore has to run before a dump
// that should produce pictures.
constexpr uint32_t kPln = QV_FOURCC('a', 'P', 'L', 'N'), kBst = QV_FOURCC('a', 'B', 'S', 'T');

std::string& DumpDir() {
  static std::string dir;
  return dir;
}

// An absent key succeeds and leaves *out alone, so the value the caller put there beforehand is
// the default. A key that is present but not a string, or not in the list, fails with a message
// listing the accepted names.
bool GetChoice(const json& item, const char* key, const std::vector<std::pair<const char*, int>>& choices,
               int* out, std::string* err) {
  if (!item.contains(key)) return true;
  if (item[key].is_string()) {
    for (const auto& [name, value] : choices)
      if (item[key].get<std::string>() == name) {
        *out = value;
        return true;
      }
  }
  std::string names;
  for (const auto& c : choices) names += std::string(names.empty() ? "" : ", ") + c.first;
  *err = std::string("\"") + key + "\" must be one of " + names;
  return false;
}

// The name is joined to the manifest's source folder, so it is relative to that folder and not to
// the working directory.
bool GetFile(const json& item, const VZBuildContext& ctx, const char* key, vzpack::RgbaImage* pic,
             std::string* err) {
  if (!item.contains(key) || !item[key].is_string()) {
    *err = std::string("needs \"") + key + "\" naming a PNG file";
    return false;
  }
  return vzpack::ReadPng(ctx.sourceDir + "/" + item[key].get<std::string>(), pic, err);
}

// {"kind": "image", "id": 3, "file": "x.png", "encoding": "raw|palette|jpeg|zlib", "quality": 85}
bool EncodeImage(const json& item, const VZBuildContext& ctx, QVPdbImage* image, std::string* err) {
  // These initial values are the defaults for an item that gives no quality or encoding: 85 and
  // zlib.
  long id, quality = 85;
  int encoding = QV_PLN_ZLIB;
  vzpack::RgbaImage pic;
  // The checks run left to right and stop at the first failure; the PNG comes last, so it is not
  // read for an item whose other fields are bad.
  if (!VZGetInt(item, "id", 0, 0xFFFE, &id, err) ||
      !VZGetInt(item, "quality", 0, 100, &quality, err, false) ||
      !GetChoice(
          item, "encoding",
          {{"raw", QV_PLN_RAW}, {"palette", QV_PLN_PALETTE_LZ}, {"jpeg", QV_PLN_JPEG}, {"zlib", QV_PLN_ZLIB}},
          &encoding, err) ||
      !GetFile(item, ctx, "file", &pic, err))
    return false;
  std::vector<uint8_t> data;
  if (vzpack::PlnEncode(pic, {uint8_t(encoding), int(quality)}, &data, err) < 0) return false;
  return VZAddResource(image, kPln, uint16_t(id), std::move(data), err);
}

// {"kind": "blobset", "id": 5, "format": "rgb565|rgba4444|argb", "compression": "stored|zlib|lz",
//  "blobs": [{"id": 10, "file": "a.png"}, ...],
//  "sheet": {"file": "s.png", "cell": [w, h], "firstId": 100, "count": n}}
bool EncodeBlobSet(const json& item, const VZBuildContext& ctx, QVPdbImage* image, std::string* err) {
  long id;
  int format = QV_BLOB_RGB565, compression = QV_BLOB_STORED;
  if (!VZGetInt(item, "id", 0, 0xFFFE, &id, err) ||
      !GetChoice(item, "format",
                 {{"rgb565", QV_BLOB_RGB565}, {"rgba4444", QV_BLOB_RGBA4444}, {"argb", QV_BLOB_ARGB32}},
                 &format, err) ||
      !GetChoice(item, "compression",
                 {{"stored", QV_BLOB_STORED}, {"zlib", QV_BLOB_ZLIB}, {"lz", vzpack::kBlobSetLz}},
                 &compression, err))
    return false;
  std::vector<vzpack::BlobInput> blobs;
  if (item.contains("blobs")) {
    if (!item["blobs"].is_array()) {
      *err = "\"blobs\" must be an array";
      return false;
    }
    for (const auto& b : item["blobs"]) {
      long bid;
      vzpack::BlobInput in;
      if (!VZGetInt(b, "id", 0, 0xFFFF, &bid, err) || !GetFile(b, ctx, "file", &in.image, err)) return false;
      in.id = uint16_t(bid);
      blobs.push_back(std::move(in));
    }
  }
  // Sheet cells are appended after the listed blobs, so an item may use both sources and the list
  // comes first in the set.
  if (item.contains("sheet")) {
    const json& s = item["sheet"];
    vzpack::RgbaImage sheet;
    // The -1 lies outside the accepted range 1..0xFFFF, so it still marks "no count given" further
    // down.
    long first, count = -1;
    if (!GetFile(s, ctx, "file", &sheet, err) || !VZGetInt(s, "firstId", 0, 0xFFFF, &first, err) ||
        !VZGetInt(s, "count", 1, 0xFFFF, &count, err, false))
      return false;
    if (!s.contains("cell") || !s["cell"].is_array() || s["cell"].size() != 2 ||
        !s["cell"][0].is_number_integer() || !s["cell"][1].is_number_integer() ||
        s["cell"][0].get<long>() < 1 || s["cell"][1].get<long>() < 1) {
      *err = "\"cell\" must be [width, height]";
      return false;
    }
    const int cw = s["cell"][0].get<int>(), ch = s["cell"][1].get<int>();
    // Integer division drops partial cells at the right and bottom edges: a 100x64 sheet with
    // 32x32 cells gives 3 across and 2 down, and the last 4 pixel columns are ignored.
    const int across = sheet.width / cw, down = sheet.height / ch;
    if (count < 0) count = long(across) * down;
    // The second test keeps the last id within 16 bits: firstId 65530 allows 6 cells, ending at
    // 65535, while 7 would wrap to 0 in the cast below.
    if (count > long(across) * down || first + count - 1 > 0xFFFF) {
      *err = "the sheet holds " + std::to_string(across * down) + " cells";
      return false;
    }
    // A cell larger than the sheet makes across or down 0. The count is then 0 or already refused,
    // so the division by across is not reached.
    for (long i = 0; i < count; ++i) {
      vzpack::BlobInput in;
      in.id = uint16_t(first + i);
      in.image = vzpack::RgbaImage(cw, ch);
      // Cells are numbered row by row. With 3 across and 32x32 cells, cell 4 is column 1 of row 1,
      // so its corner is at (32, 32).
      const int ox = int(i % across) * cw, oy = int(i / across) * ch;
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
          std::copy(sheet.at(ox + x, oy + y), sheet.at(ox + x, oy + y) + 4, in.image.at(x, y));
      blobs.push_back(std::move(in));
    }
  }
  // An explicit empty "blobs" list makes an empty set (one that art will fill later).
  if (blobs.empty() && !item.contains("blobs")) {
    *err = "needs \"blobs\" or \"sheet\"";
    return false;
  }
  std::vector<uint8_t> data;
  if (vzpack::BlobSetEncode(blobs, {uint8_t(format), uint8_t(compression)}, &data, err) < 0) return false;
  return VZAddResource(image, kBst, uint16_t(id), std::move(data), err);
}

const char* EncodingName(uint8_t e) {
  switch (e) {
    case QV_PLN_PALETTE_LZ: return "palette";
    case QV_PLN_JPEG: return "jpeg";
    case QV_PLN_ZLIB: return "zlib";
    default: return "raw";
  }
}

// The header is read and described before the pixels are decoded, so a resource with damaged image
// data still leaves its size and encoding in the output ahead of the error.
bool DumpPln(const QVPdbImageEntry& entry, std::ostream& out, std::string* err) {
  QVPlnHeader h;
  if (QVReadPlnHeader(entry.data.data(), entry.data.size(), &h) < 0) {
    *err = "aPLN " + std::to_string(entry.id) + ": damaged header";
    return false;
  }
  out << "    image " << h.width << "x" << h.height << " " << EncodingName(h.encoding) << ", " << h.dataLength
      << " data bytes";
  if (h.flags & QV_PLN_TRANSPARENT) out << ", transparent index " << int(h.transparentIndex);
  if (h.encoding == QV_PLN_PALETTE_LZ) out << ", " << h.paletteEntries << " colours";
  out << "\n";
  vzpack::RgbaImage pic;
  if (vzpack::PlnDecode(entry.data, &pic) < 0) {
    *err = "aPLN " + std::to_string(entry.id) + ": damaged image data";
    return false;
  }
  if (!DumpDir().empty()) {
    const std::string path = DumpDir() + "/aPLN_" + std::to_string(entry.id) + ".png";
    if (!vzpack::WritePng(path, pic, err)) return false;
    out << "    -> " << path << "\n";
  }
  return true;
}

bool DumpBst(const QVPdbImageEntry& entry, std::ostream& out, std::string* err) {
  std::vector<vzpack::BlobInput> blobs;
  uint8_t format = 0;
  if (vzpack::BlobSetDecode(entry.data, &blobs, &format) < 0) {
    *err = "aBST " + std::to_string(entry.id) + ": damaged sprite set";
    return false;
  }
  // The compression is taken straight from byte 13 of the resource, because BlobSetDecode hands
  // back only the blobs and their format.
  const uint8_t compression = entry.data.size() > 13 ? entry.data[13] : 0;
  out << "    sprite set, " << blobs.size() << " blobs, format " << int(format) << ", "
      << (compression == 0   ? "stored"
          : compression == 8 ? "zlib"
                             : "lz")
      << "\n";
  for (const vzpack::BlobInput& b : blobs) {
    out << "      blob " << b.id << " " << b.image.width << "x" << b.image.height;
    // A blob with no width or height is still listed but gets no PNG.
    if (!DumpDir().empty() && b.image.width && b.image.height) {
      const std::string path =
          DumpDir() + "/aBST_" + std::to_string(entry.id) + "_" + std::to_string(b.id) + ".png";
      if (!vzpack::WritePng(path, b.image, err)) return false;
      out << " -> " << path;
    }
    out << "\n";
  }
  return true;
}

}  // namespace

void VZSetPictureDumpDir(const std::string& dir) { DumpDir() = dir; }

// Encoders are looked up by the manifest's kind name, decoders by the resource's type code, so a
// new picture kind needs an entry on both sides to be packed and dumped.
void VZRegisterImageKinds(VZKindRegistry& r) {
  r.addEncoder("image", EncodeImage);
  r.addEncoder("blobset", EncodeBlobSet);
  r.addDecoder(kPln, DumpPln);
  r.addDecoder(kBst, DumpBst);
}
