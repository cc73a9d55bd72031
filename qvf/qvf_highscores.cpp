// CQVFHighscores (see qvf_highscores.h).
#include "qvf/qvf_highscores.h"

#include <new>

#include "core/qv_checksum.h"

namespace {
const char kSource[] = ".\\qvf_highscores";
}  // namespace

CQVFHighscores::CQVFHighscores(CQVFObject* parent) : CQVFObject(parent) {
  registerKind(QVFKIND_HIGHSCORES, this);
}

CQVFHighscores::~CQVFHighscores() {
  // A destructor has nobody to answer; a failed save was reported through report() already.
  (void)shutdown();
}

QVStatus CQVFHighscores::initialise(uint16_t count, uint16_t entries, uint16_t defaultStringId,
                                    uint16_t alternateIdBase) {
  // Tables held from an earlier initialise are stored before they go; a failure to store them
  // is reported there and does not stop this start.
  (void)shutdown();
  m_tables = new (std::nothrow) QVHighscoreTable*[count]();
  if (!m_tables) return report(kSource, __LINE__, QVSTATUS_NOMEMORY);
  m_defaultStringId = defaultStringId;
  m_alternateIdBase = alternateIdBase;
  m_count = count;
  m_entries = entries;
  for (uint16_t i = 0; i < count; ++i) {
    m_tables[i] = QVCreateHighscoreTable(entries, 0);
    if (!m_tables[i]) return report(kSource, __LINE__, QVSTATUS_NOMEMORY);
  }
  for (uint16_t i = 0; i < count; ++i) {
    // Without a usable default text the table stays empty (every score 0).
    if (QVReadHighscoreTable(m_tables[i], uint16_t(QVHS_PREFS_ID + i)) < 0)
      (void)QVResetHighscoreTable(m_tables[i], uint16_t(defaultStringId + i));
  }
  return QVSTATUS_OK;
}

QVStatus CQVFHighscores::save() {
  for (uint16_t i = 0; m_tables && i < m_count; ++i) {
    if (!m_tables[i]) continue;
    QVStatus st = QVWriteHighscoreTable(m_tables[i], uint16_t(QVHS_PREFS_ID + i));
    if (st < 0) return report(kSource, __LINE__, st);
  }
  return QVSTATUS_OK;
}

QVStatus CQVFHighscores::shutdown() {
  if (!m_tables) return QVSTATUS_OK;
  // The tables are freed either way; a table that could not be stored is the answer.
  const QVStatus saved = save();
  for (uint16_t i = 0; i < m_count; ++i) (void)QVFreeHighscoreTable(m_tables[i]);  // always 0
  delete[] m_tables;
  m_tables = nullptr;
  m_count = 0;
  m_entries = 0;
  return saved;
}

QVStatus CQVFHighscores::resetAll() {
  // A table without a usable default text keeps its scores; resetAll answers 0.
  for (uint16_t i = 0; m_tables && i < m_count; ++i)
    if (m_tables[i]) (void)QVResetHighscoreTable(m_tables[i], uint16_t(m_defaultStringId + i));
  return QVSTATUS_OK;
}

int16_t CQVFHighscores::getPosition(uint16_t t, uint32_t score) {
  QVHighscoreTable* tab = table(t);
  return tab ? QVGetHighscorePosition(tab, score) : int16_t(-1);
}

int16_t CQVFHighscores::insert(uint16_t t, uint32_t score, const WCHAR* name, uint32_t extra) {
  QVHighscoreTable* tab = table(t);
  return tab ? QVInsertHighscore(tab, score, name, extra) : int16_t(-1);
}

uint8_t* CQVFHighscores::entries(uint16_t t, uint16_t entry) {
  QVHighscoreTable* tab = table(t);
  return tab ? QVGetHighscoreEntries(tab) + size_t(entry) * QVHS_ENTRY_SIZE : nullptr;
}

void CQVFHighscores::setLowerIsBetter(uint16_t t) {
  if (QVHighscoreTable* tab = table(t)) QVSetHighscoreOrder(tab, 1);
}

WCHAR* CQVFHighscores::encodeBest(uint16_t t, WCHAR* buffer) {
  QVHighscoreTable* tab = table(t);
  if (!tab || !buffer) return nullptr;
  const uint32_t best = QVHighscoreEntryScore(QVGetHighscoreEntries(tab));
  const uint16_t order = QVGetHighscoreOrder(tab);
  QVHighscoreTable* def = QVGetDefaultHighscoreTable(uint16_t(m_defaultStringId + t));
  if (!def) return nullptr;
  const uint32_t defaultBest = QVHighscoreEntryScore(QVGetHighscoreEntries(def));
  (void)QVFreeHighscoreTable(def);  // always 0; the default is only compared with
  const bool better = order == 0 ? best > defaultBest : best < defaultBest;
  if (!better) return nullptr;
  // A code that cannot be made (a score of 0) gives no text, not the untouched buffer.
  if (QVEncodeHighscore(buffer, uint8_t(QVGetPrimaryAppId()), best, uint8_t(t),
                        QVGetHighscoreTableVersion(tab), 0) < 0)
    return nullptr;
  return buffer;
}
