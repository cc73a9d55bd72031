// The game's built pictures: the blob-set map (content/src/blobsets.json) against the
// databases the content target puts in the build's content folder, read back through the
// runtime's resource sources and sprite-set reader. Every id the game draws must be in a set
// that is loaded whenever it is drawn; fonts must fit the line height the text drawing assumes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "core/qv_app.h"
#include "core/qv_blob.h"
#include "core/qv_image.h"
#include "core/qv_resource.h"
#include "game/Avatar/app_avatar_layers.h"
#include "game/app_layout.h"
#include "tests/support/vz_test_dirs.h"

namespace {

using nlohmann::json;

const std::string kShare = std::string(VZ_BINARY_DIR) + "/share/vantaro-zelvo";
constexpr uint32_t kBst = QV_FOURCC('a', 'B', 'S', 'T'), kPln = QV_FOURCC('a', 'P', 'L', 'N');

enum class Group { Startup, LoadScreen, Game, Title, Editor };

struct MapSet {
  Group group;
  std::vector<uint16_t> blobs;  // the font's glyph ids for a font set
  bool font = false;
};

struct Map {
  std::map<int, MapSet> sets;
  std::map<int, Group> planes;
  std::map<uint16_t, int> setOfBlob;        // the sets of every group but the editor's
  std::map<uint16_t, int> editorSetOfBlob;  // the avatar editor's
};

bool GroupOf(const std::string& s, Group* g) {
  if (s == "startup") return *g = Group::Startup, true;
  if (s == "loadScreen") return *g = Group::LoadScreen, true;
  if (s == "game") return *g = Group::Game, true;
  if (s == "title") return *g = Group::Title, true;
  if (s == "editor") return *g = Group::Editor, true;
  return false;
}

// Reads the map; glyph ids of a font come from its base id and glyph count (146 by default).
::testing::AssertionResult ReadMap(Map* map) {
  std::ifstream in(std::string(VZ_SOURCE_DIR) + "/content/src/blobsets.json");
  const json j = json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.contains("sets")) return ::testing::AssertionFailure() << "no map";
  for (const json& s : j["sets"]) {
    MapSet set;
    if (!GroupOf(s.value("group", ""), &set.group)) return ::testing::AssertionFailure() << s.dump();
    if (s.contains("font")) {
      set.font = true;
      const int base = s["font"]["baseId"].get<int>(), count = s["font"].value("glyphCount", 146);
      for (int i = 0; i < count; ++i) set.blobs.push_back(uint16_t(base + i));
    } else if (s.contains("blobs")) {
      for (const json& b : s["blobs"]) {
        if (b.is_array())
          for (int id = b[0].get<int>(); id <= b[1].get<int>(); ++id) set.blobs.push_back(uint16_t(id));
        else
          set.blobs.push_back(uint16_t(b.get<int>()));
      }
    }
    const int id = s["id"].get<int>();
    // The avatar editor never opens over the game form, so its set may repeat the game's ids;
    // within the other groups, and within the editor's, an id stands once.
    std::map<uint16_t, int>& setOf = set.group == Group::Editor ? map->editorSetOfBlob : map->setOfBlob;
    for (uint16_t b : set.blobs)
      if (!setOf.emplace(b, id).second)
        return ::testing::AssertionFailure()
               << "blob " << b << " in two sets: unloading one would empty the other";
    if (!map->sets.emplace(id, std::move(set)).second)
      return ::testing::AssertionFailure() << "set " << id << " twice";
  }
  for (const json& p : j["planes"]) {
    Group g;
    if (!GroupOf(p.value("group", ""), &g)) return ::testing::AssertionFailure() << p.dump();
    map->planes[p["id"].get<int>()] = g;
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> ArtDatabases() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(kShare))
    if (e.path().extension() == ".pdb") out.push_back(e.path().string());
  return out;
}

int Dump(const std::string& pdb, std::string* output) {
  const std::string dir = vztest::MakeTempDir("art-dump");
  const std::string out = dir + "/out.txt";
  const int rc = std::system(
      (std::string(VZ_BINARY_DIR) + "/bin/vzpack dump '" + pdb + "' '" + dir + "' > '" + out + "' 2>&1")
          .c_str());
  vztest::ReadFile(out, output);
  vztest::RemoveTree(dir);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The ids the game draws, by when it draws them (from the forms and gadgets that draw them).
struct Drawn {
  const char* what;
  int first, last;
  Group when;
};
// Start-up: drawn by any form or by the framework while the application runs (fonts, the close
// button, the loading form that draws while the game's sets load, the title's logo strip, the
// forms' frames and soft keys). Load screen: only while it shows. Game: the game form's.
constexpr Drawn kDrawn[] = {
    {"font 0", 0, 145, Group::Startup},
    {"font 150", 150, 295, Group::Startup},
    {"font 300", 300, 445, Group::Startup},
    {"font 741", 741, 781, Group::Startup},
    {"font 3162", 3162, 3307, Group::Startup},
    {"font 3450", 3450, 3595, Group::Startup},
    {"close button", 508, 509, Group::Startup},
    {"loading bar", 519, 520, Group::Startup},
    {"loading frame", 532, 533, Group::Startup},
    {"loading frame", 535, 537, Group::Startup},
    {"loading frame", 541, 543, Group::Startup},
    {"logo halves", 607, 608, Group::Startup},
    {"logo strip", 3313, 3316, Group::Startup},
    {"form frame", 3400, 3407, Group::Startup},
    {"title bar", 3410, 3412, Group::Startup},
    {"soft keys", 3420, 3421, Group::Startup},
    {"dialog buttons", 3430, 3438, Group::Startup},
    {"load bar and decorations", 610, 613, Group::LoadScreen},
    {"button caps", 450, 458, Group::Game},
    {"keys", 475, 477, Group::Game},
    {"delete key", 481, 483, Group::Game},
    {"panels", 544, 552, Group::Game},
    {"pointers", 553, 564, Group::Game},
    {"bubbles", 565, 567, Group::Game},
    {"bubbles", 569, 571, Group::Game},
    {"flappers", 573, 592, Group::Game},
    {"prize, power, lit tile, bonus panel and pointer, tokens, pictures, flashes", 593, 606, Group::Game},
    {"wedge strips", 614, 621, Group::Game},
    {"wedge strips", 623, 627, Group::Game},
    {"wedge strips", 629, 639, Group::Game},
    {"wedge strips", 641, 643, Group::Game},
    {"marquee frame and light chase", 644, 668, Group::Game},
    {"banner tiles", 669, 740, Group::Game},
    {"host and card", 782, 809, Group::Game},
    {"small-wheel pointer", 3310, 3312, Group::Game},
    {"menu button focus and bottom band", 3317, 3318, Group::Title},
    {"avatar layers", 810, 3161, Group::Game},
    {"drop-down scroll arrows (the avatar name form loads no set)", 500, 501, Group::Startup},
    {"drop-down scroll arrows", 503, 504, Group::Startup},
    {"avatar editor backdrop", 3308, 3309, Group::Editor},
    {"avatar editor layers", 810, 1601, Group::Editor},
};

// A set of group g is loaded whenever something of group `when` is drawn: start-up sets
// always; load-screen sets only for the load screen; game sets only for the game form.
bool LoadedWhen(Group g, Group when) { return g == Group::Startup || g == when; }

// The eight screen modes the art is drawn for.
constexpr uint16_t kModes[] = {67, 68, 69, 70, 74, 75, 90, 91};

// Runs with the art databases as the game registers them, in a screen mode (68 for the checks
// of the map itself), so every lookup goes through that mode's remaps.
class BuiltArt : public ::testing::Test {
 protected:
  virtual uint16_t mode() const { return 68; }
  void SetUp() override {
    ASSERT_TRUE(ReadMap(&m_map));
    m_saved = g_startupConfig;
    g_startupConfig.blobMapSize = 7000;  // the game's sizes
    g_startupConfig.blobSetListSize = 140;
    m_dirs = std::make_unique<vztest::ScopedTestDirs>("built-art");
    setenv("VZ_INSTALL_DIR", kShare.c_str(), 1);
    QVGetResourceManager()->reset();
    ASSERT_EQ(QVGetResourceManager()->addSourceDatabases(QV_CODE("xMqJ"), QVRES_QRES), QVSTATUS_OK);
    ASSERT_EQ(QVGetResourceManager()->setGraphicsModeAndLanguage(int16_t(mode()), 0), QVSTATUS_OK);
    ASSERT_EQ(QVStartGraphicsBlob(), QVSTATUS_OK);
  }
  void TearDown() override {
    QVStopGraphicsBlob();
    QVGetResourceManager()->reset();
    g_startupConfig = m_saved;
  }
  const QVFLayoutTable& layout() const { return *AppLayoutTable(mode()); }
  // Pixels of the mode per unit of the 240x320 design: its shorter side over 240.
  double scale() const { return std::min(layout().entries[255], layout().entries[254]) / 240.0; }
  Map m_map;
  QVStartupConfig m_saved{};
  std::unique_ptr<vztest::ScopedTestDirs> m_dirs;
};

class BuiltArtInMode : public BuiltArt, public ::testing::WithParamInterface<uint16_t> {
 protected:
  uint16_t mode() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(EveryMode, BuiltArtInMode, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<uint16_t>& i) {
                           return "Mode" + std::to_string(i.param);
                         });

TEST_F(BuiltArt, EveryDatabaseOfTheContentFolderDumpsCleanly) {
  const std::vector<std::string> dbs = ArtDatabases();
  ASSERT_FALSE(dbs.empty());
  bool art = false;
  for (const std::string& db : dbs) {
    std::string out;
    EXPECT_EQ(Dump(db, &out), 0) << db << "\n" << out;
    EXPECT_EQ(out.find("damaged"), std::string::npos) << db << "\n" << out;
    art = art || db.find("Vantaro Zelvo-Art.pdb") != std::string::npos;
  }
  EXPECT_TRUE(art) << "the content target builds the art database";
}

TEST_P(BuiltArtInMode, EverySetOfTheMapLoadsWithExactlyItsBlobs) {
  for (const auto& [id, set] : m_map.sets) {
    ASSERT_EQ(QVLoadBlobSet(uint16_t(id), 1, 0), QVSTATUS_OK) << "set " << id;
    const QVBlobSet* loaded = QVFindBlobSet(uint16_t(id));
    ASSERT_NE(loaded, nullptr);
    std::vector<uint16_t> ids;
    for (uint16_t i = 0; i < loaded->count; ++i) {
      ids.push_back(loaded->blobs[i].id);
      EXPECT_GT(loaded->blobs[i].width, 0) << "blob " << loaded->blobs[i].id;
      EXPECT_GT(loaded->blobs[i].height, 0) << "blob " << loaded->blobs[i].id;
    }
    EXPECT_EQ(ids, set.blobs) << "set " << id;
    EXPECT_EQ(QVUnloadBlobSet(uint16_t(id)), QVSTATUS_OK);
  }
}

TEST_P(BuiltArtInMode, AnEmptySetLoadsAndUnloads) {
  int empty = -1;
  for (const auto& [id, set] : m_map.sets)
    if (set.blobs.empty()) empty = id;
  ASSERT_GE(empty, 0) << "the next issue's sets ship empty";
  ASSERT_EQ(QVLoadBlobSet(uint16_t(empty), 1, 0), QVSTATUS_OK);
  ASSERT_NE(QVFindBlobSet(uint16_t(empty)), nullptr);
  EXPECT_EQ(QVFindBlobSet(uint16_t(empty))->count, 0);
  EXPECT_EQ(QVUnloadBlobSet(uint16_t(empty)), QVSTATUS_OK);
}

TEST_P(BuiltArtInMode, TheSetsTheApplicationAndTheGameFormLoadExistInTheirGroups) {
  // Start-up fails on a missing one; the load screen and the game form load theirs.
  const std::vector<std::pair<std::vector<int>, Group>> kLoads = {
      {{0,  1,  3,  4,  5,  20, 21,  22, 23, 24, 25, 130, 38,  39, 40,
        41, 42, 43, 44, 45, 46, 131, 59, 60, 61, 64, 121, 124, 8},
       Group::Startup},
      {{9}, Group::LoadScreen},
      {{125}, Group::Title},
      {{2, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 123}, Group::Game},
  };
  for (const auto& [ids, group] : kLoads)
    for (int id : ids) {
      ASSERT_TRUE(m_map.sets.count(id)) << "set " << id << " missing from the map";
      EXPECT_TRUE(m_map.sets.at(id).group == group) << "set " << id << " in another group";
      EXPECT_NE(QVGetResourceManager()->getResource(kBst, uint16_t(id), false), nullptr) << "set " << id;
    }
  // Planes: 0 with the start-up, 1 and 4 the game's.
  for (const auto& [id, group] :
       std::vector<std::pair<int, Group>>{{0, Group::Startup}, {1, Group::Game}, {4, Group::Game}}) {
    ASSERT_TRUE(m_map.planes.count(id)) << "plane " << id;
    EXPECT_TRUE(LoadedWhen(m_map.planes.at(id), group)) << "plane " << id;
  }
}

TEST_F(BuiltArt, EveryDrawnBlobIsInASetLoadedWhenItIsDrawn) {
  for (const Drawn& d : kDrawn)
    for (int id = d.first; id <= d.last; ++id) {
      const auto& setOf = d.when == Group::Editor ? m_map.editorSetOfBlob : m_map.setOfBlob;
      const auto it = setOf.find(uint16_t(id));
      ASSERT_NE(it, setOf.end()) << d.what << ": blob " << id << " is in no set";
      EXPECT_TRUE(LoadedWhen(m_map.sets.at(it->second).group, d.when))
          << d.what << ": blob " << id << " sits in set " << it->second << ", not loaded when it is drawn";
    }
  // And nothing draws past the banner font into the host.
  EXPECT_EQ(m_map.setOfBlob.at(782), m_map.setOfBlob.at(809));
  EXPECT_NE(m_map.setOfBlob.at(781), m_map.setOfBlob.at(782));
}

TEST_P(BuiltArtInMode, EveryFontCellFitsTheLineHeight) {
  const int lineHeight = layout().entries[252];
  for (const auto& [id, set] : m_map.sets) {
    if (!set.font) continue;
    ASSERT_EQ(QVLoadBlobSet(uint16_t(id), 1, 0), QVSTATUS_OK);
    const QVBlobSet* font = QVFindBlobSet(uint16_t(id));
    ASSERT_NE(font, nullptr);
    for (uint16_t i = 0; i < font->count; ++i) {
      EXPECT_LE(font->blobs[i].height, lineHeight) << "glyph blob " << font->blobs[i].id;
      EXPECT_EQ(font->blobs[i].height, font->blobs[0].height) << "one cell height per font";
    }
    EXPECT_EQ(QVUnloadBlobSet(uint16_t(id)), QVSTATUS_OK);
  }
}

// The width a line of every glyph of a font takes in the current mode: the cells side by side
// with the mode's spacing (entry 251) between them.
int LineWidth(uint16_t setId, int charSpacing) {
  if (QVLoadBlobSet(setId, 1, 0) != QVSTATUS_OK) return -1;
  const QVBlobSet* font = QVFindBlobSet(setId);
  int width = 0;
  for (uint16_t i = 0; font && i < font->count; ++i) width += font->blobs[i].width + charSpacing;
  return QVUnloadBlobSet(setId) == QVSTATUS_OK ? width : -1;
}

TEST_P(BuiltArtInMode, EveryFontIsThe240x320FontScaledToTheMode) {
  // A text laid out in this mode is the 240x320 layout at the mode's scale, to a few per cent
  // (the glyphs are rasterised anew at the scaled size, not stretched).
  std::map<int, int> base;
  ASSERT_EQ(QVGetResourceManager()->setGraphicsModeAndLanguage(68, 0), QVSTATUS_OK);
  for (const auto& [id, set] : m_map.sets)
    if (set.font) base[id] = LineWidth(uint16_t(id), AppLayoutTable(68)->entries[251]);
  ASSERT_EQ(QVGetResourceManager()->setGraphicsModeAndLanguage(int16_t(mode()), 0), QVSTATUS_OK);
  for (const auto& [id, width68] : base) {
    ASSERT_GT(width68, 0) << "font set " << id;
    const int width = LineWidth(uint16_t(id), layout().entries[251]);
    ASSERT_GT(width, 0) << "font set " << id;
    const double ratio = double(width) / (width68 * scale());
    EXPECT_GT(ratio, 0.9) << "font set " << id << ": " << width << " wide against " << width68
                          << " in mode 68";
    EXPECT_LT(ratio, 1.1) << "font set " << id << ": " << width << " wide against " << width68
                          << " in mode 68";
  }
}

TEST_P(BuiltArtInMode, PicturesHaveTheSizesTheirLayoutEntriesGive) {
  const auto& e = layout().entries;
  // The strip's design height and the keys' gap, in the mode's pixels.
  const int strip = int(std::lround(89 * scale())), gap = int(std::lround(scale()));
  struct Size {
    uint16_t blob;
    int width, height;  // -1: not fixed
  };
  const Size kSizes[] = {
      {596, e[173], e[172]},      // lit tile = a board tile
      {614, e[144] / 24, strip},  // a wedge strip: one wedge of the texture
      {643, e[144] / 24, strip},
      {544, e[163], e[162]},  // seat panels
      {548, e[163], e[162]},
      {550, e[163], e[162]},  // the turn overlay over a panel
      {605, e[163], e[162]},  // the flashes over a panel
      {594, e[146], e[147]},  // the power bar
      {595, e[146], e[147]},
      {593, e[85], -1},       // the prize box
      {607, e[217], e[218]},  // logo halves fill the strip
      {608, e[217], e[218]},
      {3313, e[198], -1},                 // logo strip pieces, one spacing apart
      {475, e[165] - gap, e[164] - gap},  // a key inside its step
      {806, e[91], -1},                   // card quarters
      {644, e[255] - 2 * e[84], e[150]},  // the marquee's frame: the gadget's height, inside the light chase
      {653, e[255] - 2 * e[84], e[150]},
  };
  std::map<int, bool> loaded;
  for (const Size& s : kSizes) {
    const int set = m_map.setOfBlob.at(s.blob);
    if (!loaded[set]) { ASSERT_EQ(QVLoadBlobSet(uint16_t(set), 1, 0), QVSTATUS_OK); }
    loaded[set] = true;
    const QVBlob* b = nullptr;
    const QVBlobSet* bs = QVFindBlobSet(uint16_t(set));
    for (uint16_t i = 0; bs && i < bs->count; ++i)
      if (bs->blobs[i].id == s.blob) b = &bs->blobs[i];
    ASSERT_NE(b, nullptr) << s.blob;
    EXPECT_EQ(b->width, s.width) << "blob " << s.blob;
    if (s.height >= 0) { EXPECT_EQ(b->height, s.height) << "blob " << s.blob; }
  }
  // The prize text (font 0) fits inside the prize box.
  EXPECT_GE(QVFindBlobSet(uint16_t(m_map.setOfBlob.at(593)))->blobs[0].height, e[252]);

  // Planes: the full screen, and the wheel band at least the keyboard band's height.
  for (const auto& [id, minHeight] :
       std::vector<std::pair<int, int>>{{0, e[254]}, {1, e[254]}, {4, e[168]}}) {
    QVResource h = QVGetResourceManager()->getResource(kPln, uint16_t(id), false);
    ASSERT_NE(h, nullptr) << "plane " << id;
    QVPlnHeader header;
    ASSERT_EQ(QVReadPlnHeader(h->reader().data(), h->reader().size(), &header), QVSTATUS_OK);
    EXPECT_GE(header.width, e[255]) << "plane " << id;
    EXPECT_GE(header.height, minHeight) << "plane " << id;
  }
}

// ---- The art of every mode: one database per mode, sharing what is drawn alike.

// The art databases and the mode each has art for.
const std::vector<std::pair<std::string, uint16_t>>& ArtDatabaseModes() {
  static const std::vector<std::pair<std::string, uint16_t>> kDbs = {
      {"Vantaro Zelvo-Art.pdb", 68},    {"Vantaro Zelvo-Art-67.pdb", 67}, {"Vantaro Zelvo-Art-69.pdb", 69},
      {"Vantaro Zelvo-Art-70.pdb", 70}, {"Vantaro Zelvo-Art-74.pdb", 74}, {"Vantaro Zelvo-Art-75.pdb", 75},
      {"Vantaro Zelvo-Art-90.pdb", 90}, {"Vantaro Zelvo-Art-91.pdb", 91}};
  return kDbs;
}

TEST_F(BuiltArt, EachArtDatabaseListsItsOneModeAndOnlyThatModesRemaps) {
  const uint32_t kAril = QV_FOURCC('a', 'R', 'I', 'L'), kAgml = QV_FOURCC('a', 'G', 'M', 'L');
  for (const auto& [file, code] : ArtDatabaseModes()) {
    const std::string path = kShare + "/" + file;
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    std::string out;
    ASSERT_EQ(Dump(path, &out), 0) << out;
    // Through the resource manager: the mode list of the database's own source.
    for (size_t i = 0; i < QVGetResourceManager()->sourceCount(); ++i) {
      CQVResourceSource* src = QVGetResourceManager()->source(i);
      QVResource modes = src->getResource(kAgml, 0);
      QVResource remaps = src->getResource(kAril, 1);
      if (!modes || !remaps) continue;
      std::vector<int16_t> listed;
      ASSERT_EQ(QVReadModeList(modes->reader().data(), modes->reader().size(), &listed), QVSTATUS_OK);
      if (listed.size() != 1 || listed[0] != int16_t(code)) continue;  // another database
      // Its remaps are for its mode only: read for every other mode, they give nothing.
      for (uint16_t other : kModes) {
        std::vector<QVResourceRemap> got;
        ASSERT_EQ(QVReadRemapList(remaps->reader().data(), remaps->reader().size(), int16_t(other), 0, &got),
                  QVSTATUS_OK);
        if (other != code) EXPECT_TRUE(got.empty()) << file << " remaps for mode " << other;
        for (const QVResourceRemap& r : got) {
          EXPECT_TRUE(r.type == kBst || r.type == kPln) << file;
          // A replacement is never an id of the map itself, nor mode 68's.
          EXPECT_GE(r.replacement, 1000) << file << ": " << r.id << " -> " << r.replacement;
          EXPECT_EQ(r.replacement % 1000, r.id) << file << ": " << r.id << " -> " << r.replacement;
        }
      }
    }
  }
}

// The resource stored under an id in any source, past the remaps.
QVResource StoredResource(uint32_t type, uint16_t id) {
  for (size_t i = 0; i < QVGetResourceManager()->sourceCount(); ++i)
    if (QVResource h = QVGetResourceManager()->source(i)->getResource(type, id)) return h;
  return nullptr;
}

// The resource a map id answers in a mode: its remapped id, or the id itself.
uint16_t ResolvedId(uint32_t type, uint16_t id) {
  const uint16_t r = QVGetResourceManager()->remapId(type, id);
  return r == QVRES_NO_ID ? id : r;
}

TEST_F(BuiltArt, ModesThatDrawASetAlikeShareOneResourceAndNoTwoStoredCopiesAreEqual) {
  std::vector<std::pair<uint32_t, int>> all;
  for (const auto& [id, set] : m_map.sets) all.push_back({kBst, id});
  for (const auto& [id, g] : m_map.planes) all.push_back({kPln, id});
  // type, map id -> resolved id in each mode.
  std::map<std::pair<uint32_t, int>, std::map<uint16_t, uint16_t>> resolved;
  for (uint16_t code : kModes) {
    ASSERT_EQ(QVGetResourceManager()->setGraphicsModeAndLanguage(int16_t(code), 0), QVSTATUS_OK);
    for (const auto& [type, id] : all) resolved[{type, id}][code] = ResolvedId(type, uint16_t(id));
  }
  for (const auto& [key, byMode] : resolved) {
    // The distinct resources of one map id differ byte for byte.
    std::map<uint16_t, std::string> bytes;
    for (const auto& [code, rid] : byMode) {
      if (bytes.count(rid)) continue;
      QVResource h = StoredResource(key.first, rid);
      ASSERT_NE(h, nullptr) << "id " << key.second << " in mode " << code << " -> " << rid;
      bytes[rid] = std::string(reinterpret_cast<const char*>(h->reader().data()), h->size());
    }
    for (auto a = bytes.begin(); a != bytes.end(); ++a)
      for (auto b = std::next(a); b != bytes.end(); ++b)
        EXPECT_NE(a->second, b->second)
            << "id " << key.second << ": " << a->first << " and " << b->first << " are copies";
  }
  // Pictures drawn alike are one resource: the avatar layers are drawn from the layer size
  // (entries 15 x 14) and where the score panel's money row stands behind them, the fonts from
  // the line height.
  const struct {
    uint32_t type;
    int id;
    std::vector<uint16_t> alike;
  } kShared[] = {
      {kBst, 26, {67, 69}},        {kBst, 26, {74, 90}},  {kBst, 26, {75, 91}},  // avatar layers
      {kBst, 122, {67, 69}},       {kBst, 122, {74, 90}}, {kBst, 122, {75, 91}},
      {kBst, 0, {67, 68, 69}},  // fonts: one line height
      {kBst, 0, {74, 75, 90, 91}},
  };
  auto at = [&](uint32_t type, int id, uint16_t code) { return resolved[std::make_pair(type, id)][code]; };
  for (const auto& s : kShared)
    for (uint16_t code : s.alike)
      EXPECT_EQ(at(s.type, s.id, code), at(s.type, s.id, s.alike[0]))
          << "id " << s.id << " in mode " << code << " is not shared with mode " << s.alike[0];
  // And a mode of another scale has its own.
  EXPECT_NE(at(kBst, 26, 74), at(kBst, 26, 68));
  EXPECT_NE(at(kBst, 26, 70), at(kBst, 26, 68));
  EXPECT_NE(at(kBst, 26, 70), at(kBst, 26, 74));
}

// ---- The avatar layers.

// Gender 1 draws 810-1205 and 2262-3041, gender 0 1206-2261 and 3042-3161.
int GenderOfLayer(int id) { return (id >= 810 && id <= 1205) || (id >= 2262 && id <= 3041) ? 1 : 0; }

// Looks to vary one feature at a time from: every feature at 0, at its last value, and in
// between; and the two pairs some layers depend on together, in full: the face (f5 with f4) and
// the hair (f3 with f2, whose sets split by colour for styles 3 and 4).
std::vector<SAppAvatarLook> LooksByFeature() {
  std::vector<SAppAvatarLook> looks;
  const uint8_t kBases[3][6] = {{0, 0, 0, 0, 0, 0}, {2, 9, 4, 4, 11, 4}, {1, 5, 3, 2, 6, 1}};
  for (uint8_t gender = 0; gender < 2; ++gender) {
    for (const auto& base : kBases)
      for (int f = 0; f < APP_AVATAR_FEATURE_COUNT; ++f)
        for (uint8_t v = 0; v < kAppAvatarFeatureRange[f]; ++v) {
          SAppAvatarLook look{gender, {}};
          std::copy(base, base + 6, look.features);
          look.features[f] = v;
          looks.push_back(look);
        }
    for (const auto& [a, b] : {std::pair{1, 2}, std::pair{3, 4}})
      for (uint8_t va = 0; va < kAppAvatarFeatureRange[a]; ++va)
        for (uint8_t vb = 0; vb < kAppAvatarFeatureRange[b]; ++vb) {
          SAppAvatarLook look{gender, {1, 0, 0, 0, 0, 1}};
          look.features[a] = va, look.features[b] = vb;
          looks.push_back(look);
        }
  }
  return looks;
}

// Where a layer is drawn, for the failure messages.
struct DrawnAt {
  SAppAvatarLook look;
  uint32_t animation;
  int frame;
  uint32_t pose;
};
std::ostream& operator<<(std::ostream& os, const DrawnAt& at) {
  os << "gender " << int(at.look.gender) << " features";
  for (uint8_t f : at.look.features) os << " " << int(f);
  return os << ", animation " << at.animation << " frame " << at.frame << " pose " << at.pose;
}

// Calls `each` with every layer id the gadget draws for the look in the animations given.
template <typename Each>
void ForEachLayer(const SAppAvatarLook& look, const std::vector<uint32_t>& animations, Each each) {
  for (uint32_t animation : animations) {
    const int frames = std::max<int>(1, AppAvatarFrameCount(animation));
    for (int frame = 0; frame < frames; ++frame)
      for (uint32_t pose = 0; pose <= APP_AVATAR_LAST_POSE; ++pose) {
        uint16_t ids[6];
        const size_t n = AppAvatarLayers(look, animation, uint8_t(frame), pose, ids);
        for (size_t i = 0; i < n; ++i) each(ids[i], DrawnAt{look, animation, frame, pose});
      }
  }
}

std::vector<uint32_t> AllAnimations() {
  std::vector<uint32_t> all;
  for (uint32_t a = 0; a <= APP_AVATAR_LAST_ANIMATION; ++a) all.push_back(a);
  return all;
}

TEST_F(BuiltArt, EveryAvatarLayerLiesInExactlyOneGameSetOfItsGender) {
  int perGender[2] = {0, 0};
  for (int id = 810; id <= 3161; ++id) {
    const auto it = m_map.setOfBlob.find(uint16_t(id));
    ASSERT_NE(it, m_map.setOfBlob.end()) << "avatar layer " << id << " is in no game set";
    ++perGender[GenderOfLayer(id)];
    const MapSet& set = m_map.sets.at(it->second);
    EXPECT_TRUE(set.group == Group::Game) << "set " << it->second;
    // A set of one gender: the other gender's contestant never unloads it under this one.
    for (uint16_t b : set.blobs) {
      ASSERT_TRUE(b >= 810 && b <= 3161) << "set " << it->second << " holds " << b;
      EXPECT_EQ(GenderOfLayer(b), GenderOfLayer(id)) << "set " << it->second << " mixes the genders";
    }
  }
  EXPECT_EQ(perGender[0], 1176);
  EXPECT_EQ(perGender[1], 1176);
}

TEST_F(BuiltArt, TheNineSetsOfALookHoldEveryLayerItsGadgetDraws) {
  std::set<int> reached;
  for (const SAppAvatarLook& look : LooksByFeature()) {
    uint16_t sets[9];
    AppAvatarSets(look, sets);
    for (uint16_t s : sets) {
      ASSERT_TRUE(m_map.sets.count(s)) << "set " << s << " missing from the map";
      ASSERT_TRUE(m_map.sets.at(s).group == Group::Game) << "set " << s;
    }
    ForEachLayer(look, AllAnimations(), [&](uint16_t id, const DrawnAt& what) {
      reached.insert(id);
      const auto it = m_map.setOfBlob.find(id);
      ASSERT_NE(it, m_map.setOfBlob.end()) << what << ": layer " << id << " is in no set";
      EXPECT_NE(std::find(sets, sets + 9, uint16_t(it->second)), sets + 9)
          << what << ": layer " << id << " sits in set " << it->second << ", not among the nine loaded";
    });
  }
  // These looks reach every layer: none is drawn for nothing.
  EXPECT_EQ(reached.size(), 2352u);
}

TEST_F(BuiltArt, TheEditorsSetHoldsEveryLayerOfTheAnimationsItPlays) {
  // The editor stops the avatar and steps it: the idle blink (1), the glance about (9) and the
  // two grins (11, 12); the talk (10) plays only over the game form.
  for (const SAppAvatarLook& look : LooksByFeature())
    ForEachLayer(look, {0, 1, 9, 11, 12}, [&](uint16_t id, const DrawnAt& what) {
      EXPECT_TRUE(m_map.editorSetOfBlob.count(id))
          << what << ": layer " << id << " is not in the editor's set";
    });
  EXPECT_EQ(m_map.editorSetOfBlob.at(3308), 122);
  EXPECT_EQ(m_map.editorSetOfBlob.at(810), 122);
}

TEST_P(BuiltArtInMode, AvatarPicturesHaveTheSizesOfTheirLayoutEntries) {
  const auto& e = layout().entries;
  std::set<int> sets;
  for (int id = 810; id <= 3161; ++id) sets.insert(m_map.setOfBlob.at(uint16_t(id)));
  sets.insert(122);
  int checked = 0;
  for (int set : sets) {
    ASSERT_EQ(QVLoadBlobSet(uint16_t(set), 1, 0), QVSTATUS_OK) << "set " << set;
    const QVBlobSet* bs = QVFindBlobSet(uint16_t(set));
    ASSERT_NE(bs, nullptr);
    for (uint16_t i = 0; i < bs->count; ++i) {
      const QVBlob& b = bs->blobs[i];
      // The layers fill the gadget; the editor's backdrop halves are entry 0 wide, entry 1 high.
      const bool layer = b.id >= 810 && b.id <= 3161;
      EXPECT_EQ(b.width, layer ? e[15] : e[0]) << "blob " << b.id;
      EXPECT_EQ(b.height, layer ? e[14] : e[1]) << "blob " << b.id;
      ++checked;
    }
    EXPECT_EQ(QVUnloadBlobSet(uint16_t(set)), QVSTATUS_OK);
  }
  EXPECT_EQ(checked, 2352 + 792 + 2);
}

}  // namespace
