// The preferences store: the bytes are the settings database in the save folder. It is opened,
// the core's saved and unsaved blocks and a high-score table are loaded from it, blocks are
// read at right and wrong sizes, written, and the store is closed and opened again: what was
// written must read back.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/qv_database_format.h"
#include "core/qv_highscore.h"
#include "core/qv_prefs.h"
#include "core/qv_startup.h"
#include "core/qv_text.h"
#include "fuzz/fz_support.h"
#include "platform/qv_headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  QVCoreReset();
  QVHeadlessReset();
  // The program's title and creator come from the stored header when it names a settings
  // store ("<title>-Settings"), so any store found in the field opens as the program's own.
  std::u16string title = u"Fuzz Game";
  uint32_t creator = QV_FOURCC('t', 'E', 's', 'T');
  QVPdbHeader h;
  if (QVPdbParseHeader(data, size, &h) == QVSTATUS_OK) {
    const std::u16string name(h.name);
    const std::u16string suffix = u"-Settings";
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      bool plain = true;
      for (char16_t c : name)
        plain = plain && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                          c == u' ' || c == u'-' || c == u'_');
      if (plain) title = name.substr(0, name.size() - suffix.size());
    }
    if (h.creator) creator = h.creator;
  }
  QVStrCopyW(g_instance.title, QV_TITLE_UNITS, title.c_str());
  g_startupConfig.creatorCode = creator;
  const std::string file(title.begin(), title.end());
  fz::ClearSaveDir();
  if (!fz::WriteFile(fz::SaveDir() + "/" + file + "-Settings.pdb", data, size)) return 0;
  if (QVOpenPreferences() == QVSTATUS_OK) {
    QVLoadCorePrefs();
    for (uint16_t t = 0; t < 2; ++t) {
      if (QVHighscoreTable* table = QVCreateHighscoreTable(5, t)) {
        (void)QVReadHighscoreTable(table, uint16_t(QVHS_PREFS_ID + t));
        (void)QVFreeHighscoreTable(table);
      }
    }
    uint8_t buffer[64];
    for (uint16_t id : {uint16_t(0x7072), uint16_t(QVHS_PREFS_ID)}) {
      for (uint8_t saved : {uint8_t(0), uint8_t(1)}) {
        const uint16_t n = QVGetPreferencesSize(id, saved);
        (void)QVReadPreferences(id, saved, buffer, n <= sizeof buffer ? n : uint32_t(sizeof buffer));
        (void)QVReadCheckedPreferences(id, saved, buffer, sizeof buffer, 1);
      }
    }
    uint8_t block[12];
    std::memset(block, 0x5A, sizeof block);
    const bool wrote = QVWritePreferences(0x7A7A, 1, block, sizeof block) == QVSTATUS_OK;
    // The core blocks as they are saved (a running state, never the quit state).
    g_coreUnsavedPrefs.currentState = 512;
    g_coreUnsavedPrefs.frameTimingHint ^= 0x5A5Au;
    g_coreSavedPrefs.soundMode ^= 1u;
    uint8_t unsaved[QVPREFS_CORE_UNSAVED_SIZE], savedBlock[QVPREFS_CORE_SAVED_SIZE];
    QVEncodeCoreUnsavedPrefs(g_coreUnsavedPrefs, unsaved);
    QVEncodeCoreSavedPrefs(g_coreSavedPrefs, savedBlock);
    QVSaveCorePrefs();
    (void)QVClosePreferences();
    if (wrote && QVOpenPreferences() == QVSTATUS_OK) {
      uint8_t back[12] = {};
      if (QVReadPreferences(0x7A7A, 1, back, sizeof back) != QVSTATUS_OK || std::memcmp(back, block, 12) != 0)
        __builtin_trap();  // a written block that does not read back after a reopen
      QVLoadCorePrefs();
      uint8_t unsaved2[QVPREFS_CORE_UNSAVED_SIZE], saved2[QVPREFS_CORE_SAVED_SIZE];
      QVEncodeCoreUnsavedPrefs(g_coreUnsavedPrefs, unsaved2);
      QVEncodeCoreSavedPrefs(g_coreSavedPrefs, saved2);
      if (std::memcmp(unsaved, unsaved2, sizeof unsaved) != 0 ||
          std::memcmp(savedBlock, saved2, sizeof saved2) != 0)
        __builtin_trap();  // the core's blocks lost across a save and a reopen
      (void)QVClosePreferences();
    }
  }
  QVResetPreferences();
  QVCoreReset();
  return 0;
}
