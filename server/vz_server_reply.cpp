// The puzzle server's replies: the pool, the id registry and the reply texts.
#include "server/vz_server_reply.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "content/puzzle/vz_puzzle.h"

// ---- pool --------------------------------------------------------------------------------------

void VZPuzzlePool::add(std::string category, std::string layout) {
  uint32_t id = 0;
  while (id < m_categoryNames.size() && m_categoryNames[id] != category) id++;
  if (id == m_categoryNames.size()) m_categoryNames.push_back(category);
  m_puzzles.push_back({std::move(category), std::move(layout)});
  m_category.push_back(id);
}

QVStatus VZPuzzlePool::load(const std::string& dir, VZPuzzlePool* out, std::string* err) {
  std::vector<VZPuzzle> puzzles;
  QVStatus status = VZReadPuzzleFolder(dir, &puzzles, err);
  if (status < 0) return status;
  VZPuzzlePool pool;
  for (const VZPuzzle& p : puzzles) pool.add(p.category, VZEncodeLayout(p.board));
  *out = std::move(pool);
  return QVSTATUS_OK;
}

// ---- random ------------------------------------------------------------------------------------

// splitmix64: small, fast, and the same sequence everywhere.
uint64_t VZServerRandom::next() {
  uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// ---- ids ---------------------------------------------------------------------------------------

bool VZIdRegistry::acceptable(std::string_view sn) {
  if (sn.empty() || sn.size() > VZ_ID_MAX || sn == "NULL") return false;
  for (char c : sn) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string VZIdRegistry::resolve(std::string_view sn, VZServerRandom& random) {
  std::string id;
  if (acceptable(sn)) {
    id.assign(sn);
  } else {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    do {
      id.clear();
      for (int i = 0; i < 16; i++) id += kChars[random.below(sizeof(kChars) - 1)];
    } while (m_ids.count(id) || id == "NULL");
  }
  auto it = m_ids.find(id);
  if (it != m_ids.end()) {
    m_order.splice(m_order.begin(), m_order, it->second.age);
    return id;
  }
  while (m_ids.size() >= m_capacity) {
    m_ids.erase(m_order.back());
    m_order.pop_back();
  }
  m_order.push_front(id);
  m_ids[id].age = m_order.begin();
  return id;
}

bool VZIdRegistry::wasSent(const std::string& id, size_t puzzle) const {
  auto it = m_ids.find(id);
  return it != m_ids.end() && puzzle < it->second.sent.size() && it->second.sent[puzzle];
}

size_t VZIdRegistry::sentCount(const std::string& id) const {
  auto it = m_ids.find(id);
  return it == m_ids.end() ? 0 : it->second.sentCount;
}

void VZIdRegistry::markSent(const std::string& id, size_t puzzle) {
  auto it = m_ids.find(id);
  if (it == m_ids.end()) return;
  Entry& e = it->second;
  if (puzzle >= e.sent.size()) e.sent.resize(puzzle + 1, false);
  if (!e.sent[puzzle]) {
    e.sent[puzzle] = true;
    e.sentCount++;
  }
}

void VZIdRegistry::clearSent(const std::string& id) {
  auto it = m_ids.find(id);
  if (it == m_ids.end()) return;
  it->second.sent.clear();
  it->second.sentCount = 0;
}

// ---- faults ------------------------------------------------------------------------------------

namespace {
struct FaultName {
  VZFault fault;
  const char* name;
};
constexpr FaultName kFaults[] = {
    {VZFault::None, "none"},       {VZFault::Stall, "stall"}, {VZFault::Cut, "cut"},
    {VZFault::Drip, "drip"},       {VZFault::Huge, "huge"},   {VZFault::Status, "status"},
    {VZFault::Garbage, "garbage"}, {VZFault::Retry, "retry"}, {VZFault::Abuse, "abuse"},
};
}  // namespace

bool VZParseFault(std::string_view text, VZFault* out) {
  for (const FaultName& f : kFaults) {
    if (text == f.name) {
      *out = f.fault;
      return true;
    }
  }
  return false;
}

const char* VZFaultName(VZFault fault) {
  for (const FaultName& f : kFaults) {
    if (f.fault == fault) return f.name;
  }
  return "none";
}

std::string VZErrorBody(int status) {
  switch (status) {
    case 404: return "not found\n";
    case 405: return "method not allowed\n";
    case 503: return "no puzzles to send\n";
    default: return "request refused\n";
  }
}

// ---- replies -----------------------------------------------------------------------------------

VZReplyBuilder::VZReplyBuilder(const VZPuzzlePool& pool, Options options)
    : m_pool(pool),
      m_options(std::move(options)),
      m_random(m_options.seed),
      m_registry(m_options.registryCapacity) {}

int64_t VZReplyBuilder::now() const {
  if (m_options.clock) return m_options.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool VZReplyBuilder::knows(const std::string& id) const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_registry.knows(id);
}

bool VZReplyBuilder::wasSent(const std::string& id, size_t puzzle) const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_registry.wasSent(id, puzzle);
}

size_t VZReplyBuilder::idCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_registry.size();
}

std::string VZReplyBuilder::header(std::string_view id) {
  std::string out = "TYPE=9\nSN=";
  out += id;
  out += '\n';
  return out;
}

void VZReplyBuilder::appendPuzzle(std::string* out, size_t index, const char* category) const {
  const VZPoolPuzzle& p = m_pool.at(index);
  *out += category ? category : p.category;
  *out += ';';
  *out += p.layout;
  *out += '\n';
}

VZReply VZReplyBuilder::reply(std::string_view sn, bool gotd) { return gotd ? gameOfTheDay(sn) : pack(sn); }

// A pack takes up to ten games of six, each puzzle once, drawing first from the puzzles this id
// was not sent yet. When those run short the id starts over: its history becomes this pack.
// No category is drawn more often than there are games, while the pool allows, so that the
// deal below can keep each game's categories apart.
std::string VZReplyBuilder::packBody(const std::string& id) {
  size_t n = m_pool.size();
  size_t games = std::min<size_t>(VZ_PACK_GAMES, n / VZ_PACK_GAME_PUZZLES);
  size_t want = games * VZ_PACK_GAME_PUZZLES;
  std::vector<size_t> fresh, used;
  for (size_t i = 0; i < n; i++) (m_registry.wasSent(id, i) ? used : fresh).push_back(i);
  m_random.shuffle(fresh);
  m_random.shuffle(used);
  bool startOver = fresh.size() < want;
  std::vector<size_t> chosen;
  std::vector<bool> taken(n, false);
  std::vector<size_t> perCategory(m_pool.categoryCount(), 0);
  for (const std::vector<size_t>* from : {&fresh, &used}) {
    for (bool capped : {true, false}) {
      for (size_t p : *from) {
        if (chosen.size() == want) break;
        uint32_t c = m_pool.categoryOf(p);
        if (taken[p] || (capped && perCategory[c] >= games)) continue;
        taken[p] = true;
        perCategory[c]++;
        chosen.push_back(p);
      }
    }
  }

  // Deal the chosen puzzles out with each category's puzzles side by side: game k takes every
  // games-th one, so a category with no more puzzles than there are games is never twice in
  // a game. The largest categories go first so that only the ones that cannot be spread are.
  std::stable_sort(chosen.begin(), chosen.end(), [&](size_t a, size_t b) {
    uint32_t ca = m_pool.categoryOf(a), cb = m_pool.categoryOf(b);
    if (perCategory[ca] != perCategory[cb]) return perCategory[ca] > perCategory[cb];
    return ca < cb;
  });
  std::vector<std::vector<size_t>> dealt(games);
  for (size_t i = 0; i < chosen.size(); i++) dealt[i % games].push_back(chosen[i]);

  if (startOver) m_registry.clearSent(id);
  std::string out = header(id);
  for (std::vector<size_t>& game : dealt) {
    m_random.shuffle(game);
    out += "TYPE=8\n";
    for (size_t p : game) {
      appendPuzzle(&out, p);
      m_registry.markSent(id, p);
    }
  }
  return out;
}

VZReply VZReplyBuilder::pack(std::string_view sn) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_pool.size() < size_t(VZ_PACK_GAME_PUZZLES)) return {503, VZErrorBody(503)};
  std::string id = m_registry.resolve(sn, m_random);
  if (m_options.fault == VZFault::Abuse) return abuse(id, false);
  if (m_options.fault == VZFault::Garbage) return garbage();
  return {m_options.fault == VZFault::Status ? 503 : 200, packBody(id)};
}

std::vector<size_t> VZReplyBuilder::gotdPuzzles(int64_t day) const {
  std::vector<size_t> out;
  if (m_pool.size() < size_t(VZ_GOTD_PUZZLES)) return out;
  // Seeded by the day alone, so every client, and every run of the server, gets the same game.
  VZServerRandom random(uint64_t(day) * 0x2545F4914F6CDD1Dull ^ 0x6A09E667F3BCC909ull);
  std::vector<size_t> order(m_pool.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  random.shuffle(order);
  // Four categories apart where the pool has them, else the first puzzles of the order.
  std::vector<bool> taken(order.size(), false);
  for (size_t i = 0; i < order.size() && out.size() < size_t(VZ_GOTD_PUZZLES); i++) {
    bool seen = false;
    for (size_t p : out) seen = seen || m_pool.categoryOf(p) == m_pool.categoryOf(order[i]);
    if (!seen) {
      out.push_back(order[i]);
      taken[i] = true;
    }
  }
  for (size_t i = 0; i < order.size() && out.size() < size_t(VZ_GOTD_PUZZLES); i++) {
    if (!taken[i]) out.push_back(order[i]);
  }
  return out;
}

std::string VZReplyBuilder::gotdAlert(int64_t day) {
  // The civil date of a day count (proleptic Gregorian calendar).
  int64_t z = day + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  int64_t y = yoe + era * 400 + (m <= 2);
  char text[160];
  std::snprintf(text, sizeof(text),
                "Game of the day, %04lld-%02lld-%02lld: four puzzles, the last for the bonus. Good luck!",
                (long long)y, (long long)m, (long long)d);
  return std::string(text).substr(0, VZ_ALERT_MAX);
}

std::string VZReplyBuilder::gotdBody(int64_t day, bool spoil) const {
  std::string out = "TYPE=7\n";
  std::vector<size_t> game = gotdPuzzles(day);
  for (size_t i = 0; i < game.size(); i++)
    appendPuzzle(&out, game[i], spoil && i == 0 ? "CATEGORY NAME" : nullptr);
  out += "ALERT=" + gotdAlert(day) + "\n";
  out += "EXP=" + std::to_string((day + 1) * VZ_SECONDS_PER_DAY - 1) + "\n";
  return out;
}

VZReply VZReplyBuilder::gameOfTheDay(std::string_view sn) {
  int64_t t = now();
  int64_t day = (t >= 0 ? t : t - (VZ_SECONDS_PER_DAY - 1)) / VZ_SECONDS_PER_DAY;
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_pool.size() < size_t(VZ_GOTD_PUZZLES)) return {503, VZErrorBody(503)};
  std::string id = m_registry.resolve(sn, m_random);
  if (m_options.fault == VZFault::Abuse) return abuse(id, true);
  if (m_options.fault == VZFault::Garbage) return garbage();
  return {m_options.fault == VZFault::Status ? 503 : 200,
          header(id) + gotdBody(day, m_options.fault == VZFault::Retry)};
}

// Seeded random bytes, any value, as a 200.
VZReply VZReplyBuilder::garbage() {
  std::string out(4096, '\0');
  for (char& c : out) c = char(m_random.below(256));
  return {200, out};
}

// One reply that breaks each rule a client must survive: a line past the reply limit, an SN
// with quotes and blanks, a game of four in a pack, a game of the day in a pack, a layout of
// 60 cells and an expiry that is not a number; then one sound game, so a client that skips
// what is bad still has something to store.
VZReply VZReplyBuilder::abuse(const std::string& id, bool gotd) {
  std::string out = "TYPE=9\nSN=ab\"c d\" e\n";
  out += std::string(VZ_REPLY_LIMIT + 100, 'X') + "\n";
  out += "TYPE=8\n";
  for (size_t i = 0; i < 4; i++) appendPuzzle(&out, i % m_pool.size());
  if (!gotd) {
    out += "TYPE=7\n";
    for (size_t i = 0; i < 4; i++) appendPuzzle(&out, i % m_pool.size());
  }
  out += "TYPE=8\n";
  std::string wide = "1";
  for (int i = 0; i < 60; i++) wide += char('A' + i % 26);
  out += m_pool.at(0).category + ";" + wide + "\n";
  for (size_t i = 1; i < size_t(VZ_PACK_GAME_PUZZLES); i++) appendPuzzle(&out, i % m_pool.size());
  out += "EXP=12a\n";
  if (gotd) {
    int64_t t = now();
    out += gotdBody((t >= 0 ? t : t - (VZ_SECONDS_PER_DAY - 1)) / VZ_SECONDS_PER_DAY, false);
  } else {
    out += packBody(id).substr(header(id).size());
  }
  return {200, out};
}
