// The game's values for the start-up configuration record: string ids of the executable's
// string table, icon, creator code and the sizes of the graphics tables.
#include "game/app_startup_config.h"

#include "core/qv_blit.h"

namespace {
// The game has no soft-key menu bar of its own to set up.
[[nodiscard]] QVStatus menuBarCreated(HWND) { return QVSTATUS_OK; }
}  // namespace

QVStatus AppFillStartupConfig(QVStartupConfig* config) {
  if (!config) return QVSTATUS_FAILED;
  config->numberListStringId = 800;
  config->highscoreDivisor = 0;
  config->highscoreTableVersion = 0;
  config->highscoreEncodingVersion = 0;
  config->installKeyStringId = 7423;
  config->secondKeyStringId = 7422;
  config->iconId = 10;
  config->acceleratorId = 11;
  config->classNameStringId = 7421;
  config->titleStringId = 7420;
  config->menuBarId = 7800;
  config->creatorCode = QV_FOURCC('x', 'M', 'q', 'J');
  config->blobMapSize = 7000;
  config->blobSetListSize = 140;
  config->planeTableSize = 10;
  config->borderColour = QVGetColourIndex(0, 0, 0);
  config->menuBarCallback = menuBarCreated;
  config->musicFolder[0] = 0;
  return QVSTATUS_OK;
}
