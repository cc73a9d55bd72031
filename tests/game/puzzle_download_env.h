// Shared set-up of the download tests: a temporary save folder whose puzzle databases already
// hold two fixture games (so "untouched" can be seen), a summary of what a database holds, and
// replies built line by line.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/qv_startup.h"
#include "game/app_questions.h"
#include "platform/qv_settings.h"
#include "tests/game/puzzle_db_fixture.h"
#include "tests/support/vz_test_dirs.h"

namespace vzdownload {

// What one puzzle database holds.
struct Contents {
  int puzzles = -1;         // 'aPCT', -1 without it
  std::vector<int> games;   // the puzzle count of each 'aGAM' 0.. that 'aNXT' counts
  std::string alert = "-";  // 'aALT' 0, "-" without it
  long long expiry = -1;    // 'aEXP' 0, -1 without it
  bool operator==(const Contents&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Contents& c) {
  os << "{puzzles " << c.puzzles << ", games [";
  for (int g : c.games) os << g << " ";
  return os << "], alert '" << c.alert << "', expiry " << c.expiry << "}";
}

inline Contents Read(CQuestionDB& db, int index) {
  Contents c;
  CQVFRsrcDatabase* d = db.database(index);
  if (QVResource pct = d->getResource(APP_PUZZ_PCT, 0); pct && pct->size() >= 2)
    c.puzzles = pct->reader().u16beAt(0);
  if (QVResource nxt = d->getResource(APP_PUZZ_NXT, 0); nxt && nxt->size() >= 4) {
    const uint16_t n = nxt->reader().u16beAt(0);
    for (uint16_t k = 0; k < n; ++k) {
      QVResource gam = d->getResource(APP_PUZZ_GAM, k);
      c.games.push_back(gam && gam->size() >= 2 ? gam->reader().u16beAt(0) : -1);
    }
  }
  if (QVResource alt = d->getResource(APP_PUZZ_ALT, 0); alt && alt->size() >= 2) {
    QVByteReader r = alt->reader();
    const uint16_t n = r.u16be();
    const uint8_t* bytes = r.span(n);
    c.alert = bytes ? std::string(reinterpret_cast<const char*>(bytes), n) : "?";
  }
  if (QVResource exp = d->getResource(APP_PUZZ_EXP, 0); exp && exp->size() >= 4)
    c.expiry = exp->reader().u32beAt(0);
  return c;
}

// The category and the 52 cells of a stored puzzle ("" when absent).
inline std::string Puzzle(CQuestionDB& db, int index, uint16_t id) {
  QVResource puz = db.database(index)->getResource(APP_PUZZ_PUZ, id);
  if (!puz) return {};
  QVByteReader r = puz->reader();
  const uint16_t l = r.u16be();
  const uint8_t* cat = r.span(l);
  const uint16_t m = r.u16be();
  const uint8_t* cells = r.span(m);
  if (!r.ok() || r.remaining() != 0) return "<bad record>";
  return std::string(reinterpret_cast<const char*>(cat), l) + ";" +
         std::string(reinterpret_cast<const char*>(cells), m);
}

// The contents the fixture writes before each test.
inline Contents PackBefore() { return Contents{12, {6, 6}, "-", -1}; }
inline Contents GotdBefore() { return Contents{4, {4}, "Old message", 4000000000LL}; }

// Six (or n) puzzle lines of a game, each with its own category.
inline std::string Lines(int n, const std::string& tag = "T") {
  std::string s;
  for (int i = 0; i < n; ++i) s += "CAT " + tag + std::to_string(i) + ";1WORD" + char('A' + i) + "\n";
  return s;
}

class DownloadEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    g_startupConfig.creatorCode = vzpuzzles::kCreator;
    unsetenv("VZ_PUZZLE_SERVER");
    QVSettingsReload();
    ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase("xMqJ-Puzzles", vzpuzzles::FixtureRecords(2)));
    std::vector<vzpuzzles::Record> gotd;
    vzpuzzles::FixturePuzzle p = vzpuzzles::kFixture[0][0];
    for (uint16_t id = 1; id <= 4; ++id)
      gotd.push_back({APP_PUZZ_PUZ, id, vzpuzzles::PuzzleRecord("OLD", p)});
    gotd.push_back({APP_PUZZ_PCT, 0, vzpuzzles::U16(4)});
    gotd.push_back({APP_PUZZ_NXT, 0, vzpuzzles::U16Pair(1, 0)});
    gotd.push_back(
        {APP_PUZZ_GAM, 0, vzpuzzles::GameRecord({0x80000001u, 0x80000002u, 0x80000003u, 0x80000004u})});
    gotd.push_back({APP_PUZZ_ALT, 0, vzpuzzles::Text("Old message")});
    gotd.push_back({APP_PUZZ_EXP, 0, vzpuzzles::U32(4000000000u)});
    ASSERT_TRUE(vzpuzzles::WritePuzzleDatabase("xMqJ-GOTD", gotd));
    ASSERT_EQ(db.open(), 0);
    ASSERT_EQ(Read(db, 0), PackBefore());
    ASSERT_EQ(Read(db, 1), GotdBefore());
  }
  void TearDown() override {
    db.close();
    unsetenv("VZ_PUZZLE_SERVER");
    QVSettingsReload();
  }
  uint32_t Parse(int target, const std::string& reply) {
    db.prepareReply(target);
    return db.parseReply(reinterpret_cast<const uint8_t*>(reply.data()), uint32_t(reply.size()));
  }

  vztest::ScopedTestDirs dirs{"download"};
  CQuestionDB db;
};

}  // namespace vzdownload
