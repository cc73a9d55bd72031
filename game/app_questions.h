// CQuestionDB: the game's puzzles, in two resource databases of type 'PUZZ' named by the
// creator code: "<code>-Puzzles" holds the puzzle packs (numbered puzzles and games of up to
// six references, and which game comes next), "<code>-GOTD" the game of the day (one game,
// its expiry and its message). Each new game takes the next game's references; each round asks
// for the next reference and reads its category and its board layout.
//
// A puzzle reference is a u32: bit 31 the database (0 the packs, 1 the game of the day), bits
// 0..15 the id of its 'aPUZ' record. Records (numbers big-endian):
//   'aNXT' 0  u16 game count, u16 next game
//   'aPCT' 0  u16 puzzle count (the id of the last 'aPUZ' added)
//   'aPUZ' id u16 L, L category bytes, u16 M (52), M cell bytes (0 for cells the layout left)
//   'aGAM' k  u16 n, n references
//   'aALT' 0  u16 n, n bytes of the game of the day's message
//   'aEXP' 0  u32 expiry, UTC seconds since 1970
// Every record is read through a bounded view: a record too short for its fixed fields reads
// as absent, and a count is only believed as far as the record holds it.
//
// When no pack database opens, the starter pack the installation ships
// (<install>/puzzles/<code>-Puzzles.pdb) is copied into the save folder and opened there; a
// pack file that exists but cannot be read is first kept as "<name>.pdb.bad".
//
// Downloads: the puzzle server is the setting VZ_PUZZLE_SERVER ("host[:port]"). A start sends
//   GET <host[:port]>/PuzzleServer/Vantaro2008.php?SN=<id>&BKT=20          (a pack)
//   GET <host[:port]>/PuzzleServer/Vantaro2008.php?SN=<id>&BKT=0&GOTD=1    (the game of the day)
// where <id> is the identifier the server gave in this run (percent-encoded), else NULL. The
// client steps once per poll; when the transfer ends the whole reply is parsed at once from a
// copy of its own and written into the database the request chose, which its first block
// empties, and that database is saved.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_database_rsrc.h"
#include "qvf/qvf_object.h"

struct QVStream;
class CQVAsyncHttp;

// The 52 board cells of a reply's layout field, as a download stores them.
struct CAppLayoutCells {
  uint8_t cells[52] = {};  // ' ' for an empty cell; 0 for cells the layout did not reach
  uint32_t written = 0;    // cells written, at most 52
  bool overflow = false;   // a literal fell past the 52nd cell: the line is bad
  bool letter = false;     // some cell holds a letter A-Z (a layout without one is bad)
};

constexpr uint32_t APP_PUZZ_TYPE = QV_FOURCC('P', 'U', 'Z', 'Z');
constexpr uint32_t APP_PUZZ_NXT = QV_FOURCC('a', 'N', 'X', 'T');
constexpr uint32_t APP_PUZZ_PCT = QV_FOURCC('a', 'P', 'C', 'T');
constexpr uint32_t APP_PUZZ_PUZ = QV_FOURCC('a', 'P', 'U', 'Z');
constexpr uint32_t APP_PUZZ_GAM = QV_FOURCC('a', 'G', 'A', 'M');
constexpr uint32_t APP_PUZZ_ALT = QV_FOURCC('a', 'A', 'L', 'T');
constexpr uint32_t APP_PUZZ_EXP = QV_FOURCC('a', 'E', 'X', 'P');

class CQuestionDB : public CQVFObject {
 public:
  static constexpr int kReferenceCount = 6;
  static constexpr uint16_t kNoCursor = 65535;
  static constexpr uint32_t kDailyBit = 0x80000000u;
  // A reference slot the current game does not fill.
  static constexpr uint32_t kUnusedSlot = 0xFFFFFFFFu;
  // Bytes of the saved state: u16 cursor, six u32 references.
  static constexpr uint32_t kRecordSize = 2 + 4 * kReferenceCount;
  // Units getPuzzle writes at most into the layout (52 cells and the terminator) and into the
  // category (99 and the terminator).
  static constexpr uint32_t kLayoutCells = 52;
  static constexpr uint32_t kLayoutSize = kLayoutCells + 1;
  static constexpr uint32_t kCategoryMax = 99;
  static constexpr uint32_t kCategorySize = kCategoryMax + 1;
  static constexpr int kPacks = 0;
  static constexpr int kDaily = 1;

  // The parent is the user form, which finds the database through its own field.
  explicit CQuestionDB(CQVFObject* parent = nullptr);
  ~CQuestionDB() override;

  // Opens both databases, seeding the pack database from the installation's starter and
  // creating an empty one (zero counters) where neither opens. -4 when one can be neither
  // opened nor created (or a damaged pack file cannot be set aside).
  [[nodiscard]] QVStatus open();
  // Writes both databases back to their files and closes them.
  void close();

  // The next puzzle reference of the current game, or -1 when there is none (no game loaded,
  // the game's references used up, a cursor past the six or an unused slot). The user form's
  // new-game flag (form 1190 under the form handler) loads the next game and is cleared.
  // g: 0 the packs' next game, 1 the game of the day (always its game 0). A reference may
  // have bit 31 set: compare with -1, not with 0.
  int32_t nextPuzzle(uint32_t g);
  // The same with the new-game flag given (the user form's own call, and tests).
  int32_t nextPuzzle(uint32_t g, uint8_t* newGameFlag);
  // Fills the board layout and the category of the reference, widened, each cut to its
  // capacity - 1 units (the category also to 99, the layout to 52 cells) and terminated. A
  // missing or short 'aPUZ' gives the layout "A" and an empty category. Answers 0 (-50 for a
  // missing buffer).
  [[nodiscard]] QVStatus getPuzzle(uint32_t reference, WCHAR* layout, uint32_t layoutCapacity,
                                   WCHAR* category, uint32_t categoryCapacity);
  // True while a game of the day is there to play: 'aGAM' 0 holds a reference and the current
  // second is at most 'aEXP' 0.
  bool gotdValid();
  // The game of the day's message as a new terminated text (delete[] it), or null.
  WCHAR* alertText();
  // Both databases start again at their first game.
  void rewind();
  // Drops the game of the day: its database is deleted and made again empty.
  [[nodiscard]] QVStatus resetGotd();
  // Adds the two zero counters ('aNXT', 'aPCT') to database 0 or 1.
  [[nodiscard]] QVStatus initDatabase(int index);
  // The current UTC time in seconds since 1970 (the platform's system time).
  static uint32_t secondsSince1970();

  // ---- downloads
  // Poll answers.
  static constexpr uint32_t kDone = 0, kRunning = 1, kFailed = 2;
  static constexpr uint8_t kNoTarget = 255;
  // A bad game of the day is asked for again at most this often.
  static constexpr int kMaxGotdRetries = 3;
  // Bytes of a stored SN: 1..64 of 0x20..0x7E.
  static constexpr size_t kSerialMax = 64;

  // Starts a request for the game of the day: 0 started, -1 not (no valid server setting, no
  // client, a refused connect or start). A request already running counts as started.
  [[nodiscard]] QVStatus startGotdDownload();
  // The same for a pack of games; true when started.
  bool startPackDownload();
  // One step of the running download: 0 done (or none running), 1 still running (or asking
  // again for a bad game of the day), 2 failed (the transfer, or the game of the day bad too
  // often). A failed game-of-the-day download leaves no half-stored game of the day.
  uint32_t pollDownload();
  // Parses a whole reply into the database of the current target (see startGotdDownload);
  // answers the bytes consumed. Reads only bytes[0, count).
  uint32_t parseReply(const uint8_t* bytes, uint32_t count);
  // Makes database index (0 or 1) the target of the next parseReply, as a start does, without
  // a request (the table tests' seam).
  void prepareReply(int index);

  // The cells of a layout field: skips '1'-'9' and 'a'-'f' pass 1..15 grid cells (corners 0,
  // 13, 42 and 55 of the 4 x 14 grid are not written), ' ' and '"' are dropped, any other byte
  // is the next cell.
  static CAppLayoutCells DecodeLayout(const uint8_t* field, size_t n);
  // Every byte outside A-Z a-z 0-9 - _ . ~ as %XX.
  static std::string EncodeSerial(const std::string& serial);
  // The "host[:port]" of the server setting when well formed (a host of letters, digits, '.'
  // and '-'; a port 1..65535), else empty.
  static std::string CheckServer(const std::string& setting);
  // A complete download left something to play: the pack an unplayed game, the game of the
  // day a game with a readable puzzle.
  bool hasUnplayedGame();
  bool gotdPlayable();

  uint8_t target() const { return m_target; }
  bool connected() const { return m_connected; }
  // The identifier the server gave in this run ("" none); it is never stored.
  const std::string& serial() const { return m_serial; }
  // The URL of the last request ("" none).
  const std::string& lastUrl() const { return m_lastUrl; }

  // u16 cursor, then the six references. A read checks the record first (cursor 0..6 or
  // 65535) and changes nothing on a short (-10) or bad (-50) one.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  [[nodiscard]] QVStatus readRecord(QVByteReader& in);
  void writeRecord(uint8_t* out) const;

  uint16_t cursor() const { return m_cursor; }
  uint32_t reference(int index) const {
    return index >= 0 && index < kReferenceCount ? m_refs[index] : kUnusedSlot;
  }
  // Database 0 (packs) or 1 (game of the day), for the download and for tests.
  CQVFRsrcDatabase* database(int index) { return index == kDaily ? &m_dbs[kDaily] : &m_dbs[kPacks]; }
  const WCHAR* databaseName(int index) const { return index == kDaily ? m_gotdName : m_packName; }

 private:
  [[nodiscard]] QVStatus openOne(int index);
  bool seedPacks();
  // Deletes database index and makes it again, empty with its counters.
  [[nodiscard]] QVStatus recreate(int index);
  // The request of a start (target index); false when it did not start.
  bool beginRequest(int index);

  // The reply being parsed.
  struct Reply {
    const uint8_t* data;
    uint32_t size;
  };
  uint32_t lineEnd(const Reply& r, uint32_t pos) const;
  uint32_t nextLine(const Reply& r, uint32_t pos) const;
  static bool startsWith(const Reply& r, uint32_t pos, const char* prefix);
  // A line that ends a block of puzzle lines without being one.
  static bool isBlockEnd(const Reply& r, uint32_t pos);
  // Stores the puzzle line at pos into the target; its reference is appended to refs. Answers
  // the next line; *bad when the line stored nothing.
  uint32_t storePuzzleLine(const Reply& r, uint32_t pos, std::vector<uint32_t>* refs, bool* bad);
  // A block of want puzzle lines (6 for a pack game, 4 for the game of the day); the game
  // record when all of them stored. Answers the position after it.
  uint32_t storeGame(const Reply& r, uint32_t pos, uint32_t want, bool* bad);
  void storeGameRecord(const std::vector<uint32_t>& refs);
  void storeAlert(const uint8_t* text, uint32_t n);
  void storeExpiry(const uint8_t* text, uint32_t n);
  // The game of the day was bad: ask again, or give up after kMaxGotdRetries.
  void retryGotd();

  WCHAR m_packName[32] = {};
  WCHAR m_gotdName[32] = {};
  CQVFRsrcDatabase m_dbs[2];
  bool m_open[2] = {false, false};
  uint16_t m_cursor = 0;
  uint32_t m_refs[kReferenceCount] = {kUnusedSlot, kUnusedSlot, kUnusedSlot,
                                      kUnusedSlot, kUnusedSlot, kUnusedSlot};

  bool m_connected = false;
  uint8_t m_target = kNoTarget;
  bool m_firstBlock = false;
  bool m_retry = false;        // a new game-of-the-day request is running
  bool m_failed = false;       // the download ends in 2 after the parse
  bool m_gotdTouched = false;  // this game-of-the-day download changed its database
  bool m_changed[2] = {false, false};
  int m_retries = 0;
  std::unique_ptr<CQVAsyncHttp> m_http;
  std::string m_serial;
  std::string m_lastUrl;
};
