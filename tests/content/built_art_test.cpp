// The game's built pictures: the blob-set map (content/src/blobsets.json) against the
// databases the content target puts in the build's content folder, read back through the
// runtime's resource sources and sprite-set reader. Every id the game draws must be in a set
// that is loaded whenever it is drawn; fonts must fit the line height the text drawing assumes.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
#include "game/app_layout.h"
#include "tests/support/vz_test_dirs.h"

namespace {

using nlohmann::json;

const std::string kShare = std::string(VZ_BINARY_DIR) + "/share/vantaro-zelvo";
constexpr uint32_t kBst = QV_FOURCC('a', 'B', 'S', 'T'), kPln = QV_FOURCC('a', 'P', 'L', 'N');

enum class Group { Startup, LoadScreen, Game, Title };

struct MapSet {
  Group group;
  std::vector<uint16_t> blobs;  // the font's glyph ids for a font set
  bool font = false;
};

struct Map {
  std::map<int, MapSet> sets;
  std::map<int, Group> planes;
  std::map<uint16_t, int> setOfBlob;
};

bool GroupOf(const std::string& s, Group* g) {
  if (s == "startup") return *g = Group::Startup, true;
  if (s == "loadScreen") return *g = Group::LoadScreen, true;
  if (s == "game") return *g = Group::Game, true;
  if (s == "title") return *g = Group::Title, true;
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
    for (uint16_t b : set.blobs)
      if (!map->setOfBlob.emplace(b, id).second)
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
};

// A set of group g is loaded whenever something of group `when` is drawn: start-up sets
// always; load-screen sets only for the load screen; game sets only for the game form.
bool LoadedWhen(Group g, Group when) { return g == Group::Startup || g == when; }

class BuiltArt : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ReadMap(&m_map));
    m_saved = g_startupConfig;
    g_startupConfig.blobMapSize = 7000;  // the game's sizes
    g_startupConfig.blobSetListSize = 140;
    m_dirs = std::make_unique<vztest::ScopedTestDirs>("built-art");
    setenv("VZ_INSTALL_DIR", kShare.c_str(), 1);
    QVGetResourceManager()->reset();
    ASSERT_EQ(QVGetResourceManager()->addSourceDatabases(QV_CODE("xMqJ"), QVRES_QRES), QVSTATUS_OK);
    ASSERT_EQ(QVStartGraphicsBlob(), QVSTATUS_OK);
  }
  void TearDown() override {
    QVStopGraphicsBlob();
    QVGetResourceManager()->reset();
    g_startupConfig = m_saved;
  }
  const QVFLayoutTable& layout() const { return *AppLayoutTable(68); }
  Map m_map;
  QVStartupConfig m_saved{};
  std::unique_ptr<vztest::ScopedTestDirs> m_dirs;
};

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

TEST_F(BuiltArt, EverySetOfTheMapLoadsWithExactlyItsBlobs) {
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

TEST_F(BuiltArt, AnEmptySetLoadsAndUnloads) {
  int empty = -1;
  for (const auto& [id, set] : m_map.sets)
    if (set.blobs.empty()) empty = id;
  ASSERT_GE(empty, 0) << "the next issue's sets ship empty";
  ASSERT_EQ(QVLoadBlobSet(uint16_t(empty), 1, 0), QVSTATUS_OK);
  ASSERT_NE(QVFindBlobSet(uint16_t(empty)), nullptr);
  EXPECT_EQ(QVFindBlobSet(uint16_t(empty))->count, 0);
  EXPECT_EQ(QVUnloadBlobSet(uint16_t(empty)), QVSTATUS_OK);
}

TEST_F(BuiltArt, TheSetsTheApplicationAndTheGameFormLoadExistInTheirGroups) {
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
      const auto it = m_map.setOfBlob.find(uint16_t(id));
      ASSERT_NE(it, m_map.setOfBlob.end()) << d.what << ": blob " << id << " is in no set";
      EXPECT_TRUE(LoadedWhen(m_map.sets.at(it->second).group, d.when))
          << d.what << ": blob " << id << " sits in set " << it->second << ", not loaded when it is drawn";
    }
  // And nothing draws past the banner font into the host.
  EXPECT_EQ(m_map.setOfBlob.at(782), m_map.setOfBlob.at(809));
  EXPECT_NE(m_map.setOfBlob.at(781), m_map.setOfBlob.at(782));
}

TEST_F(BuiltArt, EveryFontCellFitsTheLineHeight) {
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

TEST_F(BuiltArt, PicturesHaveTheSizesTheirLayoutEntriesGive) {
  const auto& e = layout().entries;
  struct Size {
    uint16_t blob;
    int width, height;  // -1: not fixed
  };
  const Size kSizes[] = {
      {596, e[173], e[172]},   // lit tile = a board tile
      {614, e[144] / 24, 89},  // a wedge strip: one wedge of the texture
      {643, e[144] / 24, 89},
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
      {475, e[165] - 1, e[164] - 1},      // a key inside its step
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

}  // namespace
