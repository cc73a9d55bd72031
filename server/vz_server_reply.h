// What the puzzle server answers, without the network: the pool of puzzles it draws from, the
// ids it has handed out and what each was sent, and the reply texts of the download protocol.
//
// A reply is LF-ended lines:
//   TYPE=9 / SN=<id>                          always first; the id is [A-Za-z0-9_-]{1,32}
//   TYPE=8 and six "CATEGORY;LAYOUT" lines     one game of a pack, up to ten per reply
//   TYPE=7 and four puzzle lines, ALERT=, EXP= the game of the day (EXP: its UTC day's last second)
// and stays under VZ_REPLY_LIMIT bytes. Nothing to send (a pool too small) is a 503 whose body
// holds none of these lines. The fault modes make the replies a robust client must survive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/qv_types.h"

constexpr size_t VZ_REPLY_LIMIT = 10240;  // every well-formed reply is shorter
constexpr int VZ_PACK_GAMES = 10;
constexpr int VZ_PACK_GAME_PUZZLES = 6;
constexpr int VZ_GOTD_PUZZLES = 4;
constexpr size_t VZ_ID_MAX = 32;
constexpr size_t VZ_ALERT_MAX = 99;
constexpr int64_t VZ_SECONDS_PER_DAY = 86400;
constexpr const char* VZ_SERVER_PATH = "/PuzzleServer/Vantaro2008.php";

// One puzzle as the server sends it.
struct VZPoolPuzzle {
  std::string category;
  std::string layout;  // the reply's layout field ("1CATS3DOGS")
};

// The puzzles a server draws from, with each puzzle's category as a small number (so a game
// can keep its categories apart).
class VZPuzzlePool {
 public:
  void add(std::string category, std::string layout);
  size_t size() const { return m_puzzles.size(); }
  const VZPoolPuzzle& at(size_t i) const { return m_puzzles[i]; }
  uint32_t categoryOf(size_t i) const { return m_category[i]; }
  size_t categoryCount() const { return m_categoryNames.size(); }

  // Reads and checks every source of a folder with the shared puzzle reader. On a bad source
  // QVSTATUS_FAILED (QVSTATUS_NOTFOUND for an unreadable folder) and *err names file and line.
  static QVStatus load(const std::string& dir, VZPuzzlePool* out, std::string* err);

 private:
  std::vector<VZPoolPuzzle> m_puzzles;
  std::vector<uint32_t> m_category;
  std::vector<std::string> m_categoryNames;
};

// The server's random generator: a 64-bit generator with its own draws, so the same seed gives
// the same ids, packs and garbage on every build.
class VZServerRandom {
 public:
  explicit VZServerRandom(uint64_t seed) : m_state(seed) {}
  uint64_t next();
  uint64_t below(uint64_t n) { return n ? next() % n : 0; }
  template <typename T>
  void shuffle(std::vector<T>& v) {
    for (size_t i = v.size(); i > 1; i--) std::swap(v[i - 1], v[below(i)]);
  }

 private:
  uint64_t m_state;
};

// The ids handed out and, for each, the puzzles it was sent. Bounded: past `capacity` ids the
// one seen longest ago is forgotten.
class VZIdRegistry {
 public:
  explicit VZIdRegistry(size_t capacity) : m_capacity(capacity ? capacity : 1) {}

  // An SN the server keeps: 1-32 characters of A-Z a-z 0-9 '_' '-', and not "NULL" (what a
  // client without an id sends).
  static bool acceptable(std::string_view sn);
  // The id a request goes on with: `sn` when acceptable, else a new one no live id has. The id
  // becomes the most recently seen.
  std::string resolve(std::string_view sn, VZServerRandom& random);
  bool knows(const std::string& id) const { return m_ids.count(id) != 0; }
  size_t size() const { return m_ids.size(); }
  // Puzzle indices sent to an id (empty for an unknown one).
  bool wasSent(const std::string& id, size_t puzzle) const;
  size_t sentCount(const std::string& id) const;
  void markSent(const std::string& id, size_t puzzle);
  void clearSent(const std::string& id);

 private:
  struct Entry {
    std::list<std::string>::iterator age;
    std::vector<bool> sent;
    size_t sentCount = 0;
  };
  size_t m_capacity;
  std::list<std::string> m_order;  // most recently seen first
  std::unordered_map<std::string, Entry> m_ids;
};

// Test-only misbehaviours of the server (--fault).
enum class VZFault {
  None,
  Stall,    // reads the request, sends nothing until the server stops
  Cut,      // announces more bytes than it sends, then closes
  Drip,     // a valid reply, one byte at a time with pauses
  Huge,     // announces and sends 2 MiB
  Status,   // 503 with a body that looks valid
  Garbage,  // 200 with random bytes
  Retry,    // every game of the day holds "CATEGORY NAME"
  Abuse,    // every rule of the grammar broken once
};
// Parses a --fault value ("stall", "cut", ...; "none" too). False for an unknown one.
bool VZParseFault(std::string_view text, VZFault* out);
const char* VZFaultName(VZFault fault);

struct VZReply {
  int status = 200;
  std::string body;
};

// The reply builder: a request's SN and kind in, the reply out. Thread-safe (one lock around
// the registry and the generator). The clock answers UTC seconds since 1970; tests set it.
class VZReplyBuilder {
 public:
  struct Options {
    uint64_t seed = 1;
    VZFault fault = VZFault::None;
    size_t registryCapacity = 4096;
    std::function<int64_t()> clock;  // empty: the system clock
  };
  VZReplyBuilder(const VZPuzzlePool& pool, Options options);

  // A request for the server's path: the game of the day when `gotd`, else a pack.
  VZReply reply(std::string_view sn, bool gotd);
  VZReply pack(std::string_view sn);
  VZReply gameOfTheDay(std::string_view sn);

  // The game of the day for a UTC day (days since 1970): four pool indices, the same for every
  // caller and every run. Empty when the pool holds fewer than four.
  std::vector<size_t> gotdPuzzles(int64_t day) const;
  // "Game of the day, 2026-12-19: ..." for a day.
  static std::string gotdAlert(int64_t day);
  int64_t now() const;

  // Registry access for tests.
  bool knows(const std::string& id) const;
  bool wasSent(const std::string& id, size_t puzzle) const;
  size_t idCount() const;

  VZFault fault() const { return m_options.fault; }

 private:
  std::string header(std::string_view sn);
  void appendPuzzle(std::string* out, size_t index, const char* category = nullptr) const;
  std::string packBody(const std::string& id);
  std::string gotdBody(int64_t day, bool spoil) const;
  VZReply abuse(const std::string& id, bool gotd);
  VZReply garbage();

  const VZPuzzlePool& m_pool;
  Options m_options;
  mutable std::mutex m_lock;
  VZServerRandom m_random;
  VZIdRegistry m_registry;
};

// The text a non-2xx reply carries: a plain reason with none of the protocol's line kinds.
std::string VZErrorBody(int status);
