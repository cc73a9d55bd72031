// High-score tables: fixed-length lists of (score, name, extra) entries, best first, with a
// default content from the executable's string table, stored as saved preference blocks
// and guarded by a check value of their own. The table is one block of (n + 2) x 32 bytes
// in the little-endian layout it is stored in, read and written through explicit helpers:
//   0 u16 count n, 2 u16 -1, 48 u16 order, 52 u32 check value, 56 u8 table version,
//   57 u8 encoding version (1: entries scrambled when stored), 64 the n 32-byte entries:
//   0 u32 score, 4 name (12 UTF-16 units, at most 11 and a zero), 28 u32 extra value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

struct QVHighscoreTable;

constexpr size_t QVHS_ENTRY_SIZE = 32;
constexpr size_t QVHS_HEADER_SIZE = 64;
constexpr size_t QVHS_NAME_UNITS = 12;
constexpr uint16_t QVHS_PREFS_ID = 0x6830;  // table i is the saved block 0x6830 + i

// A zeroed table of n entries (n >= 1); null when memory runs out or n is 0.
QVHighscoreTable* QVCreateHighscoreTable(uint16_t n, uint16_t order);
[[nodiscard]] QVStatus QVFreeHighscoreTable(QVHighscoreTable* table);
uint16_t QVGetHighscoreCount(const QVHighscoreTable* table);
// The first of the n 32-byte entries.
uint8_t* QVGetHighscoreEntries(QVHighscoreTable* table);
// The whole block and its size, (n + 2) x 32 bytes.
uint8_t* QVHighscoreBytes(QVHighscoreTable* table);
size_t QVHighscoreSize(const QVHighscoreTable* table);

// Fields of one 32-byte entry.
uint32_t QVHighscoreEntryScore(const uint8_t* entry);
uint32_t QVHighscoreEntryExtra(const uint8_t* entry);
// Copies the name (terminated) into 12 units.
void QVHighscoreEntryName(const uint8_t* entry, WCHAR name[QVHS_NAME_UNITS]);

uint16_t QVGetHighscoreOrder(const QVHighscoreTable* table);
void QVSetHighscoreOrder(QVHighscoreTable* table, uint16_t order);
uint32_t QVGetHighscoreChecksum(const QVHighscoreTable* table);
uint8_t QVGetHighscoreTableVersion(const QVHighscoreTable* table);
uint8_t QVGetHighscoreEncoding(const QVHighscoreTable* table);

// The place the score would take (0 = best), or -1 when it does not qualify; a score equal
// to an existing one goes below it.
int16_t QVGetHighscorePosition(const QVHighscoreTable* table, uint32_t score);
// Inserts the score (the last entry drops out); the place, or -1. Names are cut to 11 units.
[[nodiscard]] int16_t QVInsertHighscore(QVHighscoreTable* table, uint32_t score, const WCHAR* name,
                                        uint32_t extra);

// A new table (order 0) from the default string: the count, a line feed, then per entry
// "name,score[,extra]" and a line feed. Null when the string is missing or its count is 0.
QVHighscoreTable* QVGetDefaultHighscoreTable(uint16_t stringId);
// The same from a text (tests and tools).
QVHighscoreTable* QVParseHighscoreTable(const WCHAR* text);
// Copies the default's entries in: 0, -5 without the string, -1 when the counts differ.
[[nodiscard]] QVStatus QVResetHighscoreTable(QVHighscoreTable* table, uint16_t stringId);
// Reads saved block prefId and verifies it; the table changes only when the stored one is
// accepted: -1 missing or of another size or count, -13 check value, -14 version.
[[nodiscard]] QVStatus QVReadHighscoreTable(QVHighscoreTable* table, uint16_t prefId);
// Takes a stored table's size bytes at data in when they are accepted, as the read does: -1
// for another size or count, -13 check value, -14 version; the table is unchanged then.
[[nodiscard]] QVStatus QVAcceptHighscoreBlock(QVHighscoreTable* table, const uint8_t* data, size_t size);
// Writes the table (scrambled when its encoding version is 1) as saved block prefId.
[[nodiscard]] QVStatus QVWriteHighscoreTable(QVHighscoreTable* table, uint16_t prefId);

// The check value over the scores, keyed by the encoding version.
uint32_t QVComputeHighscoreChecksum(const QVHighscoreTable* table);
// Combines the entry area with a keystream from the check value (its own inverse); nothing
// for encoding version 0.
void QVScrambleHighscoreTable(QVHighscoreTable* table);
uint32_t QVMulMod(uint32_t a, uint32_t b, uint32_t m);
uint32_t QVPowMod(uint32_t base, uint32_t exponent, uint32_t m);

// Draws the entries up to the first score of 0 as system text, line i at firstY + i x
// lineHeight: the rank centred at rankX (none when rankX < 0), the name from nameX, the score
// ending at scoreX. Answers 0.
[[nodiscard]] QVStatus QVDrawHighscoreTable(QVHighscoreTable* table, int16_t rankX, int16_t nameX,
                                            int16_t scoreX, int16_t firstY, int16_t lineHeight,
                                            uint8_t colour);

// Shifts the low bits of value into the accumulator, lowest first; counts the 1 bits.
void QVAppendBits(uint32_t value, int bits, uint64_t* accumulator, int* used, int* ones);
// The 5-letter device code (terminated, 6 units).
void QVEncodePlatformCode(WCHAR out[6]);
// The 20-character submission code of a best score (21 units with the terminator). -1, and
// nothing written, for a score of 0.
[[nodiscard]] QVStatus QVEncodeHighscore(WCHAR out[21], uint8_t appId, uint32_t score, uint8_t tableNumber,
                                         uint8_t tableVersion, uint16_t extra);
