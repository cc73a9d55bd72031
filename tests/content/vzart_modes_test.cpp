// The art generator run on a small map: which mode's database stores each set and plane, the
// ids the other modes are sent to, the fonts scaled to each mode's line height, and a map it
// cannot draw refused with a message.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "game/app_layout.h"
#include "tests/support/vz_test_dirs.h"

namespace {

using nlohmann::json;

// A font with an outline, avatar layers (drawn from the layer size alone), an empty set and
// the stage (the screen's size).
const char* kMap = R"({
  "database": "Test-Art",
  "sets": [
    {"id": 0, "group": "startup", "font": {"baseId": 0, "face": "DejaVuSans-Bold.ttf", "size": 10,
     "cellHeight": 11, "baseline": 9, "colour": "#f8f8f0", "outline": "#0b1a3a", "tracking": -1, "glyphCount": 5}},
    {"id": 26, "group": "game", "blobs": [[810, 812]]},
    {"id": 38, "group": "startup"}
  ],
  "planes": [{"id": 0, "group": "startup"}]
})";

struct ArtRun {
  int status = -1;
  std::string errors;
  std::map<int, json> manifests;  // by mode
};

ArtRun RunVzart(const std::string& dir, const std::string& map) {
  ArtRun run;
  EXPECT_TRUE(vztest::WriteFile(dir + "/map.json", map));
  const std::string cmd = std::string(VZ_BINARY_DIR) + "/bin/vzart '" + dir + "/map.json' '" + dir +
                          "/out' 2> '" + dir + "/err.txt'";
  const int rc = std::system(cmd.c_str());
  run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  vztest::ReadFile(dir + "/err.txt", &run.errors);
  for (int i = 0; i < APP_SCREEN_MODE_COUNT; ++i) {
    const int code = g_appScreenModes[i].modeCode;
    std::string text;
    const std::string name = code == 68 ? "/out/art.json" : "/out/art-" + std::to_string(code) + ".json";
    if (vztest::ReadFile(dir + name, &text)) run.manifests[code] = json::parse(text, nullptr, false);
  }
  return run;
}

// The items of a manifest by (kind, id), and its mode list and remaps.
struct Manifest {
  std::string name;
  std::map<std::pair<std::string, int>, json> items;
  std::vector<int> modes;
  std::map<std::pair<std::string, int>, int> remaps;  // (type, id) -> replacement
};

Manifest Read(const json& m) {
  Manifest out;
  out.name = m.value("name", "");
  for (const json& r : m["resources"]) {
    const std::string kind = r["kind"];
    if (kind == "modes") {
      for (const json& c : r["modes"]) out.modes.push_back(c.get<int>());
    } else if (kind == "remaps") {
      for (const json& e : r["entries"])
        out.remaps[{e["type"].get<std::string>(), e["id"].get<int>()}] = e["to"].get<int>();
    } else {
      out.items[{kind == "image" ? "aPLN" : "aBST", r["id"].get<int>()}] = r;
    }
  }
  return out;
}

TEST(VzartModes, EachModeStoresWhatItDrawsDifferentlyAndIsSentToWhatItSharesWithAnEarlierMode) {
  const std::string dir = vztest::MakeTempDir("vzart-modes");
  const ArtRun run = RunVzart(dir, kMap);
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_EQ(run.manifests.size(), size_t(APP_SCREEN_MODE_COUNT));
  std::map<int, Manifest> m;
  for (const auto& [code, j] : run.manifests) {
    ASSERT_FALSE(j.is_discarded()) << "mode " << code;
    m[code] = Read(j);
    EXPECT_EQ(m[code].name, code == 68 ? "Test-Art" : "Test-Art-" + std::to_string(code));
    EXPECT_EQ(m[code].modes, std::vector<int>(1, code)) << "each database lists its own mode";
    for (const json& r : j["resources"])
      if (r["kind"] == "remaps")
        for (const json& e : r["entries"]) EXPECT_EQ(e["mode"].get<int>(), code) << "a remap of another mode";
  }
  // Mode 68 holds everything under the map's ids and sends nothing elsewhere.
  for (const auto& key :
       std::vector<std::pair<std::string, int>>{{"aBST", 0}, {"aBST", 26}, {"aBST", 38}, {"aPLN", 0}})
    EXPECT_TRUE(m[68].items.count(key)) << key.first << " " << key.second;
  EXPECT_TRUE(m[68].remaps.empty());

  // Where each mode finds set or plane (type, id): the map's id (shared with mode 68), or the
  // id of the mode that stores it.
  const struct {
    const char* type;
    int id;
    std::map<int, int> at;  // mode -> resource id
  } kHomes[] = {
      {"aBST", 26, {{67, 26}, {69, 26}, {70, 4026}, {74, 5026}, {75, 5026}, {90, 5026}, {91, 5026}}},
      {"aBST", 0, {{67, 0}, {69, 0}, {70, 4000}, {74, 5000}, {75, 5000}, {90, 5000}, {91, 5000}}},
      {"aBST", 38, {{67, 38}, {69, 38}, {70, 38}, {74, 38}, {75, 38}, {90, 38}, {91, 38}}},
      {"aPLN", 0, {{67, 1000}, {69, 3000}, {70, 4000}, {74, 5000}, {75, 6000}, {90, 7000}, {91, 8000}}},
  };
  for (const auto& h : kHomes)
    for (const auto& [code, want] : h.at) {
      const auto key = std::make_pair(std::string(h.type), h.id);
      const auto r = m[code].remaps.find(key);
      const int got = r == m[code].remaps.end() ? h.id : r->second;
      EXPECT_EQ(got, want) << h.type << " " << h.id << " in mode " << code;
      // Stored once: by the one database that owns the id.
      int stores = 0;
      for (auto& [c, man] : m) stores += man.items.count({h.type, got}) ? 1 : 0;
      EXPECT_EQ(stores, 1) << h.type << " " << got;
    }
  // Fonts: the line height of the mode, the outline as much wider.
  const json& font74 = m[74].items.at({"aBST", 5000});
  EXPECT_EQ(font74["cellHeight"], AppLayoutTable(74)->entries[252]);
  EXPECT_EQ(font74["size"], 20);
  EXPECT_EQ(font74["baseline"], 18);
  EXPECT_EQ(font74["tracking"], -2);
  EXPECT_EQ(font74["outlineWidth"], 2);
  EXPECT_EQ(font74["baseId"], 0) << "the glyph ids stay the game's";
  const json& font70 = m[70].items.at({"aBST", 4000});
  EXPECT_EQ(font70["cellHeight"], AppLayoutTable(70)->entries[252]);
  EXPECT_FALSE(font70.contains("outlineWidth")) << "a third finer keeps the one-pixel outline";
  vztest::RemoveTree(dir);
}

TEST(VzartModes, AMapItCannotDrawIsRefusedWithTheReason) {
  const struct {
    const char* what;
    const char* map;
    const char* named;
  } kCases[] = {
      {"a blob without a drawing", R"({"sets": [{"id": 1, "group": "game", "blobs": [9999]}]})", "9999"},
      {"a set listed twice", R"({"sets": [{"id": 1, "group": "game"}, {"id": 1, "group": "game"}]})",
       "twice"},
      {"an id twice in one group", R"({"sets": [{"id": 1, "group": "game", "blobs": [596, 596]}]})", "596"},
      {"no sets", R"({"planes": []})", "not a blob-set map"},
      {"a plane without a drawing", R"({"sets": [], "planes": [{"id": 9}]})", "plane 9"},
  };
  for (const auto& c : kCases) {
    const std::string dir = vztest::MakeTempDir("vzart-refuse");
    const ArtRun run = RunVzart(dir, c.map);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.errors.find(c.named), std::string::npos) << c.what << ": " << run.errors;
    EXPECT_FALSE(run.manifests.count(68)) << c.what << ": no manifest is written";
    vztest::RemoveTree(dir);
  }
}

}  // namespace
