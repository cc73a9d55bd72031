// The layout tables: their one source is checked by vzlayout (each kind of fault refused with
// its file:line, nothing written), and the tables the game compiles from it agree with the mode
// table, the scalers and the values the board and the wheels are built for in each mode.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "content/tool/layout_names.h"
#include "content/tool/layout_source.h"
#include "game/app_layout.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// A well-formed source: every entry keyed by its name (or number), entry n holding n + mode
// index in each column, 235 zero. `edit` rewrites one line (by its 1-based number, the header
// is line 2) before the text is joined; an empty replacement drops the line.
std::string SmallSource(int editLine = 0, const std::string& replacement = "") {
  std::vector<std::string> lines = {"# a small layout source", "entry,67,68,69,70,74,75,90,91"};
  for (int e = 0; e < 256; ++e) {
    const char* name = vzpack::LayoutEntryName(uint8_t(e));
    std::string row = name ? name : std::to_string(e);
    for (int m = 0; m < 8; ++m) row += "," + std::to_string(e == 235 ? 0 : e + m);
    lines.push_back(row);
  }
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (int(i + 1) == editLine) {
      if (!replacement.empty()) text += replacement + "\n";
    } else {
      text += lines[i] + "\n";
    }
  }
  return text;
}

// The line of entry e's row in SmallSource.
int RowLine(int e) { return 3 + e; }

struct ToolRun {
  int rc = -1;
  std::string output;  // stdout and stderr
  bool wroteTables = false;
};

ToolRun RunVzlayout(const std::string& source) {
  const std::string dir = vztest::MakeTempDir("vzlayout");
  const std::string in = dir + "/layouts.csv", out = dir + "/tables.cpp", log = dir + "/log.txt";
  EXPECT_TRUE(vztest::WriteFile(in, source));
  const std::string cmd =
      std::string(VZ_BINARY_DIR) + "/bin/vzlayout '" + in + "' '" + out + "' > '" + log + "' 2>&1";
  ToolRun run;
  const int rc = std::system(cmd.c_str());
  run.rc = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  vztest::ReadFile(log, &run.output);
  std::string tables;
  run.wroteTables = vztest::ReadFile(out, &tables);
  vztest::RemoveTree(dir);
  return run;
}

}  // namespace

TEST(LayoutSource, ToolWritesTheTablesOfAWellFormedSource) {
  const ToolRun run = RunVzlayout(SmallSource());
  EXPECT_EQ(run.rc, 0) << run.output;
  EXPECT_TRUE(run.wroteTables);

  vzpack::LayoutTables t{};
  std::string error;
  ASSERT_TRUE(vzpack::ParseLayoutSource("small.csv", SmallSource(), &t, &error)) << error;
  EXPECT_EQ(t.entries[0][170], 170);
  EXPECT_EQ(t.entries[7][255], 255 + 7);
  const std::string cpp = vzpack::LayoutTablesCpp(t, "small.csv");
  EXPECT_NE(cpp.find("g_appLayoutTables[APP_SCREEN_MODE_COUNT]"), std::string::npos);
  EXPECT_NE(cpp.find("262,"), std::string::npos) << "entry 255 of the last mode";
}

TEST(LayoutSource, ToolRefusesEachMalformedSourceWithItsLine) {
  const std::string tw = "tileWidth,1,2,3,4,5,6,7,8";
  struct Case {
    const char* what;
    int line;  // the line replaced
    std::string replacement;
    int faultLine;
    std::string message;
  };
  const Case cases[] = {
      {"a missing mode column", 2, "entry,67,68,69,74,75,90,91", 2, "no column for mode 70"},
      {"columns out of order", 2, "entry,67,69,68,70,74,75,90,91", 2, "out of the mode table's order"},
      {"a column too many", 2, "entry,67,68,69,70,74,75,90,91,92", 2, "column after the eight modes"},
      {"a value above the i16 range", RowLine(173), "tileWidth,1,2,3,4,5,6,7,32768", RowLine(173),
       "'32768' is not an integer in -32768..32767"},
      {"a value below the i16 range", RowLine(173), "tileWidth,-32769,2,3,4,5,6,7,8", RowLine(173),
       "'-32769' is not an integer"},
      {"a value that is no number", RowLine(173), "tileWidth,1,2,3,4x,5,6,7,8", RowLine(173),
       "'4x' is not an integer"},
      {"a value missing", RowLine(173), "tileWidth,1,2,3,4,5,6,7", RowLine(173), "has 7 values for 8 modes"},
      {"an unknown entry name", RowLine(173), "tileWidht,1,2,3,4,5,6,7,8", RowLine(173),
       "unknown entry name 'tileWidht'"},
      {"a named entry keyed by number", RowLine(173), "173,1,2,3,4,5,6,7,8", RowLine(173),
       "entry 173 has a name: key its row as tileWidth"},
      {"an entry number beyond 255", RowLine(173), "256,1,2,3,4,5,6,7,8", RowLine(173), "outside 0..255"},
      {"a row twice", RowLine(172), tw, RowLine(173),
       "tileWidth (173) has a second row (the first is at line " + std::to_string(RowLine(172)) + ")"},
      {"an entry with no row", RowLine(173), "", 2, "tileWidth (173) has no row"},
      {"entry 235 not zero", RowLine(235), "zero,0,0,0,0,1,0,0,0", RowLine(235), "mode 74 has 1"},
      {"no header line", 2, "", 2, "the header has no column for mode 67"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = SmallSource(c.line, c.replacement);
    const ToolRun run = RunVzlayout(source);
    EXPECT_EQ(run.rc, 1) << run.output;
    EXPECT_FALSE(run.wroteTables) << "a refused source writes no tables";
    EXPECT_NE(run.output.find("layouts.csv:" + std::to_string(c.faultLine) + ": "), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

TEST(LayoutSource, TheGameCompilesTheShippedSource) {
  std::string text, error;
  ASSERT_TRUE(vztest::ReadFile(std::string(VZ_SOURCE_DIR) + "/content/src/layouts.csv", &text));
  vzpack::LayoutTables t{};
  ASSERT_TRUE(vzpack::ParseLayoutSource("layouts.csv", text, &t, &error)) << error;
  for (int m = 0; m < APP_SCREEN_MODE_COUNT; ++m)
    for (int e = 0; e < 256; ++e)
      ASSERT_EQ(g_appLayoutTables[m].entries[e], t.entries[m][e]) << "mode index " << m << " entry " << e;
}

TEST(LayoutTables, AgreeWithTheModeTableAndTheScalers) {
  for (int m = 0; m < APP_SCREEN_MODE_COUNT; ++m) {
    const QVScreenMode& mode = g_appScreenModes[m];
    const int16_t* e = g_appLayoutTables[m].entries;
    SCOPED_TRACE(mode.modeCode);
    EXPECT_EQ(mode.modeCode, vzpack::kLayoutModeCodes[m]) << "the source's columns follow the mode table";
    EXPECT_EQ(e[255], mode.width);
    EXPECT_EQ(e[254], mode.height);
    EXPECT_EQ(e[253], mode.width / 2);
    EXPECT_EQ(e[239], mode.height) << "the dialogs' design height";
    EXPECT_EQ(e[235], 0);
    // The scalers make the whole screen about 20,480 units on each axis.
    const CAppModeScale s = AppModeScale(mode.modeCode);
    EXPECT_NEAR(mode.width * s.xFactor, 20480, 400);
    EXPECT_NEAR(mode.height * s.yFactor, 20480, 400);
    // Font metrics are positive sizes, the line at least as tall as a space is wide.
    for (int f = 248; f <= 252; ++f) EXPECT_GT(e[f], 0) << f;
    EXPECT_GE(e[252], e[250]);
  }
}

TEST(LayoutTables, HoldTheBoardAndWheelGeometryOfEachMode) {
  // 170-175: the board's tiles; 109, 111, 143, 144, 145, 168, 169, 255: the wheels' band.
  const int entries[] = {170, 171, 172, 173, 174, 175, 109, 111, 143, 144, 145, 168, 169, 255};
  const int16_t values[APP_SCREEN_MODE_COUNT][14] = {
      {18, 15, 13, 10, 17, 13, 225, 116, 16, 864, 138, 104, 102, 240},    // 67
      {18, 15, 13, 10, 17, 44, 225, 116, 16, 864, 138, 104, 165, 240},    // 68
      {18, 15, 13, 10, 57, 13, 225, 116, 16, 864, 138, 104, 102, 320},    // 69
      {24, 20, 18, 14, 22, 17, 299, 154, 21, 1152, 183, 139, 136, 320},   // 70
      {36, 30, 26, 20, 34, 88, 450, 234, 32, 1728, 276, 208, 330, 480},   // 74
      {36, 30, 26, 20, 114, 26, 450, 234, 32, 1728, 276, 208, 204, 640},  // 75
      {36, 30, 26, 20, 34, 168, 450, 234, 32, 1728, 276, 208, 490, 480},  // 90
      {36, 30, 26, 20, 194, 26, 450, 234, 32, 1728, 276, 208, 204, 800},  // 91
  };
  for (int m = 0; m < APP_SCREEN_MODE_COUNT; ++m)
    for (int i = 0; i < 14; ++i)
      EXPECT_EQ(g_appLayoutTables[m].entries[entries[i]], values[m][i])
          << "mode " << g_appScreenModes[m].modeCode << " entry " << entries[i];
}

TEST(LayoutTables, The240x320TableKeepsItsValuesAndEveryModeHasItsTable) {
  const QVFLayoutTable* t = AppLayoutTable(68);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, &g_appLayoutTables[1]);
  // A handful across the table: the editor background, the message box, a negative pointer
  // slot, the title's first menu button and logo strip, the font's line height.
  const struct {
    int entry;
    int16_t value;
  } known[] = {{0, 83},    {15, 74},   {88, 265},  {128, -8}, {138, -40},
               {196, 156}, {197, 111}, {199, 153}, {226, -5}, {252, 11}};
  for (const auto& k : known) EXPECT_EQ(t->entries[k.entry], k.value) << "entry " << k.entry;
  // Every mode of the mode table is offered its own table, in the mode table's order; a code
  // outside it has none.
  for (uint16_t i = 0; i < APP_SCREEN_MODE_COUNT; ++i)
    EXPECT_EQ(AppLayoutTable(g_appScreenModes[i].modeCode), &g_appLayoutTables[i])
        << g_appScreenModes[i].modeCode;
  EXPECT_EQ(AppLayoutTable(72), nullptr);
}

TEST(LayoutTables, FollowTheirFamiliesOutsideTheRenderersValues) {
  // Entries whose values the renderers and the screen size fix per mode: the board's tiles, the
  // wheel band, the screen's size and half width, the dialogs' design height.
  const auto fixed = [](int e) {
    return (e >= 170 && e <= 175) || e == 109 || e == 111 || (e >= 143 && e <= 145) || e == 168 || e == 169 ||
           e == 239 || e >= 253;
  };
  const auto table = [](uint16_t code) { return AppLayoutTable(code)->entries; };
  // A mode made from another at a scale: 74 is 68 at 2x, 75 is 69 at 2x, exactly; 70 is 67 at
  // 4/3 (halves away from zero) to a pixel, where a row of pictures is cut to fit 320.
  const struct {
    uint16_t mode, base;
    int numerator, denominator, slack;
  } scaled[] = {{74, 68, 2, 1, 0}, {75, 69, 2, 1, 0}, {70, 67, 4, 3, 1}};
  for (const auto& s : scaled)
    for (int e = 0; e < 256; ++e) {
      if (fixed(e)) continue;
      const int v = table(s.base)[e] * s.numerator;
      const int expected = (v >= 0 ? v + s.denominator / 2 : v - s.denominator / 2) / s.denominator;
      EXPECT_LE(std::abs(table(s.mode)[e] - expected), s.slack)
          << "mode " << s.mode << " entry " << e << " is " << table(s.mode)[e] << ", mode " << s.base
          << " at " << s.numerator << "/" << s.denominator << " " << expected;
    }
  // 90 and 91 are 2x designs (of 240x400 and of 400x240): every value they choose is even.
  for (uint16_t mode : {90, 91})
    for (int e = 0; e < 256; ++e)
      if (!fixed(e)) EXPECT_EQ(table(mode)[e] % 2, 0) << "mode " << mode << " entry " << e;
  // 69 is 67 centred across 320: the same y positions and sizes, x positions 40 more; 91 is the
  // same design centred across 400 at 2x.
  for (int e = 0; e < 256; ++e) {
    if (fixed(e)) continue;
    const int d = table(69)[e] - table(67)[e];
    EXPECT_TRUE(d == 0 || d == 40) << "entry " << e << ": mode 69 is mode 67 + " << d;
    const int d91 = table(91)[e] / 2 - table(67)[e];
    EXPECT_EQ(d91, d * 2) << "entry " << e << ": 91 centres 67's design across 400 as 69 across 320";
  }
}
