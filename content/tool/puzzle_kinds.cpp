// The "puzzles" kind of the packing tool: the puzzle sources of a folder packed as the game's
// starter puzzle database, record for record what a pack download writes, and the dumps of
// every record kind a puzzle database holds.
//
//   {"kind": "puzzles", "dir": "puzzles", "seed": 1}   in a 'PUZZ' resource database
//
// writes 'aPUZ' 1..n (the puzzles in source order), 'aPCT' 0 = n, 'aGAM' 0..g-1 of six
// references each and 'aNXT' 0 = {g, 0}. The games come from a shuffle with the item's seed
// (a generator of our own, so every platform makes the same games), no category twice in a
// game wherever the pool's categories allow it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "base/qv_bytes.h"
#include "content/puzzle/vz_puzzle.h"
#include "content/tool/vz_kinds.h"
#include "content/tool/vz_pdb.h"
#include "content/tool/vz_text.h"

namespace {

using nlohmann::json;

constexpr uint32_t kPuzz = QV_FOURCC('P', 'U', 'Z', 'Z');
constexpr uint32_t kPuz = QV_FOURCC('a', 'P', 'U', 'Z');
constexpr uint32_t kPct = QV_FOURCC('a', 'P', 'C', 'T');
constexpr uint32_t kGam = QV_FOURCC('a', 'G', 'A', 'M');
constexpr uint32_t kNxt = QV_FOURCC('a', 'N', 'X', 'T');
constexpr uint32_t kAlt = QV_FOURCC('a', 'A', 'L', 'T');
constexpr uint32_t kExp = QV_FOURCC('a', 'E', 'X', 'P');
constexpr size_t kGameSize = 6;
constexpr uint32_t kGotdBit = 0x80000000u;

// splitmix64: small, fixed, the same everywhere (the standard shuffles are not).
class Shuffler {
 public:
  explicit Shuffler(uint64_t seed) : m_state(seed) {}
  uint64_t next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  template <typename T>
  void shuffle(std::vector<T>* v) {
    for (size_t i = v->size(); i > 1; --i) std::swap((*v)[i - 1], (*v)[size_t(next() % i)]);
  }

 private:
  uint64_t m_state;
};

// The games of a pool: g = n / 6 games of six puzzle indices. Each category's puzzles are
// shuffled and the categories put in a shuffled order; the n mod 6 puzzles left out come from
// the largest categories; the rest, category after category, are dealt to the games in turn,
// so a category of at most g puzzles lands in g different games (and a larger one as evenly
// as the pool allows). Then the order of the games and of the puzzles in each is shuffled.
std::vector<std::vector<size_t>> MakeGames(const std::vector<VZPuzzle>& puzzles, uint64_t seed) {
  Shuffler rng(seed);
  std::map<std::string, std::vector<size_t>> byCategory;
  for (size_t i = 0; i < puzzles.size(); ++i) byCategory[puzzles[i].category].push_back(i);
  std::vector<std::vector<size_t>> groups;
  for (auto& [name, members] : byCategory) groups.push_back(members);
  rng.shuffle(&groups);
  for (auto& g : groups) rng.shuffle(&g);

  const size_t gameCount = puzzles.size() / kGameSize;
  for (size_t left = puzzles.size() % kGameSize; left > 0; --left) {
    auto largest = std::max_element(groups.begin(), groups.end(),
                                    [](const auto& a, const auto& b) { return a.size() < b.size(); });
    largest->pop_back();
  }
  std::vector<std::vector<size_t>> games(gameCount);
  size_t k = 0;
  for (const auto& g : groups) {
    for (size_t index : g) games[k++ % gameCount].push_back(index);
  }
  for (auto& game : games) rng.shuffle(&game);
  rng.shuffle(&games);
  return games;
}

bool EncodePuzzlesKind(const json& item, const VZBuildContext& ctx, QVPdbImage* image, std::string* err) {
  if (!image->resource || image->header.type != kPuzz) {
    *err = "puzzles belong in a resource database of type 'PUZZ'";
    return false;
  }
  for (auto it = item.begin(); it != item.end(); ++it) {
    if (it.key() != "kind" && it.key() != "dir" && it.key() != "seed") {
      *err = "unknown key \"" + it.key() + "\" (a puzzles item has \"dir\" and \"seed\")";
      return false;
    }
  }
  if (!item.contains("dir") || !item["dir"].is_string()) {
    *err = "\"dir\" must name the folder of the puzzle sources";
    return false;
  }
  long seed = 1;
  if (!VZGetInt(item, "seed", 0, 0xFFFFFFFFl, &seed, err, false)) return false;
  std::vector<VZPuzzle> puzzles;
  if (VZReadPuzzleFolder(ctx.sourceDir + "/" + item["dir"].get<std::string>(), &puzzles, err) != QVSTATUS_OK)
    return false;
  if (puzzles.size() < kGameSize || puzzles.size() > 0xFFFF) {
    *err = std::to_string(puzzles.size()) + " puzzles: a database holds 6 (one game) to 65535";
    return false;
  }
  for (size_t i = 0; i < puzzles.size(); ++i) {
    std::vector<uint8_t> record;
    if (VZPuzzleRecord(puzzles[i].category, VZEncodeLayout(puzzles[i].board), &record) != QVSTATUS_OK) {
      *err = puzzles[i].file + ":" + std::to_string(puzzles[i].line) + ": the puzzle does not make a record";
      return false;
    }
    if (!VZAddResource(image, kPuz, uint16_t(i + 1), std::move(record), err)) return false;
  }
  QVByteWriter count;
  count.u16be(uint16_t(puzzles.size()));
  if (!VZAddResource(image, kPct, 0, std::move(count.buffer()), err)) return false;
  const auto games = MakeGames(puzzles, uint64_t(seed));
  for (size_t g = 0; g < games.size(); ++g) {
    QVByteWriter w;
    w.u16be(uint16_t(games[g].size()));
    for (size_t index : games[g]) w.u32be(uint32_t(index + 1));  // bit 31 clear: the pack database
    if (!VZAddResource(image, kGam, uint16_t(g), std::move(w.buffer()), err)) return false;
  }
  QVByteWriter next;
  next.u16be(uint16_t(games.size()));
  next.u16be(0);
  return VZAddResource(image, kNxt, 0, std::move(next.buffer()), err);
}

std::string Printable(const uint8_t* p, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += p[i] == 0 ? ' ' : (p[i] >= 0x20 && p[i] < 0x7F ? char(p[i]) : '?');
  return s;
}

bool DumpPuz(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  std::string category, cells;
  if (VZParsePuzzleRecord(e.data.data(), e.data.size(), &category, &cells) != QVSTATUS_OK) {
    *err = "not u16 L, L category bytes, u16 52 and 52 cells";
    return false;
  }
  out << "    category \"" << VZDecodeAnsi(reinterpret_cast<const uint8_t*>(category.data()), category.size())
      << "\"\n";
  VZBoard board;
  std::copy(cells.begin(), cells.end(), board.begin());
  const auto rows = VZBoardRows(board);
  for (int r = 0; r < VZ_BOARD_ROWS; ++r) {
    const std::string& row = rows[size_t(r)];
    const std::string text = Printable(reinterpret_cast<const uint8_t*>(row.data()), row.size());
    // The 12-cell rows stand one column in, as on the board.
    out << "    |" << (VZ_BOARD_ROW_WIDTH[r] == VZ_GRID_COLUMNS ? text : " " + text + " ") << "|\n";
  }
  return true;
}

bool DumpPct(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  QVByteReader r(e.data.data(), e.data.size());
  const uint16_t n = r.u16be();
  if (r.failed() || r.remaining()) {
    *err = "not a u16 puzzle count";
    return false;
  }
  out << "    " << n << (n == 1 ? " puzzle\n" : " puzzles\n");
  return true;
}

bool DumpNxt(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  QVByteReader r(e.data.data(), e.data.size());
  const uint16_t count = r.u16be(), next = r.u16be();
  if (r.failed() || r.remaining()) {
    *err = "not a u16 game count and a u16 next game";
    return false;
  }
  out << "    " << count << (count == 1 ? " game" : " games") << ", next game " << next << "\n";
  return true;
}

bool DumpGam(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  QVByteReader r(e.data.data(), e.data.size());
  const uint16_t n = r.u16be();
  if (r.failed() || r.remaining() != size_t(n) * 4) {
    *err = "not a u16 count and that many u32 references";
    return false;
  }
  out << "    " << n << " puzzles:";
  for (uint16_t i = 0; i < n; ++i) {
    const uint32_t ref = r.u32be();
    out << " " << ((ref & kGotdBit) ? "gotd " : "") << (ref & 0xFFFF);
    if (ref & 0x7FFF0000u) out << " (bits " << ((ref >> 16) & 0x7FFF) << " set above the id)";
  }
  out << "\n";
  return true;
}

bool DumpAlt(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  QVByteReader r(e.data.data(), e.data.size());
  const uint16_t n = r.u16be();
  const uint8_t* text = r.span(n);
  if (!text || r.remaining()) {
    *err = "not a u16 length and that many bytes of text";
    return false;
  }
  out << "    text \"" << VZDecodeAnsi(text, n) << "\"\n";
  return true;
}

bool DumpExp(const QVPdbImageEntry& e, std::ostream& out, std::string* err) {
  QVByteReader r(e.data.data(), e.data.size());
  const uint32_t when = r.u32be();
  if (r.failed() || r.remaining()) {
    *err = "not a u32 expiry";
    return false;
  }
  using namespace std::chrono;
  const sys_seconds t{seconds(when)};
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> time{t - day};
  char buf[64];
  snprintf(buf, sizeof buf, "%04d-%02u-%02u %02ld:%02ld:%02ld UTC", int(ymd.year()), unsigned(ymd.month()),
           unsigned(ymd.day()), long(time.hours().count()), long(time.minutes().count()),
           long(time.seconds().count()));
  out << "    expires " << when << " (" << buf << ")\n";
  return true;
}

}  // namespace

void VZRegisterPuzzleKinds(VZKindRegistry& r) {
  r.addEncoder("puzzles", EncodePuzzlesKind);
  r.addDecoder(kPuz, DumpPuz);
  r.addDecoder(kPct, DumpPct);
  r.addDecoder(kGam, DumpGam);
  r.addDecoder(kNxt, DumpNxt);
  r.addDecoder(kAlt, DumpAlt);
  r.addDecoder(kExp, DumpExp);
}
