// vzart: draws the game's pictures named by the blob-set map and writes the packing manifest.
//
//   vzart MAP.json OUTDIR [--sheet]
//
// For every set of the map it draws each listed blob into OUTDIR/png/<id>.png and for every
// plane OUTDIR/png/plane<id>.png (sized by the 240x320 mode's layout table), and writes
// OUTDIR/art.json, the vzpack manifest of one 'QRES' database holding the sets (fonts through
// the "font" kind, pictures through "blobset", an empty set as an empty "blobset") and the
// planes ("image"). --sheet also writes OUTDIR/sheet.png: every picture at twice its size on
// the stage colour, for looking at. Answers 0, or 1 with a message.
//
//   vzart --icons OUTDIR
//
// writes the desktop icon into an icon theme's tree under OUTDIR (<N>x<N>/apps/vantaro-zelvo.png
// at every size, scalable/apps/vantaro-zelvo.svg).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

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

bool Run(const std::string& mapPath, const std::string& outDir, bool wantSheet) {
  std::vector<vzpack::RgbaImage> drawn;
  json map;
  {
    std::ifstream in(mapPath);
    if (!in) return Fail("cannot read " + mapPath);
    map = json::parse(in, nullptr, false);
    if (map.is_discarded() || !map.contains("sets") || !map["sets"].is_array())
      return Fail(mapPath + ": not a blob-set map");
  }
  const QVFLayoutTable* layout = AppLayoutTable(68);
  if (!layout) return Fail("no layout table for the 240x320 mode");
  std::filesystem::create_directories(outDir + "/png");

  ordered_json manifest;
  manifest["name"] = map.value("database", std::string("Vantaro Zelvo-Art"));
  manifest["type"] = "QRES";
  manifest["creator"] = "xMqJ";
  ordered_json resources = ordered_json::array();
  std::set<int> setIds;
  // An id is drawn once; it may stand in sets of different groups (the avatar editor's set
  // repeats the game's avatar layers: the two never load together), never twice in one group.
  std::map<uint16_t, std::string> drawnFile;
  std::map<std::string, std::set<uint16_t>> idsOfGroup;
  std::string err;
  for (const json& s : map["sets"]) {
    if (!s.contains("id") || !s["id"].is_number_integer()) return Fail("a set without an id");
    const int setId = s["id"].get<int>();
    if (!setIds.insert(setId).second) return Fail("set " + std::to_string(setId) + " listed twice");
    ordered_json item;
    if (s.contains("font")) {
      const json& f = s["font"];
      item["kind"] = "font";
      item["id"] = setId;
      for (const char* key :
           {"baseId", "face", "size", "cellHeight", "baseline", "glyphCount", "tracking", "format"})
        if (f.contains(key)) item[key] = f[key];
      for (const char* key : {"colour", "outline"}) {
        long v;
        if (!f.contains(key)) continue;
        if (!Colour565(f[key], &v)) return Fail("set " + std::to_string(setId) + ": bad " + key);
        item[key] = v;
      }
      item["compression"] = "lz";
    } else {
      std::vector<uint16_t> ids;
      if (s.contains("blobs") && !BlobIds(s["blobs"], &ids))
        return Fail("set " + std::to_string(setId) + ": bad blob list");
      item["kind"] = "blobset";
      item["id"] = setId;
      item["format"] = "rgb565";
      item["compression"] = "zlib";  // raw pixels: the pictures hold more than 256 colours
      ordered_json blobs = ordered_json::array();
      std::set<uint16_t>& groupIds = idsOfGroup[s.value("group", std::string())];
      for (uint16_t id : ids) {
        if (!groupIds.insert(id).second)
          return Fail("blob " + std::to_string(id) + " listed twice in one group");
        const std::string name = "png/" + std::to_string(id) + ".png";
        if (drawnFile.emplace(id, name).second) {
          vzpack::RgbaImage pic;
          if (!vzart::DrawBlob(*layout, id, &pic, &err)) return Fail(err);
          if (!vzpack::WritePng(outDir + "/" + name, pic, &err)) return Fail(err);
          if (wantSheet) drawn.push_back(pic);
        }
        blobs.push_back({{"id", id}, {"file", name}});
      }
      item["blobs"] = blobs;
    }
    resources.push_back(item);
  }
  if (map.contains("planes")) {
    for (const json& pl : map["planes"]) {
      const int id = pl.value("id", -1);
      vzpack::RgbaImage pic;
      if (id < 0 || !vzart::DrawPlane(*layout, uint16_t(id), &pic, &err))
        return Fail(err.empty() ? "bad plane" : err);
      const std::string name = "png/plane" + std::to_string(id) + ".png";
      if (!vzpack::WritePng(outDir + "/" + name, pic, &err)) return Fail(err);
      if (wantSheet) drawn.push_back(pic);
      resources.push_back({{"kind", "image"}, {"id", id}, {"file", name}, {"encoding", "zlib"}});
    }
  }
  manifest["resources"] = resources;
  const std::string tmp = outDir + "/art.json.tmp";
  {
    std::ofstream out(tmp);
    out << manifest.dump(1) << "\n";
    if (!out) return Fail("cannot write " + tmp);
  }
  std::filesystem::rename(tmp, outDir + "/art.json");
  vzart::ReleaseFaces();
  if (wantSheet && !vzpack::WritePng(outDir + "/sheet.png", Sheet(drawn), &err)) return Fail(err);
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
