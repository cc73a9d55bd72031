// CAppPreferences: the game's preference block (id 0x7072, saved). The list of users is not
// stored: it is rebuilt at every start from the users' save databases. The block keeps only
// the current user's index and name (the count rides along), so the start-up can find that
// user again in the rebuilt list.
//
// The stored block, big-endian, 32 bytes with the check value the base puts in front:
//   0 u32 check value, 4 u16 user count, 6 i16 current user (-1 none),
//   8 11 x u16 name of the current user (of user 0 when none is current),
//   30 u16 length of the puzzle-server number text (always 0; no characters follow).
// A block whose count is not 0..8, whose current index is not -1..count-1, whose name is not
// terminated within its 11 units or whose number text is not empty reads as absent.
#pragma once

#include <cstdint>

#include "base/qv_bytes.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_preferences.h"

constexpr uint16_t APP_PREFERENCES_ID = 0x7072;
constexpr int APP_MAX_USERS = 8;
constexpr int APP_USER_NAME_UNITS = 11;           // 10 characters and the terminator
constexpr uint32_t APP_PREFERENCES_PAYLOAD = 28;  // the block after its check value
// The suffix of every user's save database name.
extern const WCHAR g_appSaveSuffix[];  // "Vantaro-Save"

class CAppPreferences : public CQVFPreferences {
 public:
  explicit CAppPreferences(CQVFObject* parent = nullptr);
  ~CAppPreferences() override;

  void reset() override;
  // The payload through a stream (version 4): u16 count, i16 current, the current user's
  // name as 11 units, the number text.
  [[nodiscard]] QVStatus serialiseData(QVStream* stream) override;
  // The block is read through a bounded reader (readPayload) and written by serialiseData.
  uint32_t rawSize() override { return APP_PREFERENCES_PAYLOAD; }
  [[nodiscard]] QVStatus saveRaw(uint8_t* buffer) override;
  [[nodiscard]] QVStatus loadRaw(uint32_t size, const uint8_t* buffer, uint32_t bufferSize) override;
  // Reads a payload (the block after its check value): 0, or QVSTATUS_BADSIZE with nothing
  // changed when it is not exactly 28 well-formed bytes.
  [[nodiscard]] QVStatus readPayload(QVByteReader payload);

  bool isValidIndex(int32_t i) const { return i >= 0 && i < m_count; }
  int16_t currentUser() const { return m_current; }
  void setCurrentUser(int16_t i) { m_current = i; }
  int16_t userCount() const { return m_count; }
  // Copies the name out (11 units) or in (cut to 10 characters); 0 for an invalid index, else 1.
  uint8_t userName(int32_t i, WCHAR* out) const;
  uint8_t setUserName(int32_t i, const WCHAR* name);
  // The name followed by "Vantaro-Save" (out holds 32 units); 0 for an invalid index.
  uint8_t saveDatabaseName(int32_t i, WCHAR* out) const;
  // The first user whose name equals name ignoring case (save databases match ignoring
  // case), -1 when none.
  int16_t findUser(const WCHAR* name) const;
  // 1, or 0 when the name is empty, has 11 or more characters or 8 users exist (after an
  // equal name, ignoring case, was taken out): the name goes to the end of the list and
  // becomes the current user; its index is given out.
  uint8_t addUser(const WCHAR* name, int16_t* indexOut);
  // 0 for an invalid index, else 1: later names move down, a current index above i goes
  // down by one (the current user itself removed leaves the index as it was).
  uint8_t removeUser(int32_t i);
  void clearUsers();

  const WCHAR* serverNumber() const { return m_serverNumber; }

 private:
  WCHAR* m_serverNumber = nullptr;  // owned, or null
  WCHAR m_names[APP_MAX_USERS][APP_USER_NAME_UNITS] = {};
  int16_t m_current = -1;
  int16_t m_count = 0;
};
