// The high-score default text ("count\nname,score[,extra]\n..."), read from the bytes as
// UTF-16 units (little-endian pairs) and, for texts a person types, as one byte per unit; a
// table that parses is scrambled and checked, encoded and inserted into.
#include <cstdint>
#include <vector>

#include "core/qv_highscore.h"
#include "fuzz/fz_support.h"

namespace {

void Parse(const std::vector<WCHAR>& text) {
  QVHighscoreTable* t = QVParseHighscoreTable(text.data());
  if (!t) return;
  uint32_t sum = 0;
  WCHAR name[QVHS_NAME_UNITS];
  uint8_t* entries = QVGetHighscoreEntries(t);
  for (uint16_t i = 0; entries && i < QVGetHighscoreCount(t); ++i) {
    const uint8_t* e = entries + size_t(i) * QVHS_ENTRY_SIZE;
    sum += QVHighscoreEntryScore(e) + QVHighscoreEntryExtra(e);
    QVHighscoreEntryName(e, name);
  }
  fz::Keep(sum);
  (void)QVComputeHighscoreChecksum(t);
  (void)QVGetHighscorePosition(t, 1234);
  (void)QVInsertHighscore(t, 4321, u"Fuzz", 7);
  (void)QVFreeHighscoreTable(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  std::vector<WCHAR> wide;
  for (size_t i = 0; i + 1 < size; i += 2) wide.push_back(WCHAR(data[i] | data[i + 1] << 8));
  wide.push_back(0);
  Parse(wide);
  std::vector<WCHAR> narrow(data, data + size);
  narrow.push_back(0);
  Parse(narrow);
  return 0;
}
