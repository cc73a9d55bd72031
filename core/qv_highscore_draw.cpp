// Drawing a high-score table as lines of system text (rank, name, score).
#include "base/qv_bytes.h"
#include "core/qv_font.h"
#include "core/qv_highscore.h"

QVStatus QVDrawHighscoreTable(QVHighscoreTable* table, int16_t rankX, int16_t nameX, int16_t scoreX,
                              int16_t firstY, int16_t lineHeight, uint8_t colour) {
  if (!table) return QVSTATUS_OK;
  const uint16_t n = QVGetHighscoreCount(table);
  const QVByteReader bytes(QVHighscoreBytes(table), QVHighscoreSize(table));
  for (uint16_t i = 0; i < n; ++i) {
    QVByteReader entry = bytes.sub(QVHS_HEADER_SIZE + size_t(i) * QVHS_ENTRY_SIZE, QVHS_ENTRY_SIZE);
    const uint8_t* e = entry.span(QVHS_ENTRY_SIZE);  // the entry's 32 bytes
    if (!e) break;
    const uint32_t score = QVHighscoreEntryScore(e);
    if (score == 0) break;  // the table's used part ends at the first empty score
    const int16_t y = int16_t(firstY + i * lineHeight);
    WCHAR text[16];
    if (rankX >= 0) {
      unsigned rank = i + 1u, k = 0;
      WCHAR digits[8];
      do digits[k++] = WCHAR(u'0' + rank % 10);
      while ((rank /= 10) && k < 7);
      for (unsigned j = 0; j < k; ++j) text[j] = digits[k - 1 - j];
      text[k] = 0;
      (void)QVDrawText(text, rankX, y, QVALIGN_CENTRE, colour);  // drawing answers 0 (see the loop's end)
    }
    WCHAR name[QVHS_NAME_UNITS];
    QVHighscoreEntryName(e, name);
    (void)QVDrawText(name, nameX, y, QVALIGN_LEFT, colour);
    uint32_t v = score;
    unsigned k = 0;
    WCHAR digits[12];
    do digits[k++] = WCHAR(u'0' + v % 10);
    while ((v /= 10) && k < 11);
    for (unsigned j = 0; j < k; ++j) text[j] = digits[k - 1 - j];
    text[k] = 0;
    // A text fails only without a drawing surface; the table is drawn as far as it goes and
    // answers 0 like every drawing call.
    (void)QVDrawText(text, scoreX, y, QVALIGN_RIGHT, colour);
  }
  return QVSTATUS_OK;
}
