// Every reader of stored resources and blocks, handed its bytes cut at every length below
// the full size (each cut copied into an allocation of exactly that length, so the address
// sanitizer sees any read past it) and with its length fields at their maximum, answers a
// status and reads nothing outside the bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "core/qv_app.h"
#include "core/qv_database_format.h"
#include "core/qv_highscore.h"
#include "core/qv_resource.h"
#include "core/qv_strings.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A reader run on (data, size): the status it answers for the whole bytes, and for a cut of
// a given length.
struct ReaderCase {
  const char* what;
  Bytes full;
  std::function<QVStatus(const uint8_t* data, size_t size)> run;
  QVStatus whole;
  std::function<QVStatus(size_t length)> expectCut;
};

// The bytes copied into an allocation of exactly their length.
std::unique_ptr<uint8_t[]> Exact(const Bytes& b, size_t n) {
  std::unique_ptr<uint8_t[]> p(new uint8_t[n]);
  if (n) std::memcpy(p.get(), b.data(), n);
  return p;
}

Bytes RemapList(int16_t count, int16_t entrySize, int entries) {
  QVByteWriter w;
  w.u16be(0);
  w.u16be(uint16_t(count));
  w.u16be(uint16_t(entrySize));
  for (int i = 0; i < entries; ++i) {
    w.u16be(68);                             // mode
    w.u32be(QV_FOURCC('a', 'P', 'L', 'N'));  // type
    w.u16be(0);                              // any language
    w.u16be(uint16_t(10 + i));               // id
    w.u16be(uint16_t(100 + i));              // replacement
    w.zeros(size_t(entrySize > 12 ? entrySize - 12 : 0));
  }
  return w.buffer();
}

// Two tables: German mode 5 (scores nothing for French mode 68), then French mode 68.
Bytes StringTables(uint16_t blocks, uint16_t tables) {
  QVByteWriter w;
  w.u16be(blocks);
  w.u8(0);
  w.u16be(tables);
  w.u16be(1031);
  w.u8(5);
  w.u16be(9);
  w.u16be(1036);
  w.u8(68);
  w.u16be(2);
  return w.buffer();
}

// A block of three texts; id 30 is the last, its text ending the block.
Bytes StringBlock(uint8_t count, uint16_t lastOffset, uint16_t lastLength) {
  QVByteWriter w;
  w.u8(count);
  const char* texts[] = {"ten", "twenty", "thirty"};
  uint16_t offset = 1 + 3 * 6;
  for (int i = 0; i < 3; ++i) {
    const uint16_t length = uint16_t(std::strlen(texts[i]));
    w.u16be(uint16_t(10 * (i + 1)));
    w.u16be(i == 2 && lastOffset ? lastOffset : offset);
    w.u16be(i == 2 && lastLength ? lastLength : length);
    offset = uint16_t(offset + length);
  }
  for (const char* t : texts) w.bytes(t, std::strlen(t));
  return w.buffer();
}

Bytes Database(uint16_t countField) {
  QVPdbImage img;
  img.resource = true;
  img.header.attributes = QVPDB_ATTRIBUTES_RESOURCE;
  img.header.type = QV_FOURCC('Q', 'R', 'E', 'S');
  for (uint16_t id = 1; id <= 3; ++id) {
    QVPdbImageEntry e;
    e.type = QV_FOURCC('a', 'S', 'T', 'R');
    e.id = id;
    e.data.assign(size_t(id) * 3, uint8_t('a' + id));
    img.entries.push_back(e);
  }
  Bytes out;
  EXPECT_EQ(QVPdbBuildImage(img, &out), QVSTATUS_OK);
  if (countField != 3) QVPutU16BE(out.data() + 76, countField);
  return out;
}

// The offset of the last entry of a resource database image (its table's last offset).
size_t LastEntryOffset(const Bytes& db) {
  QVByteReader r(db.data(), db.size());
  const uint16_t n = r.u16beAt(76);
  return r.u32beAt(QVPDB_HEADER_SIZE + size_t(n - 1) * QVPDB_RESOURCE_ENTRY_SIZE + 6);
}

Bytes HighscoreBlock(QVHighscoreTable* t) {
  return Bytes(QVHighscoreBytes(t), QVHighscoreBytes(t) + QVHighscoreSize(t));
}

QVStatus WideTextStatus(uint32_t type, const uint8_t* data, size_t size) {
  CQVResourceHandle h(nullptr, type, 1, data, uint32_t(size));
  const WCHAR* t = h.wideText();
  if (!t) return QVSTATUS_FAILED;
  const size_t units = type == QVRES_TSTR ? size / 2 : size;
  return h.textLength() <= units ? QVSTATUS_OK : QVSTATUS_FAILED;
}

}  // namespace

TEST(ReaderBounds, CutAtEveryLengthOrWithLengthsAtTheirMaximumAnswersAStatus) {
  QVHighscoreTable* table = QVCreateHighscoreTable(3, 0);
  ASSERT_NE(table, nullptr);
  ASSERT_GE(QVInsertHighscore(table, 500, u"Ann", 1), 0);
  ASSERT_GE(QVInsertHighscore(table, 300, u"Bo", 2), 0);
  const Bytes scores = HighscoreBlock(table);
  Bytes scoresCountAtMaximum = scores;
  QVPutU16LE(scoresCountAtMaximum.data(), 0xFFFF);

  auto remap = [](const uint8_t* d, size_t n) {
    std::vector<QVResourceRemap> out;
    const QVStatus st = QVReadRemapList(d, n, 68, 1033, &out);
    return st == QVSTATUS_OK && out.size() != 2 ? QVStatus(QVSTATUS_FAILED) : st;
  };
  auto modes = [](const uint8_t* d, size_t n) {
    std::vector<int16_t> out;
    return QVReadModeList(d, n, &out);
  };
  auto table68 = [](const uint8_t* d, size_t n) {
    uint16_t blocks = 0, first = 0;
    const QVStatus st = QVChooseStringTable(d, n, 1036, 68, &blocks, &first);
    return st == QVSTATUS_OK && first != 2 ? QVStatus(QVSTATUS_FAILED) : st;
  };
  auto text30 = [](const uint8_t* d, size_t n) {
    uint32_t offset = 0, length = 0;
    const QVStatus st = QVFindStringInBlock(d, n, 30, &offset, &length);
    return st == QVSTATUS_OK && length != 6 ? QVStatus(QVSTATUS_FAILED) : st;
  };
  auto database = [](const uint8_t* d, size_t n) {
    QVPdbImage img;
    return QVPdbParseImage(d, n, &img);
  };
  auto highscores = [&](const uint8_t* d, size_t n) {
    QVHighscoreTable* t = QVCreateHighscoreTable(3, 0);
    const QVStatus st = QVAcceptHighscoreBlock(t, d, n);
    (void)QVFreeHighscoreTable(t);
    return st;
  };
  auto always = [](QVStatus st) { return [st](size_t) { return st; }; };
  const Bytes db = Database(3);
  const size_t lastEntry = LastEntryOffset(db);
  Bytes dbOffsetAtMaximum = db;
  QVPutU32BE(dbOffsetAtMaximum.data() + QVPDB_HEADER_SIZE + 2 * QVPDB_RESOURCE_ENTRY_SIZE + 6, 0xFFFFFFFFu);

  const ReaderCase cases[] = {
      {"aRIL", RemapList(2, 14, 2), remap, QVSTATUS_OK, always(QVSTATUS_NODATA)},
      {"aRIL count and entry size at their maximum", RemapList(0x7FFF, 0x7FFF, 0), remap, QVSTATUS_NODATA,
       always(QVSTATUS_NODATA)},
      {"aRIL count negative", RemapList(-1, 12, 1), remap, QVSTATUS_NODATA, always(QVSTATUS_NODATA)},
      {"aGML", Bytes{0, 68, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0}, modes, QVSTATUS_OK,
       [](size_t n) { return n % 10 == 0 ? QVSTATUS_OK : QVSTATUS_NODATA; }},
      // A cut table is not read: the German one before it does not fit French in mode 68.
      {"aSTH", StringTables(4, 2), table68, QVSTATUS_OK,
       [](size_t n) { return n < 5 ? QVSTATUS_NODATA : QVSTATUS_NOTFOUND; }},
      {"aSTH counts at their maximum", StringTables(0xFFFF, 0xFFFF), table68, QVSTATUS_OK,
       [](size_t n) { return n < 5 ? QVSTATUS_NODATA : QVSTATUS_NOTFOUND; }},
      {"aSTB", StringBlock(3, 0, 0), text30, QVSTATUS_OK, always(QVSTATUS_NODATA)},
      {"aSTB count at its maximum", StringBlock(255, 0, 0), text30, QVSTATUS_NODATA, always(QVSTATUS_NODATA)},
      {"aSTB offset and length at their maximum", StringBlock(3, 0xFFFF, 0xFFFF), text30, QVSTATUS_NODATA,
       always(QVSTATUS_NODATA)},
      // Texts answer what the bytes hold: every cut is a shorter text.
      {"tSTR text", Bytes{0, 'h', 0, 'i', 0x20, 0xAC},
       [](const uint8_t* d, size_t n) { return WideTextStatus(QVRES_TSTR, d, n); }, QVSTATUS_OK,
       always(QVSTATUS_OK)},
      {"aSTR text without its zero", Bytes{'h', 'e', 'l', 'l', 'o'},
       [](const uint8_t* d, size_t n) { return WideTextStatus(QVRES_ASTR, d, n); }, QVSTATUS_OK,
       always(QVSTATUS_OK)},
      // A cut inside the last entry's data leaves a shorter last entry, as a file's length does.
      {"database", db, database, QVSTATUS_OK,
       [&](size_t n) { return n < lastEntry ? QVSTATUS_FAILED : QVSTATUS_OK; }},
      {"database count at its maximum", Database(0xFFFF), database, QVSTATUS_FAILED, always(QVSTATUS_FAILED)},
      {"database offset at its maximum", dbOffsetAtMaximum, database, QVSTATUS_FAILED,
       always(QVSTATUS_FAILED)},
      {"high scores", scores, highscores, QVSTATUS_OK, always(QVSTATUS_FAILED)},
      {"high scores count at its maximum", scoresCountAtMaximum, highscores, QVSTATUS_FAILED,
       always(QVSTATUS_FAILED)},
  };
  for (const ReaderCase& c : cases) {
    auto whole = Exact(c.full, c.full.size());
    EXPECT_EQ(c.run(whole.get(), c.full.size()), c.whole) << c.what << ": whole";
    for (size_t n = 0; n < c.full.size(); ++n) {
      auto cut = Exact(c.full, n);
      EXPECT_EQ(c.run(cut.get(), n), c.expectCut(n)) << c.what << ": cut at " << n;
    }
  }
  (void)QVFreeHighscoreTable(table);
}
