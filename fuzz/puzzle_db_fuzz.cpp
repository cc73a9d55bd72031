// The puzzle database as the game reads it: the input is a list of records, each a selector
// byte (bit 7 the game of the day's database, the rest picks 'aNXT', 'aPCT', 'aPUZ', 'aGAM',
// 'aALT' or 'aEXP'), an id byte, a length byte and that many bytes. They are written as the two
// 'PUZZ' databases of the save folder, and the game then opens them and plays: new games from
// both until none is left, every reference and a few ids besides read into the game form's
// buffers, the game of the day's expiry and message. Every text must stay terminated within
// its buffer: a layout of at most 52 cells, a category of at most 99 units.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/qv_startup.h"
#include "core/qv_text.h"
#include "fuzz/fz_support.h"
#include "game/app_questions.h"
#include "qvf/qvf_database_rsrc.h"

namespace {

constexpr uint32_t kCreator = QV_FOURCC('x', 'M', 'q', 'J');
const uint32_t kTypes[] = {APP_PUZZ_NXT, APP_PUZZ_PCT, APP_PUZZ_PUZ,
                           APP_PUZZ_GAM, APP_PUZZ_ALT, APP_PUZZ_EXP};

struct Entry {
  uint32_t type;
  uint16_t id;
  std::vector<uint8_t> bytes;
};

void WriteDatabase(const char16_t* name, const std::vector<Entry>& entries) {
  CQVFRsrcDatabase db;
  if (db.create(name, kCreator, APP_PUZZ_TYPE) != QVSTATUS_OK) return;
  if (db.open(name, kCreator, APP_PUZZ_TYPE, 0) != QVSTATUS_OK) return;
  for (const Entry& e : entries) (void)db.addResource(e.type, e.id, uint32_t(e.bytes.size()), e.bytes.data());
  (void)db.close();
}

// Reads one reference into buffers a little larger than the game's, so a text that ran past
// its limit shows.
void ReadPuzzle(CQuestionDB& db, uint32_t ref) {
  WCHAR layout[CQuestionDB::kLayoutSize + 8], category[CQuestionDB::kCategorySize + 8];
  if (db.getPuzzle(ref, layout, sizeof layout / sizeof layout[0], category,
                   sizeof category / sizeof category[0]) != 0)
    std::abort();
  if (QVStrLenW(layout) > CQuestionDB::kLayoutCells || QVStrLenW(category) > CQuestionDB::kCategoryMax)
    std::abort();
  WCHAR small[3], tiny[1];
  if (db.getPuzzle(ref, small, 3, tiny, 1) != 0 || QVStrLenW(small) > 2 || tiny[0] != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x10000) return 0;
  std::vector<Entry> packs, daily;
  for (size_t at = 0; at + 3 <= size;) {
    const uint8_t select = data[at], id = data[at + 1], n = data[at + 2];
    at += 3;
    const size_t take = n < size - at ? n : size - at;
    Entry e{kTypes[(select & 0x7F) % 6], id, std::vector<uint8_t>(data + at, data + at + take)};
    at += take;
    (select & 0x80 ? daily : packs).push_back(std::move(e));
  }
  (void)fz::SaveDir();
  fz::ClearSaveDir();
  g_startupConfig.creatorCode = kCreator;
  WriteDatabase(u"xMqJ-Puzzles", packs);
  WriteDatabase(u"xMqJ-GOTD", daily);

  CQuestionDB db;
  if (db.open() != 0) return 0;
  for (uint32_t g = 0; g < 2; ++g) {
    // At most 256 games (an id byte's worth) and six references each, then none.
    for (int game = 0; game < 258; ++game) {
      uint8_t newGame = 1;
      int taken = 0;
      for (int32_t ref = db.nextPuzzle(g, &newGame); ref != -1; ref = db.nextPuzzle(g, &newGame)) {
        if (++taken > CQuestionDB::kReferenceCount) std::abort();
        ReadPuzzle(db, uint32_t(ref));
      }
      if (taken == 0 && g == 0) break;
      if (g == 1) break;  // the game of the day is always its game 0
    }
  }
  for (uint32_t id = 0; id < 8; ++id) {
    ReadPuzzle(db, id);
    ReadPuzzle(db, CQuestionDB::kDailyBit | id);
  }
  (void)db.gotdValid();
  std::unique_ptr<WCHAR[]> alert(db.alertText());
  if (alert && QVStrLenW(alert.get()) > 255) std::abort();
  db.rewind();
  db.close();
  return 0;
}
