// CAppUserForm (see app_form_user.h).
#include "game/app_form_user.h"

#include <new>

#include "core/qv_checksum.h"
#include "core/qv_startup.h"
#include "core/qv_text.h"
#include "game/app_application.h"
#include "game/app_questions.h"
#include "qvf/qvf_database_rsrc.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_resource_manager.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"
#include "qvf/qvf_ui.h"

namespace {
// Holds the current user's profile and moves it between the form's fields, byte streams and the
// user's save database. One fixed field order serves reading, writing and counting; the puzzle
// source and the four places follow it, and a database stream also moves the own avatar and the
// saved game as separate records. The saved game is a chunk of bytes that captureFormState fills
// from a form, serialiseChunk carries and restoreFormState plays back. Saving, renaming and
// importing need a successful open first, since that finds the application and the form handler.
constexpr const char* kSource = ".\\app_form_user";
constexpr char kTypeName[] = "frmuser";
}  // namespace

CAppUserForm::CAppUserForm() {
  setName(kTypeName);
  m_restoreAnyLanguage = 1;
  // The avatars find the application and the game form through this form.
  m_avatar.setParent(this);
  for (CAppContestantPlace& place : m_places) place.avatar.setParent(this);
  m_avatar.reset();
  resetPlaces();
  // Without memory for it the user has no puzzles: the game form then says so.
  m_questions = new (std::nothrow) CQuestionDB(this);
  if (m_questions) (void)m_questions->open();  // unopened, it answers no puzzle
}

// The puzzle source was made with this form as its parent, so it goes here, while the form's
// members still exist. A source that could not be allocated is null: the close is guarded and
// delete ignores null.
CAppUserForm::~CAppUserForm() {
  freeChunk(0);
  if (m_questions) m_questions->close();
  delete m_questions;
}

void CAppUserForm::resetPlaces() {
  // A new profile: the user in place 0 and 3, two computer contestants of their own.
  for (CAppContestantPlace& place : m_places) {
    place.kind = 0;
    place.flag = 0;
    for (WCHAR& u : place.userName) u = 0;
    place.avatar.reset();
  }
  // Places 0 and 3 keep kind 0 from the loop, so placeAvatar answers m_avatar for them. Kind 3 is
  // neither 0 nor 1, which makes serialisePlace store these two avatars inside the record.
  m_places[1].kind = 3;
  m_places[2].kind = 3;
  randomPlaceAvatar(&m_places[1], APP_STRING_COMPUTER_NAME, u"2");
  randomPlaceAvatar(&m_places[2], APP_STRING_COMPUTER_NAME, u"3");
}

void CAppUserForm::randomPlaceAvatar(CAppContestantPlace* place, uint16_t stringId, const WCHAR* suffix) {
  place->avatar.reset();
  WCHAR name[APP_USER_NAME_UNITS] = {};
  // Without resources (a form not yet open) the name stays empty.
  if (CQVFResourceManager* res = resources()) res->getString(stringId, name, APP_USER_NAME_UNITS);
  // The terminator must stand before the suffix is appended, because appending looks for the end
  // of the text. A string "Player" with suffix "2" gives "Player2"; without resources the name is
  // the bare suffix.
  name[APP_USER_NAME_UNITS - 1] = 0;
  QVFStrCatW(name, APP_USER_NAME_UNITS, suffix);
  place->avatar.setName(name);
}

// Before open there is no application and hence no preferences, so no name counts as listed. An
// empty name is refused without asking the list.
bool CAppUserForm::listsUser(const WCHAR* name) const {
  CAppPreferences* prefs = m_app ? m_app->preferences() : nullptr;
  return prefs && name && name[0] && prefs->findUser(name) >= 0;
}

// ---- the user record ---------------------------------------------------------------------------

QVStatus CAppUserForm::serialise(QVStream* stream) {
  // The order of these calls is the record's layout, and the stream decides whether a call reads,
  // writes or counts. Each step runs only while r is not negative, so the first failure skips the
  // rest and is reported once. The four fields up to m_firstPlay take 4 + 4 + 1 + 1 = 10 bytes,
  // which is where the statistics begin.
  QVStatus r = QVStreamSerialiseU32(stream, &m_playerSetting, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &m_gameMode, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_newGame, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &m_firstPlay, 1);
  CAppUserStats& t = m_stats;
  if (r >= 0) r = QVStreamSerialiseU32(stream, &t.totalWinnings, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &t.aloneWon, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &t.alonePlayed, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &t.aloneBestRound, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &t.aloneBestGame, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &t.computerWon, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &t.computerPlayed, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &t.computerBestRound, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &t.computerBestGame, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &t.tossUpGamesPlayed, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &t.tossUpBestGame, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &t.lastUserTotal, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &t.lastSecondTotal, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &t.lastThirdTotal, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &t.lastRound1, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &t.lastRound2, 1);
  if (r >= 0) r = QVStreamSerialise32(stream, t.lastRounds3to6, 4, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &t.lastTossUpTotal, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &t.lastTossUpRoundsReached, 1);
  if (r >= 0) r = QVStreamSerialiseU16(stream, &t.lastTossUpBest, 1);
  if (r < 0) return QVF_REPORT(kSource, r);
  // Without the puzzle source its part of the record could not be produced or consumed, and the
  // places behind it would shift. The record fails instead.
  if (!m_questions) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  r = m_questions->serialise(stream);
  if (r < 0) return QVF_REPORT(kSource, r);
  // Places differ in length, so each one is found only by going through those before it. In a new
  // profile place 0 starts at byte 110, place 1 at 137, place 2 at 137 + 27 + 43 = 207 and place 3
  // at 277, which ends the record at 304.
  for (CAppContestantPlace& place : m_places) {
    r = serialisePlace(stream, &place);
    if (r < 0) return QVF_REPORT(kSource, r);
  }
  // Only a record of a save database carries the avatar and the game in progress.
  if (!stream->database || (stream->mode != QVSTREAM_READDB && stream->mode != QVSTREAM_WRITEDB))
    return QVSTATUS_OK;
  auto* db = dynamic_cast<CQVFRsrcDatabase*>(stream->database);
  if (!db) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  if (stream->mode == QVSTREAM_WRITEDB) {
    (void)m_avatar.saveToDatabase(db);  // the avatar's failures are not the record's
    r = serialiseSavedGame(stream);
  } else {
    (void)m_avatar.loadFromDatabase(db);  // an absent 'AVTR' leaves the avatar as it is
    QVResource record = db->getResource(APP_SAVED_GAME_RECORD_TYPE, 0);
    std::unique_ptr<uint8_t[]> block;
    uint16_t length = 0;
    r = record ? AppReadSavedGame(record->reader(), &block, &length) : QVStatus(QVSTATUS_FAILED);
    // The block is taken over only after AppReadSavedGame has accepted the whole record; until
    // then the chunk in memory is untouched.
    if (r >= 0) {
      m_chunk = std::move(block);
      m_chunkLength = length;
    }
  }
  if (r < 0) return QVF_REPORT(kSource, r);
  return QVSTATUS_OK;
}

QVStatus CAppUserForm::serialisePlace(QVStream* stream, CAppContestantPlace* place) {
  // The kind goes through a local, so a read that fails in one of the three fields leaves
  // place->kind as it was.
  uint32_t kind = place->kind;
  QVStatus r = QVStreamSerialiseU32(stream, &kind, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &place->flag, 1);
  if (r >= 0) r = QVStreamSerialiseChars(stream, APP_USER_NAME_UNITS, place->userName, 1);
  if (r < 0) return r;
  const uint32_t direction = QVStreamDirection(stream);
  if (direction == 1) {
    // The units were just read from the stream and may lack a terminator, while listsUser and
    // loadForUser take the name as terminated text.
    place->userName[APP_USER_NAME_UNITS - 1] = 0;
    place->kind = kind;
    if (kind == 1) {
      // The name comes from the file: only a user of the list has a database to read.
      if (!listsUser(place->userName) || place->avatar.loadForUser(place->userName) < 0) {
        // Kind 4 gives the place an avatar of its own, so the next write puts that avatar into the
        // record and no longer refers to the lost user.
        place->kind = 4;
        randomPlaceAvatar(place, APP_STRING_LOST_NAME, u"");
      }
      return QVSTATUS_OK;
    }
    if (kind == 0) return QVSTATUS_OK;
    return place->avatar.serialise(stream);
  }
  if (kind == 1) {
    // Only the writing pass writes the other user's database; counting never does.
    // The avatar goes back to the user it was read for (its owner), never to another one.
    if (direction == 2 && listsUser(place->userName) &&
        QVFStrCompareW(place->avatar.ownerName(), place->userName) == 0)
      (void)place->avatar.saveForUser();
    // The answer is the same whether or not the other avatar was saved. A kind-1 place adds no
    // avatar bytes here, which keeps the counted size equal to the written one.
    return QVSTATUS_OK;
  }
  if (kind == 0) return QVSTATUS_OK;
  return place->avatar.serialise(stream);
}

QVStatus CAppUserForm::serialiseChunk(uint16_t, QVStream* stream) {
  uint16_t length = m_chunkLength;
  QVStatus r = QVStreamSerialiseU16(stream, &length, 1);
  if (r < 0) return r;
  // Only reading can bring in another length. A chunk of equal length is read into the existing
  // block; otherwise a new block replaces it before the bytes arrive, and length 0 leaves a null
  // block.
  if (QVStreamDirection(stream) == 1 && length != m_chunkLength) {
    std::unique_ptr<uint8_t[]> block;
    if (length) {
      block.reset(new (std::nothrow) uint8_t[length]());
      if (!block) return QVSTATUS_NOMEMORY;
    }
    m_chunk = std::move(block);
    m_chunkLength = length;
  }
  if (m_chunkLength == 0) return QVSTATUS_OK;
  return QVStreamSerialiseBytes(stream, m_chunkLength, m_chunk.get(), 1);
}

// Writes 'apSV' id 0 into the stream's database: the check value over the length and the chunk.
QVStatus CAppUserForm::serialiseSavedGame(QVStream* stream) {
  auto* db = dynamic_cast<CQVFRsrcDatabase*>(stream->database);
  if (!db) return QVSTATUS_BADSTATE;
  // A counting pass through the same serialiseChunk gives the size, so size and content cannot
  // drift apart. A chunk of 100 bytes counts 2 + 100 = 102, and with the 4-byte check value the
  // record is 106 bytes.
  QVStream counting = QVStream::Counting(stream->version);
  QVStatus r = serialiseChunk(0, &counting);
  if (r < 0) return r;
  const uint32_t size = 4u + counting.position;
  if (size > 0xFFFF) return QVSTATUS_BADSIZE;
  (void)db->removeResource(APP_SAVED_GAME_RECORD_TYPE, 0);  // a record left over from before
  const uint8_t zero = 0;
  r = db->addResource(APP_SAVED_GAME_RECORD_TYPE, 0, 1, &zero);
  if (r >= 0) r = db->resizeResource(APP_SAVED_GAME_RECORD_TYPE, 0, size);
  if (r < 0) return r;
  // The record is fetched after the resize, so the pointer belongs to the block at its final size.
  // The size is compared again before anything is written through it.
  QVResource record = db->getResource(APP_SAVED_GAME_RECORD_TYPE, 0);
  uint8_t* bytes = record ? record->recordBytes() : nullptr;
  if (!bytes || record->size() != size) return QVSTATUS_FAILED;
  QVStream s = QVStream::Record(QVSTREAM_WRITEDB, db, bytes, uint16_t(size), stream->version);
  // Zero holds the first four bytes for now. The real check value depends on the length and the
  // chunk, so it is put in last, once both are in place.
  uint32_t check = 0;
  r = QVStreamSerialiseU32(&s, &check, 1);
  if (r >= 0) r = serialiseChunk(0, &s);
  if (r >= 0) r = db->putU32(bytes, size, 0, QVRecordChecksum(bytes, size));
  return r;
}

QVStatus AppReadSavedGame(QVByteReader record, std::unique_ptr<uint8_t[]>* block, uint16_t* length) {
  if (!block || !length) return QVSTATUS_FAILED;
  const uint32_t check = record.u32be();
  const uint16_t n = record.u16be();
  QVByteReader bytes = record.take(n);
  // One test covers all three reads above. The length must match exactly: with n = 3 the record
  // has to be 4 + 2 + 3 = 9 bytes, and a tenth byte fails it just as a missing one does.
  if (!record.ok() || record.remaining() != 0) return QVSTATUS_FAILED;
  if (check != QVRecordChecksum(record.data(), record.size())) return QVSTATUS_FAILED;
  std::unique_ptr<uint8_t[]> out;
  if (n) {
    out.reset(new (std::nothrow) uint8_t[n]);
    if (!out || !bytes.bytes(out.get(), n)) return QVSTATUS_NOMEMORY;
  }
  *block = std::move(out);
  *length = n;
  return QVSTATUS_OK;
}

QVStatus CAppUserForm::open(uint16_t formId, uint32_t parameter) {
  QVStatus r = CQVFForm::open(formId, parameter);
  if (r < 0) return QVF_REPORT(kSource, r);
  m_app = dynamic_cast<CAppApplication*>(findByKind<CQVFApplication>(QVFKIND_APPLICATION));
  m_forms = findByKind<CQVFFormHandler>(QVFKIND_FORMHANDLER);
  if (!m_app || !m_forms) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  // Open, the form has its texts: a new profile's avatars get their names. A restore follows
  // the open and replaces them.
  m_avatar.reset();
  resetPlaces();
  return QVSTATUS_OK;
}

QVStatus CAppUserForm::onTick() { return QVSTATUS_OK; }

// Clearing first leaves no rest of a longer old name and makes null mean an empty name. Text
// beyond APP_USER_NAME_UNITS - 1 units is cut. The argument must not be the form's own buffer,
// which is already blank when the copy starts.
void CAppUserForm::setUserName(const WCHAR* name) {
  for (WCHAR& u : m_userName) u = 0;
  for (int k = 0; name && k < APP_USER_NAME_UNITS - 1 && name[k]; ++k) m_userName[k] = name[k];
}

QVStatus CAppUserForm::saveUser(int16_t userIndex) {
  CAppPreferences* prefs = m_app ? m_app->preferences() : nullptr;
  WCHAR name[32] = {};
  if (!prefs || !prefs->saveDatabaseName(userIndex, name)) return QVSTATUS_FAILED;
  WCHAR user[APP_USER_NAME_UNITS] = {};
  if (!prefs->userName(userIndex, user) || user[0] == 0) return QVSTATUS_FAILED;
  if (!m_forms) return QVF_REPORT(kSource, QVSTATUS_BADSTATE);
  char narrow[32] = {};
  QVNarrowText(narrow, sizeof narrow, name);
  return m_forms->saveAll(g_startupConfig.creatorCode, narrow);
}

// The form takes the new name before the preferences are asked, so it keeps that name even when
// the index is refused and nothing is saved.
QVStatus CAppUserForm::renameUser(int16_t userIndex, const WCHAR* name) {
  setUserName(name);
  CAppPreferences* prefs = m_app ? m_app->preferences() : nullptr;
  if (!prefs || !prefs->setUserName(userIndex, name)) return QVSTATUS_FAILED;
  return saveUser(userIndex);
}

QVStatus CAppUserForm::importUser(int16_t userIndex) {
  // This has to be read before resetUser, which resets the avatar and with it the choice.
  const uint8_t gender = m_avatar.gender;  // chosen for the new user before the import
  resetUser();
  m_avatar.setGender(gender);
  CAppPreferences* prefs = m_app ? m_app->preferences() : nullptr;
  WCHAR name[APP_USER_NAME_UNITS] = {};
  if (!prefs || !prefs->userName(userIndex, name)) return QVSTATUS_FAILED;
  setUserName(name);
  m_avatar.setName(name);
  return saveUser(userIndex);
}

void CAppUserForm::resetUser() {
  setUserName(nullptr);
  m_playerSetting = 0;
  m_gameMode = 0;
  // resetUser also drops the chunk, so no saved game is left to resume.
  m_resume = 0;
  m_avatar.reset();
  resetPlaces();
  freeChunk(0);
  resetStats();
}

void CAppUserForm::resetStats() { m_stats = CAppUserStats{}; }

QVStatus CAppUserForm::captureFormState(uint16_t, CQVFForm* form) {
  if (!form) return QVSTATUS_FAILED;
  // The form is measured first so that the block fits its state exactly. The upper bound keeps the
  // casts to uint16_t below from cutting the size.
  const uint32_t size = form->serialisedSize(APP_USER_STREAM_VERSION);
  if (size == 0 || size > 0xFFFF) return QVF_REPORT(kSource, QVSTATUS_BADSIZE);
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size]());
  if (!block) return QVF_REPORT(kSource, QVSTATUS_NOMEMORY);
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, block.get(), uint16_t(size), APP_USER_STREAM_VERSION);
  const QVStatus r = form->saveState(&s, nullptr);
  if (r < 0) return QVF_REPORT(kSource, r);  // the old chunk stays
  m_chunk = std::move(block);
  m_chunkLength = uint16_t(size);
  return QVSTATUS_OK;
}

QVStatus CAppUserForm::restoreFormState(uint16_t chunkIndex, CQVFForm* form, uint8_t free) {
  m_newGame = 0;
  if (!m_chunk || m_chunkLength == 0) return QVSTATUS_FAILED;
  if (!form) return QVSTATUS_FAILED;
  // The version must be the one captureFormState wrote with, as the chunk itself does not record
  // it.
  QVStream s = QVStream::Memory(QVSTREAM_READMEM, m_chunk.get(), m_chunkLength, APP_USER_STREAM_VERSION);
  const QVStatus r = form->restoreState(&s, nullptr);
  if (r < 0) return QVF_REPORT(kSource, r);
  if (free) freeChunk(chunkIndex);
  return QVSTATUS_OK;
}

// Block and length are cleared together: serialiseChunk trusts the length to describe the block.
// The index is ignored because the form keeps a single chunk.
void CAppUserForm::freeChunk(uint16_t) {
  m_chunk.reset();
  m_chunkLength = 0;
}

CQVFObject* AppCreateUserForm() { return new (std::nothrow) CAppUserForm(); }
