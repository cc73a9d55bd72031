// The download's reply parser: the first byte picks the database the reply is for (bit 0: the
// game of the day), the rest is the reply's body. It is parsed into fresh databases in the save
// folder, which are then read as the game reads them: every game of the pack, the game of the
// day, their puzzles, message and expiry. What a reply stores must hold together: every
// puzzle record is L + 56 bytes with L at most 99 and 52 cells, and every reference a game
// holds points at a stored puzzle of its database.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/qv_startup.h"
#include "core/qv_text.h"
#include "fuzz/fz_support.h"
#include "game/app_questions.h"

namespace {

constexpr uint32_t kCreator = QV_FOURCC('x', 'M', 'q', 'J');

void CheckDatabase(CQuestionDB& db, int index) {
  CQVFRsrcDatabase* d = db.database(index);
  QVResource pct = d->getResource(APP_PUZZ_PCT, 0);
  if (!pct || pct->size() != 2) std::abort();
  const uint16_t puzzles = pct->reader().u16beAt(0);
  for (uint32_t id = 1; id <= puzzles; ++id) {
    QVResource puz = d->getResource(APP_PUZZ_PUZ, uint16_t(id));
    if (!puz) std::abort();  // ids are handed out only to stored puzzles
    QVByteReader r = puz->reader();
    const uint16_t l = r.u16be();
    if (l > CQuestionDB::kCategoryMax || puz->size() != uint32_t(l) + 56) std::abort();
    (void)r.span(l);
    if (r.u16be() != CQuestionDB::kLayoutCells) std::abort();
  }
  QVResource nxt = d->getResource(APP_PUZZ_NXT, 0);
  if (!nxt || nxt->size() != 4) std::abort();
  const uint16_t games = nxt->reader().u16beAt(0);
  for (uint32_t k = 0; k < games; ++k) {
    QVResource gam = d->getResource(APP_PUZZ_GAM, uint16_t(k));
    if (!gam) std::abort();
    QVByteReader r = gam->reader();
    const uint16_t n = r.u16be();
    if (n == 0 || gam->size() != 2u + 4u * n) std::abort();
    for (uint16_t i = 0; i < n; ++i) {
      const uint32_t ref = r.u32be();
      if (((ref & CQuestionDB::kDailyBit) != 0) != (index == CQuestionDB::kDaily)) std::abort();
      if ((ref & 0x7FFF0000u) != 0 || !d->getResource(APP_PUZZ_PUZ, uint16_t(ref & 0xFFFF))) std::abort();
    }
  }
}

void ReadPuzzle(CQuestionDB& db, uint32_t ref) {
  WCHAR layout[CQuestionDB::kLayoutSize + 8], category[CQuestionDB::kCategorySize + 8];
  if (db.getPuzzle(ref, layout, sizeof layout / sizeof layout[0], category,
                   sizeof category / sizeof category[0]) != 0)
    std::abort();
  if (QVStrLenW(layout) > CQuestionDB::kLayoutCells || QVStrLenW(category) > CQuestionDB::kCategoryMax)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  // No server: a bad game of the day cannot be asked for again, and is dropped.
  unsetenv("VZ_PUZZLE_SERVER");
  (void)fz::SaveDir();
  fz::ClearSaveDir();
  g_startupConfig.creatorCode = kCreator;
  CQuestionDB db;
  if (db.open() != 0) return 0;
  const int target = data[0] & 1;
  db.prepareReply(target);
  const uint32_t n = uint32_t(size - 1);
  if (db.parseReply(data + 1, n) > n) std::abort();
  CheckDatabase(db, 0);
  CheckDatabase(db, 1);
  (void)db.hasUnplayedGame();
  (void)db.gotdPlayable();
  (void)db.gotdValid();
  std::unique_ptr<WCHAR[]> alert(db.alertText());
  if (alert && QVStrLenW(alert.get()) > 255) std::abort();
  for (uint32_t g = 0; g < 2; ++g) {
    for (int game = 0; game < 300; ++game) {
      uint8_t newGame = 1;
      int taken = 0;
      for (int32_t ref = db.nextPuzzle(g, &newGame); ref != -1; ref = db.nextPuzzle(g, &newGame)) {
        ReadPuzzle(db, uint32_t(ref));
        if (++taken > CQuestionDB::kReferenceCount) std::abort();
      }
      if (taken == 0) break;
      if (g == 1) break;  // the game of the day is always its game 0
    }
  }
  // What was stored reads back the same after a reopen.
  db.close();
  if (db.open() != 0) std::abort();
  CheckDatabase(db, 0);
  CheckDatabase(db, 1);
  return 0;
}
