// String resources: the table chosen by language and mode (1033 as the fallback), the
// block search, 'aSTR' then 'tSTR' as fallbacks, Windows-1252 widening, damaged tables.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "content/tool/vz_pdb.h"
#include "content/tool/vz_text.h"
#include "core/qv_app.h"
#include "core/qv_checksum.h"
#include "core/qv_resource.h"
#include "core/qv_strings.h"
#include "platform/qv_file.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// One constant serves both the written image and the source that opens it, so the two codes agree
// in these tests.
constexpr uint32_t kCreator = QV_CODE("xMqJ");

// Shared by the loader below and the tests. A test may fill it even after the source is added,
// because the loader reads it at the time of the call.
std::map<uint16_t, std::u16string> g_exeStrings;
// Copies at most maxChars - 1 units, adds the terminator and returns the count without it: "seven"
// into 4 units gives "sev" and 3. maxChars must be at least 1, since buffer[n] is written for a
// known id. An empty string returns 0 just as an unknown id does, so a test that needs a present
// but empty string has to put it in a table.
int FakeExeStrings(uint16_t id, WCHAR* buffer, int maxChars) {
  auto it = g_exeStrings.find(id);
  if (it == g_exeStrings.end()) return 0;
  int n = std::min<int>(int(it->second.size()), maxChars - 1);
  std::copy(it->second.begin(), it->second.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

// Takes the whole std::string, embedded and trailing zeros included, and adds no terminator of its
// own.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string Utf8(const WCHAR* w) { return w ? QVPathToUtf8(std::u16string(w)) : "(none)"; }

class Strings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager is shared by the whole process, so sources left by another test would otherwise
    // still answer lookups here.
    QVGetResourceManager()->reset();
    g_exeStrings.clear();
    QVSetExecutableStringLoader(FakeExeStrings);
  }
  void TearDown() override {
    QVGetResourceManager()->reset();
    // The loader setting outlives the fixture, so the fake is taken out before other tests run.
    QVSetExecutableStringLoader(nullptr);
  }
  // A database of the given entries added as the newest source.
  CQVResourceSource* addDb(const std::string& name, std::vector<QVPdbImageEntry> entries) {
    QVPdbImage img = VZNewResourceImage(name, QVRES_QRES, kCreator);
    img.entries = std::move(entries);
    std::string err;
    // The source below is given the bare name only, so the file goes to the install directory as
    // name.pdb before the source is added.
    EXPECT_TRUE(VZWriteDatabase(dirs.installDir() + "/" + name + ".pdb", img, &err)) << err;
    std::u16string wide = QVUtf8ToUtf16(name);
    auto* s = new CQVResourceSourcePDB(wide.c_str(), kCreator, QVRES_QRES, false);
    // Ownership passes to the manager here. The returned pointer is for looking only and must not
    // be used after the next reset().
    EXPECT_GE(QVGetResourceManager()->addSource(std::unique_ptr<CQVResourceSource>(s)), 0);
    return s;
  }
  std::string lookup(uint16_t id) {
    QVResource h = QVGetResourceManager()->getString(id);
    if (!h) return "(none)";
    // The text is copied out while h is still held, so the result does not depend on the handle's
    // lifetime.
    std::string s = Utf8(h->wideText());
    return s;
  }
  // As a fixture member this is built before SetUp and destroyed after TearDown, so the
  // directories outlast the sources that read from them.
  vztest::ScopedTestDirs dirs{"str"};
};

// The data is stored as given, with no check or encoding, which is what lets the damaged-table
// cases write malformed entries.
QVPdbImageEntry Entry(uint32_t type, uint16_t id, std::vector<uint8_t> data) {
  QVPdbImageEntry e;
  e.type = type;
  e.id = id;
  e.data = std::move(data);
  return e;
}

// Encodes the tables into header and block entries. The defaults give a single block with id 0;
// four blocks from 7000 give ids 7000 to 7003.
std::vector<QVPdbImageEntry> Tables(const std::vector<VZStringTable>& tables, uint16_t blocks = 1,
                                    uint16_t first = 0) {
  std::vector<QVPdbImageEntry> out;
  std::string err;
  EXPECT_TRUE(VZEncodeStringTables(tables, blocks, first, &out, &err)) << err;
  return out;
}

// Builds a table with one string. Mode 0 marks a table that serves any mode, and the text is
// Windows-1252 bytes, not UTF-8.
VZStringTable Table(uint16_t language, uint8_t mode, uint16_t id, const std::string& text) {
  VZStringTable t;
  t.language = language;
  t.mode = mode;
  t.strings[id] = Bytes(text);
  return t;
}

}  // namespace

// Language outweighs mode: in the first case mode 3 is asked for and the 1031 table has mode 5,
// yet it wins over 1033 with mode 0. Among tables of the same language an exact mode beats 0. In
// the low-byte case 0x144 is cut to 0x44, which is 68.
TEST_F(Strings, TableChosenByLanguageThenModeWithEnglishFallback) {
  struct Case {
    const char* what;
    std::vector<VZStringTable> tables;
    uint16_t language;
    int16_t mode;
    const char* want;
  } cases[] = {
      {"own language beats English", {Table(1033, 0, 1, "en"), Table(1031, 5, 1, "de")}, 1031, 3, "de"},
      {"English beats another language", {Table(1033, 3, 1, "en"), Table(1036, 3, 1, "fr")}, 1040, 3, "en"},
      {"exact mode beats any mode", {Table(1033, 0, 1, "any"), Table(1033, 3, 1, "three")}, 1033, 3, "three"},
      {"ties keep the earlier table",
       {Table(1033, 0, 1, "first"), Table(1033, 0, 1, "second")},
       1033,
       9,
       "first"},
      {"mode compared by its low byte",
       {Table(1033, 0, 1, "any"), Table(1033, 0x44, 1, "68")},
       1033,
       0x144,
       "68"},
      {"no table scores: falls through to aSTR", {Table(1036, 4, 1, "fr")}, 1040, 3, "astr"},
  };
  for (const auto& c : cases) {
    QVGetResourceManager()->reset();
    std::vector<QVPdbImageEntry> e = Tables(c.tables);
    // Present in each case, so the answer "astr" shows that no table was used, rather than that
    // the lookup failed altogether.
    e.push_back(Entry(QVRES_ASTR, 1, Bytes("astr")));
    addDb("T", e);
    EXPECT_GE(QVGetResourceManager()->setGraphicsModeAndLanguage(c.mode, c.language), 0);
    EXPECT_EQ(lookup(1), c.want) << c.what;
  }
}

TEST_F(Strings, BlockChosenByIdModuloCountAndSearched) {
  VZStringTable t;
  // The ids 1000, 1004 up to 1036 are multiples of 4, so with four blocks they share block 7000
  // and the search has several entries to go through.
  for (uint16_t id = 1000; id < 1040; id += 4)
    t.strings[id] = Bytes("s" + std::to_string(id));  // 10 in one block
  t.strings[1234] = Bytes("found");
  addDb("B", Tables({t}, 4, 7000));
  CQVResourceSource* s = QVGetResourceManager()->source(0);
  EXPECT_EQ(s->firstStringBlock(), 7000);
  EXPECT_EQ(s->stringBlockCount(), 4);
  EXPECT_EQ(lookup(1234), "found") << "1234 mod 4 = 2: block 7002";
  // The range goes past both ends. Id 1040 falls into the filled block 7000 but lies above its
  // last entry, while ids such as 1002 fall into block 7002, which holds only 1234.
  for (uint16_t id = 999; id < 1042; ++id) {
    const bool present = id >= 1000 && id < 1040 && id % 4 == 0;
    EXPECT_EQ(lookup(id), present ? "s" + std::to_string(id) : "(none)") << "id " << id;
  }
}

// Id 10 exists in the table, in 'aSTR' and in the executable, and the table wins. Id 11 is in the
// last two and 'aSTR' wins, id 12 is in the executable alone, and id 14 is nowhere. Widening turns
// byte 0x80 into U+20AC and 0xE9 into U+00E9, which are three and two bytes in the UTF-8 expected
// below.
TEST_F(Strings, FallsBackToAstrThenExecutableAndWidensAnsi) {
  g_exeStrings[10] = u"exe ten";
  g_exeStrings[11] = u"exe eleven";
  g_exeStrings[12] = u"exe twelve";
  std::vector<QVPdbImageEntry> e = Tables({Table(1033, 0, 10, "table \x80")});
  // The explicit length 9 keeps the trailing zero; building the string from the literal alone
  // would stop before it.
  e.push_back(Entry(QVRES_ASTR, 10, Bytes(std::string("astr ten\0", 9))));
  e.push_back(Entry(QVRES_ASTR, 11, Bytes(std::string("caf\xE9\0", 5))));
  e.push_back(Entry(QVRES_ASTR, 13, Bytes("no zero")));  // stored without its terminator
  EXPECT_GE(QVGetResourceManager()->addSource(std::make_unique<CQVResourceSourceEXE>()),
            0);  // the oldest source
  addDb("F", e);
  EXPECT_GE(QVGetResourceManager()->setGraphicsModeAndLanguage(68, 1033), 0);
  EXPECT_EQ(lookup(10), "table \xE2\x82\xAC") << "0x80 is the euro sign";
  EXPECT_EQ(lookup(11), "caf\xC3\xA9");
  EXPECT_EQ(lookup(12), "exe twelve");
  EXPECT_EQ(lookup(13), "no zero");
  EXPECT_EQ(lookup(14), "(none)");
}

TEST_F(Strings, DamagedTablesAreNotTrusted) {
  // Builds a table header by hand, high byte first: two bytes of block count, a zero byte, two
  // bytes of table count, then the rows. sth(1, 3, body) starts 00 01 00 00 03.
  auto sth = [](uint16_t blocks, uint16_t tables, std::vector<uint8_t> body) {
    std::vector<uint8_t> d = {uint8_t(blocks >> 8), uint8_t(blocks), 0, uint8_t(tables >> 8),
                              uint8_t(tables)};
    d.insert(d.end(), body.begin(), body.end());
    return d;
  };
  const std::vector<uint8_t> oneTable = {0x04, 0x09, 0, 0, 0};  // 1033, any mode, block 0
  // One count byte, then id 5, offset 7 and length 2 as two bytes each, then the text. The offset
  // counts from the start of the block: 1 + 6 = 7 is where 'o' stands, and 7 + 2 = 9 is the
  // block's size.
  const std::vector<uint8_t> goodBlock = {1, 0, 5, 0, 7, 0, 2, 'o', 'k'};
  // Each damaged case changes one thing. A table count of 3 with one row present still finds that
  // row. An entry count of 9 would need 1 + 9 * 6 = 55 bytes of a 9-byte block, and a text length
  // of 9 would end at 16, so both give up the table.
  struct Case {
    const char* what;
    std::vector<uint8_t> head, block;
    const char* want;
  } cases[] = {
      {"whole", sth(1, 1, oneTable), goodBlock, "ok"},
      {"block count 0", sth(0, 1, oneTable), goodBlock, "fallback"},
      {"table count past the data", sth(1, 3, oneTable), goodBlock, "ok"},
      {"table cut short", sth(1, 1, {0x04, 0x09, 0}), goodBlock, "fallback"},
      {"entry count past the block", sth(1, 1, oneTable), {9, 0, 5, 0, 7, 0, 2, 'o', 'k'}, "fallback"},
      {"text past the block", sth(1, 1, oneTable), {1, 0, 5, 0, 7, 0, 9, 'o', 'k'}, "fallback"},
      {"offset past the block", sth(1, 1, oneTable), {1, 0, 5, 0xFF, 0xF0, 0, 2, 'o', 'k'}, "fallback"},
      {"empty block", sth(1, 1, oneTable), {}, "fallback"},
      {"count 0", sth(1, 1, oneTable), {0, 0, 5, 0, 7, 0, 2, 'o', 'k'}, "fallback"},
  };
  g_exeStrings[5] = u"fallback";
  for (const auto& c : cases) {
    QVGetResourceManager()->reset();
    addDb("D", {Entry(QVRES_ASTH, 0, c.head), Entry(QVRES_ASTB, 0, c.block)});
    // Here the executable is the newest source, unlike in the test above, so "ok" in the whole
    // case shows that the kind of string decides before the age of the source.
    EXPECT_GE(QVGetResourceManager()->addSource(std::make_unique<CQVResourceSourceEXE>()), 0);
    // the executable answers 'tSTR' only, and is tried after the database's tables
    EXPECT_GE(QVGetResourceManager()->setGraphicsModeAndLanguage(0, 1033), 0);
    EXPECT_EQ(lookup(5), c.want) << c.what;
  }
}

TEST_F(Strings, HandlesCopyAndMeasureText) {
  g_exeStrings[7] = u"seven";
  EXPECT_GE(QVGetResourceManager()->addSource(std::make_unique<CQVResourceSourceEXE>()), 0);
  QVResource h = QVGetResourceManager()->getString(7);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->textLength(), 5);
  // Filled with 'x' so that the terminator written by the first copy can be told from a buffer
  // left alone.
  WCHAR buf[8] = {u'x', u'x', u'x'};
  EXPECT_EQ(h->copyText(1, buf), 0);
  EXPECT_EQ(buf[0], 0) << "room for the terminator only";
  EXPECT_EQ(h->copyText(3, buf), 2);
  EXPECT_EQ(Utf8(buf), "se");
  EXPECT_EQ(h->copyText(0, buf), 0);
  WCHAR out[4];
  // The result is 1 for found and 0 for missing, not a length: the text is cut to "sev" and the
  // call still answers 1.
  EXPECT_EQ(QVReadStringResource(7, out, 4), 1);
  EXPECT_EQ(Utf8(out), "sev");
  EXPECT_EQ(QVReadStringResource(8, out, 4), 0);
  QVResourceLock lock;
  EXPECT_EQ(lock.stringLength(7), 5);
  EXPECT_EQ(Utf8(lock.lockString(7)), "seven");
  EXPECT_EQ(lock.lockString(9), nullptr);
}

TEST_F(Strings, CopiesIntoNewMemoryAndReplacesTokensByStrings) {
  // A long string: the copy is not cut to any fixed buffer.
  const std::string longText(1500, 'L');
  g_exeStrings[20] = u"from the executable";
  g_exeStrings[22] = u"Kim";
  ASSERT_EQ(QVGetResourceManager()->addSource(std::make_unique<CQVResourceSourceEXE>()), QVSTATUS_OK);
  VZStringTable table = Table(1033, 0, 20, "caf\xE9");
  // Present but empty. It must give a non-null copy holding "", whereas the missing id 24 gives a
  // null pointer.
  table.strings[21] = {};
  table.strings[23] = Bytes(longText);
  addDb("R", Tables({table}));
  EXPECT_GE(QVGetResourceManager()->setGraphicsModeAndLanguage(0, 1033), 0);

  struct CopyCase {
    uint16_t id;
    const char* text;  // null: no copy
  };
  const CopyCase copies[] = {
      {20, "caf\xC3\xA9"},  // the database's table before the executable, widened
      {21, ""},
      {22, "Kim"},
      {23, longText.c_str()},
      {24, nullptr},
  };
  for (const CopyCase& c : copies) {
    std::unique_ptr<WCHAR[]> copy = QVDuplicateStringResource(c.id);
    if (!c.text) {
      EXPECT_EQ(copy, nullptr) << c.id;
      continue;
    }
    ASSERT_NE(copy, nullptr) << c.id;
    EXPECT_EQ(Utf8(copy.get()), c.text) << c.id;
  }

  // The capacity counts the terminator. With 11 units the first replacement makes "Kim and %n", 10
  // units plus the zero, which fits; the second would need 12, so the call answers NOROOM and
  // keeps the first. An empty token is refused and the text stays as it was.
  struct ReplaceCase {
    const char16_t* text;
    size_t capacity;
    const char16_t* token;
    uint16_t id;
    QVStatus status;
    const char16_t* result;
  };
  const ReplaceCase replaces[] = {
      {u"%n and %n", 32, u"%n", 22, QVSTATUS_OK, u"Kim and Kim"},
      {u"[%s]", 32, u"%s", 20, QVSTATUS_OK, u"[caf\u00e9]"},
      {u"a%sb", 32, u"%s", 21, QVSTATUS_OK, u"ab"},  // an empty string removes the token
      {u"no token", 32, u"%n", 22, QVSTATUS_OK, u"no token"},
      {u"%n and %n", 11, u"%n", 22, QVSTATUS_NOROOM, u"Kim and %n"},
      {u"%n", 8, u"%n", 24, QVSTATUS_NOTFOUND, u"%n"},  // missing string: text untouched
      {u"%n", 8, u"", 22, QVSTATUS_FAILED, u"%n"},
  };
  for (const ReplaceCase& c : replaces) {
    WCHAR text[40];
    // The buffer is longer than the largest capacity, 32, so the units behind it can show an
    // overrun.
    std::fill(text, text + 40, WCHAR('#'));
    std::copy(c.text, c.text + std::char_traits<char16_t>::length(c.text) + 1, text);
    EXPECT_EQ(QVReplaceTextByString(text, c.capacity, c.token, c.id), c.status) << Utf8(c.text);
    EXPECT_EQ(std::u16string(text), std::u16string(c.result)) << Utf8(c.text);
    for (size_t i = c.capacity; i < 40; ++i) ASSERT_EQ(text[i], WCHAR('#')) << "written past the capacity";
  }
}

TEST_F(Strings, PrimaryAppIdIsTheThirdNumberOfTheNumberList) {
  g_startupConfig.numberListStringId = 800;
  EXPECT_GE(QVGetResourceManager()->addSource(std::make_unique<CQVResourceSourceEXE>()), 0);
  EXPECT_EQ(QVGetPrimaryAppId(), -1) << "no number-list string";
  // Added after a query that found nothing, so the next call has to look the string up again
  // instead of keeping the -1.
  g_exeStrings[800] = u"6 1 1 0 0 0 0";
  EXPECT_EQ(QVGetPrimaryAppId(), 1);
  // The fixture does not restore the startup configuration, so the id is cleared here. The checks
  // above are EXPECTs, so this line is reached even when one fails.
  g_startupConfig.numberListStringId = 0;
}
