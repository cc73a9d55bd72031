// CQuestionDB: the puzzle packs and the game of the day (see app_questions.h).
#include "game/app_questions.h"

#include <new>
#include <string>
#include <vector>

#include "core/qv_database.h"
#include "core/qv_system.h"
#include "core/qv_text.h"
#include "game/app_form_user.h"
#include "platform/qv_file.h"
#include "platform/qv_win.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_ui.h"

namespace {
constexpr const char* kSource = ".\\app_questions";
constexpr uint16_t kUserForm = 1190;

// "<code>-<suffix>", the code's high byte first.
void BuildName(uint32_t creator, const char* suffix, WCHAR* out, size_t capacity) {
  char narrow[32] = {};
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
  QVStatus st = db->addResource(APP_PUZZ_NXT, 0, 4, zeros);
  if (st < 0) return st;
  st = db->addResource(APP_PUZZ_PCT, 0, 2, zeros);
  return st < 0 ? st : QVStatus(QVSTATUS_OK);
}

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
  m_open[index] = true;
  if (initDatabase(index) < 0) return QVF_REPORT(kSource, QVSTATUS_BADSIZE);
  return QVSTATUS_OK;
}

QVStatus CQuestionDB::open() {
  const uint32_t creator = QVGetCreatorCode();
  BuildName(creator, "-Puzzles", m_packName, 32);
  BuildName(creator, "-GOTD", m_gotdName, 32);
  const QVStatus packs = openOne(kPacks);
  const QVStatus daily = openOne(kDaily);
  return packs < 0 ? packs : daily;
}

void CQuestionDB::close() {
  for (int i = 0; i < 2; ++i) {
    if (!m_open[i]) continue;
    m_open[i] = false;
    if (m_dbs[i].close() != QVSTATUS_OK) (void)QVF_REPORT(kSource, QVSTATUS_FAILED);
  }
}

int32_t CQuestionDB::nextPuzzle(uint32_t g) {
  CAppUserForm* user = nullptr;
  const auto* app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  if (app && app->ui() && app->ui()->forms())
    user = dynamic_cast<CAppUserForm*>(app->ui()->forms()->findForm(kUserForm));
  if (!user) return nextPuzzle(g, nullptr);
  uint8_t flag = user->newGameFlag();
  const int32_t ref = nextPuzzle(g, &flag);
  user->setNewGameFlag(flag);
  return ref;
}

int32_t CQuestionDB::nextPuzzle(uint32_t g, uint8_t* newGameFlag) {
  const int index = g ? kDaily : kPacks;
  if (newGameFlag && *newGameFlag) {
    *newGameFlag = 0;
    m_cursor = kNoCursor;
    for (uint32_t& r : m_refs) r = kUnusedSlot;
    QVResource next = m_open[index] ? m_dbs[index].getResource(APP_PUZZ_NXT, 0) : nullptr;
    uint8_t* nextBytes = next ? next->recordBytes() : nullptr;
    QVByteReader nxt = ReaderOf(next);
    if (nextBytes && nxt.size() >= 4) {
      const uint16_t count = nxt.u16beAt(0);
      const uint16_t k = index == kDaily ? 0 : nxt.u16beAt(2);
      QVResource game = k < count ? m_dbs[index].getResource(APP_PUZZ_GAM, k) : nullptr;
      QVByteReader gam = ReaderOf(game);
      if (gam.size() >= 2) {
        // The references the record holds, at most six, however many it claims.
        uint32_t n = gam.u16be();
        if (n > uint32_t(kReferenceCount)) n = kReferenceCount;
        if (n > gam.remaining() / 4) n = uint32_t(gam.remaining() / 4);
        for (uint32_t i = 0; i < n; ++i) m_refs[i] = gam.u32be();
        m_cursor = 0;
        QVPutU16BE(nextBytes + 2, uint16_t(k + 1));
      }
    }
  }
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
  return t > e ? uint32_t((t - e) / 10000000u) : 0;
}

bool CQuestionDB::gotdValid() {
  if (!m_open[kDaily]) return false;
  CQVFRsrcDatabase& db = m_dbs[kDaily];
  // An expiry alone does not make a game of the day: its game must be there too.
  QVResource game = db.getResource(APP_PUZZ_GAM, 0);
  QVByteReader gam = ReaderOf(game);
  if (gam.size() < 6 || gam.u16beAt(0) == 0) return false;
  QVResource expiry = db.getResource(APP_PUZZ_EXP, 0);
  QVByteReader exp = ReaderOf(expiry);
  if (exp.size() < 4) return false;
  return secondsSince1970() <= exp.u32beAt(0);
}

WCHAR* CQuestionDB::alertText() {
  if (!m_open[kDaily]) return nullptr;
  QVResource alert = m_dbs[kDaily].getResource(APP_PUZZ_ALT, 0);
  QVByteReader rec = ReaderOf(alert);
  if (rec.size() < 2) return nullptr;
  size_t n = rec.u16be();
  if (n > rec.remaining()) n = rec.remaining();
  if (n > 255) n = 255;
  const uint8_t* bytes = rec.span(n);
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
    if (bytes && next->size() >= 4) QVPutU16BE(bytes + 2, 0);
  }
}

QVStatus CQuestionDB::resetGotd() {
  CQVFRsrcDatabase& db = m_dbs[kDaily];
  if (m_open[kDaily]) (void)db.deleteDatabase();
  m_open[kDaily] = false;
  const uint32_t creator = QVGetCreatorCode();
  if (db.create(m_gotdName, creator, APP_PUZZ_TYPE) != QVSTATUS_OK ||
      db.open(m_gotdName, creator, APP_PUZZ_TYPE, 0) != QVSTATUS_OK)
    return QVF_REPORT(kSource, QVSTATUS_BADSIZE);
  m_open[kDaily] = true;
  return initDatabase(kDaily);
}

void CQuestionDB::writeRecord(uint8_t* out) const {
  QVPutU16BE(out, m_cursor);
  for (int i = 0; i < kReferenceCount; ++i) QVPutU32BE(out + 2 + 4 * i, m_refs[i]);
}

QVStatus CQuestionDB::readRecord(QVByteReader& in) {
  QVByteReader rec = in.take(kRecordSize);
  const uint16_t cursor = rec.u16be();
  uint32_t refs[kReferenceCount];
  for (uint32_t& r : refs) r = rec.u32be();
  if (!rec.ok()) return QVF_REPORT(kSource, QVSTATUS_NODATA);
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
