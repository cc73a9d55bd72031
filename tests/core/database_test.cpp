// Database files: exact bytes on disk, round trips, folder search, lazy mode, atomic saves
// and damaged files (each answered with a status, never a crash or an overread).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/qv_database.h"
#include "platform/qv_file.h"
#include "tests/support/vz_test_dirs.h"

using namespace std::string_literals;

namespace {

// Codes carried by the hand-built files and passed to open. QV_CODE puts the first character in
// the highest byte, so a big-endian write leaves readable text on disk: the type at byte 60 and
// the creator at byte 64 together read TESTxMqJ. A file whose type or creator differs is passed
// over as QVSTATUS_DBNOTFOUND, not reported as damaged.
constexpr uint32_t kCreator = QV_CODE("xMqJ");
constexpr uint32_t kType = QV_CODE("TEST");
constexpr uint32_t kT = QV_CODE("Tres");

// The braces build the string from single chars, so zero bytes are kept: Be16(9) is the two bytes
// 00 09. Appending a C string instead would stop at the first zero.
std::string Be16(uint16_t v) { return {char(v >> 8), char(v)}; }
std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A header written by hand, field by field, independent of the code under test.
std::string Header(const std::string& name, uint16_t attributes, uint32_t type, uint32_t creator,
                   uint16_t count, uint32_t dates = 0) {
  // Padding the name to 32 bytes fixes every later position: attributes at 32, dates from 36, type
  // at 60, creator at 64, count at 76, 78 bytes in all. The patches in the damage tests rely on
  // these positions.
  std::string h = name;
  h.resize(32, '\0');
  // The three dates are consecutive and the field after them is 7, so a save that swaps, zeroes or
  // refreshes one of them changes the bytes.
  h += Be16(attributes) + Be16(1) + Be32(dates) + Be32(dates + 1) + Be32(dates + 2) + Be32(7) + Be32(0) +
       Be32(0);
  h += Be32(type) + Be32(creator) + Be32(0) + Be32(0) + Be16(count);
  return h;
}

// A resource file with the given entries (data contiguous after the table).
std::string ResourceFile(const std::string& name,
                         const std::vector<std::pair<uint16_t, std::string>>& entries, uint32_t dates = 0) {
  // The count is 16 bits wide and comes from the list, so table and header agree; damaged files
  // are made afterwards by patching these bytes.
  std::string f = Header(name, 9, kType, kCreator, uint16_t(entries.size()), dates);
  // Data starts after the 78-byte header, 10 bytes per entry (type 4, id 2, offset 4) and 2 filler
  // bytes. Three entries give 80 + 30 = 110. No size is stored: an entry ends where the next one
  // starts, or at the end of the file, so a zero-length entry shares its offset with its
  // successor.
  uint32_t off = uint32_t(80 + 10 * entries.size());
  for (auto& e : entries) {
    f += Be32(kT) + Be16(e.first) + Be32(off);
    off += uint32_t(e.second.size());
  }
  f += std::string(2, '\0');
  for (auto& e : entries) f += e.second;
  return f;
}

// Uses EXPECT because an ASSERT can only return from a void function. After a failed read the
// caller goes on with whatever was read, and its comparison then fails too.
std::string Slurp(const std::string& path) {
  std::string s;
  EXPECT_TRUE(vztest::ReadFile(path, &s)) << path;
  return s;
}

std::unique_ptr<CQVResourceDatabaseWin32> NewRes() { return std::make_unique<CQVResourceDatabaseWin32>(); }

// Answering true makes the operation fail. Only writes are hit, so creating and deleting files
// still work and a failed save can clean up after itself.
bool FailWrites(QVFileOp op, const char*, void*) { return op == QVFileOp::Write; }

// googletest builds a new fixture for each test, so every test gets its own dirs object and its
// files do not depend on the order of the tests.
class Database : public ::testing::Test {
 protected:
  vztest::ScopedTestDirs dirs{"db"};
  std::string savePath(const std::string& file) { return dirs.saveDir() + "/" + file; }
};

}  // namespace

// Pins the bytes themselves rather than a round trip, since a reader and writer sharing the same
// mistake would still agree with each other.
TEST_F(Database, NewAndTwoEntryFilesHaveTheExactLayout) {
  auto db = NewRes();
  ASSERT_EQ(db->create(u"Demo", kCreator, kType), QVSTATUS_OK);
  EXPECT_FALSE(db->isOpen()) << "create leaves the database closed";
  const std::string empty = Slurp(savePath("Demo.pdb"));
  // 78-byte header: name, attributes 9, version 1, zero dates, type, creator, count 0; 2 filler.
  std::string expect = std::string("Demo") + std::string(28, '\0') + "\x00\x09\x00\x01"s +
                       std::string(24, '\0') + "TESTxMqJ" + std::string(8, '\0') + "\x00\x00\x00\x00"s;
  ASSERT_EQ(expect.size(), 80u);
  EXPECT_EQ(empty, expect);

  // create only wrote the file; entries can be added and saved after an open, which is why the two
  // steps are separate here.
  ASSERT_EQ(db->open(u"Demo", kCreator, kType, 0, 0), QVSTATUS_OK);
  ASSERT_EQ(db->addResource(kT, 1, 3, "abc"), QVSTATUS_OK);
  ASSERT_EQ(db->addResource(kT, 2, 5, "defgh"), QVSTATUS_OK);
  ASSERT_EQ(db->close(), QVSTATUS_OK);
  const std::string two = Slurp(savePath("Demo.pdb"));
  // The first 76 bytes stay as they were and only the count changes. With two entries the data
  // starts at 80 + 20 = 100 (0x64), and the second entry follows 3 bytes later at 103 (0x67).
  std::string expect2 = expect.substr(0, 76) + "\x00\x02"s + "Tres\x00\x01\x00\x00\x00\x64"s +
                        "Tres\x00\x02\x00\x00\x00\x67"s + std::string(2, '\0') + "abcdefgh";
  ASSERT_EQ(expect2.size(), 108u);
  EXPECT_EQ(two, expect2);
}

TEST_F(Database, ReopenedDatabaseHoldsItsEntriesAndKeepsHeaderFields) {
  ASSERT_TRUE(
      vztest::WriteFile(savePath("Keep.pdb"), ResourceFile("Keep", {{5, "hello"}, {6, ""}}, 0x11223344)));
  {
    auto db = NewRes();
    ASSERT_EQ(db->open(u"Keep", kCreator, kType, 0, 0), QVSTATUS_OK);
    // A missing entry answers null, so an empty one must give a non-null pointer to be told apart;
    // its size of 0 alone would not show the difference.
    uint8_t* zero = db->getResource(kT, 6);
    EXPECT_NE(zero, nullptr) << "a zero-length entry is present";
    EXPECT_EQ(db->getResourceSize(kT, 6), 0);
    ASSERT_EQ(db->addResource(kT, 7, 2, "xy"), QVSTATUS_OK);
    EXPECT_EQ(db->addResource(kT, 5, 1, "z"), QVSTATUS_FAILED) << "an existing (type, id) is refused";
  }  // deleting an open database writes it
  auto db = NewRes();
  ASSERT_EQ(db->open(u"KEEP", kCreator, kType, 0, 0), QVSTATUS_OK) << "names match ignoring case";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(db->getResource(kT, 5)), 5), "hello");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(db->getResource(kT, 7)), 2), "xy");
  EXPECT_EQ(db->entryCount(), 3u);
  ASSERT_EQ(db->close(), QVSTATUS_OK);
  const std::string file = Slurp(savePath("Keep.pdb"));
  // The 44 bytes from 32 to 75 run from the attributes up to the count. The count is left out
  // because it is now 3, while the comparison file has no entries.
  EXPECT_EQ(file.substr(32, 44), ResourceFile("Keep", {}, 0x11223344).substr(32, 44))
      << "dates, modification number and seed are written back unchanged";
}

TEST_F(Database, EditsKeepTableOrderAndBounds) {
  auto db = NewRes();
  ASSERT_EQ(db->create(u"Edit", kCreator, kType), QVSTATUS_OK);
  ASSERT_EQ(db->open(u"Edit", kCreator, kType, 0, 0), QVSTATUS_OK);
  // Each entry gets one character: id 1 points at 'a', id 2 at 'b' and id 3 at 'c'.
  for (uint16_t id : {1, 2, 3}) ASSERT_EQ(db->addResource(kT, id, 1, &"abc"[id - 1]), QVSTATUS_OK);
  EXPECT_EQ(db->removeResource(kT, 2), QVSTATUS_OK);
  EXPECT_EQ(db->removeResource(kT, 2), QVSTATUS_FAILED);
  ASSERT_EQ(db->addResource(kT, 0xFFFF, 1, "m"), QVSTATUS_OK);
  // Id 65535 can be added and is saved, yet a lookup answers null. That is why the final check
  // parses the file instead of asking the database.
  EXPECT_EQ(db->getResource(kT, 0xFFFF), nullptr) << "id 65535 is never answered";
  // Growing from 1 byte to 4 keeps the 'c' and fills the rest with zeros, as the parsed entry
  // shows below.
  ASSERT_EQ(db->resizeResource(kT, 3, 4), QVSTATUS_OK);
  uint8_t buf[2] = {9, 9};
  // Answers the number of bytes copied, here the 2 asked for out of 4.
  EXPECT_EQ(db->readResource(kT, 3, 2, buf), 2);
  EXPECT_EQ(buf[0], 'c');
  // A missing entry gives different codes by operation: resizing and removing answer
  // QVSTATUS_FAILED, loading and unloading QVSTATUS_NOTFOUND.
  EXPECT_EQ(db->resizeResource(kT, 9, 4), QVSTATUS_FAILED);
  EXPECT_EQ(db->loadResource(kT, 9), QVSTATUS_NOTFOUND);
  EXPECT_EQ(db->unloadResource(kT, 9), QVSTATUS_NOTFOUND);
  ASSERT_EQ(db->close(), QVSTATUS_OK);
  std::vector<uint8_t> raw;
  ASSERT_TRUE(QVReadWholeFile(savePath("Edit.pdb"), &raw));
  QVPdbImage img;
  ASSERT_EQ(QVPdbParseImage(raw.data(), raw.size(), &img), QVSTATUS_OK);
  // Removing id 2 closes the gap: the table keeps the order 1, 3, 65535 in which the entries were
  // added.
  ASSERT_EQ(img.entries.size(), 3u);
  EXPECT_EQ(img.entries[0].id, 1);
  EXPECT_EQ(img.entries[1].id, 3);
  EXPECT_EQ(img.entries[1].data, (std::vector<uint8_t>{'c', 0, 0, 0}));
  EXPECT_EQ(img.entries[2].id, 0xFFFF);
}

// 70000 bytes is more than a 16-bit size can hold. The marker in the last byte shows that the
// whole entry was read, not just the 70000 - 65536 = 4464 bytes the wrapped size suggests.
TEST_F(Database, LargeEntryLoadsWhole) {
  std::string big(70000, 'q');
  big[69999] = 'z';
  ASSERT_TRUE(vztest::WriteFile(savePath("Big.pdb"), ResourceFile("Big", {{1, big}})));
  auto db = NewRes();
  ASSERT_EQ(db->open(u"Big", kCreator, kType, 0, 0), QVSTATUS_OK);
  EXPECT_EQ(db->getResourceSize32(kT, 1), 70000u);
  EXPECT_EQ(db->getResourceSize(kT, 1), 70000 % 65536) << "the 16-bit size wraps";
  EXPECT_EQ(db->getResource(kT, 1)[69999], 'z');
}

// The same name is put in both folders with different contents, so the bytes read tell which file
// was opened.
TEST_F(Database, OpenFindsTheRightFileAndRefusesOthers) {
  ASSERT_TRUE(vztest::WriteFile(savePath("Same.pdb"), ResourceFile("Same", {{1, "save"}})));
  ASSERT_TRUE(vztest::WriteFile(dirs.installDir() + "/Same.pdb", ResourceFile("Same", {{1, "inst"}})));
  ASSERT_TRUE(
      vztest::WriteFile(dirs.installDir() + "/Only.pdb", ResourceFile("Other header", {{1, "only"}})));
  auto db = NewRes();
  ASSERT_EQ(db->open(u"Same", kCreator, kType, 0, 0), QVSTATUS_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(db->getResource(kT, 1)), 4), "save") << "SaveDir comes first";
  // A second open is refused without closing or reloading the first, so pointers and entries of
  // the open database are not replaced by a failed call.
  EXPECT_EQ(db->open(u"Same", kCreator, kType, 0, 0), QVSTATUS_DBNOTFOUND) << "already open";
  EXPECT_NE(db->getResource(kT, 1), nullptr) << "entries stay usable";
  EXPECT_EQ(db->close(), QVSTATUS_OK);

  // A file must match in creator, type and header name. The last argument of open lifts only the
  // name check: Only.pdb, whose header says "Other header", is found with 1 and not with 0. It
  // does not make a missing file appear.
  struct Case {
    const char16_t* name;
    uint32_t creator, type;
    uint8_t anyName;
    QVStatus want;
  } cases[] = {
      {u"Same", QV_CODE("xxxx"), kType, 0, QVSTATUS_DBNOTFOUND},
      {u"Same", kCreator, QV_CODE("PREF"), 0, QVSTATUS_DBNOTFOUND},
      {u"Only", kCreator, kType, 0, QVSTATUS_DBNOTFOUND},  // header name differs
      {u"Only", kCreator, kType, 1, QVSTATUS_OK},
      {u"Missing", kCreator, kType, 1, QVSTATUS_DBNOTFOUND},
  };
  for (const auto& c : cases) {
    auto d = NewRes();
    EXPECT_EQ(d->open(c.name, c.creator, c.type, 0, c.anyName), c.want)
        << QVPathToUtf8(c.name) << " any " << int(c.anyName);
  }
}

// A database that does not hold all its entries in memory must not be saved, or the entries never
// read would be lost from the file. Edits are still accepted in memory, but save answers failure
// and close drops them while answering OK.
TEST_F(Database, LazyOrUnloadedDatabaseIsNeverWritten) {
  const std::string bytes = ResourceFile("Lazy", {{1, "one"}, {2, "two"}});
  ASSERT_TRUE(vztest::WriteFile(savePath("Lazy.pdb"), bytes));
  {
    auto db = NewRes();
    ASSERT_EQ(db->open(u"Lazy", kCreator, kType, 1, 0), QVSTATUS_OK);
    EXPECT_FALSE(db->isLoaded(kT, 1));
    // Asking for an entry loads it on demand; isLoaded only reports and does not trigger a load.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(db->getResource(kT, 2)), 3), "two");
    EXPECT_TRUE(db->isLoaded(kT, 2));
    EXPECT_FALSE(db->isLoaded(kT, 1)) << "only the entry asked for is read";
    EXPECT_EQ(db->addResource(kT, 3, 1, "x"), QVSTATUS_OK);
    EXPECT_EQ(db->save(), QVSTATUS_FAILED);
    EXPECT_EQ(db->close(), QVSTATUS_OK);
  }
  EXPECT_EQ(Slurp(savePath("Lazy.pdb")), bytes);
  {
    auto db = NewRes();
    ASSERT_EQ(db->open(u"Lazy", kCreator, kType, 0, 0), QVSTATUS_OK);
    // Unloading a single entry is enough to block the save, so the removal after it does not reach
    // the file either.
    EXPECT_EQ(db->unloadResource(kT, 1), QVSTATUS_OK);
    EXPECT_EQ(db->removeResource(kT, 2), QVSTATUS_OK);
    EXPECT_EQ(db->close(), QVSTATUS_OK);
  }
  EXPECT_EQ(Slurp(savePath("Lazy.pdb")), bytes) << "one unload turns a normal open lazy";
}

TEST_F(Database, FailedSaveAnswersFailureAndKeepsThePreviousFile) {
  const std::string bytes = ResourceFile("Atom", {{1, "before"}});
  ASSERT_TRUE(vztest::WriteFile(savePath("Atom.pdb"), bytes));
  auto db = NewRes();
  ASSERT_EQ(db->open(u"Atom", kCreator, kType, 0, 0), QVSTATUS_OK);
  ASSERT_EQ(db->addResource(kT, 2, 5, "after"), QVSTATUS_OK);
  // The hook belongs to the file layer, not to this database, so it must be cleared before the
  // test ends. The checks up to the reset are EXPECTs because a failing ASSERT would return early
  // and leave it set for later tests.
  QVFileSetFaultHook(FailWrites, nullptr);
  EXPECT_EQ(db->save(), QVSTATUS_FAILED);
  // close saves first, so it reports the write error as well; answering OK would hide that the
  // added entry never reached the disk.
  EXPECT_EQ(db->close(), QVSTATUS_FAILED);
  QVFileSetFaultHook(nullptr, nullptr);
  EXPECT_EQ(Slurp(savePath("Atom.pdb")), bytes);
  // The folder holds one entry, Atom.pdb itself. A partly written file left beside it would make
  // the count 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dirs.saveDir()), {}), 1)
      << "no temporary file left";
}

TEST_F(Database, DamagedFilesAnswerAStatus) {
  // Layout: table from 78 to 108, filler to 110, "abc" at 110, an empty entry at 113 and "defgh"
  // at 113, 118 bytes in all.
  const std::string good = ResourceFile("Dmg", {{1, "abc"}, {2, ""}, {3, "defgh"}});
  // Truncated at every byte: -12 while the header is short, -1 afterwards, OK only whole.
  for (size_t len = 0; len < good.size(); ++len) {
    ASSERT_TRUE(vztest::WriteFile(savePath("Dmg.pdb"), good.substr(0, len)));
    for (uint8_t lazy : {0, 1}) {
      auto db = NewRes();
      // A header that cannot be read makes the file no candidate at all, while a complete header
      // with a bad table or offset makes it a damaged match. An offset equal to the file's length
      // is still allowed: cut at 113, the last entry opens with size 0, and cut at 115 with size
      // 2.
      QVStatus st = db->open(u"Dmg", kCreator, kType, lazy, 0);
      // Data starts at 110; the second and third entries start at 113.
      QVStatus want = len < 78 ? QVSTATUS_DBNOTFOUND : len < 113 ? QVSTATUS_FAILED : QVSTATUS_OK;
      EXPECT_EQ(st, want) << "truncated at " << len << " lazy " << int(lazy);
      if (st == QVSTATUS_OK) {
        // Data past the cut: the last entry shrinks to what the file holds.
        EXPECT_EQ(db->getResourceSize(kT, 3), len - 113);
      } else {
        // A refused open leaves the object closed, so its destruction has nothing to write over
        // the damaged file.
        EXPECT_FALSE(db->isOpen());
      }
    }
  }
  // Overwrites bytes in place without changing the length. Entry i starts at 78 + 10 * i, with its
  // id at +4 and its offset at +6, so 78 + 20 + 6 is the offset of the third entry.
  auto patched = [&](size_t at, const std::string& bytes) {
    std::string f = good;
    f.replace(at, bytes.size(), bytes);
    return f;
  };
  // Each case breaks one rule for the 118-byte file: 500 lies past its end, 111 is below the
  // second entry's 113, and 90 falls within the table, which ends at 108. A count of 40 needs 400
  // table bytes, and 0xFFFF needs 655350, so the count must be checked against the file's length
  // before the table is read.
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"offset past the end", patched(78 + 20 + 6, Be32(500))},
      {"offsets out of order", patched(78 + 20 + 6, Be32(111))},
      {"first offset inside the table", patched(78 + 6, Be32(90))},
      {"count larger than the data", patched(76, Be16(40))},
      {"count far larger than the data", patched(76, Be16(0xFFFF))},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(vztest::WriteFile(savePath("Dmg.pdb"), c.file));
    auto db = NewRes();
    EXPECT_EQ(db->open(u"Dmg", kCreator, kType, 0, 0), QVSTATUS_FAILED) << c.what;
    EXPECT_EQ(QVPathToUtf8(db->path()), savePath("Dmg.pdb")) << c.what << ": the damaged file is named";
    std::unique_ptr<CQVRecordDatabase> rec(QVNewRecordDatabase());
    // The code is left open here, since these files hold a resource table; what matters is that
    // the record reader does not accept them.
    EXPECT_NE(rec->open(u"Dmg", kCreator, kType, 1), QVSTATUS_OK) << c.what;
  }
  // One type and id listed twice is damage as well; the same id under another type is not.
  const std::string twice = patched(78 + 20 + 4, Be16(1));
  ASSERT_TRUE(vztest::WriteFile(savePath("Dmg.pdb"), twice));
  for (uint8_t lazy : {0, 1}) {
    auto db = NewRes();
    EXPECT_EQ(db->open(u"Dmg", kCreator, kType, lazy, 0), QVSTATUS_FAILED) << "lazy " << int(lazy);
    EXPECT_EQ(QVPathToUtf8(db->path()), savePath("Dmg.pdb"));
  }
  QVPdbImage img;
  // The parser gives the same answer when called directly on the bytes, without a folder search or
  // an open database.
  EXPECT_EQ(QVPdbParseImage(reinterpret_cast<const uint8_t*>(twice.data()), twice.size(), &img),
            QVSTATUS_FAILED);
  std::string otherType = patched(78 + 20, "Oth2");
  // The third entry becomes (Oth2, 1), which differs from (Tres, 1) by type. The sizes 5 and 3
  // prove that lookups use both parts of the key.
  otherType.replace(78 + 24, 2, Be16(1));
  ASSERT_TRUE(vztest::WriteFile(savePath("Dmg.pdb"), otherType));
  auto db = NewRes();
  EXPECT_EQ(db->open(u"Dmg", kCreator, kType, 0, 0), QVSTATUS_OK);
  EXPECT_EQ(db->getResourceSize(QV_CODE("Oth2"), 1), 5);
  EXPECT_EQ(db->getResourceSize(kT, 1), 3);
}

TEST_F(Database, TruncatedRecordFilesAnswerAStatus) {
  // Two records, "xyz" and "", at 96: header, two 8-byte entries, filler, data.
  const std::string good = std::string("Cut") + std::string(29, '\0') + Be16(8) + Be16(1) +
                           std::string(24, '\0') + "TESTxMqJ" + std::string(8, '\0') + Be16(2) + Be32(96) +
                           std::string(4, '\0') + Be32(99) + std::string(4, '\0') + std::string(2, '\0') +
                           "xyz";
  // The whole file is included here, and it is the only length that opens: the empty second record
  // has offset 99, which lies past the end of anything shorter, even though it has no data to
  // lose.
  for (size_t len = 0; len <= good.size(); ++len) {
    ASSERT_TRUE(vztest::WriteFile(savePath("Cut.pdb"), good.substr(0, len)));
    std::unique_ptr<CQVRecordDatabase> db(QVNewRecordDatabase());
    QVStatus want = len < 78 ? QVSTATUS_DBNOTFOUND : len < 99 ? QVSTATUS_FAILED : QVSTATUS_OK;
    EXPECT_EQ(db->open(u"Cut", kCreator, kType, 0), want) << "truncated at " << len;
    if (want == QVSTATUS_OK) {
      EXPECT_EQ(db->getRecordSize(0), 3);
      EXPECT_EQ(db->getRecordSize(1), 0);
      EXPECT_NE(db->getRecord(1), nullptr);
    }
  }
}

TEST_F(Database, RecordDatabaseRoundTripsAndChecksItsTable) {
  std::unique_ptr<CQVRecordDatabase> db(QVNewRecordDatabase());
  ASSERT_EQ(db->create(u"Recs", kCreator, kType), QVSTATUS_OK);
  ASSERT_EQ(db->open(u"Recs", kCreator, kType, 0), QVSTATUS_OK);
  // Starts at 99 so that the 0 checked below can only come from newRecord.
  uint16_t index = 99;
  uint8_t* r = db->newRecord(3, &index);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(index, 0);
  // newRecord hands out the record's own storage; what is written there is what close saves, with
  // no separate store step.
  memcpy(r, "xyz", 3);
  ASSERT_NE(db->newRecord(0, &index), nullptr);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(db->close(), QVSTATUS_OK);
  // The first close already wrote the file and closed the database, so a second has nothing to do
  // and says so.
  EXPECT_EQ(db->close(), QVSTATUS_FAILED);
  const std::string file = Slurp(savePath("Recs.pdb"));
  // A record file differs from a resource file in its attributes, 8 instead of 9, and in its
  // 8-byte entries: a 4-byte offset and four zero bytes. Data therefore starts at 80 + 2 * 8 = 96,
  // and the empty record sits at 96 + 3 = 99.
  std::string expect = std::string("Recs") + std::string(28, '\0') + Be16(8) + Be16(1) +
                       std::string(24, '\0') + "TESTxMqJ" + std::string(8, '\0') + Be16(2) + Be32(96) +
                       std::string(4, '\0') + Be32(99) + std::string(4, '\0') + std::string(2, '\0') + "xyz";
  EXPECT_EQ(file, expect);
  ASSERT_EQ(db->open(u"recs", kCreator, kType, 0), QVSTATUS_OK);
  EXPECT_EQ(db->getRecordCount(), 2);
  EXPECT_EQ(db->getRecordSize(0), 3);
  EXPECT_EQ(db->getRecordSize(1), 0);
  // Index 2 is one past the last record and answers null, unlike the empty record 1.
  EXPECT_EQ(db->getRecord(2), nullptr);
  EXPECT_EQ(db->deleteDatabase(), QVSTATUS_OK);
  EXPECT_FALSE(QVFileExists(savePath("Recs.pdb")));
}

// Deleting, the same for both kinds: a deleted database's file is gone and stays gone (no
// close or destruction writes it back), a later open finds nothing, and deleting a database
// that is not open, or whose file has already gone, answers 0 and touches no file.
struct ResourceKind {
  static std::unique_ptr<CQVResourceDatabase> make() {
    return std::unique_ptr<CQVResourceDatabase>(QVNewResourceDatabase());
  }
  static QVStatus open(CQVResourceDatabase& db, const WCHAR* name, uint8_t lazy = 0) {
    return db.open(name, kCreator, kType, lazy, 0);
  }
  static bool edit(CQVResourceDatabase& db) { return db.addResource(kT, 5, 3, "new") == QVSTATUS_OK; }
  // Checks the id added by edit and one that was never added; a lookup on the closed database must
  // find neither.
  static bool empty(CQVResourceDatabase& db) { return !db.getResource(kT, 5) && !db.getResource(kT, 1); }
};
struct RecordKind {
  static std::unique_ptr<CQVRecordDatabase> make() {
    return std::unique_ptr<CQVRecordDatabase>(QVNewRecordDatabase());
  }
  // The lazy argument is accepted and ignored so that CheckDelete can call both kinds alike; the
  // record database is opened without such a mode.
  static QVStatus open(CQVRecordDatabase& db, const WCHAR* name, uint8_t = 0) {
    return db.open(name, kCreator, kType, 0);
  }
  static bool edit(CQVRecordDatabase& db) { return db.newRecord(3, nullptr) != nullptr; }
  static bool empty(CQVRecordDatabase& db) { return db.getRecordCount() == 0; }
};

// Kind supplies the calls that differ between the databases, and the rest is shared. Kept.pdb is
// the witness that only the open file is deleted. Both files are gone at the end, so the calls can
// share one folder.
template <class Kind>
void CheckDelete(const std::string& folder, const char* kind, uint8_t lazy) {
  SCOPED_TRACE(std::string(kind) + (lazy ? ", opened lazily" : ""));
  const std::string path = folder + "/Gone.pdb", other = folder + "/Kept.pdb";
  {
    auto db = Kind::make();
    ASSERT_EQ(db->create(u"Gone", kCreator, kType), QVSTATUS_OK);
    ASSERT_EQ(db->create(u"Kept", kCreator, kType), QVSTATUS_OK);
    const std::string kept = Slurp(other);
    ASSERT_EQ(Kind::open(*db, u"Gone", lazy), QVSTATUS_OK);
    // The unsaved edit matters: it gives a later close or the destructor something to write, which
    // would bring the file back if the delete did not also close the database.
    ASSERT_TRUE(Kind::edit(*db));
    EXPECT_EQ(db->deleteDatabase(), QVSTATUS_OK);
    EXPECT_FALSE(QVFileExists(path));
    EXPECT_FALSE(db->isOpen());
    EXPECT_EQ(db->path()[0], 0) << "the path is cleared";
    EXPECT_TRUE(Kind::empty(*db)) << "the edits are freed";
    EXPECT_EQ(db->save(), QVSTATUS_FAILED) << "nothing open to save";
    EXPECT_EQ(db->close(), QVSTATUS_FAILED);
    EXPECT_FALSE(QVFileExists(path)) << "closing does not write it back";
    EXPECT_EQ(Slurp(other), kept) << "the other database is untouched";
  }  // destroyed after the delete
  EXPECT_FALSE(QVFileExists(path)) << "destruction does not write it back";
  // A fresh object, so the failed lookup of Gone comes from the disk and not from state left by
  // the delete.
  auto db = Kind::make();
  EXPECT_EQ(Kind::open(*db, u"Gone"), QVSTATUS_DBNOTFOUND);
  EXPECT_EQ(db->deleteDatabase(), QVSTATUS_OK) << "not open: nothing to delete";
  EXPECT_TRUE(QVFileExists(other)) << "deleting a closed database deletes no file";
  // Opened, then its file removed from outside: deleting still closes it.
  ASSERT_EQ(Kind::open(*db, u"Kept"), QVSTATUS_OK);
  ASSERT_EQ(QVFileDelete(other), 0);
  EXPECT_EQ(db->deleteDatabase(), QVSTATUS_OK);
  EXPECT_FALSE(db->isOpen());
  EXPECT_EQ(db->close(), QVSTATUS_FAILED);
  EXPECT_FALSE(QVFileExists(other));
}

TEST_F(Database, DeletedDatabaseIsGoneAndAbsentOnesAnswerZero) {
  CheckDelete<ResourceKind>(dirs.saveDir(), "resource database", 0);
  CheckDelete<ResourceKind>(dirs.saveDir(), "resource database", 1);
  CheckDelete<RecordKind>(dirs.saveDir(), "record database", 0);
  // A record database frees its records even when it is not open.
  std::unique_ptr<CQVRecordDatabase> loose(QVNewRecordDatabase());
  // newRecord works without an open database, so records can exist with no file behind them.
  ASSERT_NE(loose->newRecord(2, nullptr), nullptr);
  EXPECT_EQ(loose->deleteDatabase(), QVSTATUS_OK);
  EXPECT_EQ(loose->getRecordCount(), 0);
}

// NotOurs.pdb has another creator and short.pdb is too small for a header; both are skipped
// without ending the search. Names come from the file, not the header: b.pdb is listed as "b"
// although its header says "whatever".
TEST_F(Database, EnumerationIsOrderedNamedByFileAndListsEachFolderOnce) {
  ASSERT_TRUE(vztest::WriteFile(savePath("b.pdb"), ResourceFile("whatever", {})));
  ASSERT_TRUE(vztest::WriteFile(savePath("A.pdb"), ResourceFile("x", {})));
  ASSERT_TRUE(vztest::WriteFile(savePath("NotOurs.pdb"), Header("n", 9, kType, QV_CODE("zzzz"), 0) + "\0\0"));
  ASSERT_TRUE(vztest::WriteFile(savePath("short.pdb"), "tiny"));
  ASSERT_TRUE(
      vztest::WriteFile(savePath("0123456789012345678901234567890123456789.pdb"), ResourceFile("l", {})));
  ASSERT_TRUE(vztest::WriteFile(dirs.installDir() + "/c.pdb", ResourceFile("c", {})));
  // Each call uses a new object, so no search position carries over. A restart value of 1 begins
  // the search and 0 continues it.
  auto list = [&] {
    CQVCoreDatabaseWin32 core;
    std::vector<std::string> names;
    WCHAR name[32];
    for (uint8_t restart = 1; core.findDatabase(kCreator, kType, restart, name) == QVSTATUS_OK; restart = 0)
      names.push_back(QVPathToUtf8(name));
    EXPECT_EQ(core.findDatabase(kCreator, kType, 0, name), QVSTATUS_FAILED) << "stays at its end";
    return names;
  };
  // The 40-digit name is cut to 31 characters, which with the terminator fills the 32-unit buffer.
  EXPECT_EQ(list(), (std::vector<std::string>{"0123456789012345678901234567890", "A", "b", "c"}));
  // Both folder settings now name the same directory. Its files must appear once, and "c" drops
  // out because the former install folder is no longer searched.
  setenv("VZ_INSTALL_DIR", dirs.saveDir().c_str(), 1);  // one folder under two values
  EXPECT_EQ(list(), (std::vector<std::string>{"0123456789012345678901234567890", "A", "b"}));
}

// A database name becomes part of a path, so both kinds of slash, a leading dot, control
// characters and the empty name are refused. create must refuse them as well, or it could write
// outside the save folder.
TEST_F(Database, PathsRefuseNamesThatLeaveTheFolder) {
  WCHAR path[QVDB_PATH_MAX];
  for (const char16_t* bad : {u"", u"../x", u"a/b", u"a\\b", u".hidden", u"tab\there"}) {
    EXPECT_EQ(QVBuildDatabasePath(QVDB_FOLDER_SAVE, bad, true, false, path), QVSTATUS_FAILED)
        << QVPathToUtf8(bad);
    auto db = NewRes();
    EXPECT_EQ(db->create(bad, kCreator, kType), QVSTATUS_FAILED) << QVPathToUtf8(bad);
  }
  // An overlong name fails instead of being cut, since a shortened path would name a different
  // file.
  std::u16string longName(300, u'n');
  EXPECT_EQ(QVBuildDatabasePath(QVDB_FOLDER_SAVE, longName.c_str(), true, false, path), QVSTATUS_FAILED);
  ASSERT_EQ(QVBuildDatabasePath(QVDB_FOLDER_SAVE, u"Ok name", true, false, path), QVSTATUS_OK);
  EXPECT_EQ(QVPathToUtf8(path), savePath("Ok name.pdb"));
  EXPECT_EQ(QVBuildDatabasePath(5, u"x", true, false, path), QVSTATUS_FAILED) << "SaveDir3 is not set";
}

// The fields are packed at 0, 2 and 6, so the 4-byte and 8-byte ones sit at offsets that are not
// multiples of their size. The two text bytes fill 14 and 15.
TEST(CoreDatabase, FieldsAreBigEndian) {
  uint8_t block[16] = {};
  const uint32_t n = sizeof block;
  EXPECT_EQ(CQVCoreDatabase::putU16(block, n, 0, 0x1234), QVSTATUS_OK);
  EXPECT_EQ(CQVCoreDatabase::putU32(block, n, 2, 0x56789ABC), QVSTATUS_OK);
  EXPECT_EQ(CQVCoreDatabase::putU64(block, n, 6, 0x0102030405060708ull), QVSTATUS_OK);
  const uint8_t expect[14] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(memcmp(block, expect, 14), 0);
  EXPECT_EQ(CQVCoreDatabase::getU16(block, n, 0), 0x1234);
  EXPECT_EQ(CQVCoreDatabase::getU32(block, n, 2), 0x56789ABCu);
  EXPECT_EQ(CQVCoreDatabase::getU64(block, n, 6), 0x0102030405060708ull);
  // The euro sign, 0x20AC, is one byte, 0x80, in Windows code page 1252. Widening must map it back
  // through the same table; merely extending the byte would give 0x0080.
  WCHAR text[3] = {u'A', 0x20AC, 0};
  EXPECT_EQ(CQVCoreDatabase::putNarrowText(block, n, text, 14, 2), QVSTATUS_OK);
  EXPECT_EQ(block[15], 0x80) << "narrowed through the ANSI code page";
  WCHAR back[2];
  EXPECT_EQ(CQVCoreDatabase::getWideText(back, block, n, 14, 2), QVSTATUS_OK);
  EXPECT_EQ(back[1], 0x20AC);
}

// Every field operation at the last offset where its field fits, and one past it: the one
// past is refused and touches neither the block's neighbours nor the destination. The block
// sits inside a larger buffer whose guard bytes must stay as they were.
TEST(CoreDatabase, FieldsOutsideTheBlockAreRefused) {
  constexpr uint32_t kSize = 12;
  constexpr uint8_t kGuard = 0xA5;
  struct Op {
    const char* what;
    uint32_t width;
    // Runs the operation at offset on block (kSize bytes); answers its status, or for a get
    // 0 when it answered 0 and 1 otherwise.
    std::function<QVStatus(uint8_t* block, uint32_t offset, uint8_t* out)> run;
  };
  const WCHAR units[4] = {u'a', u'b', u'c', u'd'};
  // None of the values the puts write contains the guard byte 0xA5, so any stray write changes a
  // guard.
  const uint8_t bytes[4] = {1, 2, 3, 4};
  const Op ops[] = {
      {"putBytes", 4,
       [&](uint8_t* b, uint32_t o, uint8_t*) { return CQVCoreDatabase::putBytes(b, kSize, bytes, o, 4); }},
      {"putNarrowText", 4,
       [&](uint8_t* b, uint32_t o, uint8_t*) {
         return CQVCoreDatabase::putNarrowText(b, kSize, units, o, 4);
       }},
      {"getBytes", 4,
       [](uint8_t* b, uint32_t o, uint8_t* out) { return CQVCoreDatabase::getBytes(out, b, kSize, o, 4); }},
      {"getWideText", 4,
       [](uint8_t* b, uint32_t o, uint8_t* out) {
         return CQVCoreDatabase::getWideText(reinterpret_cast<WCHAR*>(out), b, kSize, o, 4);
       }},
      {"moveIn", 4,
       [&](uint8_t* b, uint32_t o, uint8_t*) { return CQVCoreDatabase::moveIn(b, kSize, o, bytes, 4); }},
      {"moveOut", 4,
       [](uint8_t* b, uint32_t o, uint8_t* out) { return CQVCoreDatabase::moveOut(out, b, kSize, o, 4); }},
      {"putU8", 1,
       [](uint8_t* b, uint32_t o, uint8_t*) { return CQVCoreDatabase::putU8(b, kSize, o, 0x11); }},
      {"getU8", 1,
       [](uint8_t* b, uint32_t o, uint8_t*) { return QVStatus(CQVCoreDatabase::getU8(b, kSize, o) != 0); }},
      {"putU16", 2,
       [](uint8_t* b, uint32_t o, uint8_t*) { return CQVCoreDatabase::putU16(b, kSize, o, 0x1111); }},
      {"getU16", 2,
       [](uint8_t* b, uint32_t o, uint8_t*) { return QVStatus(CQVCoreDatabase::getU16(b, kSize, o) != 0); }},
      {"putU32", 4,
       [](uint8_t* b, uint32_t o, uint8_t*) { return CQVCoreDatabase::putU32(b, kSize, o, 0x11111111); }},
      {"getU32", 4,
       [](uint8_t* b, uint32_t o, uint8_t*) { return QVStatus(CQVCoreDatabase::getU32(b, kSize, o) != 0); }},
      {"putU64", 8,
       [](uint8_t* b, uint32_t o, uint8_t*) { return CQVCoreDatabase::putU64(b, kSize, o, ~0ull); }},
      {"getU64", 8,
       [](uint8_t* b, uint32_t o, uint8_t*) { return QVStatus(CQVCoreDatabase::getU64(b, kSize, o) != 0); }},
  };
  for (const Op& op : ops) {
    // The getU functions return the value itself and have no status; a refusal shows as 0. As the
    // block is filled with 0xA5, a field that fits cannot read as 0. getBytes and getWideText do
    // answer a status and are checked with the puts.
    const bool isGet = std::string(op.what).rfind("getU", 0) == 0;
    // The last offset catches a 32-bit sum that wraps: 0xFFFFFFFE + 4 becomes 2, which would pass
    // as inside 12 bytes. The line below widens to 64 bits for that reason.
    for (uint32_t offset : {kSize - op.width, kSize - op.width + 1, kSize, 0xFFFFFFFFu - 1}) {
      const bool fits = uint64_t(offset) + op.width <= kSize;
      uint8_t buffer[kSize + 16];
      std::memset(buffer, kGuard, sizeof buffer);
      // Leaves 8 guard bytes on each side of the 12-byte block, as many as the widest field, so a
      // write starting just past the end stays inside the buffer and is seen.
      uint8_t* block = buffer + 8;
      uint8_t out[16];
      std::memset(out, kGuard, sizeof out);
      const QVStatus st = op.run(block, offset, out);
      if (isGet)
        EXPECT_EQ(st, fits ? 1 : 0) << op.what << " at " << offset << " (the block holds 0xA5)";
      else
        EXPECT_EQ(st, fits ? QVSTATUS_OK : QVSTATUS_FAILED) << op.what << " at " << offset;
      for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(buffer[i], kGuard) << op.what << " at " << offset << ": wrote before the block";
        EXPECT_EQ(buffer[8 + kSize + i], kGuard) << op.what << " at " << offset << ": wrote past the block";
      }
      if (!fits) {
        for (uint8_t b : out)
          ASSERT_EQ(b, kGuard) << op.what << " at " << offset << ": a refused get wrote out";
        // A refused put must not store the part that would have fitted: at offset 9 a 4-byte field
        // has room for 3 bytes, and those must stay untouched too.
        for (uint32_t i = 0; i < kSize; ++i) ASSERT_EQ(block[i], kGuard) << op.what << " at " << offset;
      }
    }
  }
  // No block: everything with a count is refused.
  EXPECT_EQ(CQVCoreDatabase::putU8(nullptr, 4, 0, 1), QVSTATUS_FAILED);
  EXPECT_EQ(CQVCoreDatabase::getU32(nullptr, 4, 0), 0u);
  uint8_t one = 0;
  // The size passed is 4, so the range alone would be accepted; the null pointer has to be refused
  // on its own account, for the block and for the source alike.
  EXPECT_EQ(CQVCoreDatabase::moveOut(&one, nullptr, 4, 0, 1), QVSTATUS_FAILED);
  EXPECT_EQ(CQVCoreDatabase::moveIn(&one, 1, 0, nullptr, 1), QVSTATUS_FAILED) << "no source";
}
