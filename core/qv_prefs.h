// The preferences store: one resource database "<title>-Settings" in which every preference
// block is one resource keyed by block id and a saved/unsaved flag; and the core library's two
// blocks of its own, read at start-up and written back at shut-down.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/qv_types.h"
#include "platform/qv_wintypes.h"

constexpr uint32_t QVPREFS_TYPE = QV_FOURCC('P', 'R', 'E', 'F');
constexpr uint16_t QVPREFS_CORE_ID = ('Q' << 8) | 'V';
constexpr size_t QVPREFS_CORE_UNSAVED_SIZE = 12;
constexpr size_t QVPREFS_CORE_SAVED_SIZE = 200;

// The resource type of block id: (id << 16) | 'SA' for a saved block, | 'UN' for an unsaved one.
constexpr uint32_t QVPrefsKey(uint16_t id, bool saved) {
  return (uint32_t(id) << 16) | (saved ? 0x5341u : 0x554Eu);
}

// Frame timing and the state mailbox; stored as 12 little-endian bytes.
struct QVCoreUnsavedPrefs {
  uint16_t frameTimingHint;  // stored, read by nothing
  int16_t frameInterval;     // ticks between frames; <= 0: no frames
  uint32_t currentState;
  uint32_t requestedState;
};
// Sound, language, orientation and first-run data; stored as a 200-byte little-endian image
// (offsets in the comments; every other byte is 0).
struct QVCoreSavedPrefs {
  uint32_t soundMode;             // 0x98; 3 when the block could not be read
  uint8_t firstRunDone;           // 0xAC
  uint8_t volumesInitialised;     // 0xB0
  uint16_t musicVolume;           // 0xB2
  uint16_t effectVolume;          // 0xB4
  uint8_t musicMuted;             // 0xB6
  uint8_t effectsMuted;           // 0xB7
  uint16_t language;              // 0xC2
  uint32_t landscapeOrientation;  // 0xC4: 2 or 4
};

extern QVCoreUnsavedPrefs& g_coreUnsavedPrefs;
extern QVCoreSavedPrefs& g_coreSavedPrefs;

void QVEncodeCoreUnsavedPrefs(const QVCoreUnsavedPrefs& p, uint8_t out[QVPREFS_CORE_UNSAVED_SIZE]);
void QVDecodeCoreUnsavedPrefs(const uint8_t in[QVPREFS_CORE_UNSAVED_SIZE], QVCoreUnsavedPrefs* p);
void QVEncodeCoreSavedPrefs(const QVCoreSavedPrefs& p, uint8_t out[QVPREFS_CORE_SAVED_SIZE]);
void QVDecodeCoreSavedPrefs(const uint8_t in[QVPREFS_CORE_SAVED_SIZE], QVCoreSavedPrefs* p);
void QVDefaultCoreUnsavedPrefs(QVCoreUnsavedPrefs* p);

// Opens the store (creating the database when there is none). A file that is there but cannot
// be read is renamed "<file>.bad" first, so a fresh store never overwrites it. -1 when no store
// could be opened (every read and write then fails).
[[nodiscard]] QVStatus QVOpenPreferences();
// Closes the store, which writes its file whole. Answers 0, also without a store.
[[nodiscard]] QVStatus QVClosePreferences();
bool QVPreferencesOpen();
// Replaces block id whole with size bytes of data. -1 without a store.
[[nodiscard]] QVStatus QVWritePreferences(uint16_t id, uint8_t saved, const void* data, uint32_t size);
// With withCheck, first puts QVRecordChecksum of the block into its first 4 bytes (little-
// endian); a block shorter than 4 bytes then fails (-1) and nothing is written.
[[nodiscard]] QVStatus QVWriteCheckedPreferences(uint16_t id, uint8_t saved, void* data, uint32_t size,
                                                 uint8_t withCheck);
// 0, or -1 without a store, when the stored size is not exactly size, or (withCheck) when the
// check value does not match; buffer is untouched on every failure.
[[nodiscard]] QVStatus QVReadPreferences(uint16_t id, uint8_t saved, void* buffer, uint32_t size);
[[nodiscard]] QVStatus QVReadCheckedPreferences(uint16_t id, uint8_t saved, void* buffer, uint32_t size,
                                                uint8_t withCheck);
uint16_t QVGetPreferencesSize(uint16_t id, uint8_t saved);
// Deletes the store's database file; writes the store without closing it.
[[nodiscard]] QVStatus QVDeletePreferences();
[[nodiscard]] QVStatus QVSavePreferences();

void QVLoadCorePrefs();
void QVSaveCorePrefs();

// Makes every missing folder of a path; 0 also when it exists already, -1 on failure.
[[nodiscard]] QVStatus QVCreateDirectoryPath(const WCHAR* path);

// The database name "<title>-Settings" (at most 31 characters).
void QVPreferencesName(WCHAR* out, size_t capacity);
// Forgets the store without writing it (test reset).
void QVResetPreferences();
