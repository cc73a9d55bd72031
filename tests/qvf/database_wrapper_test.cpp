// The framework's database wrappers: never lazy, written back when deleted while open, and
// the record-writing pattern of placeholder, resize, lock and big-endian fields.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/qv_database.h"
#include "platform/qv_file.h"
#include "qvf/qvf_database_rec.h"
#include "qvf/qvf_database_rsrc.h"
#include "tests/support/vz_test_dirs.h"

namespace {
constexpr uint32_t kCreator = QV_CODE("xMqJ");
constexpr uint32_t kUser = QV_CODE("USER");
constexpr uint32_t kFrm = QV_CODE("Afrm");
}  // namespace

// One wrapper writes a 14-byte record and is deleted without a close; a second one then reads the
// file back. The fields lie at offset 0 (four bytes), 4 (two bytes), 6 (one byte) and 7 (seven
// characters of one byte each), which fills the record exactly.
TEST(QVFRsrcDatabase, WritesARecordAndSavesWhenDeletedOpen) {
  vztest::ScopedTestDirs dirs("wrap");
  {
    auto w = std::make_unique<CQVFRsrcDatabase>();
    ASSERT_EQ(w->create(u"Ann", kCreator, kUser), QVSTATUS_OK);
    ASSERT_EQ(w->open(u"Ann", kCreator, kUser, 0), QVSTATUS_OK);
    const uint8_t placeholder = 0;
    // The entry is created with a single byte and then grown. The handle is taken after the
    // resize, so that it covers the full 14 bytes.
    ASSERT_EQ(w->addResource(kFrm, 0, 1, &placeholder), QVSTATUS_OK);
    ASSERT_EQ(w->resizeResource(kFrm, 0, 14), QVSTATUS_OK);
    QVResource h = w->getResource(kFrm, 0);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->size(), 14u);
    uint8_t* rec = h->recordBytes();
    ASSERT_NE(rec, nullptr) << "the wrapper's entries are its own to write";
    EXPECT_EQ(w->putU32(rec, 14, 0, 0xDEADBEEF), QVSTATUS_OK);
    EXPECT_EQ(w->putU16(rec, 14, 4, 0x0102), QVSTATUS_OK);
    EXPECT_EQ(w->putU8(rec, 14, 6, 7), QVSTATUS_OK);
    // Seven characters from offset 7 end at 7 + 7 = 14, just inside the record. Eight would end at
    // 15 and are refused.
    EXPECT_EQ(w->putNarrowText(rec, 14, u"hello!!", 7, 7), QVSTATUS_OK);
    EXPECT_EQ(w->putNarrowText(rec, 14, u"hello!!!", 7, 8), QVSTATUS_FAILED) << "one past the record";
    // Four bytes from offset 12 would end at 16, past the 14 of the record.
    EXPECT_EQ(w->putU32(rec, 14, 12, 1), QVSTATUS_FAILED);
    EXPECT_EQ(w->releaseResource(kFrm, 0), QVSTATUS_FAILED) << "the core keeps the data until close";
    h.reset();  // before the wrapper goes
  }             // deleted while open: the file is written
  CQVFRsrcDatabase r;
  ASSERT_EQ(r.open(u"Ann", kCreator, kUser, 0), QVSTATUS_OK);
  auto* core = static_cast<CQVResourceDatabaseWin32*>(r.database());
  // Asked before the first getResource, since fetching the entry could load it and hide a lazy
  // open.
  EXPECT_TRUE(core->isLoaded(kFrm, 0)) << "wrappers never open lazily";
  EXPECT_FALSE(core->isLazy());
  ASSERT_EQ(r.getResourceSize(kFrm, 0), 14);
  QVResource h = r.getResource(kFrm, 0);
  ASSERT_NE(h, nullptr);
  QVByteReader bytes = h->reader();
  ASSERT_EQ(bytes.size(), 14u) << "the handle's view is exactly the entry";
  const uint8_t* rec = bytes.data();
  EXPECT_EQ(r.getU32(rec, 14, 0), 0xDEADBEEFu);
  EXPECT_EQ(bytes.u8At(0), 0xDE) << "big-endian";
  EXPECT_EQ(r.getU16(rec, 14, 4), 0x0102);
  EXPECT_EQ(r.getU8(rec, 14, 6), 7);
  // Offset 13 leaves one byte where the field needs two; the answer is 0, not half a value.
  EXPECT_EQ(r.getU16(rec, 14, 13), 0) << "a field past the record reads as 0";
  // Seven characters and the terminator fill this buffer exactly.
  WCHAR text[8] = {};
  EXPECT_EQ(r.getWideText(text, rec, 14, 7, 7), QVSTATUS_OK);
  EXPECT_EQ(std::u16string(text), u"hello!!");
  // Starting one byte later, the same seven characters would end at 15, so the read is refused as
  // a whole.
  EXPECT_EQ(r.getWideText(text, rec, 14, 8, 7), QVSTATUS_FAILED);
  EXPECT_EQ(std::u16string(text), u"hello!!") << "a refused read leaves the destination";
  EXPECT_EQ(r.getResource(kFrm, 1), nullptr);
  h.reset();

  WCHAR name[32];
  CQVFRsrcDatabase finder;
  // The search works on a wrapper that has opened nothing, and hands back the name without the
  // file extension.
  ASSERT_EQ(finder.findDatabase(kCreator, kUser, 1, name), QVSTATUS_OK);
  EXPECT_EQ(std::u16string(name), u"Ann");
  EXPECT_EQ(finder.findDatabase(kCreator, kUser, 0, name), QVSTATUS_FAILED);
}

TEST(QVFRecDatabase, ForwardsToTheRecordDatabase) {
  vztest::ScopedTestDirs dirs("wrap");
  {
    CQVFRecDatabase w;
    ASSERT_EQ(w.create(u"Puz", kCreator, QV_CODE("PUZZ")), QVSTATUS_OK);
    ASSERT_EQ(w.open(u"Puz", kCreator, QV_CODE("PUZZ"), 0), QVSTATUS_OK);
    // Starts at 9 so that the 0 expected below must have been written by newRecord.
    uint16_t index = 9;
    uint8_t* rec = w.newRecord(8, &index);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(w.putU64(rec, 8, 0, 0x1122334455667788ull), QVSTATUS_OK);
    // Eight bytes from offset 1 would end at 9 in a record of 8. The value read back later shows
    // that the refused write left the record as it was.
    EXPECT_EQ(w.putU64(rec, 8, 1, 0), QVSTATUS_FAILED);
  }
  CQVFRecDatabase r;
  ASSERT_EQ(r.open(u"Puz", kCreator, QV_CODE("PUZZ"), 0), QVSTATUS_OK);
  ASSERT_EQ(r.getRecordCount(), 1);
  // The size comes from the database here, so the bounds check of the read uses what was really
  // stored.
  EXPECT_EQ(r.getU64(r.getRecord(0), r.getRecordSize(0), 0), 0x1122334455667788ull);
  EXPECT_EQ(r.getRecord(1), nullptr);
  EXPECT_EQ(r.deleteDatabase(), QVSTATUS_OK);
  EXPECT_EQ(r.open(u"Puz", kCreator, QV_CODE("PUZZ"), 0), QVSTATUS_DBNOTFOUND);
}

// Saving on destruction and deleting while open pull in opposite directions. Once a database is
// deleted, its wrapper must forget the contents, or its destructor would write the file again.
// That is why the files are looked for twice, before and after the wrappers go.
TEST(QVFDatabases, DeletedWhileOpenIsGoneForGood) {
  vztest::ScopedTestDirs dirs("wrap");
  const std::string users = dirs.saveDir() + "/Bob.pdb", puzzles = dirs.saveDir() + "/Set.pdb";
  {
    CQVFRsrcDatabase w;
    ASSERT_EQ(w.create(u"Bob", kCreator, kUser), QVSTATUS_OK);
    ASSERT_EQ(w.open(u"Bob", kCreator, kUser, 0), QVSTATUS_OK);
    const uint8_t byte = 1;
    ASSERT_EQ(w.addResource(kFrm, 0, 1, &byte), QVSTATUS_OK);
    EXPECT_EQ(w.deleteDatabase(), QVSTATUS_OK);
    EXPECT_FALSE(QVFileExists(users));
    // After the deletion the wrapper behaves like one with nothing open: no entry here, and a
    // record count of 0 below.
    EXPECT_EQ(w.getResource(kFrm, 0), nullptr);
    EXPECT_EQ(w.deleteDatabase(), QVSTATUS_OK) << "no longer open: nothing to do";

    CQVFRecDatabase r;
    ASSERT_EQ(r.create(u"Set", kCreator, QV_CODE("PUZZ")), QVSTATUS_OK);
    ASSERT_EQ(r.open(u"Set", kCreator, QV_CODE("PUZZ"), 0), QVSTATUS_OK);
    // The index pointer may be null when the caller does not need the position.
    ASSERT_NE(r.newRecord(4, nullptr), nullptr);
    EXPECT_EQ(r.deleteDatabase(), QVSTATUS_OK);
    EXPECT_FALSE(QVFileExists(puzzles));
    EXPECT_EQ(r.getRecordCount(), 0);
  }  // the wrappers write back only what is still open
  EXPECT_FALSE(QVFileExists(users));
  EXPECT_FALSE(QVFileExists(puzzles));
  CQVFRsrcDatabase w;
  EXPECT_EQ(w.open(u"Bob", kCreator, kUser, 0), QVSTATUS_DBNOTFOUND);
  WCHAR name[32];
  EXPECT_EQ(w.findDatabase(kCreator, kUser, 1, name), QVSTATUS_FAILED) << "not listed either";
  CQVFRecDatabase r;
  EXPECT_EQ(r.open(u"Set", kCreator, QV_CODE("PUZZ"), 0), QVSTATUS_DBNOTFOUND);
  // The open just failed, so there is nothing to delete, and that still counts as success.
  EXPECT_EQ(r.deleteDatabase(), QVSTATUS_OK);
}
