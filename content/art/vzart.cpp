// vzart: draws the game's pictures named by the blob-set map, in every screen mode, and writes
// the packing manifests.
//
//   vzart MAP.json OUTDIR [--sheet]
//
// Each mode is drawn on a thread of its own at the sizes of its layout table. For every set
// of the map it draws each listed blob into OUTDIR/png/<id>.png (mode 68) or
// OUTDIR/png-<code>/<id>.png and every plane as plane<id>.png there, and writes the vzpack
// manifests of the 'QRES' art databases: OUTDIR/art.json (mode 68, the map's database name)
// and OUTDIR/art-<code>.json for every other mode (the name with "-<code>"), holding the sets
// (fonts through the "font" kind, pictures through "blobset", an empty set as an empty
// "blobset"), the planes ("image"), the mode's 'aGML' and its 'aRIL' remaps (see Run).
// --sheet also writes OUTDIR/sheet.png: every picture of mode 68 at twice its size on the
// stage colour, for looking at. Answers 0, or 1 with a message.
//
//   vzart --icons OUTDIR
//
// writes the desktop icon into an icon theme's tree under OUTDIR (<N>x<N>/apps/vantaro-zelvo.png
// at every size, scalable/apps/vantaro-zelvo.svg).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "content/art/art_canvas.h"
#include "content/art/art_icon.h"
#include "content/art/art_pieces.h"
#include "content/tool/png_io.h"
#include "game/app_layout.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

bool Fail(const std::string& message) {
  std::fprintf(stderr, "vzart: %s\n", message.c_str());
  return false;
}

// "#rrggbb" -> RGB565.
bool Colour565(const json& v, long* out) {
  if (v.is_number_integer()) {
    *out = v.get<long>();
    return *out >= 0 && *out <= 0xFFFF;
  }
  if (!v.is_string()) return false;
  const std::string s = v.get<std::string>();
  if (s.size() != 7 || s[0] != '#') return false;
  const unsigned long rgb = std::stoul(s.substr(1), nullptr, 16);
  *out = long(((rgb >> 19) & 31) << 11 | ((rgb >> 10) & 63) << 5 | ((rgb >> 3) & 31));
  return true;
}

// Blob ids of a map list: ids and [first, last] ranges.
bool BlobIds(const json& list, std::vector<uint16_t>* ids) {
  if (!list.is_array()) return false;
  for (const json& b : list) {
    if (b.is_number_integer()) {
      ids->push_back(uint16_t(b.get<int>()));
    } else if (b.is_array() && b.size() == 2 && b[0].is_number_integer() && b[1].is_number_integer()) {
      for (int id = b[0].get<int>(); id <= b[1].get<int>(); ++id) ids->push_back(uint16_t(id));
    } else {
      return false;
    }
  }
  return true;
}

// Lays the pictures out in rows at twice their size, with gaps, on the stage's navy.
vzpack::RgbaImage Sheet(const std::vector<vzpack::RgbaImage>& pics) {
  const int width = 1200, gap = 6;
  int x = gap, y = gap, rowH = 0;
  std::vector<std::pair<int, int>> at;
  for (const auto& p : pics) {
    if (x + 2 * p.width + gap > width && x > gap) {
      x = gap;
      y += rowH + gap;
      rowH = 0;
    }
    at.push_back({x, y});
    x += 2 * p.width + gap;
    rowH = std::max(rowH, 2 * p.height);
  }
  vzpack::RgbaImage sheet(width, y + rowH + gap);
  for (int i = 0; i < sheet.width * sheet.height; ++i) {
    uint8_t* q = sheet.pixels.data() + 4 * size_t(i);
    q[0] = 0x30, q[1] = 0x30, q[2] = 0x48, q[3] = 255;
  }
  for (size_t i = 0; i < pics.size(); ++i)
    for (int py = 0; py < 2 * pics[i].height; ++py)
      for (int px = 0; px < 2 * pics[i].width; ++px) {
        const uint8_t* s = pics[i].at(px / 2, py / 2);
        if (s[3] < 128) continue;
        std::copy(s, s + 4, sheet.at(at[i].first + px, at[i].second + py));
      }
  return sheet;
}

// One set or plane of the map as drawn in one mode: its manifest item (file names relative to
// OUTDIR) and a digest of its pictures, so modes that draw it alike share one resource.
struct Drawn {
  ordered_json item;
  std::vector<std::string> files;  // the PNGs, for the byte comparison behind an equal digest
  uint64_t digest = 0;
};

// Everything one mode draws, in the order of the map.
struct ModeArt {
  uint16_t code = 0;
  std::vector<Drawn> sets, planes;
  std::vector<vzpack::RgbaImage> sheet;
  std::string err;
};

void Digest(uint64_t* h, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) *h = (*h ^ p[i]) * 0x100000001b3ULL;
}
void Digest(uint64_t* h, const vzpack::RgbaImage& pic) {
  const int32_t size[2] = {pic.width, pic.height};
  Digest(h, size, sizeof size);
  Digest(h, pic.pixels.data(), pic.pixels.size());
}
void Digest(uint64_t* h, const std::string& s) { Digest(h, s.data(), s.size() + 1); }

// The font of a set in a mode: the map gives it for the 240x320 mode (cells 11 high, that
// mode's line height); another mode scales the size, cell, baseline and tracking by its line
// height over that one, so every cell is exactly the mode's entry 252 high when the map's is.
bool FontItem(const json& f, int setId, const QVFLayoutTable& base, const QVFLayoutTable& mode,
              ordered_json* item, std::string* err) {
  const double k = double(mode.entries[252]) / double(base.entries[252]);
  auto scaled = [&](const char* key) { return long(std::lround(f[key].get<double>() * k)); };
  (*item)["kind"] = "font";
  (*item)["id"] = setId;
  for (const char* key : {"baseId", "face", "glyphCount", "format"})
    if (f.contains(key)) (*item)[key] = f[key];
  for (const char* key : {"size", "cellHeight", "baseline", "tracking"}) {
    if (!f.contains(key)) continue;
    if (!f[key].is_number()) return *err = "set " + std::to_string(setId) + ": bad " + key, false;
    (*item)[key] = scaled(key);
  }
  if (item->contains("cellHeight") && (*item)["cellHeight"].get<long>() > mode.entries[252])
    return *err = "set " + std::to_string(setId) + ": cells higher than the line height", false;
  if (item->contains("size") && (*item)["size"].get<long>() < 1) (*item)["size"] = 1;
  for (const char* key : {"colour", "outline"}) {
    long v;
    if (!f.contains(key)) continue;
    if (!Colour565(f[key], &v)) return *err = "set " + std::to_string(setId) + ": bad " + key, false;
    (*item)[key] = v;
  }
  // The outline keeps its share of the glyph: as many pixels wide as the mode is finer.
  if (f.contains("outline") && k >= 1.5) (*item)["outlineWidth"] = long(std::lround(k));
  (*item)["compression"] = "lz";
  return true;
}

// Draws every set and plane of the map at the sizes of one mode's table into
// OUTDIR/<pngDir>/.
bool DrawMode(const json& map, uint16_t code, const std::string& outDir, const std::string& pngDir,
              bool wantSheet, ModeArt* art) {
  art->code = code;
  const QVFLayoutTable* layout = AppLayoutTable(code);
  const QVFLayoutTable* base = AppLayoutTable(68);
  if (!layout || !base) return art->err = "no layout table for mode " + std::to_string(code), false;
  std::filesystem::create_directories(outDir + "/" + pngDir);
  std::set<int> setIds;
  // An id is drawn once; it may stand in sets of different groups (the avatar editor's set
  // repeats the game's avatar layers: the two never load together), never twice in one group.
  std::map<uint16_t, std::pair<std::string, uint64_t>> drawnFile;
  std::map<std::string, std::set<uint16_t>> idsOfGroup;
  std::string& err = art->err;
  for (const json& s : map["sets"]) {
    if (!s.contains("id") || !s["id"].is_number_integer()) return err = "a set without an id", false;
    const int setId = s["id"].get<int>();
    if (!setIds.insert(setId).second) return err = "set " + std::to_string(setId) + " listed twice", false;
    Drawn d;
    d.digest = 0xcbf29ce484222325ULL;
    if (s.contains("font")) {
      if (!FontItem(s["font"], setId, *base, *layout, &d.item, &err)) return false;
      Digest(&d.digest, d.item.dump());
    } else {
      std::vector<uint16_t> ids;
      if (s.contains("blobs") && !BlobIds(s["blobs"], &ids))
        return err = "set " + std::to_string(setId) + ": bad blob list", false;
      d.item["kind"] = "blobset";
      d.item["id"] = setId;
      d.item["format"] = "rgb565";
      d.item["compression"] = "zlib";  // raw pixels: the pictures hold more than 256 colours
      ordered_json blobs = ordered_json::array();
      std::set<uint16_t>& groupIds = idsOfGroup[s.value("group", std::string())];
      for (uint16_t id : ids) {
        if (!groupIds.insert(id).second)
          return err = "blob " + std::to_string(id) + " listed twice in one group", false;
        auto it = drawnFile.find(id);
        if (it == drawnFile.end()) {
          const std::string name = pngDir + "/" + std::to_string(id) + ".png";
          vzpack::RgbaImage pic;
          if (!vzart::DrawBlob(*layout, id, &pic, &err)) return false;
          if (!vzpack::WritePng(outDir + "/" + name, pic, &err)) return false;
          uint64_t h = 0xcbf29ce484222325ULL;
          Digest(&h, pic);
          if (wantSheet) art->sheet.push_back(pic);
          it = drawnFile.emplace(id, std::make_pair(name, h)).first;
        }
        Digest(&d.digest, &id, sizeof id);
        Digest(&d.digest, &it->second.second, sizeof(uint64_t));
        d.files.push_back(it->second.first);
        blobs.push_back({{"id", id}, {"file", it->second.first}});
      }
      d.item["blobs"] = blobs;
    }
    art->sets.push_back(std::move(d));
  }
  if (map.contains("planes")) {
    for (const json& pl : map["planes"]) {
      const int id = pl.value("id", -1);
      vzpack::RgbaImage pic;
      if (id < 0 || !vzart::DrawPlane(*layout, uint16_t(id), &pic, &err)) {
        if (err.empty()) err = "bad plane";
        return false;
      }
      const std::string name = pngDir + "/plane" + std::to_string(id) + ".png";
      if (!vzpack::WritePng(outDir + "/" + name, pic, &err)) return false;
      if (wantSheet) art->sheet.push_back(pic);
      Drawn d;
      d.digest = 0xcbf29ce484222325ULL;
      Digest(&d.digest, pic);
      d.files.push_back(name);
      d.item = {{"kind", "image"}, {"id", id}, {"file", name}, {"encoding", "zlib"}};
      art->planes.push_back(std::move(d));
    }
  }
  vzart::ReleaseFaces();
  return true;
}

bool SameFiles(const std::string& outDir, const Drawn& a, const Drawn& b) {
  if (a.digest != b.digest || a.files.size() != b.files.size() || a.item["kind"] != b.item["kind"])
    return false;
  if (a.item["kind"] == "font") {  // the same rasterising of the same face: the same bytes
    ordered_json x = a.item, y = b.item;
    x.erase("id"), y.erase("id");
    return x == y;
  }
  for (size_t i = 0; i < a.files.size(); ++i) {
    if (a.files[i] == b.files[i]) continue;
    std::ifstream fa(outDir + "/" + a.files[i], std::ios::binary),
        fb(outDir + "/" + b.files[i], std::ios::binary);
    const std::string sa((std::istreambuf_iterator<char>(fa)), {}),
        sb((std::istreambuf_iterator<char>(fb)), {});
    if (sa.empty() || sa != sb) return false;
  }
  return true;
}

bool WriteManifest(const std::string& path, const ordered_json& manifest) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp);
    out << manifest.dump(1) << "\n";
    if (!out) return Fail("cannot write " + tmp);
  }
  std::filesystem::rename(tmp, path);
  return true;
}

// The art of every mode. The 240x320 mode (68) is drawn into png/ and packed under the map's
// ids into OUTDIR/art.json (the map's database). Every other mode is drawn into png-<code>/;
// a set or plane it draws exactly as an earlier mode (68 first, then the mode table's order)
// keeps that mode's resource, any other goes under its own id, base + 1000 x (the mode's
// index + 1), into OUTDIR/art-<code>.json (the database "<name>-<code>"). Each database lists
// its mode ('aGML') and that mode's remaps ('aRIL') from the map's ids to the ones it uses.
bool Run(const std::string& mapPath, const std::string& outDir, bool wantSheet) {
  json map;
  {
    std::ifstream in(mapPath);
    if (!in) return Fail("cannot read " + mapPath);
    map = json::parse(in, nullptr, false);
    if (map.is_discarded() || !map.contains("sets") || !map["sets"].is_array())
      return Fail(mapPath + ": not a blob-set map");
  }
  const std::string name = map.value("database", std::string("Vantaro Zelvo-Art"));
  // 68 first: the modes after it compare against what is drawn before them.
  std::vector<uint16_t> codes = {68};
  std::map<uint16_t, int> indexOf;
  for (int i = 0; i < APP_SCREEN_MODE_COUNT; ++i) {
    indexOf[g_appScreenModes[i].modeCode] = i;
    if (g_appScreenModes[i].modeCode != 68) codes.push_back(g_appScreenModes[i].modeCode);
  }
  std::vector<ModeArt> arts(codes.size());
  {
    const auto draw = [&](size_t i) {
      const std::string dir = codes[i] == 68 ? "png" : "png-" + std::to_string(codes[i]);
      DrawMode(map, codes[i], outDir, dir, wantSheet && codes[i] == 68, &arts[i]);
    };
#if defined(VZ_TSAN) || defined(__SANITIZE_THREAD__)
    // Cairo's internal pools synchronise in code the thread checker cannot see, so a checked
    // build draws the modes one after another.
    for (size_t i = 0; i < codes.size(); ++i) draw(i);
#else
    std::vector<std::thread> threads;
    for (size_t i = 0; i < codes.size(); ++i) threads.emplace_back(draw, i);
    for (std::thread& t : threads) t.join();
#endif
  }
  for (const ModeArt& a : arts)
    if (!a.err.empty()) return Fail("mode " + std::to_string(a.code) + ": " + a.err);

  // Where the n-th set (plane) of the map is stored so far: the mode that drew it so and the
  // resource id it went under.
  struct Stored {
    size_t mode;
    uint16_t id;
  };
  std::vector<std::vector<Stored>> setHomes(arts[0].sets.size()), planeHomes(arts[0].planes.size());
  for (size_t m = 0; m < arts.size(); ++m) {
    const uint16_t code = arts[m].code;
    ordered_json manifest;
    manifest["name"] = code == 68 ? name : name + "-" + std::to_string(code);
    manifest["type"] = "QRES";
    manifest["creator"] = "xMqJ";
    ordered_json resources = ordered_json::array();
    ordered_json remaps = ordered_json::array();
    const uint16_t offset = uint16_t(1000 * (indexOf[code] + 1));
    auto place = [&](std::vector<Drawn> ModeArt::*kind, std::vector<std::vector<Stored>>& homes,
                     const char* type) {
      std::vector<Drawn>& drawn = arts[m].*kind;
      for (size_t n = 0; n < drawn.size(); ++n) {
        Drawn& d = drawn[n];
        const uint16_t baseId = uint16_t(d.item["id"].get<int>());
        const Stored* same = nullptr;
        for (const Stored& s : homes[n])
          if (SameFiles(outDir, (arts[s.mode].*kind)[n], d)) {
            same = &s;
            break;
          }
        uint16_t id = same ? same->id : m == 0 ? baseId : uint16_t(baseId + offset);
        if (!same) {
          d.item["id"] = id;
          resources.push_back(d.item);
          homes[n].push_back({m, id});
        }
        if (id != baseId) remaps.push_back({{"mode", code}, {"type", type}, {"id", baseId}, {"to", id}});
      }
    };
    place(&ModeArt::sets, setHomes, "aBST");
    place(&ModeArt::planes, planeHomes, "aPLN");
    resources.push_back({{"kind", "modes"}, {"modes", {code}}});
    resources.push_back({{"kind", "remaps"}, {"entries", remaps}});
    manifest["resources"] = resources;
    const std::string path =
        outDir + (code == 68 ? std::string("/art.json") : "/art-" + std::to_string(code) + ".json");
    if (!WriteManifest(path, manifest)) return false;
  }
  std::string err;
  if (wantSheet && !vzpack::WritePng(outDir + "/sheet.png", Sheet(arts[0].sheet), &err)) return Fail(err);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--icons") {
    std::string err;
    if (vzart::WriteIconTheme(argv[2], "vantaro-zelvo", &err)) return 0;
    std::fprintf(stderr, "vzart: %s\n", err.c_str());
    return 1;
  }
  const bool sheet = argc == 4 && std::string(argv[3]) == "--sheet";
  if (argc != 3 && !sheet) {
    std::fprintf(stderr, "usage: vzart MAP.json OUTDIR [--sheet]\n");
    return 2;
  }
  return Run(argv[1], argv[2], sheet) ? 0 : 1;
}
