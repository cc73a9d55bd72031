// CAppAvatar (see app_object_avatar.h).
#include "game/Avatar/app_object_avatar.h"

#include <memory>
#include <new>

#include "core/qv_startup.h"
#include "core/qv_system.h"
#include "game/app_form_game.h"
#include "game/app_form_user.h"
#include "game/app_preferences.h"
#include "qvf/qvf_application.h"
#include "qvf/qvf_database_rsrc.h"
#include "qvf/qvf_form_handler.h"
#include "qvf/qvf_metrics.h"
#include "qvf/qvf_stream.h"
#include "qvf/qvf_string.h"
#include "qvf/qvf_ui.h"

namespace {
// Keeps a face's stored state and steps its animation. A starter sets pose, animation and frame
// time; update, called every frame, then advances the frame once its time has passed and loops,
// moves to a follow-up animation or falls back to idle, where short animations are drawn at
// random. Stored state comes in through serialise or read, which pass what they take through
// sanitise because animation and frame select table entries. Loading for a user also records the
// owner name, which saving later uses to find the database.
constexpr const char* kSource = ".\\app_object_avatar";
constexpr char kTypeName[] = "objava";
constexpr uint32_t kSaveType = QV_FOURCC('U', 'S', 'E', 'R');
constexpr uint16_t kGameFormId = 1010;

// The save database name of a user (false when the name is empty).
bool SaveName(const WCHAR* user, WCHAR* out) {
  out[0] = 0;
  if (!user || !user[0]) return false;
  // The user part is cut to 10 characters, the same cut m_owner has, so loading and saving arrive
  // at the same database name. out must hold 32 units.
  WCHAR name[APP_AVATAR_NAME_UNITS] = {};
  for (int k = 0; k < APP_AVATAR_NAME_UNITS - 1 && user[k]; ++k) name[k] = user[k];
  QVFStrCopyW(out, name);
  QVFStrCatW(out, 32, g_appSaveSuffix);
  return true;
}

// The whole target is cleared first, so the rest of a short name is zero and the last unit
// terminates it. A null source gives an empty name. Source and target must not be the same buffer.
void CopyName(WCHAR* to, const WCHAR* from) {
  for (int k = 0; k < APP_AVATAR_NAME_UNITS; ++k) to[k] = 0;
  for (int k = 0; from && k < APP_AVATAR_NAME_UNITS - 1 && from[k]; ++k) to[k] = from[k];
}
}  // namespace

CAppAvatar::CAppAvatar() { init(); }

CAppAvatar::CAppAvatar(CQVFObject* parent) : CQVFObject(parent) {
  init();
  reset();
}

CAppAvatar::~CAppAvatar() = default;

void CAppAvatar::init() {
  // Qualified because this class's own setName writes the display name, not the object's type
  // name.
  CQVFObject::setName(kTypeName);
  registerKind(APP_AVATAR_OBJECT_KIND, this);
}

CQVFObject* AppCreateAvatar() { return new (std::nothrow) CAppAvatar(); }

CQVFApplication* CAppAvatar::application() {
  if (!m_app) m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  return m_app;
}

// Looked up at each call and not kept, since the form can open and close during the avatar's life.
CAppGameForm* CAppAvatar::gameForm() {
  CQVFApplication* app = application();
  CQVFFormHandler* forms = app && app->ui() ? app->ui()->forms() : nullptr;
  return forms ? dynamic_cast<CAppGameForm*>(forms->findForm(kGameFormId)) : nullptr;
}

uint32_t CAppAvatar::now() {
  CQVFApplication* app = application();
  return app && app->metrics() ? app->metrics()->ticks() : QVGetTicks();
}

void CAppAvatar::reset() {
  // 1500 to 2499 ticks, about 15 to 25 seconds. With idleSince 0 the first wait counts from tick 0
  // of the clock, so it may already be over.
  idleWait = uint16_t(1500 + QVRandom(1000));
  m_app = findByKind<CQVFApplication>(QVFKIND_APPLICATION);
  gender = uint8_t(QVRandom(2));
  randomise();
  pose = 0;
  frameStart = 0;
  frameTime = 0;
  animation = 0;
  idleSince = 0;
  frame = 0;
  edited = 0;
  CopyName(name, nullptr);
  CopyName(m_owner, nullptr);
}

void CAppAvatar::randomise() {
  for (int i = 0; i < APP_AVATAR_FEATURES; ++i) features[i] = uint8_t(QVRandom(kAppAvatarFeatureRange[i]));
}

void CAppAvatar::setGender(uint8_t g) {
  if (g <= 1) gender = g;
}

void CAppAvatar::setName(const WCHAR* text) { CopyName(name, text); }

void CAppAvatar::takeUserName() {
  CQVFApplication* app = application();
  CQVFFormHandler* forms = app && app->ui() ? app->ui()->forms() : nullptr;
  auto* user = forms ? dynamic_cast<CAppUserForm*>(forms->findForm(APP_USER_FORM_ID)) : nullptr;
  if (user) setName(user->userName());
}

SAppAvatarLook CAppAvatar::look() const {
  SAppAvatarLook l{gender, {}};
  for (int i = 0; i < APP_AVATAR_FEATURES; ++i) l.features[i] = features[i];
  return l;
}

void CAppAvatar::sanitise() {
  name[APP_AVATAR_NAME_UNITS - 1] = 0;
  if (gender > 1) gender = 0;
  for (int i = 0; i < APP_AVATAR_FEATURES; ++i)
    if (features[i] >= kAppAvatarFeatureRange[i]) features[i] = 0;
  if (pose > APP_AVATAR_LAST_POSE) pose = 0;
  if (frameTime > APP_AVATAR_LONGEST_FRAME_TIME) frameTime = APP_AVATAR_LONGEST_FRAME_TIME;
  if (frame >= AppAvatarFrameCount(animation)) {  // also an unknown animation, and 2
    pose = 0;
    animation = 0;
    frame = 0;
  }
}

// ---- The animation machine --------------------------------------------------------------------

void CAppAvatar::endIntoIdle(bool keepPose) {
  if (!keepPose) pose = 0;
  animation = 0;
  frame = 0;
  frameStart = 0;
  idleSince = now();
}

// Leaves idleSince alone, unlike endIntoIdle, so if the idle wait is already over, update may draw
// an idle animation soon after.
void CAppAvatar::stopAnimation() {
  pose = 0;
  animation = 0;
  frame = 0;
}

void CAppAvatar::startWindUp() {
  stopAnimation();
  frameStart = now();
  frameTime = 20;
  animation = APP_AVATAR_WINDUP;
}

// Either opening runs into the looping animation 4, 3 directly and 6 by way of 7, and update stays
// there until another starter or stopAnimation is called.
void CAppAvatar::startCheer() {
  pose = 2;
  frameStart = now();
  frameTime = 10;
  animation = QVRandom(2) ? 6 : 3;
  frame = 0;
}

void CAppAvatar::startRest() {
  pose = 2;
  frameStart = now();
  frameTime = 10;
  // 5 is chosen only while the opening 3 is still running; from 4, 6 or 7 it is 8. Both play once
  // and then end in idle.
  animation = animation == 3 ? 5 : 8;
  frame = 0;
}

// Either animation plays through once, then update drops to idle and pose 0.
void CAppAvatar::startDismay() {
  pose = 4;
  frameStart = now();
  frameTime = 10;
  animation = QVRandom(2) ? 15 : 14;
  frame = 0;
}

QVStatus CAppAvatar::update() {
  const uint32_t t = now();
  if (animation != 0) {
    // The signed difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ticks. A step needs more than frameTime ticks, so a time of 10 steps at 11.
    if (int32_t(t - frameStart) <= int32_t(frameTime) || animation > APP_AVATAR_LAST_ANIMATION)
      return QVSTATUS_OK;
    CAppGameForm* game = gameForm();
    if (game) game->redrawAvatars();
    switch (animation) {
      case 1:
        // The blink lasts one frame time; its frame start and frame stay.
        pose = 0;
        animation = 0;
        // The next idle animation waits the full idleWait from the end of the blink.
        idleSince = t;
        break;
      case APP_AVATAR_WINDUP:
        // With the 20 ticks startWindUp sets, frame 2 comes no sooner than 42 ticks after the
        // start.
        ++frame;
        frameStart = t;
        // The small wheel starts turning on the second step, once.
        if (frame == 2 && game) game->spinSmallWheel();
        if (frame >= AppAvatarFrameCount(APP_AVATAR_WINDUP)) endIntoIdle(true);
        break;
      case 4:
        ++frame;
        frameStart = t;
        frameTime = 10;
        if (frame >= AppAvatarFrameCount(4)) {
          frame = 0;
          // Frame 0 of the next round lasts 1 to 19 ticks: draws of 0 and 9 give 1, draws of 9 and
          // 0 give 19. The following frames are back at 10.
          const uint32_t a = QVRandom(10);
          frameTime = a + 10 - QVRandom(10);
        }
        break;
      default:
        ++frame;
        frameStart = t;
        if (frame < AppAvatarFrameCount(animation)) break;
        frame = 0;
        if (animation == 3 || animation == 7) {
          animation = 4;
        } else if (animation == 6) {
          animation = 7;
        } else {
          endIntoIdle(false);
        }
        break;
    }
    return QVSTATUS_OK;
  }

  // At rest: after the idle wait, 8 chances in 100 a frame of a short idle animation.
  if (int32_t(t - idleSince) <= int32_t(idleWait) || QVRandom(100) < 92) return QVSTATUS_OK;
  const uint32_t which = QVRandom(5);
  if (which == 0) {
    animation = 1;
    pose = 1;
    frameTime = 50;
    idleSince = t;
  } else {
    static constexpr uint32_t kIdle[5] = {1, 9, 10, 11, 12};
    // Nothing has been changed yet, so the next update simply draws again.
    if (which == 2 && !gameForm()) return QVSTATUS_OK;  // talking only over the game
    animation = kIdle[which];
    pose = 0;
    frameTime = 10;
  }
  frameStart = t;
  frame = 0;
  return QVSTATUS_OK;
}

// ---- Stored state -----------------------------------------------------------------------------

QVStatus CAppAvatar::serialise(QVStream* stream) {
  // The field order is the stored format and must match read. After a failure the remaining fields
  // are skipped.
  QVStatus r = QVStreamSerialiseChars(stream, APP_AVATAR_NAME_UNITS, name, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &gender, 1);
  if (r >= 0) r = QVStreamSerialise8(stream, features, APP_AVATAR_FEATURES, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &edited, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &pose, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &frameTime, 1);
  if (r >= 0) r = QVStreamSerialiseU32(stream, &animation, 1);
  if (r >= 0) r = QVStreamSerialiseU8(stream, &frame, 1);
  // Done before the status check, so a read that broke off halfway also leaves values the tables
  // can take.
  if (QVStreamDirection(stream) == 1) sanitise();
  if (r < 0) return QVF_REPORT(kSource, r);
  return QVSTATUS_NOTHANDLED;
}

QVStatus CAppAvatar::read(QVByteReader& in) {
  WCHAR n[APP_AVATAR_NAME_UNITS];
  for (WCHAR& u : n) u = in.u16be();
  const uint8_t g = in.u8();
  uint8_t f[APP_AVATAR_FEATURES];
  for (uint8_t& v : f) v = in.u8();
  const uint8_t e = in.u8();
  const uint32_t p = in.u32be();
  const uint32_t ft = in.u32be();
  const uint32_t a = in.u32be();
  const uint8_t k = in.u8();
  // All fields sit in locals until this check, so a short record leaves the avatar as it was.
  if (!in.ok()) return QVSTATUS_NODATA;
  for (int i = 0; i < APP_AVATAR_NAME_UNITS; ++i) name[i] = n[i];
  gender = g;
  for (int i = 0; i < APP_AVATAR_FEATURES; ++i) features[i] = f[i];
  edited = e;
  pose = p;
  frameTime = ft;
  animation = a;
  frame = k;
  sanitise();
  return QVSTATUS_OK;
}

QVStatus CAppAvatar::saveToDatabase(CQVFRsrcDatabase* db) {
  if (!db) return QVSTATUS_BADSTATE;
  (void)db->removeResource(APP_AVATAR_RECORD_TYPE, 0);  // absent is fine
  uint8_t bytes[APP_AVATAR_STATE_SIZE] = {};
  QVStream s = QVStream::Memory(QVSTREAM_WRITEMEM, bytes, sizeof bytes);
  const QVStatus r = serialise(&s);
  if (r < 0) return r;
  return db->addResource(APP_AVATAR_RECORD_TYPE, 0, sizeof bytes, bytes);
}

QVStatus CAppAvatar::loadFromDatabase(CQVFRsrcDatabase* db) {
  QVResource record = db ? db->getResource(APP_AVATAR_RECORD_TYPE, 0) : nullptr;
  // A null database and an absent record give the same answer.
  if (!record) return QVSTATUS_BADSTATE;
  QVByteReader in = record->reader();
  return read(in);
}

QVStatus CAppAvatar::loadForUser(const WCHAR* userName) {
  // Set before anything can fail, so even when the load fails, saveForUser looks for this user's
  // database.
  CopyName(m_owner, userName);
  WCHAR database[32];
  if (!SaveName(m_owner, database)) return QVSTATUS_FAILED;
  std::unique_ptr<CQVFRsrcDatabase> db(new (std::nothrow) CQVFRsrcDatabase);
  if (!db || !db->database()) return QVSTATUS_NOMEMORY;
  QVStatus r = db->open(database, g_startupConfig.creatorCode, kSaveType, 0);
  if (r < 0) return r;
  r = loadFromDatabase(db.get());
  (void)db->close();
  return r;
}

QVStatus CAppAvatar::saveForUser() {
  WCHAR database[32];
  if (!SaveName(m_owner, database)) return QVSTATUS_FAILED;
  std::unique_ptr<CQVFRsrcDatabase> db(new (std::nothrow) CQVFRsrcDatabase);
  if (!db || !db->database()) return QVSTATUS_NOMEMORY;
  QVStatus r = db->open(database, g_startupConfig.creatorCode, kSaveType, 0);
  if (r < 0) return r;
  r = saveToDatabase(db.get());
  const QVStatus closed = db->close();
  // A write error wins; after a good write, a failed close still makes the save fail.
  return r < 0 ? r : closed;
}
