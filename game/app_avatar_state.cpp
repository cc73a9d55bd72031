// CAppAvatarState (see app_avatar_state.h).
#include "game/app_avatar_state.h"

#include <memory>
#include <new>

#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "game/app_preferences.h"
#include "qvf/qvf_database_rsrc.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"

namespace {
// Keeps a face's stored state within its limits and moves it between memory, a byte stream and a
// user's save database. loadForUser and saveForUser derive the database name from the user's, open
// it and hand over to loadFromDatabase and saveToDatabase, which work on one record. Saving goes
// through serialise and loading through read, so both must keep the same fields, order and widths.
// Either way of reading ends in sanitise.
constexpr uint32_t kSaveType = QV_FOURCC('U', 'S', 'E', 'R');
constexpr uint32_t kLastAnimation = 15;
constexpr uint32_t kLastPose = 4;
// The longest frame time any animation uses (the idle blink's 50 ticks).
constexpr uint32_t kLongestFrameTime = 50;
// Frames of each animation 0..15 (animation 2 is never started, so none of its frames is kept).
constexpr uint8_t kFrames[kLastAnimation + 1] = {1, 1, 0, 3, 3, 4, 3, 3, 4, 18, 13, 10, 10, 5, 8, 5};

// The save database name of a user ("" when the name is empty or does not fit).
bool SaveName(const WCHAR* user, WCHAR* out) {
  out[0] = 0;
  if (!user || !user[0]) return false;
  WCHAR name[APP_AVATAR_NAME_UNITS] = {};
  // Names are cut to 10 units, as setName does, so two names that differ only after the tenth unit
  // lead to the same database.
  for (int k = 0; k < APP_AVATAR_NAME_UNITS - 1 && user[k]; ++k) name[k] = user[k];
  QVFStrCopyW(out, name);
  QVFStrCatW(out, 32, g_appSaveSuffix);
  return true;
}
}  // namespace

void CAppAvatarState::reset() {
  *this = CAppAvatarState{};
  // Drawn after the whole-state assignment, which would otherwise set it back to 0.
  gender = uint8_t(QVRandom(2));
  randomise();
}

void CAppAvatarState::randomise() {
  for (int i = 0; i < APP_AVATAR_FEATURES; ++i) features[i] = uint8_t(QVRandom(kAppAvatarFeatureRange[i]));
}

void CAppAvatarState::setGender(uint8_t g) {
  if (g <= 1) gender = g;
}

void CAppAvatarState::setName(const WCHAR* text) {
  // All 11 units are cleared first: no tail of a longer old name reaches the record, and the last
  // unit stays 0 as terminator. Null text leaves the name empty.
  for (WCHAR& u : name) u = 0;
  for (int k = 0; text && k < APP_AVATAR_NAME_UNITS - 1 && text[k]; ++k) name[k] = text[k];
}

void CAppAvatarState::sanitise() {
  name[APP_AVATAR_NAME_UNITS - 1] = 0;
  if (gender > 1) gender = 0;
  for (int i = 0; i < APP_AVATAR_FEATURES; ++i)
    if (features[i] >= kAppAvatarFeatureRange[i]) features[i] = 0;
  if (pose > kLastPose) pose = 0;
  if (frameTime > kLongestFrameTime) frameTime = kLongestFrameTime;
  // The animation is tested first because it indexes kFrames. Animation 9 has 18 frames, so frame
  // 17 is kept and frame 18 goes back to rest; animation 2 has 0 frames, so any frame fails.
  if (animation > kLastAnimation || frame >= kFrames[animation]) {
    pose = 0;
    animation = 0;
    frame = 0;
  }
}

QVStatus CAppAvatarState::serialise(QVStream* stream) {
  QVStatus r = QVStreamSerialiseChars(stream, APP_AVATAR_NAME_UNITS, name, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &gender, 1);
  if (r >= 0) r = QVStreamSerialise8(stream, features, APP_AVATAR_FEATURES, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &edited, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &pose, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &frameTime, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &animation, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &frame, 1);
  // Direction 1 is reading; a write leaves the state as it is. This also runs after a failed read,
  // since fields already read have replaced the old ones.
  if (QVStreamDirection(stream) == 1) sanitise();
  return r < 0 ? r : QVStatus(QVSTATUS_OK);
}

QVStatus CAppAvatarState::read(QVByteReader& in) {
  // Fields are read into a local state and assigned only once all of them arrived, so a short
  // record leaves this object untouched.
  CAppAvatarState s;
  for (WCHAR& u : s.name) u = in.u16be();
  s.gender = in.u8();
  for (uint8_t& f : s.features) f = in.u8();
  s.edited = in.u8();
  s.pose = in.u32be();
  s.frameTime = in.u32be();
  s.animation = in.u32be();
  s.frame = in.u8();
  if (!in.ok()) return QVSTATUS_NODATA;
  s.sanitise();
  *this = s;
  return QVSTATUS_OK;
}

QVStatus CAppAvatarState::saveToDatabase(CQVFRsrcDatabase* db) {
  if (!db) return QVSTATUS_BADSTATE;
  (void)db->removeResource(APP_AVATAR_RECORD_TYPE, 0);  // absent is fine
  uint8_t bytes[APP_AVATAR_STATE_SIZE] = {};
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, bytes, sizeof bytes);
  const QVStatus r = serialise(&s);
  if (r < 0) return r;
  return db->addResource(APP_AVATAR_RECORD_TYPE, 0, sizeof bytes, bytes);
}

QVStatus CAppAvatarState::loadFromDatabase(CQVFRsrcDatabase* db) {
  QVResource record = db ? db->getResource(APP_AVATAR_RECORD_TYPE, 0) : nullptr;
  if (!record) return QVSTATUS_BADSTATE;
  QVByteReader in = record->reader();
  return read(in);
}

QVStatus CAppAvatarState::loadForUser(const WCHAR* userName) {
  WCHAR database[32];
  if (!SaveName(userName, database)) return QVSTATUS_FAILED;
  std::unique_ptr<CQVFRsrcDatabase> db(new (std::nothrow) CQVFRsrcDatabase);
  if (!db || !db->database()) return QVSTATUS_NOMEMORY;
  QVStatus r = db->open(database, g_startupConfig.creatorCode, kSaveType, 0);
  if (r < 0) return r;
  r = loadFromDatabase(db.get());
  (void)db->close();
  return r;
}

QVStatus CAppAvatarState::saveForUser(const WCHAR* userName) const {
  WCHAR database[32];
  if (!SaveName(userName, database)) return QVSTATUS_FAILED;
  std::unique_ptr<CQVFRsrcDatabase> db(new (std::nothrow) CQVFRsrcDatabase);
  if (!db || !db->database()) return QVSTATUS_NOMEMORY;
  QVStatus r = db->open(database, g_startupConfig.creatorCode, kSaveType, 0);
  if (r < 0) return r;
  // serialise takes non-const fields because it also reads, so this const method saves through a
  // copy.
  CAppAvatarState copy = *this;
  r = copy.saveToDatabase(db.get());
  const QVStatus closed = db->close();
  // A failed save is answered before a failed close; after a good save the close decides the
  // result.
  return r < 0 ? r : closed;
}
