// CAppUserForm ("frmuser", form 1190): everything that belongs to the current user. It is an
// invisible form at the bottom of the form stack; the application, the alerts, the title and
// the game form find it by its id and read and write its fields. Saving the user saves every
// open form into the user's save database, the user form first (record 0).
//
// This form carries the user's name, the settings of the next game, the statistics, the
// user's own avatar, the four contestant places, the game in progress as a chunk of bytes and
// the puzzle source. Avatars are avatar objects (CAppAvatar), children of this form:
// a place holds an avatar of its own, and a place of kind 0 stands for the own avatar.
//
// The form's state (the user record), big-endian through the serialisation stream, every
// field from version 1:
//   0 u32 player setting   4 u32 game mode   8 u8 new-game flag   9 u8 first-play flag
//   10 the statistics (74 bytes, in the order of CAppUserStats)
//   84 the puzzle source's state (26 bytes)
//   110 four places: u32 kind, u8 flag, 11 units of user name, then for a kind other than 0
//       and 1 the place's avatar (43 bytes)
// A new profile's record is 304 bytes. The user name, the resume flag and the own avatar are
// not in it: the name is the save database's, the avatar is its record 'AVTR' id 0.
//
// Written into a save database, the record adds 'AVTR' id 0 and 'apSV' id 0 (the game in
// progress): u32 check value (QVRecordChecksum over the rest), u16 length n, n bytes. Read
// back, a missing 'apSV' or one whose check value or length is wrong fails the record (-1);
// what was read before it stays.
//
// A kind-1 place names another user whose avatar lives in that user's save database. A name
// the user list does not hold is never used as a file name: such a place becomes kind 4 with
// a random avatar. That avatar is written back only when a record is written, never when its
// size is counted.
#pragma once

#include <cstdint>
#include <memory>

#include "base/qv_bytes.h"
#include "game/Avatar/app_object_avatar.h"
#include "game/app_preferences.h"
#include "platform/qv_wintypes.h"
#include "qvf/qvf_form.h"

class CAppApplication;
class CQuestionDB;
class CQVFFormHandler;

// The user's statistics, written by the game form at the end of every round and game.
struct CAppUserStats {
  uint32_t totalWinnings = 0;
  uint16_t aloneWon = 0;
  uint16_t alonePlayed = 0;
  uint32_t aloneBestRound = 0;
  uint32_t aloneBestGame = 0;
  uint16_t computerWon = 0;
  uint16_t computerPlayed = 0;
  uint32_t computerBestRound = 0;
  uint32_t computerBestGame = 0;
  uint16_t tossUpGamesPlayed = 0;
  uint32_t tossUpBestGame = 0;
  // The last game's figures (consumed by the statistics form).
  uint32_t lastUserTotal = 0;
  uint32_t lastSecondTotal = 0;
  uint32_t lastThirdTotal = 0;
  uint16_t lastRound1 = 0;
  uint16_t lastRound2 = 0;
  uint32_t lastRounds3to6[4] = {};
  // The last toss-ups-only game.
  uint32_t lastTossUpTotal = 0;
  uint16_t lastTossUpRoundsReached = 0;
  uint16_t lastTossUpBest = 0;
};

// Where a contestant place's avatar comes from: 0 the user's own (the avatar here is unused),
// 1 the avatar of the user named here, any other kind an avatar of the place's own.
struct CAppContestantPlace {
  uint32_t kind = 0;
  CAppAvatar avatar;
  uint8_t flag = 0;
  WCHAR userName[APP_USER_NAME_UNITS] = {};
};

constexpr uint16_t APP_USER_FORM_ID = 1190;
constexpr uint16_t APP_USER_STREAM_VERSION = 4;  // the chunk's memory streams
constexpr uint32_t APP_SAVED_GAME_RECORD_TYPE = QV_FOURCC('a', 'p', 'S', 'V');
constexpr uint32_t APP_USER_STATS_SIZE = 74;
constexpr uint32_t APP_USER_PLACE_SIZE = 27;         // without an avatar
constexpr uint16_t APP_STRING_COMPUTER_NAME = 2330;  // the computer contestants, then "2", "3"
constexpr uint16_t APP_STRING_LOST_NAME = 2331;      // a place whose user's avatar is gone

// Reads an 'apSV' record: its check value must match the rest and its length the bytes that
// follow. QVSTATUS_FAILED with nothing given out otherwise; else *block (null for n 0) and n.
[[nodiscard]] QVStatus AppReadSavedGame(QVByteReader record, std::unique_ptr<uint8_t[]>* block,
                                        uint16_t* length);

class CAppUserForm : public CQVFForm {
 public:
  // Type name "frmuser"; restored in any language; new-game 0, first-play 1, resume 1, no
  // chunk, the places of a new profile; the puzzle source made and opened.
  CAppUserForm();
  ~CAppUserForm() override;

  // The form's own open; then the application and the form handler (either missing: -50).
  [[nodiscard]] QVStatus open(uint16_t formId, uint32_t parameter) override;
  [[nodiscard]] QVStatus onTick() override;  // 0: the form does nothing by itself
  // The user record (see above); in a save database also 'AVTR' and 'apSV'.
  [[nodiscard]] QVStatus serialise(QVStream* stream) override;
  // u16 length, then the chunk's bytes (reading reallocates it; -9 without memory).
  [[nodiscard]] QVStatus serialiseChunk(uint16_t chunkIndex, QVStream* stream);

  // Saves every open form into the user's save database (the name from the preferences):
  // -1 for an index without a user or an empty name, else the form handler's saveAll.
  [[nodiscard]] QVStatus saveUser(int16_t userIndex);
  // The new name into the form and the preferences (-1 for an index out of range), then saves.
  [[nodiscard]] QVStatus renameUser(int16_t userIndex, const WCHAR* name);
  // A fresh profile named after that user (-1 out of range), then saves.
  [[nodiscard]] QVStatus importUser(int16_t userIndex);
  // A fresh profile: empty name, player setting 0, game mode 0, resume 0, new places, no
  // chunk, every statistic 0; the first-play and new-game flags stay.
  void resetUser();
  void resetStats();
  // The form's saved state into a new chunk (version-4 memory stream); -9 without memory;
  // a failed save keeps the old chunk.
  [[nodiscard]] QVStatus captureFormState(uint16_t chunkIndex, CQVFForm* form);
  // -1 without a chunk; else the form's state restored from it (freed on success with free
  // set); the new-game flag is cleared in every case.
  [[nodiscard]] QVStatus restoreFormState(uint16_t chunkIndex, CQVFForm* form, uint8_t free);
  void freeChunk(uint16_t chunkIndex);

  const WCHAR* userName() const { return m_userName; }
  void setUserName(const WCHAR* name);
  uint16_t savedGameLength() const { return m_chunkLength; }
  const uint8_t* savedGame() const { return m_chunk.get(); }
  uint8_t newGameFlag() const { return m_newGame; }
  void setNewGameFlag(uint8_t on) { m_newGame = on ? 1 : 0; }
  uint32_t playerSetting() const { return m_playerSetting; }
  void setPlayerSetting(uint32_t setting) { m_playerSetting = setting; }
  uint32_t gameMode() const { return m_gameMode; }
  void setGameMode(uint32_t mode) { m_gameMode = mode; }
  uint8_t resumeFlag() const { return m_resume; }
  void setResumeFlag(uint8_t on) { m_resume = on ? 1 : 0; }
  uint8_t firstPlayFlag() const { return m_firstPlay; }
  void setFirstPlayFlag(uint8_t on) { m_firstPlay = on ? 1 : 0; }
  // The gender of the own avatar (a new profile's avatar gets the one chosen for it).
  uint8_t gender() const { return m_avatar.gender; }
  void setGender(uint8_t gender) { m_avatar.setGender(gender); }
  CAppAvatar& avatar() { return m_avatar; }
  // The avatar a place shows: the own avatar for kind 0, else the place's.
  CAppAvatar& placeAvatar(int i) { return m_places[i & 3].kind == 0 ? m_avatar : m_places[i & 3].avatar; }
  CAppUserStats& stats() { return m_stats; }
  const CAppUserStats& stats() const { return m_stats; }
  CAppContestantPlace& place(int i) { return m_places[i & 3]; }
  const CAppContestantPlace& place(int i) const { return m_places[i & 3]; }
  CQuestionDB* questions() const { return m_questions; }
  CAppApplication* app() const { return m_app; }

 private:
  void resetPlaces();
  // A place's avatar of its own: random, named by the string followed by suffix.
  void randomPlaceAvatar(CAppContestantPlace* place, uint16_t stringId, const WCHAR* suffix);
  [[nodiscard]] QVStatus serialisePlace(QVStream* stream, CAppContestantPlace* place);
  [[nodiscard]] QVStatus serialiseSavedGame(QVStream* stream);
  bool listsUser(const WCHAR* name) const;

  CAppApplication* m_app = nullptr;
  CQVFFormHandler* m_forms = nullptr;
  WCHAR m_userName[APP_USER_NAME_UNITS] = {};
  uint16_t m_chunkLength = 0;
  std::unique_ptr<uint8_t[]> m_chunk;
  uint8_t m_newGame = 0;
  uint32_t m_playerSetting = 0;
  uint32_t m_gameMode = 0;
  uint8_t m_resume = 1;
  uint8_t m_firstPlay = 1;
  CAppUserStats m_stats;
  CAppAvatar m_avatar;
  CAppContestantPlace m_places[4];
  CQuestionDB* m_questions = nullptr;  // owned
};

// Creates a user form with no parent (the type registry's factory).
CQVFObject* AppCreateUserForm();
