// CQVFHighscores: the service that owns the application's high-score tables: each is read
// from its saved preference block or, failing that, reset from its default string, and all
// are written back at shut-down.
#pragma once

#include <cstdint>

#include "core/qv_highscore.h"
#include "qvf/qvf_object.h"

class CQVFHighscores : public CQVFObject {
 public:
  explicit CQVFHighscores(CQVFObject* parent = nullptr);
  ~CQVFHighscores() override;

  // count tables of entries each; table i's default is string defaultStringId + i.
  [[nodiscard]] QVStatus initialise(uint16_t count, uint16_t entries, uint16_t defaultStringId,
                                    uint16_t alternateIdBase);
  // Writes every table (block 0x6830 + i); the first failure is answered. 0 without tables.
  [[nodiscard]] QVStatus save();
  // save, then frees every table; answers a failed save's status, else 0.
  [[nodiscard]] QVStatus shutdown();
  [[nodiscard]] QVStatus resetAll();
  int16_t getPosition(uint16_t table, uint32_t score);
  [[nodiscard]] int16_t insert(uint16_t table, uint32_t score, const WCHAR* name, uint32_t extra);
  // Entry k (32 bytes) of table t, or null; k must be below the entry count.
  uint8_t* entries(uint16_t table, uint16_t entry);
  void setLowerIsBetter(uint16_t table);
  // The submission code of table t's best score into buffer (21 units), when it beats the
  // default table's best; else null.
  WCHAR* encodeBest(uint16_t table, WCHAR* buffer);

  uint16_t tableCount() const { return m_count; }
  QVHighscoreTable* table(uint16_t t) const { return t < m_count && m_tables ? m_tables[t] : nullptr; }

 private:
  uint16_t m_defaultStringId = 0;
  uint16_t m_alternateIdBase = 0;
  uint16_t m_count = 0;
  uint16_t m_entries = 0;
  QVHighscoreTable** m_tables = nullptr;  // owned, m_count of them
};
