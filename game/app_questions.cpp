// CQuestionDB: the puzzle packs and the game of the day (see app_questions.h).
#include "game/app_questions.h"

#include <new>
#include <string>
#include <vector>

#include "core/qv_database.h"
#include "core/qv_http.h"
#include "core/qv_system.h"
#include "core/qv_text.h"
#include "game/app_form_user.h"
#include "platform/qv_file.h"
#include "platform/qv_settings.h"
#include "platform/qv_win.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_system.h"
#include "qvf/qvf_ui.h"

namespace {
// Keeps two puzzle databases, the packs and the game of the day, deals out their puzzles and
// refills them from a server. After open, nextPuzzle loads a game's references and steps through
// them, and getPuzzle turns a reference into text. A download starts with beginRequest and is
// driven by repeated calls of pollDownload, which hands the complete reply to parseReply. The
// first block of a reply replaces the target database, and the store methods then append to it. A
// closed database is passed over, so the open flags must match the real state.
constexpr const char* kSource = ".\\app_questions";
constexpr uint16_t kUserForm = 1190;

// "<code>-<suffix>", the code's high byte first.
void BuildName(uint32_t creator, const char* suffix, WCHAR* out, size_t capacity) {
  char narrow[32] = {};
  // A creator of 0x41424344 gives a name that starts with ABCD.
  for (int i = 0; i < 4; ++i) narrow[i] = char(uint8_t(creator >> (24 - 8 * i)));
  size_t at = 4;
  for (; *suffix && at + 1 < sizeof narrow; ++suffix) narrow[at++] = *suffix;
  narrow[at] = 0;
  (void)QVWidenText(out, capacity, narrow);
}

// The file a create of this name would write in the save folder, as UTF-8 ("" when the
// folder is not known).
std::string SaveFilePath(const WCHAR* name, bool makeFolder) {
  WCHAR path[QVDB_PATH_MAX];
  if (QVBuildDatabasePath(QVDB_FOLDER_SAVE, name, true, makeFolder, path) != QVSTATUS_OK) return {};
  return QVResolvePathCase(QVPathToUtf8(path));
}

// Sets a damaged file aside as "<file>.bad" (or .bad1 .. .bad9 when that exists already).
bool SetAside(const std::string& path) {
  // Ten names are tried. When all are taken the answer is false, and the caller gives up rather
  // than overwrite a file kept earlier.
  for (int i = 0; i < 10; ++i) {
    const std::string target = path + ".bad" + (i ? std::to_string(i) : std::string());
    if (QVFileExists(target)) continue;
    return QVFileRename(path, target) == 0;
  }
  return false;
}

// n bytes of 8-bit text widened into out (capacity units), terminated; a 0 byte ends it.
void WidenBytes(const uint8_t* bytes, size_t n, WCHAR* out, size_t capacity) {
  char narrow[256];
  // Text is cut to 255 bytes to leave room for the terminator.
  if (n > sizeof narrow - 1) n = sizeof narrow - 1;
  for (size_t i = 0; i < n; ++i) narrow[i] = char(bytes[i]);
  narrow[n] = 0;
  (void)QVWidenText(out, capacity, narrow);
}

// The bytes of an entry, or an empty view when it is absent.
QVByteReader ReaderOf(const QVResource& entry) { return entry ? entry->reader() : QVByteReader(nullptr, 0); }

// A system time as 100-ns units since 1601 (0 when it does not convert).
uint64_t FileTimeOf(const SYSTEMTIME& st) {
  FILETIME ft = {};
  if (!SystemTimeToFileTime(&st, &ft)) return 0;
  return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
}  // namespace

CQuestionDB::CQuestionDB(CQVFObject* parent) : CQVFObject(parent) {}

CQuestionDB::~CQuestionDB() { close(); }

QVStatus CQuestionDB::initDatabase(int index) {
  CQVFRsrcDatabase* db = database(index);
  const uint8_t zeros[4] = {};
  // The zeros are two 16-bit fields, the number of games and the next game to play;
  // storeGameRecord raises the first and nextPuzzle the second. The other record counts the stored
  // puzzles, from which storePuzzleLine makes its ids.
  QVStatus st = db->addResource(APP_PUZZ_NXT, 0, 4, zeros);
  if (st < 0) return st;
  st = db->addResource(APP_PUZZ_PCT, 0, 2, zeros);
  return st < 0 ? st : QVStatus(QVSTATUS_OK);
}

// Copies the installed starter into the save folder and opens the copy, so the played position is
// written there and the installed file stays as it was. A false answer lets openOne create an
// empty database.
bool CQuestionDB::seedPacks() {
  std::u16string install;
  if (!QVGetDatabaseFolder(QVDB_FOLDER_INSTALL, &install)) return false;
  char narrow[32] = {};
  QVNarrowText(narrow, sizeof narrow, m_packName);
  const std::string starter = QVPathToUtf8(install) + "/puzzles/" + narrow + ".pdb";
  std::vector<uint8_t> bytes;
  if (!QVFileExists(starter) || !QVReadWholeFile(starter, &bytes) || bytes.empty()) return false;
  const std::string copy = SaveFilePath(m_packName, true);
  if (copy.empty() || !QVWriteWholeFile(copy, bytes.data(), bytes.size())) return false;
  const uint32_t creator = QVGetCreatorCode();
  if (m_dbs[kPacks].open(m_packName, creator, APP_PUZZ_TYPE, 0) == QVSTATUS_OK) return true;
  // Not a puzzle database of ours: the copy goes, and an empty database is made instead.
  (void)QVFileDelete(copy);
  return false;
}

QVStatus CQuestionDB::openOne(int index) {
  if (m_open[index]) return QVSTATUS_OK;
  CQVFRsrcDatabase& db = m_dbs[index];
  const WCHAR* name = databaseName(index);
  const uint32_t creator = QVGetCreatorCode();
  const QVStatus st = db.open(name, creator, APP_PUZZ_TYPE, 0);
  if (st == QVSTATUS_OK) {
    m_open[index] = true;
    return QVSTATUS_OK;
  }
  // A file that is there but did not open as ours (damaged, short, another kind) is kept
  // aside: neither the starter's copy nor a fresh database may overwrite it.
  std::string damaged;
  const WCHAR* tried = db.database() ? db.database()->path() : nullptr;
  if (st != QVSTATUS_DBNOTFOUND && tried && tried[0]) damaged = QVPathToUtf8(tried);
  // Even after a plain not-found the place where create would write is looked at, since a file
  // lying there would be lost.
  if (damaged.empty() || !QVFileExists(damaged)) damaged = SaveFilePath(name, false);
  if (!damaged.empty() && QVFileExists(damaged) && !SetAside(damaged))
    return QVF_REPORT(kSource, QVSTATUS_BADSIZE);
  if (index == kPacks && seedPacks()) {
    m_open[index] = true;
    return QVSTATUS_OK;
  }
  if (db.create(name, creator, APP_PUZZ_TYPE) != QVSTATUS_OK ||
      db.open(name, creator, APP_PUZZ_TYPE, 0) != QVSTATUS_OK)
    return QVF_REPORT(kSource, QVSTATUS_BADSIZE);
  // Set before the first records are added, so that close still closes the database when adding
  // them fails.
  m_open[index] = true;
  if (initDatabase(index) < 0) return QVF_REPORT(kSource, QVSTATUS_BADSIZE);
  return QVSTATUS_OK;
}

QVStatus CQuestionDB::open() {
  const uint32_t creator = QVGetCreatorCode();
  // The names must exist before openOne uses them, and resetGotd and recreate use them again
  // later, so open comes before any download.
  BuildName(creator, "-Puzzles", m_packName, 32);
  BuildName(creator, "-GOTD", m_gotdName, 32);
  const QVStatus packs = openOne(kPacks);
  // Tried even when the packs failed, so one bad file does not cost the other database. The packs'
  // error is the one answered when both fail.
  const QVStatus daily = openOne(kDaily);
  return packs < 0 ? packs : daily;
}

void CQuestionDB::close() {
  // Disconnected while the client still exists; the reset below destroys it.
  if (m_connected && m_http) (void)m_http->disconnect();
  m_connected = false;
  m_http.reset();
  m_target = kNoTarget;
  for (int i = 0; i < 2; ++i) {
    if (!m_open[i]) continue;
    // Cleared first, so a second close, such as the destructor's, finds nothing left to do.
    m_open[i] = false;
    if (m_dbs[i].close() != QVSTATUS_OK) (void)QVF_REPORT(kSource, QVSTATUS_FAILED);
  }
}

int32_t CQuestionDB::nextPuzzle(uint32_t g) {
  CAppUserForm* user = nullptr;
  const auto* app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  if (app && app->ui() && app->ui()->forms())
    user = dynamic_cast<CAppUserForm*>(app->ui()->forms()->findForm(kUserForm));
  // Without the user form no flag can ask for a new game: the running one goes on to its end and
  // then the answer is -1.
  if (!user) return nextPuzzle(g, nullptr);
  uint8_t flag = user->newGameFlag();
  const int32_t ref = nextPuzzle(g, &flag);
  // Written back because the call clears the flag when it begins a game; left set, it would start
  // another game at the next puzzle.
  user->setNewGameFlag(flag);
  return ref;
}

int32_t CQuestionDB::nextPuzzle(uint32_t g, uint8_t* newGameFlag) {
  const int index = g ? kDaily : kPacks;
  if (newGameFlag && *newGameFlag) {
    *newGameFlag = 0;
    // The old game is dropped before the new one is looked up, so when none is found the answer is
    // -1 and not a puzzle of the old game.
    m_cursor = kNoCursor;
    for (uint32_t& r : m_refs) r = kUnusedSlot;
    QVResource next = m_open[index] ? m_dbs[index].getResource(APP_PUZZ_NXT, 0) : nullptr;
    uint8_t* nextBytes = next ? next->recordBytes() : nullptr;
    QVByteReader nxt = ReaderOf(next);
    if (nextBytes && nxt.size() >= 4) {
      const uint16_t count = nxt.u16beAt(0);
      // The game of the day is game 0 whatever the next field says, so it can be started again;
      // packs go on from the stored position.
      const uint16_t k = index == kDaily ? 0 : nxt.u16beAt(2);
      QVResource game = k < count ? m_dbs[index].getResource(APP_PUZZ_GAM, k) : nullptr;
      QVByteReader gam = ReaderOf(game);
      if (gam.size() >= 2) {
        // The references the record holds, at most six, however many it claims.
        uint32_t n = gam.u16be();
        // A record that claims 9 references with 14 bytes left is cut to 6 and then to 3.
        if (n > uint32_t(kReferenceCount)) n = kReferenceCount;
        if (n > gam.remaining() / 4) n = uint32_t(gam.remaining() / 4);
        for (uint32_t i = 0; i < n; ++i) m_refs[i] = gam.u32be();
        m_cursor = 0;
        // Moved on only after the references were read, so a missing game does not use up its
        // number. With 5 games, playing game 4 stores 5, and the next request finds no game.
        QVPutU16BE(nextBytes + 2, uint16_t(k + 1));
      }
    }
  }
  // Either all the slots are used up or the game held fewer references than there are slots.
  if (m_cursor >= kReferenceCount || m_refs[m_cursor] == kUnusedSlot) return -1;
  return int32_t(m_refs[m_cursor++]);
}

QVStatus CQuestionDB::getPuzzle(uint32_t reference, WCHAR* layout, uint32_t layoutCapacity, WCHAR* category,
                                uint32_t categoryCapacity) {
  if (!layout || !category || layoutCapacity == 0 || categoryCapacity == 0)
    return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  // A puzzle that is missing shows as a single tile 'A' without a category.
  (void)QVWidenText(layout, layoutCapacity, "A");
  category[0] = 0;
  // A reference names its database by kDailyBit and its record by the low 16 bits, so a game's
  // references can be followed without knowing which game they came from.
  const int index = (reference & kDailyBit) ? kDaily : kPacks;
  if (!m_open[index]) return QVSTATUS_OK;
  QVResource puz = m_dbs[index].getResource(APP_PUZZ_PUZ, uint16_t(reference & 0xFFFF));
  if (!puz) return QVSTATUS_OK;
  QVByteReader rec = puz->reader();
  const uint16_t l = rec.u16be();
  const uint8_t* text = rec.span(l);
  const uint16_t m = rec.u16be();
  if (!rec.ok()) return QVSTATUS_OK;  // too short for its own category: absent
  // The cells the record holds, at most 52.
  size_t cells = m;
  if (cells > kLayoutCells) cells = kLayoutCells;
  if (cells > rec.remaining()) cells = rec.remaining();
  const uint8_t* cellBytes = rec.span(cells);
  // The stored length is only a claim about the text, so the copy is cut to the most a category
  // may hold.
  WidenBytes(text, l < kCategoryMax ? l : kCategoryMax, category, categoryCapacity);
  WidenBytes(cellBytes, cells, layout, layoutCapacity);
  return QVSTATUS_OK;
}

uint32_t CQuestionDB::secondsSince1970() {
  SYSTEMTIME now = {};
  GetSystemTime(&now);
  SYSTEMTIME epoch = {};
  epoch.wYear = 1970;
  epoch.wMonth = 1;
  epoch.wDay = 1;
  const uint64_t t = FileTimeOf(now), e = FileTimeOf(epoch);
  // Ten million units of 100 ns make a second. A clock before 1970, or one that does not convert,
  // gives 0.
  return t > e ? uint32_t((t - e) / 10000000u) : 0;
}

bool CQuestionDB::gotdValid() {
  if (!m_open[kDaily]) return false;
  CQVFRsrcDatabase& db = m_dbs[kDaily];
  // An expiry alone does not make a game of the day: its game must be there too.
  QVResource game = db.getResource(APP_PUZZ_GAM, 0);
  QVByteReader gam = ReaderOf(game);
  // Six bytes are the count and one reference, the least a game can hold.
  if (gam.size() < 6 || gam.u16beAt(0) == 0) return false;
  QVResource expiry = db.getResource(APP_PUZZ_EXP, 0);
  QVByteReader exp = ReaderOf(expiry);
  if (exp.size() < 4) return false;
  // The game still counts during the very second of its expiry.
  return secondsSince1970() <= exp.u32beAt(0);
}

WCHAR* CQuestionDB::alertText() {
  if (!m_open[kDaily]) return nullptr;
  QVResource alert = m_dbs[kDaily].getResource(APP_PUZZ_ALT, 0);
  QVByteReader rec = ReaderOf(alert);
  if (rec.size() < 2) return nullptr;
  size_t n = rec.u16be();
  if (n > rec.remaining()) n = rec.remaining();
  // The length storeAlert allows, and the most WidenBytes converts.
  if (n > 255) n = 255;
  const uint8_t* bytes = rec.span(n);
  // The array passes to the caller, who must free it with delete[]; null stands for no alert or no
  // memory.
  WCHAR* text = new (std::nothrow) WCHAR[n + 1];
  if (!text) return nullptr;
  WidenBytes(bytes, n, text, n + 1);
  return text;
}

void CQuestionDB::rewind() {
  for (int i = 0; i < 2; ++i) {
    if (!m_open[i]) continue;
    QVResource next = m_dbs[i].getResource(APP_PUZZ_NXT, 0);
    uint8_t* bytes = next ? next->recordBytes() : nullptr;
    // Only the next field goes back to 0. The count in front of it stays, so the stored games can
    // be played again from the first.
    if (bytes && next->size() >= 4) QVPutU16BE(bytes + 2, 0);
  }
}

QVStatus CQuestionDB::resetGotd() {
  CQVFRsrcDatabase& db = m_dbs[kDaily];
  if (m_open[kDaily]) (void)db.deleteDatabase();
  // Cleared before the new file is made: if that fails the database counts as closed, and the
  // other methods leave it alone.
  m_open[kDaily] = false;
  const uint32_t creator = QVGetCreatorCode();
  if (db.create(m_gotdName, creator, APP_PUZZ_TYPE) != QVSTATUS_OK ||
      db.open(m_gotdName, creator, APP_PUZZ_TYPE, 0) != QVSTATUS_OK)
    return QVF_REPORT(kSource, QVSTATUS_BADSIZE);
  m_open[kDaily] = true;
  return initDatabase(kDaily);
}

// Replaces a database by an empty one. For the packs the starter is not copied in again, because
// the reply being read is about to fill it.
QVStatus CQuestionDB::recreate(int index) {
  if (index == kDaily) return resetGotd();
  CQVFRsrcDatabase& db = m_dbs[kPacks];
  if (m_open[kPacks]) (void)db.deleteDatabase();
  m_open[kPacks] = false;
  const uint32_t creator = QVGetCreatorCode();
  if (db.create(m_packName, creator, APP_PUZZ_TYPE) != QVSTATUS_OK ||
      db.open(m_packName, creator, APP_PUZZ_TYPE, 0) != QVSTATUS_OK)
    return QVF_REPORT(kSource, QVSTATUS_BADSIZE);
  m_open[kPacks] = true;
  return initDatabase(kPacks);
}

void CQuestionDB::writeRecord(uint8_t* out) const {
  // The caller's buffer must hold the cursor and the references, 2 + 4 x 6 = 26 bytes.
  QVPutU16BE(out, m_cursor);
  for (int i = 0; i < kReferenceCount; ++i) QVPutU32BE(out + 2 + 4 * i, m_refs[i]);
}

QVStatus CQuestionDB::readRecord(QVByteReader& in) {
  QVByteReader rec = in.take(kRecordSize);
  const uint16_t cursor = rec.u16be();
  // Read into a local array, so a short or refused record leaves the running game untouched.
  uint32_t refs[kReferenceCount];
  for (uint32_t& r : refs) r = rec.u32be();
  if (!rec.ok()) return QVF_REPORT(kSource, QVSTATUS_NODATA);
  // A cursor equal to the number of references is a game played to its end and is allowed; beyond
  // that only the mark for no game is.
  if (cursor > kReferenceCount && cursor != kNoCursor) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  m_cursor = cursor;
  for (int i = 0; i < kReferenceCount; ++i) m_refs[i] = refs[i];
  return QVSTATUS_OK;
}

QVStatus CQuestionDB::serialise(QVStream* stream) {
  if (!stream) return QVF_REPORT(kSource, QVSTATUS_FAILED);
  if (QVStreamDirection(stream) == 1) {
    // Reading: the record is checked whole through a bounded view before anything changes.
    if (stream->version < 1) return QVF_REPORT(kSource, QVSTATUS_BADVERSION);
    if (!stream->data || stream->position > stream->size) return QVF_REPORT(kSource, QVSTATUS_FAILED);
    QVByteReader in(stream->data + stream->position, size_t(stream->size - stream->position));
    const QVStatus st = readRecord(in);
    if (st < 0) return st;
    // The reader worked on a view of its own, so the stream must be moved by hand for whatever is
    // read after this record.
    stream->position = uint16_t(stream->position + kRecordSize);
    return QVSTATUS_OK;
  }
  uint16_t cursor = m_cursor;
  uint32_t refs[kReferenceCount];
  for (int i = 0; i < kReferenceCount; ++i) refs[i] = m_refs[i];
  QVStatus st = QVStreamSerialiseU16(stream, &cursor, 1);
  if (st >= 0) st = QVStreamSerialise32(stream, refs, kReferenceCount, 1);
  if (st < 0) return QVF_REPORT(kSource, st);
  return QVSTATUS_OK;
}

// ---- downloads -------------------------------------------------------------------------------

namespace {
constexpr const char* kServerPath = "/PuzzleServer/Vantaro2008.php?SN=";
constexpr uint8_t kCategoryBytesMax = 99;  // what getPuzzle and the game form's field hold
constexpr uint32_t kAlertBytesMax = 255;
constexpr uint32_t kPackGamePuzzles = 6, kGotdPuzzles = 4;

// The counter runs over 4 rows of 14 places, 56 in all. Without these four corners there are 52,
// the number of cells a layout stores.
bool IsCorner(uint32_t cell) { return cell == 0 || cell == 13 || cell == 42 || cell == 55; }

// The skip a layout byte stands for (1..15), 0 for a cell's content.
uint32_t SkipOf(uint8_t b) {
  if (b >= '1' && b <= '9') return uint32_t(b - '0');
  if (b >= 'a' && b <= 'f') return uint32_t(b - 'a' + 10);
  return 0;
}

bool Unreserved(uint8_t b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '_' ||
         b == '.' || b == '~';
}
}  // namespace

CAppLayoutCells CQuestionDB::DecodeLayout(const uint8_t* field, size_t n) {
  CAppLayoutCells out;
  if (!field) return out;
  uint32_t grid = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = field[i];
    // Blanks and quotes are dropped without moving the grid, so empty cells can be written only by
    // skips.
    if (b == ' ' || b == '"') continue;
    // From the start, 3AB1C passes corner 0, writes two blanks, then A and B, one blank and C: six
    // cells written while the grid counter stands at 7.
    if (const uint32_t skip = SkipOf(b)) {
      // Empty cells; a corner is passed over without writing, and cells past the 52nd are
      // dropped (a skip adds nothing to see).
      for (uint32_t k = 0; k < skip; ++k, ++grid)
        if (!IsCorner(grid) && out.written < kLayoutCells) out.cells[out.written++] = ' ';
      continue;
    }
    // A literal is always the next cell, even where the grid counter stands on a corner.
    if (out.written >= kLayoutCells) {
      out.overflow = true;
      break;
    }
    out.cells[out.written++] = b;
    ++grid;
    // The caller refuses a layout without a single capital letter.
    if (b >= 'A' && b <= 'Z') out.letter = true;
  }
  return out;
}

std::string CQuestionDB::EncodeSerial(const std::string& serial) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : serial) {
    // Made unsigned first, so a byte above 127 gives a valid index into the hex digits. A quote,
    // 0x22, becomes %22.
    const uint8_t b = uint8_t(c);
    if (Unreserved(b)) {
      out += char(b);
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::string CQuestionDB::CheckServer(const std::string& setting) {
  const size_t colon = setting.find(':');
  // Without a colon substr gets npos and takes the whole setting as the host.
  const std::string host = setting.substr(0, colon);
  if (host.empty() || host.size() > 253) return {};
  for (char c : host) {
    const uint8_t b = uint8_t(c);
    const bool ok =
        (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '.' || b == '-';
    // Letters, digits, dots and hyphens only, so the setting cannot bring in a path or a query of
    // its own. A setting with a scheme fails too, as what follows its colon is no port number.
    if (!ok) return {};
  }
  if (colon != std::string::npos) {
    const std::string port = setting.substr(colon + 1);
    // Five digits reach 99999 at most, so the sum below cannot overflow before the range is
    // tested.
    if (port.empty() || port.size() > 5) return {};
    uint32_t value = 0;
    for (char c : port) {
      if (c < '0' || c > '9') return {};
      value = value * 10 + uint32_t(c - '0');
    }
    if (value < 1 || value > 65535) return {};
  }
  return setting;
}

bool CQuestionDB::beginRequest(int index) {
  // Checked at each request; without a usable server setting no connection is made.
  const std::string server = CheckServer(QVSettingGet("VZ_PUZZLE_SERVER"));
  if (server.empty()) return false;
  if (!m_connected) {
    m_http.reset(QVFNewAsyncHttp());
    if (!m_http) return false;
    if (m_http->connect() < 0) {
      // Dropped so that the next request begins with a fresh client instead of one that never
      // connected.
      m_http.reset();
      return false;
    }
    m_connected = true;
  }
  // A request already running goes on with its own URL and target.
  if (m_http->busy()) return true;
  const std::string url = server + kServerPath +
                          (m_serial.empty() ? std::string("NULL") : EncodeSerial(m_serial)) +
                          (index == kDaily ? "&BKT=0&GOTD=1" : "&BKT=20");
  // Widening byte by byte is enough, since the host is checked, the serial is encoded and the rest
  // is plain ASCII.
  std::u16string wide(url.begin(), url.end());
  if (m_http->setUrl(wide.c_str()) < 0) return false;
  if (m_http->start(0) < 0) return false;
  m_lastUrl = url;
  // Set only once the request has started, so a failed start leaves the former target and URL as
  // they were.
  m_target = uint8_t(index);
  m_firstBlock = true;
  return true;
}

QVStatus CQuestionDB::startGotdDownload() {
  // The retry count starts anew here and not in beginRequest, because retryGotd calls that too and
  // would otherwise ask without end.
  m_retries = 0;
  m_gotdTouched = false;
  m_retry = m_failed = false;
  return beginRequest(kDaily) ? QVStatus(QVSTATUS_OK) : QVStatus(QVSTATUS_FAILED);
}

bool CQuestionDB::startPackDownload() {
  m_retries = 0;
  m_gotdTouched = false;
  m_retry = m_failed = false;
  return beginRequest(kPacks);
}

void CQuestionDB::prepareReply(int index) {
  // Sets the target and flags a reply needs, so parseReply can work on bytes that no request of
  // this object brought.
  m_target = uint8_t(index == kDaily ? kDaily : kPacks);
  m_firstBlock = true;
  m_retry = m_failed = false;
}

uint32_t CQuestionDB::pollDownload() {
  if (!m_connected || !m_http) return kDone;
  (void)m_http->poll();
  if (m_target == kNoTarget) return kDone;
  // Nothing is parsed until the reply is complete, so a connection that breaks off does not leave
  // half of this reply stored.
  if (m_http->busy()) return kRunning;
  if (m_http->status() != QVHTTP_OK) {
    // Nothing of this reply is stored; a game of the day an earlier reply of this download
    // began to store goes as a whole.
    if (m_target == kDaily && m_gotdTouched) (void)resetGotd();
    m_target = kNoTarget;
    return kFailed;
  }
  // The whole reply once, from a copy of its own: a new request (a retry) clears the client's.
  const uint32_t total = m_http->response().totalSize();
  // An empty reply still gets one byte, so null means only that memory ran out.
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[total ? total : 1]);
  if (!copy) {
    m_target = kNoTarget;
    return kFailed;
  }
  const uint32_t got = m_http->response().read(0, total, copy.get());
  // Cleared before parsing, because retryGotd reports through these flags from deep inside
  // parseReply.
  m_retry = m_failed = false;
  (void)parseReply(copy.get(), got);
  // A retry has already started a new request and set its target, so the target must stay and the
  // caller goes on polling.
  if (m_retry) {
    m_retry = false;
    return kRunning;
  }
  const bool failed = m_failed;
  m_failed = false;
  // With no target, later polls answer done and do not parse the same reply again.
  m_target = kNoTarget;
  return failed ? kFailed : kDone;
}

uint32_t CQuestionDB::lineEnd(const Reply& r, uint32_t pos) const {
  while (pos < r.size && r.data[pos] != '\r' && r.data[pos] != '\n') ++pos;
  return pos;
}

// Passes a whole run of line breaks, so CR LF counts once and blank lines vanish. From inside the
// reply it moves by at least one byte, which is what brings the loop of parseReply to its end.
uint32_t CQuestionDB::nextLine(const Reply& r, uint32_t pos) const {
  pos = lineEnd(r, pos);
  while (pos < r.size && (r.data[pos] == '\r' || r.data[pos] == '\n')) ++pos;
  return pos;
}

bool CQuestionDB::startsWith(const Reply& r, uint32_t pos, const char* prefix) {
  for (; *prefix; ++prefix, ++pos)
    if (pos >= r.size || r.data[pos] != uint8_t(*prefix)) return false;
  return true;
}

bool CQuestionDB::isBlockEnd(const Reply& r, uint32_t pos) {
  return startsWith(r, pos, "TYPE=") || startsWith(r, pos, "ALERT=") || startsWith(r, pos, "EXP=");
}

uint32_t CQuestionDB::parseReply(const uint8_t* bytes, uint32_t count) {
  const Reply r{bytes, bytes ? count : 0};
  // Without a target t is -1 and no block is stored, but a serial number is still taken.
  const int t = m_target == kDaily ? kDaily : m_target == kPacks ? kPacks : -1;
  uint32_t pos = 0;
  while (pos < r.size) {
    const bool daily = startsWith(r, pos, "TYPE=7"), game = startsWith(r, pos, "TYPE=8");
    const bool serial = startsWith(r, pos, "TYPE=9"), alert = startsWith(r, pos, "ALERT="),
               expiry = startsWith(r, pos, "EXP=");
    // A game of the day counts only in its own download: in a pack it is a line to skip.
    const bool gotdGame = daily && t == kDaily;
    const bool block = t >= 0 && (gotdGame || game || alert || expiry);
    if (block && m_firstBlock) {
      // The first block replaces the whole target database.
      m_firstBlock = false;
      // After a failure the flag stays cleared, so the replacement is tried once per reply. If the
      // database is left closed, later blocks are read but the store methods keep nothing of them.
      if (recreate(t) < 0) {
        pos = nextLine(r, pos);
        continue;
      }
      m_changed[t] = true;
      // Tells pollDownload that the old game of the day is gone, so a failed request during a
      // retry must clear what was half stored.
      if (t == kDaily) m_gotdTouched = true;
    }
    if (block && game) {
      bool bad = false;
      // The bad flag is not looked at for a pack: such a game is left out and reading goes on with
      // the next block.
      pos = storeGame(r, nextLine(r, pos), kPackGamePuzzles, &bad);
    } else if (block && gotdGame) {
      bool bad = false;
      pos = storeGame(r, nextLine(r, pos), kGotdPuzzles, &bad);
      if (bad) {
        // The rest of this reply is not read: the game of the day is asked for again.
        retryGotd();
        break;
      }
    } else if (serial) {
      pos = nextLine(r, pos);
      // The line after the type line must carry the number; if it does not, it is read as a line
      // of its own in the next pass.
      if (pos < r.size && startsWith(r, pos, "SN=")) {
        const uint32_t end = lineEnd(r, pos);
        uint32_t stop = pos + 3;
        while (stop < end && r.data[stop] != ';') ++stop;
        // Kept only when it can travel: 1..64 printable bytes (quotes and all, encoded later).
        bool ok = stop > pos + 3 && stop - (pos + 3) <= kSerialMax;
        for (uint32_t i = pos + 3; ok && i < stop; ++i) ok = r.data[i] >= 0x20 && r.data[i] <= 0x7E;
        if (ok) m_serial.assign(reinterpret_cast<const char*>(r.data + pos + 3), stop - (pos + 3));
        pos = nextLine(r, pos);
      }
    } else if (block && alert) {
      const uint32_t end = lineEnd(r, pos);
      std::vector<uint8_t> text;
      // Starts behind the 6 characters of the keyword and ends at the first semicolon or at the
      // line's end.
      for (uint32_t i = pos + 6; i < end && r.data[i] != ';'; ++i)
        if (r.data[i] != '"') text.push_back(r.data[i]);
      storeAlert(text.data(), uint32_t(text.size()));
      pos = nextLine(r, pos);
    } else if (block && expiry) {
      const uint32_t end = lineEnd(r, pos);
      storeExpiry(r.data + pos + 4, end - (pos + 4));
      pos = nextLine(r, pos);
    } else {
      pos = nextLine(r, pos);
    }
  }
  // What a reply stored survives a crash of the program.
  for (int i = 0; i < 2; ++i) {
    if (!m_changed[i]) continue;
    m_changed[i] = false;
    // Saved once after the whole reply rather than after each block.
    if (m_open[i] && m_dbs[i].save() != QVSTATUS_OK) (void)QVF_REPORT(kSource, QVSTATUS_FAILED);
  }
  return pos < r.size ? pos : r.size;
}

// A line is a category, a semicolon and a layout up to the next semicolon. It counts as bad until
// the puzzle is stored, so the early returns need not say so, and they all answer the next line so
// that the caller moves on.
uint32_t CQuestionDB::storePuzzleLine(const Reply& r, uint32_t pos, std::vector<uint32_t>* refs, bool* bad) {
  const uint32_t end = lineEnd(r, pos), next = nextLine(r, pos);
  *bad = true;
  uint32_t semi = pos;
  while (semi < end && r.data[semi] != ';') ++semi;
  // Without its ';' the line is no puzzle (a short block would swallow the next line).
  if (semi >= end) return next;
  std::string category;
  for (uint32_t i = pos; i < semi; ++i)
    if (r.data[i] != '"') category += char(r.data[i]);
  if (category.empty() || category == "CATEGORY NAME") return next;
  // Cut rather than refused, so a long category does not cost the game.
  if (category.size() > kCategoryBytesMax) category.resize(kCategoryBytesMax);
  uint32_t layoutEnd = semi + 1;
  while (layoutEnd < end && r.data[layoutEnd] != ';') ++layoutEnd;
  const CAppLayoutCells cells = DecodeLayout(r.data + semi + 1, layoutEnd - (semi + 1));
  // Too many cells, or none with a letter, make the puzzle unusable.
  if (cells.overflow || !cells.letter) return next;

  const int t = m_target == kDaily ? kDaily : kPacks;
  if (!m_open[t]) return next;
  CQVFRsrcDatabase& db = m_dbs[t];
  uint16_t count = 0;
  {
    // Held only within this scope, so no view of the record is open while addResource changes the
    // database; it is fetched anew below.
    QVResource pct = db.getResource(APP_PUZZ_PCT, 0);
    QVByteReader rec = ReaderOf(pct);
    if (rec.size() < 2) return next;
    count = rec.u16beAt(0);
  }
  // Ids run 1..65535: one more would wrap to 0.
  if (count == 0xFFFF) return next;
  const uint16_t id = uint16_t(count + 1);
  const size_t l = category.size();
  // A category of 5 bytes gives 61: its length in 2, the text, the cell count in 2 and 52 cells.
  // Cells the layout did not reach stay 0, and that ends the text when getPuzzle widens it.
  std::vector<uint8_t> record(l + 4 + kLayoutCells, 0);
  QVPutU16BE(record.data(), uint16_t(l));
  for (size_t i = 0; i < l; ++i) record[2 + i] = uint8_t(category[i]);
  QVPutU16BE(record.data() + 2 + l, uint16_t(kLayoutCells));
  for (uint32_t i = 0; i < cells.written; ++i) record[4 + l + i] = cells.cells[i];
  // Stored before the count is raised, so a failed add leaves the count and the next id as they
  // were.
  if (db.addResource(APP_PUZZ_PUZ, id, uint32_t(record.size()), record.data()) < 0) return next;
  QVResource pct = db.getResource(APP_PUZZ_PCT, 0);
  uint8_t* pctBytes = pct ? pct->recordBytes() : nullptr;
  if (pctBytes) QVPutU16BE(pctBytes, id);
  // The reference carries its database, so getPuzzle looks where this record was stored.
  refs->push_back(uint32_t(id) | (t == kDaily ? kDailyBit : 0));
  *bad = false;
  return next;
}

uint32_t CQuestionDB::storeGame(const Reply& r, uint32_t pos, uint32_t want, bool* bad) {
  std::vector<uint32_t> refs;
  bool anyBad = false;
  uint32_t lines = 0;
  // A line of another kind ends the block without being read as a puzzle, so a short game
  // costs only itself.
  while (pos < r.size && lines < want && !isBlockEnd(r, pos)) {
    bool lineBad = false;
    pos = storePuzzleLine(r, pos, &refs, &lineBad);
    // A bad line still counts as one of the game's lines, so the reader stays in step and the next
    // game begins where it should.
    anyBad = anyBad || lineBad;
    ++lines;
  }
  // The reply ended or another block began too early.
  if (lines < want) anyBad = true;
  // A bad game keeps the puzzles it stored, but no game points at them.
  if (!anyBad) storeGameRecord(refs);
  *bad = anyBad;
  return pos;
}

void CQuestionDB::storeGameRecord(const std::vector<uint32_t>& refs) {
  const int t = m_target == kDaily ? kDaily : kPacks;
  if (!m_open[t]) return;
  CQVFRsrcDatabase& db = m_dbs[t];
  uint16_t count = 0;
  bool haveNext = false;
  {
    QVResource nxt = db.getResource(APP_PUZZ_NXT, 0);
    QVByteReader rec = ReaderOf(nxt);
    if (rec.size() >= 4) {
      count = rec.u16beAt(0);
      haveNext = true;
    }
  }
  // One more game would wrap the count to 0 and hide all the games before it.
  if (count == 0xFFFF) return;
  std::vector<uint8_t> record(2 + 4 * refs.size());
  QVPutU16BE(record.data(), uint16_t(refs.size()));
  for (size_t i = 0; i < refs.size(); ++i) QVPutU32BE(record.data() + 2 + 4 * i, refs[i]);
  // The old count serves as the id, so games are numbered from 0 while puzzles start at 1.
  if (db.addResource(APP_PUZZ_GAM, count, uint32_t(record.size()), record.data()) < 0) return;
  if (!haveNext) return;
  QVResource nxt = db.getResource(APP_PUZZ_NXT, 0);
  // Raised last: until then nextPuzzle does not see the game, so it cannot meet one that is not
  // stored.
  if (uint8_t* bytes = nxt ? nxt->recordBytes() : nullptr) QVPutU16BE(bytes, uint16_t(count + 1));
}

void CQuestionDB::storeAlert(const uint8_t* text, uint32_t n) {
  const int t = m_target == kDaily ? kDaily : kPacks;
  if (!m_open[t]) return;
  if (n > kAlertBytesMax) n = kAlertBytesMax;
  // An empty alert is stored as a bare length of 0.
  std::vector<uint8_t> record(2 + n);
  QVPutU16BE(record.data(), uint16_t(n));
  for (uint32_t i = 0; i < n; ++i) record[2 + i] = text[i];
  // The first alert of a reply stays: the add of a second one fails.
  (void)m_dbs[t].addResource(APP_PUZZ_ALT, 0, uint32_t(record.size()), record.data());
}

void CQuestionDB::storeExpiry(const uint8_t* text, uint32_t n) {
  const int t = m_target == kDaily ? kDaily : kPacks;
  if (!m_open[t]) return;
  // 1..10 decimal digits that fit 32 bits; anything else is no expiry.
  if (n < 1 || n > 10) return;
  // Ten digits reach 9999999999, more than 32 bits hold, so the sum is kept in 64 and compared
  // afterwards.
  uint64_t value = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return;
    value = value * 10 + uint64_t(text[i] - '0');
  }
  if (value > 0xFFFFFFFFull) return;
  uint8_t record[4];
  QVPutU32BE(record, uint32_t(value));
  (void)m_dbs[t].addResource(APP_PUZZ_EXP, 0, 4, record);
}

void CQuestionDB::retryGotd() {
  if (m_retries < kMaxGotdRetries) {
    ++m_retries;
    // The new request makes its first block replace the database again, so what the bad reply
    // stored does not mix with the next one.
    if (beginRequest(kDaily)) {
      m_retry = true;
      return;
    }
  }
  // Bad too often (or the new request would not start): no half-stored game of the day.
  m_failed = true;
  // Keeps the end of parseReply from saving a database that is being thrown away.
  m_changed[kDaily] = false;
  (void)resetGotd();
}

bool CQuestionDB::hasUnplayedGame() {
  if (!m_open[kPacks]) return false;
  QVResource nxt = m_dbs[kPacks].getResource(APP_PUZZ_NXT, 0);
  QVByteReader rec = ReaderOf(nxt);
  if (rec.size() < 4) return false;
  const uint16_t count = rec.u16beAt(0), next = rec.u16beAt(2);
  // The next game's number equals the count once all of them were played, as 5 of 5.
  if (next >= count) return false;
  QVResource game = m_dbs[kPacks].getResource(APP_PUZZ_GAM, next);
  QVByteReader gam = ReaderOf(game);
  // Asks for at least one reference, but does not look up the puzzles themselves.
  return gam.size() >= 6 && gam.u16beAt(0) > 0;
}

bool CQuestionDB::gotdPlayable() {
  if (!m_open[kDaily]) return false;
  QVResource game = m_dbs[kDaily].getResource(APP_PUZZ_GAM, 0);
  QVByteReader gam = ReaderOf(game);
  if (gam.size() < 2) return false;
  uint32_t n = gam.u16be();
  if (n > kReferenceCount) n = kReferenceCount;
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t ref = gam.u32be();
    // The count may claim more references than the record holds; the first failed read ends the
    // search.
    if (!gam.ok()) break;
    const int index = (ref & kDailyBit) ? kDaily : kPacks;
    if (!m_open[index]) continue;
    QVResource puz = m_dbs[index].getResource(APP_PUZZ_PUZ, uint16_t(ref & 0xFFFF));
    QVByteReader rec = ReaderOf(puz);
    const uint16_t l = rec.u16be();
    (void)rec.span(l);
    (void)rec.u16be();
    // These are the reads getPuzzle makes, so a puzzle that passes here is not replaced there by
    // the single tile. One such puzzle is enough for the answer.
    if (rec.ok()) return true;
  }
  return false;
}
