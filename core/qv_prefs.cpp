// The preferences store and the core preference blocks. Blocks are stored as their callers
// give them; the core blocks are little-endian images written through explicit helpers.
#include "core/qv_prefs.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/qv_bytes.h"
#include "core/qv_app.h"
#include "core/qv_checksum.h"
#include "core/qv_core_context.h"
#include "core/qv_database.h"
#include "core/qv_startup.h"
#include "core/qv_text.h"
#include "platform/qv_file.h"
#include "platform/qv_win.h"

constinit QVCoreUnsavedPrefs& g_coreUnsavedPrefs = g_core.unsavedPrefs;
constinit QVCoreSavedPrefs& g_coreSavedPrefs = g_core.savedPrefs;

namespace {
constinit std::unique_ptr<CQVResourceDatabase>& s_store = g_core.prefsStore;

// Sets a damaged file aside as "<file>.bad" (or .bad1 .. .bad9 when that exists already).
bool setAside(const std::string& path) {
  for (int i = 0; i < 10; ++i) {
    std::string target = path + ".bad" + (i ? std::to_string(i) : std::string());
    if (QVFileExists(target)) continue;
    return QVFileRename(path, target) == 0;
  }
  return false;
}

// The quit state is never stored: a state word holding it (a file from an older run, or one
// edited by hand) would end the next start after its first message, and the shut-down would
// write it back, so the program would never start again. It becomes the initial state.
void neverQuitState(QVCoreUnsavedPrefs* p) {
  if (p->currentState == QVSTATE_QUIT) p->currentState = QVSTATE_INITIAL;
  if (p->requestedState == QVSTATE_QUIT) p->requestedState = QVSTATE_INITIAL;
}

// The file a create would write for this name, when one is there (its spelling may differ).
std::string existingSaveFile(const WCHAR* name) {
  WCHAR path[QVDB_PATH_MAX];
  if (QVBuildDatabasePath(QVDB_FOLDER_SAVE, name, true, false, path) != QVSTATUS_OK) return {};
  std::string p = QVResolvePathCase(QVPathToUtf8(path));
  return QVFileExists(p) ? p : std::string();
}
}  // namespace

void QVEncodeCoreUnsavedPrefs(const QVCoreUnsavedPrefs& p, uint8_t out[QVPREFS_CORE_UNSAVED_SIZE]) {
  QVPutU16LE(out, p.frameTimingHint);
  QVPutU16LE(out + 2, uint16_t(p.frameInterval));
  QVPutU32LE(out + 4, p.currentState);
  QVPutU32LE(out + 8, p.requestedState);
}

void QVDecodeCoreUnsavedPrefs(const uint8_t in[QVPREFS_CORE_UNSAVED_SIZE], QVCoreUnsavedPrefs* p) {
  QVByteReader r(in, QVPREFS_CORE_UNSAVED_SIZE);
  p->frameTimingHint = r.u16le();
  p->frameInterval = r.i16le();
  p->currentState = r.u32le();
  p->requestedState = r.u32le();
}

void QVEncodeCoreSavedPrefs(const QVCoreSavedPrefs& p, uint8_t out[QVPREFS_CORE_SAVED_SIZE]) {
  std::memset(out, 0, QVPREFS_CORE_SAVED_SIZE);
  QVPutU32LE(out + 0x98, p.soundMode);
  out[0xAC] = p.firstRunDone;
  out[0xB0] = p.volumesInitialised;
  QVPutU16LE(out + 0xB2, p.musicVolume);
  QVPutU16LE(out + 0xB4, p.effectVolume);
  out[0xB6] = p.musicMuted;
  out[0xB7] = p.effectsMuted;
  QVPutU16LE(out + 0xC2, p.language);
  QVPutU32LE(out + 0xC4, p.landscapeOrientation);
}

void QVDecodeCoreSavedPrefs(const uint8_t in[QVPREFS_CORE_SAVED_SIZE], QVCoreSavedPrefs* p) {
  QVByteReader r(in, QVPREFS_CORE_SAVED_SIZE);
  p->soundMode = r.u32leAt(0x98);
  p->firstRunDone = r.u8At(0xAC);
  p->volumesInitialised = r.u8At(0xB0);
  p->musicVolume = r.u16leAt(0xB2);
  p->effectVolume = r.u16leAt(0xB4);
  p->musicMuted = r.u8At(0xB6);
  p->effectsMuted = r.u8At(0xB7);
  p->language = r.u16leAt(0xC2);
  p->landscapeOrientation = r.u32leAt(0xC4);
}

void QVDefaultCoreUnsavedPrefs(QVCoreUnsavedPrefs* p) { *p = QVCoreUnsavedPrefs{10, -1, 512, 512}; }

void QVPreferencesName(WCHAR* out, size_t capacity) {
  std::u16string name(g_instance.title);
  name += u"-Settings";
  if (name.size() > 31) name.resize(31);  // a database name fills at most 31 characters
  QVStrCopyW(out, capacity, name.c_str());
}

QVStatus QVOpenPreferences() {
  s_store.reset();
  std::unique_ptr<CQVResourceDatabase> db(QVNewResourceDatabase());
  if (!db) return QVSTATUS_FAILED;
  WCHAR name[32];
  QVPreferencesName(name, 32);
  const uint32_t creator = g_startupConfig.creatorCode;
  QVStatus st = db->open(name, creator, QVPREFS_TYPE, 0, 0);
  if (st != QVSTATUS_OK) {
    // A file that is there but did not open as our store (damaged, short, another kind) is
    // kept aside; the fresh store must never overwrite it.
    std::string damaged;
    if (st != QVSTATUS_DBNOTFOUND && db->path() && db->path()[0]) damaged = QVPathToUtf8(db->path());
    if (damaged.empty() || !QVFileExists(damaged)) damaged = existingSaveFile(name);
    if (!damaged.empty() && !setAside(damaged)) return QVSTATUS_FAILED;
    st = db->create(name, creator, QVPREFS_TYPE);
    if (st == QVSTATUS_OK) st = db->open(name, creator, QVPREFS_TYPE, 0, 0);
    if (st != QVSTATUS_OK) return st;
  }
  s_store = std::move(db);
  return QVSTATUS_OK;
}

QVStatus QVClosePreferences() {
  // The answer stays 0 (the shut-down goes on either way), but a store whose file could not be
  // written is not passed over in silence: the previous file is still on disk, and the trace
  // says this run's changes did not reach it.
  if (s_store && s_store->close() != QVSTATUS_OK)
    OutputDebugStringW(
        u"QVClosePreferences: the preferences file could not be written; it keeps its previous "
        u"contents\n");
  s_store.reset();
  return QVSTATUS_OK;
}

bool QVPreferencesOpen() { return s_store != nullptr; }

void QVResetPreferences() {
  // A reset puts the state back without writing: the file keeps what the last close wrote.
  if (s_store) s_store->discard();
  s_store.reset();
}

QVStatus QVWritePreferences(uint16_t id, uint8_t saved, const void* data, uint32_t size) {
  if (!s_store || (size && !data)) return QVSTATUS_FAILED;
  const uint32_t key = QVPrefsKey(id, saved != 0);
  if (s_store->getResource(key, 0)) {
    (void)s_store->releaseResource(key, 0);  // the database keeps no locks: always -1, harmless
    QVStatus st = s_store->removeResource(key, 0);
    if (st < 0) return st;
  }
  return s_store->addResource(key, 0, size, data);
}

QVStatus QVWriteCheckedPreferences(uint16_t id, uint8_t saved, void* data, uint32_t size, uint8_t withCheck) {
  if (withCheck) {
    if (!data || size < 4) return QVSTATUS_FAILED;
    QVPutU32LE(static_cast<uint8_t*>(data), QVRecordChecksum(data, size));
  }
  return QVWritePreferences(id, saved, data, size);
}

namespace {
// Reads block id of exactly size bytes into block, or fails with nothing read.
[[nodiscard]] QVStatus readBlock(uint16_t id, uint8_t saved, uint32_t size, std::vector<uint8_t>* block) {
  if (!s_store || size > 0xFFFF) return QVSTATUS_FAILED;
  const uint32_t key = QVPrefsKey(id, saved != 0);
  if (s_store->getResourceSize32(key, 0) != size) return QVSTATUS_FAILED;
  block->assign(size, 0);
  if (size == 0) return QVSTATUS_OK;
  uint16_t n = s_store->readResource(key, 0, uint16_t(size), block->data());
  return n == size ? QVSTATUS_OK : QVSTATUS_FAILED;
}
}  // namespace

QVStatus QVReadPreferences(uint16_t id, uint8_t saved, void* buffer, uint32_t size) {
  return QVReadCheckedPreferences(id, saved, buffer, size, 0);
}

QVStatus QVReadCheckedPreferences(uint16_t id, uint8_t saved, void* buffer, uint32_t size,
                                  uint8_t withCheck) {
  if (size && !buffer) return QVSTATUS_FAILED;
  std::vector<uint8_t> block;
  if (readBlock(id, saved, size, &block) != QVSTATUS_OK) return QVSTATUS_FAILED;
  QVByteReader stored(block.data(), block.size());
  if (withCheck && (size < 4 || stored.u32leAt(0) != QVRecordChecksum(block.data(), size)))
    return QVSTATUS_FAILED;
  if (size) std::memcpy(buffer, block.data(), size);
  return QVSTATUS_OK;
}

uint16_t QVGetPreferencesSize(uint16_t id, uint8_t saved) {
  if (!s_store) return 0;
  return s_store->getResourceSize(QVPrefsKey(id, saved != 0), 0);
}

QVStatus QVDeletePreferences() {
  if (!s_store) return QVSTATUS_FAILED;
  QVStatus st = s_store->deleteDatabase();
  s_store.reset();
  return st;
}

QVStatus QVSavePreferences() { return s_store ? s_store->save() : QVStatus(QVSTATUS_FAILED); }

void QVLoadCorePrefs() {
  g_coreUnsavedPrefs = QVCoreUnsavedPrefs{};
  g_coreSavedPrefs = QVCoreSavedPrefs{};
  uint8_t unsaved[QVPREFS_CORE_UNSAVED_SIZE];
  if (QVReadPreferences(QVPREFS_CORE_ID, 0, unsaved, sizeof unsaved) == QVSTATUS_OK)
    QVDecodeCoreUnsavedPrefs(unsaved, &g_coreUnsavedPrefs);
  else
    QVDefaultCoreUnsavedPrefs(&g_coreUnsavedPrefs);
  neverQuitState(&g_coreUnsavedPrefs);
  uint8_t saved[QVPREFS_CORE_SAVED_SIZE];
  if (QVGetPreferencesSize(QVPREFS_CORE_ID, 1) == QVPREFS_CORE_SAVED_SIZE &&
      QVReadPreferences(QVPREFS_CORE_ID, 1, saved, sizeof saved) == QVSTATUS_OK)
    QVDecodeCoreSavedPrefs(saved, &g_coreSavedPrefs);
  else
    g_coreSavedPrefs.soundMode = 3;
}

void QVSaveCorePrefs() {
  uint8_t unsaved[QVPREFS_CORE_UNSAVED_SIZE];
  QVCoreUnsavedPrefs stored = g_coreUnsavedPrefs;
  neverQuitState(&stored);
  QVEncodeCoreUnsavedPrefs(stored, unsaved);
  (void)QVWritePreferences(QVPREFS_CORE_ID, 0, unsaved, sizeof unsaved);
  uint8_t saved[QVPREFS_CORE_SAVED_SIZE];
  QVEncodeCoreSavedPrefs(g_coreSavedPrefs, saved);
  (void)QVWritePreferences(QVPREFS_CORE_ID, 1, saved, sizeof saved);
}

QVStatus QVCreateDirectoryPath(const WCHAR* path) {
  if (QVStrLenW(path) < 2) return QVSTATUS_FAILED;
  return QVMakeFolderPath(QVPathToUtf8(path)) == 0 ? QVSTATUS_OK : QVSTATUS_FAILED;
}
