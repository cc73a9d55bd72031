// The user form's record: a new profile's 304 bytes and its 6-byte 'apSV', written by hand;
// each statistic at its place; what a read makes of unsafe places and avatars; and the record
// in a save database: the game in progress kept across a save, a damaged one failing the
// restore while what was read before it stays, and a save whose file write fails keeping the
// previous file.
#include "game/app_form_user.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "core/qv_checksum.h"
#include "game/Avatar/app_object_avatar.h"
#include "game/app_questions.h"
#include "platform/qv_file.h"
#include "qvf/qvf_database_rsrc.h"
#include "qvf/qvf_stream.h"
#include "tests/game/game_forms_env.h"
#include "tests/support/vz_test_dirs.h"

namespace vzgame {
namespace {

constexpr uint32_t kCreator = QV_FOURCC('x', 'M', 'q', 'J');
constexpr uint32_t kSaveType = QV_FOURCC('U', 'S', 'E', 'R');
constexpr const char* kDb = "AnnVantaro-Save";
constexpr const char16_t* kDbWide = u"AnnVantaro-Save";

// Offsets in the record of a new profile: place 1's avatar and place 2's.
constexpr size_t kPlace1Avatar = 110 + 27 + 27;
constexpr size_t kPlace2Avatar = kPlace1Avatar + 43 + 27;

void Name(std::vector<uint8_t>* out, const char16_t* text) {
  for (int k = 0; k < 11; ++k) {
    const uint16_t u = (text && *text) ? uint16_t(*text++) : 0;
    out->push_back(uint8_t(u >> 8));
    out->push_back(uint8_t(u));
  }
}
void U32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out->push_back(uint8_t(v >> (8 * i)));
}

class UserRecord : public GameFormsEnv {
 protected:
  void SetUp() override {
    GameFormsEnv::SetUp();
    PutString(APP_STRING_COMPUTER_NAME, "Rival");
    PutString(APP_STRING_LOST_NAME, "Guest");
  }
  // A user form opened and made a new profile (its places named now that it has texts).
  TestUserForm* Fresh() {
    TestUserForm* u = OpenUser();
    u->resetUser();
    return u;
  }
  static std::vector<uint8_t> Write(CAppUserForm* u) {
    std::vector<uint8_t> bytes(1024);
    QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, bytes.data(), uint16_t(bytes.size()));
    EXPECT_EQ(u->serialise(&s), 0);
    bytes.resize(s.position);
    return bytes;
  }
  static QVStatus Read(CAppUserForm* u, std::vector<uint8_t> bytes) {
    QVStream s = QVStream::Memory(QVSTREAM_READMEM, bytes.data(), uint16_t(bytes.size()));
    return u->serialise(&s);
  }
  void Reopen() {
    forms()->closeAll();
    forms()->tick();
  }
  // The bytes of one record of the save database, empty when it is absent.
  static std::vector<uint8_t> Record(uint32_t type) {
    CQVFRsrcDatabase db;
    std::vector<uint8_t> out;
    if (db.open(kDbWide, kCreator, kSaveType, 0) < 0) return out;
    if (QVResource r = db.getResource(type, 0)) {
      QVByteReader in = r->reader();
      out.assign(in.data(), in.data() + in.size());
    }
    (void)db.close();
    return out;
  }
  // Restores a fresh user form from record 0 of the save database, as the restore of the
  // saved forms does.
  QVStatus Restore(CAppUserForm* u) {
    CQVFRsrcDatabase db;
    if (db.open(kDbWide, kCreator, kSaveType, 0) < 0) return -99;
    QVResource r = db.getResource(QV_FOURCC('A', 'f', 'r', 'm'), 0);
    if (!r) return -98;
    QVStream s = QVStream::Record(QVSTREAM_READDB, &db, r->recordBytes(), uint16_t(r->size()));
    s.position = 20;
    const QVStatus st = u->restoreState(&s, &db);
    r.reset();
    (void)db.close();
    return st;
  }
};

TEST_F(UserRecord, ANewProfileIsTheseBytes) {
  TestUserForm* u = Fresh();
  std::vector<uint8_t> want(84, 0);
  want[9] = 1;  // first play
  uint8_t puzzles[CQuestionDB::kRecordSize] = {};
  u->questions()->writeRecord(puzzles);
  want.insert(want.end(), puzzles, puzzles + sizeof puzzles);
  const char16_t* names[4] = {nullptr, u"Rival2", u"Rival3", nullptr};
  for (int i = 0; i < 4; ++i) {
    U32(&want, (i == 1 || i == 2) ? 3 : 0);
    want.push_back(0);     // flag
    Name(&want, nullptr);  // no user named
    if (!names[i]) continue;
    Name(&want, names[i]);             // the avatar: display name,
    want.insert(want.end(), 7, 0xEE);  // drawn gender and features (checked below),
    want.push_back(0);                 // edited, pose, frame time, animation, frame
    for (int k = 0; k < 3; ++k) U32(&want, 0);
    want.push_back(0);
  }
  ASSERT_EQ(want.size(), 304u);

  std::vector<uint8_t> got = Write(u);
  ASSERT_EQ(got.size(), 304u);
  for (size_t at : {kPlace1Avatar, kPlace2Avatar}) {
    EXPECT_LE(got[at + 22], 1) << at;
    for (int f = 0; f < APP_AVATAR_FEATURES; ++f) {
      EXPECT_LT(got[at + 23 + f], kAppAvatarFeatureRange[f]) << at << " feature " << f;
      got[at + 23 + f] = 0xEE;
    }
    got[at + 22] = 0xEE;
  }
  EXPECT_EQ(got, want);

  // The counting pass agrees, and the bytes read back into a form give the same bytes.
  QVStream counting = QVStream::Counting();
  EXPECT_EQ(u->serialise(&counting), 0);
  EXPECT_EQ(counting.position, 304);
  const std::vector<uint8_t> written = Write(u);
  u->resetStats();
  EXPECT_EQ(Read(u, written), 0);
  EXPECT_EQ(Write(u), written);
}

TEST_F(UserRecord, EachSettingAndStatisticHasItsPlace) {
  TestUserForm* u = Fresh();
  CAppUserStats& t = u->stats();
  struct Field {
    size_t at, width;
    uint32_t value;
  };
  u->setPlayerSetting(2);
  u->setGameMode(1);
  u->setNewGameFlag(1);
  u->setFirstPlayFlag(0);
  t.totalWinnings = 0x01020304;
  t.aloneWon = 0x0506;
  t.alonePlayed = 0x0708;
  t.aloneBestRound = 0x090A0B0C;
  t.aloneBestGame = 0x0D0E0F10;
  t.computerWon = 0x1112;
  t.computerPlayed = 0x1314;
  t.computerBestRound = 0x15161718;
  t.computerBestGame = 0x191A1B1C;
  t.tossUpGamesPlayed = 0x1D1E;
  t.tossUpBestGame = 0x1F202122;
  t.lastUserTotal = 0x23242526;
  t.lastSecondTotal = 0x2728292A;
  t.lastThirdTotal = 0x2B2C2D2E;
  t.lastRound1 = 0x2F30;
  t.lastRound2 = 0x3132;
  t.lastRounds3to6[0] = 0x33343536;
  t.lastRounds3to6[1] = 0x3738393A;
  t.lastRounds3to6[2] = 0x3B3C3D3E;
  t.lastRounds3to6[3] = 0x3F404142;
  t.lastTossUpTotal = 0x43444546;
  t.lastTossUpRoundsReached = 0x4748;
  t.lastTossUpBest = 0x494A;
  const Field fields[] = {
      {0, 4, 2},           {4, 4, 1},           {8, 1, 1},           {9, 1, 0},           {10, 4, 0x01020304},
      {14, 2, 0x0506},     {16, 2, 0x0708},     {18, 4, 0x090A0B0C}, {22, 4, 0x0D0E0F10}, {26, 2, 0x1112},
      {28, 2, 0x1314},     {30, 4, 0x15161718}, {34, 4, 0x191A1B1C}, {38, 2, 0x1D1E},     {40, 4, 0x1F202122},
      {44, 4, 0x23242526}, {48, 4, 0x2728292A}, {52, 4, 0x2B2C2D2E}, {56, 2, 0x2F30},     {58, 2, 0x3132},
      {60, 4, 0x33343536}, {64, 4, 0x3738393A}, {68, 4, 0x3B3C3D3E}, {72, 4, 0x3F404142}, {76, 4, 0x43444546},
      {80, 2, 0x4748},     {82, 2, 0x494A},
  };
  const std::vector<uint8_t> bytes = Write(u);
  ASSERT_EQ(bytes.size(), 304u);
  for (const Field& f : fields) {
    uint32_t v = 0;
    for (size_t i = 0; i < f.width; ++i) v = (v << 8) | bytes[f.at + i];
    EXPECT_EQ(v, f.value) << "offset " << f.at;
  }
  // Read into a fresh profile, they come back.
  u->resetStats();
  u->setPlayerSetting(0);
  EXPECT_EQ(Read(u, bytes), 0);
  EXPECT_EQ(u->playerSetting(), 2u);
  EXPECT_EQ(u->stats().lastTossUpBest, 0x494A);
  EXPECT_EQ(u->stats().lastRounds3to6[3], 0x3F404142u);
}

TEST_F(UserRecord, AReadMakesPlacesAndAvatarsSafe) {
  TestUserForm* u = Fresh();
  std::vector<uint8_t> bytes = Write(u);
  // Place 0 becomes kind 1 naming a user the list does not hold, with all 11 units used.
  bytes[110 + 3] = 1;
  for (int k = 0; k < 11; ++k) bytes[110 + 5 + 2 * k + 1] = 'A';
  // Place 1's avatar: an 11-unit name, gender 3, feature 1 of 7, pose 9, animation 20,
  // frame 200 and a huge frame time.
  const size_t a = kPlace1Avatar;
  for (int k = 0; k < 11; ++k) bytes[a + 2 * k + 1] = 'B';
  bytes[a + 22] = 3;
  bytes[a + 23] = 7;
  bytes[a + 33] = 9;     // pose
  bytes[a + 34] = 0x7F;  // frame time
  bytes[a + 41] = 20;    // animation
  bytes[a + 42] = 200;   // frame
  EXPECT_EQ(Read(u, bytes), 0);

  const CAppContestantPlace& lost = u->place(0);
  EXPECT_EQ(lost.kind, 4u);
  EXPECT_EQ(lost.userName[10], 0);
  EXPECT_EQ(Narrow(lost.avatar.name), "Guest");
  EXPECT_LE(lost.avatar.gender, 1);

  const CAppAvatar& v = u->place(1).avatar;
  EXPECT_EQ(Narrow(v.name), "BBBBBBBBBB");
  EXPECT_EQ(v.gender, 0);
  EXPECT_EQ(v.features[0], 0);
  EXPECT_EQ(v.pose, 0u);
  EXPECT_EQ(v.animation, 0u);
  EXPECT_EQ(v.frame, 0);
  EXPECT_LE(v.frameTime, 50u);

  // Written again, the lost place is kind 4 with its avatar inline.
  const std::vector<uint8_t> again = Write(u);
  EXPECT_EQ(again.size(), 304u + 43u);
  EXPECT_EQ(again[113], 4);

  // A record cut anywhere fails without reading past its end.
  for (size_t cut : {size_t(0), size_t(9), size_t(83), size_t(109), size_t(140), bytes.size() - 1})
    EXPECT_LT(Read(u, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut))), 0) << cut;
}

TEST_F(UserRecord, TheSavedGameRecordReaderRefusesWhatItDidNotWrite) {
  std::vector<uint8_t> good = {0, 0, 0, 0, 0, 3, 0xAA, 0xBB, 0xCC};
  QVPutU32BE(good.data(), QVRecordChecksum(good.data(), good.size()));
  std::unique_ptr<uint8_t[]> block;
  uint16_t n = 0;
  ASSERT_EQ(AppReadSavedGame(QVByteReader(good.data(), good.size()), &block, &n), 0);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(block[2], 0xCC);
  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> flipped = good;
  flipped[7] ^= 1;
  std::vector<uint8_t> longer = good;
  longer[5] = 4;
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  QVPutU32BE(trailing.data(), QVRecordChecksum(trailing.data(), trailing.size()));
  const Bad bad[] = {{"flipped chunk byte", flipped},
                     {"length past the end", longer},
                     {"bytes after the chunk", trailing},
                     {"short", {0, 0, 0}},
                     {"empty", {}}};
  for (const Bad& b : bad) {
    n = 77;
    EXPECT_EQ(AppReadSavedGame(QVByteReader(b.bytes.data(), b.bytes.size()), &block, &n), QVSTATUS_FAILED)
        << b.what;
    EXPECT_EQ(n, 77) << b.what;
  }
}

TEST_F(UserRecord, InASaveDatabaseTheGameInProgressTravelsWithItsCheckValue) {
  vztest::ScopedTestDirs dirs{"userrecord"};
  TestUserForm* u = Fresh();
  u->stats().totalWinnings = 1234;
  ASSERT_EQ(forms()->saveAll(kCreator, kDb), 0);
  // No game in progress: the check value and a zero length.
  std::vector<uint8_t> sv = Record(APP_SAVED_GAME_RECORD_TYPE);
  ASSERT_EQ(sv.size(), 6u);
  EXPECT_EQ(sv[4], 0);
  EXPECT_EQ(sv[5], 0);
  EXPECT_EQ(QVUncheckedU32BE(sv.data()), QVRecordChecksum(sv.data(), sv.size()));
  EXPECT_EQ(Record(APP_AVATAR_RECORD_TYPE).size(), 43u);

  // A game in progress of three bytes.
  uint8_t chunk[] = {0, 3, 0xAA, 0xBB, 0xCC};
  QVStream in = QVStream::Memory(QVSTREAM_READMEM, chunk, sizeof chunk);
  ASSERT_EQ(u->serialiseChunk(0, &in), 0);
  u->avatar().setName(u"Ann");
  ASSERT_EQ(forms()->saveAll(kCreator, kDb), 0);
  EXPECT_EQ(Record(APP_SAVED_GAME_RECORD_TYPE).size(), 9u);

  Reopen();
  TestUserForm* back = OpenUser();
  ASSERT_EQ(Restore(back), 0);
  ASSERT_EQ(back->savedGameLength(), 3);
  EXPECT_EQ(back->savedGame()[2], 0xCC);
  EXPECT_EQ(back->stats().totalWinnings, 1234u);
  EXPECT_EQ(Narrow(back->avatar().name), "Ann");

  // One byte of the chunk changed in the file: the restore fails, the statistics read before
  // the chunk stay.
  {
    CQVFRsrcDatabase db;
    ASSERT_EQ(db.open(kDbWide, kCreator, kSaveType, 0), 0);
    QVResource r = db.getResource(APP_SAVED_GAME_RECORD_TYPE, 0);
    ASSERT_TRUE(r && r->recordBytes());
    r->recordBytes()[7] ^= 0x01;
    r.reset();
    ASSERT_EQ(db.close(), 0);
  }
  Reopen();
  TestUserForm* damaged = OpenUser();
  EXPECT_LT(Restore(damaged), 0);
  EXPECT_EQ(damaged->stats().totalWinnings, 1234u);
  EXPECT_EQ(damaged->savedGameLength(), 0);
}

bool FailWrites(QVFileOp op, const char*, void*) { return op == QVFileOp::Write || op == QVFileOp::Rename; }

TEST_F(UserRecord, ASaveWhoseWriteFailsKeepsThePreviousProfile) {
  vztest::ScopedTestDirs dirs{"userfault"};
  TestUserForm* u = Fresh();
  u->stats().totalWinnings = 100;
  ASSERT_EQ(forms()->saveAll(kCreator, kDb), 0);
  u->stats().totalWinnings = 200;
  QVFileSetFaultHook(FailWrites, nullptr);
  const QVStatus r = forms()->saveAll(kCreator, kDb);
  QVFileSetFaultHook(nullptr, nullptr);
  EXPECT_LT(r, 0);
  Reopen();
  TestUserForm* back = OpenUser();
  ASSERT_EQ(Restore(back), 0);
  EXPECT_EQ(back->stats().totalWinnings, 100u);
}

}  // namespace
}  // namespace vzgame
