// CQuestionDB: the puzzles of a game from the built-in list (see app_questions.h).
#include "game/app_questions.h"

#include "game/app_form_user.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_ui.h"

namespace {
constexpr const char* kSource = ".\\app_questions";
constexpr uint16_t kUserForm = 1190;

// Copies a narrow text into a UTF-16 buffer, cut to capacity - 1 units and terminated.
uint32_t CopyWide(const char* from, WCHAR* to, uint32_t at, uint32_t capacity) {
  for (; from && *from && at + 1 < capacity; ++from) to[at++] = WCHAR(uint8_t(*from));
  to[at] = 0;
  return at;
}
}  // namespace

CQuestionDB::CQuestionDB(CQVFObject* parent) : CQVFObject(parent), m_gameCount(g_builtinGameCount) {}

CQuestionDB::~CQuestionDB() = default;

QVStatus CQuestionDB::open() { return QVSTATUS_OK; }
void CQuestionDB::close() {}

void CQuestionDB::setGameCount(uint32_t count) {
  m_gameCount = count < g_builtinGameCount ? count : g_builtinGameCount;
  if (m_nextGame >= m_gameCount) m_nextGame = 0;
}

const CAppBuiltinPuzzle* CQuestionDB::builtinPuzzle(uint32_t reference) {
  if (reference & kDailyBit) return nullptr;
  const uint32_t id = reference & 0xFFFF;
  if (id == 0 || id > g_builtinGameCount * kBuiltinPuzzlesPerGame) return nullptr;
  return &g_builtinPuzzles[(id - 1) / kBuiltinPuzzlesPerGame][(id - 1) % kBuiltinPuzzlesPerGame];
}

void CQuestionDB::startGame() {
  m_cursor = kNoCursor;
  for (uint32_t& r : m_refs) r = 0;
  if (m_gameCount == 0) return;
  const uint32_t game = m_nextGame < m_gameCount ? m_nextGame : 0;
  for (int i = 0; i < kReferenceCount; ++i) m_refs[i] = game * kBuiltinPuzzlesPerGame + uint32_t(i) + 1;
  m_cursor = 0;
  // The list wraps: after the last game the first comes again.
  m_nextGame = (game + 1) % m_gameCount;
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
  if (newGameFlag && *newGameFlag) {
    *newGameFlag = 0;
    if (g == 0) {
      startGame();
    } else {
      // No game of the day has been downloaded.
      m_cursor = kNoCursor;
    }
  }
  if (m_cursor >= kReferenceCount || m_refs[m_cursor] == 0) return -1;
  return int32_t(m_refs[m_cursor++]);
}

QVStatus CQuestionDB::getPuzzle(uint32_t reference, WCHAR* layout, uint32_t layoutCapacity, WCHAR* category,
                                uint32_t categoryCapacity) {
  if (!layout || !category || layoutCapacity == 0 || categoryCapacity == 0)
    return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  // A puzzle that is missing shows as a single tile 'A' without a category.
  (void)CopyWide("A", layout, 0, layoutCapacity);
  category[0] = 0;
  const CAppBuiltinPuzzle* p = builtinPuzzle(reference);
  if (!p) return QVSTATUS_OK;
  uint32_t at = 0;
  for (const char* row : p->rows) at = CopyWide(row, layout, at, layoutCapacity);
  (void)CopyWide(p->category, category, 0, categoryCapacity);
  return QVSTATUS_OK;
}

void CQuestionDB::rewind() { m_nextGame = 0; }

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
  // The next new game is the one after the game these puzzles came from.
  if (builtinPuzzle(m_refs[0]) && m_gameCount) {
    const uint32_t game = ((m_refs[0] & 0xFFFF) - 1) / kBuiltinPuzzlesPerGame;
    m_nextGame = (game + 1) % m_gameCount;
  }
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
