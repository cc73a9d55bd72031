// The packing tool: each encoder against hand-written bytes, manifests read back with the
// runtime's own lookups, dumps of damaged files, and the database the build puts in place.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_text.h"
#include "core/qv_database.h"
#include "core/qv_database_format.h"
#include "core/qv_resource.h"
#include "core/qv_strings.h"
#include "platform/qv_file.h"
#include "tests/support/vz_test_dirs.h"

namespace {

// Takes ints so that character literals and values such as 0xE9 can stand in one list without a
// narrowing error; the cast keeps the low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> b) {
  std::vector<uint8_t> v;
  for (int x : b) v.push_back(uint8_t(x));
  return v;
}

// Answers for the mode and language last set on the shared resource manager, so a caller sets
// those first. An id that resolves to nothing gives "(none)", which no test text uses. The result
// is a string of its own and outlives the handle.
std::string Lookup(uint16_t id) {
  QVResource h = QVGetResourceManager()->getString(id);
  if (!h) return "(none)";
  std::string s = QVPathToUtf8(std::u16string(h->wideText()));
  return s;
}

// Runs the tool through the shell with stdout and stderr joined in one file, so a test can look
// for a message without knowing which stream carried it. The arguments go in as they are: a path
// with a space needs its own quotes from the caller.
int RunTool(const std::string& args, std::string* output) {
  const std::string out = vztest::MakeTempDir("vzpack-out") + "/out.txt";
  int rc =
      std::system((std::string(VZ_BINARY_DIR) + "/bin/vzpack " + args + " > '" + out + "' 2>&1").c_str());
  vztest::ReadFile(out, output);
  // The output file is alone in its temporary folder, so the folder, the path up to the last
  // slash, is removed once the text has been read.
  vztest::RemoveTree(out.substr(0, out.rfind('/')));
  // std::system gives a wait status, not an exit code. The code can be taken out of it after a
  // normal exit alone; anything else becomes -1, which no test expects.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

TEST(VzpackEncoders, MatchHandWrittenBytes) {
  std::vector<uint8_t> text;
  std::string err;
  ASSERT_TRUE(VZEncodeAnsi("Caf\xC3\xA9 \xE2\x82\xAC", &text, &err)) << err;
  // The two-byte UTF-8 é becomes the single byte 0xE9 and the three-byte euro sign becomes 0x80.
  // VZEncodeASTR then adds the closing zero, which the text from VZEncodeAnsi does not carry.
  EXPECT_EQ(VZEncodeASTR(text), Bytes({'C', 'a', 'f', 0xE9, ' ', 0x80, 0}));
  EXPECT_FALSE(VZEncodeAnsi("\xE2\x98\x83", &text, &err)) << "a snowman has no Windows-1252 form";

  // A mode takes ten bytes: the number as a big-endian 16-bit value, then eight zeros. The
  // negative mode checks the sign: -2 is stored as 0xFFFE.
  EXPECT_EQ(VZEncodeAGML({68, -2}),
            Bytes({0, 68, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0}));
  // After the 32-bit count 1 and the 16-bit value 12 comes the entry, itself 12 bytes: mode 2,
  // type 4, language 2, id 2, replacement 2. 1031 is 0x0407 and 300 is 0x012C.
  EXPECT_EQ(VZEncodeARIL({{68, QV_CODE("aPLN"), 1031, 100, 300}}),
            Bytes({0, 0, 0, 1, 0, 12, 0, 68, 'a', 'P', 'L', 'N', 0x04, 0x07, 0, 100, 0x01, 0x2C}));

  VZStringTable t;
  t.language = 1033;
  t.mode = 68;
  // The ids go in as 7, 5, 6, so the ascending order expected in the blocks cannot come from the
  // order of insertion. String 6 is empty and must still get an entry.
  t.strings[7] = {'h', 'i'};
  t.strings[5] = {'a'};
  t.strings[6] = {};
  std::vector<QVPdbImageEntry> e;
  // With two blocks starting at 300, a string goes to block 300 + id % 2: 6 to 300, 5 and 7 to
  // 301. The header entry comes first, then the blocks.
  ASSERT_TRUE(VZEncodeStringTables({t}, 2, 300, &e, &err)) << err;
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].type, QVRES_ASTH);
  // The 2 is the block count, 0x0409 is language 1033, the mode takes a single byte, and 0x012C is
  // the first block, 300.
  EXPECT_EQ(e[0].data, Bytes({0, 2, 0, 0, 1, 0x04, 0x09, 68, 0x01, 0x2C}));
  EXPECT_EQ(e[1].id, 300);  // even ids
  // One count byte, then six bytes a string: id, offset from the start of the block, length. The
  // empty string 6 has length 0 and the offset 7, just past the table.
  EXPECT_EQ(e[1].data, Bytes({1, 0, 6, 0, 7, 0, 0}));
  EXPECT_EQ(e[2].id, 301);  // odd ids, ascending, texts after the entries
  // Two entries end at 1 + 2 x 6 = 13, so "a" starts at 13 and "hi" at 14. Texts follow one
  // another without terminators; the length alone ends them.
  EXPECT_EQ(e[2].data, Bytes({2, 0, 5, 0, 13, 0, 1, 0, 7, 0, 14, 0, 2, 'a', 'h', 'i'}));
}

// The database writer lays out its bytes with its own code: checked against hand-written
// files, then read back by the runtime's parser.
TEST(VzpackEncoders, DatabaseLayoutMatchesHandWrittenBytes) {
  // Builds the 78-byte header independently of the writer: 32 bytes of name, 2 of attributes, 2 of
  // version, ten 32-bit fields and a 16-bit count, all big-endian.
  auto header = [](std::vector<uint8_t> name, int attributes, uint32_t type, uint32_t creator, int count) {
    name.resize(32, 0);
    std::vector<uint8_t> h = name;
    for (int v : {attributes >> 8, attributes & 0xFF, 0, 1}) h.push_back(uint8_t(v));  // version 1
    // The fields start at byte 36, so field 6, the type, lands at byte 60 and field 7, the
    // creator, at 64. The other eight stay zero.
    for (int field = 0; field < 10; ++field)
      for (int k = 3; k >= 0; --k)
        h.push_back(field == 6 ? uint8_t(type >> (8 * k)) : field == 7 ? uint8_t(creator >> (8 * k)) : 0);
    h.push_back(uint8_t(count >> 8));
    h.push_back(uint8_t(count));
    return h;
  };
  std::string err;
  QVPdbImage res = VZNewResourceImage("Caf\xC3\xA9 \xE2\x82\xAC", QV_CODE("QRES"), QV_CODE("xMqJ"));
  ASSERT_TRUE(VZAddResource(&res, QV_CODE("aSTR"), 0x0102, {'a', 0}, &err));
  ASSERT_TRUE(VZAddResource(&res, QV_CODE("aGML"), 0, {1, 2, 3}, &err));
  std::vector<uint8_t> want =
      header({'C', 'a', 'f', 0xE9, ' ', 0x80}, 9, QV_CODE("QRES"), QV_CODE("xMqJ"), 2);
  // A resource entry is ten bytes: type, 16-bit id, 32-bit offset. Two zero bytes follow the
  // table, and the data is packed without alignment: the first resource takes 2 bytes at 100, so
  // the second starts at 102.
  const std::vector<uint8_t> table =
      Bytes({'a', 'S', 'T', 'R', 0x01, 0x02, 0, 0, 0, 100,  // data at 78 + 20 + 2
             'a', 'G', 'M', 'L', 0,    0,    0, 0, 0, 102, 0, 0, 'a', 0, 1, 2, 3});
  want.insert(want.end(), table.begin(), table.end());
  std::vector<uint8_t> got;
  ASSERT_TRUE(VZBuildDatabase(res, &got, &err)) << err;
  EXPECT_EQ(got, want);
  QVPdbImage back;
  ASSERT_EQ(QVPdbParseImage(got.data(), got.size(), &back), QVSTATUS_OK);
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.entries[0].id, 0x0102);
  EXPECT_EQ(back.entries[1].data, Bytes({1, 2, 3}));
  // Character 5 was stored as the single byte 0x80; the parser has to turn it back into the euro
  // sign, not into U+0080.
  EXPECT_EQ(back.header.name[5], u'\u20AC');

  // A record entry has a different shape: 32-bit offset, one attribute byte, three zero bytes, and
  // no type or id. The header attributes are 8 here against 9 for a resource database.
  QVPdbImage rec = VZNewRecordImage("R", QV_CODE("DATA"), QV_CODE("xMqJ"));
  QVPdbImageEntry e;
  e.attributes = 0x40;
  e.data = {9, 8};
  rec.entries.push_back(e);
  want = header({'R'}, 8, QV_CODE("DATA"), QV_CODE("xMqJ"), 1);
  for (int b : {0, 0, 0, 88, 0x40, 0, 0, 0, 0, 0, 9, 8}) want.push_back(uint8_t(b));  // data at 78 + 8 + 2
  ASSERT_TRUE(VZBuildDatabase(rec, &got, &err)) << err;
  EXPECT_EQ(got, want);
  ASSERT_EQ(QVPdbParseImage(got.data(), got.size(), &back), QVSTATUS_OK);
  ASSERT_EQ(back.entries.size(), 1u);
  EXPECT_EQ(back.entries[0].attributes, 0x40);
}

TEST(VzpackEncoders, RefuseWhatTheRuntimeCouldNotRead) {
  std::vector<QVPdbImageEntry> e;
  std::string err;
  VZStringTable big;
  // A block counts its strings in one byte, so 255 is the most it can hold. The 256 ids fail in
  // one block and fit in two, with 128 in each.
  for (uint16_t id = 0; id < 256; ++id) big.strings[id] = {'x'};
  EXPECT_FALSE(VZEncodeStringTables({big}, 1, 0, &e, &err)) << "256 strings in one block";
  EXPECT_TRUE(VZEncodeStringTables({big}, 2, 0, &e, &err)) << err;
  EXPECT_FALSE(VZEncodeStringTables({big}, 0, 0, &e, &err)) << "no blocks";
  // Two blocks from 65534 would need the ids 65534 and 65535, and the second is past the limit.
  EXPECT_FALSE(VZEncodeStringTables({big}, 2, 65534, &e, &err)) << "block ids past 65534";
  QVPdbImage img = VZNewResourceImage("Name", QVRES_QRES, QV_CODE("xMqJ"));
  ASSERT_TRUE(VZAddResource(&img, QVRES_ASTR, 1, {0}, &err));
  // Type and id together are the key, so the second add fails. The image must stay as it was,
  // which the validation after it confirms.
  EXPECT_FALSE(VZAddResource(&img, QVRES_ASTR, 1, {0}, &err));
  EXPECT_TRUE(VZValidateImage(img, &err)) << err;
  // The name field has 32 bytes and one is kept for the closing zero. Too long a name is therefore
  // cut and stays valid, while an empty one is refused.
  QVPdbImage longName = VZNewResourceImage(std::string(40, 'n'), QVRES_QRES, 0);
  EXPECT_TRUE(VZValidateImage(longName, &err)) << "the name is cut to 31";
  QVPdbImage empty = VZNewResourceImage("", QVRES_QRES, 0);
  EXPECT_FALSE(VZValidateImage(empty, &err));
}

TEST(VzpackManifest, BuildsADatabaseTheRuntimeReads) {
  vztest::ScopedTestDirs dirs("vzpack");
  // The manager is shared state: databases an earlier test added would answer lookups here, so it
  // is emptied before use and again after the last lookup.
  QVGetResourceManager()->reset();
  // The manifest names this file as plain "de.json", so the tool has to look for it beside the
  // manifest rather than in the folder the test runs in.
  ASSERT_TRUE(vztest::WriteFile(dirs.root() + "/de.json", R"({"strings": {"20": "Gr\u00fc\u00dfe"}})"));
  ASSERT_TRUE(vztest::WriteFile(dirs.root() + "/m.json", R"({
    "name": "Test-Res", "type": "QRES", "creator": "xMqJ",
    "resources": [
      {"kind": "modes", "modes": [68, 3]},
      {"kind": "remaps", "entries": [{"mode": 68, "type": "aSTR", "id": 30, "to": 31}]},
      {"kind": "stringTables", "blockCount": 3, "firstBlock": 100, "tables": [
        {"language": 1033, "strings": {"20": "hello", "21": "world"}},
        {"language": 1031, "file": "de.json"}]},
      {"kind": "strings", "strings": {"30": "plain", "31": "remapped"}},
      {"kind": "raw", "type": "XTRA", "id": 9, "hex": "01 02 ff"}
    ]})"));
  // Written straight into the install folder, where addSourceDatabases finds it by creator and
  // type without being given a path.
  const std::string out = dirs.installDir() + "/Test-Res.pdb";
  std::string log;
  ASSERT_EQ(RunTool("build " + dirs.root() + "/m.json '" + out + "'", &log), 0) << log;

  CQVResourceManager* m = QVGetResourceManager();
  ASSERT_EQ(m->addSourceDatabases(QV_CODE("xMqJ"), QVRES_QRES), QVSTATUS_OK);
  EXPECT_TRUE(m->hasGraphicsMode(68));
  EXPECT_TRUE(m->hasGraphicsMode(3));
  // String 21 has no German text and does not fall back to the English one. String 30 shows that a
  // remap is tied to its mode: mode 3 reads 30 itself, mode 68 is sent to 31.
  struct Case {
    int16_t mode;
    uint16_t language, id;
    const char* want;
  } cases[] = {{68, 1033, 20, "hello"},
               {68, 1033, 21, "world"},
               {3, 1031, 20,
                "Gr\xC3\xBC\xC3\x9F"
                "e"},
               {3, 1031, 21, "(none)"},
               {3, 1033, 30, "plain"},
               {68, 1033, 30, "remapped"}};
  for (const auto& c : cases) {
    // Has to come before the lookup, which takes no mode or language of its own. A negative answer
    // would mean the pair was not accepted.
    EXPECT_GE(m->setGraphicsModeAndLanguage(c.mode, c.language), 0);
    EXPECT_EQ(Lookup(c.id), c.want) << "mode " << c.mode << " language " << c.language << " id " << c.id;
  }
  // Opened by a lower-case name although the file is Test-Res.pdb, so the match must ignore case.
  // This also reads the raw resource directly, without the manager.
  CQVResourceDatabaseWin32 db;
  ASSERT_EQ(db.open(u"test-res", QV_CODE("xMqJ"), QVRES_QRES, 0, 0), QVSTATUS_OK);
  ASSERT_EQ(db.getResourceSize(QV_CODE("XTRA"), 9), 3);
  EXPECT_EQ(db.getResource(QV_CODE("XTRA"), 9)[2], 0xFF);
  m->reset();

  // Every case supplies just the resources array; the wrapper around it is valid, so the refusal
  // can come from nothing else. The message must name the culprit, such as the resource or block
  // number.
  struct Bad {
    const char* what;
    const char* resources;
    const char* message;
  } bad[] = {
      {"a resource twice",
       R"([{"kind": "strings", "strings": {"1": "a"}}, {"kind": "string", "id": 1, "text": "b"}])", "aSTR 1"},
      {"a header naming a missing block",
       R"([{"kind": "raw", "type": "aSTH", "id": 0, "hex": "0001 00 0001 0409 00 0005"}])", "block 5"},
      {"an unknown kind", R"([{"kind": "sprites?"}])", "unknown kind"},
      {"a 'tSTR' in a 'QRES' database", R"([{"kind": "raw", "type": "tSTR", "id": 800, "hex": "0036"}])",
       "tSTR"},
      {"a text outside Windows-1252", R"([{"kind": "string", "id": 2, "text": "\u2603"}])", "U+2603"},
      {"a mode out of range", R"([{"kind": "modes", "modes": [0]}])", "graphics modes"},
  };
  for (const auto& b : bad) {
    ASSERT_TRUE(vztest::WriteFile(dirs.root() + "/bad.json", std::string(R"({"name": "X", "type": "QRES",
      "creator": "xMqJ", "resources": )") + b.resources + "}"));
    EXPECT_EQ(RunTool("build " + dirs.root() + "/bad.json " + dirs.root() + "/bad.pdb", &log), 1) << b.what;
    EXPECT_NE(log.find(b.message), std::string::npos) << b.what << ": " << log;
    // All cases share this output path, so a file left by one of them would also fail those after
    // it.
    EXPECT_FALSE(QVFileExists(dirs.root() + "/bad.pdb")) << b.what << ": nothing written on an error";
  }
}

TEST(VzpackDump, PrintsEntriesAndFailsOnDamage) {
  vztest::ScopedTestDirs dirs("dump");
  QVPdbImage img = VZNewResourceImage("Dumped", QVRES_QRES, QV_CODE("xMqJ"));
  std::string err;
  ASSERT_TRUE(VZAddResource(&img, QVRES_AGML, 0, VZEncodeAGML({68}), &err));
  // Three entries put the data at 78 + 3 x 10 + 2 = 110. The ten bytes of 'aGML' bring 'aSTR' to
  // 120, and its three bytes bring 'ZZZZ' to 123, which makes a file of 124 bytes.
  ASSERT_TRUE(VZAddResource(&img, QVRES_ASTR, 5, {'h', 'i', 0}, &err));
  ASSERT_TRUE(VZAddResource(&img, QV_CODE("ZZZZ"), 2, {0xAB}, &err));
  const std::string path = dirs.root() + "/d.pdb";
  ASSERT_TRUE(VZWriteDatabase(path, img, &err)) << err;
  std::string out;
  ASSERT_EQ(RunTool("dump " + path, &out), 0) << out;
  for (const char* want :
       {"name \"Dumped\"", "type QRES, creator xMqJ", "3 entries", "[0] aGML 0, 10 bytes at 110", "modes 68",
        "[1] aSTR 5, 3 bytes at 120", "text \"hi\"", "[2] ZZZZ 2", " ab"})
    EXPECT_NE(out.find(want), std::string::npos) << "missing \"" << want << "\" in\n" << out;

  std::string bytes;
  ASSERT_TRUE(vztest::ReadFile(path, &bytes));
  // The cuts follow from that layout: 50 is inside the header, 112 is two bytes into 'aGML'. The
  // last case changes byte 122, the closing zero of 'aSTR', to 1 and leaves the file size alone.
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"cut inside the header", bytes.substr(0, 50), "shorter than the 78-byte header"},
      {"cut inside the data", bytes.substr(0, 112), "damaged"},
      {"bad 'aSTR'", bytes.substr(0, bytes.size() - 2) + "\x01" + bytes.substr(bytes.size() - 1),
       "without its"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(vztest::WriteFile(path, c.file));
    EXPECT_EQ(RunTool("dump " + path, &out), 1) << c.what;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ":\n" << out;
  }
  EXPECT_EQ(RunTool("dump " + dirs.root() + "/missing.pdb", &out), 1);

  // A record database written by the runtime dumps by position.
  CQVRecordDatabaseWin32 rec;
  ASSERT_EQ(rec.create(u"Recs", QV_CODE("xMqJ"), QV_CODE("PUZZ")), QVSTATUS_OK);
  ASSERT_EQ(rec.open(u"Recs", QV_CODE("xMqJ"), QV_CODE("PUZZ"), 0), QVSTATUS_OK);
  uint16_t index;
  // Two bytes go in without a terminator, so the dump must rely on the record's size. The data
  // lies at 78 + 8 + 2 = 88.
  memcpy(rec.newRecord(2, &index), "ok", 2);
  // The dump runs in another process and reads the file, so the record database is closed first.
  ASSERT_EQ(rec.close(), QVSTATUS_OK);
  ASSERT_EQ(RunTool("dump '" + dirs.saveDir() + "/Recs.pdb'", &out), 0) << out;
  for (const char* want : {"record database, type PUZZ", "[0] record attributes 0, 2 bytes at 88", " 6f 6b"})
    EXPECT_NE(out.find(want), std::string::npos) << "missing \"" << want << "\" in\n" << out;
  // A command the tool does not know exits with 2, which sets a wrong call apart from a file that
  // failed, exit code 1.
  EXPECT_EQ(RunTool("frobnicate", &out), 2);
}

TEST(BuiltContent, FirstResourceDatabaseListsEveryModeAndItsStrings) {
  const std::string share = std::string(VZ_BINARY_DIR) + "/share/vantaro-zelvo";
  ASSERT_TRUE(QVFileExists(share + "/Vantaro Zelvo-Resources.pdb")) << "the content target builds it";
  // The header as the runtime expects it: name = file name, attributes 9, data right after the table.
  std::string raw;
  ASSERT_TRUE(vztest::ReadFile(share + "/Vantaro Zelvo-Resources.pdb", &raw));
  // 78 bytes of header and the two zero bytes after the table are the least a database can have;
  // the fixed offsets read below depend on it.
  ASSERT_GE(raw.size(), 80u);
  // The name field is padded with zeros, so reading it as a C string stops at the end of the name.
  EXPECT_EQ(std::string(raw.c_str()), "Vantaro Zelvo-Resources");
  // The length is given because the first byte is zero and would otherwise end the literal at
  // once.
  EXPECT_EQ(raw.substr(32, 2), std::string("\0\x09", 2)) << "attributes";
  EXPECT_EQ(raw.substr(60, 8), "QRESxMqJ");
  const size_t count = size_t(uint8_t(raw[76])) << 8 | uint8_t(raw[77]);
  ASSERT_GE(raw.size(), 80 + 10 * count);
  // The first table entry starts at 78; its offset follows the four-byte type and the two-byte id.
  // The casts to uint8_t keep bytes above 127 from being sign-extended.
  const size_t first = size_t(uint8_t(raw[78 + 6])) << 24 | size_t(uint8_t(raw[78 + 7])) << 16 |
                       size_t(uint8_t(raw[78 + 8])) << 8 | uint8_t(raw[78 + 9]);
  EXPECT_EQ(first, 80 + 10 * count) << "data contiguous from the end of the table";
  std::string dump;
  ASSERT_EQ(RunTool("dump '" + share + "/Vantaro Zelvo-Resources.pdb'", &dump), 0) << dump;
  // The newline after 91 belongs to the check: without it a list with a further mode would pass
  // too.
  for (const char* want :
       {"aGML 0", "modes 67 68 69 70 74 75 90 91\n", "aRIL 1", "0 remaps", "table language 1033 mode 0",
        "800 \"A name needs 1 to 10 letters, digits or marks like ' and . (no slashes), "
        "not starting with a dot or a space.\""})
    EXPECT_NE(dump.find(want), std::string::npos) << "missing \"" << want << "\" in\n" << dump;
  vztest::ScopedTestDirs dirs("built");
  // Points the runtime at the folder the build filled, so the databases loaded next are the built
  // ones and not files made by a test.
  setenv("VZ_INSTALL_DIR", share.c_str(), 1);
  CQVResourceManager* m = QVGetResourceManager();
  m->reset();
  ASSERT_EQ(m->addSourceDatabases(QV_CODE("xMqJ"), QVRES_QRES), QVSTATUS_OK);
  // Every database adds the modes it lists; together they are the eight, in the order the
  // folder listing met them.
  std::vector<int16_t> modes = m->graphicsModes();
  std::sort(modes.begin(), modes.end());
  EXPECT_EQ(modes, (std::vector<int16_t>{67, 68, 69, 70, 74, 75, 90, 91}));
  EXPECT_GE(m->setGraphicsModeAndLanguage(68, 1033), 0);
  // 800 is the message of a name that does not fit; the number list of the same id stays the
  // executable's 'tSTR'.
  EXPECT_EQ(
      Lookup(800),
      "A name needs 1 to 10 letters, digits or marks like ' and . (no slashes), not starting with a dot or a "
      "space.");
  // Type is part of the key, so the text found under 800 as 'aSTR' must not answer for 'tSTR' 800.
  EXPECT_EQ(m->getResource(QVRES_TSTR, 800, false), nullptr)
      << "the number list stays the executable's 'tSTR'";
  m->reset();
}

TEST(VzpackDump, RefusesAHugeRawImageAtItsHeader) {
  // A database holding one raw 'aPLN' of 32767 x 32767 without pixel data: refused at the
  // header, before any picture is made (it once filled 4 GB).
  std::string out;
  EXPECT_EQ(
      RunTool("dump '" + std::string(VZ_SOURCE_DIR) + "/tests/fixtures/found/huge-raw-image.pdb'", &out), 1)
      << out;
  EXPECT_NE(out.find("damaged header"), std::string::npos) << out;
  // The absence of this second message shows that the run stopped at the header and never got as
  // far as the pixel data.
  EXPECT_EQ(out.find("damaged image data"), std::string::npos) << out;
}
