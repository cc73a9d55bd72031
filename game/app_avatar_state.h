// CAppAvatarState: the stored part of a contestant's face (the display name, the gender, the
// six appearance features, the edited flag and where its animation stood), as the user form
// keeps it for the user and for the contestant places, and as a user's save database holds
// it in record 'AVTR' id 0. Nothing here draws or animates: the avatar object that does comes
// later and will take this state over; until then the game keeps and stores it unchanged.
//
// The stored state, big-endian through the serialisation stream (every field from version 1),
// 43 bytes:
//   0 22 display name (11 units)   22 1 gender   23 6 features 1..6   29 1 edited flag
//   30 4 pose   34 4 frame time   38 4 animation   42 1 frame
//
// A state read back is made safe to draw: the name is terminated in its 11th unit, a gender
// above 1, a feature outside its range or a pose above 4 becomes 0, an unknown animation (or
// animation 2, which nothing starts) or a frame past its animation's table stops the
// animation, and the frame time is bounded by the longest any animation uses.
#pragma once

#include <cstdint>

#include "base/qv_bytes.h"
#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

struct QVStream;
class CQVFRsrcDatabase;

constexpr uint32_t APP_AVATAR_RECORD_TYPE = QV_FOURCC('A', 'V', 'T', 'R');
constexpr uint16_t APP_AVATAR_STATE_SIZE = 43;
constexpr int APP_AVATAR_NAME_UNITS = 11;
constexpr int APP_AVATAR_FEATURES = 6;
// The number of choices of each feature.
inline constexpr uint8_t kAppAvatarFeatureRange[APP_AVATAR_FEATURES] = {3, 10, 5, 5, 12, 5};

struct CAppAvatarState {
  WCHAR name[APP_AVATAR_NAME_UNITS] = {};
  uint8_t gender = 0;
  uint8_t features[APP_AVATAR_FEATURES] = {};
  uint8_t edited = 0;
  uint32_t pose = 0;
  uint32_t frameTime = 0;
  uint32_t animation = 0;
  uint8_t frame = 0;

  // A random face: a drawn gender and features, at rest, no name, not edited.
  void reset();
  // Draws the six features; the gender stays.
  void randomise();
  // Only 0 and 1 are taken.
  void setGender(uint8_t g);
  // The display name, cut to 10 characters.
  void setName(const WCHAR* text);
  // Makes a read state safe (see above).
  void sanitise();

  // The 43 bytes through a stream (counting, writing or reading; a read state is sanitised).
  [[nodiscard]] QVStatus serialise(QVStream* stream);
  // Reads the 43 bytes through a bounded reader; QVSTATUS_NODATA with nothing changed when
  // they are not all there.
  [[nodiscard]] QVStatus read(QVByteReader& in);

  // 'AVTR' id 0 of an open save database: replaced by this state.
  [[nodiscard]] QVStatus saveToDatabase(CQVFRsrcDatabase* db);
  // Reads 'AVTR' id 0: -50 when absent (nothing changed), QVSTATUS_NODATA when short.
  [[nodiscard]] QVStatus loadFromDatabase(CQVFRsrcDatabase* db);
  // The same through the save database of the user of that name (its name followed by the
  // save suffix): the database is opened, read or written, and closed again.
  [[nodiscard]] QVStatus loadForUser(const WCHAR* userName);
  [[nodiscard]] QVStatus saveForUser(const WCHAR* userName) const;
};
