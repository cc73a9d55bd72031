// CAppAvatar ("objava"): a contestant's cartoon face. It holds a gender, six appearance
// features and a display name, and runs a small animation machine that the game drives
// (winding up to spin, cheering, dismay, returning to rest) and that plays short idle
// animations at random while nothing else happens. It draws nothing itself: the avatar gadget
// stacks its layers (app_avatar_layers.h) from the look, the pose and the animation frame.
//
// The stored state, big-endian through the serialisation stream (every field from version 1),
// 43 bytes, the same inline in the user record and as record 'AVTR' id 0 of a save database:
//   0 22 display name (11 units)   22 1 gender   23 6 features 1..6   29 1 edited flag
//   30 4 pose   34 4 frame time   38 4 animation   42 1 frame
// The owner name, the frame start, the idle start and the idle wait are not stored.
//
// A state read back is made safe to draw and to step: the name is terminated in its 11th
// unit, a gender above 1, a feature outside its range or a pose above 4 becomes 0, an unknown
// animation (or 2, which nothing starts and whose values reach the next face's mouths) or a
// frame past its animation's table stops the animation, and the frame time is bounded by the
// longest any animation uses, so a stored wind-up still steps and the wheel still starts.
//
// Ticks are 1/100 s of the platform clock.
#pragma once

#include <cstdint>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "game/Avatar/app_avatar_layers.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_object.h"

struct QVStream;
class CAppGameForm;
class CQVFApplication;
class CQVFRsrcDatabase;

constexpr uint32_t APP_AVATAR_RECORD_TYPE = QV_FOURCC('A', 'V', 'T', 'R');
constexpr uint16_t APP_AVATAR_STATE_SIZE = 43;
constexpr int APP_AVATAR_NAME_UNITS = 11;
constexpr int APP_AVATAR_FEATURES = APP_AVATAR_FEATURE_COUNT;
constexpr uint16_t APP_AVATAR_OBJECT_KIND = 0x1001;
// The longest frame time any animation uses (the idle blink's 50 ticks).
constexpr uint32_t APP_AVATAR_LONGEST_FRAME_TIME = 50;

class CAppAvatar : public CQVFObject {
 public:
  // Without a parent: an avatar embedded in its owner (the user form's), reset by it.
  CAppAvatar();
  // With a parent: the type name set and reset.
  explicit CAppAvatar(CQVFObject* parent);
  ~CAppAvatar() override;

  // The 43 bytes (counting, writing or reading; a read state is made safe): 2 on success,
  // else the failing field's status.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  // The per-frame step of the animation machine; answers 0.
  [[nodiscard]] QVStatus update();

  // A random face: idle wait 1500 + a draw of 1000, a drawn gender and features, at rest, no
  // names, not edited; the application taken.
  void reset();
  // Draws the six features; the gender stays.
  void randomise();
  // Only 0 and 1 are taken.
  void setGender(uint8_t g);
  // The display name, cut to 10 characters.
  void setName(const WCHAR* text);
  // The user form's user name into the display name.
  void takeUserName();
  // Makes a read state safe (see above).
  void sanitise();

  bool isWindingUp() const { return animation == APP_AVATAR_WINDUP; }
  uint8_t bodyFrame() const { return AppAvatarBodyValue(animation, frame); }
  uint8_t faceFrame() const { return AppAvatarFaceValue(animation, frame); }
  SAppAvatarLook look() const;

  // The starters of the game and the editor.
  void startWindUp();
  void startCheer();
  void startRest();
  void startDismay();
  void stopAnimation();

  // Reads the 43 bytes through a bounded reader; QVSTATUS_NODATA with nothing changed when
  // they are not all there.
  [[nodiscard]] QVStatus read(QVByteReader& in);
  // 'AVTR' id 0 of an open save database: replaced by this state (-50 without a database).
  [[nodiscard]] QVStatus saveToDatabase(CQVFRsrcDatabase* db);
  // Reads 'AVTR' id 0: -50 when absent (nothing changed), QVSTATUS_NODATA when short.
  [[nodiscard]] QVStatus loadFromDatabase(CQVFRsrcDatabase* db);
  // The owner name becomes the user's; that user's save database (its name followed by the
  // save suffix) is opened, read and closed.
  [[nodiscard]] QVStatus loadForUser(const WCHAR* userName);
  // Writes into the save database of the owner name likewise.
  [[nodiscard]] QVStatus saveForUser();
  const WCHAR* ownerName() const { return m_owner; }

  // The stored state.
  WCHAR name[APP_AVATAR_NAME_UNITS] = {};
  uint8_t gender = 0;
  uint8_t features[APP_AVATAR_FEATURES] = {};
  uint8_t edited = 0;
  uint32_t pose = 0;
  uint32_t frameTime = 0;
  uint32_t animation = 0;
  uint8_t frame = 0;

  // The animation machine's clock (not stored).
  uint32_t frameStart = 0;
  uint32_t idleSince = 0;
  uint16_t idleWait = 0;

 private:
  void init();
  CQVFApplication* application();
  // The open game form (1010), or null.
  CAppGameForm* gameForm();
  uint32_t now();
  // Ends the animation into idle: animation, frame and frame start 0, idle since now.
  void endIntoIdle(bool keepPose);

  CQVFApplication* m_app = nullptr;
  WCHAR m_owner[APP_AVATAR_NAME_UNITS] = {};
};

// Creates an avatar with no parent (the type registry's factory).
CQVFObject* AppCreateAvatar();
