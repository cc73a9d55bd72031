// The puzzle server's replies without the network: the grammar over many seeds, the ids, the
// packs' memory of what an id was sent, the game of the day by UTC date, and the fault bodies.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "content/puzzle/vz_puzzle.h"
#include "server/vz_server_reply.h"
#include "tests/server/server_test_util.h"

using namespace vzserver_test;

namespace {

// A synthetic pool: `n` puzzles over `categories` categories, every layout distinct.
VZPuzzlePool SyntheticPool(size_t n, size_t categories) {
  VZPuzzlePool pool;
  for (size_t i = 0; i < n; i++) {
    std::string word;
    for (size_t v = i + 1; v; v /= 26) word += char('A' + v % 26);
    pool.add("CAT " + std::string(1, char('A' + i % categories)), "1BZ" + word);
  }
  return pool;
}

VZReplyBuilder::Options WithSeed(uint64_t seed, VZFault fault = VZFault::None) {
  VZReplyBuilder::Options o;
  o.seed = seed;
  o.fault = fault;
  o.clock = [] { return int64_t(1700000000); };
  return o;
}

std::multiset<std::string> AllLines(const ParsedReply& r) {
  std::multiset<std::string> out;
  for (const ReplyGame& g : r.games) out.insert(g.lines.begin(), g.lines.end());
  return out;
}

}  // namespace

// Over many seeds and both pools, every reply keeps the grammar; a pack is ten games of six
// different puzzles, no puzzle twice in the pack, and no category twice in a game (both
// pools have at least six categories of at least ten puzzles... or as many as the games).
TEST(ServerReply, PacksAndGamesOfTheDayKeepTheGrammarOverManySeeds) {
  std::vector<std::string> dirs = {FixturePuzzleDir()};
  if (std::filesystem::is_directory(ContentPuzzleDir())) dirs.push_back(ContentPuzzleDir());
  for (const std::string& dir : dirs) {
    VZPuzzlePool pool = LoadPool(dir);
    ASSERT_GE(pool.size(), 36u) << dir;
    const size_t games = std::min<size_t>(VZ_PACK_GAMES, pool.size() / VZ_PACK_GAME_PUZZLES);
    for (uint64_t seed = 1; seed <= 60; seed++) {
      VZReplyBuilder builder(pool, WithSeed(seed));
      std::string id;
      for (int request = 0; request < 3; request++) {
        VZReply reply = builder.pack(request == 0 ? "NULL" : id);
        ASSERT_EQ(reply.status, 200);
        ParsedReply parsed;
        std::vector<std::string> problems = CheckReply(reply.body, ReplyKind::Pack, &parsed);
        ASSERT_TRUE(problems.empty()) << dir << " seed " << seed << ": " << problems[0] << "\n" << reply.body;
        ASSERT_EQ(parsed.games.size(), games);
        if (request > 0) { EXPECT_EQ(parsed.id, id); }
        id = parsed.id;
        std::multiset<std::string> lines = AllLines(parsed);
        EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << "a puzzle twice";
        for (const ReplyGame& g : parsed.games) {
          std::set<std::string> categories;
          for (const std::string& l : g.lines) categories.insert(l.substr(0, l.find(';')));
          EXPECT_EQ(categories.size(), g.lines.size()) << dir << " seed " << seed << ": a category twice";
        }
      }
      VZReply gotd = builder.gameOfTheDay(id);
      ASSERT_EQ(gotd.status, 200);
      std::vector<std::string> problems = CheckReply(gotd.body, ReplyKind::GameOfTheDay, nullptr);
      ASSERT_TRUE(problems.empty()) << problems[0] << "\n" << gotd.body;
    }
  }
}

// The checker itself refuses what a broken reply holds.
TEST(ServerReply, GrammarCheckerRefusesBrokenReplies) {
  const std::string head = "TYPE=9\nSN=abc\n";
  const std::string good = "ANIMALS;1CATS3DOGS\n";
  std::string six;
  for (int i = 0; i < 6; i++) six += good;
  struct Case {
    const char* what;
    std::string body;
    ReplyKind kind;
  } cases[] = {
      {"no TYPE=9", "SN=abc\nTYPE=8\n" + six, ReplyKind::Pack},
      {"bad id", "TYPE=9\nSN=a b\nTYPE=8\n" + six, ReplyKind::Pack},
      {"short game", head + "TYPE=8\n" + good, ReplyKind::Pack},
      {"TYPE=7 in a pack", head + "TYPE=8\n" + six + "TYPE=7\n" + good + good + good + good, ReplyKind::Pack},
      {"EXP in a pack", head + "TYPE=8\n" + six + "EXP=5\n", ReplyKind::Pack},
      {"corner literal", head + "TYPE=8\nANIMALS;CATS3DOGS\n" + good + good + good + good + good,
       ReplyKind::Pack},
      {"CATEGORY NAME", head + "TYPE=8\nCATEGORY NAME;1CATS3DOGS\n" + good + good + good + good + good,
       ReplyKind::Pack},
      {"CRLF", "TYPE=9\r\nSN=abc\r\nTYPE=8\r\n" + six, ReplyKind::Pack},
      {"no consonant", head + "TYPE=8\nANIMALS;1STAR\n" + good + good + good + good + good, ReplyKind::Pack},
      {"gotd without EXP", head + "TYPE=7\n" + good + good + good + good + "ALERT=hi\n",
       ReplyKind::GameOfTheDay},
      {"bad EXP", head + "TYPE=7\n" + good + good + good + good + "ALERT=hi\nEXP=12a\n",
       ReplyKind::GameOfTheDay},
      {"too long", head + std::string(VZ_REPLY_LIMIT, 'x') + "\nTYPE=8\n" + six, ReplyKind::Pack},
  };
  for (const Case& c : cases) EXPECT_FALSE(CheckReply(c.body, c.kind, nullptr).empty()) << c.what;
  EXPECT_TRUE(CheckReply(head + "TYPE=8\n" + six, ReplyKind::Pack, nullptr).empty());
  EXPECT_TRUE(CheckReply(head + "TYPE=7\n" + good + good + good + good + "ALERT=Hello\nEXP=1700000000\n",
                         ReplyKind::GameOfTheDay, nullptr)
                  .empty());
}

// Every source puzzle travels as its encoded board: decoding the layout a reply carries gives
// back the board the puzzle library placed.
TEST(ServerReply, PoolLinesDecodeToThePlacedBoards) {
  std::vector<VZPuzzle> puzzles;
  std::string err;
  ASSERT_EQ(VZReadPuzzleFolder(FixturePuzzleDir(), &puzzles, &err), QVSTATUS_OK) << err;
  VZPuzzlePool pool = LoadPool(FixturePuzzleDir());
  ASSERT_EQ(pool.size(), puzzles.size());
  for (size_t i = 0; i < pool.size(); i++) {
    EXPECT_EQ(pool.at(i).category, puzzles[i].category);
    std::string cells;
    ASSERT_EQ(VZDecodeLayout(pool.at(i).layout, &cells), QVSTATUS_OK) << pool.at(i).layout;
    cells.resize(VZ_BOARD_CELLS, ' ');
    EXPECT_EQ(cells, std::string(puzzles[i].board.begin(), puzzles[i].board.end())) << puzzles[i].phrase;
  }
}

TEST(ServerReply, AFolderWithABadSourceNamesItsFileAndLine) {
  std::string dir = std::filesystem::temp_directory_path() / ("vzserver-bad-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    FILE* f = fopen((dir + "/bad.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("category: THING\nKITCHEN SINK\nlower case\n", f);
    fclose(f);
  }
  VZPuzzlePool pool;
  std::string err;
  EXPECT_LT(VZPuzzlePool::load(dir, &pool, &err), 0);
  EXPECT_NE(err.find("bad.txt:3"), std::string::npos) << err;
  EXPECT_LT(VZPuzzlePool::load(dir + "/missing", &pool, &err), 0);
  std::filesystem::remove_all(dir);
}

// An SN of the id grammar is kept; anything else gets a new id of the grammar, never one that
// is live.
TEST(ServerReply, IdsAreKeptWhenWellFormedAndReplacedOtherwise) {
  struct Case {
    std::string sn;
    bool kept;
  } cases[] = {
      {"abc", true},
      {"A_b-9", true},
      {std::string(32, 'z'), true},
      {"NULL", false},
      {"", false},
      {std::string(33, 'z'), false},
      {"a b", false},
      {"a\"b", false},
      {"a;b", false},
      {"a%20b", false},
      {"caf\xc3\xa9", false},
      {std::string("a\0b", 3), false},
  };
  VZServerRandom random(7);
  VZIdRegistry registry(100);
  std::set<std::string> fresh;
  for (const Case& c : cases) {
    std::string id = registry.resolve(c.sn, random);
    EXPECT_TRUE(VZIdRegistry::acceptable(id)) << id;
    if (c.kept) {
      EXPECT_EQ(id, c.sn);
    } else {
      EXPECT_NE(id, c.sn);
      EXPECT_TRUE(fresh.insert(id).second) << "an id handed out twice: " << id;
    }
    EXPECT_TRUE(registry.knows(id));
  }
}

// The registry holds at most its capacity; the id seen longest ago goes first.
TEST(ServerReply, RegistryForgetsTheIdSeenLongestAgo) {
  VZServerRandom random(1);
  VZIdRegistry registry(3);
  for (const char* id : {"a", "b", "c"}) registry.resolve(id, random);
  registry.markSent("a", 4);
  registry.resolve("a", random);  // seen again: now "b" is the oldest
  registry.resolve("d", random);
  EXPECT_TRUE(registry.knows("a"));
  EXPECT_FALSE(registry.knows("b"));
  EXPECT_TRUE(registry.knows("c"));
  EXPECT_TRUE(registry.knows("d"));
  EXPECT_EQ(registry.size(), 3u);
  EXPECT_TRUE(registry.wasSent("a", 4));
  for (int i = 0; i < 50; i++) registry.resolve("NULL", random);
  EXPECT_EQ(registry.size(), 3u);
  EXPECT_FALSE(registry.knows("a"));
}

// A pool of 150: the first pack takes 60, the second 60 others, the third the 30 left and 30
// of the earlier ones, and the id then starts over from that pack. Another id is independent.
TEST(ServerReply, PacksAvoidPuzzlesTheIdWasSent) {
  VZPuzzlePool pool = SyntheticPool(150, 12);
  VZReplyBuilder builder(pool, WithSeed(5));
  auto linesOf = [](const VZReply& r) {
    ParsedReply parsed;
    CheckReply(r.body, ReplyKind::Pack, &parsed);
    std::multiset<std::string> m = AllLines(parsed);
    return std::make_pair(parsed.id, std::set<std::string>(m.begin(), m.end()));
  };
  auto [id, first] = linesOf(builder.pack("player-1"));
  EXPECT_EQ(id, "player-1");
  auto second = linesOf(builder.pack("player-1")).second;
  auto third = linesOf(builder.pack("player-1")).second;
  ASSERT_EQ(first.size(), 60u);
  ASSERT_EQ(second.size(), 60u);
  ASSERT_EQ(third.size(), 60u);
  std::set<std::string> seen = first;
  for (const std::string& l : second) EXPECT_TRUE(seen.insert(l).second) << "sent again: " << l;
  size_t repeated = 0;
  for (const std::string& l : third) repeated += seen.count(l);
  EXPECT_EQ(repeated, 30u);  // every one of the 30 unsent, then 30 of the earlier packs
  EXPECT_EQ(seen.size() + 30, 150u);
  auto fourth = linesOf(builder.pack("player-1")).second;
  for (const std::string& l : fourth)
    EXPECT_EQ(third.count(l), 0u) << "the restarted history lost the last pack";
  // A new id draws from the whole pool.
  auto other = linesOf(builder.pack("player-2")).second;
  EXPECT_EQ(other.size(), 60u);
}

// A small pool gives fewer games; too small for one game (or for the game of the day) is a
// 503 whose body carries no line of the protocol.
TEST(ServerReply, SmallPoolsGiveFewerGamesAndTooSmallOnesA503) {
  struct Case {
    size_t puzzles;
    int packStatus;
    size_t games;
    int gotdStatus;
  } cases[] = {
      {13, 200, 2, 200}, {6, 200, 1, 200}, {5, 503, 0, 200},
      {4, 503, 0, 200},  {3, 503, 0, 503}, {0, 503, 0, 503},
  };
  for (const Case& c : cases) {
    VZPuzzlePool pool = SyntheticPool(c.puzzles, 3);
    VZReplyBuilder builder(pool, WithSeed(2));
    VZReply pack = builder.pack("NULL");
    EXPECT_EQ(pack.status, c.packStatus) << c.puzzles;
    VZReply gotd = builder.gameOfTheDay("NULL");
    EXPECT_EQ(gotd.status, c.gotdStatus) << c.puzzles;
    for (const VZReply* r : {&pack, &gotd}) {
      if (r->status == 200) continue;
      EXPECT_FALSE(r->body.empty());
      for (const char* kind : {"TYPE=", "ALERT=", "EXP=", "SN="})
        EXPECT_EQ(r->body.find(kind), std::string::npos) << c.puzzles << ": " << r->body;
    }
    if (c.packStatus == 200) {
      ParsedReply parsed;
      EXPECT_TRUE(CheckReply(pack.body, ReplyKind::Pack, &parsed).empty());
      EXPECT_EQ(parsed.games.size(), c.games) << c.puzzles;
    }
  }
}

// The game of the day is the UTC day's: the same four puzzles from the day's first second to
// its last, for every id and every seed, and EXP is that last second.
TEST(ServerReply, GameOfTheDayFollowsTheUtcDate) {
  VZPuzzlePool pool = LoadPool(FixturePuzzleDir());
  int64_t now = 1700000000;  // 2023-11-14 22:13:20 UTC
  auto at = [&](uint64_t seed, const std::string& sn, int64_t t) {
    VZReplyBuilder::Options o = WithSeed(seed);
    o.clock = [&t] { return t; };
    VZReplyBuilder builder(pool, o);
    VZReply r = builder.gameOfTheDay(sn);
    ParsedReply parsed;
    std::vector<std::string> problems = CheckReply(r.body, ReplyKind::GameOfTheDay, &parsed);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems[0]);
    return parsed;
  };
  ParsedReply base = at(1, "NULL", now);
  EXPECT_EQ(base.expiry, "1700006399");
  EXPECT_NE(base.alert.find("2023-11-14"), std::string::npos) << base.alert;
  ASSERT_EQ(base.games.size(), 1u);
  std::set<std::string> categories;
  for (const std::string& l : base.games[0].lines) categories.insert(l.substr(0, l.find(';')));
  EXPECT_EQ(categories.size(), 4u);
  for (int64_t t : {int64_t(1699920000), int64_t(1700006399)}) {
    for (uint64_t seed : {1u, 99u}) {
      ParsedReply r = at(seed, seed == 1 ? "someone" : "NULL", t);
      EXPECT_EQ(r.games[0].lines, base.games[0].lines) << t << " seed " << seed;
      EXPECT_EQ(r.expiry, "1700006399");
    }
  }
  ParsedReply next = at(1, "NULL", 1700006400);
  EXPECT_EQ(next.expiry, "1700092799");
  EXPECT_NE(next.alert.find("2023-11-15"), std::string::npos) << next.alert;
  // Over a week the game changes (each day's draw is its own).
  std::set<std::vector<std::string>> week;
  for (int d = 0; d < 7; d++) week.insert(at(1, "NULL", now + d * VZ_SECONDS_PER_DAY).games[0].lines);
  EXPECT_GT(week.size(), 1u);
  // Dates across the calendar's edges.
  EXPECT_NE(VZReplyBuilder::gotdAlert(0).find("1970-01-01"), std::string::npos);
  EXPECT_NE(VZReplyBuilder::gotdAlert(11016).find("2000-02-29"), std::string::npos);
  EXPECT_NE(VZReplyBuilder::gotdAlert(20818).find("2026-12-31"), std::string::npos);
  for (int64_t day : {int64_t(0), int64_t(20000), int64_t(40000)})
    EXPECT_LE(VZReplyBuilder::gotdAlert(day).size(), VZ_ALERT_MAX);
}

// The same seed gives the same ids and packs; another seed other ones.
TEST(ServerReply, TheSeedFixesIdsAndPacks) {
  VZPuzzlePool pool = LoadPool(FixturePuzzleDir());
  VZReplyBuilder a(pool, WithSeed(11)), b(pool, WithSeed(11)), c(pool, WithSeed(12));
  std::string ra = a.pack("NULL").body, rb = b.pack("NULL").body, rc = c.pack("NULL").body;
  EXPECT_EQ(ra, rb);
  EXPECT_NE(ra, rc);
}

// The fault modes that change the body: status (503, valid-looking), garbage (seeded bytes),
// retry (every game of the day holds "CATEGORY NAME", packs stay sound), abuse.
TEST(ServerReply, FaultBodies) {
  VZPuzzlePool pool = LoadPool(FixturePuzzleDir());
  {
    VZReplyBuilder b(pool, WithSeed(3, VZFault::Status));
    VZReply pack = b.pack("NULL"), gotd = b.gameOfTheDay("NULL");
    EXPECT_EQ(pack.status, 503);
    EXPECT_EQ(gotd.status, 503);
    EXPECT_TRUE(CheckReply(pack.body, ReplyKind::Pack, nullptr).empty());
    EXPECT_TRUE(CheckReply(gotd.body, ReplyKind::GameOfTheDay, nullptr).empty());
  }
  {
    VZReplyBuilder b1(pool, WithSeed(3, VZFault::Garbage)), b2(pool, WithSeed(3, VZFault::Garbage));
    VZReply g1 = b1.pack("NULL"), g2 = b2.pack("NULL");
    EXPECT_EQ(g1.status, 200);
    EXPECT_EQ(g1.body, g2.body);
    EXPECT_GE(g1.body.size(), 1024u);
    EXPECT_NE(g1.body.rfind("TYPE=9", 0), 0u);
  }
  {
    VZReplyBuilder b(pool, WithSeed(3, VZFault::Retry));
    for (int i = 0; i < 3; i++) {
      VZReply gotd = b.gameOfTheDay("NULL");
      EXPECT_EQ(gotd.status, 200);
      EXPECT_NE(gotd.body.find("\nCATEGORY NAME;"), std::string::npos);
    }
    VZReply pack = b.pack("NULL");
    EXPECT_TRUE(CheckReply(pack.body, ReplyKind::Pack, nullptr).empty());
  }
  for (bool gotd : {false, true}) {
    VZReplyBuilder b(pool, WithSeed(3, VZFault::Abuse));
    VZReply r = b.reply("NULL", gotd);
    EXPECT_EQ(r.status, 200);
    std::vector<std::string> lines;
    for (size_t at = 0; at < r.body.size();) {
      size_t end = r.body.find('\n', at);
      lines.push_back(r.body.substr(at, end - at));
      at = end + 1;
    }
    bool longLine = false, wide = false, badExp = false, quotedSn = false, shortGame = false,
         gotdInPack = false;
    for (size_t i = 0; i < lines.size(); i++) {
      const std::string& l = lines[i];
      longLine = longLine || l.size() > VZ_REPLY_LIMIT;
      badExp = badExp || l == "EXP=12a";
      quotedSn = quotedSn || (l.rfind("SN=", 0) == 0 && l.find('"') != std::string::npos &&
                              l.find(' ') != std::string::npos);
      gotdInPack = gotdInPack || l == "TYPE=7";
      if (l.find(';') != std::string::npos) {
        std::string cells;
        wide = wide || (VZDecodeLayout(l.substr(l.find(';') + 1), &cells) < 0 && l.size() - l.find(';') > 60);
      }
      if (l == "TYPE=8" && i + 5 < lines.size() && lines[i + 5].rfind("TYPE=", 0) == 0) {
        bool four = true;
        for (size_t j = i + 1; j <= i + 4; j++) four = four && lines[j].find(';') != std::string::npos;
        shortGame = shortGame || four;
      }
    }
    EXPECT_TRUE(longLine && wide && badExp && quotedSn && shortGame) << gotd;
    EXPECT_EQ(gotdInPack, true) << gotd;  // the pack's TYPE=7 block, or the game of the day's own
  }
}

TEST(ServerReply, FaultNames) {
  for (const char* name : {"none", "stall", "cut", "drip", "huge", "status", "garbage", "retry", "abuse"}) {
    VZFault f = VZFault::None;
    ASSERT_TRUE(VZParseFault(name, &f)) << name;
    EXPECT_STREQ(VZFaultName(f), name);
  }
  VZFault f = VZFault::None;
  for (const char* bad : {"", "Stall", "stall ", "slow"}) EXPECT_FALSE(VZParseFault(bad, &f)) << bad;
}
