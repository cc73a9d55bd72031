// High-score tables (see qv_highscore.h). A stored table is read into a scratch block and
// taken only when its size, count, check value and versions all hold.
#include "core/qv_highscore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "core/qv_app.h"
#include "core/qv_prefs.h"
#include "core/qv_strings.h"
#include "core/qv_system.h"

// Holds each score table as one byte block, a header followed by fixed-size little-endian entries,
// so the memory layout is also the stored layout. Tables start empty or are parsed from a default
// string; inserting keeps the ranking and renews the check value. Writing scrambles a copy with a
// stream seeded by that value, which must therefore be current; reading reverses this and replaces
// the table's bytes whole. Separately from the tables, a score can be packed into a 20-character
// code.
struct QVHighscoreTable {
  std::vector<uint8_t> bytes;
};

namespace {

// Byte offsets in the header. Scrambling starts after the header, so the count, the encoding and
// the check value that seeds the stream can be read before unscrambling.
constexpr size_t kCount = 0, kMinusOne = 2, kOrder = 48, kCheck = 52, kTableVersion = 56, kEncoding = 57;
constexpr int kDefaultUnits = 256;  // the default string: at most 255 characters
constexpr uint16_t kMaxDefaultCount = 255;

// The keyed check value: the scores mixed in order, then raised to a fixed power modulo a
// prime below 2^30 (so the value also fits the 30 bits of six code letters).
constexpr uint32_t kModulus = 1073741789u;
// 65537 is prime and does not divide kModulus - 1, so raising to it maps the values below kModulus
// one to one.
constexpr uint32_t kExponent = 65537u;
constexpr uint32_t kMixStart = 0x2F6B9A13u;
constexpr uint32_t kMixMultiplier = 0x01000193u;

// 32 symbols, one for each 5-bit value: A is 0, Z is 23, 2 is 24 and 9 is 31.
const char16_t kLetters[33] = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

uint8_t* Entry(QVHighscoreTable* t, size_t i) {
  return t->bytes.data() + QVHS_HEADER_SIZE + i * QVHS_ENTRY_SIZE;
}
const uint8_t* Entry(const QVHighscoreTable* t, size_t i) {
  return t->bytes.data() + QVHS_HEADER_SIZE + i * QVHS_ENTRY_SIZE;
}

// The table's own bytes, (n + 2) x 32 of them.
QVByteReader View(const QVHighscoreTable* t) { return QVByteReader(t->bytes.data(), t->bytes.size()); }

// A tie is not better, so an equal score ranks below those already there. Any order other than 0
// puts low scores first.
bool Better(uint16_t order, uint32_t a, uint32_t b) { return order == 0 ? a > b : a < b; }

// The check value of the n entries of block (the whole table's bytes); entries the block
// does not hold count as 0 (a caller checks the size first).
uint32_t ChecksumOf(QVByteReader block, uint16_t n, uint8_t encoding) {
  uint32_t h = kMixStart ^ (uint32_t(encoding) * 0x9E3779B9u);
  for (uint16_t i = 0; i < n; ++i) {
    // Only the score of an entry is mixed in; its name and extra value can change without renewing
    // the check value.
    h ^= block.u32leAt(QVHS_HEADER_SIZE + size_t(i) * QVHS_ENTRY_SIZE);
    h *= kMixMultiplier;
    h = (h << 7 | h >> 25) + i;
  }
  return QVPowMod(h % kModulus, kExponent, kModulus);
}

// Scrambles (or unscrambles) the n entries of a whole table's bytes in place, never past
// its end.
void Scramble(std::vector<uint8_t>* block, uint16_t n) {
  // XOR with the same stream undoes itself, so one routine serves both directions. A block whose
  // encoding is not 1 is left as it is.
  QVByteReader r(block->data(), block->size());
  if (r.u8At(kEncoding) != 1) return;
  uint32_t x = r.u32leAt(kCheck) ^ 0xA5C3E10Fu;
  if (!r.ok() || block->size() < QVHS_HEADER_SIZE) return;
  // The shifts below turn zero into zero, and such a stream would change nothing.
  if (x == 0) x = 0x6D2B79F5u;
  const size_t end = std::min(block->size(), QVHS_HEADER_SIZE + size_t(n) * QVHS_ENTRY_SIZE);
  for (size_t i = QVHS_HEADER_SIZE; i < end; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    (*block)[i] ^= uint8_t(x >> 11);
  }
}

uint32_t ParseNumber(const std::u16string& s) {
  uint64_t v = 0;
  size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  // Stops at the first non-digit: "12,7" gives 12, and text without leading digits gives 0.
  // Clamping at each digit also keeps a long run of digits from overflowing v.
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    v = v * 10 + (s[i] - u'0');
    if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
  }
  return uint32_t(v);
}

void SetName(uint8_t* entry, const WCHAR* name) {
  size_t i = 0;
  for (; name && i < QVHS_NAME_UNITS - 1 && name[i]; ++i) QVPutU16LE(entry + 4 + 2 * i, name[i]);
  // Clears the rest of the field, so no tail of a longer earlier name remains and the last unit is
  // a terminator.
  for (; i < QVHS_NAME_UNITS; ++i) QVPutU16LE(entry + 4 + 2 * i, 0);
}

}  // namespace

QVHighscoreTable* QVCreateHighscoreTable(uint16_t n, uint16_t order) {
  if (n == 0) return nullptr;
  QVHighscoreTable* t = new (std::nothrow) QVHighscoreTable;
  if (!t) return nullptr;
  t->bytes.assign((size_t(n) + 2) * QVHS_ENTRY_SIZE, 0);
  uint8_t* b = t->bytes.data();
  QVPutU16LE(b + kCount, n);
  QVPutU16LE(b + kMinusOne, 0xFFFF);
  QVPutU16LE(b + kOrder, order);
  b[kTableVersion] = g_startupConfig.highscoreTableVersion;
  // Encoding 0 keeps the table plain when written; QVResetHighscoreTable switches it to 1. The
  // check field stays 0 until an insert or a reset computes it.
  b[kEncoding] = 0;
  return t;
}

QVStatus QVFreeHighscoreTable(QVHighscoreTable* table) {
  delete table;
  return QVSTATUS_OK;
}

uint16_t QVGetHighscoreCount(const QVHighscoreTable* t) { return t ? View(t).u16leAt(kCount) : 0; }
// Points into the table's block, so it goes stale once QVAcceptHighscoreBlock takes a stored one.
// Scores changed through it do not renew the check value.
uint8_t* QVGetHighscoreEntries(QVHighscoreTable* t) { return t ? Entry(t, 0) : nullptr; }
uint8_t* QVHighscoreBytes(QVHighscoreTable* t) { return t ? t->bytes.data() : nullptr; }
size_t QVHighscoreSize(const QVHighscoreTable* t) { return t ? t->bytes.size() : 0; }

uint32_t QVHighscoreEntryScore(const uint8_t* e) { return QVUncheckedU32LE(e); }
uint32_t QVHighscoreEntryExtra(const uint8_t* e) { return QVUncheckedU32LE(e + 28); }
void QVHighscoreEntryName(const uint8_t* e, WCHAR name[QVHS_NAME_UNITS]) {
  for (size_t i = 0; i < QVHS_NAME_UNITS; ++i) name[i] = QVUncheckedU16LE(e + 4 + 2 * i);
  // An accepted block's names are not checked, so one may arrive without a terminator.
  name[QVHS_NAME_UNITS - 1] = 0;
}

uint16_t QVGetHighscoreOrder(const QVHighscoreTable* t) { return View(t).u16leAt(kOrder); }
void QVSetHighscoreOrder(QVHighscoreTable* t, uint16_t order) { QVPutU16LE(t->bytes.data() + kOrder, order); }
uint32_t QVGetHighscoreChecksum(const QVHighscoreTable* t) { return View(t).u32leAt(kCheck); }
uint8_t QVGetHighscoreTableVersion(const QVHighscoreTable* t) { return t->bytes[kTableVersion]; }
uint8_t QVGetHighscoreEncoding(const QVHighscoreTable* t) { return t->bytes[kEncoding]; }

uint32_t QVMulMod(uint32_t a, uint32_t b, uint32_t m) { return uint32_t((uint64_t(a) * b) % m); }

uint32_t QVPowMod(uint32_t base, uint32_t exponent, uint32_t m) {
  uint32_t result = 1 % m;
  base %= m;
  // Square and multiply, lowest exponent bit first. For 3 to the 5th modulo 7, result becomes 3
  // while base goes 3, 2, 4; the last bit then gives 3 x 4 mod 7 = 5.
  while (exponent) {
    if (exponent & 1) result = QVMulMod(result, base, m);
    base = QVMulMod(base, base, m);
    exponent >>= 1;
  }
  return result;
}

uint32_t QVComputeHighscoreChecksum(const QVHighscoreTable* t) {
  return ChecksumOf(QVByteReader(t->bytes.data(), t->bytes.size()), QVGetHighscoreCount(t),
                    t->bytes[kEncoding]);
}

void QVScrambleHighscoreTable(QVHighscoreTable* t) { Scramble(&t->bytes, QVGetHighscoreCount(t)); }

int16_t QVGetHighscorePosition(const QVHighscoreTable* t, uint32_t score) {
  if (!t) return -1;
  const uint16_t n = QVGetHighscoreCount(t);
  const uint16_t order = QVGetHighscoreOrder(t);
  // The last entry decides whether the score ranks at all. The scan then climbs past worse
  // entries, which needs a sorted table: with 90, 70, 70, 50, a new 70 beats 50, stops at index 2
  // and returns 3.
  if (!Better(order, score, QVHighscoreEntryScore(Entry(t, n - 1)))) return -1;
  for (int i = int(n) - 2; i >= 0; --i) {
    const uint32_t s = QVHighscoreEntryScore(Entry(t, size_t(i)));
    if (!Better(order, score, s)) return int16_t(i + 1);  // s is at least as good
  }
  return 0;
}

int16_t QVInsertHighscore(QVHighscoreTable* t, uint32_t score, const WCHAR* name, uint32_t extra) {
  if (!t) return -1;
  const int16_t p = QVGetHighscorePosition(t, score);
  if (p < 0) return -1;
  const uint16_t n = QVGetHighscoreCount(t);
  // Makes room by dropping the last entry: with n = 5 and p = 2, entries 2 and 3 move to 3 and 4.
  // The ranges overlap, hence memmove.
  if (p < n - 1)
    std::memmove(Entry(t, size_t(p) + 1), Entry(t, size_t(p)), (n - 1 - size_t(p)) * QVHS_ENTRY_SIZE);
  uint8_t* e = Entry(t, size_t(p));
  QVPutU32LE(e, score);
  QVPutU32LE(e + 28, extra);
  QVPutU32LE(t->bytes.data() + kCheck, QVComputeHighscoreChecksum(t));
  SetName(e, name);
  return p;
}

QVHighscoreTable* QVParseHighscoreTable(const WCHAR* text) {
  if (!text) return nullptr;
  std::u16string s(text);
  size_t line = s.find(u'\n');
  if (line == std::u16string::npos) return nullptr;
  // A first line of 2, then the lines Ace,900,3 and Bee,400, gives two entries, the second with
  // extra 0. Missing lines stay zero and surplus ones are ignored. Nothing is sorted here, so the
  // text must list the highest score first.
  const uint32_t count = ParseNumber(s.substr(0, line));
  if (count == 0 || count > kMaxDefaultCount) return nullptr;
  QVHighscoreTable* t = QVCreateHighscoreTable(uint16_t(count), 0);
  if (!t) return nullptr;
  size_t pos = line + 1;
  for (uint16_t i = 0; i < count && pos < s.size(); ++i) {
    size_t end = s.find(u'\n', pos);
    if (end == std::u16string::npos) end = s.size();
    std::u16string entry = s.substr(pos, end - pos);
    pos = end + 1;
    size_t comma = entry.find(u',');
    std::u16string name = entry.substr(0, comma);
    std::u16string rest = comma == std::u16string::npos ? std::u16string() : entry.substr(comma + 1);
    uint8_t* e = Entry(t, i);
    SetName(e, name.c_str());
    QVPutU32LE(e, ParseNumber(rest));
    size_t second = rest.find(u',');
    QVPutU32LE(e + 28, second == std::u16string::npos ? 0 : ParseNumber(rest.substr(second + 1)));
  }
  return t;
}

QVHighscoreTable* QVGetDefaultHighscoreTable(uint16_t stringId) {
  WCHAR text[kDefaultUnits];
  if (QVLoadExecutableString(stringId, text, kDefaultUnits) <= 0) return nullptr;
  return QVParseHighscoreTable(text);
}

QVStatus QVResetHighscoreTable(QVHighscoreTable* t, uint16_t stringId) {
  if (!t) return QVSTATUS_FAILED;
  QVHighscoreTable* d = QVGetDefaultHighscoreTable(stringId);
  if (!d) return QVSTATUS_NOTFOUND;
  QVStatus st = QVSTATUS_FAILED;
  const uint16_t n = QVGetHighscoreCount(t);
  if (QVGetHighscoreCount(d) == n) {
    std::memcpy(Entry(t, 0), Entry(d, 0), size_t(n) * QVHS_ENTRY_SIZE);
    t->bytes[kTableVersion] = d->bytes[kTableVersion];
    // Set before the check value is computed, because the encoding is mixed into it.
    t->bytes[kEncoding] = 1;
    QVPutU32LE(t->bytes.data() + kCheck, QVComputeHighscoreChecksum(t));
    st = QVSTATUS_OK;
  }
  (void)QVFreeHighscoreTable(d);  // always 0
  return st;
}

QVStatus QVAcceptHighscoreBlock(QVHighscoreTable* t, const uint8_t* data, size_t size) {
  if (!t || (size && !data)) return QVSTATUS_FAILED;
  QVByteReader stored(data, size);
  // The stored block must be the table's size and count: the count sizes everything else.
  if (size != t->bytes.size()) return QVSTATUS_FAILED;
  const uint16_t n = QVGetHighscoreCount(t);
  if (stored.u16leAt(kCount) != n || !stored.ok()) return QVSTATUS_FAILED;
  std::vector<uint8_t> scratch(data, data + size);
  Scramble(&scratch, n);
  QVByteReader plain(scratch.data(), scratch.size());
  const uint8_t encoding = plain.u8At(kEncoding);
  const uint8_t version = plain.u8At(kTableVersion);
  if (ChecksumOf(plain, n, encoding) != plain.u32leAt(kCheck) || !plain.ok()) return QVSTATUS_BADCHECKSUM;
  if (version != g_startupConfig.highscoreTableVersion || encoding < g_startupConfig.highscoreEncodingVersion)
    return QVSTATUS_BADVERSION;
  // Takes the header too, so the stored order replaces the one the table had.
  t->bytes = std::move(scratch);
  return QVSTATUS_OK;
}

QVStatus QVReadHighscoreTable(QVHighscoreTable* t, uint16_t prefId) {
  if (!t) return QVSTATUS_FAILED;
  std::vector<uint8_t> stored(t->bytes.size());
  QVStatus st = QVReadCheckedPreferences(prefId, 1, stored.data(), uint32_t(stored.size()), 0);
  if (st < 0) return st;
  return QVAcceptHighscoreBlock(t, stored.data(), stored.size());
}

QVStatus QVWriteHighscoreTable(QVHighscoreTable* t, uint16_t prefId) {
  if (!t) return QVSTATUS_FAILED;
  std::vector<uint8_t> stored(t->bytes);  // the table in memory stays plain
  Scramble(&stored, QVGetHighscoreCount(t));
  return QVWriteCheckedPreferences(prefId, 1, stored.data(), uint32_t(stored.size()), 0);
}

// ---- Submission code --------------------------------------------------------------------

void QVAppendBits(uint32_t value, int bits, uint64_t* accumulator, int* used, int* ones) {
  // Bits go in lowest first from position *used, and a value wider than its field is cut: 18 in 4
  // bits becomes 2. The running total must stay within the accumulator's 64 bits.
  for (int i = 0; i < bits; ++i) {
    const uint64_t bit = (value >> i) & 1u;
    *accumulator |= bit << *used;
    ++*used;
    if (ones && bit) ++*ones;
  }
}

void QVEncodePlatformCode(WCHAR out[6]) {
  // Five bits a letter, lowest first: device type 0 leaves 0x1A5C3, which gives DQKDA.
  uint32_t code = (QVGetDeviceType() & 0xFFFF) ^ 0x1A5C3u;  // 25 bits: 5 letters
  for (int i = 0; i < 5; ++i) out[i] = kLetters[(code >> (5 * i)) & 31];
  out[5] = 0;
}

QVStatus QVEncodeHighscore(WCHAR out[21], uint8_t appId, uint32_t score, uint8_t tableNumber,
                           uint8_t tableVersion, uint16_t extra) {
  if (score == 0) return QVSTATUS_FAILED;
  // Avoids a division by zero; the change stays in the shared configuration. A negative divisor
  // counts by its magnitude.
  if (g_startupConfig.highscoreDivisor == 0) g_startupConfig.highscoreDivisor = 1;
  uint32_t scaled = score / uint32_t(g_startupConfig.highscoreDivisor < 0 ? -g_startupConfig.highscoreDivisor
                                                                          : g_startupConfig.highscoreDivisor);
  if (scaled > 0x1FFFFFFu) scaled = 0x1FFFFFFu;  // 25 bits
  uint64_t bits = 0;
  int used = 0, ones = 0;
  // The fields land in bits 0-7, 8-32, 33-36, 37-40 and 41-56.
  QVAppendBits(uint32_t(appId) ^ 0x5Au, 8, &bits, &used, &ones);
  QVAppendBits(scaled, 25, &bits, &used, &ones);
  QVAppendBits(tableNumber, 4, &bits, &used, &ones);
  QVAppendBits(tableVersion, 4, &bits, &used, &ones);
  QVAppendBits(extra, 16, &bits, &used, &ones);
  // 57 bits as 29 + 28, each word below the modulus, so the keyed power stays invertible.
  const uint32_t words[2] = {QVPowMod(uint32_t(bits & 0x1FFFFFFFu), kExponent, kModulus),
                             QVPowMod(uint32_t(bits >> 29), kExponent, kModulus)};
  // Two groups of six letters and a space fill out[0] to out[13]. The count of one bits, modulo
  // 32, is the letter at out[14], and the platform code with its terminator takes out[15] to
  // out[20].
  size_t k = 0;
  for (int w = 0; w < 2; ++w) {
    for (int i = 0; i < 6; ++i) out[k++] = kLetters[(words[w] >> (5 * i)) & 31];
    out[k++] = u' ';
  }
  out[k++] = kLetters[ones & 31];
  QVEncodePlatformCode(out + k);
  return QVSTATUS_OK;
}
