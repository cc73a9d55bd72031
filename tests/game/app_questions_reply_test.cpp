// The download's reply parser, without a network: tables of layout fields -> the 52 stored
// cells, of replies -> what the target database holds afterwards, of EXP values, of SN lines
// and their encoding in the next URL, and of server settings; a block across byte 10240.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/tool/vz_pdb_read.h"
#include "game/app_questions.h"
#include "platform/qv_file.h"
#include "server/vz_server_reply.h"
#include "tests/game/puzzle_download_env.h"

namespace {

using vzdownload::Contents;
using vzdownload::GotdBefore;
using vzdownload::Lines;
using vzdownload::PackBefore;
using vzdownload::Read;

std::string Cells(const CAppLayoutCells& c) {
  return std::string(reinterpret_cast<const char*>(c.cells), c.written);
}

TEST(ReplyLayout, FieldsGiveTheirCells) {
  const struct {
    const char* field;
    std::string cells;
    bool overflow, letter;
  } cases[] = {
      // The first skip passes corner 0 without writing.
      {"1CATS3DOGS", "CATS   DOGS", false, true},
      // Thirteen grid cells, the corner among them: twelve empty cells.
      {"d", std::string(12, ' '), false, false},
      // A literal is always the next cell, even on a corner.
      {"1AcB", "A" + std::string(11, ' ') + "B", false, true},
      {"AcB", "A" + std::string(12, ' ') + "B", false, true},
      {"10\"A B", "0AB", false, true},
      // Sixty grid cells hold 56 board cells: the skip's surplus is dropped.
      {"ffff", std::string(52, ' '), false, false},
      {"ffffA", std::string(52, ' '), true, false},
      // Counted by cells written, not by the grid: 53 would be written, 52 are kept.
      {"Afff9", "A" + std::string(51, ' '), false, true},
      {"", "", false, false},
      {"!?", "!?", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string f = c.field;
    const CAppLayoutCells got =
        CQuestionDB::DecodeLayout(reinterpret_cast<const uint8_t*>(f.data()), f.size());
    EXPECT_EQ(Cells(got), c.cells);
    EXPECT_EQ(got.overflow, c.overflow);
    EXPECT_EQ(got.letter, c.letter);
    for (uint32_t i = got.written; i < 52; ++i) EXPECT_EQ(got.cells[i], 0) << i;
  }
}

TEST(ReplySerial, EveryByteOutsideTheUnreservedSetIsPercentEncoded) {
  EXPECT_EQ(CQuestionDB::EncodeSerial("a\"b c"), "a%22b%20c");
  EXPECT_EQ(CQuestionDB::EncodeSerial("AZaz09-_.~"), "AZaz09-_.~");
  EXPECT_EQ(CQuestionDB::EncodeSerial("x&BKT=0?+%/"), "x%26BKT%3D0%3F%2B%25%2F");
  EXPECT_EQ(CQuestionDB::EncodeSerial(std::string("\x7f\x20", 2)), "%7F%20");
}

TEST(ReplyServer, OnlyAHostAndAnOptionalPortAreAServer) {
  const struct {
    const char* setting;
    bool ok;
  } cases[] = {
      {"127.0.0.1:8080", true},
      {"puzzles.example-host.net", true},
      {"h:1", true},
      {"h:65535", true},
      {"", false},
      {"h:", false},
      {":80", false},
      {"h:0", false},
      {"h:65536", false},
      {"h:123456", false},
      {"h:8a", false},
      {"h:80:81", false},
      {"h/x", false},
      {"h x", false},
      {" h", false},
      {"h_x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(!CQuestionDB::CheckServer(c.setting).empty(), c.ok) << c.setting;
}

class Replies : public vzdownload::DownloadEnv {};

TEST_F(Replies, RepliesLeaveTheirTargetDatabaseHoldingWhatTheySaid) {
  const std::string bad6 =
      "CAT A;1WORD\nNO SEMICOLON\nCAT C;1WORDC\nCAT D;1WORDD\nCAT E;1WORDE\nCAT F;1WORDF\n";
  const struct {
    const char* name;
    int target;
    std::string reply;
    Contents want;
  } cases[] = {
      {"an identifier alone", 0, "TYPE=9\nSN=abc\n", PackBefore()},
      {"nothing", 0, "", PackBefore()},
      {"other lines only", 0, "hello\nTYPE=5\n\r\n", PackBefore()},
      {"a pack",
       0,
       "TYPE=9\nSN=abc\nTYPE=8\n" + Lines(6) + "TYPE=8\n" + Lines(6, "U") + "TYPE=8\n" + Lines(6, "V"),
       {18, {6, 6, 6}, "-", -1}},
      // The expiry after the sixth puzzle is read as an expiry.
      {"a game then an expiry", 0, "TYPE=8\n" + Lines(6) + "EXP=1700000000\n", {6, {6}, "-", 1700000000}},
      // In a pack a game of the day is a line to skip: it neither empties nor stores.
      {"a game of the day in a pack", 0, "TYPE=7\n" + Lines(4), PackBefore()},
      {"a game of the day in a pack, then a game",
       0,
       "TYPE=7\n" + Lines(4) + "TYPE=8\n" + Lines(6),
       {6, {6}, "-", -1}},
      // A bad line drops its game and keeps the puzzles it could store.
      {"a bad pack line", 0, "TYPE=8\n" + bad6 + "TYPE=8\n" + Lines(6), {11, {6}, "-", -1}},
      {"a category that asks again, in a pack",
       0,
       "TYPE=8\n" + Lines(5) + "CATEGORY NAME;1WORD\n",
       {5, {}, "-", -1}},
      {"an empty category", 0, "TYPE=8\n" + Lines(5) + ";1WORD\n", {5, {}, "-", -1}},
      {"a layout without a letter", 0, "TYPE=8\n" + Lines(5) + "CAT;ffff\n", {5, {}, "-", -1}},
      {"a layout past 52 cells", 0, "TYPE=8\n" + Lines(5) + "CAT;ffffA\n", {5, {}, "-", -1}},
      // A short game ends at the next block and costs only itself.
      {"a game of four lines", 0, "TYPE=8\n" + Lines(4) + "TYPE=8\n" + Lines(6, "U"), {10, {6}, "-", -1}},
      {"a game cut by the end", 0, "TYPE=8\n" + Lines(6) + "TYPE=8\n" + Lines(3, "U"), {9, {6}, "-", -1}},
      {"CRLF and lone CR line ends",
       0,
       "TYPE=8\r\n" + std::string("A;1AB\rB;1BC\r\nC;1CD\n\nD;1DE\r\rE;1EF\nF;1FG"),
       {6, {6}, "-", -1}},
      // The game of the day: TYPE=70 is TYPE=7; quotes leave the alert, ';' ends it; the first
      // alert and expiry stay.
      {"a game of the day",
       1,
       "TYPE=9\nSN=x\nTYPE=70\n" + Lines(4) +
           "ALERT=Hello \"there\";rest\nEXP=1700000000\nALERT=Second\nEXP=5\n",
       {4, {4}, "Hello there", 1700000000}},
      {"a game of the day without an expiry", 1, "TYPE=7\n" + Lines(4), {4, {4}, "-", -1}},
      {"an alert alone empties the game of the day", 1, "ALERT=Soon\n", {0, {}, "Soon", -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db.close();
    // The fixture's databases again for every case.
    SetUp();
    EXPECT_EQ(Parse(c.target, c.reply), c.reply.size());
    EXPECT_EQ(Read(db, c.target), c.want);
    // The other database is never touched.
    EXPECT_EQ(Read(db, 1 - c.target), c.target == 0 ? GotdBefore() : PackBefore());
    // What was stored is in the file already.
    db.close();
    ASSERT_EQ(db.open(), 0);
    EXPECT_EQ(Read(db, c.target), c.want) << "after a reopen";
  }
}

TEST_F(Replies, StoredPuzzlesAndGamesAreTheLinesOfTheReply) {
  const std::string category150(150, 'K');
  const std::string reply = "TYPE=8\nANIMALS;1CATS3DOGS\n\"QUOTED\" CAT;1A\"B\"C;ignored\n" + category150 +
                            ";1LONG\nX;10\nY;1Y\nZ;d1Z\nTYPE=8\n" + Lines(6);
  ASSERT_EQ(Parse(0, reply), reply.size());
  EXPECT_EQ(vzdownload::Puzzle(db, 0, 1), "ANIMALS;CATS   DOGS" + std::string(41, '\0'));
  EXPECT_EQ(vzdownload::Puzzle(db, 0, 2), "QUOTED CAT;ABC" + std::string(49, '\0'));
  EXPECT_EQ(vzdownload::Puzzle(db, 0, 3), std::string(99, 'K') + ";LONG" + std::string(48, '\0'));
  // "X;10" has no letter: the first game is dropped, its other puzzles kept.
  EXPECT_EQ(Read(db, 0), (Contents{11, {6}, "-", -1}));
  EXPECT_EQ(vzdownload::Puzzle(db, 0, 5), "Z;" + std::string(12, ' ') + "Z" + std::string(39, '\0'));
  QVResource gam = db.database(0)->getResource(APP_PUZZ_GAM, 0);
  QVByteReader r = gam->reader();
  ASSERT_EQ(r.u16be(), 6);
  for (uint32_t id = 6; id <= 11; ++id) EXPECT_EQ(r.u32be(), id);
  // The game plays from the start: 'aNXT' next is 0.
  uint8_t flag = 1;
  EXPECT_EQ(db.nextPuzzle(0, &flag), 6);
}

TEST_F(Replies, TheGameOfTheDaysReferencesCarryItsBit) {
  const std::string reply = "TYPE=7\n" + Lines(4);
  ASSERT_EQ(Parse(1, reply), reply.size());
  uint8_t flag = 1;
  EXPECT_EQ(db.nextPuzzle(1, &flag), int32_t(0x80000001u));
  EXPECT_TRUE(db.gotdPlayable());
}

TEST_F(Replies, ABlockAcrossByte10240IsStoredWhole) {
  std::string reply = "TYPE=9\nSN=abc\n";
  while (reply.size() < 10240 - 40) reply += "filler line of no kind at all\n";
  const size_t blockAt = reply.size();
  reply += "TYPE=8\n" + Lines(6, "ACROSS THE EDGE OF THE WINDOW ");
  ASSERT_LT(blockAt, 10240u);
  ASSERT_GT(reply.size(), 10240u + 100);
  ASSERT_EQ(Parse(0, reply), reply.size());
  EXPECT_EQ(Read(db, 0), (Contents{6, {6}, "-", -1}));
  for (uint16_t id = 1; id <= 6; ++id) {
    const std::string want =
        "CAT ACROSS THE EDGE OF THE WINDOW " + std::to_string(id - 1) + ";WORD" + char('A' + id - 1);
    EXPECT_EQ(vzdownload::Puzzle(db, 0, id).substr(0, want.size()), want) << id;
  }
}

TEST_F(Replies, ExpiryValues) {
  const struct {
    const char* value;
    long long want;
  } cases[] = {{"1700000000", 1700000000},
               {"4294967295", 4294967295LL},
               {"0", 0},
               {"", -1},
               {"12a", -1},
               {" 5", -1},
               {"4294967296", -1},
               {"00000000001", -1},
               {"-5", -1},
               {"5 ", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string reply = "TYPE=7\n" + Lines(4) + "EXP=" + c.value + "\n";
    Parse(1, reply);
    EXPECT_EQ(Read(db, 1).expiry, c.want);
  }
}

TEST_F(Replies, IdentifierLinesAndTheNextRequestsUrl) {
  const struct {
    const char* line;
    const char* kept;  // the identifier afterwards
  } cases[] = {
      {"SN=abc", "abc"},      {"SN=xyz;def", "xyz"},      {"SN=a\"b c", "a\"b c"},
      {"SN=", "a\"b c"},  // an empty one changes nothing
      {"SN=\x01x", "a\"b c"}, {"SN=\xE9t\xE9", "a\"b c"}, {"XX=zz", "a\"b c"},
  };
  EXPECT_EQ(db.serial(), "");
  // Sixty-four bytes are kept, sixty-five are not.
  Parse(0, "TYPE=9\nSN=" + std::string(64, 's') + "\n");
  EXPECT_EQ(db.serial(), std::string(64, 's'));
  Parse(0, "TYPE=9\nSN=" + std::string(65, 't') + "\n");
  EXPECT_EQ(db.serial(), std::string(64, 's'));
  for (const auto& c : cases) {
    Parse(0, std::string("TYPE=9\n") + c.line + "\n");
    EXPECT_EQ(db.serial(), c.kept) << c.line;
  }
  // The line after TYPE=9 that is no SN line is read for what it is.
  Parse(0, "TYPE=9\nTYPE=8\n" + Lines(6));
  EXPECT_EQ(Read(db, 0), (Contents{6, {6}, "-", -1}));

  // The next request carries the identifier encoded, so it cannot add query fields.
  setenv("VZ_PUZZLE_SERVER", "127.0.0.1:9", 1);
  ASSERT_TRUE(db.startPackDownload());
  EXPECT_EQ(db.lastUrl(), "127.0.0.1:9/PuzzleServer/Vantaro2008.php?SN=a%22b%20c&BKT=20");
}

TEST_F(Replies, EverySourcePuzzleAsTheServerSendsItIsStoredAsThePackingToolWroteIt) {
  VZPuzzlePool pool;
  std::string err;
  ASSERT_EQ(VZPuzzlePool::load(std::string(VZ_SOURCE_DIR) + "/content/src/puzzles", &pool, &err), QVSTATUS_OK)
      << err;
  ASSERT_GT(pool.size(), 500u);
  // The whole pool as games of six (the last one filled up from the start).
  std::string reply = "TYPE=9\nSN=all\n";
  const size_t games = (pool.size() + 5) / 6;
  for (size_t g = 0; g < games; ++g) {
    reply += "TYPE=8\n";
    for (size_t i = 0; i < 6; ++i) {
      const VZPoolPuzzle& p = pool.at((g * 6 + i) % pool.size());
      reply += p.category + ";" + p.layout + "\n";
    }
  }
  ASSERT_EQ(Parse(0, reply), reply.size());
  ASSERT_EQ(Read(db, 0).games.size(), games);
  std::vector<std::vector<uint8_t>> stored, packed;
  for (uint16_t id = 1; id <= pool.size(); ++id) {
    QVResource puz = db.database(0)->getResource(APP_PUZZ_PUZ, id);
    ASSERT_TRUE(puz) << id;
    const uint8_t* bytes = puz->reader().span(puz->size());
    stored.emplace_back(bytes, bytes + puz->size());
  }
  QVPdbImage starter;
  ASSERT_TRUE(VZReadDatabase(vzpuzzles::StarterPath(), &starter, &err)) << err;
  for (const QVPdbImageEntry& e : starter.entries)
    if (e.type == APP_PUZZ_PUZ) packed.push_back(e.data);
  ASSERT_EQ(packed.size(), pool.size());
  std::sort(stored.begin(), stored.end());
  std::sort(packed.begin(), packed.end());
  EXPECT_TRUE(stored == packed) << "a stored puzzle differs from the packed one";
}

TEST_F(Replies, ABadGameOfTheDayWithNoServerToAskAgainDropsTheGameOfTheDay) {
  const std::string reply = "TYPE=7\n" + Lines(3) + "CATEGORY NAME;1WORD\nTYPE=9\nSN=late\n";
  Parse(1, reply);
  // The rest of the reply is not read, and the half-stored game is gone.
  EXPECT_EQ(db.serial(), "");
  EXPECT_EQ(Read(db, 1), (Contents{0, {}, "-", -1}));
  EXPECT_FALSE(db.gotdPlayable());
  EXPECT_EQ(Read(db, 0), PackBefore());
}

TEST_F(Replies, NoServerSettingStartsNothing) {
  for (const char* setting : {"", "h/x", "a b", "h:1:2"}) {
    SCOPED_TRACE(setting);
    if (*setting) setenv("VZ_PUZZLE_SERVER", setting, 1);
    EXPECT_FALSE(db.startPackDownload());
    EXPECT_EQ(db.startGotdDownload(), QVSTATUS_FAILED);
    EXPECT_FALSE(db.connected());
    EXPECT_EQ(db.pollDownload(), CQuestionDB::kDone);
  }
}

}  // namespace
